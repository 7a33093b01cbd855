// The body form: kind and inertia, linked elements, own joint, position,
// points and contact manifold of the bodies of a multibody model.

#include "forms/bodies/BodyForm.h"

#include <QApplication>
#include <algorithm>
#include <QCursor>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "forms/bodies/BodyControls.h"
#include "forms/bodies/PointSetForms.h"
#include "forms/bodies/RigidBodyForm.h"
#include "forms/graphics/GrEForm.h"
#include "forms/joints/FormControls.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/bodies/RigidBodyData.h"
#include "model/elements/BiLinkElement.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

using controls::Make;
using controls::MakeLabel;
using model::TBody;
using model::TJoint;

namespace {

// These two numbers are the same ones BodyFormGroupOfType gives for etGO and etJoint, so a change
// to a tree group has to be made in both places.
constexpr int GraphicObjectsGroup = 2;
constexpr int JointsGroup = 4;

// The own joint's degree of freedom Index (0..5).
model::TET* OwnDof(const TBody* Body, int Index) {
  // Null comes back when there is no body, no own joint, no generalized data behind the joint, or
  // no such degree of freedom. Callers test the result before using it.
  TJoint* j = Body ? Body->BodyJoint() : nullptr;
  model::TGeneralizedJoint* g = j ? j->GeneralizedData() : nullptr;
  return g ? g->GetETDOF(Index) : nullptr;
}

// The model's list of an element type of the go-to menu.
numerics::TOOList* ModelList(model::TZQMBSObject* M, int Type) {
  // A null model and an element type outside the menu both give null, which FillElementMenu treats
  // as an empty list and miGOTOClick as element not found.
  if (!M) return nullptr;
  switch (Type) {
    case numerics::etJoint: return &M->JointList;
    case numerics::etBFrc: return &M->BFrcList;
    case numerics::etLFrc: return &M->LFrcList;
    case numerics::etCFrc: return &M->CFrcList;
    case numerics::etAFrc: return &M->AFrcList;
    case numerics::etSFrc: return &M->SFrcList;
    default: return nullptr;
  }
}

// The position in this table is the number handed to SetParkPJointType, so entries can't be
// reordered. Slot 0 is null because the constructor fills the first combo item from the string
// catalogue and starts its loop at 1.
const char* const PPJointTypes[13] = {nullptr,  "Euler (3,1,3)", "Cardan (1,2,3)", "(1,3,2)", "Yaw, Pitch, Roll (3,2,1)",
                                      "Wheel (3,1,2)", "(2,1,3)", "(2,3,1)", "(1,2,1)", "(1,3,1)",
                                      "(2,1,2)", "(2,3,2)", "(3,2,3)"};
// The position here is the sequence number that GetAngles and is_rot3 receive, so the order is
// fixed. It runs one behind PPJointTypes: Cardan (1,2,3) is 1 here and 2 there, and the two
// indices must not be exchanged.
const char* const AngleTypes[12] = {"Euler (3,1,3)", "Cardan (1,2,3)", "1,3,2", "3,2,1", "3,1,2", "2,1,3",
                                    "2,3,1",         "1,2,1",          "1,3,1", "2,1,2", "2,3,2", "3,2,3"};

}  // namespace

// The sequence is one static value shared by every body form in the process, and it survives a
// change of body. It starts at 1, Cardan (1,2,3). The reference is writable: cbAngleTypesClick
// assigns the user's choice through it.
int& BodyAngleSequence() {
  static int sequence = 1;
  return sequence;
}

// Maps an element type to its group in the editor's tree, as miGOTOClick needs it for
// TreeSelectNode. Each type that ModelList knows has a group here, so a new go-to type needs an
// entry in both functions. Other types give -1.
int BodyFormGroupOfType(int ElementType) {
  switch (ElementType) {
    case numerics::etJoint: return 4;
    case numerics::etBFrc: return 5;
    case numerics::etLFrc: return 7;
    case numerics::etCFrc: return 8;
    case numerics::etAFrc: return 9;
    case numerics::etSFrc: return 10;
    case numerics::etGO: return 2;
    default: return -1;
  }
}

// ---------------------------------------------------------------- creation

TBodyForm::TBodyForm(ui::TComponent* Owner) : TDataListForm(Owner) {
  SetName("BodyForm");
  SetCaption("BodyForm");
  SetBounds(0, 0, 380, 640);
  HelpContext = 2120;
  tbtnAddBodyAndJoint = ToolBar->AddButton("tbtnAddBodyAndJoint", "", "Добавить тело с внутренним шарниром");
  tbtnAddBodyAndJoint->ShowHint = true;
  // This button takes the place of the inherited add button, which is hidden below, so adding from
  // the tool bar goes through btnAddClick and gives the new body its own joint.
  tbtnAddBodyAndJoint->SetLeft(tbtnAdd->Left());
  tbtnAddBodyAndJoint->OnClick = [this](TObject* s) { Guarded([&] { btnAddClick(s); }); };
  tbtnAdd->SetVisible(false);

  PageControl1 = Make<ui::TPageControl>(this, PanelForData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = PageControl1->AddPage("Параметры");
  TabSheet1->SetName("TabSheet1");
  tsPosition = PageControl1->AddPage("Положение");
  tsPosition->SetName("tsPosition");
  tsPoints = PageControl1->AddPage("Точки");
  tsPoints->SetName("tsPoints");
  TabSheet3 = PageControl1->AddPage("Ориент. точки");
  TabSheet3->SetName("TabSheet3");
  tsParts = PageControl1->AddPage("Детали");
  tsParts->SetName("tsParts");
  tsVectors = PageControl1->AddPage("Векторы");
  tsVectors->SetName("tsVectors");
  ts3DContact = PageControl1->AddPage("3D Контакт");
  ts3DContact->SetName("ts3DContact");

  // ---- parameters
  Panel1 = Make<ui::TPanel>(this, TabSheet1, "Panel1");
  Panel1->SetCaption("");
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->SetAlign(ui::alTop);
  Panel1->SetHeight(52);
  lbAdjustedJoint = MakeLabel(this, Panel1, "lbAdjustedJoint", "Тип координат (параллельный Парк)", 4, 2, 260);
  cbPPJointType = Make<ui::TComboBox>(this, Panel1, "cbPPJointType");
  cbPPJointType->SetStyle(ui::csDropDownList);
  cbPPJointType->SetBounds(4, 22, 300, 21);
  cbPPJointType->OnChange = [this](TObject* s) { Guarded([&] { cbPPJointTypeClick(s); }); };
  WireComboBox(cbPPJointType);
  btnAdjustedJoint = Make<ui::TSpeedButton>(this, Panel1, "btnAdjustedJoint");
  btnAdjustedJoint->SetCaption("...");
  btnAdjustedJoint->SetHint("Переход к элементам, связанным с телом");
  btnAdjustedJoint->ShowHint = true;
  btnAdjustedJoint->SetBounds(310, 21, 26, 24);
  btnAdjustedJoint->OnClick = [this](TObject* s) { Guarded([&] { btnAdjustedJointClick(s); }); };
  // The button sticks to the right edge and the combo box takes what is left, but at least 40.
  // With a client width of 372 the button, 26 wide, goes to 372 - 26 - 3 = 343 and the combo box
  // gets 343 - 4 - 3 = 336.
  Panel1->OnResize = [this](TObject*) {
    const int w = Panel1->ClientWidth();
    btnAdjustedJoint->SetLeft(w - btnAdjustedJoint->Width() - 3);
    cbPPJointType->SetWidth(std::max(40, btnAdjustedJoint->Left() - cbPPJointType->Left() - 3));
  };
  cbBodyType = Make<ui::TComboBox>(this, TabSheet1, "cbBodyType");
  cbBodyType->SetStyle(ui::csDropDownList);
  for (const char* t : {"Твердое тело", "Упругая балка", "Пластина"}) cbBodyType->Items().Add(t);
  cbBodyType->SetVisible(false);
  cbBodyType->SetEnabled(false);
  cbBodyType->OnChange = [this](TObject* s) { Guarded([&] { cbBodyTypeChange(s); }); };
  rgInternalDOF = Make<ui::TRadioGroup>(this, TabSheet1, "rgInternalDOF");
  rgInternalDOF->SetCaption("Внутренний шарнир");
  rgInternalDOF->Items().Add("6 ст.свободы");
  rgInternalDOF->Items().Add("0 ст.свободы");
  rgInternalDOF->SetColumns(2);
  rgInternalDOF->SetAlign(ui::alTop);
  rgInternalDOF->SetTop(60);
  rgInternalDOF->SetHeight(40);
  rgInternalDOF->OnClick = [this](TObject* s) { Guarded([&] { rgInternalDOFClick(s); }); };
  PanelForBodyData = Make<ui::TPanel>(this, TabSheet1, "PanelForBodyData");
  PanelForBodyData->SetCaption("");
  PanelForBodyData->SetBevelOuter(ui::bvNone);
  PanelForBodyData->SetAlign(ui::alClient);

  // ---- position
  base::TZqEdit** shifts[3] = {&edTranslX, &edTranslY, &edTranslZ};
  for (int i = 0; i < 3; ++i) {
    const std::string axis(1, "XYZ"[i]);
    MakeLabel(this, tsPosition, "lbTransl" + axis, axis, 8, 11 + 28 * i, 20);
    auto* e = Make<base::TZqEdit>(this, tsPosition, "edTransl" + axis);
    // edNumericExprExit reads this tag: 1 to 3 stand for X, Y and Z, and tag minus 1 is the degree
    // of freedom of the own joint that takes the value.
    e->Tag = i + 1;
    e->SetBounds(32, 8 + 28 * i, 200, 22);
    WireExprEdit(e, base::etNumeric);
    *shifts[i] = e;
  }
  MakeLabel(this, tsPosition, "lbAngleTypes", "Углы", 8, 98, 60);
  cbAngleTypes = Make<ui::TComboBox>(this, tsPosition, "cbAngleTypes");
  cbAngleTypes->SetStyle(ui::csDropDownList);
  for (const char* t : AngleTypes) cbAngleTypes->Items().Add(t);
  cbAngleTypes->SetBounds(72, 95, 160, 21);
  cbAngleTypes->OnChange = [this](TObject* s) { Guarded([&] { cbAngleTypesClick(s); }); };
  base::TZqRXSpinEdit** angles[3] = {&seAngle1, &seAngle2, &seAngle3};
  for (int i = 0; i < 3; ++i)
    *angles[i] = controls::MakeAngleSpin(this, tsPosition, "seAngle" + std::to_string(i + 1), i + 1, 32, 124 + 28 * i);

  // ---- points
  auto* pointBar = Make<ui::TPanel>(this, tsPoints, "PanelPointButtons");
  pointBar->SetCaption("");
  pointBar->SetBevelOuter(ui::bvNone);
  pointBar->SetAlign(ui::alTop);
  pointBar->SetHeight(28);
  const char* pointHints[3] = {"Добавить точку", "Скопировать точку", "Удалить точку"};
  ui::TSpeedButton** pointButtons[3] = {&tbtnAddPoint, &tbtnCopyPoint, &tbtnDeletePoint};
  const char* pointNames[3] = {"tbtnAddPoint", "tbtnCopyPoint", "tbtnDeletePoint"};
  const char* pointCaptions[3] = {"+", "++", "-"};
  for (int i = 0; i < 3; ++i) {
    *pointButtons[i] = controls::MakeCaptioned<ui::TSpeedButton>(this, pointBar, pointNames[i], pointCaptions[i],
                                                                 pointHints[i], 2 + 28 * i, 2, 26, 24);
  }
  const char* pickHints[3] = {"Получить визуально отдельную точку", "Получить визуально как середину отрезка",
                              "Получить как центр окружности, проходящей через три точки"};
  const char* pickNames[3] = {"tbtn1Point", "tbtn2Point", "tbtnCircleCenter"};
  const char* pickCaptions[3] = {"•", "•-•", "◦"};
  for (int i = 0; i < 3; ++i) {
    auto* b = controls::MakeCaptioned<ui::TSpeedButton>(this, pointBar, pickNames[i], pickCaptions[i], pickHints[i],
                                                        96 + 28 * i, 2, 26, 24);
    // The tag is an index into both moButtons and moOperations, so the order of the three tables
    // above decides which view operation a button starts.
    b->Tag = i;
    b->GroupIndex = 9;
    // Without this the last pressed button of the group could not come up again, yet
    // PickButtonClick and OnGetPickedPoint both need to raise it when no operation is running.
    b->AllowAllUp = true;
    b->OnClick = [this](TObject* s) { Guarded([&] { PickPointButtonClick(s); }); };
    moButtons[size_t(i)] = b;
  }
  tbtn1Point = moButtons[0];
  tbtn2Point = moButtons[1];
  tbtnCircleCenter = moButtons[2];
  tbtnAddPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnAddPointClick(s); }); };
  tbtnCopyPoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnCopyPointClick(s); }); };
  tbtnDeletePoint->OnClick = [this](TObject* s) { Guarded([&] { tbtnDeletePointClick(s); }); };
  PanelNoPoints = Make<ui::TPanel>(this, tsPoints, "PanelNoPoints");
  PanelNoPoints->SetCaption("Нет точек");
  PanelNoPoints->SetAlign(ui::alClient);
  StringGrid = Make<base::TZQStringGrid>(this, tsPoints, "StringGrid");
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(4);
  // Row 0 is the header, so two rows are the least that leaves a data row. RefreshPointGrid
  // returns to the same two rows when a body has no points.
  StringGrid->SetRowCount(2);
  StringGrid->SetFixedRows(1);
  StringGrid->SetFixedCols(0);
  StringGrid->SetCells(0, 0, base::LocalisedStrings(261));
  StringGrid->SetCells(1, 0, " X");
  StringGrid->SetCells(2, 0, " Y");
  StringGrid->SetCells(3, 0, " Z");
  // The grid is given the address of the form's member, so settings made to ModifiedCell
  // afterwards reach it too. Columns 1 to 3 hold coordinates, which may be constant expressions;
  // column 0 is the point name and has no expression type.
  StringGrid->SetModifiedCell(&ModifiedCell);
  for (int c = 1; c <= 3; ++c) ModifiedCell.NumericCols.Include(c);
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst, base::etAdvancedConst, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(StringGrid);

  // ---- oriented points and vectors
  PanelForOPoints = Make<ui::TPanel>(this, TabSheet3, "PanelForOPoints");
  PanelForOPoints->SetCaption("");
  PanelForOPoints->SetBevelOuter(ui::bvNone);
  PanelForOPoints->SetAlign(ui::alClient);

  // ---- contact
  MakeLabel(this, ts3DContact, "lbGOContact", "Контактное многообразие", 8, 8, 200);
  comboGOContact = Make<ui::TComboBox>(this, ts3DContact, "comboGOContact");
  comboGOContact->SetStyle(ui::csDropDownList);
  comboGOContact->SetBounds(8, 28, 250, 21);
  comboGOContact->OnChange = [this](TObject* s) { Guarded([&] { comboGOContactChange(s); }); };
  btnGotoContactManifold =
      controls::MakeCaptioned<ui::TButton>(this, ts3DContact, "btnGotoContactManifold", "...", "", 264, 27, 26, 23);
  btnGotoContactManifold->OnClick = [this](TObject*) {
    Guarded([&] {
      if (Body() && fWizardForm) fWizardForm->TreeSelectNode(GraphicObjectsGroup, Body()->ContactGOIndex());
    });
  };
  rgType = Make<ui::TRadioGroup>(this, ts3DContact, "rgType");
  rgType->SetCaption("Тип");
  rgType->Items().Add("Полиэдр");
  rgType->Items().Add("Z-поверхность");
  rgType->SetBounds(8, 58, 250, 64);
  rgType->OnClick = [this](TObject* s) { Guarded([&] { rgTypeClick(s); }); };

  // ---- the go-to menu
  AdjestedJointPopUp = new ui::TPopupMenu(this);
  AdjestedJointPopUp->SetName("AdjestedJointPopUp");
  ui::TMenuItem* root = AdjestedJointPopUp->Items();
  miCreateJoint = root->AddItem("Создать шарнир", [this](TObject* s) { Guarded([&] { AddJoint(s); }); });
  miCreateJoint->SetName("miCreateJoint");
  // AddJoint reads this tag as the element type of the joint it creates, and falls back to the
  // same 2 when the sender is not a menu item.
  miCreateJoint->Tag = 2;
  miGO = root->AddItem("Графический образ", [this](TObject* s) { Guarded([&] { miGOClick(s); }); });
  miGO->SetName("miGO");
  miCreateGO = root->AddItem("Создать ГО");
  miCreateGO->SetName("miCreateGO");
  // The graphic element kinds 0-12 by their catalogue texts.
  const int kindTexts[13] = {1292, 1293, 1294, 1295, 1296, 1297, 1298, 1299, 1300, 1301, 1453, 1454, 1302};
  for (int kind = 0; kind < 13; ++kind) {
    ui::TMenuItem* mi = miCreateGO->AddItem(base::LocalisedStrings(kindTexts[kind]),
                                            [this](TObject* s) { Guarded([&] { AddGO(s); }); });
    // AddGO passes this tag to AddBodyPicture as the kind of graphic element, so the order of
    // kindTexts has to follow the kind numbers.
    mi->Tag = kind;
  }
  const std::pair<ui::TMenuItem**, const char*> subs[] = {{&miJoints, "Шарниры"},
                                                           {&miBFrc, "Биполярные силы"},
                                                           {&miSFrc, "Специальные силы"},
                                                           {&miAFrc, "Приложенные силы"},
                                                           {&miCFrc, "Контактные силы"},
                                                           {&miLFrc, "Линейные силы"}};
  // The names run parallel to subs, entry by entry. The submenus stay empty here; FillElementMenu
  // fills them for each body shown.
  const char* subNames[6] = {"miJoints", "miBFrc", "miSFrc", "miAFrc", "miCFrc", "miLFrc"};
  for (int i = 0; i < 6; ++i) {
    *subs[i].first = root->AddItem(subs[i].second);
    (*subs[i].first)->SetName(subNames[i]);
  }
  miContactManifold = root->AddItem("Контактное многообразие", [this](TObject*) {
    Guarded([&] {
      if (Body() && fWizardForm) fWizardForm->TreeSelectNode(GraphicObjectsGroup, Body()->ContactGOIndex());
    });
  });
  miContactManifold->SetName("miContactManifold");

  CreatePartsPage();

  // FormCreate
  TabsVisible = false;
  // Position starts hidden because it depends on the body's own joint; SetCurrentData decides on
  // it once a body is shown.
  tsPosition->SetTabVisible(false);
  tsParts->SetTabVisible(false);
  PageControl1->SetActivePageIndex(0);
  DataClass = TBody::StaticClass();
  StdName = "Body";
  // The form for oriented points lives on as an object, but its data panel is moved into this
  // form's tab, so the user sees it as part of the page. The vectors form below is embedded in the
  // same way.
  OrientedPointsForm = new TOrientedPointsForm(this);
  OrientedPointsForm->OwnerForm = this;
  OrientedPointsForm->PanelData->SetParent(PanelForOPoints);
  OrientedPointsForm->PanelData->SetAlign(ui::alClient);
  VectorsForm = new TVectorsForm(this);
  VectorsForm->OwnerForm = this;
  VectorsForm->PanelData->SetParent(tsVectors);
  VectorsForm->PanelData->SetAlign(ui::alClient);
  // Item 0 comes from the catalogue and fills the place of the null entry in PPJointTypes, which
  // keeps item index and joint type number equal.
  cbPPJointType->Items().Add(base::LocalisedStrings(1307));
  for (int i = 1; i < 13; ++i) cbPPJointType->Items().Add(PPJointTypes[i]);
}

TBodyForm::~TBodyForm() {
  *fAlive = false;
  // The editor marks a page it deletes while it lives on; a page destroyed
  // with its editor (or without one) reaches no editor and no model.
  const bool editorLives = fDestroying && fWizardForm;
  // editorLives had to be worked out before this point, because the lines here set fDestroying and
  // would make the test true for a form that goes down together with its editor.
  MarkDestroying();
  fDestroying = true;
  if (editorLives) {
    // The handlers on the bodies lead back to the sub-form deleted below. The bodies outlive it
    // when the editor lives on, so the handlers are taken off each of them first.
    if (auto* m = dynamic_cast<model::TZQMBSObject*>(WizardProject()))
      for (int i = 0; i < m->BodyList.Count(); ++i) m->BodyList[i]->OnImageDelete = nullptr;
    ConfirmPendingGroupCheck();
    // The select-point handler is withdrawn only if this form is still its installer. Another form
    // may have put in its own since, and that one must stay.
    if (fWizardForm->OnSelectPointInstaller() == this) fWizardForm->SetOnSelectPoint({}, this);
    if (fWizardForm->HasPartSet()) fWizardForm->SetPartSet({}, this);
  }
  // The sub-form is deleted whether or not the editor lives. It is marked as destroying first, so
  // that its own teardown can tell this case from a normal close.
  if (CurrentForm) {
    CurrentForm->SetDestroying(true);
    delete CurrentForm;
    CurrentForm = nullptr;
  }
}

// Null when no data is shown or the data is not a body, so the handlers below test the result
// before touching the model.
TBody* TBodyForm::Body() const { return dynamic_cast<TBody*>(fData); }

TRigidBodyForm* TBodyForm::BodyDataForm() const { return dynamic_cast<TRigidBodyForm*>(CurrentForm); }

void TBodyForm::Popup(ui::TPopupMenu* Menu) {
  // A handler set on OnPopupMenu replaces the real menu altogether; without one the menu opens at
  // the mouse pointer.
  if (OnPopupMenu) {
    OnPopupMenu(Menu);
    return;
  }
  const QPoint at = QCursor::pos();
  Menu->Popup(at.x(), at.y());
}

// ---------------------------------------------------------------- showing

void TBodyForm::SetCurrentData(model::TBasicElement* Value) {
  // A pending check of moved parts belongs to the body being left, so it is settled before the
  // switch. Showing the same body again leaves it pending.
  if (Value != fData && !GroupCheckList.empty()) {
    ConfirmPendingGroupCheck();
    // Accepting may have taken the bodies whose parts were moved out of
    // the list: the body shown now stays.
    if (DataList() && Value && DataList()->IndexOf(Value) < 0) return;
  }
  TDataListForm::SetCurrentData(Value);
  // The list holds joint pointers of the previous body, so it is emptied even when the new data is
  // no body at all.
  bJointList.clear();
  TBody* body = Body();
  const bool was = NewDataInit;
  // While this flag is up, the change handlers return early, so filling the controls does not
  // write back to the model or mark it as modified. The former value is restored, rather than
  // plain false, so that nested calls work, and the catch block restores it on failure too.
  NewDataInit = true;
  try {
    if (body) {
      cbPPJointType->SetItemIndex(body->ParkPJointType());
      if (TJoint* j = body->BodyJoint()) j->SetName(body->Name());
      // The page is offered for a body without an own joint or with all six degrees of freedom.
      // rgInternalDOFClick does not touch the tab, so a switch to 0 degrees of freedom shows its
      // effect here the next time the body is set.
      tsPosition->SetTabVisible(!body->BodyJoint() || body->BodyJoint()->NDOF() == 6);
      // The handler captures the model and not the form, and starts the deletion of the body
      // itself there; elements that are not bodies are ignored.
      if (auto* m = dynamic_cast<model::TZQMBSObject*>(body->ElOwner()))
        OnStartDeleting = [m](model::TBasicElement* e, bool) {
          if (auto* b = dynamic_cast<TBody*>(e)) m->StartBodyDeleting(b, true);
        };
      RefreshPointGrid();
      // The form passes itself as installer, which is what lets the destructor recognise and
      // withdraw its own handler.
      if (fWizardForm) fWizardForm->SetOnSelectPoint([this](TObject* p) { Guarded([&] { OnSelectPoint(p); }); }, this);
      const int kind = int(body->BodyType());
      // Body types 1 to 4 all appear as item 0, the rigid body. For any other type nothing is
      // selected, the position fields are not refilled, and SetBodyType(-1) below removes the
      // sub-form.
      if (kind >= 1 && kind <= 4) {
        cbBodyType->SetItemIndex(0);
        ShowPosition();
      } else {
        cbBodyType->SetItemIndex(-1);
      }
      // This has to run before the joints menu is filled, because FillElementMenu takes its joint
      // captions from bJointList.
      FillJointList();
      FillElementMenu(numerics::etJoint, miJoints);
      if (bJointList.empty()) miJoints->SetVisible(false);
      FillElementMenu(numerics::etBFrc, miBFrc);
      FillElementMenu(numerics::etSFrc, miSFrc);
      FillElementMenu(numerics::etAFrc, miAFrc);
      FillElementMenu(numerics::etCFrc, miCFrc);
      FillElementMenu(numerics::etLFrc, miLFrc);
      // With NewDataInit set, this only creates, keeps or removes the sub-form and leaves the
      // body's type alone. It must come before BodyDataForm is asked for, since for the first
      // rigid body the sub-form is made here.
      SetBodyType(cbBodyType->ItemIndex());
      if (auto* rb = BodyDataForm()) {
        // The editor and the owning model are handed over before the data, so that the sub-form
        // has both when it starts to show the body. The point and vector forms below follow the
        // same order.
        rb->SetWizardForm(fWizardForm);
        rb->SetDataOwner(body->ElOwner());
        rb->ReplaceCurrentData(body->BodyData());
      }
      for (TPointSetForm* f : {static_cast<TPointSetForm*>(OrientedPointsForm), static_cast<TPointSetForm*>(VectorsForm)}) {
        f->SetWizardForm(fWizardForm);
        f->SetDataOwner(body->ElOwner());
      }
      OrientedPointsForm->ReplaceData(&body->OrientedPoints);
      VectorsForm->ReplaceData(&body->Vectors);
      ShowContact();
      ShowParts();
    }
  } catch (...) {
    NewDataInit = was;
    throw;
  }
  NewDataInit = was;
  RefreshSelectedParts();
  PageControl1Change(PageControl1);
}

void TBodyForm::ShowPosition() {
  TBody* body = Body();
  if (!body) return;
  // Position is counted from 1. The text is a shortened form of the stored number, which is why
  // edNumericExprExit ignores a field whose text has not changed instead of writing the shortened
  // number back.
  edTranslX->SetText(FloatToStrGeneral(body->Position[1], 9));
  edTranslY->SetText(FloatToStrGeneral(body->Position[2], 9));
  edTranslZ->SetText(FloatToStrGeneral(body->Position[3], 9));
  cbAngleTypes->SetItemIndex(BodyAngleSequence());
  // Selecting the item alone does not fill the spin edits, so the handler is called directly to
  // work out the angles for the current sequence.
  cbAngleTypesClick(cbAngleTypes);
  TJoint* j = body->BodyJoint();
  // Position can be edited only through an own joint that has degrees of freedom and is not cut.
  // In the other cases the translations are read-only and the angles disabled, but the values
  // still show.
  const bool editable = j && j->NDOF() > 0 && !j->CutJoint();
  for (base::TZqEdit* e : {edTranslX, edTranslY, edTranslZ}) e->SetReadOnly(!editable);
  for (base::TZqRXSpinEdit* s : Angles()) s->SetEnabled(editable);
  // The choice is hidden without an own joint, and also for a cut joint with six degrees of
  // freedom.
  rgInternalDOF->SetVisible(j && !(j->CutJoint() && j->NDOF() == 6));
  rgInternalDOF->SetEnabled(body->CanDelete);
  // Setting the item can reach rgInternalDOFClick, so both callers of this method keep NewDataInit
  // raised around it.
  rgInternalDOF->SetItemIndex(j && j->NDOF() > 0 ? 0 : 1);
}

void TBodyForm::ShowContact() {
  TBody* body = Body();
  if (!body) return;
  comboGOContact->Items().Clear();
  // Item 0 stands for no contact manifold, so combo items are the model's indices plus one: index
  // -1 selects item 0 and index 2 selects item 3. comboGOContactChange subtracts the one again.
  comboGOContact->Items().Add(base::LocalisedStrings(722));
  if (model::TZQCustomObject* m = body->ElOwner())
    for (int i = 0; i < m->GOList.Count(); ++i) comboGOContact->Items().Add(m->GOList[i]->Name());
  // The enum value is used directly as the item index, so the order of the radio items must match
  // TContactManifoldType.
  rgType->SetItemIndex(int(body->ContactGOType));
  comboGOContact->SetItemIndex(body->ContactGOIndex() + 1);
  btnGotoContactManifold->SetEnabled(body->ContactGOIndex() != -1);
  miContactManifold->SetVisible(body->ContactGOIndex() != -1);
}

void TBodyForm::SetBodyType(int Index) {
  TBody* body = Body();
  // The type is written only on a user's choice. When SetCurrentData calls this method, the body
  // already has its type and must keep it.
  if (!NewDataInit && Index == 0 && body) body->SetBodyType(model::bdGeneral);
  // The sub-form is kept while the index stays the same, so stepping from one rigid body to the
  // next reuses it and only its data is exchanged. On a change, the bodies lose their handlers
  // before the form behind them is deleted.
  if (Index != OldType && CurrentForm) {
    // The sub-form's handler leaves the bodies with it.
    if (auto* m = dynamic_cast<model::TZQMBSObject*>(body ? body->ElOwner() : nullptr))
      for (int i = 0; i < m->BodyList.Count(); ++i) m->BodyList[i]->OnImageDelete = nullptr;
    CurrentForm->SetDestroying(true);
    delete CurrentForm;
    CurrentForm = nullptr;
  }
  // cbBodyTypeChange puts the combo box back to this index when the user declines a change.
  OldType = Index;
  if (Index == 0 && !CurrentForm) {
    auto* rb = new TRigidBodyForm(this);
    rb->OwnerForm = this;
    rb->SetWizardForm(fWizardForm);
    rb->PanelData->SetParent(PanelForBodyData);
    rb->PanelData->SetAlign(ui::alClient);
    CurrentForm = rb;
  }
}

// ---------------------------------------------------------------- parameters

void TBodyForm::cbPPJointTypeClick(TObject*) {
  TBody* body = Body();
  if (!body || NewDataInit) return;
  const int chosen = cbPPJointType->ItemIndex();
  if (chosen == body->ParkPJointType()) return;
  // The body may refuse the new type, so the result is read back instead of being assumed. After a
  // refusal the user gets a message and the combo box returns to the body's actual type, with
  // NewDataInit raised so that this handler does not start again.
  body->SetParkPJointType(chosen);
  if (body->ParkPJointType() != chosen) {
    base::ShowProgramMessage(base::LocalisedStrings(2014), base::mtError, {base::mbOK}, 0, false);
    const bool was = NewDataInit;
    NewDataInit = true;
    cbPPJointType->SetItemIndex(body->ParkPJointType());
    NewDataInit = was;
  }
  SetModifiedControl(cbPPJointType);
  SetDataModification(true);
}

void TBodyForm::rgInternalDOFClick(TObject*) {
  TBody* body = Body();
  TJoint* j = body ? body->BodyJoint() : nullptr;
  if (!j || NewDataInit) return;
  const bool on = rgInternalDOF->ItemIndex() == 0;
  // The six degrees of freedom are switched together. The weight below is set after the loop
  // because it depends on the new NDOF: 10000 with degrees of freedom, 0 without.
  for (int i = 0; i < 6; ++i)
    if (model::TET* et = OwnDof(body, i)) et->SetEnabled(on);
  j->UserWeight = j->NDOF() > 0 ? 10000 : 0;
  SetModifiedControl(rgInternalDOF);
  SetDataModification(true);
  if (fWizardForm) fWizardForm->TreeRefreshIcons();
  // The position fields change between editable and locked with the joint, so they are refilled.
  // The flag stops the refill from coming back here through the radio group.
  const bool was = NewDataInit;
  NewDataInit = true;
  ShowPosition();
  NewDataInit = was;
}

// ---------------------------------------------------------------- position

void TBodyForm::edNumericExprExit(TObject* Sender) {
  TDataForm::edNumericExprExit(Sender);
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  TBody* body = Body();
  // The inherited handler runs first; a non-zero check code means the expression was not accepted.
  // An unchanged text stops here as well, since the shown digits may be fewer than the stored
  // ones.
  if (!e || !body || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return;
  TJoint* j = body->BodyJoint();
  if (!j || j->CutJoint() || e->Tag < 1 || e->Tag > 3) return;
  double v = 0;
  // Only text that reads as a plain number moves the joint; an expression of another form leaves
  // the coordinate as it is.
  if (!TryTextToFloat(Trim(e->Text()), v)) return;
  // The value goes into the own joint's coordinate, not into Position: tag 2, the Y field, sets
  // degree of freedom 1. CalcRelativePosition then has to run so that the joint's position follows
  // the new coordinate.
  model::TET* et = OwnDof(body, e->Tag - 1);
  if (!et || et->Coord() == v) return;
  et->SetCoord(v);
  j->CalcRelativePosition(false, true);
  SetModifiedControl(e);
  SetDataModification(true);
}

void TBodyForm::edConstExprExit(TObject* Sender) { TDataForm::edConstExprExit(Sender); }

void TBodyForm::cbAngleTypesClick(TObject*) {
  TBody* body = Body();
  // An index of -1 keeps the former sequence. The body's orientation is not changed here; the same
  // matrix is only split into angles by another rule.
  if (cbAngleTypes->ItemIndex() >= 0) BodyAngleSequence() = cbAngleTypes->ItemIndex();
  if (!body) return;
  double a[3] = {0, 0, 0};
  body->Orientation.GetAngles(BodyAngleSequence(), a[0], a[1], a[2]);
  // GetAngles gives radians and the edits show degrees, so pi / 2 appears as 90. The flag keeps
  // SpinEditChanged from turning the displayed angles back into a matrix while only some of the
  // three are updated.
  const bool was = NewDataInit;
  NewDataInit = true;
  for (int i = 0; i < 3; ++i) Angles()[size_t(i)]->SetValue(a[i] * 180 / M_PI);
  NewDataInit = was;
}

void TBodyForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  TBody* body = Body();
  // ButtonUsed lets through changes made with the spin buttons, the arrow keys or Enter, so
  // half-typed numbers do not turn the body.
  if (!spin || !body || NewDataInit || !spin->ButtonUsed) return;
  if (spin != seAngle1 && spin != seAngle2 && spin != seAngle3) return;
  numerics::TMatrix3 m(1.0);
  // The three angles make sense only together and with the sequence they are shown in, so the
  // whole matrix is rebuilt even if one changed. A shown 90 enters as 90 * pi / 180, about 1.5708.
  m.is_rot3(BodyAngleSequence(), seAngle1->Value() * M_PI / 180, seAngle2->Value() * M_PI / 180,
            seAngle3->Value() * M_PI / 180);
  body->SetOrientation(m);
  SetModifiedControl(spin);
  SetDataModification(true);
}

// ---------------------------------------------------------------- points

void TBodyForm::RefreshPointGrid() {
  TBody* body = Body();
  // While this is set, ApplyConstStringGridData leaves the points alone. Otherwise a partly filled
  // grid could be read back as the user's input.
  RefreshProcess = true;
  const int n = body ? body->Points.Count() : 0;
  tbtnCopyPoint->SetEnabled(n > 0);
  tbtnDeletePoint->SetEnabled(n > 0);
  if (n > 0) {
    // The header takes row 0, so point i sits in row i + 1 and three points need four rows. The
    // other point methods rely on this shift.
    StringGrid->SetRowCount(n + 1);
    StringGrid->SetVisible(true);
    PanelNoPoints->SetVisible(false);
    for (int i = 0; i < n; ++i) {
      model::TZQ3DPoint* p = body->Points[i];
      StringGrid->SetCells(0, i + 1, p->Name());
      for (int k = 1; k <= 3; ++k) StringGrid->SetCells(k, i + 1, p->GetPoint(k));
    }
  } else {
    // The grid keeps one blank data row while hidden, so texts of the previous body do not linger;
    // the panel with the notice takes its place.
    StringGrid->SetRowCount(2);
    for (int k = 0; k < 4; ++k) StringGrid->SetCells(k, 1, "");
    StringGrid->SetVisible(false);
    PanelNoPoints->SetVisible(true);
  }
  RefreshProcess = false;
}

void TBodyForm::RefreshPointSets() {
  TBody* body = Body();
  if (!body) return;
  // The embedded forms are reloaded only when their number of tabs differs from the number of
  // elements, which spares their current selection when nothing was removed. The grid has no such
  // test and is always refilled.
  if (OrientedPointsForm->tcDataList->Tabs().Count() != body->OrientedPoints.Count())
    OrientedPointsForm->ReplaceData(&body->OrientedPoints);
  if (VectorsForm->tcDataList->Tabs().Count() != body->Vectors.Count()) VectorsForm->ReplaceData(&body->Vectors);
  RefreshPointGrid();
}

void TBodyForm::ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect) {
  // The header row is refused before the inherited handler sees it, so no editing can start there.
  if (Row == 0) {
    CanSelect = false;
    return;
  }
  TDataForm::ConstStringGridSelectCell(Sender, Col, Row, CanSelect);
}

void TBodyForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  TBody* body = Body();
  if (RefreshProcess || !body) return;
  bool changed = false;
  // The loop stops at the shorter of the point list and the grid, as the two can differ in length
  // for a moment. Point i is read from row i + 1.
  for (int i = 0; i < body->Points.Count() && i + 1 < StringGrid->RowCount(); ++i) {
    model::TZQ3DPoint* p = body->Points[i];
    for (int k = 1; k <= 3; ++k) {
      const std::string text = StringGrid->Cells(k, i + 1);
      // Comparing trimmed texts means that added blanks alone do not count as a change. The
      // coordinate is kept as text, so an expression stays an expression.
      if (Trim(text) != Trim(p->GetPoint(k))) {
        p->SetPoint(k, text);
        changed = true;
      }
    }
    const std::string name = Trim(StringGrid->Cells(0, i + 1));
    // An emptied name cell is ignored and the point keeps its old name.
    if (!name.empty() && name != p->Name()) {
      p->SetName(name);
      changed = true;
    }
  }
  if (changed) SetDataModification(true);
}

namespace {

model::TZQ3DPoint* NewPoint(TBody* Body) {
  // Body must not be null here; the callers check it. The point is named before it enters Points,
  // so the search for a free name sees only the older points. Without an owning model the first
  // name tried is plain "Point".
  model::TZQCustomObject* m = Body->ElOwner();
  auto* p = new model::TZQ3DPoint(m);
  std::string name = m ? m->GetStdName(numerics::etPoint, "Point", 1) : "Point";
  if (Body->GetPointByName(name)) {
    // The model's standard name is one of this body's own points.
    TStringList names;
    for (model::TZQ3DPoint* q : Body->Points) names.Add(q->Name());
    name = FirstFreeNumberedName("Point", names);
  }
  p->SetName(name);
  Body->Points.Add(p);
  p->SetParent(Body);
  return p;
}

}  // namespace

void TBodyForm::tbtnAddPointClick(TObject*) {
  TBody* body = Body();
  if (!body) return;
  NewPoint(body);
  RefreshPointGrid();
  // With the header in row 0, the count of points is also the row of the last one, so the new
  // point gets selected.
  StringGrid->SetRow(body->Points.Count());
  SetDataModification(true);
}

void TBodyForm::tbtnCopyPointClick(TObject*) {
  TBody* body = Body();
  const int row = StringGrid->Row();
  // Row 0 and rows past the last point have no source to copy. The coordinates below are copied as
  // text, so the copy keeps expressions and not just their values.
  if (!body || row < 1 || row > body->Points.Count()) return;
  model::TZQ3DPoint* source = body->Points[row - 1];
  model::TZQ3DPoint* p = NewPoint(body);
  for (int k = 1; k <= 3; ++k) p->SetPoint(k, source->GetPoint(k));
  RefreshPointGrid();
  StringGrid->SetRow(body->Points.Count());
  SetDataModification(true);
}

void TBodyForm::tbtnDeletePointClick(TObject*) {
  TBody* body = Body();
  const int row = StringGrid->Row();
  // Unlike copying, a delete without a valid row answers with a beep. Row 3 removes Points[2]; the
  // refresh then disables the copy and delete buttons if that was the last point.
  if (!body || body->Points.Count() == 0 || row < 1 || row > body->Points.Count()) {
    QApplication::beep();
    return;
  }
  body->Points.Delete(row - 1);
  RefreshPointGrid();
  SetDataModification(true);
}

void TBodyForm::PickPointButtonClick(TObject* Sender) {
  auto* button = dynamic_cast<ui::TSpeedButton*>(Sender);
  // The tag is used below as an index into moOperations, so values outside 0 to 2 end here.
  if (!button || button->Tag < 0 || button->Tag > 2) return;
  // The view keeps the callback and may answer after this form is gone. The copied shared flag
  // outlives the form, and the destructor sets it to false, so the callback can test it before it
  // touches the form.
  std::shared_ptr<bool> alive = fAlive;
  controls::PickButtonClick(fWizardForm, button, moOperations[size_t(button->Tag)], false, {},
                            [this, alive](const numerics::TVector3&, const numerics::TVector3& Point, bool HasData) {
                              if (*alive) Guarded([&] { OnGetPickedPoint(HasData ? &Point : nullptr); });
                            });
}

void TBodyForm::OnGetPickedPoint(const numerics::TVector3* Position) {
  // One answer ends the pick whichever button started it, so all three come up, also when the view
  // answers without data.
  for (ui::TSpeedButton* b : moButtons) b->SetDown(false);
  TBody* body = Body();
  if (!Position || !body) return;
  // If the body already has a point at this place, Yes removes the equal ones and adds the new
  // point, No adds it beside them, and Cancel or closing the question drops the pick.
  if (body->PointExists(*Position)) {
    const int answer = base::ShowProgramMessage(base::LocalisedStrings(30021), base::mtConfirmation,
                                                {base::mbYes, base::mbNo, base::mbCancel}, 0, false);
    if (answer == ui::mrCancel || answer == ui::mrNone) return;
    if (answer == ui::mrYes) {
      body->RemoveEqualPoints(*Position);
      // RemoveEqualPoints may have shortened any of the body's sets, so all of them are brought up
      // to date, not just the grid.
      RefreshPointSets();
    }
  }
  // Ownership of the new object passes to GetPointFromImage, which frees it.
  GetPointFromImage(new model::TVisualPoint(*Position, body));
}

void TBodyForm::GetPointFromImage(model::TVisualPoint* Point) {
  std::unique_ptr<model::TVisualPoint> owned(Point);
  TBody* body = Body();
  // The argument is already held by the unique_ptr, so leaving here still frees it. The point must
  // belong to the body shown, and nothing is taken while the view draws the whole model, which
  // PickButtonClick switches off when a pick starts.
  if (!body || !Point || Point->Owner != body || (fWizardForm && fWizardForm->GetDrawFull())) return;
  PageControl1->SetActivePage(tsPoints);
  model::TZQ3DPoint* p = NewPoint(body);
  // Points store coordinates as text, so the picked numbers are converted one by one; the index
  // runs from 1 on both sides.
  for (int k = 1; k <= 3; ++k) p->SetPoint(k, FloatToStr(Point->pPosition[k]));
  RefreshPointGrid();
  StringGrid->SetRow(body->Points.Count());
  SetDataModification(true);
}

void TBodyForm::OnSelectPoint(TObject* Picked) {
  TBody* body = Body();
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  if (!body || !point) return;
  // The three sets are searched in turn and the first that holds the point decides the page. A
  // point of another body is in none of them and changes nothing.
  if (int i = body->Points.IndexOf(point); i >= 0) {
    PageControl1->SetActivePage(tsPoints);
    StringGrid->SetRow(i + 1);
    StringGrid->SetCol(0);
  } else if (int o = body->OrientedPoints.IndexOf(point); o >= 0) {
    PageControl1->SetActivePage(TabSheet3);
    OrientedPointsForm->SetActiveData(o);
  } else if (int v = body->Vectors.IndexOf(point); v >= 0) {
    PageControl1->SetActivePage(tsVectors);
    VectorsForm->SetActiveData(v);
  }
}

// ---------------------------------------------------------------- linked elements

void TBodyForm::FillJointList() {
  bJointList.clear();
  TBody* body = Body();
  auto* m = body ? dynamic_cast<model::TZQMBSObject*>(body->ElOwner()) : nullptr;
  if (!m) return;
  for (int i = 0; i < m->JointList.Count(); ++i) {
    auto* j = dynamic_cast<TJoint*>(m->JointList[i]);
    // A joint counts when the body is on either side of it. The entries keep the order of
    // JointList.
    if (!j || (j->Body1() != body && j->Body2() != body)) continue;
    std::string caption;
    // The body's AdjustedJoint gets an arrow pointing in and other uncut joints an arrow pointing
    // out. A cut joint gets one of two texts instead, depending on whether it can be removed.
    if (body->AdjustedJoint == j)
      caption = j->Name() + " (<-" + base::LocalisedStrings(938) + ")";
    else if (j->CutJoint())
      caption = j->Name() + " (" + base::LocalisedStrings(j->CanRemoveJoint() ? 712 : 711) + ")";
    else
      caption = j->Name() + " (" + base::LocalisedStrings(938) + "->)";
    bJointList.emplace_back(caption, j);
  }
}

void TBodyForm::FillElementMenu(int ElementType, ui::TMenuItem* Menu) {
  // The old entries go before the menu is cleared, because the test reads the parent of each item
  // and Clear would leave those pointers dangling. Entries of the other submenus stay.
  std::erase_if(fMenuElements, [Menu](const auto& e) { return e.first->Parent() == Menu; });
  Menu->Clear();
  // miGOTOClick reads the element type back from this tag of the clicked item's parent.
  Menu->Tag = ElementType;
  TBody* body = Body();
  numerics::TOOList* list = ModelList(body ? dynamic_cast<model::TZQMBSObject*>(body->ElOwner()) : nullptr, ElementType);
  size_t nextJoint = 0;
  if (list)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<model::TBiLinkElement*>((*list)[i]);
      // A non-null list implies a non-null body, since ModelList gets its model from the body; the
      // dereference here relies on that.
      if (!e || e->ElOwner() != body->ElOwner()) continue;
      // The own joint of a body is edited through this form, so it is not offered as a place to go
      // to.
      if (auto* j = dynamic_cast<TJoint*>(e); j && j->JointOfBody) continue;
      if (e->Body1() != body && e->Body2() != body) continue;
      std::string caption = e->Name();
      // Captions are taken from bJointList in order, one for each joint that is listed; beyond its
      // end the plain name remains.
      if (ElementType == numerics::etJoint && nextJoint < bJointList.size()) caption = bJointList[nextJoint++].first;
      ui::TMenuItem* mi = Menu->AddItem(caption, [this](TObject* s) { Guarded([&] { miGOTOClick(s); }); });
      mi->Tag = i;
      // The pair of item and element is what miGOTOClick searches, so the jump does not depend on
      // the index stored in the tag.
      fMenuElements.emplace_back(mi, e);
    }
  Menu->SetVisible(Menu->Count() > 0);
}

void TBodyForm::btnAdjustedJointClick(TObject*) {
  TBody* body = Body();
  if (!body) return;
  // What the menu offers depends on the body's state now: a joint can be created only while the
  // body is not in the tree, and going to a picture and creating one exclude each other.
  miCreateJoint->SetVisible(!body->InTree);
  miGO->SetVisible(body->GOIndex() >= 0);
  miCreateGO->SetVisible(body->GOIndex() < 0);
  miContactManifold->SetVisible(body->ContactGOIndex() != -1);
  Popup(AdjestedJointPopUp);
}

void TBodyForm::miGOTOClick(TObject* Sender) {
  auto* mi = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!mi || !mi->Parent() || !fWizardForm) return;
  const auto at = std::find_if(fMenuElements.begin(), fMenuElements.end(), [mi](const auto& e) { return e.first == mi; });
  if (at == fMenuElements.end()) return;
  // The element's place now: the list may have changed since the menu was
  // filled.
  const int type = int(mi->Parent()->Tag);
  numerics::TOOList* list = ModelList(Body() ? dynamic_cast<model::TZQMBSObject*>(Body()->ElOwner()) : nullptr, type);
  // If the element stood at index 4 and an earlier one was deleted, this gives 3. An element that
  // has left the list gives -1, and no node is selected.
  const int index = list ? list->IndexOf(at->second) : -1;
  if (index >= 0) fWizardForm->TreeSelectNode(BodyFormGroupOfType(type), index);
}

void TBodyForm::AddGO(TObject* Sender) {
  auto* item = dynamic_cast<ui::TMenuItem*>(Sender);
  // Without a picture added, nothing is marked as modified. Otherwise the sub-form reloads the
  // body's data below, as it still shows the state before.
  if (!item || !AddBodyPicture(Body(), int(item->Tag), fWizardForm)) return;
  SetDataModification(true);
  if (TRigidBodyForm* rb = BodyDataForm()) rb->ReplaceCurrentData(Body()->BodyData());
}

void TBodyForm::cbBodyTypeChange(TObject*) {
  TBody* body = Body();
  if (!body || NewDataInit) return;
  const int index = cbBodyType->ItemIndex();
  const int kind = int(body->BodyType());
  // The body is already rigid, so choosing item 0 again needs no question.
  if (index == 0 && kind >= 1 && kind <= 4) return;
  const int answer = base::ShowProgramMessage(base::LocalisedStrings(618), base::mtConfirmation,
                                              {base::mbYes, base::mbCancel}, 0, false);
  if (answer == ui::mrYes) {
    SetBodyType(index);
    return;
  }
  // The change was declined: the combo box goes back to the kind in use, with the flag raised so
  // that this does not ask again.
  const bool was = NewDataInit;
  NewDataInit = true;
  cbBodyType->SetItemIndex(OldType);
  NewDataInit = was;
}

void TBodyForm::miGOClick(TObject*) {
  // Waiting events are handled before the tree moves to another node. The body is read only
  // afterwards, because handling them may change what the form shows.
  ui::Application().ProcessMessages();
  if (Body() && fWizardForm) fWizardForm->TreeSelectNode(GraphicObjectsGroup, Body()->GOIndex());
}

void TBodyForm::AddJoint(TObject* Sender) {
  TBody* body = Body();
  auto* m = body ? dynamic_cast<model::TZQMBSObject*>(body->ElOwner()) : nullptr;
  auto* mi = dynamic_cast<ui::TMenuItem*>(Sender);
  if (!m) return;
  // The new joint connects the base body with this one. It is in JointList before the positions
  // are recalculated, so they take it into account, and the tree node comes last. A body named
  // Wheel gets the joint jWheel.
  auto* j = new TJoint(m);
  j->SetElementType(mi ? int(mi->Tag) : 2);
  j->SetBody1(model::Base0Body);
  j->SetBody2(body);
  j->SetName("j" + body->Name());
  m->JointList.Add(j);
  SetDataModification(true);
  m->CalcSystemPosition(false, nullptr);
  if (fWizardForm) fWizardForm->TreeAddNode(JointsGroup, j->Name());
}

// ---------------------------------------------------------------- contact

void TBodyForm::comboGOContactChange(TObject*) {
  TBody* body = Body();
  if (!body || NewDataInit) return;
  const int item = comboGOContact->ItemIndex();
  model::TZQCustomObject* m = body->ElOwner();
  if (item <= 0) {
    body->SetContactGOIndex(-1);
  } else if (m && item - 1 < m->GOList.Count()) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(m->GOList[item - 1]);
    // An element that is not suitable for the chosen manifold type leaves the body unchanged, and
    // ShowContact puts the former selection back.
    if (!go || !go->IsSuitableForContact(int(body->ContactGOType), nullptr, body->Name())) {
      ShowContact();
      return;
    }
    body->SetContactGOIndex(item - 1);
  }
  SetModifiedControl(comboGOContact);
  SetDataModification(true);
  // The go-to button and the menu item depend on whether a manifold is set, so they are refreshed
  // after each accepted change.
  ShowContact();
}

void TBodyForm::rgTypeClick(TObject*) {
  TBody* body = Body();
  if (!body || NewDataInit || rgType->ItemIndex() < 0) return;
  const auto type = model::TContactManifoldType(rgType->ItemIndex());
  // Selecting the type already set does not mark the model as modified.
  if (type == body->ContactGOType) return;
  body->ContactGOType = type;
  SetModifiedControl(rgType);
  SetDataModification(true);
}

// ---------------------------------------------------------------- list operations

void TBodyForm::btnAddClick(TObject* Sender) {
  // The flag is raised just for the inherited call; AddElementStart reads it to decide whether the
  // new body gets an own joint.
  ShouldAddJoint = true;
  TDataListForm::btnAddClick(Sender);
  ShouldAddJoint = false;
}

void TBodyForm::btnCopyClick(TObject* Sender) {
  ShouldAddJoint = true;
  TDataListForm::btnCopyClick(Sender);
  ShouldAddJoint = false;
}

void TBodyForm::AddElementStart() {
  numerics::TOOList* list = DataList();
  // The last element of the list is taken as the one just added. A body that already has an own
  // joint, as a copy may, does not get a second one.
  if (!ShouldAddJoint || !list || list->Count() == 0) return;
  auto* body = dynamic_cast<TBody*>((*list)[list->Count() - 1]);
  if (body && !body->BodyJoint()) body->CreateBodyJoint();
}

void TBodyForm::SetElementTypeByIndex(int Index) {
  // Only -1 is handled, and it adds a body with its own joint just as btnAddClick does; other
  // indices do nothing.
  if (Index != -1) return;
  ShouldAddJoint = true;
  TDataListForm::btnAddClick(nullptr);
  ShouldAddJoint = false;
}

void TBodyForm::edNameExit(TObject* Sender) {
  TBody* body = Body();
  // The old name is kept because the inherited handler may replace it, and the model needs it
  // below to find what refers to the body.
  const std::string old = body ? body->Name() : std::string();
  TDataListForm::edNameExit(Sender);
  // Names are compared without case and outer blanks, so Wheel to wheel is no rename. After a real
  // one the own joint takes the new name and the model is told the old one.
  if (!body || LowerCase(Trim(old)) == LowerCase(Trim(body->Name()))) return;
  if (TJoint* j = body->BodyJoint()) j->SetName(body->Name());
  if (auto* m = dynamic_cast<model::TZQMBSObject*>(body->ElOwner())) m->ElementRenamed(body, old);
}

}  // namespace zq::forms
