// Hand-written CAD texts of every record kind: the writer and the Save
// forms reproduce them line for line, and the reader takes them into the
// data model.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadConversion.h"
#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/tests/CadTestSupport.h"
#include "cmake/TestPaths.h"
#include "graphics/GraphicObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using cadtest::Lines;
using CadFixture = cadtest::TCadWriterTest;
const auto FixtureText = cadtest::DataText;

// Mate data: type, alignment, an unused real, distance, then per side the
// entity type, point, vector and two radii.
std::vector<double> Mate(double Type, double Align, double Distance, double E1, TVector3 P1, TVector3 V1,
                         double R11, double R12, double E2, TVector3 P2, TVector3 V2, double R21, double R22) {
  // 22 numbers: the general data at 0 to 3, side one at 4 to 12, side two at 13 to 21. The -7
  // fills the unused slot 2, so a writer that read it by mistake would show it.
  return {Type,  Align, -7,    Distance, E1,    P1[1], P1[2], P1[3], V1[1], V1[2], V1[3],
          R11,   R12,   E2,    P2[1],    P2[2], P2[3], V2[1], V2[2], V2[3], R21,   R22};
}

TEST_F(CadFixture, WriterReproducesTheHandWrittenTextOfEveryRecordKind) {
  TObject* base = NewHost();
  TObject* base1 = NewHost();
  TObject* rod = NewHost();
  const TMatrix3 I(1.0);
  const double baseMass[cmCount] = {0, 0, 0.05, 99, 99, 12.5, 0.25, 0.5, 0.75, 0, 0, 0, 1};
  WriteCadPart("Base", "base.prt", baseMass, base, I, TVector3(0.0), {});
  // 90 degrees about x: the part's y axis is the assembly's z axis.
  const TMatrix3 aboutX({1, 0, 0, 0, 0, -1, 0, 1, 0});
  // Differs from "Base" in case and a trailing blank only, so it is registered as "base 1". Of the
  // seven numbers at the end six make two points; the ninth-valued last one has no partners and is
  // dropped.
  WriteCadPart("base ", "base2.prt", nullptr, base1, aboutX, TVector3(0.1, -2, 1e-5), {0, 0, 1, 1, 2, 3, 9});
  // 0.1 + 0.2 is not exactly 0.3 in binary; the text must still say 0.3. The long integer checks
  // that fifteen digits are written in full.
  const double rodMass[cmCount] = {0, 0, 0.25, 0, 0, 0.1 + 0.2, 1e-5, 123456789012345, 2.5, -0.125, 0, 1e-4, 256};
  // Characters that would break a record are replaced: this name reads back as "Rod:A. B ", with
  // the semicolon, comma and quotes gone.
  WriteCadPart("Rod;A,\"B\"", "rod.prt", rodMass, rod, I, TVector3(0, 0, 0.5), {});

  const double types[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12};
  for (int k = 0; k < 12; ++k) {
    const double distance = k == 5 ? 0.1 + 0.2 : k == 6 ? -0.5 : 0;
    const bool radii = k == 4;
    const std::vector<double> m = Mate(types[k], k % 4, distance, k % 8, TVector3(k, 0, 0), TVector3(0, 0, 1),
                                       radii ? 0.5 : 0, radii ? 0.25 : 0, k + 1, TVector3(0, k, 0),
                                       TVector3(1, 0, 0), radii ? 2 : 0, 0);
    const bool odd = k % 2 == 1;
    // For odd k the second object is new and has no entry in CadPartNames, so the name passed in
    // the call is the one at hand for it.
    WriteCadMate("M" + IntToStr(int64_t(types[k])), "ignored", "Free", m.data(), base, odd ? NewHost() : base1);
  }

  // A pattern of three instances of both parts; the copies move the points
  // up by the instance number.
  std::map<const TObject*, int> instance;
  PendingPatternSources = {base, base1};
  // The instances are listed copy by copy, each copy in the order of the sources: base first, then
  // base1.
  for (int k = 1; k <= 3; ++k)
    for (int side = 0; side < 2; ++side) {
      TObject* h = NewHost();
      instance[h] = k;
      PendingPatternInstances.push_back(h);
    }
  // Must come before the mate that is to be copied. The twelve mates above were written earlier
  // and get no copies.
  StorePatternLists();
  // Captures the local map by reference, so the global has to be emptied before this test ends.
  // For copy 3 the second side of the pair moves from z = 6 to z = 9.
  PatternTransform = [&](TObject*, TObject* Instance, TVector3&, TVector3& Point, std::string& Name) {
    Point[3] += instance.at(Instance);
    Name += "#" + IntToStr(int64_t(instance.at(Instance)));
  };
  const std::vector<double> pair = Mate(1, 1, 2, 4, TVector3(1, 2, 3), TVector3(0, 0, 1), 0.5, 0, 4,
                                        TVector3(4, 5, 6), TVector3(0, 1, 0), 0.5, 0);
  WriteCadMate("Pair", "Base", "base 1", pair.data(), base, base1);
  PatternTransform = nullptr;

  TZQEdge e1, e2;
  e1.PartName = e2.PartName = "Base";
  e1.Points = {0, 0, 0, 1, 0, 0};
  e2.Points = {1, 0, 0, 1, 1, 0, 0.5, 1.5, -0.25};
  WriteCadCam({&e1, &e2});
  // An empty edge list writes no record, nor does the null gear below: the reading test finds one
  // cam and one gear.
  WriteCadCam({});
  TZQGear gear;
  gear.PartName = "Rod:A. B ";
  gear.Points = {0.1, 0.2, 0.3};
  gear.Normal = TVector3(0, 0, 1);
  gear.aLength = 0.05;
  gear.Z = 24;
  WriteCadGear(&gear);
  WriteCadGear(nullptr);

  OpenCadAssembly("Sub", "  ");
  WriteCadPart("Sub.Pin", "pin.prt", nullptr, NewHost(), I, TVector3(0.0), {});
  WriteCadTextLines(
      "material=8421504,0,0,0,0,1;\n  Vertices = {\n    0,0,0;\n    1,0,0;\n    0,1,0;\n  };\n"
      "  Faces = {\n    1,2,3;\n  };\n");
  OpenCadAssembly("Sub.Inner", "    ");
  WriteCadPart("Sub.Inner.Bolt", "bolt.prt", nullptr, NewHost(), I, TVector3(0, 0, 1), {});
  // Closed from the inside out, each with the indentation it was opened with.
  CloseCadAssembly("    ");
  CloseCadAssembly("  ");

  // The fixture less the exporter's header (8 lines) and its "with end;".
  std::vector<std::string> expected = Lines(FixtureText("writer_core.zcf"));
  expected.erase(expected.begin(), expected.begin() + 8);
  expected.pop_back();
  EXPECT_EQ(Lines(*CadTextLines), expected);
}

TEST_F(CadFixture, TheWriterTextReadsIntoPartsMatesSketchesAndTheAssemblyTree) {
  TCadTextModel m;
  ASSERT_EQ(m.ReadCadText(FixtureText("writer_core.zcf")), 0);
  EXPECT_FALSE(m.LocalSCInertia);
  EXPECT_TRUE(m.LocalSCVertices());
  EXPECT_TRUE(m.ImageMinimalSet);
  EXPECT_TRUE(m.AssemblyDocument);
  ASSERT_EQ(m.Parts.Count(), 5);
  EXPECT_EQ(m.Parts[2]->Name(), "Rod:A. B ");
  EXPECT_DOUBLE_EQ(m.Parts[2]->mass, 0.3);
  EXPECT_EQ(m.Parts[2]->Ix, 1e-5);
  // Exact equality: no digit may be lost on the way through the text.
  EXPECT_EQ(m.Parts[2]->Iy, 123456789012345.0);
  EXPECT_FALSE(m.Parts[2]->Fixed);
  EXPECT_TRUE(m.Parts[0]->Fixed);
  ASSERT_EQ(m.Parts[1]->Points.size(), 2u);
  // (1, 2, 3) turned 90 degrees about x is (1, -3, 2); adding the part's origin (0.1, -2, 1e-5)
  // gives this point.
  EXPECT_EQ(m.Parts[1]->Points[1], TVector3(1.1, -5, 2.00001));

  // Twelve single mates, the pair and its three copies.
  ASSERT_EQ(m.Mates.Count(), 16);
  EXPECT_EQ(m.Mates[11]->Name, "M12");
  EXPECT_EQ(m.Mates[11]->MateType, mtUnknown);  // code 12 comes back as 7
  EXPECT_EQ(m.Mates[4]->MateEntity[1].radius1, 2);
  EXPECT_EQ(m.Mates[5]->Value, 0.3);
  EXPECT_EQ(m.Mates[15]->FullName(), "Pair Copy3 (Base#3 -> base 1#3)");
  EXPECT_EQ(m.Mates[15]->MateEntity[1].Point, TVector3(4, 5, 9));
  EXPECT_EQ(m.Mates[15]->Value, 2);

  ASSERT_EQ(m.Cams.Count(), 1);
  ASSERT_EQ(m.Cams[0]->EdgeList.size(), 2u);
  EXPECT_EQ(m.Cams[0]->EdgeList[1]->Points.size(), 9u);
  ASSERT_EQ(m.Gears.Count(), 1);
  EXPECT_EQ(m.Gears[0]->GearTeeth(), 24);

  // Root, Sub, Sub.Inner: each part where its record stands.
  const TAssembly& root = *m.Assembly;
  ASSERT_EQ(root.SubAssemblyList.size(), 1u);
  const TAssembly& sub = *root.SubAssemblyList[0];
  EXPECT_EQ(sub.Name, "Sub");
  ASSERT_EQ(sub.SubAssemblyList.size(), 1u);
  EXPECT_EQ(sub.SubAssemblyList[0]->Name, "Sub.Inner");
  EXPECT_EQ(root.PartList.size(), 3u);
  // PartList holds the parts standing directly in the assembly, while Count and GetPart go through
  // the whole tree: indices 0 to 2 are the root's own, 3 is Sub.Pin and 4 is Sub.Inner.Bolt. An
  // index past the end gives null.
  EXPECT_EQ(root.Count(), 5);
  EXPECT_EQ(root.GetPart(3), m.Parts[3]);
  EXPECT_EQ(root.GetPart(4), m.Parts[4]);
  EXPECT_EQ(root.GetPart(5), nullptr);

  // The inline mesh of the pin is its graphic object.
  ASSERT_EQ(m.GOList.Count(), 1);
}

TEST_F(CadFixture, SaveFormsWriteTheirTextBackUnchanged) {
  const std::string text = FixtureText("save_forms.zcf");
  TCadTextModel m;
  // The fixture has no closing line, as the Save forms do not write one; the reader gets it added
  // here.
  ASSERT_EQ(m.ReadCadText(text + "with end;\n"), 0);
  TStringList out;
  // The order of the loops must be that of the records in the fixture: parts, gears, then the
  // sub-assembly.
  for (int i = 0; i < m.Parts.Count(); ++i) m.Parts[i]->Save(out);
  for (int i = 0; i < m.Gears.Count(); ++i) m.Gears[i]->Save(out);
  ASSERT_EQ(m.Assembly->SubAssemblyList.size(), 1u);
  m.Assembly->SubAssemblyList[0]->Save(out);
  EXPECT_EQ(Lines(out), Lines(text));
}

TEST_F(CadFixture, FacesOfEverySurfaceAndEdgesOfEveryCurveWriteTheirTextBackUnchanged) {
  const std::string text = FixtureText("faces_edges.zcf");
  TCadTextModel m;
  ASSERT_EQ(m.ReadCadText(text), 0);
  ASSERT_EQ(m.Parts.Count(), 1);
  TPart& p = *m.Parts[0];
  EXPECT_EQ(p.Faces.Count(), 7);
  EXPECT_EQ(p.Edges.Count(), 8);
  TStringList out;
  // All faces are saved before the first edge, as the fixture has them.
  for (int i = 0; i < p.Faces.Count(); ++i) p.Faces[i]->Save(out);
  for (int i = 0; i < p.Edges.Count(); ++i) p.Edges[i]->Save(out);
  std::vector<std::string> expected = Lines(text);
  expected.erase(expected.begin(), expected.begin() + 2);  // the part's own lines
  expected.pop_back();                                      // "with end;"
  EXPECT_EQ(Lines(out), expected);
}

TEST_F(CadFixture, LocalInertiaIsTurnedIntoAssemblyAxesAfterReading) {
  // Part axes turned 90 degrees about z; Ix = 1, Iy = 2, Iz = 3.
  const std::string part =
      "with part; name=\"P\";\n"
      "  position=1,2,3, 0,1,0, -1,0,0, 0,0,1;\n"
      "  inertia=0.5,0,0, 4, 1,2,3, 0,0,0;\n";
  for (const char* frame : {"global", "local"}) {
    TCadTextModel m;
    ASSERT_EQ(m.ReadCadText(std::string("with main; scinertia=") + frame + ";\n" + part + "with end;\n"), 0);
    const TPart& p = *m.Parts[0];
    const bool local = frame[0] == 'l';
    EXPECT_EQ(m.LocalSCInertia, local);
    // In the local case the part's x axis points along the assembly's y, so Ix and Iy change
    // places and Iz stays. In the global case the numbers are kept as read.
    EXPECT_NEAR(p.Ix, local ? 2 : 1, 1e-15) << frame;
    EXPECT_NEAR(p.Iy, local ? 1 : 2, 1e-15) << frame;
    EXPECT_NEAR(p.Iz, 3, 1e-15) << frame;
    EXPECT_NEAR(p.Ixy, 0, 1e-15) << frame;
    // The centre (0.5, 0, 0) of part axes lies at r + A c.
    EXPECT_NEAR((p.CenterOFMass - (local ? TVector3(1, 2.5, 3) : TVector3(0.5, 0, 0))).abs(), 0, 1e-15) << frame;
    EXPECT_EQ(p.mass, 4);
  }
}

TEST_F(CadFixture, ARereadMakesTheGraphicObjectsAgain) {
  const std::string text = FixtureText("writer_core.zcf");
  TCadTextModel m;
  ASSERT_EQ(m.ReadCadText(text), 0);
  ASSERT_EQ(m.ReadCadText(text), 0);  // the part files of the first read are forgotten
  // One object and not two shows that the first read's was dropped; one and not zero shows that
  // the mesh was built again.
  EXPECT_EQ(m.GOList.Count(), 1);
}

TEST_F(CadFixture, NameLookUpsFollowTheRegistryWhenItIsEmptiedOrFilledElsewhere) {
  TObject* a = NewHost();
  TObject* b = NewHost();
  WriteCadPart("A", "a.prt", nullptr, a, TMatrix3(1.0), TVector3(0.0), {});
  WriteCadPart("A", "a.prt", nullptr, a, TMatrix3(1.0), TVector3(0.0), {});
  EXPECT_EQ(PartNameByObject(a), "A");  // the first entry of the object
  // The registry is changed directly, without the writer knowing, so a look-up that relied on
  // remembered entries would still find "A".
  CadPartNames.Clear();
  EXPECT_EQ(PartNameByObject(a), "");
  CadPartNames.AddObject("B ", b);  // filled by hand: the writer sees it
  WriteCadPart("b", "b.prt", nullptr, a, TMatrix3(1.0), TVector3(0.0), {});
  // "b" equals the entry "B " once blanks and case are ignored, so it gets a number; the older
  // entry keeps its own spelling.
  EXPECT_EQ(PartNameByObject(a), "b1");
  EXPECT_EQ(PartNameByObject(b), "B ");
}

// ---------------------------------------------------------------- progress

struct TProgressCase {
  int Count, Step, Bar;
};

TEST(CadConversionProgress, TheBarRoundsHalvesToEven) {
  // Halves tell the rule apart from ordinary rounding: 1 of 40 is 2.5 and gives 2, 1 of 8 is 12.5
  // and gives 12, but 3 of 8 is 37.5 and gives 38.
  const TProgressCase cases[] = {{40, 1, 2}, {8, 3, 38}, {8, 1, 12}, {3, 1, 33}, {3, 2, 67}, {8, 8, 100}, {40, 3, 8}};
  for (const TProgressCase& c : cases) {
    ConversionStepCount = c.Count;
    ShowConversionProgress(c.Step, "Component \"A\"");
    ASSERT_NE(ConversionProgressWindow(), nullptr);
    EXPECT_EQ(ConversionProgressWindow()->Position(), c.Bar) << c.Step << " of " << c.Count;
    EXPECT_EQ(ConversionProgressWindow()->SubProcess(), "Component \"A\"");
    EXPECT_EQ(ConversionProgressWindow()->ProcessText(), "CAD to ZQ conversion");
    // Closing after each case makes the next one open a new window, and none is left for the tests
    // that follow.
    ShowConversionProgress(-1, "");
    EXPECT_EQ(ConversionProgressWindow(), nullptr);
  }
  ConversionStepCount = 0;
}

TEST(CadConversionProgress, NothingIsShownWithoutStepsAndOnlyANegativeStepCloses) {
  ConversionStepCount = 0;
  ShowConversionProgress(3, "x");
  EXPECT_EQ(ConversionProgressWindow(), nullptr);
  ConversionStepCount = 4;
  ShowConversionProgress(1, "x");
  ASSERT_NE(ConversionProgressWindow(), nullptr);
  ConversionStepCount = 0;
  ShowConversionProgress(2, "y");  // the open window stays as it was
  ASSERT_NE(ConversionProgressWindow(), nullptr);
  // Still 1 of 4, that is 25: with a step count of 0 there is no share to compute.
  EXPECT_EQ(ConversionProgressWindow()->Position(), 25);
  ShowConversionProgress(-1, "");
  EXPECT_EQ(ConversionProgressWindow(), nullptr);
}

// Reads the globals as they stand, so a test run earlier in the same process that changes one of
// them has to put it back.
TEST(CadConversionState, SwitchesStartAsTheExporterNeedsThem) {
  EXPECT_FALSE(CadMatesInPartAxes);
  EXPECT_TRUE(CadExportMateCollection);
  EXPECT_FALSE(CadReadFaceSurfaces);
}

}  // namespace
