#include "platform/ui/Constraints.h"

#include <QTabBar>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::ui {

TSizeConstraints Constraints(const TControl& Control) {
  const QWidget* w = Control.Widget();
  return w ? TSizeConstraints{w->minimumWidth(), w->minimumHeight()} : TSizeConstraints{};
}

void SetConstraints(TControl& Control, const TSizeConstraints& Value) {
  if (QWidget* w = Control.Widget()) w->setMinimumSize(std::max(0, Value.MinWidth), std::max(0, Value.MinHeight));
}

namespace {

// The least outer size of a child: its constraints, and for a control that
// holds others what they need plus its own frame (the part of its size
// that is not client area).
TSizeConstraints LeastOuterSize(const TControl& C) {
  TSizeConstraints least = Constraints(C);
  least.MinWidth = std::max(least.MinWidth, C.ContentMinWidth());
  const auto* w = dynamic_cast<const TWinControl*>(&C);
  if (!w || dynamic_cast<const TScrollBox*>(w)) return least;
  const TSizeConstraints inner = ContentLeastSize(*w);
  if (const auto* pc = dynamic_cast<const TPageControl*>(w)) {
    // The pages share the area below the tabs.
    const TTabSheet* page = pc->ActivePage();
    int fw = page ? pc->Width() - page->Width() : 0, fh = page ? pc->Height() - page->Height() : 0;
    // Before the window first shows, the pages have no place yet: the
    // tabs' row and the frame around the pages.
    if (fh <= 0) fh = pc->Tabs()->tabBar()->sizeHint().height() + 4;
    if (fw <= 0) fw = 4;
    if (inner.MinWidth > 0) least.MinWidth = std::max(least.MinWidth, inner.MinWidth + std::max(0, fw));
    if (inner.MinHeight > 0) least.MinHeight = std::max(least.MinHeight, inner.MinHeight + std::max(0, fh));
    return least;
  }
  const int fw = w->Width() - w->ClientWidth(), fh = w->Height() - w->ClientHeight();
  if (inner.MinWidth > 0) least.MinWidth = std::max(least.MinWidth, inner.MinWidth + std::max(0, fw));
  if (inner.MinHeight > 0) least.MinHeight = std::max(least.MinHeight, inner.MinHeight + std::max(0, fh));
  return least;
}

}  // namespace

TSizeConstraints ContentLeastSize(const TWinControl& C) {
  if (const auto* pc = dynamic_cast<const TPageControl*>(&C)) {
    TSizeConstraints s;
    for (int i = 0; i < pc->PageCount(); ++i) {
      const TSizeConstraints page = ContentLeastSize(*pc->Pages(i));
      s.MinWidth = std::max(s.MinWidth, page.MinWidth);
      s.MinHeight = std::max(s.MinHeight, page.MinHeight);
    }
    return s;
  }
  int rowsHeight = 0, rowsWidth = 0;        // top and bottom rows
  int columnsWidth = 0, columnsHeight = 0;  // left and right columns
  int clientWidth = 0, clientHeight = 0;    // the client child
  int farRight = 0, farBottom = 0;          // children placed by hand
  for (int i = 0; i < C.ControlCount(); ++i) {
    const TControl* c = C.Controls(i);
    if (!c->Visible()) continue;
    // A child of no size at all shows nothing (a focus holder).
    if (c->Align() == alNone && c->Width() == 0 && c->Height() == 0) continue;
    const TSizeConstraints least = LeastOuterSize(*c);
    switch (c->Align()) {
      case alTop:
      case alBottom:
        rowsHeight += c->Height();
        rowsWidth = std::max(rowsWidth, least.MinWidth);
        break;
      case alLeft:
      case alRight:
        columnsWidth += c->Width();
        columnsHeight = std::max(columnsHeight, least.MinHeight);
        break;
      case alClient:
        clientWidth = std::max(clientWidth, least.MinWidth);
        clientHeight = std::max(clientHeight, least.MinHeight);
        break;
      default: {
        if (c->Left() + c->Width() <= 0 || c->Top() + c->Height() <= 0) break;  // kept out of sight
        const TAnchors an = c->Anchors();
        const bool stretchesX = an.Contains(akLeft) && an.Contains(akRight);
        const bool stretchesY = an.Contains(akTop) && an.Contains(akBottom);
        farRight = std::max(farRight, stretchesX ? c->Left() + std::max(least.MinWidth, 1) +
                                                       std::max(0, C.ClientWidth() - (c->Left() + c->Width()))
                                                 : c->Left() + std::max(c->Width(), least.MinWidth));
        farBottom = std::max(farBottom, stretchesY ? c->Top() + std::max(least.MinHeight, 1) +
                                                         std::max(0, C.ClientHeight() - (c->Top() + c->Height()))
                                                   : c->Top() + std::max(c->Height(), least.MinHeight));
        break;
      }
    }
  }
  TSizeConstraints s;
  s.MinWidth = std::max({rowsWidth, columnsWidth + clientWidth, farRight});
  s.MinHeight = std::max(rowsHeight + std::max(columnsHeight, clientHeight), farBottom);
  return s;
}

}  // namespace zq::ui
