/*
 * Checks how the code, statement and kind of a read error turn into a message box. The code
 * selects a text number, the loaded string file supplies the text and the statement fills its
 * placeholder, while the kind picks the dialog and how its answer counts. The requests are caught
 * by a replaced message handler, so no dialog opens.
 */
#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/rtl/Files.h"
#include "base/ErrorMessages.h"

using namespace zq;
using namespace zq::base;

namespace {
class ErrorMessages : public zq::testing::BaseTest {};
}  // namespace

// Codes without an entry of their own, such as 0, 14, 1000 and -1, must fall to 272, the general
// text. Only numbers are compared, so no string file is loaded.
TEST_F(ErrorMessages, CodeToTextTable) {
  struct Case {
    int code, text;
  } cases[] = {{1, 317},   {4, 320},    {5, 289},     {13, 297},    {201, 298}, {207, 304}, {208, 2},
               {209, 274}, {220, 285},  {221, 287},   {222, 912},   {300, 40458}, {700, 110317},
               {800, 10445}, {0, 272},  {14, 272},    {1000, 272},  {-1, 272}};
  for (const auto& c : cases) EXPECT_EQ(ErrorCodeTextNumber(c.code), c.text) << c.code;
}

TEST_F(ErrorMessages, KindsChooseTheDialog) {
  LoadShippedStrings();
  int answer = platform::mrYes;
  // Three Yes answers, one for each of the next three dialogs. Kinds 1 and 2 must return false
  // even so; kind 3 passes the Yes on as true.
  Messages.Answers.assign(3, {answer, false});
  EXPECT_FALSE(ShowErrorByCode(3, "with bodyx", 1));
  // A reference, so the later checks see the requests that further calls append.
  auto& seen = Messages.Requests;
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].Type, platform::mtError);
  EXPECT_TRUE(seen[0].Buttons.Contains(platform::mbOK));
  // The offending statement is formatted into the text of the code.
  EXPECT_EQ(seen[0].Text, "Unknown statement or parameter: with bodyx");
  EXPECT_FALSE(ShowErrorByCode(1, "x=1,5", 2));
  EXPECT_EQ(seen[1].Type, platform::mtInformation);
  EXPECT_EQ(seen[1].Text, "Invalid value in the statement: x=1,5");
  EXPECT_TRUE(ShowErrorByCode(1, "", 3));
  EXPECT_EQ(seen[2].Type, platform::mtConfirmation);
  // The queue is empty by now; without a new answer the handler would return the dialog's dismiss
  // choice.
  Messages.Answers.assign(1, {platform::mrNo, false});
  EXPECT_FALSE(ShowErrorByCode(1, "", 3));
  EXPECT_FALSE(ShowErrorByCode(1, "", 9));
  EXPECT_EQ(seen.size(), 4u) << "other kinds show nothing";
}

TEST_F(ErrorMessages, TheStatementIsFormattedIntoTheText) {
  // A string file of its own, so the texts are known here.
  WriteFileBytes(Home.Dir + "/texts.rsc",
                 "272=General <%s>\n317=Bad value <%s>\n319=Unknown <%s>\n298=Two %s and %s\n");
  ASSERT_TRUE(zq::base::LoadLocalisedStringsFile(Home.Dir + "/texts.rsc"));
  struct Case {
    int code;
    const char* text;
    const char* shown;
  } cases[] = {
      {3, "with bodyx", "Unknown <with bodyx>"},
      {1, "a = 1,5", "Bad value <a = 1,5>"},
      {1000, "with body", "General <with body>"},
      {14, "name=\"a b\"", "General <name=\"a b\">"},
      {3, "50%s done", "Unknown <50%s done>"},  // the statement's own '%' stays as it is
      {3, "", "Unknown <%s>"},                  // no statement: the text as it stands
      // A text whose placeholders want more than one text shows the statement after it.
      {201, "k=1", "Two %s and %s k=1"},
  };
  for (const Case& c : cases) {
    // Cleared for each case, so a count of 1 proves that this call showed exactly one message.
    Messages.Requests.clear();
    EXPECT_FALSE(ShowErrorByCode(c.code, c.text, 1));
    ASSERT_EQ(Messages.Requests.size(), 1u) << c.code;
    EXPECT_EQ(Messages.Requests[0].Text, c.shown) << c.code << " " << c.text;
  }
}

// Code 206 finds no text 303 and takes 272, which is then filled as usual: "General <Body1>". Code
// 1 has its text 317 and must not fall back.
TEST_F(ErrorMessages, ACodeWhoseTextIsEmptyShowsTheGeneralText) {
  // 303 (code 206) and 2 (code 208) are missing from this string file.
  WriteFileBytes(Home.Dir + "/texts.rsc", "272=General <%s>\n317=Bad value <%s>\n");
  ASSERT_TRUE(zq::base::LoadLocalisedStringsFile(Home.Dir + "/texts.rsc"));
  struct Case {
    int code;
    const char* text;
    const char* shown;
  } cases[] = {{206, "Body1", "General <Body1>"}, {208, "", "General <%s>"}, {1, "x", "Bad value <x>"}};
  for (const Case& c : cases) {
    Messages.Requests.clear();
    EXPECT_FALSE(ShowErrorByCode(c.code, c.text, 1));
    ASSERT_EQ(Messages.Requests.size(), 1u) << c.code;
    EXPECT_EQ(Messages.Requests[0].Text, c.shown) << c.code;
  }
}

// Runs without the BaseTest fixture, so it installs a handler of its own.
TEST(ErrorMessagesWithStringFile, ReadErrorsQuoteTheStatement) {
  ASSERT_TRUE(zq::base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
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
  // The handler refers to the local texts and must be replaced before they go out of scope.
  platform::SetMessageHandler(old);
}
