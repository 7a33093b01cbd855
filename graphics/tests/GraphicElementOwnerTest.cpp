#include <gtest/gtest.h>

#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "graphics/GraphicObject.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"

namespace zq::graphics {
namespace {

using numerics::TMatrix3;
using numerics::TVector3;

void ExpectNear(const TVector3& a, const TVector3& b, double tol = 1e-12) {
  EXPECT_NEAR(a[1], b[1], tol);
  EXPECT_NEAR(a[2], b[2], tol);
  EXPECT_NEAR(a[3], b[3], tol);
}

int ReadRecord(TGraphicElement& E, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  E.ReadClassParameters(*reader, s);
  return reader->Err_Code;
}

// A model with two graphic objects: object 0 holds one red bar drawn as a
// wire frame, object 1 a grey ellipse and a blue cylinder and is placed by a
// turn of 90 degrees about z and a shift (1, 2, 3).
class GraphicElementOwner : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    G0 = new TGraphicObject(&Model);
    Red = new TGraphicElement(&Model);
    Red->SetGrElementType(TGrElementKind::BAR);
    Red->SetMaterial(0x0000FF, 0x00FF00, 0, 0, 20, 50);
    Red->SetGWired(true);
    G0->GEList.Add(Red);
    Model.GOList.Add(G0);
    G1 = new TGraphicObject(&Model);
    G1->sPosition->SetMode(model::spDirect);
    G1->sPosition->SetOrientation(Turn);
    G1->sPosition->SetPosition(TVector3(1, 2, 3));
    Grey = new TGraphicElement(&Model);
    Grey->SetGrElementType(TGrElementKind::ELLIPSE);
    Blue = new TGraphicElement(&Model);
    Blue->SetGrElementType(TGrElementKind::CYLINDER);
    Blue->SetMaterial(0xFF0000, 0, 0, 0, 10, 100);
    Blue->ElementPosition->SetMode(model::spDirect);
    Blue->ElementPosition->SetPosition(TVector3(1, 0, 0));
    G1->GEList.Add(Grey);
    G1->GEList.Add(Blue);
    Model.GOList.Add(G1);
  }

  model::TZQMBSObject Model;
  const TMatrix3 Turn = TMatrix3{0, -1, 0, 1, 0, 0, 0, 0, 1};
  TGraphicObject* G0 = nullptr;
  TGraphicObject* G1 = nullptr;
  TGraphicElement* Red = nullptr;
  TGraphicElement* Grey = nullptr;
  TGraphicElement* Blue = nullptr;
};

TEST_F(GraphicElementOwner, ElementsFindTheirObjectAndPlaceThemselvesThroughIt) {
  EXPECT_EQ(Blue->GetGrObjectOwner(), G1);
  EXPECT_EQ(Blue->GetIndexOfSelfInGO(), 1);
  EXPECT_EQ(Red->GetIndexOfSelfInGO(), 0);
  // (1, 2, 3) + turn * (1, 0, 0).
  ExpectNear(Blue->GetFullPosition(), TVector3(1, 3, 3));
  const TMatrix3 full = Blue->GetFullOrientation();
  ExpectNear(full * TVector3(1, 0, 0), TVector3(0, 1, 0));

  // An element that no object of its model holds: its kept object, else
  // none, and its own placement.
  TGraphicElement Loose(&Model);
  Loose.ElementPosition->SetMode(model::spDirect);
  Loose.ElementPosition->SetPosition(TVector3(0, 0, 5));
  EXPECT_EQ(Loose.GetGrObjectOwner(), nullptr);
  EXPECT_EQ(Loose.GetIndexOfSelfInGO(), -1);
  ExpectNear(Loose.GetFullPosition(), TVector3(0, 0, 5));
  Loose.FGrObjectOwner = G1;
  EXPECT_EQ(Loose.GetGrObjectOwner(), G1);
  ExpectNear(Loose.GetFullPosition(), TVector3(1, 2, 8));
  EXPECT_EQ(Loose.GetIndexOfSelfInGO(), -1);
}

TEST_F(GraphicElementOwner, IncludedObjectsLendColourAndMaterial) {
  TGraphicElement Ref(&Model);
  Ref.SetGrElementType(TGrElementKind::GO);
  EXPECT_EQ(Ref.GetDiffuseColor(), 0u);  // no object included
  std::get<IGORec>(Ref.inpelem).Index = 1;
  // The colour of the first element of object 1: the grey of an ellipse.
  EXPECT_EQ(Ref.GetDiffuseColor(), 8421504u);
  std::get<IGORec>(Ref.inpelem).Index = 2;
  EXPECT_EQ(Ref.GetDiffuseColor(), 0u);

  TGraphicElement E(&Model);
  E.SetGrElementType(TGrElementKind::BAR);
  const TMaterial own = E.Material;
  E.SetMaterialFromGO(1);  // two elements: nothing
  EXPECT_EQ(E.Material, own);
  E.SetMaterialFromGO(7);
  EXPECT_EQ(E.Material, own);
  E.SetMaterialFromGO(0);
  EXPECT_EQ(E.Material, Red->Material);
  EXPECT_EQ(GLColorToColor(E.Material.Diffuse), 0x0000FFu);
  EXPECT_DOUBLE_EQ(E.Material.Transparency, 0.5);
}

TEST_F(GraphicElementOwner, OldStyleReferencesTakeTheLookOfTheirSingleElement) {
  TGraphicElement Old(&Model);
  ASSERT_EQ(ReadRecord(Old, "type=go; igo=0;"), 0);
  EXPECT_EQ(Old.Material, Red->Material);
  EXPECT_TRUE(Old.fWired);

  TGraphicElement New(&Model);
  ASSERT_EQ(ReadRecord(New, "type=go; gestyle=new; igo=0;"), 0);
  EXPECT_EQ(New.Material, TMaterial{});
  EXPECT_FALSE(New.fWired);

  // Object 1 has two elements: nothing is taken.
  TGraphicElement Two(&Model);
  ASSERT_EQ(ReadRecord(Two, "type=go; igo=1;"), 0);
  EXPECT_EQ(Two.Material, TMaterial{});
}

TEST_F(GraphicElementOwner, StretchedSpringMovesItsRingsAndGetsThemBack) {
  // A spring of 2 coils of 2 rings each (4 rings) of 3 vertices: the
  // stretch grows by h / (rings - 1) = 1 from ring to ring, starting at
  // zElement - nStretchBottom = 1; with the length factor 3 and the object
  // size 2 ring i moves by (1 + i) * (3 - 1) / 2.
  Model.fObjectSize = 2;
  TGraphicElement S(&Model);
  S.SetGrElementType(TGrElementKind::SPRING3D);
  auto& r = std::get<ISpr3DRec>(S.inpelem);
  r.ncoil = 2;
  r.n1 = 2;
  r.n2 = 3;
  r.h = "-3";  // the height counts by its size
  S.ReleaseSpring();  // no mesh: nothing
  S.CorrectSpring(*G1, 3);
  EXPECT_TRUE(S.hArray.empty());
  S.datelem = std::make_unique<DsplRec>();
  for (int k = 0; k < 12; ++k) S.datelem->apnt.push_back(TVector3(k, 0, 10.0 * k));
  S.datelem->npnt = 12;
  S.zElement = 1.5;
  G1->nStretchBottom = 0.5;
  S.CorrectSpring(*G1, 3);
  for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(S.datelem->apnt[size_t(k)][3], 10.0 * k + 1 + k / 3) << k;
  ASSERT_EQ(S.hArray.size(), 12u);
  S.ReleaseSpring();
  for (int k = 0; k < 12; ++k) EXPECT_DOUBLE_EQ(S.datelem->apnt[size_t(k)][3], 10.0 * k) << k;
  EXPECT_TRUE(S.hArray.empty());
  // The length factor 1 leaves the spring as it is.
  S.CorrectSpring(*G1, 1);
  EXPECT_DOUBLE_EQ(S.datelem->apnt[11][3], 110);
}

TEST_F(GraphicElementOwner, UsedIdentifiersAndWhatTheirChangeTouches) {
  auto* len = Model.IdentifierList->AddIdentifier("len", 2, true, model::posLast, "");
  auto* rad = Model.IdentifierList->AddIdentifier("rad", 0.1, true, model::posLast, "");
  auto* off = Model.IdentifierList->AddIdentifier("off", 1, true, model::posLast, "");
  auto& c = std::get<ICylRec>(Blue->inpelem);
  c.h = "2*LEN";
  c.r1 = c.r2 = "rad";
  Blue->ElementPosition->SetMode(model::spSymbolic);
  Blue->ElementPosition->ro1[1] = "off";
  Blue->InitGEIdentList();
  ASSERT_EQ(Blue->GEIdentList.Count(), 2);
  EXPECT_EQ(Blue->GEIdentList[0], len);
  EXPECT_EQ(Blue->GEIdentList[1], rad);
  // The position's identifier stays in the position's own list.
  EXPECT_EQ(Blue->ElementPosition->PositionIdentifierList.Count(), 1);
  EXPECT_EQ(Blue->ElementPosition->PositionIdentifierList[0], off);

  EXPECT_TRUE(Blue->GetGEModification().Empty());
  Model.ModifiedIdents.Add(off);
  TGOModificationSet m = Blue->GetGEModification();
  EXPECT_TRUE(m.Contains(gomGEPosition));
  EXPECT_FALSE(m.Contains(gomGE));
  Model.ModifiedIdents.Clear();
  Model.ModifiedIdents.Add(rad);
  m = Blue->GetGEModification();
  EXPECT_FALSE(m.Contains(gomGEPosition));
  EXPECT_TRUE(m.Contains(gomGE));
  EXPECT_FALSE(m.Contains(gomGOPosition));
  Model.ModifiedIdents.Clear();
}

}  // namespace
}  // namespace zq::graphics
