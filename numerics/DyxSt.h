#pragma once
// The lowest layer of the numerics: the element-kind enumeration, the 1-based
// array and pointer types through which the solvers exchange vectors and
// matrices, the process-wide numeric values and small numeric routines.

#include <cassert>
#include <cstdint>
#include <cstddef>
#include <string>

#include "platform/rtl/Exception.h"
#include "platform/rtl/OneBased.h"

namespace zq::numerics {

// Element kinds; the ordinals cross the interface to external libraries.
enum TElementType : int {
  etNoType = 0, etBody = 1, etJoint = 2, etSubsystem = 3, etBFrc = 4, etLFrc = 5, etCFrc = 6, etAFrc = 7,
  etSFrc = 8, etExternal = 9, etCoordinate = 10, etGO = 11, etIdentifier = 12, etBodyPoints = 13, etWFrc = 14,
  etFESensor = 15, etPart = 16, etMate = 17, etET = 18, etConnection = 19, etSensor = 20, etBearing = 21,
  etPoint = 22, etOrientedPoint = 23, etInterface = 24, etVariable = 25, etFEStressSensor = 26,
  etFEStrainSensor = 27, etSTrq = 28, etCurve = 29, etSpring = 30, etBushing = 31, etCam = 32, etGearing = 33,
  etPointsPlaneContact = 34, etMBSSubsystem = 35, etGE = 36, etLSC = 37, etFEPaint = 38, etKineticEnergy = 39,
  etMassOfBodyList = 40, etCenterOfMassX = 41, etCenterOfMassY = 42, etCenterOfMassZ = 43,
  etVectorCenterOfMass = 44, etVectorLinearMomentum = 45, etPotentialEnergy = 46,
  etVectorVelocityOfCenterOfMass = 47, etInertiaX = 48, etInertiaY = 49, etInertiaZ = 50, etScene = 51,
  etFESubsystem = 52, etVectorsAndTrajectories = 53, etVector = 54, etBallast = 55, etFEBeamSubsystem = 56,
  etFENode = 57, etFiniteElement = 58, etOgreDrawingObject = 59, etZQFESensor = 60, etBeamSection = 61,
  etDSPart = 62, etDSKinematics = 63, etADASCustomSensor = 64, etAirSpring = 65, etSceneObject = 66,
  etOgrePointCloud = 67, etFiniteElementGroup = 68, etOgreGrid = 69
};
constexpr int ElementTypeCount = 70;

// How a mouse drag rotates a 3D view.
enum TMouseRotationStyle : int { mrsX = 0, mrsY = 1, mrsZ = 2, mrsSphere = 3 };

// The declared bound of the solvers' 1-based vectors and matrices.
constexpr int MaxSolverIndex = 5000000;

// A pointer to storage that is indexed from 1: element i is the i-th stored
// value. It never points before its storage; indices are checked in debug
// builds, and At() checks the declared bound 1..MaxSolverIndex always.
template <class T>
class TOneBasedPtr {
 public:
  constexpr TOneBasedPtr() = default;
  constexpr TOneBasedPtr(std::nullptr_t) {}
  // Data points at element 1.
  constexpr explicit TOneBasedPtr(T* Data) : fData(Data) {}

  constexpr T& operator[](int i) const {
    assert(fData && i >= 1 && i <= MaxSolverIndex);
    return fData[i - 1];
  }
  T& At(int i) const {
    if (i < 1 || i > MaxSolverIndex) throw ERangeError("Range check error: index " + std::to_string(i));
    return fData[i - 1];
  }
  // Storage of element 1.
  constexpr T* data() const { return fData; }
  // The pointer whose element 1 is element Offset + 1 of this one.
  constexpr TOneBasedPtr Shifted(int Offset) const { return TOneBasedPtr(fData + Offset); }
  constexpr explicit operator bool() const { return fData != nullptr; }
  friend constexpr bool operator==(TOneBasedPtr a, TOneBasedPtr b) { return a.fData == b.fData; }

 private:
  T* fData = nullptr;
};

using PReal = double*;
using Coordin = OneBased<double, 3>;
using Trans_Matr = OneBased<Coordin, 3>;
using VectRPtr = TOneBasedPtr<double>;
using VectRPtr0 = double*;  // real vectors that also use index 0
using VectIPtr = TOneBasedPtr<int32_t>;
using MatrRPtr = TOneBasedPtr<VectRPtr>;
using MatrIPtr = TOneBasedPtr<VectIPtr>;
using VectSPtr = float*;          // base not fixed: 0-based
using Vec3RPtr = OneBased<VectRPtr, 3>;
using VMatrRPtr = MatrRPtr*;      // base not fixed: 0-based

// Process-wide values, recorded at start-up.
extern int ProcessorCount;
extern int64_t PerformanceFrequency;
extern bool UseMatrixKernels;
void InitDyxSt();
// The high-resolution counter, in ticks of PerformanceFrequency per second.
int64_t PerformanceCounter();

// Base + ((Index - Base) mod Count), the remainder with the sign of
// Index - Base. Count 0 raises EDivByZero.
int WrapIndex(int Index, int Count, int Base);
void ZeroFill(void* P, size_t Count);
inline int IsPositive(double x) { return x > 0 ? 1 : 0; }
// x to the power y for any real x: negative bases give real results.
double RealPower(double x, double y);
// The smooth step h0 .. h1 over x0 .. x1 and its derivatives with respect to
// the normalised argument.
double CubicStep(double x, double x0, double h0, double x1, double h1);
double CubicStepDerivative(double x, double x0, double h0, double x1, double h1);
double CubicStepSecondDerivative(double x, double x0, double h0, double x1, double h1);
double NormalizeAngle2Pi(double x);
double AngleNearReference(double a, double ref);
double ArcTan2NearReference(double y, double x, double ref);

// Row-pointer matrices: Rows rows of Cols zero Doubles (Rows when Cols <= 0);
// null when Rows <= 0.
MatrRPtr NewRealMatrix(int Rows, int Cols);
void DisposeRealMatrix(MatrRPtr& M, int Rows);
void CopyRealMatrix(MatrRPtr Src, MatrRPtr Dst, int n);
void ZeroRealMatrix(MatrRPtr M, int Rows, int Cols);

ZQ_EXCEPTION(EDivByZero, Exception);

}  // namespace zq::numerics
