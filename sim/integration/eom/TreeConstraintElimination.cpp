#include "sim/integration/eom/TreeConstraintElimination.h"

#include <cmath>
#include <utility>

#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

constexpr double PivotThreshold = 1e-5;

int SizeOf(const TTreeInfo& Tree, int s) {
  const TSimSubsystem* ss = Tree.Subsystem(s);
  return ss ? ss->SizeCount : 0;
}

bool Eligible(const TTreeInfo& Tree, int s, int c) {
  const TSimSubsystem* ss = Tree.Subsystem(s);
  return !(ss && ss->IndxG && ss->IndxG[c] == 1);
}

}  // namespace

void EliminateTreeConstraints(TTreeInfo& Tree, MatrRPtr T, int nb, int nt, bool AllBlocks) {
  const bool useT = T && Tree.CutForcesCalculation();
  const int R = Tree.NRightEquations();
  const int nsubs = Tree.NSubsTree;
  int i = 0, d = 0;
  for (int j = 1; j <= nb; ++j) {
    GijInfRec& info = Tree.GijInfo[size_t(j - 1)];
    info.idepend = 0;
    const int rows = info.ncons;
    for (int l = 1; l <= rows; ++l) {
      const int p = l - info.idepend;
      TIntPoint& piv = info.index[size_t(p - 1)];
      // The pivot: the first subsystem in search order whose entries exceed
      // every earlier one and the threshold.
      double mu = 0;
      bool found = false;
      for (int k = 1; k <= nsubs && !found; ++k) {
        const int s = info.IndSubs[size_t(k - 1)];
        piv.x = s;
        if (MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)]) {
          const int n = SizeOf(Tree, s);
          for (int c = 1; c <= n; ++c) {
            const double a = std::fabs(g[p][c]);
            if (a > mu && Eligible(Tree, s, c)) {
              mu = a;
              piv.y = c;
            }
          }
        }
        found = mu > PivotThreshold;
      }
      if (found) {
        const int s = piv.x, c = piv.y;
        double rho = 1 / Tree.GMatr[size_t(j - 1)][size_t(s - 1)][p][c];
        ++i;
        if (useT)
          for (int x = 1; x <= nt - d; ++x) T[i][x] *= rho;
        int r = 0;
        for (int q = AllBlocks ? 1 : j; q <= nb; ++q) {
          const int qrows = Tree.GijInfo[size_t(q - 1)].ncons;
          const MatrRPtr gqs = Tree.GMatr[size_t(q - 1)][size_t(s - 1)];
          for (int n = 1; n <= qrows; ++n) {
            ++r;
            if (!gqs) continue;
            const double o = gqs[n][c];
            if (o == 0) continue;
            const bool pivotRow = q == j && n == p;
            const double phi = rho * o;
            if (useT && r != i)
              for (int x = 1; x <= nt - d; ++x) T[r][x] -= T[i][x] * o;
            for (int s2 = 1; s2 <= nsubs; ++s2) {
              const MatrRPtr gj = Tree.GMatr[size_t(j - 1)][size_t(s2 - 1)];
              if (!gj) continue;
              VectRPtr pi = gj[p];
              const int n2 = SizeOf(Tree, s2);
              if (pivotRow) {
                for (int x = 1; x <= n2; ++x) pi[x] *= rho;
                continue;
              }
              MatrRPtr target;
              for (int x = 1; x <= n2; ++x) {
                if (pi[x] == 0) continue;
                if (!target) target = Tree.ConstraintRows(q, s2);
                target[n][x] -= phi * pi[x];
              }
            }
            if (pivotRow) {
              for (int m = 1; m <= R; ++m) Tree.CVect[size_t(j - 1)][m][p] *= rho;
              // The pivot row is normalised from here on.
              rho = 1;
            } else {
              for (int m = 1; m <= R; ++m)
                Tree.CVect[size_t(q - 1)][m][n] -= Tree.CVect[size_t(j - 1)][m][p] * phi;
            }
          }
        }
      } else {
        // A dependent equation: it goes to the end of the block.
        const int e = info.ncons - info.idepend;
        if (useT) {
          std::swap(T[i + 1], T[nt - d]);
          for (int x = 1; x <= nt - d; ++x) std::swap(T[x][i + 1], T[x][nt - d]);
        }
        std::swap(info.frcindx[size_t(p - 1)], info.frcindx[size_t(e - 1)]);
        for (int k = 1; k <= nsubs; ++k) {
          const int s = info.IndSubs[size_t(k - 1)];
          if (MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)]) std::swap(g[p], g[e]);
        }
        for (int m = 1; m <= R; ++m) std::swap(Tree.CVect[size_t(j - 1)][m][p], Tree.CVect[size_t(j - 1)][m][e]);
        ++info.idepend;
        ++d;
      }
    }
    info.ncons -= info.idepend;
  }
}

}  // namespace zq::sim
