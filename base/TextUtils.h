#pragma once
// Text, list and file-name utilities shared by the element readers and the
// editor windows: parsers that turn one line of text into a list of integers
// or reals (with ranges and generated series), joiners that turn lists back
// into text, small string edits and file-name helpers.
//
// Items. An integer item is optional leading blanks, an optional sign and
// decimal digits, or a hexadecimal number after '$', 'x', 'X', '0x' or '0X';
// a real item is optional leading blanks, an optional sign, digits with an
// optional fraction after '.' and an optional exponent 'e'/'E'. Nothing may
// follow an item (a trailing blank makes it invalid), and an empty item is
// invalid. The decimal separator is always '.', whatever the locale. A blank
// is the space character; trimming strips every character up to code 32 from
// both ends.
//
// Every parser empties its output first, appends the items that convert in
// text order and returns true when every item converted; none raises.
//
// Paths use '/'. Where the program's file names had a drive root ("C:\") the
// helpers here have the root folder "/", and ':' separates nothing.
//
// The routines keep no state.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/DyxOArr.h"
#include "platform/rtl/StringList.h"

namespace zq::base {

using numerics::TDoubleArray;
using numerics::TIntArray;
using numerics::TSingleArray;

// Receives the current 1-based character position of a parse.
using TParseProgressProc = std::function<void(int Position)>;

// The most values a list of ranges or a series with generated groups may
// hold in all; an item that would pass it fails (as an invalid item)
// instead of exhausting memory.
constexpr int64_t MaxGeneratedValues = 10'000'000;

// ---------------------------------------------------------------------------
// List parsers

// Integers separated by Separator. A first '{' or '(' and a last '}' or ')'
// are taken as blanks. With a blank separator any run of blanks separates
// items, and one trailing blank is harmless; with ',' a blank may follow a
// comma but not precede it. An empty item fails and ends the parse.
bool ParseIntegerList(std::string_view Text, TIntArray& Values, char Separator,
                      const TParseProgressProc& Progress = {});
// Reals separated by Separator. A first '{', '(' or '[' and a last '}', ')'
// or ']' are taken as blanks, and tabs as blanks. Empty items fail but the
// parse goes on ("1,,2" gives 1 and 2, false).
bool ParseRealList(std::string_view Text, TDoubleArray& Values, char Separator);
// ParseRealList that refuses the list whole and tells its first bad item: an
// item that is not a finite number (a text, "inf", "nan", a number beyond
// the double range, an empty item between separators) gives false, Values
// empty and, in Why, the item and its place:
//   number 2 of the list ("inf") is not a finite number
// A separator at the end adds nothing; an empty text is an empty list.
bool ParseFiniteRealList(std::string_view Text, TDoubleArray& Values, char Separator, std::string& Why);
// ParseRealList in single precision, with only '{' or '(' and '}' or ')' as
// brackets. Values beyond the single range become infinite.
bool ParseSingleList(std::string_view Text, TSingleArray& Values, char Separator);
// Integers "n" and ranges "a-b" (both ends included, ascending or
// descending; "3--5" runs from 3 down to -5), separated by Separator. A
// leading minus is invalid. The parse stops at the first failure; an empty
// text or an empty item fails.
bool ParseIntegerRanges(std::string_view Text, TIntArray& Values, char Separator);
// Groups separated by '#'. A group is a ','-separated real list, or two
// reals A, B followed by "[N]" (N values from A to B) or "(S)" (as many
// values as the step S fits, |A-B|/S rounded half to even plus 1; the step
// is fitted to the interval). Groups of N <= 1 add nothing and are no
// failure. Text after the closing bracket is ignored.
//   "0, 10 [11]" -> 0, 1, ..., 10     "0, 1 (0.3)" -> 0, 1/3, 2/3, 1
bool ParseRealSeries(std::string_view Text, TDoubleArray& Values);
// The items between Separator characters, unchanged (not trimmed). The text
// is trimmed first and a first '{' and a last '}' become blanks; the rest is
// trimmed after each item. Consecutive separators give an empty item; a
// trailing separator adds nothing.
std::unique_ptr<TStringList> SplitToStringList(std::string_view Text, char Separator);

// Points from lines of text: every line that ParseRealList reads with
// exactly two (three) values adds a point; other lines are skipped.
void ReadXYPairs(const TStringList& Lines, TDoubleArray& X, TDoubleArray& Y, char Separator);
void ReadXYPairsSingle(const TStringList& Lines, TSingleArray& X, TSingleArray& Y, char Separator);
void ReadXYZTriples(const TStringList& Lines, TDoubleArray& X, TDoubleArray& Y, TDoubleArray& Z, char Separator);

// ---------------------------------------------------------------------------
// Joiners

std::string JoinIntegers(const TIntArray& Values, char Separator);
// General format with up to 15 significant digits, '.' as decimal separator.
std::string JoinReals(const TDoubleArray& Values, char Separator);
// As JoinReals with 5 significant digits.
std::string JoinRealsShort(const TDoubleArray& Values, char Separator);
std::string JoinStrings(const TStringList& List, std::string_view Separator);

// ---------------------------------------------------------------------------
// String edits

// A copy of S with every character From replaced by To (any characters).
std::string ReplaceChar(std::string_view S, char32_t From, char32_t To);
std::string ColonsToUnderscores(std::string_view S);
// Removes every blank (tabs stay).
void DeleteBlanks(std::string& S);
// Every run of backslashes becomes one.
void CollapseDoubleBackslashes(std::string& S);
// True when the trimmed S is a valid real item.
bool IsRealNumber(std::string_view S);
// Dest becomes a copy of *Source; nothing happens without a source.
void DuplicateIntArray(const TIntArray* Source, TIntArray& Dest);
bool IntArraysEqual(const TIntArray& A, const TIntArray& B);

// ---------------------------------------------------------------------------
// File names

// Folder: the path up to its last '/', without that '/' unless the folder is
// the root "/"; Name: the file name without extension; Ext: the extension
// without its dot (from the last '.' of the file name; empty without one).
//   "/x.dat" -> "/", "x", "dat"      "d/e/f" -> "d/e", "f", ""
void SplitFileName(std::string_view Path, std::string& Folder, std::string& Name, std::string& Ext);
// Folder + "/" + Name + "." + NewExt with SplitFileName's parts; a path
// without a folder stays without one, and the root is not doubled. Empty for
// an empty path.
std::string ChangeFileExtInPath(std::string_view Path, std::string_view NewExt);
// True at once when FileName names an existing file; else the first existing
// Folder + "/" + file name of FileName (empty folders skipped) replaces
// FileName and gives true; false when none exists.
bool FindFileInFolders(std::string& FileName, const std::vector<std::string>& Folders);
// A new empty file with a unique name starting with '$' in the temporary
// folder; its full name, or an empty text when the system gives none.
std::string NewTempFileName();
// Flushes an existing file's data to disk; nothing for a missing file.
void FlushFile(const std::string& FileName);

}  // namespace zq::base
