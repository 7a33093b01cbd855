/*
 * Lets the user pick one identifier of the model, its two limits and a point count, and keeps
 * these in fields that a sweep reads. A choice comes either from the drop-down tree or by name,
 * and both ways end in ChooseIdentifier, which fills the edits and the check list of namesakes.
 * Typed values reach the fields through GetProcessDataExit. During a sweep the host sets the
 * identifier and then calls EquateSelectedIdent, which passes the value on to the checked
 * namesakes.
 */
#include "linan/ui/ParLimitsFrm.h"

#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "forms/ElemListFrm.h"
#include "forms/joints/FormControls.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Application.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "results/ui/ListForm.h"
#include "sim/core/LinearAnalysisFlags.h"
#include "simshell/IdentChanges.h"
#include "simshell/StandardVarEvents.h"

namespace zq::linan {

namespace {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

enum : int { txtChooseIdentifier = 112, txtParameterComment = 880, txtParameterCaption = 884 };
constexpr uint16_t VK_RETURN = 13;

std::string Str(int N) { return base::LocalisedStrings(N); }
std::string General10(double v) { return FloatToStrF(v, ffGeneral, 10, 0); }

// The first identifier named Name (any case) in an element tree list, and
// the branch texts above it, each followed by ".".
model::TIdentifier* FindInTreeList(const TStringList* List, const std::string& Name, std::string& Path) {
  // Ends the recursion too: a branch entry whose object is not a string list arrives here as null.
  if (!List) return nullptr;
  for (int i = 0; i < List->Count(); ++i) {
    const std::string& s = (*List)[i];
    // A trailing '$' marks a branch. With "Car$" holding "Wheel$" holding m, the inner call
    // returns the path "Wheel." and this one "Car.Wheel."; a hit on the top level leaves Path as
    // it was.
    if (!s.empty() && s.back() == '$') {
      std::string inner;
      if (model::TIdentifier* id = FindInTreeList(dynamic_cast<const TStringList*>(List->Objects(i)), Name, inner)) {
        Path = s.substr(0, s.size() - 1) + "." + inner;
        return id;
      }
    } else if (auto* id = dynamic_cast<model::TIdentifier*>(List->Objects(i));
               id && SameText(id->Name(), Name)) {
      return id;
    }
  }
  return nullptr;
}

}  // namespace

// The controls are built first, because the setters at the end write into the edits and
// UpdateStoreEnabled switches chkStore.
TParLimitsFrm::TParLimitsFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ParLimitsFrm");
  SetCaption("Параметры");
  SetClientSize(420, 250);
  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);
  PanelForEqualIdents = Make<ui::TPanel>(this, PanelForData, "PanelForEqualIdents");
  PanelForEqualIdents->SetAlign(ui::alRight);
  PanelForEqualIdents->SetWidth(150);
  PanelForEqualIdents->SetBevelOuter(ui::bvNone);
  RxSplitter1 = Make<ui::TSplitter>(this, PanelForData, "RxSplitter1");
  RxSplitter1->SetAlign(ui::alRight);
  RxSplitter1->SetWidth(4);
  Panel1 = Make<ui::TPanel>(this, PanelForData, "Panel1");
  Panel1->SetAlign(ui::alClient);
  Panel1->SetBevelOuter(ui::bvNone);
  Panel1->OnResize = [this](TObject*) { PanelResize(); };

  gbParameter = Make<ui::TGroupBox>(this, Panel1, "gbParameter");
  gbParameter->SetCaption("Зависимость от параметра");
  gbParameter->SetAlign(ui::alClient);
  PanelIdentifier = Make<ui::TPanel>(this, gbParameter, "PanelIdentifier");
  PanelIdentifier->SetBounds(4, 18, 280, 28);
  PanelIdentifier->SetBevelOuter(ui::bvNone);
  lbIdentifier = MakeLabel(this, PanelIdentifier, "lbIdentifier", "Идентификатор", 2, 6, 120);
  ceIdentifier = Make<ui::TComboEdit>(this, PanelIdentifier, "ceIdentifier");
  ceIdentifier->SetBounds(126, 2, 140, 22);
  ceIdentifier->SetReadOnly(true);
  ceIdentifier->OnButtonClick = [this](TObject*) { ceIdentifierButtonClick(); };
  ceIdentifier->OnClick = [this](TObject*) { ceIdentifierButtonClick(); };
  ceIdentifier->OnDblClick = [this](TObject*) { ceIdentifierButtonClick(); };

  gbStartFinalValues = Make<ui::TGroupBox>(this, gbParameter, "gbStartFinalValues");
  gbStartFinalValues->SetCaption("Границы");
  gbStartFinalValues->SetBounds(4, 48, 280, 90);
  // Both limit edits share these handlers, so leaving either one, or pressing Enter in it, reads
  // the limits and the count together.
  auto limitEdit = [this](const std::string& Name, const std::string& Hint, int Top) {
    auto* e = MakeCaptioned<ui::TRxCalcEdit>(this, gbStartFinalValues, Name, "", Hint, 126, Top, 140, 22);
    e->DecimalPlaces = 10;
    e->OnExit = [this](TObject*) { GetProcessDataExit(); };
    e->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { ParamsKeyDown(Key); };
    return e;
  };
  lbStartValue = MakeLabel(this, gbStartFinalValues, "lbStartValue", "Начальное значение", 4, 20, 120);
  ceLeftLimit = limitEdit("ceLeftLimit", "Начальное значение идентификатора при расчете", 16);
  lbFinalValue = MakeLabel(this, gbStartFinalValues, "lbFinalValue", "Конечное значение", 4, 44, 120);
  ceRightLimit = limitEdit("ceRightLimit", "Конечное значение идентификатора при расчете", 40);
  lbDiscretization = MakeLabel(this, gbStartFinalValues, "lbDiscretization", "Дискретизация", 4, 68, 120);
  senPoints = Make<ui::TRxSpinEdit>(this, gbStartFinalValues, "senPoints");
  senPoints->SetBounds(126, 64, 140, 22);
  senPoints->SetHint("Число точек расчета зависимости равновесия от выбранного параметра");
  senPoints->ShowHint = true;
  senPoints->SetMinValue(0);
  senPoints->SetMaxValue(1000000);
  // The spin edit is also read on every change, not just on exit, so chkStore follows the count
  // while it is being stepped.
  senPoints->OnChange = [this](TObject*) { GetProcessDataExit(); };
  senPoints->OnExit = [this](TObject*) { GetProcessDataExit(); };
  senPoints->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) { ParamsKeyDown(Key); };
  chkStore = MakeCaptioned<ui::TCheckBox>(this, gbParameter, "chkStore", "Запоминать координаты и идентификаторы", "",
                                          4, 142, 300, 20);
  lvVars = Make<base::TZQListView>(this, gbParameter, "lvVars");
  lvVars->SetBounds(4, 166, 250, 60);
  lvVars->SetViewStyle(ui::vsReport);
  lvVars->AddColumn("", 240);
  lvVars->SetHint(
      "Перетащите переменную с помощью мыши \r\nв графическое окно для построения графиков \r\nзависимости от "
      "выбранного идентификатора \r\nзначений других переменых (координат, сил).");
  lvVars->ShowHint = true;

  // FormCreate.
  ListForm = new results::TListForm(this);
  // Just the check list of this form is shown, moved into the side panel; its list and marks are
  // still reached through ListForm.
  ListForm->CheckListBox1->SetParent(PanelForEqualIdents);
  ListForm->CheckListBox1->SetAlign(ui::alClient);
  ceIdentifier->SetText("");
  ceIdentifier->SetHint(Str(txtChooseIdentifier));
  ceIdentifier->ShowHint = true;
  // Without a simulation model the list stays null, and a search by name then finds nothing.
  if (model::TZQMBSObject* m = simshell::CurrentSimulationModel()) IdentNameList = m->GetIdentNameList(true, false);
  PanelForEqualIdents->Hide();
  RxSplitter1->Hide();

  auto info = std::make_unique<results::TVariableInfo>(nullptr);
  info->v_type = SteadyParamKind;
  info->v_ident = SteadyParamName;
  info->v_comment = Str(txtParameterComment);
  // Its value: the parameter of the point being computed.
  info->fOnGetRealValue = [] { return sim::LAParameterValue; };
  // Taken before info is moved away two lines below; afterwards the pointer is a plain view of
  // what CustomVariable owns.
  VariableInfo = info.get();
  CustomVariable = std::make_unique<results::TCustomVariable>(std::move(info));
  CustomVariable->SetName(SteadyParamName);
  CustomVariable->SetComment(Str(txtParameterComment));
  simshell::SetStandardVarEvents(*CustomVariable);
  ui::TListItem* item = lvVars->AddItem(Str(txtParameterCaption));
  // The item holds a bare pointer, so CustomVariable must not be replaced while the item is in the
  // list.
  item->Data = CustomVariable.get();

  SetLeftLimit(0);
  SetRightLimit(0);
  SetnPoints(1);
  UpdateStoreEnabled();
}

TParLimitsFrm::~TParLimitsFrm() {
  // FormDestroy.
  if (IdentList) {
    // The drop-down's callbacks capture this form. They are cleared so that a list closing later
    // cannot call into a form that is already being destroyed.
    IdentList->OnListFormDestroy = nullptr;
    IdentList->OnSelectElement = nullptr;
  }
  IdentNameList.reset();
}

// ---------------------------------------------------------------- properties

void TParLimitsFrm::SetLeftLimit(double Value) {
  // The field keeps full precision while the edit shows ten digits. The next GetProcessDataExit
  // overwrites the field with what the edit returns.
  fLeftLimit = Value;
  ceLeftLimit->SetText(General10(Value));
}

void TParLimitsFrm::SetRightLimit(double Value) {
  fRightLimit = Value;
  ceRightLimit->SetText(General10(Value));
}

void TParLimitsFrm::SetnPoints(int Value) {
  fnPoints = Value;
  senPoints->SetValue(Value);
}

void TParLimitsFrm::SetcEnabled(bool Value) {
  lbIdentifier->SetEnabled(Value);
  gbStartFinalValues->SetEnabled(Value);
  lbStartValue->SetEnabled(Value);
  lbFinalValue->SetEnabled(Value);
  lbDiscretization->SetEnabled(Value);
}

void TParLimitsFrm::SetcIdentifier(model::TIdentifier* Value) {
  if (Value == fCIdentifier) return;
  // The namesakes of the previous parameter go first, so that they cannot stay on offer when the
  // new one has none.
  if (fCIdentifier) ListForm->SetList(nullptr);
  if (!Value) return;
  fCIdentifier = Value;
  auto similar = std::make_unique<TStringList>();
  if (model::TZQMBSObject* m = simshell::CurrentSimulationModel())
    m->GetSimilarIdents(Value->Name(), true, *similar);
  // Takes the parameter itself out of its own namesakes. Going backwards keeps the indexes still
  // to be visited valid after a Delete.
  for (int i = similar->Count() - 1; i >= 0; --i)
    if (similar->Objects(i) == Value) similar->Delete(i);
  if (similar->Count() == 0) {
    PanelForEqualIdents->Hide();
    RxSplitter1->Hide();
    return;
  }
  PanelForEqualIdents->Show();
  RxSplitter1->Show();
  // Both controls are aligned right, so their horizontal position decides their order; placing the
  // splitter left of the panel keeps it between the panel and Panel1.
  RxSplitter1->SetLeft(PanelForEqualIdents->Left() - 10);
  ListForm->mode = results::_lmNone;
  ListForm->SetList(std::move(similar));
  ListForm->SetAllChecked();
}

bool TParLimitsFrm::SetcIdentifierName(const std::string& Name) {
  std::string path;
  model::TIdentifier* id = FindInTreeList(IdentNameList.get(), Name, path);
  if (id) {
    ChooseIdentifier(id, path);
    return true;
  }
  // No such identifier: no parameter.
  if (fCIdentifier) ListForm->SetList(nullptr);
  // Cleared directly, because SetcIdentifier with null would keep the old identifier. The limits
  // and the point count stay as they were.
  fCIdentifier = nullptr;
  PanelForEqualIdents->Hide();
  RxSplitter1->Hide();
  ceIdentifier->SetText("");
  ceIdentifier->SetHint(Str(txtChooseIdentifier));
  UpdateStoreEnabled();
  return false;
}

// ---------------------------------------------------------------- operations

void TParLimitsFrm::GetProcessDataExit() {
  fLeftLimit = ceLeftLimit->Value();
  fRightLimit = ceRightLimit->Value();
  fnPoints = int(std::lround(senPoints->Value()));
  UpdateStoreEnabled();
}

void TParLimitsFrm::UpdateStoreEnabled() {
  const bool can = fnPoints > 1 && fCIdentifier;
  chkStore->SetEnabled(can);
  // Unchecking is not undone later: going from 5 points to 1 and back to 5 enables the box again
  // but leaves it unchecked.
  if (!can) chkStore->SetChecked(false);
}

int TParLimitsFrm::SimilarIdentCount() const { return ListForm->List() ? ListForm->List()->Count() : 0; }

// Null stands both for an index out of range and for an entry that is not an identifier, so
// callers must test the result.
model::TIdentifier* TParLimitsFrm::SimilarIdent(int Index) const {
  return Index >= 0 && Index < SimilarIdentCount() ? dynamic_cast<model::TIdentifier*>(ListForm->List()->Objects(Index))
                                                   : nullptr;
}

bool TParLimitsFrm::SimilarIdentChecked(int Index) const {
  return Index >= 0 && Index < SimilarIdentCount() && ListForm->CheckListBox1->Checked(Index);
}

void TParLimitsFrm::SetSimilarIdentChecked(int Index, bool Value) {
  if (Index >= 0 && Index < SimilarIdentCount()) ListForm->CheckListBox1->SetChecked(Index, Value);
}

// The parameter's own value must be set before this call, as it is the source of the copy.
// IdentifiersChangedShort runs even when no namesake differs, because the parameter itself may
// have changed; a sweep relies on this at each point.
void TParLimitsFrm::EquateSelectedIdent() {
  if (!fCIdentifier) return;
  const double v = fCIdentifier->Value();
  for (int i = 0; i < SimilarIdentCount(); ++i)
    if (model::TIdentifier* id = SimilarIdent(i); id && SimilarIdentChecked(i) && id->Value() != v) id->SetValue(v);
  simshell::IdentifiersChangedShort();
}

// ---------------------------------------------------------------- handlers

void TParLimitsFrm::OpenIdentList() {
  // A list that is already open is kept, so there is one drop-down at a time.
  if (IdentList) return;
  IdentList = new forms::TElemListFrm(this);
  IdentList->SetElemList(IdentNameList.get(), false);
  IdentList->SetComboOwner(ceIdentifier);
  IdentList->OnSelectElement = [this](TObject* Sender, bool& Accept) { IdentListSelect(Sender, Accept); };
  // Besides avoiding a dangling pointer, this reset is what ends the waiting loop in
  // ceIdentifierButtonClick.
  IdentList->OnListFormDestroy = [this](TObject*) { IdentList = nullptr; };
  IdentList->Show();
}

// Waits in a nested message loop, so other handlers can run before it returns. A further click
// during the wait opens no second list; it waits for the same one, and both loops end when
// IdentList becomes null.
void TParLimitsFrm::ceIdentifierButtonClick() {
  OpenIdentList();
  while (IdentList) platform::ProcessMessages();
}

void TParLimitsFrm::IdentListSelect(TObject* Sender, bool& Accept) {
  auto* tree = dynamic_cast<ui::TTreeView*>(Sender);
  ui::TTreeNode* node = tree ? tree->Selected() : nullptr;
  auto* id = node ? dynamic_cast<model::TIdentifier*>(static_cast<TObject*>(node->Data)) : nullptr;
  // Accept is left untouched here, so choosing a branch or an empty node does not count as a
  // choice.
  if (!id) return;
  // The texts of the ancestors below the root.
  std::string path;
  // Walks upwards and puts each text in front: for m under root, Car, Wheel the path grows from
  // "Wheel." to "Car.Wheel.", the same form FindInTreeList gives. The root is skipped because it
  // has no parent.
  for (ui::TTreeNode* a = node->Parent(); a && a->Parent(); a = a->Parent()) path = a->Text() + "." + path;
  ChooseIdentifier(id, path);
  Accept = true;
}

void TParLimitsFrm::ChooseIdentifier(model::TIdentifier* Ident, const std::string& Path) {
  ceIdentifier->SetText(Path + Ident->Name());
  SetcIdentifier(Ident);
  const double v = Ident->Value();
  // Both limits start equal, which suits a single point; the root-locus form refuses a sweep of
  // several points until they differ.
  SetLeftLimit(v);
  SetRightLimit(v);
  ceIdentifier->SetHint(Str(txtChooseIdentifier) + "\n\r" + Ident->Name() + " (" + FloatToStr(v) + ")");
  UpdateStoreEnabled();
}

void TParLimitsFrm::ParamsKeyDown(uint16_t& Key) {
  if (Key == VK_RETURN) GetProcessDataExit();
}

// Adjusts widths alone; the lower bounds keep the controls usable and the widths positive in a
// very narrow panel. The edits start at the same left edge as ceIdentifier, hence its Left in the
// loop: a client width of 276 gives 276 - 126 - 5 = 145.
void TParLimitsFrm::PanelResize() {
  const int right = gbParameter->ClientWidth();
  PanelIdentifier->SetWidth(std::max(right - PanelIdentifier->Left() - 4, 60));
  ceIdentifier->SetWidth(std::max(PanelIdentifier->ClientWidth() - ceIdentifier->Left() - 8, 20));
  gbStartFinalValues->SetWidth(std::max(right - gbStartFinalValues->Left() - 4, 60));
  for (ui::TWinControl* c : {static_cast<ui::TWinControl*>(ceLeftLimit), static_cast<ui::TWinControl*>(senPoints),
                             static_cast<ui::TWinControl*>(ceRightLimit)})
    c->SetWidth(std::max(gbStartFinalValues->ClientWidth() - ceIdentifier->Left() - 5, 20));
  lvVars->SetWidth(std::max(right - lvVars->Left() - 5, 20));
}

}  // namespace zq::linan
