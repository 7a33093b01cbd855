#pragma once
// The forms' curve editors (a joint's time function, the curves of the
// special force kinds and of the force laws, the closed contour of a
// plane-point contact, the sections and the axis of a profiled body) open
// the symbolic curve editor on a copy of their curve, with the calling
// form's model object for the expressions, and take it back when the
// editor is accepted.

#include <string>

#include "curves/Curve.h"

namespace zq::curves {
class TCustomContinuum;
class TContinuumList;
}  // namespace zq::curves

namespace zq::model {
class TZQCustomObject;
}

namespace zq::shell {

struct TCurveEditRequest {
  // Shown after the editor's own caption.
  std::string Caption;
  bool FunctionOnly = false;
  // Empty: every segment type.
  curves::TCurveSet Types;
  bool EqualScales = false;
};

// True, with Curve replaced by the edited copy, when the editor was closed
// with its accept button.
bool EditCurveInPlotWindow(curves::TCustomContinuum& Curve, const TCurveEditRequest& Request);

// The same for a family of curves (several curves, every segment type).
bool EditCurveListInPlotWindow(curves::TContinuumList& List, const std::string& Caption);

// The symbolic curve editor on a copy of Curve (or of List) with Model's
// identifiers; true, with the argument replaced by the edited copy, when
// the editor was closed with its accept button.
bool EditCurveInSymEditor(model::TZQCustomObject* Model, curves::TCustomContinuum& Curve,
                          const TCurveEditRequest& Request);
bool EditCurveListInSymEditor(model::TZQCustomObject* Model, curves::TContinuumList& List,
                              const std::string& Caption);

// Binds the forms' curve-editor hooks to the symbolic curve editor (and
// unbinds them).
void InstallCurveEditors();
void RemoveCurveEditors();

}  // namespace zq::shell
