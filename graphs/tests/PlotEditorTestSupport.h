#pragma once
// The point-curve editor in tests: an editor whose popup menus are recorded
// instead of shown, curves added from node lists, and a temporary folder.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/CurveKinds.h"
#include "graphs/plot2d/PlotWindow.h"

namespace zq::graphs::testing {

struct TNode {
  double X, Y;
  curves::TCurveType Type = curves::ctLine;
};

// Appends a continuum of the nodes (each node's type is its segment's).
inline TContinuum* AddCurve(TPlotWindow& W, const std::vector<TNode>& Nodes, bool Closed = false) {
  auto* c = new TContinuum();
  W.Continuums->Add(c);
  for (const TNode& n : Nodes) c->Add(curves::CurveClassOf(n.Type)->CreateXY(n.X, n.Y));
  if (Closed) c->SetClosed(true);
  c->Refresh();
  return c;
}

// The paint-box pixel of a plane point.
inline ui::TPoint Pixel(const TPlotWindow& W, double X, double Y) {
  int x, y;
  W.CoordFromRealToClient(X, Y, x, y);
  return {x, y};
}

class PlotEditorTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  void SetUp() override {
    Folder = std::filesystem::temp_directory_path() /
             ("zq_plot_editor_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(Folder);
    std::filesystem::create_directories(Folder);
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }

  // An editor showing -1..5 x -1..3, painted once.
  std::unique_ptr<TPlotWindow> Editor() {
    auto w = std::make_unique<TPlotWindow>(nullptr);
    w->ShowPopupMenu = [this](ui::TPopupMenu* Menu, int, int) { Popups.push_back(Menu); };
    w->SetRange(-1, 5, -1, 3, true);
    w->FormPaint(nullptr);
    return w;
  }
  std::string Path(const std::string& Name) const { return (Folder / Name).string(); }

  std::filesystem::path Folder;
  std::vector<ui::TPopupMenu*> Popups;
};

}  // namespace zq::graphs::testing
