#pragma once
// The legend of a variable graph window: an optional title and a line per
// variable that holds points (a square in its colour and its caption), in
// a framed box at the top of the plot.

#include <string>

#include "platform/ui/Graphics.h"

namespace zq::graphs {

class TZQVarGraphs;

enum TZQGraphLegendPosition { glpTopRight, glpTopLeft, glpTopMiddle };

class TZQGraphLegend {
 public:
  explicit TZQGraphLegend(TZQVarGraphs* aOwner);

  // Position, title, fonts, colours, spacings and the four rates.
  void Assign(const TZQGraphLegend* aSource);
  void Draw(ui::TCanvas* DestCanvas);

  int DrawRectWidth() const;
  int DrawRectHeight() const;
  int MaxLegendWidth() const;
  int MinLegendWidth() const;
  int MaxLegendHeight() const;
  int MinLegendHeight() const;

  std::string Title;
  TZQGraphLegendPosition Position = glpTopRight;
  double MaxWidthRate = 0.5, MinWidthRate = 0.0;
  double MaxHeightRate = 0.95, MinHeightRate = 0.0;
  ui::TRect LegendRect;
  ui::TFont TitleFont, LabelFont;
  // clInfoBk: the system's tooltip colour; clNone for LineColor: no frame
  // and no underline.
  ui::TColor Color = ui::clInfoBk;
  ui::TColor LineColor = ui::clNone;
  int HeightSpace = 5, WidthSpace = 10, LineLabelSize = 10;

 private:
  TZQVarGraphs* fOwner;
};

}  // namespace zq::graphs
