// Public Adams datasets converted by zqrun --adams and run as model folders:
// the swing of the pendulums against their closed forms and the reference
// positions, the fall along a prismatic joint, and every dataset converting
// into a model that runs.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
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

// The spring and the damper of a hanging 1 kg part take their curves from
// the property files the command file names: the spring file's stretch
// side gives 600 N for 10 mm, the damper file 40 N for 100 mm/s. The part
// settles where 60000 N/m times the stretch equals m g.
TEST_F(AdamsRun, SpringCurveFromItsPropertyFileHoldsThePartAtItsWeight) {
  const fs::path file = Root / "hang.adm";
  std::ofstream(file) << HangingSpringDataset(
      ", FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND",
      "!adams_view_name='spring_1'\nSPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 102, K = 0, C = 0, LENGTH = 300\n"
      "!adams_view_name='damper_1'\nSPRINGDAMPER/2, TRANSLATIONAL, I = 201, J = 102, K = 0, C = 0, LENGTH = 300",
      "300", "-9806.65");
  fs::create_directories(Root / "props");
  std::ofstream(Root / "props" / "soft.spr") << "$ spring\n[UNITS]\n LENGTH = 'mm'\n FORCE = 'newton'\n"
                                                 "[CURVE]\n{ disp force }\n -10 -400\n 0 0\n 10 600\n";
  std::ofstream(Root / "props" / "soft.dpr") << "[UNITS]\n LENGTH = 'mm'\n FORCE = 'newton'\n TIME = 'second'\n"
                                                 "[CURVE]\n{ vel force }\n -100 -40\n 0 0\n 100 40\n";
  const fs::path commands = Root / "hang.cmd";
  std::ofstream(commands) << "! command file\n"
                             "variable modify  &\n   variable_name = .hanging.spring_1.property_file  &\n"
                             "   string_value = \"props/soft.spr\"\n"
                             "variable modify  &\n   variable_name = .hanging.spring_1.user_value  &\n"
                             "   real_value = 300.0\n"
                             "variable modify  &\n   variable_name = .hanging.damper_1.property_file  &\n"
                             "   string_value = \"props/soft.dpr\"\n";
  ASSERT_EQ(Run("--adams='" + file.string() + "' --adams-cmd='" + commands.string() + "' --out='" +
                (Root / "Prop").string() + "' /b --end=1 --double --tol=1e-10"),
            0)
      << Output;
  const auto frames = Frames("Prop", 1);
  ASSERT_FALSE(frames.empty()) << Output;
  // k = 60000 N/m, c = 400 N s/m, m = 1 kg: zeta 0.82, the decay rate
  // c / 2m = 200 1/s has settled the part long before 1 s.
  EXPECT_NEAR(std::fabs(CoordinateAt(frames, 1.0)), kG / 60000, 1e-10) << Output;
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

// A dataset in newton, millimetre and second of a 1 kg part on a vertical
// translational joint, held by a bushing from the ground at its start. The
// bushing's force on its I marker is -K x - C x' + FORCE, x the I marker's
// travel against the J marker.
TEST_F(AdamsRun, BushingHoldsThePartWhereItsStiffnessMeetsTheWeight) {
  struct TCase {
    const char* Bushing;
    double Preload;  // N along z on the part
  };
  const TCase cases[] = {{"I = 202, J = 102", 0},
                         {"I = 202, J = 102, FORCE = 0, 0, 10", 10},
                         {"I = 102, J = 202, FORCE = 0, 0, 10", -10}};
  for (const TCase& c : cases) {
    const fs::path file = Root / "bush.adm";
    std::ofstream(file) << "ADAMS/View model name: bush\n"
                           "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
                           "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
                           "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
                           "MARKER/201, PART = 2, QP = 0, 0, -300\nMARKER/202, PART = 2, QP = 0, 0, 0\n"
                           "JOINT/1, TRANSLATIONAL, I = 202, J = 102\nBUSHING/1, "
                        << c.Bushing
                        << ", K = 2, 3, 4, C = 0.1, 0.1, 0.1, KT = 1, 1, 1, CT = 1, 1, 1\n"
                           "ACCGRAV/, KGRAV = -9806.65\nEND\n";
    ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Bush").string() +
                  "' /b --end=2 --double --tol=1e-10"),
              0)
        << Output;
    const auto frames = Frames("Bush", 1);
    ASSERT_FALSE(frames.empty()) << Output;
    // Along z k = 4 N/mm = 4000 N/m, c = 100 N s/m, m = 1 kg: zeta 0.79, the
    // swing has died out by 2 s; k x = F - m g.
    EXPECT_NEAR(std::fabs(CoordinateAt(frames, 2.0)), std::fabs(c.Preload - 9.80665) / 4000, 1e-9)
        << c.Bushing << "\n" << Output;
    std::error_code ec;
    fs::remove_all(Root / "Bush", ec);
  }
}

// A pendulum 2 m long in the x-y plane on a pin about z under gravity along
// -y, held by a rotational spring-damper whose numbers are per degree. The
// spring turns the I marker against the J marker: its torque on the
// pendulum is -KT (a - ANGLE) - CT a' + TORQUE, a counter-clockwise.
TEST_F(AdamsRun, RotationalSpringDamperHoldsThePendulumWhereItsTorqueMeetsTheWeight) {
  struct TCase {
    const char* Arguments;
    double KT, Angle, Torque;  // N m per degree, radians, N m
  };
  const double deg = M_PI / 180;
  // The last case, a weak spring, holds the pendulum at a third of a
  // radian, where sin(a) would be 1.7 % short of the angle.
  const TCase cases[] = {{"KT = 50, CT = 1", 50, 0, 0},
                         {"KT = 50, CT = 1, ANGLE = 1", 50, deg, 0},
                         {"KT = 50, CT = 1, ANGLE = 1D", 50, deg, 0},
                         {"KT = 50, CT = 1, TORQUE = 30", 50, 0, 30},
                         {"KT = 1, CT = 0.6", 1, 0, 0}};
  for (const TCase& c : cases) {
    const fs::path file = Root / "tors.adm";
    std::ofstream(file) << "ADAMS/View model name: tors\n"
                           "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND, ANGLE = DEGREES\n"
                           "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
                           "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
                           "MARKER/201, PART = 2, QP = 2, 0, 0\nMARKER/202, PART = 2, QP = 0, 0, 0\n"
                           "JOINT/1, REVOLUTE, I = 202, J = 102\n"
                           "SPRINGDAMPER/1, ROTATIONAL, I = 202, J = 102, "
                        << c.Arguments << "\nACCGRAV/, JGRAV = -9.80665\nEND\n";
    ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Tors").string() +
                  "' /b --end=8 --double --tol=1e-10"),
              0)
        << Output;
    const auto frames = Frames("Tors", 1);
    ASSERT_FALSE(frames.empty()) << Output;
    // 50 N m per degree is 2864.789 N m per radian; at rest
    // k (a - ANGLE) = TORQUE - m g d cos(a) with m = 1, d = 2. The swing
    // (I = 5 about the pin; 57.3 N m s per radian: zeta 0.24, decaying by
    // 5.7 1/s; with 1 N m and 0.6 N m s per degree near critical, 3.4 1/s)
    // has died out by 8 s.
    const double k = c.KT / deg, mgd = kG * 2;
    double a = 0;
    for (int i = 0; i < 50; ++i)
      a -= (k * (a - c.Angle) - c.Torque + mgd * std::cos(a)) / (k - mgd * std::sin(a));
    if (c.KT == 50 && c.Angle == 0 && c.Torque == 0) EXPECT_NEAR(a, -0.006846, 1e-6);
    if (c.KT == 1) EXPECT_NEAR(a, -0.3244560, 1e-7);
    EXPECT_NEAR(std::fabs(CoordinateAt(frames, 8.0)), std::fabs(a), 1e-8) << c.Arguments << "\n" << Output;
    std::error_code ec;
    fs::remove_all(Root / "Tors", ec);
  }
}

// An arm turned about z at thirty degrees a second by a motion of its pin;
// a slider on the arm, free along it, starts 1 m out at rest on the arm;
// gravity along -y. The motion turns the joint's I marker against its J
// marker: the arm turns counter-clockwise when the I marker is on it,
// clockwise when the I marker is on the ground.
TEST_F(AdamsRun, MotionTurnsTheIMarkerAgainstTheJMarker) {
  struct TCase {
    const char* Pin;
    double Turn;  // +1 counter-clockwise
  };
  const TCase cases[] = {{"I = 202, J = 102", 1}, {"I = 102, J = 202", -1}, {"J = 102, I = 202", 1}};
  for (const TCase& c : cases) {
    const fs::path file = Root / "arm.adm";
    std::ofstream(file) << "ADAMS/View model name: arm\n"
                           "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND\n"
                           "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
                           "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
                           "MARKER/201, PART = 2, QP = 0.5, 0, 0\nMARKER/202, PART = 2, QP = 0, 0, 0\n"
                           "MARKER/203, PART = 2, QP = 1, 0, 0, REULER = 90D, 90D, 0D\n"
                           "PART/3, MASS = 1, CM = 301, IP = 1, 1, 1\n"
                           "MARKER/301, PART = 3, QP = 1, 0, 0\n"
                           "MARKER/302, PART = 3, QP = 1, 0, 0, REULER = 90D, 90D, 0D\n"
                           "JOINT/1, REVOLUTE, "
                        << c.Pin
                        << "\nJOINT/2, TRANSLATIONAL, I = 302, J = 203\n"
                           "MOTION/1, JOINT = 1, ROTATION, FUNCTION = 30D*TIME\n"
                           "ACCGRAV/, JGRAV = -9.80665\nEND\n";
    ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Arm").string() +
                  "' /b --end=1 --double --tol=1e-11 --step=0.001"),
              0)
        << Output;
    const auto frames = Frames("Arm", 1);
    ASSERT_FALSE(frames.empty()) << Output;
    // Along the arm at the angle s w t: x'' = w^2 x - s g sin(w t), x(0) = 1,
    // x'(0) = 0: x = cosh(w t) + s g / (2 w^2) (sin(w t) - sinh(w t)). The
    // coordinate is the travel from the start.
    const double w = M_PI / 6, g = kG / (2 * w * w);
    auto x = [&](double t) { return std::cosh(w * t) + c.Turn * g * (std::sin(w * t) - std::sinh(w * t)); };
    for (double t : {0.25, 0.5, 1.0})
      EXPECT_NEAR(std::fabs(CoordinateAt(frames, t)), std::fabs(x(t) - 1), 1e-6) << c.Pin << " at " << t;
    std::error_code ec;
    fs::remove_all(Root / "Arm", ec);
  }
}

// A platform lifted along z by a motion of its sliding joint, 5 t^2 m (an
// acceleration of 10 m/s^2), and a part hanging under it on a spring-damper,
// free along z: in the platform's frame the part weighs m (g + a) when the
// motion lifts the I marker's part, m (g - a) if it lowered it.
TEST_F(AdamsRun, MotionMovesTheIMarkerAlongTheJMarkersAxis) {
  const fs::path file = Root / "lift.adm";
  std::ofstream(file) << "ADAMS/View model name: lift\n"
                         "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND\n"
                         "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
                         "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
                         "MARKER/201, PART = 2, QP = 0, 0, 0\nMARKER/202, PART = 2, QP = 0, 0, 0\n"
                         "MARKER/203, PART = 2, QP = 0, 0, -1\n"
                         "PART/3, MASS = 1, CM = 301, IP = 1, 1, 1\n"
                         "MARKER/301, PART = 3, QP = 0, 0, -1\nMARKER/302, PART = 3, QP = 0, 0, -1\n"
                         "JOINT/1, TRANSLATIONAL, I = 202, J = 102\n"
                         "JOINT/2, TRANSLATIONAL, I = 302, J = 203\n"
                         "MOTION/1, JOINT = 1, FUNCTION = 5*TIME*TIME\n"
                         "SPRINGDAMPER/1, TRANSLATIONAL, I = 301, J = 202, K = 1000, C = 100, LENGTH = 1\n"
                         "ACCGRAV/, KGRAV = -9.80665\nEND\n";
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Lift").string() +
                "' /b --end=3 --double --tol=1e-10"),
            0)
      << Output;
  const auto frames = Frames("Lift", 1);
  ASSERT_FALSE(frames.empty()) << Output;
  // k = 1000 N/m, c = 100 N s/m, m = 1 kg: overdamped, the slow root
  // -50 + sqrt(1500) = -11.3 1/s has died out by 3 s; the spring stretches
  // by m (g + a) / k.
  EXPECT_NEAR(std::fabs(CoordinateAt(frames, 3.0)), (kG + 10) / 1000, 1e-8) << Output;
}

TEST_F(AdamsRun, TorsionSpringHoldsThePendulumWhereItsTorqueMeetsTheWeight) {
  // The torque function -1 RTOD (az - 0) - 0.05 RTOD wz: 57.29578 N m per
  // radian; at rest 57.29578 theta = m g d cos(theta) with m = 1, d = 2.
  ASSERT_EQ(Run("--adams='" + Chrono("test_RotSpring_Case01.adm") + "' --out='" + (Root / "Rot").string() +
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

// SFORCE(id, jflag, comp, rm) as a VARIABLE: the force variable of the
// converted torque in the model folder's variable list, on the I marker's
// part (jflag 0) or the J marker's (1). At rest the spring's torque on the
// pendulum (J) holds its weight: -2 m g cos(theta) about y; on the ground
// (I) the opposite.
TEST_F(AdamsRun, ForceComponentsBecomeForceVariables) {
  std::string text;
  {
    std::ifstream in(Chrono("test_RotSpring_Case01.adm"));
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const size_t call = text.find("sforce(1, 0, 8, 0)");
  ASSERT_NE(call, std::string::npos);
  text.replace(call, 18, "sforce(1, 0, 7, 0)");
  text.replace(text.rfind("END"), 3, "VARIABLE/4, FUNCTION = SFORCE(1, 1, 7, 0)\nVARIABLE/5, FUNCTION = SFORCE(1, 0, 2, 0)\nEND");
  const fs::path file = Root / "rot.adm";
  std::ofstream(file) << text;
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Rot").string() + "'"), 0) << Output;
  EXPECT_NE(Output.find("the variable 'torsion_spring_2_torque' becomes the force variable 'torsion_spring_2_torque' "
                        "(y of the torque of 'torsion_spring_2_sforce' on its I marker's part)"),
            std::string::npos)
      << Output;
  EXPECT_NE(Output.find("'variable_4' (y of the torque of 'torsion_spring_2_sforce' on its J marker's part)"),
            std::string::npos)
      << Output;
  // A force component of a torque has none: left out by name.
  EXPECT_NE(Output.find("the variable 'variable_5' is left out"), std::string::npos) << Output;
  ASSERT_TRUE(fs::exists(Root / "Rot" / "Rot.var"));
  const std::string values = (Root / "values.txt").string();
  ASSERT_EQ(Run("--graph='" + (Root / "Rot" / "Rot.var").string() + "' --shot='" + values +
                "' --end=60 --step=0.1 --method=abm --tol=1e-10 '" + (Root / "Rot").string() + "'"),
            0)
      << Output;
  std::map<std::string, double> last;
  std::ifstream in(values);
  std::string name;
  double t = 0, v = 0;
  while (in >> name >> t >> v) last[name] = v;
  const double k = 180 / M_PI, mgd = kG * 2;
  double theta = 0.3;
  for (int i = 0; i < 50; ++i) theta -= (k * theta - mgd * std::cos(theta)) / (k + mgd * std::sin(theta));
  ASSERT_EQ(last.size(), 2u) << Output;
  EXPECT_NEAR(last["torsion_spring_2_torque"], mgd * std::cos(theta), 1e-6);
  EXPECT_NEAR(last["variable_4"], -mgd * std::cos(theta), 1e-6);
}

TEST_F(AdamsRun, TranslationalSpringDamperOnlyTakesEnergyOut) {
  ASSERT_EQ(Run("--adams='" + Chrono("test_TransSpring_Case01.adm") + "' --out='" +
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

// The translational spring dataset with its part placed by QG where the
// spring holds the weight, k (L - 2) = m g: L = 2 + g / 100 below the
// spring's ground end. There the part stays. Placed 1 mm higher it swings
// about that place along the vertical spring as u'' + c u' + k u = 0 (k = 100,
// c = 1, m = 1): u = u0 e^(-z w t) (cos wd t + z / sqrt(1 - z^2) sin wd t),
// within a millionth of its motion.
TEST_F(AdamsRun, TranslationalSpringHoldsThePartAtItsStaticStretch) {
  std::string text;
  {
    std::ifstream in(Chrono("test_TransSpring_Case01.adm"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const std::string mass = "\n, MASS = 1\n";
  const size_t at = text.find(mass);
  ASSERT_NE(at, std::string::npos);
  const double k = 100, c = 1, w = std::sqrt(k), zeta = c / (2 * w), wd = w * std::sqrt(1 - zeta * zeta);
  const double stretched = 2 + kG / k;  // the length that holds the weight
  for (const double u0 : {0.0, 1e-3}) {
    const std::string name = u0 == 0 ? "AtRest" : "Above";
    std::ostringstream qg;
    qg << std::setprecision(17) << ", QG = 0, -2, " << -(stretched - u0) << "\n";
    std::string dataset = text;
    dataset.insert(at + mass.size(), qg.str());
    const fs::path file = Root / (name + ".adm");
    std::ofstream(file, std::ios::binary) << dataset;
    ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / name).string() +
                  "' /b --method=abm --tol=1e-10 --end=5 --double"),
              0)
        << Output;
    const auto frames = Frames(name, 6);
    ASSERT_GT(frames.size(), 490u) << Output;
    double worst = 0, motion = 0, aside = 0;
    for (const auto& f : frames) {
      const double t = f[0];
      const double u = f[3] + stretched;  // the centre's height above the resting place
      const double closed =
          u0 * std::exp(-zeta * w * t) * (std::cos(wd * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(wd * t));
      worst = std::max(worst, std::fabs(u - closed));
      motion = std::max(motion, std::fabs(u - u0));
      // Nothing moves across the spring, nothing turns.
      for (const int i : {1, 2, 4, 5, 6}) aside = std::max(aside, std::fabs(f[size_t(i)] - frames[0][size_t(i)]));
    }
    std::printf("%s: motion %.6g m, largest difference from the closed form %.3g m\n", name.c_str(), motion, worst);
    if (u0 == 0) {
      // A millionth of a millimetre: a spring a ten-millionth too stiff
      // or too soft would move the part ten times as far.
      EXPECT_LT(worst, 1e-9) << Output;
    } else {
      EXPECT_GT(motion, 1.8e-3);
      EXPECT_LT(worst, 1e-6 * motion) << Output;
    }
    EXPECT_LT(aside, 1e-12) << Output;
  }
}

// Every public dataset converts without a refusal (their motions are
// checked one by one in AdamsMotionTest.cpp); what is not converted is named.
TEST_F(AdamsRun, EveryPublicDatasetConvertsWhole) {
  int n = 0;
  for (const auto& e : fs::directory_iterator(Chrono(""))) {
    if (e.path().extension() != ".adm") continue;
    const std::string name = e.path().stem().string();
    EXPECT_EQ(Convert(e.path().filename().string(), name, ""), 0) << name << "\n" << Output;
    EXPECT_EQ(Output.find("not converted (named above)"), std::string::npos) << name << "\n" << Output;
    // The spring datasets' VARIABLE/3 calls functions the program lacks
    // (FX, SFORCE): it is left out by name, and moves nothing.
    const bool spring = name == "test_TransSpring_Case01" || name == "test_RotSpring_Case01";
    EXPECT_EQ(Output.find("statement 'variable/3,") != std::string::npos, spring) << name << "\n" << Output;
    // The rack and pinion becomes the model's rack-and-pinion force.
    const bool rack = name == "test_RackPinion_Case01";
    EXPECT_EQ(Output.find("becomes the rack-and-pinion force") != std::string::npos, rack) << name << "\n" << Output;
    if (spring) {
      EXPECT_EQ(Convert(e.path().filename().string(), name + "_nv", "--adams-novars"), 0) << name << "\n" << Output;
      EXPECT_NE(Output.find("3 VARIABLE statements (variables, switched off) not converted: VARIABLE/1 VARIABLE/2 "
                            "VARIABLE/3"),
                std::string::npos)
          << Output;
    }
    ++n;
  }
  EXPECT_EQ(n, 19);
}

// A bead of 1 kg on a circular wire of radius 1 in the x-y plane under
// gravity along -y, released 10 degrees off the bottom. The wire is CURVE/7
// (the second curve of the dataset, after CURVE/2); the point-curve contact
// names it by its id and places it at the reference marker 5 m along z,
// where the bead is.
TEST_F(AdamsRun, BeadOnItsCurveSwingsAsAPendulum) {
  std::ostringstream values;
  const int n = 36;
  for (int k = 0; k <= n; ++k) {
    const double a = 2 * M_PI * k / n;
    values << (k ? ", " : "") << std::setprecision(17) << std::cos(a) << ", " << std::sin(a) << ", 0";
  }
  const double a0 = -80 * M_PI / 180, x0 = std::cos(a0), y0 = std::sin(a0);
  std::ostringstream text;
  text << std::setprecision(17) << "ADAMS/View model name: bead\n"
       << "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND\n"
       << "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 5\n"
       << "PART/2, MASS = 1, CM = 201, IP = 1e-6, 1e-6, 1e-6\n"
       << "MARKER/201, PART = 2, QP = " << x0 << ", " << y0 << ", 5\n"
       << "MATRIX/3, FULL = RORDER, ROWS = " << n + 1 << ", COLUMNS = 3, VALUES = " << values.str() << "\n"
       << "MATRIX/4, FULL = RORDER, ROWS = 2, COLUMNS = 3, VALUES = 0, 0, 0, 1, 0, 0\n"
       << "!  adams_view_name='rod'\nCURVE/2, MATRIX = 4\n"
       << "!  adams_view_name='wire'\nCURVE/7, CLOSED, MATRIX = 3\n"
       << "!  adams_view_name='ptcv_1'\nPTCV/1, I = 201, JFLOAT = 301, CURVE = 7, RM = 102\n"
       << "ACCGRAV/, JGRAV = -9.80665\nEND\n";
  const fs::path file = Root / "bead.adm";
  std::ofstream(file) << text.str();
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Bead").string() +
                "' /b --end=7 --double --tol=1e-9 --step=0.001"),
            0)
      << Output;
  // The contact's curve is the copy of "wire".
  std::ifstream in(Root / "Bead" / "input.dat");
  std::stringstream model;
  model << in.rdbuf();
  EXPECT_NE(model.str().find("curve=\"wire_ptcv_1\""), std::string::npos);
  // Frames of the free part: its travel x, y, z from the start, three angles.
  const auto frames = Frames("Bead", 6);
  ASSERT_GT(frames.size(), 6000u) << Output;
  std::vector<double> turns;
  for (size_t i = 1; i < frames.size(); ++i) {
    const double a = frames[i - 1][7], b = frames[i][7];
    if (a != 0 && ((a < 0) != (b < 0)))
      turns.push_back(frames[i - 1][0] + (frames[i][0] - frames[i - 1][0]) * a / (a - b));
  }
  // The matrix's points are the control points of the cubic spline: at its
  // knots the wire passes at (P[i-1] + 4 P[i] + P[i+1]) / 6, a radius of
  // (4 + 2 cos 10 deg) / 6, between them within 1e-5 of it. The bead starts
  // on the circle of the points, 5 mm outside the wire, and is pushed onto
  // it at once.
  const double radius = (4 + 2 * std::cos(10 * M_PI / 180)) / 6;
  for (const auto& f : frames) {
    if (f[0] < 0.1) continue;
    EXPECT_NEAR(std::hypot(x0 + f[1], y0 + f[2]), radius, 2e-5) << f[0];
    EXPECT_NEAR(f[3], 0, 1e-6) << f[0];
  }
  // The x rate changes sign at the turning points, every half period.
  ASSERT_GE(turns.size(), 6u) << Output;
  const double period = (turns[5] - turns[1]) / 2;
  // A pendulum of that length swinging 10 degrees: T = 4 sqrt(L/g) K(sin 5 deg).
  const double expected = 4 * std::sqrt(radius / kG) * std::comp_ellint_1(std::sin(5 * M_PI / 180));
  EXPECT_NEAR(expected, 2.005139, 1e-6);
  EXPECT_NEAR(period, expected, 2e-4 * expected);
}

// A pendulum dataset with statements that cannot be converted: a user
// function, a matrix with too few values, a curve over it, a point-curve
// contact whose curve does not exist and a single-component force of no
// kind. The two that would move the model are refused by name; the model is
// written only when asked to all the same.
TEST_F(AdamsRun, StatementsThatCannotBeConvertedAreRefusedByName) {
  const std::string head =
      "ADAMS/View model name: bad\nUNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = METER, TIME = SECOND\n"
      "PART/1, GROUND\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
      "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
      "MARKER/201, PART = 2, QP = 2, 0, 0\nMARKER/202, PART = 2, QP = 0, 0, 0\n"
      "JOINT/1, REVOLUTE, I = 202, J = 102\n"
      "!  adams_view_name='v_user'\nVARIABLE/5, FUNCTION = USER(1,2)\n"
      "MATRIX/1, FULL = RORDER, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3\nCURVE/1, MATRIX = 1\n";
  const std::string force = "SFORCE/6, I = 201, J = 102, FUNCTION = 1\n";
  const std::string tail = "ACCGRAV/, JGRAV = -9.80665\nEND\n";
  const fs::path file = Root / "bad.adm";
  std::ofstream(file) << head << force << "PTCV/1, I = 201, CURVE = 4, RM = 102\n" << tail;
  EXPECT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Bad").string() + "' /b"), 1) << Output;
  EXPECT_FALSE(fs::exists(Root / "Bad"));
  for (const char* said :
       {"bad.adm:10: statement 'variable/5,function=user(1,2)': the variable is left out",
        "bad.adm:11: statement 'matrix/1,full=rorder,rows=2,columns=3,values=1,2,3': the matrix holds 3 values, not "
        "2 x 3",
        "bad.adm:12: statement 'curve/1,matrix=1': the matrix 1 does not exist; the curve stays empty",
        "bad.adm:13: statement 'sforce/6,i=201,j=102,function=1': neither TRANSLATIONAL nor ROTATIONAL",
        "bad.adm:14: statement 'ptcv/1,i=201,curve=4,rm=102': the curve 4 does not exist",
        "2 statements or arguments that change the motion were not converted",
        "zqrun: " /* the refusal of the whole */})
    EXPECT_NE(Output.find(said), std::string::npos) << said << "\n" << Output;
  EXPECT_NE(Output.find("is not converted: 2 of its statements change the motion"), std::string::npos) << Output;
  // Asked to, the conversion writes the model without them.
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Bad").string() + "' --adams-anyway"), 0)
      << Output;
  std::ifstream in(Root / "Bad" / "input.dat");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str().find("v_user"), std::string::npos);
  EXPECT_EQ(text.str().find("with bfrc"), std::string::npos);
  EXPECT_EQ(text.str().find("with strq"), std::string::npos);
  EXPECT_NE(text.str().find("type=point_curve"), std::string::npos);
  // The contact without its curve keeps the model from running, and the
  // model's check says why.
  EXPECT_EQ(Run("/b --end=1 '" + (Root / "Bad").string() + "'"), 1) << Output;
  EXPECT_NE(Output.find("The curve of the contact is not defined"), std::string::npos) << Output;
  // Without the two the pendulum converts and runs; the variable and the
  // matrix are still named.
  std::ofstream(file) << head << tail;
  ASSERT_EQ(Run("--adams='" + file.string() + "' --out='" + (Root / "Bad2").string() + "' /b --end=1"), 0) << Output;
  EXPECT_NE(Output.find("final time: 1"), std::string::npos) << Output;
  EXPECT_NE(Output.find("statement 'variable/5,function=user(1,2)'"), std::string::npos) << Output;
}

// The sides of a cylinder's picture in the command file, through zqrun: at
// the bound of 1000 the conversion is written; past it, wrapped through an
// int or no whole number, the conversion is refused with the command file,
// its line, the key and the bound, exit 1, before a mesh of that size is
// made, and no model folder is left.
TEST_F(AdamsRun, ACylindersSideCountPastItsBoundRefusesTheConversion) {
  const fs::path file = Root / "fixture.adm";
  std::ofstream(file) << "ADAMS/View model name: fixture\n"
                         "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
                         "!adams_view_name='ground'\nPART/1, GROUND\n"
                         "!adams_view_name='origin'\nMARKER/101, PART = 1, QP = 0, 0, 0\n"
                         "!adams_view_name='part_2'\nPART/2, QG = 0, 0, 100, MASS = 1, CM = 201, IP = 1, 1, 1\n"
                         "!adams_view_name='cm'\nMARKER/201, PART = 2, QP = 0, 0, 0\n"
                         "END\n";
  struct TCase {
    const char* Count;
    bool Converts;
  };
  for (const TCase c : {TCase{"1000", true}, TCase{"1001", false}, TCase{"1e8", false},
                        TCase{"-2147483649", false}, TCase{"2147483648", false}}) {
    SCOPED_TRACE(c.Count);
    const fs::path commands = Root / "fixture.cmd";
    std::ofstream(commands) << "! command file\ngeometry create shape cylinder &\n center_marker = .fixture.part_2.cm &\n"
                               " length = 100 & radius = 10 & side_count_for_body = "
                            << c.Count << "\n";
    const fs::path out = Root / (std::string("Cyl") + (c.Converts ? "Good" : "Bad"));
    const int code =
        Run("--adams='" + file.string() + "' --adams-cmd='" + commands.string() + "' --out='" + out.string() + "'");
    if (c.Converts) {
      EXPECT_EQ(code, 0) << Output;
      EXPECT_TRUE(fs::exists(out / "input.dat")) << Output;
      continue;
    }
    EXPECT_EQ(code, 1) << Output;
    EXPECT_NE(Output.find("fixture.cmd:2:"), std::string::npos) << Output;
    EXPECT_NE(Output.find(std::string("key side_count_for_body: ") + c.Count +
                          " is no whole number of sides from 3 to 1000"),
              std::string::npos)
        << Output;
    EXPECT_FALSE(fs::exists(out)) << Output;
  }
}

// Input that is no whole dataset, or one with a statement that cannot be
// read or converted, is refused with its file and line; the batch ends with
// 1, and a model folder that was there stays as it was.
TEST_F(AdamsRun, BadInputsLeaveTheModelFolderAsItWas) {
  // A missing dataset: message 1836, exit 1, no folder.
  EXPECT_EQ(Run("--adams='" + (Root / "none.adm").string() + "' --out='" + (Root / "X").string() + "'"), 1);
  EXPECT_NE(Output.find("none.adm does not exist"), std::string::npos) << Output;
  EXPECT_FALSE(fs::exists(Root / "X"));
  // A missing command file when one is named: message 1837.
  EXPECT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "' --adams-cmd='" + (Root / "none.cmd").string() +
                "' --out='" + (Root / "X").string() + "'"),
            1);
  EXPECT_NE(Output.find("none.cmd does not exist"), std::string::npos) << Output;
  // Without --out.
  EXPECT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "'"), 2);

  // The model folder converted from a good dataset.
  const fs::path out = Root / "Model";
  ASSERT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "' --out='" + out.string() + "'"), 0) << Output;
  auto read = [](const fs::path& F) {
    std::ifstream in(F, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  };
  const std::string model = read(out / "input.dat");
  ASSERT_NE(model.find("with joint2"), std::string::npos);
  std::ofstream(out / "notes.txt") << "the user's own file\n";

  std::string pendulum;
  {
    std::ifstream in(Chrono("test_Revolute_Case01.adm"), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    pendulum = ss.str();
  }
  auto utf16 = [](const std::string& Text) {
    std::string r = "\xFF\xFE";
    for (char c : Text) r += std::string(1, c) + '\0';
    return r;
  };
  std::mt19937 rng(7);
  std::string noise;
  for (int i = 0; i < 3000; ++i) noise += char(rng() & 0xFF);
  auto replace = [&](std::string Text, const std::string& From, const std::string& To) {
    const size_t at = Text.find(From);
    EXPECT_NE(at, std::string::npos) << From;
    return at == std::string::npos ? Text : Text.replace(at, From.size(), To);
  };
  struct TCase {
    const char* What;
    std::string Text;
    const char* Said;  // in the log
    const char* At = nullptr;  // the start of the statement the log names with its line
  };
  const TCase cases[] = {
      {"empty", "", "the dataset is empty"},
      {"blank", "  \n\n", "the dataset is empty"},
      {"random bytes", noise, ": the dataset is no text (the byte 0x"},
      {"UTF-16", utf16(pendulum), "bad.adm:1: the dataset is no text (the byte 0x00; it is UTF-16 text)"},
      {"the first 7 bytes", pendulum.substr(0, 7), "without its END statement"},
      {"cut short", pendulum.substr(0, pendulum.find("JOINT/1")), "without its END statement"},
      {"no number", replace(pendulum, "MASS = 1", "MASS = abc"), "the argument 'mass=abc' cannot be read"},
      {"an unknown statement", replace(pendulum, "ACCGRAV/", "BEAM/9, I = 0102, J = 0202\nACCGRAV/"),
       ": statement 'beam/9,i=0102,j=0202': BEAM/9 is not converted", "BEAM/9"},
      {"a missing marker", replace(pendulum, "I = 0102, J = 0202", "I = 0102, J = 0299"),
       ": statement 'joint/1,revolute,i=0102,j=0299': the J marker 299 does not exist", "JOINT/1"},
      {"a joint on a missing part", replace(pendulum, "MARKER/0202, PART = 02", "MARKER/0202, PART = 03"),
       ": statement 'marker/0202,part=03,qp=0,0,0,reuler=180d,90d,180d': the part 3 does not exist",
       "MARKER/0202"},
      {"an unknown joint", replace(pendulum, "JOINT/1, REVOLUTE", "JOINT/1, SCREW"),
       "the joint type 'screw' is not converted", "JOINT/1"},
      {"an unknown unit", replace(pendulum, "LENGTH = METER", "LENGTH = FURLONG"),
       "the unit 'length=furlong' is not known"},
  };
  const fs::path bad = Root / "bad.adm";
  for (const TCase& c : cases) {
    std::ofstream(bad, std::ios::binary) << c.Text;
    EXPECT_EQ(Run("--adams='" + bad.string() + "' --out='" + out.string() + "' /b --end=0.1"), 1) << c.What << "\n"
                                                                                                  << Output;
    EXPECT_NE(Output.find(c.Said), std::string::npos) << c.What << "\n" << Output;
    if (c.At) {
      // The line of the statement in the file as written.
      const size_t at = c.Text.find(c.At);
      ASSERT_NE(at, std::string::npos) << c.What;
      const long line = 1 + std::count(c.Text.begin(), c.Text.begin() + long(at), '\n');
      EXPECT_NE(Output.find(bad.string() + ":" + std::to_string(line) + ": statement '"), std::string::npos)
          << c.What << ": line " << line << "\n" << Output;
    }
    EXPECT_EQ(Output.find("converted into"), std::string::npos) << c.What << "\n" << Output;
    EXPECT_EQ(Output.find("final time"), std::string::npos) << c.What << "\n" << Output;
    // The folder is as it was: its model and the user's file.
    EXPECT_EQ(read(out / "input.dat"), model) << c.What;
    EXPECT_TRUE(fs::exists(out / "notes.txt")) << c.What;
    // Nothing was left beside it.
    int entries = 0;
    for (const auto& e : fs::directory_iterator(Root)) entries += e.path().filename().string()[0] == '.';
    EXPECT_EQ(entries, 0) << c.What;
    // Into a folder that is not there: none is made.
    EXPECT_EQ(Run("--adams='" + bad.string() + "' --out='" + (Root / "Fresh").string() + "' /b --end=0.1"), 1)
        << c.What << "\n" << Output;
    EXPECT_FALSE(fs::exists(Root / "Fresh")) << c.What;
  }
  // A folder that holds something else than a model is never replaced.
  const fs::path other = Root / "Other";
  fs::create_directories(other);
  std::ofstream(other / "thesis.txt") << "mine\n";
  EXPECT_EQ(Run("--adams='" + Chrono("test_Revolute_Case01.adm") + "' --out='" + other.string() + "'"), 1) << Output;
  EXPECT_NE(Output.find("holds no model"), std::string::npos) << Output;
  EXPECT_TRUE(fs::exists(other / "thesis.txt"));
  EXPECT_FALSE(fs::exists(other / "input.dat"));
  // A good dataset replaces the model folder whole.
  ASSERT_EQ(Run("--adams='" + Chrono("test_Prismatic_Case01.adm") + "' --out='" + out.string() + "'"), 0) << Output;
  EXPECT_NE(read(out / "input.dat"), model);
  EXPECT_FALSE(fs::exists(out / "notes.txt"));
}

}  // namespace
}  // namespace zq::modules::adams
