/*
 * Exercises elementary transformations: a TET has a kind and a data object to match, which is read
 * from and saved to text, applied to a frame and, for the driven kinds, evaluated over time. Free
 * and driven data can exist side by side as twins, with one of them active and the other written
 * as a hidden part of the record. Expressions see the identifiers a = 2 and b = 0.25 of the
 * fixture's model. The model time is reached through a global pointer aimed at the fixture's Time,
 * so a test moves time by assigning that field.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ModelVariables.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "expr/ExpressionModel.h"
#include "model/elements/Identifiers.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Each test gets a new model, and the function table and the parser are set up again, since both
// are global. SetUp stops at once if the localised strings cannot be loaded, because several
// checks compare messages with them.
class ElementaryTransformations : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    model::testing::Add(*Model.IdentifierList, "a", "2");
    model::testing::Add(*Model.IdentifierList, "b", "0.25");
    // Time is a member and ends with the fixture, so the old pointer is kept here and restored in
    // TearDown. Without that the global would be left pointing into a destroyed object.
    SavedTime = ModelTimeCell;
    ModelTimeCell = &Time;
  }
  void TearDown() override {
    ModelTimeCell = SavedTime;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }

  // Reads the statements after "with et" into a new ET; the reader's code.
  std::unique_ptr<TET> Read(const std::string& Text, int& Err) {
    auto et = std::make_unique<TET>(&Model);
    // The added "with end;" makes the text end on a header line and not on the last statement of
    // the ET itself.
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string s;
    et->ReadClassParameters(*reader, s);
    Err = reader->Err_Code;
    return et;
  }
  static std::string Saved(TET& Et) {
    TStringList lines;
    Et.Save(lines);
    return Joined(lines);
  }
  // The record as a reader sees it: the header line's statements after
  // "with et".
  static std::string Body(const std::string& Record) {
    // The prefix is cut off just when the record starts with it; any other text, a shorter one
    // included, is returned whole.
    const std::string head = "  with et;";
    return Record.compare(0, head.size(), head) == 0 ? Record.substr(head.size()) : Record;
  }
  std::unique_ptr<TET> New(int Kind) {
    auto et = std::make_unique<TET>(&Model);
    et->SetETType(Kind);
    return et;
  }

  TZQMBSObject Model;
  double Time = 0;
  double* SavedTime = nullptr;
};

TEST_F(ElementaryTransformations, RecordsRoundTripByteForByteForEveryKind) {
  // The texts are compared byte for byte, so the blanks in "enabled = false" or "ez= 1." and
  // number forms such as "3.E1" for 30 are part of what is tested. Between them the records cover
  // all six kinds, a disabled ET, a fixation, both sorts of hidden twin and a schedule.
  const std::string records[] = {
      "  with et; type=tc; ex=a; ey=; ez=0.5-b; \n",
      "  with et; type=rv; enabled = false; ex=0; ey=0; ez= 1.; coord0= 3.E1; \n"
      "with scalarforce; name=\"NoName\"; type=none;\n",
      "  with et; type=tv; ex= 1.; ey=0; ez=0; coord0=-2.5; \n"
      "  fixation = true;\n"
      "with scalarforce; name=\"NoName\"; type=expression;\n"
      "  expression=-100*x-2*v; \n"
      "    with hidden_ett;\n"
      "  functiontype=expression;\n"
      "  function=sin(t);\n",
      "  with et; type=tt; ex=0; ey= 1.; ez=0; coord0=0; \n"
      "  functiontype=expression;\n"
      "  function=a*t;\n"
      "    with hidden_etv;\n"
      "with scalarforce; name=\"NoName\"; type=none;\n",
      "  with et; type=rt; ex=0; ey=0; ez= 1.; coord0=0; \n"
      "  functiontype=schedule;\n"
      "  function={\n"
      "  1# t#\n"
      "  2# 1#\n"
      "  };\n",
      "  with et; type=rc; ex=0; ey= 1.; ez=0; coord0=-9.E1; \n",
  };
  // The first comparison shows that nothing is lost or reformatted on the way through; the second
  // reads the saved text again and shows that it is stable.
  for (const std::string& record : records) {
    int err = -1;
    auto et = Read(Body(record), err);
    EXPECT_EQ(err, 0) << record;
    const std::string once = Saved(*et);
    EXPECT_EQ(once, record);
    auto again = Read(Body(once), err);
    EXPECT_EQ(Saved(*again), once) << record;
  }
  // The kinds, flags and values behind the texts.
  int err = 0;
  auto rv = Read(Body(records[1]), err);
  EXPECT_EQ(rv->ETType(), etRV);
  EXPECT_FALSE(rv->Enabled());
  EXPECT_EQ(rv->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(rv->Coord(), 30);
  EXPECT_TRUE(rv->TvRv()->RotationDOF);
  EXPECT_EQ(Saved(*rv), records[1]) << "a disabled RV: type, enabled, axis and coordinate on the header line";

  auto tv = Read(Body(records[2]), err);
  ASSERT_NE(tv->TvRv(), nullptr);
  EXPECT_TRUE(tv->TvRv()->Fixation());
  EXPECT_EQ(tv->TvRv()->jointForce->ForceType(), sftExpression);
  ASSERT_NE(tv->TvRv()->Twin(), nullptr);
  EXPECT_EQ(tv->TvRv()->Twin()->TimeFunction->sExpression, "sin(t)");
  EXPECT_EQ(tv->TvRv()->Twin()->SimEVector, TVector3(1, 0, 0)) << "the twin takes the axis of its partner";

  auto tt = Read(Body(records[3]), err);
  ASSERT_NE(tt->TtRt(), nullptr);
  ASSERT_NE(tt->TtRt()->Twin(), nullptr);
  EXPECT_EQ(tt->TtRt()->Twin()->SimEVector, TVector3(0, 1, 0));

  auto tc = Read(Body(records[0]), err);
  // The empty component counts as 0, "a" is 2 and "0.5-b" is 0.5 - 0.25 = 0.25.
  EXPECT_EQ(tc->Tc()->NumVector, TVector3(2, 0, 0.25));
}

TEST_F(ElementaryTransformations, ForceListLawsOfDegreesOfFreedomRoundTrip) {
  auto et = New(etRV);
  et->SetAxis(TVector3(0, 0, 1));
  et->TvRv()->jointForce->SetForceType(sftExpression);
  static_cast<TBFrcExpression*>(et->TvRv()->jointForce->Force())->Expression = "-a*x";
  // No entry is added to the list by hand. The one entry found after reading back comes from the
  // change of law, made while an expression was set.
  et->TvRv()->jointForce->SetForceType(sftForceList);
  const std::string text = Saved(*et);
  int err = -1;
  auto back = Read(Body(text), err);
  EXPECT_EQ(err, 0);
  ASSERT_NE(back->TvRv(), nullptr);
  EXPECT_EQ(back->TvRv()->jointForce->ForceType(), sftForceList);
  auto* list = dynamic_cast<TBFrcList*>(back->TvRv()->jointForce->Force());
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->DataList.Count(), 1);
  EXPECT_EQ(Saved(*back), text);
}

TEST_F(ElementaryTransformations, NegatedTranslationsWriteTheirNonEmptyComponentsNegated) {
  auto et = New(etTC);
  et->Tc()->SetEVector(1, "a");
  // A component holding just a blank counts as empty, so no "ey" is written for it at all.
  et->Tc()->SetEVector(2, " ");
  et->Tc()->SetEVector(3, "0.5-b");
  et->NegativizeTc = true;
  const std::string text = Saved(*et);
  // The sign is turned term by term: "0.5-b" becomes "-0.5+b", not a minus before the whole text.
  // Read back, this gives -2 and -0.25.
  EXPECT_EQ(text, "  with et; type=tc; ex=-a; ez=-0.5+b; \n");
  int err = -1;
  auto back = Read(Body(text), err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(back->Tc()->NumVector, TVector3(-2, 0, -0.25));
}

TEST_F(ElementaryTransformations, BadRecordsGiveTheirCodes) {
  int err = -1;
  auto bad = Read(" type=tx; ex=1; ", err);
  EXPECT_EQ(err, 4);
  // The unknown kind leaves the ET without data, so there is nothing to save and Verify has one
  // message to give.
  EXPECT_EQ(bad->ETType(), etNone);
  EXPECT_EQ(Saved(*bad), "") << "an ET without data writes nothing";
  TStringList check;
  bad->Verify(check, "E", bad.get());
  ASSERT_EQ(check.Count(), 1);
  EXPECT_NE(check[0].find(base::LocalisedStrings(239)), std::string::npos);

  // Axis keys before a type key are lost: every type key resets the axis.
  auto lost = Read(" type=rv; ex=0; ey=0; ez=1; type=tv; ", err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(lost->Axis(), TVector3(0.0));
  TStringList zero;
  lost->Verify(zero, "E", lost.get());
  ASSERT_GE(zero.Count(), 1);
  EXPECT_NE(zero[0].find(base::LocalisedStrings(247)), std::string::npos);
  // The value of the type key is read without regard to case, and with the axis behind it the axis
  // is kept.
  auto kept = Read(" type=TV; ex=0; ey=0; ez=1; ", err);
  EXPECT_EQ(kept->Axis(), TVector3(0, 0, 1));

  // A time expression that fails its check is kept with code 12.
  auto broken = Read(" type=tt; ex=1; x(t)=2*t+; ", err);
  EXPECT_EQ(err, 12);
  // The broken text stays in place in spite of the error code, so it is not lost to the user.
  EXPECT_EQ(broken->TtRt()->TimeFunction->sExpression, "2*t+");
  // A malformed function name.
  auto name = Read(" type=rt; functionname=9abc; ", err);
  EXPECT_EQ(err, 14);
  // An unknown key ends the read with code 3.
  auto unknown = Read(" type=rc; colour=red; ", err);
  EXPECT_EQ(err, 3);
  // "canlinear" is read though not written.
  auto lin = Read(" type=rv; ez=1; canlinear=FALSE; ", err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(lin->CanLinear);
}

TEST_F(ElementaryTransformations, NamesFollowKindAxisAndEnabledFlag) {
  auto rv = New(etRV);
  // The axis need not have unit length to get its letter: (0, 0, 2) is still z. With two
  // components set, as in (1, 1, 0), the name has no letter.
  rv->SetAxis(TVector3(0, 0, 2));
  EXPECT_EQ(rv->GetETName(), "RVz");
  EXPECT_EQ(rv->Name(), "RVz");
  rv->SetAxis(TVector3(1, 1, 0));
  EXPECT_EQ(rv->GetETName(), "RV");
  auto tc = New(etTC);
  tc->Tc()->SetEVector(1, "a/2");
  // A disabled ET shows "(-)" behind its name. The letter x comes from the single component that
  // is filled.
  tc->SetEnabled(false);
  EXPECT_EQ(tc->GetETName(), "TCx(-)");
  TET none(&Model);
  EXPECT_EQ(none.GetETName(), base::LocalisedStrings(722));
}

TEST_F(ElementaryTransformations, KindChangesKeepOrReplaceTheData) {
  auto et = New(etTV);
  et->SetAxis(TVector3(0, 1, 0));
  et->TvRv()->jointForce->SetForceType(sftLinear);
  // TV and RV use the same class of data, so the change between them keeps the object with its
  // force law and turns a flag. TT needs another class: the object is replaced, and this pointer
  // must not be used after that.
  TBasicElement* data = et->Data();
  et->SetETType(etRV);
  EXPECT_EQ(et->Data(), data);
  EXPECT_TRUE(et->TvRv()->RotationDOF);
  EXPECT_EQ(et->TvRv()->jointForce->ForceType(), sftLinear);
  et->SetETType(etTT);
  ASSERT_NE(et->TtRt(), nullptr);
  EXPECT_EQ(et->TvRv(), nullptr) << "the law goes with the replaced data";

  auto rv = New(etRV);
  rv->SetAxis(TVector3(0, 0, 1));
  rv->SetCoord(12);
  // Kind, axis and function are set in one go: RV becomes the driven RT. A constant translation
  // has no driven counterpart here and is left as it was.
  rv->ConvertToTimeFunction("2*t");
  EXPECT_EQ(rv->ETType(), etRT);
  EXPECT_EQ(rv->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(rv->TtRt()->TimeFunctionType(), tfExpression);
  EXPECT_EQ(rv->TtRt()->TimeFunction->sExpression, "2*t");
  EXPECT_EQ(rv->Coord(), 0) << "the coordinate is not carried over";
  auto tc = New(etTC);
  tc->ConvertToTimeFunction("t");
  EXPECT_EQ(tc->ETType(), etTC);

  // Copies take kind, data and flags but not the negation of a translation.
  auto src = New(etTC);
  src->Tc()->SetEVector(2, "b");
  src->NegativizeTc = true;
  src->SetEnabled(false);
  src->CanLinear = false;
  TET copy(&Model);
  copy.ElAssign(src.get(), false);
  EXPECT_EQ(copy.ETType(), etTC);
  EXPECT_EQ(copy.Tc()->GetEVector(2), "b");
  EXPECT_FALSE(copy.Enabled());
  EXPECT_FALSE(copy.CanLinear);
  EXPECT_FALSE(copy.NegativizeTc);
}

TEST_F(ElementaryTransformations, RenamingCountsEachTwinOnce) {
  int err = -1;
  // The name "a" stands twice in the function and once in the expression of the hidden twin.
  auto et = Read(" type=rt; ez=1; functiontype=expression; function=a*t+a; \n"
                 "    with hidden_etv;\n"
                 "with scalarforce; type=expression;\n"
                 "  expression=a*x; \n",
                 err);
  ASSERT_EQ(err, 0);
  ASSERT_NE(et->TtRt()->Twin(), nullptr);
  // The count is one for each changed text, not for each occurrence: one for "a*t+a" and one for
  // the twin's "a*x".
  EXPECT_EQ(et->ReplaceIdentifier("a", "q"), 2);
  EXPECT_EQ(et->TtRt()->TimeFunction->sExpression, "q*t+q");
  EXPECT_EQ(et->TtRt()->Twin()->ReplaceIdentifier("q", "r"), 2) << "from the twin's side too";
  // The twins refer to each other, so a renaming that passes to the twin must not come back. The
  // flag has to be down again on both sides when it is over.
  EXPECT_FALSE(et->TtRt()->CircularBreak);
  EXPECT_FALSE(et->TtRt()->Twin()->CircularBreak);

  auto tc = New(etTC);
  tc->Tc()->SetEVector(1, "a+b");
  tc->Tc()->SetEVector(3, "a");
  // Two components change. The numeric vector is worked out again with the new name: "b+b" is 0.5
  // and "b" is 0.25.
  EXPECT_EQ(tc->ReplaceIdentifier("a", "b"), 2);
  EXPECT_EQ(tc->Tc()->NumVector, TVector3(0.5, 0, 0.25));
}

TEST_F(ElementaryTransformations, SwitchingBetweenFreeAndDrivenKeepsBothDataObjects) {
  auto et = New(etRV);
  et->SetAxis(TVector3(0, 0, 1));
  // Kept to show by address that switching there and back returns the same object, not a copy of
  // it.
  TETtvrv* free = et->TvRv();
  free->jointForce->SetForceType(sftLinear);
  static_cast<TBFrcLinear*>(free->jointForce->Force())->cStiff = "100";
  // A first switch makes the driven data, given the CAD function and the axis.
  EXPECT_TRUE(et->SwitchTwin(etRT));
  EXPECT_EQ(et->ETType(), etRT);
  ASSERT_NE(et->TtRt(), nullptr);
  EXPECT_EQ(et->TtRt()->TimeFunctionType(), tfLight);
  EXPECT_EQ(et->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(et->TtRt()->Twin(), free);
  et->TtRt()->TimeFunction->CadFunction[0] = "0.5";
  TStringList lines;
  et->Save(lines);
  EXPECT_NE(lines.Text().find("hidden_etv"), std::string::npos) << "the free data is written as the hidden twin";
  // Back: the same free data with its law; the driven data stays its twin.
  et->SetAxis(TVector3(0, 1, 0));
  // The switch takes place although the result is false. True is returned when the other data had
  // to be created, as in the first switch, so the result does not tell whether the kind changed.
  EXPECT_FALSE(et->SwitchTwin(etRV));
  EXPECT_EQ(et->TvRv(), free);
  EXPECT_TRUE(free->RotationDOF);
  EXPECT_EQ(static_cast<TBFrcLinear*>(free->jointForce->Force())->cStiff, "100");
  EXPECT_EQ(et->Axis(), TVector3(0, 1, 0)) << "the axis goes over to the other data";
  ASSERT_NE(free->Twin(), nullptr);
  EXPECT_EQ(free->Twin()->TimeFunction->CadFunction[0], "0.5");
  // Any other pair of kinds changes nothing.
  EXPECT_FALSE(et->SwitchTwin(etTT));
  EXPECT_EQ(et->ETType(), etRV);
  auto tv = New(etTV);
  EXPECT_TRUE(tv->SwitchTwin(etTT));
  // The twin keeps the free TV data, which is no rotation.
  EXPECT_FALSE(tv->TtRt()->Twin()->RotationDOF);
  auto tc = New(etTC);
  EXPECT_FALSE(tc->SwitchTwin(etTT));
  EXPECT_EQ(tc->ETType(), etTC);
}

// A chain of sixteen ETs composes to the rotations and shifts built with
// Eigen from the same axes, angles and vectors.
TEST_F(ElementaryTransformations, ChainOfSixteenComposesLikeIndependentMatrices) {
  struct TStep {
    int Kind;
    Eigen::Vector3d V;  // axis or translation
    double Coord;       // length, or degrees
  };
  const TStep steps[16] = {
      {etTC, {0.5, -1, 2}, 0},    {etRC, {1, 0, 0}, 30},  {etRC, {0, 1, 0}, -45}, {etRC, {0, 0, 1}, 60},
      {etTC, {0, 0.3, 0}, 0},     {etTV, {1, 0, 0}, 1.5}, {etTV, {0, 2, 0}, -0.5}, {etTV, {0, 0, 1}, 0.25},
      {etRV, {0, 0, 3}, 20},      {etRV, {1, 0, 0}, 110}, {etRV, {1, 1, 1}, -35}, {etTC, {-1, 0, 0.5}, 0},
      {etRC, {0, 1, 1}, 75},      {etTT, {0, 0, 1}, 2},   {etRT, {2, -1, 0}, 15}, {etTC, {0.1, 0.2, 0.3}, 0},
  };
  // The frame starts at the origin with the unit matrix, and each step changes it in place, so the
  // order of the steps decides the result.
  TVector3 r(0.0);
  TMatrix3 M(1.0);
  Eigen::Vector3d er = Eigen::Vector3d::Zero();
  Eigen::Matrix3d eM = Eigen::Matrix3d::Identity();
  for (const TStep& s : steps) {
    auto et = New(s.Kind);
    if (s.Kind == etTC) {
      // std::to_string writes six decimals, so the components in the table must need no more than
      // that to match within 1e-12.
      for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, std::to_string(s.V[i - 1]));
      // A shift is given in the axes reached so far, so it is turned by the rotations of the
      // earlier steps before it is added.
      er += eM * s.V;
    } else {
      // Several axes are not of unit length on purpose. A translation multiplies the axis as it
      // stands, so (0, 2, 0) with -0.5 shifts by -1, while a rotation uses just its direction.
      et->SetAxis(TVector3(s.V[0], s.V[1], s.V[2]));
      et->SetCoord(s.Coord);
      if (s.Kind == etTV || s.Kind == etTT)
        er += eM * (s.V * s.Coord);
      else
        eM = eM * Eigen::AngleAxisd(s.Coord * M_PI / 180, s.V.normalized()).toRotationMatrix();
    }
    et->ApplyToFrame(r, M);
  }
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(r[i], er[i - 1], 1e-12);
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(M[i][j], eM(i - 1, j - 1), 1e-12);
  }
  TET none(&Model);
  const TVector3 before = r;
  // An ET without a kind leaves the frame as it is.
  none.ApplyToFrame(r, M);
  EXPECT_EQ(r, before);
}

// ---------------------------------------------------------------- driven coordinates

TEST_F(ElementaryTransformations, DrivenCoordinatesCompileOnceAndCachePerTime) {
  auto et = New(etTT);
  TETttrt* d = et->TtRt();
  // With a = 2 this is 2t^3, so the speed is 6t^2 and the acceleration 12t.
  d->TimeFunction->sExpression = "a*t*t*t";
  double x, v, a;
  for (int step = 0; step <= 10; ++step) {
    Time = 0.1 * step;
    d->ValueForSolver(Time, x, v, a);
    EXPECT_NEAR(x, 2 * Time * Time * Time, 1e-12);
    EXPECT_NEAR(v, 6 * Time * Time, 1e-12);
    EXPECT_NEAR(a, 12 * Time, 1e-12);
  }
  EXPECT_EQ(d->CompileCount(), 1) << "one compile for the whole run";
  // The derivatives come from formulas and not from differences, which is why 1e-12 can be asked
  // of all three values.
  EXPECT_FALSE(d->Compiled->FiniteDiff);

  // The same time again returns the cached triple even when the model time
  // moved on; t = 0 is always computed anew.
  Time = 0.5;
  // The loop ended at t = 1, so the triple for 1 is still stored and x is 2. An evaluation at the
  // model time 0.5 would give 0.25.
  d->ValueForSolver(1.0, x, v, a);
  EXPECT_NEAR(x, 2.0, 1e-12);
  Time = 0.5;
  d->ValueForSolver(0, x, v, a);
  EXPECT_NEAR(x, 0.25, 1e-12) << "evaluated at the model time";
  Time = 1.0;
  d->ValueForSolver(0, x, v, a);
  EXPECT_NEAR(x, 2.0, 1e-12) << "t = 0 recomputes every time";
  EXPECT_EQ(d->CompileCount(), 1);
}

TEST_F(ElementaryTransformations, ChangedTimeFunctionsAndNewRunsCompileAgain) {
  auto et = New(etRT);
  TETttrt* d = et->TtRt();
  d->TimeFunction->sExpression = "t";
  double x, v, a;
  Time = 2;
  d->ValueForSolver(Time, x, v, a);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(d->CompileCount(), 1);

  // A direct edit of the expression.
  d->TimeFunction->sExpression = "3*t";
  d->ValueForSolver(Time, x, v, a);
  // Time has not changed since the last call, so the change of text has to drop the cached triple
  // as well as the compiled formulas.
  EXPECT_EQ(x, 6) << "the new text, not the cached value of the old one";
  EXPECT_EQ(v, 3);
  EXPECT_EQ(d->CompileCount(), 2);
  // Only letter case differs: NewSOfT keeps the compiled formulas.
  d->SetNewSOfT("3*T");
  Time = 3;
  d->ValueForSolver(Time, x, v, a);
  EXPECT_EQ(d->CompileCount(), 2);

  // The "light" kind compiles its composed expression; a coefficient edit
  // compiles again.
  d->SetTimeFunctionType(tfLight);
  // The first three coefficients give 1 + 2t + 4t^2/2, so at t = 1 the value is 5, the speed 6 and
  // the acceleration 4. The next two add sin(2t), whose second derivative is -4 sin(2t).
  d->TimeFunction->CadFunction = {"1", "2", "4", "0", "0", "0"};
  Time = 1;
  d->ValueForSolver(Time, x, v, a);
  EXPECT_EQ(x, 1 + 2 + 2);
  EXPECT_EQ(v, 2 + 4);
  EXPECT_EQ(a, 4);
  d->TimeFunction->CadFunction[3] = "1";
  d->TimeFunction->CadFunction[4] = "2";
  d->ValueForSolver(Time, x, v, a);
  EXPECT_NEAR(x, 5 + std::sin(2.0), 1e-12);
  EXPECT_NEAR(a, 4 - 4 * std::sin(2.0), 1e-12);
  // From here on compiles are counted relative to this number.
  const int compiles = d->CompileCount();

  // A schedule: segment i while t < its end time, the last segment beyond.
  d->SetTimeFunctionType(tfSchedule);
  d->TimeFunction->SheduleT.Clear();
  d->TimeFunction->SheduleFunction.Clear();
  for (auto [T, F] : {std::pair{"1", "t"}, std::pair{"2", "10*t*t"}}) {
    d->TimeFunction->SheduleT.Add(T);
    d->TimeFunction->SheduleFunction.Add(F);
  }
  // At t = 1 the first segment is over, since the comparison is strict, and the second gives 10.
  // At t = 5 it gives 10 * 25 = 250, so a segment's function sees the model time and not the time
  // since its own start.
  for (auto [t, expected] : {std::pair{0.5, 0.5}, std::pair{1.0, 10.0}, std::pair{5.0, 250.0}}) {
    Time = t;
    d->ValueForSolver(t, x, v, a);
    EXPECT_NEAR(x, expected, 1e-12) << t;
  }
  // One compile serves all segments and all three times.
  EXPECT_EQ(d->CompileCount(), compiles + 1);
  d->TimeFunction->SheduleFunction[1] = "7";
  Time = 5;
  d->ValueForSolver(5, x, v, a);
  EXPECT_EQ(x, 7) << "a schedule edit compiles again";

  // After a run every driven ET compiles once more on next use.
  const int before = d->CompileCount();
  d->ClearCompiled();
  d->ValueForSolver(5, x, v, a);
  // A second time is evaluated to show that the formulas are compiled once after the clearing and
  // not again for each call.
  d->ValueForSolver(6, x, v, a);
  EXPECT_EQ(d->CompileCount(), before + 1);
}

TEST_F(ElementaryTransformations, FiniteDifferencesRestoreTheModelTime) {
  auto et = New(etTT);
  TETttrt* d = et->TtRt();
  d->TimeFunction->sExpression = "t*t*t";
  Time = 0.7;
  int events = 0;
  std::vector<double> seen;
  // The event is raised once for each evaluation, with the model time already shifted, so
  // identifiers that depend on time can follow. The unshifted time comes last, after both shifted
  // ones.
  d->Compiled->onComputeIdentControl = [&](TObject* Sender) {
    ++events;
    seen.push_back(Time);
    EXPECT_EQ(Sender, &d->Compiled->IdentControlList);
  };
  double x, v, a;
  // ValueForSolver normally prepares the formulas; this test calls the difference routine directly
  // and has to do it first.
  d->InitRapidParserTFunc();
  d->GetTimeDerivByFiniteDiff(0, x, v, a);
  EXPECT_EQ(Time, 0.7);
  EXPECT_EQ(events, 3);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], 0.7 - 1e-5);
  EXPECT_EQ(seen[1], 0.7 + 1e-5);
  EXPECT_EQ(seen[2], 0.7);
  // Central differences of t^3 with h = 1e-5.
  const double h = 1e-5, fm = std::pow(0.7 - h, 3), fp = std::pow(0.7 + h, 3), f0 = std::pow(0.7, 3);
  EXPECT_DOUBLE_EQ(x, f0);
  EXPECT_NEAR(v, (fp - fm) / 2e-5, 1e-9);
  // The second difference is divided by h^2 = 1e-10, which magnifies rounding errors greatly, so
  // its tolerance is far wider than that of the speed.
  EXPECT_NEAR(a, (fm - 2 * f0 + fp) / (h * h), 1e-3);
  EXPECT_NEAR(v, 3 * 0.49, 1e-8);
  EXPECT_NEAR(a, 6 * 0.7, 1e-3);
}

// A model object that offers its variables to the calculator.
class TVariableModel : public TZQCustomObject, public TModelVariableHolder {
 public:
  TModelVariables& ModelVariables() override { return fVariables; }
  expr::TExpressionVariable* FindExpressionVariable(const std::string& Name) override { return fVariables.Find(Name); }
  // Variables are the one kind of element this model can find; a request for any other gives null.
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
    return ElType == numerics::etVariable ? fVariables.Find(Name) : nullptr;
  }
  void Add(const std::string& Name, const std::string& Text) {
    // The variable gets its name and expression before it joins the list, so it can be looked up
    // as soon as it is there.
    auto* v = new TZQVariable(this);
    v->SetName(Name);
    v->SetExpression(Text);
    fVariables.Add(v);
  }

 private:
  TModelVariables fVariables;
};

TEST_F(ElementaryTransformations, ExpressionsOfModelVariablesUseCentralDifferences) {
  TVariableModel model;
  model.Add("w", "t*t*t");
  TET et(&model);
  et.SetETType(etTT);
  TETttrt* d = et.TtRt();
  // The time is hidden inside the variable, so the formula itself shows no t to differentiate.
  // With w = t^3 the value at 0.5 is 2 * 0.125, the speed 6 * 0.25 and the acceleration 12 * 0.5.
  d->TimeFunction->sExpression = "2*w";
  Time = 0.5;
  double x, v, a;
  d->ValueForSolver(Time, x, v, a);
  EXPECT_TRUE(d->Compiled->FiniteDiff);
  // The differences shift the model time for a moment, and it must be back afterwards.
  EXPECT_EQ(Time, 0.5);
  EXPECT_NEAR(x, 2 * 0.125, 1e-12);
  EXPECT_NEAR(v, 6 * 0.25, 1e-8);
  EXPECT_NEAR(a, 12 * 0.5, 1e-3);
}

TEST_F(ElementaryTransformations, ExternalFunctionsAreBoundByName) {
  auto et = New(etTT);
  TETttrt* d = et->TtRt();
  d->SetTimeFunctionType(tfExternal);
  d->TimeFunction->sExternal = "lift";
  d->InitRapidParserTFunc();
  EXPECT_EQ(d->fExternalTimeFunction, nullptr) << "no user library";
  static const TExternalTimeFunction lift = [](int32_t, double t, double& x, double& v, double& a) {
    x = t;
    v = 1;
    a = 0;
  };
  std::string asked;
  TZQCustomObject* top = nullptr;
  ExternalTimeFunctionSource = [&](TZQCustomObject* Top, const std::string& Name) {
    asked = Name;
    top = Top;
    return lift;
  };
  // The formulas were already prepared above without a source. Unless they are cleared, the
  // function would not be looked up again.
  d->ClearCompiled();  // a new run
  double x = -1, v = -1, a = -1;
  d->ValueForSolver(1, x, v, a);
  // The source is a global that captures locals of this test, so it is removed as soon as the call
  // is done.
  ExternalTimeFunctionSource = nullptr;
  EXPECT_EQ(d->fExternalTimeFunction, lift) << "bound when the formulas are first prepared";
  EXPECT_EQ(asked, "lift");
  EXPECT_EQ(top, &Model);
  // The function would have given x = 1. The 0 in place of the -1 set before shows that the stored
  // triple was returned.
  EXPECT_EQ(x, 0) << "the solver's cache is not touched by an external function";
}

TEST_F(ElementaryTransformations, ConstantDrivenCoordinates) {
  auto et = New(etRT);
  TETttrt* d = et->TtRt();
  d->TimeFunction->sExpression = "1.5";
  EXPECT_TRUE(d->IsConstant());
  d->TimeFunction->sExpression = "a*2";
  EXPECT_FALSE(d->IsConstant()) << "identifiers make it constant only in a six-degree-of-freedom joint";
  d->SetTimeFunctionType(tfLight);
  d->TimeFunction->CadFunction = {"1", "0", "0", "0", "0", "0"};
  // Only the first coefficient differs from zero, so the value never changes, yet the "light" kind
  // is not reported as constant.
  EXPECT_FALSE(d->IsConstant());
}

TEST_F(ElementaryTransformations, ConstantRotationsFromMatrices) {
  const Eigen::Matrix3d R = Eigen::AngleAxisd(1.1, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
  TMatrix3 M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M[i][j] = R(i - 1, j - 1);
  // The caller owns the new ET, hence the unique_ptr.
  std::unique_ptr<TET> et(CreateETFromVectors(M, &Model));
  EXPECT_EQ(et->ETType(), etRC);
  TVector3 r(0.0);
  TMatrix3 A(1.0);
  et->ApplyToFrame(r, A);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A[i][j], R(i - 1, j - 1), 1e-12);
  // A half turn keeps its axis.
  const Eigen::Matrix3d H = Eigen::AngleAxisd(M_PI, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix();
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M[i][j] = H(i - 1, j - 1);
  std::unique_ptr<TET> half(CreateETFromVectors(M, &Model));
  // The frame is reset because ApplyToFrame multiplies onto what is there. The position can stay,
  // as a pure rotation does not move it.
  A = TMatrix3(1.0);
  half->ApplyToFrame(r, A);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(A[i][j], H(i - 1, j - 1), 1e-12);
  // SetFromOrientation takes the transpose.
  TETrc rc(&Model);
  // M still holds the half turn, which equals its own transpose, so the angle is 180 degrees by
  // either convention.
  rc.SetFromOrientation(M);
  EXPECT_NEAR(rc.lCoord0, 180, 1e-9);
}

}  // namespace
