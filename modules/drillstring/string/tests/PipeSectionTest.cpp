// A pipe section: its area, moments, stiffnesses, masses and buoyed weight
// against hand values and the buoyancy factor, its auto flags, names,
// checks and its "Section" element; the blade and reamer geometry.

#include "modules/drillstring/string/PipeSection.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The tests set the dimensions of a section and compare its derived values with tube formulas
// worked out beside them. While an automatic flag is on, a value follows the dimensions and the
// material; switched off, the section returns a stored value instead. The fixture holds one list
// with one pipe, and each call of Section adds another section to that pipe, so the sections of a
// test pile up and affect indexes and names. A derived fixture further down writes sections to XML
// and reads them back. The last tests cover the contact diameter and radius of blades and reamers
// and the words for their types.
class PipeSection : public TStringTest {
 protected:
  TDSPipeList list;
  TDSPipe* pipe = nullptr;
  void SetUp() override {
    // The base fixture is set up first, and the pipe is made only after it.
    TStringTest::SetUp();
    pipe = list.NewPipe();
  }
  TDSPipeSection* Section(double D, double d, double L, TDSPipeSectionType k = pstUniform) {
    TDSPipeSection* s = pipe->NewSection();
    s->OD = D;
    s->ID = d;
    s->Length = L;
    // The kind is set last. Choosing the blade kind lifts the maximal diameter to the outer one,
    // so OD must have its final value by then.
    s->SetSectionType(k);
    return s;
  }
};

TEST_F(PipeSection, AreaMomentsStiffnessesAndMassesMatchTheTubeFormulas) {
  struct Case {
    double D, d, L;
  } cases[] = {{0.2, 0.1, 1}, {0.127, 0.1086, 9.2}, {0.2032, 0.0714, 3.5}, {0.1, 0, 2}};
  for (const Case& c : cases) {
    TDSPipeSection* s = Section(c.D, c.d, c.L);
    const double A = PI * (c.D * c.D - c.d * c.d) / 4;
    // For 0.2 by 0.1: PI * (0.0016 - 0.0001) / 64, about 7.36e-5 m4.
    const double I = PI * (std::pow(c.D, 4) - std::pow(c.d, 4)) / 64;
    const double m = Rho * A * c.L;
    SCOPED_TRACE(c.D);
    EXPECT_NEAR(s->CSArea(), A, 1e-15);
    EXPECT_NEAR(s->Geom_InertiaMoment(), I, 1e-18);
    EXPECT_NEAR(s->Jx(), I, 1e-18);
    // For a round section the polar moment is twice the bending moment.
    EXPECT_NEAR(s->Jp(), 2 * I, 1e-18);
    EXPECT_NEAR(s->Geom_InertiaMomentPolar(), 2 * I, 1e-18);
    // The large values are compared as ratios to 1, so one relative tolerance fits every row.
    EXPECT_NEAR(s->LinearAxialStiffness() / (E * A), 1, 1e-14);
    EXPECT_NEAR(s->LinearBendingStiffness() / (E * I), 1, 1e-14);
    EXPECT_NEAR(s->LinearTorsionStiffness() / (G * 2 * I), 1, 1e-14);
    EXPECT_NEAR(s->Volume() / (A * c.L), 1, 1e-14);
    EXPECT_NEAR(s->Mass() / m, 1, 1e-14);
    EXPECT_NEAR(s->LinearMass() / (Rho * A), 1, 1e-14);
    EXPECT_NEAR(s->Density() / Rho, 1, 1e-14);
    EXPECT_NEAR(s->AxialInertiaMoment() / (m * (c.D * c.D + c.d * c.d) / 8), 1, 1e-14);
    // This is a thin rod about one end, m * L^2 / 3, so the diameters enter only through the mass.
    EXPECT_NEAR(s->LateralInertiaMoment() / (m * c.L * c.L / 3), 1, 1e-14);
    EXPECT_TRUE(s->CanGetMassByDensity());
  }
}

// Steel of 65.5 ppg in a 12 ppg mud: buoyancy factor (65.5 - 12)/65.5.
TEST_F(PipeSection, BuoyedWeightFollowsTheBuoyancyFactor) {
  // The mud comes out at about 1437.92 kg/m3 and the factor at 53.5 / 65.5 = 0.8168.
  const double steel = 7848.631, mud = steel * 12 / 65.5, BF = (65.5 - 12) / 65.5;
  EXPECT_NEAR(BF, 0.8167939, 5e-8);
  // This changes the material itself, so the sections made below compute with this density too.
  Steel()->Density = steel;
  TDSPipeSection* uniform = Section(0.127, 0.1086, 9.2);
  EXPECT_NEAR(uniform->GetBoyancedWeight(mud) / (uniform->Mass() * 9.81 * BF), 1, 1e-12);
  // Blades add steel: the effective density stays the material's.
  TDSPipeSection* blade = Section(0.2, 0.1, 1, pstBlade);
  blade->BladeGeometry().MaxDiameter = 0.3;
  EXPECT_NEAR(blade->Density() / steel, 1, 1e-14);
  EXPECT_NEAR(blade->GetBoyancedWeight(mud) / (blade->Mass() * 9.81 * BF), 1, 1e-12);
  // A user-given mass: the effective density is mass over volume.
  TDSPipeSection* user = Section(0.2, 0.1, 2);
  user->SetAutoLinearMass(false);
  user->SetLinearMass(100);
  // V is about 0.0471 m3, so 200 kg give about 4244 kg/m3. The buoyancy factor is then 1 - 1437.9
  // / 4244, about 0.66, and no longer that of steel.
  const double V = PI * (0.04 - 0.01) / 4 * 2, rho = 200 / V;
  EXPECT_NEAR(user->Density() / rho, 1, 1e-14);
  EXPECT_NEAR(user->GetBoyancedWeight(mud) / (200 * 9.81 * (1 - mud / rho)), 1, 1e-12);
  // No volume, no weight.
  EXPECT_EQ(Section(0, 0, 1)->GetBoyancedWeight(mud), 0);
}

TEST_F(PipeSection, DefaultDimensionsFollowTheOptionAndThePipeBelow) {
  TDSPipeSection* first = pipe->NewSection();
  EXPECT_EQ(first->OD, 0.25);
  EXPECT_EQ(first->ID, 0.1);
  EXPECT_EQ(first->Length, 1);
  EXPECT_EQ(first->MaterialCaption(), "Steel");
  EXPECT_EQ(first->Caption, base::LocalisedStrings(181270) + "_1");
  // The change comes before the second pipe gets its section, because the defaults are taken when
  // a section is made.
  first->OD = 0.2;
  TDSPipeSection* around = list.NewPipe()->NewSection();
  // The numbers fit a factor of 1.5 at each step: 0.2 * 1.5 = 0.3 inside and 0.3 * 1.5 = 0.45
  // outside.
  EXPECT_NEAR(around->ID, 0.3, 1e-15);
  EXPECT_NEAR(around->OD, 0.45, 1e-15);
  EXPECT_EQ(around->Length, 1);
  // With the option off a new section starts at zero throughout, so the caller has to fill in
  // every dimension.
  ModuleOptions->DS_UseDefaultGeometry = false;
  TDSPipeSection* none = pipe->NewSection();
  EXPECT_EQ(none->OD, 0);
  EXPECT_EQ(none->ID, 0);
  EXPECT_EQ(none->Length, 0);
}

// The contact diameter over the blades is single precision: 0.3 stands for
// 0.3f, so the blade share is (0.3f^2 - 0.2^2)*0.3*pi/4 and the volumes with
// blades agree with the decimal figure to float precision.
TEST_F(PipeSection, VolumesOfTheKinds) {
  struct Case {
    TDSPipeSectionType Kind;
    TDSReamerType Reamer;
    double Volume;
  } cases[] = {
      {pstUniform, drtRollerReamer, 0.023561944901923454},
      {pstBlade, drtRollerReamer, 0.035342917352885174},
      {pstReamer, drtRollerReamer, 0.035342917352885174},
      {pstReamer, drtFixedBlades, 0.035342917352885174},
      {pstReamer, drtHoleOpener, 0.035342917352885174},
      {pstReamer, drtExpandableReamer, 0.023561944901923454},
      // A profiled section takes the plain ring.
      {pstProfiled, drtRollerReamer, 0.023561944901923454},
  };
  for (const Case& c : cases) {
    TDSPipeSection* s = Section(0.2, 0.1, 1, c.Kind);
    // Both geometries get a diameter of 0.3 whatever the kind, so the rows with the plain ring
    // volume prove that it is ignored there.
    s->BladeGeometry().MaxDiameter = 0.3;
    s->ReamerGeometry().MaxDiameter = 0.3;
    s->ReamerGeometry().ReamerType = c.Reamer;
    // The decimal figures suppose exactly 0.3, hence the loose relative tolerance. The plain ring
    // is 0.03 * PI / 4 and the bladed one (0.03 + 0.3 * 0.05) * PI / 4.
    EXPECT_NEAR(s->Volume(), c.Volume, c.Volume * 1e-7) << int(c.Kind) << " " << int(c.Reamer);
    const double cd = double(0.3f);
    // Comparing doubles with == is exact here, since both sides come from the same literal.
    const double exact = c.Volume == 0.023561944901923454 ? c.Volume
                                                          : (0.04 - 0.01 + 0.3 * (cd * cd - 0.04)) * PI / 4;
    EXPECT_NEAR(s->Volume(), exact, 1e-17) << int(c.Kind) << " " << int(c.Reamer);
  }
  // An inner diameter above the outer one gives no volume.
  EXPECT_EQ(Section(0.1, 0.2, 1)->Volume(), 0);
}

TEST_F(PipeSection, BladeMassAndLinearMass) {
  TDSPipeSection* s = Section(0.2, 0.1, 1, pstBlade);
  s->BladeGeometry().MaxDiameter = 0.3;
  // While the flag is on, the linear mass is that of the body alone, but the mass below includes
  // the blades. Mass is therefore not LinearMass times Length for a bladed section.
  EXPECT_NEAR(s->LinearMass(), Rho * PI * (0.04 - 0.01) / 4, 1e-10);
  EXPECT_NEAR(s->Mass(), Rho * 0.035342917352885174, Rho * 0.0353 * 1e-7);
  // Switching the flag off stores the mass per metre with the blades, so the linear mass rises by
  // a factor of 1.5, from 0.02356 to 0.03534 times Rho.
  s->SetAutoLinearMass(false);
  EXPECT_NEAR(s->LinearMass(), s->Mass() / s->Length, 1e-10);
  EXPECT_NEAR(s->LinearMass(), Rho * 0.035342917352885174, Rho * 0.0353 * 1e-7);
}

TEST_F(PipeSection, SwitchingAFlagOffKeepsTheValueInForce) {
  TDSPipeSection* s = Section(0.2, 0.1, 1);
  const double EI = s->LinearBendingStiffness();
  // The value in force is copied into the stored one at this moment, so the switch itself changes
  // nothing.
  s->SetAutoBendingStiffness(false);
  EXPECT_EQ(s->LinearBendingStiffness(), EI);
  const double Jx = s->Jx();
  // With a stored stiffness, Jx is worked back from it as EI / E and no longer from the diameters.
  EXPECT_NEAR(Jx, EI / E, 1e-20);
  s->OD = 0.25;
  EXPECT_EQ(s->LinearBendingStiffness(), EI);
  EXPECT_EQ(s->Jx(), Jx);
  // The geometric moment ignores the flag and follows the new diameter. It can therefore differ
  // from Jx.
  EXPECT_NEAR(s->Geom_InertiaMoment(), PI * (std::pow(0.25, 4) - std::pow(0.1, 4)) / 64, 1e-18);
  // The axial and torsion flags alike; switching on again computes.
  s->SetAutoAxialStiffness(false);
  s->SetAutoTorsionStiffness(false);
  const double EA = s->LinearAxialStiffness(), GJ = s->LinearTorsionStiffness();
  // The axial stiffness was stored after OD became 0.25, so that is the diameter it keeps when OD
  // goes to 0.3.
  EXPECT_NEAR(EA, E * PI * (0.25 * 0.25 - 0.01) / 4, 1e-3);
  s->OD = 0.3;
  EXPECT_EQ(s->LinearAxialStiffness(), EA);
  EXPECT_EQ(s->LinearTorsionStiffness(), GJ);
  s->SetAutoAxialStiffness(true);
  // On again, the flag brings back the computed value for the present diameter of 0.3, not the
  // stored one.
  EXPECT_NEAR(s->LinearAxialStiffness(), E * PI * (0.09 - 0.01) / 4, 1e-3);
}

TEST_F(PipeSection, FreezingComputedValues) {
  TDSPipeSection* s = Section(0.2, 0.1, 2, pstBlade);
  s->BladeGeometry().MaxDiameter = 0.3;
  // The result tells whether the value in force has changed, not whether anything was stored. With
  // the flag on it is false, yet the stored stiffness is filled.
  EXPECT_FALSE(s->ComputeBendingStiffness());
  EXPECT_EQ(s->UserDefBendingStiffness(), s->LinearBendingStiffness());
  EXPECT_FALSE(s->ComputeLinearMass());  // auto: the value in force stays
  s->SetAutoLinearMass(false);
  s->SetLinearMass(5);
  // The value in force goes from 5 to the computed one, so this call returns true. The repeated
  // call finds nothing to change and returns false.
  EXPECT_TRUE(s->ComputeLinearMass());
  // Per metre and with the blades, so the length of 2 does not appear.
  EXPECT_NEAR(s->LinearMass(), Rho * 0.035342917352885174, Rho * 0.0353 * 1e-7);
  EXPECT_FALSE(s->ComputeLinearMass());
}

TEST_F(PipeSection, WithoutMaterialNothingIsComputed) {
  TDSPipeSection* s = Section(0.2, 0.1, 1);
  s->SetMaterialCaption("Unobtainium");
  // An unknown material name is kept as a caption but yields a null material. The values that need
  // one come out as 0, so a zero mass may simply mean a wrong name.
  EXPECT_EQ(s->Material(), nullptr);
  EXPECT_EQ(s->LinearAxialStiffness(), 0);
  EXPECT_EQ(s->LinearMass(), 0);
  EXPECT_EQ(s->Mass(), 0);
  EXPECT_FALSE(s->CanGetMassByDensity());
  // The material is found whatever the letter case.
  s->SetMaterialCaption("STEEL");
  EXPECT_EQ(s->Material(), Steel());
  // True means that the name has changed, and a difference in letter case alone does not count.
  EXPECT_FALSE(s->UpdateMaterial("steel"));
  EXPECT_TRUE(s->UpdateMaterial("Other"));
  EXPECT_EQ(s->MaterialCaption(), "Other");
}

TEST_F(PipeSection, SettingTheMassStoresALinearMass) {
  TDSPipeSection* s = Section(0.2, 0.1, 4);
  s->SetAutoLinearMass(false);
  s->SetMass(100);
  // The mass is kept per metre, 100 / 4 = 25, so a later change of the length would change the
  // mass.
  EXPECT_EQ(s->LinearMass(), 25);
  EXPECT_EQ(s->Mass(), 100);
  s->Length = 0;
  s->SetMass(100);
  // With no length the division is not possible. The stored value becomes 0, and the earlier 25 is
  // lost.
  EXPECT_EQ(s->LinearMass(), 0);
}

TEST_F(PipeSection, ZQNameRewritesTheCaption) {
  pipe->NewSection();
  pipe->NewSection();
  TDSPipeSection* s = pipe->NewSection();
  s->Caption = "";
  // Asking for this name has a side effect: it writes the section's caption. The empty caption of
  // the section at index 2 becomes "S.2", the last piece of the name.
  const std::string n = s->ZQName();
  EXPECT_EQ(n, pipe->ZQName() + "_S.2");
  EXPECT_EQ(s->Caption, "S.2");
  TDSPipeSection* t = pipe->GetSection(0);
  // Called for its effect on the caption, not for the name it returns.
  t->ZQName();
  EXPECT_EQ(t->Caption, "S.1_1");
}

TEST_F(PipeSection, NamesPositionsAndNeighboursInADrillString) {
  std::vector<TTestPart*> parts;
  TTestPart lower, upper;
  lower.fDistanceFromBit = 0;
  upper.fDistanceFromBit = 12;
  upper.fCaption = "Collar";
  upper.fIndexString = "2";
  // Both parts point to the same vector, which is filled on the next line. Its order, lower part
  // first, decides who is whose neighbour.
  lower.String = upper.String = &parts;
  parts = {&lower, &upper};
  TDSPipe* ls = lower.fPipes.NewPipe();
  ls->NewSection();
  TDSPipeSection* lowTop = ls->NewSection();
  TDSPipe* us = upper.fPipes.NewPipe();
  us->Alignment = 0.5;
  TDSPipeSection* a = us->NewSection();
  a->Length = 2;
  TDSPipeSection* b = us->NewSection();
  b->Caption = "B";
  // The offset of the pipe plus the length of the section below: 0.5 + 2 = 2.5. With the part 12 m
  // from the bit this makes 14.5.
  EXPECT_EQ(b->Alignment(), 2.5);
  EXPECT_EQ(b->DistanceFromBit(), 14.5);
  // The part's own index text, then the number of the section counted from 1.
  EXPECT_EQ(b->IndexString(), "2.2");
  EXPECT_EQ(b->FullName(), "Collar." + us->Caption() + ".B");
  // The search goes across the border of the part: below the lowest section of the first pipe
  // comes the top section of the part below.
  EXPECT_EQ(a->GetLowerSection(), lowTop);
  EXPECT_EQ(lowTop->GetUpperSection(), a);
  // The same object, not an equal one. A section's lower joint is the upper joint of the section
  // beneath it, so a change through either is seen by both.
  EXPECT_EQ(a->LowerJoint(), &lowTop->UpperJoint());
  EXPECT_EQ(b->GetUpperSection(), nullptr);
  // Counted from 0: two sections in the lower part and one below in its own pipe.
  EXPECT_EQ(b->GlobalIndex(), 3);
  ls->SetModelType(pmtRigid);
  // Sections of a rigid pipe drop out of the count, so the two of the lower part no longer matter:
  // 3 - 2 = 1.
  EXPECT_EQ(b->GlobalIndex(), 1);
  // A second pipe of a part has no neighbours in other parts.
  TDSPipeSection* other = upper.fPipes.NewPipe()->NewSection();
  EXPECT_EQ(other->GetLowerSection(), nullptr);
}

TEST_F(PipeSection, ValidationListsEveryFailedCheckWithItsPrefix) {
  // One section with several faults: the checks do not stop at the first one, and the messages
  // come in a fixed order.
  TDSPipeSection* s = Section(0.25, 0.1, 0);
  s->SetMaterialCaption("Nothing");
  std::vector<std::string> warnings, errors;
  EXPECT_FALSE(s->DescriptionIsCorrect(warnings, errors, false));
  // The prefix ends in a space and one more is added before the message, so the full text has two
  // in a row.
  const std::string prefix = s->FullName() + " [" + s->IndexString() + "] : ";
  const int expected[] = {181057, 181058, 180088};
  ASSERT_EQ(errors.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // If a text were missing from the string table, the comparison below would prove no more than
    // the prefix.
    ASSERT_FALSE(base::LocalisedStrings(expected[i]).empty());
    EXPECT_EQ(errors[i], prefix + " " + base::LocalisedStrings(expected[i]));
  }
  EXPECT_TRUE(warnings.empty());
  std::vector<std::string> none;
  EXPECT_TRUE(Section(0.2, 0.1, 1)->DescriptionIsCorrect(warnings, none, false));
  EXPECT_TRUE(none.empty());
  // Every check in its order.
  TDSPipeSection* bad = Section(0, 0.1, 1, pstReamer);
  // The list is emptied first, so that the count below belongs to this section alone.
  errors.clear();
  EXPECT_FALSE(bad->DescriptionIsCorrect(warnings, errors, false));
  ASSERT_EQ(errors.size(), 4u);
  EXPECT_NE(errors[0].find(base::LocalisedStrings(181059)), std::string::npos);
  EXPECT_NE(errors[1].find(base::LocalisedStrings(181060)), std::string::npos);
  EXPECT_NE(errors[2].find(base::LocalisedStrings(180088)), std::string::npos);
  EXPECT_NE(errors[3].find(base::LocalisedStrings(181061)), std::string::npos);
}

TEST_F(PipeSection, BladeKindRaisesTheMaximalDiameterAndIsCheckedAgainstIt) {
  TDSPipeSection* s = Section(0.2, 0.1, 1, pstBlade);
  // The new kind lifts the maximal diameter just to the outer one. That is not yet valid, because
  // the check wants it strictly larger: 0.2 fails and 0.2001 passes.
  EXPECT_EQ(s->BladeGeometry().MaxDiameter, 0.2);
  std::vector<std::string> w, e;
  EXPECT_FALSE(s->DescriptionIsCorrect(w, e, false));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_NE(e[0].find(base::LocalisedStrings(181061)), std::string::npos);
  s->BladeGeometry().MaxDiameter = 0.2001;
  e.clear();
  EXPECT_TRUE(s->DescriptionIsCorrect(w, e, false));
}

TEST_F(PipeSection, SectionTypeWords) {
  struct Case {
    const char* Text;
    TDSPipeSectionType Kind;
  } cases[] = {{"Uniform", pstUniform}, {"Blade", pstBlade},     {"Reamer", pstReamer},
               {"Profiled", pstProfiled}, {"blade", pstUniform}, {"", pstUniform}};
  for (const Case& c : cases) EXPECT_EQ(TDSPipeSection::GetSectionTypeByString(c.Text), c.Kind) << c.Text;
}

// --- The element -----------------------------------------------------------

class SectionElement : public PipeSection {
 protected:
  std::string Write(const TDSPipeSection& s) {
    return WrittenBytes("Sections", [&](TXMLDocument& d, TXMLNode r) { s.AddToXML(d, r); });
  }
  // Reads the first "Section" of bytes into a new section.
  TDSPipeSection* Read(const std::string& bytes) {
    TXMLDocument doc;
    Parse(doc, bytes);
    // The new section joins the fixture's pipe and starts with default dimensions, so what an
    // element leaves out does not read as zero by itself.
    TDSPipeSection* s = pipe->NewSection();
    s->LoadFromXMLNode(doc.DocumentElement().SelectNode("Section"));
    return s;
  }
};

TEST_F(SectionElement, EveryKindWritesReadsAndWritesAgainByteForByte) {
  struct Case {
    TDSPipeSectionType Kind;
    TDSReamerType Reamer;
  } cases[] = {{pstUniform, drtRollerReamer},     {pstBlade, drtRollerReamer},
               {pstReamer, drtRollerReamer},      {pstReamer, drtExpandableReamer},
               {pstReamer, drtFixedBlades},       {pstReamer, drtHoleOpener},
               {pstProfiled, drtRollerReamer}};
  for (const Case& c : cases) {
    TDSPipeSection* s = Section(0.2, 0.0762, 1.5, c.Kind);
    // The ampersand and the angle brackets in the next line must be escaped in the XML and come
    // back unchanged.
    s->Caption = "Stab & co";
    s->Description = "two <blades>";
    s->MaxAllowableTorque = 12000.5;
    s->BladeGeometry().MaxDiameter = 0.31;
    s->BladeGeometry().CircleCount = 3;
    s->BladeGeometry().TwistDirection = tdrAntiClockwise;
    s->ReamerGeometry().MaxDiameter = 0.35;
    s->ReamerGeometry().ReamerType = c.Reamer;
    s->ReamerGeometry().BladesActivated = false;
    s->ReamerGeometry().ReamingDirection = rdrBackward;
    // The flag goes off before the value is set, so that the 1.25e6 is in force when the section
    // is written.
    s->SetAutoTorsionStiffness(false);
    s->SetLinearTorsionStiffness(1.25e6);
    const std::string first = Write(*s);
    TDSPipeSection* back = Read(first);
    // Comparing the bytes catches a child that is written but not read, for it would come back
    // with another value.
    EXPECT_EQ(Write(*back), first) << int(c.Kind);
    // The stored per-length values are the user's after reading, in
    // 15 digits: a second reading gives the same section.
    EXPECT_TRUE(Read(Write(*back))->EqualTo(*back)) << int(c.Kind) << " " << int(c.Reamer);
    EXPECT_EQ(back->Caption, s->Caption);
    EXPECT_EQ(back->Description, s->Description);
    EXPECT_EQ(back->OD, s->OD);
    EXPECT_EQ(back->MaxAllowableTorque, s->MaxAllowableTorque);
    EXPECT_FALSE(back->AutoTorsionStiffness());
    EXPECT_EQ(back->LinearTorsionStiffness(), 1.25e6);
    // The blade geometry has to come back for every kind, while the reamer type is compared
    // further down for reamers only.
    EXPECT_TRUE(back->BladeGeometry().EqualTo(s->BladeGeometry()));
    EXPECT_EQ(back->SectionType(), c.Kind);
    if (c.Kind == pstReamer) {
      EXPECT_EQ(back->ReamerGeometry().ReamerType, c.Reamer);
    }
  }
}

TEST_F(SectionElement, TheGeometryElementsFollowTheKind) {
  TDSPipeSection* reamer = Section(0.2, 0.1, 1, pstReamer);
  std::string r = Write(*reamer);
  // A reamer writes the blade geometry as well as its own, whereas a blade section writes just the
  // one.
  EXPECT_NE(r.find("<BladeGeometry>"), std::string::npos);
  EXPECT_NE(r.find("<ReamerGeometry>"), std::string::npos);
  EXPECT_NE(r.find("<SectionType>Reamer</SectionType>"), std::string::npos);
  TDSPipeSection* blade = Section(0.2, 0.1, 1, pstBlade);
  std::string b = Write(*blade);
  EXPECT_NE(b.find("<BladeGeometry>"), std::string::npos);
  EXPECT_EQ(b.find("<ReamerGeometry>"), std::string::npos);
  // A standard joint writes nothing.
  EXPECT_EQ(b.find("UpperJoint"), std::string::npos);
  // A reamer element under a section read as blade is ignored.
  std::string mixed = r;
  // The lengths 19 and 24 are those of the tag together with its word, so each edit swaps the word
  // and leaves the closing tag alone.
  mixed.replace(mixed.find("<SectionType>Reamer"), 19, "<SectionType>Blade");
  mixed.replace(mixed.find("<ReamerType>RollerReamer"), 24, "<ReamerType>HoleOpener");
  TDSPipeSection* back = Read(mixed);
  EXPECT_EQ(back->SectionType(), pstBlade);
  // The text said hole opener, so the value of a new section here shows that the element was
  // skipped.
  EXPECT_EQ(back->ReamerGeometry().ReamerType, drtRollerReamer);
}

TEST_F(SectionElement, StoredValuesBecomeTheUsersValues) {
  TDSPipeSection* s = Section(0.2, 0.1, 1);
  TDSPipeSection* back = Read(Write(*s));
  // The file holds the stiffness in force. On reading it lands in the stored value even though the
  // automatic flag is on, ready for use once the flag goes off.
  EXPECT_NEAR(back->UserDefBendingStiffness() / s->LinearBendingStiffness(), 1, 1e-14);
  EXPECT_TRUE(back->AutoBendingStiffness());
  back->OD = 0.3;  // the flag is on: it computes again
  EXPECT_NEAR(back->LinearBendingStiffness(), E * PI * (std::pow(0.3, 4) - std::pow(0.1, 4)) / 64, 1e-2);
}

TEST_F(SectionElement, BadValues) {
  const std::string bytes =
      "<Sections><Section><OD>0,2</OD><ID>NULL</ID><Length>-999.25</Length><Caption>K</Caption>"
      "</Section></Sections>";
  TDSPipeSection* s = Read(bytes);
  // A decimal comma, a word and this negative length all read as 0 without an error. The zero also
  // replaces the default of the new section.
  EXPECT_EQ(s->OD, 0);
  EXPECT_EQ(s->ID, 0);
  EXPECT_EQ(s->Length, 0);
  EXPECT_EQ(s->Caption, "K");
  TXMLDocument doc;
  Parse(doc, "<Sections><Section><AutoLinearMass>yes please</AutoLinearMass></Section></Sections>");
  TDSPipeSection* t = pipe->NewSection();
  // A bad flag, unlike a bad number, throws. The try block is used instead of EXPECT_THROW because
  // the message is examined too.
  try {
    t->LoadFromXMLNode(doc.DocumentElement().SelectNode("Section"));
    // Reached only when reading did not throw, which has to count as a failure.
    ADD_FAILURE() << "no conversion error";
  } catch (const EConvertError& e) {
    EXPECT_NE(std::string(e.what()).find("yes please"), std::string::npos) << e.what();
  }
  // Another element name reads nothing.
  Parse(doc, "<Sections><Part><OD>3</OD></Part></Sections>");
  TDSPipeSection* u = pipe->NewSection();
  const double od = u->OD;
  u->LoadFromXMLNode(doc.DocumentElement().SelectNode("Part"));
  // The element is named "Part", so its OD of 3 is ignored and the default stays.
  EXPECT_EQ(u->OD, od);
}

// --- Blade and reamer geometry -------------------------------------------

TEST_F(PipeSection, ContactDiameterOfReamers) {
  TDSPipeSection* s = Section(0.2, 0.1, 1, pstReamer);
  // A reference to the section's own geometry, so the changes made through g show in s->CD() as
  // well.
  TDSAReamerSectionGeometry& g = s->ReamerGeometry();
  g.MaxDiameter = 0.3;
  struct Case {
    TDSReamerType Type;
    bool Out;
    float CD;
  } cases[] = {{drtExpandableReamer, false, 0.2f}, {drtExpandableReamer, true, 0.3f},
               {drtRollerReamer, false, 0.3f},     {drtRollerReamer, true, 0.3f},
               {drtFixedBlades, false, 0.3f},      {drtHoleOpener, false, 0.3f}};
  for (const Case& c : cases) {
    g.ReamerType = c.Type;
    g.BladesActivated = c.Out;
    EXPECT_EQ(g.MaxContactDiameter(), c.CD) << int(c.Type) << c.Out;
    // The float is widened for the comparison, because the double 0.3 is not equal to 0.3f.
    EXPECT_EQ(s->CD(), double(c.CD));
  }
  EXPECT_EQ(g.TwistDirectionFactor(), -1);
  g.TwistDirection = tdrAntiClockwise;
  EXPECT_EQ(g.TwistDirectionFactor(), 1);
}

TEST_F(PipeSection, ContactRadiusAlongTheBlades) {
  TDSPipeSection* owner = Section(0.15, 0.05, 1, pstBlade);
  TDSPipeSection* s = Section(0.15, 0.05, 0.5, pstBlade);
  // The owner is 1 long and the section itself 0.5. The arc is measured along the owner, so its
  // middle lies at 0.5.
  s->ZQSubs_OwnerSection = owner;
  TDSABladeSectionGeometry& g = s->BladeGeometry();
  g.MaxDiameter = 0.2;
  g.CircleCount = 2;
  g.LateralRadii = 100;
  // R - r(1 - cos(asin((a/2 - x)/r))) with R 0.1, r 100, a 1.
  auto arc = [](double x) { return 0.1 - 100 * (1 - std::sqrt(1 - std::pow((0.5 - x) / 100, 2))); };
  EXPECT_NEAR(g.GetContactRadii(0.5f), 0.1, 1e-7);
  EXPECT_NEAR(g.GetContactRadii(0.0f), 0.09875, 1e-6);
  EXPECT_NEAR(g.GetContactRadii(0.25f), arc(0.25), 1e-7);
  // Beyond the arc the edge is clamped at its ends (R - r).
  EXPECT_NEAR(g.GetContactRadii(250.0f), 0.1 - 100, 1e-4);
  // Without that limit the arcsine would return NaN on this side as well.
  EXPECT_FALSE(std::isnan(g.GetContactRadii(-250.0f)));
  // An edge radius not above R: R.
  g.LateralRadii = 0.05f;
  EXPECT_NEAR(g.GetContactRadii(0.3f), 0.1, 1e-7);
  // One circle: the body at both ends of the owner section, R between.
  g.CircleCount = 1;
  // Rounded to float as the method's result is, so the comparisons below can be exact.
  const float body = float(0.15 / 2);
  EXPECT_EQ(g.GetContactRadii(0.0f), body);
  // A point this close to the end still counts as the end.
  EXPECT_EQ(g.GetContactRadii(0.00005f), body);
  EXPECT_EQ(g.GetContactRadii(1.0f), body);
  EXPECT_NEAR(g.GetContactRadii(0.5f), 0.1, 1e-7);
  // Without an owner section the section itself is measured (length 0.5).
  s->ZQSubs_OwnerSection = nullptr;
  // Now 0.5 is the end of the section's own length and gives the body radius, where with the owner
  // it was the middle.
  EXPECT_EQ(g.GetContactRadii(0.5f), body);
  g.CircleCount = 2;
  g.LateralRadii = 100;
  // The middle has moved to 0.25 along with the shorter length, so the full radius is reached
  // there.
  EXPECT_NEAR(g.GetContactRadii(0.25f), 0.1, 1e-7);
}

// A plain TEST, since these conversions need neither a pipe nor the fixture.
TEST(ReamerWords, AllFourTypesHaveAWord) {
  struct Case {
    TDSReamerType Type;
    const char* Word;
  } cases[] = {{drtRollerReamer, "RollerReamer"},
               {drtExpandableReamer, "ExpandableReamer"},
               {drtFixedBlades, "FixedBlades"},
               {drtHoleOpener, "HoleOpener"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ReamerTypeToString(c.Type), c.Word);
    EXPECT_EQ(StringToReamerType(c.Word), c.Type);
  }
  EXPECT_EQ(StringToReamerType("expandablereamer"), drtExpandableReamer);
  // An unknown word falls back to a fixed value, roller reamer here and forward below. The kind of
  // a link, by contrast, stays as it was.
  EXPECT_EQ(StringToReamerType("Drag bit"), drtRollerReamer);
  EXPECT_EQ(StringToReamingDirection("BACKWARD"), rdrBackward);
  EXPECT_EQ(StringToReamingDirection("sideways"), rdrForward);
  EXPECT_EQ(ReamingDirectionToString(rdrBackward), "Backward");
  // The quote and the hash before the 1 leave a single underscore, so different captions can end
  // up with the same name.
  EXPECT_EQ(ReplaceInvalidNameChars("A & \"B\"#1"), "A____B_1");
}

}  // namespace
}  // namespace zq::modules::drillstring
