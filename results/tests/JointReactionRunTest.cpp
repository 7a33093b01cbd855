// The pivot reaction of a running pendulum, as a joint-force variable reads
// it, against Newton's law for the link: F = m (a_c - g), with the centre's
// acceleration from the recorded angle, rate and acceleration.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "extlib/GetVarsProc.h"
#include "results/VarValues.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/tests/ModelRunFixtures.h"
#include "results/CoordVarInfo.h"
#include "results/RelMotionVarInfo.h"
#include "results/VariableList.h"
#include "results/tests/PendulumRun.h"
#include "results/tests/PendulumText.h"
#include "results/tests/TestFiles.h"

using namespace zq;
using namespace zq::results::testing;
namespace fs = std::filesystem;

namespace {

class JointReactionRun : public PendulumRunFixture {
 protected:
  JointReactionRun() : PendulumRunFixture("zq-results-reactions") {}
};

TEST_F(JointReactionRun, PivotReactionIsTheLinksMassTimesItsAccelerationLessGravity) {
  // The reversed joint at 120 degrees holds the link as the forward one at
  // -120: its coordinate is the rotation about y of the opposite sign.
  const struct {
    bool Reversed;
    double Angle;
    int LinkSide;
    double Sign;
  } cases[] = {{false, -120, 2, 1}, {true, 120, 1, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reversed ? "reversed" : "forward");
    const fs::path dir = ModelDir(c.Reversed ? "reversed" : "forward", Pendulum(c.Reversed, c.Angle), false);
    struct TFrame {
      results::TVector3 Link, Other;
    };
    std::vector<TFrame> reactions;
    const auto frames = RunRecording(dir, [&] {
      TFrame f;
      results::TVector3 point;
      results::GetJointReactionVectors(1, 1, c.LinkSide, false, f.Link, point);
      results::GetJointReactionVectors(1, 1, 3 - c.LinkSide, false, f.Other, point);
      reactions.push_back(f);
    });
    ASSERT_GE(frames.size(), 21u);
    ASSERT_EQ(reactions.size(), frames.size());
    for (size_t k = 0; k < frames.size(); ++k) {
      const double th = c.Sign * frames[k][1], w = c.Sign * frames[k][2], e = c.Sign * frames[k][3];
      // The centre r = d (-sin, 0, -cos) turning about +y: a = e (y x r) - w^2 r.
      const double rx = -Distance * std::sin(th), rz = -Distance * std::cos(th);
      const double ax = e * rz - w * w * rx, az = -e * rx - w * w * rz;
      const double fx = Mass * ax, fy = 0, fz = Mass * (az + G);
      const double scale = Mass * G;
      const results::TVector3& l = reactions[k].Link;
      const results::TVector3& o = reactions[k].Other;
      EXPECT_NEAR(l[1], fx, 1e-8 * scale) << "frame " << k;
      EXPECT_NEAR(l[2], fy, 1e-8 * scale) << "frame " << k;
      EXPECT_NEAR(l[3], fz, 1e-8 * scale) << "frame " << k;
      EXPECT_NEAR(o[1], -fx, 1e-8 * scale) << "frame " << k;
      EXPECT_NEAR(o[3], -fz, 1e-8 * scale) << "frame " << k;
    }
  }
}

// A torsion spring of stiffness 4 in the pivot: the joint's own torque on
// the link is what turns it beyond gravity, I_p e + m g d sin(th) about y
// (I_p = 0.2 + m d^2 the link's inertia about the pivot), and the spring's
// -k th; body 1 takes the opposite torque. A torque without a force: the
// force is zero on both sides.
TEST_F(JointReactionRun, PivotSpringTorqueDrivesTheLinkBeyondGravity) {
  constexpr double K = 4, Pivot = 0.2 + Mass * Distance * Distance;
  const fs::path dir = ModelDir("spring", Pendulum(false, -120, "with scalarforce; name=\"Torsion\"; type=linear; k=4; \n"),
                                false);
  struct TFrame {
    results::TVector3 Link, Base, Force;
  };
  std::vector<TFrame> torques;
  const auto frames = RunRecording(dir, [&] {
    TFrame f;
    results::TVector3 point;
    results::GetJointForceVectors(1, 1, 2, true, f.Link, point);
    results::GetJointForceVectors(1, 1, 1, true, f.Base, point);
    results::GetJointForceVectors(1, 1, 2, false, f.Force, point);
    torques.push_back(f);
  });
  ASSERT_GE(frames.size(), 21u);
  ASSERT_EQ(torques.size(), frames.size());
  const double scale = Mass * G * Distance;
  for (size_t k = 0; k < frames.size(); ++k) {
    const double th = frames[k][1], e = frames[k][3];
    const double ty = Pivot * e + Mass * G * Distance * std::sin(th);
    const TFrame& f = torques[k];
    // The recorded acceleration is the integrator's, good to about 1e-7
    // here; the law itself holds to rounding.
    EXPECT_NEAR(f.Link[2], ty, 1e-6 * scale) << "frame " << k;
    EXPECT_NEAR(f.Link[2], -K * th, 1e-8 * scale) << "frame " << k;
    EXPECT_NEAR(f.Link[1], 0, 1e-8 * scale) << "frame " << k;
    EXPECT_NEAR(f.Link[3], 0, 1e-8 * scale) << "frame " << k;
    EXPECT_NEAR(f.Base[2], -f.Link[2], 1e-15) << "frame " << k;
    EXPECT_NEAR(f.Force.abs(), 0, 1e-12) << "frame " << k;
  }
}

// A point variable at the link's centre gives the centre's position,
// velocity and acceleration against the base; the relative angle from the
// initial orientation (the zero configuration, joint coordinate 0) is the
// joint's angle, about y.
TEST_F(JointReactionRun, PointAndAngleVariablesFollowThePendulum) {
  results::InitVariableInfoUnit();
  const fs::path dir = ModelDir("point", Pendulum(false, -120), false);
  results::TRelLinVarInfo point(nullptr);
  point.v_nr = 1;
  point.v_isubs = 1;
  point.v_ro = {0, 0, -Distance};
  results::TRelAngVarInfo angle(nullptr);
  angle.v_nr = 1;
  angle.v_isubs = 1;
  angle.v_component = 1;
  std::vector<std::array<double, 10>> values;
  const auto frames = RunRecording(dir, [&] {
    std::array<double, 10> f{};
    results::Coordin vec, pt;
    for (int q = 0; q < 3; ++q)
      for (int c = 0; c < 3; ++c) {
        point.v_loctype = q;
        point.v_component = c;
        f[size_t(3 * q + c)] = point.GetVarValue(vec, pt);
      }
    f[9] = angle.GetVarValue(vec, pt);
    values.push_back(f);
  });
  ASSERT_GE(frames.size(), 21u);
  ASSERT_EQ(values.size(), frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    const double th = frames[k][1], w = frames[k][2], e = frames[k][3];
    const double rx = -Distance * std::sin(th), rz = -Distance * std::cos(th);
    // w about y: v = w (y x r) = w (rz, 0, -rx); a = e (y x r) - w^2 r.
    const double expected[9] = {rx, 0, rz, w * rz, 0, -w * rx, e * rz - w * w * rx, 0, -e * rx - w * w * rz};
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(values[k][size_t(i)], expected[i], 1e-9) << "frame " << k << " value " << i;
    EXPECT_NEAR(values[k][9], th, 1e-9) << "frame " << k;
  }
  results::FreeVariableInfoUnit();
}

// The pendulum's angle, rate and acceleration recorded by a variable list
// at every output point: the column file holds the result file's times and
// values narrowed to single precision, column after column.
TEST_F(JointReactionRun, RecordedCoordinatesEqualTheResultFile) {
  results::InitVariableInfoUnit();
  const fs::path dir = ModelDir("recorded", Pendulum(false, -120), false);
  results::TVariableList list;
  for (int kind = 0; kind < 3; ++kind) {
    auto v = std::make_unique<results::TCoordVarInfo>(nullptr);
    v->v_ident = "q" + std::to_string(kind);
    v->v_loctype = kind;
    list.Pages[0]->AddVariable(std::move(v));
  }
  list.SetFileName((dir / "swing.var").string());
  ASSERT_TRUE(list.RewriteFiles(false));
  const auto frames = RunRecording(dir, [&] { list.AddDataToFile(sim::MainObject->GetMOTime()); });
  list.CloseFiles();
  const std::vector<float> sgr = Singles((dir / "swing.sgr").string());
  const size_t n = frames.size();
  ASSERT_GE(n, 21u);
  ASSERT_EQ(sgr.size(), 4 * n);
  for (size_t k = 0; k < n; ++k)
    for (size_t c = 0; c < 4; ++c) EXPECT_EQ(sgr[c * n + k], float(frames[k][c])) << "frame " << k << " column " << c;
  EXPECT_FALSE(fs::exists(dir / "swing.igr"));

  // A user library in C reads the rate back through slot 53 of its table.
  void* library = ::dlopen((std::string(ZQ_EXT_FORCE_LIB_DIR) + "/user_test_library.so").c_str(), RTLD_NOW);
  ASSERT_NE(library, nullptr) << ::dlerror();
  using TRead = int32_t (*)(const void*, const char*, float*, int32_t, float*);
  auto read = reinterpret_cast<TRead>(::dlsym(library, "ReadStoredVariable"));
  ASSERT_NE(read, nullptr);
  results::ResultsListFileName = (dir / "swing.tgr").string();
  results::InstallVariableDataCallbacks();
  std::vector<float> rate(n + 5, -1.0f);
  float first = -1;
  EXPECT_EQ(read(&extlib::GetVarsProc, "q1", rate.data(), int32_t(rate.size()), &first), int32_t(n));
  EXPECT_EQ(first, float(frames[0][0]));
  for (size_t k = 0; k < n; ++k) EXPECT_EQ(rate[k], float(frames[k][2])) << "frame " << k;
  EXPECT_EQ(read(&extlib::GetVarsProc, "none", rate.data(), int32_t(rate.size()), &first), -1);
  ::dlclose(library);
  extlib::GetVarsProc.GetVariableDataByName = nullptr;
  extlib::GetVarsProc.ZQExtFreeMem = nullptr;
  results::ResultsListFileName.clear();
  results::FreeVariableInfoUnit();
}

}  // namespace
