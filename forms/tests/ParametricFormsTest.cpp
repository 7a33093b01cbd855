// The parametric surface and Z-surface sub-forms: presets with their
// identifiers and meshes, the closing flags, the spin edits' button rule,
// refused expressions and function names, renaming through the
// new-identifier window, and pictures.

#include <cmath>
#include <functional>
#include <variant>

#include "forms/graphics/ParametricForms.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "expr/IdentifierNames.h"
#include "model/elements/Identifiers.h"

namespace zq::testing {
namespace {

using graphics::IParRec;
using graphics::TGrElementKind;
using numerics::TVector3;

// Checks the sub-forms that edit parametric surfaces and Z-surfaces. A test opens a graphic object
// form through NewSurface or NewElement, then chooses a preset or fills in fields and calls their
// handlers; this changes the record inside the current element and rebuilds its mesh. Rec and
// Current look the element up through Form at each call, so one of the two helpers must have run
// before them. SetUp keeps the global hook for the new-identifiers window, which some tests
// replace, and TearDown puts it back.
class ParametricFormsTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    Picture = AddGO("Picture");
    fOldWindow = forms::AddNewIdentifiersWindow;
  }
  void TearDown() override {
    forms::AddNewIdentifiersWindow = fOldWindow;
    GraphicFormsTest::TearDown();
  }
  forms::TGrEForm* NewElement(int Kind) {
    Form = MakeGOForm();
    Form->SetElementTypeByIndex(Kind);
    // Read only after the kind is set, because the sub-form depends on the kind.
    return Form->GrEForm;
  }
  forms::TParGEForm* NewSurface() { return SubForm<forms::TParGEForm>(NewElement(TGrElementKind::PARAMETRICAL)); }
  graphics::TGraphicElement* Current() const { return Form->GrEForm->GE(); }
  // Good for parametric surfaces alone: std::get throws if the element holds another kind of
  // record, as a Z-surface does.
  IParRec& Rec() const { return std::get<IParRec>(Current()->inpelem); }
  // The index of a preset by its caption.
  static int PresetIndex(const std::string& Caption) {
    const auto& p = forms::ParametricPresets();
    for (size_t i = 0; i < p.size(); ++i)
      if (Caption == p[i].Caption) return int(i);
    // An unknown caption fails the test but does not stop it; the caller goes on with -1.
    ADD_FAILURE() << Caption;
    return -1;
  }
  // The bounds of (x, y, z)(p1, p2) over the preset's grid of points.
  static TBox GridBounds(const IParRec& R, const std::function<TVector3(double, double)>& F) {
    // The box starts inside out, with lo above hi, so the first point sets both ends on each axis.
    TBox b{TVector3(1e300, 1e300, 1e300), TVector3(-1e300, -1e300, -1e300)};
    for (int i = 0; i < R.np1; ++i)
      for (int j = 0; j < R.np2; ++j) {
        // Both ends of the range are points of the grid, hence the division by np1 - 1, which
        // needs a count of at least 2. For the ellipsoid's 10 points, i = 0 gives p1min and i = 9
        // gives p1max.
        const double p1 = R.p1min + (R.p1max - R.p1min) * i / (R.np1 - 1);
        const double p2 = R.p2min + (R.p2max - R.p2min) * j / (R.np2 - 1);
        const TVector3 v = F(p1, p2);
        for (int k = 1; k <= 3; ++k) b.lo[k] = std::min(b.lo[k], v[k]), b.hi[k] = std::max(b.hi[k], v[k]);
      }
    return b;
  }
  graphics::TGraphicObject* Picture = nullptr;
  forms::TGOForm* Form = nullptr;

 private:
  std::function<void(model::TZQCustomObject*, const forms::TIdentifierRenameHook&)> fOldWindow;
};

TEST_F(ParametricFormsTest, ThePlanePresetLeavesZEmptyAndShowsTheClosingGroup) {
  forms::TParGEForm* f = NewSurface();
  f->cbStandardGO->SelectByUser(PresetIndex("Плоскость"));
  const IParRec& r = Rec();
  // An empty Z counts as zero, as the flat box at the end shows.
  EXPECT_EQ(r.r, (std::array<std::string, 3>{"aplane*p1", "bplane*p2", ""}));
  EXPECT_EQ(f->edZ->Text(), "");
  EXPECT_EQ(r.p1min, -0.5);
  EXPECT_EQ(r.p1max, 0.5);
  EXPECT_EQ(r.p2min, -0.5);
  EXPECT_EQ(r.p2max, 0.5);
  EXPECT_EQ(r.np1, 2);
  EXPECT_EQ(r.np2, 2);
  EXPECT_TRUE(f->gbClosing->Visible());
  EXPECT_FALSE(f->cbClosed->Checked());
  // SolidSet is 2 for an open surface and 3 for a closed one.
  EXPECT_EQ(Form->GrEForm->SolidSet(), 2);
  // aplane 0.1 and bplane 0.2: a 0.1 x 0.2 rectangle about the origin.
  ExpectBox(Extents(*Current()), TVector3(-0.05, -0.1, 0), TVector3(0.05, 0.1, 0), 1e-12);
}

TEST_F(ParametricFormsTest, PresetTableHoldsTheRangesCountsAndFlags) {
  // One expected preset. The field caps stands for four flags together, since within a preset they
  // are all on or all off.
  struct TRow {
    const char* Caption;
    double p1min, p1max;
    int np1;
    double p2min, p2max;
    int np2;
    bool caps;
  };
  // Ranges are compared exactly, so -pi / 2 and -1.57 are different expectations, and a row must
  // be written the way its preset is.
  const double pi = 3.141592653589793;
  const TRow rows[] = {
      {"Плоскость", -0.5, 0.5, 2, -0.5, 0.5, 2, false},
      {"Эллипсоид", -pi / 2, pi / 2, 10, 0, 2 * pi, 20, false},
      {"Кольцо", 0.5, 1, 5, 0, 2 * pi, 20, false},
      {"Тор", 0, 2 * pi, 15, 0, 2 * pi, 25, false},
      {"Конус", 0, 1, 5, 0, 2 * pi, 20, false},
      {"Параболоид", 0, 1, 10, 0, 2 * pi, 20, false},
      {"Пружина", 0, 2 * pi, 5, 0, 10 * pi, 100, false},
      {"Рог", 0, 2 * pi, 15, 1.7, pi, 15, false},
      {"Молекула", -1.57, 1.57, 30, 0, 6.2831, 30, false},
      {"\"Сферокуб\"", -1.57, 1.57, 30, 0, 6.2831, 30, false},
      {"Шестерня", 0, 6.2831, 200, -0.5, 0.5, 2, true},
      {"Эллиптич. колесо", 0, 6.2831, 200, -0.5, 0.5, 2, true},
  };
  const auto& presets = forms::ParametricPresets();
  // Rows are paired with presets by position, so the order is checked too. A differing count has
  // to stop the test here, or rows[i] could run past the end.
  ASSERT_EQ(presets.size(), std::size(rows));
  for (size_t i = 0; i < presets.size(); ++i) {
    const IParRec& p = presets[i].Rec;
    const TRow& w = rows[i];
    SCOPED_TRACE(w.Caption);
    EXPECT_EQ(std::string(presets[i].Caption), w.Caption);
    EXPECT_EQ(p.p1min, w.p1min);
    EXPECT_EQ(p.p1max, w.p1max);
    EXPECT_EQ(p.p2min, w.p2min);
    EXPECT_EQ(p.p2max, w.p2max);
    EXPECT_EQ(p.np1, w.np1);
    EXPECT_EQ(p.np2, w.np2);
    EXPECT_EQ(p.triangl, 0);
    for (bool flag : {p.LidsAreP2const, p.ShowLid1, p.ShowLid2, p.ShowBottom}) EXPECT_EQ(flag, w.caps);
  }
  // Entry 10 is the gear, 9 the sphere-cube and 11 the elliptic wheel, by their places in the
  // table above.
  EXPECT_EQ(presets[10].Rec.r[1],
            "(1-p2*wgear/(rgear+0.000001)*tgear)*(rgear+hgear*0.5*cos(zgear*p1))*sin(p1)");
  EXPECT_EQ(presets[9].Rec.r[2],
            "(abs(cos(p1)*cos(p2))^mdeg+abs(cos(p1)*sin(p2))^mdeg+abs(sin(p1))^mdeg)^(-1/mdeg)*sin(p1)");
  EXPECT_EQ(presets[11].Rec.r[2],
            "bgear*sin(p1)+htooth*sin(p1*ntooth)*agear*sin(p1)/sqrt((bgear*cos(p1))^2+(agear*sin(p1))^2)");
}

TEST_F(ParametricFormsTest, EveryPresetBuildsAFiniteMesh) {
  forms::TParGEForm* f = NewSurface();
  for (int i = 0; i < int(forms::ParametricPresets().size()); ++i) {
    SCOPED_TRACE(forms::ParametricPresets()[size_t(i)].Caption);
    f->cbStandardGO->SelectByUser(i);
    // Must stop the test when there is no mesh, because the next line dereferences the pointer.
    ASSERT_NE(Current()->datelem, nullptr);
    const graphics::DsplRec& mesh = *Current()->datelem;
    EXPECT_GT(mesh.VertexCount(), 0);
    EXPECT_GT(mesh.FaceCount(), 0);
    for (int v = 0; v < mesh.VertexCount(); ++v)
      for (int k = 1; k <= 3; ++k) ASSERT_TRUE(std::isfinite(mesh.apnt[size_t(v)][k])) << v;
  }
}

TEST_F(ParametricFormsTest, EllipsoidAndTorusMeshesHaveTheBoundsOfTheirGrids) {
  forms::TParGEForm* f = NewSurface();
  f->cbStandardGO->SelectByUser(PresetIndex("Эллипсоид"));
  EXPECT_DOUBLE_EQ(Model.IdentifierList->FindByName("aellipsoid")->Value(), 0.1);
  // The expected box comes from the grid points, not from the ideal shape, which the mesh need not
  // reach. Ten points over -pi/2 to pi/2 miss p1 = 0; the nearest is pi/18 away, so x ends at 0.1
  // * cos(pi/18), about 0.0985. In z the ends of the range are points, and the full 0.3 is
  // reached.
  const TBox ell = GridBounds(Rec(), [](double p1, double p2) {
    return TVector3(0.1 * std::cos(p1) * std::cos(p2), 0.2 * std::cos(p1) * std::sin(p2), 0.3 * std::sin(p1));
  });
  EXPECT_DOUBLE_EQ(ell.hi[3], 0.3);
  ExpectBox(Extents(*Current()), ell.lo, ell.hi, 1e-12);

  f->cbStandardGO->SelectByUser(PresetIndex("Тор"));
  const TBox torus = GridBounds(Rec(), [](double p1, double p2) {
    const double r = 0.5 + 0.2 * std::cos(p1);
    return TVector3(r * std::cos(p2), r * std::sin(p2), 0.2 * std::sin(p1));
  });
  // At p1 = p2 = 0, which is a grid point, x is 0.5 + 0.2.
  EXPECT_NEAR(torus.hi[1], 0.7, 1e-15);
  ExpectBox(Extents(*Current()), torus.lo, torus.hi, 1e-12);
}

TEST_F(ParametricFormsTest, TheGearCreatesItsIdentifiersAndClosesTheSurface) {
  forms::TParGEForm* f = NewSurface();
  int windows = 0;
  forms::AddNewIdentifiersWindow = [&](model::TZQCustomObject* m, const forms::TIdentifierRenameHook&) {
    EXPECT_EQ(m, &Model);
    ++windows;
  };
  // Messages are counted from here, so any shown while the form was built do not matter.
  const int before = MessagesShown();
  f->cbStandardGO->SelectByUser(PresetIndex("Шестерня"));
  const std::pair<const char*, double> made[] = {
      {"wgear", 0.02}, {"rgear", 0.1}, {"tgear", 0}, {"hgear", 0.02}, {"zgear", 15}};
  for (const auto& [name, value] : made) {
    model::TIdentifier* id = Model.IdentifierList->FindByName(name);
    ASSERT_NE(id, nullptr) << name;
    EXPECT_DOUBLE_EQ(id->Value(), value) << name;
    EXPECT_FALSE(id->comment.empty()) << name;
  }
  EXPECT_EQ(MessagesShown() - before, 1) << "the new names are announced once";
  EXPECT_EQ(windows, 1);
  // The list of new names is emptied once they have been announced; choosing the preset again must
  // find nothing to announce.
  EXPECT_EQ(Model.IdentifierList->NewIdentifiers.Count(), 0);
  for (ui::TCheckBox* box : {f->cbShowLid1, f->cbShowLid2, f->cbShowBottom, f->cbClosed})
    EXPECT_TRUE(box->Checked()) << box->Name();
  EXPECT_EQ(f->rgLids->ItemIndex(), 1);
  EXPECT_EQ(Form->GrEForm->SolidSet(), 3);
  // Choosing it again creates nothing new and asks nothing.
  f->cbStandardGO->SelectByUser(PresetIndex("Шестерня"));
  EXPECT_EQ(MessagesShown() - before, 1);
  EXPECT_EQ(windows, 1);
}

TEST_F(ParametricFormsTest, RenamingInTheNewIdentifierWindowRewritesWholeNames) {
  forms::TParGEForm* f = NewSurface();
  // Plays the user: the hook runs while the preset is being chosen and renames through the
  // function it is given, where 0 means accepted. The record and the text fields must both have
  // the new name when SelectByUser returns.
  forms::AddNewIdentifiersWindow = [&](model::TZQCustomObject*, const forms::TIdentifierRenameHook& Rename) {
    EXPECT_EQ(Rename("wgear", "width"), 0);
  };
  f->cbStandardGO->SelectByUser(PresetIndex("Шестерня"));
  EXPECT_EQ(Rec().r[0], "p2*width");
  EXPECT_EQ(f->edX->Text(), "p2*width");
  EXPECT_NE(Rec().r[1].find("/(rgear+0.000001)"), std::string::npos) << "other names stay";
  // The second equation holds both wgear and rgear, so it shows that one is replaced everywhere
  // and the other is left whole.
  EXPECT_EQ(Rec().r[1].find("wgear"), std::string::npos);
}

TEST_F(ParametricFormsTest, ClosingFlagsFollowTheBoxesAndMixedFlagsStay) {
  forms::TParGEForm* f = NewSurface();
  IParRec& r = Rec();
  // The flags are set in the record itself and then loaded. Loading must only show them: the
  // closed box is unticked because not all three are set, and unticking it must not clear
  // ShowLid1.
  r.ShowLid1 = true;
  r.ShowLid2 = r.ShowBottom = false;
  f->SetCurrentData(Current());
  EXPECT_FALSE(f->cbClosed->Checked());
  EXPECT_TRUE(f->cbShowLid1->Checked());
  EXPECT_TRUE(r.ShowLid1);
  EXPECT_FALSE(r.ShowLid2);
  EXPECT_EQ(Form->GrEForm->SolidSet(), 2);
  // Unticking a box that is already unticked over mixed flags changes nothing.
  f->cbClosedClick(f->cbClosed);
  EXPECT_TRUE(r.ShowLid1);

  // The closed box writes all three flags at once.
  f->cbClosed->SetChecked(true);
  EXPECT_TRUE(r.ShowLid1 && r.ShowLid2 && r.ShowBottom);
  EXPECT_EQ(Form->GrEForm->SolidSet(), 3);
  // In the other direction the closed box shows whether all three are set. It has to lose its tick
  // here without clearing the two flags that are still on.
  f->cbShowBottom->SetChecked(false);
  EXPECT_FALSE(r.ShowBottom);
  EXPECT_FALSE(f->cbClosed->Checked());
  EXPECT_TRUE(r.ShowLid1 && r.ShowLid2) << "the others stay";
  f->cbShowBottom->SetChecked(true);
  EXPECT_TRUE(f->cbClosed->Checked());
  f->cbClosed->SetChecked(false);
  EXPECT_FALSE(r.ShowLid1 || r.ShowLid2 || r.ShowBottom);
  f->rgLids->SetItemIndex(1);
  f->rgLidsClick(f->rgLids);
  EXPECT_TRUE(r.LidsAreP2const);
}

TEST_F(ParametricFormsTest, CountsChangeThroughTheButtonRuleAndHideTheClosingGroup) {
  forms::TParGEForm* f = NewSurface();
  IParRec& r = Rec();
  f->seNP1->SetValue(7);
  f->SpinEditChanged(f->seNP1);
  EXPECT_EQ(r.np1, 25) << "typing alone changes nothing";
  // Leaving the field stores what was typed: 25, the count of a new surface, becomes 7.
  f->SpinEditExit(f->seNP1);
  EXPECT_EQ(r.np1, 7);
  f->seP2Max->SetValue(2.5);
  f->SpinEditExit(f->seP2Max);
  EXPECT_EQ(r.p2max, 2.5);
  f->seNP2->SetValue(1);
  f->SpinEditExit(f->seNP2);
  EXPECT_EQ(r.np2, 1);
  // With only one point along p2 the closing group is hidden.
  EXPECT_FALSE(f->gbClosing->Visible());
}

TEST_F(ParametricFormsTest, ARefusedExpressionStoresNothing) {
  forms::TParGEForm* f = NewSurface();
  f->cbStandardGO->SelectByUser(PresetIndex("Кольцо"));
  const std::string before = Rec().r[0];
  const size_t steps = Steps();
  // The handlers are called by hand in the order that focus would raise them: enter, change of
  // text, exit.
  f->edExprEnter(f->edX);
  f->edX->SetText("p1*sin(");
  f->edParGOExprExit(f->edX);
  // The bracket is left open, so the check reports code 1, and neither the record nor the list of
  // steps may change.
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 1);
  EXPECT_EQ(Rec().r[0], before);
  EXPECT_EQ(Steps(), steps);
  // An accepted one is stored and rebuilds the mesh: z = 0.5 lifts the ring.
  f->edExprEnter(f->edZ);
  f->edZ->SetText("0.5");
  f->edParGOExprExit(f->edZ);
  EXPECT_EQ(Rec().r[2], "0.5");
  EXPECT_GT(Steps(), steps);
  const TBox b = Extents(*Current());
  EXPECT_NEAR(b.lo[3], 0.5, 1e-12);
  EXPECT_NEAR(b.hi[3], 0.5, 1e-12);
}

TEST_F(ParametricFormsTest, TheZSurfaceFormStoresAcceptedNamesAndRanges) {
  auto* f = SubForm<forms::TZGoParForm>(NewElement(TGrElementKind::ZPARAMETRICAL));
  // This kind has its own record type, so Rec cannot be used.
  auto& r = std::get<graphics::IZParRec>(Current()->inpelem);
  f->edExprEnter(f->edIdentifier);
  f->edIdentifier->SetText("bforce1");
  f->edFunctionNameExit(f->edIdentifier);
  EXPECT_EQ(r.FunctionName, "bforce1");
  f->edIdentifier->SetText("1bad");
  f->edFunctionNameExit(f->edIdentifier);
  // A name may not begin with a digit; the record keeps the last accepted one.
  EXPECT_EQ(expr::IdentifierCheckResult.Code, 1);
  EXPECT_EQ(r.FunctionName, "bforce1");
  f->seNP1->SetValue(12);
  f->SpinEditChanged(f->seNP1);
  EXPECT_EQ(r.np1, 12) << "no button rule here";
  f->seP1Min->SetValue(-2);
  f->SpinEditChanged(f->seP1Min);
  EXPECT_EQ(r.p1min, -2);
  // Loading the element again fills the field from the record, so the accepted name is shown and
  // not the refused "1bad".
  f->SetCurrentData(Current());
  EXPECT_EQ(f->edIdentifier->Text(), "bforce1");
}

TEST_F(ParametricFormsTest, Pictures) {
  forms::TParGEForm* f = NewSurface();
  f->cbStandardGO->SelectByUser(PresetIndex("Тор"));
  // Only checks that a picture was produced; its content is not compared.
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_parametric_torus").empty());
  Form->SetElementTypeByIndex(TGrElementKind::ZPARAMETRICAL);
  // The sub-form is fetched again because the new kind has a form class of its own; f belongs to
  // the former kind and is not used from here on.
  auto* z = SubForm<forms::TZGoParForm>(Form->GrEForm);
  z->edIdentifier->SetText("bforce1");
  z->edFunctionNameExit(z->edIdentifier);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_z_surface").empty());
}

}  // namespace
}  // namespace zq::testing
