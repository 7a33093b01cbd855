// The drill string: its parts from the bit, units numbered across the
// string, look-ups by distance, length and unit, totals (mass, length,
// buoyed weight) against hand sums, copies, moves and the step curves.

#include "modules/drillstring/string/Drillstring.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/string/tests/StringTestSupport.h"
#include "platform/rtl/Exception.h"

namespace zq::modules::drillstring {
namespace {

using namespace testing;

// 12 lb/gal in kg/m3 from the pound and the US gallon.
const double Mud12 = 12 * 0.45359237 / 3.785411784e-3;

// Each test builds a string of its own through AddPart and checks it against figures worked out by
// hand from Ring. Parts are added from the bit upwards, so the first one added has index 0 and
// starts at distance 0.
class Drillstring : public TStringTest {
 protected:
  // Builds a part from a single shaft section and returns it so a test can set more on it. L is
  // the length of one unit, so the part takes up quantity * L of the string: three units of 9.5 m
  // give 28.5 m.
  static TDSPart* AddPart(TDrillstring& ds, const std::string& caption, int quantity, double D, double d, double L) {
    TDSPart* p = ds.NewPart(false);
    p->fCaption = caption;
    p->SetQuantity(quantity);
    TDSPipeSection* s = p->Shaft()->NewSection();
    s->OD = D;
    s->ID = d;
    s->Length = L;
    return p;
  }
  // Steel area of a tube from its two diameters. Times density and length it gives the mass of one
  // unit, which keeps the expected values independent of the code under test.
  static double Ring(double D, double d) { return PI / 4 * (D * D - d * d); }
};

// With no parts, totals are 0 and look-ups return null, so callers have to test the pointer.
// Direct access by index is stricter and throws EListError.
TEST_F(Drillstring, AnEmptyStringHasNothing) {
  TDrillstring ds;
  EXPECT_EQ(ds.DSAInfoType(), ditDS);
  EXPECT_EQ(ds.Caption, base::LocalisedStrings(181509));
  EXPECT_EQ(ds.TotalLength(), 0);
  EXPECT_EQ(ds.TotalMass(), 0);
  EXPECT_EQ(ds.TotalAxialInertiaMoment(), 0);
  EXPECT_EQ(ds.MaxOD(), 0);
  EXPECT_EQ(ds.GetBoyancedWeight(Mud12), 0);
  EXPECT_EQ(ds.GetGabariteLength(), 0);
  EXPECT_EQ(ds.LinkCount() + ds.FSSCount() + ds.BladeSectionCount() + ds.MudMotorConnectionCount(), 0);
  EXPECT_EQ(ds.GetPartByDFB(0), nullptr);
  // Starts at a value that is no valid answer here, so the -1 below proves that the look-up writes
  // the unit even when it finds no part.
  int unit = 7;
  EXPECT_EQ(ds.GetPartByTotalLength(0, unit), nullptr);
  EXPECT_EQ(unit, -1);
  std::vector<std::string> w, e;
  // An empty string is reported as an error, not a warning, and its single message is two
  // localised texts joined together.
  EXPECT_FALSE(ds.DescriptionIsCorrect(w, e));
  ASSERT_EQ(e.size(), 1u);
  EXPECT_EQ(e[0], base::LocalisedStrings(181099) + base::LocalisedStrings(181070));
  EXPECT_THROW(ds.Parts(0), EListError);
  TBHA bha;
  EXPECT_EQ(bha.DSAInfoType(), ditBHA);
  EXPECT_EQ(bha.Caption, base::LocalisedStrings(181522));
}

// A (one unit of 10 m) at the bit, B (three units of 9.5 m) above it.
class TwoParts : public Drillstring {
 protected:
  TDrillstring ds;
  TDSPart* A = nullptr;
  TDSPart* B = nullptr;
  // The base set-up runs before any part is made. A then covers 0 to 10 m and holds global unit 0;
  // B covers 10 to 38.5 m and holds global units 1 to 3. The tables in the tests below rest on
  // these figures.
  void SetUp() override {
    Drillstring::SetUp();
    A = AddPart(ds, "A", 1, 0.2, 0.1, 10);
    B = AddPart(ds, "B", 3, 0.165, 0.07, 9.5);
  }
};

// Part indices and global unit numbers both count from 0 at the bit, while IndexString counts from
// 1. A has one unit, so B's first unit is number 1.
TEST_F(TwoParts, PlacesAndUnits) {
  EXPECT_DOUBLE_EQ(ds.TotalLength(), 38.5);
  EXPECT_EQ(A->Index(), 0);
  EXPECT_EQ(B->Index(), 1);
  EXPECT_EQ(A->IndexString(), "1");
  EXPECT_EQ(B->IndexString(), "2");
  EXPECT_EQ(A->DistanceFromBit(), 0);
  EXPECT_DOUBLE_EQ(B->DistanceFromBit(), 10);
  // The accumulated length runs to the top of the part with its units included: 10 + 3 * 9.5 =
  // 38.5.
  EXPECT_DOUBLE_EQ(B->AccumLength(), 38.5);
  EXPECT_EQ(ds.FirstPartUnitIndex(A), 0);
  EXPECT_EQ(ds.FirstPartUnitIndex(B), 1);
  EXPECT_EQ(B->FirstUnitIndex(), 1);
  // A part outside any string answers with neutral values instead of failing: index -1, empty
  // text, distance 0. A distance of 0 therefore does not prove that a part sits at the bit.
  TDSPart loose;
  EXPECT_EQ(ds.FirstPartUnitIndex(&loose), -1);
  EXPECT_EQ(loose.IndexString(), "");
  EXPECT_EQ(loose.DistanceFromBit(), 0);
  EXPECT_EQ(loose.Index(), -1);
  // The caption search ignores case, so "b" finds B.
  EXPECT_EQ(ds.GetPartByCaption("b"), B);
  EXPECT_EQ(ds.GetPartByCaption("C"), nullptr);
}

// A boundary belongs to the lower part here: 10 m is still A and 10.1 m is B. Both ends of the
// string count as inside, while 38.6 and -0.1 lie outside and give null.
TEST_F(TwoParts, PartAtADistanceFromTheBit) {
  const struct {
    double DFB;
    const char* Part;
  } cases[] = {{0, "A"}, {10, "A"}, {10.1, "B"}, {38.5, "B"}, {38.6, nullptr}, {-0.1, nullptr}};
  for (auto c : cases) {
    TDSPart* p = ds.GetPartByDFB(c.DFB);
    // Null on either side becomes "none", so a missing part is compared as text and no null
    // pointer is read.
    EXPECT_EQ(p ? p->fCaption : "none", c.Part ? c.Part : "none") << c.DFB;
  }
}

// The boundary rule is the reverse of GetPartByDFB: a length of exactly 10 m already belongs to B.
// B's units start at 10, 19.5 and 29 m, so 19.5 gives unit 2. Lengths past the top are held at the
// last unit instead of giving null.
TEST_F(TwoParts, PartAtALengthWithItsUnitNumber) {
  // The top unit's number goes with the top part: at or past the top, B
  // with unit 3.
  const struct {
    double Length;
    const char* Part;
    int Unit;
  } cases[] = {{0, "A", 0}, {9.99, "A", 0}, {10, "B", 1}, {19.5, "B", 2}, {29, "B", 3}, {38.5, "B", 3}, {50, "B", 3}};
  for (auto c : cases) {
    // No case expects -5, so a look-up that left the unit unwritten would show up.
    int unit = -5;
    TDSPart* p = ds.GetPartByTotalLength(c.Length, unit);
    ASSERT_NE(p, nullptr) << c.Length;
    EXPECT_EQ(p->fCaption, c.Part) << c.Length;
    EXPECT_EQ(unit, c.Unit) << c.Length;
  }
}

// Turns a number counted across the string into a part and a number within that part. Global unit
// 3 less B's first unit 1 gives local unit 2; number 4 is past the end and gives null with -1.
TEST_F(TwoParts, PartByGlobalUnitNumber) {
  const struct {
    int Unit;
    const char* Part;
    int Local;
  } cases[] = {{0, "A", 0}, {1, "B", 0}, {3, "B", 2}, {4, nullptr, -1}};
  for (auto c : cases) {
    int local = 99;
    TDSPart* p = ds.GetPartByGlobalUnitIndex(c.Unit, local);
    EXPECT_EQ(p ? p->fCaption : "none", c.Part ? c.Part : "none") << c.Unit;
    EXPECT_EQ(local, c.Local) << c.Unit;
  }
}

TEST_F(TwoParts, ChartSeriesFlagsAndComputationsOverThePipes) {
  // A: one unit of 2 series; B: three units of 3 series each.
  A->GetShaftSection(0)->SeriesCountPerUnit = 2;
  B->GetShaftSection(0)->SeriesCountPerUnit = 3;
  const struct {
    TDSPart* Part;
    int Start, Last;
  } cases[] = {{A, 1, 3}, {B, 3, 12}};
  // Numbering starts at 1 and a part takes units times series per unit. A takes 1 * 2, from 1 to
  // 3; B takes 3 * 3, from 3 to 12. The last index is thus one past the part's own series and
  // equals the start of the next part.
  for (auto c : cases) {
    EXPECT_EQ(c.Part->StartSerieIndex(), c.Start) << c.Part->fCaption;
    EXPECT_EQ(c.Part->LastSerieIndex(), c.Last) << c.Part->fCaption;
  }
  EXPECT_EQ(A->LastSerieIndex(), B->StartSerieIndex());

  // A second pipe beside the shaft, needed to show how the part-level getters and setters combine
  // the values of several pipes.
  TDSPipe* sleeve = B->Pipes().NewPipe();
  sleeve->NewSection()->Length = 1;
  // The part counts as expanded as soon as one of its pipes is, whereas the setter below writes to
  // the shaft and the sleeve alike.
  EXPECT_FALSE(B->ExpandedNode());
  sleeve->ExpandedNode = true;
  EXPECT_TRUE(B->ExpandedNode());
  B->SetExpandedNode(false);
  EXPECT_FALSE(B->Shaft()->ExpandedNode || sleeve->ExpandedNode);

  EXPECT_TRUE(B->AutoLinearMass());
  sleeve->SetAutoLinearMass(false);
  EXPECT_FALSE(B->AutoLinearMass());  // every pipe must have it
  // Setting the flag on the part passes it down to both pipes, so a different choice made earlier
  // on one pipe is lost.
  B->SetAutoBendingStiffness(false);
  EXPECT_FALSE(B->Shaft()->AutoBendingStiffness() || sleeve->AutoBendingStiffness());
  // a user-given linear mass of 0 becomes the steel ring's when computed
  sleeve->GetSection(0)->OD = 0.2;
  // No bore makes the sleeve a solid bar, so the expected linear mass below is density times the
  // full circle of 0.2 m.
  sleeve->GetSection(0)->ID = 0;
  sleeve->GetSection(0)->SetLinearMass(0);
  // The return value tells whether anything was changed. The first call replaces the 0; the second
  // finds nothing left to do and returns false.
  EXPECT_TRUE(B->ComputeLinearMass());
  EXPECT_NEAR(sleeve->GetSection(0)->LinearMass(), Rho * Ring(0.2, 0), 1e-9);
  EXPECT_FALSE(B->ComputeLinearMass());
}

TEST_F(Drillstring, ADistanceUpToTheTopAlwaysFindsItsPart) {
  // 3000.2 is a little below its nearest single (3000.19995...), so a
  // running top in single precision stops short of the string's length.
  TDrillstring ds;
  TDSPart* p = AddPart(ds, "DP", 1, 0.127, 0.1086, 3000.2);
  // Guards the premise of the test: if the single-precision value were not the smaller one, the
  // look-ups below would pass without touching the rounding case.
  ASSERT_LT(double(float(3000.2)), 3000.2);
  EXPECT_EQ(ds.GetPartByDFB(ds.TotalLength()), p);
  EXPECT_EQ(ds.GetPartByDFB(3000.2), p);
}

TEST_F(TwoParts, TotalsAgainstHandSums) {
  // Masses of one unit, so B counts three times in the sums below.
  const double mA = Rho * Ring(0.2, 0.1) * 10, mB = Rho * Ring(0.165, 0.07) * 9.5;
  // Axial inertia of a ring is m * (R^2 + r^2) / 2 in radii, which is m * (D^2 + d^2) / 8 in
  // diameters. For A that is m * (0.04 + 0.01) / 8 = 0.00625 * m.
  const double jA = mA * (0.2 * 0.2 + 0.1 * 0.1) / 8, jB = mB * (0.165 * 0.165 + 0.07 * 0.07) / 8;
  EXPECT_NEAR(ds.GetMass(0), mA, 1e-9 * mA);
  EXPECT_NEAR(ds.TotalMass(), mA + 3 * mB, 1e-9 * mA);
  EXPECT_NEAR(ds.TotalAxialInertiaMoment(), jA + 3 * jB, 1e-9 * jA);
  EXPECT_DOUBLE_EQ(ds.GetLength(0), 10);
  // An index of -1, the value given for a part that is not in the string, has length 0, while an
  // index past the end throws.
  EXPECT_EQ(ds.GetLength(-1), 0);
  EXPECT_THROW(ds.GetLength(2), EListError);
  EXPECT_THROW(ds.GetMass(2), EListError);
  EXPECT_DOUBLE_EQ(ds.MaxOD(), 0.2);
}

// Buoyancy depends on the density of the metal, so each material needs its own factor. In this mud
// the aluminium keeps about 0.486 of its weight in air, much less than steel.
TEST_F(Drillstring, BuoyedWeightOverSteelAndAnotherMetal) {
  // The material has to be in the database with its caption and density before the part below
  // refers to it by name.
  TMaterial* al = AddNewMaterialToDB(MaterialDB());
  al->SetCaption("Aluminium");
  al->Density = 2800;
  al->SetEE(1, 7e10);
  al->SetGG(1, 2.6e10);
  TDrillstring ds;
  AddPart(ds, "Collar", 2, 0.2, 0.07, 9);
  TDSPart* adp = AddPart(ds, "ADP", 5, 0.147, 0.12, 12);
  adp->SetMaterialCaption("Aluminium");
  const double M1 = 2 * Rho * Ring(0.2, 0.07) * 9, M2 = 5 * 2800 * Ring(0.147, 0.12) * 12;
  // 1437.917 is Mud12 rounded to three decimals, which is why this comparison allows 1e-6 where
  // the masses are held to 1e-9.
  const double expected = (1 - 1437.917 / Rho) * M1 * 9.81 + (1 - 1437.917 / 2800) * M2 * 9.81;
  EXPECT_NEAR(ds.TotalMass(), M1 + M2, 1e-9 * M1);
  EXPECT_NEAR(ds.GetBoyancedWeight(Mud12), expected, 1e-6 * expected);
}

TEST_F(Drillstring, AllSteelStringWeighsItsBuoyancyFactor) {
  // 65.5 ppg steel in 12 ppg mud: 1 - 12/65.5 = 0.8167939.
  Steel()->Density = 65.5 * 0.45359237 / 3.785411784e-3;
  TDrillstring ds;
  AddPart(ds, "DP", 30, 0.127, 0.1086, 9.4);
  AddPart(ds, "DC", 6, 0.1651, 0.0714, 9.1);
  // With a single material the factor comes out of the sum, so the ratio of buoyed weight to
  // weight in air does not depend on the sizes or quantities of the two parts.
  const double air = ds.TotalMass() * 9.81;
  // The tolerance is half a unit in the seventh decimal, the precision of the written factor.
  EXPECT_NEAR(ds.GetBoyancedWeight(Mud12) / air, 0.8167939, 5e-8);
}

TEST_F(Drillstring, SinglePartsOfEveryUnit) {
  TDrillstring src;
  AddPart(src, "DC", 2, 0.2, 0.07, 9);
  AddPart(src, "Bit", 1, 0.2159, 0.05, 0.3);
  TDrillstring ds;
  // Splits the source into parts of quantity 1. Parts with several units get a suffix counted from
  // 1, while a part that has a single unit already, such as the bit, keeps its caption.
  ds.AppendSingleParts(&src, true);
  const char* captions[] = {"DC_Unit1", "DC_Unit2", "Bit"};
  ASSERT_EQ(ds.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(ds.Parts(i)->fCaption, captions[i]);
    EXPECT_EQ(ds.Parts(i)->Quantity(), 1);
    // The new parts belong to the receiving string, while SourcePart still points into src. The
    // links are therefore of use just as long as src and its parts exist.
    EXPECT_EQ(ds.Parts(i)->Drillstring(), &ds);
  }
  EXPECT_EQ(ds.Parts(0)->SourcePart, src.Parts(0));
  // The second argument counts the copies of one source part from 0: 1 is DC_Unit2, and 2 is past
  // the last copy and gives null.
  EXPECT_EQ(ds.GetPartBySource(src.Parts(0), 1), ds.Parts(1));
  EXPECT_EQ(ds.GetPartBySource(src.Parts(0), 2), nullptr);
  // the copied sections remember theirs
  EXPECT_EQ(ds.GetLastShaftSectionBySource(src.Parts(0)->GetShaftSection(0)), ds.Parts(1)->GetShaftSection(0));
  // Splitting must not change the total: 2 units in one part weigh the same as 2 parts of one
  // unit.
  EXPECT_NEAR(ds.TotalMass(), src.TotalMass(), 1e-9 * src.TotalMass());
  EXPECT_EQ(TDrillstring::SingleUnitCaption("X", -1), "X");
}

TEST_F(Drillstring, CopiesAreEqualAndMovesKeepTheOthers) {
  TDrillstring ds;
  AddPart(ds, "A", 1, 0.2, 0.1, 1);
  AddPart(ds, "B", 2, 0.2, 0.1, 2);
  AddPart(ds, "C", 3, 0.2, 0.1, 3);
  // Reads the captions from index 0 upwards as one word, so a whole arrangement can be compared at
  // once.
  auto order = [&] {
    std::string s;
    for (int i = 0; i < ds.Count(); ++i) s += ds.Parts(i)->fCaption;
    return s;
  };
  // Up means towards index 0. Moving the first part up or the last part down has nowhere to go and
  // leaves the order as it was.
  ds.MovePartUp(0);
  ds.MovePartDown(2);
  EXPECT_EQ(order(), "ABC");
  ds.MovePartUp(2);
  EXPECT_EQ(order(), "ACB");
  // The second argument makes the part travel further: A goes from index 0 to index 2 and the
  // parts in between close up, so ACB becomes CBA.
  ds.MovePartDown(0, 2);
  EXPECT_EQ(order(), "CBA");
  // The duplicate goes to the end of the string, not next to its source.
  EXPECT_TRUE(ds.DuplicatePartByIndex(0, false));
  EXPECT_EQ(order(), "CBAC");
  EXPECT_TRUE(ds.Parts(3)->EqualTo(*ds.Parts(0)));
  // The string has four parts, so index 4 is out of range. Duplicating and deleting report that
  // with false and leave the string alone, unlike Parts, which throws.
  EXPECT_FALSE(ds.DuplicatePartByIndex(4, false));
  EXPECT_TRUE(ds.DeletePartByIndex(1));
  EXPECT_FALSE(ds.DeletePartByIndex(3));
  EXPECT_EQ(order(), "CAC");

  TBHA copy;
  copy.Assign(ds);
  EXPECT_EQ(copy.DSAInfoType(), ditDS);  // the kind travels with the copy
  ASSERT_EQ(copy.Count(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(copy.Parts(i)->EqualTo(*ds.Parts(i)));
    // A plain copy keeps no link to where its parts came from, unlike AppendSingleParts.
    EXPECT_EQ(copy.Parts(i)->SourcePart, nullptr);
  }
}

// A part gives two points of the curve, its lower and its upper end, at bit depth less distance
// from the bit. Joints between parts thus appear twice, which makes the curve step instead of
// slope.
TEST_F(Drillstring, StepCurveOfAllowedTorque) {
  TDrillstring ds;
  AddPart(ds, "P1", 1, 0.2, 0.1, 100)->MaxAllowableTorque = 30000;
  AddPart(ds, "P2", 1, 0.2, 0.1, 200)->MaxAllowableTorque = 40000;
  const struct {
    double Bit;
    std::vector<float> MD;
  } cases[] = {{3000, {3000, 2900, 2900, 2700}}, {150, {150, 50, 50, 0}}};
  for (const auto& c : cases) {
    std::vector<float> md, v;
    // With the bit at 150 m the top of P2 would lie at 150 - 300 = -150 m and is held at 0. Values
    // and number of points stay the same, so both arrays keep equal lengths.
    ds.InitDSParameterArrays(dspMaxTorque, c.Bit, md, v);
    EXPECT_EQ(md, c.MD) << c.Bit;
    EXPECT_EQ(v, (std::vector<float>{30000, 30000, 40000, 40000}));
  }
}

TEST_F(Drillstring, StepCurveOfYieldStressPerUnitAndSection) {
  TDrillstring ds;
  TDSPart* p = AddPart(ds, "P", 2, 0.2, 0.1, 4);
  // One unit is now 4 + 6 = 10 m in two sections. The yield stress belongs to the section, so this
  // curve is stepped by section and repeated for the second unit.
  TDSPipeSection* top = p->Shaft()->NewSection();
  top->OD = 0.2;
  top->Length = 6;
  const float y = float(Steel()->YieldStressTension);
  std::vector<float> md, v;
  ds.InitDSParameterArrays(dspDSYieldStress, 100, md, v);
  // From 100 m the lower unit gives 100 to 96 and 96 to 90, the upper one 90 to 86 and 86 to 80: 2
  // units * 2 sections * 2 ends make 8 points.
  EXPECT_EQ(md, (std::vector<float>{100, 96, 96, 90, 90, 86, 86, 80}));
  EXPECT_EQ(v, std::vector<float>(8, y));
}

TEST_F(Drillstring, OverallLengthAndCounts) {
  TDrillstring ds;
  TDSPart* a = AddPart(ds, "A", 2, 0.2, 0.1, 10);
  TDSPart* b = AddPart(ds, "B", 1, 0.2, 0.1, 5);
  // a sleeve on B standing 2 m above its shaft
  TDSPipe* sleeve = b->Pipes().NewPipe();
  // The sleeve starts 1 m above the lower end of B and is 6 m long, so it ends at 7 m where the
  // shaft ends at 5 m.
  sleeve->Alignment = 1;
  sleeve->NewSection()->Length = 6;
  b->Links.NewLink();
  // The overall length includes what stands out past the top shaft: 2 * 10 m of A plus 7 m of B
  // make 27, against 25 m of shafts.
  EXPECT_DOUBLE_EQ(ds.GetGabariteLength(), 27);
  EXPECT_DOUBLE_EQ(b->GabariteLength(), 7);
  a->GetShaftSection(0)->SetSectionType(pstBlade);
  EXPECT_EQ(ds.LinkCount(), 1);
  // A's one blade section counts once for each of its two units.
  EXPECT_EQ(ds.BladeSectionCount(), 2);
  std::vector<TDSPipeSection*> blades;
  EXPECT_TRUE(ds.BladeSectionsDefined(&blades, false));
  EXPECT_EQ(blades.size(), 2u);  // once per unit
  TDrillstring none;
  AddPart(none, "X", 1, 0.2, 0.1, 1);
  // The result says whether the list holds anything after the call, not whether this string added
  // to it. Pass an empty list to ask about one string.
  EXPECT_TRUE(none.BladeSectionsDefined(&blades, false));  // the list was not empty
  std::vector<TDSPipeSection*> fresh;
  EXPECT_FALSE(none.BladeSectionsDefined(&fresh, false));
  EXPECT_EQ(ds.DrillstringType(), dstRotary);
}

// The outline has one entry for each unit, two of A and one of B. The last one ends at 10 + 10 + 5
// = 25 m and has the diameter of B.
TEST_F(Drillstring, OutlineFollowsTheShaftsFromTheBit) {
  TDrillstring ds;
  AddPart(ds, "A", 2, 0.2, 0.1, 10);
  AddPart(ds, "B", 1, 0.127, 0.1, 5);
  TDSProfile& pr = ds.DSProfile();
  ASSERT_EQ(pr.Count(), 3);
  EXPECT_FLOAT_EQ(pr.GetEndDFB(2), 25);
  EXPECT_FLOAT_EQ(pr.GetEndOD(2), 0.127f);
}

TEST_F(Drillstring, DescriptionOfACompleteString) {
  TDrillstring ds;
  AddPart(ds, "A", 1, 0.2, 0.1, 10);
  std::vector<std::string> w, e;
  // The first error is printed on failure, and just when there is one, because reading e[0] of an
  // empty vector is undefined.
  EXPECT_TRUE(ds.DescriptionIsCorrect(w, e)) << (e.empty() ? "" : e[0]);
  // A material name that the database does not know is enough to make a complete description fail.
  ds.Parts(0)->SetMaterialCaption("Unobtainium");
  EXPECT_FALSE(ds.DescriptionIsCorrect(w, e));
}

TEST_F(Drillstring, MaterialsOfTheSections) {
  TDrillstring ds;
  AddPart(ds, "A", 1, 0.2, 0.1, 10);
  // The same material in another spelling: the list of used materials must hold it once, as
  // "Steel".
  AddPart(ds, "B", 1, 0.2, 0.1, 10)->GetShaftSection(0)->SetMaterialCaption("steel");
  std::vector<std::string> used;
  ds.AppendUsedMaterialCaptionList(used);
  EXPECT_EQ(used, std::vector<std::string>{"Steel"});
  EXPECT_FALSE(ds.HasAnotherMaterials("STEEL"));
  // Renaming matches without regard to case, so the section written as "steel" is changed too. The
  // string then holds a material other than "Steel".
  ds.RenameMaterial("STEEL", "Monel");
  EXPECT_EQ(ds.Parts(1)->GetShaftSection(0)->MaterialCaption(), "Monel");
  EXPECT_TRUE(ds.HasAnotherMaterials("Steel"));
}

}  // namespace
}  // namespace zq::modules::drillstring
