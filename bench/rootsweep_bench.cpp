// The root view's sweep over the damping of a chain of 100 masses (200
// roots a point) in 50 points, against the solver work of the same points
// alone: the parameter set, the equilibrium and the matrices of the point,
// the first-order system matrix and its QR eigenvalues. The "ratio" counter
// is the sweep over that reference: its own work (the root arrays, the
// sorting and the root table of the host) should add at most 5 %.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/OffscreenBenchMain.h"
#include "bench/PairTiming.h"
#include "bench/SourceStrings.h"
#include "bench/SpringChainText.h"
#include "linan/LASolver.h"
#include "linan/LASolverState.h"
#include "linan/LinearMatrices.h"
#include "linan/QREigen.h"
#include "linan/StaticEquilibrium.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/LAOptionsForm.h"
#include "linan/ui/ParLimitsFrm.h"
#include "linan/ui/RootForm.h"
#include "model/elements/Identifiers.h"
#include "sim/forcelaws/ScalarLaws.h"

using namespace zq;

namespace {

// The chain with its dampers' coefficient as the identifier "c".
std::string ChainWithDampingIdentifier(int N) {
  std::string s = bench::SpringChainText(N, 2);
  const std::string from = "d=" + std::to_string(2.0) + ";";
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at)) s.replace(at, from.size(), "d=c;");
  const std::string main = "objectidentifier=ZQObject;\n";
  s.insert(s.find(main) + main.size(), "with const;\n  cnst=(c# 2# \"damping\");\n");
  return s;
}

void BM_RootSweepAgainstItsSolverWork(benchmark::State& state) {
  const int N = int(state.range(0)), Points = 50;
  const double First = 1, Last = 6;
  bench::PrepareUnattendedRuns();
  linan::InitLinearAnalysisUnit();
  linan::StartLinearMatricesModule();
  linan::ResetLAOptions();
  linan::NewLinearAnalysis = true;
  bench::TBenchModel model("zq-rootsweep-bench", ChainWithDampingIdentifier(N));
  if (!model.Opened) {
    state.SkipWithError(model.Error.c_str());
    return;
  }
  auto form = std::make_unique<linan::TFreqRootForm>(nullptr);
  linan::TRootForm* r = form->RootForm;
  if (!r) {
    state.SkipWithError("no root view");
    return;
  }
  form->pcMain->SetActivePage(form->tsRootLocus);
  form->pcMainChange();
  r->rgRootType->SetItemIndex(1);
  r->rgRootTypeClick();
  r->rgEVType->SetItemIndex(0);
  r->rgEVTypeClick();
  form->ParLimitsFrm->SetcIdentifierName("c");
  form->ParLimitsFrm->SetLeftLimit(First);
  form->ParLimitsFrm->SetRightLimit(Last);
  form->ParLimitsFrm->SetnPoints(Points);
  model::TIdentifier* c = form->ParLimitsFrm->cIdentifier();
  if (!c || !r->Init(1)) {
    state.SkipWithError("not prepared");
    return;
  }
  linan::TLASolver& solver = *form->LASolver;
  std::unique_ptr<numerics::TMatrixProfiled> system;
  std::vector<double> re(size_t(4 * N)), im(size_t(4 * N));
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        r->btnRootRunClick();
        if (!r->Computed() || r->pCount != Points) state.SkipWithError("sweep failed");
      },
      [&](bench::TLap& lap) {
        lap.Start();
        const double saved = c->Value();
        for (int i = 1; i <= Points; ++i) {
          c->SetValue(First + (Last - First) * (i - 1) / (Points - 1));
          form->ParLimitsFrm->EquateSelectedIdent();
          sim::LinearizationMode = 2;
          if (!r->PointMatrices() || !solver.GetLASystemMatrix(r->M.get(), r->D.get(), r->C.get(), system)) {
            state.SkipWithError("point failed");
            break;
          }
          linan::Vect2RPtr roots{numerics::VectRPtr(re.data()), numerics::VectRPtr(im.data())};
          linan::QREigenvalues(system->Size, system->Matrix, roots, nullptr, nullptr);
        }
        sim::LinearizationMode = 0;
        c->SetValue(saved);
        form->ParLimitsFrm->EquateSelectedIdent();
      });
  form.reset();
}
BENCHMARK(BM_RootSweepAgainstItsSolverWork)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) { return zq::bench::RunOffscreenBenchmarks(argc, argv); }
