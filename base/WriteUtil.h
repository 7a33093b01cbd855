#pragma once
// The model text writer: how values become pairs of a record, and the text
// line helpers of byte streams.
//
// A pair is appended to the last line of the list as key, '=', the value's
// text, ';' and a blank, so several pairs share one line. Reals are written
// with 12 significant digits in a shortened exponent form (" 1.E2", "-2.5",
// " 1.23456E2"), which ReadRealValue reads back exactly.

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"

namespace zq::base {

// The text a real value is written as (without key and separators).
std::string RealParameterText(double Value);

// Each appends to the last line of Lines; an empty list raises EListError.
void WriteRealParameter(TStringList& Lines, double Value, std::string_view Key);
void WriteIntegerParameter(TStringList& Lines, int32_t Value, std::string_view Key);
void WriteBooleanParameter(TStringList& Lines, bool Value, std::string_view Key);
void WriteStringParameter(TStringList& Lines, std::string_view Value, std::string_view Key);

// The text in double quotes when it holds ';', else unchanged.
std::string QuoteIfSemicolon(std::string_view Text);

// The next non-empty line of the stream (CR ignored, tabs as blanks,
// trimmed; each byte is the character of its code); at the end of the stream
// the rest as it is, possibly empty.
std::string ReadStreamLine(TStream& Stream);
// Writes the text and CR LF.
bool WriteStreamLine(std::string_view Text, TStream& Stream);

}  // namespace zq::base
