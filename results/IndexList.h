#pragma once
// Typed lists of indices, such as "1-15, 17, 25..40": items separated by
// ',', each a number or a range "a-b" (a >= 0, b unsigned) or "a..b" (signed
// ends); blanks anywhere between the parts; a trailing ',' allowed. A range
// runs from a to b in steps of +1 or -1, both ends included; items keep
// their order and repeats stay. Numbers are at most 32767 in magnitude.

#include <string>
#include <vector>

namespace zq::results {

// Reads a number from the front of S (blanks before it skipped) and removes
// it and the blanks after it. Err 1 when there is no number (S then keeps
// its text without the sign); a number above 32767 stops before the digit
// that would exceed it, leaving that digit in front of S.
void ParseLeadingInteger(std::string& S, int& Value, int& Err);

// Code 0: Indices holds exactly Count entries; 1: a syntax error (also for
// an empty or blank text); 2: more than MaxCount indices; 3: MaxCount <= 0.
void ParseIndexList(const std::string& Text, std::vector<int>& Indices, int MaxCount, int& Count, int& Code);

// Every '|' and ';' becomes a line break (CR LF); one at the very end adds
// none.
std::string SplitHintLines(const std::string& Text);

}  // namespace zq::results
