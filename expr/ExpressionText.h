#pragma once
// Routines that work on expression texts: renaming identifiers, finding and
// collecting the names of an expression, negating it, normalising blanks and
// the power notation, and multiplying sums of products out.
//
// They know the expression syntax of the calculator: numbers with '.' and
// exponents, names of ASCII letters, digits and '_', double-quoted names,
// function calls (a name followed by a bracketed argument list) and '^'.
// Positions in texts are 1-based unless a routine says otherwise; the scanning
// primitives take and return 0-based indices into the text.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::expr {

using TArrayOfString = std::vector<std::string>;
using TArrayOfInteger = std::vector<int>;

// The state of one renaming.
struct TReplaceSymbolRec {
  std::string OldS;  // the old name in lower case
  std::string NewS;  // the new name as given
  int Count = 0;     // occurrences found
  bool Differs = false;  // the names differ when case is ignored
};

// Switches ProcessIdentifiers to the Adams notation while a dataset of that
// notation is converted.
extern bool AdamsSyntaxMode;

// ---- Normalisation ----

// Deletes every blank, tab, line feed and carriage return.
void RemoveWhiteSpace(std::string& S);
// Deletes tabs and line breaks; then blanks outside double-quoted parts when
// the quotes pair up, every blank otherwise.
void RemoveBlanksOutsideQuotes(std::string& S);
// S without white space, lower-cased (letters beyond ASCII too).
std::string NormalizedLower(std::string_view S);
// The character at the 1-based Index, '\0' outside the text.
char CharAt(std::string_view S, int Index);
char LastChar(std::string_view S);
// True for a blank text and for a text that is a number equal to 0.
bool IsZeroText(std::string_view S);
std::string EmptyIfZero(std::string_view S);

// ---- Power notation ----

// Lower-cases S, deletes blanks and tabs and rewrites every call
// power(a,b) as ((a)^(b)). Only the whole word "power" followed by '(' is a
// call; names that merely contain it (enginepower) and quoted names stay as
// they are, and a call without a second argument is left unchanged.
std::string PowerToCaret(std::string_view S);
// Rewrites every power a^b as FunctionName(a,b).
std::string CaretToFunction(std::string_view Source, std::string_view FunctionName);

// ---- Names in expressions ----

// Called for each name; the name is replaced by what the routine leaves in it.
using TIdentProc = std::function<void(std::string& Name)>;
// Called for each call of a registered function with its argument text and
// its name; both may be rewritten.
using TFunctionProc = std::function<void(std::string& Args, std::string& Name)>;

// Walks the names of Text and replaces each by what IdentProc leaves in it.
// Quoted parts are skipped; a name followed by '(' is a function: a call of a
// registered built-in function goes whole to FunctionProc (when given) and
// is rebuilt as "_name(args)", any other function name is left alone and
// its arguments are walked. Dotted names (body.speed) are one name, and the
// exponent of a number such as 2.e5 is none. Digit runs reach IdentProc as
// well (they never match a name). ExtraChars adds '#', '$', '%', '&', '\''
// and '@' to the name characters. Nothing happens without IdentProc.
void ProcessIdentifiers(std::string& Text, const TIdentProc& IdentProc, const TFunctionProc& FunctionProc = nullptr,
                        bool ExtraChars = false);
// Renames every whole-name occurrence of OldName (case ignored) in Text to
// NewName, leaving function names alone, and returns the number of
// occurrences. A quoted name that is OldName counts too and becomes NewName
// in quotes, or NewName alone when NewName is no name (a value); other
// quoted texts are left alone. When the names differ only in case it only
// counts; an empty OldName gives 0.
int ReplaceIdentifier(std::string_view OldName, std::string_view NewName, std::string& Text, bool ExtraChars = false);
// Whether Text uses Name (trimmed, case ignored) as a name.
bool ExpressionUsesIdentifier(std::string_view Text, std::string_view Name);
// Appends to List every name of Text that List holds neither as a line nor as
// the name of a name=value line; true when one was appended.
bool CollectIdentifiers(std::string_view Text, TStringList& List);
// The names an expression uses, for the menu of an expression edit: every
// identifier name and double-quoted element name of Text, once each and in
// order of appearance, a name followed by '(' (a function) left out; true
// when one was added.
inline bool ExtractExpressionNames(std::string_view Text, TStringList& List) { return CollectIdentifiers(Text, List); }

// ---- Signs and negation ----

// The 1-based positions of the top-level '+' and '-' signs of Text (not in
// brackets, not exponent signs), preceded by 0 when the text does not begin
// with a sign; returns their number (0 for a blank text).
int SignPositions(std::string_view Text, TArrayOfInteger& Positions);
// The negated expression, without added brackets: a-b+c gives -a+b-c.
std::string NegateExpression(std::string_view S);
// Adams notation: "--" to " +", "**" to "^ ", "++" to " +", "+-" to " -",
// "-+" to "- ", then "++" once more. The length stays the same.
void SimplifySigns(std::string& S);

// ---- Scanning primitives (0-based indices) ----

// The index after blanks, tabs, line feeds and carriage returns from P.
size_t SkipTextBlanks(std::string_view S, size_t P);
// Reads a name from P (first character a letter or '_', then name
// characters); returns the index after it, P when no name starts there.
size_t ReadNameAt(std::string_view S, size_t P, std::string& Name, bool ExtraChars = false);
// At an opening bracket, the index after its matching closing bracket of the
// same kind and the blanks that follow; Args receives the text between split
// at its commas of depth 1 (none for a blank text). Elsewhere P unchanged.
size_t SkipBracket(std::string_view S, size_t P, TArrayOfString* Args = nullptr);
// From a ')' the index of the matching '(' (std::string_view::npos when none).
size_t BackBracket(std::string_view S, size_t P);
// Reads an optional sign, digits, an optional fraction and an optional
// exponent; Value is the number read (0 when it does not convert). Returns the
// index after the number and the blanks that follow.
size_t ScanNumber(std::string_view S, size_t P, double* Value = nullptr);

// ---- Sums and products ----

// Splits a sum at its top-level signs into positive and negative terms;
// returns the number of terms.
int SplitTerms(std::string_view Text, TArrayOfString& Plus, TArrayOfString& Minus);
// Splits a term at its top-level '*' and '/' (stopping at a top-level sign);
// returns the number of factors.
int SplitFactors(std::string_view Text, TArrayOfString& Numerator, TArrayOfString& Denominator);
// True when Text has a '^' outside '(' and '[' brackets; Base and Exponent are
// the trimmed texts around the first one.
bool SplitPower(std::string_view Text, std::string& Base, std::string& Exponent);
// How ExpandProducts takes a power with a whole exponent n >= 1.
enum class TPowerExpansion {
  Repeated,  // n factors: a^3 gives a*a*a
  Once       // the base once, whatever n: a^3 gives a
};
// The text multiplied out into a flat sum of products: (a+b)*(c-d) gives
// c*a-d*a+c*b-d*b and a^2*b gives a*a*b (a^0 gives 1). A text whose
// expansion would grow beyond reason (a^100000, (a+b)^40) is returned
// unchanged. With the powers taken once, the result holds the same factors
// (names, numbers and what cannot be multiplied out), only fewer times and in
// fewer products, and its cost does not depend on the exponents. Work
// receives the number of characters of all the texts built.
std::string ExpandProducts(std::string_view Text, TPowerExpansion Powers = TPowerExpansion::Repeated,
                           size_t* Work = nullptr);

}  // namespace zq::expr
