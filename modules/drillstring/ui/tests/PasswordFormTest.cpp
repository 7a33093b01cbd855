// The password dialog of the user modes: its picture with typed characters
// as bullets, Enter and Escape, and the switch of the mode through it.

#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>

#include <cstdlib>
#include <filesystem>

#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/UserModeAccess.h"
#include "modules/drillstring/ui/PasswordForm.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::modules::drillstring {
namespace {

namespace fs = std::filesystem;
namespace t = ui::testing;

// Drives the password dialog without a user, first alone and then through
// TDSAOptions::SetUserMode, which reaches it by the prompt that InstallPasswordDialog sets. A
// scripted responder is given its answers beforehand and plays them when a modal form or message
// appears. The fixture gives each test an empty registry folder, so access codes set in one test
// do not reach the next.
class PasswordDialog : public ::testing::Test {
 protected:
  fs::path Registry;
  void SetUp() override {
    // The process id keeps test programs running at the same time out of each other's folder.
    Registry = fs::temp_directory_path() / ("zq-dsa-registry-" + std::to_string(::getpid()));
    fs::remove_all(Registry);
    fs::create_directories(Registry);
    setenv("ZQ_REGISTRY_DIR", Registry.c_str(), 1);
    InstallPasswordDialog();
  }
  void TearDown() override {
    // An empty prompt undoes InstallPasswordDialog, so the dialog does not stay installed after
    // the test.
    SetPasswordPrompt({});
    unsetenv("ZQ_REGISTRY_DIR");
    fs::remove_all(Registry);
  }
};

TEST_F(PasswordDialog, TypedCharactersShowAsBulletsAndEnterGivesOk) {
  TdsaPasswordForm form(nullptr);
  EXPECT_EQ(form.ClientWidth(), 281);
  EXPECT_EQ(form.ClientHeight(), 65);
  EXPECT_EQ(form.btOk->Caption(), "Ok");
  EXPECT_EQ(form.btCancel->Caption(), "Cancel");
  ui::TScriptedResponder r;
  std::string shot;
  // This runs inside ShowModal, so the picture has to be taken before Enter closes the form.
  r.OnModalForm([&](ui::TCustomForm&) {
    t::TypeText(*form.edPassword, "abc");
    EXPECT_EQ(form.edPassword->LineEdit()->displayText().toStdU32String(), U"\u2022\u2022\u2022");
    shot = t::RenderToPng(form, "dsaPasswordForm");
    t::PressKey(*form.edPassword, ui::VK_RETURN);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrOk);
  EXPECT_EQ(form.Password(), "abc");
  ASSERT_FALSE(shot.empty());
  QImage picture(QString::fromStdString(shot));
  ASSERT_FALSE(picture.isNull());
  // The bullets are drawn: the edit's inside is not one plain colour.
  QRect box = form.edPassword->Widget()->geometry();
  int dark = 0;
  // The picture can be taller than the client area; the difference is the offset that turns the
  // edit's y into a picture row.
  const int top = picture.height() - form.ClientHeight();
  // The margins keep the edit's frame out of the count, and only the left end is scanned, where
  // the three bullets stand.
  for (int y = box.top() + 4; y < box.bottom() - 4; ++y)
    for (int x = box.left() + 2; x < box.left() + 40; ++x)
      if (qGray(picture.pixel(x, top + y)) < 128) ++dark;
  EXPECT_GT(dark, 6);
}

TEST_F(PasswordDialog, EscapeGivesCancel) {
  TdsaPasswordForm form(nullptr);
  ui::TScriptedResponder r;
  r.OnModalForm([&](ui::TCustomForm&) {
    t::TypeText(*form.edPassword, "xy");
    t::PressKey(*form.edPassword, ui::VK_ESCAPE);
  });
  EXPECT_EQ(form.ShowModal(), ui::mrCancel);
}

TEST_F(PasswordDialog, AWrongThenARightCodeSetsTheMode) {
  ASSERT_TRUE(SetUserModeCode(2, "Granite-9"));
  TDSAOptions o;
  o.SetUserMode(1);
  ui::TScriptedResponder r;
  auto type = [](const std::string& text) {
    // The text is captured by value because the handler runs later, when the argument is gone. The
    // check for an empty edit shows that a wrong code is not carried into the next try.
    return [text](ui::TCustomForm& f) {
      auto& form = dynamic_cast<TdsaPasswordForm&>(f);
      EXPECT_EQ(form.edPassword->Caption(), "");
      t::TypeText(*form.edPassword, text);
      t::PressKey(*form.edPassword, ui::VK_RETURN);
    };
  };
  // The answers are queued in the order they are needed: a code wrong only in the case of its
  // first letter, the message about it, then the right code. One SetUserMode call uses all three.
  r.OnModalForm(type("granite-9"));
  r.AnswerMessage(ui::mrOk);
  r.OnModalForm(type("Granite-9"));
  o.SetUserMode(2);
  EXPECT_EQ(o.UserMode(), 2);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, "The access code is wrong.");
  ASSERT_EQ(r.ModalCaptions.size(), 2u);
  EXPECT_EQ(r.ModalCaptions[0], "Switch to the advanced user mode?");
  // Cancel keeps the mode.
  ASSERT_TRUE(SetUserModeCode(3, "Basalt-3"));
  r.OnModalForm([](ui::TCustomForm& f) {
    t::PressKey(*dynamic_cast<TdsaPasswordForm&>(f).edPassword, ui::VK_ESCAPE);
  });
  // Escape ends the attempt at once, so the mode stays at the 2 reached above.
  o.SetUserMode(3);
  EXPECT_EQ(o.UserMode(), 2);
}

TEST_F(PasswordDialog, WithoutACodeNoKeepsTheMode) {
  TDSAOptions o;
  o.SetUserMode(1);
  ui::TScriptedResponder r;
  r.AnswerMessage(ui::mrNo);
  o.SetUserMode(3);
  EXPECT_EQ(o.UserMode(), 1);
  ASSERT_EQ(r.Messages.size(), 1u);
  EXPECT_EQ(r.Messages[0].Text, "Switch to the developer mode?");
  // With no code set for the mode, the question comes as a plain message and the password dialog
  // does not open.
  EXPECT_TRUE(r.ModalCaptions.empty());
}

}  // namespace
}  // namespace zq::modules::drillstring
