/*
 * Turns a well design given as depths and angular rates into discrete survey stations. A chain of
 * intervals stores end depths and rates; each interval reads its start from the end of the one
 * before it, or from the list's start values, so end angles must be worked out in list order
 * before stations are generated. Stations then go at evenly divided steps into the caller's survey
 * list or the wellpath's own. A separate bottom section works back from a known end point instead,
 * and also calculates the positions of its stations.
 */
#include "modules/drillstring/trajectory/BuildTurnRate.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/trajectory/TrajectoryHelpers.h"
#include "modules/drillstring/trajectory/Wellpath.h"
#include "platform/rtl/Format.h"

namespace zq::modules::drillstring {

using namespace trajectory;

namespace {
// Stations along a length L (m): the count of steps of at most Increment,
// 0 when there is nothing to divide.
int StepCount(double L, double Increment) {
  // The negated comparisons also reject NaN. A length of 10 with an increment of 3.048 gives
  // ceil(3.28) = 4 steps of 2.5 each.
  if (!(Increment > 0) || !(std::fabs(L) > 0) || !std::isfinite(L)) return 0;
  const double n = std::ceil(std::fabs(L) / Increment);
  // Keeps the conversion to int defined: a quotient too large for int, or infinite, counts as
  // nothing to divide.
  return n < 2147483647.0 ? int(n) : 0;
}
}  // namespace

// ---------------------------------------------------------------- TWellpath_btrInterval

void TWellpath_btrInterval::Init(double aEndPointMD, double aBuildRate, double aTurnRate) {
  EndPointMD = aEndPointMD;
  BuildRate = aBuildRate;
  TurnRate = aTurnRate;
  // Placeholders until Calculate runs; the next interval in the chain starts from these angles.
  EndPointInc = 0;
  EndPointAzi = 0;
}

// fOwner and ApproxBHALength keep their values, so the copy stays tied to its own list.
void TWellpath_btrInterval::Assign(const TWellpath_btrInterval& aSource) {
  EndPointMD = aSource.EndPointMD;
  BuildRate = aSource.BuildRate;
  TurnRate = aSource.TurnRate;
  EndPointInc = aSource.EndPointInc;
  EndPointAzi = aSource.EndPointAzi;
}

void TWellpath_btrInterval::Calculate() {
  // Negative from the bit, where depths fall along the chain, so a positive build rate then lowers
  // the inclination. From the surface, 304.8 m is 1000 ft, and a rate of 2 adds 20 degrees.
  const double ft = (EndPointMD - StartPointMD()) / Foot;
  EndPointInc = StartPointInc() + BuildRate * ft / 100;
  EndPointAzi = StartPointAzi() + TurnRate * ft / 100;
}

void TWellpath_btrInterval::Calculate(double aStartMD, double aStartInc, double aStartAzi, int aIndex) {
  double dMD = EndPointMD - aStartMD;
  // From the bit the first interval starts at the chain's start; an index
  // below 0 counts as the first.
  if (fOwner && fOwner->InputType() == itFromBit && aIndex <= 0) dMD = EndPointMD - fOwner->StartMD;
  NormalizeIncAzi(aStartInc + BuildRate * (dMD / Foot) / 100, aStartAzi + TurnRate * (dMD / Foot) / 100, EndPointInc,
                  EndPointAzi);
}

TWellpath* TWellpath_btrInterval::Wellpath() const { return fOwner ? fOwner->fWellpath : nullptr; }

int TWellpath_btrInterval::Index() const {
  // Matches by address, so intervals with equal values stay distinct. Each start lookup repeats
  // this scan, which makes a pass over the chain quadratic in its length.
  if (!fOwner) return -1;
  for (int i = 0; i < fOwner->Count(); ++i)
    if (fOwner->GetItem(i) == this) return i;
  return -1;
}

double TWellpath_btrInterval::StartPointMD() const {
  // An interval that its owner's list does not hold gets -1 and falls back to the list's start, as
  // the first interval does.
  const int i = Index();
  if (i > 0) return fOwner->GetItem(i - 1)->EndPointMD;
  return fOwner ? fOwner->StartMD : 0;
}

double TWellpath_btrInterval::StartPointInc() const {
  const int i = Index();
  if (i > 0) return fOwner->GetItem(i - 1)->EndPointInc;
  return fOwner ? fOwner->StartInc : 0;
}

double TWellpath_btrInterval::StartPointAzi() const {
  const int i = Index();
  if (i > 0) return fOwner->GetItem(i - 1)->EndPointAzi;
  return fOwner ? fOwner->StartAzi : 0;
}

double TWellpath_btrInterval::Length() const {
  if (fOwner && fOwner->InputType() == itFromBit) return StartPointMD() - EndPointMD;
  return EndPointMD - StartPointMD();
}

// ---------------------------------------------------------------- TWellpath_btrIntervals

void TWellpath_btrIntervals::SetInputType(TBTRIntervalsInputType Value) {
  fInputType = Value;
  if (Value == itFromSurface) StartMD = 0;
}

void TWellpath_btrIntervals::SetItem(int i, std::unique_ptr<TWellpath_btrInterval> aInterval) {
  // The start lookups go through fOwner, so it must name this list. The slot has to exist already,
  // and the interval it held is destroyed.
  aInterval->fOwner = this;
  fItems[size_t(i)] = std::move(aInterval);
}

// The interval after the gap now starts from a new predecessor; its end angles stay as they were
// until Calculate.
void TWellpath_btrIntervals::Delete(int i) { fItems.erase(fItems.begin() + i); }

void TWellpath_btrIntervals::Assign(const TWellpath_btrIntervals& aSource) {
  // Clear would otherwise empty the source before it is read.
  if (&aSource == this) return;
  Clear();
  StartMD = aSource.StartMD;
  StartInc = aSource.StartInc;
  StartAzi = aSource.StartAzi;
  MDIncrement = aSource.MDIncrement;
  for (int i = 0; i < aSource.Count(); ++i) NewInterval(false)->Assign(*aSource.GetItem(i));
}

TWellpath_btrInterval* TWellpath_btrIntervals::NewInterval(bool aInit) {
  fItems.push_back(std::make_unique<TWellpath_btrInterval>(this));
  if (aInit) InitInterval(Count() - 1);
  return fItems.back().get();
}

void TWellpath_btrIntervals::InitInterval(int aIndex) {
  if (aIndex < 0 || aIndex >= Count()) return;
  TWellpath_btrInterval* it = GetItem(aIndex);
  double md;
  if (fInputType == itFromSurface) {
    // The depth follows the predecessor's end, so intervals have to be initialised in list order.
    md = aIndex > 0 ? GetItem(aIndex - 1)->EndPointMD + MDIncrement : MDIncrement;
  } else {
    // The first interval up from the bit takes 304.8 m, not one increment. A StartMD of 200 would
    // give -104.8, which is raised to 0.
    md = aIndex > 0 ? GetItem(aIndex - 1)->EndPointMD - MDIncrement : StartMD - 304.8;
    if (md < 0) md = 0;
  }
  it->Init(md, 0, 0);
}

TWellpath_btrInterval* TWellpath_btrIntervals::InsertInterval(int aIndex) {
  const int n = Count();
  if (aIndex < 0 || aIndex > n) return nullptr;
  double md = 0;
  if (aIndex < n) {
    // Each neighbour contributes half its depth: ends at 100 and 200 give 50 + 100 = 150.
    if (aIndex > 0) md = 0.5 * GetItem(aIndex - 1)->EndPointMD;
    md += 0.5 * GetItem(aIndex)->EndPointMD;
  } else if (n > 0) {
    md = GetItem(n - 1)->EndPointMD + 304.8;
  }
  auto item = std::make_unique<TWellpath_btrInterval>(this);
  TWellpath_btrInterval* p = item.get();
  fItems.insert(fItems.begin() + aIndex, std::move(item));
  p->Init(md, 0, 0);
  return p;
}

void TWellpath_btrIntervals::Calculate(int aStartIndex) {
  if (aStartIndex < 0 || aStartIndex > Count() - 1) return;
  // Ascending order matters, as each interval starts from its predecessor's fresh end angles.
  // Those before aStartIndex must already be up to date.
  for (int i = aStartIndex; i < Count(); ++i) GetItem(i)->Calculate();
}

bool TWellpath_btrIntervals::CheckIncValues() {
  if (!(StartInc >= 0 && StartInc <= 180)) return false;
  // Relies on this Calculate not normalising: a start of 170 with 20 degrees of build shows up as
  // 190. The stored end angles are updated as a side effect.
  Calculate(0);
  for (const auto& it : fItems)
    if (!(it->EndPointInc >= 0 && it->EndPointInc <= 180)) return false;
  return true;
}

int TWellpath_btrIntervals::CheckMDMonotonous() const {
  for (int i = 1; i < Count(); ++i) {
    const double prev = GetItem(i - 1)->EndPointMD, cur = GetItem(i)->EndPointMD;
    // Equal depths count as a break in either direction.
    if (fInputType == itFromSurface ? prev >= cur : cur >= prev) return i;
  }
  return -1;
}

bool TWellpath_btrIntervals::DescriptionIsCorrect(TStringList*, TStringList* aErrors) const {
  const int i = CheckMDMonotonous();
  if (i == -1) return true;
  if (aErrors) aErrors->Add(Format(base::LocalisedStrings(fInputType == itFromSurface ? 181016 : 181081), {i + 1, i}));
  return false;
}

void TWellpath_btrIntervals::GenerateSurveyPoints(TSurveyPointList* aSurveyPoints) {
  TSurveyPointList* sp = aSurveyPoints ? aSurveyPoints : (fWellpath ? &fWellpath->SurveyPoints : nullptr);
  if (!sp) return;
  const bool fromBit = fInputType == itFromBit;
  auto add = [&](double md, double inc, double azi) {
    sp->NewPoint(md, inc, azi);
    // From the bit, stations are produced deepest first; moving each to the front reverses them.
    if (fromBit) sp->Move(sp->Count() - 1, 0);
  };
  add(StartMD, StartInc, StartAzi);
  for (int i = 0; i < Count(); ++i) {
    const TWellpath_btrInterval* it = GetItem(i);
    const double startMD = it->StartPointMD(), startInc = it->StartPointInc(), startAzi = it->StartPointAzi();
    const double L = it->EndPointMD - startMD;
    // L is negative from the bit. StepCount uses its size, and the signed step below then walks
    // upwards.
    const int n = StepCount(L, MDIncrement);
    if (n == 0) continue;
    const double step = L / n, stepFt = step / Foot;
    for (int j = 1; j <= n; ++j)
      add(startMD + step * j, startInc + it->BuildRate * stepFt / 100 * j, startAzi + it->TurnRate * stepFt / 100 * j);
  }
  if (fromBit) {
    const double inc = Count() > 0 ? GetItem(Count() - 1)->EndPointInc : StartInc;
    const double azi = Count() > 0 ? GetItem(Count() - 1)->EndPointAzi : StartAzi;
    add(0, inc, azi);
  }
}

// ---------------------------------------------------------------- TWellpath_BottomPointInterval

void TWellpath_BottomPointInterval::GenerateSurveyPoints(TSurveyPointList* aSurveyPoints) {
  if (fWellpath) fWellpath->Clear();
  TSurveyPointList* sp = aSurveyPoints ? aSurveyPoints : (fWellpath ? &fWellpath->SurveyPoints : nullptr);
  if (!sp) return;
  const int n = StepCount(Length, MDIncrement);
  // Two steps are the minimum because n - 1 is a divisor below. StepCount ignores the sign, so a
  // negative Length needs its own test.
  if (n < 2 || !(Length > 0)) return;
  const double lFt = Length / Foot;
  sp->NewPoint(EndPointMD - Length, EndPointInc - BuildRate * lFt / 100, EndPointAzi - TurnRate * lFt / 100);
  for (int j = n - 2; j >= 0; --j) {
    // Falls to 0 at the end point. Length 90 and increment 10 give n = 9, so e runs from 7/8 and
    // the stations lie 78.75, 67.5 and so on down to 0 above the end.
    const double e = double(j) / (n - 1);
    sp->NewPoint(EndPointMD - MDIncrement * n * e, EndPointInc - BuildRate * lFt / 100 * e,
                 EndPointAzi - TurnRate * lFt / 100 * e);
  }
  // Positions come out relative to the top of the section, because Calculate puts the first
  // station at zero.
  sp->Calculate(0, wctMinCurvature);
}

}  // namespace zq::modules::drillstring
