#pragma once
// TTreeGrid: a tree of rows with several columns (a QTreeView over an item
// model). Each row keeps two data references; cells are edited in place,
// with a line edit or, where the owner names choices, a drop-down list.
// Several rows may be selected (whole rows); the focused cell is framed.
// The owner decides which cells may be edited and takes every new text
// (the grid shows what the owner writes back, not what was typed).

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QTreeView;
class QStandardItemModel;
class QStandardItem;
class QModelIndex;

namespace zq::ui {

class TTreeGrid;

class TTreeGridNode {
 public:
  TTreeGridNode* Parent() const { return fParent; }
  int Count() const { return int(fChildren.size()); }
  TTreeGridNode* Child(int Index) const { return fChildren.at(size_t(Index)).get(); }
  int Index() const;
  void* Data = nullptr;
  void* Data2 = nullptr;

 private:
  friend class TTreeGrid;
  TTreeGridNode* fParent = nullptr;
  std::vector<std::unique_ptr<TTreeGridNode>> fChildren;
  QStandardItem* fItem = nullptr;
};

class TTreeGrid : public TWinControl {
  ZQ_CLASS(TTreeGrid, TWinControl)
 public:
  explicit TTreeGrid(TComponent* Owner);
  ~TTreeGrid() override;

  // ---- columns
  void SetColumns(const std::vector<std::string>& Headers);
  int ColumnCount() const { return fColumns; }
  void SetColumnVisible(int Column, bool Visible);
  bool ColumnVisible(int Column) const;
  void SetColumnWidth(int Column, int Width);

  // ---- rows
  int Count() const { return int(fRoots.size()); }
  TTreeGridNode* Root(int Index) const { return fRoots.at(size_t(Index)).get(); }
  // A row appended under Parent (null: at the top level).
  TTreeGridNode* AddChild(TTreeGridNode* Parent);
  // A row inserted before Sibling, under Sibling's parent.
  TTreeGridNode* InsertBefore(TTreeGridNode* Sibling);
  // Removes the row with its children.
  void DeleteNode(TTreeGridNode* Node);
  void Clear();
  // Rows in display order (parents before their children).
  std::vector<TTreeGridNode*> AllNodes() const;
  void SetText(TTreeGridNode* Node, int Column, const std::string& Text);
  std::string Text(const TTreeGridNode* Node, int Column) const;
  void FullExpand();
  void ScrollIntoView(TTreeGridNode* Node);
  // Brackets around many changes; no user events fire inside.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return fUpdates > 0; }

  // ---- focus and selection
  TTreeGridNode* FocusedNode() const;
  int FocusedColumn() const;
  void SetFocusedCell(TTreeGridNode* Node, int Column);
  bool Selected(const TTreeGridNode* Node) const;
  void SetSelected(TTreeGridNode* Node, bool Value);
  void ClearSelection();
  std::vector<TTreeGridNode*> SelectedNodes() const;

  // ---- editing
  // Opens the editor on a cell (when OnEditing allows it).
  void EditCell(TTreeGridNode* Node, int Column);
  bool IsEditing() const;
  // Ends an open editor, taking its text.
  void EndEditing();
  // Hands a text to OnNewText as a finished edit would.
  void CommitText(TTreeGridNode* Node, int Column, const std::string& Text);

  // ---- events (not fired for changes made by code)
  // May the cell be edited?
  std::function<bool(TTreeGridNode* Node, int Column)> OnEditing;
  // The choices of a drop-down list editor; none: a line edit.
  std::function<std::vector<std::string>(TTreeGridNode* Node, int Column)> OnGetPickList;
  // A finished edit, after the editor closed.
  std::function<void(TTreeGridNode* Node, int Column, const std::string& Text)> OnNewText;
  std::function<void(TTreeGridNode* Node, int Column)> OnFocusChanged;
  std::function<void(TTreeGridNode* Node, bool Selected)> OnSelectionChange;
  // A double click on a row (after any editor the click opened).
  std::function<void(TTreeGridNode* Node, int Column)> OnNodeDblClick;

  QTreeView* View() const;
  QStandardItemModel* Model() const { return fModel; }
  TTreeGridNode* NodeOf(const QModelIndex& Index) const;
  QModelIndex IndexOf(const TTreeGridNode* Node, int Column) const;

 private:
  class TDelegate;
  friend class TDelegate;
  TTreeGridNode* MakeNode(TTreeGridNode* Parent, int Position);
  void Collect(const std::vector<std::unique_ptr<TTreeGridNode>>& Level, std::vector<TTreeGridNode*>& Out) const;
  QStandardItemModel* fModel;
  TDelegate* fDelegate;
  std::vector<std::unique_ptr<TTreeGridNode>> fRoots;
  int fColumns = 1;
  int fUpdates = 0;
  bool fByCode = false;
};

}  // namespace zq::ui
