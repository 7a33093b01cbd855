/*
 * Draws a box at the top of a graph window's plot, holding an optional title and a row for each
 * variable with points. Draw goes twice over the same list: the first pass measures the texts to
 * get the box size, the second paints them with the same fonts, so a change of spacing in one pass
 * has to be checked against the other. The size is kept between limits taken as shares of the plot
 * area, and the final box is left in LegendRect.
 */
#include "graphs/variables/GraphLegend.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphs/base/GraphUtils.h"
#include "graphs/variables/VarGraphs.h"

namespace zq::graphs {

TZQGraphLegend::TZQGraphLegend(TZQVarGraphs* aOwner) : fOwner(aOwner) {
  if (aOwner) {
    TitleFont.Assign(aOwner->Font());
    LabelFont.Assign(aOwner->Font());
  }
}

// LegendRect and fOwner are left out: the first is a result of Draw, the second ties the legend to
// its own window.
void TZQGraphLegend::Assign(const TZQGraphLegend* aSource) {
  if (!aSource) return;
  Position = aSource->Position;
  Title = aSource->Title;
  TitleFont.Assign(aSource->TitleFont);
  LabelFont.Assign(aSource->LabelFont);
  Color = aSource->Color;
  LineColor = aSource->LineColor;
  HeightSpace = aSource->HeightSpace;
  WidthSpace = aSource->WidthSpace;
  LineLabelSize = aSource->LineLabelSize;
  MaxWidthRate = aSource->MaxWidthRate;
  MinWidthRate = aSource->MinWidthRate;
  MaxHeightRate = aSource->MaxHeightRate;
  MinHeightRate = aSource->MinHeightRate;
}

// Needs an owner, as do the height and the four limits built on the two. A paint box 500 wide with
// offsets 60 and 38 gives 400, so the default MaxWidthRate of 0.5 allows a legend of 200.
int TZQGraphLegend::DrawRectWidth() const {
  return fOwner->PaintBox->Width() - fOwner->OfsLeft() - fOwner->OfsRight() - 2;
}
int TZQGraphLegend::DrawRectHeight() const {
  return fOwner->PaintBox->Height() - fOwner->OfsTop() - fOwner->OfsBottom() - 2;
}
int TZQGraphLegend::MaxLegendWidth() const { return RoundPixel(DrawRectWidth() * MaxWidthRate); }
int TZQGraphLegend::MinLegendWidth() const { return RoundPixel(DrawRectWidth() * MinWidthRate); }
int TZQGraphLegend::MaxLegendHeight() const { return RoundPixel(DrawRectHeight() * MaxHeightRate); }
int TZQGraphLegend::MinLegendHeight() const { return RoundPixel(DrawRectHeight() * MinHeightRate); }

void TZQGraphLegend::Draw(ui::TCanvas* DestCanvas) {
  if (!DestCanvas || !fOwner) return;
  std::vector<TCustomGraphVar*> entries;
  for (int i = 0; i < fOwner->Count(); ++i)
    if (!fOwner->Vars(i)->XValues.empty() || !fOwner->Vars(i)->Curve()->XArrayPtr()->empty())
      entries.push_back(fOwner->Vars(i));
  // A title alone still gets a box. On this return, as on the later one for an empty size,
  // LegendRect keeps its previous value.
  if (Title.empty() && entries.empty()) return;
  // The canvas gets its own font, pen and brush back, also after an error.
  struct TRestore {
    ui::TCanvas* C;
    ui::TFont F;
    ui::TPen P;
    ui::TBrush B;
    ~TRestore() {
      C->Font.Assign(F);
      C->Pen = P;
      C->Brush = B;
    }
  } restore{DestCanvas, {}, DestCanvas->Pen, DestCanvas->Brush};
  restore.F.Assign(DestCanvas->Font);
  ui::TCanvas& c = *DestCanvas;
  const auto caption = [](TCustomGraphVar* V) {
    const std::string s = V->Caption();
    return s.empty() ? std::string(" ") : s;
  };
  int W = 0, H = HeightSpace / 2;
  if (!Title.empty()) {
    c.Font.Assign(TitleFont);
    W = c.TextWidth(Title) + 2 * WidthSpace;
    H += c.TextHeight(Title) + HeightSpace / 2;
  }
  c.Font.Assign(LabelFont);
  for (TCustomGraphVar* v : entries) {
    const std::string s = caption(v);
    // Three gaps: before the square, between square and text, and after the text. With the
    // defaults a caption 80 wide asks for 10 + 80 + 30 = 120.
    W = std::max(W, LineLabelSize + c.TextWidth(s) + 3 * WidthSpace);
    H += c.TextHeight(s) + HeightSpace;
  }
  H += HeightSpace / 2;
  W = std::min(std::max(W, MinLegendWidth()), MaxLegendWidth());
  H = std::min(std::max(H, MinLegendHeight()), MaxLegendHeight());
  if (W <= 0 || H <= 0) return;
  const int boxW = fOwner->PaintBox->Width();
  const int top = fOwner->OfsTop() + HeightSpace + 1, bottom = top + H;
  int left = 0, right = 0;
  switch (Position) {
    case glpTopRight:
      right = boxW - fOwner->OfsRight() - HeightSpace - 1;
      left = right - W;
      break;
    case glpTopLeft:
      left = fOwner->OfsLeft() + HeightSpace + 1;
      right = left + W;
      break;
    case glpTopMiddle:
      left = RoundPixel((boxW - fOwner->OfsLeft() - fOwner->OfsRight() - W) * 0.5);
      right = left + W;
      break;
  }
  LegendRect = {left, top, right, bottom};
  // The frame colour clNone draws no frame (nor the title's underline).
  const auto framePen = [&] {
    c.Pen.Width = 1;
    c.Pen.Color = LineColor == ui::clNone ? ui::clBlack : LineColor;
    c.Pen.Style = LineColor == ui::clNone ? ui::psClear : ui::psSolid;
    c.Pen.Mode = ui::pmCopy;
  };
  framePen();
  c.Brush.Color = Color;
  c.Brush.Style = ui::bsSolid;
  c.Rectangle(left, top, right, bottom);
  int y = top + HeightSpace / 2;
  if (!Title.empty()) {
    c.Font.Assign(TitleFont);
    const int th = c.TextHeight(Title);
    c.Brush.Style = ui::bsClear;
    c.TextOut(left + RoundPixel((W - c.TextWidth(Title)) * 0.5), y, Title);
    framePen();
    if (LineColor != ui::clNone) {
      c.MoveTo(left + 2, y + th + HeightSpace / 2);
      c.LineTo(right - 2, y + th + HeightSpace / 2);
    }
    y += th + HeightSpace;
  }
  c.Font.Assign(LabelFont);
  // The reverse of the measuring sum: a box 120 wide leaves 120 - 10 - 30 = 80 for the text.
  // Captions are cut only when the upper limit has made the box narrower than they need.
  const int limit = W - LineLabelSize - 3 * WidthSpace;
  for (TCustomGraphVar* v : entries) {
    c.Brush.Color = Color;
    // The previous row left a solid brush in its variable's colour, which would fill the
    // background of this text.
    c.Brush.Style = ui::bsClear;
    std::string s = caption(v);
    const int th = c.TextHeight(s);
    if (limit < 0) s.clear();
    while (!s.empty() && c.TextWidth(s) > limit) {
      // Whole characters (UTF-8 sequences) go from the end.
      size_t n = s.size() - 1;
      while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
      s.erase(n);
    }
    c.TextOut(left + LineLabelSize + 2 * WidthSpace, y, s);
    c.Pen.Color = v->Color();
    c.Pen.Style = ui::psSolid;
    c.Pen.Width = 1;
    c.Brush.Color = v->Color();
    c.Brush.Style = ui::bsSolid;
    // Centres the square on the text line: with a text height of 16 and a size of 10 it runs from
    // y + 4 to y + 14.
    c.Rectangle(left + WidthSpace, y + (th - LineLabelSize) / 2 + 1, left + WidthSpace + LineLabelSize,
                y + (th + LineLabelSize) / 2 + 1);
    y += th + HeightSpace;
  }
}

}  // namespace zq::graphs
