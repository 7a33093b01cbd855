#pragma once
// The dynamic model of a pneumatic line: the air in a tube of length L and
// diameter D as N segments, with a pressure P_i and a mass flow Q_i at each
// node i = 0..N (x = i L / N), integrated by an implicit ODE solver.
//
// With the polytropic relation p = K rho^n, rho_i = (P_i / K)^(1/n),
// w_i = Q_i / (A rho_i), the one-dimensional continuity and momentum laws
//   dP/dt = -(w dP/dx + n P / (A rho) dQ/dx)
//   dQ/dt = -(w dQ/dx + A dP/dx + F(w))
// are discretised with one-sided differences (pressure rows backward,
// node 0 forward; flow rows forward, node N backward). F is the friction
// force per unit length. Small waves travel at c = sqrt(n P / rho), which
// is sqrt(n R T0) at the reference state.
//
// The block writes its rows into the system's Newton matrix in the form
// the ODE solver asks: with dx/dt = -f(x) and the solver's alpha,
//   B = alpha f(x) + corrector,   M = I + alpha df/dx,
// and the correction is -M^-1 B. Positions are 1-based; 0 marks a value
// fixed by a boundary condition (an end pressure given by a chamber, or a
// closed end's flow).

#include <functional>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::modules::pneumatics {

enum TLineBaundaryCondition : int { lbcNone = 0, lbcLeft = 1, lbcRight = 2, lbcBoth = 3 };

class TPSDynamicLine {
 public:
  // Length (m), diameter (m), relative roughness, polytropic exponent,
  // segments (below 1 taken as 1), reference pressure (0 taken as
  // 101325 Pa). An exponent below 0.1 is taken as 1.
  void Setup(double L, double D, double E2D, double n, int N, double PStat);
  void SetNSegments(int N);
  // A new reference pressure of the polytropic relation (0 taken as
  // 101325 Pa): the density there is p / (R T0).
  void SetReference(double aPStat);
  int NSegments() const { return fN; }
  bool Enabled() const { return Diameter > 1e-4; }

  // Density of air at pressure p by the polytropic relation.
  double Density(double p) const;
  // Friction force per unit length at node i for velocity w.
  double Friction(int i, double w);
  // The Darcy friction factor (laminar, Blasius, Colebrook, fully rough).
  double FDarcy(double Re) const;

  int ODESize() const;
  void SetIndices();
  // RowStart[k]: first column of row k; ColStart[j]: first row of column j
  // reaching it (both over the whole system, entries of this block only).
  void SetMatrixProfiles(std::vector<int>& RowStart, std::vector<int>& ColStart) const;
  void SetWeights(numerics::VectRPtr Weights, double vRef) const;
  void SetArrayFromPQ(numerics::VectRPtr X) const;
  // Takes the states back, raising pressures below PMinAllowed (also in X).
  void SetPQFromArray(numerics::VectRPtr X);
  // B over the block's rows; M's rows (dense columns 1..) when Matrix.
  void ComputeEquations(double Alpha, numerics::MatrRPtr M, numerics::VectRPtr B, numerics::VectRPtr Corrector,
                        bool Matrix);
  // Just the block's f(x) for every node (pressure rows then flow rows per
  // node, 2(N+1) values): the right-hand side without the solver's factors.
  void Rates(std::vector<double>& dPdt, std::vector<double>& dQdt);
  double GetAirMass();

  double Leng = 2, Diameter = 0.004, Area = 0, E2D = 0.01, dlN = 1, PStat = 101325, dlConst = 0;
  bool AtlasFriction = false;
  double PMinAllowed = 0;
  double C = 0, b = 1;  // the tube's sonic conductance and critical ratio
  TLineBaundaryCondition PBaundaryCondition = lbcNone, QBaundaryCondition = lbcNone;
  int StartIndex = 0, LeftPIndex = 0, RightPIndex = 0;
  // How the fixed end pressures follow the end flows (a chamber at the end
  // takes or gives the air): d P_0 / d Q_0 and d P_N / d Q_N.
  double dPStartDq = 0, dPEndDq = 0;
  std::vector<double> PArr, QArr;
  std::vector<int> PIndex, QIndex;
  double AirMass = 0, wmean = 0, DAtlas = 0;
  // The upstream pressure and density for the Atlas friction option; by
  // default the line's own end with the higher pressure.
  std::function<void(double& p1, double& rho1)> UpstreamState;

 private:
  int fN = 10;
  double fRho = 0;  // the node density F works with
  double fP = 0;
};

}  // namespace zq::modules::pneumatics
