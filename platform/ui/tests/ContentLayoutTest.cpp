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

#include "platform/ui/ControlBarPlaces.h"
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

// Places that leave empty rows or overlap (as places stored for another
// set of bars come back) are packed: rows follow each other from the top
// in the order of their places, a bar keeps its left where it does not run
// into the bar before it or past the edge, else it follows that bar.
TEST(ContentLayout, AControlBarPacksRowsThatPlacesLeaveEmptyAndBarsThatOverlap) {
  const int row = TToolBar::ButtonHeight + 2;
  struct Bar {
    int left, top, width;
  };
  struct Case {
    const char* what;
    std::vector<Bar> given;
    std::vector<Bar> expected;
    int height;
  } cases[] = {
      {"a row two rows down", {{0, 0, 100}, {50, 2 * row, 100}}, {{0, 0, 100}, {50, row, 100}}, 2 * row + 2},
      {"rows far apart in a shuffled order",
       {{10, 9 * row, 80}, {0, 0, 100}, {0, 4 * row, 60}},
       {{10, 2 * row, 80}, {0, 0, 100}, {0, row, 60}},
       3 * row + 2},
      {"the first row below the top", {{0, 3 * row, 100}}, {{0, 0, 100}}, row + 2},
      {"overlapping bars in a row", {{0, 0, 100}, {60, 0, 100}}, {{0, 0, 100}, {102, 0, 100}}, row + 2},
      {"a bar a little below its row joins it", {{0, 0, 100}, {200, row / 3, 100}}, {{0, 0, 100}, {200, 0, 100}},
       row + 2},
  };
  for (const Case& c : cases) {
    TForm form(nullptr);
    form.SetClientSize(600, 200);
    auto* bars = new TControlBar(&form);
    bars->SetParent(&form);
    bars->SetBounds(0, 0, 600, 30);
    std::vector<TToolBar*> list;
    for (const Bar& b : c.given) {
      auto* t = new TToolBar(&form);
      t->SetBounds(b.left, b.top, b.width, row);
      bars->AddBar(t);
      list.push_back(t);
    }
    EXPECT_EQ(bars->FlowBars(600), c.height) << c.what;
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i]->Left(), c.expected[i].left) << c.what << " " << i;
      EXPECT_EQ(list[i]->Top(), c.expected[i].top) << c.what << " " << i;
    }
  }
}

// A width too narrow for the bars' places makes them flow for as long as it
// lasts: wide again, they go back to the places they had, and a bar the
// person moves meanwhile keeps its new place.
TEST(ContentLayout, AControlBarGoesBackToItsPlacesWhenWideAgain) {
  const int row = TToolBar::ButtonHeight + 2;
  TForm form(nullptr);
  form.SetClientSize(600, 200);
  auto* bars = new TControlBar(&form);
  bars->SetParent(&form);
  bars->SetBounds(0, 0, 600, 30);
  std::vector<TToolBar*> list;
  for (int left : {0, 110, 220}) {
    auto* b = new TToolBar(&form);
    b->SetBounds(left, 0, 100, row);
    bars->AddBar(b);
    list.push_back(b);
  }
  EXPECT_EQ(bars->FlowBars(150), 3 * row + 2);
  EXPECT_EQ(list[2]->Top(), 2 * row);
  int left = -1, top = -1;
  WantedBarPlace(*list[2], left, top);
  EXPECT_EQ(left, 220);
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bars->FlowBars(600), row + 2);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list[size_t(i)]->Left(), 110 * i) << i;
    EXPECT_EQ(list[size_t(i)]->Top(), 0) << i;
  }
  // Moved by the person while narrow: that place is wanted from now on.
  bars->FlowBars(150);
  list[0]->SetTop(5 * row);
  list[0]->SetLeft(30);
  WantedBarPlace(*list[0], left, top);
  EXPECT_EQ(left, 30);
  EXPECT_EQ(top, 5 * row);
  EXPECT_EQ(bars->FlowBars(600), 2 * row + 2);
  EXPECT_EQ(list[0]->Top(), row);
  EXPECT_EQ(list[0]->Left(), 30);
  EXPECT_EQ(list[1]->Top(), 0);
  EXPECT_EQ(list[1]->Left(), 110);
}
