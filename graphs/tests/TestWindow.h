#pragma once
// A graph window (of class T) whose paint box is W x H pixels (margins kept
// unless AutoSize).

#include <memory>

#include "graphs/base/CusGrWin.h"

namespace zq::graphs::testing {

template <class T = TZQCustomGraphs>
std::unique_ptr<T> Window(int W, int H, bool AutoSize = false) {
  auto w = std::make_unique<T>(nullptr);
  w->AutoSizeOffsets = AutoSize;
  w->SetClientSize(W, H + w->StatusBar->Height() + w->PanelSencetive->Height());
  return w;
}

}  // namespace zq::graphs::testing
