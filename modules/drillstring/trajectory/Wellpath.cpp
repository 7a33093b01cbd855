/*
 * Drives the survey list of a wellpath: generates stations from the two designs, fills gaps,
 * answers depth queries and samples the hole axis into DetailedSurvey. The depth queries all pass
 * through GetTVDNE to the survey list, so they need stations that have already been calculated.
 */
#include "modules/drillstring/trajectory/Wellpath.h"

#include <cmath>

namespace zq::modules::drillstring {

void TWellpath::SetTortuosityEnabled(bool Value) {
  if (Value == Tortuosity.Enabled) return;
  // The switch must be stored first, because the stations get zero offsets while it is off.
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

bool TWellpath::AddIntermediatePoints(int aSPIndex) {
  if (aSPIndex <= 0 || aSPIndex >= SurveyPoints.Count() || MDIncrement <= 0) return false;
  const double Start = SurveyPoints.GetMD(aSPIndex - 1);
  const double dMD = SurveyPoints.GetMD(aSPIndex) - Start;
  if (!(dMD > MDIncrement)) return false;
  // A gap of 35 with MDIncrement 10 gives round(3.5) - 1 = 3 stations, 35 / 4 = 8.75 apart; a gap
  // of 12 gives none.
  const int m = int(std::nearbyint(dMD / MDIncrement)) - 1;  // halves to even
  if (m <= 0) return false;
  const double Step = dMD / (m + 1);
  // Going from the deepest to the shallowest lets each insertion at the same index land before the
  // previous one, so the MDs end up increasing. The MD chosen by InsertPoint is overwritten.
  for (int j = m; j >= 1; --j) {
    TSurveyPoint* p = SurveyPoints.InsertPoint(aSPIndex);
    if (p) p->MD = Start + Step * j;
  }
  return true;
}

bool TWellpath::GetTVDNE(double aMD, int aStartPointIndex, double& aTVD, double& aNS, double& aEW, double& aHor,
                         double& aDL, double& aVSec, int aApproxType) const {
  // The query writes the interval it found back into its argument; the copy keeps that from the
  // caller.
  int Start = aStartPointIndex;
  double Inc = 0, Azi = 0;
  return SurveyPoints.GetSurveyPointByMD(aMD, Start, Inc, Azi, aTVD, aNS, aEW, aHor, aDL, aVSec, aApproxType);
}

double TWellpath::GetTVDbyMD(double aMD) const {
  double TVD = 0, NS = 0, EW = 0, Hor = 0, DL = 0, VSec = 0;
  // The result is ignored, so a depth outside the survey yields the TVD of the first or last
  // station.
  GetTVDNE(aMD, 0, TVD, NS, EW, Hor, DL, VSec, -1);
  return TVD;
}

void TWellpath::InitDetailedSurvey(double /*aMDStep*/) {
  const TSurveyPointList& S = SurveyPoints;
  if (S.Count() < 2) return;
  DetailedSurvey.Clear();
  // Far enough from a real position that the first station is stored.
  double Last[3] = {-1000000, -1000000, -1000000};
  auto Offer = [&](double TVD, double NS, double EW) {
    const double d = std::sqrt((TVD - Last[0]) * (TVD - Last[0]) + (NS - Last[1]) * (NS - Last[1]) +
                               (EW - Last[2]) * (EW - Last[2]));
    if (d > 0.1) {
      TSurveyPoint* p = DetailedSurvey.NewPoint();
      p->TVD = TVD;
      p->NS = NS;
      p->EW = EW;
    }
    // Moves on even when the point was not stored, so the distance is measured from the previous
    // candidate.
    Last[0] = TVD;
    Last[1] = NS;
    Last[2] = EW;
  };
  Offer(S.GetTVD(0), S.GetNS(0), S.GetEW(0));
  for (int i = 1; i < S.Count(); ++i) {
    const double dMD = S.GetMD(i) - S.GetMD(i - 1);
    // 0.9144 is three times 0.3048. A spacing of 0.6 gives d = 0.2, which keeps the two points in
    // order between their stations.
    const float d = dMD > 0.9144 ? 0.3048f : float(dMD / 3);
    for (double MD : {S.GetMD(i - 1) + d, S.GetMD(i) - d}) {
      double TVD = 0, NS = 0, EW = 0, Hor = 0, DL = 0, VSec = 0;
      GetTVDNE(MD, i - 1, TVD, NS, EW, Hor, DL, VSec, -1);
      Offer(TVD, NS, EW);
    }
    Offer(S.GetTVD(i), S.GetNS(i), S.GetEW(i));
  }
}

}  // namespace zq::modules::drillstring
