#pragma once
// The wellpath as far as its survey computations need it: the settings the
// survey reads (MDIncrement, the tortuosity switch), its two survey lists,
// the tortuosity and the two designs. Files and the project item come with
// the wellpath's files.

#include "modules/drillstring/trajectory/BuildTurnRate.h"
#include "modules/drillstring/trajectory/SurveyPoints.h"
#include "modules/drillstring/trajectory/Tortuosity.h"

#include <string>

namespace zq::modules::drillstring {

// The well origin of a wellpath: its offsets north and east (metres).
struct TWellOrigine {
  double NorthSouth = 0;
  double EastWest = 0;
  void Assign(const TWellOrigine& aSource) { *this = aSource; }
};

class TWellpath {
 public:
  TWellpath() = default;
  TWellpath(const TWellpath&) = delete;
  TWellpath& operator=(const TWellpath&) = delete;

  int Count() const { return SurveyPoints.Count(); }
  double MaximalMD() const { return SurveyPoints.MaximalMD(); }
  bool TortuosityEnabled() const { return Tortuosity.Enabled; }
  // A different value is stored and the offsets applied.
  void SetTortuosityEnabled(bool Value);

  // Empties the survey and the detailed survey.
  void Clear();
  // The tortuosity offsets, then the survey recomputed.
  void ApplyTortuosity() { SurveyPoints.ApplyTortuosity(&Tortuosity); }
  // Clear, then the stations of the build-and-turn-rate design (not
  // recomputed).
  void GenerateTrajectoryByBTRIntervals();
  // Stores the bottom-point design's values, then generates and computes
  // its stations.
  void GenerateByEndPoint(double aMD, double aInc, double aAzi, double aBuildRate, double aTurnRate, double aLength,
                          double aMDIncrement);

  // Fills the gap before station aSPIndex with evenly spaced stations about
  // MDIncrement apart (angles 0, not recomputed); false when no station fits.
  bool AddIntermediatePoints(int aSPIndex);
  // The trajectory at aMD by approximation type aApproxType (one of the
  // survey's queries); aStartPointIndex is not changed.
  bool GetTVDNE(double aMD, int aStartPointIndex, double& aTVD, double& aNS, double& aEW, double& aHor, double& aDL,
                double& aVSec, int aApproxType) const;
  // TVD at aMD along the arcs of minimum curvature.
  double GetTVDbyMD(double aMD) const;
  // DetailedSurvey := the points on the hole axis at every station and
  // 0.3048 m to either side of it (a third of a shorter spacing), each more
  // than 0.1 m from the one before. aMDStep is not used.
  void InitDetailedSurvey(double aMDStep);

  TWellpath_CurveType CurveType = wctMinCurvature;
  // MD step for stations added after the last one.
  float MDIncrement = 10;
  TSurveyPointList SurveyPoints{this};
  TWellpath_BottomPointInterval bpInterval{this};
  TWellpath_btrIntervals btrIntervals{this};
  TSurveyPointList DetailedSurvey{this};
  TWellpath_Tortuosity Tortuosity{this};
  TBTRIntervalsInputType InputType = itFromSurface;
  // The item's caption and version text, its real-time flag, the file it
  // was last read from or saved to, and its origin.
  std::string Caption;
  std::string Version;
  bool RealTimeData = false;
  std::string fFileName;
  TWellOrigine WellOrigine;
};

}  // namespace zq::modules::drillstring
