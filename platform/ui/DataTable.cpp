// The table fed by a data source.

#include "platform/ui/DataTable.h"

#include <algorithm>

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QEvent>
#include <QHeaderView>
#include <QTableView>

namespace zq::ui {

// The model the Qt view reads. It holds no texts: it reads its owner's fields and callbacks each
// time it is asked. It reports fViewRows, the rows laid out so far, not fRows, the number the
// program set; the two differ while the table is out of sight.
class TDataTable::TModel : public QAbstractTableModel {
 public:
  explicit TModel(TDataTable* Owner) : fOwner(Owner) {}
  int rowCount(const QModelIndex& Parent) const override { return Parent.isValid() ? 0 : fOwner->fViewRows; }
  int columnCount(const QModelIndex& Parent) const override {
    return Parent.isValid() ? 0 : int(fOwner->fColumns.size());
  }
  // Answers the edit role as well as the display role, so an editor opens with the text the cell
  // shows.
  QVariant data(const QModelIndex& Index, int Role) const override {
    if ((Role != Qt::DisplayRole && Role != Qt::EditRole) || !Index.isValid() || !fOwner->CellText) return {};
    ++fOwner->CellRequests;
    return QString::fromStdString(fOwner->CellText(Index.column(), Index.row()));
  }
  QVariant headerData(int Section, Qt::Orientation Orientation, int Role) const override {
    if (Role != Qt::DisplayRole || Orientation != Qt::Horizontal || Section < 0 ||
        Section >= int(fOwner->fColumns.size()))
      return {};
    return QString::fromStdString(fOwner->fColumns[size_t(Section)]);
  }
  Qt::ItemFlags flags(const QModelIndex& Index) const override {
    if (!Index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (fOwner->CellEditable && fOwner->CellEditable(Index.column())) f |= Qt::ItemIsEditable;
    return f;
  }
  // The committed text is not kept here: OnNewText takes it, and CellText must give it back. The
  // whole row is reported as changed, so that cells computed from the edited one are asked for
  // again too.
  bool setData(const QModelIndex& Index, const QVariant& Value, int Role) override {
    if (Role != Qt::EditRole || !Index.isValid()) return false;
    if (fOwner->OnNewText) fOwner->OnNewText(Index.column(), Index.row(), Value.toString().toStdString());
    emit dataChanged(index(Index.row(), 0), index(Index.row(), columnCount({}) - 1));
    return true;
  }
  // Changes to the columns or to fViewRows go through here, since the view must hear of them
  // before and after. A reset also drops the view's current cell and selection.
  void Reset(const std::function<void()>& Change) {
    beginResetModel();
    Change();
    endResetModel();
  }

 private:
  TDataTable* fOwner;
};

TDataTable::TDataTable(TComponent* Owner) : TWinControl(Owner, new QTableView) {
  QTableView* v = View();
  fModel = new TModel(this);
  v->setModel(fModel);
  v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  v->setSelectionBehavior(QAbstractItemView::SelectItems);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setWordWrap(false);
  v->verticalHeader()->setVisible(false);
  v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  v->verticalHeader()->setDefaultSectionSize(20);
  v->horizontalHeader()->setStretchLastSection(true);
  v->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  // Paint events of a scrolling view arrive at its viewport, not at the view, and WidgetEvent
  // needs both.
  WatchWidget(v->viewport());
  SetBounds(0, 0, 250, 150);
}

TDataTable::~TDataTable() {
  MarkDestroying();
  // The view lets go of the model before the model is deleted; the model has no Qt parent, so this
  // class deletes it.
  if (QTableView* v = View()) v->setModel(nullptr);
  delete fModel;
}

QTableView* TDataTable::View() const { return static_cast<QTableView*>(Widget()); }

void TDataTable::SetColumns(const std::vector<std::string>& Captions) {
  fModel->Reset([&] { fColumns = Captions; });
}

void TDataTable::SetShowHeader(bool Value) { View()->horizontalHeader()->setVisible(Value); }

// Example out of sight: with 100 rows laid out, a count of 500 sets fViewRows to 0, and LayOutRows
// later makes it 500. Setting 100 again leaves the view as it is, with its selection.
void TDataTable::SetRowCount(int Value) {
  fRows = Value < 0 ? 0 : Value;
  // A table in sight shows the rows anew (their texts may have changed with
  // their number unchanged); one out of sight drops its rows at once
  // (cheap) and lays the new ones out when it comes into view.
  if (View()->isVisible())
    fModel->Reset([&] { fViewRows = fRows; });
  else if (fViewRows != 0 && fViewRows != fRows)
    fModel->Reset([&] { fViewRows = 0; });
}

void TDataTable::LayOutRows() {
  // Without this test each paint would reset the model, which asks for another paint and loses the
  // selection.
  if (fViewRows != fRows) fModel->Reset([&] { fViewRows = fRows; });
}

bool TDataTable::WidgetEvent(QObject* Watched, QEvent* Event) {
  // Shown, or drawn (also into a picture while the window is hidden), the
  // table lays out its rows before it paints them.
  if ((Watched == Widget() && Event->type() == QEvent::Show) ||
      (Watched == View()->viewport() && Event->type() == QEvent::Paint))
    LayOutRows();
  return TWinControl::WidgetEvent(Watched, Event);
}

// Keeps the row count, the current cell and the selection, unlike a reset. An empty table has no
// corner cells to name, hence the test.
void TDataTable::Refresh() {
  if (fViewRows > 0 && !fColumns.empty())
    emit fModel->dataChanged(fModel->index(0, 0), fModel->index(fViewRows - 1, int(fColumns.size()) - 1));
}

// Asks CellText directly and checks against fRows, so it also answers for rows not laid out yet,
// and CellRequests does not count it.
std::string TDataTable::Cells(int Col, int Row) const {
  if (!CellText || Col < 0 || Row < 0 || Col >= ColCount() || Row >= fRows) return {};
  return CellText(Col, Row);
}

int TDataTable::Row() const {
  const QModelIndex i = View()->currentIndex();
  return i.isValid() ? i.row() : -1;
}

int TDataTable::Col() const {
  const QModelIndex i = View()->currentIndex();
  return i.isValid() ? i.column() : -1;
}

void TDataTable::SetCurrent(int Col, int Row) {
  // Must come first: while fViewRows is 0 the model gives no valid index for any cell. A cell
  // outside the table leaves the current one as it was.
  LayOutRows();
  const QModelIndex i = fModel->index(Row, Col);
  if (!i.isValid()) return;
  View()->setCurrentIndex(i);
  View()->scrollTo(i);
}

void TDataTable::SetColWidths(int Index, int Value) { View()->setColumnWidth(Index, Value); }

int TDataTable::ColWidths(int Index) const { return View()->columnWidth(Index); }

// SetCurrent has laid the rows out by the time the index is made. The view opens an editor only
// where flags() marks the cell editable.
void TDataTable::EditCell(int Col, int Row) {
  SetCurrent(Col, Row);
  const QModelIndex i = fModel->index(Row, Col);
  if (i.isValid()) View()->edit(i);
}

void TDataTable::SetMultiSelect(bool Value) {
  View()->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

std::vector<int> TDataTable::SelectedRows() const {
  std::vector<int> rows;
  if (QItemSelectionModel* m = View()->selectionModel())
    for (const QModelIndex& i : m->selectedIndexes()) rows.push_back(i.row());
  // The selection lists cells, not rows, in no promised order, and unique drops only neighbouring
  // duplicates. Cells in rows 3, 3 and 1 sort to 1, 3, 3 and leave 1, 3.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

void TDataTable::SelectRows(const std::vector<int>& Rows) {
  LayOutRows();
  QItemSelectionModel* m = View()->selectionModel();
  if (!m) return;
  m->clearSelection();
  for (size_t k = 0; k < Rows.size(); ++k) {
    const QModelIndex i = fModel->index(Rows[k], 0);
    if (!i.isValid()) continue;
    // NoUpdate moves the current cell without touching the selection, which the next line extends
    // row by row. Rows outside the table are skipped.
    if (k == 0) m->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
    m->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }
}

void TDataTable::SetGridLines(bool Value) { View()->setShowGrid(Value); }

}  // namespace zq::ui
