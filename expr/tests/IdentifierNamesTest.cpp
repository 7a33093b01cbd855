/*
 * Tests the rules for identifier names, small helpers that work on expression text, and the check
 * that an expression is a polynomial in identifiers. That check leaves its outcome in the shared
 * IdentifierCheckResult, which the next check overwrites, so it has to be read straight after the
 * call. Names the check meets are created in the list passed to it, unless they already exist
 * there. The last tests cover the messages for its codes and the choice of an expression kind.
 */
#include "expr/IdentifierNames.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "expr/ExpressionVerify.h"
#include "expr/tests/ExpressionFakes.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::expr;
using namespace zq::expr::testing;

namespace {

TEST(IdentifierNames, ReservedWords) {
  // The set collapses duplicates, so this counts distinct words; a repeated entry cannot make up
  // for a lost one.
  EXPECT_EQ(std::set<std::string_view>(ReservedWords.begin(), ReservedWords.end()).size(), 64u);
  for (std::string_view w : {"and", "div", "mod", "resourcestring", "threadvar", "xor", "with", "shl"})
    EXPECT_TRUE(IsReservedName(w, true)) << w;

  // Letter case, surrounding blanks and one trailing '_' are disregarded before the comparison
  // with the word table.
  EXPECT_TRUE(IsReservedName("Begin", true));
  EXPECT_TRUE(IsReservedName("  end ", true));
  EXPECT_TRUE(IsReservedName("with_", true));
  // The second argument decides about a leading '_': with false such a name counts as reserved,
  // with true it does not.
  EXPECT_TRUE(IsReservedName("_x", false));
  EXPECT_FALSE(IsReservedName("_x", true));
  EXPECT_FALSE(IsReservedName("", false));
  EXPECT_FALSE(IsReservedName("   ", false));
  EXPECT_FALSE(IsReservedName("beginx", true));
  EXPECT_FALSE(IsReservedName("with__", true));  // only one trailing '_' is dropped
}

TEST(IdentifierNames, ValidNames) {
  // Case matters here: "t" is refused while "T" passes below. Dotted names and bytes outside ASCII
  // are refused too.
  for (const char* bad : {"t", "1a", "a-b", "", "a b", "a.b", "\xC3\xA4"}) EXPECT_FALSE(IsValidIdentifierName(bad)) << bad;
  for (const char* good : {"_a1", "T", "t1", "_", "x"}) EXPECT_TRUE(IsValidIdentifierName(good)) << good;
}

TEST(IdentifierNames, NumbersAndNegation) {
  // Starts at -1 so that the 0 stored for empty text, which counts as a number, can be told from
  // an untouched variable.
  double v = -1;
  EXPECT_TRUE(TryTextToReal("", v));
  EXPECT_EQ(v, 0);
  EXPECT_TRUE(TryTextToReal("-1.5e3", v));
  EXPECT_EQ(v, -1500);
  for (const char* bad : {"1,5", " 1", "2*3", "1e", "abc"}) EXPECT_FALSE(TryTextToReal(bad, v)) << bad;

  EXPECT_EQ(NegateText("2.5"), "-2.5");
  // A number is negated as a value and written anew, so its notation may change; other text is
  // wrapped in parentheses to make the minus apply to the whole sum.
  EXPECT_EQ(NegateText("-1e-3"), "0.001");
  EXPECT_EQ(NegateText("0"), "0");
  EXPECT_EQ(NegateText("a+b"), "-(a+b)");
}

TEST(IdentifierNames, OperatorSigns) {
  // Positions are 1-based and 0 means not found. The sign at position 1 is a leading sign, not an
  // operator, so the result is 3.
  EXPECT_EQ(FindOperatorSign('-', "-a-b"), 3);
  // The '-' at position 5 belongs to the exponent of 1.5e-3 and is passed over; the operator is
  // the one at position 9.
  EXPECT_EQ(FindOperatorSign('-', "1.5e-3*a-b"), 9);
  EXPECT_EQ(FindOperatorSign('-', "2*1e-3-b"), 7);
  EXPECT_EQ(FindOperatorSign('-', "be-c"), 3);  // b e is a name, not a number
  EXPECT_EQ(FindOperatorSign('+', "a*e+c"), 4);
  EXPECT_EQ(FindOperatorSign('+', "ab"), 0);
}

class IdentifierCheck : public MessagesFixture {};

TEST_F(IdentifierCheck, PolynomialsPassAndCreateTheirIdentifiers) {
  TFakeIdentifierList list;
  list.Values["c"] = 4;
  CheckIdentifierExpression(&list, "2*a+3.5e-2*b*c-d");
  EXPECT_EQ(IdentifierCheckResult.Code, 0);
  // c is missing here because it already had a value, which the check must not change.
  EXPECT_EQ(list.Created, (std::vector<std::string>{"a", "b", "d"}));
  EXPECT_EQ(list.Values.at("c"), 4);

  CheckIdentifierExpression(&list, "(a+b)*(c-d)");
  EXPECT_EQ(IdentifierCheckResult.Code, 0);
  CheckIdentifierExpression(&list, "");
  EXPECT_EQ(IdentifierCheckResult.Code, 0);
  // Without a list the check still runs; it just has nowhere to create names.
  CheckIdentifierExpression(nullptr, "-x*y");
  EXPECT_EQ(IdentifierCheckResult.Code, 0);
}

// Position is 0-based in the multiplied-out text: the first occurrence of the
// offending text.
TEST_F(IdentifierCheck, CodesAndPositions) {
  // Some cases show which rule wins: "_b" alone is a reserved name (1), but in "_b$" the bad
  // character is reported first (3). In "2 * a" the blank stays part of the factor, so "2 " is not
  // a number (4). In "a**b" the factor between the two signs is empty, hence the empty offender.
  struct Case {
    const char* Text;
    int Code;
    const char* Offender;
    int Position;
  } cases[] = {
      {"a/2", 8, "/", 1},         {"2*t", 2, "t", 2},         {"1e200*a", 4, "1e200", 0},
      {"2*begin", 1, "begin", 2}, {"a*_b", 1, "_b", 2},        {"2 * a", 4, "2 ", 0},
      {"1.2.3*a", 4, "1.2.3", 0}, {"a*b$", 3, "b$", 2},        {"3*sin(a)", 5, "sin(a)", 2},
      {"1e-101*a", 4, "1e-101", 0}, {"a**b", 4, "", 3},       {"a+-b", 6, "-b", 2},
      {"2*_b$", 3, "_b$", 2},
  };
  for (const Case& c : cases) {
    TFakeIdentifierList list;
    CheckIdentifierExpression(&list, c.Text);
    EXPECT_EQ(IdentifierCheckResult.Code, c.Code) << c.Text;
    EXPECT_EQ(IdentifierCheckResult.Text, c.Offender) << c.Text;
    EXPECT_EQ(IdentifierCheckResult.Position, c.Position) << c.Text;
  }
  // An exponent within -100..100 is fine.
  CheckIdentifierExpression(nullptr, "1e100*a-2.5e-100*b");
  EXPECT_EQ(IdentifierCheckResult.Code, 0);
}

TEST_F(IdentifierCheck, StopsAtTheFirstError) {
  TFakeIdentifierList list;
  CheckIdentifierExpression(&list, "a*begin+b");
  EXPECT_EQ(IdentifierCheckResult.Code, 1);
  // Names created before the error stay in the list, so a failed check can still have added
  // identifiers; b, after the error, is not reached.
  EXPECT_EQ(list.Created, std::vector<std::string>{"a"});
}

// A whole power holds the factors of its base, whatever its exponent: large
// exponents pass like small ones, and what the base holds is still checked.
TEST_F(IdentifierCheck, PowersOfAnyExponentArePolynomials) {
  // An error inside the base names the part at fault, as "t" in (a+t)^583, whereas an unusable
  // exponent is reported with the whole power. 1e6 is a whole number and passes; 2.5 is not whole,
  // and 1e400 is beyond the range of a double.
  struct Case {
    const char* Text;
    int Code;
    const char* Offender;
  } cases[] = {
      {"n^583", 0, ""},         {"x^99999", 0, ""},          {"2*a^3*b-(a+b)^40", 0, ""},
      {"(a-b)^1e6*c", 0, ""},   {"(a+t)^583", 2, "t"},       {"(a+begin)^99999", 1, "begin"},
      {"a^2.5", 3, "a^2.5"},    {"n^1e400", 3, "n^1e400"},
  };
  for (const Case& c : cases) {
    TFakeIdentifierList list;
    CheckIdentifierExpression(&list, c.Text);
    EXPECT_EQ(IdentifierCheckResult.Code, c.Code) << c.Text;
    if (c.Code != 0) {
      EXPECT_EQ(IdentifierCheckResult.Text, c.Offender) << c.Text;
    }
  }
  TFakeIdentifierList list;
  CheckIdentifierExpression(&list, "n^583+k*n^2");
  // n occurs in both terms but is created once, in order of first appearance.
  EXPECT_EQ(list.Created, (std::vector<std::string>{"n", "k"}));
  int pos = -1;
  EXPECT_TRUE(VerifyExpression("n^583", base::etConstant, nullptr, pos, false));
}

TEST_F(IdentifierCheck, MessagesByCode) {
  ReportIdentifierCheckError(2, "t");
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_EQ(Messages[0].Text, Format(base::LocalisedStrings(213), {"t"}));
  EXPECT_NE(Messages[0].Text.find("t"), std::string::npos);
  EXPECT_EQ(Messages[0].Type, platform::mtError);
  EXPECT_TRUE(Messages[0].Buttons.Contains(platform::mbOK));
  for (int code = 1; code <= 8; ++code) {
    const std::string text = IdentifierCheckErrorText(code, "XYZ");
    EXPECT_NE(text.find("XYZ"), std::string::npos) << code;
  }
  // A code outside 1 to 8 gives a fixed text without the offending name.
  EXPECT_EQ(IdentifierCheckErrorText(9, "XYZ"), "Error");
}

TEST_F(IdentifierCheck, KindOfAnExpression) {
  // The names used decide the kind: "x*v-t" contains t, but x and v rule out a function of time.
  // "pi/2" is a constant yet no plain number, so it is not etNumeric. sqrt(-1) is well formed and
  // still ends as etExprError, because it cannot be evaluated.
  struct Case {
    const char* Text;
    base::TExpressionType Kind;
  } cases[] = {
      {"12.5", base::etNumeric},          {"2*t", base::etTimeFunction},
      {"2*p", base::etCurveExpression},   {"x*v-t", base::etBFrcExpression},
      {"p1*2+p2", base::etParGoExpression}, {"2*+", base::etExprError},
      {"sqrt(-1)", base::etExprError},    {"pi/2", base::etAdvancedConst},
  };
  for (const Case& c : cases) EXPECT_EQ(GetExpressionKind(c.Text, nullptr), c.Kind) << c.Text;
  TFakeModel model;
  // With a model the unknown q can become an identifier, which makes the text a constant
  // expression.
  EXPECT_EQ(GetExpressionKind("2*q", &model), base::etAdvancedConst);
  // Finding the kind must stay silent, even for the texts that turn out to be errors.
  EXPECT_TRUE(Messages.empty());
}

}  // namespace
