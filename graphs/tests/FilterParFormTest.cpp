// The filter parameter dialog: showing a record, the controls each type
// enables, the frequency ranges, the band check, OK and the default button.

#include <gtest/gtest.h>

#include <memory>

#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/FilterParForm.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::sim;

namespace {

// Drives one live form per test, without a running dialog loop: a record goes in through
// SetlFilterParam, simulated clicks and edits follow, and the controls, the message log, the
// registry or the resulting record are read back. RailVehicleMode and DefaultFilterParam are
// globals shared with the form.
class FilterParFormTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // The tests compare captions and messages with the shipped texts, so these are loaded before
    // the form is built.
    LoadShippedStrings();
    Form = std::make_unique<TFilterParForm>(nullptr);
  }
  void TearDown() override {
    Form.reset();
    // Tests in this process share both globals, and without this reset rail mode or a stored
    // default would leak into the next one.
    DefaultFilterParam = TFilterParam{};
    RailVehicleMode = false;
    BaseTest::TearDown();
  }
  std::unique_ptr<TFilterParForm> Form;
};

TEST_F(FilterParFormTest, EachTypeEnablesItsControls) {
  struct TRow {
    TFilterType Type;
    bool Low, High, Order, Frequency;
    const char* HighCaption;
  };
  const TRow rows[] = {
      {Low_Pass, false, true, false, true, "Upper frequency"},
      {High_Pass, true, false, false, true, "Upper frequency"},
      {Band_Stop, true, true, false, true, "Upper frequency"},
      {Band_Pass, true, true, false, true, "Upper frequency"},
      {LowRectangular, false, true, false, false, "Window length"},
      {Low_Butterworth, false, true, true, true, "Upper frequency"},
      {High_Butterworth, true, false, true, true, "Upper frequency"},
  };
  // Stops the test here if the list is short, because the next line indexes item 4, the position
  // of LowRectangular.
  ASSERT_EQ(Form->cbFilterType->Items().Count(), 7);
  EXPECT_EQ(Form->cbFilterType->Items()[4], "Moving average");
  for (bool rail : {false, true}) {
    RailVehicleMode = rail;
    for (const TRow& r : rows) {
      TFilterParam p;
      p.FilterType = r.Type;
      // Fractions are requested for every row, so an item index of 0 for the moving average can
      // only come from the form overriding the record.
      p.PassType = FractionValue;
      Form->SetlFilterParam(p);
      EXPECT_EQ(Form->seLowFreq->Enabled(), r.Low) << int(r.Type);
      EXPECT_EQ(Form->lLowFreq->Enabled(), r.Low) << int(r.Type);
      EXPECT_EQ(Form->seHighFreq->Enabled(), r.High) << int(r.Type);
      EXPECT_EQ(Form->seOrder->Enabled(), r.Order) << int(r.Type);
      EXPECT_EQ(Form->lOrder->Enabled(), r.Order) << int(r.Type);
      EXPECT_EQ(Form->rgFrequency->Enabled(), r.Frequency) << int(r.Type);
      EXPECT_EQ(Form->lHighFreq->Caption(), r.HighCaption) << int(r.Type);
      // The moving average takes absolute values only; the 20 Hz box shows
      // for it in rail mode.
      EXPECT_EQ(Form->rgFrequency->ItemIndex(), r.Type == LowRectangular ? 0 : 1) << int(r.Type);
      EXPECT_EQ(Form->chk20HzFilter->Visible(), rail && r.Type == LowRectangular) << int(r.Type);
    }
  }
  // The list's own change runs the same rules.
  Form->cbFilterType->SelectByUser(High_Pass);
  EXPECT_FALSE(Form->seHighFreq->Enabled());
  EXPECT_TRUE(Form->seLowFreq->Enabled());
}

TEST_F(FilterParFormTest, FrequencyRangesFollowTheWayFrequenciesAreGiven) {
  TFilterParam p;
  p.FilterType = Band_Pass;
  p.LowFreq = 12.5;
  p.HighFreq = 40;
  Form->SetlFilterParam(p);
  EXPECT_EQ(Form->seHighFreq->MaxValue(), 2147483647);
  EXPECT_EQ(Form->seHighFreq->Increment(), 10);
  EXPECT_EQ(Form->seLowFreq->Value(), 12.5);
  Form->rgFrequency->Buttons(1)->Click();
  // The old values are not converted. Limiting 12.5 to a maximum of 1 would give 1, so the 0 shows
  // that the switch resets the pair to the full band, 0 to 1.
  EXPECT_EQ(Form->seLowFreq->Value(), 0);
  EXPECT_EQ(Form->seHighFreq->Value(), 1);
  EXPECT_EQ(Form->seHighFreq->MaxValue(), 1);
  EXPECT_DOUBLE_EQ(Form->seLowFreq->Increment(), 0.1);
  Form->seLowFreq->SetValue(0.25);
  Form->rgFrequency->Buttons(0)->Click();
  // Going back to absolute values widens the limits but keeps the number: 0.25 stays 0.25.
  EXPECT_EQ(Form->seLowFreq->Value(), 0.25);
  EXPECT_EQ(Form->seLowFreq->MaxValue(), 2147483647);
}

TEST_F(FilterParFormTest, OkTakesTheShownSettingsUnlessTheBandIsInverted) {
  TFilterParam p;
  p.FilterType = Band_Stop;
  p.LowFreq = 30;
  p.HighFreq = 10;
  p.FilterOrder = 4;
  Form->SetlFilterParam(p);
  Form->ApplyBtn->Click();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The upper frequency must not be below the lower one.");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  // A zero modal result means the refused click left the dialog open, so the same form can be
  // corrected below.
  EXPECT_EQ(Form->ModalResult(), 0);

  Form->seHighFreq->SetValue(45.123456);
  Form->cbFilterType->SelectByUser(Low_Butterworth);
  Form->seOrder->SetValue(7);
  Form->ApplyBtn->Click();
  // Still the one message from the first click: 45.123456 is above the lower frequency of 30, so
  // the second click raises none.
  EXPECT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Form->ModalResult(), ui::mrOk);
  const TFilterParam& r = Form->lFilterParam();
  EXPECT_EQ(r.FilterType, Low_Butterworth);
  EXPECT_EQ(r.PassType, AbsoluteValue);
  // The value is rounded, not cut: the sixth decimal, 6, lifts 45.12345 to 45.12346.
  EXPECT_DOUBLE_EQ(r.HighFreq, 45.12346);  // five decimals
  EXPECT_EQ(r.FilterOrder, 7);
}

TEST_F(FilterParFormTest, DefaultButtonStoresEverythingButThe20HzFlag) {
  RailVehicleMode = true;
  TFilterParam p;
  p.FilterType = LowRectangular;
  p.HighFreq = 2.5;
  p.FilterOrder = 6;
  p.Filter20Hz = false;
  Form->SetlFilterParam(p);
  // Ticked after a record with the flag off was shown, so the box and the record differ when the
  // button is pressed.
  Form->chk20HzFilter->SetChecked(true);
  Form->DefaultBtn->Click();
  const std::string key = std::string(base::EditionKey) + "\\Statistics\\";
  // The fallback of -1 differs from every expected value, so a value that was never written fails
  // the check.
  EXPECT_EQ(base::RegReadInteger(key + "FilterType", -1), 4);
  // The stored number is not the radio group's item index: the moving average shows item 0, yet 1
  // is stored.
  EXPECT_EQ(base::RegReadInteger(key + "PassType", -1), 1);
  EXPECT_EQ(base::RegReadFloat(key + "HighFreq", -1), 2.5);
  EXPECT_EQ(base::RegReadFloat(key + "LowFreq", -1), 0);
  // The order box is disabled for the moving average, but its 6 is stored all the same.
  EXPECT_EQ(base::RegReadInteger(key + "FilterOrder", -1), 6);
  EXPECT_EQ(DefaultFilterParam.FilterType, LowRectangular);
  EXPECT_EQ(DefaultFilterParam.HighFreq, 2.5);
  EXPECT_EQ(DefaultFilterParam.FilterOrder, 6);
  EXPECT_FALSE(DefaultFilterParam.Filter20Hz);
  EXPECT_EQ(Form->ModalResult(), 0);  // the dialog stays open

  // Drawn last, so the picture shows the moving average in rail mode with the 20 Hz box ticked.
  EXPECT_FALSE(zq::ui::testing::RenderToPng(*Form, "filter_parameters").empty());
}

}  // namespace
