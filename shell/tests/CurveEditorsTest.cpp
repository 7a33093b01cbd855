// The forms' curve editors open the symbolic curve editor on a copy of the
// curve: what the request asks of the editor, the curve taken back on
// accept and left alone on cancel, and the hooks unbound again.

#include "shell/tools/CurveEditors.h"

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "curves/CurveKinds.h"
#include "forms/contacts/ContactForms.h"
#include "forms/graphics/ProfileForm.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/joints/JointFormServices.h"
#include "graphs/plot2d/PlotWindow.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "modules/curvedata/editor/CurvePointTable.h"
#include "shell/tools/CurveSymEditor.h"
#include "platform/ui/Responder.h"

using namespace zq;

namespace {

TEST(CurveEditors, TheFormsHooksOpenTheSymbolicCurveEditorOnACopy) {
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
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    functionOnly = w.fGrWin->FunctionOnly();
    types = w.CurveSet();
    equal = w.fGrWin->Square();
    caption = w.Caption();
    w.ContinuumList()->GetItem(0)->GetItem(1)->MoveTo(3, 4);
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
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    equal = w.fGrWin->Square();
    w.ContinuumList()->GetItem(0)->GetItem(1)->MoveTo(7, 7);
    // Dropped without the question about saving.
    w.ContinuumList()->GetItem(0)->SetModified(false);
    w.fGrWin->SetModified(false);
    w.btnCancel->Click();
  });
  EXPECT_FALSE(forms::ClosedCurveEditor()(nullptr, curve));
  EXPECT_TRUE(equal);
  EXPECT_EQ(curve.GetItem(1)->X(), 3);

  // A joint's time function: functions only.
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    functionOnly = w.fGrWin->FunctionOnly();
    w.btnAccept->Click();
  });
  functionOnly = false;
  EXPECT_TRUE(forms::EditTimeFunctionCurve(nullptr, "q1", curve));
  EXPECT_TRUE(functionOnly);

  // A force law's tabulated curve: functions only, lines and first splines.
  ASSERT_TRUE(forms::LawCurveEditor());
  ASSERT_TRUE(forms::LawCurveListEditor());
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    functionOnly = w.fGrWin->FunctionOnly();
    types = w.CurveSet();
    caption = w.Caption();
    w.ContinuumList()->GetItem(0)->GetItem(1)->MoveTo(5, 6);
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

// The editor evaluates the curve's expressions with the identifiers of the
// calling form's model object; an expression typed there comes back with
// its text and value.
TEST(CurveEditors, TheEditorWorksWithTheCallingFormsModel) {
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  shell::InstallCurveEditors();
  model::TZQMBSObject m;
  m.IdentifierList->AddIdentifier("a", 3.0, true, model::posLast, "");
  forms::TDataForm form(nullptr);
  form.SetDataOwner(&m);
  curves::TCustomContinuum curve;
  curve.Add(new curves::TLine(0, 0));
  curve.Add(new curves::TLine("a*2", "1"));
  ASSERT_TRUE(curve.GetItem(1)->SymbolicXValue);
  ui::TScriptedResponder r;
  double shown = 0;
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    EXPECT_EQ(w.DataOwner, &m);
    shown = w.Continuum()->GetItem(1)->X();
    w.vsTree->CommitText(w.vsTree->Root(0)->Child(1), curvedata::pcY, "a/4");
    w.btnAccept->Click();
  });
  EXPECT_TRUE(forms::EditTimeFunctionCurve(&form, "q1", curve));
  EXPECT_DOUBLE_EQ(shown, 6.0);
  ASSERT_EQ(curve.Count(), 2);
  EXPECT_EQ(curve.GetItem(1)->SymbolicY(), "a/4");
  EXPECT_DOUBLE_EQ(curve.GetItem(1)->Y(), 0.75);
  EXPECT_EQ(curve.GetItem(1)->SymbolicX(), "a*2");
  EXPECT_DOUBLE_EQ(curve.GetItem(1)->X(), 6.0);

  // The profile's sections come back as a list.
  curves::TContinuumList sections;
  for (double y : {0.0, 1.0}) {
    curves::TCustomContinuum* c = sections.AddNew();
    c->Add(new curves::TLine(0, y));
    c->Add(new curves::TLine(1, y));
  }
  r.OnModalForm([&](ui::TCustomForm& f) {
    auto& w = dynamic_cast<shell::TCurveSymEditorFrm&>(f);
    EXPECT_TRUE(w.MultiCurves());
    ASSERT_EQ(w.ContinuumList()->Count(), 2);
    w.ContinuumList()->GetItem(1)->GetItem(1)->MoveTo(5, 1);
    w.btnAccept->Click();
  });
  ASSERT_TRUE(forms::ProfileSectionsEditor());
  EXPECT_TRUE(forms::ProfileSectionsEditor()(&form, sections));
  ASSERT_EQ(sections.Count(), 2);
  EXPECT_EQ(sections.GetItem(1)->GetItem(1)->X(), 5);
  shell::RemoveCurveEditors();
  EXPECT_FALSE(forms::ProfileSectionsEditor());
  EXPECT_FALSE(forms::ProfileAxisEditor());
}

}  // namespace
