#pragma once
// Page and tab controls, list and tree views, extended combo boxes and the
// status bar.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"
#include "platform/ui/StdCtrls.h"

class QTabWidget;
class QTabBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace zq::ui {

class TImageList;
class TPageControl;

class TTabSheet : public TWinControl {
  ZQ_CLASS(TTabSheet, TWinControl)
 public:
  explicit TTabSheet(TComponent* Owner);
  ~TTabSheet() override;
  void SetCaption(const std::string& Value) override;
  TPageControl* PageControl() const { return fPageControl; }
  void SetPageControl(TPageControl* Value);
  int PageIndex() const;
  bool TabVisible() const { return fTabVisible; }
  void SetTabVisible(bool Value);
  int ImageIndex = -1;

 private:
  friend class TPageControl;
  TPageControl* fPageControl = nullptr;
  bool fTabVisible = true;
};

class TPageControl : public TWinControl {
  ZQ_CLASS(TPageControl, TWinControl)
 public:
  explicit TPageControl(TComponent* Owner);
  ~TPageControl() override;
  int PageCount() const { return int(fPages.size()); }
  TTabSheet* Pages(int Index) const { return fPages.at(size_t(Index)); }
  TTabSheet* ActivePage() const;
  void SetActivePage(TTabSheet* Page);
  int ActivePageIndex() const;
  void SetActivePageIndex(int Value);
  // A new page with that caption.
  TTabSheet* AddPage(const std::string& Caption);
  TImageList* Images = nullptr;
  TNotifyEvent OnChange;
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
  // Selects the page as a user's click on its tab would.
  void SelectByUser(int Index);
  QTabWidget* Tabs() const;

 private:
  friend class TTabSheet;
  void InsertPage(TTabSheet* Page);
  void RemovePage(TTabSheet* Page);
  void SyncTab(TTabSheet* Page);
  std::vector<TTabSheet*> fPages;
  bool fByCode = false;
  int fLastIndex = -1;
};

// Tabs over one shared area: the program changes the area's content when
// the tab changes.
class TTabControl : public TWinControl {
  ZQ_CLASS(TTabControl, TWinControl)
 public:
  explicit TTabControl(TComponent* Owner);
  TStrings& Tabs() { return fTabs; }
  int TabIndex() const;
  void SetTabIndex(int Value);
  TImageList* Images() const { return fImages; }
  void SetImages(TImageList* Value);
  // The image of tab Index (default: the tab's index).
  std::function<int(TObject* Sender, int TabIndex)> OnGetImageIndex;
  // Refreshes the tabs' images.
  void UpdateTabImages();
  TNotifyEvent OnChange;
  // Asked before the user's choice of another tab; false keeps the tab.
  std::function<void(TObject* Sender, bool& AllowChange)> OnChanging;
  // Chooses tab Index as a user would: OnChanging may refuse, OnChange
  // follows. True when the tab changed.
  bool SelectTabByUser(int Index);
  QWidget* ClientWidget() const override;
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;
  QTabBar* Bar() const { return fBar; }
  // Tabs in several rows when they do not fit (else the row scrolls).
  bool MultiLine() const { return fMultiLine; }
  void SetMultiLine(bool Value);

 private:
  void LayoutArea();
  bool fMultiLine = false;
  TStrings fTabs;
  QTabBar* fBar;
  QWidget* fArea;
  TImageList* fImages = nullptr;
  bool fByCode = false;
};

enum TViewStyle { vsIcon, vsSmallIcon, vsList, vsReport };

class TListView;

class TListItem {
 public:
  TListItem(TListView* Owner);
  ~TListItem();
  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& Value);
  TStrings& SubItems() { return fSubItems; }
  void* Data = nullptr;
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  bool Selected() const;
  void SetSelected(bool Value);
  bool Checked() const;
  void SetChecked(bool Value);
  // The ghosted look of an item that is cut (or stands for something
  // disabled).
  bool Cut() const { return fCut; }
  void SetCut(bool Value);
  int Index() const;
  TListView* Owner() const { return fOwner; }
  QTreeWidgetItem* QtItem() const { return fItem; }

 private:
  void Refresh();
  TListView* fOwner;
  std::string fCaption;
  TStrings fSubItems;
  int fImageIndex = -1;
  bool fCut = false;
  QTreeWidgetItem* fItem;
};

struct TListColumn {
  std::string Caption;
  int Width = 50;
};

class TListView : public TWinControl {
  ZQ_CLASS(TListView, TWinControl)
 public:
  explicit TListView(TComponent* Owner);
  ~TListView() override;

  // Columns of the report style.
  int ColumnCount() const { return int(fColumns.size()); }
  const TListColumn& Columns(int Index) const { return fColumns.at(size_t(Index)); }
  void AddColumn(const std::string& Caption, int Width);
  void ClearColumns();

  int ItemCount() const { return int(fItems.size()); }
  TListItem* Items(int Index) const { return fItems.at(size_t(Index)).get(); }
  TListItem* AddItem(const std::string& Caption = {});
  void DeleteItem(int Index);
  void ClearItems();
  int IndexOf(const TListItem* Item) const;

  TViewStyle ViewStyle() const { return fViewStyle; }
  void SetViewStyle(TViewStyle Value);
  // The column headers of the report style (shown by default).
  void SetShowColumnHeaders(bool Value);
  // Brackets around many changes of the rows: painted once at the end.
  void BeginUpdate();
  void EndUpdate();
  // Widens the columns to their longest text.
  void AutoSizeColumns();
  // Widens column Index to its widest text (caption or item) when that is
  // wider than the column; a column is never made narrower.
  void WidenColumnToContents(int Index);
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  bool Checkboxes = false;
  bool ReadOnly = true;
  TImageList* SmallImages = nullptr;
  // The first selected item, or null.
  TListItem* Selected() const;
  int SelCount() const;
  TListItem* ItemFocused() const;

  // Drags start automatically (the drag starts with OnStartDrag / DoStartDrag).
  void SetDragAutomatic(bool Value);
  // Called when a drag starts: may hand out a drag object.
  virtual void DoStartDrag(TDragObject*& DragObject);

  std::function<void(TObject* Sender, TListItem* Item, bool Selected)> OnSelectItem;
  // OnClick comes with a click on an item.
  QTreeWidget* Tree() const;

 private:
  friend class TListItem;
  void ApplyColumns();
  std::vector<TListColumn> fColumns;
  std::vector<std::unique_ptr<TListItem>> fItems;
  TViewStyle fViewStyle = vsReport;
  bool fShowColumnHeaders = true;
  int fUpdates = 0;
};

class TTreeView;

class TTreeNode {
 public:
  TTreeNode(TTreeView* Owner, TTreeNode* Parent);
  ~TTreeNode();
  const std::string& Text() const { return fText; }
  void SetText(const std::string& Value);
  void* Data = nullptr;
  int ImageIndex() const { return fImageIndex; }
  void SetImageIndex(int Value);
  TTreeNode* Parent() const { return fParent; }
  int Count() const { return int(fChildren.size()); }
  TTreeNode* Item(int Index) const { return fChildren.at(size_t(Index)).get(); }
  int Index() const;
  int Level() const;
  bool Expanded() const;
  void SetExpanded(bool Value);
  bool Selected() const;
  void SetSelected(bool Value);
  TTreeNode* AddChild(const std::string& Text);
  void DeleteChildren();
  // Moves the node to place NewIndex among its siblings (its children go
  // with it).
  void MoveTo(int NewIndex);
  // Takes the node with its children out of the tree and frees it; the
  // tree's change event does not fire for it.
  void Delete();
  // Bold text and a text colour (clDefault: the tree's own).
  bool Bold() const;
  void SetBold(bool Value);
  void SetTextColor(TColor Value);
  TColor TextColor() const { return fTextColor; }
  // Starts editing the text in place (not in a read-only tree).
  void EditText();
  QTreeWidgetItem* QtItem() const { return fItem; }

 private:
  friend class TTreeView;
  TTreeView* fOwner;
  TTreeNode* fParent;
  std::string fText;
  int fImageIndex = -1;
  TColor fTextColor = clDefault;
  std::vector<std::unique_ptr<TTreeNode>> fChildren;
  QTreeWidgetItem* fItem;
};

class TTreeView : public TWinControl {
  ZQ_CLASS(TTreeView, TWinControl)
 public:
  explicit TTreeView(TComponent* Owner);
  ~TTreeView() override;
  int Count() const { return int(fRoots.size()); }
  TTreeNode* Roots(int Index) const { return fRoots.at(size_t(Index)).get(); }
  TTreeNode* AddRoot(const std::string& Text);
  void Clear();
  void Delete(TTreeNode* Node);
  TTreeNode* Selected() const;
  void SetSelected(TTreeNode* Node);
  TImageList* Images = nullptr;
  std::function<void(TObject* Sender, TTreeNode* Node)> OnChange;
  // After a text edited in place: S is the new text; the handler may change
  // it (the node then shows S) or refuse it by setting S to the old text.
  std::function<void(TObject* Sender, TTreeNode* Node, std::string& S)> OnEdited;
  // The texts cannot be edited in place.
  bool ReadOnly() const { return fReadOnly; }
  void SetReadOnly(bool Value) { fReadOnly = Value; }
  bool IsEditing() const { return fEditing; }
  // Brackets around many changes: the tree is repainted once at the end.
  void BeginUpdate();
  void EndUpdate();
  QTreeWidget* Tree() const;
  TTreeNode* NodeOf(QTreeWidgetItem* Item) const;
  // The node at a point of the tree's item area (OnMouseDown's X, Y), or null.
  TTreeNode* GetNodeAt(int X, int Y) const;
  // Several nodes selected with Ctrl and Shift.
  bool MultiSelect() const;
  void SetMultiSelect(bool Value);
  // A node was expanded or collapsed by the user (after the fact).
  std::function<void(TObject* Sender, TTreeNode* Node)> OnExpanding;
  // Mouse presses and releases in the item area reach OnMouseDown and
  // OnMouseUp after the tree has handled them (a left press has chosen
  // its node), in the item area's coordinates; OnClick follows a click on
  // a node.

  // Dragging a node inside the tree: BeginNodeDrag starts it (the left
  // button held); while the mouse moves over nodes OnNodeDragOver decides
  // whether a drop there is accepted; releasing the button ends the drag
  // with OnEndNodeDrag and the accepted target (null: refused or cancelled,
  // as Escape does).
  void BeginNodeDrag(TTreeNode* Node);
  TTreeNode* DragNode() const { return fDragNode; }
  bool Dragging() const { return fDragNode != nullptr; }
  // Ends the drag as a release over Target would (null cancels).
  void EndNodeDrag(TTreeNode* Target);
  std::function<void(TObject* Sender, TTreeNode* Target, bool& Accept)> OnNodeDragOver;
  std::function<void(TObject* Sender, TTreeNode* Target)> OnEndNodeDrag;
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

 private:
  friend class TTreeNode;
  // A drag over the node at (X, Y): its target when accepted, else null.
  TTreeNode* AcceptedDropAt(int X, int Y);
  TTreeNode* fDragNode = nullptr;
  TTreeNode* fDropTarget = nullptr;
  bool fInViewportPress = false;
  std::vector<std::unique_ptr<TTreeNode>> fRoots;
  bool fByCode = false;
  bool fReadOnly = true;
  bool fEditing = false;
  int fUpdates = 0;
};

// A combo box whose items carry images.
class TComboBoxEx : public TComboBox {
  ZQ_CLASS(TComboBoxEx, TComboBox)
 public:
  explicit TComboBoxEx(TComponent* Owner);
  TImageList* Images() const { return fImages; }
  void SetImages(TImageList* Value);
  // Adds an item with its image.
  int AddItem(const std::string& Caption, int ImageIndex);
  int ItemImageIndex(int Index) const;
  int ItemHeight() const;
  // Sizes and shows the drop-down list.
  virtual void DropDown();

 protected:
  std::vector<int> fImageIndexes;
  TImageList* fImages = nullptr;
};

class TStatusBar : public TWinControl {
  ZQ_CLASS(TStatusBar, TWinControl)
 public:
  explicit TStatusBar(TComponent* Owner);
  // The texts of the panels (one panel shows SimpleText).
  void SetPanelCount(int Count, int Width = 100);
  int PanelCount() const { return int(fTexts.size()); }
  void SetPanelText(int Index, const std::string& Text);
  const std::string& PanelText(int Index) const { return fTexts.at(size_t(Index)); }
  // The width of a panel (the last one takes the rest of the bar).
  int PanelWidth(int Index) const { return fWidths.at(size_t(Index)); }
  void SetPanelWidth(int Index, int Width);
  void SetSimpleText(const std::string& Text) { SetPanelCount(std::max(1, PanelCount())); SetPanelText(0, Text); }

 private:
  friend class TStatusWidget;
  std::vector<std::string> fTexts;
  std::vector<int> fWidths;
};

}  // namespace zq::ui
