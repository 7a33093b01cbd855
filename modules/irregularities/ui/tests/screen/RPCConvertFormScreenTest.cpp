// The conversion window of RPC III files as a person sees and uses it, on
// an X server of the test's own with a window manager: the rows of a built
// file with lbf, in. and deg. channels and of test1.rsp, every text whole,
// and a real right click on a conversion that opens the conversion menu,
// whose first item is then clicked.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QTableWidget>
#include <QTimer>
#include <QWidget>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace uit = zq::ui::testing;
namespace fs = std::filesystem;

// The screen of the program's tests (started by the program's main).
extern uit::TRealDisplay* gDisplay;
extern std::string gWhy;

namespace {

std::string Record(const std::string& Key, const std::string& Value) {
  std::string r(128, '\0');
  std::memcpy(r.data(), Key.data(), std::min<size_t>(Key.size(), 32));
  std::memcpy(r.data() + 32, Value.data(), std::min<size_t>(Value.size(), 96));
  return r;
}

// Three channels of one 256-point frame: a force in lbf, a stroke in in.
// and an angle in deg.
std::string ImperialFile() {
  const std::vector<std::pair<std::string, std::string>> records = {
      {"FORMAT", "BINARY"},           {"NUM_HEADER_BLOCKS", "5"},        {"NUM_PARAMS", "18"},
      {"FILE_TYPE", "TIME_HISTORY"},  {"DATA_TYPE", "SHORT_INTEGER"},    {"DELTA_T", "0.01"},
      {"CHANNELS", "3"},              {"PTS_PER_FRAME", "256"},          {"PTS_PER_GROUP", "256"},
      {"FRAMES", "1"},                {"DESC.CHAN_1", "Front axle force"}, {"UNITS.CHAN_1", "lbf"},
      {"DESC.CHAN_2", "Damper stroke"}, {"UNITS.CHAN_2", "in."},         {"DESC.CHAN_3", "Steering angle"},
      {"UNITS.CHAN_3", "deg."}};
  std::string h;
  for (const auto& [k, v] : records) h += Record(k, v);
  h.resize(5 * 512, '\0');
  return h + std::string(3 * 512, '\0');
}

// Shows the window and waits until the server shows its grid drawn.
QImage ShowDrawn(TRPCConvertForm& F) {
  F.SetLeft(20);
  F.SetTop(20);
  F.Show();
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return F.Widget()->isVisible(); }));
  QImage screen;
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] {
    uit::Settle();
    screen = gDisplay->Grab();
    const QImage w = screen.copy(uit::ScreenRect(*F.sgConversion->Widget()));
    long lit = 0;
    for (int y = 0; y < w.height(); y += 4)
      for (int x = 0; x < w.width(); x += 4) lit += qGray(w.pixel(x, y)) > 128;
    return lit * 16 > long(w.width()) * w.height() / 2;
  }));
  return screen;
}

// Every cell text within its column (the grid's texts are not widgets the
// layout audit sees).
void ExpectCellsFit(TRPCConvertForm& F) {
  auto& g = *F.sgConversion;
  const QFontMetrics m(g.Table()->font());
  for (int row = 0; row < g.RowCount(); ++row)
    for (int col = 0; col < g.ColCount(); ++col)
      EXPECT_LE(m.horizontalAdvance(QString::fromStdString(g.Cells(col, row))) + 6, g.ColWidths(col))
          << g.Cells(col, row);
  int total = 0;
  for (int col = 0; col < g.ColCount(); ++col) total += g.ColWidths(col);
  EXPECT_LE(total, g.CellAreaWidth());
}

TEST(RPCConvertFormScreen, ImperialChannelsAndTheMenuByRealInput) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  const fs::path file = fs::temp_directory_path() / ("zq-rpcscreen-" + std::to_string(::getpid()) + ".rsp");
  std::ofstream(file, std::ios::binary) << ImperialFile();
  TRPCData d(file.string());
  d.ParseHeader();
  ASSERT_EQ(d.ChannelList().size(), 3u);
  auto* f = new TRPCConvertForm(nullptr);
  f->RPCData = &d;
  f->FillRows();
  EXPECT_EQ(f->sgConversion->Cells(1, 1), base::LocalisedStrings(1476));
  EXPECT_EQ(f->sgConversion->Cells(1, 2), base::LocalisedStrings(1477));
  EXPECT_EQ(f->sgConversion->Cells(1, 3), base::LocalisedStrings(1479));
  QImage screen = ShowDrawn(*f);
  uit::SaveShot(screen, "rpc_conversion_imperial");
  ExpectCellsFit(*f);
  const auto offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);

  // A real right click on the stroke's conversion; once the menu shows, a
  // real click on its first item ("no conversion").
  QImage withMenu;
  bool clicked = false;
  auto* poll = new QTimer;
  poll->setInterval(50);
  int polls = 0;
  QObject::connect(poll, &QTimer::timeout, [&] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (++polls > 100) poll->stop();
    if (!menu || !menu->isVisible() || clicked) return;
    poll->stop();
    uit::Settle();
    withMenu = gDisplay->Grab();
    const QRect item = menu->actionGeometry(menu->actions().at(0));
    const QPoint at = menu->mapToGlobal(item.center());
    clicked = gDisplay->Click(at);
  });
  poll->start();
  QTableWidget* t = f->sgConversion->Table();
  const QPoint cell = t->viewport()->mapToGlobal(t->visualRect(t->model()->index(2, 1)).center());
  ASSERT_TRUE(gDisplay->Click(cell, 3));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return d.ChannelList()[1].ConvSIType() == NoConv; }, 8000));
  poll->stop();
  delete poll;
  EXPECT_TRUE(clicked);
  EXPECT_EQ(f->MenuRow, 2);
  EXPECT_EQ(f->sgConversion->Cells(1, 2), base::LocalisedStrings(1474));
  EXPECT_EQ(f->sgConversion->Cells(2, 2), "1");
  if (!withMenu.isNull()) uit::SaveShot(withMenu, "rpc_conversion_menu");
  delete f;
  std::error_code ec;
  fs::remove(file, ec);
}

TEST(RPCConvertFormScreen, TheChannelsOfTest1) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  TRPCData d(std::string(ZQ_SOURCE_DIR) + "/modules/irregularities/tests/data/test1.rsp");
  d.ParseHeader();
  ASSERT_EQ(d.ChannelList().size(), 5u);
  auto* f = new TRPCConvertForm(nullptr);
  f->RPCData = &d;
  f->FillRows();
  EXPECT_EQ(f->sgConversion->Cells(0, 1), "FDO_54xLoc_sh, [N]");
  EXPECT_EQ(f->sgConversion->Cells(0, 5), "D_23magLo, [mm]");
  for (int row = 1; row <= 5; ++row) EXPECT_EQ(f->sgConversion->Cells(1, row), base::LocalisedStrings(1474));
  QImage screen = ShowDrawn(*f);
  uit::SaveShot(screen, "rpc_conversion_test1");
  ExpectCellsFit(*f);
  const auto offences = uit::AuditLayout(*f);
  EXPECT_TRUE(offences.empty()) << uit::DescribeOffences(offences);
  delete f;
}

}  // namespace
