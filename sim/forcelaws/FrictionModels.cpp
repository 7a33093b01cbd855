/*
 * Turns normal force, displacement and sliding velocity into stick-slip friction, for scalar and
 * vector motion, with or without a massless spring-damper in front of the slider. Compute loads
 * the committed grip and contact flags, works out a trial force and may switch between stick and
 * slide on the way. RefreshContactState copies that trial state into the Prev and P fields, so the
 * last Compute before it must have been made at the accepted state. User libraries reach the plain
 * models through a shared list by an index from 1.
 */
#include "sim/forcelaws/FrictionModels.h"

#include <cmath>
#include <numbers>

#include "numerics/Gauss.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TVector3;

numerics::TOOListOf<TCustomFrictionForce> FrictionForceList;

namespace {

// Friction below this coefficient is off.
constexpr double FrictionOff = 1e-6;
constexpr double ZeroVelocity = 1e-30;

// Gives -1 or 1. Zero would divide to NaN, so callers first test the speed against ZeroVelocity
// or, after a reversal test, know that the value is nonzero.
double Sign(double v) { return v / std::fabs(v); }

// The force a stick breaks away to when the velocity gives no direction:
// the stick force scaled to the sliding level; with a zero static
// coefficient the sliding level itself in the stick force's sense.
double ScaledBreakAway(double F, double N, double KFriction, double KFriction0) {
  // With N 40 and coefficients 0.2 and 0.3, a stick force of 12 at the static limit becomes 8, the
  // kinetic level.
  if (KFriction0 > 0) return F * KFriction / KFriction0;
  return F > 0 ? N * KFriction : F < 0 ? -N * KFriction : 0.0;
}

TVector3 ScaledBreakAway(const TVector3& F, double N, double KFriction, double KFriction0) {
  if (KFriction0 > 0) return F * (KFriction / KFriction0);
  const double l = F.abs();
  return l > 0 ? F * (N * KFriction / l) : TVector3(0.0);
}

}  // namespace

// ------------------------------------------------------------ one dimension

double ComputeLineFriction(LineFrictionData& D) {
  // The order of the tests matters: lost contact, new contact, a reversal that starts a stick, and
  // last the stick force with its break-away test. A stick begun here can therefore break away in
  // the same evaluation.
  D.CurrentDiverge = false;
  D.fGrip = D.PrevGripState;
  D.fContact = D.PrevContactState;
  if (D.KFriction < FrictionOff) {
    D.fContact = false;
    D.FrictionFrc = 0;
    return 0;
  }
  if (D.NForce <= 0) {
    D.fContact = false;
    D.SafeMode = false;
    D.DivergeIndex = 0;
    return 0;
  }
  const double Fs = std::fabs(D.CurtV) >= ZeroVelocity ? -D.NForce * D.KFriction * Sign(D.CurtV) : 0.0;
  if (!D.fContact) {
    D.FrictionFrc = 0;
    D.GripX = D.CurtX;
    D.PrevV = D.CurtV;
    D.fGrip = true;
    D.fContact = true;
    D.StartFrc = 0;
    D.PrevFrc = 0;
  }
  // A slide turns into a stick when the velocity changes sign against the committed one. Taking
  // the last committed force as StartFrc keeps the force from dropping to zero at the new anchor,
  // where the spring is still unstretched.
  if (!D.fGrip && D.CurtV * D.PrevV < 0) {
    D.StartFrc = D.PrevFrc;
    D.fGrip = true;
    D.GripX = D.CurtX;
  }
  if (D.fGrip) {
    // The carried force may not exceed the present kinetic level, which shrinks with the normal
    // force: StartFrc 10 with Fs 6 gives s = 0.6 and a share of 6.
    const double s = std::fabs(D.StartFrc) > std::fabs(Fs) ? std::fabs(Fs / D.StartFrc) : 1.0;
    const double F = -D.KStiff * (D.CurtX - D.GripX) - D.KDiss * D.CurtV + D.StartFrc * s;
    D.FrictionFrc = F;
    // Break-away needs a force above the static limit and a known sliding direction. The test F *
    // Fs > 0 also demands that the stick force already opposes the motion, since replacing it by
    // Fs would otherwise flip its sign.
    if (std::fabs(F) > std::fabs(D.NForce) * D.KFriction0 && std::fabs(Fs) > 0 && !D.SafeMode && F * Fs > 0) {
      D.FrictionFrc = Fs;
      D.CurrentDiverge = !D.PrevGripState && D.PrevContactState;
      D.fGrip = false;
    }
  } else {
    D.FrictionFrc = Fs;
  }
  return D.FrictionFrc;
}

void T1DFrictionForce::Init(double stiff, double diss, double fFriction, double fFriction0) {
  Data.fContact = false;
  Data.KFriction = fFriction;
  Data.KFriction0 = fFriction0;
  Data.KDiss = diss;
  Data.KStiff = stiff;
  Data.PrevGripState = false;
  Data.PrevContactState = false;
}

double T1DFrictionForce::Compute(double N, double x, double v, double CurrentStep) {
  (void)CurrentStep;
  Data.NForce = N;
  Data.CurtX = x;
  Data.CurtV = v;
  return ComputeLineFriction(Data);
}

void T1DFrictionForce::RefreshContactState() {
  Data.PrevV = Data.CurtV;
  Data.PrevGripState = Data.fGrip;
  if (!Data.fContact) Data.FrictionFrc = 0;
  Data.PrevFrc = Data.FrictionFrc;
  Data.PrevContactState = Data.fContact;
}

void T1DFrictionForce::SetInitialState() {
  // Compute reloads fGrip and fContact from these two flags, so clearing them is enough to open a
  // new contact. Compute has to run before the next commit, which would copy the old current flags
  // back.
  Data.PrevGripState = false;
  Data.PrevContactState = false;
}

// -------------------------------------------------- one dimension, combined

void T1DComboFrictionForce::Init(double stiff, double diss, double fFriction, double fFriction0) {
  T1DFrictionForce::Init(stiff, diss, fFriction, fFriction0);
}

double T1DComboFrictionForce::LeaveContact() {
  LineFrictionData& D = Data;
  D.fContact = false;
  D.FrictionFrc = 0;
  fStopMode = TStopModeSet();
  fStopForce = 0;
  GripR = 0;
  return 0;
}

double T1DComboFrictionForce::Compute(double N, double x, double v, double CurrentStep) {
  LineFrictionData& D = Data;
  const double h = CurrentStep;
  // Here x is the contact point and rBody0 the spring deflection, so the slider sits at x -
  // rBody0. A slide solves for the deflection that balances kinetic friction; a stick holds the
  // slider at GripR and takes the deflection from the displacement. A slide that turns into a
  // stick goes on into the stick branch in the same call.
  D.fGrip = D.PrevGripState;
  D.fContact = D.PrevContactState;
  fStopMode = StopModeOld;
  fStopForce = StopForceP;
  // Friction off, or a spring the slider cannot be placed behind: no contact.
  if (N <= 0 || D.KFriction < FrictionOff || nClearanceStiff <= 0 || (ClearancePresented && D.KStiff <= 0))
    return LeaveContact();
  rBody1 = x;
  D.CurtV = v;
  if (!D.fContact) {
    GripR = x;
    rBody0 = 0;
    vBody0 = 0;
    D.fGrip = true;
    D.fContact = true;
    D.FrictionFrc = -v * nClearanceDiss;
    double Fs = 0;
    if (std::fabs(v) >= ZeroVelocity) {
      Fs = -N * D.KFriction * Sign(v);
      FSign = Sign(v);
    } else {
      FSign = 1;
    }
    // For a moving contact |Fs| is N * KFriction, so this is the test |FrictionFrc| > N *
    // KFriction0. With N 100, coefficients 0.2 and 0.3 and a damper force of 35, 7 > 6 holds and
    // the contact starts sliding. At rest both sides are zero and it sticks.
    if (std::fabs(D.FrictionFrc) * D.KFriction > std::fabs(Fs) * D.KFriction0) {
      D.FrictionFrc = Fs;
      D.fGrip = false;
    }
    return D.FrictionFrc;
  }
  if (!D.fGrip) {
    const double a = nClearanceDiss / N / D.KFriction;
    const double b = nClearanceStiff / N / D.KFriction;
    if (fStopMode.Empty()) {
      double w;
      // The deflection at which the spring alone carries the kinetic force: N 100, KFriction 0.2
      // and stiffness 1000 give b = 50 and rInf = 0.02 in the slide direction.
      const double rInf = FSign / b;
      if (a > 0) {
        // With the slide direction held, the massless body obeys a linear first-order equation,
        // solved exactly here: the distance to rInf shrinks by exp(-(stiffness / damping) * h) and
        // does not grow however large the step is.
        const double E = std::exp(-(b / a) * h);
        rBody0 = (rBody0P - rInf) * E + rInf;
        vBody0 = -(b / a) * (rBody0 - rInf);
        w = v - vBody0;
      } else {
        // Without a damper the deflection follows at once. Here w is the slider's travel since the
        // last commit, not a velocity; the code below needs its sign.
        rBody0 = rInf;
        vBody0 = 0;
        w = (rBody1 - rBody1P) - (rBody0 - rBody0P);
      }
      if (w * FSign < 0) {
        D.fGrip = true;
        GripR = rBody1 - rBody0;
      } else if (ClearancePresented) {
        if (ClearanceForFictBody) {
          if (rBody0 > ClearanceXMax) {
            D.fGrip = true;
            fStopMode = TStopModeSet{smXmax};
            fStopForce = -ClearanceXMax * nClearanceStiff;
            GripR = ClearanceXMax;
          } else if (rBody0 < ClearanceXMin) {
            D.fGrip = true;
            fStopMode = TStopModeSet{smXmin};
            fStopForce = -ClearanceXMin * nClearanceStiff;
            GripR = ClearanceXMin;
          }
        } else {
          const double slider = rBody1 - rBody0;
          if (slider > ClearanceXMax) {
            D.fGrip = true;
            fStopMode = TStopModeSet{smXmax};
            GripR = ClearanceXMax;
          } else if (slider < ClearanceXMin) {
            D.fGrip = true;
            fStopMode = TStopModeSet{smXmin};
            GripR = ClearanceXMin;
          }
        }
      }
      if (!D.fGrip) D.FrictionFrc = std::fabs(w) >= ZeroVelocity ? -N * D.KFriction * Sign(w) : 0.0;
    } else if (ClearanceForFictBody) {
      if (v * D.PrevV < 0) {
        D.fGrip = true;
        D.FrictionFrc = -N * D.KFriction * Sign(D.PrevV);
        GripR = (D.FrictionFrc - fStopForce) / D.KStiff + rBody1;
      }
      if (!D.fGrip) D.FrictionFrc = std::fabs(v) >= ZeroVelocity ? -N * D.KFriction * Sign(v) : 0.0;
    }
  }
  if (D.fGrip) {
    const double diff = rBody1 - GripR;
    if (ClearancePresented && ClearanceForFictBody) {
      if (fStopMode.Empty()) {
        if (diff > ClearanceXMax || diff < ClearanceXMin) {
          const bool toMax = diff > ClearanceXMax;
          const double limit = toMax ? ClearanceXMax : ClearanceXMin;
          fStopMode = TStopModeSet{toMax ? smXmax : smXmin};
          fStopForce = -limit * nClearanceStiff;
          D.FrictionFrc = -diff * nClearanceStiff - v * nClearanceDiss;
          // GripR is moved so that the stop formula below yields the same force and the switch
          // makes no jump. With limit 0.01, clearance stiffness 1000, diff 0.012, KStiff 100000
          // and v 0, the stop force is -10, the force -12 and GripR is rBody1 - 0.00002; the
          // formula gives -2 - 10 again.
          GripR = (D.FrictionFrc - fStopForce + D.KDiss * v) / D.KStiff + rBody1;
        } else {
          D.FrictionFrc = -diff * nClearanceStiff - v * nClearanceDiss;
          rBody0 = diff;
          vBody0 = v;
        }
      }
      if (!fStopMode.Empty()) {
        D.FrictionFrc = -(rBody1 - GripR) * D.KStiff - v * D.KDiss + fStopForce;
        if (std::fabs(D.FrictionFrc) < std::fabs(fStopForce)) {
          fStopMode = TStopModeSet();
          GripR = D.FrictionFrc / nClearanceStiff + rBody1;
        } else {
          vBody0 = 0;
          rBody0 = fStopMode.Contains(smXmax) ? ClearanceXMax : ClearanceXMin;
        }
      }
    } else {
      D.FrictionFrc = -diff * nClearanceStiff - v * nClearanceDiss;
      rBody0 = diff;
      vBody0 = v;
    }
    // At a slider stop the static limit is not enough: the force must also have the sign that goes
    // with a slider dragged away from the stop, positive at smXmax and negative at smXmin, as the
    // stop blocks the other way.
    if (std::fabs(D.FrictionFrc) > N * D.KFriction0 &&
        (fStopMode.Empty() || ClearanceForFictBody || (fStopMode.Contains(smXmax) && D.FrictionFrc > 0) ||
         (fStopMode.Contains(smXmin) && D.FrictionFrc < 0))) {
      // A deflection stop stays engaged through the slide, which the branch for a set stop mode
      // above then handles; a slider stop is left behind.
      if (!ClearanceForFictBody) fStopMode = TStopModeSet();
      if (std::fabs(v) >= ZeroVelocity) {
        D.FrictionFrc = -v * N * D.KFriction / std::fabs(v);
        FSign = Sign(v);
      } else {
        D.FrictionFrc = ScaledBreakAway(D.FrictionFrc, N, D.KFriction, D.KFriction0);
        FSign = 1;
      }
      D.fGrip = false;
    }
  }
  return D.FrictionFrc;
}

void T1DComboFrictionForce::RefreshContactState() {
  T1DFrictionForce::RefreshContactState();
  rBody0P = rBody0;
  rBody1P = rBody1;
  // The base commit has to come first: it stores the contact velocity as PrevV, which is replaced
  // here by the velocity of the slider, whose reversal ends a slide.
  Data.PrevV = Data.CurtV - vBody0;
  StopModeOld = fStopMode;
  StopForceP = fStopForce;
}

void T1DComboFrictionForce::SetInitialState() {
  T1DFrictionForce::SetInitialState();
  rBody0 = 0;
  vBody0 = 0;
  rBody0P = 0;
  fStopMode = TStopModeSet();
  fStopForce = 0;
}

void T1DComboFrictionForce::SimulationStarts() {
  SetInitialState();
  // SetInitialState leaves the committed stop mode and force alone, and Compute reloads from them,
  // so a new run clears them here.
  StopModeOld = TStopModeSet();
  StopForceP = 0;
}

// ---------------------------------------------------------- three dimensions

void Compute3DFriction(FrictionData& D) {
  D.fGrip = D.PrevGripState;
  D.fContact = D.PrevContactState;
  if (D.NForce <= 0) {
    D.fContact = false;
    D.FrictionFrc = TVector3(0.0);
    return;
  }
  if (D.KFriction == 0) {
    D.FrictionFrc = TVector3(0.0);
    D.fGrip = false;
    return;
  }
  const double vl = D.CurtV.abs();
  const TVector3 Fs = vl >= ZeroVelocity ? D.CurtV * (-D.NForce * D.KFriction / vl) : TVector3(0.0);
  if (!D.fContact) {
    D.GripR = D.CurtR;
    D.fGrip = true;
    D.fContact = true;
    D.StartFrc = TVector3(0.0);
    D.FrictionFrc = D.CurtV * (-D.KDiss);
    if (D.FrictionFrc.abs() * D.KFriction >= Fs.abs() * D.KFriction0) {
      D.FrictionFrc = Fs;
      D.fGrip = false;
    }
    return;
  }
  // The dot product is negative once the sliding direction has turned by more than 90 degrees
  // since the last commit: a turn of 60 degrees keeps sliding with the force following the
  // velocity, one of 120 degrees starts a stick.
  if (!D.fGrip && D.CurtV * D.PrevV < 0) {
    D.fGrip = true;
    D.GripR = D.CurtR;
    D.StartFrc = D.PrevFrc;
  }
  if (D.fGrip) {
    D.FrictionFrc = (D.CurtR - D.GripR) * (-D.KStiff) - D.CurtV * D.KDiss + D.StartFrc;
    if (D.FrictionFrc.abs() * D.KFriction > Fs.abs() * D.KFriction0) {
      D.FrictionFrc = Fs;
      D.fGrip = false;
    }
  } else {
    D.FrictionFrc = Fs;
  }
}

void T3DFrictionForce::Init(double stiff, double diss, double fFriction, double fFriction0) {
  Data.fContact = false;
  Data.KFriction = fFriction;
  Data.KFriction0 = fFriction0;
  Data.KDiss = diss;
  Data.KStiff = stiff;
  Data.PrevGripState = false;
  Data.PrevContactState = false;
  Data.CurtV = Data.CurtR = Data.GripR = Data.FrictionFrc = Data.StartFrc = Data.PrevFrc = Data.PrevV = TVector3(0.0);
}

void T3DFrictionForce::Compute(double ffr, double ffr0, double N, const TVector3& v, const TVector3& ro,
                               TVector3& frfrc, bool& mom_grip_phase, double CurrentStep) {
  (void)CurrentStep;
  Data.KFriction = ffr;
  Data.KFriction0 = ffr0;
  Data.NForce = N;
  Data.CurtV = v;
  Data.CurtR = ro;
  Compute3DFriction(Data);
  frfrc = Data.FrictionFrc;
  mom_grip_phase = Data.fGrip;
}

void T3DFrictionForce::RefreshContactState() {
  Data.PrevV = Data.CurtV;
  Data.PrevGripState = Data.fGrip;
  if (!Data.fContact) Data.FrictionFrc = TVector3(0.0);
  Data.PrevFrc = Data.FrictionFrc;
  Data.PrevContactState = Data.fContact;
}

void T3DFrictionForce::SetInitialState() {
  Data.fContact = false;
  Data.fGrip = false;
  Data.NForce = 0;
  Data.CurtV = Data.CurtR = Data.GripR = Data.FrictionFrc = Data.StartFrc = Data.PrevFrc = Data.PrevV = TVector3(0.0);
  Data.PrevGripState = false;
  Data.PrevContactState = false;
}

// ------------------------------------------------ three dimensions, combined

T3DComboFrictionForce::T3DComboFrictionForce() {
  for (int i = 0; i < 3; ++i) fRows[i] = numerics::VectRPtr(fMatrStore.data() + 3 * i);
  aMatr = numerics::MatrRPtr(fRows.data());
  bVect = numerics::VectRPtr(fVectStore.data());
}

void T3DComboFrictionForce::Compute(double ffr, double ffr0, double N, const TVector3& v, const TVector3& r,
                                    TVector3& frfrc, bool& mom_grip_phase, double CurrentStep) {
  (void)ffr, (void)ffr0;
  FrictionData& D = Data;
  const double h = CurrentStep;
  D.fGrip = D.PrevGripState;
  D.fContact = D.PrevContactState;
  if (N <= 0 || D.KFriction < FrictionOff) {
    // Friction off counts as no contact: the caller's force is left alone.
    D.fContact = false;
    D.FrictionFrc = TVector3(0.0);
    return;
  }
  D.CurtV = v;
  if (!D.fContact) {
    D.GripR = r;
    rBody0 = vBody0 = TVector3(0.0);
    D.fGrip = true;
    D.fContact = true;
    D.FrictionFrc = v * (-D.KDiss);
    const double vl = v.abs();
    const TVector3 Fs = vl >= ZeroVelocity ? v * (-N * D.KFriction / vl) : TVector3(0.0);
    if (D.FrictionFrc.abs() * D.KFriction > Fs.abs() * D.KFriction0) {
      D.FrictionFrc = Fs;
      D.fGrip = false;
    }
  }
  if (!D.fGrip) {
    double a = D.KDiss / N / D.KFriction;
    if (a == 0) a = 0.001;
    const double b = D.KStiff / N / D.KFriction;
    rBody0 = rBody0P;
    for (int it = 0; it < 21; ++it) {
      // In units of the kinetic force, spring and damper balance friction as a * vBody0 + b *
      // rBody0 = w / |w| with w = v - vBody0. Hence s = (a + 1 / |w|) * w, which has the slider's
      // direction and the length d = 1 + a * |w|.
      const TVector3 s = v * a + rBody0 * b;
      const double d = s.abs();
      if (d < 1e-10) {
        vBody0 = v;
        rBody0 = r;
        break;
      }
      // Solved for the slider velocity this is w = s * e. With d 1.5 and a 0.1 the slider speed is
      // 0.5 / 0.1 = 5.
      const double e = (d - 1) / (a * d);
      vBody0 = v - s * e;
      // The matrix is the derivative of the residual rBody0 - rBody0P - vBody0 * h with respect to
      // rBody0: the diagonal comes from rBody0 itself and from s, the outer product from the
      // change of d within e.
      const double c = h * b / (a * d * d * d);
      for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) aMatr[i][j] = c * s[i] * s[j] + (i == j ? h * e * b + 1 : 0.0);
      const TVector3 rhs = rBody0 - rBody0P - vBody0 * h;
      for (int i = 1; i <= 3; ++i) bVect[i] = rhs[i];
      int ok = 0;
      numerics::GaussJordanSolve(aMatr, bVect, 3, ok, 1e-10);
      double sum = 0;
      for (int i = 1; i <= 3; ++i) {
        rBody0[i] -= bVect[i];
        sum += std::fabs(bVect[i]);
      }
      if (sum < 1e-8) break;
    }
    const TVector3 w = v - vBody0;
    if (w * D.PrevV < 0) {
      D.fGrip = true;
      D.GripR = r - rBody0;
    } else {
      const double wl = w.abs();
      D.FrictionFrc = wl >= ZeroVelocity ? w * (-N * D.KFriction / wl) : TVector3(0.0);
    }
  }
  if (D.fGrip) {
    rBody0 = r - D.GripR;
    vBody0 = v;
    D.FrictionFrc = rBody0 * (-D.KStiff) - vBody0 * D.KDiss;
    if (D.FrictionFrc.abs() > N * D.KFriction0) {
      const double vl = vBody0.abs();
      D.FrictionFrc = vl >= ZeroVelocity ? vBody0 * (-N * D.KFriction / vl)
                                         : ScaledBreakAway(D.FrictionFrc, N, D.KFriction, D.KFriction0);
      D.fGrip = false;
    }
  }
  frfrc = D.FrictionFrc;
  mom_grip_phase = D.fGrip;
}

void T3DComboFrictionForce::RefreshContactState() {
  T3DFrictionForce::RefreshContactState();
  rBody0P = rBody0;
  Data.PrevV = Data.CurtV - vBody0;
}

void T3DComboFrictionForce::SetInitialState() {
  T3DFrictionForce::SetInitialState();
  rBody0 = vBody0 = rBody0P = TVector3(0.0);
}

// ---------------------------------------------------------------- material

void TMaterialContactParameters::GetStiffnessAndDampingByFrequency(double aMass, double& aStiffness,
                                                                   double& aDamping) const {
  // For 10 Hz and mass 2, w is 62.83 and the stiffness 7896; a Beta of 0.1 then gives a damping of
  // 0.2 * 125.7 = 25.1.
  const double w = 2 * std::numbers::pi * Freq;
  aStiffness = w * w * aMass;
  aDamping = 2 * Beta * std::sqrt(aStiffness * aMass);
}

// ------------------------------------------------------- callback routines

int32_t AddFrictionForce(double fFriction, double fFriction0, double cStiff, double cDiss, int32_t FrcType) {
  TCustomFrictionForce* model;
  if (FrcType == 0)
    model = new T1DFrictionForce();
  else if (FrcType == 1)
    model = new T3DFrictionForce();
  else
    return -1;
  // Init takes stiffness and damping before the coefficients, the reverse of this routine's
  // parameters. The count returned below is also the new model's index for the Get routines.
  model->Init(cStiff, cDiss, fFriction, fFriction0);
  FrictionForceList.Add(model);
  return FrictionForceList.Count();
}

double GetFrictionForce(int32_t index, double NForce, double x, double v) {
  if (index < 1 || index > FrictionForceList.Count()) return 0;
  auto* model = dynamic_cast<T1DFrictionForce*>(FrictionForceList.Get(index - 1));
  return model ? model->Compute(NForce, x, v, 0) : 0.0;
}

double FrictionModelStep() {
  TTreeInfo* tree = GetTreeInfo(1);
  return tree ? tree->CurrentIntegrationStep : 0.0;
}

void Get3DFrictionForce(int32_t index, double fFriction, double fFriction0, double NForce, const numerics::Coordin* x,
                        const numerics::Coordin* v, numerics::Coordin* Force, uint8_t* GripPhase) {
  T3DFrictionForce* model = nullptr;
  if (index >= 1 && index <= FrictionForceList.Count())
    model = dynamic_cast<T3DFrictionForce*>(FrictionForceList.Get(index - 1));
  if (!model || !x || !v) {
    if (Force) *Force = numerics::Coordin{{0.0, 0.0, 0.0}};
    if (GripPhase) *GripPhase = 0;
    return;
  }
  TVector3 vel, disp, frc(0.0);
  // Despite their names, x is handed on as the velocity and v as the displacement.
  vel._ = *x;
  disp._ = *v;
  bool grip = false;
  model->Compute(fFriction, fFriction0, NForce, vel, disp, frc, grip, FrictionModelStep());
  if (Force) *Force = frc._;
  if (GripPhase) *GripPhase = grip ? 1 : 0;
}

}  // namespace zq::sim
