#pragma once
// A small tire (8 sections of 3 profile elements) condensed with a
// tire-like stiffness at rest, for the reduced tire's tests: the reducer's
// own and the worker threads' alike.

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "modules/ancf/tests/ANCFTestSupport.h"
#include "modules/ancf/tire/ANCFTire.h"
#include "modules/ancf/tire/TireModelReducer.h"

namespace zq::modules::ancf::testing {

// The condensed tire's sections and profile elements.
inline constexpr int CondensedNA = 8, CondensedNS = 3;

// A symmetric positive definite stiffness with the coupling of a tire's
// free nodes (section neighbours and profile neighbours).
inline std::vector<double> RingStiffness(int NAlpha, int NS, unsigned Seed) {
  const int nodes = NAlpha * (NS - 1), n = 6 * nodes;
  std::vector<double> K(size_t(n) * n, 0.0);
  std::mt19937 rng(Seed);
  std::uniform_real_distribution<double> u(-1, 1);
  const auto id = [&](int k, int j) { return ((k + NAlpha) % NAlpha) * (NS - 1) + (j - 1); };
  for (int k = 0; k < NAlpha; ++k)
    for (int j = 1; j < NS; ++j)
      for (int dk = -1; dk <= 1; ++dk)
        for (int dj = -1; dj <= 1; ++dj) {
          if (j + dj < 1 || j + dj > NS - 1) continue;
          const int a = id(k, j), b = id(k + dk, j + dj);
          if (b > a) continue;
          for (int p = 0; p < 6; ++p)
            for (int q = 0; q < 6; ++q) {
              const int r = 6 * a + p, c = 6 * b + q;
              if (c > r) continue;
              K[size_t(r) * n + c] += 1e4 * u(rng);
              K[size_t(c) * n + r] = K[size_t(r) * n + c];
            }
        }
  for (int r = 0; r < n; ++r) {
    double s = 0;
    for (int c = 0; c < n; ++c) s += std::fabs(K[size_t(r) * n + c]);
    K[size_t(r) * n + r] = s + 1e4;
  }
  return K;
}

// The tire rigidly at rim coordinates Q (place, angles 3-1-2): rim, node
// coordinates of the numbering in force, kinematics.
inline void RigidState(TANCFTire& t, const std::array<double, 6>& Q) {
  const size_t n = t.bX.size();
  for (int i = 0; i < 6; ++i) {
    t.bX[n - 6 + size_t(i)] = Q[size_t(i)];
    t.bV[n - 6 + size_t(i)] = 0;
  }
  t.RimFromCoordinates();
  const TMatrix3 A = t.GetAi0Body().T();
  for (TANCFNode& nd : t.Nodes) {
    if (nd.RigidBody || !nd.Active || nd.CoordIndex < 0) continue;
    const TVector3 p = t.GetRi0Body() + A * nd.LocalPosition, a = A.GetAnglesVector(nd.AnglesType);
    for (int k = 0; k < 3; ++k) {
      t.bX[size_t(nd.CoordIndex + k)] = p._[k + 1];
      t.bX[size_t(nd.CoordIndex + 3 + k)] = a._[k + 1];
      t.bV[size_t(nd.CoordIndex + k)] = t.bV[size_t(nd.CoordIndex + 3 + k)] = 0;
    }
  }
  t.RimBody->ComputeKinematics(false);
  for (TANCFNode& nd : t.Nodes) nd.ComputeKinematics();
}

// The tire's generalized forces of the reduced region at the coordinates x.
inline std::vector<double> ReducedForces(TANCFTire& t, const std::vector<double>& x) {
  std::copy(x.begin(), x.end(), t.bX.begin());
  t.RimFromCoordinates();
  t.RimBody->ComputeKinematics(false);
  for (TANCFNode& nd : t.Nodes) nd.ComputeKinematics();
  t.Reducer->ComputeRimFrame();
  t.Reducer->ComputeReducedForces();
  std::vector<double> g(x.size(), 0.0);
  t.Reducer->AddGeneralizedForces(numerics::VectRPtr(g.data()));
  return g;
}

// A tire (H, Np, NAlpha, m, Ix, Iy) on its rim, condensed at rest with 30
// degrees of full region a side: sections 7, 0 and 1 are full.
struct TCondensedTire {
  TMessages Messages;
  model::TZQMBSObject Model{nullptr};
  TANCFBody* Inp = nullptr;
  TANCFBodyHost Host;
  std::unique_ptr<TANCFTire> Tire;
  std::vector<double> K;
  double NormK = 0;
  TCondensedTire() {
    Inp = new TANCFBody(&Model);
    Inp->SetName("Tire7");
    Inp->SetANCFBodyType(ancfTire);
    model::TParameterList& p = *Inp->ANCFBodyParam()->ParameterList;
    const std::vector<std::string> values{"0.01", "3", "8", "20", "1", "1"};
    for (size_t i = 0; i < values.size(); ++i) p.SetParameterEx(int(i), values[i]);
    Host.InpANCFBody = Inp;
    Tire = std::make_unique<TANCFTire>(&Host);
    Tire->UseGravity = false;
    Tire->SetcbElementStyle(true);
    Tire->RefreshExpressions(false);
    Tire->Init();
    TANCFTire& t = *Tire;
    TTireModelReducer& r = *t.Reducer;
    RigidState(t, {0, 0, 0, 0, 0, 0});
    t.SetTireModelMode(tmmReductionProcess);
    const int nk = 6 * CondensedNA * (CondensedNS - 1);
    K = RingStiffness(CondensedNA, CondensedNS, 5);
    for (double v : K) NormK = std::max(NormK, std::fabs(v));
    r.gK = [this, nk](int i, int j) { return i <= nk && j <= nk ? K[size_t(i - 1) * nk + size_t(j - 1)] : 0.0; };
    r.GetTireStaticModes(r.gK, r.Modes);
    r.GetReducedMatrices();
    r.TakeReferenceState(-1);
    t.SetTireModelMode(tmmFullSimulation);
  }
  ~TCondensedTire() {
    Tire.reset();
    delete Inp;
  }
};

}  // namespace zq::modules::ancf::testing
