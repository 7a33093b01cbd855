/*
 * Computes the force and moment of a bushing between a frame on body 1 and a frame on body 2. The
 * constructor chooses between linear coefficients, stiffness curves and scalar laws, and
 * RefreshExpressions brings the frames and curves up to date before Compute reads them. Compute
 * measures offset, rotation and relative velocity in frame 1, applies the chosen law per direction
 * and turns the result back. Force, moments and Jacobian blocks stay in members, so that
 * AddForceWithoutComputing can add the same load again.
 */
#include "sim/core/forces/SimBushing.h"

#include <cmath>

#include "curves/Continuum.h"
#include "curves/Interpolation.h"
#include "model/elements/SymbolicPosition.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/XvaFile.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/forcelaws/ScalarLawElements.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

TMatrix3 Tilde(const TVector3& v) {
  TMatrix3 t(0.0);
  t.is_tilda(v);
  return t;
}

TMatrix3 Diagonal(double a, double b, double c) {
  TMatrix3 d(0.0);
  d._[1][1] = a, d._[2][2] = b, d._[3][3] = c;
  return d;
}

bool Finite(const TVector3& v) { return std::isfinite(v._[1]) && std::isfinite(v._[2]) && std::isfinite(v._[3]); }

// The model object that owns the special force, when it is placed in its
// parent: a base position other than zero or a base orientation other than
// the identity.
model::TZQCustomObject* PlacedOwner(model::TSpecialFrc* Force) {
  // Null means no transformation is needed; a missing force or owner gives null as well.
  model::TZQCustomObject* o = Force ? Force->ElOwner() : nullptr;
  if (!o) return nullptr;
  double off = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) off += std::fabs(o->baseOrientation._[i][j] - (i == j ? 1.0 : 0.0));
  const TVector3& p = o->basePosition;
  // The position is compared exactly, while the orientation may differ from the identity by a
  // summed 1e-12, which absorbs rounding in its nine entries.
  return p._[1] != 0 || p._[2] != 0 || p._[3] != 0 || off > 1e-12 ? o : nullptr;
}

}  // namespace

TSimBushingFrc::TSimBushingFrc(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  JA22Presented = true;
  Owner = dynamic_cast<model::TSpecialFrc*>(AParent);
  BushingForce = Owner ? dynamic_cast<model::TBushingForce*>(Owner->SFrcData()) : nullptr;
  // Both callbacks capture this, so they are valid only for the object at this address.
  OnSimulationStarts = [this] { SimulationStarts(); };
  OnSingleStepEnd = [this] { SingleStepEnd(); };
  RefreshPosition = true;
  // Without bushing data the laws and curves stay empty; the methods that read BushingForce test
  // it again.
  if (!BushingForce) return;
  BushingType = int(BushingForce->BushingType());
  // The count taken here is the number of bushings already listed in the subsystem, which makes it
  // a zero-based index if this one is appended next.
  if (TSimSubsystem* ss = GetSimSubsystem(isubsParent)) iBushing = ss->BushingList.Count();
  if (BushingType == model::btLinear || BushingType == model::btPoints) {
    for (int k = 1; k <= 3; ++k) {
      // The list is given the address of each number, so these members must stay in place as long
      // as the list is used.
      AddToRefreshStringList(BushingForce->Offset[k], &nOffsetR._[k]);
      AddToRefreshStringList(BushingForce->OffsetA[k], &nOffsetA._[k]);
      AddToRefreshStringList(BushingForce->F0[k], &nForce0._[k]);
      AddToRefreshStringList(BushingForce->M0[k], &nMoment0._[k]);
    }
    for (int k = 1; k <= 6; ++k) {
      // The twelve parameters are six stiffnesses followed by six dampings: k = 1 reads entries 0
      // and 6, k = 6 reads entries 5 and 11. Directions 1 to 3 are translations, 4 to 6 rotations.
      AddToRefreshStringList(BushingForce->BushingParameters[size_t(k - 1)], &BushingStiffness[size_t(k)]);
      AddToRefreshStringList(BushingForce->BushingParameters[size_t(k + 5)], &BushingDamping[size_t(k)]);
    }
    if (BushingType == model::btPoints) LoadCurves();
  } else if (BushingType == model::btGeneral) {
    for (int k = 1; k <= 6; ++k) {
      model::TScalarForce* law = BushingForce->GeneralForces[size_t(k - 1)];
      // A direction without a law keeps a null entry, which Compute takes as no force in that
      // direction.
      if (!law || law->ForceType() == model::sftNone) continue;
      auto e = std::make_unique<TSimCustomScalarFrc>(nullptr);
      // The law is evaluated from Compute with this bushing's own x_ and v_, so it stays out of
      // the force list.
      e->ShouldAddToForceList = false;
      e->FrcParent = law->Force();
      e->isubsParent = isubsParent;
      // Gives each direction its own index, from 16000 for k = 1 to 16500 for k = 6.
      e->ElementIndex = 16000 + 100 * (k - 1);
      e->SetForceType(law->ForceType());
      simGeneralForces[size_t(k)] = std::move(e);
    }
  }
}

TSimBushingFrc::~TSimBushingFrc() = default;

void TSimBushingFrc::LoadCurves() {
  for (int k = 1; k <= 6; ++k) {
    curves::TCustomContinuum* c = BushingForce->StiffnessCurves[size_t(k - 1)].get();
    // Fewer than two points give no slope, so the direction loses its curve, including one loaded
    // earlier, and keeps only preload and damping.
    if (!c || c->Count() < 2) {
      NonlinearStiffness[size_t(k)].reset();
      continue;
    }
    // An existing interpolation object is reused and its data replaced, so a reload after an edit
    // does not allocate again.
    auto& f = NonlinearStiffness[size_t(k)];
    if (!f) {
      f = std::make_unique<curves::TInterpolationFunction>();
      f->SetOrder(1);
    }
    numerics::TDoubleArray x, y;
    c->PointsToArrays(x, y);
    f->SetDataFromArrays(x, y);
  }
}

void TSimBushingFrc::Init() {
  TSimAppliedForce::Init();
  InitFlexHK();
}

void TSimBushingFrc::RefreshExpressions(bool ForcesOnly) {
  TSimAppliedForce::RefreshExpressions(ForcesOnly);
  if (!BushingForce) return;
  // With RefreshPosition off, the frames and attachment points keep the values they already hold,
  // such as those from PlaceSecondFrame.
  if (RefreshPosition) {
    for (int i = 1; i <= 2; ++i)
      if (BushingForce->sPosition[i]) BushingForce->sPosition[i]->Refresh();
    if (BushingForce->sPosition[1]) {
      A1P = BushingForce->sPosition[1]->Orientation();
      LocalPoints[1] = BushingForce->sPosition[1]->Position();
    }
    if (BushingForce->sPosition[2]) {
      A2P = BushingForce->sPosition[2]->Orientation();
      LocalPoints[2] = BushingForce->sPosition[2]->Position();
    }
    // The frames' origins become the force's attachment points, as text.
    if (Owner)
      for (int side = 1; side <= 2; ++side)
        for (int k = 1; k <= 3; ++k) Owner->SetAttachmentPoint(side, k, FloatToStrGeneral(LocalPoints[side]._[k], 15));
    // A frame on the base of a placed sub-model lies in the sub-model's
    // axes: carried into the global ones.
    if (ibody1 == 0)
      if (model::TZQCustomObject* o = PlacedOwner(Owner)) {
        // The attachment text written above keeps the sub-model's own coordinates; only the
        // numbers used for computing are moved. With a base at (1, 0, 0) and no turn, the point
        // (0.2, 0, 0) becomes (1.2, 0, 0).
        LocalPoints[1] = o->basePosition.add(o->baseOrientation.mul(LocalPoints[1]));
        A1P = o->baseOrientation * A1P;
      }
  }
  // Curves are rebuilt only after a symbolic change, since the points do not depend on the state.
  if (BushingType == model::btPoints && ModifiedSymbolic) LoadCurves();
  if (BushingType == model::btGeneral)
    for (auto& e : simGeneralForces)
      if (e) e->RefreshExpressions(ForcesOnly);
}

// Places frame 2 only when the element asks for automatic detection and body 2 exists. Frame 1 is
// refreshed first, and carried to global axes on a placed sub-model's base, so that the result
// starts from current values.
void TSimBushingFrc::ComputeAutoDetection() {
  if (!Owner || !BushingForce || !Owner->AutoDetection() || !SimBody2) return;
  model::TSymbolicPosition* f1 = BushingForce->sPosition[1].get();
  model::TSymbolicPosition* f2 = BushingForce->sPosition[2].get();
  if (!f1 || !f2) return;
  BushingForce->RefreshNumeric();
  f1->Refresh();
  TVector3 p = f1->Position();
  TMatrix3 O = f1->Orientation();
  if (ibody1 == 0)
    if (model::TZQCustomObject* o = PlacedOwner(Owner)) {
      p = o->basePosition.add(o->baseOrientation.mul(p));
      O = o->baseOrientation * O;
    }
  PlaceSecondFrame(p, O);
}

// Unlike ComputeAutoDetection, this does not ask for the AutoDetection setting and takes frame 1
// as it was last refreshed.
void TSimBushingFrc::ComputeAutoDetectionEx() {
  if (!BushingForce || !SimBody2) return;
  model::TSymbolicPosition* f1 = BushingForce->sPosition[1].get();
  if (!f1) return;
  PlaceSecondFrame(f1->Position(), f1->Orientation());
}

// Frame 2 put on frame 1 (position p, orientation O in body 1's axes) as
// the bodies stand now.
void TSimBushingFrc::PlaceSecondFrame(const TVector3& p, const TMatrix3& O) {
  model::TSymbolicPosition* f2 = BushingForce->sPosition[2].get();
  // A missing body 1 stands for the base: zero origin and identity orientation. Body 2 must exist,
  // which both callers check.
  const TVector3 R1 = SimBody1 ? SimBody1->GetRi0Body() : TVector3(0.0);
  const TMatrix3 A1 = SimBody1 ? SimBody1->GetAi0Body() : TMatrix3(1.0);
  const TVector3 R2 = SimBody2->GetRi0Body();
  const TMatrix3 A2 = SimBody2->GetAi0Body();
  // The body matrices turn global axes into body axes, so the transpose carries p out to global.
  // With unturned bodies, R1 = 0, p = (0, 0, 1) and R2 = (0, 0, 0.4), frame 2 lands at (0, 0, 0.6)
  // in body 2.
  const TVector3 g = R1.add(A1.T_mul(p));
  f2->SetPosition(A2.mul(g.sub(R2)));
  f2->SetOrientation(A2 * A1.T_mul(O));
  f2->Refresh();
  A1P = O;
  // Read back after the refresh, so the numbers used for computing agree with what the symbolic
  // position now holds.
  A2P = f2->Orientation();
  LocalPoints[1] = p;
  LocalPoints[2] = f2->Position();
}

void TSimBushingFrc::Compute() {
  ForceComputed = Enabled();
  // Old loads are cleared before the early return, so a disabled bushing leaves none behind.
  SetNoForce();
  if (!ForceComputed) return;
  const bool J = UseJacobians && Stiff() && !ResultReplay;
  ComputePositions(true, true);
  const TVector3 G1 = GlobalPoints[1], G2 = GlobalPoints[2];
  // The base matrices serve as the default where a body is missing; an existing body supplies the
  // orientation at the attachment point itself.
  TMatrix3 A1p = A10, A2p = A20;
  if (SimBody1) SimBody1->GetBodyOrientation(LocalPoints[1], A1p, IndexPoints[1], false);
  if (SimBody2) SimBody2->GetBodyOrientation(LocalPoints[2], A2p, IndexPoints[2], false);
  // B1 and B2 turn global vectors into the axes of frame 1 and frame 2. Everything below is
  // measured in frame 1.
  const TMatrix3 B1 = A1P.T_mul(A1p), B2 = A2P.T_mul(A2p);
  TVector3 v1(0.0), v2(0.0);
  if (SimBody1) SimBody1->GetBodyVeloc(LocalPoints[1], v1, IndexPoints[1], false);
  if (SimBody2) SimBody2->GetBodyVeloc(LocalPoints[2], v2, IndexPoints[2], false);
  const TVector3 dr = B1.mul(G2.sub(G1)).sub(nOffsetR);
  const TVector3 u = B1.mul(v2.sub(v1));
  TVector3 F(0.0), M(0.0);
  const bool linear = BushingType == model::btLinear, points = BushingType == model::btPoints;
  if (linear || points)
    for (int i = 1; i <= 3; ++i) F._[i] = nForce0._[i] - u._[i] * BushingDamping[size_t(i)];
  // F opposes the movement of frame 2 against frame 1. With stiffness 1000, a gap of 0.012, an
  // offset of 0.002, a preload of 50 and no velocity, F = 50 - 1000 * 0.010 = 40.
  if (linear)
    for (int i = 1; i <= 3; ++i) F._[i] -= dr._[i] * BushingStiffness[size_t(i)];
  // The slope is asked for only when a Jacobian is wanted, and then replaces the stored stiffness
  // as the tangent used further down.
  auto curve = [&](int k, double x) {
    double value = 0, slope = 0, dd = 0;
    NonlinearStiffness[size_t(k)]->Compute(x, value, slope, dd, J ? 1 : 0);
    if (J) BushingStiffness[size_t(k)] = slope;
    return value;
  };
  auto law = [&](int k, double x, double v) {
    TSimCustomScalarFrc& e = *simGeneralForces[size_t(k)];
    e.x_ = x;
    e.v_ = v;
    e.Compute();
    // A law returns the force itself, so a restoring law has negative derivatives. For Value = -k
    // * x the negated derivative gives back the stiffness k.
    BushingStiffness[size_t(k)] = -e.dValuex;
    BushingDamping[size_t(k)] = -e.dValueV;
    return e.Value;
  };
  // A curve is subtracted from the preload and damping already in F, whereas a general law
  // supplies the whole component.
  for (int i = 1; i <= 3; ++i) {
    if (points && NonlinearStiffness[size_t(i)]) F._[i] -= curve(i, dr._[i]);
    if (BushingType == model::btGeneral && simGeneralForces[size_t(i)]) F._[i] = law(i, dr._[i], u._[i]);
  }
  // The small rotation of frame 2 against frame 1.
  const TMatrix3 R = B1.mul_T(B2);
  // Half the skew part of R gives the sine of the angle for a turn about one axis: 0.1 rad yields
  // 0.0998. The measure therefore suits small angles, and it falls again beyond 90 degrees.
  const TVector3 phi = TVector3((R._[3][2] - R._[2][3]) / 2, (R._[1][3] - R._[3][1]) / 2, (R._[2][1] - R._[1][2]) / 2)
                           .sub(nOffsetA);
  TVector3 w1(0.0), w2(0.0);
  if (SimBody1) SimBody1->GetBodyAngVel(LocalPoints[1], w1, IndexPoints[1]);
  if (SimBody2) SimBody2->GetBodyAngVel(LocalPoints[2], w2, IndexPoints[2]);
  const TVector3 w = B1.mul(w2.sub(w1));
  // M is the moment for body 1, so its signs are opposite to those of F; body 2 receives the
  // negated moment below.
  if (linear || points)
    for (int i = 1; i <= 3; ++i) M._[i] = -nMoment0._[i] + w._[i] * BushingDamping[size_t(i + 3)];
  if (linear)
    for (int i = 1; i <= 3; ++i) M._[i] += phi._[i] * BushingStiffness[size_t(i + 3)];
  // Curves are added and laws negated here, again because M belongs to body 1.
  for (int i = 1; i <= 3; ++i) {
    if (points && NonlinearStiffness[size_t(i + 3)]) M._[i] += curve(i + 3, phi._[i]);
    if (BushingType == model::btGeneral && simGeneralForces[size_t(i + 3)])
      M._[i] = -law(i + 3, phi._[i], w._[i]);
  }
  if (!Finite(F) || !Finite(M)) {
    // Nothing that is not a number reaches the bodies.
    SetNoForce();
    // Keeps AddForceWithoutComputing from adding this result later; the return also skips the
    // Jacobian.
    ForceComputed = false;
    return;
  }
  TTreeInfo* tree = beTreeInfo();
  // The Jacobian is left out while the tree keeps its decomposition. It must follow the force
  // laws, which have just stored the current tangent stiffness and damping.
  if (J && (!tree || !tree->KeepDecomposition)) {
    const double a = tree ? tree->_GAlpha() : 0.0, a2 = tree ? tree->_GAlpha2() : 0.0;
    // Stiffness and damping merge into one coefficient: with 1000, 10, a2 = 1e-6 and a = 1e-3 it
    // is 0.001 + 0.01 = 0.011. Without a tree both factors are zero, and so are the blocks.
    auto k = [&](int c) { return BushingStiffness[size_t(c)] * a2 + BushingDamping[size_t(c)] * a; };
    const TMatrix3 Kt = Diagonal(k(1), k(2), k(3));
    const TMatrix3 G2t = Tilde(G2);
    J11[1][1] = B1.T_mul(Kt).mul(B1);
    // The order matters, as each block is built from the one before. G2t carries the translational
    // stiffness over to moments about the global origin, and the transpose keeps the matrix
    // symmetric.
    J11[2][1] = G2t.mul(J11[1][1]);
    J11[1][2] = J11[2][1].T();
    J11[2][2] = G2t.mul(J11[1][2]);
    if (BushingIndex != 6) {
      const TMatrix3 Kr = Diagonal(k(4), k(5), k(6));
      // Rotational stiffness acts on the rotation block alone, so it is added to the translational
      // share already there.
      J11[2][2] = J11[2][2].add(B1.T_mul(Kr).mul(B1));
    }
    if (!ParallelForcePass()) StdAddJM2Bodies();
  }
  Force = B1.T_mul(F);
  const TVector3 m = B1.T_mul(M);
  // The moment is turned from global into each body's own axes, with opposite signs for the two
  // bodies, while Force stays in global axes.
  Moments[1] = A10.mul(m);
  Moments[2] = A20.mul(m).mul(-1.0);
  Points[1] = LocalPoints[1];
  Points[2] = LocalPoints[2];
  // In a parallel pass nothing is added to the bodies here; the load remains in the members.
  if (!ParallelForcePass()) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

// Relies on the members left by the last Compute and adds nothing if that call was disabled or met
// a non-finite value.
void TSimBushingFrc::AddForceWithoutComputing() {
  if (ForceComputed) AddForce(Force, Moments[1], Moments[2], LocalPoints[1], LocalPoints[2], true);
}

// The scalar laws are held privately by this bushing, so their start callbacks have to be passed
// on from here.
void TSimBushingFrc::SimulationStarts() {
  if (BushingType != model::btGeneral) return;
  for (auto& e : simGeneralForces)
    if (e && e->OnSimulationStarts) e->OnSimulationStarts();
}

// Passes the accepted step on to the laws in the same way, so that a law with its own step-end
// work can do it.
void TSimBushingFrc::SingleStepEnd() {
  if (BushingType != model::btGeneral) return;
  for (auto& e : simGeneralForces)
    if (e && e->OnSingleStepEnd) e->OnSingleStepEnd();
}

}  // namespace zq::sim
