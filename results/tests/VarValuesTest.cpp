// Values of variables during a run: the safe accessors and their kinds, and
// the events a graph variable gets from its descriptor.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "results/tests/OneSubsystemTest.h"
#include "results/CoordVarInfo.h"
#include "results/CustomVariable.h"
#include "results/VarValues.h"
#include "results/VectorSetVarInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::results;

namespace {

using VarValuesTest = zq::results::testing::OneSubsystemTest;

// A vector set of two arrows; its output flags both on.
class TTwoArrows : public TVectorSetVarInfo {
 public:
  TTwoArrows() : TVectorSetVarInfo(nullptr) {}
  // Builds a fresh list on each call and hands it over through the unique_ptr, so the caller owns
  // the result. The test checks only how many vectors it holds.
  std::unique_ptr<sim::TFixedVectorList> GetSetOfVectorValue() override {
    auto list = std::make_unique<sim::TFixedVectorList>();
    list->Add(list->NewVector());
    list->Add(list->NewVector());
    return list;
  }
  void GetOutputFormat(bool& P1, bool& P2) override { P1 = P2 = true; }
};

// Only a vector-set variable gives a set; the output flags are the
// descriptor's, and the answer is true even without one.
TEST_F(VarValuesTest, VectorSetsAndOutputFlags) {
  TTwoArrows arrows;
  TVariableInfo plain(nullptr);
  const auto set = SafeGetSetOfVectorValue(&arrows);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->Count(), 2);
  EXPECT_EQ(SafeGetSetOfVectorValue(&plain), nullptr);
  EXPECT_EQ(SafeGetSetOfVectorValue(nullptr), nullptr);
  // The casts give the three entries one pointer type, without which the braced list has no
  // deducible element type.
  for (TVariableInfo* v : {static_cast<TVariableInfo*>(&arrows), &plain, static_cast<TVariableInfo*>(nullptr)}) {
    // The flags start false on each pass, so a descriptor that leaves them alone reads as off.
    // Only the arrows may turn both on, although the call returns true for all three.
    bool p1 = false, p2 = false;
    EXPECT_TRUE(GetVarOutputFormat(v, p1, p2));
    EXPECT_EQ(p1 && p2, v == &arrows);
  }
}

// The stored value is 2.5 and the provider gives 9, so each expected number tells which source
// answered. The last row has both sources, yet Ignored forces 0.
TEST_F(VarValuesTest, SafeAccessorsAndTheKindsWithRulesOfTheirOwn) {
  const struct {
    int Kind, ISubs;
    bool Ignored;
    double Expected;
  } cases[] = {
      {FixedValueKind, 1, false, 2.5},     // the stored value whatever the provider says
      {FixedValueKind, 0, false, 9},       // outside the subsystems: the provider
      {BallastStatisticKind, 1, false, 9},  // no ballast layer: its own value
      {BoundProviderKind, 1, false, 9},    // the run-wide value the provider set
      {5, 1, false, 9},
      {FixedValueKind, 1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Kind) + " " + std::to_string(c.ISubs));
    TVariableInfo v(nullptr);
    v.v_type = c.Kind;
    v.v_isubs = c.ISubs;
    v.v_value = 2.5;
    v.Ignored = c.Ignored;
    v.fOnGetRealValue = [] { return 9.0; };
    // Both vectors start with non-zero entries, so the zeros checked after the call prove that it
    // cleared them.
    Coordin vec{1, 2, 3}, pt{4, 5, 6};
    EXPECT_EQ(SafeGetVarValue(&v, vec, pt), c.Expected);
    EXPECT_EQ(vec, (Coordin{0, 0, 0}));
    EXPECT_EQ(pt, (Coordin{0, 0, 0}));
    EXPECT_EQ(GetVarValueOnly(&v), c.Expected);
  }
  // A bound variable without a provider reads the value another one left.
  sim::GlobalParameterValue = 4;
  // This variable has neither a provider nor a value set here, so the 4 can only come from the
  // shared global. The global is set after the loop because reading through a provider can
  // overwrite it.
  TVariableInfo bound(nullptr);
  bound.v_type = BoundProviderKind;
  EXPECT_EQ(GetVarValueOnly(&bound), 4.0);
  Coordin vec{1, 1, 1}, pt{1, 1, 1};
  EXPECT_EQ(SafeGetVarValue(nullptr, vec, pt), 0.0);
  EXPECT_EQ(vec, (Coordin{0, 0, 0}));
  // Nothing is compared here: the call only has to return on a null variable.
  SafeGetVectValue(nullptr, vec, pt);
  EXPECT_EQ(GetVarValueOnly(nullptr), 0.0);
}

// The figure is 100 plus v_nr, so number 4 gives 104 and number 3 gives 103, while 9 shows that
// the variable's own provider answered instead.
TEST_F(VarValuesTest, BallastFiguresComeFromTheRunsBallastByNumber) {
  BallastFigure = [](int Number) { return 100.0 + Number; };
  TVariableInfo v(nullptr);
  v.v_type = BallastStatisticKind;
  v.v_isubs = 1;
  v.v_nr = 4;
  v.fOnGetRealValue = [] { return 9.0; };
  EXPECT_EQ(GetVarValueOnly(&v), 104.0);
  v.v_nr = 3;
  EXPECT_EQ(GetVarValueOnly(&v), 103.0);
  v.v_type = 5;  // other kinds are not asked
  EXPECT_EQ(GetVarValueOnly(&v), 9.0);
  // The hook outlives this variable, so it is cleared before the end. With it empty, the ballast
  // kind falls back to its provider and gives 9.
  BallastFigure = nullptr;
  v.v_type = BallastStatisticKind;
  EXPECT_EQ(GetVarValueOnly(&v), 9.0);
}

// v_loctype picks the array: 0 reads xss[1], 1 reads xss[2] and 2 reads IntegrSet.dx[3], each at
// index v_nr. An unknown v_loctype, a number past the coordinates or another subsystem gives 0.
TEST_F(VarValuesTest, CoordinateVariablesReadTheState) {
  Sub->xss[1][2] = 0.25;
  Sub->xss[2][2] = -1.5;
  Sub->IntegrSet.dx[3][2] = 7;
  const struct {
    int LocType, Nr, ISubs;
    double Expected;
  } cases[] = {{0, 2, 1, 0.25}, {1, 2, 1, -1.5}, {2, 2, 1, 7}, {3, 2, 1, 0}, {0, 3, 1, 0}, {0, 2, 2, 0}};
  for (const auto& c : cases) {
    TCoordVarInfo v(nullptr);
    v.v_loctype = c.LocType;
    v.v_nr = c.Nr;
    v.v_isubs = c.ISubs;
    EXPECT_EQ(GetVarValueOnly(&v), c.Expected) << c.LocType << " " << c.Nr << " " << c.ISubs;
    bool needName = true;
    // Compatibility is a separate question from the value: number 3 in subsystem 1 is refused, but
    // number 2 in subsystem 2 is accepted although its value reads 0.
    EXPECT_EQ(v.CheckCompatibilityWithCurrentObject(needName, false), c.Nr <= 2 || c.ISubs != 1);
  }
  TCoordVarInfo v(nullptr);
  v.v_isubs = 3;
  v.v_nr = 12;
  v.v_loctype = 1;
  // The letter follows v_loctype, here 1 for V, then come subsystem 3 and number 12. A non-empty
  // second argument replaces the numbers and keeps the letter.
  EXPECT_EQ(v.GetStandardIdentifier(0, ""), "V3.12");
  EXPECT_EQ(v.GetStandardIdentifier(0, "front"), "Vfront");
  EXPECT_EQ(v.AvailDropTargets(), DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR}));
}

// Starts with a variable that has no descriptor, where the events must still answer with empty
// defaults, then checks that getters and setters reach the descriptor itself.
TEST_F(VarValuesTest, GraphVariableEventsAnswerFromTheDescriptor) {
  TCustomVariable bare;
  SetBasicVarEvents(nullptr, bare);
  EXPECT_EQ(bare.GetName(), "");
  EXPECT_EQ(bare.GetCount(), 0);
  EXPECT_FALSE(bare.GetFileMode());
  EXPECT_EQ(bare.GetAvailDropTargets(), DropSet({dtGRAPHIC_WINDOW}));
  EXPECT_EQ(bare.fOnAssign(bare.Data(), -1), nullptr);

  auto info = std::make_unique<TVariableInfo>(nullptr);
  info->v_ident = "q";
  info->v_comment = "angle";
  info->v_Files = {"a.lst", "b.lst"};
  info->v_FileMode = true;
  info->fOnGetRealValue = [] { return 3.5; };
  // The variable takes ownership and info is null from here on, so the descriptor is reached
  // through var.Info().
  TCustomVariable var(std::move(info));
  SetBasicVarEvents(nullptr, var);
  EXPECT_EQ(var.GetName(), "q");
  EXPECT_EQ(var.GetComment(), "angle");
  EXPECT_EQ(var.GetCount(), 2);
  EXPECT_TRUE(var.GetFileMode());
  sim::MainObject->AddTree(new sim::TTreeInfo());  // the model time is the first tree's
  sim::MainObject->SetMOTime(1.25);
  double x = 0, y = 0;
  // The x value is the model time and the y value is the provider's result.
  var.fOnAddXY(var.Data(), x, y);
  EXPECT_EQ(x, 1.25);
  EXPECT_EQ(y, 3.5);
  EXPECT_EQ(var.fOnGetT(), 1.25);
  var.SetName("p");
  EXPECT_EQ(var.Info()->v_ident, "p");
  var.SetComment("turn");
  EXPECT_EQ(var.Info()->v_comment, "turn");
  // The descriptor derives the abscissa type from this name, so setting the text is enough to get
  // type 1.
  var.SetAbscissaName("Distance");
  EXPECT_EQ(var.Info()->AbscissaType(), 1);
  var.SetUseFilter(true);
  var.SetFilter_Min(1);
  var.SetFilter_Max(2);
  EXPECT_TRUE(var.Info()->v_UseFilter);
  EXPECT_EQ(var.Info()->v_Filter_Max, 2.0f);
  // The copy reflects the descriptor as it is now, hence the name "p" set above rather than the
  // original "q". The cast check guards the static_cast after it.
  auto copy = var.fOnAssign(var.Data(), -1);
  ASSERT_NE(dynamic_cast<TVariableInfo*>(copy.get()), nullptr);
  EXPECT_EQ(static_cast<TVariableInfo*>(copy.get())->v_ident, "p");
  // Copied events answer for the copy's own data object.
  TCustomVariable unnamed(std::make_unique<TVariableInfo>(nullptr));
  // SetBasicVarEvents is called for this variable only, so the twin can answer only through events
  // copied by Assign. Had they stayed tied to the source's data, the twin would still say "q"
  // after its rename.
  unnamed.Info()->v_ident = "q";
  SetBasicVarEvents(nullptr, unnamed);
  TCustomVariable twin;
  twin.Assign(unnamed, -1);
  ASSERT_NE(twin.Info(), nullptr);
  twin.Info()->v_ident = "r";
  EXPECT_EQ(twin.GetName(), "r");
  EXPECT_EQ(unnamed.GetName(), "q");
  TStringList lines;
  var.SaveDataInfo(lines, 1);
  ASSERT_GE(lines.Count(), 2);
  // Level 1 indents the record by two blanks and its keys by two more, so the name line, second in
  // the record, starts with four.
  EXPECT_EQ(lines[1], "    name=p;");
}

}  // namespace
