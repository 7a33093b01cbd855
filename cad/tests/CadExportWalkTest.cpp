// The export walk on documents built in code: placements, names, units,
// attributes, mates, the merged mesh and host failures.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "platform/hostapi/HostModel.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::platform;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Api and ActiveHostDocument both point at Doc, which starts empty and is filled by the test.
// Tests that build a document of their own redirect ActiveHostDocument alone and leave
// Api.Document at Doc.
class CadWalk : public ::testing::Test {
 public:
  void SetUp() override {
    Api.Document = &Doc;
    SetHostApi(&Api);
    ActiveHostDocument = &Doc;
  }
  void TearDown() override {
    ActiveHostDocument = nullptr;
    SetHostApi(nullptr);
    CadTextLines.reset();
    CadPartNames.Clear();
  }
  std::vector<std::string> Export() {
    TStringList* t = ExportDocumentToCadText();
    std::vector<std::string> r;
    for (int i = 0; i < t->Count(); ++i) r.push_back((*t)[i]);
    return r;
  }
  // Compares whole lines, leading blanks and trailing characters included. The indentation in an
  // expected line therefore also checks how deep the record is nested.
  static bool Has(const std::vector<std::string>& L, const std::string& Line) {
    return std::find(L.begin(), L.end(), Line) != L.end();
  }
  // A part without bodies is left out of the text, as MissingObjectsAreSkipped checks, so a test
  // that expects a part's record has to give it a body first.
  THostModelBody* Body(THostModelPart* P, double Mass = 1) {
    THostModelBody* b = Doc.Make<THostModelBody>();
    b->Mass.Mass = Mass;
    P->Bodies.push_back(b);
    return b;
  }
  THostModelDocument Doc;
  THostModelApi Api;
};

// A random rotation (Eigen) and its placement.
struct TRandomPlacement {
  // R and t take a point from the component's own axes to those of its parent: t + R * p.
  Eigen::Matrix3d R;
  Eigen::Vector3d t;
};
TRandomPlacement RandomPlacement(std::mt19937& g) {
  std::uniform_real_distribution<double> u(-1, 1);
  // Four numbers scaled to length 1 form a unit quaternion, so the matrix is a true rotation. The
  // language does not fix the order of the four draws, so one seed may give other placements with
  // another compiler; the expected values are computed from the same placement and stay right.
  Eigen::Vector4d q(u(g), u(g), u(g), u(g));
  TRandomPlacement p;
  p.R = Eigen::Quaterniond(q.normalized()).toRotationMatrix();
  p.t = Eigen::Vector3d(u(g), u(g), u(g)) * 3;
  return p;
}
// The axes are the columns of R, not its rows. Two are enough: in a rotation the third column is
// the cross product of the first two.
void SetPlacement(THostModelPlacement& P, const TRandomPlacement& r) {
  P.Origin = {r.t.x(), r.t.y(), r.t.z()};
  P.XAxis = {r.R(0, 0), r.R(1, 0), r.R(2, 0)};
  P.YAxis = {r.R(0, 1), r.R(1, 1), r.R(2, 1)};
}

TEST_F(CadWalk, ComposedPlacementsAndTransformsBetweenPartsMatchMatricesBuiltHere) {
  std::mt19937 g(7);
  for (int trial = 0; trial < 20; ++trial) {
    THostModelDocument doc;
    // This document lives for one trial, so the global pointer is set anew in each pass and put
    // back to the fixture's document after the loop.
    ActiveHostDocument = &doc;
    // The last argument false makes the component a sub-assembly; the units test sees such an S
    // written as "with assembly". The chain is S, then I, then A, with B directly under the top.
    THostModelPart* sub = doc.NewComponent("S", doc.Top->Feature, false);
    THostModelPart* inner = doc.NewComponent("I", sub->Feature, false);
    THostModelPart* a = doc.NewComponent("A", inner->Feature);
    THostModelPart* b = doc.NewComponent("B", doc.Top->Feature);
    const TRandomPlacement ps = RandomPlacement(g), pi = RandomPlacement(g), pa = RandomPlacement(g),
                           pb = RandomPlacement(g);
    SetPlacement(sub->Placement, ps);
    SetPlacement(inner->Placement, pi);
    SetPlacement(a->Placement, pa);
    SetPlacement(b->Placement, pb);
    // The outermost placement stands on the left. Expanding ps.t + ps.R * (pi.t + pi.R * (pa.t +
    // pa.R * x)) gives this rotation and the shift ta below; the reverse order would fail for
    // rotations that do not commute.
    const Eigen::Matrix3d Ra = ps.R * pi.R * pa.R;
    const Eigen::Vector3d ta = ps.t + ps.R * (pi.t + pi.R * pa.t);
    TMatrix3 M;
    TVector3 r;
    GlobalPlacement(a, M, r);
    // TVector3 and TMatrix3 are indexed from 1 and Eigen from 0, hence the + 1 on one side.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(r[i + 1], ta(i), 1e-12);
      for (int j = 0; j < 3; ++j) EXPECT_NEAR(M._[i + 1][j + 1], Ra(i, j), 1e-12);
    }
    // The path runs from the outermost component inwards, joined by dots, and leaves out the
    // document's top part.
    EXPECT_EQ(HostFullName(a), "S.I.A");
    // From A to B: direction and point keep their place relative to the part.
    CadUnitFactor = 1;
    TVector3 d(0.3, -0.2, 0.9), p(1, 2, 3);
    std::string name;
    // The static_cast must come first: it selects the IHostPart base, whose address may differ
    // from that of the whole object, and the reinterpret_cast then keeps that address as it is.
    // Both d and p are changed in place.
    TransformBetweenParts(reinterpret_cast<TObject*>(static_cast<IHostPart*>(a)),
                          reinterpret_cast<TObject*>(static_cast<IHostPart*>(b)), d, p, name);
    // The transpose of a rotation is its inverse, so this turns assembly axes into A's axes and
    // then out again through B's. A direction needs nothing more; the point is first taken
    // relative to A's origin and afterwards moved to B's.
    const Eigen::Matrix3d turn = pb.R * Ra.transpose();
    const Eigen::Vector3d de = turn * Eigen::Vector3d(0.3, -0.2, 0.9);
    const Eigen::Vector3d pe = pb.t + turn * (Eigen::Vector3d(1, 2, 3) - ta);
    EXPECT_EQ(name, "B");
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(d[i + 1], de(i), 1e-12);
      EXPECT_NEAR(p[i + 1], pe(i), 1e-12);
    }
  }
  // The last trial's document is gone, so the pointer must not stay on it.
  ActiveHostDocument = &Doc;
}

TEST_F(CadWalk, UnitsNamesBodiesAndDocumentKinds) {
  THostModelPart* sub = Doc.NewComponent("S", Doc.Top->Feature, false);
  THostModelPart* part = Doc.NewComponent("Part", sub->Feature);
  part->Units = huMillimetre;
  // In millimetres, so the position is expected in metres: 1000, 2000, -500 becomes 1, 2, -0.5.
  // The axes are not set and come out as the unit matrix.
  part->Placement.Origin = {1000, 2000, -500};
  Body(part);
  // Two entities whose bodies belong to one part: its body goes once.
  THostModelBody* shared = Doc.Make<THostModelBody>();
  shared->Mass.Mass = 2;
  // Made without NewComponent, so this part has no place in the tree; the walk can reach it
  // through the two entities alone.
  THostModelPart* owner = Doc.Make<THostModelPart>();
  owner->Units = huMetre;
  for (int i = 0; i < 2; ++i) {
    THostModelEntity* e = Doc.NewEntity(0, Doc.Top->Feature, nullptr);
    e->Bodies.push_back(shared);
    e->Part = owner;
  }
  const std::vector<std::string> t = Export();
  // Index 7 is the last of the eight header lines.
  EXPECT_EQ(t[7], "  documenttype=assembly;");
  EXPECT_TRUE(Has(t, "  with assembly;"));
  EXPECT_TRUE(Has(t, "    name=\"S\";"));
  EXPECT_TRUE(Has(t, "    name=\"S.Part\";"));
  EXPECT_TRUE(Has(t, "    position=1, 2, -0.5, 1, 0, 0, 0, 1, 0, 0, 0, 1; "));
  EXPECT_TRUE(Has(t, "  with assemblyend;"));
  // Parts and bodies share the counter: the body after one part is Body2.
  EXPECT_TRUE(Has(t, "    name=\"Body2\";"));
  // Part takes number 1 and the shared body number 2. Writing that body again for the second
  // entity would use number 3.
  EXPECT_FALSE(Has(t, "    name=\"Body3\";"));

  // A part document: its parts are walked without a part collection.
  THostModelDocument part1;
  part1.PartDocument = true;
  part1.HasPartCollection = false;
  part1.Top->Detail = true;
  part1.Top->Name = "Detail";
  part1.Top->Feature->Name = "Detail";
  part1.Top->Placement.Origin = {5, 0, 0};  // not composed for a part document
  THostModelBody* b = part1.Make<THostModelBody>();
  part1.Top->Bodies.push_back(b);
  // Only the active document changes here, and the text must follow it.
  ActiveHostDocument = &part1;
  const std::vector<std::string> p = Export();
  EXPECT_EQ(p[7], "  documenttype=part;");
  EXPECT_TRUE(Has(p, "  name=\"Detail\";"));
  // The origin of 5 set above must not appear: the position is zero with unit axes.
  EXPECT_TRUE(Has(p, "  position=0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1; "));
}

// Builds the chain the walk follows, from the sketch's list of curve entities to the entity, its
// definition and the curve. The curve is returned so that the caller can still set its shape and
// range before the export.
THostModelCurve* SketchCurve(THostModelDocument& D, THostModelFeature* Sketch, THostCurveKind Kind) {
  THostModelCurve* c = D.Make<THostModelCurve>();
  c->Kind = Kind;
  auto* def = D.Make<THostModelCurveDefinition>();
  def->Curve = c;
  THostModelEntity* e = D.Make<THostModelEntity>();
  e->Kind = heCurve;
  e->Definition = def;
  Sketch->Entities[heCurve].push_back(e);
  return c;
}

TEST_F(CadWalk, AttributesMarkCamsAndGearsByTheirTypeNames) {
  THostModelPart* p = Doc.NewComponent("Cam", Doc.Top->Feature);
  Body(p);
  struct TCase {
    const char* Type;
    bool Cam;
  };
  // The type name is compared as a whole and without regard to case: "ZQCAM" and "cam" count,
  // while longer names that merely contain or begin with them do not. Two of the four sketches
  // must therefore become cams.
  const TCase cases[] = {{"ZQCAM", true}, {"cam", true}, {"zqcamera", false}, {"camshaft", false}};
  for (const TCase& c : cases) {
    THostModelFeature* s = Doc.NewFeature("Sketch", 5, p->Feature, nullptr);
    Doc.AddAttribute(s, c.Type, 0);
    THostModelCurve* line = SketchCurve(Doc, s, THostCurveKind::Line);
    line->End = {1, 0, 0};
    THostModelCurve* circle = SketchCurve(Doc, s, THostCurveKind::Circle);
    circle->Radius = 2;
    // A full turn, so the last point of the circle falls on its first.
    circle->TMax = 2 * M_PI;
  }
  TCadTextModel m;
  const std::vector<std::string> t = Export();
  std::string all;
  for (const std::string& l : t) all += l + "\n";
  ASSERT_EQ(m.ReadCadText(all), 0);
  ASSERT_EQ(m.Cams.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(m.Cams[i]->EdgeList.size(), 2u);
    EXPECT_EQ(m.Cams[i]->EdgeList[0]->Points.size(), 2u * 3);   // a line: its two ends
    EXPECT_EQ(m.Cams[i]->EdgeList[1]->Points.size(), 20u * 3);  // any other curve: 20 points
    // Points holds x, y, z in a row, so index 3 * 19 = 57 is the x of the twentieth point, equal
    // to the radius 2.
    EXPECT_NEAR(m.Cams[i]->EdgeList[1]->Points[3 * 19], 2, 1e-12);  // back at the start
  }
}

TEST_F(CadWalk, MatesMapHostKindsAndDropWhatTouchesAnExcludedPart) {
  THostModelPart* a = Doc.NewComponent("A", Doc.Top->Feature);
  THostModelPart* b = Doc.NewComponent("B", Doc.Top->Feature);
  THostModelPart* gone = Doc.NewComponent("Gone", Doc.Top->Feature);
  gone->Excluded = 1;
  // All three parts get a body, so that the exclusion is the one reason for Gone and its mate to
  // be missing.
  for (THostModelPart* p : {a, b, gone}) Body(p);
  // Fills one side of a mate, s being 0 or 1, with an entity of the given part. The numbers are
  // the same for both sides, as the checks below look at names, types and alignment.
  auto side = [&](THostModelMate* m, int s, THostModelPart* p) {
    THostModelEntity* e = Doc.Make<THostModelEntity>();
    e->Part = p;
    m->Side[s].Object = e;
    m->Side[s].GeometryKind = 3;
    m->Side[s].Values = {1, 2, 3, 0, 0, 1, 0, 0};
  };
  THostModelMate* flush = Doc.NewMate("F", 7);
  flush->Alignment = -1;
  side(flush, 0, a);
  side(flush, 1, b);
  THostModelMate* odd = Doc.NewMate("Odd", 9);
  side(odd, 0, a);
  side(odd, 1, b);
  // One excluded side is enough to drop the mate, although A itself is exported.
  THostModelMate* dropped = Doc.NewMate("Dropped", 0);
  side(dropped, 0, a);
  side(dropped, 1, gone);
  // A group of mates in the tree is exported where it stands.
  auto* group = Doc.Make<THostModelMates>();
  Doc.NewFeature("Group", hfMateGroup, Doc.Top->Feature, group);
  THostModelMate* grouped = Doc.NewMate("G", 4, group);
  side(grouped, 0, a);
  side(grouped, 1, b);
  TCadTextModel m;
  std::string all;
  for (const std::string& l : Export()) all += l + "\n";
  ASSERT_EQ(m.ReadCadText(all), 0);
  ASSERT_EQ(m.Mates.Count(), 3);
  // G was made last but comes first, because its group is met during the walk of the tree; the
  // mates outside a group follow in the order they were made.
  EXPECT_EQ(m.Mates[0]->Name, "G");
  EXPECT_EQ(m.Mates[0]->MateType, mtConcentric);
  EXPECT_EQ(m.Mates[1]->Name, "F");
  EXPECT_EQ(m.Mates[1]->MateType, mtFlush);
  // The host's alignment -1 is read back as 2.
  EXPECT_EQ(m.Mates[1]->Align, 2);
  // Host kind 9 has no counterpart, yet the mate is kept with its name and both parts.
  EXPECT_EQ(m.Mates[2]->MateType, mtUnknown);
  EXPECT_EQ(m.Mates[2]->FullName(), "Odd (A -> B)");
}

// Each object below lacks something the walk would need. The test asks that the gap costs just
// that object, and that the part and the half mate made after the gaps are still written.
TEST_F(CadWalk, MissingObjectsAreSkipped) {
  Doc.Top->Feature->Subs.push_back(nullptr);                          // an empty item
  Doc.NewFeature("No part", hfComponent, Doc.Top->Feature, nullptr);  // a component without its part
  Doc.NewEntity(hePoint, Doc.Top->Feature, nullptr);                  // a point without definition
  Doc.NewEntity(heComponentPattern, Doc.Top->Feature, nullptr);       // a pattern without definition
  THostModelPart* bodiless = Doc.NewComponent("Bodiless", Doc.Top->Feature);
  (void)bodiless;
  THostModelPart* p = Doc.NewComponent("P", Doc.Top->Feature);
  Body(p);
  THostModelMate* m = Doc.NewMate("Half", 0);
  m->Side[1].HasGeometry = false;  // a side without values stays empty
  THostModelEntity* e = Doc.Make<THostModelEntity>();
  e->Part = p;
  m->Side[0].Object = e;
  m->Side[0].Values = {0, 0, 0, 0, 0, 1, 0, 0};
  // A mate whose tree feature is null must not stop the export either.
  Doc.NewMate("Featureless", 0)->Feature = nullptr;
  const std::vector<std::string> t = Export();
  EXPECT_TRUE(Has(t, "  name=\"P\";"));
  EXPECT_FALSE(Has(t, "  name=\"Bodiless\";"));
  EXPECT_TRUE(Has(t, "  part1=\"P\";"));
  EXPECT_TRUE(Has(t, "  part2=\"\";"));
  // The closing line shows that the walk ran to its end and was not cut short by one of the gaps.
  EXPECT_EQ(t.back(), "with end;");
}

// ---------------------------------------------------------------- meshes

THostModelFace* Face(THostModelDocument& D, THostModelBody* B, std::vector<std::array<float, 3>> V,
                     std::vector<std::array<int, 3>> T) {
  // Triangles hold indices into this face's own vertices, counted from 0. Faces are appended, so
  // the order of the calls is the order in the merged mesh.
  THostModelFace* f = D.Make<THostModelFace>();
  f->Mesh.Vertices = std::move(V);
  f->Mesh.Triangles = std::move(T);
  B->Faces.push_back(f);
  return f;
}

TEST_F(CadWalk, FacesKeepTheirTrueRangesAndHostFailuresLeaveTheRest) {
  THostModelPart* p = Doc.NewComponent("P", Doc.Top->Feature);
  THostModelBody* b = Body(p);
  // Two triangles, one of them degenerate: the face's range is one triangle.
  Face(Doc, b, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 1}, {0, 1, 2}});
  THostModelFace* failing = Face(Doc, b, {{5, 5, 5}, {6, 5, 5}, {5, 6, 5}}, {{0, 1, 2}});
  // Its vertices lie near (5, 5, 5), away from the others, so any trace of this face would be
  // visible in the vertex list.
  failing->Throws = true;
  // Indices outside the face's vertices make no triangle.
  THostModelFace* third = Face(Doc, b, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 1, 2}, {0, 1, 7}});
  THostModelEdge* bad = Doc.Make<THostModelEdge>();
  bad->Throws = true;
  THostModelEdge* good = Doc.Make<THostModelEdge>();
  good->Curve = Doc.Make<THostModelCurve>();
  good->Curve->End = {1, 0, 0};
  third->Edges = {bad, good};
  const std::vector<std::string> t = Export();
  // The first face gives vertices 1 to 3 and triangle 1,2,3. The third face finds (1,0,0) and
  // (0,1,0) already there as 2 and 3 and adds (0,0,1) as 4, hence 2,3,4. Triangles are written
  // counting from 1, while startindex and endindex count them from 0. The failing edge leaves no
  // record.
  const std::vector<std::string> expected = {
      "  Vertices = {", "    0,0,0;", "    1,0,0;", "    0,1,0;", "    0,0,1;", "  };", "  Faces = {", "1,2,3;",
      "2,3,4;", "  };", "  with edge; type=straight; tmin=0; tmax=1;", "  param=0,0,0,1,0,0,;",
      "with face; type=;", "  startindex=0;", "  endindex=0;",
      "with face; type=;",  // the face the host failed on: no range, no mesh
      "with face; type=;", "  startindex=1;", "  endindex=1;", "  edges=0,0,;"};
  const auto at = std::find(t.begin(), t.end(), "  Vertices = {");
  ASSERT_NE(at, t.end());
  EXPECT_EQ(std::vector<std::string>(at, at + long(expected.size())), expected);
}

TEST_F(CadWalk, NurbsCurvesAreEvaluatedByTheHostAndWrittenWithTheirKnots) {
  // A rational quarter circle of order 3: at the middle of its range it is
  // at 45 degrees on the unit circle.
  THostModelCurve c;
  c.Kind = THostCurveKind::Nurbs;
  // Degree holds the order here: 3 for a quadratic curve, so three points need 3 + 3 = 6 knots.
  c.Nurbs.Degree = 3;
  c.Nurbs.Points = {1, 0, 0, 1, 1, 0, 0, 1, 0};
  c.Nurbs.Weights = {1, std::sqrt(0.5), 1};
  c.Nurbs.Knots = {0, 0, 0, 1, 1, 1};
  double x, y, z;
  c.CurvePointAt(0.5, x, y, z);
  // At 0.5 the basis is 1/4, 1/2, 1/4. With the weights x is (0.25 + 0.3536) / (0.25 + 0.3536 +
  // 0.25) = 0.7071; without them it would be 0.75.
  EXPECT_NEAR(x, std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(y, std::sqrt(0.5), 1e-15);
  c.CurvePointAt(0.25, x, y, z);
  // No value is written out for this parameter; lying on the unit circle is what the weights must
  // bring about.
  EXPECT_NEAR(x * x + y * y, 1, 1e-15);

  // As the edge of a face in millimetres, closed: the first control point
  // comes again at the end.
  THostModelPart* p = Doc.NewComponent("P", Doc.Top->Feature);
  p->Units = huMillimetre;
  THostModelFace* f = Doc.Make<THostModelFace>();
  f->Mesh.Vertices = {{0, 0, 0}, {1000, 0, 0}, {0, 1000, 0}};
  f->Mesh.Triangles = {{0, 1, 2}};
  THostModelEdge* e = Doc.Make<THostModelEdge>();
  e->Curve = Doc.Make<THostModelCurve>();
  *e->Curve = c;
  e->Curve->Nurbs.Points = {1000, 0, 0, 1000, 1000, 0, 0, 1000, 0};
  e->Curve->Nurbs.Closed = true;
  f->Edges = {e};
  Body(p)->Faces.push_back(f);
  const std::vector<std::string> t = Export();
  const auto at = std::find(t.begin(), t.end(), "  with edge; type=nurbs; tmin=0; tmax=1;");
  ASSERT_NE(at, t.end());
  // Four numbers a point: x, y, z in metres, then the weight, which is not scaled by the unit. The
  // fourth group repeats the first because the curve is closed, while the knots stay the six
  // given.
  EXPECT_EQ(at[1], "  param=1,0,0,1,1,1,0,0.707106781187,0,1,0,1,1,0,0,1,;");
  EXPECT_EQ(at[2], "  closed=true;degree=3; ");
  EXPECT_EQ(at[3], "  knots=0,0,0,1,1,1,;");
}

// The merge as the rules say it: each vertex of a later face becomes the
// first vertex of the earlier faces within 1e-6 (sum of the coordinate
// differences), else a new one.
void BruteForceMerge(std::vector<TVector3>& V, std::vector<std::array<int, 3>>& T, const std::vector<TVector3>& FV,
                     const std::vector<std::array<int, 3>>& FT) {
  // Triangles are filtered by the face's own indices, before the merge. One whose corners fall
  // together only through merging is kept.
  std::vector<std::array<int, 3>> kept;
  for (const auto& t : FT)
    if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) kept.push_back(t);
  // The first face is taken as it is, so vertices of it that lie within the tolerance of each
  // other both stay.
  if (V.empty()) {
    V = FV;
    T.insert(T.end(), kept.begin(), kept.end());
    return;
  }
  // Fixed before the loop: the vertices this face adds are no candidates for its later ones, so a
  // face never merges with itself.
  const size_t v0 = V.size();
  std::vector<int> map(FV.size());
  for (size_t j = 0; j < FV.size(); ++j) {
    map[j] = -1;
    // The search stops at the first match in index order, even if a later vertex is nearer. A
    // hashed search has to give the same one.
    for (size_t i = 0; i < v0 && map[j] < 0; ++i)
      if (std::fabs(V[i][1] - FV[j][1]) + std::fabs(V[i][2] - FV[j][2]) + std::fabs(V[i][3] - FV[j][3]) < 1e-6)
        map[j] = int(i);
    if (map[j] < 0) {
      map[j] = int(V.size());
      V.push_back(FV[j]);
    }
  }
  // Copied by value, so the indices are rewritten in the copy that goes into T.
  for (auto t : kept) {
    for (int& i : t) i = map[size_t(i)];
    T.push_back(t);
  }
}

TEST(CadMeshMerge, TheHashedMergeEqualsTheRulesWrittenOut) {
  std::mt19937 g(11);
  // pick serves twice: for the kind of shift and for a triangle's corner among the eight vertices.
  std::uniform_int_distribution<int> cell(-3, 3), pick(0, 7);
  for (int trial = 0; trial < 200; ++trial) {
    CadMergedMesh.Clear();
    std::vector<TVector3> V;
    std::vector<std::array<int, 3>> T;
    // Points on a lattice of the tolerance (cell borders), moved by 0.9e-6
    // or 1.1e-6 in sum, so that several earlier vertices may match.
    for (int f = 0; f < 6; ++f) {
      std::vector<TVector3> fv;
      for (int j = 0; j < 8; ++j) {
        // Around the origin and around a border of the hash's cells.
        const double base = trial % 2 ? 128e-6 * 3 : 0;
        // Odd trials lie around 3.84e-4 in x and y and around -3.84e-4 in z, so negative
        // coordinates away from zero are covered too.
        TVector3 p(base + cell(g) * 1e-6, base + cell(g) * 1e-6, -base + cell(g) * 1e-6);
        const int k = pick(g);
        if (k == 1) p[1] += 0.9e-6;
        if (k == 2) p[2] -= 1.1e-6;
        if (k == 3) p = p + TVector3(0.3e-6, 0.3e-6, 0.3e-6);
        // The differences add up to 0.4 + 0.35 + 0.25 = 1.0e-6, just the limit, where rounding
        // decides. Both merges must therefore form the sum in the same way.
        if (k == 4) p = p + TVector3(0.4e-6, -0.35e-6, 0.25e-6);
        fv.push_back(p);
      }
      std::vector<std::array<int, 3>> ft;
      // Repeated corners come up by chance, so degenerate triangles are part of the input.
      for (int j = 0; j < 6; ++j) ft.push_back({pick(g), pick(g), pick(g)});
      CadMergedMesh.FaceVertices = fv;
      CadMergedMesh.FaceTriangles = ft;
      MergeFaceMesh();
      BruteForceMerge(V, T, fv, ft);
    }
    ASSERT_EQ(CadMergedMesh.Vertices.size(), V.size()) << trial;
    // Compared exactly: a merged vertex keeps the coordinates of its first appearance and is not
    // averaged.
    for (size_t i = 0; i < V.size(); ++i) EXPECT_EQ(CadMergedMesh.Vertices[i], V[i]);
    EXPECT_EQ(CadMergedMesh.Triangles, T) << trial;
  }
  CadMergedMesh.Clear();
}

TEST(CadMeshMerge, EqualCurvesShareOneRecord) {
  CadMergedMesh.Clear();
  // The curves differ in the last number alone, the radius. Each is handed over as a raw pointer
  // and not touched again by the test.
  auto circle = [](double r) {
    auto* c = new graphics::T3DCurve(nullptr);
    c->SetCurveType(2);
    c->Curve.Data = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, r};
    return c;
  };
  EXPECT_EQ(AddUniqueCurve(circle(1)), 0);
  EXPECT_EQ(AddUniqueCurve(circle(2)), 1);
  // A radius off by 0.5e-8 still counts as equal, and the index of the earlier record comes back.
  // Four calls thus leave two records.
  EXPECT_EQ(AddUniqueCurve(circle(1 + 0.5e-8)), 0);
  EXPECT_EQ(AddUniqueCurve(circle(2)), 1);
  EXPECT_EQ(CadMergedMesh.Curves.Count(), 2);
  CadMergedMesh.Clear();
}

}  // namespace
