/*
 * Puts Qt's tab, tree, combo and plain widgets behind controls that hold their own lists of pages,
 * items, nodes or panels and carry changes of these over into the widget. Qt's signals come back
 * through ConnectEvent and end in the On... handlers; several controls raise fByCode around their
 * own changes so that the signals these cause are not taken for the user's. List items and tree
 * nodes own their Qt items, so a row is detached from the tree when its wrapper is freed. Mouse
 * input that needs a decision before or after Qt handles it goes through WidgetEvent.
 */
#include "platform/ui/ComCtrls.h"
#include "platform/ui/ListViewDrag.h"

#include <map>

#include <QMouseEvent>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QListView>
#include <QPainter>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <algorithm>

#include "platform/ui/ImgList.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

// ---- TTabSheet, TPageControl -----------------------------------------------

TTabSheet::TTabSheet(TComponent* Owner) : TWinControl(Owner, new QWidget) {}

// The page has to leave the strip here, while its widget still exists: RemovePage looks the tab up
// by that widget.
TTabSheet::~TTabSheet() {
  MarkDestroying();
  if (fPageControl) fPageControl->RemovePage(this);
}

void TTabSheet::SetCaption(const std::string& Value) {
  fCaption = Value;
  if (fPageControl) fPageControl->SyncTab(this);
}

// Leaves the old control before joining the new one, so a sheet is in one fPages list at a time.
// Setting the same control again does nothing and keeps the page's place; null takes the page out
// and clears its parent.
void TTabSheet::SetPageControl(TPageControl* Value) {
  if (Value == fPageControl) return;
  if (fPageControl) fPageControl->RemovePage(this);
  fPageControl = nullptr;
  if (Value) {
    TControl::SetParent(Value);
    fPageControl = Value;
    Value->InsertPage(this);
  } else {
    TControl::SetParent(nullptr);
  }
}

// Counts hidden pages too, so it can differ from the position in the tab strip. With pages A, B
// and C and B hidden, C has PageIndex 2 while its tab stands at 1. For this reason the page
// control finds tabs by widget and not by this number.
int TTabSheet::PageIndex() const {
  if (!fPageControl) return -1;
  auto& v = fPageControl->fPages;
  return int(std::find(v.begin(), v.end(), this) - v.begin());
}

void TTabSheet::SetTabVisible(bool Value) {
  fTabVisible = Value;
  if (fPageControl) fPageControl->SyncTab(this);
}

TPageControl::TPageControl(TComponent* Owner) : TWinControl(Owner, new QTabWidget) {
  // Pages removed while the control is destroyed change nothing (the
  // event is stopped).
  ConnectEvent(this, Tabs(), &QTabWidget::currentChanged, [this](int) {
    // fByCode is set while pages are added, removed, hidden or chosen by the program, so OnChange
    // is left for changes made by the user or through SelectByUser.
    if (!fByCode && OnChange) OnChange(this);
    fLastIndex = ActivePageIndex();
  });
  SetBounds(0, 0, 289, 193);
}

TPageControl::~TPageControl() {
  MarkDestroying();
  // fPages does not own the sheets. Clearing their back pointers lets a sheet that is destroyed
  // later skip RemovePage instead of calling into a control that is gone.
  for (TTabSheet* p : fPages) p->fPageControl = nullptr;
  fPages.clear();
}

QTabWidget* TPageControl::Tabs() const { return static_cast<QTabWidget*>(Widget()); }

void TPageControl::InsertPage(TTabSheet* Page) {
  fPages.push_back(Page);
  fByCode = true;
  Tabs()->addTab(Page->Widget(), Q(Page->Caption()));
  fByCode = false;
  // The tab was added at the end whatever the page's visibility; SyncTab takes it out again when
  // the page is hidden and otherwise sets its icon.
  SyncTab(Page);
}

void TPageControl::RemovePage(TTabSheet* Page) {
  auto it = std::find(fPages.begin(), fPages.end(), Page);
  if (it == fPages.end()) return;
  fByCode = true;
  int i = Tabs()->indexOf(Page->Widget());
  // A hidden page has no tab, so the index may be -1 while the page is still in fPages. removeTab
  // takes out the tab but does not delete the page's widget.
  if (i >= 0) Tabs()->removeTab(i);
  fByCode = false;
  fPages.erase(it);
  Page->fPageControl = nullptr;
}

// A page without a visible tab leaves the strip and comes back at its place
// among the pages: a hidden tab kept at the strip's end would make the
// strip's scroll arrows believe that every tab fits, so the tabs past the
// control's width could never be scrolled to.
void TPageControl::SyncTab(TTabSheet* Page) {
  int i = Tabs()->indexOf(Page->Widget());
  if (!Page->TabVisible()) {
    if (i >= 0) {
      fByCode = true;
      Tabs()->removeTab(i);
      fByCode = false;
    }
    return;
  }
  if (i < 0) {
    // The place is the number of earlier pages that have a tab. With pages A, B, C and D, A hidden
    // and C coming back, only B counts, so C goes in at 1 and the strip reads B, C, D.
    i = 0;
    for (TTabSheet* p : fPages) {
      if (p == Page) break;
      if (Tabs()->indexOf(p->Widget()) >= 0) ++i;
    }
    fByCode = true;
    Tabs()->insertTab(i, Page->Widget(), Q(Page->Caption()));
    fByCode = false;
  }
  Tabs()->setTabText(i, Q(Page->Caption()));
  if (Images && Page->ImageIndex >= 0) Tabs()->setTabIcon(i, Images->Icon(Page->ImageIndex));
}

// Matches the widget that Qt shows against the pages, as a strip index would be off once a page is
// hidden. Null when the strip has no tab.
TTabSheet* TPageControl::ActivePage() const {
  QWidget* w = Tabs()->currentWidget();
  for (TTabSheet* p : fPages)
    if (p->Widget() == w) return p;
  return nullptr;
}

// Null is ignored, so the current page stays. OnChange does not fire for a choice made here;
// SelectByUser is the way that fires it.
void TPageControl::SetActivePage(TTabSheet* Page) {
  if (!Page) return;
  fByCode = true;
  Tabs()->setCurrentWidget(Page->Widget());
  fByCode = false;
}

int TPageControl::ActivePageIndex() const {
  TTabSheet* p = ActivePage();
  return p ? p->PageIndex() : -1;
}

void TPageControl::SetActivePageIndex(int Value) {
  if (Value >= 0 && Value < PageCount()) SetActivePage(fPages[size_t(Value)]);
}

TTabSheet* TPageControl::AddPage(const std::string& Caption) {
  // The sheet gets the same owner as the page control, or the control itself when that has none.
  // The caption is set before the sheet joins, so its tab has the text from the start.
  auto* sheet = new TTabSheet(Owner() ? Owner() : this);
  sheet->SetCaption(Caption);
  sheet->SetPageControl(this);
  return sheet;
}

void TPageControl::SelectByUser(int Index) {
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return;
  // fByCode is left alone here on purpose of the signal: the currentChanged that follows calls
  // OnChange, as after a click.
  if (Index >= 0 && Index < PageCount()) Tabs()->setCurrentWidget(fPages[size_t(Index)]->Widget());
}

// ---- TTabControl -----------------------------------------------------------

void TTabControl::SetMultiLine(bool Value) {
  fMultiLine = Value;
  fBar->setUsesScrollButtons(!Value);
  fBar->setExpanding(false);
}

TTabControl::TTabControl(TComponent* Owner) : TWinControl(Owner, new QWidget) {
  // The bar's construction already sends events that WidgetEvent compares
  // with the bar.
  fBar = nullptr;
  fArea = nullptr;
  fBar = new QTabBar(Widget());
  fBar->setExpanding(false);
  fArea = new QWidget(Widget());
  WatchWidget(fArea);
  // The bar takes the height its tabs need whenever they change (a bar laid
  // out without tabs would have none and hide the tabs added later).
  fTabs.OnInserted = [this](int i) {
    fByCode = true;
    fBar->insertTab(i, Q(fTabs[i]));
    fByCode = false;
    // All images are set again, not just the new tab's: by default a tab's image is its index, and
    // an insertion shifts the index of every tab after it.
    UpdateTabImages();
    LayoutArea();
  };
  fTabs.OnDeleted = [this](int i) {
    fByCode = true;
    fBar->removeTab(i);
    fByCode = false;
    LayoutArea();
  };
  fTabs.OnChanged = [this](int i) {
    fBar->setTabText(i, Q(fTabs[i]));
    LayoutArea();
  };
  fTabs.OnReset = [this] {
    fByCode = true;
    while (fBar->count() > 0) fBar->removeTab(0);
    for (int i = 0; i < fTabs.Count(); ++i) fBar->addTab(Q(fTabs[i]));
    fByCode = false;
    UpdateTabImages();
    LayoutArea();
  };
  ConnectEvent(this, fBar, &QTabBar::currentChanged, [this](int) {
    if (!fByCode && OnChange) OnChange(this);
  });
  WatchWidget(fBar);
  SetBounds(0, 0, 289, 193);
}

// No mouse press passes through WidgetEvent on this path, so OnChanging is asked here. The change
// of index is made without fByCode, which lets currentChanged call OnChange. An index out of range
// or the current tab gives false without asking.
bool TTabControl::SelectTabByUser(int Index) {
  if (Index < 0 || Index >= fBar->count() || Index == fBar->currentIndex()) return false;
  bool allow = true;
  if (OnChanging) OnChanging(this, allow);
  if (!allow) return false;
  fBar->setCurrentIndex(Index);
  return true;
}

QWidget* TTabControl::ClientWidget() const { return fArea; }

int TTabControl::TabIndex() const { return fBar->currentIndex(); }

void TTabControl::SetTabIndex(int Value) {
  fByCode = true;
  fBar->setCurrentIndex(Value);
  fByCode = false;
}

void TTabControl::SetImages(TImageList* Value) {
  fImages = Value;
  UpdateTabImages();
}

void TTabControl::UpdateTabImages() {
  for (int i = 0; i < fBar->count(); ++i) {
    // A handler may return -1 for a tab without an image. Any index outside the image list gives
    // an empty icon, which also clears one set earlier.
    int img = OnGetImageIndex ? OnGetImageIndex(this, i) : i;
    fBar->setTabIcon(i, fImages && img >= 0 && img < fImages->Count() ? fImages->Icon(img) : QIcon());
  }
}

// The bar takes its preferred height at the top and the area gets the rest. At 289 by 193 with a
// bar 24 high, the area starts at y 24 and is 169 high; a control lower than its bar gives the
// area height 0. The test for null is needed because events arrive while the constructor is still
// creating the two widgets.
void TTabControl::LayoutArea() {
  if (!fBar || !fArea) return;
  const int h = fBar->sizeHint().height();
  const QRect area(0, h, Width(), std::max(0, Height() - h));
  fBar->setGeometry(0, 0, Width(), h);
  // The bar is placed in any case, but an unchanged area is left alone, which spares its children
  // another layout on each tab change.
  if (fArea->geometry() == area) return;
  fArea->setGeometry(area);
  // A hidden area hears of its size only when it shows: its children are
  // placed now.
  if (!fArea->isVisible()) Realign();
}

bool TTabControl::WidgetEvent(QObject* Watched, QEvent* Event) {
  if (Watched == Widget() && Event->type() == QEvent::Resize) LayoutArea();
  if (Watched == fBar && Event->type() == QEvent::MouseButtonPress && OnChanging) {
    // A click on another tab is the user's choice: it may be refused.
    const int index = fBar->tabAt(static_cast<QMouseEvent*>(Event)->position().toPoint());
    if (index >= 0 && index != fBar->currentIndex()) {
      bool allow = true;
      OnChanging(this, allow);
      // Returning true stops the press before the bar sees it, so the current tab stays. An
      // accepted press goes on to the bar, which changes the tab and so brings OnChange.
      if (!allow) return true;
    }
  }
  return TWinControl::WidgetEvent(Watched, Event);
}

// ---- TListView -------------------------------------------------------------

namespace {
// Handlers are kept per view outside the class. The map is created on first use, and a view's
// entry goes away in its destructor, so a later view at the same address does not inherit it.
std::map<const TListView*, std::function<void()>>& EndDragHandlers() {
  static std::map<const TListView*, std::function<void()>> m;
  return m;
}

class TListTree : public QTreeWidget {
 public:
  TListView* View = nullptr;

 protected:
  // Replaces Qt's own item drag with the control's: DoStartDrag may hand out a drag object, and
  // without one no drag begins.
  void startDrag(Qt::DropActions) override {
    if (!View) return;
    TDragObject* obj = nullptr;
    View->DoStartDrag(obj);
    if (!obj) return;
    const TListView* view = View;
    BeginDrag(View, obj);
    // The handler is looked up after BeginDrag, through a local copy of the pointer used only as a
    // key. Should the view be destroyed in between, its entry is gone and nothing is called.
    auto it = EndDragHandlers().find(view);
    if (it != EndDragHandlers().end() && it->second) it->second();
  }
};
}  // namespace

void SetListViewEndDrag(TListView* View, std::function<void()> Handler) {
  if (Handler)
    EndDragHandlers()[View] = std::move(Handler);
  else
    EndDragHandlers().erase(View);
}

// Each change of the sub-items redraws the whole row from the item's own fields, so those fields
// are what counts and the Qt item is a copy.
TListItem::TListItem(TListView* Owner) : fOwner(Owner), fItem(new QTreeWidgetItem) {
  fSubItems.OnInserted = [this](int) { Refresh(); };
  fSubItems.OnDeleted = [this](int) { Refresh(); };
  fSubItems.OnChanged = [this](int) { Refresh(); };
  fSubItems.OnReset = [this] { Refresh(); };
}

TListItem::~TListItem() { delete fItem; }

void TListItem::Refresh() {
  fItem->setText(0, Q(fCaption));
  // Column 0 holds the caption, so sub-item i goes to column i + 1.
  for (int i = 0; i < fSubItems.Count(); ++i) fItem->setText(i + 1, Q(fSubItems[i]));
  // Blanks the cells left from a longer list. When three sub-items shrink to one, the Qt item
  // still has four columns, and columns 2 and 3 are emptied here.
  for (int i = fSubItems.Count() + 1; i < fItem->columnCount(); ++i) fItem->setText(i, QString());
  // The image list is read at this moment. Assigning SmallImages later shows on a row only when
  // that row is next refreshed.
  TImageList* images = fOwner->SmallImages;
  fItem->setIcon(0, images && fImageIndex >= 0 && fImageIndex < images->Count() ? images->Icon(fImageIndex) : QIcon());
}

void TListItem::SetCaption(const std::string& Value) {
  fCaption = Value;
  Refresh();
}

void TListItem::SetImageIndex(int Value) {
  fImageIndex = Value;
  Refresh();
}

bool TListItem::Selected() const { return fItem->isSelected(); }
void TListItem::SetSelected(bool Value) { fItem->setSelected(Value); }
bool TListItem::Checked() const { return fItem->checkState(0) == Qt::Checked; }
void TListItem::SetChecked(bool Value) { fItem->setCheckState(0, Value ? Qt::Checked : Qt::Unchecked); }
int TListItem::Index() const { return fOwner->IndexOf(this); }

void TListItem::SetCut(bool Value) {
  fCut = Value;
  if (Value)
    fItem->setForeground(0, QApplication::palette().brush(QPalette::Disabled, QPalette::Text));
  else
    fItem->setData(0, Qt::ForegroundRole, QVariant());
}

TListView::TListView(TComponent* Owner) : TWinControl(Owner, new TListTree) {
  static_cast<TListTree*>(Tree())->View = this;
  QTreeWidget* t = Tree();
  t->setRootIsDecorated(false);
  t->setSelectionMode(QAbstractItemView::SingleSelection);
  t->setUniformRowHeights(true);
  t->setHeaderHidden(false);
  t->setColumnCount(1);
  t->setHeaderLabels({QString()});
  // fires too when the program selects a row, as nothing here tells the two apart. A cleared
  // selection is reported with a null item and false.
  ConnectEvent(this, t, &QTreeWidget::itemSelectionChanged, [this] {
    if (!OnSelectItem) return;
    TListItem* s = Selected();
    OnSelectItem(this, s, s != nullptr);
  });
  ConnectEvent(this, t, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) { Click(); });
  // The rows take a double click on the tree's viewport, which the control's
  // own events never see: the view tells of it by its signal.
  ConnectEvent(this, t, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem*, int) {
    if (OnDblClick) OnDblClick(this);
  });
  SetBounds(0, 0, 250, 150);
}

TListView::~TListView() {
  MarkDestroying();
  EndDragHandlers().erase(this);
  // The tree widget may still get events while the control is torn down; with a null View its
  // startDrag does nothing.
  static_cast<TListTree*>(Tree())->View = nullptr;
  for (auto& it : fItems) {
    // Each row is taken out of the tree before its TListItem deletes the Qt item, so the widget
    // never holds a row that has been freed.
    int i = Tree()->indexOfTopLevelItem(it->QtItem());
    if (i >= 0) Tree()->takeTopLevelItem(i);
  }
  fItems.clear();
}

QTreeWidget* TListView::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

void TListView::ApplyColumns() {
  QTreeWidget* t = Tree();
  // The tree keeps at least one column, with an empty header, so that captions have a place to
  // show even when no column is defined.
  int n = std::max(1, ColumnCount());
  t->setColumnCount(n);
  QStringList labels;
  for (const TListColumn& c : fColumns) labels << Q(c.Caption);
  if (labels.isEmpty()) labels << QString();
  t->setHeaderLabels(labels);
  // All widths are set from fColumns, so adding a column also undoes widths that were changed on
  // the tree alone, by dragging a header or by AutoSizeColumns.
  for (int i = 0; i < ColumnCount(); ++i) t->setColumnWidth(i, fColumns[size_t(i)].Width);
}

void TListView::AddColumn(const std::string& Caption, int Width) {
  fColumns.push_back({Caption, Width});
  ApplyColumns();
}

void TListView::ClearColumns() {
  fColumns.clear();
  ApplyColumns();
}

TListItem* TListView::AddItem(const std::string& Caption) {
  fItems.push_back(std::make_unique<TListItem>(this));
  TListItem* it = fItems.back().get();
  Tree()->addTopLevelItem(it->QtItem());
  // A row shows a check box only once it has a check state, so Checkboxes must be set before the
  // rows are added.
  if (Checkboxes) it->SetChecked(false);
  it->SetCaption(Caption);
  return it;
}

// An index out of range throws from at() before anything has changed. Pointers to the deleted item
// are invalid afterwards, while the other items keep their addresses because the list holds them
// by unique_ptr.
void TListView::DeleteItem(int Index) {
  TListItem* it = fItems.at(size_t(Index)).get();
  int i = Tree()->indexOfTopLevelItem(it->QtItem());
  if (i >= 0) Tree()->takeTopLevelItem(i);
  fItems.erase(fItems.begin() + Index);
}

void TListView::ClearItems() {
  while (!fItems.empty()) DeleteItem(ItemCount() - 1);
}

int TListView::IndexOf(const TListItem* Item) const {
  for (size_t i = 0; i < fItems.size(); ++i)
    if (fItems[i].get() == Item) return int(i);
  return -1;
}

void TListView::SetViewStyle(TViewStyle Value) {
  fViewStyle = Value;
  // Headers show only when the style is vsReport and they are not switched off.
  // SetShowColumnHeaders comes back through here so that both conditions are weighed in one place.
  Tree()->setHeaderHidden(Value != vsReport || !fShowColumnHeaders);
}

void TListView::SetShowColumnHeaders(bool Value) {
  fShowColumnHeaders = Value;
  SetViewStyle(fViewStyle);
}

void TListView::BeginUpdate() {
  // Calls may be nested: two BeginUpdate calls count to 2, and painting resumes when the second
  // EndUpdate brings the count to 0. An EndUpdate too many is ignored.
  if (fUpdates++ == 0) Tree()->setUpdatesEnabled(false);
}

void TListView::EndUpdate() {
  if (fUpdates > 0 && --fUpdates == 0) Tree()->setUpdatesEnabled(true);
}

void TListView::AutoSizeColumns() {
  for (int i = 0; i < Tree()->columnCount(); ++i) Tree()->resizeColumnToContents(i);
}

void TListView::WidenColumnToContents(int Index) {
  QTreeWidget* t = Tree();
  if (Index < 0 || Index >= t->columnCount()) return;
  const int width = t->columnWidth(Index);
  // Qt gives the wanted width by resizing, so the column is fitted first and put back if it
  // shrank. A column of 100 with contents of 80 returns to 100; with contents of 130 it stays at
  // 130.
  t->resizeColumnToContents(Index);
  if (t->columnWidth(Index) < width) t->setColumnWidth(Index, width);
}

bool TListView::MultiSelect() const { return Tree()->selectionMode() != QAbstractItemView::SingleSelection; }

void TListView::SetMultiSelect(bool Value) {
  Tree()->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

TListItem* TListView::Selected() const {
  for (const auto& it : fItems)
    if (it->Selected()) return it.get();
  return nullptr;
}

int TListView::SelCount() const {
  int n = 0;
  for (const auto& it : fItems) n += it->Selected() ? 1 : 0;
  return n;
}

// The focused row is Qt's current item, which need not be selected; Selected goes by the selection
// instead.
TListItem* TListView::ItemFocused() const {
  QTreeWidgetItem* cur = Tree()->currentItem();
  for (const auto& it : fItems)
    if (it->QtItem() == cur) return it.get();
  return nullptr;
}

void TListView::SetDragAutomatic(bool Value) {
  Tree()->setDragEnabled(Value);
  // DragOnly lets rows be dragged out but takes no drops on the list.
  Tree()->setDragDropMode(Value ? QAbstractItemView::DragOnly : QAbstractItemView::NoDragDrop);
}

void TListView::DoStartDrag(TDragObject*& DragObject) {
  if (OnStartDrag) OnStartDrag(this, DragObject);
}

// ---- TTreeView -------------------------------------------------------------

TTreeNode::TTreeNode(TTreeView* Owner, TTreeNode* Parent) : fOwner(Owner), fParent(Parent), fItem(new QTreeWidgetItem) {
  // The Qt item carries its node's address, which NodeOf reads back. This holds because nodes live
  // behind unique_ptr and do not move when their list grows or is reordered.
  fItem->setData(0, Qt::UserRole, QVariant::fromValue(quintptr(this)));
}

TTreeNode::~TTreeNode() {
  // The children leave the tree in one step, not one removal each.
  fItem->takeChildren();
  // Each child deletes its own Qt item, so the items had to be detached first and not deleted by
  // their parent item as well.
  fChildren.clear();
  delete fItem;
}

void TTreeNode::SetText(const std::string& Value) {
  fText = Value;
  fItem->setText(0, Q(Value));
}

void TTreeNode::SetImageIndex(int Value) {
  fImageIndex = Value;
  TImageList* images = fOwner->Images;
  fItem->setIcon(0, images && Value >= 0 && Value < images->Count() ? images->Icon(Value) : QIcon());
}

int TTreeNode::Index() const {
  const auto& list = fParent ? fParent->fChildren : fOwner->fRoots;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return int(i);
  return -1;
}

int TTreeNode::Level() const { return fParent ? fParent->Level() + 1 : 0; }
bool TTreeNode::Expanded() const { return fItem->isExpanded(); }
void TTreeNode::SetExpanded(bool Value) {
  // An expansion by the program is no user's.
  const bool byCode = fOwner->fByCode;
  fOwner->fByCode = true;
  fItem->setExpanded(Value);
  // The earlier value is put back, not simply false, so a call made while the flag is already
  // raised does not lower it too soon.
  fOwner->fByCode = byCode;
}
bool TTreeNode::Selected() const { return fItem->isSelected(); }
// Selecting goes through the tree and makes the node current, which fires OnChange when the
// current node changes. Deselecting only clears the node's selected state.
void TTreeNode::SetSelected(bool Value) {
  if (Value)
    fOwner->SetSelected(this);
  else
    fItem->setSelected(false);
}

TTreeNode* TTreeNode::AddChild(const std::string& Text) {
  fChildren.push_back(std::make_unique<TTreeNode>(fOwner, this));
  TTreeNode* n = fChildren.back().get();
  fItem->addChild(n->fItem);
  n->SetText(Text);
  return n;
}

void TTreeNode::DeleteChildren() {
  fOwner->fByCode = true;
  fItem->takeChildren();
  fChildren.clear();
  fOwner->fByCode = false;
}

void TTreeNode::MoveTo(int NewIndex) {
  auto& list = fParent ? fParent->fChildren : fOwner->fRoots;
  const int from = Index();
  if (from < 0 || NewIndex < 0 || NewIndex >= int(list.size()) || NewIndex == from) return;
  const bool expanded = fItem->isExpanded();
  std::unique_ptr<TTreeNode> self = std::move(list[size_t(from)]);
  list.erase(list.begin() + from);
  // NewIndex is the place after the move, as the node has already been taken out. Moving A from 0
  // to 2 in A, B, C, D gives B, C, A, D.
  list.insert(list.begin() + NewIndex, std::move(self));
  fOwner->fByCode = true;
  if (fParent) {
    fParent->fItem->takeChild(fParent->fItem->indexOfChild(fItem));
    fParent->fItem->insertChild(NewIndex, fItem);
  } else if (QTreeWidget* tree = fItem->treeWidget()) {
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(fItem));
    tree->insertTopLevelItem(NewIndex, fItem);
  }
  // Qt forgets the expansion of an item taken out of the tree, so the state saved above is set
  // again.
  fItem->setExpanded(expanded);
  fOwner->fByCode = false;
}

void TTreeNode::Delete() {
  TTreeView* owner = fOwner;
  auto& list = fParent ? fParent->fChildren : owner->fRoots;
  auto it = std::find_if(list.begin(), list.end(), [this](const auto& n) { return n.get() == this; });
  if (it == list.end()) return;
  // The node takes hold of itself, so erasing its list entry does not free it while fParent and
  // fItem are still needed. After the reset below only the local owner may be used.
  std::unique_ptr<TTreeNode> self = std::move(*it);
  list.erase(it);
  owner->fByCode = true;
  if (fParent)
    fParent->fItem->removeChild(fItem);
  else if (QTreeWidget* tree = fItem->treeWidget())
    tree->takeTopLevelItem(tree->indexOfTopLevelItem(fItem));
  self.reset();
  owner->fByCode = false;
}

bool TTreeNode::Bold() const { return fItem->font(0).bold(); }

void TTreeNode::SetBold(bool Value) {
  QFont f = fItem->font(0);
  f.setBold(Value);
  fItem->setFont(0, f);
}

void TTreeNode::SetTextColor(TColor Value) {
  fTextColor = Value;
  if (Value == clDefault)
    fItem->setData(0, Qt::ForegroundRole, QVariant());
  else
    fItem->setForeground(0, QBrush(QColor::fromRgba(ColorToArgb(Value))));
}

void TTreeNode::EditText() {
  if (fOwner->fReadOnly) return;
  // A change of flags raises itemChanged as an edit does; fByCode keeps it from being taken for
  // the end of one.
  fOwner->fByCode = true;
  fItem->setFlags(fItem->flags() | Qt::ItemIsEditable);
  fOwner->fByCode = false;
  fOwner->fEditing = true;
  fOwner->Tree()->editItem(fItem, 0);
}

void TTreeView::BeginUpdate() {
  if (fUpdates++ == 0) Tree()->setUpdatesEnabled(false);
}

void TTreeView::EndUpdate() {
  if (fUpdates > 0 && --fUpdates == 0) Tree()->setUpdatesEnabled(true);
}

TTreeView::TTreeView(TComponent* Owner) : TWinControl(Owner, new QTreeWidget) {
  QTreeWidget* t = Tree();
  t->setHeaderHidden(true);
  t->setColumnCount(1);
  ConnectEvent(this, t, &QTreeWidget::currentItemChanged, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
    if (!fByCode && OnChange) OnChange(this, NodeOf(cur));
  });
  ConnectEvent(this, t, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem*, int) {
    if (OnDblClick) OnDblClick(this);
  });
  // An edit in place ends here: the handler sees the new text first.
  ConnectEvent(this, t, &QTreeWidget::itemChanged, [this](QTreeWidgetItem* item, int) {
    // itemChanged also comes for icons, fonts and colours set by the program. Only a change after
    // EditText, with fEditing set, counts as an edit.
    if (fByCode || !fEditing) return;
    fEditing = false;
    TTreeNode* node = NodeOf(item);
    if (!node) return;
    std::string s = S(item->text(0));
    if (OnEdited) OnEdited(this, node, s);
    fByCode = true;
    // Writes the handler's version of the text to both the node and its Qt item, under fByCode so
    // that this handler does not run again.
    node->SetText(s);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    fByCode = false;
  });
  ConnectEvent(this, t, &QTreeWidget::itemClicked, [this](QTreeWidgetItem*, int) {
    if (OnClick) OnClick(this);
  });
  ConnectEvent(this, t, &QTreeWidget::itemExpanded, [this](QTreeWidgetItem* item) {
    if (!fByCode && OnExpanding) OnExpanding(this, NodeOf(item));
  });
  // Collapsing calls the same handler as expanding; the node's Expanded() tells which it was.
  ConnectEvent(this, t, &QTreeWidget::itemCollapsed, [this](QTreeWidgetItem* item) {
    if (!fByCode && OnExpanding) OnExpanding(this, NodeOf(item));
  });
  // Mouse events of the item area go to the viewport and not to the tree widget, so WidgetEvent
  // needs it watched.
  WatchWidget(t->viewport());
  SetBounds(0, 0, 121, 97);
}

TTreeNode* TTreeView::GetNodeAt(int X, int Y) const { return NodeOf(Tree()->itemAt(X, Y)); }

bool TTreeView::MultiSelect() const { return Tree()->selectionMode() == QAbstractItemView::ExtendedSelection; }
void TTreeView::SetMultiSelect(bool Value) {
  Tree()->setSelectionMode(Value ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void TTreeView::BeginNodeDrag(TTreeNode* Node) {
  fDragNode = Node;
  fDropTarget = nullptr;
}

TTreeNode* TTreeView::AcceptedDropAt(int X, int Y) {
  TTreeNode* target = GetNodeAt(X, Y);
  // A node is accepted unless the handler refuses it. Over empty space there is no target and the
  // handler is not asked.
  bool accept = target != nullptr;
  if (accept && OnNodeDragOver) OnNodeDragOver(this, target, accept);
  return accept ? target : nullptr;
}

void TTreeView::EndNodeDrag(TTreeNode* Target) {
  if (!fDragNode) return;
  // The drag is over before the handler runs, so the handler sees Dragging() as false and may
  // begin another. A second call finds no node and does nothing.
  fDragNode = nullptr;
  fDropTarget = nullptr;
  Tree()->viewport()->unsetCursor();
  if (OnEndNodeDrag) OnEndNodeDrag(this, Target);
}

bool TTreeView::WidgetEvent(QObject* Watched, QEvent* Event) {
  QWidget* viewport = Tree()->viewport();
  // Events sent on to the tree from below come back through here; fInViewportPress lets them pass
  // instead of being sent again without end.
  if (Watched != viewport || fInViewportPress) return TWinControl::WidgetEvent(Watched, Event);
  switch (Event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease: {
      auto* me = static_cast<QMouseEvent*>(Event);
      const QPoint pos = me->position().toPoint();
      // A drag ends where the button is released.
      TTreeNode* target =
          Event->type() == QEvent::MouseButtonRelease && fDragNode ? AcceptedDropAt(pos.x(), pos.y()) : nullptr;
      const bool dragging = Event->type() == QEvent::MouseButtonRelease && fDragNode;
      // The tree handles the press first (a left press chooses its node),
      // then the program's handlers see it.
      fInViewportPress = true;
      QCoreApplication::sendEvent(viewport, Event);
      fInViewportPress = false;
      if (dragging) EndNodeDrag(target);
      const TMouseButton b =
          me->button() == Qt::RightButton ? mbRight : me->button() == Qt::MiddleButton ? mbMiddle : mbLeft;
      // On a release, buttons() no longer holds the released button, so it is added for the
      // handler's shift state.
      const TShiftState shift = ShiftFromQt(me->modifiers(), me->buttons() | me->button());
      if (Event->type() == QEvent::MouseButtonPress) {
        if (OnMouseDown) OnMouseDown(this, b, shift, pos.x(), pos.y());
      } else if (OnMouseUp) {
        OnMouseUp(this, b, shift, pos.x(), pos.y());
      }
      return true;
    }
    case QEvent::MouseMove:
      if (fDragNode) {
        auto* me = static_cast<QMouseEvent*>(Event);
        const QPoint pos = me->position().toPoint();
        fDropTarget = AcceptedDropAt(pos.x(), pos.y());
        viewport->setCursor(fDropTarget ? Qt::DragMoveCursor : Qt::ForbiddenCursor);
        return true;
      }
      break;
    case QEvent::KeyPress:
      break;
    default:
      break;
  }
  return false;
}

TTreeView::~TTreeView() {
  MarkDestroying();
  // The flag stays set: freeing the roots can move the current item, and that must not reach
  // OnChange.
  fByCode = true;
  fRoots.clear();
}

QTreeWidget* TTreeView::Tree() const { return static_cast<QTreeWidget*>(Widget()); }

TTreeNode* TTreeView::NodeOf(QTreeWidgetItem* Item) const {
  if (!Item) return nullptr;
  return reinterpret_cast<TTreeNode*>(Item->data(0, Qt::UserRole).value<quintptr>());
}

TTreeNode* TTreeView::AddRoot(const std::string& Text) {
  fRoots.push_back(std::make_unique<TTreeNode>(this, nullptr));
  TTreeNode* n = fRoots.back().get();
  Tree()->addTopLevelItem(n->fItem);
  n->SetText(Text);
  return n;
}

void TTreeView::Clear() {
  fByCode = true;
  fRoots.clear();
  fByCode = false;
}

// Node must not be null. Erasing its entry frees it with all its children, and no OnChange fires.
void TTreeView::Delete(TTreeNode* Node) {
  fByCode = true;
  auto& list = Node->fParent ? Node->fParent->fChildren : fRoots;
  list.erase(std::remove_if(list.begin(), list.end(), [Node](const auto& p) { return p.get() == Node; }), list.end());
  fByCode = false;
}

// This is the current node; with several nodes selected, each node's own Selected() tells the
// rest.
TTreeNode* TTreeView::Selected() const { return NodeOf(Tree()->currentItem()); }

void TTreeView::SetSelected(TTreeNode* Node) {
  Tree()->setCurrentItem(Node ? Node->fItem : nullptr);
}

// ---- TComboBoxEx -----------------------------------------------------------

TComboBoxEx::TComboBoxEx(TComponent* Owner) : TComboBox(Owner) {
  SetStyle(csDropDownList);
  fItems.OnInserted = [this](int i) {
    fByCode = true;
    Combo()->insertItem(i, Q(fItems[i]));
    // fImageIndexes stays parallel to the items: -1 means no image, and AddItem fills in the real
    // index afterwards.
    fImageIndexes.insert(fImageIndexes.begin() + i, -1);
    fByCode = false;
  };
  fItems.OnDeleted = [this](int i) {
    fByCode = true;
    Combo()->removeItem(i);
    fImageIndexes.erase(fImageIndexes.begin() + i);
    fByCode = false;
  };
  fItems.OnReset = [this] {
    fByCode = true;
    Combo()->clear();
    // A reset of the list forgets the images of all items.
    fImageIndexes.assign(size_t(fItems.Count()), -1);
    for (int i = 0; i < fItems.Count(); ++i) Combo()->addItem(Q(fItems[i]));
    fByCode = false;
  };
}

void TComboBoxEx::SetImages(TImageList* Value) {
  fImages = Value;
  for (int i = 0; i < Combo()->count(); ++i) {
    int img = fImageIndexes[size_t(i)];
    Combo()->setItemIcon(i, fImages && img >= 0 && img < fImages->Count() ? fImages->Icon(img) : QIcon());
  }
}

int TComboBoxEx::AddItem(const std::string& Caption, int ImageIndex) {
  int i = fItems.Add(Caption);
  fImageIndexes[size_t(i)] = ImageIndex;
  if (fImages && ImageIndex >= 0 && ImageIndex < fImages->Count()) Combo()->setItemIcon(i, fImages->Icon(ImageIndex));
  return i;
}

int TComboBoxEx::ItemImageIndex(int Index) const { return fImageIndexes.at(size_t(Index)); }

int TComboBoxEx::ItemHeight() const {
  int h = QFontMetrics(Combo()->font()).height();
  if (fImages) h = std::max(h, fImages->Height());
  return h;
}

void TComboBoxEx::DropDown() {
  // The handler runs first, so it can still change the items before the list shows.
  if (OnDropDown) OnDropDown(this);
  Combo()->showPopup();
}

// ---- TStatusBar ------------------------------------------------------------

class TStatusWidget : public QWidget {
 public:
  TStatusBar* Bar = nullptr;
  void paintEvent(QPaintEvent*) override {
    if (!Bar) return;
    QPainter p(this);
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(0, 0, width(), 0);
    int x = 0;
    for (size_t i = 0; i < Bar->fTexts.size(); ++i) {
      // The last panel takes what is left: in a bar 250 wide with two panels of 100, the second is
      // drawn 150 wide.
      int w = i + 1 == Bar->fTexts.size() ? width() - x : Bar->fWidths[i];
      p.setPen(palette().color(QPalette::WindowText));
      p.drawText(QRect(x + 3, 1, w - 6, height() - 1), Qt::AlignVCenter | Qt::AlignLeft, Q(Bar->fTexts[i]));
      x += w;
      p.setPen(palette().color(QPalette::Mid));
      if (i + 1 < Bar->fTexts.size()) p.drawLine(x - 1, 2, x - 1, height() - 2);
    }
  }
};

TStatusBar::TStatusBar(TComponent* Owner) : TWinControl(Owner, new TStatusWidget) {
  static_cast<TStatusWidget*>(Widget())->Bar = this;
  SetBounds(0, 0, 200, 19);
  SetAlign(alBottom);
}

void TStatusBar::SetPanelCount(int Count, int Width) {
  fTexts.resize(size_t(Count));
  // Panels that remain keep their text and width; Width applies to new ones only. Widths of 50 and
  // 60 grown to three panels with Width 100 become 50, 60 and 100.
  fWidths.resize(size_t(Count), Width);
  Widget()->update();
}

void TStatusBar::SetPanelWidth(int Index, int Width) {
  fWidths.at(size_t(Index)) = Width;
  Widget()->update();
}

void TStatusBar::SetPanelText(int Index, const std::string& Text) {
  fTexts.at(size_t(Index)) = Text;
  Widget()->update();
}

}  // namespace zq::ui
