// Controls that size or place themselves by their content: a label is as
// wide as its widest line (trailing blanks included), a radio group gives a
// column with a long caption the room it needs when the captions fit side
// by side, and a control bar puts its tool bars in rows when one row is
// wider than the room it has.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QString>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;
using zq::ui::testing::AuditLayout;
using zq::ui::testing::DescribeOffences;

TEST(ContentLayout, ALabelIsAsWideAsItsWidestLineWithItsTrailingBlanks) {
  TForm form(nullptr);
  form.SetName("LabelForm");
  form.SetClientSize(400, 120);
  struct TCase {
    const char* Caption;
    const char* Widest;  // the widest line as shown
  };
  const std::vector<TCase> cases = {
      {"Step of the shown \r\nresults", "Step of the shown "},
      {"Joint of a nonlinear spring - \nnonlinear damper", "Joint of a nonlinear spring - "},
      {"Mass   ", "Mass   "},
      {"Mass", "Mass"},
  };
  for (const TCase& c : cases) {
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetBounds(8, 8, 10, 40);
    label->SetCaption(c.Caption);
    form.Show();
    ui::testing::Settle();
    const QFontMetrics fm(label->Widget()->font());
    EXPECT_GE(label->Width(), fm.horizontalAdvance(QString::fromUtf8(c.Widest))) << c.Caption;
    EXPECT_TRUE(AuditLayout(form).empty()) << DescribeOffences(AuditLayout(form));
    delete label;
  }
}

TEST(ContentLayout, ARadioGroupGivesALongCaptionItsColumnWhereTheCaptionsFit) {
  TForm form(nullptr);
  form.SetName("RadioForm");
  form.SetClientSize(500, 200);
  form.Show();
  struct TCase {
    int Width;
    std::vector<std::string> Items;
  };
  // Each group is too narrow for an even split and wide enough for its
  // captions side by side.
  const std::vector<TCase> cases = {
      {220, {"Full", "Approximate by far"}},
      {324, {"Symbolic", "Numerical by iterations, long"}},
      {260, {"Long first caption here", "Short"}},
  };
  for (const TCase& c : cases) {
    auto* group = new TRadioGroup(&form);
    group->SetName("rgKind");
    group->SetParent(&form);
    group->SetBounds(4, 4, c.Width, 48);
    group->SetColumns(2);
    for (const std::string& s : c.Items) group->Items().Add(s);
    ui::testing::Settle();
    const auto offences = AuditLayout(form);
    EXPECT_TRUE(offences.empty()) << c.Width << ":\n" << DescribeOffences(offences);
    delete group;
  }
}

TEST(ContentLayout, AControlBarPutsItsBarsInRowsWhereOneRowIsTooWide) {
  TForm form(nullptr);
  form.SetName("BarsForm");
  form.SetClientSize(600, 200);
  auto* bars = new TControlBar(&form);
  bars->SetParent(&form);
  bars->SetBounds(0, 0, 600, 30);
  std::vector<TToolBar*> list;
  int left = 0;
  for (int w : {100, 150, 120}) {
    auto* b = new TToolBar(&form);
    b->SetBounds(left, 0, w, TToolBar::ButtonHeight + 2);
    bars->AddBar(b);
    list.push_back(b);
    left += w + 2;
  }
  const int row = TToolBar::ButtonHeight + 2;
  // One row fits 600: the places stay.
  EXPECT_EQ(bars->FlowBars(600), row + 2);
  EXPECT_EQ(list[2]->Left(), 254);
  EXPECT_EQ(list[2]->Top(), 0);
  // 260: the first two share a row (0..100, 102..252), the third goes on.
  EXPECT_EQ(bars->FlowBars(260), 2 * row + 2);
  EXPECT_EQ(list[0]->Left(), 0);
  EXPECT_EQ(list[1]->Left(), 102);
  EXPECT_EQ(list[1]->Top(), 0);
  EXPECT_EQ(list[2]->Left(), 0);
  EXPECT_EQ(list[2]->Top(), row);
  // 120: one bar a row; a bar wider than the room still starts its row.
  EXPECT_EQ(bars->FlowBars(120), 3 * row + 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[size_t(i)]->Left(), 0) << i;
    EXPECT_EQ(list[size_t(i)]->Top(), i * row) << i;
  }
  // A hidden bar takes no room.
  list[1]->SetVisible(false);
  list[2]->SetTop(0);
  list[2]->SetLeft(300);
  EXPECT_EQ(bars->FlowBars(230), row + 2);
  EXPECT_EQ(list[2]->Left(), 102);
  EXPECT_EQ(list[2]->Top(), 0);
}
