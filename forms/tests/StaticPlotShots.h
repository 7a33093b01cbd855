#pragma once
// The program's static graph window bound to the forms' plot hook for one
// test: every window opened modally is read as a person sees it (caption,
// owner, each curve's points, colour, marker and width), pictured into the
// shots folder under the next name given, and closed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "forms/joints/JointFormServices.h"
#include "graphs/curves/CurvesGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/tools/StaticPlots.h"

namespace zq::testing {

struct TShownCurve {
  std::string Caption;
  std::vector<float> X, Y;
  ui::TColor Color = 0;
  int MarkerIndex = 0;
  bool MarkedLine = false;
  int Width = 0;
  // The curve's y at x (linear between its points); NaN outside.
  double At(double x) const {
    for (size_t k = 0; k + 1 < X.size(); ++k)
      if (x >= X[k] && x <= X[k + 1])
        return X[k + 1] == X[k] ? Y[k] : Y[k] + (Y[k + 1] - Y[k]) * (x - X[k]) / (X[k + 1] - X[k]);
    return X.size() == 1 && X[0] == x ? Y[0] : std::nan("");
  }
};

struct TShownPlot {
  std::string Caption;
  const ui::TComponent* Owner = nullptr;
  bool Static = false;
  int GraphsWidth = 0, SelectedWidth = 0;
  std::string AbscissaLabel;
  std::string Shot;
  std::vector<TShownCurve> Curves;
};

inline TShownPlot ReadShownPlot(graphs::TZQVarGraphs& W) {
  TShownPlot p;
  p.Caption = W.Caption();
  p.Owner = W.Owner();
  p.Static = W.Static;
  p.GraphsWidth = W.GraphsWidth();
  p.SelectedWidth = W.SelectedWidth();
  p.AbscissaLabel = W.DimMarkAbscissa();
  for (int i = 0; i < W.Count(); ++i) {
    graphs::TCustomGraphVar* v = W.Vars(i);
    TShownCurve c;
    c.Caption = v->Caption();
    c.X = *v->Curve()->XArrayPtr();
    c.Y = *v->Curve()->YArrayPtr();
    c.Color = v->Color();
    c.MarkerIndex = v->MarkerIndex();
    c.MarkedLine = v->MarkedLine();
    c.Width = v->Width();
    p.Curves.push_back(std::move(c));
  }
  return p;
}

class TStaticPlotShots {
 public:
  TStaticPlotShots() {
    shell::InstallStaticPlots();
    fOld = ui::SetModalFormHandler([this](ui::TCustomForm& Form) {
      auto* w = dynamic_cast<graphs::TZQVarGraphs*>(&Form);
      ASSERT_NE(w, nullptr) << "a modal window that is not a graph window: " << Form.Caption();
      TShownPlot p = ReadShownPlot(*w);
      p.Shot = ui::testing::RenderToPng(*w, ShotName.empty() ? "StaticPlot" : ShotName);
      Shown.push_back(std::move(p));
      w->SetModalResult(platform::mrOk);
    });
  }
  ~TStaticPlotShots() {
    ui::SetModalFormHandler(fOld);
    shell::RemoveStaticPlots();
  }
  TStaticPlotShots(const TStaticPlotShots&) = delete;
  TStaticPlotShots& operator=(const TStaticPlotShots&) = delete;

  std::string ShotName;
  std::vector<TShownPlot> Shown;

 private:
  ui::TModalFormHandler fOld;
};

}  // namespace zq::testing
