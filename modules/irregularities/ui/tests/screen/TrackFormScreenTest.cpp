// The irregularity generator as a person uses it: the window on an X server
// of the test's own with a window manager, FRA class 3 chosen, "Сформировать"
// and "Добавить" clicked with real input, and the screen read back through
// the X server: the resultant graph draws its curve and every text fits.

#include <gtest/gtest.h>

#include <QImage>
#include <QMenu>
#include <QTimer>
#include <QTreeWidget>
#include <QWidget>

#include <string>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "modules/irregularities/ui/TrackForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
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

TEST(TrackFormScreen, ResultantPopupWithRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new TTrackForm(nullptr, vtiLoco);
  f->SetBounds(20, 20, 1040, 760);
  f->Show();
  uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }, 3000);
  ASSERT_TRUE(f->Widget()->isVisible());
  // Two rows of 1 mm and 2 mm from the formula page.
  f->SetActivePage(tpFormula);
  for (const char* c : {"1", "2"}) {
    f->edFormula->SetText(c);
    f->GenerateFormula();
    ASSERT_TRUE(f->AddToResult(true));
  }
  uit::Settle();
  ASSERT_EQ(f->lvProfiles->ItemCount(), 2);

  // A right click on the first row opens the popup; while it is open the
  // screen is taken and "Скрыть все" clicked as a person would.
  QMenu* menu = f->PopupMenu1->QtMenu();
  bool seen = false, clearEnabled = false, estimateVisible = true;
  QTimer poll;
  poll.setInterval(100);
  int ticks = 0;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (++ticks > 100) {  // ten seconds: give up and close it
      menu->close();
      return;
    }
    if (seen || !menu->isVisible()) return;
    seen = true;
    uit::Settle();
    uit::SaveShot(gDisplay->Grab(), "irregularity_generator_result_popup");
    clearEnabled = f->miClear->QtAction()->isEnabled();
    estimateVisible = f->miEstimate->QtAction()->isVisible();
    const QRect row = menu->actionGeometry(f->miHideAll->QtAction());
    gDisplay->Click(uit::ScreenRect(*menu).topLeft() + row.center());
  });
  poll.start();
  QTreeWidget* tree = f->lvProfiles->Tree();
  const QRect item = tree->visualItemRect(f->lvProfiles->Items(0)->QtItem());
  const QPoint at = uit::ScreenRect(*tree->viewport()).topLeft() + item.center() + QPoint(40, 0);
  ASSERT_TRUE(gDisplay->Click(at, 3));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return seen && !menu->isVisible(); }, 10000));
  poll.stop();
  ASSERT_TRUE(seen) << "the popup did not open";
  // With rows in the list "Очистить" is on; the estimate stays hidden.
  EXPECT_TRUE(clearEnabled);
  EXPECT_FALSE(estimateVisible);
  // "Скрыть все" unchecked both rows: the resultant is zero.
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !f->lvProfiles->Items(0)->Checked(); }, 3000));
  EXPECT_FALSE(f->lvProfiles->Items(1)->Checked());
  EXPECT_FALSE(f->Generator.ResultProfile[0]->Realization.Visible);
  EXPECT_FALSE(f->Generator.ResultProfile[1]->Realization.Visible);
  delete f;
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

TEST(TrackFormScreen, TimeHistoryGeneratorWithGeneratedPointsSpectrum) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  uint32_t seed = 11;
  PhaseSeedSource = [seed]() mutable { return seed++; };
  auto* f = new TTrackForm(nullptr, vtiNone);
  f->SetLeft(20);
  f->SetTop(20);
  f->Show();
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible(); }));
  ASSERT_EQ(f->SpectrumType(), scPoints);
  uit::Settle();
  const QImage before = gDisplay->Grab().copy(uit::ScreenRect(*f->pGraph->Widget()));
  // A flat spectrum of three points, then "Сформировать" clicked.
  f->Generator.SpectrumProfile.Clear();
  for (double w : {0.1, 1.0, 6.0}) f->Generator.SpectrumProfile.Add(new curves::TLine(w, 1e-6));
  f->seHarmonics1->SetValue(300);
  f->SetNHarmonics1(300);
  ASSERT_TRUE(gDisplay->Click(uit::ScreenRect(*f->btnGenerate->Widget()).center()));
  ASSERT_TRUE(uit::TRealDisplay::WaitFor([&] { return !f->Generator.Pages[tpSpectrum].Track.empty(); }, 20000));
  uit::Settle();
  const QImage screen = gDisplay->Grab();
  uit::SaveShot(screen, "irregularity_generator_none_points_spectrum");
  // The separate graph drew the realization.
  const QImage after = screen.copy(uit::ScreenRect(*f->pGraph->Widget()));
  EXPECT_GT(BluePixels(after), BluePixels(before) + 500);
  EXPECT_TRUE(f->btnAdd->Enabled());
  delete f;
  PhaseSeedSource = nullptr;
}

// Types Text into the edit as a person does (click, select all, type) and
// leaves it with Key.
bool TypeInto(ui::TEdit& E, const std::string& Text, const std::string& Key) {
  if (!gDisplay->Click(uit::ScreenRect(*E.Widget()).center())) return false;
  if (!uit::TRealDisplay::WaitFor([&] { return E.Widget()->hasFocus(); }, 3000)) return false;
  return gDisplay->Key("ctrl+a") && gDisplay->XDoTool({"type", "--delay", "30", Text}) && gDisplay->Key(Key);
}

TEST(TrackFormScreen, StartFinishAndStepEditsTypedByHand) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  auto* f = new TTrackForm(nullptr, vtiLoco);
  f->SetBounds(20, 20, 1040, 760);
  f->Show();
  uit::TRealDisplay::WaitFor([&] { return f->Widget()->isVisible() && f->Widget()->isActiveWindow(); }, 3000);
  f->SetActivePage(tpFormula);
  f->edFormula->SetText("1");
  f->GenerateFormula();
  uit::Settle();
  auto& page = f->Generator.Pages[tpFormula];
  ASSERT_EQ(page.Track.size(), 5000u);
  // Half a step typed into the start changes nothing.
  ASSERT_TRUE(TypeInto(*f->edStart, "0.05", "Tab"));
  uit::TRealDisplay::WaitFor([&] { return !f->edStart->Widget()->hasFocus(); }, 3000);
  uit::Settle();
  EXPECT_DOUBLE_EQ(page.Start, 0);
  EXPECT_EQ(page.Track.size(), 5000u);
  // 100 and Enter: 100 … 500 m at 0.1, 4000 samples.
  ASSERT_TRUE(TypeInto(*f->edStart, "100", "Return"));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return page.Track.size() == 4000u; }, 5000));
  // A finish below the start becomes start + 500.
  ASSERT_TRUE(TypeInto(*f->edFinish, "50", "Return"));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return f->edFinish->Text() == "600"; }, 5000)) << f->edFinish->Text();
  EXPECT_DOUBLE_EQ(page.Finish, 600);
  delete f;

  // The time history generator's step: 0.5 reads 0.2 once left.
  auto* t = new TTrackForm(nullptr, vtiNone);
  t->SetLeft(20);
  t->SetTop(20);
  t->Show();
  uit::TRealDisplay::WaitFor([&] { return t->Widget()->isVisible() && t->Widget()->isActiveWindow(); }, 3000);
  uit::Settle();
  ASSERT_TRUE(TypeInto(*t->edStep, "0.5", "Tab"));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return t->edStep->Text() == "0.2"; }, 5000)) << t->edStep->Text();
  delete t;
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
