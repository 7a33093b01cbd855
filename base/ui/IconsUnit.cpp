#include "base/ui/IconsUnit.h"

#include <QImage>
#include <QPainter>

namespace zq::base {

using namespace ui;

TIconsDataModule* IconsDataModule = nullptr;

namespace {
// The program's own pictures: each image of a list is a distinct small
// tile (hue by index, the index written on it where the size allows), drawn
// colourless, colourful or greyed as the list asks. Windows refer to the
// images by index only.
enum TLook { lkColourful, lkColourless, lkDisabled };

TImageList* MakeList(TIconsDataModule* Owner, const char* Name, int Size, int Count, bool Depth32, TLook Look,
                     bool Transparent) {
  auto* list = new TImageList(Owner, Size, Size);
  list->SetName(Name);
  list->ColorDepth = Depth32 ? cd32Bit : cdDefault;
  list->DrawingStyle = Transparent ? dsTransparent : dsNormal;
  for (int i = 0; i < Count; ++i) {
    TBitmap b;
    b.SetSize(Size, Size);
    QImage img(Size, Size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor c = QColor::fromHsv((i * 47) % 360, Look == lkColourful ? 190 : 40, Look == lkDisabled ? 190 : 150);
    p.setBrush(c);
    p.setPen(c.darker(140));
    const int m = Size / 8;
    p.drawRoundedRect(QRectF(m, m, Size - 2 * m - 1, Size - 2 * m - 1), Size / 5.0, Size / 5.0);
    if (Size >= 16) {
      QFont f("DejaVu Sans");
      f.setPixelSize(Size >= 24 ? 10 : 7);
      p.setFont(f);
      p.setPen(Look == lkDisabled ? QColor(230, 230, 230) : QColor(Qt::white));
      p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::number(i));
    }
    p.end();
    b.Image() = img;
    list->Add(b);
  }
  return list;
}
}  // namespace

TIconsDataModule::TIconsDataModule(TComponent* Owner) : TDataModule(Owner) {
  SetName("IconsDataModule");
  IconsList = MakeList(this, "IconsList", 16, 26, false, lkColourful, false);
  MenuIconsList = MakeList(this, "MenuIconsList", 16, 58, false, lkColourful, false);
  AWindowBtnList = MakeList(this, "AWindowBtnList", 19, 47, true, lkColourful, false);
  GeneralList = MakeList(this, "GeneralList", 16, 11, false, lkColourful, false);
  InpWizardList_Old = MakeList(this, "InpWizardList_Old", 16, 44, false, lkColourful, false);
  InputMainMenuList_Old = MakeList(this, "InputMainMenuList_Old", 16, 210, true, lkColourful, false);
  ColorsList = MakeList(this, "ColorsList", 16, 16, false, lkColourful, false);
  SaveAnimationColorlessList = MakeList(this, "SaveAnimationColorlessList", 16, 3, true, lkColourless, false);
  ilIconsAnimationWindowColorless = MakeList(this, "ilIconsAnimationWindowColorless", 24, 35, true, lkColourless, true);
  ilIconsAnimationWindowColorfull = MakeList(this, "ilIconsAnimationWindowColorfull", 24, 35, true, lkColourful, true);
  ilAnimationWindowLabeledIcons = MakeList(this, "ilAnimationWindowLabeledIcons", 16, 14, false, lkColourful, false);
  ilSaveAnimationColorlessList = MakeList(this, "ilSaveAnimationColorlessList", 16, 3, true, lkColourless, false);
  ilIconsCurveEditor16x16 = MakeList(this, "ilIconsCurveEditor16x16", 16, 7, true, lkColourful, false);
  ilIconsGraphWindowColorless = MakeList(this, "ilIconsGraphWindowColorless", 24, 11, true, lkColourless, false);
  ilGeneralColorless = MakeList(this, "ilGeneralColorless", 24, 135, true, lkColourless, true);
  ilGeneralColorfull = MakeList(this, "ilGeneralColorfull", 24, 135, true, lkColourful, true);
  ilGeneralDisabled = MakeList(this, "ilGeneralDisabled", 24, 135, true, lkDisabled, true);
  imDrillingColorfull = MakeList(this, "imDrillingColorfull", 16, 10, false, lkColourful, false);
  InpWizardList = MakeList(this, "InpWizardList", 16, 44, true, lkColourful, true);
  InputMainMenuList = MakeList(this, "InputMainMenuList", 16, 214, true, lkColourful, true);
  imIntgrForm = MakeList(this, "imIntgrForm", 16, 64, true, lkColourful, true);
  ilGeneralColorless16x16 = MakeList(this, "ilGeneralColorless16x16", 16, 15, true, lkColourless, true);
  ilGeneralColorfull16x16 = MakeList(this, "ilGeneralColorfull16x16", 16, 15, true, lkColourful, true);
  NewAnimationWindowColorfullList = MakeList(this, "NewAnimationWindowColorfullList", 24, 41, true, lkColourful, true);
  NewAnimationWindowColorlessList = MakeList(this, "NewAnimationWindowColorlessList", 24, 41, true, lkColourless, true);
  DataModuleCreate(this);
}

TIconsDataModule::~TIconsDataModule() {
  if (IconsDataModule == this) IconsDataModule = nullptr;
}

}  // namespace zq::base
