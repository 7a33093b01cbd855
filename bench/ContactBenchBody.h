#pragma once
// A simulation body of the contact benchmarks with a given state, and the
// load table that sums what the contacts put on such bodies.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <vector>

#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"

namespace zq::bench {

class TContactBenchBody : public sim::TSimCustomBody {
 public:
  numerics::TVector3 R{0.0}, V{0.0}, W{0.0}, F{0.0}, M{0.0};
  numerics::TMatrix3 A = numerics::TMatrix3(1.0);
  numerics::TVector3 GetRi0Body() const override { return R; }
  numerics::TMatrix3 GetAi0Body() const override { return A; }
  numerics::TVector3 GetVi0Body() const override { return V; }
  numerics::TVector3 GetOmi0Body() const override { return W; }
  numerics::TVector3 GetAcc0Body() const override { return numerics::TVector3(0.0); }
  numerics::TVector3 GetEps0Body() const override { return numerics::TVector3(0.0); }
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int, bool roGlobal) const override {
    v = V.add(W.x(roGlobal ? rho : A.T_mul(rho)));
  }
};

// The loads of the contacts go into the bodies' F and M.
inline void SumLoadsIntoBenchBodies() {
  sim::SimBodyLoads.AddLoad = [](sim::TSimCustomBody& b, const numerics::TVector3& F, const numerics::TVector3& M,
                                 bool, bool) {
    auto& bb = static_cast<TContactBenchBody&>(b);
    bb.F = bb.F.add(F);
    bb.M = bb.M.add(M);
  };
}

// One scene per argument, built on first use and kept for every benchmark
// of the program that asks for it.
template <class TScene>
TScene& CachedScene(int Argument) {
  static std::map<int, std::unique_ptr<TScene>> scenes;
  auto& s = scenes[Argument];
  if (!s) s = std::make_unique<TScene>(Argument);
  return *s;
}

// Moves Body through Places, one place an iteration, and computes Contact.
template <class TContact>
void ContactAlongPlaces(benchmark::State& State, TContactBenchBody& Body, const std::vector<numerics::TVector3>& Places,
                        TContact& Contact) {
  size_t k = 0;
  for (auto _ : State) {
    Body.R = Places[k++ % Places.size()];
    Contact.Compute();
    benchmark::DoNotOptimize(Body.F);
  }
}

}  // namespace zq::bench
