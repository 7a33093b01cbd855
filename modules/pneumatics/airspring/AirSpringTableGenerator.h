#pragma once
// The air-spring tables made from an effective-area curve A(h) (m^2) and a
// volume curve V(h) (m^3) and a list of pressures (MPa), and the evaluation
// curves the table window plots from a table set.
//
// Generation: the force table gets one column per pressure (argument row in
// Pa) and 21 heights spread evenly over the area curve, each force A(h) p;
// the volume table gets one column (the last pressure) and 21 heights over
// the volume curve, each V(h). The area is in m^2 so that A p in Pa is a
// force in N.

#include <string>
#include <utility>
#include <vector>

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::modules::pneumatics {

class TAirSpringSimTable;

constexpr int AirSpringGeneratedHeights = 21;

// 0 when both tables were made; else the message of the first failing check
// (2276 fewer than two pressures, 2277 an area curve of fewer than two
// points, 2278 the same for the volume), the tables then untouched.
int GenerateAirSpringTables(TAirSpringSimTable& Set, curves::TCustomContinuum& EffArea,
                            curves::TCustomContinuum& Volume, const std::vector<double>& PressuresMPa);

struct TAirSpringEvalCurve {
  std::string Name;  // column name + " = " + pressure
  std::vector<std::pair<double, double>> Points;
};

enum TAirSpringEvaluation : int {
  aseEffectiveArea = 0,     // F(h, p) / p over the force table
  aseEquivalentCylinder,    // V(h, p) / h over the volume table
  aseDFdPh,                 // (V(h, plast) - V(h, p)) / (plast - p) plast
  aseVEvaluation            // running sum of F(h, p) / p dh
};

// One curve per pressure column (all but the last for aseDFdPh) over 101
// heights from the table's first to its last row. A point whose divisor is
// zero (a pressure of 0, a height of 0) is left out rather than plotted as
// an infinity.
std::vector<TAirSpringEvalCurve> AirSpringEvaluationCurves(TAirSpringSimTable& Set, TAirSpringEvaluation Kind);

}  // namespace zq::modules::pneumatics
