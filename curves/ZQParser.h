#pragma once
// TZQParser cuts a text stream into tokens: identifiers, numbers, strings
// and single characters. The continuum reader and the readers of point lists
// in braces use it.
//
// The whole rest of the stream is read into one buffer at creation, so a line
// may be as long as the text. Numbers are read with '.' as the decimal
// separator whatever the locale. Every error goes through the optional
// OnError handler first; unless the handler marks it handled it is raised as
// EParserError("<message> on line <n>"). Destroying the parser moves the
// stream back to the start of the current token, so a reader that stops at a
// token it does not consume leaves the stream ready for the next reader.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "numerics/DyxOArr.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/Stream.h"

namespace zq::curves {

using numerics::EParserError;

// Token kinds (the value of Token()); any other value is that single
// character, for instance '"', '=', '{' or '}'.
enum : char {
  toEOF = 0,      // end of text
  toSymbol = 1,   // identifier
  toString = 2,   // string held in the buffer
  toInteger = 3,  // decimal, negative, or hexadecimal after '$'
  toFloat = 4,    // floating-point number
  toWString = 5   // string with a character code of 128 or more
};

// (Sender, Message, Handled): setting Handled ignores the error.
using TParserErrorEvent = std::function<void(TObject* Sender, const std::string& Message, bool& Handled)>;

class TZQParser : public TObject {
  ZQ_CLASS(TZQParser, TObject)
 public:
  // Reads the rest of Stream from its current position. A UTF-8 byte-order
  // mark is skipped and selects UTF-8; text without a mark is read in
  // DefaultEncoding (the ANSI code page for files; the program's in-memory
  // texts are UTF-8). A UTF-16 mark is the error "ANSI or UTF8 encoding
  // expected". Then the first token is read.
  TZQParser(TStream& Stream, TParserErrorEvent AOnError = {},
            TTextEncoding DefaultEncoding = TTextEncoding::Ansi);
  ~TZQParser() override;
  TZQParser(const TZQParser&) = delete;
  TZQParser& operator=(const TZQParser&) = delete;

  char NextToken();
  char Token() const { return fToken; }
  // Suffix letter of the current float token (C, D, F or S, as written), 0
  // when none.
  char FloatType() const { return fFloatType; }
  int SourceLine() const { return fSourceLine; }
  // Column of the current token: its offset from the start of its line.
  int LinePos() const { return int(fTokenPtr - fLineStart); }
  // Stream offset of the current token.
  int64_t SourcePos() const { return fOrigin + int64_t(fTokenPtr); }
  TTextEncoding Encoding() const { return fEncoding; }

  // The token's text in UTF-8; for a string its decoded value.
  std::string TokenString() const;
  std::string TokenWideString() const;
  // The number of the token; raise EConvertError when it does not convert.
  double TokenFloat() const;
  int64_t TokenInt() const;
  // The token is an identifier equal to S, ASCII case ignored.
  bool TokenSymbolIs(std::string_view S) const;
  // The dotted name that starts at the current identifier.
  std::string TokenComponentIdent();
  void CheckToken(char T);
  void CheckTokenSymbol(std::string_view S);
  // Decodes pairs of hexadecimal digits up to '}' into Stream, then reads
  // the next token.
  void HexToBinary(TStream& Stream);

  void Error(const std::string& Ident);
  void ErrorFmt(const std::string& Ident, const std::string& Arg);
  void ErrorStr(const std::string& Message);

  TParserErrorEvent OnError;

 private:
  enum TCharKind { ckIdentStart, ckIdentCont, ckDigit, ckHash, ckQuote, ckDollar, ckMinus, ckOther };
  // Classifies the character at Pos and gives its length in bytes.
  TCharKind CharKind(size_t Pos, size_t& Len) const;
  void SkipSpaces();
  std::string Decode(std::string_view Bytes) const;

  TStream& fStream;
  int64_t fOrigin = 0;
  std::vector<char> fBuffer;  // the text, followed by a 0 byte
  size_t fSourcePtr = 0;
  size_t fSourceEnd = 0;
  size_t fTokenPtr = 0;
  size_t fLineStart = 0;
  int fSourceLine = 1;
  char fToken = toEOF;
  char fFloatType = 0;
  std::string fStringValue;  // decoded value of a string token
  TTextEncoding fEncoding = TTextEncoding::Ansi;
};

}  // namespace zq::curves
