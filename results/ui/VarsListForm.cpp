/*
 * Shows the variables of one graph window as a check list and carries the user's actions back to
 * that window. Each row holds a bare pointer to a graph variable; selecting or ticking a row goes
 * through the list's signals into the variable's selected and visible flags. Menu commands collect
 * variables from the rows or from the window and change them between BeginUpdate and one of the
 * EndUpdate calls. Timer1 has two jobs: it closes the batch opened by a selection change, and
 * during playback its handler is swapped to step through stored records. The player window answers
 * through form messages, which end in WMUser.
 */
#include "results/ui/VarsListForm.h"

#include <QItemSelectionModel>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/EventConnections.h"
#include "platform/ui/FormMessages.h"
#include "results/CustomVariable.h"
#include "results/ValuesExport.h"
#include "results/ui/PlayVarForm.h"

namespace zq::results {

using namespace ui;
namespace fs = std::filesystem;

// Gives a position counted from 1, so that 0 can mean that no variable is laid off (or that it is
// not in the list). If the abscissa is the third variable, the loop stops at i = 2 and returns 3.
int IVarGraphWindow::AbscissaIndex() const {
  IGraphVar* a = Abscissa();
  if (!a) return 0;
  for (int i = 0; i < Count(); ++i)
    if (const_cast<IVarGraphWindow*>(this)->GetVars(i) == a) return i + 1;
  return 0;
}

namespace {

// An empty Click suits separators and submenu heads, and a null ShortCut leaves the item without a
// key.
TMenuItem* Item(TMenuItem* Parent, const char* Name, const std::string& Caption, TNotifyEvent Click = {},
                const char* ShortCut = nullptr) {
  TMenuItem* m = Parent->AddItem(Caption, std::move(Click));
  m->SetName(Name);
  if (ShortCut) m->SetShortCut(TextToShortCut(ShortCut));
  return m;
}

// A variable as the text and CSV writers take it (its values fetched).
TListedVariable Listed(IGraphVar& V) {
  TListedVariable l;
  l.Name = V.Name();
  l.Comment = V.Comment();
  l.Caption = V.Caption();
  l.Selected = V.Selected();
  l.Visible = V.Visible();
  l.CanSaveToCSV = !V.DoNotExport();
  V.GetValues(l.X, l.Y);
  return l;
}

// The loaders of the open dialog's filters 1 to 6, by extension.
int LoadFileKind(const std::string& FileName) {
  // The position in this table plus one is the kind that LoadFileByKind switches on: ".csv" at
  // index 5 gives 6. A new extension in the middle would shift the later cases. The extension is
  // lowered first, so "RUN.CSV" matches too, and an unknown one gives 0.
  static const char* kinds[] = {".txt", ".rsp", ".irr", ".way", ".tig", ".csv"};
  const std::string ext = LowerCase(fs::path(FileName).extension().string());
  for (int i = 0; i < 6; ++i)
    if (ext == kinds[i]) return i + 1;
  return 0;
}

}  // namespace

// The handlers set up here use fSibling without a null test, so Window must exist for as long as
// events can reach the form.
TVarsListForm::TVarsListForm(TComponent* Owner, IVarGraphWindow* Window) : TForm(Owner), fSibling(Window) {
  SetName("VarsListForm");
  SetClientSize(447, 517);
  Font().SetName("Tahoma");

  PanelMain = new TPanel(this);
  PanelMain->SetName("PanelMain");
  PanelMain->SetParent(this);
  PanelMain->SetBevelOuter(bvNone);
  PanelMain->SetAlign(alClient);
  ListViewVars = new base::TZQListView(this);
  ListViewVars->SetName("ListViewVars");
  ListViewVars->SetParent(PanelMain);
  ListViewVars->SetAlign(alClient);
  ListViewVars->AddColumn("Переменные", 400);
  // A drag carries the rows' variables, not the rows.
  ListViewVars->DragItemData = [](TListItem* Item) -> void* {
    // Data was stored as an IGraphVar pointer and must be cast back to exactly that type. The
    // variable is converted to TObject before it becomes a void pointer, because the address of a
    // base part may differ from that of the whole object and the receiver sees only the raw
    // address.
    TCustomVariable* v = static_cast<IGraphVar*>(Item->Data)->Variable();
    return v ? static_cast<TObject*>(v) : nullptr;
  };
  ListViewVars->Checkboxes = true;
  ListViewVars->SetMultiSelect(true);
  ListViewVars->OnDblClick = [this](TObject*) { ListViewVarsDblClick(); };
  ListViewVars->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) { ListViewVarsKeyDown(Key, Shift); };
  QTreeWidget* tree = ListViewVars->Tree();
  // Qt reports its own item, while the handler wants the list's wrapper, so the row is looked up
  // by its Qt item. The signal also comes for changes other than the check mark;
  // ListViewVarsChange sorts those out.
  ui::ConnectEvent(ListViewVars, tree, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* qi, int) {
    for (int i = 0; i < ListViewVars->ItemCount(); ++i)
      if (ListViewVars->Items(i)->QtItem() == qi) ListViewVarsChange(ListViewVars->Items(i));
  });
  // The signal brings only the rows whose state changed, not the whole selection. It lists one
  // index per cell, so the test for column 0 handles each row once, and the row bound skips
  // indexes that have no list item.
  ui::ConnectEvent(ListViewVars, tree->selectionModel(), &QItemSelectionModel::selectionChanged,
                   [this](const QItemSelection& Selected, const QItemSelection& Deselected) {
                     const auto handle = [this](const QItemSelection& S, bool Value) {
                       for (const QModelIndex& ix : S.indexes())
                         if (ix.column() == 0 && ix.row() < ListViewVars->ItemCount())
                           ListViewVarsSelectItem(ListViewVars->Items(ix.row()), Value);
                     };
                     handle(Deselected, false);
                     handle(Selected, true);
                   });

  Timer1 = new TTimer(this);
  Timer1->SetName("Timer1");
  // The timer starts switched off; a selection change enables it. With an interval of 1 ms it
  // fires once control is back in the event loop, after the whole burst of row changes.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(1);
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };

  SaveDialog = new TSaveDialog(this);
  SaveDialog->SetName("SaveDialog");
  SaveDialog->DefaultExt = "*.way";
  SaveDialog->Title = "Сохранение данных в файл";
  SaveDialog->Filter =
      "Текстовые файлы (*.txt)|*.txt|Файлы неровностей (*.way)|*.way|Файл рассчитанных переменных (*.tgr)|*.tgr|"
      "Comma-separated values (*.csv)|*.csv|Semi-comma-separated values (*.csv)|*.csv|Drawing eXchange Format "
      "(*.dxf)|*.dxf";
  OpenDialog = new TOpenDialog(this);
  OpenDialog->SetName("OpenDialog");
  OpenDialog->Options.Include(ofAllowMultiSelect);
  OpenDialog->Filter =
      "Текстовые файлы (*.txt)|*.txt|RPC III файлы (*.rsp)|*.rsp|Файлы дорожных неровностей (*.irr)|*.irr|Файлы "
      "неровностей (*.way)|*.way|Файлы групп неровностей (*.tig)|*.tig|CSV-файлы (*.csv)|*.csv";

  pmVarList = new TPopupMenu(this);
  pmVarList->SetName("pmVarList");
  pmVarList->Items()->HelpContext = 5034;
  pmVarList->OnPopup = [this](TObject*) { pmVarListPopup(); };
  TMenuItem* r = pmVarList->Items();
  miParameters = Item(r, "miParameters", "Параметры окна...", [this](TObject*) { fSibling->ModifyGraphFieldActionExecute(); });
  miSeparator1 = Item(r, "miSeparator1", "-");
  miEdit = Item(r, "miEdit", "Редактировать...", [this](TObject*) { ListViewVarsDblClick(); });
  miEditVariable = Item(r, "miEditVariable", "Открыть копию в мастере переменных...", [this](TObject*) { miEditVariableClick(); });
  miDeleteSelected = Item(r, "miDeleteSelected", "Удалить", [this](TObject*) { miDeleteSelectedClick(); }, "Del");
  miCopyAsExcelDiagram = Item(r, "miCopyAsExcelDiagram", "Копировать как диаграмму в активную книгу MS Excel",
                              [this](TObject*) { miCopyAsExcelDiagramClick(); }, "Ctrl+E");
  miCopyAsChartDiagram = Item(r, "miCopyAsChartDiagram", "Копировать в документ MS Word как диаграмму MS Chart",
                              [this](TObject*) { miCopyAsChartDiagramClick(); }, "Ctrl+W");
  miTableToExcel = Item(r, "miTableToExcel", "Копировать как таблицу в активную книгу MS Excel",
                        [this](TObject*) { miTableToExcelClick(); }, "Ctrl+T");
  // The spreadsheet items show where the spreadsheet program's class counts
  // as registered; the Word item is hidden in the menu, its shortcut still
  // works.
  const TVarsListOfficeExport& office = VarsListOfficeExport();
  // An unset hook counts as not registered. The answer is taken once, while the form is built, so
  // the hook has to be filled before that for the items to show.
  const bool spreadsheet = office.IsClassRegistered && office.IsClassRegistered(SpreadsheetClassID);
  miCopyAsExcelDiagram->SetVisible(spreadsheet);
  miTableToExcel->SetVisible(spreadsheet);
  miCopyAsChartDiagram->SetVisible(false);
  miCopyAsText = Item(r, "miCopyAsText", "Копировать в буфер", [this](TObject*) { miCopyAsTextClick(); }, "Ctrl+C");
  miCopyVariablesAsStatic = Item(r, "miCopyVariablesAsStatic", "Скопировать как статические",
                                 [this](TObject*) { miCopyVariablesAsStaticClick(); }, "Ctrl+S");
  N1 = Item(r, "N1", "-");
  miLoadFromFile = Item(r, "miLoadFromFile", "Загрузить из файла...", [this](TObject*) { miLoadFromFileClick(); });
  miSaveToFile = Item(r, "miSaveToFile", "Сохранить в файл...", [this](TObject*) { miSaveToFileClick(); });
  miSeparator5 = Item(r, "miSeparator5", "-");
  miLaidOffAbscissa = Item(r, "miLaidOffAbscissa", "Отложить переменную по абсциссе", [this](TObject*) { miLaidOffAbscissaClick(); });
  miLaidTimeAsAbscissa = Item(r, "miLaidTimeAsAbscissa", "Отложить \"время\" по абсциссе",
                              [this](TObject*) { miLaidTimeAsAbscissaClick(); });
  miNorm = Item(r, "miNorm", "Нормировать по переменной");
  miNorm->SetVisible(false);
  miSeparator2 = Item(r, "miSeparator2", "-");
  miDeleteAll = Item(r, "miDeleteAll", "Удалить все", [this](TObject*) { miDeleteAllClick(); }, "Ctrl+Del");
  miSelectAll = Item(r, "miSelectAll", "Выделить все", [this](TObject*) { miSelectAllClick(); }, "Ctrl+A");
  miAutoUpdate = Item(r, "miAutoUpdate", "Обновлять автоматически", [this](TObject*) { miAutoUpdateClick(); });
  miSeparator3 = Item(r, "miSeparator3", "-");
  N5 = Item(r, "N5", "Скрыть/Показать");
  // One handler serves all four items and tells them apart by Tag: 101 and 103 touch the selected
  // rows only, 103 and 104 show instead of hide.
  const auto hide = [this](TObject* s) { miHideSelectedClick(s); };
  miHideSelected = Item(N5, "miHideSelected", "Скрыть выделенные", hide);
  miHideSelected->Tag = 101;
  miHideAll = Item(N5, "miHideAll", "Скрыть все", hide);
  miHideAll->Tag = 102;
  miShowSelected = Item(N5, "miShowSelected", "Показать выделенные", hide);
  miShowSelected->Tag = 103;
  miShowAll = Item(N5, "miShowAll", "Показать все", hide);
  miShowAll->Tag = 104;
  miSeparator4 = Item(r, "miSeparator4", "-");
  N2 = Item(r, "N2", "Положение");
  const auto pos = [this](TObject* s) { miLeftClick(s); };
  // The tags run from 1 to 4 in the order of this list, and miLeftClick uses them as positions in
  // its own table of alignments. The two orders must stay the same.
  int tag = 1;
  for (auto [field, name, caption] : {std::tuple{&miLeft, "miLeft", "Слева"}, std::tuple{&miRight, "miRight", "Справа"},
                                      std::tuple{&miTop, "miTop", "Сверху"}, std::tuple{&miBottom, "miBottom", "Снизу"}}) {
    *field = Item(N2, name, caption, pos);
    (*field)->Tag = tag++;
    (*field)->RadioItem = true;
    (*field)->GroupIndex = 1;
  }
  miLeft->SetChecked(true);
  N3 = Item(r, "N3", "-");
  miPlotVariables = Item(r, "miPlotVariables", "Двумерные переменные");
  miHistogramMode = Item(miPlotVariables, "miHistogramMode", "Отобразить как гистограмму", [this](TObject*) { miHistogramModeClick(); });
  splAnimate = Item(miPlotVariables, "splAnimate", "-");
  miPlay2DVariable = Item(miPlotVariables, "miPlay2DVariable", "Проиграть", [this](TObject*) { miPlay2DVariableClick(); });
  miDisplayAllSteps = Item(miPlotVariables, "miDisplayAllSteps", "Показать все значения", [this](TObject*) { miDisplayAllStepsClick(); });
  miDisplayAllSteps->Tag = 1;
  miShowDiagramWindow = Item(miPlotVariables, "miShowDiagramWindow", "Показать развертку значений");
  miShowDiagramWindow->SetVisible(false);
  ListViewVars->SetPopupMenu(pmVarList);

  // The player window reports through these messages; WMUser receives them.
  SetFormMessageHandler(*this, [this](int Code, intptr_t Param) { WMUser(Code, Param); });
}

// The message handler captures this form, so it is removed before the members go. The player
// window may live longer than the form; its back pointer is cleared only if it points here, since
// another list may have taken the player over.
TVarsListForm::~TVarsListForm() {
  MarkDestroying();
  SetFormMessageHandler(*this, {});
  if (PlayVarForm && PlayVarForm->CallingForm == this) PlayVarForm->CallingForm = nullptr;
}

// ---------------------------------------------------------------- rows

void TVarsListForm::AddVariableRow(IGraphVar* Var) {
  // While the flag is set, ListViewVarsChange ignores the signals raised by filling the row. It is
  // a plain switch and not a counter, so such sections must not be nested.
  ForcedListViewUpdate = true;
  TListItem* it = ListViewVars->AddItem(Var->Caption());
  // The pointer is set before the marks, because the selection handler skips a row without Data.
  // The row does not own the variable.
  it->Data = Var;
  it->SetChecked(Var->Visible());
  it->SetSelected(Var->Selected());
  ForcedListViewUpdate = false;
}

// Must run before the variable is destroyed, since both the rows and the play list hold bare
// pointers to it. The rows are walked from the bottom so that a deletion does not shift those
// still to be tested.
void TVarsListForm::RemoveVariableRow(IGraphVar* Var) {
  for (int i = ListViewVars->ItemCount() - 1; i >= 0; --i)
    if (ListViewVars->Items(i)->Data == Var) ListViewVars->DeleteItem(i);
  // Takes out every occurrence: AddVariableToPlayList does not look for duplicates, and one left
  // behind would be stepped by the play timer.
  PlayVariables.erase(std::remove(PlayVariables.begin(), PlayVariables.end(), Var), PlayVariables.end());
}

// Brings a row into line with its variable without sending the change back to it. The index is not
// checked here, so the caller must pass an existing row.
void TVarsListForm::SetRowChecked(int Index, bool Value) {
  ForcedListViewUpdate = true;
  ListViewVars->Items(Index)->SetChecked(Value);
  ForcedListViewUpdate = false;
}

// Gives null for an index outside the list as well as for a row without a variable, so callers
// need a single test.
IGraphVar* TVarsListForm::RowVar(int Index) const {
  return Index >= 0 && Index < ListViewVars->ItemCount() ? static_cast<IGraphVar*>(ListViewVars->Items(Index)->Data)
                                                         : nullptr;
}

// Reads the selection of the rows, not the variables' own flags, and keeps the order from top to
// bottom. Callers rely on that order when they take the first or the last entry.
std::vector<IGraphVar*> TVarsListForm::SelectedRowVars() const {
  std::vector<IGraphVar*> v;
  for (int i = 0; i < ListViewVars->ItemCount(); ++i)
    if (ListViewVars->Items(i)->Selected() && RowVar(i)) v.push_back(RowVar(i));
  return v;
}

// An index outside the list, such as -1, just clears the selection.
void TVarsListForm::SetSingleSelected(int Index) {
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) ListViewVars->Items(i)->SetSelected(false);
  if (Index >= 0 && Index < ListViewVars->ItemCount()) ListViewVars->Items(Index)->SetSelected(true);
}

// The marks are remembered by row position and not by variable, so they fit only while the rows
// keep their order.
void TVarsListForm::SaveCheckedState() {
  fCheckedState.clear();
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) fCheckedState.push_back(ListViewVars->Items(i)->Checked());
}

// Restores as many rows as both lists have: with five saved marks and three rows, the first three.
// ForcedListViewUpdate is not set here, so each mark that changes also reaches its variable's
// visibility.
void TVarsListForm::SetCheckedState() {
  for (int i = 0; i < int(fCheckedState.size()) && i < ListViewVars->ItemCount(); ++i)
    ListViewVars->Items(i)->SetChecked(fCheckedState[size_t(i)]);
}

// ---------------------------------------------------------------- selection and check marks

void TVarsListForm::ListViewVarsSelectItem(TListItem* Item, bool Selected) {
  if (SelectItemDetached || fSibling->Destroying() || !Item || !Item->Data) return;
  // The first change of a burst opens one update batch and starts the timer; the following ones
  // join it. Selecting ten rows thus gives one BeginUpdate, ten SetSelected calls and one closing
  // call in Timer1Timer. Without the flag, BeginUpdate would be called more often than it is
  // closed.
  if (!fChangedSelection) {
    fSibling->BeginUpdate();
    Timer1->SetEnabled(true);
    fChangedSelection = true;
  }
  static_cast<IGraphVar*>(Item->Data)->SetSelected(Selected);
}

void TVarsListForm::Timer1Timer() {
  // Closes the batch that ListViewVarsSelectItem opened and then switches itself off, so it acts
  // once per burst. A window that is being destroyed is not touched any more.
  if (fSibling->Destroying()) return;
  if (fChangedSelection) {
    fSibling->EndUpdateCanvasOnly();
    fChangedSelection = false;
  }
  Timer1->SetEnabled(false);
}

void TVarsListForm::ListViewVarsChange(TListItem* Item) {
  if (ForcedListViewUpdate || !Item || !Item->Data) return;
  auto* v = static_cast<IGraphVar*>(Item->Data);
  // The comparison drops signals that leave the mark as it was, for example the one for a new
  // caption set after editing.
  if (v->Visible() != Item->Checked()) v->SetVisible(Item->Checked());
}

// Only the row of the variable laid off on the abscissa gets the extra text.
std::string TVarsListForm::ListViewVarsInfoTip(TListItem* Item) const {
  std::string tip = Item->Caption();
  if (Item->Data && fSibling->Abscissa() == Item->Data) tip += " - " + fSibling->GraphResString(539);
  return tip;
}

void TVarsListForm::miHideSelectedClick(TObject* Sender) {
  const int tag = static_cast<TComponent*>(Sender)->Tag;
  fSibling->BeginUpdate();
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) {
    TListItem* it = ListViewVars->Items(i);
    // Tag 101 passes over unselected rows and clears the rest; tag 104 skips nothing and ticks
    // every row.
    if ((tag == 101 || tag == 103) && !it->Selected()) continue;
    // Set without ForcedListViewUpdate, so that ListViewVarsChange passes the mark on to the
    // variable. With the flag set, the rows would change and the curves would not.
    it->SetChecked(tag == 103 || tag == 104);
  }
  fSibling->EndUpdateCanvasOnly();
}

void TVarsListForm::ListViewVarsKeyDown(uint16_t& Key, TShiftState) {
  if (Key == VK_RETURN) ListViewVarsDblClick();
  if (Key == VK_DELETE) miDeleteSelectedClick();
}

// ---------------------------------------------------------------- editing and deletion

void TVarsListForm::ListViewVarsDblClick() {
  const auto sel = SelectedRowVars();
  // With several rows, the first variable whose Modify succeeds becomes the template for those
  // after it. With A, B and C selected, if A is declined and B accepted, B's settings go to B and
  // C while A keeps its own. The template is also assigned to itself, so AssignDisplaySettings has
  // to tolerate that.
  if (sel.size() > 1) {
    IGraphVar* templ = nullptr;
    for (IGraphVar* v : sel) {
      if (!templ) {
        if (v->Modify()) templ = v;
        if (!templ) continue;
      }
      v->AssignDisplaySettings(*templ);
    }
    fSibling->RefreshGraphs();
  } else if (sel.size() == 1) {
    if (!sel[0]->Modify()) return;
    // Editing may have changed the caption, and the row keeps its own copy of the text, so it is
    // fetched again.
    for (int i = 0; i < ListViewVars->ItemCount(); ++i)
      if (RowVar(i) == sel[0]) ListViewVars->Items(i)->SetCaption(sel[0]->Caption());
    sel[0]->ApplyPlotOutputSettings();
    fSibling->RefreshGraphs();
  }
}

void TVarsListForm::miEditVariableClick() {
  const auto sel = SelectedRowVars();
  // A variable without a descriptor (one read from a file) has nothing to
  // open.
  if (sel.size() != 1 || !OnVariableShow || !sel[0]->Data()) return;
  OnVariableShow(sel[0]->Data());
  // Waiting events are handled here and may change the list, so nothing after this call should use
  // the pointers in sel.
  Application().ProcessMessages();
}

void TVarsListForm::miDeleteSelectedClick() {
  if (fSibling->Static()) return;
  fSibling->BeginUpdate();
  bool fit = false;
  // Walks from the bottom so that the indexes still to come stay right when a deleted variable
  // takes its row with it.
  for (int i = ListViewVars->ItemCount() - 1; i >= 0; --i) {
    if (!ListViewVars->Items(i)->Selected() || !RowVar(i)) continue;
    IGraphVar* v = RowVar(i);
    // The window must let go of its abscissa before that variable is deleted, or it would keep a
    // pointer to a dead object.
    if (fSibling->Abscissa() == v) {
      fSibling->SetAbscissa(nullptr);
      fit = true;
    }
    // Called before the deletion, while the index still means this row.
    if (OnDeleteVar) OnDeleteVar(i);
    fSibling->DeleteVar(v);
  }
  // Losing the abscissa variable changes what the horizontal axis shows, so the view is fitted
  // again, once for the whole command.
  if (fit) fSibling->SetFullView(false);
  fSibling->EndUpdate();
}

void TVarsListForm::miDeleteAllClick() {
  if (OnDeleteVar)
    for (int i = ListViewVars->ItemCount() - 1; i >= 0; --i) OnDeleteVar(i);
  if (!fSibling->Static()) fSibling->Clear();
}

void TVarsListForm::miSelectAllClick() {
  fSibling->BeginUpdate();
  // The list has its own update batch besides the window's. The selection handler may open a
  // further window batch inside this one, which ends only later in Timer1Timer, so the window's
  // batches have to nest.
  ListViewVars->BeginUpdate();
  for (int i = 0; i < ListViewVars->ItemCount(); ++i) ListViewVars->Items(i)->SetSelected(true);
  ListViewVars->EndUpdate();
  fSibling->EndUpdateCanvasOnly();
}

// ---------------------------------------------------------------- popup

std::vector<IGraphVar*> TVarsListForm::GetSelected2DPlotVars() const {
  // Only variables with exactly one plot variable count; those with none, or with two or more, are
  // left out.
  std::vector<IGraphVar*> l;
  for (IGraphVar* v : SelectedRowVars())
    if (v->PlotVarCount() == 1) l.push_back(v);
  return l;
}

void TVarsListForm::pmVarListPopup() {
  const auto sel = SelectedRowVars();
  // A says that some selected row may be exported; B asks the window's variables instead of the
  // rows and also wants a dynamic one. Both stay false with an empty selection, which greys out
  // the items that depend on them.
  bool A = false, B = false;
  for (IGraphVar* v : sel)
    if (!v->DoNotExport()) A = true;
  for (int i = 0; i < fSibling->Count(); ++i) {
    IGraphVar* v = fSibling->GetVars(i);
    if (v->Selected() && !v->DoNotExport() && v->Dynamic()) B = true;
  }
  miEdit->SetEnabled(!sel.empty());
  for (TMenuItem* m : {miSaveToFile, miDeleteSelected, miCopyAsText, miCopyAsExcelDiagram, miTableToExcel,
                       miCopyAsChartDiagram})
    m->SetEnabled(A);
  miDeleteAll->SetEnabled(ListViewVars->ItemCount() > 0);
  miCopyVariablesAsStatic->SetEnabled(B);
  miEditVariable->SetEnabled(OnVariableShow && A && sel.size() == 1);
  // Items that other windows insert follow the save item.
  bool tagged = false, captioned = false;
  // At most one item is matched by tag and one by caption, without regard to case. An empty text
  // is not compared, since it would match the first item that has no caption.
  const std::string t1002 = LowerCase(base::LocalisedStrings(1002));
  for (int i = 0; i < pmVarList->Items()->Count(); ++i) {
    TMenuItem* m = pmVarList->Items()->Items(i);
    if (!tagged && m->Tag == 160976) {
      m->SetEnabled(A);
      tagged = true;
    } else if (!captioned && !t1002.empty() && LowerCase(m->Caption()) == t1002) {
      m->SetEnabled(A);
      captioned = true;
    }
  }
  // Has to follow the enabling above, because it overrides it: nothing can be deleted from a
  // static window.
  if (fSibling->Static()) {
    miDeleteAll->SetEnabled(false);
    miDeleteSelected->SetEnabled(false);
  }
  const TAlign al = fSibling->Align();
  miTop->SetChecked(al == alTop);
  miBottom->SetChecked(al == alBottom);
  miLeft->SetChecked(al == alLeft);
  miRight->SetChecked(al == alRight);
  // Off unless exactly one row is selected and its variable is dynamic and has no plot variables.
  miLaidOffAbscissa->SetEnabled(false);
  bool dynamic = false;
  for (int i = 0; i < fSibling->Count(); ++i)
    if (fSibling->GetVars(i)->Dynamic()) dynamic = true;
  // Going back to time makes sense only when some variable is laid off now and the window has a
  // dynamic curve.
  miLaidTimeAsAbscissa->SetEnabled(fSibling->Abscissa() && dynamic);
  if (sel.size() == 1) {
    miLaidOffAbscissa->SetEnabled(sel[0]->Dynamic());
    if (sel[0]->PlotVarCount() > 0) miLaidOffAbscissa->SetEnabled(false);
  }
  // With several rows selected, the mark shows the state of the lowest one.
  if (!sel.empty()) miAutoUpdate->SetChecked(sel.back()->GetAutoUpdateArray());
  miPlotVariables->SetVisible(fSibling->PlotVarsCount() > 0);
  const auto L = GetSelected2DPlotVars();
  // e turns true if any variable can be animated, while f and g stay true only if all of them have
  // the mode. With two variables and one in histogram mode, f ends false and the item is not
  // ticked. Starting from a non-empty L keeps the marks off when there is nothing to describe.
  bool e = false, f = !L.empty(), g = !L.empty();
  const auto can = fSibling->CanAnimate();
  for (size_t k = 0; k < L.size(); ++k) {
    if (can && can(int(k)) && L[k]->CanAnimate()) e = true;
    if (!L[k]->HistogramMode()) f = false;
    if (!L[k]->PlotAllValues()) g = false;
  }
  miShowDiagramWindow->SetVisible(false);
  for (TMenuItem* m : {splAnimate, miPlay2DVariable, miDisplayAllSteps}) m->SetVisible(e);
  miHistogramMode->SetChecked(f);
  miDisplayAllSteps->SetChecked(g);
}

// ---------------------------------------------------------------- commands

void TVarsListForm::miCopyAsTextClick() {
  // All rows are handed over, selected or not; Listed carries the selected and export flags along
  // with the values.
  std::vector<TListedVariable> vars;
  for (int i = 0; i < ListViewVars->ItemCount(); ++i)
    if (IGraphVar* v = RowVar(i)) vars.push_back(Listed(*v));
  TValuesFormat f;
  f.CommentPrefix = fSibling->CommentPrefix();
  f.GraphText = [this](int n) { return fSibling->GraphResString(n); };
  const auto text = GetVariablesValuesAsText(vars, f, false, false);
  std::string s;
  // The writer may give no text at all; that case and an empty text both end in the message below.
  if (text)
    for (int i = 0; i < text->Count(); ++i) s += (*text)[i] + "\r\n";
  if (s.empty()) {
    // The window's own wording comes first, the program's string of the same number is the
    // fallback.
    std::string t = fSibling->GraphResString(544);
    base::ShowProgramMessage(t.empty() ? base::LocalisedStrings(544) : t, base::mtInformation, {base::mbOK});
    return;
  }
  Clipboard().SetAsText(s);
}

void TVarsListForm::miCopyAsChartDiagramClick() {
  std::vector<IGraphVar*> vars;
  for (int i = 0; i < fSibling->Count(); ++i)
    if (fSibling->GetVars(i)->Selected()) vars.push_back(fSibling->GetVars(i));
  if (!vars.empty()) fSibling->ExportToWord(vars);
}

namespace {

// At most 255 characters (whole UTF-8 sequences).
std::string Cut255(const std::string& S) {
  size_t chars = 0, i = 0;
  while (i < S.size()) {
    // Tested at the start of a sequence, so the cut never splits a character. With 300 Cyrillic
    // letters of two bytes each, the 255th ends at byte 510, and the first 510 bytes are returned.
    if (chars == 255) return S.substr(0, i);
    const unsigned char c = static_cast<unsigned char>(S[i]);
    // The first byte tells the length of the sequence. A stray continuation byte counts as one
    // character, so the loop always moves on.
    i += c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    ++chars;
  }
  return S;
}

}  // namespace

// One set of hooks for the whole program, made at the first call. It is returned by reference, so
// what is assigned to it is seen by every form.
TVarsListOfficeExport& VarsListOfficeExport() {
  static TVarsListOfficeExport hooks;
  return hooks;
}

namespace {

// The window's export options, else the program-wide ones. The window does
// not keep the program-wide object: it may be freed before the window.
const sim::TXLSOptions& OptionsOf(const IVarGraphWindow& W) {
  // Static because the function returns a reference, which must outlive the call when neither the
  // window nor the program supplies options.
  static const sim::TXLSOptions defaults;
  if (W.xlsOptions) return *W.xlsOptions;
  const TVarsListOfficeExport& office = VarsListOfficeExport();
  const sim::TXLSOptions* program = office.ProgramOptions ? office.ProgramOptions() : nullptr;
  return program ? *program : defaults;
}

}  // namespace

// Builds one series per selected variable, in the window's order; an empty result means nothing is
// selected.
std::vector<TSpreadsheetSeries> TVarsListForm::SpreadsheetSeries() {
  const sim::TXLSOptions& options = OptionsOf(*fSibling);
  const std::string titleX = fSibling->GraphResString(30019);
  std::vector<TSpreadsheetSeries> series;
  for (int i = 0; i < fSibling->Count(); ++i) {
    IGraphVar* v = fSibling->GetVars(i);
    if (!v->Selected()) continue;
    TSpreadsheetSeries s;
    v->GetValues(s.X, s.Y);
    // Keeps the points whose X lies within the filter, both ends included, and keeps the pairs
    // together. With limits 1 and 2, X values 0, 1, 2, 3 leave 1 and 2 with their Y values. Values
    // without a partner in the other array are dropped.
    if (fSibling->UseFilter()) {
      const double lo = fSibling->Filter_Min(), hi = fSibling->Filter_Max();
      TSingleArray x, y;
      for (size_t k = 0; k < s.X.size() && k < s.Y.size(); ++k)
        if (s.X[k] >= lo && s.X[k] <= hi) {
          x.push_back(s.X[k]);
          y.push_back(s.Y[k]);
        }
      s.X = std::move(x);
      s.Y = std::move(y);
    }
    // For a variable "Fz" with the comment "load", both options give "Fz - load", and the comment
    // option alone gives "load". With neither, the series stays unnamed and the axis title below
    // falls back on the variable's name.
    if (options.xlsName)
      s.SeriesName = options.xlsComment ? v->Name() + " - " + v->Comment() : v->Name();
    else if (options.xlsComment)
      s.SeriesName = v->Comment();
    s.SeriesName = Cut255(s.SeriesName);
    s.TitleX = Cut255(titleX);
    s.TitleY = s.SeriesName.empty() ? Cut255(v->Name()) : s.SeriesName;
    series.push_back(std::move(s));
  }
  return series;
}

void TVarsListForm::ExportSelectedToSpreadsheet(bool TableOnly) {
  const TVarsListOfficeExport& office = VarsListOfficeExport();
  const std::vector<TSpreadsheetSeries> series = SpreadsheetSeries();
  // Nothing selected: nothing to export.
  if (series.empty() || !office.ExportToSpreadsheet) return;
  office.ExportToSpreadsheet(series, fSibling->GraphCaption(), "", "", OptionsOf(*fSibling), 0, 0, TableOnly);
}

void TVarsListForm::miCopyVariablesAsStaticClick() {
  // The sources are collected first, because AddStaticCopy adds variables to the window while the
  // copies are being made.
  std::vector<IGraphVar*> src;
  for (int i = 0; i < ListViewVars->ItemCount(); ++i)
    if (IGraphVar* v = RowVar(i); v && v->Selected() && v->Dynamic()) src.push_back(v);
  if (src.empty()) return;
  fSibling->BeginUpdate();
  IGraphVar* abscissa = fSibling->Abscissa();
  for (IGraphVar* v : src) {
    TSingleArray x = v->XValues(), y = v->YValues();
    // A static copy cannot follow the abscissa variable, so its present Y values become the X
    // values of the copy, matched by index. With Y values 5, 6, 7 and an abscissa holding 10, 20,
    // the copy gets X 10, 20, 0. The length follows the source's X values, and missing entries
    // become 0.
    if (abscissa) {
      x.clear();
      y.clear();
      const TSingleArray& ay = abscissa->YValues();
      for (size_t i = 0; i < v->XValues().size(); ++i) {
        x.push_back(i < ay.size() ? ay[i] : 0.f);
        y.push_back(i < v->YValues().size() ? v->YValues()[i] : 0.f);
      }
    }
    fSibling->AddStaticCopy(*v, x, y, abscissa ? abscissa->Caption() : std::string("t"));
  }
  fSibling->EndUpdate();
}

void TVarsListForm::miLaidOffAbscissaClick() {
  const auto sel = SelectedRowVars();
  if (sel.empty()) return;
  fSibling->BeginUpdate();
  // Only the topmost selected row is used. The view is fitted afterwards, since the horizontal
  // range is now that of another quantity.
  fSibling->SetAbscissa(sel.front());
  fSibling->SetFullView(false);
  fSibling->EndUpdate();
}

void TVarsListForm::miLaidTimeAsAbscissaClick() {
  fSibling->BeginUpdate();
  // No abscissa variable means that the curves are drawn over time.
  fSibling->SetAbscissa(nullptr);
  fSibling->SetFullView(false);
  fSibling->EndUpdate();
}

void TVarsListForm::miAutoUpdateClick() {
  const auto sel = SelectedRowVars();
  // Each variable is switched from its own state, so a mixed selection stays mixed with the roles
  // swapped. Switching off clears the curve, switching on adds the arrays.
  for (auto it = sel.rbegin(); it != sel.rend(); ++it) {
    IGraphVar* v = *it;
    const bool was = v->GetAutoUpdateArray();
    v->SetAutoUpdateArray(!was);
    if (was)
      v->ClearCurve();
    else
      v->AddXArrayYArray();
    miAutoUpdate->SetChecked(!was);
  }
  fSibling->Refresh();
}

void TVarsListForm::miLeftClick(TObject* Sender) {
  static const TAlign aligns[] = {alLeft, alRight, alTop, alBottom};
  const int tag = static_cast<TComponent*>(Sender)->Tag;
  // Tags count from 1 and the table from 0: tag 3 picks aligns[2], the top. Other tags are
  // ignored.
  if (tag >= 1 && tag <= 4) fSibling->SetAlign(aligns[tag - 1]);
}

void TVarsListForm::miHistogramModeClick() {
  const auto L = GetSelected2DPlotVars();
  if (L.empty()) return;
  fSibling->BeginUpdate();
  // Each variable flips its own mode, so a mixed selection is swapped and not made uniform.
  for (IGraphVar* v : L) v->SetHistogramMode(!v->HistogramMode());
  fSibling->EndUpdateCanvasOnly();
}

void TVarsListForm::miDisplayAllStepsClick() {
  const auto L = GetSelected2DPlotVars();
  if (L.empty()) return;
  fSibling->BeginUpdate();
  for (IGraphVar* v : L) {
    v->SetPlotAllValues(!v->PlotAllValues());
    // Only a variable with a results keeper has its plot output settings applied again after the
    // switch.
    if (v->ResultsKeeper()) v->ApplyPlotOutputSettings();
  }
  fSibling->EndUpdateCanvasOnly();
}

// Switching the mode on hides items and, outside the Russian interface, replaces captions.
// Switching it off only stores the flag; neither the items nor the texts are put back.
void TVarsListForm::SetDrillingMode(bool Value) {
  fDrillingMode = Value;
  if (!Value) return;
  for (TMenuItem* m : {miCopyVariablesAsStatic, miSeparator5, miLaidOffAbscissa, miLaidTimeAsAbscissa, miNorm})
    m->SetVisible(false);
  if (base::IsRussianInterface()) return;
  ListViewVars->ClearColumns();
  ListViewVars->AddColumn("Plots", 400);
  const std::pair<TMenuItem*, const char*> texts[] = {
      {miParameters, "Options..."}, {miEdit, "Edit..."}, {miDeleteSelected, "Delete"},
      {miCopyAsText, "Copy to clipboard"}, {miCopyAsExcelDiagram, "Copy to active MS Excel book"},
      {miCopyVariablesAsStatic, "Copy as static variables"}, {miDeleteAll, "Clear"}, {miSelectAll, "Select all"},
      {N5, "Hide/Show"}, {miHideSelected, "Hide selected"}, {miHideAll, "Hide all"},
      {miShowSelected, "Show selected"}, {miShowAll, "Show all"}, {N2, "Position"}, {miLeft, "Left"},
      {miRight, "Right"}, {miTop, "Top"}, {miBottom, "Bottom"}, {miSaveToFile, "Save to file"},
      {miLoadFromFile, "Load from file"}};
  for (const auto& [m, t] : texts) m->SetCaption(t);
  SaveDialog->Title = "Save to file";
  SaveDialog->Filter =
      "Text files (*.txt)|*.txt|Track irregularities (*.way)|*.way|Calculated variables file (*.tgr)|*.tgr|"
      "Comma-separated values (*.csv)|*.csv|Semi-comma-separated values (*.csv)|*.csv|Drawing eXchange Format "
      "(*.dxf)|*.dxf";
}

// ---------------------------------------------------------------- files

bool TVarsListForm::LoadFileByKind(const std::string& FileName, int FilterIndex) {
  // The extension decides first, and FilterIndex counts only when it is unknown. A .csv file
  // picked under an added filter is therefore still read as CSV. False means that no loader took
  // the file.
  IVarGraphWindow& w = *fSibling;
  switch (LoadFileKind(FileName)) {
    case 1: LoadVarsFromTXTfile(w, FileName); return true;
    case 2:
      // The conversion window when it is installed: Cancel loads nothing.
      DoReadRPCFile(w, FileName, [](TRPCReader& Reader) {
        // Without the question hook the answer is mrOk, so the file is read without asking.
        return RPCConversionQuestion ? RPCConversionQuestion(Reader) : int(mrOk);
      });
      return true;
    case 3: DoReadTwoColumnTextFile(w, FileName); return true;
    case 4: DoReadTwoColumnBinaryFile(w, FileName); return true;
    case 5: {
      std::string folder = base::ActiveModelFolder;
      if (!base::ActiveModelName.empty()) folder = (fs::path(folder) / base::ActiveModelName).string();
      DoReadIrregularityGroupFile(w, FileName, folder);
      return true;
    }
    case 6: LoadVarsFromCSVfile(w, FileName); return true;
    default: break;
  }
  // The dialog's first six filters are built in, so added ones start at 7: index 8 gives loader 1,
  // the second handler. Smaller indexes turn negative and match none.
  const int loader = FilterIndex - 7;
  if (loader >= 0 && loader < int(w.LoadFileHandlers.size()) && w.LoadFileHandlers[size_t(loader)].Load) {
    w.LoadFileHandlers[size_t(loader)].Load(w, FileName);
    return true;
  }
  return false;
}

// Dropped files are accepted by extension only. The index 0 passed on becomes loader -7, so added
// handlers are not tried.
bool TVarsListForm::AddVarsFromDrop(const std::string& aFileName) {
  if (LoadFileKind(aFileName) == 0) return false;
  LoadFileByKind(aFileName, 0);
  return true;
}

void TVarsListForm::miLoadFromFileClick() {
  const std::string saved = OpenDialog->Filter;
  // The added filters must follow the built-in ones in the order of LoadFileHandlers, because
  // LoadFileByKind turns the filter index back into a position in that list. The old text is
  // restored right after the dialog, or the entries would pile up with each opening.
  for (const auto& h : fSibling->LoadFileHandlers)
    OpenDialog->Filter += (OpenDialog->Filter.empty() ? "" : "|") + h.FilterName + "|" + h.Filter;
  const bool ok = OpenDialog->Execute();
  OpenDialog->Filter = saved;
  if (!ok) return;
  std::vector<std::string> files = OpenDialog->Files;
  if (files.empty() && !OpenDialog->FileName.empty()) files.push_back(OpenDialog->FileName);
  if (files.empty()) return;
  fSibling->BeginUpdate();
  // The batch must be closed even when a loader throws, or the window would stay in its updating
  // state. Files read before the failure remain, so the view is fitted for them before the
  // exception goes on.
  try {
    for (const std::string& f : files) LoadFileByKind(f, OpenDialog->FilterIndex);
  } catch (...) {
    fSibling->SetSomethingChanged();
    fSibling->SetFullView(false);
    fSibling->EndUpdate();
    throw;
  }
  fSibling->SetSomethingChanged();
  fSibling->SetFullView(false);
  fSibling->EndUpdate();
}

void TVarsListForm::miSaveToFileClick() {
  std::vector<IGraphVar*> vars;
  for (int i = 0; i < fSibling->Count(); ++i)
    if (IGraphVar* v = fSibling->GetVars(i); v->Selected() && !v->DoNotExport()) vars.push_back(v);
  if (!SaveDialog->Execute()) return;
  const int index = SaveDialog->FilterIndex;
  // The two CSV formats share one writer and differ in the separator: 4 uses a comma, 5 a
  // semicolon. They receive every variable with its flags, while the other formats get only the
  // selected, exportable ones through SaveVars.
  if (index == 4 || index == 5) {
    std::vector<TListedVariable> listed;
    for (int i = 0; i < fSibling->Count(); ++i) listed.push_back(Listed(*fSibling->GetVars(i)));
    TValuesFormat f;
    f.CommentPrefix = fSibling->CommentPrefix();
    f.ContactForcePlot = WDContactForcePlot;
    SaveVariablesValuesAsCSVText(listed, f, SaveDialog->FileName, index == 4 ? "," : ";");
    return;
  }
  fSibling->SaveVars(index, vars, SaveDialog->FileName);
}

// ---------------------------------------------------------------- playback

bool TVarsListForm::AddVariableToPlayList(IGraphVar* aVariable) {
  // True means only that a variable was given. It enters the play list just when it has plot
  // variables and a keeper with at least one record.
  if (!aVariable) return false;
  if (aVariable->PlotVarCount() > 0 && aVariable->ResultsKeeper() && aVariable->ResultsKeeper()->NRecords() >= 1)
    PlayVariables.push_back(aVariable);
  return true;
}

bool TVarsListForm::AddVariableToPlayList(int aVariableIndex) {
  if (aVariableIndex < 0 || aVariableIndex >= fSibling->Count()) return false;
  return AddVariableToPlayList(fSibling->GetVars(aVariableIndex));
}

// Hands Timer1 back to its other job, closing selection batches.
void TVarsListForm::StopPlayTimer() {
  Timer1->OnTimer = [this](TObject*) { Timer1Timer(); };
  Timer1->SetEnabled(false);
}

void TVarsListForm::miPlay2DVariableClick() {
  PlayVariables.clear();
  for (int i = 0; i < fSibling->Count(); ++i) {
    IGraphVar* v = fSibling->GetVars(i);
    if (!v->Selected() || !v->ResultsKeeper()) continue;
    PlayVariables.push_back(v);
    // The curve's present values are put aside because playback overwrites them; WMUser restores
    // them when the player closes.
    v->ResultsKeeper()->StoreCurrentValues(v->XValues(), v->YValues());
    v->ResultsKeeper()->SetFirstPlayRecord();
  }
  if (PlayVariables.empty()) return;
  Timer1->SetInterval(50);
  // Borrows the timer of the selection batches until StopPlayTimer gives it back. At 50 ms it
  // steps at most about 20 records a second.
  Timer1->OnTimer = [this](TObject*) { PlayTimerTimer(); };
  Timer1->SetEnabled(true);
  // The result of new is dropped and the next line uses PlayVarForm, so the form has to enter
  // itself there while it is constructed.
  if (!PlayVarForm) new TPlayVarForm(this);
  PlayVarForm->CallingForm = this;
  PlayVarForm->Timer1 = Timer1;
  PlayVarForm->SetSpeedTrack();
  PlayVarForm->SetStart();
  // The first variable's keeper sets the record count and the end time shown for all of them.
  TResultsKeeper* k = PlayVariables.front()->ResultsKeeper();
  PlayVarForm->SetNRecords(k->NRecords());
  PlayVarForm->SetAllTime(k->GetEndTime());
  // Its left edge at the mouse cursor, its bottom edge at the cursor's
  // height (within the screen).
  const TPoint c = Screen().CursorPos();
  // On a screen 1920 wide, a player 400 wide and a cursor at 1800 give 1520, so the right edge
  // stays visible. The outer max keeps the left edge on screen if the player is wider than the
  // screen.
  PlayVarForm->SetLeft(std::max(0, std::min(c.X, Screen().Width() - PlayVarForm->Width())));
  PlayVarForm->SetTop(std::max(0, c.Y - PlayVarForm->Height()));
  PlayVarForm->Show();
}

void TVarsListForm::PlayNextRecord(IGraphVar& Var) {
  TResultsKeeper* k = Var.ResultsKeeper();
  if (!k) return;
  // The buffers must have their size before the keeper fills them: one value per sub-variable in
  // histogram mode, else one per point of the curve. A negative count is taken as 0.
  const size_t n = Var.HistogramMode() ? size_t(std::max(0, Var.SubVarCount())) : Var.XValues().size();
  TSingleArray x(n), y(n);
  float t = 0;
  const int r = k->GetNextRecord(t, x, y);
  // The result -2 leaves the curve and the timer as they are. Any other negative result rewinds
  // this keeper and stops the timer, which ends the stepping for all played variables because they
  // share it.
  if (r == -2) return;
  if (r < 0) {
    k->SetFirstPlayRecord();
    StopPlayTimer();
    return;
  }
  Var.UpdateValues(x, y);
  if (PlayVarForm) {
    PlayVarForm->SetCurrentTime(t);
    // Record indexes count from 0, the player shows them from 1.
    PlayVarForm->SetCurrentRecord(k->IndexCurrentPlayRecord() + 1);
  }
}

void TVarsListForm::PlayTimerTimer() {
  fSibling->BeginUpdate();
  // Loops over a copy, so a change to the play list during a step does not upset the iteration.
  for (IGraphVar* v : std::vector<IGraphVar*>(PlayVariables)) PlayNextRecord(*v);
  fSibling->EndUpdateCanvasOnly();
}

void TVarsListForm::WMUser(int Code, intptr_t Param) {
  if (Code == PlayerClosed) {
    if (!PlayVarForm) return;
    // The pointer is dropped only if the player still belongs to this form; otherwise another list
    // is using it.
    if (PlayVarForm->CallingForm == this) PlayVarForm = nullptr;
    StopPlayTimer();
    if (PlayVariables.empty()) return;
    fSibling->BeginUpdate();
    for (IGraphVar* v : PlayVariables) {
      TResultsKeeper* k = v->ResultsKeeper();
      if (!k) continue;
      // Playback is undone for each keeper: it is rewound, sent to its end record, and the values
      // stored by miPlay2DVariableClick go back into the curve's arrays.
      k->SetFirstPlayRecord();
      k->SetEndFileRecord();
      k->ReStoreCurrentValues(v->XValues(), v->YValues());
    }
    while (fSibling->IsUpdated()) fSibling->EndUpdateCanvasOnly();
    // With the list empty, later record or time messages are dropped by the test below.
    PlayVariables.clear();
    return;
  }
  if ((Code != PlayerRecordChosen && Code != PlayerTimeChosen) || PlayVariables.empty()) return;
  fSibling->BeginUpdate();
  float last = 0;
  TResultsKeeper* handled = nullptr;
  for (IGraphVar* v : PlayVariables) {
    TResultsKeeper* k = v->ResultsKeeper();
    if (!k) continue;
    const size_t n = v->HistogramMode() ? size_t(std::max(0, v->SubVarCount())) : v->XValues().size();
    TSingleArray x(n), y(n);
    // Param is a record index in one message and a time in milliseconds in the other: 2500 looks
    // up the record for 2.5.
    const int index = Code == PlayerRecordChosen ? int(Param) : k->GetRecordIndexByTime(float(Param) / 1000.f);
    float t = 0;
    if (k->GetPlayRecordByIndex(index, t, x, y) < 0) continue;
    // The arrays only grow: a record of 12 values makes a curve of 10 points 12 long, and a
    // shorter one leaves the length alone.
    if (v->XValues().size() < x.size()) v->XValues().resize(x.size());
    if (v->YValues().size() < y.size()) v->YValues().resize(y.size());
    v->UpdateValues(x, y);
    last = t;
    handled = k;
  }
  // The player shows the time and record of the last variable that was updated; if none was, its
  // display stays as it is.
  if (PlayVarForm && handled) {
    PlayVarForm->SetCurrentTime(last);
    PlayVarForm->SetCurrentRecord(handled->IndexCurrentPlayRecord() + 1);
  }
  fSibling->EndUpdateCanvasOnly();
}

}  // namespace zq::results
