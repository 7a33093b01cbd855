/*
 * Edits a stack of plies on a private copy and shows it as one grid row per ply. Each row's Data
 * points at a ply in fData, so the commands change rows and composite together, and rows go before
 * the plies they point at. New and edited plies pass through RunMaterialDialog, which borrows the
 * panel of a temporary material editor and writes straight into the ply; its callers drop or
 * restore the ply when the dialog is not accepted. After a change the texts of all rows are made
 * again from the composite, and vstPlySetChange sets which buttons are enabled.
 */
#include "modules/ancf/ui/LaminaEditorForm.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ui/ControlUtils.h"
#include "modules/ancf/params/LaminaCalc.h"
#include "modules/ancf/params/LaminaText.h"
#include "modules/ancf/ui/ContainerForm.h"
#include "modules/ancf/ui/FibReinforcedMatForm.h"
#include "modules/ancf/ui/InfoTableForm.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

namespace {

using base::LocalisedStrings;

// TextMaterialCaption is a base number to which the ply's material type is added: type 0 reads
// text 4013, type 2 reads 4015. The texts must therefore stay consecutive and in the order of the
// types.
constexpr int TextMaterialCaption = 4013, TextProperties = 2462, TextParameters = 2444, TextResults = 4024,
              TextKeyColumn = 664, TextValueColumn = 335, TextNoProperties = 92472;

}  // namespace

TLaminaEditorForm::TLaminaEditorForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fData(std::make_unique<TLaminaComposite>()) {
  SetName("LaminaEditorForm");
  SetCaption("Редактор многослойного композита");
  Position = ui::poScreenCenter;
  SetBorderIcons({ui::biSystemMenu, ui::biMinimize});
  SetClientSize(860, 320);

  ToolBarLamina = ui::NewControl<ui::TToolBar>(this, this, "ToolBarLamina");
  ToolBarLamina->SetAlign(ui::alTop);
  ToolBarLamina->ShowHint = true;
  auto button = [this](const char* Name, const char* Hint, const char* Icon) {
    ui::TToolButton* b = ToolBarLamina->AddToolButton(Name, Hint);
    b->SetIconName(Icon);
    return b;
  };
  btnAddPly = button("btnAddPly", "Добавить слой", "list-add");
  btnDuplicatePly = button("btnDuplicatePly", "Создать копию выделенного слоя", "edit-copy");
  btnMovePlyUp = button("btnMovePlyUp", "Переместить выделенный слой вверх", "arrow-up");
  btnMovePlyDown = button("btnMovePlyDown", "Переместить выделенный слой вниз", "arrow-down");
  btnDeletePly = button("btnDeletePly", "Удалить выделенный слой", "edit-delete");
  btnClear = button("btnClear", "Очистить", "edit-clear-all");
  ToolBarLamina->AddToolButton("ToolSeparator", "", ui::tbsSeparator);
  btnCompute = button("btnCompute", "Рассчитать механические свойства", "system-run");
  // Nothing is selected yet, so the commands that need a ply start disabled; vstPlySetChange
  // switches them from here on.
  for (ui::TSpeedButton* b : {btnDuplicatePly, btnMovePlyUp, btnMovePlyDown, btnDeletePly}) b->SetEnabled(false);
  btnAddPly->OnClick = [this](TObject*) { btnAddPlyClick(); };
  btnDuplicatePly->OnClick = [this](TObject*) { btnDuplicatePlyClick(); };
  btnMovePlyUp->OnClick = [this](TObject*) { btnMovePlyUpClick(); };
  btnMovePlyDown->OnClick = [this](TObject*) { btnMovePlyDownClick(); };
  btnDeletePly->OnClick = [this](TObject*) { btnDeletePlyClick(); };
  btnClear->OnClick = [this](TObject*) { btnClearClick(); };
  btnCompute->OnClick = [this](TObject*) { btnComputeClick(); };

  pmMaterialType = new ui::TPopupMenu(this);
  pmMaterialType->SetName("pmMaterialType");
  struct {
    const char *Name, *Caption;
    ui::TMenuItem** Item;
  } items[] = {{"miIsotrMat", "Изотропный...", &miIsotrMat},
               {"miOrthMat", "Ортотропный...", &miOrthMat},
               {"miFiberMat", "Армированный...", &miFiberMat}};
  // Tags run 1, 2, 3 in the order of the table above, and miIsotrMatClick turns them into material
  // types, so reordering the entries changes which material each one creates.
  int tag = 1;
  for (auto& it : items) {
    auto* mi = new ui::TMenuItem(this);
    mi->SetName(it.Name);
    mi->SetCaption(it.Caption);
    mi->Tag = tag++;
    // One handler serves the three items. The item is captured by value, since the loop variable
    // is gone by the time of the click.
    mi->OnClick = [this, mi](TObject*) { miIsotrMatClick(mi); };
    pmMaterialType->Items()->Add(mi);
    *it.Item = mi;
  }

  PanelButton = ui::NewControl<ui::TPanel>(this, this, "PanelButton");
  PanelButton->SetBevelOuter(ui::bvNone);
  PanelButton->SetAlign(ui::alBottom);
  PanelButton->SetHeight(41);
  btnOK = ui::NewControl<ui::TButton>(this, PanelButton, "btnOK");
  btnOK->SetCaption("ОК");
  btnOK->ModalResult = ui::mrOk;
  btnOK->SetBounds(8, 8, 100, 25);
  btnCancel = ui::NewControl<ui::TButton>(this, PanelButton, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;
  btnCancel->SetBounds(116, 8, 100, 25);

  vstPlySet = ui::NewControl<ui::TTreeGrid>(this, this, "vstPlySet");
  vstPlySet->SetAlign(ui::alClient);
  vstPlySet->SetColumns(LaminaColumnCaptions());
  // Widths go by column index, in the order of LaminaColumnCaptions(). If LaminaColumnCount grows
  // without a new entry here, the added column gets a width of 0.
  const int widths[LaminaColumnCount] = {50, 120, 80, 80, 70, 120, 80, 80, 70, 60};
  for (int c = 0; c < LaminaColumnCount; ++c) vstPlySet->SetColumnWidth(c, widths[c]);
  // The cells are shown, not typed into: a double click opens the ply.
  vstPlySet->OnEditing = [](ui::TTreeGridNode*, int) { return false; };
  vstPlySet->OnSelectionChange = [this](ui::TTreeGridNode*, bool) { vstPlySetChange(); };
  vstPlySet->OnFocusChanged = [this](ui::TTreeGridNode*, int) { vstPlySetChange(); };
  vstPlySet->OnNodeDblClick = [this](ui::TTreeGridNode* Node, int) { EditPly(Node); };
  SetActiveControl(vstPlySet);
}

TLaminaEditorForm::~TLaminaEditorForm() {
  // The rows refer to the plies: they go first.
  DestroyComponents();
}

// The old rows are cleared before the composite is refilled, so none is left pointing at a ply
// that Assign or DeleteAll replaces. A null Data gives an empty stack.
void TLaminaEditorForm::SetData(TLaminaComposite* Data) {
  oData = Data;
  vstPlySet->Clear();
  if (Data)
    fData->Assign(*Data);
  else
    fData->DeleteAll();
  for (int i = 0; i < fData->Count(); ++i) AddRow(fData->Items(i));
  vstPlySetChange();
}

TLaminaPly* TLaminaEditorForm::PlyOf(const ui::TTreeGridNode* Node) const {
  return Node ? static_cast<TLaminaPly*>(Node->Data) : nullptr;
}

ui::TTreeGridNode* TLaminaEditorForm::AddRow(TLaminaPly* Ply) {
  ui::TTreeGridNode* n = vstPlySet->AddChild(nullptr);
  n->Data = Ply;
  // The new ply must already be in fData at this point, as the texts are made from the composite
  // and the row's ply together.
  RefreshTexts();
  return n;
}

// Redoes each cell of every row, not just the changed one, because PlyCellText takes the whole
// composite as well as the ply.
void TLaminaEditorForm::RefreshTexts() {
  for (int r = 0; r < vstPlySet->Count(); ++r) {
    ui::TTreeGridNode* n = vstPlySet->Root(r);
    for (int c = 0; c < LaminaColumnCount; ++c) vstPlySet->SetText(n, c, PlyCellText(*fData, PlyOf(n), c));
  }
}

void TLaminaEditorForm::vstPlySetChange() {
  // The buttons follow the selection, while the commands act on the focused row; the two can
  // differ, so each command checks for a focused node itself.
  const bool any = !vstPlySet->SelectedNodes().empty();
  for (ui::TSpeedButton* b : {btnDuplicatePly, btnMovePlyUp, btnMovePlyDown, btnDeletePly}) b->SetEnabled(any);
}

void TLaminaEditorForm::btnAddPlyClick() {
  // The menu opens at the lower left corner of the button, in screen coordinates.
  const ui::TPoint p = btnAddPly->ClientToScreen({0, btnAddPly->Height()});
  pmMaterialType->Popup(p.X, p.Y);
}

// Edits Ply in place, whatever way the dialog closes, so a caller that needs the earlier values
// must save them first.
bool TLaminaEditorForm::RunMaterialDialog(TLaminaPly& Ply) {
  const int type = Ply.PlyMatType();
  std::unique_ptr<simshell::TCustomDataForm> editor;
  if (type == pmtFiberReinforced)
    editor = std::make_unique<TFibReinforcedMatForm>(nullptr);
  else
    editor = std::make_unique<simshell::TCustomDataForm>(nullptr);
  // The call is virtual: for a fibre-reinforced ply it also sets the formula choice.
  editor->SetData(Ply.PlyMatData());
  const std::string caption =
      LocalisedStrings(TextMaterialCaption + type) + " - " + AnsiLowerCase(LocalisedStrings(TextProperties));
  editor->gbIdentData->SetCaption(LocalisedStrings(TextParameters));
  editor->Splitter2->SetVisible(false);
  base::AutoSizeGridColumns(*editor->sgIdentData);

  // The frame of the previous dialog lives until this moment, which is why Container() still gives
  // a frame after the dialog has closed.
  delete fContainer;
  fContainer = new TContainerForm(this);
  fContainer->SetCaption(caption);
  // The panel's own parent is kept so that the panel can be put back after the dialog.
  ui::TWinControl* home = editor->PanelForData->Parent();
  // Room for every parameter row, the group's frame and, for the fibres,
  // the formula choice.
  const int rows = Ply.PlyMatData()->NIdents() + 1;
  int height = rows * (editor->sgIdentData->DefaultRowHeight() + 1) + 48;
  if (auto* fibre = dynamic_cast<TFibReinforcedMatForm*>(editor.get())) height += fibre->PanelMechPropCalcType->Height();
  fContainer->FitGuest(460, height);
  editor->PanelForData->SetParent(fContainer->ContainerPanel);
  fEditor = editor.get();
  const int result = fContainer->ShowModal();
  // A value still in the cell's editor counts with OK.
  if (result == ui::mrOk) {
    // The cell editor is closed first and its text validated after that; on any other result the
    // pending text is left alone.
    editor->sgIdentData->SetEditorMode(false);
    editor->sgIdentData->ValidateModifiedCell();
  }
  fEditor = nullptr;
  // The panel goes home before editor is destroyed at the end of this method, so the surviving
  // frame keeps no guest that belongs to a deleted form.
  editor->PanelForData->SetParent(home);
  return result == ui::mrOk;
}

void TLaminaEditorForm::miIsotrMatClick(ui::TMenuItem* Item) {
  if (!Item || Item->Tag < 1 || Item->Tag > 3) return;
  auto ply = std::make_unique<TLaminaPly>(nullptr);
  // Tags 1 to 3 become types 0 to 2.
  ply->SetPlyMatType(TPlyMatType(Item->Tag - 1));
  if (!RunMaterialDialog(*ply)) return;  // the ply goes with the unique_ptr
  // Ownership leaves the unique_ptr only after OK; from here the composite holds the ply and the
  // row merely points at it.
  TLaminaPly* p = ply.release();
  fData->AddPly(p);
  ui::TTreeGridNode* n = AddRow(p);
  vstPlySet->ScrollIntoView(n);
}

void TLaminaEditorForm::EditPly(ui::TTreeGridNode* Node) {
  TLaminaPly* ply = PlyOf(Node);
  if (!ply) return;
  // The dialog writes into the ply itself, so a full copy is taken beforehand and assigned back on
  // anything but OK. The ply object stays the same, and the row's pointer with it.
  TLaminaPly backup(nullptr);
  backup.Assign(*ply);
  if (!RunMaterialDialog(*ply)) ply->Assign(backup);
  RefreshTexts();
}

void TLaminaEditorForm::btnDuplicatePlyClick() {
  TLaminaPly* ply = PlyOf(vstPlySet->FocusedNode());
  if (!ply) return;
  auto* copy = new TLaminaPly(nullptr);
  copy->Assign(*ply);
  // The copy joins the composite before its row is made, the order AddRow relies on.
  fData->AddPly(copy);
  AddRow(copy);
}

// Moves the focused ply by Step rows. With plies A, B, C and B focused, a step of -1 gives from =
// 1 and to = 0; the composite exchanges the two, the rows trade pointers to read B, A, C, and the
// focus moves to row 0. At either end of the list the target falls outside and nothing happens.
void TLaminaEditorForm::MoveFocused(int Step) {
  ui::TTreeGridNode* n = vstPlySet->FocusedNode();
  if (!n || n->Parent()) return;
  const int from = n->Index(), to = from + Step;
  if (to < 0 || to >= vstPlySet->Count()) return;
  ui::TTreeGridNode* other = vstPlySet->Root(to);
  // Positions are looked up by ply and not taken from the row numbers; both are needed before the
  // rows trade their pointers.
  const int i1 = fData->IndexOf(PlyOf(n)), i2 = fData->IndexOf(PlyOf(other));
  if (i1 >= 0 && i2 >= 0) fData->Exchange(i1, i2);
  // The rows keep their places and trade their plies: the moved ply's row
  // is the neighbour's from now on.
  std::swap(n->Data, other->Data);
  // FocusedColumn may be negative when no column has the focus; column 0 is used then.
  const int column = std::max(0, vstPlySet->FocusedColumn());
  vstPlySet->ClearSelection();
  // Focus and selection follow the ply to its new row, so repeated clicks keep moving the same
  // one.
  vstPlySet->SetFocusedCell(other, column);
  vstPlySet->SetSelected(other, true);
  RefreshTexts();
  vstPlySetChange();
}

void TLaminaEditorForm::btnMovePlyUpClick() { MoveFocused(-1); }
void TLaminaEditorForm::btnMovePlyDownClick() { MoveFocused(+1); }

void TLaminaEditorForm::btnDeletePlyClick() {
  ui::TTreeGridNode* n = vstPlySet->FocusedNode();
  if (!n) return;
  // The ply is read from the node while the node still exists; the row is then deleted before the
  // ply leaves the composite.
  TLaminaPly* ply = PlyOf(n);
  vstPlySet->DeleteNode(n);
  if (ply && fData->IndexOf(ply) >= 0) fData->RemovePly(ply);
  RefreshTexts();
  vstPlySetChange();
}

void TLaminaEditorForm::btnClearClick() {
  // Rows first, then plies, as the rows hold plain pointers to them.
  vstPlySet->Clear();
  fData->DeleteAll();
  vstPlySetChange();
}

TInfoTableForm* TLaminaEditorForm::btnComputeClick() {
  if (fData->Count() == 0) return nullptr;
  if (!fData->ComputeProperties()) {
    // A ply without thickness or a stack without stiffness has no finite
    // equivalent: no table of infinities.
    base::ShowProgramMessage(LocalisedStrings(TextNoProperties), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  // Reached only after a successful calculation, so a failed one leaves the earlier table and its
  // pointer valid.
  delete fInfoTable;
  fInfoTable = new TInfoTableForm(this);
  fInfoTable->SetCaption(LocalisedStrings(TextResults));
  fInfoTable->SetKeyColumnCaption(LocalisedStrings(TextKeyColumn));
  fInfoTable->SetValueColumnCaption(LocalisedStrings(TextValueColumn));
  fInfoTable->SetData(LaminaResultLines(*fData));
  fInfoTable->ShowModal();
  return fInfoTable;
}

}  // namespace zq::modules::ancf
