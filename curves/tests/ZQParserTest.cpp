/*
 * Feeds short texts held in memory to TZQParser and compares what it reports with written-out
 * results. Tokens flattens a whole text into one string, so the table test can compare token
 * sequences. The other tests step a parser by hand and look at values, encodings, errors and
 * positions after each step. Building a parser already reads the first token, which is why checks
 * come before the first NextToken.
 */
#include <gtest/gtest.h>

#include <string>

#include "curves/ZQParser.h"
#include "platform/rtl/Stream.h"

using namespace zq;
using namespace zq::curves;

namespace {
// The tokens of Text as "kind:text" items, one per token.
std::string Tokens(const std::string& Text) {
  TStringStream s(Text);
  TZQParser p(s);
  std::string out;
  // The parser already stands on a token here, so it is recorded before NextToken moves on; the
  // reverse order would lose the first one.
  while (p.Token() != toEOF) {
    if (!out.empty()) out += ' ';
    out += std::to_string(int(p.Token())) + ":" + p.TokenString();
    p.NextToken();
  }
  return out;
}
}  // namespace

TEST(ZQParser, TokenKinds) {
  struct Case {
    const char* Text;
    // The number before each colon is the token kind as an integer. For a single-character token
    // it is the character's code, such as 61 for '='.
    const char* Expected;
  } cases[] = {
      {"abc _x1 S2", "1:abc 1:_x1 1:S2"},
      {"12 -7 $1F", "3:12 3:-7 3:$1F"},
      {"1.5e-3 2.", "4:1.5e-3 4:2."},
      {"3-4", "4:3-4"},                // sign characters continue a number
      {"- x", "3:- 1:x"},              // a lone minus is an integer token of one character
      {"x-1", "1:x 3:-1"},
      {"a = \"b\" {}", "1:a 61:= 34:\" 1:b 34:\" 123:{ 125:}"},
      {"'it''s' #65#66 'a'#66'c'", "2:it's 2:AB 2:aBc"},
      {"  \t\r\n  ", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Tokens(c.Text), c.Expected) << c.Text;
}

TEST(ZQParser, NumbersAndSymbols) {
  TStringStream s("1.5d 1.5e-3 -12 $ff EDGE 7");
  TZQParser p(s);
  EXPECT_EQ(p.Token(), toFloat);
  EXPECT_EQ(p.FloatType(), 'd');
  EXPECT_DOUBLE_EQ(p.TokenFloat(), 1.5);
  p.NextToken();
  // The suffix letter belongs to one number: 1.5e-3 has none, so the 'd' of the token before must
  // be gone.
  EXPECT_EQ(p.FloatType(), 0);
  EXPECT_DOUBLE_EQ(p.TokenFloat(), 1.5e-3);
  p.NextToken();
  EXPECT_EQ(p.TokenInt(), -12);
  p.NextToken();
  // $ff is hexadecimal: 15 * 16 + 15 = 255.
  EXPECT_EQ(p.TokenInt(), 255);
  p.NextToken();
  EXPECT_TRUE(p.TokenSymbolIs("edge"));
  EXPECT_TRUE(p.TokenSymbolIs("Edge"));
  EXPECT_FALSE(p.TokenSymbolIs("edg"));
  p.NextToken();
  EXPECT_FALSE(p.TokenSymbolIs("7"));  // a number never matches
  EXPECT_THROW(p.CheckToken(toSymbol), EParserError);
  EXPECT_NO_THROW(p.CheckToken(toInteger));
  p.NextToken();
  EXPECT_EQ(p.Token(), toEOF);
  EXPECT_EQ(p.NextToken(), toEOF);  // the end does not move

  // The text 1e passes the scanner as a token; the error comes when its value is asked for.
  TStringStream bad("1e");
  TZQParser q(bad);
  EXPECT_THROW(q.TokenFloat(), EConvertError);
}

TEST(ZQParser, WideStringsAndUnicode) {
  TStringStream s("#1055'a' \xEF\xBB\xBF");
  TZQParser p(s);
  EXPECT_EQ(p.Token(), toWString);
  // 1055 is 0x41F, which UTF-8 writes as the bytes D0 9F. The literal is split because \x would
  // otherwise take the 'a' as another hex digit.
  EXPECT_EQ(p.TokenWideString(), "\xD0\x9F" "a");  // U+041F then 'a'

  // A UTF-8 text (byte-order mark) takes letters of any script into
  // identifiers; an ANSI text does not.
  TStringStream u("\xEF\xBB\xBF" "\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0_2 + x");
  TZQParser pu(u);
  EXPECT_EQ(pu.Encoding(), TTextEncoding::Utf8);
  EXPECT_EQ(pu.Token(), toSymbol);
  EXPECT_EQ(pu.TokenString(), "\xD0\xB4\xD0\xBB\xD0\xB8\xD0\xBD\xD0\xB0_2");

  TStringStream a("x\xE4y");  // cp1251: a Cyrillic letter, not an identifier character
  TZQParser pa(a);
  EXPECT_EQ(pa.TokenString(), "x");
  pa.NextToken();
  EXPECT_EQ(pa.Token(), '\xE4');
  EXPECT_EQ(pa.TokenString(), "\xD0\xB4");  // decoded from the ANSI code page
}

TEST(ZQParser, EncodingAndErrors) {
  // The length 4 is given because the text holds a zero byte, at which a plain C string would end.
  TStringStream utf16(std::string("\xFF\xFE" "a\0", 4));
  EXPECT_THROW(TZQParser p(utf16), EParserError);
  EXPECT_EQ(utf16.Position(), 0);

  TStringStream s("x\n  'abc\ny");
  try {
    TZQParser p(s);
    p.NextToken();
    // Reached only when NextToken returns normally, so a missing exception fails the test.
    FAIL() << "no error";
  } catch (const EParserError& e) {
    EXPECT_EQ(e.Message(), "Invalid string constant on line 2");
  }

  // A handler that marks the error handled lets scanning go on.
  TStringStream h("'abc\nz");
  std::string seen;
  // The first token is the faulty string, so the error arises in the constructor and the handler
  // must be passed there.
  TZQParser p(h, [&](TObject*, const std::string& Msg, bool& Handled) {
    seen = Msg;
    Handled = true;
  });
  // The handler gets the bare message, whereas the exception text above also names the line.
  EXPECT_EQ(seen, "Invalid string constant");
  EXPECT_EQ(p.TokenString(), "abc");
  p.NextToken();
  EXPECT_EQ(p.TokenString(), "z");
  EXPECT_EQ(p.SourceLine(), 2);
  // Lines count from 1, but positions within a line count from 0.
  EXPECT_EQ(p.LinePos(), 0);

  TStringStream c("a.b.c = ");
  TZQParser pc(c);
  EXPECT_EQ(pc.TokenComponentIdent(), "a.b.c");
  pc.NextToken();
  EXPECT_EQ(pc.Token(), '=');
  EXPECT_THROW(pc.CheckToken(';'), EParserError);
  EXPECT_THROW(pc.CheckTokenSymbol("with"), EParserError);
}

TEST(ZQParser, StreamStandsAtCurrentTokenAfterwards) {
  TStringStream s("head 12 continuum 3");
  {
    // The inner scope destroys this parser before the stream position is checked.
    TZQParser p(s);
    p.NextToken();
    p.NextToken();
    EXPECT_TRUE(p.TokenSymbolIs("continuum"));
  }
  // "head " takes 5 characters and "12 " takes 3, so the current token starts at 8.
  EXPECT_EQ(s.Position(), 8);
  TZQParser next(s);
  EXPECT_TRUE(next.TokenSymbolIs("continuum"));
  // The position counts from the start of the stream, not from where this parser began.
  EXPECT_EQ(next.SourcePos(), 8);
}

TEST(ZQParser, LongLinesAndBinary) {
  std::string text(200000, 'a');
  text += " 5";
  TStringStream s(text);
  TZQParser p(s);
  EXPECT_EQ(p.TokenString().size(), 200000u);
  EXPECT_EQ(p.NextToken(), toInteger);

  // Digits pair up into bytes in either letter case, and blanks or a line break may stand between
  // pairs.
  TStringStream hex("{ 0aFf 10\n 20 } next");
  TZQParser ph(hex);
  TStringStream out;
  ph.HexToBinary(out);
  EXPECT_EQ(out.DataString(), std::string("\x0a\xff\x10\x20", 4));
  EXPECT_EQ(ph.Token(), '}');
  TStringStream badhex("0g}");
  TZQParser pb(badhex);
  TStringStream sink;
  EXPECT_THROW(pb.HexToBinary(sink), EParserError);
}
