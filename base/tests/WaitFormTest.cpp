// The wait window's state as the callers and the deeper code use it; no
// window is started here (the helper's own tests show it).

#include "base/WaitForm.h"

#include <gtest/gtest.h>

namespace zq::base {
namespace {

// Each test gets its own Form, in marquee mode at position 0. CurrentWaitForm and
// WaitWindowScreenAvailable are global, so a test that changes them has to put them back itself.
struct WaitFormState : ::testing::Test {
  TWaitFormUndefinedTime Form{"Please wait", "Reading", 0, fmMarquee};
};

TEST_F(WaitFormState, CreationSetsTheDefaultsAndPopOnAnEmptyStackChangesNothing) {
  EXPECT_EQ(Form.FormCaption(), "Please wait");
  EXPECT_EQ(Form.FormDescription(), "Reading");
  EXPECT_EQ(Form.FormMode(), fmMarquee);
  EXPECT_EQ(Form.MarqueeTime(), 8);
  EXPECT_EQ(Form.ProgressBarMin(), 0);
  EXPECT_EQ(Form.ProgressBarMax(), 100);
  EXPECT_EQ(Form.ProgressBarPosition(), 0);
  // None of these values equals a default, so a pop that fell back to the defaults would fail the
  // checks below.
  Form.SetFormMode(false, 3, 70, 9);
  Form.PopData();
  EXPECT_EQ(Form.FormMode(), fmNormal);
  EXPECT_EQ(Form.ProgressBarMin(), 3);
  EXPECT_EQ(Form.ProgressBarMax(), 70);
  EXPECT_EQ(Form.ProgressBarPosition(), 9);
  EXPECT_EQ(Form.FormDescription(), "Reading");
}

TEST_F(WaitFormState, PopRestoresEveryFieldOfThePushedState) {
  // A marquee state pushed while stepped work follows comes back as a
  // marquee, with its texts, interval, range and position.
  Form.SetMarqueeTime(30);
  Form.SetFormMode(false, 5, 500, 50);
  // Only the mode changes here. The range 5 to 500 and position 50 stay, so the pushed marquee
  // state carries a range that differs from the default one.
  Form.SetMarquee(true);
  Form.PushData();
  Form.SetFormCaption("Loading");
  Form.SetFormDescription("Z data");
  Form.SetMarqueeTime(12);
  // By now each field checked after the pop differs from its pushed value, so a field left out of
  // the push would show.
  Form.SetFormMode(false, 0, 1000, 999);
  // If the mode had stayed marquee, the check after the pop would prove nothing, so the test stops
  // here.
  ASSERT_EQ(Form.FormMode(), fmNormal);
  Form.PopData();
  EXPECT_EQ(Form.FormCaption(), "Please wait");
  EXPECT_EQ(Form.FormDescription(), "Reading");
  EXPECT_EQ(Form.FormMode(), fmMarquee);
  EXPECT_EQ(Form.MarqueeTime(), 30);
  EXPECT_EQ(Form.ProgressBarMin(), 5);
  EXPECT_EQ(Form.ProgressBarMax(), 500);
  EXPECT_EQ(Form.ProgressBarPosition(), 50);
  EXPECT_EQ(Form.StackDepth(), 0u);
}

TEST_F(WaitFormState, NestedPushesComeBackInReverseOrder) {
  Form.SetFormDescription("outer");
  Form.PushData();
  Form.SetFormDescription("middle");
  Form.SetFormMode(false, 0, 10, 4);
  Form.PushData();
  // This text is never pushed, so the first pop drops it.
  Form.SetFormDescription("inner");
  Form.PopData();
  EXPECT_EQ(Form.FormDescription(), "middle");
  EXPECT_EQ(Form.FormMode(), fmNormal);
  EXPECT_EQ(Form.ProgressBarPosition(), 4);
  Form.PopData();
  EXPECT_EQ(Form.FormDescription(), "outer");
  EXPECT_EQ(Form.FormMode(), fmMarquee);
}

TEST_F(WaitFormState, ShownTextChangesOnlyForANewNonEmptyText) {
  // An empty text means no new text: the position moves and the description stays.
  Form.DoShowCurrentPosition(7, "");
  EXPECT_EQ(Form.ProgressBarPosition(), 7);
  EXPECT_EQ(Form.FormDescription(), "Reading");
  Form.DoShowCurrentPosition(8, "Reading");
  EXPECT_EQ(Form.FormDescription(), "Reading");
  Form.DoShowCurrentPosition(9, "reading");  // case counts
  EXPECT_EQ(Form.FormDescription(), "reading");
  EXPECT_EQ(Form.ProgressBarPosition(), 9);
}

TEST_F(WaitFormState, PercentRoundsHalvesToEvenAndStartsAtTheMinimum) {
  // The position is Min + (Max - Min) * Percent / 100, with halves going to the even number: 50%
  // of 0..675 is 337.5, which gives 338.
  struct Case {
    int Min, Max, Percent, Position;
  } cases[] = {
      {0, 100, 50, 50},  {0, 625, 50, 312},  // 312.5 rounds to even
      {0, 675, 50, 338},                      // 337.5 rounds to even
      {10, 20, 25, 12},                       // 10 + 2.5 -> 12
      {10, 20, 35, 14},                       // 10 + 3.5 -> 14
      {0, 200000, 75, 150000},                // beyond 16 bits
      {-100, 100, 0, -100},
  };
  for (const Case& c : cases) {
    Form.SetFormMode(false, c.Min, c.Max, 0);
    Form.DoShowCurrentPercent(c.Percent, "");
    EXPECT_EQ(Form.ProgressBarPosition(), c.Position) << c.Min << ".." << c.Max << " at " << c.Percent << "%";
  }
}

TEST_F(WaitFormState, MarqueeModeKeepsTheRange) {
  Form.SetFormMode(false, 2, 40, 8);
  // With true as the first argument the three numbers are ignored, so the earlier 2, 40 and 8 must
  // survive.
  Form.SetFormMode(true, 0, 1000, 500);
  EXPECT_EQ(Form.FormMode(), fmMarquee);
  EXPECT_EQ(Form.ProgressBarMin(), 2);
  EXPECT_EQ(Form.ProgressBarMax(), 40);
  EXPECT_EQ(Form.ProgressBarPosition(), 8);
}

TEST_F(WaitFormState, ProgressCallbackFindsTheCurrentWindow) {
  // A window left here by another test would be moved by the first call below.
  ASSERT_EQ(CurrentWaitForm, nullptr);
  WaitFormProgressCallback(33, nullptr);  // nothing to move, no failure
  EXPECT_EQ(Form.ProgressBarPosition(), 0);
  CurrentWaitForm = &Form;
  // With no window passed, the callback falls back on CurrentWaitForm. On the default range 0 to
  // 100, percent and position are the same number.
  WaitFormProgressCallback(33, nullptr);
  EXPECT_EQ(Form.ProgressBarPosition(), 33);
  TWaitFormUndefinedTime* none = nullptr;
  WaitFormProgressCallback(34, none);
  EXPECT_EQ(Form.ProgressBarPosition(), 34);
  // Form ends with this test, so the global must not keep its address. Clearing it also shows that
  // the next call uses the window it is given.
  CurrentWaitForm = nullptr;
  WaitFormProgressCallback(35, &Form);
  EXPECT_EQ(Form.ProgressBarPosition(), 35);
}

TEST_F(WaitFormState, WithoutAScreenShowKeepsTheStateAndStartsNothing) {
  // The old hook is put back on the last line. The checks between are EXPECT, which do not leave
  // the test on failure, so that line is still reached.
  auto old = WaitWindowScreenAvailable;
  WaitWindowScreenAvailable = [] { return false; };
  Form.Show();
  EXPECT_EQ(TWaitFormUndefinedTime::HelperProcessId(), 0);
  Form.SetFormDescription("still kept");
  EXPECT_EQ(Form.FormDescription(), "still kept");
  EXPECT_EQ(TWaitFormUndefinedTime::WindowState(), "");
  Form.Close();
  WaitWindowScreenAvailable = old;
}

}  // namespace
}  // namespace zq::base
