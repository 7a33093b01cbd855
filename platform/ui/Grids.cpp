/*
 * Implements a string grid on top of a QTableWidget, which holds the texts, sizes and current
 * cell, while the grid keeps the options, the fixed counts and a parallel table of object
 * pointers. Moves of the current cell pass through the selection model, which can refuse them
 * after asking SelectCell. Typed text runs from the delegate's editor through SetEditText into
 * SetCells, and OnEditDone follows once a committed editor has closed. While the grid itself
 * resizes the table or writes items it raises fByCode, so that side effects on the selection are
 * not put to SelectCell. The grid's methods take the column first, Qt's take the row first.
 */
#include "platform/ui/Grids.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <algorithm>

#include "platform/ui/Internal.h"

namespace zq::ui {

// The selection model and the delegate belong to the grid's table and may
// outlive the grid object while the table is being destroyed: the grid's
// destructor cuts their reach (fGrid becomes null), and neither touches the
// grid afterwards.
class TGridSelectionModel : public QItemSelectionModel {
 public:
  TGridSelectionModel(QAbstractItemModel* Model, TStringGrid* Grid) : QItemSelectionModel(Model), fGrid(Grid) {}
  TStringGrid* fGrid;

  // Drops a move to a fixed cell or one that SelectCell refuses, leaving the current cell as it
  // was. FocusCell does not raise fByCode, so moves made through SetCol and SetRow are checked
  // here as well.
  void setCurrentIndex(const QModelIndex& index, QItemSelectionModel::SelectionFlags command) override {
    // A request for the cell that is already current skips the question, so OnSelectCell does not
    // run again for it.
    if (fGrid && !fGrid->fByCode && index.isValid() && index != currentIndex()) {
      if (index.row() < fGrid->fFixedRows || index.column() < fGrid->fFixedCols) return;
      if (!fGrid->SelectCell(index.column(), index.row())) return;
    }
    QItemSelectionModel::setCurrentIndex(index, command);
  }
  // The view may ask for a selection after its move was turned down. With (1, 1) current and (2,
  // 2) refused, a selection of (2, 2) alone lacks the current cell and is dropped, so highlight
  // and current cell stay together.
  void select(const QItemSelection& selection, QItemSelectionModel::SelectionFlags command) override {
    // A selection that leaves out the current cell was refused.
    if (fGrid && !fGrid->fByCode && !selection.isEmpty() && currentIndex().isValid() &&
        !selection.contains(currentIndex()))
      return;
    QItemSelectionModel::select(selection, command);
  }
  using QItemSelectionModel::select;
};

// Creates the in-place editor, carries its text to the grid and lets OnDrawCell paint over the
// standard cell. Its state is mutable because Qt declares the overridden editor methods const.
class TGridDelegate : public QStyledItemDelegate {
 public:
  TGridDelegate(TStringGrid* Grid, QObject* Parent) : QStyledItemDelegate(Parent), fGrid(Grid) {}
  TStringGrid* fGrid;
  // Becomes null by itself when Qt deletes the editor; EditorMode relies on that.
  mutable QPointer<QLineEdit> Editor;
  // The cell and text of the last commit, handed to OnEditDone once the
  // editor has closed.
  mutable bool Committed = false;
  // Meaningful only while Committed is true.
  mutable int CommittedCol = -1, CommittedRow = -1;
  mutable QString CommittedText;

  // Returning null makes the view open no editor, which is how CanEditShow blocks editing.
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    if (!fGrid || !fGrid->CanEditShow()) return nullptr;
    auto* e = new QLineEdit(parent);
    e->setFrame(false);
    const int col = index.column(), row = index.row();
    // The lambda is tied to the editor, so it checks that both the delegate and its grid still
    // exist before it uses them.
    QPointer<const TGridDelegate> self(this);
    QObject::connect(e, &QLineEdit::textEdited, [self, col, row](const QString& t) {
      if (self && self->fGrid && !self->fGrid->EventsStopped()) self->fGrid->SetEditText(col, row, S(t));
    });
    Editor = e;
    return e;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    static_cast<QLineEdit*>(editor)->setText(index.data(Qt::DisplayRole).toString());
  }
  // Ignores the model argument: the text goes through SetEditText, so that OnSetEditText hears of
  // it.
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (!fGrid) return;
    QString t = static_cast<QLineEdit*>(editor)->text();
    // Typing has usually stored the text already; the comparison avoids reporting the same text
    // twice.
    if (S(t) != fGrid->Cells(index.column(), index.row())) fGrid->SetEditText(index.column(), index.row(), S(t));
    // Set even when the text is unchanged, so OnEditDone follows every commit, while an editor
    // closed without a commit leaves no mark.
    Committed = true;
    CommittedCol = index.column();
    CommittedRow = index.row();
    CommittedText = t;
  }
  void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
    if (Editor == editor) Editor = nullptr;
    QStyledItemDelegate::destroyEditor(editor, index);
  }
  // The standard painting comes first, so whatever OnDrawCell draws lies on top of it.
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (fGrid && fGrid->OnDrawCell) {
      TCanvas canvas(painter, fGrid->Table()->viewport());
      TGridDrawState state;
      if (option.state & QStyle::State_Selected) state.Include(gdSelected);
      if (option.state & QStyle::State_HasFocus) state.Include(gdFocused);
      if (index.row() < fGrid->FixedRows() || index.column() < fGrid->FixedCols()) state.Include(gdFixed);
      QRect r = option.rect;
      // Points at a local canvas so that the grid's Canvas() draws with this painter during the
      // handler; it must be null again before the local goes away.
      fGrid->fDrawCanvas = &canvas;
      // QRect's right and bottom are inclusive, TRect's exclusive: a cell at left 64, 64 wide, has
      // right() 127 and is passed as 128.
      fGrid->OnDrawCell(fGrid, index.column(), index.row(), {r.left(), r.top(), r.right() + 1, r.bottom() + 1}, state);
      fGrid->fDrawCanvas = nullptr;
    }
  }
  bool eventFilter(QObject* object, QEvent* event) override {
    if (fGrid && event->type() == QEvent::KeyPress) {
      // The grid's own key handling sees the editor's keys first.
      auto* ke = static_cast<QKeyEvent*>(event);
      uint16_t key = VirtualKeyFromQt(ke->key(), ke->modifiers().testFlag(Qt::KeypadModifier));
      // A false result from SendKeyDown means the key is used up, so neither the editor nor the
      // base filter gets it.
      if (key != 0 && !fGrid->SendKeyDown(key, ShiftFromQt(ke->modifiers(), Qt::NoButton))) return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
  }
};

TStringGrid::TStringGrid(TComponent* Owner) : TWinControl(Owner, new QTableWidget) {
  QTableWidget* t = Table();
  // Fixed rows and columns are ordinary cells with another style, so Qt's own headers stay hidden.
  t->horizontalHeader()->hide();
  t->verticalHeader()->hide();
  t->horizontalHeader()->setMinimumSectionSize(1);
  t->verticalHeader()->setMinimumSectionSize(1);
  auto* selection = new TGridSelectionModel(t->model(), this);
  t->setSelectionModel(selection);
  // setItemDelegate takes no ownership; the table is the parent so that it deletes the delegate.
  auto* delegate = new TGridDelegate(this, t);
  t->setItemDelegate(delegate);
  // Connected after the view's own handler: the editor is closed when
  // OnEditDone runs.
  ConnectEvent(this, delegate, &QAbstractItemDelegate::closeEditor, [this, delegate](QWidget*, QAbstractItemDelegate::EndEditHint) {
    if (!delegate->Committed) return;
    // Cleared before the handler runs, so a later close without a commit does not report this one
    // again.
    delegate->Committed = false;
    if (OnEditDone && !EventsStopped())
      OnEditDone(this, delegate->CommittedCol, delegate->CommittedRow, S(delegate->CommittedText));
  });
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setWordWrap(false);
  t->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  // SetTopRow and TopRow count the scroll bar's value in pixels, which holds only in this mode.
  t->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  ConnectEvent(this, selection, &QItemSelectionModel::currentChanged,
                   [this, selection](const QModelIndex& cur, const QModelIndex&) {
                     if (!cur.isValid() || !selection->fGrid) return;
                     if (fOptions.Contains(goEditing) && fOptions.Contains(goAlwaysShowEditor)) {
                       QPointer<QTableWidget> guard = Table();
                       // Waits for the event loop, so the editor opens after the change of cell is
                       // complete. The table or grid may be gone by then, hence the checks, with
                       // the table tested before its selection model is touched.
                       QTimer::singleShot(0, Table(), [this, guard, selection] {
                         if (guard && selection->fGrid && !EditorMode() && fOptions.Contains(goAlwaysShowEditor))
                           SetEditorMode(true);
                       });
                     }
                   });
  WatchWidget(t->viewport());
  // Moves without a button pressed reach OnMouseMove too (hints by cell).
  t->viewport()->setMouseTracking(true);
  fByCode = true;
  t->setColumnCount(5);
  t->setRowCount(5);
  // Indexed by column, then row; its size must match the table's counts, since Objects checks its
  // indexes against those.
  fObjects.assign(5, std::vector<TObject*>(5, nullptr));
  fByCode = false;
  SetDefaultColWidth(64);
  SetDefaultRowHeight(24);
  ApplyOptions();
  StyleAll();
  SetBounds(0, 0, 320, 120);
}

// The table may already be gone, in which case there is nothing left to cut off.
TStringGrid::~TStringGrid() {
  MarkDestroying();
  QTableWidget* t = Table();
  if (!t) return;
  if (auto* selection = dynamic_cast<TGridSelectionModel*>(t->selectionModel())) selection->fGrid = nullptr;
  if (auto* delegate = dynamic_cast<TGridDelegate*>(t->itemDelegate())) delegate->fGrid = nullptr;
}

QTableWidget* TStringGrid::Table() const { return static_cast<QTableWidget*>(Widget()); }

// Works out from the row heights whether a vertical scroll bar is needed instead of asking the bar
// itself. With a height of 120 and a frame of 1, five rows of 24 need 120 but have 118, so the
// bar's width is taken off.
int TStringGrid::CellAreaWidth() const {
  QTableWidget* t = Table();
  int w = t->width() - 2 * t->frameWidth();
  int h = t->height() - 2 * t->frameWidth();
  if (!t->verticalHeader()->isHidden()) w -= t->verticalHeader()->width();
  if (!t->horizontalHeader()->isHidden()) h -= t->horizontalHeader()->height();
  int rows = 0;
  for (int r = 0; r < RowCount(); ++r) rows += RowHeights(r);
  const Qt::ScrollBarPolicy policy = t->verticalScrollBarPolicy();
  if (policy == Qt::ScrollBarAlwaysOn || (policy != Qt::ScrollBarAlwaysOff && rows > h))
    w -= t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
  return std::max(0, w);
}

int TStringGrid::ColCount() const { return Table()->columnCount(); }
int TStringGrid::RowCount() const { return Table()->rowCount(); }

void TStringGrid::SetColCount(int Value) {
  Value = std::max(1, Value);
  fByCode = true;
  int old = ColCount();
  Table()->setColumnCount(Value);
  for (int c = old; c < Value; ++c) Table()->setColumnWidth(c, fDefaultColWidth);
  // Added columns start with null objects. Columns cut off lose their pointers, but the objects
  // themselves are not deleted.
  fObjects.resize(size_t(Value), std::vector<TObject*>(size_t(RowCount()), nullptr));
  fByCode = false;
  StyleAll();
}

void TStringGrid::SetRowCount(int Value) {
  Value = std::max(1, Value);
  fByCode = true;
  int old = RowCount();
  Table()->setRowCount(Value);
  for (int r = old; r < Value; ++r) Table()->setRowHeight(r, fDefaultRowHeight);
  for (auto& col : fObjects) col.resize(size_t(Value), nullptr);
  fByCode = false;
  StyleAll();
}

void TStringGrid::SetFixedCols(int Value) {
  // Leaves at least one column that is not fixed: with 5 columns, 7 becomes 4.
  fFixedCols = std::clamp(Value, 0, ColCount() - 1);
  StyleAll();
}

void TStringGrid::SetFixedRows(int Value) {
  fFixedRows = std::clamp(Value, 0, RowCount() - 1);
  StyleAll();
}

// Creates the item if the cell has none, then sets flags and background from the fixed counts and
// options, so it must run again whenever those change.
void TStringGrid::StyleCell(int ACol, int ARow) {
  QTableWidgetItem* it = Table()->item(ARow, ACol);
  if (!it) {
    it = new QTableWidgetItem;
    fByCode = true;
    Table()->setItem(ARow, ACol, it);
    fByCode = false;
  }
  const bool fixed = ARow < fFixedRows || ACol < fFixedCols;
  Qt::ItemFlags f = Qt::ItemIsEnabled;
  if (!fixed) {
    f |= Qt::ItemIsSelectable;
    if (fOptions.Contains(goEditing)) f |= Qt::ItemIsEditable;
  }
  it->setFlags(f);
  // The other branch removes the colour, so a cell that is no longer fixed returns to the view's
  // normal background.
  if (fixed)
    it->setBackground(QApplication::palette().color(QPalette::Button));
  else
    it->setData(Qt::BackgroundRole, QVariant());
}

void TStringGrid::StyleAll() {
  for (int r = 0; r < RowCount(); ++r)
    for (int c = 0; c < ColCount(); ++c) StyleCell(c, r);
}

// A cell without an item, or outside the table, reads as empty.
std::string TStringGrid::Cells(int ACol, int ARow) const {
  QTableWidgetItem* it = Table()->item(ARow, ACol);
  return it ? S(it->text()) : std::string();
}

void TStringGrid::SetCells(int ACol, int ARow, const std::string& Value) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
  QTableWidgetItem* it = Table()->item(ARow, ACol);
  if (!it) {
    StyleCell(ACol, ARow);
    it = Table()->item(ARow, ACol);
  }
  // Raised only here because StyleCell lowers the flag when it creates an item.
  fByCode = true;
  it->setText(Q(Value));
  fByCode = false;
}

TObject* TStringGrid::Objects(int ACol, int ARow) const {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return nullptr;
  return fObjects[size_t(ACol)][size_t(ARow)];
}

void TStringGrid::SetObjects(int ACol, int ARow, TObject* Object) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return;
  fObjects[size_t(ACol)][size_t(ARow)] = Object;
}

int TStringGrid::ColWidths(int Index) const { return Table()->columnWidth(Index); }
void TStringGrid::SetColWidths(int Index, int Value) { Table()->setColumnWidth(Index, Value); }
int TStringGrid::RowHeights(int Index) const { return Table()->rowHeight(Index); }
void TStringGrid::SetRowHeights(int Index, int Value) { Table()->setRowHeight(Index, Value); }

// Also overwrites widths set singly with SetColWidths.
void TStringGrid::SetDefaultColWidth(int Value) {
  fDefaultColWidth = Value;
  for (int c = 0; c < ColCount(); ++c) Table()->setColumnWidth(c, Value);
}

void TStringGrid::SetDefaultRowHeight(int Value) {
  fDefaultRowHeight = Value;
  Table()->verticalHeader()->setDefaultSectionSize(Value);
  for (int r = 0; r < RowCount(); ++r) Table()->setRowHeight(r, Value);
}

void TStringGrid::SetOptions(TGridOptions Value) {
  fOptions = Value;
  ApplyOptions();
  // The cells' editable flag depends on goEditing, so they are restyled.
  StyleAll();
}

void TStringGrid::ApplyOptions() {
  QTableWidget* t = Table();
  t->setShowGrid(fOptions.Contains(goVertLine) || fOptions.Contains(goHorzLine));
  t->setSelectionBehavior(fOptions.Contains(goRowSelect) ? QAbstractItemView::SelectRows
                                                         : QAbstractItemView::SelectItems);
  if (fOptions.Contains(goEditing))
    t->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                       QAbstractItemView::AnyKeyPressed);
  else
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
  t->setTabKeyNavigation(fOptions.Contains(goTabs));
  t->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
}

// Without a current cell, the first column that is not fixed is reported.
int TStringGrid::Col() const {
  QModelIndex i = Table()->currentIndex();
  return i.isValid() ? i.column() : fFixedCols;
}

int TStringGrid::Row() const {
  QModelIndex i = Table()->currentIndex();
  return i.isValid() ? i.row() : fFixedRows;
}

// Never reports a fixed row. With one fixed row and rows of 24, a scroll value of 48 gives row 2,
// while 10 still shows part of row 0 and gives 1.
int TStringGrid::TopRow() const {
  const QTableWidget* t = Table();
  if (t->verticalScrollBar()->value() <= 0) return fFixedRows;
  const int r = t->rowAt(0);
  return r < fFixedRows ? fFixedRows : r;
}

void TStringGrid::SetTopRow(int Value) {
  QTableWidget* t = Table();
  if (RowCount() <= fFixedRows) return;
  const int row = std::clamp(Value, fFixedRows, RowCount() - 1);
  // The scroll range follows the rows laid out so far.
  t->doItemsLayout();
  // The first row that is not fixed maps to 0, which keeps the fixed rows above it in view. The
  // scroll bar limits the value to its range, so one of the last rows may end up below the top.
  t->verticalScrollBar()->setValue(row == fFixedRows ? 0 : t->verticalHeader()->sectionPosition(row));
}

void TStringGrid::SetCol(int Value) { FocusCell(Value, Row()); }
void TStringGrid::SetRow(int Value) { FocusCell(Col(), Value); }

// The selection model may refuse the move, so the result is read back from the table. It is also
// true when the cell was current already.
bool TStringGrid::FocusCell(int ACol, int ARow) {
  if (ACol < 0 || ARow < 0 || ACol >= ColCount() || ARow >= RowCount()) return false;
  QModelIndex idx = Table()->model()->index(ARow, ACol);
  Table()->selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect |
                                                      (fOptions.Contains(goRowSelect) ? QItemSelectionModel::Rows
                                                                                      : QItemSelectionModel::NoUpdate));
  return Table()->currentIndex() == idx;
}

bool TStringGrid::EditorMode() const {
  auto* d = static_cast<TGridDelegate*>(Table()->itemDelegate());
  return d->Editor != nullptr;
}

void TStringGrid::SetEditorMode(bool Value) {
  auto* d = static_cast<TGridDelegate*>(Table()->itemDelegate());
  if (Value) {
    if (!d->Editor && Table()->currentIndex().isValid()) Table()->edit(Table()->currentIndex());
  } else if (d->Editor) {
    QLineEdit* e = d->Editor;
    // The commit must come before the close: it makes the view call setModelData, which sets the
    // mark that the closeEditor handler looks for before running OnEditDone.
    Q_EMIT d->commitData(e);
    Q_EMIT d->closeEditor(e, QAbstractItemDelegate::NoHint);
  }
}

QLineEdit* TStringGrid::InplaceEditor() const {
  return static_cast<TGridDelegate*>(Table()->itemDelegate())->Editor;
}

void TStringGrid::TypeIntoEditor(const std::string& Text) {
  if (!EditorMode()) SetEditorMode(true);
  // There is still no editor if the grid refused to open one; the text is then dropped.
  if (QLineEdit* e = InplaceEditor()) {
    e->selectAll();
    e->insert(Q(Text));
  }
}

// In the table's coordinates, while Qt's rectangle is relative to the viewport. A cell outside the
// grid gives an empty rectangle.
TRect TStringGrid::CellRect(int ACol, int ARow) const {
  QRect r = Table()->visualRect(Table()->model()->index(ARow, ACol));
  QPoint o = Table()->viewport()->mapTo(Table(), QPoint(0, 0));
  r.translate(o);
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

// Takes table coordinates like those of CellRect; both results are -1 when no cell lies there.
void TStringGrid::MouseToCell(int X, int Y, int& ACol, int& ARow) const {
  QPoint p = Table()->viewport()->mapFrom(Table(), QPoint(X, Y));
  QModelIndex i = Table()->indexAt(p);
  ACol = i.isValid() ? i.column() : -1;
  ARow = i.isValid() ? i.row() : -1;
}

void TStringGrid::AcceptCellDrops(bool Value) {
  AcceptDrops(Value);
  Table()->viewport()->setAcceptDrops(Value);
}

bool TStringGrid::WidgetEvent(QObject* Watched, QEvent* Event) {
  QWidget* viewport = Table()->viewport();
  if (Watched != viewport) return TWinControl::WidgetEvent(Watched, Event);
  // Positions in viewport events are relative to the viewport; the offset relates them to the
  // table, as in CellRect.
  const QPoint offset = viewport->mapTo(Table(), QPoint(0, 0));
  bool consumed = false;
  return PointerEvent(*this, Event, offset.x(), offset.y(), consumed) && consumed;
}

// Inside OnDrawCell this is the canvas of the running paint; otherwise a lasting one on the table,
// made on first use, for measuring and reading pixels.
TCanvas& TStringGrid::Canvas() {
  if (fDrawCanvas) return *fDrawCanvas;
  if (!fCanvas) fCanvas = std::make_unique<TCanvas>(Table());
  return *fCanvas;
}

bool TStringGrid::SelectCell(int ACol, int ARow) {
  bool can = true;
  if (OnSelectCell) OnSelectCell(this, ACol, ARow, can);
  return can;
}

void TStringGrid::SetEditText(int ACol, int ARow, const std::string& Value) {
  // Stored before the event, so a handler that reads the cell finds the new text.
  SetCells(ACol, ARow, Value);
  if (OnSetEditText) OnSetEditText(this, ACol, ARow, Value);
}

bool TStringGrid::CanEditShow() {
  return fOptions.Contains(goEditing) && Row() >= fFixedRows && Col() >= fFixedCols;
}

}  // namespace zq::ui
