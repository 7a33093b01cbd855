#pragma once
// The root of every element of the element-wise Park solver: the element's
// coordinates, its prediction, Newton correction, interpolation and
// finalisation on Park's three-step method, with an explicit Euler start
// that fills the history. Inertial elements, forces, joints and contacts
// derive from it.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxOArr.h"
#include "platform/rtl/Object.h"
#include "sim/parallel/PElementArray.h"
#include "sim/parallel/PZQObject.h"

namespace zq::sim {

// Park's predictor tables, applied to the history (x(n-2), x(n-1), x(n)):
// the coordinate predictor P, and the coordinate (Q) and velocity (R) terms
// of the acceleration at the predicted coordinate.
inline constexpr std::array<double, 3> ParkCoordinatePredictor{1.0, -3.0, 3.0};
inline constexpr std::array<double, 3> ParkAccelerationCoordinates{0.9, -2.4, 1.5};
inline constexpr std::array<double, 3> ParkAccelerationVelocities{-0.06, 0.36, -0.9};

// Categories of the CPU accounting of an element.
constexpr int PElementCostCount = 15;

using TSimpleProcedure = std::function<void()>;

// The element steps that the workers run over their lists, for the places
// each reads (TPElement::ReadPlaces).
enum TPPlaceStep : uint8_t {
  ppsPrediction,
  ppsKinematics,
  ppsForces,
  ppsAddForces,
  ppsCorrection,
  ppsParkFinish,
  ppsCGStart,
  ppsCGDirection,
  ppsCGHead,
  ppsCGTail,
  ppsCGFinish,
  ppsStepCount
};

// A list of places in memory, one per cache line, of bounded length.
class TPPlaces {
 public:
  TPPlaces(const void** Out, int Max) : fOut(Out), fMax(Max) {}
  void Add(const void* p);
  // Every cache line of Bytes bytes from p.
  void AddRange(const void* p, size_t Bytes);
  // The array's own fields and its entries.
  void AddArray(const numerics::TDoubleArray& a);
  void AddArray(const TPElementArray& a);
  int Count() const { return fCount; }

 private:
  const void** fOut;
  int fMax;
  int fCount = 0;
};

class TPElement : public TObject {
  ZQ_CLASS(TPElement, TObject)
 public:
  // An element of aCoordSize coordinates and aKinemSize velocity unknowns
  // (its equations); the coordinate arrays are allocated here, zeroed.
  TPElement(TPZQObject* aOwner, int aCoordSize, int aKinemSize);
  ~TPElement() override = default;
  TPElement(const TPElement&) = delete;
  TPElement& operator=(const TPElement&) = delete;

  // The full name of the input element the element stands for.
  virtual std::string GetPParentName() const { return {}; }
  std::string PParentName() const { return GetPParentName(); }

  // Allocates the coordinate arrays anew for CoordSize (nothing for 0), in
  // the element's store: PX, PV, PA, DX, X, V, A, PX1, then the history
  // WX[k], WV[k] by age, then StoreX, StoreV.
  virtual void CreateArrays();
  virtual void Init() {}
  // Clears the CPU accounting when it is on.
  virtual void SimulationStarts();
  virtual void SimulationEnd() {}
  virtual void SingleStepEnd() {}
  virtual void StepEnd() = 0;
  // Predicts PX, PV, PA for the current step or Euler sub-step; First is
  // not read here.
  virtual void DoPrediction(bool First);
  // Accepts an Euler sub-step; Index 1 the one ending one step after the
  // start, 2 the last one, 0 the others.
  virtual void FinalizeEuler(int Index);
  virtual void FirstStore();
  // Adds DX to the iterate (with the Euler weights when Euler is set) and
  // returns the largest |DX[i]|.
  virtual double DoCorrection(bool Euler);
  // Halves the spacing of the history.
  virtual void DoInterpolation();

  // Accepts a Park step; StepIncreased when the next step is twice as long.
  void FinalizePark(bool StepIncreased);
  // The places step Step of the element reads and writes in memory: the
  // workers fetch them while they work on the elements before it, so that
  // its reads, far apart in memory and some last written by other workers,
  // overlap instead of waiting one after the other. A place that has moved
  // since it was taken only costs that fetch. The base gives its arrays.
  virtual void ReadPlaces(TPPlaceStep Step, TPPlaces& Places) const;
  // The largest |PX[i] - PX1[i]|: corrector minus second predictor.
  double GetError() const;
  void RestoreX();
  void DoStoreX();
  void X2PX();

  // The fields every step of the element reads come first, beside the
  // object's table of virtual functions: the owner, the sizes, the solution
  // vector and the iterate's arrays, then the history.
  TPZQObject* Owner = nullptr;
  int CoordSize = 0;
  int KinemSize = 0;
  int CoordLength = 0;  // bytes of a coordinate array
  int KinemLength = 0;
  // The solution vector of the inertial elements (KinemSize entries, in the
  // store of their block).
  TPElementArray XVect;
  TPElementArray PX, PV, PA;
  TPElementArray DX;
  TPElementArray X, V, A;
  TPElementArray PX1;
  // History: [0] x(n), [1] x(n-1), [2] x(n-2), [3] kept across step changes.
  std::array<TPElementArray, 4> WX, WV;
  TPElementArray StoreX, StoreV;

  // Called first in every prediction, after the coordinates and velocities
  // are predicted, and after the accelerations of a Park step are predicted.
  TSimpleProcedure DoStartPrediction;
  TSimpleProcedure DoXVCorrection;
  TSimpleProcedure DoPACorrection;

  std::array<double, PElementCostCount> CPUCost{};

  // A failure met on a worker thread, kept for the calling thread to report
  // after the stage (ReportElementErrors): the run error code, the number
  // of the message and its argument. Only the first failure is kept.
  void RecordError(int Code, int MessageNumber, const std::string& Argument);
  int ErrorCode = 0;
  int ErrorMessage = 0;
  std::string ErrorArgument;

 private:
  TPElementStore fCoordStore;

 protected:
  // The tree's step and weights, and whether the Euler start is running.
  double StepH() const;
  double G1() const;
  double G2() const;
  bool InIntegrationStart() const;
};

// After a stage: shows the message of the first element, in list order,
// that kept a failure, sets the run error code to its code, and forgets the
// failures of all. False when none failed.
bool ReportElementErrors(const std::vector<TPElement*>& Elements);
// False while no element has kept a failure since the last call of
// ForgetElementErrorsRecorded: the lists need no search for one.
bool ElementErrorRecorded();
void ForgetElementErrorsRecorded();

}  // namespace zq::sim
