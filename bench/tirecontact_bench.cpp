// One force pass of an ANCF tire resting on the road (its lowest tread
// points pressed 4 mm into it) with the road contact on, beside the same
// pass with the contact off: the contact should cost at most 0.3 of the
// pass without it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/params/ANCFParamRecord.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "sim/core/tree/SimBody.h"

namespace {

using namespace zq;
using namespace zq::modules::ancf;

// A band of radius 0.3 and width 0.1, 4 segments across and 40 sections,
// a 2 x 2 contact grid per element, its axis 0.321 above the road.
struct TBenchTire {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;
  sim::TSimRigidBody Road;

  TBenchTire() {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const char* v[6] = {"0.004", "4", "40", "10", "0.25", "0.45"};
    for (int k = 0; k < 6; ++k) p.SetParameterEx(k, v[k]);
    static_cast<TANCFSRParam*>(Inp->ANCFBodyParam())->Profile().ReadFromString("-0.05\t0.3\n0.05\t0.3\n");
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    if (auto* param = dynamic_cast<TTireANCFParam*>(Tire->SimANCFParameters())) {
      param->TireRoadContact()->GetIdentifierData(6)->SetValue(2);
      param->TireRoadContact()->GetIdentifierData(7)->SetValue(2);
    }
    Tire->RefreshExpressions(false);
    Tire->Init();
    for (auto& c : Tire->SimContactList) c->SimBody2 = &Road;
    TANCFTire& t = *Tire;
    const double z = 0.3 + 0.025 - 0.004;
    t.ReferenceCoordinates(t.bX);
    for (size_t k = 0; k < t.bX.size(); k += 6) t.bX[k + 2] += z;
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    t.Ri0 = numerics::TVector3(0, 0, z);
    t.Ai0 = numerics::TMatrix3(1.0);
    t.Vi0 = t.Omi0 = t.Acc0 = t.Eps0 = numerics::TVector3(0.0);
    t.Ri0Presented = t.Ai0Presented = t.Vi0Presented = t.Omi0Presented = t.Wi0Presented = t.Ei0Presented = true;
    for (TANCFNode& n : t.Nodes) n.ComputeKinematics();
    for (auto& e : t.Elements) e->AbsoluteToCB(true);
  }
  ~TBenchTire() {
    Tire.reset();
    delete Inp;
  }
};

void ForcePass(benchmark::State& State, bool Contact) {
  TBenchTire b;
  b.Tire->SetContactEnabled(Contact);
  if (Contact)
    for (auto& c : b.Tire->SimContactList) c->SimBody2 = &b.Road;
  std::vector<double> g(b.Tire->bX.size(), 0.0);
  for (auto _ : State) {
    b.Tire->ComputeKinematics(false);
    b.Tire->GetGForces(numerics::VectRPtr(g.data()));
    benchmark::DoNotOptimize(g.data());
  }
}

void BM_TireForcePassContactOff(benchmark::State& State) { ForcePass(State, false); }
void BM_TireForcePassContactOn(benchmark::State& State) { ForcePass(State, true); }

BENCHMARK(BM_TireForcePassContactOff)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireForcePassContactOn)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
