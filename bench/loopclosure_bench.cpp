// Closing kinematic loops at input time, against a frame time of 16 ms:
//
// DragChain/200: one drag pass (CalcNearestPosition) of the middle link's
// end on a planar chain of 200 links between two ground pivots, closed by
// one cut joint, with its loop kept closed.
//
// FourBarLadder/50: ComputeConstraints on a model of 50 separate four-bars,
// each opened 10 degrees at its coupler and closed with its crank fixed.
// Beside it the reference OneFourBar, the same closure on one four-bar:
// the ladder should cost about 50 of them.
//
// The counter "frame" is the pass's share of a 16 ms frame (below 1: it
// fits).

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <string>
#include <unistd.h>

#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
namespace fs = std::filesystem;

namespace {

constexpr double kDeg = std::numbers::pi / 180;
constexpr double kFrame = 0.016;

// The program's ground bodies, made once.
struct TGround {
  TBody Base0, External;
  TGround() {
    Base0.SetName("Base0");
    External.SetName("External");
    Base0Body = &Base0;
    ExternalBody = &External;
    platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      platform::TMessageAnswer a;
      a.ModalResult = r.Buttons.Contains(platform::mbYes) ? platform::mrYes : platform::mrOk;
      return a;
    });
  }
};

void Body(std::ostream& s, int n, const std::string& Name) {
  s << "with body" << n << "; name=\"" << Name << "\"; ppjoint=0;\n  m=1; ixx=0.01; iyy=0.01; izz=0.01;\n";
}

void Hinge(std::ostream& s, int n, const std::string& Name, const std::string& B1, const std::string& B2, double r1,
           double r2, double Deg, bool Cut) {
  s << "with joint" << n << "; name=\"" << Name << "\"; type=rotat; bd1=\"" << B1 << "\"; bd2=\"" << B2 << "\";"
    << (Cut ? " cut=true;" : "") << "\n  with jnt1dof;\n    ro1x=" << r1 << "; ro2x=" << r2
    << ";\n  e1z=1; e2z=1;\n  x0=" << Deg << ";\n";
}

std::string Head() { return "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"; }

// The regular polygon of N + 1 sides of length L: the ground side from
// (0, 0) to (L, 0), the chain from (L, 0) back to (0, 0), every joint
// turned by the exterior angle, one joint opened by 2 degrees.
std::string ChainText(int N) {
  const double L = 0.05, turn = 360.0 / (N + 1);
  std::ostringstream s;
  s.precision(17);
  s << Head();
  for (int k = 1; k <= N; ++k) Body(s, k, "L" + std::to_string(k));
  Hinge(s, 1, "J1", "Base0", "L1", L, 0, turn, false);
  for (int k = 2; k <= N; ++k)
    Hinge(s, k, "J" + std::to_string(k), "L" + std::to_string(k - 1), "L" + std::to_string(k), L, 0,
          turn + (k == N / 2 ? 2 : 0), false);
  Hinge(s, N + 1, "Close", "L" + std::to_string(N), "Base0", L, 0, turn, true);
  s << "with end;\n";
  return s.str();
}

// Four-bars with links 1, 3, 2.5 and ground 3, at crank angle 40 degrees,
// their couplers turned 10 degrees off.
std::string LadderText(int N) {
  const double a = 1, b = 3, c = 2.5, d = 3, t2 = 40 * kDeg;
  const double Bx = a * std::cos(t2), By = a * std::sin(t2), dx = d - Bx, dy = -By, L = std::hypot(dx, dy);
  const double along = (b * b - c * c + L * L) / (2 * L), h = std::sqrt(b * b - along * along);
  const double Cx = Bx + (along * dx - h * dy) / L, Cy = By + (along * dy + h * dx) / L;
  const double t3 = std::atan2(Cy - By, Cx - Bx), t4 = std::atan2(Cy, Cx - d);
  std::ostringstream s;
  s.precision(17);
  s << Head();
  for (int k = 0; k < N; ++k) {
    const std::string i = std::to_string(k);
    Body(s, 3 * k + 1, "Crank" + i);
    Body(s, 3 * k + 2, "Coupler" + i);
    Body(s, 3 * k + 3, "Rocker" + i);
  }
  for (int k = 0; k < N; ++k) {
    const std::string i = std::to_string(k);
    Hinge(s, 4 * k + 1, "CrankPivot" + i, "Base0", "Crank" + i, 0, 0, t2 / kDeg, false);
    Hinge(s, 4 * k + 2, "CouplerPin" + i, "Crank" + i, "Coupler" + i, a, 0, (t3 - t2) / kDeg + 10, false);
    Hinge(s, 4 * k + 3, "RockerPivot" + i, "Base0", "Rocker" + i, d, 0, t4 / kDeg, false);
    Hinge(s, 4 * k + 4, "RockerPin" + i, "Coupler" + i, "Rocker" + i, b, c, (t4 - t3) / kDeg, true);
  }
  s << "with end;\n";
  return s.str();
}

// A model folder of its own holding Text, read.
struct TModel {
  fs::path Dir;
  TZQMBSObject M;
  explicit TModel(const std::string& Name, const std::string& Text) {
    static TGround ground;
    Dir = fs::temp_directory_path() / ("zq_loopbench_" + std::to_string(getpid()) + "_" + Name);
    fs::create_directories(Dir);
    std::string crlf;
    for (char ch : Text) {
      if (ch == '\n') crlf += '\r';
      crlf += ch;
    }
    std::ofstream(Dir / "input.dat", std::ios::binary) << crlf;
    ok = M.ReadFromFile(Dir.string());
    if (ok) M.CalcSystemPosition(false, nullptr);
  }
  ~TModel() {
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  bool ok = false;
};

void DragChain(benchmark::State& State) {
  const int N = int(State.range(0));
  TModel model("chain" + std::to_string(N), ChainText(N));
  TZQMBSObject& M = model.M;
  if (!model.ok || !M.ComputeConstraints(true)) {
    State.SkipWithError("the chain did not open or close");
    return;
  }
  TBody* mid = M.GetBodyByName("L" + std::to_string(N / 2));
  M.DragBody = mid;
  M.DragStartPoint = numerics::TVector3(0.05, 0, 0);
  const numerics::TVector3 start = mid->Position + mid->Orientation * M.DragStartPoint;
  int step = 0;
  long failed = 0;
  for (auto _ : State) {
    // Back and forth by 1 mm across the chain's plane.
    const double dy = (step++ % 2 ? -1 : 1) * 1e-3;
    if (!M.CalcNearestPosition(start + numerics::TVector3(0, dy, 0))) ++failed;
  }
  State.counters["failed"] = double(failed);
  State.counters["frame"] = benchmark::Counter(double(State.iterations()) * kFrame,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The closure from the open state, cranks fixed.
void Close(benchmark::State& State, int N) {
  TModel model("ladder" + std::to_string(N), LadderText(N));
  TZQMBSObject& M = model.M;
  if (!model.ok) {
    State.SkipWithError("the model did not open");
    return;
  }
  M.SetNCoordinates(M.GetNCoordinates());
  const std::vector<double> open = M.iXArray;
  for (int k = 0; k < N; ++k) M.iFixArray[size_t(4 * k)] = 1;
  long failed = 0;
  for (auto _ : State) {
    State.PauseTiming();
    M.iXArray = open;
    M.SetNewCoordValues();
    State.ResumeTiming();
    if (!M.ComputeConstraints(true)) ++failed;
  }
  State.counters["failed"] = double(failed);
  State.counters["frame"] = benchmark::Counter(double(State.iterations()) * kFrame,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void FourBarLadder(benchmark::State& State) { Close(State, int(State.range(0))); }
void OneFourBar(benchmark::State& State) { Close(State, 1); }

}  // namespace

BENCHMARK(DragChain)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(FourBarLadder)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK(OneFourBar)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
