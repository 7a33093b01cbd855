/*
 * Tests the registry of built-in formula functions: its order and descriptions, the values the
 * functions compute, how argument texts are verified, split and turned into indices, and when the
 * checks are installed and removed. All tests but the last share a fixture that rebuilds the
 * registry and puts lambdas over a few plain objects behind FunctionServices, so no real model has
 * to be loaded. Formulas run through Eval, which binds variable names to fixture fields, compiles
 * the text into List and evaluates the newest entry. The last test does without the fixture,
 * because it examines the checks that InitZQFunctions itself installs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "platform/rtl/Format.h"

using namespace zq;
using namespace zq::expr;

namespace {

// The registry of a started program, the program's texts and a model of
// named elements behind the function services.
class BuiltinFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // InitZQFunctions keeps a registry that already exists, so the old one has to go first.
    // Otherwise a routine put into a prototype by an earlier test, such as the ExtCompute of dm,
    // would still be there.
    FreeZQFunctions();
    InitZQFunctions();
    AddStepDerivatives();
    CreateGlobalParser();
    Elements = {{"p1", &P1}, {"p2", &P2}, {"base0.origin", &P2}, {"j1", &J1}, {"b1", &B1}};
    FunctionServices.GetElementByFullName = [this](TObject* Object, numerics::TElementType Kind,
                                                   const std::string& Name) -> TObject* {
      // Each lookup has to start from Model, whether the object was handed to Verify or came from
      // CurrentModelObject below.
      EXPECT_EQ(Object, &Model);
      auto it = Elements.find(Name);
      if (it == Elements.end()) return nullptr;
      TObject* e = it->second;
      // The kind must match as well as the name: j1 asked for as a point gives null, which is why
      // dx refuses it further down.
      const bool isPoint = e == &P1 || e == &P2;
      if (Kind == numerics::etPoint && isPoint) return e;
      if (Kind == numerics::etJoint && e == &J1) return e;
      if (Kind == numerics::etBody && e == &B1) return e;
      return nullptr;
    };
    // The indices have gaps, so a number in a compiled argument text tells which object was found.
    // Anything unknown, null included, gives -1.
    FunctionServices.IndexOfElement = [this](TObject*, numerics::TElementType, TObject* e) {
      return e == &P1 ? 0 : e == &P2 ? 1 : e == &J1 ? 4 : e == &B1 ? 7 : -1;
    };
    FunctionServices.CurrentModelObject = [this] { return &Model; };
    // The value carries the index the inertia name was resolved to: m gives 100, ix 101 and cz
    // 109.
    FunctionServices.BodyNumericInertia = [this](TObject* e, int Index, double& Value) {
      if (e != &B1) return false;
      Value = 100 + Index;
      return true;
    };
    // Has to follow InitZQFunctions, which installs a VerifyExpression of its own. This one
    // replaces the real check with a log entry of text, kind number and Show flag, as in "x|10+",
    // and refuses a text that contains a question mark.
    FunctionServices.VerifyExpression = [this](const std::string& Text, base::TExpressionType Kind, TObject*,
                                               bool Show) {
      Checked.push_back(Text + "|" + std::to_string(int(Kind)) + (Show ? "+" : "-"));
      return Text.find('?') == std::string::npos;
    };
  }
  // The services hold lambdas that capture this fixture, so they are dropped before it dies. A
  // later call through them would otherwise reach a destroyed object.
  void TearDown() override {
    FunctionServices = TFunctionServices{};
    GlobalParser->Clear();
    FreeZQFunctions();
  }

  // Variables are bound by address, so a compiled formula reads x and v as they stand at
  // evaluation. The parser is cleared again once the formula is compiled, because the compiled
  // entry no longer needs the names. Earlier formulas stay in List and can be evaluated again by
  // their index.
  double Eval(const std::string& Formula) {
    GlobalParser->Clear();
    GlobalParser->AddVariable("x", &x);
    GlobalParser->AddVariable("v", &v);
    List.AddFormula(Formula);
    GlobalParser->Clear();
    return List.GetEvaluate(List.Count() - 1);
  }

  // Bare objects are enough, since the lambdas above compare nothing but their addresses.
  TObject Model, P1, P2, J1, B1;
  std::map<std::string, TObject*> Elements;
  std::vector<std::string> Checked;
  TEvaluatorList List;
  double x = 0, v = 0;
};

}  // namespace

// Compares keywords by position, so a function inserted in the middle of the registry fails here
// just as a missing one does.
TEST_F(BuiltinFunctions, RegistryHoldsEveryFunctionInOrder) {
  const std::vector<std::string> keywords = {
      "coordinate", "dm",    "dx",     "dy",     "dz",    "vm",     "vx",     "vy",     "vz",      "vr",
      "ax",         "ay",    "az",     "angle",  "yaw",   "roll",   "pitch",  "theta",  "psi",     "phi",
      "incang",     "wm",    "wx",     "wy",     "wz",    "accm",   "accx",   "accy",   "accz",    "wdtm",
      "wdtx",       "wdty",  "wdtz",   "impact", "integral", "step", "if",    "min",    "max",     "arctan2",
      "akispl",     "aryval", "dif1",  "dif",    "varval", "gforce", "joint", "bodyinertia", "dstep", "ddstep"};
  ASSERT_EQ(BuiltinFunctionList->Count(), 50);
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(BuiltinFunctionList->Strings(i), keywords[size_t(i)]) << i;
    EXPECT_EQ(BuiltinFunctionList->Objects(i)->Name, keywords[size_t(i)]) << i;
    // There is one argument type for each argument a call may have, optional ones included.
    EXPECT_EQ(int(BuiltinFunctionList->Objects(i)->ArgTypes.size()), BuiltinFunctionList->Objects(i)->NArgMax);
  }
  // Two keywords can be served by one type: dstep passes as a TZQStep and max as a TZQMin.
  EXPECT_TRUE(FindBuiltinFunction("dstep")->Is<TZQStep>());
  EXPECT_TRUE(FindBuiltinFunction("max")->Is<TZQMin>());
  EXPECT_TRUE(FindBuiltinFunction("wdtx")->Is<TMarkerFunction>());
  // A second start-up keeps the registry as it is.
  InitZQFunctions();
  EXPECT_EQ(BuiltinFunctionList->Count(), 50);
}

// RealArgs counts the arguments that are expressions or numbers, not element or inertia names. Of
// the 3 arguments of coordinate the first names an element, which leaves 2, while bodyinertia has
// none.
TEST_F(BuiltinFunctions, CallDescriptionsAndFlags) {
  struct Case {
    const char* Name;
    int ArgMin, ArgMax, RealArgs;
    bool CanTime, CanForce, CanDisplay, AngleVar, IsConstant, Var, StdList;
  };
  const Case cases[] = {
      {"coordinate", 3, 3, 2, false, true, true, false, false, true, false},
      {"dm", 1, 2, 0, false, true, true, false, false, true, false},
      {"vx", 1, 4, 0, false, true, true, false, false, true, false},
      {"angle", 3, 4, 2, false, true, true, true, false, true, false},
      {"yaw", 1, 2, 0, false, true, true, true, false, true, false},
      {"incang", 3, 3, 0, false, true, true, false, false, true, false},
      {"accm", 1, 2, 0, false, false, true, false, false, true, false},
      {"wdtz", 1, 3, 0, false, false, true, false, false, true, false},
      {"impact", 7, 7, 7, false, true, true, false, false, true, false},
      {"integral", 1, 1, 1, false, true, true, false, false, false, false},
      {"step", 5, 5, 5, true, true, true, false, false, false, true},
      {"if", 4, 4, 4, true, true, true, false, false, false, true},
      {"max", 2, 2, 2, true, true, true, false, false, false, true},
      {"arctan2", 2, 2, 2, false, true, true, false, false, false, true},
      {"akispl", 3, 4, 4, false, true, false, false, false, false, false},
      {"aryval", 2, 2, 2, false, true, false, false, false, false, false},
      {"dif1", 1, 1, 1, false, true, false, false, false, false, false},
      {"gforce", 4, 4, 4, false, true, true, false, false, false, false},
      {"bodyinertia", 2, 2, 0, false, true, true, false, true, false, true},
      {"ddstep", 5, 5, 5, true, true, true, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TZQCustomFunction* f = FindBuiltinFunction(c.Name);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->nArgMin, c.ArgMin);
    EXPECT_EQ(f->NArgMax, c.ArgMax);
    EXPECT_EQ(f->NRealArgs(), c.RealArgs);
    EXPECT_EQ(f->CanTime, c.CanTime);
    EXPECT_EQ(f->CanForce, c.CanForce);
    EXPECT_EQ(f->CanDisplay, c.CanDisplay);
    EXPECT_EQ(f->AngleVar, c.AngleVar);
    EXPECT_EQ(f->IsConstant, c.IsConstant);
    EXPECT_EQ(f->VarFunction(), c.Var);
    EXPECT_EQ(f->IncludeInStdList(), c.StdList);
  }
  // Arguments beyond the required minimum stand in square brackets. Those of akispl have no names,
  // so its template shows blanks, with brackets around the optional fourth.
  EXPECT_EQ(FindBuiltinFunction("dx")->FunctionTemplate(), "dx( _to_point , [_from_point] , [_SC_component] )");
  EXPECT_EQ(FindBuiltinFunction("step")->FunctionTemplate(), "step( _x , _x0 , _h0 , _x1 , _h1 )");
  EXPECT_EQ(FindBuiltinFunction("akispl")->FunctionTemplate(), "akispl(  ,  ,  , [] )");
  EXPECT_EQ(FindBuiltinFunction("angle")->FunctionTemplate(),
            "angle( _to_SC , _angle_type , _index , [_from_SC] )");
}

TEST_F(BuiltinFunctions, ValuesOfTheFunctionsOfRealArguments) {
  x = 0.25;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* Formula;
    double Value;
  };
  // For the step derivatives a = (x - x0) / (x1 - x0) = 0.125. The expected values are derivatives
  // by a: 12 (a - a^2) = 1.3125 for dstep and 12 (1 - 2a) = 9 for ddstep. Outside the ramp, at x =
  // 5, dstep is 0.
  const Case cases[] = {
      {"if(-1,10,20,30)", 10},
      {"if(0,10,20,30)", 20},
      {"if(x,10,20,30)", 30},
      {"min(1,3)", 1},
      {"max(1,3)", 3},
      {"min(2,2)+max(2,2)", 4},
      {"min(x,-x)", -0.25},
      {"arctan2(1,-1)", 3 * M_PI / 4},
      {"arctan2(0,-1)", M_PI},
      {"arctan2(-1,0)", -M_PI / 2},
      // 0.25 of the way from 0 to 2: 1 + 2 * a^2 (3 - 2a) with a = 0.125
      {"step(x,0,1,2,3)", 1 + 2 * 0.015625 * 2.75},
      {"step(x,1,5,1,7)", 5},   // at x0 = x1 the step is h0 up to x0
      {"step(3,1,5,1,7)", 7},   // and h1 beyond
      {"dstep(x,0,1,2,3)", 6 * 2 * (0.125 - 0.015625)},
      {"ddstep(x,0,1,2,3)", 6 * 2 * (1 - 0.25)},
      {"dstep(5,0,1,2,3)", 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(Eval(c.Formula), c.Value, 1e-14) << c.Formula;

  // Spans of this array stand in for argument lists of various lengths. One that is too short for
  // the function must give 0 instead of being read past its end.
  const double args[4] = {nan, 1, 2, 3};
  EXPECT_EQ(TZQIf().Compute(args, {}), 3);  // a condition that is no number counts as greater
  EXPECT_EQ(TZQIf().Compute(std::span(args, 3), {}), 0);
  EXPECT_EQ(TZQStep().Compute(std::span(args + 1, 3), {}), 0);
  EXPECT_EQ(TZQMin().Compute(std::span(args + 1, 3), {}), 0);
  EXPECT_EQ(TZQArctan2().Compute(std::span(args + 1, 1), {}), 0);
  // Functions without a computation fail when evaluated; the list then gives 0.
  EXPECT_THROW(TZQAkiSpl().Compute({}, {}), EAbstractError);
  // The failure voids the whole formula: the result is 0, not the 5 that the rest would give.
  EXPECT_EQ(Eval("integral(1)+5"), 0);
}

// F = c (l0 - x)^e - damping * v, where the damping rises as a cubic step from
// 0 at l0 to c_damp at l0 - dx_damp and stays there; never below 0.
TEST_F(BuiltinFunctions, ImpactFollowsItsClosedForm) {
  const double l0 = 1, c = 2000, cd = 30, d = 0.1;
  auto damping = [&](double xx) {
    if (xx <= l0 - d) return cd;
    // Halfway down the ramp, at xx = 0.95, s is 0.5 and the damping 30 * 0.25 * 2 = 15. With e = 1
    // and v = -3 the force is then 2000 * 0.05 + 15 * 3 = 145.
    const double s = (l0 - xx) / d;  // 1 at the start of the ramp, 0 at l0
    return cd * s * s * (3 - 2 * s);
  };
  for (double e : {1.0, 1.5, 2.2}) {
    for (double xx : {1.2, 1.0, 0.99, 0.95, 0.9, 0.5, -1.0}) {
      // The speed of 1e9 makes the damping term far larger than the elastic one, so the sum turns
      // negative and the lower limit of 0 is exercised.
      for (double vv : {0.0, -3.0, 0.7, 1e9}) {
        double expected = 0;
        // The logarithm needs l0 - xx above 0, so the formula is used in contact only; at xx = l0
        // and beyond the expected force stays 0.
        if (xx < l0) expected = std::max(0.0, c * std::exp(e * std::log(l0 - xx)) - damping(xx) * vv);
        const double got = ImpactValue(xx, vv, l0, c, e, cd, d);
        // The tolerance is relative for large forces and falls back to an absolute 1e-9 where the
        // expected force is 0.
        EXPECT_NEAR(got, expected, 1e-9 * (1 + std::fabs(expected))) << e << " " << xx << " " << vv;
        EXPECT_GE(got, 0);
        // The same through a compiled call with its arguments as expressions.
        x = xx;
        v = vv;
        // std::to_string writes six decimals, which is enough for the exponents 1, 1.5 and 2.2.
        // The argument 2-1 makes l0 an expression that has to be evaluated.
        if (vv < 1e9)
          EXPECT_NEAR(Eval("impact(x, v, 2-1, 2000, " + std::to_string(e) + ", 30, 0.1)"), expected,
                      1e-9 * (1 + std::fabs(expected)));
      }
    }
  }
  // Exponent 1 is the linear law: v = 0 gives c (l0 - x).
  EXPECT_DOUBLE_EQ(ImpactValue(0.7, 0, 1, 2000, 1, 30, 0.1), 2000 * (1 - 0.7));
}

TEST_F(BuiltinFunctions, EveryCallSiteOwnsItsState) {
  // The inertia name of each call is its own, though both compile from the
  // one prototype in the registry.
  EXPECT_EQ(Eval("bodyinertia(m, b1) + 1000*bodyinertia(IX, b1)"), 100 + 1000 * 101);
  // Compiling this second formula must not disturb the first, which is evaluated again on the next
  // line and still has to give 101100.
  EXPECT_EQ(Eval("bodyinertia(cz, b1)"), 109);
  EXPECT_EQ(List.GetEvaluate(0), 100 + 1000 * 101);
  EXPECT_EQ(Eval("bodyinertia(mass, b1)"), 0);  // not a standard name
  EXPECT_EQ(Eval("bodyinertia(m, nobody)"), 0);
  // Routines installed in the prototype are carried by every copy.
  auto* dm = static_cast<TZQDistanceM*>(FindBuiltinFunction("dm"));
  EXPECT_EQ(Eval("dm(p1, p2)"), 0);  // no routine yet
  // Static, so that the lambda can record its arguments without capturing anything.
  static TObject* seen[2];
  dm->ExtCompute = [](TObject* a, TObject* b) {
    seen[0] = a;
    seen[1] = b;
    return 4.5;
  };
  // The point left out reaches the routine as null, which the routine itself has to deal with.
  EXPECT_EQ(Eval("dm(p1)"), 4.5);
  EXPECT_EQ(seen[0], &P1);
  EXPECT_EQ(seen[1], nullptr);
  EXPECT_EQ(Eval("dm(\"p1\", p2)"), 4.5);
  EXPECT_EQ(seen[1], &P2);
  auto* angle = static_cast<TZQGeneralAngle*>(FindBuiltinFunction("angle"));
  // The result packs both integers into one number, the sequence in the tens and the index in the
  // units. 2.5 and 1.5 both round to 2 and give 22; 3.5 rounds to 4 and 0.4 to 0, which gives 40.
  angle->ExtCompute = [](TObject*, TObject*, int Sequence, int k) { return double(10 * Sequence + k); };
  SuppressAngleContinuity = true;  // raw values, not kept near the last one
  EXPECT_EQ(Eval("angle(p1, 2.5, 1.5, p2)"), 22);  // halves round to even
  EXPECT_EQ(Eval("angle(p1, 3.5, 0.4)"), 40);
  // The switch is global and outlives the fixture, so it is put back for the tests that follow.
  SuppressAngleContinuity = false;
}

TEST_F(BuiltinFunctions, VerifyChecksCountsAndKinds) {
  // These texts come from the string file loaded in SetUp. The last test builds the same two
  // messages from strings 1460 and 1461, so a changed wording there has to be repeated here.
  const std::string wrongCount = "Wrong number of arguments of the function ";
  const std::string wrongArg = "Wrong argument of the function ";
  struct Case {
    const char* Name;
    const char* Args;
    bool Ok;
    std::string Message;
  };
  // A nil or empty argument passes in an optional place, but nil is refused as the first argument
  // of dx. The message quotes the refused argument as written, blanks included: " 1.5" keeps its
  // leading blank.
  const Case cases[] = {
      {"step", "t,0,0,1", false, wrongCount + "step."},
      {"step", "t,0,0,1,1,2", false, wrongCount + "step."},
      {"step", "t,0,0,1,1", true, ""},
      {"dx", "p1,nil", true, ""},
      {"dx", "p1, NIL ,0", true, ""},
      {"dx", "p1,,p2", true, ""},
      {"dx", "nil", false, wrongArg + "dx: nil"},
      {"dx", "p1,q", false, wrongArg + "dx: q"},
      {"dx", "j1", false, wrongArg + "dx: j1"},
      {"dx", "\"p1\"", true, ""},
      {"coordinate", "j1, 1, 0", true, ""},
      {"coordinate", "j1, 1.5, 0", false, wrongArg + "coordinate:  1.5"},
      {"coordinate", "j1, 1, 0 ", false, wrongArg + "coordinate:  0 "},
      {"coordinate", "p1, 1, 0", false, wrongArg + "coordinate: p1"},
      {"bodyinertia", "IX, b1", true, ""},
      {"bodyinertia", "foo, b1", false, wrongArg + "bodyinertia: foo"},
      {"bodyinertia", "m, b2", false, wrongArg + "bodyinertia:  b2"},
      {"bodyinertia", "m", false, wrongCount + "bodyinertia."},
      {"if", "x?,1,2,3", false, wrongArg + "if: x?"},
      {"akispl", "x,1,2", true, ""},
  };
  for (const Case& c : cases) {
    std::string message = "untouched";
    const bool ok = FindBuiltinFunction(c.Name)->Verify(c.Args, message, &Model);
    EXPECT_EQ(ok, c.Ok) << c.Name << "(" << c.Args << ")";
    if (!c.Ok) EXPECT_EQ(message, c.Message) << c.Name << "(" << c.Args << ")";
  }
  // Expression arguments go to the expression check by their kinds, lower-
  // cased and trimmed; nothing after a bad argument is checked.
  Checked.clear();
  std::string message;
  EXPECT_FALSE(FindBuiltinFunction("step")->Verify(" X ,1,?,3,4", message, &Model));
  // The third argument is refused, so 3 and 4 never reach the log.
  EXPECT_EQ(Checked, (std::vector<std::string>{"x|10+", "1|6+", "?|6+"}));
  Checked.clear();
  EXPECT_TRUE(FindBuiltinFunction("impact")->Verify("x,v,1,2,1.5,3,4", message, &Model));
  EXPECT_EQ(Checked.front(), "x|2+");
  // The quiet form checks constants and the arguments of all kinds against
  // the kind asked, without lower-casing; other kinds pass unchecked.
  Checked.clear();
  EXPECT_TRUE(FindBuiltinFunction("step")->VerifyEx(" X ,1,2,3,4", message, &Model, base::etTimeFunction));
  // The first argument of step accepts all kinds, so it is checked against the kind asked for: 1
  // here, where Verify above used 10. The other four are constants and keep kind 6.
  EXPECT_EQ(Checked, (std::vector<std::string>{"X|1-", "1|6-", "2|6-", "3|6-", "4|6-"}));
  // An unknown point passes in the quiet form, but the name of an inertia is still looked up, so
  // mass is refused on the next line.
  EXPECT_TRUE(FindBuiltinFunction("dx")->VerifyEx("nobody", message, &Model, base::etTimeFunction));
  EXPECT_FALSE(FindBuiltinFunction("bodyinertia")->VerifyEx("mass,b1", message, &Model, base::etTimeFunction));
  EXPECT_EQ(message, wrongArg + "bodyinertia: mass");
  // An empty text counts as no arguments at all, which is below the one that dx requires.
  EXPECT_FALSE(FindBuiltinFunction("dx")->VerifyEx("", message, &Model, base::etTimeFunction));
  EXPECT_EQ(message, wrongCount + "dx.");
}

TEST_F(BuiltinFunctions, RegistryLookups) {
  std::string message;
  // One trailing underscore after the keyword is ignored, two are not, and case matters.
  EXPECT_TRUE(VerifyBuiltinCall("dx_", "p1", message, &Model));
  EXPECT_FALSE(VerifyBuiltinCall("DX", "p1", message, &Model));
  EXPECT_FALSE(VerifyBuiltinCall("nosuch", "p1", message, &Model));
  EXPECT_TRUE(VerifyBuiltinCallEx("step", "t,0,0,1,1", message, &Model, base::etTimeFunction));
  EXPECT_TRUE(IsBuiltinFunctionName("dx_"));
  EXPECT_FALSE(IsBuiltinFunctionName("dx__"));
  EXPECT_FALSE(IsBuiltinFunctionName("DX"));
  EXPECT_TRUE(IsStandardFunctionName("step_"));
  EXPECT_TRUE(IsStandardFunctionName("bodyinertia"));
  // Standard functions are those whose IncludeInStdList is true, which dx's is not.
  EXPECT_FALSE(IsStandardFunctionName("dx"));
  // A temporary entry with a known keyword: Find keeps the first, Get the new.
  TZQCustomFunction* first = FindBuiltinFunction("step");
  // The list accepts a second entry under the same keyword and returns its position, which is
  // later needed to remove it.
  const int added = BuiltinFunctionList->AddObject("step", std::make_unique<TZQStep>());
  EXPECT_EQ(FindBuiltinFunction("step"), first);
  EXPECT_EQ(GetBuiltinFunction("step"), BuiltinFunctionList->Objects(added));
  // A later entry that accepts is enough for the call check.
  BuiltinFunctionList->Objects(added)->nArgMin = 4;
  // Four arguments are too few for the original step, which needs five, so the acceptance can only
  // come from the added entry.
  EXPECT_TRUE(VerifyBuiltinCall("step", "t,0,0,1", message, &Model));
  BuiltinFunctionList->Delete(added);
  EXPECT_EQ(GetBuiltinFunction("step"), first);
}

TEST_F(BuiltinFunctions, ArgumentTexts) {
  // Both the comma and the colon separate, though not inside brackets. Blanks are kept, an empty
  // piece in the middle counts, and the separator at the very end adds no sixth piece.
  auto pieces = SplitFunctionArguments("a, f(b,c) :d,,e,");
  EXPECT_EQ(pieces->Count(), 5);
  EXPECT_EQ(pieces->Strings(0), "a");
  EXPECT_EQ(pieces->Strings(1), " f(b,c) ");
  EXPECT_EQ(pieces->Strings(2), "d");
  EXPECT_EQ(pieces->Strings(3), "");
  EXPECT_EQ(pieces->Strings(4), "e");
  EXPECT_EQ(SplitFunctionArguments("")->Count(), 0);
  // The 2 is the position of the opening bracket, counted from 0. The text up to its matching
  // bracket is returned, and nothing if that bracket is never closed.
  EXPECT_EQ(ExtractCallArguments("dx(p1,f(2))+1", 2), "p1,f(2)");
  EXPECT_EQ(ExtractCallArguments("dx(p1,f(2)+1", 2), "");
  // Element names become the indices given by IndexOfElement, quoted or not, and an unknown name
  // becomes -1. Expressions and inertia names stay as written, and too many arguments give an
  // empty text.
  EXPECT_EQ(FindBuiltinFunction("vx")->ArgToCompile(&Model, "p1,p2,nope,\"p1\""), "0,1,-1,0");
  EXPECT_EQ(FindBuiltinFunction("step")->ArgToCompile(&Model, "t, 0,1,2,3"), "t, 0,1,2,3");
  EXPECT_EQ(FindBuiltinFunction("bodyinertia")->ArgToCompile(&Model, "m,b1"), "m,7");
  EXPECT_EQ(FindBuiltinFunction("dm")->ArgToCompile(&Model, "p1,p2,p1"), "");
}

TEST(BuiltinFunctionChecks, StartUpInstallsTheRegistrysChecksAndShutdownRemovesThem) {
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  // Starts from a removed registry, whatever ran before, so that the checks found after
  // InitZQFunctions must come from that call.
  FreeZQFunctions();
  EXPECT_FALSE(BuiltinCallVerifier);
  EXPECT_FALSE(FunctionServices.VerifyExpression);
  InitZQFunctions();
  ASSERT_TRUE(BuiltinCallVerifier);
  ASSERT_TRUE(FunctionServices.VerifyExpression);
  // The syntax check asks the registry: a standard function with too few
  // arguments, a model function with too many.
  TErrorRecord record;
  EXPECT_FALSE(CheckExpressionSyntax("1+min(1)", record));
  EXPECT_EQ(record.error, ieBuiltinCall);
  EXPECT_EQ(record.ErrorMessage, Format(base::LocalisedStrings(1460), {"min"}));
  // None of a, b, c and d is a known element, yet the message is the one about the count, so the
  // count is tested before the names.
  EXPECT_FALSE(CheckExpressionSyntax("dx(a,b,c,d)", record));
  EXPECT_EQ(record.ErrorMessage, Format(base::LocalisedStrings(1460), {"dx"}));
  EXPECT_TRUE(CheckExpressionSyntax("1+min(1, 2)", record));
  // Expression arguments are verified by their kind, not merely non-blank.
  EXPECT_TRUE(FunctionServices.VerifyExpression("2*t", base::etTimeFunction, nullptr, false));
  // The same text passes or fails by the kind alone: t is accepted in a time function but not in a
  // curve expression.
  EXPECT_FALSE(FunctionServices.VerifyExpression("2*t", base::etCurveExpression, nullptr, false));
  EXPECT_FALSE(FunctionServices.VerifyExpression("2*", base::etAdvancedConst, nullptr, false));
  std::string message;
  // The unfinished 2* is found by the real expression check, here reached through the arguments of
  // a call.
  EXPECT_FALSE(FindBuiltinFunction("step")->VerifyEx("t,0,0,1,2*", message, nullptr, base::etTimeFunction));
  EXPECT_EQ(message, Format(base::LocalisedStrings(1461), {"step", "2*"}));
  FreeZQFunctions();
  EXPECT_FALSE(BuiltinCallVerifier);
  EXPECT_FALSE(FunctionServices.VerifyExpression);
}
