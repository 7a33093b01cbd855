#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Stream.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

class ContactSurface : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc")); }
};

TEST_F(ContactSurface, HeightGridBinaryRoundTrip) {
  TContRegularZSurfaceData G;
  G.fXStep = 0.5, G.fYStep = 0.25, G.fXMin = -1, G.fXMax = 1, G.fYMin = -2, G.fYMax = 0.5;
  G.fDeltaX = 2, G.fDeltaY = 2.5;
  G.fRegularZ = {{1.5f, -1e10f, 3}, {4, 5, 6.25f}};
  TStringStream S;
  G.SaveRegularZToFile(S);
  const std::string& b = S.DataString();
  ASSERT_EQ(b.size(), 64u + 4 + 4 + 6 * 4);
  // Little-endian fields where the layout puts them.
  double x;
  std::memcpy(&x, b.data() + 8 * 3, 8);
  EXPECT_EQ(x, 1);  // fXMax
  int32_t rc[2];
  std::memcpy(rc, b.data() + 64, 8);
  EXPECT_EQ(rc[0], 2);
  EXPECT_EQ(rc[1], 3);
  float z;
  std::memcpy(&z, b.data() + 72 + 5 * 4, 4);
  EXPECT_EQ(z, 6.25f);
  TContRegularZSurfaceData H;
  TStringStream In(b);
  H.LoadRegularZFromFile(In);
  EXPECT_TRUE(H.Calculated());
  EXPECT_EQ(H.fRegularZ, G.fRegularZ);
  EXPECT_EQ(H.fYMin, -2);
  EXPECT_EQ(H.fDeltaY, 2.5);
  EXPECT_EQ(H.RowCount(), 2);
  EXPECT_EQ(H.ColCount(), 3);

  // No rows: 64 bytes of doubles and the count 0, nothing more.
  TContRegularZSurfaceData E;
  TStringStream S0;
  E.SaveRegularZToFile(S0);
  EXPECT_EQ(S0.DataString().size(), 68u);
  EXPECT_EQ(E.ColCount(), -1);

  // A record cut short or with an impossible count leaves the grid alone.
  for (std::string bad : {b.substr(0, 70), b.substr(0, 80), [&] {
         std::string t = b;
         const int32_t huge = 1 << 30;
         std::memcpy(t.data() + 68, &huge, 4);
         return t;
       }()}) {
    TContRegularZSurfaceData K;
    K.fRegularZ = {{7}};
    TStringStream B(bad);
    EXPECT_THROW(K.LoadRegularZFromFile(B), EReadError);
    EXPECT_EQ(K.fRegularZ, (numerics::TArrayOfSingleArray{{7}}));
    EXPECT_FALSE(K.Calculated());
  }

  // Assign copies the grid only when the source has one.
  TContRegularZSurfaceData A;
  A.fRegularZ = {{9}};
  A.Assign(E);
  EXPECT_EQ(A.fRegularZ, (numerics::TArrayOfSingleArray{{9}}));
  A.Assign(H);
  EXPECT_EQ(A.fRegularZ, G.fRegularZ);
  EXPECT_TRUE(A.Calculated());
}

TEST_F(ContactSurface, SphereArrayCells) {
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::PARAMETRICAL);
  auto& p = std::get<IParRec>(E.inpelem);
  p.r = {"p1", "p2", "p1*p2"};
  p.p1min = 0, p.p1max = 2, p.p2min = 0, p.p2max = 3;
  std::vector<TPSphere> S;
  E.GetSphereArray(S, 3, 4, false);
  ASSERT_EQ(S.size(), 6u);
  // The first cell's corners are nodes 0, 1, 5, 4: (p1, p2) = (0, 0), (0, 1),
  // (1, 1), (1, 0).
  const TVector3 c[4] = {TVector3(0, 0, 0), TVector3(0, 1, 0), TVector3(1, 1, 1), TVector3(1, 0, 0)};
  const TVector3 centre = (c[0] + c[1] + c[2] + c[3]) * 0.25;
  EXPECT_NEAR((S[0].Center - centre).abs(), 0, 1e-12);
  double r = 0;
  for (auto& q : c) r = std::max(r, (q - centre).abs());
  EXPECT_NEAR(S[0].Radius, r, 1e-12);
  const TVector3 n = ((c[0] - centre) ^ (c[1] - centre)).Normalized();
  EXPECT_NEAR((S[0].Normal - n).abs(), 0, 1e-12);
  EXPECT_NEAR(S[0].p1, 0.5, 1e-12);
  EXPECT_NEAR(S[0].p2, 0.5, 1e-12);
  // Cell (j, k) = (1, 2) is number 1 * 3 + 2.
  EXPECT_NEAR(S[5].p1, 1.5, 1e-12);
  EXPECT_NEAR(S[5].p2, 2.5, 1e-12);
  E.GetSphereArray(S, 3, 4, true);
  EXPECT_NEAR((S[0].Normal + n).abs(), 0, 1e-12);
  // Counts below 2 give no cells instead of dividing by zero.
  for (auto [n1, n2] : {std::pair{1, 4}, std::pair{3, 1}, std::pair{0, 0}, std::pair{-3, 5}}) {
    S.assign(2, TPSphere{});
    E.GetSphereArray(S, n1, n2, false);
    EXPECT_TRUE(S.empty()) << n1 << " " << n2;
  }
  // Other kinds leave the array alone.
  TGraphicElement B;
  B.SetGrElementType(TGrElementKind::BAR);
  S.assign(2, TPSphere{});
  B.GetSphereArray(S, 3, 4, false);
  EXPECT_EQ(S.size(), 2u);
}

// A contact that offers two elements in surface list 1 and none in list 2.
class TwoElements : public TParSurfaceOwner {
 public:
  bool GetCanRef(int SFIndex) const override { return SFIndex == 1; }
  TGraphicElement* GetGEByIndex(int SFIndex, int GEIndex) const override {
    return SFIndex == 1 && GEIndex >= 0 && GEIndex < 2 ? const_cast<TGraphicElement*>(&E[GEIndex]) : nullptr;
  }
  TGraphicElement E[2];
};

std::string Text(const TStringList& L) {
  std::string t;
  for (const auto& l : L) t += l.S + "\n";
  return t;
}

TEST_F(ContactSurface, ParametricSurfaceKeysRoundTrip) {
  TwoElements contact;
  TSingleParSf S;
  S.Owner = &contact;
  S.ReverseNormal = true;
  S.SlidingP1 = false;
  auto& p = std::get<IParRec>(S.lGE->inpelem);
  p.r = {"cos(p1)", "sin(p1)", "p2"};
  p.np1 = 17;
  TStringList L;
  S.Save(L);
  ASSERT_GE(L.Count(), 4);
  EXPECT_EQ(L[0], "  reverse_normal = true;");
  EXPECT_EQ(L[1], "  sliding = p2;");
  EXPECT_EQ(L[2], "  ref_ge = false;");
  EXPECT_EQ(L[L.Count() - 1], "  with localend;");

  // Read back: the nested element record goes into the surface's own
  // element.
  TSingleParSf R;
  R.Owner = &contact;
  auto reader = base::TReadUtil::CreateFromString(Text(L));
  std::string s;
  R.ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_TRUE(R.ReverseNormal);
  EXPECT_FALSE(R.SlidingP1);
  EXPECT_FALSE(R.ReferenceGE());
  const auto& q = std::get<IParRec>(R.lGE->inpelem);
  EXPECT_EQ(q.r, p.r);
  EXPECT_EQ(R.n1(), 17);
  TStringList L2;
  R.Save(L2);
  ASSERT_GE(L2.Count(), 4);
  for (int i : {0, 1, 2}) EXPECT_EQ(L2[i], L[i]);
  EXPECT_EQ(L2[L2.Count() - 1], "  with localend;");

  // A reference writes no element record and no end line.
  S.SetReferenceGE(true);
  S.SetGEIndex(1);
  TStringList L3;
  S.Save(L3);
  ASSERT_EQ(L3.Count(), 4);
  EXPECT_EQ(L3[2], "  ref_ge = true;");
  EXPECT_EQ(L3[3], "  ref_index = 1;");
  TSingleParSf T;
  T.Owner = &contact;
  auto r3 = base::TReadUtil::CreateFromString(Text(L3));
  T.ReadClassParameters(*r3, s);
  EXPECT_TRUE(T.ReferenceGE());
  EXPECT_EQ(T.GEIndex(), 1);
  EXPECT_EQ(T.GE(), &contact.E[1]);
  // An index the contact has not becomes 0; a list without references
  // cannot refer at all.
  T.SetGEIndex(5);
  EXPECT_EQ(T.GEIndex(), 0);
  T.SFIndex = 2;
  T.SetReferenceGE(true);
  EXPECT_EQ(T.GEIndex(), -1);
  EXPECT_FALSE(T.ReferenceGE());
  EXPECT_EQ(T.GE(), T.lGE.get());
}

}  // namespace
}  // namespace zq::graphics
