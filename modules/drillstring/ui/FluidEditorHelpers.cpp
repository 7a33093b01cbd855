/*
 * Builds and adjusts controls for the fluid editors, keeping no state of its own beyond a fallback
 * set of options. New controls are handed to their Owner, so callers work with plain pointers.
 * Where a grid is both fitted and widened, FitGridColumnsToText goes first, because
 * WidenGridToColumns adds up the column widths it finds.
 */
#include "modules/drillstring/ui/FluidEditorHelpers.h"

#include "modules/drillstring/ui/GridHelpers.h"

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

#include <algorithm>

#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::modules::drillstring::fluidui {

// Group also picks the icon: 1 and 2 have their own, and any other number gets "zoom-fit-best". A
// new group that needs another picture must be added to that choice.
ui::TSpeedButton* MakeToggle(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                             const std::string& Hint, int Group, int Left, int Top) {
  auto* b = Make<ui::TSpeedButton>(Owner, Parent, Name, Left, Top, 26, 26);
  // The picture first: a caption set on a button without one widens the
  // button to its text, over its neighbour.
  b->SetIconName(Group == 1 ? "zoom-draw" : Group == 2 ? "view-list-text" : "zoom-fit-best");
  b->SetCaption(Hint);
  b->SetHint(Hint);
  b->ShowHint = true;
  b->GroupIndex = Group;
  // Without this, a grouped button that is down cannot be released by clicking it again, so one
  // alone in its group would stay down.
  b->AllowAllUp = true;
  return b;
}

ui::TRxCalcEdit* MakeCalcEdit(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, int Tag,
                              int Left, int Top) {
  auto* e = Make<ui::TRxCalcEdit>(Owner, Parent, Name, Left, Top, 120, 24);
  e->Tag = Tag;
  e->DecimalPlaces = 6;
  e->SetValue(0);
  return e;
}

graphs::TZQVarGraphs* MakePlot(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& XLabel,
                               const std::string& YLabel) {
  auto* g = new graphs::TZQVarGraphs(Owner);
  g->SetDimMarkAbscissa(XLabel);
  g->SetDimMarkOrdinate(YLabel);
  g->PanelList->Hide();
  g->SetDrillingMode(true);
  g->ExportGraphField(Parent);
  // The page is still tiny here, and margins cut down to a quarter of a tiny
  // plot would never grow back: the plot keeps margins that hold its scale
  // numbers (five digits, a point and a sign at the left, a line below).
  g->AutoSizeOffsets = false;
  // The margins are measured in the plot's symbol font, so the canvas must have it before
  // TextWidth and TextHeight are called.
  ui::TCanvas& c = g->PaintBox->Canvas();
  c.Font.Assign(*g->SymbFont);
  // The margin only grows: a sample 42 pixels wide asks for at least 50, and a wider margin
  // already set is kept.
  g->SetOfsLeft(std::max(g->OfsLeft(), c.TextWidth(PlotScaleSample) + 8));
  g->SetOfsBottom(std::max(g->OfsBottom(), c.TextHeight("0") + 6));
  return g;
}

// Index counts from 0, and missing variables before it are made too: with one variable present,
// Index 3 adds 1, 2 and 3.
graphs::TCustomGraphVar* EnsureCurve(graphs::TZQVarGraphs* Window, int Index) {
  while (Window->Count() <= Index) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetStatic(true);
    Window->AddGraphVar(v, false);
  }
  return Window->Vars(Index);
}

// The fallback is a single static object, so changes to it last between calls, but they do not
// pass to ModuleOptions once that is set. Fetch the options anew when needed, as the object
// returned can change.
TDSAOptions& Options() {
  if (ModuleOptions) return *ModuleOptions;
  static TDSAOptions fallback;
  return fallback;
}

void SetControlTreeEnabled(ui::TControl* Control, bool Value) { gridui::EnableControlTree(Control, Value); }

void FitGridColumnsToText(ui::TStringGrid* Grid) { gridui::FitGridColumns(Grid, -1, {}, 0); }

// With columns of 300 in all, a frame of 1, a scroll bar of 16 and no row header, the need is 300
// + 2 + 16 = 318: a grid of 250 grows to that, one of 400 stays.
void WidenGridToColumns(ui::TStringGrid* Grid) {
  QTableWidget* t = Grid->Table();
  int columns = 0;
  for (int col = 0; col < Grid->ColCount(); ++col) columns += Grid->ColWidths(col);
  int chrome = 2 * t->frameWidth() + t->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, t);
  // isHidden is asked because a header on a form not yet shown is not visible either, though it
  // will take up its width.
  if (!t->verticalHeader()->isHidden()) chrome += t->verticalHeader()->width();
  if (Grid->Width() < columns + chrome) Grid->SetWidth(columns + chrome);
}

void SetCellText(ui::TStringGrid* Grid, int ACol, int ARow, const std::string& Text) {
  if (Grid->Cells(ACol, ARow) != Text) Grid->SetCells(ACol, ARow, Text);
}

// The cell editor is a widget below the grid's own, which the ancestor test catches. With no
// focused widget in the application the result is false.
bool FocusInside(ui::TStringGrid* Grid) {
  QWidget* f = QApplication::focusWidget();
  return f && (f == Grid->Widget() || Grid->Widget()->isAncestorOf(f));
}

void SetGridEditing(ui::TStringGrid* Grid, bool Value) {
  if (Grid->Options().Contains(ui::goEditing) == Value) return;
  ui::TGridOptions o = Grid->Options();
  if (Value)
    o.Include(ui::goEditing);
  else
    o.Exclude(ui::goEditing);
  Grid->SetOptions(o);
}

void DrawFluidCell(ui::TStringGrid* Grid, int ACol, int ARow, ui::TRect Rect, bool Header, bool InForce,
                   bool Centred) {
  ui::TCanvas* c = Grid->DrawCanvas();
  if (!c) return;
  if (Header) {
    // clWindow at the top to clBtnFace at the bottom.
    const int h = std::max(1, Rect.Bottom - Rect.Top);
    for (int y = Rect.Top; y < Rect.Bottom; ++y) {
      // Equal red, green and blue give a grey that darkens downwards. In integer steps, for a
      // height of 20, row 10 gets 255 - 7 = 248 and the last row 255 - 14 = 241.
      const int k = 255 - (255 - 240) * (y - Rect.Top) / h;
      c->Brush.Color = ui::TColor(k | (k << 8) | (k << 16));
      c->FillRect(ui::TRect{Rect.Left, y, Rect.Right, y + 1});
    }
  } else {
    c->Brush.Color = InForce ? ui::clWindow : ui::clInfoBk;
    c->FillRect(Rect);
  }
  // The style is set before the text is measured, since bold text is wider and would otherwise sit
  // off centre.
  c->Font.SetStyle(Header ? ui::TFontStyles{ui::fsBold} : ui::TFontStyles{});
  c->Font.SetColor(InForce ? ui::clBlack : ui::clGrayText);
  // A clear brush lets the background just painted show behind the text; solid is restored at the
  // end for the next drawing on this canvas.
  c->Brush.Style = ui::bsClear;
  const std::string text = Grid->Cells(ACol, ARow);
  const int w = c->TextWidth(text);
  // Centred alone decides the place, not Header. In a cell from 100 to 180, a text 30 wide starts
  // at 125 when centred and at 148 when right aligned.
  const int x = Centred ? (Rect.Left + Rect.Right - w) / 2 : Rect.Right - w - 2;
  c->TextRect(Rect, x, Rect.Top + 2, text);
  c->Brush.Style = ui::bsSolid;
}

}  // namespace zq::modules::drillstring::fluidui
