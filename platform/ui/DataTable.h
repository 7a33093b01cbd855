#pragma once
// A table fed by a data source (read-only unless columns are made
// editable): the table asks for the texts of the cells it shows as they come
// into view, so a table of millions of rows
// costs no more to open than one of a few. The rows have one height. The
// view lays out its rows (which costs a little per row) only when it is
// shown or drawn or a cell is made current: a table on a page that is not
// shown costs nothing.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Controls.h"

class QTableView;

namespace zq::ui {

class TDataTable : public TWinControl {
  ZQ_CLASS(TDataTable, TWinControl)
 public:
  explicit TDataTable(TComponent* Owner);
  ~TDataTable() override;

  // The column headers; the header row is shown only with ShowHeader.
  void SetColumns(const std::vector<std::string>& Captions);
  int ColCount() const { return int(fColumns.size()); }
  void SetShowHeader(bool Value);
  // The number of rows; the texts come from CellText (Col, Row from 0).
  int RowCount() const { return fRows; }
  void SetRowCount(int Value);
  std::function<std::string(int Col, int Row)> CellText;
  // The texts changed: the table asks for the visible cells again.
  void Refresh();
  // The texts of a cell as the table shows it.
  std::string Cells(int Col, int Row) const;
  // The current cell (-1 without one).
  int Row() const;
  int Col() const;
  // Makes the cell current and scrolls it into view.
  void SetCurrent(int Col, int Row);
  void SetColWidths(int Index, int Value);
  int ColWidths(int Index) const;
  // The number of rows the view has laid out (RowCount once it was shown).
  int ViewRowCount() const { return fViewRows; }
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;
  // The number of cell texts asked for since the last reset (to watch that
  // only the cells in view are made).
  long CellRequests = 0;

  QTableView* View() const;

  // ---- editing and selection
  // The columns whose cells take typed texts (none when unset): a double
  // click, F2 or EditCell opens the cell's editor, and the committed text
  // goes to OnNewText (the table shows CellText again afterwards).
  std::function<bool(int Col)> CellEditable;
  std::function<void(int Col, int Row, const std::string& Text)> OnNewText;
  // Opens the editor of an editable cell (made current).
  void EditCell(int Col, int Row);
  // Several rows at once (Shift and Ctrl extend the selection).
  void SetMultiSelect(bool Value);
  // The rows with a selected cell, in increasing order.
  std::vector<int> SelectedRows() const;
  // Selects the rows given (the first made current).
  void SelectRows(const std::vector<int>& Rows);
  void SetGridLines(bool Value);

 private:
  class TModel;
  TModel* fModel = nullptr;
  std::vector<std::string> fColumns;
  // The view takes RowCount now.
  void LayOutRows();
  int fRows = 0;
  int fViewRows = 0;
};

}  // namespace zq::ui
