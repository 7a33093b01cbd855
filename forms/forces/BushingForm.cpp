// The bushing form: the two frames as position forms, the kind of the
// bushing, its numbered parameters in a table, the six stiffness curves of
// the pointwise kind and the six laws of the general kind.

#include "base/LocalisedStrings.h"
#include "expr/Interpreter.h"
#include "forms/TwoBodyForm.h"
#include "forms/forces/KindFormControls.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/graphics/PositionForm.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::forms {

namespace {

// The position in this array is the component index used for StiffnessCurves, ComboEdit and the
// Tag of each edit, so the order must not change on its own.
const char* const ComponentNames[6] = {"CX", "CY", "CZ", "CAX", "CAY", "CAZ"};

using kind::MakePlainPanel;
using kind::MakeSheet;

}  // namespace

// The data page holds two panels that both fill it, one for the table and curves and one for the
// general laws; SetData shows exactly one of them according to the kind.
TBushingForm::TBushingForm(ui::TComponent* Owner) : TDataForm(Owner) {
  SetName("BushingForm");
  SetBounds(0, 0, 380, 480);
  PageControl1 = controls::Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  // Leaving the position page switches off image mode in both position forms. The handler reads
  // their pointers when it fires, and the constructor activates a page only at its end, once both
  // forms exist.
  PageControl1->OnChange = [this](TObject*) {
    if (PageControl1->ActivePage() != tsPosition) {
      PositionForm0->SetImageMode(false);
      PositionForm1->SetImageMode(false);
    }
  };
  tsPosition = MakeSheet(this, PageControl1, "tsPosition", "Положение");
  tsData = MakeSheet(this, PageControl1, "tsData", "Описание");
  pcPositions = controls::Make<ui::TPageControl>(this, tsPosition, "pcPositions");
  pcPositions->SetAlign(ui::alClient);
  tsBody1 = MakeSheet(this, pcPositions, "tsBody1", "Тело 1");
  tsBody2 = MakeSheet(this, pcPositions, "tsBody2", "Тело 2");

  auto* panel1 = MakePlainPanel(this, tsData, "Panel1");
  panel1->SetAlign(ui::alTop);
  panel1->SetHeight(28);
  controls::MakeLabel(this, panel1, "Label1", "Тип:", 8, 5, 40);
  cbBushingType = controls::Make<ui::TComboBox>(this, panel1, "cbBushingType");
  cbBushingType->SetStyle(ui::csDropDownList);
  // The order of the items must match TBushingType, because the item index is cast to that type
  // and back without a lookup.
  for (const char* s : {"Линейный", "Поточечный", "Обобщенный"}) cbBushingType->Items().Add(s);
  cbBushingType->HelpContext = 4080;
  cbBushingType->SetHint("Выбор типа сайлент-блока");
  cbBushingType->ShowHint = true;
  cbBushingType->SetBounds(50, 2, 290, 21);
  cbBushingType->OnChange = [this](TObject* s) { Guarded([&] { cbBushingTypeChange(s); }); };
  WireComboBox(cbBushingType);
  panel1->OnResize = [this, panel1](TObject*) {
    cbBushingType->SetWidth(std::max(20, panel1->ClientWidth() - cbBushingType->Left() - 3));
  };

  PanelForOldBushing = MakePlainPanel(this, tsData, "PanelForOldBushing");
  PanelForOldBushing->SetAlign(ui::alClient);
  PanelForCurves = MakePlainPanel(this, PanelForOldBushing, "PanelForCurves");
  PanelForCurves->SetAlign(ui::alBottom);
  // Six rows of 24 pixels plus a margin give 148; the last edit starts at 2 + 24 * 5 = 122 and
  // ends at 143, so it fits.
  PanelForCurves->SetHeight(6 * 24 + 4);
  for (int k = 0; k < 6; ++k) {
    // Label1 is already the kind's caption, so the component labels run from Label2 to Label7,
    // while the edits run from ComboEdit1 to ComboEdit6.
    controls::MakeLabel(this, PanelForCurves, "Label" + std::to_string(k + 2), ComponentNames[k], 8, 4 + 24 * k, 40);
    auto* c = controls::Make<ui::TComboEdit>(this, PanelForCurves, "ComboEdit" + std::to_string(k + 1));
    c->SetReadOnly(true);
    // All six edits share one click handler, which finds its curve by this Tag.
    c->Tag = k;
    c->SetButtonWidth(16);
    c->SetBounds(50, 2 + 24 * k, 290, 21);
    c->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
    ComboEdit[k] = c;
  }
  PanelForCurves->OnResize = [this](TObject*) {
    for (ui::TComboEdit* c : ComboEdit) c->SetWidth(std::max(20, PanelForCurves->Width() - ComboEdit[0]->Left() - 2));
  };
  StringGrid = controls::Make<ui::TStringGrid>(this, PanelForOldBushing, "StringGrid");
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(2);
  StringGrid->SetFixedRows(0);
  StringGrid->SetDefaultColWidth(70);
  StringGrid->HelpContext = 4081;
  // Column 1 holds the values and column 0 the parameter names, so only column 1 is numeric and
  // takes constant expressions.
  ModifiedCell.NumericCols = {1};
  ModifiedCell.ExprTypes = {base::etExprNoType, base::etAdvancedConst};
  StringGridExpressionType = base::etAdvancedConst;
  WireConstStringGrid(StringGrid);

  PanelForGeneralBushing = MakePlainPanel(this, tsData, "PanelForGeneralBushing");
  PanelForGeneralBushing->SetAlign(ui::alClient);
  tsForces = controls::Make<base::TZQTabControl>(this, PanelForGeneralBushing, "tsForces");
  tsForces->SetAlign(ui::alClient);
  tsForces->HelpContext = 4082;
  // The tab index is also the index in GeneralForces: 0 to 2 are forces and 3 to 5 moments, a
  // split that tsForcesChange relies on.
  for (const char* s : {"Fx", "Fy", "Fz", "Mx", "My", "Mz"}) tsForces->Tabs().Add(s);
  tsForces->OnChange = [this](TObject* s) { Guarded([&] { tsForcesChange(s); }); };
  tsForces->OnChanging = [this](TObject*, bool&) { DoTabChanging(); };

  TPositionForm* forms[2];
  for (int i = 0; i < 2; ++i) {
    forms[i] = new TPositionForm(this);
    forms[i]->btnFromImage->SetVisible(true);
    forms[i]->PanelData->SetParent(i == 0 ? tsBody1 : tsBody2);
    forms[i]->PanelData->SetAlign(ui::alClient);
    forms[i]->onRefresh = [this] { SetDataModification(true); };
    forms[i]->OnSelectionEx = [this](TObject* Picked) { Guarded([&] { PositionPicked(Picked); }); };
  }
  PositionForm0 = forms[0];
  PositionForm1 = forms[1];
  ScalarForceForm = new TScalarForceForm(this);
  ScalarForceForm->ONTypeChanged = [this](TObject*) { tsForces->DrawTabImages(); };
  ScalarForceForm->PanelData->SetParent(tsForces);
  ScalarForceForm->PanelData->SetAlign(ui::alClient);
  ScalarForceForm->OwnerForm = this;
  ScalarForceForm->VisibleChildren = false;
  // Translates the force kind of a component into its position in the law chooser, which serves as
  // the image index. -1, meaning no image, is returned without a bushing, for a tab outside 0 to
  // 5, for an empty component or for a kind the chooser does not list.
  tsForces->OnGetImageIndex = [this](TObject*, int Tab) {
    model::TBushingForce* b = Bushing();
    if (!b || Tab < 0 || Tab >= 6 || !b->GeneralForces[size_t(Tab)]) return -1;
    const int position = ScalarForceForm->RealIndex(b->GeneralForces[size_t(Tab)]->ForceType());
    return position >= 0 ? position : -1;
  };
  // No component is selected until SetCurrentForce is called for a bushing.
  fCurrentForce = -1;
  PageControl1->SetActivePage(tsPosition);
  pcPositions->SetActivePage(tsBody1);
}

// Marks this form first, then flags, deletes and clears each embedded form in turn, so that none
// of the three pointers is left dangling while the rest is torn down.
TBushingForm::~TBushingForm() {
  MarkDestroying();
  fDestroying = true;
  for (TDataForm** f : {reinterpret_cast<TDataForm**>(&ScalarForceForm), reinterpret_cast<TDataForm**>(&PositionForm0),
                        reinterpret_cast<TDataForm**>(&PositionForm1)})
    if (*f) {
      (*f)->SetDestroying(true);
      delete *f;
      *f = nullptr;
    }
}

// Null when the current data is absent or not a bushing; the methods here test for that before
// they touch the model.
model::TBushingForce* TBushingForm::Bushing() const { return dynamic_cast<model::TBushingForce*>(fData); }

void TBushingForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  model::TBushingForce* b = Bushing();
  for (TDataForm* f : {static_cast<TDataForm*>(PositionForm0), static_cast<TDataForm*>(PositionForm1),
                       static_cast<TDataForm*>(ScalarForceForm)}) {
    f->SetWizardForm(WizardForm());
    f->SetDataOwner(DataOwner());
  }
  if (!b) return;
  PositionForm0->OwnerForm = this;
  PositionForm1->OwnerForm = this;
  PositionForm0->SetPosition(b->sPosition[1].get());
  PositionForm1->SetPosition(b->sPosition[2].get());
  // NewDataInit is raised while the combo is set, so that loading can be told from a user's
  // choice. The former value is restored rather than false, which keeps an outer load in progress
  // intact.
  const bool was = NewDataInit;
  NewDataInit = true;
  cbBushingType->SetItemIndex(int(b->BushingType()));
  NewDataInit = was;
  // Called directly to fill the table. The combo now equals the stored kind, so this call only
  // refreshes the controls and marks nothing as modified.
  cbBushingTypeChange(cbBushingType);
  for (int k = 0; k < 6; ++k) ShowCurveCount(k);
  // Keeps the component tab chosen for the previous bushing; with no tab selected (-1) the first
  // component, Fx, is taken.
  SetCurrentForce(std::max(0, tsForces->TabIndex()));
  tsForces->DrawTabImages();
}

// A curve that was never created and one without points look the same: both show text 722.
// Otherwise text 667 is shown with the number of points.
void TBushingForm::ShowCurveCount(int k) {
  model::TBushingForce* b = Bushing();
  const curves::TCustomContinuum* curve = b ? b->StiffnessCurves[size_t(k)].get() : nullptr;
  const int n = curve ? curve->Count() : 0;
  ComboEdit[k]->SetText(n > 0 ? expr::LocalisedText(667, std::to_string(n)) : base::LocalisedStrings(722));
}

// An index outside 0 to 5, or a missing bushing, clears the law form instead of reading past the
// six components.
void TBushingForm::SetCurrentForce(int Value) {
  fCurrentForce = Value;
  model::TBushingForce* b = Bushing();
  ScalarForceForm->ReplaceCurrentData(b && Value >= 0 && Value < 6 ? b->GeneralForces[size_t(Value)] : nullptr);
}

// Serves both the user's choice and the refresh from SetCurrentData. The kind is stored and marked
// as modified only when it differs: index 2 over a stored 1 is an edit, 2 over 2 just redraws.
void TBushingForm::cbBushingTypeChange(TObject*) {
  model::TBushingForce* b = Bushing();
  if (!b) return;
  const int i = cbBushingType->ItemIndex();
  if (i >= 0 && i != int(b->BushingType())) {
    b->SetBushingType(model::TBushingType(i));
    SetModifiedControl(cbBushingType);
    SetDataModification(true);
    // The icon is marked only if the bushing is edited inside a list form; under another owner
    // this step is skipped.
    if (auto* list = dynamic_cast<TDataListForm*>(OwnerForm)) list->SetDataIconModified(true);
  }
  // Must come after the kind is stored, since the row count is asked of the bushing, and before
  // SetData, which writes one row per parameter.
  StringGrid->SetRowCount(b->DataCount());
  PanelForCurves->SetVisible(b->BushingType() == model::btPoints);
  SetData();
}

void TBushingForm::SetData() {
  model::TBushingForce* b = Bushing();
  if (!b) return;
  const bool general = b->BushingType() == model::btGeneral;
  PanelForOldBushing->SetVisible(!general);
  PanelForGeneralBushing->SetVisible(general);
  for (int r = 0; r < b->DataCount(); ++r) {
    std::string name, text;
    b->GetDataName(r, name);
    b->GetData(r, text);
    StringGrid->SetCells(0, r, name);
    StringGrid->SetCells(1, r, text);
  }
}

// Writes the table back to the bushing after the base has done its part. Only rows whose text
// differs apart from outer spaces are stored, so " 5 " over "5" is no change. However many rows
// differ, the form is marked as modified once, after the loop.
void TBushingForm::ApplyConstStringGridData() {
  TDataForm::ApplyConstStringGridData();
  model::TBushingForce* b = Bushing();
  if (!b) return;
  bool changed = false;
  // Bounded by both counts, so that a grid with more rows than the bushing has parameters is not
  // read past the last parameter.
  for (int r = 0; r < StringGrid->RowCount() && r < b->DataCount(); ++r) {
    std::string text;
    b->GetData(r, text);
    const std::string cell = StringGrid->Cells(1, r);
    if (Trim(text) == Trim(cell)) continue;
    b->SetData(r, cell);
    changed = true;
  }
  if (changed) {
    SetModifiedControl(StringGrid);
    SetDataModification(true);
  }
}

void TBushingForm::ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect) {
  // The names in column 0 cannot be selected, which keeps them from being edited.
  if (Col == 0) {
    CanSelect = false;
    return;
  }
  TDataForm::ConstStringGridSelectCell(Sender, Col, Row, CanSelect);
}

void TBushingForm::ComboEdit1ButtonClick(TObject* Sender) {
  auto* c = dynamic_cast<ui::TComboEdit*>(Sender);
  model::TBushingForce* b = Bushing();
  // The Tag is used as an array index below, so anything outside 0 to 5 is turned away first.
  if (!c || !b || c->Tag < 0 || c->Tag > 5) return;
  const int k = int(c->Tag);
  // A reference to the bushing's own slot, so a curve created here belongs to the bushing at once
  // and stays there, empty, even if the edit is cancelled.
  auto& curve = b->StiffnessCurves[size_t(k)];
  if (!curve) curve = std::make_unique<curves::TCustomContinuum>();
  if (KindCurveEditor()) {
    // The editor works on a copy. The stored curve is overwritten, and the form marked as
    // modified, only when the editor returns true; a cancelled edit leaves the curve as it was.
    curves::TCustomContinuum edited;
    edited.Assign(*curve);
    TKindCurveRequest request;
    request.Caption = base::LocalisedStrings(1870) + " - " + ComponentNames[k];
    request.FunctionOnly = true;
    request.LinesAndSplinesOnly = true;
    if (KindCurveEditor()(this, request, edited)) {
      curve->Assign(edited);
      SetModifiedControl(c);
      SetDataModification(true);
    }
  }
  ShowCurveCount(k);
  if (fWizardForm) fWizardForm->DoRefreshIdentForm();
}

void TBushingForm::tsForcesChange(TObject*) {
  // The force or torque mode is set before the component is loaded: tab 2 (Fz) gives false and tab
  // 3 (Mx) gives true.
  ScalarForceForm->SetTorqueType(tsForces->TabIndex() > 2);
  SetCurrentForce(tsForces->TabIndex());
}

// The bodies belong to the link element that is the parent of the bushing, not to the bushing
// itself. The pick is ignored without such a parent or when the point's parent is not a body.
void TBushingForm::PositionPicked(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  model::TBushingForce* b = Bushing();
  auto* element = b ? dynamic_cast<model::TBiLinkElement*>(b->Parent()) : nullptr;
  auto* body = point ? dynamic_cast<model::TBody*>(point->Parent()) : nullptr;
  auto* owner = dynamic_cast<TTwoBodyForm*>(OwnerForm);
  if (!element || !body) return;
  auto* m = dynamic_cast<model::TZQMBSObject*>(element->ElOwner());
  const std::string name = m ? m->GetElementFullName(body, false) : body->Name();
  // The page shown decides which body is replaced, whichever position form reported the pick. The
  // name in the owner's edit is updated only if the owner is a two-body form; the element is
  // changed either way.
  if (pcPositions->ActivePage() == tsBody2) {
    element->SetBody2(body);
    if (owner) owner->ceBody2->SetText(name);
  } else {
    element->SetBody1(body);
    if (owner) owner->ceBody1->SetText(name);
  }
}

}  // namespace zq::forms
