// The parameter dialog of a graph window: its modes, buttons and checks,
// and the variable window filling it and applying it back; the window's
// interval ruler and printing.
#include <gtest/gtest.h>

#include <QPrinter>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/GeneralGrParamFrm.h"
#include "graphs/variables/GraphSettingsOfForm.h"
#include "sim/core/model/SimulatorOptions.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;

namespace {

// Each test gets a window of its own, opened with the Russian string table of the source tree, and
// a responder that stands in for the user. Tests reach the dialog through RunDialog and then read
// the window, so what they check has passed through the window's own fill and apply code.
class GraphParamFormTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // A fatal failure here ends SetUp and gtest skips the test body; TearDown still runs and then
    // resets an empty Window.
    ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
    Window = std::make_unique<TZQVarGraphs>(nullptr);
    Window->AutoSizeOffsets = false;
    Window->SetDrawListVars(false);
    // The client height is 400 plus the heights of the status bar and PanelSencetive, so 400
    // pixels are left when both panels take their share.
    Window->SetClientSize(600, 400 + Window->StatusBar->Height() + Window->PanelSencetive->Height());
  }
  void TearDown() override {
    // The window goes before the string table is freed, the reverse of the order in SetUp.
    Window.reset();
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
  // A dynamic variable with the points (x, y) added to the window.
  TCustomGraphVar* AddVar(const std::string& Caption, const std::vector<float>& X, const std::vector<float>& Y) {
    // The variable is handed to the window and no test deletes it; the returned pointer is only
    // for looking at it while the window lives.
    auto* v = new TCustomGraphVar;
    v->SetCaption(Caption);
    Window->AddGraphVar(v, true);
    // The points are added after the variable has joined the window. The loop runs over X, so Y
    // needs at least as many values; further ones in Y are ignored.
    for (size_t i = 0; i < X.size(); ++i) v->Curve()->AddPoint(X[i], Y[i]);
    return v;
  }
  // Opens the dialog through the tool button and runs Script on it.
  void RunDialog(std::function<void(TGeneralGrParamFrm&)> Script) {
    // The handler has to be registered before the click, because the click runs the dialog to its
    // end. Script is captured by value, since the parameter ends with this call while the
    // responder may hold the handler longer.
    Responder.OnModalForm([Script](TCustomForm& f) {
      auto* form = dynamic_cast<TGeneralGrParamFrm*>(&f);
      // The assertion leaves only the lambda, so a form of another type is reported as a failure
      // and Script is not run on a null pointer.
      ASSERT_NE(form, nullptr);
      Script(*form);
    });
    // Returns once the dialog has closed, so callers read the results right after it. Script
    // therefore has to end the dialog, either by an accepted click on ApplyBtn or by setting a
    // modal result.
    Window->tbParameters->Click();
  }
  TScriptedResponder Responder;
  std::unique_ptr<TZQVarGraphs> Window;
};

// One window value per control pair: how it is read as text and how it is
// set away from its default.
struct TPair {
  const char* Name;
  // Text lets flags, numbers and strings be compared in one vector; several values may be joined
  // into one text.
  std::function<std::string(TZQVarGraphs&)> Get;
  // Has to change the text that Get returns, which the test checks before it opens the dialog.
  std::function<void(TZQVarGraphs&)> SetOff;
};

// One digit per flag, so that flags can be joined: true, false and true give "101".
std::string B(bool V) { return V ? "1" : "0"; }
// Fifteen significant digits hide the binary remainder of a decimal fraction: 2.7 gives "2.7".
// Doubles that differ only beyond them count as equal. The longest result, with sign, point and a
// three-digit exponent, fits well into 40 characters.
std::string D(double V) {
  char b[40];
  std::snprintf(b, sizeof b, "%.15g", V);
  return b;
}

// The setters run one after another on the same window, so a later one works on the state the
// earlier ones left. AbscissaVar is captured as a plain pointer and has to be in the window still
// when its setter runs.
std::vector<TPair> Pairs(TCustomGraphVar* AbscissaVar) {
  return {
      {"FixedVisibleRegion", [](TZQVarGraphs& w) { return B(w.FixedVisibleRegion()); },
       [](TZQVarGraphs& w) { w.SetFixedVisibleRegion(true); }},
      {"MarkSelectedVars", [](TZQVarGraphs& w) { return B(w.MarkSelectedVars); },
       [](TZQVarGraphs& w) { w.MarkSelectedVars = false; }},
      {"GraphCaption", [](TZQVarGraphs& w) { return w.GraphCaption(); },
       [](TZQVarGraphs& w) { w.SetGraphCaption("Прогиб балки"); }},
      {"X range",
       [](TZQVarGraphs& w) { return D(w.XAxis->Min()) + ".." + D(w.XAxis->Max()); },
       [](TZQVarGraphs& w) { w.XAxis->SetRanges(-2.5, 7.25, true); }},
      {"Y range",
       [](TZQVarGraphs& w) { return D(w.YAxis->Min()) + ".." + D(w.YAxis->Max()); },
       [](TZQVarGraphs& w) { w.YAxis->SetRanges(-30.5, 12.125, true); }},
      {"Square", [](TZQVarGraphs& w) { return B(w.Square()); }, [](TZQVarGraphs& w) { w.SetSquare(true); }},
      {"LogarithmicScale",
       [](TZQVarGraphs& w) { return B(w.XAxis->LogarithmicScale()) + B(w.YAxis->LogarithmicScale()); },
       [](TZQVarGraphs& w) {
         // The logarithmic scale is enabled before the y axis is switched to it. Only y is
         // switched and the text names x first, so a linear x axis gives "01".
         w.LogarithmicEnabled = true;
         w.YAxis->SetLogarithmicScale(true);
       }},
      {"Abscissa", [](TZQVarGraphs& w) { return std::to_string(w.AbscissaIndex()); },
       [AbscissaVar](TZQVarGraphs& w) { w.SetAbscissa(AbscissaVar->Curve()); }},
      {"Interval",
       [](TZQVarGraphs& w) { return B(w.UseFilter) + D(w.Filter_Min) + ".." + D(w.Filter_Max); },
       [](TZQVarGraphs& w) {
         // The bounds are floats that binary represents exactly, so the text is "10.25..3.5": the
         // flag 1 followed directly by 0.25.
         w.UseFilter = true;
         w.Filter_Min = 0.25f;
         w.Filter_Max = 3.5f;
       }},
      {"Steps",
       [](TZQVarGraphs& w) {
         return B(w.AutoStepX) + D(w.ManualStepX) + B(w.AutoStepY) + D(w.ManualStepY);
       },
       [](TZQVarGraphs& w) {
         // Read back as "00.502.5": flag 0 and step 0.5 for x, then flag 0 and step 2.5 for y.
         w.AutoStepX = false;
         w.ManualStepX = 0.5;
         w.AutoStepY = false;
         w.ManualStepY = 2.5;
       }},
      {"Scales",
       [](TZQVarGraphs& w) {
         return B(w.AutoScaleX) + B(w.AutoScaleY) + std::to_string(w.ManualScaleX) + "," +
                std::to_string(w.ManualScaleY);
       },
       [](TZQVarGraphs& w) {
         // Gives "113,-2". The two manual scales differ in size and sign, so exchanging them would
         // show.
         w.AutoScaleX = true;
         w.AutoScaleY = true;
         w.ManualScaleX = 3;
         w.ManualScaleY = -2;
       }},
      {"AxesWidth, FrameWidth",
       [](TZQVarGraphs& w) { return std::to_string(w.AxesWidth()) + "," + std::to_string(w.FrameWidth()); },
       [](TZQVarGraphs& w) {
         w.SetAxesWidth(3);
         w.SetFrameWidth(4);
       }},
      {"Plot widths",
       [](TZQVarGraphs& w) {
         return std::to_string(w.GraphsWidth()) + "," + std::to_string(w.SelectedWidth()) +
                B(w.fUsePlotsWidthSettings);
       },
       [](TZQVarGraphs& w) {
         // Gives "3,51": the two widths, then the flag joined to the second one.
         w.SetGraphsWidth(3);
         w.SetSelectedWidth(5);
         w.fUsePlotsWidthSettings = true;
       }},
      {"Grid",
       [](TZQVarGraphs& w) { return B(w.NetVisible) + B(w.AdditionalGrid) + B(w.GridStyleSolid()); },
       [](TZQVarGraphs& w) {
         w.NetVisible = false;
         w.AdditionalGrid = false;
         w.SetGridStyleSolid(true);
       }},
      {"Font size and values",
       [](TZQVarGraphs& w) {
         return std::to_string(w.FontSize()) + B(w.HideXValues) + B(w.HideYValues) + B(w.ScaleFactors);
       },
       [](TZQVarGraphs& w) {
         // Gives "13110": size 13, both values hidden, scale factors off.
         w.SetFontSize(13);
         w.HideXValues = true;
         w.HideYValues = true;
         w.ScaleFactors = false;
       }},
      {"Colours",
       [](TZQVarGraphs& w) {
         return std::to_string(w.BackColor()) + "," + std::to_string(w.FontColor()) + "," +
                std::to_string(w.GridColor()) + "," + std::to_string(w.FrameColor());
       },
       [](TZQVarGraphs& w) {
         // Four different colours, so that a control filled from or applied to the wrong property
         // changes the text.
         w.SetBackColor(clYellow);
         w.SetFontColor(clMaroon);
         w.SetGridColor(clTeal);
         w.SetFrameColor(clNavy);
       }},
      {"Screen margins",
       [](TZQVarGraphs& w) {
         return std::to_string(w.OfsTop()) + "," + std::to_string(w.OfsBottom()) + "," +
                std::to_string(w.OfsLeft()) + "," + std::to_string(w.OfsRight());
       },
       [](TZQVarGraphs& w) {
         // Four different margins, for the same reason as the colours: a mixed-up pair of edits
         // would change the text.
         w.SetOfsTop(21);
         w.SetOfsBottom(33);
         w.SetOfsLeft(44);
         w.SetOfsRight(27);
       }},
      {"Print margins",
       [](TZQVarGraphs& w) {
         return D(w.PrnOfsTop) + "," + D(w.PrnOfsBottom) + "," + D(w.PrnOfsLeft) + "," + D(w.PrnOfsRight);
       },
       [](TZQVarGraphs& w) {
         // The print margins are fractions, so a control that rounded to whole numbers would be
         // noticed.
         w.PrnOfsTop = 1.5;
         w.PrnOfsBottom = 2.7;
         w.PrnOfsLeft = 0.8;
         w.PrnOfsRight = 3.3;
       }},
      {"PrnOrientation", [](TZQVarGraphs& w) { return std::to_string(int(w.PrnOrientation)); },
       [](TZQVarGraphs& w) { w.PrnOrientation = poPortrait; }},
      {"Axis texts",
       [](TZQVarGraphs& w) { return w.DimMarkAbscissa() + "|" + w.DimMarkOrdinate() + B(w.AxisLegendOnPlot()); },
       [](TZQVarGraphs& w) {
         w.SetDimMarkAbscissa("t, с");
         w.SetDimMarkOrdinate("F, Н");
         w.SetAxisLegendOnPlot(false);
       }},
      {"LegendFontSize", [](TZQVarGraphs& w) { return std::to_string(w.LegendFontSize()); },
       [](TZQVarGraphs& w) { w.SetLegendFontSize(17); }},
      {"ShowOrdinateValue", [](TZQVarGraphs& w) { return B(w.ShowOrdinateValue()); },
       [](TZQVarGraphs& w) { w.SetShowOrdinateValue(true); }},
      {"Number format",
       [](TZQVarGraphs& w) {
         return std::to_string(int(w.ExportFormat)) + "," + std::to_string(w.ffPrecision) + "," +
                std::to_string(w.ffDigits);
       },
       [](TZQVarGraphs& w) {
         w.ExportFormat = ffNumber;
         w.ffPrecision = 12;
         w.ffDigits = 3;
       }},
  };
}

// Moves each value of Pairs off its default, opens the dialog, accepts it untouched and compares
// the texts. A value survives only if the window fills its control and reads it back without loss,
// so a new dialog setting is covered by adding a pair.
TEST_F(GraphParamFormTest, AcceptedUnchangedKeepsEveryValue) {
  AddVar("t", {0, 1, 2, 3, 4}, {0, 1, 2, 3, 4});
  TCustomGraphVar* s = AddVar("s", {0, 1, 2, 3, 4}, {5, 3, 1, 2, 9});
  AddVar("v", {0, 1, 2, 3, 4}, {1, 2, 1, 2, 1});
  Window->Show();
  const std::vector<TPair> pairs = Pairs(s);
  std::vector<std::string> defaults, before;
  // The defaults are read in a loop of their own, before the first setter runs, since a setter may
  // also move a value belonging to another pair.
  for (const TPair& p : pairs) defaults.push_back(p.Get(*Window));
  for (const TPair& p : pairs) p.SetOff(*Window);
  for (size_t i = 0; i < pairs.size(); ++i) {
    // Read only after the last setter, so the reference is the combined state that the dialog is
    // filled from.
    before.push_back(pairs[i].Get(*Window));
    // Without this check a setter that happens to choose the default would let a control that
    // merely resets to it pass.
    EXPECT_NE(before[i], defaults[i]) << pairs[i].Name << ": the value is not off its default";
  }
  RunDialog([](TGeneralGrParamFrm& f) { f.ApplyBtn->Click(); });
  ASSERT_EQ(Responder.ModalCaptions.size(), 1u);
  EXPECT_EQ(Responder.ModalCaptions[0], "Параметры окна");
  EXPECT_TRUE(Responder.Messages.empty());
  for (size_t i = 0; i < pairs.size(); ++i) EXPECT_EQ(pairs[i].Get(*Window), before[i]) << pairs[i].Name;
  // Zero means that each update begun while the dialog was applied has also been ended.
  EXPECT_EQ(Window->UpdateCount(), 0);
}

// Each row spoils one or two controls and clicks ApplyBtn. The dialog has to refuse with a single
// error message and keep its modal result at mrNone, which is what leaves it open.
TEST_F(GraphParamFormTest, ContradictoryValuesKeepTheDialogOpen) {
  struct TRow {
    const char* Case;
    std::function<void(TGeneralGrParamFrm&)> Spoil;
    // Number of the expected message in the graph string table.
    int Text;
    const char* Focus;  // the edit that takes the focus, if any
  };
  const std::vector<TRow> rows = {
      {"x min at x max", [](TGeneralGrParamFrm& f) { f.XMin->SetValue(f.XMax->Value()); }, 30001, ""},
      {"y min above y max", [](TGeneralGrParamFrm& f) { f.YMin->SetValue(f.YMax->Value() + 1); }, 30001, ""},
      {"interval start above its end",
       [](TGeneralGrParamFrm& f) {
         // The start 2 lies above the end 1. The row does not touch cbFilter, which stays as the
         // window filled it.
         f.ceFilter_Min->SetValue(2);
         f.ceFilter_Max->SetValue(1);
       },
       30002, ""},
      {"x step 0",
       [](TGeneralGrParamFrm& f) {
         // Automatic steps are switched off first, because the step edit is disabled while they
         // are on and a disabled edit cannot take the focus this row expects.
         f.cbAutoStepX->SetChecked(false);
         f.ceStepX->SetValue(0);
       },
       30003, "ceStepX"},
      {"y step below 0",
       [](TGeneralGrParamFrm& f) {
         f.cbAutoStepY->SetChecked(false);
         f.ceStepY->SetValue(-1);
       },
       30003, "ceStepY"},
      // The steps are checked also when they are chosen automatically.
      {"automatic x step 0",
       [](TGeneralGrParamFrm& f) {
         f.cbAutoStepX->SetChecked(true);
         f.ceStepX->SetValue(0);
       },
       30003, ""},
      // The range is checked before the steps.
      {"range and step",
       [](TGeneralGrParamFrm& f) {
         // Both values are wrong, yet only the range message 30001 may appear: the check stops at
         // the first contradiction.
         f.ceStepX->SetValue(0);
         f.XMin->SetValue(f.XMax->Value() + 5);
       },
       30001, ""},
  };
  Window->Show();
  const double xmin = Window->XAxis->Min();
  for (const TRow& r : rows) {
    // Messages pile up in the responder, so they are cleared to make the count of one below belong
    // to this row.
    Responder.Messages.clear();
    // The value -1 marks a script that never ran.
    int result = -1;
    std::string focused;
    RunDialog([&](TGeneralGrParamFrm& f) {
      // The form is shown before it is spoilt, so that an edit is able to take the focus read
      // below.
      f.Show();
      r.Spoil(f);
      f.ApplyBtn->Click();
      // Taken before the cancel below overwrites it.
      result = f.ModalResult();
      if (f.ceStepX->Focused()) focused = "ceStepX";
      if (f.ceStepY->Focused()) focused = "ceStepY";
      // The refused click left no modal result, so the script has to supply one to end the dialog.
      f.SetModalResult(mrCancel);
    });
    EXPECT_EQ(result, mrNone) << r.Case;
    // Fatal, because the next lines index the first message.
    ASSERT_EQ(Responder.Messages.size(), 1u) << r.Case;
    EXPECT_EQ(Responder.Messages[0].Type, platform::mtError) << r.Case;
    EXPECT_EQ(Responder.Messages[0].Text, GraphResString(r.Text)) << r.Case;
    if (*r.Focus) EXPECT_EQ(focused, r.Focus) << r.Case;
  }
  // Cancel changes nothing.
  EXPECT_EQ(Window->XAxis->Min(), xmin);
  EXPECT_EQ(Window->UpdateCount(), 0);
}

// Works on a form without an owner that is never shown, so Visible here tells a control's own flag
// and not whether it can be seen on the screen.
TEST_F(GraphParamFormTest, ModesAndButtons) {
  TGeneralGrParamFrm f(nullptr);
  EXPECT_EQ(f.ParameterFrmMode(), gpmGeneral);
  EXPECT_FALSE(f.tsRange->TabVisible());
  // The expected state per mode: whether the x and the y range edits are visible, and whether the
  // text controls are enabled.
  struct TRow {
    TGeneralGrParamFrmMode Mode;
    bool X, Y, Texts;
  };
  // The first row sets the mode the form already has. The last one has to bring back the x edits
  // that the vertical mode hid, and it leaves the form in gpmBriefHorizontal for the rest of the
  // test.
  for (const TRow& r : {TRow{gpmGeneral, true, true, true}, TRow{gpmBriefVertical, false, true, false},
                        TRow{gpmBriefHorizontal, true, false, false}}) {
    f.SetParameterFrmMode(r.Mode);
    EXPECT_EQ(f.XMin->Visible(), r.X) << r.Mode;
    EXPECT_EQ(f.XMax->Visible(), r.X) << r.Mode;
    EXPECT_EQ(f.lbXRange->Visible(), r.X) << r.Mode;
    EXPECT_EQ(f.YMin->Visible(), r.Y) << r.Mode;
    EXPECT_EQ(f.YMax->Visible(), r.Y) << r.Mode;
    // The text controls stay visible in the brief modes and are only disabled.
    for (TControl* c : std::initializer_list<TControl*>{f.EditCaption, f.EdXLegend, f.EdYLegend,
                                                         f.chbAxisLegendOnPlot})
      EXPECT_EQ(c->Enabled(), r.Texts) << r.Mode << " " << c->Name();
  }
  // Only the button whose event is assigned shows; it calls it with the form.
  EXPECT_FALSE(f.btnSaveToFile->Visible());
  TObject* sender = nullptr;
  f.SetOnSaveSettingsToFile([&](TObject* s) { sender = s; });
  EXPECT_TRUE(f.btnSaveToFile->Visible());
  EXPECT_FALSE(f.btnLoadFromFile->Visible());
  f.btnSaveToFile->Click();
  // The sender is the form and not the button, so a handler can read the dialog's controls from
  // it.
  EXPECT_EQ(sender, &f);
  // Drilling mode hides the abscissa choice.
  f.SetDrillingMode(true);
  EXPECT_FALSE(f.pAbscissa->Visible());
  f.SetDrillingMode(false);
  EXPECT_TRUE(f.pAbscissa->Visible());
  // The enabling rules of the check boxes.
  f.cbFilter->SetChecked(true);
  f.cbFilter->SetChecked(false);
  EXPECT_FALSE(f.ceFilter_Min->Enabled());
  f.cbFilter->SetChecked(true);
  EXPECT_TRUE(f.ceFilter_Max->Enabled());
  // An automatic step disables both the edit and its label.
  f.cbAutoStepY->SetChecked(true);
  EXPECT_FALSE(f.ceStepY->Enabled());
  EXPECT_FALSE(f.lbStepY->Enabled());
  f.cbPlotsSettings->SetChecked(true);
  EXPECT_FALSE(f.seSelectedWidth->Enabled());
  f.chbAxisLegendOnPlot->SetChecked(true);
  EXPECT_FALSE(f.seLegendFontSize->Enabled());
  // Here the box works the other way round: the digits edit is enabled while it is ticked.
  f.chbFixed->SetChecked(true);
  EXPECT_TRUE(f.rxseDigits->Enabled());
  f.chbFixed->SetChecked(false);
  EXPECT_FALSE(f.rxseDigits->Enabled());
}

// The button takes the extent from the form's owner. The first part has none and must keep the
// numbers typed in; the second opens the dialog through the window, which is then the owner.
TEST_F(GraphParamFormTest, FullViewButtonTakesTheOwnersExtent) {
  // Without a curve window as owner nothing changes.
  TGeneralGrParamFrm alone(nullptr);
  alone.XMin->SetValue(1);
  alone.YMax->SetValue(7);
  alone.btnFullView->Click();
  EXPECT_EQ(alone.XMin->Value(), 1);
  EXPECT_EQ(alone.YMax->Value(), 7);

  AddVar("v", {-4, 0, 6}, {-10, 20, 50});
  double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
  // The values are copied out inside the script, while the form is certain to exist; the cancel
  // keeps them from being applied.
  RunDialog([&](TGeneralGrParamFrm& f) {
    f.btnFullView->Click();
    x0 = f.XMin->Value(), x1 = f.XMax->Value(), y0 = f.YMin->Value(), y1 = f.YMax->Value();
    f.SetModalResult(mrCancel);
  });
  // The x bounds are those of the data. Each y bound lies 2 % of its own value further out: -10 *
  // 1.02 = -10.2 and 50 * 1.02 = 51.
  EXPECT_DOUBLE_EQ(x0, -4);
  EXPECT_DOUBLE_EQ(x1, 6);
  EXPECT_DOUBLE_EQ(y0, -10.2);
  EXPECT_DOUBLE_EQ(y1, 51);
}

// The parts share one window and build on one another: the later dialogs are filled from what the
// earlier ones applied.
TEST_F(GraphParamFormTest, ApplyingTheDialog) {
  AddVar("v", {0, 10}, {0, 5});
  Window->Show();
  Window->SetFullView(false);
  // Steps giving no grid or more than 200 lines become automatic.
  RunDialog([](TGeneralGrParamFrm& f) {
    f.XMin->SetValue(0);
    f.XMax->SetValue(10);
    f.cbAutoStepX->SetChecked(false);
    f.ceStepX->SetValue(0.01);  // 1000 lines
    f.cbAutoStepY->SetChecked(false);
    f.ceStepY->SetValue(1);
    f.ApplyBtn->Click();
  });
  // The axes fall back separately: 10 / 0.01 gives 1000 lines, so x turns automatic, while y keeps
  // its manual step of 1.
  EXPECT_TRUE(Window->AutoStepX);
  EXPECT_FALSE(Window->AutoStepY);
  EXPECT_DOUBLE_EQ(Window->ManualStepY, 1);

  // A brief mode leaves the other axis as it is.
  const double y0 = Window->YAxis->Min(), y1 = Window->YAxis->Max();
  // ParamFormType is the factory the window creates its dialog with. The form it returns still has
  // to be a TGeneralGrParamFrm, or RunDialog fails on the cast.
  Window->ParamFormType = [](TComponent* Owner) {
    auto* f = new TGeneralGrParamFrm(Owner);
    f->SetParameterFrmMode(gpmBriefHorizontal);
    return f;
  };
  RunDialog([](TGeneralGrParamFrm& f) {
    f.XMin->SetValue(2);
    f.XMax->SetValue(4);
    // The y edits are hidden in this mode. They get values far from the current range, so that
    // applying them by mistake would show.
    f.YMin->SetValue(-100);
    f.YMax->SetValue(100);
    f.EditCaption->SetCaption("not taken");
    f.ApplyBtn->Click();
  });
  EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 2);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 4);
  EXPECT_DOUBLE_EQ(Window->YAxis->Min(), y0);
  EXPECT_DOUBLE_EQ(Window->YAxis->Max(), y1);
  // The caption edit is disabled in brief modes but still read.
  EXPECT_EQ(Window->GraphCaption(), "not taken");

  // The print margins keep their tenths, and the orientation is read back.
  Window->ParamFormType = nullptr;
  // With the factory set back to null the window opens its general dialog again, with both axes
  // and the texts in use.
  RunDialog([](TGeneralGrParamFrm& f) {
    f.sePrnOfsLeft->SetValue(2.4);
    f.sePrnOfsTop->SetValue(0.6);
    // Item 0 is portrait. It is not the window's default, as the first test of this file shows, so
    // the value checked below has to come from this control.
    f.rgPrintOrientation->SetItemIndex(0);
    f.ApplyBtn->Click();
  });
  EXPECT_DOUBLE_EQ(Window->PrnOfsLeft, 2.4);
  EXPECT_DOUBLE_EQ(Window->PrnOfsTop, 0.6);
  EXPECT_EQ(Window->PrnOrientation, poPortrait);

  // Choosing a variable as the abscissa fits the view to it.
  TCustomGraphVar* a = AddVar("a", {0, 10}, {100, 300});
  RunDialog([](TGeneralGrParamFrm& f) {
    // The time entry comes first, then the variables in the order they were added: "v" at 1 and
    // "a" at 2.
    ASSERT_EQ(f.cbAbscissa->Items().Count(), 3);
    EXPECT_EQ(f.cbAbscissa->Items()[0], "Время");
    // Selecting as a user does also has to update the hint, which a new index alone might not
    // show.
    f.cbAbscissa->SelectByUser(2);
    EXPECT_EQ(f.cbAbscissa->Hint(), "a");
    f.ApplyBtn->Click();
  });
  EXPECT_EQ(Window->Abscissa(), a->Curve());
  // The tolerance of 5 leaves room for a margin around the data.
  EXPECT_NEAR(Window->XAxis->Min(), 100, 5);
  EXPECT_NEAR(Window->XAxis->Max(), 300, 5);
}

// Follows a colour from the window into the dialog's sample, through the colour choice into the
// example picture, and by ApplyBtn back into the window. The default button is checked on the way:
// it calls the window's onOptionsChanged with the dialog as sender.
TEST_F(GraphParamFormTest, DefaultButtonAndColourSamples) {
  TObject* sender = nullptr;
  Window->onOptionsChanged = [&](TObject* s) { sender = s; };
  Window->SetBackColor(clYellow);
  // Only tells that the script ran, since its checks would otherwise be skipped unnoticed. The
  // pointer must not be followed after the dialog has closed.
  TGeneralGrParamFrm* shown = nullptr;
  TColor sample = clNone, example = clNone;
  RunDialog([&](TGeneralGrParamFrm& f) {
    shown = &f;
    f.btnSetDefaultSettings->Click();
    EXPECT_EQ(sender, &f);
    sample = f.imJustBackColor->Picture().Canvas().Pixel(3, 3);
    // The answer has to be ready before the click, which asks for the colour at once.
    Responder.AnswerColor(clLime);
    f.btnBackColor->Click();
    // The example picture takes the new colour before anything is applied to the window.
    example = f.imExample->Picture().Canvas().Pixel(2, 20);
    f.ApplyBtn->Click();
  });
  EXPECT_NE(shown, nullptr);
  EXPECT_EQ(sample, clYellow);
  EXPECT_EQ(example, clLime);
  EXPECT_EQ(Window->BackColor(), clLime);
}

TEST_F(GraphParamFormTest, GraphDefaultsFromTheDialogOrAWindow) {
  // Fills the global hook sim::GraphSettingsOfForm, through which the simulator part asks a form
  // for its graph settings without knowing the form classes.
  InstallGraphSettingsOfForm();
  sim::TGraphWindowSettings s;
  TObject other;
  // An object that is neither the dialog nor a graph window gives false.
  EXPECT_FALSE(sim::GraphSettingsOfForm(&other, s));
  TGeneralGrParamFrm f(nullptr);
  f.seAxesWidth->SetValue(3);
  f.seFrameWidth->SetValue(5);
  f.cbGrid->SetChecked(false);
  f.cbAdditionalGrid->SetChecked(false);
  f.sgGridStyle->SetItemIndex(0);
  f.seFontSize->SetValue(11);
  // The settings are read straight from the controls; the form has been neither shown nor
  // accepted.
  ASSERT_TRUE(sim::GraphSettingsOfForm(&f, s));
  EXPECT_EQ(s.AxesWidth, 3);
  EXPECT_EQ(s.FrameWidth, 5);
  EXPECT_FALSE(s.Grid);
  EXPECT_FALSE(s.AdditionalGrid);
  EXPECT_TRUE(s.GridStyleSolid);
  EXPECT_EQ(s.FontSize, 11);
  Window->SetAxesWidth(4);
  Window->SetFontSize(9);
  // The same structure is used again. The dialog left Grid false in it, so the true expected below
  // shows that the window wrote its own value.
  ASSERT_TRUE(sim::GraphSettingsOfForm(Window.get(), s));
  EXPECT_EQ(s.AxesWidth, 4);
  EXPECT_EQ(s.FontSize, 9);
  EXPECT_TRUE(s.Grid);
  // The hook is global, so it is emptied to keep it out of later tests.
  sim::GraphSettingsOfForm = nullptr;
}

// Draws the listed pages of the dialog to PNG pictures. Only a result that is not empty is
// required; the pictures are not compared with anything.
TEST_F(GraphParamFormTest, PicturesOfEveryPage) {
  AddVar("v", {0, 10}, {0, 5});
  RunDialog([](TGeneralGrParamFrm& f) {
    f.Show();
    // Inner is null for a page without tabs of its own, and InnerPage is then not used.
    struct TShot {
      int Page;
      TPageControl* Inner;
      int InnerPage;
      const char* Name;
    };
    const TShot shots[] = {
        {0, nullptr, 0, "param_window"},        {1, f.PageControlAxes, 0, "param_axes_style"},
        {1, f.PageControlAxes, 1, "param_axes_marks"}, {1, f.PageControlAxes, 2, "param_axes_legends"},
        {3, f.PageControlDesign, 0, "param_design_common"}, {3, f.PageControlDesign, 1, "param_design_margins"},
        {3, f.PageControlDesign, 2, "param_design_page"},
    };
    for (const TShot& s : shots) {
      // The outer page is chosen first, since the inner tabs can be seen only while their page is
      // the active one.
      f.PageControl->SetActivePageIndex(s.Page);
      if (s.Inner) s.Inner->SetActivePageIndex(s.InnerPage);
      EXPECT_FALSE(ui::testing::RenderToPng(f, s.Name).empty()) << s.Name;
    }
    f.SetModalResult(mrCancel);
  });
}

}  // namespace

namespace {

// The ruler strip and the interval commands.
class IntervalRulerTest : public GraphParamFormTest {};

// One window goes through the whole test, so each part starts from the interval, range and
// double-click state that the part before it left.
TEST_F(IntervalRulerTest, MarksFollowDragsAndTheTextShowsTheInterval) {
  AddVar("v", {0, 10}, {0, 5});
  Window->Show();
  Window->XAxis->SetRanges(0, 10, false);
  Window->miShowLiner->Click();
  ASSERT_TRUE(Window->PanelRanges->Visible());
  // Showing the ruler changes the layout, so this comes before the first pixel position is read.
  ui::testing::Settle();
  // With the interval off the marks stand at the plot's ends.
  EXPECT_EQ(Window->PLeftRange->Left(), Window->OfsLeft() - 3);
  EXPECT_EQ(Window->PRightRange->Left(), Window->PaintBox->Width() - Window->OfsRight() - 7);
  EXPECT_EQ(Window->IntervalText(), "");
  // The menu items get their enabled state when the menu opens, so the handler is called before
  // they are looked at.
  Window->PopupMenuPopup(Window->PopupMenuVar);
  EXPECT_FALSE(Window->miShowInterval->Enabled());
  EXPECT_TRUE(Window->miPrintGraphs->Enabled());

  // A move without the left button does nothing.
  TImage* l = Window->PLeftRange;
  TImage* r = Window->PRightRange;
  const int l0 = l->Left();
  Window->ILeftRangeMouseMove(l, {}, 40, 5);
  EXPECT_EQ(l->Left(), l0);
  EXPECT_FALSE(Window->UseFilter);

  // Dragging the left mark past the right one pushes it along (the first
  // move of the drag switches the interval on).
  Window->ILeftRangeMouseMove(l, TShiftState{ssLeft}, l->Width() / 2, 5);
  EXPECT_TRUE(Window->UseFilter);
  EXPECT_EQ(l->Left(), l0);
  const int target = r->Left() + 20;
  // The new left edge is the old one plus the mouse position less half the width. Solved for the
  // target, this gives the position passed here.
  Window->ILeftRangeMouseMove(l, TShiftState{ssLeft}, target - l->Left() + l->Width() / 2, 5);
  EXPECT_EQ(l->Left(), target);
  EXPECT_TRUE(Window->UseFilter);
  // The pushed mark ends up edge to edge with the left one. Its pointing pixel then still lies to
  // the right of the other's, which keeps the interval from becoming empty.
  EXPECT_EQ(r->Left(), l->Left() + l->Width());
  double start = 0, end = 0, y = 0;
  Window->CoordFromClientToReal(l->Left() + 3, 0, start, y);
  Window->CoordFromClientToReal(r->Left() + 7, 0, end, y);
  // The bounds are stored as float, so the computed doubles are narrowed before they are compared.
  EXPECT_FLOAT_EQ(Window->Filter_Min, float(start));
  EXPECT_FLOAT_EQ(Window->Filter_Max, float(end));
  EXPECT_LT(Window->Filter_Min, Window->Filter_Max);
  EXPECT_EQ(Window->StatusBar->PanelText(4), Window->IntervalText());

  // The text: 10 significant digits.
  Window->SetFilter_Min(1.0f / 3.0f);
  Window->SetFilter_Max(7.25f);
  EXPECT_EQ(Window->IntervalText(), "Интервал=[0.3333333433; 7.25]");
  // The setters also pass the interval on to the window's variables.
  EXPECT_TRUE(Window->Vars(0)->UseFilter());
  EXPECT_FLOAT_EQ(Window->Vars(0)->Filter_Max(), 7.25f);

  // Double clicks alternate between the interval and the whole extent.
  Window->SetFilter_Min(2);
  Window->SetFilter_Max(4);
  EXPECT_EQ(Window->DblClickMode, cmShowInterval);
  Window->PanelRangesDblClick(Window->PanelRanges);
  EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 2);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 4);
  Window->PanelRangesDblClick(Window->PanelRanges);
  EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 0);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 10);
  Window->PanelRangesDblClick(Window->PanelRanges);
  EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 4);
  Window->PopupMenuPopup(Window->PopupMenuVar);
  EXPECT_TRUE(Window->miShowInterval->Enabled());

  // With the interval off, a double click always shows the whole extent
  // and the interval command does nothing.
  Window->SetUseFilter(false);
  // The range 3 to 5 is neither the interval 2 to 4 nor the extent 0 to 10, so a move to either
  // would be seen.
  Window->XAxis->SetRanges(3, 5, false);
  Window->miShowIntervalClick(nullptr);
  EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 3);
  // Two rounds, because the double click alternates while the interval is on; one that still did
  // so would fail in one of them. The range is set again each time, so that the second click has
  // something to change.
  for (int i = 0; i < 2; ++i) {
    Window->XAxis->SetRanges(3, 5, false);
    Window->PanelRangesDblClick(Window->PanelRanges);
    EXPECT_DOUBLE_EQ(Window->XAxis->Min(), 0);
    EXPECT_DOUBLE_EQ(Window->XAxis->Max(), 10);
  }
  // The ordinate display ticks its menu item.
  Window->miShowOrdinateValue->Click();
  EXPECT_TRUE(Window->ShowOrdinateValue());
  EXPECT_TRUE(Window->miShowOrdinateValue->Checked());
}

}  // namespace

namespace {

// A variable window that notes what the printing pass drew with.
class TPrintedWindow : public TZQVarGraphs {
 public:
  using TZQVarGraphs::TZQVarGraphs;
  // Screen drawing goes to the buffer canvas, so a different canvas means the printing pass. The
  // values are noted at this moment because the window puts its screen values back after printing.
  void DrawCurves(TCanvas* Canvas) override {
    if (Canvas != GetBufferCanvas()) {
      Plot = GetDrawPlotRect();
      Size = {GetDrawWidth(), GetDrawHeight()};
      Selected = SelectedWidth();
      Graphs = GraphsWidth();
    }
    TZQVarGraphs::DrawCurves(Canvas);
  }
  TRect Plot{};
  // Width and height of the drawing area in printer dots.
  std::pair<int, int> Size{};
  int Selected = 0, Graphs = 0;
};

// A fixture of its own, since it needs the window that takes notes. It also replaces the global
// print dialog handler and puts the old one back.
class PrintTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
    Window = std::make_unique<TPrintedWindow>(nullptr);
    Window->SetClientSize(600, 400);
    auto* v = new TCustomGraphVar;
    Window->AddGraphVar(v, true);
    v->Curve()->AddPoint(0, 0);
    v->Curve()->AddPoint(1, 1);
    Window->Show();
    Old = PrintDialogHandler();
  }
  void TearDown() override {
    // The handler that Print installs refers to this fixture, so it must not stay behind when the
    // test ends.
    PrintDialogHandler() = Old;
    Window.reset();
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
  // Prints to the PDF file at 300 dots per inch; true when the dialog was
  // asked.
  bool Print(const std::string& File) {
    // The flag tells only that the handler was reached, not that a document was written. The
    // handler refers to the locals of this call, so the print command has to be given through
    // Print, which installs a new one each time.
    bool asked = false;
    PrintDialogHandler() = [&](QPrinter& p) {
      asked = true;
      p.setOutputFormat(QPrinter::PdfFormat);
      p.setOutputFileName(QString::fromStdString(File));
      p.setResolution(300);
      // Read after the resolution has been set, because the width and height in dots depend on it.
      Width = p.width(), Height = p.height(), WidthMM = p.widthMM(), HeightMM = p.heightMM();
      // Stands for a dialog closed with OK.
      return true;
    };
    Window->miPrintGraphs->Click();
    return asked;
  }
  TScriptedResponder Responder;
  std::unique_ptr<TPrintedWindow> Window;
  TPrintDialogHandler Old;
  int Width = 0, Height = 0, WidthMM = 0, HeightMM = 0;
};

// The second orientation prints from the same window, so it also depends on the first print having
// restored everything it changed.
TEST_F(PrintTest, TheFrameLiesAtThePrintMarginsInTheChosenOrientation) {
  Window->PrnOfsLeft = 2.5;
  Window->PrnOfsRight = 1.2;
  Window->PrnOfsTop = 1.5;
  Window->PrnOfsBottom = 3.1;
  Window->SetSelectedWidth(2);
  Window->SetGraphsWidth(1);
  // Kept to compare the plot rectangle on the screen after each print.
  const TRect screen = Window->GetPlotRect();
  for (TPrinterOrientation o : {poLandscape, poPortrait}) {
    Window->PrnOrientation = o;
    const std::string file = Home.Dir + (o == poLandscape ? "/land.pdf" : "/port.pdf");
    ASSERT_TRUE(Print(file));
    ASSERT_TRUE(std::filesystem::file_size(file) > 0);
    // The handler saw the page already turned, so the window passes the orientation to the printer
    // before it asks the dialog.
    EXPECT_EQ(Width > Height, o == poLandscape);
    EXPECT_EQ(Window->Size, std::make_pair(Width, Height));
    // 300 dots per inch: a centimetre is 300 / 2.54 dots.
    const double dots = 300 / 2.54;
    // The margins are centimetres: 2.5 * 118.11 is about 295 dots from the left edge. The
    // tolerance of 1.5 dots allows for rounding.
    EXPECT_NEAR(Window->Plot.Left, 2.5 * dots, 1.5);
    EXPECT_NEAR(Width - Window->Plot.Right, 1.2 * dots, 1.5);
    EXPECT_NEAR(Window->Plot.Top, 1.5 * dots, 1.5);
    EXPECT_NEAR(Height - Window->Plot.Bottom, 3.1 * dots, 1.5);
    // At this resolution lines are drawn three times as wide as on the screen: 2 becomes 6 and 1
    // becomes 3.
    EXPECT_EQ(Window->Selected, 6);
    EXPECT_EQ(Window->Graphs, 3);
    // Afterwards the window is as before.
    EXPECT_EQ(Window->SelectedWidth(), 2);
    EXPECT_EQ(Window->GraphsWidth(), 1);
    EXPECT_EQ(Window->GetPlotRect(), screen);
    EXPECT_EQ(Window->UpdateCount(), 0);
  }
  EXPECT_TRUE(Responder.Messages.empty());
}

TEST_F(PrintTest, AFailedPrintRestoresTheWindowAndIsShown) {
  Window->SetSelectedWidth(2);
  const int left = Window->OfsLeft(), top = Window->OfsTop();
  // The folder of the file is a file: the document cannot be written.
  const std::string blocker = Home.Dir + "/plain";
  { std::ofstream(blocker) << "x"; }
  // True only means that the dialog was asked; the failure comes afterwards, when the document
  // cannot be written.
  ASSERT_TRUE(Print(blocker + "/out.pdf"));
  // Printing widens the lines and moves the margins for its pass, so the way out through an error
  // has to undo both and end the update as well.
  EXPECT_EQ(Window->SelectedWidth(), 2);
  EXPECT_EQ(Window->GraphsWidth(), 1);
  EXPECT_EQ(Window->OfsLeft(), left);
  EXPECT_EQ(Window->OfsTop(), top);
  EXPECT_EQ(Window->UpdateCount(), 0);
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
  EXPECT_NE(Responder.Messages[0].Text.find("Printing failed"), std::string::npos);
  // The message has to name the path, so that the user can tell which file could not be written.
  EXPECT_NE(Responder.Messages[0].Text.find(blocker), std::string::npos);
}

}  // namespace

#include "graphs/variables/VarGraphSettings.h"

namespace {

using CopyTest = GraphParamFormTest;

// CopyTest is a second name for the dialog fixture. Both duplicate commands have to copy the
// settings and the view; they differ in whether the variables come along and in who owns the new
// window.
TEST_F(CopyTest, DuplicatesCopySettingsAndViewWithOrWithoutVariables) {
  TCustomGraphVar* a = AddVar("a", {0, 1, 2}, {0, 1, 4});
  TCustomGraphVar* b = AddVar("b", {0, 1, 2}, {3, 2, 1});
  // One variable is hidden and the other has no hint, so flags that were exchanged or left at a
  // common value would be noticed.
  b->SetVisible(false);
  a->SetHintVisible(false);
  Window->Show();
  Window->XAxis->SetRanges(0.5, 1.5, true);
  Window->YAxis->SetRanges(-1, 2, true);
  Window->SetGraphsWidth(3);
  Window->SetUseFilter(true);
  Window->SetFilter_Min(0.25f);
  Window->LogarithmicEnabled = true;
  Window->CommentPrefix = "p";
  struct TRow {
    bool WithPlots;
    int Vars;
  };
  for (const TRow& r : {TRow{false, 0}, TRow{true, 2}}) {
    TZQVarGraphs* copy = r.WithPlots ? Window->btnDuplicateWithPlotsClick(nullptr) : Window->btnDuplicateClick(nullptr);
    // The copy with plots is deleted here. The plain one has Window as its owner, as checked
    // below, so the pointer stays empty for it.
    std::unique_ptr<TZQVarGraphs> owned(r.WithPlots ? copy : nullptr);
    // Fatal, because the variables are indexed below.
    ASSERT_EQ(copy->Count(), r.Vars) << r.WithPlots;
    EXPECT_DOUBLE_EQ(copy->XAxis->Min(), 0.5);
    EXPECT_DOUBLE_EQ(copy->XAxis->Max(), 1.5);
    EXPECT_DOUBLE_EQ(copy->YAxis->Min(), -1);
    EXPECT_EQ(copy->GraphsWidth(), 3);
    EXPECT_TRUE(copy->UseFilter);
    EXPECT_FLOAT_EQ(copy->Filter_Min, 0.25f);
    EXPECT_TRUE(copy->LogarithmicEnabled);
    EXPECT_EQ(copy->CommentPrefix, "p");
    EXPECT_EQ(copy->UpdateCount(), 0);
    if (r.WithPlots) {
      // The variables are new objects; their colours and flags match the originals index by index.
      EXPECT_NE(copy->Vars(0), a);
      EXPECT_EQ(copy->Vars(0)->Color(), a->Color());
      EXPECT_EQ(copy->Vars(1)->Color(), b->Color());
      EXPECT_TRUE(copy->Vars(0)->Visible());
      EXPECT_FALSE(copy->Vars(1)->Visible());
      EXPECT_FALSE(copy->Vars(0)->HintVisible());
    } else {
      EXPECT_EQ(copy->Owner(), Window.get());
    }
  }
}

// The type of the settings object decides how much is applied: the first carries the fields of the
// variable window, the second only those of the curve window.
TEST_F(CopyTest, TheWindowsOwnSettingsAreApplied) {
  TZQVarGraphSettings s;
  s.gwsLogarithmicEnabled = true;
  s.gwsUseFilter = true;
  s.gwsFilter_Min = 2;
  s.gwsFilter_Max = 3;
  s.gwsGraphsWidth = 4;
  s.gwsSelectedWidth = 6;
  s.gwsEnableHintsOutput = false;
  s.gwsDisplayLegend = true;
  Window->ApplyGraphSettings(&s);
  EXPECT_TRUE(Window->LogarithmicEnabled);
  EXPECT_TRUE(Window->UseFilter);
  EXPECT_FLOAT_EQ(Window->Filter_Min, 2);
  EXPECT_FLOAT_EQ(Window->Filter_Max, 3);
  EXPECT_EQ(Window->GraphsWidth(), 4);
  EXPECT_EQ(Window->SelectedWidth(), 6);
  EXPECT_TRUE(Window->DisplayLegend);
  // The curve window's settings alone leave them.
  TZQCurveGraphSettings c;
  Window->ApplyGraphSettings(&c);
  EXPECT_EQ(Window->GraphsWidth(), 4);
}

// Drilling mode: the English string file gives the window's English hints
// and menu texts and shows the CSV item; the Russian one keeps its Russian
// texts and the hidden item (the base window's title is English in either).
// Both set legend font 8 and the individual widths.
TEST_F(CopyTest, DrillingModeTexts) {
  struct TRow {
    bool English;
    const char *Caption, *Parameters, *Interval, *Hint, *Duplicate;
  } rows[] = {
      {true, "Plots", "Options", "Show according the ruler pointers", "Options", "Show in separate window"},
      {false, "Plots", "Параметры", "Показать по указателям линейки", "Параметры", "Показать в отдельном окне"},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.English ? "English" : "Russian");
    // The table of the row before is dropped first, so the language follows from the new file
    // alone.
    base::FreeLocalisedStrings();
    const std::string file = Home.Dir + "/strings.rsc";
    {
      // The block closes the stream, so the text is on disk before the file is loaded.
      std::ofstream f(file);
      f << (r.English ? "1=Distance\n" : "1=Путь\n");
    }
    ASSERT_TRUE(base::LoadLocalisedStringsFile(file));
    // The single string 1 in the file has to be enough to tell the language; the rest of the row
    // depends on it.
    ASSERT_EQ(base::IsRussianInterface(), !r.English);
    // A window built after the strings are loaded, not the fixture's, so each row starts from
    // fresh menus and hints.
    TZQVarGraphs w(nullptr);
    // Russian texts are put in first. An English hint afterwards can come only from the drilling
    // mode, and the Russian row shows that the hint is left alone there.
    w.SetCaption("Окно");
    w.tbParameters->SetHint("Параметры");
    w.SetDrillingMode(true);
    EXPECT_EQ(w.Caption(), r.Caption);
    EXPECT_EQ(w.miParameters->Caption(), r.Parameters);
    EXPECT_EQ(w.miShowInterval->Caption(), r.Interval);
    EXPECT_EQ(w.tbParameters->Hint(), r.Hint);
    EXPECT_EQ(w.btnDuplicateWithPlots->Hint(), r.Duplicate);
    EXPECT_EQ(w.miSaveToCSVFile->Visible(), r.English);
    EXPECT_EQ(w.LegendFontSize(), 8);
    EXPECT_TRUE(w.fUsePlotsWidthSettings);
    EXPECT_FALSE(w.btnDuplicate->Visible());
    // Switching the mode off has to bring back the button it hid.
    w.SetDrillingMode(false);
    EXPECT_TRUE(w.btnDuplicate->Visible());
  }
}

}  // namespace
