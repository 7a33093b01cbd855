#pragma once
// Trees for tests of the equations-of-motion solvers: a model given by dense
// matrices (each subsystem's mass matrix and residual, an optional tree
// Jacobian and constraint blocks over the tree variables) behind the tree
// services, with dense references computed by Eigen; and two mechanisms
// with closed-form equations: a planar pendulum chain in joint angles and a
// planar four-bar in three link angles with two loop-closure rows.
//
// The fixture sets up the simulation model, one tree (tree 1) with its
// subsystems and the service table, and tears all of it down again.

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "numerics/RowMatrices.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/integration/eom/TreeEquationServices.h"
#include "sim/integration/eom/TreeMotionSolver.h"

namespace zq::sim::testing {

using Eigen::MatrixXd;
using Eigen::VectorXd;

// Gives a subsystem Size equations over Var coordinates and creates its
// vectors; its mass-matrix profile is the diagonal.
inline void AllocSubsystemVectors(TSimSubsystem& ss, int Size, int Var) {
  ss.SetTreeCounts(0, 0, Size, Var);
  ss.SubsInitialAllocMem();
  for (int i = 1; i <= Size; ++i) ss.MassIndxHor[i] = ss.MassIndxVert[i] = i;
}

// Entries uniform in [-1, 1), drawn row by row.
inline MatrixXd RandomMatrix(int rows, int cols, std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  MatrixXd G(rows, cols);
  for (int i = 0; i < rows; ++i)
    for (int j = 0; j < cols; ++j) G(i, j) = u(rng);
  return G;
}

// A·Aᵀ + n·I of such an A: symmetric and well conditioned.
inline MatrixXd RandomSpdMatrix(int n, std::mt19937& rng) {
  const MatrixXd A = RandomMatrix(n, n, rng);
  return A * A.transpose() + MatrixXd::Identity(n, n) * n;
}

inline double RelativeError(const VectorXd& x, const VectorXd& ref) {
  return (x - ref).norm() / std::max(1.0, ref.norm());
}

// One constraint block: rows over all tree variables, right-hand sides
// 1..3 in the columns of C, and the tree position of its own subsystem
// (searched first for pivots).
struct TEomBlock {
  MatrixXd G;
  MatrixXd C;
  int Own = 1;
};

class TEomTreeFixture {
 public:
  // Subsystems of the given sizes at tree positions 1, 2, ...; VarCount is
  // the size plus Extra (entries that the solver zeroes).
  explicit TEomTreeFixture(const std::vector<int>& Sizes, int Extra = 0) {
    InitMainObjectUnit();
    IntegrationMethod = 5;
    SimulationErrorCode = 0;
    DecompositionFailed = false;
    UseJacobians = true;
    ReducedMatrixForm = rmfAuto;
    SimSubsystems.assign(1, nullptr);
    std::vector<int> numbers;
    for (size_t k = 0; k < Sizes.size(); ++k) {
      auto ss = std::make_unique<TSimSubsystem>();
      ss->ssIndex = int(k) + 1;
      AllocSubsystemVectors(*ss, Sizes[k], Sizes[k] + Extra);
      SimSubsystems.push_back(ss.get());
      numbers.push_back(int(k) + 1);
      fSubs.push_back(std::move(ss));
      Mass.push_back(MatrixXd::Identity(Sizes[k], Sizes[k]));
      Residual.push_back(VectorXd::Zero(Sizes[k]));
    }
    TreeRef = new TTreeInfo;
    TreeList->Add(TreeRef);
    TreeRef->SetSubsystems(numbers);
    TreeRef->SetNRightEquations(1);
    TreeRef->Set_GAlpha(1);
    TreeRef->Set_GAlpha2(1);
    InstallServices();
  }

  ~TEomTreeFixture() {
    TreeEquationServices = BuiltTreeEquationServices();
    ReducedMatrixForm = rmfAuto;
    FreeMainObjectUnit();
    SimSubsystems.clear();
  }

  TEomTreeFixture(const TEomTreeFixture&) = delete;
  TEomTreeFixture& operator=(const TEomTreeFixture&) = delete;

  TTreeInfo& Tree() { return *TreeRef; }
  TSimSubsystem& Sub(int s) { return *fSubs[size_t(s - 1)]; }
  int Size() const { return TreeRef->GSize; }

  // The tree matrix: full rows, or rows over the profile of the model's
  // matrix only (symmetric trees).
  void AllocMatrix(bool ProfileOnly = false) {
    const MatrixXd K = TreeMatrix();
    const bool sym = TreeRef->SimmetricMassMatrix();
    if (ProfileOnly && sym) {
      fRowStarts.assign(size_t(Size()), 0);
      for (int i = 1; i <= Size(); ++i) fRowStarts[size_t(i - 1)] = FirstNonZero(K, i);
      TreeRef->AllocMassMatrix(true, numerics::VectIPtr(fRowStarts.data()));
    } else {
      TreeRef->AllocMassMatrix(sym);
      fRowStarts.clear();
    }
  }

  // blockdiag(Mass) plus the tree Jacobian.
  MatrixXd TreeMatrix() const {
    const int n = TreeRef->GSize;
    MatrixXd K = MatrixXd::Zero(n, n);
    int off = 0;
    for (const MatrixXd& m : Mass) {
      K.block(off, off, m.rows(), m.cols()) = m;
      off += int(m.rows());
    }
    if (UseJacobians && Jacobian.size() > 0) K += Jacobian;
    return K;
  }

  // Right-hand side m of the tree system: blockdiag(Mass)*f_corr[m] - w_m*r.
  VectorXd RightHandSide(int m) {
    const double w = m == 1 ? TreeRef->_GAlpha2() : m == 2 ? TreeRef->_GAlpha() : 1.0;
    VectorXd b(Size());
    for (int s = 1; s <= int(fSubs.size()); ++s) {
      const int n = Sub(s).SizeCount(), off = Sub(s).SizeShift;
      VectorXd f(n);
      for (int i = 1; i <= n; ++i) f[i - 1] = Sub(s).IntegrSet.f_corr[m][i];
      b.segment(off, n) = Mass[size_t(s - 1)] * f - w * Residual[size_t(s - 1)];
    }
    return b;
  }

  // All constraint rows stacked, and right-hand side m of every row.
  MatrixXd StackedG() const {
    int rows = 0;
    for (const auto& b : Blocks) rows += int(b.G.rows());
    MatrixXd G(rows, TreeRef->GSize);
    int r = 0;
    for (const auto& b : Blocks) {
      G.middleRows(r, b.G.rows()) = b.G;
      r += int(b.G.rows());
    }
    return G;
  }
  VectorXd StackedC(int m) const {
    VectorXd c(StackedG().rows());
    int r = 0;
    for (const auto& b : Blocks)
      for (int k = 0; k < b.G.rows(); ++k) c[r++] = b.C(k, m - 1);
    return c;
  }

  // The dense reference of right-hand side m: K dx = b without constraints,
  // or the solve of [K G^T; G 0] [dx; mu] = [b; -c] (least squares of
  // minimum norm, so that duplicated rows are allowed). Mu receives the
  // multipliers.
  VectorXd Reference(int m, VectorXd* Mu = nullptr) {
    const MatrixXd K = TreeMatrix();
    const VectorXd b = RightHandSide(m);
    if (Blocks.empty()) return K.fullPivLu().solve(b);
    const MatrixXd G = StackedG();
    const int n = int(K.rows()), k = int(G.rows());
    MatrixXd KKT = MatrixXd::Zero(n + k, n + k);
    KKT.topLeftCorner(n, n) = K;
    KKT.topRightCorner(n, k) = G.transpose();
    KKT.bottomLeftCorner(k, n) = G;
    VectorXd rhs(n + k);
    rhs << b, -StackedC(m);
    const VectorXd x = KKT.completeOrthogonalDecomposition().solve(rhs);
    if (Mu) *Mu = x.tail(k);
    return x.head(n);
  }

  // The corrections dx[m] of all subsystems as one tree vector.
  VectorXd Corrections(int m) {
    VectorXd dx(Size());
    for (int s = 1; s <= int(fSubs.size()); ++s)
      for (int i = 1; i <= Sub(s).SizeCount(); ++i) dx[Sub(s).SizeShift + i - 1] = Sub(s).IntegrSet.dx[m][i];
    return dx;
  }

  void SetCorrectionEstimates(int m, const VectorXd& f) {
    for (int s = 1; s <= int(fSubs.size()); ++s)
      for (int i = 1; i <= Sub(s).SizeCount(); ++i) Sub(s).IntegrSet.f_corr[m][i] = f[Sub(s).SizeShift + i - 1];
  }

  // The model.
  std::vector<MatrixXd> Mass;
  std::vector<VectorXd> Residual;
  MatrixXd Jacobian;  // empty: none
  std::vector<TEomBlock> Blocks;
  // Appends a block of Rows random rows nonzero in the Count columns from
  // First (0-based), with random right-hand sides, owned by tree position
  // Own; nothing for Rows <= 0.
  void AddRandomBlock(int Rows, int First, int Count, int Own, std::mt19937& rng) {
    if (Rows <= 0) return;
    TEomBlock b;
    b.G = MatrixXd::Zero(Rows, Size());
    b.G.middleCols(First, Count) = RandomMatrix(Rows, Count, rng);
    b.C = RandomMatrix(Rows, 3, rng);
    b.Own = Own;
    Blocks.push_back(b);
  }
  // Called at every evaluation before the matrices are handed over (a
  // mechanism computes its equations here).
  std::function<void()> Evaluate;
  // Called at the end of every evaluation, after the matrices were handed over.
  std::function<void()> AfterEvaluate;
  bool FailEvaluation = false;

  // What the services saw.
  int Evaluations = 0;
  int Assemblies = 0;       // calls of the matrix assembly that built it
  int FreedConstraints = 0;
  int Expansions = 0;
  int CutForceCalls = 0;
  std::vector<double> Lambda;  // the multipliers handed to the cut joints
  TTreeInfo* TreeRef = nullptr;

 private:
  static int FirstNonZero(const MatrixXd& K, int i) {
    for (int j = 1; j < i; ++j)
      if (K(i - 1, j - 1) != 0) return j;
    return i;
  }

  void InstallServices() {
    TTreeEquationServices& sv = TreeEquationServices;
    sv = TTreeEquationServices{};
    sv.EvaluateTreeEquations = [this](int) {
      ++Evaluations;
      if (Evaluate) Evaluate();
      if (FailEvaluation) {
        SimulationErrorCode = 1000000;
        return;
      }
      TreeRef->ANIntern = int(Blocks.size());
      for (int s = 1; s <= int(fSubs.size()); ++s) {
        TSimSubsystem& ss = Sub(s);
        const MatrixXd& m = Mass[size_t(s - 1)];
        numerics::MatrRPtr sm = TreeRef->SMassMatrix[size_t(s - 1)];
        const int n = ss.SizeCount();
        ss.sSimmetricMassMatrix = m.isApprox(m.transpose(), 0.0);
        for (int i = 1; i <= n; ++i) {
          for (int j = 1; j <= n; ++j) sm[i][j] = m(i - 1, j - 1);
          ss.MassIndxHor[i] = FirstNonZero(m, i);
          TreeRef->SBVect[size_t(s - 1)][2][i] = Residual[size_t(s - 1)][i - 1];
        }
        for (int j = 1; j <= n; ++j) {
          ss.MassIndxVert[j] = j;
          for (int i = n; i > j; --i)
            if (m(i - 1, j - 1) != 0) {
              ss.MassIndxVert[j] = i;
              break;
            }
        }
      }
      if (AfterEvaluate) AfterEvaluate();
    };
    sv.AssembleTreeRightHandSides = [this](int) {
      const int R = TreeRef->NRightEquations();
      for (int m = 1; m <= R; ++m) {
        const VectorXd b = RightHandSide(m);
        for (int i = 1; i <= Size(); ++i) TreeRef->GBVect[m][i] = b[i - 1];
      }
    };
    sv.AssembleTreeMassMatrix = [this](int) {
      TTreeInfo& t = *TreeRef;
      if (t.KeepDecomposition || !t.GMassMatrix) return;
      ++Assemblies;
      const MatrixXd K = TreeMatrix();
      const int n = Size();
      const bool sym = t.SimmetricMassMatrix();
      for (int i = 1; i <= n; ++i) {
        const int lo = fRowStarts.empty() ? 1 : fRowStarts[size_t(i - 1)];
        const int hi = sym ? i : n;
        numerics::VectRPtr row = t.GMassMatrix[i];
        if (t.MustMMClear)
          for (int j = lo; j <= hi; ++j) row[j] = 0;
        for (int j = lo; j <= hi; ++j) row[j] += K(i - 1, j - 1);
        t.GMassHor[i] = fRowStarts.empty() ? FirstNonZero(K, i) : lo;
        if (!sym) {
          int cs = i, re = i;
          for (int k = 1; k < i; ++k)
            if (K(k - 1, i - 1) != 0) {
              cs = k;
              break;
            }
          for (int k = n; k > i; --k)
            if (K(i - 1, k - 1) != 0) {
              re = k;
              break;
            }
          t.GMassVert[i] = cs;
          t.GMassHorRight[i] = re;
        }
      }
    };
    sv.ComputeTreeConstraintNorms = [this](int& nb, int, bool, bool) {
      TTreeInfo& t = *TreeRef;
      nb = int(Blocks.size());
      std::vector<int> sizes;
      for (const auto& b : Blocks) sizes.push_back(int(b.G.rows()));
      t.GetMemConstraints(sizes);
      for (int bi = 1; bi <= nb; ++bi) {
        const TEomBlock& blk = Blocks[size_t(bi - 1)];
        GijInfRec& info = t.GijInfo[size_t(bi - 1)];
        info.ncons = int(blk.G.rows());
        info.lisubs1 = blk.Own;
        info.IndSubs.Assign(t.NSubsTree, {blk.Own});
        for (int s = 1; s <= t.NSubsTree; ++s) {
          const int off = Sub(s).SizeShift, n = Sub(s).SizeCount();
          if (blk.G.middleCols(off, n).isZero(0.0)) continue;
          numerics::MatrRPtr rows = t.ConstraintRows(bi, s);
          for (int k = 1; k <= info.ncons; ++k)
            for (int j = 1; j <= n; ++j) rows[k][j] = blk.G(k - 1, off + j - 1);
        }
        for (int m = 1; m <= 3; ++m)
          for (int k = 1; k <= info.ncons; ++k) t.CVect[size_t(bi - 1)][m][k] = blk.C(k - 1, m - 1);
      }
      return 0.0;
    };
    sv.FreeTreeConstraints = [this](int, int) {
      ++FreedConstraints;
      TreeRef->FreeMemConstraints();
    };
    sv.ExpandTreeQuaternions = [this](int) { ++Expansions; };
    sv.ComputeCutForcesNSM = [this](const TCutForcesContext& c) {
      ++CutForceCalls;
      Lambda.assign(c.Lambda.data(), c.Lambda.data() + c.Count);
    };
  }

  std::vector<std::unique_ptr<TSimSubsystem>> fSubs;
  std::vector<int32_t> fRowStarts;
};

constexpr double Gravity = 9.81;

// A planar chain of point masses on massless rods, hanging from a fixed
// pivot, in one subsystem whose coordinates are the joint angles q (the
// angle of link i from the downward vertical is q_1 + ... + q_i). Its
// equations are M(q) q'' = Q(q, q'); the residual handed to the solver is
// M(q) a - Q for the predicted accelerations a.
struct TPendulumChain {
  std::vector<double> m, l;  // masses and rod lengths
  VectorXd q, qd, a;

  int N() const { return int(m.size()); }
  // Absolute angles phi = S q, S lower triangular of ones.
  MatrixXd S() const {
    MatrixXd s = MatrixXd::Zero(N(), N());
    for (int i = 0; i < N(); ++i)
      for (int k = 0; k <= i; ++k) s(i, k) = 1;
    return s;
  }
  VectorXd Phi() const { return S() * q; }
  // Sum of the masses from link i outwards.
  double Outer(int i) const {
    double sum = 0;
    for (int k = i; k < N(); ++k) sum += m[size_t(k)];
    return sum;
  }
  MatrixXd MassMatrix() const {
    const VectorXd phi = Phi();
    MatrixXd ma(N(), N());
    for (int j = 0; j < N(); ++j)
      for (int k = 0; k < N(); ++k)
        ma(j, k) = Outer(std::max(j, k)) * l[size_t(j)] * l[size_t(k)] * std::cos(phi[j] - phi[k]);
    return S().transpose() * ma * S();
  }
  // Gravity and the centripetal terms in joint coordinates.
  VectorXd Forces() const {
    const VectorXd phi = Phi(), phid = S() * qd;
    VectorXd qa(N());
    for (int j = 0; j < N(); ++j) {
      double f = -Outer(j) * Gravity * l[size_t(j)] * std::sin(phi[j]);
      for (int k = 0; k < N(); ++k)
        f -= Outer(std::max(j, k)) * l[size_t(j)] * l[size_t(k)] * std::sin(phi[j] - phi[k]) * phid[k] * phid[k];
      qa[j] = f;
    }
    return S().transpose() * qa;
  }
  VectorXd ResidualAt() const { return MassMatrix() * a - Forces(); }

  // Puts the chain into subsystem s of the fixture, re-evaluated at every
  // evaluation of the tree.
  void Attach(TEomTreeFixture& F, int s = 1) {
    F.Evaluate = [this, &F, s] {
      F.Mass[size_t(s - 1)] = MassMatrix();
      F.Residual[size_t(s - 1)] = ResidualAt();
    };
  }
};

// A planar four-bar: crank (length a, mass m1) about the origin, coupler
// (b, m2) from the crank tip, rocker (c, m3) about the ground point (d, 0);
// uniform rods in a vertical plane under gravity. Coordinates: the three
// link angles from the x axis. The loop is cut where coupler and rocker
// meet; its two closure rows are
//   a cos t1 + b cos t2 - c cos t3 - d = 0,  a sin t1 + b sin t2 - c sin t3 = 0.
struct TFourBar {
  double a = 1, b = 3, c = 2, d = 3;
  double m1 = 1, m2 = 2, m3 = 1.5;
  VectorXd t = VectorXd::Zero(3), td = VectorXd::Zero(3), acc = VectorXd::Zero(3);

  // Closes the loop for the crank angle t1 (coupler and rocker meet on the
  // upper branch).
  void Assemble(double t1) {
    const double px = a * std::cos(t1), py = a * std::sin(t1);
    const double dx = d - px, dy = -py, r = std::hypot(dx, dy);
    const double along = (b * b - c * c + r * r) / (2 * r), h = std::sqrt(b * b - along * along);
    const double qx = px + along * dx / r - h * dy / r, qy = py + along * dy / r + h * dx / r;
    t << t1, std::atan2(qy - py, qx - px), std::atan2(qy, qx - d);
  }
  MatrixXd MassMatrix() const {
    MatrixXd M = MatrixXd::Zero(3, 3);
    M(0, 0) = m1 * a * a / 3 + m2 * a * a;
    M(0, 1) = M(1, 0) = m2 * a * b / 2 * std::cos(t[0] - t[1]);
    M(1, 1) = m2 * b * b / 3;
    M(2, 2) = m3 * c * c / 3;
    return M;
  }
  // Gravity and velocity terms: M t'' = Forces.
  VectorXd Forces() const {
    const double s12 = std::sin(t[0] - t[1]);
    VectorXd f(3);
    f[0] = -(m1 / 2 + m2) * Gravity * a * std::cos(t[0]) - m2 * a * b / 2 * s12 * td[1] * td[1];
    f[1] = -m2 * Gravity * b / 2 * std::cos(t[1]) + m2 * a * b / 2 * s12 * td[0] * td[0];
    f[2] = -m3 * Gravity * c / 2 * std::cos(t[2]);
    return f;
  }
  MatrixXd ClosureRows() const {
    MatrixXd G(2, 3);
    G << -a * std::sin(t[0]), -b * std::sin(t[1]), c * std::sin(t[2]), a * std::cos(t[0]), b * std::cos(t[1]),
        -c * std::cos(t[2]);
    return G;
  }
  // The closure rows differentiated twice: G t'' + Gamma = 0.
  VectorXd Gamma() const {
    VectorXd g(2);
    g << -a * std::cos(t[0]) * td[0] * td[0] - b * std::cos(t[1]) * td[1] * td[1] + c * std::cos(t[2]) * td[2] * td[2],
        -a * std::sin(t[0]) * td[0] * td[0] - b * std::sin(t[1]) * td[1] * td[1] + c * std::sin(t[2]) * td[2] * td[2];
    return g;
  }

  // One subsystem of three coordinates with one block of two rows; the
  // constraint right-hand side m is w_m (G acc + Gamma).
  void Attach(TEomTreeFixture& F) {
    F.Evaluate = [this, &F] {
      F.Mass[0] = MassMatrix();
      F.Residual[0] = MassMatrix() * acc - Forces();
      TEomBlock blk;
      blk.G = ClosureRows();
      const VectorXd c = blk.G * acc + Gamma();
      const double w[] = {F.Tree()._GAlpha2(), F.Tree()._GAlpha(), 1.0};
      blk.C = MatrixXd::Zero(2, 3);
      for (int k = 0; k < 2; ++k)
        for (int m = 0; m < 3; ++m) blk.C(k, m) = w[m] * c[k];
      F.Blocks = {blk};
    };
  }
};

}  // namespace zq::sim::testing
