// The curves page of the object page: a person adds a space curve, chooses
// its type, its locked ends and the number of points of its picture, and
// types its coordinate expressions.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "model/elements/Identifiers.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "shell/tools/CurveSymEditor.h"
#include "forms/graphics/PositionForm.h"
#include "graphics/GraphicElement.h"
#include "graphics/CurvePictures.h"
#include "graphics/GraphicObject.h"
#include "forms/joints/JointFormServices.h"
#include "model/bodies/Body.h"
#include "model/elements/SpaceCurve.h"
#include "platform/FileDialogs.h"
#include "model/object/ZQMBSObject.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "shell/editor/CurveForm.h"
#include "views/InpAnimationWindow.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

class CurvesPage : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Model.SetName("Track");
    Editor = std::make_unique<TZQWizardForm>(nullptr);
    Editor->SetBounds(0, 0, 900, 640);
    Editor->DockPanelR->SetWidth(360);
    Editor->SetWizardProject(&Model);
    Editor->SetWActiveTab(0);
    Page = dynamic_cast<TMBSObjParamForm*>(Editor->DataFormSet[0]);
    ASSERT_NE(Page, nullptr);
    ASSERT_NE(Page->CurveForm, nullptr);
    Curves = Page->CurveForm;
    Page->PageControl1->SetActivePage(Page->tsCurves);
    Page->PageControl1Change(Page->PageControl1);
    Model.SetModified(false);
  }
  void TearDown() override {
    Editor->SetWizardProject(nullptr);
    Editor.reset();
    ShellTest::TearDown();
  }
  model::TZQCurve* AddCurve() {
    Curves->btnAddClick(Curves->tbtnAdd);
    return Curves->CurrentCurve();
  }
  void TypeNPoints(const std::string& Text) {
    Curves->edNPoints->SetText(Text);
    Curves->edNPointsExit(Curves->edNPoints);
  }
  void ChooseType(int Index) {
    Curves->cbCurveType->SetItemIndex(Index);
    Curves->cbCurveTypeClick(Curves->cbCurveType);
  }
  // Types Text into an expression edit of the embedded form as a person
  // would: entering, the text, leaving.
  void TypeExpression(TCurveExpressionForm* Form, base::TZqEdit* Edit, const std::string& Text) {
    Form->edExprEnter(Edit);
    Edit->SetText(Text);
    Form->edConstExprExit(Edit);
  }
  TCurveExpressionForm* ExpressionForm() const { return dynamic_cast<TCurveExpressionForm*>(Curves->CurrentForm); }
  // The model's node of the curves: the first node of the object page's
  // group, captioned "Кривые".
  ui::TTreeNode* CurvesNode() const {
    ui::TTreeNode* group = Editor->GroupNode(0);
    ui::TTreeNode* node = group && group->Count() > 0 ? group->Item(0) : nullptr;
    return node && node->Text() == "Кривые" ? node : nullptr;
  }
  std::vector<std::string> ChildCaptions(ui::TTreeNode* Node) const {
    std::vector<std::string> v;
    for (int i = 0; Node && i < Node->Count(); ++i) v.push_back(Node->Item(i)->Text());
    return v;
  }
  // The circle of radius 2 round the origin, once round: a closed curve.
  void MakeCircle(model::TZQCurve* c) {
    auto* d = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
    ASSERT_NE(d, nullptr);
    d->X = "2*cos(p)";
    d->Y = "2*sin(p)";
    d->Z = "0";
    d->SetPMin("0");
    d->SetPMax("2*pi");
    c->Refresh();
  }
  model::TZQMBSObject Model;
  std::unique_ptr<TZQWizardForm> Editor;
  TMBSObjParamForm* Page = nullptr;
  TCurveForm* Curves = nullptr;
};

TEST_F(CurvesPage, TheCurvesPageIsShownAndANewCurveIsAnExpressionWith500PointsAndBothEndsLocked) {
  EXPECT_TRUE(Page->tsCurves->TabVisible());
  EXPECT_EQ(Page->tsCurves->Caption(), "Кривые");
  EXPECT_FALSE(Curves->PanelForType->Visible());
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], c);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_TRUE(Curves->PanelForType->Visible());
  EXPECT_EQ(Curves->cbCurveType->Text(), "Выражение");
  EXPECT_EQ(Curves->edNPoints->Text(), "500");
  EXPECT_TRUE(Curves->chkLockedLeft->Checked());
  EXPECT_TRUE(Curves->chkLockedRight->Checked());
  EXPECT_NE(ExpressionForm(), nullptr);
  EXPECT_EQ(Curves->PageControl1->ActivePage(), Curves->tsData);
  EXPECT_EQ(Curves->tsPosition->Caption(), "Положение");
  EXPECT_EQ(Curves->tsData->Caption(), "Описание");
  EXPECT_EQ(Curves->PositionForm->Position(), c->sPosition.get());
}

TEST_F(CurvesPage, ThePointCountTakesItsMagnitudeAtLeastTwoAndAWordGivesTheMessageAndChangesNothing) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  struct Case {
    const char* Typed;
    int Points;
    const char* Shown;
  };
  const Case cases[] = {{"0", 2, "2"}, {"1", 2, "2"}, {"-1", 2, "2"}, {"-5", 5, "-5"}, {"40", 40, "40"}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Typed);
    TypeNPoints(k.Typed);
    EXPECT_EQ(c->NPointsGO(), k.Points);
    EXPECT_EQ(Curves->edNPoints->Text(), k.Shown);
  }
  EXPECT_TRUE(Messages.Requests.empty());
  Model.SetModified(false);
  for (const char* word : {"many", "12.5", ""}) {
    SCOPED_TRACE(word);
    Messages.Requests.clear();
    TypeNPoints(word);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(682));
    EXPECT_EQ(c->NPointsGO(), 40);
    EXPECT_EQ(Curves->edNPoints->Text(), word);
  }
  EXPECT_FALSE(Model.Modified());
}

// A plane point curve is edited in the symbolic curve editor: one curve,
// every segment kind, equal scales, the model's identifiers; accepted, the
// curve takes the edited nodes with their computed values.
TEST_F(CurvesPage, APlanePointCurveIsEditedInTheSymbolicEditor) {
  Model.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  ChooseType(1);
  ASSERT_EQ(c->CurveType(), model::ct2DPoints);
  auto* form = dynamic_cast<TCurve2DPointsForm*>(Curves->CurrentForm);
  ASSERT_NE(form, nullptr);
  auto* data = form->Data();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(form->Label11->Caption(), "Кривая");
  EXPECT_EQ(form->ComboEdit1->Text(), base::LocalisedStrings(722));
  EXPECT_EQ(form->ComboEdit1->Hint(), "Щелкните на кнопке для ввода/модификации  замкнутого профиля");

  ui::TScriptedResponder r;
  // Cancelled: nothing changes.
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& e = dynamic_cast<TCurveSymEditorFrm&>(f);
    e.ContinuumList()->GetItem(0)->SetModified(false);
    e.fGrWin->SetModified(false);
    e.btnCancel->Click();
  });
  Model.SetModified(false);
  form->ComboEdit1->ButtonClick();
  EXPECT_EQ(data->Curve->Count(), 0);
  EXPECT_FALSE(Model.Modified());

  bool square = false, multi = true, allKinds = false;
  std::string caption;
  model::TZQCustomObject* owner = nullptr;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& e = dynamic_cast<TCurveSymEditorFrm&>(f);
    square = e.fGrWin->Square();
    multi = e.MultiCurves();
    allKinds = e.CurveSet() == curves::TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline,
                                                 curves::ctCircle, curves::ctSpline1};
    caption = e.Caption();
    owner = e.DataOwner;
    e.AddPointClick(nullptr);
    e.vsTree->CommitText(e.vsTree->Root(0)->Child(1), curvedata::pcX, "a*2");
    e.vsTree->CommitText(e.vsTree->Root(0)->Child(1), curvedata::pcY, "a - 1");
    e.btnAccept->Click();
  });
  form->ComboEdit1->ButtonClick();
  EXPECT_TRUE(square);
  EXPECT_FALSE(multi);
  EXPECT_TRUE(allKinds);
  EXPECT_EQ(owner, &Model);
  EXPECT_GE(caption.size(), std::string(" - Кривая").size());
  EXPECT_EQ(caption.substr(caption.size() - std::string(" - Кривая").size()), " - Кривая");
  ASSERT_EQ(data->Curve->Count(), 2);
  curves::TCurve* p = data->Curve->GetItem(1);
  EXPECT_EQ(p->SymbolicX(), "a*2");
  EXPECT_DOUBLE_EQ(p->X(), 6.0);
  EXPECT_DOUBLE_EQ(p->Y(), 2.0);
  EXPECT_EQ(form->ComboEdit1->Text(), Format(base::LocalisedStrings(667), {"2"}));
  EXPECT_TRUE(Model.Modified());
  // The element's points follow: its end is the node at (6, 2, 0).
  const numerics::TVector3 end = data->GetCurvePoint(data->GetPMaxValue());
  EXPECT_NEAR(end._[1], 6.0, 1e-9);
  EXPECT_NEAR(end._[2], 2.0, 1e-9);
}

TEST_F(CurvesPage, ATypeChoiceChangesTheCurvesDataOnlyWhileTheCurvesPageIsActive) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  Model.SetModified(false);
  Curves->CanOperate = false;
  ChooseType(3);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_EQ(Curves->cbCurveType->ItemIndex(), 0);
  EXPECT_FALSE(Model.Modified());

  Curves->CanOperate = true;
  ChooseType(3);
  EXPECT_EQ(c->CurveType(), model::ct3DSpline);
  EXPECT_NE(dynamic_cast<model::TZQCurve3DSpline*>(c->CurveData.get()), nullptr);
  EXPECT_EQ(Curves->LCurveType(), model::ct3DSpline);
  EXPECT_EQ(ExpressionForm(), nullptr);
  EXPECT_TRUE(Model.Modified());
  // Back to an expression: the expression form is embedded again.
  ChooseType(0);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  EXPECT_NE(ExpressionForm(), nullptr);
  // No selection returns the box to the shown type.
  ChooseType(-1);
  EXPECT_EQ(Curves->cbCurveType->ItemIndex(), 0);
  EXPECT_EQ(c->CurveType(), model::ctExpression);
  // Leaving the page stops type choices again.
  bool allow = true;
  Page->PageControl1Changing(Page->PageControl1, allow);
  EXPECT_FALSE(Curves->CanOperate);
}

TEST_F(CurvesPage, ShowingACurveOfTheSameTypeKeepsTheEmbeddedFormAndMarksNothing) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second && first != second);
  second->LockedLeft = false;
  Model.SetModified(false);
  forms::TDataForm* embedded = Curves->CurrentForm;
  Curves->SetLDataIndex(0);
  EXPECT_EQ(Curves->CurrentCurve(), first);
  EXPECT_EQ(Curves->CurrentForm, embedded);
  EXPECT_TRUE(Curves->chkLockedLeft->Checked());
  Curves->SetLDataIndex(1);
  EXPECT_EQ(Curves->CurrentCurve(), second);
  EXPECT_EQ(Curves->CurrentForm, embedded);
  EXPECT_EQ(Curves->CurrentForm->cData(), second->CurveData.get());
  EXPECT_FALSE(Curves->chkLockedLeft->Checked());
  EXPECT_FALSE(Model.Modified());
  EXPECT_EQ(Model.CurveList.Tag, 1);
}

TEST_F(CurvesPage, TheLockedEndsFollowTheBoxesAndAreHiddenForAClosedCurve) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  Model.SetModified(false);
  Curves->chkLockedRight->SetChecked(false);
  Curves->chkLockedClick(Curves->chkLockedRight);
  EXPECT_FALSE(c->LockedRight);
  EXPECT_TRUE(c->LockedLeft);
  EXPECT_TRUE(Model.Modified());
  // A box that already agrees with the curve changes nothing.
  Model.SetModified(false);
  Curves->chkLockedClick(Curves->chkLockedLeft);
  EXPECT_FALSE(Model.Modified());

  // A half circle is open, the full circle closed.
  MakeCircle(c);
  dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get())->SetPMax("pi");
  c->Refresh();
  Curves->SetDataModification(true);
  ASSERT_FALSE(c->Closed());
  EXPECT_TRUE(Curves->PanelForLockedEnds->Visible());
  MakeCircle(c);
  ASSERT_TRUE(c->Closed());
  Curves->SetDataModification(true);
  EXPECT_FALSE(Curves->PanelForLockedEnds->Visible());
}

// Every stored change of a curve's data is one undo step of the curve:
// undoing it gives the curve the data it had, redoing the new data again.
TEST_F(CurvesPage, AnEditOfACurvesDataIsOneUndoStepOfTheCurve) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  TCurveExpressionForm* form = ExpressionForm();
  ASSERT_NE(form, nullptr);
  TypeExpression(form, form->edX, "3*cos(p)");
  const int steps = Model.UndoList->Count();
  TypeExpression(form, form->edX, "4*cos(p)");
  ASSERT_EQ(Model.UndoList->Count(), steps + 1);
  auto data = [&] { return dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get()); };
  ASSERT_NE(data(), nullptr);
  EXPECT_EQ(data()->X, "4*cos(p)");
  Editor->MakeUnDo(true, 1);
  ASSERT_NE(data(), nullptr);
  EXPECT_EQ(data()->X, "3*cos(p)");
  EXPECT_EQ(Model.CurveList[0], c);
  Editor->MakeUnDo(false, 1);
  ASSERT_NE(data(), nullptr);
  EXPECT_EQ(data()->X, "4*cos(p)");
}

TEST_F(CurvesPage, TheExpressionFormStoresCheckedCoordinatesAndKeepsAnInvalidOneOut) {
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  TCurveExpressionForm* form = ExpressionForm();
  ASSERT_NE(form, nullptr);
  TypeExpression(form, form->edX, "3*cos(p)");
  TypeExpression(form, form->edY, "3*sin(p)");
  TypeExpression(form, form->edZ, "0.5*p");
  TypeExpression(form, form->edPMax, "pi");
  auto* d = dynamic_cast<model::TZQCurveExpression*>(c->CurveData.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->X, "3*cos(p)");
  EXPECT_EQ(d->Z, "0.5*p");
  EXPECT_EQ(d->PMax(), "pi");
  // The helix (3 cos p, 3 sin p, p/2) at p = pi/2.
  const numerics::TVector3 r = c->GetCurvePoint(M_PI / 2);
  EXPECT_NEAR(r[1], 0.0, 1e-9);
  EXPECT_NEAR(r[2], 3.0, 1e-9);
  EXPECT_NEAR(r[3], M_PI / 4, 1e-9);
  EXPECT_TRUE(Model.Modified());

  Model.SetModified(false);
  TypeExpression(form, form->edY, "3*sin(p");
  EXPECT_EQ(d->Y, "3*sin(p)");
  EXPECT_FALSE(Model.Modified());
}

TEST_F(CurvesPage, DeletingACurveFromTheObjectPageClearsThePictureThatFollowedIt) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second);
  // A profiled picture element whose axis follows the second curve.
  auto* go = new graphics::TGraphicObject(&Model);
  go->SetName("Rail");
  Model.GOList.Add(go);
  auto* ge = new graphics::TGraphicElement(&Model);
  ge->SetGrElementType(graphics::TGrElementKind::PROFILED);
  go->GEList.Add(ge);
  auto& profile = std::get<graphics::IprfRec>(ge->inpelem);
  profile.AxisType = graphics::atCurve3D;
  profile.Curve = second;
  // The object page's delete command asks first; Yes deletes.
  Messages.Answers.push_back({platform::mrYes, false});
  Page->ElementDeleteClick(Page);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], first);
  EXPECT_EQ(Curves->CurrentCurve(), first);
  EXPECT_EQ(profile.Curve, nullptr);
  EXPECT_TRUE(Model.Modified());
}

// The model's node (the object page's group, element 0) has one child per
// curve, in list order, captioned with the curve's name and pictured by its
// type; the children follow adds, renames and deletes, and showing a curve
// chooses its child while the model's node is open or a child is chosen.
TEST_F(CurvesPage, TheModelNodesChildrenFollowTheCurvesAddedRenamedAndDeleted) {
  // The curves' node of the model's group.
  ui::TTreeNode* node = CurvesNode();
  ASSERT_NE(node, nullptr);
  const auto captions = [&] {
    std::vector<std::string> v;
    for (int i = 0; i < node->Count(); ++i) v.push_back(node->Item(i)->Text());
    return v;
  };
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(captions(), (std::vector<std::string>{first->Name(), second->Name()}));
  EXPECT_EQ(node->Item(0)->ImageIndex(), 206);  // a new curve is an expression curve
  // The second becomes a 3D point curve: its child's picture follows.
  ChooseType(2);
  ASSERT_EQ(second->CurveType(), model::ct3DPoints);
  EXPECT_EQ(node->Item(1)->ImageIndex(), 161);
  // A rename through the name edit.
  Curves->edName->SetText("Rail");
  Curves->edNameExit(Curves->edName);
  ASSERT_EQ(second->Name(), "Rail");
  EXPECT_EQ(captions(), (std::vector<std::string>{first->Name(), "Rail"}));
  // Showing a curve chooses its child: from the open model node and from a
  // chosen sibling.
  node->SetExpanded(true);
  Editor->ObjectView->SetSelected(node);
  Curves->SetLDataIndex(0);
  EXPECT_EQ(Editor->ObjectView->Selected(), node->Item(0));
  Curves->SetLDataIndex(1);
  EXPECT_EQ(Editor->ObjectView->Selected(), node->Item(1));
  // Choices the tree cannot follow change nothing.
  Editor->TreeSelectChild(-1);
  Editor->TreeSelectChild(2);
  EXPECT_EQ(Editor->ObjectView->Selected(), node->Item(1));
  // A delete through the object page leaves one child.
  Messages.Answers.push_back({platform::mrYes, false});
  Page->ElementDeleteClick(Page);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(captions(), (std::vector<std::string>{first->Name()}));
}

// The tree's child operation on its own: children appended, renamed,
// repictured and removed from the end; none for an empty or no list; a
// group or element that does not exist changes nothing.
TEST_F(CurvesPage, TheTreeMakesAnElementsChildrenMatchTheListItIsGiven) {
  ui::TTreeNode* node = CurvesNode();
  ASSERT_NE(node, nullptr);
  using TList = std::vector<std::pair<std::string, int>>;
  const auto shown = [&] {
    TList v;
    for (int i = 0; i < node->Count(); ++i) v.emplace_back(node->Item(i)->Text(), node->Item(i)->ImageIndex());
    return v;
  };
  const TList three{{"a", 1}, {"b", 2}, {"c", 3}}, two{{"a", 5}, {"x", 2}};
  Editor->TreeSetChildren(0, 0, &three);
  EXPECT_EQ(shown(), three);
  ui::TTreeNode* kept = node->Item(0);
  Editor->TreeSetChildren(0, 0, &two);
  EXPECT_EQ(shown(), two);
  EXPECT_EQ(node->Item(0), kept);  // the first child is kept, with a new picture
  for (auto [group, element] : std::vector<std::pair<int, int>>{{0, -1}, {0, 3}, {-1, 0}, {99, 0}})
    Editor->TreeSetChildren(group, element, &three);
  EXPECT_EQ(shown(), two);
  const TList none;
  Editor->TreeSetChildren(0, 0, &none);
  EXPECT_EQ(node->Count(), 0);
  Editor->TreeSetChildren(0, 0, &two);
  Editor->TreeSetChildren(0, 0, nullptr);
  EXPECT_EQ(node->Count(), 0);
}

// The model's group holds the model's own nodes from the start, the curves'
// node with a child per curve of the model; a rebuilt tree keeps them.
TEST_F(CurvesPage, TheModelsGroupHoldsItsOwnNodesWithAChildPerCurveFromTheStart) {
  model::TZQMBSObject other;
  other.SetName("Other");
  auto* rail = new model::TZQCurve(&other);
  rail->SetName("Rail");
  other.CurveList.Add(rail);
  auto* ring = new model::TZQCurve(&other);
  ring->SetName("Ring");
  ring->SetCurveType(model::ct3DPoints);
  other.CurveList.Add(ring);
  Editor->SetWizardProject(&other);
  ui::TTreeNode* group = Editor->GroupNode(0);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(ChildCaptions(group), (std::vector<std::string>{"Кривые", "Переменные", "Атрибуты"}));
  ui::TTreeNode* node = CurvesNode();
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(ChildCaptions(node), (std::vector<std::string>{"Rail", "Ring"}));
  EXPECT_EQ(node->Item(0)->ImageIndex(), 206);
  EXPECT_EQ(node->Item(1)->ImageIndex(), 161);
  // The whole tree rebuilt: the model's nodes and their children stay.
  ui::TTreeNode* kept = node->Item(1);
  Editor->ReplaceAllData();
  ASSERT_EQ(CurvesNode(), node);
  EXPECT_EQ(node->Item(1), kept);
  EXPECT_EQ(group->Count(), 3);
  // Another model: its curves (none).
  Editor->SetWizardProject(&Model);
  EXPECT_EQ(Editor->GroupNode(0)->Count(), 3);
  EXPECT_EQ(CurvesNode()->Count(), 0);
}

// A curve's node chosen by hand shows that curve on the curves page (from
// another part of the object page as well); the model's other nodes show
// their parts; the page's tabs choose the model's nodes; the Delete key on
// a curve's node deletes that curve.
TEST_F(CurvesPage, ChoosingACurvesNodeByHandShowsThatCurve) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second);
  ui::TTreeNode* node = CurvesNode();
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->Count(), 2);
  ui::TTreeNode* group = Editor->GroupNode(0);
  // Another part of the object page is shown.
  bool allow = true;
  Page->PageControl1Changing(Page->PageControl1, allow);
  Page->PageControl1->SetActivePage(Page->tsMain);
  Page->PageControl1Change(Page->PageControl1);
  ASSERT_FALSE(Curves->CanOperate);
  Editor->ObjectView->SetSelected(node->Item(0));
  EXPECT_EQ(Page->PageControl1->ActivePage(), Page->tsCurves);
  EXPECT_TRUE(Curves->CanOperate);
  EXPECT_EQ(Curves->CurrentCurve(), first);
  EXPECT_EQ(Editor->ObjectView->Selected(), node->Item(0));
  Editor->ObjectView->SetSelected(node->Item(1));
  EXPECT_EQ(Curves->CurrentCurve(), second);
  EXPECT_EQ(Editor->ObjectView->Selected(), node->Item(1));
  // The variables' node shows the variables, the curves' node the curves.
  Editor->ObjectView->SetSelected(group->Item(1));
  EXPECT_EQ(Page->PageControl1->ActivePage(), Page->tsVariables);
  EXPECT_FALSE(Curves->CanOperate);
  Editor->ObjectView->SetSelected(node);
  EXPECT_EQ(Page->PageControl1->ActivePage(), Page->tsCurves);
  EXPECT_TRUE(Curves->CanOperate);
  EXPECT_EQ(Curves->CurrentCurve(), second);
  // A tab of the page chooses its node.
  Page->PageControl1Changing(Page->PageControl1, allow);
  Page->PageControl1->SetActivePage(Page->tsVariables);
  Page->PageControl1Change(Page->PageControl1);
  EXPECT_EQ(Editor->ObjectView->Selected(), group->Item(1));
  // The attributes' node brings the attributes' tab into the row and shows
  // that page: its element kinds and the table (or its empty panel).
  ASSERT_FALSE(Page->tsAttribute->TabVisible());
  Editor->ObjectView->SetSelected(group->Item(2));
  EXPECT_EQ(Page->PageControl1->ActivePage(), Page->tsAttribute);
  EXPECT_TRUE(Page->tsAttribute->TabVisible());
  EXPECT_EQ(Page->tcAttribute->Tabs().Count(), 4);
  EXPECT_TRUE(Page->tcAttribute->Parent() == Page->tsAttribute);
  Editor->ObjectView->SetSelected(node);
  EXPECT_EQ(Page->PageControl1->ActivePage(), Page->tsCurves);
  // Delete on the second curve's node, answered Yes.
  Editor->ObjectView->SetSelected(node->Item(1));
  ASSERT_EQ(Curves->CurrentCurve(), second);
  Messages.Answers.push_back({platform::mrYes, false});
  uint16_t key = ui::VK_DELETE;
  Editor->ObjectViewKeyDown(key, ui::TShiftState());
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], first);
  EXPECT_EQ(ChildCaptions(node), std::vector<std::string>{first->Name()});
}

// A curve added (or copied) on the curves page is one undo step of its own.
// Undo takes it out the way the page's delete does: the contact, picture
// and tube references to it are cleared and the pictures built again
// without it; the page and the tree follow. Redo brings it back.
TEST_F(CurvesPage, UndoingAnAddedCurveTakesItOutAsADeleteDoesAndRedoBringsItBack) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* second = AddCurve();
  ASSERT_TRUE(first && second);
  ASSERT_NE(Model.UndoList, nullptr);
  ASSERT_EQ(Model.UndoList->Count(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(Model.UndoList->GetItem(i)->ModifyEvent, model::meAdd) << i;
    EXPECT_EQ(Model.UndoList->GetItem(i)->OldElement, Model.CurveList[i]) << i;
  }
  // The second: the straight line from the origin to x = 2; a tube picture
  // along it, and the first curve's tube radii taken from it.
  auto* line = dynamic_cast<model::TZQCurveExpression*>(second->CurveData.get());
  ASSERT_NE(line, nullptr);
  line->X = "p";
  line->Y = "0";
  line->Z = "0";
  line->SetPMin("0");
  line->SetPMax("2");
  second->Refresh();
  first->SetCylinderRadiiCurve(second);
  auto* go = new graphics::TGraphicObject(&Model);
  go->SetName("Tube");
  Model.GOList.Add(go);
  auto* ge = new graphics::TGraphicElement(&Model);
  ge->SetGrElementType(graphics::TGrElementKind::PROFILED);
  go->GEList.Add(ge);
  auto& profile = std::get<graphics::IprfRec>(ge->inpelem);
  profile.ProfileType = graphics::ptTube;
  profile.AxisType = graphics::atCurve3D;
  profile.Curve = second;
  go->Refresh();
  ASSERT_GT(ge->VertexCount(), 0);
  ui::TTreeNode* node = CurvesNode();
  ASSERT_NE(node, nullptr);

  Editor->MakeUnDo(true, 1);
  EXPECT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList.IndexOf(second), -1);
  EXPECT_EQ(profile.Curve, nullptr);
  EXPECT_EQ(first->CylinderRadiiCurve(), nullptr);
  EXPECT_EQ(ge->VertexCount(), 0);  // the tube built again without its axis
  EXPECT_EQ(Curves->CurrentCurve(), first);
  EXPECT_EQ(ChildCaptions(node), std::vector<std::string>{first->Name()});

  Editor->MakeUnDo(false, 1);
  ASSERT_EQ(Model.CurveList.Count(), 2);
  EXPECT_EQ(Model.CurveList[1], second);
  EXPECT_EQ(Curves->CurrentCurve(), second);
  EXPECT_EQ(ChildCaptions(node), (std::vector<std::string>{first->Name(), second->Name()}));

  // A copy is a step of its own too; undoing every step leaves no curve.
  Page->ElementCopyClick(Page);
  ASSERT_EQ(Model.CurveList.Count(), 3);
  ASSERT_EQ(Model.UndoList->Count(), 3);
  EXPECT_EQ(Model.UndoList->GetItem(2)->ModifyEvent, model::meAdd);
  EXPECT_EQ(Model.UndoList->GetItem(2)->OldElement, Model.CurveList[2]);
  Editor->MakeUnDo(true, 3);
  EXPECT_EQ(Model.CurveList.Count(), 0);
  EXPECT_EQ(Curves->CurrentCurve(), nullptr);
  EXPECT_FALSE(Curves->PanelForType->Visible());
  EXPECT_EQ(node->Count(), 0);

  // A curve added and then deleted on the page: the deletion is a step of
  // its own that keeps the curve; undoing it brings the curve back, undoing
  // the addition takes it out again.
  model::TZQCurve* gone = AddCurve();
  ASSERT_NE(gone, nullptr);
  Messages.Answers.push_back({platform::mrYes, false});
  Page->ElementDeleteClick(Page);
  ASSERT_EQ(Model.CurveList.Count(), 0);
  Editor->MakeUnDo(true, 1);
  ASSERT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(Model.CurveList[0], gone);
  Editor->MakeUnDo(true, Model.UndoList->Count());
  EXPECT_EQ(Model.CurveList.Count(), 0);
  EXPECT_EQ(node->Count(), 0);
}

// Deleting a curve on the page is undone with the curve itself: it comes
// back at its place, the contact that followed it follows it again and the
// tree shows it; redoing deletes it again as the page did.
TEST_F(CurvesPage, DeletingACurveIsUndoneWithTheCurveAndTheContactsThatFollowedIt) {
  model::TZQCurve* first = AddCurve();
  model::TZQCurve* rail = AddCurve();
  model::TZQCurve* last = AddCurve();
  ASSERT_TRUE(first && rail && last);
  model::TBody* bodies[2] = {};
  for (int i = 0; i < 2; ++i) {
    bodies[i] = new model::TBody(&Model);
    bodies[i]->SetName(i == 0 ? "A" : "B");
    Model.BodyList.Add(bodies[i]);
  }
  auto* contact = new model::TContFrc(&Model);
  contact->SetName("follower");
  contact->SetBody1(bodies[0]);
  contact->SetBody2(bodies[1]);
  contact->SetElementType(model::ckPointCurve);
  Model.CFrcList.Add(contact);
  auto* follower = dynamic_cast<model::TContPointCurve*>(contact->CFrcData());
  ASSERT_NE(follower, nullptr);
  follower->Curve = rail;
  Curves->SetLDataIndex(1);
  ASSERT_EQ(Curves->CurrentCurve(), rail);
  const int steps = Model.UndoList->Count();
  Messages.Answers.push_back({platform::mrYes, false});
  Page->ElementDeleteClick(Page);
  ASSERT_EQ(Model.CurveList.Count(), 2);
  EXPECT_EQ(follower->Curve, nullptr);
  ASSERT_EQ(Model.UndoList->Count(), steps + 1) << "the deletion is one step";
  EXPECT_EQ(Model.UndoList->GetItem(steps)->ModifyEvent, model::meDelete);
  EXPECT_EQ(Model.UndoList->GetItem(steps)->OldElement, rail);

  Editor->MakeUnDo(true, 1);
  ASSERT_EQ(Model.CurveList.Count(), 3);
  EXPECT_EQ(Model.CurveList[1], rail);
  EXPECT_EQ(follower->Curve, rail);
  EXPECT_EQ(ChildCaptions(CurvesNode()), (std::vector<std::string>{first->Name(), rail->Name(), last->Name()}));

  Editor->MakeUnDo(false, 1);
  ASSERT_EQ(Model.CurveList.Count(), 2);
  EXPECT_EQ(Model.CurveList.IndexOf(rail), -1);
  EXPECT_EQ(follower->Curve, nullptr);
  EXPECT_EQ(ChildCaptions(CurvesNode()), (std::vector<std::string>{first->Name(), last->Name()}));
  Editor->MakeUnDo(true, 1);
  EXPECT_EQ(Model.CurveList[1], rail);
  EXPECT_EQ(follower->Curve, rail);
}

TEST_F(CurvesPage, TheTreeImageOfACurveFollowsItsType) {
  const std::pair<int, int> table[] = {{model::ctExpression, 206}, {model::ct2DPoints, 207},
                                       {model::ct3DPoints, 161},   {model::ct3DSpline, 161},
                                       {model::ct3DArcInt, 161},   {model::ct3DMinCrv, 161},
                                       {6, -1},                    {255, -1}};
  for (auto [type, image] : table) EXPECT_EQ(TCurveForm::TypeImageIndex(type), image) << type;
}

// The curvature of a circle of radius R is 1/R and that of the helix
// (R cos p, R sin p, c p) is R / (R^2 + c^2) at every point; the arc length
// runs from 0 to R |dp| resp. sqrt(R^2 + c^2) |dp|.
TEST_F(CurvesPage, TheCurvaturePlotOfACircleAndAHelixMatchesTheClosedFormsAtEveryPoint) {
  struct Case {
    const char *X, *Y, *Z, *PMax;
    double Curvature, Length;
    int Points;
  };
  const double R = 2, c = 0.5;
  const Case cases[] = {
      {"2*cos(p)", "2*sin(p)", "0", "2*pi", 1 / R, 2 * M_PI * R, 500},
      {"2*cos(p)", "2*sin(p)", "0.5*p", "3*pi", R / (R * R + c * c), 3 * M_PI * std::sqrt(R * R + c * c), 120},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Z);
    model::TZQCurve* curve = AddCurve();
    ASSERT_NE(curve, nullptr);
    TCurveExpressionForm* form = ExpressionForm();
    ASSERT_NE(form, nullptr);
    TypeExpression(form, form->edX, k.X);
    TypeExpression(form, form->edY, k.Y);
    TypeExpression(form, form->edZ, k.Z);
    TypeExpression(form, form->edPMax, k.PMax);
    TypeNPoints(std::to_string(k.Points));
    forms::RecordedStaticPlots().clear();
    Curves->btnCurvature->Click();
    ASSERT_EQ(forms::RecordedStaticPlots().size(), 1u);
    const forms::TStaticPlot& plot = forms::RecordedStaticPlots()[0];
    EXPECT_TRUE(plot.Modal);
    EXPECT_EQ(plot.Caption, base::LocalisedStrings(1761));
    ASSERT_EQ(plot.Curves.size(), 1u);
    const forms::TPlotCurve& kappa = plot.Curves[0];
    EXPECT_EQ(kappa.Caption, base::LocalisedStrings(745));
    ASSERT_EQ(kappa.X.size(), size_t(k.Points) + 1);
    ASSERT_EQ(kappa.Y.size(), size_t(k.Points) + 1);
    EXPECT_NEAR(kappa.X.front(), 0.0, 1e-9);
    EXPECT_NEAR(kappa.X.back(), k.Length, 1e-4 * k.Length);
    for (size_t i = 0; i < kappa.Y.size(); ++i) ASSERT_NEAR(kappa.Y[i], k.Curvature, 1e-4 * k.Curvature) << i;
  }
}

// Answers every file dialog with Path (accepted) and restores the handler.
struct TFileAnswer {
  explicit TFileAnswer(std::string Path) {
    Old = platform::SetFileDialogHandler([Path](const platform::TFileDialogRequest&) {
      platform::TFileDialogAnswer a;
      a.Accepted = true;
      a.FileName = Path;
      return a;
    });
  }
  ~TFileAnswer() { platform::SetFileDialogHandler(Old); }
  platform::TFileDialogHandler Old;
};

class PointCurves : public CurvesPage {
 protected:
  // A new curve of type Type chosen in the type box; its embedded form.
  TCurve3DPointsForm* NewPointCurve(int Type) {
    model::TZQCurve* c = AddCurve();
    if (!c) return nullptr;
    ChooseType(Type);
    return dynamic_cast<TCurve3DPointsForm*>(Curves->CurrentForm);
  }
  model::TZQCurve3DPoints* Data() const {
    return dynamic_cast<model::TZQCurve3DPoints*>(Curves->CurrentCurve()->CurveData.get());
  }
  std::string WriteFile(const std::string& Name, const std::string& Text) {
    const std::string path = (std::filesystem::temp_directory_path() / Name).string();
    std::ofstream(path) << Text;
    Files.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const std::string& f : Files) std::filesystem::remove(f);
    CurvesPage::TearDown();
  }
  std::vector<std::string> Files;
};

TEST_F(PointCurves, AnEmptyListShowsNoPointsAndAddInsertAndDeleteActOnTheTable) {
  TCurve3DPointsForm* form = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(form, nullptr);
  int beeps = 0;
  form->OnBeep = [&] { ++beeps; };
  EXPECT_TRUE(form->NoDataPanel->Visible());
  EXPECT_FALSE(form->tbtnDeletePoint->Enabled());
  EXPECT_TRUE(form->tbtnAddPoint->Enabled());
  EXPECT_TRUE(form->tbtnReadFromFile->Enabled());
  // Order and periodicity are shown for the B-spline.
  EXPECT_TRUE(form->seOrder->Visible());
  EXPECT_TRUE(form->chkPeriodic->Visible());

  // Delete without points beeps and changes nothing.
  Model.SetModified(false);
  form->tbtnDeletePointClick(form->tbtnDeletePoint);
  EXPECT_EQ(beeps, 1);
  EXPECT_FALSE(Model.Modified());
  // Copy without points does nothing.
  form->tbtnCopyPointClick(form->tbtnCopyPoint);
  EXPECT_EQ(Data()->Points.Count(), 0);

  // Insert with no selected row is add: one row numbered 1, empty coordinates.
  form->tbtnInsertClick(form->tbtnInsert);
  ASSERT_EQ(Data()->Points.Count(), 1);
  EXPECT_FALSE(form->NoDataPanel->Visible());
  EXPECT_EQ(form->StringGrid->RowCount(), 2);
  const char* const header[4] = {" N", " X", " Y", " Z"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(form->StringGrid->Cells(c, 0), header[c]);
  EXPECT_EQ(form->StringGrid->Cells(0, 1), "1");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(form->StringGrid->Cells(c, 1), "");
  EXPECT_TRUE(Model.Modified());

  // Typed coordinates: texts are compared, not values.
  form->StringGrid->SetCells(1, 1, "1.0");
  form->ApplyConstStringGridData();
  EXPECT_EQ(Data()->Points[0]->GetPoint(1), "1.0");
  Model.SetModified(false);
  form->StringGrid->SetCells(1, 1, " 1.0 ");
  form->ApplyConstStringGridData();
  EXPECT_FALSE(Model.Modified());
  form->StringGrid->SetCells(1, 1, "1");
  form->ApplyConstStringGridData();
  EXPECT_EQ(Data()->Points[0]->GetPoint(1), "1");
  EXPECT_TRUE(Model.Modified());

  // Copy appends, insert copy goes before the selected point, insert puts a
  // new empty point before it; delete takes the selected one.
  form->StringGrid->SetRow(1);
  form->tbtnCopyPointClick(form->tbtnCopyPoint);
  ASSERT_EQ(Data()->Points.Count(), 2);
  EXPECT_EQ(Data()->Points[1]->GetPoint(1), "1");
  EXPECT_EQ(form->StringGrid->Row(), 2);
  form->StringGrid->SetCells(2, 2, "7");
  form->ApplyConstStringGridData();
  form->StringGrid->SetRow(2);
  form->tbtnCopyPointClick(form->tbtnInsertCopy);
  ASSERT_EQ(Data()->Points.Count(), 3);
  EXPECT_EQ(Data()->Points[1]->GetPoint(2), "7");
  EXPECT_EQ(Data()->Points[2]->GetPoint(2), "7");
  form->StringGrid->SetRow(1);
  form->tbtnInsertClick(form->tbtnInsert);
  ASSERT_EQ(Data()->Points.Count(), 4);
  EXPECT_EQ(Data()->Points[0]->GetPoint(1), "");
  EXPECT_EQ(Data()->Points[1]->GetPoint(1), "1");
  form->StringGrid->SetRow(1);
  form->tbtnDeletePointClick(form->tbtnDeletePoint);
  ASSERT_EQ(Data()->Points.Count(), 3);
  EXPECT_EQ(Data()->Points[0]->GetPoint(1), "1");
  EXPECT_EQ(beeps, 1);
  EXPECT_EQ(form->StringGrid->Cells(0, 3), "3");
}

TEST_F(PointCurves, TheCubicSplineChoiceReplacesTheDataAndHidesOrderAndPeriodicity) {
  TCurve3DPointsForm* bspline = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(bspline, nullptr);
  bspline->tbtnAddPointClick(bspline->tbtnAddPoint);
  ChooseType(model::ct3DSpline);
  auto* spline = dynamic_cast<TCurve3DPointsForm*>(Curves->CurrentForm);
  ASSERT_NE(spline, nullptr);
  EXPECT_NE(dynamic_cast<model::TZQCurve3DSpline*>(Curves->CurrentCurve()->CurveData.get()), nullptr);
  EXPECT_FALSE(spline->seOrder->Visible());
  EXPECT_FALSE(spline->chkPeriodic->Visible());
  EXPECT_FALSE(spline->Label1->Visible());
  // The points came along with the kind.
  EXPECT_EQ(Data()->Points.Count(), 1);
}

TEST_F(PointCurves, ReadingATextFileTakesLinesOfThreeOrTwoNumbersAndABadFileChangesNothing) {
  TCurve3DPointsForm* form = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(form, nullptr);
  Data()->Periodic = true;
  form->chkPeriodic->SetChecked(true);
  {
    TFileAnswer answer(WriteFile("curve_points_a.txt", "1 2 3\n4\t5\nword\n"));
    form->tbtnReadFromFileClick(form->tbtnReadFromFile);
  }
  ASSERT_EQ(Data()->Points.Count(), 2);
  const std::vector<numerics::TVector3> v = Data()->NumericPoints();
  const double expected[2][3] = {{1, 2, 3}, {4, 5, 0}};
  for (int i = 0; i < 2; ++i)
    for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(v[size_t(i)][k + 1], expected[i][k]) << i << k;
  EXPECT_FALSE(Data()->Periodic);
  EXPECT_FALSE(form->chkPeriodic->Checked());
  EXPECT_EQ(form->StringGrid->RowCount(), 3);

  // A missing and an empty file leave the points as they were.
  for (const std::string& path :
       {(std::filesystem::temp_directory_path() / "no_such_curve_points.txt").string(),
        WriteFile("curve_points_empty.txt", "")}) {
    SCOPED_TRACE(path);
    TFileAnswer answer(path);
    form->tbtnReadFromFileClick(form->tbtnReadFromFile);
    EXPECT_EQ(Data()->Points.Count(), 2);
  }
}

// The helix (2 cos p, 2 sin p, p/2), p from 0 to 3 pi, written by the save
// button and read into a point curve: its NPointsGO points are the helix at
// the evenly spaced parameters p_i = 3 pi i / (NPointsGO - 1).
TEST_F(PointCurves, AHelixSavedAsTextReadsBackIntoAPointCurveAtTheSampledParameters) {
  model::TZQCurve* helix = AddCurve();
  ASSERT_NE(helix, nullptr);
  TCurveExpressionForm* expression = ExpressionForm();
  ASSERT_NE(expression, nullptr);
  TypeExpression(expression, expression->edX, "2*cos(p)");
  TypeExpression(expression, expression->edY, "2*sin(p)");
  TypeExpression(expression, expression->edZ, "p/2");
  TypeExpression(expression, expression->edPMax, "3*pi");
  const int n = 37;
  TypeNPoints(std::to_string(n));
  const std::string path = (std::filesystem::temp_directory_path() / "saved_helix_points.txt").string();
  Files.push_back(path);
  std::filesystem::remove(path);
  {
    TFileAnswer answer(path);
    Curves->btnSave->Click();
  }
  ASSERT_TRUE(std::filesystem::exists(path));

  TCurve3DPointsForm* form = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(form, nullptr);
  {
    TFileAnswer answer(path);
    form->tbtnReadFromFileClick(form->tbtnReadFromFile);
  }
  const std::vector<numerics::TVector3> v = Data()->NumericPoints();
  ASSERT_EQ(v.size(), size_t(n));
  for (int i = 0; i < n; ++i) {
    const double p = 3 * M_PI * i / (n - 1);
    EXPECT_NEAR(v[size_t(i)][1], 2 * std::cos(p), 1e-12) << i;
    EXPECT_NEAR(v[size_t(i)][2], 2 * std::sin(p), 1e-12) << i;
    EXPECT_NEAR(v[size_t(i)][3], p / 2, 1e-12) << i;
  }
}

TEST_F(CurvesPage, The3DViewOpensOnceShowsTheCurvesPictureAndFollowsItsChanges) {
  graphics::InstallCurvePictures();
  struct TForget {
    ~TForget() { model::CurvePictures = {}; }
  } forget;
  model::TZQCurve* c = AddCurve();
  ASSERT_NE(c, nullptr);
  MakeCircle(c);
  Curves->btnAnimate->Click();
  views::TInpAnimationWindow* view = Curves->AnimationWindow;
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->DrawObjectType(), views::awtGO);
  EXPECT_FALSE(view->NeedObject);
  EXPECT_EQ(view->Caption(), base::LocalisedStrings(900));
  ASSERT_NE(c->CurveGO(), nullptr);
  EXPECT_EQ(view->DrawObject(), c->CurveGO());
  // A second click opens no other view.
  Curves->btnAnimate->Click();
  EXPECT_EQ(Curves->AnimationWindow, view);
  // A change hands the view the curve's new picture.
  TypeNPoints("60");
  ASSERT_NE(c->CurveGO(), nullptr);
  EXPECT_EQ(view->DrawObject(), c->CurveGO());
  // Closing the view lets the form forget it.
  delete view;
  EXPECT_EQ(Curves->AnimationWindow, nullptr);
  Curves->btnAnimate->Click();
  EXPECT_NE(Curves->AnimationWindow, nullptr);
}

TEST_F(PointCurves, CtrlWithTheNumericPadsPlusAndMinusAddsAndDeletesPoints) {
  TCurve3DPointsForm* form = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(form, nullptr);
  int beeps = 0;
  form->OnBeep = [&] { ++beeps; };
  const uint16_t plus = 107, minus = 109;
  ui::TShiftState ctrl;
  ctrl.Include(ui::ssCtrl);
  struct Press {
    uint16_t Key;
    bool Ctrl;
    int Points, Beeps;
  };
  // Plus alone is no command; minus on an empty list beeps.
  const Press presses[] = {{minus, true, 0, 1}, {plus, true, 1, 1}, {plus, true, 2, 1},
                           {plus, false, 2, 1}, {minus, true, 1, 1}, {minus, true, 0, 1}, {minus, true, 0, 2}};
  for (const Press& p : presses) {
    uint16_t key = p.Key;
    form->ConstStringGridKeyDown(form->StringGrid, key, p.Ctrl ? ctrl : ui::TShiftState{});
    EXPECT_EQ(Data()->Points.Count(), p.Points) << p.Key << " " << p.Ctrl;
    EXPECT_EQ(beeps, p.Beeps) << p.Key << " " << p.Ctrl;
  }
}

TEST_F(PointCurves, TheTableHeaderNamesWhatThePointValuesMeanForEachKind) {
  struct Case {
    int Type;
    const char* Header[4];
  };
  const Case cases[] = {{model::ct3DPoints, {" N", " X", " Y", " Z"}},
                        {model::ct3DSpline, {" N", " X", " Y", " Z"}},
                        {model::ct3DArcInt, {" N", "Arc", "Inc", "Azi"}},
                        {model::ct3DMinCrv, {" N", "Arc", "Inc", "Azi"}}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.Type);
    TCurve3DPointsForm* form = NewPointCurve(k.Type);
    ASSERT_NE(form, nullptr);
    form->tbtnAddPointClick(form->tbtnAddPoint);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(form->StringGrid->Cells(c, 0), k.Header[c]) << c;
  }
}

TEST_F(PointCurves, APointPickedInThe3DViewIsSelectedInTheTable) {
  TCurve3DPointsForm* form = NewPointCurve(model::ct3DPoints);
  ASSERT_NE(form, nullptr);
  for (int i = 0; i < 3; ++i) form->tbtnAddPointClick(form->tbtnAddPoint);
  form->StringGrid->SetRow(1);
  Curves->btnAnimate->Click();
  ASSERT_NE(Curves->AnimationWindow, nullptr);
  ASSERT_TRUE(Curves->AnimationWindow->FOnSelectPoint);
  Curves->AnimationWindow->FOnSelectPoint(Data()->Points[1]);
  EXPECT_EQ(form->StringGrid->Row(), 2);
  EXPECT_EQ(form->StringGrid->Col(), 1);
  // Something that is none of the curve's points selects nothing.
  Curves->AnimationWindow->FOnSelectPoint(Curves->CurrentCurve());
  EXPECT_EQ(form->StringGrid->Row(), 2);
}

}  // namespace
