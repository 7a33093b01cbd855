#pragma once
// The Euler-parameter sets of a subsystem (a unit quaternion q0..q3, scalar
// first, among its coordinates) and the tables the equations read their
// rotational relations from.

#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/OneBased.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::sim {

// One set: components iquater + 1 .. iquater + 4 of the subsystem's
// coordinates. While the set is compacted, iqdepend is the coordinate of its
// dependent component and qundep those of the other three (ascending), with
// dquater[k] = d q_dep / d q_k, the offsets gquater of the dependent
// component's relations at position, velocity and acceleration level, and
// fc the dependent component's corrections f_corr[1..3].
class TSimQuaternion : public TSimBasicElement {
  ZQ_CLASS(TSimQuaternion, TSimBasicElement)
 public:
  int iquater = 0;
  int iqdepend = 0;
  OneBased<int, 3> qundep{};
  OneBased<double, 3> dquater{};
  OneBased<double, 3> gquater{};
  OneBased<double, 3> fc{};
};

// Per subsystem (global number s, entry 0 unused) and set j (entry j - 1):
// bQuaternion row k maps the rate of the k-th independent component to the
// body-frame angular velocity; eQuaternion the velocity-dependent part of
// the body-frame angular acceleration.
extern std::vector<std::vector<numerics::TMatrix3>> bQuaternion;
extern std::vector<std::vector<numerics::TVector3>> eQuaternion;

}  // namespace zq::sim
