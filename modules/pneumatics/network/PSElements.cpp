/*
 * Works out the air flows through orifices and lines, the air mass and pressure of chambers, and
 * the equations that tie them together at the nodes. A connection turns its two end pressures into
 * a mass flow and that flow's pressure derivatives, and the nodes then sum both into their rows of
 * the static system, so flows and Jacobians have to be current before a row is built. Dynamic
 * lines bypass that path: they place their own pressures and flows among the unknowns of an ODE
 * solver, and line nodes add a flow balance there. SimulationStart must come first, as it derives
 * the working values from the stored parameters.
 */
#include "modules/pneumatics/network/PSElements.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::modules::pneumatics {

// Fixed-point iteration on f = 1 / (1.14 - 2 log10(E2D + 9.35 / (Re sqrt(f))))^2, stopped at a
// relative change of 1e-6. E2D must be positive, since the rough limit divides by it. With E2D =
// 0.01 the fully rough value is 1 / 5.14^2 = 0.0379, which takes over above Re of about 103000.
double ColebrookFriction(double Re, double E2D, double f) {
  // Bounded; the last value is kept when the bound is met.
  for (int k = 0; k < 50; ++k) {
    const double r = 1.14 - 2 * std::log10(E2D + 9.35 / (Re * std::sqrt(f)));
    const double next = 1 / (r * r);
    const bool done = std::fabs(next - f) <= 1e-6 * f;
    f = next;
    if (done) break;
  }
  if (Re > 200 / (std::sqrt(f) * E2D)) {
    const double r = 1.14 - 2 * std::log10(E2D);
    f = 1 / (r * r);
  }
  return f;
}

// T is in kelvin: at 273.15 the power is 1 and the result is 0.006581718 / 383.55 = 1.716e-5 Pa s.
double AirViscosity(double T) { return 0.006581718 / (T + 110.4) * std::pow(T / 273.15, 1.5); }

namespace {

// Finds the item by pointer identity and counts from 1. An element that is not in its list gets 0,
// which then shows up as the number in its name.
template <class List, class T>
int PositionIn(const List& L, const T* Item) {
  for (size_t i = 0; i < L.size(); ++i)
    if (L[i].get() == Item) return int(i) + 1;
  return 0;
}

std::string NumberedName(const char* Base, int Position) { return std::string(Base) + std::to_string(Position); }

}  // namespace

// ---------------------------------------------------------------- elements

std::string TPSCustomElement::FullName(bool InBrackets) const {
  std::string s = GetName();
  if (fPS) s = fPS->Name + "." + s;
  return InBrackets ? "\"" + s + "\"" : s;
}

// ---------------------------------------------------------------- line node

void TPSNode::ComputeEquation(numerics::MatrRPtr M, numerics::VectRPtr R, bool Jacobian) {
  // The residual is inflow minus outflow, read from the mdot and Jacobians the connections already
  // hold. R[k] is reset here but the row of M is only added to, so M must arrive cleared.
  const int k = IndexInEq;
  R[k] = 0;
  bool contributed = false;
  const bool dynamic = Manager().PneumaticLineModel == plmDynamic;
  for (TPSConnection* c : LocalLineList) {
    if (!c->StaticModel) continue;
    if (dynamic && dynamic_cast<TPSHCV*>(c)) continue;
    if (c->GetNode(1) == this) {
      R[k] -= c->mdot;
      if (Jacobian) {
        M[k][k] -= c->Jacobians[0];
        // A neighbour without a row in the static system has an index of 0 or less. Its pressure
        // is then no unknown and gets no column.
        if (TPSCustomNode* o = c->GetNode(2); o && o->IndexInEq > 0) M[k][o->IndexInEq] -= c->Jacobians[1];
      }
      contributed = true;
    } else if (c->GetNode(2) == this) {
      R[k] += c->mdot;
      if (Jacobian) {
        M[k][k] += c->Jacobians[1];
        if (TPSCustomNode* o = c->GetNode(1); o && o->IndexInEq > 0) M[k][o->IndexInEq] += c->Jacobians[0];
      }
      contributed = true;
    }
  }
  // Without this a node that no flow reaches would leave an empty row and a singular matrix. With
  // a residual of 0 and a diagonal of 1 its pressure correction is 0.
  if (Jacobian && !contributed) M[k][k] = 1;
}

void TPSNode::ComputeODEConstraint(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B,
                                   bool ComputeMatrix) {
  // Sums the end flows of the enabled dynamic lines. The balance is linear in those flows, so the
  // matrix entries are plain -1 and 1, and the node's own pressure does not appear in the row
  // unless no line reaches it.
  const int c = ConstraintIndex;
  if (c <= 0) return;
  double s = 0;
  bool connected = false;
  for (TPSConnection* conn : LocalLineList) {
    auto* line = dynamic_cast<TPSLine*>(conn);
    if (!line || !line->Dynamic() || !line->Enabled()) continue;
    const TPSDynamicLine& d = line->Dyn;
    const int N = d.NSegments();
    connected = true;
    if (line->GetNode(1) == this) {
      s -= d.QArr[0];
      if (ComputeMatrix && d.QIndex[0] > 0) M[c][d.QIndex[0]] = -1;
    }
    if (line->GetNode(2) == this) {
      s += d.QArr[size_t(N)];
      if (ComputeMatrix && d.QIndex[size_t(N)] > 0) M[c][d.QIndex[size_t(N)]] = 1;
    }
  }
  B[c] = s;
  if (!connected) {
    // Pressure0 is a gauge value here, so the atmosphere is added to compare it with the absolute
    // pressure: a start pressure of 200000 holds the node at 301325 Pa.
    B[c] = Solver.fCorr1[c] + (GetPressure() - Pressure0 - AtmosphericPressure) * Solver.Galpha;
    if (ComputeMatrix) M[c][c] = 1;
  }
}

// ---------------------------------------------------------------- chambers

void TPSChamber::ComputeMass() {
  // Each call starts again from the mass at the end of the last step, so repeated calls within one
  // step do not add the same flows twice. SingleStepEnd moves MassPrev on.
  AirMass = MassPrev;
  const TPSStepTimes t = fPS ? fPS->Times() : TPSStepTimes{};
  if (Manager().AdvancedPSComp) {
    // Trapezoidal rule with the flow at this chamber's own end, because the two ends of a dynamic
    // line can carry different flows. An inflow that rises from 0.01 to 0.02 kg/s over 0.1 s adds
    // 0.0015 kg.
    const double h = t.IntegrationStep;
    for (TPSConnection* c : LocalLineList) {
      if (c->GetNode(1) == this)
        AirMass -= (c->GetMDotNode(1) + c->mdotprev1) * 0.5 * h;
      else if (c->GetNode(2) == this)
        AirMass += (c->GetMDotNode(2) + c->mdotprev2) * 0.5 * h;
    }
  } else {
    // The simple scheme applies the present flow to the whole time since the previous step.
    const double dt = t.Time - t.TimePrevious;
    for (TPSConnection* c : LocalLineList) {
      if (c->GetNode(1) == this)
        AirMass -= c->mdot * dt;
      else if (c->GetNode(2) == this)
        AirMass += c->mdot * dt;
    }
  }
}

void TPSChamber::ComputeEquation(numerics::MatrRPtr M, numerics::VectRPtr R, bool Jacobian) {
  // The residual is the pressure minus the polytropic pressure pvConst (m / V)^n of the present
  // air mass. AirMass must therefore be up to date, and neither it nor the volume may be 0.
  const int k = IndexInEq;
  const double p = GetPressure(), V = GetVolume();
  R[k] = p - pvConst * std::pow(AirMass / V, n);
  if (!Jacobian) return;
  const TPSStepTimes t = fPS ? fPS->Times() : TPSStepTimes{};
  const double h = t.Time - t.TimePrevious;
  // The change of the residual per kg/s of inflow: -n p / m for the mass, times half the step as
  // the weight of the new flow. Outflow at end 1 takes the opposite sign below.
  const double e = -0.5 * h * n * p / AirMass;
  // The diagonal is assigned before the loop adds to it. The first term comes from a volume that
  // changes with pressure; for a rigid chamber it is 0 and leaves 1.
  M[k][k] = n * GetVolumeDerivative() * p / V + 1;
  for (TPSConnection* c : LocalLineList) {
    if (!c->StaticModel) continue;
    if (c->GetNode(1) == this) {
      M[k][k] -= c->Jacobians[0] * e;
      if (TPSCustomNode* o = c->GetNode(2); o && o->IndexInEq > 0) M[k][o->IndexInEq] -= c->Jacobians[1] * e;
    } else if (c->GetNode(2) == this) {
      M[k][k] += c->Jacobians[1] * e;
      if (TPSCustomNode* o = c->GetNode(1); o && o->IndexInEq > 0) M[k][o->IndexInEq] += c->Jacobians[0] * e;
    }
  }
}

void TPSChamber::ComputeFlowJacobians(TPSLine& Line) const {
  const double V = GetVolume(), rho = GetDensity();
  const double h = fPS ? fPS->Times().IntegrationStep : 0;
  // From p ~ m^n follows dp/dm = n p / m, with m = rho V, and half a step's flow counts as mass.
  // For n = 1.4, p = 200000 Pa, m = 0.07 kg and h = 0.001 s this is 2000 Pa per kg/s. It is
  // negative at end 1, where positive flow leaves the chamber.
  const double a = V > 0 && rho > 0 ? n * GetPressure() / (rho * V) * h / 2 : 0;
  if (Line.GetNode(1) == this)
    Line.Dyn.dPStartDq = -a;
  else
    Line.Dyn.dPEndDq = a;
}

TPSRigidChamber::TPSRigidChamber(TPneumaticSystem* Owner) : TPSChamber(Owner) {
  n = 1.4;
  Pressure0 = AtmosphericPressure;
}

std::string TPSRigidChamber::GetName() const {
  return NumberedName("Rigid chamber", fPS ? PositionIn(fPS->RigidChamberList, this) : 0);
}

double TPSRigidChamber::AbsoluteStartPressure() const {
  return Manager().GetPressureType() == ptGauge ? Pressure0 + AtmosphericPressure : Pressure0;
}

void TPSRigidChamber::SimulationStart() {
  TPSChamber::SimulationStart();
  // The order matters: the mass follows from the start pressure at the environment temperature,
  // and the polytropic constant needs both. Verify refuses a volume or pressure that would make
  // the mass 0 and the constant a division by zero.
  const double p = AbsoluteStartPressure();
  SetPressure(p);
  AirMass = GetVolume() * p / Manager().T_EnvirK() / GasConstant;
  pvConst = p * std::pow(GetVolume() / AirMass, n);
}

std::function<void(double Pressure, double Mass)> RigidChamberUserValues;

void TPSRigidChamber::ComputeMass() {
  TPSChamber::ComputeMass();
  // In the simple scheme the pressure follows directly from the new mass: 10% more air raises it
  // by a factor of 1.1^1.4, about 14%. In the advanced scheme this method leaves the pressure
  // alone.
  if (!Manager().AdvancedPSComp) SetPressure(pvConst / std::pow(GetVolume() / AirMass, n));
  if (RigidChamberUserValues) RigidChamberUserValues(GetPressure(), AirMass);
}

bool TPSRigidChamber::Verify(std::vector<std::string>& Messages) {
  // Without a positive volume and pressure the chamber holds no air: its
  // polytropic constant would be no number.
  if (GetVolume() > 0 && AbsoluteStartPressure() > 0) return true;
  Messages.push_back(TextWithArgument(TextRigidChamberWithoutAir, FullName(true)));
  return false;
}

std::string TPSRigidChamber::AsStringForSave() const {
  return "rigid_chamber_data=" + FloatToStr(fVolume) + "," + FloatToStr(Pressure0) + "," + FloatToStr(n) + ";";
}

// ---------------------------------------------------------------- connections

void TPSConnection::ComputeJacobians() {
  if (!StaticModel) return;
  // mdot must already be the flow at the present pressures, as it is the base of both differences.
  // Only mdot is restored at the end; p1, p2, ro1 and Re keep what the last shifted flow
  // computation left in them.
  const double remembered = mdot;
  for (int i = 0; i < 2; ++i) {
    TPSCustomNode* node = GetNode(i + 1);
    if (!node) {
      Jacobians[i] = 0;
      continue;
    }
    // The pressure is put back exactly as it was.
    const double p = node->GetPressure(), dp = DifferenceStep(i);
    // dp had to be taken before this line, because an orifice derives its step from the end
    // pressures. It may be negative, and the quotient is still the right slope.
    node->SetPressure(p + dp);
    ComputeFlowRate();
    Jacobians[i] = (mdot - remembered) / dp;
    node->SetPressure(p);
  }
  mdot = remembered;
}

double TPSConnection::PressureDrop() const {
  if (!GetNode(1) || !GetNode(2)) return 0;
  return GetNode(1)->GetPressure() - GetNode(2)->GetPressure();
}

std::string TPSConnection::DataText() const {
  std::string s;
  for (size_t i = 0; i < fData.size(); ++i) s += (i ? "," : "") + FloatToStr(fData[i]);
  return s;
}

void TPSConnection::SingleStepEnd() {
  // Keeps the flows of the finished step; the two end values are the old half of the trapezoidal
  // rule in TPSChamber::ComputeMass.
  mdotprev = mdot;
  mdotprev1 = GetMDotNode(1);
  mdotprev2 = GetMDotNode(2);
}

bool TPSConnection::Verify(std::vector<std::string>& Messages) {
  // End 1 is required in every case, end 2 only when ShouldDoubleNodes is set. The test reads the
  // stored nodes, not GetNode, which a derived class may redirect.
  if (!nodes[0] || (!nodes[1] && ShouldDoubleNodes)) {
    Messages.push_back(TextWithArgument(2282, FullName(true)));
    return false;
  }
  if (nodes[0] == nodes[1]) {
    Messages.push_back(TextWithArgument(2283, FullName(true)));
    return false;
  }
  return true;
}

double TPSConnection::ReynoldsNumber(double v) {
  // Uses the density and temperature left by SetUpstreamState, which has to run first.
  Re = ro1 * std::fabs(v) * Diameter / AirViscosity(T1);
  return Re;
}

bool TPSConnection::SetUpstreamState() {
  // Both ends must be set. p1 and ro1 become those of the higher pressure, so the flow laws work
  // with p2 / p1 <= 1 and the sign is applied afterwards. Equal pressures count as reverse flow.
  // T1 is the reference temperature whatever the node's own, which makes the sqrt(T0 / T1) factors
  // 1.
  TPSCustomNode* n1 = GetNode(1);
  TPSCustomNode* n2 = GetNode(2);
  PositiveFlow = n1->GetPressure() > n2->GetPressure();
  if (PositiveFlow) {
    p1 = n1->GetPressure();
    p2 = n2->GetPressure();
    ro1 = n1->GetDensity();
  } else {
    p2 = n1->GetPressure();
    p1 = n2->GetPressure();
    ro1 = n2->GetDensity();
  }
  T1 = ReferenceTemperature;
  return PositiveFlow;
}

// ---------------------------------------------------------------- orifice

TPSOrifice::TPSOrifice(TPneumaticSystem* Owner) : TPSConnection(Owner) {
  SetNParams(3);
  fData = {10, 1, 0.528};
  SaveIdent = "orifice_data";
  fPSOrificeModel = Manager().PSOrificeModel();
}

std::string TPSOrifice::GetName() const {
  return NumberedName("Orifice", fPS ? PositionIn(fPS->OrificeList, this) : 0);
}

void TPSOrifice::DeriveCoefficients() {
  // K p1 psi(p2 / p1) is the nozzle's mass flow. A 10 mm orifice with Cd = 1 has an area of
  // 7.854e-5 m^2, which gives K = 3.83e-7 and RStar = 0.0074.
  K = Area * Cd * std::sqrt(TwoByRT0);
  // A closed orifice (no diameter) has no laminar region: 0/0 otherwise.
  RStar = Diameter * K > 0 ? Area * LaminarConstant / (Diameter * K * AtmosphericPressure) : 0;
}

void TPSOrifice::SimulationStart() {
  // The model is read again because it may have changed since construction. Parameter 0 is the
  // diameter in mm; parameter 1 is not read, as SetData has already put it into the coefficient of
  // its model.
  fPSOrificeModel = Manager().PSOrificeModel();
  Diameter = fData[0] / 1000;
  Area = std::numbers::pi * Diameter * Diameter / 4;
  b = fData[2];
  DeriveCoefficients();
}

double TPSOrifice::ComputeFlowRate() {
  mdot = 0;
  if (!GetNode(1) || !GetNode(2) || C <= 0) return mdot;
  SetUpstreamState();
  // No air flows out of a vacuum (and x would be no number).
  if (!(p1 > 0)) return mdot;
  const double x = p2 / p1;
  // h is the pressure ratio above which the flow is treated as laminar. For RStar = 0.0074 and p1
  // = 200000 Pa it is 1 - 1.4e-5, so the laminar part covers the last 2.8 Pa of the drop.
  double h = 1 - std::pow(RStar * AtmosphericPressure / p1, 2);
  // The laminar boundary stays between the critical ratio and 1, where the
  // flow laws are defined.
  if (h < b) h = b;
  if (!(h < 1)) h = std::nextafter(1.0, 0.0);
  const bool smoothed = Manager().SmoothedPsi;
  double flow = 0;
  if (fPSOrificeModel == pomRounded) {
    constexpr double k = Kappa;
    auto psi = [](double r) {
      const double v = k / (k - 1) * (std::pow(r, 2 / k) - std::pow(r, (k + 1) / k));
      return v > 0 ? std::sqrt(v) : 0.0;
    };
    if (x <= b) {
      // Choked flow no longer depends on p2. The factor, 0.484, is the maximum of psi, reached at
      // a ratio of about 0.528, so the two branches meet without a jump when b is close to that.
      flow = K * p1 * std::pow(2 / (k + 1), 1 / (k - 1)) * std::sqrt(k / (k + 1));
    } else {
      // Called to store Re, taken at the laminar boundary and not at x; the flow below does not
      // use it.
      if (Area > 0 && ro1 > 0) ReynoldsNumber(K * p1 * psi(h) / (Area * ro1));
      // A straight line from psi(h) down to 0 at x = 1 replaces the root, whose slope grows
      // without bound near equal pressures.
      if (x > h && smoothed)
        flow = K * p1 * psi(h) * (1 - x) / (1 - h);
      else
        flow = K * p1 * psi(x);
    }
  } else {
    // The diameter enters in mm: 1.33e-9 times 10^2 gives 1.33e-7 for a 10 mm orifice, the same as
    // the default C.
    const double Ceff = fPSOrificeModel == pomISO6358 ? C : Cdivd2 * std::pow(1000 * Diameter, 2);
    const double G = Ceff * p1 * ReferenceDensity;
    if (x <= b) {
      flow = G;
    } else if (x > h && smoothed) {
      const double r = (h - b) / (1 - b);
      flow = G * std::sqrt(1 - r * r) * (1 - x) / (1 - h);
    } else {
      // Quarter-ellipse law: the factor is 1 at x = b and 0 at x = 1. With b = 0.528 and x = 0.9,
      // r is 0.788 and the factor 0.62.
      const double r = (x - b) / (1 - b);
      flow = G * std::sqrt(std::max(0.0, 1 - r * r));
    }
  }
  flow *= std::sqrt(ReferenceTemperature / T1);
  mdot = PositiveFlow ? flow : -flow;
  return mdot;
}

double TPSOrifice::DifferenceStep(int End) const {
  // Near equal pressures the flow runs linearly to zero over the last
  // p1 (1 - h) = (RStar p0)^2 / p1 of the pressure drop; beyond it the flow
  // function rises with an unbounded slope. A wide orifice has a narrow
  // linear part (about 0.1 Pa at 50 mm and 2 bar): a step of 10 Pa across
  // it gives the Newton iteration a slope far below the law's, and it
  // overshoots and cycles. The step stays on the side of the bend where the
  // pressures are, and above their rounding.
  if (!GetNode(1) || !GetNode(2)) return 10;
  const double drop = GetNode(1)->GetPressure() - GetNode(2)->GetPressure();
  const double pu = std::max(GetNode(1)->GetPressure(), GetNode(2)->GetPressure());
  if (!(pu > 0)) return 10;
  const double width = std::pow(RStar * AtmosphericPressure, 2) / pu;
  if (!(width < 40)) return 10;
  // For a 10 mm orifice with Cd = 1 at 200000 Pa the width is 2.8 Pa and the step 0.7 Pa. The
  // second term keeps the step from vanishing in the rounding of the pressure.
  const double step = std::max(0.25 * width, 1e-9 * pu);
  // +1 when raising this end's pressure widens the drop.
  const double widens = (End == 0 ? 1.0 : -1.0) * (drop >= 0 ? 1.0 : -1.0);
  return std::fabs(drop) > width ? widens * step : -widens * step;
}

double TPSOrifice::Velocity() {
  if (Area <= 0) return 0;
  if (GetNode(1) && GetNode(2)) SetUpstreamState();
  return ro1 > 0 ? mdot / (ro1 * Area) : 0;
}

std::string TPSOrifice::ModelTypeName() const {
  switch (fPSOrificeModel) {
    case pomISO6358: return "\"ISO 6358\"";
    case pomISO6358C_d2: return "\"ISO 6358 - C/d\xC2\xB2\"";
    default: return "\"" + base::LocalisedStrings(2327) + "\"";
  }
}

double TPSOrifice::GetData(int i) {
  if (i != 1) return TPSConnection::GetData(i);
  // Parameter 1 lives in three members, one per model, and the manager's present model picks
  // which. The value is copied back into fData because DataText writes the record from there.
  double v = Cd;
  switch (Manager().PSOrificeModel()) {
    case pomISO6358: v = C; break;
    case pomISO6358C_d2: v = Cdivd2; break;
    default: break;
  }
  fData[1] = v;
  return v;
}

void TPSOrifice::SetData(int i, double Value) {
  // Changes the coefficient of the present model alone; the other two keep their values for a
  // later switch of model.
  if (i == 1) {
    switch (Manager().PSOrificeModel()) {
      case pomISO6358: C = Value; break;
      case pomISO6358C_d2: Cdivd2 = Value; break;
      default: Cd = Value; break;
    }
  }
  TPSConnection::SetData(i, Value);
}

// ---------------------------------------------------------------- line

TPSLine::TPSLine(TPneumaticSystem* Owner) : TPSConnection(Owner) {
  SetNParams(5);
  // In order: length in m, diameter in mm, relative roughness, the exponent dlN and the number of
  // segments.
  fData = {3, 10, 0.01, 1, 10};
  SaveIdent = "line_data";
}

std::string TPSLine::GetName() const { return NumberedName("Line", fPS ? PositionIn(fPS->LineList, this) : 0); }

void TPSLine::SimulationStart() {
  Diameter = fData[1] / 1000;
  Leng = fData[0];
  Area = std::numbers::pi * Diameter * Diameter / 4;
  AirMass = 0;
  E2D = fData[2];
  dlN = fData[3];
  // Written as a negation so that a NaN also becomes 1.
  if (!(fData[4] >= 1)) fData[4] = 1;
  // A count past the bound is refused on reading and by Verify before a
  // run; here it only must not overflow the rounding.
  fNSegments = int(std::lround(std::min(fData[4], double(kMaxSegments))));
  FirstComputation = true;
  NikuradseModel = Manager().NPKEquation;
  fPneumaticLineModel = Manager().PneumaticLineModel;
  if (Diameter > 0) {
    // For the default 3 m by 10 mm line, C is 7.59e-8 and b is 0.36.
    C = 0.029 * Diameter * Diameter / std::sqrt(Leng / std::pow(Diameter, 1.25) + 510);
    b = 474 * C / (Diameter * Diameter);
  } else {
    C = 0;
    b = 1;
  }
  ReStar = C > 0 ? Area * LaminarConstant / (Diameter * C * AtmosphericPressure * ReferenceDensity) : 0;
  vPrev = 0;
  StaticModel = fPneumaticLineModel != plmDynamic;
  if (PStat == 0) PStat = AtmosphericPressure;
  if (dlN < 0.1) dlN = 1;
  Dyn.Setup(Leng, Diameter, E2D, dlN, fNSegments, PStat);
  Dyn.PBaundaryCondition = Dyn.QBaundaryCondition = lbcNone;
  Dyn.dPStartDq = Dyn.dPEndDq = 0;
  Dyn.StartIndex = Dyn.LeftPIndex = Dyn.RightPIndex = 0;
  Dyn.AirMass = Dyn.wmean = 0;
  if (StaticModel || !fPS) return;
  Dyn.AtlasFriction = Manager().AtlasFriction;
  Dyn.PMinAllowed = Manager().PMinAllowed;
  // The friction option's upstream state is the line's own, from its ends.
  Dyn.UpstreamState = [this](double& P1, double& Rho1) {
    // Leaves P1 and Rho1 as the caller set them when an end is missing. The callback holds this
    // line's address, which stays valid because elements cannot be copied.
    if (!nodes[0] || !nodes[1]) return;
    SetUpstreamState();
    P1 = p1;
    Rho1 = ro1;
  };
  if (nodes[0] && nodes[1])
    Dyn.PBaundaryCondition = lbcBoth;
  else if (nodes[0])
    Dyn.PBaundaryCondition = lbcLeft;
  else if (nodes[1])
    Dyn.PBaundaryCondition = lbcRight;
  RefreshEndIndices();
  // Reads the pressures of the end nodes, so those must have been started before the line.
  SetInitialPressures();
}

void TPSLine::RefreshEndIndices() {
  Dyn.LeftPIndex = nodes[0] ? std::max(nodes[0]->ConstraintIndex, 0) : 0;
  Dyn.RightPIndex = nodes[1] ? std::max(nodes[1]->ConstraintIndex, 0) : 0;
}

int TPSLine::ODESize() const { return StaticModel || !Enabled() ? 0 : Dyn.ODESize(); }

void TPSLine::SetInitialPressures() {
  if (!nodes[0] && !nodes[1]) return;
  // With one end connected both values are that node's pressure and the line starts uniform. N
  // segments have N + 1 points: from 200000 to 100000 Pa over 10 segments, point 3 starts at
  // 170000 Pa.
  const double pa = (nodes[0] ? nodes[0] : nodes[1])->GetPressure();
  const double pb = (nodes[1] ? nodes[1] : nodes[0])->GetPressure();
  PStat = pa > 0 ? pa : AtmosphericPressure;
  Dyn.SetReference(PStat);
  if (StaticModel) return;
  const int N = Dyn.NSegments();
  for (int i = 0; i <= N; ++i) {
    Dyn.PArr[size_t(i)] = pa + i * (pb - pa) / N;
    Dyn.QArr[size_t(i)] = 0;
  }
  AirMass = GetAirMass();
}

void TPSLine::InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix, int& Index) {
  if (ODESize() == 0) return;
  RefreshEndIndices();
  // StartIndex and the profile loop need the old Index, so it is advanced last. An Index of 4 and
  // a size of 20 fill places 5 to 24 and leave Index at 24 for the next user.
  Dyn.StartIndex = Index;
  Dyn.SetIndices();
  std::vector<int> rowStart, colStart;
  Dyn.SetMatrixProfiles(rowStart, colStart);
  for (int k = Index + 1; k <= Index + ODESize(); ++k) {
    Matrix.IndHorL[k] = rowStart[size_t(k)];
    Matrix.IndVertU[k] = colStart[size_t(k)];
  }
  Dyn.SetWeights(Solver.Weights, 30);
  Dyn.SetArrayFromPQ(Solver.X);
  Index += ODESize();
}

void TPSLine::SetODEBoundaryConditions() {
  if (ODESize() == 0) return;
  const int N = Dyn.NSegments();
  const auto b = Dyn.PBaundaryCondition;
  if ((b == lbcLeft || b == lbcBoth) && nodes[0]) Dyn.PArr[0] = nodes[0]->GetPressure();
  if ((b == lbcRight || b == lbcBoth) && nodes[1]) Dyn.PArr[size_t(N)] = nodes[1]->GetPressure();
}

void TPSLine::SetPQFromArray(numerics::VectRPtr X) {
  if (ODESize() == 0) return;
  Dyn.SetPQFromArray(X);
  // Called for its side effect of refreshing AirMass from the new states.
  GetAirMass();
}

double TPSLine::GetAirMass() {
  if (StaticModel || !Enabled()) return AirMass;
  return AirMass = Dyn.GetAirMass();
}

void TPSLine::ComputeEquations(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B,
                               bool ComputeMatrix) {
  if (ODESize() == 0) return;
  RefreshEndIndices();
  // Stays 0 unless the end is a chamber and the matrix is wanted. Clearing first keeps slopes of
  // an earlier call from surviving.
  Dyn.dPStartDq = Dyn.dPEndDq = 0;
  if (ComputeMatrix)
    for (int i = 0; i < 2; ++i)
      if (auto* chamber = dynamic_cast<TPSChamber*>(nodes[i])) chamber->ComputeFlowJacobians(*this);
  Dyn.ComputeEquations(Solver.Galpha, M, B, Solver.fCorr1, ComputeMatrix);
}

double TPSLine::GetMDotNode(int i) const {
  if (StaticModel) return mdot;
  if (!Enabled()) return 0;
  return i == 1 ? Dyn.QArr.front() : Dyn.QArr.back();
}

double TPSLine::GetMassFlow() const {
  if (StaticModel) return mdot;
  if (!Enabled() || Dyn.QArr.empty()) return 0;
  double s = 0;
  for (double q : Dyn.QArr) s += q;
  return s / double(Dyn.QArr.size());
}

double TPSLine::FDarcy(double Re) const {
  // Laminar law, capped at 6400 = 64 / 0.01 so that a line at rest does not divide by zero.
  if (Re <= 2000) return Re > 0.01 ? 64 / Re : 6400;
  if (Re < 4000) {
    // Evaluates the laminar and turbulent laws just outside the band, so the calls do not come
    // back here, and blends linearly to avoid a jump. Between 0.032 and a turbulent 0.0398, Re =
    // 3000 gives 0.0359.
    const double f0 = FDarcy(1999.9999999999), f1 = FDarcy(4000.0000000001);
    return f0 + (f1 - f0) * (Re - 2000) / 2000;
  }
  // The Blasius value for smooth tubes is the first estimate. Atlas and FM refine it at most by
  // the smooth-tube law and ignore E2D; the other models go on to Colebrook when the roughness is
  // positive.
  double f = 0.3164 / std::pow(Re, 0.25);
  // The refinements are bounded; the last value is kept when a bound is met.
  if (fPneumaticLineModel == plmAtlas || fPneumaticLineModel == plmFM) {
    if (NikuradseModel)
      for (int k = 0; k < 50; ++k) {
        const double r = 2 * std::log10(Re * std::sqrt(f)) - 0.8;
        const double next = 1 / (r * r);
        const bool done = std::fabs(next - f) <= 1e-4 * f;
        f = next;
        if (done) break;
      }
    return f;
  }
  return E2D > 0 ? ColebrookFriction(Re, E2D, f) : f;
}

double TPSLine::ComputeFlowRate() {
  // A dynamic line also ends here with 0: its flows are states in Dyn, read through GetMDotNode
  // and GetMassFlow.
  if (!StaticModel || !Enabled() || !nodes[0] || !nodes[1] || !(C > 0)) return mdot = 0;
  SetUpstreamState();
  // No air flows out of a vacuum (and x would be no number).
  if (!(p1 > 0)) return mdot = 0;
  const double x = p2 / p1;
  auto G = [&](double r) {
    const double g = C * p1 * ReferenceDensity;
    if (r <= b) return g;
    const double q = (r - b) / (1 - b);
    return g * std::sqrt(std::fabs(1 - q * q));
  };
  double flow = 0;
  if (fPneumaticLineModel == plmAtlas) {
    // The laminar limit stays between the critical ratio and 1.
    const double beta = std::clamp(ReStar * AtmosphericPressure / p1, 0.0, 1.0);
    // d is the ratio at which the elliptic law has fallen to the fraction beta of the choked flow;
    // above it the flow runs straight to 0 at x = 1. With b = 0.36 and beta = 0.0157 at 200000 Pa,
    // that is the last 16 Pa.
    const double d = b + (1 - b) * std::sqrt(1 - beta * beta);
    flow = x > d ? (d < 1 ? G(d) * (1 - x) / (1 - d) : 0.0) : G(x);
    flow *= std::sqrt(ReferenceTemperature / T1);
    Re = ro1 > 0 ? ReynoldsNumber(flow / (ro1 * Area)) : 0;
  } else {
    // The iteration starts from the last flow, or from the sonic law.
    double q = std::fabs(mdot);
    if (FirstComputation || mdot < 1e-9) {
      q = G(x);
      FirstComputation = false;
    }
    if (q < 1e-15) return mdot = q;
    // Speed and friction depend on each other: the speed gives Re, Re gives f, and f gives the
    // next speed. In the Darcy-Weisbach case a drop of 1000 Pa with f = 0.04, density 2.4, 3 m and
    // 10 mm gives sqrt(1000 / 14.4) = 8.3 m/s.
    double w = ro1 > 0 ? q / (ro1 * Area) : 0;
    const double mu = AirViscosity(T1);
    for (int pass = 0; pass < 100; ++pass) {
      Re = ro1 * std::fabs(w) * Diameter / mu;
      if (!sim::DiagnosticValues.empty() && sim::DiagnosticValues.size() > 300) sim::DiagnosticValues[300] = Re;
      const double f = FDarcy(Re);
      double next;
      if (fPneumaticLineModel == plmFM)
        next = std::sqrt(std::max(0.0, (p1 * p1 - p2 * p2) / p1 / ro1 / (f * Leng / Diameter + 2 * std::log(p1 / p2))));
      else
        next = std::sqrt(std::max(0.0, (p1 - p2) / (f * ro1 * Leng / (2 * Diameter))));
      // At least two passes are made, so that the friction has been taken once at a computed speed
      // and not just at the starting guess. The tolerance is absolute, in m/s.
      const bool done = pass >= 1 && std::fabs(next - w) <= 1e-4;
      w = next;
      if (done) break;
    }
    vPrev = w;
    flow = w * ro1 * Area;
  }
  if (fPneumaticLineModel == plmAtlas && sim::DiagnosticValues.size() > 300) sim::DiagnosticValues[300] = Re;
  if (!PositiveFlow) flow = -flow;
  mdot = flow;
  return mdot;
}

double TPSLine::Velocity() {
  if (!(Diameter > 0)) return 0;
  if (!StaticModel) return Dyn.wmean;
  if (nodes[0] && nodes[1]) SetUpstreamState();
  return ro1 > 0 ? mdot / (ro1 * std::numbers::pi * Diameter * Diameter / 4) : 0;
}

std::string TPSLine::ModelTypeName() const {
  switch (fPneumaticLineModel) {
    case plmAtlas: return "\"Altas\"";
    case plmFM: return "\"" + base::LocalisedStrings(2322) + "\"";
    case plmDarcyWeisbach: return "\"" + base::LocalisedStrings(2323) + "\"";
    default: return std::string();
  }
}

bool TPSLine::Verify(std::vector<std::string>& Messages) {
  // The checks go on after a failure so that all problems of the line are reported together.
  bool ok = TPSConnection::Verify(Messages);
  // A segment count typed past the bound in the editor.
  if (fData.size() > 4 && !(std::isfinite(fData[4]) && fData[4] <= double(kMaxSegments))) {
    Messages.push_back(FullName(true) + ": " + FloatToStr(fData[4]) + " segments are more than the " +
                       std::to_string(kMaxSegments) + " a pneumatic line takes");
    ok = false;
  }
  // Only the Park steps advance the dynamic lines' solver with the tree:
  // under another method an enabled line would pass no air and the run
  // would still look sound.
  if (Manager().PneumaticLineModel == plmDynamic && fData.size() > 1 && fData[1] / 1000 > 1e-4 &&
      sim::IntegrationMethod != 5 && sim::IntegrationMethod != 8) {
    Messages.push_back(TextWithArgument(TextDynamicLineNeedsPark, FullName(true)));
    ok = false;
  }
  return ok;
}

}  // namespace zq::modules::pneumatics
