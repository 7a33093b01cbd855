#pragma once
// Classical Hertz coefficients of elliptic contact as cubic-spline tables
// over the ratio of the principal relative radii of curvature, and the
// small interpolating cubic spline of one variable they are kept in.
//
// The four tables are built once at start-up (InitHertzSplineTables) from
// the complete elliptic integrals of the contact ellipse's eccentricity and
// are read-only afterwards.

#include <array>
#include <vector>

namespace zq::sim {

// The end conditions of a cubic spline. csbcNatural takes the first
// derivatives at both ends from the boundary values (zero by default, i.e.
// zero end slopes); csbcEndSlope takes the second derivatives (zero: the
// free spline); csbcPeriodic closes the spline on its first value;
// csbcNotAKnot keeps the third derivative continuous at the second and the
// last-but-one node.
enum TCubicSplineBC { csbcNatural = 0, csbcEndSlope = 1, csbcPeriodic = 2, csbcNotAKnot = 3 };

// Solves c[i]·x[i-1] + a[i]·x[i] + b[i]·x[i+1] = d[i], i = 0 .. n-1, with
// x[-1] ≡ x[n-1] and x[n] ≡ x[0]; the solution replaces d. False (d
// unchanged) when a sweep pivot lies within 1e-12 of zero or a sweep
// coefficient exceeds 1 in magnitude.
bool SolveCyclicTridiagonal(const double* a, const double* b, const double* c, double* d, int n);

// -1 when x lies outside [values[lo], values[hi]]; otherwise the start
// i (lo <= i < hi, or lo when hi = lo) of the interval that holds x, found
// by bisection; x equal to values[hi] lies in the last interval.
int BinarySearchInterval(const std::vector<double>& values, double x, int lo, int hi);

class TCSpline {
 public:
  TCSpline() = default;

  // Builds the spline through (X[i], F[i]); X must increase strictly and
  // both arrays have the same length. When the tridiagonal sweep fails the
  // polynomial coefficients are left zero. Fewer than two points give no
  // spline (every value 0); two points give the straight line and, with the
  // not-a-knot ends, three points the parabola.
  void Init(const std::vector<double>& X, const std::vector<double>& F);
  // Nodes x1 + i·dx.
  void Init(double x1, double dx, const std::vector<double>& F);
  // The value (order 0) or the derivative of order 1, 2 or 3 at x; 0 for
  // any other order. Outside the nodes the end cubics are extrapolated.
  double derivative(double x, int order) const;

  int NPoints = 0;
  std::vector<double> hX, hF;
  double fXbeg = 0, fXend = 0;
  TCubicSplineBC fBC = csbcNotAKnot;
  double fBegBCValue = 0, fEndBCValue = 0;
  // b, c, d of S(x) = F[i] + b·t + c·t² + d·t³, t = x - X[i], per interval.
  std::array<std::vector<double>, 3> Coeffs;

 private:
  // The coefficients from the second derivatives M at the nodes.
  void SetCoefficients(const std::vector<double>& M);
};

enum TContactConditionDescription { ccdPenetration = 0, ccdNormalForce = 1 };

struct THerzInpQuantities {
  TContactConditionDescription CCDescription = ccdPenetration;
  double E1 = 0, mu1 = 0, E2 = 0, mu2 = 0;
  // Principal curvatures of body 1 and body 2, positive for convex surfaces.
  double K11 = 0, K12 = 0, K21 = 0, K22 = 0;
  // Angle between the first principal directions of the two bodies.
  double Alpha = 0;
  double Penetration = 0, NormalForce = 0;
};

struct THerzOutQuantities {
  double a = 0, b = 0;  // semi-axes of the contact ellipse
  double Penetration = 0, NormalForce = 0;
  double Pmax = 0;  // maximum pressure
  double Phi = 0;   // orientation of the ellipse
  double Kh = 0;    // dF/dδ = Kh·√δ
};

// The node array (150 ratios r = R'/R'' >= 1) and the four tables.
struct THertzSplineTables {
  std::vector<double> ContactNodeRatios;
  TCSpline HerzSplineA, HerzSplineB, HerzSplinePmax, HerzSplinePenetration;
};

// The modular angle (degrees) of node j, 0 .. 149.
double HertzNodeAngle(int j);
// Builds the tables once (again only after FreeHertzSplineTables).
void InitHertzSplineTables();
void FreeHertzSplineTables();
// The tables; built on first use when the start-up has not built them.
const THertzSplineTables& HertzSplineTables();

// The contact ellipse, the missing one of penetration and normal force,
// the maximum pressure, the ellipse's orientation and the stiffness factor
// from the materials and principal curvatures; returns the normal force.
// Nothing is checked: zero curvature sums or a zero modulus give values
// that are not finite.
double ComputeHerzQuantities(const THerzInpQuantities& In, THerzOutQuantities& Out);

}  // namespace zq::sim
