/*
 * Runs the curve editors on a copy of a curve or curve list and writes the result back when the
 * user accepts. Two functions use the plot window through a temporary view object. The other two
 * go through RunSymEditor, which sets up the symbolic editor and leaves loading and copying back
 * to the two callbacks it is given. InstallCurveEditors points the forms' hooks at the symbolic
 * pair, RemoveCurveEditors clears them.
 */
#include "shell/tools/CurveEditors.h"

#include <QPointer>
#include <QWidget>

#include "curves/Continuum.h"
#include "curves/ContinuumList.h"
#include "forms/contacts/ContactForms.h"
#include "forms/forces/ScalarForceForm.h"
#include "forms/forces/SFrcTypeForms.h"
#include "forms/graphics/ProfileForm.h"
#include "forms/joints/JointFormServices.h"
#include "graphs/plot2d/PlotContinua.h"
#include "graphs/plot2d/PlotWindow.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "shell/tools/CurveSymEditor.h"

namespace zq::shell {

// The edits go to a local copy, so a cancelled editor leaves Curve as it was. The lambda sets the
// options on the window that Edit creates; its capture by reference relies on Edit being finished
// with it on return.
bool EditCurveInPlotWindow(curves::TCustomContinuum& Curve, const TCurveEditRequest& Request) {
  graphs::TContinuum copy;
  copy.Assign(Curve);
  const bool accepted = copy.Edit({}, [&Request](graphs::TPlotWindow* Editor) {
    if (!Request.Caption.empty()) Editor->SetCaption(Editor->Caption() + " " + Request.Caption);
    Editor->SetFunctionOnly(Request.FunctionOnly);
    // An empty set means no restriction, so the window keeps its own set of segment types instead
    // of being given an empty one.
    if (!Request.Types.Empty()) Editor->SetCurveSet(Request.Types);
    Editor->SetEqualScales(Request.EqualScales);
  });
  if (accepted) Curve.Assign(copy);
  return accepted;
}

// Works like the single-curve function, but the caption is the only setting passed on; the other
// options stay as the window has them.
bool EditCurveListInPlotWindow(curves::TContinuumList& List, const std::string& Caption) {
  graphs::TContinuumListView copy;
  copy.Assign(List);
  const bool accepted = copy.Edit({}, [&Caption](graphs::TPlotWindow* Editor) {
    if (!Caption.empty()) Editor->SetCaption(Editor->Caption() + " " + Caption);
  });
  if (accepted) List.Assign(copy);
  return accepted;
}

namespace {

// The editor's common set-up and its modal run; Take copies the result
// back on OK, before the editor releases itself.
bool RunSymEditor(model::TZQCustomObject* Model, const std::string& Caption, bool FunctionOnly, bool MultiCurves,
                  curves::TCurveSet Types, bool EqualScales, const std::function<void(TCurveSymEditorFrm&)>& Load,
                  const std::function<void(TCurveSymEditorFrm&)>& Take) {
  auto* editor = new TCurveSymEditorFrm(nullptr);
  // The guard turns null if the editor's widget is destroyed during the modal run. After that run
  // the editor pointer is used or deleted only while the guard is set.
  QPointer<QWidget> guard = editor->Widget();
  if (!Caption.empty()) editor->SetCaption(editor->Caption() + " " + Caption);
  editor->fGrWin->SetFunctionOnly(FunctionOnly);
  editor->SetMultiCurves(MultiCurves);
  if (!Types.Empty()) editor->SetCurveSet(Types);
  if (EqualScales) editor->fGrWin->SetSquare(true);
  // DataOwner has to be set before Load, because the loading methods compute the expressions at
  // once with this object's identifiers.
  editor->DataOwner = Model;
  editor->RefreshSymbolic();
  Load(*editor);
  // The guard is read after ShowModal has returned, so an editor that went away while open counts
  // as cancelled even with an OK result.
  const bool accepted = editor->ShowModal() == ui::mrOk && guard;
  if (accepted) Take(*editor);
  if (guard) delete editor;
  return accepted;
}

// A null form gives a null model; the editor then works without an identifier list and the
// recomputation after acceptance is skipped.
model::TZQCustomObject* ModelOf(forms::TDataForm* Form) { return Form ? Form->DataOwner() : nullptr; }

}  // namespace

bool EditCurveInSymEditor(model::TZQCustomObject* Model, curves::TCustomContinuum& Curve,
                          const TCurveEditRequest& Request) {
  return RunSymEditor(
      Model, Request.Caption, Request.FunctionOnly, false, Request.Types, Request.EqualScales,
      [&](TCurveSymEditorFrm& E) { E.EditContinuum(Curve); },
      [&](TCurveSymEditorFrm& E) {
        if (!E.Continuum()) return;
        // The copy goes through the text form, which keeps the expressions
        // but not their values.
        Curve.Assign(*E.Continuum());
        if (Model) model::ComputeSymbolicContinuum(Model->IdentifierList.get(), Curve);
      });
}

bool EditCurveListInSymEditor(model::TZQCustomObject* Model, curves::TContinuumList& List,
                              const std::string& Caption) {
  return RunSymEditor(
      Model, Caption, false, true,
      curves::TCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline, curves::ctCircle, curves::ctSpline1}, false,
      [&](TCurveSymEditorFrm& E) { E.EditContinuumList(List); },
      [&](TCurveSymEditorFrm& E) {
        // Assign comes first and the loop then computes the curves List holds now; computing
        // earlier would work on contents about to be replaced.
        List.Assign(*E.ContinuumList());
        if (Model)
          for (curves::TCustomContinuum* c : List) model::ComputeSymbolicContinuum(Model->IdentifierList.get(), *c);
      });
}

// The lambdas capture nothing, so the hooks depend on no object's lifetime, and a second call
// merely sets them anew.
void InstallCurveEditors() {
  forms::LawCurveEditor() = [](forms::TDataForm* F, const forms::TLawCurveRequest& R,
                               curves::TCustomContinuum& Curve) {
    // A model object named in the request wins; the form's own is the fallback.
    return EditCurveInSymEditor(R.DataOwner ? R.DataOwner : ModelOf(F), Curve,
                                {R.Caption, R.FunctionOnly, R.Types, false});
  };
  forms::LawCurveListEditor() = [](forms::TDataForm* F, const std::string& Caption, curves::TContinuumList& List) {
    return EditCurveListInSymEditor(ModelOf(F), List, Caption);
  };
  forms::EditTimeFunctionCurve = [](forms::TDataForm* F, const std::string& Caption,
                                    curves::TCustomContinuum& Curve) {
    // The braces fill TCurveEditRequest in declaration order: caption, function-only, types, equal
    // scales. Reordering its fields would silently swap the two flags.
    return EditCurveInSymEditor(ModelOf(F), Curve, {Caption, true, {}, false});
  };
  forms::KindCurveEditor() = [](forms::TDataForm* F, const forms::TKindCurveRequest& R,
                                curves::TCustomContinuum& Curve) {
    TCurveEditRequest request{R.Caption, R.FunctionOnly, {}, R.EqualScaling};
    // Without this flag Types stays empty and the editor keeps its own set.
    if (R.LinesAndSplinesOnly) request.Types = curves::TCurveSet{curves::ctLine, curves::ctSpline};
    return EditCurveInSymEditor(ModelOf(F), Curve, request);
  };
  forms::ClosedCurveEditor() = [](forms::TDataForm* F, curves::TCustomContinuum& Curve) {
    // A closed contour turns back in X, so it cannot be limited to a function; equal scales keep
    // its shape undistorted.
    return EditCurveInSymEditor(ModelOf(F), Curve, {{}, false, {}, true});
  };
  forms::ProfileSectionsEditor() = [](forms::TDataForm* F, curves::TContinuumList& Sections) {
    return EditCurveListInSymEditor(ModelOf(F), Sections, {});
  };
  forms::ProfileAxisEditor() = [](forms::TDataForm* F, curves::TCustomContinuum& Axis) {
    return EditCurveInSymEditor(ModelOf(F), Axis, {{}, false, {}, false});
  };
}

// Clears the same seven hooks that InstallCurveEditors sets; a hook added there needs its line
// here too.
void RemoveCurveEditors() {
  forms::EditTimeFunctionCurve = nullptr;
  forms::LawCurveEditor() = nullptr;
  forms::LawCurveListEditor() = nullptr;
  forms::KindCurveEditor() = nullptr;
  forms::ClosedCurveEditor() = nullptr;
  forms::ProfileSectionsEditor() = nullptr;
  forms::ProfileAxisEditor() = nullptr;
}

}  // namespace zq::shell
