#pragma once
// The settings of a variable window: those of a curve window and the
// window's own eight (interval, plot widths, hints and legend).

#include "graphs/curves/CurvesGraphs.h"

namespace zq::graphs {

class TZQVarGraphSettings : public TZQCurveGraphSettings {
  ZQ_CLASS(TZQVarGraphSettings, TZQCurveGraphSettings)
 public:
  TZQVarGraphSettings() { SetDefault(); }
  void SetDefault() {
    TZQCurveGraphSettings::SetDefault();
    gwsLogarithmicEnabled = false;
    gwsUseFilter = false;
    gwsFilter_Min = 0.0f;
    gwsFilter_Max = 1.0f;
    gwsGraphsWidth = 1;
    gwsSelectedWidth = 2;
    gwsEnableHintsOutput = true;
    gwsDisplayLegend = false;
  }

  bool gwsLogarithmicEnabled;
  bool gwsUseFilter;
  float gwsFilter_Min, gwsFilter_Max;
  int gwsGraphsWidth, gwsSelectedWidth;
  bool gwsEnableHintsOutput;
  bool gwsDisplayLegend;
};

}  // namespace zq::graphs
