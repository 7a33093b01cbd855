// A scroll box's scrolled area follows its visible area: children aligned
// in it use the box's whole width as the box grows and shrinks, while a
// child placed past the visible area still widens the scrolled area.
#include <gtest/gtest.h>

#include <QScrollArea>
#include <algorithm>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;

TEST(ScrollBox, AlignedChildrenFollowTheVisibleWidth) {
  TForm form(nullptr);
  form.SetClientSize(180, 300);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetAlign(alClient);
  auto* strip = new TPanel(&form);
  strip->SetParent(box);
  strip->SetAlign(alTop);
  strip->SetHeight(40);
  auto* edit = new TEdit(&form);
  edit->SetParent(strip);
  edit->SetBounds(4, 4, 100, 22);
  edit->SetAnchors({akLeft, akTop, akRight});
  const int gap = strip->Width() - (edit->Left() + edit->Width());
  form.Show();
  ui::testing::Settle();
  auto* viewport = static_cast<QScrollArea*>(box->Widget())->viewport();

  for (int width : {480, 700, 260}) {
    SCOPED_TRACE(width);
    form.SetClientSize(width, 300);
    ui::testing::Settle();
    EXPECT_EQ(box->ClientWidth(), viewport->width());
    EXPECT_EQ(strip->Width(), viewport->width());
    // The anchored edit keeps its distance to the strip's right edge.
    EXPECT_EQ(strip->Width() - (edit->Left() + edit->Width()), gap);
  }

  // A child that keeps its own place past the visible area widens the
  // scrolled area so that it can be scrolled to.
  auto* far = new TButton(&form);
  far->SetParent(box);
  far->SetBounds(600, 100, 80, 25);
  box->UpdateScrollRange();
  EXPECT_GE(box->ClientWidth(), 680);
  EXPECT_EQ(strip->Width(), box->ClientWidth());
}

// A control's least size holds whoever sizes it: its own bounds, its
// parent's alignment and anchors; in a scroll box an aligned child that
// needs more than the visible width makes the area scroll to it, and
// follows the visible width beyond that.
TEST(ScrollBox, AnAlignedChildKeepsItsLeastWidthAndTheAreaScrollsToIt) {
  TForm form(nullptr);
  form.SetClientSize(180, 300);
  auto* box = new TScrollBox(&form);
  box->SetParent(&form);
  box->SetAlign(alClient);
  auto* page = new TPanel(&form);
  page->SetParent(box);
  page->SetAlign(alClient);
  ui::SetConstraints(*page, {320, 0});
  auto* anchored = new TEdit(&form);
  anchored->SetParent(&form);
  anchored->SetBounds(4, 4, 100, 22);
  ui::SetConstraints(*anchored, {60, 0});
  form.Show();
  ui::testing::Settle();
  auto* viewport = static_cast<QScrollArea*>(box->Widget())->viewport();

  ASSERT_LT(viewport->width(), 320);
  EXPECT_EQ(page->Width(), 320);
  EXPECT_GE(box->ClientWidth(), 320);
  for (int width : {700, 260}) {
    SCOPED_TRACE(width);
    form.SetClientSize(width, 300);
    ui::testing::Settle();
    EXPECT_EQ(page->Width(), std::max(320, viewport->width()));
  }
  // Its own bounds cannot go below it either.
  anchored->SetWidth(10);
  EXPECT_EQ(anchored->Width(), 60);
  ui::SetConstraints(*anchored, {});
  anchored->SetWidth(10);
  EXPECT_EQ(anchored->Width(), 10);
}

// A window shows its children whole: it opens as large as its top and
// bottom rows, its client part (with the pages of a page control) and the
// controls placed by hand need, and never shrinks for it. What a scroll
// box holds scrolls and asks for no room.
TEST(ContentLeastSize, AWindowOpensLargeEnoughForItsChildren) {
  TForm form(nullptr);
  form.SetClientSize(200, 100);
  auto* top = new TPanel(&form);
  top->SetParent(&form);
  top->SetAlign(alTop);
  top->SetHeight(30);
  auto* bottom = new TPanel(&form);
  bottom->SetParent(&form);
  bottom->SetAlign(alBottom);
  bottom->SetHeight(20);
  auto* client = new TPanel(&form);
  client->SetParent(&form);
  client->SetAlign(alClient);
  auto* edit = new TEdit(&form);
  edit->SetParent(client);
  edit->SetBounds(10, 80, 250, 22);
  // 30 + 20 rows around a client part that needs 80 + 22; 10 + 250 wide.
  const TSizeConstraints least = ContentLeastSize(form);
  EXPECT_EQ(least.MinWidth, 260);
  EXPECT_EQ(least.MinHeight, 30 + 20 + 102);
  form.Show();
  ui::testing::Settle();
  EXPECT_EQ(form.ClientWidth(), 260);
  EXPECT_EQ(form.ClientHeight(), 152);
  EXPECT_LE(edit->Left() + edit->Width(), client->ClientWidth());
  EXPECT_LE(edit->Top() + edit->Height(), client->ClientHeight());
  form.Hide();

  // A larger window keeps its size.
  form.SetClientSize(400, 300);
  form.Show();
  ui::testing::Settle();
  EXPECT_EQ(form.ClientWidth(), 400);
  EXPECT_EQ(form.ClientHeight(), 300);
}

TEST(ContentLeastSize, EveryPageCountsAndAScrollBoxScrolls) {
  TForm form(nullptr);
  auto* pages = new TPageControl(&form);
  pages->SetParent(&form);
  pages->SetAlign(alClient);
  TTabSheet* first = pages->AddPage("One");
  TTabSheet* second = pages->AddPage("Two");
  auto* tall = new TPanel(&form);
  tall->SetParent(second);
  tall->SetBounds(0, 0, 50, 300);
  auto* box = new TScrollBox(&form);
  box->SetParent(first);
  box->SetAlign(alClient);
  auto* wide = new TPanel(&form);
  wide->SetParent(box);
  wide->SetBounds(0, 0, 900, 20);
  pages->SetActivePage(first);
  const TSizeConstraints least = ContentLeastSize(form);
  EXPECT_GT(least.MinHeight, 300);  // the hidden page's panel and the tabs
  EXPECT_LT(least.MinWidth, 900);   // the scroll box's content scrolls
  form.Show();
  ui::testing::Settle();
  EXPECT_GE(first->ClientHeight(), 300);
  EXPECT_LT(form.ClientWidth(), 900);
  form.Hide();
}
