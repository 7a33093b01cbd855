// The simulation subsystem of a flexible body: the body of the element's
// kind, its counts and frame comments, the state written into the
// subsystem's vectors, the configuration's edge conditions fixing their
// edges, the refused kinds, and the strip against the closed forms of beam
// theory (static tip deflection, first bending frequency) through the
// subsystem's own coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFEigenSolver.h"
#include "modules/ancf/ANCFPlate.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "numerics/DyxSt.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "simshell/ConfigText.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

// Sets identifier Key of a parameter set of the body's record.
template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) {
      Set->GetIdentifierData(i)->SetValue(Value);
      return;
    }
  ADD_FAILURE() << "no identifier " << Key;
}

// A strip A x B x H meshed NX x NY as the subsystem of an input plate, its
// vectors made; steel with Poisson's ratio 0 and no damping unless changed.
struct TStrip {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  std::unique_ptr<TSimANCFBody> Ss;
  double E = 2.1e11, Rho = 7850;

  TStrip(double A, double B, double H, int NX, int NY, TANCFBodyType Kind = ancfPlate,
         const std::vector<int>& FixedEdges = {}) {
    // A frame that failed in an earlier body leaves the run's error set.
    sim::SimulationErrorCode = 0;
    Inp = new TANCFBody(&Model);
    Inp->SetName("Strip");
    if (Kind != ancfPlate) Inp->SetANCFBodyType(Kind);
    if (Kind == ancfPlate) {
      model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
      const std::string v[5] = {Num(A), Num(B), Num(H), std::to_string(NX), std::to_string(NY)};
      for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    }
    Ss = std::make_unique<TSimANCFBody>(Inp);
    TCustomANCFParam* r = Body().SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", Rho);
    SetIdent(r->IsotropicMaterial(), "em", E);
    SetIdent(r->IsotropicMaterial(), "mu", 0);
    SetIdent(r->GeneralOptions(), "dratio", 0);
    SetIdent(r->GeneralOptions(), "i_error", 1e-13);
    for (int e : FixedEdges) r->SetEdgeCondition(e, 1);
    Body().UseGravity = false;
    // What the simulation model does with a new subsystem.
    Body().RefreshExpressions(false);
    Ss->CalcCounts();
    Ss->SubsInitialAllocMem();
  }
  ~TStrip() {
    Ss.reset();
    delete Inp;
    sim::SimulationErrorCode = 0;
  }
  static std::string Num(double x) {
    char s[32];
    std::snprintf(s, sizeof s, "%.17g", x);
    return s;
  }
  TCustomANCFBody& Body() { return *Ss->SimANCFBody; }
  auto& Plate() { return static_cast<TRectangleANCFPlate&>(Body()); }
  int N() const { return Ss->SizeCount(); }
  double* X() { return &Ss->xss[1][1]; }
  double* V() { return &Ss->xss[2][1]; }

  // The subsystem's generalised forces at its current state, with the
  // loads Load adds after the kinematics.
  template <class F>
  std::vector<double> Forces(F&& Load) {
    Ss->LoadBodyCoordinates();
    Body().ComputeKinematics(false);
    Load(Body());
    std::vector<double> b(size_t(N()), 0.0);
    Body().GetGForces(numerics::VectRPtr(b.data()));
    return b;
  }
  // The stiffness dB/dq by central differences, row-major.
  template <class F>
  std::vector<double> Stiffness(F&& Load) {
    const int n = N();
    std::vector<double> K(size_t(n) * size_t(n));
    for (int j = 0; j < n; ++j) {
      const double x0 = X()[j], h = 1e-7;
      X()[j] = x0 + h;
      const std::vector<double> bp = Forces(Load);
      X()[j] = x0 - h;
      const std::vector<double> bm = Forces(Load);
      X()[j] = x0;
      for (int i = 0; i < n; ++i) K[size_t(i) * size_t(n) + size_t(j)] = (bp[size_t(i)] - bm[size_t(i)]) / (2 * h);
    }
    return K;
  }
  // Newton on B(q) = 0 with the difference stiffness.
  template <class F>
  void Equilibrium(F&& Load) {
    for (int it = 0; it < 8; ++it) {
      std::vector<double> r = Forces(Load);
      double norm = 0;
      for (double x : r) norm = std::max(norm, std::fabs(x));
      if (norm < 1e-9) return;
      std::vector<double> K = Stiffness(Load);
      const std::vector<double> dq = Solve(K, r);
      for (int i = 0; i < N(); ++i) X()[i] -= dq[size_t(i)];
    }
  }
  // The mass matrix of the subsystem (mass only, as at a run's start),
  // dense row-major.
  std::vector<double> Mass() {
    const int n = N();
    std::vector<double> data(size_t(n) * size_t(n), 0.0);
    std::vector<numerics::VectRPtr> rows;
    for (int i = 0; i < n; ++i) rows.emplace_back(data.data() + size_t(i) * size_t(n));
    const bool saved = sim::SimulationStarting;
    sim::SimulationStarting = true;
    Forces([](TCustomANCFBody&) {});
    Body().GetMassMatrix(numerics::MatrRPtr(rows.data()));
    sim::SimulationStarting = saved;
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) data[size_t(i) * size_t(n) + size_t(j)] = data[size_t(j) * size_t(n) + size_t(i)];
    return data;
  }

  static std::vector<double> Solve(std::vector<double> K, std::vector<double> r) {
    const size_t n = r.size();
    for (size_t c = 0; c < n; ++c) {
      size_t p = c;
      for (size_t i = c + 1; i < n; ++i)
        if (std::fabs(K[i * n + c]) > std::fabs(K[p * n + c])) p = i;
      for (size_t j = 0; j < n; ++j) std::swap(K[c * n + j], K[p * n + j]);
      std::swap(r[c], r[p]);
      for (size_t i = c + 1; i < n; ++i) {
        const double f = K[i * n + c] / K[c * n + c];
        for (size_t j = c; j < n; ++j) K[i * n + j] -= f * K[c * n + j];
        r[i] -= f * r[c];
      }
    }
    std::vector<double> x(n);
    for (size_t i = n; i-- > 0;) {
      double s = r[i];
      for (size_t j = i + 1; j < n; ++j) s -= K[i * n + j] * x[j];
      x[i] = s / K[i * n + i];
    }
    return x;
  }
};

// ---------------------------------------------------------------------------
// The subsystem
// ---------------------------------------------------------------------------

TEST(ANCFSimSubsystem, APlateElementMakesAPlateBodyWhoseStateFillsTheSubsystem) {
  TStrip s(1.5, 0.8, 0.01, 3, 2);
  TSimANCFBody& ss = *s.Ss;
  EXPECT_TRUE(ss.KindBuilt());
  EXPECT_EQ(ss.CheckRunStart(), "");
  ASSERT_NE(dynamic_cast<TRectangleANCFPlate*>(ss.SimANCFBody), nullptr);
  // Six coordinates per node of the 4 x 3 nodes; the frame's six are
  // listed, not integrated.
  EXPECT_EQ(ss.SizeCount(), 72);
  EXPECT_EQ(ss.VarCount(), 72);
  EXPECT_EQ(ss.CoordFormCount(), 78);
  EXPECT_EQ(s.Inp->JointList.Get(0)->Name(), "Floating frame");
  EXPECT_EQ(s.Inp->SimulationElement, &ss);
  EXPECT_TRUE(ss.OptimalLA());
  EXPECT_TRUE(ss.NumericEquations());
  // The nodes stand at their places in the subsystem's coordinates: node
  // (k, j) at (-0.75 + 0.5 k, -0.4 + 0.4 j, 0).
  for (int j = 0; j <= 2; ++j)
    for (int k = 0; k <= 3; ++k) {
      const double* x = s.X() + 6 * (k + 4 * j);
      EXPECT_NEAR(x[0], -0.75 + 0.5 * k, 1e-14);
      EXPECT_NEAR(x[1], -0.4 + 0.4 * j, 1e-14);
      EXPECT_NEAR(x[2], 0, 1e-14);
    }
  // It is listed while it lives.
  const auto& list = ANCFList();
  EXPECT_NE(std::find(list.begin(), list.end(), &ss), list.end());
  TSimANCFBody* gone = s.Ss.get();
  s.Ss.reset();
  EXPECT_EQ(std::find(ANCFList().begin(), ANCFList().end(), gone), ANCFList().end());
}

TEST(ANCFSimSubsystem, TheFrameCommentsComeBeforeTheNodeComments) {
  TStrip s(1, 0.5, 0.01, 1, 1);
  TStringList c;
  c.Add("stale");
  s.Ss->GetCoordComments(c);
  ASSERT_EQ(c.Count(), 6 + 24);
  const char* want[6] = {"Frame X", "Frame Y", "Frame Z", "Frame aZ, OmegaX", "Frame aX, OmegaY", "Frame aY, OmegaZ"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(c[k], want[k]);
}

TEST(ANCFSimSubsystem, TheBodyListHoldsTheBaseTheFrameAndTheFlexibleBody) {
  TStrip s(1, 0.5, 0.01, 2, 1);
  s.Ss->CreateBodies(sim::rbtRigidBody);
  // A second call keeps the same flexible body.
  TCustomANCFBody* body = s.Ss->SimANCFBody;
  s.Ss->CreateBodies(sim::rbtRigidBody);
  ASSERT_EQ(s.Ss->ArrayOfBody.Count(), 3);
  EXPECT_EQ(s.Ss->ArrayOfBody.Get(2), body);
  EXPECT_EQ(s.Ss->BodyCount(), 1);
  EXPECT_EQ(body->bodyIndex, 1);
  sim::TSimRigidBody* frame = s.Ss->FrameBody();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(frame->AdjustedDOF, 6);
  EXPECT_EQ(frame->AdjustedBody, 0);
  // The frame body follows the flexible body's frame.
  body->R0Frame = TVector3(1, 2, 3);
  body->A0Frame = AxisRotation(TVector3(0, 0, 1), 0.3);
  s.Ss->SetFramePosition();
  EXPECT_LT(MaxAbsDiff(frame->Ri0, TVector3(1, 2, 3)), 1e-15);
  EXPECT_LT(MaxAbsDiff(frame->Ai0, body->A0Frame.T()), 1e-15);
}

// Zero velocities leave the frame and every relative nodal rate at rest, so
// that the next placement gives every node a zero velocity.
TEST(ANCFSimSubsystem, ZeroVelocitiesLeaveFrameAndNodesAtRest) {
  TStrip s(1, 0.5, 0.01, 2, 1);
  TCustomANCFBody& b = s.Body();
  for (double& v : b.VQRel) v = 0.3;
  for (double& v : b.VFrame) v = 0.2;
  for (int i = 0; i < s.N(); ++i) s.V()[i] = 0.1;
  s.Ss->SetZeroVelocities();
  for (double v : b.VQRel) EXPECT_EQ(v, 0.0);
  for (double v : b.VFrame) EXPECT_EQ(v, 0.0);
  for (int i = 0; i < s.N(); ++i) EXPECT_EQ(s.V()[i], 0.0);
  b.RelativeToAbsolute();
  for (const TANCFNode& nd : b.Nodes) EXPECT_LT(MaxAbsDiff(nd.Velocity, TVector3(0.0)), 1e-15) << nd.Index;
}

// All-zero nodal coordinates would put every node at the origin: the zero
// configuration of a flexible body is its undeformed mesh at the input
// body's place, at rest, in the accepted and the predicted vectors, while
// the body's own state stays as it was.
TEST(ANCFSimSubsystem, TheZeroConfigurationIsTheUndeformedBodyAtItsPlaceAtRest) {
  TStrip s(1.5, 0.8, 0.01, 3, 2);
  TSimANCFBody& ss = *s.Ss;
  TCustomANCFBody& b = s.Body();
  // The input body stands at (1, 2, 3), turned by 0.3 about z.
  s.Inp->basePosition = TVector3(1, 2, 3);
  s.Inp->baseOrientation = AxisRotation(TVector3(0, 0, 1), 0.3);
  for (int i = 1; i <= s.N(); ++i) {
    ss.xss[1][i] = ss.IntegrSet.pred_[1][i] = 0.25 * i;
    ss.xss[2][i] = ss.IntegrSet.pred_[2][i] = -0.5 * i;
  }
  const TVector3 r0 = b.R0Frame;
  const std::vector<double> bx = b.bX, q = b.QRel;
  ss.PutZeroConfiguration();
  const double c = std::cos(0.3), sn = std::sin(0.3);
  for (int j = 0; j <= 2; ++j)
    for (int k = 0; k <= 3; ++k) {
      const double lx = -0.75 + 0.5 * k, ly = -0.4 + 0.4 * j;
      // Sequence z, x, y: a turn about z alone is the first angle.
      const double want[6] = {1 + c * lx - sn * ly, 2 + sn * lx + c * ly, 3, 0.3, 0, 0};
      const int at = 6 * (k + 4 * j);
      for (int a = 0; a < 6; ++a)
        for (numerics::VectRPtr p : {ss.xss[1], ss.IntegrSet.pred_[1]})
          EXPECT_NEAR(p[at + a + 1], want[a], 1e-14) << "node " << k << " " << j << " coordinate " << a;
    }
  for (int i = 1; i <= s.N(); ++i) {
    EXPECT_EQ(ss.xss[2][i], 0.0) << i;
    EXPECT_EQ(ss.IntegrSet.pred_[2][i], 0.0) << i;
  }
  EXPECT_EQ(b.bX, bx);
  EXPECT_EQ(b.QRel, q);
  EXPECT_LT(MaxAbsDiff(b.R0Frame, r0), 1e-300);
}

// Every kind has its body class: a plate, a triangular plate, a cone, a
// torus, a shell of revolution and a tire.
TEST(ANCFSimSubsystem, EveryKindIsBuilt) {
  for (TANCFBodyType built : {ancfPlate, ancfTriPlate, ancfCone, ancfTorus, ancfSR, ancfTire}) {
    TStrip s(1, 0.5, 0.01, 1, 1, built);
    EXPECT_TRUE(s.Ss->KindBuilt()) << ANCFKindWord(built);
  }
}

// A template that fails its initialisation (thickness 0) refuses the run
// with the template's own message.
TEST(ANCFSimSubsystem, ATemplateThatFailsItsInitRefusesTheRun) {
  TStrip s(1, 0.5, 0.0, 1, 1);
  const std::string text = s.Ss->CheckRunStart();
  EXPECT_FALSE(text.empty());
  EXPECT_NE(text.find("Strip"), std::string::npos) << text;
}

// The configuration's record fixes the edges it names; its text carries
// them only when an edge is not free.
TEST(ANCFSimSubsystem, EdgeConditionsOfTheRecordFixTheirEdges) {
  TStrip s(1, 0.5, 0.01, 2, 1, ancfPlate, {3});
  // Edge 3 ("Edge Y-") is x = -A/2: nodes 0 and 3.
  EXPECT_EQ(s.Body().FixationNodes, (std::vector<int>{0, 3}));
  EXPECT_EQ(s.Body().GetEdgeCondition(3), ecFixed);
  TStringList lines;
  s.Body().Save(lines);
  bool found = false;
  for (int i = 0; i < lines.Count(); ++i) found = found || lines[i] == "  edge_conditions=0 0 1 0;";
  EXPECT_TRUE(found);
  // Freed in the record, the next refresh lets the edge go.
  s.Body().SimANCFParameters()->SetEdgeCondition(3, 0);
  s.Body().RefreshExpressions(false);
  EXPECT_TRUE(s.Body().FixationNodes.empty());
  lines.Clear();
  s.Body().Save(lines);
  for (int i = 0; i < lines.Count(); ++i) EXPECT_EQ(lines[i].find("edge_conditions"), std::string::npos);
}

TEST(ANCFSimSubsystem, TheEdgeConditionsKeyTakesFourConditions) {
  const struct {
    const char* Value;
    bool Good;
    int E1, E2, E3, E4;
  } cases[] = {{"0 0 1 0", true, 0, 0, 1, 0}, {"1 2 0 1", true, 1, 2, 0, 1}, {" 2 2 2 2 ", true, 2, 2, 2, 2},
               {"0 0 1", false, 0, 0, 0, 0}, {"0 0 1 0 1", false, 0, 0, 0, 0}, {"0 0 3 0", false, 0, 0, 0, 0},
               {"0 0 x 0", false, 0, 0, 0, 0}, {"00 0 1 0", false, 0, 0, 0, 0}};
  for (const auto& c : cases) {
    TPlateANCFParam r(nullptr);
    r.SetEdgeCondition(1, 2);
    int32_t err = 0;
    EXPECT_TRUE(r.ReadParameter("edge_conditions", c.Value, err)) << c.Value;
    EXPECT_EQ(err == 0, c.Good) << c.Value;
    if (c.Good) {
      EXPECT_EQ(r.EdgeCondition(1), c.E1) << c.Value;
      EXPECT_EQ(r.EdgeCondition(2), c.E2) << c.Value;
      EXPECT_EQ(r.EdgeCondition(3), c.E3) << c.Value;
      EXPECT_EQ(r.EdgeCondition(4), c.E4) << c.Value;
    } else {
      // A bad value changes nothing.
      EXPECT_EQ(r.EdgeCondition(1), 2) << c.Value;
    }
  }
}

// The configuration text lists every flexible body of the run under its
// element's name with its own record.
TEST(ANCFSimSubsystem, TheConfigurationListsTheRunsFlexibleBodies) {
  InitANCFSimulationUnit();
  TStrip s(1, 0.5, 0.01, 1, 1);
  ASSERT_TRUE(bool(simshell::IcfFlexibleBodies));
  const std::vector<simshell::TIcfFlexibleBody> list = simshell::IcfFlexibleBodies();
  const simshell::TIcfFlexibleBody* mine = nullptr;
  for (const auto& b : list)
    if (b.Parameters == s.Body().SimANCFParameters()) mine = &b;
  ASSERT_NE(mine, nullptr);
  EXPECT_EQ(mine->Name, "Strip");
  TStringList lines;
  mine->Save(lines);
  ASSERT_GE(lines.Count(), 2);
  EXPECT_EQ(lines[0], "with ancf_p;");
}

// ---------------------------------------------------------------------------
// The strip against beam theory
// ---------------------------------------------------------------------------

// A steel strip 1 x 0.1 x 0.01, "Edge Y-" fixed, a tip load P shared by the
// tip nodes: the tip deflects P L^3 / (3 E I) (delta / L = 1e-3).
TEST(ANCFSimSubsystem, CantileverTipDeflection) {
  const double L = 1, b = 0.1, h = 0.01, E = 2.1e11, I = b * h * h * h / 12;
  const double delta = 1e-3 * L, P = 3 * E * I * delta / (L * L * L);
  for (int nx : {2, 4, 8, 16}) {
    TStrip s(L, b, h, nx, 1, ancfPlate, {3});
    const std::vector<int> tip = s.Plate().EdgeNodes(4);
    auto load = [&](TCustomANCFBody& body) {
      for (int n : tip) {
        int index = n;
        body.AddForce(TVector3(0, 0, -P / double(tip.size())), TVector3(0.0), TVector3(0.0), index);
      }
    };
    s.Equilibrium(load);
    double w = 0;
    for (int n : tip) w += s.X()[6 * n + 2] / double(tip.size());
    const double tol = nx >= 4 ? 0.01 : 0.05;
    EXPECT_NEAR(-w / delta, 1.0, tol) << "Nx = " << nx << ": tip " << -w;
  }
}

// The first bending frequency of the clamped strip (16 elements):
// 1.8751^2 sqrt(E I / (rho A L^4)) within 0.5 %.
TEST(ANCFSimSubsystem, CantileverFirstBendingFrequency) {
  const double L = 1, b = 0.1, h = 0.01, E = 2.1e11, rho = 7850, I = b * h * h * h / 12;
  const double omega = 1.8751 * 1.8751 * std::sqrt(E * I / (rho * b * h * L * L * L * L));
  TStrip s(L, b, h, 16, 1, ancfPlate, {3});
  const auto none = [](TCustomANCFBody&) {};
  std::vector<double> K = s.Stiffness(none);
  const int n = s.N();
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const double m = 0.5 * (K[size_t(i * n + j)] + K[size_t(j * n + i)]);
      K[size_t(i * n + j)] = K[size_t(j * n + i)] = m;
    }
  const std::vector<double> M = s.Mass();
  std::vector<double> lambda, modes;
  ASSERT_TRUE(SolveDenseGeneralizedEigen(n, K, M, lambda, modes));
  // The first mode that moves out of the plane is the first bending one.
  double first = -1;
  for (int k = 0; k < n && first < 0; ++k) {
    double out = 0, all = 0;
    for (int node = 0; node < n / 6; ++node) {
      out += std::fabs(modes[size_t(k * n + 6 * node + 2)]);
      for (int c = 0; c < 3; ++c) all += std::fabs(modes[size_t(k * n + 6 * node + c)]);
    }
    if (lambda[size_t(k)] > 1 && out > 0.5 * all) first = std::sqrt(lambda[size_t(k)]);
  }
  EXPECT_NEAR(first / omega, 1.0, 0.005) << first << " against " << omega;
}

}  // namespace
