#pragma once
// The time function form: edits one TTimeFunction (the function of time t
// that drives a time-dependent elementary transformation or the length of a
// rod) in one of five ways: an expression of t, the name of an external
// function, a schedule of expressions by time interval, a file of tabulated
// values times a factor, or a curve.
//
// It is never shown alone. The embedding form creates it with itself as
// owner, moves its PanelData into one of its own pages and binds the
// function:
//
//   TimeForm = new TTimeForm(this);          // OwnerForm becomes this
//   TimeForm->PanelData->SetParent(MySheet);
//   TimeForm->BindTimeFunction(&Data->TimeFunction);  // NewDataInit around
//
// A change travels up through SetDataModification to the embedding form;
// OnExpressionChanged fires after the expression of kind 0 changed. The
// form's element (cData()) is the function's Parent, the element that owns
// it; the model is that element's model object.

#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::model {
class TTimeFunction;
}

namespace zq::forms {

class TTimeForm : public TDataForm {
  ZQ_CLASS(TTimeForm, TDataForm)
 public:
  explicit TTimeForm(ui::TComponent* Owner);

  // ---- binding
  model::TTimeFunction* lTimeFunction() const { return fTimeFunction; }
  // Binds the function (null: none), takes its kind and shows it. Owners
  // set NewDataInit around the call; BindTimeFunction does so itself.
  void SetlTimeFunction(model::TTimeFunction* Value);
  void BindTimeFunction(model::TTimeFunction* Value);
  int FunctionType() const { return fFunctionType; }
  // While NewDataInit is set only the field changes; else a new kind goes
  // to the function (any kind but the file resets its factor to "1") and
  // the change is marked.
  void SetFunctionType(int Value);
  // The function's curve (null without a function).
  curves::TCustomContinuum* Curve() const;
  // Fired, with a null sender, after the expression of kind 0 changed.
  ui::TNotifyEvent OnExpressionChanged;
  // The last file chosen in the file dialog, with its folder.
  std::string PathName;

  // ---- the display step
  void ShowData();

  // ---- handlers
  void edTFuncExit(TObject* Sender) override;
  void edFunctionNameExit(TObject* Sender) override;
  void edConstExprExit(TObject* Sender) override;
  void SetDataModification(bool Value) override;
  void ApplyConstStringGridData() override;
  void FormShow(TObject* Sender);
  void rgTFunctionTypeClick(TObject* Sender);
  // Buttons and menu items by tag: 0 appends a row, 1 deletes the current
  // row (never below two rows), 2 inserts a row before the current one.
  void AddDeleteLine(TObject* Sender);
  void PopupMenuPopup(TObject* Sender);
  // Plots the schedule: each interval's expression over the interval, at
  // max(100, round(T/0.01)) + 1 points, T the interval's end time.
  void miShowPlotClick(TObject* Sender);
  void FilenameEditExit(TObject* Sender);
  void FilenameEditKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  // The file dialog of the file name edit; a chosen file goes on to
  // FilenameEditAfterDialog.
  void FilenameEditButtonClick(TObject* Sender);
  // A file chosen in the dialog: an existing file outside the model's
  // folder is copied into it and stored by its bare name. A copy that
  // fails is reported with both paths and keeps the previous name. False
  // when nothing was stored.
  bool FilenameEditAfterDialog(const std::string& FileName);
  // Plots the data file (x, y × factor); message 389 with the full file
  // name when it is missing or holds at most one pair.
  void btnDrawFileClick(TObject* Sender);
  void ceCurveButtonClick(TObject* Sender);
  void chkAsVelocityClick(TObject* Sender);
  void chkPeriodicClick(TObject* Sender);

  // ---- controls
  ui::TRadioGroup* rgTFunctionType;
  // One page per kind, tabs hidden.
  ui::TPageControl* nbFunctionType;
  base::TZqEdit* edTimeFunction;
  ui::TLabel* lbIdentifier;
  ui::TEdit* edFunctionName;
  ui::TLabel* lbArgument;
  ui::TSpeedButton* btnAdd;
  ui::TSpeedButton* btnInsert;
  ui::TSpeedButton* btnDelete;
  ui::TSpeedButton* btnVisualize;
  ui::TStringGrid* StringGrid;
  ui::TLabel* Label1;
  ui::TComboEdit* FilenameEdit;
  ui::TSpeedButton* btnDrawFile;
  ui::TLabel* Label2;
  base::TZqEdit* edFactor;
  ui::TComboEdit* ceCurve;
  ui::TCheckBox* chkPeriodic;
  ui::TCheckBox* chkAsVelocity;
  ui::TLabel* lInitialValue;
  base::TZqEdit* edInitialValue;
  ui::TLabel* lbCycleDelay;
  base::TZqEdit* edCycleDelay;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* N1;
  ui::TMenuItem* miDeleteLine;
  ui::TMenuItem* N3;
  ui::TMenuItem* miShowPlot;
  ui::TPanel* PanelForButtons;
  ui::TButton* Button1;
  ui::TButton* Button2;
  ui::TPanel* PanelEngine;

 private:
  // The folder data files of the function live in ("" without a model).
  std::string DataFolder();
  void ShowCurveText();
  int fFunctionType = -1;
  model::TTimeFunction* fTimeFunction = nullptr;
};

}  // namespace zq::forms
