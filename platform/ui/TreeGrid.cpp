/*
 * Keeps a tree of nodes and a Qt item model in step and shows them in a tree view. The nodes own
 * the tree through unique_ptr; a node points to its row's first item, and that item holds the
 * node's address, so lookups run both ways and row changes must touch both sides. Typed text does
 * not go into the model: the delegate queues it to CommitText, and the owner answers through
 * SetText. Handlers for focus, selection and double clicks stay silent while fByCode is set or an
 * update bracket is open.
 */
#include "platform/ui/TreeGrid.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <algorithm>

#include "platform/ui/Internal.h"

namespace zq::ui {

namespace {

// The view lets the grid's owner decide which cells open an editor.
class TGridView : public QTreeView {
 public:
  std::function<bool(const QModelIndex&)> MayEdit;
  bool Editing() const { return state() == QAbstractItemView::EditingState; }
  // Climbs from the focused widget to the direct child of the viewport, which is the open editor;
  // a combo box or line edit may hold the focus in an inner widget. With the focus elsewhere it
  // does nothing.
  void FinishEditing() {
    QWidget* e = QApplication::focusWidget();
    while (e && e->parentWidget() != viewport()) e = e->parentWidget();
    if (!Editing() || !e) return;
    // The text is taken before the close, which disposes of the editor.
    commitData(e);
    closeEditor(e, QAbstractItemDelegate::NoHint);
  }

 protected:
  // Qt's ways of opening an editor pass through here, EditCell's included. MayEdit is asked before
  // the base class matches the trigger, so it can be called where no editor then opens.
  bool edit(const QModelIndex& Index, EditTrigger Trigger, QEvent* Event) override {
    if (!Index.isValid() || (MayEdit && !MayEdit(Index))) return false;
    return QTreeView::edit(Index, Trigger, Event);
  }
};

// Set on the item in column 0 alone; NodeOf goes there first.
constexpr int NodeRole = Qt::UserRole + 1;

}  // namespace

// Read from the item, so it stays right when rows before it come or go.
int TTreeGridNode::Index() const { return fItem ? fItem->row() : -1; }

class TTreeGrid::TDelegate : public QStyledItemDelegate {
 public:
  TDelegate(TTreeGrid* Grid) : QStyledItemDelegate(Grid->View()), fGrid(Grid) {}

  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex& Index) const override {
    std::vector<std::string> choices;
    if (fGrid->OnGetPickList) choices = fGrid->OnGetPickList(fGrid->NodeOf(Index), Index.column());
    if (!choices.empty()) {
      auto* cb = new QComboBox(Parent);
      for (const std::string& c : choices) cb->addItem(Q(c));
      // createEditor is const but the signals are not, hence the cast.
      auto* self = const_cast<TDelegate*>(this);
      // A pick ends the edit at once.
      QObject::connect(cb, &QComboBox::activated, cb, [self, cb](int) {
        emit self->commitData(cb);
        emit self->closeEditor(cb, QAbstractItemDelegate::NoHint);
      });
      return cb;
    }
    return new QLineEdit(Parent);
  }

  void setEditorData(QWidget* Editor, const QModelIndex& Index) const override {
    const QString text = Index.data(Qt::DisplayRole).toString();
    if (auto* cb = qobject_cast<QComboBox*>(Editor)) {
      // A text that is not among the choices gives -1, which leaves the box with nothing chosen.
      cb->setCurrentIndex(cb->findText(text));
    } else if (auto* le = qobject_cast<QLineEdit*>(Editor)) {
      le->setText(text);
      le->selectAll();
    }
  }

  void setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const override {
    QString text;
    if (auto* cb = qobject_cast<QComboBox*>(Editor))
      text = cb->currentText();
    else if (auto* le = qobject_cast<QLineEdit*>(Editor))
      text = le->text();
    TTreeGridNode* node = fGrid->NodeOf(Index);
    const int column = Index.column();
    // The owner may rebuild the rows: that waits until the editor is gone.
    TTreeGrid* grid = fGrid;
    QPointer<QTreeView> view = fGrid->View();
    // Rows can be deleted before the queued call runs, so the node's address is only compared with
    // the present nodes until it is found. The view is checked first, before the grid is touched.
    QMetaObject::invokeMethod(
        fGrid->View(),
        [grid, view, node, column, s = S(text)] {
          if (!view) return;
          const auto all = grid->AllNodes();
          if (std::find(all.begin(), all.end(), node) == all.end()) return;
          grid->CommitText(node, column, s);
        },
        Qt::QueuedConnection);
  }

  void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QStyledItemDelegate::paint(Painter, Option, Index);
    const QModelIndex cur = fGrid->View()->currentIndex();
    if (cur.isValid() && cur == Index) {
      Painter->save();
      Painter->setPen(QPen(QColor(0, 0, 128), 1, Qt::DotLine));
      Painter->setBrush(Qt::NoBrush);
      // drawRect with a one-pixel pen reaches one pixel beyond the rectangle's width and height. A
      // cell of 100x20 at 0,0 becomes 97x17 at 1,1 and the frame covers pixels 1 to 98 across, one
      // pixel clear of both edges.
      Painter->drawRect(Option.rect.adjusted(1, 1, -2, -2));
      Painter->restore();
    }
  }

 private:
  TTreeGrid* fGrid;
};

TTreeGrid::TTreeGrid(TComponent* Owner) : TWinControl(Owner, new TGridView), fModel(new QStandardItemModel) {
  auto* v = static_cast<TGridView*>(View());
  // setModel does not take ownership; the parent does. The delegate is a child of the view for the
  // same reason.
  fModel->setParent(v);
  v->setModel(fModel);
  fDelegate = new TDelegate(this);
  v->setItemDelegate(fDelegate);
  v->setSelectionMode(QAbstractItemView::ExtendedSelection);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  v->setUniformRowHeights(true);
  v->setAllColumnsShowFocus(false);
  // Without an OnEditing handler all cells may be edited.
  v->MayEdit = [this](const QModelIndex& i) { return !OnEditing || OnEditing(NodeOf(i), i.column()); };
  // The selection model is created by setModel, so these connections must come after it; another
  // setModel would leave them on the old one.
  ConnectEvent(this, v->selectionModel(), &QItemSelectionModel::currentChanged,
               [this](const QModelIndex& cur, const QModelIndex&) {
                 // Changes made while silent are dropped, not reported later.
                 if (fByCode || fUpdates > 0 || !OnFocusChanged) return;
                 OnFocusChanged(NodeOf(cur), cur.isValid() ? cur.column() : -1);
               });
  ConnectEvent(this, v->selectionModel(), &QItemSelectionModel::selectionChanged,
               [this](const QItemSelection& on, const QItemSelection& off) {
                 if (fByCode || fUpdates > 0 || !OnSelectionChange) return;
                 // A selected row arrives as one index per cell; taking column 0 gives one event
                 // per row, so a row of three columns fires once, not three times. Deselected rows
                 // are reported before selected ones.
                 for (const QModelIndex& i : off.indexes())
                   if (i.column() == 0)
                     if (TTreeGridNode* n = NodeOf(i)) OnSelectionChange(n, false);
                 for (const QModelIndex& i : on.indexes())
                   if (i.column() == 0)
                     if (TTreeGridNode* n = NodeOf(i)) OnSelectionChange(n, true);
               });
  ConnectEvent(this, v, &QAbstractItemView::doubleClicked, [this](const QModelIndex& i) {
    if (fByCode || fUpdates > 0 || !OnNodeDblClick) return;
    if (TTreeGridNode* n = NodeOf(i)) OnNodeDblClick(n, i.column());
  });
}

TTreeGrid::~TTreeGrid() {
  // Stays set: the nodes go now while the model's items still carry their addresses, so no handler
  // may be given one.
  fByCode = true;
  fRoots.clear();
}

QTreeView* TTreeGrid::View() const { return static_cast<QTreeView*>(Widget()); }

void TTreeGrid::SetColumns(const std::vector<std::string>& Headers) {
  // At least one column remains, since column 0 carries the node's address. MakeNode gives later
  // rows this many items.
  fColumns = std::max<int>(1, int(Headers.size()));
  QStringList h;
  for (const std::string& s : Headers) h << Q(s);
  fModel->setColumnCount(fColumns);
  fModel->setHorizontalHeaderLabels(h);
}

void TTreeGrid::SetColumnVisible(int Column, bool Visible) { View()->setColumnHidden(Column, !Visible); }
bool TTreeGrid::ColumnVisible(int Column) const { return !View()->isColumnHidden(Column); }
// A column is never narrower than its header's text.
void TTreeGrid::SetColumnWidth(int Column, int Width) {
  View()->setColumnWidth(Column, std::max(Width, View()->header()->sectionSizeHint(Column)));
}

// Builds the whole row of items first, then inserts row and node at the same position in model and
// node list, so both keep the same order.
TTreeGridNode* TTreeGrid::MakeNode(TTreeGridNode* Parent, int Position) {
  auto node = std::make_unique<TTreeGridNode>();
  node->fParent = Parent;
  QList<QStandardItem*> row;
  for (int c = 0; c < fColumns; ++c) {
    auto* item = new QStandardItem;
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable);
    row << item;
  }
  row[0]->setData(QVariant::fromValue(quintptr(node.get())), NodeRole);
  node->fItem = row[0];
  QStandardItem* parentItem = Parent ? Parent->fItem : fModel->invisibleRootItem();
  auto& level = Parent ? Parent->fChildren : fRoots;
  // In a level of three rows, -1 becomes 0 and 9 becomes 3, which appends.
  Position = std::clamp(Position, 0, int(level.size()));
  // The old value is put back rather than false, so a call made inside another silent change does
  // not end its silence.
  const bool was = fByCode;
  fByCode = true;
  parentItem->insertRow(Position, row);
  fByCode = was;
  TTreeGridNode* raw = node.get();
  level.insert(level.begin() + Position, std::move(node));
  return raw;
}

TTreeGridNode* TTreeGrid::AddChild(TTreeGridNode* Parent) {
  return MakeNode(Parent, Parent ? Parent->Count() : Count());
}

// With no sibling the row is appended at the top level.
TTreeGridNode* TTreeGrid::InsertBefore(TTreeGridNode* Sibling) {
  if (!Sibling) return AddChild(nullptr);
  return MakeNode(Sibling->fParent, Sibling->fItem->row());
}

void TTreeGrid::DeleteNode(TTreeGridNode* Node) {
  if (!Node) return;
  auto& level = Node->fParent ? Node->fParent->fChildren : fRoots;
  auto at = std::find_if(level.begin(), level.end(), [Node](const auto& p) { return p.get() == Node; });
  if (at == level.end()) return;
  QStandardItem* parentItem = Node->fParent ? Node->fParent->fItem : fModel->invisibleRootItem();
  const bool was = fByCode;
  fByCode = true;
  // Removing the row deletes its items and those of its children, so the row number is read while
  // they exist. Until the erase below, fItem in this subtree must not be used.
  parentItem->removeRow(Node->fItem->row());
  level.erase(at);
  fByCode = was;
}

void TTreeGrid::Clear() {
  const bool was = fByCode;
  fByCode = true;
  // Unlike the model's clear(), this keeps the columns and their headers.
  fModel->removeRows(0, fModel->rowCount());
  fRoots.clear();
  fByCode = was;
}

void TTreeGrid::Collect(const std::vector<std::unique_ptr<TTreeGridNode>>& Level,
                        std::vector<TTreeGridNode*>& Out) const {
  for (const auto& n : Level) {
    // Depth first: A with child B, followed by C, gives A, B, C.
    Out.push_back(n.get());
    Collect(n->fChildren, Out);
  }
}

std::vector<TTreeGridNode*> TTreeGrid::AllNodes() const {
  std::vector<TTreeGridNode*> all;
  Collect(fRoots, all);
  return all;
}

// Null nodes and columns outside the row give an invalid index, which the callers test or read as
// empty text.
QModelIndex TTreeGrid::IndexOf(const TTreeGridNode* Node, int Column) const {
  if (!Node || !Node->fItem) return {};
  const QModelIndex first = Node->fItem->index();
  return first.sibling(first.row(), Column);
}

TTreeGridNode* TTreeGrid::NodeOf(const QModelIndex& Index) const {
  if (!Index.isValid()) return nullptr;
  const QModelIndex first = Index.sibling(Index.row(), 0);
  return reinterpret_cast<TTreeGridNode*>(first.data(NodeRole).value<quintptr>());
}

void TTreeGrid::SetText(TTreeGridNode* Node, int Column, const std::string& Text) {
  const QModelIndex i = IndexOf(Node, Column);
  if (!i.isValid()) return;
  const bool was = fByCode;
  fByCode = true;
  fModel->setData(i, Q(Text), Qt::DisplayRole);
  fByCode = was;
}

std::string TTreeGrid::Text(const TTreeGridNode* Node, int Column) const {
  return S(IndexOf(Node, Column).data(Qt::DisplayRole).toString());
}

void TTreeGrid::FullExpand() { View()->expandAll(); }

void TTreeGrid::ScrollIntoView(TTreeGridNode* Node) {
  const QModelIndex i = IndexOf(Node, 0);
  if (i.isValid()) View()->scrollTo(i);
}

// Brackets nest, and events resume when the outermost closes. An EndUpdate without a begin leaves
// the count at zero.
void TTreeGrid::BeginUpdate() { ++fUpdates; }
void TTreeGrid::EndUpdate() {
  if (fUpdates > 0) --fUpdates;
}

TTreeGridNode* TTreeGrid::FocusedNode() const { return NodeOf(View()->currentIndex()); }
int TTreeGrid::FocusedColumn() const {
  const QModelIndex i = View()->currentIndex();
  return i.isValid() ? i.column() : -1;
}

void TTreeGrid::SetFocusedCell(TTreeGridNode* Node, int Column) {
  const bool was = fByCode;
  fByCode = true;
  // NoUpdate moves the focus and leaves the selected rows as they are.
  View()->selectionModel()->setCurrentIndex(IndexOf(Node, Column), QItemSelectionModel::NoUpdate);
  fByCode = was;
  // The delegate draws the focus frame, so a repaint removes it from the old cell and shows it on
  // the new one.
  View()->viewport()->update();
}

bool TTreeGrid::Selected(const TTreeGridNode* Node) const {
  const QModelIndex i = IndexOf(Node, 0);
  return i.isValid() && View()->selectionModel()->isSelected(i);
}

void TTreeGrid::SetSelected(TTreeGridNode* Node, bool Value) {
  const QModelIndex i = IndexOf(Node, 0);
  if (!i.isValid()) return;
  const bool was = fByCode;
  fByCode = true;
  // The Rows flag spreads the change over the whole row, which lets Selected test column 0 alone.
  View()->selectionModel()->select(
      i, (Value ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
  fByCode = was;
}

void TTreeGrid::ClearSelection() {
  const bool was = fByCode;
  fByCode = true;
  View()->selectionModel()->clearSelection();
  fByCode = was;
}

std::vector<TTreeGridNode*> TTreeGrid::SelectedNodes() const {
  std::vector<TTreeGridNode*> out;
  // Walks all nodes, so the result follows display order, not the order of selecting.
  for (TTreeGridNode* n : AllNodes())
    if (Selected(n)) out.push_back(n);
  return out;
}

void TTreeGrid::EditCell(TTreeGridNode* Node, int Column) {
  const QModelIndex i = IndexOf(Node, Column);
  if (!i.isValid()) return;
  const bool was = fByCode;
  fByCode = true;
  View()->selectionModel()->setCurrentIndex(i, QItemSelectionModel::NoUpdate);
  fByCode = was;
  // Goes through the view's edit override, so OnEditing can still refuse; the focus has moved by
  // then.
  View()->edit(i);
}

bool TTreeGrid::IsEditing() const { return static_cast<TGridView*>(View())->Editing(); }

// The text reaches OnNewText from the event loop, after this call has returned.
void TTreeGrid::EndEditing() { static_cast<TGridView*>(View())->FinishEditing(); }

// Does not look at fByCode or the update count, so OnNewText fires even inside an update bracket.
void TTreeGrid::CommitText(TTreeGridNode* Node, int Column, const std::string& Text) {
  if (OnNewText) OnNewText(Node, Column, Text);
}

}  // namespace zq::ui
