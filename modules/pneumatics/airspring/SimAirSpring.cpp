#include "modules/pneumatics/airspring/SimAirSpring.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "model/forces/SpecialForce.h"
#include "modules/pneumatics/airspring/ThermodynamicAirSpring.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "results/FrcTrqVarInfo.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "platform/rtl/Files.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimSubsystemFactory.h"
#include "sim/core/subsystem/SubsystemsByNumber.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"
#include "base/Startup.h"

namespace zq::modules::pneumatics {

using numerics::TVector3;

namespace {

constexpr int TextNoTableFile = 2285;
constexpr int TextNoStartData = 2289;
// "%s must be positive."
constexpr int TextNonPositiveParameter = 92643;

model::TAirSpringFrc* AirSpringOf(model::TBasicElement* AParent) {
  if (auto* sf = dynamic_cast<model::TSpecialFrc*>(AParent)) return dynamic_cast<model::TAirSpringFrc*>(sf->SFrcData());
  return dynamic_cast<model::TAirSpringFrc*>(AParent);
}

std::string Number(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

void Remove(std::vector<TPSSimAirSpring*>& List, TPSSimAirSpring* Item) {
  List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

constexpr double RT0 = 84151.0527;

// State Index of a differential law as the bodies' coordinates are read:
// predicted while the tree predicts, accepted otherwise (so what a report
// prints beside the height); its time integral with Integral set.
double StateNow(const sim::TDiffScalarFrc& Law, int Index, bool Integral = false) {
  if (Index < 0 || Index >= Law.nEquations) return 0;
  const sim::TSimSubsystem* s = sim::GetSimSubsystem(Law.isubsParent);
  const numerics::VectRPtr v = s ? (Integral ? s->CurrentX() : s->CurrentV()) : numerics::VectRPtr();
  return v ? v[Law.CoordIndex + Index] : 0;
}

}  // namespace

// The Nishimura and Berg models. Nishimura: one state y, the subsystem's
// coordinate at CoordIndex (velocity level). Berg: the state is the rate of
// z, the pipe air's displacement (z its time integral), with sign(0) = 0.
class TSimAirSpring::TNishimura : public sim::TDiffScalarFrc {
 public:
  TNishimura(TSimAirSpring& Owner, bool Berg) : sim::TDiffScalarFrc(nullptr), IsBerg(Berg), fOwner(Owner) {
    nEquations = 1;
    isubsParent = Owner.isubsParent;
  }
  void compute(double, double, double, double& Value, double& dValueX, double& dValueV) override {
    Value = dValueX = dValueV = 0;
  }
  std::string GetVarName(int) override { return fOwner.FullName() + (IsBerg ? " z'" : " y"); }
  void ComputeModelParameters() {
    if (IsBerg) {
      C1 = Vb0 + Vt > 0 ? n * Ae * Ae * P0 / (Vb0 + Vt) : 0;
      C2 = Vb0 > 0 ? C1 * Vt / Vb0 : 0;
      Ap = std::numbers::pi / 4 * Dp * Dp;
      r = Ap > 0 && Vb0 + Vt > 0 ? Ae * Vt / (Ap * (Vb0 + Vt)) : 0;
      const double rho = P0 / RT0;
      d = 0.5 * Ap * rho * Kt * r * r * r;
      M = Lp * Ap * rho * r * r;
      return;
    }
    const double a = n * Ae * Ae * P0;
    C1 = Vb0 > 0 ? a / Vb0 : 0;
    C2 = (P0 - 101325) * dAe;
    C3 = Vt > 0 ? a / Vt : 0;
    d = D > 0 ? 0.126 * 9.81 * Ae * Ae * P0 / (RT0 * D * D * D) : 0;
  }
  // The force at the state the evaluation works on, or (Now) at the state
  // the bodies show.
  double ForceValue(bool Now = false) {
    const double dh = fOwner.CurrentHeight() - H0;
    if (IsBerg) return (P0 - 101325) * Ae - C1 * dh - C2 * (dh - (Now ? StateNow(*this, 0, true) : lCoordinate0()));
    return (P0 - 101325) * Ae - C2 * dh - C1 * (dh - (Now ? StateNow(*this, 0) : lCoordinate()));
  }
  int GetRightHandODE(numerics::VectRPtr rv) override {
    const double dh = fOwner.CurrentHeight() - H0;
    if (IsBerg) {
      const double v = lCoordinate(), sign = v > 0 ? 1.0 : v < 0 ? -1.0 : 0.0;
      rv[1] = M > 0 ? (C2 * (dh - lCoordinate0()) - d * v * v * sign) / M : 0;
    } else {
      rv[1] = d > 0 ? (C1 * dh - (C1 + C3) * lCoordinate()) / d : 0;
    }
    return 1;
  }
  // The rate's derivatives by the state (velocity level) and, for Berg, by
  // its integral, weighted as the tree's step weights them.
  void AddJacobian(numerics::MatrRPtr Mx) override {
    sim::TSimSubsystem* s = sim::GetSimSubsystem(isubsParent);
    if (!Mx || !s || !s->ssTreeInfo || CoordIndex < 1) return;
    const int k = CoordIndex + s->SizeShift;
    if (IsBerg) {
      if (!(M > 0)) return;
      Mx[k][k] = Mx[k][k] + s->ssTreeInfo->_GAlpha() * 2 * d * std::fabs(lCoordinate()) / M +
                 s->ssTreeInfo->_GAlpha2() * C2 / M;
    } else if (d > 0) {
      Mx[k][k] = Mx[k][k] + s->ssTreeInfo->_GAlpha() * (C1 + C3) / d;
    }
  }
  // Parameters by position. Nishimura: n, Ae, dAe, P0, Vb0, Vt, D, H0, Ks,
  // Cl, Cs; Berg: n, Ae, P0, Vb0, Vt, Lp, Dp, Kt, H0, Ks, Cl, Cs.
  int ParameterCount() const { return IsBerg ? 12 : 11; }
  double* Parameter(int i) {
    double* pn[11] = {&n, &Ae, &dAe, &P0, &Vb0, &Vt, &D, &H0, &Ks, &Cl, &Cs};
    double* pb[12] = {&n, &Ae, &P0, &Vb0, &Vt, &Lp, &Dp, &Kt, &H0, &Ks, &Cl, &Cs};
    if (i < 0 || i >= ParameterCount()) return nullptr;
    return IsBerg ? pb[i] : pn[i];
  }

  bool IsBerg = false;
  double n = 1.4, Ae = 0, dAe = 0, P0 = 0, Vb0 = 0, Vt = 0, D = 0, H0 = 0, Ks = 0, Cl = 0, Cs = 0;
  double Lp = 0, Dp = 0, Kt = 0;
  double C1 = 0, C2 = 0, C3 = 0, d = 0, Ap = 0, r = 0, M = 0;

 private:
  TSimAirSpring& fOwner;
};

// The thermodynamic model. Its states, in the subsystem from CoordIndex at
// velocity level: the air of the bellow (in the volume W of an area
// gradient, ThermodynamicAirSpring.h), and that with the tank's air, each
// as its excess over the air at P0 in the volumes of the run's start (so
// both volumes start at P0 with the subsystem's states at 0), and with the
// dynamic pipe its mass flow. The pressures follow from the air and the
// volumes; without a gradient the air of both, whose rate is then 0, stays
// as it was whatever the steps.
class TSimAirSpring::TThermodynamic : public sim::TDiffScalarFrc {
 public:
  TThermodynamic(TSimAirSpring& Owner, model::TPipeModel Pipe) : sim::TDiffScalarFrc(nullptr), fOwner(Owner) {
    P.Pipe = Pipe;
    nEquations = P.StateCount();
    isubsParent = Owner.isubsParent;
  }
  void compute(double, double, double, double& Value, double& dValueX, double& dValueV) override {
    Value = dValueX = dValueV = 0;
  }
  std::string GetVarName(int Index) override {
    static const char* const names[3] = {" bellow air", " bellow and tank air", " mass flow"};
    return fOwner.FullName() + (Index >= 0 && Index < 3 ? names[Index] : "");
  }
  double Dh() { return fOwner.CurrentHeight() - P.H0; }
  // Both volumes at P0: the air of the bellow at its height now.
  void SetStartPressure() {
    BellowAir0 = thermo::AirMass(P, thermo::EffectiveVolume(P, Dh()), P.P0);
    Started = true;
  }
  double StartBellowAir() {
    if (!Started) SetStartPressure();
    return BellowAir0;
  }
  // Bellow air, tank air and the flow state from the subsystem's states:
  // those the evaluation works on, or (Now) those the bodies show.
  void States(double* x, bool Now = false) {
    auto state = [&](int i) { return Now ? StateNow(*this, i) : GetDiffCoordinate(i); };
    const double b0 = StartBellowAir(), t0 = thermo::AirMass(P, P.Vt, P.P0);
    x[0] = b0 + state(0);
    x[1] = b0 + t0 + state(1) - x[0];
    x[2] = P.Pipe == model::pmDiff ? state(2) : 0;
  }
  // The bellow's state: its air in W.
  double BellowState(bool Now = false) {
    double x[3];
    States(x, Now);
    return x[0];
  }
  // The air of the bellow's volume at its pressure.
  double BellowAirMass(bool Now = false) {
    return thermo::AirMass(P, thermo::BellowVolume(P, Dh()), BellowPressure(Now));
  }
  double TankAirMass(bool Now = false) {
    double x[3];
    States(x, Now);
    return x[1];
  }
  double BellowPressure(bool Now = false) {
    return thermo::PressureOfAir(P, thermo::EffectiveVolume(P, Dh()), BellowState(Now));
  }
  double TankPressure(bool Now = false) { return thermo::PressureOfAir(P, P.Vt, TankAirMass(Now)); }
  double MassFlowRate(bool Now = false) {
    double x[3];
    States(x, Now);
    return thermo::MassFlow(P, BellowPressure(Now), TankPressure(Now), x[2]);
  }
  double ForceValue() {
    const double dh = Dh();
    if (!(thermo::BellowVolume(P, dh) > 0)) RunServices().SetError(ErrorNegativeVolume);
    return thermo::Force(P, BellowPressure(), dh);
  }
  // The rates of the subsystem's states at x (bellow air, tank air, flow):
  // the bellow's, the sum of both (0 without a gradient), the flow's.
  void StateRates(double dh, const double* x, double* r) {
    double a[3] = {0, 0, 0};
    thermo::AirRates(P, dh, x, a);
    r[0] = a[0];
    r[1] = a[0] + a[1];
    r[2] = a[2];
  }
  int GetRightHandODE(numerics::VectRPtr rv) override {
    double x[3], r[3] = {0, 0, 0};
    States(x);
    StateRates(Dh(), x, r);
    for (int i = 0; i < nEquations; ++i) rv[i + 1] = r[i];
    return nEquations;
  }
  // The rates' derivatives by their own states (the bellow's air moved out
  // of the tank), by central differences (the algebraic pipe's flow has an
  // unbounded slope at equal pressures), weighted as the tree's step
  // weights them. Each is at most 0: the diagonal only grows.
  void AddJacobian(numerics::MatrRPtr Mx) override {
    sim::TSimSubsystem* s = sim::GetSimSubsystem(isubsParent);
    if (!Mx || !s || !s->ssTreeInfo || CoordIndex < 1) return;
    const int k = CoordIndex + s->SizeShift;
    const double G = s->ssTreeInfo->_GAlpha();
    const double dh = Dh();
    double x[3];
    States(x);
    for (const int j : {0, 2}) {
      if (j >= nEquations) continue;
      const double scale = j == 0 ? std::max(x[0], x[1]) : std::max(std::fabs(x[2]), 1e-3);
      const double delta = 1e-7 * scale;
      if (!(delta > 0)) continue;
      double xp[3] = {x[0], x[1], x[2]}, xm[3] = {x[0], x[1], x[2]}, rp[3] = {0, 0, 0}, rm[3] = {0, 0, 0};
      xp[j] += delta;
      xm[j] -= delta;
      if (j == 0) xp[1] -= delta, xm[1] += delta;
      StateRates(dh, xp, rp);
      StateRates(dh, xm, rm);
      const double d = (rp[j] - rm[j]) / (2 * delta);
      if (std::isfinite(d) && d < 0) Mx[k + j][k + j] = Mx[k + j][k + j] - G * d;
    }
  }
  // Parameters by position: n, Ae, dAe, P0, Vb0, Vt, Lp, D, Kt, C, b, H0,
  // Ks, Cl, Cs.
  static constexpr int ParameterCount() { return 15; }
  double* Parameter(int i) {
    double* p[15] = {&P.n, &P.Ae, &P.dAe, &P.P0, &P.Vb0, &P.Vt, &P.Lp, &P.D, &P.Kt, &P.C, &P.b, &P.H0,
                     &P.Ks, &P.Cl, &P.Cs};
    return i >= 0 && i < 15 ? p[i] : nullptr;
  }

  thermo::TParameters P;
  double BellowAir0 = 0;
  bool Started = false;

 private:
  static constexpr int ErrorNegativeVolume = 582;
  TSimAirSpring& fOwner;
};

TSimAirSpring::TSimAirSpring(model::TBasicElement* AParent) : sim::TSimSpring(AParent) {
  InpAirSpring = AirSpringOf(AParent);
  fFullName = ForceName();
  if (!InpAirSpring) return;
  fAirSpringModel = InpAirSpring->AirSpringModel();
  if (fAirSpringModel != model::asmTable) {
    DiffAirSprings().push_back(this);
    model::TParameterList* p = InpAirSpring->AirSpringData ? InpAirSpring->AirSpringData->ParameterList : nullptr;
    if ((fAirSpringModel == model::asmNishimura || fAirSpringModel == model::asmBerg) && p) {
      fNishimura = std::make_unique<TNishimura>(*this, fAirSpringModel == model::asmBerg);
      for (int i = 0; i < fNishimura->ParameterCount() && i < p->NParameter(); ++i)
        AddToRefreshStringList(p->GetParameter(i), fNishimura->Parameter(i));
      fNishimura->ComputeModelParameters();
      // Its state follows the subsystem's equations.
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubsParent)) ss->DiffFrcList.push_back(fNishimura.get());
    }
    if (fAirSpringModel == model::asmThermodynamic && p) {
      auto* data = dynamic_cast<model::TAirSpringThermodynamic*>(InpAirSpring->AirSpringData);
      fThermodynamic = std::make_unique<TThermodynamic>(*this, data ? data->fPipeModel : model::pmAlg);
      for (int i = 0; i < TThermodynamic::ParameterCount() && i < p->NParameter(); ++i)
        AddToRefreshStringList(p->GetParameter(i), fThermodynamic->Parameter(i));
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubsParent)) ss->DiffFrcList.push_back(fThermodynamic.get());
    }
    return;
  }
  AirSpringSimTable = std::make_unique<TAirSpringSimTable>();
  TAirSpringSimTable& t = *AirSpringSimTable;
  t.fName = fFullName;
  if (!base::DataDirectory.empty() && !sim::SimulationModelName.empty())
    t.ModelDir = IncludeTrailingPathDelimiter(base::DataDirectory) + sim::SimulationModelName;
  AirSpringModelDirectory() = t.ModelDir;
  // n, Ks, Cl, Cs: numbers at once, expressions at every refresh.
  if (model::TParameterList* p = InpAirSpring->AirSpringData ? InpAirSpring->AirSpringData->ParameterList : nullptr) {
    double* target[4] = {&t.n, &t.LateralStiffness, &t.LongitudinalDamping, &t.LateralDamping};
    for (int i = 0; i < 4 && i < p->NParameter(); ++i) AddToRefreshStringList(p->GetParameter(i), target[i]);
  }
  fPSAirSpring = std::make_unique<TPSAirSpring>(t, [this] { return CurrentHeight(); }, fFullName);
  ASTList().push_back(this);
}

TSimAirSpring::~TSimAirSpring() {
  Remove(ASTList(), this);
  Remove(DiffAirSprings(), this);
  for (TObject* law : {static_cast<TObject*>(fNishimura.get()), static_cast<TObject*>(fThermodynamic.get())})
    if (law)
      if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(isubsParent)) {
        auto& list = ss->DiffFrcList;
        list.erase(std::remove(list.begin(), list.end(), law), list.end());
      }
}

void TSimAirSpring::RefreshExpressions(bool ForcesOnly) {
  sim::TSimSpring::RefreshExpressions(ForcesOnly);
  if (fNishimura) fNishimura->ComputeModelParameters();
}

std::string TSimAirSpring::FullName() const { return fFullName; }

double TSimAirSpring::CurrentHeight() {
  if (!InpAirSpring || !SimBody1 || !SimBody2) return 0;
  ComputePositions(true, true);
  const TVector3 d = A10.mul(GlobalPoints[2].sub(GlobalPoints[1]));
  const int axis = std::clamp(int(InpAirSpring->ElementAxis()), 0, 5);
  double h = d._[axis / 2 + 1];
  if (axis % 2 != 0) h = -h;
  if (AirSpringSimTable && !AirSpringSimTable->SI) h *= airspring_units::MetresToInches;
  return h;
}

TVector3 TSimAirSpring::RelativeVelocity() {
  if (!SimBody1 || !SimBody2) return TVector3(0.0);
  ComputePositions(true, true);
  TVector3 v1(0.0), v2(0.0);
  // Body 1's point that coincides with attachment point 2.
  SimBody1->GetBodyVeloc(GlobalPoints[2].sub(SimBody1->GetRi0Body()), v1, 0, true);
  int index = IndexPoints[2];
  SimBody2->GetBodyVeloc(LocalPoints[2], v2, index, false);
  return A10.mul(v1.sub(v2));
}

double TSimAirSpring::DeformationVelocity() {
  if (!InpAirSpring) return 0;
  const int axis = std::clamp(int(InpAirSpring->ElementAxis()), 0, 5);
  return RelativeVelocity()._[axis / 2 + 1];
}

void TSimAirSpring::ComputeSpringForce() {
  Moments[2] = TVector3(0.0);
  Force = TVector3(0.0);
  if (!InpAirSpring || (!AirSpringSimTable && !fNishimura && !fThermodynamic)) return;
  const TVector3 v = RelativeVelocity();
  const int axis = std::clamp(int(InpAirSpring->ElementAxis()), 0, 5);
  const int k = axis / 2 + 1;
  const double s = axis % 2 == 0 ? 1.0 : -1.0;
  double f = 0, Ks = 0, Cl = 0, Cs = 0;
  if (AirSpringSimTable) {
    TAirSpringSimTable& t = *AirSpringSimTable;
    f = t.ForceValue(CurrentHeight());
    Ks = t.LateralStiffness, Cl = t.LongitudinalDamping, Cs = t.LateralDamping;
  } else if (fNishimura) {
    f = fNishimura->ForceValue();
    Ks = fNishimura->Ks, Cl = fNishimura->Cl, Cs = fNishimura->Cs;
  } else {
    f = fThermodynamic->ForceValue();
    Ks = fThermodynamic->P.Ks, Cl = fThermodynamic->P.Cl, Cs = fThermodynamic->P.Cs;
  }
  fLastForce = f;
  // A height the tables cannot answer leaves the last force; nothing that
  // is not a number reaches the bodies.
  if (!std::isfinite(f)) f = 0;
  const double q[4] = {0, x, y, z};
  for (int i = 1; i <= 3; ++i) Force._[i] = i == k ? s * f + Cl * v._[i] : Ks * q[i] + Cs * v._[i];
}

namespace {

// phi(p) of the air at pressure p, per kilogram: R T0 ((p/P0)^e - 1)/(n - 1),
// R T0 ln(p/P0) for n = 1 (its limit); m phi(p) is what the air of a volume
// holds above the air at P0.
double AirEnergy(const thermo::TParameters& P, double p) {
  const double r = p / P.P0;
  if (P.n == 1) return thermo::RT0 * std::log(r);
  return thermo::RT0 * (std::pow(r, (P.n - 1) / P.n) - 1) / (P.n - 1);
}

// J(dh) = integral from 0 to dh of W(s)^-n (Ae + dAe s) ds: in closed form
// without a gradient (W = Vb), else by 20-point Gauss-Legendre (W is
// smooth while the bellow has volume).
double WorkIntegral(const thermo::TParameters& P, double dh) {
  if (dh == 0) return 0;
  if (P.dAe == 0) {
    const double Vb = thermo::BellowVolume(P, dh);
    if (P.n == 1) return std::log(Vb / P.Vb0);
    return (std::pow(P.Vb0, 1 - P.n) - std::pow(Vb, 1 - P.n)) / (P.n - 1);
  }
  static const double x[10] = {0.0765265211334973, 0.2277858511416451, 0.3737060887154195, 0.5108670019508271,
                               0.6360536807265150, 0.7463319064601508, 0.8391169718222189, 0.9122344282513259,
                               0.9639719272779138, 0.9931285991850949};
  static const double w[10] = {0.1527533871307260, 0.1491729864726038, 0.1420961093183822, 0.1316886384491765,
                               0.1181945319615183, 0.1019301198172405, 0.0832767415767047, 0.0626720483341090,
                               0.0406014298003870, 0.0176140071391523};
  double sum = 0;
  for (int i = 0; i < 10; ++i)
    for (const double sg : {-1.0, 1.0}) {
      const double t = 0.5 * dh * (1 + sg * x[i]);
      sum += w[i] * std::pow(thermo::EffectiveVolume(P, t), -P.n) * (P.Ae + P.dAe * t);
    }
  return 0.5 * dh * sum;
}

// Minus the integral of the table's force (as ForceValue interpolates it,
// linear beyond its ends) from height From to H, its bump stop included;
// heights in the table's unit, Unit metres each.
double TableEnergy(const TAirSpringSimTable& t, double From, double H, double Unit) {
  const size_t L = size_t(t.ArrayLength);
  if (t.ArrayLength < 2 || !(t.dH > 0) || t.FArr.size() < L || t.HArr.size() < L) return NAN;
  auto integral = [&](double h) {
    const int a = std::clamp(int(std::floor((h - t.HArr[0]) / t.dH)), 0, t.ArrayLength - 2);
    double g = 0;
    for (int i = 0; i < a; ++i) g += 0.5 * t.dH * (t.FArr[size_t(i)] + t.FArr[size_t(i) + 1]);
    const double u = h - (t.HArr[0] + a * t.dH), f0 = t.FArr[size_t(a)], f1 = t.FArr[size_t(a) + 1];
    g += f0 * u + (f1 - f0) * u * u / (2 * t.dH);
    const double b = std::max(0.0, t.HBumpStop - h);
    return g - 0.5 * t.KBumpStop * b * b;
  };
  return -(integral(H) - integral(From)) * Unit;
}

}  // namespace

bool TSimAirSpring::StoredEnergy(double& Energy) {
  Energy = 0;
  if (!InpAirSpring || !SimBody1 || !SimBody2 || !Enabled()) return false;
  double axial = 0, Ks = 0;
  if (AirSpringSimTable) {
    if (TableAirMoves()) return false;
    TAirSpringSimTable& t = *AirSpringSimTable;
    // Before the run's start (its first energy) the table is tabulated as
    // the start will tabulate it.
    if (t.HArr.empty() && t.DataPresented()) t.SetStartData();
    const double unit = t.SI ? 1.0 : airspring_units::Inch;
    axial = TableEnergy(t, t.Height0 * (t.SI ? 1 : airspring_units::MetresToInches), CurrentHeight(), unit);
    Ks = t.LateralStiffness;
  } else if (fNishimura) {
    const TNishimura& m = *fNishimura;
    const double dh = CurrentHeight() - m.H0, F0 = (m.P0 - 101325) * m.Ae;
    if (m.IsBerg) {
      const double z = StateNow(m, 0, true), zr = StateNow(m, 0);
      axial = -F0 * dh + 0.5 * m.C1 * dh * dh + 0.5 * m.C2 * (dh - z) * (dh - z) + 0.5 * m.M * zr * zr;
    } else {
      const double y = StateNow(m, 0);
      axial = -F0 * dh + 0.5 * m.C2 * dh * dh + 0.5 * m.C1 * (dh - y) * (dh - y) + 0.5 * m.C3 * y * y;
    }
    Ks = m.Ks;
  } else if (fThermodynamic) {
    TThermodynamic& th = *fThermodynamic;
    const thermo::TParameters& P = th.P;
    double x[3];
    th.States(x, true);
    const double dh = th.Dh(), pt = thermo::PressureOfAir(P, P.Vt, x[1]);
    const double pb0 = thermo::PressureOfAir(P, P.Vb0, x[0]);
    if (!(pt > 0) || !(pb0 > 0) || !(thermo::BellowVolume(P, dh) > 0)) return false;
    const double G = P.P0 * std::pow(x[0] * thermo::RT0 / P.P0, P.n);
    axial = -G * WorkIntegral(P, dh) + thermo::PAtm * (P.Ae * dh + 0.5 * P.dAe * dh * dh) +
            x[0] * AirEnergy(P, pb0) + x[1] * AirEnergy(P, pt);
    Ks = P.Ks;
  } else {
    return false;
  }
  // The lateral offsets and the preload as the spring's evaluation takes
  // them: d is the rest place of point 2 less its place, in body-1 axes.
  ComputePositions(true, true);
  const TVector3 rest = GlobalPoints[1].add(A10.T_mul(Position12.sub(LocalPoints[1])));
  const TVector3 d = A10.mul(rest.sub(GlobalPoints[2]));
  const int k = std::clamp(int(InpAirSpring->ElementAxis()), 0, 5) / 2 + 1;
  double lateral = 0;
  for (int i = 1; i <= 3; ++i)
    if (i != k) lateral += 0.5 * Ks * d._[i] * d._[i];
  Energy = axial + lateral + sForce0 * d;
  return std::isfinite(Energy);
}

bool TSimAirSpring::TableAirMoves() const {
  if (!AirSpringSimTable) return false;
  if (AirSpringSimTable->PSEnabled) return true;
  // As the run's start decides it (before it, PSEnabled is not yet set).
  auto* self = const_cast<TSimAirSpring*>(this);
  return !RunServices().InAnalysis() && std::any_of(PSList().begin(), PSList().end(), [self](const auto& s) {
           return s->Enabled && s->ASTIncluded(*self);
         });
}

bool TSimAirSpring::Dissipates() const {
  if (fNishimura || fThermodynamic) return true;
  return AirSpringSimTable && (AirSpringSimTable->LongitudinalDamping != 0 || AirSpringSimTable->LateralDamping != 0);
}

bool TSimAirSpring::DampingPower(double& Power) {
  Power = 0;
  // The table's force follows the height alone: its dampings are all that
  // takes energy, Cl v^2 and Cs v_q^2 (v the relative velocity of point 2
  // towards body 1's point there). The models with states of their own
  // leave their work to their loads and their energy's change.
  if (!AirSpringSimTable || !InpAirSpring || !SimBody1 || !SimBody2 || TableAirMoves()) return false;
  const double Cl = AirSpringSimTable->LongitudinalDamping, Cs = AirSpringSimTable->LateralDamping;
  const TVector3 v = RelativeVelocity();
  const int k = std::clamp(int(InpAirSpring->ElementAxis()), 0, 5) / 2 + 1;
  for (int i = 1; i <= 3; ++i) Power -= (i == k ? Cl : Cs) * v._[i] * v._[i];
  return std::isfinite(Power);
}

double TSimAirSpring::ForceValue() const { return AirSpringSimTable ? AirSpringSimTable->cF : 0; }

double TSimAirSpring::StateForce() const {
  if (fNishimura) return fNishimura->ForceValue(true);
  if (fThermodynamic) return thermo::Force(fThermodynamic->P, BellowPressure(), fThermodynamic->Dh());
  return AirSpringSimTable ? AirSpringSimTable->cF : fLastForce;
}
double TSimAirSpring::Pressure() const {
  if (fThermodynamic) return BellowPressure();
  return AirSpringSimTable ? AirSpringSimTable->AbsolutePressure() : 0;
}
double TSimAirSpring::Volume() const {
  if (fThermodynamic) {
    return thermo::BellowVolume(fThermodynamic->P, fThermodynamic->Dh());
  }
  return AirSpringSimTable ? AirSpringSimTable->cV : 0;
}
double TSimAirSpring::Mass() const {
  if (fThermodynamic) return fThermodynamic->BellowAirMass(true);
  return AirSpringSimTable ? AirSpringSimTable->cM : 0;
}
double TSimAirSpring::BellowPressure() const { return fThermodynamic ? fThermodynamic->BellowPressure(true) : 0; }
double TSimAirSpring::TankPressure() const { return fThermodynamic ? fThermodynamic->TankPressure(true) : 0; }
double TSimAirSpring::TankAirMass() const { return fThermodynamic ? fThermodynamic->TankAirMass(true) : 0; }
double TSimAirSpring::MassFlowRate() const { return fThermodynamic ? fThermodynamic->MassFlowRate(true) : 0; }
double TSimAirSpring::Temperature() const {
  return fPSAirSpring && fPSAirSpring->AirMass > 0 ? fPSAirSpring->GetTemperature() : 293.15;
}

std::string TSimAirSpring::TableFileName() const {
  return AirSpringSimTable ? AirSpringSimTable->TableFileName() : std::string();
}

void TSimAirSpring::SetTableFileName(const std::string& Value) {
  if (!AirSpringSimTable) return;
  AirSpringSimTable->SetTableFileName(Value);
  if (!AirSpringSimTable->SI) AirSpringSimTable->ConvertUnits();
}

TPressureType TSimAirSpring::PressureType() const {
  return AirSpringSimTable ? AirSpringSimTable->PressureType : ptGauge;
}

double TSimAirSpring::Nominal(int Index) const {
  if (!AirSpringSimTable) return 0;
  const TAirSpringSimTable& t = *AirSpringSimTable;
  switch (Index) {
    case 0: return t.Force0;
    case 1: return t.Height0;
    case 2: return t.HBumpStop;
    default: return t.KBumpStop;
  }
}

void TSimAirSpring::SetNominal(int Index, double Value) {
  if (!AirSpringSimTable) return;
  TAirSpringSimTable& t = *AirSpringSimTable;
  switch (Index) {
    case 0: t.Force0 = Value; break;
    case 1: t.Height0 = Value; break;
    case 2: t.HBumpStop = Value; break;
    default: t.KBumpStop = Value; break;
  }
}

void TSimAirSpring::SetPSEnabled(bool Value) {
  if (AirSpringSimTable) AirSpringSimTable->PSEnabled = Value;
}

bool TSimAirSpring::Verify(std::vector<std::string>* Messages) {
  if (fNishimura) {
    RefreshExpressions(false);
    // The model divides by these: each must be positive.
    struct TChecked {
      const char* Symbol;
      double Value;
    };
    const TNishimura& m = *fNishimura;
    const std::vector<TChecked> checked =
        m.IsBerg ? std::vector<TChecked>{{"Ae", m.Ae}, {"P0", m.P0}, {"Vb0", m.Vb0}, {"Vt", m.Vt},
                                         {"Lp", m.Lp}, {"Dp", m.Dp}}
                 : std::vector<TChecked>{{"Ae", m.Ae}, {"P0", m.P0}, {"Vb0", m.Vb0}, {"Vt", m.Vt}, {"D", m.D}};
    bool ok = true;
    for (const auto& c : checked)
      if (!(c.Value > 0)) {
        ok = false;
        if (Messages) Messages->push_back(TextWithArgument(TextNonPositiveParameter, fFullName + ": " + c.Symbol));
      }
    return ok;
  }
  if (fThermodynamic) {
    RefreshExpressions(false);
    // The model divides by these (the pipe's by its kind): each must be
    // positive.
    const thermo::TParameters& m = fThermodynamic->P;
    std::vector<std::pair<const char*, double>> checked = {
        {"Ae", m.Ae}, {"P0", m.P0}, {"Vb0", m.Vb0}, {"Vt", m.Vt}, {"D", m.D}};
    if (m.Pipe != model::pmAlgISO6358) checked.push_back({"Kt", m.Kt});
    if (m.Pipe == model::pmDiff) checked.push_back({"Lp", m.Lp});
    if (m.Pipe == model::pmAlgISO6358) checked.push_back({"C", m.C});
    bool ok = true;
    for (const auto& [symbol, value] : checked)
      if (!(value > 0)) {
        ok = false;
        if (Messages) Messages->push_back(TextWithArgument(TextNonPositiveParameter, fFullName + ": " + symbol));
      }
    return ok;
  }
  if (fAirSpringModel != model::asmTable || !AirSpringSimTable) {
    if (Messages) Messages->push_back(TextWithArgument(TextElementNotComputed, fFullName));
    return false;
  }
  TAirSpringSimTable& t = *AirSpringSimTable;
  if (t.TableFileName().empty()) {
    if (Messages) Messages->push_back(TextWithArgument(TextNoTableFile, fFullName));
    return false;
  }
  const bool ok = t.SetStartData();
  if (!ok && Messages) Messages->push_back(TextWithArgument(TextNoStartData, fFullName));
  fPSAirSpring->AirMass = fPSAirSpring->MassPrev = t.cM;
  return ok;
}

void TSimAirSpring::AcceptActualState() {
  if (!AirSpringSimTable) return;
  TAirSpringSimTable& t = *AirSpringSimTable;
  t.Force0 = t.cF / 1000;
  t.Height0 = CurrentHeight();
  t.SetStartData();
}

void TSimAirSpring::Assign(TSimAirSpring& Other) {
  if (!AirSpringSimTable || !Other.AirSpringSimTable) return;
  SetTableFileName(Other.TableFileName());
  for (int i = 0; i < 4; ++i) SetNominal(i, Other.Nominal(i));
  RefreshExpressions(false);
  Verify(nullptr);
}

void TSimAirSpring::SimulationStart() {
  if (fThermodynamic) fThermodynamic->SetStartPressure();
  if (!fPSAirSpring || !AirSpringSimTable) return;
  if (RunServices().InAnalysis()) AirSpringSimTable->SetStartData();
  if (AutoDetection) AutoComputeGeometry();
  if (AirSpringSimTable->VolumeTable().DataColCount() > 1)
    AirSpringSimTable->PVolume = AirSpringSimTable->VolumeTable().Table[0][1];
  fPSAirSpring->SimulationStart();
}

std::string TSimAirSpring::Report() const {
  if (fThermodynamic) {
    auto* self = const_cast<TSimAirSpring*>(this);
    return "air spring \"" + fFullName + "\": height " + Number(self->CurrentHeight()) + " m, pressure " +
           Number(Pressure()) + " Pa, volume " + Number(Volume()) + " m3, air " + Number(Mass()) + " kg, tank pressure " +
           Number(TankPressure()) + " Pa, tank air " + Number(TankAirMass()) + " kg, mass flow " +
           Number(MassFlowRate()) + " kg/s, force " + Number(StateForce()) + " N";
  }
  if (fNishimura) {
    auto* self = const_cast<TSimAirSpring*>(this);
    const std::string state = fNishimura->IsBerg ? ", pipe air z " + Number(StateNow(*fNishimura, 0, true)) +
                                                       " m, z' " + Number(StateNow(*fNishimura, 0)) + " m/s"
                                                 : ", state y " + Number(StateNow(*fNishimura, 0)) + " m";
    return "air spring \"" + fFullName + "\": height " + Number(self->CurrentHeight()) + " m" + state + ", force " +
           Number(StateForce()) + " N";
  }
  if (!AirSpringSimTable) {
    auto* self = const_cast<TSimAirSpring*>(this);
    return "air spring \"" + fFullName + "\": height " + Number(self->CurrentHeight()) + " m, force " +
           Number(fLastForce) + " N";
  }
  const double h = AirSpringSimTable ? AirSpringSimTable->cH : 0;
  return "air spring \"" + fFullName + "\": height " + Number(h) + " m, pressure " +
         Number(Pressure()) + " Pa, volume " + Number(Volume()) + " m3, air " + Number(Mass()) + " kg, force " +
         Number(ForceValue()) + " N";
}

TSimAirSpring* FindSimAirSpringOf(const model::TBasicElement* Element) {
  for (auto* list : {&ASTList(), &DiffAirSprings()})
    for (TPSSimAirSpring* a : *list) {
      auto* s = dynamic_cast<TSimAirSpring*>(a);
      if (s && Element && (s->Parent == Element || s->InpAirSpring == Element)) return s;
    }
  return nullptr;
}

void InitAirSpringUnit() {
  sim::SimElementClasses().SpecialForce[model::sfrcAirSpring] = [](model::TSpecialFrc& e) -> sim::TSimBasicElement* {
    return new TSimAirSpring(&e);
  };
  results::GetAirSpringState = [](model::TBasicElement* Element, results::TAirSpringState& State) {
    TSimAirSpring* s = FindSimAirSpringOf(Element);
    if (!s) return false;
    // The table keeps the height of its last force; the differential models
    // measure it from the attachment points now.
    State.CurrentHeight = s->Table() ? s->Table()->cH : s->CurrentHeight();
    State.Pressure = s->Pressure();
    State.Volume = s->Volume();
    State.Mass = s->Mass();
    State.Temperature = s->Temperature();
    State.Force = s->StateForce();
    return true;
  };
  results::PressureIsGauge = [] { return Manager().GetPressureType() == ptGauge; };
}

}  // namespace zq::modules::pneumatics
