/*
 * Holds the replaceable services that the joint forms call without knowing who provides them. The
 * plot window and the scalar force form start with simple built-in versions, kept in
 * function-local statics and returned by reference so that they can be reassigned. The repaint
 * hook and the curve editor are plain globals that start empty, so they are tested before a call.
 * A plot goes from ShowStaticPlot to whatever StaticPlotWindow() holds, at first RecordStaticPlot.
 */
#include "forms/joints/JointFormServices.h"

#include <QTabBar>
#include <QTabWidget>

#include "forms/DataForm.h"
#include "model/forces/ScalarForce.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::forms {

void HidePageTabs(ui::TPageControl* Pages) {
  if (!Pages) return;
  // Only the tab bar widget is hidden; the pages are still switched through the page control.
  if (auto* bar = Pages->Tabs()->findChild<QTabBar*>()) bar->setVisible(false);
}

std::function<void()> RepaintAllAnimationWindowsHook;

void RepaintAllAnimationWindows() {
  if (RepaintAllAnimationWindowsHook) RepaintAllAnimationWindowsHook();
}

// ---------------------------------------------------------------- static plots

std::vector<TStaticPlot>& RecordedStaticPlots() {
  static std::vector<TStaticPlot> plots;
  return plots;
}

void RecordStaticPlot(TDataForm*, const TStaticPlot& Plot) {
  std::vector<TStaticPlot>& kept = RecordedStaticPlots();
  // Dropping the first entry before adding keeps at most 16 plots, oldest first: the 17th pushes
  // out the 1st.
  if (kept.size() >= 16) kept.erase(kept.begin());
  kept.push_back(Plot);
}

TStaticPlotWindow& StaticPlotWindow() {
  static TStaticPlotWindow window = RecordStaticPlot;
  return window;
}

void ShowStaticPlot(TDataForm* Owner, const TStaticPlot& Plot) {
  if (StaticPlotWindow()) StaticPlotWindow()(Owner, Plot);
}

TTimeCurveEditor EditTimeFunctionCurve;

// ---------------------------------------------------------------- scalar force stand-in

namespace {

// Shows the kind of the joint force law, as a torque or a force.
class TScalarForceStandIn : public TDataForm {
 public:
  explicit TScalarForceStandIn(ui::TComponent* Owner) : TDataForm(Owner) {
    SetName("ScalarForceStandIn");
    lbLaw = new ui::TLabel(this);
    lbLaw->SetName("lbLaw");
    lbLaw->SetParent(PanelData);
    lbLaw->SetBounds(8, 8, 300, 16);
  }
  void SetCurrentData(model::TBasicElement* Value) override {
    TDataForm::SetCurrentData(Value);
    Show();
  }
  void Show() {
    auto* force = dynamic_cast<model::TScalarForce*>(fData);
    // A missing force, or an element of another type, is shown as "none".
    lbLaw->SetCaption(std::string(TorqueType ? "T: " : "F: ") + (force ? force->StrForceType() : "none"));
  }
  bool TorqueType = false;
  ui::TLabel* lbLaw;
};

}  // namespace

TScalarForceFormClass& ScalarForceFormClass() {
  static TScalarForceFormClass cls{
      [](ui::TComponent* Owner) -> TDataForm* { return new TScalarForceStandIn(Owner); },
      [](TDataForm* Form, bool Torque) {
        if (auto* f = dynamic_cast<TScalarForceStandIn*>(Form)) {
          f->TorqueType = Torque;
          f->Show();
        }
      }};
  return cls;
}

}  // namespace zq::forms
