// One evaluation of a tire (NAlpha 60, NS 12, 30 degrees of full region a
// side) in reduced simulation ("ours": the full region's nodes and
// elements, the condensed forces and system matrix) beside the same tire in
// full simulation ("ref"): kinematics and internal forces, generalized
// forces and iteration matrix, as a step evaluates them. The target: the
// reduced evaluation costs at most 0.4 of the full one (ratio <= 0.4).
// The condensation takes a tire-like stiffness of the right coupling.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench/PairTiming.h"
#include "bench/TireLikeStiffness.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"

namespace {

using namespace zq;
using namespace zq::modules::ancf;

constexpr int NAlpha = 60, NS = 12;

struct TBenchTire {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;
  std::vector<double> G;
  std::vector<std::vector<double>> Rows;
  std::vector<numerics::VectRPtr> Ptr;
  TBenchTire() {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::vector<std::string> values{"0.01", std::to_string(NS), std::to_string(NAlpha), "20", "1", "1"};
    for (size_t i = 0; i < values.size(); ++i) p.SetParameterEx(int(i), values[i]);
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    Tire->RefreshExpressions(false);
    Tire->Init();
    Tire->RimFromCoordinates();
    Tire->ComputeKinematics(false);
  }
  ~TBenchTire() {
    Tire.reset();
    delete Inp;
  }
  void Condense(const std::vector<double>& K, int n) {
    TTireModelReducer& r = *Tire->Reducer;
    Tire->SetTireModelMode(tmmReductionProcess);
    r.gK = [&K, n](int i, int j) { return i <= n && j <= n ? K[size_t(i - 1) * n + size_t(j - 1)] : 0.0; };
    r.GetTireStaticModes(r.gK, r.Modes);
    r.GetReducedMatrices();
    r.TakeReferenceState(-1);
    r.gK = nullptr;
    Tire->SetTireModelMode(tmmFullSimulation);
    Tire->SetTireModelMode(tmmReducedSimulation);
  }
  // The matrix's storage: every row as long as its index (no profile).
  void Size() {
    const int n = Tire->GetVarCount();
    G.assign(size_t(n), 0.0);
    Rows.assign(size_t(n), {});
    Ptr.clear();
    for (int i = 0; i < n; ++i) {
      Rows[size_t(i)].assign(size_t(i + 1), 0.0);
      Ptr.push_back(numerics::VectRPtr(Rows[size_t(i)].data()));
    }
  }
  void Evaluate() {
    Tire->ComputeKinematics(false);
    Tire->GetGForces(numerics::VectRPtr(G.data()));
    Tire->GetMassMatrix(numerics::MatrRPtr(Ptr.data()));
  }
};

void BM_TireReducedStep(benchmark::State& state) {
  TBenchTire full, reduced;
  const int n = 6 * NAlpha * (NS - 1);
  {
    const std::vector<double> K = bench::TireLikeStiffness(NAlpha, NS);
    reduced.Condense(K, n);
  }
  full.Size();
  reduced.Size();
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        reduced.Evaluate();
      },
      [&](bench::TLap& lap) {
        lap.Start();
        full.Evaluate();
      },
      1e3);
  state.counters["full coordinates"] = full.Tire->GetVarCount();
  state.counters["reduced coordinates"] = reduced.Tire->GetVarCount();
  std::printf("tire evaluation: %d coordinates reduced, %d full; the reduced one %s at most 0.4 of the full one\n",
              reduced.Tire->GetVarCount(), full.Tire->GetVarCount(), state.counters["ratio"] <= 0.4 ? "costs" : "does NOT cost");
}

BENCHMARK(BM_TireReducedStep)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
