// The 3DS and ASC converter: files built byte by byte (3DS) and line by line
// (ASC) in the test, the text written for them, the units, rotations, shift
// and shift correction, the extents, the read-only mapping, and damaged or
// hostile input that converts what is sound and reads nothing outside the
// file.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "cad/converter/GraphConverter.h"
#include "cad/converter/MemMapFile.h"
#include "cad/data/CadPart.h"
#include "cad/data/CadTextModel.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"

using namespace zq;
using namespace zq::cad;
namespace fs = std::filesystem;

namespace {

// ---- 3DS bytes
std::string U16(uint16_t v) { return std::string{char(v & 0xFF), char(v >> 8)}; }
// The shifts fix the order as lowest byte first, whatever the byte order of the machine that runs
// the test. U32(1000000), which is 0xF4240, gives the bytes 40 42 0F 00.
std::string U32(uint32_t v) {
  std::string s;
  for (int k = 0; k < 4; ++k) s += char((v >> (8 * k)) & 0xFF);
  return s;
}
// The float's bits are copied with memcpy, because reading them through a cast pointer would break
// the aliasing rules. 1.0f is 0x3F800000 and comes out as 00 00 80 3F.
std::string F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return U32(u);
}
// The size field counts its own header, two bytes of id and four of size, so an empty chunk says
// 6. Nested chunks are built from the inside out, because the outer size needs the finished body.
std::string Chunk(uint16_t Id, const std::string& Body) { return U16(Id) + U32(uint32_t(Body.size() + 6)) + Body; }
// The zero byte is appended as a string of length one. Adding the literal "\0" would append
// nothing, since a C string ends at its first zero.
std::string Name(const std::string& S) { return S + std::string(1, '\0'); }

struct TV {
  float x, y, z;
};
struct TF {
  uint16_t a, b, c;
};

// A 16-bit count is followed by twelve bytes for each vertex. The box of eight gives a body of 2 +
// 8 * 12 = 98 bytes and a chunk size of 104.
std::string VertList(const std::vector<TV>& V) {
  std::string b = U16(uint16_t(V.size()));
  for (const TV& v : V) b += F32(v.x) + F32(v.y) + F32(v.z);
  return Chunk(0x4110, b);
}
// Each face takes four 16-bit words: three vertex indices counted from zero and a fourth word,
// held at 7 here. Inner follows the faces inside the same chunk, so the chunk's size covers the
// face materials nested there.
std::string FaceList(const std::vector<TF>& F, const std::string& Inner = "") {
  std::string b = U16(uint16_t(F.size()));
  for (const TF& f : F) b += U16(f.a) + U16(f.b) + U16(f.c) + U16(7);
  return Chunk(0x4120, b + Inner);
}
// The faces are named by their index from zero. Nothing is checked against a face list, which lets
// a test name a face that does not exist, such as 99.
std::string FaceMat(const std::string& Mat, const std::vector<uint16_t>& Faces) {
  std::string b = Name(Mat) + U16(uint16_t(Faces.size()));
  for (uint16_t f : Faces) b += U16(f);
  return Chunk(0x4130, b);
}
// The zero that ends the name is the only thing that separates it from the mesh chunk behind it in
// the same body.
std::string Object(const std::string& N, const std::string& Mesh) { return Chunk(0x4000, Name(N) + Chunk(0x4100, Mesh)); }
// The diffuse colour is stored as three bytes and the specular one as three floats, so one
// material takes the reader through both colour encodings. The specular colour is the same for
// every material, (1, 0.5, 0), and no ambient colour is written.
std::string Material(const std::string& N, uint8_t r, uint8_t g, uint8_t b) {
  return Chunk(0xAFFF, Chunk(0xA000, Name(N)) + Chunk(0xA020, Chunk(0x0011, std::string{char(r), char(g), char(b)})) +
                           Chunk(0xA030, Chunk(0x0010, F32(1) + F32(0.5f) + F32(0))));
}
// Wraps the content in the two outer chunks of a 3DS file. Some of the damage tests pass bare
// object chunks without this wrapper, and the converter has to find the objects there too.
std::string File3ds(const std::string& Inner) { return Chunk(0x4D4D, Chunk(0x3D3D, Inner)); }

// The eight corners of a box and its twelve triangles.
const std::vector<TV> kBox = {{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}, {0, 0, 4}, {2, 0, 4}, {2, 3, 4}, {0, 3, 4}};
// The indices count from zero as in the file, while the written text counts from one: {0, 2, 1} is
// expected as " 1,3,2;".
const std::vector<TF> kBoxFaces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                                   {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// A carriage return before the line feed is dropped, so the expected lines hold for both kinds of
// line end. A final line end adds no empty entry: "a\r\nb\r\n" gives two lines.
std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> v;
  std::istringstream in(Text);
  std::string l;
  while (std::getline(in, l)) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    v.push_back(l);
  }
  return v;
}

// Gives each test its own converter and its own scratch folder. The helpers store the input there,
// run the converter and return the lines it wrote. The settings of C stay in force from one
// conversion to the next within a test, so a test that changes units, axes or shift must set them
// back before it checks something else.
class GraphConverter : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    Root = fs::temp_directory_path() / ("zq_grconv-" + std::to_string(::getpid()));
    // An aborted run with the same process id can leave files behind, and an old target would
    // change what a conversion does. Removing a folder that does not exist is no error.
    fs::remove_all(Root);
    fs::create_directories(Root);
    // The callback reads ReplaceAnswer when it is called, so a test can switch between Yes and No
    // without installing another callback.
    C.ConfirmReplace = [this](const std::string&) { return ReplaceAnswer; };
  }
  void TearDown() override { fs::remove_all(Root); }
  std::string Put(const std::string& Name, const std::string& Bytes) {
    const std::string p = (Root / Name).string();
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed to the converter. Binary mode keeps the bytes unchanged.
    std::ofstream(p, std::ios::binary) << Bytes;
    return p;
  }
  // A file that cannot be opened gives an empty string, so a missing target shows up as a failed
  // comparison in the caller.
  static std::string Read(const std::string& Path) {
    std::ifstream in(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Converts the bytes as a 3DS file; the written lines.
  std::vector<std::string> Convert3ds(const std::string& Bytes) {
    const std::string src = Put("in.3ds", Bytes);
    // Without this, a conversion that wrote nothing could pass on the lines of the one before it.
    fs::remove(Root / "out.zcf");
    // Several tests look at C.IGOList after this call, so it must hold the objects of this input
    // alone.
    C.IGOList.clear();
    // EXPECT is used because the fatal ASSERT macros only compile in functions that return void. A
    // failed conversion is therefore reported and the caller still gets whatever lines there are.
    EXPECT_TRUE(C.Convert3dsFile(src, (Root / "out").string()));
    return Lines(Read((Root / "out.zcf").string()));
  }
  // The previous outasc.zcf is left in place, so repeated calls rely on the conversion replacing
  // it. ReplaceAnswer is true by default.
  std::vector<std::string> ConvertAsc(const std::string& Text) {
    const std::string src = Put("in.asc", Text);
    EXPECT_TRUE(C.ConvertAscFile(src, (Root / "outasc").string()));
    return Lines(Read((Root / "outasc.zcf").string()));
  }
  // The vertex lines of a part block (between "VERTICES = {" and "};").
  static std::vector<std::array<double, 3>> Vertices(const std::vector<std::string>& L, size_t From = 0) {
    std::vector<std::array<double, 3>> v;
    size_t i = From;
    while (i < L.size() && L[i] != "    VERTICES = {") ++i;
    // The first step moves past the heading. If there is no heading, i is already at the end, the
    // loop does not run and the result is empty.
    for (++i; i < L.size() && L[i] != "    };"; ++i) {
      std::array<double, 3> p{};
      // sscanf counts converted numbers only, so 3 means that all coordinates were read but says
      // nothing about the closing semicolon. A bad line is reported and still takes a place in the
      // result, which keeps later indices aligned.
      EXPECT_EQ(std::sscanf(L[i].c_str(), "%lf,%lf,%lf;", &p[0], &p[1], &p[2]), 3) << L[i];
      v.push_back(p);
    }
    return v;
  }

  fs::path Root;
  TGraphConverter C;
  bool ReplaceAnswer = true;
};

// A part has a single material line although its faces may use several materials. Blue has two
// faces and comes first in the face list, Red has three, so taking the first face material would
// fail here.
TEST_F(GraphConverter, ABoxWithAMaterialWritesItsPartMaterialVerticesAndFaces) {
  const std::string bytes =
      File3ds(Material("Red", 255, 0, 0) + Material("Blue", 0, 0, 255) +
              Object("Box01", VertList(kBox) + FaceList(kBoxFaces, FaceMat("Blue", {0, 1}) + FaceMat("Red", {2, 3, 4}))));
  const std::vector<std::string> l = Convert3ds(bytes);
  ASSERT_GE(l.size(), 4u);
  EXPECT_EQ(l[0], "  with part;");
  EXPECT_EQ(l[1], "    name=\"Box01\";");
  // Red holds most faces: diffuse 255, specular 255 + 256*128 (0.5*255
  // rounded), ambient 0.
  EXPECT_EQ(l[2], "  material=255,33023,0,0,10,1;");
  EXPECT_EQ(l[3], "    VERTICES = {");
  const auto v = Vertices(l);
  ASSERT_EQ(v.size(), 8u);
  // Exact comparison works because the corners are small whole numbers, which float, double and
  // the decimal text all hold without rounding.
  for (size_t i = 0; i < 8; ++i) EXPECT_EQ(v[i], (std::array<double, 3>{kBox[i].x, kBox[i].y, kBox[i].z})) << i;
  // The fixed line numbers follow from the counts: four lines of heading, vertices on 4 to 11,
  // their end on 12, the heading of the faces on 13, faces on 14 to 25 and their end on 26, which
  // makes 27 lines.
  EXPECT_EQ(l[12], "    };");
  EXPECT_EQ(l[13], "    FACES = {");
  for (size_t f = 0; f < 12; ++f)
    EXPECT_EQ(l[14 + f], " " + std::to_string(kBoxFaces[f].a + 1) + "," + std::to_string(kBoxFaces[f].b + 1) + "," +
                             std::to_string(kBoxFaces[f].c + 1) + ";");
  EXPECT_EQ(l[26], "    };");
  EXPECT_EQ(l.size(), 27u);
  // Without materials no material line is written.
  const std::vector<std::string> plain = Convert3ds(File3ds(Object("Box01", VertList(kBox) + FaceList(kBoxFaces))));
  EXPECT_EQ(plain[2], "    VERTICES = {");
}

TEST_F(GraphConverter, TargetNamesGetTheirExtension) {
  // The extension is matched without regard to case and then kept as typed, surrounding quotes are
  // removed, and a different extension stays in the name with the new one added behind it.
  const std::pair<const char*, const char*> cases[] = {
      {"out", "out.zcf"}, {"out.ZCF", "out.ZCF"}, {"\"out.zcf\"", "out.zcf"}, {"a.txt", "a.txt.zcf"}};
  for (auto [in, out] : cases) EXPECT_EQ(TGraphConverter::TargetName(in), out) << in;
  // An existing 3DS target is replaced only after a Yes.
  const std::string src = Put("in.3ds", File3ds(Object("A", VertList(kBox))));
  Put("keep.zcf", "old");
  ReplaceAnswer = false;
  // A refusal makes the conversion return false and leaves the old content as it was. The target
  // is given without its extension, so the question has to be asked about the completed name,
  // keep.zcf.
  EXPECT_FALSE(C.Convert3dsFile(src, (Root / "keep").string()));
  EXPECT_EQ(Read((Root / "keep.zcf").string()), "old");
  ReplaceAnswer = true;
  EXPECT_TRUE(C.Convert3dsFile(src, (Root / "keep").string()));
  EXPECT_NE(Read((Root / "keep.zcf").string()), "old");
}

TEST_F(GraphConverter, UnitsRotationsShiftAndShiftCorrection) {
  // These are the metres in one unit for metre, centimetre, millimetre, inch and foot, in the
  // order of UnitIndex 0 to 4. Index 5 takes the factor from FactorText.
  const std::vector<double> factors = {1, 0.01, 0.001, 0.0254, 0.3048};
  for (int u = 0; u < 5; ++u) {
    C.UnitIndex = u;
    EXPECT_EQ(C.GetMultiplier(), factors[size_t(u)]) << u;
  }
  C.UnitIndex = 5;
  C.FactorText = "2.5";
  EXPECT_EQ(C.GetMultiplier(), 2.5);
  // Only a point is accepted as decimal separator. Text that is no number gives the factor 0, and
  // so does an index beyond the list, as the check with 6 shows.
  C.FactorText = "2,5";
  EXPECT_EQ(C.GetMultiplier(), 0);
  C.UnitIndex = 6;
  EXPECT_EQ(C.GetMultiplier(), 0);

  // Millimetres: 1000 is written as 1.
  C.UnitIndex = 2;
  // The face list is empty, yet the vertices are still written. Here -500 * 0.001 gives -0.5 and
  // 250 * 0.001 gives 0.25.
  const auto mm = Vertices(Convert3ds(File3ds(Object("A", VertList({{1000, -500, 250}}) + FaceList({})))));
  ASSERT_EQ(mm.size(), 1u);
  EXPECT_EQ(mm[0], (std::array<double, 3>{1, -0.5, 0.25}));

  // A quarter turn about z takes (1, 0, 0) to (0, 1, 0); a second one about
  // the turned x axis then takes (0, 0, 1) to (0, -1, 0)... in turned axes.
  C.UnitIndex = 0;
  // Each entry of Axis is one turn, 1 for x and 3 for z, with -1 for a turn that is not used. The
  // angle at the same index is in degrees.
  C.Axis = {3, -1, -1};
  C.Angles = {90, 0, 0};
  C.BuildRotation();
  auto r = Vertices(Convert3ds(File3ds(Object("A", VertList({{1, 0, 0}}) + FaceList({})))));
  ASSERT_EQ(r.size(), 1u);
  // A tolerance is needed because the cosine of 90 degrees does not come out as exactly zero in
  // floating point.
  EXPECT_NEAR(r[0][0], 0, 1e-6);
  EXPECT_NEAR(r[0][1], 1, 1e-6);
  EXPECT_NEAR(r[0][2], 0, 1e-6);
  // R = Rz(90) Rx(90): (0, 1, 0) -> Rx -> (0, 0, 1) -> Rz -> (0, 0, 1).
  C.Axis = {3, 1, -1};
  C.Angles = {90, 90, 0};
  C.BuildRotation();
  r = Vertices(Convert3ds(File3ds(Object("A", VertList({{0, 1, 0}, {1, 0, 0}}) + FaceList({})))));
  ASSERT_EQ(r.size(), 2u);
  // This vertex settles the order of the turns. Turned about z first, (0, 1, 0) would become (-1,
  // 0, 0), which the turn about x leaves alone, and z would be 0 instead of 1. The second vertex
  // lies on the x axis, so only the turn about z moves it, to (0, 1, 0).
  EXPECT_NEAR(r[0][2], 1, 1e-6);
  EXPECT_NEAR(r[1][1], 1, 1e-6);

  // Shift after scaling; the correction subtracts the mesh matrix origin.
  C.Axis = {-1, -1, -1};
  // With every axis at -1 the rotation built earlier is replaced by none, so the numbers below
  // come from scaling and shift alone.
  C.BuildRotation();
  C.UnitIndex = 1;
  C.Shift = numerics::TVector3(10, 20, 30);
  // The matrix is twelve floats: nine for an identity rotation, then the origin (100, 200, 300),
  // which equals the only vertex of the mesh.
  std::string matrix = F32(1) + F32(0) + F32(0) + F32(0) + F32(1) + F32(0) + F32(0) + F32(0) + F32(1) + F32(100) +
                       F32(200) + F32(300);
  const std::string shifted = File3ds(Object("A", VertList({{100, 200, 300}}) + Chunk(0x4160, matrix) + FaceList({})));
  r = Vertices(Convert3ds(shifted));
  // In centimetres 100 * 0.01 + 10 = 11, and likewise 22 and 33. Shifting before scaling would
  // give (100 + 10) * 0.01 = 1.1.
  EXPECT_EQ(r[0], (std::array<double, 3>{11, 22, 33}));
  // The origin is taken off before scaling: (100 - 100) * 0.01 + 10 = 10. Taken off afterwards it
  // would give 11 - 100 = -89.
  C.CorrectShifts = true;
  r = Vertices(Convert3ds(shifted));
  EXPECT_EQ(r[0], (std::array<double, 3>{10, 20, 30}));
}

// The extremes are spread over both objects: the lowest x and z and the highest y come from A, the
// others from B. Looking at one object alone would fail. Neither object has faces, so the extents
// depend on the vertices only.
TEST_F(GraphConverter, ExtentsTakeEveryVertexOfEveryObject) {
  const std::string src = Put("two.3ds", File3ds(Object("A", VertList({{1, 2, 3}, {-1, 5, 0}})) +
                                                 Object("B", VertList({{4, -2, 7}}))));
  C.Determine3dsExtents(src);
  EXPECT_EQ(C._minx, -1);
  EXPECT_EQ(C._maxx, 4);
  EXPECT_EQ(C._miny, -2);
  EXPECT_EQ(C._maxy, 5);
  EXPECT_EQ(C._minz, 0);
  EXPECT_EQ(C._maxz, 7);
  ASSERT_EQ(C.IGOList.size(), 2u);
  // A file that cannot be read leaves no objects and the start values.
  C.IGOList.clear();
  // The call before this one left real extents in the converter, so finding the start values again
  // proves that they are reset even when the file cannot be read.
  C.Determine3dsExtents((Root / "missing.3ds").string());
  EXPECT_TRUE(C.IGOList.empty());
  EXPECT_EQ(C._minx, 1e300);
  EXPECT_EQ(C._maxx, -1e300);
}

TEST_F(GraphConverter, TheMappingIsReadOnlyAndReportsFailures) {
  const std::string p = Put("bytes.bin", "abcdef");
  {
    // The last argument asks for a read-only mapping, for which MutableData gives null while Data
    // still points to the bytes.
    TMemMapFile f(p, 0, 0, true);
    EXPECT_EQ(f.GetSize(), 6);
    ASSERT_NE(f.Data(), nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.Data()), 6), "abcdef");
    EXPECT_EQ(f.MutableData(), nullptr);
  }
  // A missing file and a folder already fail at opening. An empty file does open and fails one
  // step later, because a mapping of length zero is not possible, so it has a message of its own.
  const std::pair<std::string, const char*> failures[] = {
      {(Root / "none.bin").string(), "Failed to open or create file"},
      {Put("empty.bin", ""), "Failed to create file mapping"},
      {Root.string(), "Failed to open or create file"},
  };
  for (const auto& [path, text] : failures) {
    try {
      TMemMapFile f(path, 0, 0, true);
      ADD_FAILURE() << path;
    } catch (const EMMFError& e) {
      EXPECT_STREQ(e.what(), text) << path;
    }
  }
}

// Damaged and hostile chunks: what is sound converts, nothing is read
// outside its chunk.
TEST_F(GraphConverter, DamagedChunksAreSkippedOrEndTheScan) {
  // A vertex list that claims more vertices than its chunk holds is skipped
  // by the chunk's size: the following object still reads.
  std::string badList = U16(1000) + F32(1) + F32(2) + F32(3);
  // The list claims 1000 vertices, which would need 12000 bytes, but its chunk holds only 12 bytes
  // of coordinates. The whole list is dropped, including the one vertex that is there, so A ends
  // up empty.
  const std::string liar = File3ds(Object("A", Chunk(0x4110, badList)) + Object("B", VertList({{7, 8, 9}})));
  std::vector<std::string> l = Convert3ds(liar);
  ASSERT_EQ(C.IGOList.size(), 2u);
  EXPECT_TRUE(C.IGOList[0]->VertexList.empty());
  ASSERT_EQ(C.IGOList[1]->VertexList.size(), 1u);
  EXPECT_EQ(C.IGOList[1]->VertexList[0].FV[2], 9);

  // A name without its terminating zero ends at its chunk.
  const std::string noZero = Chunk(0x4000, "Tail") + Object("Next", VertList({{1, 1, 1}}));
  // These chunks have no outer wrapper. Reading on until some zero byte would take the header of
  // the next chunk into the name and lose the object "Next".
  Convert3ds(noZero);
  ASSERT_EQ(C.IGOList.size(), 2u);
  EXPECT_EQ(C.IGOList[0]->FName, "Tail");
  EXPECT_EQ(C.IGOList[1]->FName, "Next");

  // Faces naming vertices the object lacks are dropped; face materials
  // beyond the faces are ignored.
  l = Convert3ds(File3ds(Object("A", VertList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) +
                                          FaceList({{0, 1, 2}, {0, 1, 3}, {7, 8, 9}}, FaceMat("M", {0, 99})))));
  const auto faces = std::find(l.begin(), l.end(), "    FACES = {");
  ASSERT_NE(faces, l.end());
  // The object has three vertices, so index 3 is one too many and 7, 8 and 9 are far outside. The
  // block closes right after the first face, which shows that both others were left out whole.
  EXPECT_EQ(*(faces + 1), " 1,2,3;");
  EXPECT_EQ(*(faces + 2), "    };");

  // A chunk size below 6 ends the scan; one beyond the file is cut at it;
  // lists and colours before any object or material are ignored.
  const std::string small = VertList({{1, 2, 3}}) + Chunk(0x0011, "abc") + Object("A", VertList({{1, 2, 3}})) +
                            U16(0x4000) + U32(3) + Object("Never", "");
  // One object is left: the vertex list and the colour at the start belong to nothing, and the
  // chunk after A gives its size as 3. Stepping on by three would land inside that chunk's own
  // header, so the scan stops and "Never" is not reached.
  Convert3ds(small);
  ASSERT_EQ(C.IGOList.size(), 1u);
  // The last chunk claims a million bytes and two vertices, but the file ends right after the
  // count. The vertex that A already has must survive this incomplete second list.
  const std::string cut = Object("A", VertList({{1, 2, 3}})) + U16(0x4110) + U32(1000000) + U16(2);
  Convert3ds(cut);
  ASSERT_EQ(C.IGOList.size(), 1u);
  EXPECT_EQ(C.IGOList[0]->VertexList.size(), 1u);
}

TEST_F(GraphConverter, EveryTruncationOfAFileConvertsWhatIsSound) {
  const std::string whole = File3ds(Material("Red", 255, 0, 0) +
                                    Object("Box01", VertList(kBox) + FaceList(kBoxFaces, FaceMat("Red", {0, 1}))) +
                                    Object("Box02", VertList(kBox)));
  // The cuts start at one byte, since an empty file cannot be mapped at all. Every later length is
  // tried, so cuts fall inside headers, sizes, names and floats alike.
  for (size_t n = 1; n < whole.size(); ++n) {
    const std::string src = Put("cut.3ds", whole.substr(0, n));
    fs::remove(Root / "cut.zcf");
    C.IGOList.clear();
    ASSERT_NO_THROW(C.Convert3dsFile(src, (Root / "cut").string())) << n;
    // No object in the whole file has more than eight vertices. A larger number would mean that a
    // count was believed although its data is missing.
    for (const auto& g : C.IGOList) EXPECT_LE(g->VertexList.size(), 8u) << n;
  }
}

// ---------------------------------------------------------------- ASC

const char* const kAsc =
    "Ambient light color: Red=0.3 Green=0.3 Blue=0.3\n"
    "\n"
    "Named object: \"Camera01\"\n"
    "Camera (1.0mm lens)\n"
    "Named object: \"Box01\"\n"
    "Tri-mesh, Vertices: 4     Faces: 3\n"
    "Vertex list:\n"
    "Vertex 0:  X:-1000.5     Y:2000     Z:0\n"
    "Vertex 1:  X:1000     Y:-2000     Z:0\n"
    "Vertex 2:  X:0     Y:0     Z:3000\n"
    "Vertex 3:  X:5     Y:5     Z:-4000\n"
    "Face list:\n"
    "Face 0:    A:0 B:1 C:2 AB:1 BC:1 CA:1\n"
    "Smoothing:  1\n"
    "Material:\"r255g255b255a0\"\n"
    "Face 1:    A:0 B:2 C:3 AB:1 BC:1 CA:1\n"
    "Smoothing:  1\n"
    "Face 2:    A:1 B:2 C:9 AB:1 BC:1 CA:1\n"
    "\n"
    "Direct light\n";

TEST_F(GraphConverter, AscObjectsBecomeOneGraphicObjectWithAnElementEach) {
  C.UnitIndex = 2;
  const std::vector<std::string> l = ConvertAsc(kAsc);
  // The camera and the light produce no element; only Box01 does. The factor 0.001 turns -1000.5
  // into -1.0005, and the face A:0 B:2 C:3 becomes "1,3,4;" because the written indices count from
  // one. 16777215 is 255 + 255 * 256 + 255 * 65536, which matches the r255g255b255 in the
  // material's name.
  const std::vector<std::string> expected = {
      "  with go;", "    name=\"GO1\";", "   with ge; type= ASC;", "    VisibleSide=vsBoth;",
      "    material=16777215,16777215,0,16777215,10,1;", "    VERTICES = {", "    -1.0005,2,0;", "    1,-2,0;",
      "    0,0,3;", "    0.005,0.005,-4;", "    };", "    FACES = {", "1,2,3;", "1,3,4;",
      // Face 2 names vertex 9 of four: left out.
      "    };", "end;"};
  EXPECT_EQ(l, expected);
}

// Each of the four vertices supplies at least one extreme: vertex 0 the lowest x, vertex 1 the
// highest x, vertex 2 the highest z and vertex 3 the lowest z. Missing any one of them would fail.
TEST_F(GraphConverter, AscExtentsTakeEveryVertex) {
  const std::string src = Put("e.asc", kAsc);
  C.DetermineAscExtents(src);
  EXPECT_EQ(C._minx, -1000.5);
  EXPECT_EQ(C._maxx, 1000);
  EXPECT_EQ(C._miny, -2000);
  EXPECT_EQ(C._maxy, 2000);
  EXPECT_EQ(C._minz, -4000);
  EXPECT_EQ(C._maxz, 3000);
}

TEST_F(GraphConverter, AscNumbersAndTruncatedAscFiles) {
  struct TRow {
    const char* Line;
    double A, B, C, D;
  };
  // A line gives at most four numbers, so AB:1 in the face row is dropped. The first place belongs
  // to the number of the vertex or face; the heading of a mesh has none and gives 0 there, with
  // its two counts in the second and third places. A lone minus sign counts as 0.
  const TRow rows[] = {
      {"Vertex 12:  X:-1.5     Y:2e3     Z:0.25", 12, -1.5, 2000, 0.25},
      {"Tri-mesh, Vertices: 8     Faces: 12", 0, 8, 12, 0},
      {"Face 3:\tA:0 B:2 C:3 AB:1", 3, 0, 2, 3},
      {"nothing here", 0, 0, 0, 0},
      {"7", 7, 0, 0, 0},
      {"-", 0, 0, 0, 0},
  };
  for (const TRow& r : rows) {
    // The start value 9 is expected in no row, so a place that should be 0 passes only if the
    // function really writes it.
    double a = 9, b = 9, c = 9, d = 9;
    ParseAscNumbers(r.Line, a, b, c, d);
    EXPECT_EQ(a, r.A) << r.Line;
    EXPECT_EQ(b, r.B) << r.Line;
    EXPECT_EQ(c, r.C) << r.Line;
    EXPECT_EQ(d, r.D) << r.Line;
  }
  // Every prefix of the text converts without reading past its end and
  // ends with "end;".
  const std::string text = kAsc;
  // The length grows in steps of seven characters, which keeps the number of conversions low while
  // the cuts move through the lines. Length 0 is included: unlike the 3DS reader, this one accepts
  // an empty text.
  for (size_t n = 0; n <= text.size(); n += 7) {
    const std::vector<std::string> l = ConvertAsc(text.substr(0, n));
    ASSERT_FALSE(l.empty()) << n;
    EXPECT_EQ(l.back(), "end;") << n;
  }
  // Counts that no file could hold are taken as none.
  const std::vector<std::string> l = ConvertAsc("Named object: \"X\"\nTri-mesh, Vertices: 99999999999     Faces: -3\n");
  EXPECT_EQ(l, (std::vector<std::string>{"  with go;", "    name=\"GO1\";", "end;"}));
}

// ---------------------------------------------------------------- into the CAD model

TEST_F(GraphConverter, TheWrittenTextReadsIntoTheCadModelWithEveryVertexAndFace) {
  model::TBody base0;
  base0.SetName("Base0");
  // Base0Body is global state, so the old pointer is kept and put back before base0 goes out of
  // scope. The inner block ends the life of the model while its base body is still in place.
  model::TBody* oldBase = model::Base0Body;
  model::Base0Body = &base0;
  const std::vector<std::string> l = Convert3ds(
      File3ds(Material("Red", 255, 0, 0) + Object("Box01", VertList(kBox) + FaceList(kBoxFaces, FaceMat("Red", {0}))) +
              Object("Tri", VertList({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}) + FaceList({{0, 1, 2}}))));
  // The converter writes part blocks only. The main and end statements make a complete text of
  // them that the CAD reader accepts.
  std::string text = "with main;\n";
  for (const std::string& s : l) text += s + "\n";
  text += "with end;\n";
  {
    TCadTextModel m;
    ASSERT_EQ(m.ReadCadText(text), 0) << text;
    ASSERT_EQ(m.Parts.Count(), 2);
    // Vertices and triangles for each part in file order: the box with 8 and 12, then the single
    // triangle with 3 and 1.
    const size_t counts[2][2] = {{8, 12}, {3, 1}};
    for (int p = 0; p < 2; ++p) {
      // The part refers to its graphic object by index into GOList, so a negative index would mean
      // that the geometry was not attached.
      ASSERT_GE(m.Parts[p]->goIndex, 0) << p;
      auto* go = dynamic_cast<graphics::TGraphicObject*>(m.GOList.GetItem(m.Parts[p]->goIndex));
      ASSERT_NE(go, nullptr);
      ASSERT_EQ(go->GECount(), 1);
      // std::get throws if the element holds another kind of record, so this line also checks that
      // the geometry was read as an ASC mesh.
      const auto& asc = std::get<graphics::IASCRec>(go->GetGE(0)->inpelem);
      EXPECT_EQ(asc.VertexArray.size(), counts[p][0]) << p;
      EXPECT_EQ(asc.TriangleArray.size(), counts[p][1]) << p;
    }
  }
  model::Base0Body = oldBase;
}

}  // namespace

namespace {

// ---------------------------------------------------------------- against a peer reader

// What "assimp info -r" tells of a file: its faces and the box of its
// vertices (false when the program or the file is missing).
struct TPeerInfo {
  // Stays at -1 until a line with the number of faces is seen, which lets PeerInfo tell missing
  // output from a file without faces.
  long Faces = -1;
  double Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
  // Transforms of the node tree besides the root's turn from z up to y up:
  // the peer places such meshes by their key frames.
  int NodeTransforms = 0;
};

bool PeerInfo(const std::string& File, TPeerInfo& Info) {
  if (::access("/usr/bin/assimp", X_OK) != 0) return false;
  const std::string cmd = "/usr/bin/assimp info '" + File + "' -r -v 2>/dev/null";
  FILE* p = ::popen(cmd.c_str(), "r");
  if (!p) return false;
  char buf[4096];
  bool nodes = false;
  int transforms = 0;
  while (std::fgets(buf, sizeof buf, p)) {
    const std::string line = buf;
    // rfind with position 0 only tests whether the line starts with the text. The transform marks
    // are counted from the hierarchy heading onwards, one per line even when a line has several of
    // them.
    if (line.rfind("Node hierarchy:", 0) == 0) nodes = true;
    if (nodes && (line.find("T:[") != std::string::npos || line.find("R:[") != std::string::npos ||
                  line.find("S:[") != std::string::npos))
      ++transforms;
    if (line.rfind("Faces:", 0) == 0) Info.Faces = std::strtol(line.c_str() + 6, nullptr, 10);
    if (line.rfind("Minimum point", 0) == 0)
      std::sscanf(line.c_str() + line.find('('), "(%lf %lf %lf)", &Info.Min[0], &Info.Min[1], &Info.Min[2]);
    if (line.rfind("Maximum point", 0) == 0)
      std::sscanf(line.c_str() + line.find('('), "(%lf %lf %lf)", &Info.Max[0], &Info.Max[1], &Info.Max[2]);
  }
  // The one taken off is the root's own turn. If no transform is listed at all this becomes -1,
  // and the caller then skips the comparison of the extents, as it does for every value but 0.
  Info.NodeTransforms = transforms - 1;
  return ::pclose(p) == 0 && Info.Faces >= 0;
}

const char* const kPeerFolder = "/usr/share/assimp/models/3DS";

std::vector<std::string> PeerFiles() {
  std::vector<std::string> files;
  std::error_code ec;
  // With the error code a missing folder gives an empty range instead of an exception, so the
  // result is an empty list and the test that uses it is skipped.
  for (const auto& e : fs::directory_iterator(kPeerFolder, ec)) {
    std::string ext = e.path().extension().string();
    // The cast is required because tolower is undefined for negative values, which a plain char
    // can have in names beyond ASCII.
    for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
    if (ext == ".3ds") files.push_back(e.path().string());
  }
  // Directory order is unspecified. Sorting makes the file used for the probe, and the order of
  // any failures, the same on every run.
  std::sort(files.begin(), files.end());
  return files;
}

TEST_F(GraphConverter, SampleFilesAgreeWithAPeerReaderAndReadIntoTheCadModel) {
  const std::vector<std::string> files = PeerFiles();
  TPeerInfo probe;
  // The first file decides whether the peer can be used. Once it has answered, a later file that
  // it cannot read is a failure and no longer a reason to skip.
  if (files.empty() || !PeerInfo(files[0], probe)) GTEST_SKIP() << "no 3DS samples or no assimp";
  for (const std::string& file : files) {
    TPeerInfo peer;
    ASSERT_TRUE(PeerInfo(file, peer)) << file;
    // A new converter for each file starts with default settings and no objects from the file
    // before.
    TGraphConverter c;
    c.Determine3dsExtents(file);
    long faces = 0, vertices = 0;
    for (const auto& g : c.IGOList) {
      faces += long(g->FaceList.size());
      vertices += long(g->VertexList.size());
      // A negative index turns into a huge value when cast to size_t, so this one comparison
      // catches indices below zero as well as those past the end.
      for (const TIFace& f : g->FaceList)
        for (int32_t v : f.FV) EXPECT_LT(size_t(v), g->VertexList.size()) << file;
    }
    EXPECT_EQ(faces, peer.Faces) << file;
    EXPECT_GT(vertices, 0) << file;
    // The peer turns z up into y up: its (x, y, z) is our (x, z, -y).
    if (peer.NodeTransforms == 0) {
      // Negating y swaps its ends, so the peer's lowest z is our highest y negated: a y range of 2
      // to 5 becomes -5 to -2.
      const double lo[3] = {c._minx, c._minz, -c._maxy}, hi[3] = {c._maxx, c._maxz, -c._miny};
      for (int k = 0; k < 3; ++k) {
        // The tolerance grows with the size of the box, because the peer's numbers are read from
        // printed text. A box 1000 wide may differ by 0.01, and below a width of 1 the limit stays
        // at 1e-5.
        const double scale = std::max(1.0, std::fabs(peer.Max[k] - peer.Min[k]));
        EXPECT_NEAR(lo[k], peer.Min[k], 1e-5 * scale) << file << " axis " << k;
        EXPECT_NEAR(hi[k], peer.Max[k], 1e-5 * scale) << file << " axis " << k;
      }
    }

    // The written text reads into the CAD model with every vertex and face
    // of every object that has faces.
    c.IGOList.clear();
    const std::string target = (Root / "sample").string();
    fs::remove(target + ".zcf");
    ASSERT_TRUE(c.Convert3dsFile(file, target)) << file;
    std::string text = "with main;\n" + Read(target + ".zcf") + "with end;\n";
    model::TBody base0;
    base0.SetName("Base0");
    model::TBody* oldBase = model::Base0Body;
    model::Base0Body = &base0;
    {
      TCadTextModel m;
      ASSERT_EQ(m.ReadCadText(text), 0) << file;
      // There is one part for each object, even for those without faces, so part p can be compared
      // with object p below.
      ASSERT_EQ(m.Parts.Count(), int(c.IGOList.size())) << file;
      for (int p = 0; p < m.Parts.Count(); ++p) {
        const TIGO& g = *c.IGOList[size_t(p)];
        if (g.FaceList.empty()) continue;
        auto* go = dynamic_cast<graphics::TGraphicObject*>(m.GOList.GetItem(m.Parts[p]->goIndex));
        ASSERT_NE(go, nullptr) << file << " " << g.FName;
        const auto& asc = std::get<graphics::IASCRec>(go->GetGE(0)->inpelem);
        EXPECT_EQ(asc.VertexArray.size(), g.VertexList.size()) << file << " " << g.FName;
        EXPECT_EQ(asc.TriangleArray.size(), g.FaceList.size()) << file << " " << g.FName;
      }
    }
    model::Base0Body = oldBase;
  }
}

}  // namespace
