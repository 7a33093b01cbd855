// Public Adams datasets converted by zqrun --adams and run as model folders:
// the swing of the pendulums against their closed forms and the reference
// positions, the fall along a prismatic joint, and every dataset converting
// into a model that runs.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sim/core/model/XvaFile.h"

namespace zq::modules::adams {
namespace {

namespace fs = std::filesystem;

std::string Chrono(const std::string& Name) { return std::string(ZQ_TEST_DATA_DIR) + "/chrono/" + Name; }
std::string ZqRun() { return (fs::path(ZQ_LIBRARY_DIR).parent_path().parent_path() / "bin" / "zqrun").string(); }

class AdamsRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_adams_run_" + std::to_string(rd()));
    fs::create_directories(Root);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // Runs zqrun with Arguments; the exit code, the output in Output.
  int Run(const std::string& Arguments) {
    const fs::path log = Root / "log.txt";
    const std::string cmd = "'" + ZqRun() + "' " + Arguments + " > '" + log.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(log);
    std::stringstream ss;
    ss << in.rdbuf();
    Output = ss.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Converts and runs a dataset into the folder Name.
  int Convert(const std::string& Dataset, const std::string& Name, const std::string& Run_) {
    return Run("--adams='" + Chrono(Dataset) + "' --out='" + (Root / Name).string() + "' " + Run_);
  }
  // Frames of N coordinates: time, then coordinates, rates, accelerations.
  std::vector<std::vector<double>> Frames(const std::string& Name, int N) {
    sim::TXvaFile xva;
    std::vector<std::vector<double>> r;
    if (!xva.Open((Root / Name / (Name + ".xva")).string())) return r;
    while (xva.LoadFrame(1 + 3 * N) == sim::TXvaFile::frFrame) r.push_back(xva.LoadedFrame());
    return r;
  }
  // The times at which the rate (column 2 of a one-coordinate frame)
  // changes sign, interpolated linearly between frames.
  static std::vector<double> TurningTimes(const std::vector<std::vector<double>>& F) {
    std::vector<double> t;
    for (size_t i = 1; i < F.size(); ++i) {
      const double a = F[i - 1][2], b = F[i][2];
      if (a != 0 && ((a < 0) != (b < 0))) t.push_back(F[i - 1][0] + (F[i][0] - F[i - 1][0]) * a / (a - b));
    }
    return t;
  }
  // The coordinate at time T between the frames (cubic Hermite on the
  // coordinate and its rate; the frames fall at the output points, each
  // time a sum of steps that may lie a rounding below the point).
  static double CoordinateAt(const std::vector<std::vector<double>>& F, double T) {
    for (size_t i = 1; i < F.size(); ++i)
      if (F[i][0] >= T - 1e-9) {
        const double t0 = F[i - 1][0], h = F[i][0] - t0, s = (T - t0) / h;
        const double h00 = 2 * s * s * s - 3 * s * s + 1, h10 = s * s * s - 2 * s * s + s;
        const double h01 = -2 * s * s * s + 3 * s * s, h11 = s * s * s - s * s;
        return h00 * F[i - 1][1] + h10 * h * F[i - 1][2] + h01 * F[i][1] + h11 * h * F[i][2];
      }
    ADD_FAILURE() << "no frame at " << T;
    return 0;
  }
  fs::path Root;
  std::string Output;
};

constexpr double kG = 9.80665;

// A compound pendulum released from the horizontal: T = 4 sqrt(I_O/(m g d)) K(sin 45 deg).
double HorizontalReleasePeriod(double IO, double M, double D, double G) {
  return 4 * std::sqrt(IO / (M * G * D)) * std::comp_ellint_1(std::sin(M_PI / 4));
}

TEST_F(AdamsRun, RevolutePendulumSwingsWithItsClosedFormPeriod) {
  ASSERT_EQ(Convert("test_Revolute_Case01.adm", "Rev1", "/b --end=35 --double --tol=1e-10 --step=0.001"), 0)
      << Output;
  const auto frames = Frames("Rev1", 1);
  ASSERT_GT(frames.size(), 30000u) << Output;
  // Turning points at every half period; the start is the first.
  const std::vector<double> turns = TurningTimes(frames);
  ASSERT_GE(turns.size(), 20u) << Output;
  const double period = turns[19] / 10;
  const double expected = HorizontalReleasePeriod(4.1, 1, 2, kG);
  EXPECT_NEAR(expected, 3.390813, 5e-7);
  EXPECT_NEAR(period, expected, 1e-6 * expected);
  // The centre of mass, 2 from the pin along x, turned about the y axis by
  // the joint angle, at t = 0.5 s where the reference file gives
  // (1.66081, 0, -1.11432).
  for (const auto& f : frames)
    if (std::fabs(f[0] - 0.5) < 1e-9) {
      EXPECT_NEAR(2 * std::cos(f[1]), 1.66081, 1e-5);
      EXPECT_NEAR(-2 * std::sin(f[1]), -1.11432, 1e-5);
    }
}

TEST_F(AdamsRun, PendulumFollowsTheReferencePositions) {
  ASSERT_EQ(Convert("test_Revolute_Case01.adm", "Rev1", "/b --end=5 --double --tol=1e-10"), 0) << Output;
  const auto frames = Frames("Rev1", 1);
  std::ifstream ref(Chrono("Revolute_Case01_ADAMS_Pos.txt"));
  std::string line;
  int compared = 0;
  while (std::getline(ref, line)) {
    if (line.empty() || line[0] == '#' || line[0] == 'T') continue;
    std::istringstream in(line);
    double t, x, y, z;
    if (!(in >> t >> x >> y >> z) || t > 5) continue;
    const double q = CoordinateAt(frames, t);
    EXPECT_NEAR(2 * std::cos(q), x, 1e-5) << t;
    EXPECT_NEAR(y, 0, 1e-12) << t;
    EXPECT_NEAR(-2 * std::sin(q), z, 1e-5) << t;
    ++compared;
  }
  EXPECT_EQ(compared, 501);
}

TEST_F(AdamsRun, TurnedAxisSwingsUnderTheGravityInItsPlane) {
  ASSERT_EQ(Convert("test_Revolute_Case02.adm", "Rev2", "/b --end=45 --double --tol=1e-10 --step=0.001"), 0)
      << Output;
  const std::vector<double> turns = TurningTimes(Frames("Rev2", 1));
  ASSERT_GE(turns.size(), 20u) << Output;
  const double expected = HorizontalReleasePeriod(4.1, 1, 2, kG * std::cos(M_PI / 4));
  EXPECT_NEAR(expected, 4.032379, 5e-7);
  EXPECT_NEAR(turns[19] / 10, expected, 1e-6 * expected);
}

TEST_F(AdamsRun, PrismaticBodyFalls) {
  ASSERT_EQ(Convert("test_Prismatic_Case01.adm", "Pri1", "/b --end=1 --double --tol=1e-10"), 0) << Output;
  const auto frames = Frames("Pri1", 1);
  ASSERT_FALSE(frames.empty()) << Output;
  // The coordinate is the travel along the joint axis from the start:
  // g t^2 / 2 at t = 1 s.
  EXPECT_NEAR(std::fabs(CoordinateAt(frames, 1.0)), kG / 2, 1e-6) << Output;
  // At every frame as well.
  for (const auto& f : frames) EXPECT_NEAR(std::fabs(f[1]), kG * f[0] * f[0] / 2, 1e-6) << f[0];
}

// A dataset of a part hanging on a vertical translational joint under a
// spring-damper from the ground: the units, the spring's statement and the
// gravity given; the part starts with the spring at Start.
std::string HangingSpringDataset(const std::string& Units, const std::string& Spring, const std::string& Start,
                                 const std::string& Gravity) {
  return "ADAMS/View model name: hanging\nUNITS/\n" + Units +
         "\nPART/1, GROUND\nMARKER/101, PART = 1\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
         "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
         "MARKER/201, PART = 2, QP = 0, 0, -" + Start + "\n"
         "MARKER/202, PART = 2, QP = 0, 0, -" + Start + "\n"
         "JOINT/1, TRANSLATIONAL, I = 102, J = 202\n" + Spring + "\nACCGRAV/, KGRAV = " + Gravity + "\nEND\n";
}

TEST_F(AdamsRun, SpringDamperInMillimetresSettlesAtTheStaticStretch) {
  const fs::path file = Root / "hang.adm";
  std::ofstream(file) << HangingSpringDataset(
      ", FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND",
      "SPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 102, K = 10, C = 0.5, LENGTH = 300", "300", "-9806.65");
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Hang").string() + "' /b --end=3 --double --tol=1e-10"),
            0)
      << Output;
  const auto frames = Frames("Hang", 1);
  ASSERT_FALSE(frames.empty()) << Output;
  // k = 10 N/mm = 10000 N/m, c = 500 N s/m, m = 1 kg: overdamped (zeta 2.5),
  // the slow root -100 (2.5 - sqrt(5.25)) = -20.9 1/s has died out by 3 s.
  // The part hangs lower by m g / k = 0.980665 mm.
  EXPECT_NEAR(std::fabs(CoordinateAt(frames, 3.0)), 9.80665 / 10000, 1e-9) << Output;
}

TEST_F(AdamsRun, MassOnSpringDamperSwingsWithItsPeriodAndDecay) {
  // m = 1 kg, k = 100 N/m, c = 0.4 N s/m: omega 10 1/s, zeta 0.02; no
  // gravity; released 0.1 m beyond the free length.
  const double m = 1, k = 100, c = 0.4;
  const double w = std::sqrt(k / m), zeta = c / (2 * std::sqrt(k * m));
  const double wd = w * std::sqrt(1 - zeta * zeta);
  const fs::path file = Root / "osc.adm";
  std::ofstream(file) << HangingSpringDataset(
      ", FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND",
      "SPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 102, K = 100, C = 0.4, LENGTH = 0.9", "1", "0");
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Osc").string() +
                "' /b --end=7 --double --tol=1e-11 --step=0.001"),
            0)
      << Output;
  const auto frames = Frames("Osc", 1);
  const std::vector<double> turns = TurningTimes(frames);
  ASSERT_GE(turns.size(), 21u) << Output;
  // The rate of x'' + 2 zeta w x' + w^2 x = 0 vanishes every pi / wd.
  const double period = (turns[20] - turns[0]) / 10;
  EXPECT_NEAR(period, 2 * M_PI / wd, 1e-6);
  // The swing about the free length, 0.1 from the start along the joint's
  // axis (the part rises as the spring shortens), shrinks by exp(-zeta w Td)
  // a period.
  const double rest = frames.back()[1] > 0 ? 0.1 : -0.1;
  const double a0 = CoordinateAt(frames, turns[0]), a10 = CoordinateAt(frames, turns[20]);
  const double amplitude0 = std::fabs(a0 - rest), amplitude10 = std::fabs(a10 - rest);
  EXPECT_NEAR(amplitude10 / amplitude0, std::exp(-zeta * w * 10 * 2 * M_PI / wd), 1e-5);
}

TEST_F(AdamsRun, TorsionSpringHoldsThePendulumWhereItsTorqueMeetsTheWeight) {
  // The torque function -1 RTOD (az - 0) - 0.05 RTOD wz: 57.29578 N m per
  // radian; at rest 57.29578 theta = m g d cos(theta) with m = 1, d = 2.
  ASSERT_EQ(Run("--adams='" + Chrono("test_RotSpring_Case01.adm") + "' --adams-novars --out='" + (Root / "Rot").string() +
                "' /b --end=60 --double --tol=1e-10"),
            0)
      << Output;
  const double k = 180 / M_PI, mgd = kG * 2;
  double theta = 0.3;
  for (int i = 0; i < 50; ++i)
    theta -= (k * theta - mgd * std::cos(theta)) / (k + mgd * std::sin(theta));
  EXPECT_NEAR(theta, 0.3244560, 5e-8);
  const auto frames = Frames("Rot", 1);
  ASSERT_FALSE(frames.empty()) << Output;
  const double q = CoordinateAt(frames, 60.0);
  EXPECT_NEAR(q, theta, 1e-6) << Output;
  // The centre of mass, 2 from the pin along x turned about y by the angle.
  EXPECT_NEAR(2 * std::cos(q), 1.895649, 1e-6);
  EXPECT_NEAR(-2 * std::sin(q), -0.637587, 1e-6);
}

TEST_F(AdamsRun, TranslationalSpringDamperOnlyTakesEnergyOut) {
  ASSERT_EQ(Run("--adams='" + Chrono("test_TransSpring_Case01.adm") + "' --adams-novars --out='" +
                (Root / "Trs").string() + "' /b --end=10 --double --tol=1e-10"),
            0)
      << Output;
  // The free part's centre of mass starts at (0, 2, 0), the spring's ground
  // end at the origin; k = 100, free length 2, c = 1, m = 1.
  const auto frames = Frames("Trs", 6);
  ASSERT_GT(frames.size(), 900u) << Output;
  auto energy = [](const std::vector<double>& f) {
    const double x = f[1], y = 2 + f[2], z = f[3];
    const double v2 = f[7] * f[7] + f[8] * f[8] + f[9] * f[9];
    const double stretch = std::sqrt(x * x + y * y + z * z) - 2;
    return 0.5 * v2 + kG * z + 0.5 * 100 * stretch * stretch;
  };
  const double tolerance = 1e-6 * kG * 2;
  double lowest = energy(frames[0]);
  for (const auto& f : frames) {
    const double e = energy(f);
    EXPECT_LE(e, lowest + tolerance) << f[0];
    lowest = std::min(lowest, e);
  }
  EXPECT_LT(energy(frames.back()), energy(frames[0]) - 1) << Output;
}

TEST_F(AdamsRun, EveryPublicDatasetConvertsAndRuns) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(Chrono(""))) {
    if (e.path().extension() != ".adm") continue;
    const std::string name = e.path().stem().string();
    // The spring datasets' VARIABLE/3 calls functions the program lacks
    // (FX, SFORCE): the log names it and the model does not run; without
    // the variables both run.
    const bool refused = name == "test_TransSpring_Case01" || name == "test_RotSpring_Case01";
    const int code = Convert(e.path().filename().string(), name, "/b --end=2");
    EXPECT_EQ(Output.find("VARIABLE/3 '") != std::string::npos, refused) << name << "\n" << Output;
    if (refused) {
      EXPECT_NE(code, 0) << name << "\n" << Output;
      EXPECT_EQ(Convert(e.path().filename().string(), name + "_nv", "--adams-novars /b --end=2"), 0)
          << name << "\n" << Output;
    } else {
      EXPECT_EQ(code, 0) << name << "\n" << Output;
    }
    EXPECT_NE(Output.find("final time: 2"), std::string::npos) << name << "\n" << Output;
    // The rack-and-pinion joint is not converted and says so; the others
    // convert without a word.
    const bool rack = name == "test_RackPinion_Case01";
    EXPECT_EQ(Output.find("'rackpin' is not converted") != std::string::npos, rack) << name << "\n" << Output;
    ++n;
  }
  EXPECT_EQ(n, 19);
}

TEST_F(AdamsRun, BadInputs) {
  // A missing dataset: message 1836, exit 1, no folder.
  EXPECT_EQ(Run("--adams='" + (Root / "none.adm").string() + "' --out='" + (Root / "X").string() + "'"), 1);
  EXPECT_NE(Output.find("none.adm does not exist"), std::string::npos) << Output;
  EXPECT_FALSE(fs::exists(Root / "X"));
  // A missing command file when one is named: message 1837.
  EXPECT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "' --adams-cmd='" + (Root / "none.cmd").string() +
                "' --out='" + (Root / "X").string() + "'"),
            1);
  EXPECT_NE(Output.find("none.cmd does not exist"), std::string::npos) << Output;
  // A bad id: the file, its line and the statement; no folder.
  const fs::path bad = Root / "bad.adm";
  std::ofstream(bad) << "PART/1, GROUND\n!\nPART/two, MASS = 1\n";
  EXPECT_EQ(Run("--adams='" + bad.string() + "' --out='" + (Root / "B").string() + "' /b"), 1);
  EXPECT_NE(Output.find("bad.adm:3: statement 'part/two,mass=1'"), std::string::npos) << Output;
  EXPECT_FALSE(fs::exists(Root / "B"));
  // Without --out.
  EXPECT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "'"), 2);
}

}  // namespace
}  // namespace zq::modules::adams
