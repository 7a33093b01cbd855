// A pipe and the pipe list: totals, the equivalent stiffness of sections in
// series (a stretched string against the sum of its sections' stretches),
// spreading stiffness and mass, cutting sections, drill pipes, colours,
// names, checks and the "Pipe" and "Pipes" elements.

#include "modules/drillstring/string/Pipe.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// Gives each test a fresh part whose list already holds one pipe without sections, so that pipe
// has index 0 and further NewPipe calls start at index 1. The base SetUp has to run before the
// pipe is made. The tests use the pipe pointer but never delete it.
class Pipe : public TStringTest {
 protected:
  TTestPart part;
  TDSPipe* pipe = nullptr;
  void SetUp() override {
    TStringTest::SetUp();
    pipe = part.fPipes.NewPipe();
  }
  TDSPipeSection* Add(double D, double d, double L) {
    TDSPipeSection* s = pipe->NewSection();
    s->OD = D;
    s->ID = d;
    s->Length = L;
    return s;
  }
  // A section with user-given stiffnesses k (axial, bending and torsion).
  TDSPipeSection* Stiff(double L, double k) {
    TDSPipeSection* s = Add(0.2, 0.1, L);
    // With the automatic flags on, the stiffnesses would come from the 0.2/0.1 m tube and its
    // material; switching them off makes the section report k itself.
    s->SetAutoAxialStiffness(false);
    s->SetAutoBendingStiffness(false);
    s->SetAutoTorsionStiffness(false);
    s->SetLinearAxialStiffness(k);
    s->SetLinearBendingStiffness(k);
    s->SetLinearTorsionStiffness(k);
    return s;
  }
};

// Sections of EA 1e9, 2e9 and 4e9 N and lengths 1, 2 and 3 m pulled by 1 kN
// lengthen by the sum of F L/EA; one bar of the pipe's EA and length does
// the same.
TEST_F(Pipe, EquivalentAxialStiffnessReproducesTheStretch) {
  Stiff(1, 1e9);
  Stiff(2, 2e9);
  Stiff(3, 4e9);
  const double F = 1000;
  const double stretch = F * 1 / 1e9 + F * 2 / 2e9 + F * 3 / 4e9;
  // Compared as a ratio, so that 1e-14 is a relative tolerance: the stretch is only 1e-6 + 1e-6 +
  // 0.75e-6 = 2.75e-6 m, and an absolute bound would say little.
  EXPECT_NEAR(F * pipe->PipeLength() / pipe->LinearAxialStiffness() / stretch, 1, 1e-14);
  EXPECT_NEAR(pipe->LinearAxialStiffness(), 6 / 2.75e-9, 1);
}

// The equivalent value is the total length over the sum of length/stiffness. A section of zero
// stiffness, a total length of zero and an empty pipe must all give 0, not an infinity or NaN from
// the division.
TEST_F(Pipe, EquivalentStiffnessCases) {
  struct Case {
    std::vector<std::pair<double, double>> Sections;  // length, stiffness
    double Expected;
  } cases[] = {
      {{{1, 100}, {3, 300}}, 200},  // 4/(1/100 + 3/300)
      {{{1, 100}, {3, 0}}, 0},
      {{{2, 50}}, 50},
      {{{0, 100}}, 0},  // no length
      {{}, 0},
  };
  for (const Case& c : cases) {
    pipe->ClearSections();
    // One k goes into all three stiffnesses, so bending, torsion and axial must follow the same
    // formula and share one expected value.
    for (auto [L, k] : c.Sections) Stiff(L, k);
    EXPECT_NEAR(pipe->LinearBendingStiffness(), c.Expected, 1e-12);
    EXPECT_NEAR(pipe->LinearTorsionStiffness(), c.Expected, 1e-12);
    EXPECT_NEAR(pipe->LinearAxialStiffness(), c.Expected, 1e-12);
  }
}

TEST_F(Pipe, TotalsOfTheSections) {
  TDSPipeSection* a = Add(0.2, 0.1, 1);
  TDSPipeSection* b = Add(0.16, 0.07, 3);
  // The bracketed numbers are squared diameters: 0.2 and 0.1 give 0.04 and 0.01, 0.16 and 0.07
  // give 0.0256 and 0.0049. The second section is 3 m long, hence the last factor.
  const double ma = Rho * PI * (0.04 - 0.01) / 4, mb = Rho * PI * (0.0256 - 0.0049) / 4 * 3;
  EXPECT_NEAR(pipe->PipeLength(), 4, 1e-15);
  EXPECT_NEAR(pipe->Mass(), ma + mb, 1e-9);
  EXPECT_NEAR(pipe->LinearMass(), (ma + mb) / 4, 1e-9);
  // Each tube contributes m (D² + d²)/8 about its axis, and the contributions add up.
  EXPECT_NEAR(pipe->Jp(), ma * (0.04 + 0.01) / 8 + mb * (0.0256 + 0.0049) / 8, 1e-9);
  EXPECT_EQ(pipe->MaxOD(), 0.2);
  EXPECT_EQ(pipe->MinID(), 0.07);
  EXPECT_EQ(pipe->GetLength(0), 1);
  // GetLength accepts an index past the last section and returns the whole 4 m, whereas
  // GetAccumulatedLength and GetSection raise EListError for such an index.
  EXPECT_EQ(pipe->GetLength(7), 4);
  // The accumulated mass includes the section at the index itself, so index 1 already gives the
  // total.
  EXPECT_NEAR(pipe->GetAccumulatedMass(1), ma + mb, 1e-9);
  EXPECT_THROW(pipe->GetAccumulatedLength(2), EListError);
  EXPECT_THROW(pipe->GetSection(2), EListError);
  EXPECT_THROW(pipe->GetSection(-1), EListError);
  EXPECT_EQ(pipe->MaterialCaption(), "Steel");
  // This must follow the mass checks, since b loses its computed mass with the new material. Mixed
  // materials leave the pipe without a common caption.
  b->SetMaterialCaption("Alloy");
  EXPECT_EQ(pipe->MaterialCaption(), "");
  EXPECT_TRUE(pipe->HasAnotherMaterials("steel"));
  // One user-given section is enough to turn the pipe's own flag off. AutoCalcMass leaves that
  // section out and has only b to count.
  a->SetAutoLinearMass(false);
  EXPECT_FALSE(pipe->AutoLinearMass());
  // The alloy is not in the database: its mass is 0.
  EXPECT_EQ(pipe->AutoCalcMass(), 0);
  EXPECT_NEAR(pipe->GetBoyancedWeight(1000), a->GetBoyancedWeight(1000), 1e-9);
}

TEST_F(Pipe, SeriesSumsOfComputedSections) {
  TDSPipeSection* a = Add(0.2, 0.1, 1);
  TDSPipeSection* b = Add(0.16, 0.07, 3);
  const double k1 = a->LinearBendingStiffness(), k2 = b->LinearBendingStiffness();
  // AutoCalcBendStiff adds plain reciprocals, 1/k1 + 1/k2, without weighting by the lengths 1 and
  // 3. LinearBendingStiffness of the pipe does weight by length, so the two are not
  // interchangeable.
  EXPECT_NEAR(pipe->AutoCalcBendStiff() / (1 / (1 / k1 + 1 / k2)), 1, 1e-14);
  // Setting the flag on the pipe passes it to its sections, which leaves the series sum empty;
  // that must give 0 and not 1/0.
  pipe->SetAutoBendingStiffness(false);
  pipe->SetAutoAxialStiffness(false);
  EXPECT_EQ(pipe->AutoCalcBendStiff(), 0);  // no computed section
  EXPECT_EQ(pipe->AutoCalcAxialStiff(), 0);
  EXPECT_FALSE(std::isnan(pipe->AutoCalcTorsionStiff()));
}

TEST_F(Pipe, SpreadingAStiffnessOverUserGivenSections) {
  Stiff(1, 1000);
  Stiff(3, 1000);
  // The target is spread by the unweighted series sum: 1/300 + 1/300 = 1/150. Both sections get
  // 300 although one is three times as long.
  pipe->SetLinearBendingStiffness(150);
  EXPECT_NEAR(pipe->GetSection(0)->LinearBendingStiffness(), 300, 1e-9);
  EXPECT_NEAR(pipe->GetSection(1)->LinearBendingStiffness(), 300, 1e-9);
  pipe->SetLinearTorsionStiffness(150);
  EXPECT_NEAR(pipe->GetSection(1)->LinearTorsionStiffness(), 300, 1e-9);
  pipe->SetLinearAxialStiffness(150);
  EXPECT_NEAR(pipe->GetSection(0)->LinearAxialStiffness(), 300, 1e-9);
  // A computed section keeps its value; the user-given one takes the rest.
  pipe->ClearSections();
  TDSPipeSection* computed = Add(0.2, 0.1, 1);
  TDSPipeSection* user = Stiff(1, 1);
  // A series sum is softer than its softest member, so the target has to lie below k. With x = k/3
  // the total reciprocal is 3/k; the computed section supplies 1/k and the user-given one must
  // supply 2/k, which makes it k/2.
  const double k = computed->LinearBendingStiffness(), x = k / 3;
  pipe->SetLinearBendingStiffness(x);
  EXPECT_NEAR(1 / computed->LinearBendingStiffness() + 1 / user->LinearBendingStiffness(), 1 / x, 1e-9 / x);
  EXPECT_EQ(computed->LinearBendingStiffness(), k);
}

TEST_F(Pipe, SpreadingAMass) {
  TDSPipeSection* computed = Add(0.2, 0.1, 1);
  // Density is chosen so that the computed section weighs exactly 40 kg. That amount is fixed, and
  // SetMass can spread only what is left over the user-given sections.
  Steel()->Density = 40 / computed->Volume();
  TDSPipeSection* u1 = Add(0.2, 0.1, 1);
  TDSPipeSection* u2 = Add(0.2, 0.1, 1);
  u1->SetAutoLinearMass(false);
  u2->SetAutoLinearMass(false);
  // Volumes 1 and 3 share the 60 kg left.
  u1->ID = 0;
  // A solid bar of diameter sqrt(4/PI) has an area of 1 m², so 1 m of it has volume 1; sqrt(12/PI)
  // gives volume 3.
  u1->OD = std::sqrt(4 / PI);
  u2->ID = 0;
  u2->OD = std::sqrt(12 / PI);
  ASSERT_NEAR(u1->Volume(), 1, 1e-14);
  ASSERT_NEAR(u2->Volume(), 3, 1e-14);
  // 100 - 40 = 60 kg is shared 1:3 by volume, giving 15 and 45 kg.
  pipe->SetMass(100);
  EXPECT_NEAR(u1->Mass(), 15, 1e-9);
  EXPECT_NEAR(u2->Mass(), 45, 1e-9);
  EXPECT_NEAR(computed->Mass(), 40, 1e-9);
  // The total becomes 150 kg, so 110 kg is shared 1:3, giving 27.5 and 82.5 kg.
  pipe->SetLinearMass(50);  // 150 kg over 3 m
  EXPECT_NEAR(u1->Mass(), 27.5, 1e-9);
  EXPECT_NEAR(u2->Mass(), 82.5, 1e-9);
  // Sections of no volume keep their values.
  u1->OD = u2->OD = 0;
  // Taken before the setters run: with a total volume of 0 there is no proportion to share by, and
  // the stored values must survive unchanged.
  const double m1 = u1->LinearMass(), m2 = u2->LinearMass();
  pipe->SetMass(10);
  pipe->SetLinearMass(10);
  EXPECT_EQ(u1->LinearMass(), m1);
  EXPECT_EQ(u2->LinearMass(), m2);
}

TEST_F(Pipe, ColoursCaptionsAndNames) {
  part.fPipes.NewPipe();
  TDSPipe* third = part.fPipes.NewPipe();
  // The default colour depends on the pipe's position in the list, so the order of creation
  // matters in this test.
  EXPECT_EQ(part.fPipes.GetPipe(0)->Color(), 8421376u);
  EXPECT_EQ(part.fPipes.GetPipe(1)->Color(), 128u);
  EXPECT_EQ(third->Color(), 32896u);
  const uint32_t colours[] = {8388608, 8388736, 65535, 0};
  for (uint32_t c : colours) EXPECT_EQ(part.fPipes.NewPipe()->Color(), c);
  TDSPipe* seventh = part.fPipes.GetPipe(6);
  // Switching to this model type replaces the default colour and leaves the pipe with one section
  // of its own, though none was added here.
  seventh->SetModelType(pmtZQ_FSS);
  EXPECT_EQ(seventh->Color(), 16777215u);
  ASSERT_EQ(seventh->Count(), 1);
  EXPECT_EQ(seventh->GetSection(0)->Caption, "ZQ_FSS_Model");
  // Guards the comparisons below, which would prove little if the localised string were empty.
  ASSERT_FALSE(base::LocalisedStrings(181358).empty());
  EXPECT_EQ(pipe->Caption(), base::LocalisedStrings(181358));
  // The first pipe's default caption has no number; later ones append their position counted from
  // 1.
  EXPECT_EQ(part.fPipes.GetPipe(1)->Caption(), base::LocalisedStrings(181353) + "2");
  EXPECT_EQ(part.fPipes.GetPipe(1)->IndexString(), "3.2");
  third->SetCaption("Sleeve & #2");
  // The four characters between "Sleeve" and "2" become three underscores, so the replacement is
  // not one for one. The names here count pipes from 1, while FullName counts from 0: the same
  // pipe is Pipe#3 in one and Pipe#2 in the other.
  EXPECT_EQ(third->ZQLocalName(), "Pipe#3(Sleeve___2)");
  EXPECT_EQ(third->ZQName(), "DS_Part3_Pipe#3(Sleeve___2)");
  EXPECT_EQ(third->FullName(), "Part : Pipe#2 : Sleeve & #2");
  third->ZQ_FSS_FileName = "/models/motor.fss";
  EXPECT_EQ(third->ZQ_FSS_SubsName(), "motor");
  TTestPart single;
  // A lone pipe gets just the part's number; the ".2" form above appears when the part has several
  // pipes.
  EXPECT_EQ(single.fPipes.NewPipe()->IndexString(), "3");
}

TEST_F(Pipe, PositionsInThePart) {
  part.fDistanceFromBit = 5;
  part.fPartLength = 9;
  part.fQuantity = 3;
  pipe->Alignment = 0.5;
  Add(0.2, 0.1, 1);
  Add(0.2, 0.1, 2);
  EXPECT_EQ(pipe->DistanceFromBit(), 5.5);
  // The top of the pipe in the last of three copies: two whole parts of 9 m lie below it, then the
  // alignment and the pipe's own 3 m, 26.5 in all.
  EXPECT_EQ(pipe->AccumLength(), 5 + 9 * 2 + 0.5 + 3);
  double pos = -1;
  struct Case {
    double Point;
    int Section;  // -1: none
  } byPoint[] = {{0.5, 0}, {0, 0}, {1.2, 0}, {1.5, 0}, {1.5 + 1e-11, 0}, {2, 1}, {3.5, 1}, {3.6, -1}};
  // Points are measured in the part, so the alignment shifts the sections to 0.5-1.5 and 1.5-3.5.
  // A point below the pipe still yields the first section, a shared joint belongs to the lower
  // section within a small tolerance, and a point above the pipe yields none.
  for (const Case& c : byPoint) {
    TDSPipeSection* s = pipe->GetSectionByPoint(c.Point);
    EXPECT_EQ(s ? s->Index() : -1, c.Section) << c.Point;
  }
  EXPECT_EQ(pipe->GetSectionByAlignment(0.5, pos), pipe->GetSection(0));
  EXPECT_EQ(pos, 0);
  EXPECT_EQ(pipe->GetSectionByAlignment(2.5, pos), pipe->GetSection(1));
  // pos is the distance from the section's lower end: 2.5 - 1.5 = 1.
  EXPECT_NEAR(pos, 1, 1e-15);
  // A marker value shows that a failed search leaves pos untouched.
  pos = 7;
  EXPECT_EQ(pipe->GetSectionByAlignment(3.6, pos), nullptr);
  EXPECT_EQ(pos, 7);
}

TEST_F(Pipe, DividingSections) {
  TDSPipeSection* low = Add(0.2, 0.1, 2);
  low->Caption = "Low";
  low->UpperJoint().SetConnectionType(cntHinge);
  Add(0.2, 0.1, 2);
  // At the joint between the sections: nothing.
  EXPECT_FALSE(pipe->DivideSectionsAtPoint(2 + 1e-11));
  EXPECT_EQ(pipe->Count(), 2);
  EXPECT_TRUE(pipe->DivideSectionsAtPoint(1));
  ASSERT_EQ(pipe->Count(), 3);
  EXPECT_EQ(pipe->GetSection(0)->Length, 1);
  EXPECT_EQ(pipe->GetSection(1)->Length, 1);
  EXPECT_EQ(pipe->GetSection(1)->Caption, "Low");
  // The hinge was at the top of the original section, so it moves to the upper piece, and the new
  // cut gets a standard joint.
  EXPECT_TRUE(pipe->GetSection(0)->UpperJoint().StandardJoint());
  EXPECT_FALSE(pipe->GetSection(1)->UpperJoint().StandardJoint());
  EXPECT_EQ(pipe->GetSection(1)->UpperJoint().ConnectionType(), cntHinge);
  // A length not strictly inside the section changes nothing.
  for (double L : {0.0, -1.0, 1.5, 1.0}) {
    // Section 0 is 1 m long after the cut, so 1.0 is its full length and 1.5 lies beyond it. A bad
    // length returns false, but a bad index raises an error.
    EXPECT_FALSE(pipe->DivideSectionByLength(0, L)) << L;
    EXPECT_EQ(pipe->Count(), 3);
  }
  EXPECT_THROW(pipe->DivideSectionByLength(3, 0.5), EListError);
}

TEST_F(Pipe, DividingASectionByLengths) {
  // Lengths are cut off in turn and whatever remains keeps the last number, so 5 m cut by 1 and 2
  // ends in two pieces named A_2. A false result does not mean nothing changed: with {1, 5} the
  // first cut stands, and only 4 m is left for the 5. A single length is refused and the section
  // keeps its name.
  struct Case {
    std::vector<double> Lengths;
    bool Result;
    std::vector<std::pair<std::string, double>> Pieces;
  } cases[] = {
      {{1, 2}, true, {{"A_1", 1}, {"A_2", 2}, {"A_2", 2}}},
      {{1, 4}, true, {{"A_1", 1}, {"A_2", 4}}},  // the lengths fill the section
      {{1, 5}, false, {{"A_1", 1}, {"A_2", 4}}},
      {{3}, false, {{"A", 5}}},
  };
  for (const Case& c : cases) {
    pipe->ClearSections();
    Add(0.2, 0.1, 5)->Caption = "A";
    EXPECT_EQ(pipe->DivideSectionByLengths(0, c.Lengths), c.Result);
    ASSERT_EQ(pipe->Count(), int(c.Pieces.size()));
    for (int i = 0; i < pipe->Count(); ++i) {
      EXPECT_EQ(pipe->GetSection(i)->Caption, c.Pieces[size_t(i)].first);
      EXPECT_NEAR(pipe->GetSection(i)->Length, c.Pieces[size_t(i)].second, 1e-12);
    }
  }
}

// A drill pipe here has short thick ends around a long slimmer body. Only the first end differs
// between the rows: 0.4 m passes and 0.6 m does not.
TEST_F(Pipe, DrillPipesAreRecognisedAndSimplified) {
  struct Case {
    double L0, L1, L2;
    bool IsDrillPipe;
  } cases[] = {{0.4, 9, 0.5, true}, {0.6, 9, 0.5, false}};
  for (const Case& c : cases) {
    pipe->ClearSections();
    Add(0.16, 0.07, c.L0);
    Add(0.127, 0.1086, c.L1);
    Add(0.16, 0.07, c.L2);
    EXPECT_EQ(pipe->IsDrillPipe(), c.IsDrillPipe);
  }
  pipe->ClearSections();
  Add(0.16, 0.07, 0.4);
  Add(0.127, 0.1086, 9);
  Add(0.16, 0.07, 0.5);
  // Both ends share one cross-section, so their lengths join to 0.4 + 0.5 = 0.9 m.
  const double m = Rho * PI / 4 * ((0.0256 - 0.0049) * 0.9 + (0.127 * 0.127 - 0.1086 * 0.1086) * 9);
  EXPECT_NEAR(pipe->Mass(), m, 1e-9);
  pipe->ConvertToSimplifiedDrillPipe();
  ASSERT_EQ(pipe->Count(), 1);
  TDSPipeSection* s = pipe->GetSection(0);
  EXPECT_NEAR(s->Length, 9.9, 1e-12);
  EXPECT_EQ(s->OD, 0.127);
  // 9.9 m of the body's cross-section alone would weigh less than m, so the conversion has to
  // carry over the mass of the thick ends.
  EXPECT_NEAR(pipe->Mass(), m, 1e-9);
  EXPECT_EQ(s->UpperJoint().ContactType(), cttOffset);
  // The contact radius keeps the thick ends' size, half of 0.16, after those sections are gone.
  // The float literal matters, as the double 0.08 is a slightly different number.
  EXPECT_EQ(s->UpperJoint().Contact().ContactRadius->Value, 0.08f);
}

TEST_F(Pipe, ValidationOfAPipe) {
  std::vector<std::string> w, e;
  EXPECT_FALSE(pipe->DescriptionIsCorrect(w, e, false));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], pipe->FullName() + ": " + base::LocalisedStrings(181062));
  // Cleared before the next call so that the size and the indices refer to that call alone.
  e.clear();
  // The sections add up to 2.5 m in a part of 2 m, and the second has no outer diameter, so at
  // least two messages are expected, the pipe's own first.
  part.fPartLength = 2;
  Add(0.2, 0.1, 1);
  Add(0, 0.1, 1.5);
  EXPECT_FALSE(pipe->DescriptionIsCorrect(w, e, false));
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[0], pipe->FullName() + ": " + base::LocalisedStrings(181063));
  e.clear();
  pipe->ZQ_FSS_FileName = (Root / "absent.fss").string();
  pipe->SetModelType(pmtZQ_FSS);
  pipe->GetSection(0)->Length = 0;
  // The result is true even though two messages are added, so a caller who needs them must look at
  // the list and not just at the return value.
  EXPECT_TRUE(pipe->DescriptionIsCorrect(w, e, false));
  ASSERT_EQ(e.size(), 2u);
  EXPECT_NE(e[0].find((Root / "absent.fss").string()), std::string::npos);
  EXPECT_EQ(e[1], pipe->FullName() + ": " + base::LocalisedStrings(181058));
}

// --- Elements -------------------------------------------------------------

class PipeElement : public Pipe {};

TEST_F(PipeElement, PipesWriteReadAndWriteAgainByteForByte) {
  TDSPipeList& list = part.fPipes;
  Add(0.2, 0.1, 1.25)->SetSectionType(pstBlade);
  Add(0.127, 0.1086, 9.1);
  pipe->Description = "shaft";
  pipe->ExpandedNode = true;
  pipe->Alignment = 0.125;
  TDSPipe* sleeve = list.NewPipe();
  sleeve->NewSection()->SetSectionType(pstReamer);
  sleeve->SetModelType(pmtRigid);
  sleeve->ZQGO_ImageName = "sleeve.png";
  TDSPipe* model = list.NewPipe();
  model->ZQ_FSS_FileName = "motor.fss";
  model->SetModelType(pmtZQ_FSS);
  list.NewPipe()->SetModelType(pmtZQExternalSubs);
  // A pipe without sections is not enough to produce a "Pipes" element, so this one is given a
  // section; the model pipe before it got its own from SetModelType.
  list.GetPipe(3)->NewSection();
  const std::string first = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { list.AddToXML(d, r); });
  TXMLDocument doc;
  Parse(doc, first);
  // Loading into a separate part ensures that the values checked below come from the text and not
  // from the original list.
  TTestPart other;
  other.fPipes.LoadFromXMLNode(doc.DocumentElement().SelectNode("Pipes"));
  ASSERT_EQ(other.fPipes.Count(), 4);
  EXPECT_EQ(other.fPipes.GetPipe(0)->Count(), 2);
  EXPECT_EQ(other.fPipes.GetPipe(0)->Alignment, 0.125);
  EXPECT_EQ(other.fPipes.GetPipe(0)->Description, "shaft");
  EXPECT_TRUE(other.fPipes.GetPipe(0)->ExpandedNode);
  EXPECT_EQ(other.fPipes.GetPipe(1)->ModelType(), pmtRigid);
  EXPECT_EQ(other.fPipes.GetPipe(1)->ZQGO_ImageName, "sleeve.png");
  EXPECT_EQ(other.fPipes.GetPipe(1)->GetSection(0)->SectionType(), pstReamer);
  EXPECT_EQ(other.fPipes.GetPipe(2)->ModelType(), pmtZQ_FSS);
  EXPECT_EQ(other.fPipes.GetPipe(2)->ZQ_FSS_FileName, "motor.fss");
  EXPECT_EQ(other.fPipes.GetPipe(3)->ModelType(), pmtZQExternalSubs);
  const std::string again =
      WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { other.fPipes.AddToXML(d, r); });
  // Comparing the bytes also covers written values that have no check of their own above.
  EXPECT_EQ(again, first);
  // Read once more, the list equals the one it was written from.
  TXMLDocument doc2;
  Parse(doc2, again);
  TTestPart third;
  third.fPipes.LoadFromXMLNode(doc2.DocumentElement().SelectNode("Pipes"));
  EXPECT_TRUE(third.fPipes.EqualTo(other.fPipes));
}

TEST_F(PipeElement, EmptyPipesAndOtherChildren) {
  // One pipe without sections: no "Pipes".
  std::string none = WrittenBytes("Part", [&](TXMLDocument& d, TXMLNode r) { part.fPipes.AddToXML(d, r); });
  EXPECT_EQ(none.find("Pipes"), std::string::npos);
  TXMLDocument doc;
  // Whitespace before the first pipe is skipped, but at both levels the element after a comment
  // node is not loaded: one pipe with one section results.
  Parse(doc,
        "<Part><Pipes>\r\n <Pipe><Sections><Section><OD>0.3</OD></Section><!-- x --><Section/></Sections></Pipe>"
        "\r\n <!-- end --><Pipe><Sections><Section/></Sections></Pipe></Pipes></Part>");
  TTestPart other;
  // The list starts with two pipes, so a count of 1 afterwards shows that loading replaces the
  // contents instead of appending.
  other.fPipes.NewPipe();
  other.fPipes.NewPipe();
  other.fPipes.LoadFromXMLNode(doc.DocumentElement().SelectNode("Pipes"));
  ASSERT_EQ(other.fPipes.Count(), 1);
  ASSERT_EQ(other.fPipes.GetPipe(0)->Count(), 1);
  EXPECT_EQ(other.fPipes.GetPipe(0)->GetSection(0)->OD, 0.3);
}

TEST_F(PipeElement, ModelTypeWords) {
  struct Case {
    const char* Word;
    TDSPipeModelType Type;
  } cases[] = {{"Flexible", pmtFlexible}, {"Rigid", pmtRigid},          {"ZQ_ExternalSubs", pmtZQExternalSubs},
               {"flexible", pmtRigid},    {"ZQ_FSS", pmtZQ_FSS}};
  for (const Case& c : cases) {
    TDSPipe* p = part.fPipes.NewPipe();
    // The starting type makes the "flexible" row meaningful: words match by case, and the
    // lower-case one leaves the pipe rigid.
    p->SetModelType(pmtRigid);
    TXMLDocument doc;
    Parse(doc, std::string("<Pipe><ModelType>") + c.Word + "</ModelType><Sections/></Pipe>");
    p->LoadFromXMLNode(doc.DocumentElement());
    EXPECT_EQ(p->ModelType(), c.Type) << c.Word;
    // Read from a file, ZQ_FSS keeps the sections as stored.
    EXPECT_EQ(p->Count(), 0) << c.Word;
  }
}

TEST_F(PipeElement, BadColourRaisesTheConversionError) {
  TXMLDocument doc;
  Parse(doc, "<Pipe><Color>clNoSuchColour</Color></Pipe>");
  // An unknown colour name is not skipped in favour of the current colour; the error leaves
  // LoadFromXMLNode and reaches the caller.
  EXPECT_THROW(pipe->LoadFromXMLNode(doc.DocumentElement()), EConvertError);
}

}  // namespace
}  // namespace zq::modules::drillstring
