// The built-in icons: every icon draws at the sizes the tool bars use, the
// theme's colour scheme reaches the picture, image lists and buttons know
// which icon they show, and unknown names are errors that name them.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/ui/Icons.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

namespace {

struct TInk {
  int Opaque = 0;   // pixels with alpha above half
  int Outside = 0;  // pixels with any alpha outside the allowed square
};

// Counts the drawn pixels, and those outside the centred Side × Side square.
TInk InkOf(const QImage& Img, int Side) {
  TInk ink;
  const int x0 = (Img.width() - Side) / 2, y0 = (Img.height() - Side) / 2;
  for (int y = 0; y < Img.height(); ++y)
    for (int x = 0; x < Img.width(); ++x) {
      const int a = qAlpha(Img.pixel(x, y));
      if (a > 127) ++ink.Opaque;
      if (a > 0 && (x < x0 || y < y0 || x >= x0 + Side || y >= y0 + Side)) ++ink.Outside;
    }
  return ink;
}

std::string ReadFile(const std::filesystem::path& P) {
  std::ifstream in(P, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

TEST(Icons, EveryIconDrawsInsideItsSquareAtTheToolBarSizes) {
  const std::vector<std::string> names = IconNames();
  ASSERT_GE(names.size(), 50u);
  struct TSize {
    int Box, Side;  // the picture, the square the design may use
  };
  // Below the design size the icon is scaled into the picture; at or above
  // it, it keeps its own pixel grid, centred.
  for (const TSize s : {TSize{16, 16}, TSize{20, 20}, TSize{24, 22}, TSize{31, 22}}) {
    for (const std::string& name : names) {
      SCOPED_TRACE(name + " at " + std::to_string(s.Box));
      EXPECT_TRUE(IconExists(name));
      const QImage img = IconImage(name, s.Box, s.Box);
      ASSERT_FALSE(img.isNull());
      EXPECT_EQ(img.size(), QSize(s.Box, s.Box));
      const TInk ink = InkOf(img, s.Side);
      // A picture, not a speck (the thinnest designs, the arrows, ink 16
      // pixels of 22 × 22).
      EXPECT_GE(ink.Opaque, 12) << ink.Opaque;
      EXPECT_EQ(ink.Outside, 0);
    }
  }
}

TEST(Icons, TheStandardIconsComeInBothDesignSizesWithTheThemesLicence) {
  const std::filesystem::path dir = std::filesystem::path(ZQ_SOURCE_DIR) / "data/icons/breeze";
  int standard = 0;
  for (const std::string& name : IconNames()) {
    if (name.rfind("kinemorph/", 0) == 0) continue;
    ++standard;
    EXPECT_TRUE(std::filesystem::exists(dir / "16" / (name + ".svg"))) << name;
    EXPECT_TRUE(std::filesystem::exists(dir / "22" / (name + ".svg"))) << name;
  }
  EXPECT_GE(standard, 30);
  EXPECT_NE(ReadFile(dir / "COPYRIGHT").find("License: LGPL-3+"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "LGPL-3").find("GNU LESSER GENERAL PUBLIC LICENSE"), std::string::npos);
  EXPECT_NE(ReadFile(dir / "GPL-3").find("GNU GENERAL PUBLIC LICENSE"), std::string::npos);
}

// The theme's designs colour their shapes through a style sheet class
// (".ColorScheme-Text { color:#232629 }" with fill:currentColor): drawn
// without it they would come out black or not at all.
TEST(Icons, TheThemesTextColourReachesThePicture) {
  const QImage img = IconImage("document-open", 22, 22);
  ASSERT_FALSE(img.isNull());
  int dark = 0, wrong = 0;
  for (int y = 0; y < 22; ++y)
    for (int x = 0; x < 22; ++x) {
      const QRgb p = img.pixel(x, y);
      if (qAlpha(p) < 250) continue;
      ++dark;
      if (std::abs(qRed(p) - 0x23) > 2 || std::abs(qGreen(p) - 0x26) > 2 || std::abs(qBlue(p) - 0x29) > 2) ++wrong;
    }
  EXPECT_GE(dark, 30);
  EXPECT_EQ(wrong, 0);
}

TEST(Icons, UnknownNamesAreNamedInTheError) {
  EXPECT_FALSE(IconExists("no-such-icon"));
  EXPECT_FALSE(IconExists("kinemorph/no-such-icon"));
  EXPECT_TRUE(IconImage("no-such-icon", 16, 16).isNull());
  EXPECT_TRUE(IconImage("edit-copy", 0, 0).isNull());
  TImageList list(nullptr, 16, 16);
  try {
    AddIconPictures(list, {"edit-copy", "no-such-icon"});
    FAIL() << "no error";
  } catch (const EListError& e) {
    EXPECT_NE(std::string(e.what()).find("\"no-such-icon\""), std::string::npos) << e.what();
  }
  EXPECT_THROW(SetListIcons(list, {"", "", "", "edit-copy"}), EListError);  // a gap past the end
  TSpeedButton button(nullptr);
  EXPECT_THROW(button.SetIconName("no-such-icon"), EListError);
  EXPECT_EQ(button.IconName(), "");
}

TEST(Icons, AnImageListKnowsWhichPicturesAreIcons) {
  TImageList list(nullptr, 24, 24);
  TBitmap tile(24, 24);
  for (int i = 0; i < 4; ++i) list.Add(tile);
  // The table: pictures 1 and 3 become icons, 0 and 2 stay, 4 is appended.
  SetListIcons(list, {"", "edit-copy", "", "kinemorph/body", "zoom-in"});
  ASSERT_EQ(list.Count(), 5);
  const char* expected[] = {"", "edit-copy", "", "kinemorph/body", "zoom-in"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(list.IconName(i), expected[i]) << i;
  EXPECT_EQ(list.Image(3), IconImage("kinemorph/body", 24, 24));
  EXPECT_EQ(list.IconName(-1), "");
  EXPECT_EQ(list.IconName(5), "");
  // Names follow their pictures when one is removed or replaced.
  list.Delete(0);
  EXPECT_EQ(list.IconName(0), "edit-copy");
  EXPECT_EQ(list.IconName(2), "kinemorph/body");
  list.Replace(0, tile);
  EXPECT_EQ(list.IconName(0), "");
  list.SetSize(16, 16);
  EXPECT_EQ(list.Count(), 0);
  AddIconPictures(list, {"list-add", "list-remove"});
  EXPECT_EQ(list.IconName(1), "list-remove");
}

TEST(Icons, ButtonsShowTheIconOfTheirPictureInsteadOfTheirCaption) {
  TImageList list(nullptr, 24, 24);
  list.Add(TBitmap(24, 24));
  AddIconPictures(list, {"edit-undo"});
  TToolBar bar(nullptr);
  bar.SetImages(&list);
  TToolButton* tile = bar.AddToolButton("a", "A", tbsButton, 0);
  TToolButton* undo = bar.AddToolButton("b", "B", tbsButton, 1);
  EXPECT_EQ(tile->IconName(), "");
  EXPECT_EQ(undo->IconName(), "edit-undo");
  EXPECT_FALSE(undo->Button()->icon().isNull());
  // A button with a sign for a caption gets its icon by name; the caption
  // stays for whoever reads it, the picture is what shows.
  TSpeedButton sign(nullptr);
  sign.SetCaption("S");
  sign.SetIconName("document-save");
  EXPECT_EQ(sign.IconName(), "document-save");
  EXPECT_EQ(sign.Button()->iconSize(), QSize(16, 16));
  EXPECT_EQ(sign.Button()->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
            IconImage("document-save", 16, 16));
  // Another picture than an icon clears the name.
  sign.SetGlyph(TBitmap(16, 16));
  EXPECT_EQ(sign.IconName(), "");
}

// Every icon at 16 and 24 pixels with its name, for a person to look at.
TEST(Icons, PictureOfEveryIcon) {
  const std::vector<std::string> names = IconNames();
  const int perRow = 4, cellW = 260, cellH = 34;
  QImage sheet(perRow * cellW, int((names.size() + perRow - 1) / perRow) * cellH, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  QPainter p(&sheet);
  for (size_t i = 0; i < names.size(); ++i) {
    const int x = int(i % perRow) * cellW, y = int(i / perRow) * cellH;
    p.drawImage(x + 4, y + 9, IconImage(names[i], 16, 16));
    p.drawImage(x + 26, y + 5, IconImage(names[i], 24, 24));
    p.drawText(x + 56, y + 22, QString::fromStdString(names[i]));
  }
  p.end();
  const std::string path = zq::ui::testing::ShotsDirectory() + "/icons.png";
  EXPECT_TRUE(sheet.save(QString::fromStdString(path)));
}
