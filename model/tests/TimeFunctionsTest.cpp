/*
 * Tests the time functions of an element: saving and reading back, evaluation, checks, the
 * integration of velocity curves and the loading of data files. A function reaches the identifiers
 * and the folder of its model through its owner element, so the model must outlive both. Its
 * settings are kept as texts, and RefreshNumeric turns delay, initial value and file factor into
 * the numbers that evaluation uses. For a velocity curve the order is SetStartValue, then trial
 * calls of ValueForSolver, then AcceptStep for each finished step. The file tests add a temporary
 * folder that serves as the model's path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/elements/BasicElement.h"
#include "model/elements/Identifiers.h"
#include "model/elements/TimeFunctions.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;

namespace {

std::vector<std::string> Saved(TTimeFunction& F) {
  TStringList lines;
  F.Save(lines);
  std::vector<std::string> r;
  for (int i = 0; i < lines.Count(); ++i) r.push_back(lines[i]);
  return r;
}

// Puts the saved lines back into one text with CR LF endings, the form that is handed to
// ReadFromString.
std::string Joined(const std::vector<std::string>& Lines) {
  std::string s;
  for (const auto& l : Lines) s += l + "\r\n";
  return s;
}

std::vector<std::string> Items(const TStringList& L) {
  std::vector<std::string> r;
  for (int i = 0; i < L.Count(); ++i) r.push_back(L[i]);
  return r;
}

// The model is declared before the owner because the owner is built from its address; it is also
// destroyed after it. The identifier amp has the value 3, on which the numbers in the tests rest.
class TimeFunctions : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    model.IdentifierList->AddIdentifier("amp", 3, true, posLast, "");
    model.IdentifierList->RefreshNumeric();
  }
  TZQCustomObject model;
  TBasicElement owner{&model};
};

TEST_F(TimeFunctions, EveryKindRoundTripsByteForByte) {
  // The position in this list must equal the number of the kind, which the loop asserts. The first
  // entry sets no kind, so it also shows that a new function is an expression.
  std::vector<std::function<void(TTimeFunction&)>> setups = {
      [](TTimeFunction& f) { f.sExpression = "amp*sin(2*t)"; },
      [](TTimeFunction& f) {
        f.SetTimeFunctionType(tfExternal);
        f.sExternal = "drive_1";
      },
      [](TTimeFunction& f) {
        f.SetTimeFunctionType(tfSchedule);
        // Choosing the schedule kind brings a default row with it, so the lists are emptied before
        // the test's own rows go in.
        f.SheduleT.Clear();
        f.SheduleFunction.Clear();
        // The expression "max(t, 1)" contains a comma; it survives the round trip because rows are
        // saved with '#' as the separator.
        for (auto [T, fn] : {std::pair{"0.5", "t*t"}, {"amp", "max(t, 1)"}, {"10", "2"}}) {
          f.SheduleT.Add(T);
          f.SheduleFunction.Add(fn);
        }
      },
      [](TTimeFunction& f) {
        f.SetTimeFunctionType(tfFile);
        f.sFileName = "lift.txt";
        f.FileFactor = "amp/2";
      },
      [](TTimeFunction& f) {
        f.SetTimeFunctionType(tfCurve);
        // A fatal assertion inside a lambda leaves just the lambda; the loop below would carry on
        // with the unfinished function.
        ASSERT_TRUE(f.Curve.ReadFromString("0 0\n1 \"amp\"\n2.5 -1\n"));
        f.Periodic = true;
        f.CycleDelayStr = "amp*2";
        f.AsVelocity = true;
        f.InitialValueStr = "-1.5";
      },
      [](TTimeFunction& f) {
        f.SetTimeFunctionType(tfLight);
        f.CadFunction = {"1", "amp", "0.5", "2", "3.14", "-1"};
      },
  };
  for (size_t kind = 0; kind < setups.size(); ++kind) {
    TTimeFunction f(&owner);
    setups[kind](f);
    ASSERT_EQ(f.TimeFunctionType(), int(kind));
    const auto first = Saved(f);
    // The reader starts as a default expression, so its kind and its values must come from the
    // text.
    TTimeFunction g(&owner);
    ASSERT_TRUE(g.ReadFromString(Joined(first))) << Joined(first);
    EXPECT_EQ(g.TimeFunctionType(), int(kind));
    EXPECT_EQ(Saved(g), first) << Joined(first);
    // Fields that do not belong to the current kind are compared as well; they must be equal at
    // their defaults.
    EXPECT_EQ(g.sExpression, f.sExpression);
    EXPECT_EQ(g.sExternal, f.sExternal);
    EXPECT_EQ(g.sFileName, f.sFileName);
    EXPECT_EQ(g.FileFactor, f.FileFactor);
    EXPECT_EQ(g.CadFunction, f.CadFunction);
    EXPECT_EQ(g.Periodic, f.Periodic);
    EXPECT_EQ(g.AsVelocity, f.AsVelocity);
    EXPECT_EQ(g.InitialValueStr, f.InitialValueStr);
    EXPECT_EQ(g.CycleDelayStr, f.CycleDelayStr);
    if (kind == tfSchedule) {
      EXPECT_EQ(Items(g.SheduleT), (std::vector<std::string>{"0.5", "amp", "10"}));
      EXPECT_EQ(Items(g.SheduleFunction), (std::vector<std::string>{"t*t", "max(t, 1)", "2"}));
    }
    if (kind == tfCurve) EXPECT_EQ(g.Curve.Count(), 3);
  }
}

TEST_F(TimeFunctions, SavedLines) {
  TTimeFunction f(&owner);
  f.SetTimeFunctionType(tfSchedule);
  f.Periodic = true;
  // The default schedule is the expression t up to time 1 as first row and 1 at time 2 as the
  // next. The cycle delay is written along with the periodic flag.
  EXPECT_EQ(Saved(f), (std::vector<std::string>{"  functiontype=schedule;", "  periodic=true;", "  cycledelay=0;",
                                                "  function={", "  1# t#", "  2# 1#", "  };"}));
  TTimeFunction l(&owner);
  l.SetTimeFunctionType(tfLight);
  EXPECT_EQ(Saved(l), (std::vector<std::string>{"  functiontype=light;", "  function=0,1,0,0,0,0;"}));
  // The six values are put in order into a + (b)*t + (c)*t*t/2 + (d)*sin((e)*t + f); the default
  // 0,1,0,0,0,0 therefore amounts to t.
  EXPECT_EQ(l.GetCadExpression(), "0+(1)*t+(0)*t*t/2+(0)*sin((0)*t+0)");
  TTimeFunction x(&owner);
  // A number that is no known kind is accepted and saved as "notype" with an empty function.
  x.SetTimeFunctionType(17);
  EXPECT_EQ(Saved(x), (std::vector<std::string>{"  functiontype=notype;", "  function=;"}));
}

TEST_F(TimeFunctions, ReadingKeysAndSchedules) {
  TTimeFunction f(&owner);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("functiontype", "schedule", err));
  // The form of older texts: items separated by ','.
  f.ReadParameter("function", "{1, t, 3, 2*t, 5}", err);
  // The items are taken in pairs of time and expression. The fifth item, 5, has no partner and is
  // dropped.
  EXPECT_EQ(Items(f.SheduleT), (std::vector<std::string>{"1", "3"}));
  EXPECT_EQ(Items(f.SheduleFunction), (std::vector<std::string>{"t", "2*t"}));
  f.ReadParameter("function", "{nothing}", err);
  EXPECT_EQ(f.SheduleT.Count() + f.SheduleFunction.Count(), 0) << "a value without separators";
  // A '#' row may hold commas in its expression.
  f.ReadParameter("function", "{ 1# max(t, 2)# }", err);
  // Once a '#' is present it separates the items, so the comma within max stays part of the
  // expression.
  EXPECT_EQ(Items(f.SheduleFunction), (std::vector<std::string>{"max(t, 2)"}));

  f.ReadParameter("functiontype", "light", err);
  // Exactly six values are needed. Five or seven leave the coefficients as they were, here the
  // defaults.
  for (const char* bad : {"1,2,3,4,5", "1,2,3,4,5,6,7"}) {
    f.ReadParameter("function", bad, err);
    EXPECT_EQ(f.GetCadExpression(), "0+(1)*t+(0)*t*t/2+(0)*sin((0)*t+0)") << bad;
  }
  f.ReadParameter("function", "1,2,3,4,5,6", err);
  EXPECT_EQ(f.CadFunction[5], "6");

  f.ReadParameter("functiontype", "file", err);
  f.ReadParameter("factor", "2", err);
  // Setting the kind again is no change and resets nothing; the move to a curve below puts the
  // factor back to "1".
  f.SetTimeFunctionType(tfFile);
  EXPECT_EQ(f.FileFactor, "2") << "the same kind keeps the factor";
  f.SetTimeFunctionType(tfCurve);
  EXPECT_EQ(f.FileFactor, "1");

  // An unknown key is refused by the return value; the error code stays 0, as checked below.
  EXPECT_FALSE(f.ReadParameter("speed", "1", err));
  f.ReadParameter("cycledelay", "-amp", err);
  f.ReadParameter("initialvalue", "amp+1", err);
  EXPECT_EQ(err, 0);
  // The reads above stored texts; the numbers follow from this call. With amp = 3, "-amp" gives a
  // delay of 3 and "amp+1" an initial value of 4.
  f.RefreshNumeric();
  EXPECT_EQ(f.CycleDelay, 3) << "a negative delay text gives a positive delay";
  EXPECT_EQ(f.InitialValue, 4);

  // The two replacements are in the delay and the initial value. The minus sign stays in the text
  // even though the number is positive.
  EXPECT_EQ(f.ReplaceIdentifier("amp", "a2"), 2);
  EXPECT_EQ(f.CycleDelayStr, "-a2");
  TTimeFunction e(&owner);
  e.sExpression = "amp*2";
  // An identifier does not make the expression vary, but the time does, also when written as a
  // capital T: 3 * 2 = 6 at time 2.
  EXPECT_TRUE(e.GetIsConstant());
  e.sExpression = "amp*T";
  EXPECT_FALSE(e.GetIsConstant());
  EXPECT_DOUBLE_EQ(e.Value(2, 0), 6);
}

TEST_F(TimeFunctions, CurveValues) {
  TTimeFunction f(&owner);
  f.SetTimeFunctionType(tfCurve);
  ASSERT_TRUE(f.Curve.ReadFromString("0 1\n2 5\n"));  // y = 1 + 2 t on [0, 2]
  struct Case {
    double t;
    int deriv;
    double value;
  } plain[] = {{1, 0, 3}, {1, 1, 2}, {1, 2, 0}, {3, 0, 5}, {3, 1, 0}, {-1, 0, 1}, {-1, 1, 0}, {1, 3, 0}};
  // Outside [0, 2] the end value is held with a slope of 0: 5 at time 3 and 1 at time -1. A
  // derivative of order 3 gives 0.
  for (const auto& c : plain) EXPECT_NEAR(f.Value(c.t, c.deriv), c.value, 1e-12) << c.t << " " << c.deriv;

  f.Periodic = true;
  f.CycleDelayStr = "0.5";
  f.RefreshNumeric();
  // Time 5 less the delay 0.5 is 4.5; two periods of 2 leave 0.5, and 1 + 2 * 0.5 = 2.
  EXPECT_NEAR(f.Value(0.5 + 4.5, 0), 2, 1e-12) << "two full cycles and a half time unit";
  EXPECT_NEAR(f.Value(0.25, 0), 1, 1e-12) << "before the delay: the value at 0";

  f.AsVelocity = true;
  // An ordinary curve holds its first value during the delay, but a velocity must be 0 there, or
  // the integrated position would drift.
  EXPECT_EQ(f.Value(0.25, 0), 0) << "a velocity curve before its start";

  TTimeFunction z(&owner);
  z.SetTimeFunctionType(tfCurve);
  z.Periodic = true;
  ASSERT_TRUE(z.Curve.ReadFromString("-2 0\n0 4\n"));  // last abscissa 0: no wrapping
  // The last abscissa is the period, and 0 cannot be one. The last piece is then continued with
  // its slope of 2, giving 14 at time 5, whereas the non-periodic curve above holds its end value.
  EXPECT_NEAR(z.Value(5, 0), 4 + 2 * 5, 1e-9);
}

// A velocity curve whose velocity is a closed-form function.
class TClosedFormVelocity : public TTimeFunction {
 public:
  TClosedFormVelocity(TBasicElement* Parent, std::function<double(double)> V, std::function<double(double)> dV)
      : TTimeFunction(Parent), fV(std::move(V)), fdV(std::move(dV)) {
    // These two settings make ValueForSolver integrate. It gets its velocities through the
    // overridden Value, so its error can be compared with an exact integral.
    SetTimeFunctionType(tfCurve);
    AsVelocity = true;
  }
  double Value(double t, int deriv) override { return deriv == 0 ? fV(t) : fdV(t); }

 private:
  std::function<double(double)> fV, fdV;
};

// Runs the solver's sequence with equal steps and returns the position at End. The time is
// computed from the step number, so rounding does not add up over the steps.
double IntegrateTo(TTimeFunction& f, double End, int Steps) {
  f.SetStartValue();
  double x = 0, v, a;
  for (int i = 1; i <= Steps; ++i) {
    const double t = End * i / Steps;
    // From the fourth step on this trial even lies before the last accepted time: 0.7 * 4 = 2.8 is
    // less than 3. Only AcceptStep may move the integration forward.
    f.ValueForSolver(t * 0.7, x, v, a);  // a rejected trial leaves no trace
    f.ValueForSolver(t, x, v, a);
    f.AcceptStep(t);
  }
  return x;
}

// Simpson's rule has a global error of fourth order, so halving the step should divide the error
// by about 16. The bounds 14 and 18 leave room for the higher-order terms.
TEST_F(TimeFunctions, SimpsonIntegrationOfVelocities) {
  struct Case {
    const char* name;
    std::function<double(double)> v, dv, x;
  } cases[] = {
      {"t^4", [](double t) { return t * t * t * t; }, [](double t) { return 4 * t * t * t; },
       [](double t) { return t * t * t * t * t / 5; }},
      {"cos 3t", [](double t) { return std::cos(3 * t); }, [](double t) { return -3 * std::sin(3 * t); },
       [](double t) { return std::sin(3 * t) / 3; }},
      {"exp(t)+t^5", [](double t) { return std::exp(t) + std::pow(t, 5); },
       [](double t) { return std::exp(t) + 5 * std::pow(t, 4); },
       [](double t) { return std::exp(t) - 1 + std::pow(t, 6) / 6; }},
  };
  for (const auto& c : cases) {
    TClosedFormVelocity f(&owner, c.v, c.dv);
    f.InitialValue = 0;
    const double end = 2;
    double previous = 0;
    for (int steps = 8; steps <= 128; steps *= 2) {
      const double error = std::fabs(IntegrateTo(f, end, steps) - c.x(end));
      // The coarsest run has nothing to be compared with; the five step counts from 8 to 128 give
      // four ratios.
      if (previous > 0) {
        EXPECT_GT(previous / error, 14) << c.name << " steps " << steps;
        EXPECT_LT(previous / error, 18) << c.name << " steps " << steps;
      }
      previous = error;
    }
    EXPECT_LT(previous, 1e-6) << c.name;
  }
  // A cubic velocity is integrated exactly; the initial value is the start.
  TClosedFormVelocity cubic(&owner, [](double t) { return t * t * t - t; }, [](double t) { return 3 * t * t - 1; });
  cubic.InitialValue = 1.5;
  // Simpson's rule is exact up to cubics, so three steps suffice. The integral of t^3 - t from 0
  // to 2 is 4 - 2, added to the start of 1.5.
  EXPECT_NEAR(IntegrateTo(cubic, 2, 3), 1.5 + 4 - 2, 1e-12);
}

TEST_F(TimeFunctions, PeriodicVelocityHoldsDuringTheDelay) {
  TTimeFunction f(&owner);
  f.SetTimeFunctionType(tfCurve);
  f.AsVelocity = true;
  f.Periodic = true;
  ASSERT_TRUE(f.Curve.ReadFromString("0 2\n1 2\n"));  // a constant velocity 2, period 1
  f.CycleDelayStr = "0.5";
  f.InitialValueStr = "amp";
  f.RefreshNumeric();
  f.SetStartValue();
  double x, v, a;
  // Time 0.25 lies within the delay of 0.5: the position stays at the initial value amp = 3, with
  // no velocity or acceleration.
  f.ValueForSolver(0.25, x, v, a);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(a, 0);
  // Accepts the end of the delay, so the next step covers 0.5 to 1.0 with the constant velocity 2
  // and adds 1 to the position.
  f.AcceptStep(0.5);
  f.ValueForSolver(1.0, x, v, a);
  EXPECT_NEAR(x, 3 + 2 * 0.5, 1e-12);
  EXPECT_NEAR(v, 2, 1e-12);
}

class TimeFunctionFiles : public TimeFunctions {
 protected:
  void SetUp() override {
    TimeFunctions::SetUp();
    // The process number and the test's name keep tests that run at the same time out of each
    // other's folder, which TearDown deletes with everything in it.
    fDir = std::filesystem::temp_directory_path() /
           ("zq_tf_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(fDir);
    model.fPath = fDir.string();
  }
  void TearDown() override { std::filesystem::remove_all(fDir); }
  // Binary mode keeps the CR LF line ends as given. The temporary stream is closed at the end of
  // the statement, so the file is complete when a test reads it.
  void Write(const std::string& Name, const std::string& Text) { std::ofstream(fDir / Name, std::ios::binary) << Text; }
  std::filesystem::path fDir;
};

TEST_F(TimeFunctionFiles, BadDataFilesAreReportedAndChangeNothing) {
  Write("empty.txt", "");
  Write("words.txt", "time value\r\nzero one\r\nthree four\r\nfive six\r\n");
  Write("short.txt", "0 1\r\n1 2\r\n");
  const std::string expected = base::LocalisedLabel(272) + ": lift - " + base::LocalisedStrings(248);
  // An empty string here would let the comparison pass on a message that says nothing.
  ASSERT_NE(base::LocalisedStrings(248), "");
  // The names stand for a file that does not exist, one without content, one without numbers, one
  // with too few rows, and no name at all. They share one message.
  for (const char* name : {"missing.txt", "empty.txt", "words.txt", "short.txt", ""}) {
    TTimeFunction f(&owner);
    f.SetTimeFunctionType(tfFile);
    f.sFileName = name;
    f.FileFactor = "2";
    // A table is attached beforehand so that a failed load can be seen to leave the pointer alone,
    // along with the saved settings.
    curves::TInterpolationFunction attached;
    f.FileFunction = &attached;
    const auto before = Saved(f);
    TStringList lists;
    f.Verify(lists, "lift", &owner);
    ASSERT_EQ(lists.Count(), 1) << name;
    EXPECT_EQ(lists[0], expected);
    EXPECT_EQ(lists.Objects(0), &owner);
    EXPECT_EQ(f.LoadFileTable(), nullptr) << name;
    EXPECT_EQ(Saved(f), before) << name;
    EXPECT_EQ(f.FileFunction, &attached);
  }
}

TEST_F(TimeFunctionFiles, GoodDataFileGivesTheScaledTable) {
  Write("lift.txt", "header line\r\n0 0\r\n1 1\r\n2 4\r\n3 9\r\n4 16\r\n5 25\r\n");
  TTimeFunction f(&owner);
  f.SetTimeFunctionType(tfFile);
  f.sFileName = "lift.txt";
  f.FileFactor = "amp";
  f.RefreshNumeric();
  EXPECT_EQ(f.nFileFactor, 3);
  TStringList lists;
  f.Verify(lists, "lift", &owner);
  EXPECT_EQ(lists.Count(), 0);
  auto table = f.LoadFileTable();
  ASSERT_NE(table, nullptr);
  double y = 0, dy = 0, ddy = 0;
  // The rows hold t squared and the factor amp is 3, so at 2.5 the value is 18.75 and the slope
  // 15. The header line in front does not disturb the reading.
  table->Compute(2.5, y, dy, ddy, 1);
  EXPECT_NEAR(y, 3 * 2.5 * 2.5, 1e-9) << "a parabola is reproduced by the order-5 table";
  EXPECT_NEAR(dy, 3 * 5.0, 1e-9);
}

// The table a run takes (the simulation loads it through LoadFileTable) is
// the one in the model's own folder: two models in one folder each keep
// theirs under the same name, a copied model folder takes its table along,
// and a model whose file still lies in the folder above reads it there.
TEST_F(TimeFunctionFiles, EachModelRunsWithTheTableInItsOwnFolder) {
  // Loads the table afresh on each call, so a changed path or file takes effect at once. A missing
  // table gives NaN, which fails every EXPECT_NEAR.
  auto valueAt = [](TTimeFunction& F, double T) {
    auto table = F.LoadFileTable();
    if (!table) return std::nan("");
    double y = 0, dy = 0, ddy = 0;
    table->Compute(T, y, dy, ddy, 1);
    return y;
  };
  // Writes seven rows of a straight line through 0, so the value at 2.5 is 2.5 times the slope and
  // tells which file was read.
  auto writeIn = [](const std::filesystem::path& Dir, double Slope) {
    std::filesystem::create_directories(Dir);
    std::ofstream out(Dir / "lift.txt", std::ios::binary);
    out << "t y\r\n";
    for (int k = 0; k <= 6; ++k) out << k << " " << Slope * k << "\r\n";
  };
  TZQCustomObject first, second;
  first.SetName("First");
  second.SetName("Second");
  // Both models have the same path and differ in their names; the folder of a model is its path
  // followed by its name.
  first.fPath = second.fPath = fDir.string();
  writeIn(fDir / "First", 1);
  writeIn(fDir / "Second", 2);
  TBasicElement firstOwner{&first}, secondOwner{&second};
  TTimeFunction f1(&firstOwner), f2(&secondOwner);
  for (TTimeFunction* f : {&f1, &f2}) {
    f->SetTimeFunctionType(tfFile);
    f->sFileName = "lift.txt";
    f->RefreshNumeric();
  }
  EXPECT_NEAR(valueAt(f1, 2.5), 2.5, 1e-9);
  EXPECT_NEAR(valueAt(f2, 2.5), 5.0, 1e-9);
  EXPECT_EQ(f1.GetFullFileName(), (fDir / "First" / "lift.txt").string());

  // The first model's folder copied under another folder.
  const std::filesystem::path elsewhere = fDir / "copy";
  std::filesystem::create_directories(elsewhere);
  std::filesystem::copy(fDir / "First", elsewhere / "First", std::filesystem::copy_options::recursive);
  // With the original gone, a correct value can come only from the copy, which is reached by
  // changing the path alone.
  std::filesystem::remove_all(fDir / "First");
  first.fPath = elsewhere.string();
  EXPECT_NEAR(valueAt(f1, 2.5), 2.5, 1e-9);

  // An older model: its file lies beside its folder, not inside it.
  TZQCustomObject older;
  older.SetName("Older");
  older.fPath = fDir.string();
  // The model's own folder exists but is empty, so the file of slope 3 in the folder above is
  // taken: 3 * 2.5 = 7.5. Verify accepts that place as well.
  std::filesystem::create_directories(fDir / "Older");
  writeIn(fDir, 3);
  TBasicElement olderOwner{&older};
  TTimeFunction f3(&olderOwner);
  f3.SetTimeFunctionType(tfFile);
  f3.sFileName = "lift.txt";
  f3.RefreshNumeric();
  EXPECT_NEAR(valueAt(f3, 2.5), 7.5, 1e-9);
  TStringList lists;
  f3.Verify(lists, "lift", &olderOwner);
  EXPECT_EQ(lists.Count(), 0);
  // A file in the model's own folder is taken before the older place.
  writeIn(fDir / "Older", 4);
  EXPECT_NEAR(valueAt(f3, 2.5), 10.0, 1e-9);
}

TEST_F(TimeFunctions, VerifyOfTheOtherKinds) {
  struct Case {
    int kind;
    std::function<void(TTimeFunction&)> set;
    int lines;
  } cases[] = {
      {tfExpression, [](TTimeFunction& f) { f.sExpression = "  "; }, 1},
      {tfExpression, [](TTimeFunction& f) { f.sExpression = "t"; }, 0},
      {tfExternal, [](TTimeFunction& f) { f.sExternal = ""; }, 1},
      {tfCurve, [](TTimeFunction& f) { f.Curve.ReadFromString("0 1\n"); }, 1},
      {tfCurve, [](TTimeFunction& f) { f.Curve.ReadFromString("0 1\n1 1\n"); }, 0},
      {tfLight, [](TTimeFunction& f) { f.CadFunction = {"", "", "", "", "", ""}; }, 1},
      {tfLight, [](TTimeFunction& f) { f.CadFunction = {"", "", "", "", "", "1"}; }, 0},
      {tfSchedule, [](TTimeFunction& f) { f.SheduleT.Clear(); }, 0},
  };
  // A blank expression counts as empty, a curve needs two points, and one filled coefficient out
  // of six is enough for the light kind. An empty schedule is not reported.
  for (const auto& c : cases) {
    TTimeFunction f(&owner);
    // The kind is set before the values, because a change of kind puts defaults in place and would
    // undo them.
    f.SetTimeFunctionType(c.kind);
    c.set(f);
    TStringList lists;
    f.Verify(lists, "el", nullptr);
    EXPECT_EQ(lists.Count(), c.lines) << c.kind;
  }
}

}  // namespace
