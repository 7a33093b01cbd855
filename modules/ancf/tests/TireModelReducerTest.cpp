// The reduced tire model: its parameter set, the regions for a rim angle,
// the static modes of the reduced region against LAPACK's dense solve, the
// condensed stiffness (exact static condensation for interface loads), its
// spin sensitivity, and the tire's refusal of an elastically coupled
// reduction.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireCondensation.h"
#include "modules/ancf/tire/TireModelReducer.h"

extern "C" void dgesv_(const int* n, const int* nrhs, double* a, const int* lda, int* ipiv, double* b, const int* ldb,
                       int* info);

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

const double Pi = 3.14159265358979323846;

// Solves A x = b (A row-major n x n) with LAPACK; x returned.
std::vector<double> DenseSolve(int n, const std::vector<double>& A, std::vector<double> b) {
  std::vector<double> a(size_t(n) * n);
  // LAPACK is column-major: pass the transpose.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j) a[size_t(j) * n + i] = A[size_t(i) * n + j];
  std::vector<int> ipiv(static_cast<size_t>(n));
  int info = 0, one = 1;
  dgesv_(&n, &one, a.data(), &n, ipiv.data(), b.data(), &n, &info);
  EXPECT_EQ(info, 0);
  return b;
}

// A reducer without a tire: NAlpha sections of NS + 1 nodes, the beads
// bound to the rim, free node n's coordinates at 6 * (its place among the
// free nodes).
struct TBareReducer {
  TTireModelReducer R{nullptr};
  std::vector<int> Coord;
  TBareReducer(int NAlpha, int NS, double StartDeg, double EndDeg, double NInt) {
    R.OwnNAlpha = NAlpha;
    R.OwnNS = NS;
    R.SetRealValues(rtpAlphaStart, StartDeg);
    R.SetRealValues(rtpAlphaEnd, EndDeg);
    R.SetRealValues(rtpNInternal, NInt);
    int next = 0;
    for (int n = 0; n < NAlpha * (NS + 1); ++n) {
      const int j = n % (NS + 1);
      Coord.push_back(j == 0 || j == NS ? -1 : 6 * next++);
    }
    R.NodeCoordIndex = [this](int n) { return n >= 0 && n < int(Coord.size()) ? Coord[size_t(n)] : -1; };
  }
};

std::vector<int> Nodes(int NS, const std::vector<int>& Sections, int j0, int j1) {
  std::vector<int> r;
  for (int k : Sections)
    for (int j = j0; j <= j1; ++j) r.push_back(k * (NS + 1) + j);
  return r;
}

TEST(TireModelReducer, TheParameterSetAndItsCounts) {
  TTireModelReducer r(nullptr);
  r.OwnNS = 5;
  ASSERT_EQ(r.NReal(), 5);
  const char* keys[] = {"rt_alpha_start", "rt_alpha_end", "rt_n_internal", "rt_n_dynamic", "rt_pressure"};
  const char* names[] = {"Alpha start (degrees)", "Alpha end (degrees)", "N internal interface sections",
                         "Dynamic mode count", "Presssure (bar)"};
  const double defaults[] = {30, 30, 0, 0, 2.5};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(r.RealDataList[i]->SaveName, keys[i]);
    EXPECT_EQ(r.RealDataList[i]->DisplayName, names[i]);
    EXPECT_EQ(r.GetRealValues(i), defaults[i]);
  }
  EXPECT_NEAR(r.AlphaStart(), Pi / 6, 1e-15);
  // The retired key is read and ignored.
  int32_t err = 0;
  EXPECT_TRUE(r.ReadParameter("rt_n_alpha", "77", err));
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(r.ReadParameter("rt_alpha_end", "45", err));
  EXPECT_NEAR(r.AlphaEnd(), Pi / 4, 1e-15);
  // N_int = |[parameter 2]|, halves to the even neighbour.
  struct TCase {
    double Value;
    int NInt;
  } cases[] = {{0, 0}, {2.5, 2}, {3.5, 4}, {-3, 3}, {1.4, 1}};
  for (const TCase& c : cases) {
    r.SetRealValues(rtpNInternal, c.Value);
    EXPECT_EQ(r.NInternalInSections(), c.NInt) << c.Value;
    EXPECT_EQ(r.DynamicModeCount(), c.NInt);
    EXPECT_EQ(r.INodeCount(), 4 * (c.NInt + 2));
    EXPECT_EQ(r.StaticModeCount(), 24 * (c.NInt + 2));
  }
}

TEST(TireModelReducer, RegionsForARimAngle) {
  // NAlpha 8 (b = 45 degrees), NS 3: nodes 0 and 3 of a section are beads.
  struct TCase {
    const char* Name;
    double StartDeg, EndDeg, NInt, AlphaDeg;
    bool Reduction;
    int Front, Rear, Centre;
    std::vector<int> E, Red, In;
  } cases[] = {
      // 30/45 rounds to 1 on each side; centre 3.
      {"centre 3", 30, 30, 0, 135, false, 1, 1, 3, {2, 3, 4}, {4, 5, 6, 7, 0, 1, 2}, {4, 2}},
      // 359.9999 degrees rounds to 8 sections: centre 0, the full region
      // wraps.
      {"angle rounding to NAlpha", 30, 30, 0, 359.9999, false, 1, 1, 0, {7, 0, 1}, {1, 2, 3, 4, 5, 6, 7}, {1, 7}},
      // Less than half a section still gives one section a side.
      {"tiny extents", 5, 10, 0, 90, false, 1, 1, 2, {1, 2, 3}, {3, 4, 5, 6, 7, 0, 1}, {3, 1}},
      // The reduction process centres on section 0 whatever the angle.
      {"reduction process", 100, 50, 0, 200, true, 2, 1, 0, {7, 0, 1, 2}, {2, 3, 4, 5, 6, 7}, {2, 7}},
      // One internal section: f = (360 - 60)/2 = 150 degrees, [150/45] = 3
      // sections past the front interface.
      {"one internal section", 30, 30, 1, 0, false, 1, 1, 0, {7, 0, 1, 4}, {1, 2, 3, 4, 5, 6, 7}, {1, 4, 7}},
      // Two internal sections: f = 100 degrees, [100/45] = 2, [200/45] = 4.
      {"two internal sections", 30, 30, 2, 45, false, 1, 1, 1, {0, 1, 2, 4, 6}, {2, 3, 4, 5, 6, 7, 0}, {2, 4, 6, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TBareReducer b(8, 3, c.StartDeg, c.EndDeg, c.NInt);
    TTireRegionLayout l = b.R.Layout();
    const TTireRegions r = BuildTireRegions(l, c.AlphaDeg * Pi / 180, c.Reduction);
    EXPECT_EQ(r.NSectionsFront, c.Front);
    EXPECT_EQ(r.NSectionsRear, c.Rear);
    EXPECT_EQ(r.Centre, c.Centre);
    EXPECT_EQ(r.eSectionIndex, c.E);
    EXPECT_EQ(r.rSectionIndex, c.Red);
    EXPECT_EQ(r.inSections, c.In);
    EXPECT_EQ(r.inSectionFront, c.In.front());
    EXPECT_EQ(r.inSectionRear, c.In.back());
    EXPECT_EQ(int(r.inSections.size()), int(c.NInt) + 2);
    EXPECT_EQ(r.fullNodes, Nodes(3, c.E, 1, 2));
    EXPECT_EQ(r.inNodes, Nodes(3, c.In, 1, 2));
    EXPECT_EQ(r.rNodes, Nodes(3, c.Red, 1, 2));
    std::vector<int> fix;
    for (int k : c.Red) fix.insert(fix.end(), {4 * k, 4 * k + 3});
    EXPECT_EQ(r.rFixNodes, fix);
    // The reduced nodes are the region's free nodes less the interface
    // nodes, each with its place in rNodes.
    ASSERT_EQ(r.ReducedNodes.size(), r.ReducedNodeIndices.size());
    for (size_t i = 0; i < r.ReducedNodes.size(); ++i) {
      EXPECT_EQ(r.rNodes[size_t(r.ReducedNodeIndices[i])], r.ReducedNodes[i]);
      EXPECT_EQ(std::count(r.inNodes.begin(), r.inNodes.end(), r.ReducedNodes[i]), 0);
    }
    // Interface sections inside the reduced region: front, internal and
    // rear, so every interface node has a place in rNodes.
    EXPECT_EQ(r.rNodes.size() - r.ReducedNodes.size(), r.inNodes.size());
  }
}

TEST(TireModelReducer, ASmallChangeOfTheRimAngleKeepsTheRegions) {
  TBareReducer b(8, 3, 30, 30, 0);
  b.R.SetCurrentAlphaR(3 * Pi / 4);
  const std::vector<int> e = b.R.Regions.eSectionIndex;
  EXPECT_EQ(e, (std::vector<int>{2, 3, 4}));
  // 1e-5 or less: nothing moves (the angle itself stays too).
  b.R.SetCurrentAlphaR(3 * Pi / 4 + 0.99e-5);
  EXPECT_EQ(b.R.CurrentAlphaR(), 3 * Pi / 4);
  // A new angle builds them anew.
  b.R.SetCurrentAlphaR(Pi / 4);
  EXPECT_EQ(b.R.Regions.eSectionIndex, (std::vector<int>{0, 1, 2}));
  // N_int = 0: two interface sections, 2 (NS - 1) nodes, 12 (NS - 1) modes.
  EXPECT_EQ(b.R.Regions.inSections.size(), 2u);
  EXPECT_EQ(b.R.INodeCount(), 4);
  EXPECT_EQ(b.R.StaticModeCount(), 24);
  // For interface node i and component c: its coordinate index + c.
  ASSERT_EQ(b.R.InFullCoorIndices.size(), 24u);
  for (size_t i = 0; i < 4; ++i)
    for (int c = 1; c <= 6; ++c)
      EXPECT_EQ(b.R.InFullCoorIndices[6 * i + size_t(c - 1)], b.Coord[size_t(b.R.Regions.inNodes[i])] + c);
}

// A symmetric positive definite stiffness with the tire's coupling: each
// free node (section k, profile node j, 1..NS-1) couples its six
// coordinates with the neighbours of sections k +- 1 and nodes j +- 1; the
// beads are held by the rim (a larger diagonal).
std::vector<double> TireLikeStiffness(int NAlpha, int NS, unsigned Seed) {
  const int nodes = NAlpha * (NS - 1), n = 6 * nodes;
  std::vector<double> K(size_t(n) * n, 0.0);
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto id = [&](int k, int j) { return ((k + NAlpha) % NAlpha) * (NS - 1) + (j - 1); };
  for (int k = 0; k < NAlpha; ++k)
    for (int j = 1; j < NS; ++j)
      for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj) {
          if (j + dj < 1 || j + dj > NS - 1) continue;
          const int a = id(k, j), bnode = id(k + dk, j + dj);
          if (bnode > a) continue;
          for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q) {
              const int r = 6 * a + p, c = 6 * bnode + q;
              if (c > r) continue;
              const double v = 1e4 * u(rng);
              K[size_t(r) * n + c] += v;
              K[size_t(c) * n + r] = K[size_t(r) * n + c];
            }
        }
  // Diagonal dominance: positive definite.
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += std::fabs(K[size_t(r) * n + c]);
    K[size_t(r) * n + r] = s + 1e4;
  }
  return K;
}

TEST(TireModelReducer, StaticModesEqualTheDenseSolveOfTheHeldBlock) {
  // Mode i: interface coordinate i at 1, the others at 0, the rest of the
  // block in equilibrium: K_rr x_r = -K_r,ci. Both ways of solving (one
  // factorisation, one per mode) against LAPACK.
  const int n = 6 * 5 * 2;
  const std::vector<double> K = TireLikeStiffness(5, 3, 3);
  const std::vector<int> ci = {1, 2, 6, 7, 12, 55, 60};
  std::vector<char> held(size_t(n), 0);
  for (int c : ci) held[size_t(c - 1)] = 1;
  std::vector<int> free;
  for (int r = 0; r < n; ++r)
    if (!held[size_t(r)]) free.push_back(r);
  const int nf = int(free.size());
  std::vector<double> Krr(size_t(nf) * nf);
  for (int a = 0; a < nf; ++a)
    for (int b = 0; b < nf; ++b) Krr[size_t(a) * nf + b] = K[size_t(free[size_t(a)]) * n + free[size_t(b)]];
  for (const bool once : {true, false}) {
    SCOPED_TRACE(once ? "one factorisation" : "one per mode");
    std::vector<double> modes;
    std::vector<double> progress;
    ASSERT_TRUE(ComputeStaticModes(n, K, ci, once, modes, [&](double f) { progress.push_back(f); }));
    ASSERT_EQ(modes.size(), ci.size() * size_t(n));
    EXPECT_EQ(progress.size(), ci.size());
    EXPECT_EQ(progress.back(), 1.0);
    for (size_t i = 0; i < ci.size(); ++i) {
      std::vector<double> rhs(static_cast<size_t>(nf));
      for (int a = 0; a < nf; ++a) rhs[size_t(a)] = -K[size_t(free[size_t(a)]) * n + ci[i] - 1];
      const std::vector<double> x = DenseSolve(nf, Krr, rhs);
      const double* m = modes.data() + i * size_t(n);
      for (size_t j = 0; j < ci.size(); ++j) EXPECT_EQ(m[ci[j] - 1], i == j ? 1.0 : 0.0);
      double scale = 0;
      for (double v : x) scale = std::max(scale, std::fabs(v));
      for (int a = 0; a < nf; ++a) EXPECT_NEAR(m[free[size_t(a)]], x[size_t(a)], 1e-8 * std::max(scale, 1.0));
    }
  }
  // Only the lower triangle is read.
  std::vector<double> lower = K, m1, m2;
  for (int r = 0; r < n; ++r)
    for (int c = r + 1; c < n; ++c) lower[size_t(r) * n + c] = 123.0;
  ComputeStaticModes(n, K, ci, true, m1);
  ComputeStaticModes(n, lower, ci, true, m2);
  EXPECT_EQ(m1, m2);
}

// The reducer on a tire-like stiffness of the tree: the whole tire's free
// nodes, the rim held (not in the matrix), at a coordinate shift.
struct TCondensation {
  TBareReducer B;
  std::vector<double> K;
  int n;
  int Shift = 12;
  TTireModelReducer::TMatrixAccess Access(const std::vector<double>& M) {
    return [this, &M](int i, int j) { return M[size_t(i - 1 - Shift) * n + size_t(j - 1 - Shift)]; };
  }
  TCondensation(int NAlpha, int NS, double NInt) : B(NAlpha, NS, 30, 30, NInt), K(TireLikeStiffness(NAlpha, NS, 7)) {
    n = 6 * NAlpha * (NS - 1);
    B.R.ExplicitCoordinateShift = Shift;
    B.R.GSize = n + Shift + 6;
  }
};

TEST(TireModelReducer, CondensedStiffnessIsExactForInterfaceLoads) {
  // NAlpha 8, NS 3, with and without an internal interface section: loads on
  // the interface nodes alone; the condensed stiffness gives the
  // interface displacements of the full block with the rest free.
  for (const double nint : {0.0, 1.0}) {
    SCOPED_TRACE(nint);
    TCondensation c(8, 3, nint);
    TTireModelReducer& r = c.B.R;
    // The regions of the reduction process (centred on section 0) with the
    // reduced block contiguous in the tree.
    r.SetCurrentAlphaR(0.0);
    // Without a tire the mode is full simulation; the region block is found
    // from the reduced region's first and last node.
    r.GlobalCoorStart = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.front())] + 1;
    r.GlobalCoorEnd = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.back())] + 6;
    const int nb = r.ModeLength();
    ASSERT_EQ(nb, 6 * 2 * 7);
    r.gK = c.Access(c.K);
    ASSERT_TRUE(r.GetTireStaticModes(r.gK, r.Modes));
    EXPECT_TRUE(r.IsReady);
    const int m = r.StaticModeCount();
    EXPECT_EQ(r.ModeRowCount(), m + int(nint));
    r.GetReducedMatrices();
    ASSERT_EQ(r.Kin_in.size(), size_t(m) * m);
    // The block of the reduced region from the tree.
    std::vector<double> Kb(size_t(nb) * nb);
    for (int i = 0; i < nb; ++i)
      for (int j = 0; j < nb; ++j) Kb[size_t(i) * nb + j] = r.gK(r.GlobalCoorStart + i, r.GlobalCoorStart + j);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> f(static_cast<size_t>(m)), fb(size_t(nb), 0.0);
    for (int s = 0; s < m; ++s) {
      f[size_t(s)] = 100 * u(rng);
      fb[size_t(r.InerfaceCoordIndices[size_t(s)] - 1)] = f[size_t(s)];
    }
    const std::vector<double> full = DenseSolve(nb, Kb, fb);
    const std::vector<double> cond = DenseSolve(m, r.Kin_in, f);
    double scale = 0;
    for (double v : full) scale = std::max(scale, std::fabs(v));
    for (int s = 0; s < m; ++s)
      EXPECT_NEAR(cond[size_t(s)], full[size_t(r.InerfaceCoordIndices[size_t(s)] - 1)], 1e-8 * scale);
    // The condensed stiffness is symmetric.
    for (int s = 0; s < m; ++s)
      for (int l = 0; l < s; ++l)
        EXPECT_NEAR(r.Kin_in[size_t(s) * m + l], r.Kin_in[size_t(l) * m + s], 1e-8 * std::fabs(r.Kin_in[0]));
    // A mode through GetFullMode: the tree's vector with the mode at the
    // region's coordinates; an index past the static modes gives zeros.
    const std::vector<double>& fm = r.GetFullMode(3);
    ASSERT_EQ(int(fm.size()), r.GSize);
    for (int g = 1; g <= r.GSize; ++g) {
      const bool in = g >= r.GlobalCoorStart && g <= r.GlobalCoorEnd;
      EXPECT_EQ(fm[size_t(g - 1)], in ? r.Modes[size_t(2 * nb + g - r.GlobalCoorStart)] : 0.0) << g;
    }
    for (const int past : {m + 1, m + int(nint) + 5, 0}) {
      const std::vector<double>& z = r.GetFullMode(past);
      EXPECT_TRUE(std::all_of(z.begin(), z.end(), [](double v) { return v == 0; })) << past;
    }
  }
}

TEST(TireModelReducer, ARigidMotionOfRimAndInterfaceHasNoCondensedElasticForce) {
  // NAlpha 8, NS 3: the interface nodes at offsets rho_s from the rim
  // centre move with the rim's small rigid motion u_o (u_s = C(rho_s) u_o,
  // C(rho) = [[E, -rho~], [0, E]]): the condensed stiffness
  // [[Kin_in, Ko_in^T], [Ko_in, Ko_o]] stores no energy in it.
  for (const double nint : {0.0, 1.0}) {
    SCOPED_TRACE(nint);
    TCondensation c(8, 3, nint);
    TTireModelReducer& r = c.B.R;
    r.SetCurrentAlphaR(0.0);
    r.GlobalCoorStart = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.front())] + 1;
    r.GlobalCoorEnd = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.back())] + 6;
    r.gK = c.Access(c.K);
    ASSERT_TRUE(r.GetTireStaticModes(r.gK, r.Modes));
    r.GetReducedMatrices();
    const int ni = r.INodeCount(), m = 6 * ni;
    // H maps an interface node onto itself and onto no other interface node.
    for (int s = 0; s < ni; ++s)
      for (int l = 0; l < ni; ++l) {
        const std::array<double, 36> h = r.HBlock(r.Regions.InNodePlaces[size_t(l)], s);
        for (int q = 0; q < 36; ++q) EXPECT_NEAR(h[size_t(q)], (s == l && q % 7 == 0) ? 1.0 : 0.0, 1e-8);
      }
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<std::array<double, 3>> rho(static_cast<size_t>(ni));
    for (auto& p : rho) p = {0.3 * u(rng), 0.1 * u(rng), 0.3 * u(rng)};
    r.CondenseRimCoupling(rho);
    ASSERT_EQ(int(r.Ko_in.size()), ni);
    double normK = 0;
    for (double v : r.Kin_in) normK = std::max(normK, std::fabs(v));
    ASSERT_GT(normK, 0);
    for (int trial = 0; trial < 3; ++trial) {
      double uo[6];
      for (double& v : uo) v = u(rng);
      // Translations only in the first trial.
      if (trial == 0) uo[3] = uo[4] = uo[5] = 0;
      std::vector<double> ui(static_cast<size_t>(m), 0.0);
      for (int s = 0; s < ni; ++s) {
        const std::array<double, 3>& p = rho[size_t(s)];
        // C(rho) u_o = (t - rho~ w, w) = (t + w x rho, w).
        const double t[3] = {uo[0], uo[1], uo[2]}, w[3] = {uo[3], uo[4], uo[5]};
        const double wxr[3] = {w[1] * p[2] - w[2] * p[1], w[2] * p[0] - w[0] * p[2], w[0] * p[1] - w[1] * p[0]};
        for (int k = 0; k < 3; ++k) {
          ui[size_t(6 * s + k)] = t[k] + wxr[k];
          ui[size_t(6 * s + 3 + k)] = w[k];
        }
      }
      double worst = 0;
      for (int s = 0; s < ni; ++s)
        for (int a = 0; a < 6; ++a) {
          double f = 0;
          for (int l = 0; l < m; ++l) f += r.Kin_in[size_t(6 * s + a) * size_t(m) + size_t(l)] * ui[size_t(l)];
          for (int b = 0; b < 6; ++b) f += r.Ko_in[size_t(s)][size_t(6 * b + a)] * uo[b];
          worst = std::max(worst, std::fabs(f));
        }
      for (int a = 0; a < 6; ++a) {
        double f = 0;
        for (int s = 0; s < ni; ++s)
          for (int b = 0; b < 6; ++b) f += r.Ko_in[size_t(s)][size_t(6 * a + b)] * ui[size_t(6 * s + b)];
        for (int b = 0; b < 6; ++b) f += r.Ko_o[size_t(6 * a + b)] * uo[b];
        worst = std::max(worst, std::fabs(f));
      }
      EXPECT_LT(worst, 1e-8 * normK) << trial;
    }
  }
}

TEST(TireModelReducer, TheSpinModelPredictsTheStiffnessBetweenItsVelocities) {
  // A stiffness that changes with the square of the spin (centrifugal
  // terms at a fixed shape): the data at 0 and 10 rad/s predict the
  // condensation at 5 rad/s; with 0 alone the entry holds raw values.
  TCondensation c(8, 3, 0);
  TTireModelReducer& r = c.B.R;
  r.SetCurrentAlphaR(0.0);
  r.GlobalCoorStart = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.front())] + 1;
  r.GlobalCoorEnd = c.Shift + c.B.Coord[size_t(r.Regions.rNodes.back())] + 6;
  std::vector<double> K1 = TireLikeStiffness(8, 3, 11);
  const auto Kw = [&](double w) {
    std::vector<double> k = c.K;
    for (size_t i = 0; i < k.size(); ++i) k[i] += w * w * 1e-3 * K1[i];
    return k;
  };
  r.gK = c.Access(c.K);
  ASSERT_TRUE(r.GetTireStaticModes(r.gK, r.Modes));
  r.GetReducedMatrices();
  r.ClearDMatrices();
  r.WheelAngVelSet = {0, 10};
  r.dModes.resize(2);
  std::vector<std::vector<double>> kept(2);
  for (int a = 0; a < 2; ++a) {
    kept[size_t(a)] = Kw(r.WheelAngVelSet[size_t(a)]);
    const auto acc = c.Access(kept[size_t(a)]);
    ASSERT_TRUE(r.GetTireStaticModes(acc, r.dModes[size_t(a)]));
    r.DoTireReductionForAngularVelocity(a, acc);
  }
  ASSERT_EQ(r.dKin_in.size(), 2u);
  // Entry 0 (omega = 0) holds the raw condensation, here the base one.
  EXPECT_EQ(r.dKin_in[0], r.Kin_in);
  // A condensation run at 5 rad/s with the base modes.
  const std::vector<double> k5 = Kw(5);
  std::vector<double> cond5;
  r.CondenseStiffness(c.Access(k5), r.Modes, cond5);
  const std::vector<double> pred = r.PredictedKin_in(5);
  double change = 0;
  for (size_t i = 0; i < cond5.size(); ++i) change = std::max(change, std::fabs(cond5[i] - r.Kin_in[i]));
  ASSERT_GT(change, 0.0);
  for (size_t i = 0; i < cond5.size(); ++i) EXPECT_NEAR(pred[i], cond5[i], 0.01 * change);
  r.ClearDMatrices();
  EXPECT_TRUE(r.dKin_in.empty());
  EXPECT_TRUE(r.dModes.empty());
  r.ClearDMatrices();
}

TEST(TireModelReducer, ZeroModeCountsChangeNothing) {
  // NS 1: no interior profile node, no interface coordinates, no modes.
  TBareReducer b(8, 1, 30, 30, 0);
  b.R.SetCurrentAlphaR(0.0);
  EXPECT_EQ(b.R.StaticModeCount(), 0);
  std::vector<double> modes = {1, 2, 3};
  EXPECT_TRUE(b.R.GetTireStaticModes([](int, int) { return 1.0; }, modes));
  EXPECT_EQ(modes, (std::vector<double>{1, 2, 3}));
  EXPECT_FALSE(b.R.IsReady);
}

TEST(TireModelReducer, CommentsProfileAndInterfaceCoordinates) {
  TBareReducer b(8, 3, 30, 30, 0);
  b.R.SetCurrentAlphaR(0.0);
  TStringList list;
  b.R.GetCoordComments(list);
  // Full region: sections 7, 0, 1, nodes 1 and 2 of each.
  ASSERT_EQ(list.Count(), 6 * 6);
  EXPECT_EQ(list[0], "Node 30 1");
  EXPECT_EQ(list[5], "Node 30 6");
  EXPECT_EQ(list[6], "Node 31 1");
  EXPECT_EQ(list[35], "Node 7 6");
  // Every interface node's rows reach back to the lowest interface node
  // unless they reach further already: interface nodes 5, 6 (section 1,
  // coordinates 12 and 18) and 29, 30 (section 7, 84 and 90).
  std::vector<int> values(96);
  for (int c = 0; c < 96; ++c) values[size_t(c)] = std::max(1, c + 1 - 8);
  b.R.SetInterfaceProfile(values);
  for (int c = 0; c < 96; ++c) {
    // Node 6's rows already reach further back (to 11): kept.
    const bool reaches = c >= 84;
    EXPECT_EQ(values[size_t(c)], reaches ? 13 : std::max(1, c + 1 - 8)) << c;
  }
  b.R.inCoordStart1 = 1;
  b.R.inCoordEnd1 = 12;
  b.R.inCoordStart2 = 25;
  b.R.inCoordEnd2 = 36;
  for (const auto& [i, in] : std::vector<std::pair<int, bool>>{{0, false}, {1, true}, {12, true}, {13, false},
                                                               {24, false}, {25, true}, {36, true}, {37, false}})
    EXPECT_EQ(b.R.IsInterfaceCoordinate(i), in) << i;
}

// A tire (H, Np, NAlpha, m, Ix, Iy) on its rim, as the tire tests make it.
struct TTire {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;
  TTire(const std::vector<std::string>& Values, bool Rigid) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire7");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Values.size(); ++i) p.SetParameterEx(int(i), Values[i]);
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    if (!Rigid) Tire->SetRigidTireConnection(false);
    Tire->RefreshExpressions(false);
    Tire->Init();
  }
  ~TTire() {
    Tire.reset();
    delete Inp;
  }
};

TEST(TireModelReducer, TheReductionProcessSwitchesTheFullRegionOff) {
  // NAlpha 8, NS 3, 30 degrees a side: sections 7, 0, 1 are the full
  // region; section 0's inner nodes are off and so are the two element
  // rings beside it. The reduced region keeps the other six rings, so its
  // mass is 6/8 of the shell's.
  TTire f({"0.01", "3", "8", "20", "1", "1"}, true);
  TANCFTire& t = *f.Tire;
  ASSERT_TRUE(t.Reducer);
  TTireModelReducer& r = *t.Reducer;
  EXPECT_EQ(r.NAlpha(), 8);
  EXPECT_EQ(r.NS(), 3);
  ASSERT_TRUE(t.SetTireModelMode(tmmReductionProcess));
  EXPECT_EQ(r.TireModelMode(), tmmReductionProcess);
  EXPECT_TRUE(f.Messages.Shown.empty());
  EXPECT_EQ(r.Regions.eSectionIndex, (std::vector<int>{7, 0, 1}));
  for (int n = 0; n < int(t.Nodes.size()); ++n) {
    const int k = n / 4, j = n % 4;
    EXPECT_EQ(t.Nodes[size_t(n)].Active, !(k == 0 && (j == 1 || j == 2))) << n;
  }
  EXPECT_EQ(r.rElements.size(), size_t(6 * 3));
  const double shell = t.TANCFSR::GetTotalMass();
  ASSERT_GT(shell, 0.0);
  EXPECT_NEAR(r.ReducedMass(), shell * 6 / 8, 1e-12 * shell);
  // The block of the reduced region: sections 1 .. 7, two free nodes each.
  EXPECT_EQ(r.GlobalCoorStart, t.Nodes[5].CoordIndex + 1);
  EXPECT_EQ(r.GlobalCoorEnd, t.Nodes[30].CoordIndex + 6);
  EXPECT_EQ(r.ModeLength(), 6 * 2 * 7);
  // Back to full simulation: every node and element on again.
  ASSERT_TRUE(t.SetTireModelMode(tmmFullSimulation));
  for (const TANCFNode& n : t.Nodes) EXPECT_TRUE(n.Active);
  for (const auto& e : t.Elements) EXPECT_TRUE(e->Enabled());
}

TEST(TireModelReducer, AStaticModeIsShownAsADisplacementAPersonSees) {
  // A static mode is 1 at its interface coordinate while its angles reach
  // some ten per metre; the animation gets it scaled so that its largest
  // node translation is an eighth of the tire's radius, unless a turn would
  // then pass 0.5 rad (the elements' frames would fail): then the largest
  // turn is 0.5 rad. Modes not computed or all zero get 0.
  TTire f({"0.01", "3", "8", "20", "1", "1"}, true);
  TANCFTire& t = *f.Tire;
  ASSERT_TRUE(t.SetTireModelMode(tmmReductionProcess));
  TTireModelReducer& r = *t.Reducer;
  const int n = r.ModeLength();
  ASSERT_EQ(n % 6, 0);
  double R = 0;
  for (const TANCFNode& nd : t.Nodes) R = std::max(R, nd.LocalPosition.abs());
  ASSERT_GT(R, 0.0);
  struct TCase {
    const char* Name;
    double Translation, Turn, Scale;
  };
  const TCase cases[] = {{"a translation's mode", 1.0, 0.5 / R, R / 8},
                         {"turns that would pass 0.5 rad", 1.0, 8.0 / R, 0.5 / (8.0 / R)},
                         {"a turn's mode (no translation)", 0.0, 1.0, 0.5},
                         {"all zero", 0.0, 0.0, 0.0}};
  r.OldModesCount = int(std::size(cases));
  r.Modes.assign(size_t(r.OldModesCount) * size_t(n), 0.0);
  for (int m = 0; m < r.OldModesCount; ++m) {
    // The largest entries on the second node of the region, the others
    // smaller and of both signs.
    double* row = r.Modes.data() + size_t(m) * size_t(n);
    for (int c = 0; c < n; ++c) row[c] = (c % 6 < 3 ? cases[m].Translation : cases[m].Turn) * (c % 2 ? -0.3 : 0.2);
    for (int c = 6; c < 12; ++c) row[c] = (c % 6 < 3 ? -cases[m].Translation : cases[m].Turn);
  }
  for (int m = 0; m < r.OldModesCount; ++m)
    EXPECT_NEAR(StaticModeDisplayScale(t, m + 1), cases[m].Scale, 1e-12 * R) << cases[m].Name;
  EXPECT_EQ(StaticModeDisplayScale(t, 0), 0.0);
  EXPECT_EQ(StaticModeDisplayScale(t, r.OldModesCount + 1), 0.0);
  ASSERT_TRUE(t.SetTireModelMode(tmmFullSimulation));
}

// The tire's undeformed shape moved rigidly by x -> Rm + Q x from its
// default place: rim, nodes and element frames.
void PlaceTire(TANCFTire& t, const TVector3& Rm, const TMatrix3& Q) {
  t.SetDefaultFramePosition();
  const TVector3 Rd = t.R0Frame;
  const TMatrix3 Ad = t.A0Frame;
  const TMatrix3 A = Q * Ad;
  t.Ri0 = Rm + Q * Rd;
  t.Ai0 = A.T();
  t.Vi0 = t.Omi0 = t.Acc0 = t.Eps0 = TVector3(0.0);
  t.Ri0Presented = t.Ai0Presented = t.Vi0Presented = t.Omi0Presented = t.Wi0Presented = t.Ei0Presented = true;
  std::fill(t.bV.begin(), t.bV.end(), 0.0);
  for (TANCFNode& n : t.Nodes) {
    if (n.RigidBody || n.CoordIndex < 0) continue;
    const TVector3 p = t.Ri0 + A * n.LocalPosition;
    const TVector3 a = A.GetAnglesVector(n.AnglesType);
    for (int k = 0; k < 3; ++k) {
      t.bX[size_t(n.CoordIndex + k)] = p._[k + 1];
      t.bX[size_t(n.CoordIndex + 3 + k)] = a._[k + 1];
    }
  }
  for (TANCFNode& n : t.Nodes) n.ComputeKinematics();
  for (auto& e : t.Elements) e->AbsoluteToCB(true);
}

TMatrix3 Outer(const TVector3& a, const TVector3& b) {
  TMatrix3 m;
  m.is_v_vT(a, b);
  return m;
}

TMatrix3 Tilde(const TVector3& v) {
  TMatrix3 m;
  m.is_tilda(v);
  return m;
}

TEST(TireModelReducer, TheCondensedMassAndWeightAreThoseOfTheReducedRegionMovingRigidly) {
  // Interface nodes and rim moving together as one rigid body (u_s =
  // C(rho_s) u_o): the condensed mass [[Min_in, Mo_in^T], [Mo_in, Mo_o]]
  // contracted with the C(rho_s) is the rigid-body mass of the reduced
  // region's elements about the rim centre, [[m E, -m c~], [m c~, I_O]], and
  // the condensed weight per unit gravity is (m E, m c~) (m c~ g the moment of
  // the weight about the rim centre), in frame r. The elements' own centres
  // of mass and inertia tensors give the expected values. The tire at its
  // default place and moved and turned off the axes; the stiffness that
  // makes the static modes is any tire-like one (the rigid motion does not
  // depend on the modes).
  struct TPose {
    const char* Name;
    TVector3 R;
    TMatrix3 Q;
  };
  TMatrix3 turned = TMatrix3::rot(2, 0.7) * TMatrix3::rot(1, 0.2) * TMatrix3::rot(3, -0.4);
  for (const TPose& pose : {TPose{"at its place", TVector3(0.0), TMatrix3(1.0)},
                            TPose{"moved and turned", TVector3(0.4, -1.1, 0.9), turned}}) {
    SCOPED_TRACE(pose.Name);
    TTire f({"0.01", "3", "8", "20", "1", "1"}, true);
    TANCFTire& t = *f.Tire;
    PlaceTire(t, pose.R, pose.Q);
    // The rim's angle coordinate two sections and a little on: frame r is
    // the rim frame turned back by two sections.
    if (pose.R.abs() > 0) t.bX.back() = 2 * (2 * Pi / 8) + 0.01;
    ASSERT_TRUE(t.SetTireModelMode(tmmReductionProcess));
    if (pose.R.abs() > 0) EXPECT_NEAR(t.Reducer->CurrentAlphaR(), Pi / 2, 1e-15);
    TTireModelReducer& r = *t.Reducer;
    const int nk = 6 * 8 * 2;
    const std::vector<double> K = TireLikeStiffness(8, 3, 5);
    r.gK = [&K, nk](int i, int j) { return i <= nk && j <= nk ? K[size_t(i - 1) * nk + size_t(j - 1)] : 0.0; };
    ASSERT_TRUE(r.GetTireStaticModes(r.gK, r.Modes));
    r.GetReducedMatrices();
    // Frame r: the rim frame turned back about its axis 2 by CurrentAlphaR.
    const TMatrix3 Ar0 = TMatrix3::rot(2, r.CurrentAlphaR()).mul(t.Ai0);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(r.Ar0._[i][j], Ar0._[i][j], 1e-15);
    // The reduced region as rigid bodies: mass, first moment and inertia
    // about the rim centre, frame r.
    double m = 0;
    TVector3 mc(0.0);
    TMatrix3 IO(0.0);
    const TMatrix3 E(1.0);
    for (int e : r.rElements) {
      const TCustomANCFElement& el = *t.Elements[size_t(e)];
      const TANCFElementTemplate& tp = *el.ETemplate();
      const TMatrix3 arf = Ar0 * el.A0f;
      const TVector3 c = Ar0 * (el.Rf - t.Ri0) + arf * tp.roc;
      // The template's inertia is about the frame's origin: moved to the
      // centre of mass, turned, moved to the rim centre.
      const TMatrix3 Ic = tp.ITensor - (E * tp.roc.mul(tp.roc) - Outer(tp.roc, tp.roc)) * tp.Mass;
      IO += arf * Ic * arf.T() + (E * c.mul(c) - Outer(c, c)) * tp.Mass;
      m += tp.Mass;
      mc += c * tp.Mass;
    }
    ASSERT_GT(m, 0.0);
    EXPECT_NEAR(r.ReducedMass(), m, 1e-12 * m);
    const int ni = r.INodeCount(), nm = 6 * ni;
    ASSERT_EQ(r.Min_in.size(), size_t(nm) * nm);
    std::vector<numerics::TMatrix6x6> C(static_cast<size_t>(ni));
    for (int s = 0; s < ni; ++s) C[size_t(s)].Is_C(Ar0 * (t.Nodes[size_t(r.Regions.inNodes[size_t(s)])].Position - t.Ri0));
    const auto block = [](const std::array<double, 36>& a) {
      numerics::TMatrix6x6 b;
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) b.Block(i / 3 + 1, j / 3 + 1)._[i % 3 + 1][j % 3 + 1] = a[size_t(6 * i + j)];
      return b;
    };
    numerics::TMatrix6x6 M = block(r.Mo_o);
    for (int s = 0; s < ni; ++s) {
      const numerics::TMatrix6x6 oc = block(r.Mo_in[size_t(s)]).mul(C[size_t(s)]);
      M.is_self_add(oc);
      M.is_self_add(oc.T());
      for (int l = 0; l < ni; ++l) {
        std::array<double, 36> a{};
        for (int i = 0; i < 6; ++i)
          for (int j = 0; j < 6; ++j) a[size_t(6 * i + j)] = r.Min_in[size_t(6 * s + i) * nm + size_t(6 * l + j)];
        M.is_self_add(C[size_t(s)].T().mul(block(a)).mul(C[size_t(l)]));
      }
    }
    const TMatrix3 mcT = Tilde(mc);
    const double R0 = 0.3, tolM = 1e-10 * m, tolS = 1e-10 * m * R0, tolI = 1e-10 * m * R0 * R0;
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(M.m11._[i][j], i == j ? m : 0.0, tolM) << i << j;
        EXPECT_NEAR(M.m12._[i][j], -mcT._[i][j], tolS) << i << j;
        EXPECT_NEAR(M.m21._[i][j], mcT._[i][j], tolS) << i << j;
        EXPECT_NEAR(M.m22._[i][j], IO._[i][j], tolI) << i << j;
      }
    // The condensed stiffness in frame r stores no energy in the same rigid
    // motion: the forces on interface nodes and rim vanish.
    double normK = 0;
    for (double v : r.Kin_in) normK = std::max(normK, std::fabs(v));
    ASSERT_GT(normK, 0.0);
    for (int a = 1; a <= 6; ++a) {
      numerics::TVector6 uo(0.0);
      uo[a] = 1;
      std::vector<numerics::TVector6> us(static_cast<size_t>(ni));
      for (int s = 0; s < ni; ++s) us[size_t(s)] = C[size_t(s)].MultByVector6(uo);
      double worst = 0;
      numerics::TVector6 fo = block(r.Ko_o).MultByVector6(uo);
      for (int s = 0; s < ni; ++s) {
        numerics::TVector6 fs = block(r.Ko_in[size_t(s)]).T().MultByVector6(uo);
        for (int l = 0; l < ni; ++l) {
          std::array<double, 36> k{};
          for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) k[size_t(6 * i + j)] = r.Kin_in[size_t(6 * s + i) * nm + size_t(6 * l + j)];
          fs = fs + block(k).MultByVector6(us[size_t(l)]);
        }
        fo = fo + block(r.Ko_in[size_t(s)]).MultByVector6(us[size_t(s)]);
        for (int i = 1; i <= 6; ++i) worst = std::max(worst, std::fabs(fs[i]));
      }
      for (int i = 1; i <= 6; ++i) worst = std::max(worst, std::fabs(fo[i]));
      EXPECT_LT(worst, 1e-8 * normK) << "rigid motion " << a;
    }
    // The weight: top (sum Gr) and bottom (sum rho~ Gr + Gp) of the
    // generalized force of the rigid motion per unit gravity.
    TMatrix3 top(0.0), bottom(0.0);
    const auto m3 = [](const std::array<double, 9>& a) {
      TMatrix3 b(0.0);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) b._[i + 1][j + 1] = a[size_t(3 * i + j)];
      return b;
    };
    top += m3(r.Gr_o);
    bottom += m3(r.Gp_o);
    for (int s = 0; s < ni; ++s) {
      top += m3(r.Gr_in[size_t(s)]);
      bottom += C[size_t(s)].T().m21 * m3(r.Gr_in[size_t(s)]) + m3(r.Gp_in[size_t(s)]);
    }
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) {
        EXPECT_NEAR(top._[i][j], i == j ? m : 0.0, tolM) << i << j;
        EXPECT_NEAR(bottom._[i][j], mcT._[i][j], tolS) << i << j;
      }
  }
}

TEST(TireModelReducer, AnElasticallyCoupledTireIsRefusedByName) {
  TTire f({"0.01", "3", "8", "20", "1", "1"}, false);
  TANCFTire& t = *f.Tire;
  EXPECT_FALSE(t.SetTireModelMode(tmmReductionProcess));
  EXPECT_EQ(t.TireModelMode(), tmmFullSimulation);
  ASSERT_EQ(f.Messages.Shown.size(), 1u);
  EXPECT_NE(f.Messages.Shown[0].Text.find("Tire7"), std::string::npos) << f.Messages.Shown[0].Text;
  std::string why;
  EXPECT_FALSE(TireCanBeReduced(t, why));
  EXPECT_NE(why.find("Tire7"), std::string::npos);
  for (const TANCFNode& n : t.Nodes) EXPECT_TRUE(n.Active);
}

}  // namespace
