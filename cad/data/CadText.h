#pragma once
// Value forms and part names of the intermediate CAD text.
//
// Reals are written in the general format: '.' as decimal separator, no
// digit grouping, trailing zeros and a bare decimal point dropped, and the
// exponent form (mantissa, 'E', exponent) when the magnitude is below
// 0.00001 (zero excepted) or has more integer digits than the precision.

#include <functional>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::cad {

// Significant digits of the value kinds of the text.
constexpr int CadRealDigits = 15;       // reals of part, gear, mate and edge records
constexpr int CadParamDigits = 12;      // parameter lists ("param=")
constexpr int CadLimitDigits = 8;       // surface parameter limits
constexpr int CadKnotDigits = 6;        // surface knot vectors

// The value in the general format with at most Digits significant digits.
std::string CadNumber(double Value, int Digits = CadRealDigits);

// The part name with every ';' made ':', every ',' made '.' and every double
// quote made a blank.
std::string CleanCadName(const std::string& Name);

// The cleaned name made unique against the names of Registered: the cleaned
// name itself, else the cleaned name followed by 1, 2, 3 ...; a candidate
// collides with a registered name that equals it after trimming both and
// lower-casing.
std::string UniqueCadName(const std::string& Name, const TStringList& Registered);
// The same against a set of names: Taken answers for a candidate's key.
std::string UniqueCadName(const std::string& Name, const std::function<bool(const std::string& Key)>& Taken);
// The form in which names are compared: trimmed and lower-cased.
std::string CadNameKey(const std::string& Name);

}  // namespace zq::cad
