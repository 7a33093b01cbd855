/*
 * Evaluates scalar force laws: from a coordinate x, its rate v and time t, each compute gives a
 * force and, for some laws, its derivatives for the Jacobian. Parameters come from the input
 * element's texts through LocalAddToRefreshStringList, so they must be evaluated before compute is
 * called. The friction, elastic friction and Fancher laws depend on history. Their compute writes
 * a trial state that starts from the committed one, and the step-end handler then commits it, so
 * compute can be repeated within a step. The global modes below switch the friction laws to
 * recording a grip point or to a linearised force.
 */
#include "sim/forcelaws/ScalarLaws.h"

#include <cmath>
#include <numbers>

#include "base/TextUtils.h"
#include "model/elements/BasicElement.h"
#include "model/elements/BiLinkElement.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::sim {

// The friction law linearises for modes 1 to 3, the elastic friction law for any non-zero mode.
// LAEquilibrium suppresses both.
uint8_t LinearizationMode = 0;
bool EquilibriumSearch = false;
bool LAEquilibrium = false;
TStringList ScalarForceList;

// A plain number is stored at once: "250" sets *Target to 250 and adds nothing to the list. Any
// other text, such as "2*c1", leaves 0 in *Target and is queued with the target's address, so the
// target must not move or die while the list is in use. Blank text means 0.
void AddExpressionParameter(TStringList& List, const std::string& Text, double* Target) {
  *Target = 0;
  const std::string trimmed = Trim(Text);
  if (trimmed.empty()) return;
  if (base::IsRealNumber(trimmed)) {
    double v = 0;
    if (TryTextToFloat(trimmed, v)) {
      *Target = v;
      return;
    }
  }
  // The object slot carries the address of a double, not an object, so the list must never own or
  // dereference it as a TObject.
  List.AddObject(Text, reinterpret_cast<TObject*>(Target));
}

// ------------------------------------------------------------------- base

namespace {

// Looks for the topmost owner and falls back to the direct owner, then to index 1 for an element
// without an owner. E must not be null.
int SimIndexOf(model::TBasicElement* E) {
  model::TZQCustomObject* owner = E->GetElOwner();
  model::TZQCustomObject* top = owner ? owner->GetMainOwner() : nullptr;
  if (!top) top = owner;
  if (!top) return 1;
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(top)) return mbs->SimGlobalIndex();
  return top->SimGlobalIndex();
}

}  // namespace

TBasicScalarForce::TBasicScalarForce(model::TBasicElement* AParent) : Parent(AParent) {
  if (AParent) {
    AParent->SimulationElement = this;
    isubsParent = SimIndexOf(AParent);
  }
  SetMainParent(nullptr);
}

// The back link is cleared only if it still points here, because a later force element for the
// same parent may have replaced it.
TBasicScalarForce::~TBasicScalarForce() {
  if (Parent && Parent->SimulationElement == this) Parent->SimulationElement = nullptr;
  // Runs backwards because Delete shifts the entries behind the deleted one.
  for (int i = ScalarForceList.Count() - 1; i >= 0; --i)
    if (ScalarForceList.Objects(i) == this) ScalarForceList.Delete(i);
}

double TBasicScalarForce::compute_sin(double x, double v, double t, double f, double a) {
  (void)f, (void)a;
  // The derivatives start at zero and are dropped; some laws leave them unwritten.
  double Value = 0, dx = 0, dv = 0;
  compute(x, v, t, Value, dx, dv);
  return Value;
}

// Samples one full period of x = X0 + Amplitude sin(wt), both ends included: 1001 samples at
// frequency 2 give dt = 0.0005 and a last time of 0.5. At frequency 0 the same sweep is made by
// phase, with v and t held at 0. Arrays of unequal size, or fewer than two samples, are left
// untouched. It runs on the element's own state, so a friction law loses its previous history.
void TBasicScalarForce::ComputeCycle(double Frequency, double X0, double Amplitude, numerics::TSingleArray& ResultsF,
                                     numerics::TSingleArray& ResultsX, numerics::TSingleArray& ResultsV) {
  const size_t n = ResultsF.size();
  if (n < 2 || ResultsX.size() != n || ResultsV.size() != n) return;
  auto* friction = dynamic_cast<TFrictionScalarFrc*>(this);
  auto* elastic = dynamic_cast<TElastFrictionScalarFrc*>(this);
  if (friction) friction->ReInitFriction();
  if (elastic) elastic->ReInitFriction();
  const double w = 2 * std::numbers::pi * Frequency;
  const bool statik = Frequency == 0;
  const double dt = statik ? 0.0 : 1.0 / double(n - 1) / Frequency;
  const double dphi = 2 * std::numbers::pi / double(n - 1);
  double t = 0;
  for (size_t i = 0; i < n; ++i) {
    double x, v;
    if (statik) {
      x = X0 + Amplitude * std::sin(dphi * double(i));
      v = 0;
    } else {
      x = X0 + Amplitude * std::sin(w * t);
      v = w * Amplitude * std::cos(w * t);
    }
    const double F = compute_sin(x, v, t, Frequency, Amplitude);
    // Each sample counts as a finished step: without this commit the next one would start from the
    // old friction state.
    if (friction) friction->RefreshContactState();
    if (elastic) elastic->RefreshContactState();
    ResultsF[i] = float(F);
    ResultsX[i] = float(x);
    ResultsV[i] = float(v);
    t += dt;
  }
}

// Sweeps evenly spaced frequencies from LFreq to HFreq. DataType 0 to 2 takes the first harmonic
// of the force, which needs a non-zero Amplitude; other values take half the peak-to-peak force
// and leave ResultsDelta alone.
void TBasicScalarForce::ComputeResponse(double LFreq, double HFreq, double X0, double Amplitude,
                                        numerics::TSingleArray& ResultsF, numerics::TSingleArray& ResultsDelta,
                                        numerics::TSingleArray& ResultsFreq, int DataType) {
  const size_t m = ResultsF.size();
  if (m < 2 || ResultsDelta.size() != m || ResultsFreq.size() != m) return;
  constexpr int Samples = 1001;
  numerics::TSingleArray F(Samples), X(Samples), V(Samples);
  const double dc = (HFreq - LFreq) / double(m - 1);
  double c = LFreq;
  for (size_t i = 0; i < m; ++i) {
    ComputeCycle(c, X0, Amplitude, F, X, V);
    if (DataType >= 0 && DataType <= 2) {
      double sb = 0, sa = 0;
      // Simpson's rule with weights 1, 4, 2, ..., 4, 1, which needs an even number of intervals,
      // here 1000. The factor 2/3000 below is the step 2 pi/1000 divided by 3 and by pi, so it
      // must change together with Samples.
      for (int j = 0; j < Samples; ++j) {
        const double wj = (j == 0 || j == Samples - 1) ? 1.0 : (j % 2 == 1 ? 4.0 : 2.0);
        const double phi = double(j) * 2 * std::numbers::pi / double(Samples - 1);
        sb += wj * double(F[j]) * std::sin(phi);
        sa += wj * double(F[j]) * std::cos(phi);
      }
      const double b = 2.0 / 3000.0 * sb;
      const double a = 2.0 / 3000.0 * sa;
      // For a force -C x - D v the sine part is b = -C Amplitude and the cosine part a = -D w
      // Amplitude. This gives the stiffness C, and the loss angle below becomes atan(D w / C): 45
      // degrees when D w equals C.
      ResultsF[i] = float(-b / Amplitude);
      // The angle needs the stiffness, so it is computed before DataType 1 overwrites ResultsF
      // with the damping. A zero stiffness takes the limit of 90 degrees, signed by a, instead of
      // dividing by zero.
      if (ResultsF[i] != 0)
        ResultsDelta[i] = float(-std::atan(a / Amplitude / std::fabs(double(ResultsF[i]))) * 180 / std::numbers::pi);
      else
        ResultsDelta[i] = a < 0 ? 90.0f : -90.0f;
      if (DataType == 1) ResultsF[i] = c != 0 ? float(-a / (2 * std::numbers::pi * c) / Amplitude) : 0.0f;
    } else {
      double mx = -1e100, mn = 1e100;
      for (int j = 0; j < Samples; ++j) {
        mx = std::max(mx, double(F[j]));
        mn = std::min(mn, double(F[j]));
      }
      ResultsF[i] = float((mx - mn) / 2);
    }
    ResultsFreq[i] = float(c);
    c += dc;
  }
}

std::string TBasicScalarForce::ParentName() const {
  if (!fSimParent || !fSimParent->Parent) return {};
  auto* model = dynamic_cast<model::TZQCustomObject*>(SimulationModelObject);
  if (!model) return {};
  return model->GetElementFullName(fSimParent->Parent, false);
}

// Decides whether the linearised friction laws act as a gripping spring; false unless the main
// parent is a bi-link element.
bool TBasicScalarForce::SteadySticking() const {
  auto* bl = dynamic_cast<model::TBiLinkElement*>(fMainParent);
  return bl && bl->SteadySticking;
}

// ------------------------------------------------------------ differential

std::string TDiffScalarFrc::GetVarName(int Index) {
  (void)Index;
  return Parent ? Parent->GetName() : std::string();
}

// Index counts from 0 within the law's own equations, and CoordIndex is their offset in the
// subsystem's vector. An index out of range or an absent vector gives 0.
double TDiffScalarFrc::GetDiffCoordinate(int Index) const {
  if (Index < 0 || Index >= nEquations) return 0;
  TSimSubsystem* s = GetSimSubsystem(isubsParent);
  if (!s || !s->IntegrSet.pred_[2]) return 0;
  return s->IntegrSet.pred_[2][CoordIndex + Index];
}

double TDiffScalarFrc::lCoordinate0() const {
  TSimSubsystem* s = GetSimSubsystem(isubsParent);
  if (!s || !s->IntegrSet.pred_[1] || nEquations < 1) return 0;
  return s->IntegrSet.pred_[1][CoordIndex];
}

// ------------------------------------------------------------------ linear

TLinearScalarFrc::TLinearScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {}

// Coefficient and Damping are non-positive after RefreshExpressions, so the force opposes stretch
// and speed: -1000 and -50 with x - x0 = 0.02 and v = 0.1 give -20 - 5 = -25. Without UseJacobians
// the derivatives keep the caller's values.
void TLinearScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  Value = F0 + Coefficient * (x - x0) + Damping * v + Q0 * std::sin(Omega * t + Alpha);
  if (UseJacobians) {
    dValueX = Coefficient;
    dValueV = Damping;
  }
}

// Lets the input give stiffness and damping with either sign. It must follow each evaluation of
// the expressions, which may bring back positive values; repeating it changes nothing.
void TLinearScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  if (Coefficient > 0) Coefficient = -Coefficient;
  if (Damping > 0) Damping = -Damping;
}

void TLinearScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcLinear*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->cStiff, &Coefficient);
  AddExpressionParameter(List, p->cDiss, &Damping);
  AddExpressionParameter(List, p->x0, &x0);
  AddExpressionParameter(List, p->Q0, &Q0);
  AddExpressionParameter(List, p->Omega, &Omega);
  AddExpressionParameter(List, p->Alpha, &Alpha);
  AddExpressionParameter(List, p->F0, &F0);
}

// ------------------------------------------------------------------ impact

TImpactScalarFrc::TImpactScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  if (auto* p = dynamic_cast<model::TBFrcImpact*>(AParent)) _BumpStop = p->BumpStop;
}

// Raises the damping smoothly from 0 at first contact to _cDiss at penetration _dLDiss, with zero
// slope at both ends, so the force does not jump on impact at speed. Half way the factor is 0.25 *
// 2 = 0.5. A zero ramp length gives full damping at once and avoids the division.
double TImpactScalarFrc::RampedDamping(double p) const {
  if (p > _dLDiss || _dLDiss == 0) return _cDiss;
  const double s = p / _dLDiss;
  return _cDiss * s * s * (3 - 2 * s);
}

// One-sided contact: a bump stop acts below _l0 and only pushes (Value >= 0), the other kind acts
// above _l0 and only pulls (Value <= 0). Outside contact the force and both derivatives are zero.
void TImpactScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t;
  Value = dValueX = dValueV = 0;
  double p;
  if (_BumpStop) {
    if (!(x < _l0)) return;
    p = _l0 - x;
  } else {
    if (!(x > _l0)) return;
    p = x - _l0;
  }
  const double cd = RampedDamping(p);
  const double F = _cStiff * (_l0 - x) - cd * v;
  // On separation the damping can outweigh the spring. For a bump stop with a spring force of 10
  // and a damping term of -20 the sum is -10, which would make the contact stick, so the result
  // stays zero.
  if ((_BumpStop && F < 0) || (!_BumpStop && F > 0)) return;
  Value = F;
  if (UseJacobians) {
    dValueX = -_cStiff;
    dValueV = -cd;
  }
}

void TImpactScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  if (auto* p = dynamic_cast<model::TBFrcImpact*>(Parent)) _BumpStop = p->BumpStop;
}

void TImpactScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcImpact*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->L0, &_l0);
  AddExpressionParameter(List, p->cDiss, &_cDiss);
  AddExpressionParameter(List, p->cStiff, &_cStiff);
  AddExpressionParameter(List, p->dLDiss, &_dLDiss);
  AddExpressionParameter(List, p->EStiff, &_eStiff);
}

// ----------------------------------------------------------------- ratchet

TRetchetScalarForce::TRetchetScalarForce(model::TBasicElement* AParent) : TImpactScalarFrc(AParent) {
  if (auto* p = dynamic_cast<model::TBFrcImpact*>(AParent)) BlockIncreasing = p->BumpStop;
  OnSimulationStarts = [this] { SimulationStarts(); };
  OnSingleStepEnd = [this] { SingleStepEnd(); };
}

// Blocked is the state held between evaluations, cBlocked the trial result of this one. While
// Blocked is false, motion in the blocked direction anchors the spring at the current x, so
// repeated evaluations move the anchor along.
void TRetchetScalarForce::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t;
  Value = dValueX = dValueV = 0;
  cBlocked = Blocked;
  if (!Blocked && ((BlockIncreasing && v > 0) || (!BlockIncreasing && v < 0))) {
    cBlocked = true;
    xBlocking = x;
  }
  if (!cBlocked) return;
  const double cd = RampedDamping(std::fabs(xBlocking - x));
  const double F = _cStiff * (xBlocking - x) - cd * v;
  Value = F;
  // The ratchet only resists the blocked direction. With BlockIncreasing, _cStiff 1000 and
  // xBlocking 0.1, x = 0.12 at rest gives -20 and holds, while x = 0.09 would give +10 and
  // releases instead.
  if ((BlockIncreasing && F > 0) || (!BlockIncreasing && F < 0)) {
    Value = 0;
    cBlocked = false;
    return;
  }
  if (UseJacobians) {
    dValueX = -_cStiff;
    dValueV = -cd;
  }
}

// ---------------------------------------------------------------- friction

TFrictionScalarFrc::TFrictionScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  OnSimulationStarts = [this] { ReInitFriction(); };
  OnSingleStepEnd = [this] { RefreshContactState(); };
}

void TFrictionScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t;
  LineFrictionData& D = Frictiondata;
  // During the equilibrium search the grip point just follows x and the outputs keep the caller's
  // values. The last hGripX recorded is the anchor for the linearised branch below.
  if (EquilibriumSearch) {
    D.fGrip = true;
    D.hGripX = x;
    return;
  }
  const double savedF0 = D.KFriction0, savedN = D.NForce;
  const bool linearising = LinearizationMode >= 1 && LinearizationMode <= 3 && !LAEquilibrium;
  const bool steady = SteadySticking();
  if (linearising) {
    // When linearising, an element without steady sticking contributes nothing. Otherwise the grip
    // flags are set about hGripX and the friction coefficient is made huge, so that the element
    // answers as a spring and damper. KFriction0 and NForce are overwritten for this and must be
    // restored at the end.
    if (!steady) {
      Value = dValueX = dValueV = 0;
      return;
    }
    D.GripX = D.hGripX;
    D.PrevGripState = true;
    D.PrevContactState = true;
    D.StartFrc = 0;
    D.NForce = 1000;
    D.KFriction0 = 1e20;
    D.fGrip = true;
    D.fContact = true;
  }
  D.CurtV = v;
  D.CurtX = x;
  Value = ComputeLineFriction(D);
  // Only gripping contact has stiffness and damping; a sliding one gives zero derivatives.
  if (D.fContact && D.fGrip) {
    dValueX = -D.KStiff;
    dValueV = -D.KDiss;
  } else {
    dValueX = dValueV = 0;
  }
  if (LinearizationMode >= 1 && LinearizationMode <= 3 && steady) {
    D.KFriction0 = savedF0;
    D.NForce = savedN;
  }
}

void TFrictionScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  Frictiondata.KFriction = 1;
}

void TFrictionScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcFriction*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->NForce, &Frictiondata.NForce);
  AddExpressionParameter(List, p->fFriction0, &Frictiondata.KFriction0);
  AddExpressionParameter(List, p->cStiff, &Frictiondata.KStiff);
  AddExpressionParameter(List, p->cDiss, &Frictiondata.KDiss);
}

void TFrictionScalarFrc::ReInitFriction() {
  LineFrictionData& D = Frictiondata;
  D.fContact = D.PrevGripState = D.PrevContactState = D.SafeMode = D.CurrentDiverge = false;
  D.DivergeIndex = 0;
  D.SlipCount = 0;
  D.PrevV = 0;
}

// Commits the step and watches for chatter, that is, sliding that reverses after a few steps. With
// a reversal at every step SlipCount is 1 each time and DivergeIndex climbs 1, 2, 3, 4; at 4 it
// exceeds 3 * SlipCount, SafeMode is set and the index becomes 9. Nine steps without such a
// reversal then count it down to 0 and end SafeMode.
void TFrictionScalarFrc::RefreshContactState() {
  if (fSimParent && !fSimParent->Enabled()) return;
  LineFrictionData& D = Frictiondata;
  if (D.CurtV * D.PrevV < 0 && !D.fGrip && D.SlipCount > 0) {
    if (D.SlipCount < 4) D.DivergeIndex += D.SlipCount;
    if (D.DivergeIndex > 3 * D.SlipCount) {
      D.SafeMode = true;
      D.DivergeIndex += 5;
    }
    D.SlipCount = 0;
  } else {
    if (D.DivergeIndex > 0) --D.DivergeIndex;
    if (D.SafeMode && D.DivergeIndex == 0) D.SafeMode = false;
  }
  if (D.fGrip)
    D.SlipCount = 0;
  else
    ++D.SlipCount;
  // PrevV may be replaced only now, since the reversal test above compares it with CurtV.
  D.PrevV = D.CurtV;
  D.PrevGripState = D.fGrip;
  if (!D.fContact) D.FrictionFrc = 0;
  D.PrevFrc = D.FrictionFrc;
  D.PrevContactState = D.fContact;
}

// -------------------------------------------------------- elastic friction

TElastFrictionScalarFrc::TElastFrictionScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  OnSimulationStarts = [this] { ReInitFriction(); };
  OnSingleStepEnd = [this] { RefreshContactState(); };
}

bool TElastFrictionScalarFrc::SlidePosition(double u, double k, double& X) const {
  const double den = nStiff + nStiff2 * k;
  if (den == 0) return false;
  X = nStiff * u / den;
  return true;
}

// Mode 0 is sliding and mode 1 sticking. The trial starts from the Prev fields, and
// RefreshContactState later makes the Curr fields the new start. The derivatives are not written.
void TElastFrictionScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX,
                                      double& dValueV) {
  (void)v, (void)t, (void)dValueX, (void)dValueV;
  if (nStiff <= 0 || nStiff2 <= 0) {
    Value = 0;
    return;
  }
  const double u = x - l0;
  if (EquilibriumSearch) {
    GripX = u;
    return;
  }
  if (LinearizationMode != 0 && !LAEquilibrium) {
    // Steady sticking leaves only the first spring, about the recorded GripX. Otherwise both
    // springs act in series: 100 and 100 give 50.
    Value = SteadySticking() ? -nStiff * (u - GripX) : -nStiff * nStiff2 / (nStiff + nStiff2) * u;
    return;
  }
  // The first evaluation after a restart takes the present stretch as the slider position, as no
  // earlier one exists.
  if (!LengthComputed) {
    PrevX = u;
    LengthComputed = true;
  }
  CurrMode = PrevMode;
  if (PrevMode == 0) {
    // Without a committed direction the slide takes one (the committed
    // state itself stays as it is until the step end).
    const double pv = PrevV != 0 ? PrevV : CurrX > PrevX ? 1 : CurrX < PrevX ? -1 : (u > 0 ? 1 : -1);
    // Friction adds to the second spring's force when the slider moves away from zero and reduces
    // it on the way back.
    const double k = PrevX * pv >= 0 ? 1 + f : 1 - f;
    if (!SlidePosition(u, k, CurrX)) {
      Value = 0;
      return;
    }
    CurrV = CurrX < PrevX ? -1 : 1;
    // A slide that turns against its committed direction must first pass the sticking test, from
    // the committed PrevX.
    if (pv * CurrV < 0) CurrMode = 1;
  }
  if (CurrMode == 1) {
    const double Fo = -nStiff * (u - PrevX);
    Value = Fo;
    const double Fi = -nStiff2 * PrevX;
    // The slider holds while the two spring forces differ by no more than f0 times the second one.
    // With both stiffnesses 100, f0 = 0.5 and PrevX = 0.04, Fi is -4, so Fo may lie between -6 and
    // -2, which is u from 0.06 to 0.10.
    if (std::fabs(f0 * Fi) >= std::fabs(Fo - Fi)) {
      CurrX = PrevX;
    } else {
      // Only the sign of CurrV matters: it is the direction in which the unbalanced force drives
      // the slider.
      CurrV = Fi - Fo;
      const double k = CurrV * CurrX > 0 ? 1 + f : 1 - f;
      if (!SlidePosition(u, k, CurrX)) {
        Value = 0;
        return;
      }
      CurrMode = 0;
    }
  }
  Value = -nStiff * (u - CurrX);
  CurrFrc = Value;
}

// Shifts x by l0 so that the cycle is measured from the free length, and commits the state itself
// after the evaluation.
double TElastFrictionScalarFrc::compute_sin(double x, double v, double t, double f_, double a) {
  (void)f_, (void)a;
  double Value = 0, dx = 0, dv = 0;
  compute(x + l0, v, t, Value, dx, dv);
  RefreshContactState();
  return Value;
}

void TElastFrictionScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcElastFriction2*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->fFriction, &f);
  AddExpressionParameter(List, p->fFriction0, &f0);
  AddExpressionParameter(List, p->L0, &l0);
  AddExpressionParameter(List, p->cStiff, &nStiff);
  AddExpressionParameter(List, p->cDiss, &nStiff2);
}

void TElastFrictionScalarFrc::ReInitFriction() {
  CurrX = PrevX = CurrV = PrevV = CurrFrc = PrevFrc = 0;
  CurrMode = PrevMode = 1;
  LengthComputed = false;
}

void TElastFrictionScalarFrc::RefreshContactState() {
  PrevX = CurrX;
  PrevMode = CurrMode;
  PrevV = CurrV;
  PrevFrc = CurrFrc;
}

// ----------------------------------------------------------------- Fancher

TFancherScalarFrc::TFancherScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  OnSimulationStarts = [this] { ReInit(); };
  OnSingleStepEnd = [this] { RefreshState(); };
}

// The force relaxes from the last committed PrevF towards an envelope that depends on the
// direction of motion, with n_Beta as the decay length. For PrevF = -100, an envelope of -120 and
// a travel of n_Beta, the factor is 0.37 and the force about -112.6.
void TFancherScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t, (void)dValueX, (void)dValueV;
  const double u = x - nL0;
  // No earlier position exists in the first step, so the direction comes from v; afterwards it
  // comes from the displacement since the last commit.
  const bool increasing = FirstStep ? v > 0 : u > PrevX;
  const bool compression = u < 0;
  if (compression)
    FEnv = -nK_Compression * u * (increasing ? 1 - nF_Compression : 1 + nF_Compression);
  else
    FEnv = -nK_Stretching * u * (increasing ? 1 + nF_Stretching : 1 - nF_Stretching);
  if (FirstStep) {
    Value = FEnv;
  } else {
    const double K = compression ? nK_Compression : nK_Stretching;
    const double F = compression ? nF_Compression : nF_Stretching;
    // Close to zero stretch a plain spring replaces the envelope: n_Beta = 0.001 and F = 0.1 give
    // a band of 0.01 either side. With F zero and n_Beta not negative the quotient is infinite or
    // NaN, the comparison fails and the plain spring is used as well.
    if (std::fabs(u) > n_Beta / F) {
      const double travel = std::fabs(PrevX - u);
      // Without a decay length the envelope is reached at once after any travel.
      const double factor = n_Beta != 0 ? std::exp(-travel / n_Beta) : (travel == 0 ? 1.0 : 0.0);
      Value = FEnv + (PrevF - FEnv) * factor;
    } else {
      Value = -K * u;
    }
  }
  CurrF = Value;
  CurrX = u;
}

void TFancherScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcFancher*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->K_Compressed, &nK_Compression);
  AddExpressionParameter(List, p->K_Stretched, &nK_Stretching);
  AddExpressionParameter(List, p->F_Compressed, &nF_Compression);
  AddExpressionParameter(List, p->F_Stretched, &nF_Stretching);
  AddExpressionParameter(List, p->Beta, &n_Beta);
  AddExpressionParameter(List, p->L0, &nL0);
}

// Makes the last evaluation the start of the next step, so the accepted state must be the last one
// computed.
void TFancherScalarFrc::RefreshState() {
  PrevX = CurrX;
  PrevF = CurrF;
  FirstStep = false;
}

}  // namespace zq::sim
