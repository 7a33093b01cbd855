// The variable edit dialog over a graph-variable double: the pages shown by
// the kind of variable, the keeping controls, the white-colour question,
// the line width rule, drilling mode and the marker pictures.

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/VarEditForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

namespace {

// Stands in for a graph variable with plain fields, so the tests can hand it to the dialog with
// SetGraphVar, work the controls and read the outcome straight from the fields. Most edits reach
// it only through btnOKClick, but the memorize box creates or drops the keeper at once. Variables
// are declared before the form that points to them, so they outlive it.
class TEditedVar : public IEditedGraphVar {
 public:
  std::string Caption() const override { return "v1"; }
  bool Visible() const override { return fVisible; }
  void SetVisible(bool Value) override { fVisible = Value; }
  TColor Color() const override { return fColor; }
  void SetColor(TColor Value) override { fColor = Value; }
  std::string Name() const override { return fName; }
  void SetName(const std::string& Value) override { fName = Value; }
  std::string Comment() const override { return fComment; }
  void SetComment(const std::string& Value) override { fComment = Value; }
  void ClearCommentEvent() override { CommentEventCleared = true; }
  int UnSelectedLineWidth() const override { return fWidth; }
  void SetLineWidth(int Value) override { fWidth = Value; }
  int LineStyle() const override { return fStyle; }
  void SetLineStyle(int Value) override { fStyle = Value; }
  int MarkerIndex() const override { return fMarker; }
  void SetMarkerIndex(int Value) override { fMarker = Value; }
  bool MarkedLine() const override { return fMarked; }
  void SetMarkedLine(bool Value) override { fMarked = Value; }
  int MarkerSize() const override { return fMarkerSize; }
  void SetMarkerSize(int Value) override { fMarkerSize = Value; }
  bool SolidMarker() const override { return fSolid; }
  void SetSolidMarker(bool Value) override { fSolid = Value; }
  bool HistogramMode() const override { return fHistogram; }
  void SetHistogramMode(bool Value) override { fHistogram = Value; }
  int PlotVarCount() const override { return PlotVars; }
  bool KeepResults() const override { return Keeper != nullptr; }
  void SetKeepResults(bool Value) override {
    // The keeper's existence is itself the KeepResults flag. Switching on twice keeps the present
    // keeper and its settings; switching off destroys it, so a pointer taken from ResultsKeeper()
    // must not be used after that.
    if (Value && !Keeper) Keeper = std::make_unique<TResultsKeeper>();
    if (!Value) Keeper.reset();
  }
  TResultsKeeper* ResultsKeeper() override { return Keeper.get(); }
  T2DPlotOutputSettings& PlotOutputSettings() override { return Settings; }
  bool HasWindow() const override { return true; }
  bool UsePlotsWidthSettings() const override { return OwnWidths; }

  bool fVisible = true, fMarked = false, fSolid = false, fHistogram = false, OwnWidths = true,
       CommentEventCleared = false;
  // The starting style 2 and marker 3 differ, so a test would notice if the dialog mixed up the
  // two lists.
  TColor fColor = clRed;
  std::string fName = "x1", fComment = "lift";
  int fWidth = 1, fStyle = 2, fMarker = 3, fMarkerSize = 7, PlotVars = 0;
  std::unique_ptr<TResultsKeeper> Keeper;
  T2DPlotOutputSettings Settings;
};

TEST(VarEditFormTest, PagesByKindOfVariable) {
  struct Case {
    const char* What;
    int PlotVars;
    bool Keeper;
    bool PlotPage, OutputGroup;
  };
  for (const Case& c : {Case{"plain variable", 0, false, false, false}, Case{"2D plot, no keeper", 1, false, true, false},
                        Case{"2D plot with keeper", 1, true, true, true}}) {
    TEditedVar v;
    v.PlotVars = c.PlotVars;
    // The keeper must exist before SetGraphVar, as the pages are checked straight after that call.
    if (c.Keeper) v.SetKeepResults(true);
    TVarEditForm f(nullptr);
    f.SetGraphVar(&v);
    SCOPED_TRACE(c.What);
    EXPECT_EQ(f.ts2DPlots->TabVisible(), c.PlotPage);
    EXPECT_EQ(f.gbStoredOutputFormat->Visible(), c.OutputGroup);
    EXPECT_EQ(f.pcVarProperties->ActivePageIndex(), 0);
    EXPECT_EQ(f.Caption(), "Переменная - v1");
    EXPECT_EQ(f.edIdentifier->Caption(), "x1");
    EXPECT_EQ(f.edComment->Hint(), "lift");
    EXPECT_EQ(f.cbLineStyle->ItemIndex(), 2);
    EXPECT_EQ(f.cbMarkers->ItemIndex(), 3);
    EXPECT_EQ(f.ChosenColor(), clRed);
    if (c.PlotPage) {
      // No functional is loaded: the list is empty and disabled.
      EXPECT_EQ(f.cblPlotFunctionals->Items().Count(), 0);
      EXPECT_FALSE(f.cblPlotFunctionals->Enabled());
      EXPECT_EQ(f.cbMemorize->Checked(), c.Keeper);
      EXPECT_EQ(f.rgPlaceToKeep->Enabled(), c.Keeper);
    }
  }
}

TEST(VarEditFormTest, KeepingAppliesAtOnceAndOnOk) {
  TEditedVar v;
  v.PlotVars = 1;
  TVarEditForm f(nullptr);
  f.SetGraphVar(&v);
  f.cbMemorize->SetChecked(true);
  // No OK has been pressed yet: ticking the box alone has made the keeper.
  ASSERT_NE(v.Keeper, nullptr);
  EXPECT_TRUE(f.rgPlaceToKeep->Enabled());
  EXPECT_TRUE(f.rxStepKeeping->Enabled());
  // Keeping with the animation step rules out a step of its own, so the step box is disabled and
  // TimeStep is 0 after OK.
  f.cbKeepWithAnimationStep->SetChecked(true);
  EXPECT_FALSE(f.rxStepKeeping->Enabled());
  f.rgPlaceToKeep->SetItemIndex(1);
  f.btnOKClick();
  EXPECT_EQ(f.ModalResult(), mrOk);
  EXPECT_EQ(v.Keeper->KeepingPlace(), kpFile);
  EXPECT_EQ(v.Keeper->TimeStep, 0);
  f.cbMemorize->SetChecked(false);
  EXPECT_EQ(v.Keeper, nullptr);
}

TEST(VarEditFormTest, WhiteColourQuestionAndApplying) {
  TScriptedResponder r;
  TEditedVar v;
  TVarEditForm f(nullptr);
  f.SetGraphVar(&v);
  f.VisibleCheck->SetChecked(false);
  f.ChooseColor(clWhite);
  f.edIdentifier->SetCaption("  renamed ");
  // The answer is queued before the click because the question is asked while btnOKClick runs.
  r.AnswerMessage(mrNo);
  f.btnOKClick();
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_FALSE(v.fVisible);  // visibility goes first
  // Answering No stops the applying after visibility: colour and name keep their old values, while
  // the dialog still holds the edits for the next attempt.
  EXPECT_EQ(v.fColor, clRed);
  EXPECT_EQ(v.fName, "x1");

  r.AnswerMessage(mrYes);
  // A comment of blanks only is trimmed to an empty one, and that also clears the comment event.
  // The name typed earlier loses its outer blanks in the same way.
  f.edComment->SetCaption("  ");
  f.seMarkerSize->SetValue(11);
  f.btnOKClick();
  EXPECT_EQ(v.fColor, clWhite);
  EXPECT_EQ(v.fName, "renamed");
  EXPECT_EQ(v.fComment, "");
  EXPECT_TRUE(v.CommentEventCleared);
  EXPECT_EQ(v.fMarkerSize, 11);
}

TEST(VarEditFormTest, LineWidthAboveOneMakesTheLineSolid) {
  TEditedVar v;
  TVarEditForm f(nullptr);
  f.SetGraphVar(&v);
  EXPECT_TRUE(f.cbLineStyle->Enabled());
  f.seLineWidth->SetValue(2);
  // The handler is called by hand after the value is set. Width 2 moves the style from index 2 to
  // 0 and locks the list.
  f.seLineWidthChange();
  EXPECT_EQ(f.cbLineStyle->ItemIndex(), 0);
  EXPECT_FALSE(f.cbLineStyle->Enabled());

  // A window without its own widths disables both.
  TEditedVar w;
  w.OwnWidths = false;
  TVarEditForm g(nullptr);
  g.SetGraphVar(&w);
  EXPECT_FALSE(g.seLineWidth->Enabled());
  EXPECT_FALSE(g.cbLineStyle->Enabled());
}

TEST(VarEditFormTest, DrillingModeAndPictures) {
  TEditedVar v;
  v.PlotVars = 1;
  v.SetKeepResults(true);
  TVarEditForm f(nullptr);
  // Drilling mode is set before the variable, and the caption, button and style names then come
  // out in English. Style index 2 is still selected.
  f.SetDrillingMode(true);
  f.SetGraphVar(&v);
  EXPECT_EQ(f.Caption(), "Variable - v1");
  EXPECT_EQ(f.btnOK->Caption(), "Ok");
  EXPECT_EQ(f.cbLineStyle->Items()[4], "DashDotDot");
  EXPECT_EQ(f.cbLineStyle->ItemIndex(), 2);
  ui::testing::RenderToPng(f, "VarEditForm");

  // Ten marker pictures; an item: blue frame when selected, white inside,
  // the marker one pixel in.
  EXPECT_EQ(MarkerImages().Count(), 10);
  TBitmap b(16, 16);
  DrawMarkerItem(b.Canvas(), 8, {0, 0, 16, 16}, true);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clBlue);
  EXPECT_EQ(b.Canvas().Pixel(1, 1), clWhite);
  EXPECT_EQ(b.Canvas().Pixel(2 + 7, 2 + 7), clBlack);  // the filled square
  TBitmap c(16, 16);
  // Lime serves as a background that the drawing does not use. Index 10 is one past the last
  // picture, so nothing may be painted, not even the frame of a selected item.
  c.Canvas().Brush.Color = clLime;
  c.Canvas().FillRect({0, 0, 16, 16});
  DrawMarkerItem(c.Canvas(), 10, {0, 0, 16, 16}, true);
  EXPECT_EQ(c.Canvas().Pixel(0, 0), clLime);
  TBitmap all(14 * 10 + 18, 18);
  // Items are 16 wide but placed 14 apart, so each overlaps the one before by 2 pixels. The
  // selected one is drawn last, at 126 to 142, and its frame stays whole.
  for (int i = 0; i < 10; ++i) DrawMarkerItem(all.Canvas(), i, {i * 14, 0, i * 14 + 16, 16}, i == 9);
  all.SaveToFile(ui::testing::ShotsDirectory() + "/MarkerImages.bmp");
}

}  // namespace
