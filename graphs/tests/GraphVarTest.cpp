// Graph variables: feeding, histogram mode, sub-variables, the window they
// join, their records.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "graphs/variables/GraphVar.h"
#include "results/CustomVariable.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
using results::TVariableInfo;

namespace {

// The window side a variable calls, over a real curve window.
class TVarWindowDouble : public TZQCurvesGraphs, public IGraphVarWindow {
 public:
  // The height adds the status bar and the panel to 150, so the space for the plot does not depend
  // on how tall those two controls are.
  TVarWindowDouble() : TZQCurvesGraphs(nullptr) {
    AutoSizeOffsets = false;
    SetClientSize(200, 150 + StatusBar->Height() + PanelSencetive->Height());
  }
  // The window owns the variables given to it. They must go in this destructor's body, while Vars,
  // Items and Log still exist, because a leaving variable calls back into RemoveVar,
  // DeleteListItem and RefreshWindow. The loop ends because RemoveVar shortens Vars; a variable
  // that did not call it would be deleted twice.
  ~TVarWindowDouble() override {
    while (!Vars.empty()) delete Vars.back();  // each leaves the list
  }
  // Takes ownership of V. Only V itself enters Vars and Items; its sub-variables, at whatever
  // depth, contribute their curves and stay owned by V.
  void AddGraphVar(TCustomGraphVar* V) {
    Vars.push_back(V);
    // The subscript inserts a default item. Without it HasListItem would answer false and the
    // setters below would drop what the variable reports.
    Items[V];
    // A std::function rather than auto, because the lambda calls itself by name for the nested
    // sub-variables.
    std::function<void(TCustomGraphVar*)> add = [&](TCustomGraphVar* v) {
      AddCurve(v->Curve());
      for (int i = 0; i < v->SubVarCount(); ++i) add(v->GetSubVar(i));
    };
    add(V);
    // Comes last so that the list item and the curves are in place when the variable learns of its
    // window; the joining test expects the item to be checked right after this call.
    V->SetWindow(this);
  }
  int Level() const { return fUpdateCount; }

  TZQCurvesGraphs* CurvesWindow() override { return this; }
  // Differs from GraphsWidth, so a test can tell from a pen width of 4 or 2 whether a variable
  // counts as selected.
  int SelectedWidth() const override { return 4; }
  int GraphsWidth() const override { return 2; }
  // Counts the redraw and still closes one update level through EndUpDate, so the caller's
  // BeginUpdate stays balanced.
  void EndUpDateCanvasOnly() override {
    ++CanvasOnly;
    EndUpDate();
  }
  // Lowers the level directly, without going through EndUpDate, and stops at zero.
  void EndUpdateQuietly() override {
    if (fUpdateCount > 0) --fUpdateCount;
  }
  // Compares addresses. Sub-variables are not in Vars, so they give -1.
  int VarIndex(const TCustomGraphVar* V) const override {
    for (size_t i = 0; i < Vars.size(); ++i)
      if (Vars[i] == V) return int(i);
    return -1;
  }
  int VarCount() const override { return int(Vars.size()); }
  // V must be in the list and Index must lie in 0 .. VarCount() - 1; nothing is clamped here.
  // Index counts after the removal, so it is also the final place: in [a, b], moving b to 0 leaves
  // [a], then gives [b, a].
  void MoveVar(TCustomGraphVar* V, int Index) override {
    const int from = VarIndex(V);
    Vars.erase(Vars.begin() + from);
    Vars.insert(Vars.begin() + Index, V);
  }
  // A variable that is not in the list, such as a sub-variable, is ignored.
  void RemoveVar(TCustomGraphVar* V) override {
    const int i = VarIndex(V);
    if (i >= 0) Vars.erase(Vars.begin() + i);
  }
  bool HasListItem(const TCustomGraphVar* V) const override { return Items.count(V) > 0; }
  // The check comes before the subscript because Items[V] would otherwise create an item for a
  // sub-variable, which has none.
  void SetListItemChecked(TCustomGraphVar* V, bool C) override {
    if (HasListItem(V)) Items[V].Checked = C;
  }
  void SetListItemCaption(TCustomGraphVar* V, const std::string& C) override {
    if (HasListItem(V)) Items[V].Caption = C;
  }
  void SetListItemImage(TCustomGraphVar* V, int I) override {
    if (HasListItem(V)) Items[V].Image = I;
  }
  // Logs only when an item was really erased, so leaving sub-variables add no "item" entry.
  void DeleteListItem(TCustomGraphVar* V) override {
    if (Items.erase(V)) Log.push_back("item");
  }
  void RepaintList() override {}
  void RefreshWindow() override { Log.push_back("refresh"); }
  // Both bases have this method. The qualified name forwards to the curve window; an unqualified
  // call would call this override again without end.
  bool DrillingMode() const override { return TZQCurvesGraphs::DrillingMode(); }

  // The defaults are values the tests do not expect after a change, so a checked box or an image
  // index must have come from the variable.
  struct Item {
    bool Checked = false;
    std::string Caption;
    int Image = -1;
  };
  std::vector<TCustomGraphVar*> Vars;
  std::map<const TCustomGraphVar*, Item> Items;
  std::vector<std::string> Log;
  int CanvasOnly = 0;
};

// A variable fed by a counter: x the step, y ten times it.
TCustomGraphVar* Fed(int* Step) {
  // The caller takes ownership, either in a unique_ptr or by passing the pointer to AddGraphVar.
  auto* v = new TCustomGraphVar;
  v->SetData(std::make_unique<TVariableInfo>(nullptr));
  // Keeps the pointer and reads the counter at each call, so a test moves on by assigning to its
  // own int, which must outlive the feeding.
  v->fOnAddXY = [Step](TObject*, double& X, double& Y) {
    X = *Step;
    Y = 10.0 * *Step;
  };
  return v;
}

// A two-dimensional plot whose arrays are given by the test.
void MakePlot(TCustomGraphVar& V, TSingleArray* X, TSingleArray* Y) {
  // A count above zero is what makes a variable ask for whole arrays; with the array event alone
  // it still takes single points.
  V.fOnGetPlotVarCount = [](TObject*) { return 1; };
  // Copies the test's arrays at each call, so X and Y must stay alive as long as the variable is
  // fed.
  V.OnAddXArrayYArray = [X, Y](TObject*, bool, TSingleArray& AX, TSingleArray& AY) {
    AX = *X;
    AY = *Y;
  };
}

TEST(GraphVarTest, FeedingFollowsTheCurveStyle) {
  int step = 1;
  std::unique_ptr<TCustomGraphVar> v(Fed(&step));
  v->RaiseAddPoint();
  step = 2;
  v->RaiseAddPoint();
  EXPECT_EQ(v->XValues, (TSingleArray{1, 2}));
  EXPECT_EQ(v->YValues, (TSingleArray{10, 20}));
  EXPECT_EQ(v->Curve()->Length(), 2);  // the curve draws the variable's arrays

  // Static and file-mode variables get no point, forced or not.
  struct Case {
    bool Static, FileMode;
  } cases[] = {{true, false}, {false, true}};
  // Each case sets just one of the two conditions on a fresh variable, showing that either alone
  // gives csStatic.
  for (const Case& c : cases) {
    std::unique_ptr<TCustomGraphVar> s(Fed(&step));
    s->SetStatic(c.Static);
    if (c.FileMode) s->fOnFileMode = [](TObject*) { return true; };
    EXPECT_EQ(s->GetCurveStyle(), csStatic);
    s->RaiseAddPoint();
    s->ForcedRaiseAddPoint();
    EXPECT_TRUE(s->Empty());
    // ... but a two-dimensional plot refreshes its arrays when forced.
    TSingleArray x{1, 2, 3}, y{4, 5, 6};
    MakePlot(*s, &x, &y);
    s->RaiseAddPoint();
    EXPECT_TRUE(s->Empty());
    s->ForcedRaiseAddPoint();
    EXPECT_EQ(s->YValues, y);
  }
}

TEST(GraphVarTest, AnArrayEventWithoutPlotVariablesFallsBackToTheSinglePoint) {
  TVarWindowDouble w;
  int step = 3;
  auto* v = Fed(&step);
  int calls = 0;
  // fOnGetPlotVarCount stays unset on purpose: this is the half-configured state under test.
  v->OnAddXArrayYArray = [&calls](TObject*, bool, TSingleArray&, TSingleArray&) { ++calls; };
  w.AddGraphVar(v);
  for (int k = 0; k < 2; ++k) {
    // Cleared in each round, so the second check cannot pass on the flag left by the first.
    w.SomethingChanged = false;
    v->ForcedRaiseAddPoint();
    EXPECT_TRUE(w.SomethingChanged);
  }
  EXPECT_EQ(calls, 0);  // no plot sub-variables: the arrays are not asked for
  // The step stays 3, so both rounds add the same point (3, 30); equal points are kept, not
  // merged.
  EXPECT_EQ(v->PointCount(), 2);
  // Arrays of unequal length are kept to the shorter.
  TSingleArray x{1, 2, 3}, y{7, 8};
  // Replaces the counting event as well. The three x and two y values then take the place of the
  // two single points and are cut to two pairs.
  MakePlot(*v, &x, &y);
  v->ForcedRaiseAddPoint();
  EXPECT_EQ(v->XValues, (TSingleArray{1, 2}));
}

TEST(GraphVarTest, CaptionsAndNames) {
  struct Case {
    const char *Name, *Comment, *Caption, *ExpectedCaption, *ExpectedName;
  } cases[] = {
      {"", "", "Set", "Set", "Set"},
      {"F", "", "Set", "Set", "F"},
      {"F", "", nullptr, "F", "F"},
      {"F", "force", nullptr, "F - force", "F"},
  };
  for (const Case& c : cases) {
    TCustomGraphVar v;
    v.SetName(c.Name);
    v.SetComment(c.Comment);
    // A null Caption leaves the caption unset, so it is built from name and comment: "F" and
    // "force" give "F - force". An empty name falls back the other way, to the caption.
    if (c.Caption) v.SetCaption(c.Caption);
    EXPECT_EQ(v.Caption(), c.ExpectedCaption);
    EXPECT_EQ(v.GetName(), c.ExpectedName);
  }
}

TEST(GraphVarTest, HistogramModeBothWays) {
  TCustomGraphVar v;
  v.XValues = {1, 2, 3};
  v.YValues = {5, 6, 7};
  v.SetColor(clRed);
  // Each point becomes a sub-variable holding a vertical bar from zero: (2, 6) turns into x {2, 2}
  // and y {0, 6}. The variable's own arrays are emptied.
  v.SetHistogramMode(true);
  ASSERT_EQ(v.SubVarCount(), 3);
  EXPECT_TRUE(v.Empty());
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(v.GetSubVar(i)->XValues, (TSingleArray{float(i + 1), float(i + 1)}));
    EXPECT_EQ(v.GetSubVar(i)->YValues, (TSingleArray{0, float(i + 5)}));
    EXPECT_EQ(v.GetSubVar(i)->Color(), clRed);
    EXPECT_EQ(v.GetSubVar(i)->VarLevel(), 1);
  }
  // Setting the mode it has rebuilds nothing.
  TCustomGraphVar* first = v.GetSubVar(0);
  v.SetHistogramMode(true);
  EXPECT_EQ(v.GetSubVar(0), first);
  // Off: each bar gives its point; a sub-variable of another shape its first
  // x and last y, an empty one nothing.
  v.GetSubVar(1)->XValues = {2, 2.5f, 9};
  v.GetSubVar(1)->YValues = {0, 1, 6};
  v.GetSubVar(2)->ClearArrays();
  // Bar 0 gives (1, 5). The reshaped bar 1 gives its first x, 2, and its last y, 6. The emptied
  // bar 2 is skipped, so two points remain.
  v.SetHistogramMode(false);
  EXPECT_EQ(v.SubVarCount(), 0);
  EXPECT_EQ(v.XValues, (TSingleArray{1, 2}));
  EXPECT_EQ(v.YValues, (TSingleArray{5, 6}));
}

TEST(GraphVarTest, HistogramFeedingKeepsTheCallersUpdateLevel) {
  TVarWindowDouble w;
  auto* v = new TCustomGraphVar;
  v->SetData(std::make_unique<TVariableInfo>(nullptr));
  TSingleArray x{1, 2}, y{3, 4};
  MakePlot(*v, &x, &y);
  w.AddGraphVar(v);
  v->SetHistogramMode(true);
  // Starting from level 1 shows both mistakes: a level left open would read 2, one closed too
  // often 0.
  w.BeginUpdate();  // the caller's bracket
  EXPECT_TRUE(v->AddXArrayYArray());
  EXPECT_EQ(v->SubVarCount(), 2);
  EXPECT_EQ(w.Level(), 1);
  // An event that throws closes its level too, and the error reaches the
  // caller.
  v->OnAddXArrayYArray = [](TObject*, bool, TSingleArray&, TSingleArray&) { throw std::runtime_error("no values"); };
  EXPECT_THROW(v->AddXArrayYArray(), std::runtime_error);
  EXPECT_EQ(w.Level(), 1);
  w.EndUpDate();
  EXPECT_EQ(w.Level(), 0);
}

TEST(GraphVarTest, UpdateValuesTakesRecordsOfAnyLength) {
  TCustomGraphVar v;
  v.XValues = {1, 2};
  v.YValues = {3, 4};
  // Doubles y in place, so the expected values show whether the scaling ran, and ran once, on each
  // update.
  v.fOnScaleXYArraysByUnits = [](TObject*, TSingleArray&, TSingleArray& Y) {
    for (float& y : Y) y *= 2;
  };
  v.UpdateValues({5, 6}, {7, 8});
  EXPECT_EQ(v.YValues, (TSingleArray{14, 16}));
  v.UpdateValues({1, 2, 3}, {1, 1, 1});
  EXPECT_EQ(v.XValues, (TSingleArray{1, 2, 3}));
  EXPECT_EQ(v.YValues, (TSingleArray{2, 2, 2}));
  v.SetHistogramMode(true);
  // Goes from three bars to two. The second bar ends at 4, the given 2 after scaling.
  v.UpdateValues({4, 5}, {1, 2});
  ASSERT_EQ(v.SubVarCount(), 2);
  EXPECT_EQ(v.GetSubVar(1)->YValues, (TSingleArray{0, 4}));
}

TEST(GraphVarTest, KeeperFileNamesSkipExistingFiles) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zq_graphvar_keeper";
  // Files left by an aborted run would count as taken and shift the expected numbers.
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  TCustomGraphVar v;
  v.SetKeepResults(true);  // without an array event nothing is kept
  EXPECT_FALSE(v.KeepResults());
  EXPECT_EQ(v.ResultsKeeper(), nullptr);
  TSingleArray x{1}, y{2};
  MakePlot(v, &x, &y);
  v.fOnGetDataPath = [dir] { return dir.string(); };
  std::vector<std::string> names;
  for (int k = 0; k < 3; ++k) {
    // Occupies number 1 before the second round: round 0 gets _0, round 1 skips the taken _1 and
    // gets _2, and round 2 gets _3.
    if (k == 1) std::ofstream((dir / "Variable _1").string()) << "taken";
    v.SetKeepResults(true);
    ASSERT_NE(v.ResultsKeeper(), nullptr);
    names.push_back(v.ResultsKeeper()->FileName());
    // The file has to exist on disk for its number to count as used in the next round.
    std::ofstream(v.ResultsKeeper()->FilePath()) << "x";
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Variable _0", "Variable _2", "Variable _3"}));
  v.SetKeepResults(false);
  EXPECT_EQ(v.ResultsKeeper(), nullptr);
  std::filesystem::remove_all(dir);
}

TEST(GraphVarTest, KeptRecordsBecomeStaticSubVariables) {
  TCustomGraphVar v;
  TSingleArray x{1, 2}, y{3, 4};
  MakePlot(v, &x, &y);
  v.SetHintComment("p");
  auto keeper = std::make_unique<results::TResultsKeeper>();
  keeper->SetKeepData(true);
  // All three are exact in binary, so the captions come out as short decimals without rounding
  // digits.
  const float times[] = {0.5f, 1.0f, 1.25f};
  // Zero is the success result; the assertion stops the test early if a record was not kept.
  for (float t : times) ASSERT_EQ(keeper->AddXArrayYArray(t, x, y), 0);
  // The variable owns the keeper from here on, and the local pointer is null.
  v.SetResultsKeeper(std::move(keeper));
  v.PlotOutputSettings->PlotAllValues = true;
  v.PlotOutputSettings->PlotCurrentValue = false;
  // Turns the two flags into plot state: without the current value the variable itself is hidden,
  // and all kept values go into one static group with a sub-variable per record.
  v.ApplyPlotOutputSettings();
  EXPECT_FALSE(v.Visible());
  ASSERT_EQ(v.SubVarCount(), 1);
  TCustomGraphVar* group = v.GetSubVar(0);
  EXPECT_TRUE(group->Static());
  ASSERT_EQ(group->SubVarCount(), 3);
  const char* captions[] = {"0.5", "1", "1.25"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(group->GetSubVar(i)->Caption(), captions[i]);
    EXPECT_EQ(group->GetSubVar(i)->HintComment(), std::string("p : t = ") + captions[i] + " sec");
    EXPECT_TRUE(group->GetSubVar(i)->Static());
    EXPECT_EQ(group->GetSubVar(i)->YValues, y);
  }
  EXPECT_TRUE(v.CanAnimate());
}

TEST(GraphVarTest, JoiningAWindowVisibilitySelectionAndListPlace) {
  TVarWindowDouble w;
  auto* a = new TCustomGraphVar;
  auto* b = new TCustomGraphVar;
  auto* sub = new TCustomGraphVar;
  // Attached and selected before the window is known, so joining has to pass on both the
  // sub-variable and the selected width.
  a->AddSubVar(sub);
  a->SetSelected(true);
  w.AddGraphVar(a);
  w.AddGraphVar(b);
  EXPECT_EQ(sub->Window(), &w);
  EXPECT_EQ(w.IndexOfCurve(sub->Curve()) >= 0, true);
  EXPECT_EQ(a->Width(), 4);
  EXPECT_EQ(sub->Width(), 4);
  EXPECT_EQ(b->Width(), 2);
  EXPECT_TRUE(w.Items[a].Checked);
  // Visibility reaches curve, list and sub-variables, redrawing the plot.
  const int before = w.CanvasOnly;
  // The count was taken just before, so redraws caused by joining do not satisfy the later
  // comparison.
  a->SetVisible(false);
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(sub->Visible());
  EXPECT_FALSE(w.Items[a].Checked);
  EXPECT_GT(w.CanvasOnly, before);
  EXPECT_EQ(w.Level(), 0);
  // Selection widens the pen in a window that marks selected variables.
  a->SetSelected(false);
  EXPECT_EQ(a->Width(), 2);
  EXPECT_EQ(sub->Width(), 2);
  EXPECT_FALSE(sub->Selected());
  // Colour shows in the list.
  a->SetColor(clBlue);
  EXPECT_EQ(w.Items[a].Image, StdColorToImageIndex(clBlue));
  EXPECT_EQ(sub->Color(), clBlue);
  // Place in the list is clamped.
  b->SetListIndex(-5);
  EXPECT_EQ(b->ListIndex(), 0);
  // With two variables the last place is 1, so 99 ends there.
  b->SetListIndex(99);
  EXPECT_EQ(b->ListIndex(), 1);
  // Leaving: list item, sub-variables, the window's lists, the curve, the
  // destroy event, a refresh.
  TCustomGraphVar* seen = nullptr;
  // The handler stores just the address, since the variable is being destroyed when it runs.
  a->OnDestroyVar = [&](TObject* S) { seen = static_cast<TCustomGraphVar*>(S); };
  // Fetched before the delete and used afterwards only as a value to search for; it must not be
  // dereferenced then.
  TGraphCurve* curve = a->Curve();
  // Drops the entries made so far, so the first and last ones checked below belong to the
  // deletion.
  w.Log.clear();
  delete a;
  EXPECT_EQ(seen, a);
  EXPECT_EQ(w.VarCount(), 1);
  EXPECT_EQ(w.IndexOfCurve(curve), -1);
  EXPECT_EQ(w.Count(), 1);  // b's curve only: the sub-variable's left too
  EXPECT_EQ(w.Log.front(), "item");
  EXPECT_EQ(w.Log.back(), "refresh");
  // A sub-variable freed on its own leaves its owner.
  auto* s2 = new TCustomGraphVar;
  b->AddSubVar(s2);
  delete s2;
  EXPECT_EQ(b->SubVarCount(), 0);
  // Without an edit dialog Modify answers false.
  EXPECT_FALSE(b->Modify(false));
}

TEST(GraphVarTest, AssignCopiesDisplaySettingsAndSubVariables) {
  TCustomGraphVar s;
  s.SetColor(clGreen);
  s.SetMarkerIndex(5);
  s.SetMarkerSize(11);
  s.SetLineStyle(psDash);
  s.SetUnSelectedLineWidth(3);
  s.CSVAbscissaString = "t";
  s.SetCSType(cstPolar);
  s.XValues = {1};
  s.YValues = {2};
  auto* sub = new TCustomGraphVar;
  // Without SelfColor a sub-variable follows its owner's colour, as in the joining test. Here red
  // has to survive under a green owner and in the copy.
  sub->SelfColor = true;
  sub->SetColor(clRed);
  s.AddSubVar(sub);
  TCustomGraphVar t;
  t.Assign(s, -1);
  EXPECT_EQ(t.Color(), clGreen);
  EXPECT_EQ(t.MarkerIndex(), 5);
  EXPECT_EQ(t.MarkerSize(), 11);
  EXPECT_EQ(t.LineStyle(), psDash);
  EXPECT_EQ(t.UnSelectedLineWidth(), 3);
  EXPECT_EQ(t.CSVAbscissaString, "t");
  EXPECT_EQ(t.CSType(), cstPolar);
  EXPECT_EQ(t.YValues, (TSingleArray{2}));
  ASSERT_EQ(t.SubVarCount(), 1);
  EXPECT_EQ(t.GetSubVar(0)->Color(), clRed);
  // The copy must be a new sub-variable owned by t; s still owns and frees its own.
  EXPECT_EQ(t.GetSubVar(0)->VarOwner(), &t);
}

// ---- records -------------------------------------------------------------

std::string Fixture(const std::string& Name) {
  // Binary mode keeps line ends untranslated for the byte comparison. A file that cannot be opened
  // yields an empty string, which then fails the comparison with the written text.
  std::ifstream f(std::string(ZQ_SOURCE_DIR) + "/graphs/tests/data/" + Name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::string Text(const TStringList& L) {
  std::string s;
  // The last line gets its newline too, so a fixture has to end with one.
  for (int i = 0; i < L.Count(); ++i) s += L[i] + "\n";
  return s;
}

// Reads "with grwindowvar;" records.
class TVarHolder : public base::TReadWriteElement {
  ZQ_RW_CLASS(TVarHolder, base::TReadWriteElement)
 public:
  explicit TVarHolder(TObject* Owner = nullptr) : base::TReadWriteElement(Owner) {
    ClassList = std::make_unique<base::TClassList>();
    // Ties the record's class name to the class the reader creates for it.
    ClassList->Add("grwindowvar", TCustomGraphVar::StaticClass());
  }
  // The holder takes ownership of the element the reader made, which keeps it alive after the
  // reading ends.
  void AddClassVariable(base::TReadWriteElement*& Element) override {
    Vars.emplace_back(dynamic_cast<TCustomGraphVar*>(Element));
  }
  std::vector<std::unique_ptr<TCustomGraphVar>> Vars;
};

// Writes V at Level against the fixture, reads the fixture back and writes
// what was read again; Prepare readies the read variable as its window's
// reader would.
void RoundTrip(TCustomGraphVar& V, int Level, const std::string& FixtureName,
               const std::function<void(TCustomGraphVar&)>& Prepare) {
  SCOPED_TRACE(FixtureName);
  TStringList lines;
  V.Save(lines, Level);
  const std::string expected = Fixture(FixtureName);
  // Does not stop the test: reading starts from the fixture, so it is still checked when the
  // writing differs.
  EXPECT_EQ(Text(lines), expected);
  TVarHolder holder;
  ASSERT_TRUE(holder.ReadFromString(expected));
  ASSERT_EQ(holder.Vars.size(), 1u);
  TCustomGraphVar& r = *holder.Vars[0];
  // Must precede the second Save, because a variable without a data object writes nothing and
  // events are not part of a record.
  Prepare(r);
  TStringList again;
  r.Save(again, Level);
  EXPECT_EQ(Text(again), expected);
}

TEST(GraphVarTest, RecordsReadBackByteForByte) {
  // With the data object's record (the standard events write it).
  TCustomGraphVar v;
  auto info = std::make_unique<TVariableInfo>(nullptr);
  info->v_ident = "F1";
  info->v_comment = "force";
  info->v_isubs = 1;
  info->v_nr = 2;
  v.SetData(std::move(info));
  results::SetBasicVarEvents(nullptr, v);
  v.SetColor(clTeal);
  v.SetMarkerIndex(3);
  v.SetMarkedLine(true);
  v.SetVisible(false);
  v.SetHistogramMode(true);
  v.PlotOutputSettings->PlotCurrentValue = false;
  v.PlotOutputSettings->PlotAllValues = true;
  v.PlotOutputSettings->FunctionalNames = {"max"};
  RoundTrip(v, 1, "grwindowvar_with_data.txt", [](TCustomGraphVar& R) {
    ASSERT_NE(R.Info(), nullptr);
    EXPECT_EQ(R.Info()->v_ident, "F1");
    results::SetBasicVarEvents(nullptr, R);
  });
  // Without it: the keys alone; two functionals joined by a tab.
  TCustomGraphVar k;
  // A data object without the standard events: enough for the keys to be written, but no data
  // record follows them.
  k.SetData(std::make_unique<TVariableInfo>(nullptr));
  k.SetColor(clNavy);
  k.PlotOutputSettings->FunctionalNames = {"max", "min"};
  RoundTrip(k, 0, "grwindowvar_keys_only.txt", [](TCustomGraphVar& R) {
    EXPECT_EQ(R.Data(), nullptr);
    R.SetData(std::make_unique<TVariableInfo>(nullptr));
  });
  // Nothing is written for a static variable or one without data object.
  TCustomGraphVar bare;
  TStringList none;
  bare.Save(none, 0);
  // k still has its data object and was written above, so being static is the one reason it writes
  // nothing now.
  k.SetStatic(true);
  k.Save(none, 0);
  EXPECT_EQ(none.Count(), 0);
}

TEST(GraphVarTest, BadKeyValuesSetErrorOneAndKeepTheField) {
  TCustomGraphVar v;
  v.SetColor(clRed);
  v.SetMarkerIndex(2);
  struct Case {
    const char *Key, *Value;
    bool Accepted;
    int Err;
  } cases[] = {
      {"color", "zz", true, 1},     {"marker", "x", true, 1},  {"markedline", "?", true, 1},
      {"visible", "", true, 0},     {"color", "00FF00", true, 0}, {"histogrammode", "yes", true, 1},
      {"plotallvalues", "maybe", true, 1}, {"unknown", "1", false, 0},
  };
  for (const Case& c : cases) {
    int32_t err = 0;
    // The result tells whether the key is known, err whether its value was bad: "color=zz" gives
    // true and 1, an unknown key false and 0.
    EXPECT_EQ(v.ReadParameter(c.Key, c.Value, err), c.Accepted) << c.Key;
    EXPECT_EQ(err, c.Err) << c.Key << "=" << c.Value;
  }
  EXPECT_EQ(v.Color(), clLime);  // only the good colour was taken
  EXPECT_EQ(v.MarkerIndex(), 2);
  EXPECT_FALSE(v.HistogramMode());
  EXPECT_FALSE(v.PlotOutputSettings->PlotAllValues);
  // A colour outside the sixteen is ignored.
  int32_t err = 0;
  v.ReadParameter("color", "123456", err);
  EXPECT_EQ(v.Color(), clLime);
}

}  // namespace
