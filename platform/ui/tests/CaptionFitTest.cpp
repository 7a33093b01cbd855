// Buttons, check boxes, radio buttons and tool bar buttons are never
// narrower than their caption: the caption's width by the font's metrics
// fits the content rectangle the style gives the control, whatever width
// the form's design asked for, and a caption that fits keeps the design's
// width.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <functional>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

using namespace zq;
using namespace zq::ui;

namespace {

// The width the style leaves for the caption of a button of the given
// width, and the width the caption needs by the font's metrics.
struct TFit {
  int Room = 0;
  int Needed = 0;
};

TFit MeasureFit(QAbstractButton* b, const QString& shown) {
  QStyle* st = b->style();
  TFit f;
  f.Needed = b->fontMetrics().horizontalAdvance(shown);
  if (qobject_cast<QCheckBox*>(b) || qobject_cast<QRadioButton*>(b)) {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.rect = b->rect();
    opt.text = b->text();
    const bool check = qobject_cast<QCheckBox*>(b) != nullptr;
    f.Room = st->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents, &opt, b).width();
  } else if (qobject_cast<QToolButton*>(b)) {
    f.Room = b->width() - 2 * st->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
  } else {
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.rect = b->rect();
    opt.text = b->text();
    f.Room = st->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() -
             2 * st->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) / 2;
  }
  return f;
}

struct TCase {
  const char* Kind;
  std::function<TButtonControl*(TForm*)> Make;
  std::string Caption;
  QString Shown;
  int DesignWidth;
  int Height;
};

}  // namespace

TEST(CaptionFit, ControlsGrowToTheirCaptionAndKeepAFittingDesignWidth) {
  const std::vector<TCase> cases = {
      {"button", [](TForm* f) { return new TButton(f); }, "Continue", "Continue", 30, 25},
      {"button", [](TForm* f) { return new TButton(f); }, "Выполнить расчет", "Выполнить расчет", 75, 25},
      {"button with mnemonic", [](TForm* f) { return new TButton(f); }, "&Transformation", "Transformation", 40, 25},
      {"speed button", [](TForm* f) { return new TSpeedButton(f); }, "Continue", "Continue", 31, 22},
      {"check box", [](TForm* f) { return new TCheckBox(f); }, "Information about the transformation",
       "Information about the transformation", 120, 17},
      {"radio button", [](TForm* f) { return new TRadioButton(f); }, "Равновесие по всем координатам",
       "Равновесие по всем координатам", 90, 17},
  };
  for (const TCase& c : cases) {
    for (bool captionFirst : {true, false}) {
      SCOPED_TRACE(std::string(c.Kind) + " \"" + c.Caption + "\"" + (captionFirst ? ", caption first" : ", bounds first"));
      TForm form(nullptr);
      form.SetClientSize(600, 100);
      TButtonControl* b = c.Make(&form);
      b->SetParent(&form);
      if (captionFirst) b->SetCaption(c.Caption);
      b->SetBounds(10, 10, c.DesignWidth, c.Height);
      if (!captionFirst) b->SetCaption(c.Caption);
      const TFit fit = MeasureFit(b->Button(), c.Shown);
      EXPECT_GE(fit.Room, fit.Needed) << "width " << b->Width();
      EXPECT_EQ(b->Left(), 10);
      EXPECT_EQ(b->Height(), c.Height);

      // A short caption leaves the design's width alone, also when set
      // after a long one.
      b->SetCaption("OK");
      b->SetBounds(10, 10, 200, c.Height);
      EXPECT_EQ(b->Width(), 200);
      b->SetCaption("Ok");
      EXPECT_EQ(b->Width(), 200);
    }
  }
}

TEST(CaptionFit, RightAnchoredButtonGrowsToTheLeftAndToolBarMakesRoom) {
  TForm form(nullptr);
  form.SetClientSize(400, 200);
  auto* b = new TButton(&form);
  b->SetParent(&form);
  b->SetCaption("OK");
  b->SetBounds(300, 150, 90, 25);
  b->SetAnchors({akRight, akBottom});
  b->SetCaption("Выполнить расчет и показать");
  EXPECT_GE(MeasureFit(b->Button(), "Выполнить расчет и показать").Room,
            MeasureFit(b->Button(), "Выполнить расчет и показать").Needed);
  EXPECT_EQ(b->Left() + b->Width(), 390);
  // The window grows: the button keeps its distance to the right edge and
  // its width.
  const int width = b->Width();
  form.SetClientSize(500, 200);
  EXPECT_EQ(b->Left() + b->Width(), 490);
  EXPECT_EQ(b->Width(), width);

  // A tool bar's button whose caption changes from "Run" to "Continue"
  // shows it whole, and the buttons after it move along.
  auto* bar = new TToolBar(&form);
  bar->SetParent(&form);
  bar->SetBounds(0, 0, 10, 24);
  TSpeedButton* run = bar->AddButton("tbtnRun", "Run", "");
  TSpeedButton* next = bar->AddButton("tbtnNext", "Graph", "");
  const int runWidth = run->Width();
  run->SetCaption("Continue");
  const TFit fit = MeasureFit(run->Button(), "Continue");
  EXPECT_GE(fit.Room, fit.Needed);
  EXPECT_GT(run->Width(), runWidth);
  EXPECT_GE(next->Left(), run->Left() + run->Width());
  EXPECT_GE(bar->Width(), next->Left() + next->Width());
}
