// Pictures of the ballast's three windows (PNG files in the pictures
// folder): every page of the parameters window, the statistics window on
// two variants, the information window with the global porosity checked.
// Each picture must show its page's text: the caption strip and the
// controls leave many dark pixels on the light background.

#include <gtest/gtest.h>

#include <QImage>

#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/ballast/ui/BallastInfoForm.h"
#include "modules/ballast/ui/StatisticForm.h"
#include "platform/rtl/Random.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::ballast {
namespace {

// Pixels much darker than the window's face (text, frames).
long DarkPixels(const std::string& Png) {
  // An image that cannot be loaded is null, with width and height 0, so the loops do not run and
  // the count is 0. A bad path thus fails the callers' threshold of 400 instead of crashing.
  QImage image(QString::fromStdString(Png));
  long n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 90) ++n;
  return n;
}

// Gives each test a generated layer of six bodies, with its own base body put in the global place
// for the length of the test.
class BallastPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    // The seed is set before the layer is generated, so that the random numbers start from the
    // same point in each test.
    RandSeed = 3;
    B.NewBallastBodyCount = 6;
    B.GenerateLayer();
  }
  void TearDown() override {
    // The windows go while B is still alive, since the fixture's members are destroyed only after
    // TearDown. Deleting a window the test never opened is a harmless delete of null.
    delete BallastForm;
    delete BallastInfoForm;
    ui::testing::Settle();
    // Base0 dies with the fixture, so the global must not keep pointing to it.
    model::Base0Body = OldBase;
  }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  model::TZQMBSObject Model;
  // Declared after Model, whose address it takes, and therefore destroyed before it.
  TSimBallast B{&Model};
};

TEST_F(BallastPictures, EveryPageOfTheParametersWindow) {
  TBallastForm* f = ShowBallastForm(nullptr);
  ASSERT_TRUE(f);
  // Indexed by page number in the loop below: a sixth page would read past the end, so a new page
  // needs a name here.
  const char* names[5] = {"Filling", "Physics", "Box", "Compaction", "Selected"};
  for (int i = 0; i < f->PageControl->PageCount(); ++i) {
    f->PageControl->SetActivePageIndex(i);
    ui::testing::Settle();
    const std::string png = ui::testing::RenderToPng(*f, std::string("BallastForm") + names[i]);
    ASSERT_FALSE(png.empty());
    EXPECT_GT(DarkPixels(png), 400) << png;
  }
  for (int i = 0; i < f->pcContact->PageCount(); ++i) {
    // The loop above ends on the last page, so the physics page is brought back before a contact
    // page is drawn.
    f->PageControl->SetActivePage(f->tsPhysics);
    f->pcContact->SetActivePageIndex(i);
    ui::testing::Settle();
    const std::string png = ui::testing::RenderToPng(*f, "BallastFormContact" + std::to_string(i + 1));
    EXPECT_GT(DarkPixels(png), 400) << png;
  }
}

TEST_F(BallastPictures, TheStatisticsWindowOnTwoVariants) {
  // The number of variants comes first, as the calls below address variants 0 and 1.
  B.BallastStatistic.SetNumOfNumOfVerticies(2);
  B.BallastStatistic.SetNumOfVerticies(0, 5);
  B.BallastStatistic.SetNumOfVerticies(1, 7);
  B.BallastStatistic.SetNumOfVerticiesFrecuencies(0, 0.4);
  B.BallastStatistic.SetNumOfVerticiesFrecuencies(1, 0.6);
  B.BallastStatistic.GetOverallDimensions(0).SetCountX(3);
  TStatisticForm f(nullptr);
  f.SetBallastStatistic(&B.BallastStatistic);
  ui::testing::Settle();
  const std::string png = ui::testing::RenderToPng(f, "StatisticForm");
  ASSERT_FALSE(png.empty());
  EXPECT_GT(DarkPixels(png), 400);
}

TEST_F(BallastPictures, TheInformationWindowWithPorosityChecked) {
  TBallastInfoForm* f = ShowBallastInfoForm(nullptr);
  ASSERT_TRUE(f);
  B.Porosity = 41.25;
  B.Level = 0.4;
  // With the level at 0.4 the shrinkage is (1 - 0.4 / 0.5) * 100 = 20, the caption expected below.
  B.SetLevel0(0.5);
  f->cbPorosity->SetChecked(true);
  f->cbShrinkage->SetChecked(true);
  f->cbLocalPorosity->SetChecked(true);
  // Called after the boxes are checked, because an unchecked figure shows a dash.
  f->RefreshData();
  f->PageControl->SetActivePage(f->tsStructure);
  ui::testing::Settle();
  EXPECT_EQ(f->lblPorosity->Caption(), "41.25");
  EXPECT_EQ(f->lblShrinkage->Caption(), "20");
  const std::string png = ui::testing::RenderToPng(*f, "BallastInfoFormStructure");
  ASSERT_FALSE(png.empty());
  EXPECT_GT(DarkPixels(png), 400);
  f->PageControl->SetActivePage(f->tsColors);
  ui::testing::Settle();
  EXPECT_GT(DarkPixels(ui::testing::RenderToPng(*f, "BallastInfoFormColours")), 400);
}

}  // namespace
}  // namespace zq::modules::ballast
