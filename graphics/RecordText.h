#pragma once
// Number texts shared by the readers and writers of graphic-element records.

#include <cstdint>
#include <string>
#include <vector>

namespace zq::graphics {

// General-format text with Precision significant digits and an exponent of
// at least ExpDigits digits (at most 4 are used).
std::string GeneralText(double Value, int Precision, int ExpDigits);

// The integers of a comma-separated text; KeepBad keeps a piece that is no
// integer as 0 (an empty last piece is dropped), otherwise such pieces are
// left out.
std::vector<int32_t> CommaIntegers(const std::string& Text, bool KeepBad);

}  // namespace zq::graphics
