// The range-space method for constrained trees (see RangeSpaceMethod.h).
//
// With M = L L^T (or L U) and the constraint rows g_i stacked in G:
//   z = L^-1 b,  y_i = L^-1 g_i  (w_i = U^-T g_i when unsymmetric),
//   B = G M^-1 G^T with B[i][n] = w_i . y_n,  c'_i = c_i + w_i . z,
//   B lambda = c',  x = U^-1 (z - sum_i y_i lambda_i),
// so that M x = b - G^T lambda and G x = -c. The constraint rows stay sparse:
// each keeps its first and last nonzero row and the list of its nonzero rows,
// and every product runs over that list.

#include "sim/integration/eom/RangeSpaceMethod.h"

#include <algorithm>
#include <cmath>

#include "numerics/DoHolets.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/CutJointReactions.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMotionSolver.h"

namespace zq::sim {

using namespace numerics;

bool ConstraintsSingular = false;
bool MassMatrixSingular = false;

namespace {

constexpr double PivotEps = 1e-12;

double MillisecondsSince(int64_t Start) {
  if (PerformanceFrequency <= 0) return 0;
  return double(PerformanceCounter() - Start) * 1000.0 / double(PerformanceFrequency);
}

// Total number of constraint equations of blocks 1..nb.
int ConstraintEquations(const TTreeInfo& Tree, int nb) {
  int n = 0;
  for (int b = 1; b <= nb; ++b) n += Tree.GijInfo[size_t(b - 1)].ncons;
  return n;
}

// (Re)allocates the work arrays when the number of equations changed, then
// clears what every call starts from.
void PrepareWorkArrays(TTreeInfo& Tree, int nc, bool Symmetric) {
  TRangeSpaceArrays& w = Tree.RangeSpace;
  const size_t n = size_t(std::max(Tree.GSize, 0));
  const bool resized = w.GNCons != nc || (!w.GConsLeft.empty() && w.GConsLeft[0].size() != n);
  if (resized || w.Builds == 0) {
    const int builds = w.Builds + 1;
    // The record of the weakest constraint outlives a new size.
    const double weakest = w.WeakestPivot;
    const int weakestRow = w.WeakestRow;
    const TSimCutJoint* weakestJoint = w.WeakestJoint;
    w = TRangeSpaceArrays{};
    w.Builds = builds;
    w.WeakestPivot = weakest;
    w.WeakestRow = weakestRow;
    w.WeakestJoint = weakestJoint;
    w.GNCons = nc;
    const size_t c = size_t(nc);
    w.GConsLeft.assign(c, std::vector<double>(n, 0.0));
    w.GConsRight.assign(c, std::vector<double>(n, 0.0));
    w.GConsNullLeft.assign(c, {});
    w.GConsNullRight.assign(c, {});
    for (size_t i = 0; i < c; ++i) {
      w.GConsNullLeft[i].reserve(n);
      w.GConsNullRight[i].reserve(n);
    }
    w.GBMatr.assign(c, std::vector<double>(c, 0.0));
    w.GBRows.resize(c);
    for (size_t i = 0; i < c; ++i) w.GBRows[i] = VectRPtr(w.GBMatr[i].data());
    for (auto* v : {&w.lLeftIndex, &w.lRightIndex, &w.rLeftIndex, &w.rRightIndex, &w.BLeftIndex, &w.BRightIndex})
      v->assign(c, 0);
    for (auto& v : w.GCVect) v.assign(c, 0.0);
  }
  // The vectors are cleared where the previous call left nonzero entries.
  auto clear = [](std::vector<double>& v, std::vector<int32_t>& nz) {
    for (int32_t r : nz) v[size_t(r - 1)] = 0;
    nz.clear();
  };
  for (size_t i = 0; i < size_t(nc); ++i) {
    clear(w.GConsLeft[i], w.GConsNullLeft[i]);
    w.lLeftIndex[i] = 0;
    w.lRightIndex[i] = Tree.GSize;
    if (!Symmetric) {
      clear(w.GConsRight[i], w.GConsNullRight[i]);
      w.rLeftIndex[i] = 0;
      w.rRightIndex[i] = Tree.GSize;
    }
  }
}

// One constraint row through a triangular factor held in GMassMatrix:
//   v := g[r] - sum_J T(r, J) y[J],  y[r] := v (/ T(r, r) when Divide),
// with T(r, J) = M[r][J], or M[J][r] when Transposed, over J from
// max(o + 1, Starts[r], first) to the last nonzero row so far. Ends[J] is
// the last row whose start reaches J: past it and past the row's entries
// every further v is 0 and the pass stops.
struct TRowPass {
  TTreeInfo& Tree;
  const int32_t* Starts;
  const int32_t* Ends;
  bool Transposed, Divide;

  void Run(int b, int k, std::vector<double>& y, std::vector<int32_t>& nz, int32_t& First, int32_t& Last) const {
    const TBlockRows& blk = Tree.GMatr[size_t(b - 1)];
    int s0 = 0, sLast = 0;
    for (const TBlockRows::TEntry& e : blk)
      if (e.s <= Tree.NSubsTree) {
        if (!s0) s0 = e.s;
        sLast = e.s;
      }
    First = 0;
    Last = Tree.GSize;
    if (!s0) return;  // no entry in any subsystem: a zero row
    const MatrRPtr M = Tree.GMassMatrix;
    const int o = Tree.Subsystem(s0)->SizeShift;
    const int gEnd = Tree.Subsystem(sLast)->SizeShift + Tree.Subsystem(sLast)->SizeCount();
    int last = 0, reach = 0;
    for (int s = s0; s <= Tree.NSubsTree; ++s) {
      const TSimSubsystem& ss = *Tree.Subsystem(s);
      const MatrRPtr g = blk[size_t(s - 1)];
      for (int j = 1; j <= ss.SizeCount(); ++j) {
        const int r = ss.SizeShift + j;
        if (r > gEnd && r > reach) {
          if (last) Last = last;
          return;
        }
        double v = g ? g[k][j] : 0.0;
        if (last) {
          const int lo = std::max({o + 1, int(Starts[r - 1]), int(First)});
          if (Transposed) {
            for (int J = lo; J <= last; ++J) v -= M[J][r] * y[size_t(J - 1)];
          } else {
            const VectRPtr row = M[r];
            for (int J = lo; J <= last; ++J) v -= row[J] * y[size_t(J - 1)];
          }
        }
        if (v == 0) continue;
        if (Divide && std::fabs(M[r][r]) > PivotEps) v /= M[r][r];
        y[size_t(r - 1)] = v;
        nz.push_back(r);
        if (!First) First = r;
        last = r;
        reach = std::max(reach, int(Ends[r - 1]));
      }
    }
    if (last) Last = last;
  }
};

// Passes every constraint row (blocks 1..nb, equations in order) through
// the factor.
void PassConstraintRows(const TRowPass& Pass, int nb, std::vector<std::vector<double>>& Rows,
                        std::vector<std::vector<int32_t>>& Lists, std::vector<int32_t>& First,
                        std::vector<int32_t>& Last) {
  size_t i = 0;
  for (int b = 1; b <= nb; ++b)
    for (int k = 1; k <= Pass.Tree.GijInfo[size_t(b - 1)].ncons; ++k, ++i)
      Pass.Run(b, k, Rows[i], Lists[i], First[i], Last[i]);
}

// A row without a nonzero entry makes the constraints singular.
void CheckZeroRows(std::vector<int32_t>& First, const std::vector<int32_t>& Last) {
  for (size_t i = 0; i < First.size(); ++i)
    if (First[i] == 0) {
      SimulationErrorCode = 59;
      ConstraintsSingular = true;
      First[i] = Last[i];
    }
}

// Sum of a[J] * b[J] over the nonzero list of a, restricted to Lo..Hi.
double SparseDot(const std::vector<double>& a, const std::vector<int32_t>& nz, const std::vector<double>& b, int Lo,
                 int Hi) {
  double d = 0;
  for (int32_t J : nz) {
    if (J > Hi) break;
    if (J >= Lo) d += a[size_t(J - 1)] * b[size_t(J - 1)];
  }
  return d;
}

class TRangeSpaceSolve {
 public:
  TRangeSpaceSolve(TTreeInfo& Tree, int itree, int nb)
      : fTree(Tree), fW(Tree.RangeSpace), fItree(itree), fNb(nb), fN(Tree.GSize), fR(Tree.NRightEquations()) {}

  void Symmetric();
  void Unsymmetric();

 private:
  VectRPtr Rhs(int m) const { return fTree.GBVect[m]; }
  double& C(int m, int i) { return fW.GCVect[size_t(m - 1)][size_t(i - 1)]; }
  // c_i,m of constraint i (1-based, blocks in order).
  void ConstraintRightHandSides(const std::vector<std::vector<double>>& W,
                                const std::vector<std::vector<int32_t>>& Lists);
  void Correct();
  // z_m := L^-1 b_m in place; L has a unit diagonal unless Divide.
  void ForwardRightHandSides(bool Divide);
  Vec3RPtr Multipliers() {
    Vec3RPtr v{};
    for (int m = 1; m <= 3; ++m) v[m] = VectRPtr(fW.GCVect[size_t(m - 1)].data());
    return v;
  }
  const int32_t* Ptr(const VectIPtr& p) const { return p.data(); }

  TTreeInfo& fTree;
  TRangeSpaceArrays& fW;
  int fItree, fNb, fN, fR;
};

void TRangeSpaceSolve::ConstraintRightHandSides(const std::vector<std::vector<double>>& W,
                                                const std::vector<std::vector<int32_t>>& Lists) {
  int i = 0;
  for (int b = 1; b <= fNb; ++b)
    for (int k = 1; k <= fTree.GijInfo[size_t(b - 1)].ncons; ++k) {
      ++i;
      for (int m = 1; m <= fR; ++m) {
        double c = fTree.CVect[size_t(b - 1)][m][k];
        const VectRPtr z = Rhs(m);
        for (int32_t J : Lists[size_t(i - 1)]) c += W[size_t(i - 1)][size_t(J - 1)] * z[J];
        C(m, i) = c;
      }
    }
}

void TRangeSpaceSolve::ForwardRightHandSides(bool Divide) {
  const MatrRPtr L = fTree.GMassMatrix;
  for (int m = 1; m <= fR; ++m) {
    const VectRPtr z = Rhs(m);
    for (int r = 1; r <= fN; ++r) {
      const VectRPtr row = L[r];
      double v = z[r];
      for (int J = fTree.GMassHor[r]; J < r; ++J) v -= row[J] * z[J];
      z[r] = Divide && std::fabs(row[r]) > PivotEps ? v / row[r] : v;
    }
  }
}

// z_m -= sum_i y_i lambda_m[i].
void TRangeSpaceSolve::Correct() {
  for (int i = 1; i <= fW.GNCons; ++i) {
    const std::vector<double>& y = fW.GConsLeft[size_t(i - 1)];
    for (int m = 1; m <= fR; ++m) {
      const double l = C(m, i);
      if (l == 0) continue;
      const VectRPtr z = Rhs(m);
      for (int32_t J : fW.GConsNullLeft[size_t(i - 1)]) z[J] -= y[size_t(J - 1)] * l;
    }
  }
}

void TRangeSpaceSolve::Symmetric() {
  const MatrRPtr L = fTree.GMassMatrix;
  const int nc = fW.GNCons;
  int status = 0;
  ProfileColumnEnds(fN, fTree.GMassHor, fTree.GMassVert);
  ProfileCholeskyDecompose(L, fN, status, fTree.GMassHor, fTree.GMassVert);
  if (status != 0) MassMatrixSingular = true;
  if (status != 0 && !DecompositionFailed) {
    SimulationErrorCode = 58;
    DecompositionFailed = true;
  }
  // Constraint rows through L.
  const TRowPass pass{fTree, Ptr(fTree.GMassHor), Ptr(fTree.GMassVert), false, true};
  PassConstraintRows(pass, fNb, fW.GConsLeft, fW.GConsNullLeft, fW.lLeftIndex, fW.lRightIndex);
  CheckZeroRows(fW.lLeftIndex, fW.lRightIndex);
  ForwardRightHandSides(true);
  ConstraintRightHandSides(fW.GConsLeft, fW.GConsNullLeft);
  // The lower triangle of B where the ranges overlap.
  for (int i = 1; i <= nc; ++i) {
    std::vector<double>& bi = fW.GBMatr[size_t(i - 1)];
    std::fill(bi.begin(), bi.begin() + i, 0.0);
    int32_t& left = fW.BLeftIndex[size_t(i - 1)];
    left = 0;
    const int li = fW.lLeftIndex[size_t(i - 1)], ri = fW.lRightIndex[size_t(i - 1)];
    for (int n = 1; n <= i; ++n) {
      const int ln = fW.lLeftIndex[size_t(n - 1)], rn = fW.lRightIndex[size_t(n - 1)];
      if (ln > ri || rn < li) continue;
      const double d = SparseDot(fW.GConsLeft[size_t(i - 1)], fW.GConsNullLeft[size_t(i - 1)],
                                 fW.GConsLeft[size_t(n - 1)], ln, rn);
      if (d == 0) continue;
      bi[size_t(n - 1)] = d;
      if (!left) left = n;
    }
  }
  if (!ConstraintsSingular) {
    // A row without entries (never after the zero-row check) starts at its
    // diagonal for the solver.
    for (int i = 1; i <= nc; ++i)
      if (!fW.BLeftIndex[size_t(i - 1)]) fW.BLeftIndex[size_t(i - 1)] = i;
    double largest = 0;
    for (int i = 1; i <= nc; ++i) largest = std::max(largest, fW.GBMatr[size_t(i - 1)][size_t(i - 1)]);
    int bs = 0;
    ProfileCholeskySolveMulti(MatrRPtr(fW.GBRows.data()), Multipliers(), nc, fR, bs, VectIPtr(fW.BLeftIndex.data()),
                              VectIPtr(fW.BRightIndex.data()), true, false);
    if (bs != 0) {
      SimulationErrorCode = 59;
      DecompositionFailed = true;
    } else if (largest > 0) {
      for (int i = 1; i <= nc; ++i) {
        const double l = fW.GBMatr[size_t(i - 1)][size_t(i - 1)];
        const double ratio = l * l / largest;
        if (ratio < fW.WeakestPivot) {
          fW.WeakestPivot = ratio;
          fW.WeakestRow = i;
        }
      }
    }
  }
  Correct();
  // Back substitution with L^T.
  for (int m = 1; m <= fR; ++m) {
    const VectRPtr x = Rhs(m);
    for (int r = fN; r >= 1; --r) {
      double v = x[r];
      for (int J = r + 1; J <= fTree.GMassVert[r]; ++J)
        if (fTree.GMassHor[J] <= r) v -= L[J][r] * x[J];
      x[r] = std::fabs(L[r][r]) > PivotEps ? v / L[r][r] : v;
    }
  }
}

void TRangeSpaceSolve::Unsymmetric() {
  const MatrRPtr M = fTree.GMassMatrix;
  const int nc = fW.GNCons;
  // Row starts of L and column starts of U.
  RowProfileStarts(M, fN, fTree.GMassHor);
  for (int c = 1; c <= fN; ++c) {
    int first = c;
    for (int n = 1; n < c; ++n)
      if (M[n][c] != 0) {
        first = n;
        break;
      }
    fTree.GMassVert[c] = first;
  }
  int status = 0;
  ProfileLUDecompose(M, fN, status, fTree.GMassHor, fTree.GMassVert);
  if (status != 0 && !DecompositionFailed) {
    SimulationErrorCode = 58;
    DecompositionFailed = true;
  }
  SolveConstraintRowsLU(fTree, fNb, true, fW.GConsLeft, fW.lLeftIndex, fW.lRightIndex, Ptr(fTree.GMassHor));
  SolveConstraintRowsLU(fTree, fNb, false, fW.GConsRight, fW.rLeftIndex, fW.rRightIndex, Ptr(fTree.GMassVert));
  CheckZeroRows(fW.lLeftIndex, fW.lRightIndex);
  CheckZeroRows(fW.rLeftIndex, fW.rRightIndex);
  for (int i = 0; i < nc; ++i) {
    for (auto [v, nz] : {std::pair{&fW.GConsLeft[size_t(i)], &fW.GConsNullLeft[size_t(i)]},
                         std::pair{&fW.GConsRight[size_t(i)], &fW.GConsNullRight[size_t(i)]}}) {
      nz->clear();
      for (int r = 1; r <= fN; ++r)
        if ((*v)[size_t(r - 1)] != 0) nz->push_back(r);
    }
  }
  ForwardRightHandSides(false);
  ConstraintRightHandSides(fW.GConsRight, fW.GConsNullRight);
  // Full rows of B where the ranges overlap.
  for (int i = 1; i <= nc; ++i) {
    std::vector<double>& bi = fW.GBMatr[size_t(i - 1)];
    std::fill(bi.begin(), bi.end(), 0.0);
    int32_t& left = fW.BLeftIndex[size_t(i - 1)];
    left = 0;
    const int li = fW.rLeftIndex[size_t(i - 1)], ri = fW.rRightIndex[size_t(i - 1)];
    for (int n = 1; n <= nc; ++n) {
      const int ln = fW.lLeftIndex[size_t(n - 1)], rn = fW.lRightIndex[size_t(n - 1)];
      if (ri < ln || rn < li) continue;
      const double d = SparseDot(fW.GConsRight[size_t(i - 1)], fW.GConsNullRight[size_t(i - 1)],
                                 fW.GConsLeft[size_t(n - 1)], 1, fN);
      if (d == 0) continue;
      bi[size_t(n - 1)] = d;
      if (!left) left = n;
    }
  }
  if (ConstraintsSingular) return;  // GBVect keeps z
  std::vector<int32_t> colStarts(size_t(nc), 0);
  int bs = 0;
  ProfileLUSolve(MatrRPtr(fW.GBRows.data()), Multipliers(), nc, fR, bs, VectIPtr(fW.BLeftIndex.data()),
                 VectIPtr(colStarts.data()), VectIPtr(), true, true);
  if (bs != 0) {
    SimulationErrorCode = 59;
    ConstraintsSingular = true;
  }
  Correct();
  // Back substitution with U over each row's last nonzero column.
  std::vector<int32_t> rowEnds(size_t(fN), 0);
  for (int r = 1; r <= fN; ++r) {
    int e = r;
    for (int n = fN; n > r; --n)
      if (M[r][n] != 0) {
        e = n;
        break;
      }
    rowEnds[size_t(r - 1)] = e;
  }
  for (int m = 1; m <= fR; ++m) {
    const VectRPtr x = Rhs(m);
    for (int r = fN; r >= 1; --r) {
      const VectRPtr row = M[r];
      double v = x[r];
      for (int J = r + 1; J <= rowEnds[size_t(r - 1)]; ++J) v -= row[J] * x[J];
      x[r] = v / row[r];
    }
  }
}

}  // namespace

void SolveConstraintRowsLU(TTreeInfo& Tree, int nb, bool Lower, std::vector<std::vector<double>>& Rows,
                           std::vector<int32_t>& First, std::vector<int32_t>& Last, const int32_t* Starts) {
  // Column ends of the factor's profile for the early stop of each pass.
  std::vector<int32_t> ends(size_t(Tree.GSize), 0);
  std::vector<int32_t> starts(Starts, Starts + Tree.GSize);
  ProfileColumnEnds(Tree.GSize, VectIPtr(starts.data()), VectIPtr(ends.data()));
  std::vector<std::vector<int32_t>> lists(Rows.size());
  const TRowPass pass{Tree, Starts, ends.data(), !Lower, !Lower};
  PassConstraintRows(pass, nb, Rows, lists, First, Last);
}

void SolveTreeMotionRSM(int itree, double h) {
  if (!TreeList || itree < 1 || itree > TreeList->Count()) return;
  TTreeInfo& tree = *TreeList->Get(itree - 1);
  TTreeEquationServices& sv = TreeEquationServices;

  // Entry.
  if (tree.NTreeConstraintBlocks(true) == 0) {
    SolveTreeMotionNSM(itree, h);
    return;
  }
  ConstraintsSingular = false;
  DecompositionFailed = false;
  // The matrix is assembled and factorised at every call: a decomposition
  // kept by an unconstrained solve does not serve here.
  if (tree.KeepDecomposition) DropTreeDecomposition(tree);
  if (IntegrationMethod == 0 || IntegrationMethod == 1) {
    tree.Set_GAlpha2(tree.Method() == 1 && IntegrationMethod == 0 ? h * h / 2 : h * h);
    tree.Set_GAlpha(h);
  }
  if (sv.PrepareTreeQuaternions) sv.PrepareTreeQuaternions(itree, true);
  tree.ClearForceArray();
  ++tree.NumberFunctionEvaluation;
  if (sv.EvaluateTreeEquations) sv.EvaluateTreeEquations(itree);
  if (SimulationErrorCode != 0) return;
  int nb = 0;
  if (sv.ComputeTreeConstraintNorms) sv.ComputeTreeConstraintNorms(nb, itree, true, true);
  nb = std::clamp(nb, 0, tree.ConstraintBlockCount());
  if (sv.AssembleTreeMassMatrix) sv.AssembleTreeMassMatrix(itree);
  if (sv.AssembleTreeRightHandSides) sv.AssembleTreeRightHandSides(itree);

  const int R = tree.NRightEquations();
  const bool symmetric = tree.SimmetricMassMatrix();
  if (tree.GSize > 0 && !tree.GMassMatrix) {
    SimulationErrorCode = 58;
    DecompositionFailed = true;
  } else {
    PrepareWorkArrays(tree, ConstraintEquations(tree, nb), symmetric);
    const int64_t start = PerformanceCounter();
    TRangeSpaceSolve solve(tree, itree, nb);
    const double weakest = tree.RangeSpace.WeakestPivot;
    if (symmetric)
      solve.Symmetric();
    else
      solve.Unsymmetric();
    // The cut joint of a new weakest constraint, while the blocks that say
    // where its equations stand are still there.
    if (tree.RangeSpace.WeakestPivot < weakest)
      tree.RangeSpace.WeakestJoint = CutJointOfConstraintRow(itree, tree.RangeSpace.WeakestRow);
    tree.itTEquationSolver = MillisecondsSince(start);
    // The matrix holds its factors now: the next assembly starts from zero.
    tree.MustMMClear = true;
  }

  // Both cases.
  for (int s = 1; s <= tree.NSubsTree; ++s) {
    TSimSubsystem* ss = tree.Subsystem(s);
    if (!ss) continue;
    for (int m = 1; m <= R; ++m)
      for (int i = 1; i <= ss->SizeCount(); ++i) ss->IntegrSet.dx[m][i] = tree.GBVect[m][ss->SizeShift + i];
  }
  // The cut joints read the multipliers through the tree's GCVect.
  for (int m = 1; m <= 3; ++m)
    tree.GCVect[m] = tree.RangeSpace.GCVect[size_t(m - 1)].empty()
                         ? numerics::VectRPtr()
                         : numerics::VectRPtr(tree.RangeSpace.GCVect[size_t(m - 1)].data());
  if (sv.ComputeCutForcesRSM) sv.ComputeCutForcesRSM(itree);
  for (int s = 1; s <= tree.NSubsTree; ++s) {
    TSimSubsystem* ss = tree.Subsystem(s);
    if (!ss) continue;
    for (int m = 1; m <= 3; ++m)
      for (int i = ss->SizeCount() + 1; i <= ss->VarCount(); ++i) ss->IntegrSet.dx[m][i] = 0;
  }
  tree.ComputeAuxiliary();
  if (sv.FreeTreeConstraints) sv.FreeTreeConstraints(itree, nb);
  if (sv.ExpandTreeQuaternions) sv.ExpandTreeQuaternions(itree);
}

}  // namespace zq::sim
