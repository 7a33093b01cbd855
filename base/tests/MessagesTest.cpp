/*
 * Drives the program message functions with scripted dialogs: a test queues replies in
 * Messages.Answers, calls a function, then reads what would have been shown from
 * Messages.Requests. The first tests settle whether a message is logged, shown or held back; the
 * later ones cover dialog results and the simulation errors, which end in the same dialogs.
 * Settings such as BatchMode, RunMode, MessageLog and the hooks are shared state, so the order of
 * assignments within a test matters. Requests pile up until cleared, and the indexes used in the
 * checks count from the last clear.
 */
#include <gtest/gtest.h>

#include "base/Messages.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/DynLib.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::base;
using platform::TDialogKind;

namespace {

class ProgramMessages : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // A new, empty log for each test lets the checks count its lines from zero. The pointer may
    // also be null, which means that no log is kept.
    MessageLog = std::make_unique<TStringList>();
  }
};

}  // namespace

TEST_F(ProgramMessages, UnattendedRunsLogAndRaiseForErrors) {
  for (int mode = 0; mode < 5; ++mode) {
    MessageLog->Clear();
    // Pass 0 has BatchMode on with RunMode 0; passes 1 to 4 have it off with RunMode 1 to 4.
    // Either setting alone must therefore make the run unattended.
    BatchMode = mode == 0;
    RunMode = uint8_t(mode);
    ASSERT_TRUE(IsUnattendedRun());
    try {
      // The line is logged before the exception leaves the call: "Error: X" is found as entry 0
      // below although this call never returns.
      ShowProgramMessage("X", mtError, {mbOK});
      ADD_FAILURE() << "no exception";
    } catch (const EZQExceptionWithMessage& e) {
      EXPECT_EQ(e.Message(), "Error: X");
    }
    // Without a user the answer is mrNo whatever buttons are offered, even when OK is the only
    // one.
    EXPECT_EQ(ShowProgramMessage("W", mtWarning, {mbOK}), platform::mrNo);
    EXPECT_EQ(ShowProgramMessage("I", mtInformation, {mbOK}), platform::mrNo);
    EXPECT_EQ(ShowProgramMessage("Q?", mtConfirmation, {mbYes, mbNo}), platform::mrNo);  // never Yes
    // The last argument turns off raising only; the error still gets its "Error: " prefix and its
    // log line.
    EXPECT_EQ(ShowProgramMessage("E", mtError, {mbOK}, 0, false), platform::mrNo);     // no raise
    // One raising call and four returning ones make five lines. The assertion stops the test
    // before the indexing below could run past a shorter log.
    ASSERT_EQ(MessageLog->Count(), 5);
    EXPECT_EQ((*MessageLog)[0], "Error: X");
    EXPECT_EQ((*MessageLog)[1], "Warning: W");
    EXPECT_EQ((*MessageLog)[2], "I");
    EXPECT_EQ((*MessageLog)[3], "Q?");
    EXPECT_EQ((*MessageLog)[4], "Error: E");
  }
  EXPECT_TRUE(Messages.Requests.empty());  // no dialog at all

  // Lines go to the logging event too; without a log nothing is added.
  std::vector<std::string> lines;
  // BatchMode is false and RunMode is 4 after the last pass, so the calls below still run
  // unattended and go to the log.
  OnMessageLogged = [&](const std::string& Line) { lines.push_back(Line); };
  ShowProgramMessage("W", mtWarning, {mbOK});
  // With the log gone, the event is silent as well: "V" must not appear in lines.
  MessageLog.reset();
  ShowProgramMessage("V", mtWarning, {mbOK});
  // The handler refers to the local vector, so it has to be removed before the test returns.
  OnMessageLogged = nullptr;
  EXPECT_EQ(lines, std::vector<std::string>{"Warning: W"});
}

TEST_F(ProgramMessages, InteractiveRunsChooseTheDialog) {
  // The caption of a message box is its type's, in the interface language:
  // English with the shipped (English) string file, Russian with a Russian
  // one.
  struct Case {
    // A message box serves the button sets OK, OK/Cancel, Yes/No, Yes/No/Cancel, Retry/Cancel and
    // Abort/Retry/Ignore. A help context (5 in one row), a Help button or another set, such as Yes
    // alone, leads to the standard dialog, whose request carries an empty caption. A custom type
    // has no caption of its own and shows the executable path in both languages.
    TMsgDlgType Type;
    TMsgDlgButtons Buttons;
    int HelpCtx;
    TDialogKind Kind;
    std::string Russian, English;
  } cases[] = {
      {mtError, {mbOK}, 0, TDialogKind::MessageBox, "Ошибка", "Error"},
      {mtWarning, {mbYes, mbNo}, 0, TDialogKind::MessageBox, "Предупреждение", "Warning"},
      {mtInformation, {mbYes, mbNo, mbCancel}, 0, TDialogKind::MessageBox, "Информация", "Information"},
      {mtConfirmation, {mbOK, mbCancel}, 0, TDialogKind::MessageBox, "Подтверждение", "Confirm"},
      {mtConfirmation, {mbCancel, mbRetry}, 0, TDialogKind::MessageBox, "Подтверждение", "Confirm"},
      {mtError, {mbAbort, mbRetry, mbIgnore}, 0, TDialogKind::MessageBox, "Ошибка", "Error"},
      {mtCustom, {mbOK}, 0, TDialogKind::MessageBox, platform::ExecutablePath(), platform::ExecutablePath()},
      {mtError, {mbOK}, 5, TDialogKind::StandardDialog, "", ""},
      {mtError, {mbOK, mbCancel, mbHelp}, 0, TDialogKind::StandardDialog, "", ""},
      {mtWarning, {mbYes}, 0, TDialogKind::StandardDialog, "", ""},
      {mtWarning, {mbYes, mbAbort}, 0, TDialogKind::StandardDialog, "", ""},
  };
  const std::string russianFile = Home.Dir + "/ru.rsc";
  // The literal is split after the mark because a hex escape takes in all hex digits that follow
  // it, and the "1" would become part of it. The file holds text 1 only, so the Russian captions
  // expected below cannot come from it.
  WriteFileBytes(russianFile, "\xEF\xBB\xBF" "1=Расстояние\n");  // UTF-8 with its mark
  // English has to come first: the second pass replaces the strings loaded in SetUp and nothing
  // loads them again.
  for (bool russian : {false, true}) {
    if (russian) {
      ASSERT_TRUE(LoadLocalisedStringsFile(russianFile));
      ASSERT_TRUE(IsRussianInterface());
    }
    for (const Case& c : cases) {
      // Clearing here makes request 0 belong to the current case.
      Messages.Requests.clear();
      ShowProgramMessage("text", c.Type, c.Buttons, c.HelpCtx);
      ASSERT_EQ(Messages.Requests.size(), 1u);
      const platform::TMessageRequest& r = Messages.Requests[0];
      EXPECT_EQ(r.Kind, c.Kind);
      EXPECT_EQ(r.Caption, russian ? c.Russian : c.English);
      EXPECT_EQ(r.Text, "text");
      EXPECT_EQ(r.Type, c.Type);
      EXPECT_EQ(r.HelpContext, c.HelpCtx);
      EXPECT_TRUE(r.Buttons == c.Buttons);
      // -1 stands for a position that the caller did not give.
      EXPECT_EQ(r.X, -1);
    }
  }
  // An interactive run leaves the log alone, even for errors.
  EXPECT_TRUE(MessageLog->Empty());
}

TEST_F(ProgramMessages, HeldReportsAreShownOnReleaseInTheLanguageOfThatMoment) {
  // Held: an OK report waits (answered OK at once); a question, a report
  // with a help context and an unattended run are not held.
  FreeLocalisedStrings();
  {
    // The hold lasts as long as the object lives, and holds nest: only the end of the outermost
    // one shows the waiting reports.
    TProgramMessageHold outer;
    EXPECT_EQ(ShowProgramMessage("first", mtWarning, {mbOK}), platform::mrOk);
    {
      TProgramMessageHold inner;
      EXPECT_EQ(ShowProgramMessage("second", mtError, {mbOK}, 0, false), platform::mrOk);
    }
    EXPECT_TRUE(Messages.Requests.empty());  // the outer hold still holds
    // This answer is meant for the question. The two held reports were given mrOk without any
    // dialog, so they take nothing from the queue.
    Messages.Answers.push_back({platform::mrYes, false});
    EXPECT_EQ(ShowProgramMessage("question", mtConfirmation, {mbYes, mbNo}), platform::mrYes);
    // An OK report like the held ones, but its help context 7 makes it appear at once.
    ShowProgramMessage("help", mtInformation, {mbOK}, 7);
    ASSERT_EQ(Messages.Requests.size(), 2u);
    EXPECT_EQ(Messages.Requests[0].Text, "question");
    EXPECT_EQ(Messages.Requests[1].Text, "help");
    // Drops the two dialogs already shown, so that the requests counted after the block are the
    // held reports alone, in the order they were made.
    Messages.Requests.clear();
    LoadShippedStrings();  // the language becomes known meanwhile
  }
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[0].Text, "first");
  EXPECT_EQ(Messages.Requests[0].Caption, "Warning");
  EXPECT_EQ(Messages.Requests[1].Text, "second");
  EXPECT_EQ(Messages.Requests[1].Caption, "Error");
  // Released: shown at once again.
  Messages.Requests.clear();
  ShowProgramMessage("later", mtWarning, {mbOK});
  EXPECT_EQ(Messages.Requests.size(), 1u);
}

TEST_F(ProgramMessages, ResultsAndCaptionsOfTheDialogs) {
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_EQ(ShowProgramMessage("q", mtConfirmation, {mbYes, mbNo}), platform::mrYes);
  // A message box gives 1 to 8; other results become 0.
  Messages.Answers.push_back({platform::mrYesToAll, false});
  // Yes/No goes to a message box, so mrYesToAll, being outside 1 to 8, comes back as 0. With a Yes
  // to All button, as in the next call, the standard dialog is used and the same answer passes
  // unchanged.
  EXPECT_EQ(ProgramMessageDlg("q", mtConfirmation, {mbYes, mbNo}, 0), 0);
  Messages.Answers.push_back({platform::mrYesToAll, false});
  EXPECT_EQ(ProgramMessageDlg("q", mtConfirmation, {mbYes, mbYesToAll}, 0), platform::mrYesToAll);
  Messages.Requests.clear();
  ProgramMessageDlg("q", mtError, {mbOK}, 0, "Own caption");
  EXPECT_EQ(Messages.Requests[0].Caption, "Own caption");
  // The console presenter answers with the cancel choice and never waits.
  platform::TMessageHandler scripted = platform::SetMessageHandler(nullptr);
  EXPECT_EQ(ShowProgramMessage("console", mtConfirmation, {mbYes, mbNo}), platform::mrNo);
  platform::SetMessageHandler(scripted);
}

TEST_F(ProgramMessages, TheCheckBoxDialog) {
  Messages.Answers.push_back({platform::mrAbort, true});
  bool checked = false;
  EXPECT_EQ(CheckMessageDlg("Change?", mtWarning, {mbYes, mbAbort}, 0, "Do not ask again", checked), platform::mrAbort);
  EXPECT_TRUE(checked);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  // Not used after the next dialog call, which adds a request and could move the stored ones.
  const platform::TMessageRequest& r = Messages.Requests[0];
  EXPECT_EQ(r.Kind, TDialogKind::CheckDialog);
  EXPECT_EQ(r.CheckCaption, "Do not ask again");
  EXPECT_EQ(r.X, -1);
  EXPECT_EQ(r.Y, -1);
  EXPECT_EQ(r.HelpFile, "");
  EXPECT_EQ(platform::DefaultButton(r.Buttons), mbYes);
  Messages.Answers.push_back({platform::mrYes, false});
  // checked is still true from the first dialog and must come back false, so the box's state is
  // written both ways.
  EXPECT_EQ(CheckMessageDlgPos("m", mtInformation, {mbOK}, 7, 10, 20, "help.chm", "c", checked), platform::mrYes);
  EXPECT_FALSE(checked);
  EXPECT_EQ(Messages.Requests[1].X, 10);
  EXPECT_EQ(Messages.Requests[1].Y, 20);
  EXPECT_EQ(Messages.Requests[1].HelpContext, 7);
  EXPECT_EQ(Messages.Requests[1].HelpFile, "help.chm");
}

TEST_F(ProgramMessages, SimulationErrorCodesAndTheirTexts) {
  // A string file whose text N is "#N", so the message shows the number.
  const std::vector<std::pair<int, int>> table = {
      {1, 189},     {18, 371},    {19, 369},    {20, 399},    {22, 415},    {39, 388},    {40, 389},
      {41, 378},    {43, 396},    {45, 380},    {46, 370},    {47, 284},    {48, 398},    {53, 400},
      {54, 372},    {55, 373},    {56, 379},    {59, 393},    {60, 394},    {61, 395},    {100, 381},
      {101, 382},   {102, 383},   {160, 390},   {161, 391},   {162, 277},   {163, 377},   {164, 376},
      {165, 285},   {166, 375},   {167, 462},   {168, 1402},  {169, 2010},  {201, 360},   {202, 361},
      {203, 362},   {204, 363},   {205, 361},   {206, 364},   {220, 220},   {221, 221},   {222, 222},
      {580, 2280},  {581, 2281},  {582, 2288},  {583, 2287},  {584, 2391},  {700, 110317}, {999, 384},
      {1000, 816},  {1001, 354},  {1002, 355},  {1003, 356},  {1004, 357},  {1005, 812},  {1006, 1457},
      {1007, 2162}, {2001, 60036}, {0, 387},    {2, 387},     {57, 60057},    {62, 387},    {12345, 387}, {-1, 387},
  };
  // The file needs an entry for each number in the table, plus 1880 and 392, which codes 4 and 58
  // give further down. Codes without a text of their own, such as 0, 2, 62, 12345 and -1, fall
  // back to 387.
  std::string file;
  for (int n : {189, 371, 369, 399, 415, 388, 389, 378, 396, 380, 370, 284, 398, 400, 372, 373, 379, 393, 394, 395,
                381, 382, 383, 390, 391, 277, 377, 376, 285, 375, 462, 1402, 2010, 360, 361, 362, 363, 364, 220, 221,
                222, 2280, 2281, 2288, 2287, 2391, 110317, 384, 816, 354, 355, 356, 357, 812, 1457, 2162, 60036, 387,
                1880, 392, 60057})
    file += std::to_string(n) + "=#" + std::to_string(n) + "\n";
  WriteFileBytes(Home.Dir + "/numbers.rsc", file);
  ASSERT_TRUE(LoadLocalisedStringsFile(Home.Dir + "/numbers.rsc"));
  for (const auto& [code, number] : table) {
    EXPECT_EQ(SimulationErrorTextNumber(code, 0.5), number) << code;
    Messages.Requests.clear();
    EXPECT_FALSE(ShowSimulationError(code, "", 1));
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, "#" + std::to_string(number)) << code;
    EXPECT_EQ(Messages.Requests[0].Type, mtError);
  }
  // Codes 4 and 58 depend on the model time of the simulation object.
  double time = 0;
  // The hook reads the local variable by reference, so assigning time in the loop moves the model
  // time. It must be cleared before that variable goes away.
  SimulationTimeHook = [&] { return time; };
  for (int code : {4, 58}) {
    // The change lies at 0.01, which already belongs to the later text: 0.0099 gives 1880 and 0.01
    // gives 392.
    for (auto [t, number] : {std::pair{0.0, 1880}, std::pair{0.0099, 1880}, std::pair{0.01, 392}, std::pair{3.0, 392}}) {
      time = t;
      Messages.Requests.clear();
      ShowSimulationError(code, "", 1);
      EXPECT_EQ(Messages.Requests[0].Text, "#" + std::to_string(number)) << code << " at " << t;
    }
  }
  SimulationTimeHook = nullptr;
  Messages.Requests.clear();
  ShowSimulationError(4, "", 1);  // no simulation object: time 0
  EXPECT_EQ(Messages.Requests[0].Text, "#1880");
}

TEST_F(ProgramMessages, SimulationErrorDetailsModesAndAnswers) {
  Messages.Requests.clear();
  ShowSimulationError(40, "/m/out.xva", 1);
  EXPECT_EQ(Messages.Requests[0].Text, "Cannot create the file /m/out.xva.");
  // The text for unknown codes has no placeholder, and here the detail is dropped rather than
  // added at the end.
  ShowSimulationError(12345, "dropped", 1);
  EXPECT_EQ(Messages.Requests[1].Text, "Unknown simulation error.");
  // Codes 1008 and 1009 show this stored text instead of a numbered one. With an empty detail "%s"
  // stays as it is; with "at wheel" it is filled in.
  LastSimulationErrorText = "Contact lost %s";
  // The last argument is the mode: 1 shows an error, 2 an information.
  ShowSimulationError(1009, "", 2);
  EXPECT_EQ(Messages.Requests[2].Text, "Contact lost %s");
  EXPECT_EQ(Messages.Requests[2].Type, mtInformation);
  ShowSimulationError(1008, "at wheel", 1);
  EXPECT_EQ(Messages.Requests[3].Text, "Contact lost at wheel");
  // A text whose placeholder takes no text shows the detail after it.
  LastSimulationErrorText = "Bad %d";
  ShowSimulationError(1008, "x", 1);
  EXPECT_EQ(Messages.Requests[4].Text, "Bad %d x");
  FreeMessages();
  EXPECT_EQ(LastSimulationErrorText, "");

  // Mode 3 asks; only Yes gives true. Other modes show nothing.
  Messages.Requests.clear();
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(ShowSimulationError(206, "", 3));
  EXPECT_EQ(Messages.Requests[0].Type, mtConfirmation);
  EXPECT_TRUE(Messages.Requests[0].Buttons == (TMsgDlgButtons{mbYes, mbNo}));
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(ShowSimulationError(206, "", 3));
  // Modes 0 and 4 neither ask nor show, so the two requests counted below are the two questions
  // above.
  EXPECT_FALSE(ShowSimulationError(206, "", 0));
  EXPECT_FALSE(ShowSimulationError(206, "", 4));
  EXPECT_EQ(Messages.Requests.size(), 2u);

  // Unattended: the question is answered No, an error raises.
  BatchMode = true;
  EXPECT_FALSE(ShowSimulationError(206, "", 3));
  // Mode 2 is an information and is only logged; the same code in mode 1 is an error and raises.
  EXPECT_FALSE(ShowSimulationError(1, "abc", 2));
  EXPECT_THROW(ShowSimulationError(1, "abc", 1), EZQExceptionWithMessage);
  // Looks at the last line because the question and the information were logged before it.
  EXPECT_EQ(MessageLog->Strings(MessageLog->Count() - 1), "Error: abc is not a valid number.");
  EXPECT_EQ(Messages.Requests.size(), 2u);
}
