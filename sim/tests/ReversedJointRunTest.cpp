// A joint written from the moving body to the base is passed by the tree
// from its second body to its first. Such a model must move as the same
// model written the other way round, by every integrator: the tree's Park
// and BDF steps and the element-wise Park step. The reversed joint keeps
// each coordinate in its own sense (body 1 to body 2) and lists them in the
// order the tree passes the joint, so a chain written backwards, as the
// inverse of a forward chain, has the forward chain's coordinates negated,
// in the same order.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "model/joints/Joint.h"
#include "sim/core/MainObject.h"
#include "sim/parallel/PJoint.h"
#include "sim/parallel/PZQObject.h"
#include "sim/tests/ModelRunFixtures.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace reversed_joint_run {

const char* const kMethods[] = {"park", "bdf", "pp"};

// One elementary transformation: its kind, its axis (the vector of a
// constant translation), its start value and the law of its joint force.
struct TStep {
  std::string Kind;
  double X, Y, Z;
  double Start = 0;
  std::string Law = "type=none;";
};

// The chain that undoes Chain: the steps in the other order, each turning
// or sliding back along its own axis.
std::vector<TStep> Inverse(const std::vector<TStep>& Chain) {
  std::vector<TStep> out(Chain.rbegin(), Chain.rend());
  for (TStep& s : out) {
    if (s.Kind == "tc") {
      s.X = -s.X;
      s.Y = -s.Y;
      s.Z = -s.Z;
    } else {
      s.Start = -s.Start;
    }
  }
  return out;
}

std::string Number(double v) {
  char s[40];
  std::snprintf(s, sizeof s, "%.17g", v);
  return s;
}

// A body of unequal inertias with its centre off its origin, on a joint "J"
// of Chain from the base, or, reversed, on the inverse chain written from
// the body to the base. Gravity along -z.
std::string Model(const std::vector<TStep>& Chain, bool Reversed) {
  std::string s =
      "with main; version=90 ;\n"
      "  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; \n"
      "  objectidentifier=ZQObject;\n"
      "with egravity; gravityz=-1; \n"
      "with body1; name=\"A\"; ppjoint=0; \n"
      "  m=2; ixx=0.05; ixy=; ixz=; iyy=0.08; iyz=; izz=0.11; rcx=0.15; rcy=0.05; rcz=-0.1; \n"
      "with joint1; name=\"J\"; type=comm; ";
  s += Reversed ? "bd1=\"A\"; bd2=\"Base0\"; \n" : "bd1=\"Base0\"; bd2=\"A\"; \n";
  for (const TStep& e : Reversed ? Inverse(Chain) : Chain) {
    s += "  with et; type=" + e.Kind + "; ex=" + Number(e.X) + "; ey=" + Number(e.Y) + "; ez=" + Number(e.Z) + ";";
    if (e.Kind != "tc") s += " coord0=" + Number(e.Start) + ";";
    s += " \n";
    if (e.Kind == "rv" || e.Kind == "tv") s += "with scalarforce; name=\"NoName\"; " + e.Law + "\n";
  }
  return s + "with end;\n";
}

int CoordinateCount(const std::vector<TStep>& Chain) {
  int n = 0;
  for (const TStep& s : Chain) n += s.Kind == "tc" ? 0 : 1;
  return n;
}

const std::string kSpring = "type=expression;\n  expression=-40*x-0.5*v; ";
const std::string kTorsion = "type=expression;\n  expression=-0.3*x-0.01*v; ";
const std::string kStifferTorsion = "type=expression;\n  expression=-0.8*x-0.02*v; ";

class ReversedJointRun : public fixtures::LibraryModelRunFixture {
 protected:
  ReversedJointRun() : LibraryModelRunFixture("zq-reversed-joints", "Model", {}) {}

  // The frames (time, n coordinates, their rates and accelerations) of a
  // 0.5 s run of Dir by Method.
  std::vector<std::vector<double>> Run(const fs::path& Dir, const char* Method, int n) {
    std::string summary;
    EXPECT_EQ(fixtures::RunDirectory(Dir, Method, 1e-10, 0.5, 0.01, summary), 0) << summary << Shown();
    EXPECT_EQ(summary.find("run error"), std::string::npos) << summary;
    return fixtures::Frames(Dir / (ModelName + ".xva"), n);
  }

  // The element-wise model's joint "J" of the model in Dir is a Kind.
  template <class Kind>
  bool ElementIs(const fs::path& Dir) {
    EXPECT_TRUE(Open(Dir)) << Shown();
    MainObject->ModelPath = Dir.string();
    MainObject->CreateParallelModel();
    bool is = false;
    if (TPZQObject* m = MainObject->ParallelModel())
      for (TPForce* f : m->PJointList)
        if (auto* j = dynamic_cast<TPJoint*>(f); j && j->InpJoint && j->InpJoint->Name() == "J")
          is = dynamic_cast<Kind*>(j) != nullptr && j->InpJoint->direction == (Dir.parent_path().filename() == "R" ? -1 : 1);
    MainObject->FreeObject();
    return is;
  }

  // Runs Chain forward and reversed by every method: the reversed run has
  // the forward run's output times, and its coordinates, rates and
  // accelerations are the forward ones negated. Returns the forward frames
  // of each method.
  std::vector<std::vector<std::vector<double>>> ExpectMirroredRuns(const std::string& Case,
                                                                   const std::vector<TStep>& Chain,
                                                                   double Tolerance) {
    const int n = CoordinateCount(Chain);
    const fs::path f = ModelDir(Case + "/F", Model(Chain, false), false);
    const fs::path r = ModelDir(Case + "/R", Model(Chain, true), false);
    std::vector<std::vector<std::vector<double>>> all;
    for (const char* method : kMethods) {
      SCOPED_TRACE(method);
      const auto forward = Run(f, method, n);
      const auto reversed = Run(r, method, n);
      EXPECT_GE(forward.size(), 51u);
      EXPECT_EQ(reversed.size(), forward.size());
      for (size_t k = 0; k < std::min(forward.size(), reversed.size()); ++k) {
        EXPECT_NEAR(reversed[k][0], forward[k][0], 1e-12) << "frame " << k;
        for (size_t i = 1; i < forward[k].size(); ++i)
          EXPECT_NEAR(reversed[k][i], -forward[k][i], Tolerance * (1 + std::fabs(forward[k][i])))
              << "frame " << k << " at " << forward[k][0] << " value " << i;
      }
      all.push_back(forward);
    }
    return all;
  }
};

// Each coordinate moves by at least Amount somewhere in the run.
void ExpectEveryCoordinateMoves(const std::vector<std::vector<double>>& Frames, int n, double Amount) {
  ASSERT_FALSE(Frames.empty());
  for (int q = 1; q <= n; ++q) {
    double moved = 0;
    for (const auto& f : Frames) moved = std::max(moved, std::fabs(f[size_t(q)] - Frames[0][size_t(q)]));
    EXPECT_GT(moved, Amount) << "coordinate " << q;
  }
}

// Turns that do not commute: a joint of two turns about crossing axes with
// an offset before them (the element-wise model takes it as a Hooke's
// joint, whose axes come from the joint's chain, and a reversed one from the
// chain walked backwards), and a chain that turns, slides and turns again
// (a general joint), each with springs on its coordinates. Written from the
// body to the base they move as written from the base to the body.
TEST_F(ReversedJointRun, NonCommutingChainsMoveAsWrittenForward) {
  const std::vector<TStep> cardan = {{"tc", 0.1, 0, 0},
                                     {"rv", 0, 1, 0, 10, kTorsion},
                                     {"rv", 0, 0, 1, -20, kStifferTorsion}};
  const std::vector<TStep> skew = {{"rv", 0, 1, 0, 15, kStifferTorsion}, {"rv", 0, 0.5, 0.8660254037844386, 25, kTorsion}};
  const std::vector<TStep> turnSlideTurn = {{"tc", 0.1, 0, 0},
                                            {"rv", 1, 0, 0, 10, kTorsion},
                                            {"tv", 0, 0, 1, 0.05, kSpring},
                                            {"rv", 0, 1, 0, -15, kStifferTorsion},
                                            {"tc", 0, 0.05, 0.02}};
  struct TCase {
    std::string Name;
    std::vector<TStep> Chain;
    bool Cardan;
  };
  for (const TCase& c : {TCase{"Cardan", cardan, true}, TCase{"SkewCardan", skew, true},
                         TCase{"TurnSlideTurn", turnSlideTurn, false}}) {
    SCOPED_TRACE(c.Name);
    const int n = CoordinateCount(c.Chain);
    const auto runs = ExpectMirroredRuns(c.Name, c.Chain, 2e-6);
    for (const auto& forward : runs) ExpectEveryCoordinateMoves(forward, n, 0.01);
    for (const char* side : {"F", "R"}) {
      const fs::path dir = Root / c.Name / side / ModelName;
      if (c.Cardan)
        EXPECT_TRUE(ElementIs<TPCardanJoint>(dir)) << side;
      else
        EXPECT_TRUE(ElementIs<TPGeneralJoint>(dir)) << side;
    }
  }
}

// A planar joint of two slides held by springs of different stiffness,
// without damping: each slide swings about its own rest point at its own
// frequency, x = x_r + (x0 - x_r) cos(w t) with w^2 = k / m. Written from
// the body to the base, the element-wise model takes the joint's forces on
// the rows of its constraint in the order the tree passes the joint: a
// force put on the other row would swing a slide at the other frequency.
TEST_F(ReversedJointRun, EachSlideOfAReversedJointSwingsOnItsOwnSpring) {
  const double m = 2, g = 9.81, kx = 40, kz = 90, x0 = 0.05, z0 = -0.1;
  const std::vector<TStep> planar = {{"tv", 1, 0, 0, x0, "type=expression;\n  expression=-40*x; "},
                                     {"tv", 0, 0, 1, z0, "type=expression;\n  expression=-90*x; "}};
  ExpectMirroredRuns("Planar", planar, 2e-6);
  const fs::path r = Root / "Planar" / "R" / ModelName;
  EXPECT_TRUE(ElementIs<TPJoint>(r));
  // The reversed joint's coordinates are the forward ones negated: -x, -z.
  struct TSlide {
    double Start, Rest, Omega;
  };
  const TSlide slides[2] = {{x0, 0, std::sqrt(kx / m)}, {z0, -m * g / kz, std::sqrt(kz / m)}};
  for (const char* method : kMethods) {
    SCOPED_TRACE(method);
    const auto frames = Run(r, method, 2);
    ASSERT_GE(frames.size(), 51u);
    for (const auto& f : frames) {
      const double t = f[0];
      for (int q = 0; q < 2; ++q) {
        const TSlide& s = slides[q];
        const double c = std::cos(s.Omega * t), sn = std::sin(s.Omega * t);
        const double a = s.Start - s.Rest;
        EXPECT_NEAR(f[size_t(1 + q)], -(s.Rest + a * c), 2e-5) << "slide " << q << " at " << t;
        EXPECT_NEAR(f[size_t(3 + q)], -(-a * s.Omega * sn), 2e-4) << "slide " << q << "' at " << t;
      }
    }
  }
}

// A reversed joint of three coordinates of different kinds lists them in
// the order the tree passes it, from its last transformation to its first,
// each with its own start value and its own force law; so it starts where
// the forward chain starts and moves as it does.
TEST_F(ReversedJointRun, AReversedJointListsItsCoordinatesInTheOrderTheTreePassesIt) {
  const std::vector<TStep> chain = {{"rv", 0, 0, 1, 30, kTorsion},
                                    {"tv", 1, 0, 0, 0.04, kSpring},
                                    {"rv", 1, 0, 0, -12, kStifferTorsion},
                                    {"tc", 0, 0, -0.05}};
  const auto runs = ExpectMirroredRuns("Order", chain, 2e-6);
  for (const auto& forward : runs) ExpectEveryCoordinateMoves(forward, 3, 0.005);
  // The reversed model's written start values, from its last transformation
  // to its first: -30 degrees, -0.04, 12 degrees.
  const fs::path r = Root / "Order" / "R" / ModelName;
  const auto frames = Run(r, "park", 3);
  ASSERT_FALSE(frames.empty());
  EXPECT_NEAR(frames[0][1], -30 * M_PI / 180, 1e-12);
  EXPECT_NEAR(frames[0][2], -0.04, 1e-12);
  EXPECT_NEAR(frames[0][3], 12 * M_PI / 180, 1e-12);
}

}  // namespace reversed_joint_run
