#pragma once
// Edits with a built-in button and spin edits.

#include <string>

#include "platform/ui/Graphics.h"
#include "platform/ui/StdCtrls.h"

class QToolButton;
class QDoubleSpinBox;

namespace zq::ui {

enum TButtonState { bsUp, bsDisabled, bsDown, bsExclusive, bsInactive };

// The button inside an edit. Descendants may paint it themselves.
class TEditButton : public TControl {
  ZQ_CLASS(TEditButton, TControl)
 public:
  explicit TEditButton(TComponent* Owner);
  TBitmap& Glyph() { return fGlyph; }
  void SetGlyph(const TBitmap& Value);
  bool Flat = false;
  // The state the button is drawn in.
  TButtonState State() const;
  void SetState(TButtonState Value) { fState = Value; }
  // Draws the glyph centred in Rect for the state (greyed when disabled).
  void DrawGlyph(TCanvas& Canvas, const TRect& Rect, TButtonState State);
  // Paints the button; the default draws the platform's button face and the
  // glyph. OwnPaint makes Paint the only painting.
  virtual void Paint(TCanvas& Canvas);
  bool OwnPaint = false;
  QToolButton* ToolButton() const;

 private:
  TBitmap fGlyph;
  TButtonState fState = bsUp;
};

// An edit with a button at its right end (the button's click runs
// OnButtonClick).
class TCustomComboEdit : public TEdit {
  ZQ_CLASS(TCustomComboEdit, TEdit)
 public:
  explicit TCustomComboEdit(TComponent* Owner);
  ~TCustomComboEdit() override;
  TEditButton* Button() const { return fButton; }
  // Replaces the button (the edit takes it); the old one is destroyed by the
  // caller.
  void SetButton(TEditButton* Button);
  int ButtonWidth() const { return fButtonWidth; }
  void SetButtonWidth(int Value);
  TNotifyEvent OnButtonClick;
  // Runs OnButtonClick as a click on the button would.
  virtual void ButtonClick();
  void Resized() override;
  void LayoutButton();

 private:
  TEditButton* fButton = nullptr;
  int fButtonWidth = 21;
};

class TComboEdit : public TCustomComboEdit {
  ZQ_CLASS(TComboEdit, TCustomComboEdit)
 public:
  explicit TComboEdit(TComponent* Owner) : TCustomComboEdit(Owner) {}
};

// A number edit whose button drops a calculator. The calculator's keys
// work on a value of their own (starting from the edit's), "=" shows the
// result, and OK puts it into the edit; Esc or a click elsewhere closes it
// without a change.
class TRxCalcEdit : public TCustomComboEdit {
  ZQ_CLASS(TRxCalcEdit, TCustomComboEdit)
 public:
  explicit TRxCalcEdit(TComponent* Owner);
  ~TRxCalcEdit() override;
  // The text as a number ('.' decimal separator), 0 when it is none.
  double Value() const;
  // Shows the value with at most DecimalPlaces decimals, trailing zeros
  // dropped.
  void SetValue(double Value);
  int DecimalPlaces = 2;
  // The display format of the design (kept for the forms that set it).
  std::string DisplayFormat;
  // Drops the calculator below the edit.
  void ButtonClick() override;
  bool CalculatorShown() const;
  // A key of the calculator as a person presses it: "0" to "9", ".", "+",
  // "-", "*", "/", "=", "C" (clear), "+/-" (sign), "OK" (puts the result
  // into the edit and closes).
  void CalculatorKey(const std::string& Key);
  // What the calculator's display shows.
  std::string CalculatorDisplay() const;

 private:
  void ApplyPending();
  QWidget* fPopup = nullptr;
  class QLabel* fDisplay = nullptr;
  std::string fEntry;
  double fAccumulator = 0;
  char fPending = 0;
  bool fFresh = true;
};

enum TValueType { vtInteger, vtFloat, vtHex };

// A number edit with up and down buttons; '.' is its decimal separator.
class TRxSpinEdit : public TWinControl {
  ZQ_CLASS(TRxSpinEdit, TWinControl)
 public:
  explicit TRxSpinEdit(TComponent* Owner);
  double Value() const;
  void SetValue(double Value);
  int AsInteger() const;
  // Both 0: no limits.
  double MinValue() const { return fMin; }
  double MaxValue() const { return fMax; }
  void SetMinValue(double Value);
  void SetMaxValue(double Value);
  double Increment() const;
  void SetIncrement(double Value);
  TValueType ValueType() const { return fValueType; }
  void SetValueType(TValueType Value);
  int Decimal() const { return fDecimal; }
  void SetDecimal(int Value);
  std::string Caption() const override;
  void SetCaption(const std::string& Value) override;
  TNotifyEvent OnChange;
  // Reports a change of the value made by the user (runs OnChange).
  virtual void Change();
  QDoubleSpinBox* SpinBox() const;

 private:
  void ApplyRange();
  double fMin = 0, fMax = 0;
  TValueType fValueType = vtInteger;
  int fDecimal = 2;
  bool fByCode = false;
};

}  // namespace zq::ui
