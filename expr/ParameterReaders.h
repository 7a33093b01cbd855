#pragma once
// Helpers of the element readers for parameter values that need more than a
// plain conversion: expression and name parameters with their checks, vector
// components, brace lists of numbers, text files and data-file paths.

#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::base {
class TReadUtil;
}

#include "platform/rtl/Object.h"

namespace zq::expr {

// The read error of a name parameter that is not a valid identifier.
constexpr int ReadErrorBadName = 14;
// IdentifierCheckResult.Code after a vector component failed its check.
constexpr int ComponentCheckFailed = 12;

// Source unchanged; Err becomes 14 when Source is not an identifier (an ASCII
// letter or '_' followed by letters, digits and '_'), else stays as it was.
std::string ReadNameParameter(const std::string& Source, int& Err);

// Source unchanged. With a model object the text is checked first (FullCheck:
// quietly as an advanced constant, else by the identifier-expression check);
// either check adds the unknown valid names as new identifiers. Err becomes
// IdentifierCheckResult.Code.
std::string ReadExpressionParameter(const std::string& Source, TObject* ZQObject, int& Err, bool FullCheck);
// Source; empty (and IdentifierCheckResult.Code 12) when a model object is
// given and the text fails its check as an advanced constant (shown).
std::string CheckComponentExpression(const std::string& Source, TObject* ZQObject);
// Source when it is a number as a whole, else CheckComponentExpression.
std::string ReadComponentExpression(const std::string& Source, TObject* ZQObject);
// Three component texts separated by ','; C3 stays empty when more than two
// commas stand in the text. Components keep their leading blanks.
void ReadVectorExpressions(std::string Text, TObject* ZQObject, std::string& C1, std::string& C2, std::string& C3);

// The items of a brace list: the first '{' and the first '}' become blanks,
// items are trimmed; an empty item between two commas stays, a trailing ','
// adds nothing.
std::unique_ptr<TStringList> SplitBracedList(const std::string& Text);
// The items of a row list (rows ended by '|') followed by the row count.
std::unique_ptr<TStringList> SplitBracedRows(const std::string& Text);
// Numbers in pairs or triples of a brace list; a text that does not convert
// gives its leading numeric part (0 when there is none). A number beyond the
// single range (a magnitude past 3.4E38) refuses the list: false, the lists
// empty and, with Why, the item named there. Infinities and NaNs are kept
// as they are for the caller to judge.
bool ReadSingleXYPairs(std::vector<float>& X, std::vector<float>& Y, const std::string& Text,
                       std::string* Why = nullptr);
bool ReadSingleXYZTriples(std::vector<float>& X, std::vector<float>& Y, std::vector<float>& Z, const std::string& Text,
                          std::string* Why = nullptr);
// Rows of a row list; no rows when the count is not positive (true), or when
// a number is beyond the single range (false, as above).
bool ReadSingleRows(std::vector<std::vector<float>>& Rows, const std::string& Text, std::string* Why = nullptr);

// Deletes every '{' and '}'.
void RemoveBraces(std::string& Text);
// Prefix before every line from index From to the last.
void PrefixLines(TStringList& Lines, const std::string& Prefix, int From);
// Appends the lines of a text file (NUL characters become blanks); false
// when the file is missing or cannot be opened.
bool ReadTextFileLines(const std::string& FileName, TStringList* Lines);
// True when the file's first statement is a section header other than "end".
bool IsModelTextFile(const std::string& FileName);
// The path of a data file named in a parameter: the unquoted name when that
// file exists; else its file name in Folder (absolute, or below the library
// folder; the library folder itself for an empty Folder); else in the model
// directory ModelDir; else the unquoted name.
std::string ResolveDataFilePath(const std::string& Name, const std::string& Folder,
                                const std::string& ModelDir = std::string());

// Shows text 347 followed by the reader's current line as an error.
void ShowReadError(base::TReadUtil& Reader);
// The read error of an expression parameter that fails its check.
constexpr int ReadErrorBadExpression = 12;

}  // namespace zq::expr
