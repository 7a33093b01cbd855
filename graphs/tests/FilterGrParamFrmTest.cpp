// The filter window's parameter dialog: its two pages, the type rules, the
// band check after the general ones and the default button.
#include <gtest/gtest.h>

#include <memory>

#include "base/RegistryPaths.h"
#include "base/tests/BaseTestSupport.h"
#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/filter/GraphRes.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::sim;

namespace {

class FilterGrParamFrmTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    ASSERT_TRUE(LoadGraphResFile(std::string(ZQ_SOURCE_DIR) + "/data/GraphRes.rsc"));
    Form = std::make_unique<TFilterGrParamFrm>(nullptr);
    // Ranges and steps that pass the general checks.
    Form->XMax->SetValue(1);
    Form->YMax->SetValue(1);
    Form->ceFilter_Max->SetValue(1);
    Form->ceStepX->SetValue(0.1);
    Form->ceStepY->SetValue(0.1);
  }
  void TearDown() override {
    Form.reset();
    DefaultFilterParam = TFilterParam{};
    RailVehicleMode = false;
    FreeGraphResStrings();
    BaseTest::TearDown();
  }
  std::unique_ptr<TFilterGrParamFrm> Form;
};

TEST_F(FilterGrParamFrmTest, PagesAndTypeRules) {
  ASSERT_EQ(Form->PageControl->PageCount(), 6);
  EXPECT_EQ(Form->PageControl->Pages(4)->Caption(), "Частотный фильтр");
  EXPECT_EQ(Form->PageControl->Pages(5)->Caption(), "Статистика");
  EXPECT_TRUE(Form->tsStatistics->TabVisible());
  ASSERT_EQ(Form->cbFilterType->Items().Count(), 7);
  EXPECT_EQ(Form->cbFilterType->ItemIndex(), 0);
  EXPECT_EQ(Form->seOrder->Value(), 12);
  EXPECT_EQ(Form->ceStatisticA->Value(), 1.0);
  EXPECT_EQ(Form->gbStatisticalPlotRepresentation->ItemIndex(), 0);
  // No functional is loaded: the list shows text 1001 and is disabled.
  EXPECT_FALSE(Form->cbStatisticFunctional->Enabled());
  EXPECT_EQ(Form->cbStatisticFunctional->Caption(), base::LocalisedStrings(1001));
  // Without an owner window there are no file buttons.
  EXPECT_FALSE(Form->btnSaveToFile->Visible());

  // Fractions of the Nyquist frequency clip 0 and 50 to 0 and 1.
  Form->cbFilterType->SelectByUser(Band_Pass);
  Form->seLowFreq->SetValue(0);
  Form->seHighFreq->SetValue(50);
  Form->rgFrequency->Buttons(1)->Click();
  EXPECT_EQ(Form->seLowFreq->Value(), 0);
  EXPECT_EQ(Form->seHighFreq->Value(), 1);
  EXPECT_EQ(Form->seHighFreq->MaxValue(), 1);

  // The moving average forces absolute values and relabels the upper
  // frequency (its own text in rail mode).
  Form->cbFilterType->SelectByUser(LowRectangular);
  EXPECT_EQ(Form->rgFrequency->ItemIndex(), 0);
  EXPECT_FALSE(Form->rgFrequency->Enabled());
  EXPECT_EQ(Form->lHighFreq->Caption(), base::LocalisedStrings(9));
  EXPECT_FALSE(Form->chk20HzFilter->Visible());
  RailVehicleMode = true;
  Form->InitParams();
  EXPECT_EQ(Form->lHighFreq->Caption(), base::LocalisedStrings(1441));
  EXPECT_TRUE(Form->chk20HzFilter->Visible());

  // With an owner window the file buttons show.
  TZQVarGraphs window(nullptr);
  Form->SetOwnerWindow(&window);
  Form->InitParams();
  EXPECT_TRUE(Form->btnSaveToFile->Visible());
  EXPECT_TRUE(Form->btnLoadFromFile->Visible());
  Form->SetOwnerWindow(nullptr);
}

TEST_F(FilterGrParamFrmTest, TheBandIsCheckedAfterTheGeneralChecks) {
  Form->cbFilterType->SelectByUser(Band_Stop);
  Form->seLowFreq->SetValue(30);
  Form->seHighFreq->SetValue(10);
  Form->ApplyBtn->Click();
  EXPECT_EQ(Form->ModalResult(), ui::mrNone);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(28));
  EXPECT_EQ(Form->PageControl->ActivePage(), Form->tsFilter);
  // Both failures are shown when the range is wrong too.
  Form->XMin->SetValue(5);
  Form->ApplyBtn->Click();
  ASSERT_EQ(Messages.Requests.size(), 3u);
  EXPECT_EQ(Messages.Requests[1].Text, GraphResString(30001));
  EXPECT_EQ(Messages.Requests[2].Text, base::LocalisedStrings(28));
  // Mended: accepted once all is right.
  Form->XMin->SetValue(0);
  Form->seHighFreq->SetValue(40);
  Form->ApplyBtn->Click();
  EXPECT_EQ(Form->ModalResult(), ui::mrOk);
}

TEST_F(FilterGrParamFrmTest, DefaultButtonStoresTheFilterPage) {
  RailVehicleMode = true;
  Form->cbFilterType->SelectByUser(LowRectangular);
  Form->seHighFreq->SetValue(2.5);
  Form->seOrder->SetValue(6);
  Form->chk20HzFilter->SetChecked(false);
  Form->DefaultBtn->Click();
  const std::string key = std::string(base::EditionKey) + "\\Statistics\\";
  EXPECT_EQ(base::RegReadInteger(key + "FilterType", -1), 4);
  EXPECT_EQ(base::RegReadInteger(key + "PassType", -1), 1);
  EXPECT_EQ(base::RegReadFloat(key + "HighFreq", -1), 2.5);
  EXPECT_EQ(base::RegReadInteger(key + "FilterOrder", -1), 6);
  EXPECT_EQ(base::RegReadString(key + "Filter20HZ", "none"), "0");
  EXPECT_EQ(DefaultFilterParam.FilterType, LowRectangular);
  EXPECT_EQ(DefaultFilterParam.HighFreq, 2.5);
  EXPECT_FALSE(DefaultFilterParam.Filter20Hz);
  EXPECT_EQ(Form->ModalResult(), ui::mrNone);

  // A failing check stores nothing.
  Form->XMin->SetValue(5);
  Form->seHighFreq->SetValue(7.5);
  Form->DefaultBtn->Click();
  EXPECT_EQ(DefaultFilterParam.HighFreq, 2.5);

  for (ui::TTabSheet* page : {Form->tsFilter, Form->tsStatistics}) {
    Form->PageControl->SetActivePage(page);
    EXPECT_FALSE(zq::ui::testing::RenderToPng(*Form, page == Form->tsFilter ? "param_filter" : "param_statistics")
                     .empty());
  }
}

}  // namespace
