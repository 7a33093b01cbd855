/*
 * Builds the position-independent matrices of an element: natural forms and damping from mass and
 * stiffness, then mass, stiffness and damping over the nodal coordinates, and finally their
 * weighted sum for an implicit solver. SetNNodes sizes the arrays, so it comes before they are
 * filled. ComputeNaturalForms needs Mqq, Kqq, RoiNodes and the arrays that SetInertiaIntegrals
 * fills. ComputeMM then uses the resulting inverse and cbOmega, or Bqq, together with Mass,
 * ITensor and Mrp, and ComputeSystemMatrixLocal combines what ComputeMM left. The steps hand their
 * results on through the object's members.
 */
#include "modules/ancf/ANCFElementTemplate.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "modules/ancf/ANCFEigenSolver.h"
#include "modules/ancf/ANCFElementRoutines.h"
#include "numerics/Gauss.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::ancf {

namespace {

constexpr double TwoPi = 6.283185307179586;

// Text numbers of the template's messages.
constexpr int TextInitFailed = 92411;
constexpr int TextEigenFailed = 92413;
constexpr int TextNoGeneralizedMass = 92414;
constexpr int TextSingularForms = 92415;

TMatrix3 Tilda(const TVector3& v) {
  TMatrix3 M;
  M.is_tilda(v);
  return M;
}

// Entries of every 3x3 part of every block with |value| <= Tol become 0.
void ZeroSmall(TBlockMatrix6x6& B, double Tol) {
  for (auto& row : B)
    for (TMatrix6x6& m : row) {
      double* p = m.data();
      for (int k = 0; k < 36; ++k)
        if (std::fabs(p[k]) <= Tol) p[k] = 0;
    }
}

void ZeroSmall(TMatrix6x6& m, double Tol) {
  double* p = m.data();
  for (int k = 0; k < 36; ++k)
    if (std::fabs(p[k]) <= Tol) p[k] = 0;
}

void ClearBlocks(TBlockMatrix6x6& B) {
  for (auto& row : B)
    for (TMatrix6x6& m : row) m._0();
}

// The transpose of a square grid of blocks.
TBlockMatrix6x6 BlockTranspose(const TBlockMatrix6x6& X) {
  const size_t n = X.size();
  TBlockMatrix6x6 R(n, numerics::TBlockVector6x6(n));
  for (size_t a = 0; a < n; ++a)
    for (size_t b = 0; b < n; ++b) R[b][a] = X[a][b].T();
  return R;
}

// A dense n x n copy of a grid of blocks.
TRealRows DenseCopy(const TBlockMatrix6x6& B, int n) {
  TRealRows D(n, n);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) D(r, c) = GetBlockMatrixElement(B, r, c);
  return D;
}

// B := D*W*D^T (D and W n x n), written into the grid symmetrically.
void CongruenceToBlocks(const TRealRows& D, const TRealRows& W, int n, TBlockMatrix6x6& B) {
  // Forming D*W first keeps the work at order n^3; summing over both inner indices for each entry
  // would cost n^4.
  TRealRows DW(n, n);
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += D(r, k) * W(k, c);
      DW(r, c) = s;
    }
  // Only the entries with c <= r are computed and then mirrored, so the result is exactly
  // symmetric, but it equals D*W*D^T only when W is symmetric.
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= r; ++c) {
      double s = 0;
      for (int k = 1; k <= n; ++k) s += DW(r, k) * D(c, k);
      SetBlockMatrixElement(B, r, c, s);
      SetBlockMatrixElement(B, c, r, s);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// TRealRows
// ---------------------------------------------------------------------------

TRealRows& TRealRows::operator=(const TRealRows& Other) {
  // Resize below zeroes the storage, so a self-assignment would wipe the matrix before it was
  // copied.
  if (this == &Other) return *this;
  Resize(Other.fRows, Other.fCols);
  // Reading goes through the row pointers of Other, while Resize has just set this object's own
  // pointers in natural order. A copy therefore has its rows in storage as Other presents them,
  // even after an elimination has exchanged its pointers.
  for (int r = 1; r <= fRows; ++r)
    for (int c = 1; c <= fCols; ++c) (*this)(r, c) = Other(r, c);
  return *this;
}

void TRealRows::Resize(int Rows, int Cols) {
  fRows = std::max(Rows, 0);
  fCols = std::max(Cols, 0);
  fData.assign(size_t(fRows) * size_t(fCols), 0.0);
  fRowPtr.resize(size_t(fRows));
  // The row pointers aim into this object's own fData and must be rebuilt whenever it is
  // reassigned. This is also why copying is written out: a memberwise copy would leave pointers
  // into the other matrix.
  for (int r = 0; r < fRows; ++r) fRowPtr[size_t(r)] = VectRPtr(fData.data() + size_t(r) * size_t(fCols));
}

void TRealRows::Fill(double Value) { std::fill(fData.begin(), fData.end(), Value); }

// ---------------------------------------------------------------------------
// TANCFElementTemplate
// ---------------------------------------------------------------------------

TANCFElementTemplate::TANCFElementTemplate(IANCFTemplateOwner* aOwner) : Owner(aOwner) {
  roc = TVector3(0.0);
  fNNodalDOF = 6;
}

void TANCFElementTemplate::SetNNodes(int Value) {
  if (Value < 0) Value = 0;
  fNNodes = Value;
  const int n = 6 * Value;
  // Six of the n forms are rigid, the rest elastic: 4 nodes give n = 24 and ne = 18, one node
  // gives none. The clamp keeps the sizes below from going negative when there are no nodes.
  const int ne = std::max(n - 6, 0);
  for (TBlockMatrix6x6* B : {&Mqq, &Kqq, &Bqq, &MassMatrixLocalF, &SystemMatrixLocal, &MassMatrixLocalFa, &JKMatrix,
                             &JBMatrix, &JMMatrix})
    numerics::SetBlockMatrix6x6Size(*B, Value);
  Alpha.assign(size_t(Value), Value > 0 ? 1.0 / Value : 0.0);
  Beta = Alpha;
  RoiNodes.assign(size_t(Value), TVector3(0.0));
  for (TMatrix3OpenArray* A : {&Mrq_r, &Mrq_p, &Mpq_r, &Mpq_p}) A->assign(size_t(Value), TMatrix3(0.0));
  cbH.assign(size_t(Value), TVector6OpenArray(size_t(ne), TVector6(0.0)));
  cbOmega.assign(size_t(ne), 0.0);
  MrqH.assign(size_t(ne), TVector3(0.0));
  L_i.assign(size_t(n), TMatrix3(0.0));
  Roots.assign(size_t(n), 0.0);
  cbDOT.Resize(n, n);
  cbD0TInverse.Resize(n, n);
  // Each list has n + 1 entries because entry 0 holds the count and up to n indices follow it.
  for (TArrayOfIntegerArray* L : {&cbD0TInverseIndex, &cbD0TInverseIndexRows, &cbD0TIndex})
    L->assign(size_t(n), numerics::TIntArray(size_t(n + 1), 0));
}

bool TANCFElementTemplate::Init() {
  // ComputeMM puts Mrp in the block that couples frame translation with frame rotation, so Mass
  // and roc must be set before this runs.
  Mrp = Tilda(roc * -Mass);
  return true;
}

bool TANCFElementTemplate::Fail(const std::string& Reason) {
  const std::string Name = Owner ? Owner->BodyName() : std::string();
  LastError = Format(base::LocalisedStrings(TextInitFailed), {Name, Reason});
  // The text includes the body name and the reason, so a different failure of the same template is
  // shown again while a repeated one stays silent. LastError is set in both cases.
  if (LastError != ShownError)
    base::ShowProgramMessage(LastError, base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
  ShownError = LastError;
  return false;
}

void TANCFElementTemplate::ClearDerivedMatrices() {
  std::fill(Roots.begin(), Roots.end(), 0.0);
  std::fill(cbOmega.begin(), cbOmega.end(), 0.0);
  for (auto& h : MrqH) h.is_0();
  for (auto& node : cbH)
    for (auto& v : node) v._0();
  cbDOT.Fill(0);
  // Assigning an empty matrix leaves FrameFormMass at 0 x 0, unlike cbDOT and cbD0TInverse, which
  // keep their n x n size and only lose their values.
  FrameFormMass = TRealRows();
  cbD0TInverse.Fill(0);
  for (TArrayOfIntegerArray* L : {&cbD0TInverseIndex, &cbD0TInverseIndexRows, &cbD0TIndex})
    for (auto& l : *L) std::fill(l.begin(), l.end(), 0);
  for (TBlockMatrix6x6* B : {&Bqq, &SystemMatrixLocal, &MassMatrixLocalFa, &JKMatrix, &JBMatrix, &JMMatrix})
    ClearBlocks(*B);
  MrqHPresented = false;
}

bool TANCFElementTemplate::ComputeEigenModes() {
  const int n = QSize();
  if (n == 0) return true;
  const TRealRows M = DenseCopy(Mqq, n), K = DenseCopy(Kqq, n);
  std::vector<double> m(size_t(n) * size_t(n)), k(m.size()), Lambda, Modes;
  for (int r = 1; r <= n; ++r)
    for (int c = 1; c <= n; ++c) {
      // The solver takes flat row-major arrays: with n = 24, element (2, 3) goes to index 1 * 24 +
      // 2 = 26.
      m[size_t(r - 1) * size_t(n) + size_t(c - 1)] = M(r, c);
      k[size_t(r - 1) * size_t(n) + size_t(c - 1)] = K(r, c);
    }
  if (!ElementEigenSolver()(n, k, m, Lambda, Modes)) return false;
  if (Lambda.size() < size_t(n) || Modes.size() < size_t(n) * size_t(n)) return false;
  for (int j = 1; j <= n; ++j) {
    const double l = Lambda[size_t(j - 1)];
    // A failure here or below can leave Roots and cbDOT partly written; ComputeNaturalForms clears
    // them when it gets false.
    if (!std::isfinite(l)) return false;
    // The sign is moved outside the root so that a negative eigenvalue gives a finite number: 9
    // becomes 3 and -4 becomes -2.
    Roots[size_t(j - 1)] = l >= 0 ? std::sqrt(l) : -std::sqrt(-l);
    for (int c = 1; c <= n; ++c) {
      const double v = Modes[size_t(j - 1) * size_t(n) + size_t(c - 1)];
      if (!std::isfinite(v)) return false;
      cbDOT(j, c) = v;
    }
  }
  return true;
}

bool TANCFElementTemplate::ComputeNaturalForms() {
  const int n = QSize();
  if (!ComputeEigenModes()) {
    ClearDerivedMatrices();
    return Fail(base::LocalisedStrings(TextEigenFailed));
  }
  // Exact rigid-body forms in place of the six lowest.
  for (int j = 1; j <= std::min(6, n); ++j) {
    // The rows are emptied first because the loop over the nodes writes only the non-zero entries
    // of the rigid forms. Replacing rows 1 to 6 relies on the solver's ascending order, which puts
    // the rigid-body modes first.
    Roots[size_t(j - 1)] = 0;
    for (int c = 1; c <= n; ++c) cbDOT(j, c) = 0;
  }
  for (int k = 0; k < fNNodes && n >= 6; ++k) {
    const TVector3& ro = RoiNodes[size_t(k)];
    const int b = 6 * k;
    // Forms 1 to 3 are unit translations and 4 to 6 unit rotations, which turn each node by one
    // about an axis. The lines below add the translation that goes with it, axis x ro: for ro =
    // (2, 3, 0), form 6 moves the node by (-3, 2, 0).
    for (int a = 1; a <= 6; ++a) cbDOT(a, b + a) = 1;
    cbDOT(4, b + 2) = -ro._[3];
    cbDOT(4, b + 3) = ro._[2];
    cbDOT(5, b + 1) = ro._[3];
    cbDOT(5, b + 3) = -ro._[1];
    cbDOT(6, b + 1) = -ro._[2];
    cbDOT(6, b + 2) = ro._[1];
  }
  // Mass normalisation and the coupling with the frame translation.
  MrqHPresented = false;
  for (int j = 7; j <= n; ++j) {
    // mj is the generalized mass of form j, the product of the form with Mqq on both sides.
    double mj = 0;
    for (int r = 1; r <= n; ++r) {
      double s = 0;
      for (int c = 1; c <= n; ++c) s += GetBlockMatrixElement(Mqq, r, c) * cbDOT(j, c);
      mj += cbDOT(j, r) * s;
    }
    // Written as a negated comparison so that a NaN is refused too. A zero or negative mj has no
    // usable inverse square root.
    if (!(mj > 0) || !std::isfinite(mj)) {
      ClearDerivedMatrices();
      return Fail(base::LocalisedStrings(TextNoGeneralizedMass));
    }
    // Scaling the form by f multiplies its generalized mass by f squared, so mj = 4 gives f = 0.5
    // and a mass of 1. ComputeMM relies on this when it puts 1 on the diagonal for the elastic
    // forms.
    const double f = 1 / std::sqrt(mj);
    for (int c = 1; c <= n; ++c) cbDOT(j, c) *= f;
    // h is the mass integral of the form's displacement, summed over the nodes from their
    // translation and rotation parts. A non-zero h means that the form moves together with the
    // frame translation; this is reported once per call and does not stop the calculation.
    TVector3 h(0.0);
    for (int k = 0; k < fNNodes; ++k) {
      const TVector3 t(cbDOT(j, 6 * k + 1), cbDOT(j, 6 * k + 2), cbDOT(j, 6 * k + 3));
      const TVector3 p(cbDOT(j, 6 * k + 4), cbDOT(j, 6 * k + 5), cbDOT(j, 6 * k + 6));
      h += Mrq_r[size_t(k)] * t + Mrq_p[size_t(k)] * p;
    }
    MrqH[size_t(j - 7)] = h;
    for (int a = 1; a <= 3; ++a)
      if (std::fabs(h._[a]) > 1e-8) {
        if (!MrqHPresented)
          base::ShowProgramMessage("MrqH Presented! " + FloatToStr(h._[a]), base::mtWarning,
                                   base::TMsgDlgButtons{base::mbOK}, 0, false);
        MrqHPresented = true;
        break;
      }
  }
  // The inverse of the form matrix, checked: a singular matrix leaves no
  // usable inverse.
  if (n > 0) {
    // The elimination works on a copy, since cbDOT itself is needed for the check below and by
    // later steps. The right-hand side starts as the identity and becomes the inverse.
    TRealRows Work = cbDOT;
    cbD0TInverse.Resize(n, n);
    for (int r = 1; r <= n; ++r) cbD0TInverse(r, r) = 1;
    int OK = 0;
    numerics::GaussCalc(Work.Ptr(), cbD0TInverse.Ptr(), n, n, OK, 0.0);
    bool Good = OK != 0;
    // The OK flag alone is not relied on: the inverse times cbDOT must match the identity to 1e-6
    // in every entry, which also catches a nearly singular matrix and non-finite results.
    for (int r = 1; Good && r <= n; ++r)
      for (int c = 1; Good && c <= n; ++c) {
        double s = 0;
        for (int k = 1; k <= n; ++k) s += cbD0TInverse(r, k) * cbDOT(k, c);
        if (!std::isfinite(s) || std::fabs(s - (r == c ? 1.0 : 0.0)) > 1e-6) Good = false;
      }
    if (!Good) {
      ClearDerivedMatrices();
      return Fail(base::LocalisedStrings(TextSingularForms));
    }
    // Rows in their natural order again (the elimination exchanges row
    // pointers).
    TRealRows Sorted = cbD0TInverse;
    // The copy into Sorted reads through the exchanged pointers, and copying back resets them, so
    // storage order and row order agree again.
    cbD0TInverse = Sorted;
  }
  // Index lists of the non-zero entries.
  for (int c = 1; c <= n; ++c) {
    // For example, non-zeros in rows 2 and 5 of column c of the inverse give the list 2, 2, 5: the
    // count first, then the rows.
    auto& col = cbD0TInverseIndex[size_t(c - 1)];
    auto& row = cbD0TInverseIndexRows[size_t(c - 1)];
    auto& form = cbD0TIndex[size_t(c - 1)];
    int nc = 0, nr = 0, nf = 0;
    for (int r = 1; r <= n; ++r) {
      if (std::fabs(cbD0TInverse(r, c)) > 1e-9) col[size_t(++nc)] = r;
      if (std::fabs(cbD0TInverse(c, r)) > 1e-9) row[size_t(++nr)] = r;
      if (std::fabs(cbDOT(r, c)) > 1e-11) form[size_t(++nf)] = r;
    }
    col[0] = nc;
    row[0] = nr;
    form[0] = nf;
  }
  for (int j = 0; j + 7 <= n; ++j) {
    // Taken while Roots is still in rad/s; the division by TwoPi at the end must stay after this
    // and after the damping matrix.
    cbOmega[size_t(j)] = Roots[size_t(j + 6)];
    for (int k = 0; k < fNNodes; ++k)
      for (int c = 1; c <= 6; ++c) cbH[size_t(k)][size_t(j)][c] = cbDOT(j + 7, 6 * k + c);
  }
  // Damping matrix of the forms: cbDOT^-1 * diag(2*Roots) * cbDOT^-T.
  TRealRows D(n, n);
  // In the basis of the forms the damping is diagonal with 2w for each. The six rigid forms have
  // root 0 and so get no damping.
  for (int j = 1; j <= n; ++j) D(j, j) = 2 * Roots[size_t(j - 1)];
  CongruenceToBlocks(cbD0TInverse, D, n, Bqq);
  ZeroSmall(Bqq, 1e-9);
  for (double& r : Roots) r /= TwoPi;
  return true;
}

void TANCFElementTemplate::SetInertiaIntegrals(const TVector3OpenArray& MassIntegrals,
                                               const TVector3OpenArray& MomentIntegrals,
                                               TMatrix3OpenArray& DyadIntegrals) {
  const int n = QSize();
  for (int c = 0; c < n && c < int(DyadIntegrals.size()); ++c) {
    TMatrix3& P = DyadIntegrals[size_t(c)];
    // The trace is taken before the diagonal changes, as each of the three subtractions needs the
    // original value. A diagonal of 1, 2, 3 has trace 6 and becomes -5, -4, -3.
    const double tr = P.Trace();
    for (int a = 1; a <= 3; ++a) P._[a][a] -= tr;
    L_i[size_t(c)] = P;
  }
  // Three coordinates at a time: the translations, then the rotations of
  // each node, one column a coordinate.
  auto Group = [&](const TVector3OpenArray& V, TMatrix3OpenArray& Trans, TMatrix3OpenArray& Rot) {
    // Even groups are translations and odd ones rotations of node g / 2: g = 3 takes entries 9 to
    // 11 as the columns of the rotation matrix of node index 1. A group that V does not fully
    // cover is skipped and its matrix keeps its old value.
    for (int g = 0; g < 2 * fNNodes && 3 * g + 2 < int(V.size()); ++g) {
      TMatrix3 M;
      for (int col = 1; col <= 3; ++col)
        for (int r = 1; r <= 3; ++r) M._[r][col] = V[size_t(3 * g + col - 1)]._[r];
      (g % 2 == 0 ? Trans : Rot)[size_t(g / 2)] = M;
    }
  };
  Group(MomentIntegrals, Mpq_r, Mpq_p);
  Group(MassIntegrals, Mrq_r, Mrq_p);
}

TBlockMatrix6x6 TANCFElementTemplate::MulByFrameMap(const TBlockMatrix6x6& X) const {
  const int N = fNNodes;
  // R starts as X, the part of P that leaves each coordinate as it is; the loops below add only
  // the corrections for the frame motion. The sums are read from X, not from the changing R.
  TBlockMatrix6x6 R = X;
  for (int k = 0; k < N; ++k) {
    // Row sums of the block row and its translation columns times ~rho.
    TMatrix6x6 RS;
    RS._0();
    TMatrix3 S11(0.0), S21(0.0);
    for (int m = 0; m < N; ++m) {
      const TMatrix6x6& x = X[size_t(k)][size_t(m)];
      RS.is_self_add(x);
      const TMatrix3 rt = Tilda(RoiNodes[size_t(m)]);
      S11 += x.m11 * rt;
      S21 += x.m21 * rt;
    }
    // Each block column i shares in the removed frame motion by its weights. With two nodes and
    // Alpha = 0.5, half of the translation row sum is taken from each block, so the translation
    // columns of a block row then add up to zero.
    for (int i = 0; i < N; ++i) {
      TMatrix6x6& z = R[size_t(k)][size_t(i)];
      const double a = Alpha[size_t(i)], b = Beta[size_t(i)];
      z.m11 -= RS.m11 * a;
      z.m21 -= RS.m21 * a;
      z.m12 += (S11 - RS.m12) * b;
      z.m22 += (S21 - RS.m22) * b;
    }
  }
  return R;
}

TBlockMatrix6x6 TANCFElementTemplate::FrameTransform(const TBlockMatrix6x6& X) const {
  // P^T*X*P = ((X*P)^T*P)^T.
  return BlockTranspose(MulByFrameMap(BlockTranspose(MulByFrameMap(X))));
}

void TANCFElementTemplate::ComputeMM() {
  const int n = QSize();
  const int N = fNNodes;
  if (cbStyle) {
    // W is the mass matrix over the frame and form coordinates: 1 to 3 translation, 4 to 6
    // rotation, 7 to n the elastic forms. This branch needs the results of ComputeNaturalForms and
    // does not touch JMMatrix or the SM sums.
    TRealRows W(n, n);
    for (int a = 1; a <= 3; ++a) {
      W(a, a) = Mass;
      for (int b = 1; b <= 3; ++b) {
        W(3 + a, 3 + b) = ITensor._[a][b];
        W(a, 3 + b) = W(3 + b, a) = Mrp._[a][b];
      }
    }
    for (int j = 7; j <= n; ++j) {
      // The forms were scaled to unit generalized mass; the off-diagonal terms between elastic
      // forms are left at zero.
      W(j, j) = 1;
      for (int a = 1; a <= 3; ++a) {
        double sr = 0, sp = 0;
        for (int k = 0; k < N; ++k)
          for (int c = 1; c <= 3; ++c) {
            // sr and sp project the nodal coupling integrals onto form j, giving its coupling with
            // frame translation and frame rotation. Both are written on either side of the
            // diagonal, as CongruenceToBlocks needs a symmetric W.
            const double t = cbDOT(j, 6 * k + c), p = cbDOT(j, 6 * k + 3 + c);
            sr += Mrq_r[size_t(k)]._[a][c] * t + Mrq_p[size_t(k)]._[a][c] * p;
            sp += Mpq_r[size_t(k)]._[a][c] * t + Mpq_p[size_t(k)]._[a][c] * p;
          }
        W(j, a) = W(a, j) = sr;
        W(j, 3 + a) = W(3 + a, j) = sp;
      }
    }
    // Stored before W is cleared and reused for stiffness and damping.
    FrameFormMass = W;
    // The rows of cbDOT are the forms, so nodal coordinates are cbDOT^T times the form
    // coordinates. Substituting the inverse relation into the quadratic form gives cbDOT^-1 * W *
    // cbDOT^-T.
    CongruenceToBlocks(cbD0TInverse, W, n, MassMatrixLocalFa);
    ZeroSmall(MassMatrixLocalFa, 1e-12);
    W.Fill(0);
    for (int j = 7; j <= n; ++j) W(j, j) = cbOmega[size_t(j - 7)] * cbOmega[size_t(j - 7)];
    CongruenceToBlocks(cbD0TInverse, W, n, JKMatrix);
    ZeroSmall(JKMatrix, 1e-12);
    W.Fill(0);
    for (int j = 7; j <= n; ++j) W(j, j) = 2 * cbOmega[size_t(j - 7)];
    CongruenceToBlocks(cbD0TInverse, W, n, JBMatrix);
    ZeroSmall(JBMatrix, 1e-12);
    return;
  }
  // Bqq comes from ComputeNaturalForms, so in this branch too that call has to come first if the
  // damping is to be present.
  JKMatrix = FrameTransform(Kqq);
  JBMatrix = FrameTransform(Bqq);
  JMMatrix = FrameTransform(Mqq);
  // The sums over the nodes are accumulated with += below, so they must restart from zero on every
  // call.
  SMrq_r = SMrq_p = SMpq_r = SMpq_p = SMpq_r_ro = SMrq_r_ro = TMatrix3(0.0);
  for (int k = 0; k < N; ++k) {
    const TMatrix3 rt = Tilda(RoiNodes[size_t(k)]);
    SMrq_r += Mrq_r[size_t(k)];
    SMrq_p += Mrq_p[size_t(k)];
    SMpq_r += Mpq_r[size_t(k)];
    SMpq_p += Mpq_p[size_t(k)];
    SMpq_r_ro += Mpq_r[size_t(k)] * rt;
    SMrq_r_ro += Mrq_r[size_t(k)] * rt;
  }
  const TMatrix3 E(1.0);
  for (int r = 0; r < N; ++r)
    for (int i = 0; i < N; ++i) {
      const double ar = Alpha[size_t(r)], ai = Alpha[size_t(i)], br = Beta[size_t(r)], bi = Beta[size_t(i)];
      const TMatrix6x6& J = JMMatrix[size_t(r)][size_t(i)];
      TMatrix6x6& F = MassMatrixLocalFa[size_t(r)][size_t(i)];
      // Each part of the block adds the rigid frame term weighted by Alpha or Beta, the coupling
      // of the frame with the relative motion, the transpose of that coupling, and the relative
      // motion's own mass from JMMatrix.
      F.m11 = (E * (Mass * ar) + Mrq_r[size_t(r)].T() - SMrq_r.T() * ar) * ai + Mrq_r[size_t(i)] * ar -
              SMrq_r * (ar * ai) + J.m11;
      F.m12 = (Mrp - SMpq_r.T() + SMrq_r_ro - SMrq_p) * (ar * bi) + Mpq_r[size_t(r)].T() * bi +
              Mrq_p[size_t(i)] * ar + J.m12;
      // This is the transpose of the m12 expression with r and i exchanged, which keeps the whole
      // matrix symmetric; a change to one must be made in the other.
      F.m21 = ((Mrp - SMrq_p + SMrq_r_ro) * (ai * br)).T() + Mrq_p[size_t(r)].T() * ai + Mpq_r[size_t(i)] * br -
              SMpq_r * (ai * br) + J.m21;
      F.m22 = (ITensor + SMpq_r_ro + SMpq_r_ro.T() - SMpq_p - SMpq_p.T()) * (br * bi) + Mpq_p[size_t(r)].T() * bi +
              Mpq_p[size_t(i)] * br + J.m22;
      ZeroSmall(F, 1e-12);
    }
}

void TANCFElementTemplate::ComputeSystemMatrixLocal(bool WithStiffness) {
  // Without an owner all the weights are 0 and the result is the mass matrix alone, whatever
  // WithStiffness says.
  const double a = Owner ? Owner->GAlpha() : 0.0, a2 = Owner ? Owner->GAlpha2() : 0.0;
  const double BDiss = Owner ? Owner->BDiss() : 0.0, DissRatio = Owner ? Owner->DissRatio() : 0.0;
  // The stiffness-proportional damping is folded into the stiffness weight: a2 = 0.25, a = 0.5 and
  // BDiss = 0.01 give c1 = 0.255, and DissRatio = 0.02 gives c2 = 0.01.
  const double c1 = a2 + BDiss * a, c2 = DissRatio * a;
  SystemStiffnessWeight = WithStiffness ? c1 : 0.0;
  SystemDampingWeight = WithStiffness ? c2 : 0.0;
  for (int i = 0; i < fNNodes; ++i)
    for (int j = 0; j <= i; ++j) {
      TMatrix6x6 S = MassMatrixLocalFa[size_t(i)][size_t(j)];
      if (WithStiffness) {
        S.is_self_add(JKMatrix[size_t(i)][size_t(j)].mul_r(c1));
        if (c2 > 0) S.is_self_add(JBMatrix[size_t(i)][size_t(j)].mul_r(c2));
      }
      SystemMatrixLocal[size_t(i)][size_t(j)] = S;
      // Only blocks on and below the diagonal are summed; the upper ones are their transposes, so
      // MassMatrixLocalFa, JKMatrix and JBMatrix are taken as symmetric.
      if (i != j) SystemMatrixLocal[size_t(j)][size_t(i)] = S.T();
    }
}

void TANCFElementTemplate::SaveMatricesToFile(const std::string& DirPath) {
  const int n = fNNodes * fNNodalDOF;
  // An empty path creates no folder and leaves the bare file names, which resolve against the
  // current directory.
  if (!DirPath.empty() && !ForceDirectories(DirPath)) throw EInOutError("Cannot create the folder " + DirPath);
  const std::string Dir = DirPath.empty() ? std::string() : IncludeTrailingPathDelimiter(DirPath);
  // One matrix row a line, values separated by single blanks, with an empty line after the last
  // row.
  auto Text = [n](const TBlockMatrix6x6& B) {
    std::string s;
    for (int r = 1; r <= n; ++r) {
      for (int c = 1; c <= n; ++c) {
        if (c > 1) s += ' ';
        s += FloatToStr(GetBlockMatrixElement(B, r, c));
      }
      s += "\r\n";
    }
    s += "\r\n";
    return s;
  };
  WriteFileBytes(Dir + "Mqq.txt", Text(Mqq));
  WriteFileBytes(Dir + "Kqq.txt", Text(Kqq));
}

// ---------------------------------------------------------------------------
// TANCFShellTemplate
// ---------------------------------------------------------------------------

void TANCFShellTemplate::SetNNodes(int Value) {
  TANCFElementTemplate::SetNNodes(Value);
  // Changing the node count discards the stored thicknesses, so SetTh has to be called after this.
  fTh.assign(size_t(fNNodes), 0.0);
}

double TANCFShellTemplate::GetTh(int Index) const {
  return Index >= 1 && Index <= fNNodes ? fTh[size_t(Index - 1)] : 0.0;
}

void TANCFShellTemplate::SetTh(int Index, double Value) {
  if (Index >= 1 && Index <= fNNodes) fTh[size_t(Index - 1)] = Value;
}

}  // namespace zq::modules::ancf
