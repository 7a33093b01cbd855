// The histogram window's dialogs: the window settings with their transfer,
// the range check, the step rule on OK, the step controls; the variable
// dialog with its white-colour question and the multi-variable edit with
// controls that show no choice. Pictures of the window and both dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include "graphs/filter/GraphRes.h"
#include "graphs/histogram/HistParamForms.h"
#include "graphs/histogram/HistogramForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// The values get the abscissas 0, 1, 2 and so on in their order. The fixed comment text turns up
// again in the dialog caption and in the bar's hint. Callers hand the raw pointer to
// AddHistogramVar and do not delete it.
THistogramVar* Var(const std::string& Name, TColor Color, std::vector<float> Values) {
  auto* v = new THistogramVar();
  v->SetName(Name);
  v->SetComment("comment");
  v->SetColor(Color);
  float x = 0;
  for (float y : Values) v->AddXY(x++, y);
  return v;
}

struct HistogramDialogs : ::testing::Test {
  HistogramDialogs() {
    // Each entry is a number, an equals sign and the text. They are loaded before the window is
    // created, because it takes its title from them; the tests compare against these exact texts.
    SetGraphResLines(TStringList{"30001=The minimum must lie below the maximum", "30021=White bars cannot be seen. Take white?",
                                 "30516=Several variables", "30022=Histograms"});
    W = std::make_unique<THistogramForm>(nullptr);
    W->SetClientSize(640, 420);
    t::Settle();
  }
  ~HistogramDialogs() override { FreeGraphResStrings(); }
  // Runs the window dialog with the script.
  void WindowDialog(std::function<void(TGeneralHistParamFrm&)> Script) {
    // The script has to be registered before the click, since the click opens the modal dialog and
    // comes back only when it has closed. The script must therefore end the dialog itself, by
    // pressing its button.
    R.OnModalForm([Script](TCustomForm& f) {
      auto* d = dynamic_cast<TGeneralHistParamFrm*>(&f);
      // Inside the lambda a failed assertion leaves only the lambda: the script is skipped, but
      // the test goes on after the click.
      ASSERT_NE(d, nullptr);
      Script(*d);
    });
    W->tbParameters->Click();
  }
  // Declared before W, so the responder is destroyed after the window.
  TScriptedResponder R;
  std::unique_ptr<THistogramForm> W;
};

}  // namespace

TEST_F(HistogramDialogs, WindowDialogTransfersBothWays) {
  W->AddHistogramVar(Var("a", clRed, {1, 5, 3}), false);
  W->AddHistogramVar(Var("b", clRed, {2}), false);
  // Both variables are red but now differ in fill style, so the dialog has one control with a
  // common value and one without.
  W->Vars(1)->SetBrushStyleIndex(4);
  W->SetGraphCaption("first");
  W->SetDimMarkOrdinate("m");
  W->AutoStepY = false;
  W->ManualStepY = 0.25;
  WindowDialog([&](TGeneralHistParamFrm& d) {
    EXPECT_EQ(d.EditCaption->Text(), "first");
    EXPECT_DOUBLE_EQ(d.YMin->Value(), W->YAxis->Min());
    EXPECT_DOUBLE_EQ(d.YMax->Value(), W->YAxis->Max());
    EXPECT_FALSE(d.cbAutoStepY->Checked());
    EXPECT_DOUBLE_EQ(d.ceStepY->Value(), 0.25);
    EXPECT_EQ(d.sgGridStyle->ItemIndex(), 1);  // dotted
    EXPECT_EQ(d.seFontSize->Value(), 7);
    EXPECT_EQ(d.seOfsLeft->Value(), 30);
    // The upper limit of the margin fields is a quarter of the paint box, so it depends on the
    // window's current size and is not a constant.
    EXPECT_EQ(d.seOfsLeft->MaxValue(), W->PaintBox->Width() / 4);
    EXPECT_EQ(d.seOfsTop->MaxValue(), W->PaintBox->Height() / 4);
    EXPECT_EQ(d.edNameY->Text(), "m");
    EXPECT_EQ(d.ColorDialogFont->Color, clBlue);
    EXPECT_EQ(d.ColorBox->Selected(), clRed);  // one colour for all
    EXPECT_EQ(d.cbBrushStyle->ItemIndex(), -1);  // two fill styles
    EXPECT_TRUE(d.ExtremeCheck->Checked());
    EXPECT_EQ(d.PageControl->ActivePageIndex(), 0);
    d.EditCaption->SetText("second");
    // Everything from here on changes only the controls; the window takes the values over when the
    // button is pressed.
    d.YMin->SetValue(-2);
    d.YMax->SetValue(10);
    d.sgGridStyle->SetItemIndex(0);
    d.seFontSize->SetValue(9);
    d.seOfsRight->SetValue(20);
    d.ColorBox->SetSelected(clGreen);
    d.cbBrushStyle->SetItemIndex(2);
    d.ExtremeCheck->SetChecked(false);
    d.ApplyBtn->Click();
  });
  EXPECT_EQ(W->GraphCaption(), "second");
  EXPECT_EQ(W->Caption(), "Histograms - second");
  EXPECT_TRUE(W->GridStyleSolid());
  EXPECT_EQ(W->FontSize(), 9);
  EXPECT_EQ(W->OfsRight(), 20);
  // The dialog did not touch the step. 0.25 over the new range of 12 makes 48 steps and is kept as
  // a manual step.
  EXPECT_DOUBLE_EQ(W->ManualStepY, 0.25);
  EXPECT_FALSE(W->AutoStepY);
  EXPECT_FALSE(W->ExtremeChecked());
  // A choice made in a control that showed none, like the fill style here, goes to all variables
  // just as the changed common colour does.
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(W->Vars(i)->Color(), clGreen);
    EXPECT_EQ(W->Vars(i)->BrushStyleIndex(), 2);
  }
  // Without extremes no full view: the range stays as entered.
  EXPECT_DOUBLE_EQ(W->YAxis->Min(), -2);
  EXPECT_DOUBLE_EQ(W->YAxis->Max(), 10);
  // The count must be back at zero, or the window would be left in the middle of an update.
  EXPECT_EQ(W->UpdateCount(), 0);
}

TEST_F(HistogramDialogs, DifferentColoursShowNoChoiceAndStay) {
  W->AddHistogramVar(Var("a", clRed, {1}), false);
  W->AddHistogramVar(Var("b", clNavy, {2}), false);
  WindowDialog([&](TGeneralHistParamFrm& d) {
    // An index of -1 stands for differing values. Left alone, it means no change on OK, so each
    // variable keeps its own colour; writing it back blindly would level them.
    EXPECT_EQ(d.ColorBox->ItemIndex(), -1);
    EXPECT_EQ(d.cbBrushStyle->ItemIndex(), 0);  // both solid
    d.ApplyBtn->Click();
  });
  EXPECT_EQ(W->Vars(0)->Color(), clRed);
  EXPECT_EQ(W->Vars(1)->Color(), clNavy);
  // With extremes on, OK fits the range to them (0..2 widened by 5 %).
  EXPECT_NEAR(W->YAxis->Min(), -0.1, 1e-9);
  // The values are 1 and 2, yet the fit starts at 0, the foot of the bars. The span is 2, and 5 %
  // of it, 0.1, is added at either end.
  EXPECT_NEAR(W->YAxis->Max(), 2.1, 1e-9);
}

TEST_F(HistogramDialogs, ManualStepRuleAndRangeCheck) {
  struct Case {
    // Over the range 0..1 a step of 0.25 gives 4 intervals and is accepted. 0.001 would give 1000,
    // and 0 gives no grid at all; in both cases OK falls back to automatic steps.
    double Step;
    bool Auto;
  } cases[] = {{0.25, false}, {0.001, true}, {0.0, true}};
  for (const Case& c : cases) {
    WindowDialog([&](TGeneralHistParamFrm& d) {
      d.YMin->SetValue(0);
      d.YMax->SetValue(1);
      // Cleared on every round, because a refused step leaves AutoStepY on and the next dialog
      // would open with the box checked.
      d.cbAutoStepY->SetChecked(false);
      d.ceStepY->SetValue(c.Step);
      d.ApplyBtn->Click();
    });
    EXPECT_EQ(W->AutoStepY, c.Auto) << c.Step;
  }
  // A minimum not below the maximum keeps the dialog open with 30001.
  WindowDialog([&](TGeneralHistParamFrm& d) {
    // Equal ends are the boundary case: the check asks for strictly below, so 5 and 5 is refused
    // like a reversed range.
    d.YMin->SetValue(5);
    d.YMax->SetValue(5);
    d.ApplyBtn->Click();
    EXPECT_EQ(d.ModalResult(), mrNone);
    // One message in total: the refused steps in the loop above were replaced silently, and only
    // the range error speaks up.
    ASSERT_EQ(R.Messages.size(), 1u);
    EXPECT_EQ(R.Messages[0].Text, "The minimum must lie below the maximum");
    EXPECT_EQ(R.Messages[0].Type, platform::mtError);
    d.YMax->SetValue(8);
    // The same dialog accepts the corrected range, 5..8, so the failed attempt must not have left
    // it in a state that blocks OK.
    d.ApplyBtn->Click();
    EXPECT_EQ(d.ModalResult(), mrOk);
  });
  // No variables were added in this test, so there are no extremes to fit to and the entered
  // maximum stands.
  EXPECT_DOUBLE_EQ(W->YAxis->Max(), 8);
}

TEST_F(HistogramDialogs, StepControlsFollowTheirBoxes) {
  TGeneralHistParamFrm d(W.get());
  // The dialog is filled by the window but not shown modally, so its controls can be worked on
  // without a script or a button.
  W->InitParamForm(&d);
  // Setting the check from code has to run the same handler as a click; the step field and its
  // label are enabled and disabled together by it.
  d.cbAutoStepY->SetChecked(true);
  EXPECT_FALSE(d.ceStepY->Enabled());
  EXPECT_FALSE(d.lbStepY->Enabled());
  d.cbAutoStepY->SetChecked(false);
  EXPECT_TRUE(d.ceStepY->Enabled());
  EXPECT_TRUE(d.lbStepY->Enabled());
  d.cbAutoScaleY->SetChecked(false);
  EXPECT_TRUE(d.ceScaleY->Enabled());
  d.cbAutoScaleY->SetChecked(true);
  EXPECT_FALSE(d.lbScaleY->Enabled());
  // The samples show the two colours; the example is the background with
  // a line in the text colour 5 px from the top.
  d.ColorDialogBack->Color = clYellow;
  d.ColorDialogFont->Color = clMaroon;
  // The colours were put straight into the colour dialogs without running them, so the samples
  // have to be repainted explicitly.
  d.RefreshSamples();
  const QImage& back = d.imJustBackColor->Picture().Image();
  EXPECT_EQ(back.pixelColor(3, 3), QColor::fromRgba(ColorToArgb(clYellow)));
  const QImage& ex = d.imExample->Picture().Image();
  // Row 5 is on the line and shows the text colour; the point (2, 2) is off it and shows the
  // background.
  EXPECT_EQ(ex.pixelColor(10, 5), QColor::fromRgba(ColorToArgb(clMaroon)));
  EXPECT_EQ(ex.pixelColor(2, 2), QColor::fromRgba(ColorToArgb(clYellow)));
  t::RenderToPng(d, "histogram_window_dialog");
}

TEST_F(HistogramDialogs, VariableDialogAndWhiteColour) {
  W->AddHistogramVar(Var("a", clRed, {1}), false);
  THistogramVar* v = W->Vars(0);
  // EditSelectedVariables works on the selection in the list, so the item must be selected before
  // the call.
  W->lvVariables->Items(0)->SetSelected(true);
  // Declining white keeps colour and fill style; the visibility is taken.
  R.OnModalForm([&](TCustomForm& f) {
    auto* d = dynamic_cast<THistPropertyForm*>(&f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Caption(), "Переменная - a - comment");
    EXPECT_TRUE(d->VisibleCheck->Checked());
    EXPECT_EQ(d->ColorBox->Selected(), clRed);
    d->VisibleCheck->SetChecked(false);
    d->ColorBox->SetSelected(clWhite);
    d->cbBrushStyle->SetItemIndex(3);
    // The answer is queued before the button is pressed, because the white question comes up
    // inside that click.
    R.AnswerMessage(mrNo);
    d->btnOk->Click();
  });
  W->EditSelectedVariables();
  EXPECT_FALSE(v->Visible());
  EXPECT_EQ(v->Color(), clRed);
  // Style 3 was chosen along with white and is dropped with it: colour and fill style are taken
  // together or not at all, unlike the visibility.
  EXPECT_EQ(v->BrushStyleIndex(), 0);
  ASSERT_EQ(R.Messages.size(), 1u);
  EXPECT_EQ(R.Messages[0].Text, "White bars cannot be seen. Take white?");
  // Accepting it takes both.
  R.OnModalForm([&](TCustomForm& f) {
    auto* d = dynamic_cast<THistPropertyForm*>(&f);
    d->ColorBox->SetSelected(clWhite);
    d->cbBrushStyle->SetItemIndex(3);
    R.AnswerMessage(mrYes);
    d->btnOk->Click();
  });
  // Modify opens the dialog for this one variable without going through the list, and returns true
  // when it was closed with OK.
  EXPECT_TRUE(v->Modify());
  EXPECT_EQ(v->Color(), clWhite);
  EXPECT_EQ(v->BrushStyleIndex(), 3);
}

TEST_F(HistogramDialogs, SeveralVariablesWithUndeterminedControls) {
  W->AddHistogramVar(Var("a", clRed, {1}), false);
  W->AddHistogramVar(Var("b", clNavy, {2}), false);
  W->AddHistogramVar(Var("c", clNavy, {3}), false);
  // Makes the two selected variables differ in visibility too. The third stays out of the
  // selection and serves as the control that must not change.
  W->Vars(1)->SetVisible(false);
  for (int i : {0, 1}) W->lvVariables->Items(i)->SetSelected(true);
  R.OnModalForm([&](TCustomForm& f) {
    auto* d = dynamic_cast<THistPropertyForm*>(&f);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Caption(), "Several variables");
    // The gray state is the check box's counterpart to index -1: one variable is visible and one
    // hidden. Left gray, it changes neither.
    EXPECT_EQ(d->VisibleCheck->State(), cbGrayed);
    EXPECT_EQ(d->ColorBox->ItemIndex(), -1);
    EXPECT_EQ(d->cbBrushStyle->ItemIndex(), 0);
    // The only control decided in this run, so on OK only the fill style may spread to the two
    // selected variables.
    d->cbBrushStyle->SetItemIndex(5);
    t::RenderToPng(*d, "histogram_variables_dialog");
    d->btnOk->Click();
  });
  W->EditSelectedVariables();
  EXPECT_TRUE(W->Vars(0)->Visible());
  EXPECT_FALSE(W->Vars(1)->Visible());
  EXPECT_EQ(W->Vars(0)->Color(), clRed);
  EXPECT_EQ(W->Vars(1)->Color(), clNavy);
  EXPECT_EQ(W->Vars(0)->BrushStyleIndex(), 5);
  EXPECT_EQ(W->Vars(1)->BrushStyleIndex(), 5);
  EXPECT_EQ(W->Vars(2)->BrushStyleIndex(), 0);
  // A chosen colour and a decided visibility reach every selected variable.
  R.OnModalForm([&](TCustomForm& f) {
    auto* d = dynamic_cast<THistPropertyForm*>(&f);
    d->ColorBox->SetSelected(clGreen);
    // Setting the state to checked ends the gray one. The hidden variable then becomes visible,
    // which a gray box would not have done.
    d->VisibleCheck->SetState(cbChecked);
    d->btnOk->Click();
  });
  W->EditSelectedVariables();
  EXPECT_TRUE(W->Vars(1)->Visible());
  EXPECT_EQ(W->Vars(0)->Color(), clGreen);
  EXPECT_EQ(W->Vars(1)->Color(), clGreen);
  EXPECT_EQ(W->Vars(2)->Color(), clNavy);
}

TEST_F(HistogramDialogs, PictureOfTheWindowWithExtremesASelectedBarAndItsHint) {
  // Replaces the fixture's lines with a set that also holds the labels of the hint's three rows.
  SetGraphResLines(TStringList{"30022=Histograms", "30023=Value", "30024=Maximum", "30025=Minimum"});
  W->SetGraphCaption("run");
  W->AddHistogramVar(Var("x", clRed, {0.2f, 0.9f, 0.6f}), false);
  W->AddHistogramVar(Var("v", clGreen, {-0.3f, 0.1f, 0.4f}), false);
  W->AddHistogramVar(Var("a", clNavy, {0.5f, -0.2f, -0.1f}), false);
  W->Vars(2)->SetBrushStyleIndex(4);
  W->SetDimMarkOrdinate("m");
  W->SetFullView();
  W->lvVariables->Items(1)->SetSelected(true);
  W->Show();
  t::Settle();
  // Drawn before the rectangles are read, since HistRectArray has to hold the bars at their
  // present size and place.
  W->Refresh();
  const TRect bar = W->HistRectArray.at(1).HistRect;
  const int x = (bar.Left + bar.Right) / 2, y = (bar.Top + bar.Bottom) / 2;
  // The handler gets the centre of the second bar directly, without moving the real pointer. The
  // hint then shows v's figures: 0.4 is both its last value and its maximum, and -0.3 its minimum.
  W->PaintBoxMouseMove(x, y);
  EXPECT_EQ(W->OldHistIndex(), 1);
  EXPECT_EQ(W->PaintBox->Hint(), "v - comment\nValue: 0.4\nMaximum: 0.4\nMinimum: -0.3");
  const std::string file = t::RenderToPng(*W, "histogram_window");
  ASSERT_FALSE(file.empty());
  // The hint is a window of its own: it is put onto the picture where it
  // stands over the paint box.
  for (QWidget* tip : QApplication::topLevelWidgets()) {
    // Qt keeps its tool tip widget private, so it can be recognised only by its class name.
    if (!tip->isVisible() || QString(tip->metaObject()->className()) != "QTipLabel") continue;
    QImage img(QString::fromStdString(file));
    QPainter p(&img);
    const QPoint at = W->PaintBox->Widget()->mapTo(W->Widget(), QPoint(x + 12, y + 12));
    p.drawPixmap(at + QPoint(1, 25), tip->grab());
    // The painter has to finish before the image it draws on is saved; the result replaces the
    // file written above.
    p.end();
    img.save(QString::fromStdString(file));
  }
  W->Hide();
}
