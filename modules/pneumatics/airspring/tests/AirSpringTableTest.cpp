// The air-spring tables: the ".ast" file, the units, the volume models, the
// nominal state and the force of the sealed spring against the polytropic
// law, the bump stop, and the faults of tables and heights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Startup.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace fs = std::filesystem;

namespace {

// A rolling-lobe spring of constant effective area: F = A p (gauge) at every
// height, V(h) = V0 + A (h - h0).
constexpr double A = 0.05, V0 = 0.02, H0 = 0.3, N = 1.4, PAtm = 101325;
constexpr double P0Gauge = 4e5;  // the nominal force A P0 = 20 kN

double VolumeAt(double h) { return V0 + A * (h - H0); }
// The sealed spring from (V0, P0) to V(h): p = p0 (V0/V)^n, absolute.
double ClosedFormForce(double h) { return A * ((P0Gauge + PAtm) * std::pow(V0 / VolumeAt(h), N) - PAtm); }

// Heights 0.1..0.5 in NH rows, gauge pressures 0..1 MPa in NP columns; the
// volume table with NV pressure columns (the same volume in each).
void FillTables(TAirSpringSimTable& t, int NH = 9, int NP = 11, int NV = 1) {
  auto& f = t.ForceTable();
  auto& v = t.VolumeTable();
  f.Table.assign(size_t(NH + 1), std::vector<double>(size_t(NP + 1), 0));
  v.Table.assign(size_t(NH + 1), std::vector<double>(size_t(NV + 1), 0));
  for (int j = 1; j <= NP; ++j) f.Table[0][size_t(j)] = 1e6 * (j - 1) / (NP - 1);
  for (int j = 1; j <= NV; ++j) v.Table[0][size_t(j)] = NV == 1 ? 0 : 1e6 * (j - 1) / (NV - 1);
  for (int i = 1; i <= NH; ++i) {
    const double h = 0.1 + 0.4 * (i - 1) / (NH - 1);
    f.Table[size_t(i)][0] = v.Table[size_t(i)][0] = h;
    for (int j = 1; j <= NP; ++j) f.Table[size_t(i)][size_t(j)] = A * f.Table[0][size_t(j)];
    for (int j = 1; j <= NV; ++j) v.Table[size_t(i)][size_t(j)] = VolumeAt(h);
  }
  t.Height0 = H0;
  t.Force0 = A * P0Gauge / 1000;
  t.n = N;
  t.ChooseVolumeModel();
}

// Every cell to 1e-12 relative.
void ExpectSameTable(const std::vector<std::vector<double>>& Got, const std::vector<std::vector<double>>& Want) {
  ASSERT_EQ(Got.size(), Want.size());
  for (size_t r = 0; r < Want.size(); ++r) {
    ASSERT_EQ(Got[r].size(), Want[r].size());
    for (size_t c = 0; c < Want[r].size(); ++c) EXPECT_NEAR(Got[r][c], Want[r][c], 1e-12 * std::fabs(Want[r][c]));
  }
}

std::string ReadBytes(const std::string& Path) {
  std::ifstream in(Path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class AirSpringTable : public zq::modules::pneumatics::testing::PneumaticsTest {
 protected:
  void SetUp() override {
    zq::modules::pneumatics::testing::PneumaticsTest::SetUp();
    Dir = fs::temp_directory_path() / ("zq-ast-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    fs::remove_all(Dir);
    zq::modules::pneumatics::testing::PneumaticsTest::TearDown();
  }
  // The tables written to Name in Dir.
  std::string Write(TAirSpringSimTable& t, const std::string& Name) {
    const std::string path = (Dir / Name).string();
    t.DataFile.clear();
    EXPECT_TRUE(t.SaveToFile(path));
    return path;
  }
  fs::path Dir;
};

}  // namespace

TEST_F(AirSpringTable, SealedSpringFollowsThePolytropicLaw) {
  // One volume column (no pressure dependence) and a full volume table: the
  // closed-form pressure at every height, solved or interpolated.
  for (int nv : {1, 3}) {
    TAirSpringSimTable t;
    FillTables(t, 9, 11, nv);
    EXPECT_EQ(t.ASVolumeModel(), nv == 1 ? asvmSingleP : asvmTable);
    ASSERT_TRUE(t.SetStartData());
    EXPECT_NEAR(t.P0, P0Gauge, 1e-6);
    EXPECT_NEAR(t.V0, V0, 1e-15);
    EXPECT_NEAR(t.M0, V0 * (P0Gauge + PAtm) / Manager().T_EnvirK() / 287.058, 1e-15);
    // Pre-tabulated points: only those inside the pressures (+-10 %) are kept.
    ASSERT_GE(t.ArrayLength, 2);
    EXPECT_LT(t.ArrayLength, 501);
    for (int i = 0; i < t.ArrayLength; ++i) {
      // The bisection ends within 0.001 Pa.
      EXPECT_NEAR(t.FArr[size_t(i)], ClosedFormForce(t.HArr[size_t(i)]), A * 1e-3);
      EXPECT_LT(t.PArr[size_t(i)], 1.1e6);
    }
    // Between the points: the interpolation of the 501-point tabulation.
    for (double h : {0.2, 0.2471, 0.3, 0.3333, 0.41, 0.4999}) {
      const double f = t.ForceValue(h);
      EXPECT_NEAR(f, ClosedFormForce(h), 1e-5 * ClosedFormForce(h)) << "nv " << nv << " h " << h;
      EXPECT_NEAR(t.CurrentVolume(), VolumeAt(h), 1e-6 * VolumeAt(h));
      EXPECT_NEAR(t.AbsolutePressure(), ClosedFormForce(h) / A + PAtm, 1e-5 * t.AbsolutePressure());
    }
    // Solved in an enabled system with the start air: the same law.
    t.PSEnabled = true;
    for (double h : {0.22, 0.3, 0.47}) {
      EXPECT_NEAR(t.ForceValue(h), ClosedFormForce(h), A * 1e-3) << "nv " << nv;
      EXPECT_NEAR(t.GaugePressure(), ClosedFormForce(h) / A, 0.01);
    }
  }
}

TEST_F(AirSpringTable, TheBumpStopAddsItsStiffnessBelowItsHeight) {
  TAirSpringSimTable t;
  FillTables(t);
  ASSERT_TRUE(t.SetStartData());
  t.HBumpStop = 0.25;
  t.KBumpStop = 2e6;
  struct {
    double H, Extra;
  } cases[] = {{0.3, 0}, {0.25, 0}, {0.24, 2e6 * 0.01}, {0.2, 2e6 * 0.05}};
  for (auto c : cases)
    EXPECT_NEAR(t.ForceValue(c.H), ClosedFormForce(c.H) + c.Extra, 1e-5 * ClosedFormForce(c.H)) << c.H;
}

TEST_F(AirSpringTable, FileReadAndWrittenByteForByte) {
  TAirSpringSimTable t;
  FillTables(t, 5, 4, 2);
  t.SetdVolume(0.25);
  t.PressureType = ptAbsolute;
  const std::string first = Write(t, "lobe.ast");
  const std::string text = ReadBytes(first);
  EXPECT_EQ(text.rfind("si = true;\r\ndv = 0.25;\r\npressure = absolute;\r\n  f_vs_p={6 5\r\n", 0), 0u) << text;
  TAirSpringSimTable back;
  back.SI = false;
  back.SetTableFileName(first);
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(back.TableFileName(), first);
  EXPECT_TRUE(back.SI);
  EXPECT_EQ(back.PressureType, ptAbsolute);
  EXPECT_EQ(back.dVolume(), 0.25);
  EXPECT_EQ(back.ASVolumeModel(), asvmTable);
  // The file's numbers carry the data-set text's digits.
  ExpectSameTable(back.ForceTable().Table, t.ForceTable().Table);
  ExpectSameTable(back.VolumeTable().Table, t.VolumeTable().Table);
  EXPECT_EQ(back.HBumpStop, 0.1);
  EXPECT_EQ(ReadBytes(Write(back, "again.ast")), text);
}

TEST_F(AirSpringTable, OneVolumeColumnChoosesTheVolumeModelByDv) {
  struct {
    double Dv;
    TASVolumeModel Model;
    double DvDp;
  } cases[] = {{0, asvmSingleP, 0}, {0.002, asvmExtrapolation, 0.002 / 3e5}};
  for (auto c : cases) {
    TAirSpringSimTable t;
    FillTables(t, 5, 11, 1);
    t.VolumeTable().Table[0][1] = 3e5;
    t.SetdVolume(c.Dv);
    const std::string path = Write(t, "one.ast");
    TAirSpringSimTable back;
    back.SetTableFileName(path);
    EXPECT_EQ(back.ASVolumeModel(), c.Model);
    EXPECT_EQ(back.PVolume, 3e5);
    back.cH = 0.3;
    EXPECT_NEAR(back.dVdp(), c.DvDp, 1e-18);
    // Below the column's pressure the volume shrinks by dv (PVolume - p)/PVolume.
    EXPECT_NEAR(back.Volume(0.3, 0), VolumeAt(0.3) - c.Dv, 1e-15);
    EXPECT_NEAR(back.Volume(0.3, 3e5), VolumeAt(0.3), 1e-15);
  }
}

TEST_F(AirSpringTable, ImperialAndBackRestoresEveryValue) {
  TAirSpringSimTable t;
  FillTables(t, 5, 4, 3);
  t.SetdVolume(0.003);
  t.PVolume = 2e5;
  const auto f = t.ForceTable().Table, v = t.VolumeTable().Table;
  t.ConvertUnits();
  EXPECT_FALSE(t.SI);
  // 0.3 m is 11.811 in; 1 MPa is 145.04 psi; 1 lbf is 4.449816 N.
  EXPECT_NEAR(t.ForceTable().Table[3][0], 0.3 / 0.0254, 1e-12);
  EXPECT_NEAR(t.ForceTable().Table[0][4], 1e6 / 6897.2285944571895, 1e-9);
  EXPECT_NEAR(t.ForceTable().Table[1][4], A * 1e6 / 4.449816, 1e-9);
  EXPECT_NEAR(t.VolumeTable().Table[1][1], VolumeAt(0.1) / 1.6387064e-5, 1e-9);
  EXPECT_EQ(t.ForceTable().PlotFactor, 1);
  t.ConvertUnits();
  EXPECT_TRUE(t.SI);
  EXPECT_EQ(t.ForceTable().PlotFactor, 0.001);
  EXPECT_EQ(t.VolumeTable().PlotFactor, 1000);
  ExpectSameTable(t.ForceTable().Table, f);
  ExpectSameTable(t.VolumeTable().Table, v);
  EXPECT_NEAR(t.dVolume(), 0.003, 1e-15);
  EXPECT_NEAR(t.PVolume, 2e5, 1e-12 * 2e5);
}

TEST_F(AirSpringTable, TableShapesAreVerified) {
  struct {
    int NH, NP, NV;
    bool Force, Volume;
  } cases[] = {{2, 2, 1, true, true}, {1, 2, 1, false, false}, {2, 1, 1, false, true}, {5, 5, 0, true, false}};
  for (auto c : cases) {
    TAirSpringSimTable t;
    t.fName = "Spring1";
    if (c.NV == 0) {
      FillTables(t, c.NH, c.NP, 1);
      t.VolumeTable().SetDataColCount(1);
    } else {
      FillTables(t, c.NH, c.NP, c.NV);
    }
    std::vector<std::string> messages;
    EXPECT_EQ(t.VerifyTable(&messages), c.Force && c.Volume);
    EXPECT_EQ(messages.size(), size_t(!c.Force) + size_t(!c.Volume));
    for (const auto& m : messages) EXPECT_NE(m.find("Spring1"), std::string::npos);
    EXPECT_EQ(t.VerifyTable(nullptr), c.Force && c.Volume);
  }
}

TEST_F(AirSpringTable, StartDataFailsWithoutTheNominalForceOrTwoPoints) {
  TAirSpringSimTable t;
  FillTables(t);
  t.Force0 = A * 1.2e6 / 1000;  // beyond the last pressure column
  EXPECT_FALSE(t.SetStartData());
  t.Height0 = 0.6;  // outside the heights
  t.Force0 = A * P0Gauge / 1000;
  EXPECT_FALSE(t.SetStartData());
  // Pressures only 100 Pa apart: one tabulated point, nothing to interpolate.
  TAirSpringSimTable narrow;
  FillTables(narrow, 5, 2);
  narrow.ForceTable().Table[0][1] = 4e5;
  narrow.ForceTable().Table[0][2] = 4.001e5;
  for (int i = 1; i <= 5; ++i)
    for (int j = 1; j <= 2; ++j) narrow.ForceTable().Table[size_t(i)][size_t(j)] = A * narrow.ForceTable().Table[0][size_t(j)];
  narrow.Height0 = 0.1;
  narrow.Force0 = A * 4.0005e5 / 1000;
  EXPECT_FALSE(narrow.SetStartData());
  EXPECT_LT(narrow.ArrayLength, 2);
  const double f = narrow.ForceValue(0.3);  // no read outside the arrays
  EXPECT_TRUE(std::isfinite(f));
}

TEST_F(AirSpringTable, NegativeHeightStopsTheRunAndKeepsTheLastForce) {
  TAirSpringSimTable t;
  FillTables(t);
  ASSERT_TRUE(t.SetStartData());
  const double last = t.ForceValue(0.35);
  EXPECT_EQ(t.ForceValue(-0.01), last);
  EXPECT_EQ(Errors, std::vector<int>{582});
}

TEST_F(AirSpringTable, ThePressureSearchStaysAboveAbsoluteZero) {
  // Almost all the air gone: the search walks down from the last pressure
  // and must not pass 0 Pa absolute, where the gas law has no volume.
  TAirSpringSimTable t;
  FillTables(t, 9, 11, 3);
  ASSERT_TRUE(t.SetStartData());
  t.PSEnabled = true;
  t.cM = t.M0 * 1e-3;
  const double f = t.ForceValue(0.3);
  const double pAbs = (P0Gauge + PAtm) * std::pow(1e-3, N);  // about 30 Pa
  EXPECT_TRUE(std::isfinite(f));
  EXPECT_NEAR(t.AbsolutePressure(), pAbs, 0.002);
  EXPECT_NEAR(f, A * (pAbs - PAtm), 1e-3);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(AirSpringTable, TheFileIsFoundBesideTheModelOrInTheDataFolder) {
  TAirSpringSimTable t;
  FillTables(t);
  fs::create_directories(Dir / "model");
  fs::create_directories(Dir / "data" / "AirSpring");
  const std::string saved = base::DataDirectory;
  base::DataDirectory = (Dir / "data").string();
  Write(t, "data/AirSpring/a.ast");
  Write(t, "data/AirSpring/b.ast");
  Write(t, "model/b.ast");
  const std::string model = (Dir / "model").string();
  EXPECT_EQ(FindAirSpringTableFile("/elsewhere/a.ast", model), (Dir / "data" / "AirSpring" / "a.ast").string());
  EXPECT_EQ(FindAirSpringTableFile("b.ast", model), (Dir / "model" / "b.ast").string());
  EXPECT_EQ(FindAirSpringTableFile("c.ast", model), "");
  base::DataDirectory = saved;
}

TEST_F(AirSpringTable, AMissingOrUnreadableFileLeavesAnEmptyTable) {
  TAirSpringSimTable t;
  t.SetTableFileName((Dir / "none.ast").string());
  EXPECT_EQ(t.TableFileName(), "");
  EXPECT_EQ(t.ForceTable().DataRowCount(), 1);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("none.ast"), std::string::npos);
  const std::string bad = (Dir / "bad.ast").string();
  std::ofstream(bad) << "si = true;\r\nwith body;\r\n";
  t.SetTableFileName(bad);
  EXPECT_EQ(t.TableFileName(), "");
  EXPECT_EQ(t.ForceTable().DataRowCount(), 1);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[1].find("bad.ast"), std::string::npos);
  EXPECT_FALSE(t.VerifyTable(nullptr));
}

// Damaged copies of the shipped leveling spring's table (lines: 2 "dv", 4
// "f_vs_p={22 14", 5 the pressures, 6..26 the heights 0.15..0.35 with their
// forces, 27 "};", 28 "v_vs_p={22 2", 29 the pressure, 30..50 the volumes,
// 51 "};"): each is refused with its file, line and key, the table and the
// name emptied, and the spring's check names the same place; the good
// table reads.
TEST_F(AirSpringTable, DamagedTablesAreRefusedWithTheirFileLineAndKey) {
  const std::string good = ReadBytes(std::string(ZQ_SOURCE_DIR) + "/data/samples/LevelingModel/LevelingModel.ast");
  ASSERT_EQ(good.size(), 2139u);
  // The text with the first Nth (from 1) occurrence of From on line Line
  // replaced by To.
  auto replaced = [&](int Line, const std::string& From, const std::string& To) {
    size_t at = 0;
    for (int l = 1; l < Line; ++l) at = good.find('\n', at) + 1;
    const size_t end = good.find('\n', at);
    const size_t hit = good.find(From, at);
    EXPECT_LT(hit, end) << From;
    return good.substr(0, hit) + To + good.substr(hit + From.size());
  };
  auto linesOf = [](const std::string& Text) {  // lines the text begins
    return int(std::count(Text.begin(), Text.end(), '\n')) + (Text.empty() || Text.back() == '\n' ? 0 : 1);
  };
  struct Case {
    std::string Name, Text;
    int Line;
    std::string Key, Why;
  };
  const std::vector<Case> cases = {
      {"nan force", replaced(11, " 25000 ", " nan "), 11, "f_vs_p", "the value nan is not a finite number"},
      {"inf volume", replaced(35, "0.01", "inf"), 35, "v_vs_p", "the value inf is not a finite number"},
      {"-inf pressure", replaced(5, "300000", "-inf"), 5, "f_vs_p", "the value -inf is not a finite number"},
      {"overflowing number", replaced(20, "40000", "1e999"), 20, "f_vs_p", "1e999"},
      {"text for a number", replaced(7, "15000", "15OOO"), 7, "f_vs_p", "\"15OOO\" is no number"},
      {"nan dv", replaced(2, "0", "nan"), 2, "dv", "the value nan is not a finite number"},
      {"heights not rising", replaced(11, "0.2 ", "0.1 "), 11, "f_vs_p",
       "the heights of the first column do not rise (0.19 then 0.1)"},
      {"pressures not rising", replaced(5, " 500000 ", " 300000 "), 5, "f_vs_p",
       "the pressures of the first row do not rise (400000 then 300000)"},
      {"a number missing", replaced(17, " 60000 ", " "), 27, "f_vs_p",
       "the table states 22 x 14 = 308 numbers but holds 307 (a cut or damaged table)"},
      {"a size too large", replaced(28, "{22 2", "{23 2"), 51, "v_vs_p",
       "the table states 23 x 2 = 46 numbers but holds 44 (a cut or damaged table)"},
      {"cut in the volume table", good.substr(0, 2079), linesOf(good.substr(0, 2079)), "v_vs_p", "a cut or damaged"},
      {"cut in the force table", good.substr(0, 1000), linesOf(good.substr(0, 1000)), "f_vs_p", "a cut or damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string path = (Dir / "damaged.ast").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Text;
    Messages.clear();
    TAirSpringSimTable t;
    t.SetTableFileName(path);
    EXPECT_EQ(t.TableFileName(), "");
    EXPECT_EQ(t.ForceTable().DataRowCount(), 1);
    const std::string place = path + ", line " + std::to_string(c.Line) + ", key " + c.Key + ": ";
    EXPECT_EQ(t.LoadProblem().rfind(place, 0), 0u) << t.LoadProblem();
    EXPECT_NE(t.LoadProblem().find(c.Why), std::string::npos) << t.LoadProblem();
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_EQ(Messages[0], t.LoadProblem());
  }
  // The good table reads.
  const std::string path = (Dir / "good.ast").string();
  std::ofstream(path, std::ios::binary | std::ios::trunc) << good;
  Messages.clear();
  TAirSpringSimTable t;
  t.SetTableFileName(path);
  EXPECT_EQ(t.TableFileName(), path);
  EXPECT_EQ(t.LoadProblem(), "");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(t.ForceTable().DataRowCount(), 22);
  EXPECT_EQ(t.VolumeTable().DataColCount(), 2);
}
