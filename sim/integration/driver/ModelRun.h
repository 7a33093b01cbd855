#pragma once
// Runs of the simulation model opened from a model directory: the batch
// runner's hooks (open, free, result frames, energy) and the driver's model
// passes are bound to the model object.

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace zq::model {
class TZQMBSObject;
}

namespace zq::sim {

class TSimCustomBody;

// Creates the model object's unit state when needed and installs the hooks
// of BatchRunHooks and RunModelPasses. Safe to call more than once.
void InstallModelRunPasses();

// Opens the simulation model of the model in folder ModelDir: from
// InputModel (not owned) when given, else read from the folder. On failure
// Error holds the last logged message.
bool OpenModelForRun(const std::string& ModelDir, model::TZQMBSObject* InputModel, std::string& Error);

// The energy the open model holds at its current state: the bodies' kinetic
// energy, their potential in the automatic gravity of subsystem 1, and the
// energy stored in its force elements that have a potential
// (TSimAppliedForce::StoredEnergy).
struct TModelEnergy {
  double Kinetic = 0, Gravity = 0, Stored = 0;
  double Total() const { return Kinetic + Gravity + Stored; }
  // The largest of the three in magnitude, or of their sum where the parts
  // add up to more (a spinning wheel high above the zero of its weight): the
  // scale of the energy that moves between them, never below the energy
  // the model holds.
  double Scale() const {
    return std::max({std::fabs(Kinetic), std::fabs(Gravity), std::fabs(Stored), std::fabs(Total())});
  }
};
TModelEnergy ModelEnergy();
// The energy held besides the rigid bodies (the flexible bodies' nodes and
// elements), added to the three parts of E by the module that owns it;
// G is the gravity in units of g, as the subsystems' IGravitation. Unset,
// nothing is added.
extern std::function<void(const double G[3], TModelEnergy& E)> AddFlexibleBodiesEnergy;
// True for a body of the simulation model that carries a flexible body's
// frame (a tire's is its rim): the flexible body's own energy stands for
// it (AddFlexibleBodiesEnergy), and the rigid bodies' sums leave it out.
// Unset, none.
extern std::function<bool(const TSimCustomBody& Body)> CountedWithFlexibleBodies;
// The kinetic energy of the flexible bodies (their nodes and elements, a
// tire's rim with them), set by the module that owns them. Unset, none.
extern std::function<double()> FlexibleBodiesKineticEnergy;
// The kinetic energy of the subsystems' bodies, those counted with a
// flexible body left out. TMainObject::KineticEnergy adds the flexible
// bodies' own to it.
double RigidBodiesKineticEnergy();
// The number of flexible bodies whose loads bring energy that the energy
// does not count (an inflation pressure's work), set by the module that
// owns them. Unset, none.
extern std::function<int()> PressurisedFlexibleBodies;
double ModelTotalEnergy();

// What makes the open model's energy change besides the integration: its
// driven joints, applied forces, damping and the force elements whose energy
// is not counted, as one text ("" when nothing does).
std::string ModelEnergyExchanges();

// True when nothing brings energy into the open model: no driven joint, no
// applied force, no equations from a library, and every force element holds
// its energy as a counted potential or only takes energy out (damping). Its
// counted energy can then never rise above what it held at the start.
bool ModelEnergyIsBounded();
// The most energy the weight of the open model can exchange with its
// motion when every body with mass hangs from the base on joints that only
// turn (rotational, ball and Cardan joints): its total mass times g times
// twice the sum of the bodies' spans (the largest distance between a
// body's centre and its joint points), the farthest any centre can rise or
// fall. 0 when no such bound is known (a joint that slides or is free, a
// body on no joint, no automatic gravity).
double ModelWeightReach();

}  // namespace zq::sim
