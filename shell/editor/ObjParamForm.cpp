/*
 * Implements the options pages for a whole model: path, gravity, size, view settings, sensors and
 * local frames, variables, curves and attributes. The builders create the controls and wire their
 * events. RefreshData then copies the model into the controls with NewDataInit raised, so that
 * handlers testing this flag do not write the values back. Edits travel the other way, from a
 * handler into the model, usually followed by SetDataModification. Changes that concern the 3D
 * view are also sent to it as text commands through RecordView. TMBSObjParamForm extends the form
 * with equation synthesis and rail track choices.
 */
#include "shell/editor/ObjParamForm.h"

#include <algorithm>
#include <cmath>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "expr/IdentifierNames.h"
#include "model/bodies/Body.h"
#include "model/object/RailWheel.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Graphics.h"
#include "platform/ui/NewControl.h"
#include "platform/ui/ToolBars.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/PathText.h"
#include "shell/editor/VarForm.h"
#include "shell/editor/WizardForm.h"

namespace zq::shell {

namespace {

std::string Txt(int N) { return base::LocalisedStrings(N); }

ui::TLabel* NewLabel(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, const std::string& Caption,
                     int Left, int Top) {
  auto* l = new ui::TLabel(Owner);
  l->SetName(Name);
  l->SetParent(Parent);
  l->SetCaption(Caption);
  l->SetLeft(Left);
  l->SetTop(Top);
  return l;
}

using ui::NewControl;

// Tag tells SpinEditChanged which model value the control edits: 1 is the object size, 2 the
// linear step and 3 the angular step. Other tags fall through its switch. The start value is set
// before the caller wires any event, so creating a control does not count as an edit.
base::TZqRXSpinEdit* NewSpin(ui::TComponent* Owner, ui::TWinControl* Parent, const char* Name, int Tag, int Left,
                             int Top, int Width, double Min, double Max, double Increment, int Decimals,
                             double Value) {
  auto* s = NewControl<base::TZqRXSpinEdit>(Owner, Parent, Name, Left, Top, Width, 24);
  s->Tag = Tag;
  s->SetValueType(ui::vtFloat);
  s->SetDecimal(Decimals);
  s->SetMinValue(Min);
  s->SetMaxValue(Max);
  s->SetIncrement(Increment);
  s->SetValue(Value);
  return s;
}

constexpr ui::TColor DefaultGridColor = 16448;  // $004040

}  // namespace

// ---------------------------------------------------------------- creation

TObjParamForm::TObjParamForm(ui::TComponent* Owner) : forms::TDataForm(Owner) {
  SetName("ObjParamForm");
  SetCaption("ObjParamForm");
  SetClientSize(340, 560);
  PageControl1 = NewControl<ui::TPageControl>(this, PanelData, "PageControl1", 0, 0, 340, 560);
  PageControl1->SetAlign(ui::alClient);
  PageControl1->HelpContext = 100;
  BuildObjectPage();
  BuildSettingsPage();
  BuildSensorsPage();
  BuildOtherPages();
  // The page events are attached only after the pages exist, so adding pages cannot run
  // PageControl1Change while some controls are still missing.
  PageControl1->OnChange = [this](TObject* s) { Guarded([&] { PageControl1Change(s); }); };
  PageControl1->OnChanging = [this](TObject* s, bool& allow) { PageControl1Changing(s, allow); };

  PageControl1->SetActivePageIndex(0);
  SetCExprPresented(true);
  sgSensors->SetCells(0, 0, Txt(261));
  sgSensors->SetCells(1, 0, Txt(262) + "\\" + Txt(631));
  sgAttribute->SetCells(1, 0, Txt(1533));
  sgAttribute->SetCells(2, 0, Txt(1534));
  // The attributes tab stays out of the row until SelectDataByIndices is asked for that page and
  // makes it visible.
  tsAttribute->SetTabVisible(false);
  PanelForConvertToSubsystem->SetVisible(false);
  gbObjectIdentifier->SetVisible(false);
  if (WizardForm() && WizardForm()->HasView()) {
    tbtnFromImage1->SetVisible(fViewPickMode);
    tbtnSeparator->SetVisible(tbtnFromImage1->Visible());
    seSceneScaleFactor->SetVisible(false);
    lbSceneScaleFactor->SetVisible(false);
  }
  SensorTools->Arrange();

  // The variables page shows the model's variables table.
  VarForm = new TVarForm(this);
  VarForm->OwnerForm = this;
  // Only the panel moves into the page. The form object behind it remains, owned by this form, and
  // SetDestroying hands the panel back to it.
  VarForm->PanelData->SetParent(tsVariables);
  VarForm->PanelData->SetAlign(ui::alClient);

  // The curves page shows the model's space curves.
  CurveForm = new TCurveForm(this);
  CurveForm->OwnerForm = this;
  CurveForm->SetWizardForm(WizardForm());
  CurveForm->PanelData->SetParent(tsCurves);
  CurveForm->PanelData->SetAlign(ui::alClient);
  // Curve operations are off until the curves page is in front. PageControl1Change,
  // SelectDataByIndices and SetActiveCurve turn them on, and PageControl1Changing turns them off
  // again before a page is left.
  CurveForm->CanOperate = false;
}

TObjParamForm::~TObjParamForm() {
  MarkDestroying();
  // From here on SetMouseMode returns at once, so no late call can install a point handler that
  // captures this dying form.
  fDestroying = true;
  // Picking ends and the view draws no sensors or frames (unless the editor
  // itself is going, with its view).
  for (ui::TComponent* o = Owner(); o; o = o->Owner())
    if (o->ComponentState().Contains(ui::csDestroying)) return;
  if (forms::IEditorHost* view = aWindow()) {
    // The view has one slot for a point handler and remembers who filled it. The slot is cleared
    // only if this form is the installer; otherwise another form's pick would be cancelled.
    if (view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
    fDrawSensors = fDrawLsc = false;
    RecordView("MouseOperation moNone");
    RecordView("DrawSensors off");
  }
}

void TObjParamForm::BuildObjectPage() {
  tsMain = PageControl1->AddPage("Объект");
  tsMain->SetName("tsMain");
  tsMain->HelpContext = 101;
  tsMain->OnResize = [this](TObject* s) { tsMainResize(s); };
  lbObjectPathCaption = NewLabel(this, tsMain, "lbObjectPathCaption", "Путь", 8, 8);
  lbObjectPath = NewLabel(this, tsMain, "lbObjectPath", "", 44, 8);
  lbObjectPath->ShowHint = true;

  gbGravityDirection = NewControl<ui::TGroupBox>(this, tsMain, "gbGravityDirection", 4, 30, 324, 112);
  gbGravityDirection->SetCaption("Направление силы тяжести");
  // Pointers to the three member fields let one loop create the edits and fill the fields.
  base::TZqEdit** edits[3] = {&edGravityX, &edGravityY, &edGravityZ};
  static const char* const names[3] = {"edGravityX", "edGravityY", "edGravityZ"};
  static const char* const captions[3] = {"ex:", "ey:", "ez:"};
  for (int i = 0; i < 3; ++i) {
    NewLabel(this, gbGravityDirection, (std::string("lbGravity") + "XYZ"[i]).c_str(), captions[i], 10,
             26 + 28 * i);
    auto* e = NewControl<base::TZqEdit>(this, gbGravityDirection, names[i], 40, 22 + 28 * i, 279, 24);
    // Tags 1 to 3 name the axis for edConstExprExit, which writes to Gravitation[Tag - 1]. The
    // edits get tops of 22, 50 and 78, so the last one ends at 102 in a box 112 high.
    e->Tag = i + 1;
    e->HelpContext = 1010;
    WireExprEdit(e, base::etAdvancedConst);
    *edits[i] = e;
  }

  NewLabel(this, tsMain, "lbObjectSize", "Характерный размер:", 8, 154);
  seObjectSize = NewSpin(this, tsMain, "seObjectSize", 1, 150, 150, 180, 1e-10, 1e20, 0.5, 6, 1);
  WireSpinEdit(seObjectSize);

  NewLabel(this, tsMain, "lbSceneGO", "Образ сцены:", 8, 186);
  comboGO = NewControl<ui::TComboBox>(this, tsMain, "comboGO", 150, 182, 180, 24);
  comboGO->SetStyle(ui::csDropDownList);
  comboGO->SetHint("Выберите созданный графический объект\r\nдля назначения образу сцены\r\n"
                   "Используйте клавишу Delete, чтобы отменить назначание");
  comboGO->ShowHint = true;
  WireComboBox(comboGO);
  // This assignment comes after WireComboBox so that comboGOChange is the change handler that
  // stays in place.
  comboGO->OnChange = [this](TObject* s) { Guarded([&] { comboGOChange(s); }); };
  puGO = new ui::TPopupMenu(this);
  puGO->SetName("puGO");
  miRemoveGOAssignment = puGO->Items()->AddItem("Удалить назначение ГО", [this](TObject* s) {
    Guarded([&] { miRemoveGOAssignmentClick(s); });
  });
  miRemoveGOAssignment->SetName("miRemoveGOAssignment");
  miToGO = puGO->Items()->AddItem("Перейти к ГО", [this](TObject* s) { Guarded([&] { miToGOClick(s); }); });
  miToGO->SetName("miToGO");
  puGO->OnPopup = [this](TObject* s) { puGOPopup(s); };
  comboGO->SetPopupMenu(puGO);

  GroupBox3 = NewControl<ui::TGroupBox>(this, tsMain, "GroupBox3", 4, 214, 324, 54);
  GroupBox3->SetCaption("Комментарий");
  edComment = NewControl<ui::TEdit>(this, GroupBox3, "edComment", 8, 22, 308, 24);
  edComment->OnExit = [this](TObject* s) { Guarded([&] { edCommentExit(s); }); };
  // Enter commits the comment just as leaving the field does. The later exit then finds the text
  // equal to the model's and does nothing.
  edComment->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edCommentExit(s); });
  };

  PanelForConvertToSubsystem = NewControl<ui::TPanel>(this, tsMain, "PanelForConvertToSubsystem", 4, 272, 324, 36);
  PanelForConvertToSubsystem->SetCaption("");
  PanelForConvertToSubsystem->SetBevelOuter(ui::bvNone);
  btnConvertToSubsystem =
      NewControl<ui::TButton>(this, PanelForConvertToSubsystem, "btnConvertToSubsystem", 4, 4, 220, 28);
  btnConvertToSubsystem->SetCaption("Преобразовать в подсистему");
  btnConvertToSubsystem->OnClick = [this](TObject* s) { Guarded([&] { btnConvertToSubsystemClick(s); }); };

  gbObjectIdentifier = NewControl<ui::TGroupBox>(this, tsMain, "gbObjectIdentifier", 4, 312, 324, 54);
  gbObjectIdentifier->SetCaption("Идентификатор объекта");
  edObjectIdentifier = NewControl<ui::TEdit>(this, gbObjectIdentifier, "edObjectIdentifier", 8, 22, 308, 24);
  edObjectIdentifier->OnExit = [this](TObject* s) { Guarded([&] { edObjectIdentifierExit(s); }); };
  edObjectIdentifier->OnKeyDown = [this](TObject* s, uint16_t& k, ui::TShiftState) {
    if (k == ui::VK_RETURN) Guarded([&] { edObjectIdentifierExit(s); });
  };

  chkCalcEdges = NewControl<ui::TCheckBox>(this, tsMain, "chkCalcEdges", 8, 372, 250, 22);
  chkCalcEdges->SetCaption("Рассчитать ребра для ASC");
  chkCalcEdges->OnClick = [this](TObject* s) { Guarded([&] { chkCalcEdgesClick(s); }); };
}

void TObjParamForm::BuildSettingsPage() {
  TabSheet1 = PageControl1->AddPage("Настройки");
  TabSheet1->SetName("TabSheet1");
  TabSheet1->HelpContext = 102;
  PageControl2 = NewControl<ui::TPageControl>(this, TabSheet1, "PageControl2", 0, 0, 330, 500);
  PageControl2->SetAlign(ui::alClient);
  TabSheet2 = PageControl2->AddPage("Конструктор");
  TabSheet2->SetName("TabSheet2");
  TabSheet3 = PageControl2->AddPage("Аним.окно");
  TabSheet3->SetName("TabSheet3");
  TabSheet3->HelpContext = 103;

  GroupBox1 = NewControl<ui::TGroupBox>(this, TabSheet2, "GroupBox1", 4, 4, 316, 118);
  GroupBox1->SetCaption("Шаг изменения переменных");
  NewLabel(this, GroupBox1, "lbLinearIncrement", "линейные:", 10, 26);
  seLinearIncrement = NewSpin(this, GroupBox1, "seLinearIncrement", 2, 120, 22, 120, 1e-5, 1e8, 0.05, 3, 0.05);
  WireSpinEdit(seLinearIncrement);
  NewLabel(this, GroupBox1, "lbAngleIncrement", "угловые:", 10, 56);
  seAngleIncrement = NewSpin(this, GroupBox1, "seAngleIncrement", 3, 120, 52, 120, 1, 30, 5, 3, 5);
  WireSpinEdit(seAngleIncrement);
  Button1 = NewControl<ui::TButton>(this, GroupBox1, "Button1", 120, 82, 120, 28);
  Button1->SetCaption("По умолчанию");
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  lbSceneScaleFactor = NewLabel(this, TabSheet2, "lbSceneScaleFactor", "Масштабный множитель: ", 10, 134);
  seSceneScaleFactor = NewSpin(this, TabSheet2, "seSceneScaleFactor", 4, 170, 130, 120, 1e-5, 1e8, 0.5, 3, 1);
  seSceneScaleFactor->SetHint("Масштабный множитель для дополнительных построений");
  WireSpinEdit(seSceneScaleFactor);

  rgSelection = NewControl<ui::TRadioGroup>(this, TabSheet3, "rgSelection", 4, 4, 316, 50);
  rgSelection->SetCaption("Стиль выделения элемента");
  rgSelection->SetColumns(2);
  rgSelection->Items().Add("Габаритами ");
  rgSelection->Items().Add("Контуром");
  rgSelection->OnClick = [this](TObject* s) { rgSelectionClick(s); };
  rgMouseRStyle = NewControl<ui::TRadioGroup>(this, TabSheet3, "rgMouseRStyle", 4, 58, 316, 70);
  rgMouseRStyle->SetCaption("Стиль поворота");
  rgMouseRStyle->SetColumns(2);
  for (const char* item : {"X-стиль", "Y-стиль", "Z-стиль", "По сфере"}) rgMouseRStyle->Items().Add(item);
  rgMouseRStyle->OnClick = [this](TObject* s) { rgMouseRStyleClick(s); };

  gbColors = NewControl<ui::TGroupBox>(this, TabSheet3, "gbColors", 4, 132, 316, 130);
  gbColors->SetCaption(" Цвета ");
  NewLabel(this, gbColors, "lbBackgroundColor", "Цвет фона", 10, 26);
  shBackgroundColor = NewControl<ui::TShape>(this, gbColors, "shBackgroundColor", 110, 22, 40, 20);
  shBackgroundColor->SetHint("Выбор цвета фона");
  shBackgroundColor->ShowHint = true;
  shBackgroundColor->OnMouseDown = [this](TObject* s, ui::TMouseButton, ui::TShiftState, int, int) {
    Guarded([&] { shBackgroundColorMouseDown(s); });
  };
  NewLabel(this, gbColors, "lbGridColor", "Цвет сетки", 10, 52);
  shGridColor = NewControl<ui::TShape>(this, gbColors, "shGridColor", 110, 48, 40, 20);
  shGridColor->SetHint("Выбор цвета сетки");
  shGridColor->ShowHint = true;
  shGridColor->OnMouseDown = [this](TObject* s, ui::TMouseButton, ui::TShiftState, int, int) {
    Guarded([&] { shGridColorMouseDown(s); });
  };
  NewLabel(this, gbColors, "lbAxeSaturation", "Интенсивность цвета осей", 10, 78);
  tbAxeSaturation = NewControl<ui::TTrackBar>(this, gbColors, "tbAxeSaturation", 10, 94, 250, 30);
  tbAxeSaturation->SetMin(0);
  tbAxeSaturation->SetMax(100);
  // The position is set before OnChange is attached, so this start value is not sent to the model
  // or the view.
  tbAxeSaturation->SetPosition(100);
  tbAxeSaturation->OnChange = [this](TObject* s) { tbAxeSaturationChange(s); };
  sbSetDefaults = NewControl<ui::TSpeedButton>(this, gbColors, "sbSetDefaults", 270, 20, 36, 26);
  sbSetDefaults->SetCaption("...");
  sbSetDefaults->SetHint("Установить значения по умолчанию");
  sbSetDefaults->ShowHint = true;
  sbSetDefaults->OnClick = [this](TObject* s) { sbSetDefaultsClick(s); };
  puSetDefaults = new ui::TPopupMenu(this);
  puSetDefaults->SetName("puSetDefaults");
  puSetDefaults->Items()->AddItem("Фон", [this](TObject* s) { itBackgroundClick(s); })->SetName("itBackground");
  puSetDefaults->Items()->AddItem("Сетка", [this](TObject* s) { N2Click(s); })->SetName("N2");
  puSetDefaults->Items()->AddItem("Оси", [this](TObject* s) { N3Click(s); })->SetName("N3");
  puSetDefaults->Items()->AddItem("-")->SetName("N4");
  puSetDefaults->Items()->AddItem("Все", [this](TObject* s) { N5Click(s); })->SetName("N5");

  NewLabel(this, TabSheet3, "lbSensitivityThreshold", "Порог видимости при\r\nупрощенной перерисовке:", 10, 272);
  seSensitivityThreshold = NewSpin(this, TabSheet3, "seSensitivityThreshold", 0, 180, 272, 100, 0, 100, 1, 0, 5);
  seSensitivityThreshold->SetHint("Процент от максимального размера");
  seSensitivityThreshold->ShowHint = true;
  // This control has its own handler instead of WireSpinEdit, because its tag 0 has no case in
  // SpinEditChanged and its percentage must be converted to a fraction.
  seSensitivityThreshold->OnChange = [this](TObject* s) { Guarded([&] { seSensitivityThresholdChange(s); }); };

  cdColors = new ui::TColorDialog(this);
  cdColors->SetName("cdColors");
  cdColors->FullOpen = true;
}

void TObjParamForm::BuildSensorsPage() {
  tsSensors = PageControl1->AddPage("Датчики/ЛСК");
  tsSensors->SetName("tsSensors");
  tsSensors->HelpContext = 103;
  SensorTools = NewControl<ui::TToolBar>(this, tsSensors, "SensorTools", 0, 0, 330, 30);
  SensorTools->SetAlign(ui::alTop);
  tbtnAddPoint = SensorTools->AddButton("tbtnAddPoint", "+", "Добавить датчик/ЛСК");
  tbtnAddPoint->OnClick = [this](TObject* s) { Guarded([&] { btnAddPointClick(s); }); };
  tbtnDeletePoint = SensorTools->AddButton("tbtnDeletePoint", "-", "Удалить выделенный датчик/ЛСК [Ctrl + GrayMinus]");
  tbtnDeletePoint->OnClick = [this](TObject* s) { Guarded([&] { btnDeletePointClick(s); }); };
  tbtnSeparator = SensorTools->AddButton("tbtnSeparator", "|");
  tbtnSeparator->SetEnabled(false);
  tbtnFromImage1 = SensorTools->AddButton("tbtnFromImage1", "3D", "Определить по графическому образу");
  // AllowAllUp in a group of its own makes the button a toggle that can also be released, which
  // SetMouseMode relies on when a pick ends.
  tbtnFromImage1->AllowAllUp = true;
  tbtnFromImage1->GroupIndex = 1;
  tbtnFromImage1->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };

  tcSensors = NewControl<ui::TTabControl>(this, tsSensors, "tcSensors", 0, 30, 330, 460);
  tcSensors->SetAlign(ui::alClient);
  tcSensors->Tabs().Add("Датчики");
  tcSensors->Tabs().Add("Локальные СК");
  tcSensors->OnChange = [this](TObject* s) { Guarded([&] { tcSensorsChange(s); }); };
  sgSensors = NewControl<ui::TStringGrid>(this, tcSensors, "sgSensors", 0, 0, 320, 400);
  sgSensors->SetAlign(ui::alClient);
  sgSensors->SetColCount(2);
  sgSensors->SetRowCount(2);
  sgSensors->SetFixedCols(0);
  sgSensors->SetFixedRows(1);
  sgSensors->SetColWidths(0, 120);
  sgSensors->SetColWidths(1, 119);
  sgSensors->OnSelectCell = [this](TObject* s, int c, int r, bool& can) { sgSensorsSelectCell(s, c, r, can); };
  sgSensors->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    Guarded([&] { sgSensorsSetEditText(s, c, r, v); });
  };
}

void TObjParamForm::BuildOtherPages() {
  tsVariables = PageControl1->AddPage("Переменные");
  tsVariables->SetName("tsVariables");
  tsCurves = PageControl1->AddPage("Кривые");
  tsCurves->SetName("tsCurves");
  tsAttribute = PageControl1->AddPage("Атрибуты");
  tsAttribute->SetName("tsAttribute");
  tcAttribute = NewControl<ui::TTabControl>(this, tsAttribute, "tcAttribute", 0, 0, 330, 490);
  tcAttribute->SetAlign(ui::alClient);
  for (const char* t : {"Тела", "Шарниры", "Биполярные силы", "Контактные силы"}) tcAttribute->Tabs().Add(t);
  tcAttribute->OnChange = [this](TObject* s) { Guarded([&] { tcAttributeChange(s); }); };
  PanelForAttribute = NewControl<ui::TPanel>(this, tcAttribute, "PanelForAttribute", 0, 0, 320, 440);
  PanelForAttribute->SetAlign(ui::alClient);
  PanelForAttribute->SetCaption("No elements");
  sgAttribute = NewControl<ui::TStringGrid>(this, PanelForAttribute, "sgAttribute", 0, 0, 320, 440);
  sgAttribute->SetAlign(ui::alClient);
  sgAttribute->SetColCount(3);
  sgAttribute->SetRowCount(2);
  // The fixed column holds the element names and cannot be edited. Columns 1 and 2 hold the values
  // that sgAttributeSetEditText writes back.
  sgAttribute->SetFixedCols(1);
  sgAttribute->SetFixedRows(1);
  sgAttribute->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine,
                           ui::goEditing, ui::goColSizing});
  sgAttribute->OnSetEditText = [this](TObject* s, int c, int r, const std::string& v) {
    Guarded([&] { sgAttributeSetEditText(s, c, r, v); });
  };
}

// ---------------------------------------------------------------- properties

model::TZQMBSObject* TObjParamForm::ZQObject() const { return dynamic_cast<model::TZQMBSObject*>(WizardProject()); }

// Null when the host is some other kind of form, so callers have to test the result before using
// the tree or the animation window.
TWizardForm* TObjParamForm::Editor() const { return dynamic_cast<TWizardForm*>(WizardForm()); }

// Returns the model's own list for the chosen tab, not a copy, so changes made through the pointer
// change the model. The result is null without a model or with no valid tab, and callers treat
// that as an empty list.
numerics::TOOList* TObjParamForm::CList() const {
  model::TZQMBSObject* m = ZQObject();
  if (!m) return nullptr;
  switch (tcSensors->TabIndex()) {
    case 0: return &m->Sensors;
    case 1: return &m->LocalSC;
    default: return nullptr;
  }
}

// Row 0 of the grid is the header, so row 3 is list entry 2. The header row gives index -1 and
// therefore null, as does a row past the end of the list.
model::TZQ3DPoint* TObjParamForm::cPoint() const {
  numerics::TOOList* list = CList();
  const int i = sgSensors->Row() - 1;
  return list && i >= 0 && i < list->Count() ? dynamic_cast<model::TZQ3DPoint*>(list->Get(i)) : nullptr;
}

// Sends one text command to the animation window. Without an editor or a window the command is
// dropped, so callers need no test of their own; settings that must last have to be stored in the
// model as well.
void TObjParamForm::RecordView(const std::string& Call) {
  if (TWizardForm* e = Editor(); e && e->AllAnimationWindow) e->AllAnimationWindow->Call(Call);
}

void TObjParamForm::RepaintView() {
  if (forms::IEditorHost* view = aWindow()) view->RepaintView();
}

// The flag remembers what the view was last told. PageControl1Change reads it to decide whether
// there is any drawing to switch off.
void TObjParamForm::SetDrawSensors(bool Value) {
  fDrawSensors = Value;
  RecordView(Value ? "DrawSensors on" : "DrawSensors off");
}

void TObjParamForm::SetDrawLsc(bool Value) {
  fDrawLsc = Value;
  RecordView(Value ? "DrawLsc on" : "DrawLsc off");
}

// ---------------------------------------------------------------- binding

void TObjParamForm::SetCurrentData(model::TBasicElement*) {
  // The element passed in is ignored: the form takes its model from the host inside RefreshData.
  // The previous flag value is put back on failure too, because a flag left raised would make the
  // handlers that test it ignore the user's edits.
  const bool old = NewDataInit;
  NewDataInit = true;
  try {
    RefreshData();
  } catch (...) {
    NewDataInit = old;
    throw;
  }
  NewDataInit = old;
}

// Loads the whole model into the controls. Without a host or a model it restores the flag and
// leaves the controls as they were. The flag goes up before the first control is touched, since
// setting a value can run the same handlers as typing it.
void TObjParamForm::RefreshData() {
  const bool old = NewDataInit;
  NewDataInit = true;
  model::TZQMBSObject* m = ZQObject();
  if (!WizardForm() || !m) {
    NewDataInit = old;
    return;
  }
  forms::TDataForm::SetCurrentData(m);
  chkCalcEdges->SetVisible(m->CanComputeEdges());
  edObjectIdentifier->SetText(m->GetMainObjectIdentifier());
  edComment->SetText(m->Comments);
  lbObjectPath->SetHint(m->Path() + "/" + m->Name());
  ShowObjectPath();
  rgSelection->SetItemIndex(int(m->SelectionStyle()));
  // An id of -1 means no scene object and selects item 0. An id too large for the list leaves the
  // present selection alone instead of indexing past the end.
  if (m->SceneID() + 1 < comboGO->Items().Count()) comboGO->SetItemIndex(m->SceneID() + 1);
  seObjectSize->SetValue(m->ObjectSize());
  base::TZqEdit* edits[3] = {edGravityX, edGravityY, edGravityZ};
  for (int i = 0; i < 3; ++i) {
    edits[i]->SetText(m->Gravitation[size_t(i)]);
    SetCExprHint(edits[i]);
  }
  seAngleIncrement->SetValue(m->AngleIncrement);
  seLinearIncrement->SetValue(m->LinearIncrement);
  rgMouseRStyle->SetItemIndex(int(m->MouseRotationStyle()));
  if (WizardForm()->HasView()) {
    shBackgroundColor->SetBrushColor(ui::TColor(m->BackGroundColor()));
    shGridColor->SetBrushColor(ui::TColor(m->GridColor()));
    tbAxeSaturation->SetPosition(int(std::lround(m->AxesSaturation())));
  }
  // The model stores a fraction and the control shows a percentage: 0.05 appears as 5.
  seSensitivityThreshold->SetValue(m->SensitivityThreshold * 100);
  // The flag returns to the caller's value, not simply to false. Under SetCurrentData it is
  // therefore still raised for the lists below, while a direct call fills them with the flag as it
  // found it.
  NewDataInit = old;
  SetSensors(tcSensors->TabIndex());
  tcAttributeChange(tcAttribute);
  if (VarForm) VarForm->ReplaceCurrentData(m);
  if (CurveForm) {
    CurveForm->SetDataOwner(m);
    CurveForm->SetWizardForm(WizardForm());
    CurveForm->ReplaceData(&m->CurveList);
  }
}

void TObjParamForm::SetDestroying(bool Value) {
  forms::TDataForm::SetDestroying(Value);
  // Undoes the move made in the constructor: the variables panel returns to the form it came from,
  // so that the page no longer holds it as a child when the controls are torn down.
  if (Value && VarForm && VarForm->PanelData) VarForm->PanelData->SetParent(VarForm);
}

// index1 is the position under the model's own tree group: 0 curves, 1 variables, 2 attributes,
// the same numbers SelectOwnNode uses. Other values are ignored. index2 matters only for curves,
// where a negative value keeps the current curve.
void TObjParamForm::SelectDataByIndices(int index1, int index2) {
  ui::TTabSheet* const pages[] = {tsCurves, tsVariables, tsAttribute};
  if (index1 < 0 || index1 > 2) return;
  ui::TTabSheet* page = pages[index1];
  // The attributes keep their tab out of the row until their node is
  // chosen; from then on the tab shows which part of the page is in view.
  if (page == tsAttribute && !page->TabVisible()) {
    page->SetTabVisible(true);
    tcAttributeChange(tcAttribute);
  }
  if (PageControl1->ActivePage() != page) {
    bool allow = true;
    // The two page handlers are called by hand around the switch, so that curve operations stop
    // and the tree, picking and sensor drawing follow the new page.
    PageControl1Changing(PageControl1, allow);
    PageControl1->SetActivePage(page);
    PageControl1Change(PageControl1);
  }
  if (index1 == 0 && CurveForm) {
    CurveForm->CanOperate = true;
    if (index2 >= 0) CurveForm->SetLDataIndex(index2);
  }
}

// Moves the tree selection to the node that belongs to the page just opened. A missing editor or
// group, or an index outside the group, leaves the tree untouched.
void TObjParamForm::SelectOwnNode(int Index) {
  TWizardForm* editor = Editor();
  ui::TTreeNode* group = editor ? editor->GroupNode(0) : nullptr;
  if (!group || Index < 0 || Index >= group->Count()) return;
  ui::TTreeNode* node = group->Item(Index);
  ui::TTreeNode* chosen = editor->ObjectView->Selected();
  // If the node itself or one of its direct children is already chosen, the selection stays.
  // Otherwise opening the curves page for one particular curve would move the selection from that
  // curve up to the group.
  if (chosen == node || (chosen && chosen->Parent() == node)) return;
  editor->TreeSelectNode(0, Index);
}

// ---------------------------------------------------------------- the object page

void TObjParamForm::edConstExprExit(TObject* Sender) {
  // The base handler runs first. The model is left alone if IdentifierCheckResult then holds a
  // nonzero code or if the text equals OldTextData.
  forms::TDataForm::edConstExprExit(Sender);
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || expr::IdentifierCheckResult.Code != 0) return;
  model::TZQMBSObject* active = WizardForm() ? WizardForm()->ActiveModel() : nullptr;
  if (!active || edit->Text() == OldTextData) return;
  // The range test keeps an edit with another tag from indexing outside the gravity vector. The Y
  // edit has tag 2 and writes Gravitation[1]; what is stored is the typed expression, not a
  // number.
  if (edit->Tag < 1 || edit->Tag > 3) return;
  active->Gravitation[size_t(edit->Tag - 1)] = edit->Text();
  active->RefreshNumeric();
  SetDataModification(true);
}

void TObjParamForm::ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  forms::TDataForm::ComboBoxKeyDown(Sender, Key, Shift);
}

void TObjParamForm::SpinEditChanged(TObject* Sender) {
  forms::TDataForm::SpinEditChanged(Sender);
  model::TZQMBSObject* m = ZQObject();
  auto* spin = dynamic_cast<ui::TRxSpinEdit*>(Sender);
  if (!m || !spin || NewDataInit) return;
  const double value = spin->Value();
  switch (spin->Tag) {
    case 1: {
      // A difference of at most 1e-12 counts as no change, so showing the model's own size again
      // does not start the costly resize.
      if (std::fabs(value - m->ObjectSize()) <= 1e-12) return;
      if (value < 1e-20) {
        // The size takes 1, which is a change again.
        spin->SetValue(1);
        // The direct call makes sure the new value is applied. If SetValue has already raised the
        // event, this call finds the size equal to 1 and returns.
        SpinEditChanged(Sender);
        return;
      }
      // The linear step keeps its proportion to the size: going from size 2 to 5 turns a step of
      // 0.05 into 0.125. This has to happen before SetObjectSize, while ObjectSize() still returns
      // the old value to divide by.
      m->LinearIncrement *= value / m->ObjectSize();
      seLinearIncrement->SetValue(m->LinearIncrement);
      platform::TCursor old = platform::ScreenCursor();
      platform::SetScreenCursor(platform::crHourGlass);
      try {
        m->SetObjectSize(value);
      } catch (...) {
        // The model is marked as modified even when the resize fails, because its linear step has
        // already been changed above.
        platform::SetScreenCursor(old);
        SetDataModification(true);
        throw;
      }
      platform::SetScreenCursor(old);
      SetDataModification(true);
      break;
    }
    case 2: m->LinearIncrement = value; break;
    case 3: m->AngleIncrement = value; break;
    default: break;
  }
}

void TObjParamForm::Button1Click(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m) return;
  seAngleIncrement->SetValue(m->AngleIncrement);
  seLinearIncrement->SetValue(m->LinearIncrement);
}

void TObjParamForm::comboGOChange(TObject*) {
  model::TZQMBSObject* active = WizardForm() ? WizardForm()->ActiveModel() : nullptr;
  if (!active || NewDataInit) return;
  // Item 0 is the "none" entry and the objects follow it, so item 3 stores scene id 2 and item 0
  // stores -1.
  const int item = comboGO->ItemIndex();
  if (item == active->SceneID() + 1) return;
  active->SetSceneID(item - 1);
  SetDataModification(true);
}

void TObjParamForm::puGOPopup(TObject*) {
  // Both commands need a real object, so they are disabled for the "none" entry and for an empty
  // selection.
  const bool assigned = comboGO->ItemIndex() > 0;
  miRemoveGOAssignment->SetEnabled(assigned);
  miToGO->SetEnabled(assigned);
}

void TObjParamForm::miRemoveGOAssignmentClick(TObject*) {
  comboGO->SetItemIndex(0);
  // The handler is called directly so that the removal reaches the model. If setting the index has
  // already raised the event, this call finds the id unchanged and returns.
  comboGOChange(comboGO);
}

void TObjParamForm::miToGOClick(TObject*) {
  if (WizardForm()) WizardForm()->TreeSelectNode(2, comboGO->ItemIndex() - 1);
}

void TObjParamForm::edCommentExit(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m || edComment->Text() == m->Comments) return;
  m->Comments = edComment->Text();
  SetSimpleModified(true);
}

void TObjParamForm::edObjectIdentifierExit(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m) return;
  const std::string text = edObjectIdentifier->Text();
  int errPos = 0;
  // The single letter "t" is refused on its own, before the characters are checked. A refused text
  // is not stored: it stays in the edit, the message quotes it, and the focus goes back there to
  // let the user correct it.
  if (text != "t" && expr::CheckIdentifierChars(text, errPos)) {
    if (text != m->GetMainObjectIdentifier()) {
      SetDataModification(true);
      m->fMainObjectIdentifier = text;
    }
    return;
  }
  StandardMessageDialog(Format(Txt(214), {"\"" + text + "\""}), platform::mtError, {platform::mbOK});
  if (edObjectIdentifier->CanFocus()) edObjectIdentifier->SetFocus();
}

// Works as a one-time command rather than a switch: after success or failure the box is disabled,
// and nothing in this form enables it again. Both outcomes mark the model as modified. An
// exception is passed on after the cursor has been restored.
void TObjParamForm::chkCalcEdgesClick(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m || NewDataInit) return;
  platform::TCursor old = platform::ScreenCursor();
  platform::SetScreenCursor(platform::crHourGlass);
  try {
    m->ComputeEdges();
  } catch (...) {
    SetDataModification(true);
    chkCalcEdges->SetEnabled(false);
    platform::SetScreenCursor(old);
    throw;
  }
  SetDataModification(true);
  chkCalcEdges->SetEnabled(false);
  platform::SetScreenCursor(old);
}

// The model's path (the label's hint) as far as the page shows it: a path
// wider than the page loses folders in its middle, never the model's name.
void TObjParamForm::ShowObjectPath() {
  // The full path is read from the hint, so the hint must be set before this call, as RefreshData
  // does. The caption cannot serve as the source because it may already be shortened. A page 340
  // wide with the label at 44 leaves 292 for the text.
  const int width = tsMain->ClientWidth() - lbObjectPath->Left() - 4;
  if (width <= 0) {
    lbObjectPath->SetCaption(lbObjectPath->Hint());
    return;
  }
  ui::TCanvas canvas(lbObjectPath->Widget());
  // The shortening works with measured widths: each candidate text is measured on a canvas made
  // for the label's own widget.
  lbObjectPath->SetCaption(
      ElidePathMiddle(lbObjectPath->Hint(), width, [&](const std::string& Text) { return canvas.TextWidth(Text); }));
}

void TObjParamForm::tsMainResize(TObject*) {
  ShowObjectPath();
  // Both edits take their width from gbObjectIdentifier, since their two boxes are created equally
  // wide. Twice the left offset leaves the same margin on both sides: 320 inside with an offset of
  // 8 gives 304. The lower limit of 0 guards against a negative width on a very narrow page.
  for (ui::TEdit* e : {edComment, edObjectIdentifier})
    e->SetWidth(std::max(0, gbObjectIdentifier->ClientWidth() - 2 * e->Left()));
  for (base::TZqEdit* e : {edGravityX, edGravityY, edGravityZ})
    e->SetWidth(std::max(0, gbGravityDirection->Width() - 5 - e->Left()));
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{seObjectSize, comboGO})
    c->SetWidth(std::max(0, tsMain->ClientWidth() - 3 - c->Left()));
}

void TObjParamForm::btnConvertToSubsystemClick(TObject*) {
  // The conversion sits on a panel that stays hidden in this program.
  if (StandardMessageDialog(Txt(1397), platform::mtConfirmation, {platform::mbOK, platform::mbCancel}) !=
      platform::mrOk)
    return;
  model::TZQMBSObject* m = ZQObject();
  if (!m) return;
  platform::TCursor old = platform::ScreenCursor();
  platform::SetScreenCursor(platform::crHourGlass);
  try {
    auto* copy = new model::TZQMBSObject();
    // The copy must be complete before Clear runs, because Clear empties the very model it is
    // taken from.
    copy->ElAssign(m, false);
    m->Clear();
    m->SetSceneID(-1);
    // The cleared model no longer offers the old graphic objects, so the list shrinks to the
    // "none" entry, which matches the scene id of -1.
    comboGO->Items().Clear();
    comboGO->Items().Add(Txt(724));
    model::TSubsystem* s = m->AddSubsystem("Subs1", copy);
    // Makes the subsystem the owner of the copy allocated above; nothing else in this method would
    // free it.
    s->OwnsSubSystem = true;
    m->OnBodyListChanged();
    m->CalcSSPosition();
    m->CalcSystemPosition(false, nullptr);
    m->Refresh(true);
    if (TWizardForm* e = Editor()) e->ReplaceAllData();
    m->SetModified(true);
  } catch (...) {
    platform::SetScreenCursor(old);
    throw;
  }
  platform::SetScreenCursor(old);
}

// ---------------------------------------------------------------- view settings

void TObjParamForm::rgSelectionClick(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (NewDataInit || !m || rgSelection->ItemIndex() < 0) return;
  // The item index is cast straight to the enumeration, so the order of the radio items must match
  // the order of TSelectionStyle. An index of -1 has been turned away above.
  m->SetSelectionStyle(model::TSelectionStyle(rgSelection->ItemIndex()));
  RecordView("SelectionStyle " + std::to_string(rgSelection->ItemIndex()));
}

void TObjParamForm::rgMouseRStyleClick(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (NewDataInit || !m || rgMouseRStyle->ItemIndex() < 0) return;
  // As with the selection style, the four radio items must stay in the order of
  // TMouseRotationStyle.
  m->SetMouseRotationStyle(numerics::TMouseRotationStyle(rgMouseRStyle->ItemIndex()));
  RecordView("MouseRotationStyle " + std::to_string(rgMouseRStyle->ItemIndex()));
}

// The colour dialog and the "default" commands both end here, which keeps the swatch, the model
// and the animation window showing one colour. The swatch is set even when there is no model or
// window.
void TObjParamForm::SetViewBgColor(ui::TColor Value) {
  shBackgroundColor->SetBrushColor(Value);
  if (model::TZQMBSObject* m = ZQObject()) m->SetBackGroundColor(model::TColor(Value));
  if (TWizardForm* e = Editor(); e && e->AllAnimationWindow) e->AllAnimationWindow->SetColor(Value);
  RecordView("BgColor " + std::to_string(Value));
}

void TObjParamForm::SetViewGridColor(ui::TColor Value) {
  shGridColor->SetBrushColor(Value);
  if (model::TZQMBSObject* m = ZQObject()) m->SetGridColor(model::TColor(Value));
  RecordView("GridColor " + std::to_string(Value));
}

void TObjParamForm::SetViewAxeSaturation(int Value) {
  if (model::TZQMBSObject* m = ZQObject()) m->SetAxesSaturation(float(Value));
  RecordView("AxeSaturation " + std::to_string(Value));
}

void TObjParamForm::shBackgroundColorMouseDown(TObject*) {
  // The dialog opens on the current colour, and cancelling it changes nothing.
  cdColors->Color = shBackgroundColor->BrushColor();
  if (cdColors->Execute()) SetViewBgColor(cdColors->Color);
}

void TObjParamForm::shGridColorMouseDown(TObject*) {
  cdColors->Color = shGridColor->BrushColor();
  if (cdColors->Execute()) SetViewGridColor(cdColors->Color);
}

void TObjParamForm::tbAxeSaturationChange(TObject*) {
  if (NewDataInit) return;
  SetViewAxeSaturation(tbAxeSaturation->Position());
}

void TObjParamForm::seSensitivityThresholdChange(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m || NewDataInit) return;
  const double value = std::fabs(seSensitivityThreshold->Value());
  // Differences of up to 0.1 percentage points are ignored, which also absorbs rounding between
  // fraction and percentage. With 0.05 stored, entering 5.05 does nothing, while 6 stores 0.06.
  if (std::fabs(value - m->SensitivityThreshold * 100) <= 0.1) return;
  m->SensitivityThreshold = value / 100;
  m->SetModified(true);
  RecordView("SensitivityThreshold " + FloatToStrGeneral(value / 100, 6));
}

void TObjParamForm::ShowMenu(ui::TPopupMenu* Menu, ui::TControl* At) {
  // OnPopup is run by hand so that the items have the right enabled state even when OnPopupMenu
  // takes the menu over. That hook replaces the display entirely; without it the menu opens at the
  // control's top right corner.
  if (Menu->OnPopup) Menu->OnPopup(Menu);
  if (OnPopupMenu) {
    OnPopupMenu(Menu);
    return;
  }
  const ui::TPoint p = At->ClientToScreen({At->Width(), 0});
  Menu->Popup(p.X, p.Y);
}

void TObjParamForm::sbSetDefaultsClick(TObject*) { ShowMenu(puSetDefaults, sbSetDefaults); }

void TObjParamForm::itBackgroundClick(TObject*) { SetViewBgColor(ui::TColor(model::DefaultBackGroundColor)); }

void TObjParamForm::N2Click(TObject*) { SetViewGridColor(DefaultGridColor); }

void TObjParamForm::N3Click(TObject*) {
  const bool old = NewDataInit;
  // The flag keeps the moving track bar from sending the value through tbAxeSaturationChange, so
  // the call at the end is the one that updates the model and the view.
  NewDataInit = true;
  tbAxeSaturation->SetPosition(int(model::DefaultAxesSaturation));
  NewDataInit = old;
  SetViewAxeSaturation(int(model::DefaultAxesSaturation));
}

void TObjParamForm::N5Click(TObject*) {
  RecordView("BeginUpdate");
  itBackgroundClick(nullptr);
  N2Click(nullptr);
  RecordView("EndUpdate");
  N3Click(nullptr);
}

// ---------------------------------------------------------------- sensors and local frames

void TObjParamForm::SetSensors(int) {
  // The tab number passed in is not used. CList asks tcSensors for its tab, so that control must
  // already stand on the wanted tab when this runs; GetPointFromGO sets it first for this reason.
  numerics::TOOList* list = CList();
  model::TZQMBSObject* m = ZQObject();
  const int n = list ? list->Count() : 0;
  sgSensors->SetVisible(n > 0);
  if (n > 0 && m) {
    // One row more than there are entries, for the header: entry i is shown in row i + 1, which
    // cPoint and sgSensorsSetEditText reverse.
    sgSensors->SetRowCount(n + 1);
    for (int i = 0; i < n; ++i) {
      auto* p = dynamic_cast<model::TZQ3DPoint*>(list->Get(i));
      if (!p) continue;
      sgSensors->SetCells(0, i + 1, p->Name());
      sgSensors->SetCells(1, i + 1,
                          m->GetBodyName(dynamic_cast<model::TBody*>(p->Parent())) + " \\ " + p->GetPoint(1) +
                              " : " + p->GetPoint(2) + " : " + p->GetPoint(3));
    }
  }
  tbtnDeletePoint->SetEnabled(n > 0 && sgSensors->Row() > 0);
}

void TObjParamForm::tcSensorsChange(TObject*) {
  // A pick in progress belongs to the tab it was started on, because the mouse mode is the tab
  // number plus one. It is cancelled before the list and the drawing change over.
  SetMouseMode(-1);
  const int tab = tcSensors->TabIndex();
  SetSensors(tab);
  SetDrawSensors(tab == 0);
  SetDrawLsc(tab == 1);
  RepaintView();
  numerics::TOOList* list = CList();
  tbtnDeletePoint->SetEnabled(list && list->Count() > 0 && sgSensors->Row() > 0);
}

void TObjParamForm::sgSensorsSelectCell(TObject*, int ACol, int ARow, bool&) {
  // Editing is an option of the whole grid, so it is switched with each selected cell: on for the
  // name in column 0, off for the composed body and coordinate text in column 1.
  ui::TGridOptions o = sgSensors->Options();
  if (ACol == 0) {
    o.Include(ui::goEditing);
    o.Include(ui::goAlwaysShowEditor);
  } else {
    o.Exclude(ui::goEditing);
    o.Exclude(ui::goAlwaysShowEditor);
  }
  sgSensors->SetOptions(o);
  tbtnDeletePoint->SetEnabled(ARow > 0);
}

void TObjParamForm::sgSensorsSetEditText(TObject*, int ACol, int ARow, const std::string& Value) {
  if (ACol != 0 || NewDataInit) return;
  numerics::TOOList* list = CList();
  // The header row, a row past the end of the list and an entry of another class all give null,
  // and the edit is then ignored.
  auto* p = list && ARow > 0 && ARow <= list->Count() ? dynamic_cast<model::TZQ3DPoint*>(list->Get(ARow - 1))
                                                      : nullptr;
  if (!p || p->Name() == Value) return;
  p->SetName(Value);
  SetDataModification(true);
}

void TObjParamForm::BuildPointLists() {
  // The lists are made on first use. ConnectionPointList alone serves as the "already built" mark
  // for both, so the two must be filled together.
  if (ConnectionPointList) return;
  model::TZQMBSObject* active = WizardForm() ? WizardForm()->ActiveModel() : nullptr;
  if (!active) return;
  ConnectionPointList = active->GetElementNameList(numerics::etBodyPoints, false, true, true);
  LSCList = active->GetElementNameList(numerics::etBodyPoints, false, true, true);
}

// Turns a list of names into menu items, reading the last character as a marker. "$" means a
// branch whose object is a nested list, so "Body$" becomes a submenu "Body" filled by recursion.
// "#" means a point that can be chosen, so "P1#" becomes the item "P1". Lines that are empty or
// carry neither marker are left out.
void TObjParamForm::FillPicker(ui::TMenuItem* Parent, const TStringList& Names) {
  for (int i = 0; i < Names.Count(); ++i) {
    const std::string& line = Names[i];
    if (line.empty()) continue;
    const char last = line.back();
    const std::string caption = last == '#' || last == '$' ? line.substr(0, line.size() - 1) : line;
    if (last == '$') {
      ui::TMenuItem* branch = Parent->AddItem(caption);
      if (auto* nested = dynamic_cast<TStringList*>(Names.Objects(i))) FillPicker(branch, *nested);
    } else if (last == '#') {
      TObject* point = Names.Objects(i);
      // The item holds a plain pointer to the point, so the point must still exist when the item
      // is chosen.
      Parent->AddItem(caption, [this, point](TObject*) {
        if (dynamic_cast<model::TZQ3DPoint*>(point)) GetPointFromGO(point);
      });
    }
  }
}

void TObjParamForm::btnAddPointClick(TObject*) {
  BuildPointLists();
  const int tab = tcSensors->TabIndex();
  TStringList* names = tab == 0 ? ConnectionPointList.get() : LSCList.get();
  // The previous menu is freed only when a new one is needed. Deleting it from the handler of one
  // of its own items would destroy the function that is still running. On the first click the
  // pointer is null and the delete does nothing.
  delete ElemListForm;
  ElemListForm = new ui::TPopupMenu(this);
  ElemListForm->SetName("ElemListForm");
  if (names) FillPicker(ElemListForm->Items(), *names);
  // The mode is set before the menu opens because GetPointFromGO makes a point only in mode 1 or
  // 2. It also lets the user click a point in the view instead of choosing an item: tab 0 gives
  // mode 1, a sensor, and tab 1 gives mode 2, a local frame.
  SetMouseMode(tab + 1);
  PointChoiceMode = true;
  ShowMenu(ElemListForm, tcSensors);
}

// Starts or ends the picking of a point: -1 means no pick, 1 a sensor, 2 a local frame. Ending it
// removes this form's handler from the view, releases the 3D button and clears PointChoiceMode, so
// callers can use -1 as a full reset even when no pick is running.
void TObjParamForm::SetMouseMode(int Value) {
  if (fDestroying) return;
  fMouseMode = Value;
  forms::IEditorHost* view = aWindow();
  if (Value == -1) {
    if (view && view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
    RecordView("MouseOperation moNone");
    tbtnFromImage1->SetDown(false);
    PointChoiceMode = false;
    return;
  }
  // The form passes itself as the installer, which is what later lets it recognise its own handler
  // before removing it.
  if (view) view->SetOnSelectPoint([this](TObject* Picked) { GetPointFromGO(Picked); }, this);
  RecordView(Value == 1 ? "MouseOperation moSinglePoint" : "MouseOperation moGetSC");
  RepaintView();
}

void TObjParamForm::btnFromImage1Click(TObject*) {
  // The button starts a pick for the current tab, and pressing it again during a pick cancels it.
  if (fMouseMode == -1) {
    fViewPickMode = true;
    RecordView("MousePickMode on");
    SetMouseMode(tcSensors->TabIndex() + 1);
  } else {
    SetMouseMode(-1);
  }
}

// Both ways of choosing a point end here: a click in the view and an item of the picker menu. The
// chosen point is the pattern for a new sensor or local frame in the model. If the object is not a
// point or no pick is running, nothing is made.
void TObjParamForm::GetPointFromGO(TObject* Sender) {
  forms::IEditorHost* view = aWindow();
  // The handler is removed first, so that one pick makes at most one point.
  if (view && view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
  model::TZQMBSObject* m = ZQObject();
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Sender);
  if (m && point && (fMouseMode == 1 || fMouseMode == 2)) {
    const bool sensor = fMouseMode == 1;
    // A local frame is held through its base class here. The static_cast below is valid because
    // sensor is false only when a TLocalSC was created.
    model::TSensor* made = sensor ? new model::TSensor(m) : new model::TLocalSC(m);
    if (sensor)
      m->Sensors.Add(made);
    else
      m->LocalSC.Add(static_cast<model::TLocalSC*>(made));
    made->ElAssign(point, false);
    // The count is taken after the new entry has been added, so the first sensor ends in 1 and the
    // third in 3. The name is set after ElAssign so that it replaces any name the assignment may
    // bring.
    const int count = sensor ? m->Sensors.Count() : m->LocalSC.Count();
    made->SetName(Txt(sensor ? 40173 : 1434) + std::to_string(count));
    tcSensors->SetTabIndex(sensor ? 0 : 1);
    SetSensors(tcSensors->TabIndex());
    SetDataModification(true);
  }
  // Reached in every outcome, so a choice that made nothing still ends the pick and releases the
  // button.
  SetMouseMode(-1);
}

void TObjParamForm::btnDeletePointClick(TObject*) {
  model::TZQ3DPoint* p = cPoint();
  numerics::TOOList* list = CList();
  if (!p || !list) return;
  if (StandardMessageDialog(Format(Txt(1380), {p->Name()}), platform::mtConfirmation,
                      {platform::mbYes, platform::mbCancel}) != platform::mrYes)
    return;
  list->Remove(p);
  SetDataModification(true);
  // Rows below the removed entry move up, so the grid is filled again. When the last entry has
  // gone, SetSensors hides the grid and disables the delete button.
  SetSensors(tcSensors->TabIndex());
}

// ---------------------------------------------------------------- attributes and pages

void TObjParamForm::tcAttributeChange(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (!m) return;
  // The element types and header texts are matched by position with the tabs made in
  // BuildOtherPages: bodies, joints, bipolar forces, contact forces. A new tab needs an entry in
  // both arrays and a wider clamp below.
  static const numerics::TElementType types[4] = {numerics::etBody, numerics::etJoint, numerics::etBFrc,
                                                  numerics::etCFrc};
  static const int headers[4] = {262, 99, 266, 265};
  // With no tab selected the index is -1, which the clamp turns into 0, the bodies.
  const int tab = std::clamp(tcAttribute->TabIndex(), 0, 3);
  std::vector<model::TBasicElement*> elements;
  if (model::TObjectList* list = m->GetElementList(types[tab], false, false))
    for (TObject* o : *list)
      if (auto* e = dynamic_cast<model::TBasicElement*>(o)) elements.push_back(e);
  sgAttribute->SetVisible(!elements.empty());
  // The page may be far taller than the view: with no elements the panel
  // keeps its text at the top, where a person looks, instead of centred.
  if (elements.empty()) {
    PanelForAttribute->SetAlign(ui::alTop);
    PanelForAttribute->SetHeight(40);
    return;
  }
  PanelForAttribute->SetAlign(ui::alClient);
  sgAttribute->SetCells(0, 0, Txt(headers[tab]));
  sgAttribute->SetRowCount(int(elements.size()) + 1);
  const bool old = NewDataInit;
  // Filling the cells can run the same handler as typing in them; the flag makes
  // sgAttributeSetEditText ignore it.
  NewDataInit = true;
  for (size_t i = 0; i < elements.size(); ++i) {
    sgAttribute->SetCells(0, int(i) + 1, elements[i]->Name());
    sgAttribute->SetCells(1, int(i) + 1, elements[i]->Comments);
    sgAttribute->SetCells(2, int(i) + 1, elements[i]->TAttribute);
  }
  NewDataInit = old;
  // This is the link from a grid row back to its element: row r edits entry r - 1. It has to be
  // replaced together with the cells, or edits would reach elements of the previous tab.
  AElementList = elements;
  int widest = 0;
  // The name column is made as wide as its longest text, header included, plus 15 for the margins.
  for (int r = 0; r < sgAttribute->RowCount(); ++r)
    widest = std::max(widest, sgAttribute->Canvas().TextWidth(sgAttribute->Cells(0, r)));
  sgAttribute->SetColWidths(0, widest + 15);
}

void TObjParamForm::sgAttributeSetEditText(TObject*, int ACol, int ARow, const std::string& Value) {
  // Rejects the header row and rows without an element, as well as changes that come from filling
  // the grid.
  if (NewDataInit || ARow <= 0 || ARow > int(AElementList.size())) return;
  model::TBasicElement* e = AElementList[size_t(ARow - 1)];
  if (ACol == 1 && e->Comments != Value) {
    e->Comments = Value;
    SetDataModification(true);
  } else if (ACol == 2 && e->TAttribute != Value) {
    e->TAttribute = Value;
    SetDataModification(true);
  }
}

void TObjParamForm::PageControl1Changing(TObject*, bool&) {
  if (CurveForm) CurveForm->CanOperate = false;
}

// Brings the tree, the picking and the sensor drawing into line with the page now in front. The
// sensors page returns early, so its drawing stays on; the other pages run on to the end, where
// any pick is cancelled and the drawing is switched off.
void TObjParamForm::PageControl1Change(TObject*) {
  ui::TTabSheet* page = PageControl1->ActivePage();
  TWizardForm* editor = Editor();
  if (page == tsMain) {
    if (WizardForm()) WizardForm()->TreeSelectNode(0, -1);
  } else if (page == tsCurves) {
    if (CurveForm) CurveForm->CanOperate = true;
    SelectOwnNode(0);
    RefreshData();
  } else if (page == tsVariables || page == tsAttribute) {
    (void)editor;
    SelectOwnNode(page == tsVariables ? 1 : 2);
  } else if (page == tsSensors) {
    numerics::TOOList* list = CList();
    // With an empty list there is nothing to draw, so the view is not told anything.
    if (list && list->Count() > 0) {
      SetDrawSensors(tcSensors->TabIndex() == 0);
      SetDrawLsc(tcSensors->TabIndex() == 1);
      RepaintView();
    }
    return;
  }
  if (page == tsSensors) return;
  SetMouseMode(-1);
  // The view is repainted only if sensors or frames were being drawn, which avoids a needless
  // redraw on each change of page.
  if (fDrawSensors || fDrawLsc) {
    SetDrawSensors(false);
    SetDrawLsc(false);
    RepaintView();
  }
}

void TObjParamForm::SetActiveVariable(model::TZQVariable* Value) {
  model::TZQMBSObject* m = ZQObject();
  if (!VarForm || !m || !Value) return;
  const int i = m->VarList.IndexOf(Value);
  // A variable that is not in this model's list is ignored and the page does not change. Otherwise
  // its row is i + 1, since row 0 is the header.
  if (i < 0) return;
  PageControl1->SetActivePage(tsVariables);
  VarForm->sgVariables->SetRow(i + 1);
  VarForm->sgVariables->SetCol(2);
}

void TObjParamForm::SetActiveCurve(model::TZQCurve* Value) {
  model::TZQMBSObject* m = ZQObject();
  if (!CurveForm || !m || !Value) return;
  const int i = m->CurveList.IndexOf(Value);
  if (i < 0) return;
  PageControl1->SetActivePage(tsCurves);
  // Operations are enabled before the curve is chosen, the same order as in SelectDataByIndices.
  if (CurveForm) CurveForm->CanOperate = true;
  CurveForm->SetLDataIndex(i);
}

void TObjParamForm::ElementCopyClick(TObject* Sender) {
  // Copy and delete commands are passed on only while the curves page is in front; on the other
  // pages they do nothing.
  if (CurveForm && PageControl1->ActivePage() == tsCurves) CurveForm->btnCopyClick(Sender);
}

void TObjParamForm::ElementDeleteClick(TObject* Sender) {
  if (CurveForm && PageControl1->ActivePage() == tsCurves) CurveForm->btnDeleteClick(Sender);
}

// ---------------------------------------------------------------- the multibody options

TMBSObjParamForm::TMBSObjParamForm(ui::TComponent* Owner) : TObjParamForm(Owner) {
  SetName("MBSObjParamForm");
  TabSheet2->SetCaption("Инспектор");
  rgEquationsType = new ui::TRadioGroup(this);
  rgEquationsType->SetName("rgEquationsType");
  rgEquationsType->SetParent(tsMain);
  rgEquationsType->SetBounds(4, 398, 324, 50);
  rgEquationsType->SetCaption("Синтез уравнений");
  rgEquationsType->SetColumns(2);
  rgEquationsType->Items().Add("Символьный");
  rgEquationsType->Items().Add("Численно-итерационный");
  rgEquationsType->HelpContext = 1010;
  rgEquationsType->OnClick = [this](TObject* s) { Guarded([&] { rgEquationsTypeClick(s); }); };
  gbRWTrackTemplate = new ui::TGroupBox(this);
  gbRWTrackTemplate->SetName("gbRWTrackTemplate");
  gbRWTrackTemplate->SetParent(tsMain);
  gbRWTrackTemplate->SetBounds(4, 452, 324, 56);
  gbRWTrackTemplate->SetCaption("Шаблон путевой структры");
  cbTrackNames = new ui::TComboBox(this);
  cbTrackNames->SetName("cbTrackNames");
  cbTrackNames->SetParent(gbRWTrackTemplate);
  cbTrackNames->SetBounds(8, 22, 250, 24);
  cbTrackNames->SetStyle(ui::csDropDownList);
  cbTrackNames->OnChange = [this](TObject* s) { Guarded([&] { cbTrackNamesClick(s); }); };
  chkCanDrag = new ui::TCheckBox(this);
  chkCanDrag->SetName("chkCanDrag");
  chkCanDrag->SetParent(TabSheet3);
  chkCanDrag->SetBounds(10, 304, 250, 22);
  chkCanDrag->SetCaption("Перенос тела мышкой");
  chkCanDrag->HelpContext = 102;
  chkCanDrag->SetVisible(false);

  for (const std::string& name : model::TrackTemplateNameList()) cbTrackNames->Items().Add(name);
  if (model::TZQMBSObject* m = ZQObject()) {
    std::vector<model::TBasicElement*> gos;
    for (int i = 0; i < m->GOList.Count(); ++i) gos.push_back(m->GOList[i]);
    AddComboItems(comboGO, gos, "");
    // The "none" entry goes in at the top once the objects are listed. It shifts them down by one,
    // which is why SceneID() + 1 is the matching item.
    comboGO->Items().Insert(0, Txt(724));
  }
  chkCanDrag->SetVisible(false);
  PageControl1->OnChange = [this](TObject* s) { Guarded([&] { PageControl1Change(s); }); };
}

// The base class fills the shared pages first, then the multibody controls are set under the same
// flag. The flag has to be raised again here because the base method has already put it back.
void TMBSObjParamForm::RefreshData() {
  TObjParamForm::RefreshData();
  rgEquationsType->SetVisible(false);
  model::TZQMBSObject* m = ZQObject();
  if (!m || !WizardForm()) return;
  const bool old = NewDataInit;
  NewDataInit = true;
  gbRWTrackTemplate->SetVisible(m->IsRailVehicle());
  if (m->IsRailVehicle()) {
    // A model read with a track of its own naming has added it to the list.
    const auto& names = model::TrackTemplateNameList();
    // Comparing the sizes is enough to notice names that were added, and it saves rebuilding the
    // list on every refresh.
    if (size_t(cbTrackNames->Items().Count()) != names.size()) {
      cbTrackNames->Items().Clear();
      for (const std::string& name : names) cbTrackNames->Items().Add(name);
    }
    cbTrackNames->SetItemIndex(model::RailwayTrackTemplate(*m));
  }
  // The choice is locked for a model with added mass unless it is a rail vehicle.
  rgEquationsType->SetEnabled(!(m->AddedMassPresented() && !m->IsRailVehicle()));
  rgEquationsType->SetItemIndex(m->EquationSymbolic ? 0 : 1);
  chkCanDrag->SetEnabled(m->ObjectType() != model::otRailVehicle);
  if (WizardForm()->HasView()) {
    if (m->ObjectType() == model::otRailVehicle) CanDrag = false;
    chkCanDrag->SetChecked(CanDrag);
    // When the choice is locked and a view is present, a refresh also writes to the model: its
    // equation type is set to nonlinear.
    if (!rgEquationsType->Enabled()) m->EquationType = model::etNonlinear;
  }
  NewDataInit = old;
}

void TMBSObjParamForm::rgEquationsTypeClick(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (NewDataInit || !m) return;
  const bool symbolic = rgEquationsType->ItemIndex() == 0;
  // Clicking the option already in force changes nothing and does not mark the model as modified.
  if (symbolic == m->EquationSymbolic) return;
  m->EquationSymbolic = symbolic;
  m->SetModified(true);
  if (WizardForm()) WizardForm()->ObjectDataModified(true);
  // The callback is a static member, one for all forms of this class, and it may be empty, hence
  // the test before the call.
  if (EquationsTypeChanged) EquationsTypeChanged();
}

void TMBSObjParamForm::cbTrackNamesClick(TObject*) {
  model::TZQMBSObject* m = ZQObject();
  if (NewDataInit || !m) return;
  // Every wheelset runs on the chosen track; one that cannot load it keeps
  // its own, and the list shows that one.
  const int32_t index = cbTrackNames->ItemIndex();
  for (model::TRailWheel* w : model::RailWheelsOf(*m)) {
    // index is read once before the loop, so each wheelset is asked for the track the user chose
    // even after the list has jumped to another. If 3 is chosen and a wheelset stays on 0, the
    // list shows 0 while the next wheelset is still offered 3.
    w->SetTrackTemplate(index);
    if (w->TrackTemplate() != index) cbTrackNames->SetItemIndex(w->TrackTemplate());
  }
  m->OnBodyListChanged();
  SetDataModification(true);
}

void TMBSObjParamForm::PageControl1Change(TObject* Sender) {
  TObjParamForm::PageControl1Change(Sender);
  // Help for the page control follows the active page, so the number has to be copied at each
  // change of page.
  if (ui::TTabSheet* page = PageControl1->ActivePage()) PageControl1->HelpContext = page->HelpContext;
}

std::function<void()> TMBSObjParamForm::EquationsTypeChanged;

forms::TDataForm* CreateMBSObjParamForm(ui::TComponent* Owner) { return new TMBSObjParamForm(Owner); }

}  // namespace zq::shell
