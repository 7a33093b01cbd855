/*
 * Checks which text number an error code leads to, which type of message box a kind asks for, and
 * how the faulty statement is quoted in the text. The dialog tests install a message handler that
 * records each request and answers it at once, so no box waits for a user. That handler refers to
 * locals of the test, so the earlier one has to be put back before they go out of scope.
 */
#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "shell/ErrorMessages.h"

using namespace zq;
using namespace zq::shell;

TEST(ErrorMessages, CodeToTextTable) {
  // The last four rows share 272, the fallback for codes without a text of their own; 14 tests the
  // gap right after 13.
  struct Case {
    int code, text;
  } cases[] = {{1, 317},   {4, 320},    {5, 289},     {13, 297},    {201, 298}, {207, 304}, {208, 2},
               {209, 274}, {220, 285},  {221, 287},   {222, 912},   {300, 40458}, {700, 110317},
               {800, 10445}, {0, 272},  {14, 272},    {1000, 272},  {-1, 272}};
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeTextNumber(c.code), c.text) << c.code;
}

TEST(ErrorMessages, KindsChooseTheDialog) {
  std::vector<platform::TMessageRequest> seen;
  // Captured by reference, so assigning mrNo later changes the reply of the handler already
  // installed.
  int answer = platform::mrYes;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    seen.push_back(r);
    return platform::TMessageAnswer{answer, false};
  });
  // Kinds 1 and 2 return false even though the handler answers Yes; only kind 3 passes the answer
  // on.
  EXPECT_FALSE(ShowErrorByCode(3, "with bodyx", 1));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Type, platform::mtError);
  EXPECT_TRUE(seen[0].Buttons.Contains(platform::mbOK));
  EXPECT_FALSE(ShowErrorByCode(1, "", 2));
  EXPECT_EQ(seen[1].Type, platform::mtInformation);
  EXPECT_TRUE(ShowErrorByCode(1, "", 3));
  EXPECT_EQ(seen[2].Type, platform::mtConfirmation);
  answer = platform::mrNo;
  EXPECT_FALSE(ShowErrorByCode(1, "", 3));
  // Kind 9 sends no request, so the count stays at the four calls before it.
  EXPECT_FALSE(ShowErrorByCode(1, "", 9));
  EXPECT_EQ(seen.size(), 4u) << "other kinds show nothing";
  platform::SetMessageHandler(old);
}

TEST(ErrorMessages, ReadErrorsQuoteTheStatement) {
  // The expected texts come from this string file, so it must be loaded before the first message.
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> texts;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    texts.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  struct Case {
    int code;
    const char* statement;
    const char* expected;
  } cases[] = {{1, "mass=1,5", "Invalid value in the statement: mass=1,5"},
               {3, "density=1", "Unknown statement or parameter: density=1"},
               {12, "cnst=(b# (2# \"x\")", "Error in the expression cnst=(b# (2# \"x\"): "},
               {13, "b = a*2", "Error in the model text (code 13): b = a*2"}};
  for (const auto& c : cases) {
    ShowErrorByCode(c.code, c.statement, 1);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), c.expected) << c.code;
  }
  platform::SetMessageHandler(old);
}
