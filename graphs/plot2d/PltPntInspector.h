#pragma once
// The point inspector of the point-curve editor and its two small dialogs.
// The inspector lists the nodes of one continuum (number, X, Y, segment
// kind, the corner mark or the tag, and optionally the arc coordinate),
// shows whether it is closed and its parameter, adds and deletes nodes and
// takes typed coordinates back into the continuum.
//
// A typed cell is only recorded (the modified-cell record); it is checked
// and applied when the user leaves the table, presses Enter in it, or
// selects another cell. The continuum keeps the inspector up to date
// through its change notification, so the inspector never refills itself
// after it changed a node.

#include <functional>
#include <string>

#include "base/ui/ZQComps.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::curves {
class TCurve;
}

namespace zq::graphs {

class TContinuum;
class TPlotWindow;

class TPltPntInspector : public ui::TForm {
  ZQ_CLASS(TPltPntInspector, ui::TForm)
 public:
  explicit TPltPntInspector(ui::TComponent* Owner);
  ~TPltPntInspector() override;

  ui::TPanel* PanelInspector;
  ui::TPanel* PanelTop;
  ui::TGroupBox* gbParameters;
  ui::TCheckBox* cbClosed;
  ui::TRxSpinEdit* seParameter;
  ui::TPanel* PanelTools;
  ui::TSpeedButton* btnAddPoint;
  ui::TSpeedButton* btnDeletePoint;
  // Shows through while the table is hidden.
  ui::TPanel* Panel2;
  ui::TStringGrid* StringGrid;

  TContinuum* Continuum() const { return FContinuum; }
  // Detaches the previous continuum, attaches this one, fills the table and
  // shows the closed state and the parameter; null empties it.
  virtual void SetContinuum(TContinuum* Value);
  curves::TCurve* SelectedPoint() const;
  // Moves the table to the node's row (no node selection results) when the
  // node belongs to the shown continuum.
  virtual void SetSelectedPoint(curves::TCurve* Value);
  bool ShowLength() const { return fShowLength; }
  // True adds column 5 "L" (the arc coordinate at each node's end).
  void SetShowLength(bool Value);
  // The record of the cell being edited.
  virtual base::AModifiedCell* GetModifiedCell() { return &hModifiedCell; }
  // The number a cell text stands for ('.' as the decimal separator).
  virtual double CellValue(const std::string& Text);
  // Refills the table from the continuum.
  virtual void sgRefresh();
  // Sizes every column for its widest text (title or value) and, in a plot
  // window, widens the window's tool panel so the columns fit without a
  // horizontal scroll bar (at most half the window).
  void FitColumns();
  // Applies the recorded cell to its node when its text differs from the
  // node's (compared trimmed and in lower case).
  virtual void ApplyConstSTringGridData();
  // Checks the recorded cell of a numeric column (message 215 for a text
  // that is no number, the table back on that cell) and applies it; false
  // when it was refused.
  bool VerifyAndApply();

  // ---- events of the controls
  void cbClosedClick(TObject* Sender);
  void seParameterChange(TObject* Sender);
  void btnAddPointClick(TObject* Sender);
  void btnDeletePointClick(TObject* Sender);
  virtual void StringGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);
  void StringGridSetEditText(TObject* Sender, int ACol, int ARow, const std::string& Value);
  virtual void StringGridExit(TObject* Sender);
  virtual void StringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void StringGridDrawCell(TObject* Sender, int ACol, int ARow, ui::TRect Rect, ui::TGridDrawState State);
  virtual void StringGridDblClick(TObject*) {}
  void FormClose(TObject* Sender, ui::TCloseAction& Action);

  // The plot window that owns the inspector, or null.
  TPlotWindow* PlotWindow() const;

  base::AModifiedCell hModifiedCell;
  // Selecting a table cell selects the node in the drawing.
  bool PntCanSelect = true;
  // Column 4 shows the corner mark (True) or the node's tag.
  bool UseEdge = true;
  // The title of column 4.
  std::string TagName;
  // Set by ApplyConstSTringGridData when a node took a new coordinate.
  bool ShouldRefresh = false;
  // A node was selected through the table (the window repaints).
  std::function<void(curves::TCurve* Node)> OnSelectPoint;
  // A value of the continuum was changed in the inspector.
  std::function<void()> OnChanged;

 protected:
  bool fSinglePointSelection = false;
  bool fShowLength = false;
  TContinuum* FContinuum = nullptr;
  // True while the controls are filled from the continuum.
  bool fFilling = false;
  // True while a refused cell is focused again.
  bool fRefocusing = false;
  // The repaint (and, with Modified, the modified mark) of the owning
  // plot window, through OnChanged when it is set.
  void ChangedInWindow();
};

// The point dialog: coordinates and smoothness of a node.
class TPointProp : public ui::TForm {
  ZQ_CLASS(TPointProp, ui::TForm)
 public:
  explicit TPointProp(ui::TComponent* Owner);
  ui::TGroupBox* GroupBox1;
  ui::TLabel* Label1;
  ui::TLabel* Label2;
  ui::TRxSpinEdit* seCoordX;
  ui::TRxSpinEdit* seCoordY;
  ui::TCheckBox* cbSmooth;
  ui::TButton* Button1;
  ui::TButton* Button2;
};

// The curve dialog: the parameter of a continuum.
class TCurveProperties : public ui::TForm {
  ZQ_CLASS(TCurveProperties, ui::TForm)
 public:
  explicit TCurveProperties(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TRxSpinEdit* ParamSpinEdit;
  ui::TButton* Button1;
  ui::TButton* Button2;
};

}  // namespace zq::graphs
