#pragma once
// The body a force element acts on. A flexible body's subsystem lists a
// rigid frame body, which follows the body's mean motion and carries the
// sub-model's joints and graphics, beside the flexible body itself; both
// stand for the same input body. A force element (an applied force, a
// spring, a bushing) on that input body loads the flexible body's nodes,
// not the frame.

#include <functional>

namespace zq::sim {

class TSimCustomBody;
class TSimSubsystem;

// The body that force elements on Body (an entry of Subsystem's body list)
// act on; unset, or answering null, keeps Body. Set by the module of the
// flexible bodies.
extern std::function<TSimCustomBody*(TSimSubsystem& Subsystem, TSimCustomBody& Body)> LoadedBodyOf;

// Body, or the body that stands for it under force elements (Isubs: the
// subsystem of Body).
TSimCustomBody* LoadedBody(TSimCustomBody* Body, int Isubs);

}  // namespace zq::sim
