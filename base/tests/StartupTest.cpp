/*
 * Checks what happens when the program starts: folders worked out from the host's path, registry
 * values that override them, the batch switch, the locale's separators, and the clocks and small
 * helpers beside them. InitProgramPathsFor fills shared globals such as LibraryDirectory and
 * DataDirectory, and FreeProgramPaths clears them, so a test that starts the program again frees
 * them first. Messages records the dialogs that would be shown and supplies the answers queued
 * beforehand.
 */
#include <gtest/gtest.h>

#include <time.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "base/Startup.h"
#include "base/tests/BaseTestSupport.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FormatSettings.h"

using namespace zq;
using namespace zq::base;
using platform::TRegistry;

namespace {

// Reaches the registry directly instead of through the code under test, so that a test can plant a
// value before start and look at what start has stored.
class Startup : public zq::testing::BaseTest {
 protected:
  // The key is opened for reading, so looking does not create it. A missing key gives "<no key>",
  // which cannot be mistaken for an empty value.
  std::string MachineValue(const std::string& Key, const std::string& Name) {
    TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
    return reg.OpenKeyReadOnly(Key) ? reg.ReadString(Name) : "<no key>";
  }
  // The assertion needs a function returning void and leaves just this helper when it fails; the
  // calling test goes on.
  void WriteValue(platform::HKEY Root, const std::string& Name, const std::string& Value) {
    TRegistry reg;
    reg.SetRootKey(Root);
    ASSERT_TRUE(reg.OpenKey(EditionKey, true));
    reg.WriteString(Name, Value);
  }
  std::string DefaultFolder() const { return Home.Dir + "/Documents/RO Didivere Vuv/Kinemorph/9"; }
};

}  // namespace

TEST_F(Startup, FoldersFromTheHostExecutable) {
  // The folder of the host is /P/bin. Its parent /P is stored as the application path, and the
  // library folder is built below that parent as /P/libs/zq.
  InitProgramPathsFor("/P/bin/host", {"model"});
  EXPECT_TRUE(ProgramPathsInitialised());
  EXPECT_EQ(ProgramDirectory, "/P/bin");
  EXPECT_EQ(LibraryDirectory, "/P/libs/zq");
  EXPECT_EQ(DataDirectory, "/P/libs/zq");
  EXPECT_EQ(RwDirectory, "/P/libs/zq/rw");
  EXPECT_EQ(MaterialsDirectory, "/P/libs/zq/materials");
  EXPECT_EQ(SampleSubsystemsDirectory, "/P/libs/zq/Samples/Trains/Subsystems");
  EXPECT_EQ(MachineValue(MachineProgramKey, "ApplicationPath"), "/P");
  EXPECT_FALSE(BatchMode);
  ASSERT_TRUE(MessageLog);
  EXPECT_EQ(ScreenScaleX, 1.0);
  EXPECT_GE(ProcessorInfo.NumberOfProcessors, 1);
  // Once only.
  InitProgramPaths();
  // The second call finds the paths set and leaves them, although it was given no host path.
  EXPECT_EQ(ProgramDirectory, "/P/bin");
  FreeProgramPaths();
  EXPECT_FALSE(ProgramPathsInitialised());
  EXPECT_EQ(LibraryDirectory, "");
  EXPECT_FALSE(MessageLog);
}

TEST_F(Startup, TheMachineValueOverridesTheLibraryFolder) {
  // The value has to be in place before the start, which reads it once while working out the
  // folders. The data and rw folders then follow the library folder.
  WriteValue(platform::HKEY_LOCAL_MACHINE, "ZQLumenPath", "/opt/zq");
  InitProgramPathsFor("/P/bin/host", {});
  EXPECT_EQ(LibraryDirectory, "/opt/zq");
  EXPECT_EQ(DataDirectory, "/opt/zq");
  EXPECT_EQ(RwDirectory, "/opt/zq/rw");
  FreeProgramPaths();
  WriteValue(platform::HKEY_LOCAL_MACHINE, "ZQLumenPath", "");  // empty: no override
  InitProgramPathsFor("/P/bin/host", {});
  EXPECT_EQ(LibraryDirectory, "/P/libs/zq");
}

TEST_F(Startup, TheBatchSwitch) {
  struct Case {
    std::vector<std::string> Params;
    bool Batch;
  } cases[] = {
      {{"model", "/b"}, true},   {{"model", "/B"}, true},  {{"/b"}, false},         {{"model", "/"}, false},
      {{"model", "/batch"}, true}, {{"model", "-b"}, false}, {{"m", "x", "/b"}, true}, {{}, false},
      {{"model", "/c"}, false},
  };
  // The first parameter is never taken as the switch, so "/b" alone gives false. From the second
  // on, a slash followed by b in either case is enough, which is why "/batch" counts as well.
  for (const Case& c : cases) EXPECT_EQ(HasBatchSwitch(c.Params), c.Batch) << ::testing::PrintToString(c.Params);
}

TEST_F(Startup, TheMissingUserKeyIsReportedOutsideBatchRuns) {
  InitProgramPathsFor("/P/bin/host", {"model"});
  // An assertion, because the next lines index the first request.
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "Registry key [HKCU\\\\Software\\Kinemorph Lumen\\14] not found. Working "
                                       "directory is set to: [" + DefaultFolder() + "].");
  EXPECT_EQ(Messages.Requests[0].Type, mtWarning);
  // The user has no such key, so the result is empty. The call also moves DataDirectory: right
  // after the start it is the library folder, and after this call it is the default folder.
  EXPECT_EQ(GetWorkingDirectory(), "");
  EXPECT_EQ(DataDirectory, DefaultFolder());
  FreeProgramPaths();

  Messages.Requests.clear();
  InitProgramPathsFor("/P/bin/host", {"model", "/b"});
  EXPECT_TRUE(BatchMode);
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_TRUE(MessageLog->Empty());
  FreeProgramPaths();

  // A key without the value: the default folder, no warning.
  WriteValue(platform::HKEY_CURRENT_USER, "Other", "x");
  Messages.Requests.clear();
  InitProgramPathsFor("/P/bin/host", {});
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(GetWorkingDirectory(), "");
  EXPECT_EQ(DataDirectory, DefaultFolder());

  // The user's working directory.
  WriteValue(platform::HKEY_CURRENT_USER, "WorkingDirectory", "/home/u/models");
  EXPECT_EQ(GetWorkingDirectory(), "/home/u/models");
  EXPECT_EQ(DataDirectory, "/home/u/models");
}

TEST_F(Startup, SpecialFolders) {
  EXPECT_EQ(DefaultDataDirectory(), DefaultFolder());
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PERSONAL), Home.Dir + "/Documents");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_APPDATA), Home.Dir + "/config");
  EXPECT_EQ(GetSpecialFolderPath(CSIDL_PROFILE), Home.Dir);
  // An unknown folder number gives an empty text instead of an error.
  EXPECT_EQ(GetSpecialFolderPath(0x7777), "");
}

TEST_F(Startup, LocaleSeparatorsWithoutAsking) {
  // A locale that already uses '.' and a blank.
  ASSERT_TRUE(SetLocaleSeparators(".", " "));
  EXPECT_TRUE(CheckLocaleSeparators());
  EXPECT_TRUE(ApplyDefaultSettings());
  EXPECT_TRUE(Messages.Requests.empty());
  // A batch run sets them without looking.
  ASSERT_TRUE(SetLocaleSeparators(",", "."));
  // Set by hand, as this test does not run the start. The separators ',' and '.' are then replaced
  // by '.' and a blank, both in the locale and in FormatSettings, without a question.
  BatchMode = true;
  EXPECT_TRUE(ApplyDefaultSettings());
  std::string d, t;
  GetLocaleDecimalSeparator(d);
  GetLocaleThousandSeparator(t);
  EXPECT_EQ(d, ".");
  EXPECT_EQ(t, " ");
  EXPECT_EQ(FormatSettings.DecimalSeparator, ".");
  EXPECT_EQ(FormatSettings.ThousandSeparator, " ");
  EXPECT_TRUE(Messages.Requests.empty());
}

TEST_F(Startup, LocaleSeparatorsAfterAskingTheUser) {
  // The dialog's text is compared with string 439, so the strings have to be loaded first.
  LoadShippedStrings();
  ASSERT_TRUE(SetLocaleSeparators(",", "."));  // the user's locale, as this process sees it
  EXPECT_FALSE(CheckLocaleSeparators());
  // Refused: nothing changes, nothing is stored.
  Messages.Answers.push_back({platform::mrAbort, false});
  EXPECT_FALSE(ApplyDefaultSettings());
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Kind, platform::TDialogKind::CheckDialog);
  EXPECT_EQ(Messages.Requests[0].Text, LocalisedStrings(439));
  EXPECT_EQ(Messages.Requests[0].CheckCaption, "Do not ask again");
  EXPECT_EQ(Messages.Requests[0].Type, mtWarning);
  EXPECT_TRUE(Messages.Requests[0].Buttons == (TMsgDlgButtons{mbYes, mbAbort}));
  std::string d;
  GetLocaleDecimalSeparator(d);
  EXPECT_EQ(d, ",");
  // Yes: changed for this process, not stored.
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(ApplyDefaultSettings());
  GetLocaleDecimalSeparator(d);
  EXPECT_EQ(d, ".");
  // Puts the user's separators back, so that the next call has a reason to ask again.
  ASSERT_TRUE(SetLocaleSeparators(",", "."));
  // Abort with the box ticked: changed and remembered.
  Messages.Answers.push_back({platform::mrAbort, true});
  // The ticked box outweighs the button: the same Abort without it returned false above.
  EXPECT_TRUE(ApplyDefaultSettings());
  TRegistry reg(platform::KEY_READ);
  ASSERT_TRUE(reg.OpenKeyReadOnly(EditionKey));
  EXPECT_EQ(reg.ReadInteger("SetDefaultSettings"), 1);
  // From now on without asking.
  ASSERT_TRUE(SetLocaleSeparators(",", "."));
  // Drops the requests of the earlier calls, so that an empty list speaks for the next call alone.
  Messages.Requests.clear();
  EXPECT_TRUE(ApplyDefaultSettings());
  EXPECT_TRUE(Messages.Requests.empty());
  GetLocaleDecimalSeparator(d);
  EXPECT_EQ(d, ".");
  // At unload the process's view goes back to the user's own locale.
  RestoreLocaleSeparators();
  ASSERT_TRUE(SetLocaleSeparators(",", "."));
  RestoreLocaleSeparators();  // nothing to restore any more
  GetLocaleDecimalSeparator(d);
  EXPECT_EQ(d, ",");
}

TEST_F(Startup, TimingHelpers) {
  // Counts above 2147483647 are brought down by that amount until they fit: 4294967295 less twice
  // 2147483647 is 1. The limit itself stays as it is and does not become 0.
  EXPECT_EQ(TickCountPositive(4294967295u), 1);
  EXPECT_EQ(TickCountPositive(2147483647u), 2147483647);
  EXPECT_EQ(TickCountPositive(2147483648u), 1);
  EXPECT_EQ(TickCountPositive(0), 0);
  // TickSeconds remembers the previous count and the wraps seen so far, so the sequence has to
  // start from a reset.
  ResetTickSeconds();
  EXPECT_DOUBLE_EQ(TickSeconds(1000), 1.0);
  EXPECT_DOUBLE_EQ(TickSeconds(2000), 2.0);
  EXPECT_DOUBLE_EQ(TickSeconds(500), 0.5 + 2147483.647);  // the count wrapped
  // 600 is above the previous 500, so no second wrap is added and the offset of 2147483.647
  // seconds stays.
  EXPECT_DOUBLE_EQ(TickSeconds(600), 0.6 + 2147483.647);
  // Keeps the collected offset from reaching a later test.
  ResetTickSeconds();
}

TEST_F(Startup, ClocksFollowTheTimeThatPasses) {
  using Clock = std::chrono::steady_clock;
  auto ms = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
  // The tick count is the system's milliseconds since start, wrapped to
  // 31 bits.
  timespec boot;
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  int64_t expected = (int64_t(boot.tv_sec) * 1000 + boot.tv_nsec / 1000000) % 2147483647;
  // The allowance covers the time between the two readings.
  EXPECT_NEAR(double(GetTickCountPositive()), double(expected), 50.0);

  // Each clock advances by the time slept, measured by the steady clock
  // inside and around it (a tick count loses up to 1 ms to truncation).
  ResetTickSeconds();
  // The readings are nested: the outer pair encloses every clock under test, and the inner pair
  // lies within all of them. Each measured span must therefore lie between inner and outer. Moving
  // a reading out of this order would break one of the bounds.
  Clock::time_point outer0 = Clock::now();
  int32_t tick0 = GetTickCountPositive();
  double seconds0 = GetTickSeconds();
  StartPerformanceTimer();
  Clock::time_point inner0 = Clock::now();
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  Clock::time_point inner1 = Clock::now();
  double elapsed = ElapsedPerformanceMs();
  double seconds1 = GetTickSeconds();
  int32_t tick1 = GetTickCountPositive();
  Clock::time_point outer1 = Clock::now();
  double inner = ms(inner1 - inner0), outer = ms(outer1 - outer0);
  EXPECT_GE(elapsed, inner);
  EXPECT_LE(elapsed, outer);
  // One millisecond is for truncation of the tick count, the small rest for rounding in the
  // floating-point seconds.
  EXPECT_GE((seconds1 - seconds0) * 1000, inner - 1.001);
  EXPECT_LE((seconds1 - seconds0) * 1000, outer + 1.001);
  EXPECT_GE(double(tick1 - tick0), inner - 1);
  EXPECT_LE(double(tick1 - tick0), outer + 1);
}

TEST_F(Startup, SmallHelpers) {
  struct Round {
    double Value;
    int32_t Down;
  } rounds[] = {{2.5, 2}, {-2.5, -3}, {3, 3}, {3.5, 3}, {-0.4, -1}, {0.4, 0}, {-3, -3}, {1e20, 0}, {-1e20, -1}};
  // Rounding goes towards minus infinity, so -0.4 gives -1. Values beyond 32 bits are not clamped
  // to the nearest limit: 1e20 gives 0 and -1e20 gives -1.
  for (const Round& r : rounds) EXPECT_EQ(RoundDown(r.Value), r.Down) << r.Value;
  EXPECT_EQ(RoundDown(std::numeric_limits<double>::quiet_NaN()), 0);

  EXPECT_EQ(StripEnclosingQuotes("\"ab\""), "ab");
  EXPECT_EQ(StripEnclosingQuotes("\"\""), "\"\"");  // not longer than 2
  // An opening quote is dropped even when no closing one follows.
  EXPECT_EQ(StripEnclosingQuotes("\"ab"), "ab");
  EXPECT_EQ(StripEnclosingQuotes("abc"), "abc");
  EXPECT_EQ(TextToRealDef(" 2.5 "), 2.5);
  EXPECT_EQ(TextToRealDef("-1E3"), -1000);
  // Text that is no number gives 0, so the result alone does not tell it from a real zero.
  EXPECT_EQ(TextToRealDef("2,5"), 0);
  EXPECT_EQ(TextToRealDef(""), 0);

  TStringList recent;
  for (const char* s : {"a", "b", "c", "d"}) recent.Add(s);
  // The match ignores case, and the new spelling replaces the old one. "a" and "b" each move down
  // a place, while "d" below the old position stays.
  AddRecentItem(recent, "C");  // already third: to the top, same count
  ASSERT_EQ(recent.Count(), 4);
  EXPECT_EQ(recent[0], "C");
  EXPECT_EQ(recent[1], "a");
  EXPECT_EQ(recent[3], "d");
  // Twenty new items push the list to its limit. The newest stays on top and the surplus falls
  // off.
  for (int i = 0; i < 20; ++i) AddRecentItem(recent, std::string("f") + std::to_string(i));
  EXPECT_EQ(recent.Count(), MaxRecentItems);
  EXPECT_EQ(recent[0], "f19");
}

TEST_F(Startup, TheHostsVersionInformation) {
  // On Linux this path leads to the running program, so the version information read is that of
  // the test program itself.
  InitProgramPathsFor("/proc/self/exe", {});
  EXPECT_EQ(HostVersionInfo.FileType, "Application");
  EXPECT_EQ(HostVersionInfo.ProductName, "Kinemorph tests");
  EXPECT_EQ(ResourceModuleTable(), nullptr);  // no language library
}
