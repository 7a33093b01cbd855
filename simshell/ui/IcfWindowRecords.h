#pragma once
#include <functional>
// The shell's windows in the configuration text: a "with animwindow;" record
// per trajectory window (camera, projection, display options, hidden and
// wired bodies, vector scales, the list of animation vectors as nested
// "grwindowvar" records), the ballast window's record, and their readers.
//
//   with animwindow;
//     graphicstype=3;
//     left=10; top=20;
//     width=400; height=300;
//     bgcolor=16777215;
//     viewfield=30;
//     rotation_style=z;
//     camerasubs=1;  camerabody=2;  gridtype=1;  unvisbodies=0 3 ;
//     scalev=... (the vector scales, the view matrix with four decimals,
//     the projection and target point, the list's placement)
//     with grwindowvar; ... with grvar; ...
//
// A window read stays hidden until the reading ends (EndWindowRestore). A
// bad number applies 0 and is reported with its code and statement, an
// unknown key with code 3; reading goes on. A "graphicstype" or "gridtype"
// outside its kinds is reported with code 1 and changes nothing.
//
// A graph or gradient window has its "with graphwindow;" or "with
// gradientwindow;" record: caption, place and size, axis limits, filter,
// legends and display settings, then a "with grwindowvar;" record per
// variable and, for a gradient window, a "with graphwindowarea;" record per
// limit. A caption holding ';' or '"' is written in double quotes (a '"' as
// '\''). The axis limits read are applied together at the end of the
// record; "align", "filtertype", "passtype", "arg_type" and "dependency"
// outside their kinds are reported with code 1 and change nothing.
//
// A histogram window has its "with histogramwindow;" record: place and
// size, the ordinate's limits (applied together at the end), the
// extremes, caption, grid, scale and colour settings and margins, then a
// "with grwindowvar;" record per variable ("color", "brush" and its
// "with grvar;" record). The ordinate's mark is quoted like a caption.

#include <string>
#include <vector>

#include "simshell/ConfigText.h"

namespace zq::base {
class TReadUtil;
}

namespace zq::ui {
class TForm;
}

namespace zq::graphs {
class TZQFilterGraphs;
class THistogramForm;
}

namespace zq::simshell {

class TIntTrajectoryWindow;

// The ballast parameters window as the configuration text sees it; set
// by the ballast's windows. Open gives the open window (null when none);
// Create makes one (without an owner) unless it is open and shows it. While
// Create is unset a "ballastwindow" record is kept as text.
struct TIcfBallastWindow {
  std::function<ui::TForm*()> Open;
  std::function<ui::TForm*()> Create;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Open", Open);
    Visit("Create", Create);
  }
};
extern TIcfBallastWindow IcfBallastWindow;

class TIcfShellWindows : public IIcfWindows {
 public:
  void CloseWindows() override;
  void WriteAnimationWindows(TStringList& Lines) override;
  void WriteBallastWindow(TStringList& Lines) override;
  int ReadAnimationWindow(base::TReadUtil& Reader, std::string& S) override;
  int ReadBallastWindow(base::TReadUtil& Reader, std::string& S) override;
  void EndWindowRestore() override;
  void WriteGraphWindows(TStringList& Lines) override;
  int ReadGraphWindow(base::TReadUtil& Reader, std::string& S, bool Gradient) override;
  void WriteHistogramWindows(TStringList& Lines) override;
  int ReadHistogramWindow(base::TReadUtil& Reader, std::string& S) override;

  // The record of one window.
  static void WriteAnimationWindow(TIntTrajectoryWindow& W, TStringList& Lines);
  // The record of one graph or gradient window.
  static void WriteGraphWindow(graphs::TZQFilterGraphs& W, TStringList& Lines);
  // The record of one histogram window.
  static void WriteHistogramWindow(graphs::THistogramForm& W, TStringList& Lines);
  // The windows read and not yet shown.
  std::vector<TIntTrajectoryWindow*> Restored;
  std::vector<graphs::TZQFilterGraphs*> RestoredGraphs;
  std::vector<graphs::THistogramForm*> RestoredHistograms;
};

// Makes the shell's windows the configuration text's (IcfWindows).
void InstallIcfWindows();

}  // namespace zq::simshell
