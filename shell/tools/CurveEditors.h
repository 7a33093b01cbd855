#pragma once
// The forms' curve editors (a joint's time function, the curves of the
// special force kinds, the closed contour of a plane-point contact) open
// the point-curve editor on a copy of their curve and take it back when the
// editor is accepted.

#include <string>

#include "curves/Curve.h"

namespace zq::curves {
class TCustomContinuum;
class TContinuumList;
}  // namespace zq::curves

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

// Binds the forms' curve-editor hooks to EditCurveInPlotWindow (and unbinds
// them).
void InstallCurveEditors();
void RemoveCurveEditors();

}  // namespace zq::shell
