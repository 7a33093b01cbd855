// The variables list of a graph window over a graph-window double: the
// popup rules, selection batching, check marks, deletion, static copies,
// loading by extension and playback driven by the player's messages.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/ui/FormMessages.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "base/ui/DragUtil.h"
#include "results/CustomVariable.h"
#include "results/ui/PlayVarForm.h"
#include "results/ui/VarsListForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;
namespace fs = std::filesystem;

namespace {

// A variable that keeps its state in public fields, so a test can set what the form will read, or
// check what the form wrote, without going through the list.
class TDoubleVar : public IGraphVar {
 public:
  explicit TDoubleVar(std::string aCaption) : fCaption(std::move(aCaption)) {}
  std::string Caption() const override { return fCaption; }
  std::string Name() const override { return fCaption; }
  std::string Comment() const override { return "comment of " + fCaption; }
  bool Selected() const override { return fSelected; }
  void SetSelected(bool Value) override { fSelected = Value; }
  bool Visible() const override { return fVisible; }
  void SetVisible(bool Value) override { fVisible = Value; }
  bool DoNotExport() const override { return NoExport; }
  bool Dynamic() const override { return IsDynamic; }
  int PlotVarCount() const override { return PlotVars; }
  int SubVarCount() const override { return 0; }
  bool HistogramMode() const override { return Histogram; }
  void SetHistogramMode(bool Value) override { Histogram = Value; }
  bool PlotAllValues() const override { return AllValues; }
  void SetPlotAllValues(bool Value) override { AllValues = Value; }
  void ApplyPlotOutputSettings() override { ++Applied; }
  bool GetAutoUpdateArray() const override { return AutoUpdate; }
  void SetAutoUpdateArray(bool Value) override { AutoUpdate = Value; }
  void ClearCurve() override { X.clear(), Y.clear(); }
  void AddXArrayYArray() override { X = {0, 1}, Y = {5, 6}; }
  TResultsKeeper* ResultsKeeper() override { return Keeper.get(); }
  TSingleArray& XValues() override { return X; }
  TSingleArray& YValues() override { return Y; }
  void UpdateValues(const TSingleArray& aX, const TSingleArray& aY) override { X = aX, Y = aY; }
  void GetValues(TSingleArray& aX, TSingleArray& aY) override { aX = X, aY = Y; }
  bool Modify() override { return ModifyAnswer; }
  // Keeps just the address of the source, which is enough for a test to tell whose settings were
  // handed over.
  void AssignDisplaySettings(IGraphVar& Source) override { SettingsFrom = &Source; }
  TVariableInfo* Data() override { return nullptr; }
  TCustomVariable* Variable() override { return Carried; }

  std::string fCaption;
  TCustomVariable* Carried = nullptr;
  bool fSelected = false, fVisible = true, NoExport = false, IsDynamic = true, Histogram = false, AllValues = false,
       AutoUpdate = false, ModifyAnswer = true;
  int PlotVars = 0, Applied = 0;
  // Stays null until KeepRecords fills it, so a variable made by Add alone has no records to play.
  std::unique_ptr<TResultsKeeper> Keeper;
  TSingleArray X, Y;
  IGraphVar* SettingsFrom = nullptr;
};

// A window that owns both the variables and the form under test. It counts repaints, fits and
// refreshes instead of drawing, so the tests can check how often the form asks for them.
class TDoubleWindow : public IVarGraphWindow {
 public:
  TDoubleWindow() { Form = std::make_unique<TVarsListForm>(nullptr, this); }
  // The flag goes up before the form dies, so that Destroying() already answers true to anything
  // the form asks while it is torn down. Resetting the form here, not leaving it to member
  // destruction, keeps the window's overrides and Vars alive for those calls.
  ~TDoubleWindow() override {
    Destroying_ = true;
    Form.reset();
  }
  // The variable is stored before its row is made, since the row is given a plain pointer. The
  // pointer survives later growth of Vars because each variable has its own heap allocation.
  TDoubleVar* Add(const std::string& Caption) {
    Vars.push_back(std::make_unique<TDoubleVar>(Caption));
    Form->AddVariableRow(Vars.back().get());
    return Vars.back().get();
  }
  int Count() const override { return int(Vars.size()); }
  IGraphVar* GetVars(int Index) override { return Vars.at(size_t(Index)).get(); }
  TDoubleVar* Var(int Index) { return Vars.at(size_t(Index)).get(); }
  bool Static() const override { return IsStatic; }
  bool Destroying() const override { return Destroying_; }
  IGraphVar* Abscissa() const override { return Abscissa_; }
  void SetAbscissa(IGraphVar* Value) override { Abscissa_ = Value; }
  void BeginUpdate() override { ++Level; }
  // Updates nest: with two BeginUpdate calls the first EndUpdate brings Level from 2 to 1 and
  // counts nothing, and the second reaches 0 and counts one repaint.
  void EndUpdate() override {
    if (--Level == 0) ++Repaints;
  }
  // Shares Level with EndUpdate, so the call that closes the outermost level decides which of the
  // two counters rises.
  void EndUpdateCanvasOnly() override {
    if (--Level == 0) ++CanvasRepaints;
  }
  bool IsUpdated() const override { return Level > 0; }
  void SetFullView(bool) override { ++Fits; }
  void Refresh() override { ++Refreshes; }
  void RefreshGraphs() override { ++Refreshes; }
  void ModifyGraphFieldActionExecute() override {}
  TAlign Align() const override { return Align_; }
  void SetAlign(TAlign Value) override { Align_ = Value; }
  // Counts the variables that have plot variables and does not add up their PlotVars: values 3, 0
  // and 1 give 2.
  int PlotVarsCount() const override {
    int n = 0;
    for (const auto& v : Vars) n += v->PlotVars > 0;
    return n;
  }
  std::function<bool(int)> CanAnimate() const override { return CanAnimate_; }
  void Clear() override {
    while (!Vars.empty()) DeleteVar(Vars.back().get());
  }
  // The row goes first, while the variable it refers to still exists. Var must belong to this
  // window: if the search found nothing, erase would be given the end iterator, which is undefined
  // behaviour.
  void DeleteVar(IGraphVar* Var) override {
    Form->RemoveVariableRow(Var);
    Vars.erase(std::find_if(Vars.begin(), Vars.end(), [Var](const auto& v) { return v.get() == Var; }));
  }
  // Source may be one of this window's own variables: Add can reallocate Vars, but that moves the
  // owning pointers and not the variables, so the reference stays valid.
  IGraphVar* AddStaticCopy(IGraphVar& Source, const TSingleArray& X, const TSingleArray& Y,
                           const std::string& AbscissaName) override {
    TDoubleVar* c = Add(Source.Caption() + " (static)");
    c->IsDynamic = false;
    c->X = X;
    c->Y = Y;
    CopyAbscissaNames.push_back(AbscissaName);
    return c;
  }
  void SetSomethingChanged() override { Changed = true; }
  bool SaveVars(int, const std::vector<IGraphVar*>&, const std::string&) override { return true; }
  void AddVariable(TStaticGraphVar Variable) override {
    TDoubleVar* v = Add(Variable.Name);
    v->X = Variable.X;
    v->Y = Variable.Y;
    v->IsDynamic = false;
  }
  // Puts the requested number into the text, so a test can see which string the form asked for.
  std::string GraphResString(int N) const override { return "graph text " + std::to_string(N); }
  std::string GraphCaption() const override { return "window caption"; }
  bool UseFilter() const override { return Filter; }
  double Filter_Min() const override { return FilterMin; }
  double Filter_Max() const override { return FilterMax; }
  bool Filter = false;
  double FilterMin = 0, FilterMax = 0;

  std::vector<std::unique_ptr<TDoubleVar>> Vars;
  std::unique_ptr<TVarsListForm> Form;
  bool IsStatic = false, Destroying_ = false, Changed = false;
  IGraphVar* Abscissa_ = nullptr;
  int Level = 0, Repaints = 0, CanvasRepaints = 0, Fits = 0, Refreshes = 0;
  TAlign Align_ = alLeft;
  std::function<bool(int)> CanAnimate_;
  std::vector<std::string> CopyAbscissaNames;
};

// A 2D plot variable with kept records at 1, 2, ... s: record r holds
// x = {r, r}, y = {10 r, 20 r}.
void KeepRecords(TDoubleVar& V, int Count) {
  // A positive PlotVars is what makes the variable count as a plot in PlotVarsCount.
  V.PlotVars = 1;
  V.Keeper = std::make_unique<TResultsKeeper>();
  V.Keeper->SetKeepData(true);
  for (int r = 0; r < Count; ++r) {
    const float f = float(r);
    // Times start at 1 while values start at 0: the record with index 3 is kept at 4 s and holds x
    // = {3, 3}, y = {30, 60}.
    V.Keeper->AddXArrayYArray(float(r + 1), {f, f}, {10 * f, 20 * f});
  }
  // The current arrays hold negative numbers, which no record contains, so a test can tell the
  // variable's own curve from a played one.
  V.X = {-1, -1};
  V.Y = {-7, -8};
}

TEST(VarsListFormTest, PopupRules) {
  // Each case builds a window of three variables, selects some rows and
  // sets what it names; the expected enables and visibilities follow.
  struct Case {
    const char* What;
    std::function<void(TDoubleWindow&)> Setup;
    std::vector<int> Selected;
    // The expected values in the order the rows below list them. Save also stands for copying as
    // text, and Play also for the animation splitter.
    bool Edit, Save, DeleteSel, DeleteAll, Static, EditVar, LaidOff, LaidTime, Plot, Play, Histogram, AllSteps;
  };
  // Marks variable 1, the one row that its case selects, so nothing exportable is left in the
  // selection.
  const auto noExport = [](TDoubleWindow& w) { w.Var(1)->NoExport = true; };
  const Case cases[] = {
      {"nothing selected", {}, {}, false, false, false, true, false, false, false, false, false, false, false, false},
      {"one dynamic row", {}, {0}, true, true, true, true, true, true, true, false, false, false, false, false},
      {"two rows", {}, {0, 2}, true, true, true, true, true, false, false, false, false, false, false, false},
      {"only a row not exported", noExport, {1}, true, false, false, true, false, false, true, false, false, false,
       false, false},
      {"static window",
       [](TDoubleWindow& w) { w.IsStatic = true; }, {0}, true, true, false, false, true, true, true, false, false,
       false, false, false},
      {"a static copy selected",
       [](TDoubleWindow& w) { w.Var(0)->IsDynamic = false; }, {0}, true, true, true, true, false, true, false, false,
       false, false, false, false},
      {"abscissa set, time may return",
       [](TDoubleWindow& w) { w.Abscissa_ = w.Var(2); }, {0}, true, true, true, true, true, true, true, true, false,
       false, false, false},
      {"2D plot with records, window lets it play",
       [](TDoubleWindow& w) {
         KeepRecords(*w.Var(0), 3);
         w.Var(0)->Histogram = true;
         w.Var(0)->AllValues = true;
         // Agrees to 0 alone, so the play item can appear only if the form asks about 0, the index
         // of the selected row.
         w.CanAnimate_ = [](int k) { return k == 0; };
       },
       {0}, true, true, true, true, true, true, false, false, true, true, true, true},
      {"2D plot, window refuses to play",
       [](TDoubleWindow& w) {
         KeepRecords(*w.Var(0), 3);
         // The records are enough for playing, as in the case before, so the hidden play item here
         // comes from the window's refusal.
         w.CanAnimate_ = [](int) { return false; };
       },
       {0}, true, true, true, true, true, true, false, false, true, false, false, false},
      {"2D plot with one record",
       [](TDoubleWindow& w) {
         KeepRecords(*w.Var(0), 1);
         // The window agrees to everything, yet play stays hidden, because a single record leaves
         // nothing to step through. Row 1, a plain variable, is selected too and does not hide the
         // plot submenu.
         w.CanAnimate_ = [](int) { return true; };
       },
       {0, 1}, true, true, true, true, true, false, false, false, true, false, false, false},
  };
  for (const Case& c : cases) {
    TDoubleWindow w;
    for (const char* n : {"a", "b", "c"}) w.Add(n);
    // Cases without a setup carry an empty std::function, and calling that would throw. The setup
    // runs before the selection and the popup, so both see the finished window.
    if (c.Setup) c.Setup(w);
    w.Form->OnVariableShow = [](TObject*) {};
    for (int r : c.Selected) w.Form->ListViewVars->Items(r)->SetSelected(true);
    // The handler works out the menu state from the current selection, so it has to run after the
    // rows are selected and before anything is checked.
    w.Form->pmVarListPopup();
    TVarsListForm& f = *w.Form;
    SCOPED_TRACE(c.What);
    EXPECT_EQ(f.miEdit->Enabled(), c.Edit);
    EXPECT_EQ(f.miSaveToFile->Enabled(), c.Save);
    EXPECT_EQ(f.miCopyAsText->Enabled(), c.Save);
    EXPECT_EQ(f.miDeleteSelected->Enabled(), c.DeleteSel);
    EXPECT_EQ(f.miDeleteAll->Enabled(), c.DeleteAll);
    EXPECT_EQ(f.miCopyVariablesAsStatic->Enabled(), c.Static);
    EXPECT_EQ(f.miEditVariable->Enabled(), c.EditVar);
    EXPECT_EQ(f.miLaidOffAbscissa->Enabled(), c.LaidOff);
    EXPECT_EQ(f.miLaidTimeAsAbscissa->Enabled(), c.LaidTime);
    EXPECT_EQ(f.miPlotVariables->Visible(), c.Plot);
    EXPECT_EQ(f.miPlay2DVariable->Visible(), c.Play);
    EXPECT_EQ(f.splAnimate->Visible(), c.Play);
    EXPECT_EQ(f.miHistogramMode->Checked(), c.Histogram);
    EXPECT_EQ(f.miDisplayAllSteps->Checked(), c.AllSteps);
    // Holds in every case because the window's alignment starts as alLeft and no setup changes it.
    EXPECT_TRUE(f.miLeft->Checked());
    EXPECT_FALSE(f.miShowDiagramWindow->Visible());
  }
}

TEST(VarsListFormTest, SelectAllOfAThousandRowsRepaintsOnce) {
  TDoubleWindow w;
  for (int i = 0; i < 1000; ++i) w.Add("v" + std::to_string(i));
  // The variables are marked selected at once, but the repaint is put off: the update stays open
  // until Timer1 ticks, so a thousand selection changes cost one redraw.
  w.Form->miSelectAllClick();
  EXPECT_EQ(w.CanvasRepaints, 0);
  EXPECT_TRUE(w.Form->Timer1->Enabled());
  // ASSERT stops at the first variable that is not selected, where EXPECT could report a thousand
  // failures.
  for (const auto& v : w.Vars) ASSERT_TRUE(v->Selected());
  w.Form->Timer1->Tick();
  EXPECT_EQ(w.CanvasRepaints, 1);
  // The tick closes the update through EndUpdateCanvasOnly, so the full repaint counter stays at
  // 0. Level 0 below shows that the batch opened no more updates than it closed.
  EXPECT_EQ(w.Repaints, 0);
  EXPECT_EQ(w.Level, 0);
  EXPECT_FALSE(w.Form->Timer1->Enabled());
}

// A drag from the list carries the selected rows' variables as the objects
// that windows taking dropped variables read (TObject pointers to
// TCustomVariable); rows without a variable stay behind, and a selection of
// only such rows starts no drag.
TEST(VarsListFormTest, ADragCarriesTheRowsVariables) {
  TDoubleWindow w;
  TCustomVariable a, c;
  w.Add("a")->Carried = &a;
  w.Add("b");
  w.Add("c")->Carried = &c;
  // This row also has a variable but is never selected, so the item count of 2 below shows that
  // the drag takes the selection and not the whole list.
  w.Add("d")->Carried = &c;
  TVarsListForm& f = *w.Form;
  for (int i : {0, 1, 2}) f.ListViewVars->Items(i)->SetSelected(true);
  TDragObject* d = nullptr;
  f.ListViewVars->DoStartDrag(d);
  auto* carrier = dynamic_cast<base::TZQCustomDragObject*>(d);
  ASSERT_NE(carrier, nullptr);
  EXPECT_EQ(carrier->Sender, f.ListViewVars);
  ASSERT_EQ(carrier->Items.size(), 2u);
  // The items are read back as TObject pointers, the form in which drop targets take them, and the
  // dynamic_cast then confirms that the object really is the row's variable.
  EXPECT_EQ(dynamic_cast<TCustomVariable*>(static_cast<TObject*>(carrier->Items[0])), &a);
  EXPECT_EQ(dynamic_cast<TCustomVariable*>(static_cast<TObject*>(carrier->Items[1])), &c);

  // Leaves row 1 as the whole selection, the row without a variable. The pointer is cleared next,
  // because the check for null would otherwise see the carrier of the first drag.
  for (int i : {0, 2}) f.ListViewVars->Items(i)->SetSelected(false);
  d = nullptr;
  f.ListViewVars->DoStartDrag(d);
  EXPECT_EQ(d, nullptr);
}

TEST(VarsListFormTest, CheckMarksAndSelectionHelpers) {
  TDoubleWindow w;
  for (const char* n : {"a", "b", "c", "d"}) w.Add(n);
  TVarsListForm& f = *w.Form;
  // A mark changed in the list, as by a user's click, is passed on to the variable's visibility.
  f.ListViewVars->Items(1)->SetChecked(false);
  EXPECT_FALSE(w.Var(1)->Visible());
  // Marks the window writes itself are not echoed.
  f.SetRowChecked(2, false);
  EXPECT_TRUE(w.Var(2)->Visible());
  // Ticks the row again by the ordinary way, so that mark and visibility agree before the commands
  // below are tried.
  f.ListViewVars->Items(2)->SetChecked(true);

  f.ListViewVars->Items(0)->SetSelected(true);
  f.ListViewVars->Items(3)->SetSelected(true);
  struct Case {
    int Tag;
    std::vector<bool> Visible;
  };
  // The commands run in turn on the state the last one left. Visibility starts as {true, false,
  // true, true} with rows 0 and 3 selected: 101 hides those two, 104 shows all four, 102 hides all
  // four, and 103 shows the selected two again.
  for (const Case& c : {Case{101, {false, false, true, false}}, Case{104, {true, true, true, true}},
                        Case{102, {false, false, false, false}}, Case{103, {true, false, false, true}}}) {
    TMenuItem item(nullptr);
    // One handler serves the four menu items and tells them apart by the Tag of its sender.
    item.Tag = c.Tag;
    f.miHideSelectedClick(&item);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(w.Var(i)->Visible(), c.Visible[size_t(i)]) << c.Tag << " row " << i;
  }
  EXPECT_EQ(w.Level, 1);  // the selection's repaint still waits for the timer
  f.Timer1->Tick();
  EXPECT_EQ(w.Level, 0);

  f.SetSingleSelected(2);
  EXPECT_EQ(f.ListViewVars->SelCount(), 1);
  EXPECT_TRUE(w.Var(2)->Selected());
  // The indexes just outside the range 0 to 3 are accepted and leave nothing selected.
  for (int bad : {-1, 4}) {
    f.SetSingleSelected(bad);
    EXPECT_EQ(f.ListViewVars->SelCount(), 0);
  }

  // The marks saved here are {true, false, false, true}. A row is deleted before they are
  // restored, so SetCheckedState has to cope with a list shorter than the one that was saved.
  f.SaveCheckedState();
  f.ListViewVars->Items(0)->SetChecked(false);
  w.DeleteVar(w.Var(3));
  f.ListViewVars->Items(0)->SetChecked(true);
  f.SetCheckedState();
  EXPECT_EQ(f.ListViewVars->ItemCount(), 3);
  EXPECT_TRUE(w.Var(0)->Visible());
  EXPECT_FALSE(w.Var(1)->Visible());
}

TEST(VarsListFormTest, DeletionOfTheAbscissaAndStaticWindows) {
  TDoubleWindow w;
  for (const char* n : {"a", "b", "c"}) w.Add(n);
  std::vector<int> told;
  // Records the row numbers in the order the form reports them, which shows the order of deletion.
  w.Form->OnDeleteVar = [&](int Row) { told.push_back(Row); };
  // The abscissa is one of the variables about to be deleted, so the form has to clear it and not
  // leave the window pointing at a destroyed object.
  w.Abscissa_ = w.Var(2);
  w.Form->ListViewVars->Items(0)->SetSelected(true);
  w.Form->ListViewVars->Items(2)->SetSelected(true);
  // Closes the update opened by the selection, so that the deletion starts from Level 0.
  w.Form->Timer1->Tick();
  // In a static window deleting the selection does nothing at all: the count stays at 3, and no
  // row is reported, since the list checked further down holds just the rows of the later
  // deletion.
  w.IsStatic = true;
  w.Form->miDeleteSelectedClick();
  EXPECT_EQ(w.Count(), 3);
  w.IsStatic = false;
  uint16_t key = VK_DELETE;
  w.Form->ListViewVarsKeyDown(key, {});
  // Rows go from the bottom up, so removing row 2 does not shift row 0, which is still to be
  // deleted.
  EXPECT_EQ(told, (std::vector<int>{2, 0}));
  ASSERT_EQ(w.Count(), 1);
  EXPECT_EQ(w.Var(0)->Caption(), "b");
  EXPECT_EQ(w.Abscissa_, nullptr);
  // The view is fitted once for the whole deletion, not once for each of the two rows.
  EXPECT_EQ(w.Fits, 1);
  // The rows' deselection waits for its repaint like any selection change.
  w.Form->Timer1->Tick();
  EXPECT_EQ(w.Level, 0);

  told.clear();
  w.Add("d");
  w.IsStatic = true;
  w.Form->miDeleteAllClick();
  // Unlike deleting the selection, deleting all in a static window still reports the rows to
  // OnDeleteVar, again from the bottom up, while the variables themselves stay.
  EXPECT_EQ(told, (std::vector<int>{1, 0}));
  EXPECT_EQ(w.Count(), 2);
  w.IsStatic = false;
  w.Form->miDeleteAllClick();
  EXPECT_EQ(w.Count(), 0);
  EXPECT_EQ(w.Form->ListViewVars->ItemCount(), 0);
}

TEST(VarsListFormTest, StaticCopyAgainstAnAbscissaVariable) {
  TDoubleWindow w;
  TDoubleVar* a = w.Add("force");
  a->X = {0, 1, 2};
  a->Y = {10, 20, 30};
  TDoubleVar* b = w.Add("travel");
  b->X = {0, 1, 2};
  b->Y = {1, 4, 9};
  // With an abscissa variable set, the copy pairs the two curves point by point: at abscissa 1
  // force is 20 and travel is 4, so the copy gets the point (20, 4).
  w.Abscissa_ = a;
  w.Form->ListViewVars->Items(1)->SetSelected(true);
  w.Form->Timer1->Tick();
  w.Form->miCopyVariablesAsStaticClick();
  ASSERT_EQ(w.Count(), 3);
  EXPECT_EQ(w.Var(2)->X, (TSingleArray{10, 20, 30}));
  EXPECT_EQ(w.Var(2)->Y, (TSingleArray{1, 4, 9}));
  EXPECT_FALSE(w.Var(2)->Dynamic());
  EXPECT_EQ(w.CopyAbscissaNames, (std::vector<std::string>{"force"}));
  EXPECT_EQ(w.Form->ListViewVars->Items(2)->Caption(), "travel (static)");

  // Against time: the source's own curve, abscissa name "t"; a static copy
  // is not copied again.
  w.Abscissa_ = nullptr;
  // Selects force, travel and the static copy. The two dynamic ones are copied, which takes the
  // count from 3 to 5 and adds two abscissa names.
  w.Form->miSelectAllClick();
  w.Form->Timer1->Tick();
  w.Form->miCopyVariablesAsStaticClick();
  ASSERT_EQ(w.Count(), 5);
  EXPECT_EQ(w.Var(4)->X, (TSingleArray{0, 1, 2}));
  EXPECT_EQ(w.CopyAbscissaNames, (std::vector<std::string>{"force", "t", "t"}));
}

TEST(VarsListFormTest, EditingOneAndManyRows) {
  TDoubleWindow w;
  for (const char* n : {"a", "b", "c"}) w.Add(n);
  w.Var(0)->ModifyAnswer = false;  // cancelled: passes on to the next row
  for (int i = 0; i < 3; ++i) w.Form->ListViewVars->Items(i)->SetSelected(true);
  // With several rows selected, the form goes down them until one is accepted, here row 1, and
  // then assigns that variable's settings to it and to the rows after it. Row 0 was cancelled and
  // receives nothing.
  w.Form->ListViewVarsDblClick();
  EXPECT_EQ(w.Var(0)->SettingsFrom, nullptr);
  EXPECT_EQ(w.Var(1)->SettingsFrom, w.Var(1));
  EXPECT_EQ(w.Var(2)->SettingsFrom, w.Var(1));
  w.Form->SetSingleSelected(2);
  // Stands for a rename made while editing: the row must read the caption again once the edit is
  // accepted.
  w.Var(2)->fCaption = "renamed";
  w.Form->ListViewVarsDblClick();
  EXPECT_EQ(w.Form->ListViewVars->Items(2)->Caption(), "renamed");
  // The counter covers both double clicks, so a value of 1 means that the edit of several rows did
  // not call ApplyPlotOutputSettings on this variable.
  EXPECT_EQ(w.Var(2)->Applied, 1);
}

TEST(VarsListFormTest, LoadingByExtension) {
  TDoubleWindow w;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const fs::path dir = fs::temp_directory_path() / ("varslist_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // The temporary stream is closed at the end of the statement, so the file is complete before the
  // form reads it. The upper-case extension checks that letter case does not matter.
  std::ofstream(dir / "curve.CSV") << "X;Y\n0;1\n1;2\n2;4\n";
  std::ofstream(dir / "curve.dat") << "0 1\n1 2\n";
  // The contents would pass for two columns of numbers. The extension alone gets the file refused,
  // and no variable is added.
  EXPECT_FALSE(w.Form->AddVarsFromDrop((dir / "curve.dat").string()));
  EXPECT_EQ(w.Count(), 0);
  EXPECT_TRUE(w.Form->AddVarsFromDrop((dir / "curve.CSV").string()));
  ASSERT_EQ(w.Count(), 1);
  // The heading line gives no point, and the second column becomes the ordinate.
  EXPECT_EQ(w.Var(0)->Y, (TSingleArray{1, 2, 4}));
  // A loader of the window answers to the seventh filter.
  std::vector<std::string> loaded;
  w.LoadFileHandlers.push_back({"Own", "*.own", [&](IVarGraphWindow&, const std::string& f) { loaded.push_back(f); }});
  // The file x.own is never written: the form just passes the path to the handler. Number 7
  // reaches the window's first handler, and 8 is refused because there is no second one.
  EXPECT_TRUE(w.Form->LoadFileByKind((dir / "x.own").string(), 7));
  EXPECT_EQ(loaded.size(), 1u);
  EXPECT_FALSE(w.Form->LoadFileByKind((dir / "x.own").string(), 8));
  fs::remove_all(dir);
}

TEST(VarsListFormTest, PlaybackByThePlayersMessages) {
  TDoubleWindow w;
  TDoubleVar* v = w.Add("profile");
  KeepRecords(*v, 5);  // records at 1 .. 5 s
  // Has no records, so it is left out of PlayVariables although it is selected.
  w.Add("plain");
  w.Form->ListViewVars->Items(0)->SetSelected(true);
  w.Form->ListViewVars->Items(1)->SetSelected(true);
  // Timer1 serves both the delayed repaint and the playback. This tick finishes the repaint, so
  // that the tick after the player opens advances a record.
  w.Form->Timer1->Tick();
  w.Form->miPlay2DVariableClick();
  ASSERT_NE(PlayVarForm, nullptr);
  EXPECT_EQ(w.Form->PlayVariables, (std::vector<IGraphVar*>{v}));
  EXPECT_EQ(PlayVarForm->NRecords(), 5);
  EXPECT_FLOAT_EQ(float(PlayVarForm->AllTime()), 5.f);
  // The player starts stopped, keeping the form's playback interval.
  EXPECT_EQ(PlayVarForm->KeepInterval, 50);
  EXPECT_EQ(PlayVarForm->CallingForm, w.Form.get());

  // A timer tick plays the next record.
  w.Form->Timer1->Tick();
  EXPECT_EQ(v->Y, (TSingleArray{10, 20}));

  struct Case {
    int Code;
    intptr_t Param;
    TSingleArray Y;
    int Record;
  };
  // A chosen record is counted from 0 while CurrentRecord counts from 1, so parameter 3 shows
  // record 4 with y = {30, 60}. A chosen time is in milliseconds: 2500 lies between the records at
  // 2 s and 3 s and gives the earlier one, and 4000 hits the record at 4 s exactly.
  for (const Case& c : {Case{PlayerRecordChosen, 3, {30, 60}, 4}, Case{PlayerTimeChosen, 2500, {10, 20}, 2},
                        Case{PlayerTimeChosen, 4000, {30, 60}, 4}}) {
    // The message is only queued here, and the form handles it when ProcessMessages runs. Checking
    // before that would see the previous record.
    PostFormMessage(w.Form.get(), c.Code, c.Param);
    Application().ProcessMessages();
    EXPECT_EQ(v->Y, c.Y) << c.Code << " " << c.Param;
    EXPECT_EQ(PlayVarForm->CurrentRecord(), c.Record) << c.Code << " " << c.Param;
  }
  EXPECT_EQ(w.Level, 0);
  ui::testing::RenderToPng(*w.Form, "VarsListForm");

  // The player closes: the played variable gets its arrays back.
  TPlayVarForm* player = PlayVarForm;
  PostFormMessage(w.Form.get(), PlayerClosed, 0);
  Application().ProcessMessages();
  EXPECT_EQ(PlayVarForm, nullptr);
  EXPECT_EQ(v->X, (TSingleArray{-1, -1}));
  EXPECT_EQ(v->Y, (TSingleArray{-7, -8}));
  EXPECT_TRUE(w.Form->PlayVariables.empty());
  EXPECT_FALSE(w.Form->Timer1->Enabled());
  EXPECT_EQ(w.Level, 0);
  delete player;

  // Without playing variables the record messages do nothing.
  PostFormMessage(w.Form.get(), PlayerRecordChosen, 1);
  Application().ProcessMessages();
  EXPECT_EQ(v->Y, (TSingleArray{-7, -8}));
}

TEST(VarsListFormTest, PlayListAndDrillingMode) {
  TDoubleWindow w;
  KeepRecords(*w.Add("p"), 1);
  w.Add("q");
  EXPECT_FALSE(w.Form->AddVariableToPlayList(static_cast<IGraphVar*>(nullptr)));
  // Valid indexes are 0 and 1, so 2 is the first one refused.
  EXPECT_FALSE(w.Form->AddVariableToPlayList(2));
  EXPECT_TRUE(w.Form->AddVariableToPlayList(1));
  EXPECT_TRUE(w.Form->AddVariableToPlayList(0));
  // Both calls answered true, yet the list holds one variable: true does not mean that the list
  // grew.
  EXPECT_EQ(w.Form->PlayVariables.size(), 1u);
  w.Form->ClearPlayList();
  EXPECT_TRUE(w.Form->PlayVariables.empty());

  w.Form->SetDrillingMode(true);
  EXPECT_FALSE(w.Form->miCopyVariablesAsStatic->Visible());
  EXPECT_FALSE(w.Form->miLaidOffAbscissa->Visible());
  TMenuItem pos(nullptr);
  // The alignment items share one handler, which reads the side from Tag. The window starts at
  // alLeft, so alTop can only come from this call.
  pos.Tag = 3;
  w.Form->miLeftClick(&pos);
  EXPECT_EQ(w.Align_, alTop);
}

}  // namespace

namespace {

// The spreadsheet hooks recording what the form exports.
struct TRecordedExport {
  // The hooks capture this object's address and are shared by the whole program, so the recorder
  // must stay where it was built and two of them must not overlap.
  TRecordedExport() {
    VarsListOfficeExport().ProgramOptions = [this] { return &Program; };
    VarsListOfficeExport().ExportToSpreadsheet = [this](const std::vector<TSpreadsheetSeries>& S,
                                                        const std::string& T, const std::string& X,
                                                        const std::string& Y, const sim::TXLSOptions& O, int L,
                                                        int Tp, bool Table) {
      // The series are copied because the reference need not outlive the call, while for the
      // options the address is kept, since the tests ask which object was passed.
      Series = S;
      Title = T;
      AxisTitles = X + "|" + Y;
      Options = &O;
      Place = {L, Tp};
      TableOnly = Table;
      ++Calls;
    };
  }
  // Empties the hooks, so that a later export cannot call into a destroyed recorder.
  ~TRecordedExport() { VarsListOfficeExport() = {}; }
  sim::TXLSOptions Program;
  std::vector<TSpreadsheetSeries> Series;
  std::string Title, AxisTitles;
  const sim::TXLSOptions* Options = nullptr;
  // Starts at a place no test expects, so that {0, 0} can only come from a real call.
  std::pair<int, int> Place{-1, -1};
  bool TableOnly = false;
  int Calls = 0;
};

}  // namespace

TEST(VarsListFormTest, SpreadsheetSeriesFollowTheNameAndCommentOptions) {
  // Variables "a" (comment "comment of a") and "b"; the series name and the
  // ordinate title by the two switches.
  struct Case {
    bool Name, Comment;
    const char* SeriesA;
    const char* TitleA;
  };
  // The last case shows the difference between the two texts: with both switches off the series
  // has no name, but the ordinate title falls back to the variable's name.
  const Case cases[] = {
      {true, false, "a", "a"},
      {true, true, "a - comment of a", "a - comment of a"},
      {false, true, "comment of a", "comment of a"},
      {false, false, "", "a"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.SeriesA) + " / " + c.TitleA);
    TRecordedExport rec;
    TDoubleWindow w;
    w.Add("a")->X = {0, 1};
    w.Var(0)->Y = {2, 3};
    w.Add("b");
    // Set on the variable and not on its row, so no delayed repaint is started. The export still
    // finds it, which shows that it goes by the variable's own flag.
    w.Var(0)->fSelected = true;
    sim::TXLSOptions own;
    own.xlsName = c.Name;
    own.xlsComment = c.Comment;
    // Options of the window's own win over the program's, as the check of the passed address below
    // confirms.
    w.xlsOptions = &own;
    w.Form->miCopyAsExcelDiagramClick();
    ASSERT_EQ(rec.Calls, 1);
    ASSERT_EQ(rec.Series.size(), 1u);
    EXPECT_EQ(rec.Series[0].SeriesName, c.SeriesA);
    EXPECT_EQ(rec.Series[0].TitleY, c.TitleA);
    EXPECT_EQ(rec.Series[0].TitleX, "graph text 30019");
    EXPECT_EQ(rec.Series[0].X, TSingleArray({0, 1}));
    EXPECT_EQ(rec.Series[0].Y, TSingleArray({2, 3}));
    EXPECT_EQ(rec.Options, &own);
    EXPECT_EQ(rec.Title, "window caption");
    EXPECT_EQ(rec.AxisTitles, "|");
    EXPECT_EQ(rec.Place, std::make_pair(0, 0));
    EXPECT_FALSE(rec.TableOnly);
  }
}

TEST(VarsListFormTest, SpreadsheetExportTakesTheProgramOptionsTheFilterRangeAndCutsLongTexts) {
  TRecordedExport rec;
  rec.Program.xlsComment = true;  // name - comment
  TDoubleWindow w;
  const std::string longName(300, 'n');
  // 300 two-byte letters: cut after 255 of them, not inside one.
  std::string longComment;
  for (int i = 0; i < 300; ++i) longComment += "ж";
  TDoubleVar* a = w.Add(longName);
  a->X = {0, 1, 2, 3, 4};
  a->Y = {10, 11, 12, 13, 14};
  TDoubleVar* b = w.Add("b");
  // Both points lie outside the filter range 1 to 3. The series is still exported, with empty
  // arrays, so the count below stays at 2.
  b->X = {0.5f, 5};
  b->Y = {1, 2};
  a->fSelected = b->fSelected = true;
  w.Filter = true;
  w.FilterMin = 1;
  w.FilterMax = 3;
  w.Form->miTableToExcelClick();
  ASSERT_EQ(rec.Calls, 1);
  EXPECT_TRUE(rec.TableOnly);
  EXPECT_EQ(rec.Options, &rec.Program);
  EXPECT_EQ(w.xlsOptions, nullptr);  // the window keeps no program-wide object
  ASSERT_EQ(rec.Series.size(), 2u);
  // The points whose abscissa lies in [1, 3], bounds included.
  EXPECT_EQ(rec.Series[0].X, TSingleArray({1, 2, 3}));
  EXPECT_EQ(rec.Series[0].Y, TSingleArray({11, 12, 13}));
  EXPECT_TRUE(rec.Series[1].X.empty());
  // The name alone fills the limit of 255 letters, so nothing of the comment that follows it
  // remains.
  EXPECT_EQ(rec.Series[0].SeriesName, std::string(255, 'n'));
  EXPECT_EQ(rec.Series[1].SeriesName, "b - comment of b");

  // A comment of two-byte letters.
  struct TCommented : TDoubleVar {
    using TDoubleVar::TDoubleVar;
    std::string Comment() const override { return Text; }
    std::string Text;
  };
  TDoubleWindow w2;
  auto* v = new TCommented("");
  v->Text = longComment;
  // Repeats the steps of Add by hand, because Add can only create a plain TDoubleVar.
  w2.Vars.push_back(std::unique_ptr<TDoubleVar>(v));
  w2.Form->AddVariableRow(v);
  v->fSelected = true;
  // With the name switched off the series name is the comment alone, so the cut falls among the
  // two-byte letters: 255 letters make 510 bytes.
  rec.Program.xlsName = false;
  w2.Form->miTableToExcelClick();
  ASSERT_EQ(rec.Series.size(), 1u);
  EXPECT_EQ(rec.Series[0].SeriesName.size(), 510u);
  EXPECT_EQ(rec.Series[0].SeriesName, longComment.substr(0, 510));
}
