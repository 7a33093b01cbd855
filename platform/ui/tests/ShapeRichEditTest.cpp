// The colour shape (its fill in the picture, its mouse press) and the rich
// edit that keeps the RTF it is given byte for byte.
#include <gtest/gtest.h>

#include <QImage>
#include <QPlainTextEdit>

#include "platform/ui/Forms.h"
#include "platform/ui/RichEdit.h"
#include "platform/ui/Shapes.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(Shape, ItIsFilledWithItsBrushAndReportsAPress) {
  TForm form(nullptr);
  form.SetClientSize(120, 60);
  auto* shape = new TShape(&form);
  shape->SetParent(&form);
  shape->SetBounds(10, 10, 60, 30);
  shape->SetBrushColor(RGBColor(0, 0, 255));
  int presses = 0;
  shape->OnMouseDown = [&](TObject* Sender, TMouseButton, TShiftState, int, int) {
    EXPECT_EQ(Sender, shape);
    ++presses;
  };
  ui::testing::ShowAndActivate(form);
  // The picture holds the shape alone, in its own coordinates: its place at 10, 10 in the form
  // does not shift the pixels read below.
  const QImage picture = shape->Widget()->grab().toImage();
  // The middle of the 60 by 30 shape, well inside the outline.
  EXPECT_EQ(picture.pixelColor(30, 15), QColor(0, 0, 255));
  EXPECT_EQ(picture.pixelColor(0, 0), QColor(0, 0, 0)) << "the pen's outline";
  ui::testing::MouseClick(*shape);
  EXPECT_EQ(presses, 1);
  ui::testing::RenderToPng(form, "shape_blue");
}

TEST(RichEdit, KeepsTheRtfItIsGivenAsItStands) {
  TForm form(nullptr);
  auto* edit = new TRichEdit(&form);
  edit->SetParent(&form);
  const std::string rtf = "{\\rtf1\\ansi \\deff0\r\n{\\fonttbl\r\n{\\f0\\fswiss Times;}}\r\n\\fs18 A {\\u1046?}\\par\r\n}";
  edit->LoadRtf(rtf);
  EXPECT_EQ(edit->Rtf(), rtf);
  edit->SetReadOnly(true);
  edit->SetWordWrap(false);
  // Both settings are read back from the Qt widget, which shows that they reach it.
  EXPECT_TRUE(edit->TextEdit()->isReadOnly());
  EXPECT_EQ(edit->TextEdit()->lineWrapMode(), QPlainTextEdit::NoWrap);
  // Clearing must drop the kept source too, or Rtf() would still return the loaded text.
  edit->Clear();
  EXPECT_TRUE(edit->Rtf().empty());
}
