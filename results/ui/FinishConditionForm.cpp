/*
 * Shows a TFinishConditions set as three rows of variable, comparison and constant, joined by two
 * OR/AND boxes with bracket buttons, and writes each edit straight back into the set. The form
 * holds a plain pointer to the set; Initialise copies the set into the controls, and each
 * control's Tag leads its handler to the condition it edits. Handlers mark the set Modified, and
 * fFilling keeps most of them quiet while the controls are being loaded. The main panel can be
 * moved into a foreign host, so an editor object made by a factory wraps the form and rebuilds it
 * when a host has destroyed the panel.
 */
#include "results/ui/FinishConditionForm.h"

#include <cmath>
#include <functional>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "results/CustomVariable.h"

namespace zq::results {

using namespace ui;

namespace {

// Looks the text up by number and uses the fallback when the lookup gives an empty string, so a
// caption or hint is not left blank.
std::string LocalText(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

const char* const FinFilter = "Условия завершения (*.fin)|*.fin";

// The bracket pictures: closed (0) joins the two rows, open (1) leaves them
// apart.
TBitmap ChainPicture(bool Closed) {
  TBitmap b(16, 16);
  TCanvas& c = b.Canvas();
  c.Brush.Color = clWhite;
  c.FillRect({0, 0, 16, 16});
  c.Pen.Color = clBlack;
  c.Polyline({{10, 1}, {5, 1}, {5, 14}, {10, 14}});
  // Both pictures share the bracket, a stroke at x = 5 with arms at y = 1 and y = 14; the closed
  // one adds a bar in the middle at y = 7.
  if (Closed) {
    c.MoveTo(5, 7);
    c.LineTo(12, 7);
  }
  c.Flush();
  return b;
}

// The panel tells the form when a host destroys it with the host.
class TFinishPanel : public TPanel {
  ZQ_CLASS(TFinishPanel, TPanel)
 public:
  explicit TFinishPanel(TComponent* Owner) : TPanel(Owner) {}
  ~TFinishPanel() override {
    if (OnGone) OnGone();
  }
  std::function<void()> OnGone;
};

// The editor of the conditions' factory: the form and where its panel is.
class TFormEditor : public TFinishConditionEditor {
 public:
  void Bind(TFinishConditions* Conditions) override {
    // Stored before Form() is called, because Form() may have to make a new form and binds it from
    // this field.
    fConditions = Conditions;
    Form().SetFinishConditions(Conditions);
  }
  void Initialise() override { Form().Initialise(); }
  void SetReadOnly(bool Value) override {
    fReadOnly = Value;
    Form().SetReadOnly(Value);
  }
  void MovePanelTo(TObject* Host) override {
    // A host that is not a windowed control is ignored and the panel stays where it is.
    if (auto* host = dynamic_cast<TWinControl*>(Host)) {
      Form().PanelMain->SetParent(host);
      Form().PanelMain->SetAlign(alClient);
    }
  }
  void GetPanelBack() override {
    // Works on fForm directly rather than through Form(), so taking the panel back does not create
    // a form when there is none or when its panel has already gone.
    if (fForm && fForm->PanelMain) fForm->PanelMain->SetParent(fForm.get());
  }

 private:
  // A host that went with the panel leaves a form without it: a new form
  // is made, bound as the old one was.
  TFormFinishCondition& Form() {
    // A null PanelMain is the sign, set by the panel's OnGone, that the controls were destroyed
    // with a host. The remaining form cannot be refilled, so it is dropped and the next step
    // builds another.
    if (fForm && !fForm->PanelMain) fForm.reset();
    if (!fForm) {
      fForm = std::make_unique<TFormFinishCondition>(nullptr);
      if (fConditions) fForm->SetFinishConditions(fConditions);
      fForm->SetReadOnly(fReadOnly);
    }
    return *fForm;
  }
  // Empty until the first call that needs the form. The two fields below repeat what the form was
  // told, so that a rebuilt one gets the same conditions and read-only state.
  std::unique_ptr<TFormFinishCondition> fForm;
  TFinishConditions* fConditions = nullptr;
  bool fReadOnly = false;
};

}  // namespace

TdmOptimization::TdmOptimization(TComponent* Owner) : TComponent(Owner) {
  SetName("dmOptimization");
  OpenDialogFin = new TOpenDialog(this);
  OpenDialogFin->SetName("OpenDialogFin");
  OpenDialogFin->DefaultExt = "fin";
  OpenDialogFin->Filter = FinFilter;
  OpenDialogFin->Title = "Открытие условий завершения";
  SaveDialogFin = new TSaveDialog(this);
  SaveDialogFin->SetName("SaveDialogFin");
  SaveDialogFin->DefaultExt = "fin";
  SaveDialogFin->Filter = FinFilter;
  SaveDialogFin->Title = "Сохранение условий завершения";
  // The dialog itself asks before an existing file is replaced; btnSaveClick makes no check of its
  // own.
  SaveDialogFin->Options.Include(ofOverwritePrompt);
}

TdmOptimization& dmOptimization() {
  static TdmOptimization* module = new TdmOptimization(nullptr);  // lives as long as the program
  return *module;
}

TFormFinishCondition::TFormFinishCondition(TComponent* Owner) : TForm(Owner) {
  SetName("FormFinishCondition");
  SetCaption("Условия завершения");
  SetClientSize(430, 186);

  ImageList = new TImageList(this, 16, 16);
  ImageList->SetName("ImageList");
  // The order matters: ShowChain takes index 0 as the closed picture and index 1 as the open one.
  ImageList->Add(ChainPicture(true));
  ImageList->Add(ChainPicture(false));

  auto* panel = new TFinishPanel(this);
  // The controls below are children of the panel and go with it, so every pointer to them is
  // cleared together. PanelMain is the one the other methods test before they touch any control.
  panel->OnGone = [this] {
    PanelMain = nullptr;
    ComboEditVar = {};
    ComboBoxOpr = {};
    CalcEdit = {};
    cbLogicalOperator = {};
    btnChain = {};
    CheckBox1 = CheckBox2 = nullptr;
    ToolBar = nullptr;
    tbtnOpen = tbtnSave = nullptr;
  };
  PanelMain = panel;
  PanelMain->SetName("PanelMain");
  PanelMain->SetParent(this);
  PanelMain->SetAlign(alClient);

  ToolBar = new TToolBar(this);
  ToolBar->SetName("ToolBar");
  ToolBar->SetParent(PanelMain);
  ToolBar->SetAlign(alTop);
  tbtnOpen = ToolBar->AddToolButton("tbtnOpen", "Загрузить условия завершения из файла");
  tbtnOpen->SetCaption("...");
  tbtnOpen->OnClick = [this](TObject*) { btnOpenClick(); };
  tbtnSave = ToolBar->AddToolButton("tbtnSave", "Сохранить в файл");
  tbtnSave->SetCaption("S");
  tbtnSave->OnClick = [this](TObject*) { btnSaveClick(); };

  const std::string buttonHint = LocalText(20112, "Time");
  for (int i = 0; i < 3; ++i) {
    // Rows lie 52 apart: tops at 30, 82 and 134. The OR/AND boxes further down start at 56 and
    // 108, which puts them in the gaps between rows.
    const int top = 30 + 52 * i;
    const std::string n = std::to_string(i);
    TComboEdit* var = new TComboEdit(this);
    var->SetName("ComboEditVar" + n);
    var->SetParent(PanelMain);
    var->SetBounds(42, top, 206, 24);
    // Tag is the index of the condition a control edits; Condition() relies on it, so every
    // control wired to a handler that calls it needs the right one.
    var->Tag = i;
    var->SetReadOnly(true);
    var->ShowHint = true;
    var->Button()->SetHint(buttonHint);
    var->OnButtonClick = [this](TObject* s) { ComboEditVar0ButtonClick(s); };
    var->OnDragOver = [this](TObject* s, TObject* src, int, int, bool& accept) { ComboEditVar0DragOver(s, src, accept); };
    var->OnDragDrop = [this](TObject* s, TObject* src, int, int) { ComboEditVar0DragDrop(s, src); };
    var->AcceptDrops(true);
    ComboEditVar[size_t(i)] = var;

    TComboBox* opr = new TComboBox(this);
    opr->SetName("ComboBoxOpr" + n);
    opr->SetParent(PanelMain);
    opr->SetBounds(252, top, 56, 24);
    opr->SetStyle(csDropDownList);
    opr->Tag = i;
    // The position in this list is stored as LogicalOperation, 0 for ">" up to 3 for "<=", so
    // reordering the items would change the meaning of stored conditions.
    for (const char* t : {">", ">=", "<", "<="}) opr->Items().Add(t);
    opr->OnChange = [this](TObject* s) { ComboBoxOpr0Change(s); };
    ComboBoxOpr[size_t(i)] = opr;

    TRxCalcEdit* value = new TRxCalcEdit(this);
    value->SetName("CalcEdit" + n);
    value->SetParent(PanelMain);
    value->SetBounds(312, top, 110, 24);
    value->Tag = i;
    value->DecimalPlaces = 10;
    value->DisplayFormat = ",0.##########";
    value->OnChange = [this](TObject* s) { CalcEdit0Change(s); };
    // Change, leaving the field and Enter all lead to the same handler. Repeats do no harm, since
    // it writes only when the value differs from the stored one.
    value->OnExit = [this](TObject* s) { CalcEdit0Change(s); };
    value->OnKeyDown = [this](TObject* s, uint16_t& Key, TShiftState) {
      if (Key == VK_RETURN) CalcEdit0Change(s);
    };
    CalcEdit[size_t(i)] = value;
  }
  for (int i = 0; i < 2; ++i) {
    const int top = 56 + 52 * i;
    TComboBox* op = new TComboBox(this);
    op->SetName("cbLogicalOperator" + std::to_string(i));
    op->SetParent(PanelMain);
    op->SetBounds(70, top, 70, 22);
    op->SetStyle(csDropDownList);
    op->Tag = i;
    op->Items().Add("ИЛИ");
    op->Items().Add("И");
    op->OnChange = [this](TObject* s) { cbLogicalOperator0Change(s); };
    cbLogicalOperator[size_t(i)] = op;

    TSpeedButton* chain = new TSpeedButton(this);
    chain->SetName("btnChain" + std::to_string(i + 1));
    chain->SetParent(PanelMain);
    chain->SetBounds(2, top - 14, 16, 40);
    // The Tag counts from 0 although the name counts from 1: btnChain1 has Tag 0 and sets the
    // grouping of condition 0 with condition 1.
    chain->Tag = i;
    // A group of its own together with AllowAllUp makes each button an independent toggle that
    // stays down until it is clicked again.
    chain->GroupIndex = i + 1;
    chain->AllowAllUp = true;
    chain->ShowHint = true;
    chain->SetHint(i == 0 ? "Включить/выключить операторные скобки для первого и второго условий завершения"
                          : "Включить/выключить операторные скобки для второго и третьего условий завершения");
    chain->OnClick = [this](TObject* s) { btnChain1Click(s); };
    btnChain[size_t(i)] = chain;
  }
  CheckBox1 = new TCheckBox(this);
  CheckBox1->SetName("CheckBox1");
  CheckBox1->SetParent(PanelMain);
  CheckBox1->SetBounds(21, 85, 18, 18);
  CheckBox1->Tag = 1;
  CheckBox1->OnClick = [this](TObject* s) { CheckBox1Click(s); };
  CheckBox2 = new TCheckBox(this);
  CheckBox2->SetName("CheckBox2");
  CheckBox2->SetParent(PanelMain);
  CheckBox2->SetBounds(21, 137, 18, 18);
  CheckBox2->Tag = 2;
  CheckBox2->OnClick = [this](TObject* s) { CheckBox1Click(s); };
}

TFormFinishCondition::~TFormFinishCondition() {
  // The panel is owned by the form and is destroyed by the base class, after this class's members
  // have gone. Without unhooking, OnGone would then write to destroyed members.
  if (auto* panel = dynamic_cast<TFinishPanel*>(PanelMain)) panel->OnGone = nullptr;
}

// The pointer is not owned, so the set must outlive its use here. With null, Initialise returns at
// once: the controls keep their old contents, and the handlers find no condition to change.
void TFormFinishCondition::SetFinishConditions(TFinishConditions* Value) {
  fConditions = Value;
  Initialise();
}

// Finds the condition through the sender's Tag. Gives null when no set is bound, the sender is not
// a component, or the Tag lies outside 0 to Count() - 1; callers cast Sender to its control type
// only after this succeeds.
TFinishCondition* TFormFinishCondition::Condition(TObject* Sender) const {
  auto* c = dynamic_cast<TComponent*>(Sender);
  if (!fConditions || !c || c->Tag < 0 || c->Tag >= fConditions->Count()) return nullptr;
  return &fConditions->GetItem(c->Tag);
}

void TFormFinishCondition::ShowChain(int Index) {
  TSpeedButton* b = btnChain[size_t(Index)];
  TBitmap glyph;
  ImageList->GetBitmap(b->Down() ? 0 : 1, glyph);
  b->SetGlyph(glyph);
}

void TFormFinishCondition::Initialise() {
  // Three rows are filled without further checks, so a shorter set is not shown at all.
  if (!fConditions || !PanelMain || fConditions->Count() < 3) return;
  // Setting texts and indexes may fire the change handlers; the flag makes them return before they
  // write half-loaded values back.
  fFilling = true;
  for (int i = 0; i < 3; ++i) {
    const TFinishCondition& c = fConditions->GetItem(i);
    ComboEditVar[size_t(i)]->SetText(c.Name());
    ComboEditVar[size_t(i)]->SetHint(c.Name());
    // A code outside 0 to 3, say 7, shows an empty box; the condition keeps its code until the
    // user picks an item.
    ComboBoxOpr[size_t(i)]->SetItemIndex(c.LogicalOperation >= 0 && c.LogicalOperation <= 3 ? c.LogicalOperation : -1);
    CalcEdit[size_t(i)]->SetValue(c.NumericalConstant);
  }
  for (int i = 0; i < 2; ++i) {
    const TFinishCondition& c = fConditions->GetItem(i);
    cbLogicalOperator[size_t(i)]->SetItemIndex(c.LogicalOperator == logicalAND ? 1 : 0);
    btnChain[size_t(i)]->SetDown(c.NextConditionGrouped);
    ShowChain(i);
  }
  CheckBox1->SetChecked(fConditions->GetItem(1).Enabled);
  CheckBox2->SetChecked(fConditions->GetItem(2).Enabled);
  CheckBox2->SetEnabled(CheckBox1->Checked());
  // Must be cleared before the two calls below, since CheckBox1Click does nothing while the flag
  // is set.
  fFilling = false;
  // The switches' handler puts the rows in their state.
  const bool modified = fConditions->Modified;
  CheckBox1Click(CheckBox1);
  CheckBox1Click(CheckBox2);
  // CheckBox1Click marks the set as modified unconditionally, but merely showing it is no edit, so
  // the earlier value is put back.
  fConditions->Modified = modified;
}

void TFormFinishCondition::SetReadOnly(bool Value) {
  // Stored even when the panel has gone.
  fReadOnly = Value;
  if (!PanelMain) return;
  PanelMain->SetEnabled(!Value);
  tbtnOpen->SetEnabled(!Value);
  tbtnSave->SetEnabled(!Value);
}

// Serves both switches: stores Enabled for the second or third condition and enables that row
// together with the operator and bracket that join it to the row above. The first condition has no
// switch. CheckBox1 also decides whether CheckBox2 can be used, but leaves its tick as it is.
void TFormFinishCondition::CheckBox1Click(TObject* Sender) {
  if (fFilling || !fConditions || !PanelMain) return;
  if (Sender == CheckBox1) {
    const bool on = CheckBox1->Checked();
    fConditions->GetItem(1).Enabled = on;
    ComboEditVar[1]->SetEnabled(on);
    ComboBoxOpr[1]->SetEnabled(on);
    CalcEdit[1]->SetEnabled(on);
    cbLogicalOperator[0]->SetEnabled(on);
    btnChain[0]->SetEnabled(on);
    CheckBox2->SetEnabled(on);
  } else if (Sender == CheckBox2) {
    const bool on = CheckBox2->Checked();
    fConditions->GetItem(2).Enabled = on;
    cbLogicalOperator[1]->SetEnabled(on);
    btnChain[1]->SetEnabled(on);
    ComboEditVar[2]->SetEnabled(on);
    ComboBoxOpr[2]->SetEnabled(on);
    CalcEdit[2]->SetEnabled(on);
  }
  fConditions->Modified = true;
}

// The edit's button detaches the variable from the condition; text and hint are then read again
// from Name(), as the condition now reports itself.
void TFormFinishCondition::ComboEditVar0ButtonClick(TObject* Sender) {
  TFinishCondition* c = Condition(Sender);
  if (!c) return;
  if (c->VariableInfo) {
    c->VariableInfo.reset();
    fConditions->Modified = true;
  }
  auto* edit = static_cast<TComboEdit*>(Sender);
  edit->SetText(c->Name());
  edit->SetHint(c->Name());
}

void TFormFinishCondition::ComboEditVar0DragOver(TObject* Sender, TObject* Source, bool& Accept) {
  Accept = false;
  auto* drag = dynamic_cast<base::TZQCustomDragObject*>(Source);
  // Refuses foreign drags and a control dropped onto itself.
  if (!drag || drag->Sender == Sender) return;
  // One suitable item is enough to accept the whole drag; the drop handler filters the items
  // again.
  for (void* item : drag->Items) {
    auto* v = static_cast<TCustomVariable*>(item);
    if (v && (v->GetAvailDropTargets() & (1u << dtGRAPHIC_WINDOW)) != 0) {
      Accept = true;
      return;
    }
  }
}

void TFormFinishCondition::ComboEditVar0DragDrop(TObject* Sender, TObject* Source) {
  TFinishCondition* c = Condition(Sender);
  auto* drag = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!c || !drag) return;
  for (void* item : drag->Items) {
    auto* v = static_cast<TCustomVariable*>(item);
    // The leading ! binds before != 0, so an item is skipped when its graphic window bit is clear,
    // and also when it is null or has no Info().
    if (!v || !(v->GetAvailDropTargets() & (1u << dtGRAPHIC_WINDOW)) != 0 || !v->Info()) continue;
    // The condition gets its own copy. Each suitable item replaces the one before, so after a drop
    // of several the last suitable one remains.
    c->VariableInfo = v->Info()->MakeInfoCopy(-1);
    fConditions->Modified = true;
  }
  auto* edit = static_cast<TComboEdit*>(Sender);
  edit->SetText(c->Name());
  edit->SetHint(c->Name());
}

void TFormFinishCondition::ComboBoxOpr0Change(TObject* Sender) {
  TFinishCondition* c = Condition(Sender);
  if (fFilling || !c) return;
  const int v = static_cast<TComboBox*>(Sender)->ItemIndex();
  if (v != c->LogicalOperation) {
    c->LogicalOperation = v;
    fConditions->Modified = true;
  }
}

void TFormFinishCondition::cbLogicalOperator0Change(TObject* Sender) {
  TFinishCondition* c = Condition(Sender);
  if (fFilling || !c) return;
  const int v = static_cast<TComboBox*>(Sender)->ItemIndex();
  // The item index, 0 for OR and 1 for AND, is stored as the operator itself, so the order of the
  // items must stay in step with the codes.
  if (v != c->LogicalOperator) {
    c->LogicalOperator = v;
    fConditions->Modified = true;
  }
}

void TFormFinishCondition::CalcEdit0Change(TObject* Sender) {
  TFinishCondition* c = Condition(Sender);
  if (fFilling || !c) return;
  const double v = static_cast<TRxCalcEdit*>(Sender)->Value();
  if (v != c->NumericalConstant) {
    c->NumericalConstant = v;
    fConditions->Modified = true;
  }
}

void TFormFinishCondition::btnChain1Click(TObject* Sender) {
  TFinishCondition* c = Condition(Sender);
  if (!c) return;
  auto* b = static_cast<TSpeedButton*>(Sender);
  if (b->Down() != c->NextConditionGrouped) {
    c->NextConditionGrouped = b->Down();
    fConditions->Modified = true;
  }
  // Refreshed even when nothing was stored, so the picture follows the button's state.
  ShowChain(b->Tag);
}

void TFormFinishCondition::btnOpenClick() {
  if (!fConditions) return;
  TOpenDialog* d = dmOptimization().OpenDialogFin;
  if (!d->Execute()) return;
  fConditions->LoadFromFile(d->FileName);
  // The controls still show the previous conditions after loading, so they are filled again from
  // the set.
  Initialise();
}

void TFormFinishCondition::btnSaveClick() {
  if (!fConditions) return;
  TSaveDialog* d = dmOptimization().SaveDialogFin;
  if (!d->Execute()) return;
  fConditions->SaveToFile(d->FileName);
}

void InstallFinishConditionForm() {
  // Each call of the factory gives a separate editor, and its form is made only when a method
  // first needs it.
  FinishConditionEditorFactory = [] { return std::make_unique<TFormEditor>(); };
}

void RemoveFinishConditionForm() { FinishConditionEditorFactory = nullptr; }

}  // namespace zq::results
