/*
 * Integrates the coordinates of one solver element with Park's three-step method, started by Euler
 * sub-steps. DoPrediction extrapolates the history WX, WV into the iterate PX, PV, PA,
 * DoCorrection adds the solved increments DX to it, and FinalizeEuler or FinalizePark accepts it
 * into X, V, A and moves the history on, index 0 being the newest state. StoreX and StoreV hold a
 * state to return to. The list of memory places to fetch and the recording and reporting of
 * element errors are also kept here.
 */
#include "sim/parallel/PElement.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::sim {

TPElement::TPElement(TPZQObject* aOwner, int aCoordSize, int aKinemSize)
    : Owner(aOwner),
      CoordSize(aCoordSize),
      KinemSize(aKinemSize),
      CoordLength(8 * aCoordSize),
      KinemLength(8 * aKinemSize) {
  TPElement::CreateArrays();
}

void TPElement::CreateArrays() {
  CoordLength = 8 * CoordSize;
  KinemLength = 8 * KinemSize;
  // An element without coordinates gets no storage, which is why the methods below test
  // CoordLength before they touch whole arrays.
  if (CoordSize <= 0) return;
  TPElementArray* const order[] = {&PX,    &PV,    &PA,    &DX,    &X,     &V,     &A,      &PX1,   &WX[0],
                                   &WV[0], &WX[1], &WV[1], &WX[2], &WV[2], &WX[3], &WV[3], &StoreX, &StoreV};
  const size_t n = size_t(CoordSize);
  // One block holds all 18 arrays in the order above, so those used together lie close together.
  // Seven coordinates take 18 * 7 * 8 = 1008 bytes.
  fCoordStore.Allocate(std::size(order) * n * sizeof(double));
  double* at = reinterpret_cast<double*>(fCoordStore.data());
  for (TPElementArray* a : order) {
    a->Place(at, n);
    at += n;
  }
}

void TPElement::SimulationStarts() {
  // Without measuring, the old costs stay, since a later run balances its workers by them.
  if (ComputeCPUExpenses) CPUCost.fill(0);
}

// Without an owner or tree information these answer 0. The prediction and the correction divide by
// them, so both need a connected element.
double TPElement::StepH() const { return Owner && Owner->pTreeInfo ? Owner->pTreeInfo->ParkStep : 0; }
double TPElement::G1() const { return Owner && Owner->pTreeInfo ? Owner->pTreeInfo->_GAlpha() : 0; }
double TPElement::G2() const { return Owner && Owner->pTreeInfo ? Owner->pTreeInfo->_GAlpha2() : 0; }
bool TPElement::InIntegrationStart() const { return Owner && Owner->pTreeInfo && Owner->pTreeInfo->IntegrBegin(); }

void TPElement::DoPrediction(bool) {
  if (DoStartPrediction) DoStartPrediction();
  const int n = std::max(CoordSize, 0);
  const TPElementArray &x2 = WX[2], &x1 = WX[1], &x0 = WX[0];
  const TPElementArray &u2 = WV[2], &u1 = WV[1], &u0 = WV[0];
  if (InIntegrationStart()) {
    if (CoordLength > 0) {
      // The Euler start assumes zero acceleration and constant velocity; the hook may then adjust
      // all three arrays.
      std::fill(PA.begin(), PA.end(), 0.0);
      std::fill(PX1.begin(), PX1.end(), 0.0);
      PV = WV[0];
    }
    const double hE = ParkSubStep;
    for (int i = 0; i < n; ++i) PX[size_t(i)] = x0[size_t(i)] + hE * u0[size_t(i)];
    if (DoXVCorrection) DoXVCorrection();
    return;
  }
  const double h = StepH();
  const auto& P = ParkCoordinatePredictor;
  for (int i = 0; i < n; ++i) {
    const size_t k = size_t(i);
    PX[k] = P[0] * x2[k] + P[1] * x1[k] + P[2] * x0[k];
    // Park's difference formula, with x2 the oldest value. For -2, -1, 0 and a prediction of 1
    // with h = 1 it gives (2 - 6 + 10) / 6 = 1.
    PV[k] = (-x2[k] + 6 * x1[k] - 15 * x0[k] + 10 * PX[k]) / (6 * h);
  }
  // Runs before the accelerations are formed, because DoPACorrection relies on corrected positions
  // and velocities.
  if (DoXVCorrection) DoXVCorrection();
  const double g2 = G2();
  const auto &Q = ParkAccelerationCoordinates, &R = ParkAccelerationVelocities;
  for (int i = 0; i < n; ++i) {
    const size_t k = size_t(i);
    PA[k] = (Q[0] * x2[k] + Q[1] * x1[k] + Q[2] * x0[k] + h * (R[0] * u2[k] + R[1] * u1[k] + R[2] * u0[k])) / g2;
    // Extrapolates a parabola through the last three states, kept for GetError: the history 1, 4,
    // 9 gives 16.
    PX1[k] = x2[k] - 3 * x1[k] + 3 * x0[k];
  }
  if (DoPACorrection) DoPACorrection();
}

double TPElement::DoCorrection(bool Euler) {
  const double g1 = G1(), g2 = G2();
  // A position increment changes the velocity by its share over g1, twice as much in the Euler
  // formula.
  const double k = Euler ? 2 / g1 : 1 / g1;
  double largest = 0;
  for (int i = 0; i < CoordSize; ++i) {
    const size_t j = size_t(i);
    const double d = DX[j];
    PX[j] += d;
    PA[j] += d / g2;
    PV[j] += d * k;
    largest = std::max(largest, std::fabs(d));
  }
  return largest;
}

void TPElement::DoInterpolation() {
  for (auto* w : {&WX, &WV}) {
    auto& W = *w;
    for (int i = 0; i < CoordSize; ++i) {
      const size_t k = size_t(i);
      const double x2 = W[2][k], x1 = W[1][k], x0 = W[0][k];
      // Halves the spacing of the history: the parabola through the three states is evaluated
      // midway between the two newest. For 1, 4, 9 this gives 6.25, the square of 2.5. The old x1
      // then lies two new steps back, and x2 is kept in slot 3.
      W[1][k] = -0.125 * x2 + 0.75 * x1 + 0.375 * x0;
      W[2][k] = x1;
      W[3][k] = x2;
    }
  }
}

void TPElement::FinalizeEuler(int Index) {
  if (CoordLength <= 0) return;
  X = PX;
  V = PV;
  A = PA;
  WX[0] = X;
  WV[0] = V;
  // Index 1 fills the middle slot, and index 2 takes the stored start state as the oldest. After
  // both, the three states Park's method needs are complete.
  if (Index == 1) {
    WX[1] = X;
    WV[1] = V;
  } else if (Index == 2) {
    WX[2] = StoreX;
    WV[2] = StoreV;
  }
}

void TPElement::FinalizePark(bool StepIncreased) {
  if (CoordLength > 0) {
    X = PX;
    V = PV;
  }
  for (int i = 0; i < CoordSize; ++i) {
    const size_t k = size_t(i);
    A[k] = PA[k];
    for (auto* w : {&WX, &WV}) {
      auto& W = *w;
      if (StepIncreased) {
        // Doubles the spacing: with the new state at t, slot 1 already holds t - 2h and slot 3
        // holds t - 4h, which moves to slot 2. The state at t - h is overwritten below.
        std::swap(W[3][k], W[2][k]);
      } else {
        W[3][k] = W[2][k];
        W[2][k] = W[1][k];
        W[1][k] = W[0][k];
      }
    }
  }
  if (CoordLength > 0) {
    WX[0] = X;
    WV[0] = V;
  }
}

void TPPlaces::Add(const void* p) {
  if (!p || fCount >= fMax) return;
  // Addresses are compared by 64-byte line, so 0x1000 and 0x103F take one entry and 0x1040 a
  // second.
  const uintptr_t line = reinterpret_cast<uintptr_t>(p) >> 6;
  for (int i = 0; i < fCount; ++i)
    if (reinterpret_cast<uintptr_t>(fOut[i]) >> 6 == line) return;
  fOut[fCount++] = p;
}

void TPPlaces::AddRange(const void* p, size_t Bytes) {
  if (!p || Bytes == 0) return;
  const char* c = static_cast<const char*>(p);
  // Nothing more is taken once the list is full (however long the range).
  for (size_t at = 0; at < Bytes && fCount < fMax; at += 64) Add(c + at);
  // The last byte is added separately because an unaligned range can reach one more line: 64 bytes
  // starting 32 into a line touch two.
  Add(c + Bytes - 1);
}

void TPPlaces::AddArray(const numerics::TDoubleArray& a) {
  Add(&a);
  AddRange(a.data(), a.size() * sizeof(double));
}

void TPPlaces::AddArray(const TPElementArray& a) {
  Add(&a);
  AddRange(a.data(), a.size() * sizeof(double));
}

void TPElement::ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const {
  // The order of the additions is a priority, since a full list drops whatever comes later.
  Places.Add(&CoordSize);
  switch (Step) {
    case ppsPrediction:
      for (const TPElementArray* a : {&PX, &PV, &PA, &PX1, &WX[0], &WX[1], &WX[2], &WV[0], &WV[1], &WV[2]})
        Places.AddArray(*a);
      break;
    case ppsCorrection:
      for (const TPElementArray* a : {&DX, &PX, &PV, &PA}) Places.AddArray(*a);
      break;
    case ppsParkFinish:
      for (const TPElementArray* a : {&X, &V, &A, &PX, &PV, &PA}) Places.AddArray(*a);
      for (size_t k = 0; k < 4; ++k) {
        Places.AddArray(WX[k]);
        Places.AddArray(WV[k]);
      }
      break;
    default:
      break;
  }
}

double TPElement::GetError() const {
  double e = 0;
  // Measures how far the iterate lies from the parabola. PX1 is zero during the Euler start, so
  // the result has a meaning only for Park steps.
  for (int i = 0; i < CoordSize; ++i) e = std::max(e, std::fabs(PX[size_t(i)] - PX1[size_t(i)]));
  return e;
}

void TPElement::FirstStore() {
  if (CoordLength <= 0) return;
  // The Euler prediction starts from slot 0, so it has to be filled before the first sub-step.
  WX[0] = X;
  WV[0] = V;
  StoreX = X;
  StoreV = V;
}

void TPElement::DoStoreX() {
  if (CoordLength <= 0) return;
  StoreX = X;
  StoreV = V;
}

void TPElement::RestoreX() {
  if (CoordLength <= 0) return;
  // Both the iterate and the accepted state go back; the accelerations and the history are not
  // touched.
  PX = StoreX;
  PV = StoreV;
  X = StoreX;
  V = StoreV;
}

void TPElement::X2PX() {
  if (CoordLength <= 0) return;
  PX = X;
  PV = V;
}

namespace {
// Set by every element that keeps a failure (on any worker; the stage's end
// hands it to the calling thread with the rest of the element).
std::atomic<bool> ErrorsRecorded{false};
}  // namespace

bool ElementErrorRecorded() { return ErrorsRecorded.load(std::memory_order_relaxed); }
void ForgetElementErrorsRecorded() { ErrorsRecorded.store(false, std::memory_order_relaxed); }

void TPElement::RecordError(int Code, int MessageNumber, const std::string& Argument) {
  ErrorsRecorded.store(true, std::memory_order_relaxed);
  // The first failure of an element is kept, and later ones do not replace it.
  if (ErrorCode != 0) return;
  ErrorCode = Code;
  ErrorMessage = MessageNumber;
  ErrorArgument = Argument;
}

bool ReportElementErrors(const std::vector<TPElement*>& Elements) {
  TPElement* first = nullptr;
  // The first failing element in list order is reported, whichever failed first in time.
  for (TPElement* e : Elements)
    if (e && e->ErrorCode != 0) {
      first = e;
      break;
    }
  if (!first) return false;
  // Copied before the loop below clears the errors of the whole list, so that one failure is not
  // reported twice.
  const int code = first->ErrorCode, number = first->ErrorMessage;
  const std::string argument = first->ErrorArgument;
  for (TPElement* e : Elements)
    if (e) {
      e->ErrorCode = 0;
      e->ErrorMessage = 0;
      e->ErrorArgument.clear();
    }
  std::string text = base::LocalisedStrings(number);
  if (text.find('%') != std::string::npos) {
    try {
      // If the text cannot be formatted with the argument, it is shown as it stands.
      text = Format(text, {argument});
    } catch (const Exception&) {
    }
  }
  SimulationErrorCode = code;
  base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
  return true;
}

}  // namespace zq::sim
