/*
 * Checks which button of a message box is the default, what closing it without a choice returns,
 * and what requests answer with no handler installed. The two handlers are shared by the whole
 * program, so the tests that swap one keep the old one and put it back at the end. The last test
 * switches the caption language through a hook.
 */
#include <gtest/gtest.h>

#include "platform/Dialogs.h"

using namespace zq::platform;

TEST(Dialogs, DefaultAndCancelButtons) {
  // Here dismiss is the result of closing the box without a choice: Yes/No gives mrNo, a lone OK
  // gives mrOk, and Yes/Abort, which has no cancel button, still gives mrCancel.
  struct Case {
    TMsgDlgButtons buttons;
    TMsgDlgBtn def;
    bool hasCancel;
    int dismiss;
  } cases[] = {
      {{mbYes, mbAbort}, mbYes, false, mrCancel},  {{mbOK, mbCancel}, mbOK, true, mrCancel},
      {{mbYes, mbNo}, mbYes, true, mrNo},          {{mbOK}, mbOK, true, mrOk},
      {{mbAbort, mbRetry, mbIgnore}, mbRetry, false, mrCancel},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DefaultButton(c.buttons), c.def);
    EXPECT_EQ(CancelButton(c.buttons).has_value(), c.hasCancel);
    EXPECT_EQ(DismissResult(c.buttons), c.dismiss);
  }
}

TEST(Dialogs, WithoutAHandlerTheDialogIsDismissed) {
  TMessageHandler old = SetMessageHandler({});
  TMessageRequest r;
  r.Text = "Overwrite?";
  r.Type = mtConfirmation;
  r.Buttons = {mbYes, mbNo};
  EXPECT_EQ(ShowMessageRequest(r).ModalResult, mrNo) << "never answers Yes on its own";
  SetMessageHandler(old);
}

TEST(Dialogs, WithoutAHandlerTheCheckListIsCancelled) {
  TCheckListHandler old = SetCheckListHandler({});
  TCheckListRequest r;
  r.Caption = "Choose";
  r.Items = {"a", "b", "c"};
  // One state for three items: the answer is padded with false to the length of Items.
  r.Checked = {true};
  TCheckListAnswer a = ShowCheckListRequest(r);
  EXPECT_FALSE(a.Confirmed);
  EXPECT_EQ(a.Checked, (std::vector<bool>{true, false, false})) << "one box per entry";
  // A handler's short answer is completed with unticked boxes.
  SetCheckListHandler([](const TCheckListRequest&) { return TCheckListAnswer{true, {false, true}}; });
  a = ShowCheckListRequest(r);
  EXPECT_TRUE(a.Confirmed);
  EXPECT_EQ(a.Checked, (std::vector<bool>{false, true, false}));
  SetCheckListHandler(old);
}

TEST(Dialogs, CaptionsFollowTheInterfaceLanguage) {
  struct Case {
    TMsgDlgType Type;
    const char* Russian;
    const char* English;
  } cases[] = {
      {mtWarning, "Предупреждение", "Warning"},
      {mtError, "Ошибка", "Error"},
      {mtInformation, "Информация", "Information"},
      {mtConfirmation, "Подтверждение", "Confirm"},
      {mtCustom, "", ""},
  };
  // The hook reads this local by reference, so it must be removed before the test returns.
  bool russian = false;
  SetRussianInterfaceHook([&] { return russian; });
  for (bool r : {false, true}) {
    russian = r;
    EXPECT_EQ(RussianDialogTexts(), r);
    for (const Case& c : cases) EXPECT_EQ(DialogTypeCaption(c.Type), r ? c.Russian : c.English) << int(c.Type);
  }
  // Without a hook the platform's own (Russian) texts stay.
  SetRussianInterfaceHook(nullptr);
  EXPECT_TRUE(RussianDialogTexts());
  EXPECT_EQ(DialogTypeCaption(mtError), "Ошибка");
}
