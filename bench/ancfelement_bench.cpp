// An element's block of a flexible body's iteration matrix: Phi^-T * (the
// frame and form mass, the forms' weighted stiffness and damping) * Phi^-1
// at the present shape, turned into node coordinates, for every element of
// a steel plate of N x N elements, bent and moving (each element has 4
// nodes, 24 coordinates).
//
//   BM_ElementMatrix/N   "ours" the element's ComputeSystemMatrix0 (Phi^-1
//                        row by row from the frame map's factors, W's
//                        nonzeros, the lower node blocks of the product);
//                        "ref" the former build beside it in the same
//                        iteration (Phi^-1 by a solve per unit right-hand
//                        side, the whole dense product), copied below.
//                        Both per element, in microseconds; "ratio" the
//                        median of ours / ref over the iterations.
//   BM_FrameMapFactor/N  "ours" the element's FactorFrameMap (the map and
//                        its LU with partial pivoting), "ref" the former
//                        one copied below, per element in microseconds.
//   BM_FrameMapFactorLastVersion/N  the same beside the factorisation's
//                        last version (zero entries skipped, the rows
//                        eliminated one entry at a time).
//   BM_PressureStiffness/N  "ours" the element's follower-pressure load
//                        stiffness (each row held in registers over the
//                        surface's points, four columns a register), "ref"
//                        the former loop copied below (column by column,
//                        each entry alone), per element in microseconds.
//
// At the end the program prints the largest difference between the two
// builds' blocks, relative to the largest entry, between the two
// factorisations' factors, and how many entries of the two pressure
// stiffnesses differ.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/PairTiming.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/ANCFSimBody.h"
#include "modules/ancf/ANCFSimSubsystem.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"

using namespace zq;
using namespace zq::modules::ancf;

namespace {

template <class TSet>
void SetIdent(TSet* Set, const std::string& Key, double Value) {
  for (int i = 0; i < Set->NIdents(); ++i)
    if (Set->GetIdentifierData(i)->SaveName == Key) Set->GetIdentifierData(i)->SetValue(Value);
}

// The element's factors and work space, for the former build.
struct TElementParts : TCustomANCFElement {
  static const std::vector<double>& JT(const TCustomANCFElement& E) { return E.*(&TElementParts::fJT); }
  static bool Factored(const TCustomANCFElement& E) { return E.*(&TElementParts::fFrameMapFactored); }
  static void Solve(const TCustomANCFElement& E, double* b) { (E.*(&TElementParts::SolveForFrameRates))(b); }
  static void AddPressure(TCustomANCFElement& E) { (E.*(&TElementParts::AddPressureLoadStiffness))(); }
  static bool Factor(TCustomANCFElement& E) { return (E.*(&TElementParts::FactorFrameMap))(); }
  static std::vector<int>& Pivots(TCustomANCFElement& E) { return E.*(&TElementParts::fPivot); }
  static constexpr auto Axes = &TElementParts::AngleRateAxes;
};

// The rectangle element's pressure stiffness (protected).
struct TRectangleParts : TRectangleANCFElement {
  static bool PressureStiffness(TRectangleANCFElement& E, double P, std::vector<double>& K) {
    return (E.*(&TRectangleParts::SurfacePressureStiffness))(P, K);
  }
};

// The former SurfacePressureStiffness, as it stood.
bool FormerPressureStiffness(const TRectangleANCFElement& E, double P, std::vector<double>& K) {
  if (!E.RectangleTemplate || E.RectangleTemplate->SurfacePoints.empty() || E.QSize != 24) return false;
  constexpr int n = 24;
  double q[n];
  for (int i = 0; i < 4; ++i)
    for (int a = 1; a <= 3; ++a) {
      q[6 * i + a - 1] = E.Q[size_t(i)].t._[a];
      q[6 * i + 2 + a] = E.Q[size_t(i)].r._[a];
    }
  K.assign(size_t(n) * size_t(n), 0.0);
  for (const TANCFRectangleTemplate::TSurfacePoint& sp : E.RectangleTemplate->SurfacePoints) {
    TVector3 ra = sp.Xa, rb = sp.Xb;
    for (int c = 0; c < n; ++c)
      if (q[c] != 0) {
        ra += sp.Da[size_t(c)] * q[c];
        rb += sp.Db[size_t(c)] * q[c];
      }
    for (int c = 0; c < n; ++c) {
      const TVector3 dn = (ra.x(sp.Db[size_t(c)]) - rb.x(sp.Da[size_t(c)])) * (-P * sp.W);
      if (dn._[1] == 0 && dn._[2] == 0 && dn._[3] == 0) continue;
      for (int r = 0; r < n; ++r) K[size_t(r) * size_t(n) + size_t(c)] += sp.D[size_t(r)].mul(dn);
    }
  }
  return true;
}

// The former FactorFrameMap, as it stood, into its own factors and pivots;
// with SkipZeros its last version (the multipliers of zero entries not
// divided, the rows eliminated one entry at a time, as compiled for every
// processor).
struct TFormerFactor {
  std::vector<double> LU;
  std::vector<int> Pivot;
  bool SkipZeros = false;

  bool operator()(const TCustomANCFElement& E) {
    const TANCFElementTemplate& T = *E.ETemplate();
    const int n = E.QSize;
    LU.resize(size_t(n) * size_t(n));
    Pivot.resize(size_t(n));
    auto JT = [&](int j, int c) -> double& { return LU[size_t(j - 1) * size_t(n) + size_t(c - 1)]; };
    std::fill(LU.begin(), LU.end(), 0.0);
    for (int i = 0; i < E.NNodes(); ++i) {
      const int b = 6 * i;
      const TVector3 rho = T.RoiNodes[size_t(i)] + E.Q[size_t(i)].t;
      for (int a = 1; a <= 3; ++a) {
        JT(a, b + a) = 1;
        TVector3 e;
        e.is_unit(a);
        const TVector3 m = e.x(rho);
        for (int k = 1; k <= 3; ++k) JT(3 + a, b + k) = m._[k];
        JT(3 + a, b + 3 + a) = 1;
      }
      TVector3 g1, g2, g3;
      TElementParts::Axes(E.Q[size_t(i)].r, g1, g2, g3);
      for (int j = 7; j <= n; ++j) {
        for (int k = 1; k <= 3; ++k) JT(j, b + k) = T.cbDOT(j, b + k);
        const TVector3 g = g1 * T.cbDOT(j, b + 4) + g2 * T.cbDOT(j, b + 5) + g3 * T.cbDOT(j, b + 6);
        for (int k = 1; k <= 3; ++k) JT(j, b + 3 + k) = g._[k];
      }
    }
    for (int k = 1; k <= n; ++k) {
      int p = k;
      double best = std::fabs(JT(k, k));
      for (int r = k + 1; r <= n; ++r)
        if (std::fabs(JT(r, k)) > best) best = std::fabs(JT(r, k)), p = r;
      if (!(best > 1e-300) || !std::isfinite(best)) return false;
      Pivot[size_t(k - 1)] = p;
      if (p != k)
        for (int c = 1; c <= n; ++c) std::swap(JT(k, c), JT(p, c));
      const double d = JT(k, k);
      for (int r = k + 1; r <= n; ++r) {
        // The last version divides only the entries that are not zero.
        if (SkipZeros && JT(r, k) == 0) continue;
        const double f = JT(r, k) / d;
        JT(r, k) = f;
        if (f == 0) continue;
        for (int c = k + 1; c <= n; ++c) JT(r, c) -= f * JT(k, c);
      }
    }
    return true;
  }
};

// The former ComputeSystemMatrix0, as it stood.
struct TFormerBuild {
  std::vector<double> Rhs, PhiInv, WX, NodalMass;

  void operator()(TCustomANCFElement& E) {
    if (!E.Enabled()) return;
    const TANCFElementTemplate& T = *E.ETemplate();
    const int n = E.QSize;
    const bool Exact = T.cbStyle && TElementParts::Factored(E) && T.FrameFormMass.Rows() >= n && n >= 6;
    if (Exact) {
      Rhs.resize(size_t(n));
      PhiInv.assign(size_t(n) * size_t(n), 0.0);
      NodalMass.assign(size_t(n) * size_t(n), 0.0);
      for (int c = 0; c < n; ++c) {
        std::fill(Rhs.begin(), Rhs.end(), 0.0);
        Rhs[size_t(c)] = 1;
        TElementParts::Solve(E, Rhs.data());
        for (int j = 0; j < n; ++j) PhiInv[size_t(j) * size_t(n) + size_t(c)] = Rhs[size_t(j)];
      }
      WX.assign(size_t(n) * size_t(n), 0.0);
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double w = T.FrameFormMass(j + 1, k + 1) + (j == k ? E.WeightedFormStiffness(j + 1) : 0.0);
          if (w == 0) continue;
          for (int c = 0; c < n; ++c) WX[size_t(j) * size_t(n) + size_t(c)] += w * PhiInv[size_t(k) * size_t(n) + size_t(c)];
        }
      for (int j = 0; j < n; ++j)
        for (int k = 0; k < n; ++k) {
          const double x = PhiInv[size_t(j) * size_t(n) + size_t(k)];
          if (x == 0) continue;
          for (int c = 0; c < n; ++c) NodalMass[size_t(k) * size_t(n) + size_t(c)] += x * WX[size_t(j) * size_t(n) + size_t(c)];
        }
    }
    const TMatrix3 Tm = E.A0f.T();
    const bool moments = sim::IntegrationMethod == 9;
    const int NN = E.NNodes();
    if (!moments)
      for (int i = 0; i < NN; ++i) E.B_f[size_t(i)] = E.ENodes[size_t(i)]->B * E.A0f;
    for (int i = 0; i < NN; ++i)
      for (int j = 0; j <= i; ++j) {
        numerics::TMatrix6x6 P = T.SystemMatrixLocal[size_t(i)][size_t(j)];
        if (Exact) {
          P._0();
          for (int a = 1; a <= 6; ++a)
            for (int b = 1; b <= 6; ++b)
              P.Block((a - 1) / 3 + 1, (b - 1) / 3 + 1)._[(a - 1) % 3 + 1][(b - 1) % 3 + 1] +=
                  NodalMass[size_t(6 * i + a - 1) * size_t(n) + size_t(6 * j + b - 1)];
        }
        const TANCFNode& ni = *E.ENodes[size_t(i)];
        const TANCFNode& nj = *E.ENodes[size_t(j)];
        if (ni.RigidBody) P.MultByTilda(Tm * ni.RotatedLocalPosition, true);
        if (nj.RigidBody) P.MultByTilda(Tm * nj.RotatedLocalPosition, false);
        const numerics::TMatrix6x6 R =
            moments ? P.Transform(Tm, Tm, E.A0f) : P.Transform(Tm, E.B_f[size_t(j)].T(), E.B_f[size_t(i)]);
        E.M0[size_t(i)][size_t(j)] = R;
        if (j != i) E.M0[size_t(j)][size_t(i)].EqualsT(&R);
      }
    TElementParts::AddPressure(E);
  }
};

// The plate as the subsystem of an input plate, its elements' frames and
// frame maps at a bent and moving state.
struct TPlate {
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  std::unique_ptr<TSimANCFBody> Ss;

  explicit TPlate(int N) {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Plate");
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::string v[5] = {"1", "1", "0.005", std::to_string(N), std::to_string(N)};
    for (int i = 0; i < 5; ++i) p.SetParameterEx(i, v[i]);
    Ss = std::make_unique<TSimANCFBody>(Inp);
    TCustomANCFParam* r = Ss->SimANCFBody->SimANCFParameters();
    SetIdent(r->IsotropicMaterial(), "ro", 7850);
    SetIdent(r->IsotropicMaterial(), "em", 2.1e11);
    SetIdent(r->IsotropicMaterial(), "mu", 0.3);
    SetIdent(r->GeneralOptions(), "dratio", 1);
    Ss->SimANCFBody->RefreshExpressions(false);
    Ss->CalcCounts();
    Ss->SubsInitialAllocMem();
    const int n = Ss->SizeCount();
    for (int i = 1; i <= n; ++i) {
      Ss->xss[1][i] += 1e-3 * std::sin(0.37 * i);
      Ss->xss[2][i] = 0.01 * std::cos(0.91 * i);
    }
    Ss->LoadBodyCoordinates();
    Ss->SimANCFBody->ComputeKinematics(false);
    // The forms' stiffness and damping in the matrix, as in an implicit
    // step.
    for (auto& t : Ss->SimANCFBody->TemplateList) {
      t->SystemStiffnessWeight = 0.25;
      t->SystemDampingWeight = 0.5;
    }
  }
  ~TPlate() {
    Ss.reset();
    delete Inp;
  }
  std::vector<TCustomANCFElement*> Elements() const {
    std::vector<TCustomANCFElement*> e;
    for (int i = 0; i < Ss->SimANCFBody->NElements(); ++i) e.push_back(Ss->SimANCFBody->GetElement(i));
    return e;
  }
};

TPlate& Plate(int N) {
  static std::map<int, std::unique_ptr<TPlate>> plates;
  auto& p = plates[N];
  if (!p) {
    sim::SimulationStarting = false;
    p = std::make_unique<TPlate>(N);
  }
  return *p;
}

double LargestDifference = 0;
int ElementsBuilt = 0;

void BM_ElementMatrix(benchmark::State& state) {
  TPlate& p = Plate(int(state.range(0)));
  const std::vector<TCustomANCFElement*> elements = p.Elements();
  TFormerBuild former;
  // Both builds once, compared block by block.
  std::vector<numerics::TMatrix6x6> ours;
  for (TCustomANCFElement* e : elements) {
    e->ComputeSystemMatrix0();
    for (const auto& row : e->M0)
      for (const auto& b : row) ours.push_back(b);
  }
  size_t at = 0;
  double largest = 0, diff = 0;
  for (TCustomANCFElement* e : elements) {
    former(*e);
    for (const auto& row : e->M0)
      for (const auto& b : row) {
        const numerics::TMatrix6x6& o = ours[at++];
        for (int r = 1; r <= 6; ++r)
          for (int c = 1; c <= 6; ++c) {
            const double x = numerics::Matrix6x6Element(o, r, c), y = numerics::Matrix6x6Element(b, r, c);
            largest = std::max(largest, std::fabs(y));
            diff = std::max(diff, std::fabs(x - y));
          }
      }
  }
  LargestDifference = std::max(LargestDifference, largest > 0 ? diff / largest : 0.0);
  ElementsBuilt = std::max(ElementsBuilt, int(elements.size()));
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) e->ComputeSystemMatrix0();
      },
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) former(*e);
      },
      1e6, double(elements.size()));
}
BENCHMARK(BM_ElementMatrix)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);

double LargestFactorDifference = 0;
int FactorEntriesDifferingFromLast = 0;

void BM_FrameMapFactor(benchmark::State& state) {
  TPlate& p = Plate(int(state.range(0)));
  const std::vector<TCustomANCFElement*> elements = p.Elements();
  TFormerFactor former;
  // Both once, compared factor by factor (pivots equal, entries relative to
  // the largest).
  for (TCustomANCFElement* e : elements) {
    if (!TElementParts::Factor(*e) || !former(*e)) continue;
    const std::vector<double>& lu = TElementParts::JT(*e);
    double largest = 0, diff = 0;
    for (size_t i = 0; i < former.LU.size(); ++i)
      largest = std::max(largest, std::fabs(former.LU[i])), diff = std::max(diff, std::fabs(lu[i] - former.LU[i]));
    if (TElementParts::Pivots(*e) != former.Pivot) diff = largest;
    LargestFactorDifference = std::max(LargestFactorDifference, largest > 0 ? diff / largest : 0.0);
  }
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) benchmark::DoNotOptimize(TElementParts::Factor(*e));
      },
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) benchmark::DoNotOptimize(former(*e));
      },
      1e6, double(elements.size()));
}
BENCHMARK(BM_FrameMapFactor)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same beside the last version (zero entries skipped, one entry at a
// time): what the rows' elimination on registers of four lanes gives.
void BM_FrameMapFactorLastVersion(benchmark::State& state) {
  TPlate& p = Plate(int(state.range(0)));
  const std::vector<TCustomANCFElement*> elements = p.Elements();
  TFormerFactor last;
  last.SkipZeros = true;
  for (TCustomANCFElement* e : elements) {
    if (!TElementParts::Factor(*e) || !last(*e)) continue;
    const std::vector<double>& lu = TElementParts::JT(*e);
    for (size_t i = 0; i < last.LU.size(); ++i)
      if (std::memcmp(&lu[i], &last.LU[i], sizeof(double)) != 0 || TElementParts::Pivots(*e) != last.Pivot)
        ++FactorEntriesDifferingFromLast;
  }
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) benchmark::DoNotOptimize(TElementParts::Factor(*e));
      },
      [&](bench::TLap& lap) {
        lap.Start();
        for (TCustomANCFElement* e : elements) benchmark::DoNotOptimize(last(*e));
      },
      1e6, double(elements.size()));
}
BENCHMARK(BM_FrameMapFactorLastVersion)->Arg(4)->Arg(16)->Arg(32)->UseManualTime()->Unit(benchmark::kMillisecond);

int PressureEntriesDiffering = 0, PressureEntries = 0;

void BM_PressureStiffness(benchmark::State& state) {
  TPlate& p = Plate(int(state.range(0)));
  std::vector<TRectangleANCFElement*> elements;
  for (TCustomANCFElement* e : p.Elements())
    if (auto* r = dynamic_cast<TRectangleANCFElement*>(e)) elements.push_back(r);
  constexpr double P = 2e5;
  std::vector<double> ours, ref;
  // Both once, compared entry by entry.
  for (TRectangleANCFElement* e : elements) {
    if (!TRectangleParts::PressureStiffness(*e, P, ours) || !FormerPressureStiffness(*e, P, ref)) continue;
    for (size_t i = 0; i < ours.size(); ++i) PressureEntriesDiffering += std::memcmp(&ours[i], &ref[i], sizeof(double)) != 0;
    PressureEntries += int(ours.size());
  }
  bench::TimePair(
      state,
      [&](bench::TLap& lap) {
        lap.Start();
        for (TRectangleANCFElement* e : elements) benchmark::DoNotOptimize(TRectangleParts::PressureStiffness(*e, P, ours));
      },
      [&](bench::TLap& lap) {
        lap.Start();
        for (TRectangleANCFElement* e : elements) benchmark::DoNotOptimize(FormerPressureStiffness(*e, P, ref));
      },
      1e6, double(elements.size()));
}
BENCHMARK(BM_PressureStiffness)->Arg(4)->Arg(16)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("largest difference between the builds' blocks: %.3g of the largest entry (%d elements)\n",
              LargestDifference, ElementsBuilt);
  std::printf("largest difference between the factorisations: %.3g of the largest entry\n", LargestFactorDifference);
  std::printf("entries that differ between the pressure stiffnesses: %d of %d\n", PressureEntriesDiffering,
              PressureEntries);
  std::printf("factor entries that differ from the last version's: %d\n", FactorEntriesDifferingFromLast);
  return 0;
}
