/*
 * Builds the mass, stiffness and inertia data of a flat three-node shell from its vertices,
 * thicknesses and material, and evaluates the displacement inside it. Init centres the triangle,
 * checks it and runs ComputeMatrices, which fills the 9 x 9 membrane and bending matrices that
 * Init then scatters into 6 x 6 node blocks. ComputeEigenModes reads the same 9 x 9 matrices, so
 * it needs a successful Init first. GetTriangleForms serves both classes: the template integrates
 * its forms into the mass matrices, and the element multiplies them by the node coordinates to
 * place its graphic points.
 */
#include "modules/ancf/triangle/TriangleTemplate.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>
#include <variant>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "modules/ancf/ANCFElementRoutines.h"
#include "modules/ancf/ANCFSimBody.h"

namespace zq::modules::ancf {

namespace {

// "the triangle has no area, or a node thickness or the modulus E1 is not
// above 0."
constexpr int TextBadTriangle = 92419;

// Gauss-Legendre rules on [-1, 1]: abscissae ascending and weights.
struct TGaussRule {
  // T and W run in parallel. The weights of a rule sum to 2, the length of [-1, 1], so
  // ConicalTriangleRule halves them when it maps to [0, 1].
  std::vector<double> T, W;
};

// n is the number of points and must lie in 2..5: the 2-point rule is entry 0, so n = 5 reads
// Rules[3].
const TGaussRule& GaussRule(int n) {
  static const TGaussRule Rules[4] = {
      {{-0.57735026918962576, 0.57735026918962576}, {1.0, 1.0}},
      {{-0.77459666924148338, 0.0, 0.77459666924148338},
       {0.55555555555555556, 0.88888888888888889, 0.55555555555555556}},
      {{-0.86113631159405258, -0.33998104358485626, 0.33998104358485626, 0.86113631159405258},
       {0.34785484513745386, 0.65214515486254614, 0.65214515486254614, 0.34785484513745386}},
      {{-0.90617984593866399, -0.53846931010568309, 0.0, 0.53846931010568309, 0.90617984593866399},
       {0.23692688505618909, 0.47862867049936647, 0.56888888888888889, 0.47862867049936647,
        0.23692688505618909}},
  };
  return Rules[n - 2];
}

// The membrane's local index a (0..2) of a node: coordinate u, v, theta z;
// the bending's: w, theta x, theta y (0-based coordinates of the node).
constexpr int MembraneDOF[3] = {0, 1, 5};
// Local index 3n + a stands for coordinate 6n + DOF[a]. In bending, n = 1 and a = 2 give local 5
// and coordinate 6 + 4 = 10, theta y of the second node.
constexpr int BendingDOF[3] = {2, 3, 4};

using TMat3 = double[3][3];

}  // namespace

const std::vector<TTrianglePoint>& ConicalTriangleRule() {
  // Filled once, on the first call; later calls return a reference to the same vector.
  static const std::vector<TTrianglePoint> Rule = [] {
    std::vector<TTrianglePoint> r;
    const TGaussRule& outer = GaussRule(4);
    for (int i = 0; i < 4; ++i) {
      // The first outer point, T = -0.8611, maps to L1 = 0.0694 with w1 = 0.3479 / 2 = 0.1739.
      const double L1 = (1 + outer.T[size_t(i)]) / 2, w1 = outer.W[size_t(i)] / 2;
      const TGaussRule& inner = GaussRule(5 - i);
      for (size_t j = 0; j < inner.T.size(); ++j) {
        const double s = (1 + inner.T[j]) / 2, w2 = inner.W[j] / 2;
        // The factor 1 - L1 is the Jacobian of L2 = (1 - L1) * s; without it the weights would sum
        // to 1 instead of 1/2.
        r.push_back({L1, (1 - L1) * s, w1 * w2 * (1 - L1)});
      }
    }
    return r;
  }();
  return Rule;
}

// Factoring M turns the generalised problem into an ordinary symmetric one in S. K and M are not
// changed; K is read in full, M on and below its diagonal. After a false return Lambda and Vectors
// are sized but hold no usable result.
bool SolveByJacobiRotations(int n, const TRealRows& K, const TRealRows& M, std::vector<double>& Lambda,
                            TRealRows& Vectors) {
  Lambda.assign(size_t(n), 0.0);
  Vectors.Resize(n, n);
  if (n <= 0) return true;
  // 1. M = L*L^T, L lower.
  TRealRows L(n, n);
  for (int j = 1; j <= n; ++j) {
    double d = M(j, j);
    for (int k = 1; k < j; ++k) d -= L(j, k) * L(j, k);
    // Written as !(d > ...) so that a NaN pivot fails as well. Past this test the square root and
    // the divisions by L(j, j) are defined.
    if (!(d > 1e-16) || !std::isfinite(d)) return false;
    L(j, j) = std::sqrt(d);
    for (int i = j + 1; i <= n; ++i) {
      double s = M(i, j);
      for (int k = 1; k < j; ++k) s -= L(i, k) * L(j, k);
      L(i, j) = s / L(j, j);
    }
  }
  // L^-1 (lower).
  TRealRows Li(n, n);
  // Forward substitution on L*Li = I, column by column. Entries above the diagonal are neither
  // written nor read, because the two products below stop their sums at the diagonal.
  for (int c = 1; c <= n; ++c) {
    Li(c, c) = 1 / L(c, c);
    for (int r = c + 1; r <= n; ++r) {
      double s = 0;
      for (int k = c; k < r; ++k) s -= L(r, k) * Li(k, c);
      Li(r, c) = s / L(r, r);
    }
  }
  // S = L^-1*K*L^-T.
  TRealRows T(n, n), S(n, n);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      double s = 0;
      for (int k = 1; k <= r; ++k) s += Li(r, k) * K(k, c);
      T(r, c) = s;
    }
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      double s = 0;
      for (int k = 1; k <= c; ++k) s += T(r, k) * Li(c, k);
      S(r, c) = s;
    }
  // S is symmetric but for rounding. The average removes that difference, since the search below
  // reads the upper triangle alone while the rotations write both halves alike.
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c < r; ++c) S(r, c) = S(c, r) = (S(r, c) + S(c, r)) / 2;
  // 2. Jacobi rotations, the largest off-diagonal entry first. A rotation
  // clears its entry exactly, so the norm falls below any bound; the count
  // is capped all the same.
  TRealRows V(n, n);
  // V gathers the product of the rotations. It starts as the unit matrix, so its other entries
  // have to be zero from construction.
  for (int r = 1; r <= n; ++r) V(r, r) = 1;
  // For n = 9 the cap is 200 * 81 = 16200 rotations.
  const long MaxRotations = 200L * n * n;
  long Rotations = 0;
  for (;;) {
    // big starts below zero so that an entry is picked even when all are zero. With n = 1 there is
    // no off-diagonal entry: norm stays 0 and the loop ends before p = q = 1 could be used.
    double norm = 0, big = -1;
    int p = 1, q = 1;
    for (int i = 1; i <= n; ++i)
      for (int j = i + 1; j <= n; ++j) {
        const double a = S(i, j);
        norm += a * a;
        if (std::fabs(a) > big) {
          big = std::fabs(a);
          p = i;
          q = j;
        }
      }
    norm = std::sqrt(norm);
    if (!std::isfinite(norm)) return false;
    if (norm <= 1e-8) break;
    if (++Rotations > MaxRotations) return false;
    const double spq = S(p, q);
    // Guards the division by 2 * spq. For n = 9 the largest of the 36 entries is at least norm /
    // 6, about 1.7e-9 here, so the norm test ends the loop first.
    if (std::fabs(spq) <= 1e-12) break;
    // t is the tangent of the rotation angle, the root of t^2 + 2*theta*t - 1 = 0 with |t| <= 1.
    // hypot keeps theta^2 from overflowing when spq is tiny. For S = [[2, 1], [1, 2]], theta = 0
    // and t = 1, and the diagonal becomes 1 and 3, the eigenvalues.
    const double theta = (S(q, q) - S(p, p)) / (2 * spq);
    const double t = (theta >= 0 ? 1.0 : -1.0) / (std::fabs(theta) + std::hypot(theta, 1.0));
    const double c = 1 / std::sqrt(t * t + 1), s = c * t;
    // Both new values need both old ones, so the pair is saved before it is written. k = p and k =
    // q are skipped because their 2 x 2 block is updated in closed form after the loop.
    for (int k = 1; k <= n; ++k) {
      if (k == p || k == q) continue;
      const double skp = S(k, p), skq = S(k, q);
      S(k, p) = S(p, k) = c * skp - s * skq;
      S(k, q) = S(q, k) = s * skp + c * skq;
    }
    const double spp = S(p, p), sqq = S(q, q);
    S(p, p) = spp - t * spq;
    S(q, q) = sqq + t * spq;
    S(p, q) = S(q, p) = 0;
    for (int k = 1; k <= n; ++k) {
      const double vkp = V(k, p), vkq = V(k, q);
      V(k, p) = c * vkp - s * vkq;
      V(k, q) = s * vkp + c * vkq;
    }
  }
  // 3. The eigenvalues and x = L^-T*y.
  for (int k = 1; k <= n; ++k) {
    Lambda[size_t(k - 1)] = S(k, k);
    // L^T is upper triangular, so x is solved from the last row up. The columns y of V have unit
    // length, so x^T*M*x = y^T*y = 1, which is the mass normalisation.
    for (int r = n; r >= 1; --r) {
      double s = V(r, k);
      for (int j = r + 1; j <= n; ++j) s -= L(j, r) * Vectors(j, k);
      Vectors(r, k) = s / L(r, r);
    }
  }
  return true;
}

// ---------------------------------------------------------------------------
// TANCFTriangleTemplate
// ---------------------------------------------------------------------------

TANCFTriangleTemplate::TANCFTriangleTemplate(IANCFTemplateOwner* aOwner) : TANCFShellTemplate(aOwner) {
  SetNNodes(3);
}

// Ratios of 0.3 give (1 - 0.36) / 2 = 0.32. Ratios of 0.5 give 0, and ComputeMembraneStiffness
// then leaves out the higher-order part.
double TANCFTriangleTemplate::Beta0() const { return std::max(0.0, (1 - 4 * mu1 * mu2) / 2); }

// Rows and columns stand for the strains xx, yy, xy. mu1 * mu2 must not be 1, or d is zero. With
// E1 = E2 = 210 and both ratios 0.3, d = 0.91, E11 = 230.8 and E12 = 69.2.
void TANCFTriangleTemplate::MembraneMaterial(double E[3][3]) const {
  const double d = 1 - mu1 * mu2;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) E[i][j] = 0;
  E[0][0] = E1 / d;
  E[1][1] = E2 / d;
  // E1*nu21 = E2*nu12: the symmetric coupling of an orthotropic sheet.
  E[0][1] = E[1][0] = E1 * mu2 / d;
  E[2][2] = G12;
}

// Answers from fGeometry, as IsPointInTriangle does, so both describe the triangle of the last
// Init call, not later edits of x1..y3.
void TANCFTriangleTemplate::GetXY(double L1, double L2, double& X, double& Y) const {
  fGeometry.GetXY(L1, L2, X, Y);
}

bool TANCFTriangleTemplate::IsPointInTriangle(double X, double Y, double& L1, double& L2) const {
  return fGeometry.IsPointInTriangle(X, Y, L1, L2);
}

// F must have room for 54 values: 3 nodes by 6 coordinates by 3 components. The centred vertices
// and a non-zero Area must be set already, since the drilling terms divide by 4 * A.
void TANCFTriangleTemplate::GetTriangleForms(double L1, double L2, double* F, bool Skip) const {
  if (Skip) return;
  const double L3 = 1 - L1 - L2, f = L1 * L2 * L3, A = Area;
  const double x[3] = {_x1, _x2, _x3}, y[3] = {_y1, _y2, _y3};
  auto X = [&](int i, int j) { return x[i - 1] - x[j - 1]; };
  auto Y = [&](int i, int j) { return y[i - 1] - y[j - 1]; };
  std::fill(F, F + 54, 0.0);
  // At(1, 5, 0), for example, is F[(6 + 5) * 3] = F[33], the share of the second node's theta z in
  // u.
  auto At = [F](int n, int d, int c) -> double& { return F[(6 * n + d) * 3 + c]; };
  // Drilling shares.
  const double m[3] = {(Y(1, 3) - Y(2, 1)) * f / 2 - L1 * L1 * (Y(2, 1) * L2 - Y(1, 3) * L3),
                       (Y(2, 1) - Y(3, 2)) * f / 2 - L2 * L2 * (Y(3, 2) * L3 - Y(2, 1) * L1),
                       (Y(3, 2) - Y(1, 3)) * f / 2 - L3 * L3 * (Y(1, 3) * L1 - Y(3, 2) * L2)};
  const double q[3] = {L1 * L1 * (X(2, 1) * L2 - X(1, 3) * L3) - (X(1, 3) - X(2, 1)) * f / 2,
                       L2 * L2 * (X(3, 2) * L3 - X(2, 1) * L1) - (X(2, 1) - X(3, 2)) * f / 2,
                       L3 * L3 * (X(1, 3) * L1 - X(3, 2) * L2) - (X(3, 2) - X(1, 3)) * f / 2};
  // T and C let the vertex translations offset the drilling shares. In a rigid turn theta, u =
  // -theta*y and v = theta*x give sum(a*u + b*v) = -4*A*theta, so the terms with T and C cancel
  // the m and q shares of theta z, and the plain linear field remains.
  const double T = m[0] + m[1] + m[2], C = q[0] + q[1] + q[2];
  const double L[3] = {L1, L2, L3};
  const double a[3] = {X(3, 2), X(1, 3), X(2, 1)}, b[3] = {Y(3, 2), Y(1, 3), Y(2, 1)};
  for (int n = 0; n < 3; ++n) {
    At(n, 0, 0) = L[n] + a[n] * T / (4 * A);
    At(n, 0, 1) = a[n] * C / (4 * A);
    At(n, 1, 0) = b[n] * T / (4 * A);
    At(n, 1, 1) = L[n] + b[n] * C / (4 * A);
    At(n, 5, 0) = m[n];
    At(n, 5, 1) = q[n];
  }
  // Bending: the cubic of Bazeley, Cheung, Irons and Zienkiewicz.
  for (int i = 1; i <= 3; ++i) {
    const int j = i % 3 + 1, k = j % 3 + 1;
    const double Li = L[i - 1], Lj = L[j - 1], Lk = L[k - 1];
    // The cubic terms cancel over the three nodes, so the shares of w sum to 1 and a rigid shift
    // is reproduced. At L = (0.75, 0.25, 0) node 1 gets 0.75 + 0.1406 - 0.0469 = 0.8438.
    At(i - 1, 2, 2) = Li + Li * Li * Lj + Li * Li * Lk - Li * Lj * Lj - Li * Lk * Lk;
    At(i - 1, 3, 2) = Y(j, i) * (Li * Li * Lj + f / 2) - Y(i, k) * (Li * Li * Lk + f / 2);
    At(i - 1, 4, 2) = X(i, j) * (Li * Li * Lj + f / 2) - X(k, i) * (Li * Li * Lk + f / 2);
  }
}

// The point loop adds into Mm and Mp, so a repeated Init relies on Resize leaving zeros.
void TANCFTriangleTemplate::ComputeMatrices() {
  Mm.Resize(9, 9);
  Mp.Resize(9, 9);
  const double h[3] = {GetTh(1), GetTh(2), GetTh(3)};
  TVector3OpenArray MassInt(18, TVector3(0.0)), MomentInt(18, TVector3(0.0));
  TMatrix3OpenArray DyadInt(18, TMatrix3(0.0));
  double F[54];
  for (const TTrianglePoint& p : ConicalTriangleRule()) {
    GetTriangleForms(p.L1, p.L2, F);
    const double L3 = 1 - p.L1 - p.L2;
    const double hq = h[0] * p.L1 + h[1] * p.L2 + h[2] * L3;
    double Nm[9][2], Nb[9];
    for (int n = 0; n < 3; ++n)
      for (int a = 0; a < 3; ++a) {
        const int dm = MembraneDOF[a], db = BendingDOF[a];
        Nm[3 * n + a][0] = F[(6 * n + dm) * 3];
        Nm[3 * n + a][1] = F[(6 * n + dm) * 3 + 1];
        Nb[3 * n + a] = F[(6 * n + db) * 3 + 2];
      }
    // The weights sum to 1/2, so 2 * Area turns them into parts of the real area. At constant
    // thickness h the factors f add up to Density * Area * h, the mass.
    const double f = 2 * p.W * Density * Area * hq;
    for (int r = 0; r < 9; ++r)
      for (int c = 0; c < 9; ++c) {
        Mm(r + 1, c + 1) += f * (Nm[r][0] * Nm[c][0] + Nm[r][1] * Nm[c][1]);
        Mp(r + 1, c + 1) += f * Nb[r] * Nb[c];
      }
    double x = 0, y = 0;
    GetXY(p.L1, p.L2, x, y);
    const TVector3 r(x, y, 0);
    // The constant 2 * Area * Density is missing here; it is applied once, after the loop.
    const double w = p.W * hq;
    for (int c = 0; c < 18; ++c) {
      const TVector3 N(F[c * 3], F[c * 3 + 1], F[c * 3 + 2]);
      MassInt[size_t(c)] += N * w;
      MomentInt[size_t(c)] += r.x(N) * w;
      TMatrix3 D;
      D.is_v_vT(N, r);
      DyadInt[size_t(c)] += D * w;
    }
  }
  const double s = 2 * Area * Density;
  for (int c = 0; c < 18; ++c) {
    MassInt[size_t(c)] = MassInt[size_t(c)] * s;
    MomentInt[size_t(c)] = MomentInt[size_t(c)] * s;
    DyadInt[size_t(c)] = DyadInt[size_t(c)] * s;
  }
  SetInertiaIntegrals(MassInt, MomentInt, DyadInt);
  ComputeMembraneStiffness();
  ComputeBendingStiffness();
}

// Km is a sum of two parts: the basic one is assigned, the higher-order one added on top, so their
// order is fixed. Both take the mean thickness, whereas the mass matrices follow the thickness
// from point to point.
void TANCFTriangleTemplate::ComputeMembraneStiffness() {
  Km.Resize(9, 9);
  const double A = Area, t = (GetTh(1) + GetTh(2) + GetTh(3)) / 3;
  const double x1_ = _x1, x2_ = _x2, x3_ = _x3, y1_ = _y1, y2_ = _y2, y3_ = _y3;
  const double x12 = x1_ - x2_, x21 = -x12, x23 = x2_ - x3_, x32 = -x23, x31 = x3_ - x1_, x13 = -x31;
  const double y12 = y1_ - y2_, y21 = -y12, y23 = y2_ - y3_, y32 = -y23, y31 = y3_ - y1_, y13 = -y31;
  double E[3][3];
  MembraneMaterial(E);
  // Basic stiffness t/(4A)*L*E*L^T.
  const double ab = 1.5;
  // Rows are u, v, theta z node by node, columns the strains xx, yy, xy. The side differences sum
  // to zero over the nodes, as in y23 + y31 + y12 = 0, so a rigid shift causes no force.
  const double L[9][3] = {
      {y23, 0, x32},
      {0, x32, y23},
      {ab * y23 * (y13 - y21) / 6, ab * x32 * (x31 - x12) / 6, ab * (x31 * y13 - x12 * y21) / 3},
      {y31, 0, x13},
      {0, x13, y31},
      {ab * y31 * (y21 - y32) / 6, ab * x13 * (x12 - x23) / 6, ab * (x12 * y21 - x23 * y32) / 3},
      {y12, 0, x21},
      {0, x21, y12},
      {ab * y12 * (y32 - y13) / 6, ab * x21 * (x23 - x31) / 6, ab * (x23 * y32 - x31 * y13) / 3},
  };
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      double s = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += L[r][i] * E[i][j] * L[c][j];
      Km(r + 1, c + 1) = t / (4 * A) * s;
    }
  // Higher-order stiffness T^T*Ktheta*T.
  const double b0 = Beta0();
  if (b0 == 0) return;
  // Entry 0 is a filler that lets the index tables below count from 1.
  const double beta[10] = {0, 1, 2, 1, 0, 1, -1, -1, -1, -2};
  const double A2 = 2 * A;
  const double LL21 = x21 * x21 + y21 * y21, LL32 = x32 * x32 + y32 * y32, LL13 = x13 * x13 + y13 * y13;
  // Natural strains along the edges 21, 32, 13 to Cartesian strains.
  const double Te[3][3] = {
      {y23 * y13 * LL21 / (A2 * A2), y31 * y21 * LL32 / (A2 * A2), y12 * y32 * LL13 / (A2 * A2)},
      {x23 * x13 * LL21 / (A2 * A2), x31 * x21 * LL32 / (A2 * A2), x12 * x32 * LL13 / (A2 * A2)},
      {(y23 * x31 + x32 * y13) * LL21 / (A2 * A2), (y31 * x12 + x13 * y21) * LL32 / (A2 * A2),
       (y12 * x23 + x21 * y32) * LL13 / (A2 * A2)}};
  double Enat[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) s += Te[a][i] * E[a][b] * Te[b][j];
      Enat[i][j] = s;
    }
  const double LL[3] = {LL21, LL32, LL13};
  // The natural-strain matrices at the corners by their beta indices.
  const int I1[3][3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  // One matrix moved cyclically by a row and a column from corner to corner: index 1 sits at
  // [0][0] in I1, [1][1] in I2 and [2][2] in I3.
  const int I2[3][3] = {{9, 7, 8}, {3, 1, 2}, {6, 4, 5}};
  const int I3[3][3] = {{5, 6, 4}, {8, 9, 7}, {2, 3, 1}};
  double Q[3][3][3];
  const int (*Idx[3])[3] = {I1, I2, I3};
  for (int k = 0; k < 3; ++k)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Q[k][i][j] = A2 / 3 * beta[Idx[k][i][j]] / LL[i];
  // At the mid-sides.
  double Ktheta[3][3] = {};
  const int Pairs[3][2] = {{0, 1}, {1, 2}, {2, 0}};
  // Q is taken as linear between the corners, so the mean of two corner matrices is its value at
  // the middle of their side.
  for (const auto& pr : Pairs) {
    double Qm[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) Qm[i][j] = (Q[pr[0]][i][j] + Q[pr[1]][i][j]) / 2;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        double s = 0;
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) s += Qm[a][i] * Enat[a][b] * Qm[b][j];
        Ktheta[i][j] += s;
      }
  }
  const double f = 0.75 * b0 * t * A;
  double Tm[3][9];
  for (int k = 0; k < 3; ++k) {
    // Row k compares theta z of node k with the rotation that follows from u and v. In a rigid
    // turn the u, v part gives -theta and cancels the 1 set below, so this stiffness acts on the
    // difference alone.
    const double row[9] = {x32, y32, 0, x13, y13, 0, x21, y21, 0};
    for (int c = 0; c < 9; ++c) Tm[k][c] = row[c] / (4 * A);
    Tm[k][3 * k + 2] = 1;
  }
  for (int r = 0; r < 9; ++r)
    for (int c = 0; c < 9; ++c) {
      double s = 0;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) s += Tm[i][r] * f * Ktheta[i][j] * Tm[j][c];
      Km(r + 1, c + 1) += s;
    }
}

// Kp is summed over three points, so it too relies on Resize leaving zeros. The thickness is taken
// at the point itself, not as the mean used for the membrane.
void TANCFTriangleTemplate::ComputeBendingStiffness() {
  Kp.Resize(9, 9);
  const double A = Area;
  const double x[3] = {_x1, _x2, _x3}, y[3] = {_y1, _y2, _y3};
  const double h[3] = {GetTh(1), GetTh(2), GetTh(3)};
  // Edge coefficients, k = 4, 5, 6 for the sides 23, 31, 12 (index 0..2).
  const int Side[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  double a[3], b[3], c[3], d[3], e[3];
  for (int k = 0; k < 3; ++k) {
    // The divisions need sides of non-zero length; Init has refused a triangle without area before
    // it gets here. A side with xij = 2, yij = 0 gives a = -0.5, b = 0, c = 0.25, d = 0, e = -0.5.
    const double xij = x[Side[k][0]] - x[Side[k][1]], yij = y[Side[k][0]] - y[Side[k][1]];
    const double l2 = xij * xij + yij * yij;
    a[k] = -xij / l2;
    b[k] = 0.75 * xij * yij / l2;
    c[k] = (xij * xij / 4 - yij * yij / 2) / l2;
    d[k] = -yij / l2;
    e[k] = (yij * yij / 4 - xij * xij / 2) / l2;
  }
  const double x31 = x[2] - x[0], x12 = x[0] - x[1], y31 = y[2] - y[0], y12 = y[0] - y[1];
  const double den = 1 / (2 * A);
  // The middles of the sides, weighted A / 3 apiece. B is linear in L1 and L2, so at constant
  // thickness B^T*D*B is quadratic, which this rule integrates exactly.
  const double Pts[3][2] = {{0.5, 0}, {0, 0.5}, {0.5, 0.5}};
  for (const auto& pt : Pts) {
    const double L1 = pt[0], L2 = pt[1], L3 = 1 - L1 - L2;
    // xi = L2, eta = L3; quadratic forms N1..N6 (corners 1, 2, 3, then the
    // mid-sides of 23, 31, 12) and their derivatives.
    const double xi = L2, eta = L3;
    // Both rows sum to zero, because the six forms add up to 1 at any point.
    const double dN[2][6] = {
        {-3 + 4 * (xi + eta), 4 * xi - 1, 0, 4 * eta, -4 * eta, 4 * (1 - 2 * xi - eta)},
        {-3 + 4 * (xi + eta), 0, 4 * eta - 1, 4 * xi, 4 * (1 - xi - 2 * eta), -4 * xi}};
    double Hx[2][9], Hy[2][9];
    for (int g = 0; g < 2; ++g) {
      const double* N = dN[g];
      const double N4 = N[3], N5 = N[4], N6 = N[5];
      const double hx[9] = {1.5 * (a[2] * N6 - a[1] * N5), b[1] * N5 + b[2] * N6, N[0] - c[1] * N5 - c[2] * N6,
                            1.5 * (a[0] * N4 - a[2] * N6), b[2] * N6 + b[0] * N4, N[1] - c[2] * N6 - c[0] * N4,
                            1.5 * (a[1] * N5 - a[0] * N4), b[0] * N4 + b[1] * N5, N[2] - c[0] * N4 - c[1] * N5};
      const double hy[9] = {1.5 * (d[2] * N6 - d[1] * N5), -N[0] + e[1] * N5 + e[2] * N6, -b[1] * N5 - b[2] * N6,
                            1.5 * (d[0] * N4 - d[2] * N6), -N[1] + e[2] * N6 + e[0] * N4, -b[2] * N6 - b[0] * N4,
                            1.5 * (d[1] * N5 - d[0] * N4), -N[2] + e[0] * N4 + e[1] * N5, -b[0] * N4 - b[1] * N5};
      std::copy(hx, hx + 9, Hx[g]);
      std::copy(hy, hy + 9, Hy[g]);
    }
    double B[3][9];
    for (int k = 0; k < 9; ++k) {
      // den and the side differences turn derivatives along xi and eta into derivatives along x
      // and y. The rows are the curvatures xx and yy and the twist.
      B[0][k] = den * (y31 * Hx[0][k] + y12 * Hx[1][k]);
      B[1][k] = den * (-x31 * Hy[0][k] - x12 * Hy[1][k]);
      B[2][k] = den * (-x31 * Hx[0][k] - x12 * Hx[1][k] + y31 * Hy[0][k] + y12 * Hy[1][k]);
    }
    // Bending goes with the cube of the local thickness: h = (2, 2, 4) at L1 = L3 = 0.5 gives hq =
    // 3 and h3 = 27.
    const double hq = h[0] * L1 + h[1] * L2 + h[2] * L3, h3 = hq * hq * hq, dd = 1 - mu1 * mu2;
    const double D11 = E1 * h3 / (12 * dd), D22 = E2 * h3 / (12 * dd);
    const double D[3][3] = {{D11, D11 * mu2, 0}, {D22 * mu1, D22, 0}, {0, 0, G12 * h3 / 12}};
    for (int r = 0; r < 9; ++r)
      for (int cc = 0; cc < 9; ++cc) {
        double s = 0;
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) s += B[i][r] * D[i][j] * B[j][cc];
        Kp(r + 1, cc + 1) += A / 3 * s;
      }
  }
}

// The steps build on one another: centred vertices, the check, area and node positions, the
// matrices, their node blocks, the natural forms, ComputeMM. A std::exception thrown on the way
// becomes a failed Init carrying its text.
bool TANCFTriangleTemplate::Init() {
  LastError.clear();
  try {
    const double X[3] = {x1, x2, x3}, Y[3] = {y1, y2, y3}, H[3] = {GetTh(1), GetTh(2), GetTh(3)};
    fGeometry.Init(X, Y, H, Density);
    _x1 = fGeometry.x[0], _x2 = fGeometry.x[1], _x3 = fGeometry.x[2];
    _y1 = fGeometry.y[0], _y2 = fGeometry.y[1], _y3 = fGeometry.y[2];
    // A triangle whose area is lost in the rounding of its edges' lengths
    // counts as having none.
    double scale = 0;
    for (int i = 0; i < 3; ++i) scale = std::max({scale, std::fabs(fGeometry.x[i]), std::fabs(fGeometry.y[i])});
    // The bound grows with the square of the size: a scale of 1 needs an area above 1e-12, a scale
    // of 1000 one above 1e-6. Comparisons with NaN are false, so a NaN thickness or E1 fails too.
    bool Valid = std::isfinite(fGeometry.Area) && std::fabs(fGeometry.Area) > 1e-12 * scale * scale &&
                 E1 > 0 && std::isfinite(E1);
    for (double h : H) Valid = Valid && h > 0 && std::isfinite(h);
    if (!Valid) {
      ClearDerivedMatrices();
      return Fail(base::LocalisedStrings(TextBadTriangle));
    }
    Area = fGeometry.Area;
    Mass = fGeometry.Mass;
    ITensor = fGeometry.ITensor;
    // The centre of mass about the centroid: with the thickness linear
    // between the vertices it lies at sum(h_i r_i)/(4 sum(h_i)).
    const double Hsum = H[0] + H[1] + H[2];
    // Equal thicknesses give zero, because the centred vertices sum to zero. H = (1, 1, 2) with x
    // = (-1, -1, 2) gives 2 / (4 * 4) = 0.125, towards the thick vertex.
    roc = TVector3((H[0] * _x1 + H[1] * _x2 + H[2] * _x3) / (4 * Hsum),
                   (H[0] * _y1 + H[1] * _y2 + H[2] * _y3) / (4 * Hsum), 0.0);
    RoiNodes[0] = TVector3(_x1, _y1, 0);
    RoiNodes[1] = TVector3(_x2, _y2, 0);
    RoiNodes[2] = TVector3(_x3, _y3, 0);
    TANCFElementTemplate::Init();
    ComputeMatrices();
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) {
        // Cleared first, because the loop below sets membrane-membrane and bending-bending entries
        // alone and the coupling entries have to be zero.
        Mqq[size_t(i)][size_t(j)]._0();
        Kqq[size_t(i)][size_t(j)]._0();
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            // Node i = 1 with a = 2 gives r = 6; in Mm that is theta z of the second node, row
            // MembraneDOF[2] + 1 = 6 of its block.
            const int r = 3 * i + a + 1, c = 3 * j + b + 1;
            numerics::SetMatrix6x6Element(Mqq[size_t(i)][size_t(j)], MembraneDOF[a] + 1, MembraneDOF[b] + 1, Mm(r, c));
            numerics::SetMatrix6x6Element(Kqq[size_t(i)][size_t(j)], MembraneDOF[a] + 1, MembraneDOF[b] + 1, Km(r, c));
            numerics::SetMatrix6x6Element(Mqq[size_t(i)][size_t(j)], BendingDOF[a] + 1, BendingDOF[b] + 1, Mp(r, c));
            numerics::SetMatrix6x6Element(Kqq[size_t(i)][size_t(j)], BendingDOF[a] + 1, BendingDOF[b] + 1, Kp(r, c));
          }
      }
    if (!ComputeNaturalForms()) return false;
    ComputeMM();
    return true;
  } catch (const std::exception& e) {
    ClearDerivedMatrices();
    return Fail(e.what());
  }
}

// Membrane and bending do not couple, so two 9 x 9 problems replace one of 18 x 18.
bool TANCFTriangleTemplate::ComputeEigenModes() {
  std::vector<std::pair<double, std::vector<double>>> Pairs;
  for (int part = 0; part < 2; ++part) {
    const TRealRows& K = part == 0 ? Km : Kp;
    const TRealRows& M = part == 0 ? Mm : Mp;
    const int* dof = part == 0 ? MembraneDOF : BendingDOF;
    std::vector<double> Lambda;
    TRealRows V;
    if (!SolveByJacobiRotations(9, K, M, Lambda, V)) return false;
    for (int k = 1; k <= 9; ++k) {
      std::vector<double> row(18, 0.0);
      // Spreads a mode's 9 entries over the 18 coordinates; those of the other part stay zero. In
      // bending, n = 1 and a = 0 put V(4, k) into row[8], w of the second node.
      for (int n = 0; n < 3; ++n)
        for (int a = 0; a < 3; ++a) row[size_t(6 * n + dof[a])] = V(3 * n + a + 1, k);
      Pairs.emplace_back(Lambda[size_t(k - 1)], std::move(row));
    }
  }
  // Neighbours exchanged only when the left root is strictly greater.
  for (size_t i = 1; i < Pairs.size(); ++i)
    for (size_t j = i; j > 0 && Pairs[j - 1].first > Pairs[j].first; --j) std::swap(Pairs[j - 1], Pairs[j]);
  // The sort has mixed the two parts, so a mode's number does not tell its kind; equal roots keep
  // membrane before bending.
  for (int j = 1; j <= 18; ++j) {
    const double l = Pairs[size_t(j - 1)].first;
    if (!std::isfinite(l)) return false;
    // Rounding may push the root of a rigid-body mode just below zero: -4e-6 then yields -0.002
    // instead of NaN.
    Roots[size_t(j - 1)] = l >= 0 ? std::sqrt(l) : -std::sqrt(-l);
    for (int c = 1; c <= 18; ++c) cbDOT(j, c) = Pairs[size_t(j - 1)].second[size_t(c - 1)];
  }
  return true;
}

// ---------------------------------------------------------------------------
// TTriangleANCFElement
// ---------------------------------------------------------------------------

TTriangleANCFElement::TTriangleANCFElement(TCustomANCFBody* aOwner) : TCustomANCFElement(aOwner) {
  SetNNodes(3);
  fGODiscr = -1;
}

// A missing template also gives zero. The node's translations fill d = 0..2 and its rotations d =
// 3..5, the order the forms use.
TVector3 TTriangleANCFElement::GetU(double x, double y) const {
  const TANCFTriangleTemplate* T = TriTemplate();
  TVector3 u(0.0);
  double L1 = 0, L2 = 0;
  if (!T || !T->IsPointInTriangle(x, y, L1, L2)) return u;
  double F[54];
  T->GetTriangleForms(L1, L2, F);
  for (int n = 0; n < 3 && n < NNodes(); ++n) {
    const TVector6& q = Q[size_t(n)];
    const double c[6] = {q.t._[1], q.t._[2], q.t._[3], q.r._[1], q.r._[2], q.r._[3]};
    for (int d = 0; d < 6; ++d)
      for (int k = 0; k < 3; ++k) u._[k + 1] += F[(6 * n + d) * 3 + k] * c[d];
  }
  return u;
}

TVector3 TTriangleANCFElement::GetPoint0(double x, double y) const {
  return Rf + A0f * (TVector3(x, y, 0) + GetU(x, y));
}

// All indices restart at 0, which ComputeGO skips, so they must be set again after a change. Value
// = 5 gives 7 * 8 / 2 = 28 points, 0 the three vertices, a negative value none.
void TTriangleANCFElement::SetGODiscr(int Value) {
  fGODiscr = Value;
  const int n = Value < 0 ? 0 : (Value + 2) * (Value + 3) / 2;
  fGOPointIndexes.assign(size_t(n), 0);
}

int TTriangleANCFElement::GetGOPointIndex(int K) const {
  return K >= 1 && K <= int(fGOPointIndexes.size()) ? fGOPointIndexes[size_t(K - 1)] : 0;
}

void TTriangleANCFElement::SetGOPointIndex(int K, int Value) {
  if (K >= 1 && K <= int(fGOPointIndexes.size())) fGOPointIndexes[size_t(K - 1)] = Value;
}

// Points are numbered along rows of constant L2, and the mesh indices must follow that order. For
// s = 2 they are vertex 3, the middle of side 31, vertex 1, the middles of 23 and 12, and vertex
// 2. asc and d are separate targets, and either may be absent.
void TTriangleANCFElement::ComputeGO(graphics::TGraphicElement* GE) const {
  const TANCFTriangleTemplate* T = TriTemplate();
  if (fGODiscr < 0 || !GE || !T) return;
  graphics::IASCRec* asc = std::get_if<graphics::IASCRec>(&GE->inpelem);
  graphics::DsplRec* d = GE->datelem.get();
  const int s = fGODiscr + 1;
  const TMatrix3 A0 = Owner ? Owner->A0Frame : TMatrix3(1.0);
  const TVector3 R0 = Owner ? Owner->R0Frame : TVector3(0.0);
  int k = 1;
  for (int i = 0; i <= s; ++i)
    for (int j = 0; j <= s - i; ++j, ++k) {
      const double L1 = double(j) / s, L2 = double(i) / s;
      double x = 0, y = 0;
      // GetPoint0 turns x, y back into area coordinates. Rounding can leave a point on a side
      // slightly outside; the 1e-12 tolerance there keeps it from losing its displacement.
      T->GetXY(L1, L2, x, y);
      const TVector3 local = A0.T_mul(GetPoint0(x, y) - R0);
      const int p = GetGOPointIndex(k) - 1;
      if (p < 0) continue;
      if (asc && p < int(asc->VertexArray.size())) asc->VertexArray[size_t(p)] = local;
      if (d && p < int(d->apnt.size())) d->apnt[size_t(p)] = local;
    }
}

// The normal comes from (p2 - p1) x (p3 - p1), so the vertices come out counter-clockwise. (0, 0,
// 0), (3, 0, 0), (0, 3, 0) give (-1, -1), (2, -1), (-1, 2).
void TTriangleANCFElement::Triangle3DToTriangle2D(const TVector3& p1, const TVector3& p2, const TVector3& p3,
                                                  double X[3], double Y[3], TMatrix3& Rot) {
  auto Unit = [](const TVector3& v) {
    const double l = v.abs();
    // Coincident or collinear points yield zero rows in Rot instead of a division by zero.
    return l > 0 ? v * (1 / l) : TVector3(0.0);
  };
  const TVector3 e1 = Unit(p2 - p1);
  const TVector3 n = Unit(e1.x(p3 - p1));
  const TVector3 e2 = Unit(n.x(e1));
  for (int c = 1; c <= 3; ++c) {
    Rot._[1][c] = e1._[c];
    Rot._[2][c] = e2._[c];
    Rot._[3][c] = n._[c];
  }
  X[0] = Y[0] = 0;
  const TVector3 q2 = Rot * (p2 - p1), q3 = Rot * (p3 - p1);
  X[1] = q2._[1], Y[1] = q2._[2];
  X[2] = q3._[1], Y[2] = q3._[2];
  const double cx = (X[0] + X[1] + X[2]) / 3, cy = (Y[0] + Y[1] + Y[2]) / 3;
  for (int i = 0; i < 3; ++i) {
    X[i] -= cx;
    Y[i] -= cy;
  }
}

}  // namespace zq::modules::ancf
