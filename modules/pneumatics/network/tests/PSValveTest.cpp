// Height-control valves and compressors: their files, their records in the
// pneumatic system, their switching and ramps, the valve's automatic
// control and the flow laws, against the closed forms of the nozzle and the
// capacity curve.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/Startup.h"
#include "model/elements/Identifiers.h"
#include "modules/pneumatics/network/PSValves.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"
#include "results/VariableInfo.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::modules::pneumatics::testing {
namespace {

namespace fs = std::filesystem;

constexpr double Patm = 101325;
constexpr double R = 287.058;
constexpr double Rho0 = 1.2040847588826422;

// The choked value of the nozzle's flow function for kappa = 1.4.
double ChokedPsi() {
  const double k = 1.4;
  return std::pow(2 / (k + 1), 1 / (k - 1)) * std::sqrt(k / (k + 1));
}

std::string ReadBytes(const fs::path& P) {
  std::ifstream in(P, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& P, const std::string& Text) {
  fs::create_directories(P.parent_path());
  std::ofstream(P, std::ios::binary) << Text;
}

// A handle variable whose value the test sets.
std::unique_ptr<results::TVariableInfo> Handle(const double* Angle) {
  auto v = std::make_unique<results::TVariableInfo>(nullptr);
  v->fOnGetRealValue = [Angle] { return *Angle; };
  return v;
}

// A folder for the data files: <dir>/data is the working data folder,
// <dir>/model the simulated model's folder.
class ValveTest : public PneumaticsTest {
 protected:
  void SetUp() override {
    PneumaticsTest::SetUp();
    Dir = fs::temp_directory_path() / ("zq-valves-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir / "data" / "AirSpring");
    fs::create_directories(Dir / "model");
    SavedData = base::DataDirectory;
    SavedModel = sim::ModelFolder;
    SavedActive = base::ActiveModelFolder;
    base::DataDirectory = (Dir / "data").string();
    sim::ModelFolder = (Dir / "model").string();
    base::ActiveModelFolder.clear();
  }
  void TearDown() override {
    base::DataDirectory = SavedData;
    sim::ModelFolder = SavedModel;
    base::ActiveModelFolder = SavedActive;
    fs::remove_all(Dir);
    PneumaticsTest::TearDown();
  }
  fs::path AirSpringDir() const { return Dir / "data" / "AirSpring"; }

  fs::path Dir;
  std::string SavedData, SavedModel, SavedActive;
};

// An imperial valve whose negative angles supply air.
const char* const ValveFile =
    "si = false;\r\n"
    "supply_positive=false;\r\n"
    "  pressure=100;\r\n"
    "  temperature=25;\r\n"
    "  flow_curve={    -40\t150\tL\r\n"
    "    0\t0\tL\r\n"
    "    20\t50\tL\r\n"
    "};\r\n";

const char* const CompressorFile =
    "  si = false;\r\n"
    "  compressor_curve={    0\t200\tL\r\n"
    "    100\t100\tL\r\n"
    "};\r\n";

TEST_F(ValveTest, AValveFileIsReadIntoItsDataAndWrittenBackByteForByte) {
  WriteBytes(AirSpringDir() / "Rear.hcv", ValveFile);
  TPneumaticSystem s;
  s.HCVList.push_back(std::make_unique<TPSHCV>(&s));
  TPSHCV& v = *s.HCVList[0];
  v.SetHCVModelName("Rear");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(v.HCVModelName(), "Rear");
  EXPECT_EQ(v.GetName(), "HCV1 (Rear)");
  THCValve& d = *v.HCValveData;
  EXPECT_FALSE(d.SI());
  EXPECT_FALSE(d.AirSupplyPositive);
  EXPECT_DOUBLE_EQ(d.HCV_PRef(), 100 * 6897.2285944571895 + Patm);
  EXPECT_DOUBLE_EQ(d.HCV_TRef(), 298.15);
  // Negative angles supply: the supply end of the curve is its first node.
  EXPECT_EQ(d.HCV_SupplyMax(), 150);
  EXPECT_EQ(d.HCV_ExhaustMax(), 50);
  d.SaveToFile((Dir / "out.hcv").string());
  EXPECT_EQ(ReadBytes(Dir / "out.hcv"), ValveFile);
}

TEST_F(ValveTest, ACompressorFileIsReadIntoItsDataAndWrittenBackByteForByte) {
  WriteBytes(AirSpringDir() / "Pump.cmpr", CompressorFile);
  TPneumaticSystem s;
  s.CompressorList.push_back(std::make_unique<TPSCompressor>(&s));
  TPSCompressor& c = *s.CompressorList[0];
  c.SetCompressorModelName("Pump");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(c.GetName(), "Compressor1 (Pump)");
  EXPECT_FALSE(c.CompressorData->SI());
  c.CompressorData->SaveToFile((Dir / "out.cmpr").string());
  EXPECT_EQ(ReadBytes(Dir / "out.cmpr"), CompressorFile);
}

TEST_F(ValveTest, NewDataSetsWriteTheirDefaults) {
  THCValve v;
  TCompressorData c;
  v.SaveToFile((Dir / "v.hcv").string());
  c.SaveToFile((Dir / "c.cmpr").string());
  EXPECT_EQ(ReadBytes(Dir / "v.hcv"),
            "si = true;\r\nsupply_positive=true;\r\n  pressure=0.8106;\r\n  temperature=20;\r\n"
            "  flow_curve={    -30\t100\tL\r\n    0\t0\tL\r\n    30\t100\tL\r\n};\r\n");
  EXPECT_EQ(ReadBytes(Dir / "c.cmpr"), "  si = true;\r\n  compressor_curve={    0\t120\tL\r\n    0.5\t80\tL\r\n};\r\n");
  EXPECT_DOUBLE_EQ(v.HCV_PRef(), 0.8106e6 + Patm);
  EXPECT_DOUBLE_EQ(v.HCV_TRef(), 293.15);
  EXPECT_EQ(v.HCV_SupplyMax(), 100);
}

// A save that cannot write says so and changes nothing: the file on disk
// keeps its old bytes and the set keeps the path it was read from. A folder
// in place of the file makes the write fail for any user, root included.
TEST_F(ValveTest, AFailedSaveReportsFailureAndKeepsTheOldFile) {
  THCValve v;
  TCompressorData c;
  ASSERT_TRUE(v.SaveToFile((Dir / "v.hcv").string()));
  ASSERT_TRUE(c.SaveToFile((Dir / "c.cmpr").string()));
  const std::string oldValve = ReadBytes(Dir / "v.hcv"), oldCompressor = ReadBytes(Dir / "c.cmpr");
  std::filesystem::create_directories(Dir / "taken.hcv" / "x");
  std::filesystem::create_directories(Dir / "taken.cmpr" / "x");
  v.SetRealValues(0, 1.5);
  EXPECT_FALSE(v.SaveToFile((Dir / "taken.hcv").string()));
  EXPECT_FALSE(c.SaveToFile((Dir / "taken.cmpr").string()));
  EXPECT_FALSE(v.SaveToFile((Dir / "no such folder" / "v.hcv").string()));
  EXPECT_EQ(ReadBytes(Dir / "v.hcv"), oldValve);
  EXPECT_EQ(ReadBytes(Dir / "c.cmpr"), oldCompressor);
  EXPECT_TRUE(std::filesystem::is_directory(Dir / "taken.hcv" / "x"));
}

TEST_F(ValveTest, AModelFileIsFoundInTheModelsFolderWhenTheDataFolderLacksIt) {
  WriteBytes(Dir / "model" / "Shipped.hcv", ValveFile);
  WriteBytes(Dir / "model" / "Shipped.cmpr", CompressorFile);
  TPneumaticSystem s;
  TPSHCV v(&s);
  TPSCompressor c(&s);
  v.SetHCVModelName("Shipped");
  c.SetCompressorModelName("Shipped");
  EXPECT_TRUE(Messages.empty());
  EXPECT_EQ(v.HCVModelName(), "Shipped");
  EXPECT_FALSE(v.HCValveData->SI());
  EXPECT_FALSE(c.CompressorData->SI());
}

// A missing file, or a name that would lead out of the folders: message
// 40021 with the path looked at, and data and name stay.
TEST_F(ValveTest, AMissingOrEscapingModelFileKeepsTheDataAndTheName) {
  WriteBytes(AirSpringDir() / "Rear.hcv", ValveFile);
  WriteBytes(AirSpringDir() / "Pump.cmpr", CompressorFile);
  // Files beside the folders that a path in the name would reach.
  WriteBytes(Dir / "data" / "Outside.hcv", "si = true;\r\nsupply_positive=true;\r\n");
  WriteBytes(Dir / "data" / "Outside.cmpr", "  si = true;\r\n");
  TPneumaticSystem s;
  TPSHCV v(&s);
  TPSCompressor c(&s);
  v.SetHCVModelName("Rear");
  c.SetCompressorModelName("Pump");
  ASSERT_TRUE(Messages.empty());
  const struct {
    const char* Name;
  } cases[] = {{"Front"}, {"../Outside"}, {"..\\Outside"}, {"sub/Rear"}, {".."}, {""}};
  for (const auto& k : cases) {
    Messages.clear();
    v.SetHCVModelName(k.Name);
    c.SetCompressorModelName(k.Name);
    ASSERT_EQ(Messages.size(), 2u) << k.Name;
    const std::string where = (AirSpringDir() / k.Name).string();
    EXPECT_EQ(Messages[0], TextWithArgument(TextFileNotFound, where + ".hcv")) << k.Name;
    EXPECT_EQ(Messages[1], TextWithArgument(TextFileNotFound, where + ".cmpr")) << k.Name;
    EXPECT_EQ(v.HCVModelName(), "Rear");
    EXPECT_EQ(c.CompressorModelName(), "Pump");
    EXPECT_FALSE(v.HCValveData->SI());
    EXPECT_EQ(v.HCValveData->GetRealValues(0), 100);
    EXPECT_FALSE(c.CompressorData->SI());
  }
}

TEST_F(ValveTest, RefreshFromFileReadsTheChangedFile) {
  WriteBytes(AirSpringDir() / "Rear.hcv", ValveFile);
  TPneumaticSystem s;
  TPSHCV v(&s);
  v.SetHCVModelName("Rear");
  std::string changed = ValveFile;
  changed.replace(changed.find("pressure=100"), 12, "pressure=120");
  WriteBytes(AirSpringDir() / "Rear.hcv", changed);
  v.RefreshFromFile();
  EXPECT_EQ(v.HCValveData->GetRealValues(0), 120);
  EXPECT_EQ(v.HCVModelName(), "Rear");
}

// A system with a supply tank, a spring volume and the valve between them.
struct TValveRig : TSteppedSystem {
  TPSRigidChamber* Supply;
  TPSRigidChamber* Spring;
  TPSHCV* Valve;
  double Angle = 0;
  TValveRig(double SupplyGauge, double SpringGauge) {
    Supply = &AddChamber(0.05, SupplyGauge, 1);
    Spring = &AddChamber(0.01, SpringGauge, 1);
    S.HCVList.push_back(std::make_unique<TPSHCV>(&S));
    Valve = S.HCVList.back().get();
    Valve->SetNode(1, Supply);
    Valve->SetNode(2, Spring);
    Valve->SetHandleVariable(Handle(&Angle));
  }
};

void SetTau(double Milliseconds) { Manager().SetRealValues(2, Milliseconds); }

// Choked flow from the supply at the reference pressure: the curve's flow in
// normal litres per minute at the reference state, scaled by the supply
// pressure over the reference pressure (the nozzle law, psi* / 0.484).
TEST_F(ValveTest, AnOpenValveDeliversTheCurvesFlowByTheNozzleLaw) {
  SetTau(0);
  const struct {
    double Angle, SupplyGauge, Curve;
  } cases[] = {{30, 0.8106e6, 100}, {15, 0.8106e6, 50}, {30, 0.5e6, 100}, {-30, 0.8106e6, 100}};
  for (const auto& k : cases) {
    TValveRig rig(k.SupplyGauge, 0);
    rig.Valve->SetValveMode(1);
    rig.Angle = k.Angle;
    rig.Start();
    rig.t = 0.1;
    const double pref = 0.8106e6 + Patm, Tref = 293.15, p1 = k.SupplyGauge + Patm;
    const double q = k.Curve * (101325 / R / Tref) / 1000 / 60;  // kg/s at the reference state
    if (k.Angle > 0) {
      EXPECT_EQ(rig.Valve->GetNode(1), rig.Supply);
      EXPECT_NEAR(rig.Valve->ComputeFlowRate(), q * p1 / pref * ChokedPsi() / 0.484, 1e-12) << k.Angle;
      EXPECT_DOUBLE_EQ(rig.Valve->PressureDrop(), 0);  // the spring at atmospheric pressure
    } else {
      // The exhaust side vents the spring: the flow runs from end 2 to the
      // exhaust, nothing from the supply.
      EXPECT_EQ(rig.Valve->GetNode(1), rig.S.Exhaust.get());
      EXPECT_DOUBLE_EQ(rig.Valve->ComputeFlowRate(), 0);
    }
  }
}

TEST_F(ValveTest, TheExhaustSideVentsTheSpringByTheNozzleLaw) {
  SetTau(0);
  TValveRig rig(0.8106e6, 0.5e6);
  rig.Valve->SetValveMode(1);
  rig.Angle = -30;
  rig.Start();
  rig.t = 0.1;
  const double pref = 0.8106e6 + Patm, p2 = 0.5e6 + Patm;
  const double q = 100 * (101325 / R / 293.15) / 1000 / 60;
  EXPECT_TRUE(rig.Valve->ExhaustConnection());
  EXPECT_NEAR(rig.Valve->ComputeFlowRate(), -q * p2 / pref * ChokedPsi() / 0.484, 1e-12);
  EXPECT_DOUBLE_EQ(rig.Valve->PressureDrop(), Patm - p2);
}

TEST_F(ValveTest, TheHandleSideFollowsTheSupplySense) {
  const struct {
    bool Positive;
    double Angle;
    bool Exhaust;
  } cases[] = {{true, 5, false}, {true, -5, true}, {true, 0, false},
               {false, 5, true}, {false, -5, false}, {false, 0, false}};
  for (const auto& k : cases) {
    TValveRig rig(0, 0);
    rig.Valve->HCValveData->AirSupplyPositive = k.Positive;
    rig.Valve->fAngle = k.Angle;
    EXPECT_EQ(rig.Valve->ExhaustConnection(), k.Exhaust) << k.Positive << " " << k.Angle;
  }
}

// At t = 0 of the run the supply is end 1 whatever the handle; during the
// initial computation the handle already decides.
TEST_F(ValveTest, AtTheFirstStepEndOneIsTheSupplyOutsideTheInitialComputation) {
  TValveRig rig(0.5e6, 0);
  rig.Valve->SetValveMode(1);
  rig.Angle = -20;
  rig.Start();
  EXPECT_EQ(rig.Valve->GetNode(1), rig.Supply);
  bool initial = true;
  RunServices().InitialComputation = [&initial] { return initial; };
  EXPECT_EQ(rig.Valve->GetNode(1), rig.S.Exhaust.get());
  initial = false;
  EXPECT_EQ(rig.Valve->GetNode(1), rig.Supply);
}

// Opening and closing ramps over tau: the cubic step 3a^2 - 2a^3 from the
// switch; with tau = 0 the valve reaches its flow, and stops, at once.
TEST_F(ValveTest, SwitchesRampOverTheValveTimeConstant) {
  const struct {
    double TauMs;
    double After;  // time after the switch
    double Ramp;
  } cases[] = {{0, 1e-9, 1}, {0, 0.001, 1}, {50, 0.0125, 0.15625}, {50, 0.025, 0.5}, {50, 0.05, 1}, {50, 0.2, 1}};
  for (const auto& k : cases) {
    SetTau(k.TauMs);
    TValveRig rig(0.8106e6, 0);
    rig.Angle = 30;
    rig.Start();
    rig.t = 1;
    rig.Valve->SwitchValveMode(1);
    const double full = 100 * (101325 / R / 293.15) / 60000 * ChokedPsi() / 0.484;
    rig.t = 1 + k.After;
    EXPECT_NEAR(rig.Valve->ComputeFlowRate(), full * k.Ramp, 1e-9 * full) << k.TauMs << " " << k.After;
    // Closing from that flow fades it out by the complement.
    const double open = rig.Valve->mdot;
    rig.t = 2;
    rig.Valve->SwitchValveMode(0);
    rig.t = 2 + k.After;
    EXPECT_NEAR(rig.Valve->ComputeFlowRate(), open * (1 - k.Ramp), 1e-9 * full) << k.TauMs << " " << k.After;
  }
  EXPECT_EQ(RunServices().Restarts, 12);
}

TEST_F(ValveTest, ClosingFromTheExhaustSideFadesTowardsTheExhaust) {
  SetTau(50);
  TValveRig rig(0.8106e6, 0.5e6);
  rig.Valve->SetValveMode(1);
  rig.Angle = -30;
  rig.Start();
  rig.t = 1;
  rig.Valve->ComputeFlowRate();
  ASSERT_LT(rig.Valve->mdot, 0);
  rig.Valve->SwitchValveMode(0);
  rig.t = 1.025;
  EXPECT_EQ(rig.Valve->GetNode(1), rig.S.Exhaust.get());
  rig.t = 1.06;
  EXPECT_EQ(rig.Valve->GetNode(1), rig.Supply);
}

// The automatic control: locked, waiting beyond the start threshold for the
// window, open until the handle is back within the end threshold, closed;
// every switch at a step end, each one restarting the tree.
TEST_F(ValveTest, AutomaticControlWaitsOpensAndClosesAtStepEnds) {
  SetTau(0);
  TValveRig rig(0.8106e6, 0);
  rig.Valve->SetValveMode(2);
  rig.Valve->WindowWidth = 0.45;
  rig.Start();
  EXPECT_EQ(rig.Valve->fValveMode, 0);
  EXPECT_EQ(rig.Valve->AHCVState, ahcvsLocked);
  const struct {
    double Angle;
    int Steps;
    int State, Mode;
  } script[] = {
      {10, 10, ahcvsLocked, 0},     // within the start threshold
      {20, 1, ahcvsToSupply, 0},    // the window begins (t = 1.1)
      {10, 1, ahcvsLocked, 0},      // back within it before the window ends
      {20, 1, ahcvsToSupply, 0},    // begins again at t = 1.3
      {20, 4, ahcvsToSupply, 0},    // t = 1.7: not beyond the window yet
      {20, 1, ahcvsSupply, 1},      // t = 1.8 > 1.3 + 0.45: opens
      {5, 3, ahcvsSupply, 1},       // not within the end threshold
      {2, 1, ahcvsLocked, 0},       // t = 2.2: closes
      {-20, 1, ahcvsToExhaust, 0},  // the exhaust side waits likewise
      {-20, 5, ahcvsExhaust, 1},    // t = 2.8: opens to the exhaust
  };
  int k = 0;
  for (const auto& step : script) {
    rig.Angle = step.Angle;
    for (int i = 0; i < step.Steps; ++i) rig.Step(0.1);
    EXPECT_EQ(rig.Valve->AHCVState, step.State) << "row " << k;
    EXPECT_EQ(rig.Valve->fValveMode, step.Mode) << "row " << k;
    ++k;
  }
  ASSERT_EQ(rig.Valve->Switches.size(), 3u);
  EXPECT_NEAR(rig.Valve->Switches[0].Time, 1.8, 1e-9);
  EXPECT_EQ(rig.Valve->Switches[0].Mode, 1);
  EXPECT_NEAR(rig.Valve->Switches[1].Time, 2.2, 1e-9);
  EXPECT_EQ(rig.Valve->Switches[1].Mode, 0);
  EXPECT_NEAR(rig.Valve->Switches[2].Time, 2.8, 1e-9);
  EXPECT_EQ(rig.Valve->Switches[2].Mode, 1);
  EXPECT_EQ(RunServices().Restarts, 3);
  // The end of the run restores the automatic setting.
  rig.S.SimulationStart(false);
  EXPECT_EQ(rig.Valve->ValveMode(), 2);
}

TEST_F(ValveTest, AValveStartsWaitingWhenTheHandleIsAlreadyBeyondTheThreshold) {
  const struct {
    double Angle;
    TAHCVState State;
  } cases[] = {{16, ahcvsToSupply}, {-16, ahcvsToExhaust}, {15, ahcvsLocked}, {0, ahcvsLocked}};
  for (const auto& k : cases) {
    TValveRig rig(0, 0);
    rig.Valve->SetValveMode(2);
    rig.Angle = k.Angle;
    rig.Start();
    EXPECT_EQ(rig.Valve->AHCVState, k.State) << k.Angle;
    EXPECT_EQ(rig.Valve->fValveMode, 0);
  }
}

// An identifier bound to the mode: the run starts in its mode and switches
// at the first step end at which its rounded value changes.
TEST_F(ValveTest, ABoundIdentifierSwitchesTheValveAtTheStepEndItChanges) {
  SetTau(0);
  model::TIdentifier mode(nullptr);
  mode.SetValue(0.4);
  TValveRig rig(0.8106e6, 0);
  rig.Angle = 30;
  rig.Valve->SetStateIdentifier(&mode);
  rig.Start();
  EXPECT_EQ(rig.Valve->fValveMode, 0);
  rig.Step(0.1);
  rig.Step(0.1);
  EXPECT_TRUE(rig.Valve->Switches.empty());
  mode.SetValue(1.2);
  rig.Step(0.1);
  ASSERT_EQ(rig.Valve->Switches.size(), 1u);
  EXPECT_NEAR(rig.Valve->Switches[0].Time, 0.3, 1e-12);
  EXPECT_EQ(rig.Valve->fValveMode, 1);
  // The setter writes the identifier.
  rig.Valve->SetValveMode(0);
  EXPECT_EQ(mode.Value(), 0);
}

// A compressor on a rigid tank: on at a step end at or below PMin, off at
// one above PMax; the delivered flow follows the curve at the tank's gauge
// pressure, ramped over tau.
TEST_F(ValveTest, ACompressorSwitchesAtItsLimitsByStepEnds) {
  SetTau(0);
  const struct {
    double Gauge;
    int From, To;
  } cases[] = {{0.6e6, 0, 1}, {0.6e6 + 1, 0, 0}, {0.8e6, 1, 1}, {0.8e6 + 1, 1, 0}, {0, 1, 1}, {1e6, 0, 0}};
  for (const auto& k : cases) {
    TSteppedSystem rig;
    TPSRigidChamber& tank = rig.AddChamber(0.1, 0, 1);
    rig.S.CompressorList.push_back(std::make_unique<TPSCompressor>(&rig.S));
    TPSCompressor& c = *rig.S.CompressorList.back();
    c.SetNode(1, &tank);
    rig.Start();
    c.CompressorMode = k.From;
    tank.SetPressure(Patm + k.Gauge);
    rig.t = 0.25;
    c.SingleStepEnd();
    EXPECT_EQ(c.CompressorMode, k.To) << k.Gauge << " from " << k.From;
    if (k.From != k.To) {
      EXPECT_EQ(c.TStart, 0.25);
    }
  }
}

TEST_F(ValveTest, ACompressorDeliversItsCurvesFlowIntoEndOne) {
  const struct {
    bool SI;
    double Gauge, Flow;  // Pa, l/min
  } cases[] = {{true, 0, 120}, {true, 0.5e6, 80}, {true, 0.25e6, 100}, {false, 50 * 6897.2285944571895, 110}};
  for (const auto& k : cases) {
    SetTau(0);
    TSteppedSystem rig;
    TPSRigidChamber& tank = rig.AddChamber(0.1, 0, 1);
    rig.S.CompressorList.push_back(std::make_unique<TPSCompressor>(&rig.S));
    TPSCompressor& c = *rig.S.CompressorList.back();
    if (!k.SI) {
      c.CompressorData->SetSI(false);
      numerics::TDoubleArray x{0, 100}, y{120, 100};
      c.CompressorData->CompressorCurve()->SetValueFromArrays(x, y);
    }
    c.SetNode(1, &tank);
    rig.Start();
    tank.SetPressure(Patm + k.Gauge);
    c.CompressorMode = 1;
    c.TStart = 0;
    rig.t = 1e-12;
    EXPECT_NEAR(c.ComputeFlowRate(), -k.Flow * Rho0 / 60000, 1e-15) << k.Gauge;
    EXPECT_DOUBLE_EQ(c.PressureDrop(), k.Gauge);
    // With tau = 0 the ramp is 0 up to and including the switch.
    rig.t = 0;
    EXPECT_EQ(c.ComputeFlowRate(), 0);
  }
}

TEST_F(ValveTest, ACompressorRampsUpAndFadesOut) {
  SetTau(100);
  TSteppedSystem rig;
  TPSRigidChamber& tank = rig.AddChamber(0.1, 0, 1);
  rig.S.CompressorList.push_back(std::make_unique<TPSCompressor>(&rig.S));
  TPSCompressor& c = *rig.S.CompressorList.back();
  c.SetNode(1, &tank);
  rig.Start();
  const double full = 120 * Rho0 / 60000;
  c.CompressorMode = 1;
  c.TStart = 1;
  rig.t = 1.05;
  EXPECT_NEAR(c.ComputeFlowRate(), -full * 0.5, 1e-15);
  rig.t = 1.2;
  EXPECT_NEAR(c.ComputeFlowRate(), -full, 1e-15);
  tank.SetPressure(Patm + 0.9e6);
  c.SingleStepEnd();
  EXPECT_EQ(c.CompressorMode, 0);
  rig.t = 1.225;
  EXPECT_NEAR(c.ComputeFlowRate(), -full * (1 - 0.15625), 1e-15);
  rig.t = 1.3;
  EXPECT_EQ(c.ComputeFlowRate(), 0);
}

// A run that ended with the compressor fading out leaves no flow for the
// next run's start: its fade begins again only at a switch-off.
TEST_F(ValveTest, ACompressorStartsANewRunWithoutTheLastFade) {
  SetTau(100);
  TSteppedSystem rig;
  TPSRigidChamber& tank = rig.AddChamber(0.1, 0.7e6, 1);
  rig.S.CompressorList.push_back(std::make_unique<TPSCompressor>(&rig.S));
  TPSCompressor& c = *rig.S.CompressorList.back();
  c.SetNode(1, &tank);
  rig.Start();
  c.CompressorMode = 1;
  rig.t = 1;
  c.ComputeFlowRate();
  tank.SetPressure(Patm + 0.9e6);
  c.SingleStepEnd();
  ASSERT_EQ(c.CompressorMode, 0);
  ASSERT_LT(c.mdotStart, 0);
  rig.S.SimulationStart(false);
  rig.t = 0;
  rig.Start();
  EXPECT_EQ(c.ComputeFlowRate(), 0);
  rig.t = 0.05;
  EXPECT_EQ(c.ComputeFlowRate(), 0);
}

// A valve has no parameters: every one reads 0 and setting one changes
// nothing (its nozzle is sized from its data at the start).
TEST_F(ValveTest, AValveHasNoParameters) {
  TPneumaticSystem s;
  TPSHCV v(&s);
  EXPECT_EQ(v.NParams(), 0);
  for (int i : {-1, 0, 1, 2, 5}) {
    v.SetData(i, 7);
    EXPECT_EQ(v.GetData(i), 0) << i;
  }
  EXPECT_EQ(v.NParams(), 0);
  EXPECT_EQ(v.DataText(), "");
}

// Without end 2 a connection has no pressure drop; the compressor's is the
// gauge pressure it works against, 0 without end 1.
TEST_F(ValveTest, PressureDropsOfSingleEndedConnections) {
  TSteppedSystem rig;
  TPSRigidChamber& tank = rig.AddChamber(0.1, 300000, 1);
  tank.SetPressure(Patm + 300000);
  TPSOrifice& o = rig.AddOrifice(&tank, nullptr, 5);
  EXPECT_EQ(o.PressureDrop(), 0);
  TPSCompressor c(&rig.S);
  EXPECT_EQ(c.PressureDrop(), 0);
  c.SetNode(1, &tank);
  EXPECT_DOUBLE_EQ(c.PressureDrop(), 300000);
}

TEST_F(ValveTest, TheChecksNameAValveOrCompressorWithoutModelOrHandle) {
  WriteBytes(AirSpringDir() / "Rear.hcv", ValveFile);
  WriteBytes(AirSpringDir() / "Pump.cmpr", CompressorFile);
  double angle = 0;
  const struct {
    bool Model, Handle;
    std::vector<int> Texts;
  } cases[] = {{false, false, {2458, 2459, 2457}}, {true, false, {2459}}, {false, true, {2458, 2457}}, {true, true, {}}};
  for (const auto& k : cases) {
    PSList().clear();
    PSList().push_back(std::make_unique<TPneumaticSystem>(0));
    TPneumaticSystem& s = *PSList().back();
    s.SetNNodes(2);
    s.HCVList.push_back(std::make_unique<TPSHCV>(&s));
    s.CompressorList.push_back(std::make_unique<TPSCompressor>(&s));
    TPSHCV& v = *s.HCVList.back();
    TPSCompressor& c = *s.CompressorList.back();
    v.SetNode(1, s.NodeList[0].get());
    v.SetNode(2, s.NodeList[1].get());
    c.SetNode(1, s.NodeList[0].get());
    if (k.Model) {
      v.SetHCVModelName("Rear");
      c.SetCompressorModelName("Pump");
    }
    if (k.Handle) v.SetHandleVariable(Handle(&angle));
    std::vector<std::string> problems;
    EXPECT_EQ(Manager().Verify(problems, true), k.Texts.empty());
    std::vector<std::string> expected;
    for (int t : k.Texts)
      expected.push_back(TextWithArgument(t, t == 2457 ? c.FullName(true) : v.FullName(true)));
    EXPECT_EQ(problems, expected);
  }
}

// A system with a valve (model, state, identifier, handle variable) and a
// compressor after it: written, read into a fresh manager, written again.
TEST_F(ValveTest, ASystemWithAValveAndACompressorRoundTrips) {
  WriteBytes(AirSpringDir() / "Rear.hcv", ValveFile);
  WriteBytes(AirSpringDir() / "Pump.cmpr", CompressorFile);
  const std::string text =
      "with pneumatics;\r\n  pneumatic_line_model=atlas;\r\n  npk_equation=false;\r\n"
      "  pneumatic_orifice_model=rounded;\r\npressure = gauge;\r\n  smooth_ast=false;\r\n"
      "with pneumatic_system;\r\n  name=\"PS 1\";\r\n  enabled=true;\r\n  nnodes=0;\r\n"
      "  rigid_chamber_data=0.05,800000,1;\r\n  rigid_chamber_data=0.01,0,1;\r\n"
      "  hcv_data=;\r\n  node1=\"Rigid chamber1\";\r\n  node2=\"Rigid chamber2\";\r\n"
      "  hcv_model=\"Rear\";\r\n  hcv_state=2;\r\n  hcv_state_ident=;\r\n"
      "  with grvar;\r\n    name=Height;\r\n    comment=\"handle\";\r\n    subs=1; ielem=1;\r\n"
      "  compressor_data=;\r\n  node1=\"Rigid chamber1\";\r\n"
      "  compressor_model=\"Pump\";\r\n  compressor_pmin=0.55;\r\n  compressor_pmax=0.85;\r\n"
      "with localend;\r\n";
  ReadManagerText(text + "with end;\r\n");
  ASSERT_EQ(PSList().size(), 1u);
  TPneumaticSystem& s = *PSList()[0];
  ASSERT_EQ(s.HCVList.size(), 1u);
  ASSERT_EQ(s.CompressorList.size(), 1u);
  TPSHCV& v = *s.HCVList[0];
  TPSCompressor& c = *s.CompressorList[0];
  EXPECT_EQ(v.HCVModelName(), "Rear");
  EXPECT_EQ(v.ValveMode(), 2);
  ASSERT_NE(v.HandleVariable(), nullptr);
  EXPECT_EQ(v.HandleVariable()->v_ident, "Height");
  EXPECT_EQ(v.GetNode(1), s.RigidChamberList[0].get());
  EXPECT_EQ(c.CompressorModelName(), "Pump");
  EXPECT_EQ(c.PMin, 0.55);
  EXPECT_EQ(c.PMax, 0.85);
  EXPECT_EQ(c.GetNode(1), s.RigidChamberList[0].get());
  EXPECT_EQ(c.GetNode(2), nullptr);
  EXPECT_EQ(ManagerText(), text);
  // Read what was written into a fresh manager and write it again.
  const std::string first = ManagerText();
  PSList().clear();
  delete PSManager;
  PSManager = new TPSManager(nullptr);
  ReadManagerText(first + "with end;\r\n");
  EXPECT_EQ(ManagerText(), text);
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
