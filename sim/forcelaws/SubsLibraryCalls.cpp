#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

TSubsLibraryRoutines SubsLibraryRoutines;
std::vector<std::vector<double>> SubsIdentifierValues;
std::string SimulationModelName;

const std::vector<double>& SubsIdentifiers(int Subsystem) {
  static const std::vector<double> none;
  return Subsystem >= 0 && Subsystem < int(SubsIdentifierValues.size()) ? SubsIdentifierValues[size_t(Subsystem)]
                                                                         : none;
}

void SubsParCalc(double Time, int Subsystem, const std::vector<double>& Values) {
  if (SubsLibraryRoutines.ParCalc) SubsLibraryRoutines.ParCalc(Time, Subsystem, Values);
}

void SubsAllCalc(numerics::VectRPtr X, numerics::VectRPtr V, int& Subsystem, double Alpha, double Alpha2) {
  if (SubsLibraryRoutines.AllCalc) Subsystem = SubsLibraryRoutines.AllCalc(X, V, Subsystem, Alpha, Alpha2);
}

void SubsUserCalc(numerics::VectRPtr X, numerics::VectRPtr V, numerics::VectRPtr A, int Subsystem, int Code,
                  int& Result) {
  if (SubsLibraryRoutines.UserCalc) Result = SubsLibraryRoutines.UserCalc(X, V, A, Subsystem, Code);
}

}  // namespace zq::sim
