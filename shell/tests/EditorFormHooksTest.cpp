// The element forms' hooks as the input program fills them: a ready
// surface's new identifiers reach the new-identifier window of the model's
// editor (and a rename there reaches the surface's expressions), an
// expression edit's new identifier reaches it too, and a mesh vertex picked
// in the view is selected in the polygon and mesh forms; the forms' picking
// requests reach the editor's view.

#include <variant>

#include "forms/DataForm.h"
#include "forms/graphics/ASCForm.h"
#include "forms/graphics/ParametricForms.h"
#include "forms/graphics/PolyForm.h"
#include "graphics/GraphicElement.h"
#include "model/elements/Identifiers.h"
#include "shell/editor/EditorFormHooks.h"
#include "shell/editor/EditorView.h"
#include "shell/tests/UndoTestSupport.h"
#include "views/AnimationWindow.h"
#include "views/InpAnimationWindow.h"

namespace zq::testing {
namespace {

class EditorFormHooks : public UndoEditorTest {
 protected:
  void SetUp() override {
    UndoEditorTest::SetUp();
    shell::InstallEditorFormHooks();
  }
  void TearDown() override {
    shell::RemoveEditorFormHooks();
    UndoEditorTest::TearDown();
  }
  // A new element of the kind in a new picture of the model.
  graphics::TGraphicElement* NewElement(int Kind) {
    auto* go = new graphics::TGraphicObject(Model());
    go->SetName("Hooked");
    Model()->GOList.Add(go);
    auto* ge = new graphics::TGraphicElement(Model());
    ge->SetGrElementType(Kind);
    go->GEList.Add(ge);
    return ge;
  }
};

TEST_F(EditorFormHooks, APresetsNewIdentifiersAreGivenValuesAndRenamedInTheEditorsWindow) {
  Open(IncludingModel());
  graphics::TGraphicElement* ge = NewElement(graphics::TGrElementKind::PARAMETRICAL);
  forms::TParGEForm form(nullptr);
  form.SetDataOwner(Model());
  form.ReplaceCurrentData(ge);
  std::vector<std::string> listed;
  OnNewSymbols = [&](model::TNewSymbolsFrm& Window) {
    EXPECT_TRUE(Window.CanRenameSymbols());
    for (int r = 1; r < Window.StringGrid->RowCount(); ++r) listed.push_back(Window.StringGrid->Cells(0, r));
    // The first is the gear's width: renamed and given another value.
    Window.StringGrid->SetCells(0, 1, "width");
    Window.StringGrid->SetCells(1, 1, "0.03");
  };
  int gear = -1;
  for (size_t i = 0; i < forms::ParametricPresets().size(); ++i)
    if (std::string(forms::ParametricPresets()[i].Caption) == "Шестерня") gear = int(i);
  ASSERT_GE(gear, 0);
  form.cbStandardGO->SelectByUser(gear);
  EXPECT_EQ(SymbolWindows, 1);
  EXPECT_EQ(listed, (std::vector<std::string>{"wgear", "rgear", "tgear", "hgear", "zgear"}));
  model::TIdentifierList& ids = *Model()->IdentifierList;
  EXPECT_EQ(ids.NewIdentifiers.Count(), 0);
  EXPECT_EQ(ids.FindByName("wgear"), nullptr);
  ASSERT_NE(ids.FindByName("width"), nullptr);
  EXPECT_DOUBLE_EQ(ids.FindByName("width")->Value(), 0.03);
  EXPECT_DOUBLE_EQ(ids.FindByName("rgear")->Value(), 0.1) << "the preset's default stays where the user kept it";
  const auto& rec = std::get<graphics::IParRec>(ge->inpelem);
  EXPECT_EQ(rec.r[0], "p2*width");
  EXPECT_EQ(form.edX->Text(), "p2*width");
  EXPECT_TRUE(Model()->Modified());
}

TEST_F(EditorFormHooks, AnExpressionEditsNewIdentifierReachesTheWindowAndTheListEmpties) {
  Open(IncludingModel());
  std::vector<std::string> listed;
  OnNewSymbols = [&](model::TNewSymbolsFrm& Window) {
    EXPECT_FALSE(Window.CanRenameSymbols());
    for (int r = 1; r < Window.StringGrid->RowCount(); ++r) listed.push_back(Window.StringGrid->Cells(0, r));
    Window.StringGrid->SetCells(1, 1, "4.5");
  };
  EXPECT_TRUE(forms::CheckDataFormExpression("2*springk", base::etConstant, Model(), nullptr, false));
  EXPECT_EQ(listed, std::vector<std::string>{"springk"});
  EXPECT_EQ(Model()->IdentifierList->NewIdentifiers.Count(), 0);
  ASSERT_NE(Model()->IdentifierList->FindByName("springk"), nullptr);
  EXPECT_DOUBLE_EQ(Model()->IdentifierList->FindByName("springk")->Value(), 4.5);
  // Nothing new: no window.
  EXPECT_TRUE(forms::CheckDataFormExpression("3*springk", base::etConstant, Model(), nullptr, false));
  EXPECT_EQ(SymbolWindows, 1);
}

TEST_F(EditorFormHooks, APickedVertexIsSelectedInThePolygonAndMeshForms) {
  Open(IncludingModel());
  views::TSinglePoint vertex(nullptr);
  vertex.Index = 3;
  model::TBody notAVertex(Model());

  graphics::TGraphicElement* mesh = NewElement(graphics::TGrElementKind::ASC);
  auto& asc = std::get<graphics::IASCRec>(mesh->inpelem);
  asc.VertexArray = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  asc.AscVertexCount = 4;
  asc.TriangleArray = {{1, 2, 3}, {1, 3, 4}};
  asc.AscFaceCount = 2;
  forms::TASCForm ascForm(nullptr);
  ascForm.ReplaceCurrentData(mesh);
  ascForm.OnSelectPoint(&vertex);
  EXPECT_EQ(ascForm.PointGrid->Row(), 2) << "vertex 3 is the third row";
  ascForm.OnSelectPoint(&notAVertex);
  EXPECT_EQ(ascForm.PointGrid->Row(), 2) << "other picks select nothing";

  graphics::TGraphicElement* polygon = NewElement(graphics::TGrElementKind::POLYGON);
  auto& poly = std::get<graphics::IPolyRec>(polygon->inpelem);
  for (int i = 0; i < 4; ++i) poly.PointList.push_back({"0", "0", "0"});
  forms::TPolyForm polyForm(nullptr);
  polyForm.ReplaceCurrentData(polygon);
  vertex.Index = 4;
  polyForm.OnSelectPoint(&vertex);
  EXPECT_EQ(polyForm.StringGrid->Row(), 3) << "vertex 4 is the fourth row";
}

// The editor hands the forms' picking requests to its view: the view runs
// the operation with the form's answer, and ending it tells the waiting
// form that nothing comes.
TEST_F(EditorFormHooks, PickingRequestsReachTheEditorsView) {
  Open(IncludingModel());
  EXPECT_FALSE(W->CanPickInView()) << "no view yet";
  views::TInpAnimationWindow* view = shell::MakeEditorView(*W, {});
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(W->CanPickInView());
  int frames = 0, cancelled = 0;
  W->StartViewPick(views::moSCBy3Point, true,
                   [&](const numerics::TVector3* Origin, const numerics::TMatrix3*) {
                     ++frames;
                     if (!Origin) ++cancelled;
                   },
                   {});
  EXPECT_EQ(W->ViewMouseOperation(), int(views::moSCBy3Point));
  EXPECT_EQ(view->MouseOperation(), views::moSCBy3Point);
  EXPECT_TRUE(view->ReverseNormal);
  W->EndViewPick();
  EXPECT_EQ(W->ViewMouseOperation(), 0);
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(cancelled, 1);
  bool heard = false, data = true;
  W->StartViewPick(views::moVectorByNormal, false, {}, [&](const numerics::TVector3&, const numerics::TVector3&, bool HasData) {
    heard = true;
    data = HasData;
  });
  EXPECT_EQ(view->MouseOperation(), views::moVectorByNormal);
  W->EndViewPick();
  EXPECT_TRUE(heard);
  EXPECT_FALSE(data);
  // The parts page's part set and drawing kind reach the view.
  W->SetPartSet([] { return std::vector<TObject*>{}; }, this);
  EXPECT_TRUE(bool(view->GetPartSet));
  W->SetDrawObjectType(14);
  EXPECT_EQ(int(view->DrawObjectType()), 14);
  W->SetPartSet({}, this);
  EXPECT_FALSE(bool(view->GetPartSet));
}

}  // namespace
}  // namespace zq::testing
