// The constrained branch of the equations-of-motion solver: the null-space
// method. One dependent coordinate per independent constraint equation is
// eliminated, the reduced matrix N^T M N over the independent coordinates is
// formed and solved for every right-hand side, and the dependent
// coordinates follow from the eliminated equations. On request the
// constraint multipliers go to the cut-joint reactions.

#include <algorithm>
#include <vector>

#include "numerics/DoHolets.h"
#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/eom/TreeConstraintElimination.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMotionSolver.h"

namespace zq::sim {

using namespace numerics;

namespace {

// An independent coordinate or the pivot of a kept equation: tree-local
// subsystem s, local coordinate j, tree variable g; for a pivot also its
// block b and equation k.
struct TCoord {
  int s = 0, j = 0, g = 0, b = 0, k = 0;
};

// Owned row matrices of the call.
struct TRows {
  MatrRPtr M;
  int Rows = 0;
  ~TRows() { FreeRealMatrix(M, Rows); }
  void Alloc(int r, int c) {
    Rows = r;
    AllocRealMatrix(M, r, c);
  }
};

struct TVec {
  VectRPtr V;
  ~TVec() { FreeVec(V); }
};

class TNullSpaceSolve {
 public:
  TNullSpaceSolve(TTreeInfo& Tree, int itree) : fTree(Tree), fItree(itree) {}
  int Run();

 private:
  // Entry (a, b) of the tree matrix; outside the stored profile 0.
  double M(int a, int b) const {
    if (fSym && b > a) std::swap(a, b);
    if (b < fTree.GMassHor[a]) return 0;
    return fTree.GMassMatrix[a][b];
  }
  // Coefficient of independent coordinate p in kept equation e.
  double E(const TCoord& e, const TCoord& p) const {
    const MatrRPtr g = fTree.GMatr[size_t(e.b - 1)][size_t(p.s - 1)];
    return g ? g[e.k][p.j] : 0;
  }
  TSimSubsystem& Sub(int s) const { return *fTree.Subsystem(s); }
  VectRPtr RHS(int s, int m) const { return fTree.SBVect[size_t(s - 1)][m]; }

  void FormRightHandSides();
  // B[p][c] := X(g_p, c) - sum over kept equations k of E_k,p X(g_k, c): the
  // rows of N^T X for the matrix X that Read gives entry by entry.
  template <class TRead>
  void ProjectRows(TRows& B, TRead Read) const;
  void ReducedFromFactor(MatrRPtr A);
  void ReducedFromMatrix(MatrRPtr A);
  void Scatter();
  void CutForces(MatrRPtr T, VectRPtr Lambda, MatrRPtr MassCopy);

  TTreeInfo& fTree;
  int fItree;
  int fR = 1;
  int fN = 0;
  int fNb = 0;
  bool fSym = true;
  std::vector<TCoord> fJ;     // independent coordinates
  std::vector<TCoord> fEqs;   // kept equations with their pivots
};

void TNullSpaceSolve::FormRightHandSides() {
  for (int s = 1; s <= fTree.NSubsTree; ++s) {
    TSimSubsystem& ss = Sub(s);
    const int n = ss.SizeCount();
    const MatrRPtr ms = fTree.SMassMatrix[size_t(s - 1)];
    for (int i = 1; i <= n; ++i) {
      const double r = RHS(s, 2)[i];
      if (fR == 3) RHS(s, 3)[i] = -r;
      RHS(s, 1)[i] = -fTree._GAlpha2() * r;
      if (fR > 1) RHS(s, 2)[i] = -fTree._GAlpha() * r;
    }
    for (int m = 1; m <= fR; ++m) {
      const VectRPtr f = ss.IntegrSet.f_corr[m];
      for (int i = 1; i <= n; ++i) {
        double sum = 0;
        for (int j = ss.MassIndxHor[i]; j <= i; ++j) sum += ms[i][j] * f[j];
        for (int j = i + 1; j <= ss.MassIndxVert[i]; ++j)
          if (ss.MassIndxHor[j] <= i) sum += ms[j][i] * f[j];
        RHS(s, m)[i] += sum;
      }
    }
  }
}

template <class TRead>
void TNullSpaceSolve::ProjectRows(TRows& B, TRead Read) const {
  const int ng = int(fJ.size());
  B.Alloc(ng, fN);
  for (int p = 1; p <= ng; ++p) {
    const TCoord& cp = fJ[size_t(p - 1)];
    VectRPtr bp = B.M[p];
    for (int c = 1; c <= fN; ++c) bp[c] = Read(cp.g, c);
    for (const TCoord& e : fEqs) {
      const double ekp = E(e, cp);
      if (ekp == 0) continue;
      for (int c = 1; c <= fN; ++c) bp[c] -= ekp * Read(e.g, c);
    }
  }
}

void TNullSpaceSolve::ReducedFromFactor(MatrRPtr A) {
  int status = 0;
  CholeskyDecompose(fTree.GMassMatrix, fN, status, 1e-12);
  // An earlier failure keeps its report.
  if (status != 0 && !DecompositionFailed) {
    SimulationErrorCode = 58;
    DecompositionFailed = true;
  }
  const MatrRPtr L = fTree.GMassMatrix;
  const int ng = int(fJ.size());
  TRows B;
  ProjectRows(B, [L](int a, int c) { return c <= a ? L[a][c] : 0.0; });
  std::vector<int> nz;
  for (int p = 1; p <= ng; ++p) {
    nz.clear();
    for (int c = 1; c <= fN; ++c)
      if (B.M[p][c] != 0) nz.push_back(c);
    for (int q = p; q <= ng; ++q) {
      double sum = 0;
      for (int c : nz) sum += B.M[p][c] * B.M[q][c];
      A[q][p] = sum;
    }
  }
}

void TNullSpaceSolve::ReducedFromMatrix(MatrRPtr A) {
  const int ng = int(fJ.size());
  TRows B;
  ProjectRows(B, [this](int a, int c) { return M(a, c); });
  for (int p = 1; p <= ng; ++p) {
    const VectRPtr bp = B.M[p];
    for (int q = fSym ? p : 1; q <= ng; ++q) {
      const TCoord& cq = fJ[size_t(q - 1)];
      double a = bp[cq.g];
      for (const TCoord& e : fEqs) {
        const double ekq = E(e, cq);
        if (ekq != 0) a -= ekq * bp[e.g];
      }
      if (fSym)
        A[q][p] = a;
      else
        A[p][q] = a;
    }
  }
}

void TNullSpaceSolve::Scatter() {
  for (size_t p = 0; p < fJ.size(); ++p) {
    IntegrRec& set = Sub(fJ[p].s).IntegrSet;
    for (int m = 1; m <= fR; ++m) set.dx[m][fJ[p].j] = fTree.GBVect[m][int(p) + 1];
  }
  for (const TCoord& e : fEqs) {
    IntegrRec& set = Sub(e.s).IntegrSet;
    for (int m = 1; m <= fR; ++m) {
      double x = -fTree.CVect[size_t(e.b - 1)][m][e.k];
      for (size_t p = 0; p < fJ.size(); ++p) x -= E(e, fJ[p]) * fTree.GBVect[m][int(p) + 1];
      set.dx[m][e.j] = x;
    }
  }
}

void TNullSpaceSolve::CutForces(MatrRPtr T, VectRPtr Lambda, MatrRPtr MassCopy) {
  const int ntk = int(fEqs.size());
  auto copy = [&](int a, int b) { return b > a ? MassCopy[b][a] : MassCopy[a][b]; };
  TVec e;
  AllocVec(e.V, ntk);
  for (int p = 1; p <= ntk; ++p) {
    const TCoord& c = fEqs[size_t(p - 1)];
    TSimSubsystem& ss = Sub(c.s);
    double sum = 0;
    for (int i = 1; i <= ss.SizeCount(); ++i)
      sum += copy(ss.SizeShift + c.j, ss.SizeShift + i) * ss.IntegrSet.dx[fR][i];
    e.V[p] = sum - Lambda[p];
  }
  for (int c = 1; c <= ntk; ++c) {
    double sum = 0;
    for (int p = 1; p <= ntk; ++p) sum += T[p][c] * e.V[p];
    Lambda[c] = sum;
  }
  if (TreeEquationServices.ComputeCutForcesNSM)
    TreeEquationServices.ComputeCutForcesNSM(TCutForcesContext{fItree, Lambda, ntk, MassCopy});
}

int TNullSpaceSolve::Run() {
  TTreeEquationServices& sv = TreeEquationServices;
  // The matrix is assembled afresh: a factor kept from an unconstrained
  // solve does not serve here.
  if (fTree.KeepDecomposition) DropTreeDecomposition(fTree);
  if (sv.ComputeTreeConstraintNorms) sv.ComputeTreeConstraintNorms(fNb, fItree, true, true);
  if (sv.AssembleTreeMassMatrix) sv.AssembleTreeMassMatrix(fItree);
  if (fTree.GSize > 0 && !fTree.GMassMatrix) {
    SimulationErrorCode = 58;
    DecompositionFailed = true;
    return fNb;
  }
  const int nb = std::clamp(fNb, 0, fTree.ConstraintBlockCount());
  fR = fTree.NRightEquations();
  fN = fTree.GSize;
  fSym = fTree.SimmetricMassMatrix();
  const bool cut = fTree.CutForcesCalculation();

  int nt = 0;
  for (int b = 1; b <= nb; ++b) nt += fTree.GijInfo[size_t(b - 1)].ncons;
  TRows T;
  TVec lambda;
  if (cut) {
    T.Alloc(nt, nt);
    for (int i = 1; i <= nt; ++i) T.M[i][i] = 1;
    AllocVec(lambda.V, nt);
  }
  EliminateTreeConstraints(fTree, T.M, nb, nt, true);

  // Kept equations in block order and the independent coordinates.
  std::vector<char> dependent(size_t(fN) + 1, 0);
  for (int b = 1; b <= nb; ++b) {
    const GijInfRec& info = fTree.GijInfo[size_t(b - 1)];
    for (int k = 1; k <= info.ncons; ++k) {
      const TIntPoint piv = info.index[size_t(k - 1)];
      const int g = Sub(piv.x).SizeShift + piv.y;
      fEqs.push_back({piv.x, piv.y, g, b, k});
      dependent[size_t(g)] = 1;
    }
  }
  const int ntk = int(fEqs.size());
  fTree.SizeGen = fN - ntk;
  for (int s = 1; s <= fTree.NSubsTree; ++s) {
    const TSimSubsystem& ss = Sub(s);
    for (int j = 1; j <= ss.SizeCount(); ++j)
      if (!dependent[size_t(ss.SizeShift + j)]) fJ.push_back({s, j, ss.SizeShift + j, 0, 0});
  }
  const int ng = fTree.SizeGen;
  bool fromFactor = 2 * ng < fN && fSym;
  if (ReducedMatrixForm != rmfAuto) fromFactor = ReducedMatrixForm == rmfFromFactor && fSym;
  if (fTree.MassRowsProfileOnly()) fromFactor = false;

  TRows massCopy;
  if (cut) {
    massCopy.Alloc(fN, -1);
    for (int i = 1; i <= fN; ++i)
      for (int j = 1; j <= i; ++j) massCopy.M[i][j] = M(i, j);
  }

  FormRightHandSides();
  if (cut)
    for (int p = 1; p <= ntk; ++p) lambda.V[p] = RHS(fEqs[size_t(p - 1)].s, fR)[fEqs[size_t(p - 1)].j];

  if (ng > 0) {
    // The constraint right-hand sides enter the subsystems' right-hand sides.
    for (const TCoord& e : fEqs) {
      const TSimSubsystem& ss = Sub(e.s);
      for (int m = 1; m <= fR; ++m) {
        const double c = fTree.CVect[size_t(e.b - 1)][m][e.k];
        if (c == 0) continue;
        for (int i = 1; i <= ss.SizeCount(); ++i) {
          const int row = ss.SizeShift + i;
          RHS(e.s, m)[i] += (fSym ? M(e.g, row) : M(row, e.g)) * c;
        }
      }
    }
    // Reduced right-hand sides.
    for (int p = 1; p <= ng; ++p) {
      const TCoord& cp = fJ[size_t(p - 1)];
      for (int m = 1; m <= fR; ++m) {
        double v = RHS(cp.s, m)[cp.j];
        for (const TCoord& e : fEqs) {
          const double ekp = E(e, cp);
          if (ekp != 0) v -= ekp * RHS(e.s, m)[e.j];
        }
        fTree.GBVect[m][p] = v;
      }
    }
    TRows A;
    A.Alloc(ng, fSym ? -1 : ng);
    if (fromFactor)
      ReducedFromFactor(A.M);
    else
      ReducedFromMatrix(A.M);
    int status = 0;
    const int64_t start = PerformanceCounter();
    if (fSym) {
      RowProfileStarts(A.M, ng, fTree.GMassHor);
      ProfileCholeskySolveMulti(A.M, fTree.GBVect, ng, fR, status, fTree.GMassHor, fTree.GMassVert, true, false);
    } else {
      ProfileLUSolve(A.M, fTree.GBVect, ng, fR, status, fTree.GMassHor, fTree.GMassVert, VectIPtr(), true, true);
    }
    if (PerformanceFrequency > 0)
      fTree.itTEquationSolver = double(PerformanceCounter() - start) * 1000.0 / double(PerformanceFrequency);
    if (status != 0) {
      SimulationErrorCode = 58;
      DecompositionFailed = true;
    }
  }
  // The tree matrix no longer holds an assembled matrix with its profile.
  fTree.MustMMClear = true;

  Scatter();
  if (cut) CutForces(T.M, lambda.V, massCopy.M);

  for (int s = 1; s <= fTree.NSubsTree; ++s) {
    TSimSubsystem& ss = Sub(s);
    for (int m = 1; m <= 3; ++m)
      for (int i = ss.SizeCount() + 1; i <= ss.VarCount(); ++i) ss.IntegrSet.dx[m][i] = 0;
  }
  fTree.ComputeAuxiliary();
  return fNb;
}

}  // namespace

int SolveConstrainedTreeNSM(TTreeInfo& Tree, int itree) { return TNullSpaceSolve(Tree, itree).Run(); }

}  // namespace zq::sim
