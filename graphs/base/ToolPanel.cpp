/*
 * Builds a graph window's status bar and switches its tool panel between docked and floating.
 * SetToolPanelLocked starts or stops the timer whose ticks go to PullUpToolPanel, which hides a
 * floating panel once PointerOutside reports the pointer gone.
 */
#include "graphs/base/ToolPanel.h"

#include <QCursor>

namespace zq::graphs {

ui::TStatusBar* NewGraphStatusBar(ui::TWinControl* Window) {
  auto* bar = new ui::TStatusBar(Window);
  bar->SetParent(Window);
  bar->SetAlign(ui::alBottom);
  bar->SetHeight(19);
  bar->SetPanelCount(5, 50);
  bar->SetPanelWidth(0, 70);
  bar->SetPanelWidth(1, 70);
  return bar;
}

void SetToolPanelLocked(ui::TPanel& Panel, ui::TTimer& PullUp, ui::TToolButton& LockButton, bool Locked) {
  PullUp.SetEnabled(!Locked);
  Panel.SetAlign(Locked ? ui::alTop : ui::alNone);
  if (Locked) Panel.SetVisible(true);
  LockButton.SetImageIndex(Locked ? 1 : 0);
  LockButton.SetDown(Locked);
}

bool PullUpToolPanel(ui::TPanel& Panel, ui::TTimer& PullUp, bool Locked) {
  if (!Panel.Visible()) {
    PullUp.SetEnabled(false);
    return false;
  }
  if (Locked || !PointerOutside(Panel, 3)) return false;
  Panel.SetVisible(false);
  PullUp.SetEnabled(false);
  return true;
}

bool PointerOutside(const ui::TControl& Control, int Margin) {
  // Both positions are in screen coordinates. With the left edge at 100, width 200 and margin 3, x
  // from 97 to 303 counts as inside.
  const QPoint c = QCursor::pos();
  const ui::TPoint o = Control.ClientToScreen({0, 0});
  return c.x() < o.X - Margin || c.x() > o.X + Control.Width() + Margin || c.y() < o.Y - Margin ||
         c.y() > o.Y + Control.Height() + Margin;
}

}  // namespace zq::graphs
