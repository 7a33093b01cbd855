// The air-spring tables made from an effective-area curve, a volume curve
// and a pressure list, and the evaluation curves of the table window, against
// the closed forms F = A(h) p and V(h) of straight-line curves.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/airspring/AirSpringTableGenerator.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace fs = std::filesystem;

namespace {

// A polyline through the points (x, y).
std::unique_ptr<curves::TCustomContinuum> Polyline(std::initializer_list<std::pair<double, double>> Points) {
  auto c = std::make_unique<curves::TCustomContinuum>();
  for (auto [x, y] : Points) c->Add(new curves::TLine(x, y));
  c->Refresh();
  return c;
}

class AirSpringTableGenerator : public zq::modules::pneumatics::testing::PneumaticsTest {};

}  // namespace

TEST_F(AirSpringTableGenerator, DefaultPressuresGiveForceTimesPressureOverTwentyOneHeights) {
  // A(h) = 0.02 + 0.1 h over 0.1 .. 0.5 m (m^2), V(h) = 0.01 + 0.05 h over 0.2 .. 0.6 m.
  auto area = Polyline({{0.1, 0.03}, {0.5, 0.07}});
  auto volume = Polyline({{0.2, 0.02}, {0.6, 0.04}});
  TAirSpringSimTable t;
  ASSERT_EQ(GenerateAirSpringTables(t, *area, *volume, {0.1, 0.2, 0.3, 0.4}), 0);
  const auto& F = t.ForceTable().Table;
  const auto& V = t.VolumeTable().Table;
  ASSERT_EQ(F.size(), 22u);
  ASSERT_EQ(F[0].size(), 5u);
  ASSERT_EQ(V.size(), 22u);
  ASSERT_EQ(V[0].size(), 2u);
  const double pressures[] = {100000, 200000, 300000, 400000};
  for (int j = 1; j <= 4; ++j) EXPECT_NEAR(F[0][size_t(j)], pressures[j - 1], 1e-9);
  EXPECT_NEAR(V[0][1], 400000, 1e-9);
  for (int i = 1; i <= 21; ++i) {
    const double h = 0.1 + 0.02 * (i - 1);
    EXPECT_NEAR(F[size_t(i)][0], h, 1e-12);
    for (int j = 1; j <= 4; ++j)
      EXPECT_NEAR(F[size_t(i)][size_t(j)], (0.02 + 0.1 * h) * pressures[j - 1], 1e-6) << i << "," << j;
    // The volume table spans its own curve's heights.
    const double hv = 0.2 + 0.02 * (i - 1);
    EXPECT_NEAR(V[size_t(i)][0], hv, 1e-12);
    EXPECT_NEAR(V[size_t(i)][1], 0.01 + 0.05 * hv, 1e-12);
  }
  // The effective-area plot gives back A(h) at the table's heights (and, the
  // table being linear in h, everywhere between them).
  const auto curves = AirSpringEvaluationCurves(t, aseEffectiveArea);
  ASSERT_EQ(curves.size(), 4u);
  for (const auto& c : curves) {
    ASSERT_EQ(c.Points.size(), 101u) << c.Name;
    EXPECT_NEAR(c.Points.front().first, 0.1, 1e-12);
    EXPECT_NEAR(c.Points.back().first, 0.5, 1e-12);
    for (auto [h, a] : c.Points) EXPECT_NEAR(a, 0.02 + 0.1 * h, 1e-12) << c.Name << " at " << h;
  }
}

TEST_F(AirSpringTableGenerator, TheFirstFailingInputIsReportedAndTheTablesStay) {
  auto good = Polyline({{0.1, 0.05}, {0.5, 0.05}});
  auto single = Polyline({{0.1, 0.05}});
  struct Case {
    const char* What;
    std::vector<double> Pressures;
    curves::TCustomContinuum* Area;
    curves::TCustomContinuum* Volume;
    int Message;
  };
  const Case cases[] = {
      {"one pressure", {0.1}, good.get(), good.get(), 2276},
      {"no pressure, bad curves too", {}, single.get(), single.get(), 2276},
      {"area of one point, volume valid", {0.1, 0.2}, single.get(), good.get(), 2277},
      {"volume of one point", {0.1, 0.2}, good.get(), single.get(), 2278},
  };
  for (const Case& k : cases) {
    TAirSpringSimTable t;
    const auto forceBefore = t.ForceTable().Table;
    const auto volumeBefore = t.VolumeTable().Table;
    EXPECT_EQ(GenerateAirSpringTables(t, *k.Area, *k.Volume, k.Pressures), k.Message) << k.What;
    EXPECT_EQ(t.ForceTable().Table, forceBefore) << k.What;
    EXPECT_EQ(t.VolumeTable().Table, volumeBefore) << k.What;
  }
}

TEST_F(AirSpringTableGenerator, VEvaluationOfAConstantAreaRisesByAreaTimesStep) {
  constexpr double A = 0.05;
  auto area = Polyline({{0.1, A}, {0.5, A}});
  auto volume = Polyline({{0.1, 0.01}, {0.5, 0.03}});
  TAirSpringSimTable t;
  ASSERT_EQ(GenerateAirSpringTables(t, *area, *volume, {0.2, 0.6}), 0);
  const double step = 0.4 / 100;
  const auto curves = AirSpringEvaluationCurves(t, aseVEvaluation);
  ASSERT_EQ(curves.size(), 2u);
  for (const auto& c : curves) {
    ASSERT_EQ(c.Points.size(), 101u);
    // The first point already holds one term.
    for (size_t k = 0; k < c.Points.size(); ++k) EXPECT_NEAR(c.Points[k].second, (k + 1) * A * step, 1e-12) << k;
  }
}

TEST_F(AirSpringTableGenerator, PointsWithAZeroDivisorAreLeftOut) {
  TAirSpringSimTable t;
  // Force table with a column at gauge 0 and heights from 0; F = 0.05 p.
  auto& F = t.ForceTable();
  F.Table = {{0, 0, 200000}, {0, 0, 10000}, {0.4, 0, 10000}};
  // Volume table V = 0.1 h at heights 0 .. 0.4 (an equivalent cylinder of 0.1 m^2).
  auto& V = t.VolumeTable();
  V.Table = {{0, 0}, {0, 0}, {0.4, 0.04}};
  const auto area = AirSpringEvaluationCurves(t, aseEffectiveArea);
  ASSERT_EQ(area.size(), 2u);
  EXPECT_TRUE(area[0].Points.empty());
  ASSERT_EQ(area[1].Points.size(), 101u);
  for (auto [h, a] : area[1].Points) EXPECT_NEAR(a, 0.05, 1e-15);
  const auto cylinder = AirSpringEvaluationCurves(t, aseEquivalentCylinder);
  ASSERT_EQ(cylinder.size(), 1u);
  ASSERT_EQ(cylinder[0].Points.size(), 100u);  // h = 0 left out
  for (auto [h, a] : cylinder[0].Points) {
    EXPECT_GT(h, 0);
    EXPECT_NEAR(a, 0.1, 1e-12);
  }
  for (const auto& c : AirSpringEvaluationCurves(t, aseVEvaluation))
    for (auto [h, s] : c.Points) EXPECT_TRUE(std::isfinite(s));
}

TEST_F(AirSpringTableGenerator, PressureSlopeOfTheVolumeTimesTheLastPressure) {
  // V(h, p) = 0.1 h - 1e-8 p: the slope between any column and the last is
  // -1e-8, times the last pressure 3e5 gives -3e-3 at every height.
  TAirSpringSimTable t;
  auto& F = t.ForceTable();
  F.Table = {{0, 1e5, 2e5, 3e5}, {0.1, 1, 2, 3}, {0.5, 1, 2, 3}};
  auto& V = t.VolumeTable();
  V.Table = {{0, 1e5, 2e5, 3e5}, {0.1, 0.01 - 1e-3, 0.01 - 2e-3, 0.01 - 3e-3}, {0.5, 0.05 - 1e-3, 0.05 - 2e-3, 0.05 - 3e-3}};
  const auto curves = AirSpringEvaluationCurves(t, aseDFdPh);
  ASSERT_EQ(curves.size(), 2u);  // every column but the last
  for (const auto& c : curves) {
    ASSERT_EQ(c.Points.size(), 101u);
    for (auto [h, y] : c.Points) EXPECT_NEAR(y, -3e-3, 1e-12) << c.Name << " at " << h;
  }
}

TEST_F(AirSpringTableGenerator, AGeneratedTableSavedAndReadGivesTheNominalPressure) {
  constexpr double A = 0.05;
  auto area = Polyline({{0.1, A}, {0.5, A}});
  auto volume = Polyline({{0.1, 0.005}, {0.5, 0.025}});
  TAirSpringSimTable t;
  ASSERT_EQ(GenerateAirSpringTables(t, *area, *volume, {0, 0.2, 0.4, 0.6, 0.8, 1.0}), 0);
  const fs::path dir = fs::temp_directory_path() / ("zq-astgen-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string path = (dir / "generated.ast").string();
  t.DataFile.clear();
  ASSERT_TRUE(t.SaveToFile(path));
  TAirSpringSimTable back;
  back.SetTableFileName(path);
  EXPECT_TRUE(Messages.empty());
  back.Height0 = 0.3;
  back.Force0 = 15;  // kN
  ASSERT_TRUE(back.SetStartData());
  EXPECT_NEAR(back.P0, 1000 * back.Force0 / A, 1e-3);
  fs::remove_all(dir);
}
