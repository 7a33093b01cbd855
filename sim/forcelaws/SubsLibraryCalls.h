#pragma once
// The calls into a simulation subsystem's equations library: its parameter
// routine, its equations routine (or the subsystem's numeric equations) and
// its user routine. The library binding fills the routine table; an empty
// entry stands for a library without that routine.

#include <functional>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"

namespace zq::sim {

struct TSubsLibraryRoutines {
  // ParCalc(time, subsystem, identifier values).
  std::function<void(double Time, int Subsystem, const std::vector<double>& Values)> ParCalc;
  // The equations routine; returns its status (-2: a time function failed,
  // -1: a force function failed, else the subsystem number).
  std::function<int(numerics::VectRPtr X, numerics::VectRPtr V, int Subsystem, double Alpha, double Alpha2)> AllCalc;
  // The user routine with a message code; returns its result.
  std::function<int(numerics::VectRPtr X, numerics::VectRPtr V, numerics::VectRPtr A, int Subsystem, int Code)>
      UserCalc;
  // Whether the library has an identifier routine.
  std::function<bool(int Subsystem)> HasIdentifiers;
};

extern TSubsLibraryRoutines SubsLibraryRoutines;
// Identifier values per subsystem (global number s at entry s; entry 0 not
// used); a missing entry reads as none.
extern std::vector<std::vector<double>> SubsIdentifierValues;
// The name of the model being simulated.
extern std::string SimulationModelName;

const std::vector<double>& SubsIdentifiers(int Subsystem);
void SubsParCalc(double Time, int Subsystem, const std::vector<double>& Values);
// Subsystem receives the routine's status.
void SubsAllCalc(numerics::VectRPtr X, numerics::VectRPtr V, int& Subsystem, double Alpha, double Alpha2);
// Result is left alone when the library has no user routine.
void SubsUserCalc(numerics::VectRPtr X, numerics::VectRPtr V, numerics::VectRPtr A, int Subsystem, int Code,
                  int& Result);

}  // namespace zq::sim
