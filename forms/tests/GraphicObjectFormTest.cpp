// The graphic object form and the reference, link and plate sub-forms:
// the two-body switch and length page, the element form after the last
// object went, ".zqi" export and import, the objects a reference may name,
// the colour controls of a reference, dissolving references into placed
// copies, and the link and plate fields.

#include <filesystem>
#include <fstream>
#include <variant>

#include "forms/graphics/GORefForms.h"
#include "forms/graphics/PositionForm.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "platform/FileDialogs.h"

namespace zq::testing {
namespace {

using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;
using numerics::TMatrix3;
using numerics::TVector3;

// Presses the graphic object form's buttons and checks the model's objects, the exported files and
// the sub-forms for references, links and plates. SetUp replaces the file dialogs with a handler
// that records each request in Dialogs and answers with Chosen, where an empty Chosen means the
// user cancelled. Tests add objects and elements in code, place them with Place, and only then
// make the form over the list. The dialog handler and the remembered folder are global, so
// TearDown puts the one back and clears the other.
class GraphicObjectFormTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    // The call returns the handler that was there before, kept for TearDown. The lambda captures
    // this, so it must not stay installed longer than the fixture lives.
    fOldDialogs = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Dialogs.push_back(R);
      // An answer made by default counts as a cancelled dialog, so a test that forgets to set
      // Chosen opens and saves nothing.
      if (Chosen.empty()) return platform::TFileDialogAnswer{};
      return platform::TFileDialogAnswer{true, Chosen, {Chosen}, 1};
    });
  }
  void TearDown() override {
    platform::SetFileDialogHandler(fOldDialogs);
    // Export leaves its folder here. Without clearing it, the next test would start with a folder
    // that belongs to this one.
    forms::GraphicObjectFolder().clear();
    GraphicFormsTest::TearDown();
  }
  // Places an element by its first shift and one turn.
  static void Place(TGraphicElement* E, const std::string& X, const std::string& Y, const std::string& Z, int Axis,
                    const std::string& Angle) {
    // The shifts and the angle are expressions, so "d" is as good as "0.3". Refresh comes after
    // the last assignment, because it works out the numbers from these texts, and the mesh is
    // rebuilt last so that it uses the new placement.
    model::TSymbolicPosition& p = *E->ElementPosition;
    p.ro1[1] = X;
    p.ro1[2] = Y;
    p.ro1[3] = Z;
    p.Axes[1] = Axis;
    p.Angles[1] = Angle;
    p.Refresh();
    E->SetModified(true);
    E->GetDataGraphElem(true);
  }
  static void ExpectNear(const TVector3& A, const TVector3& B, double Tol) {
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(A[k], B[k], Tol) << k;
  }
  static void ExpectNear(const TMatrix3& A, const TMatrix3& B, double Tol) {
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A._[i][j], B._[i][j], Tol) << i << "," << j;
  }
  std::vector<platform::TFileDialogRequest> Dialogs;
  // The path the next dialog answers with. Set it before pressing a button, since the dialog is
  // answered during the click.
  std::string Chosen;

 private:
  platform::TFileDialogHandler fOldDialogs;
};

TEST_F(GraphicObjectFormTest, TheTwoBodySwitchShowsTheLengthPageAndTellsTheElementForm) {
  TGraphicObject* go = AddGO("Spring");
  AddGE(go, TGrElementKind::BAR);
  forms::TGOForm* form = MakeGOForm();
  EXPECT_FALSE(form->tsGOLength->TabVisible());
  EXPECT_FALSE(form->GrEForm->PanelForStretchKey->Visible());
  form->tbtnGoForBilink->Click();
  EXPECT_TRUE(go->goForBiLink);
  EXPECT_TRUE(form->tsGOLength->TabVisible());
  EXPECT_TRUE(form->GrEForm->GeForBilink());
  EXPECT_EQ(Steps(), 1u);

  // The length and stretch zone are stored when accepted.
  Type(form, form->edGOLength, "d*2");
  Type(form, form->edTop, "0.8");
  EXPECT_EQ(go->goLength(), "d*2");
  EXPECT_EQ(go->StretchTop(), "0.8");
  // Only the top was typed, so the bottom still has the text it started with.
  EXPECT_EQ(go->StretchBottom(), "0");
  // One step for the switch and one for each of the two accepted edits.
  EXPECT_EQ(Steps(), 3u);

  form->tbtnGoForBilink->Click();
  EXPECT_FALSE(go->goForBiLink);
  EXPECT_FALSE(form->tsGOLength->TabVisible());
  EXPECT_FALSE(form->GrEForm->GeForBilink());
}

TEST_F(GraphicObjectFormTest, AfterTheLastObjectWentANewObjectGetsAFreshElementForm) {
  TGraphicObject* go = AddGO("Only");
  AddGE(go, TGrElementKind::BAR);
  forms::TGOForm* form = MakeGOForm();
  // Deleting the only object also takes the element form away, so GrEForm is null afterwards. It
  // must be read from the form again after an object is added, never kept from before.
  form->btnDeleteClick(nullptr);
  EXPECT_EQ(Model.GOList.Count(), 0);
  EXPECT_EQ(form->GrEForm, nullptr);
  form->btnAddClick(form->tbtnAdd);
  ASSERT_EQ(Model.GOList.Count(), 1);
  ASSERT_NE(form->GrEForm, nullptr);
  // The new object has no element yet, so there is no kind or name to show. Choosing a kind below
  // is what creates the first element.
  EXPECT_FALSE(form->GrEForm->cbGETypeEx->Visible());
  EXPECT_FALSE(form->GrEForm->lbName->Visible());
  form->SetElementTypeByIndex(TGrElementKind::ELLIPSOID);
  auto* made = dynamic_cast<TGraphicObject*>(Model.GOList.GetItem(0));
  ASSERT_EQ(made->GEList.Count(), 1);
  EXPECT_EQ(made->GEList[0]->GrElementType(), TGrElementKind::ELLIPSOID);
}

TEST_F(GraphicObjectFormTest, ExportAndImportKeepTheRecordAndAppendAfterThePresentElements) {
  TGraphicObject* source = AddGO("Source");
  // The placement uses an expression and a turn, and the object gets a shift of its own below. A
  // file that lost any of them would no longer give an equal record.
  Place(AddGE(source, TGrElementKind::BAR), "0.1", "d", "0", 3, "30");
  AddGE(source, TGrElementKind::CYLINDER);
  source->sPosition->ro1[3] = "d/4";
  source->Refresh();
  TGraphicObject* empty = AddGO("Empty");
  TGraphicObject* two = AddGO("Two");
  AddGE(two, TGrElementKind::ELLIPSOID);
  AddGE(two, TGrElementKind::SPRING);
  // Kept to check identity later: an import must leave these very elements in place, not equal
  // copies of them.
  TGraphicElement* keep0 = two->GEList[0];
  TGraphicElement* keep1 = two->GEList[1];
  const std::string file = Home.Dir + "/UserGO.zqi";
  forms::TGOForm* form = MakeGOForm();

  Chosen = file;
  form->btnSaveClick(nullptr);
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].Mode, platform::TFileDialogMode::Save);
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(forms::GraphicObjectFolder(), Home.Dir);

  form->SetActiveData(1);
  form->btnOpenClick(nullptr);
  // An object without elements takes over the whole record, its name and position included, so the
  // two texts are equal.
  EXPECT_EQ(empty->SaveAsString(), source->SaveAsString());
  EXPECT_EQ(empty->GEList.Count(), 2);
  EXPECT_EQ(Tabs(form)[1], "Source") << "the file's record names the object";
  // Exported again, the imported object writes the same bytes.
  Chosen = Home.Dir + "/again.zqi";
  form->btnSaveClick(nullptr);
  // Equal bytes show that reading and writing lose nothing, neither expressions nor the order of
  // elements.
  EXPECT_EQ(ReadFile(Chosen), ReadFile(file));
  Chosen = file;

  form->SetActiveData(2);
  form->btnOpenClick(nullptr);
  // The two present elements stay at 0 and 1 and the two from the file follow at 2 and 3. An
  // object that has elements is added to, not replaced.
  ASSERT_EQ(two->GEList.Count(), 4);
  EXPECT_EQ(two->GEList[0], keep0);
  EXPECT_EQ(two->GEList[1], keep1);
  EXPECT_EQ(two->GEList[2]->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(two->GEList[3]->GrElementType(), TGrElementKind::CYLINDER);
  EXPECT_EQ(form->GrEForm->tcDataList->Tabs().Count(), 4) << "the element form shows the new list";
  EXPECT_NE(two->GEList[2]->datelem, nullptr);
}

TEST_F(GraphicObjectFormTest, AnExportedMeshComesBackWithItsVertices) {
  TGraphicObject* source = AddGO("Mesh");
  TGraphicElement* mesh = AddGE(source, TGrElementKind::ASC);
  auto& rec = std::get<graphics::IASCRec>(mesh->inpelem);
  // A tetrahedron. The triangles number the vertices from 1, so {1, 2, 3} joins (0,0,0), (1,0,0)
  // and (0,1,0). The two counts are separate fields and have to agree with the arrays.
  rec.VertexArray = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)};
  rec.AscVertexCount = 4;
  rec.TriangleArray = {{1, 2, 3}, {1, 2, 4}, {2, 3, 4}, {1, 3, 4}};
  rec.AscFaceCount = 4;
  mesh->SetModified(true);
  mesh->GetDataGraphElem(true);
  TGraphicObject* target = AddGO("Target");
  forms::TGOForm* form = MakeGOForm();
  Chosen = Home.Dir + "/mesh.zqi";
  form->btnSaveClick(nullptr);
  EXPECT_FALSE(graphics::SaveASCAsText) << "the switch is put back";
  form->SetActiveData(1);
  form->btnOpenClick(nullptr);
  ASSERT_EQ(target->GEList.Count(), 1);
  const auto* back = std::get_if<graphics::IASCRec>(&target->GEList[0]->inpelem);
  ASSERT_NE(back, nullptr);
  // rec still refers to the source element, so this compares the mesh read from the file with the
  // one written to it.
  EXPECT_EQ(back->VertexArray, rec.VertexArray);
  EXPECT_EQ(back->TriangleArray, rec.TriangleArray);
}

TEST_F(GraphicObjectFormTest, BadFilesAndEmptyObjectsChangeNothing) {
  TGraphicObject* go = AddGO("Kept");
  AddGE(go, TGrElementKind::BAR);
  AddGE(go, TGrElementKind::ELLIPSE);
  TGraphicObject* bare = AddGO("Bare");
  forms::TGOForm* form = MakeGOForm();
  const std::string before = go->SaveAsString();
  // A file that holds no graphic object keeps the elements taken aside.
  const std::string file = Home.Dir + "/nothing.zqi";
  WriteFile(file, "$ no pictures here\nthis is no picture\n");
  Chosen = file;
  form->btnOpenClick(nullptr);
  // Count and order are both checked, because the import takes the elements out of the list first
  // and has to return them when nothing is read.
  ASSERT_EQ(go->GEList.Count(), 2);
  EXPECT_EQ(go->GEList[0]->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(go->GEList[1]->GrElementType(), TGrElementKind::ELLIPSE);
  // A refused choice does nothing.
  Chosen.clear();
  form->btnOpenClick(nullptr);
  EXPECT_EQ(go->GEList.Count(), 2);
  // An object without elements is not exported: no dialog is asked.
  form->SetActiveData(1);
  ASSERT_EQ(form->GO(), bare);
  // Counted first, since the opens above have already been recorded. An unchanged count then shows
  // that the export stopped before any dialog.
  const size_t asked = Dialogs.size();
  Chosen = Home.Dir + "/bare.zqi";
  form->btnSaveClick(nullptr);
  EXPECT_EQ(Dialogs.size(), asked);
  EXPECT_FALSE(std::filesystem::exists(Chosen));
  (void)before;
}

TEST_F(GraphicObjectFormTest, AReferenceOffersOnlyEarlierObjectsAndHidesColoursOfSeveralElements) {
  TGraphicObject* first = AddGO("First");
  AddGE(first, TGrElementKind::BAR);
  AddGE(first, TGrElementKind::ELLIPSOID);
  TGraphicObject* second = AddGO("Second");
  TGraphicElement* single = AddGE(second, TGrElementKind::CYLINDER);
  // A colour no other element here is given, so finding it on the reference later shows that it
  // was copied from this element.
  single->Material.Diffuse = {0.1f, 0.2f, 0.3f, 1};
  TGraphicObject* third = AddGO("Third");
  TGraphicElement* ref = AddGE(third, TGrElementKind::GO);
  // Added last to the first object, so its index there is 2, the one selected below.
  TGraphicElement* inFirst = AddGE(first, TGrElementKind::GO);

  forms::TGOForm* form = MakeGOForm();
  form->GrEForm->SetActiveData(2);
  auto* sub = SubForm<forms::TGeGoForm>(form->GrEForm);
  EXPECT_EQ(form->GrEForm->GE(), inFirst);
  EXPECT_EQ(sub->cbgo->Items().Count(), 0) << "the first object refers to none";
  EXPECT_FALSE(form->GrEForm->tsMaterial->TabVisible());

  form->SetActiveData(2);
  sub = SubForm<forms::TGeGoForm>(form->GrEForm);
  // The third object is offered the two before it and not itself. As a reference can name only
  // earlier objects, a chain of references chosen here can never lead back to its start.
  ASSERT_EQ(sub->cbgo->Items().Count(), 2);
  EXPECT_EQ(sub->cbgo->Items()[0], "First");
  EXPECT_EQ(sub->cbgo->Items()[1], "Second");
  // No object is chosen yet, so there is nowhere to go.
  EXPECT_FALSE(sub->btnToGo->Enabled());
  // Item 0 is the first object with three elements. Their colours may differ, so one colour panel
  // could not stand for all of them.
  sub->cbgo->SelectByUser(0);
  EXPECT_EQ(std::get<graphics::IGORec>(ref->inpelem).Index, 0);
  EXPECT_FALSE(form->GrEForm->PanelColor->Visible()) << "two or more elements: no colours";
  EXPECT_FALSE(form->GrEForm->btnAssignColorToAll->Visible());
  sub->cbgo->SelectByUser(1);
  EXPECT_TRUE(form->GrEForm->PanelColor->Visible());
  EXPECT_TRUE(form->GrEForm->rgVisibleSide->Visible());
  EXPECT_EQ(ref->Material.Diffuse, single->Material.Diffuse) << "the material of a one-element object";
  EXPECT_TRUE(sub->btnToGo->Enabled());
  // The button goes to the referenced object.
  sub->btnToGo->Click();
  EXPECT_EQ(form->GO(), second);
  // The button moved the form to the second object, so the third is made current again before its
  // reference is changed.
  form->SetActiveData(2);

  // Another kind closes the reference form and gives the material page back.
  Messages.Answers.push_back({platform::mrYes, false});
  form->GrEForm->cbGETypeEx->SelectByUser(TGrElementKind::BAR);
  EXPECT_TRUE(form->GrEForm->tsMaterial->TabVisible());
}

TEST_F(GraphicObjectFormTest, DissolvingAllReferencesLeavesPlacedCopiesAtTheEnd) {
  TGraphicObject* part = AddGO("Part");
  TGraphicElement* bar = AddGE(part, TGrElementKind::BAR);
  Place(bar, "0.1", "0.2", "0.3", 1, "30");
  // The object gets a shift and a turn of its own besides those of its bar, so a copy is right
  // only if all three placements are combined, and in the right order.
  part->sPosition->ro1[1] = "1";
  part->sPosition->Axes[1] = 2;
  part->sPosition->Angles[1] = "45";
  part->Refresh();
  TGraphicObject* assembly = AddGO("Assembly");
  TGraphicElement* own = AddGE(assembly, TGrElementKind::ELLIPSOID);
  TGraphicElement* ref1 = AddGE(assembly, TGrElementKind::GO);
  TGraphicElement* ref2 = AddGE(assembly, TGrElementKind::GO);
  TGraphicElement* none = AddGE(assembly, TGrElementKind::GO);
  // The target is written into the record past the form, before Place rebuilds the mesh, so the
  // rebuild already sees the object referred to. The third reference is given no target at all.
  std::get<graphics::IGORec>(ref1->inpelem).Index = 0;
  std::get<graphics::IGORec>(ref2->inpelem).Index = 0;
  Place(ref1, "0", "0", "d", 3, "90");
  Place(ref2, "-1", "0.5", "0", 1, "-60");
  (void)none;

  // The placements composed by hand: element, then its object, then the
  // reference.
  const TVector3 pBar(0.1, 0.2, 0.3), pPart(1, 0, 0);
  const TMatrix3 rBar = Rot(1, 30), rPart = Rot(2, 45);
  // The same placements as numbers: the shift "d" of the first reference is 2 here, as the fixture
  // defines it.
  struct TRef {
    TVector3 p;
    TMatrix3 r;
  } refs[2] = {{TVector3(0, 0, 2), Rot(3, 90)}, {TVector3(-1, 0.5, 0), Rot(1, -60)}};

  forms::TGOForm* form = MakeGOForm(1);
  form->GrEForm->SetActiveData(1);
  auto* sub = SubForm<forms::TGeGoForm>(form->GrEForm);
  const size_t steps = Steps();
  sub->miAll->Click();
  EXPECT_EQ(Steps(), steps + 1) << "one undo step of the object";
  // The step holds the object before the change, when its references were still there.
  EXPECT_NE(Editor->Steps.back().Record.find("type=GO"), std::string::npos);
  // Four elements become three: the ellipsoid and one bar for each reference with a target. The
  // reference without one goes and leaves no copy.
  ASSERT_EQ(assembly->GEList.Count(), 3);
  EXPECT_EQ(assembly->GEList[0], own);
  for (int k = 0; k < 2; ++k) {
    TGraphicElement* copy = assembly->GEList[1 + k];
    EXPECT_EQ(copy->GrElementType(), TGrElementKind::BAR);
    // For the first reference the bar's origin turns by 45 degrees to (0.283, 0.2, 0.141), the
    // object's shift makes it (1.283, 0.2, 0.141), the 90 degrees about z give (-0.2, 1.283,
    // 0.141), and the last shift gives (-0.2, 1.283, 2.141).
    ExpectNear(copy->Position(), refs[k].r * (pPart + rPart * pBar) + refs[k].p, 1e-12);
    // Turns multiply in the same order, with the reference outermost. Swapping any two would give
    // another orientation, as the axes differ.
    ExpectNear(copy->Orientation(), refs[k].r * rPart * rBar, 1e-12);
    EXPECT_NE(copy->datelem, nullptr);
  }
  EXPECT_TRUE(Model.Modified());
  EXPECT_EQ(form->GrEForm->tcDataList->Tabs().Count(), 3);
}

TEST_F(GraphicObjectFormTest, DissolvingTheCurrentReferencePutsTheCopiesInItsPlace) {
  TGraphicObject* part = AddGO("Part");
  AddGE(part, TGrElementKind::BAR);
  AddGE(part, TGrElementKind::CYLINDER);
  TGraphicObject* assembly = AddGO("Assembly");
  TGraphicElement* a = AddGE(assembly, TGrElementKind::ELLIPSOID);
  TGraphicElement* ref = AddGE(assembly, TGrElementKind::GO);
  TGraphicElement* b = AddGE(assembly, TGrElementKind::SPRING);
  std::get<graphics::IGORec>(ref->inpelem).Index = 0;
  // Axis 0 with angle 0 means no turn, so the copies differ from the part's elements by the shift
  // alone.
  Place(ref, "0", "0", "1", 0, "0");
  forms::TGOForm* form = MakeGOForm(1);
  form->GrEForm->SetActiveData(1);
  SubForm<forms::TGeGoForm>(form->GrEForm)->miCurrent->Click();
  // One reference out and two copies in: 3 - 1 + 2 = 4. The copies keep the part's order and stand
  // between the same two neighbours as the reference did.
  ASSERT_EQ(assembly->GEList.Count(), 4);
  EXPECT_EQ(assembly->GEList[0], a);
  EXPECT_EQ(assembly->GEList[1]->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(assembly->GEList[2]->GrElementType(), TGrElementKind::CYLINDER);
  EXPECT_EQ(assembly->GEList[3], b);
  ExpectNear(assembly->GEList[1]->Position(), TVector3(0, 0, 1), 1e-12);
}

TEST_F(GraphicObjectFormTest, LinkAndPlateFieldsFollowTheirTags) {
  TGraphicObject* go = AddGO("Links");
  forms::TGOForm* form = MakeGOForm();
  form->SetElementTypeByIndex(TGrElementKind::LINK);
  auto* link = SubForm<forms::TGeLinkForm>(form->GrEForm);
  EXPECT_TRUE(link->chkAdditionalLinkRotation->Visible());
  Type(link, link->edY2, "d");
  Type(link, link->edWidth, "0.05");
  auto& lrec = std::get<graphics::ILinkRec>(go->GEList[0]->inpelem);
  // Points is one flat array of coordinates, three to a point. Y of point 2 is at (2 - 1) * 3 + 1
  // = 4.
  EXPECT_EQ(lrec.Points[4], "d");
  EXPECT_EQ(lrec.GeWidth, "0.05");
  // Tags count from 1 and the array from 0, so tag 5 reads Points[4].
  EXPECT_EQ(link->GetDataString(5), "d");
  EXPECT_EQ(link->GetDataString(12), "");
  ui::testing::MouseClick(*link->chkAdditionalLinkRotation);
  EXPECT_EQ(lrec.LocationPlane, 3);

  // Adds a second element beside the link, so the plate's record is found at index 1 below.
  form->SetElementTypeByIndex(TGrElementKind::PLATE);
  auto* plate = SubForm<forms::TGEPlateForm>(form->GrEForm);
  EXPECT_FALSE(plate->chkAdditionalLinkRotation->Visible());
  Type(plate, plate->edZ3, "0.7");
  Type(plate, plate->edRadius, "0.01");
  auto& prec = std::get<graphics::IPlateRec>(go->GEList[1]->inpelem);
  // Z of point 3 by the same rule: (3 - 1) * 3 + 2 = 8.
  EXPECT_EQ(prec.Points[8], "0.7");
  EXPECT_EQ(prec.Radius, "0.01");
  EXPECT_EQ(plate->edZ3->Text(), "0.7");
}

}  // namespace
}  // namespace zq::testing
