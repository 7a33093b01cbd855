/*
 * Exercises how a TGraphicElement of kind ASC, a triangle mesh, passes through its binary
 * side-file records, its text form, the merging of close vertices and the export of the built
 * mesh. The helpers assemble records byte by byte, so a test can damage one field and leave the
 * rest well formed. Saves and loads work on a shared stream in the order of the calls, and several
 * tests read a good record after a bad one to show where the bad one left the stream. Coordinates
 * are indexed from 1 to 3, and triangle corners number the vertices from 1.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "base/ReadUtil.h"
#include "graphics/GraphicElement.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;

// Binary mode keeps line-end bytes untranslated, which a byte-for-byte comparison needs. A file
// that can't be opened gives an empty string, so the failure shows up in the caller's checks.
std::string FileBytes(const std::string& Name) {
  std::ifstream f(Name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Appends the low byte first whatever the host's byte order. The shift is done on the unsigned
// value, so negative numbers give their two's complement bytes: 300 becomes 2C 01 00 00 and -3
// becomes FD FF FF FF.
void Put32(std::string& s, int32_t v) {
  for (int k = 0; k < 4; ++k) s += char(uint8_t(uint32_t(v) >> (8 * k)));
}
// Copies the bit pattern instead of converting the value, so 1.0f is stored as 00 00 80 3F.
void PutF(std::string& s, float f) {
  int32_t v;
  std::memcpy(&v, &f, 4);
  Put32(s, v);
}

// A record laid out field by field: length, version, the vertex singles, the
// triangle integers, the edge count.
std::string Record(int32_t L, int Version, int32_t N, const std::vector<float>& Singles, int32_t K,
                   const std::vector<int32_t>& Ints) {
  // L is written as given and not computed, so callers must count it themselves, including its own
  // 4 bytes. For nine singles and three integers that is 4 + 1 + 4 + 36 + 4 + 12 + 4 = 65. N
  // counts singles and K counts integers, not vertices and triangles, and neither has to match the
  // lists passed in.
  std::string s;
  Put32(s, L);
  s += char(Version);
  Put32(s, N);
  for (float f : Singles) PutF(s, f);
  // With no vertices the triangle count is left out as well, so such a record is 4 + 1 + 4 + 4 =
  // 13 bytes.
  if (N > 0) {
    Put32(s, K);
    for (int32_t i : Ints) Put32(s, i);
  }
  Put32(s, 0);
  return s;
}

// std::get throws std::bad_variant_access when the element holds another kind, so
// SetGrElementType(ASC) has to come first. The result is a reference, and assignments through it
// change the element itself.
IASCRec& Asc(TGraphicElement& E) { return std::get<IASCRec>(E.inpelem); }

// The counts are fields of their own beside the vectors, so both are set here and must agree.
void MakeTriangle(TGraphicElement& E) {
  E.SetGrElementType(TGrElementKind::ASC);
  Asc(E).VertexArray = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1.5, 0)};
  Asc(E).AscVertexCount = 3;
  Asc(E).TriangleArray = {{1, 2, 3}};
  Asc(E).AscFaceCount = 1;
}

// Runs the text through the element's own parser and hands back only the reader's error code; what
// was parsed stays in E for the caller to check, also after an error.
int ReadRecord(TGraphicElement& E, std::string Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  E.ReadClassParameters(*reader, s);
  return reader->Err_Code;
}

// The three saves append to one stream, so the fixture depends on their order: the triangle's
// record first, then that of the element without a mesh.
TEST(AscSideFile, WritesTheFixtureByteForByte) {
  TGraphicElement A, Empty;
  MakeTriangle(A);
  Empty.SetGrElementType(TGrElementKind::ASC);
  TStringStream out;
  A.SaveGEofASCTypeToBinaryFile(out);
  Empty.SaveGEofASCTypeToBinaryFile(out);
  TGraphicElement Bar;
  Bar.SetGrElementType(TGrElementKind::BAR);
  Bar.SaveGEofASCTypeToBinaryFile(out);  // nothing for other kinds
  EXPECT_EQ(out.DataString(), FileBytes(std::string(ZQ_TEST_DATA_DIR) + "/ascdata.ge"));
}

// Two loads from one stream take the two records in turn, and the position check shows that
// together they use up the file exactly.
TEST(AscSideFile, ReadsTheFixture) {
  TStringStream in(FileBytes(std::string(ZQ_TEST_DATA_DIR) + "/ascdata.ge"));
  TGraphicElement A, B;
  A.SetGrElementType(TGrElementKind::ASC);
  B.SetGrElementType(TGrElementKind::ASC);
  EXPECT_EQ(A.LoadGEofASCTypeFromBinaryFile(in), 0);
  EXPECT_EQ(B.LoadGEofASCTypeFromBinaryFile(in), 0);
  EXPECT_EQ(in.Position(), in.Size());
  EXPECT_EQ(Asc(A).AscVertexCount, 3);
  EXPECT_EQ(Asc(A).VertexArray[2], TVector3(0, 1.5, 0));
  EXPECT_EQ(Asc(A).TriangleArray, (std::vector<TIndexTriple>{{1, 2, 3}}));
  EXPECT_EQ(Asc(B).AscVertexCount, 0);
  EXPECT_EQ(Asc(B).AscFaceCount, 0);
  // The mesh is rebuilt at once and then stands until something changes.
  ASSERT_NE(A.datelem, nullptr);
  EXPECT_EQ(A.datelem->npoly, 1);
  EXPECT_FALSE(A.Modified());
}

TEST(AscSideFile, DamagedRecordsKeepTheMeshAndTheNextRecordIsRead) {
  const std::vector<float> tri = {0, 0, 0, 1, 0, 0, 0, 1, 0};
  struct Case {
    const char* What;
    std::string Bytes;
    int Code;
  };
  // Apart from the field named, each record is consistent, and its length is true: 61 for eight
  // singles (65 - 4) and 53 when the three integers are missing (65 - 12). Bad counts are expected
  // to give code 1 and bad triangle corners code 3. Corners run from 1 to 3 here, so 0 and 4 lie
  // just outside on either side.
  const Case cases[] = {
      {"vertex count not whole triples", Record(61, 1, 8, {0, 0, 0, 1, 0, 0, 0, 1}, 3, {1, 2, 3}), 1},
      {"triangle count negative", Record(53, 1, 9, tri, -3, {}), 1},
      {"triangle index 0", Record(65, 1, 9, tri, 3, {1, 0, 3}), 3},
      {"triangle index past the vertices", Record(65, 1, 9, tri, 3, {1, 2, 4}), 3},
      {"vertex count larger than the stream", Record(65, 1, 2000000001, tri, 3, {1, 2, 3}), 1},
      {"triangle count larger than the stream", Record(65, 1, 9, tri, 300000, {1, 2, 3}), 1},
  };
  std::string good = Record(65, 1, 9, {5, 5, 5, 6, 5, 5, 5, 6, 5}, 3, {3, 2, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TGraphicElement A, B;
    MakeTriangle(A);
    B.SetGrElementType(TGrElementKind::ASC);
    // The good record follows directly. B can read it only if the failed load has moved the stream
    // to the end of the damaged record, whichever field stopped it.
    TStringStream in(c.Bytes + good);
    EXPECT_EQ(A.LoadGEofASCTypeFromBinaryFile(in), c.Code);
    EXPECT_EQ(Asc(A).AscVertexCount, 3);
    EXPECT_EQ(Asc(A).VertexArray[1], TVector3(1, 0, 0));
    EXPECT_EQ(Asc(A).TriangleArray, (std::vector<TIndexTriple>{{1, 2, 3}}));
    EXPECT_EQ(B.LoadGEofASCTypeFromBinaryFile(in), 0);
    EXPECT_EQ(Asc(B).VertexArray[0], TVector3(5, 5, 5));
  }
  // A cut record and a foreign version read nothing into the element.
  TGraphicElement C;
  MakeTriangle(C);
  // The first 30 bytes hold the length, the version, the vertex count and 21 of the 36 bytes of
  // singles, so the data ends inside the vertices although the length promises 65 bytes.
  TStringStream cut(good.substr(0, 30));
  EXPECT_NE(C.LoadGEofASCTypeFromBinaryFile(cut), 0);
  EXPECT_EQ(Asc(C).VertexArray[1], TVector3(1, 0, 0));
  TStringStream version(Record(65, 2, 9, tri, 3, {1, 2, 3}));
  EXPECT_NE(C.LoadGEofASCTypeFromBinaryFile(version), 0);
  // Only the length and the version byte have been consumed, 4 + 1 bytes. Unlike a damaged record
  // of the known version, a foreign one isn't skipped.
  EXPECT_EQ(version.Position(), 5);
  EXPECT_EQ(Asc(C).AscFaceCount, 1);
}

// The merge described plainly: each vertex goes to the first kept vertex
// nearer than 1e-6.
void ReferenceMerge(std::vector<TVector3>& V, std::vector<TIndexTriple>& T) {
  // Kept vertices stay in the order of first appearance with their coordinates unchanged, and
  // nothing is averaged. The search stops at the first match, not the closest, so the outcome
  // depends on the order of V. With x at 0, 8e-7 and 1.6e-6, the second joins the first, but the
  // third is compared with 0 only and is kept.
  std::vector<TVector3> U;
  std::vector<int32_t> map;
  for (const TVector3& v : V) {
    int32_t f = -1;
    for (size_t u = 0; u < U.size() && f < 0; ++u) {
      const TVector3 d = U[u] - v;
      if (std::sqrt(d[1] * d[1] + d[2] * d[2] + d[3] * d[3]) < 1e-6) f = int32_t(u);
    }
    if (f < 0) {
      f = int32_t(U.size());
      U.push_back(v);
    }
    map.push_back(f);
  }
  // The map counts from 0 and the corners from 1, hence the shift down and up again. Triangles
  // whose corners fall together are kept.
  for (auto& t : T) {
    t.i1 = map[size_t(t.i1 - 1)] + 1;
    t.i2 = map[size_t(t.i2 - 1)] + 1;
    t.i3 = map[size_t(t.i3 - 1)] + 1;
  }
  V = U;
}

TEST(AscMerge, CloseVerticesJoinAndTrianglesFollow) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::ASC);
  Asc(E).VertexArray = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(5e-7, 0, 0), TVector3(1, 2e-6, 0),
                        TVector3(0, 1, 0)};
  Asc(E).AscVertexCount = 5;
  Asc(E).TriangleArray = {{3, 4, 5}, {1, 2, 5}};
  Asc(E).AscFaceCount = 2;
  // Vertex 3 is 5e-7 from vertex 1 and joins it, while vertex 4 is 2e-6 from vertex 2 and stays.
  // Old numbers 1 to 5 become 1, 2, 1, 3, 4, which turns {3, 4, 5} into {1, 3, 4}. The result
  // tells whether anything was joined, so a second call returns false.
  EXPECT_TRUE(E.ASCRemoveEqualPoints());
  EXPECT_EQ(Asc(E).AscVertexCount, 4);
  EXPECT_EQ(Asc(E).TriangleArray, (std::vector<TIndexTriple>{{1, 3, 4}, {1, 2, 4}}));
  EXPECT_FALSE(E.ASCRemoveEqualPoints());

  // Clusters on and across grid cells agree with the plain search.
  std::mt19937 rng(7);
  // Two points of one centre can differ by up to 1.2e-6 on an axis, so a cluster holds pairs on
  // both sides of the 1e-6 limit. The fixed seed makes the same points on each run with the same
  // library.
  std::uniform_real_distribution<double> base(-1, 1), jitter(-6e-7, 6e-7);
  std::uniform_int_distribution<int> pick(0, 39);
  std::vector<TVector3> centres(40);
  for (auto& c : centres) c = TVector3(std::round(base(rng) * 1e3) * 1e-3, base(rng), 0);
  std::vector<TVector3> V;
  for (int i = 0; i < 600; ++i) {
    const TVector3& c = centres[size_t(pick(rng))];
    V.push_back(TVector3(c[1] + jitter(rng), c[2] + jitter(rng), c[3] + jitter(rng)));
  }
  std::vector<TIndexTriple> T;
  for (int i = 0; i + 2 < 600; i += 3) T.push_back({i + 1, i + 2, i + 3});
  TGraphicElement R;
  R.SetGrElementType(TGrElementKind::ASC);
  Asc(R).VertexArray = V;
  Asc(R).AscVertexCount = int32_t(V.size());
  Asc(R).TriangleArray = T;
  Asc(R).AscFaceCount = int32_t(T.size());
  R.ASCRemoveEqualPoints();
  // The reference works in place on V and T, so the element must have received its copies before
  // this call. The comparison is exact, which also fixes the order of the kept vertices.
  ReferenceMerge(V, T);
  EXPECT_EQ(Asc(R).VertexArray, V);
  EXPECT_EQ(Asc(R).TriangleArray, T);

  // Pairs on both sides of the grid lines of 1e-6 .. 1e-3 and of far
  // coordinates: the distance alone decides.
  std::vector<TVector3> W;
  for (double line : {64e-6, 128e-6, -64e-6, 1e-3, 2e-6, 1e-6, 0.0})
    for (double gap : {0.8e-6, 0.99e-6, 1.2e-6})
      for (int axis = 1; axis <= 3; ++axis) {
        TVector3 p(0.5, -0.25, 3), q = p;
        p[axis] = line - gap / 2;
        q[axis] = line + gap / 2;
        W.push_back(p);
        W.push_back(q);
      }
  // Counted in steps of 1e-6, 2e9 is 2e15, far beyond a 32-bit integer. The three points are equal
  // or 5e-7 apart and must still join.
  W.push_back(TVector3(2e9, 0, 0));
  W.push_back(TVector3(2e9, 0, 0));
  W.push_back(TVector3(2e9, 5e-7, 0));
  std::vector<TIndexTriple> U;
  for (int i = 0; i + 2 < int(W.size()); i += 3) U.push_back({i + 1, i + 2, i + 3});
  TGraphicElement Lines;
  Lines.SetGrElementType(TGrElementKind::ASC);
  Asc(Lines).VertexArray = W;
  Asc(Lines).AscVertexCount = int32_t(W.size());
  Asc(Lines).TriangleArray = U;
  Asc(Lines).AscFaceCount = int32_t(U.size());
  Lines.ASCRemoveEqualPoints();
  ReferenceMerge(W, U);
  EXPECT_EQ(Asc(Lines).VertexArray, W);
  EXPECT_EQ(Asc(Lines).TriangleArray, U);
}

TEST(AscText, BlocksPresetsAndChecks) {
  TGraphicElement E;
  // The face line with four numbers keeps its first three, and the one with two is dropped without
  // an error, so three lines give two triangles.
  EXPECT_EQ(ReadRecord(E,
                       "type=asc;\n  Vertices = {\n  0,0,-1;\n  2,0,3;\n  0,1,1;\n  };\n"
                       "  Faces = {\n1,2,3,1;\n1,2;\n3,2,1;\n  };\n  presetzlength=2;\n  presetradi=1;\n"),
            0);
  const auto& a = Asc(E);
  ASSERT_EQ(a.AscVertexCount, 3);
  // z spanned 4: halved; the farthest vertex from the z axis was at 2.
  EXPECT_EQ(a.VertexArray[0], TVector3(0, 0, -0.5));
  EXPECT_EQ(a.VertexArray[1], TVector3(1, 0, 1.5));
  EXPECT_EQ(a.VertexArray[2], TVector3(0, 0.5, 0.5));
  EXPECT_EQ(a.TriangleArray, (std::vector<TIndexTriple>{{1, 2, 3}, {3, 2, 1}}));
  EXPECT_EQ(a.AscFaceCount, 2);

  TGraphicElement Bad;
  EXPECT_EQ(ReadRecord(Bad, "type=asc;\n  Vertices = {\n  0,0,0;\n  1,0,0;\n  0,1,0;\n  };\n"
                            "  Faces = {\n1,2,7;\n  };\n"),
            3);
  EXPECT_EQ(Asc(Bad).AscFaceCount, 1);
  TGraphicElement Num;
  // A bad number sets the error code but doesn't end the reading: both vertex lines still count,
  // and the width after the block is taken over.
  EXPECT_EQ(ReadRecord(Num, "type=asc;\n  Vertices = {\n  0,x,0;\n  1,0,0;\n  };\n  width=2;\n"), 1);
  EXPECT_EQ(Asc(Num).AscVertexCount, 2);
  EXPECT_EQ(Num.LineWidth, 2);
}

TEST(AscText, TextFormRoundTrips) {
  TGraphicElement E;
  MakeTriangle(E);
  Asc(E).VertexArray[1] = TVector3(1.25e-7, -3, 1234567);
  TStringList lines;
  E.SaveEx(lines, true);
  const int n = lines.Count();
  ASSERT_GE(n, 9);
  // Counted from the end, since the mesh blocks come last: a heading, three vertices and a closing
  // line, then a heading, one face and a closing line make eight.
  EXPECT_EQ(lines[n - 8], "  Vertices = {");
  EXPECT_EQ(lines[n - 6], "  1.25E-0007,-3,1.23457E0006;");
  EXPECT_EQ(lines[n - 3], "  Faces = {");
  EXPECT_EQ(lines[n - 2], "1,2,3;");
  std::string text;
  for (const auto& l : lines) text += l.S + "\n";
  text.erase(text.find("with ge;"), 8);
  TGraphicElement Back;
  EXPECT_EQ(ReadRecord(Back, text), 0);
  EXPECT_EQ(Asc(Back).AscFaceCount, 1);
  // The text carries six significant digits, so 1234567 is written as 1.23457E0006 and comes back
  // as 1234570.
  EXPECT_NEAR(Asc(Back).VertexArray[1][3], 1234570, 1e-9);
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

TEST(MeshExport, PolygonTextOfTheBuiltMesh) {
  TGraphicElement E;
  E.datelem = std::make_unique<DsplRec>();
  DsplRec& m = *E.datelem;
  m.apnt = {TVector3(0, 0, 0), TVector3(0.1, 0, 0), TVector3(0, 2.5, -1e-20)};
  m.npnt = 3;
  DpolyRec f;
  f.d_apntp = {1, 2, 3};
  f.d_npntp = 3;
  DpolyRec stop = f;
  // A corner number of 0 ends the face list: neither this face nor the valid one after it is
  // written, so a single face line is expected. The leading 0 on that line is the side code, not a
  // corner.
  stop.d_apntp = {3, 0, 1};
  m.apoly = {f, stop, f};
  m.npoly = 3;
  TStringList lines;
  E.SaveGOVertex(lines);
  const std::vector<std::string> expected = {"  vertices={", "    0,0,0;",     "    0.1,0,0;", "    0,2.5,-1E-20;",
                                             "  };",         "  faces={",      "    0,1,2,3;", "  };"};
  ASSERT_EQ(lines.Count(), int(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[int(i)], expected[i]);

  m.apoly.clear();
  m.npoly = 0;
  TStringList none;
  E.SaveGOVertex(none);
  EXPECT_EQ(none[none.Count() - 2], "  faces={");
  EXPECT_EQ(none[none.Count() - 1], "  };");
  TGraphicElement NoMesh;
  TStringList empty;
  NoMesh.SaveGOVertex(empty);
  EXPECT_EQ(empty.Count(), 0);
}

}  // namespace
}  // namespace zq::graphics

namespace zq::graphics {
namespace {

// The three edges of the edge fixture: a point set, a hidden straight edge
// mirrored in y, and a NURBS curve of order 2 over two control points.
std::vector<TEdgeCurve> FixtureEdges() {
  // The point set keeps its coordinates in Points, while the other two curves use Data. The NURBS
  // curve has four numbers for each control point, and its knot count is control points plus
  // order, 2 + 2 = 4.
  TEdgeCurve set;
  set.Points = {TVector3(0, 0, 0), TVector3(1, 0, 0)};
  TEdgeCurve line;
  line.CurveType = 0;
  line.VerticesOnly = false;
  line.TMax = 2.5;
  line.Visible = false;
  line.Mirror = 2;
  line.Data = {0, 0, 0, 0, 1.5, 0};
  TEdgeCurve nurbs;
  nurbs.CurveType = 4;
  nurbs.VerticesOnly = false;
  nurbs.TMax = 1;
  nurbs.Data = {0, 0, 0, 1, 1, 0, 0, 1};
  nurbs.SldWorksType = true;
  nurbs.Order = 2;
  nurbs.Knots = {0, 0, 1, 1};
  return {set, line, nurbs};
}

TEST(AscSideFile, EdgesAreWrittenAndReadInTheirBinaryForm) {
  const std::vector<TEdgeCurve> edges = FixtureEdges();
  // 21 bytes of kind, range and visibility, the counted parameter list and
  // the mirror axis; a NURBS curve adds 11 bytes and its knots.
  EXPECT_EQ(edges[0].GetSizeOfBinaryData(), 21 + 4 + 6 * 8 + 4);
  EXPECT_EQ(edges[1].GetSizeOfBinaryData(), 77);
  EXPECT_EQ(edges[2].GetSizeOfBinaryData(), 21 + 4 + 8 * 8 + 4 + 11 + 4 * 8);

  TGraphicElement A;
  MakeTriangle(A);
  A.gEdges = std::make_unique<std::vector<TEdgeCurve>>(edges);
  TStringStream out;
  A.SaveGEofASCTypeToBinaryFile(out);
  const std::string fixture = FileBytes(std::string(ZQ_TEST_DATA_DIR) + "/ascedges.ge");
  EXPECT_EQ(out.DataString(), fixture);

  // Read back: the edges replace any the element had, and edges that came
  // with the mesh are not computed again unless that is asked for.
  for (bool compute : {false, true}) {
    SCOPED_TRACE(compute);
    TGraphicElement B;
    B.SetGrElementType(TGrElementKind::ASC);
    Asc(B).ComputeEdges = compute;
    B.gEdges = std::make_unique<std::vector<TEdgeCurve>>(1);
    TStringStream in(fixture);
    ASSERT_EQ(B.LoadGEofASCTypeFromBinaryFile(in), 0);
    EXPECT_EQ(in.Position(), in.Size());
    EXPECT_EQ(Asc(B).CanComputeEdges, compute);
    ASSERT_NE(B.gEdges, nullptr);
    if (compute) continue;  // the builder made its own edges
    ASSERT_EQ(B.gEdges->size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      TEdgeCurve e = (*B.gEdges)[i];
      // Loading fills MeshPoints, which the edges built by hand leave empty, so they are cleared
      // on a copy before the comparison.
      e.MeshPoints.clear();
      EXPECT_EQ(e, edges[i]) << i;
    }
    // The point set is drawn through its own points.
    EXPECT_EQ((*B.gEdges)[0].MeshPoints, edges[0].Points);
    TStringStream again;
    B.SaveGEofASCTypeToBinaryFile(again);
    EXPECT_EQ(again.DataString(), fixture);
  }
}

TEST(AscSideFile, DamagedEdgeRecordsKeepEverythingAndTheNextRecordIsRead) {
  const std::string fixture = FileBytes(std::string(ZQ_TEST_DATA_DIR) + "/ascedges.ge");
  // Offsets in the fixture: the edge count after the 65 bytes of mesh
  // (length, version, 9 singles, 3 integers); the first edge follows it.
  const size_t edgeCount = 61, firstEdge = 65;
  auto patched = [&](size_t At, int32_t Value) {
    std::string s = fixture;
    for (int k = 0; k < 4; ++k) s[At + size_t(k)] = char(uint8_t(uint32_t(Value) >> (8 * k)));
    return s;
  };
  struct Case {
    const char* What;
    std::string Bytes;
  };
  const Case cases[] = {
      {"negative edge count", patched(edgeCount, -1)},
      {"edge count larger than the stream", patched(edgeCount, 1000000)},
      {"curve kind without parameters", patched(firstEdge, -1)},
      {"unknown curve kind", patched(firstEdge, 99)},
      {"point list not whole points", patched(firstEdge + 21, 5)},
      {"parameter count larger than the stream", patched(firstEdge + 21, 100000000)},
      {"knot count larger than the stream", patched(firstEdge + 77 + 77 + 21 + 4 + 64 + 4 + 3 + 4, 999)},
  };
  const std::string good = Record(65, 1, 9, {5, 5, 5, 6, 5, 5, 5, 6, 5}, 3, {3, 2, 1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.What);
    TGraphicElement A, B;
    A.SetGrElementType(TGrElementKind::ASC);
    Asc(A).VertexArray = {TVector3(7, 7, 7)};
    Asc(A).AscVertexCount = 1;
    A.gEdges = std::make_unique<std::vector<TEdgeCurve>>(1);
    B.SetGrElementType(TGrElementKind::ASC);
    TStringStream in(c.Bytes + good);
    EXPECT_NE(A.LoadGEofASCTypeFromBinaryFile(in), 0);
    EXPECT_EQ(Asc(A).VertexArray, (std::vector<TVector3>{TVector3(7, 7, 7)}));
    EXPECT_EQ(A.gEdges->size(), 1u);
    EXPECT_TRUE(Asc(A).CanComputeEdges);
    // The whole record is skipped by its length even when the fault lies in the last edge, with
    // the mesh before it already well formed. Neither that mesh nor its edges reach the element.
    EXPECT_EQ(in.Position(), int64_t(fixture.size()));
    EXPECT_EQ(B.LoadGEofASCTypeFromBinaryFile(in), 0);
    EXPECT_EQ(Asc(B).VertexArray[0], TVector3(5, 5, 5));
  }
}

TEST(AscSideFile, DataKeptOutsideTheTextIsCopiedWithItsEdges) {
  TGraphicElement Source, Target, Bar;
  MakeTriangle(Source);
  Source.gEdges = std::make_unique<std::vector<TEdgeCurve>>(FixtureEdges());
  Target.SetGrElementType(TGrElementKind::ASC);
  Asc(Target).Smoothing = 10;
  Target.AssignDataBeyondTextFile(Source);
  EXPECT_EQ(Asc(Target).VertexArray, Asc(Source).VertexArray);
  EXPECT_EQ(Asc(Target).TriangleArray, Asc(Source).TriangleArray);
  EXPECT_EQ(Asc(Target).Smoothing, 10);  // a setting of the text stays
  // The mesh is rebuilt at once.
  ASSERT_NE(Target.datelem, nullptr);
  EXPECT_EQ(Target.datelem->npnt, 3);
  EXPECT_FALSE(Target.Modified());
  ASSERT_NE(Target.gEdges, nullptr);
  ASSERT_EQ(Target.gEdges->size(), 3u);
  EXPECT_EQ((*Target.gEdges)[1].Data, FixtureEdges()[1].Data);
  EXPECT_EQ((*Target.gEdges)[0].MeshPoints, FixtureEdges()[0].Points);

  // A source without edges empties the edge list.
  TGraphicElement Bare;
  MakeTriangle(Bare);
  Asc(Bare).CanComputeEdges = false;
  Asc(Target).CanComputeEdges = false;
  Target.AssignDataBeyondTextFile(Bare);
  ASSERT_NE(Target.gEdges, nullptr);
  // The list still exists but is empty, so the three edges from the first copy are gone and not
  // merely left alone.
  EXPECT_TRUE(Target.gEdges->empty());
  // Only between two ASC elements.
  Bar.SetGrElementType(TGrElementKind::BAR);
  Bar.AssignDataBeyondTextFile(Source);
  EXPECT_EQ(Bar.datelem, nullptr);
  EXPECT_EQ(Bar.gEdges, nullptr);
}

TEST(MeshExport, AFaceWithoutEntriesWritesItsSideCodeAlone) {
  TGraphicElement E;
  E.datelem = std::make_unique<DsplRec>();
  DsplRec& m = *E.datelem;
  m.apnt = {TVector3(0, 0, 0), TVector3(1, 0, 0)};
  m.npnt = 2;
  DpolyRec empty, line;
  line.d_apntp = {1, 2};
  line.d_npntp = 2;
  m.apoly = {empty, line};
  m.npoly = 2;
  TStringList lines;
  E.SaveGOVertex(lines);
  ASSERT_EQ(lines.Count(), 8);
  EXPECT_EQ(lines[4], "  faces={");
  // A face without corners is written and the listing goes on, unlike a face with a corner number
  // of 0, which ends it.
  EXPECT_EQ(lines[5], "    0,;");
  EXPECT_EQ(lines[6], "    0,1,2;");
  EXPECT_EQ(lines[7], "  };");
}

}  // namespace
}  // namespace zq::graphics
