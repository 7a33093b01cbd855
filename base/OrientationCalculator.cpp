/*
 * Keeps the open calculators in a map keyed by owner address, so a second request raises the
 * existing window instead of making another. The installed factory makes each window, and the
 * callback it receives erases the owner's entry.
 */
#include "base/OrientationCalculator.h"

#include <map>

namespace zq::base {

namespace {
TOrientationCalculatorFactory& Factory() {
  static TOrientationCalculatorFactory f;
  return f;
}
std::map<const void*, IOrientationCalculator*>& Open() {
  static std::map<const void*, IOrientationCalculator*> m;
  return m;
}
}  // namespace

void SetOrientationCalculatorFactory(TOrientationCalculatorFactory NewFactory) { Factory() = std::move(NewFactory); }

IOrientationCalculator* OrientationCalculatorOf(const void* Owner) {
  const auto it = Open().find(Owner);
  return it == Open().end() ? nullptr : it->second;
}

IOrientationCalculator* OpenOrientationCalculator(const void* Owner) {
  if (IOrientationCalculator* open = OrientationCalculatorOf(Owner)) {
    open->BringToFront();
    return open;
  }
  if (!Factory()) return nullptr;
  IOrientationCalculator* made = Factory()([Owner] { Open().erase(Owner); });
  // A null result is not stored, so the next call asks the factory again.
  if (made) Open()[Owner] = made;
  return made;
}

}  // namespace zq::base
