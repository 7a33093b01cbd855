// One force pass of an inflated ANCF tire (the sample's arc profile, 8
// segments across and 24 sections, deformed unevenly so that its elements'
// edges part) at 2 bar, beside the same pass without pressure: what the
// pressure on the elements' surfaces and on the seams between them costs.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tire/ANCFTire.h"

namespace {

using namespace zq;
using namespace zq::modules::ancf;

const char* const ArcProfile =
    "\n -0.05 0.2\n L -0.060161 0.220561\n L -0.062221 0.243404\n L -0.055902 0.265451\n"
    " L -0.042055 0.283734\n L -0.022546 0.295792\n L 0 0.3\n L 0.022546 0.295792\n L 0.042055 0.283734\n"
    " L 0.055902 0.265451\n L 0.062221 0.243404\n L 0.060161 0.220561\n L 0.05 0.2\n";

void SetGeneral(TCustomANCFBody& Body, const std::string& Key, double Value) {
  TGeneralOptions* o = Body.SimANCFParameters()->GeneralOptions();
  for (int i = 0; i < o->NIdents(); ++i)
    if (o->GetIdentifierData(i)->SaveName == Key) o->GetIdentifierData(i)->SetValue(Value);
}

struct TBenchTire {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;

  explicit TBenchTire(double Pressure) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire1");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const char* v[6] = {"0.003", "8", "24", "10", "0.25", "0.45"};
    for (int k = 0; k < 6; ++k) p.SetParameterEx(k, v[k]);
    int32_t err = 0;
    Inp->ANCFBodyParam()->ReadParameter("profile", ArcProfile, err);
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    SetGeneral(*Tire, "i_error", 1e-13);
    SetGeneral(*Tire, "pressure", Pressure);
    Tire->RefreshExpressions(false);
    Tire->Init();
    TANCFTire& t = *Tire;
    t.ReferenceCoordinates(t.bX);
    // Every free node moved by up to a millimetre and turned by up to
    // 0.02 rad.
    for (size_t k = 0; k + 6 < t.bX.size(); k += 6)
      for (int a = 0; a < 6; ++a) t.bX[k + size_t(a)] += (a < 3 ? 1e-3 : 2e-2) * std::sin(0.37 * double(k + a) + 1.0);
    std::fill(t.bV.begin(), t.bV.end(), 0.0);
    std::fill(t.bA.begin(), t.bA.end(), 0.0);
    t.RimFromCoordinates();
    t.ComputeKinematics(false);
  }
  ~TBenchTire() {
    Tire.reset();
    delete Inp;
  }
};

void ForcePass(benchmark::State& State, double Pressure) {
  TBenchTire b(Pressure);
  std::vector<double> g(b.Tire->bX.size(), 0.0);
  for (auto _ : State) {
    b.Tire->ComputeKinematics(false);
    b.Tire->GetGForces(numerics::VectRPtr(g.data()));
    benchmark::DoNotOptimize(g.data());
  }
}

void BM_TireForcePassWithoutPressure(benchmark::State& State) { ForcePass(State, 0); }
void BM_TireForcePassAt2Bar(benchmark::State& State) { ForcePass(State, 2e5); }

BENCHMARK(BM_TireForcePassWithoutPressure)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TireForcePassAt2Bar)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
