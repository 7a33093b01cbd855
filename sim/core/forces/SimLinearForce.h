#pragma once
// The simulation form of the linear force element: a six-component force
// and torque between two bodies, linear in their relative displacement and
// rotation (elastic kind, with damping on the relative velocities, a
// preload and an optional bilinear axial stiffness) or in their relative
// velocities (dissipative kind). The 6x6 matrices of the input element are
// split into 3x3 blocks: rows 1-3 give force, 4-6 torque; columns 1-3 act
// on translations, 4-6 on rotations ("r" and "p").
//
// All blocks and the preload are kept in body-1 axes after a refresh. The
// force on body 2 and its torque are computed in body-1 axes, then handed to
// the bodies through TSimAppliedForce::AddForce (global force, torques in
// each body's axes); the Jacobian blocks go through StdAddJM2Bodies.

#include <string>

#include "numerics/VecMat3D.h"
#include "sim/core/model/SimElements.h"

namespace zq::model {
class TLFrc;
}

namespace zq::sim {

class TSimLFrc : public TSimAppliedForce {
  ZQ_CLASS(TSimLFrc, TSimAppliedForce)
 public:
  // Registers the preload, the blocks of the stiffness matrix, of the
  // damping matrix (elastic kind) and of the second stiffness (bilinear),
  // and the play of the bilinear law.
  explicit TSimLFrc(model::TBasicElement* AParent = nullptr);

  // Evaluates the parameters, turns the blocks and (when given in the
  // element frame) the preload into body-1 axes, sets the presence flags and
  // the static axial deflection of the bilinear law.
  void RefreshExpressions(bool ForcesOnly) override;
  void Init() override;
  // Force and torque of the last calculation, both in body-1 axes, into the
  // input element's result arrays 1-3 and 4-6.
  void ComputeResults() override;
  void Compute() override;
  // Elastic kind with its linear law: the preload's work and the quadratic
  // form of the stiffness blocks over the relative displacement and small
  // rotation that Compute uses. The bilinear law and the dissipative kind
  // store none that is counted.
  bool StoredEnergy(double& Energy) override;
  // The dissipative kind, or damping blocks of the elastic kind.
  bool Dissipates() const override;

  // Puts attachment point 2 and frame 2 of the input element where the
  // element is at rest in the current position of the bodies. Point texts
  // are written with '.' and 15 significant digits.
  void AutoComputeGeometry();

  // Elastic kind: the input element's type is 0.
  bool Elastic() const;
  bool Bilinear() const;

  model::TLFrc* Owner = nullptr;  // the input element, not owned
  bool A1Presented = false;
  numerics::TMatrix3 sCrr{0.0}, sCrp{0.0}, sCpr{0.0}, sCpp{0.0};
  numerics::TMatrix3 dCrr{0.0}, dCrp{0.0}, dCpr{0.0}, dCpp{0.0};
  numerics::TMatrix3 bCrr{0.0}, bCrp{0.0}, bCpr{0.0}, bCpp{0.0};
  bool CrrPresented = false, CrpPresented = false, CprPresented = false, CppPresented = false;
  bool DrrPresented = false, DrpPresented = false, DprPresented = false, DppPresented = false;
  bool BrrPresented = false, BrpPresented = false, BprPresented = false, BppPresented = false;
  numerics::TVector3 Position12{0.0};
  double dh = 0;
  double fst = 0;
  double fst2 = 0;
  numerics::TVector3 ElementAxis{0.0};
  double cAxis = 0, cAxis2 = 0;
  bool AutoDetection = false;
  numerics::TVector3 sForce0{0.0};
  numerics::TVector3 dR_V{0.0};
  numerics::TVector3 dPI_Omega{0.0};

  // The static axial deflection under an axial preload f with the axial
  // stiffnesses cAxis, cAxis2 and the play dh; Beyond receives the part
  // beyond the play. Only a deflection beyond +dh enters the second
  // stiffness (the law has no second branch below -dh).
  static double StaticDeflection(double f, double cAxis, double cAxis2, double dh, double& Beyond);

 private:
  // The evaluated parameters as given (element frame); the blocks above are
  // formed from them at every refresh, so that a number, stored once, is
  // not turned again at the next refresh.
  struct TRaw {
    double C[6][6] = {};
    double D[6][6] = {};
    double B[6][6] = {};
    double F0[3] = {};
  };
  TRaw fRaw;
  bool fElastic = true;
  bool fBilinear = false;
};

// Writes a coordinate of a model text: general format, 15 significant
// digits, '.' as the decimal separator in any locale.
std::string PointCoordinateText(double Value);

}  // namespace zq::sim
