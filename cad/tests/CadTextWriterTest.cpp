// The records the CAD text writer produces.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/data/CadAssembly.h"
#include "cad/data/CadTextWriter.h"
#include "cad/tests/CadTestSupport.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::cad;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

using CadTextWriter = cadtest::TCadWriterTest;

// Three parts cover the optional lines of a part record: the first has them all, the second has
// neither mass data nor points, and the third has mass data but is not fixed and has too few
// coordinates for a point.
TEST_F(CadTextWriter, PartRecords) {
  TObject* h1 = NewHost();
  TObject* h2 = NewHost();
  TObject* h3 = NewHost();
  // The position line gives the translation first and then the matrix column by column, so these
  // rows come out as 0, 1, 0, -1, 0, 0, 0, 0, 1.
  const TMatrix3 turned({0, -1, 0, 1, 0, 0, 0, 0, 1});  // rows: 90 degrees about z
  // The inertia line takes entries 0 to 2 and 5 to 11; the two 99s at 3 and 4 must not show up in
  // it. Entry 12 is the fixed flag, of which just the lowest byte counts: 1 writes the line, 256
  // does not.
  const double mass1[cmCount] = {0.1, 0.2, 0.3, 99, 99, 4.5, 1, 2, 3, -0.5, 0.25, 0, 1};
  const double mass3[cmCount] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0, 256};  // lowest byte 0: not fixed
  CadIndent = "  ";
  // Points are given in part axes and written in assembly axes: (1, 0, 0) turns to (0, 1, 0) and
  // shifts by (1, 2, 3) to (1, 3, 3). The leftover 7 is no full triple and is dropped.
  WriteCadPart("Bolt", "bolt.prt", mass1, h1, turned, TVector3(1, 2, 3), {1, 0, 0, 0, 1, 0, 7});
  WriteCadPart("bolt ", "b.prt", nullptr, h2, TMatrix3(1.0), TVector3(0.0), {});
  WriteCadPart("Nut;M6,\"x\"", "n.prt", mass3, h3, TMatrix3(1.0), TVector3(0.0), {1, 2});
  const std::vector<std::string> expected = {
      "  with part;",
      "    name=\"Bolt\";",
      "    position=1, 2, 3, 0, 1, 0, -1, 0, 0, 0, 0, 1; ",
      "    inertia=  0.1, 0.2, 0.3, 4.5, 1, 2, 3, -0.5, 0.25, 0;",
      "    filename=\"bolt.prt\";",
      "    fixed=true;",
      "    points=1,3,3,0,2,3,;",
      "  with part;",
      "    name=\"bolt 1\";",
      "    position=0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1; ",
      "    filename=\"b.prt\";",
      "  with part;",
      "    name=\"Nut:M6. x \";",
      "    position=0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1; ",
      "    inertia=  0, 0, 0, 1, 1, 1, 1, 0, 0, 0;",
      "    filename=\"n.prt\";",
  };
  EXPECT_EQ(Written(), expected);
  EXPECT_EQ(PartNameByObject(h1), "Bolt");
  EXPECT_EQ(PartNameByObject(h2), "bolt 1");
  // A host object for which no part was written has no name, and the answer is an empty string.
  EXPECT_EQ(PartNameByObject(NewHost()), "");
}

// type, align, unused, distance, entity 1 (type, point, vector, r1, r2),
// entity 2 likewise.
std::vector<double> MateData(double Type, double Align, double Distance) {
  // Entity 1 starts at index 4 and entity 2 at index 13, nine values each. Type code 4 is written
  // as cylinder and 9 as unsupported.
  return {Type, Align, 42, Distance, 4, 1, 2, 3, 0, 0, 1, 0.25, 0.5, 9, -1, 0, 2, 1, 0, 0, 3, 0};
}

TEST_F(CadTextWriter, MateRecordsReadBack) {
  TObject* h1 = NewHost();
  WriteCadPart("Shaft", "s.prt", nullptr, h1, TMatrix3(1.0), TVector3(0.0), {});
  // Clearing the lines drops the part record but keeps the name stored for h1. The mate therefore
  // says Shaft instead of the argument ShaftArg, while the second host has no stored name and its
  // argument Case-1 is used.
  CadTextLines->Clear();
  const std::vector<double> data = MateData(12, 2, -0.5);
  WriteCadMate("Concentric1", "ShaftArg", "Case-1", data.data(), h1, NewHost());
  const std::vector<std::string> expected = {
      "with mate;",
      "  name=\"Concentric1\";",
      "  part1=\"Shaft\";",
      "  part2=\"Case-1\";",
      "  matetype=unknown;",
      "  align=against;",
      "  distance=-0.5;",
      "  entitytype1=cylinder;",
      "  entitytype2=unsupported;",
      "  entitydata=1,2,3,0,0,1,-1,0,2,1,0,0,0.25,0.5,3,0,;",
  };
  EXPECT_EQ(Written(), expected);

  model::TZQMBSObject model;
  TMate mate(&model);
  std::string text;
  // Starts at 1 to leave out "with mate;", as the reader is handed just the parameters of the
  // block; "with end;" is added to close it.
  for (size_t i = 1; i < expected.size(); ++i) text += expected[i] + "\n";
  auto reader = base::TReadUtil::CreateFromString(text + "with end;\n");
  std::string s;
  mate.ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_EQ(mate.MateType, mtUnknown);
  EXPECT_EQ(mate.Align, 2);
  EXPECT_EQ(mate.Value, -0.5);
  // In entitydata both points and vectors come first and the four radii last, so this checks that
  // the reader puts each value back with its own entity.
  EXPECT_EQ(mate.MateEntity[1].Point, TVector3(-1, 0, 2));
  EXPECT_EQ(mate.MateEntity[0].radius2, 0.5);
  EXPECT_EQ(mate.MateEntity[1].radius1, 3);
  EXPECT_EQ(mate.FullName(), "Concentric1 (Shaft -> Case-1)");

  // A distance of 0 writes no line; the codes pick their words.
  CadTextLines->Clear();
  const std::vector<double> flush = MateData(10, 1, 0);
  WriteCadMate("F", "A", "B", flush.data(), NewHost(), NewHost());
  const std::vector<std::string> lines = Written();
  // One line fewer than the ten of a record with a distance, which moves entitytype1 up to index
  // 6.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[4], "  matetype=flush;");
  EXPECT_EQ(lines[5], "  align=same;");
  EXPECT_EQ(lines[6], "  entitytype1=cylinder;");
}

TEST_F(CadTextWriter, PatternInstancesGetMateCopies) {
  TObject* s1 = NewHost();
  TObject* s2 = NewHost();
  std::map<const TObject*, int> instanceNumber;
  PendingPatternSources = {s1, s2};
  for (int k = 1; k <= 3; ++k) {
    TObject* a = NewHost();
    TObject* b = NewHost();
    instanceNumber[a] = k;
    instanceNumber[b] = k;
    // The instances form one flat list in runs as long as the source list and in the same order:
    // a1, b1, a2, b2, a3, b3. Swapping a pair would match each source with the other's instance.
    PendingPatternInstances.push_back(a);
    PendingPatternInstances.push_back(b);
  }
  StorePatternLists();
  EXPECT_TRUE(PendingPatternSources.empty());
  EXPECT_TRUE(PendingPatternInstances.empty());
  // A pattern of a single part is not kept.
  PendingPatternSources = {NewHost()};
  PendingPatternInstances = {NewHost(), NewHost()};
  StorePatternLists();
  ASSERT_EQ(PatternSourceLists.size(), 1u);

  // Each instance k shifts points by 10 k along x and turns vectors to y.
  PatternTransform = [&](TObject* Source, TObject* Instance, TVector3& Vector, TVector3& Point, std::string& Name) {
    // The transform changes point, vector and name in place. It captures locals of this test by
    // reference, so it must not outlive the test; the fixture's Reset clears it.
    const int k = instanceNumber.at(Instance);
    Point = Point + TVector3(10.0 * k, 0, 0);
    Vector = TVector3(0, 1, 0);
    Name = (Source == s1 ? "A" : "B") + std::to_string(k);
  };
  const std::vector<double> data = MateData(5, 0, 2);
  WriteCadMate("D", "A", "B", data.data(), s1, s2);
  const std::vector<std::string> lines = Written();
  // The original and three copies, ten lines each.
  ASSERT_EQ(lines.size(), 40u);
  EXPECT_EQ(lines[6], "  distance=2;");
  for (int k = 1; k <= 3; ++k) {
    const size_t b = size_t(10 * k);
    const std::string x1 = std::to_string(1 + 10 * k), x2 = std::to_string(-1 + 10 * k);
    const std::vector<std::string> copy = {
        "with mate;",
        "  name=\"D Copy" + std::to_string(k) + "\";",
        "  part1=\"A" + std::to_string(k) + "\";",
        "  part2=\"B" + std::to_string(k) + "\";",
        "  matetype=distance;",
        "  align=none;",
        "  entitytype1=cylinder;",
        "  entitytype2=unsupported;",
        "  distance=2;",  // after the entity types in a copy
        "  entitydata=" + x1 + ",2,3,0,1,0," + x2 + ",0,2,0,1,0,0.25,0.5,3,0,;",
    };
    EXPECT_EQ(std::vector<std::string>(lines.begin() + long(b), lines.begin() + long(b + 10)), copy) << k;
  }

  // A mate with a part outside the pattern gets no copies.
  CadTextLines->Clear();
  // Here s1 belongs to the stored pattern but the other host does not, so just the original's ten
  // lines appear.
  WriteCadMate("E", "A", "C", data.data(), s1, NewHost());
  EXPECT_EQ(Written().size(), 10u);
}

TEST_F(CadTextWriter, SketchesAssembliesAndGraphicText) {
  // An empty edge list and a null gear write nothing, not even an opening line.
  WriteCadCam({});
  WriteCadGear(nullptr);
  EXPECT_TRUE(Written().empty());

  TZQEdge e1, e2;
  e1.PartName = "Cam";
  e1.Points = {0, 0, 0, 1, 0.5, 0};
  // One cam record holds both edges but names a single part, that of the first edge, so "Other"
  // does not appear in the output.
  e2.PartName = "Other";
  e2.Points = {-1, 2, 3};
  TZQGear gear;
  gear.PartName = "Wheel";
  gear.Points = {0.1, 0, 0.25};
  gear.Normal = TVector3(0, 0, 1);
  gear.aLength = 0.05;
  // A tooth count of 0 is still written, unlike a mate's distance of 0.
  gear.Z = 0;
  OpenCadAssembly("Top", "");
  // The second argument is the indent of the assembly's own opening line. The cam and gear records
  // that follow start at that same indent, not one step deeper.
  OpenCadAssembly("Sub", "  ");
  WriteCadCam({&e1, &e2});
  WriteCadGear(&gear);
  // The text is split at the line break and each piece gets the current indent. After the outer
  // assembly is closed with an empty indent, "with end;" is written without blanks.
  WriteCadTextLines("with go; name=\"goCam\";\nwith ge; type=ASC;");
  CloseCadAssembly("  ");
  CloseCadAssembly("");
  WriteCadTextLines("with end;");
  const std::vector<std::string> expected = {
      "with assembly;",
      "  name=\"Top\";",
      "  with assembly;",
      "    name=\"Sub\";",
      "  with cam;",
      "    part=\"Cam\";",
      "    edge=0,0,0,1,0.5,0,;",
      "    edge=-1,2,3,;",
      "  with cadgear;",
      "    part=\"Wheel\";",
      "    point=0.1,0,0.25; axis=0,0,1; radius=0.05; z=0;",
      "  with go; name=\"goCam\";",
      "  with ge; type=ASC;",
      "  with assemblyend;",
      "with assemblyend;",
      "with end;",
  };
  EXPECT_EQ(Written(), expected);
}

}  // namespace
