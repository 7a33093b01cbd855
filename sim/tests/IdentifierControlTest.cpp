// Identifier controls on an opened model: computing from a curve or a
// variable, the run bracket, the record and its round trip, the dependence
// test, and a run in which a driven coordinate follows a controlled
// identifier at every output point.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "curves/CurveKinds.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestDescriptor.h"

using namespace zq;
using namespace zq::sim;
namespace fs = std::filesystem;

namespace {

// A cart driven along x by x(t) = a carries a block on a slide; a = 3,
// b = a*2 depends on it, c stands alone.
const char* const CartText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with const;
  cnst=(a# 3);
  cnst=(b# a*2);
  cnst=(c# 1);
with body1; name="Cart"; ppjoint=0; 
  m=3; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Cart"; 
  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=expression;
  function=a;
    with hidden_etv;
with scalarforce; name="NoName"; type=none;
with joint1; name="Slide"; type=transl; bd1="Cart"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0; 
with end;
)";

// The control record of a against time through (0, 0) and (1, 10).
const char* const ControlText =
    "with identcontrol;\r\n"
    "  name=a;\r\n"
    "  comments=\"ramp\";\r\n"
    "  enabled=true;\r\n"
    "  refresh_elements=true;\r\n"
    "  assignment=none;\r\n"
    "  ordinate_type=points;\r\n"
    "  curve={\r\n"
    "    0\t0\tL\r\n"
    "    1\t10\tL\r\n"
    "  };\r\n"
    "  abscissa_type=time;\r\n";

class IdentifierControls : public fixtures::LibraryModelRunFixture {
 protected:
  IdentifierControls() : LibraryModelRunFixture("zq-identcontrol", "Cart", fs::path()) {}
  void SetUp() override {
    LibraryModelRunFixture::SetUp();
    ASSERT_TRUE(Open(ModelDir("open", CartText, false))) << Shown();
    Model = dynamic_cast<model::TZQCustomObject*>(SimulationModelObject);
    ASSERT_NE(Model, nullptr);
    a = Model->IdentifierList->FindByName("a");
    b = Model->IdentifierList->FindByName("b");
    c = Model->IdentifierList->FindByName("c");
    ASSERT_TRUE(a && b && c);
  }
  // A control read from its record text (the statements after the header).
  std::unique_ptr<TIdentifierControl> Read(const std::string& Text) {
    auto control = std::make_unique<TIdentifierControl>();
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\r\n");
    std::string s;
    base::ReadSectionHeader(*reader, s);
    control->ReadClassParameters(*reader, s);
    return control;
  }
  static std::string Saved(TIdentifierControl& Control) {
    TStringList lines;
    Control.Save(lines);
    return lines.Text();
  }
  void SetTime(double t) { *model::ModelTimeCell = t; }

  model::TZQCustomObject* Model = nullptr;
  model::TIdentifier *a = nullptr, *b = nullptr, *c = nullptr;
  // Variable records read into the test descriptor.
  sim::testing::TTestDescriptorScope Descriptors;
};

}  // namespace

TEST_F(IdentifierControls, ComputingFromTheCurveAgainstTime) {
  auto control = Read(ControlText);
  ASSERT_EQ(control->Identifier(), a);
  EXPECT_EQ(control->IdentName(), "a");
  EXPECT_EQ(control->Comments, "ramp");
  struct TCase {
    double Time, Value;
  } cases[] = {{0.5, 5}, {0, 0}, {1, 10}, {1.5, 15}, {-0.25, -2.5}};
  for (const TCase& k : cases) {
    SetTime(k.Time);
    control->Compute();
    EXPECT_DOUBLE_EQ(control->CurrentValue, k.Value) << k.Time;
    EXPECT_DOUBLE_EQ(a->Value(), k.Value) << k.Time;
    EXPECT_DOUBLE_EQ(b->Value(), 2 * k.Value) << k.Time;  // the dependent follows
  }
  // Read only: the value is computed, the identifier left alone.
  control->ReadOnly = true;
  SetTime(0.2);
  control->Compute();
  EXPECT_DOUBLE_EQ(control->CurrentValue, 2);
  EXPECT_DOUBLE_EQ(a->Value(), -2.5);
  // Disabled: nothing at all.
  control->ReadOnly = false;
  control->Enabled = false;
  SetTime(0.7);
  control->Compute();
  EXPECT_DOUBLE_EQ(control->CurrentValue, 2);
  control->StoreValue();
  EXPECT_EQ(control->StoredValue(), 0);
  a->SetValue(4);
  control->ReStoreValue();
  EXPECT_EQ(a->Value(), 4);
  SetTime(0);
}

TEST_F(IdentifierControls, TheRunBracketGivesTheValueBack) {
  auto control = Read(ControlText);
  control->SimulationStart();
  EXPECT_EQ(control->StoredValue(), 3);
  for (double t : {0.1, 0.2, 0.3}) {
    SetTime(t);
    control->Compute();
  }
  EXPECT_DOUBLE_EQ(a->Value(), 3);
  control->SimulationEnd();
  EXPECT_EQ(a->Value(), 3);
  EXPECT_EQ(b->Value(), 6);
  SetTime(0);
}

TEST_F(IdentifierControls, VariablesAndTheirKinds) {
  TIdentifierControl control;
  control.SetIdentifier(c);
  // A variable ordinate takes the time as abscissa.
  control.AbscissaType = 1;
  control.SetOrdinateType(1);
  EXPECT_EQ(control.AbscissaType, 0);
  // Without its variable a variable kind computes from the curve or time.
  control.Curve->Add(new curves::TLine(0.0, 1.0));
  control.Curve->Add(new curves::TLine(2.0, 5.0));
  SetTime(1);
  control.Compute();
  EXPECT_DOUBLE_EQ(control.CurrentValue, 3);
  auto ordinate = std::make_unique<sim::testing::TTestDescriptor>();
  ordinate->Value = [] { return 7.5; };
  control.OrdinateVariable = std::move(ordinate);
  control.Compute();
  EXPECT_DOUBLE_EQ(c->Value(), 7.5);
  // An abscissa variable feeds the curve.
  control.SetOrdinateType(0);
  control.AbscissaType = 1;
  control.Compute();
  EXPECT_DOUBLE_EQ(control.CurrentValue, 3);  // no abscissa variable: time 1
  auto abscissa = std::make_unique<sim::testing::TTestDescriptor>();
  abscissa->Value = [] { return 0.5; };
  control.AbscissaVariable = std::move(abscissa);
  control.Compute();
  EXPECT_DOUBLE_EQ(control.CurrentValue, 2);
  // Other kinds compute nothing.
  control.AbscissaType = 5;
  control.Compute();
  EXPECT_DOUBLE_EQ(control.CurrentValue, 2);
  SetTime(0);
}

TEST_F(IdentifierControls, RecordsRoundTripByteForByte) {
  struct TCase {
    const char* Text;
  } cases[] = {
      {ControlText},
      {"with identcontrol;\r\n"
       "  name=b;\r\n"
       "  comments=\"\";\r\n"
       "  enabled=false;\r\n"
       "  refresh_elements=false;\r\n"
       "  after_kinematics=true;\r\n"
       "  assignment=all;\r\n"
       "  ordinate_type=points;\r\n"
       "  curve={\r\n"
       "  };\r\n"
       "  abscissa_type=time;\r\n"},
  };
  for (const TCase& k : cases) EXPECT_EQ(Saved(*Read(k.Text)), k.Text);
  // A double quote of the comment is written as a single quote, so the
  // record reads back.
  auto control = Read(ControlText);
  control->Comments = "the \"fast\" ramp; v=2";
  const std::string saved = Saved(*control);
  EXPECT_NE(saved.find("  comments=\"the 'fast' ramp; v=2\";\r\n"), std::string::npos);
  auto back = Read(saved);
  EXPECT_EQ(back->Comments, "the 'fast' ramp; v=2");
  EXPECT_EQ(back->Identifier(), a);
  EXPECT_EQ(Saved(*back), saved);
  // A variable ordinate without a variable is saved, and read back, as
  // points; with its variable its record follows and comes back.
  control->SetOrdinateType(1);
  const std::string noVariable = Saved(*control);
  EXPECT_NE(noVariable.find("  ordinate_type=points;\r\n  abscissa_type=time;\r\n"), std::string::npos);
  EXPECT_EQ(Read(noVariable)->OrdinateType(), 0);
  const std::string withVariable = std::string(ControlText).substr(0, std::string(ControlText).find("  ordinate_type")) +
                                   "  ordinate_type=variable;\r\n  abscissa_type=time;\r\n"
                                   "with grvar;\r\n  name=q1;\r\n  subs=1; ielem=1;\r\n  type=coor;\r\n";
  auto variable = Read(withVariable);
  EXPECT_EQ(variable->OrdinateType(), 1);
  ASSERT_NE(variable->OrdinateVariable, nullptr);
  EXPECT_EQ(variable->AbscissaVariable, nullptr);
  EXPECT_EQ(variable->OrdinateVariable->v_ident, "q1");
  const std::string once = Saved(*variable);
  EXPECT_EQ(Saved(*Read(once)), once);
}

TEST_F(IdentifierControls, ReadingKeysAndValues) {
  struct TCase {
    const char* Key;
    const char* Value;
    bool Taken;
  } cases[] = {
      {"enabled", "True", true},  {"assignment", "everything", true}, {"ordinate_type", "Points", true},
      {"abscissa_type", "variable", true}, {"colour", "red", false},
  };
  TIdentifierControl control;
  int32_t err = 0;
  for (const TCase& k : cases) EXPECT_EQ(control.ReadParameter(k.Key, k.Value, err), k.Taken) << k.Key;
  EXPECT_FALSE(control.Enabled);  // only "true" enables
  EXPECT_EQ(control.IdentAssignment(), iaNone);
  EXPECT_EQ(control.AbscissaType, 1);
  EXPECT_TRUE(control.ReadParameter("name", "nosuch", err));
  EXPECT_EQ(control.Identifier(), nullptr);
  EXPECT_EQ(control.IdentName(), "");
  // Without an identifier the control computes and writes nothing.
  control.Enabled = true;
  control.Curve->Add(new curves::TLine(0.0, 4.0));
  control.Curve->Add(new curves::TLine(1.0, 4.0));
  control.AbscissaType = 0;
  control.Compute();
  EXPECT_EQ(control.CurrentValue, 4);
  EXPECT_EQ(a->Value(), 3);
}

TEST_F(IdentifierControls, GroupsAndDependence) {
  TIdentifierControl control;
  control.SetIdentifier(a);
  EXPECT_EQ(control.IdentAssignment(), iaNone);
  control.SetIdentAssignment(iaAll);
  EXPECT_EQ(control.IdentAssignment(), iaAll);
  EXPECT_TRUE(control.IdentInList(a));
  EXPECT_FALSE(control.IdentInList(b));
  control.SetIdentAssignment(iaInOwner);
  EXPECT_EQ(control.IdentAssignment(), iaInOwner);
  EXPECT_FALSE(control.IdentifierData()->AssignToAll());
  control.SetIdentAssignment(iaNone);
  EXPECT_EQ(control.IdentAssignment(), iaNone);
  model::TZQMBSObject other;
  struct TCase {
    const char* Expr;
    bool Own, Other, OtherWithAll;
  } cases[] = {
      {"2*A+1", true, false, true},  {"b/2", true, false, false}, {"c+ab", false, false, false},
      {"sin(t)", false, false, false},
  };
  for (const TCase& k : cases) {
    control.SetIdentAssignment(iaNone);
    EXPECT_EQ(control.ExpressionDependsOnIdentifier(k.Expr, Model), k.Own) << k.Expr;
    EXPECT_EQ(control.ExpressionDependsOnIdentifier(k.Expr, &other), k.Other) << k.Expr;
    control.SetIdentAssignment(iaAll);
    EXPECT_EQ(control.ExpressionDependsOnIdentifier(k.Expr, &other), k.OtherWithAll) << k.Expr;
  }
  control.Enabled = false;
  EXPECT_FALSE(control.ExpressionDependsOnIdentifier("a", Model));
  // A control whose name was not found stays enabled but depends on nothing.
  TIdentifierControl lost;
  int32_t err = 0;
  lost.ReadParameter("name", "nosuch", err);
  EXPECT_TRUE(lost.Enabled);
  EXPECT_FALSE(lost.ExpressionDependsOnIdentifier("a", Model));
  EXPECT_FALSE(lost.IdentInList(a));
}

TEST_F(IdentifierControls, AssignCopiesTheDefinitionNotTheSwitches) {
  auto source = Read(ControlText);
  source->ReadOnly = true;
  source->Enabled = false;
  auto variable = std::make_unique<sim::testing::TTestDescriptor>();
  variable->v_ident = "v";
  source->AbscissaVariable = std::move(variable);
  source->AbscissaType = 1;
  TIdentifierControl copy;
  copy.Assign(*source);
  EXPECT_EQ(copy.Identifier(), a);
  EXPECT_EQ(copy.Comments, "ramp");
  EXPECT_EQ(copy.Curve->Count(), 2);
  EXPECT_EQ(copy.AbscissaType, 1);
  ASSERT_NE(copy.AbscissaVariable, nullptr);
  EXPECT_NE(copy.AbscissaVariable.get(), source->AbscissaVariable.get());
  EXPECT_EQ(copy.AbscissaVariable->v_ident, "v");
  EXPECT_TRUE(copy.Enabled);
  EXPECT_FALSE(copy.ReadOnly);
  // A borrowed identifier parameter is replaced by an own one when the
  // identifier changes.
  model::TIdentifierData borrowed(nullptr);
  copy.SetIdentifierData(&borrowed);
  EXPECT_TRUE(copy.LocalIdentData);
  EXPECT_EQ(copy.Identifier(), nullptr);
  copy.SetIdentifier(b);
  EXPECT_FALSE(copy.LocalIdentData);
  EXPECT_EQ(borrowed.Identifier(), nullptr);
  EXPECT_EQ(copy.Identifier(), b);
}

// A run: the control drives a, the cart's driven coordinate x = a follows
// it at every output point, and a has its old value after the run.
TEST_F(IdentifierControls, ADrivenCoordinateFollowsTheControlledIdentifierInARun) {
  const fs::path dir = ModelDir("run", CartText, false);
  struct TFrame {
    double Time, x, a;
  };
  std::vector<TFrame> frames;
  double after = -1;
  const auto open = BatchRunHooks.OpenModel;
  BatchRunHooks.OpenModel = [&](const std::string& Dir, std::string& Error) {
    if (!open(Dir, Error)) return false;
    MainObject->IdentControlList.Add(Read(ControlText).release());
    return true;
  };
  const auto save = BatchRunHooks.SaveObjectXVA;
  BatchRunHooks.SaveObjectXVA = [&](TXvaFile& File) {
    if (save) save(File);
    auto* top = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject);
    auto* joint = dynamic_cast<model::TJoint*>(top->GetElementByFullName(numerics::etJoint, "Drive"));
    auto* chain = dynamic_cast<model::TGeneralizedJoint*>(joint->JointData());
    model::TETttrt* driven = chain->ETList[0]->TtRt();
    frames.push_back({GetTreeInfo(1)->Time(), driven->Compiled->_xt, top->IdentifierList->FindByName("a")->Value()});
  };
  const auto free = BatchRunHooks.FreeModel;
  BatchRunHooks.FreeModel = [&] {
    if (auto* top = dynamic_cast<model::TZQMBSObject*>(SimulationModelObject))
      after = top->IdentifierList->FindByName("a")->Value();
    if (free) free();
  };
  std::string summary;
  ASSERT_EQ(fixtures::RunDirectory(dir, "rk", 1e-6, 1.0, 0.1, summary, 1e-3), 0) << summary << Shown();
  ASSERT_GE(frames.size(), 10u) << summary;
  EXPECT_GE(frames.back().Time, 1.0 - 1e-9);
  for (const TFrame& f : frames) {
    SCOPED_TRACE(f.Time);
    EXPECT_NEAR(f.x, 10 * f.Time, 1e-9);
    EXPECT_NEAR(f.a, 10 * f.Time, 1e-9);
  }
  EXPECT_EQ(after, 3);
}
