/*
 * Scans the text by moving offsets over one buffer: NextToken skips blanks, marks where the token
 * starts, asks CharKind what begins there and leaves the scan offset just behind the token. The
 * text and number getters cut the token out between these two offsets, except for strings, whose
 * decoded value is kept apart. The check methods compare the current token without moving on. The
 * readers of dotted names and hexadecimal data continue from the scan offset, so they have to be
 * called while the token in front of that data is current. An error call returns when the handler
 * accepts the error, so the code after it must leave a usable state.
 */
#include "curves/ZQParser.h"

#include <clocale>
#include <cwctype>
#include <locale.h>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::curves {

namespace {

// Character classes of Unicode identifiers, from the C library's UTF-8
// character tables (independent of the process locale).
locale_t Utf8Locale() {
  // Created on first use and kept for the rest of the run. When neither spelling of the name
  // exists the result is null, and both callers then take no letters from the tables.
  static locale_t loc = [] {
    locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    if (!l) l = newlocale(LC_CTYPE_MASK, "C.utf8", locale_t(0));
    return l;
  }();
  return loc;
}

bool IsCombiningMark(char32_t c) {
  return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
         (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x0900 && c <= 0x0903) ||
         (c >= 0x093A && c <= 0x094F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
         (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}

// Letters and letter numbers (Lu, Ll, Lt, Lm, Lo, Nl).
bool IsUnicodeIdentStart(char32_t c) {
  locale_t l = Utf8Locale();
  if (!l) return false;
  // Marks are excluded even where the tables count them as alphabetic: a name may continue with a
  // mark but not begin with one.
  return iswalpha_l(wint_t(c), l) && !iswdigit_l(wint_t(c), l) && !IsCombiningMark(c);
}

// Marks, decimal digits, connector punctuation and format characters.
bool IsUnicodeIdentCont(char32_t c) {
  if (IsCombiningMark(c)) return true;
  if (c == 0x200C || c == 0x200D || c == 0x00AD || c == 0x203F || c == 0x2040 || c == 0x2054 || c == 0xFE33 ||
      c == 0xFE34 || c == 0xFE4D || c == 0xFE4E || c == 0xFE4F || c == 0xFF3F)
    return true;
  locale_t l = Utf8Locale();
  return l && iswalnum_l(wint_t(c), l);
}

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  // Needs a character that passed IsHexDigit. Lower case lies above upper case in ASCII, so one
  // comparison separates the two.
  if (c >= 'a') return c - 'a' + 10;
  return c - 'A' + 10;
}

}  // namespace

TZQParser::TZQParser(TStream& Stream, TParserErrorEvent AOnError, TTextEncoding DefaultEncoding)
    : OnError(std::move(AOnError)), fStream(Stream) {
  fOrigin = Stream.Position();
  int64_t rest = Stream.Size() - fOrigin;
  if (rest < 0) rest = 0;
  // One byte more than the text, so the terminator has room even when nothing is left in the
  // stream.
  fBuffer.resize(size_t(rest) + 1, 0);
  int64_t got = rest > 0 ? Stream.Read(fBuffer.data(), rest) : 0;
  if (got < 0) got = 0;
  fSourceEnd = size_t(got);
  fBuffer.resize(fSourceEnd + 1);
  fBuffer[fSourceEnd] = 0;
  // An embedded 0 byte ends the text, as the terminator does.
  for (size_t i = 0; i < fSourceEnd; ++i)
    if (fBuffer[i] == 0) {
      fSourceEnd = i;
      break;
    }

  fEncoding = DefaultEncoding;
  const auto* b = reinterpret_cast<const unsigned char*>(fBuffer.data());
  bool utf16 = false;
  if (fSourceEnd >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
    fEncoding = TTextEncoding::Utf8;
    fSourcePtr = 3;
  } else if (fSourceEnd >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) {
    utf16 = true;
  }
  fTokenPtr = fLineStart = fSourcePtr;
  // When a constructor throws, the destructor does not run, so the stream position has to be put
  // back here.
  try {
    if (utf16) Error("ANSI or UTF8 encoding expected");
    NextToken();
  } catch (...) {
    fStream.Seek(fOrigin, soBeginning);
    throw;
  }
}

TZQParser::~TZQParser() {
  // An exception leaving a destructor would end the program, so a failing seek is swallowed.
  try {
    fStream.Seek(fOrigin + int64_t(fTokenPtr), soBeginning);
  } catch (...) {
  }
}

TZQParser::TCharKind TZQParser::CharKind(size_t Pos, size_t& Len) const {
  Len = 1;
  // Past the end the answer is ckOther with length 1, so the callers' loops may ask first and test
  // for the end afterwards.
  if (Pos >= fSourceEnd) return ckOther;
  char c = fBuffer[Pos];
  if (IsAsciiLetter(c)) return ckIdentStart;
  if (IsDigit(c)) return ckDigit;
  switch (c) {
    case '#': return ckHash;
    case '\'': return ckQuote;
    case '$': return ckDollar;
    case '-': return ckMinus;
    default: break;
  }
  auto u = static_cast<unsigned char>(c);
  // Outside UTF-8 a byte from 0x80 up is never part of an identifier.
  if (u < 0x80 || fEncoding != TTextEncoding::Utf8) return ckOther;
  size_t n = 0;
  char32_t cp = 0;
  // The lead byte gives the length and the top bits. Example: C3 A9 has n = 2 and cp = 3; shifting
  // by six bits and adding 0x29 gives 0xE9, a letter two bytes long.
  if (u >= 0xC2 && u <= 0xDF) {
    n = 2;
    cp = u & 0x1F;
  } else if (u >= 0xE0 && u <= 0xEF) {
    n = 3;
    cp = u & 0x0F;
  } else if (u >= 0xF0 && u <= 0xF7) {
    n = 4;
    cp = u & 0x07;
  } else {
    return ckOther;
  }
  // A sequence cut off by the end of the text is shortened, so the loop below stays inside it.
  if (Pos + n > fSourceEnd) n = fSourceEnd - Pos;
  for (size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(fBuffer[Pos + k]) & 0x3F);
  Len = n;
  if (IsUnicodeIdentStart(cp)) return ckIdentStart;
  if (IsUnicodeIdentCont(cp)) return ckIdentCont;
  return ckOther;
}

void TZQParser::SkipSpaces() {
  while (fSourcePtr < fSourceEnd) {
    // Unsigned, because bytes from 0x80 up could be negative as char and would pass for blanks.
    auto c = static_cast<unsigned char>(fBuffer[fSourcePtr]);
    if (c > 32) break;
    ++fSourcePtr;
    // Only the line feed counts a line; a carriage return is skipped as a blank, so CR LF is one
    // line end.
    if (c == 10) {
      ++fSourceLine;
      fLineStart = fSourcePtr;
    }
  }
}

std::string TZQParser::Decode(std::string_view Bytes) const {
  if (fEncoding == TTextEncoding::Utf8 || IsAscii(Bytes)) return std::string(Bytes);
  return AnsiToUtf8(Bytes);
}

char TZQParser::NextToken() {
  SkipSpaces();
  size_t p = fSourcePtr;
  fTokenPtr = p;
  // Cleared for each token, so that TokenFloat does not cut a character off a number because of an
  // earlier suffix.
  fFloatType = 0;
  fStringValue.clear();
  char token;
  size_t len = 0;
  if (p >= fSourceEnd) {
    fToken = toEOF;
    return fToken;
  }
  TCharKind kind = CharKind(p, len);
  switch (kind) {
    case ckIdentStart: {
      p += len;
      for (;;) {
        TCharKind k = CharKind(p, len);
        if (p >= fSourceEnd || (k != ckIdentStart && k != ckIdentCont && k != ckDigit)) break;
        p += len;
      }
      token = toSymbol;
      break;
    }
    case ckDigit:
    case ckMinus: {
      ++p;
      while (p < fSourceEnd && IsDigit(fBuffer[p])) ++p;
      token = toInteger;
      // Takes any mix of these characters and leaves the syntax check to the conversion. "12"
      // stays an integer, "-1.5e-3" becomes a float, and "1-2" is one float token too.
      while (p < fSourceEnd) {
        char c = fBuffer[p];
        if (!(IsDigit(c) || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E')) break;
        ++p;
        token = toFloat;
      }
      if (p < fSourceEnd) {
        char c = fBuffer[p];
        // Upper case serves the comparison only; fFloatType keeps the letter as written. A suffix
        // makes a float even of "12F".
        char u = char(c >= 'a' && c <= 'z' ? c - 32 : c);
        if (u == 'C' || u == 'D' || u == 'F' || u == 'S') {
          token = toFloat;
          fFloatType = c;
          ++p;
        }
      }
      break;
    }
    case ckHash:
    case ckQuote: {
      bool wide = false;
      bool stop = false;
      std::string value;
      // Quoted parts and # codes that touch each other form one string: 'It''s'#33 gives It's! as
      // a single token.
      while (!stop && p < fSourceEnd) {
        char c = fBuffer[p];
        if (c == '#') {
          ++p;
          uint32_t code = 0;
          while (p < fSourceEnd && IsDigit(fBuffer[p])) {
            // Digits stop counting once the code is beyond Unicode, so a long run of them cannot
            // overflow; such a code becomes U+FFFD below.
            if (code < 0x110000) code = code * 10 + uint32_t(fBuffer[p] - '0');
            ++p;
          }
          if (code >= 128) wide = true;
          if (code >= 0x110000) code = 0xFFFD;
          AppendUtf8(value, char32_t(code));
        } else if (c == '\'') {
          ++p;
          // Collected in the encoding of the source and decoded as a whole, so multi-byte
          // characters are not split.
          std::string raw;
          for (;;) {
            char q = p < fSourceEnd ? fBuffer[p] : '\0';
            if (q == '\0' || q == '\n' || q == '\r') {
              // Leave the scanner past the offending quote, so that a caller
              // that goes on after the error does not meet it again.
              fSourcePtr = fTokenPtr + 1;
              fToken = fBuffer[fTokenPtr];
              // The two settings above last when this call throws. If the handler accepts the
              // error, the end of the method stores p and the string kind over them, and the text
              // collected so far becomes the value.
              ErrorStr("Invalid string constant");
              stop = true;
              break;
            }
            if (q == '\'') {
              if (p + 1 < fSourceEnd && fBuffer[p + 1] == '\'') {
                raw.push_back('\'');
                p += 2;
                continue;
              }
              ++p;
              break;
            }
            raw.push_back(q);
            ++p;
          }
          value += Decode(raw);
        } else {
          break;
        }
      }
      fStringValue = std::move(value);
      token = wide ? toWString : toString;
      break;
    }
    case ckDollar: {
      ++p;
      while (p < fSourceEnd && IsHexDigit(fBuffer[p])) ++p;
      token = toInteger;
      break;
    }
    default:
      // One byte, whatever length CharKind reported, because a token of this kind is a single
      // char.
      p += 1;
      token = fBuffer[fTokenPtr];
      break;
  }
  fSourcePtr = p;
  fToken = token;
  return fToken;
}

std::string TZQParser::TokenString() const {
  if (fToken == toString || fToken == toWString) return fStringValue;
  // Covers the end of the text, where both offsets are equal.
  if (fSourcePtr <= fTokenPtr) return {};
  return Decode(std::string_view(fBuffer.data() + fTokenPtr, fSourcePtr - fTokenPtr));
}

std::string TZQParser::TokenWideString() const { return TokenString(); }

double TZQParser::TokenFloat() const {
  std::string s = TokenString();
  // The suffix letter belongs to the token's text but not to the number: "2.5F" is converted as
  // "2.5".
  if (fFloatType != 0 && !s.empty()) s.pop_back();
  return StrToFloat(s);
}

int64_t TZQParser::TokenInt() const {
  std::string s = TokenString();
  int64_t v;
  if (!TryStrToInt64(s, v)) throw EConvertError("'" + s + "' is not a valid integer value");
  return v;
}

bool TZQParser::TokenSymbolIs(std::string_view S) const { return fToken == toSymbol && SameText(S, TokenString()); }

std::string TZQParser::TokenComponentIdent() {
  CheckToken(toSymbol);
  // Extends the current token instead of reading new ones: fTokenPtr stays, so TokenString returns
  // the whole dotted name afterwards. Blanks are not skipped, so "A.B .C" yields "A.B".
  size_t p = fSourcePtr;
  size_t len = 0;
  while (p < fSourceEnd && fBuffer[p] == '.') {
    ++p;
    if (CharKind(p, len) != ckIdentStart || p >= fSourceEnd) {
      Error("Identifier expected");
      break;
    }
    p += len;
    for (;;) {
      TCharKind k = CharKind(p, len);
      if (p >= fSourceEnd || (k != ckIdentStart && k != ckIdentCont && k != ckDigit)) break;
      p += len;
    }
  }
  fSourcePtr = p;
  return Decode(std::string_view(fBuffer.data() + fTokenPtr, fSourcePtr - fTokenPtr));
}

void TZQParser::CheckToken(char T) {
  // The kinds must match exactly: an integer token fails a check for toFloat, although both share
  // one message.
  if (fToken == T) return;
  switch (T) {
    case toSymbol: Error("Identifier expected"); break;
    case toString:
    case toWString: Error("String expected"); break;
    case toInteger:
    case toFloat: Error("Number expected"); break;
    default: ErrorFmt("''%s'' expected", std::string(1, T)); break;
  }
}

void TZQParser::CheckTokenSymbol(std::string_view S) {
  if (!TokenSymbolIs(S)) ErrorFmt("%s expected", std::string(S));
}

void TZQParser::HexToBinary(TStream& Stream) {
  for (;;) {
    // Blanks may stand between pairs but not inside one. "0A ff}" is written as two chunks, 0x0A
    // and 0xFF, while "0 A" is an error.
    SkipSpaces();
    if (fSourcePtr < fSourceEnd && fBuffer[fSourcePtr] == '}') break;
    char chunk[256];
    int n = 0;
    while (n < 256 && fSourcePtr + 1 < fSourceEnd && IsHexDigit(fBuffer[fSourcePtr]) &&
           IsHexDigit(fBuffer[fSourcePtr + 1])) {
      chunk[n++] = char(HexValue(fBuffer[fSourcePtr]) * 16 + HexValue(fBuffer[fSourcePtr + 1]));
      fSourcePtr += 2;
    }
    // Reached at a character that starts no pair and also when the text ends before '}'.
    if (n == 0) {
      Error("Invalid binary value");
      break;
    }
    Stream.WriteBuffer(chunk, n);
  }
  // The loop stops in front of '}', so this makes the brace the current token for the caller to
  // check.
  NextToken();
}

void TZQParser::Error(const std::string& Ident) { ErrorStr(Ident); }

void TZQParser::ErrorFmt(const std::string& Ident, const std::string& Arg) { ErrorStr(Format(Ident, {Arg})); }

void TZQParser::ErrorStr(const std::string& Message) {
  if (OnError) {
    bool handled = false;
    OnError(this, Message, handled);
    // From here the caller carries on as if the check had passed.
    if (handled) return;
  }
  throw EParserError(Format("%s on line %d", {Message, fSourceLine}));
}

}  // namespace zq::curves
