// The coordinate editor on the simulation model: its table, typed values,
// fixation and stepping marks, stepping, the closing of cut chains, the
// static equilibrium, fixation and ".xv" files and the quaternion hand-off.

#include <cmath>
#include <cstring>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "linan/FirstOrderMatrix.h"
#include "linan/LASolverState.h"
#include "linan/StaticEquilibrium.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "platform/rtl/Numbers.h"
#include "results/ModelState.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"
#include "sim/integration/driver/IntegrationDriver.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::CoordinateModel;
using zq::linan::testing::FreeBodyText;
namespace fs = std::filesystem;

namespace {

// The crank-slider sample: crank r about y at the origin, rod l, the slider
// on the x axis through the crank's pivot.
constexpr double CrankR = 0.1, RodL = 0.3;
double SliderAt(double Theta) {
  return CrankR * std::cos(Theta) + std::sqrt(RodL * RodL - std::pow(CrankR * std::sin(Theta), 2));
}

double Value(const TCoordinateEditor& e, int Col, int Row) { return StrToFloat(e.Cell(Col, Row)); }

double Norm() {
  sim::TTreeInfo* t = sim::GetTreeInfo(1);
  return std::fabs(t->GetConstraintNorm(1)) + std::fabs(t->GetConstraintNorm(2));
}

bool SameBits(const std::vector<double>& a, const std::vector<double>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

}  // namespace

class CoordinateEditor : public CoordinateModel {};

// Rows of the crank-slider: the tree joints' coordinates by their index,
// the cut joint's after the markable ones, comments with the kind letter.
TEST_F(CoordinateEditor, TheCrankSlidersTable) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  ASSERT_EQ(e.DataRowCount(), 4);
  EXPECT_DOUBLE_EQ(e.dxValue, 0.1);  // a tenth of the model's size 1
  const char* comments[] = {"Crankshaft 1a", "Crankpin 1a", "Guide 1c", "Wristpin 1a(cut)"};
  const int types[] = {ctRotation, ctRotation, ctTranslation, ctRotation};
  for (int r = 1; r <= 4; ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(e.Row(r).Index, r);
    EXPECT_EQ(e.Row(r).Subsystem, 1);
    EXPECT_EQ(e.Row(r).Type, types[r - 1]);
    EXPECT_EQ(e.Cell(colComment, r), comments[r - 1]);
    EXPECT_EQ(e.Cell(colIndex, r), "1." + std::to_string(r));
    EXPECT_EQ(e.Cell(colValue, r), CoordinateText(sim::GetSimSubsystem(1)->xss[1][r]));
  }
  EXPECT_EQ(e.Cell(colValue, 1), "0.523598775598");  // 30 degrees, 12 digits
  EXPECT_EQ(e.Marker(1), 0);
  EXPECT_EQ(e.Marker(4), -1) << "the cut joint's coordinate is beyond the markable ones";
  // The sample has no subsystems: nothing to pick.
  EXPECT_FALSE(e.HasSubsystems);

  // The cut joint's row is neither fixed nor marked, by click or by Enter.
  for (bool key : {false, true}) {
    e.SetCell(colStep, 4, " ");
    e.ToggleCell(colFix, 4, key);
    e.ToggleCell(colStep, 4, key);
    EXPECT_EQ(e.Cell(colFix, 4), "");
    EXPECT_EQ(e.Cell(colStep, 4), "");
  }
  EXPECT_EQ(Markers(), std::vector<int>(3, 0));

  // At a model time other than 0 the cells stay empty and stepping does
  // nothing.
  sim::MainObject->SetMOTime(0.5);
  e.SetZQObject(Model);
  EXPECT_EQ(e.DataRowCount(), 4);
  EXPECT_EQ(e.Cell(colValue, 1), "");
  EXPECT_EQ(e.Cell(colComment, 1), "");
  const std::vector<double> before = State();
  e.SetCell(colStep, 1, " ");
  e.SetCell(colValue, 1, "1");
  e.StepCoordinates(0.1);
  EXPECT_TRUE(SameBits(State(), before));
}

// Ten steps of the crank with the chains closing: the loop closed after
// each, the slider where the crank angle shown puts it.
TEST_F(CoordinateEditor, SteppingTheCrankKeepsTheSliderOnItsClosedForm) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.ToggleCell(colFix, 1, false);
  e.ToggleCell(colStep, 1, false);
  ASSERT_EQ(e.Marker(1), 1);
  int redraws = 0, changes = 0;
  CoordinateEditorServices().RecomputeAndRedraw = [&] { ++redraws; };
  e.OnCoordinateChanged = [&] { ++changes; };
  double previous = Value(e, colValue, 1);
  for (int k = 1; k <= 10; ++k) {
    SCOPED_TRACE(k);
    e.ComputePosition(mePlus);
    const double theta = Value(e, colValue, 1);
    EXPECT_NEAR(theta - previous, 0.1, 1e-11);  // da of 0.1 rad
    previous = theta;
    EXPECT_LE(Norm(), 1e-9);
    EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][3], SliderAt(theta), 1e-8);
    EXPECT_NEAR(Value(e, colValue, 3), SliderAt(theta), 1e-8);
  }
  EXPECT_EQ(changes, 10);
  EXPECT_GE(redraws, 10);
  EXPECT_EQ(e.StatusText, base::LocalisedStrings(100) + " = 1");
  // Stepping down takes it back.
  e.ComputePosition(meMinus);
  EXPECT_NEAR(Value(e, colValue, 1) - previous, -0.1, 1e-11);
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][3], SliderAt(Value(e, colValue, 1)), 1e-8);
}

// Crank and slider both held where the rod cannot reach: the question
// (error 20) comes; No puts every coordinate back bit for bit, Yes tries
// again first.
TEST_F(CoordinateEditor, AnUnclosablePositionAsksAndNoRestoresEveryCoordinate) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.ToggleCell(colFix, 1, false);
  e.ToggleCell(colFix, 3, false);
  TCoordinateEditor::SetCoordinate(1, 1, 3, 0.55);  // beyond r + l
  const std::vector<double> before = State();
  int stops = 0;
  e.OnStopTimer = [&] { ++stops; };
  const std::string question = base::LocalisedStrings(base::SimulationErrorTextNumber(20, 0));
  Answers = {platform::mrNo};
  EXPECT_FALSE(e.CloseChains());
  EXPECT_EQ(Count(question), 1);
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_EQ(stops, 1);
  EXPECT_FALSE(e.CalculationProcess);

  Answers = {platform::mrYes, platform::mrNo};
  Shown.clear();
  EXPECT_FALSE(e.CloseChains());
  EXPECT_EQ(Count(question), 2);
  EXPECT_TRUE(SameBits(State(), before));
}

// A solver error in the correction ends the closing as it stands; one in
// the recomputation after it puts the tree back.
TEST_F(CoordinateEditor, SolverErrorsWhileClosing) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.ToggleCell(colFix, 1, false);
  TCoordinateEditor::SetCoordinate(1, 1, 1, 1.0);
  const std::vector<double> before = State();
  const auto oldCorrect = sim::RunModelPasses.CorrectTreeConstraints;
  sim::RunModelPasses.CorrectTreeConstraints = [](int, bool) {
    sim::GetSimSubsystem(1)->xss[1][2] += 0.25;
    sim::SimulationErrorCode = 7;
  };
  EXPECT_FALSE(e.CloseChains());
  EXPECT_FALSE(e.CalculationProcess);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Type, platform::mtError);
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[1][2], before[1] + 0.25) << "not restored";

  sim::RunModelPasses.CorrectTreeConstraints = oldCorrect;
  TCoordinateEditor::SetCoordinate(1, 1, 2, before[1]);
  CoordinateEditorServices().RecomputeAndRedraw = [] { sim::SimulationErrorCode = 9; };
  Shown.clear();
  EXPECT_FALSE(e.CloseChains());
  EXPECT_EQ(Shown.size(), 1u);
  EXPECT_TRUE(SameBits(State(), before)) << "restored";
  EXPECT_EQ(sim::SimulationErrorCode, 0);
}

// Typed values: no number gives 411 and changes nothing; the same value
// changes nothing (no closing, the model not modified); a new one is taken.
TEST_F(CoordinateEditor, TypedValues) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.ToggleCell(colFix, 1, false);
  int redraws = 0, changes = 0;
  CoordinateEditorServices().RecomputeAndRedraw = [&] { ++redraws; };
  e.OnCoordinateChanged = [&] { ++changes; };
  const std::vector<double> before = State();

  e.SetCell(colValue, 1, "0.5x");
  EXPECT_FALSE(e.ApplyCellValue(colValue, 1));
  EXPECT_EQ(Count(base::LocalisedStrings(411)), 1);
  EXPECT_EQ(e.Cell(colValue, 1), "0.5x");
  EXPECT_TRUE(SameBits(State(), before));

  Model->SetModified(false);
  e.SetCell(colValue, 1, " 0.523598775598 ");
  EXPECT_TRUE(e.ApplyCellValue(colValue, 1));
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_FALSE(Model->Modified());
  EXPECT_EQ(e.StatusText, "") << "no chains closed";
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(changes, 0);

  e.SetCell(colValue, 1, "1");
  EXPECT_TRUE(e.ApplyCellValue(colValue, 1));
  EXPECT_EQ(sim::GetSimSubsystem(1)->xss[1][1], 1.0);
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][3], SliderAt(1.0), 1e-9);
  EXPECT_EQ(Value(e, colValue, 3), StrToFloat(CoordinateText(SliderAt(1.0))));
  EXPECT_TRUE(Model->Modified());
  EXPECT_EQ(changes, 1);

  // An empty velocity cell is 0.
  TCoordinateEditor::SetCoordinate(1, 2, 2, 3.0);
  e.SetCell(colVelocity, 2, "");
  EXPECT_TRUE(e.ApplyCellValue(colVelocity, 2));
  EXPECT_EQ(e.Cell(colVelocity, 2), "0");
}

// An exception during a tick stops the timer and leaves the state of the
// last complete step.
TEST_F(CoordinateEditor, AnExceptionWhileSteppingStopsAtTheLastCompleteStep) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.SetConstraintsMode(false);
  e.ToggleCell(colStep, 1, false);
  int ticks = 0, stops = 0;
  CoordinateEditorServices().RecomputeAndRedraw = [&] {
    if (++ticks == 3) throw std::runtime_error("drawing failed");
  };
  e.OnStopTimer = [&] { ++stops; };
  const double start = sim::GetSimSubsystem(1)->xss[1][1];
  e.ComputePosition(mePlus);
  e.ComputePosition(mePlus);
  const std::vector<double> two = State();
  e.ComputePosition(mePlus);
  EXPECT_EQ(stops, 1);
  EXPECT_TRUE(SameBits(State(), two));
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][1], start + 0.2, 1e-11);
  EXPECT_EQ(e.Cell(colValue, 1), CoordinateText(sim::GetSimSubsystem(1)->xss[1][1]));
}

// The Euler-parameter set of a free body: the dependent component cannot
// be fixed or marked, a marked component steps by at most 0.1, the
// calculator's quaternion comes back normalised.
TEST_F(CoordinateEditor, AnEulerParameterSet) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(5)));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  EXPECT_DOUBLE_EQ(e.dxValue, 0.5);
  EXPECT_FALSE(e.SteadyVisible) << "no equilibrium with Euler parameters";
  ASSERT_EQ(e.DataRowCount(), 7);
  const int types[] = {ctTranslation, ctTranslation, ctTranslation, ctQ0, ctQ1, ctQ2, ctQ3};
  for (int r = 1; r <= 7; ++r) EXPECT_EQ(e.Row(r).Type, types[r - 1]) << r;
  EXPECT_EQ(e.Cell(colComment, 4), "Free q0");
  EXPECT_EQ(e.Cell(colComment, 7), "Free q3");
  // q0 = 1 is the largest: the dependent one.
  ASSERT_EQ(e.Marker(4), 2);

  const std::vector<int> markers = Markers();
  for (bool key : {false, true}) {
    e.ToggleCell(colFix, 4, key);
    e.ToggleCell(colStep, 4, key);
    EXPECT_EQ(Markers(), markers);
    EXPECT_EQ(e.Cell(colFix, 4), "");
    EXPECT_EQ(e.Cell(colStep, 4), "");
  }

  // A marked q1 and x with dx 0.5: x moves 0.5, q1 0.1 per tick.
  e.SetConstraintsMode(false);
  e.ToggleCell(colStep, 1, false);
  e.ToggleCell(colStep, 5, false);
  for (int k = 1; k <= 3; ++k) {
    e.ComputePosition(mePlus);
    EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][5], 0.1 * k, 1e-12);
    EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][1], 0.25 + 0.5 * k, 1e-12);
  }
  e.ComputePosition(meMinus);
  EXPECT_NEAR(sim::GetSimSubsystem(1)->xss[1][5], 0.2, 1e-12);

  // The calculator: picked on q2's row, answered with an unnormalised set.
  std::array<double, 8> handed{};
  std::function<void(const std::array<double, 8>&)> accept;
  CoordinateEditorServices().ShowOrientationCalculator = [&](const std::array<double, 8>& Q, auto Accept) {
    handed = Q;
    accept = Accept;
  };
  EXPECT_FALSE(e.PickQuaternion(1));
  EXPECT_FALSE(e.QuaternionPopUp);
  ASSERT_TRUE(e.PickQuaternion(6));
  EXPECT_TRUE(e.QuaternionPopUp);
  EXPECT_EQ(e.jCalcFirstCoor, 4);
  EXPECT_EQ(e.jCalcSubsystem, 1);
  e.ShowCalculator();
  ASSERT_TRUE(accept);
  EXPECT_EQ(handed[1], sim::GetSimSubsystem(1)->xss[1][5]);
  accept({2, 2, -2, 2, 0.1, 0.2, 0.3, 0.4});
  const double q[] = {0.5, 0.5, -0.5, 0.5}, dq[] = {0.1, 0.2, 0.3, 0.4};
  for (int k = 0; k < 4; ++k) {
    EXPECT_DOUBLE_EQ(sim::GetSimSubsystem(1)->xss[1][4 + k], q[k]) << k;
    EXPECT_DOUBLE_EQ(sim::GetSimSubsystem(1)->xss[2][4 + k], dq[k]) << k;
    EXPECT_EQ(e.Cell(colValue, 4 + k), CoordinateText(q[k]));
  }
}

// A fixation file never takes the dependent Euler parameter's marker.
TEST_F(CoordinateEditor, AFixationFileKeepsTheDependentEulerParameter) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(1)));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  const int size = sim::GetSimSubsystem(1)->SizeCount();
  ASSERT_EQ(e.Marker(4), 2);
  std::ofstream(Dir / "ones.fix", std::ios::binary) << std::string(size_t(size), '\1');
  ASSERT_TRUE(e.ReadFixation((Dir / "ones.fix").string()));
  EXPECT_EQ(e.Marker(4), 2);
  EXPECT_EQ(e.Marker(1), 1);
  EXPECT_EQ(e.Marker(7), 1);
  std::ofstream(Dir / "zeros.fix", std::ios::binary) << std::string(size_t(size), '\0');
  ASSERT_TRUE(e.ReadFixation((Dir / "zeros.fix").string()));
  EXPECT_EQ(e.Marker(4), 2);
  EXPECT_EQ(e.Marker(1), 0);
  EXPECT_EQ(e.Cell(colFix, 1), "");
}

// Zeroing asks first; the Euler parameters are normalised whatever the
// answer.
TEST_F(CoordinateEditor, ZeroingAsksAndKeepsUnitQuaternions) {
  ASSERT_TRUE(Open("FreeBody", FreeBodyText(1)));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  for (int j = 4; j <= 7; ++j) ss->xss[1][j] = 2;
  Answers = {platform::mrNo};
  e.ZeroCoordinates(1);
  EXPECT_EQ(Count(base::LocalisedStrings(409)), 1);
  EXPECT_EQ(ss->xss[1][1], 0.25);
  for (int j = 4; j <= 7; ++j) EXPECT_DOUBLE_EQ(ss->xss[1][j], 0.5) << j;
  EXPECT_EQ(e.Cell(colValue, 4), "0.5");

  ss->xss[2][1] = 3;
  Answers = {platform::mrYes};
  e.ZeroCoordinates(2);
  EXPECT_EQ(Count(base::LocalisedStrings(410)), 1);
  EXPECT_EQ(ss->xss[2][1], 0);
  EXPECT_EQ(ss->xss[1][1], 0.25);
}

// Fixation files: saved and read back on both samples; a file of another
// model is refused with 10281 and the markers stay.
TEST_F(CoordinateEditor, FixationFilesOfTheSamples) {
  for (const char* name : {"PendulumModel", "CrankSliderModel"}) {
    SCOPED_TRACE(name);
    ASSERT_TRUE(OpenSample(name));
    TCoordinateEditor e;
    e.SetZQProblem(Model);
    EXPECT_FALSE(e.HasFixedCoordinate());
    e.ToggleCell(colFix, 1, false);
    EXPECT_TRUE(e.HasFixedCoordinate());
    const std::vector<int> fixed = Markers();
    const std::string file = (Dir / "a.fix").string();
    ASSERT_EQ(e.SaveFixation(file), 0);
    e.ToggleCell(colFix, 1, false);
    EXPECT_NE(Markers(), fixed);
    Shown.clear();
    EXPECT_TRUE(e.ReadFixation(file));
    EXPECT_EQ(Markers(), fixed);
    EXPECT_EQ(e.Cell(colFix, 1), " ") << "the toggle follows the file";
    EXPECT_TRUE(Shown.empty());

    // Another model's file: one byte more.
    std::ofstream(Dir / "other.fix", std::ios::binary) << std::string(size_t(sim::GetSimSubsystem(1)->SizeCount() + 1), '\0');
    EXPECT_FALSE(e.ReadFixation((Dir / "other.fix").string()));
    EXPECT_EQ(Count(base::LocalisedStrings(10281)), 1);
    EXPECT_EQ(Markers(), fixed);

    // The model's own file is read when the editor binds the model.
    ASSERT_EQ(e.SaveFixation(Model->FixationFileName()), 0);
    sim::GetTreeInfo(1)->ClearCoordIndices(0);
    TCoordinateEditor next;
    next.SetZQProblem(Model);
    EXPECT_EQ(Markers(), fixed);
  }
}

namespace {
// A subsystem whose last variables are not saved in files.
class TSkippingSubsystem : public sim::TSimSubsystem {
 public:
  void Skip(int n) { fNSimulinkVariables = n; }
};
}  // namespace

// A second subsystem that skips variables: the model reads its own file.
TEST_F(CoordinateEditor, AModelWhoseSecondSubsystemSkipsReadsItsOwnFixation) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TSkippingSubsystem second;
  second.ssIndex = 2;
  second.SetTreeCounts(0, 0, 5, 5);
  second.SubsInitialAllocMem();
  second.Skip(2);
  sim::SimSubsystems.push_back(&second);
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.ToggleCell(colFix, 2, false);
  second.IndxG[3] = 1;
  const std::vector<int> fixed = Markers();
  const std::string file = (Dir / "two.fix").string();
  ASSERT_EQ(e.SaveFixation(file), 0);
  EXPECT_EQ(fs::file_size(file), 3u + 3u);
  sim::GetTreeInfo(1)->ClearCoordIndices(0);
  second.IndxG[3] = 0;
  EXPECT_TRUE(e.ReadFixation(file));
  EXPECT_EQ(Markers(), fixed);
  // A file of the full sizes is another model's.
  std::ofstream(Dir / "full.fix", std::ios::binary) << std::string(8, '\1');
  EXPECT_FALSE(e.ReadFixation((Dir / "full.fix").string()));
  EXPECT_EQ(Markers(), fixed);
  sim::SimSubsystems.pop_back();
  second.SubsInitialFreeMem();
}

// A subsystem of its own model (global index above 1) reads its own
// fixation file into its coordinates only.
TEST_F(CoordinateEditor, ASubsystemReadsItsOwnFixationFile) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  model::TZQMBSObject trailer;
  trailer.SetName("Trailer");
  trailer.SetPath(Dir.string());
  trailer.SetSimGlobalIndex(2);
  sim::TSimSubsystem second;
  second.ssIndex = 2;
  second.SetTreeCounts(0, 0, 2, 2);
  second.SubsInitialAllocMem();
  second.Owner = &trailer;
  sim::SimSubsystems.push_back(&second);
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  e.SetZQObject(&trailer);
  EXPECT_EQ(e.DataRowCount(), 2);
  EXPECT_FALSE(e.CanReadFixationFromSubsystem()) << "no file yet";
  fs::create_directories(Dir / "Trailer");
  std::ofstream(trailer.FixationFileName(), std::ios::binary) << std::string("\0\1", 2);
  EXPECT_TRUE(e.CanReadFixationFromSubsystem());
  EXPECT_TRUE(e.ReadFixationFromSubsystem());
  EXPECT_EQ(second.IndxG[1], 0);
  EXPECT_EQ(second.IndxG[2], 1);
  EXPECT_EQ(e.Cell(colFix, 2), " ");
  EXPECT_EQ(Markers(), (std::vector<int>{0, 0, 0, 0, 1}));
  // A file of another size: 10281.
  std::ofstream(trailer.FixationFileName(), std::ios::binary) << std::string("\1\1\1", 3);
  EXPECT_FALSE(e.ReadFixationFromSubsystem());
  EXPECT_EQ(Count(base::LocalisedStrings(10281)), 1);
  EXPECT_EQ(second.IndxG[2], 1);
  sim::SimSubsystems.pop_back();
  second.SubsInitialFreeMem();
}

// ".xv": saved, changed, read: the saved state bit for bit.
TEST_F(CoordinateEditor, InitialConditionFilesComeBackBitForBit) {
  ASSERT_TRUE(OpenSample("CrankSliderModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  ss->xss[2][1] = 1.0 / 3;
  ss->xss[1][2] = -std::acos(-1.0) / 7;
  const std::vector<double> saved = State();
  ASSERT_EQ(e.SaveXv(false), 0);
  for (int j = 1; j <= ss->VarCount(); ++j) ss->xss[1][j] = ss->xss[2][j] = 0.125;
  ASSERT_TRUE(fs::exists(Dir / "initial.xv"));
  e.ReadXVFile((Dir / "initial.xv").string());
  EXPECT_TRUE(SameBits(State(), saved));
  EXPECT_EQ(e.Cell(colVelocity, 1), CoordinateText(1.0 / 3));
}

// "Back to input" reads "input.xv" of the model's folder; the user message
// applies the initial constraints and marks the model modified.
TEST_F(CoordinateEditor, BackToInputAndTheUserMessage) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  const std::vector<double> input = State();
  ASSERT_EQ(results::SaveXvFile(e.ModelFolder(), "input.xv", false), 0);
  TCoordinateEditor::SetCoordinate(1, 1, 1, 0.75);
  e.RefreshCoordinates();
  e.BackToInputCoordinates();
  EXPECT_TRUE(SameBits(State(), input));
  EXPECT_EQ(e.Cell(colValue, 1), CoordinateText(input[0]));

  int applied = 0;
  sim::MainObject->onSetInitialConstraints = [&](TObject*) { ++applied; };
  Model->SetModified(false);
  e.UserMessage();
  EXPECT_EQ(applied, 1);
  EXPECT_TRUE(Model->Modified());
  sim::MainObject->onSetInitialConstraints = nullptr;
}

// The static equilibrium of the coordinate window: the pendulum released 120
// degrees from hanging comes to rest where gravity has no moment about the
// pivot; an iteration stopped at its question leaves every coordinate as it
// was. The user's fixation is kept either way, and the linear-analysis mode
// is the equilibrium's only while it runs.
TEST_F(CoordinateEditor, TheSteadyPositionSolvesTheEquilibrium) {
  ASSERT_TRUE(OpenSample("PendulumModel"));
  TCoordinateEditor e;
  e.SetZQProblem(Model);
  EXPECT_TRUE(e.SteadyVisible);
  EXPECT_TRUE(e.SteadyEnabled);
  e.ToggleCell(colFix, 1, false);
  int starts = 0, ends = 0;
  e.OnStartEquilibrium = [&] { ++starts; };
  e.OnEndEquilibrium = [&] { ++ends; };
  const std::vector<double> before = State();
  WorkNIter = 0;
  sim::GetTreeInfo(1)->NIter = 0;
  Answers.push_back(platform::mrYes);
  EXPECT_FALSE(e.SteadyPosition());
  EXPECT_TRUE(SameBits(State(), before));
  EXPECT_EQ(Count(base::LocalisedStrings(364)), 1);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(e.Marker(1), 1);

  int method = -1, mode = -1;
  SetStaticEquilibriumSolver(nullptr);
  ResetLAOptions();
  EquilibriumServices().RepaintAnimationWindows = [&] {
    method = sim::IntegrationMethod;
    mode = sim::LinearizationMode;
  };
  EXPECT_TRUE(e.SteadyPosition());
  EquilibriumServices() = {};
  EXPECT_EQ(method, 5);
  EXPECT_EQ(mode, 3);
  EXPECT_EQ(sim::LinearizationMode, 0);
  const double q = sim::GetSimSubsystem(1)->xss[1][1];
  EXPECT_NEAR(std::sin(q), 0, 1e-9);
  EXPECT_EQ(e.Cell(colValue, 1), CoordinateText(q));
  EXPECT_EQ(e.Marker(1), 1);
  EXPECT_EQ(ends, 2);
}
