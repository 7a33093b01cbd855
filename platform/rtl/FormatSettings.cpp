/*
 * Answers separator queries from the process's replacements when they are set, else from the
 * user's locale, read afresh on each such call. gMutex guards the two replacements; FormatSettings
 * is a plain global outside that lock.
 */
#include "platform/rtl/FormatSettings.h"

#include <langinfo.h>
#include <locale.h>

#include <mutex>
#include <optional>

#include "platform/rtl/Strings.h"

namespace zq {

TFormatSettings FormatSettings;

namespace {

std::mutex gMutex;
std::optional<std::string> gDecimal, gThousand;  // the process's replacements

// A separator of the user's locale, read through a locale object of our own.
bool ReadUserLocale(nl_item Item, std::string& Separator) {
  locale_t loc = ::newlocale(LC_NUMERIC_MASK, "", locale_t(0));
  if (loc == locale_t(0)) return false;
  const char* s = ::nl_langinfo_l(Item, loc);
  // Copied before freelocale, since the text belongs to the locale object.
  std::string value = s ? s : "";
  ::freelocale(loc);
  // A locale may define no separator; the caller's Separator then keeps its value.
  if (value.empty()) return false;
  Separator = value;
  return true;
}

bool OneCharacter(const std::string& s) { return Utf8Length(s) == 1; }

}  // namespace

bool GetLocaleDecimalSeparator(std::string& Separator) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gDecimal) {
      Separator = *gDecimal;
      return true;
    }
  }
  return ReadUserLocale(RADIXCHAR, Separator);
}

bool GetLocaleThousandSeparator(std::string& Separator) {
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gThousand) {
      Separator = *gThousand;
      return true;
    }
  }
  return ReadUserLocale(THOUSEP, Separator);
}

bool SetLocaleSeparators(const std::string& Decimal, const std::string& Thousand) {
  // Both are checked before either is stored, so a refusal leaves earlier replacements in force.
  if (!OneCharacter(Decimal) || !OneCharacter(Thousand)) return false;
  std::lock_guard<std::mutex> lock(gMutex);
  gDecimal = Decimal;
  gThousand = Thousand;
  return true;
}

void ClearLocaleSeparators() {
  std::lock_guard<std::mutex> lock(gMutex);
  gDecimal.reset();
  gThousand.reset();
}

}  // namespace zq
