/*
 * Edits the run's list of initial constraints in place: the page keeps no copy, so grid row r
 * stands for list entry r - 1 and row 0 is the header. The handlers that add, delete, read or drop
 * change the list or one of its constraints and then call FillGrid, which rebuilds the cell texts
 * from the list; the texts are not read back. A drag goes from the mouse position through
 * MouseToCell to AcceptsDrop while it hovers and to DropOnCell when it lands. Without a simulation
 * object the list counts as empty.
 */
#include "linan/ui/InitialConstraintsPage.h"

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "model/object/ZQMBSObject.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::linan {

using namespace ui;

// Unwraps the drag in three steps: the drag object, its first item, the descriptor behind that
// item's Data. Each step ends in null when the type does not fit, so callers need just one test.
// Of several dragged variables the first alone counts.
results::TVariableInfo* DraggedVariableInfo(TObject* Source) {
  auto* d = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!d || d->Items.empty() || !d->Items.front()) return nullptr;
  // The entries of the program's drag objects are objects of the program.
  auto* v = dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(d->Items.front()));
  return v ? dynamic_cast<results::TVariableInfo*>(v->Data()) : nullptr;
}

namespace {

// Looked up anew at each use instead of being stored, so the page does not hold on to the list of
// a simulation object that has since been replaced. Callers must test for null.
numerics::TOOList* Constraints() { return sim::MainObject ? &sim::MainObject->InitialConstraints : nullptr; }

}  // namespace

TInitialConstraintsPage::TInitialConstraintsPage(TComponent* Owner) : TPanel(Owner) {
  SetName("InitialConstraintsPage");
  SetBevelOuter(bvNone);
  SetCaption("");
  ToolBarIntialConstraints = new TToolBar(this);
  ToolBarIntialConstraints->SetName("ToolBarIntialConstraints");
  ToolBarIntialConstraints->SetParent(this);
  ToolBarIntialConstraints->SetAlign(alTop);
  auto button = [this](const char* Name, const char* Glyph, const char* Hint) {
    TSpeedButton* b = ToolBarIntialConstraints->AddButton(Name, Glyph, Hint);
    b->ShowHint = true;
    return b;
  };
  btnLoadConstraintsFromFile = button("btnLoadConstraintsFromFile", "\xE2\x86\x91", "Загрузить из файла");
  btnLoadConstraintsFromFile->OnClick = [this](TObject*) { btnLoadConstraintsFromFileClick(); };
  btnSaveConstraintsToFile = button("btnSaveConstraintsToFile", "\xE2\x86\x93", "Сохранить в файл");
  btnSaveConstraintsToFile->OnClick = [this](TObject*) { btnSaveConstraintsToFileClick(); };
  btnAddConstraint = button("btnAddConstraint", "+", "Добавить связь");
  btnAddConstraint->OnClick = [this](TObject*) { btnAddConstraintClick(); };
  btnDeleteConstraint = button("btnDeleteConstraint", "\xE2\x9C\x95", "Удалить выделенную связь");
  btnDeleteConstraint->OnClick = [this](TObject*) { btnDelWheelProfileClick(); };
  SeparatorExternal = ToolBarIntialConstraints->AddToolButton("SeparatorExternal", "", tbsSeparator);
  btnAppendFromExternalSubs = button("btnAppendFromExternalSubs", "\xE2\x87\x8A", "Загрузить из внешних подсистем");
  btnAppendFromExternalSubs->OnClick = [this](TObject*) { btnAppendFromExternalSubsClick(); };
  // Read once, here: the button that appends from included subsystems and its separator stay
  // hidden for a run with a single subsystem, and a later change of the count does not show them.
  const bool several = sim::SimSubsystemCount() > 1;
  SeparatorExternal->SetVisible(several);
  btnAppendFromExternalSubs->SetVisible(several);
  ToolBarIntialConstraints->Arrange();

  sgConstraints = new TStringGrid(this);
  sgConstraints->SetName("sgConstraints");
  sgConstraints->SetParent(this);
  sgConstraints->SetAlign(alClient);
  sgConstraints->SetColCount(2);
  sgConstraints->SetFixedCols(0);
  sgConstraints->SetFixedRows(1);
  sgConstraints->SetDefaultColWidth(120);
  sgConstraints->SetDefaultRowHeight(20);
  sgConstraints->HelpContext = 5052;
  sgConstraints->SetCells(0, 0, base::LocalisedStrings(406) + "/" + base::LocalisedStrings(407));
  sgConstraints->SetCells(1, 0, base::LocalisedStrings(335));
  sgConstraints->AcceptCellDrops(true);
  sgConstraints->OnDragOver = [this](TObject*, TObject* Source, int X, int Y, bool& Accept) {
    sgConstraintsDragOver(Source, X, Y, Accept);
  };
  sgConstraints->OnDragDrop = [this](TObject*, TObject* Source, int X, int Y) { sgConstraintsDragDrop(Source, X, Y); };
  OnResize = [this](TObject*) { tsIntialConstraintsResize(); };
  // Both calls use sgConstraints, so they have to come after the grid is created.
  tsIntialConstraintsResize();
  FillGrid();
}

int TInitialConstraintsPage::ConstraintCount() const {
  numerics::TOOList* list = Constraints();
  return list ? list->Count() : 0;
}

// Index is zero-based, one less than the grid row. An index out of range, such as the -1 that the
// header row gives, yields null rather than a failing list access.
sim::TInitialConstraint* TInitialConstraintsPage::InitialConstraint(int Index) const {
  numerics::TOOList* list = Constraints();
  if (!list || Index < 0 || Index >= list->Count()) return nullptr;
  return dynamic_cast<sim::TInitialConstraint*>(list->Get(Index));
}

void TInitialConstraintsPage::FillGrid() {
  const int n = ConstraintCount();
  if (n == 0) {
    // An empty list still leaves two rows, the fixed header and a blank one; the blank texts clear
    // what a deleted last constraint had shown.
    sgConstraints->SetRowCount(2);
    sgConstraints->SetCells(0, 1, "");
    sgConstraints->SetCells(1, 1, "");
    sgConstraints->SetVisible(false);
    return;
  }
  sgConstraints->SetRowCount(n + 1);
  for (int i = 0; i < n; ++i) {
    sim::TInitialConstraint* c = InitialConstraint(i);
    sim::TVariableDescriptor* dest = c ? c->DestVariable() : nullptr;
    sim::TVariableDescriptor* source = c ? c->SourceVariable() : nullptr;
    // A constraint without a destination shows a placeholder text and one without a source shows
    // 0, so a freshly added row is readable before anything is dropped on it.
    sgConstraints->SetCells(0, i + 1, dest ? dest->v_ident : base::LocalisedStrings(722));
    sgConstraints->SetCells(1, i + 1, source ? source->v_ident : "0");
  }
  sgConstraints->SetVisible(true);
}

void TInitialConstraintsPage::btnAddConstraintClick() {
  numerics::TOOList* list = Constraints();
  if (!list) return;
  if (sgConstraints->Visible()) {
    sgConstraints->SetRowCount(sgConstraints->RowCount() + 1);
  } else {
    sgConstraints->SetVisible(true);
    tsIntialConstraintsResize();
  }
  // The new constraint is handed to the list and the page keeps no pointer to it. FillGrid then
  // sets the row count from the list, which overrides the count set above.
  list->Add(new sim::TInitialConstraint(nullptr));
  FillGrid();
}

void TInitialConstraintsPage::btnDelWheelProfileClick() {
  numerics::TOOList* list = Constraints();
  const int r = sgConstraints->Row();
  // The upper bound matters for the empty list: the hidden grid still has row 1, so Row may be 1
  // while Count is 0, and 0 >= 1 stops the deletion. With three constraints, row 3 deletes entry
  // 2.
  if (list && r >= 1 && list->Count() >= r) list->Delete(r - 1);
  FillGrid();
}

bool TInitialConstraintsPage::AcceptsDrop(TObject* Source, int ACol, int ARow) const {
  results::TVariableInfo* info = DraggedVariableInfo(Source);
  if (!info || ARow < 1 || ACol < 0) return false;
  // The destination column is stricter than the source column: it tests v_type and v_loctype,
  // while the source tests v_restype alone. A variable may therefore be accepted in one column and
  // refused in the other.
  if (ACol == 0) return info->v_type == 0 && (info->v_loctype == 0 || info->v_loctype == 1);
  if (ACol == 1) return info->v_restype == 0;
  return false;
}

// Does not repeat the type tests of AcceptsDrop, so a caller has to ask that first. It checks just
// that there is a descriptor and a constraint in the row; a drop on the header changes nothing.
void TInitialConstraintsPage::DropOnCell(TObject* Source, int ACol, int ARow) {
  results::TVariableInfo* info = DraggedVariableInfo(Source);
  sim::TInitialConstraint* c = InitialConstraint(ARow - 1);
  if (!info || !c) return;
  if (ACol == 0) c->SetDestVariable(info);
  if (ACol == 1) c->SetSourceVariable(info);
  FillGrid();
}

void TInitialConstraintsPage::sgConstraintsDragOver(TObject* Source, int X, int Y, bool& Accept) {
  // Starting from -1 means that a position for which no cell is set is refused by AcceptsDrop.
  int c = -1, r = -1;
  sgConstraints->MouseToCell(X, Y, c, r);
  Accept = AcceptsDrop(Source, c, r);
}

void TInitialConstraintsPage::sgConstraintsDragDrop(TObject* Source, int X, int Y) {
  int c = -1, r = -1;
  sgConstraints->MouseToCell(X, Y, c, r);
  DropOnCell(Source, c, r);
}

void TInitialConstraintsPage::btnLoadConstraintsFromFileClick() {
  if (sim::MainObject && sim::MainObject->ReadInitialConstraints("", true, 0, nullptr)) FillGrid();
}

void TInitialConstraintsPage::btnSaveConstraintsToFileClick() {
  if (sim::MainObject) sim::MainObject->WriteInitialConstraints(true);
}

void TInitialConstraintsPage::btnAppendFromExternalSubsClick() {
  if (!sim::MainObject) return;
  // Subsystems are numbered from 1 and the first is skipped. With a count of 3, the files of
  // subsystems 2 and 3 are read, in that order.
  for (int k = 2; k <= sim::SimSubsystemCount(); ++k) {
    sim::TSimSubsystem* ss = sim::GetSimSubsystem(k);
    if (!ss || !ss->Owner) continue;
    auto* included = dynamic_cast<model::TMBSSubsystem*>(ss->Owner);
    const std::string parent = included ? included->ParentName : std::string();
    // The file lies in the subsystem's own folder but bears the name of its parent: folder
    // "m/bogie" and ParentName "car" give "m/bogie/car.ict".
    const std::string path = (std::filesystem::path(ss->Owner->GetFullPath()) / (parent + ".ict")).string();
    // The result is not tested, so a subsystem whose file cannot be read does not keep the
    // following ones from being tried.
    sim::MainObject->ReadInitialConstraints(path, false, k, nullptr);
    FillGrid();
  }
}

void TInitialConstraintsPage::tsIntialConstraintsResize() {
  // Integer halves less one pixel: a client width of 301 gives 149 for each column, 298 together,
  // so the two columns stay within the grid.
  const int w = sgConstraints->ClientWidth() / 2 - 1;
  sgConstraints->SetColWidths(0, w);
  sgConstraints->SetColWidths(1, w);
}

}  // namespace zq::linan
