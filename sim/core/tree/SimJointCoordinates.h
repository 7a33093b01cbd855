#pragma once
// The angle rates of a rotation sequence, as six-degree-of-freedom joints
// read them back from their bodies' motion.

#include "numerics/VecMat3D.h"

namespace zq::sim {

// Seq (0..11) names the axes a-b-c of R = R_a(phi1) R_b(phi2) R_c(phi3)
// (the sequences of TMatrix3::GetAngles). From the relative angular
// velocity Om in the axes R is measured in, R itself and its first angle:
// (phi1', phi2', phi3') in closed form; a singular orientation of the
// sequence (|n . c| at most 1e-12) gives phi3' = 0.
numerics::TVector3 SequenceAngleRates(int Seq, const numerics::TMatrix3& R, double Phi1, const numerics::TVector3& Om);

}  // namespace zq::sim
