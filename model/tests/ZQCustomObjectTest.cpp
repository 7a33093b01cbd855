#include <gtest/gtest.h>

#include <map>
#include <string>

#include "expr/Parser.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;

namespace {

class TVariableElement : public TObject, public expr::TComputedValue {
 public:
  double Compute() override { return Value; }
  double Value = 4;
};

// A model object with one model variable and one element of another kind.
class TModel : public TZQCustomObject {
 public:
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
    if (ElType == numerics::etVariable && SameText(Name, "body1.speed")) return &Speed;
    return nullptr;
  }
  TVariableElement Speed;
};

}  // namespace

TEST(ZQCustomObject, AnswersTheCalculatorsVariableLookups) {
  TModel model;
  TObject* value = nullptr;
  TObject* object = nullptr;
  EXPECT_EQ(model.GetVariableReference("body1.speed", value, object), 0);
  EXPECT_EQ(value, &model.Speed);
  EXPECT_EQ(object, &model);

  TObject sentinel;
  value = &sentinel;
  object = nullptr;
  EXPECT_EQ(model.GetVariableReference("body1", value, object), -1);
  EXPECT_EQ(value, &sentinel);
  EXPECT_EQ(object, &model);

  TZQCustomObject empty;
  EXPECT_EQ(empty.GetVariableReference("body1.speed", value, object), -1);
}

TEST(ZQCustomObject, FormulasReadModelVariablesThroughIt) {
  TModel model;
  expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
  expr::GlobalParser->OnGetVariableReference = model.VariableReferenceHandler();
  expr::TEvaluatorList list;
  list.AddFormula("2*Body1.Speed");
  EXPECT_TRUE(list.ZQVariablePresented);
  EXPECT_EQ(expr::GlobalParser->LocalZQObject, &model);
  expr::GlobalParser->Clear();
  EXPECT_EQ(list.GetEvaluate(0), 8);
  model.Speed.Value = 1;  // asked again at every evaluation
  EXPECT_EQ(list.GetEvaluate(0), 2);
}
