#pragma once
// Wellpath designs that generate survey stations: a chain of intervals with
// constant build rate (inclination) and turn rate (azimuth), from the
// surface or from the bit, and a bottom section ending at a given point.
// Rates are degrees per 100 ft of MD; MDs are metres, angles degrees.

#include <memory>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::modules::drillstring {

class TSurveyPointList;
class TWellpath;
class TWellpath_btrIntervals;

enum TBTRIntervalsInputType { itFromSurface = 0, itFromBit = 1 };

class TWellpath_btrInterval {
 public:
  explicit TWellpath_btrInterval(TWellpath_btrIntervals* aOwner = nullptr) : fOwner(aOwner) {}

  void Init(double aEndPointMD, double aBuildRate, double aTurnRate);
  // Copies the end MD, the rates and the end angles.
  void Assign(const TWellpath_btrInterval& aSource);
  // The end angles from the start values and the rates (not normalised).
  void Calculate();
  // The end angles from the given start and the rates, normalised. From the
  // bit, the first interval (aIndex 0, or a negative index) starts at the
  // list's StartMD.
  void Calculate(double aStartMD, double aStartInc, double aStartAzi, int aIndex);

  TWellpath* Wellpath() const;
  int Index() const;
  // The list's start values for the first interval, else the previous
  // interval's end values.
  double StartPointMD() const;
  double StartPointInc() const;
  double StartPointAzi() const;
  // MD covered: end minus start from the surface, start minus end from the
  // bit.
  double Length() const;

  TWellpath_btrIntervals* fOwner = nullptr;
  double EndPointMD = 0;
  double BuildRate = 0;
  double TurnRate = 0;
  float ApproxBHALength = 100;
  double EndPointInc = 0;
  double EndPointAzi = 0;
};

class TWellpath_btrIntervals {
 public:
  explicit TWellpath_btrIntervals(TWellpath* aWellpath = nullptr) : fWellpath(aWellpath) {}
  TWellpath_btrIntervals(const TWellpath_btrIntervals&) = delete;
  TWellpath_btrIntervals& operator=(const TWellpath_btrIntervals&) = delete;

  TBTRIntervalsInputType InputType() const { return fInputType; }
  // From the surface also sets StartMD to 0.
  void SetInputType(TBTRIntervalsInputType Value);

  int Count() const { return int(fItems.size()); }
  TWellpath_btrInterval* GetItem(int i) const { return fItems[size_t(i)].get(); }
  void SetItem(int i, std::unique_ptr<TWellpath_btrInterval> aInterval);
  void Delete(int i);
  void Clear() { fItems.clear(); }
  // Clears, copies the start values and MDIncrement (not the input type)
  // and a copy of every interval.
  void Assign(const TWellpath_btrIntervals& aSource);
  // A new interval appended; InitInterval on it when aInit.
  TWellpath_btrInterval* NewInterval(bool aInit);
  // A plausible end MD one MDIncrement past the previous interval (towards
  // the surface from the bit, never below 0) and rates 0.
  void InitInterval(int aIndex);
  // Inserts an interval before aIndex (appends for aIndex = Count) ending
  // midway between its neighbours, at half the first end MD, or 304.8 m
  // past the last; null for an index outside [0, Count].
  TWellpath_btrInterval* InsertInterval(int aIndex);
  // The end angles of intervals aStartIndex .. Count - 1, in order.
  void Calculate(int aStartIndex);
  // False when the start inclination or any end inclination (after
  // Calculate from 0) lies outside [0, 180].
  bool CheckIncValues();
  // The first interval whose end MD does not move on in the chain's
  // direction; -1 when there is none.
  int CheckMDMonotonous() const;
  bool DescriptionIsCorrect(TStringList* aWarnings, TStringList* aErrors) const;
  // Appends the designed stations to aSurveyPoints (the wellpath's survey
  // when null): the start, then every MDIncrement or less along each
  // interval. From the bit the list ends in increasing MD, starting at MD 0.
  // The intervals must have been calculated. An interval of no length, or
  // an MDIncrement not above 0, adds no stations.
  void GenerateSurveyPoints(TSurveyPointList* aSurveyPoints);

  TWellpath* fWellpath = nullptr;
  float StartMD = 0;
  float StartInc = 0;
  float StartAzi = 0;
  float MDIncrement = 3.048f;

 private:
  TBTRIntervalsInputType fInputType = itFromSurface;
  std::vector<std::unique_ptr<TWellpath_btrInterval>> fItems;
};

class TWellpath_BottomPointInterval {
 public:
  explicit TWellpath_BottomPointInterval(TWellpath* aWellpath = nullptr) : fWellpath(aWellpath) {}

  bool DescriptionIsCorrect(TStringList*, TStringList*) const { return true; }
  // Clears the wellpath's surveys, then fills aSurveyPoints (the wellpath's
  // survey when null) with the section of Length above the end point at
  // constant rates, and calculates it. Fewer than two stations' worth of
  // length (or an MDIncrement not above 0) leaves it empty.
  void GenerateSurveyPoints(TSurveyPointList* aSurveyPoints);

  TWellpath* fWellpath = nullptr;
  double EndPointMD = 304.8;
  double EndPointInc = 0;
  double EndPointAzi = 0;
  double BuildRate = 0;
  double TurnRate = 0;
  double Length = 91.44;
  double MDIncrement = 9.144;
};

}  // namespace zq::modules::drillstring
