#include "modules/ancf/ANCFElement.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/ANCFSimBody.h"
#include "sim/core/MainObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "sim/core/RunFailure.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::modules::ancf {

namespace {

constexpr int MaxFrameIterations = 100;
constexpr double LinearAnalysisTolerance = 1e-12;

bool LinearAnalysisRuns() { return sim::LinearizationMode != 0; }

// The element-parallel solver expresses nodal rotational forces as moments.
bool MomentsAtNodes() { return sim::IntegrationMethod == 9; }

double FirstTreeTime() {
  const sim::TTreeInfo* t = sim::GetTreeInfo(1);
  return t ? t->Time() : 0.0;
}

TVector3 Gravitation() { return ModelGravitation(); }

// The rotation matrix of the Euler parameters (q0, q).
TMatrix3 EulerRotation(double q0, const TVector3& q) {
  TMatrix3 M;
  M.InitFromQuaternion(q0, q._[1], q._[2], q._[3]);
  return M;
}

TVector3 Unit(int a) {
  TVector3 e;
  e.is_unit(a);
  return e;
}

// What the failed frame iteration met: which body, element and node, and
// why; written once by the element that raised the run's error.
std::mutex FrameFailureLock;
std::string FrameFailureText;


}  // namespace

// ---------------------------------------------------------------------------
// TCustomANCFElement
// ---------------------------------------------------------------------------

TCustomANCFElement::TCustomANCFElement(TCustomANCFBody* aOwner) : Owner(aOwner) {
  iFloatingNode = 0;
  SetEnabled(true);
}

void TCustomANCFElement::SetNNodes(int N) {
  if (N < 0) N = 0;
  fNNodes = N;
  QSize = 6 * N;
  numerics::SetBlockMatrix6x6Size(M0, N);
  AifNodes.assign(size_t(N), TMatrix3(1.0));
  A0ifNodes.assign(size_t(N), TMatrix3(1.0));
  ENodes.assign(size_t(N), nullptr);
  B_f.assign(size_t(N), TMatrix3(0.0));
  for (TVector6Array* a : {&Q, &cbW, &vQ, &QNodes, &StoredQNodes}) a->assign(size_t(N), TVector6(0.0));
  for (TDoubleArray* v : {&hRight, &cbU, &cbvU, &fZ, &fPressureModal}) v->assign(size_t(QSize + 1), 0.0);
  fJT.assign(size_t(QSize) * size_t(QSize), 0.0);
  fRhs.assign(size_t(QSize), 0.0);
}

void TCustomANCFElement::SetEnabled(bool Value) {
  fEnabled = Value;
  if (!Value)
    for (TVector6& q : QNodes) q = TVector6(0.0);
}

std::string TakeFrameFailureDetail() {
  std::lock_guard<std::mutex> lock(FrameFailureLock);
  std::string text;
  text.swap(FrameFailureText);
  return text;
}

void TCustomANCFElement::FrameIterationFailed(double Residual, double Tol) {
  // The run's error once; the run control shows the text when the run ends,
  // and the flexible body tells what the element met.
  if (!sim::RaiseRunError(FloatingFrameErrorCode, TextFloatingFrameFails)) return;
  // The node turned farthest against the element's frame.
  int worst = 0;
  double turn = 0;
  for (int i = 0; i < fNNodes; ++i)
    if (Q[size_t(i)].r.abs() > turn) turn = Q[size_t(i)].r.abs(), worst = i;
  const double degrees = turn * 57.29577951308232;
  const std::string body = Owner ? Owner->Name() : std::string();
  const int node = worst < int(ENodes.size()) && ENodes[size_t(worst)] ? ENodes[size_t(worst)]->Index + 1 : worst + 1;
  const std::string text = zq::Format(
      "The flexible body %s, element %d: its frame and forms did not meet the nodes within %s in %d iterations "
      "(left %s; node %d turned %s degrees against the element's frame).",
      {body, ElementIndex + 1, zq::FloatToStrGeneral(Tol, 4), MaxFrameIterations, zq::FloatToStrGeneral(Residual, 4),
       node, zq::FloatToStrGeneral(std::round(degrees * 10) / 10, 4)});
  std::lock_guard<std::mutex> lock(FrameFailureLock);
  FrameFailureText = text;
}

double TCustomANCFElement::Tolerance() const {
  if (LinearAnalysisRuns()) return LinearAnalysisTolerance;
  return Owner ? Owner->SimANCFParameters()->InternalError() : LinearAnalysisTolerance;
}

void TCustomANCFElement::GetFloatingFrame() {
  Rf = Vf = Omf = TVector3(0.0);
  for (int i = 0; i < fNNodes; ++i) A0ifNodes[size_t(i)] = ENodes[size_t(i)]->Orientation * AifNodes[size_t(i)];
  const TMatrix3& A0 = A0ifNodes[size_t(iFloatingNode)];
  TVector3 p(0.0);
  for (int i = 0; i < fNNodes; ++i) {
    const TANCFNode& n = *ENodes[size_t(i)];
    const double a = fETemplate->Alpha[size_t(i)], b = fETemplate->Beta[size_t(i)];
    Rf += n.Position * a;
    Vf += n.Velocity * a;
    Omf += n.AngularVelocity * b;
    if (i != iFloatingNode) {
      double q0, q1, q2, q3;
      A0.T_mul(A0ifNodes[size_t(i)]).GetQuaternion(q0, q1, q2, q3);
      p += TVector3(q1, q2, q3) * b;
    }
  }
  A0f = A0 * EulerRotation(std::sqrt(std::max(0.0, 1 - p.mul(p))), p);
}

void TCustomANCFElement::ModalResidual(TDoubleArray& z) const {
  const TANCFElementTemplate& T = *fETemplate;
  for (int c = 1; c <= QSize; ++c) {
    const auto& idx = T.cbD0TInverseIndex[size_t(c - 1)];
    double s = 0;
    for (int k = 1; k <= idx[0]; ++k) {
      const int j = idx[size_t(k)];
      s += T.cbD0TInverse(j, c) * hRight[size_t(j)];
    }
    z[size_t(c)] = s;
  }
}

void TCustomANCFElement::FormsToNodes(const TDoubleArray& U, TVector6Array& Out) {
  const TANCFElementTemplate& T = *fETemplate;
  for (int c = 1; c <= QSize; ++c) {
    const auto& idx = T.cbD0TIndex[size_t(c - 1)];
    double s = 0;
    for (int k = 1; k <= idx[0]; ++k) {
      const int j = idx[size_t(k)];
      if (j > 6) s += T.cbDOT(j, c) * U[size_t(j)];
    }
    hRight[size_t(c)] = s;
  }
  for (int i = 0; i < fNNodes; ++i)
    for (int c = 1; c <= 6; ++c) Out[size_t(i)][c] = hRight[size_t(6 * i + c)];
}

double TCustomANCFElement::StoreResidual(int i, const TVector3& t, const TVector3& r) {
  for (int a = 1; a <= 3; ++a) {
    hRight[size_t(6 * i + a)] = t._[a];
    hRight[size_t(6 * i + 3 + a)] = r._[a];
  }
  return t.abs() + r.abs();
}

void TCustomANCFElement::ModalForcesToNodes(TVector6Array& Nodal) const {
  const TANCFElementTemplate& T = *fETemplate;
  for (int c = 1; c <= QSize; ++c) {
    const auto& idx = T.cbD0TInverseIndexRows[size_t(c - 1)];
    double s = 0;
    for (int k = 1; k <= idx[0]; ++k) {
      const int j = idx[size_t(k)];
      s += T.cbD0TInverse(c, j) * hRight[size_t(j)];
    }
    Nodal[size_t((c - 1) / 6)][(c - 1) % 6 + 1] = s;
  }
}

namespace {

// The coefficients of the turn's rate map T(r) = E + a*~r + b*~r^2 and
// c = a'/|r|, d = b'/|r| for their rates, by their series near r = 0.
void TurnRateCoefficients(double t, double& a, double& b, double& c, double& d) {
  const double t2 = t * t;
  if (t < 0.1) {
    a = 0.5 + t2 * (-1.0 / 24 + t2 * (1.0 / 720 + t2 * (-1.0 / 40320 + t2 / 3628800)));
    b = 1.0 / 6 + t2 * (-1.0 / 120 + t2 * (1.0 / 5040 + t2 * (-1.0 / 362880 + t2 / 39916800)));
    c = -1.0 / 12 + t2 * (1.0 / 180 + t2 * (-1.0 / 6720 + t2 / 453600));
    d = -1.0 / 60 + t2 * (1.0 / 1260 + t2 * (-1.0 / 60480 + t2 / 4989600));
    return;
  }
  const double s = std::sin(t), co = std::cos(t), t3 = t2 * t, t4 = t2 * t2;
  a = (1 - co) / t2;
  b = (t - s) / t3;
  c = s / t3 - 2 * (1 - co) / t4;
  d = (1 - co) / t4 - 3 * (t - s) / (t4 * t);
}

}  // namespace

TMatrix3 TCustomANCFElement::NodeTurn(const TVector3& r) {
  TMatrix3 M;
  M.is_rot(r);
  return M;
}

void TCustomANCFElement::AngleRateAxes(const TVector3& r, TVector3& g1, TVector3& g2, TVector3& g3) {
  // The angular velocity of exp(~r) is T(r)*r': its columns.
  double a, b, c, d;
  TurnRateCoefficients(r.abs(), a, b, c, d);
  for (int k = 1; k <= 3; ++k) {
    const TVector3 e = Unit(k);
    const TVector3 g = e + r.x(e) * a + r.x(r.x(e)) * b;
    (k == 1 ? g1 : k == 2 ? g2 : g3) = g;
  }
}

TVector3 TCustomANCFElement::AngleRateProducts(const TVector3& r, const TVector3& w) {
  // d/dt(T(r))*r' with r' = w: a' (r x w) + b' r x (r x w) + b w x (r x w),
  // the coefficients' rates a' = c (r.w), b' = d (r.w).
  double a, b, c, d;
  TurnRateCoefficients(r.abs(), a, b, c, d);
  const double rw = r.mul(w);
  const TVector3 rxw = r.x(w);
  return rxw * (c * rw) + r.x(rxw) * (d * rw) + w.x(rxw) * b;
}

namespace {
bool FourLanes();
bool FrameMapLUAnyProcessor(double* JT, int n, int* Pivot);
bool FrameMapLUFourLanes(double* JT, int n, int* Pivot);
}  // namespace

bool TCustomANCFElement::FactorFrameMap() {
  fFrameMapFactored = false;
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  if (n < 6 || fJT.size() < size_t(n) * size_t(n) || T.cbDOT.Rows() < n) return false;
  fPivot.resize(size_t(n));
  // JT(j, c) = Phi(c, j): the change of node coordinate c (frame
  // components; angles as small turns) under frame or modal coordinate j.
  // The frame moves by Rf += A0f*dR and A0f := A0f*Rot(dTheta), the forms
  // by cbU += du:
  //  - dR_a moves every node's place by e_a;
  //  - dTheta_a by e_a x (RoiNodes + Q.t), the node's current place in the
  //    frame (the template's rigid form holds the reference place only),
  //    and turns the node by e_a;
  //  - an elastic form j moves the node by its translations and turns it
  //    through its angles r, the turn exp(~r) (NodeTurn), by T(r)*dr
  //    (AngleRateAxes).
  // The same map takes the frame's velocity and angular velocity (frame
  // components) and the modal rates to the nodes' velocities and angular
  // velocities.
  auto JT = [&](int j, int c) -> double& { return fJT[size_t(j - 1) * size_t(n) + size_t(c - 1)]; };
  std::fill(fJT.begin(), fJT.end(), 0.0);
  for (int i = 0; i < fNNodes; ++i) {
    const int b = 6 * i;
    const TVector3 rho = T.RoiNodes[size_t(i)] + Q[size_t(i)].t;
    for (int a = 1; a <= 3; ++a) {
      JT(a, b + a) = 1;
      const TVector3 m = Unit(a).x(rho);
      for (int k = 1; k <= 3; ++k) JT(3 + a, b + k) = m._[k];
      JT(3 + a, b + 3 + a) = 1;
    }
    TVector3 g1, g2, g3;
    AngleRateAxes(Q[size_t(i)].r, g1, g2, g3);
    for (int j = 7; j <= n; ++j) {
      for (int k = 1; k <= 3; ++k) JT(j, b + k) = T.cbDOT(j, b + k);
      const TVector3 g = g1 * T.cbDOT(j, b + 4) + g2 * T.cbDOT(j, b + 5) + g3 * T.cbDOT(j, b + 6);
      for (int k = 1; k <= 3; ++k) JT(j, b + 3 + k) = g._[k];
    }
  }
  if (!(FourLanes() ? FrameMapLUFourLanes(fJT.data(), n, fPivot.data()) : FrameMapLUAnyProcessor(fJT.data(), n, fPivot.data())))
    return false;
  fFrameMapFactored = true;
  return true;
}

void TCustomANCFElement::SolveForNodalForces(double* b) const {
  // JT x = b.
  const int n = QSize;
  auto JT = [&](int j, int c) { return fJT[size_t(j - 1) * size_t(n) + size_t(c - 1)]; };
  for (int k = 1; k <= n; ++k) std::swap(b[k - 1], b[fPivot[size_t(k - 1)] - 1]);
  for (int r = 2; r <= n; ++r) {
    double s = b[r - 1];
    for (int k = 1; k < r; ++k) s -= JT(r, k) * b[k - 1];
    b[r - 1] = s;
  }
  for (int k = n; k >= 1; --k) {
    double s = b[k - 1];
    for (int c = k + 1; c <= n; ++c) s -= JT(k, c) * b[c - 1];
    b[k - 1] = s / JT(k, k);
  }
}

void TCustomANCFElement::SolveForFrameRates(double* b) const {
  // JT^T y = b: U^T w = b, L^T z = w, y = P^T z.
  const int n = QSize;
  auto JT = [&](int j, int c) { return fJT[size_t(j - 1) * size_t(n) + size_t(c - 1)]; };
  for (int k = 1; k <= n; ++k) {
    double s = b[k - 1];
    for (int j = 1; j < k; ++j) s -= JT(j, k) * b[j - 1];
    b[k - 1] = s / JT(k, k);
  }
  for (int k = n - 1; k >= 1; --k) {
    double s = b[k - 1];
    for (int j = k + 1; j <= n; ++j) s -= JT(j, k) * b[j - 1];
    b[k - 1] = s;
  }
  for (int k = n; k >= 1; --k) std::swap(b[k - 1], b[fPivot[size_t(k - 1)] - 1]);
}

namespace {

#define ZQ_INLINE __attribute__((always_inline)) inline

// Row pieces of Width columns held in registers while a sweep takes
// multiples of other rows from them (Acc -= s * Row) or adds them (Acc +=
// s * Row).
template <int Width>
ZQ_INLINE void SubtractMultiple(double (&Acc)[Width], double s, const double* Row) {
  for (int c = 0; c < Width; ++c) Acc[c] -= s * Row[c];
}
template <int Width>
ZQ_INLINE void AddMultiple(double (&Acc)[Width], double s, const double* Row) {
  for (int c = 0; c < Width; ++c) Acc[c] += s * Row[c];
}

// The widest piece, 12 or 6 columns, that fits from column c0 of a row of
// N (a multiple of 6).
ZQ_INLINE bool WidePiece(size_t c0, size_t N) { return c0 + 12 <= N; }

// The work space of ComputeSystemMatrix0, one per thread: Phi^-1, W times
// it and the nodal matrix (n x n each), and the nonzeros of a row of W.
// Shared by the elements a thread builds, it stays in the processor's
// caches from one element to the next; it grows once to the largest
// element and is never given back.
struct TSystemMatrixWork {
  std::vector<double> PhiInv, WX, NodalMass, WValues;
  std::vector<int> WCols;
};
thread_local TSystemMatrixWork SystemMatrixWork;

// The sweeps of the matrix build. Each is compiled twice: for every
// processor, and with the registers of four lanes where the processor has
// them (no fused multiply-add: every entry is rounded as in the first).

// U^T Y = I (JT's upper triangle U, N x N, row-major): row k of the lower
// triangular Y from the rows before it; in the piece from column c0 only
// rows j >= c0 hold nonzeros.
template <int W>
ZQ_INLINE void ForwardPiece(const double* JT, size_t N, double* X, int k, size_t c0) {
  double a[W];
  for (int q = 0; q < W; ++q) a[q] = c0 + size_t(q) == size_t(k) ? 1.0 : 0.0;
  for (int j = int(c0); j < k; ++j) {
    const double u = JT[size_t(j) * N + size_t(k)];
    if (u != 0) SubtractMultiple<W>(a, u, X + size_t(j) * N + c0);
  }
  const double d = JT[size_t(k) * N + size_t(k)];
  double* y = X + size_t(k) * N + c0;
  for (int q = 0; q < W; ++q) y[q] = a[q] / d;
}

// L^T Z = Y (JT's unit lower triangle L): row k from the rows after it.
template <int W>
ZQ_INLINE void BackwardPiece(const double* JT, size_t N, double* X, int k, size_t c0) {
  double a[W];
  double* z = X + size_t(k) * N + c0;
  for (int q = 0; q < W; ++q) a[q] = z[q];
  for (size_t j = size_t(k) + 1; j < N; ++j) {
    const double l = JT[j * N + size_t(k)];
    if (l != 0) SubtractMultiple<W>(a, l, X + j * N + c0);
  }
  for (int q = 0; q < W; ++q) z[q] = a[q];
}

ZQ_INLINE void TriangularInverses(const double* JT, size_t N, double* X) {
  const int n = int(N);
  for (int k = 0; k < n; ++k) {
    size_t c0 = 0;
    while (c0 <= size_t(k))
      if (WidePiece(c0, N)) ForwardPiece<12>(JT, N, X, k, c0), c0 += 12;
      else ForwardPiece<6>(JT, N, X, k, c0), c0 += 6;
    std::fill(X + size_t(k) * N + c0, X + size_t(k + 1) * N, 0.0);
  }
  for (int k = n - 2; k >= 0; --k)
    for (size_t c0 = 0; c0 < N;)
      if (WidePiece(c0, N)) BackwardPiece<12>(JT, N, X, k, c0), c0 += 12;
      else BackwardPiece<6>(JT, N, X, k, c0), c0 += 6;
}

// Row j of WX = W * X from the Count nonzeros of W's row j (columns Cols,
// values Values).
template <int W>
ZQ_INLINE void WeightedRowPiece(const double* X, size_t N, const int* Cols, const double* Values, int Count,
                                double* Out, size_t c0) {
  double a[W] = {};
  for (int m = 0; m < Count; ++m) AddMultiple<W>(a, Values[m], X + size_t(Cols[m]) * N + c0);
  std::copy(a, a + W, Out + c0);
}

ZQ_INLINE void WeightedRow(const double* X, size_t N, const int* Cols, const double* Values, int Count,
                           double* Out) {
  for (size_t c0 = 0; c0 < N;)
    if (WidePiece(c0, N)) WeightedRowPiece<12>(X, N, Cols, Values, Count, Out, c0), c0 += 12;
    else WeightedRowPiece<6>(X, N, Cols, Values, Count, Out, c0), c0 += 6;
}

// The node blocks on and below the diagonal of M = X^T * WX, each by
// halves of three rows held in registers.
ZQ_INLINE void LowerNodeBlocks(const double* X, const double* WX, size_t N, double* M) {
  const int nodes = int(N / 6);
  for (int bi = 0; bi < nodes; ++bi)
    for (int bj = 0; bj <= bi; ++bj)
      for (int h = 0; h < 6; h += 3) {
        double a[3][6] = {};
        for (size_t j = 0; j < N; ++j) {
          const double* x = X + j * N + size_t(6 * bi + h);
          const double* wx = WX + j * N + size_t(6 * bj);
          for (int r = 0; r < 3; ++r) AddMultiple<6>(a[r], x[r], wx);
        }
        for (int r = 0; r < 3; ++r) std::copy(a[r], a[r] + 6, M + size_t(6 * bi + h + r) * N + size_t(6 * bj));
      }
}

void TriangularInversesAnyProcessor(const double* JT, size_t N, double* X) { TriangularInverses(JT, N, X); }
void WeightedRowAnyProcessor(const double* X, size_t N, const int* Cols, const double* Values, int Count,
                             double* Out) {
  WeightedRow(X, N, Cols, Values, Count, Out);
}
void LowerNodeBlocksAnyProcessor(const double* X, const double* WX, size_t N, double* M) {
  LowerNodeBlocks(X, WX, N, M);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void TriangularInversesFourLanes(const double* JT, size_t N, double* X) {
  TriangularInverses(JT, N, X);
}
__attribute__((target("avx2"))) void WeightedRowFourLanes(const double* X, size_t N, const int* Cols,
                                                           const double* Values, int Count, double* Out) {
  WeightedRow(X, N, Cols, Values, Count, Out);
}
__attribute__((target("avx2"))) void LowerNodeBlocksFourLanes(const double* X, const double* WX, size_t N,
                                                               double* M) {
  LowerNodeBlocks(X, WX, N, M);
}
bool FourLanes() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}
#else
void TriangularInversesFourLanes(const double* JT, size_t N, double* X) { TriangularInverses(JT, N, X); }
void WeightedRowFourLanes(const double* X, size_t N, const int* Cols, const double* Values, int Count,
                          double* Out) {
  WeightedRow(X, N, Cols, Values, Count, Out);
}
void LowerNodeBlocksFourLanes(const double* X, const double* WX, size_t N, double* M) {
  LowerNodeBlocks(X, WX, N, M);
}
bool FourLanes() { return false; }
#endif

// LU with partial pivoting in place of the N x N row-major JT (multipliers
// below the diagonal), the rows' interchanges in Pivot (1-based). False
// when a column has no pivot above 1e-300 or a non-finite one.
ZQ_INLINE bool FrameMapLU(double* JTData, int n, int* Pivot) {
  auto JT = [&](int j, int c) -> double& { return JTData[size_t(j - 1) * size_t(n) + size_t(c - 1)]; };
  for (int k = 1; k <= n; ++k) {
    int p = k;
    double best = std::fabs(JT(k, k));
    for (int r = k + 1; r <= n; ++r)
      if (std::fabs(JT(r, k)) > best) best = std::fabs(JT(r, k)), p = r;
    if (!(best > 1e-300) || !std::isfinite(best)) return false;
    Pivot[k - 1] = p;
    if (p != k)
      for (int c = 1; c <= n; ++c) std::swap(JT(k, c), JT(p, c));
    const double d = JT(k, k);
    const double* pivotRow = &JT(k, 1);
    for (int r = k + 1; r <= n; ++r) {
      // Most of the map's entries are zeros, whose rows need no division.
      if (JT(r, k) == 0) continue;
      const double f = JT(r, k) / d;
      JT(r, k) = f;
      if (f == 0) continue;
      double* row = &JT(r, 1);
      for (int c = k; c < n; ++c) row[c] -= f * pivotRow[c];
    }
  }
  return true;
}

bool FrameMapLUAnyProcessor(double* JT, int n, int* Pivot) { return FrameMapLU(JT, n, Pivot); }
#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) bool FrameMapLUFourLanes(double* JT, int n, int* Pivot) {
  return FrameMapLU(JT, n, Pivot);
}
#else
bool FrameMapLUFourLanes(double* JT, int n, int* Pivot) { return FrameMapLU(JT, n, Pivot); }
#endif

#undef ZQ_INLINE

}  // namespace

void TCustomANCFElement::FrameMapInverse(double* X) const {
  // Phi^-1 = JT^-T = P^T L^-T U^-T, row by row (X is n x n, row-major): the
  // columns are SolveForFrameRates of the unit vectors, each entry with the
  // same operations in the same order, but the sweeps go along rows of X in
  // pieces held in registers and skip the zeros a unit right-hand side
  // leaves before its one. n is a multiple of 6.
  const int n = QSize;
  const size_t N = size_t(n);
  if (FourLanes()) TriangularInversesFourLanes(fJT.data(), N, X);
  else TriangularInversesAnyProcessor(fJT.data(), N, X);
  // The row interchanges, last first.
  for (int k = n - 1; k >= 0; --k) {
    const int p = fPivot[size_t(k)] - 1;
    if (p != k) std::swap_ranges(X + size_t(k) * N, X + size_t(k + 1) * N, X + size_t(p) * N);
  }
}

void TCustomANCFElement::ConsistentForcesToNodes(TVector6Array& Nodal, bool Factored) {
  // The residual's derivative by the nodes' coordinates is minus A0f^T for
  // positions and minus (B*A0f)^T for angles (or A0f^T for moments), the
  // maps the callers apply, so the nodal forces are Phi^-T times the forces
  // on the frame and modal coordinates.
  const int n = QSize;
  if (!(Factored && fFrameMapFactored) && !FactorFrameMap()) {
    ModalForcesToNodes(Nodal);
    return;
  }
  for (int c = 1; c <= n; ++c) fRhs[size_t(c - 1)] = hRight[size_t(c)];
  SolveForNodalForces(fRhs.data());
  for (int c = 1; c <= n; ++c) Nodal[size_t((c - 1) / 6)][(c - 1) % 6 + 1] = fRhs[size_t(c - 1)];
}

void TCustomANCFElement::AddInertiaOfTheMotion() {
  const TANCFElementTemplate& T = *fETemplate;
  const TRealRows& W = T.FrameFormMass;
  const int n = QSize;
  if (W.Rows() < n || !fFrameMapFactored) return;
  // The frame's and forms' accelerations from the nodes' relative ones
  // (cbW): Phi times (frame acceleration + w x v, angular acceleration,
  // modal accelerations).
  for (int i = 0; i < fNNodes; ++i)
    for (int k = 1; k <= 6; ++k) fRhs[size_t(6 * i + k - 1)] = cbW[size_t(i)][k];
  SolveForFrameRates(fRhs.data());
  const TVector3 w = Omf1, v = A0f.T_mul(Vf);
  const TVector3 dw(fRhs[3], fRhs[4], fRhs[5]);
  const TVector3 dv = TVector3(fRhs[0], fRhs[1], fRhs[2]) - w.x(v);
  auto Rate = [&](int j) { return j <= 3 ? v._[j] : j <= 6 ? w._[j - 3] : cbvU[size_t(j)]; };
  auto Acc = [&](int j) { return j <= 3 ? dv._[j] : j <= 6 ? dw._[j - 3] : fRhs[size_t(j - 1)]; };
  // The inertia tensor's change with the forms, dI = -sum Q_c (L_c + L_c^T),
  // and its rate.
  TMatrix3 dI(0.0), ddI(0.0);
  for (int c = 1; c <= n; ++c) {
    const TMatrix3& L = T.L_i[size_t(c - 1)];
    const double q = Q[size_t((c - 1) / 6)][(c - 1) % 6 + 1], vq = vQ[size_t((c - 1) / 6)][(c - 1) % 6 + 1];
    if (q == 0 && vq == 0) continue;
    const TMatrix3 S = L + L.T();
    dI -= S * q;
    ddI -= S * vq;
  }
  // Momenta p (linear) and h (angular, about the frame origin), frame
  // components, and the rows of W times the accelerations.
  TVector3 p(0.0), h(0.0);
  for (int j = 1; j <= n; ++j) {
    double sp = 0, sa = 0;
    for (int c = 1; c <= n; ++c) {
      const double wjc = W(j, c);
      if (wjc == 0) continue;
      sp += wjc * Rate(c);
      sa += wjc * Acc(c);
    }
    if (j <= 3) p._[j] = sp;
    else if (j <= 6) h._[j - 3] = sp;
    hRight[size_t(j)] += sa;
  }
  h += dI * w;
  const TVector3 F = w.x(p), M = dI * dw + ddI * w + w.x(h) + v.x(p);
  for (int a = 1; a <= 3; ++a) {
    hRight[size_t(a)] += F._[a];
    hRight[size_t(3 + a)] += M._[a];
  }
}

void TCustomANCFElement::AbsoluteToCB(bool ReInit) {
  if (sim::CurrentRunError() != 0) return;
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  const double tol = Tolerance();
  for (int i = 0; i < fNNodes; ++i) A0ifNodes[size_t(i)] = ENodes[size_t(i)]->Orientation * AifNodes[size_t(i)];
  if (ReInit) {
    GetFloatingFrame();
    std::fill(cbU.begin(), cbU.end(), 0.0);
    std::fill(cbvU.begin(), cbvU.end(), 0.0);
    for (int i = 0; i < fNNodes; ++i) Q[size_t(i)] = vQ[size_t(i)] = TVector6(0.0);
  }
  TDoubleArray& z = fZ;
  // Position iteration.
  int k = 0;
  double s = 0;
  do {
    s = 0;
    for (int i = 0; i < fNNodes; ++i) {
      const TANCFNode& nd = *ENodes[size_t(i)];
      const TVector3 rt = A0f.T_mul(Rf - nd.Position) + T.RoiNodes[size_t(i)] + Q[size_t(i)].t;
      const TMatrix3 Mi = NodeTurn(Q[size_t(i)].r);
      const TVector3 rr = numerics::TildaToVector(Mi * A0ifNodes[size_t(i)].T_mul(A0f));
      s += StoreResidual(i, rt, rr);
    }
    ++k;
    if (k > MaxFrameIterations) FrameIterationFailed(s, tol);
    if ((s < tol || k > MaxFrameIterations || !fEnabled) && k > 1) {
      nCountX = k - 1;
      break;
    }
    // The template's inverse form matrix (the residual's derivative at the
    // reference shape) while that converges at once; from the third step
    // on, Newton's step through the exact derivative, Phi at the present
    // iterate (the fixed point alone stalls once an element bends by tens
    // of percent).
    if (k >= 3 && FactorFrameMap()) {
      for (int c = 1; c <= n; ++c) fRhs[size_t(c - 1)] = hRight[size_t(c)];
      SolveForFrameRates(fRhs.data());
      for (int c = 1; c <= n; ++c) z[size_t(c)] = fRhs[size_t(c - 1)];
    } else {
      ModalResidual(z);
    }
    const TVector3 dR(-z[1], -z[2], -z[3]), dTheta(-z[4], -z[5], -z[6]);
    for (int c = 7; c <= n; ++c) cbU[size_t(c)] -= z[size_t(c)];
    Rf += A0f * dR;
    TMatrix3 Rot;
    Rot.is_rot(dTheta);
    A0f = A0f * Rot;
    FormsToNodes(cbU, Q);
  } while (s >= tol);
  const bool Factored = FactorFrameMap();
  // The rates of the frame and the forms (not while a linear analysis
  // runs): exactly those whose map Phi gives the nodes' velocities and
  // angular velocities, the time derivative of the position relations (the
  // forms' angles as rates of the node's turn vector), so that
  // the kinetic energy is a function of the nodes' coordinates and rates.
  if (!LinearAnalysisRuns() && Factored) {
    for (int i = 0; i < fNNodes; ++i) {
      const TANCFNode& nd = *ENodes[size_t(i)];
      const TVector3 vt = A0f.T_mul(nd.Velocity), vr = A0f.T_mul(nd.AngularVelocity);
      for (int a = 1; a <= 3; ++a) {
        fRhs[size_t(6 * i + a - 1)] = vt._[a];
        fRhs[size_t(6 * i + 3 + a - 1)] = vr._[a];
      }
    }
    SolveForFrameRates(fRhs.data());
    Vf = A0f * TVector3(fRhs[0], fRhs[1], fRhs[2]);
    Omf = A0f * TVector3(fRhs[3], fRhs[4], fRhs[5]);
    for (int c = 7; c <= n; ++c) cbvU[size_t(c)] = fRhs[size_t(c - 1)];
    FormsToNodes(cbvU, vQ);
  } else if (!LinearAnalysisRuns()) {
    // Without the map: the iteration with the template's forms.
    k = 0;
    do {
      s = 0;
      for (int i = 0; i < fNNodes; ++i) {
        const TANCFNode& nd = *ENodes[size_t(i)];
        const TVector3 rho = T.RoiNodes[size_t(i)] + Q[size_t(i)].t;
        const TVector3 rv = A0f.T_mul(Vf + Omf.x(A0f * rho) - nd.Velocity) + vQ[size_t(i)].t;
        const TVector3 rw = A0f.T_mul(Omf - nd.AngularVelocity) + vQ[size_t(i)].r;
        s += StoreResidual(i, rv, rw);
      }
      ++k;
      if (k > MaxFrameIterations) FrameIterationFailed(s, 10 * tol);
      if ((s < 10 * tol || k > MaxFrameIterations || !fEnabled) && k > 1) {
        nCountV = k - 1;
        break;
      }
      ModalResidual(z);
      Vf += A0f * TVector3(-z[1], -z[2], -z[3]);
      Omf += A0f * TVector3(-z[4], -z[5], -z[6]);
      for (int c = 7; c <= n; ++c) cbvU[size_t(c)] -= z[size_t(c)];
      FormsToNodes(cbvU, vQ);
    } while (s >= tol);
  }
  // Quadratic velocity terms: what the nodes' accelerations (frame
  // components) hold beside Phi times the frame's and forms' accelerations.
  // A node's angular velocity relative to the frame is T(r)*r' (the columns
  // g1, g2, g3 of AngleRateAxes), its derivative in the frame
  // T*r'' + T'*r' (AngleRateProducts).
  Omf1 = A0f.T_mul(Omf);
  for (int i = 0; i < fNNodes; ++i) {
    const TVector3 rho = T.RoiNodes[size_t(i)] + Q[size_t(i)].t;
    const TVector3& w = vQ[size_t(i)].r;
    TVector6& W = cbW[size_t(i)];
    W.t = Omf1.x(Omf1.x(rho)) + Omf1.x(vQ[size_t(i)].t) * 2;
    if (Factored) {
      TVector3 g1, g2, g3;
      AngleRateAxes(Q[size_t(i)].r, g1, g2, g3);
      const TVector3 g = g1 * w._[1] + g2 * w._[2] + g3 * w._[3];
      W.r = Omf1.x(g) + AngleRateProducts(Q[size_t(i)].r, w);
    } else {
      W.r = Omf1.x(w);
      W.r._[1] += w._[2] * w._[3];
      W.r._[2] -= w._[1] * w._[3];
      W.r._[3] += w._[1] * w._[2];
    }
  }
}

void TCustomANCFElement::ComputeInternalForces() {
  if (!fEnabled) return;
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  if (T.cbStyle) {
    // 1.
    AbsoluteToCB(FirstTreeTime() == 0 && !LinearAnalysisRuns());
    // 2. The external frame force, with the sign of the generalised forces.
    TVector3 Fe(0.0);
    if (Owner && Owner->UseGravity) Fe = A0f.T_mul(Gravitation() * (-9.81 * T.Mass));
    // 3. Pressure, towards the body's pressure side. Following the
    // element, it acts on the current surface (Fp, Mp and the forms'
    // share): the exact derivative of its work, so that the pressure of a
    // closed shell is minus the gradient of p times the enclosed volume.
    // As a frame force on the reference area it missed the work of the
    // forms and of the surface's stretch and turn.
    const double p = Owner ? Owner->SimANCFParameters()->Pressure() : 0.0;
    TVector3 Fp(0.0), Mp(0.0);
    bool PressureModal = false;
    if (p != 0) {
      PressureForceValue = T.Area * p;
      const TPressureModelType model = Owner->PressureModelType();
      const double side = Owner->PressureSide;
      if (model == pmtFloatingFrame && SurfacePressure(side * p, Fp, Mp)) {
        PressureModal = true;
        PressureForce.t = A0f * Fp;
        PressureForce.r = A0f * Mp;
      } else if (model == pmtFloatingFrame || model == pmtBase) {
        if (model == pmtFloatingFrame)
          PressureForce.t = TVector3(0, 0, -side * PressureForceValue);
        else
          PressureForce.t = A0f.T_mul(Owner->GetA0Base() * (ePressureBase * (-side * PressureForceValue)));
        Fe += PressureForce.t;
        PressureForce.r = T.roc.x(PressureForce.t);
        PressureForce.t = A0f * PressureForce.t;
        PressureForce.r = A0f * PressureForce.r;
      }
    }
    // 4. The frame's generalised force (its gyroscopic terms come with the
    // inertia in 8 when the frame map is at hand).
    const bool Exact = fFrameMapFactored && T.FrameFormMass.Rows() >= n;
    const TVector3 F = (Exact ? TVector3(0.0) : Omf1.x(Omf1.x(T.roc * T.Mass))) + Fe + Fp;
    const TVector3 M = (Exact ? TVector3(0.0) : Omf1.x(T.ITensor * Omf1)) + T.roc.x(Fe) + Mp;
    std::fill(hRight.begin(), hRight.end(), 0.0);
    for (int a = 1; a <= 3; ++a) {
      hRight[size_t(a)] = F._[a];
      hRight[size_t(3 + a)] = M._[a];
    }
    if (PressureModal)
      for (int c = 7; c <= n; ++c) hRight[size_t(c)] += fPressureModal[size_t(c)];
    // 5. Centrifugal terms of the elastic forms.
    for (int c = 1; c <= n; ++c) {
      const double b = Omf1.mul(T.L_i[size_t(c - 1)] * Omf1);
      if (b == 0) continue;
      const auto& idx = T.cbD0TIndex[size_t(c - 1)];
      for (int k = 1; k <= idx[0]; ++k) {
        const int j = idx[size_t(k)];
        if (j > 6) hRight[size_t(j)] += b * T.cbDOT(j, c);
      }
    }
    // 6. Elastic and damping forces.
    const double zeta = Owner ? Owner->SimANCFParameters()->DissRatio() : 0.0;
    const double beta = Owner ? Owner->SimANCFParameters()->BDiss() : 0.0;
    for (int c = 7; c <= n; ++c) {
      const double w = T.cbOmega[size_t(c - 7)];
      hRight[size_t(c)] += w * w * cbU[size_t(c)] + (2 * zeta * w + beta * w * w) * cbvU[size_t(c)];
    }
    // 7. Relative accelerations.
    for (int i = 0; i < fNNodes; ++i) {
      const TANCFNode& nd = *ENodes[size_t(i)];
      TVector6& W = cbW[size_t(i)];
      W.t = A0f.T_mul(nd.Acceleration) - W.t;
      W.r = A0f.T_mul(nd.AngularAcceleration) - W.r;
    }
    // 8. Inertia: Lagrange's equations of the kinetic energy KE reports, on
    // the frame and modal coordinates.
    if (Exact) AddInertiaOfTheMotion();
    // 9. Nodal forces, through the frame's and forms' exact dependence on
    // the nodes (the template's inverse form matrix alone balances moments
    // about the reference node places, not the current ones, and made the
    // forces non-conservative once the element deforms).
    ConsistentForcesToNodes(QNodes, true);
    if (!Exact)
      for (int i = 0; i < fNNodes; ++i)
        for (int j = 0; j < fNNodes; ++j)
          QNodes[size_t(i)].add(T.MassMatrixLocalFa[size_t(i)][size_t(j)].MultByVector6(cbW[size_t(j)]));
  }
  // 10.
  const bool moments = MomentsAtNodes();
  if (!moments)
    for (int i = 0; i < fNNodes; ++i) B_f[size_t(i)] = ENodes[size_t(i)]->B * A0f;
  // 11.
  for (int i = 0; i < fNNodes; ++i) {
    const TANCFNode& nd = *ENodes[size_t(i)];
    TVector6& q = QNodes[size_t(i)];
    if (nd.RigidBody) q.r += A0f.T_mul(nd.RotatedLocalPosition).x(q.t);
    q.t = A0f * q.t;
    q.r = moments ? A0f * q.r : B_f[size_t(i)] * q.r;
  }
}

void TCustomANCFElement::ComputeSystemMatrix0() {
  if (!fEnabled) return;
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  // The matrix at the present shape, Phi^-T * (FrameFormMass + the forms'
  // weighted stiffness w^2 and damping) * Phi^-1: the derivative of the
  // inertia forces by the nodes' accelerations, and of the elastic and
  // damping forces by the nodes' coordinates and rates less the terms of
  // the map's own change (of the order of the forms' forces). The
  // template's is that at the reference shape: once the nodes turn against
  // their element by tenths of a radian it put the stiff forms' stiffness
  // (the drilling form's, thousands of hertz) on the wrong combinations of
  // the nodes' angles, and the implicit steps had to shrink to
  // microseconds.
  const bool Exact = T.cbStyle && fFrameMapFactored && T.FrameFormMass.Rows() >= n && n >= 6;
  double* NodalMass = nullptr;
  if (Exact) {
    const size_t N = size_t(n);
    TSystemMatrixWork& work = SystemMatrixWork;
    for (std::vector<double>* v : {&work.PhiInv, &work.WX, &work.NodalMass})
      if (v->size() < N * N) v->resize(N * N);
    if (work.WCols.size() < N) work.WCols.resize(N), work.WValues.resize(N);
    FrameMapInverse(work.PhiInv.data());
    // WX = W * Phi^-1 over the nonzero entries of W (the frame's block, its
    // coupling with the forms and the forms' diagonal), each row's sum in
    // pieces held in registers.
    const double* X = work.PhiInv.data();
    for (int j = 0; j < n; ++j) {
      // The row's nonzeros, written without a branch each (kept where w is
      // not zero).
      int count = 0;
      int* cols = work.WCols.data();
      double* values = work.WValues.data();
      const double stiffness = WeightedFormStiffness(j + 1);
      for (int k = 0; k < n; ++k) {
        const double w = T.FrameFormMass(j + 1, k + 1) + (j == k ? stiffness : 0.0);
        cols[count] = k, values[count] = w;
        count += w != 0;
      }
      double* out = work.WX.data() + size_t(j) * N;
      if (FourLanes()) WeightedRowFourLanes(X, N, work.WCols.data(), work.WValues.data(), count, out);
      else WeightedRowAnyProcessor(X, N, work.WCols.data(), work.WValues.data(), count, out);
    }
    NodalMass = work.NodalMass.data();
    // Phi^-T * WX, symmetric: only the node blocks on and below the
    // diagonal, which are all the loop below reads.
    if (FourLanes()) LowerNodeBlocksFourLanes(X, work.WX.data(), N, NodalMass);
    else LowerNodeBlocksAnyProcessor(X, work.WX.data(), N, NodalMass);
  }
  const TMatrix3 Tm = A0f.T();
  const bool moments = MomentsAtNodes();
  if (!moments)
    for (int i = 0; i < fNNodes; ++i) B_f[size_t(i)] = ENodes[size_t(i)]->B * A0f;
  for (int i = 0; i < fNNodes; ++i)
    for (int j = 0; j <= i; ++j) {
      numerics::TMatrix6x6 P;
      if (!Exact) P = fETemplate->SystemMatrixLocal[size_t(i)][size_t(j)];
      else {
        P._0();
        for (int a = 1; a <= 6; ++a)
          for (int b = 1; b <= 6; ++b)
            P.Block((a - 1) / 3 + 1, (b - 1) / 3 + 1)._[(a - 1) % 3 + 1][(b - 1) % 3 + 1] +=
                NodalMass[size_t(6 * i + a - 1) * size_t(n) + size_t(6 * j + b - 1)];
      }
      const TANCFNode& ni = *ENodes[size_t(i)];
      const TANCFNode& nj = *ENodes[size_t(j)];
      if (ni.RigidBody) P.MultByTilda(Tm * ni.RotatedLocalPosition, true);
      if (nj.RigidBody) P.MultByTilda(Tm * nj.RotatedLocalPosition, false);
      const numerics::TMatrix6x6 R =
          moments ? P.Transform(Tm, Tm, A0f) : P.Transform(Tm, B_f[size_t(j)].T(), B_f[size_t(i)]);
      M0[size_t(i)][size_t(j)] = R;
      if (j != i) M0[size_t(j)][size_t(i)].EqualsT(&R);
    }
  AddPressureLoadStiffness();
}

void TCustomANCFElement::AddPressureLoadStiffness() {
  // The inflation pressure follows the surface: its forces change with the
  // nodes as much as a membrane's tension does (p times the element's size
  // against a thin wall's bending stiffness), and a matrix without them
  // lets the implicit step's iterations overshoot the wall's turns.
  if (!fEnabled || !Owner || !fETemplate || !fETemplate->cbStyle || !fFrameMapFactored) return;
  if (!Owner->MatrixHoldsStiffness() || Owner->PressureModelType() != pmtFloatingFrame) return;
  const double p = Owner->SimANCFParameters()->Pressure(), a2 = Owner->GAlpha2();
  if (p == 0 || a2 == 0 || !SurfacePressureStiffness(Owner->PressureSide * p, fPressureK)) return;
  const int n = QSize;
  const TMatrix3 Tm = A0f.T();
  const bool moments = MomentsAtNodes();
  // The matrix is symmetric: the symmetric part (over a closed surface the
  // parts that are not cancel, the whole being the second derivative of p
  // times the enclosed volume).
  auto K = [&](int r, int c) {
    return 0.5 * a2 * (fPressureK[size_t(r) * size_t(n) + size_t(c)] + fPressureK[size_t(c) * size_t(n) + size_t(r)]);
  };
  for (int i = 0; i < fNNodes; ++i)
    for (int j = 0; j <= i; ++j) {
      numerics::TMatrix6x6 P;
      for (int a = 1; a <= 6; ++a)
        for (int b = 1; b <= 6; ++b)
          P.Block((a - 1) / 3 + 1, (b - 1) / 3 + 1)._[(a - 1) % 3 + 1][(b - 1) % 3 + 1] =
              K(6 * i + a - 1, 6 * j + b - 1);
      const TANCFNode& ni = *ENodes[size_t(i)];
      const TANCFNode& nj = *ENodes[size_t(j)];
      if (ni.RigidBody) P.MultByTilda(Tm * ni.RotatedLocalPosition, true);
      if (nj.RigidBody) P.MultByTilda(Tm * nj.RotatedLocalPosition, false);
      const numerics::TMatrix6x6 R =
          moments ? P.Transform(Tm, Tm, A0f) : P.Transform(Tm, B_f[size_t(j)].T(), B_f[size_t(i)]);
      M0[size_t(i)][size_t(j)].is_self_add(R);
      if (j != i) M0[size_t(j)][size_t(i)].EqualsT(&M0[size_t(i)][size_t(j)]);
    }
}

double TCustomANCFElement::WeightedFormStiffness(int j) const {
  const TANCFElementTemplate& T = *fETemplate;
  if (j <= 6 || size_t(j - 7) >= T.cbOmega.size()) return 0;
  const double w = T.cbOmega[size_t(j - 7)];
  return T.SystemStiffnessWeight * w * w + T.SystemDampingWeight * 2 * w;
}

double TCustomANCFElement::KE() {
  const TANCFElementTemplate& T = *fETemplate;
  Omf1 = A0f.T_mul(Omf);
  const int n = QSize;
  if (T.FrameFormMass.Rows() >= n && n >= 6) {
    // Half the quadratic form of the frame and modal mass matrix in the
    // frame's velocity, angular velocity (frame components) and the modal
    // rates, with the inertia tensor's change with the forms:
    // -sum Q_c w.L_c w.
    const TVector3 w = Omf1, v = A0f.T_mul(Vf);
    auto Rate = [&](int j) { return j <= 3 ? v._[j] : j <= 6 ? w._[j - 3] : cbvU[size_t(j)]; };
    double e = 0;
    for (int j = 1; j <= n; ++j) {
      const double rj = Rate(j);
      if (rj == 0) continue;
      double s = 0;
      for (int c = 1; c <= n; ++c) s += T.FrameFormMass(j, c) * Rate(c);
      e += rj * s;
    }
    double d = 0;
    for (int c = 1; c <= n; ++c) {
      const double q = Q[size_t((c - 1) / 6)][(c - 1) % 6 + 1];
      if (q != 0) d += q * w.mul(T.L_i[size_t(c - 1)] * w);
    }
    return 0.5 * e - d;
  }
  const TVector3 v = A0f.T_mul(Vf);
  const double m = T.Mass;
  TVector3 P1(0.0), P2(0.0);
  double qq = 0;
  for (int i = 0; i < fNNodes; ++i) {
    const TVector6& vi = vQ[size_t(i)];
    P1 += T.Mrq_r[size_t(i)] * vi.t + T.Mrq_p[size_t(i)] * vi.r;
    P2 += T.Mpq_r[size_t(i)] * vi.t + T.Mpq_p[size_t(i)] * vi.r;
    for (int j = 0; j < fNNodes; ++j) {
      const TVector6 mv = T.Mqq[size_t(i)][size_t(j)].MultByVector6(vQ[size_t(j)]);
      qq += vi.t.mul(mv.t) + vi.r.mul(mv.r);
    }
  }
  return 0.5 * (m * Vf.mul(Vf) + Omf1.mul(T.ITensor * Omf1) - 2 * m * v.mul(T.roc.x(Omf1)) + 2 * v.mul(P1) +
                2 * Omf1.mul(P2) + qq);
}

void TCustomANCFElement::Momentum(TVector3& P, TVector3& H) const {
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  const TVector3 w = A0f.T_mul(Omf), v = A0f.T_mul(Vf);
  TVector3 p(0.0), h(0.0);
  if (T.FrameFormMass.Rows() >= n && n >= 6) {
    // The rows of the frame's velocity and angular velocity of W times the
    // rates, and the derivative of -sum Q_c w.L_c w by w.
    auto Rate = [&](int j) { return j <= 3 ? v._[j] : j <= 6 ? w._[j - 3] : cbvU[size_t(j)]; };
    for (int j = 1; j <= 6; ++j) {
      double s = 0;
      for (int c = 1; c <= n; ++c) s += 0.5 * (T.FrameFormMass(j, c) + T.FrameFormMass(c, j)) * Rate(c);
      if (j <= 3) p._[j] = s;
      else h._[j - 3] = s;
    }
    for (int c = 1; c <= n; ++c) {
      const double q = Q[size_t((c - 1) / 6)][(c - 1) % 6 + 1];
      if (q == 0) continue;
      const TMatrix3& L = T.L_i[size_t(c - 1)];
      h -= (L * w + L.T() * w) * q;
    }
  } else {
    // The derivatives of the nodal form of KE.
    TVector3 P1(0.0), P2(0.0);
    for (int i = 0; i < fNNodes; ++i) {
      const TVector6& vi = vQ[size_t(i)];
      P1 += T.Mrq_r[size_t(i)] * vi.t + T.Mrq_p[size_t(i)] * vi.r;
      P2 += T.Mpq_r[size_t(i)] * vi.t + T.Mpq_p[size_t(i)] * vi.r;
    }
    p = v * T.Mass - T.roc.x(w) * T.Mass + P1;
    h = T.ITensor * w + T.roc.x(v) * T.Mass + P2;
  }
  P = A0f * p;
  H = Rf.x(P) + A0f * h;
}

double TCustomANCFElement::ElasticEnergy() const {
  if (!fEnabled || !fETemplate) return 0;
  const TANCFElementTemplate& T = *fETemplate;
  double e = 0;
  for (int c = 7; c <= QSize && size_t(c - 7) < T.cbOmega.size(); ++c) {
    const double w = T.cbOmega[size_t(c - 7)];
    e += w * w * cbU[size_t(c)] * cbU[size_t(c)];
  }
  return 0.5 * e;
}

double TCustomANCFElement::GravityEnergy(const TVector3& G) const {
  if (!fEnabled || !fETemplate || !(Owner && Owner->UseGravity)) return 0;
  const TANCFElementTemplate& T = *fETemplate;
  return -9.81 * T.Mass * G.mul(Rf + A0f * T.roc);
}

void TCustomANCFElement::GetFlexibleCoordinates(bool AndVelocities) {
  const TANCFElementTemplate& T = *fETemplate;
  for (int i = 0; i < fNNodes; ++i) {
    const TANCFNode& nd = *ENodes[size_t(i)];
    Q[size_t(i)].t = A0f.T_mul(nd.Position - (Rf + A0f * T.RoiNodes[size_t(i)]));
    A0f.T_mul(A0ifNodes[size_t(i)]).SmallAngles(Q[size_t(i)].r);
    if (AndVelocities) {
      vQ[size_t(i)].t = A0f.T_mul(nd.Velocity - Vf - Omf.x(A0f * T.RoiNodes[size_t(i)]));
      vQ[size_t(i)].r = A0f.T_mul(nd.AngularVelocity - Omf);
    }
  }
}

void TCustomANCFElement::StoreLAState() {
  StoredQNodes = QNodes;
  PressureForceStored = PressureForce;
}

void TCustomANCFElement::RestoreLAState() {
  AbsoluteToCB(false);
  QNodes = StoredQNodes;
  PressureForce = PressureForceStored;
}

void TCustomANCFElement::FrameForceToNodes(const TVector6& F, TVector6Array& Nodal) {
  std::fill(hRight.begin(), hRight.end(), 0.0);
  for (int a = 1; a <= 3; ++a) {
    hRight[size_t(a)] = F.t._[a];
    hRight[size_t(3 + a)] = F.r._[a];
  }
  ConsistentForcesToNodes(Nodal);
}

void TCustomANCFElement::GetInertiaLoadMatrices(TDoubleArray& P, TDoubleArray& R) {
  const TANCFElementTemplate& T = *fETemplate;
  P.assign(size_t(9 * fNNodes), 0.0);
  R.assign(size_t(9 * fNNodes), 0.0);
  TVector6Array Nodal(size_t(fNNodes), TVector6(0.0));
  for (int a = 1; a <= 3; ++a) {
    TVector6 F;
    F.t = Unit(a) * T.Mass;
    F.r = T.roc.x(F.t);
    FrameForceToNodes(F, Nodal);
    for (int j = 0; j < fNNodes; ++j)
      for (int k = 1; k <= 3; ++k) {
        const size_t at = size_t(9 * j + 3 * (k - 1) + (a - 1));
        P[at] = Nodal[size_t(j)].t._[k];
        R[at] = Nodal[size_t(j)].r._[k];
      }
  }
}

// ---------------------------------------------------------------------------
// TRectangleANCFElement
// ---------------------------------------------------------------------------

TRectangleANCFElement::TRectangleANCFElement(TCustomANCFBody* aOwner) : TCustomANCFElement(aOwner) { SetNNodes(4); }

void TRectangleANCFElement::SetETemplate(TANCFElementTemplate* Value) {
  TCustomANCFElement::SetETemplate(Value);
  RectangleTemplate = dynamic_cast<TANCFRectangleTemplate*>(Value);
}

TVector3 TRectangleANCFElement::GetU(double x, double y) const {
  TVector3 u(0.0);
  if (!RectangleTemplate) return u;
  numerics::TVector3OpenArray hD(24, TVector3(0.0));
  RectangleTemplate->GetFormsEx(x, y, hD, fctF);
  numerics::TVector3OpenArray D = hD;
  for (int k = 1; k <= 4; ++k) RectangleTemplate->CorrectAForm(D, hD, k);
  for (int i = 0; i < 4; ++i) {
    const TVector6& q = Q[size_t(i)];
    const size_t b = size_t(6 * i);
    u._[1] += D[b]._[1] * q.t._[1] + D[b + 5]._[1] * q.r._[3];
    u._[2] += D[b + 1]._[2] * q.t._[2] + D[b + 5]._[2] * q.r._[3];
    u._[3] += D[b + 2]._[3] * q.t._[3] + D[b + 3]._[3] * q.r._[1] + D[b + 4]._[3] * q.r._[2];
  }
  return u;
}

namespace {

// A surface point of a rectangle element at the present forms: its place r
// and its tangents ra, rb along the two sides, the template's reference ones
// moved by the displacement forms times the relative coordinates q.
void SurfacePointAtPresentForms(const TANCFRectangleTemplate::TSurfacePoint& S, const double (&q)[24], TVector3& r,
                                TVector3& ra, TVector3& rb) {
  r = S.X;
  ra = S.Xa;
  rb = S.Xb;
  for (int c = 0; c < 24; ++c) {
    if (q[c] == 0) continue;
    r += S.D[size_t(c)] * q[c];
    ra += S.Da[size_t(c)] * q[c];
    rb += S.Db[size_t(c)] * q[c];
  }
}

}  // namespace

bool TRectangleANCFElement::SurfacePressure(double P, TVector3& F, TVector3& M) {
  if (!RectangleTemplate || RectangleTemplate->SurfacePoints.empty() || QSize != 24) return false;
  const TANCFElementTemplate& T = *fETemplate;
  // Per relative coordinate c the virtual work of the pressure on the
  // surface's displacement form: sum of n . D_c.
  double G[24] = {};
  TVector3 N(0.0), R(0.0);
  double q[24];
  for (int i = 0; i < 4; ++i)
    for (int a = 1; a <= 3; ++a) {
      q[6 * i + a - 1] = Q[size_t(i)].t._[a];
      q[6 * i + 2 + a] = Q[size_t(i)].r._[a];
    }
  for (const TANCFRectangleTemplate::TSurfacePoint& S : RectangleTemplate->SurfacePoints) {
    TVector3 r, ra, rb;
    SurfacePointAtPresentForms(S, q, r, ra, rb);
    const TVector3 n = ra.x(rb) * S.W;
    N += n;
    R += r.x(n);
    for (int c = 0; c < 24; ++c) G[c] += n.mul(S.D[size_t(c)]);
  }
  // The generalised forces carry minus the loads.
  F = N * -P;
  M = R * -P;
  for (int j = 7; j <= QSize; ++j) {
    double s = 0;
    for (int c = 1; c <= QSize; ++c) s += T.cbDOT(j, c) * G[c - 1];
    fPressureModal[size_t(j)] = -P * s;
  }
  return true;
}

namespace {

// The surface's points whose terms the pressure stiffness adds in one
// sweep of its rows.
constexpr int kPressurePointsAtOnce = 16;

// The rows of the pressure stiffness, K[r][c] += D_r . dn_c for the Count
// surface points from Points (each point's terms added in the order of the
// points, the columns a point skips left as they are), from each point's
// column changes dn (DN[3 * 24 * p + 24 * k + c]: component k + 1 of dn_c
// at point p) and its columns to add (Add[24 * p + c] all ones or zero).
// Each row is held in registers over the points; compiled for every
// processor and with registers of four lanes (no fused multiply-add: the
// same roundings).
// The helpers that pass values of four lanes are only ever inlined, so the
// way a call would pass them does not matter.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
typedef double TPressureLanes __attribute__((vector_size(32)));
typedef int64_t TPressureMask __attribute__((vector_size(32)));

template <typename T>
__attribute__((always_inline)) inline T LoadPressureLanes(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

__attribute__((always_inline)) inline void PressureStiffnessRows(const TANCFRectangleTemplate::TSurfacePoint* Points,
                                                                 int Count, const double* DN, const uint64_t* Add,
                                                                 double* K) {
  constexpr int n = 24, pieces = n / 4;
  for (int r = 0; r < n; ++r) {
    TPressureLanes a[pieces];
    for (int g = 0; g < pieces; ++g) a[g] = LoadPressureLanes<TPressureLanes>(K + size_t(r) * n + 4 * g);
    for (int p = 0; p < Count; ++p) {
      const TVector3& d = Points[p].D[size_t(r)];
      const double dx = d._[1], dy = d._[2], dz = d._[3];
      const double* x = DN + 3 * n * p;
      const uint64_t* add = Add + n * p;
#pragma GCC unroll 6
      for (int g = 0; g < pieces; ++g) {
        const TPressureLanes v =
            a[g] + (dx * LoadPressureLanes<TPressureLanes>(x + 4 * g) + dy * LoadPressureLanes<TPressureLanes>(x + n + 4 * g) +
                    dz * LoadPressureLanes<TPressureLanes>(x + 2 * n + 4 * g));
        a[g] = LoadPressureLanes<TPressureMask>(add + 4 * g) ? v : a[g];
      }
    }
    for (int g = 0; g < pieces; ++g) std::memcpy(K + size_t(r) * n + 4 * g, &a[g], sizeof a[g]);
  }
}
#pragma GCC diagnostic pop

// A surface point's column changes of the area vector, (ra x Db_c - rb x
// Da_c) (-P W) for the 24 columns c, into X (X[24 k + c]: component k + 1)
// and whether each is not zero (Add[c] all ones or zero), with ra, rb the
// point's tangents at the relative coordinates q. The same operations as
// TVector3's cross product, difference and scaling, written per component.
__attribute__((always_inline)) inline void PressureColumnChanges(const TANCFRectangleTemplate::TSurfacePoint& Sp,
                                                                 const double* q, double P, double* X, uint64_t* Add) {
  constexpr int n = 24;
  TVector3 ra = Sp.Xa, rb = Sp.Xb;
  for (int c = 0; c < n; ++c)
    if (q[c] != 0) {
      ra += Sp.Da[size_t(c)] * q[c];
      rb += Sp.Db[size_t(c)] * q[c];
    }
  const double s = -P * Sp.W;
  const double a1 = ra._[1], a2 = ra._[2], a3 = ra._[3], b1 = rb._[1], b2 = rb._[2], b3 = rb._[3];
  for (int c = 0; c < n; ++c) {
    const TVector3 &da = Sp.Da[size_t(c)], &db = Sp.Db[size_t(c)];
    const double d1 = ((a2 * db._[3] - a3 * db._[2]) - (b2 * da._[3] - b3 * da._[2])) * s;
    const double d2 = ((a3 * db._[1] - a1 * db._[3]) - (b3 * da._[1] - b1 * da._[3])) * s;
    const double d3 = ((a1 * db._[2] - a2 * db._[1]) - (b1 * da._[2] - b2 * da._[1])) * s;
    X[c] = d1, X[n + c] = d2, X[2 * n + c] = d3;
    Add[c] = d1 == 0 && d2 == 0 && d3 == 0 ? 0 : ~uint64_t(0);
  }
}

// The pressure stiffness's terms of the Count surface points from Points
// added to K (24 x 24, row-major), at the relative coordinates q.
__attribute__((always_inline)) inline void PressureStiffnessPoints(const TANCFRectangleTemplate::TSurfacePoint* Points,
                                                                   int Count, const double* q, double P, double* K) {
  constexpr int n = 24;
  alignas(32) double dn[kPressurePointsAtOnce * 3 * n];
  alignas(32) uint64_t add[kPressurePointsAtOnce * n];
  for (int p = 0; p < Count; ++p) PressureColumnChanges(Points[p], q, P, dn + 3 * n * p, add + n * p);
  PressureStiffnessRows(Points, Count, dn, add, K);
}

void PressureStiffnessPointsAnyProcessor(const TANCFRectangleTemplate::TSurfacePoint* Points, int Count,
                                         const double* q, double P, double* K) {
  PressureStiffnessPoints(Points, Count, q, P, K);
}

#if defined(__x86_64__) && defined(__GNUC__)
__attribute__((target("avx2"))) void PressureStiffnessPointsFourLanes(
    const TANCFRectangleTemplate::TSurfacePoint* Points, int Count, const double* q, double P, double* K) {
  PressureStiffnessPoints(Points, Count, q, P, K);
}
#else
void PressureStiffnessPointsFourLanes(const TANCFRectangleTemplate::TSurfacePoint* Points, int Count,
                                      const double* q, double P, double* K) {
  PressureStiffnessPoints(Points, Count, q, P, K);
}
#endif

}  // namespace

bool TRectangleANCFElement::SurfacePressureStiffness(double P, std::vector<double>& K) {
  if (!RectangleTemplate || RectangleTemplate->SurfacePoints.empty() || QSize != 24) return false;
  constexpr int n = 24;
  const auto& points = RectangleTemplate->SurfacePoints;
  double q[n];
  for (int i = 0; i < 4; ++i)
    for (int a = 1; a <= 3; ++a) {
      q[6 * i + a - 1] = Q[size_t(i)].t._[a];
      q[6 * i + 2 + a] = Q[size_t(i)].r._[a];
    }
  K.assign(size_t(n) * size_t(n), 0.0);
  // The surface follows the nodes' moves and turns (frame components)
  // through the template's displacement forms D: its points and tangents
  // move by D, Da, Db times them. (The exact map, through the frame's
  // turn and the forms' angle rates, differs at the order of the
  // deformation, and costs twenty times more.)
  // n dA = ra x rb W: d(n dA) = (ra x drb - rb x dra) W; the nodal forces
  // -P D^T n dA change by -P D^T d(n dA). A column whose change is zero at
  // a point takes nothing from that point.
  for (size_t from = 0; from < points.size(); from += kPressurePointsAtOnce) {
    const int count = int(std::min(points.size() - from, size_t(kPressurePointsAtOnce)));
    if (FourLanes())
      PressureStiffnessPointsFourLanes(points.data() + from, count, q, P, K.data());
    else
      PressureStiffnessPointsAnyProcessor(points.data() + from, count, q, P, K.data());
  }
  return true;
}

bool TRectangleANCFElement::SweptVolume(const TVector3& C, double& V) const {
  V = 0;
  if (!RectangleTemplate || RectangleTemplate->SurfacePoints.empty() || QSize != 24) return false;
  double q[24];
  for (int i = 0; i < 4; ++i)
    for (int a = 1; a <= 3; ++a) {
      q[6 * i + a - 1] = Q[size_t(i)].t._[a];
      q[6 * i + 2 + a] = Q[size_t(i)].r._[a];
    }
  const TVector3 d = A0f.T_mul(Rf - C);
  for (const TANCFRectangleTemplate::TSurfacePoint& S : RectangleTemplate->SurfacePoints) {
    TVector3 r, ra, rb;
    SurfacePointAtPresentForms(S, q, r, ra, rb);
    V += (d + r).mul(ra.x(rb)) * (S.W / 3);
  }
  return true;
}

TVector3 TRectangleANCFElement::GetPoint0(double x, double y) const {
  if (!RectangleTemplate) return Rf;
  const double e = RectangleTemplate->Epsilon, b = RectangleTemplate->B;
  const TVector3 u = GetU(x / (e * y / b + 1), y);
  return Rf + A0f * (TVector3(x, y, 0) + u);
}

TVector3 ModelGravitation() {
  const sim::TSimSubsystem* s = sim::GetSimSubsystem(1);
  if (!s || (s->Owner && !s->Owner->AutoGravity)) return TVector3(0.0);
  return s->IGravitation;
}

}  // namespace zq::modules::ancf
