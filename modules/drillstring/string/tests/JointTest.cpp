// Section joints: the default bushing against the beam stiffnesses of the
// adjoining tubes, the connection stiffnesses of a generated model, names,
// steering identifiers (read back as identifiers of the model text), the
// drill-string parameters, the mud-motor set and the "UpperJoint" element.

#include "modules/drillstring/string/Joint.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "model/elements/Identifiers.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The fixture stands in for a string of two parts, DC below and DP above, with one pipe each. A
// joint finds the section above it through the pipe and, at the top of a part, through this list
// of parts, so tests add sections first and ask their joints afterwards.
class Joint : public TStringTest {
 protected:
  // Declared before the two parts, so it is destroyed after them and their String pointers stay
  // valid for their whole life.
  std::vector<TTestPart*> parts;
  TTestPart lower, upper;
  TDSPipe* lp = nullptr;
  TDSPipe* up = nullptr;
  void SetUp() override {
    TStringTest::SetUp();
    // Poisson's ratio 0.3 fixes the shear modulus at E / 2.6, which the torsion figures below use.
    Steel()->SetNu(1, 0.3);
    lower.fZQName = "DC";
    upper.fZQName = "DP";
    lower.String = upper.String = &parts;
    // The order gives the neighbourhood: upper follows lower, so the top joint of DC leads to the
    // first section of DP.
    parts = {&lower, &upper};
    lp = lower.fPipes.NewPipe();
    up = upper.fPipes.NewPipe();
  }
  // Adds a section on top of those the pipe already has. The new section becomes the upper
  // neighbour of the one before it.
  static TDSPipeSection* Add(TDSPipe* p, double D, double d, double L) {
    TDSPipeSection* s = p->NewSection();
    s->OD = D;
    s->ID = d;
    s->Length = L;
    return s;
  }
  // The value of a model-text identifier line, read as the model reads it.
  static bool ParsesAsIdentifier(const std::string& Line, const std::string& Name, double Value) {
    // An empty or foreign line fails the prefix test first, so back() is not called on an empty
    // string.
    const std::string prefix = "  cnst=";
    if (Line.rfind(prefix, 0) != 0 || Line.back() != ';') return false;
    model::TIdentifierList list;
    int32_t err = 0;
    // Cuts off the prefix and the closing semicolon, since the reader expects just the value in
    // between.
    if (!list.ReadParameter("cnst", Line.substr(prefix.size(), Line.size() - prefix.size() - 1), err) || err != 0)
      return false;
    double v = 0;
    // The tolerance is relative for values above 1 and an absolute 1e-9 below, so small values are
    // not held to an impossible precision.
    return list.GetValueByName(Name, v) == 0 && std::fabs(v - Value) <= 1e-9 * std::max(1.0, std::fabs(Value));
  }
};

// Standard means the pair of kinds Joint and Contact. Damping ratios start at 5, while a stiffness
// of 0 means that it has not been derived yet.
TEST_F(Joint, ANewJointIsStandard) {
  TDSAJoint& j = Add(lp, 0.2, 0.1, 1)->UpperJoint();
  EXPECT_TRUE(j.StandardJoint());
  EXPECT_EQ(j.Connection().ConnectionTypeAsString(), "Joint");
  EXPECT_EQ(j.Contact().ContactTypeAsString(), "Contact");
  const TDSAConnection& c = j.Connection();
  for (const TDSParameter* r : {c.UserDef_AxialDampingRatio.get(), c.UserDef_JointDampingRatio.get(),
                                c.UserDef_BendDampingRatio.get(), c.UserDef_TorsionDampingRatio.get()})
    EXPECT_EQ(r->Value, 5.0f);
  for (const TDSParameter* k : {c.UserDef_AxialStiffness.get(), c.UserDef_JointStiffness.get(),
                                c.UserDef_BendStiffness.get(), c.UserDef_TorsionStiffness.get()})
    EXPECT_EQ(k->Value, 0.0f);
}

// Two steel tubes OD 0.2, ID 0.1, 1 m: 30 times the axial E*A/L, bending
// 4EI/L, lateral 12EI/L^3 and torsion GJ/L of one tube.
TEST_F(Joint, ABushingTakesThirtyTimesTheTubeStiffnesses) {
  TDSPipeSection* a = Add(lp, 0.2, 0.1, 1);
  Add(lp, 0.2, 0.1, 1);
  TDSAConnection& c = a->UpperJoint().Connection();
  // Choosing the bushing is what fills in the stiffnesses, so both sections have to exist before
  // this call.
  c.SetConnectionType(cntBushing);
  // Area 0.02356 m2 and second moment 7.363e-5 m4. The moment is taken from the radii 0.1 and
  // 0.05, hence the divisor 4 instead of the 64 used with diameters.
  const double A = PI * (0.04 - 0.01) / 4, I = PI * (std::pow(0.1, 4) - std::pow(0.05, 4)) / 4;
  struct Case {
    const TDSParameter* Parameter;
    double Hand;
  } cases[] = {{c.UserDef_AxialStiffness.get(), 30 * E * A},
               {c.UserDef_BendStiffness.get(), 30 * 4 * E * I},
               {c.UserDef_JointStiffness.get(), 30 * 12 * E * I},
               {c.UserDef_TorsionStiffness.get(), 30 * E * 2 * I / 2.6}};
  for (const Case& k : cases) EXPECT_FLOAT_EQ(k.Parameter->Value, float(k.Hand)) << k.Parameter->TagName;
  // The same to the five digits of hand figures.
  EXPECT_NEAR(c.UserDef_AxialStiffness->Value / 1.4844e11, 1, 1e-4);
  // The written figure is independent of the formulas above: 30 * 4 * 2.1e11 * 7.363e-5 =
  // 1.8555e9. A wrong constant shared by test and code would show here.
  EXPECT_NEAR(c.UserDef_BendStiffness->Value / 1.8555e9, 1, 1e-4);
  EXPECT_NEAR(c.UserDef_JointStiffness->Value / 5.5665e9, 1, 1e-4);
  EXPECT_NEAR(c.UserDef_TorsionStiffness->Value / 3.5683e8, 1, 1e-4);
  // The bushing getters give the parameters as they stand.
  EXPECT_EQ(c.GetAxialStiffness(true), double(c.UserDef_AxialStiffness->Value));
  // For a bushing a stiffness of 0 stands as the user's value. It is neither derived again nor
  // raised to the lower limit that applies to a hinge.
  c.UserDef_BendStiffness->Value = 0;
  EXPECT_EQ(c.GetBendingStiffness(true), 0);
  // A profiled section or one without material adds nothing.
  TDSPipeSection* p = Add(up, 0.2, 0.1, 1);
  p->SetSectionType(pstProfiled);
  TDSAConnection& d = p->UpperJoint().Connection();
  d.SetConnectionType(cntBushing);
  // No stiffness can be derived here and it stays 0, while the damping ratios keep their default.
  EXPECT_EQ(d.UserDef_AxialStiffness->Value, 0.0f);
  EXPECT_EQ(d.UserDef_AxialDampingRatio->Value, 5.0f);
}

// A new material derives the joint's stiffnesses from the sections while
// they are 0; once set, a further change keeps them.
TEST_F(Joint, ANewMaterialDerivesTheJointDefaults) {
  TDSPipeSection* a = Add(lp, 0.2, 0.1, 1);
  Add(lp, 0.2, 0.1, 1);
  TDSAConnection& c = a->UpperJoint().Connection();
  // Deriving depends on this 0. If adding the sections had already filled the stiffness in, the
  // material change below would leave it alone.
  ASSERT_EQ(c.UserDef_AxialStiffness->Value, 0.0f);
  TMaterial* other = AddNewMaterialToDB(MaterialDB());
  other->SetCaption("Alloy");
  other->SetEE(1, 1e11);
  // Just the lower section changes. The upper one stays steel and is the stiffer of the two, so
  // the expected value is still the one for steel.
  ASSERT_TRUE(a->UpdateMaterial("Alloy"));
  // The larger share is the steel section's.
  EXPECT_FLOAT_EQ(c.UserDef_AxialStiffness->Value, float(30 * E * PI * (0.04 - 0.01) / 4));
  EXPECT_EQ(a->UpperJoint().ContactType(), cttContact);
  // The contact radius is filled in on the same occasion, as half the outer diameter: 0.2 / 2 =
  // 0.1.
  EXPECT_EQ(a->UpperJoint().Contact().ContactRadius->Value, 0.1f);
  // 3 stands for a value set by the user. Being other than 0, it survives the next change of
  // material.
  c.UserDef_AxialStiffness->Value = 3;
  EXPECT_TRUE(a->UpdateMaterial("Steel"));
  EXPECT_EQ(c.UserDef_AxialStiffness->Value, 3.0f);
}

TEST_F(Joint, ConnectionStiffnessesOfAGeneratedModel) {
  TDSPipeSection* a = Add(lp, 0.2, 0.1, 2);
  TDSPipeSection* b = Add(up, 0.16, 0.07, 3);
  TDSAConnection& c = a->UpperJoint().Connection();
  c.SetConnectionType(cntHinge);
  // The top section of DC has its upper neighbour in the next part, so the search has to cross
  // from one part to the other.
  ASSERT_EQ(a->UpperJoint().UpperSection(), b);
  const double EAa = E * PI * (0.04 - 0.01) / 4, EAb = E * PI * (0.0256 - 0.0049) / 4;
  const double EIa = E * PI * (std::pow(0.2, 4) - std::pow(0.1, 4)) / 64;
  const double EIb = E * PI * (std::pow(0.16, 4) - std::pow(0.07, 4)) / 64;
  // The rule is 100 times the larger product of stiffness and length. Areas go with 0.03 * 2 =
  // 0.06 below and 0.0207 * 3 = 0.0621 above, so the upper section decides here.
  EXPECT_NEAR(c.GetAxialStiffness(false) / (100 * std::max(EAa * 2, EAb * 3)), 1, 1e-12);
  // For bending the lower section decides: 0.0015 * 2 = 0.0030 against 0.00063 * 3 = 0.0019. The
  // two checks together show that the larger one is chosen anew for each stiffness.
  EXPECT_NEAR(c.GetBendingStiffness(false) / (100 * std::max(EIa * 2, EIb * 3)), 1, 1e-12);
  EXPECT_NEAR(c.GetTorsionStiffness(false) / (100 * std::max(G * 2 * EIa / E * 2, G * 2 * EIb / E * 3)), 1, 1e-12);
  // The lateral joint stiffness uses the same bending products with a factor of 1000 instead of
  // 100.
  EXPECT_NEAR(c.GetJointStiffness(false) / (1000 * std::max(EIa * 2, EIb * 3)), 1, 1e-12);
  // 100*EA*L of the upper tube is above 1e12 N/m: held there; the bending
  // value lies within its limits and stays.
  ASSERT_GT(100 * EAb * 3, 1e12);
  // The argument true asks for the value held within its limits, false for the plain result. Here
  // the plain value is about 1.02e12, just above the limit.
  EXPECT_EQ(c.GetAxialStiffness(true), 1e12);
  EXPECT_EQ(c.GetBendingStiffness(true), c.GetBendingStiffness(false));
  // The topmost section: the joint stiffness from its own axial stiffness.
  TDSAConnection& top = b->UpperJoint().Connection();
  EXPECT_NEAR(top.GetJointStiffness(false) / (1000 * EAb * 3), 1, 1e-12);
  // A soft hinge is held at the lower limit.
  TDSPipeSection* soft = Add(up, 0.16, 0.07, 1);
  // The automatic value has to be switched off, otherwise the given stiffness of 10 would not be
  // the one used.
  soft->SetAutoAxialStiffness(false);
  soft->SetLinearAxialStiffness(10);
  TDSAConnection& s = soft->UpperJoint().Connection();
  s.SetConnectionType(cntHinge);
  // 100 * 10 * 1 m = 1000 before the limits, which is then raised to the lower limit of 5e7.
  EXPECT_EQ(s.GetAxialStiffness(false), 1000);
  EXPECT_EQ(s.GetAxialStiffness(true), 5e7);
  // The larger mass and moments of the two sections.
  EXPECT_EQ(c.MaxMass(), std::max(a->Mass(), b->Mass()));
  EXPECT_EQ(c.MaxAxialInertiaMoment(), std::max(a->AxialInertiaMoment(), b->AxialInertiaMoment()));
  EXPECT_EQ(c.MaxLateralInertiaMoment(), std::max(a->LateralInertiaMoment(), b->LateralInertiaMoment()));
}

TEST_F(Joint, NamesOfJoints) {
  TDSPipeSection* a = Add(lp, 0.2, 0.1, 1);
  TDSPipeSection* a2 = Add(lp, 0.2, 0.1, 1);
  TDSPipeSection* b = Add(up, 0.2, 0.1, 1);
  // Between two sections of one part the joint takes the part's name alone. Between parts it joins
  // both names with an underscore, and at the top of the string the second name stays empty,
  // leaving "DP_".
  EXPECT_EQ(a->UpperJoint().ZQName(), "DC");
  EXPECT_EQ(a2->UpperJoint().ZQName(), "DC_DP");
  EXPECT_EQ(b->UpperJoint().ZQName(), "DP_");
  // Without a section there is no part to take a name from, so a general word is used.
  TDSAJoint alone;
  EXPECT_EQ(alone.ZQName(), "Joint");
}

TEST_F(Joint, ContactRadiusFromTheSections) {
  TDSPipeSection* a = Add(lp, 0.2, 0.1, 1);
  Add(up, 0.25, 0.1, 1);
  TDSAJoint& j = lp->GetSection(0)->UpperJoint();
  (void)a;
  // The radius is half the larger outer diameter of the two sections: 0.25 / 2 = 0.125, here from
  // the upper one.
  j.InitDefaultParameters();
  EXPECT_EQ(j.Contact().ContactRadius->Value, 0.125f);
  j.SetContactType(cttPad);
  // For a pad a radius other than 0 counts as the user's choice and is kept. Set back to 0, it is
  // derived again.
  j.Contact().ContactRadius->Value = 0.05f;
  j.InitDefaultParameters();
  EXPECT_EQ(j.Contact().ContactRadius->Value, 0.05f);
  j.Contact().ContactRadius->Value = 0;
  j.InitDefaultParameters();
  EXPECT_EQ(j.Contact().ContactRadius->Value, 0.125f);
  // Whether the radius can steer depends on the kind: not for a contact or a pad, but for the
  // other three. The offset can steer for each of the five.
  struct Case {
    TDSAPipeContactType Kind;
    bool RadiusMaySteer;
  } kinds[] = {{cttNone, true}, {cttContact, false}, {cttOffset, true}, {cttPad, false}, {cttFixation, true}};
  for (const Case& k : kinds) {
    j.SetContactType(k.Kind);
    EXPECT_EQ(j.Contact().ContactRadius->SteeringAvailable(), k.RadiusMaySteer) << int(k.Kind);
    EXPECT_TRUE(j.Contact().Offset->SteeringAvailable());
  }
}

TEST_F(Joint, SteeringIdentifiers) {
  Add(lp, 0.2, 0.1, 1);
  Add(up, 0.2, 0.1, 1);
  TDSAConnection& c = lp->GetSection(0)->UpperJoint().Connection();
  c.SetConnectionType(cntHinge);
  std::vector<std::string> lines;
  std::string names;
  // Adds to the given lines and names and leaves them alone when nothing steers, so one pair can
  // collect identifiers from several elements.
  c.AddSteeringIdents(lines, names);  // nothing steers yet
  EXPECT_TRUE(lines.empty());
  c.ToolFace->Steering = true;
  c.ToolFace->Value = 30;
  // The flag is set on a parameter that this kind does not use, so it must add no line: the count
  // below stays at 1.
  c.BendAngle->Steering = true;  // a hinge has no bend angle
  c.AddSteeringIdents(lines, names);
  ASSERT_EQ(lines.size(), 1u);
  const std::string name = "stp_Toolface_CN_Hinge_DC_DP";
  // The identifier holds name, value and unit separated by #. The name is built from the tag, CN
  // for a connection, the kind and the joint's name, and has to match the text that refers to it.
  EXPECT_EQ(lines[0], "  cnst=(" + name + "# 30# \"" + GetUnitCaptionByCode(92) + "\");");
  EXPECT_EQ(names, name);
  EXPECT_TRUE(ParsesAsIdentifier(lines[0], name, 30));
  // In the model text a steering parameter is replaced by its identifier, so this must be the very
  // name declared in the line above.
  EXPECT_EQ(c.ToolFace->ZQParString(), name);
  EXPECT_EQ(c.BendAngle->ZQParString(), "stp_BendAngle_CN_Hinge_DC_DP");
  c.BendAngle->Steering = false;
  c.BendAngle->Value = 0.1f;
  // Once it no longer steers, the parameter gives its number, widened to double: 0.1f becomes
  // 0.100000001490116.
  EXPECT_EQ(c.BendAngle->ZQParString(), "0.100000001490116");
  // A second element extends the names with a comma; a part name holding
  // 2.5 gives 2p5.
  upper.fZQName = "BHA 2.5/x";
  TDSAPipeContact& k = lp->GetSection(0)->UpperJoint().Contact();
  k.ContactType = cttOffset;
  k.Offset->Steering = true;
  k.Offset->Value = 0.0125f;
  // The same lines and names are passed again, and the contact adds itself behind the connection.
  // Its names carry CT in place of CN.
  k.AddSteeringIdents(lines, names);
  ASSERT_EQ(lines.size(), 2u);
  const std::string offset = "stp_Offset_CT_Offset_DC_BHA2p5x";
  EXPECT_EQ(names, "stp_Toolface_CN_Hinge_DC_DP," + offset);
  EXPECT_TRUE(ParsesAsIdentifier(lines[1], offset, double(0.0125f)));
  // A mud motor: the speed in revolutions per minute, the name without
  // kind or joint.
  TDSAConnection& m = up->GetSection(0)->UpperJoint().Connection();
  m.SetConnectionType(cntMudMotor);
  EXPECT_TRUE(m.SteeringElement());
  // The speed is stored in radians per second: 10.471975 * 60 / (2 * pi) = 100, the number
  // expected in the identifier.
  m.MudMotorParameters.MudMotorRPM->Value = 10.471975511966f;
  std::vector<std::string> mm;
  std::string mmNames;
  m.AddSteeringIdents(mm, mmNames);
  ASSERT_EQ(mm.size(), 1u);  // flow rate steers too, but the input is the speed
  EXPECT_EQ(mm[0], "  cnst=(stp_MM_RPM_# 100# \"" + GetUnitCaptionByCode(351) + "\");");
  EXPECT_TRUE(ParsesAsIdentifier(mm[0], "stp_MM_RPM_", 100));
  // The input type decides which of the two steering parameters is given out, so switching it
  // swaps the speed for the flow rate.
  m.MudMotorParameters.MudMotorInputType = mitFlowRate;
  // Cleared by hand because AddSteeringIdents appends; otherwise the names would still start with
  // the speed.
  mm.clear();
  mmNames.clear();
  m.AddSteeringIdents(mm, mmNames);
  EXPECT_EQ(mmNames, "stp_MM_FlowRate_");
}

TEST_F(Joint, Parameters) {
  TDSParameterList list;
  TDSParameter* p = list.NewParameter(nullptr, "Tool face", "Toolface", 12.5f, 17, 92, 1051, true, -1);
  TDSParameter* q = list.NewParameter(nullptr, "Length", "Pad", "my comment", 0.5f, 27, 53, 1012, false, -1);
  // Without a comment of its own a parameter gets a localised text, while a given comment is kept.
  EXPECT_EQ(p->Comment, base::LocalisedStrings(185165));
  EXPECT_EQ(q->Comment, "my comment");
  // The look-up ignores case and accepts the tag with or without the suffix of a steering element.
  // Unknown tags give null.
  EXPECT_EQ(list.GetParameterByTagName("toolface_steeringparameter"), p);
  EXPECT_EQ(list.GetParameterByTagName("TOOLFACE"), p);
  EXPECT_EQ(list.GetParameterByTagName("Shift"), nullptr);
  EXPECT_EQ(p->ZQIdentValue(), 12.5f);
  EXPECT_EQ(p->ZQUnitCaption(), GetUnitCaption(1, 17, 92, 1051, nullptr));
  EXPECT_EQ(p->ZQIdentName(), "stp_Toolface_");
  // The shown value follows the unit system: mm in SI, inches in imperial.
  EXPECT_FLOAT_EQ(q->UserValue(), 500.0f);
  ModuleOptions->UnitSystem = 2;
  // 0.5 m is 500 mm or 19.685 inches. The stored value stays in metres and just the shown one
  // follows the options.
  EXPECT_FLOAT_EQ(q->UserValue(), float(0.5 / 0.0254));
  // 1 is taken as an inch because system 2 is still set, so 0.0254 is stored.
  q->SetUserValue(1);
  EXPECT_FLOAT_EQ(q->Value, 0.0254f);
  EXPECT_EQ(q->GetNameWithUnit(), "Length, " + q->UnitCaption());
  ModuleOptions->UnitSystem = 1;
  bool modified = false;
  // The flag is raised by a change and left alone by an equal value. Not-a-number differs from any
  // number, so it counts as a change.
  p->SetValue(12.5f, modified);
  EXPECT_FALSE(modified);
  p->SetValue(std::nanf(""), modified);
  EXPECT_TRUE(modified);
  // Equal apart from name and comment.
  TDSParameter r(nullptr, "Other", "Pad", 0.0254f, 27, 53, 1012, false, -1);
  r.Comment = "x";
  EXPECT_TRUE(r.EqualTo(*q));
  // Lists of other lengths are not copied.
  TDSParameterList two;
  two.NewParameter(nullptr, "a", "A", 1, -1, 50, 1000, false, -1);
  // This list has two parameters and the other one. Copying is skipped as a whole, so the first
  // value is still not-a-number and not 1.
  list.Assign(two);
  EXPECT_TRUE(std::isnan(p->Value));
  TDSParameterGroup* g = list.Groups.NewGroup("Pads");
  TDSParameter* gp = g->NewParameter(nullptr, "Width", "Width", 0.1f, 27, 53, 1012);
  EXPECT_EQ(gp->Group, g);
  // A parameter made through a group also counts in the list: two made directly and one in the
  // group.
  EXPECT_EQ(list.Count(), 3);
}

TEST_F(Joint, AParameterWithoutItsElementKeepsItsValueAndStopsSteering) {
  // Starts with steering on and a value of 7, so loading has something to keep and something to
  // switch off.
  TDSParameter p(nullptr, "Tool face", "Toolface", 7, 17, 92, 1051, true, -1);
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText("<Connection><Other>1</Other></Connection>"));
  p.LoadFromXML(doc.DocumentElement());
  EXPECT_EQ(p.Value, 7.0f);
  EXPECT_FALSE(p.Steering);
  // The steering flag follows from the element's name: finding the one with the suffix turns
  // steering back on and takes over its value.
  ASSERT_TRUE(doc.LoadFromText("<Connection><Toolface_SteeringParameter><Value>45</Value>"
                               "</Toolface_SteeringParameter></Connection>"));
  p.LoadFromXML(doc.DocumentElement());
  EXPECT_EQ(p.Value, 45.0f);
  EXPECT_TRUE(p.Steering);
}

TEST_F(Joint, MudMotorSet) {
  TMudMotorParameters m;
  const std::string bytes = WrittenBytes("Connection", [&](TXMLDocument& d, TXMLNode r) { m.AddToXML(d, r); });
  // Single values are written as their shortest decimal text.
  const std::string order[] = {"<MudMotorInputType>MMRPM</MudMotorInputType>",
                               "<MM_RPM_SteeringParameter>",
                               "<Value>0</Value>",
                               "<MM_FlowRate_SteeringParameter>",
                               "<Value>350</Value>",
                               "<SpeedRatio>0.4</SpeedRatio>",
                               "<RotorLobeCount>3</RotorLobeCount>",
                               "<Eccentricity>0.01</Eccentricity>",
                               "<RPM_Control_I>15000</RPM_Control_I>",
                               "<RPM_Control_P>200000</RPM_Control_P>"};
  // Each search starts where the last match was found, so the texts have to appear in this order
  // and not just somewhere.
  size_t at = 0;
  for (const std::string& s : order) {
    const size_t f = bytes.find(s, at);
    ASSERT_NE(f, std::string::npos) << s << "\n" << bytes;
    at = f;
  }
  TMudMotorParameters pump;
  // The set filled by InitDefaultParameters differs from a newly made one: flow rate 0 instead of
  // 350, speed ratio 0.01 instead of 0.4, and both control gains 100 times as large.
  pump.InitDefaultParameters();
  EXPECT_EQ(pump.FlowRate->Value, 0.0f);
  EXPECT_EQ(pump.SpeedRatio->Value, 0.01f);
  EXPECT_EQ(pump.MudMotorRPMControl_I->Value, 1.5e6f);
  EXPECT_EQ(pump.MudMotorRPMControl_P->Value, 2e7f);
  EXPECT_EQ(pump.Eccentricity->Value, 0.01f);
  TMudMotorParameters other;
  other.MudMotorInputType = mitFlowRate;
  EXPECT_FALSE(other.EqualTo(m));
  TXMLDocument doc;
  // The input word is matched with case, so "mmrpm" is not known and selects the flow rate.
  ASSERT_TRUE(doc.LoadFromText("<Connection><MudMotorInputType>mmrpm</MudMotorInputType><mm_rpm>5</mm_rpm>"
                               "</Connection>"));
  TMudMotorParameters r;
  r.LoadFromXMLNode(doc.DocumentElement());
  EXPECT_EQ(r.MudMotorInputType, mitFlowRate);
  EXPECT_FALSE(r.MudMotorRPM->Steering);  // visited, but its elements are not there by their exact names
  EXPECT_EQ(r.MudMotorRPM->Value, 0.0f);
  // 10.471975511966 rad/s is 100 rev/min in both unit systems.
  r.MudMotorRPM->Value = 10.471975511966f;
  // The unit has no imperial counterpart to convert to, so both systems must show the same number.
  for (int system : {1, 2}) {
    ModuleOptions->UnitSystem = system;
    EXPECT_NEAR(r.MudMotorRPM->UserValue(), 100, 1e-4) << system;
  }
  ModuleOptions->UnitSystem = 1;
}

// --- The element -----------------------------------------------------------

TEST_F(Joint, EveryKindWritesReadsAndWritesAgainByteForByte) {
  const TDSAConnectionType connections[] = {cntJoint, cntHinge, cntCVJoint, cntBend, cntBushing, cntMudMotor};
  const TDSAPipeContactType contacts[] = {cttNone, cttContact, cttOffset, cttPad, cttFixation};
  // Runs 6 connection kinds * 5 contact kinds * 2 steering states, 60 combinations. The trace
  // names the failing one.
  for (TDSAConnectionType cn : connections)
    for (TDSAPipeContactType ct : contacts)
      for (bool steering : {false, true}) {
        SCOPED_TRACE(std::to_string(cn) + " " + std::to_string(ct) + " " + std::to_string(steering));
        // Empties the pipe first, so section numbers and neighbours are the same for each
        // combination.
        lp->ClearSections();
        TDSPipeSection* s = Add(lp, 0.2, 0.1, 1.5);
        // Gives the joint an upper neighbour, from which defaults such as the bushing stiffnesses
        // are also derived.
        Add(lp, 0.17, 0.07, 2);
        TDSAJoint& j = s->UpperJoint();
        // The kinds come before the values, because choosing a kind can fill in defaults that
        // would otherwise mix with the test values.
        j.SetConnectionType(cn);
        j.SetContactType(ct);
        j.Connection().ToolFace->Value = 12.25f;
        j.Connection().ToolFace->Steering = steering;
        j.Connection().UserDef_JointStiffness->Value = 2.5e7f;
        // Connection and contact get opposite flags, so reading one in place of the other would
        // change the text.
        j.Connection().ToolfaceControlEnabled = !steering;
        j.Contact().Offset->Value = 0.003f;
        j.Contact().Offset->Steering = steering;
        j.Contact().ToolfaceControlEnabled = steering;
        const std::string first =
            WrittenBytes("Sections", [&](TXMLDocument& d, TXMLNode r) { s->AddToXML(d, r); });
        // A standard joint is left out of the text, and that is decided by the two kinds alone.
        // Values changed on such a joint are therefore not stored.
        EXPECT_EQ(first.find("<UpperJoint>") == std::string::npos, cn == cntJoint && ct == cttContact);
        TXMLDocument doc;
        Parse(doc, first);
        // The reading section starts with zero dimensions, so the sizes in the second text can
        // come from nowhere but the first.
        TDSPipeSection* back = Add(lp, 0, 0, 0);
        back->LoadFromXMLNode(doc.DocumentElement().SelectNode("Section"));
        EXPECT_EQ(WrittenBytes("Sections", [&](TXMLDocument& d, TXMLNode r) { back->AddToXML(d, r); }), first);
        // Full equality is asked where neither kind is the standard one. For the other
        // combinations just the bytes are compared, since a standard joint writes nothing that
        // could bring its values back.
        if (cn != cntJoint && ct != cttContact) {
          EXPECT_TRUE(back->UpperJoint().EqualTo(j));
        }
      }
}

TEST_F(Joint, KindWordsAndBadValues) {
  TDSPipeSection* s = Add(lp, 0.2, 0.1, 1);
  TDSAJoint& j = s->UpperJoint();
  TXMLDocument doc;
  ASSERT_TRUE(doc.LoadFromText("<UpperJoint><Connection><ConnectionType>bushing</ConnectionType>"
                               "<AxialStiffness>7</AxialStiffness></Connection>"
                               "<Contact><ContactType>pad</ContactType></Contact></UpperJoint>"));
  j.LoadFromXML(doc.DocumentElement());
  // Kinds are matched with case, so "bushing" and "pad" leave the standard kinds in place. The
  // values next to them are read all the same.
  EXPECT_EQ(j.ConnectionType(), cntJoint);
  EXPECT_EQ(j.ContactType(), cttContact);
  EXPECT_EQ(j.Connection().UserDef_AxialStiffness->Value, 7.0f);
  // "Bushing": the defaults first, then the stored values over them.
  ASSERT_TRUE(doc.LoadFromText("<UpperJoint><Connection><ConnectionType>Bushing</ConnectionType>"
                               "<AxialStiffness>8</AxialStiffness></Connection></UpperJoint>"));
  j.LoadFromXML(doc.DocumentElement());
  EXPECT_EQ(j.ConnectionType(), cntBushing);
  EXPECT_EQ(j.Connection().UserDef_AxialStiffness->Value, 8.0f);
  // The text gives no bend stiffness, so this one comes from the defaults derived when the kind
  // was set. Were the order reversed, the stored 8 could be mixed up with derived values.
  EXPECT_GT(j.Connection().UserDef_BendStiffness->Value, 0.0f);
  EXPECT_EQ(j.Connection().UserDef_BendDampingRatio->Value, 5.0f);
  ASSERT_TRUE(doc.LoadFromText("<UpperJoint><Contact><ContactType>Fixation</ContactType>"
                               "<ToolFaceControlEnabled>perhaps</ToolFaceControlEnabled></Contact></UpperJoint>"));
  try {
    j.LoadFromXML(doc.DocumentElement());
    // Reached when nothing is thrown; without it a reader that silently accepted the bad word
    // would pass.
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    // The message has to quote the text that could not be converted, so a user can find it in the
    // file.
    EXPECT_NE(std::string(e.what()).find("perhaps"), std::string::npos) << e.what();
  }
  // Cutting a section makes the lower piece's joint standard.
  j.SetConnectionType(cntBend);
  // A joint sits at the upper end of its section. After the cut that end belongs to the upper
  // piece, index 1, which keeps the bend, while the new joint between the pieces has to be a plain
  // one.
  ASSERT_TRUE(lp->DivideSectionByLength(0, 0.5));
  EXPECT_TRUE(lp->GetSection(0)->UpperJoint().StandardJoint());
  EXPECT_EQ(lp->GetSection(1)->UpperJoint().ConnectionType(), cntBend);
}

}  // namespace
}  // namespace zq::modules::drillstring
