#pragma once
// The panels the linear-analysis window hosts on its pages, in their least
// form: the parameter-limit panel (the identifier a parametric run varies,
// its range, the point count and whether the last point's state is kept),
// the frequency and root-locus windows (pages that cannot compute yet), the
// options window (one empty page) and the end-of-calculation notice.
// Each keeps the names through which the linear-analysis window drives it,
// so that the full windows take their places without changing the host.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TIdentifier;
}

namespace zq::linan {

using TIntProcedure = std::function<void(int Value)>;

// A new page of the page control with its name and caption.
ui::TTabSheet* AddNamedPage(ui::TPageControl* Pages, const std::string& Name, const std::string& Caption);

// The parameter-limit panel: the identifier to vary (the list of the
// simulation model's numeric identifiers, the first entry none), the left
// and right limits, the point count, "chkStore" and the variable list.
class TParLimitsFrm : public ui::TForm {
  ZQ_CLASS(TParLimitsFrm, ui::TForm)
 public:
  explicit TParLimitsFrm(ui::TComponent* Owner);

  // Fills the identifier list from the simulation model (none chosen).
  void FillIdentifiers();
  // The identifier to vary, or null.
  model::TIdentifier* cIdentifier() const;
  // Chooses the identifier of that name (none for an unknown one).
  void SetcIdentifierName(const std::string& Name);
  double LeftLimit() const { return edLeftLimit->Value(); }
  void SetLeftLimit(double Value) { edLeftLimit->SetValue(Value); }
  double RightLimit() const { return edRightLimit->Value(); }
  void SetRightLimit(double Value) { edRightLimit->SetValue(Value); }
  int nPoints() const { return seNPoints->AsInteger(); }
  void SetnPoints(int Value) { seNPoints->SetValue(Value); }
  // The value of cIdentifier reaches the simulation model: every
  // subsystem's identifiers, the parameter routines, the expressions and
  // the redraw.
  void EquateSelectedIdent();

  ui::TPanel* PanelForData;
  ui::TComboBox* cbIdentifier;
  ui::TRxCalcEdit* edLeftLimit;
  ui::TRxCalcEdit* edRightLimit;
  ui::TRxSpinEdit* seNPoints;
  ui::TCheckBox* chkStore;
  ui::TListView* lvVars;

 private:
  std::vector<model::TIdentifier*> fIdentifiers;
};

// The frequency window as the host drives it; it has no computation yet.
class TFrequencyFrm : public ui::TForm {
  ZQ_CLASS(TFrequencyFrm, ui::TForm)
 public:
  explicit TFrequencyFrm(ui::TComponent* Owner);
  // False: nothing can be computed here yet.
  virtual bool DoCalculation() { return false; }
  // Starts or stops the mode animation (none runs).
  void StartButtonClick() { AnimPhase = false; }

  ui::TForm* OwnerForm = nullptr;
  bool AnimPhase = false;
  bool NeedClose = false;
  ui::TPanel* PanelForData;
  ui::TButton* btnRelativeHole;
  ui::TButton* StartButton;
  ui::TRadioGroup* rgOption;
  ui::TListView* FreqGrid;
};

// The root-locus window as the host drives it; it cannot prepare a root
// locus yet.
class TRootForm : public ui::TForm {
  ZQ_CLASS(TRootForm, ui::TForm)
 public:
  explicit TRootForm(ui::TComponent* Owner);
  virtual bool Init(bool) { return false; }
  bool NeedClose() const { return fNeedClose; }
  // Stores the value and reports it through OnSetNeedClose (1 or 0).
  void SetNeedClose(bool Value);

  ui::TPanel* PanelForControls;
  ui::TPanel* PanelForParam;
  TParLimitsFrm* ParLimitsFrm = nullptr;
  ui::TNotifyEvent OnStartCompute;
  ui::TNotifyEvent OnEndCompute;
  TIntProcedure OnSetNeedClose;

 private:
  bool fNeedClose = false;
};

// The end-of-calculation notice "Конец расчета": a text and an OK button,
// after which ONCloseEx is called.
class TEndForm : public ui::TForm {
  ZQ_CLASS(TEndForm, ui::TForm)
 public:
  explicit TEndForm(ui::TComponent* Owner);
  std::string Text() const { return lbText->Caption(); }
  void SetText(const std::string& Value) { lbText->SetCaption(Value); }
  void btnOKClick();

  ui::TLabel* lbText;
  ui::TButton* btnOK;
  ui::TNotifyEvent ONCloseEx;
};

}  // namespace zq::linan
