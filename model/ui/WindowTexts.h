#pragma once
// The fixed texts of the identifier windows in the interface language.

#include <string>

#include "base/LocalisedStrings.h"

namespace zq::model {

inline std::string UiText(const char* Russian, const char* English) {
  return base::IsRussianInterface() ? Russian : English;
}

}  // namespace zq::model
