// A drill-string part: its totals over units, pipes and sections, spreading
// a given mass, drill pipes, materials, names, the outline and the checks.

#include "modules/drillstring/string/Part.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// The tests compare what a part derives from its pipes and sections with figures worked out from
// ring areas, lengths and the steel constants. Add stacks sections on a pipe from its lower end,
// and the part sums them for one unit or multiplies by its quantity for the totals. A section
// computes its mass from its dimensions and material until its automatic flag is switched off, so
// tests that give a mass clear that flag first. Lengths are in metres, and Inch converts the
// figures given in inches.
constexpr double Inch = 0.0254;

class Part : public TStringTest {
 protected:
  static TDSPipeSection* Add(TDSPipe* p, double D, double d, double L) {
    TDSPipeSection* s = p->NewSection();
    // A new section comes with default dimensions, so all three are overwritten.
    s->OD = D;
    s->ID = d;
    s->Length = L;
    return s;
  }
  // For 0.2 by 0.1 this is PI / 4 * 0.03, about 0.02356 m2.
  static double Ring(double D, double d) { return PI / 4 * (D * D - d * d); }
  static bool Holds(const std::vector<std::string>& l, const std::string& t) {
    for (const std::string& s : l)
      if (s.find(t) != std::string::npos) return true;
    return false;
  }
};

TEST_F(Part, QuantityBelowOneStoresOne) {
  const struct {
    int Given, Stored;
  } cases[] = {{0, 1}, {-3, 1}, {1, 1}, {5, 5}};
  for (auto c : cases) {
    TDSPart p;
    p.SetQuantity(c.Given);
    EXPECT_EQ(p.Quantity(), c.Stored) << c.Given;
  }
}

TEST_F(Part, ANewPartHasOneEmptyPipe) {
  TDSPart p;
  EXPECT_EQ(p.Caption(), base::LocalisedStrings(181218));
  EXPECT_EQ(p.PipeCount(), 1);
  EXPECT_EQ(p.PartLength(), 0);
  EXPECT_EQ(p.PartMass(), 0);
  // With no length yet, the figures per metre come out as 0 and not as the result of 0 / 0.
  EXPECT_EQ(p.LinearMass(), 0);
  EXPECT_EQ(p.AverageWeight(), 0);
  EXPECT_EQ(p.SectionCount(), 0);
  // An empty pipe gives a null joint. A part with no pipe throws instead, as a later test shows.
  EXPECT_EQ(p.UpperJoint(), nullptr);
  EXPECT_EQ(p.MaxAllowableAxialGForce, 1000);
  EXPECT_EQ(p.LocalFrictionCoefficient, 0.2);
  EXPECT_EQ(p.SingularImage_Index, -1);
  std::vector<std::string> w, e;
  EXPECT_FALSE(p.DescriptionIsCorrect(w, e, "", false));
  EXPECT_TRUE(Holds(e, base::LocalisedStrings(181062)));
}

TEST_F(Part, ThreeUnitsOfNineMetresWithAGivenMass) {
  TDSPart p;
  p.SetQuantity(3);
  TDSPipeSection* s = Add(p.Shaft(), 0.2, 0.1, 9);
  s->SetAutoLinearMass(false);
  // Stored per metre: 900 / 9 = 100. The totals below take three units, 27 m and 2700 kg, and the
  // mean stays 2700 / 27 = 100.
  s->SetMass(900);
  EXPECT_DOUBLE_EQ(p.TotalLength(), 27);
  EXPECT_DOUBLE_EQ(p.TotalMass(), 2700);
  EXPECT_DOUBLE_EQ(p.AverageWeight(), 100);
  EXPECT_DOUBLE_EQ(p.LinearMass(), 100);
  p.SetLinearMass(120);
  EXPECT_DOUBLE_EQ(s->LinearMass(), 120);
  // The new 120 kg/m times 9 m.
  EXPECT_DOUBLE_EQ(s->Mass(), 1080);
  EXPECT_EQ(p.UpperJoint(), &s->UpperJoint());
}

TEST_F(Part, ASteelShaftOfThreeUnits) {
  const double D = 0.2, d = 0.1, L = 9;
  TDSPart p;
  p.SetQuantity(3);
  Add(p.Shaft(), D, d, L);
  const double m = Rho * Ring(D, d) * L;
  EXPECT_NEAR(p.TotalLength(), 27, 1e-12);
  EXPECT_NEAR(p.TotalMass(), 3 * m, 3 * m * 1e-12);
  // A tube about its own axis has m * (D^2 + d^2) / 8, here 0.00625 m2 times the mass.
  EXPECT_NEAR(p.TotalAxialInertiaMoment(), 3 * m * (D * D + d * d) / 8, 1e-12 * m);
  // 12 ppg mud: 12 lb/gal = 1437.917 kg/m3.
  const double mud = 12 * 0.45359237 / 3.785411784e-3;
  EXPECT_NEAR(mud, 1437.917, 1e-3);
  const double BF = 1 - mud / Rho;
  EXPECT_NEAR(p.GetBoyancedWeight(mud), BF * 3 * m * 9.81, 1e-9 * m);
}

TEST_F(Part, WritingTheMassSharesItByVolume) {
  TDSPart p;
  // The diameter of a solid bar 1 m long whose volume is 400 / Rho, so its computed mass is 400
  // kg.
  const double Dauto = std::sqrt(4 * (400 / Rho) / PI);
  Add(p.Shaft(), Dauto, 0, 1);  // automatic: 400 kg of steel
  TDSPipeSection* a = Add(p.Shaft(), std::sqrt(4 * 0.02 / PI), 0, 1);
  TDSPipeSection* b = Add(p.Shaft(), std::sqrt(4 * 0.06 / PI), 0, 1);
  a->SetAutoLinearMass(false);
  b->SetAutoLinearMass(false);
  EXPECT_NEAR(p.Shaft()->GetSection(0)->Mass(), 400, 1e-9);
  // The automatic section keeps its 400 kg. The other 600 kg are shared by the volumes 0.02 and
  // 0.06, one part to three: 150 and 450.
  p.SetMass(1000);
  EXPECT_NEAR(a->Mass(), 150, 1e-9);
  EXPECT_NEAR(b->Mass(), 450, 1e-9);
  EXPECT_NEAR(p.Mass(), 1000, 1e-9);
}

TEST_F(Part, WritingTheMassWithoutVolumeLeavesTheSections) {
  TDSPart p;
  TDSPipeSection* a = Add(p.Shaft(), 0, 0, 2);
  TDSPipeSection* b = Add(p.Shaft(), 0, 0, 3);
  a->SetAutoLinearMass(false);
  b->SetAutoLinearMass(false);
  a->SetLinearMass(5);
  b->SetLinearMass(7);
  // Sharing by volume would divide by zero here, so both setters leave the given values as they
  // are.
  p.SetMass(1000);
  p.SetLinearMass(300);
  EXPECT_EQ(a->LinearMass(), 5);
  EXPECT_EQ(b->LinearMass(), 7);
  EXPECT_TRUE(std::isfinite(p.Mass()));
}

TEST_F(Part, MaterialCaptionIsCommonToAllPipes) {
  TDSPart p;
  Add(p.Shaft(), 0.2, 0.1, 1)->SetMaterialCaption("Steel");
  TDSPipe* sleeve = p.Pipes().NewPipe();
  Add(sleeve, 0.3, 0.25, 1)->SetMaterialCaption("steel");
  // "Steel" and "steel" count as different captions here, and without a common one the result is
  // empty. Setting it on the part then writes it to the sections of both pipes.
  EXPECT_EQ(p.MaterialCaption(), "");
  p.SetMaterialCaption("Steel");
  EXPECT_EQ(p.MaterialCaption(), "Steel");
}

TEST_F(Part, ModelTypeStringJoinsDistinctCaptions) {
  TDSPart p;
  p.Shaft()->SetModelType(pmtFlexible);
  p.Pipes().NewPipe()->SetModelType(pmtRigid);
  p.Pipes().NewPipe()->SetModelType(pmtRigid);
  // Two of the three pipes are rigid, but the caption appears once, in the order of the pipes.
  EXPECT_EQ(p.GetModelTypeString(), base::LocalisedStrings(181273) + "+" + base::LocalisedStrings(181274));
}

TEST_F(Part, SectionByLocalLength) {
  TDSPart p;
  TDSPipeSection* s0 = Add(p.Shaft(), 0.2, 0.1, 2);
  TDSPipeSection* s1 = Add(p.Shaft(), 0.2, 0.1, 3);
  const struct {
    double At;
    // A boundary belongs to the section below it: 2 is still the first section and 5 still the
    // second. Beyond the end the result is null.
    TDSPipeSection* Section;
  } cases[] = {{0, s0}, {1, s0}, {2, s0}, {2.0001, s1}, {5, s1}, {5.0001, nullptr}};
  for (auto c : cases) EXPECT_EQ(p.GetSectionByLocalLength(c.At), c.Section) << c.At;
}

TEST_F(Part, FiveInchDrillPipeFromItsPublishedFigures) {
  // 5 in 19.5 lb/ft body, NC50 tool joints 6.625 in by 3.25 in.
  const double jD = 6.625 * Inch, jd = 3.25 * Inch, bD = 5.000 * Inch, bd = 4.276 * Inch;
  const double pin = 0.254, body = 8.8, box = 0.33;
  TDSPart p;
  Add(p.Shaft(), jD, jd, pin);
  Add(p.Shaft(), bD, bd, body);
  Add(p.Shaft(), jD, jd, box);
  // A narrower body between two wider joints is what makes this a drill pipe.
  ASSERT_TRUE(p.IsDrillPipe());
  EXPECT_DOUBLE_EQ(p.ConnectionOD(), jD);
  EXPECT_DOUBLE_EQ(p.ConnectionID(), jd);
  EXPECT_DOUBLE_EQ(p.PipeBodyOD(), bD);
  EXPECT_DOUBLE_EQ(p.PipeBodyID(), bd);
  const double m = Rho * (Ring(jD, jd) * (pin + box) + Ring(bD, bd) * body);
  EXPECT_NEAR(p.PartMass(), m, m * 1e-12);
  // Three sections become one with the same length, 0.254 + 8.8 + 0.33 = 9.384 m, and the same
  // mass. The part is then no drill pipe, and its joint and body diameters read 0.
  p.Shaft()->ConvertToSimplifiedDrillPipe();
  EXPECT_EQ(p.SectionCount(), 1);
  EXPECT_NEAR(p.PartMass(), m, m * 1e-12);
  EXPECT_NEAR(p.PartLength(), pin + body + box, 1e-12);
  EXPECT_FALSE(p.IsDrillPipe());
  EXPECT_EQ(p.ConnectionOD(), 0);
  EXPECT_EQ(p.PipeBodyID(), 0);
}

TEST_F(Part, APartWithoutPipes) {
  TDSPart p;
  p.Clear();
  std::vector<std::string> w, e;
  EXPECT_FALSE(p.DescriptionIsCorrect(w, e, "", false));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], base::LocalisedStrings(181064));
  EXPECT_EQ(p.MaterialCaption(), "");
  EXPECT_EQ(p.SectionCount(), 0);
  // Figures that need the first pipe throw once the list is empty, while the caption and the
  // section count just come back empty or zero.
  EXPECT_THROW(p.Shaft(), EListError);
  EXPECT_THROW(p.PartLength(), EListError);
  EXPECT_THROW(p.UpperJoint(), EListError);
}

TEST_F(Part, SeveralPipesWithoutALinkAreAnError) {
  TDSPart p;
  Add(p.Shaft(), 0.2, 0.1, 1);
  // The sleeve clears the shaft (0.25 inside against 0.2 outside), but without a link nothing
  // holds the two together.
  Add(p.Pipes().NewPipe(), 0.3, 0.25, 1);
  std::vector<std::string> w, e;
  EXPECT_FALSE(p.DescriptionIsCorrect(w, e, "", false));
  EXPECT_TRUE(Holds(e, base::LocalisedStrings(181065)));
}

TEST_F(Part, OutlineOfEveryUnit) {
  TDSPart p;
  p.SetQuantity(2);
  TDSProfile profile;
  p.AddToDSProfile(&profile, false);
  EXPECT_EQ(profile.Count(), 0);  // no section yet
  Add(p.Shaft(), 0.2, 0.1, 4);
  // A null profile is accepted and changes nothing.
  p.AddToDSProfile(nullptr, true);
  p.AddToDSProfile(&profile, false);
  // One entry for each of the two units, so the second ends at 2 * 4 = 8.
  ASSERT_EQ(profile.Count(), 2);
  EXPECT_FLOAT_EQ(profile.GetEndDFB(1), 8.0f);
  EXPECT_FLOAT_EQ(profile.GetStartOD(0), 0.2f);
  EXPECT_FLOAT_EQ(profile.GetEndID(1), 0.1f);
}

TEST_F(Part, NamesMadeFromCaptionAndPictureFile) {
  TDSPart p;
  p.fCaption = "Bit & \"PDC\" #2";
  // The name need not be as long as the caption: the three characters before the 2 become two
  // underscores.
  EXPECT_EQ(p.ZQName(), "Bit____PDC__2");
  const struct {
    const char *Name, *With_H;
  } cases[] = {{"DC.bmp", "DC_H.bmp"}, {"MudMotor.BMP", "MudMotor_H.BMP"}, {"", ""}};
  for (auto c : cases) EXPECT_EQ(TDSPart::GetPictureNameWith_H(c.Name), c.With_H) << c.Name;
}

TEST_F(Part, StiffnessOfTheStiffestFlexiblePipe) {
  TDSPart p;
  Add(p.Shaft(), 0.2, 0.1, 1);
  TDSPipe* rigid = p.Pipes().NewPipe();
  // The rigid pipe has five times the area of the shaft (0.15 against 0.03), so counting it would
  // show at once. With no flexible pipe left, the stiffness is 0.
  Add(rigid, 0.4, 0.1, 1);
  rigid->SetModelType(pmtRigid);
  EXPECT_NEAR(p.LinearAxialStiffness(), E * Ring(0.2, 0.1), E * Ring(0.2, 0.1) * 1e-12);
  p.Shaft()->SetModelType(pmtRigid);
  EXPECT_EQ(p.LinearAxialStiffness(), 0);
  EXPECT_EQ(p.LinearTorsionStiffness(), 0);
}

}  // namespace
}  // namespace zq::modules::drillstring
