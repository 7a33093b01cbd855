// The filter window: its factory and set-up, the filter command, the
// interval statistics, the parameter dialog's filter and statistics pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/filter/Filters.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/filter/GraphWindowFactory.h"
#include "graphs/tests/FilterGraphsTestSupport.h"
#include "graphs/variables/GraphWindowLists.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/Functionals.h"
#include "results/VariableInfo.h"
#include "sim/core/model/SimulatorOptions.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::testing;
using namespace zq::sim;

namespace {

// ---- the factory ------------------------------------------------------------------------------

class GraphWindowFactoryTest : public TFilterWindowTest {
 protected:
  // The shell is global and its handlers capture locals of the test body by reference, so it is
  // replaced by an empty one as soon as the body has ended. The options and the active model's
  // names are global too; left set, they would shape the windows of the next test, and one test
  // here relies on there being no options.
  void TearDown() override {
    GraphWindowShell() = TGraphWindowShell{};
    SimulatorOptions.reset();
    base::ActiveModelFolder.clear();
    base::ActiveModelName.clear();
    TFilterWindowTest::TearDown();
  }
};

// The options, the model's names and the shell's handlers are all in place before the window is
// created, because the factory applies them at creation. Most checks then compare one property of
// the new window with the value given here.
TEST_F(GraphWindowFactoryTest, AWindowOfTheShellHasItsLookItsLoadersAndItsPlaceInTheLists) {
  SimulatorOptions = std::make_unique<TSimulatorOptions>(Home.Dir);
  TSimulatorOptions& o = *SimulatorOptions;
  o.gwAxesWidth = 3;
  o.gwFrameWidth = 4;
  o.gwGrid = false;
  o.gwAdditionalGrid = false;
  o.gwGridStyleSolid = true;
  o.gwFontSize = 11;
  o.gwGraphsWidth = 3;
  o.gwSelectedWidth = 5;
  o.DropDownGraph = false;
  o.CommentPrefix = "c: ";
  o.ExportFloatFormat = ffFixed;
  o.effPrecision = 6;
  o.effDigits = 3;
  o.DefaultTemporaryFilesPath = "/tmp/graphs";
  base::ActiveModelFolder = "/models";
  base::ActiveModelName = "pendulum";

  // Collects the handler calls in their order, for one comparison at the end. It is declared
  // before the owner form and so outlives it: a handler called while that form is destroyed would
  // still find the vector.
  std::vector<std::string> calls;
  TGraphWindowShell& shell = GraphWindowShell();
  shell.OnAddWindow = [&](TObject*) { calls.push_back("add"); };
  shell.OnDestroyWindow = [&](TObject*) { calls.push_back("destroy"); };
  shell.RenameWindow = [&](TObject*) { calls.push_back("rename"); };
  shell.GraphWindowClose = [&](TObject*) { calls.push_back("close"); };
  shell.VarLoadTGRfile = [&](TObject*, const std::string& f) { calls.push_back("tgr " + f); };
  shell.VarLoadWPFfile = [&](TObject*, const std::string& f) { calls.push_back("wpf " + f); };
  // Captured by reference, so changing it later changes the answer of the handler already
  // installed, without setting the shell up again.
  bool canAnimate = false;
  shell.CanAnimateGraphs = [&] { return canAnimate; };

  ui::TForm owner(nullptr);
  owner.SetClientSize(1000, 500);
  TZQFilterGraphs* w = CreateFilterGraphWindow(&owner, true);
  // 40 % of the owner's client width, 30 % of its client height.
  // (The window's outer size: client area and frame.)
  EXPECT_EQ(w->ClientWidth() + w->NonClientWidth(), 400);
  EXPECT_EQ(w->ClientHeight() + w->NonClientHeight(), 150);
  EXPECT_EQ(w->Position, ui::poDefaultPosOnly);

  EXPECT_EQ(w->AxesWidth(), 3);
  EXPECT_EQ(w->FrameWidth(), 4);
  EXPECT_FALSE(w->NetVisible);
  EXPECT_FALSE(w->AdditionalGrid);
  EXPECT_TRUE(w->GridStyleSolid());
  EXPECT_EQ(w->FontSize(), 11);
  EXPECT_EQ(w->GraphsWidth(), 3);
  EXPECT_EQ(w->SelectedWidth(), 5);
  EXPECT_TRUE(w->PanelLocked());
  EXPECT_EQ(w->CommentPrefix, "c: ");
  EXPECT_EQ(w->ExportFormat, ffFixed);
  EXPECT_EQ(w->ffPrecision, 6);
  EXPECT_EQ(w->ffDigits, 3);
  EXPECT_EQ(w->TemporaryDir, "/tmp/graphs");
  // The default directory is the model's folder and name joined, "/models" and "pendulum", and the
  // text file dialog starts in the same place.
  EXPECT_EQ(w->DefaultDir(), "/models/pendulum");
  EXPECT_EQ(w->OpenTextFileDialog->InitialDir, "/models/pendulum");
  EXPECT_TRUE(static_cast<bool>(w->onOptionsChanged));

  // The three loaders with their texts, through the shell's handlers.
  ASSERT_EQ(w->LoadFileHandlers().size(), 3u);
  // One row per loader in the order of the window's list: first the number of its name's text,
  // then that of its file mask's text.
  const int texts[3][2] = {{1809, 1810}, {2019, 2020}, {2021, 2022}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(w->LoadFileHandlers()[size_t(i)]->FilterName, base::LocalisedStrings(texts[i][0]));
    EXPECT_EQ(w->LoadFileHandlers()[size_t(i)]->Filter, base::LocalisedStrings(texts[i][1]));
  }
  // Guards the comparisons above: if the shipped texts were not loaded, both sides could be empty
  // and still agree.
  EXPECT_FALSE(base::LocalisedStrings(1809).empty());
  // The first loader must reach the shell's TGR handler and the third its WPF handler. The middle
  // one is not called, which is why the list of calls below holds just two loads.
  w->LoadFileHandlers()[0]->LoadFileHandler(w, "a.tgr");
  w->LoadFileHandlers()[2]->LoadFileHandler(w, "b.wpf");

  // The window asks the shell at each call and keeps no answer from its creation: the same window
  // says no, then yes once the flag has changed.
  EXPECT_FALSE(w->CanAnimate());
  canAnimate = true;
  EXPECT_TRUE(w->CanAnimate());
  w->SetGraphCaption("Renamed");

  auto& list = GraphWindowList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], w);
  // Closed by the person, the window is freed and leaves the lists.
  w->Show();
  w->Close();
  // The closed window is not expected to be gone at once; it is freed while messages are
  // processed. The five rounds are a bound, so a window that never leaves the list fails the test
  // and does not hang it. After this loop w must not be used.
  for (int i = 0; i < 5 && !GraphWindowList().empty(); ++i) ui::Application().ProcessMessages();
  EXPECT_TRUE(GraphWindowList().empty());
  // The order matters as well as the calls: "add" comes from the creation, "rename" from
  // SetGraphCaption, and "close" must come before "destroy".
  EXPECT_EQ(calls, (std::vector<std::string>{"add", "tgr a.tgr", "wpf b.wpf", "rename", "close", "destroy"}));
}

TEST_F(GraphWindowFactoryTest, WithoutOwnerOrOptionsTheWindowKeepsItsOwnSizeAndLook) {
  std::unique_ptr<TZQFilterGraphs> w(CreateFilterGraphWindow(nullptr, false));
  // The reference is a window constructed directly, not fixed numbers, so the test still holds
  // when the built-in size or font changes.
  TZQFilterGraphs plain(nullptr);
  EXPECT_EQ(w->Width(), plain.Width());
  EXPECT_EQ(w->FontSize(), plain.FontSize());
  // Two windows exist at this point. The count of 1 shows that only the one made by the factory is
  // entered in the list.
  EXPECT_EQ(GraphWindowList().size(), 1u);
  // The shell has no CanAnimateGraphs handler in this test, and without one the answer is yes.
  EXPECT_TRUE(w->CanAnimate());
  w.reset();
  EXPECT_TRUE(GraphWindowList().empty());
}

// A duplicate is made through the factory when the simulation window
// exists, and copies the filter settings but not the statistics.
TEST_F(GraphWindowFactoryTest, DuplicatesCopyTheFilterButNotTheStatistics) {
  ui::TForm main(nullptr);
  main.SetClientSize(1000, 500);
  GraphWindowShell().SimulationMainWindow = [&]() -> ui::TComponent* { return &main; };
  auto w = std::make_unique<TZQFilterGraphs>(nullptr);
  w->FilterType = High_Butterworth;
  w->LowFreq = 2;
  w->HighFreq = 30;
  w->PassType = FractionValue;
  w->FilterOrder = 5;
  w->Filter20Hz = false;
  w->AbscissaInd = 1;
  // The three statistics settings differ from the 1, 1 and sdPointPerInterval expected of the
  // duplicate, so copying them by mistake would show.
  w->StatisticA = 3;
  w->StatisticB = 4;
  w->StatisticalDataRepresentation = sdBoth;
  AddSignal(*w, "s", 0, 1, 10);
  // Both commands must treat the settings alike and differ only in the variables: the plain
  // duplicate starts with none, the one with plots has the single signal.
  for (bool withPlots : {false, true}) {
    SCOPED_TRACE(withPlots);
    TZQFilterGraphs* d = withPlots ? w->btnDuplicateWithPlotsClick(nullptr) : w->btnDuplicateClick(nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Owner(), &main);
    EXPECT_EQ(d->FilterType, High_Butterworth);
    EXPECT_EQ(d->LowFreq, 2);
    EXPECT_EQ(d->HighFreq, 30);
    EXPECT_EQ(d->PassType, FractionValue);
    EXPECT_EQ(d->FilterOrder, 5);
    EXPECT_FALSE(d->Filter20Hz);
    EXPECT_EQ(d->AbscissaInd, 1);
    EXPECT_EQ(d->StatisticA, 1);
    EXPECT_EQ(d->StatisticB, 1);
    EXPECT_EQ(d->StatisticalDataRepresentation, sdPointPerInterval);
    EXPECT_EQ(d->Count(), withPlots ? 1 : 0);
    delete d;
  }
  // Without the simulation window the copy belongs to this window.
  GraphWindowShell().SimulationMainWindow = nullptr;
  // This copy is not deleted here as the earlier ones are, since it belongs to w.
  TZQFilterGraphs* own = w->btnDuplicateClick(nullptr);
  EXPECT_EQ(own->Owner(), w.get());
}

// ---- the window's creation -------------------------------------------------------------------

// The commands a plain variable window's list brings.
int ListCommandCount() {
  // Counts on a live plain window, so the positions expected in the tests follow the list's menu
  // when commands are added to it or removed. A list without a menu counts as 0.
  TZQVarGraphs plain(nullptr);
  ui::TPopupMenu* m = plain.ListViewVars->PopupMenu();
  return m ? m->Items()->Count() : 0;
}

TEST_F(TFilterWindowTest, CommandsOfTheListWithoutAFunctional) {
  TZQFilterGraphs w(nullptr);
  ASSERT_NE(w.PopupMenuList, nullptr);
  EXPECT_EQ(w.ListViewVars->PopupMenu(), w.PopupMenuList);
  EXPECT_EQ(w.msiFilter->Caption(), base::LocalisedStrings(119));
  EXPECT_EQ(w.msiFilter->Tag, 160976);
  EXPECT_EQ(w.msiFilter->ShortCut(), ui::TextToShortCut("Ctrl+F"));
  // No functional: no statistics item, and the command does nothing.
  EXPECT_EQ(w.msiStatistic, nullptr);
  EXPECT_EQ(w.StatisticsFuntionalIndex, -1);
  // The filter item follows the list's own commands (at most seven of them).
  EXPECT_EQ(w.PopupMenuList->Items()->Count(), ListCommandCount() + 1);
  // Positions count from 0. With five commands in the list the filter item would stand at 5, after
  // the last; with nine it would stand at 7, before the last two.
  EXPECT_EQ(w.PopupMenuList->Items()->IndexOf(w.msiFilter), std::min(7, ListCommandCount()));
  TCustomGraphVar* v = AddSignal(w, "s", 0, 0.5, 11);
  // The signal is selected so that the command has something to work on. The count staying at 1 is
  // then due to the missing functional and not to an empty selection.
  v->SetSelected(true);
  w.DoStatistic();
  EXPECT_EQ(w.Count(), 1);
  // The pop-up menu ends with the two file items behind a separator.
  ui::TMenuItem* items = w.PopupMenuVar->Items();
  // The items are addressed from the end, so the number of commands before them does not matter.
  const int n = items->Count();
  EXPECT_EQ(items->Items(n - 3)->Caption(), "-");
  EXPECT_EQ(items->Items(n - 2)->Caption(), "Записать параметры в файл...");
  EXPECT_EQ(items->Items(n - 1)->Caption(), "Прочитать параметры из файла...");
  EXPECT_EQ(w.OpenTextFileDialog->Filter, "Текстовые файлы|*.txt|Все файлы|*.*");
  EXPECT_EQ(w.HelpContext, 5033);
  EXPECT_EQ(w.ListViewVars->HelpContext, 5033);
  EXPECT_FALSE(w.btnColorScheme->Visible());
  EXPECT_TRUE(w.btnColorScheme->HelpContext == 5033);
}

TEST_F(TFilterWindowTest, TheStatisticsItemFollowsTheFunctionals) {
  {
    // The inner block matters: at its end the window goes first, then f takes its functionals out
    // of the list. Were "MaxAbs" still registered below, the second window would find it and not
    // fall back to the first functional.
    TFunctionals f({{"RMS", Rms}, {"MaxAbs", MaxAbs}});
    TZQFilterGraphs w(nullptr);
    ASSERT_NE(w.msiStatistic, nullptr);
    EXPECT_EQ(w.msiStatistic->Caption(), base::LocalisedStrings(1002));
    EXPECT_EQ(w.PopupMenuList->Items()->IndexOf(w.msiStatistic), std::min(7, ListCommandCount()) + 1);
    // Index 1 is the place of "MaxAbs" in the order of registration, so it is preferred to "RMS",
    // which comes first.
    EXPECT_EQ(w.StatisticsFuntionalIndex, 1);
  }
  // Without "MaxAbs" the first functional.
  TFunctionals g({{"RMS", Rms}, {"Mean", Rms}});
  TZQFilterGraphs other(nullptr);
  EXPECT_EQ(other.StatisticsFuntionalIndex, 0);
}

TEST_F(TFilterWindowTest, SettingsFromTheRegistryWithinTheirRanges) {
  const std::string key = StatisticsRegistryKey();
  // The first columns are the values written to the registry, the columns beginning with Want are
  // what the window must make of them.
  struct TRow {
    const char* Case;
    int Type, Pass, Order;
    double A, B;
    TFilterType WantType;
    TPassType WantPass;
    int WantOrder;
    double WantA, WantB;
  };
  // A value out of range is replaced by the default and not moved to the nearest limit: order 21
  // and order 0 both give 12, types 7 and -1 both give Low_Pass, and a = 0 and b = -2 both become
  // 1.
  const std::vector<TRow> rows = {
      {"in range", 5, 0, 7, 0.5, 2.5, Low_Butterworth, FractionValue, 7, 0.5, 2.5},
      {"type, pass and order beyond their ranges", 7, 2, 21, 1, 1, Low_Pass, AbsoluteValue, 12, 1, 1},
      {"negative type and order 0", -1, -1, 0, 1, 1, Low_Pass, AbsoluteValue, 12, 1, 1},
      {"a and b not positive", 0, 1, 12, 0, -2, Low_Pass, AbsoluteValue, 12, 1, 1},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Case);
    base::RegWriteInteger(key + "FilterType", r.Type);
    base::RegWriteInteger(key + "PassType", r.Pass);
    base::RegWriteInteger(key + "FilterOrder", r.Order);
    base::RegWriteFloat(key + "StatisticA", r.A);
    base::RegWriteFloat(key + "StatisticB", r.B);
    base::RegWriteFloat(key + "LowFreq", 1.5);
    base::RegWriteFloat(key + "HighFreq", 40);
    // The window reads the settings in its constructor, so it is made after the writes, anew for
    // each row. Every row writes the same seven values, so nothing of the row before is left over.
    TZQFilterGraphs w(nullptr);
    EXPECT_EQ(w.FilterType, r.WantType);
    EXPECT_EQ(w.PassType, r.WantPass);
    EXPECT_EQ(w.FilterOrder, r.WantOrder);
    EXPECT_EQ(w.StatisticA, r.WantA);
    EXPECT_EQ(w.StatisticB, r.WantB);
    EXPECT_EQ(w.LowFreq, 1.5);
    EXPECT_EQ(w.HighFreq, 40);
    EXPECT_TRUE(w.Filter20Hz);
  }
}

TEST_F(TFilterWindowTest, ColourSchemeByPosition) {
  TZQFilterGraphs w(nullptr);
  // All nine start in aqua, which is not among the scheme's colours. The scheme colours the
  // positions in pairs, 0 and 1 black up to 6 and 7 fuchsia; the ninth is beyond it and must keep
  // its aqua.
  for (int i = 0; i < 9; ++i) AddSignal(w, "v" + std::to_string(i), 0, 1, 3)->SetColor(ui::clAqua);
  w.btnColorSchemeClick(nullptr);
  const ui::TColor want[9] = {ui::clBlack, ui::clBlack, ui::clRed,     ui::clRed,  ui::clGreen,
                              ui::clGreen, ui::clFuchsia, ui::clFuchsia, ui::clAqua};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(w.Vars(i)->Color(), want[i]) << i;
}

// ---- the filter command ----------------------------------------------------------------------

TEST_F(TFilterWindowTest, FilteringGivesTheKernelsResultInANewStaticVariable) {
  TZQFilterGraphs w(nullptr);
  w.SetClientSize(700, 400);
  w.FilterType = Low_Butterworth;
  w.HighFreq = 4;
  w.FilterOrder = 4;
  // Two tones, 1 Hz and 20 Hz, sampled at 200 Hz.
  TCustomGraphVar* v = AddSignal(w, "signal", 0, 0.005, 400, [](double t) {
    return std::sin(2 * M_PI * t) + 0.5 * std::sin(2 * M_PI * 20 * t);
  });
  v->SetComment("two tones");
  TCustomGraphVar* untouched = AddSignal(w, "not selected", 0, 0.005, 400);
  // Selected but too short to filter: the command must pass over it. With the unselected signal
  // skipped as well, the three variables grow by one result, to four.
  TCustomGraphVar* one = AddSignal(w, "one point", 0, 0.005, 1);
  v->SetSelected(true);
  one->SetSelected(true);
  // Ctrl+F in the list runs the command.
  ui::testing::ShowAndActivate(w);
  // The shortcut belongs to the list's menu, so the list needs the focus in a shown window before
  // the key is pressed.
  ui::testing::FocusControl(*w.ListViewVars);
  ui::testing::PressKey(*w.ListViewVars, 'F', {ui::ssCtrl});
  ASSERT_EQ(w.Count(), 4);
  TCustomGraphVar* f = w.Vars(3);
  EXPECT_EQ(f->GetName(), base::LocalisedStrings(120) + "signal");
  EXPECT_EQ(base::LocalisedStrings(120), "Filtered ");
  EXPECT_EQ(f->GetComment(), "two tones");
  EXPECT_TRUE(f->Static());
  EXPECT_EQ(f->GetAvailDropTargets(), results::DropSet({results::dtGRAPHIC_WINDOW}));
  // FilterSignal works in place, so it is given a copy and the signal's own values remain the
  // input. The expected curve comes from the same kernel with the window's settings; the test
  // therefore checks what the command passes on, not the filter's mathematics.
  TSingleArray want = v->YValues;
  FilterSignal(v->XValues, want, 1, 0, 4, AbsoluteValue, Low_Butterworth, 4, true, false);
  EXPECT_EQ(f->YValues, want);
  EXPECT_EQ(f->XValues, v->XValues);
  (void)untouched;
  w.SetFullView(false);
  EXPECT_FALSE(ui::testing::RenderToPng(w, "filter_window_filtered").empty());
}

TEST_F(TFilterWindowTest, RailModeFiltersOverDistanceAtTheReferenceSpeed) {
  TStandardEventsForTests events;
  // A global switch; the fixture's TearDown turns it off again for the tests that follow.
  RailVehicleMode = true;
  TZQFilterGraphs w(nullptr);
  w.FilterType = LowRectangular;
  w.HighFreq = 1;
  // Speed is the factor the command must hand to the filter. It is 0 and not used in the rows
  // where no result is expected.
  struct TRow {
    const char* Case;
    std::string Abscissa;
    double V0;
    bool Filtered;
    double Speed;
  };
  // Over time the factor is 1 whatever V0 is; over distance it is V0. The distance name is matched
  // without regard to case and outer blanks. A speed of 0 or an unknown abscissa gives no result
  // at all.
  const std::vector<TRow> rows = {
      {"time", "t", 0, true, 1},
      {"distance at 2", base::LocalisedStrings(1), 2, true, 2},
      {"distance in other case and blanks", " distance ", 2, true, 2},
      {"distance at speed 0", base::LocalisedStrings(1), 0, false, 0},
      {"foreign abscissa", "x", 2, false, 0},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Case);
    TCustomGraphVar* v = AddDescribedSignal(w, "d", r.Abscissa, r.V0, 0, 0.1, 60);
    v->SetSelected(true);
    // Taken after the row's signal has been added, so the difference afterwards is the result
    // alone, 1 or 0.
    const int before = w.Count();
    w.DoFiltering();
    ASSERT_EQ(w.Count(), before + (r.Filtered ? 1 : 0));
    if (r.Filtered) {
      TSingleArray want = v->YValues;
      FilterSignal(v->XValues, want, r.Speed, 0, 1, AbsoluteValue, LowRectangular, 12, true, true);
      EXPECT_EQ(w.Vars(w.Count() - 1)->YValues, want);
    }
    // Both the signal and the last variable are deselected, so the next row filters its own signal
    // only. When nothing was filtered the last variable is the signal itself, and the second call
    // changes nothing.
    v->SetSelected(false);
    w.Vars(w.Count() - 1)->SetSelected(false);
  }
}

// A window's abscissa curve shorter than the variable gives only as many
// points as it has (it is never read beyond its end).
TEST_F(TFilterWindowTest, AShorterAbscissaGivesFewerPoints) {
  TStandardEventsForTests events;
  TZQFilterGraphs w(nullptr);
  TCustomGraphVar* abscissa = AddDescribedSignal(w, "x", "t", 1, 0, 1, 5);
  TCustomGraphVar* v = AddDescribedSignal(w, "y", "t", 1, 0, 1, 8);
  // From here the window plots over the values of x. Its five values sin 0 to sin 4 become the x
  // values of the result, while y has eight samples.
  w.SetAbscissa(abscissa->Curve());
  v->SetSelected(true);
  w.FilterType = LowRectangular;
  w.HighFreq = 3;
  w.DoFiltering();
  ASSERT_EQ(w.Count(), 3);
  TCustomGraphVar* f = w.Vars(2);
  ASSERT_EQ(f->YValues.size(), 5u);
  EXPECT_EQ(f->XValues, abscissa->YValues);
  TSingleArray want = v->YValues;
  FilterSignal(v->XValues, want, 1, 0, 3, AbsoluteValue, LowRectangular, 12, true, false);
  // The filter runs over all eight samples on the variable's own x values, and the cut to five
  // comes afterwards. Filtering only the first five could give other values, since later samples
  // may influence earlier ones.
  want.resize(5);
  EXPECT_EQ(f->YValues, want);
}

// ---- the interval statistics -----------------------------------------------------------------

class StatisticsTest : public TFilterWindowTest {
 protected:
  void SetUp() override {
    TFilterWindowTest::SetUp();
    // Registered before the window is made, because the window chooses its functional while it is
    // constructed.
    Functionals = std::make_unique<TFunctionals>(std::vector<std::pair<std::string, results::TFunctional>>{
        {"MaxAbs", MaxAbs}, {"FailAt2.5", FailAtTwoAndAHalf}, {"Never", Never}});
    Window = std::make_unique<TZQFilterGraphs>(nullptr);
    Window->SetClientSize(700, 400);
  }
  // The reverse of SetUp: the window goes while its functionals are still registered, and both go
  // before the fixture frees the texts and clears the window list.
  void TearDown() override {
    Window.reset();
    Functionals.reset();
    TFilterWindowTest::TearDown();
  }
  // Sets all that DoStatistic reads besides the selected variables. The functional is given by
  // name because its index depends on what else is registered.
  void Use(const std::string& Functional, double A, double B, TStatisticalDataRepresentation R) {
    Window->StatisticsFuntionalIndex = results::FunctionalList().FindByName(Functional);
    Window->StatisticA = A;
    Window->StatisticB = B;
    Window->StatisticalDataRepresentation = R;
  }
  std::unique_ptr<TFunctionals> Functionals;
  std::unique_ptr<TZQFilterGraphs> Window;
};

// Intervals [lo, hi] of width b every a, each shown at its centre with the
// largest |y| in it; a record starting at t = 10 gives the same intervals
// moved by 10 (they count from the record's start).
TEST_F(StatisticsTest, IntervalsAndTheirCentres) {
  // With a = 1 and b = 2 over 0..5 the intervals are [0,2], [1,3] and [2,4], centred at 1, 2 and
  // 3. Their last samples have the indices 4, 6 and 8, which are the expected values. [3,5]
  // reaches the record's end and is left out. With a = 2 and b = 1, [0,1] and [2,3] remain for the
  // same reason.
  struct TRow {
    const char* Case;
    double X0, Step;
    int N;
    double A, B;
    std::vector<float> Centres, Values;
  };
  // y = i (the sample's index): the largest value of an interval is that of
  // its last sample.
  const std::vector<TRow> rows = {
      {"b = 2, a = 1 over 0..5", 0, 0.5, 11, 1, 2, {1, 2, 3}, {4, 6, 8}},
      {"the same record over 10..15", 10, 0.5, 11, 1, 2, {11, 12, 13}, {4, 6, 8}},
      {"a = b = 1 over 0..5", 0, 0.5, 11, 1, 1, {0.5f, 1.5f, 2.5f, 3.5f}, {2, 4, 6, 8}},
      {"a = 2, b = 1 over 0..5", 0, 0.5, 11, 2, 1, {0.5f, 2.5f}, {2, 6}},
      {"first step longer than b", 0, 3, 3, 1, 2, {}, {}},
      {"record shorter than b / 2", 0, 0.1, 3, 1, 2, {}, {}},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Case);
    // Each row starts from an empty window, so the signal has index 0 and the result, if there is
    // one, index 1.
    Window->Clear();
    TCustomGraphVar* v = AddSignal(*Window, "s", r.X0, r.Step, r.N, [&](double t) { return (t - r.X0) / r.Step; });
    v->SetSelected(true);
    Use("MaxAbs", r.A, r.B, sdPointPerInterval);
    Window->DoStatistic();
    // Without a usable interval no variable is added, not even an empty one.
    if (r.Centres.empty()) {
      EXPECT_EQ(Window->Count(), 1);
      continue;
    }
    ASSERT_EQ(Window->Count(), 2);
    TCustomGraphVar* p = Window->Vars(1);
    EXPECT_EQ(p->XValues, r.Centres);
    EXPECT_EQ(p->YValues, r.Values);
    EXPECT_EQ(p->GetName(), Format("MaxAbs (a = %s; b = %s) s", {FloatToStr(r.A), FloatToStr(r.B)}));
    EXPECT_EQ(p->MarkerIndex(), 2);
    EXPECT_FALSE(p->MarkedLine());
    EXPECT_TRUE(p->Static());
    EXPECT_TRUE(Messages.Requests.empty());
  }
}

TEST_F(StatisticsTest, BarsAfterAFailureStartANewSubVariable) {
  // Negative values make the functional show that it takes magnitudes: the points 1, 2 and 4 come
  // from -1, -2 and -4.
  TCustomGraphVar* v = AddSignal(*Window, "s", 0, 0.5, 11, [](double t) { return -t; });
  v->SetSelected(true);
  // The samples lie 0.5 apart and 2.5 is exact in binary, so the functional's comparison with 2.5
  // hits one sample, and that sample lies in [2,3] alone.
  Use("FailAt2.5", 1, 1, sdBoth);
  Window->DoStatistic();
  ASSERT_EQ(Window->Count(), 3);
  TCustomGraphVar* points = Window->Vars(1);
  TCustomGraphVar* bars = Window->Vars(2);
  // [0,1], [1,2] succeed, [2,3] fails, [3,4] succeeds; the loop ends before
  // the interval that reaches 5.
  EXPECT_EQ(points->XValues, (TSingleArray{0.5f, 1.5f, 3.5f}));
  EXPECT_EQ(points->YValues, (TSingleArray{1, 2, 4}));
  EXPECT_EQ(bars->MarkerIndex(), 0);
  ASSERT_EQ(bars->SubVarCount(), 2);
  // A bar is four points: up at the left edge, across, down at the right edge. [0,1] with value 1
  // gives x 0, 0, 1, 1 and y 0, 1, 1, 0. Neighbouring bars follow each other in one sub-variable;
  // a failed interval breaks the line, so no edge is drawn across the gap.
  EXPECT_EQ(bars->GetSubVar(0)->XValues, (TSingleArray{0, 0, 1, 1, 1, 1, 2, 2}));
  EXPECT_EQ(bars->GetSubVar(0)->YValues, (TSingleArray{0, 1, 1, 0, 0, 2, 2, 0}));
  EXPECT_EQ(bars->GetSubVar(1)->XValues, (TSingleArray{3, 3, 4, 4}));
  EXPECT_EQ(bars->GetSubVar(1)->YValues, (TSingleArray{0, 4, 4, 0}));
  EXPECT_TRUE(bars->GetSubVar(1)->Static());
  // 1003 for the failed interval, then 1004 with one failure of five whole
  // intervals.
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[0].Text, Format(base::LocalisedStrings(1003), {"FailAt2.5", 2.0, 3.0}));
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_EQ(Messages.Requests[1].Text, Format(base::LocalisedStrings(1004), {"FailAt2.5", 1, 5}));
  Window->Show();
  Window->SetFullView(false);
  EXPECT_FALSE(ui::testing::RenderToPng(*Window, "filter_window_statistics").empty());
}

TEST_F(StatisticsTest, MessagesOncePerVariableAndTheFirstRaisesInBatchRuns) {
  for (const char* name : {"a", "b"}) AddSignal(*Window, name, 0, 0.5, 11)->SetSelected(true);
  Use("Never", 1, 2, sdHistogram);
  Window->DoStatistic();
  // Two messages for each of the two variables. The functional fails in [0,2], [1,3] and [2,4],
  // yet only the first failure is reported by its interval; the others appear in the summary's
  // count.
  ASSERT_EQ(Messages.Requests.size(), 4u);
  EXPECT_EQ(Messages.Requests[0].Text, Format(base::LocalisedStrings(1003), {"Never", 0.0, 2.0}));
  EXPECT_EQ(Messages.Requests[1].Text, Format(base::LocalisedStrings(1004), {"Never", 3, 2}));
  EXPECT_EQ(Messages.Requests[2].Text, Messages.Requests[0].Text);
  EXPECT_EQ(Messages.Requests[3].Text, Messages.Requests[1].Text);
  // Only the bars' variables, each with its one empty sub-variable.
  ASSERT_EQ(Window->Count(), 4);
  EXPECT_EQ(Window->Vars(2)->SubVarCount(), 1);

  base::RunMode = 1;
  const int count = Window->Count();
  // In this mode the first failure ends the command with an exception. No half-made variable may
  // stay in the window, and the update count must be back at 0, or the window would remain locked
  // against redrawing.
  EXPECT_THROW(Window->DoStatistic(), base::EZQExceptionWithMessage);
  EXPECT_EQ(Window->Count(), count);
  EXPECT_EQ(Window->UpdateCount(), 0);
}

// An interval step or width that is not positive makes the command do
// nothing (it would never end, or divide by zero).
TEST_F(StatisticsTest, NoIntervalsWithoutPositiveStepAndWidth) {
  AddSignal(*Window, "s", 0, 0.5, 11)->SetSelected(true);
  // Zero and a negative number, first for the step and then for the width, each with a valid
  // partner so that one value alone is at fault. The window can be reused because no round adds a
  // variable.
  for (auto [a, b] : {std::pair{0.0, 1.0}, {-1.0, 1.0}, {1.0, 0.0}, {1.0, -2.0}}) {
    Use("MaxAbs", a, b, sdBoth);
    Window->DoStatistic();
    EXPECT_EQ(Window->Count(), 1);
  }
}

// ---- the parameter dialog --------------------------------------------------------------------

TEST_F(TFilterWindowTest, TheDialogCarriesTheFilterAndStatisticsSettings) {
  TFunctionals f({{"RMS", Rms}, {"MaxAbs", MaxAbs}});
  TZQFilterGraphs w(nullptr);
  w.FilterType = Band_Pass;
  w.PassType = FractionValue;
  w.LowFreq = 0.25;
  w.HighFreq = 0.75;
  w.FilterOrder = 8;
  w.Filter20Hz = false;
  w.StatisticsFuntionalIndex = 0;
  w.StatisticA = 2.5;
  w.StatisticB = 5;
  w.StatisticalDataRepresentation = sdHistogram;
  // The script must be in place before ShowParameters is called: the dialog is modal, and the
  // checks and changes in the handler run while that call is waiting.
  ui::TScriptedResponder responder;
  // The dialog shows the settings; OK takes them back changed.
  responder.OnModalForm([&](ui::TCustomForm& Form) {
    // The cast is to a reference, so any other form coming up throws here and the test fails.
    auto& d = dynamic_cast<TFilterGrParamFrm&>(Form);
    EXPECT_EQ(d.cbFilterType->ItemIndex(), int(Band_Pass));
    EXPECT_EQ(d.rgFrequency->ItemIndex(), 1);
    EXPECT_EQ(d.seLowFreq->Value(), 0.25);
    EXPECT_EQ(d.seHighFreq->Value(), 0.75);
    // Frequencies given as a fraction end at 1; this limit belongs to the pass type set above.
    EXPECT_EQ(d.seHighFreq->MaxValue(), 1);
    EXPECT_EQ(d.seOrder->Value(), 8);
    EXPECT_FALSE(d.chk20HzFilter->Checked());
    EXPECT_EQ(d.cbStatisticFunctional->ItemIndex(), 0);
    EXPECT_EQ(d.ceStatisticA->Value(), 2.5);
    EXPECT_EQ(d.ceStatisticB->Value(), 5);
    EXPECT_EQ(d.gbStatisticalPlotRepresentation->ItemIndex(), 1);
    for (ui::TTabSheet* page : {d.tsFilter, d.tsStatistics}) {
      d.PageControl->SetActivePage(page);
      EXPECT_FALSE(ui::testing::RenderToPng(d, page == d.tsFilter ? "filter_window_dialog_filter"
                                                                   : "filter_window_dialog_statistics")
                       .empty());
    }
    d.cbFilterType->SelectByUser(High_Butterworth);
    // The pass type is switched to absolute values before the frequency is entered, since 3 makes
    // no sense as a fraction.
    d.rgFrequency->Buttons(0)->Click();
    d.seLowFreq->SetValue(3);
    d.seOrder->SetValue(6);
    d.cbStatisticFunctional->SetItemIndex(1);
    d.ceStatisticA->SetValue(0.5);
    d.ceStatisticB->SetValue(1.5);
    d.gbStatisticalPlotRepresentation->SetItemIndex(2);
    d.ApplyBtn->Click();
  });
  // Returns after the handler has pressed the button. The settings checked below have therefore
  // gone from the window to the dialog and back.
  w.ShowParameters(&w);
  EXPECT_EQ(w.FilterType, High_Butterworth);
  EXPECT_EQ(w.PassType, AbsoluteValue);
  EXPECT_EQ(w.LowFreq, 3);
  EXPECT_EQ(w.FilterOrder, 6);
  EXPECT_EQ(w.StatisticsFuntionalIndex, 1);
  EXPECT_EQ(w.StatisticA, 0.5);
  EXPECT_EQ(w.StatisticB, 1.5);
  EXPECT_EQ(w.StatisticalDataRepresentation, sdBoth);
}

TEST_F(TFilterWindowTest, TheDialogRefusesAnIntervalStepOrWidthNotAboveZero) {
  TFunctionals f({{"MaxAbs", MaxAbs}});
  TZQFilterGraphs w(nullptr);
  TFilterGrParamFrm d(&w);
  // The dialog is filled by hand and not run modally, so the button can be pressed repeatedly and
  // the modal result read after each press.
  w.InitParamForm(&d);
  for (ui::TRxCalcEdit* e : {d.ceStatisticA, d.ceStatisticB}) {
    SCOPED_TRACE(e->Name());
    // Cleared for each editor, so the single message expected below belongs to this editor's
    // value.
    Messages.Requests.clear();
    e->SetValue(0);
    d.ApplyBtn->Click();
    // mrNone means that the dialog stays open; the statistics page must also be brought to the
    // front, so that the refused value is in view.
    EXPECT_EQ(d.ModalResult(), ui::mrNone);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, GraphResString(30046));
    EXPECT_FALSE(GraphResString(30046).empty());
    EXPECT_EQ(d.PageControl->ActivePage(), d.tsStatistics);
    // Makes the value valid again. The next round then has one faulty editor only, and the last
    // press after the loop finds nothing to refuse.
    e->SetValue(1);
  }
  d.ApplyBtn->Click();
  EXPECT_EQ(d.ModalResult(), ui::mrOk);
}

}  // namespace
