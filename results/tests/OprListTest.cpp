// Computed variables: the operation list's text read and written back, its
// evaluation (one value and whole curves), the checks of typed and dropped
// operands, the editing services, and the expression and 2D-plot variables
// that hold and resemble them.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/CoordVarInfo.h"
#include "results/Curve2DPlotVarInfo.h"
#include "results/CustomVariable.h"
#include "results/OprList.h"
#include "results/SymbolVarInfo.h"
#include "results/VariableInfo.h"
#include "results/tests/VarRecordHolder.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::results;

namespace {

using zq::results::testing::Joined;
using zq::results::testing::THolder;

const double Pi = 3.14159265358979323846;

// A variable whose value, vector and curve the test sets.
class TTestVar : public TVariableInfo {
 public:
  TTestVar() : TVariableInfo(nullptr) {}
  void GetVectValue(Coordin& Vector, Coordin& Point) override {
    Vector = Vec;
    Point = {0, 0, 0};
  }
  // Hands the curve over as the test set it, without comparing the two lengths. The array tests
  // below use this to feed curves of five and of three points into one row.
  void GetXArrayYArray(TSingleArray& X, TSingleArray& Y) override {
    X = Xs;
    Y = Ys;
  }
  bool GetIs2DPlot() const override { return Plot; }
  Coordin Vec{0, 0, 0};
  TSingleArray Xs, Ys;
  bool Plot = false;
};

// The shared ground of these tests. Rows are built by typing text into their cells, as an editor
// would, then evaluated through GetResult. The shipped strings are loaded because the tests
// compare the message texts with the string table, and answers to questions are queued in
// Messages.Answers before the call that asks.
class OprListTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    InitVariableInfoUnit();
  }
  void TearDown() override {
    FreeVariableInfoUnit();
    // A global that one test switches on. Left on, it would let later tests read a typed "s" as
    // the path abscissa instead of refusing it as a number.
    PathAbscissaModes = {};
    BaseTest::TearDown();
  }
  static std::vector<std::unique_ptr<TVariableInfo>> ReadAll(const std::string& Text, int32_t* Err = nullptr) {
    return zq::results::testing::ReadRecords(Text, Err);
  }
  static std::string SaveAll(const std::vector<std::unique_ptr<TVariableInfo>>& Items) {
    return zq::results::testing::SaveRecords(Items);
  }
  // A row of Code with its operands typed as text in its drop columns.
  static TOperation* AddRow(TOprList& L, int Code, const std::string& Name, const std::vector<std::string>& Typed) {
    // The row is owned here until its operands are filled, then released to the list. The returned
    // pointer stays usable while the list keeps the row.
    std::unique_ptr<TOperation> r = TOperation::Create(Code);
    r->oVarName = Name;
    for (size_t i = 0; i < Typed.size(); ++i) {
      // Operand numbers and grid columns differ. An addition has operand 0 in column 1 and operand
      // 1 in column 3, with the sign between them; a sine has its one operand in column 2.
      const int col = r->DropColumnOf(int(i));
      // CanEdit does more than answer: on a cell that holds a variable it asks first and, after a
      // Yes, turns the operand into an empty typed one. It therefore comes before AddFromEdit.
      EXPECT_TRUE(r->CanEdit(col));
      EXPECT_TRUE(r->AddFromEdit(col, Typed[i])) << Typed[i];
    }
    TOperation* raw = r.release();
    L.Add(raw);
    // Links the new row to an earlier row of the same name, letter case ignored, so that both
    // write one storage. It has to follow Add, since the link is to other rows of the list.
    L.SetRefOperations();
    return raw;
  }
  // An operand of row R referring to row Source.
  static void Refer(TOperation& R, int Operand, TOperation& Source) {
    // Emptied first, because a drop on a filled operand can raise the question whether to replace
    // it, and this helper queues no answer.
    R.Operands[size_t(Operand)]->Clear();
    ASSERT_TRUE(R.AddOpdFromDrop(&Source, R.DropColumnOf(Operand)));
  }
  // Evaluates the list at Time and returns the scalar of one row; -1 stands for the last row.
  // GetResult fills a scalar and a vector together, and the vector is dropped here. For a vector
  // row use Vector, which makes the same call and keeps the other half.
  static double Value(TOprList& L, double Time = 1, int Row = -1) {
    double s = 0;
    Coordin v;
    L.GetResult(s, v, Time, 0, Row);
    return s;
  }
  static Coordin Vector(TOprList& L, double Time = 1, int Row = -1) {
    double s = 0;
    Coordin v;
    L.GetResult(s, v, Time, 0, Row);
    return v;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> t;
    for (const auto& r : Messages.Requests) t.push_back(r.Text);
    return t;
  }
};

// An expression with a coordinate, a nested expression variable, nested
// conditional blocks with an "ELSE", typed vectors, names that differ only
// in case, time and a constant, as the program writes it.
const std::string ExpressionText =
    "  with grvar;\n    name=Expr;\n    comment=\"the test\";\n    subs=1; ielem=1;\n    type=expression;\n"
    "    with oprlist;\n"
    "      with grvar;\n        name=q;\n        comment=\"\";\n        subs=1; ielem=1;\n        type=coor;\n"
    "        loctype=coor; \n"
    "      with grvar;\n        name=Inner;\n        comment=\"twice w\";\n        subs=1; ielem=1;\n"
    "        type=expression;\n"
    "        with oprlist;\n"
    "          with grvar;\n            name=w;\n            comment=\"\";\n            subs=1; ielem=2;\n"
    "            type=coor;\n            loctype=vel; \n"
    "          with operation;\n            oprtype=3;\n            name=y;\n"
    "            with operand;\n              otype=2; name=w; \n              value=0;\n"
    "            with operand;\n              otype=0; name=2; \n              value=2;\n"
    "        with listend;\n"
    "\n"
    // 0: a := q + 1
    "      with operation;\n        oprtype=0;\n        name=a;\n"
    "        with operand;\n          otype=2; name=q; \n          value=0;\n"
    "        with operand;\n          otype=0; name=1; \n          value=1;\n"
    // 1: IF a > 2
    "      with operation;\n        oprtype=13;\n        name=IF;\n        iftype=>;\n"
    "        with operand;\n          otype=3; name=a; \n          value=0;\n"
    "        with operand;\n          otype=0; name=2; \n          value=2;\n"
    // 2: IF Inner >= 10 ... ELSE
    "      with operation;\n        oprtype=14;\n        name=IF;\n        iftype=>=;\n"
    "        with operand;\n          otype=2; name=Inner; \n          value=1;\n"
    "        with operand;\n          otype=0; name=10; \n          value=10;\n"
    // 3: B := 1,2,3
    "      with operation;\n        oprtype=17;\n        name=B;\n"
    "        with operand;\n          otype=0; name=1,2,3; \n          value=1,2,3;\n"
    "      with operation;\n        oprtype=16;\n        name=ELSE;\n"
    // 5: b := 1,2,3 * a (the storage of B)
    "      with operation;\n        oprtype=3;\n        name=b;\n"
    "        with operand;\n          otype=0; name=1,2,3; \n          value=1,2,3;\n"
    "        with operand;\n          otype=3; name=a; \n          value=0;\n"
    "      with operation;\n        oprtype=15;\n        name=ENDIF;\n"
    "      with operation;\n        oprtype=15;\n        name=ENDIF;\n"
    // 8: len := |b|
    "      with operation;\n        oprtype=4;\n        name=len;\n"
    "        with operand;\n          otype=3; name=b; \n          value=5;\n"
    // 9: out := len + a
    "      with operation;\n        oprtype=0;\n        name=out;\n"
    "        with operand;\n          otype=3; name=len; \n          value=8;\n"
    "        with operand;\n          otype=3; name=a; \n          value=0;\n"
    // 10: tp := t + pi
    "      with operation;\n        oprtype=0;\n        name=tp;\n"
    "        with operand;\n          otype=5; name=t; \n"
    "        with operand;\n          otype=7; name=pi; \n"
    "    with listend;\n"
    "\n";

// Reads the text above, writes it back, checks the structure and the copies, then evaluates with
// set inputs. The comparison is byte for byte, so a change to the text must keep the writer's own
// blanks, line ends and order of statements.
TEST_F(OprListTest, AWrittenListReadsWritesAndCopiesBackByteForByte) {
  // Starts at a value that is no success, so a reader that left it untouched would fail the check
  // for 0.
  int32_t err = -1;
  auto items = ReadAll(ExpressionText, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(SaveAll(items), ExpressionText);

  auto* expr = dynamic_cast<TSymbolVarInfo*>(items[0].get());
  ASSERT_NE(expr, nullptr);
  TOprList* list = expr->OprList();
  ASSERT_NE(list, nullptr);
  // ELSE and ENDIF count as rows, so the list runs from row 0 to row 10. The "value" of a result
  // operand uses this numbering: len takes value=5, which is the row b.
  ASSERT_EQ(list->Count(), 11);
  // These are q and Inner. The variable w belongs to Inner's own list and is not counted here.
  ASSERT_EQ(list->VarInfoList.Count(), 2);
  auto* inner = dynamic_cast<TSymbolVarInfo*>(list->VarInfoList.GetItem(1));
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(inner->v_comment, "twice w");
  // "b" writes into the storage of "B".
  EXPECT_EQ(list->Item(5)->RefOperation, list->Item(3));
  // The result kinds met in these tests are 0 for a scalar, 1 for a vector, 2 for a curve and -1
  // for a row whose result is not defined.
  EXPECT_EQ(list->Item(3)->ResultType, 1);
  EXPECT_EQ(list->Item(5)->ResultType, 1);
  // A conditional row counts its whole block with the closing ENDIF: the outer IF covers rows 1 to
  // 7, the inner one rows 2 to 6. A plain row such as row 9 counts as one.
  EXPECT_EQ(list->OperationRowCount(1), 7);
  EXPECT_EQ(list->OperationRowCount(2), 5);
  EXPECT_EQ(list->OperationRowCount(9), 1);

  // The full copy and a copy of the variable write the same.
  TStringList a, b;
  list->OprListSave(a, 1);
  list->FullCopy()->OprListSave(b, 1);
  EXPECT_EQ(Joined(b), Joined(a));
  // Original and copy now stand side by side in one vector, so the saved text is the same record
  // twice.
  items.push_back(items[0]->MakeInfoCopy(-1));
  EXPECT_EQ(SaveAll(items), ExpressionText + ExpressionText);
  // The first three rows alone.
  TStringList part;
  // Copy(3) takes rows 0 to 2 by count and does not complete the open blocks. The last row kept is
  // the inner IF (14), and the first row left out is the vector assignment (17).
  list->Copy(3)->OprListSave(part, 1);
  EXPECT_NE(Joined(part).find("oprtype=14;"), std::string::npos);
  EXPECT_EQ(Joined(part).find("oprtype=17;"), std::string::npos);

  // Values: a = q + 1; with a > 2 the inner block sets B (Inner = 2 w >= 10)
  // or b = (a, 2a, 3a) into the same storage; a skipped block leaves it.
  double q = 3, w = 6;
  // The callback replaces the reading of the coordinate from a model, so no simulation is needed.
  // It captures q by reference: a later assignment to q shows in the next evaluation. The same
  // holds for w in the inner list.
  list->VarInfoList.GetItem(0)->fOnGetRealValue = [&] { return q; };
  inner->OprList()->VarInfoList.GetItem(0)->fOnGetRealValue = [&] { return w; };
  const double r14 = std::sqrt(14.0);
  // With q = 3 and w = 6, a is 4 and Inner is 12, so both conditions hold and B becomes (1, 2, 3).
  // Its length is the root of 1 + 4 + 9 = 14, and out adds a.
  EXPECT_DOUBLE_EQ(Value(*list, 1, 9), r14 + 4);
  w = 1;
  // Now Inner is 2, below 10, so the ELSE part runs: b = 4 * (1, 2, 3), whose length is four times
  // the root of 14.
  EXPECT_DOUBLE_EQ(Value(*list, 1, 9), 4 * r14 + 4);
  q = 0;
  // With a = 1 the outer block is skipped, and len still reads the (4, 8, 12) left by the
  // evaluation before. The storage outlives a call, so the order of these three checks matters.
  EXPECT_DOUBLE_EQ(Value(*list, 1, 9), 4 * r14 + 1);
  // Without a row number the last row, tp, is returned: t + pi at t = 2.
  EXPECT_DOUBLE_EQ(Value(*list, 2), 2 + Pi);
  // The variable's own value is its list's last row at the model time.
  EXPECT_DOUBLE_EQ(expr->CurrentValue(), 0 + Pi);
}

// Cases of the list's evaluation, each on a list of its own.
TEST_F(OprListTest, EvaluationEdgeCases) {
  {
    SCOPED_TRACE("a list without rows saves nothing and gives no value");
    TOprList l;
    TStringList lines;
    l.OprListSave(lines, 1);
    EXPECT_EQ(lines.Count(), 0);
    double s = 7;
    Coordin v{1, 1, 1};
    // Both outputs are preset to show the difference between them: the scalar keeps its 7, while
    // the vector is cleared to zero.
    EXPECT_EQ(l.GetResult(s, v, 0, 0, -1), -1);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(v, (Coordin{0, 0, 0}));
  }
  {
    SCOPED_TRACE("typed text");
    TOprList l;
    // Two commas make the text a vector, which the operand reports as result kind 1.
    TOperation* r = AddRow(l, opAssign, "v", {"1,2,3"});
    EXPECT_EQ(r->Operands[0]->oResult, 1);
    EXPECT_EQ(Vector(l), (Coordin{1, 2, 3}));
    // Blanks around the word and its letter case do not matter. The operand becomes the constant
    // itself, not a typed number, and is shown for editing as "pi".
    r = AddRow(l, opAssign, "p", {" PI "});
    EXPECT_EQ(r->Operands[0]->oType, okPi);
    EXPECT_DOUBLE_EQ(Value(l), Pi);
    EXPECT_EQ(r->GetForEdit(1), "pi");
    // Empty parts keep their components.
    TOperation* u = AddRow(l, opAssign, "u", {"1,2,3"});
    EXPECT_TRUE(u->AddFromEdit(1, ",5,"));
    EXPECT_EQ(Vector(l), (Coordin{1, 5, 3}));
  }
  {
    SCOPED_TRACE("a false condition without ELSE runs none of its rows; the rows after ENDIF run");
    TOprList l;
    TOperation* x = AddRow(l, opAssign, "x", {"1"});
    TOperation* c = AddRow(l, opIf, "IF", {"1", "2"});
    static_cast<TIfOperation*>(c)->ifType = ">";
    AddRow(l, opAssign, "x", {"5"});
    AddRow(l, opEndIf, "ENDIF", {});
    TOperation* y = AddRow(l, opAdd, "y", {"0", "10"});
    // The sum refers to the first x, yet it also sees what the second x writes, since both rows
    // share one storage.
    Refer(*y, 0, *x);
    // 1 > 2 is false, so x stays 1 and y = 1 + 10. With the sign changed below, 1 < 2 holds, x
    // becomes 5 and y = 15.
    EXPECT_DOUBLE_EQ(Value(l), 11);
    static_cast<TIfOperation*>(c)->ifType = "<";
    EXPECT_DOUBLE_EQ(Value(l), 15);
  }
  {
    SCOPED_TRACE("names that differ in case share one storage");
    TOprList l;
    AddRow(l, opAssign, "Z", {"3"});
    TOperation* first = AddRow(l, opAdd, "r1", {"0", "0"});
    AddRow(l, opAssign, "z", {"8"});
    TOperation* second = AddRow(l, opAdd, "r2", {"0", "0"});
    // Both sums point at row 0 and differ by position alone. Row 1 runs before "z" overwrites the
    // storage and gets 3; row 3 runs after it and gets 8. The typed 0 as second term leaves the
    // value as read.
    Refer(*first, 0, *l.Item(0));
    Refer(*second, 0, *l.Item(0));
    EXPECT_EQ(l.Item(2)->RefOperation, l.Item(0));
    EXPECT_DOUBLE_EQ(Value(l, 1, 1), 3);
    EXPECT_DOUBLE_EQ(Value(l, 1, 3), 8);
  }
  {
    SCOPED_TRACE("division by 0");
    TOprList l;
    AddRow(l, opDiv, "d", {"5", "0"});
    // A divisor of 0 yields 0 rather than an infinity, for a scalar here and for the components of
    // a vector below.
    EXPECT_EQ(Value(l), 0);
    AddRow(l, opDiv, "v", {"1,2,3", "0"});
    EXPECT_EQ(Vector(l), (Coordin{0, 0, 0}));
  }
  {
    SCOPED_TRACE("\"=\" holds only for exactly equal values");
    // In doubles 0.1 + 0.2 is slightly more than 0.3, so the condition holds for the first value
    // and fails for the second.
    for (const double b : {0.3, 0.1 + 0.2}) {
      TOprList l;
      AddRow(l, opAssign, "x", {"1"});
      TOperation* c = AddRow(l, opIf, "IF", {"0.3", "0"});
      // Written straight into the operand, so the double is compared with its exact bits and no
      // conversion from text comes between.
      c->Operands[1]->sValue = b;
      static_cast<TIfOperation*>(c)->ifType = "=";
      AddRow(l, opAssign, "x", {"2"});
      AddRow(l, opEndIf, "ENDIF", {});
      // Row 2 is the assignment inside the block. When it is skipped, asking for it returns the
      // shared storage of x, where row 0 has put 1.
      EXPECT_DOUBLE_EQ(Value(l, 1, 2), b == 0.3 ? 2 : 1) << b;
    }
  }
  {
    SCOPED_TRACE("a table beyond its last abscissa gives 0, before its first it extends the first segment");
    TOprList l;
    TOperation* r = AddRow(l, opAssign, "f", {});
    auto t = std::make_unique<TVarArray>();
    t->Name = "tab";
    t->X = {1, 2, 4};
    t->Y = {10, 20, 0};
    ASSERT_TRUE(r->AddArrayFromDrop(std::move(t), 1));
    const struct {
      // Inside the table the value is linear: at 1.5 halfway from 10 to 20, at 3 halfway from 20
      // to 0. Before the first abscissa the slope of 10 per unit goes on, so 0.5 gives 10 - 5 = 5
      // and -1 gives 10 - 20 = -10.
      double Time, Value;
    } cases[] = {{1, 10}, {1.5, 15}, {3, 10}, {4, 0}, {4.5, 0}, {0.5, 5}, {-1, -10}};
    for (const auto& c : cases) EXPECT_NEAR(Value(l, c.Time), c.Value, 1e-12) << c.Time;
    // With a single table the result is its last abscissa, 4, and not its first, 1.
    EXPECT_EQ(l.MinAbscissa(), 4);
    EXPECT_EQ(l.GetFirstVarArray()->Name, "tab");
  }
  {
    SCOPED_TRACE("\"s\" is a number unless the path abscissa is on; it yields 0");
    TOprList l;
    Messages.Requests.clear();
    // With the path abscissa off, the text is parsed as a number, fails, and raises one message.
    EXPECT_FALSE(AddRow(l, opAssign, "x", {}) ->AddFromEdit(1, "s"));
    EXPECT_EQ(Messages.Requests.size(), 1u);
    // Set before the second list is created, and put back by TearDown. The list then reports
    // abscissa type 1 and accepts "s" as an operand of its own type.
    PathAbscissaModes[0] = true;
    TOprList p;
    EXPECT_EQ(p.AbscissaType(), 1);
    TOperation* r = AddRow(p, opAssign, "x", {"s"});
    EXPECT_EQ(r->Operands[0]->oType, okPath);
    EXPECT_EQ(Value(p, 3), 0);
  }
}

// Every operation code against its closed form: a = 0.7, b = -1.9; the
// vectors u = (1, -2, 0.5), w = (0.25, 3, -1).
TEST_F(OprListTest, OperationCodes) {
  const double a = 0.7, b = -1.9;
  // A row gives a scalar or a vector, and the other one is expected to be zero, so a case states
  // one of them and the loop checks both. The root and the logarithm work on the absolute value:
  // -1.9 gives the root and the logarithm of 1.9, and the logarithm of 0 is taken as 0.
  const struct {
    int Code;
    std::vector<std::string> Operands;
    double Scalar;
    // The product of two vectors is the cross product. For u and w its components are (-2)(-1) -
    // 0.5 * 3 = 0.5, 0.5 * 0.25 - 1 * (-1) = 1.125 and 1 * 3 - (-2) * 0.25 = 3.5.
    Coordin Vec;
  } cases[] = {
      {opAdd, {"0.7", "-1.9"}, a + b, {}},
      {opSub, {"0.7", "-1.9"}, a - b, {}},
      {opDiv, {"0.7", "-1.9"}, a / b, {}},
      {opMul, {"0.7", "-1.9"}, a * b, {}},
      {opLength, {"1,-2,0.5"}, std::sqrt(5.25), {}},
      {opAbs, {"-1.9"}, 1.9, {}},
      {opSin, {"0.7"}, std::sin(a), {}},
      {opCos, {"0.7"}, std::cos(a), {}},
      {opDot, {"1,-2,0.5", "0.25,3,-1"}, 0.25 - 6 - 0.5, {}},
      {opX, {"1,-2,0.5"}, 1, {}},
      {opY, {"1,-2,0.5"}, -2, {}},
      {opZ, {"1,-2,0.5"}, 0.5, {}},
      {opSqrt, {"-1.9"}, std::sqrt(1.9), {}},
      {opAssign, {"0.7"}, a, {}},
      {opSign, {"-1.9"}, -1, {}},
      {opSign, {"0"}, 0, {}},
      {opExp, {"0.7"}, std::exp(a), {}},
      {opSquare, {"-1.9"}, b * b, {}},
      {opLn, {"-1.9"}, std::log(1.9), {}},
      {opLn, {"0"}, 0, {}},
      {opStep, {"0.7"}, 1, {}},
      {opStep, {"0"}, 0, {}},
      {opArcTan, {"-1.9"}, std::atan(b), {}},
      {opPower, {"0.7", "-1.9"}, std::pow(a, b), {}},
      {opAdd, {"1,-2,0.5", "0.25,3,-1"}, 0, {1.25, 1, -0.5}},
      {opSub, {"1,-2,0.5", "0.25,3,-1"}, 0, {0.75, -5, 1.5}},
      {opMul, {"1,-2,0.5", "0.25,3,-1"}, 0, {2 - 1.5, 0.125 + 1, 3 + 0.5}},
      // A scalar and a vector in any order: the vector is the first term.
      {opSub, {"0.7", "1,-2,0.5"}, 0, {1 - a, -2 - a, 0.5 - a}},
      {opDiv, {"1,-2,0.5", "-1.9"}, 0, {1 / b, -2 / b, 0.5 / b}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Code) + " " + c.Operands[0]);
    // A fresh list for each case, so the row under test is also the last row, which is what the -1
    // below asks for.
    TOprList l;
    AddRow(l, c.Code, "r", c.Operands);
    double s = 0;
    Coordin v;
    l.GetResult(s, v, 1, 0, -1);
    EXPECT_NEAR(s, c.Scalar, 1e-15);
    for (size_t i = 0; i < 3; ++i) EXPECT_NEAR(v[i], c.Vec[i], 1e-15);
  }
  // Checked once after the loop: no case may have raised a message while its operands were typed.
  EXPECT_TRUE(Messages.Requests.empty());
}

// What typed and dropped operands a row takes.
TEST_F(OprListTest, TypedAndDroppedOperandsAreChecked) {
  // Message 186 refuses a vector where a scalar is needed, 187 a scalar where a vector is needed,
  // and 189 a text that is neither. A division takes a vector as its first operand but not as its
  // divisor. "1,2" has two parts, so it is neither a number nor a vector.
  const struct {
    int Code;
    int Column;
    std::string Text;
    int Message;  // 0: accepted
  } cases[] = {
      {opSin, 2, "1,2,3", 186},  {opLength, 2, "4", 187},  {opDiv, 3, "1,2,3", 186}, {opDiv, 1, "1,2,3", 0},
      {opPower, 3, "1,2,3", 186}, {opIf, 1, "1,2,3", 186}, {opDot, 1, "2", 187},      {opAdd, 1, "1,2,3", 0},
      {opAdd, 1, "abc", 189},     {opAdd, 3, "1,2", 189},   {opAdd, 3, "1,x,3", 189},  {opAssign, 1, "1e-3", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Code) + " " + c.Text);
    Messages.Requests.clear();
    TOprList l;
    // Added without operands, so the typed text below is the first thing the cell receives and
    // ResultType is still -1 when the text is refused.
    TOperation* r = AddRow(l, c.Code, "r", {});
    ASSERT_TRUE(r->CanEdit(c.Column));
    const bool ok = r->AddFromEdit(c.Column, c.Text);
    EXPECT_EQ(ok, c.Message == 0);
    EXPECT_EQ(l.Count(), 1);  // the row stays
    if (c.Message == 0) {
      EXPECT_TRUE(Messages.Requests.empty());
      continue;
    }
    ASSERT_EQ(Messages.Requests.size(), 1u);
    // A string with a "%s" is completed with the refused text, so its full wording is spelled out
    // here. The other messages must match the string table as it stands.
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(c.Message).find("%s") == std::string::npos
                                             ? base::LocalisedStrings(c.Message)
                                             : c.Text + " is not a valid number.");
    EXPECT_EQ(r->ResultType, -1);
    // A value of the wrong kind (186 or 187) leaves the operand undefined. The state after a text
    // that cannot be parsed is not tested.
    if (c.Message != 189) {
      EXPECT_EQ(r->OperandOfColumn(c.Column)->oType, okNone);
    }
  }

  // A dropped vector variable on a scalar row is refused and leaves the
  // operand as it was.
  Messages.Requests.clear();
  TOprList l;
  TOperation* r = AddRow(l, opSin, "s", {"0.5"});
  TTestVar v;
  v.v_ident = "vec";
  v.v_restype = 1;
  // Answers the question about replacing the typed 0.5, so that the drop goes on to the check of
  // the kind.
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_FALSE(r->AddVarFromDrop(&v, 2));
  // The order is fixed: first the question whether to replace (188), then the refusal of the
  // vector (186). Even after the Yes the old operand survives, because the new one was not
  // accepted.
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(188));
  EXPECT_EQ(Messages.Requests[1].Text, base::LocalisedStrings(186));
  EXPECT_EQ(r->Operands[0]->oType, okTyped);
  EXPECT_EQ(r->Operands[0]->sValue, 0.5);
}

// A variable, result or table in a cell is replaced only after a Yes.
TEST_F(OprListTest, EditingACellHoldingAVariableAsksFirst) {
  TOprList l;
  TOperation* r = AddRow(l, opAdd, "r", {"1", "2"});
  TTestVar v;
  v.v_ident = "q";
  // The row has operands: the typed one is replaced after a Yes.
  Messages.Answers.push_back({platform::mrYes, false});
  ASSERT_TRUE(r->AddVarFromDrop(&v, 1));
  // Clears the question raised by the drop, so the count below covers the two CanEdit calls alone.
  Messages.Requests.clear();
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(r->CanEdit(1));
  EXPECT_EQ(r->Operands[0]->oType, okVariable);
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(r->CanEdit(1));
  // After the Yes the variable is gone and the cell is an empty typed one, ready for AddFromEdit.
  // After the No above, the cell kept its variable.
  EXPECT_EQ(r->Operands[0]->oType, okTyped);
  EXPECT_EQ(r->GetForEdit(1), "");
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(188));
  // The comparison sign of a conditional row is always editable.
  TOperation* c = AddRow(l, opIf, "IF", {});
  EXPECT_FALSE(c->CanEdit(0));
  EXPECT_TRUE(c->CanEdit(2));
  // The leading sign is taken and the rest of the text ignored, so ">=x" gives ">=".
  EXPECT_TRUE(c->AddFromEdit(2, ">=x"));
  EXPECT_EQ(static_cast<TIfOperation*>(c)->ifType, ">=");
  EXPECT_EQ(r->GetOprComment(0), "r: scalar");
  EXPECT_EQ(c->GetOprComment(1), "Operand not defined");
  EXPECT_EQ(r->GetOprComment(3), "Operand 2: scalar; number; ");
}

// Takes the place of the editor's grid. It holds a selected row and a row count, which
// AddOperation reads and updates through the interface.
class TGrid : public IOprGrid {
 public:
  int Row() const override { return fRow; }
  int RowCount() const override { return fRowCount; }
  void SetRowCount(int Value) override { fRowCount = Value; }
  void Repaint() override { ++Repaints; }
  // Grid rows are one ahead of list rows, so grid row 1 is list row 0. The row count is that of
  // the list plus 2: an empty list has 2, one row gives 3, and six rows give 8.
  int fRow = 1, fRowCount = 2, Repaints = 0;
};

// Calls AddOperation on the selected grid row again and again: on an empty place, over rows of the
// same and of another group, for a conditional block, and over a control row. The checks build on
// each other, so the calls must keep their order.
TEST_F(OprListTest, RowsAddedAndReplacedFromTheEditor) {
  TOprList l;
  TGrid grid;
  int counter = 0;
  TObject glyph;
  l.AddOperation(grid, opAdd, counter, &glyph);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Item(0)->oVarName, "_x1");
  EXPECT_EQ(grid.fRowCount, 3);
  ASSERT_TRUE(l.Item(0)->AddFromEdit(1, "4"));
  ASSERT_TRUE(l.Item(0)->AddFromEdit(3, "5"));
  // Same group: the operands stay.
  l.AddOperation(grid, opMul, counter, &glyph);
  ASSERT_EQ(l.Count(), 1);
  EXPECT_EQ(l.Item(0)->OprType, opMul);
  // The 4 and the 5 typed for the sum are now multiplied.
  EXPECT_DOUBLE_EQ(Value(l), 20);
  // Another group over a row with operands: asked; No keeps everything.
  Messages.Answers.push_back({platform::mrNo, false});
  l.AddOperation(grid, opSin, counter, &glyph);
  // The No leaves the product in place. Adding and multiplying belong to one group and needed no
  // question; a sine takes a single operand and does.
  EXPECT_EQ(l.Item(0)->OprType, opMul);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(781));
  Messages.Answers.push_back({platform::mrYes, false});
  l.AddOperation(grid, opSin, counter, &glyph);
  EXPECT_EQ(l.Item(0)->OprType, opSin);
  // The counter has been through four calls by now, hence the 4, although the list still has one
  // row.
  EXPECT_EQ(l.Item(0)->oVarName, "_x4");
  // Conditional rows come with their block.
  grid.fRow = 2;
  l.AddOperation(grid, opIfElse, counter, &glyph);
  // The sine plus the five rows of the block: IF, an empty row, ELSE, an empty row and ENDIF.
  ASSERT_EQ(l.Count(), 6);
  const int codes[] = {opSin, opIfElse, opEmpty, opElse, opEmpty, opEndIf};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(l.Item(i)->OprType, codes[i]) << i;
  EXPECT_EQ(l.Item(1)->oVarName, "IF");
  EXPECT_EQ(l.OperationRowCount(1), 5);
  // Removing ELSE alone would break the block it divides, so the row reports that it cannot be
  // deleted.
  EXPECT_FALSE(l.Item(3)->CanDeleteOperation());
  // A control row is not replaced.
  grid.fRow = 4;
  // Grid row 4 is list row 3, the ELSE. The call changes neither the row nor the number of rows.
  l.AddOperation(grid, opAdd, counter, &glyph);
  EXPECT_EQ(l.Item(3)->OprType, opElse);
  EXPECT_EQ(grid.fRowCount, 8);
}

// Follows the list's own copies of dropped variables: when a copy is shared, when it is renamed,
// and when it is removed. The second half follows results used by other rows.
TEST_F(OprListTest, VariablesDroppedOnTheListAreCopiedOnceAndRemovedWhenUnused) {
  TOprList l;
  TOperation* r = AddRow(l, opAdd, "r", {});
  TCoordVarInfo q(nullptr);
  q.v_ident = "q";
  // The first number is the grid row, the second the column, so this fills operand 0 and the next
  // call, with column 3, operand 1. The operands point at the copy in VarInfoList, not at q
  // itself.
  l.AddVarToList(&q, 1, 1);
  l.AddVarToList(&q, 1, 3);  // the same variable: one copy serves both
  ASSERT_EQ(l.VarInfoList.Count(), 1);
  EXPECT_EQ(r->Operands[0]->Variable(), l.VarInfoList.GetItem(0));
  EXPECT_EQ(r->Operands[1]->Variable(), l.VarInfoList.GetItem(0));
  TCoordVarInfo other(nullptr);
  other.v_ident = "Q";
  // Names are compared without letter case, so "Q" collides with "q", and the different v_nr makes
  // it another variable. It cannot share the copy and is stored as "Q1".
  other.v_nr = 2;
  // Operand 1 already holds q, so the drop asks before it replaces it.
  Messages.Answers.push_back({platform::mrYes, false});
  l.AddVarToList(&other, 1, 3);  // same name, another variable: renamed
  ASSERT_EQ(l.VarInfoList.Count(), 2);
  EXPECT_EQ(l.VarInfoList.GetItem(1)->v_ident, "Q1");
  EXPECT_EQ(r->Operands[1]->oName(), "Q1");
  l.ExcludeUnUsedVariabled();
  // Nothing goes yet: operand 0 still uses q and operand 1 uses Q1.
  EXPECT_EQ(l.VarInfoList.Count(), 2);
  // Takes away the last use of q, so the next call removes its copy and Q1 moves up to index 0.
  r->Operands[0]->Clear();
  l.ExcludeUnUsedVariabled();
  ASSERT_EQ(l.VarInfoList.Count(), 1);
  EXPECT_EQ(l.VarInfoList.GetItem(0)->v_ident, "Q1");

  // A row's result removed: the rows that use it lose it, and so on.
  TOprList m;
  TOperation* a = AddRow(m, opAssign, "a", {"1"});
  TOperation* b = AddRow(m, opAdd, "b", {"0", "1"});
  TOperation* c = AddRow(m, opAdd, "c", {"0", "1"});
  Refer(*b, 0, *a);
  Refer(*c, 0, *b);
  // The removal runs down the chain. Row b loses its first term and with it a defined result, and
  // c, which was using that result, loses its operand in turn. The typed 1 left in b is not enough
  // to give it a result.
  a->RemoveLocalVar(m, 1);
  EXPECT_EQ(b->Operands[0]->oType, okNone);
  EXPECT_EQ(b->ResultType, -1);
  EXPECT_EQ(c->Operands[0]->oType, okNone);
}

// Curves of a graph variable dropped as tables.
TEST_F(OprListTest, CurvesOfGraphVariablesBecomeTables) {
  TOprList l;
  AddRow(l, opAdd, "r", {"0", "0"});
  auto info = std::make_unique<TCoordVarInfo>(nullptr);
  // Set to see it arrive in the table: the variable's v_v0 becomes the table's v0.
  info->v_v0 = 2;
  TCustomVariable g(std::move(info));
  g.SetName("curve");
  g.XValues = {0, 1, 2};
  g.YValues = {0, 10, 40};
  ASSERT_TRUE(l.Item(0)->CanEdit(3));
  // Emptied after CanEdit, so the drop finds a free operand and asks nothing.
  l.Item(0)->Operands[1]->Clear();
  l.AddComputedVar(&g, 1, 3);
  const TVarArray* t = l.Item(0)->Operands[1]->Table();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Name, "curve");
  EXPECT_EQ(t->v0, 2);
  EXPECT_EQ(t->Abscissa, 0);
  // At 1.5 the curve is halfway from 10 to 40, which is 25, and the other term is still the typed
  // 0.
  EXPECT_DOUBLE_EQ(Value(l, 1.5), 25);
  // The interpolation function of every table after the first; of order
  // 1 it is the same straight segments.
  l.Item(0)->Operands[0]->Clear();
  l.AddComputedVar(&g, 1, 1);
  l.InitVarArrayInterpolation(1);
  ASSERT_NE(l.Item(0)->Operands[0]->Table(), nullptr);
  EXPECT_EQ(l.Item(0)->Operands[0]->Table()->InterpolationFinction, nullptr);
  EXPECT_NE(t->InterpolationFinction, nullptr);
  // Both terms are the same curve by now, so the sum is 25 + 25. One is read without an
  // interpolation function and the other with it, and the results agree.
  EXPECT_DOUBLE_EQ(Value(l, 1.5), 50);
  // One point is no table.
  g.XValues = {0};
  g.YValues = {1};
  TOprList m;
  AddRow(m, opAssign, "f", {});
  m.AddComputedVar(&g, 1, 1);
  EXPECT_EQ(m.GetFirstVarArray(), nullptr);
}

// Whole curves: element by element as long as the shorter curve lasts; the
// rest of the result stays 0.
TEST_F(OprListTest, ArraysOfUnequalLengthUseTheShortest) {
  TOprList l;
  auto a = std::make_unique<TTestVar>();
  a->Xs = {0, 1, 2, 3, 4};
  a->Ys = {1, 2, 3, 4, 5};
  auto b = std::make_unique<TTestVar>();
  b->Xs = {0, 1, 2};
  b->Ys = {10, 0, 30};
  // Plain pointers are kept because the list takes over the objects below. They stay valid as long
  // as l does, also when its rows are deleted.
  TTestVar* av = a.get();
  TTestVar* bv = b.get();
  l.VarInfoList.Add(std::move(a));
  l.VarInfoList.Add(std::move(b));
  // The sums are 1 + 10, 2 + 0 and 3 + 30. In the quotient the second divisor is 0, so that
  // element keeps its 0, between 1 / 10 and 3 / 30.
  const struct {
    int Code;
    TSingleArray Expected;
  } cases[] = {
      {opAdd, {11, 2, 33}},
      {opMul, {10, 0, 90}},
      {opDiv, {0.1f, 0, 0.1f}},  // a divisor of 0 writes nothing
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Code);
    TOprList& m = l;
    while (m.Count()) m.Delete(0);
    TOperation* r = AddRow(m, c.Code, "r", {});
    ASSERT_TRUE(r->AddVarFromDrop(av, 1));
    ASSERT_TRUE(r->AddVarFromDrop(bv, 3));
    TSingleArray x, y;
    m.GetResultArray(x, y);
    EXPECT_EQ(x, bv->Xs);  // the abscissae of the last curve taken
    EXPECT_EQ(y, c.Expected);
    EXPECT_EQ(r->ResultType, 2);
  }
  // The longer curve second: the result takes its abscissae, the values
  // beyond the shorter curve stay 0.
  {
    TOprList m;
    auto shortVar = std::make_unique<TTestVar>();
    shortVar->Xs = bv->Xs;
    shortVar->Ys = bv->Ys;
    auto longVar = std::make_unique<TTestVar>();
    longVar->Xs = av->Xs;
    longVar->Ys = av->Ys;
    TTestVar* s0 = shortVar.get();
    TTestVar* l1 = longVar.get();
    m.VarInfoList.Add(std::move(shortVar));
    m.VarInfoList.Add(std::move(longVar));
    TOperation* r = AddRow(m, opSub, "r", {});
    ASSERT_TRUE(r->AddVarFromDrop(s0, 1));
    ASSERT_TRUE(r->AddVarFromDrop(l1, 3));
    TSingleArray x, y;
    m.GetResultArray(x, y);
    EXPECT_EQ(x, av->Xs);
    // 10 - 1, 0 - 2 and 30 - 3, then two zeros where the first curve has ended. The result is as
    // long as the second curve: five points here, three in the cases above.
    EXPECT_EQ(y, (TSingleArray{9, -2, 27, 0, 0}));
  }
  TSingleArray x, y;
  // A typed term with a curve.
  while (l.Count()) l.Delete(0);
  TOperation* s = AddRow(l, opMul, "s", {"2"});
  // The typed 2 sits in operand 0 and operand 1 is still free, so the drop needs no answer. The
  // number is applied to each of the five points.
  ASSERT_TRUE(s->AddVarFromDrop(av, 3));
  l.GetResultArray(x, y);
  EXPECT_EQ(y, (TSingleArray{2, 4, 6, 8, 10}));
  // Two typed values stop the evaluation.
  while (l.Count()) l.Delete(0);
  AddRow(l, opAdd, "t", {"1", "2"});
  // Cleared so that an empty array afterwards shows that nothing was written.
  y.clear();
  l.GetResultArray(x, y);
  EXPECT_TRUE(y.empty());
}

// A list read with a row code outside the table, an operand section too
// many, or an index of a variable or row that is not there stops with read
// error 7.
TEST_F(OprListTest, BadListsAreReadError7) {
  const std::string head =
      "with grvar; name=E; type=expression;\n with oprlist;\n"
      " with grvar; name=q; type=coor;\n";
  // This is row 0, and the variable q in the head has index 0, so a row from Body becomes row 1.
  // An addition with one operand section reads without error: too few are accepted, too many are
  // not.
  const std::string good = " with operation; oprtype=0; name=a;\n with operand; otype=0; name=1; value=1;\n";
  const struct {
    const char* Body;
    int32_t Code;
  } cases[] = {
      {" with operation; oprtype=19; name=a;\n", 7},
      {" with operation; oprtype=27; name=a;\n", 7},
      {" with operation; oprtype=-2; name=a;\n", 7},
      {" with operation; oprtype=x; name=a;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=0; name=1; value=1;\n"
       " with operand; otype=0; name=1; value=1;\n",
       7},
      {" with operation; oprtype=0; name=a;\n with operand; otype=0; name=1; value=1;\n"
       " with operand; otype=0; name=1; value=1;\n with operand; otype=0; name=1; value=1;\n",
       7},
      {" with operation; oprtype=15; name=ENDIF;\n with operand; otype=0; name=1; value=1;\n", 7},
      {" with grvar; name=r; type=coor;\n with operand; otype=0; name=1; value=1;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=2; name=q; value=1;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=2; name=q; value=-1;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=3; name=q; value=2;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=3; name=q; value=-1;\n", 7},
      {" with operation; oprtype=5; name=a;\n with operand; otype=2; name=q; value=0;\n", 0},
      {" with operation; oprtype=5; name=a;\n with operand; otype=3; name=a; value=0;\n", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Body);
    int32_t err = -1;
    // A further record follows the list to show where reading stops.
    auto items = ReadAll(head + good + c.Body + " with listend;\nwith grvar; name=after;\n", &err);
    EXPECT_EQ(err, c.Code);
    // After an error the expression itself is kept, but the record "after" is not reached. Without
    // one, both are returned.
    EXPECT_EQ(items.size(), c.Code == 0 ? 2u : 1u);
  }
}

// A table operand read back has no table: it gives 0 until one is dropped
// on it.
TEST_F(OprListTest, ATableOperandReadBackGivesZero) {
  auto items = ReadAll(
      "with grvar; name=E; type=expression;\n with oprlist;\n"
      " with operation; oprtype=0; name=a;\n with operand; otype=4; name=tab;\n"
      " with operand; otype=0; name=1; value=1;\n with listend;\n");
  ASSERT_EQ(items.size(), 1u);
  TOprList* l = static_cast<TSymbolVarInfo*>(items[0].get())->OprList();
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(l->Item(0)->Operands[0]->oName(), "tab");
  // The row still counts as a scalar one, so it evaluates: 0 from the absent table plus the typed
  // 1.
  EXPECT_EQ(l->Item(0)->ResultType, 0);
  EXPECT_EQ(Value(*l, 3), 1);
  EXPECT_EQ(l->GetFirstVarArray(), nullptr);
}

// Expression and 2D-plot variables.
TEST_F(OprListTest, ExpressionAndCurveVariables) {
  {
    SCOPED_TRACE("an expression variable without a list does not fit and is offered for removal");
    auto items = ReadAll("with grvar; name=E; type=expression;\n");
    ASSERT_EQ(items.size(), 1u);
    Messages.Answers.push_back({platform::mrYes, false});
    // The call asks for confirmation, and the queued Yes turns into the verdict to remove the
    // variable.
    EXPECT_EQ(items[0]->CompatibleWithCurrentObject(false), vwdRemove);
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Type, platform::mtConfirmation);
  }
  {
    SCOPED_TRACE("assigning a coordinate keeps the list and kind 5");
    // Compared with another expression it keeps its own value.
    TSymbolVarInfo other(nullptr);
    other.v_oprlist = std::make_unique<TOprList>();
    AddRow(*other.OprList(), opAssign, "x", {"9"});
    TSymbolVarInfo e(nullptr);
    e.v_oprlist = std::make_unique<TOprList>();
    AddRow(*e.OprList(), opAssign, "x", {"4"});
    TCoordVarInfo q(nullptr);
    q.v_ident = "q";
    // The name is taken over from the coordinate, while the kind and the operation list stay those
    // of the expression. Its value therefore still comes from the list, which gives 4.
    e.PublicAssign(&q);
    EXPECT_EQ(e.v_type, 5);
    EXPECT_EQ(e.v_ident, "q");
    ASSERT_NE(e.OprList(), nullptr);
    EXPECT_EQ(e.CurrentValue(), 4);
    EXPECT_FALSE(e.EqualTo(other));
    EXPECT_EQ(e.CurrentValue(), 4);
  }
  {
    SCOPED_TRACE("an expression over a 2D plot is a 2D plot");
    TSymbolVarInfo e(nullptr);
    EXPECT_FALSE(e.GetIs2DPlot());
    e.v_oprlist = std::make_unique<TOprList>();
    e.OprList()->VarInfoList.Add(std::make_unique<TCoordVarInfo>(nullptr));
    // The answer is worked out from the variables in the list: false without a list, false with a
    // coordinate alone, and true once a 2D plot is among them.
    EXPECT_FALSE(e.GetIs2DPlot());
    e.OprList()->VarInfoList.Add(std::make_unique<T2DPlotVarInfo>(nullptr));
    EXPECT_TRUE(e.GetIs2DPlot());
    EXPECT_EQ(e.OprList()->GetPlotVarCount(), 1);
    EXPECT_EQ(e.AvailDropTargets(), DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR}));
    e.CorrectSubs(3);
    // The new subsystem reference reaches the variables inside the list, not just the expression.
    EXPECT_EQ(e.OprList()->VarInfoList.GetItem(1)->v_isubsref, 3);
  }
  {
    SCOPED_TRACE("points of a 2D plot");
    T2DPlotVarInfo p(nullptr);
    EXPECT_EQ(p.v_type, 56);
    EXPECT_EQ(p.GetPointCount(), 1);
    p.NPoints = 40;
    EXPECT_EQ(p.GetPointCount(), 40);
    EXPECT_EQ(p.GetPlotVarCount(), 1);
    EXPECT_TRUE(p.GetIs2DPlot());
  }
  {
    SCOPED_TRACE("unit system -1 leaves the arrays");
    T2DPlotVarInfo p(nullptr);
    // A dimension is set, yet the arrays stay as they are and the factor is 1.
    p.Dimension = 3;
    TSingleArray x = {1, 2}, y = {3, 4};
    p.ScaleArrays(x, y);
    EXPECT_EQ(x, (TSingleArray{1, 2}));
    EXPECT_EQ(y, (TSingleArray{3, 4}));
    EXPECT_EQ(p.AbsNominalToUserFactor(), 1);
  }
}

// A 2D plot's record: the eight lines of its own, six blanks in whatever
// the nesting; Booleans as -1 and 0 and read in the other spellings.
TEST_F(OprListTest, CurveRecordsReadAndWriteBack) {
  const std::string text =
      "  with grvar;\n    name=Profile;\n    comment=\"\";\n    subs=1; ielem=1;\n    type=Curve2DPlot;\n"
      "      loctype=3; \n      constant=-1; \n      autoupdatearrays=0; \n      absdimension=0; \n"
      "      absunitsinsi=1; \n      absunitsinimp=2; \n      defaulthistogrammode=-1; \n      dsindex=4; \n";
  int32_t err = -1;
  auto items = ReadAll(text, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(items.size(), 1u);
  auto* p = dynamic_cast<T2DPlotVarInfo*>(items[0].get());
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Constant);
  EXPECT_FALSE(p->AutoUpdateArrays);
  EXPECT_TRUE(p->DefaultHistogramMode);
  EXPECT_EQ(p->AbsDimension, 0);
  EXPECT_EQ(p->DSIndex, 4);
  EXPECT_EQ(p->v_loctype, 3);
  EXPECT_EQ(SaveAll(items), text);
  // A copy carries the fields it copies.
  p->StepLength = 3;
  auto copy = p->MakeInfoCopy(-1);
  std::vector<std::unique_ptr<TVariableInfo>> copies;
  copies.push_back(std::move(copy));
  EXPECT_EQ(SaveAll(copies), text);
  EXPECT_EQ(static_cast<T2DPlotVarInfo*>(copies[0].get())->StepLength, 10);

  // Numbers other than 0 count as true. A value that cannot be read gives error 1 and leaves the
  // field as it was, which for Constant is true, as the npoints case also shows.
  const struct {
    const char* Statement;
    bool Constant;
    int32_t Err;
  } cases[] = {{"constant=true", true, 0}, {"constant=FALSE", false, 0}, {"constant=0", false, 0},
               {"constant=2", true, 0},    {"constant=yes", true, 1},   {"npoints=x", true, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    auto one = ReadAll(std::string("with grvar; type=curve2dplot; ") + c.Statement + ";\n", &err);
    EXPECT_EQ(err, c.Err);
    // Error 1 does not discard the record: the variable is still returned.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(static_cast<T2DPlotVarInfo*>(one[0].get())->Constant, c.Constant);
  }
}

// The written list cut at every length, or with any one line left out, is
// read without harm: whatever was read writes and evaluates.
TEST_F(OprListTest, DamagedTextsReadWithoutHarm) {
  std::vector<std::string> texts;
  // Prefixes of 0, 3, 6 and so on characters.
  for (size_t n = 0; n < ExpressionText.size(); n += 3) texts.push_back(ExpressionText.substr(0, n));
  // Drops one line at a time together with its line end. The text must finish with a line end:
  // otherwise find would give npos, and at would wrap round to 0 and never finish.
  for (size_t at = 0; at < ExpressionText.size();) {
    const size_t end = ExpressionText.find('\n', at);
    texts.push_back(ExpressionText.substr(0, at) + ExpressionText.substr(end + 1));
    at = end + 1;
  }
  for (const std::string& t : texts) {
    int32_t err = 0;
    // The error code is not checked, since some of the damaged texts may still be well formed.
    auto items = ReadAll(t, &err);
    for (const auto& v : items) {
      SaveAll(items);
      if (auto* e = dynamic_cast<TSymbolVarInfo*>(v.get()); e && e->OprList()) {
        Value(*e->OprList(), 1);
        e->OprList()->FullCopy();
        TSingleArray x, y;
        e->OprList()->GetResultArray(x, y);
      }
    }
  }
  // Nothing is compared. The test passes if reading, saving, copying and evaluating finish without
  // a crash or an exception.
  SUCCEED();
}

}  // namespace
