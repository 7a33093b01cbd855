/*
 * Implements three scalar force laws that each carry one extra state variable, integrated together
 * with the motion: friction with a compliant sticking stage, and a spring in series with a damper,
 * given by coefficients or by curves. For each law compute must run first, because it stores the
 * displacement, mode or rate that GetRightHandODE and AddJacobianMatrix then read.
 * DiffLawRightHandSides collects the state rates of a subsystem, and the Jacobian methods add the
 * matching diagonal terms to the tree matrix. Both spring and damper laws give zero force while
 * their parameters fail the check in RefreshExpressions.
 */
#include "sim/forcelaws/DiffScalarLaws.h"

#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/CurveKinds.h"
#include "model/elements/BasicElement.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::sim {

namespace {

// The diagonal entry of the law's state in the tree matrix and the weights
// of its tree; false when the law has no subsystem or tree.
struct TStateRow {
  int k = 0;
  double GAlpha = 0, GAlpha2 = 0;
};

bool StateRow(const TDiffScalarFrc& Law, TStateRow& Row) {
  TSimSubsystem* s = GetSimSubsystem(Law.isubsParent);
  // CoordIndex counts from 1, so a smaller value means the law has no state row. With CoordIndex 2
  // and SizeShift 30 the row is 32.
  if (!s || !s->ssTreeInfo || Law.CoordIndex < 1) return false;
  Row.k = Law.CoordIndex + s->SizeShift;
  Row.GAlpha = s->ssTreeInfo->_GAlpha();
  Row.GAlpha2 = s->ssTreeInfo->_GAlpha2();
  return true;
}

void ShowInformation(int Text, const std::string& Name) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), {Name}), base::mtInformation, {base::mbOK}, 0, false);
}

// A law without a parent element counts as enabled.
bool OwnerEnabled(const TBasicScalarForce& Law) { return !Law.SimParent() || Law.SimParent()->Enabled(); }

double Sign(double a) { return a > 0 ? 1.0 : a < 0 ? -1.0 : 0.0; }

}  // namespace

// ------------------------------------------------- friction with compliance

TEFrictionScalarFrc::TEFrictionScalarFrc(model::TBasicElement* AParent) : TDiffScalarFrc(AParent) {
  nEquations = 1;
  OnSimulationStarts = [this] { ReInitFriction(); };
  OnSingleStepEnd = [this] { RefreshContactState(); };
}

// Finds the force for one trial state. Sticking or sliding is decided from the values committed at
// the last step end, and the outcome goes to cStickMode, cFrc and cv1, so repeated trials within a
// step all start from the same history.
void TEFrictionScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t;
  _x = x;
  _v = v;
  Value = dValueX = dValueV = 0;
  // The equilibrium search sees no friction force. The position it last tried becomes XSticking,
  // the zero point of the linearised spring in ComputeInMode.
  if (EquilibriumSearch) {
    StickMode = true;
    XSticking = x;
    return;
  }
  cv1 = 0;
  int mode = LinearizationMode;
  if (LAEquilibrium) {
    if (!SteadySticking()) return;
    // As in an ordinary run, for this evaluation only.
    mode = 0;
  }
  ComputeInMode(mode, x, v, Value, dValueX, dValueV);
  cFrc = Value;
}

void TEFrictionScalarFrc::ComputeInMode(int Mode, double x, double v, double& Value, double& dValueX,
                                        double& dValueV) {
  if (Mode >= 1 && Mode <= 3) {
    if (SteadySticking()) Value = -nDiss * v - nStiff * (x - XSticking);
    return;
  }
  const double y = lCoordinate();
  const double limit = f0 * N;
  // The state y is the deflection of the compliant element, so this is the force needed to keep
  // the contact from slipping.
  const double stick = -nDiss * v - nStiff * y;
  bool reversal = false;
  if (StickMode) {
    // The sticking limit uses f0 and the sliding force uses f. With N = 1000, f0 = 0.3 and f =
    // 0.2, a sticking force of 350 exceeds 300, so the contact slides with 200.
    cStickMode = std::fabs(stick) <= limit;
  } else {
    // cv1 is the slip velocity: v less the rate at which the element itself deflects under the
    // last sliding force. A change of its sign since the last step means the slip passed through
    // zero, so sticking is tried again. After a sticking step v1old is zero, so the first sliding
    // step cannot count as a reversal.
    cv1 = nDiss != 0 ? v + (FrcOld + nStiff * y) / nDiss : 0;
    reversal = cv1 * v1old < 0;
    cStickMode = reversal;
  }
  if (cStickMode) {
    Value = stick;
    if (std::fabs(Value) > limit) {
      cStickMode = false;
    } else {
      dValueX = -nStiff;
      dValueV = -nDiss;
    }
  }
  if (cStickMode) {
    ldValueX = ldValueV = 0;
    return;
  }
  // On leaving the sticking stage, or when a reversal fails to stick, the sliding force takes the
  // sign of the sticking force just found. Otherwise it keeps the sign of the last committed
  // force, which stops it flipping within a slide.
  const double direction = (StickMode || reversal) ? stick : FrcOld;
  Value = direction < 0 ? -f * N : f * N;
  ldValueX = 0;
  // Without damping the relaxation rate has no derivative: the rate itself
  // is not written then.
  ldValueV = nDiss != 0 ? -nStiff / nDiss : 0;
}

// Gives the viscoelastic force cut off at the sliding level f * N, without touching the sticking
// state: with f * N = 200 a force of -350 becomes -200.
double TEFrictionScalarFrc::compute_sin(double x, double v, double t, double f_, double a) {
  (void)t, (void)f_, (void)a;
  const double F = -nDiss * v - nStiff * (x - lCoordinate());
  const double slide = f * N;
  if (std::fabs(F) > slide) return F > 0 ? slide : -slide;
  return F;
}

void TEFrictionScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcFriction*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->NForce, &N);
  AddExpressionParameter(List, p->fFriction, &f);
  AddExpressionParameter(List, p->fFriction0, &f0);
  AddExpressionParameter(List, p->cDiss, &nDiss);
  AddExpressionParameter(List, p->cStiff, &nStiff);
}

// While sticking, the deflection follows the relative motion. While sliding, it relaxes until the
// spring alone carries the friction force: with nStiff = 1000, nDiss = 10 and cFrc = 200 the rate
// at y = 0 is -20, and it vanishes at y = -0.2.
int TEFrictionScalarFrc::GetRightHandODE(numerics::VectRPtr rVector) {
  if (std::fabs(nDiss) + std::fabs(nStiff) == 0)
    rVector[1] = 0;
  else if (cStickMode)
    rVector[1] = _v;
  else if (std::fabs(nDiss) > 0)
    rVector[1] = -(cFrc + nStiff * lCoordinate()) / nDiss;
  return 1;
}

void TEFrictionScalarFrc::AddJacobianMatrix(numerics::MatrRPtr M) {
  // The sticking rate equals v and does not depend on the state, so it adds nothing to the
  // diagonal.
  if (cStickMode || !M) return;
  TStateRow r;
  if (!StateRow(*this, r)) return;
  M[r.k][r.k] = M[r.k][r.k] - r.GAlpha2 * ldValueX - r.GAlpha * ldValueV;
}

// Commits the last trial as the history for the next step. Calling it in the middle of a step
// would change the mode, force sign and slip velocity that further trials are compared with.
void TEFrictionScalarFrc::RefreshContactState() {
  StickMode = cStickMode;
  FrcOld = cFrc;
  v1old = cv1;
}

void TEFrictionScalarFrc::ReInitFriction() {
  StickMode = cStickMode = true;
  FrcOld = v1old = 0;
}

// ------------------------------------------------------- elastic-plastic

TEPlastScalarFrc::TEPlastScalarFrc(model::TBasicElement* AParent) : TDiffScalarFrc(AParent) {
  nEquations = 1;
  OnSimulationStarts = [this] { SimulationStarts(); };
}

void TEPlastScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t, (void)dValueX, (void)dValueV;
  const int m = LinearizationMode;
  // Without the second spring the damper holds no static load, so these linear modes see no force.
  if (((m == 1 || m == 3) && cStiff1 == 0) || !CanCompute) {
    Value = 0;
    return;
  }
  if (m == 1 && cStiff1 > 0) {
    // The stiffness of a linear analysis: both springs in series.
    _x = x - Length0;
    _v = v;
    // Springs of 300 and 600 in series act as one of 200.
    Value = -cStiff * cStiff1 / (cStiff + cStiff1) * (x - Length0);
    return;
  }
  if (!LengthComputed) {
    // With no second spring there is no preferred length, so the first evaluated length becomes
    // the zero point. Otherwise the given Length0 stays.
    if (cStiff1 == 0) Length0 = x;
    LengthComputed = true;
  }
  _x = x - Length0;
  _v = v;
  Value = -cStiff * (_x - lCoordinate());
}

// Finds the damper rate from the force balance at the joint between spring and damper, where y is
// the joint's displacement.
double TEPlastScalarFrc::DamperRate(double y) const {
  const double d = _x - y;
  if (Quadratic()) {
    const double b = cDiss2 * LinearQuatient;
    const double disc = b * b + 4 * cDiss2 * cStiff * std::fabs(d);
    // This is the positive root of cDiss2 * r * r + b * r = cStiff * |d|; the sign is set
    // afterwards. With cDiss2 = 1, b = 1 and a spring force of 6, disc is 25 and the rate is 2.
    // When disc is zero the rate is zero, which also avoids dividing by a zero cDiss2.
    double r = disc > 0 ? (-b + std::sqrt(disc)) / (2 * cDiss2) : 0;
    if (y > _x) r = -r;
    // Above V1 the damper turns linear; without a linear coefficient it
    // stays quadratic at every rate.
    if (std::fabs(r) > V1 && cDiss1 != 0) r = (cStiff * d - F1 * Sign(r)) / cDiss1 + V1 * Sign(r);
    return r;
  }
  // The joint comes to rest where both springs balance: with cStiff = 300, cStiff1 = 600 and _x =
  // 0.03 that is y = 0.01, and the force of -6 agrees with the series stiffness of 200 in compute.
  if (std::fabs(cDiss1) > 0) return -((cStiff + cStiff1) * y - cStiff * _x) / cDiss1;
  return 0;
}

int TEPlastScalarFrc::GetRightHandODE(numerics::VectRPtr rVector) {
  const int m = LinearizationMode;
  if (m == 1 || m == 3) return 1;
  double r = DamperRate(lCoordinate());
  if (m == 2) r -= 0.01 * lCoordinate0();
  rVector[1] = r;
  // Kept for AddJacobianMatrix, which uses it to tell which branch of the damper was active.
  dv1 = r;
  return 1;
}

void TEPlastScalarFrc::AddJacobianMatrix(numerics::MatrRPtr M) {
  if (!M) return;
  double a = 0;
  const double d = _x - lCoordinate();
  const bool linearAbove = cDiss1 != 0 && std::fabs(dv1) >= V1;
  if (Quadratic() && !linearAbove) {
    const double b = cDiss2 * LinearQuatient;
    const double root = std::sqrt(std::max(b * b + 4 * cDiss2 * cStiff * std::fabs(d), 0.0));
    // This is the derivative of the quadratic root with respect to the spring deflection. The rate
    // falls as the state grows, hence the plus sign where it enters the matrix.
    a = root > 0 ? cStiff / root : 0;
  } else if (cDiss1 != 0) {
    a = cStiff / cDiss1;
  }
  TStateRow r;
  if (!StateRow(*this, r)) return;
  M[r.k][r.k] = M[r.k][r.k] + r.GAlpha * a;
}

// Gives the steady force at time t for a displacement a * sin(w * t), with f_ in cycles per unit
// of time. It is the closed solution for cStiff and the linear damper cDiss1 in series, so no
// state is integrated.
double TEPlastScalarFrc::compute_sin(double x, double v, double t, double f_, double a) {
  (void)x, (void)v;
  const double w = 2 * std::numbers::pi * f_;
  const double cw = cDiss1 * w;
  const double den = cStiff * cStiff + cw * cw;
  if (den == 0) return 0;
  return -cStiff * cDiss1 * w * a / den * (cw * std::sin(w * t) + cStiff * std::cos(w * t));
}

void TEPlastScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  // F1 depends on V1 and cDiss2, so it has to be formed again whenever they change.
  F1 = (V1 + LinearQuatient) * cDiss2 * V1;
  // The law needs a spring and at least one working damper branch. Messages appear on a change of
  // CanCompute, so repeated refreshes with the same result stay silent.
  const bool usable = cStiff != 0 && (cDiss1 != 0 || (cDiss2 != 0 && V1 != 0));
  const std::string name = Parent ? Parent->GetName() : std::string();
  if (!usable) {
    if (CanCompute) ShowInformation(841, name);
    CanCompute = false;
  } else {
    if (!CanCompute && OwnerEnabled(*this)) ShowInformation(883, name);
    CanCompute = true;
  }
}

void TEPlastScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBElastPlast*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->cStiff, &cStiff);
  AddExpressionParameter(List, p->cStiff1, &cStiff1);
  AddExpressionParameter(List, p->cDissLinear, &cDiss1);
  AddExpressionParameter(List, p->cDissSquare, &cDiss2);
  AddExpressionParameter(List, p->vStar, &V1);
  AddExpressionParameter(List, p->L0, &Length0);
}

// ------------------------------------------- elastic-plastic with curves

TEPlastNonLScalarFrc::TEPlastNonLScalarFrc(model::TBasicElement* AParent)
    : TDiffScalarFrc(AParent), fDamper(std::make_unique<curves::TCustomContinuum>()) {
  nEquations = 1;
  OnSimulationStarts = [this] { SimulationStarts(); };
  if (auto* p = dynamic_cast<model::TBElastPlastNonL*>(AParent); p && p->DamperPoints) {
    // The law works on its own copy because DoExtrapolation adds points, which must not end up in
    // the model's curve.
    fDamper->Assign(*p->DamperPoints);
    DoExtrapolation(*fDamper);
  }
}

curves::TCustomContinuum* TEPlastNonLScalarFrc::SpringPoints() const {
  auto* p = dynamic_cast<model::TBElastPlastNonL*>(Parent);
  return p ? p->SpringPoints.get() : nullptr;
}

void TEPlastNonLScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t, (void)dValueV;
  curves::TCustomContinuum* spring = SpringPoints();
  const int m = LinearizationMode;
  if (m == 1 || m == 3 || !CanCompute || !spring) {
    Value = 0;
    return;
  }
  if (!LengthComputed) {
    Length0 = x;
    LengthComputed = true;
  }
  _x = x - Length0;
  _v = v;
  // The deflection is state minus displacement, the reverse of the sign in the coefficient law, so
  // the spring curve gives the force directly and its derivative by x has a minus.
  dX = lCoordinate() - _x;
  Value = spring->Derivation_dYdX(0, dX);
  dValueX = -spring->Derivation_dYdX(1, dX);
  curves::TCustomContinuum& damper = *fDamper;
  const int n = damper.Count();
  // The inverse lookup needs the force inside the curve's range. With ends at -100 and 100, a
  // force of 150 of either sign extends the curve first.
  if (n >= 2 && (damper.GetItem(0)->Y() > -std::fabs(Value) || std::fabs(Value) > damper.GetItem(n - 1)->Y()))
    DoExtrapolation(damper);
  // V1 here is the damper rate whose curve force balances the spring, and GetRightHandODE returns
  // it as the state rate. In the coefficient law the same name is a speed threshold.
  V1 = damper.GetArgumentMonotonic(-Value, 1e-8);
}

double TEPlastNonLScalarFrc::compute_sin(double x, double v, double t, double f, double a) {
  (void)x, (void)v, (void)t, (void)f, (void)a;
  return 0;
}

int TEPlastNonLScalarFrc::GetRightHandODE(numerics::VectRPtr rVector) {
  rVector[1] = V1;
  return 1;
}

void TEPlastNonLScalarFrc::AddJacobianMatrix(numerics::MatrRPtr M) {
  curves::TCustomContinuum* spring = SpringPoints();
  if (!M || !spring) return;
  const double a = spring->Derivation_dYdX(1, dX);
  const double b = fDamper->Derivation_dYdX(1, V1);
  // The rate changes with the state by minus the spring slope over the damper slope: slopes of
  // 1000 and 50 add 20 * GAlpha. A flat damper curve would mean dividing by zero.
  if (b == 0) return;
  TStateRow r;
  if (!StateRow(*this, r)) return;
  M[r.k][r.k] = M[r.k][r.k] + r.GAlpha * a / b;
}

// Extends the curve at both ends by 100 times its width along the end slopes. A curve from X = -1
// to 1 ending at Y = 100 with slope 100 gets a new end at X = 201, Y = 20100. Fewer than two
// points give no width, so such a curve is left alone.
void TEPlastNonLScalarFrc::DoExtrapolation(curves::TCustomContinuum& Curve) {
  const int n = Curve.Count();
  if (n < 2) return;
  ++IncrementCount;
  const double x0 = Curve.GetItem(0)->X(), y0 = Curve.GetItem(0)->Y();
  const double xn = Curve.GetItem(n - 1)->X(), yn = Curve.GetItem(n - 1)->Y();
  const double w = xn - x0;
  // Both slopes are read before points are added, since each addition changes the curve they are
  // taken from.
  const double sLast = Curve.Derivation_dYdX(1, xn), sFirst = Curve.Derivation_dYdX(1, x0);
  Curve.Add(new curves::TLine(xn + 100 * w, yn + sLast * 100 * w));
  Curve.Insert(0, new curves::TLine(x0 - 100 * w, y0 - sFirst * 100 * w));
}

std::string TEPlastNonLScalarFrc::MessageName() const {
  const std::string own = Parent ? Parent->GetName() : std::string();
  if (SimParent() && SimParent()->Parent) return SimParent()->Parent->GetName() + "." + own;
  return own;
}

void TEPlastNonLScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  auto* p = dynamic_cast<model::TBElastPlastNonL*>(Parent);
  if (!p || !p->SpringPoints || !p->DamperPoints) return;
  // The copy is taken again from the record, whose points may be
  // expressions of the model's identifiers, and extended once.
  model::TZQCustomObject* owner = p->GetElOwner();
  model::TIdentifierList* idents = owner ? owner->IdentifierList.get() : nullptr;
  // Symbolic points must be evaluated before Assign, or the copy would hold the values of the
  // previous refresh.
  model::ComputeSymbolicContinuum(idents, *p->SpringPoints);
  model::ComputeSymbolicContinuum(idents, *p->DamperPoints);
  fDamper->Assign(*p->DamperPoints);
  IncrementCount = 0;
  DoExtrapolation(*fDamper);
  const std::string name = MessageName();
  auto refuse = [&](int Text) {
    if (CanCompute)
    {
      // The check's own sentence, without its full stop, then the
      // consequence and the name.
      std::string check = base::LocalisedStrings(Text);
      if (!check.empty() && check.back() == '.') check.pop_back();
      base::ShowProgramMessage(check + ". " + base::LocalisedStrings(1589) + " \"" + name + "\"", base::mtInformation,
                               {base::mbOK}, 0, false);
    }
    CanCompute = false;
  };
  // The checks use the model's curves, not the extended copy. The damper has to increase strictly
  // because compute inverts it, and a flat or falling part would give several rates for one force.
  // A failing spring is reported first and hides a failing damper.
  if (!p->SpringPoints->IsStronglyMonotoneIncreasing()) {
    refuse(1587);
  } else if (p->DamperPoints->IsStronglyMonotoneIncreasing()) {
    if (!CanCompute && OwnerEnabled(*this)) ShowInformation(883, name);
    CanCompute = true;
  } else {
    refuse(1588);
  }
}

// ------------------------------------------------------------ subsystem

void DiffLawRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2) {
  if (!B2) return;
  for (TObject* o : Subsystem.DiffFrcList) {
    auto* law = dynamic_cast<TDiffScalarFrc*>(o);
    if (!law || law->nEquations <= 0 || law->CoordIndex < 1) continue;
    // The shift makes r[1] the law's own entry: with CoordIndex 4 it is B2[4].
    const numerics::VectRPtr r = B2.Shifted(law->CoordIndex - 1);
    law->GetRightHandODE(r);
    for (int i = 1; i <= law->nEquations; ++i)
      if (!std::isfinite(r[i])) r[i] = 0;
  }
}

}  // namespace zq::sim
