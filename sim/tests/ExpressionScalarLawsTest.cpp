// The scalar force laws whose force comes from elsewhere: an expression of
// x and v, the sum of a list of laws, and a user force library with its
// parameters and stored variables.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/ExternalInterface.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/LibraryForce.h"
#include "model/forces/ScalarForce.h"
#include "platform/Dialogs.h"
#include "platform/DynLib.h"
#include "sim/core/MainObject.h"
#include "sim/forcelaws/ExpressionScalarLaws.h"
#include "sim/forcelaws/ScalarForceElement.h"
#include "sim/tests/LawEvaluation.h"

namespace zq::sim::testing {
namespace {

class SourcedLaw : public TLawTest {
 protected:
  void SetUp() override {
    TLawTest::SetUp();
    SavedJacobians = UseJacobians;
  }
  void TearDown() override {
    UseJacobians = SavedJacobians;
    model::FreeExternalLibraryList();
    TLawTest::TearDown();
  }
  bool SavedJacobians = false;
};

// ------------------------------------------------------------- expression

TEST_F(SourcedLaw, ExpressionOfXAndV) {
  model::TBFrcExpression rec(nullptr);
  rec.Expression = "-100*x*x - 3*v";
  TExpressionScalarFrc law(&rec);
  law.SetNumeric();
  EXPECT_TRUE(law.numeric);
  UseJacobians = false;
  TLawOut o = Eval(law, 0.5, 2);
  EXPECT_DOUBLE_EQ(o.F, -25 - 6);
  EXPECT_EQ(o.dx, 0);  // no derivatives without the Jacobians
  EXPECT_EQ(o.dv, 0);
  UseJacobians = true;
  o = Eval(law, 0.5, 2);
  EXPECT_DOUBLE_EQ(o.F, -31);
  // Forward differences with step 1e-5: -200 x - 100 h and -3.
  EXPECT_NEAR(o.dx, -100 - 100 * 1e-5, 1e-6);
  EXPECT_NEAR(o.dv, -3, 1e-6);
  EXPECT_EQ(rec.CurrentX, 0.5);
  EXPECT_EQ(rec.CurrentV, 2);
  EXPECT_TRUE(law.ElementDependsOnIdentifier("x"));
  EXPECT_FALSE(law.ElementDependsOnIdentifier("k"));
  // A law of an unexpected record gives 0.
  model::TBFrcLinear other(nullptr);
  TExpressionScalarFrc none(&other);
  EXPECT_EQ(Eval(none, 1, 1).F, 0);
}

// ------------------------------------------------------------------- list

// A list record of the given kinds, with parameters set per kind.
std::unique_ptr<model::TBFrcList> ListOf(const std::vector<model::TScalarForceType>& Kinds) {
  auto list = std::make_unique<model::TBFrcList>(nullptr);
  for (model::TScalarForceType k : Kinds) {
    auto* item = new model::TBFrcSingle(list.get());
    item->SingleForce->SetForceType(k);
    list->DataList.Add(item);
  }
  return list;
}

TEST_F(SourcedLaw, ListSumsItsMembers) {
  auto rec = ListOf({model::sftLinear, model::sftImpact});
  auto* lin = static_cast<model::TBFrcLinear*>(rec->DataList[0]->SingleForce->Force());
  lin->cStiff = "100";
  lin->cDiss = "2";
  lin->x0 = "1";
  auto* imp = static_cast<model::TBFrcImpact*>(rec->DataList[1]->SingleForce->Force());
  imp->L0 = "0.5";
  imp->cStiff = "1000";
  imp->cDiss = "10";
  imp->dLDiss = "0";
  TListScalarFrc law(rec.get());
  ASSERT_EQ(law.MemberCount(), 2);
  TStringList refresh;
  law.LocalAddToRefreshStringList(refresh);
  law.RefreshExpressions(false);
  UseJacobians = true;
  // Linear: -100 (0.4 - 1) - 2 (-1) = 62; impact at depth 0.1 moving in:
  // 1000 * 0.1 + 10 = 110.
  TLawOut o = Eval(law, 0.4, -1);
  EXPECT_NEAR(o.F, 62 + 110, 1e-9);
  EXPECT_NEAR(o.dx, -100 - 1000, 1e-9);
  EXPECT_NEAR(o.dv, -2 - 10, 1e-9);
  UseJacobians = false;
  o = Eval(law, 0.4, -1);
  EXPECT_NEAR(o.F, 172, 1e-9);
  EXPECT_EQ(o.dx, 0);
  EXPECT_EQ(o.dv, 0);
  EXPECT_FALSE(law.IsFrictionForce());
  EXPECT_NEAR(law.compute_sin(0.4, -1, 0, 1, 1), 172, 1e-9);
}

TEST_F(SourcedLaw, ListMakesOneExternalMemberAndCountsFriction) {
  auto rec = ListOf({model::sftExternal, model::sftLinear, model::sftExternal, model::sftFriction});
  TListScalarFrc law(rec.get());
  EXPECT_EQ(law.MemberCount(), 3);
  EXPECT_TRUE(dynamic_cast<TExpressionScalarFrc*>(law.Member(0)));
  EXPECT_TRUE(dynamic_cast<TLinearScalarFrc*>(law.Member(1)));
  EXPECT_TRUE(law.IsFrictionForce());
  auto plain = ListOf({model::sftLinear, model::sftNone});
  EXPECT_FALSE(TListScalarFrc(plain.get()).IsFrictionForce());
  EXPECT_EQ(TListScalarFrc(plain.get()).MemberCount(), 1);
  // The element asks its list law, and hands its members with states to
  // the subsystem.
  auto withState = ListOf({model::sftEPlast, model::sftLinear, model::sftEFriction});
  TSimCustomScalarFrc e;
  e.FrcParent = withState.get();
  e.SetForceType(model::sftForceList);
  EXPECT_TRUE(e.IsFrictionForce());
  std::vector<TObject*> diff;
  e.AddDiffFrc(diff);
  ASSERT_EQ(diff.size(), 2u);
  EXPECT_EQ(diff[0], e.ForceElement->Member(0));
  EXPECT_EQ(diff[1], e.ForceElement->Member(2));
  e.ForceElement->SetindexForce(4);
  EXPECT_EQ(e.ForceElement->Member(1)->indexForce(), 4);
  EXPECT_EQ(e.ForceElement->Member(1)->SimParent(), &e);
}

// ---------------------------------------------------------------- library

struct TCalls {
  int32_t Initialize, Terminate, GetParameters, SetParameters, GetParameterName;
  int32_t GetY, SetStoredVars, SimulationStarts, SimulationStops;
  char Order[16];
};

class LibraryLaw : public SourcedLaw {
 protected:
  // Loads the test library of that name and makes a law over a record of
  // it with the parameters k, d.
  void Make(const std::string& Name, const std::string& Values) {
    Path = std::string(ZQ_EXT_FORCE_LIB_DIR) + "/" + Name + ".so";
    auto* lib = new model::TZQExternalInterface;
    ASSERT_TRUE(lib->LoadZQLibrary(Path));
    model::ExternalLibraryList.Add(lib);
    Probe = std::make_unique<platform::TDynLib>(Path);
    Rec.SetBfrcLibraryType(Name + ".so");
    ASSERT_EQ(Rec.ParameterValues.Count(), 2);
    Rec.ParameterValues.SetText(Values);
    Law = std::make_unique<TLibraryScalarFrc>(&Rec);
    TStringList refresh;
    Law->LocalAddToRefreshStringList(refresh);
    Law->RefreshExpressions(false);
  }
  TCalls& Calls() { return *const_cast<TCalls*>(Probe->Proc<const TCalls* (*)()>("ExtTestCalls")()); }

  std::string Path;
  std::unique_ptr<platform::TDynLib> Probe;
  model::TBFrcLibrary Rec{nullptr};
  std::unique_ptr<TLibraryScalarFrc> Law;
};

TEST_F(LibraryLaw, ForceAndDifferencesFromTheLibrary) {
  Make("ext_force_complete", "400\n3\n");
  ASSERT_EQ(Law->nParameters, (std::vector<double>{400, 3}));
  UseJacobians = true;
  std::memset(Calls().Order, 0, sizeof Calls().Order);
  const int before = Calls().GetY;
  const TLawOut o = Eval(*Law, 0.5, 2);
  EXPECT_DOUBLE_EQ(o.F, -200 - 6);
  EXPECT_NEAR(o.dx, -400, 1e-6);
  EXPECT_NEAR(o.dv, -3, 1e-6);
  EXPECT_EQ(Calls().GetY - before, 3);
  EXPECT_STREQ(Calls().Order, "SYYY");
  UseJacobians = false;
  const TLawOut plain = Eval(*Law, 0.5, 2);
  EXPECT_EQ(plain.dx, 0);
  EXPECT_EQ(Calls().GetY - before, 4);
  // Start and end of a run reach the library.
  const int starts = Calls().SimulationStarts, stops = Calls().SimulationStops;
  Law->OnSimulationStarts();
  Law->OnSimulationEnd();
  EXPECT_EQ(Calls().SimulationStarts, starts + 1);
  EXPECT_EQ(Calls().SimulationStops, stops + 1);
}

// Trial evaluations between accepted steps start from the stored variables
// of the last accepted step, whatever the library did in between.
TEST_F(LibraryLaw, OnlyAcceptedStepsReachTheStoredVariables) {
  Make("ext_force_stored", "400\n0\n");
  ASSERT_EQ(Law->NStoredVars, 1);
  UseJacobians = false;
  Eval(*Law, 1, 0);
  Eval(*Law, 5, 0);  // a rejected trial
  Eval(*Law, 2, 0);
  Law->OnSingleStepEnd();
  EXPECT_EQ(Law->StoredVariables, std::vector<double>{2});
  Eval(*Law, 3, 0);
  Eval(*Law, 7, 0);
  Law->OnSingleStepEnd();
  EXPECT_EQ(Law->StoredVariables, std::vector<double>{2 + 7});
}

// The end of a run reaches a library member of a list.
TEST_F(LibraryLaw, ListTellsItsLibraryMemberTheEndOfARun) {
  Make("ext_force_complete", "400\n0\n");
  model::TBFrcList list(nullptr);
  auto* item = new model::TBFrcSingle(&list);
  item->SingleForce->SetForceType(model::sftLibrary);
  static_cast<model::TBFrcLibrary*>(item->SingleForce->Force())->SetBfrcLibraryType("ext_force_complete.so");
  list.DataList.Add(item);
  TListScalarFrc law(&list);
  ASSERT_EQ(law.MemberCount(), 1);
  const int stops = Calls().SimulationStops;
  law.OnSimulationEnd();
  EXPECT_EQ(Calls().SimulationStops, stops + 1);
}

TEST_F(SourcedLaw, LibraryLawWithoutItsLibraryGivesNothingAndSaysSoOnce) {
  model::TBFrcLibrary rec(nullptr);
  rec.SetBfrcLibraryType("nowhere.so");
  TLibraryScalarFrc law(&rec);
  EXPECT_EQ(law.BfrcInterface, nullptr);
  law.RefreshExpressions(false);
  EXPECT_EQ(Eval(law, 1, 1).F, 0);
  EXPECT_EQ(Eval(law, 2, 1).F, 0);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("nowhere.so"), std::string::npos) << Messages[0];
}

}  // namespace
}  // namespace zq::sim::testing
