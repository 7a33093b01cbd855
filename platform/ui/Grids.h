#pragma once
// The string grid: rows and columns of texts, the first FixedRows rows and
// FixedCols columns drawn as headers, an in-place editor for the others.
// Selecting a cell asks SelectCell first; every change the editor makes
// reaches SetEditText.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QTableWidget;
class QLineEdit;

namespace zq::ui {

enum TGridOption {
  goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect, goDrawFocusSelected, goRowSizing,
  goColSizing, goRowMoving, goColMoving, goEditing, goTabs, goRowSelect, goAlwaysShowEditor, goThumbTracking
};
using TGridOptions = TSet<TGridOption, 31>;

enum TGridDrawStateMember { gdSelected, gdFocused, gdFixed };
using TGridDrawState = TSet<TGridDrawStateMember, 7>;

using TSelectCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;
using TSetEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, const std::string& Value)>;
using TDrawCellEvent = std::function<void(TObject* Sender, int ACol, int ARow, TRect Rect, TGridDrawState State)>;

class TStringGrid : public TWinControl {
  ZQ_CLASS(TStringGrid, TWinControl)
 public:
  explicit TStringGrid(TComponent* Owner);
  ~TStringGrid() override;

  int ColCount() const;
  int RowCount() const;
  void SetColCount(int Value);
  void SetRowCount(int Value);
  int FixedCols() const { return fFixedCols; }
  int FixedRows() const { return fFixedRows; }
  void SetFixedCols(int Value);
  void SetFixedRows(int Value);

  std::string Cells(int ACol, int ARow) const;
  void SetCells(int ACol, int ARow, const std::string& Value);
  // The object of a cell (not owned).
  TObject* Objects(int ACol, int ARow) const;
  void SetObjects(int ACol, int ARow, TObject* Object);

  int ColWidths(int Index) const;
  void SetColWidths(int Index, int Value);
  int RowHeights(int Index) const;
  void SetRowHeights(int Index, int Value);
  // The width the columns may fill without a horizontal scroll bar: the
  // grid less its frame, its row header and the vertical scroll bar when
  // the rows overflow.
  int CellAreaWidth() const;
  int DefaultColWidth() const { return fDefaultColWidth; }
  void SetDefaultColWidth(int Value);
  int DefaultRowHeight() const { return fDefaultRowHeight; }
  void SetDefaultRowHeight(int Value);

  TGridOptions Options() const { return fOptions; }
  void SetOptions(TGridOptions Value);

  // The current cell.
  int Col() const;
  int Row() const;
  void SetCol(int Value);
  void SetRow(int Value);
  // Moves the current cell as a user would: SelectCell decides.
  bool FocusCell(int ACol, int ARow);
  // The first row shown below the fixed rows (the fixed rows scroll with
  // the others: while they are in view this is FixedRows).
  int TopRow() const;
  // Scrolls Value (kept within the scrollable rows) to the top of the view.
  void SetTopRow(int Value);

  // The in-place editor is shown.
  bool EditorMode() const;
  void SetEditorMode(bool Value);
  // The editor's text while it is shown (typing into it, as a user would).
  void TypeIntoEditor(const std::string& Text);
  QLineEdit* InplaceEditor() const;

  TRect CellRect(int ACol, int ARow) const;
  void MouseToCell(int X, int Y, int& ACol, int& ARow) const;
  // The canvas that measures with the grid's font; while OnDrawCell runs,
  // the canvas that paints the cells (rectangles in its coordinates).
  TCanvas& Canvas();
  // While OnDrawCell runs: the canvas the cell is painted on (null
  // otherwise).
  TCanvas* DrawCanvas() const { return fDrawCanvas; }

  TSelectCellEvent OnSelectCell;
  TSetEditEvent OnSetEditText;
  TDrawCellEvent OnDrawCell;
  // The in-place editor closed with its text committed (Enter, a move to
  // another cell, the focus leaving), after the editor is gone: the place
  // to check a finished entry and, if need be, reopen the editor.
  TSetEditEvent OnEditDone;

  // Drops on the cells reach OnDragOver / OnDragDrop.
  void AcceptCellDrops(bool Value);
  // The mouse, double clicks and drops over the cells reach the grid's
  // handlers, in the grid's coordinates.
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

  // Whether the cell may be selected (default: OnSelectCell).
  virtual bool SelectCell(int ACol, int ARow);
  // The in-place editor's text changed (default: stores it, OnSetEditText).
  virtual void SetEditText(int ACol, int ARow, const std::string& Value);
  // Whether the editor may show on the current cell.
  virtual bool CanEditShow();
  QTableWidget* Table() const;

 protected:
  void ApplyOptions();
  void StyleCell(int ACol, int ARow);
  void StyleAll();
  int fFixedCols = 1, fFixedRows = 1;
  int fDefaultColWidth = 64, fDefaultRowHeight = 24;
  TGridOptions fOptions{goFixedVertLine, goFixedHorzLine, goVertLine, goHorzLine, goRangeSelect};
  bool fByCode = false;

 private:
  friend class TGridSelectionModel;
  friend class TGridDelegate;
  std::unique_ptr<TCanvas> fCanvas;
  TCanvas* fDrawCanvas = nullptr;
  std::vector<std::vector<TObject*>> fObjects;
};

}  // namespace zq::ui
