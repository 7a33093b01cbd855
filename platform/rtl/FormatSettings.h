#pragma once
// The process's number-format settings and its view of the user's locale
// separators.
//
// FormatSettings holds the separators that the program's own number texts
// use where the design consults the regional settings; the number
// conversions of Numbers.h never read it and always use '.'.
//
// The locale separators are those of the user's locale (LC_ALL, LC_NUMERIC,
// LANG), read without changing the process locale. The program may replace
// them for this process only (SetLocaleSeparators); the user's system
// settings are never changed.

#include <string>

namespace zq {

struct TFormatSettings {
  std::string DecimalSeparator = ".";
  std::string ThousandSeparator = ",";
};
extern TFormatSettings FormatSettings;

// The decimal or thousands separator of the locale as this process sees it
// (the replacement when one is set); false when it cannot be read.
bool GetLocaleDecimalSeparator(std::string& Separator);
bool GetLocaleThousandSeparator(std::string& Separator);

// Replaces both separators for this process; true when both were set (each
// must be one character).
bool SetLocaleSeparators(const std::string& Decimal, const std::string& Thousand);
// Back to the user's own locale.
void ClearLocaleSeparators();

}  // namespace zq
