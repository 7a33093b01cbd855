#pragma once
// The linearised equations of motion at the static equilibrium: the mass
// matrix projected on the generalized coordinates, stiffness and damping by
// forward differences of the reduced residual (left in MMatr, BMatr, DMatr
// of linan/LASolverState.h), the undamped natural frequencies and modes
// from them, the stability check that user code calls during a run, and
// the start of the module.

#include <memory>
#include <utility>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::base {
class TProcessIndicator;
}
namespace zq::numerics {
class TMatrixProfiled;
}

namespace zq::linan {

// The linear-matrix stage of SolveStaticEquilibrium at the equilibrium just
// found: MMatr (NeedMass), BMatr (NeedStiffness), DMatr (NeedDamping). False
// when a perturbed state cannot be evaluated (its message given by the
// operation that failed).
bool ComputeLinearMatrixStage(int Tree, bool NeedMass, bool NeedStiffness, bool NeedDamping,
                              base::TProcessIndicator* Progress);

// The lower triangle of the generalized mass matrix of the first tree into
// Target (rows 1..SizeGen, full columns), from the subsystems' mass matrices
// the last residual with mass formed: block diagonal without constraints;
// with them Dᵀ·M·D, D the elimination of the dependent coordinates, as T·Tᵀ
// with T = Dᵀ·L (the subsystems' mass matrices are factorised in place).
void ComputeReducedMassMatrix(numerics::MatrRPtr Target);

// The equilibrium of tree 1 and the matrices asked for, into M (mass,
// symmetric), D (damping) and C (stiffness): an existing matrix is refilled,
// a missing one made; the others are not touched, nor are any of them when
// the equilibrium fails. The result of the equilibrium.
bool ComputeSystemMatrices(std::unique_ptr<numerics::TMatrixProfiled>& M, std::unique_ptr<numerics::TMatrixProfiled>& D,
                           std::unique_ptr<numerics::TMatrixProfiled>& C, bool NeedMass, bool NeedDamping,
                           bool NeedStiffness, base::TProcessIndicator* Progress);

// Divides Values[1..Count] by its entry of largest magnitude (the first of
// equal ones), which becomes 1; its position. A vector of zeros stays as it
// is (position 0).
int NormalizeByLargest(int Count, numerics::VectRPtr Values);

// An n x n matrix in one block with 1-based row pointers (moving it keeps
// the rows where they are).
class TSquareRows {
 public:
  TSquareRows() = default;
  explicit TSquareRows(int n);
  // A matrix moved from is empty.
  TSquareRows(TSquareRows&& Other) noexcept { *this = std::move(Other); }
  TSquareRows& operator=(TSquareRows&& Other) noexcept {
    fN = std::exchange(Other.fN, 0);
    fValues = std::move(Other.fValues);
    fRows = std::move(Other.fRows);
    Other.fValues.clear();
    Other.fRows.clear();
    return *this;
  }
  int Size() const { return fN; }
  numerics::MatrRPtr M() { return numerics::MatrRPtr(fRows.data()); }
  numerics::VectRPtr operator[](int Row) const { return fRows[size_t(Row - 1)]; }
  explicit operator bool() const { return fN > 0; }

 private:
  int fN = 0;
  std::vector<double> fValues;
  std::vector<numerics::VectRPtr> fRows;
};

// The undamped natural frequencies (rad/s, ascending; a negative eigenvalue
// λ gives -√|λ|) of tree Tree about its static equilibrium, from
// K·x = ω²·M·x reduced with the Cholesky factor of M. Frequencies gets the
// n values. With NeedModes, Modes gets n new rows of n values (free with
// DisposeRealMatrix(Modes, n)), the first Count of them the modes scaled to
// a largest component of 1 (Count -1: all; below -1 counts as -1, above n
// as n). SkipEquilibrium uses MMatr and Stiffness (BMatr when null, which
// is then symmetrised in place) as they are. False, nothing given to the
// caller, when the equilibrium or the decomposition of M fails.
bool ComputeLinearMatrices(int Tree, std::vector<double>& Frequencies, TSquareRows& Modes, bool NeedModes,
                           int Count, bool SkipEquilibrium, numerics::MatrRPtr Stiffness,
                           base::TProcessIndicator* Progress);

// Whether the static equilibrium of tree Tree (sought first, with the
// matrices, as ComputeLinearMatrices does) is unstable: whether the pencil
// (K, M), K the symmetric part of the stiffness, has an eigenvalue below
// -Relative times the largest eigenvalue's size (at least 1), without the
// eigenvalues: the number of negative eigenvalues of K + s M
// (s = Relative |λ|max, |λ|max by power iterations) is the number of
// negative pivots of its L D Lᵀ (Sylvester's law of inertia), factorised in
// the profile of K and M. Its cost grows with the profile, not with the
// cube of the order. Undecided when M is not positive in its pivots or a
// pivot vanishes (the full eigenvalue solve must tell).
enum class TInertiaAnswer { Failed, Stable, Unstable, Undecided };
TInertiaAnswer EquilibriumStabilityByInertia(int Tree, double Relative);

// K := (K + Kᵀ)/2 over full rows.
void SymmetrizeRows(numerics::MatrRPtr K, int n);
// Sets the sub-process caption of the reduction stage (text 1972 and Stage)
// and the bar to 0.
void ReductionStage(base::TProcessIndicator* Progress, const char* Stage);
// The symmetric K (full rows) := L⁻¹·K·Lᵀ⁻¹, L the profile Cholesky factor
// of the mass matrix (rows from First[i]): stages 2 and 3 of the reduction,
// the bar by row and by column.
void ReduceByMassFactor(numerics::MatrRPtr K, numerics::MatrRPtr L, numerics::VectIPtr First, int n,
                        base::TProcessIndicator* Progress);

// Frees the work matrices ComputeLinearMatrices keeps for its next call
// (FreeLinearMatrices calls it).
void FreeLinearWorkData();

// Whether the current state of the model is stable: every root of the
// first-order matrix at the static equilibrium has a negative real part;
// MaxRealPart the largest (-1e100 when there are none). During a run the
// model is left in the state of the call.
bool VerifyStability(double& MaxRealPart);
// The stable velocity of user code: 0.
double StableVelocity();
// The factor of frequency lists of forced-vibration results.
float FrequencyUnitFactor();

// The module's start: no matrices, the mass-matrix failure flag of the
// equations solver cleared, the stability routines in the callback table,
// the linear-matrix stage in the equilibrium's services.
void StartLinearMatricesModule();

}  // namespace zq::linan
