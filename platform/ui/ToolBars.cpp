#include "platform/ui/ToolBars.h"

#include <algorithm>

namespace zq::ui {

TToolBar::TToolBar(TComponent* Owner) : TPanel(Owner) {
  SetBevelOuter(bvNone);
  SetCaption("");
  SetBounds(0, 0, 4, ButtonHeight + 2);
}

int TToolBar::NextLeft() const {
  int left = 2;
  for (TControl* c : fItems)
    if (c->Visible()) left = std::max(left, c->Left() + c->Width());
  return left;
}

TSpeedButton* TToolBar::AddButton(const std::string& Name, const std::string& Caption, const std::string& Hint) {
  auto* b = new TSpeedButton(Owner() ? Owner() : this);
  b->SetName(Name);
  b->SetParent(this);
  b->SetFlat(true);
  b->SetCaption(Caption);
  b->SetHint(Hint);
  b->ShowHint = !Hint.empty();
  const int width = std::max(ButtonHeight, 10 + 7 * int(Caption.size()));
  b->SetBounds(NextLeft(), 1, width, ButtonHeight);
  fItems.push_back(b);
  SetWidth(NextLeft() + 2);
  return b;
}

void TToolBar::AddControl(TControl* Control) {
  Control->SetParent(this);
  Control->SetBounds(NextLeft() + 2, 1, Control->Width(), ButtonHeight);
  fItems.push_back(Control);
  SetWidth(NextLeft() + 2);
}

TControlBar::TControlBar(TComponent* Owner) : TPanel(Owner) {
  SetBevelOuter(bvNone);
  SetCaption("");
}

void TControlBar::AddBar(TToolBar* Bar) {
  Bar->SetParent(this);
  fBars.push_back(Bar);
  AdjustHeight();
}

void TControlBar::AdjustHeight() {
  int bottom = 0;
  for (TToolBar* b : fBars)
    if (b->Visible()) bottom = std::max(bottom, b->Top() + b->Height());
  if (bottom > 0) SetHeight(bottom + 2);
}

}  // namespace zq::ui
