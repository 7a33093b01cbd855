#pragma once
// Text routines of the Adams import: parameter items "key = value" separated
// by ',', number and name lists that continue over keyless items, name
// edits, and the search of side files below folders.

#include <string>
#include <string_view>
#include <vector>

namespace zq::modules::adams {

// Splits the first item off Text: with SkipLeadingComma one leading ',' is
// dropped first; the item ends at the first ','; an item holding '=' gives
// Key (before the first '=') and Value (after it), otherwise an empty Key
// and the item as Value; both trimmed. Returns the rest after the item (the
// end of Text itself, not a copy: a walk over a long list stays linear). An
// empty Text comes back empty and leaves Key and Value as they were.
std::string_view NextParameter(std::string_view Text, std::string& Key, std::string& Value, bool SkipLeadingComma);

// A number list that starts with FirstValue and continues over the keyless
// items of Rest until a keyed item (left in the result for the caller) or
// the end. A "d" in an item is dropped. With DegreesRule a first value
// without "d" means the list is in radians and is returned in degrees; with
// "d" the numbers are returned as written. Empty items are passed over.
// Raises EConvertError for an item that is no number. The rest returned is
// the end of Rest itself.
std::string_view ReadNumberList(std::string_view Rest, std::vector<double>& Values, std::string_view FirstValue,
                                bool DegreesRule);
// The same for names: FirstValue (when not empty) and the keyless items.
std::string_view ReadNameList(std::string_view Rest, std::vector<std::string>& List, std::string_view FirstValue);

// Replaces every Old by New, except that an Old after ',' or '=' (and not the
// first character) is deleted.
void SubstituteChar(std::string& S, char Old, char New);
std::string DotsToUnderscores(std::string_view S);
// The text after (before) the last '.'; Target is left alone without one.
void TextAfterLastDot(std::string_view S, std::string& Target);
void TextBeforeLastDot(std::string_view S, std::string& Target);
// Every single quote becomes a blank, then the text is trimmed.
void QuotesToBlanks(std::string& S);
// A number times Factor (15 significant digits), or Text "*" Factor.
std::string ScaledValueText(std::string_view Text, double Factor);
// A decimal integer (optional sign, digits); EConvertError otherwise.
int AdamsInteger(std::string_view Text);
bool TryAdamsInteger(std::string_view Text, int& Value);
// A number in the general format with 15 significant digits.
std::string AdamsNumberText(double Value);

// Full names match when equal, or equal once '.' became '_' on both sides.
bool SameAdamsName(std::string_view A, std::string_view B);

// The first file below Root whose name equals Name when case is ignored:
// the files of a folder (in sorted order) before those of its subfolders
// (sorted); links to folders are not followed. Empty when none.
std::string FindFileInTree(const std::string& Root, const std::string& Name);
// FindFileInTree over Folders in order; the first that yields a file wins.
std::string FindFileInFolders(const std::vector<std::string>& Folders, const std::string& Name);

}  // namespace zq::modules::adams
