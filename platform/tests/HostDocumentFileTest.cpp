// The stand-in host's document reader on documents it must refuse (each
// refusal names the line of the statement at fault), on the work a
// document may ask of it, and on component paths in deep trees.

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/hostapi/HostDocumentFile.h"

using namespace zq;
using namespace zq::platform;

// The bytes the program asks of operator new, to weigh the work of a read.
namespace {
std::atomic<size_t> AllocatedBytes{0};
}  // namespace

void* operator new(std::size_t Size) {
  AllocatedBytes.fetch_add(Size, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t Size) { return operator new(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }
// The forms that do not throw (std::stable_sort's buffer takes one) come
// from the same heap, so that any delete of the program may free them.
void* operator new(std::size_t Size, const std::nothrow_t&) noexcept {
  AllocatedBytes.fetch_add(Size, std::memory_order_relaxed);
  return std::malloc(Size ? Size : 1);
}
void* operator new[](std::size_t Size, const std::nothrow_t& T) noexcept { return operator new(Size, T); }
void operator delete(void* P, const std::nothrow_t&) noexcept { std::free(P); }
void operator delete[](void* P, const std::nothrow_t&) noexcept { std::free(P); }

namespace {

const char* Head = "with document; kind=assembly; name=\"T\";\n";

std::string Repeated(const std::string& S, int N) {
  std::string r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

struct TRefusal {
  const char* What;
  std::string Text;
  int Line;
  const char* Message;
};

void ExpectRefused(const TRefusal& c) {
  SCOPED_TRACE(c.What);
  try {
    ParseHostDocument(c.Text, "t.a3d");
    ADD_FAILURE() << "read";
  } catch (const EHostDocumentError& e) {
    EXPECT_EQ(e.Line, c.Line) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    EXPECT_EQ(std::string(e.what()).rfind("line " + std::to_string(c.Line) + ": ", 0), 0u) << e.what();
  }
}

// A face's triangles name its vertices by their indices from 0: an index
// below 0 or from the vertex count on names no vertex.
TEST(HostDocumentFile, FacesWithIndicesOutsideTheirVerticesAreRefusedAtTheirLine) {
  const std::string body = std::string(Head) + "with component; name=\"A\";\nwith body; density=1000;\nwith face;\n";
  const std::string tail = "with componentend;\nwith end;\n";
  const TRefusal cases[] = {
      // Seven lines: one index past the three vertices.
      {"an index at the vertex count",
       body + "  vertices=0,0,0, 1,0,0, 0,1,0;\n  triangles=0,1,3;\n" + tail, 6,
       "a triangle index 3 beyond the 3 vertices of the face"},
      {"a negative index", body + "  vertices=0,0,0, 1,0,0, 0,1,0;\n  triangles=0,-1,2;\n" + tail, 6,
       "a triangle index is negative: 0,-1,2"},
      {"triangles without vertices", body + "  triangles=0,1,2;\n" + tail, 5, "beyond the 0 vertices of the face"},
      // Vertices may follow the triangles; the statement at fault is named.
      {"the second of two statements",
       body + "  triangles=0,1,2;\n  triangles=2,1,\n 4;\n  vertices=0,0,0, 1,0,0, 0,1,0, 0,0,1;\n" + tail, 6,
       "a triangle index 4 beyond the 4 vertices of the face"},
      {"a face that the document's end closes", body + "  vertices=0,0,0;\n  triangles=0,0,7;\nwith end;\n", 6,
       "a triangle index 7 beyond the 1 vertices"},
      {"a face of the assembly's own body",
       std::string(Head) + "with body;\nwith face; vertices=0,0,0, 1,0,0, 0,1,0; triangles=0,1,2,\n0,2,3;\nwith end;\n",
       3, "a triangle index 3 beyond the 3 vertices"},
  };
  for (const TRefusal& c : cases) ExpectRefused(c);

  // The same faces with their indices in range are read, and the mass of a
  // closed mesh is its volume times the density: the unit tetrahedron,
  // 1/6 m³, its vertices given after its triangles.
  const auto doc = ParseHostDocument(body +
                                         "  triangles=0,2,1, 0,1,3, 0,3,2, 1,2,3;\n"
                                         "  vertices=0,0,0, 1,0,0, 0,1,0, 0,0,1;\n" +
                                         tail,
                                     "t.a3d");
  const std::vector<THostModelPart*> parts = DocumentComponents(*doc);
  ASSERT_EQ(parts.size(), 1u);
  ASSERT_EQ(parts[0]->Bodies.size(), 1u);
  THostModelBody* b = parts[0]->Bodies[0];
  EXPECT_NEAR(b->Mass.Mass, 1000.0 / 6, 1e-9);
  EXPECT_NEAR(b->Mass.Centre[0], 0.25, 1e-12);
}

TEST(HostDocumentFile, NegativeDensitiesOrMassesAndDegenerateAxesAreRefusedAtTheirLine) {
  const std::string component = std::string(Head) + "with component; name=\"A\";\n";
  const std::string face = component + "with body;\nwith face;\nwith edge; type=circle; radius=1;\n";
  const TRefusal cases[] = {
      {"a negative density", component + "with body;\n  density=-1; box=0,0,0,1,1,1;\n", 4,
       "a density is not negative: -1"},
      {"a negative mass", component + "with body; box=0,0,0,1,1,1;\n\n  mass=-2.5;\n", 5,
       "a mass is not negative: -2.5"},
      {"a component's x axis of zero length", component + "  origin=1,2,3;\n  xaxis=0, 0, 0;\n", 4,
       "an axis of zero length: 0, 0, 0"},
      {"a component's y axis of zero length", component + "  yaxis=0,-0,0;\n", 3, "an axis of zero length"},
      // Too small to be squared, too large to be measured: no direction.
      {"a component's axis below the range", component + "  xaxis=1e-200,0,0;\n", 3, "an axis of zero length"},
      {"a component's axis beyond the range", component + "  xaxis=1e200,1,0;\n", 3, "an axis too long"},
      {"an edge's x axis of zero length", face + "  xaxis=0,0,0;\n", 6, "an axis of zero length"},
      {"an edge's y axis of zero length", face + "\n  yaxis=0,0,0;\n", 7, "an axis of zero length"},
  };
  for (const TRefusal& c : cases) ExpectRefused(c);

  // A density of zero asks for no mass data; tiny axes are directions.
  const auto doc = ParseHostDocument(
      component + "  xaxis=1e-100,0,0; yaxis=0,3,0;\nwith body; density=0; box=0,0,0,1,1,1;\nwith componentend;\nwith end;\n",
      "t.a3d");
  EXPECT_EQ(DocumentComponents(*doc)[0]->Placement.XAxis.x, 1e-100);
}

// Numbers have a '.' decimal mark whatever the locale a window toolkit may
// have set for the process (where the system has a locale with a ',').
TEST(HostDocumentFile, NumbersReadTheSameWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  const std::string text = std::string(Head) +
                           "with component; name=\"A\";\n  origin=1.5,+2.25,-0.125e1;\nwith componentend;\nwith end;\n";
  for (const char* locale : {"C", "de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"}) {
    if (!std::setlocale(LC_NUMERIC, locale)) continue;
    SCOPED_TRACE(locale);
    const auto doc = ParseHostDocument(text, "t.a3d");
    const auto& origin = DocumentComponents(*doc)[0]->Placement.Origin;
    EXPECT_EQ(origin.x, 1.5);
    EXPECT_EQ(origin.y, 2.25);
    EXPECT_EQ(origin.z, -1.25);
    ExpectRefused({"a comma as the decimal mark",
                   std::string(Head) + "with component; name=\"A\";\nwith body; box=0,0,0,1,1,1;\n  mass=2,5;\n", 4,
                   "not a number: 2,5"});
  }
  std::setlocale(LC_NUMERIC, saved.c_str());
}

// A sphere of k segments makes k triangles at each pole and 2k in each of
// the k/2 - 2 bands between its k/2 - 1 rings; a cylinder 2k on its side
// and k on each cap. The triangles of all primitives of a document are
// bounded; the sphere of 512 segments (261 632) is within the bound.
TEST(HostDocumentFile, PrimitivesMayMakeABoundedNumberOfTriangles) {
  const std::string body = std::string(Head) + "with component; name=\"A\";\nwith body; density=7800;\n";
  const std::string sphere512 = "  sphere=0,0,0, 10, 512;\n";
  const TRefusal cases[] = {
      // 98 bytes that asked for 16 769 024 triangles.
      {"one sphere of 4096 segments",
       "with document;\nwith component; name=\"A\";\nwith body; density=1000;\nsphere=0,0,0,10,4096;\nwith end;\n", 4,
       "the primitives of the document make more than 262144 triangles"},
      // The bound holds for the document, not for one primitive.
      {"two spheres of 512 segments", body + sphere512 + sphere512, 5, "make more than 262144 triangles"},
      {"spheres in bodies of their own", body + sphere512 + "with body;\n" + sphere512, 6, "make more than"},
      // 1000 cylinders of 512 triangles each pass the bound at the 513th.
      {"a thousand cylinders of 128 segments", body + Repeated("  cylinder=0,0,0, 0,0,1, 1,1, 128;\n", 1000),
       3 + 513, "make more than 262144 triangles"},
  };
  ASSERT_EQ(cases[0].Text.size(), 98u);
  for (const TRefusal& c : cases) ExpectRefused(c);

  const auto doc = ParseHostDocument(body + sphere512 + "  box=0,0,0,1,1,1;\nwith componentend;\nwith end;\n", "t.a3d");
  size_t triangles = 0;
  THostModelBody* b = DocumentComponents(*doc)[0]->Bodies[0];
  for (THostModelFace* f : b->Faces) triangles += f->Mesh.Triangles.size();
  EXPECT_EQ(triangles, 2u * 512 * 255 + 12);
  // The sphere's closed form, 4/3 pi r^3 (host units are metres here).
  const double mass = 7800 * (4.0 / 3 * 3.14159265358979323846 * 1000 + 1);
  EXPECT_NEAR(b->Mass.Mass, mass, 1e-12 * mass);
}

// Chains of N components each inside the one before; in the last a mate
// names the deepest by its whole path, and a pattern inside it a component
// beside it.
std::string Nested(int N, int Chains = 1) {
  std::string s = Head, path;
  for (int i = 0; i < N; ++i) path += "C" + std::to_string(i % 7) + ".";
  for (int c = 0; c < Chains; ++c) {
    for (int i = 0; i < N; ++i) s += "with component; name=\"C" + std::to_string(i % 7) + "\";\n";
    s += "with component; name=\"Leaf\";\nwith componentend;\n";
    s += "with pattern; sources=\"Leaf\";\nwith component; name=\"Copy\";\nwith componentend;\nwith patternend;\n";
    s += Repeated("with componentend;\n", N);
  }
  s += "with mate; kind=0; side1=\"" + path + "Leaf\"; side2=\"" + path + "Copy\";\nwith end;\n";
  return s;
}

// A component's path is the names from the top down to it joined by '.':
// the work of a read grows with the components, however deep they lie
// (paths were built anew from all ancestors: 2000 levels took 14 s). The
// nesting is bounded: the work after the reading grows with the
// components times their depth.
TEST(HostDocumentFile, DeepTreesAreReadInWorkInProportionToTheirComponents) {
  // About 13 000 components in chains 25 deep and 250 deep.
  size_t bytes[2];
  const int depths[2] = {25, 250}, chains[2] = {500, 50};
  for (int k = 0; k < 2; ++k) {
    const std::string text = Nested(depths[k], chains[k]);
    const size_t before = AllocatedBytes.load();
    const auto doc = ParseHostDocument(text, "deep.a3d");
    bytes[k] = AllocatedBytes.load() - before;
    const std::vector<THostModelPart*> parts = DocumentComponents(*doc);
    ASSERT_EQ(parts.size(), size_t(depths[k] + 2) * size_t(chains[k]));
    THostModelPart* leaf = parts[parts.size() - 2];
    THostModelPart* copy = parts.back();
    ASSERT_EQ(leaf->Name, "Leaf");
    ASSERT_EQ(copy->Name, "Copy");
    ASSERT_EQ(doc->Mates.Mates.size(), 1u);
    const THostModelMate* m = doc->Mates.Mates[0];
    EXPECT_EQ(static_cast<THostModelEntity*>(m->Side[0].Object)->Part, leaf);
    EXPECT_EQ(static_cast<THostModelEntity*>(m->Side[1].Object)->Part, copy);
  }
  // The same bytes within a little (the texts differ a little), where
  // paths built from all ancestors made it a hundred times as many.
  const double ratio = double(bytes[1]) / double(bytes[0]);
  EXPECT_LT(ratio, 1.5) << bytes[0] << " " << bytes[1];

  // The deepest component is 256 levels down (a pattern is a level).
  EXPECT_NO_THROW(ParseHostDocument(Nested(254), "deep.a3d"));
  // One more: the component in the pattern. Deeper: the 257th component.
  for (int n : {255, 2000, 20000})
    ExpectRefused({"too deep", Nested(n), n == 255 ? 2 + 255 + 3 : 2 + 256,
                   "components and patterns nested more than 256 deep"});
}

// A '$' first on a line is a comment only outside a statement; inside one
// it is the statement's. Telling the two apart costs nothing however long
// the statement is (it took a copy of the statement so far at each line).
TEST(HostDocumentFile, LinesOfAStatementCostInProportionToTheText) {
  const std::string text = std::string(Head) + "with component; name=\"A\";\n  xaxis=1,0,0\n" +
                           Repeated("  $\n", 50000) + ";\nwith componentend;\nwith end;\n";
  const size_t before = AllocatedBytes.load();
  ExpectRefused({"a value of many lines", text, 3, "not a number: 0"});
  EXPECT_LT(AllocatedBytes.load() - before, 40 * text.size());
  // A comment between statements, and "$" inside a text in quotes.
  const auto doc = ParseHostDocument(std::string(Head) + "$ with component;\nwith component; name=\"A\n$B\";\n"
                                                         "  $ origin=1,2,3;\n;with componentend;\nwith end;\n",
                                     "t.a3d");
  ASSERT_EQ(DocumentComponents(*doc).size(), 1u);
  EXPECT_EQ(DocumentComponents(*doc)[0]->Name, "A $B");
  EXPECT_EQ(DocumentComponents(*doc)[0]->Placement.Origin.x, 0);
}

// Paths and names: a mate side is the last component read with that path,
// else the first with that name; a pattern's source is looked for inside
// the component the pattern is in, then anywhere.
TEST(HostDocumentFile, PathsNameTheLastComponentWithThePathElseTheFirstWithTheName) {
  const std::string text = std::string(Head) +
                           "with component; name=\"X\";\n"
                           "  with component; name=\"A\"; origin=1,0,0;\n  with componentend;\n"
                           "  with component; name=\"B\"; origin=2,0,0;\n  with componentend;\n"
                           "  with pattern; sources=\"B\", \"A\";\n"
                           "    with component; name=\"P\";\n    with componentend;\n"
                           "  with patternend;\n"
                           "with componentend;\n"
                           "with component; name=\"B\"; origin=3,0,0;\nwith componentend;\n"
                           "with component; name=\"A.B\"; origin=4,0,0;\nwith componentend;\n"
                           "with component; name=\"X\"; origin=5,0,0;\n"
                           "  with component; name=\"A\"; origin=6,0,0;\n  with componentend;\n"
                           "with componentend;\n"
                           "with mate; side1=\"A\"; side2=\"B\";\n"
                           "with mate; side1=\"X.A\"; side2=\"X.P\";\n"
                           "with mate; side1=\"A.B\"; side2=\"X\";\n"
                           "with end;\n";
  const auto doc = ParseHostDocument(text, "paths.a3d");
  auto originX = [&](size_t Mate, int Side) {
    const auto* e = static_cast<THostModelEntity*>(doc->Mates.Mates[Mate]->Side[Side].Object);
    return static_cast<THostModelPart*>(e->Part)->Placement.Origin.x;
  };
  ASSERT_EQ(doc->Mates.Mates.size(), 3u);
  EXPECT_EQ(originX(0, 0), 1);  // no path "A": the first named so
  EXPECT_EQ(originX(0, 1), 3);  // the top's "B" has the path "B"
  EXPECT_EQ(originX(1, 0), 6);  // the second "X.A"
  EXPECT_EQ(originX(2, 0), 4);  // a name with a dot is its own path
  EXPECT_EQ(originX(2, 1), 5);
  // The pattern inside the first X takes B of the path "X.B" and the last
  // component of the path "X.A" (paths are resolved once the whole
  // document is read), and its instance's path goes through X alone.
  const std::vector<THostModelPart*> parts = DocumentComponents(*doc);
  THostModelPattern* pattern = nullptr;
  for (THostModelFeature* f : parts[0]->Feature->Subs)
    if (auto* e = dynamic_cast<THostModelEntity*>(f->Object))
      if (auto* p = dynamic_cast<THostModelPattern*>(e->Definition)) pattern = p;
  ASSERT_NE(pattern, nullptr);
  ASSERT_EQ(pattern->Sources.size(), 2u);
  EXPECT_EQ(dynamic_cast<THostModelPart*>(pattern->Sources[0])->Placement.Origin.x, 2);
  EXPECT_EQ(dynamic_cast<THostModelPart*>(pattern->Sources[1])->Placement.Origin.x, 6);
  EXPECT_EQ(static_cast<THostModelPart*>(static_cast<THostModelEntity*>(doc->Mates.Mates[1]->Side[1].Object)->Part)->Name, "P");
}

}  // namespace
