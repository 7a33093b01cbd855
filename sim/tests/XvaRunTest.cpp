// The result file bound to the simulation model: the frames of models built
// in code against files written independently (data/xva/*.py), the rule of
// the reactions block, and the refusal of files that do not fit.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "sim/core/MainObject.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/XvaRun.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::sim;

namespace zq::sim {
// The ballast layer is known by its class name.
class TSimBallast : public TSimSubsystem {
  ZQ_CLASS(TSimBallast, TSimSubsystem)
};
}  // namespace zq::sim

namespace {

std::string RunFileBytes(const std::string& Path) {
  std::ifstream f(Path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}

uint64_t RunBits(double v) {
  uint64_t b;
  std::memcpy(&b, &v, 8);
  return b;
}

double Narrow(double v, bool Single) { return Single ? double(static_cast<float>(v)) : v; }

// A contact element with its points: normal force, three state values and
// whether the point is in contact.
class TTestContact : public TObject, public IXvaContactPoints {
 public:
  struct TPoint {
    double N = 0, S[3] = {0, 0, 0};
    bool InContact = true;
  };
  explicit TTestContact(std::vector<TPoint> P) : Points(std::move(P)) {}
  int XvaPointCount() const override { return int(Points.size()); }
  void SaveXVA(double* Values, bool SinglePrecision) const override {
    for (const TPoint& p : Points) {
      const bool zero = SinglePrecision && !p.InContact;
      *Values++ = zero ? 0 : p.N;
      for (double s : p.S) *Values++ = zero ? 0 : s;
    }
  }
  void ReadXVA(const double* Values) override {
    for (TPoint& p : Points) {
      p.N = *Values++;
      for (double& s : p.S) s = *Values++;
    }
  }
  std::vector<TPoint> Points;
};

// A simulation model of subsystems with the given coordinate counts in one
// tree; Ballast (0: none) names the subsystem that is a ballast layer.
class TXvaModel {
 public:
  explicit TXvaModel(const std::vector<int>& Counts, int Ballast = 0) {
    const bool write = WriteXVA, replay = ResultReplay;
    InitMainObjectUnit();  // starts without result files
    WriteXVA = write;
    ResultReplay = replay;
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (size_t k = 0; k < Counts.size(); ++k) {
      const int s = int(k) + 1;
      std::unique_ptr<TSimSubsystem> ss(s == Ballast ? new TSimBallast : new TSimSubsystem);
      ss->ssIndex = s;
      ss->SetTreeCounts(0, 0, Counts[k], Counts[k]);
      ss->SubsInitialAllocMem();
      SimSubsystems.push_back(ss.get());
      numbers.push_back(s);
      Subs.push_back(std::move(ss));
    }
    // The frames need the tree's subsystem list only (no matrices).
    Tree = MainObject->AddTree(new TTreeInfo);
    Tree->ISubsTree.assign(numbers.begin(), numbers.end());
    Tree->NSubsTree = int(numbers.size());
  }
  ~TXvaModel() {
    CloseRunResultFile();
    const bool write = WriteXVA;
    FreeMainObjectUnit();  // freeing the model turns result files off
    WriteXVA = write;
    SimSubsystems.clear();
  }
  TXvaModel(const TXvaModel&) = delete;
  TXvaModel& operator=(const TXvaModel&) = delete;

  TSimSubsystem& Sub(int s) { return *Subs[size_t(s - 1)]; }
  TSimCutJoint* Cut(int s) {
    auto* j = new TSimCutJoint;
    Sub(s).CutJointList.Add(j);
    return j;
  }
  TTestContact* Contact(int s, std::vector<TTestContact::TPoint> Points) {
    auto* c = new TTestContact(std::move(Points));
    Sub(s).PointsPlaneList.Add(c);
    return c;
  }
  // Subsystem s's coordinates, velocities and accelerations from v (3n values).
  void SetState(int s, const std::vector<double>& v) {
    TSimSubsystem& ss = Sub(s);
    const int n = ss.VarCount();
    for (int i = 1; i <= n; ++i) {
      ss.xss[1][i] = v[size_t(i - 1)];
      ss.xss[2][i] = v[size_t(n + i - 1)];
      ss.IntegrSet.dx[3][i] = v[size_t(2 * n + i - 1)];
    }
  }
  std::vector<double> State(int s) {
    TSimSubsystem& ss = Sub(s);
    std::vector<double> v;
    for (const numerics::VectRPtr& p : {ss.xss[1], ss.xss[2], ss.IntegrSet.dx[3]})
      for (int i = 1; i <= ss.VarCount(); ++i) v.push_back(p[i]);
    return v;
  }
  std::vector<double> Predicted(int s) {
    TSimSubsystem& ss = Sub(s);
    std::vector<double> v;
    for (int k = 1; k <= 2; ++k)
      for (int i = 1; i <= ss.VarCount(); ++i) v.push_back(ss.IntegrSet.pred_[k][i]);
    return v;
  }

  std::vector<std::unique_ptr<TSimSubsystem>> Subs;
  TTreeInfo* Tree = nullptr;
};

// The structured model of data/xva/make_structured.py.
struct TStructured {
  TStructured() : M({2, 0, 1}, 2) {
    M.Tree->ANIntern = 2;
    Cut1 = M.Cut(1);
    Cut3 = M.Cut(3);
    A = M.Contact(1, {{}, {}});
    A->Points[1].InContact = false;
    BallastPoint = M.Contact(2, {{}});
    B = M.Contact(3, {{}});
  }
  void SetFrame(int k) {
    MainObject->SetMOTime(0.5 + k * 0.25);
    M.SetState(1, {1.1 + k, -2.2, 0.3, 0.4 + k, 5.5, -6.25 * k});
    M.SetState(3, {7.0 + k, -0.125, 1e-3});
    Cut1->Force = numerics::TVector3(10.0 + k, 11, 12);
    Cut1->Moments[2] = numerics::TVector3(13, 14, 15.0 + k);
    Cut3->Force = numerics::TVector3(-1, -2, -3.0 - k);
    Cut3->Moments[2] = numerics::TVector3(0.1, 0.2, 0.3);
    A->Points[0] = {100.0 + k, {0.01, 0.02, 0.03}, true};
    A->Points[1] = {7, {8, 9, 10}, false};
    B->Points[0] = {200, {1, 2, 3.0 + k}, true};
    BallastPoint->Points[0] = {-5, {-5, -5, -5}, true};
  }
  TXvaModel M;
  TSimCutJoint *Cut1, *Cut3;
  TTestContact *A, *B, *BallastPoint;
};

class XvaRunTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = Home.Dir + "/xvarun";
    std::filesystem::create_directories(Dir);
    WriteXVA = true;
    XVAReactions = true;
    ResultReplay = true;
    SaveParFileHook = [this](const std::string& Name) {
      ParFiles.push_back(Name);
      return 0;
    };
  }
  void TearDown() override {
    SaveParFileHook = nullptr;
    WriteXVA = false;
    XVADouble = false;
    XVAReactions = true;
    XVAFileName.clear();
    ResultReplay = false;
    BaseTest::TearDown();
  }
  std::string Golden(const std::string& Name) { return std::string(ZQ_TEST_DATA_DIR) + "/xva/" + Name; }
  std::string Dir;
  std::vector<std::string> ParFiles;
};

// Time, six coordinates, velocities and accelerations of make_golden.py.
std::vector<double> SixFrame(int k) {
  std::vector<double> f{k * 0.01};
  for (int i = 0; i < 6; ++i) f.push_back((i + 1) / 10.0 + k);
  for (int i = 0; i < 6; ++i) f.push_back(-(i + 1) / 3.0);
  for (int i = 0; i < 6; ++i) f.push_back((i + 1) * k * 1e-3);
  if (k == 1) f[7] = -0.0;
  if (k == 2) f[18] = 5e-324;
  return f;
}

TEST_F(XvaRunTest, SixCoordinateRunWritesTheStoredFilesAndReadsThemBack) {
  for (bool dbl : {true, false}) {
    SCOPED_TRACE(dbl ? "double" : "single");
    const char* name = dbl ? "six_double.xva" : "six_single.xva";
    const std::string path = Dir + "/" + name;
    ParFiles.clear();
    XVADouble = dbl;
    {
      TXvaModel m({6});
      ASSERT_TRUE(CreateRunResultFile(path));
      for (int k = 0; k < 3; ++k) {
        const std::vector<double> f = SixFrame(k);
        MainObject->SetMOTime(f[0]);
        m.SetState(1, std::vector<double>(f.begin() + 1, f.end()));
        MainObject->SaveObjectXVA();
      }
      CloseRunResultFile();
    }
    EXPECT_EQ(RunFileBytes(path).size(), dbl ? 464u : 232u);
    EXPECT_TRUE(RunFileBytes(path) == RunFileBytes(Golden(name)));
    EXPECT_EQ(ParFiles, std::vector<std::string>{Dir + "/" + (dbl ? "six_double.xvp" : "six_single.xvp")});

    TXvaModel m({6});
    XVAReadDouble = !dbl;
    ASSERT_EQ(OpenResultFileForReading(Golden(name)), 0);
    EXPECT_EQ(XVAReadDouble, dbl);
    for (int k = 0; k < 3; ++k) {
      int count = 19;
      ASSERT_EQ(MainObject->ReadObjectXVA(count, Golden(name)), 0);
      EXPECT_EQ(count, 19);
      const std::vector<double> f = SixFrame(k);
      EXPECT_EQ(RunBits(MainObject->GetMOTime()), RunBits(Narrow(f[0], !dbl)));
      const std::vector<double> s = m.State(1), p = m.Predicted(1);
      for (size_t i = 0; i < 18; ++i) EXPECT_EQ(RunBits(s[i]), RunBits(Narrow(f[i + 1], !dbl))) << k << " " << i;
      for (size_t i = 0; i < 12; ++i) EXPECT_EQ(RunBits(p[i]), RunBits(s[i]));
    }
    EXPECT_TRUE(Messages.Requests.empty());
  }
}

TEST_F(XvaRunTest, CutJointsAndContactPointsFollowTheState) {
  for (bool dbl : {true, false}) {
    SCOPED_TRACE(dbl ? "double" : "single");
    const char* name = dbl ? "structured_double.xva" : "structured_single.xva";
    const std::string path = Dir + "/" + name;
    XVADouble = dbl;
    {
      TStructured m;
      EXPECT_EQ(TModelXvaFrame().FrameLayout().Length(), 34);
      ASSERT_TRUE(CreateRunResultFile(path));
      for (int k = 0; k < 2; ++k) {
        m.SetFrame(k);
        MainObject->SaveObjectXVA();
      }
      CloseRunResultFile();
    }
    EXPECT_TRUE(RunFileBytes(path) == RunFileBytes(Golden(name)));

    TStructured m;
    m.BallastPoint->Points[0] = {42, {42, 42, 42}, true};
    ASSERT_EQ(OpenResultFileForReading(Golden(name)), 0);
    for (int k = 0; k < 2; ++k) {
      int count = 1 + 3 * (2 + 1);
      ASSERT_EQ(MainObject->ReadObjectXVA(count, Golden(name)), 0);
      EXPECT_EQ(count, 10 + 12 + 12);
      EXPECT_EQ(MainObject->GetMOTime(), 0.5 + k * 0.25);
      const std::vector<double> s1{1.1 + k, -2.2, 0.3, 0.4 + k, 5.5, -6.25 * k}, s3{7.0 + k, -0.125, 1e-3};
      for (size_t i = 0; i < 6; ++i) EXPECT_EQ(m.M.State(1)[i], Narrow(s1[i], !dbl));
      for (size_t i = 0; i < 3; ++i) EXPECT_EQ(m.M.State(3)[i], Narrow(s3[i], !dbl));
      EXPECT_EQ(m.Cut1->Force[1], 10.0 + k);
      EXPECT_EQ(m.Cut1->Moments[2][3], 15.0 + k);
      EXPECT_EQ(m.Cut3->Force[3], -3.0 - k);
      EXPECT_EQ(m.Cut3->Moments[2][1], Narrow(0.1, !dbl));
      EXPECT_EQ(m.A->Points[0].N, 100.0 + k);
      EXPECT_EQ(m.A->Points[1].N, dbl ? 7.0 : 0.0);  // out of contact: zeros in singles
      EXPECT_EQ(m.A->Points[1].S[2], dbl ? 10.0 : 0.0);
      EXPECT_EQ(m.B->Points[0].S[2], 3.0 + k);
      EXPECT_EQ(m.BallastPoint->Points[0].N, 42.0);  // the ballast layer's contacts are not in the file
    }
    EXPECT_TRUE(Messages.Requests.empty());
  }
}

// Reactions are written and read under one rule: XVAReactions and a
// constrained tree. A cut-joint list that the tree does not count as
// constraints, or runs without XVAReactions, give frames without them.
TEST_F(XvaRunTest, ReactionsAreReadUnderTheWritersRule) {
  const struct {
    bool Reactions;
    int ANIntern;
    int Cuts;
    int64_t Length;
  } cases[] = {{true, 1, 2, 10 + 12}, {true, 0, 2, 10}, {false, 1, 2, 10}, {true, 1, 0, 10}, {false, 0, 0, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.Reactions << " " << c.ANIntern << " " << c.Cuts);
    const std::string path = Dir + "/rule.xva";
    XVADouble = true;
    std::vector<double> written;
    {
      TXvaModel m({2, 1});
      m.Tree->ANIntern = c.ANIntern;
      for (int k = 0; k < c.Cuts; ++k) m.Cut(k + 1)->Force = numerics::TVector3(1.0 + k, 2, 3);
      ASSERT_TRUE(CreateRunResultFile(path));
      XVAReactions = c.Reactions;  // as a run would have left it
      EXPECT_EQ(TModelXvaFrame().FrameLayout().Length(), c.Length);
      MainObject->SetMOTime(0.25);
      m.SetState(1, {1, 2, 3, 4, 5, 6});
      m.SetState(2, {7, 8, 9});
      MainObject->SaveObjectXVA();
      CloseRunResultFile();
    }
    EXPECT_EQ(std::filesystem::file_size(path), uint64_t(8 + 8 * c.Length));
    TXvaModel m({2, 1});
    m.Tree->ANIntern = c.ANIntern;
    std::vector<TSimCutJoint*> cuts;
    for (int k = 0; k < c.Cuts; ++k) cuts.push_back(m.Cut(k + 1));
    ASSERT_EQ(OpenResultFileForReading(path), 0);
    int count = 10;
    ASSERT_EQ(MainObject->ReadObjectXVA(count, path), 0);
    EXPECT_EQ(count, c.Length);
    EXPECT_EQ(m.State(2), (std::vector<double>{7, 8, 9}));
    for (int k = 0; k < c.Cuts; ++k) EXPECT_EQ(cuts[size_t(k)]->Force[1], c.Length > 10 ? 1.0 + k : 0.0);
  }
}

// Frames appended at every stored step of a run are played back the way the
// replay does: the frame count from the first frame's length and the file's
// size, the last frame for the end time, then every frame in order.
TEST_F(XvaRunTest, RunLoopFramesReplayInOrder) {
  const int steps = 50;
  const double h = 0.01;
  XVADouble = false;
  XVAFileName = "run1";
  const std::string path = RunResultFilePath(Dir, "pendulum");
  EXPECT_EQ(path, Dir + "/pendulum/run1.xva");
  std::filesystem::create_directories(Dir + "/pendulum");
  {
    TXvaModel m({1});
    ASSERT_TRUE(CreateRunResultFile(path));
    for (int k = 0; k <= steps; ++k) {
      const double t = k * h;
      MainObject->SetMOTime(t);
      m.SetState(1, {std::sin(t), std::cos(t), -std::sin(t)});
      MainObject->SaveObjectXVA();
    }
    CloseRunResultFile();
  }
  EXPECT_EQ(ParFiles, std::vector<std::string>{Dir + "/pendulum/run1.xvp"});
  TXvaModel m({1});
  ASSERT_EQ(OpenResultFileForReading(path), 0);
  int length = 1 + 3 * 1;
  ASSERT_EQ(MainObject->ReadObjectXVA(length, path), 0);
  const int64_t frames = (XvaFile->SizeInRecords() - 1) / length;
  EXPECT_EQ(frames, steps + 1);
  XvaFile->SeekFrame(frames - 1, length);
  int count = 4;
  ASSERT_EQ(MainObject->ReadObjectXVA(count, path), 0);
  EXPECT_EQ(MainObject->GetMOTime(), double(float(steps * h)));
  XvaFile->SeekFrame(0, length);
  int played = 0;
  for (;; ++played) {
    count = 4;
    const double before = MainObject->GetMOTime();
    if (played == frames) break;
    ASSERT_EQ(MainObject->ReadObjectXVA(count, path), 0);
    EXPECT_EQ(MainObject->GetMOTime(), double(float(played * h)));
    EXPECT_EQ(m.State(1)[0], double(float(std::sin(played * h))));
    if (played > 0) EXPECT_GT(MainObject->GetMOTime(), before);
  }
  EXPECT_EQ(played, steps + 1);
  EXPECT_TRUE(Messages.Requests.empty());
}

std::string OtherModelFile() {
  std::string bytes = "xvad####";
  for (int k = 0; k < 10; ++k) {
    const double f[10] = {0.1 * k, 5.0 + k, 5.0 + k, 5.0 + k, -1.0 - k, -1.0 - k, -1.0 - k, 0, 0, 0};
    bytes.append(reinterpret_cast<const char*>(f), sizeof f);
  }
  return bytes;
}

// Truncated, empty, header-only and other models' files: error 39 with
// message 388 naming the file, the file closed, ResultReplay cleared, the
// model as it was.
TEST_F(XvaRunTest, FilesThatDoNotFitAreRefusedWithTheModelUnchanged) {
  const std::string structured = RunFileBytes(Golden("structured_double.xva"));
  const struct {
    const char* Name;
    std::string Bytes;
    bool Opens;
    int WholeFrames;  // played before the refusal
    double LastTime = 0, LastX = 0;  // the time and first coordinate of the last frame played
  } cases[] = {
      {"cut.xva", structured.substr(0, 8 + 34 * 8 + 100), true, 1, 0.5, 1.1},  // a run cut off while writing
      {"empty.xva", "", false, 0},
      {"header.xva", "xvad####", true, 0},
      {"short.xva", structured.substr(0, 8 + 33 * 8), true, 0},
      // Ten frames of a model of 3 coordinates (10 values) read as frames of
      // 34: the reader checks only the magnitude of each frame's time, so
      // the two whole frames play (the second one's "time" is a velocity of
      // -4) and the cut third one is refused.
      {"other.xva", OtherModelFile(), true, 2, -4, -4},
      {"noheader.xva", structured.substr(8), false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Messages.Requests.clear();
    ResultReplay = true;
    const std::string path = Dir + "/" + c.Name;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.Bytes;
    TStructured m;
    m.SetFrame(7);
    if (!c.Opens) {
      EXPECT_EQ(OpenResultFileForReading(path), 39);
      EXPECT_EQ(XvaFile, nullptr);
    } else {
      ASSERT_EQ(OpenResultFileForReading(path), 0);
      int played = 0, answer = 0, count = 0;
      while ((answer = MainObject->ReadObjectXVA(count = 10, path)) == 0) ++played;
      EXPECT_EQ(answer, 39);
      EXPECT_EQ(played, c.WholeFrames);
      EXPECT_FALSE(XvaFile->IsOpen());
      EXPECT_EQ(count, 10);
      if (played == 0) {
        // Nothing of the file reached the model.
        EXPECT_EQ(MainObject->GetMOTime(), 0.5 + 7 * 0.25);
        EXPECT_EQ(m.M.State(1)[0], 1.1 + 7);
        EXPECT_EQ(m.Cut1->Force[1], 17.0);
        EXPECT_EQ(m.A->Points[0].N, 107.0);
      } else {
        // The last whole frame stays; the refused one changes nothing.
        EXPECT_EQ(MainObject->GetMOTime(), c.LastTime);
        EXPECT_EQ(m.M.State(1)[0], c.LastX);
      }
    }
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_NE(Messages.Requests[0].Text.find(path), std::string::npos) << Messages.Requests[0].Text;
    EXPECT_FALSE(ResultReplay);
  }
}

// The process's read and write system calls (/proc/self/io); -1 when the
// counters cannot be read.
struct TSysCalls {
  int64_t Reads = -1, Writes = -1;
};
TSysCalls ReadSysCalls() {
  TSysCalls c;
  std::ifstream io("/proc/self/io");
  std::string key;
  int64_t value = 0;
  while (io >> key >> value) {
    if (key == "syscr:") c.Reads = value;
    if (key == "syscw:") c.Writes = value;
  }
  return c;
}
// The system calls F makes, less those of reading the counters.
template <class F>
TSysCalls SysCallsOf(F&& Work) {
  const TSysCalls a = ReadSysCalls(), b = ReadSysCalls();
  Work();
  const TSysCalls c = ReadSysCalls();
  return {(c.Reads - b.Reads) - (b.Reads - a.Reads), (c.Writes - b.Writes) - (b.Writes - a.Writes)};
}

// A frame of 30 001 values goes out in one write and comes back in one read.
TEST_F(XvaRunTest, OneSystemCallPerFrame) {
  if (ReadSysCalls().Writes < 0) GTEST_SKIP() << "no system-call counters";
  const std::string path = Dir + "/big.xva";
  XVADouble = true;
  {
    TXvaModel m({6000, 4000});
    ASSERT_TRUE(CreateRunResultFile(path));
    for (int k = 0; k < 3; ++k) {
      MainObject->SetMOTime(k);
      EXPECT_EQ(SysCallsOf([] { MainObject->SaveObjectXVA(); }).Writes, 1);
    }
    CloseRunResultFile();
  }
  EXPECT_EQ(std::filesystem::file_size(path), 8u + 3 * 30001 * 8);
  TXvaModel m({6000, 4000});
  ASSERT_EQ(OpenResultFileForReading(path), 0);
  int count = 30001;
  ASSERT_EQ(MainObject->ReadObjectXVA(count, path), 0);
  for (int k = 1; k < 3; ++k) {
    int answer = -1;
    EXPECT_EQ(SysCallsOf([&] { answer = MainObject->ReadObjectXVA(count, path); }).Reads, 1);
    ASSERT_EQ(answer, 0);
    EXPECT_EQ(MainObject->GetMOTime(), k);
  }
}

TEST_F(XvaRunTest, ResultFileThatCannotBeCreatedLeavesTheRunWithoutOne) {
  TXvaModel m({1});
  XVAReactions = false;
  EXPECT_FALSE(CreateRunResultFile(Dir + "/no/such/folder/x.xva"));
  EXPECT_FALSE(WriteXVA);
  EXPECT_TRUE(XVAReactions);
  EXPECT_EQ(XvaFile, nullptr);
  EXPECT_TRUE(ParFiles.empty());
  EXPECT_THROW(MainObject->SaveObjectXVA(), EInOutError);
  // Without WriteXVA no file is made.
  EXPECT_FALSE(CreateRunResultFile(Dir + "/x.xva"));
  EXPECT_FALSE(std::filesystem::exists(Dir + "/x.xva"));
}

}  // namespace
