// The polyhedral 3D contact in whole runs of the batch runner, on model
// folders written here with the engine's defaults (all pairs in contact,
// k_Hz 100, Beta 0.3, F 0.25, F0 0.3): a box dropped on a fixed box floor,
// a stack of two cubes, a pushed box, a box on a slope beyond and below
// its static friction. At every accepted step the test sums the normal
// forces of the point forces by pair of bodies and checks that every force
// object is either registered once or idle in the free list.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "sim/contact/pointsets/SimContPlanePoint.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/PolyhedralModels.h"
#include "sim/tests/TestNumbers.h"

using namespace zq;
using namespace zq::sim;
using namespace zq::sim::polyhedral;
namespace fs = std::filesystem;
using zq::sim::testing::Num;
using zq::sim::polyhedral::testing::ModelText;
using zq::sim::polyhedral::testing::TFreeBody;

namespace {

constexpr double G = 9.81;

// What the test sees at the end of an accepted step.
struct TSample {
  double t = 0;
  // By pair of body names "a-b" (in alphabetical order): the vertical force
  // of the pair's point forces (normal and friction) on body a.
  std::map<std::string, double> Normal;
  int Registered = 0;
  // The registered force objects, in order.
  std::vector<TObject*> Forces;
  int Created = 0, PoolRoom = 0, PrevRecords = 0, Records = 0, Copied = 0;
};

class PolyhedralContactRun : public zq::sim::polyhedral::testing::TPolyhedralRunFixture {
 protected:
  PolyhedralContactRun() : TPolyhedralRunFixture("zq-polyhedral-run") {}

  static std::string NameOf(const TSimCustomBody* b) {
    const auto* r = dynamic_cast<const TSimRigidBody*>(b);
    return r && r->ParentBody ? r->ParentBody->Name() : std::string("?");
  }

  void Sample() override {
    TSample s;
    Sets = Global3DContactForces->Count();
    s.t = MainObject->GetMOTime();
    std::set<TObject*> registered, idle;
    if (TSimSubsystem* ss = GetSimSubsystem(1))
      for (TObject* o : ss->PointsPlaneList) {
        auto* f = dynamic_cast<TNumericContPlanePoint*>(o);
        if (!f) continue;
        if (!registered.insert(f).second) ++Faults;
        if (!f->Enabled()) continue;
        std::string a = NameOf(f->SimBody1), b = NameOf(f->SimBody2);
        const double z = f->GetContactPoint(0)->Force1[3];
        if (b < a) std::swap(a, b);
        s.Normal[a + "-" + b] += a == NameOf(f->SimBody1) ? z : -z;
      }
    for (TNumericContPlanePoint* f : *FreePointForces)
      if (!idle.insert(f).second || registered.count(f)) ++Faults;
    if (int(registered.size() + idle.size()) != CreatedPointForces() - Created0) ++Faults;
    s.Registered = int(registered.size());
    s.Forces.assign(registered.begin(), registered.end());
    s.Created = CreatedPointForces() - Created0;
    s.PoolRoom = ContactPointPool->Room();
    s.PrevRecords = Global3DContactForces->PrevStepRecordCount();
    s.Records = Global3DContactForces->NearRecordCount();
    for (int i = 0; i < s.Records; ++i) s.Copied += Global3DContactForces->NearRecord(i)->fCopied;
    Samples.push_back(s);
  }

  // Runs the model with Runge-Kutta steps of 1e-4; the frames of the free
  // bodies' coordinates (6 each).
  std::vector<std::vector<double>> Run(const std::string& Name, const std::string& Text, double End, int Free) {
    const fs::path d = Dir / Name;
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << Text;
    std::string summary;
    Samples.clear();
    EXPECT_EQ(fixtures::RunDirectory(d, "rk", 1e-9, End, 0.01, summary, 1e-4), 0) << summary << Shown();
    const auto F = fixtures::Frames(d / (Name + ".xva"), 6 * Free);
    EXPECT_GT(F.size(), size_t(End / 0.01) - 2) << summary << Shown();
    EXPECT_EQ(Faults, 0);
    EXPECT_EQ(Sets, 1 + Free);
    return F;
  }
  const TSample& At(double t) const {
    for (const TSample& s : Samples)
      if (s.t >= t - 1e-9) return s;
    return Samples.back();
  }

  int Faults = 0, Sets = -1;
  std::vector<TSample> Samples;
};

// Frame layout: time, then positions, velocities, accelerations of every
// coordinate; x, y, z first for each free body.
double Pos(const std::vector<double>& f, int k) { return f[size_t(1 + k)]; }
double Vel(const std::vector<double>& f, int n, int k) { return f[size_t(1 + n + k)]; }

TEST_F(PolyhedralContactRun, BoxDroppedOnAFloorComesToRestCarryingItsWeight) {
  const double m = 2;
  const auto F = Run("drop", ModelText({{"Box", m, 0, 0.15}}, 0, -1), 1.0, 1);
  ASSERT_GT(F.size(), 90u);
  ASSERT_FALSE(Samples.empty());
  const TSample& last = Samples.back();
  EXPECT_NEAR(last.Normal.at("Box-Floor"), m * G, 1e-6);
  // No drift over the last half second.
  const auto& a = F[F.size() - 50];
  const auto& b = F.back();
  for (int k = 0; k < 3; ++k) EXPECT_NEAR(Pos(b, k), Pos(a, k), 1e-9) << k;
  EXPECT_NEAR(Pos(b, 2), 0.1, 1e-3);
  EXPECT_EQ(Messages.size(), 0u) << Shown();
}

TEST_F(PolyhedralContactRun, ARestingContactKeepsItsForceObjectsAndARestartMakesThemAnew) {
  for (bool optimise : {false, true}) {
    Global3DContactForces->UseNearContactOptimization = optimise;
    for (int run = 0; run < 2; ++run) {
      Run(optimise ? "rest-optimised" : "rest", ModelText({{"Box", 2, 0, 0.1}}, 0, -1), 0.6, 1);
      ASSERT_GT(Samples.size(), 1000u);
      // A run starts without the records of the one before.
      EXPECT_EQ(Samples.front().PrevRecords, 0);
      EXPECT_GT(Samples.front().Registered, 0);
      // At rest: the same force objects step after step, nothing made.
      const TSample& a = At(0.4);
      for (const TSample& s : Samples) {
        if (s.t < 0.4) continue;
        ASSERT_EQ(s.Forces, a.Forces) << s.t;
        ASSERT_EQ(s.Created, a.Created) << s.t;
        ASSERT_EQ(s.PoolRoom, a.PoolRoom) << s.t;
        // Optimised, the pair's record is taken over whole.
        if (optimise) ASSERT_EQ(s.Copied, s.Records) << s.t;
      }
      EXPECT_EQ(a.Records, 1);
      if (!optimise) EXPECT_EQ(a.Copied, 0);
    }
  }
  Global3DContactForces->UseNearContactOptimization = false;
}

TEST_F(PolyhedralContactRun, ATumblingBoxNeverLosesOrSharesAForceObject) {
  // Dropped turned about two axes: corners, edges and faces meet the floor
  // in turn, segments grow, shrink and vanish.
  std::string text = ModelText({{"Box", 2, 0, 0.35}}, 0, -1);
  text.replace(text.find("angle10=0; angle20=0;"), 21, "angle10=35; angle20=25;");
  Run("tumble", text, 0.5, 1);
  ASSERT_GT(Samples.size(), 4000u);
  int touching = 0;
  for (const TSample& s : Samples) touching += s.Registered > 0;
  EXPECT_GT(touching, 1000);
  EXPECT_EQ(Faults, 0);
  // Resting at last on a face.
  EXPECT_NEAR(Samples.back().Normal.at("Box-Floor"), 2 * G, 1e-3);
}

TEST_F(PolyhedralContactRun, StackOfTwoCubesLoadsTheLowerContactWithBothWeights) {
  const double m1 = 2, m2 = 1;
  Run("stack", ModelText({{"Lower", m1, 0, 0.101}, {"Upper", m2, 0.03, 0.302}}, 0, -1), 1.0, 2);
  ASSERT_FALSE(Samples.empty());
  const TSample& last = Samples.back();
  EXPECT_NEAR(-last.Normal.at("Floor-Lower"), (m1 + m2) * G, 1e-6);
  EXPECT_NEAR(-last.Normal.at("Lower-Upper"), m2 * G, 1e-6);
}

TEST_F(PolyhedralContactRun, PushedBoxStopsAfterItsSlidingDistance) {
  const double m = 2, tPush = 0.3, f = 0.25;
  const auto F = Run("push", ModelText({{"Box", m, 0, 0.1}}, 0, -1, 20, tPush), 1.5, 1);
  size_t k = 0;
  while (k < F.size() && F[k][0] < tPush + 0.005) ++k;
  ASSERT_LT(k, F.size());
  const double v0 = Vel(F[k], 6, 0), x0 = Pos(F[k], 0);
  ASSERT_GT(v0, 0.3);
  const double expected = v0 * v0 / (2 * f * G);
  EXPECT_NEAR(Pos(F.back(), 0) - x0, expected, 0.02 * expected);
  EXPECT_NEAR(Vel(F.back(), 6, 0), 0, 1e-6);
}

TEST_F(PolyhedralContactRun, OnASlopeTheBoxSlidesBeyondItsStaticFrictionAndSticksBelow) {
  const double m = 2, f = 0.25, f0 = 0.3;
  for (double alpha : {0.2, 0.4}) {
    // The slope by tilting gravity: the floor stays level.
    const auto F = Run(alpha < std::atan(f0) ? "stick" : "slide",
                       ModelText({{"Box", m, 0, 0.1}}, std::sin(alpha), -std::cos(alpha)), 1.0, 1);
    ASSERT_GT(F.size(), 90u);
    const auto& a = F[40];
    const auto& b = F[90];
    if (alpha < std::atan(f0)) {
      EXPECT_LT(std::fabs(Pos(b, 0) - Pos(a, 0)), 1e-5);
    } else {
      const double acc = (Vel(b, 6, 0) - Vel(a, 6, 0)) / (b[0] - a[0]);
      const double expected = G * (std::sin(alpha) - f * std::cos(alpha));
      EXPECT_NEAR(acc, expected, 0.02 * expected);
    }
  }
}

TEST_F(PolyhedralContactRun, BoxOnAPolyhedralZSurfaceRestsOnItsCorners) {
  // The ground: a body whose contact graphic object is a flat polygon
  // grid, taken as a Z-surface.
  std::string text = ModelText({{"Box", 2, 0, 0.1005}}, 0, -1);
  text.replace(text.find("contgotype=0; contgoindex=0;"), 28, "contgotype=1; contgoindex=2;");
  std::string v, f;
  for (int j = 0; j <= 2; ++j)
    for (int i = 0; i <= 4; ++i) v += "  " + Num(-2 + i) + ", " + Num(-1 + j) + ", 0;\n";
  auto at = [](int i, int j) { return std::to_string(j * 5 + i + 1); };
  for (int j = 0; j < 2; ++j)
    for (int i = 0; i < 4; ++i) {
      f += "1, " + at(i, j) + ", " + at(i + 1, j) + ", " + at(i + 1, j + 1) + ";\n";
      f += "1, " + at(i, j) + ", " + at(i + 1, j + 1) + ", " + at(i, j + 1) + ";\n";
    }
  text.insert(text.find("with body1;"),
              "with go;\n  name=\"Ground\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
              "  with ge; type=polygon;\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
              "  Vertices = {\n" + v + "  };\n  Faces = {\n" + f + "  };\n");
  std::vector<double> normal;
  auto end = TreePassHooks.Contacts3DStepEnd;
  TreePassHooks.Contacts3DStepEnd = [&normal, end] {
    if (Global3DContactForces->ZSurfaceContactCount() == 1)
      if (auto* z = dynamic_cast<TSimContPlanePoint*>(Global3DContactForces->ZSurfaceContact(0)))
        normal.push_back(z->TotalNormal()[3]);
    end();
  };
  // The same under the tree solver and the element-wise one, whose model
  // takes the contact over from subsystem 1.
  for (const char* method : {"rk", "pp"}) {
    SCOPED_TRACE(method);
    normal.clear();
    const fs::path d = Dir / (std::string("zground-") + method);
    fs::create_directories(d);
    std::ofstream(d / "input.dat", std::ios::binary) << text;
    std::string summary;
    ASSERT_EQ(fixtures::RunDirectory(d, method, 1e-9, 1.0, 0.01, summary, 1e-4), 0) << summary << Shown();
    // Frames: 6 coordinates, then the 8 corners of the box, 4 values each.
    const std::vector<double> all = fixtures::DoubleResults(d / (d.filename().string() + ".xva"));
    const size_t width = 1 + 3 * 6 + 4 * 8;
    ASSERT_EQ(all.size() % width, 0u) << all.size();
    ASSERT_GT(all.size() / width, 90u);
    ASSERT_FALSE(normal.empty());
    EXPECT_NEAR(normal.back(), 2 * G, 1e-6);
    const double* last = &all[all.size() - width];
    double sum = 0;
    for (int k = 0; k < 8; ++k) sum += last[1 + 18 + 4 * k];
    EXPECT_NEAR(sum, 2 * G, 1e-6);
    EXPECT_NEAR(last[3], 0.1, 1e-3);
    EXPECT_EQ(Faults, 0);
  }
}

TEST_F(PolyhedralContactRun, FarPhaseGivesTheScansPairsInItsOrder) {
  // Many bodies close together, half of them clusters of nine small bars
  // (so that pairs of sets go through the primitives' broad phase too).
  std::string cluster = "with go;\n  name=\"Cluster\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n";
  for (int i = 0; i < 9; ++i)
    cluster += "  with ge; type=BAR;\n  p1x=" + Num(0.11 * (i % 3)) + "; p1y=" + Num(0.11 * (i / 3)) +
               "; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=" + Num(10 * i) + "; angle3=0; \n  discret=0;  box=0.1,0.1,0.1;\n";
  std::vector<TFreeBody> bodies;
  std::string text = ModelText({}, 0, -1);
  std::string free;
  for (int i = 0; i < 40; ++i) {
    const double x = 0.9 * std::sin(1.7 * i), y = 0.9 * std::cos(2.3 * i), z = 0.05 + 0.4 * std::fabs(std::sin(0.7 * i));
    free += "with body" + std::to_string(i + 2) + "; name=\"B" + std::to_string(i) + "\"; ppjoint=0; \n  contgotype=0; contgoindex=" +
            std::to_string(1 + i % 2) + ";\n  m=1; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n";
    free += "with joint" + std::to_string(i + 2) + "; name=\"J" + std::to_string(i) + "\"; type=6dof; bd1=\"Base0\"; bd2=\"B" +
            std::to_string(i) + "\"; \n  with jnt6dof; \n  position=0;\n  x0=" + Num(x) + "; y0=" + Num(y) + "; z0=" + Num(z) +
            "; angle10=" + Num(7 * i) + "; angle20=" + Num(3 * i) + "; angle30=0; \n";
  }
  text.insert(text.find("with body1;"), cluster);
  text.insert(text.find("with end;"), free);
  const fs::path d = Dir / "Crowd";
  fs::create_directories(d);
  std::ofstream(d / "input.dat", std::ios::binary) << text;
  std::string error;
  ASSERT_TRUE(OpenModelForRun(d.string(), nullptr, error)) << error << Shown();
  T3DClippingForces& engine = *Global3DContactForces;
  ASSERT_EQ(engine.Count(), 41);
  engine.ReInit();
  engine.DoFarContact();
  std::vector<TFarContactHeapElement> fast;
  for (int i = 0; i < engine.FarContactHeap().Length(); ++i) fast.push_back(*engine.FarContactHeap().GetItem(i));
  engine.DoFarContactAllPairs();
  ASSERT_EQ(int(fast.size()), engine.FarContactHeap().Length());
  EXPECT_GT(fast.size(), 50u);
  for (size_t i = 0; i < fast.size(); ++i) {
    const TFarContactHeapElement* e = engine.FarContactHeap().GetItem(int(i));
    ASSERT_EQ(fast[i].Primitive1, e->Primitive1) << i;
    ASSERT_EQ(fast[i].Primitive2, e->Primitive2) << i;
    EXPECT_EQ(fast[i].Rij, e->Rij);
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(fast[i].Aij[r], e->Aij[r]);
  }
  MainObject->FreeObject();
}

}  // namespace
