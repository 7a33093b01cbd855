/*
 * Walks control trees to set a property on each control, and turns grids and list views into plain
 * text lines. The tree functions call themselves for windowed controls, since only those have
 * children, and accept a null start by doing nothing. The text functions return new lists that the
 * caller owns.
 */
#include "base/ui/ControlUtils.h"

#include <algorithm>

#include "platform/rtl/Strings.h"

namespace zq::base {

using namespace ui;

void SetEnabledRecursive(TControl* Control, bool Enabled) {
  if (!Control) return;
  Control->SetEnabled(Enabled);
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetEnabledRecursive(w->Controls(i), Enabled);
}

void SetEnabledRecursiveExcept(bool Enabled, TWinControl* Parent, const std::vector<const TClass*>& ExceptClasses) {
  if (!Parent) return;
  for (int i = 0; i < Parent->ControlCount(); ++i) {
    TControl* c = Parent->Controls(i);
    // InheritsFrom also matches derived classes, so naming a base class excepts its whole family.
    const bool excepted = std::any_of(ExceptClasses.begin(), ExceptClasses.end(),
                                      [c](const TClass* k) { return c->InheritsFrom(k); });
    if (!excepted) c->SetEnabled(Enabled);
    if (auto* w = dynamic_cast<TWinControl*>(c)) SetEnabledRecursiveExcept(Enabled, w, ExceptClasses);
  }
}

void SetHelpContextRecursive(TControl* Control, int HelpContext) {
  if (!Control) return;
  Control->HelpContext = HelpContext;
  if (auto* w = dynamic_cast<TWinControl*>(Control))
    for (int i = 0; i < w->ControlCount(); ++i) SetHelpContextRecursive(w->Controls(i), HelpContext);
}

void AutoSizeGridColumns(TStringGrid& Grid) {
  for (int c = 0; c < Grid.ColCount(); ++c) {
    // A column without text keeps 0 here and ends up 20 pixels wide.
    int w = 0;
    for (int r = 0; r < Grid.RowCount(); ++r) {
      const std::string s = Grid.Cells(c, r);
      if (!s.empty()) w = std::max(w, Grid.Canvas().TextWidth(s));
    }
    Grid.SetColWidths(c, w + 20);
  }
}

std::unique_ptr<TStringList> GridToTextLines(TStringGrid& Grid) {
  auto lines = std::make_unique<TStringList>();
  // Widths count characters, not bytes, so Cyrillic text lines up as well.
  std::vector<int> widths(size_t(Grid.ColCount()), 0);
  for (int c = 0; c < Grid.ColCount(); ++c)
    for (int r = 0; r < Grid.RowCount(); ++r) widths[size_t(c)] = std::max(widths[size_t(c)], Utf8Length(Grid.Cells(c, r)));
  for (int r = 0; r < Grid.RowCount(); ++r) {
    std::string line;
    for (int c = 0; c < Grid.ColCount(); ++c) {
      std::string cell = Grid.Cells(c, r);
      // The dash keeps an empty cell visible as a column of its own in the text.
      if (cell.empty() && !(c == 0 && r == 0)) cell = "-";
      // With a widest text of 5, a cell of 2 characters gets 5 blanks. In a wholly empty column
      // the width is 0, so a dash gets one blank.
      int pad = widths[size_t(c)] + 2 - Utf8Length(cell);
      line += cell + std::string(size_t(std::max(0, pad)), ' ');
    }
    lines->Add(line);
  }
  return lines;
}

std::unique_ptr<TStringList> ListViewToTextLines(TListView& ListView) {
  auto lines = std::make_unique<TStringList>();
  std::string header;
  for (int i = 0; i < ListView.ColumnCount(); ++i) header += ListView.Columns(i).Caption + "  ";
  lines->Add(header);
  for (int i = 0; i < ListView.ItemCount(); ++i) {
    TListItem* it = ListView.Items(i);
    std::string line = it->Caption();
    for (int s = 0; s < it->SubItems().Count(); ++s) line += "   " + it->SubItems()[s];
    lines->Add(line);
  }
  return lines;
}

}  // namespace zq::base
