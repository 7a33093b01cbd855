#pragma once
// What a harmonic excitation is to the linear-analysis solver's load
// operations: where it acts, how, its amplitude and phase, and the vectors
// its loads are left in.

#include <cstdint>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"

namespace zq::sim {
class TSimCustomBody;
}

namespace zq::linan {

// What a harmonic excitation is to the solver's load operations: where it
// acts (a point of a body, in body axes), how (a force or a moment, or a
// prescribed motion or an unbalance), its amplitude and phase, and the
// vectors its loads are left in (the sine and the cosine parts, over the
// generalized coordinates).
enum TExcitationType : int { exctForce = 0, exctKinematic = 1, exctInertia = 2 };
class TExcitationLoad {
 public:
  virtual ~TExcitationLoad() = default;
  virtual TExcitationType GetExcitationType() const = 0;
  // A force (true) or a moment (false).
  virtual bool GetIsForce() const = 0;
  virtual sim::TSimCustomBody* GetSimBody() const = 0;
  // The point of application in body axes.
  virtual numerics::TVector3 GetPoint() const = 0;
  // The direction of the force or moment (body axes).
  virtual numerics::TVector3 GetEVector() const = 0;
  // The two rotating directions of an unbalance (global axes).
  virtual numerics::TVector3 GetEInert(int Index) const = 0;
  // The amplitude of the load: N or N m, 1 for a prescribed motion (the
  // generalized direction), kg m for an unbalance.
  virtual double GetAmplitude() const = 0;
  // Degrees.
  virtual double GetPhase() const = 0;
  std::vector<double> GEVectorS, GEVectorC;
};

// A number of a record into Target; a text that is no number sets Err and
// keeps Target. Always true (the key is taken).
bool ReadRealKeeping(const std::string& Value, double& Target, int32_t& Err);

}  // namespace zq::linan
