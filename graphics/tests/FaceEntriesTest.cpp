#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numbers>
#include <utility>
#include <vector>

#include "graphics/FaceEntries.h"
#include "graphics/GraphicElement.h"

namespace zq::graphics {
namespace {

using TInts = std::vector<int32_t>;

// Whether the entries lie inside the face record that holds them.
bool InRecord(const DpolyRec& F, const TFaceEntries& E) {
  const auto* begin = reinterpret_cast<const char*>(&F);
  const auto* at = reinterpret_cast<const char*>(E.data());
  return at >= begin && at < begin + sizeof(DpolyRec);
}

// Whether what a walk over the mesh's connectivity reads of a face (its
// options, its entry count and its entries kept in place) lies in one
// 64-byte line of memory.
bool ConnectivityInOneLine(const DpolyRec& F) {
  const auto line = [](const void* p) { return reinterpret_cast<uintptr_t>(p) / 64; };
  const auto* last = reinterpret_cast<const char*>(&F.d_apntp) + sizeof(TFaceEntries) - 1;
  return line(&F.PolyOptions) == line(&F.d_npntp) && line(&F.PolyOptions) == line(last);
}

// The array against a vector doing the same: growing past the four entries
// kept in place, shrinking back, copies and moves of both kinds, and
// self-assignment, with the contents compared after every step.
TEST(FaceEntries, BehavesAsAVectorInPlaceAndOnTheHeap) {
  TFaceEntries a;
  TInts ref;
  EXPECT_TRUE(a.empty());
  for (int32_t k = 1; k <= 9; ++k) {
    a.push_back(k * 3);
    ref.push_back(k * 3);
    ASSERT_EQ(a, ref) << k;
    EXPECT_EQ(a.OnHeap(), k > int(TFaceEntries::kInPlace)) << k;
  }
  TFaceEntries copy = a;  // a heap copy is its own block
  copy[0] = -1;
  EXPECT_EQ(a, ref);
  EXPECT_EQ(copy.front(), -1);
  TFaceEntries moved = std::move(copy);
  EXPECT_TRUE(copy.empty());
  EXPECT_EQ(moved.size(), 9u);
  EXPECT_EQ(moved.back(), 27);

  a.resize(3);
  ref.resize(3);
  EXPECT_EQ(a, ref);
  a.shrink_to_fit();  // back into the record
  EXPECT_FALSE(a.OnHeap());
  EXPECT_EQ(a, ref);
  a.resize(6, 7);
  ref.resize(6, 7);
  EXPECT_EQ(a, ref);
  std::reverse(a.begin(), a.end());
  std::reverse(ref.begin(), ref.end());
  EXPECT_EQ(a, ref);

  const TFaceEntries& self = a;
  a = self;
  EXPECT_EQ(a, ref);
  a = {4, 5};
  EXPECT_EQ(a, (TInts{4, 5}));
  a = TInts{1, 2, 3, 4, 5};
  EXPECT_EQ(a, (TInts{1, 2, 3, 4, 5}));
  a.assign(ref.begin(), ref.begin() + 2);
  EXPECT_EQ(a, (TInts(ref.begin(), ref.begin() + 2)));
  TFaceEntries small{8, 9};
  a = std::move(small);  // an in-place move copies the entries
  EXPECT_EQ(a, (TInts{8, 9}));
  EXPECT_TRUE(small.empty());
  a.clear();
  EXPECT_TRUE(a.empty());
  EXPECT_EQ(a, TInts{});
  EXPECT_FALSE(TFaceEntries({1, 2}) == TFaceEntries({1, 2, 3}));
  EXPECT_EQ(a.ToVector(), TInts{});
}

// A mesh of triangles and quadrilaterals keeps every face's vertex and
// normal numbers inside its face record, so its faces with their entries
// are one block, and what a walk over its connectivity reads of each face
// in one line of memory; faces survive the mesh's growth and copies whole.
TEST(FaceEntries, TrianglesAndQuadsOfABuiltMeshLieInTheirFaceRecords) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E.inpelem);
  p.r = {"cos(p1)*cos(p2)", "cos(p1)*sin(p2)", "sin(p1)"};
  p.p1min = -std::numbers::pi / 2;
  p.p1max = std::numbers::pi / 2;
  p.p2min = 0;
  p.p2max = 2 * std::numbers::pi;
  p.np1 = 12;
  p.np2 = 12;
  for (const int triangles : {1, 0}) {
    p.triangl = triangles;
    E.GetDataGraphElem(true);
    ASSERT_TRUE(E.datelem);
    const DsplRec& m = *E.datelem;
    ASSERT_GT(m.FaceCount(), 100);
    for (const DpolyRec& f : m.apoly) {
      ASSERT_LE(f.d_apntp.size(), TFaceEntries::kInPlace);
      EXPECT_TRUE(InRecord(f, f.d_apntp));
      EXPECT_TRUE(ConnectivityInOneLine(f));
      if (!f.NormIndxs.empty()) {
        EXPECT_TRUE(InRecord(f, f.NormIndxs));
      }
    }
    EXPECT_TRUE(E.IsClosed()) << triangles;
    const DsplRec copy = m;
    for (size_t k = 0; k < m.apoly.size(); ++k) {
      ASSERT_EQ(copy.apoly[k].d_apntp, m.apoly[k].d_apntp);
      EXPECT_TRUE(InRecord(copy.apoly[k], copy.apoly[k].d_apntp));
      EXPECT_TRUE(ConnectivityInOneLine(copy.apoly[k]));
    }
  }
}

}  // namespace
}  // namespace zq::graphics
