// The text protocol: the row limit with its file, appending without a
// limit, the attached view, and adds from many threads at once.

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "modules/drillstring/Protocol.h"
#include "modules/drillstring/tests/DrillstringTestSupport.h"
#include "platform/rtl/Encoding.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;
using Protocol = TScratchTest;

// Mirrors a display from the calls it gets: SetLines replaces the content and AppendLine extends
// it, so Shown is right only if the protocol sends the right mix of both.
class TRecordingView : public IProtocolView {
 public:
  std::vector<std::string> Shown;
  int Scrolls = 0;
  void SetLines(const std::vector<std::string>& Lines) override { Shown = Lines; }
  void AppendLine(const std::string& Line) override { Shown.push_back(Line); }
  void ClearLines() override { Shown.clear(); }
  void ScrollToCaret() override { ++Scrolls; }
};

// Gives the file bytes expected for the lines. The last line ends in CR LF too, and no lines give
// an empty string.
std::string CrLf(const std::vector<std::string>& Lines) {
  std::string s;
  for (auto& l : Lines) s += l + "\r\n";
  return s;
}

TEST_F(Protocol, TheLimitDropsTheOldestLineAndRewritesTheFile) {
  TCustomProtocol p;
  EXPECT_FALSE(p.LimitedRowCount());
  EXPECT_EQ(p.MaximumRowCount(), 500);
  EXPECT_TRUE(p.InitMemoOnAssigned());
  std::string file = (Root / "log.txt").string();
  p.SetFileName(file);
  // Naming a file that does not exist only stores the name; the file appears with the adds.
  EXPECT_FALSE(fs::exists(file));
  p.SetLimitedRowCount(true);
  std::vector<std::string> expected;
  for (int i = 1; i <= 501; ++i) p.Add("line " + std::to_string(i));
  for (int i = 2; i <= 501; ++i) expected.push_back("line " + std::to_string(i));
  EXPECT_EQ(p.Lines(), expected);
  EXPECT_EQ(ReadAll(file), CrLf(expected));
}

TEST_F(Protocol, WithoutALimitEachAddAppendsOneLine) {
  std::string file = (Root / "log.txt").string();
  WriteAll(file, "old\r\n");
  TCustomProtocol p;
  p.SetFileName(file);
  // SetFileName has already read the existing file, so the adds below continue after "old" and do
  // not replace it.
  EXPECT_EQ(p.Lines(), std::vector<std::string>{"old"});
  p.Add("Долото");
  p.Add("second");
  // Lines() holds UTF-8 while the file holds ANSI bytes, so the Cyrillic word is converted before
  // the comparison.
  EXPECT_EQ(ReadAll(file), "old\r\n" + Utf8ToAnsi("Долото\r\n") + "second\r\n");
  EXPECT_EQ(p.Lines().size(), 3u);
  // A new object on the same file sees every line.
  TCustomProtocol q;
  q.SetFileName(file);
  EXPECT_EQ(q.Lines(), (std::vector<std::string>{"old", "Долото", "second"}));
  q.Clear();
  EXPECT_EQ(ReadAll(file), "");
  EXPECT_TRUE(q.Lines().empty());
}

TEST_F(Protocol, ClearAndRefreshNeverCreateAFile) {
  std::string file = (Root / "none.txt").string();
  TCustomProtocol p;
  p.SetFileName(file);
  p.Clear();
  p.Refresh();
  EXPECT_FALSE(fs::exists(file));
  TCustomProtocol noFile;
  // Without a file name the lines are kept in memory alone.
  noFile.Add("x");
  EXPECT_EQ(noFile.Lines(), std::vector<std::string>{"x"});
}

TEST_F(Protocol, TheViewFollowsTheLines) {
  std::string file = (Root / "log.txt").string();
  TCustomProtocol p;
  p.Add("a");
  TRecordingView view;
  // Attaching fills the view at once with the lines already there, because InitMemoOnAssigned
  // starts as true.
  p.SetMemo(&view);
  EXPECT_EQ(view.Shown, std::vector<std::string>{"a"});
  p.Add("b");
  EXPECT_EQ(view.Shown, (std::vector<std::string>{"a", "b"}));
  WriteAll(file, "x\r\ny\r\n");
  // The content of the file takes the place of "a" and "b"; the two are not merged.
  p.SetFileName(file);
  EXPECT_EQ(view.Shown, (std::vector<std::string>{"x", "y"}));
  WriteAll(file, "z\r\n");
  // The file was changed from outside, and Refresh reads it again and passes the new lines to the
  // view.
  p.Refresh();
  EXPECT_EQ(view.Shown, std::vector<std::string>{"z"});
  p.Clear();
  EXPECT_TRUE(view.Shown.empty());
  TRecordingView quiet;
  // With the flag off, attaching sends nothing: "q" is among the lines, yet the new view stays
  // empty.
  p.SetInitMemoOnAssigned(false);
  p.Add("q");
  p.SetMemo(&quiet);
  EXPECT_TRUE(quiet.Shown.empty());
}

TEST_F(Protocol, EightThreadsKeepTheLastFiveHundredWholeLines) {
  TCustomProtocol p;
  p.SetLimitedRowCount(true);
  std::string file = (Root / "log.txt").string();
  p.SetFileName(file);
  // 8 threads with 125 adds each make 1000 adds, twice the limit, so half of the lines must be
  // dropped while the threads are still adding.
  const int threads = 8, perThread = 125;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&p, t] {
      for (int i = 0; i < perThread; ++i) p.Add("thread " + std::to_string(t) + " line " + std::to_string(i) + " end");
    });
  // The lines are read only after the joins, so no add can still change them or the file during
  // the checks.
  for (auto& th : pool) th.join();
  std::vector<std::string> lines = p.Lines();
  ASSERT_EQ(lines.size(), 500u);
  // Every line whole and distinct; each thread's lines in its own order and
  // ending with its last line (the last 500 of 1000 adds).
  std::set<std::string> distinct(lines.begin(), lines.end());
  EXPECT_EQ(distinct.size(), 500u);
  std::vector<int> last(threads, -1);
  for (const std::string& l : lines) {
    int t = -1, i = -1;
    char end[8] = {};
    // A result of 3 needs both numbers and the end word, so a line cut short or mixed with another
    // fails. %3s writes at most four bytes with the terminator, which fit in the buffer.
    ASSERT_EQ(std::sscanf(l.c_str(), "thread %d line %d %3s", &t, &i, end), 3) << l;
    ASSERT_EQ(std::string(end), "end");
    ASSERT_GE(t, 0);
    ASSERT_LT(t, threads);
    EXPECT_GT(i, last[t]);
    last[t] = i;
  }
  // A thread that finished early may have lost all its lines and keeps -1. If any line is left,
  // the last one must be 124, since lines are dropped from the oldest end.
  for (int t = 0; t < threads; ++t)
    if (last[t] >= 0) EXPECT_EQ(last[t], perThread - 1);
  EXPECT_EQ(ReadAll(file), CrLf(lines));
}

TEST(ProtocolTimes, DateAndTimeJoinWithADash) {
  std::string d = TCustomProtocol::GetDate(), t = TCustomProtocol::GetTime();
  EXPECT_FALSE(d.empty());
  EXPECT_FALSE(t.empty());
  std::string dt = TCustomProtocol::GetDateTime();
  EXPECT_NE(dt.find(" - "), std::string::npos);
  // Only the date part is compared, as the clock may move on between the calls and change the time
  // text.
  EXPECT_EQ(dt.substr(0, d.size()), d);
}

}  // namespace
}  // namespace zq::modules::drillstring
