#pragma once
// The model text reader.
//
// Every persistent object is stored in the model text: statements ended by
// ';' (outside double quotes), possibly running over several lines; "with
// <name>" statements open records, the others are "key = value" pairs; lines
// whose first non-blank character is '$' are comments; the end of the text
// ends a statement it leaves open and then reads as "with end". TReadUtil carries the read position and the error state; the
// free helpers cut, classify, split and convert statements.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::base {

// Error codes of a read.
enum : int32_t {
  rcBadValue = 1,         // a value does not convert
  rcBadStatement = 3,     // not a header nor a key/value statement, unknown section or key
  rcBadName = 14,         // a name value is not a valid identifier
  rcElementRefused = 1000 // a nested element could not be created or was refused
};

// The lines of a text in one buffer. A line is a view into the buffer until
// someone takes it as a string of its own (operator[]), which it then stays.
class TTextLines {
 public:
  TTextLines() = default;
  TTextLines(const TTextLines&) = delete;
  TTextLines& operator=(const TTextLines&) = delete;

  // Takes the text and splits it at CR LF, LF or CR (a final line break adds
  // no empty line); the first Skip bytes are no part of it.
  void Assign(std::string Text, size_t Skip = 0);
  int Count() const { return int(fLines.size() - fFirst); }
  bool Empty() const { return Count() == 0; }
  // The line without a copy.
  std::string_view View(int Index) const;
  // Makes the line a part of itself (a narrower view of the same line).
  void Narrow(int Index, std::string_view Part);
  // The line as a string of its own.
  std::string& operator[](int Index);
  const std::string& operator[](int Index) const;
  const std::string& Strings(int Index) const { return (*this)[Index]; }
  void Delete(int Index);
  void Clear();
  // The encoding the text was read in (Ansi for a text given as a string).
  TTextEncoding Encoding() const { return fEncoding; }
  void SetEncoding(TTextEncoding Value) { fEncoding = Value; }

 private:
  struct TLine {
    std::string_view View;
    mutable std::unique_ptr<std::string> Own;
  };
  const TLine& At(int Index) const;
  std::string fText;
  std::vector<TLine> fLines;
  size_t fFirst = 0;  // lines deleted at the front
  TTextEncoding fEncoding = TTextEncoding::Ansi;
};

class TReadUtil {
 public:
  // A reader over the file's lines; an empty reader when the file does not
  // exist. Raises EInOutError when the file exists but cannot be read (a
  // folder, a damaged UTF-16 text).
  explicit TReadUtil(const std::string& FileName);
  // A reader over the lines of a text.
  static std::unique_ptr<TReadUtil> CreateFromString(std::string_view Text);
  ~TReadUtil();

  // The next statement, without its ';' and without leading blanks.
  std::string ReadNextStatement();
  // The same into Statement, reusing its storage.
  void ReadNextStatement(std::string& Statement);
  // Lines from the current one to the first line holding '}' (a brace block),
  // less the bare closing line; 0 without such a line.
  int DataCount() const;
  void RemoveFirstLine();

  std::string line;   // the unconsumed text of the current (joined) line
  std::string line0;  // the current line as assembled; messages quote it
  std::string fFilename;
  std::unique_ptr<TTextLines> Lines;
  bool FlagEnd = false;
  bool LocalEnd = false;
  bool ErrFlag = false;
  std::string ErrStr;
  int32_t Err_Code = 0;
  int32_t index = 0;

 private:
  TReadUtil() = default;
  void Start();
};

// The section keywords, numbered from 1 (entry 0 is unused).
constexpr int SectionKeywordCount = 162;
extern const char* const SectionKeywords[SectionKeywordCount + 1];

// 1-based position of the first ';' outside double quotes, else the length
// of the text.
int FindStatementEnd(std::string_view Text);
// The text without any blank (U+0020); tabs stay.
std::string RemoveBlanks(std::string_view Text);

// Reads one statement into S (trimmed); 0 when it is not a section header,
// else the keyword's number (0 with error 3 for an unknown keyword).
int ReadSectionHeader(TReadUtil& Reader, std::string& S);
// ReadSectionHeader until it gives a keyword number.
int SkipToSectionHeader(TReadUtil& Reader, std::string& S);
// The keyword number of a section name (blanks ignored, any case): the first
// keyword that the name begins with, followed by decimal digits only; 0 when
// none.
int SectionKeywordIndex(std::string_view Name);

// Key/value split: key = text before the first '=', blanks removed, ASCII
// letters lowered; value = text after it, trimmed. Without '=' the reader
// gets error 3 and its read ends (key and value unchanged).
void SplitParameter(const std::string& Statement, std::string& Key, std::string& Value, TReadUtil& Reader);
// The same after deleting the first ';'; without '=' nothing is reported.
void SplitKeyValue(std::string Statement, std::string& Key, std::string& Value);

// Value converters. They set Err to 1 on failure and never clear it.
// ReadRealValue also takes "+Inf", "-Inf" and "Nan", as reals are written.
bool IsRealText(std::string_view Text);
double ReadRealValue(std::string_view Text, int32_t& Err);
int32_t ReadIntegerValue(std::string_view Text, int32_t& Err);
int32_t ReadHexValue(std::string_view Text, int32_t& Err);
bool ReadBooleanValue(std::string_view Text, int32_t& Err);
std::string UnquoteValue(std::string_view Text);

// Called with an error code, the offending statement and true when a read
// meets an error it reports. Empty until the model element framework installs
// the message routine.
using TReadErrorProc = std::function<void(int32_t Code, const std::string& Text, bool Flag)>;
extern TReadErrorProc ReadErrorHook;

}  // namespace zq::base
