// The inflation pressure of a tire follows the shell's current surface:
// its generalised forces are minus p times the gradient of the volume the
// shell and the rim enclose, with the strips that close the seams between
// neighbouring elements (ANCFPressureSeams.h; the elements' edges part
// once they deform), checked against an enclosed volume of their own here
// (6 x 6 Gauss points on the elements' surfaces and 6 on the strips,
// tangents by central differences of the surfaces' points), at deformed
// states with the rim moved and turned. A frame force on the reference
// area (the pressure of old) missed the surfaces' share by 2 % of the
// largest force at a 1 % deformation and 13 % at 5 %; the surfaces' share
// alone missed the seams' by 0.2 % at 1 % and 1 % at 5 %, which a thin wall
// took up as work (the gas's energy jumped by hundreds of joules in a
// few milliseconds). And the pressure inflates: the elements' normals of a
// tire point into its gas, and the pressure along them pulled the crown
// in.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFSimTestSupport.h"
#include "modules/ancf/tests/TireReducedTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireANCFElement.h"
#include "modules/ancf/tire/TireModelReducer.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunFailure.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;
using namespace zq::modules::ancf;
using namespace zq::modules::ancf::testing;

namespace {

struct TRunValues {
  TRunValues() { Reset(); }
  ~TRunValues() { Reset(); }
  static void Reset() {
    sim::SimulationErrorCode = 0;
    (void)sim::TakeRunErrorText();
    sim::LinearizationMode = 0;
    sim::IntegrationMethod = 0;
  }
};

// A tire input element with H, NS, NAlpha, m, Ix, Iy as texts.
struct TTire {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;

  explicit TTire(const std::vector<std::string>& Values, const std::string& Profile = "") {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    for (size_t i = 0; i < Values.size(); ++i) p.SetParameterEx(int(i), Values[i]);
    if (!Profile.empty()) {
      int32_t err = 0;
      Inp->ANCFBodyParam()->ReadParameter("profile", Profile, err);
      EXPECT_EQ(err, 0);
    }
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    SetGeneralOption(*Tire, "i_error", 1e-13);
    SetGeneralOption(*Tire, "dratio", 0);
    Tire->RefreshExpressions(false);
    Tire->Init();
  }
  ~TTire() {
    Tire.reset();
    delete Inp;
  }

  void Set(const std::vector<double>& x) {
    TANCFTire& t = *Tire;
    std::copy(x.begin(), x.end(), t.bX.begin());
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    std::fill(t.bA.begin(), t.bA.end(), 0.0);
    t.RimFromCoordinates();
    t.ComputeKinematics(false);
  }
  std::vector<double> Forces(const std::vector<double>& x, double p) {
    SetGeneralOption(*Tire, "pressure", p);
    Set(x);
    std::vector<double> f(x.size(), 0.0);
    Tire->GetGForces(numerics::VectRPtr(f.data()));
    return f;
  }
  // The volume enclosed by the shell and the cones from the rim's centre
  // to the bead rings: Gauss points over each element's rectangle, the
  // surface's tangents by central differences of its points.
  double Volume(const std::vector<double>& x, const TVector3* Apex = nullptr) {
    Set(x);
    static const double gp[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                 0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
    static const double gw[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                 0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
    const TVector3 c = Apex ? *Apex : Tire->GetRi0Body();
    double v = 0;
    for (const auto& el : Tire->Elements) {
      const auto* e = dynamic_cast<const TRectangleANCFElement*>(el.get());
      if (!e || !e->RectangleTemplate) continue;
      const TANCFRectangleTemplate& T = *e->RectangleTemplate;
      const double A = T.A, B = T.B, eps = T.Epsilon;
      auto point = [&](double ax, double ay) { return e->GetPoint0(ax * (1 + eps * ay / B), ay); };
      const double h = 1e-5 * std::min(A, B);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          const double ax = gp[i] * A / 2, ay = gp[j] * B / 2, w = gw[i] * gw[j] * A * B / 4;
          const TVector3 r = point(ax, ay);
          const TVector3 rx = (point(ax + h, ay) - point(ax - h, ay)) * (1 / (2 * h));
          const TVector3 ry = (point(ax, ay + h) - point(ax, ay - h)) * (1 / (2 * h));
          v += w * (r - c).mul(rx.x(ry)) / 3;
        }
    }
    return v;
  }
  // The volume the strips between the elements' edge curves sweep from
  // the apex (the rim's centre): where two elements share an edge, the
  // ruled strip from the first's edge curve (along its node order) to the
  // second's; on the beads from the element's edge to the chord between
  // its two nodes on the rim. 6 Gauss points per edge; the curves' points
  // from GetPoint0 along the edge's frame points, their tangents by
  // central differences.
  double StripVolume(const std::vector<double>& x, const TVector3* Apex = nullptr) {
    Set(x);
    const TVector3 c = Apex ? *Apex : Tire->GetRi0Body();
    double v = 0;
    const auto& E = Tire->Elements;
    for (size_t a = 0; a < E.size(); ++a)
      for (int k = 0; k < 4; ++k) {
        const TCustomANCFElement& ea = *E[a];
        const TANCFNode* n0 = ea.ENodes[size_t(k)];
        const TANCFNode* n1 = ea.ENodes[size_t((k + 1) % 4)];
        const TCustomANCFElement* eb = nullptr;
        int j0 = -1, j1 = -1;
        for (size_t b = 0; b < E.size(); ++b) {
          if (b == a) continue;
          int i0 = -1, i1 = -1;
          for (int i = 0; i < 4; ++i) {
            if (E[b]->ENodes[size_t(i)] == n0) i0 = i;
            if (E[b]->ENodes[size_t(i)] == n1) i1 = i;
          }
          if (i0 >= 0 && i1 >= 0) eb = E[b].get(), j0 = i0, j1 = i1;
        }
        if (eb && eb < &ea) continue;
        if (!eb && !(n0->RigidBody && n1->RigidBody)) continue;
        const auto& Ra = ea.ETemplate()->RoiNodes;
        auto A = [&](double s) {
          const TVector3 p = Ra[size_t(k)] * (1 - s) + Ra[size_t((k + 1) % 4)] * s;
          return ea.GetPoint0(p._[1], p._[2]);
        };
        auto B = [&](double s) {
          if (!eb) return n0->Position * (1 - s) + n1->Position * s;
          const auto& Rb = eb->ETemplate()->RoiNodes;
          const TVector3 p = Rb[size_t(j0)] * (1 - s) + Rb[size_t(j1)] * s;
          return eb->GetPoint0(p._[1], p._[2]);
        };
        static const double gp[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                     0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
        static const double gw[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                     0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
        const double h = 1e-5;
        for (int g = 0; g < 6; ++g) {
          const double s = 0.5 + gp[g] / 2, w = gw[g] / 2;
          const TVector3 ra = A(s), rb = B(s), ta = (A(s + h) - A(s - h)) * (1 / (2 * h)),
                         tb = (B(s + h) - B(s - h)) * (1 / (2 * h));
          // Over the strip (1 - l) ra + l rb: (r - C) . ((1 - l) ta + l tb) x (rb - ra).
          v += w * (ra - c).mul(((ta + tb) * 0.5).x(rb - ra)) / 3;
        }
      }
    return v;
  }
  double ClosedVolume(const std::vector<double>& x, const TVector3* Apex = nullptr) {
    return Volume(x, Apex) + StripVolume(x, Apex);
  }
  // The shell's points at 6 x 6 Gauss points of every element, and there
  // the surface element n dA (tangents by central differences, the Gauss
  // weight included).
  std::vector<TVector3> SurfacePoints(const std::vector<double>& x) { return Surface(x, false); }
  std::vector<TVector3> SurfaceNormals(const std::vector<double>& x) { return Surface(x, true); }
  std::vector<TVector3> Surface(const std::vector<double>& x, bool Normals) {
    Set(x);
    static const double gp[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                 0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
    static const double gw[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                 0.4679139345726910, 0.3607615730481386, 0.1713244923791704};
    std::vector<TVector3> out;
    for (const auto& el : Tire->Elements) {
      const auto* e = dynamic_cast<const TRectangleANCFElement*>(el.get());
      if (!e || !e->RectangleTemplate) continue;
      const TANCFRectangleTemplate& T = *e->RectangleTemplate;
      const double A = T.A, B = T.B, eps = T.Epsilon;
      auto point = [&](double ax, double ay) { return e->GetPoint0(ax * (1 + eps * ay / B), ay); };
      const double h = 1e-5 * std::min(A, B);
      for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
          const double ax = gp[i] * A / 2, ay = gp[j] * B / 2, w = gw[i] * gw[j] * A * B / 4;
          if (!Normals) {
            out.push_back(point(ax, ay));
            continue;
          }
          const TVector3 rx = (point(ax + h, ay) - point(ax - h, ay)) * (1 / (2 * h));
          const TVector3 ry = (point(ax, ay + h) - point(ax, ay - h)) * (1 / (2 * h));
          out.push_back(rx.x(ry) * w);
        }
    }
    return out;
  }
};

// The arc profile of the sample tire on the road (bead radius 0.2 m, crown
// 0.3 m), in 8 chords.
const char* const ArcProfile =
    "\n -0.05 0.2\n L -0.060161 0.220561\n L -0.062221 0.243404\n L -0.055902 0.265451\n"
    " L -0.042055 0.283734\n L -0.022546 0.295792\n L 0 0.3\n L 0.022546 0.295792\n L 0.042055 0.283734\n"
    " L 0.055902 0.265451\n L 0.062221 0.243404\n L 0.060161 0.220561\n L 0.05 0.2\n";

// The state with the rim's coordinates Rim, every free node carried along
// rigidly with the rim from the reference state Ref, then displaced by
// Eps*L*d_i and turned by Eps*w_i (a fixed, uneven field over the nodes).
std::vector<double> MovedAndDeformed(TTire& f, const std::vector<double>& Ref, const double Rim[6], double Eps,
                                     double L) {
  TANCFTire& t = *f.Tire;
  const int rim = int(Ref.size()) - 6;
  f.Set(Ref);
  const TVector3 R0 = t.GetRi0Body();
  const TMatrix3 A0 = t.GetAi0Body();
  std::vector<TVector3> pos;
  std::vector<TMatrix3> axes;
  for (const TANCFNode& n : t.Nodes) pos.push_back(n.Position), axes.push_back(n.Orientation);
  std::vector<double> x = Ref;
  for (int k = 0; k < 6; ++k) x[size_t(rim + k)] = Rim[k];
  // The rim alone (the shell left behind would break its frames).
  std::copy(x.begin(), x.end(), t.bX.begin());
  t.RimFromCoordinates();
  // Global = Ai0^T local.
  const TVector3 R1 = t.GetRi0Body();
  const TMatrix3 Turn = t.GetAi0Body().T_mul(A0);
  for (size_t i = 0; i < t.Nodes.size(); ++i) {
    const TANCFNode& n = t.Nodes[i];
    if (n.RigidBody || n.CoordIndex < 0) continue;
    const double s = double(i);
    const TVector3 d(std::sin(1.3 * s + 0.2), std::cos(2.1 * s + 0.5), std::sin(0.7 * s + 1.1));
    const TVector3 w(std::cos(1.7 * s + 0.3), std::sin(0.9 * s + 0.8), std::cos(2.9 * s + 1.4));
    const TVector3 p = R1 + Turn * (pos[i] - R0 + d * (Eps * L));
    const TMatrix3 A = Turn * AxisRotation(w, Eps * w.abs()) * axes[i];
    const TVector3 a = A.GetAnglesVector(n.AnglesType);
    for (int k = 0; k < 3; ++k) {
      x[size_t(n.CoordIndex + k)] = p._[k + 1];
      x[size_t(n.CoordIndex + 3 + k)] = a._[k + 1];
    }
  }
  // The angles read back give the axes asked for.
  f.Set(x);
  for (size_t i = 0; i < t.Nodes.size(); ++i) {
    const TANCFNode& n = t.Nodes[i];
    if (n.RigidBody || n.CoordIndex < 0) continue;
    const double s = double(i);
    const TVector3 w(std::cos(1.7 * s + 0.3), std::sin(0.9 * s + 0.8), std::cos(2.9 * s + 1.4));
    EXPECT_LT(MaxAbsDiff(n.Orientation, Turn * AxisRotation(w, Eps * w.abs()) * axes[i]), 1e-9) << "node " << i;
  }
  return x;
}

// The generalised pressure forces, the rim's among them, against minus p
// times the closed volume's central differences.
TEST(ANCFPressureLoad, ThePressuresForcesAreMinusPTimesTheClosedVolumesGradient) {
  TRunValues run;
  TTire f({"0.003", "8", "12", "10", "0.25", "0.45"}, ArcProfile);
  TANCFTire& t = *f.Tire;
  const int n = t.VarCount();
  std::vector<double> x(size_t(n), 0.0);
  t.ReferenceCoordinates(t.bX);
  std::copy(t.bX.begin(), t.bX.end(), x.begin());
  // The elements' normals point into the gas (the shell and the cones
  // from the axis enclose a negative signed volume): the pressure pushes
  // against them, and the crown moves out.
  const double V0 = f.Volume(x);
  ASSERT_LT(V0, 0);
  EXPECT_EQ(t.PressureSide, -1);
  {
    const std::vector<double> fp = f.Forces(x, 2e5), f0 = f.Forces(x, 0);
    int crowns = 0;
    for (const TANCFNode& nd : t.Nodes) {
      if (nd.RigidBody || nd.CoordIndex < 0) continue;
      const TVector3 r = nd.Position - t.GetRi0Body();
      if (std::fabs(r._[2]) > 1e-9) continue;
      ++crowns;
      TVector3 load(0.0);
      for (int k = 0; k < 3; ++k) load._[k + 1] = f0[size_t(nd.CoordIndex + k)] - fp[size_t(nd.CoordIndex + k)];
      EXPECT_GT(load.mul(r) / r.abs(), 0.99 * load.abs()) << "node " << nd.Index;
    }
    EXPECT_EQ(crowns, 12);
  }
  const double still[6] = {0, 0, 0, 0, 0, 0}, moved[6] = {2e-2, -1e-2, 3e-2, 0.4, -0.3, 0.7};
  struct TCase {
    double Eps;
    const double* Rim;
  };
  for (const TCase& c : {TCase{0.0, still}, TCase{1e-2, moved}, TCase{5e-2, moved}}) {
    const std::vector<double> y = MovedAndDeformed(f, x, c.Rim, c.Eps, 0.05);
    const double p = 2e5, side = t.PressureSide;
    const std::vector<double> fp = f.Forces(y, p), f0 = f.Forces(y, 0);
    double scale = 0, errT = 0, errR = 0, errRim = 0;
    const double hx = 1e-6;
    std::vector<double> g(size_t(n), 0.0);
    for (int j = 0; j < n; ++j) {
      std::vector<double> z = y;
      z[size_t(j)] = y[size_t(j)] + hx;
      const double vp = f.ClosedVolume(z);
      z[size_t(j)] = y[size_t(j)] - hx;
      const double vm = f.ClosedVolume(z);
      // The forces carry minus the loads, and the gas lies against the
      // normals (side -1).
      g[size_t(j)] = -side * p * (vp - vm) / (2 * hx);
      scale = std::max(scale, std::fabs(g[size_t(j)]));
    }
    for (int j = 0; j < n; ++j) {
      const double d = std::fabs(fp[size_t(j)] - f0[size_t(j)] - g[size_t(j)]);
      if (j >= n - 6) errRim = std::max(errRim, d);
      else if (j % 6 < 3) errT = std::max(errT, d);
      else errR = std::max(errR, d);
    }
    std::printf("deformation %g%s: largest force %.6g, errors: translations %.3g, rotations %.3g, rim %.3g\n", c.Eps,
                c.Rim == moved ? ", rim moved and turned" : "", scale, errT / scale, errR / scale, errRim / scale);
    ASSERT_GT(scale, 100.0);
    // The differences' own error is ~1.5e-6 of the largest force (the
    // tangents' differences); the seams' share is 2e-3 of it at 1 %.
    EXPECT_LT(errT / scale, 1e-5);
    EXPECT_LT(errR / scale, 1e-5);
    EXPECT_LT(errRim / scale, 1e-5);
    EXPECT_EQ(sim::SimulationErrorCode, 0);
  }
}

// A first tree whose step weights the test sets, removed again at the end.
struct TWeightedTree {
  sim::TTreeInfo* Tree = new sim::TTreeInfo;
  TWeightedTree(double a, double a2) {
    if (!sim::TreeList) sim::TreeList = std::make_unique<sim::TTreeList>();
    sim::TreeList->Insert(0, Tree);
    Tree->Set_GAlpha(a);
    Tree->Set_GAlpha2(a2);
  }
  ~TWeightedTree() { sim::TreeList->Remove(Tree); }
};

// The iteration matrix (stiffness weight 1, no damping weight) of the tire
// at x, the pressure p, as a dense symmetric matrix.
std::vector<double> IterationMatrix(TTire& f, const std::vector<double>& x, double p) {
  const int n = int(x.size());
  TWeightedTree tree(0, 1);
  (void)f.Forces(x, p);
  std::vector<double> data(size_t(n) * size_t(n), 0.0);
  std::vector<numerics::VectRPtr> rows;
  for (int i = 0; i < n; ++i) rows.emplace_back(data.data() + size_t(i) * size_t(n));
  f.Tire->GetMassMatrix(numerics::MatrRPtr(rows.data()));
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) data[size_t(i) * size_t(n) + size_t(j)] = data[size_t(j) * size_t(n) + size_t(i)];
  return data;
}

// The pressure follows the surface, so its forces change with the shell's
// shape as a thin wall's tension does: the implicit step's matrix holds
// their derivative by the shell's coordinates, the symmetric part of the
// central differences of the pressure's generalised forces (the matrix is
// symmetric; over the closed surface the rest cancels). A 1 mm wall at
// 2 bar, at rest and deformed by 1 % with the rim moved and turned. The
// elements' surfaces' share alone: the seams' (the strips' normals turning
// as their edges part, 7.7 % of the largest entry at this mesh) couples
// nodes of neighbouring elements that share no element, which the
// matrix's node blocks do not hold.
TEST(ANCFPressureLoad, TheIterationMatrixHoldsThePressuresLoadStiffness) {
  TRunValues run;
  TTire f({"0.001", "8", "12", "10", "0.25", "0.45"}, ArcProfile);
  TANCFTire& t = *f.Tire;
  const int n = t.VarCount(), rim = n - 6;
  std::vector<double> x(size_t(n), 0.0);
  t.ReferenceCoordinates(t.bX);
  std::copy(t.bX.begin(), t.bX.end(), x.begin());
  const double still[6] = {0, 0, 0, 0, 0, 0}, moved[6] = {2e-2, -1e-2, 3e-2, 0.4, -0.3, 0.7};
  struct TCase {
    double Eps;
    const double* Rim;
  };
  const double p = 2e5;
  for (const TCase& c : {TCase{0.0, still}, TCase{1e-2, moved}}) {
    const std::vector<double> y = MovedAndDeformed(f, x, c.Rim, c.Eps, 0.05);
    const std::vector<double> Mp = IterationMatrix(f, y, p), M0 = IterationMatrix(f, y, 0);
    // d(Fp - F0)/dy by central differences, shell coordinates only.
    std::vector<double> J(size_t(n) * size_t(n), 0.0);
    const double h = 1e-7;
    for (int k = 0; k < rim; ++k) {
      std::vector<double> z = y;
      z[size_t(k)] = y[size_t(k)] + h;
      std::vector<double> up = f.Forces(z, p), u0 = f.Forces(z, 0);
      z[size_t(k)] = y[size_t(k)] - h;
      std::vector<double> dp = f.Forces(z, p), d0 = f.Forces(z, 0);
      for (int i = 0; i < rim; ++i)
        J[size_t(i) * size_t(n) + size_t(k)] = ((up[size_t(i)] - u0[size_t(i)]) - (dp[size_t(i)] - d0[size_t(i)])) / (2 * h);
    }
    double scale = 0, err = 0, errT = 0, skew = 0;
    for (int i = 0; i < rim; ++i)
      for (int k = 0; k < rim; ++k) {
        const size_t ik = size_t(i) * size_t(n) + size_t(k), ki = size_t(k) * size_t(n) + size_t(i);
        const double want = 0.5 * (J[ik] + J[ki]), got = Mp[ik] - M0[ik];
        scale = std::max(scale, std::fabs(want));
        skew = std::max(skew, 0.5 * std::fabs(J[ik] - J[ki]));
        err = std::max(err, std::fabs(got - want));
        if (i % 6 < 3 && k % 6 < 3) errT = std::max(errT, std::fabs(got - want));
      }
    // The skew part: the pressure's forces on the shell with the rim held
    // are not the gradient of a potential to that extent.
    std::printf("deformation %g%s: largest load stiffness %.6g N/m, matrix error %.3g (translations %.3g); largest "
                "skew part %.3g of it\n",
                c.Eps, c.Rim == moved ? ", rim moved and turned" : "", scale, err / scale, errT / scale, skew / scale);
    // p times an element's size (~0.03 m .. 0.08 m).
    ASSERT_GT(scale, 1e3);
    EXPECT_LT(err / scale, 0.1);
    EXPECT_EQ(sim::SimulationErrorCode, 0);
  }
}

// The gas's energy is the pressure's potential: -p times the growth of
// the volume between the shell and the rim. Zero at the reference shape;
// at deformed states, with the rim moved and turned, the growth equals the
// closed volume's change (the elements' surfaces and the seams' strips),
// and along a swelling of the shell (its free nodes moved away from the
// rim's centre in proportion to their distance) its change is minus the
// pressure's work (central differences).
TEST(ANCFPressureLoad, TheGasEnergyIsThePressuresPotential) {
  TRunValues run;
  TTire f({"0.003", "8", "12", "10", "0.25", "0.45"}, ArcProfile);
  TANCFTire& t = *f.Tire;
  const int n = t.VarCount();
  std::vector<double> x(size_t(n), 0.0);
  t.ReferenceCoordinates(t.bX);
  std::copy(t.bX.begin(), t.bX.end(), x.begin());
  const double p = 2e5;
  (void)f.Forces(x, p);
  ASSERT_TRUE(t.GasEnergyCounted());
  const double Vx = f.ClosedVolume(x), pV = p * std::fabs(Vx);
  // The torus of the arc profile: about 2 pi 0.2375 * pi 0.0625^2.
  EXPECT_GT(std::fabs(Vx), 0.01);
  EXPECT_LT(std::fabs(t.GasEnergy()), 1e-10 * pV);
  const double still[6] = {0, 0, 0, 0, 0, 0}, moved[6] = {2e-2, -1e-2, 3e-2, 0.4, -0.3, 0.7};
  struct TCase {
    double Eps;
    const double* Rim;
  };
  for (const TCase& c : {TCase{0.0, still}, TCase{1e-2, still}, TCase{5e-2, moved}}) {
    const std::vector<double> y = MovedAndDeformed(f, x, c.Rim, c.Eps, 0.05);
    const double Vy = f.ClosedVolume(y);
    (void)f.Forces(y, p);
    const double E = t.GasEnergy(), want = -p * t.PressureSide * (Vy - Vx);
    // The swelling: every free node's place moves by its distance from
    // the rim's centre.
    const TVector3 C = t.GetRi0Body();
    std::vector<double> u(size_t(n), 0.0);
    for (const TANCFNode& nd : t.Nodes)
      if (!nd.RigidBody && nd.CoordIndex >= 0)
        for (int k = 0; k < 3; ++k) u[size_t(nd.CoordIndex + k)] = nd.Position._[k + 1] - C._[k + 1];
    const std::vector<double> fp = f.Forces(y, p), f0 = f.Forces(y, 0);
    double work = 0, scale = 0;
    for (int j = 0; j < n; ++j) {
      const double w = (fp[size_t(j)] - f0[size_t(j)]) * u[size_t(j)];
      work -= w;
      scale += std::fabs(w);
    }
    const double h = 1e-6;
    auto energy = [&](double s) {
      std::vector<double> z = y;
      for (int j = 0; j < n; ++j) z[size_t(j)] += s * u[size_t(j)];
      (void)f.Forces(z, p);
      return t.GasEnergy();
    };
    const double dE = (energy(h) - energy(-h)) / (2 * h);
    std::printf("deformation %g%s: gas energy %.9g J against -p dV %.9g J (p V = %.6g J); swelling: its change %.9g J "
                "against the pressure's work %.9g J\n",
                c.Eps, c.Rim == moved ? ", rim moved and turned" : "", E, want, pV, dE, work);
    if (c.Eps > 0) EXPECT_GT(std::fabs(want), 1e-6 * pV);
    EXPECT_NEAR(E, want, 1e-6 * std::fabs(want) + 1e-10 * pV);
    // The swelling raises the volume: the pressure works positively.
    EXPECT_GT(work, 0.1 * scale);
    EXPECT_NEAR(dE, -work, 1e-8 * scale);
  }
}

// A reduced tire holds the same gas as the full one: the reduced region
// bounds it where its static modes place its nodes. The tire (8 sections
// of 4 profile elements) is condensed at its reference shape with a
// tire-like stiffness, deformed and moved with its rim, and put into
// reduced simulation; its gas energy there is -p times the growth of the
// closed volume of the placed shape (the volume of the fixture's own, with
// the full tire's coordinates at that shape after the switch back), and
// its stored energy (the elements' strain and the gas) is the full tire's
// at that shape. The reduced region's pressure was not counted at all: a
// reduced tire inflated under 2 bar drifted by 7 % of its elastic energy
// in 2 ms, while the full one kept its energy to the tolerance.
TEST(ANCFPressureLoad, AReducedTireHoldsTheGasOfTheWholeTireAtItsPlacedShape) {
  TRunValues run;
  TTire f({"0.003", "4", "8", "10", "0.25", "0.45"}, ArcProfile);
  TANCFTire& t = *f.Tire;
  TTireModelReducer& r = *t.Reducer;
  const int NA = 8, NS = 4, nk = 6 * NA * (NS - 1);
  std::vector<double> ref(size_t(t.VarCount()), 0.0);
  t.ReferenceCoordinates(t.bX);
  std::copy(t.bX.begin(), t.bX.end(), ref.begin());
  f.Set(ref);
  ASSERT_TRUE(t.SetTireModelMode(tmmReductionProcess));
  const std::vector<double> K = RingStiffness(NA, NS, 7);
  r.gK = [&K, nk](int i, int j) { return i <= nk && j <= nk ? K[size_t(i - 1) * nk + size_t(j - 1)] : 0.0; };
  r.GetTireStaticModes(r.gK, r.Modes);
  r.GetReducedMatrices();
  r.TakeReferenceState(-1);
  ASSERT_TRUE(t.SetTireModelMode(tmmFullSimulation));
  ASSERT_TRUE(r.IsReady);
  const double p = 2e5, side = t.PressureSide, V0 = f.ClosedVolume(ref);
  const double rim[6] = {2e-2, -1e-2, 3e-2, 0.1, -0.2, 0.15};
  const std::vector<double> x = MovedAndDeformed(f, ref, rim, 2e-2, 0.05);
  f.Set(x);
  SetGeneralOption(t, "pressure", p);
  ASSERT_TRUE(t.SetTireModelMode(tmmReducedSimulation));
  t.RimFromCoordinates();
  t.ComputeKinematics(false);
  ASSERT_TRUE(t.GasEnergyCounted());
  const double gasReduced = t.GasEnergy();
  double kinetic = 0, weight = 0, strain = t.ElasticEnergy();
  t.AddReducedRegionEnergy(TVector3(0.0), kinetic, weight, strain);
  // Back in full simulation the coordinates hold the shape the reduced
  // tire had: the full region's nodes as they were, the reduced region's
  // where its modes put them.
  ASSERT_TRUE(t.SetTireModelMode(tmmFullSimulation));
  const std::vector<double> y(t.bX.begin(), t.bX.end());
  ASSERT_EQ(y.size(), ref.size());
  // The reduced region's inner nodes (sections 3 .. 5) left their
  // reference shape (the rim's motion taken out): its share of the gas is
  // not nothing.
  double moved = 0;
  {
    f.Set(y);
    const TVector3 R0 = t.GetRi0Body();
    const TMatrix3 A0 = t.GetAi0Body();
    std::vector<TVector3> local;
    for (const TANCFNode& n : t.Nodes) local.push_back(A0 * (n.Position - R0));
    f.Set(ref);
    const TVector3 R1 = t.GetRi0Body();
    const TMatrix3 A1 = t.GetAi0Body();
    for (const TANCFNode& n : t.Nodes) {
      const int k = n.Index / (NS + 1);
      if (n.RigidBody || k < 3 || k > 5) continue;
      moved = std::max(moved, (local[size_t(n.Index)] - A1 * (n.Position - R1)).abs());
    }
  }
  const double want = -p * side * (f.ClosedVolume(y) - V0);
  f.Set(y);
  const double gasFull = t.GasEnergy(), strainFull = t.ElasticEnergy();
  std::printf("reduced region moved up to %.3g m; gas energy reduced %.9g J, full %.9g J, -p dV %.9g J; strain "
              "energy reduced %.9g J, full %.9g J\n",
              moved, gasReduced, gasFull, want, strain, strainFull);
  EXPECT_GT(moved, 1e-5);
  EXPECT_GT(std::fabs(want), 1e-3);
  EXPECT_NEAR(gasReduced, want, 1e-6 * std::fabs(want));
  EXPECT_NEAR(gasReduced, gasFull, 1e-9 * std::fabs(want));
  EXPECT_GT(strainFull, 0);
  EXPECT_NEAR(strain, strainFull, 1e-9 * strainFull);
  EXPECT_EQ(sim::SimulationErrorCode, 0);
}

// Along a motion of the shell and the rim from a state whose elements turn
// against their frames by up to half a radian (the uneven field of the
// tests above at 5 and 10 %), the pressure's power equals minus the rate of
// the gas's energy, -p dV/dt, to the differences' own error; and the
// closed volume is the same from any apex, where the elements' surfaces
// alone (their edges parted) are not. Before the seams carried the
// pressure the power was under a third of the rate at 5 %, and a field of
// node turns alone changed the counted volume some 180 times faster than
// the pressure worked.
TEST(ANCFPressureLoad, ThePressuresPowerIsMinusTheGasEnergysRateAtLargeDeformations) {
  TRunValues run;
  TTire f({"0.001", "8", "12", "10", "0.25", "0.45"}, ArcProfile);
  TANCFTire& t = *f.Tire;
  const int n = t.VarCount();
  std::vector<double> x(size_t(n), 0.0);
  t.ReferenceCoordinates(t.bX);
  std::copy(t.bX.begin(), t.bX.end(), x.begin());
  const double p = 2e5, moved[6] = {2e-2, -1e-2, 3e-2, 0.4, -0.3, 0.7};
  for (double Eps : {0.0, 0.05, 0.1}) {
    const std::vector<double> y = MovedAndDeformed(f, x, moved, Eps, 0.05);
    // The largest turn of a node against an element's frame.
    f.Set(y);
    double turn = 0;
    for (const auto& e : t.Elements)
      for (const TVector6& q : e->Q) turn = std::max(turn, q.r.abs());
    // Rates of every coordinate, uneven: 5 cm/s and 1 rad/s.
    struct TField {
      const char* Name;
      bool Translations, Angles, Rim;
    };
    for (const TField& fl : {TField{"every coordinate", true, true, true}, TField{"node turns alone", false, true, false}}) {
      std::vector<double> v(size_t(n), 0.0);
      for (int j = 0; j < n; ++j) {
        const bool rim = j >= n - 6, tr = j % 6 < 3;
        if ((rim && fl.Rim) || (!rim && tr && fl.Translations) || (!rim && !tr && fl.Angles))
          v[size_t(j)] = (tr ? 0.05 : 1.0) * std::sin(0.37 * j * j + 0.3 * j + 1.0);
      }
      const std::vector<double> fp = f.Forces(y, p), f0 = f.Forces(y, 0);
      double power = 0, scale = 0;
      for (int j = 0; j < n; ++j) {
        const double w = -(fp[size_t(j)] - f0[size_t(j)]) * v[size_t(j)];
        power += w;
        scale += std::fabs(w);
      }
      const double h = 1e-7;
      auto energy = [&](double s) {
        std::vector<double> z = y;
        for (int j = 0; j < n; ++j) z[size_t(j)] += s * v[size_t(j)];
        (void)f.Forces(z, p);
        return t.GasEnergy();
      };
      const double rate = (energy(h) - energy(-h)) / (2 * h);
      std::printf("deformation %g (turns up to %.3f rad), %s: power %.9g W, -dE/dt %.9g W, sum of |terms| %.6g W\n", Eps,
                  turn, fl.Name, power, -rate, scale);
      EXPECT_NEAR(power, -rate, 1e-7 * scale);
    }
    // The apex.
    const TVector3 C = t.GetRi0Body(), C2 = C + TVector3(0.3, -0.2, 0.5);
    const double V1 = f.ClosedVolume(y, &C), V2 = f.ClosedVolume(y, &C2);
    const double O1 = f.Volume(y, &C), O2 = f.Volume(y, &C2);
    std::printf("  closed volume from two apexes %.12g %.12g m^3; the surfaces alone %.12g %.12g m^3\n", V1, V2, O1, O2);
    EXPECT_NEAR(V1, V2, 1e-10 * std::fabs(V1));
    if (Eps > 0) EXPECT_GT(std::fabs(O1 - O2), 1e-6 * std::fabs(V1));
  }
  EXPECT_EQ(sim::SimulationErrorCode, 0);
}

}  // namespace
