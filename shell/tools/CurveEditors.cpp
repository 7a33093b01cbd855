#include "shell/tools/CurveEditors.h"

#include "curves/Continuum.h"
#include "forms/contacts/ContactForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/JointFormServices.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PlotWindow.h"

namespace zq::shell {

bool EditCurveInPlotWindow(curves::TCustomContinuum& Curve, const TCurveEditRequest& Request) {
  graphs::TContinuum copy;
  copy.Assign(Curve);
  const bool accepted = copy.Edit({}, [&Request](graphs::TPlotWindow* Editor) {
    if (!Request.Caption.empty()) Editor->SetCaption(Editor->Caption() + " " + Request.Caption);
    Editor->SetFunctionOnly(Request.FunctionOnly);
    if (!Request.Types.Empty()) Editor->SetCurveSet(Request.Types);
    Editor->SetEqualScales(Request.EqualScales);
  });
  if (accepted) Curve.Assign(copy);
  return accepted;
}

bool EditCurveListInPlotWindow(curves::TContinuumList& List, const std::string& Caption) {
  graphs::TContinuumListView copy;
  copy.Assign(List);
  const bool accepted = copy.Edit({}, [&Caption](graphs::TPlotWindow* Editor) {
    if (!Caption.empty()) Editor->SetCaption(Editor->Caption() + " " + Caption);
  });
  if (accepted) List.Assign(copy);
  return accepted;
}

void InstallCurveEditors() {
  forms::LawCurveEditor() = [](forms::TDataForm*, const forms::TLawCurveRequest& R, curves::TCustomContinuum& Curve) {
    return EditCurveInPlotWindow(Curve, {R.Caption, R.FunctionOnly, R.Types, false});
  };
  forms::LawCurveListEditor() = [](forms::TDataForm*, const std::string& Caption, curves::TContinuumList& List) {
    return EditCurveListInPlotWindow(List, Caption);
  };
  forms::EditTimeFunctionCurve = [](forms::TDataForm*, const std::string& Caption, curves::TCustomContinuum& Curve) {
    return EditCurveInPlotWindow(Curve, {Caption, true, {}, false});
  };
  forms::KindCurveEditor() = [](forms::TDataForm*, const forms::TKindCurveRequest& R,
                                curves::TCustomContinuum& Curve) {
    TCurveEditRequest request{R.Caption, R.FunctionOnly, {}, R.EqualScaling};
    if (R.LinesAndSplinesOnly) request.Types = curves::TCurveSet{curves::ctLine, curves::ctSpline};
    return EditCurveInPlotWindow(Curve, request);
  };
  forms::ClosedCurveEditor() = [](forms::TDataForm*, curves::TCustomContinuum& Curve) {
    return EditCurveInPlotWindow(Curve, {{}, false, {}, true});
  };
}

void RemoveCurveEditors() {
  forms::EditTimeFunctionCurve = nullptr;
  forms::LawCurveEditor() = nullptr;
  forms::LawCurveListEditor() = nullptr;
  forms::KindCurveEditor() = nullptr;
  forms::ClosedCurveEditor() = nullptr;
}

}  // namespace zq::shell
