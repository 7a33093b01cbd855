// What the force elements of the model layer ask of the graphics unit: the
// profile elements of a cam's body picture and their planes, and the
// spring picture of a linear force element.

#include <gtest/gtest.h>

#include <numbers>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class ModelPictureServices : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    InstallModelGraphicObjects();
    A = Model.AddBody("A");
    B = Model.AddBody("B");
  }
  TGraphicElement* AddElement(TGraphicObject* G, int Kind) {
    auto* e = new TGraphicElement(&Model);
    e->SetGrElementType(Kind);
    G->GEList.Add(e);
    return e;
  }

  model::TZQMBSObject Model;
  model::TBody* A = nullptr;
  model::TBody* B = nullptr;
};

// Of a polygon, a bar, an ellipsoid and a cylinder with equal radii, the bar
// and the cylinder can give a profile: numbers 0 and 1. The profile plane is
// the element's plane carried by the object's placement.
TEST_F(ModelPictureServices, CamProfilesComeFromTheBodysPicture) {
  auto* go = new TGraphicObject(&Model);
  go->sPosition->SetMode(model::spDirect);
  TMatrix3 turn(1.0);
  numerics::ElementaryRotation(turn, 3, std::numbers::pi / 2);
  go->sPosition->SetOrientation(turn);
  go->sPosition->SetPosition(TVector3(1, 2, 3));
  AddElement(go, TGrElementKind::POLYGON);
  TGraphicElement* bar = AddElement(go, TGrElementKind::BAR);
  AddElement(go, TGrElementKind::ELLIPSOID);
  TGraphicElement* cylinder = AddElement(go, TGrElementKind::CYLINDER);
  Model.GOList.Add(go);
  ASSERT_TRUE(cylinder->CanBeProfile());
  A->SetGOIndex(0);
  ASSERT_EQ(A->GOIndex(), 0);

  model::TSpecialFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  f.SetElementType(model::sfrcCam);
  auto* cam = dynamic_cast<model::TCamForce*>(f.SFrcData());
  ASSERT_NE(cam, nullptr);
  cam->SetProfileIndex(1);
  EXPECT_EQ(cam->CamProfileRef, cylinder);
  cam->SetProfileIndex(0);
  EXPECT_EQ(cam->CamProfileRef, bar);
  EXPECT_EQ(cam->ProfileIndex(), 0);
  cam->SetProfileIndex(2);
  EXPECT_EQ(cam->CamProfileRef, nullptr);

  cam->SetProfileIndex(1);
  TVector3 q;
  TMatrix3 Bq;
  cylinder->GetProfileLocalPosition(q, Bq);
  TVector3 p;
  TMatrix3 R;
  cam->ProfilePosition(p, R, false);
  const TVector3 expected = TVector3(1, 2, 3) + turn * q;
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(p._[c], expected._[c], 1e-12);
  const TMatrix3 expectedR = turn * Bq;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(R._[i][j], expectedR._[i][j], 1e-12);
}

TEST_F(ModelPictureServices, SpringPictureIsMadeFilledAndRemoved) {
  Model.GOList.Add(new TGraphicObject(&Model));
  model::TLFrc spring(&Model);
  spring.Radius = 120;
  spring.RodDiameter = 5;
  spring.NCoils = 9;
  spring.RefreshSpringGO();
  ASSERT_EQ(Model.GOList.Count(), 2);
  ASSERT_EQ(spring.GOIndex(), 1);
  auto* go = dynamic_cast<TGraphicObject*>(Model.GOList.GetItem(1));
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->GEList.Count(), 1);
  EXPECT_EQ(go->GEList[0]->GrElementType(), TGrElementKind::SPRING3D);
  auto* data = std::get_if<ISpr3DRec>(&go->GEList[0]->inpelem);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->r, "0.12");
  EXPECT_EQ(data->d, "0.005");
  EXPECT_EQ(data->ncoil, 9);
  // Again: the same picture, new values.
  spring.NCoils = 4;
  spring.RefreshSpringGO();
  EXPECT_EQ(Model.GOList.Count(), 2);
  EXPECT_EQ(data->ncoil, 4);
  // A picture whose first element is no spring is left alone.
  model::TLFrc other(&Model);
  other.SetGOIndex(0);
  AddElement(dynamic_cast<TGraphicObject*>(Model.GOList.GetItem(0)), TGrElementKind::BAR);
  other.RefreshSpringGO();
  EXPECT_EQ(Model.GOList.Count(), 2);
  EXPECT_EQ(other.GOIndex(), 0);

  spring.RemoveSpringGO();
  EXPECT_EQ(Model.GOList.Count(), 1);
  EXPECT_EQ(spring.GOIndex(), -1);
  EXPECT_EQ(other.GOIndex(), 0);
  spring.RemoveSpringGO();
  EXPECT_EQ(Model.GOList.Count(), 1);
}

}  // namespace
