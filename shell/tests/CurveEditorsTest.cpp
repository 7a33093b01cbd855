// The forms' curve editors open the point-curve editor on a copy of the
// curve: what the request asks of the editor, the curve taken back on
// accept and left alone on cancel, and the hooks unbound again.

#include "shell/tools/CurveEditors.h"

#include <gtest/gtest.h>

#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "forms/contacts/ContactForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/JointFormServices.h"
#include "graphs/plot2d/PlotWindow.h"
#include "platform/ui/Responder.h"

using namespace zq;

namespace {

TEST(CurveEditors, TheFormsHooksOpenThePointCurveEditorOnACopy) {
  shell::InstallCurveEditors();
  ASSERT_TRUE(forms::EditTimeFunctionCurve);
  ASSERT_TRUE(forms::KindCurveEditor());
  ASSERT_TRUE(forms::ClosedCurveEditor());
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(0, 0));
  curve.Add(new curves::TLine(1, 2));
  ui::TScriptedResponder r;

  // A kind form's request: functions only, lines and splines, its caption.
  bool functionOnly = false, equal = true;
  curves::TCurveSet types;
  std::string caption;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<graphs::TPlotWindow&>(f);
    functionOnly = w.FunctionOnly();
    types = w.CurveSet();
    equal = w.EqualScales();
    caption = w.Caption();
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(3, 4);
    w.btnAccept->Click();
  });
  forms::TKindCurveRequest request;
  request.Caption = "(stiffness)";
  request.FunctionOnly = true;
  request.LinesAndSplinesOnly = true;
  EXPECT_TRUE(forms::KindCurveEditor()(nullptr, request, curve));
  EXPECT_TRUE(functionOnly);
  EXPECT_TRUE(types == (curves::TCurveSet{curves::ctLine, curves::ctSpline}));
  EXPECT_FALSE(equal);
  EXPECT_NE(caption.find("(stiffness)"), std::string::npos) << caption;
  ASSERT_EQ(curve.Count(), 2);
  EXPECT_EQ(curve.GetItem(1)->X(), 3);
  EXPECT_EQ(curve.GetItem(1)->Y(), 4);

  // The closed contour: equal scales; cancelled, the curve stays.
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<graphs::TPlotWindow&>(f);
    equal = w.EqualScales();
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(7, 7);
    w.btnCancel->Click();
  });
  EXPECT_FALSE(forms::ClosedCurveEditor()(nullptr, curve));
  EXPECT_TRUE(equal);
  EXPECT_EQ(curve.GetItem(1)->X(), 3);

  // A joint's time function: functions only.
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<graphs::TPlotWindow&>(f);
    functionOnly = w.FunctionOnly();
    w.btnAccept->Click();
  });
  functionOnly = false;
  EXPECT_TRUE(forms::EditTimeFunctionCurve(nullptr, "q1", curve));
  EXPECT_TRUE(functionOnly);

  // A force law's tabulated curve: functions only, lines and first splines.
  ASSERT_TRUE(forms::LawCurveEditor());
  ASSERT_TRUE(forms::LawCurveListEditor());
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<graphs::TPlotWindow&>(f);
    functionOnly = w.FunctionOnly();
    types = w.CurveSet();
    caption = w.Caption();
    w.Continuums->GetItem(0)->GetItem(1)->MoveTo(5, 6);
    w.btnAccept->Click();
  });
  functionOnly = false;
  forms::TLawCurveRequest law;
  law.Caption = "Force curve";
  law.Types = curves::TCurveSet{curves::ctLine, curves::ctSpline1};
  EXPECT_TRUE(forms::LawCurveEditor()(nullptr, law, curve));
  EXPECT_TRUE(functionOnly);
  EXPECT_TRUE(types == (curves::TCurveSet{curves::ctLine, curves::ctSpline1}));
  EXPECT_NE(caption.find("Force curve"), std::string::npos) << caption;
  EXPECT_EQ(curve.GetItem(1)->X(), 5);

  shell::RemoveCurveEditors();
  EXPECT_FALSE(forms::LawCurveEditor());
  EXPECT_FALSE(forms::LawCurveListEditor());
  EXPECT_FALSE(forms::EditTimeFunctionCurve);
  EXPECT_FALSE(forms::KindCurveEditor());
  EXPECT_FALSE(forms::ClosedCurveEditor());
}

}  // namespace
