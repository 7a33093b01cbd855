/*
 * Tests how a model object with one body, two points and a joint serves the built-in functions.
 * SetUp loads the texts, the function registry and the parser before the services and elements.
 * The tests then resolve element names in calls and evaluate body inertia. Because registry,
 * parser, services and Base0Body are global, TearDown undoes them for the next test.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using numerics::TVector3;

namespace {

class ModelFunctionServices : public ::testing::Test {
 protected:
  void SetUp() override {
    // The texts are needed first, since the refused call below is compared with its full message.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    model::InstallFunctionServices();
    // Makes a body outside the model answer to the name base0, which the model's own body list
    // does not hold.
    model::Base0Body = &Base;
    Body = Model.AddBody("Wheel");
    Model.AddPoint("hub", Body, TVector3(1.0));
    Model.AddOrientedPoint("axes", Body, TVector3(0.0), numerics::TMatrix3(1.0));
    Model.AddJoint("hinge");
  }
  void TearDown() override {
    model::RemoveFunctionServices();
    model::Base0Body = nullptr;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  model::TBody Base;
  model::TZQMBSObject Model;
  model::TBody* Body = nullptr;
};

}  // namespace

// Names match in either case. ArgToCompile turns each name into its position in the list for its
// kind and an unknown name into -1, so "axes,hub,rim" gives 1,0,-1.
TEST_F(ModelFunctionServices, CallsFindTheModelsElements) {
  std::string message;
  EXPECT_TRUE(expr::VerifyBuiltinCall("dx", "HUB, axes, Axes", message, &Model));
  EXPECT_TRUE(expr::VerifyBuiltinCall("coordinate", "hinge, 1, 0", message, &Model));
  EXPECT_TRUE(expr::VerifyBuiltinCall("bodyinertia", "m, wheel", message, &Model));
  EXPECT_TRUE(expr::VerifyBuiltinCall("bodyinertia", "m, base0", message, &Model));
  EXPECT_FALSE(expr::VerifyBuiltinCall("coordinate", "wheel, 1, 0", message, &Model));
  EXPECT_EQ(message, "Wrong argument of the function coordinate: wheel");
  EXPECT_FALSE(expr::VerifyBuiltinCall("dx", "hub", message, nullptr));  // no model, no points
  EXPECT_EQ(expr::FindBuiltinFunction("vx")->ArgToCompile(&Model, "axes,hub,rim"), "1,0,-1");
  EXPECT_EQ(expr::FindBuiltinFunction("bodyinertia")->ArgToCompile(&Model, "m,wheel"), "m,0");
  EXPECT_EQ(expr::FindBuiltinFunction("coordinate")->ArgToCompile(&Model, "hinge,1,0"), "0,1,0");
  // Counted among oriented points alone, "axes" is number 0, although it stands at index 1 in
  // PointList.
  EXPECT_EQ(expr::FunctionServices.IndexOfElement(&Model, numerics::etOrientedPoint, Model.PointList[1]), 0);
  // The base takes local number 0, so Wheel has 1 here but 0 in the compiled arguments above.
  EXPECT_EQ(Model.GetBodyLocalNumber(Body), 1);
  EXPECT_EQ(Model.GetBodyLocalNumber(&Base), 0);
  EXPECT_LT(Model.GetBodyLocalNumber(nullptr), 0);
  EXPECT_EQ(model::ElementModelObject(Model.PointList[0]), &Model);
}

TEST_F(ModelFunctionServices, BodyInertiaWithoutASimulationReadsTheBody) {
  Body->SetMassBody("3*4");
  Body->SetIXYBody("-0.5");
  expr::GlobalParser->OnGetVariableReference = Model.VariableReferenceHandler();
  expr::TEvaluatorList list;
  list.AddFormula("bodyinertia(m, wheel) + bodyinertia(ixy, \"Wheel\")");
  expr::GlobalParser->Clear();
  // The mass text 3*4 gives 12 and ixy gives -0.5, together 11.5; the formula still evaluates
  // after the parser was cleared.
  EXPECT_EQ(list.GetEvaluate(0), 11.5);
  EXPECT_EQ(Body->GetNumericInertia(10), 0);
  // A text that cannot be evaluated reads as 0.
  Body->SetIXBody("(");
  EXPECT_EQ(Body->GetNumericInertia(1), 0);
}
