// The check-list window: rows with their numbers, tick commands, hints by
// row, and ticking by a typed list of numbers through its dialog.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "platform/ui/Responder.h"
#include "results/ui/ListForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

namespace {

// Fills a check list through SetList, ticks rows by menu commands, direct calls or the
// typed-number dialog, and reads the result back with GetCheckedArray. Every test starts with a
// new form whose OnCheck raises Checks, so a test can tell how often the form reported a change.
// Row positions passed to the list box count from 0, while the numbers read back or typed by the
// user count from 1.
class ListFormTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    Form = std::make_unique<TListForm>(nullptr);
    Form->OnCheck = [this](TObject*) { ++Checks; };
  }
  void Fill(int Rows, TListMode Mode = _lmNone) {
    auto list = std::make_unique<TStringList>();
    // Each row's object slot carries a plain number, 10 * i, and not a real object: row 1 holds
    // 10, which _lmValue shows as "row 1(10)".
    for (int i = 1; i <= Rows; ++i)
      list->AddObject("row " + std::to_string(i), reinterpret_cast<TObject*>(intptr_t(10 * i)));
    Form->mode = Mode;
    Form->SetList(std::move(list));
  }
  std::vector<int> Checked() const {
    std::vector<int> a;
    Form->GetCheckedArray(a);
    return a;
  }
  // The next index dialog gets Text and closes with Result.
  void TypeIndices(TScriptedResponder& R, const std::string& Text, int Result) {
    // Text and Result are captured by value because the handler runs later, when the dialog opens,
    // after this method has returned.
    R.OnModalForm([Text, Result](TCustomForm& f) {
      auto& d = dynamic_cast<TIndexListForm&>(f);
      d.edList->SetText(Text);
      d.SetModalResult(Result);
    });
  }
  std::unique_ptr<TListForm> Form;
  int Checks = 0;
};

TEST_F(ListFormTest, RowsAndTickCommands) {
  Fill(3, _lmValue);
  EXPECT_EQ(Form->CheckListBox1->Items()[0], "row 1(10)");
  Fill(3);
  EXPECT_EQ(Form->CheckListBox1->Items()[2], "row 3");
  EXPECT_EQ(Form->ScrollWidth(), 0);
  Form->ShowScrollBar = true;
  Fill(3);
  EXPECT_GT(Form->ScrollWidth(), 20);
  EXPECT_FALSE(Form->miSelectByIndex->Visible());

  Form->N1->Click();
  EXPECT_EQ(Checked(), (std::vector<int>{1, 2, 3}));
  // One command makes one OnCheck, however many rows it ticks: three here, yet Checks is 1.
  EXPECT_EQ(Checks, 1);
  Form->N2->Click();
  EXPECT_TRUE(Checked().empty());
  EXPECT_EQ(Checks, 2);
  Form->CheckListBox1->SetChecked(1, true);
  EXPECT_EQ(Checked(), (std::vector<int>{2}));
  Form->SetAllChecked();
  EXPECT_EQ(Checked().size(), 3u);
}

TEST_F(ListFormTest, HintsFollowTheRowUnderTheMouse) {
  auto list = std::make_unique<TStringList>();
  list->Add("Body|Force;Angle");
  list->Add("Second");
  Form->SetList(std::move(list));
  Form->SetClientSize(289, 378);
  Form->Show();
  Application().ProcessMessages();
  const TRect r = Form->CheckListBox1->ItemRect(0);
  Form->CheckListBox1MouseMove(r.Left + 2, r.Top + 2);
  EXPECT_EQ(Form->cRow, 0);
  EXPECT_EQ(Form->CheckListBox1->Hint(), "Body\r\nForce\r\nAngle");
  Form->CheckListBox1MouseMove(2, 370);
  EXPECT_EQ(Form->cRow, -1);
  EXPECT_EQ(Form->CheckListBox1->Hint(), "");
}

TEST_F(ListFormTest, TickingByTypedNumbers) {
  Fill(40);
  Form->CheckListBox1->SetChecked(0, true);
  TScriptedResponder responder;
  // The steps share one form, so ticks carry over. With mrOk the typed numbers join the ticks
  // already there (row 1 stays beside 3, 4, 5 and 40); with mrYes they replace them. A refused or
  // cancelled step leaves {2} as it was.
  const struct {
    const char* Text;
    int Result;
    std::vector<int> Checked;
    int Message;  // the message shown, 0 for none
  } steps[] = {
      {"3-5, 40", mrOk, {1, 3, 4, 5, 40}, 0},
      {"2", mrYes, {2}, 0},
      {"1..41", mrOk, {2}, 1513},  // more numbers than rows
      {"0, 2", mrOk, {2}, 1514},
      {"1-", mrYes, {2}, 1513},
      {"7", mrCancel, {2}, 0},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(s.Text);
    LoadShippedStrings();
    responder.Messages.clear();
    Checks = 0;
    TypeIndices(responder, s.Text, s.Result);
    Form->miSelectByIndexClick();
    EXPECT_EQ(Checked(), s.Checked);
    if (s.Message) {
      ASSERT_EQ(responder.Messages.size(), 1u);
      EXPECT_EQ(responder.Messages[0].Text, base::LocalisedStrings(s.Message));
      EXPECT_EQ(Checks, 0);
    } else {
      EXPECT_TRUE(responder.Messages.empty());
      EXPECT_EQ(Checks, s.Result == mrCancel ? 0 : 1);
    }
  }
  ASSERT_FALSE(responder.ModalCaptions.empty());
  // One row: no dialog.
  Fill(1);
  // Counted after the refill, so an equal count afterwards shows that this click opened nothing.
  const size_t dialogs = responder.ModalCaptions.size();
  Form->miSelectByIndexClick();
  EXPECT_EQ(responder.ModalCaptions.size(), dialogs);
}

}  // namespace
