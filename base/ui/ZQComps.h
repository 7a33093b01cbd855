#pragma once
// The program's own controls: the expression edit box with its kind glyph,
// the string grid with numeric columns, and small variants of panels,
// lists, spin edits, gauges and tab controls.

#include <string>

#include "base/ExpressionType.h"
#include "platform/rtl/Set.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::base {

using TByteSet = TSet<uint8_t, 255>;

// The glyph bitmap of that name ("IMC", "IMT", "IMP", "IMN", "IMA"): 20 × 20
// pixels; empty for an unknown name.
ui::TBitmap GlyphBitmap(const std::string& Name);
// The glyph name of an expression kind, "" for the kinds without one.
std::string ExpressionGlyphName(TExpressionType Type);

// The button of the expression edit: a square off-screen picture with the
// window colour, the glyph, and silver lines on its left and bottom edges.
class TZQEditButton : public ui::TEditButton {
  ZQ_CLASS(TZQEditButton, ui::TEditButton)
 public:
  explicit TZQEditButton(ui::TComponent* Owner);
  void Paint(ui::TCanvas& Canvas) override;
  // The picture the last painting drew (for tests).
  const ui::TBitmap& LastPicture() const { return fPicture; }
  // Renders the picture without painting the control.
  void RenderPicture();

 private:
  ui::TBitmap fPicture;
};

class TZqEdit : public ui::TCustomComboEdit {
  ZQ_CLASS(TZqEdit, ui::TCustomComboEdit)
 public:
  explicit TZqEdit(ui::TComponent* Owner);
  TExpressionType ExpressionType() const { return fExpressionType; }
  // Kinds 0 to 6 load their glyph; the others leave the glyph as it was.
  void SetExpressionType(TExpressionType Value);
  // The name of the glyph the button shows.
  const std::string& GlyphName() const { return fGlyphName; }

 private:
  TExpressionType fExpressionType = etConstant;
  std::string fGlyphName;
};

struct AModifiedCell {
  int cRow = 0;
  int cCol = 0;
  bool cModified = false;
  TByteSet NumericCols;
  TByteSet StringCols;
  TByteSet SelectableCols;
  TByteSet TimeCols;
  TByteSet VarCols;
  TExpressionTypeArray ExprTypes;
  TZQCoord GridCoordOld{-1, -1};
  double Value = 0;
};
using TModifiedCell = AModifiedCell*;

using TSetNumericData = std::function<void(int ARow, int ACol, double Value)>;
using TCanEditEvent = std::function<void(TObject* Sender, int ACol, int ARow, bool& CanSelect)>;

// A string grid whose numeric columns take only numbers: a changed cell is
// checked when the user leaves it, and every number of the grid is handed
// over through OnSetNumericData, then OnApplyStringGridData.
class TZQStringGrid : public ui::TStringGrid {
  ZQ_CLASS(TZQStringGrid, ui::TStringGrid)
 public:
  explicit TZQStringGrid(ui::TComponent* Owner);
  ~TZQStringGrid() override;

  // Column lists "1,3,5" (columns below ColCount, ascending). Setting one
  // with an invalid item shows "Syntax error" once.
  std::string NumericCols() const;
  void SetNumericCols(const std::string& Value);
  std::string StringCols() const;
  void SetStringCols(const std::string& Value);

  TModifiedCell ModifiedCell() const { return fModifiedCell; }
  // Uses the given record (not released by the grid; grids may share it).
  void SetModifiedCell(TModifiedCell Value);

  bool CanEdit(int ACol, int ARow);
  // The column becomes as wide as its widest text plus 10 pixels.
  void SetWidth(int Index);
  // True for a real number; otherwise shows "Invalid numeric <Text>".
  bool VerifyNumeric(const std::string& Text);
  // Checks the changed cell and hands the numbers over (false: the number
  // was refused and the user stays in the cell).
  bool ValidateModifiedCell();

  TSetNumericData OnSetNumericData;
  ui::TNotifyEvent OnApplyStringGridData;
  ui::TNotifyEvent OnExitEx;
  ui::TKeyEvent OnKeyDownEx;
  TCanEditEvent OnCanEdit;

  bool SelectCell(int ACol, int ARow) override;
  void SetEditText(int ACol, int ARow, const std::string& Value) override;
  bool CanEditShow() override;
  void DoExit() override;

 protected:
  bool DoKeyDown(uint16_t& Key, ui::TShiftState Shift) override;

 private:
  bool IsNumericCol(int ACol) const;
  bool IsStringCol(int ACol) const;
  void SetEditorOptions(bool On);
  void HandOver();
  std::string ColsText(const TByteSet& Set) const;
  void SetColsFromText(TByteSet& Set, const std::string& Value);
  TModifiedCell fModifiedCell;
  bool fOwnsModifiedCell = true;
};

enum TShiftKey { skCtrl, skShift, skAlt };

// The spin edit of the editor forms. Its change event reports committed
// changes only: it fires while ButtonUsed is set, which the control sets
// itself around the steps of its arrow buttons and arrow keys and around the
// handling of Enter; typing alone reports nothing. Forms set the flag around
// their own calls of their change handlers.
class TZqRXSpinEdit : public ui::TRxSpinEdit {
  ZQ_CLASS(TZqRXSpinEdit, ui::TRxSpinEdit)
 public:
  explicit TZqRXSpinEdit(ui::TComponent* Owner) : ui::TRxSpinEdit(Owner) {}
  TShiftKey ShiftKey = skCtrl;
  bool ButtonUsed = false;
  void Change() override;
  bool WidgetEvent(QObject* Watched, QEvent* Event) override;

 private:
  bool fInKey = false;
};

class TZQPanel : public ui::TPanel {
  ZQ_CLASS(TZQPanel, ui::TPanel)
 public:
  explicit TZQPanel(ui::TComponent* Owner) : ui::TPanel(Owner) {}
};

class TDockedPanel : public ui::TPanel {
  ZQ_CLASS(TDockedPanel, ui::TPanel)
 public:
  explicit TDockedPanel(ui::TComponent* Owner) : ui::TPanel(Owner) {}
  // Called before the panel's visibility changes.
  ui::TNotifyEvent onSetUnvisible;
  void SetVisible(bool Value) override;
};

class TZQGauge : public ui::TGauge {
  ZQ_CLASS(TZQGauge, ui::TGauge)
 public:
  explicit TZQGauge(ui::TComponent* Owner) : ui::TGauge(Owner) {}
};

class TZQCheckListBox : public ui::TCheckListBox {
  ZQ_CLASS(TZQCheckListBox, ui::TCheckListBox)
 public:
  explicit TZQCheckListBox(ui::TComponent* Owner);
  // True unless the item lies above the first or below the last visible one.
  bool GetItemVisible(int Index) const;
};

class TZQComboBoxEx : public ui::TComboBoxEx {
  ZQ_CLASS(TZQComboBoxEx, ui::TComboBoxEx)
 public:
  explicit TZQComboBoxEx(ui::TComponent* Owner) : ui::TComboBoxEx(Owner) {}
  // The drop-down list's height: Count × (ItemHeight + 4) + Height + 2, with
  // Count the number of items, at most DropDownCount and at least 1.
  int DropDownHeight() const;
  void DropDown() override;
};

class TZQTabControl : public ui::TTabControl {
  ZQ_CLASS(TZQTabControl, ui::TTabControl)
 public:
  explicit TZQTabControl(ui::TComponent* Owner) : ui::TTabControl(Owner) {}
  void DrawTabImages() { UpdateTabImages(); }
};

}  // namespace zq::base
