#include "sim/integration/eom/TreeConstraintElimination.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

using namespace numerics;

namespace {

constexpr double PivotThreshold = 1e-5;

int SizeOf(const TTreeInfo& Tree, int s) {
  const TSimSubsystem* ss = Tree.Subsystem(s);
  return ss ? ss->SizeCount() : 0;
}

bool Eligible(const TTreeInfo& Tree, int s, int c) {
  const TSimSubsystem* ss = Tree.Subsystem(s);
  return !(ss && ss->IndxG && ss->IndxG[c] == 1);
}

// Brings T from the order of the equations as first built into the order of
// the result: the kept equations block by block (row and column offset + k
// for equation k of a block), then the dependent ones.
void OrderTransform(TTreeInfo& Tree, MatrRPtr T, int nb, int nt, const std::vector<int>& Base) {
  std::vector<int> order;
  order.reserve(size_t(nt));
  for (int q = 1; q <= nb; ++q) {
    const GijInfRec& info = Tree.GijInfo[size_t(q - 1)];
    for (int k = 1; k <= info.ncons; ++k) order.push_back(Base[size_t(q)] + info.frcindx[size_t(k - 1)]);
  }
  for (int q = 1; q <= nb; ++q) {
    const GijInfRec& info = Tree.GijInfo[size_t(q - 1)];
    for (int k = info.ncons + 1; k <= info.ncons + info.idepend; ++k)
      order.push_back(Base[size_t(q)] + info.frcindx[size_t(k - 1)]);
  }
  std::vector<double> copy(size_t(nt) * size_t(nt));
  for (int r = 1; r <= nt; ++r)
    for (int c = 1; c <= nt; ++c) copy[size_t(r - 1) * size_t(nt) + size_t(c - 1)] = T[r][c];
  for (int r = 1; r <= nt && size_t(r) <= order.size(); ++r)
    for (int c = 1; c <= nt && size_t(c) <= order.size(); ++c)
      T[r][c] = copy[size_t(order[size_t(r - 1)] - 1) * size_t(nt) + size_t(order[size_t(c - 1)] - 1)];
}

}  // namespace

namespace {

// The pivot rules of a row: the first subsystem in search order whose
// entries exceed every earlier one and the threshold, or the largest
// eligible entry over all of the block's subsystems.
enum class TPivotRule { FirstSubsystem, Largest };

// Which subsystems carry rows of which block: per block the tree positions
// with rows, in the block's search order (IndSubs), and per subsystem the
// blocks with rows over it, ascending. Built in one pass over the block
// table and kept up to date as fill-in creates rows, so that the
// elimination visits only the subsystems and blocks a pivot touches.
struct TBlockIncidence {
  std::vector<std::vector<int>> Subsystems;  // [block - 1]: positions in search order
  std::vector<std::vector<int>> Blocks;      // [position - 1]: blocks, ascending
  // [block - 1]: where the ascending tail of the search order starts. The
  // blocks the tree builds list their one or two own subsystems first and
  // the others ascending, so a position's place follows from its number.
  std::vector<size_t> TailStart;

  TBlockIncidence(const TTreeInfo& Tree, int nb)
      : Subsystems(size_t(nb)), Blocks(size_t(Tree.NSubsTree)), TailStart(size_t(nb), 0) {
    for (int b = 1; b <= nb; ++b) {
      const GijInfRec& info = Tree.GijInfo[size_t(b - 1)];
      const std::vector<MatrRPtr>& rows = Tree.GMatr[size_t(b - 1)];
      for (const int32_t s : info.IndSubs)
        if (s >= 1 && s <= Tree.NSubsTree && rows[size_t(s - 1)]) {
          Subsystems[size_t(b - 1)].push_back(s);
          Blocks[size_t(s - 1)].push_back(b);
        }
      size_t h = info.IndSubs.size();
      while (h > 1 && info.IndSubs[h - 2] < info.IndSubs[h - 1]) --h;
      TailStart[size_t(b - 1)] = h == 0 ? 0 : h - 1;
    }
  }

  // The place of position x in the search order of block q.
  static size_t Place(const std::vector<int32_t>& Order, size_t Tail, int x) {
    if (Tail <= 2) {
      for (size_t k = 0; k < Tail; ++k)
        if (Order[k] == x) return k;
      return Tail + size_t(x);
    }
    return size_t(std::find(Order.begin(), Order.end(), x) - Order.begin());
  }

  // Block q has just received rows over position s.
  void Add(const TTreeInfo& Tree, int q, int s) {
    std::vector<int>& blocks = Blocks[size_t(s - 1)];
    blocks.insert(std::lower_bound(blocks.begin(), blocks.end(), q), q);
    const std::vector<int32_t>& order = Tree.GijInfo[size_t(q - 1)].IndSubs;
    const size_t tail = TailStart[size_t(q - 1)];
    std::vector<int>& subs = Subsystems[size_t(q - 1)];
    const size_t r = Place(order, tail, s);
    auto at = subs.begin();
    while (at != subs.end() && Place(order, tail, *at) < r) ++at;
    subs.insert(at, s);
  }
};

void Eliminate(TTreeInfo& Tree, MatrRPtr T, int nb, int nt, bool AllBlocks, TPivotRule Rule) {
  const bool useT = T && Tree.CutForcesCalculation() && nt > 0;
  const int R = Tree.NRightEquations();
  TBlockIncidence touched(Tree, nb);
  // While eliminating, a row of T belongs to an equation as first built:
  // equation k of block q is row Base[q] + k (and column likewise). The rows
  // of a block are exchanged only together with their frcindx entries, so
  // Base[q] + frcindx[n] is always the equation that stands in row n.
  std::vector<int> Base(size_t(nb) + 1, 0);
  for (int q = 2; q <= nb; ++q) Base[size_t(q)] = Base[size_t(q - 1)] + Tree.GijInfo[size_t(q - 2)].ncons;
  auto Equation = [&](int q, int n) { return Base[size_t(q)] + Tree.GijInfo[size_t(q - 1)].frcindx[size_t(n - 1)]; };
  for (int j = 1; j <= nb; ++j) {
    GijInfRec& info = Tree.GijInfo[size_t(j - 1)];
    const std::vector<int>& own = touched.Subsystems[size_t(j - 1)];
    info.idepend = 0;
    const int rows = info.ncons;
    for (int l = 1; l <= rows; ++l) {
      const int p = l - info.idepend;
      TIntPoint& piv = info.index[size_t(p - 1)];
      // The pivot: the first subsystem in search order whose entries exceed
      // every earlier one and the threshold (subsystems without rows have
      // nothing to offer), or the largest eligible entry.
      double mu = 0;
      bool found = false;
      for (size_t k = 0; k < own.size() && !found; ++k) {
        const int s = own[k];
        const MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)];
        const int n = SizeOf(Tree, s);
        for (int c = 1; c <= n; ++c) {
          const double a = std::fabs(g[p][c]);
          if (a > mu && Eligible(Tree, s, c)) {
            mu = a;
            piv.x = s;
            piv.y = c;
          }
        }
        if (Rule == TPivotRule::FirstSubsystem) found = mu > PivotThreshold;
      }
      if (Rule == TPivotRule::Largest) found = mu > PivotThreshold;
      // A row without a pivot names the last subsystem searched.
      if (!found && Rule == TPivotRule::FirstSubsystem && !info.IndSubs.empty()) piv.x = info.IndSubs.back();
      if (found) {
        const int s = piv.x, c = piv.y;
        double rho = 1 / Tree.GMatr[size_t(j - 1)][size_t(s - 1)][p][c];
        const int pivotEquation = useT ? Equation(j, p) : 0;
        if (useT)
          for (int x = 1; x <= nt; ++x) T[pivotEquation][x] *= rho;
        // The blocks with rows over the pivot's subsystem; fill-in adds
        // blocks only to the lists of other subsystems.
        const std::vector<int>& blocks = touched.Blocks[size_t(s - 1)];
        const int first = AllBlocks ? 1 : j;
        for (auto it = std::lower_bound(blocks.begin(), blocks.end(), first); it != blocks.end(); ++it) {
          const int q = *it;
          const int qrows = Tree.GijInfo[size_t(q - 1)].ncons;
          const MatrRPtr gqs = Tree.GMatr[size_t(q - 1)][size_t(s - 1)];
          for (int n = 1; n <= qrows; ++n) {
            const double o = gqs[n][c];
            if (o == 0) continue;
            const bool pivotRow = q == j && n == p;
            const double phi = rho * o;
            if (useT && !pivotRow) {
              const int target = Equation(q, n);
              for (int x = 1; x <= nt; ++x) T[target][x] -= T[pivotEquation][x] * o;
            }
            for (const int s2 : own) {
              VectRPtr pi = Tree.GMatr[size_t(j - 1)][size_t(s2 - 1)][p];
              const int n2 = SizeOf(Tree, s2);
              if (pivotRow) {
                for (int x = 1; x <= n2; ++x) pi[x] *= rho;
                continue;
              }
              MatrRPtr target;
              for (int x = 1; x <= n2; ++x) {
                if (pi[x] == 0) continue;
                if (!target) {
                  const bool fill = !Tree.GMatr[size_t(q - 1)][size_t(s2 - 1)];
                  target = Tree.ConstraintRows(q, s2);
                  if (fill) touched.Add(Tree, q, s2);
                }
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
        std::swap(info.frcindx[size_t(p - 1)], info.frcindx[size_t(e - 1)]);
        for (const int s : own) {
          MatrRPtr g = Tree.GMatr[size_t(j - 1)][size_t(s - 1)];
          std::swap(g[p], g[e]);
        }
        for (int m = 1; m <= R; ++m) std::swap(Tree.CVect[size_t(j - 1)][m][p], Tree.CVect[size_t(j - 1)][m][e]);
        ++info.idepend;
      }
    }
    info.ncons -= info.idepend;
  }
  if (useT) OrderTransform(Tree, T, nb, nt, Base);
}

}  // namespace

void EliminateTreeConstraints(TTreeInfo& Tree, MatrRPtr T, int nb, int nt, bool AllBlocks) {
  Eliminate(Tree, T, nb, nt, AllBlocks, TPivotRule::FirstSubsystem);
}

void EliminateTreeConstraintsForCorrection(TTreeInfo& Tree, int nb) {
  Eliminate(Tree, MatrRPtr(), nb, 0, false, TPivotRule::Largest);
}

void BackSubstituteDependentCorrections(TTreeInfo& Tree, int nb) {
  const int R = Tree.NRightEquations();
  const int nsubs = Tree.NSubsTree;
  struct TPart {
    int s;
    MatrRPtr g;
    TSimSubsystem* ss;
  };
  std::vector<TPart> parts;
  for (int b = nb; b >= 1; --b) {
    const GijInfRec& info = Tree.GijInfo[size_t(b - 1)];
    if (info.ncons <= 0) continue;
    // The subsystems the block's rows touch.
    parts.clear();
    for (int s = 1; s <= nsubs; ++s)
      if (const MatrRPtr g = Tree.GMatr[size_t(b - 1)][size_t(s - 1)])
        if (TSimSubsystem* ss = Tree.Subsystem(s)) parts.push_back({s, g, ss});
    for (int k = 1; k <= info.ncons; ++k) {
      const TIntPoint piv = info.index[size_t(k - 1)];
      TSimSubsystem* pivotSub = Tree.Subsystem(piv.x);
      if (!pivotSub) continue;
      for (int m = 1; m <= R; ++m) {
        double x = -Tree.CVect[size_t(b - 1)][m][k];
        for (const TPart& part : parts) {
          const VectRPtr dx = part.ss->IntegrSet.dx[m];
          const VectRPtr row = part.g[k];
          for (int c = 1; c <= part.ss->SizeCount(); ++c) {
            if (part.s == piv.x && c == piv.y) continue;
            const double e = row[c];
            if (e != 0) x -= e * dx[c];
          }
        }
        pivotSub->IntegrSet.dx[m][piv.y] = x;
      }
    }
  }
}

}  // namespace zq::sim
