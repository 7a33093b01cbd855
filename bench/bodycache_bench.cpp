// Bodies of a subsystem whose equations come from a library, read by many
// force elements per state: each of K readers asks a body for its
// orientation, position, velocity and angular velocity and a point
// velocity. The cached getters call the library once per getter, body and
// state (counter "calls/body/state" stays 4 whatever K); the reference asks
// the routine layer at every read (4 K calls). The stand-in routines cost
// about what a generated routine of a small body costs (a rotation).

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/SimBody.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

using namespace zq;
using namespace zq::sim;
using numerics::TVector3;

namespace {

long Calls = 0;
double State = 0;

void Ai0Calc(numerics::Trans_Matr* a, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls;
  const double c = std::cos(State + n), s = std::sin(State + n);
  (*a)[1][1] = c, (*a)[1][2] = s, (*a)[1][3] = 0;
  (*a)[2][1] = -s, (*a)[2][2] = c, (*a)[2][3] = 0;
  (*a)[3][1] = 0, (*a)[3][2] = 0, (*a)[3][3] = 1;
}
void Vector(numerics::Coordin* r, numerics::VectRPtr, numerics::VectRPtr, int32_t n, int32_t) {
  ++Calls;
  (*r)[1] = std::cos(State * n), (*r)[2] = std::sin(State * n), (*r)[3] = n;
}

struct TLibrarySubsystem {
  std::unique_ptr<TSimSubsystem> ss;
  explicit TLibrarySubsystem(int N) {
    InitMainObjectUnit();
    ss = std::make_unique<TSimSubsystem>();
    ss->ssIndex = 1;
    ss->SetTreeCounts(N, N, N, N);
    ss->SetNumericEquations(false);
    ss->lGenerationMethod = 3;
    ss->ssAllProc.DoAi0 = Ai0Calc;
    ss->ssAllProc.DoCoor = ss->ssAllProc.DoVel = ss->ssAllProc.DoVelA = Vector;
    for (int b = 0; b <= N; ++b) {
      auto* body = new TSimRigidBody();
      body->bodyIndex = b;
      body->subsIndex = 1;
      ss->ArrayOfBody.Add(body);
    }
    SimSubsystems = {nullptr, ss.get()};
  }
  ~TLibrarySubsystem() {
    FreeMainObjectUnit();
    ss.reset();
  }
};

constexpr int Bodies = 100;

void BM_CachedGetters(benchmark::State& st) {
  const int K = int(st.range(0));
  TLibrarySubsystem L(Bodies);
  Calls = 0;
  long states = 0;
  for (auto _ : st) {
    State += 1e-3;
    L.ss->Refresh();
    for (int k = 0; k < K; ++k)
      for (int b = 1; b <= Bodies; ++b) {
        const TSimCustomBody* body = L.ss->ArrayOfBody.Get(b);
        TVector3 v;
        body->GetBodyVeloc(TVector3(0.1 * k, 0, 1), v, 0, false);
        benchmark::DoNotOptimize(body->GetAi0Body());
        benchmark::DoNotOptimize(body->GetRi0Body());
        benchmark::DoNotOptimize(v);
      }
    ++states;
  }
  st.counters["calls/body/state"] = double(Calls) / double(states * Bodies);
}
BENCHMARK(BM_CachedGetters)->Arg(1)->Arg(4)->Arg(16);

// Reference: every read asks the routine layer.
void BM_UncachedReads(benchmark::State& st) {
  const int K = int(st.range(0));
  TLibrarySubsystem L(Bodies);
  Calls = 0;
  long states = 0;
  for (auto _ : st) {
    State += 1e-3;
    for (int k = 0; k < K; ++k)
      for (int b = 1; b <= Bodies; ++b) {
        numerics::Trans_Matr a;
        numerics::Coordin r, v, w;
        SubsAi0Calc(a, numerics::VectRPtr(), numerics::VectRPtr(), b, 1);
        SubsCoorCalc(r, numerics::VectRPtr(), numerics::VectRPtr(), b, 1);
        SubsVelCalc(v, numerics::VectRPtr(), numerics::VectRPtr(), b, 1);
        SubsVelaCalc(w, numerics::VectRPtr(), numerics::VectRPtr(), b, 1);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        benchmark::DoNotOptimize(w);
      }
    ++states;
  }
  st.counters["calls/body/state"] = double(Calls) / double(states * Bodies);
}
BENCHMARK(BM_UncachedReads)->Arg(1)->Arg(4)->Arg(16);

}  // namespace

BENCHMARK_MAIN();
