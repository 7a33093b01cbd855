/*
 * Checks what a graphic element takes on when it is given a kind, and what later calls do to it.
 * SetGrElementType puts the kind's record into the variant inpelem and sets the name and display
 * settings; the tests then change that record and follow it through a change of kind, a copy and a
 * renaming of identifiers. The kind has to be set before std::get reaches for its record, since
 * std::get throws when the variant holds another one. The tests on the fixture load the localised
 * strings first, the identifier test at the end runs without them.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

class GraphicElementKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so a string file that does not
    // load shows up here and not as a row of wrong names.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
};

TEST_F(GraphicElementKinds, NewElementHasNoKindAndTheDefaultSettings) {
  TGraphicElement E;
  // -1 stands for no kind, and the variant then holds std::monostate.
  EXPECT_EQ(E.GrElementType(), -1);
  EXPECT_EQ(E.BasicElementType, numerics::etGE);
  EXPECT_TRUE(E.CanCopy);
  EXPECT_FALSE(E.UniqueName);
  EXPECT_EQ(E.Density, 7800);
  EXPECT_EQ(E.SurfaceWidth, 5);
  EXPECT_EQ(E.WireSection, 5);
  EXPECT_EQ(E.LineWidth, 1);
  EXPECT_EQ(E.SolidType, stSolid);
  EXPECT_EQ(E.fGLVisibleSide, vsBoth);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(E.inpelem));
  EXPECT_EQ(E.Material.Name, "DefMaterial");
  // Diffuse and specular 6520998 = red 166, green 128, blue 99.
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 6520998u);
  EXPECT_EQ(GLColorToColor(E.Material.Specular), 6520998u);
  EXPECT_EQ(GLColorToColor(E.Material.Ambient), 0u);
  EXPECT_EQ(E.Material.Shininess, 10);
  EXPECT_EQ(E.Material.Transparency, 1);
  EXPECT_EQ(E.Gabarites[0].Axis, 1);
  EXPECT_EQ(E.Gabarites[1].Axis, 1);
  EXPECT_EQ(E.Gabarites[2].Axis, 2);
  EXPECT_EQ(E.Gabarites[2].Factor, 1);
  ASSERT_NE(E.ElementPosition, nullptr);
  EXPECT_TRUE(E.CanDrag());
}

TEST_F(GraphicElementKinds, EachKindGetsItsRecordNameAndDisplaySettings) {
  struct Case {
    int Kind;
    std::string Name;
    TGLVisibleSide Side;
    size_t Selection;
    // Position of the record in the variant: the kind plus 1, because std::monostate takes place
    // 0. Kind 5, the cylinder, is at 6. Adding or moving a record type in the variant shifts these
    // numbers.
    size_t Alternative;
  };
  const Case cases[] = {
      {0, "Polygon", vsBoth, 0, 1},       {1, "Ellipse", vsBoth, 5, 2},
      {2, "Bar", vsFront, 0, 3},          {3, "Spring", vsBoth, 0, 4},
      {4, "Ellipsoid", vsFront, 6, 5},    {5, "Cylinder", vsFront, 14, 6},
      {6, "Parametric surface", vsBoth, 0, 7}, {7, "Profiled body", vsBoth, 0, 8},
      {8, "Z-parametric surface", vsBoth, 0, 9}, {9, "3D spring", vsBoth, 0, 10},
      {10, "Link", vsFront, 0, 11},       {11, "Plate", vsFront, 0, 12},
      {12, "Graphic object", vsBoth, 0, 13}, {13, "ASC", vsBoth, 0, 14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TGraphicElement E;
    E.SetGrElementType(c.Kind);
    EXPECT_EQ(E.GrElementType(), c.Kind);
    EXPECT_EQ(E.Name(), c.Name);
    EXPECT_EQ(E.fGLVisibleSide, c.Side);
    EXPECT_EQ(E.SelectionPoints.size(), c.Selection);
    EXPECT_EQ(E.inpelem.index(), c.Alternative);
  }
  TGraphicElement Odd;
  Odd.SetName("mine");
  // 20 is outside the kinds 0 to 13, so no kind name replaces the one set before.
  Odd.SetGrElementType(20);
  EXPECT_EQ(Odd.Name(), "mine");
}

// Setting the kind an element already has leaves its record and mesh alone, yet the name goes back
// to the kind's own. Another kind drops the mesh and starts a record with default texts.
TEST_F(GraphicElementKinds, SameKindKeepsTheRecordButRenames) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::BAR);
  std::get<IBarRec>(E.inpelem).box[0] = "7";
  // An empty mesh is enough here, as only its presence is checked.
  E.datelem = std::make_unique<DsplRec>();
  E.SetName("wheel");
  E.SetGrElementType(TGrElementKind::BAR);
  EXPECT_EQ(std::get<IBarRec>(E.inpelem).box[0], "7");
  EXPECT_NE(E.datelem, nullptr);
  EXPECT_EQ(E.Name(), "Bar");
  E.SetGrElementType(TGrElementKind::ELLIPSOID);
  EXPECT_EQ(E.datelem, nullptr);
  EXPECT_EQ(std::get<IEldRec>(E.inpelem).abc[2], "0.5");
}

TEST_F(GraphicElementKinds, SizedRecordsFollowTheModelObjectSize) {
  // Declared ahead of the elements so that it is destroyed after them; they are built with a
  // pointer to it.
  model::TZQMBSObject Model;
  Model.fObjectSize = 2;
  TGraphicElement Spring(&Model);
  Spring.SetGrElementType(TGrElementKind::SPRING);
  const auto& s = std::get<ISprRec>(Spring.inpelem);
  EXPECT_EQ(s.h, "2");
  // The spring's radius does not grow with the object size, only its height does. The cylinder
  // below scales both: its radius of 0.2 at size 1 becomes 0.4.
  EXPECT_EQ(s.r, "0.15");
  EXPECT_EQ(s.n, 5);
  EXPECT_EQ(s.np, 25);
  EXPECT_EQ(Spring.GetDiffuseColor(), 8421504u);
  EXPECT_TRUE(Spring.Wired());
  EXPECT_EQ(Spring.LineWidth, 2);

  TGraphicElement Cyl(&Model);
  Cyl.SetGrElementType(TGrElementKind::CYLINDER);
  const auto& c = std::get<ICylRec>(Cyl.inpelem);
  EXPECT_EQ(c.h, "2");
  EXPECT_EQ(c.r1, "0.4");
  EXPECT_EQ(c.r2, "0.4");

  TGraphicElement Plate(&Model);
  Plate.SetGrElementType(TGrElementKind::PLATE);
  const auto& p = std::get<IPlateRec>(Plate.inpelem);
  // Points is a flat list of x, y, z for three points: [4] is the y of the second and [8] the z of
  // the third. Coordinates that are not set stay empty texts.
  EXPECT_EQ(p.Points[4], "2");
  EXPECT_EQ(p.Points[8], "2");
  EXPECT_EQ(p.Points[0], "");
  EXPECT_EQ(p.Radius, "0.2");

  TGraphicElement Free;  // no model: unit 1
  Free.SetGrElementType(TGrElementKind::LINK);
  EXPECT_EQ(std::get<ILinkRec>(Free.inpelem).Points[4], "1");
  EXPECT_EQ(std::get<ILinkRec>(Free.inpelem).GeWidth, "0.1");
}

TEST_F(GraphicElementKinds, CopyTakesKindRecordAndSettingsButNotMeshOrPartName) {
  TGraphicElement Src;
  Src.SetGrElementType(TGrElementKind::CYLINDER);
  std::get<ICylRec>(Src.inpelem).h = "len";
  Src.Density = 2700;
  Src.SolidType = stCaved;
  Src.SurfaceWidth = 3;
  Src.Hide = true;
  Src.PartName = "frame";
  Src.NegNormal = true;
  Src.SetMaterial(255, 0, 0, 0, 20, 50);
  Src.datelem = std::make_unique<DsplRec>();
  Src.SetName("tube");

  TGraphicElement Dst;
  Dst.ElAssign(&Src, false);
  EXPECT_EQ(Dst.GrElementType(), TGrElementKind::CYLINDER);
  // The copy is named after its kind; the source's own name "tube" is not taken over.
  EXPECT_EQ(Dst.Name(), "Cylinder");
  EXPECT_EQ(std::get<ICylRec>(Dst.inpelem).h, "len");
  EXPECT_EQ(Dst.Density, 2700);
  EXPECT_EQ(Dst.SolidType, stCaved);
  EXPECT_EQ(Dst.SurfaceWidth, 3);
  EXPECT_TRUE(Dst.Hide);
  // Red is the lowest byte of a colour number, so 255 is pure red.
  EXPECT_EQ(Dst.GetDiffuseColor(), 255u);
  EXPECT_EQ(Dst.Material.Shininess, 20);
  // SetMaterial takes the transparency in percent and the material keeps it as a fraction: 50
  // becomes 0.5.
  EXPECT_DOUBLE_EQ(Dst.Material.Transparency, 0.5);
  EXPECT_EQ(Dst.PartName, "");
  EXPECT_FALSE(Dst.NegNormal);
  EXPECT_EQ(Dst.datelem, nullptr);

  // ElCopy hands over a new object that the caller must delete, hence the unique_ptr. The
  // dynamic_cast is asserted first, which makes the static_cast after it valid.
  std::unique_ptr<model::TBasicElement> copy(Src.ElCopy());
  ASSERT_NE(dynamic_cast<TGraphicElement*>(copy.get()), nullptr);
  EXPECT_EQ(static_cast<TGraphicElement*>(copy.get())->Density, 2700);
}

TEST_F(GraphicElementKinds, SetPositionWritesShortShiftTexts) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::BAR);
  // A text in the second shift that SetPosition must clear, or the old 7 would remain beside the
  // new position.
  E.ElementPosition->ro2[2] = "7";
  E.SetPosition(numerics::TVector3(1.23456, -0.5, 12345));
  EXPECT_EQ(E.ElementPosition->ro1[1], "1.23");
  EXPECT_EQ(E.ElementPosition->ro1[2], "-0.5");
  // Three significant digits are kept, so 12345 is written as 1.23E004 and reads back as 12300.
  // The position is therefore only as exact as its text.
  EXPECT_EQ(E.ElementPosition->ro1[3], "1.23E004");
  EXPECT_EQ(E.ElementPosition->ro2[2], "");
  EXPECT_NEAR(E.Position()[1], 1.23, 1e-12);
  EXPECT_NEAR(E.Position()[3], 12300, 1e-9);
}

TEST_F(GraphicElementKinds, OnlyAnAscMeshOutlivesItsBuild) {
  TGraphicElement Bar, Asc;
  Bar.SetGrElementType(TGrElementKind::BAR);
  Asc.SetGrElementType(TGrElementKind::ASC);
  Bar.SetModified(false);
  Asc.SetModified(false);
  // SetModified(false) has no effect on a bar, which goes on asking for a rebuild, while an ASC
  // element keeps the flag it is given.
  EXPECT_TRUE(Bar.Modified());
  EXPECT_FALSE(Asc.Modified());
  Asc.SetModified(true);
  EXPECT_TRUE(Asc.Modified());
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

// Names match whole and without regard to case, and the return value counts the matches.
TEST(GraphicElementIdentifiers, RenamesWholeNamesInTheKindsTexts) {
  struct Case {
    int Kind;
    void (*Set)(TGraphicElement&);
    // Matches expected in the kind's texts. The cylinder has 2, the L of "L*2" and the l of
    // "l+Lmax"; the polygon has 3, "L", "L/2" and "l". The function name of a Z-parametric surface
    // is not searched, so it gives 0.
    int Count;
  };
  const Case cases[] = {
      {TGrElementKind::CYLINDER,
       [](TGraphicElement& E) {
         auto& r = std::get<ICylRec>(E.inpelem);
         r.h = "L*2";
         r.r1 = "l+Lmax";  // "Lmax" is another name
         r.r2 = "0.1";
       },
       2},
      {TGrElementKind::POLYGON,
       [](TGraphicElement& E) { std::get<IPolyRec>(E.inpelem).PointList = {{{"L", "0", "L/2"}}, {{"0", "l", "0"}}}; },
       3},
      {TGrElementKind::PLATE, [](TGraphicElement& E) { std::get<IPlateRec>(E.inpelem).Radius = "L"; }, 1},
      {TGrElementKind::ZPARAMETRICAL, [](TGraphicElement& E) { std::get<IZParRec>(E.inpelem).FunctionName = "L"; },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Kind);
    TGraphicElement E;
    E.SetGrElementType(c.Kind);
    c.Set(E);
    // Renaming L to itself still counts the matches but leaves them to be found again by the next
    // call. After the change to len the third call finds none, which shows that the texts were
    // really rewritten.
    EXPECT_EQ(E.ReplaceGEIdentifier("L", "L"), c.Count);
    EXPECT_EQ(E.ReplaceGEIdentifier("L", "len"), c.Count);
    EXPECT_EQ(E.ReplaceGEIdentifier("L", "len"), 0);
  }
  TGraphicElement C;
  C.SetGrElementType(TGrElementKind::CYLINDER);
  std::get<ICylRec>(C.inpelem).h = "L*2";
  // The searched name may differ in case as well: "l" finds the L of "L*2".
  C.ReplaceGEIdentifier("l", "len");
  EXPECT_EQ(std::get<ICylRec>(C.inpelem).h, "len*2");
  TGraphicElement None;
  // An element without a kind has no texts to search.
  EXPECT_EQ(None.ReplaceGEIdentifier("L", "M"), 0);
}

}  // namespace
}  // namespace zq::graphics
