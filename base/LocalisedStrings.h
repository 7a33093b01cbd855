#pragma once
// Every user-visible text of the program, taken by number from the
// localised string file zq.rsc in the library folder.

#include <string>
#include <string_view>

namespace zq::base {

// The text of entry N, prepared; empty when N has no entry or the file was
// not loaded.
std::string LocalisedStrings(int N);

// Removes one leading and one trailing double quote and turns each "\n"
// (the two characters) into CR LF.
std::string PrepareLocalisedText(std::string_view Stored);

// True unless text 1, in lower case, is exactly "distance".
bool IsRussianInterface();

void LoadLocalisedStrings();
void FreeLocalisedStrings();

}  // namespace zq::base
