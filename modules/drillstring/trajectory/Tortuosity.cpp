/*
 * Edits and checks the depth intervals of a wellpath's tortuosity and turns them into angle
 * offsets for one station. TSurveyPoint::ApplyTortuosity reads the intervals and writes just dIncT
 * and dAziT, so the station's own Inc and Azi stay as they were. The offsets depend on the
 * station's MD, the intervals and Enabled, so they must be computed again after a change to one of
 * these. The list owns its intervals, and they point back to it through Owner.
 */
#include "modules/drillstring/trajectory/Tortuosity.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/trajectory/SurveyPoints.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::drillstring {

int TWellpath_TortuosityInterval::Index() const {
  if (!Owner) return -1;
  for (int i = 0; i < Owner->Count(); ++i)
    if (Owner->GetInterval(i) == this) return i;
  return -1;
}

std::string TWellpath_TortuosityInterval::IntervalTypeString() const {
  switch (IntervalType) {
    case titInc:
      return base::LocalisedStrings(181111);
    case titAzi:
      return base::LocalisedStrings(181112);
    case titSpiral:
      return "Spiral";
  }
  return "";
}

std::string TWellpath_TortuosityInterval::IntervalTypeStringForXML() const {
  switch (IntervalType) {
    case titInc:
      return "Inc";
    case titAzi:
      return "Azi";
    case titSpiral:
      return "Spiral";
  }
  return "";
}

void TWellpath_TortuosityInterval::SetIntervalTypeStringForXML(const std::string& Value) {
  if (Value == "Inc")
    IntervalType = titInc;
  else if (Value == "Azi")
    IntervalType = titAzi;
  else if (Value == "Spiral")
    IntervalType = titSpiral;
}

void TWellpath_TortuosityInterval::Assign(const TWellpath_TortuosityInterval& aSource) {
  MDStart = aSource.MDStart;
  MDEnd = aSource.MDEnd;
  Amplitude = aSource.Amplitude;
  Period = aSource.Period;
  IntervalType = aSource.IntervalType;
}

bool TWellpath_TortuosityInterval::Validate(TStringList* aWarnings, TStringList* aErrors) const {
  bool result = true;
  // Messages count from 1; an interval without owner has Index -1 and so shows 0.
  const std::string label = base::LocalisedStrings(181115) + IntToStr(Index() + 1);
  if (MDStart > MDEnd) {
    if (aErrors) aErrors->Add(Format(base::LocalisedStrings(181012), {label}));
    result = false;
  }
  // Written as a negation so that a NaN period fails too.
  if (!(Period > 0)) {
    if (aErrors) aErrors->Add(Format(base::LocalisedStrings(181013), {label}));
    result = false;
  }
  if (!(Amplitude > 0) && aWarnings) aWarnings->Add(Format(base::LocalisedStrings(181014), {label}));
  return result;
}

void TWellpath_Tortuosity::SetInterval(int i, std::unique_ptr<TWellpath_TortuosityInterval> aInterval) {
  // Index finds its interval through Owner, so the link must be set for a point that comes from
  // elsewhere.
  aInterval->Owner = this;
  fItems[size_t(i)] = std::move(aInterval);
}

TWellpath_TortuosityInterval* TWellpath_Tortuosity::NewInterval() {
  fItems.push_back(std::make_unique<TWellpath_TortuosityInterval>());
  fItems.back()->Owner = this;
  return fItems.back().get();
}

void TWellpath_Tortuosity::Delete(int i) { fItems.erase(fItems.begin() + i); }

void TWellpath_Tortuosity::Assign(const TWellpath_Tortuosity& aSource) {
  // Without this, Clear would empty the source before it is copied.
  if (&aSource == this) return;
  Clear();
  Enabled = aSource.Enabled;
  for (int i = 0; i < aSource.Count(); ++i) NewInterval()->Assign(*aSource.GetInterval(i));
}

bool TWellpath_Tortuosity::DescriptionIsCorrect(TStringList* aWarnings, TStringList* aErrors) const {
  bool result = true;
  // Validate stands before the && so that it still runs after an earlier failure and the lists
  // receive the messages of every interval.
  for (const auto& item : fItems) result = item->Validate(aWarnings, aErrors) && result;
  return result;
}

void TSurveyPoint::ApplyTortuosity(const TWellpath_Tortuosity* aTortuosity) {
  // Starting from zero keeps repeated calls from adding up, and clears old offsets when the
  // tortuosity is disabled.
  dIncT = 0;
  dAziT = 0;
  if (!aTortuosity || !aTortuosity->Enabled) return;
  constexpr double TwoPi = 6.283185307179586;
  for (int i = 0; i < aTortuosity->Count(); ++i) {
    const TWellpath_TortuosityInterval* t = aTortuosity->GetInterval(i);
    // Both ends belong to the interval: a station at MD 200 takes part in 100..200 and in
    // 200..300.
    if (!(t->MDStart <= MD && MD <= t->MDEnd)) continue;
    // An interval without a positive period has no shape: it adds nothing.
    if (!(t->Period > 0)) continue;
    const double x = MD - t->MDStart;
    switch (t->IntervalType) {
      case titInc:
        // With Amplitude 2 and Period 100, a station 25 m past the start gets 2 * sin(pi / 2) = 2
        // degrees.
        dIncT += t->Amplitude * std::sin(TwoPi * x / t->Period);
        break;
      case titAzi:
        dAziT += t->Amplitude * std::sin(TwoPi * x / t->Period);
        break;
      case titSpiral:
        // The inclination offset is set rather than added, so the order of overlapping intervals
        // matters. The azimuth offset grows steadily: with Period 100, 50 m past the start add 180
        // * 50 / 100 = 90 degrees.
        dIncT = t->Amplitude;
        dAziT += 180 * x / t->Period;
        break;
    }
  }
}

}  // namespace zq::modules::drillstring
