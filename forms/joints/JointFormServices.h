#pragma once
// What the joint editor forms reach outside the forms layer, as hooks that
// the program's start-up fills: the repaint of every open 3D window, the
// static graph window that shows plots of time functions and data files,
// the curve editor of curve-driven time functions, and the scalar force
// form that the degree-of-freedom editor embeds.
//
// The program's start-up binds StaticPlotWindow() to the graph window.
// Without it (the forms' own tests) plots go to a recording stand-in: every
// plot handed over is kept (the last 16) in RecordedStaticPlots(), and
// nothing is shown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::ui {
class TComponent;
class TPageControl;
}

namespace zq::model {
class TBasicElement;
}

namespace zq::forms {

class TDataForm;

// ---- layout
// A page control whose pages are switched by the program only: its tab bar
// is hidden, its pages stay shown.
void HidePageTabs(ui::TPageControl* Pages);

// ---- 3D windows
// Repaints every open 3D animation window (empty: nothing to repaint).
extern std::function<void()> RepaintAllAnimationWindowsHook;
void RepaintAllAnimationWindows();

// ---- static plots
// Colour of a curve that takes the next colour of the default cycle.
constexpr int32_t DefaultPlotColor = -1;

struct TPlotCurve {
  std::string Caption;
  std::vector<double> X;
  std::vector<double> Y;
  // A colour ($00BBGGRR) or DefaultPlotColor.
  int32_t Color = DefaultPlotColor;
  // Marker of the points (0: none); with MarkedLine the points are joined.
  int32_t MarkerIndex = 0;
  bool MarkedLine = false;
  // Pen width; 0: the window's curve width.
  int32_t Width = 0;
};

// A static graph window's content: a caption and its curves, in the order
// they are drawn, and the window's settings.
struct TStaticPlot {
  std::string Caption;
  std::vector<TPlotCurve> Curves;
  // Height of the variable list docked at the top.
  int32_t ContainerSize = 70;
  // Pen widths of the curves and of the selected one (0: the window's own).
  int32_t CurveWidth = 2;
  int32_t SelectedWidth = 0;
  // The y axis follows the curves; the abscissa's label (empty: none).
  bool AutoScaleY = false;
  std::string AbscissaLabel;
  // Shown modally and freed; otherwise shown and kept by its owner, which
  // brings the window it keeps to the front instead of making another.
  bool Modal = true;
};

// Shows the plot with Owner as the window's owner; the default is the
// recording stand-in.
using TStaticPlotWindow = std::function<void(TDataForm* Owner, const TStaticPlot& Plot)>;
TStaticPlotWindow& StaticPlotWindow();
void ShowStaticPlot(TDataForm* Owner, const TStaticPlot& Plot);
// The plots the stand-in was handed, oldest first.
std::vector<TStaticPlot>& RecordedStaticPlots();
// The stand-in: keeps the plot in RecordedStaticPlots().
void RecordStaticPlot(TDataForm* Owner, const TStaticPlot& Plot);

// ---- curve editor
// Edits Curve in the curve editor of time functions (curve set 29, one
// curve, functions only) with Owner as owner and Caption after its own
// caption; true with Curve changed on OK. Empty: no editor, nothing changes.
using TTimeCurveEditor =
    std::function<bool(TDataForm* Owner, const std::string& Caption, curves::TCustomContinuum& Curve)>;
extern TTimeCurveEditor EditTimeFunctionCurve;

// ---- scalar force form
// The form of a joint force law embedded by the degree-of-freedom editor:
// Create makes it with Owner as owner (its OwnerForm is set by the
// caller); SetTorqueType shows the law as a torque (true) or a force. Until
// the scalar force form is installed, a stand-in page shows the law's kind.
struct TScalarForceFormClass {
  std::function<TDataForm*(ui::TComponent* Owner)> Create;
  std::function<void(TDataForm* Form, bool Torque)> SetTorqueType;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Create", Create);
    Visit("SetTorqueType", SetTorqueType);
  }
};
TScalarForceFormClass& ScalarForceFormClass();

}  // namespace zq::forms
