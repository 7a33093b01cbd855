// The command file of an Adams model: commands over several lines, the
// shapes that become the bodies' pictures, their colours and visibility, the
// model's name and the spring and damper curves of the property files.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/ElastPlastLaws.h"
#include "model/forces/PointLaws.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "modules/adams/AdamsModel.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::adams {
namespace {

namespace fs = std::filesystem;
using graphics::TGraphicElement;
using graphics::TGraphicObject;
using graphics::TGrElementKind;
using numerics::TVector3;

// ---------------------------------------------------------------- commands

std::vector<std::string> Commands(const std::string& Text) {
  // A fresh conversion holds the text, so no dataset is needed and nothing carries over from one
  // case to the next.
  TAdamsModelConversion c;
  c.SetCommandLines(Text);
  std::vector<std::string> r;
  int index = 0;
  // An empty string is taken as the end of the text. ReadCommand must therefore step over blank
  // lines and comments itself: an empty command returned for one of them would cut off the rest of
  // the list.
  for (;;) {
    const std::string s = c.ReadCommand(index);
    if (s.empty()) break;
    r.push_back(s);
  }
  return r;
}

// Checks how physical lines become commands. The first line is dropped whatever it holds, a
// trailing "&" joins the next line and stays in the text, and a "!" line is skipped only where a
// new command could begin.
TEST(AdamsCommandReader, CommandsLinesCommentsAndEmptyLines) {
  struct TCase {
    const char* What;
    const char* Text;
    std::vector<std::string> Expected;
  };
  // Joining adds no blanks of its own: "model create &" and " model_name = &" give "model create &
  // model_name = &", the blank being the second line's indent, while "first &" and "!note" give
  // "first &!note". An empty line ends a continuation, so "second &" keeps its "&" and "third"
  // stands alone.
  const TCase cases[] = {
      {"three lines joined", "header\nmodel create &\n model_name = &\n fixture\nnext",
       {"model create & model_name = & fixture", "next"}},
      {"comment between commands", "header\nfirst\n! a note\nsecond", {"first", "second"}},
      {"comment after a continued line", "header\nfirst &\n!note\nsecond", {"first &!note", "second"}},
      {"first line never read", "model create model_name = a", {}},
      {"empty file", "", {}},
      {"empty lines pass over, never join",
       "header\n\nfirst\n\nsecond &\n\nthird\n   \n",
       {"first", "second &", "third"}},
      {"comment lines before the end", "header\nonly\n! last\n!", {"only"}},
  };
  // The label is streamed into the failure message, because the loop would otherwise not show
  // which case differed.
  for (const auto& c : cases) EXPECT_EQ(Commands(c.Text), c.Expected) << c.What;
}

// Gives each test its own folder and its own conversion C. Tests write their files below Root, run
// Convert and then look at C.ZQObject. Within one test C is kept, so a second Convert call runs on
// an object that has already converted once.
class AdamsCommands : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    // The strings are loaded from the source tree by an absolute path, which makes the tests
    // independent of the working directory.
    base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
    // A random suffix keeps test processes that run at the same time out of each other's files,
    // since the names inside the folder are fixed.
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_adams_cmd_" + std::to_string(rd()));
    fs::create_directories(Root);
  }
  void TearDown() override {
    // With an error code remove_all reports a failure instead of throwing, so a folder that cannot
    // be deleted does not turn into a test failure.
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so the file
  // is complete before a following Convert opens it.
  void Write(const std::string& Name, const std::string& Text) { std::ofstream(Root / Name) << Text; }
  // Converts the dataset Dataset with the command file Commands.
  void Convert(const std::string& Dataset, const std::string& Commands) {
    // The fixed names matter: a second call overwrites the first pair, and the tests of error
    // messages look for "model.cmd" followed by the line number.
    Write("model.adm", Dataset);
    Write("model.cmd", Commands);
    // Root is the only search folder. Shell and property files that the commands name by foreign
    // paths can be found only below it.
    C.SearchFolders = {Root.string()};
    C.Convert((Root / "model.adm").string(), (Root / "model.cmd").string());
  }
  // Follows the body's GOIndex into the model's GOList. The result is null when no body has the
  // name, when the index lies outside the list (a body without a picture) or when the entry is of
  // another class, so callers assert it before use. Should two bodies share the name, the last one
  // counts.
  TGraphicObject* Picture(const std::string& Body) {
    model::TBody* b = nullptr;
    for (int i = 0; i < C.ZQObject->BodyList.Count(); ++i)
      if (C.ZQObject->BodyList[i]->Name() == Body) b = C.ZQObject->BodyList[i];
    if (!b || b->GOIndex() < 0 || b->GOIndex() >= C.ZQObject->GOList.Count()) return nullptr;
    return dynamic_cast<TGraphicObject*>(C.ZQObject->GOList[b->GOIndex()]);
  }
  // The element's mesh vertices in the body's axes, in metres (the mesh
  // holds them in units of the model's size).
  static std::vector<TVector3> Vertices(TGraphicElement* E) {
    // The mesh is requested anew for each call, after the element has been marked as modified, so
    // that the vertices belong to the element's present input.
    E->SetModified(true);
    E->GetDataGraphElem(true);
    std::vector<TVector3> v;
    // Without an owner, or with an owner of size 0, the factor is 1; scaling by a size of 0 would
    // collapse every vertex into the origin.
    const double size = E->GetElOwner() && E->GetElOwner()->fObjectSize != 0 ? E->GetElOwner()->fObjectSize : 1;
    // An element without mesh data yields an empty list. Tests that loop over the vertices assert
    // that it is not empty, as their checks would otherwise pass without looking at anything.
    if (E->datelem)
      for (int i = 0; i < E->datelem->npnt; ++i) v.push_back(E->datelem->apnt[size_t(i)] * size);
    return v;
  }
  static void Bounds(const std::vector<TVector3>& V, TVector3& Lo, TVector3& Hi) {
    // The limits start inverted, so the first vertex replaces both. For an empty list they stay at
    // 1e300 and -1e300 and the comparisons that follow fail. Vector components count from 1 to 3.
    Lo = TVector3{1e300, 1e300, 1e300};
    Hi = TVector3{-1e300, -1e300, -1e300};
    for (const auto& p : V)
      for (int k = 1; k <= 3; ++k) {
        Lo[k] = std::min(Lo[k], p[k]);
        Hi[k] = std::max(Hi[k], p[k]);
      }
  }
  TAdamsModelConversion C;
  fs::path Root;
};

// A dataset in millimetres: the ground and a free part whose frame lies at
// (0, 0, 100) mm with markers at its origin, at (1000, 2000, 3000) mm and
// at (500, 0, 0) mm turned by 90 degrees about x (the marker's z axis along
// the part's -y).
const char* kDataset =
    "ADAMS/View model name: fixture\n"
    "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
    "!adams_view_name='ground'\nPART/1, GROUND\n"
    "!adams_view_name='origin'\nMARKER/101, PART = 1, QP = 0, 0, 0\n"
    "!adams_view_name='part_2'\nPART/2, QG = 0, 0, 100, MASS = 1, CM = 201, IP = 1, 1, 1\n"
    "!adams_view_name='cm'\nMARKER/201, PART = 2, QP = 0, 0, 0\n"
    "!adams_view_name='corner'\nMARKER/202, PART = 2, QP = 1000, 2000, 3000\n"
    "!adams_view_name='axis'\nMARKER/203, PART = 2, QP = 500, 0, 0, REULER = 0D, 90D, 0D\n"
    "END\n";

// Runs a whole command file over the dataset and compares meshes, not just records. It also pins
// down what an attributes command acts on: the shape created last, whatever geometry_name says.
// The order of the commands in the text is therefore part of the test.
TEST_F(AdamsCommands, ShapesBecomeTheBodysPictureAtTheirMarkers) {
  // The block named "bad" has its name on the same line as its kind, so it makes no shape and
  // leaves none current. The BLUE that follows names the first box but must reach nothing; if
  // attributes went by name, or the box were still current, the box would turn blue.
  Convert(kDataset,
          "! Adams View command file\n"
          "model create &\n   model_name = other\n"
          "geometry create shape block  &\n"
          "   block_name = .fixture.part_2.box  &\n"
          "   corner_marker = .fixture.part_2.corner  &\n"
          "   diag_corner_coords = 100.0, 50.0, 20.0\n"
          "geometry attributes  &\n   geometry_name = .fixture.part_2.box  &\n   color = RED\n"
          "geometry create shape cylinder  &\n"
          "   cylinder_name = .fixture.part_2.cyl  &\n"
          "   center_marker = .fixture.part_2.axis  &\n"
          "   angle_extent = 360.0  &\n   length = 200.0  &\n   radius = 40.0  &\n"
          "   side_count_for_body = 20\n"
          "geometry attributes  &\n   geometry_name = .fixture.part_2.cyl  &\n   visibility = off\n"
          "! a shape whose kind shares its line with the next item is no shape\n"
          "geometry create shape block block_name = .fixture.part_2.bad &\n   corner_marker = .fixture.part_2.cm\n"
          "geometry attributes  &\n   geometry_name = .fixture.part_2.box  &\n   color = BLUE\n"
          "geometry create shape ellipsoid  &\n"
          "   ellipsoid_name = .fixture.part_2.egg  &\n   center_marker = .fixture.part_2.cm  &\n"
          "   x_scale_factor = 60.0  &\n   y_scale_factor = 40.0  &\n   z_scale_factor = 20.0\n"
          "geometry create shape block  &\n"
          "   block_name = .fixture.nowhere.box  &\n   corner_marker = .fixture.nowhere.m  &\n"
          "   diag_corner_coords = 1, 1, 1\n");
  // The dataset named the model; the command file's name changes nothing.
  EXPECT_EQ(C.ModelName, "fixture");
  TGraphicObject* go = Picture("part_2");
  ASSERT_NE(go, nullptr);
  // The shapes on the part, in command order; the one on no body is not.
  ASSERT_EQ(go->GEList.Count(), 3);
  // One picture holds the three shapes of the part. The block on ".fixture.nowhere" must not leave
  // an empty picture behind either.
  EXPECT_EQ(C.ZQObject->GOList.Count(), 1);
  TGraphicElement* box = go->GEList[0];
  TGraphicElement* cyl = go->GEList[1];
  TGraphicElement* egg = go->GEList[2];
  // The kinds are asserted first because the checks below rely on this order of the three
  // elements.
  ASSERT_EQ(box->GrElementType(), TGrElementKind::BAR);
  ASSERT_EQ(cyl->GrElementType(), TGrElementKind::CYLINDER);
  ASSERT_EQ(egg->GrElementType(), TGrElementKind::ELLIPSOID);

  // The block: corner (1, 2, 3) m, edges 0.1, 0.05, 0.02 along the marker's
  // axes; its volume 1e-4 m^3.
  TVector3 lo, hi;
  // The bounds are in the part's axes, so its offset of 100 mm does not show here; it enters only
  // at the end of the test.
  Bounds(Vertices(box), lo, hi);
  const TVector3 boxLo{1, 2, 3}, boxHi{1.1, 2.05, 3.02};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(lo[k], boxLo[k], 1e-12) << k;
    EXPECT_NEAR(hi[k], boxHi[k], 1e-12) << k;
  }
  // Red from the colour table, untouched by the attributes command that
  // followed the shape that was none.
  EXPECT_FLOAT_EQ(box->Material.Diffuse[0], 1.0f);
  EXPECT_FLOAT_EQ(box->Material.Diffuse[1], 0.0f);
  EXPECT_FLOAT_EQ(box->Material.Diffuse[2], 0.0f);
  // The visibility = off of the file follows the cylinder, so the box must stay visible.
  EXPECT_FALSE(box->Hide);

  // The cylinder: its axis the marker's z, the part's -y, from the marker
  // at (0.5, 0, 0) over 0.2 m; every vertex 0.04 m from the axis.
  const auto v = Vertices(cyl);
  ASSERT_FALSE(v.empty());
  Bounds(v, lo, hi);
  // The length of 200 mm runs along the marker's z, which is the part's -y: y goes from 0 down to
  // -0.2 m, and the marker sits at the upper end.
  EXPECT_NEAR(lo[2], -0.2, 1e-12);
  EXPECT_NEAR(hi[2], 0.0, 1e-12);
  for (const auto& p : v) {
    // The axis is parallel to y through x = 0.5, z = 0, so the distance from it needs only the
    // first and third components.
    const double r = std::hypot(p[1] - 0.5, p[3]);
    // The caps' centres lie on the axis; every other vertex on the mantle.
    if (r > 1e-9) EXPECT_NEAR(r, 0.04, 1e-12) << p[1] << " " << p[2] << " " << p[3];
  }
  EXPECT_TRUE(cyl->Hide);

  // The ellipsoid on the part's origin: semi-axes 0.03, 0.02, 0.01.
  const auto e = Vertices(egg);
  ASSERT_FALSE(e.empty());
  for (const auto& p : e)
    EXPECT_NEAR(std::pow(p[1] / 0.03, 2) + std::pow(p[2] / 0.02, 2) + std::pow(p[3] / 0.01, 2), 1.0, 1e-9);
  Bounds(e, lo, hi);
  // The extents get a tolerance of 0.1 percent, since a mesh need not have a vertex exactly at the
  // end of an axis. The surface equation above is held to 1e-9 for each vertex.
  EXPECT_NEAR(hi[1], 0.03, 1e-3 * 0.03);
  EXPECT_NEAR(lo[3], -0.01, 1e-3 * 0.01);

  // In global axes the part's frame lies 0.1 m up: the block spans
  // [1, 1.1] x [2, 2.05] x [3.1, 3.12].
  model::TBody* part = nullptr;
  for (int i = 0; i < C.ZQObject->BodyList.Count(); ++i)
    if (C.ZQObject->BodyList[i]->Name() == "part_2") part = C.ZQObject->BodyList[i];
  ASSERT_NE(part, nullptr);
  Bounds(Vertices(box), lo, hi);
  // Transforming just the two corners is enough because the part is shifted but not turned; with a
  // rotation the images of lo and hi would no longer be the bounds. In z this gives 0.1 + 3 = 3.1
  // and 0.1 + 3.02 = 3.12.
  const TVector3 glo = part->Position + part->Orientation * lo, ghi = part->Position + part->Orientation * hi;
  EXPECT_NEAR(glo[3], 3.1, 1e-12);
  EXPECT_NEAR(ghi[3], 3.12, 1e-12);
}

TEST_F(AdamsCommands, ModelNameFromTheCommandFileWhenTheDatasetHasNone) {
  std::string dataset = kDataset;
  // Cuts the first line with its line break, the one carrying the model's name, so the dataset
  // starts with UNITS and names no model.
  dataset.replace(0, dataset.find('\n') + 1, "");
  // The name stands on a line of its own after a second "&", so the value must be read across the
  // continuation.
  Convert(dataset, "header\nmodel create  &\n   model_name = &\n   from_commands\n");
  EXPECT_EQ(C.ModelName, "from_commands");
}

// Looks at the input records instead of the mesh, because here the point is how sizes and shifts
// are written: some as evaluated numbers, some as expressions that still hold the number of the
// command file.
TEST_F(AdamsCommands, NegativeHeightsShiftAlongTheMarkersAxis) {
  // Four commands give three shapes. The first block has its marker on the line of its kind and is
  // no shape; the second, the same block with the kind ending its line, is read. Later items may
  // share a line, as the cylinder's length and radius do.
  Convert(kDataset,
          "header\n"
          "geometry create shape block corner_marker = .fixture.part_2.corner & diag_corner_coords = 100, 50, -20\n"
          "geometry create shape block  &\n   corner_marker = .fixture.part_2.corner &"
          "   diag_corner_coords = 100, 50, -20\n"
          "geometry create shape cylinder &\n center_marker = .fixture.part_2.cm & length = -50 & radius = 10\n"
          "geometry create shape circle &\n center_marker = .fixture.part_2.cm & radius = 30\n");
  TGraphicObject* go = Picture("part_2");
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->GEList.Count(), 3);
  TGraphicElement* box = go->GEList[0];
  // get_if returns null when the record is of another kind, so the assertion below checks the kind
  // as well as guarding the access.
  const auto* bar = std::get_if<graphics::IBarRec>(&box->inpelem);
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->box[0], "0.1");
  EXPECT_EQ(bar->box[1], "0.05");
  // The height keeps its sign in the record; the edges 100 and 50 mm become 0.1 and 0.05.
  EXPECT_EQ(bar->box[2], "-0.02");
  // In x and y the position is the middle of the block, 1 + 0.1/2 = 1.05 and 2 + 0.05/2 = 2.025,
  // while z stays at the corner's 3. The texts are compared as numbers, so their formatting is
  // free.
  EXPECT_NEAR(StrToFloat(box->ElementPosition->ro1[1]), 1.05, 1e-12);
  EXPECT_NEAR(StrToFloat(box->ElementPosition->ro1[2]), 2.025, 1e-12);
  EXPECT_NEAR(StrToFloat(box->ElementPosition->ro1[3]), 3, 1e-12);
  // The negative height appears a second time as a shift along the marker's own z axis, kept apart
  // from the marker's position in ro1.
  EXPECT_EQ(box->ElementPosition->ro2[3], "-0.02");
  const auto* cyl = std::get_if<graphics::ICylRec>(&go->GEList[1]->inpelem);
  ASSERT_NE(cyl, nullptr);
  // Length and radius stay expressions, the number in brackets times the factor from millimetres
  // to metres, whereas the shift checked below is the evaluated -0.05.
  EXPECT_EQ(cyl->h, "(-50)*0.001");
  EXPECT_EQ(cyl->r1, "(10)*0.001");
  EXPECT_EQ(go->GEList[1]->ElementPosition->ro2[3], "-0.05");
  // A circle has no record of its own: it is held as an ellipse record with fill 0.
  const auto* circle = std::get_if<graphics::IEllRec>(&go->GEList[2]->inpelem);
  ASSERT_NE(circle, nullptr);
  EXPECT_EQ(circle->a, "(30)*0.001");
  EXPECT_EQ(circle->fill, 0);
}

// Extrusions sweep their profile along the marker's z axis from the first
// point's z; revolutions turn theirs about the marker's z axis.
TEST_F(AdamsCommands, ExtrusionsAndRevolutionsAroundTheirMarkers) {
  // A closed rectangle of 100 by 50 mm, its fifth point repeating the first. The z of 10 mm is not
  // 0 on purpose: it shows whether the sweep starts at the profile or at the marker.
  const std::string rectangle = "0, 0, 10, 100, 0, 10, 100, 50, 10, 0, 50, 10, 0, 0, 10";
  Convert(kDataset,
          "header\n"
          "geometry create shape extrusion &\n   extrusion_name = .fixture.part_2.bar &\n"
          "   reference_marker = .fixture.part_2.corner &\n   points_for_profile = " + rectangle + " &\n"
          "   length_along_z_axis = 30\n"
          "geometry create shape extrusion &\n   reference_marker = .fixture.part_2.axis &\n"
          "   points_for_profile = " + rectangle + " &\n   length_along_z_axis = 30\n"
          "geometry create shape revolution &\n   reference_marker = .fixture.part_2.corner &\n"
          "   angle_extent = 360 &\n   number_of_sides = 12 &\n"
          "   points_for_profile = 0, 20, 0, 0, 40, 0, 0, 40, 30, 0, 20, 30, 0, 20, 0\n"
          "geometry create shape revolution &\n   reference_marker = .fixture.part_2.corner &\n"
          "   angle_extent = 360 &\n   number_of_sides = 12 &\n"
          "   points_for_profile = 20, 0, 0, 40, 0, 0, 40, 0, 30, 20, 0, 30, 20, 0, 0\n");
  TGraphicObject* go = Picture("part_2");
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->GEList.Count(), 4);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(go->GEList[i]->GrElementType(), TGrElementKind::PROFILED) << i;

  // On the corner marker (1, 2, 3) m with the part's axes: the prism spans
  // [1, 1.1] x [2, 2.05] x [3.01, 3.04].
  TVector3 lo, hi;
  Bounds(Vertices(go->GEList[0]), lo, hi);
  // In z the sweep starts at 3 + 0.01 = 3.01 and ends 30 mm further at 3.04.
  const TVector3 barLo{1, 2, 3.01}, barHi{1.1, 2.05, 3.04};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(lo[k], barLo[k], 1e-9) << k;
    EXPECT_NEAR(hi[k], barHi[k], 1e-9) << k;
  }
  // On the marker at (0.5, 0, 0) turned 90 degrees about x (its y along the
  // part's z, its z along the part's -y).
  Bounds(Vertices(go->GEList[1]), lo, hi);
  // A point (x, y, z) of this marker lies at (0.5 + x, -z, y) in the part. The sweep from z = 0.01
  // to 0.04 becomes y from -0.04 to -0.01, and the profile's y from 0 to 0.05 becomes the part's
  // z.
  const TVector3 turnedLo{0.5, -0.04, 0}, turnedHi{0.6, -0.01, 0.05};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(lo[k], turnedLo[k], 1e-9) << k;
    EXPECT_NEAR(hi[k], turnedHi[k], 1e-9) << k;
  }

  // The ring of section 20..40 mm by 30 mm about the corner marker's z axis,
  // from a profile in the marker's y-z plane and from one in its x-z plane.
  for (int i = 2; i < 4; ++i) {
    const auto v = Vertices(go->GEList[i]);
    ASSERT_FALSE(v.empty());
    for (const auto& p : v) {
      // Distance from the marker's z axis, which passes through x = 1, y = 2. No vertex may lie
      // inside the hole of 20 mm or outside the rim of 40 mm.
      const double r = std::hypot(p[1] - 1, p[2] - 2);
      EXPECT_GE(r, 0.02 - 1e-9) << i;
      EXPECT_LE(r, 0.04 + 1e-9) << i;
    }
    Bounds(v, lo, hi);
    // Across the axis the ring reaches 0.04 m to within the chord of its
    // 24 stations over the full turn (23 steps); along it, exactly.
    const TVector3 ringLo{0.96, 1.96, 3}, ringHi{1.04, 2.04, 3.03};
    // The extreme point of the circle is at most half a step, pi/23, away from a station, so the
    // mesh may fall short by 0.04 * (1 - cos(pi/23)), about 0.00037 m.
    const double chord = 0.04 * (1 - std::cos(std::numbers::pi / 23)) + 1e-9;
    for (int k = 1; k <= 3; ++k) {
      EXPECT_NEAR(lo[k], ringLo[k], k < 3 ? chord : 1e-9) << i << " " << k;
      EXPECT_NEAR(hi[k], ringHi[k], k < 3 ? chord : 1e-9) << i << " " << k;
    }
  }
  // The profile nodes: (-z, y) from the y-z plane, (-z, -x) from the x-z plane.
  const auto* yz = std::get_if<graphics::IprfRec>(&go->GEList[2]->inpelem);
  const auto* xz = std::get_if<graphics::IprfRec>(&go->GEList[3]->inpelem);
  ASSERT_TRUE(yz && xz);
  ASSERT_EQ(yz->Plot->Count(), 1);
  // The closing point is kept as a node, so four corners give five nodes.
  ASSERT_EQ(yz->Plot->GetItem(0)->Count(), 5);
  // Item 2 is the third point. In the y-z profile that is (0, 40, 30) mm, giving (-0.03, 0.04); in
  // the x-z profile it is (40, 0, 30) mm, giving (-0.03, -0.04). The opposite signs of the second
  // value tell the two planes apart.
  EXPECT_NEAR(yz->Plot->GetItem(0)->GetItem(2)->X(), -0.03, 1e-15);
  EXPECT_NEAR(yz->Plot->GetItem(0)->GetItem(2)->Y(), 0.04, 1e-15);
  EXPECT_NEAR(xz->Plot->GetItem(0)->GetItem(2)->X(), -0.03, 1e-15);
  EXPECT_NEAR(xz->Plot->GetItem(0)->GetItem(2)->Y(), -0.04, 1e-15);
  // The 12 sides asked for come out as 24 stations around the axis, and the 360 degrees below as 2
  // pi radians.
  EXPECT_EQ(yz->AxisDiscret, 24);
  EXPECT_NEAR(yz->ParAxisPmax, 2 * std::numbers::pi, 1e-15);
}

// Plates and links hold the coordinate texts of their markers' points, so the test compares
// strings with the points of the body instead of numbers with the dataset.
TEST_F(AdamsCommands, PlatesAndLinksTakeTheirMarkersPoints) {
  for (bool turn : {false, true}) {
    // The switch has to be set before Convert, which reads the links. The second pass uses the
    // same C, so the count of two elements below also shows that nothing of the first model
    // remains.
    C.AdditionalLinkRotation = turn;
    Convert(kDataset,
            "header\n"
            "geometry create shape plate  &\n"
            "   marker_name = .fixture.part_2.cm, .fixture.part_2.corner, .fixture.part_2.axis  &\n"
            "   width = 10  &\n   radius = 5\n"
            "geometry create shape plate  &\n"
            "   marker_name = .fixture.part_2.cm, .fixture.part_2.corner, .fixture.part_2.axis, .fixture.part_2.cm\n"
            "geometry create shape link  &\n   i_marker = .fixture.part_2.cm  &\n"
            "   j_marker = .fixture.part_2.corner  &\n   width = 20  &\n   depth = 8\n");
    TGraphicObject* go = Picture("part_2");
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->GEList.Count(), 2) << "the plate of four markers has none of them: no body";
    const char* names[3] = {"cm", "corner", "axis"};
    model::TBody* part = nullptr;
    for (int i = 0; i < C.ZQObject->BodyList.Count(); ++i)
      if (C.ZQObject->BodyList[i]->Name() == "part_2") part = C.ZQObject->BodyList[i];
    ASSERT_NE(part, nullptr);
    // Finds a point of the part by its marker's name and returns the text of one coordinate,
    // counted from 1. An unknown name gives "?", which makes the comparison fail visibly instead
    // of matching an empty text.
    auto point = [&](const char* Name, int Coordinate) {
      for (int m = 0; m < part->OrientedPoints.Count(); ++m)
        if (part->OrientedPoints[m]->Name() == Name) return part->OrientedPoints[m]->GetPoint(Coordinate);
      return std::string("?");
    };
    const auto* plate = std::get_if<graphics::IPlateRec>(&go->GEList[0]->inpelem);
    ASSERT_NE(plate, nullptr);
    // The points lie flat, three texts to a marker and in the order of the command: coordinate c
    // of marker i is at i * 3 + c - 1. The y of "axis" (i = 2, c = 2) is entry 7.
    for (int i = 0; i < 3; ++i)
      for (int c = 1; c <= 3; ++c) EXPECT_EQ(plate->Points[size_t(i * 3 + c - 1)], point(names[i], c)) << i << c;
    EXPECT_EQ(plate->GeWidth, "10*0.001");
    EXPECT_EQ(plate->Radius, "5*0.001");
    const auto* link = std::get_if<graphics::ILinkRec>(&go->GEList[1]->inpelem);
    ASSERT_NE(link, nullptr);
    for (int c = 1; c <= 3; ++c) {
      EXPECT_EQ(link->Points[size_t(c - 1)], point("cm", c));
      EXPECT_EQ(link->Points[size_t(c + 2)], point("corner", c));
    }
    // A link's width of 20 becomes a radius of half that, and its depth of 8 becomes GeWidth, so
    // "width" means different fields for a plate and a link.
    EXPECT_EQ(link->Radius, "20/2*0.001");
    EXPECT_EQ(link->GeWidth, "8*0.001");
    EXPECT_EQ(link->LocationPlane, turn ? 3 : 1);
    // The corner marker's point is (1, 2, 3) m whatever its text.
    EXPECT_NEAR(part->OrientedPoints[2]->Value()[3], 3.0, 1e-12);
  }
}

TEST_F(AdamsCommands, OutlinesRunThroughTheirMarkers) {
  // The marker "nowhere" does not exist, and the list goes on over a line break right after it.
  // The missing name must drop out alone, without ending the list or moving the picture to another
  // body.
  Convert(kDataset,
          "header\n"
          "geometry create shape outline  &\n   outline_name = .fixture.part_2.o  &\n"
          "   marker_name = .fixture.part_2.cm, .fixture.part_2.corner, .fixture.part_2.nowhere, &\n"
          "   .fixture.part_2.axis\n");
  TGraphicObject* go = Picture("part_2");
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->GEList.Count(), 1);
  ASSERT_EQ(go->GEList[0]->GrElementType(), TGrElementKind::POLYGON);
  const auto* poly = std::get_if<graphics::IPolyRec>(&go->GEList[0]->inpelem);
  ASSERT_NE(poly, nullptr);
  // The found markers' points in metres, the last list of the command
  // included.
  const double expected[3][3] = {{0, 0, 0}, {1, 2, 3}, {0.5, 0, 0}};
  // Four names, three points: the unknown marker leaves no gap and no zero point.
  ASSERT_EQ(poly->PointList.size(), 3u);
  for (int i = 0; i < 3; ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(StrToFloat(poly->PointList[size_t(i)].X[size_t(c)]), expected[i][c], 1e-12);
}

TEST_F(AdamsCommands, ColoursOfTheAttributesCommand) {
  struct TCase {
    const char* Name;
    int R, G, B;
  };
  // Components are on the scale from 0 to 255. Several names share one colour, such as violet with
  // magenta or blue_gray with blue.
  const TCase cases[] = {{"magenta", 128, 0, 128}, {"violet", 128, 0, 128},     {"maize", 255, 255, 0},
                         {"yellow", 255, 255, 0},  {"red", 255, 0, 0},         {"white", 255, 255, 255},
                         {"black", 0, 0, 0},       {"green", 0, 128, 0},       {"gray", 128, 128, 128},
                         {"dark_gray", 128, 128, 128}, {"maroon", 128, 0, 0},  {"navy", 0, 0, 128},
                         {"silver", 192, 192, 192}, {"blue", 0, 0, 255},      {"blue_gray", 0, 0, 255}};
  for (const auto& c : cases) {
    // The two readers are called directly, without a dataset, and take the command in its
    // condensed form: no blanks, and commas between the arguments. Each round makes a new shape,
    // so no colour is left over from the name before.
    C.ReadGeometryCreate("geometrycreateshapeblock,diag_corner_coords=1,1,1");
    ASSERT_NE(C.CurrentElement, nullptr);
    C.ReadAttributes(std::string("geometryattributes,geometry_name=.m.p.g,color=") + c.Name);
    // The record holds fractions of 1 as floats: 128 becomes 128/255, about 0.502. The expected
    // value is cut to float as well.
    EXPECT_FLOAT_EQ(C.CurrentElement->Material.Diffuse[0], float(c.R / 255.0)) << c.Name;
    EXPECT_FLOAT_EQ(C.CurrentElement->Material.Diffuse[1], float(c.G / 255.0)) << c.Name;
    EXPECT_FLOAT_EQ(C.CurrentElement->Material.Diffuse[2], float(c.B / 255.0)) << c.Name;
  }
  // A colour outside the table leaves the colour; visibility "off" hides,
  // any other value shows.
  C.ReadAttributes("geometryattributes,color=red");
  // Purple is not in the table, so the red set just before must stay, and the unknown colour must
  // not keep the visibility in the same command from being read.
  C.ReadAttributes("geometryattributes,color=purple,visibility=off");
  EXPECT_FLOAT_EQ(C.CurrentElement->Material.Diffuse[0], 1.0f);
  EXPECT_TRUE(C.CurrentElement->Hide);
  C.ReadAttributes("geometryattributes,visibility=on");
  EXPECT_FALSE(C.CurrentElement->Hide);
  // An unknown kind leaves no current element; attributes change nothing.
  C.ReadGeometryCreate("geometrycreateshapetorus,center_marker=.m.p.c");
  EXPECT_EQ(C.CurrentElement, nullptr);
  // Nothing is checked afterwards: the call itself is the test, as ReadAttributes has to return
  // without touching the null CurrentElement.
  C.ReadAttributes("geometryattributes,color=red");
}

TEST_F(AdamsCommands, AValueThatMustBeANumberEndsTheConversion) {
  EXPECT_THROW(Convert(kDataset, "header\ngeometry create shape cylinder &\n center_marker = .fixture.part_2.cm &"
                                 " length = long\n"),
               EAdamsConversionError);
  // A conversion that ends with an error leaves no bodies in the model, although the dataset
  // itself was in order.
  EXPECT_EQ(C.ZQObject->BodyList.Count(), 0);
  try {
    Convert(kDataset, "header\n\ngeometry create shape block &\n diag_corner_coords = 1, x, 3\n");
    // Reached only if Convert does not throw; without it a missing error would let the test pass.
    ADD_FAILURE();
  } catch (const EAdamsConversionError& e) {
    // The message names the file, the command's line and the command.
    EXPECT_NE(std::string(e.what()).find("model.cmd:3:"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("diag_corner_coords"), std::string::npos) << e.what();
  }
}

// The sides of a cylinder's picture: from 3 to 1000 they read; past the
// bound (or wrapped through an int, or no whole number) the conversion ends
// with the file, the command's line, the key and the bound, before any mesh
// of that size is built.
TEST_F(AdamsCommands, TheSideCountOfACylinderHasABound) {
  // The count is kept as text, since some cases do not fit an int and the message has to repeat
  // what the file says.
  struct TCase {
    const char* Count;
    bool Read;
  };
  // 3 and 1000 are the limits themselves, 2 and 1001 their neighbours. -2147483649 is one below
  // the smallest 32-bit int and would wrap to 2147483647; 20.5 must be refused, not cut to 20.
  const TCase cases[] = {{"3", true},        {"1000", true},       {"2", false},   {"1001", false},
                         {"1e8", false},     {"-2147483649", false}, {"20.5", false}, {"0", false}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Count);
    const std::string commands = std::string("header\n\ngeometry create shape cylinder &\n center_marker = .fixture.part_2.cm &\n"
                                             " length = 100 & radius = 10 &\n side_count_for_body = ") +
                                 c.Count + "\n";
    // A conversion of its own for each case.
    Write("model.adm", kDataset);
    Write("model.cmd", commands);
    TAdamsModelConversion conversion;
    conversion.SearchFolders = {Root.string()};
    if (c.Read) {
      conversion.Convert((Root / "model.adm").string(), (Root / "model.cmd").string());
      ASSERT_EQ(conversion.ZQObject->GOList.Count(), 1);
      auto* go = dynamic_cast<TGraphicObject*>(conversion.ZQObject->GOList[0]);
      ASSERT_NE(go, nullptr);
      ASSERT_EQ(go->GEList.Count(), 1);
      const auto* rec = std::get_if<graphics::ICylRec>(&go->GEList[0]->inpelem);
      ASSERT_NE(rec, nullptr);
      // Comparing the texts shows that the count arrived unchanged, neither rounded nor clamped.
      EXPECT_EQ(std::to_string(rec->npc), c.Count);
      continue;
    }
    try {
      conversion.Convert((Root / "model.adm").string(), (Root / "model.cmd").string());
      ADD_FAILURE() << "converted";
    } catch (const EAdamsConversionError& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find("model.cmd:3:"), std::string::npos) << what;
      EXPECT_NE(what.find(std::string("key side_count_for_body: ") + c.Count +
                          " is no whole number of sides from 3 to 1000"),
                std::string::npos)
          << what;
    }
  }
}

// ---------------------------------------------------------------- shells

// The signed volume of a closed triangle mesh (divergence theorem).
double MeshVolume(const graphics::IASCRec& A) {
  // Each triangle adds the triple product a . (b x c), six times the signed volume of its
  // tetrahedron with the origin, and the sum is divided by 6 at the end. The result is independent
  // of where the origin lies only if the mesh is closed. Faces wound outward give a positive
  // volume, inward a negative one, so the test of the cube checks the winding too.
  double v = 0;
  for (const auto& t : A.TriangleArray) {
    // Triangles name their vertices from 1, the array counts from 0.
    const TVector3 &a = A.VertexArray[size_t(t.i1 - 1)], &b = A.VertexArray[size_t(t.i2 - 1)],
                   &c = A.VertexArray[size_t(t.i3 - 1)];
    v += a[1] * (b[2] * c[3] - b[3] * c[2]) - a[2] * (b[1] * c[3] - b[3] * c[1]) + a[3] * (b[1] * c[2] - b[2] * c[1]);
  }
  return v / 6;
}

TEST_F(AdamsCommands, ShellFilesBecomeTriangleMeshes) {
  // The command asks for "/nowhere/shells/Cube.shl", a path that does not exist, so the file has
  // to be found below the search folder.
  fs::create_directories(Root / "shells");
  // A cube of 100 mm with outward quadrilateral faces, in millimetres.
  std::ofstream(Root / "shells" / "Cube.shl") << "Version 2.0\n8 6 0 0.001\n"
                                                 "0 0 0\n100 0 0\n100 100 0\n0 100 0\n"
                                                 "0 0 100\n100 0 100\n100 100 100\n0 100 100\n"
                                                 "4 1 4 3 2\n4 5 6 7 8\n4 1 2 6 5\n4 4 8 7 3\n4 1 5 8 4\n4 2 3 7 6\n";
  // A pentagon fanned into three triangles, a face naming vertex 9 of 5,
  // a vertex line of two numbers, a face of too few numbers and one whose
  // count does not match its numbers.
  Write("fan.shl", "5 4 1\n0 0 0\n1 0 0\n2 1 0\n1 2\n0 1 0\n5 1 2 3 4 5\n3 1 2 9\n3 1 2\n4 1 2 3\n");
  // A header announcing more lines than the file has.
  Write("short.shl", "4 3 2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 1 2 3\n");
  // A header that is not one.
  Write("bad.shl", "4 3\n0 0 0\n");
  std::vector<std::string> log;
  // The log must be connected before Convert, because the complaints about the shell files are
  // made while they are read.
  C.Log = [&](const std::string& L) { log.push_back(L); };
  Convert(kDataset,
          "header\n"
          "geometry create shape shell  &\n   shell_name = .fixture.part_2.cube  &\n"
          "   reference_marker = .fixture.part_2.corner  &\n   file_name = \"/nowhere/shells/Cube.shl\"\n"
          "geometry create shape shell  &\n   reference_marker = .fixture.part_2.cm  &\n"
          "   file_name = \"fan.shl\"\n"
          "geometry create shape shell  &\n   reference_marker = .fixture.part_2.cm  &\n"
          "   file_name = \"short.shl\"\n"
          "geometry create shape shell  &\n   reference_marker = .fixture.part_2.cm  &\n"
          "   file_name = \"bad.shl\"\n");
  TGraphicObject* go = Picture("part_2");
  ASSERT_NE(go, nullptr);
  // An unreadable file still leaves its element in the picture, with an empty mesh, so the
  // elements keep the order of the commands.
  ASSERT_EQ(go->GEList.Count(), 4);
  const auto* cube = std::get_if<graphics::IASCRec>(&go->GEList[0]->inpelem);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->AscVertexCount, 8);
  // Faces are counted after splitting: six quadrilaterals give twelve triangles.
  EXPECT_EQ(cube->AscFaceCount, 12);
  // The cube of 0.1 m: its volume, and its mesh from the corner marker at
  // (1, 2, 3) m.
  EXPECT_NEAR(MeshVolume(*cube), 1e-3, 1e-15);
  TVector3 lo, hi;
  Bounds(Vertices(go->GEList[0]), lo, hi);
  const TVector3 cubeLo{1, 2, 3}, cubeHi{1.1, 2.1, 3.1};
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(lo[k], cubeLo[k], 1e-12) << k;
    EXPECT_NEAR(hi[k], cubeHi[k], 1e-12) << k;
  }
  const auto* fan = std::get_if<graphics::IASCRec>(&go->GEList[1]->inpelem);
  ASSERT_NE(fan, nullptr);
  EXPECT_EQ(fan->AscVertexCount, 5);
  // The face "5 1 2 3 4 5" is fanned from its first vertex. The other three faces add no triangle:
  // one names vertex 9, and two have a count that does not match their numbers.
  const std::vector<graphics::TIndexTriple> fanned{{1, 2, 3}, {1, 3, 4}, {1, 4, 5}};
  EXPECT_EQ(fan->TriangleArray, fanned);
  EXPECT_EQ(fan->AscFaceCount, 3);
  // A vertex line that cannot be read keeps its place as a zero point, even though its first
  // number was 1. If it were dropped, the following vertex would move up and the faces would name
  // the wrong points.
  EXPECT_EQ(fan->VertexArray[3][1], 0.0);  // the line of two numbers
  EXPECT_EQ(fan->VertexArray[2][1], 2.0);
  const auto* shortened = std::get_if<graphics::IASCRec>(&go->GEList[2]->inpelem);
  ASSERT_NE(shortened, nullptr);
  EXPECT_EQ(shortened->AscVertexCount, 4);
  EXPECT_EQ(shortened->AscFaceCount, 1);
  // The last number of the header "4 3 2" scales the vertices: the fourth vertex, 0 0 1, ends up
  // at z = 2. In the cube's longer header the last number 0.001 does the same, turning 100 into
  // 0.1.
  EXPECT_EQ(shortened->VertexArray[3][3], 2.0);
  const auto* bad = std::get_if<graphics::IASCRec>(&go->GEList[3]->inpelem);
  ASSERT_NE(bad, nullptr);
  // A header of two numbers is refused as a whole, so the vertex line after it is not read either.
  EXPECT_EQ(bad->AscVertexCount, 0);
  // The dropped face and the missing lines are in the log.
  auto logged = [&](const std::string& Part) {
    for (const auto& l : log)
      if (l.find(Part) != std::string::npos) return true;
    return false;
  };
  // Only the face with vertex 9 is counted here; the two malformed faces do not enter this number.
  EXPECT_TRUE(logged("fan.shl: 1 faces name vertices outside 1..5")) << ::testing::PrintToString(log);
  // The header announces 4 vertices and 3 faces, 7 lines; the file has 5, so 2 are missing.
  EXPECT_TRUE(logged("short.shl: the shell file ends 2 lines before")) << ::testing::PrintToString(log);
}

// ---------------------------------------------------------------- property files

const char* kSpringDataset =
    "ADAMS/View model name: hanging\n"
    "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
    "PART/1, GROUND\nMARKER/101, PART = 1\nMARKER/102, PART = 1, QP = 0, 0, 0\n"
    "PART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
    "MARKER/201, PART = 2, QP = 0, 0, -300\nMARKER/202, PART = 2, QP = 0, 0, -300\n"
    "JOINT/1, TRANSLATIONAL, I = 102, J = 202\n"
    "!adams_view_name='spring_1'\nSPRINGDAMPER/1, TRANSLATIONAL, I = 201, J = 102, K = 0, C = 0, LENGTH = 300\n"
    "!adams_view_name='damper_1'\nSPRINGDAMPER/2, TRANSLATIONAL, I = 201, J = 102, K = 0, C = 0, LENGTH = 300\n"
    "ACCGRAV/, KGRAV = -9806.65\nEND\n";

// Separator lines, a foreign block, a table heading and an empty line within the curve all have to
// be passed over. The forces -400 and 600 differ in size so that a mirrored curve cannot be
// mistaken for the original.
const char* kSpringFile =
    "$---------------------------------------------------------------------MDI_HEADER\n"
    "[MDI_HEADER]\nFILE_TYPE = 'spr'\n"
    "$--------------------------------------------------------------------------units\n"
    "[UNITS]\n LENGTH = 'mm'\n FORCE  = 'newton'\n\n"
    "$--------------------------------------------------------------------------curve\n"
    "[CURVE]\n{ disp force }\n -10.0  -400.0\n 0.0  0.0\n\n 10.0  600.0\n";

// Its time unit is the millisecond, unlike the dataset's second, so velocities must be converted
// by the units of the property file. The nodes are again not symmetric.
const char* kDamperFile =
    "[UNITS]\n LENGTH = 'mm'\n FORCE = 'newton'\n TIME = 'millisecond'\n"
    "[CURVE]\n{ vel force }\n -2.0  -5.0\n 1.0  4.0\n";

// Reads the curve of a force whose law is given by points. For another law the list is empty,
// which the size assertions of the callers catch.
std::vector<std::pair<double, double>> Nodes(model::TBFrc* F) {
  std::vector<std::pair<double, double>> r;
  auto* law = dynamic_cast<model::TBFrcPoints*>(F->BFrcData());
  if (!law) return r;
  for (int i = 0; i < law->Curve->Count(); ++i) r.emplace_back(law->Curve->GetItem(i)->X(), law->Curve->GetItem(i)->Y());
  return r;
}

TEST_F(AdamsCommands, SpringAndDamperCurvesFromTheirPropertyFiles) {
  fs::create_directories(Root / "deep" / "er");
  // The file lies two folders down and in other letter case than the "front.spr" of the command:
  // both the folder of the path and the case have to be ignored in the search.
  std::ofstream(Root / "deep" / "er" / "Front.SPR") << kSpringFile;
  Write("front.dpr", kDamperFile);
  // The middle part of each variable name selects the element, the last part the setting. The last
  // command names an element that does not exist and must have no effect on the two forces.
  Convert(kSpringDataset,
          "header\n"
          "variable modify  &\n   variable_name = .hanging.spring_1.property_file  &\n"
          "   string_value = \"mdids://shared/springs.tbl/front.spr\"\n"
          "variable modify  &\n   variable_name = .hanging.spring_1.user_value  &\n   real_value = 300\n"
          "variable modify  &\n   variable_name = .hanging.damper_1.property_file  &\n"
          "   string_value = \"C:\\dampers\\front.dpr\"\n"
          "variable modify  &\n   variable_name = .hanging.nothing.property_file  &\n"
          "   string_value = \"front.spr\"\n");
  ASSERT_EQ(C.ZQObject->BFrcList.Count(), 2);
  // Units mm and newton, the file's nodes reversed and mirrored.
  const std::vector<std::pair<double, double>> spring{{-0.01, -600}, {0, 0}, {0.01, 400}};
  // Both signs are changed and the order is reversed, which keeps X ascending: (10 mm, 600 N)
  // becomes the first node (-0.01, -600), and (-10 mm, -400 N) the last, (0.01, 400).
  const auto s = Nodes(C.ZQObject->BFrcList[0]);
  ASSERT_EQ(s.size(), spring.size());
  for (size_t i = 0; i < s.size(); ++i) {
    EXPECT_NEAR(s[i].first, spring[i].first, 1e-15) << i;
    EXPECT_NEAR(s[i].second, spring[i].second, 1e-12) << i;
  }
  // The cast cannot be null at this point, since Nodes has just returned three nodes through the
  // same cast.
  auto* law = dynamic_cast<model::TBFrcPoints*>(C.ZQObject->BFrcList[0]->BFrcData());
  EXPECT_TRUE(law->CompressionPositive);
  EXPECT_EQ(law->ForceDescriptionType, model::bfdtX);
  // The user_value of 300 becomes the origin of the curve, written as an expression with the
  // factor to metres.
  EXPECT_EQ(law->OriginXValue, "300*0.001");
  // mm over millisecond is metre per second: the velocities stay.
  const std::vector<std::pair<double, double>> damper{{-1, -4}, {2, 5}};
  // The same mirroring as for the spring: (1, 4) becomes (-1, -4) and comes first, (-2, -5)
  // becomes (2, 5).
  const auto d = Nodes(C.ZQObject->BFrcList[1]);
  ASSERT_EQ(d.size(), damper.size());
  for (size_t i = 0; i < d.size(); ++i) {
    EXPECT_NEAR(d[i].first, damper[i].first, 1e-15) << i;
    EXPECT_NEAR(d[i].second, damper[i].second, 1e-12) << i;
  }
  EXPECT_EQ(dynamic_cast<model::TBFrcPoints*>(C.ZQObject->BFrcList[1]->BFrcData())->ForceDescriptionType,
            model::bfdtV);
}

TEST_F(AdamsCommands, PropertyFilesThatDoNotFitChangeNothing) {
  Write("other.spr", kSpringFile);
  Convert(kSpringDataset,
          "header\n"
          // not found below the search folders
          "variable modify variable_name = .hanging.spring_1.property_file & string_value = \"missing.spr\"\n"
          // an extension of no reader, and a bushing file for a spring
          "variable modify variable_name = .hanging.spring_1.property_file & string_value = \"other.txt\"\n"
          "variable modify variable_name = .hanging.spring_1.property_file & string_value = \"other.bus\"\n"
          // a setting of a law the element does not have
          "variable modify variable_name = .hanging.damper_1.user_value & real_value = 5\n");
  // SPRINGDAMPER statements start out with a linear law. That it is still there shows that no
  // command replaced the law, not even halfway.
  for (int i = 0; i < 2; ++i) {
    EXPECT_NE(dynamic_cast<model::TBFrcLinear*>(C.ZQObject->BFrcList[i]->BFrcData()), nullptr) << i;
  }
}

// Bump and rebound stops on the 300 mm spring of the hanging part, and a
// bushing between the part and the ground.
TEST_F(AdamsCommands, StopsAndBushingsFromTheirPropertyFiles) {
  // Replacing zero characters inserts the bushings before ACCGRAV, ahead of the END statement.
  // Only the second bushing has dampings of its own, so it can show whether a property file
  // without dampings leaves them.
  std::string dataset = kSpringDataset;
  dataset.replace(dataset.find("ACCGRAV"), 0,
                  "!adams_view_name='bush_1'\nBUSHING/1, I = 201, J = 102, K = 1, 1, 1, KT = 1, 1, 1\n"
                  "!adams_view_name='bush_2'\nBUSHING/2, I = 201, J = 102, K = 1, 1, 1, KT = 1, 1, 1, "
                  "C = 7, 7, 7, CT = 7, 7, 7\n");
  // The curve is bent on purpose: 60 N/mm over the first 5 mm and much steeper afterwards. The
  // stiffness expected below fits only the line from the first to the last node, 4000 N / 0.02 m.
  Write("stop.bum", "[UNITS]\n LENGTH = 'mm'\n FORCE = 'newton'\n[CURVE]\n{ x y }\n 0 0\n 5 300\n 20 4000\n");
  Write("stop.reb", "[UNITS]\n LENGTH = 'mm'\n FORCE = 'knewton'\n[CURVE]\n 0 0\n 10 5\n");
  Write("mount.bus",
        "$ bushing\n[UNITS]\n LENGTH = 'mm'\n FORCE = 'newton'\n TIME = 'second'\n ANGLE = 'degrees'\n"
        "[DAMPING]\n FX_DAMPING = 2.0\n TX_DAMPING = 0.5\n"
        "[FX_CURVE]\n{ disp force }\n -1 -100\n 1 100\n"
        "[TX_CURVE]\n{ angle torque }\n -10 -1000\n 10 1000\n");
  Write("plain.bus", "[UNITS]\n LENGTH = 'meter'\n[FY_CURVE]\n 0 0\n 1 10\n");
  Convert(dataset,
          "header\n"
          "variable modify variable_name = .hanging.spring_1.property_file & string_value = \"stop.bum\"\n"
          "variable modify variable_name = .hanging.spring_1.user_distance & real_value = 15\n"
          "variable modify variable_name = .hanging.spring_1.distance_type & string_value = \"clearance\"\n"
          "variable modify variable_name = .hanging.damper_1.property_file & string_value = \"stop.reb\"\n"
          "variable modify variable_name = .hanging.damper_1.user_distance & real_value = 15\n"
          "variable modify variable_name = .hanging.damper_1.distance_type & string_value = \"clearance\"\n"
          "variable modify variable_name = .hanging.bush_1.property_file & string_value = \"mount.bus\"\n"
          "variable modify variable_name = .hanging.bush_2.property_file & string_value = \"plain.bus\"\n");
  auto* bump = dynamic_cast<model::TBFrcImpact*>(C.ZQObject->BFrcList[0]->BFrcData());
  ASSERT_NE(bump, nullptr);
  EXPECT_TRUE(bump->BumpStop);
  // The mean slope from (0, 0) to (20 mm, 4000 N).
  EXPECT_EQ(bump->cStiff, "200000");
  // The stop file has no damping, so the damping text stays empty rather than "0".
  EXPECT_EQ(bump->cDiss, "");
  // A bump stop acts when the spring gets shorter, so the clearance is taken off the length: 0.3 -
  // 0.015 = 0.285 m. The rebound stop below adds it and gives 0.315 m.
  EXPECT_EQ(bump->L0, "0.3-15*0.001");
  EXPECT_EQ(C.ZQObject->BFrcList[0]->Comments, "stop.bum");
  auto* rebound = dynamic_cast<model::TBFrcImpact*>(C.ZQObject->BFrcList[1]->BFrcData());
  ASSERT_NE(rebound, nullptr);
  EXPECT_FALSE(rebound->BumpStop);
  // The force unit is the kilonewton here: 5 kN over 10 mm is 5000 / 0.01 = 500000 N/m.
  EXPECT_EQ(rebound->cStiff, "500000");
  EXPECT_EQ(rebound->L0, "0.3+15*0.001");
  ASSERT_EQ(C.ZQObject->SFrcList.Count(), 2);
  auto* mount = dynamic_cast<model::TBushingForce*>(C.ZQObject->SFrcList[0]->SFrcData());
  ASSERT_NE(mount, nullptr);
  EXPECT_EQ(mount->BushingType(), model::btPoints);
  // 2 N s/mm, 0.5 N mm s/degree; the missing dampings are 0.
  EXPECT_NEAR(StrToFloat(mount->BushingParameters[6]), 2000, 1e-9);
  // Entries 6 to 8 are the dampings along the axes and those from 9 on the dampings about them.
  // The file gives only FX and TX, so FY is 0.
  EXPECT_NEAR(StrToFloat(mount->BushingParameters[7]), 0, 0);
  // From N mm s per degree the value is multiplied by 0.001 for the length and divided by pi/180
  // for the angle, about 0.0286.
  EXPECT_NEAR(StrToFloat(mount->BushingParameters[9]), 0.5 * 0.001 / (M_PI / 180), 1e-12);
  ASSERT_TRUE(mount->StiffnessCurves[0]);
  ASSERT_EQ(mount->StiffnessCurves[0]->Count(), 2);
  EXPECT_NEAR(mount->StiffnessCurves[0]->GetItem(0)->X(), -0.001, 1e-15);
  EXPECT_NEAR(mount->StiffnessCurves[0]->GetItem(1)->Y(), 100, 1e-12);
  // The curves are numbered like the dampings: 0 to 2 along the axes, from 3 on about them, so
  // TX_CURVE is entry 3.
  ASSERT_TRUE(mount->StiffnessCurves[3]);
  ASSERT_EQ(mount->StiffnessCurves[3]->Count(), 2);
  // (curve nodes keep eight significant digits)
  EXPECT_NEAR(mount->StiffnessCurves[3]->GetItem(1)->X(), 10 * M_PI / 180, 1e-8);
  // 1000 N mm are 1 N m.
  EXPECT_NEAR(mount->StiffnessCurves[3]->GetItem(1)->Y(), 1, 1e-15);
  // Without a damping block the dataset's dampings stay.
  auto* plain = dynamic_cast<model::TBushingForce*>(C.ZQObject->SFrcList[1]->SFrcData());
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(plain->BushingType(), model::btPoints);
  // 7 N s/mm from the dataset are 7000 N s/m. Had the file's missing damping been read as 0, as in
  // the first bushing, this would be 0.
  EXPECT_NEAR(StrToFloat(plain->BushingParameters[6]), 7000, 1e-9);
  ASSERT_TRUE(plain->StiffnessCurves[1]);
  // The file names no force unit, and the 10 stays 10 N.
  EXPECT_NEAR(plain->StiffnessCurves[1]->GetItem(1)->Y(), 10, 1e-15);
}

// Damaged command and shell files (seeded changes of good ones) end at
// most with the conversion's error.
TEST_F(AdamsCommands, DamagedCommandAndShellFilesNeitherCrashNorHang) {
  const std::string commands =
      "header\ngeometry create shape block &\n corner_marker = .fixture.part_2.corner &\n"
      " diag_corner_coords = 100, 50, -20\ngeometry attributes & color = red & visibility = off\n"
      "geometry create shape cylinder & center_marker = .fixture.part_2.axis & length = -50 & radius = 10 &"
      " side_count_for_body = 7\ngeometry create shape ellipsoid & center_marker = .fixture.part_2.cm &"
      " x_scale_factor = 6\nmodel create & model_name = x\n"
      "geometry create shape extrusion & reference_marker = .fixture.part_2.axis &"
      " points_for_profile = 0, 0, 1, 2, 0, 1, 2, 3, 1 & length_along_z_axis = 4\n"
      "geometry create shape revolution & reference_marker = .fixture.part_2.cm & angle_extent = 90 &"
      " number_of_sides = 6 & points_for_profile = 0, 1, 0, 0, 2, 0, 0, 2, 3\n";
  const std::string shell = "Version 1\n4 2 0 2\n0 0 0\n1 0 0\n0 1 0\n0 0 1\n3 1 2 3\n4 1 2 3 4\n";
  // Made up mostly of characters that mean something to the readers, such as continuation,
  // comment, separators, quotes, signs and line breaks, so that many edits change the structure
  // and not just a name.
  const std::string alphabet = "&!,=.\n -0123456789e\"'dxyz";
  // The seed is fixed and the numbers are reduced with %, not by a standard distribution whose
  // results depend on the library. A failing round can thus be repeated.
  std::mt19937 random(20261216);
  for (int round = 0; round < 300; ++round) {
    std::string c = commands, sh = shell;
    for (std::string* t : {&c, &sh}) {
      const int edits = 1 + int(random() % 6);
      // One to six edits per text. The loop stops when erasing has emptied the text, because the
      // modulo below would then divide by zero.
      for (int k = 0; k < edits && !t->empty(); ++k) {
        const size_t at = random() % t->size();
        switch (random() % 3) {
          // An erase that reaches past the end is cut off there by std::string, so the position
          // alone has to be valid.
          case 0: t->erase(at, 1 + random() % 4); break;
          case 1: t->insert(at, 1, alphabet[random() % alphabet.size()]); break;
          default: (*t)[at] = alphabet[random() % alphabet.size()]; break;
        }
      }
    }
    // The dataset stays undamaged and is read step by step instead of through Convert, so the
    // bodies and markers exist and each failure comes from the command file.
    TAdamsModelConversion conversion;
    conversion.SetLines(kDataset);
    conversion.ReadDataset();
    conversion.SetCommandLines(c);
    try {
      conversion.ReadCommandFile();
    } catch (const EAdamsConversionError&) {
    }
    // Called after an error as well: the pictures made up to the damaged command must still be in
    // a state that can be moved.
    conversion.MovePicturesToModel();
    std::vector<std::string> lines;
    std::istringstream in(sh);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    TGraphicElement e(conversion.ZQObject.get());
    // Owner and kind are set before reading, since the reader fills the mesh record that belongs
    // to this kind.
    e.SetElOwner(conversion.ZQObject.get());
    e.SetGrElementType(TGrElementKind::ASC);
    conversion.ReadShellLines(lines, "damaged.shl", e);
    const auto* rec = std::get_if<graphics::IASCRec>(&e.inpelem);
    ASSERT_NE(rec, nullptr);
    // However damaged the file, each triangle left must name existing vertices, counted from 1.
    // Code that draws or measures the mesh indexes the vertex array with these numbers directly,
    // as MeshVolume does.
    for (const auto& t : rec->TriangleArray)
      for (int v : {t.i1, t.i2, t.i3}) ASSERT_TRUE(v >= 1 && v <= int(rec->VertexArray.size())) << sh;
  }
}

// Public command files kept outside the repository (no licence lets them
// in): ZQ_ADAMS_SAMPLES names a folder of command files, each beside its
// dataset of the same name; every pair converts.
TEST_F(AdamsCommands, PublicCommandFilesConvertWithTheirDatasets) {
  const char* samples = std::getenv("ZQ_ADAMS_SAMPLES");
  // Unset and empty are treated alike, and the test is reported as skipped, so a machine without
  // the samples does not fail.
  if (!samples || !*samples) GTEST_SKIP() << "ZQ_ADAMS_SAMPLES is not set";
  int pairs = 0;
  for (const auto& entry : fs::recursive_directory_iterator(samples)) {
    // The extension is compared in lower case, so "MODEL.CMD" counts too. The dataset is then
    // looked for with a lower-case ".adm", and a command file without one is passed over, not
    // failed.
    if (!entry.is_regular_file() || LowerCase(entry.path().extension().string()) != ".cmd") continue;
    fs::path dataset = entry.path();
    dataset.replace_extension(".adm");
    if (!fs::exists(dataset)) continue;
    ++pairs;
    TAdamsModelConversion conversion;
    // Files named by the commands are looked for beside the command file, so each sample folder
    // stands for itself.
    conversion.SearchFolders = {entry.path().parent_path().string()};
    EXPECT_NO_THROW(conversion.Convert(dataset.string(), entry.path().string())) << entry.path();
  }
  // Without this check a wrong folder, or one without pairs, would pass although nothing was
  // converted.
  EXPECT_GT(pairs, 0) << "no command file beside a dataset in " << samples;
}

TEST(AdamsPropertyBlock, BlocksCommentsTablesAndQuotes) {
  const std::vector<std::string> lines{"$ comment",  "[UNITS]",   " LENGTH = 'mm'", "",         " FORCE = 'newton'",
                                       "[ Curve ]",  "{ x y }",   "$ inside",       " 1.0 2.0 ", "[OTHER]"};
  int index = 0;
  std::string name;
  // Lines are put in lower case, trimmed and closed with a comma, and each quote becomes a blank:
  // " LENGTH = 'mm'" turns into "length =  mm ,". Comments and empty lines leave no trace.
  EXPECT_EQ(TAdamsModelConversion::ReadPropertyBlock(lines, index, name), "length =  mm ,force =  newton ,");
  EXPECT_EQ(name, "units");
  // The index is left on the heading of the next block, entry 5, so that the following call can
  // start with its name.
  EXPECT_EQ(index, 5);
  // The table heading in braces and the comment inside the block are dropped; only the row of
  // numbers remains.
  EXPECT_EQ(TAdamsModelConversion::ReadPropertyBlock(lines, index, name), "1.0 2.0,");
  EXPECT_EQ(name, "curve");
  // A block without lines and the end of the file both give an empty text. Only the name tells
  // them apart: "other" here, empty after the last call. A loop over the blocks must therefore
  // stop on the empty name, not on the empty text.
  EXPECT_EQ(TAdamsModelConversion::ReadPropertyBlock(lines, index, name), "");
  EXPECT_EQ(name, "other");
  EXPECT_EQ(TAdamsModelConversion::ReadPropertyBlock(lines, index, name), "");
  EXPECT_EQ(name, "");
}

}  // namespace
}  // namespace zq::modules::adams
