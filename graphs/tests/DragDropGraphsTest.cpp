// The drag-drop window: which drags it accepts, what a drop adds and how it
// fits the view, and the reference velocity.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "base/ui/DragUtil.h"
#include "graphs/variables/DragDropGraphs.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/VariableInfo.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

class DragDropGraphsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Window = std::make_unique<TZQDragDropGraphs>(nullptr);
    Window->SetClientSize(600, 400);
    Window->Show();
  }
  // A variable with the points (x, y) that may go into graph windows
  // (Allowed) or not.
  std::unique_ptr<TCustomGraphVar> Source(const std::vector<float>& X, const std::vector<float>& Y,
                                          bool Allowed = true) {
    auto v = std::make_unique<TCustomGraphVar>();
    v->SetCaption("dragged");
    v->SetStatic(true);
    v->XValues = X;
    v->YValues = Y;
    if (Allowed) v->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
    return v;
  }
  // A carrier of the variables that started at From.
  std::unique_ptr<base::TZQCustomDragObject> Carrier(std::initializer_list<TObject*> Items, TWinControl* From) {
    auto c = std::make_unique<base::TZQCustomDragObject>();
    for (TObject* o : Items) c->Items.push_back(o);
    c->Sender = From;
    return c;
  }
  bool Accepts(TControl* Target, TObject* Carrier) {
    bool accept = true;
    Target->OnDragOver(Target, Carrier, 10, 10, accept);
    return accept;
  }
  std::unique_ptr<TZQDragDropGraphs> Window;
  TPanel Elsewhere{nullptr};
};

TEST_F(DragDropGraphsTest, WhichDragsAreAccepted) {
  auto a = Source({0, 1}, {0, 1});
  auto b = Source({0, 1}, {2, 3});
  auto notAllowed = Source({0, 1}, {0, 1}, false);
  TObject other;
  // A carrier whose items are of that kind, from a list elsewhere, reaches
  // the plot or the window's list.
  struct TRow {
    const char* Case;
    std::vector<TObject*> Items;
    bool FromOwnList, Static, Accept;
  };
  // The window already holds its own copy of b (graph variables are
  // compared by identity).
  TCustomGraphVar* present = Window->Vars(Window->AddGraphVar(Source({0}, {0}).release(), true));
  present->SetAvailDropTargets(results::DropSet({results::dtGRAPHIC_WINDOW}));
  const std::vector<TRow> rows = {
      {"one allowed variable", {a.get()}, false, false, true},
      {"a variable not allowed in graph windows", {notAllowed.get()}, false, false, false},
      {"no variable", {&other}, false, false, false},
      {"only a variable of the window", {present}, false, false, false},
      {"one present and one new", {present, b.get()}, false, false, true},
      {"from the window's own list onto it", {a.get()}, true, false, false},
      {"a static window", {a.get()}, false, true, false},
  };
  for (const TRow& r : rows) {
    Window->Static = r.Static;
    auto c = std::make_unique<base::TZQCustomDragObject>();
    for (TObject* o : r.Items) c->Items.push_back(o);
    c->Sender = r.FromOwnList ? static_cast<TWinControl*>(Window->ListViewVars) : &Elsewhere;
    EXPECT_EQ(Accepts(Window->ListViewVars, c.get()), r.Accept) << r.Case;
    if (!r.FromOwnList) EXPECT_EQ(Accepts(Window->PaintBox, c.get()), r.Accept) << r.Case;
  }
  Window->Static = false;
  // Something else than a carrier is refused.
  EXPECT_FALSE(Accepts(Window->PaintBox, &other));
  // A drop from the window's own list onto it adds nothing.
  auto own = Carrier({a.get()}, Window->ListViewVars);
  Window->ListViewVars->OnDragDrop(Window->ListViewVars, own.get(), 5, 5);
  EXPECT_EQ(Window->Count(), 1);
  // A drop does not test for presence: the present variable comes again as
  // a new graph variable.
  auto both = Carrier({present, b.get()}, &Elsewhere);
  Window->ListViewVars->OnDragDrop(Window->ListViewVars, both.get(), 5, 5);
  ASSERT_EQ(Window->Count(), 3);
  EXPECT_NE(Window->Vars(1), present);
  EXPECT_EQ(Window->Vars(1)->YValues, present->YValues);
}

TEST_F(DragDropGraphsTest, ADropAddsTheVariablesAndFitsTheView) {
  auto v = Source({0, 1, 2, 3}, {-10, 20, 50, 0});
  auto skipped = Source({0, 1}, {1000, 2000}, false);
  int calls = 0;
  auto c = Carrier({v.get(), skipped.get()}, &Elsewhere);
  c->OnDragDrop = [&](base::TZQCustomDragObject* d, TObject* s) {
    EXPECT_EQ(d, c.get());
    EXPECT_EQ(s, Window.get());
    ++calls;
  };
  Window->UseFilter = true;
  Window->Filter_Min = 0.5f;
  Window->Filter_Max = 2.5f;
  Window->PaintBox->OnDragDrop(Window->PaintBox, c.get(), 5, 5);
  ASSERT_EQ(Window->Count(), 1);
  EXPECT_EQ(calls, 1);
  EXPECT_NE(Window->Vars(0), v.get());
  // The y range gets 2 % of each extreme's magnitude.
  EXPECT_DOUBLE_EQ(Window->YAxis->Min(), -10.2);
  EXPECT_DOUBLE_EQ(Window->YAxis->Max(), 51);
  EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 0);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 3);
  // The window's interval reaches the dropped variable.
  EXPECT_TRUE(Window->Vars(0)->UseFilter());
  EXPECT_FLOAT_EQ(Window->Vars(0)->Filter_Min(), 0.5f);
  EXPECT_FLOAT_EQ(Window->Vars(0)->Filter_Max(), 2.5f);
  EXPECT_EQ(Window->UpdateCount(), 0);
  EXPECT_EQ(platform::ScreenCursor(), platform::crDefault);

  // A fixed region stays as it is.
  Window->SetFixedVisibleRegion(true);
  Window->XAxis->SetRanges(-1, 1, true);
  auto far = Source({100, 200}, {0, 1});
  auto c2 = Carrier({far.get()}, &Elsewhere);
  Window->PaintBox->OnDragDrop(Window->PaintBox, c2.get(), 5, 5);
  EXPECT_EQ(Window->Count(), 2);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 1);
}

TEST_F(DragDropGraphsTest, AFileModeVariableGivesOneGraphVariablePerResultFile) {
  auto v = Source({0, 1}, {1, 2});
  std::vector<int> indices;
  v->fOnFileMode = [](TObject*) { return true; };
  v->fOnGetCount = [](TObject*) { return 3; };
  v->fOnAssign = [&](TObject*, int Index) {
    indices.push_back(Index);
    return std::unique_ptr<TObject>();
  };
  Window->AddVariableFromDrop(v.get(), false);
  ASSERT_EQ(Window->Count(), 3);
  EXPECT_EQ(indices, (std::vector<int>{0, 1, 2}));
  std::set<TColor> colours;
  for (int i = 0; i < 3; ++i) colours.insert(Window->Vars(i)->Color());
  EXPECT_EQ(colours.size(), 3u);
  // Ignoring the file mode gives one variable, assigned with index 100.
  indices.clear();
  Window->AddVariableFromDrop(v.get(), true);
  EXPECT_EQ(Window->Count(), 4);
  EXPECT_EQ(indices, (std::vector<int>{100}));
}

TEST_F(DragDropGraphsTest, TheParameterVariableBecomesTheAbscissaAndSet0) {
  auto v = Source({0, 1}, {1, 2});
  v->SetData(std::make_unique<results::TVariableInfo>(nullptr));
  v->Info()->v_type = results::BoundProviderKind;
  v->fOnAssign = [](TObject* Data, int) {
    auto copy = std::make_unique<results::TVariableInfo>(nullptr);
    copy->v_type = static_cast<results::TVariableInfo*>(Data)->v_type;
    return std::unique_ptr<TObject>(copy.release());
  };
  Window->AddVariableFromDrop(v.get(), false);
  ASSERT_EQ(Window->Count(), 1);
  EXPECT_EQ(Window->Abscissa(), Window->Vars(0)->Curve());

  // Set0: nothing without the event; file-mode variables keep theirs.
  Window->Set0();
  EXPECT_EQ(Window->Vars(0)->Info()->v_v0, 1.0);
  Window->OnGetV0 = [] { return 12.5; };
  auto fileVar = Source({0}, {0});
  fileVar->fOnAssign = v->fOnAssign;
  fileVar->SetData(std::make_unique<results::TVariableInfo>(nullptr));
  Window->AddVariableFromDrop(fileVar.get(), true);
  Window->Vars(1)->fOnFileMode = [](TObject*) { return true; };
  Window->Set0();
  EXPECT_EQ(Window->Vars(0)->Info()->v_v0, 12.5);
  EXPECT_EQ(Window->Vars(1)->Info()->v_v0, 1.0);

  // The destroy event comes with the window.
  TObject* gone = nullptr;
  Window->OnDestroyWindow = [&](TObject* s) { gone = s; };
  TZQDragDropGraphs* w = Window.get();
  Window.reset();
  EXPECT_EQ(gone, w);
}

}  // namespace
