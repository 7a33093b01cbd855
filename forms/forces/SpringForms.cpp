// The spring and air spring forms and the parameter list grid of the air
// spring models.

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/TwoPointForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/FormControls.h"
#include "forms/joints/JointFormServices.h"
#include "forms/bodies/BodyControls.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ParameterLists.h"
#include "model/forces/AirSpring.h"
#include "model/forces/SpecialForce.h"
#include "model/forces/SpringForce.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"

namespace zq::forms {

using numerics::TVector3;

// The slot is a function-local static, created on first use, so it can be filled from another
// unit's static initialisation whatever the order. It starts empty, and callers test it before
// calling.
TKindCurveEditor& KindCurveEditor() {
  static TKindCurveEditor editor;
  return editor;
}

// Built on first use like KindCurveEditor; the reference returned is to the one shared object, so
// a change made through it is seen by later callers.
TNormalPicking& NormalPicking() {
  static TNormalPicking picking;
  return picking;
}

// Goes from Body1's frame to the common frame SC0 and from there into Body2's frame, so the result
// depends on the current position of both bodies. With either body null there is nothing to
// convert through, and q comes back as it was.
TVector3 PointInSecondBody(const model::TBody* Body1, const model::TBody* Body2, const TVector3& q) {
  if (!Body1 || !Body2 || Body2 == model::ExternalBody) return q;
  return Body2->PointToSC1(Body1->PointToSC0(q));
}

namespace {

// Tag decides where the text goes: edConstExprExit, StiffnessText and StiffnessCurve pick the
// spring's field by it. A new edit needs an unused tag and a case in edConstExprExit, otherwise
// its text is not stored.
base::TZqEdit* MakeValueEdit(TDataForm* Form, ui::TWinControl* Parent, const char* Name, const char* Caption,
                             const char* Hint, int Tag, int Top) {
  return kind::MakeLabeledEdit(Form, Parent, {Name, Caption, Hint, Tag, Top}, 160, 2163);
}

using kind::MakeSheet;

}  // namespace

// ---------------------------------------------------------------- parameter list

TParamListForm::TParamListForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("ParamListForm");
  SetCaption("ParamListForm");
  sgParameters = controls::Make<ui::TStringGrid>(this, PanelData, "sgParameters");
  sgParameters->SetAlign(ui::alClient);
  sgParameters->HelpContext = 4062;
  sgParameters->SetColCount(2);
  // The title row stays fixed, also when no parameter row follows it.
  sgParameters->SetRowCount(2);
  sgParameters->SetFixedRows(1);
  sgParameters->SetRowCount(1);
  sgParameters->SetCells(0, 0, base::LocalisedStrings(664));
  sgParameters->SetCells(1, 0, base::LocalisedStrings(335));
  // Column 0 holds the parameter names and column 1 the values, so only column 1 is treated as an
  // expression.
  ModifiedCell.NumericCols = {1};
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(sgParameters);
}

// Shows the list in the grid, parameter i in row i + 1 under the title row; three parameters make
// four rows. A null list leaves only the title. The pointer is kept, not a copy, so the owner form
// must call this again whenever the list is replaced.
void TParamListForm::SetParamData(model::TParameterList* Value) {
  fParamData = Value;
  const int n = Value ? Value->NParameter() : 0;
  ui::TCanvas& canvas = sgParameters->Canvas();
  // The measuring starts with the title, so the name column is never narrower than its heading,
  // even for an empty list.
  int widest = canvas.TextWidth(sgParameters->Cells(0, 0));
  sgParameters->SetRowCount(n + 1);
  for (int i = 0; i < n; ++i) {
    const std::string name = Value->GetParameterName(i);
    widest = std::max(widest, canvas.TextWidth(name));
    sgParameters->SetCells(0, i + 1, name);
    sgParameters->SetCells(1, i + 1, Value->GetParameter(i));
  }
  sgParameters->SetColWidths(0, widest + 15);
}

// Writes edited cells back to the parameter list. The base class runs first, then the cells are
// compared with the list, so repeated calls without an edit change nothing and report nothing.
void TParamListForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  if (!fParamData) return;
  bool changed = false;
  // Both bounds are needed because grid and list are separate objects; row r belongs to parameter
  // r - 1.
  for (int r = 1; r < sgParameters->RowCount() && r - 1 < fParamData->NParameter(); ++r) {
    const std::string cell = sgParameters->Cells(1, r);
    // Surrounding blanks do not count as a change, though a changed cell is passed on untrimmed.
    if (Trim(fParamData->GetParameter(r - 1)) == Trim(cell)) continue;
    fParamData->SetParameterEx(r - 1, cell);
    changed = true;
  }
  // The change is reported once for the whole grid, however many rows differ, after all values
  // have been stored.
  if (changed) {
    if (onModified) onModified(this);
    SetModifiedControl(sgParameters);
    SetDataModification(true);
  }
  // A development warning: the form is meant to be embedded.
  if (!OwnerForm) {
    platform::TMessageRequest request;
    request.Text = "Hello!  Owner form for ParameterListForm!";
    request.Type = platform::mtCustom;
    platform::ShowMessageRequest(request);
  }
}

// ---------------------------------------------------------------- spring

TSpringForm::TSpringForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("SpringForm");
  SetBounds(0, 0, 380, 420);
  HelpContext = 10;
  PageControl1 = controls::Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = MakeSheet(this, PageControl1, "TabSheet1", "Прикрепление");
  TabSheet2 = MakeSheet(this, PageControl1, "TabSheet2", "Параметры");

  // ---- attachment
  edHeight = MakeValueEdit(this, TabSheet1, "edHeight", "Длина:", "Длина (высота) пружина", 20, 6);
  btnCompute2Body = controls::MakeCaptioned<ui::TButton>(
      this, TabSheet1, "btnCompute2Body", "Рассчитать для второго тела",
      "Рассчитать численные значения координат точки \r\nприкрепления ко второму телу и углы ориентации.", 8, 34, 200, 25);
  btnCompute2Body->OnClick = [this](TObject* s) { Guarded([&] { btnCompute2BodyClick(s); }); };
  chkAutoDetection2 = controls::MakeCaptioned<ui::TCheckBox>(
      this, TabSheet1, "chkAutoDetection2", "Авторасчет для второго тела",
      "Расчет точки прикрепления ко второму \r\nтелу при нулевых значениях координат", 8, 64, 250, 20);
  chkAutoDetection2->OnClick = [this](TObject* s) { Guarded([&] { chkAutoDetection2Click(s); }); };
  // The coordinates of the second point take the same place as gbOrientation below, both starting
  // at 4, 88, so only one of the two groups can be visible at a time. The hidden edits still exist
  // and are filled by SetCurrentData.
  gbSecondPoint = controls::Make<ui::TGroupBox>(this, TabSheet1, "gbSecondPoint");
  gbSecondPoint->SetBounds(4, 88, 350, 48);
  kind::KeepRightGap(gbSecondPoint);
  gbSecondPoint->SetVisible(false);
  // The addresses of the members let one loop create the three edits and still store each under
  // its own name.
  base::TZqEdit** second[3] = {&edX21, &edY21, &edZ21};
  const char* secondNames[3] = {"edX21", "edY21", "edZ21"};
  for (int i = 0; i < 3; ++i) {
    auto* e = controls::Make<base::TZqEdit>(this, gbSecondPoint, secondNames[i]);
    // Tags 4, 5 and 6 stand for coordinates 1, 2 and 3; edConstExprExit subtracts 3.
    e->Tag = 4 + i;
    e->SetBounds(8 + 112 * i, 18, 108, 21);
    WireExprEdit(e, base::etAdvancedConst);
    *second[i] = e;
  }
  gbSecondPoint->OnResize = [this](TObject*) { AlignHorz3(gbSecondPoint->ClientWidth(), edX21, edY21, edZ21); };
  gbOrientation = controls::Make<ui::TGroupBox>(this, TabSheet1, "gbOrientation");
  gbOrientation->SetCaption("Тело2: СКB2");
  gbOrientation->SetBounds(4, 88, 350, 104);
  kind::KeepRightGap(gbOrientation);
  for (int i = 0; i < 3; ++i) {
    auto* c = controls::Make<ui::TComboBox>(this, gbOrientation, "cbRot" + std::to_string(i + 1));
    c->SetStyle(ui::csDropDownList);
    for (const char* a : {"X", "Y", "Z"}) c->Items().Add(a);
    // The combo tags count rotations from 0 and the angle spins from 1. cbRot1Change therefore
    // adds 1, while SpinEditChanged uses the tag as it is.
    c->Tag = i;
    c->SetBounds(8, 20 + 27 * i, 50, 21);
    c->OnChange = [this](TObject* s) { Guarded([&] { cbRot1Change(s); }); };
    WireComboBox(c);
    cbRot[i] = c;
    seAngle[i] = controls::MakeAngleSpin(this, gbOrientation, "seAngle" + std::to_string(i + 1), i + 1, 64, 20 + 27 * i);
  }
  RadioGroup1 = controls::Make<ui::TRadioGroup>(this, TabSheet1, "RadioGroup1");
  RadioGroup1->SetCaption("Направление");
  RadioGroup1->SetColumns(3);
  // The order of the items is the value of ElementAxis, since the item index is stored and read
  // back without conversion.
  for (const char* a : {"X", "-X", "Y", "-Y", "Z", "-Z"}) RadioGroup1->Items().Add(a);
  RadioGroup1->SetBounds(4, 196, 350, 64);
  kind::KeepRightGap(RadioGroup1);
  RadioGroup1->OnClick = [this](TObject* s) { Guarded([&] { RadioGroup1Click(s); }); };

  // ---- parameters
  rgSpringType = controls::Make<ui::TRadioGroup>(this, TabSheet2, "rgSpringType");
  rgSpringType->SetCaption("Тип пружины");
  // The items must stay in the order of TSpringType, because the index is cast straight to it.
  for (const char* a : {"Эквивалентный брус", "Эксперимент"}) rgSpringType->Items().Add(a);
  rgSpringType->SetBounds(4, 2, 350, 60);
  kind::KeepRightGap(rgSpringType);
  rgSpringType->OnClick = [this](TObject* s) { Guarded([&] { rgSpringTypeClick(s); }); };
  auto* hidden = controls::Make<ui::TPanel>(this, TabSheet2, "PanelForCheckBox1");
  hidden->SetVisible(false);
  CheckBox1 = controls::MakeCaptioned<ui::TCheckBox>(this, hidden, "CheckBox1", "Расчет жесткостей по прутку", "", 4, 2,
                                                     200, 20);
  // The tags 16 to 19 follow the order of StiffnessCurves, not the order on the screen: edCX has
  // tag 17, so it belongs to Cs and to curve 1.
  edCX = MakeValueEdit(this, TabSheet2, "edCX", "Жесткость попер. (Cs):", "Поперечная жесткость", 17, 66);
  edCZ = MakeValueEdit(this, TabSheet2, "edCZ", "Жесткость прод. (Cl):", "Продольная жесткость", 16, 92);
  edCPhi = MakeValueEdit(this, TabSheet2, "edCPhi", "Жесткость изгиб (Cphi):", "Жесткость на изгиб", 18, 118);
  edCa = MakeValueEdit(this, TabSheet2, "edCa", "Жесткость круч. (Ca):", "Жесткость на кручение", 19, 144);
  // The four stiffness edits get a button handler of their own, as a measured stiffness may be a
  // curve as well as an expression.
  for (base::TZqEdit* e : {edCX, edCZ, edCPhi, edCa})
    e->OnButtonClick = [this](TObject* s) { Guarded([&] { edCXButtonClick(s); }); };
  // The bar's dimensions share one panel, so ShowSpringType can hide them together for a measured
  // spring.
  PanelForBar = kind::MakePlainPanel(this, TabSheet2, "PanelForBar");
  PanelForBar->SetBounds(0, 170, 360, 136);
  kind::KeepRightGap(PanelForBar, 0);
  edE = MakeValueEdit(this, PanelForBar, "edE", "Модуль упругости:", "", 10, 2);
  edD = MakeValueEdit(this, PanelForBar, "edD", "Диаметр прутка:", "", 14, 28);
  edN = MakeValueEdit(this, PanelForBar, "edN", "Количество витков:", "", 15, 54);
  edMu = MakeValueEdit(this, PanelForBar, "edMu", "Коэф. Пуассона:", "", 11, 80);
  edR = MakeValueEdit(this, PanelForBar, "edR", "Радиус:", "Радиус витка", 13, 106);
  btnVisualize = controls::MakeCaptioned<ui::TSpeedButton>(
      this, TabSheet2, "btnVisualize", "",
      "Отобразить поперечный и изгибный \r\nкоэффициенты жесткости в виде графиков", 330, 40, 22, 22);
  kind::KeepRightGap(btnVisualize, 8, true);
  btnVisualize->OnClick = [this](TObject* s) { Guarded([&] { btnVisualizeClick(s); }); };
  gbStatFrc = controls::Make<ui::TGroupBox>(this, TabSheet2, "gbStatFrc");
  gbStatFrc->SetCaption("Стационарная сила");
  gbStatFrc->SetBounds(4, 310, 350, 48);
  kind::KeepRightGap(gbStatFrc);
  base::TZqEdit** force[3] = {&edFX, &edFY, &edFZ};
  const char* forceNames[3] = {"edFX", "edFY", "edFZ"};
  for (int i = 0; i < 3; ++i) {
    auto* e = controls::Make<base::TZqEdit>(this, gbStatFrc, forceNames[i]);
    // Tags 201 to 203 become components 1 to 3 of Force0[1] once edConstExprExit has subtracted
    // 200.
    e->Tag = 201 + i;
    e->SetBounds(8 + 112 * i, 18, 108, 21);
    WireExprEdit(e, base::etAdvancedConst);
    *force[i] = e;
  }
  // The three components share the group's width.
  gbStatFrc->OnResize = [this](TObject*) { AlignHorz3(gbStatFrc->ClientWidth(), edFX, edFY, edFZ); };
  PageControl1->SetActivePage(TabSheet1);
}

// The force element that contains the spring; null without a spring or when the parent is of
// another class, so callers have to test it.
model::TSpecialFrc* TSpringForm::ParentElement() const {
  return Spring ? dynamic_cast<model::TSpecialFrc*>(Spring->Parent()) : nullptr;
}

// Binds a spring and fills both pages from it. Data of another class leaves Spring null, which the
// handlers below test before they act.
void TSpringForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  Spring = dynamic_cast<model::TSpringFrc*>(fData);
  if (!Spring) return;
  // Points picked through the owning two-point form are routed to this form, which takes the
  // orientation of the second body from them.
  if (auto* owner = dynamic_cast<TbiBdbiPtForm*>(OwnerForm))
    owner->onSelectPointEx = [this](TObject* Picked, int Mode) { SelectPointEx(Picked, Mode); };
  // Setting the controls can fire their handlers, and NewDataInit makes those return instead of
  // storing the values as user edits. The former value is restored at the end, since the caller
  // may be in the middle of its own initialisation.
  const bool was = NewDataInit;
  NewDataInit = true;
  auto show = [this](base::TZqEdit* e, const std::string& Text) {
    e->SetText(Text);
    SetCExprHint(e);
  };
  show(edFX, Spring->Force0[1][1]);
  show(edFY, Spring->Force0[1][2]);
  show(edFZ, Spring->Force0[1][3]);
  rgSpringType->SetItemIndex(int(Spring->SpringType()));
  show(edE, Spring->E);
  show(edMu, Spring->Mu);
  show(edR, Spring->Radius);
  show(edD, Spring->diameter);
  show(edN, Spring->NumOfCoil);
  show(edX21, Spring->GetAttachmentPoints21(1));
  show(edY21, Spring->GetAttachmentPoints21(2));
  show(edZ21, Spring->GetAttachmentPoints21(3));
  for (int k = 0; k < 3; ++k) {
    // Axes are numbered from 1 and combo items from 0: axis 3 selects item 2, which is Z.
    cbRot[k]->SetItemIndex(Spring->GetAxis(2, k + 1) - 1);
    seAngle[k]->SetValue(Spring->GetAngle(2, k + 1));
  }
  // These are the stored texts; ShowSpringType at the end replaces them by computed values or a
  // curve's point count where that applies.
  show(edCX, Spring->Cs);
  show(edCZ, Spring->Cl);
  show(edCa, Spring->Ca);
  show(edCPhi, Spring->CPhi);
  show(edHeight, Spring->Height());
  CheckBox1->SetChecked(Spring->StiffnessFromBar());
  chkAutoDetection2->SetChecked(Spring->AutoDetection2());
  RadioGroup1->SetItemIndex(Spring->ElementAxis());
  NewDataInit = was;
  ShowSpringType();
}

// Adapts the parameter page to the spring type: an equivalent beam shows the bar's dimensions and
// read-only computed stiffnesses, a measured spring hides the bar and lets the stiffnesses be
// edited.
void TSpringForm::ShowSpringType() {
  if (!Spring) return;
  const bool experiment = Spring->SpringType() == model::smtExperiment;
  PanelForBar->SetVisible(!experiment);
  for (base::TZqEdit* e : {edCX, edCZ, edCPhi, edCa}) {
    // Editable, with the curve button, only for a measured spring.
    e->SetEnabled(experiment);
    e->SetButtonWidth(21);
  }
  RefreshStiffnesses();
}

// Gives the spring's own string for a stiffness tag, so writing through the pointer changes the
// model. Other tags give null; callers that dereference without a test must pass 16 to 19.
std::string* TSpringForm::StiffnessText(int Tag) {
  if (!Spring) return nullptr;
  switch (Tag) {
    case 16: return &Spring->Cl;
    case 17: return &Spring->Cs;
    case 18: return &Spring->CPhi;
    case 19: return &Spring->Ca;
    default: return nullptr;
  }
}

// Gives the curve of a stiffness tag, creating an empty one on first request; the spring owns it.
// Just displaying a measured spring therefore creates curves, and it is Count() > 0, not a
// non-null pointer, that says a curve is in use.
curves::TCustomContinuum* TSpringForm::StiffnessCurve(int Tag) {
  if (!Spring || Tag < 16 || Tag > 19) return nullptr;
  auto& curve = Spring->StiffnessCurves[size_t(Tag - 16)];
  if (!curve) curve = std::make_unique<curves::TCustomContinuum>();
  return curve.get();
}

void TSpringForm::RefreshStiffnesses() {
  if (!Spring) return;
  // The texts written here are for display only, so handlers are held off just as in
  // SetCurrentData.
  const bool was = NewDataInit;
  NewDataInit = true;
  if (Spring->SpringType() == model::smtBeam) {
    // Refresh brings the computed values up to date before they are read. They are shown with 5
    // digits, while the stored texts Cs, Cl, CPhi and Ca stay untouched.
    Spring->Refresh();
    edCX->SetText(FloatToStrGeneral(Spring->SCs, 5));
    edCPhi->SetText(FloatToStrGeneral(Spring->SCPhi, 5));
    edCZ->SetText(FloatToStrGeneral(Spring->SCl, 5));
    edCa->SetText(FloatToStrGeneral(Spring->SCa, 5));
  } else {
    for (base::TZqEdit* e : {edCZ, edCX, edCPhi, edCa}) {
      curves::TCustomContinuum* curve = StiffnessCurve(int(e->Tag));
      // A curve with points takes precedence over the constant, and the edit then shows the number
      // of points instead of an expression.
      if (curve && curve->Count() > 0)
        e->SetText(expr::LocalisedText(667, std::to_string(curve->Count())));
      else
        e->SetText(*StiffnessText(int(e->Tag)));
    }
  }
  NewDataInit = was;
}

// Stores the text of the edit being left in the field its tag names. The base class checks the
// expression first; a failed check or an unchanged text ends the matter without marking the data
// as modified.
void TSpringForm::edConstExprExit(TObject* Sender) {
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || !Spring) {
    TDataForm::edConstExprExit(Sender);
    return;
  }
  const int tag = int(edit->Tag);
  if (tag >= 16 && tag <= 19 && Spring->SpringType() == model::smtExperiment) {
    curves::TCustomContinuum* curve = StiffnessCurve(tag);
    // With a curve in use the edit holds the point-count text, which is no expression, so it must
    // be neither checked nor stored as the stiffness.
    if (curve && curve->Count() > 0) return;
    TDataForm::edConstExprExit(Sender);
    if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
    *StiffnessText(tag) = edit->Text();
    SetModifiedControl(edit);
    SetDataModification(true);
    RefreshStiffnesses();
    return;
  }
  TDataForm::edConstExprExit(Sender);
  if (expr::IdentifierCheckResult.Code != 0 || edit->Text() == OldTextData) return;
  const std::string text = edit->Text();
  switch (tag) {
    case 4:
    case 5:
    // Tag 5 gives coordinate 2, the y of the second attachment point.
    case 6: Spring->SetAttachmentPoint21(tag - 3, text); break;
    case 10: Spring->E = text; break;
    case 11: Spring->Mu = text; break;
    case 13: Spring->Radius = text; break;
    case 14: Spring->diameter = text; break;
    case 15: Spring->NumOfCoil = text; break;
    case 20: Spring->SetHeight(text); break;
    case 201:
    case 202:
    case 203: Spring->Force0[1][tag - 200] = text; break;
    // Tags without a field here, among them the stiffness tags of an equivalent beam, leave before
    // the data is marked as modified.
    default: return;
  }
  SetModifiedControl(edit);
  SetDataModification(true);
  // A new bar dimension changes the computed stiffnesses, so the page is brought up to date at
  // once.
  RefreshStiffnesses();
}

// Opens the curve editor for a measured stiffness; for an equivalent beam the button leads to the
// ordinary expression editor instead.
void TSpringForm::edCXButtonClick(TObject* Sender) {
  auto* edit = dynamic_cast<base::TZqEdit*>(Sender);
  if (!edit || !Spring || Spring->SpringType() != model::smtExperiment) {
    if (edit) EditExpression(Sender);
    return;
  }
  curves::TCustomContinuum* curve = StiffnessCurve(int(edit->Tag));
  if (!curve || !KindCurveEditor()) return;
  // The editor works on a copy, so cancelling leaves the spring's curve as it was. Only an
  // accepted curve is assigned back and refreshed.
  curves::TCustomContinuum edited;
  edited.Assign(*curve);
  TKindCurveRequest request;
  request.Caption = base::LocalisedStrings(2356);
  request.FunctionOnly = true;
  if (!KindCurveEditor()(this, request, edited)) return;
  curve->Assign(edited);
  curve->Refresh();
  SetModifiedControl(edit);
  SetDataModification(true);
  RefreshStiffnesses();
}

// Plots the shear and bending stiffness of the equivalent beam against the change in height, one
// curve after the other.
void TSpringForm::btnVisualizeClick(TObject*) {
  if (!Spring) return;
  TStaticPlot plot;
  plot.Caption = base::LocalisedStrings(652);
  plot.SelectedWidth = 4;
  // The window stays open beside the form; a second request brings it to
  // the front.
  plot.Modal = false;
  const double H0 = Spring->sHeight0;
  for (int which = 0; which < 2; ++which) {
    TPlotCurve curve;
    curve.Caption = which == 0 ? "Cs" : "CPhi";
    curve.Width = 2;
    for (int j = 1; j <= 51; ++j) {
      // The 51 points run from -H0/2 to H0/2 in steps of H0/50, with j = 26 at zero. The height
      // used is H0 - x, so positive x is compression: with H0 = 0.2, x = 0.1 is computed at height
      // 0.1 and x = -0.1 at 0.3.
      const double x = -H0 / 2 + (j - 1) * H0 / 50;
      // Each call overwrites the spring's SCs and SCPhi, so the value must be read before the next
      // height is computed.
      Spring->ComputeByEquivalentBeam(H0 - x);
      curve.X.push_back(double(float(x)));
      curve.Y.push_back(double(float(which == 0 ? Spring->SCs : Spring->SCPhi)));
    }
    plot.Curves.push_back(std::move(curve));
  }
  // The computed stiffnesses go back to the spring's own height.
  Spring->ComputeByEquivalentBeam(Spring->sHeight);
  ShowStaticPlot(this, plot);
}

// Converts the spring's second attachment point into the second body's frame and hands it to the
// owning force form. Both bodies and an owner of class TsFrcForm are needed; without them the
// click does nothing.
void TSpringForm::btnCompute2BodyClick(TObject*) {
  model::TSpecialFrc* e = ParentElement();
  auto* owner = dynamic_cast<TsFrcForm*>(OwnerForm);
  if (!Spring || !e || !e->Body1() || !e->Body2() || !owner) return;
  owner->SetBody2Position(PointInSecondBody(e->Body1(), e->Body2(), Spring->nAttachmentPoints21));
}

void TSpringForm::chkAutoDetection2Click(TObject*) {
  // The comparison with the spring's present state ignores a click that only reflects a value set
  // by code.
  if (!Spring || NewDataInit || chkAutoDetection2->Checked() == Spring->AutoDetection2()) return;
  Spring->SetAutoDetection2(chkAutoDetection2->Checked());
  // The parent element is refreshed after the flag has reached the spring, so it works with the
  // new setting.
  if (model::TSpecialFrc* e = ParentElement()) e->Refresh();
  SetModifiedControl(chkAutoDetection2);
  SetDataModification(true);
}

// Stores the chosen direction; no selection, or the one the spring already has, is ignored and
// does not count as a modification.
void TSpringForm::RadioGroup1Click(TObject*) {
  if (!Spring || NewDataInit || RadioGroup1->ItemIndex() < 0 || RadioGroup1->ItemIndex() == Spring->ElementAxis()) return;
  Spring->SetElementAxis(RadioGroup1->ItemIndex());
  SetModifiedControl(RadioGroup1);
  SetDataModification(true);
}

void TSpringForm::rgSpringTypeClick(TObject*) {
  const int i = rgSpringType->ItemIndex();
  if (!Spring || NewDataInit || i < 0 || i == int(Spring->SpringType())) return;
  // The type has to be stored before ShowSpringType runs, as that method reads it from the spring
  // and not from the radio group.
  Spring->SetSpringType(model::TSpringType(i));
  PanelForBar->SetVisible(i != model::smtExperiment);
  ShowSpringType();
  SetModifiedControl(rgSpringType);
  SetDataModification(true);
}

void TSpringForm::cbRot1Change(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboBox*>(Sender);
  if (!c || !Spring || NewDataInit) return;
  // The first combo, with tag 0, and item Z give rotation 1 about axis 3.
  const int rotation = int(c->Tag) + 1, axis = c->ItemIndex() + 1;
  if (axis == Spring->GetAxis(2, rotation)) return;
  Spring->SetAxis(2, rotation, axis);
  SetModifiedControl(c);
  SetDataModification(true);
}

void TSpringForm::SpinEditChanged(TObject* Sender) {
  auto* s = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  // Only steps made with the spin buttons are stored here; other changes of the value pass by this
  // handler.
  if (!s || !Spring || NewDataInit || !s->ButtonUsed) return;
  if (s->Value() == Spring->GetAngle(2, int(s->Tag))) return;
  Spring->SetAngle(2, int(s->Tag), s->Value());
  SetModifiedControl(s);
  SetDataModification(true);
}

// Takes over the orientation of a picked frame for the second body. Mode 2 is that body, and
// picked objects that carry no orientation are ignored.
void TSpringForm::SelectPointEx(TObject* Picked, int Mode) {
  auto* frame = dynamic_cast<model::TZQ3dOrientedPoint*>(Picked);
  if (!Spring || Mode != 2 || !frame) return;
  Spring->SetOrientationEx(2, frame->Orientation);
}

// ---------------------------------------------------------------- air spring

TAirSpringForm::TAirSpringForm(ui::TComponent* Owner) : TSpringForm(Owner) {
  SetName("AirSpringForm");
  // The inherited orientation group and parameter page are hidden, not removed, because
  // TSpringForm::SetCurrentData still fills their controls.
  gbOrientation->SetVisible(false);
  TabSheet2->SetTabVisible(false);
  tsAirParSpring = MakeSheet(this, PageControl1, "tsAirParSpring", "Параметры");
  rgAirSpringModel = controls::Make<ui::TRadioGroup>(this, tsAirParSpring, "rgAirSpringModel");
  rgAirSpringModel->SetCaption("Модель");
  // The item index is cast to TAirSpringModel, so the items must keep the order of that type.
  for (const char* a : {"Табличная", "Нишимуры", "Берга", "Газодинамическая"}) rgAirSpringModel->Items().Add(a);
  rgAirSpringModel->SetAlign(ui::alTop);
  rgAirSpringModel->SetHeight(96);
  rgAirSpringModel->OnClick = [this](TObject* s) { Guarded([&] { rgAirSpringModelClick(s); }); };
  rgPipeModel = controls::Make<ui::TRadioGroup>(this, tsAirParSpring, "rgPipeModel");
  rgPipeModel->SetCaption("Модель трубопровода/сопла");
  for (const char* a : {"Стационарная", "Динамическая", "ISO 6358"}) rgPipeModel->Items().Add(a);
  rgPipeModel->SetAlign(ui::alTop);
  // A top of 100 lies below the model group's height of 96, so top alignment puts this group
  // second.
  rgPipeModel->SetTop(100);
  rgPipeModel->SetHeight(78);
  rgPipeModel->SetVisible(false);
  rgPipeModel->OnClick = [this](TObject* s) { Guarded([&] { rgPipeModelClick(s); }); };
  // Only the panel of the parameter form is embedded, filling the space under the two groups.
  // Setting OwnerForm also marks it as embedded for ApplyConstStringGridData.
  ParamListForm = new TParamListForm(this);
  ParamListForm->PanelData->SetParent(tsAirParSpring);
  ParamListForm->PanelData->SetAlign(ui::alClient);
  ParamListForm->OwnerForm = this;
  PageControl1->SetActivePage(tsAirParSpring);
  HelpContext = 17011;
  // This runs last, so the controls created above already exist and get the same help page.
  for (ui::TComponent* c : GetControls(ui::TControl::StaticClass()))
    if (auto* control = dynamic_cast<ui::TControl*>(c)) control->HelpContext = 17011;
}

// The base class binds the spring part first, then the parameter table follows the model's data.
// Data that is no air spring empties the table, so it keeps no pointer to the former list.
void TAirSpringForm::SetCurrentData(model::TBasicElement* Value) {
  TSpringForm::SetCurrentData(Value);
  AirSpring = dynamic_cast<model::TAirSpringFrc*>(fData);
  // Wizard and data owner are passed on before the list, so the table has its context when the
  // values arrive.
  ParamListForm->SetWizardForm(WizardForm());
  ParamListForm->SetDataOwner(DataOwner());
  if (!AirSpring) {
    ParamListForm->SetParamData(nullptr);
    return;
  }
  rgAirSpringModel->SetItemIndex(int(AirSpring->AirSpringModel()));
  ParamListForm->SetParamData(AirSpring->AirSpringData ? AirSpring->AirSpringData->ParameterList : nullptr);
  ShowPipeModel();
}

// The pipe model exists only in the thermodynamic data, so the group is shown for that model
// alone. Its top is set again after it appears, to keep it right below the model group.
void TAirSpringForm::ShowPipeModel() {
  auto* thermo = AirSpring ? dynamic_cast<model::TAirSpringThermodynamic*>(AirSpring->AirSpringData) : nullptr;
  rgPipeModel->SetVisible(thermo != nullptr);
  if (!thermo) return;
  rgPipeModel->SetTop(rgAirSpringModel->Top() + rgAirSpringModel->Height());
  rgPipeModel->SetItemIndex(int(thermo->fPipeModel));
}

void TAirSpringForm::rgAirSpringModelClick(TObject*) {
  const int i = rgAirSpringModel->ItemIndex();
  // SetCurrentData sets the index after the base class has restored NewDataInit, so it is the
  // comparison with the current model that keeps such a click from counting as an edit.
  if (!AirSpring || NewDataInit || i < 0 || i == int(AirSpring->AirSpringModel())) return;
  AirSpring->SetAirSpringModel(model::TAirSpringModel(i));
  // The parameter list is fetched anew after the switch, because the table still points to the
  // list shown for the former model.
  ParamListForm->SetParamData(AirSpring->AirSpringData ? AirSpring->AirSpringData->ParameterList : nullptr);
  ShowPipeModel();
  SetModifiedControl(rgAirSpringModel);
  SetDataModification(true);
}

void TAirSpringForm::rgPipeModelClick(TObject*) {
  auto* thermo = AirSpring ? dynamic_cast<model::TAirSpringThermodynamic*>(AirSpring->AirSpringData) : nullptr;
  const int i = rgPipeModel->ItemIndex();
  // A missing thermodynamic model, no selection or an unchanged choice leaves the data unmodified.
  if (!thermo || NewDataInit || i < 0 || i == int(thermo->fPipeModel)) return;
  thermo->fPipeModel = model::TPipeModel(i);
  SetModifiedControl(rgPipeModel);
  SetDataModification(true);
}

}  // namespace zq::forms
