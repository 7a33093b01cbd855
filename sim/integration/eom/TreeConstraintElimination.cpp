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
// blocks with rows over it, ascending, each with the rows themselves. Built
// from the positions each block records (GMatr's Touched lists), so its cost
// follows the rows, not blocks times subsystems, and kept up to date as
// fill-in creates rows, so that the elimination visits only the subsystems
// and blocks a pivot touches.
struct TBlockIncidence {
  struct TPart {
    int s;  // tree position (in Blocks: the block)
    MatrRPtr g;
  };
  std::vector<std::vector<TPart>> Subsystems;  // [block - 1]: positions in search order
  std::vector<std::vector<TPart>> Blocks;      // [position - 1]: blocks, ascending

  TBlockIncidence(const TTreeInfo& Tree, int nb) : Subsystems(size_t(nb)), Blocks(size_t(Tree.NSubsTree)) {
    std::vector<std::pair<size_t, TPart>> placed;
    for (int b = 1; b <= nb; ++b) {
      const TSearchOrder& order = Tree.GijInfo[size_t(b - 1)].IndSubs;
      // Positions outside the search order are never searched.
      placed.clear();
      for (const TBlockRows::TEntry& e : Tree.GMatr[size_t(b - 1)].Touched()) {
        const size_t r = order.Place(e.s);
        if (r < order.size() && e.s <= Tree.NSubsTree) placed.push_back({r, TPart{e.s, e.Rows}});
      }
      std::sort(placed.begin(), placed.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
      std::vector<TPart>& subs = Subsystems[size_t(b - 1)];
      subs.reserve(placed.size());
      for (const auto& [r, part] : placed) {
        subs.push_back(part);
        Blocks[size_t(part.s - 1)].push_back(TPart{b, part.g});
      }
    }
  }

  // Block q has just received rows g over position s.
  void Add(const TTreeInfo& Tree, int q, int s, MatrRPtr g) {
    std::vector<TPart>& blocks = Blocks[size_t(s - 1)];
    blocks.insert(std::lower_bound(blocks.begin(), blocks.end(), q, [](const TPart& x, int v) { return x.s < v; }),
                  TPart{q, g});
    const TSearchOrder& order = Tree.GijInfo[size_t(q - 1)].IndSubs;
    std::vector<TPart>& subs = Subsystems[size_t(q - 1)];
    const size_t r = order.Place(s);
    auto at = subs.begin();
    while (at != subs.end() && order.Place(at->s) < r) ++at;
    subs.insert(at, TPart{s, g});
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
    const std::vector<TBlockIncidence::TPart>& own = touched.Subsystems[size_t(j - 1)];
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
        const int s = own[k].s;
        const MatrRPtr g = own[k].g;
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
        double rho = 1 / Tree.GMatr[size_t(j - 1)].Get(s)[p][c];
        const int pivotEquation = useT ? Equation(j, p) : 0;
        if (useT)
          for (int x = 1; x <= nt; ++x) T[pivotEquation][x] *= rho;
        // The blocks with rows over the pivot's subsystem; fill-in adds
        // blocks only to the lists of other subsystems.
        const std::vector<TBlockIncidence::TPart>& blocks = touched.Blocks[size_t(s - 1)];
        const int first = AllBlocks ? 1 : j;
        auto from = std::lower_bound(blocks.begin(), blocks.end(), first,
                                     [](const TBlockIncidence::TPart& x, int v) { return x.s < v; });
        for (auto it = from; it != blocks.end(); ++it) {
          const int q = it->s;
          const int qrows = Tree.GijInfo[size_t(q - 1)].ncons;
          const MatrRPtr gqs = it->g;
          for (int n = 1; n <= qrows; ++n) {
            const double o = gqs[n][c];
            if (o == 0) continue;
            const bool pivotRow = q == j && n == p;
            const double phi = rho * o;
            if (useT && !pivotRow) {
              const int target = Equation(q, n);
              for (int x = 1; x <= nt; ++x) T[target][x] -= T[pivotEquation][x] * o;
            }
            for (const TBlockIncidence::TPart& part : own) {
              const int s2 = part.s;
              VectRPtr pi = part.g[p];
              const int n2 = SizeOf(Tree, s2);
              if (pivotRow) {
                for (int x = 1; x <= n2; ++x) pi[x] *= rho;
                continue;
              }
              MatrRPtr target;
              for (int x = 1; x <= n2; ++x) {
                if (pi[x] == 0) continue;
                if (!target) {
                  const bool fill = !Tree.GMatr[size_t(q - 1)].Get(s2);
                  target = Tree.ConstraintRows(q, s2);
                  if (fill) touched.Add(Tree, q, s2, target);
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
        for (const TBlockIncidence::TPart& part : own) std::swap(part.g[p], part.g[e]);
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
    // The subsystems the block's rows touch, ascending.
    parts.clear();
    for (const TBlockRows::TEntry& e : Tree.GMatr[size_t(b - 1)].Touched())
      if (e.s <= nsubs)
        if (TSimSubsystem* ss = Tree.Subsystem(e.s)) parts.push_back({e.s, e.Rows, ss});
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
