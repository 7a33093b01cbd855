#include "platform/ui/ToolBars.h"

#include <QObject>
#include <QWidget>
#include <unordered_map>

#include <QAbstractButton>
#include <algorithm>

#include "platform/ui/ControlBarPlaces.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"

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
  // As wide as its caption by the font's metrics, at least square.
  const int width = std::max(ButtonHeight, b->ContentMinWidth());
  b->SetBounds(NextLeft(), 1, width, ButtonHeight);
  fItems.push_back(b);
  ItemAdded();
  return b;
}

void TToolBar::AddControl(TControl* Control) {
  Control->SetParent(this);
  Control->SetBounds(NextLeft() + 2, 1, Control->Width(), ButtonHeight);
  fItems.push_back(Control);
  ItemAdded();
}

TToolButton::TToolButton(TComponent* Owner) : TSpeedButton(Owner) {
  SetFlat(true);
  Button()->setCheckable(true);
  ShowState();
}

void TToolButton::ShowState() { Button()->setChecked(fToolDown); }

void TToolButton::SetStyle(TToolButtonStyle Value) {
  fStyle = Value;
  if (Value == tbsSeparator || Value == tbsDivider) SetEnabled(false);
}

void TToolButton::SetDown(bool Value) {
  fToolDown = Value;
  if (Value && Grouped && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i)
      if (auto* other = dynamic_cast<TToolButton*>(Parent()->Controls(i)))
        if (other != this && other->Grouped && other->fToolDown) {
          other->fToolDown = false;
          other->ShowState();
        }
  }
  ShowState();
}

void TToolButton::SetImageIndex(int Value) {
  fImageIndex = Value;
  auto* bar = dynamic_cast<TToolBar*>(Parent());
  SetImage(bar ? bar->Images() : nullptr, Value);
}

void TToolButton::Click() {
  if (!Enabled()) {
    ShowState();
    return;
  }
  if (fStyle == tbsCheck) SetDown(Grouped ? true : !fToolDown);
  ShowState();  // the platform button toggles itself at a click
  if (fStyle == tbsDropDown && !OnClick && DropdownMenu) {
    DropdownMenu->Popup(ClientToScreen({0, Height()}).X, ClientToScreen({0, Height()}).Y);
    return;
  }
  TControl::Click();
}

TToolButton* TToolBar::AddToolButton(const std::string& Name, const std::string& Hint, TToolButtonStyle Style,
                                     int ImageIndex, int Tag) {
  auto* b = new TToolButton(Owner() ? Owner() : this);
  b->SetName(Name);
  b->SetParent(this);
  b->SetStyle(Style);
  b->SetHint(Hint);
  b->ShowHint = !Hint.empty();
  b->Tag = Tag;
  b->SetImageIndex(ImageIndex);
  const int width = Style == tbsDivider || Style == tbsSeparator ? 8 : fButtonWidth;
  b->SetBounds(NextLeft(), 1, width, fButtonHeight);
  fItems.push_back(b);
  ItemAdded();
  return b;
}

void TToolBar::SetImages(TImageList* Value) {
  fImages = Value;
  for (TControl* c : fItems)
    if (auto* b = dynamic_cast<TToolButton*>(c)) b->SetImageIndex(b->ImageIndex());
}

void TToolBar::SetButtonSize(int Width, int Height) {
  fButtonWidth = Width;
  fButtonHeight = Height;
  if (this->Height() < Height + 2) SetHeight(Height + 2);
  Arrange();
}

void TToolBar::Arrange() {
  if (fArranging) return;
  fArranging = true;
  int left = 2, top = 1, rowHeight = 0;
  for (TControl* c : fItems) {
    if (!c->Visible()) continue;
    auto* b = dynamic_cast<TToolButton*>(c);
    const bool divider = b && (b->Style() == tbsDivider || b->Style() == tbsSeparator);
    const int w = b ? (divider ? 8 : fButtonWidth) : c->Width();
    const int h = b ? fButtonHeight : c->Height();
    // A row always holds its first item, however narrow the bar.
    if (fWrapable && left > 2 && left + w > Width() - 2) {
      left = 2;
      top += rowHeight;
      rowHeight = 0;
    }
    c->SetBounds(left, top, w, h);
    left += c->Width();
    rowHeight = std::max(rowHeight, c->Height());
  }
  if (fWrapable) SetHeight(top + std::max(rowHeight, fButtonHeight) + 1);
  fArranging = false;
}

void TToolBar::SetWrapable(bool Value) {
  if (fWrapable == Value) return;
  fWrapable = Value;
  Arrange();
}

void TToolBar::ItemAdded() {
  if (fWrapable)
    Arrange();
  else
    SetWidth(NextLeft() + 2);
}

void TToolBar::Resized() {
  if (fWrapable) Arrange();
  TPanel::Resized();
}

void TToolBar::ChildWidened(TControl* Child) {
  if (std::find(fItems.begin(), fItems.end(), Child) == fItems.end()) return;
  Arrange();
  if (!fWrapable) SetWidth(NextLeft() + 2);
}

namespace {
// Where each bar of a control bar is wanted, and where FlowBars put it
// last; an entry goes with its bar.
struct TBarPlace {
  int WantedLeft = 0, WantedTop = 0;
  bool Placed = false;
  int PlacedLeft = 0, PlacedTop = 0;
};
std::unordered_map<const TToolBar*, TBarPlace>& BarPlaces() {
  static std::unordered_map<const TToolBar*, TBarPlace> places;
  return places;
}
TBarPlace& PlaceOf(const TToolBar& Bar) {
  auto [it, made] = BarPlaces().try_emplace(&Bar);
  if (made) QObject::connect(Bar.Widget(), &QObject::destroyed, [key = &Bar] { BarPlaces().erase(key); });
  return it->second;
}
}  // namespace

void WantedBarPlace(const TToolBar& Bar, int& Left, int& Top) {
  Left = Bar.Left();
  Top = Bar.Top();
  const auto it = BarPlaces().find(&Bar);
  if (it == BarPlaces().end()) return;
  const TBarPlace& p = it->second;
  if (p.Placed && Left == p.PlacedLeft && Top == p.PlacedTop) {
    Left = p.WantedLeft;
    Top = p.WantedTop;
  }
}

TControlBar::TControlBar(TComponent* Owner) : TPanel(Owner) {
  SetBevelOuter(bvNone);
  SetCaption("");
}

void TControlBar::AddBar(TToolBar* Bar) {
  Bar->SetParent(this);
  fBars.push_back(Bar);
  // A bar joins with its place of now as its wanted one.
  BarPlaces().erase(Bar);
  AdjustHeight();
}

// The bars from their wanted places (platform/ui/ControlBarPlaces.h).
int TControlBar::FlowBars(int Width) {
  struct TItem {
    TToolBar* Bar;
    TBarPlace* Place;
  };
  std::vector<TItem> bars;
  for (size_t i = 0; i < fBars.size(); ++i) {
    TToolBar* b = fBars[i];
    if (!b->Visible()) continue;
    TBarPlace& p = PlaceOf(*b);
    // A bar moved since it was placed here wants its new place.
    if (!p.Placed || b->Left() != p.PlacedLeft || b->Top() != p.PlacedTop) {
      p.WantedLeft = b->Left();
      p.WantedTop = b->Top();
    }
    bars.push_back({b, &p});
  }
  if (bars.empty()) return 0;
  // The rows the wanted places make, top to bottom: a bar whose top lies
  // within the first bar of a row joins that row.
  std::stable_sort(bars.begin(), bars.end(),
                   [](const TItem& a, const TItem& b) { return a.Place->WantedTop < b.Place->WantedTop; });
  std::vector<std::vector<TItem>> rows;
  int rowEnd = 0;
  for (const TItem& b : bars) {
    if (rows.empty() || b.Place->WantedTop >= rowEnd) {
      rows.emplace_back();
      rowEnd = b.Place->WantedTop + std::max(1, b.Bar->Height());
    }
    rows.back().push_back(b);
  }
  // Packed from the top: a row goes just below the bars placed before it
  // that it would overlap (a tall bar keeps its side and lets the next row
  // come up beside it), so no empty band stays. A bar keeps its left
  // unless it runs into the bar before it or past the edge; a bar that
  // does not fit the width goes on below, from the left.
  std::vector<TToolBar*> placed;
  int bottom = 0;
  for (std::vector<TItem>& row : rows) {
    std::stable_sort(row.begin(), row.end(),
                     [](const TItem& a, const TItem& b) { return a.Place->WantedLeft < b.Place->WantedLeft; });
    int x = 0;
    for (const TItem& item : row) {
      TToolBar* b = item.Bar;
      const int wanted = item.Place->WantedLeft;
      const bool fits = Width <= 0 || wanted + b->Width() <= Width;
      if (Width > 0 && x > 0 && x + b->Width() > Width) x = 0;
      const int left = wanted >= x && fits ? wanted : x;
      int top = 0;
      for (TToolBar* p : placed)
        if (p->Left() < left + b->Width() && left < p->Left() + p->Width()) top = std::max(top, p->Top() + p->Height());
      b->SetLeft(left);
      b->SetTop(top);
      item.Place->Placed = true;
      item.Place->PlacedLeft = b->Left();
      item.Place->PlacedTop = b->Top();
      placed.push_back(b);
      x = left + b->Width() + 2;
      bottom = std::max(bottom, top + b->Height());
    }
  }
  return bottom + 2;
}

void TControlBar::AdjustHeight() {
  int bottom = 0;
  for (TToolBar* b : fBars)
    if (b->Visible()) bottom = std::max(bottom, b->Top() + b->Height());
  if (bottom > 0) SetHeight(bottom + 2);
}

}  // namespace zq::ui
