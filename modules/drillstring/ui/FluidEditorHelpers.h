#pragma once
// The pieces the fluid editors share: making controls, the module's
// options, the grid helpers (enabling a control tree, fitting columns to
// their texts, in-place editing, the cell drawing) and the curves of a
// graph window.

#include <string>

#include "modules/drillstring/DSAOptions.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {
class TZQVarGraphs;
class TCustomGraphVar;
}  // namespace zq::graphs

namespace zq::modules::drillstring::fluidui {

template <class T>
T* Make(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, int Left, int Top, int Width,
        int Height) {
  auto* c = new T(Owner);
  c->SetName(Name);
  c->SetParent(Parent);
  c->SetBounds(Left, Top, Width, Height);
  return c;
}

// A toggle button of its own group that may be released.
ui::TSpeedButton* MakeToggle(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                             const std::string& Hint, int Group, int Left, int Top);
// A calculator edit that shows 0 as "0".
ui::TRxCalcEdit* MakeCalcEdit(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, int Tag,
                              int Left, int Top);
// A graph window in Parent: abscissa and ordinate labels, no variable list,
// the drilling mode, margins wide enough for its scale numbers (at least
// PlotScaleSample in the plot's font at the left).
inline constexpr const char* PlotScaleSample = "-0000.0";
graphs::TZQVarGraphs* MakePlot(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& XLabel,
                               const std::string& YLabel);
// Variable Index of the window, made (and added) when missing.
graphs::TCustomGraphVar* EnsureCurve(graphs::TZQVarGraphs* Window, int Index);

// The module's options (a fallback of defaults while the module has none).
TDSAOptions& Options();

void SetControlTreeEnabled(ui::TControl* Control, bool Value);
// Each column as wide as its widest text (row 0 in bold) + 11 pixels.
void FitGridColumnsToText(ui::TStringGrid* Grid);
// Widens the grid (never narrows it) so that all its columns show whole
// beside room for a vertical scroll bar, which more rows may bring.
void WidenGridToColumns(ui::TStringGrid* Grid);
// Writes the cell only when its text differs: rewriting a cell whose editor
// is opening would reset what is being typed.
void SetCellText(ui::TStringGrid* Grid, int ACol, int ARow, const std::string& Text);
// The focus is in the grid or its cell editor.
bool FocusInside(ui::TStringGrid* Grid);
// In-place editing allowed or not (the options untouched when so already:
// setting them again would close an open editor).
void SetGridEditing(ui::TStringGrid* Grid, bool Value);
// A cell: the gradient header (bold, centred) or the value cell (right
// aligned) on white when in force, on the info colour otherwise; the text
// black when in force, the grey text colour otherwise.
void DrawFluidCell(ui::TStringGrid* Grid, int ACol, int ARow, ui::TRect Rect, bool Header, bool InForce,
                   bool Centred);

}  // namespace zq::modules::drillstring::fluidui
