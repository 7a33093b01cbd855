// The graphic element form and its primitive sub-forms: kinds, meshes built
// from edits with their closed-form bounds, solid types, colours, material,
// line width, the position's clipboard text and the pictures of every kind
// and page.

#include <filesystem>
#include <variant>

#include "forms/graphics/ASCForm.h"
#include "forms/graphics/GORefForms.h"
#include "forms/graphics/PositionForm.h"
#include "forms/graphics/PrimitiveForms.h"
#include "forms/tests/GraphicFormsTestSupport.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"

namespace zq::testing {
namespace {

using graphics::TGraphicElement;
using graphics::TGrElementKind;
using numerics::TVector3;

// Drives the graphic element form through its controls and checks what reaches the element: its
// record, its mesh bounds, its undo steps and the pages shown. SetUp puts one object, Picture, in
// the model's list. A test then either calls NewElement, which makes the form and adds an element
// through it, or adds elements in code first and makes the form over them. Edits pass from a
// sub-form's control into the element's inpelem variant, and the mesh built from that is measured
// with Extents. Form is null until a test makes it, so Current can be called only afterwards.
class GraphicElementFormTest : public GraphicFormsTest {
 protected:
  void SetUp() override {
    GraphicFormsTest::SetUp();
    Picture = AddGO("Picture");
  }
  // The form on the picture with a new element of Kind made through it.
  forms::TGrEForm* NewElement(int Kind) {
    // Picture has to be in the list by now, because MakeGOForm hands Model.GOList to the form.
    // Each call makes another form, so a test that wants a second kind calls SetElementTypeByIndex
    // on Form instead.
    Form = MakeGOForm();
    Form->SetElementTypeByIndex(Kind);
    return Form->GrEForm;
  }
  // Asks the form anew on each call, so the result follows an added element, a kind change or
  // SetActiveData. Keep the pointer in a local to go on talking about an earlier element.
  TGraphicElement* Current() const { return Form->GrEForm->GE(); }
  graphics::TGraphicObject* Picture = nullptr;
  forms::TGOForm* Form = nullptr;
};

TEST_F(GraphicElementFormTest, ANewElementTakesTheChosenKindAtOnceWithItsMesh) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  ASSERT_EQ(Picture->GEList.Count(), 1);
  TGraphicElement* e = Picture->GEList[0];
  EXPECT_EQ(Current(), e);
  EXPECT_EQ(e->GrElementType(), TGrElementKind::BAR);
  EXPECT_EQ(gre->GEType(), TGrElementKind::BAR);
  EXPECT_NE(e->datelem, nullptr) << "the mesh is built at once";
  EXPECT_GT(e->datelem->FaceCount(), 0);
  EXPECT_EQ(MessagesShown(), 0) << "a new element asks nothing";
  // The kind number is also the index of the combo item. The same caption then has to appear as
  // the kind text, as the single tab and as the element's name.
  const std::string caption = gre->cbGETypeEx->Items()[TGrElementKind::BAR];
  EXPECT_EQ(gre->KindText(), caption);
  EXPECT_EQ(Tabs(gre), (std::vector<std::string>{caption}));
  EXPECT_EQ(e->Name(), caption);
  // The result is not needed here: SubForm itself fails the test when the current sub-form is of
  // another type.
  SubForm<forms::TBoxForm>(gre);
}

TEST_F(GraphicElementFormTest, BarEditsGiveABoxOfTheEditedSizes) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  auto* box = SubForm<forms::TBoxForm>(gre);
  // Counted after the element is made, so that only the steps of the three edits enter the
  // difference.
  const size_t before = Steps();
  Type(box, box->edA, "0.2");
  Type(box, box->edB, "0.4");
  // The fixture defines the identifier d as 2, so this height is 2 * 0.3 = 0.6, the top of the box
  // expected below.
  Type(box, box->edC, "d*0.3");
  EXPECT_EQ(Steps() - before, 3u) << "one undo step per accepted edit";
  // Points into the element's own variant, so it shows later edits without being fetched again. It
  // holds only as long as the element stays a bar, since another kind would replace the
  // alternative.
  auto* rec = std::get_if<graphics::IBarRec>(&Current()->inpelem);
  ASSERT_NE(rec, nullptr);
  // The record keeps the expression as typed, not its value 0.6, so the size can follow a later
  // change of d.
  EXPECT_EQ(rec->box[2], "d*0.3");
  // A x B x C about the element's axis, from its base up.
  ExpectBox(Extents(*Current()), TVector3(-0.1, -0.2, 0), TVector3(0.1, 0.2, 0.6), 1e-12);
  // A refused expression, typed as a person does, keeps the focus in its
  // edit, keeps the box and records nothing.
  ui::testing::ShowAndActivate(*Form);
  // Key strokes go to the focused control, so focus comes first. SelectAll makes the typed text
  // replace the old 0.2 instead of joining it, and the Tab tries to leave the edit, which is when
  // the expression is judged.
  ui::testing::FocusControl(*box->edA);
  box->edA->SelectAll();
  ui::testing::TypeText(*box->edA, "0.2+");
  ui::testing::PressKey(*box->edA, ui::VK_TAB);
  ui::testing::Settle();
  EXPECT_EQ(MessagesShown(), 1);
  EXPECT_TRUE(box->edA->Focused());
  EXPECT_EQ(box->edA->Text(), "0.2+");
  EXPECT_EQ(rec->box[0], "0.2");
  EXPECT_EQ(Steps() - before, 3u);
  ExpectBox(Extents(*Current()), TVector3(-0.1, -0.2, 0), TVector3(0.1, 0.2, 0.6), 1e-12);
}

TEST_F(GraphicElementFormTest, ConeAndEllipsoidEditsGiveTheirClosedFormBounds) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::CYLINDER);
  auto* cyl = SubForm<forms::TCylForm>(gre);
  Type(cyl, cyl->edA, "0.1");
  Type(cyl, cyl->edB, "0.05");
  Type(cyl, cyl->edH, "0.3");
  // A full cone: the lower base's circle of radius 0.1 bounds it sideways.
  ExpectBox(Extents(*Current()), TVector3(-0.1, -0.1, 0), TVector3(0.1, 0.1, 0.3), 1e-12);

  // Adds a second element and makes it current rather than converting the first. The sub-form
  // changes with it, so it is fetched again and cyl must not be used from here on.
  Form->SetElementTypeByIndex(TGrElementKind::ELLIPSOID);
  auto* eld = SubForm<forms::TEldForm>(gre);
  Type(eld, eld->edA, "0.1");
  Type(eld, eld->edB, "0.2");
  Type(eld, eld->edC, "0.3");
  // 41 meridians: every quarter turn is on the grid; the latitudes run
  // from -(pi/2 - 0.001) to pi/2 - 0.001 through the equator.
  eld->seMeridian->SetValue(41);
  // Setting the value alone does not store it: a spin edit is taken over when it is left, and this
  // call plays that part.
  eld->SpinEditExit(eld->seMeridian);
  EXPECT_EQ(std::get<graphics::IEldRec>(Current()->inpelem).nm, 41);
  // The last latitude stops 0.001 short of the pole, so the highest vertex is at 0.3 * sin(pi/2 -
  // 0.001) = 0.3 * cos(0.001). That is about 1.5e-7 below 0.3, far more than the tolerance of
  // 1e-12, so 0.3 itself would fail.
  const double top = 0.3 * std::cos(0.001);
  ExpectBox(Extents(*Current()), TVector3(-0.1, -0.2, -top), TVector3(0.1, 0.2, top), 1e-12);
}

TEST_F(GraphicElementFormTest, CylinderAnglesNeverStayEqualUnlessBothAreZero) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::CYLINDER);
  auto* cyl = SubForm<forms::TCylForm>(gre);
  Type(cyl, cyl->edA, "0.1");
  Type(cyl, cyl->edB, "0.1");
  Type(cyl, cyl->edH, "0.2");
  auto* rec = std::get_if<graphics::ICylRec>(&Current()->inpelem);
  ASSERT_NE(rec, nullptr);
  // The angles are entered one after the other, each judged against the one already stored. The
  // second 30 is the entry that makes the pair equal.
  cyl->seAngle1->SetValue(30);
  cyl->SpinEditExit(cyl->seAngle1);
  cyl->seAngle2->SetValue(30);
  cyl->SpinEditExit(cyl->seAngle2);
  EXPECT_EQ(rec->f1, 30);
  // The second angle is moved by 1e-10, so the sector from 30 to 30 keeps a tiny width instead of
  // none. The loop below then checks that no vertex of so thin a sector became infinite or NaN.
  EXPECT_EQ(rec->f2, 30 + 1e-10);
  ASSERT_NE(Current()->datelem, nullptr);
  for (const TVector3& v : Current()->datelem->apnt)
    for (int k = 1; k <= 3; ++k) EXPECT_TRUE(std::isfinite(v[k]));
  // SolidSet is a set of bits: 1 allows solid, 2 hollow and 4 the wire frame. So 2 is hollow
  // alone, 3 is solid or hollow, and 7 is all three.
  EXPECT_EQ(gre->SolidSet(), 2) << "an open sector is hollow only";
  EXPECT_EQ(Current()->SolidType, graphics::stCaved);
  EXPECT_FALSE(gre->rbSolid->Enabled());

  // After this step the pair is 0 and 30 + 1e-10, which differ. Only the next entry makes both
  // zero, the one equal pair that is stored as typed.
  cyl->seAngle1->SetValue(0);
  cyl->SpinEditExit(cyl->seAngle1);
  cyl->seAngle2->SetValue(0);
  cyl->SpinEditExit(cyl->seAngle2);
  EXPECT_EQ(rec->f1, 0);
  EXPECT_EQ(rec->f2, 0);
  // Angles 0 and 90 without closing: hollow only; a sector closing allows
  // solid again.
  cyl->seAngle2->SetValue(90);
  cyl->SpinEditExit(cyl->seAngle2);
  EXPECT_EQ(gre->SolidSet(), 2);
  // Item 1 is the sector closing. With the cut closed the body encloses a volume again, so bit 1
  // joins the set and 2 becomes 3.
  cyl->cbClosingStyle->SelectByUser(1);
  EXPECT_EQ(rec->Closing, graphics::ccsSector);
  EXPECT_EQ(gre->SolidSet(), 3);
  EXPECT_TRUE(gre->rbSolid->Enabled());

  // A kind whose sub-form names no solid types allows all three.
  cyl->cbClosingStyle->SelectByUser(0);
  // The set is narrowed to 2 before the kind changes, so the 7 that follows must come from the new
  // sub-form and cannot be left over from the cylinder.
  EXPECT_EQ(gre->SolidSet(), 2);
  Form->SetElementTypeByIndex(TGrElementKind::SPRING3D);
  EXPECT_EQ(gre->SolidSet(), 7);
  for (ui::TRadioButton* rb : {gre->rbSolid, gre->rbFlat, gre->rbWired}) EXPECT_TRUE(rb->Enabled());
}

TEST_F(GraphicElementFormTest, UntickingTheEllipseFillMovesItToTheWireFrame) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::ELLIPSE);
  auto* ell = SubForm<forms::TEllForm>(gre);
  EXPECT_TRUE(ell->cbFill->Checked());
  EXPECT_EQ(gre->SolidSet(), 2);
  EXPECT_EQ(Current()->SolidType, graphics::stCaved);
  const size_t before = Steps();
  // Without the fill the allowed set goes from hollow alone (2) to wire frame alone (4). The
  // element's stCaved is no longer in the set, so the form has to move the element and the radio
  // button to stWired as well.
  ui::testing::MouseClick(*ell->cbFill);
  EXPECT_EQ(std::get<graphics::IEllRec>(Current()->inpelem).fill, 0);
  EXPECT_EQ(gre->SolidSet(), 4);
  EXPECT_EQ(Current()->SolidType, graphics::stWired);
  EXPECT_TRUE(gre->rbWired->Checked());
  // The click changes both the fill and the solid type. Only that the step count grew is required,
  // not by how many.
  EXPECT_GT(Steps(), before);
}

TEST_F(GraphicElementFormTest, TypingASpringCoilCountChangesNothingUntilTheEditIsLeft) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::SPRING);
  auto* spr = SubForm<forms::TSprForm>(gre);
  // A reference into the live record, while coils below is a copy of the old count. Comparing the
  // two shows whether typing wrote anything.
  auto& rec = std::get<graphics::ISprRec>(Current()->inpelem);
  const int32_t coils = rec.n;
  spr->seN->SetValue(12);
  // The notice sent while the user is still typing. On the way to 12 the field passes through 1,
  // and a spring of one coil must not be stored or built in between.
  spr->SpinEditChanged(spr->seN);
  EXPECT_EQ(rec.n, coils);
  spr->SpinEditExit(spr->seN);
  EXPECT_EQ(rec.n, 12);
  EXPECT_EQ(gre->SolidSet(), 4);
}

TEST_F(GraphicElementFormTest, ADeclinedKindChangeLeavesTheElementUntouched) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  auto* box = SubForm<forms::TBoxForm>(gre);
  Type(box, box->edA, "0.3");
  // The whole element as text, so one comparison covers the kind, the sizes and everything else
  // that is saved.
  const std::string record = Current()->SaveAsString();
  const size_t steps = Steps();
  // The answer is queued before the combo is touched, because the question is asked and answered
  // inside SelectByUser.
  Messages.Answers.push_back({platform::mrNo, false});
  gre->cbGETypeEx->SelectByUser(TGrElementKind::ELLIPSOID);
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(720));
  EXPECT_EQ(Current()->SaveAsString(), record);
  // SelectByUser has already moved the combo to the ellipsoid by the time the question comes, so a
  // refusal has to put the item back, or the combo and the element would disagree.
  EXPECT_EQ(gre->cbGETypeEx->ItemIndex(), TGrElementKind::BAR);
  EXPECT_EQ(gre->GEType(), TGrElementKind::BAR);
  EXPECT_EQ(Steps(), steps);
  SubForm<forms::TBoxForm>(gre);

  Messages.Answers.push_back({platform::mrYes, false});
  gre->cbGETypeEx->SelectByUser(TGrElementKind::ELLIPSOID);
  EXPECT_EQ(Current()->GrElementType(), TGrElementKind::ELLIPSOID);
  EXPECT_NE(Current()->datelem, nullptr);
  SubForm<forms::TEldForm>(gre);
  EXPECT_EQ(Steps(), steps + 1);
  // The step keeps the element as it was before the change, which is what undo needs: the record
  // says bar although the element is now an ellipsoid. Lower case makes the search independent of
  // how the record spells it.
  EXPECT_NE(LowerCase(Editor->Steps.back().Record).find("type=bar"), std::string::npos) << Editor->Steps.back().Record;
}

TEST_F(GraphicElementFormTest, AnASCElementShowsASCWithoutAComboItem) {
  // The kind combo has no item for this kind, so the element is added in code before the form is
  // made.
  TGraphicElement* e = AddGE(Picture, TGrElementKind::ASC);
  Form = MakeGOForm();
  forms::TGrEForm* gre = Form->GrEForm;
  EXPECT_EQ(gre->GE(), e);
  // No item is selected, so the form has to take the kind's text from somewhere other than the
  // combo.
  EXPECT_EQ(gre->cbGETypeEx->ItemIndex(), -1);
  EXPECT_EQ(gre->KindText(), "ASC");
  EXPECT_EQ(Tabs(gre), (std::vector<std::string>{"ASC"}));
  EXPECT_EQ(gre->GetChildType(0), 18);
  EXPECT_NE(dynamic_cast<forms::TASCForm*>(gre->CurrentForm), nullptr) << "the mesh sub-form";
}

TEST_F(GraphicElementFormTest, MaterialItemsFollowTheDensityAndItemZeroKeepsIt) {
  // A density close to a listed material gives that material's item and one between two materials
  // gives 0. For example 2790 is still item 2 while 2810 is not, and 8100 falls between items 3
  // and 4.
  struct Case {
    double density;
    int item;
  } cases[] = {{780, 1},  {979, 1},  {581, 1},  {2700, 2}, {2790, 2}, {2810, 0},
               {7750, 3}, {8230, 4}, {8150, 4}, {8100, 0}, {0, 0}};
  for (const Case& c : cases) EXPECT_EQ(forms::MaterialItemOfDensity(c.density), c.item) << c.density;

  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  // The density is written past the form, so SetCurrentDensityText is called to bring the combo in
  // line with the element.
  Current()->Density = 2790;
  gre->SetCurrentDensityText();
  EXPECT_EQ(gre->cbMaterial->ItemIndex(), 2);
  Current()->Density = 2810;
  gre->SetCurrentDensityText();
  EXPECT_EQ(gre->cbMaterial->ItemIndex(), 0);
  // Item 0 stands for no listed material and must leave the density at 2810. Item 3 brings its own
  // density and replaces it with 7800.
  gre->ceDensity->SetValue(2810);
  gre->cbMaterial->SelectByUser(0);
  EXPECT_EQ(Current()->Density, 2810);
  gre->cbMaterial->SelectByUser(3);
  EXPECT_EQ(Current()->Density, 7800);
}

TEST_F(GraphicElementFormTest, LineWidthBelowOneBecomesOne) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  // Starts from 3, so the 1 expected at the end must come from the edit and cannot be the width
  // the element began with.
  Current()->LineWidth = 3;
  gre->seLineWidth->SetValue(0);
  gre->SpinEditExit(gre->seLineWidth);
  EXPECT_EQ(gre->seLineWidth->Value(), 1);
  EXPECT_EQ(Current()->LineWidth, 1);
}

TEST_F(GraphicElementFormTest, StandardColoursSetDiffuseAndSpecularAndAssignToAllReachesEveryElement) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  // One element: the right button opens no menu.
  gre->AssignTag = 7;
  gre->PanelColorMouseDown(gre->PanelSpecular, ui::mbRight, {}, 1, 1);
  EXPECT_EQ(gre->AssignTag, 7);

  gre->cbStdColors->SelectByUser(3);
  // A reference to the material of the element that is current now. It keeps naming the first
  // element after the second one is added, and the last checks rely on that.
  const graphics::TGLColor& d = Current()->Material.Diffuse;
  EXPECT_FLOAT_EQ(d[0], 0.72f);
  EXPECT_FLOAT_EQ(d[1], 0.45f);
  EXPECT_FLOAT_EQ(d[2], 0.20f);
  EXPECT_EQ(Current()->Material.Specular, Current()->Material.Diffuse);
  EXPECT_EQ(uint32_t(gre->PanelDiffuse->Color()), graphics::GLColorToColor(d));
  TGraphicElement* first = Current();

  Form->SetElementTypeByIndex(TGrElementKind::ELLIPSOID);
  EXPECT_NE(Current(), first);
  // The two elements must start with different colours, or the assignments below would pass
  // without doing anything.
  EXPECT_NE(Current()->Material.Diffuse, first->Material.Diffuse);
  // The menu of a colour panel assigns that panel's colour only.
  const graphics::TGLColor ownDiffuse = Current()->Material.Diffuse;
  gre->PanelSpecular->SetColor(ui::RGBColor(10, 20, 30));
  // Sets what a right click on the specular panel would leave behind, so the menu item can be
  // clicked directly. Tag 2 selects the specular colour, so both elements take 10, 20, 30 and keep
  // their own diffuse colour.
  gre->AssignTag = 2;
  gre->miAssignToAll->Click();
  // Compared as packed integer colours, since 10, 20 and 30 pass through float components on the
  // way.
  EXPECT_EQ(graphics::GLColorToColor(first->Material.Specular), uint32_t(ui::RGBColor(10, 20, 30)));
  EXPECT_EQ(graphics::GLColorToColor(Current()->Material.Specular), uint32_t(ui::RGBColor(10, 20, 30)));
  EXPECT_EQ(Current()->Material.Diffuse, ownDiffuse);
  // The button copies from the current element, so the first is made current. Its specular colour
  // already equals the second's after the menu click, so the diffuse check is the one that shows
  // the button's work.
  gre->SetActiveData(0);
  ui::testing::MouseClick(*gre->btnAssignColorToAll);
  EXPECT_EQ(graphics::GLColorToColor(Picture->GEList[1]->Material.Diffuse), graphics::GLColorToColor(d));
  EXPECT_EQ(graphics::GLColorToColor(Picture->GEList[1]->Material.Specular),
            graphics::GLColorToColor(first->Material.Specular));
}

TEST_F(GraphicElementFormTest, ThePositionPageMovesTheElementAndCopiesItsPlacement) {
  forms::TGrEForm* gre = NewElement(TGrElementKind::BAR);
  forms::TPositionForm* pos = gre->PositionForm;
  const size_t steps = Steps();
  Type(pos, pos->edTranslZ, "1.5");
  pos->cbRot1->SelectByUser(1);
  Type(pos, pos->edAngle1, "90");
  EXPECT_EQ(Steps(), steps + 3);
  // Combo item 1 stores axis 2, the y axis. The turn takes (x, y, z) to (z, y, -x), so the height
  // 0 to 0.5 runs along x, and the width of -0.25 to 0.25 lies along z, shifted by 1.5 to 1.25 to
  // 1.75.
  EXPECT_EQ(Current()->ElementPosition->Axes[1], 2);
  // The bar of 0.5 stands on its base; turned about y its height runs along x.
  ExpectBox(Extents(*Current()), TVector3(0, -0.25, 1.25), TVector3(0.5, 0.25, 1.75), 1e-12);

  gre->miGetPositionOrientation->Click();
  TStringList lines;
  lines.SetText(ui::Clipboard().AsText());
  ASSERT_EQ(lines.Count(), 10);
  const char* labels[10] = {"Положение:", "  X=", "  Y=", "  Z=", "", "Кватернион:", "  X=", "  Y=", "  Z=", "  W="};
  // Shift (0, 0, 1.5); a turn by 90 degrees about y: (0, sin 45, 0, cos 45).
  const double values[10] = {0, 0, 0, 1.5, 0, 0, 0, std::sqrt(0.5), 0, std::sqrt(0.5)};
  for (int i = 0; i < 10; ++i) {
    const std::string line = lines[i];
    ASSERT_EQ(line.substr(0, std::string(labels[i]).size()), labels[i]) << line;
    // The two headings and the blank line between them carry no number, and std::stod would throw
    // on them.
    if (i == 0 || i == 4 || i == 5) {
      EXPECT_EQ(line, labels[i]);
      continue;
    }
    const std::string number = line.substr(std::string(labels[i]).size());
    // The tolerance asks for full double precision in the text: sqrt(0.5) written as 0.707107
    // would miss by about 2e-7. The comma check below holds the decimal sign to a point whatever
    // the locale.
    EXPECT_NEAR(std::stod(number), values[i], 1e-15) << line;
    EXPECT_EQ(number.find(','), std::string::npos);
  }
  EXPECT_EQ(lines[3], "  Z=1.5");
}

TEST_F(GraphicElementFormTest, DisplaySwitchesStretchKeysAndPagesFollowTheElement) {
  // Set before the form is made, so the stretch panel is already right when the first element is
  // shown.
  Picture->goForBiLink = true;
  TGraphicElement* spring = AddGE(Picture, TGrElementKind::SPRING);
  TGraphicElement* bar = AddGE(Picture, TGrElementKind::BAR);
  Form = MakeGOForm();
  forms::TGrEForm* gre = Form->GrEForm;
  ASSERT_EQ(Current(), spring);
  // The stretch keys of a two-body picture; "верх" only with "не растягивать".
  EXPECT_TRUE(gre->PanelForStretchKey->Visible());
  EXPECT_FALSE(gre->chkTop->Visible());
  ui::testing::MouseClick(*gre->chkNotStretch);
  EXPECT_TRUE(spring->CannotStretch);
  EXPECT_TRUE(gre->chkTop->Visible());
  ui::testing::MouseClick(*gre->chkTop);
  EXPECT_TRUE(spring->OnTop);
  // Clearing the wire frame keeps a spring's own wire drawing.
  spring->hWired = true;
  ui::testing::MouseClick(*gre->chkWired);
  EXPECT_TRUE(spring->fWired);
  ui::testing::MouseClick(*gre->chkWired);
  EXPECT_FALSE(spring->fWired);
  EXPECT_TRUE(spring->hWired);
  ui::testing::MouseClick(*gre->chkHide);
  EXPECT_TRUE(spring->Hide);
  gre->rgVisibleSide->Buttons(2)->Click();
  EXPECT_EQ(spring->fGLVisibleSide, graphics::vsBack);

  gre->SetActiveData(1);
  ASSERT_EQ(Current(), bar);
  // The spring has this switch on, so an unticked box shows that the controls were loaded again
  // from the bar.
  EXPECT_FALSE(gre->chkNotStretch->Checked());
  EXPECT_FALSE(gre->chkTop->Visible());
  bar->hWired = true;
  ui::testing::MouseClick(*gre->chkWired);
  ui::testing::MouseClick(*gre->chkWired);
  EXPECT_FALSE(bar->hWired) << "other kinds lose the wire drawing with the switch";
  // Textures are for polygons only; the outer normals for Z-surfaces only.
  EXPECT_FALSE(gre->tsTexture->TabVisible());
  EXPECT_FALSE(gre->tsExternalNormal->TabVisible());
  // Picture is object 0, so body A now uses it as its contact surface. Selecting element 0
  // afterwards makes the element form set up its pages again with this in force.
  A->SetContactGOIndex(0);
  A->ContactGOType = model::cmZSurface;
  gre->SetActiveData(0);
  EXPECT_TRUE(gre->tsExternalNormal->TabVisible());
  gre->pcGE->SelectByUser(gre->tsExternalNormal->PageIndex());
  EXPECT_TRUE(graphics::ExternalNormalDisplay);
  gre->pcGE->SelectByUser(gre->tsColors->PageIndex());
  // The flag is global and follows the page. Leaving the page must clear it, or it would stay on
  // for whatever is drawn next.
  EXPECT_FALSE(graphics::ExternalNormalDisplay);
  // Nothing of this asked a question.
  EXPECT_EQ(MessagesShown(), 0);
}

// An editor whose 3D view draws only the element shown.
class TElementViewEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  bool GetDrawFull() const override { return false; }
};

TEST_F(GraphicElementFormTest, AnElementPickedInTheViewBecomesTheCurrentOne) {
  TGraphicElement* first = AddGE(Picture, TGrElementKind::BAR);
  TGraphicElement* second = AddGE(Picture, TGrElementKind::ELLIPSOID);
  std::vector<TObject*> passed;
  // Installed before the form is made, because the form puts its own handler in front and passes
  // on what it does not use.
  Model.OnShowActiveElement = [&](TObject* e) { passed.push_back(e); };
  auto* view = new TElementViewEditor(&Model);
  // Made on this editor directly, since MakeGOForm would use the fixture's own editor.
  auto* form = new forms::TGOForm(view);
  form->ReplaceData(&Model.GOList);
  forms::TGrEForm* gre = form->GrEForm;
  ASSERT_EQ(gre->GE(), first);
  Model.SetActiveElement(second);
  EXPECT_EQ(gre->GE(), second);
  EXPECT_EQ(gre->tcDataList->TabIndex(), 1);
  EXPECT_TRUE(passed.empty());
  // The current element and elements of other lists go to the handler
  // that was there before.
  Model.SetActiveElement(second);
  Model.SetActiveElement(A);
  EXPECT_EQ(passed, (std::vector<TObject*>{second, A}));
  EXPECT_TRUE(view->Steps.empty()) << "showing is no change";
  // The form goes with its view and has to restore the earlier handler on the way.
  delete view;
  // The form gave the handler back.
  Model.SetActiveElement(first);
  // The first element is in the form's list and was not current, so a form still attached would
  // have taken it. The third entry therefore shows that the handler is back.
  EXPECT_EQ(passed.size(), 3u);
  // The lambda refers to the local vector, so it must be removed before the test returns and the
  // vector is gone.
  Model.OnShowActiveElement = nullptr;
}

TEST(FirstFreeNumberedNameTest, TakesTheSmallestFreeNumber) {
  TStringList names;
  EXPECT_EQ(forms::FirstFreeNumberedName("Object", names), "Object0");
  names.Add("Object0");
  names.Add("Object1");
  EXPECT_EQ(forms::FirstFreeNumberedName("Object", names), "Object2");
  names.Clear();
  names.Add("object0");
  // object0 blocks Object0 because the list ignores case. Number 1 is then the lowest gap,
  // although 2 is taken: the search does not continue from the highest number.
  names.Add("Object2");
  EXPECT_EQ(forms::FirstFreeNumberedName("Object", names), "Object1") << "the list's case rule decides";
}

TEST_F(GraphicElementFormTest, PicturesOfEveryKindAndPage) {
  Form = MakeGOForm();
  Form->SetCaption("Graphic object");
  // Each pass adds an element, so afterwards an element's index in the list equals its kind. That
  // is why SetActiveData(0) below shows an element of kind 0.
  for (int kind = 0; kind <= TGrElementKind::GO; ++kind) {
    Form->SetElementTypeByIndex(kind);
    EXPECT_EQ(Form->GrEForm->GEType(), kind);
    const std::string path = ui::testing::RenderToPng(*Form, "forms_graphic_element_kind_" + std::to_string(kind));
    ASSERT_FALSE(path.empty());
  }
  forms::TGrEForm* gre = Form->GrEForm;
  // The polygon shows every page once the picture is a Z-surface of a body.
  A->SetContactGOIndex(0);
  A->ContactGOType = model::cmZSurface;
  gre->SetActiveData(2);
  gre->SetActiveData(0);
  for (int page = 1; page < gre->pcGE->PageCount(); ++page) {
    EXPECT_TRUE(gre->pcGE->Pages(page)->TabVisible()) << page;
    gre->pcGE->SetActivePageIndex(page);
    const std::string path = ui::testing::RenderToPng(*Form, "forms_graphic_element_page_" + std::to_string(page));
    // file_size throws when the file is missing, and the lower limit turns down a picture that is
    // hardly more than a header.
    EXPECT_GT(std::filesystem::file_size(path), 1000u);
  }
  gre->pcGE->SetActivePageIndex(0);
  Form->PageControl1->SetActivePageIndex(1);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_object_position").empty());
  Form->PageControl1->SetActivePageIndex(0);
  // The length page has no visible tab until the object is switched to two bodies, so the button
  // is clicked before that page is drawn.
  Form->tbtnGoForBilink->Click();
  Form->PageControl1->SetActivePageIndex(2);
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "forms_graphic_object_two_body").empty());
}

}  // namespace
}  // namespace zq::testing
