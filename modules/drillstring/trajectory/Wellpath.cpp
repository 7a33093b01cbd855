#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring {

void TWellpath::SetTortuosityEnabled(bool Value) {
  if (Value == Tortuosity.Enabled) return;
  Tortuosity.Enabled = Value;
  ApplyTortuosity();
}

void TWellpath::Clear() {
  SurveyPoints.Clear();
  DetailedSurvey.Clear();
}

void TWellpath::GenerateTrajectoryByBTRIntervals() {
  Clear();
  btrIntervals.GenerateSurveyPoints(&SurveyPoints);
}

void TWellpath::GenerateByEndPoint(double aMD, double aInc, double aAzi, double aBuildRate, double aTurnRate,
                                   double aLength, double aMDIncrement) {
  bpInterval.EndPointMD = aMD;
  bpInterval.EndPointInc = aInc;
  bpInterval.EndPointAzi = aAzi;
  bpInterval.BuildRate = aBuildRate;
  bpInterval.TurnRate = aTurnRate;
  bpInterval.Length = aLength;
  bpInterval.MDIncrement = aMDIncrement;
  SurveyPoints.Clear();
  bpInterval.GenerateSurveyPoints(&SurveyPoints);
}

}  // namespace zq::modules::drillstring
