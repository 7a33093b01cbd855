/*
 * Checks the numbers that expression texts yield, from plain texts without identifiers up to the
 * coordinates of a curve. The tests fill an identifier list, refresh it where one identifier is
 * defined through another, and then evaluate texts over it. Evaluation goes through a parser
 * shared by all callers, so it must be left without a reference to the list that was used. The
 * curve test follows symbolic nodes through computing, renaming an identifier and collecting their
 * texts for a refresh.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "curves/Continuum.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;

// Without a list only the number at the start of the text counts and the rest is ignored: "2*a"
// gives 2 and "1.5e2x" gives 150, but "a*2" gives 0.
TEST(ExpressionValues, NumbersAndTextsWithoutAList) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {{"2.5", 2.5}, {"1e3", 1000}, {" -4", -4}, {"2*a", 2}, {"1.5e2x", 150},
               {"a*2", 0},   {"", 0},       {"   ", 0}, {"t+1", 0}};
  for (const auto& c : cases) EXPECT_EQ(GetExpressionValue(nullptr, c.text), c.value) << c.text;
}

TEST(ExpressionValues, TextsOverTheModelsIdentifiers) {
  TZQCustomObject model;
  TIdentifierList& list = *model.IdentifierList;
  list.AddIdentifier("m", 4, true, posLast, "");
  list.AddIdentifierExpression("k", "m*2", "", true);
  list.RefreshNumeric();
  struct Case {
    const char* text;
    // With m = 4 and k = 8 the first text gives 32. The variable t counts as 0 here, so
    // "sqrt(m)+t" is 2, and a text with an unknown name gives 0.
    double value;
  } cases[] = {{"m*k", 32}, {"sqrt(m)+t", 2}, {"2*t+1", 1}, {"2*m ", 8}, {"unknown*3", 0}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(GetExpressionValue(&list, c.text), c.value) << c.text;
  EXPECT_DOUBLE_EQ(GetExpressionValueAt(&list, "2*t+m", 3), 10);
  EXPECT_DOUBLE_EQ(GetExpressionValueAt(&list, "5", 3), 5);
  EXPECT_DOUBLE_EQ(GetExpressionValueAt(&list, "sin(t)", M_PI / 2), 1);
  // The shared parser is left clear.
  EXPECT_FALSE(expr::GlobalParser->OnGetIdentifierReference);
}

// A formula takes 1/0, the square root of a negative number and the logarithm
// of one not above 0 as 0; the trial tells those from a true 0. Any other
// value, an infinity among them, is given.
TEST(ExpressionValues, TheTrialRefusesADivisionByZero) {
  TZQCustomObject model;
  TIdentifierList& list = *model.IdentifierList;
  list.AddIdentifier("m", 4, true, posLast, "");
  list.AddIdentifierExpression("k", "m*2", "", true);
  list.RefreshNumeric();
  struct Case {
    const char* text;
    bool given;
    // With m = 4 and k = 8 the divisor k-8 is 0 and the text is refused, as is 0/(m-m) in spite of
    // its zero numerator. ln(m-3) is ln(1), a true 0, and is given.
    double value;
  } cases[] = {{"m*k", true, 32},    {"4/m", true, 1},          {"0/m", true, 0},
               {"2.5", true, 2.5},   {"", true, 0},             {"1e300*1e300", true, HUGE_VAL},
               {"1/0", false, 0},    {"m/(k-8)", false, 0},     {"2+3/(m-4)", false, 0},
               {"0/(m-m)", false, 0},  {"sqrt(m-4)", true, 0},    {"sqrt(m-5)", false, 0},
               {"ln(m-3)", true, 0},   {"ln(m-4)", false, 0},     {"2*ln(k-m-5)", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Starts at a value that no row expects, so a true 0 has to be written by the call.
    double v = -1;
    EXPECT_EQ(TryExpressionValue(&list, c.text, v), c.given);
    if (c.given) EXPECT_EQ(v, c.value);
  }
  // The count is the thread's own and goes on: a trial after a refused one
  // is given.
  double v = 0;
  EXPECT_FALSE(TryExpressionValue(&list, "k/(m-4)", v));
  EXPECT_TRUE(TryExpressionValue(&list, "k/m", v));
  EXPECT_EQ(v, 2);
}

TEST(ExpressionValues, SymbolicContinua) {
  TIdentifierList list;
  list.AddIdentifier("len", 2, true, posLast, "");
  list.AddIdentifier("h", 3, true, posLast, "");

  curves::TCustomContinuum plain;
  ASSERT_TRUE(plain.ReadFromString("0 0\n1 2\n"));
  ComputeSymbolicContinuum(&list, plain);
  EXPECT_EQ(plain.GetItem(1)->Y(), 2);
  EXPECT_EQ(ReplaceIdentifierInContinuum(plain, "len", "l"), 0);
  TStringList refresh;
  AddContinuumToRefreshList(refresh, plain);
  EXPECT_EQ(refresh.Count(), 0);

  curves::TCustomContinuum c;
  ASSERT_TRUE(c.ReadFromString("0 \"h*2\"\n\"len+1\" \"len*h\"\n\"len\" 1\n"));
  ComputeSymbolicContinuum(&list, c);
  EXPECT_EQ(c.GetItem(0)->Y(), 6);
  EXPECT_EQ(c.GetItem(1)->X(), 3);
  EXPECT_EQ(c.GetItem(1)->Y(), 6);
  // The third node now has x = 2 after a node with x = 3: computing the values does not sort the
  // nodes.
  EXPECT_EQ(c.GetItem(2)->X(), 2);

  // Three texts contain the name: "len+1", "len*h" and "len".
  EXPECT_EQ(ReplaceIdentifierInContinuum(c, "len", "length"), 3);
  EXPECT_EQ(c.GetItem(1)->SymbolicX(), "length+1");
  EXPECT_EQ(c.GetItem(1)->SymbolicY(), "length*h");
  EXPECT_TRUE(c.GetItem(1)->SymbolicXValue);

  AddContinuumToRefreshList(refresh, c);
  // Four of the six coordinates are symbolic; the plain numbers 0 and 1 are not listed.
  ASSERT_EQ(refresh.Count(), 4);
  EXPECT_EQ(refresh[0], "h*2");
  // The object slot carries the address of the coordinate, not an object, so it must never be used
  // or freed as a TObject.
  EXPECT_EQ(refresh.Objects(0), reinterpret_cast<TObject*>(c.GetItem(0)->YAddress()));
  EXPECT_EQ(refresh[1], "length+1");
  EXPECT_EQ(refresh.Objects(1), reinterpret_cast<TObject*>(c.GetItem(1)->XAddress()));

  // A blank text is not listed; the other coordinate of the node is.
  c.GetItem(2)->SetXEx("  ", 0);
  // The flag is set by hand, so that the blank text alone is the reason for leaving this
  // coordinate out.
  c.GetItem(2)->SymbolicXValue = true;
  c.GetItem(2)->SetYEx("h", 3);
  c.GetItem(2)->SymbolicYValue = true;
  refresh.Clear();
  AddContinuumToRefreshList(refresh, c);
  ASSERT_EQ(refresh.Count(), 4);
  EXPECT_EQ(refresh[3], "h");
}
