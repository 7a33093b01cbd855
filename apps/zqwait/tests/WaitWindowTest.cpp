// The wait window in its helper program: it keeps moving while the caller
// sleeps, it shows what the caller set (the whole 32-bit range included),
// and a close ends the helper whenever it comes.

#include <signal.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "base/WaitForm.h"

namespace zq::base {
namespace {

using namespace std::chrono_literals;

// Splits the reply at tabs, then each item at its first '=', so a value may hold further '='
// signs. Items without '=' are dropped, and a repeated key keeps its last value.
std::map<std::string, std::string> ParseState(const std::string& Reply) {
  std::map<std::string, std::string> m;
  std::stringstream ss(Reply);
  std::string item;
  while (std::getline(ss, item, '\t')) {
    const size_t eq = item.find('=');
    if (eq != std::string::npos) m[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return m;
}

// Gives an empty string when the file can't be opened, so callers must check for that before
// comparing contents.
std::string ReadFile(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

std::string Shots() {
  std::filesystem::create_directories("ui_shots");
  return "ui_shots/";
}

struct WaitWindow : ::testing::Test {
  void SetUp() override {
    // The helper's path always replaces an inherited setting, while the platform below is only a
    // default: with overwrite 0, a value already in the environment wins.
    setenv("ZQ_WAIT_PROGRAM", (std::string(ZQ_LIBRARY_DIR) + "/../../bin/zqwait").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
  }
  // The helper's id is read through the class, not through a form, so a helper left running here
  // would still be there for the next test.
  void TearDown() override { EXPECT_EQ(TWaitFormUndefinedTime::HelperProcessId(), 0); }
};

TEST_F(WaitWindow, KeepsMovingWhileTheCallerSleeps) {
  TWaitFormUndefinedTime form("Пожалуйста, подождите...", "Чтение файла конфигурации", 0, fmMarquee);
  CurrentWaitForm = &form;
  // Both pictures are timed from this one instant with sleep_until, so the time spent starting the
  // helper and reading its state doesn't add to the waits.
  const auto start = std::chrono::steady_clock::now();
  form.Show();
  ASSERT_NE(TWaitFormUndefinedTime::HelperProcessId(), 0);
  const auto state = ParseState(TWaitFormUndefinedTime::WindowState());
  EXPECT_EQ(state.at("visible"), "1");
  EXPECT_EQ(state.at("caption"), "Пожалуйста, подождите...");
  EXPECT_EQ(state.at("mode"), "0");
  // The caller computes (here: sleeps) without pumping anything.
  std::this_thread::sleep_until(start + 500ms);
  ASSERT_TRUE(TWaitFormUndefinedTime::WindowPicture(Shots() + "WaitWindowMarquee05.png"));
  std::this_thread::sleep_until(start + 1500ms);
  ASSERT_TRUE(TWaitFormUndefinedTime::WindowPicture(Shots() + "WaitWindowMarquee15.png"));
  std::this_thread::sleep_until(start + 2000ms);
  const std::string a = ReadFile(Shots() + "WaitWindowMarquee05.png");
  const std::string b = ReadFile(Shots() + "WaitWindowMarquee15.png");
  // Without this check an unreadable first picture would count as different from the second and
  // pass as movement.
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
  form.Close();
  // The global must not keep the address of a local form beyond this function.
  CurrentWaitForm = nullptr;
}

TEST_F(WaitWindow, ShowsTheWholeRangeAndWhatPopDataRestores) {
  TWaitFormUndefinedTime form("Wait", "Saving regular Z data", 0, fmMarquee);
  form.Show();
  // Saves the state from the constructor; the description, mode, range and position set next are
  // what PopData has to undo.
  form.PushData();
  form.SetFormDescription("Step 70000 of 100000");
  form.SetFormMode(false, 0, 100000, 70000);
  auto state = ParseState(TWaitFormUndefinedTime::WindowState());
  // Beyond 65535 the bar keeps its range and position.
  EXPECT_EQ(state.at("mode"), "1");
  EXPECT_EQ(state.at("max"), "100000");
  EXPECT_EQ(state.at("position"), "70000");
  EXPECT_EQ(state.at("description"), "Step 70000 of 100000");
  ASSERT_TRUE(TWaitFormUndefinedTime::WindowPicture(Shots() + "WaitWindowStepped.png"));
  form.PopData();
  state = ParseState(TWaitFormUndefinedTime::WindowState());
  EXPECT_EQ(state.at("mode"), "0");
  EXPECT_EQ(state.at("min"), "0");
  EXPECT_EQ(state.at("max"), "100");
  EXPECT_EQ(state.at("position"), "0");
  EXPECT_EQ(state.at("marquee-time"), "8");
  EXPECT_EQ(state.at("description"), "Saving regular Z data");
  EXPECT_EQ(state.at("caption"), "Wait");
  form.Close();
}

TEST_F(WaitWindow, LongTextsReachTheWindowCutAndLineBreaksSurvive) {
  std::string longText;
  // The letter takes two bytes in UTF-8, so the text is 300 letters but 600 bytes.
  for (int i = 0; i < 300; ++i) longText += "ж";
  TWaitFormUndefinedTime form(longText, "two\nlines\\", 0, fmNormal);
  form.Show();
  auto state = ParseState(TWaitFormUndefinedTime::WindowState());
  // The limit counts letters, not bytes, hence the factor 2; a cut by bytes would leave half as
  // many letters.
  EXPECT_EQ(state.at("caption"), longText.substr(0, 2 * WaitWindowTextLength));
  EXPECT_EQ(state.at("description"), "two\\nlines\\\\");  // escaped in the answer
  EXPECT_EQ(form.FormCaption(), longText);  // the object keeps it whole
  form.Close();
}

TEST_F(WaitWindow, CloseBeforeTheWindowAppearsEndsTheHelper) {
  TWaitFormUndefinedTime form("Wait", "at once", 0, fmMarquee);
  form.Show();
  // Must be read before Close, after which the class reports 0.
  const int pid = TWaitFormUndefinedTime::HelperProcessId();
  ASSERT_NE(pid, 0);
  form.Close();
  EXPECT_EQ(TWaitFormUndefinedTime::HelperProcessId(), 0);
  // The helper is gone and reaped.
  EXPECT_EQ(::kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);
  // Property writes after the close reach no window and keep the state.
  form.SetProgressBarPosition(5);
  EXPECT_EQ(form.ProgressBarPosition(), 5);
}

TEST_F(WaitWindow, AnObjectFreedWithoutCloseLeavesNoHelper) {
  // Declared outside the block so that the id outlives the form, whose destructor has to end the
  // helper.
  int pid = 0;
  {
    TWaitFormUndefinedTime form("Wait", "forgotten", 0, fmMarquee);
    form.Show();
    pid = TWaitFormUndefinedTime::HelperProcessId();
    ASSERT_NE(pid, 0);
  }
  EXPECT_EQ(::kill(pid, 0), -1);
}

}  // namespace
}  // namespace zq::base
