/*
 * Builds the curve editor window and keeps two views of the same curves in step: the drawing in
 * fGrWin and the rows in vsTree. Rows hold plain pointers to a curve and a node, and their texts
 * come from fTable, which edits the curve in its Current. A typical command copies the graph's
 * current curve in with TakeCurrent, lets the table work, hands Current back with GiveCurrent,
 * then rebuilds or repaints the rows. Where nodes are replaced, the rows and the graph window's
 * LastPoint, LastCurve and DraggedPoint must be renewed too. fUpdateSelection mutes the tree's
 * selection event while code changes the tree.
 */
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/variables/VarGraphs.h"

#include <algorithm>
#include <filesystem>

#include <QHeaderView>
#include <QStyle>
#include <QTreeView>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Icons.h"
#include "platform/ui/ImgList.h"

namespace zq::graphs {

using namespace ui;
using curvedata::TPointRow;
using curves::TCurve;
using curves::TCustomContinuum;

namespace {
// Least widths, in the order of the tree's columns; FitEditorPanel only raises them. Without the
// last column they add up to 410, more than the 380 the panel starts with, so the panel is widened
// while the form is being built.
constexpr int ColumnWidths[curvedata::PointColumnCount] = {70, 80, 80, 90, 90, 80};

TToolButton* ToolButton(TToolBar* Bar, const std::string& Name, const std::string& Hint, int Image,
                        TNotifyEvent Click) {
  TToolButton* b = Bar->AddToolButton(Name, Hint, tbsButton, Image);
  b->OnClick = std::move(Click);
  return b;
}

TMenuItem* MenuItem(TComponent* Owner, TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                    TNotifyEvent Click, const std::string& ShortCut = {}) {
  auto* m = new TMenuItem(Owner);
  m->SetName(Name);
  m->SetCaption(Caption);
  if (!ShortCut.empty()) m->SetShortCut(TextToShortCut(ShortCut));
  m->OnClick = std::move(Click);
  Parent->Add(m);
  return m;
}
}  // namespace

TCurveEditorFrm::TCurveEditorFrm(TComponent* Owner) : TForm(Owner) {
  SetName("CurveEditorFrm");
  SetCaption("Редактор кривых");
  SetClientSize(900, 520);
  KeyPreview = true;
  Position = poScreenCenter;

  PanelEditor = new TPanel(this);
  PanelEditor->SetName("PanelEditor");
  PanelEditor->SetParent(this);
  PanelEditor->SetAlign(alRight);
  PanelEditor->SetWidth(380);
  PanelEditor->SetBevelOuter(bvNone);
  Splitter1 = new TSplitter(this);
  Splitter1->SetParent(this);
  Splitter1->SetAlign(alRight);
  PanelGraphWin = new TPanel(this);
  PanelGraphWin->SetName("PanelGraphWin");
  PanelGraphWin->SetParent(this);
  PanelGraphWin->SetAlign(alClient);
  PanelGraphWin->SetBevelOuter(bvNone);

  ToolBar1 = new TToolBar(this);
  ToolBar1->SetName("ToolBar1");
  ToolBar1->SetParent(PanelEditor);
  ToolBar1->SetAlign(alTop);
  // A picture's position in this list is the image number passed to the tool buttons: 0 is
  // "list-add", 3 "document-open" and 6, on tbDeriv, "transform-rotate". A picture put in the
  // middle shifts the numbers after it.
  auto* icons = new TImageList(this, 16, 16);
  // Add a node at the end, insert one above the focused row, delete.
  AddIconPictures(*icons, {"list-add", "arrow-up", "edit-delete", "document-open", "document-save", "edit-paste",
                           "transform-rotate"});
  ToolBar1->SetImages(icons);
  tbAddPoint = ToolButton(ToolBar1, "tbAddPoint", "Добавить новую точку", 0, [this](TObject* s) { AddPointClick(s); });
  tbInsertPoint =
      ToolButton(ToolBar1, "tbInsertPoint", "Вставить новую точку", 1, [this](TObject* s) { InsertPointClick(s); });
  tbDeletePoint = ToolButton(ToolBar1, "tbDeletePoint", "Удалить выделеные точки или кривую (Ctrl+Del)", 2,
                             [this](TObject* s) { DeletePointClick(s); });
  CurveTypeComboBox = new TComboBox(this);
  CurveTypeComboBox->SetName("CurveTypeComboBox");
  CurveTypeComboBox->SetStyle(csDropDownList);
  CurveTypeComboBox->SetWidth(130);
  CurveTypeComboBox->OnSelect = [this](TObject* s) { CurveTypeComboBoxClick(s); };
  ToolBar1->AddControl(CurveTypeComboBox);
  tbOpenCurve = ToolButton(ToolBar1, "tbOpenCurve", "Прочитать из файла", 3, [this](TObject* s) { tbOpenCurveClick(s); });
  tbSaveCurve = ToolButton(ToolBar1, "tbSaveCurve", "Записать в файл", 4, [this](TObject* s) { tbSaveCurveClick(s); });
  tbPaste = ToolButton(ToolBar1, "tbPaste", "Вставить из буфера", 5, [this](TObject* s) { tbPasteClick(s); });
  pmDeriv = new TPopupMenu(this);
  pmDeriv->SetName("pmDeriv");
  miTransform = MenuItem(this, pmDeriv->Items(), "miTransform", "Поворот, сдвиг, отражение",
                         [this](TObject* s) { tbTransClick(s); });
  miDeriv = MenuItem(this, pmDeriv->Items(), "miDeriv", "1-ая производная", [this](TObject* s) { miDerivClick(s); });
  // The four graph commands share one handler, which tells them apart by Tag.
  miDeriv->Tag = 1;
  miDeriv2 = MenuItem(this, pmDeriv->Items(), "miDeriv2", "2-ая производная", [this](TObject* s) { miDerivClick(s); });
  miDeriv2->Tag = 2;
  miCurvature = MenuItem(this, pmDeriv->Items(), "miCurvature", "Кривизна", [this](TObject* s) { miDerivClick(s); });
  miCurvature->Tag = 3;
  miCurvature2 =
      MenuItem(this, pmDeriv->Items(), "miCurvature2", "Сглаженная кривизна", [this](TObject* s) { miDerivClick(s); });
  miCurvature2->Tag = 4;
  pmDeriv->OnPopup = [this](TObject* s) { tlbDerivClick(s); };
  tbDeriv = ToolBar1->AddToolButton("tbDeriv", "Инструменты", tbsDropDown, 6);
  tbDeriv->DropdownMenu = pmDeriv;

  PanelButtons = new TPanel(this);
  PanelButtons->SetName("PanelButtons");
  PanelButtons->SetParent(PanelEditor);
  PanelButtons->SetAlign(alBottom);
  PanelButtons->SetHeight(36);
  PanelButtons->SetBevelOuter(bvNone);
  btnAccept = new TButton(this);
  btnAccept->SetName("btnAccept");
  btnAccept->SetParent(PanelButtons);
  btnAccept->SetCaption("Применить");
  btnAccept->SetBounds(190, 6, 90, 24);
  btnAccept->ModalResult = mrOk;
  btnCancel = new TButton(this);
  btnCancel->SetName("btnCancel");
  btnCancel->SetParent(PanelButtons);
  btnCancel->SetCaption("Отменить");
  btnCancel->SetBounds(286, 6, 90, 24);
  btnCancel->ModalResult = mrCancel;
  btnCancel->Cancel = true;
  btnCancel->OnClick = [this](TObject*) {
    // Without a modal run the button closes the editor.
    if (!Modal()) Close();
  };

  vsTree = new TTreeGrid(this);
  vsTree->SetName("vsTree");
  vsTree->SetParent(PanelEditor);
  vsTree->SetAlign(alClient);
  vsTree->SetColumns({"N", "X", "Y", "Тип", "Сглаживание", "Длина"});
  for (int c = 0; c < curvedata::PointColumnCount; ++c) vsTree->SetColumnWidth(c, ColumnWidths[c]);
  vsTree->SetColumnVisible(curvedata::pcLength, false);
  // fTable does not exist yet, so this call fits only the headers and the least widths.
  // SetCurveSet, further down, fits again with the names of the kinds.
  FitEditorPanel();
  vsTree->OnEditing = [this](TTreeGridNode* n, int col) { return n && fTable->CanEdit(RowOf(n), col); };
  vsTree->OnGetPickList = [this](TTreeGridNode*, int col) { return fTable->CellChoices(col); };
  vsTree->OnNewText = [this](TTreeGridNode* n, int col, const std::string& t) { CellEdited(n, col, t); };
  // Focusing any row makes its curve the current one and that curve's own row the RootNode; the
  // tree has just two levels, so one step up is enough. Losing the focus changes neither.
  vsTree->OnFocusChanged = [this](TTreeGridNode* n, int) {
    if (!n) return;
    RootNode = n->Parent() ? n->Parent() : n;
    fGrWin->SetContinuum(RowOf(n).Curve);
    UpdateCurveComboBox();
  };
  vsTree->OnSelectionChange = [this](TTreeGridNode* n, bool selected) {
    // Must come before the row's pointers are used: DeletePointClick and the kind changes free or
    // replace nodes while their rows still stand, and r.Node would then point to a dead object.
    if (fUpdateSelection) return;
    const TPointRow r = RowOf(n);
    if (r.IsCurveRow()) return;
    r.Node->SetSelected(selected);
    // Off and on again restarts the 100 ms wait, so selecting fifty rows in one go ends in one
    // redraw instead of fifty. The node's own flag is set at once, without waiting.
    TimerUpdateSelect->SetEnabled(false);
    TimerUpdateSelect->SetEnabled(true);
  };
  vsTree->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) { TreeKeyDown(Key, Shift); };
  vsTree->OnExit = [this](TObject*) { fGrWin->Refresh(); };

  puTree = new TPopupMenu(this);
  puTree->SetName("puTree");
  TMenuItem* items = puTree->Items();
  miAddPoint = MenuItem(this, items, "miAddPoint", "Добавить новую точку", [this](TObject* s) { AddPointClick(s); });
  miInsertPoint =
      MenuItem(this, items, "miInsertPoint", "Вставить новую точку", [this](TObject* s) { InsertPointClick(s); });
  miDeletePoint = MenuItem(this, items, "miDeletePoint", "Удалить выделенные точки",
                           [this](TObject* s) { DeletePointClick(s); }, "Shift+Del");
  miOpenFile = MenuItem(this, items, "miOpenFile", "Прочитать из файла", [this](TObject* s) { tbOpenCurveClick(s); });
  miSaveFile = MenuItem(this, items, "miSaveFile", "Записать в файл", [this](TObject* s) { tbSaveCurveClick(s); });
  miPaste = MenuItem(this, items, "miPaste", "Вставить из буфера", [this](TObject* s) { tbPasteClick(s); });
  miCopy = MenuItem(this, items, "miCopy", "Копировать в буфер", [this](TObject* s) { miCopyClick(s); });
  miAddCurve = MenuItem(this, items, "miAddCurve", "Добавить новую кривую", [this](TObject* s) { AddCurveClick(s); });
  miAddCurve->SetVisible(false);
  miCopyCurve = MenuItem(this, items, "miCopyCurve", "Создать копию кривой", [this](TObject* s) { CopyCurveClick(s); });
  miSelectAll = MenuItem(this, items, "miSelectAll", "Выделить все", [this](TObject* s) { SelectAllClick(s); }, "Ctrl+A");
  miExample = MenuItem(this, items, "miExample", "Использовать как образец", [this](TObject* s) { ExampleClick(s); });
  miDeleteExample =
      MenuItem(this, items, "miDeleteExample", "Удалить образец", [this](TObject* s) { DeleteExampleClick(s); });
  puTree->OnPopup = [this](TObject*) { miDeleteExample->SetEnabled(fGrWin->ExampleContinuums->Count() > 0); };
  vsTree->SetPopupMenu(puTree);

  TimerUpdateSelect = new TTimer(this);
  TimerUpdateSelect->SetEnabled(false);
  TimerUpdateSelect->SetInterval(100);
  TimerUpdateSelect->OnTimer = [this](TObject* s) { TimerUpdateSelectTimer(s); };

  fGrWin = new TCurveEditorGraphs(this);
  fGrWin->ExportGraphField(PanelGraphWin);
  fGrWin->SetOfsTop(20);
  fGrWin->SetOfsBottom(20);
  fGrWin->SetOfsLeft(20);
  fGrWin->SetOfsRight(20);
  fGrWin->SetFunctionOnly(true);
  // The table is made over the graph window's own list, so it can only follow fGrWin. The handlers
  // set above use both, but not before they are fired.
  fTable = std::make_unique<curvedata::TCurvePointTable>(*fGrWin->Continuums);
  fTable->OnChanged = [this] { fGrWin->ContinuumsChanged(this); };
  SetCurveSet(fTable->CurveSet());
  // A display text, not a path, until a file is loaded or saved; NewPlot tells the two cases
  // apart.
  PlotName = base::LocalisedStrings(750);

  OnShow = [this](TObject* s) { FormShow(s); };
  OnClose = [this](TObject* s, TCloseAction& a) { FormClose(s, a); };
}

TCurveEditorFrm::~TCurveEditorFrm() {
  TimerUpdateSelect->SetEnabled(false);
  if (OnDestroyWindow) OnDestroyWindow(this);
  fGrWin->HostForm = nullptr;
  // The graph windows go with the editor; their last event must not reach
  // the editor's events, which are gone by then.
  for (TZQVarGraphs* w : {fDerivativeWindow, fSmoothnessWindow})
    if (w) {
      if (OnDestroyGraphWindowExternal) OnDestroyGraphWindowExternal(w);
      w->OnDestroyVarGrWin = nullptr;
    }
  fDerivativeWindow = fSmoothnessWindow = nullptr;
  // fTable is destroyed right after this body, before the TForm part, and these handlers reach the
  // table and the curves. They are detached first, so that clearing the rows cannot run them.
  vsTree->OnSelectionChange = nullptr;
  vsTree->OnFocusChanged = nullptr;
  vsTree->Clear();
}

// ---- properties ----------------------------------------------------------------------

void TCurveEditorFrm::SetCurveSet(curves::TCurveSet Value) {
  // The table takes the set first, because the names offered below and the choices in the cells
  // depend on it. With no allowed kind the combo box has no selection (-1). The panel is fitted
  // again, as the new names may be longer.
  fTable->SetCurveSet(Value);
  CurveTypeComboBox->Items().Clear();
  for (const std::string& name : fTable->AllowedKindNames()) CurveTypeComboBox->Items().Add(name);
  CurveTypeComboBox->SetItemIndex(CurveTypeComboBox->Items().Count() > 0 ? 0 : -1);
  FitEditorPanel();
}

void TCurveEditorFrm::SetMultiCurves(bool Value) {
  fMultiCurves = Value;
  miAddCurve->SetVisible(Value);
}

void TCurveEditorFrm::SetLengthVisible(bool Value) {
  fLengthVisible = Value;
  vsTree->SetColumnVisible(curvedata::pcLength, Value);
  // The shown column adds its width to the sum, so the panel may grow. Hiding it again does not
  // shrink the panel.
  FitEditorPanel();
}

// Takes for each column the larger of its least width and its header, adds up the visible ones and
// widens the panel if they do not fit. With columns of 410, a frame of 1 and a scroll bar of 16,
// need is 410 + 2 + 16 = 428; a panel of 380 and the window then both grow by 48.
void TCurveEditorFrm::FitEditorPanel() {
  QTreeView* v = vsTree->View();
  int widths[curvedata::PointColumnCount];
  for (int c = 0; c < curvedata::PointColumnCount; ++c)
    widths[c] = std::max(ColumnWidths[c], v->header()->sectionSizeHint(c));
  // The kind and smoothness cells show their longest name whole (a cell's
  // text keeps a focus-frame margin plus one pixel on either side).
  if (fTable) {
    // With a focus margin of 2 this is 2 * (2 + 1) = 6, and 2 more are added below, so a name 100
    // pixels wide asks for 108. A column that is already wider keeps its width.
    const int margin = 2 * (v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1);
    for (int c : {int(curvedata::pcKind), int(curvedata::pcSmooth)}) {
      for (const std::string& name : fTable->CellChoices(c))
        widths[c] = std::max(widths[c], v->fontMetrics().horizontalAdvance(QString::fromStdString(name)) + margin + 2);
      if (v->columnWidth(c) < widths[c]) vsTree->SetColumnWidth(c, widths[c]);
    }
  }
  int columns = 0;
  for (int c = 0; c < curvedata::PointColumnCount; ++c)
    if (!v->isColumnHidden(c)) columns += widths[c];
  const int need = columns + 2 * v->frameWidth() + v->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, v);
  // The panel only grows, so repeated calls settle: once it is 428 wide, the same columns change
  // nothing.
  if (PanelEditor->Width() >= need) return;
  // The window widens with the panel, so the plot keeps its room.
  const int more = need - PanelEditor->Width();
  SetClientWidth(ClientWidth() + more);
  PanelEditor->SetWidth(need);
}

// ---- the callers' protocol -----------------------------------------------------------

void TCurveEditorFrm::EditContinuum(const TCustomContinuum& aContinuum) {
  // The editor works on a copy in its own list, and the caller's curve is left alone. The copy is
  // made current before RefreshTree, which builds no rows without a current curve.
  TCustomContinuum* c = fGrWin->Continuums->AddNew();
  fGrWin->SetContinuum(c);
  c->Assign(aContinuum);
  // An empty curve gets one line node at the origin, so there is a row to edit and a point to
  // show.
  if (c->Count() == 0) c->Add(new curves::TLine(0.0, 0.0));
  RefreshTree();
  UpdateSelection();
  fGrWin->Refresh();
  if (c->Count() > 0) fGrWin->SetFullView();
  c->SetModified(false);
  fGrWin->SetModified(false);
  // The history starts at the curve handed in: undo never goes behind it.
  fGrWin->ResetUndoList();
}

void TCurveEditorFrm::EditContinuumList(const curves::TContinuumList& aContinuumList) {
  fGrWin->Continuums->Assign(aContinuumList);
  // An empty list gets one empty curve, so that GetItem(0) below has something to return. Here the
  // first curve becomes current, while LoadFile takes the last.
  if (fGrWin->Continuums->Count() == 0) fGrWin->Continuums->AddNew();
  fGrWin->SetContinuum(fGrWin->Continuums->GetItem(0));
  RefreshTree();
  UpdateSelection();
  fGrWin->Refresh();
  // A curve without nodes has no extent to fit the view to.
  if (fGrWin->Continuum() && fGrWin->Continuum()->Count() > 0) fGrWin->SetFullView();
  // The flags are not cleared: the copied curves count as changed, and
  // closing without "Применить" asks whether to save them.
  fGrWin->SetModified(true);
  fGrWin->ResetUndoList();
}

bool TCurveEditorFrm::SaveCurveFile(const std::string& FileName) {
  // Name, caption and flags change only after the write has succeeded. LoadFile relies on this: a
  // failed save leaves the modified flag set, and the load stops.
  if (fGrWin->Continuums->WriteToFile(FileName)) {
    PlotName = FileName;
    NewPlot = false;
    SetCaption(std::filesystem::path(FileName).filename().string() + " - " + base::LocalisedStrings(751));
    for (TCustomContinuum* c : *fGrWin->Continuums) c->SetModified(false);
    fGrWin->SetModified(false);
    return true;
  }
  base::ProgramMessageDlg("The curves cannot be written to " + FileName, platform::mtError, {platform::mbOK}, 0);
  return false;
}

// ---- the tree ------------------------------------------------------------------------

TPointRow TCurveEditorFrm::RowOf(const TTreeGridNode* Node) const {
  // A null node, such as a missing focus, gives a row with neither curve nor node. The casts hold
  // because rows are given exactly these two pointer types; a null Data2 marks a curve row.
  if (!Node) return {};
  return {static_cast<TCustomContinuum*>(Node->Data), static_cast<TCurve*>(Node->Data2)};
}

TTreeGridNode* TCurveEditorFrm::FindRow(const TCustomContinuum* Curve, const TCurve* Node) const {
  for (TTreeGridNode* n : vsTree->AllNodes())
    if (n->Data == Curve && n->Data2 == Node) return n;
  return nullptr;
}

void TCurveEditorFrm::FillRow(TTreeGridNode* Row) {
  const TPointRow r = RowOf(Row);
  for (int c = 0; c < curvedata::PointColumnCount; ++c) vsTree->SetText(Row, c, fTable->CellText(r, c));
}

TTreeGridNode* TCurveEditorFrm::AddRow(TTreeGridNode* Parent, TCustomContinuum* Curve, TCurve* Node) {
  TTreeGridNode* n = vsTree->AddChild(Parent);
  // Both pointers must be set before FillRow, which finds the cell texts through them. A null
  // Parent makes a top-level row, as curve rows need.
  n->Data = Curve;
  n->Data2 = Node;
  FillRow(n);
  return n;
}

void TCurveEditorFrm::RefreshTree() {
  TakeCurrent();
  vsTree->BeginUpdate();
  vsTree->Clear();
  RootNode = nullptr;
  // Without a current curve the rows would name curves that are gone.
  if (fTable->Current) {
    // A curve's row comes before the rows of its nodes, so RootNode is the right parent for the
    // nodes that follow. After the loop it is the last curve's row, whichever curve is current.
    for (const TPointRow& r : fTable->Rows()) {
      if (r.IsCurveRow())
        RootNode = AddRow(nullptr, r.Curve, nullptr);
      else
        AddRow(RootNode, r.Curve, r.Node);
    }
    // A focus event raised while the rows are built would move the graph's current curve; this
    // puts back the one taken at the start.
    GiveCurrent();
  }
  vsTree->FullExpand();
  vsTree->EndUpdate();
}

void TCurveEditorFrm::RefreshAll() {
  // The rows must exist before the selection can be marked on them. New rows carry no selection of
  // their own; it is read back from the nodes.
  RefreshTree();
  UpdateSelection();
  fGrWin->SetFullView();
}

void TCurveEditorFrm::RepaintTree() {
  // Renews texts only. The rows must still point to living objects; after nodes were replaced,
  // RefreshTree is needed instead.
  for (TTreeGridNode* n : vsTree->AllNodes()) FillRow(n);
}

void TCurveEditorFrm::UpdateSelection() {
  // The nodes' Selected flags are the master copy. Unmuted, ClearSelection would report the rows
  // as deselected, and the handler would wipe the very flags the loop below reads.
  fUpdateSelection = true;
  vsTree->BeginUpdate();
  vsTree->ClearSelection();
  for (TTreeGridNode* n : vsTree->AllNodes()) {
    const TPointRow r = RowOf(n);
    if (!r.IsCurveRow() && r.Node->Selected()) vsTree->SetSelected(n, true);
  }
  vsTree->EndUpdate();
  fUpdateSelection = false;
  UpdateCurveComboBox();
}

void TCurveEditorFrm::UpdateCurveComboBox() {
  const int i = fTable->ComboIndexForSelection(CurveTypeComboBox->ItemIndex());
  if (i != CurveTypeComboBox->ItemIndex()) CurveTypeComboBox->SetItemIndex(i);
}

void TCurveEditorFrm::TimerUpdateSelectTimer(TObject*) {
  // Switched off first, so that it runs once for each burst of selection changes. This is the
  // delayed half of OnSelectionChange.
  TimerUpdateSelect->SetEnabled(false);
  fGrWin->Refresh();
  UpdateCurveComboBox();
}

void TCurveEditorFrm::CellEdited(TTreeGridNode* Row, int Column, const std::string& Text) {
  const TPointRow r = RowOf(Row);
  if (!r.Curve) return;
  // The rows may be built again below: keep what names the next one.
  const bool nodeRow = Row->Parent() != nullptr;
  TCustomContinuum* curve = r.Curve;
  // The position among the rows of the same parent. Row itself must not be used after a rebuild,
  // so the next row is found by curve and position.
  const int at = Row->Index();
  const curvedata::TCellEdit result = fTable->SetCellText(r, Column, Text);
  if (Column == curvedata::pcKind && result == curvedata::TCellEdit::Changed) {
    // Converted nodes are new objects: the rows are built again.
    fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
    // RefreshTree clears rows whose nodes are already gone, so their selection events have to be
    // ignored.
    fUpdateSelection = true;
    RefreshTree();
    fUpdateSelection = false;
    UpdateSelection();
  } else {
    RepaintTree();
  }
  fGrWin->Refresh();
  // The focus moves on to the next row of the same level.
  const int next = at + 1;
  // Of three nodes, an edit in the one at index 1 moves the focus to index 2. After an edit in the
  // last one, next is 3 and equals the count, so no target is set and the focus is not moved.
  TTreeGridNode* target = nullptr;
  if (nodeRow) {
    TTreeGridNode* p = FindRow(curve, nullptr);
    if (p && next < p->Count()) target = p->Child(next);
  } else if (next < vsTree->Count()) {
    target = vsTree->Root(next);
  }
  if (target) vsTree->SetFocusedCell(target, Column);
}

// ---- commands ------------------------------------------------------------------------

void TCurveEditorFrm::AddPointClick(TObject*) {
  TakeCurrent();
  const bool hadCurve = fTable->Current != nullptr;
  TCurve* node = fTable->AddNode();
  GiveCurrent();
  // Without a curve, AddNode has to provide one, and RootNode may also belong to a different
  // curve. The row is looked up again and, if the tree has none yet, added, so the new node lands
  // under its own curve.
  if (!hadCurve || !RootNode || RootNode->Data != fTable->Current)
    RootNode = FindRow(fTable->Current, nullptr);
  if (!RootNode) RootNode = AddRow(nullptr, fTable->Current, nullptr);
  TTreeGridNode* row = AddRow(RootNode, fTable->Current, node);
  vsTree->FullExpand();
  vsTree->ScrollIntoView(row);
  fGrWin->Refresh();
  // The X cell opens at once, so the user can type the coordinate of the new node straight away.
  vsTree->EditCell(row, curvedata::pcX);
}

void TCurveEditorFrm::InsertPointClick(TObject*) {
  TTreeGridNode* focused = vsTree->FocusedNode();
  if (!focused) return;
  const TPointRow r = RowOf(focused);
  if (r.IsCurveRow()) return;
  TakeCurrent();
  TCurve* node = fTable->InsertNode(r);
  GiveCurrent();
  // No node was inserted, so the tree must not get a row either.
  if (!node) return;
  TTreeGridNode* row = vsTree->InsertBefore(focused);
  row->Data = r.Curve;
  row->Data2 = node;
  // Fills the new row, which has pointers but no texts yet, and renews the rows after it.
  RepaintTree();
  fGrWin->Refresh();
}

void TCurveEditorFrm::DeletePointClick(TObject*) {
  // While a cell is being edited, the delete command must not take away the row under the cell
  // editor.
  if (vsTree->IsEditing()) return;
  fUpdateSelection = true;
  std::vector<TTreeGridNode*> selected = vsTree->SelectedNodes();
  std::vector<TPointRow> rows;
  // The rows are noted before the table deletes anything. Afterwards the pointers in the selected
  // tree nodes may be dead, and the code below uses only the tree nodes themselves.
  for (TTreeGridNode* n : selected) rows.push_back(RowOf(n));
  TakeCurrent();
  bool curveRemoved = false;
  const bool deleted = fTable->DeleteRows(rows, &curveRemoved);
  if (curveRemoved) fGrWin->SetModified(true);
  GiveCurrent();
  // Node rows first, then curve rows (which take their children along).
  std::stable_partition(selected.begin(), selected.end(), [](TTreeGridNode* n) { return n->Parent() != nullptr; });
  // With curve A, its node a1 and node b2 of another curve selected, the order is a1, b2, A: a1 is
  // skipped because its parent goes too, b2 is deleted, then A takes a1 along. If A went first, a1
  // would be read after it had been freed.
  for (TTreeGridNode* n : selected) {
    TTreeGridNode* parent = n->Parent();
    const bool parentGoes = parent && std::find(selected.begin(), selected.end(), parent) != selected.end();
    if (!parentGoes) vsTree->DeleteNode(n);
  }
  // RootNode may have been deleted by now, so its address is only compared, not followed. A new
  // one is then looked up for the current curve.
  if (RootNode && std::find(selected.begin(), selected.end(), RootNode) != selected.end()) RootNode = nullptr;
  if (!RootNode && fTable->Current) RootNode = FindRow(fTable->Current, nullptr);
  fUpdateSelection = false;
  if (deleted) {
    RepaintTree();
    fGrWin->LastPoint = fGrWin->LastCurve = fGrWin->DraggedPoint = nullptr;
  }
  fGrWin->Refresh();
}

void TCurveEditorFrm::AddCurveClick(TObject*) {
  TCustomContinuum* c = fTable->NewCurve();
  GiveCurrent();
  // The new curve's row becomes RootNode, the parent under which AddPointClick puts nodes as long
  // as this curve is current.
  RootNode = AddRow(nullptr, c, nullptr);
}

void TCurveEditorFrm::CopyCurveClick(TObject*) {
  TakeCurrent();
  if (!fTable->CopyCurve()) return;
  RefreshAll();
}

void TCurveEditorFrm::SelectAllClick(TObject*) {
  fTable->SelectAll();
  // The table has already flagged the nodes, so the event is muted while the rows are marked. The
  // timer is then not started either, and the combo box and the drawing are updated directly
  // below.
  fUpdateSelection = true;
  for (TTreeGridNode* n : vsTree->AllNodes()) vsTree->SetSelected(n, true);
  fUpdateSelection = false;
  UpdateCurveComboBox();
  fGrWin->Refresh();
}

void TCurveEditorFrm::ExampleClick(TObject*) {
  if (!fGrWin->Continuum()) return;
  fGrWin->SetExample(*fGrWin->Continuum());
  fGrWin->Refresh();
}

void TCurveEditorFrm::DeleteExampleClick(TObject*) {
  fGrWin->ExampleContinuums->Clear();
  fGrWin->Refresh();
}

void TCurveEditorFrm::CurveTypeComboBoxClick(TObject*) {
  const int i = CurveTypeComboBox->ItemIndex();
  // No selection gives -1, which ApplyKind turns into kind 0.
  const int kind = i >= 0 ? curvedata::TCurvePointTable::KindOfName(CurveTypeComboBox->Items()[i]) : -1;
  ApplyKind(kind);
}

void TCurveEditorFrm::ApplyKind(int Kind) {
  // Kinds run from 0 to 4; any other value, such as -1 or 7, counts as 0.
  if (Kind < 0 || Kind > 4) Kind = 0;
  fGrWin->LastCurveType = Kind;
  // Passed by address, so the table can put in the object that replaces the hovered one when it is
  // converted. LastCurve then stays valid, while the two point pointers are simply dropped.
  TCurve* hovered = fGrWin->LastCurve;
  const bool changed = fTable->ApplyKind(Kind, &hovered);
  if (changed) {
    fGrWin->LastCurve = hovered;
    fGrWin->LastPoint = fGrWin->DraggedPoint = nullptr;
  }
  // Muted during the rebuild, because the old rows may still name converted nodes. UpdateSelection
  // then restores the selection from the new nodes.
  fUpdateSelection = true;
  RefreshTree();
  fUpdateSelection = false;
  UpdateSelection();
  fGrWin->Refresh();
}

// ---- keys, showing and closing -------------------------------------------------------

void TCurveEditorFrm::TreeKeyDown(uint16_t& Key, TShiftState Shift) {
  TTreeGridNode* focused = vsTree->FocusedNode();
  const int column = vsTree->FocusedColumn();
  if (vsTree->IsEditing()) return;
  // Setting Key to 0 marks the key as used up. Shift+Ins is tested before plain Ins, so it pastes
  // instead of adding a point; Ctrl+Ins matches neither branch and is passed on.
  if (Key == VK_RETURN && focused) {
    vsTree->EditCell(focused, column);
    Key = 0;
  } else if (Key == VK_INSERT && Shift.Contains(ssShift)) {
    tbPasteClick(this);
    Key = 0;
  } else if (Key == VK_INSERT && !Shift.Contains(ssCtrl)) {
    AddPointClick(this);
    Key = 0;
  } else if (Key == VK_DELETE && Shift.Contains(ssCtrl)) {
    DeletePointClick(this);
    Key = 0;
  } else if (Key >= '0' && Key <= '9' && focused && (column == curvedata::pcX || column == curvedata::pcY) &&
             Shift.Empty()) {
    const TPointRow r = RowOf(focused);
    if (r.IsCurveRow()) return;
    // The typed digit replaces the cell's value and the editor opens on it: key code 55 is the
    // character '7', so the cell starts as "7". On a curve row the key is left alone.
    fTable->SetCellText(r, column, std::string(1, char(Key)));
    FillRow(focused);
    fGrWin->Refresh();
    vsTree->EditCell(focused, column);
    Key = 0;
  }
}

bool TCurveEditorFrm::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  // During a cell edit Ctrl+Z is left to the base class, so it does not undo a curve change. With
  // Shift held as well it means redo.
  if (Key == 'Z' && Shift.Contains(ssCtrl) && !vsTree->IsEditing()) {
    if (Shift.Contains(ssShift))
      fGrWin->tbRedoClick(this);
    else
      fGrWin->tbUndoClick(this);
    Key = 0;
    return true;
  }
  return TForm::DoKeyDown(Key, Shift);
}

void TCurveEditorFrm::FormShow(TObject*) {
  // Only a modal run has a caller waiting for a result, so otherwise the accept button is hidden
  // and the other button gets a different caption.
  if (Modal()) return;
  btnAccept->SetVisible(false);
  btnCancel->SetCaption(base::LocalisedStrings(1930));
}

void TCurveEditorFrm::FormClose(TObject*, TCloseAction& Action) {
  TimerUpdateSelect->SetEnabled(false);
  // After "Применить" the caller takes the curves over, so nothing is asked. Closing in any other
  // way with changes brings up the question.
  if (fGrWin->Modified() && ModalResult() != mrOk) {
    std::string text = base::LocalisedStrings(756);
    // If the text cannot be formatted, it is shown as it stands, so the question is still asked.
    try {
      text = Format(text, {"\"" + PlotName + "\""});
    } catch (const std::exception&) {
    }
    const int a = base::ProgramMessageDlg(text, platform::mtConfirmation,
                                          {platform::mbYes, platform::mbNo, platform::mbCancel}, 0);
    if (a == mrYes) {
      if (NewPlot)
        SaveStep(false);
      else
        SaveCurveFile(PlotName);
      SetModalResult(mrOk);
    } else if (a == mrNo) {
      fGrWin->SetModified(false);
      SetModalResult(mrCancel);
    } else {
      // Neither yes nor no: caNone keeps the editor open with its curves and modified flag as they
      // were. The timer starts again with the next selection change.
      Action = caNone;
      return;
    }
  }
  Action = caFree;
  if (OnDestroyWindow) OnDestroyWindow(this);
}

}  // namespace zq::graphs
