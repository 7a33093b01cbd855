// The input-time view: layout, creation, the settings written through to
// the model object, modes, icon switches and the commands of its menus and
// buttons.
#include "views/InpAnimationWindow.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/elements/BiLinkElement.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"

namespace zq::views {

using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;

namespace {

// Text numbers for the lookup in T; tbtnCloseLoopsClick shows them as its messages.
enum : int { txtLoopsNotClosed = 977, txtLoopsClosed = 1288, txtNoResidualWindow = 170300 };

std::string T(int N) { return base::LocalisedStrings(N); }

// The low byte is red, the middle one green and the high one blue, so 0x0000FF is red and 0xFF0000
// is blue, the reverse of the usual RRGGBB reading.
constexpr TColor clPureRed = 0x0000FF, clPureGreen = 0x00FF00, clPureBlue = 0xFF0000;

// One wired element of the given kind in a new picture, in one colour with
// black specular and ambient parts, opaque, drawn without depth test.
TGraphicObject* IconPicture(int Kind, TColor Colour, const std::function<void(TGraphicElement&)>& Shape) {
  // The caller owns the returned picture; the window keeps its icon pictures in the Go fields and
  // deletes them in its destructor.
  auto* go = new TGraphicObject(nullptr);
  auto* ge = new TGraphicElement(nullptr);
  ge->SetGrElementType(Kind);
  ge->SetMaterial(Colour, 0, Colour, 0, 0, 100);
  ge->lDepthTest = false;
  ge->fWired = true;
  // Shape runs after the kind is set because it fetches the kind's own record with std::get, which
  // throws if the variant holds another one. The kind passed and the record read must therefore
  // match: CYLINDER with ICylRec, BAR with IBarRec, ELLIPSOID with IEldRec. Coming after the
  // common settings, it may also override them.
  Shape(*ge);
  go->GEList.Add(ge);
  // Refreshed last, once the element has its final shape and is in the list.
  go->Refresh();
  return go;
}

}  // namespace

// Put together at each call, so it follows the current LibraryDirectory. That folder is expected
// without a trailing slash: "/opt/lib" gives "/opt/lib/graph/STrq.img".
std::string STrqPictureFile() { return base::LibraryDirectory + "/graph/STrq.img"; }

// The layout has to come first: InpFormCreate presses the mode button, hides menu items and sets
// check marks, and the pointers to these components have no value until BuildInputLayout has
// assigned them.
TInpAnimationWindow::TInpAnimationWindow(ui::TComponent* Owner) : TIAnimationWindow(Owner) {
  BuildInputLayout();
  InpFormCreate();
}

TInpAnimationWindow::~TInpAnimationWindow() {
  // The list holds the addresses of the fields, so that each field itself is nulled after its
  // picture is deleted. A picture that was never made is null, and deleting null does nothing.
  for (TGraphicObject** go : {&GoRotationalDOF, &GoTranslationalDOF, &GoSphericalJoint, &GoBushing, &GoSTrq}) {
    delete *go;
    *go = nullptr;
  }
  fDragGrid.reset();
}

void TInpAnimationWindow::BuildInputLayout() {
  SetName("InpAnimationWindow");
  // Makes a menu item with this window as its owner and adds it under Parent. Tag lets items share
  // one handler: miBackSideClick and miHideAllIconsClick read their choice from it. An empty Click
  // is used for headings and separators.
  auto item = [this](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, int Tag,
                     ui::TNotifyEvent Click) {
    auto* m = new ui::TMenuItem(this);
    m->SetName(Name);
    m->SetCaption(Caption);
    m->Tag = Tag;
    m->OnClick = std::move(Click);
    Parent->Add(m);
    return m;
  };
  ui::TMenuItem* root = PopupMenu->Items();
  N12 = item(root, "N12", "Показать иконки", 0, {});
  miShowJoint = item(N12, "miShowJoint", "Шарниры", 0, [this](TObject* s) { miShowJointClick(s); });
  miShowAFrc = item(N12, "miShowAFrc", "Общие силы", 0, [this](TObject* s) { miShowAFrcClick(s); });
  miShowLFrc = item(N12, "miShowLFrc", "Линейные силы", 0, [this](TObject* s) { miShowLFrcClick(s); });
  miConnectionPoints =
      item(N12, "miConnectionPoints", "Точки связи", 0, [this](TObject* s) { miConnectionPointsClick(s); });
  miShowSFrc = item(N12, "miShowSFrc", "Специальные силы", 0, [this](TObject* s) { miShowSFrcClick(s); });
  miShowSTrq1 = item(N12, "miShowSTrq1", "Скалярные моменты", 0, [this](TObject* s) { miShowSTrqClick(s); });
  miShowCenterMass =
      item(N12, "miShowCenterMass", "Центры масс", 0, [this](TObject* s) { miShowCenterMassClick(s); });
  miShowDisconnectedExternalElements =
      item(N12, "miShowDisconnectedExternalElements", "Показать несоединенные внешние элементы", 0,
           [this](TObject* s) { miShowDisconnectedExternalElementsClick(s); });
  N16 = item(root, "N16", "Режим", 0, {});
  // Both mode items share miModeClick, which tells them apart by comparing the sender with
  // miObjectMode, not by Tag.
  miObjectMode = item(N16, "miObjectMode", "Объект", 0, [this](TObject* s) { miModeClick(s); });
  miElementMode = item(N16, "miElementMode", "Элемент", 1, [this](TObject* s) { miModeClick(s); });
  miFix = item(root, "miFix", "Фиксировать ", 0, [this](TObject* s) { miFixClick(s); });
  Topology1 = item(root, "Topology1", "Топология", 0, {});
  ASC1 = item(root, "ASC1", "Видимая сторона ASC ", 0, {});
  // The tags 0, 1 and 2 are cast straight to TGLVisibleSide in miBackSideClick, so they must stay
  // equal to that enum's values for both sides, front and back.
  miBothSide = item(ASC1, "miBothSide", "Обе", 0, [this](TObject* s) { miBackSideClick(s); });
  miFrontSide = item(ASC1, "miFrontSide", "Передняя", 1, [this](TObject* s) { miBackSideClick(s); });
  miBackSide = item(ASC1, "miBackSide", "Задняя", 2, [this](TObject* s) { miBackSideClick(s); });
  miBodyvisible = item(root, "miBodyvisible", "Body visible", 0, [this](TObject* s) { miBodyvisibleClick(s); });
  miBodyWired = item(root, "miBodyWired", "Body wired", 0, [this](TObject* s) { miBodyWiredClick(s); });
  Refresh1 = item(root, "Refresh1", "Refresh", 0, [this](TObject* s) { Refresh1Click(s); });
  miSeparatorFEM = item(root, "miSeparatorFEM", "-", 0, {});
  miSelectFENodes = item(root, "miSelectFENodes", "Выделить конечно-элементные узлы...", 0,
                         [this](TObject* s) { miSelectFENodesClick(s); });
  Topology1->SetVisible(false);
  PopupMenu->OnPopup = [this](TObject* s) { PopupMenuPopup(s); };
  BackColor->OnClick = [this](TObject* s) { BackColorClick(s); };

  puShowIcons = new ui::TPopupMenu(this);
  puShowIcons->SetName("puShowIcons");
  puShowIcons->OnPopup = [this](TObject* s) { puShowIconsPopup(s); };
  ui::TMenuItem* icons = puShowIcons->Items();
  // This menu repeats the switches of the N12 submenu and uses the same handlers. A handler flips
  // the window's flag, not the mark of the clicked item, so a click in either menu works and both
  // marks are then set together. Mind the names: for scalar torques miShowSTrq is the item here
  // and miShowSTrq1 the one under N12, the other way round from the rest.
  miShowJoint1 = item(icons, "miShowJoint1", "Показать шарниры", 0, [this](TObject* s) { miShowJointClick(s); });
  miShowAfrc1 = item(icons, "miShowAfrc1", "Показать T-силы", 0, [this](TObject* s) { miShowAFrcClick(s); });
  miShowLfrc1 =
      item(icons, "miShowLfrc1", "Показать линейные силы", 0, [this](TObject* s) { miShowLFrcClick(s); });
  miShowSFrc1 =
      item(icons, "miShowSFrc1", "Показать специальные силы", 0, [this](TObject* s) { miShowSFrcClick(s); });
  miShowSTrq =
      item(icons, "miShowSTrq", "Показать скалярные моменты", 0, [this](TObject* s) { miShowSTrqClick(s); });
  miConnectionPoints1 = item(icons, "miConnectionPoints1", "Показать точки связи", 0, {});
  miShowCenterMass1 =
      item(icons, "miShowCenterMass1", "Показать центры масс", 0, [this](TObject* s) { miShowCenterMassClick(s); });
  miShowDisconnectedExternalElements1 =
      item(icons, "miShowDisconnectedExternalElements1", "Показать несоединенные внешние элементы", 0,
           [this](TObject* s) { miShowDisconnectedExternalElementsClick(s); });
  // Hide and show share one handler; Tag 0 means hide and Tag 1 means show.
  miHideAllIcons = item(icons, "miHideAllIcons", "Скрыть все", 0, [this](TObject* s) { miHideAllIconsClick(s); });
  miShowAll = item(icons, "miShowAll", "Показать все", 1, [this](TObject* s) { miHideAllIconsClick(s); });

  // Taken before any button is added, because the numbers passed below count on from it. With 10
  // buttons already on the bar the four new ones get 10, 11, 12 and 13; the divider gets none.
  const int images = ToolBarButtons->ButtonCount();
  tbtnFullSingle = ToolBarButtons->AddToolButton("tbtnFullSingle", "Переключение Объект/Элемент (F4)", ui::tbsCheck,
                                                 images);
  tbtnShowIcons =
      ToolBarButtons->AddToolButton("tbtnShowIcons", "Показать иконки элементов", ui::tbsDropDown, images + 1);
  tbtnShowIcons->DropdownMenu = puShowIcons;
  ToolButton6 = ToolBarButtons->AddToolButton("ToolButton6", "", ui::tbsDivider);
  tbtnCloseLoops =
      ToolBarButtons->AddToolButton("tbtnCloseLoops", "Замкнуть разрезанные шарниры", ui::tbsButton, images + 2);
  tbtnMBSDescriptionOn =
      ToolBarButtons->AddToolButton("tbtnMBSDescriptionOn", "Текстовое описание в окне", ui::tbsCheck, images + 3);
  tbtnFullSingle->OnClick = [this](TObject* s) { btnFull_SingleClick(s); };
  tbtnShowIcons->OnClick = [this](TObject* s) { tbtnShowIconsClick(s); };
  tbtnCloseLoops->OnClick = [this](TObject* s) { tbtnCloseLoopsClick(s); };
  tbtnMBSDescriptionOn->OnClick = [this](TObject* s) { tbtnMBSDescriptionOnClick(s); };
  ToolBarButtons->Arrange();

  // The view's own handlers of the paint box and the keys.
  PaintBox->OnMouseMove = [this](TObject* s, ui::TShiftState sh, int x, int y) { PaintBoxMouseMove(s, sh, x, y); };
  PaintBox->OnMouseUp = [this](TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    PaintBoxMouseUp(s, b, sh, x, y);
  };
  OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState sh) { FormKeyDown(s, k, sh); };
  // Two panels, numbered 0 and 1. SetOperationHints writes to panel 0.
  StatusBar->SetPanelCount(2, 320);
  StatusBar->SetVisible(true);
}

// Brings the view to its starting state in numbered steps. Step 4 already asks for a repaint while
// the icon pictures of step 6 are still null, so drawing has to cope with null Go fields.
void TInpAnimationWindow::InpFormCreate() {
  // 1. Nothing drawn, no drag.
  SetDrawObjectType(awtNoObject);
  DragProcessComputation = false;
  fDrawObject = nullptr;
  // Goes through the setter so that the model object's own DragBody is cleared too, if there is a
  // model.
  SetDragBody(nullptr);
  LastObject = nullptr;
  ConnectionMode = false;
  SelectionMode = smObject;
  // 2. (the creation of the input program's window has run) 3.
  fonDrawModeChanged = nullptr;
  fShowAFrcIcons = fShowLFrcIcons = fShowJointIcons = fShowConnIcons = fShowSTrqIcons = fShowCenterMassIcons =
      false;
  // 4. Object mode.
  btnFull_SingleClick(nullptr);
  // 5.
  NeedObject = true;
  NeedWizard = true;
  fMouseDragBodyMode = false;
  // The window owns the grid; DragGrid() hands out a plain pointer that is valid no longer than
  // the window.
  fDragGrid = std::make_unique<model::TGrid>();
  // 6. The icon pictures.
  GoRotationalDOF = IconPicture(TGrElementKind::CYLINDER, clPureRed, [](TGraphicElement& E) {
    auto& c = std::get<graphics::ICylRec>(E.inpelem);
    c.h = "1";
    c.r1 = c.r2 = "0.15";
    c.npc = 10;
  });
  GoTranslationalDOF = IconPicture(TGrElementKind::BAR, clPureBlue, [](TGraphicElement& E) {
    auto& b = std::get<graphics::IBarRec>(E.inpelem);
    b.box = {"0.1", "0.1", "1"};
    b.discret = 0;
  });
  GoSphericalJoint = IconPicture(TGrElementKind::ELLIPSOID, clPureGreen, [](TGraphicElement& E) {
    auto& e = std::get<graphics::IEldRec>(E.inpelem);
    e.abc = {"0.15", "0.15", "0.15"};
    e.nm = 12;
    e.nl = 8;
  });
  GoSTrq = new TGraphicObject(nullptr);
  // A missing or unreadable picture leaves the icon empty.
  if (FileExists(STrqPictureFile()) && GoSTrq->ReadFromFile(STrqPictureFile())) GoSTrq->Refresh();
  GoBushing = IconPicture(TGrElementKind::CYLINDER, clPureRed, [](TGraphicElement& E) {
    auto& c = std::get<graphics::ICylRec>(E.inpelem);
    c.h = "0.4";
    c.r1 = c.r2 = "0.3";
    c.npc = 15;
    // Moves the cylinder down its axis by half its height, 0.4 / 2 = 0.2.
    E.SetPosition(TVector3(0, 0, -0.2));
  });
  // 7.
  FCadMode = false;
  miSelectFENodes->SetVisible(false);
  tbtnMBSDescriptionOn->SetVisible(false);
  miSeparatorFEM->SetVisible(false);
  // Passes the flag its own value: nothing changes in the setting, but the check marks of both
  // menu items are brought into line with it.
  SetShowDisconnectedExternalElements(fShowDisconnectedExternalElements);
}

// Gives null both when the view has no model and when the model is of another class, so callers
// have to test the result.
model::TZQMBSObject* TInpAnimationWindow::MBSObject() const {
  return dynamic_cast<model::TZQMBSObject*>(fZQSimpleObject);
}

// ---------------------------------------------------------------------------
// The model and what is drawn

void TInpAnimationWindow::SetZQSimpleObject(model::TZQCustomObject* Value) {
  // The base call comes first, so that the setters below meet the new object. They are fed with
  // that object's own values, so WriteThrough finds them equal and loading a model does not mark
  // it modified. The pick callback set at the end keeps a plain pointer to the model: give the
  // view another object, or null, before the model is destroyed.
  TIAnimationWindow::SetZQSimpleObject(Value);
  if (Value) {
    BeginUpDate();
    SetGridColor(Value->GridColor());
    SetBgColor(Value->BackGroundColor());
    SetGridStep(Value->GridStep());
    // Axis numbers run from 1 to 3, not from 0.
    for (int k = 1; k <= 3; ++k) SetAxeLength(k, Value->GetAxeLength(k));
    SetSelectionStyle(TSelectionStyle(Value->SelectionStyle()));
    // A plain field of the view, set here without a write-through.
    SensitivityThreshold = Value->SensitivityThreshold;
    EndUpDate();
    FormPaint();
  }
  // Picking maps pick names to the object's elements.
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value))
    fGetElementByGLHandle = [mbs](int64_t Handle) -> void* { return mbs->GetElementByGLHandle(Handle); };
  else
    fGetElementByGLHandle = nullptr;
}

void TInpAnimationWindow::SetDrawObject(model::TBasicElement* Value) {
  // Setting the same element again does nothing and causes no repaint. Null is let through even
  // when nothing is drawn, so a call with null still resets the flags below and repaints.
  if (Value && Value == fDrawObject) return;
  TIAnimationWindow::SetDrawObject(Value);
  // The first matching class decides. Should a joint also be a two-body element, it still gets
  // awtJoint because that test comes earlier. Null or an element of another class matches nothing
  // and leaves the type as the base call left it.
  if (dynamic_cast<model::TBody*>(Value))
    SetDrawObjectType(awtBody);
  else if (dynamic_cast<model::TJoint*>(Value))
    SetDrawObjectType(awtJoint);
  else if (dynamic_cast<TGraphicObject*>(Value))
    SetDrawObjectType(awtGO);
  else if (dynamic_cast<model::TBiLinkElement*>(Value))
    SetDrawObjectType(awt2Bodies);
  else if (dynamic_cast<model::TSubsystem*>(Value))
    SetDrawObjectType(awtSubsystem);
  DrawSensors = false;
  DrawLSC = false;
  FormPaint();
}

void TInpAnimationWindow::SetDrawObjectType(TInpAWindType Value) {
  // Remembered before the base call, since everything below acts on the change from the old type
  // to the new one.
  const TInpAWindType previous = fDrawObjectType;
  TIAnimationWindow::SetDrawObjectType(Value);
  // The system position is recalculated on entering object drawing, not when the type is set to
  // awtObject again.
  if (Value == awtObject && previous != awtObject)
    if (model::TZQMBSObject* mbs = MBSObject()) mbs->CalcSystemPosition(false, nullptr);
  // The wave of parameters is saved on entering awtWFrc and put back on leaving it. Both tests
  // look at the transition: saving again while already in awtWFrc would overwrite the user's view
  // in AWParams with the plain one. For awtBody, awtWFrc, awtWFrc, awtJoint the view is stored
  // once, at the second step, and restored once, at the last.
  if (previous == awtWFrc && Value != awtWFrc) RestoreParameters(AWParams);
  if (Value == awtWFrc && previous != awtWFrc) {
    StoreParameters(AWParams);
    // A neutral view for awtWFrc: unrotated, aimed at the origin, on white, with no grid and no
    // axes. It is applied through RestoreParameters as if it had been saved earlier.
    TAWinStoreParams plain;
    plain.AviewR = TMatrix3::_1();
    plain.ProjectionType = TProjectionType(0);
    plain.TargetPnt = TVector3(0.0);
    plain.BackgroundColor = 0xFFFFFF;
    plain.CharactSize = 1.0;
    plain.CurrentGrid = nullptr;
    plain.AxesVisible = false;
    plain.RotateWithBody = false;
    RestoreParameters(plain);
  }
}

void TInpAnimationWindow::SetDrawFull(bool Value) {
  TIAnimationWindow::SetDrawFull(Value);
  // Keeps the button in step when the mode is set from code and not by a click.
  tbtnFullSingle->SetDown(fDrawFull);
  if (GLView) GLView->RefreshFRC();
}

void TInpAnimationWindow::btnFull_SingleClick(TObject* Sender) {
  // The base handler must run first: the lines below read fDrawFull as it leaves it and derive the
  // selection mode, the button's image and its pressed state from it. InpFormCreate calls this
  // with a null Sender and miModeClick with a menu item, so Sender need not be the button.
  TIAnimationWindow::btnFull_SingleClick(Sender);
  SelectionMode = fDrawFull ? smObject : smElement;
  tbtnFullSingle->SetImageIndex(fDrawFull ? 23 : 24);
  tbtnFullSingle->SetDown(fDrawFull);
  FormPaint();
}

// ---------------------------------------------------------------------------
// Settings written through to the model object

template <class Get, class Set>
void TInpAnimationWindow::WriteThrough(Get Stored, Set Store) {
  // Stored does not return the value; it answers whether the object already holds it. If so,
  // nothing is written and the object is not marked modified. With a grid step of 0.5 in the
  // model, setting 0.5 leaves it untouched, while setting 1 stores it and marks the model. Without
  // a model only the view changes, as the setters call the base class before coming here.
  model::TZQCustomObject* obj = fZQSimpleObject;
  if (!obj || Stored(*obj)) return;
  Store(*obj);
  obj->SetModified(true);
}

void TInpAnimationWindow::SetAxeSaturation(float Value) {
  TIAnimationWindow::SetAxeSaturation(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.AxesSaturation() == Value; },
               [&](model::TZQCustomObject& o) { o.SetAxesSaturation(Value); });
}

void TInpAnimationWindow::SetBgColor(TColor Value) {
  TIAnimationWindow::SetBgColor(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.BackGroundColor() == Value; },
               [&](model::TZQCustomObject& o) { o.SetBackGroundColor(Value); });
}

void TInpAnimationWindow::SetGridColor(TColor Value) {
  TIAnimationWindow::SetGridColor(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.GridColor() == Value; },
               [&](model::TZQCustomObject& o) { o.SetGridColor(Value); });
}

// The view and the model use separate enum types here, compared and converted by number, so their
// enumerators must keep the same values. SetMouseRotationStyle relies on the same thing.
void TInpAnimationWindow::SetSelectionStyle(TSelectionStyle Value) {
  TIAnimationWindow::SetSelectionStyle(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return int(o.SelectionStyle()) == int(Value); },
               [&](model::TZQCustomObject& o) { o.SetSelectionStyle(model::TSelectionStyle(Value)); });
}

// Index is the axis number, 1 to 3, and is passed on unchecked.
void TInpAnimationWindow::SetAxeLength(int Index, double Value) {
  TIAnimationWindow::SetAxeLength(Index, Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.GetAxeLength(Index) == Value; },
               [&](model::TZQCustomObject& o) { o.SetAxeLength(Index, Value); });
}

void TInpAnimationWindow::SetGridStep(double Value) {
  TIAnimationWindow::SetGridStep(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.GridStep() == Value; },
               [&](model::TZQCustomObject& o) { o.SetGridStep(Value); });
}

// MousePickMode is a plain field of the model, so the modified mark comes from WriteThrough and
// not from the assignment. The same goes for fSimplifiedMovements below.
void TInpAnimationWindow::SetMousePickMode(bool Value) {
  TIAnimationWindow::SetMousePickMode(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.MousePickMode == Value; },
               [&](model::TZQCustomObject& o) { o.MousePickMode = Value; });
}

void TInpAnimationWindow::SetMouseRotationStyle(TMouseRotationStyle Value) {
  TIAnimationWindow::SetMouseRotationStyle(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return int(o.MouseRotationStyle()) == int(Value); },
               [&](model::TZQCustomObject& o) { o.SetMouseRotationStyle(numerics::TMouseRotationStyle(Value)); });
}

void TInpAnimationWindow::SetSimplifiedMovements(bool Value) {
  TIAnimationWindow::SetSimplifiedMovements(Value);
  WriteThrough([&](model::TZQCustomObject& o) { return o.fSimplifiedMovements == Value; },
               [&](model::TZQCustomObject& o) { o.fSimplifiedMovements = Value; });
}

// ---------------------------------------------------------------------------
// Other settings

void TInpAnimationWindow::SetMouseOperation(TMouseOperation Value) {
  TIAnimationWindow::SetMouseOperation(Value);
  // Reads the field, not Value, and so acts on what the base call has set. Ending an operation
  // resets the cursor, to the hand in FCompDragMode and otherwise to 0; starting one in
  // FCompDragMode repaints instead.
  if (fMouseOperation == moNone)
    SetpbCursor(FCompDragMode ? int(ui::crHandPoint) : 0);
  else if (FCompDragMode)
    FormPaint();
}

// For a multibody model the size comes from its bodies; for no model or another class the base
// class answers.
double TInpAnimationWindow::GetMaxGESize() const {
  if (model::TZQMBSObject* mbs = MBSObject()) return mbs->GetGabaritSizeBodies();
  return TIAnimationWindow::GetMaxGESize();
}

void TInpAnimationWindow::SetShowDisconnectedExternalElements(bool Value) {
  TIAnimationWindow::SetShowDisconnectedExternalElements(Value);
  miShowDisconnectedExternalElements->SetChecked(Value);
  miShowDisconnectedExternalElements1->SetChecked(Value);
  if (fDrawFull) FormPaint();
}

// Sets one icon flag, marks its item in both menus and repaints. The flag is set before the
// repaint so that the new frame sees it. Without AlwaysRepaint a change in element mode is kept
// but asks for no repaint.
void TInpAnimationWindow::SetIconSwitch(bool& Switch, bool Value, ui::TMenuItem* A, ui::TMenuItem* B,
                                        bool AlwaysRepaint) {
  Switch = Value;
  A->SetChecked(Value);
  B->SetChecked(Value);
  if (AlwaysRepaint || fDrawFull) FormPaint();
}

void TInpAnimationWindow::SetShowJointIcons(bool Value) {
  SetIconSwitch(fShowJointIcons, Value, miShowJoint, miShowJoint1, false);
}
void TInpAnimationWindow::SetShowAFrcIcons(bool Value) {
  SetIconSwitch(fShowAFrcIcons, Value, miShowAFrc, miShowAfrc1, false);
}
void TInpAnimationWindow::SetShowLFrcIcons(bool Value) {
  SetIconSwitch(fShowLFrcIcons, Value, miShowLFrc, miShowLfrc1, false);
}
void TInpAnimationWindow::SetShowCenterMassIcons(bool Value) {
  SetIconSwitch(fShowCenterMassIcons, Value, miShowCenterMass, miShowCenterMass1, false);
}
// Special forces and, below, scalar torques pass true, so switching them repaints in element mode
// as well.
void TInpAnimationWindow::SetShowSFrcIcons(bool Value) {
  SetIconSwitch(fShowSFrcIcons, Value, miShowSFrc, miShowSFrc1, true);
}
void TInpAnimationWindow::SetShowSTrqIcons(bool Value) {
  SetIconSwitch(fShowSTrqIcons, Value, miShowSTrq1, miShowSTrq, true);
}

// ---------------------------------------------------------------------------
// Modes

bool TInpAnimationWindow::ObjectAllowsDragBody() const {
  model::TZQMBSObject* mbs = MBSObject();
  return mbs && mbs->GetCanDragBody();
}

void TInpAnimationWindow::SetMouseDragBodyMode(bool Value) {
  fMouseDragBodyMode = Value;
  CanDrag = Value;
  if (Value) {
    // Must come before the cursor is set: SetMouseOperation(moNone) sets the cursor itself and
    // would otherwise replace the hand with 0.
    SetMouseOperation(moNone);
    fZoomMode = false;
    SetpbCursor(int(ui::crHandPoint));
  } else {
    SetpbCursor(0);
  }
}

// Keeps the view's pointer and the model's DragBody equal, so change the body through here and not
// through the field. Null ends the drag; the body is not owned.
void TInpAnimationWindow::SetDragBody(model::TBody* Value) {
  fDragBody = Value;
  if (model::TZQMBSObject* mbs = MBSObject()) mbs->DragBody = Value;
}

void TInpAnimationWindow::SetCadMode(bool Value) {
  FCadMode = Value;
  if (Value) tbtnFullSingle->SetVisible(false);
}

bool TInpAnimationWindow::CanDrawSelected() const { return Host().DragElement() == nullptr; }

void TInpAnimationWindow::SetOperationHints(const std::string& Value) {
  // While an element is being dragged in and has a listener for hints, the text goes to that
  // listener and not to the status bar.
  model::TDragElement* drag = Host().DragElement();
  if (drag && drag->onSendInfo()) {
    drag->onSendInfo()(Value);
    return;
  }
  SetPanel(0, Value);
}

void TInpAnimationWindow::CancelOperations() {
  if (fDragBody) {
    // The service needs the dragged body, so it has to be called before SetDragBody(nullptr)
    // clears it. It is an optional callback and may be unset.
    if (InpViewModelServices.CancelNearestPosition)
      InpViewModelServices.CancelNearestPosition(fDragBody);
    SetDragBody(nullptr);
    FormPaint();
  }
  // A made-up release of the left button at (0, 0) lets the base class finish its own mouse
  // handling. The qualified name goes past this class's PaintBoxMouseUp, so the window's own
  // release handling does not run.
  TAnimationWindow::PaintBoxMouseUp(this, ui::mbLeft, {}, 0, 0);
  if (fMouseOperation != moNone) SetMouseOperation(moNone);
}

// ---------------------------------------------------------------------------
// Commands

void TInpAnimationWindow::miShowJointClick(TObject*) { SetShowJointIcons(!fShowJointIcons); }
void TInpAnimationWindow::miShowAFrcClick(TObject*) { SetShowAFrcIcons(!fShowAFrcIcons); }
void TInpAnimationWindow::miShowLFrcClick(TObject*) { SetShowLFrcIcons(!fShowLFrcIcons); }
void TInpAnimationWindow::miShowSFrcClick(TObject*) { SetShowSFrcIcons(!fShowSFrcIcons); }
void TInpAnimationWindow::miShowSTrqClick(TObject*) { SetShowSTrqIcons(!fShowSTrqIcons); }
void TInpAnimationWindow::miShowCenterMassClick(TObject*) { SetShowCenterMassIcons(!fShowCenterMassIcons); }

// Sets the marks and repaints by itself because SetShowConnIcons changes the flag alone. While
// FOnSelectPoint is set, ShowConnIcons() stays true whatever the flag says, so the points remain
// shown until the picking ends.
void TInpAnimationWindow::miConnectionPointsClick(TObject*) {
  fShowConnIcons = !fShowConnIcons;
  miConnectionPoints->SetChecked(fShowConnIcons);
  miConnectionPoints1->SetChecked(fShowConnIcons);
  FormPaint();
}

void TInpAnimationWindow::miShowDisconnectedExternalElementsClick(TObject*) {
  SetShowDisconnectedExternalElements(!GetShowDisconnectedExternalElements());
}

void TInpAnimationWindow::miHideAllIconsClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  // A null Sender, or one that is not a component, counts as hide.
  const bool on = c && c->Tag == 1;
  // The flags and marks are written directly, not through the setters, so that there is one
  // repaint and not one per kind. A new icon switch must be added here and, with both its items,
  // to the list below. The switch for disconnected external elements is not part of this.
  fShowAFrcIcons = fShowLFrcIcons = fShowSFrcIcons = fShowSTrqIcons = fShowJointIcons = fShowConnIcons =
      fShowCenterMassIcons = on;
  for (ui::TMenuItem* m : {miShowJoint, miShowAFrc, miShowLFrc, miConnectionPoints, miShowSFrc, miShowSTrq1,
                           miShowCenterMass, miShowJoint1, miShowAfrc1, miShowLfrc1, miShowSFrc1, miShowSTrq,
                           miConnectionPoints1, miShowCenterMass1})
    m->SetChecked(on);
  if (fDrawFull) FormPaint();
}

void TInpAnimationWindow::tbtnShowIconsClick(TObject*) {
  // The lower left corner of the button in screen coordinates: for a button 24 high with its top
  // left corner at (100, 50) the menu opens at (100, 74).
  const ui::TPoint p = tbtnShowIcons->ClientToScreen({0, tbtnShowIcons->Height()});
  puShowIcons->Popup(p.X, p.Y);
}

void TInpAnimationWindow::puShowIconsPopup(TObject*) {
  model::TZQCustomObject* obj = fZQSimpleObject;
  // True when the model counts at least one element of the kind; without a model it is false, and
  // all ten items below are disabled.
  auto has = [obj](numerics::TElementType Kind) { return obj && obj->ElementCount(Kind, true, true) > 0; };
  const bool joints = has(numerics::etJoint), sfrc = has(numerics::etSFrc), strq = has(numerics::etSTrq),
             afrc = has(numerics::etAFrc), lfrc = has(numerics::etLFrc);
  miShowJoint1->SetEnabled(joints);
  miShowJoint->SetEnabled(joints);
  miShowSFrc1->SetEnabled(sfrc);
  miShowSFrc->SetEnabled(sfrc);
  miShowSTrq->SetEnabled(strq);
  miShowSTrq1->SetEnabled(strq);
  miShowAfrc1->SetEnabled(afrc);
  miShowAFrc->SetEnabled(afrc);
  miShowLfrc1->SetEnabled(lfrc);
  miShowLFrc->SetEnabled(lfrc);
}

void TInpAnimationWindow::miModeClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  const bool objectChosen = c == miObjectMode;
  // The button handler is called just when the chosen mode is not the current one, so choosing the
  // current mode again changes nothing. A Sender other than miObjectMode, null included, means
  // element mode.
  if (objectChosen != fDrawFull) btnFull_SingleClick(Sender);
}

void TInpAnimationWindow::PopupMenuPopup(TObject* Sender) {
  TIAnimationWindow::PopupMenuPopup(Sender);
  miObjectMode->SetChecked(fDrawFull);
  miElementMode->SetChecked(!fDrawFull);
  // The fix command applies to a graphic element, so the item is hidden for other selections. Its
  // mark is derived from CanDrag() each time the menu opens, which is why miFixClick does not set
  // it.
  auto* ge = dynamic_cast<TGraphicElement*>(SelectedElement);
  miFix->SetVisible(ge != nullptr);
  if (ge) miFix->SetChecked(!ge->CanDrag());
  miSeparatorFEM->SetVisible(false);
  miSelectFENodes->SetVisible(false);
}

void TInpAnimationWindow::miFixClick(TObject*) {
  if (auto* ge = dynamic_cast<TGraphicElement*>(SelectedElement)) ge->FixedPosition = !ge->FixedPosition;
}

void TInpAnimationWindow::miBackSideClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComponent*>(Sender);
  // The tag of the chosen item is the side itself; without a component as Sender it is 0, both
  // sides.
  const auto side = graphics::TGLVisibleSide(c ? c->Tag : 0);
  // Applies the side to the ASC elements of all the model's graphic objects, not just the selected
  // one. Entries of GOList of another class are skipped.
  if (model::TZQCustomObject* obj = fZQSimpleObject)
    for (int i = 0; i < obj->GOList.Count(); ++i)
      if (auto* go = dynamic_cast<TGraphicObject*>(obj->GOList.Get(i)))
        for (int k = 0; k < go->GEList.Count(); ++k)
          if (go->GEList[k]->GrElementType() == TGrElementKind::ASC) go->GEList[k]->fGLVisibleSide = side;
  FormPaint();
}

void TInpAnimationWindow::miBodyvisibleClick(TObject*) {
  // The body commands work on LastObject, not on SelectedElement as miFixClick does. If it is null
  // or not a body, nothing happens.
  auto* body = dynamic_cast<model::TBody*>(LastObject);
  if (!body) return;
  body->BodyVisible = false;
  if (fZQSimpleObject) fZQSimpleObject->SetModified(true);
  Host().ObjectDataModified(true);
  Host().RefreshBodyState(body);
  FormPaint();
}

void TInpAnimationWindow::miBodyWiredClick(TObject*) {
  auto* body = dynamic_cast<model::TBody*>(LastObject);
  if (!body) return;
  body->Wired = !body->Wired;
  // The host is told after Wired has changed, so that it can show the new state.
  Host().RefreshBodyState(body);
  if (fZQSimpleObject) fZQSimpleObject->SetModified(true);
  Host().ObjectDataModified(true);
  FormPaint();
}

void TInpAnimationWindow::Refresh1Click(TObject*) {
  if (GLView) GLView->RefreshFRC();
}

void TInpAnimationWindow::BackColorClick(TObject* Sender) {
  // The base handler runs first, as the colour is then read back from GLView and handed to the
  // model.
  TIAnimationWindow::BackColorClick(Sender);
  model::TZQCustomObject* obj = fZQSimpleObject;
  if (!obj || !GLView) return;
  obj->SetBackGroundColor(GLView->BackgroundColor());
  // The form is tested first, so the host is asked about the page only if the object has a wizard
  // form. If the first page is open, it is refreshed to match the new colour.
  if (obj->GetWizardForm() && Host().WizardOnFirstPage(obj)) {
    Host().RefreshFirstDataForm(obj);
    obj->SetModified(true);
  }
}

void TInpAnimationWindow::tbtnCloseLoopsClick(TObject*) {
  model::TZQMBSObject* mbs = MBSObject();
  // A missing multibody model or an unset service also counts as not closed: the && chain stops
  // there and the user gets the not-closed message.
  const bool closed =
      mbs && InpViewModelServices.ComputeConstraints && InpViewModelServices.ComputeConstraints(mbs, true);
  if (closed) {
    base::ShowProgramMessage(T(txtLoopsClosed), base::mtInformation, {base::mbOK}, 0, false);
  } else {
    base::ShowProgramMessage(T(txtLoopsNotClosed), base::mtInformation, {base::mbOK}, 0, false);
    // The window of residuals is an optional service; if it is unset, a second message says so.
    if (InpViewModelServices.ShowResidualWindow)
      InpViewModelServices.ShowResidualWindow(fZQSimpleObject);
    else
      base::ShowProgramMessage(T(txtNoResidualWindow), base::mtInformation, {base::mbOK}, 0, false);
  }
  // Repaints after either outcome, once the messages have been dealt with.
  FormPaint();
}

void TInpAnimationWindow::SetPanel(int Index, const std::string& Text) {
  // Index counts from 0 and must not be negative. A number past the last panel is ignored: with
  // two panels, text for index 2 is dropped.
  if (StatusBar->PanelCount() > Index) StatusBar->SetPanelText(Index, Text);
}

void TInpAnimationWindow::SetpbCursor(int Value) {
  // Remembered so that pbCursor() can report the cursor; set it through here to keep the two
  // equal.
  fpbCursor = Value;
  PaintBox->SetCursor(ui::TCursor(Value));
}

}  // namespace zq::views
