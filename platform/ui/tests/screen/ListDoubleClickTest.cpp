// A person's double click on a line of a list reaches the list's OnDblClick
// (the item views take the click on their viewport), with the line already
// chosen; a single click does not count as one.
#include <gtest/gtest.h>

#include <QListWidget>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

using namespace zq::ui;
namespace uit = zq::ui::testing;

namespace {

// One kind of list on a window of its own: three lines "first", "second",
// "third"; where the second line is on the screen, and which line is chosen.
struct TListCase {
  // Used as it stands in the window's caption and in googletest's messages, and through KindName
  // in the names of tests and pictures.
  const char* Kind;
  // Makes the list with its three lines and the form as its owner; SetUp sets the parent and the
  // alignment afterwards.
  std::function<TWinControl*(TForm&)> Make;
  // Gives a point in global screen coordinates, so it is asked for only after SetUp has shown the
  // window and let it settle.
  std::function<QPoint(TWinControl&)> SecondLine;
  std::function<std::string(TWinControl&)> Chosen;
};

// The kind without blanks, for the names of tests and pictures.
std::string KindName(const TListCase& C) {
  // googletest takes only letters, digits and underscores in a parameter's name, so "list view"
  // becomes "list_view".
  std::string n;
  for (const char* c = C.Kind; *c; ++c) n += *c == ' ' ? '_' : *c;
  return n;
}

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TListCase; without it a failure would print the bytes of the struct.
void PrintTo(const TListCase& C, std::ostream* Out) { *Out << C.Kind; }

// Item rectangles are relative to the viewport, not to the view around it: mapping from the view
// would miss the line by the height of a header or the width of a border.
QPoint OnScreen(QAbstractItemView* View, QRect InViewport) {
  return View->viewport()->mapToGlobal(InViewport.center());
}

const TListCase Cases[] = {
    {"list view",
     [](TForm& F) {
       auto* l = new TListView(&F);
       l->AddColumn("Name", 120);
       l->AddColumn("Value", 80);
       for (const char* s : {"first", "second", "third"}) l->AddItem(s)->SubItems().Add("1");
       return l;
     },
     [](TWinControl& C) {
       // The cast holds because the control comes from the Make of the same entry; the three
       // functions of an entry have to agree on one type.
       auto& l = static_cast<TListView&>(C);
       return OnScreen(l.Tree(), l.Tree()->visualItemRect(l.Items(1)->QtItem()));
     },
     [](TWinControl& C) {
       TListItem* s = static_cast<TListView&>(C).Selected();
       return s ? s->Caption() : std::string("(none)");
     }},
    {"list box",
     [](TForm& F) {
       auto* l = new TListBox(&F);
       for (const char* s : {"first", "second", "third"}) l->Items().Add(s);
       return l;
     },
     [](TWinControl& C) {
       auto& l = static_cast<TListBox&>(C);
       return OnScreen(l.List(), l.List()->visualItemRect(l.List()->item(1)));
     },
     [](TWinControl& C) {
       auto& l = static_cast<TListBox&>(C);
       return l.ItemIndex() >= 0 ? l.Items()[l.ItemIndex()] : std::string("(none)");
     }},
    {"tree view",
     [](TForm& F) {
       auto* t = new TTreeView(&F);
       for (const char* s : {"first", "second", "third"}) t->AddRoot(s);
       return t;
     },
     [](TWinControl& C) {
       auto& t = static_cast<TTreeView&>(C);
       return OnScreen(t.Tree(), t.Tree()->visualItemRect(t.Tree()->topLevelItem(1)));
     },
     [](TWinControl& C) {
       TTreeNode* n = static_cast<TTreeView&>(C).Selected();
       return n ? n->Text() : std::string("(none)");
     }},
};

// googletest builds a new fixture for each test and each kind of list, so the counters start at
// zero every time.
class ListDoubleClick : public ::testing::TestWithParam<TListCase> {
 protected:
  void SetUp() override {
    display = uit::ScreenOfTests();
    // A skip in SetUp keeps the test's body from running, so the null form and list are not
    // touched there.
    if (!display) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
    form = std::make_unique<TForm>(nullptr);
    form->SetCaption(std::string("A ") + GetParam().Kind);
    form->SetClientSize(320, 240);
    form->SetLeft(200);
    form->SetTop(150);
    list = GetParam().Make(*form);
    list->SetParent(form.get());
    list->SetAlign(alClient);
    list->OnClick = [this](zq::TObject*) { ++clicks; };
    // The chosen line is read inside the handler, not after it: the test is to show that the
    // choice was already made when OnDblClick came.
    list->OnDblClick = [this](zq::TObject* Sender) {
      ++doubleClicks;
      senderRight = Sender == list;
      chosenAtDoubleClick = GetParam().Chosen(*list);
    };
    form->Show();
    uit::TRealDisplay::WaitFor([&] { return form->Widget()->isVisible() && form->Widget()->isActiveWindow(); }, 3000);
    uit::Settle();
  }
  uit::TRealDisplay* display = nullptr;
  std::unique_ptr<TForm> form;
  TWinControl* list = nullptr;
  int clicks = 0, doubleClicks = 0;
  bool senderRight = false;
  std::string chosenAtDoubleClick;
};

TEST_P(ListDoubleClick, ReachesItsHandlerWithTheLineChosen) {
  const QPoint second = GetParam().SecondLine(*list);
  ASSERT_TRUE(display->DoubleClick(second));
  uit::TRealDisplay::WaitFor([&] { return doubleClicks > 0; }, 3000);
  uit::SaveShot(display->Grab(), "list_double_click_" + KindName(GetParam()));
  // The wait ends at the first event, and exactly one is expected by then, after the picture has
  // been taken.
  EXPECT_EQ(doubleClicks, 1);
  EXPECT_TRUE(senderRight);
  EXPECT_EQ(chosenAtDoubleClick, "second");
  // At least one, because the test leaves open whether the second press raises OnClick as well.
  EXPECT_GE(clicks, 1) << "the first click of the two is a click on the line";
}

TEST_P(ListDoubleClick, ASingleClickIsNoDoubleClick) {
  const QPoint second = GetParam().SecondLine(*list);
  ASSERT_TRUE(display->Click(second));
  uit::TRealDisplay::WaitFor([&] { return clicks > 0; }, 3000);
  // Longer than any double-click interval, so a late second event would show.
  uit::TRealDisplay::WaitFor([] { return false; }, 800);
  // Checked after the long wait, so a second OnClick that comes late is counted too.
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(doubleClicks, 0);
  EXPECT_EQ(GetParam().Chosen(*list), "second");
}

// The name function ends each test's name with the kind, as in
// ReachesItsHandlerWithTheLineChosen/list_box, instead of a bare index.
INSTANTIATE_TEST_SUITE_P(Lists, ListDoubleClick, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<TListCase>& I) { return KindName(I.param); });

}  // namespace
