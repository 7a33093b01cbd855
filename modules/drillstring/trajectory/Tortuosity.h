#pragma once
// Tortuosity of a wellpath: depth intervals that add periodic offsets to the
// inclination or azimuth of the survey stations inside them, or turn them
// into a spiral. The offsets are stored in the stations and count only
// while the tortuosity is enabled.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::modules::drillstring {

class TWellpath;
class TWellpath_Tortuosity;

enum TWellpath_TortuosityIntervalType { titInc = 0, titAzi = 1, titSpiral = 2 };

class TWellpath_TortuosityInterval {
 public:
  TWellpath_TortuosityInterval() = default;

  double Length() const { return MDEnd - MDStart; }
  // Position in the owner; -1 without owner.
  int Index() const;
  // The display text of the kind.
  std::string IntervalTypeString() const;
  // The kind in files: "Inc", "Azi" or "Spiral".
  std::string IntervalTypeStringForXML() const;
  // Sets the kind from exactly one of the three file texts (case matters);
  // any other text leaves it unchanged.
  void SetIntervalTypeStringForXML(const std::string& Value);

  // Copies the numbers and the kind, not the owner.
  void Assign(const TWellpath_TortuosityInterval& aSource);
  // Errors: start after end, period not positive; warning: amplitude not
  // positive. Either list may be null.
  bool Validate(TStringList* aWarnings, TStringList* aErrors) const;

  TWellpath_Tortuosity* Owner = nullptr;
  double MDStart = 0;
  double MDEnd = 0;
  double Amplitude = 1.0;
  double Period = 100;
  TWellpath_TortuosityIntervalType IntervalType = titInc;
};

class TWellpath_Tortuosity {
 public:
  explicit TWellpath_Tortuosity(TWellpath* aWellpath = nullptr) : fWellpath(aWellpath) {}
  TWellpath_Tortuosity(const TWellpath_Tortuosity&) = delete;
  TWellpath_Tortuosity& operator=(const TWellpath_Tortuosity&) = delete;

  int Count() const { return int(fItems.size()); }
  TWellpath_TortuosityInterval* GetInterval(int i) const { return fItems[size_t(i)].get(); }
  void SetInterval(int i, std::unique_ptr<TWellpath_TortuosityInterval> aInterval);
  // A new interval with the defaults, appended.
  TWellpath_TortuosityInterval* NewInterval();
  void Delete(int i);
  void Clear() { fItems.clear(); }
  // Clears, copies Enabled and a copy of every interval.
  void Assign(const TWellpath_Tortuosity& aSource);
  // Validate of every interval; false when any fails.
  bool DescriptionIsCorrect(TStringList* aWarnings, TStringList* aErrors) const;

  TWellpath* fWellpath = nullptr;
  bool Enabled = false;

 private:
  std::vector<std::unique_ptr<TWellpath_TortuosityInterval>> fItems;
};

}  // namespace zq::modules::drillstring
