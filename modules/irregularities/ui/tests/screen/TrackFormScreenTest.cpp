// The irregularity generator as a person uses it: the window on an X server
// of the test's own with a window manager, FRA class 3 chosen, "Сформировать"
// and "Добавить" clicked with real input, and the screen read back through
// the X server: the resultant graph draws its curve and every text fits.

#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Controls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace uit = zq::ui::testing;

// The screen of the program's tests (null when none could start), shared
// by the windows' screen tests.
uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

namespace {

// Pixels of the picture that are clearly blue (the curves' colour).
long BluePixels(const QImage& I) {
  long n = 0;
  for (int y = 0; y < I.height(); ++y)
    for (int x = 0; x < I.width(); ++x) {
      const QRgb p = I.pixel(x, y);
      if (qBlue(p) > 180 && qRed(p) < 80 && qGreen(p) < 80) ++n;
    }
  return n;
}

TEST(TrackFormScreen, GenerateAndAddWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  uint32_t seed = 7;
  PhaseSeedSource = [seed]() mutable { return seed++; };
  auto* f = new TTrackForm(nullptr, vtiLoco);
  f->SetBounds(20, 20, 1040, 760);
  f->Show();
  // Ready for a person once the window manager shows it active.
  uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }, 3000);
  ASSERT_TRUE(f->Widget()->isVisible());
  f->SetActivePage(tpSpectrum);
  f->rgSpectrum->SetItemIndex(scFRA);
  f->SetSpectrumType(scFRA);
  f->rgFRAClass->SetItemIndex(2);
  f->Generator.Settings.FRAClass = 2;
  f->seHarmonics1->SetValue(300);
  f->SetNHarmonics1(300);
  uit::Settle();
  const QImage before = gDisplay->Grab().copy(uit::ScreenRect(*f->pResultGraph->Widget()));

  // "Сформировать" of the spectrum page, then "Добавить", as a person clicks.
  int clicks = 0;
  auto old = f->btnGenerate->OnClick;
  f->btnGenerate->OnClick = [&](TObject* s) { ++clicks; old(s); };
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnGenerate->Widget()).center()));
  // The click arrives although it moves the focus out of the length edit.
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return clicks == 1; }, 3000));
  const bool generated =
      uit::TRealDisplay::WaitFor([&] { return !f->Generator.Pages[tpSpectrum].Track.empty(); }, 20000);
  if (!generated) {
    uit::SaveShot(gDisplay->Grab(), "irregularity_generator_not_generated");
  }
  ASSERT_TRUE(generated) << "button at " << uit::ScreenRect(*f->btnGenerate->Widget()).center().x() << ","
                         << uit::ScreenRect(*f->btnGenerate->Widget()).center().y();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->btnAdd->Enabled(); }));
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnAdd->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Generator.ResultProfile.size() == 1; }));
  uit::Settle();
  EXPECT_EQ(f->lvProfiles->Items(0)->Caption(), "Спектр");
  EXPECT_TRUE(f->lvProfiles->Items(0)->Checked());

  const QImage screen = gDisplay->Grab();
  uit::SaveShot(screen, "irregularity_generator_loco_fra3");
  const QImage after = screen.copy(uit::ScreenRect(*f->pResultGraph->Widget()));
  // The resultant graph drew the profile: many more curve pixels than the
  // empty graph had.
  EXPECT_GT(BluePixels(after), BluePixels(before) + 500);
  EXPECT_GT(uit::DifferentPixels(before, after, 40), 0.01);

  // A second row, Z- at multiplier 2: both rows summed in the graph.
  f->rgFRAType->Buttons(1)->Click();
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnGenerate->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return clicks == 2; }, 20000));
  f->edMultiplier->SetText("2");
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnAdd->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Generator.ResultProfile.size() == 2; }));
  EXPECT_EQ(f->lvProfiles->Items(1)->Caption(), "2*Спектр");
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "irregularity_generator_loco_two_rows");

  // Every text of every page fits on the real screen.
  const auto offences = uit::AuditEveryPage(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  delete f;
  PhaseSeedSource = nullptr;
}

TEST(TrackFormScreen, TimeHistoryGeneratorFits) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new TTrackForm(nullptr, vtiNone);
  f->SetLeft(20);
  f->SetTop(20);
  f->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible(); }));
  // Shot once the server shows the window drawn (not black).
  QImage screen;
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] {
    uit::Settle();
    screen = gDisplay->Grab();
    const QImage w = screen.copy(uit::ScreenRect(*f->gbSeparate->Widget()));
    long lit = 0;
    for (int y = 0; y < w.height(); y += 4)
      for (int x = 0; x < w.width(); x += 4) lit += qGray(w.pixel(x, y)) > 128;
    return lit * 16 > long(w.width()) * w.height() / 2;
  }));
  uit::SaveShot(screen, "irregularity_generator_none");
  const auto offences = uit::AuditEveryPage(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  delete f;
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
