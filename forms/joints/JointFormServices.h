#pragma once
// What the joint editor forms reach outside the forms layer, as hooks that
// the program's start-up fills: the repaint of every open 3D window, the
// static graph window that shows plots of time functions and data files,
// the curve editor of curve-driven time functions, and the scalar force
// form that the degree-of-freedom editor embeds.
//
// Until the graph window is built, plots go to a recording stand-in: every
// plot handed over is kept (the last 16) in RecordedStaticPlots(), and
// nothing is shown.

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
struct TPlotCurve {
  std::string Caption;
  std::vector<double> X;
  std::vector<double> Y;
};

// A static graph window's content: a caption and its curves, in the order
// they are drawn (each with the next colour of the default cycle).
struct TStaticPlot {
  std::string Caption;
  std::vector<TPlotCurve> Curves;
};

// Shows the plot modally with Owner as the window's owner; the default is
// the recording stand-in.
using TStaticPlotWindow = std::function<void(TDataForm* Owner, const TStaticPlot& Plot)>;
TStaticPlotWindow& StaticPlotWindow();
void ShowStaticPlot(TDataForm* Owner, const TStaticPlot& Plot);
// The plots the stand-in was handed, oldest first.
std::vector<TStaticPlot>& RecordedStaticPlots();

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
};
TScalarForceFormClass& ScalarForceFormClass();

}  // namespace zq::forms
