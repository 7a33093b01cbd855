// The conversion window of RPC III files as a person uses it: the rows with
// the conversions their unit texts name, the conversion menu by a right or a
// double click on a conversion, the typed multiplier of a user conversion,
// and the three answers "Загрузить" (converted), "Загрузить" unchecked (the
// file's units) and "Закрыть" (nothing loaded), through the import.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTableWidget>
#include <QTimer>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "modules/irregularities/RPCData.h"
#include "modules/irregularities/ui/RPCConvertForm.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ValuesImport.h"

using namespace zq;
using namespace zq::modules::irregularities;
namespace t = zq::ui::testing;
namespace fs = std::filesystem;

namespace {

// Expected titles, captions and conversion names are looked up by number, so the checks hold
// whichever text the string table gives.
std::string Str(int N) { return base::LocalisedStrings(N); }

// A reader holding channels of the given descriptions and unit texts, as
// after its header was read.
TRPCData Channels(const std::vector<std::pair<std::string, std::string>>& DescUnits) {
  // Only the texts are filled in. Conversions are not set here, so what the tests later find in a
  // channel comes from the form or from the test itself.
  TRPCData d;
  for (const auto& [desc, unit] : DescUnits) {
    TRPCChannel c;
    c.Description = desc;
    c.UnitDescription = unit;
    d.ChannelList().push_back(c);
  }
  // The count is a field apart from the list and has to be set to match it by hand.
  d.ChannelCount = int(DescUnits.size());
  return d;
}

// Chooses item Index of the popup menu that opens next (it runs its own
// loop, so the choice is queued before the click that opens it).
void ChooseInNextMenu(int Index, bool* Opened) {
  // The zero timer fires as soon as an event loop runs, normally the menu's own. Opened is kept as
  // a bare pointer, so the caller's flag must still exist when the timer fires, even if no menu
  // came up.
  QTimer::singleShot(0, [Index, Opened] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    // With no popup active the flag is left alone, so a caller that starts it at false reads that
    // as "no menu opened".
    if (!menu) return;
    *Opened = true;
    const auto actions = menu->actions();
    // An index outside the menu triggers nothing, yet the menu counts as opened and is still
    // closed below.
    if (Index >= 0 && Index < actions.size()) actions[Index]->trigger();
    // Triggering an action from code does not close a popup. Without this the menu's loop would go
    // on and the click that opened it would not return.
    menu->close();
  });
}

// Column comes first here, as in Cells, while the Qt model index wants the row first. The point is
// in the viewport's coordinates, which is why SendMouse delivers to the viewport and not to the
// table.
QPoint CellCentre(ui::TStringGrid& Grid, int ACol, int ARow) {
  QTableWidget* t = Grid.Table();
  return t->visualRect(t->model()->index(ARow, ACol)).center();
}

void SendMouse(ui::TStringGrid& Grid, QEvent::Type Type, Qt::MouseButton Button, QPoint At) {
  QWidget* v = Grid.Table()->viewport();
  // The buttons argument is the state after the event: the pressed button is held on a press or a
  // double click, and none is held on a release.
  QMouseEvent e(Type, QPointF(At), QPointF(v->mapToGlobal(At)), Button,
                Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Button), Qt::NoModifier);
  // sendEvent is synchronous: a menu opened by the event has run and closed before this returns.
  QApplication::sendEvent(v, &e);
}

void RightClick(ui::TStringGrid& Grid, int ACol, int ARow) {
  const QPoint p = CellCentre(Grid, ACol, ARow);
  SendMouse(Grid, QEvent::MouseButtonPress, Qt::RightButton, p);
  SendMouse(Grid, QEvent::MouseButtonRelease, Qt::RightButton, p);
}

// Sends the sequence Qt produces for a real double click: press, release, double click, release.
// The first pair is an ordinary left click, so the cell gets that too.
void DoubleClick(ui::TStringGrid& Grid, int ACol, int ARow) {
  const QPoint p = CellCentre(Grid, ACol, ARow);
  SendMouse(Grid, QEvent::MouseButtonPress, Qt::LeftButton, p);
  SendMouse(Grid, QEvent::MouseButtonRelease, Qt::LeftButton, p);
  SendMouse(Grid, QEvent::MouseButtonDblClick, Qt::LeftButton, p);
  SendMouse(Grid, QEvent::MouseButtonRelease, Qt::LeftButton, p);
}

TEST(RPCConvertForm, TitlesMenuAndRowsOfLbfAndInChannels) {
  TRPCData d = Channels({{"Left", "lbf"}, {"Stroke", "in"}});
  TRPCConvertForm form(nullptr);
  EXPECT_EQ(form.Caption(), "Преобразование в систему СИ");
  EXPECT_EQ(form.sgConversion->Cells(0, 0), Str(1471));
  EXPECT_EQ(form.sgConversion->Cells(1, 0), Str(1472));
  EXPECT_EQ(form.sgConversion->Cells(2, 0), Str(1473));
  EXPECT_EQ(form.sgConversion->FixedRows(), 1);
  EXPECT_EQ(form.sgConversion->FixedCols(), 0);
  EXPECT_TRUE(form.sgConversion->Options().Contains(ui::goColSizing));
  EXPECT_FALSE(form.sgConversion->Options().Contains(ui::goEditing));
  EXPECT_TRUE(form.cbUseConvertion->Checked());
  EXPECT_EQ(form.cbUseConvertion->Caption(), "Конвертировать при загрузке");
  EXPECT_EQ(form.btnOK->Caption(), "Загрузить");
  EXPECT_TRUE(form.btnOK->Default);
  EXPECT_EQ(form.btnClose->Caption(), "Закрыть");
  EXPECT_TRUE(form.btnClose->Cancel);
  // Row 0 is the title row, so at the start no channel is chosen for the menu.
  EXPECT_EQ(form.MenuRow, 0);
  ASSERT_EQ(form.pmConversion->Items()->Count(), 6);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(form.pmConversion->Items()->Items(k)->Caption(), Str(1474 + k)) << k;
    // The tag equals the item's position, and the caption is string 1474 plus that position: item
    // 2 shows string 1476, the name the grid gives to LBFtoN.
    EXPECT_EQ(form.pmConversion->Items()->Items(k)->Tag, k);
  }

  // The form works on the test's own reader through this pointer, so its changes are checked
  // directly in d. The pointer has to be set before FillRows.
  form.RPCData = &d;
  form.FillRows();
  // One title row plus two channels: grid row r shows channel r - 1.
  ASSERT_EQ(form.sgConversion->RowCount(), 3);
  EXPECT_EQ(form.sgConversion->Cells(0, 1), "Left, [lbf]");
  EXPECT_EQ(form.sgConversion->Cells(0, 2), "Stroke, [in]");
  EXPECT_EQ(form.sgConversion->Cells(1, 1), Str(1476));
  EXPECT_EQ(form.sgConversion->Cells(1, 2), Str(1477));
  EXPECT_EQ(form.sgConversion->Cells(2, 1), "4.448222");
  EXPECT_EQ(form.sgConversion->Cells(2, 2), "0.0254");
  EXPECT_EQ(d.ChannelList()[0].ConvSIType(), LBFtoN);
  EXPECT_EQ(d.ChannelList()[1].ConvSIType(), INCtoM);

  // The first menu item for the first row: no conversion.
  t::ShowAndActivate(form);
  bool opened = false;
  // Has to come before the click, because RightClick returns only after the menu is gone.
  ChooseInNextMenu(0, &opened);
  RightClick(*form.sgConversion, 1, 1);
  EXPECT_TRUE(opened);
  EXPECT_EQ(form.MenuRow, 1);
  EXPECT_EQ(form.sgConversion->Cells(1, 1), Str(1474));
  EXPECT_EQ(form.sgConversion->Cells(2, 1), "1");
  EXPECT_EQ(d.ChannelList()[0].ConvSIType(), NoConv);
  EXPECT_EQ(d.ChannelList()[0].SIMultiplier, 1.0);
  // The other row is left as it was.
  EXPECT_EQ(form.sgConversion->Cells(1, 2), Str(1477));
  EXPECT_EQ(d.ChannelList()[1].SIMultiplier, 0.0254);
}

TEST(RPCConvertForm, TheMenuOpensOnConversionCellsOnly) {
  TRPCData d = Channels({{"Angle", "deg."}, {"Force", "N"}});
  TRPCConvertForm form(nullptr);
  form.RPCData = &d;
  form.FillRows();
  t::ShowAndActivate(form);
  EXPECT_EQ(form.sgConversion->Cells(1, 1), Str(1479));
  // Pi / 180, degrees to radians, in fifteen significant digits.
  EXPECT_EQ(form.sgConversion->Cells(2, 1), "0.0174532925199433");

  struct TCase {
    const char* Name;
    bool Double;
    int Col, Row;
    bool Opens;
  };
  const TCase cases[] = {
      {"right click on a conversion", false, 1, 2, true},
      {"double click on a conversion", true, 1, 2, true},
      {"right click on a channel", false, 0, 2, false},
      {"right click on a multiplier", false, 2, 2, false},
      {"right click on the title", false, 1, 0, false},
      {"double click on the title", true, 1, 0, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Every round starts from no conversion, so LBFtoN afterwards can only come from this round's
    // menu and not from the one before.
    d.ChannelList()[1].SetConvSIType(NoConv);
    bool opened = false;
    // Item 2: pound-force to newton.
    ChooseInNextMenu(2, &opened);
    if (c.Double)
      DoubleClick(*form.sgConversion, c.Col, c.Row);
    else
      RightClick(*form.sgConversion, c.Col, c.Row);
    // Where no menu opened, the queued choice is still waiting and points at this round's flag. It
    // has to run now, or it could fire in the next round and pick from the wrong menu.
    t::Settle();
    EXPECT_EQ(opened, c.Opens);
    EXPECT_EQ(d.ChannelList()[1].ConvSIType(), c.Opens ? LBFtoN : NoConv);
    if (c.Opens) {
      EXPECT_EQ(form.MenuRow, 2);
      EXPECT_EQ(form.sgConversion->Cells(1, 2), Str(1476));
      EXPECT_EQ(form.sgConversion->Cells(2, 2), "4.448222");
      // The unit follows the chosen conversion: pounds-force become newtons.
      EXPECT_EQ(d.ChannelList()[1].SIUnit, "N");
    }
  }
}

TEST(RPCConvertForm, OnlyAUserConversionsMultiplierIsTyped) {
  TRPCData d = Channels({{"Left", "lbf"}, {"Right", "lbf"}});
  TRPCConvertForm form(nullptr);
  form.RPCData = &d;
  form.FillRows();
  t::ShowAndActivate(form);
  auto& g = *form.sgConversion;

  // A detected conversion's multiplier is not editable.
  ASSERT_TRUE(g.FocusCell(2, 1));
  // The grid's editing option changes with the focused cell, so it is read after each move of the
  // focus.
  EXPECT_FALSE(g.Options().Contains(ui::goEditing));
  g.SetEditorMode(true);
  EXPECT_FALSE(g.EditorMode());

  // Stands in for a click in the menu: the handler applies the conversion to the row in MenuRow,
  // here row 2, which is channel 1.
  form.MenuRow = 2;
  form.ConversionItemClick(UserConv);
  EXPECT_EQ(g.Cells(1, 2), Str(1475));
  // A user conversion starts at multiplier 1, replacing the 4.448222 detected for lbf.
  EXPECT_EQ(g.Cells(2, 2), "1");
  EXPECT_EQ(d.ChannelList()[1].SIUnit, "*");
  ASSERT_TRUE(g.FocusCell(2, 2));
  EXPECT_TRUE(g.Options().Contains(ui::goEditing));
  g.TypeIntoEditor("2.5");
  // Leaving the editor is what carries the typed text into the channel.
  g.SetEditorMode(false);
  EXPECT_EQ(d.ChannelList()[1].SIMultiplier, 2.5);
  EXPECT_EQ(d.ChannelList()[1].ConvSIType(), UserConv);
  // The first row keeps its conversion; moving there switches editing off.
  ASSERT_TRUE(g.FocusCell(2, 1));
  EXPECT_FALSE(g.Options().Contains(ui::goEditing));
  EXPECT_EQ(d.ChannelList()[0].SIMultiplier, 4.448222);
}

TEST(RPCConvertForm, AWrongMultiplierIsReportedOnceAndKept) {
  TRPCData d = Channels({{"Left", "lbf"}});
  TRPCConvertForm form(nullptr);
  form.RPCData = &d;
  form.FillRows();
  t::ShowAndActivate(form);
  auto& g = *form.sgConversion;
  form.MenuRow = 1;
  form.ConversionItemClick(UserConv);
  ASSERT_TRUE(g.FocusCell(2, 1));
  g.TypeIntoEditor("3");
  g.SetEditorMode(false);
  // A good value other than the starting 1 goes in first, so that the check after the wrong text
  // shows the last accepted multiplier was kept, not a default.
  ASSERT_EQ(d.ChannelList()[0].SIMultiplier, 3.0);

  ui::TScriptedResponder r;
  g.TypeIntoEditor("2,5x");
  g.SetEditorMode(false);
  ASSERT_EQ(r.Messages.size(), 1u);
  // The message quotes the text as typed.
  EXPECT_NE(r.Messages[0].Text.find("2,5x"), std::string::npos) << r.Messages[0].Text;
  EXPECT_EQ(d.ChannelList()[0].SIMultiplier, 3.0);
  // Back in the cell to mend the text.
  EXPECT_TRUE(g.EditorMode());
  // Repaints ask nothing more.
  for (int i = 0; i < 5; ++i) {
    g.Table()->viewport()->repaint();
    form.Widget()->repaint();
    t::Settle();
  }
  EXPECT_EQ(r.Messages.size(), 1u);
  // "Загрузить" with the wrong text still there does not close the window.
  form.btnOKClick();
  EXPECT_EQ(form.ModalResult(), 0);
  // The button tries the open editor's text again, which brings the second message.
  EXPECT_EQ(r.Messages.size(), 2u);
  g.TypeIntoEditor("0.5");
  // The editor is still open here: the button itself takes over the typed 0.5 before it closes the
  // window.
  form.btnOKClick();
  EXPECT_EQ(form.ModalResult(), ui::mrOk);
  EXPECT_EQ(d.ChannelList()[0].SIMultiplier, 0.5);
}

// ---- the answers through the import

struct TSink : results::TValuesSink {
  // Variables stay in the order they arrive, so Vars[0] is "Left" and Vars[1] is "Gap".
  std::vector<results::TStaticGraphVar> Vars;
  void AddVariable(results::TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
};

// One header record of 128 bytes: 32 for the key, 96 for the value, the rest zeros. Longer texts
// are cut to fit.
std::string Record(const std::string& Key, const std::string& Value) {
  std::string r(128, '\0');
  std::memcpy(r.data(), Key.data(), std::min<size_t>(Key.size(), 32));
  std::memcpy(r.data() + 32, Value.data(), std::min<size_t>(Value.size(), 96));
  return r;
}

std::string Block(int V) {
  std::string b(512, '\0');
  // Goes through the signed 16-bit type to its unsigned bit pattern, then is stored low byte
  // first: -20 is 0xFFEC and is written as EC FF.
  const auto u = static_cast<uint16_t>(static_cast<int16_t>(V));
  for (int j = 0; j < 256; ++j) {
    b[2 * j] = char(u & 0xFF);
    b[2 * j + 1] = char(u >> 8);
  }
  return b;
}

// Two channels of one 256-point frame: "Left" in lbf with scale 0.5, every
// sample 100; "Gap" in mm, every sample -20.
std::string TwoChannelFile() {
  // NUM_PARAMS must equal the number of records here, 15. They take 15 * 128 = 1920 bytes of the 4
  // * 512 = 2048 that NUM_HEADER_BLOCKS announces. One more record fits; beyond that the resize
  // below would cut the header, so the block count has to grow with it.
  const std::vector<std::pair<std::string, std::string>> records = {
      {"FORMAT", "BINARY"},        {"NUM_HEADER_BLOCKS", "4"}, {"NUM_PARAMS", "15"},
      {"FILE_TYPE", "TIME_HISTORY"}, {"DATA_TYPE", "SHORT_INTEGER"}, {"DELTA_T", "0.01"},
      {"CHANNELS", "2"},           {"PTS_PER_FRAME", "256"},   {"PTS_PER_GROUP", "256"},
      {"FRAMES", "1"},             {"DESC.CHAN_1", "Left"},    {"UNITS.CHAN_1", "lbf"},
      {"SCALE.CHAN_1", "0.5"},     {"DESC.CHAN_2", "Gap"},     {"UNITS.CHAN_2", "mm"}};
  std::string h;
  for (const auto& [k, v] : records) h += Record(k, v);
  h.resize(4 * 512, '\0');
  // The data follow the header channel by channel, one 512-byte block of 256 samples each.
  return h + Block(100) + Block(-20);
}

class RPCConvertImport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folder.
    Dir = fs::temp_directory_path() / ("zq-rpcform-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    File = (Dir / "two.rsp").string();
    std::ofstream(File, std::ios::binary) << TwoChannelFile();
    InstallRPCReader();
    InstallRPCConversionWindow();
  }
  void TearDown() override {
    // Both hooks are global to the program, so they are emptied lest they reach later tests.
    results::RPCReaderFactory = nullptr;
    results::RPCConversionQuestion = nullptr;
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  fs::path Dir;
  std::string File;
};

TEST_F(RPCConvertImport, TheThreeAnswers) {
  struct TCase {
    const char* Name;
    bool Uncheck;
    bool Close;
    bool Loaded;
    double Left;  // every value of the first channel
  };
  const TCase cases[] = {
      {"Загрузить: converted", false, false, true, 100 * 0.5 * 4.448222},
      {"unchecked, Загрузить: the file's units", true, false, true, 100 * 0.5},
      {"Закрыть: nothing", false, true, false, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ui::TScriptedResponder r;
    std::vector<std::string> rows;
    // Runs while the import waits on the modal window. The rows are copied before a button is
    // clicked, since the click ends the dialog.
    r.OnModalForm([&](ui::TCustomForm& Form) {
      auto& f = dynamic_cast<TRPCConvertForm&>(Form);
      for (int row = 1; row < f.sgConversion->RowCount(); ++row)
        rows.push_back(f.sgConversion->Cells(0, row) + " | " + f.sgConversion->Cells(1, row) + " | " +
                       f.sgConversion->Cells(2, row));
      // The box starts checked, so one click clears it.
      if (c.Uncheck) f.cbUseConvertion->Click();
      if (c.Close)
        f.btnClose->Click();
      else
        f.btnOK->Click();
    });
    TSink sink;
    const bool read = results::DoReadRPCFile(sink, File, results::RPCConversionQuestion);
    ASSERT_EQ(r.ModalCaptions.size(), 1u);
    EXPECT_EQ(r.ModalCaptions[0], "Преобразование в систему СИ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "Left, [lbf] | " + Str(1476) + " | 4.448222");
    EXPECT_EQ(rows[1], "Gap, [mm] | " + Str(1474) + " | 1");
    EXPECT_EQ(read, c.Loaded);
    if (!c.Loaded) {
      EXPECT_TRUE(sink.Vars.empty());
      continue;
    }
    ASSERT_EQ(sink.Vars.size(), 2u);
    ASSERT_EQ(sink.Vars[0].Y.size(), 256u);
    ASSERT_EQ(sink.Vars[1].Y.size(), 256u);
    // 222.4111 when converted, 50 in the file's units. The tolerance leaves room for
    // single-precision rounding.
    EXPECT_NEAR(sink.Vars[0].Y.front(), c.Left, 1e-4);
    EXPECT_NEAR(sink.Vars[0].Y.back(), c.Left, 1e-4);
    // Millimetres get no conversion and multiplier 1, so this channel reads -20 in both loaded
    // cases.
    EXPECT_NEAR(sink.Vars[1].Y.front(), -20.0, 1e-6);
    // The last of 256 points lies 255 steps of 0.01 from the first, which is at zero.
    EXPECT_NEAR(sink.Vars[0].X[255], 2.55, 1e-5);
  }
}

}  // namespace
