#pragma once
// A graph window whose paint box is W x H pixels (margins kept unless
// AutoSize).

#include <memory>

#include "graphs/base/CusGrWin.h"

namespace zq::graphs::testing {

inline std::unique_ptr<TZQCustomGraphs> Window(int W, int H, bool AutoSize = false) {
  auto w = std::make_unique<TZQCustomGraphs>(nullptr);
  w->AutoSizeOffsets = AutoSize;
  w->SetClientSize(W, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  return w;
}

}  // namespace zq::graphs::testing
