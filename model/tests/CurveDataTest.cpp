#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/bodies/Body.h"
#include "model/elements/CurveData.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;

namespace {

TEST(CurveDataKinds, EveryKindHasItsTagAndIsBuiltByItsClass) {
  TZQCustomObject model;
  const std::vector<const base::TReadWriteElementClass*> classes = {
      TZQCurveExpression::StaticClass(),     TZQCurve2DPoints::StaticClass(),
      TZQCurve3DPoints::StaticClass(),       TZQCurve3DSpline::StaticClass(),
      TZQCurveArcIntegration::StaticClass(), TZQCurveMinimalCurvatureMethod::StaticClass()};
  const std::vector<std::string> tags = {"curveexpression",       "curve2dpoints",
                                         "curve3dpoints",         "curve3dspline",
                                         "curve3darcintegration", "curve3dminimalcurvaturemethod"};
  for (int k = 0; k < 6; ++k) {
    std::unique_ptr<base::TReadWriteElement> e(classes[size_t(k)]->Create(&model));
    auto* data = dynamic_cast<TZQCurveData*>(e.get());
    ASSERT_NE(data, nullptr) << k;
    EXPECT_EQ(data->CurveType(), TCurveType(k));
    EXPECT_EQ(CurveDataTag(TCurveType(k)), tags[size_t(k)]);
    EXPECT_EQ(data->ElOwner(), &model);
    TStringList lines;
    data->Save(lines);
    ASSERT_GE(lines.Count(), 1);
    EXPECT_EQ(lines[0], "  with " + tags[size_t(k)] + ";");
  }
  EXPECT_EQ(TZQCurveData::StaticClass()->Create(&model), nullptr) << "the base has no kind and no constructor";
  EXPECT_EQ(int(ctNoCurveType), 255);
}

}  // namespace
