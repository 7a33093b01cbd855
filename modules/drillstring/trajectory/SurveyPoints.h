#pragma once
// Survey stations of a wellpath and the trajectory computed from them.
//
// A station is given by its measured depth MD (m), inclination Inc (degrees
// from the downward vertical) and azimuth Azi (degrees clockwise from
// north). Calculate computes, station by station, the true vertical depth
// TVD (downward), the north and east displacements NS and EW from the first
// station, the vertical section VSEC along the last station's azimuth and
// the dogleg severity (degrees per 30.48 m of MD) of the segment ending at
// the station. Two shapes join the stations:
//   - minimum curvature (wctMinCurvature): the circular arc that leaves a
//     station along its direction and reaches the next along its own;
//   - constant rates (wctCubicSpline): inclination and azimuth varying
//     linearly with MD (the azimuth turning the shorter way), integrated in
//     closed form.
// Angles are read through GetInc and GetAzi, which add the tortuosity
// offsets while the wellpath's tortuosity is enabled.

#include <memory>
#include <string>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"

namespace zq::modules::drillstring {

class TSurveyPointList;
class TWellpath;
class TWellpath_Tortuosity;

enum TWellpath_CurveType { wctMinCurvature = 0, wctCubicSpline = 1 };

class TSurveyPoint {
 public:
  explicit TSurveyPoint(TSurveyPointList* aOwner = nullptr) : fOwner(aOwner) {}

  // Copies every number; MD only when aCopyMD.
  void Assign(const TSurveyPoint& aSource, bool aCopyMD);
  // MD := the previous station's MD + the wellpath's MDIncrement when the
  // point has an owner with a wellpath and a previous station, else 0;
  // every other number 0.
  void Init();
  // Position in the owner; -1 without owner.
  int Index() const;
  // The wellpath of the owning list, or null.
  TWellpath* Wellpath() const;
  // TVD, VSEC, NS, EW and Dogleg := 0.
  void MakeSurfacePoint();
  // A negative inclination is negated and the azimuth turned by 180
  // degrees; true when that happened.
  bool RepareData();
  // The tortuosity offsets of this station (zero when aTortuosity is null
  // or not enabled).
  void ApplyTortuosity(const TWellpath_Tortuosity* aTortuosity);

  TSurveyPointList* fOwner = nullptr;
  double MD = 0;
  double Inc = 0;
  double Azi = 0;
  double dIncT = 0;
  double dAziT = 0;
  double TVD = 0;
  double VSEC = 0;
  double NS = 0;
  double EW = 0;
  double Dogleg = 0;
};

class TSurveyPointList {
 public:
  explicit TSurveyPointList(TWellpath* aWellpath = nullptr) : fWellpath(aWellpath) {}
  TSurveyPointList(const TSurveyPointList&) = delete;
  TSurveyPointList& operator=(const TSurveyPointList&) = delete;

  int Count() const { return int(fItems.size()); }
  // The wellpath's tortuosity switch; false without wellpath.
  bool TortuosityEnabled() const;
  // MD of the last station; 0 for an empty list.
  double MaximalMD() const;

  // Clears, then appends a copy of each source station (MD included).
  void Assign(const TSurveyPointList& aSource);
  void Clear() { fItems.clear(); }
  void Delete(int i);
  // Appends a station with every number 0.
  TSurveyPoint* NewPoint();
  // Appends a station at aMD with the pair (aInc, aAzi) normalised; no
  // recalculation.
  TSurveyPoint* NewPoint(double aMD, double aInc, double aAzi);
  // NewPoint, then Calculate of the new station by minimum curvature.
  TSurveyPoint* New_WITSML_Point(double aMD, double aInc, double aAzi);
  // Inserts a station before aIndex (or appends for aIndex = Count) at the
  // midpoint of its neighbours' MDs, half the first MD at 0, or the last MD
  // plus the wellpath's MDIncrement when appending (MD 0 on an empty list);
  // then Calculate from aIndex. Null for an index outside [0, Count].
  TSurveyPoint* InsertPoint(int aIndex);
  // Moves the station at From to position To.
  void Move(int From, int To);

  TSurveyPoint* GetPoint(int i) const { return fItems[size_t(i)].get(); }
  // Replaces station i (the list takes the point).
  void SetPoint(int i, std::unique_ptr<TSurveyPoint> aPoint);
  TSurveyPoint* operator[](int i) const { return GetPoint(i); }

  double GetMD(int i) const { return GetPoint(i)->MD; }
  double GetTVD(int i) const { return GetPoint(i)->TVD; }
  double GetVSEC(int i) const { return GetPoint(i)->VSEC; }
  double GetNS(int i) const { return GetPoint(i)->NS; }
  double GetEW(int i) const { return GetPoint(i)->EW; }
  double GetDogleg(int i) const { return GetPoint(i)->Dogleg; }
  // Inc, plus the tortuosity offset while tortuosity is enabled.
  double GetInc(int i) const;
  // Azi, plus the tortuosity offset while tortuosity is enabled.
  double GetAzi(int i) const;
  // The horizontal distance from the first station.
  double GetHor(int i) const;
  // The unit direction (east, north, down) of station i.
  numerics::TVector3 CalcTangentVector(int i) const;

  // RepareData of every station; true when any changed.
  bool RepareData();
  // Every azimuth but the first brought into [0, 360].
  void CorrectAziValues();
  // The offsets of every station from aTortuosity (the wellpath's when
  // null), then Calculate from 0 by minimum curvature.
  void ApplyTortuosity(const TWellpath_Tortuosity* aTortuosity = nullptr);
  // Recomputes stations aStartIndex .. Count - 1 (station 0 is the
  // reference); nothing for an index outside the list.
  void Calculate(int aStartIndex, TWellpath_CurveType aCurveType);

  // True for i <= 0, else MD(i) > MD(i - 1).
  bool CheckData(int i) const;
  // The first i >= 1 with MD(i) <= MD(i - 1); -1 when there is none.
  int CheckMDMonotonous() const;
  // The numbers (i + 1) of the stations whose MD does not increase, written
  // one after another.
  std::string GetErrorMDIndices() const;
  // Errors: fewer than two stations, MDs that do not increase; warnings:
  // inclinations outside [0, 180]. Normalises the azimuths as a side
  // effect. Either list may be null (its messages are then dropped).
  bool DescriptionIsCorrect(TStringList* aWarnings, TStringList* aErrors);

  // --- Queries by measured depth ------------------------------------------
  //
  // Approximation types of GetSurveyPointByMD (-1 means 6):
  //   1 minimum curvature of the whole interval applied to the partial length
  //   2 tangent along the lower station's direction
  //   3 minimum curvature to the linearly interpolated direction
  //   4, 7 the same with the azimuths unwrapped across north
  //   5 constant build and turn rates from the lower station
  //   6 circular arc towards the upper station's direction (the arc of
  //     minimum curvature)

  // The first i >= 1 with MD(i - 1) < aMD <= MD(i); -1 when aMD lies outside
  // the survey or there are fewer than two stations.
  int GetNextPointIndexByMD(double aMD) const;
  // The same, searching near aStartIndex (the upper station of the interval
  // found last, or the lower one as GetSurveyPointByMD carries it): downward
  // when aMD lies below the interval ending at aStartIndex, upward from it
  // otherwise.
  int GetNextPointIndexByMDAndStartIndex(double aMD, int aStartIndex) const;
  // Inclination and azimuth interpolated linearly (degrees); 0, 0 outside
  // the survey.
  void GetIncAziByMD(double aMD, double& aInc, double& aAzi) const;
  // The trajectory at aMD. aStartPointIndex carries the lower station of
  // the interval found last between calls. False outside the survey (the
  // first or last station's values), for an unknown type (outputs
  // untouched) or when no interval holds aMD.
  bool GetSurveyPointByMD(double aMD, int& aStartPointIndex, double& aInc, double& aAzi, double& aTVD, double& aNS,
                          double& aEW, double& aHor, double& aDL, double& aVSEC, int aApprTypeIndex) const;

  TWellpath* fWellpath = nullptr;
  std::string fFileName;

 private:
  std::vector<std::unique_ptr<TSurveyPoint>> fItems;
};

}  // namespace zq::modules::drillstring
