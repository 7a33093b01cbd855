#pragma once
// The form of the generalized joints (kinds 0 to 3) inside the joint form:
// one tab per non-constant elementary transformation, each a degree of
// freedom that can be switched off, free (with its initial value and a
// joint force of the linear law) or prescribed in time by
// f(t) = x0 + v0*t + a*t^2/2 + b*sin(w*t + g).

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TET;
class TGeneralizedJoint;
}  // namespace zq::model

namespace zq::forms {

// The form of a joint force's linear law. While it is not installed a page
// that shows the law's record stands in.
TDataFormFactory& LinearLawFormFactory();

class TCadGenJointForm : public TDataForm {
  ZQ_CLASS(TCadGenJointForm, TDataForm)
 public:
  explicit TCadGenJointForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;

  void SetCurrentET(model::TET* Value);
  model::TET* CurrentET() const { return FCurrentET; }
  // The current ET is RV or RT / TT or RT.
  bool Rotational() const;
  bool TimeET() const;
  // The initial value of the current degree of freedom as shown (degrees
  // for rotations).
  double Coordinate() const;
  void SetCoordinate(double Value);
  model::TGeneralizedJoint* Joint() const;

  void TabControlChange(TObject* Sender);
  void chkTimeFunctionClick(TObject* Sender);
  void chkDofEnabledClick(TObject* Sender);
  void seX0Change(TObject* Sender);
  void TabControlResize(TObject* Sender);

  TDataForm* BFrcLinForm = nullptr;
  ui::TTabControl* TabControl;
  ui::TPanel* Panel1;
  ui::TLabel* Label5;
  ui::TCheckBox* chkDofEnabled;
  base::TZqRXSpinEdit* seConstX;
  ui::TGroupBox* gbCoordType;
  ui::TLabel* lbCValue;
  ui::TCheckBox* chkTimeFunction;
  base::TZqRXSpinEdit* seX0;
  ui::TPanel* PanelTimeFunction;
  ui::TLabel* lbFrc;
  base::TZqEdit* edX0;
  base::TZqEdit* edV0;
  base::TZqEdit* edA;
  base::TZqEdit* edB;
  base::TZqEdit* edW;
  base::TZqEdit* edG;

 private:
  model::TET* FCurrentET = nullptr;
  bool ShouldRefresh = true;
  bool fShowing = false;
};

}  // namespace zq::forms
