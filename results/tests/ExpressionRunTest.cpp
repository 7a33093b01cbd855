// An expression variable read from its record and asked during a pendulum
// run gives its formula of its operands at every output point.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "results/SymbolVarInfo.h"
#include "results/VarValues.h"
#include "results/tests/PendulumRun.h"
#include "results/tests/PendulumText.h"
#include "results/tests/VarRecordHolder.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::results::testing;
namespace fs = std::filesystem;

namespace {

class ExpressionRun : public PendulumRunFixture {
 protected:
  ExpressionRun() : PendulumRunFixture("zq-results-expression") {}
};

// sin(q) * dq/dt + t, with the angle and its rate as coordinate variables.
const char* const Expression =
    "with grvar; name=E; type=expression;\n"
    "  with oprlist;\n"
    "    with grvar; name=q; subs=1; ielem=1; type=coor; loctype=coor;\n"
    "    with grvar; name=w; subs=1; ielem=1; type=coor; loctype=vel;\n"
    "    with operation; oprtype=6; name=s;\n"
    "      with operand; otype=2; name=q; value=0;\n"
    "    with operation; oprtype=3; name=p;\n"
    "      with operand; otype=3; name=s; value=0;\n"
    "      with operand; otype=2; name=w; value=1;\n"
    "    with operation; oprtype=0; name=r;\n"
    "      with operand; otype=3; name=p; value=1;\n"
    "      with operand; otype=5; name=t;\n"
    "  with listend;\n";

TEST_F(ExpressionRun, APlottedExpressionIsItsFormulaAtEveryOutputPoint) {
  results::InitVariableInfoUnit();
  int32_t err = -1;
  auto items = ReadRecords(Expression, &err);
  ASSERT_EQ(err, 0);
  ASSERT_EQ(items.size(), 1u);
  results::TVariableInfo* expr = items[0].get();
  ASSERT_NE(dynamic_cast<results::TSymbolVarInfo*>(expr), nullptr);

  const fs::path dir = ModelDir("expression", Pendulum(false, -120), false);
  struct TFrame {
    double Value, Time, AtZero;
  };
  std::vector<TFrame> values;
  const auto frames = RunRecording(dir, [&] {
    results::Coordin v, p;
    TFrame f;
    f.Value = results::SafeGetVarValue(expr, v, p);
    f.Time = sim::MainObject->GetMOTime();
    // "t" evaluated at time 0 is the model time.
    double at0 = 0;
    static_cast<results::TSymbolVarInfo*>(expr)->OprList()->GetResult(at0, v, 0, 0, -1);
    f.AtZero = at0;
    values.push_back(f);
  });
  ASSERT_GE(frames.size(), 21u);
  ASSERT_EQ(values.size(), frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    const double t = frames[k][0], th = frames[k][1], w = frames[k][2];
    EXPECT_NEAR(values[k].Time, t, 1e-12) << "frame " << k;
    EXPECT_NEAR(values[k].Value, std::sin(th) * w + t, 1e-12) << "frame " << k;
    EXPECT_NEAR(values[k].AtZero, std::sin(th) * w + t, 1e-12) << "frame " << k;
  }
  // Its value moved: the run did not plot a constant.
  EXPECT_GT(std::fabs(values.back().Value - values.front().Value), 0.1);
  items.clear();
  results::FreeVariableInfoUnit();
}

}  // namespace
