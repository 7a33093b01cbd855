#pragma once
// A simulation body of the contact benchmarks: its state is set directly and
// its loads are summed in F and M (InstallBenchLoads routes the loads there).

#include "sim/core/model/SimElements.h"
#include "sim/core/tree/SimBody.h"

namespace zq::bench {

class TBenchBody : public sim::TSimCustomBody {
 public:
  numerics::TVector3 R{0.0}, V{0.0}, W{0.0}, F{0.0}, M{0.0};
  numerics::TMatrix3 A = numerics::TMatrix3(1.0);
  numerics::TVector3 GetRi0Body() const override { return R; }
  numerics::TMatrix3 GetAi0Body() const override { return A; }
  numerics::TVector3 GetVi0Body() const override { return V; }
  numerics::TVector3 GetOmi0Body() const override { return W; }
  numerics::TVector3 GetAcc0Body() const override { return numerics::TVector3(0.0); }
  numerics::TVector3 GetEps0Body() const override { return numerics::TVector3(0.0); }
  using TSimCustomBody::GetBodyVeloc;
  void GetBodyVeloc(const numerics::TVector3& rho, numerics::TVector3& v, int&, bool roGlobal) const override {
    v = V.add(W.x(roGlobal ? rho : A.T_mul(rho)));
  }
};

// The loads of every element go to the bench bodies' F and M.
inline void InstallBenchLoads() {
  sim::SimBodyLoads.AddLoad = [](sim::TSimCustomBody& b, const numerics::TVector3& F, const numerics::TVector3& M,
                                 bool, bool) {
    auto& bb = static_cast<TBenchBody&>(b);
    bb.F = bb.F.add(F);
    bb.M = bb.M.add(M);
  };
}

}  // namespace zq::bench
