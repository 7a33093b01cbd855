/*
 * Checks how binary result files are written, read back and refused. A file is a header of 4 bytes
 * (single precision) or 8 bytes (double) followed by frames of equal length; the length is not
 * taken from the file, so a reader supplies it from the model's layout. Values go from a model
 * through SaveXvaFrame to disk and return through ReadXvaFrame. A refused frame answers 39, closes
 * the file, clears the global ResultReplay, adds a message and leaves the model untouched, so
 * tests that expect several refusals must reset the messages and the flag between them.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "sim/core/model/XvaFile.h"

using namespace zq;
using namespace zq::sim;

namespace {

// A file that cannot be opened gives an empty string and no error, so two missing files would
// compare equal; check the size as well.
std::string ReadBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

// The temporary stream is destroyed at the end of the statement, so the bytes are flushed before
// the function returns.
void WriteBytes(const std::string& Path, const std::string& Bytes) {
  std::ofstream(Path, std::ios::binary | std::ios::trunc) << Bytes;
}

// A model state of a given frame layout, standing for the simulation model.
class TStateModel : public IXvaFrameSource, public IXvaFrameSink {
 public:
  // State takes its size from Layout, not from the moved-from L. This works because Layout is
  // declared first and is therefore initialised first.
  explicit TStateModel(TXvaFrameLayout L) : Layout(std::move(L)), State(size_t(Layout.Length()), 0.0) {}
  TXvaFrameLayout FrameLayout() const override { return Layout; }
  void GetFrame(double* Values) const override { std::copy(State.begin(), State.end(), Values); }
  // Takes as many values as State already holds, so a test that replaces State must keep the frame
  // length. Frames counts the calls, which shows whether a refused frame ever reached the model.
  void SetFrame(const double* Values) override {
    State.assign(Values, Values + State.size());
    ++Frames;
  }
  TXvaFrameLayout Layout;
  std::vector<double> State;
  int Frames = 0;
};

// One subsystem of six coordinates makes a frame of 1 + 3 * 6 = 19 values.
TXvaFrameLayout SixCoordinates() { return TXvaFrameLayout{{6}, 0, false, 0}; }

// The frames of the stored files (see data/xva/make_golden.py): time, six
// coordinates, six velocities, six accelerations.
std::vector<double> GoldenFrame(int k) {
  // Index 0 is the time, 1 to 6 the coordinates, 7 to 12 the velocities and 13 to 18 the
  // accelerations.
  std::vector<double> f{k * 0.01};
  for (int i = 0; i < 6; ++i) f.push_back((i + 1) / 10.0 + k);
  for (int i = 0; i < 6; ++i) f.push_back(-(i + 1) / 3.0);
  for (int i = 0; i < 6; ++i) f.push_back((i + 1) * k * 1e-3);
  // Two values that a careless conversion would lose: a negative zero as the first velocity, and
  // the smallest positive double as the last acceleration, which becomes 0 in single precision.
  if (k == 1) f[7] = -0.0;
  if (k == 2) f[18] = 5e-324;
  return f;
}

// Gives the bit pattern for exact comparison, because == holds for -0.0 and 0.0 alike.
uint64_t Bits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

// Gives each test its own folder and starts it with ResultReplay set, so that a refusal is seen to
// clear it.
class XvaFileTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/xva";
    std::filesystem::create_directories(Dir);
    ResultReplay = true;
  }
  void TearDown() override {
    ResultReplay = false;
    BaseTest::TearDown();
  }
  // A file of the header and the frames given, in the precision given.
  std::string Written(const std::string& Name, bool Double, const std::vector<std::vector<double>>& Frames) {
    // The file is closed only when f goes out of scope at the return, so callers may read the path
    // at once.
    const std::string path = Dir + "/" + Name;
    TXvaFile f;
    EXPECT_TRUE(f.Create(path, Double));
    for (const auto& fr : Frames) f.WriteFrame(fr.data(), int64_t(fr.size()));
    return path;
  }
  // One message 388 naming Path, and the refusal's effects.
  void ExpectRefused(const std::string& Path, TXvaFile& File) {
    // Exactly one message may have arrived since the list was last cleared, so loops clear it
    // before each case. A failed ASSERT leaves only this helper, not the calling test.
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(Path), std::string::npos) << Messages.Requests[0].Text;
    EXPECT_FALSE(File.IsOpen());
    EXPECT_FALSE(ResultReplay);
  }
  std::string Dir;
};

TEST_F(XvaFileTest, FramesOfSixCoordinatesMatchTheStoredFiles) {
  // Size is the header plus three frames of 19 values: 8 + 3 * 19 * 8 = 464 bytes in double and 4
  // + 3 * 19 * 4 = 232 in single precision.
  const struct {
    bool Double;
    const char* Name;
    size_t Size;
  } cases[] = {{true, "six_double.xva", 464}, {false, "six_single.xva", 232}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string golden = std::string(ZQ_TEST_DATA_DIR) + "/xva/" + c.Name;
    const std::string path = Dir + "/" + c.Name;
    TStateModel model(SixCoordinates());
    {
      // The inner block ends the writer's life before the file's bytes are read below.
      TXvaFile f;
      ASSERT_TRUE(f.Create(path, c.Double));
      for (int k = 0; k < 3; ++k) {
        model.State = GoldenFrame(k);
        SaveXvaFrame(f, model);
      }
    }
    const std::string bytes = ReadBytes(path);
    EXPECT_EQ(bytes.size(), c.Size);
    EXPECT_TRUE(bytes == ReadBytes(golden));

    // Reads the stored file, not the one just written, so an error shared by writer and reader
    // cannot cancel out.
    TXvaFile f;
    ASSERT_TRUE(f.Open(golden));
    EXPECT_EQ(f.IsDouble(), c.Double);
    EXPECT_EQ(f.FrameCount(19), 3);
    EXPECT_FALSE(f.EndsInPartialFrame(19));
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(ReadXvaFrame(f, model), 0);
      const std::vector<double> want = GoldenFrame(k);
      for (size_t i = 0; i < want.size(); ++i) {
        // A single-precision file returns each value rounded to float, so the expected value takes
        // the same path.
        const double expected = c.Double ? want[i] : double(static_cast<float>(want[i]));
        EXPECT_EQ(Bits(model.State[i]), Bits(expected)) << "frame " << k << " value " << i;
      }
    }
    EXPECT_TRUE(Messages.Requests.empty());
    // The last frame again, found from the file's size.
    f.SeekFrame(f.FrameCount(19) - 1, 19);
    ASSERT_EQ(ReadXvaFrame(f, model), 0);
    EXPECT_EQ(model.State[0], c.Double ? 0.02 : double(0.02f));
  }
}

TEST_F(XvaFileTest, FrameLengthFollowsTheLayout) {
  const struct {
    TXvaFrameLayout Layout;
    int64_t Length;
  } cases[] = {{{{6}, 0, false, 0}, 19},
               {{{0, 2, 0}, 0, true, 0}, 7},     // a subsystem without coordinates adds nothing
               {{{1}, 2, true, 3}, 1 + 3 + 12 + 12},
               {{{1}, 2, false, 3}, 1 + 3 + 12},  // no reactions block
               {{{1}, 0, true, 0}, 4}};
  // The length is the time plus three values a coordinate. In the third case the second field of 2
  // adds 12 values, and the flag together with the last field of 3 adds 12 more: 1 + 3 + 12 + 12 =
  // 28.
  for (const auto& c : cases) EXPECT_EQ(c.Layout.Length(), c.Length);
}

TEST_F(XvaFileTest, PrecisionIsTheFourthByte) {
  const std::string frame = [] {
    std::string s;
    const float v[4] = {1.5f, 2, 3, 4};
    s.append(reinterpret_cast<const char*>(v), sizeof v);
    return s;
  }();
  const std::string dframe = [] {
    std::string s;
    const double v[4] = {1.5, 2, 3, 4};
    s.append(reinterpret_cast<const char*>(v), sizeof v);
    return s;
  }();
  // A fourth byte d means doubles after an 8-byte header, and other characters mean floats after 4
  // bytes. The first three bytes must be xva. The case xvad### has 7 bytes, one short of its
  // header.
  const struct {
    std::string Bytes;
    bool Opens, Double;
  } cases[] = {{std::string("xva.") + frame, true, false},
               {std::string("xva!") + frame, true, false},
               {std::string("xvad\1\2\3\4") + dframe, true, true},  // whatever follows the d
               {"", false, false},
               {"xv", false, false},
               {"xvad###", false, true},  // a double header cut short
               {std::string("abc.") + frame, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Bytes.substr(0, 8));
    const std::string path = Dir + "/p.xva";
    WriteBytes(path, c.Bytes);
    TXvaFile f;
    ASSERT_EQ(f.Open(path), c.Opens);
    // Double is not compared for a refused file, so its value in those rows has no effect.
    if (!c.Opens) continue;
    EXPECT_EQ(f.IsDouble(), c.Double);
    TStateModel model(TXvaFrameLayout{{1}, 0, false, 0});
    ASSERT_EQ(ReadXvaFrame(f, model), 0);
    // These four numbers are exact in float, so one expected list serves both precisions.
    EXPECT_EQ(model.State, (std::vector<double>{1.5, 2, 3, 4}));
  }
}

TEST_F(XvaFileTest, TimeBeyondTheLimitIsRefusedBeforeTheModelChanges) {
  // A NaN compares false with every number, so a plain test for a magnitude above the limit would
  // let it through; it has to be refused as well.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double Time;
    int Answer;
  } cases[] = {{100000, 0}, {-100000, 0}, {-100000.5, 39}, {1e300, 39}, {nan, 39}};
  for (bool dbl : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.Time << (dbl ? " double" : " single"));
      Messages.Requests.clear();
      ResultReplay = true;
      const std::string path = Written("t.xva", dbl, {{c.Time, 7, 8, 9}});
      TXvaFile f;
      ASSERT_TRUE(f.Open(path));
      TStateModel model(TXvaFrameLayout{{1}, 0, false, 0});
      // Negative marks that no case's frame matches as a whole, so an untouched model can be
      // recognised.
      model.State = {-1, -2, -3, -4};
      ASSERT_EQ(ReadXvaFrame(f, model), c.Answer);
      if (c.Answer == 0) {
        EXPECT_EQ(model.State, (std::vector<double>{c.Time, 7, 8, 9}));
        EXPECT_TRUE(Messages.Requests.empty());
      } else {
        EXPECT_EQ(model.State, (std::vector<double>{-1, -2, -3, -4}));
        ExpectRefused(path, f);
      }
    }
}

// Each frame is checked as it is read, by the magnitude of its time alone:
// the frames before a damaged one play, the damaged one is refused with one
// message and leaves the model as it was, and nothing after it is read.
// Times that go back are read as they stand.
TEST_F(XvaFileTest, DamagedFrameStopsThePlayAtItselfOnly) {
  const struct {
    const char* Name;
    std::vector<double> Times;
    int Played;  // frames played before the refusal (all: none refused)
  } cases[] = {
      {"bad frame between good ones", {0, 0.1, -1e6, 0.3}, 2},
      {"bad frame at the end", {0, 0.1, 0.2, 2e5}, 3},
      {"bad first frame", {-100000.5, 0.1}, 0},
      {"times that go back", {0, 2, 1}, 3},
      {"time at the limit between good ones", {0, 0.1, -1e5, 0.3}, 4},
  };
  for (bool dbl : {true, false})
    for (const auto& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.Name << (dbl ? " double" : " single"));
      Messages.Requests.clear();
      ResultReplay = true;
      std::vector<std::vector<double>> frames;
      // The three values after the time identify the frame and are exact in float; only the time
      // may be rounded.
      for (size_t k = 0; k < c.Times.size(); ++k) frames.push_back({c.Times[k], 10.0 + k, 20.0 + k, 30.0 + k});
      const std::string path = Written("damaged.xva", dbl, frames);
      TXvaFile f;
      ASSERT_TRUE(f.Open(path));
      TStateModel model(TXvaFrameLayout{{1}, 0, false, 0});
      model.State = {-1, -2, -3, -4};
      const int all = int(c.Times.size());
      int played = 0;
      // Stops at the number of frames written, because reading past the end is itself refused and
      // would spoil the cases where all frames play.
      for (; played < all; ++played)
        if (ReadXvaFrame(f, model) != 0) break;
      EXPECT_EQ(played, c.Played);
      EXPECT_EQ(model.Frames, c.Played);
      if (c.Played > 0) {
        const size_t k = size_t(c.Played - 1);
        // A time such as 0.1 is not exact in float, so the single-precision case expects the
        // rounded one.
        const double t = dbl ? c.Times[k] : double(float(c.Times[k]));
        EXPECT_EQ(model.State, (std::vector<double>{t, 10.0 + k, 20.0 + k, 30.0 + k}));
      } else {
        EXPECT_EQ(model.State, (std::vector<double>{-1, -2, -3, -4}));
      }
      if (c.Played == all) {
        EXPECT_TRUE(Messages.Requests.empty());
        EXPECT_TRUE(f.IsOpen());
        EXPECT_TRUE(ResultReplay);
      } else {
        ExpectRefused(path, f);
      }
    }
}

TEST_F(XvaFileTest, CutFilePlaysItsWholeFramesAndReportsTheCutOnce) {
  const std::string path = Written("cut.xva", true, {{0.0, 1, 2, 3}, {0.1, 4, 5, 6}, {0.2, 7, 8, 9}});
  std::filesystem::resize_file(path, 8 + 2 * 32 + 20);  // the third frame cut short
  TXvaFile f;
  ASSERT_TRUE(f.Open(path));
  // A frame of 4 doubles takes 32 bytes, so the remaining 20 bytes count as a partial frame and
  // not as a third one.
  EXPECT_EQ(f.FrameCount(4), 2);
  EXPECT_TRUE(f.EndsInPartialFrame(4));
  TStateModel model(TXvaFrameLayout{{1}, 0, false, 0});
  int answer = 0, played = 0;
  while ((answer = ReadXvaFrame(f, model)) == 0) ++played;
  EXPECT_EQ(answer, 39);
  EXPECT_EQ(played, 2);
  EXPECT_EQ(model.State, (std::vector<double>{0.1, 4, 5, 6}));
  // Must come before the next read, which adds a second message and would break the count of one
  // checked here.
  ExpectRefused(path, f);
  EXPECT_EQ(ReadXvaFrame(f, model), 39);  // closed now: every further read is refused
  EXPECT_EQ(Messages.Requests.size(), 2u);
}

TEST_F(XvaFileTest, FilesThatDoNotFitTheModelAreRefused) {
  TStateModel model(SixCoordinates());  // 19 values a frame
  // Two frames of 4 floats make 4 + 2 * 16 = 36 bytes, less than one frame of 19 floats (76
  // bytes). Open still succeeds, since the frame length is only known when a frame is read.
  const std::string small = Written("other.xva", false, {{0.0, 1, 2, 3}, {0.1, 4, 5, 6}});
  const std::string headerOnly = Written("empty.xva", true, {});
  for (const std::string& path : {small, headerOnly}) {
    SCOPED_TRACE(path);
    Messages.Requests.clear();
    ResultReplay = true;
    model.State.assign(19, 42.0);
    TXvaFile f;
    ASSERT_TRUE(f.Open(path));
    EXPECT_EQ(f.FrameCount(19), 0);
    EXPECT_EQ(ReadXvaFrame(f, model), 39);
    EXPECT_EQ(model.Frames, 0);
    EXPECT_EQ(model.State, std::vector<double>(19, 42.0));
    ExpectRefused(path, f);
  }
}

TEST_F(XvaFileTest, FrameBuiltInSeveralWritesIsOneFrame) {
  const std::string whole = Written("whole.xva", false, {{0.5, 1.25, -2, 1e-3}});
  const std::string path = Dir + "/steps.xva";
  TXvaFile f;
  ASSERT_TRUE(f.Create(path, false));
  // WriteXvaValues and ReadXvaValues work on this global, so it must point at f before the first
  // of them.
  XvaFile = &f;
  f.BeginFrame();
  const double t = 0.5, rest[3] = {1.25, -2, 1e-3};
  WriteXvaValues(&t, 1);
  EXPECT_EQ(f.SizeInRecords(), 1);  // nothing written before the frame ends
  WriteXvaValues(rest, 3);
  f.EndFrame();
  f.Close();
  EXPECT_EQ(ReadBytes(path), ReadBytes(whole));

  ASSERT_TRUE(f.Open(path));
  ASSERT_EQ(f.LoadFrame(4), TXvaFile::frFrame);
  double a = 0, b[3] = {};
  EXPECT_TRUE(ReadXvaValues(&a, 1));
  // A request for more values than are left fails without using any up, so the read of three that
  // follows still gets them.
  EXPECT_FALSE(ReadXvaValues(b, 4));  // only three left
  EXPECT_TRUE(ReadXvaValues(b, 3));
  EXPECT_EQ(a, 0.5);
  EXPECT_EQ(b[2], double(1e-3f));
  // With no current file a write throws. Clearing the pointer also keeps it from outliving the
  // local f.
  XvaFile = nullptr;
  EXPECT_THROW(WriteXvaValues(&a, 1), EInOutError);
}

// A file-size limit makes the write of the second frame fail half-way.
TEST_F(XvaFileTest, FailedFrameWriteLeavesOnlyWholeFrames) {
  const std::string path = Dir + "/limit.xva";
  const std::vector<double> frame(19, 1.0);
  TXvaFile f;
  ASSERT_TRUE(f.Create(path, true));
  f.WriteFrame(frame.data(), 19);
  rlimit old{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  // By default this signal ends the process when the limit is passed; ignored, it lets the write
  // fail with an error that becomes the exception.
  auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit lim = old;
  // Only the soft limit is lowered, so it can be raised again. It allows 8 + 152 + 100 = 260
  // bytes: the first frame fits, and 100 of the second frame's 152 bytes.
  lim.rlim_cur = 8 + 19 * 8 + 100;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &lim), 0);
  EXPECT_THROW(f.WriteFrame(frame.data(), 19), EInOutError);
  ::setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  // The part of the second frame that did fit is gone again, leaving the header and one frame, 160
  // bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 8u + 19 * 8);
  f.WriteFrame(frame.data(), 19);  // the next frame follows the whole ones
  f.Close();
  EXPECT_EQ(std::filesystem::file_size(path), 8u + 2 * 19 * 8);
}

TEST_F(XvaFileTest, HeaderThatCannotBeWrittenLeavesNoOpenFile) {
  TXvaFile f;
  EXPECT_FALSE(f.Create(Dir + "/no/such/folder/x.xva", true));
  EXPECT_FALSE(f.IsOpen());
  // This device opens but reports a full disk on every write, so here the header fails after a
  // successful open; the folder above is missing, so there the open itself fails.
  EXPECT_FALSE(f.Create("/dev/full", false));
  EXPECT_FALSE(f.IsOpen());
}


// A run killed before its result file was committed leaves the file's
// temporary beside the result file; the next run of the model removes it.
// A temporary that a run still has open, and files that only look alike,
// stay.
TEST_F(XvaFileTest, TheNextRunRemovesTheTemporaryFilesOfKilledRuns) {
  const std::string path = Dir + "/Model.xva";
  // The names in the folder; the temporary files of Model.xva as "pending".
  auto names = [&] {
    // The two numbers in a temporary name differ from run to run, so such names are replaced by a
    // fixed word that can be compared.
    const std::regex pending(R"(Model\.xva\.[0-9]+-[0-9]+\.new)");
    std::vector<std::string> list;
    for (const auto& e : std::filesystem::directory_iterator(Dir)) {
      const std::string n = e.path().filename().string();
      list.push_back(std::regex_match(n, pending) ? "pending" : n);
    }
    // A directory is listed in no particular order.
    std::sort(list.begin(), list.end());
    return list;
  };
  const std::vector<double> frame(7, 0.5);
  for (int run = 0; run < 2; ++run) {
    // The child must end by the kill or by _exit. A normal return would run destructors and the
    // rest of the test program in a second process.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      TXvaFile f;
      if (!f.CreatePending(path, true)) ::_exit(3);
      f.WriteFrame(frame.data(), 7);
      ::kill(::getpid(), SIGKILL);
      ::_exit(4);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child that could not create its file leaves through _exit(3), which is not a signal, and
    // so fails here.
    ASSERT_TRUE(WIFSIGNALED(status));
  }
  // Each name misses the pattern in one way: another model, a letter in the number, no numbers,
  // another ending. They are made after the killed runs, so only the two runs below could remove
  // them.
  for (const char* other : {"Other.xva.123-0.new", "Model.xva.12a-0.new", "Model.xva.new", "Model.xva.1-0.old"})
    std::ofstream(Dir + "/" + other) << "x";
  const std::vector<std::string> others = {"Model.xva.1-0.old", "Model.xva.12a-0.new", "Model.xva.new",
                                           "Other.xva.123-0.new"};
  // The second killed run removed the first one's temporary file.
  std::vector<std::string> expected = others;
  // Goes last because lower-case p sorts after the capitals that begin the other names.
  expected.push_back("pending");
  ASSERT_EQ(names(), expected);

  // A run of the model still going, then the next run.
  TXvaFile going;
  // This run removes the temporary left by the second killed one, so the one pending file expected
  // below is its own.
  ASSERT_TRUE(going.CreatePending(path, true));
  TXvaFile next;
  ASSERT_TRUE(next.CreatePending(path, false));
  next.WriteFrame(frame.data(), 7);
  ASSERT_TRUE(next.Commit());
  next.Close();
  expected = {"Model.xva"};
  expected.insert(expected.end(), others.begin(), others.end());
  expected.push_back("pending");
  EXPECT_EQ(names(), expected);
  // The committed file is the single-precision one: 4 bytes of header and 7 floats, 32 bytes.
  EXPECT_EQ(std::filesystem::file_size(path), 4u + 7 * 4);
  // Closing without a commit discards the temporary file and leaves the committed result in place.
  going.Close();
  expected.pop_back();
  EXPECT_EQ(names(), expected);
}

}  // namespace
