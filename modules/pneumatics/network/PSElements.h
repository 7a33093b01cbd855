#pragma once
// The elements of a pneumatic system: nodes (the line nodes, the chambers
// and the exhaust), and the connections between two nodes (lines, orifices,
// and the valves and compressors kept as their record text).
//
// Units: pressures inside a system are absolute pascals; the start pressure
// of a line node is gauge (absolute - 101325 Pa), that of a rigid chamber
// gauge or absolute by the manager's pressure type; masses kg, volumes m^3,
// mass flows kg/s (positive from a connection's end 1 to its end 2). Air is
// an ideal gas with R = 287.058 J/(kg K).
//
// Matrices and vectors of the static system are row-pointer arrays indexed
// from 1 (numerics::MatrRPtr, VectRPtr).

#include <functional>
#include <string>
#include <vector>

#include "modules/pneumatics/network/PSDynamicLine.h"
#include "numerics/DyxSt.h"

namespace zq::numerics {
class TMatrixProfiled;
}
namespace zq::sim {
class TODESolver;
}

namespace zq::modules::pneumatics {

class TPneumaticSystem;
class TPSConnection;
class TPSLine;

inline constexpr double AtmosphericPressure = 101325;  // p0, Pa
inline constexpr double ReferenceTemperature = 293.15;  // T0, K
inline constexpr double GasConstant = 287.058;          // R, J/(kg K)
inline constexpr double ReferenceDensity = 1.2040847588826422;  // p0 / (R T0), kg/m^3
inline constexpr double Kappa = 1.4;                    // isentropic exponent of air
inline constexpr double TwoByRT0 = 2.3766785272788394e-5;  // 2 / (R T0)
inline constexpr double LaminarConstant = 0.03654;      // Reynolds 2000 times 1.827e-5 Pa s

// The Darcy friction factor of a rough pipe (relative roughness E2D > 0) at
// Reynolds number Re by Colebrook's law, iterated from the estimate f; past
// the fully rough limit Re > 200/(sqrt(f) E2D), the fully rough value.
double ColebrookFriction(double Re, double E2D, double f);

// The dynamic viscosity of air at T (Sutherland's law), Pa s.
double AirViscosity(double T);

// The element kinds, shared with the variables and the editor.
enum TPSElementKind : int { pekRigidChamber = 0, pekLine = 1, pekOrifice = 2, pekValve = 3, pekCompressor = 4,
                            pekAirSpring = 10, pekLineNode = 11 };

class TPSCustomElement {
 public:
  explicit TPSCustomElement(TPneumaticSystem* Owner) : fPS(Owner) {}
  virtual ~TPSCustomElement() = default;
  TPSCustomElement(const TPSCustomElement&) = delete;
  TPSCustomElement& operator=(const TPSCustomElement&) = delete;

  virtual std::string GetName() const { return "No name"; }
  std::string Name() const { return GetName(); }
  virtual void SetPS(TPneumaticSystem* Value) { fPS = Value; }
  TPneumaticSystem* PS() const { return fPS; }
  virtual void SimulationStart() = 0;
  virtual void SimulationEnd() {}
  virtual void SingleStepEnd() = 0;
  // Adds its problems to Messages; false when there are any.
  virtual bool Verify(std::vector<std::string>& Messages) = 0;
  // The name, after the owner system's name and "." when there is one; in
  // double quotes with InBrackets.
  std::string FullName(bool InBrackets) const;

  bool Marked = false;  // visit mark of the group search

 protected:
  TPneumaticSystem* fPS;
};

class TPSCustomPressureElement : public TPSCustomElement {
 public:
  using TPSCustomElement::TPSCustomElement;
  virtual double GetPressure() const { return fPressure; }
  virtual void SetPressure(double Value) { fPressure = Value; }
  double Pressure() const { return GetPressure(); }

  double Pressure0 = AtmosphericPressure;  // start pressure, Pa

 protected:
  double fPressure = 0;
};

// A node of a system; also the class of a system's exhaust (the atmosphere).
class TPSCustomNode : public TPSCustomPressureElement {
 public:
  using TPSCustomPressureElement::TPSCustomPressureElement;
  virtual double GetDensity() const { return GetPressure() / AtmosphericPressure * ReferenceDensity; }
  virtual double GetTemperature() const { return ReferenceTemperature; }
  virtual int GetConstraintSize() const { return 0; }
  virtual void RefreshGeometry(int /*Index*/) {}
  // Writes the node's residual into R[IndexInEq] and, with Jacobian, its row
  // of M. The exhaust has no equation.
  virtual void ComputeEquation(numerics::MatrRPtr /*M*/, numerics::VectRPtr /*R*/, bool /*Jacobian*/) {}
  // The node's row of the dynamic lines' ODE system (at ConstraintIndex).
  virtual void ComputeODEConstraint(sim::TODESolver& /*Solver*/, numerics::MatrRPtr /*M*/, numerics::VectRPtr /*B*/,
                                    bool /*ComputeMatrix*/) {}
  void SimulationStart() override {}
  void SingleStepEnd() override {}
  bool Verify(std::vector<std::string>&) override { return true; }

  int IndexInEq = -1;       // 1-based row in the system's static system
  std::vector<TPSConnection*> LocalLineList;  // connections ending here (run only)
  int ConstraintIndex = -1;
};

// A line node: a junction without volume whose pressure balances the flows.
class TPSNode : public TPSCustomNode {
 public:
  using TPSCustomNode::TPSCustomNode;
  std::string GetName() const override { return "Node " + std::to_string(NodeIndex + 1); }
  int GetConstraintSize() const override { return 1; }
  void ComputeEquation(numerics::MatrRPtr M, numerics::VectRPtr R, bool Jacobian) override;
  // The balance of the dynamic lines' end flows at the node: what the
  // lines ending here bring (their last flow) less what those starting
  // here take (their first flow) is 0. A node no line reaches keeps its
  // start pressure.
  void ComputeODEConstraint(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B,
                            bool ComputeMatrix) override;

  int NodeIndex = 1;  // 0-based position in the system's node list
};

// A node with an air mass.
class TPSChamber : public TPSCustomNode {
 public:
  using TPSCustomNode::TPSCustomNode;
  virtual double GetVolume() const { return 0; }
  virtual void SetVolume(double) {}
  double Volume() const { return GetVolume(); }
  virtual double GetVolumeDerivative() const = 0;
  virtual void RefreshVolume(int /*Index*/) {}
  virtual void SetAirMass(double Value) { AirMass = Value; }
  virtual void ComputeStartPressure() {}
  // The mass from MassPrev and the flows of its connections over the step.
  virtual void ComputeMass();
  void SingleStepEnd() override { MassPrev = AirMass; }
  double GetDensity() const override { return AirMass / GetVolume(); }
  double GetTemperature() const override { return GetVolume() * GetPressure() / AirMass / GasConstant; }
  void ComputeEquation(numerics::MatrRPtr M, numerics::VectRPtr R, bool Jacobian) override;
  // How the chamber's pressure follows a dynamic line's end flow over the
  // step (trapezoidal mass, polytropic pressure): into the line's
  // dPStartDq (the chamber is its end 1) or dPEndDq (its end 2).
  void ComputeFlowJacobians(TPSLine& Line) const;

  double AirMass = 0;
  double pvConst = 0;  // p (V/m)^n
  double n = 1.4;      // polytropic exponent
  double MassPrev = 0;
};

// A chamber of fixed volume.
class TPSRigidChamber : public TPSChamber {
 public:
  explicit TPSRigidChamber(TPneumaticSystem* Owner);
  std::string GetName() const override;
  double GetVolume() const override { return fVolume; }
  void SetVolume(double Value) override { fVolume = Value; }
  double GetVolumeDerivative() const override { return 0; }
  // The start pressure (absolute by the manager's pressure type), the air
  // mass V p / (R T_env) and the polytropic constant.
  void SimulationStart() override;
  void ComputeMass() override;
  // A volume or an absolute start pressure that is not positive.
  bool Verify(std::vector<std::string>& Messages) override;
  // "rigid_chamber_data=<volume>,<start pressure>,<n>;"
  std::string AsStringForSave() const;
  // The absolute start pressure the chamber starts from.
  double AbsoluteStartPressure() const;

 private:
  double fVolume = 0.03;
};

// Where a rigid chamber puts its pressure and air mass after every mass
// computation (user values 1 and 2 of the equations libraries); empty: nowhere.
extern std::function<void(double Pressure, double Mass)> RigidChamberUserValues;

class TPSConnection : public TPSCustomElement {
 public:
  explicit TPSConnection(TPneumaticSystem* Owner) : TPSCustomElement(Owner) {}

  // The node at end i (1 or 2) the flow runs to or from; a valve may put
  // the exhaust in place of its end 1.
  virtual TPSCustomNode* GetNode(int i) const { return nodes[i - 1]; }
  void SetNode(int i, TPSCustomNode* Node) { nodes[i - 1] = Node; }
  // Differences of the flow over DifferenceStep(end) at each end that is
  // set.
  virtual void ComputeJacobians();
  // The pressure step of those differences at end 0 or 1: +10 Pa.
  virtual double DifferenceStep(int /*End*/) const { return 10; }
  // Parameter i; 0, and nothing set, outside the parameters (a valve has
  // none).
  virtual double GetData(int i) { return i >= 0 && size_t(i) < fData.size() ? fData[size_t(i)] : 0; }
  virtual void SetData(int i, double Value) {
    if (i >= 0 && size_t(i) < fData.size()) fData[size_t(i)] = Value;
  }
  virtual double GetMDotNode(int /*i*/) const { return mdot; }
  virtual double GetMassFlow() const { return mdot; }
  // Extra statements of the record after the node lines.
  virtual void SaveExtraData(std::vector<std::string>& /*Lines*/) {}
  // A statement of the record for this connection; false when not its own.
  virtual bool ReadExtraParameter(const std::string& /*Key*/, const std::string& /*Value*/, int& /*Err*/) {
    return false;
  }
  virtual double ComputeFlowRate() = 0;
  // End 1's pressure minus end 2's; 0 without both ends.
  virtual double PressureDrop() const;
  virtual double Velocity() { return 0; }
  virtual std::string ModelTypeName() const = 0;
  // The record's parameter list (the SaveIdent value).
  virtual std::string DataText() const;
  void SimulationStart() override {}
  void SingleStepEnd() override;
  // Messages 2282 (an end missing) and 2283 (both ends the same node).
  bool Verify(std::vector<std::string>& Messages) override;

  int NParams() const { return int(fData.size()); }
  void SetNParams(int N) { fData.resize(size_t(N)); }
  bool Enabled() const { return Diameter > 1e-4; }
  double ReynoldsNumber(double v);
  bool SetUpstreamState();

  double mdotprev = 0, mdotprev1 = 0, mdotprev2 = 0;
  std::string SaveIdent;
  double Re = 0, ReStar = 0;
  TPSCustomNode* nodes[2] = {nullptr, nullptr};
  double Jacobians[2] = {0, 0};
  bool ShouldDoubleNodes = true;
  double p1 = 0, p2 = 0, ro1 = 0, T1 = ReferenceTemperature;
  std::vector<double> fData;
  double mdot = 0;
  bool PositiveFlow = true;
  double Area = 0, Diameter = 0;
  bool StaticModel = true;
};

enum TPSOrificeModel : int { pomRounded = 0, pomISO6358 = 1, pomISO6358C_d2 = 2 };

// A short restriction whose flow is an algebraic function of the two end
// pressures: an isentropic nozzle or the ISO 6358 law.
class TPSOrifice : public TPSConnection {
 public:
  explicit TPSOrifice(TPneumaticSystem* Owner);
  std::string GetName() const override;
  // Diameter, area and the derived coefficients.
  void SimulationStart() override;
  double ComputeFlowRate() override;
  double Velocity() override;
  std::string ModelTypeName() const override;
  // Parameter 1 is the coefficient of the present model (Cd, C or C/d^2).
  double GetData(int i) override;
  void SetData(int i, double Value) override;
  double CurrentK() const { return K; }
  // +10 Pa; where the law's linear part near equal pressures is narrower
  // than 40 Pa, a quarter of its width, taken towards equal pressures
  // within that part and away from it outside, so that the difference
  // never spans the bend at its edge.
  double DifferenceStep(int End) const override;

  TPSOrificeModel fPSOrificeModel = pomRounded;
  double C = 1.33e-7;       // sonic conductance, m^3/(s Pa)
  double Cd = 1;            // discharge coefficient
  double Cdivd2 = 1.33e-9;  // C per squared diameter in mm
  double b = 0.528;         // critical pressure ratio
  double K = 0;             // flow coefficient of the nozzle law
  double RStar = 0;         // laminar transition ratio at p0
  double Leng = 0;

 protected:
  // K and RStar from A, D and Cd.
  void DeriveCoefficients();
};

enum TPneumaticLineModel : int;

// A pneumatic line (a tube): its record (length, diameter, relative
// roughness, exponent, segments) and its flow between its two nodes by the
// manager's line model:
//   Atlas: the sonic-conductance law of a tube, C = 0.029 D^2 /
//     sqrt(L / D^1.25 + 510), b = 474 C / D^2, linear in the pressure drop
//     below the laminar limit;
//   FM: isothermal compressible pipe flow with Darcy friction,
//     w^2 = (p1^2 - p2^2) / (p1 rho1 (f L / D + 2 ln(p1 / p2)));
//   Darcy-Weisbach: incompressible, w^2 = 2 D (p1 - p2) / (f rho1 L);
//   dynamic: the pressures and flows of its segment nodes (Dyn) are states
//     of the first-order system the first tree's ODE solver integrates with
//     the run; its end pressures are those of its end nodes, and a line
//     node's pressure is a state of that system too.
class TPSLine : public TPSConnection {
 public:
  // The segments of a line (parameter 4, "line_data"'s fifth number; past
  // it, or not finite, the record is refused on reading with the file,
  // line, key and this bound). A dynamic line adds two unknowns per
  // segment to the pneumatic equations, each line node's constraint row
  // reaches all of them, and the run's step shrinks with the segment's
  // length: 1000 segments of the default 3 m line are 3 mm apiece, less
  // than the tube's 10 mm diameter, finer than the line's one-dimensional
  // flow describes (the default is 10).
  static constexpr int kMaxSegments = 1000;
  explicit TPSLine(TPneumaticSystem* Owner);
  std::string GetName() const override;
  // The working values from the parameters and the manager's options.
  void SimulationStart() override;
  double ComputeFlowRate() override;
  double Velocity() override;
  std::string ModelTypeName() const override;
  bool Verify(std::vector<std::string>& Messages) override;
  // The Darcy friction factor at Reynolds number Re for the line's model.
  double FDarcy(double Re) const;
  // Dynamic: the first segment flow at end 1, the last at end 2.
  double GetMDotNode(int i) const override;
  // Dynamic: the mean of the segment flows.
  double GetMassFlow() const override;
  bool Dynamic() const { return !StaticModel; }

  // ---- the dynamic line's share of the ODE system (nothing when the line
  // is static or disabled)
  int ODESize() const;
  // The end nodes' pressures are the line's end pressures, and the
  // reference of its polytropic relation is end 1's; its pressures are
  // spread linearly between them, its flows 0.
  void SetInitialPressures();
  // Places the line's unknowns from Index + 1 on (Index grows by ODESize):
  // their row and column starts in the matrix, weights and start values.
  void InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix, int& Index);
  void ComputeEquations(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B, bool ComputeMatrix);
  // The end nodes' pressures into the fixed end pressures.
  void SetODEBoundaryConditions();
  // The states from the solver's vector X, and the air they hold.
  void SetPQFromArray(numerics::VectRPtr X);
  double GetAirMass();

  TPneumaticLineModel fPneumaticLineModel = TPneumaticLineModel(3);  // dynamic
  double C = 0, b = 1;
  double vPrev = 0;
  double Leng = 3, E2D = 0.01, dlN = 1, PStat = AtmosphericPressure;
  int fNSegments = 10;
  bool NikuradseModel = false;
  bool FirstComputation = true;
  double AirMass = 0;
  TPSDynamicLine Dyn;

 private:
  // The end nodes' places among the ODE unknowns (0: none).
  void RefreshEndIndices();
};

}  // namespace zq::modules::pneumatics
