#pragma once
// What the forms of the special force kinds and the linear force form build
// alike: pages, plain panels, labelled expression edits, the lists of
// coordinate axes with their direction vectors, and the axes taken from a
// pick or typed component by component.

#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::forms::kind {

// A page of Pages with its name and caption.
ui::TTabSheet* MakeSheet(ui::TComponent* Owner, ui::TPageControl* Pages, const std::string& Name,
                         const std::string& Caption);

// A panel without bevel or caption.
ui::TPanel* MakePlainPanel(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name);

// A label "Labeled" + Name without its "ed" prefix at (8, Top + 3) and an
// advanced-constant edit at (EditLeft, Top) wired to Form's handlers, with
// its hint (none when empty), tag and help context.
struct TLabeledEditSpec {
  const char* Name;
  const char* Caption;
  const char* Hint;
  int Tag;
  int Top;
};
base::TZqEdit* MakeLabeledEdit(TDataForm* Form, ui::TWinControl* Parent, const TLabeledEditSpec& Spec, int EditLeft,
                               int HelpContext, ui::TLabel** Label = nullptr);

// A drop-down list of "Пользователь" and the three coordinate axes.
ui::TComboBox* MakeAxisCombo(TDataForm* Form, ui::TWinControl* Parent, const std::string& Name, int Tag);

// The direction of axis entry 1, 2 or 3; false for another entry.
bool AxisOfEntry(int Entry, numerics::TVector3& Vector);

// A picked vector gives its direction, a picked frame its third axis; false
// (V unchanged) for anything else.
bool AxisFromPick(TObject* Picked, numerics::TVector3& V);

// Reads Text as a plain number ('.' decimal separator) into component
// Component (1..3) of V; true when it was read and differs from the stored
// one.
bool SetAxisComponent(numerics::TVector3& V, int Component, const std::string& Text);

// The control runs to its parent's right edge less Gap whenever the parent
// is resized: a narrower page (the inspector dock) shrinks it instead of
// cutting it; a control that keeps its size (Move) follows the edge. The
// parent's own resize handler, if any, runs first.
void KeepRightGap(ui::TControl* Control, int Gap = 8, bool Move = false);

}  // namespace zq::forms::kind
