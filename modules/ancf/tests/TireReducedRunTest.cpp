// The reduced tire in a run, on a small tire (8 sections of 3 profile
// elements) condensed with a tire-like stiffness: the coordinates of reduced
// simulation, the forces of the reduced region against the finite
// differences of the condensed system matrix, the step end's history and
// region moves over a turn of the wheel, the step controls, the
// element-parallel mode and the edit of the rim angle before a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "modules/ancf/tests/TireReducedTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

const double Pi = 3.14159265358979323846;
const int NA = CondensedNA, NSE = CondensedNS;
const double SectionStep = 2 * Pi / NA;

}  // namespace

TEST(TireReducedRun, TheReducedTireKeepsTheFullRegionsCoordinatesAndTheRims) {
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(r.IsReady);
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  EXPECT_TRUE(f.Messages.Shown.empty());
  // Sections 7, 0, 1 with two free nodes each: 36 node coordinates, then
  // the rim's six.
  EXPECT_EQ(r.Regions.eSectionIndex, (std::vector<int>{7, 0, 1}));
  ASSERT_EQ(r.Regions.fullNodes.size(), 6u);
  EXPECT_EQ(t.GetVarCount(), 42);
  EXPECT_EQ(int(t.bX.size()), 42);
  EXPECT_EQ(t.RimBody->CoorIndex, 36);
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(t.Nodes[size_t(r.Regions.fullNodes[k])].CoordIndex, int(6 * k));
  // The rear interface section first, the front one last.
  EXPECT_EQ(r.inCoordStart1, 1);
  EXPECT_EQ(r.inCoordEnd1, 12);
  EXPECT_EQ(r.inCoordStart2, 25);
  EXPECT_EQ(r.inCoordEnd2, 36);
  struct TNodeCase {
    int Coord;
    int Node;  // -1: none
  };
  for (const TNodeCase c : {TNodeCase{0, -1}, TNodeCase{1, 29}, TNodeCase{6, 29}, TNodeCase{7, 30}, TNodeCase{13, 1},
                            TNodeCase{36, 6}, TNodeCase{37, -1}, TNodeCase{43, -1}}) {
    const TANCFNode* nd = t.NodeByCoord(c.Coord);
    EXPECT_EQ(nd ? nd->Index : -1, c.Node) << c.Coord;
  }
  TStringList comments;
  t.GetCoordComments(comments);
  ASSERT_EQ(comments.Count(), 42);
  EXPECT_EQ(comments[0], "Node 30 1");
  EXPECT_EQ(comments[35], "Node 7 6");
  // The reduced region's nodes are off and their elements too; back in
  // full simulation every node has its coordinates again.
  EXPECT_FALSE(t.Nodes[size_t(4 * 4 + 1)].Active);
  ASSERT_TRUE(t.SetTireModelMode(tmmFullSimulation));
  EXPECT_EQ(t.GetVarCount(), 6 * (NA * (NSE - 1) + 1));
  for (const TANCFNode& n : t.Nodes)
    if (!n.RigidBody) EXPECT_EQ(n.CoordIndex, 6 * ((n.Index / 4) * 2 + n.Index % 4 - 1)) << n.Index;
}

TEST(TireReducedRun, TheReducedForcesAreTheDerivativeOfTheCondensedSystemMatrix) {
  // The reduced region's forces on the interface nodes and the rim, as the
  // rim and the interface nodes move, against the stiffness part of the
  // condensed system matrix turned into node coordinates: central
  // differences of the forces at a rigid placement of the tire (no elastic
  // force, so the turning matrices' own derivatives contribute nothing).
  // The placement turns the rim off the axes and a quarter section about
  // the wheel axis; the interface nodes' frames differ from the rim's.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0.1, -0.2, 0.05, 0.3, -0.2, 0.25 * SectionStep});
  const std::vector<double> x0(t.bX.begin(), t.bX.end());
  const int n = int(x0.size());
  const std::vector<double> g0 = ReducedForces(t, x0);
  for (int i = 0; i < n; ++i) EXPECT_LT(std::fabs(g0[size_t(i)]), 1e-8 * f.NormK) << i;
  // Stiffness alone: the condensed mass out, weight 1.
  std::fill(r.Min_in.begin(), r.Min_in.end(), 0.0);
  for (auto& b : r.Mo_in) b.fill(0.0);
  r.Mo_o.fill(0.0);
  r.StiffnessWeight = 1;
  ReducedForces(t, x0);
  r.ComputeSystemMatrices(true);
  std::vector<std::vector<double>> rows(size_t(n), std::vector<double>(size_t(n), 0.0));
  std::vector<numerics::VectRPtr> ptr;
  for (auto& row : rows) ptr.push_back(numerics::VectRPtr(row.data()));
  r.AddMassMatrix(numerics::MatrRPtr(ptr.data()));
  double scale = 0;
  for (const auto& row : rows)
    for (double v : row) scale = std::max(scale, std::fabs(v));
  ASSERT_GT(scale, 0.0);
  const double h = 1e-6;
  int columns = 0;
  for (int j = 1; j <= n; ++j) {
    if (!r.IsInterfaceCoordinate(j) && !t.IsRimCoordinate(j)) continue;
    std::vector<double> xp = x0, xm = x0;
    xp[size_t(j - 1)] += h;
    xm[size_t(j - 1)] -= h;
    const std::vector<double> gp = ReducedForces(t, xp), gm = ReducedForces(t, xm);
    ++columns;
    for (int i = 1; i <= n; ++i) {
      const double fd = (gp[size_t(i - 1)] - gm[size_t(i - 1)]) / (2 * h);
      const double m = i >= j ? rows[size_t(i - 1)][size_t(j - 1)] : rows[size_t(j - 1)][size_t(i - 1)];
      EXPECT_NEAR(fd, m, 1e-6 * scale) << "row " << i << " column " << j;
    }
  }
  EXPECT_EQ(columns, 24 + 6);
}

TEST(TireReducedRun, AnInterfaceNodesTurnIsMeasuredInFrameR) {
  // A small turn of one interface node by eps about a global axis w, the
  // rest of the tire rigidly placed: its displacement from the reference is
  // a pure rotation, Ar0 w eps in frame r (to second order in eps), and
  // every other interface node stays at zero.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0.02, 0.01, -0.03, 0.4, 0.1, 0.2 * SectionStep});
  const int s = 3;
  TANCFNode& nd = t.Nodes[size_t(r.Regions.inNodes[s])];
  const TVector3 w = TVector3(0.3, -0.5, 0.8) * (1 / std::sqrt(0.98));
  const double eps = 1e-5;
  const TMatrix3 turned = TMatrix3::rot(w, eps).mul(nd.Orientation);
  const TVector3 a = turned.GetAnglesVector(nd.AnglesType);
  for (int k = 0; k < 3; ++k) t.bX[size_t(nd.CoordIndex + 3 + k)] = a._[k + 1];
  ReducedForces(t, t.bX);
  const TVector3 expected = r.Ar0 * w * eps;
  for (int i = 0; i < int(r.dh_in.size()); ++i)
    for (int c = 1; c <= 6; ++c) {
      const double want = i == s && c > 3 ? expected._[c - 3] : 0.0;
      EXPECT_NEAR(r.dh_in[size_t(i)][c], want, 1e-9 * eps + 1e-12) << i << " " << c;
    }
}

TEST(TireReducedRun, TheStepEndKeepsTheHistoryAndMovesTheRegionsOncePerSection) {
  // No simulation subsystem: the tire's own arrays stand for the current
  // state. Cases: a wheel at rest keeps its regions and shifts its levels;
  // a step increase exchanges levels 2 and 3 instead; a full turn in
  // quarter sections moves the regions once per section, every section
  // becoming the centre once; a node leaving the reduced region takes up
  // the place where the reducer had put it.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0, 0, 0, 0, 0, 0});
  r.SimulationStart(true);
  ASSERT_TRUE(r.History.Allocated());
  EXPECT_EQ(int(r.History.X[0].size()), t.GetFullVarCount());
  EXPECT_EQ(r.OmegaIndex, -1);
  const std::vector<int> full = r.Regions.fullNodes;
  // At rest: the levels shift, the regions stay.
  for (int step = 0; step < 3; ++step) r.SingleStepEnd();
  EXPECT_EQ(r.Regions.fullNodes, full);
  // A reduced node's entries, marked per level, then a step increase.
  const int g = r.GlobalNodeCoordIndices[size_t(r.Regions.ReducedNodes[2])];
  for (int l = 0; l < 4; ++l) r.History.X[size_t(l)][size_t(g)] = 100 + l;
  r.DoStepIncrease();
  r.SingleStepEnd();
  EXPECT_EQ(r.History.X[1][size_t(g)], 101);
  EXPECT_EQ(r.History.X[2][size_t(g)], 103);
  EXPECT_EQ(r.History.X[3][size_t(g)], 102);
  EXPECT_FALSE(r.History.StepIncreased);
  r.SingleStepEnd();
  EXPECT_EQ(r.History.X[2][size_t(g)], 101);
  EXPECT_EQ(r.History.X[3][size_t(g)], 103);
  // A turn in quarter sections.
  std::set<int> centres{r.Regions.Centre};
  int moves = 0;
  double worstPlace = 0;
  for (int q = 1; q <= 4 * NA; ++q) {
    const double phi = (q + 0.01) * SectionStep / 4;
    const double before = r.CurrentAlphaR();
    // The nodes that will enter the full region where the reducer had them.
    std::vector<TVector3> places(t.Nodes.size());
    RigidState(t, {0, 0, 0, 0, 0, phi});
    r.ComputeRimFrame();
    r.ComputeInNodesKinematics();
    r.ComputeReducedNodePositions();
    for (const TANCFNode& nd : t.Nodes) places[size_t(nd.Index)] = nd.Position;
    r.SingleStepEnd();
    if (r.CurrentAlphaR() != before) {
      ++moves;
      centres.insert(r.Regions.Centre);
      for (int n : r.Regions.fullNodes)
        worstPlace = std::max(worstPlace, (t.Nodes[size_t(n)].Position - places[size_t(n)]).abs());
    }
  }
  EXPECT_EQ(moves, NA);
  EXPECT_EQ(int(centres.size()), NA);
  EXPECT_LT(worstPlace, 1e-12);
  r.SimulationStart(false);
  EXPECT_FALSE(r.History.Allocated());
}

TEST(TireReducedRun, HalvingTheStepInterpolatesTheReducedNodesHistory) {
  // Levels 0, 1, 2 of a reduced node holding a quadratic in time: after the
  // halving level 1 is its value at the middle of the last step (weights
  // 0.375, 0.75, -0.125), level 2 the old level 1.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0, 0, 0, 0, 0, 0});
  r.SimulationStart(true);
  const auto fq = [](double tm, int i) { return (2 + i) * tm * tm - 0.5 * tm + i; };
  const double t0 = 0.37, h = 0.002;
  const int g = r.GlobalNodeCoordIndices[size_t(r.Regions.ReducedNodes[0])];
  for (int l = 0; l < 3; ++l)
    for (int i = 0; i < 6; ++i) {
      r.History.X[size_t(l)][size_t(g + i)] = fq(t0 - l * h, i);
      r.History.V[size_t(l)][size_t(g + i)] = -fq(t0 - l * h, i);
    }
  r.DoInterpolation();
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(r.History.X[1][size_t(g + i)], fq(t0 - h / 2, i), 1e-14 * (1 + std::fabs(fq(t0, i))));
    EXPECT_NEAR(r.History.V[1][size_t(g + i)], -fq(t0 - h / 2, i), 1e-14 * (1 + std::fabs(fq(t0, i))));
    EXPECT_EQ(r.History.X[2][size_t(g + i)], fq(t0 - h, i));
  }
  r.SimulationStart(false);
}

TEST(TireReducedRun, TheElementParallelModeKeepsForcesInGlobalComponents) {
  // The same deformed state in both solver modes: the interface nodes'
  // translational forces agree, the rotational ones differ by the node's
  // angle-rate matrix (B times the global moment), the rim's by its own.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0.01, 0, 0, 0.2, 0.1, 0.1});
  std::vector<double> x(t.bX.begin(), t.bX.end());
  for (int i = 0; i < 36; ++i) x[size_t(i)] += 1e-3 * std::sin(1.7 * i);
  const int old = sim::IntegrationMethod;
  sim::IntegrationMethod = 9;
  ReducedForces(t, x);
  const std::vector<TVector6> global = r.QinNode;
  const TVector6 rimGlobal = r.QRim;
  sim::IntegrationMethod = 5;
  ReducedForces(t, x);
  sim::IntegrationMethod = old;
  double scale = 0;
  for (const TVector6& q : global) scale = std::max(scale, q.abs());
  ASSERT_GT(scale, 0.0);
  for (size_t k = 0; k < global.size(); ++k) {
    const TMatrix3& B = t.Nodes[size_t(r.Regions.inNodes[k])].B;
    EXPECT_LT((r.QinNode[k].t - global[k].t).abs(), 1e-12 * scale) << k;
    EXPECT_LT((r.QinNode[k].r - B * global[k].r).abs(), 1e-12 * scale) << k;
  }
  EXPECT_LT((r.QRim.r - t.RimBody->rB_T * rimGlobal.r).abs(), 1e-12 * scale);
}

TEST(TireReducedRun, AnEditedRimAngleMovesTheRegionsBeforeTheRun) {
  // Outside a run the rim angle edited by a section and a half: the
  // regions follow (the centre two sections on), and the nodes keep the
  // places they had; an edit of less than a thousandth changes nothing.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  RigidState(t, {0, 0, 0, 0, 0, 0});
  t.LoadReducedStateForDrawing();
  std::vector<TVector3> places;
  for (const TANCFNode& nd : t.Nodes) places.push_back(nd.Position);
  t.bX.back() = 0.0005;
  EXPECT_FALSE(t.OnCoordinateChanged());
  EXPECT_EQ(r.Regions.Centre, 0);
  // The wheel turned about its axis by 1.6 sections: its nodes turned
  // with it.
  RigidState(t, {0, 0, 0, 0, 0, 1.6 * SectionStep});
  t.LoadReducedStateForDrawing();
  places.clear();
  for (const TANCFNode& nd : t.Nodes) places.push_back(nd.Position);
  EXPECT_TRUE(t.OnCoordinateChanged());
  EXPECT_EQ(r.Regions.Centre, 2);
  EXPECT_EQ(r.Regions.eSectionIndex, (std::vector<int>{1, 2, 3}));
  double worst = 0;
  for (int n : r.Regions.fullNodes) worst = std::max(worst, (t.Nodes[size_t(n)].Position - places[size_t(n)]).abs());
  EXPECT_LT(worst, 1e-12);
}

namespace {

double MaxAbs(const TMatrix6x6& m) {
  double x = 0;
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) x = std::max(x, std::fabs(m.Block(i / 3 + 1, j / 3 + 1)._[i % 3 + 1][j % 3 + 1]));
  return x;
}

}  // namespace

TEST(TireReducedRun, TheSpinCorrectionOfHIsTheStaticModesDerivativeInTheSquaredSpin) {
  // The stiffness of the tire turning at omega taken as K0 + omega^2 K1:
  // the condensation at 0 and at a small omega keeps per velocity the
  // sensitivity (H(omega) - H) / omega^2 of the static modes' blocks, which
  // equals dH/d(omega^2) by central differences of the modes of
  // K0 +- eps K1 (to the secant's O(omega^2)). A reduced node placed with
  // H + Omega^2 dH at a larger spin lies where the modes of that spin put
  // it to second order: far closer than with H alone.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  ASSERT_TRUE(t.SetTireModelMode(tmmReductionProcess));
  const int nk = 6 * NA * (NSE - 1);
  const std::vector<double> K1 = RingStiffness(NA, NSE, 9);
  const auto stiffness = [&](double w2) {
    return [&f, &K1, nk, w2](int i, int j) {
      return i <= nk && j <= nk ? f.K[size_t(i - 1) * nk + size_t(j - 1)] + w2 * 1e-2 * K1[size_t(i - 1) * nk + size_t(j - 1)]
                                : 0.0;
    };
  };
  const double w1 = 0.1;
  r.WheelAngVelSet = {0, w1};
  r.dModes.assign(2, {});
  for (int a = 0; a < 2; ++a) {
    const TTireModelReducer::TMatrixAccess k = stiffness(r.WheelAngVelSet[size_t(a)] * r.WheelAngVelSet[size_t(a)]);
    ASSERT_TRUE(r.GetTireStaticModes(k, r.dModes[size_t(a)]));
    r.DoTireReductionForAngularVelocity(a, k);
  }
  const int nr = int(r.Regions.rNodes.size()), ni = int(r.Regions.inNodes.size());
  ASSERT_EQ(r.dHMatr.size(), 2u);
  ASSERT_EQ(r.dHMatr[1].size(), size_t(nr) * size_t(ni));
  // At omega 0 the raw blocks: the base ones.
  double raw = 0;
  for (size_t i = 0; i < r.HMatr.size(); ++i) raw = std::max(raw, MaxAbs(r.dHMatr[0][i].sub(r.HMatr[i])));
  EXPECT_LT(raw, 1e-14);
  const double eps = 1e-3;
  std::vector<double> mp, mm;
  ASSERT_TRUE(r.GetTireStaticModes(stiffness(eps), mp));
  ASSERT_TRUE(r.GetTireStaticModes(stiffness(-eps), mm));
  double worst = 0, largest = 0;
  for (int i = 0; i < nr; ++i)
    for (int s = 0; s < ni; ++s) {
      const TMatrix6x6 d = r.HBlockR(i, s, &mp).sub(r.HBlockR(i, s, &mm)).mul_r(1 / (2 * eps));
      largest = std::max(largest, MaxAbs(d));
      worst = std::max(worst, MaxAbs(r.dHMatr[1][size_t(i) * ni + size_t(s)].sub(d)));
    }
  EXPECT_GT(largest, 1e-4);
  EXPECT_LT(worst, 1e-3 * largest) << "largest " << largest;
  // A reduced node at spin W for interface displacements dh.
  const double W = 0.5;
  std::vector<double> mw;
  ASSERT_TRUE(r.GetTireStaticModes(stiffness(W * W), mw));
  r.HMatr.assign(r.HMatr.size(), TMatrix6x6());
  for (int i = 0; i < nr; ++i)
    for (int s = 0; s < ni; ++s) r.HMatr[size_t(i) * ni + size_t(s)] = r.HBlockR(i, s);
  r.dh_in.assign(size_t(ni), TVector6(0.0));
  for (int s = 0; s < ni; ++s)
    for (int c = 1; c <= 6; ++c) r.dh_in[size_t(s)][c] = 1e-3 * std::sin(1.7 * (6 * s + c));
  r.RefreshFrame();
  r.OmegaIndex = 1;
  r.Omega2 = W * W;
  const int place = r.Regions.ReducedNodeIndices[size_t(nr / 3)], n = r.Regions.rNodes[size_t(place)];
  TVector6 u(0.0);
  for (int s = 0; s < ni; ++s) {
    const TVector6 v = r.HBlockR(place, s, &mw).mul_v(r.dh_in[size_t(s)]);
    u.t += v.t;
  }
  const TVector3 exact = r.rRimBody + r.A0r * u.t + t.GetAi0Body().T_mul(r.ReferenceOffset(n));
  r.CorrectHMatr = false;
  r.ComputeReducedNodePosition(place, nullptr);
  const double plain = (t.Nodes[size_t(n)].Position - exact).abs();
  r.CorrectHMatr = true;
  r.ComputeReducedNodePosition(place, nullptr);
  const double corrected = (t.Nodes[size_t(n)].Position - exact).abs();
  EXPECT_GT(plain, 0);
  EXPECT_LT(corrected, 0.05 * plain) << "plain " << plain;
  r.OmegaIndex = -1;
  t.SetTireModelMode(tmmFullSimulation);
}

TEST(TireReducedRun, TheFullRegionFollowsTheRimSoThatNoRimAngleTakesItOffTheRoad) {
  // This tire's first section lies at the bottom of its own frame, over the
  // road (the plane z below). The full region lies about the section the
  // rim angle names, which stays where section 0 was at rim angle 0: under
  // any turn of the rim (about its axis, with any heading and a moderate
  // lean) the region stays within its own reach of the road and the
  // reduced run is not refused. What is refused, a tire
  // built with its first section away from the road, needs the subsystem's
  // placement: zqrun's check of the samples shows it.
  TCondensedTire f;
  TANCFTire& t = *f.Tire;
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  ASSERT_TRUE(t.ContactEnabled());
  struct TCase {
    double Heading, Tilt, Spin;  // 3-1-2 angles of the rim
    int Centre;                  // the full region's centre section
  };
  for (const TCase c : {TCase{0, 0, 0, 0}, TCase{0, 0, Pi, 4}, TCase{0, 0, 3.4 * SectionStep, 3},
                        TCase{0, 0, 5.4 * SectionStep, 5}, TCase{Pi / 3, 0.3, 2 * SectionStep, 2},
                        TCase{-Pi / 2, -0.4, 7 * SectionStep, 7}}) {
    RigidState(t, {0, 0, 0.5, c.Heading, c.Tilt, c.Spin});
    t.OnCoordinateChanged();
    EXPECT_EQ(t.Reducer->Regions.Centre, c.Centre) << c.Heading << " " << c.Tilt << " " << c.Spin;
    EXPECT_EQ(t.ReducedRoadRefusal(), "") << c.Heading << " " << c.Tilt << " " << c.Spin;
  }
  // A wheel lying on the road (its axis along the road's normal) meets it
  // with its side: nothing to say about sections.
  RigidState(t, {0, 0, 0.5, 0, Pi / 2, 0});
  t.OnCoordinateChanged();
  EXPECT_EQ(t.ReducedRoadRefusal(), "");
}
