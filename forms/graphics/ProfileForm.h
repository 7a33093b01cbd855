#pragma once
// The profiled body sub-form: a profile (circle, plane curves, 3D spline or
// a plane curve of two formulas of p) swept along an axis (straight line,
// circle, plane curve, three formulas of p or a curve element of the
// model). Counts, scales and kinds go into the record through one change
// handler; the formulas are checked as curve expressions.

#include <functional>

#include "forms/graphics/PrimitiveForms.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"

namespace zq::curves {
class TCustomContinuum;
class TContinuumList;
}  // namespace zq::curves

namespace zq::forms {

// The curve editor of the plane-curve sections of a profile and of its
// plane-curve axis: runs modally on the argument (a copy the form made)
// with the form's model object; true when the user accepted, the argument
// then holding the edited curves. Unset, the description buttons only
// refresh the controls.
using TProfileSectionsEditor = std::function<bool(TDataForm* Form, curves::TContinuumList& Sections)>;
using TProfileAxisEditor = std::function<bool(TDataForm* Form, curves::TCustomContinuum& Axis)>;
TProfileSectionsEditor& ProfileSectionsEditor();
TProfileAxisEditor& ProfileAxisEditor();

// The most points a profile takes and the least scale.
constexpr int MaxProfileDiscret = 800;
constexpr double MinProfileScale = 1e-10;

class TProfileForm : public TPrimitiveForm<graphics::IprfRec> {
  ZQ_CLASS(TProfileForm, TGESubForm)
 public:
  explicit TProfileForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void SpinEditChanged(TObject* Sender) override;
  void edCurveExprExit(TObject* Sender) override;
  void cbCurveListChange(TObject* Sender);
  void chkReverseClick(TObject* Sender);
  void chkDoNotRatateAboutTangentClick(TObject* Sender);
  // The description buttons of the profile and the axis: the formula kinds
  // take the focus to their first formula; the plane-curve kinds open the
  // curve editor on a copy and take it back when it is accepted.
  void ceDataEditButtonClick(TObject* Sender);
  void ceAxisEditButtonClick(TObject* Sender);
  // Shows the controls that fit the kinds and the descriptions.
  void RefreshControls();
  void TabSheet1Resize(TObject* Sender);
  void TabSheet2Resize(TObject* Sender);

  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* TabSheet2;
  ui::TRadioGroup* rgProfType;
  base::TZqRXSpinEdit* seProfScaleX;
  base::TZqRXSpinEdit* seProfScaleY;
  base::TZqRXSpinEdit* seProfDiscret;
  ui::TCheckBox* chkLids;
  ui::TLabel* lbDataEdit;
  ui::TComboEdit* ceDataEdit;
  ui::TGroupBox* gbExpression;
  base::TZqEdit* edXp;
  base::TZqEdit* edYp;
  base::TZqRXSpinEdit* sePMin;
  base::TZqRXSpinEdit* sePMax;
  ui::TComboBox* cbAxisType;
  ui::TLabel* lbAxisScaleX;
  base::TZqRXSpinEdit* seAxisScaleX;
  ui::TLabel* lbAxisScaleY;
  base::TZqRXSpinEdit* seAxisScaleY;
  base::TZqRXSpinEdit* seAxisDiscret;
  ui::TLabel* lbAxisEdit;
  ui::TComboEdit* ceAxisEdit;
  ui::TGroupBox* gbParamAxis;
  base::TZqEdit* edAXp;
  base::TZqEdit* edAYp;
  base::TZqEdit* edAZp;
  base::TZqRXSpinEdit* seAPmin;
  base::TZqRXSpinEdit* seAPmax;
  ui::TGroupBox* gbCurve3D;
  ui::TComboBox* cbCurveList;
  ui::TCheckBox* chkReverse;
  ui::TCheckBox* chkDoNotRatateAboutTangent;

 private:
  // The model's curve elements in the order of cbCurveList.
  std::vector<model::TBasicElement*> ModelCurves() const;
  base::TZqRXSpinEdit* Spin(ui::TWinControl* Parent, const std::string& Name, int Tag, int Top, double Min,
                            double Max, double Step, int Decimals);
  base::TZqEdit* Formula(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption, int Tag,
                         int Top);
};

}  // namespace zq::forms
