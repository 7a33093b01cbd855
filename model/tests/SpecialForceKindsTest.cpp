// The kind data of cams, combined friction, bushings and magnetic
// levitation: records, copies, checks and arrows.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "curves/Continuum.h"
#include "graphics/AVector.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ParameterLists.h"
#include "model/forces/ForceLaws.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "model/tests/SpecialForceFixture.h"

namespace {

using namespace sfrc_test;

Eigen::Matrix3d RandomRotation(std::mt19937& Rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  return Eigen::AngleAxisd(Pi * u(Rng), Eigen::Vector3d(u(Rng), u(Rng), u(Rng)).normalized()).toRotationMatrix();
}

Eigen::Vector3d RandomVector(std::mt19937& Rng) {
  std::uniform_real_distribution<double> u(-1, 1);
  return {u(Rng), u(Rng), u(Rng)};
}

// ---------------------------------------------------------------- cam

// The pictures of the bodies as the graphics unit would answer: per model
// and graphic object, the elements that can give a profile and the
// object's placement; every profile plane lies at (0, 0, 0.1) in its object,
// turned by 90 degrees about z.
struct TFakePictures {
  struct TPicture {
    std::vector<TBasicElement*> Profiles;
    TVector3 Position{0.0};
    TMatrix3 Orientation = TMatrix3(1.0);
  };
  static inline std::map<std::pair<TZQCustomObject*, int32_t>, TPicture> Pictures;

  TFakePictures() {
    fOld = CamPictureServices;
    fOldCount = OwnerGraphicObjectCount;
    OwnerGraphicObjectCount = [](TZQCustomObject*) { return 4; };
    CamPictureServices.ProfileElements = [](TZQCustomObject* Model, int32_t GOIndex) {
      auto it = Pictures.find({Model, GOIndex});
      return it == Pictures.end() ? std::vector<TBasicElement*>() : it->second.Profiles;
    };
    CamPictureServices.PicturePlacement = [](TZQCustomObject* Model, int32_t GOIndex, TVector3& P, TMatrix3& A) {
      auto it = Pictures.find({Model, GOIndex});
      if (it == Pictures.end()) return false;
      P = it->second.Position;
      A = it->second.Orientation;
      return true;
    };
    CamPictureServices.ProfilePlane = [](const TBasicElement*, TVector3& P, TMatrix3& A) {
      P = TVector3(0, 0, 0.1);
      A = TMatrix3(0.0);
      A._[1][2] = -1;
      A._[2][1] = 1;
      A._[3][3] = 1;
    };
  }
  ~TFakePictures() {
    CamPictureServices = fOld;
    OwnerGraphicObjectCount = fOldCount;
    Pictures.clear();
  }

 private:
  TCamPictureServices fOld;
  std::function<int32_t(TZQCustomObject*)> fOldCount;
};

class CamDataTest : public SpecialForceTest {
 protected:
  TFakePictures Fake;
};

// The cam's own axes: x goes onto the cam normal by the shortest turn (a
// half turn about y for -x), then everything turns by the cam angle about
// the normal; the result is a proper rotation.
TEST_F(CamDataTest, CamAngleRebuildsTheRotationOntoTheNormal) {
  TCamForce cam(&Model);
  std::mt19937 rng(7);
  std::vector<std::pair<Eigen::Vector3d, double>> cases = {
      {{1, 0, 0}, 0}, {{1, 0, 0}, 90}, {{0, 0, 1}, 0}, {{-1, 0, 0}, 0}, {{-2, 0, 0}, 30}, {{0, -3, 0}, -45}};
  for (int i = 0; i < 20; ++i) cases.emplace_back(RandomVector(rng), 360 * (rng() % 1000) / 1000.0 - 180);
  for (const auto& [n, theta] : cases) {
    SCOPED_TRACE(::testing::Message() << n.transpose() << " angle " << theta);
    cam.Normal[1] = Vec(n);
    cam.SetCamAngle(theta);
    const Eigen::Vector3d u = n.normalized();
    Eigen::Matrix3d A;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) A(i, j) = cam.A01Cam._[i + 1][j + 1];
    EXPECT_NEAR((A * Eigen::Vector3d::UnitX() - u).norm(), 0, 1e-12);
    EXPECT_NEAR((A.transpose() * A - Eigen::Matrix3d::Identity()).norm(), 0, 1e-12);
    EXPECT_NEAR(A.determinant(), 1, 1e-12);
    // The reference: the shortest turn of x onto n, then the cam angle.
    Eigen::Matrix3d turn = u.x() < -1 + 1e-12 ? Eigen::Matrix3d(Eigen::AngleAxisd(Pi, Eigen::Vector3d::UnitY()))
                                              : Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitX(), u)
                                                    .toRotationMatrix();
    const Eigen::Matrix3d expected = Eigen::AngleAxisd(theta * Pi / 180, u).toRotationMatrix() * turn;
    EXPECT_NEAR((A - expected).norm(), 0, 1e-12);
  }
  // Normal x, angle 90: the cam's y axis lies on body 1's z axis.
  cam.Normal[1] = TVector3(1, 0, 0);
  cam.SetCamAngle(90);
  ExpectNear(cam.A01Cam * TVector3(0, 1, 0), TVector3(0, 0, 1), 1e-12);
  cam.SetCamAngle(0);
  ExpectNear(cam.A01Cam * TVector3(0, 1, 0), TVector3(0, 1, 0), 0);
}

// The record's two data lines and the profile in braces, written in the
// order of the keys; reading them back gives the same text.
TEST_F(CamDataTest, RecordsWriteTheKeysInOrderAndReadBack) {
  TFakePictures::Pictures[{&Model, 1}].Profiles = {&Base0, &External};
  A->SetGOIndex(1);
  struct Case {
    std::string data;      // the record's data lines
    std::string expected;  // what is written back after the element's lines
  };
  const Case cases[] = {
      // A plane follower that rolls, the profile taken from the picture.
      {"    contact=plane; rolling=true; e1x=1; e2z=1; \n"
       "    rroller=0.05; ffr=0.2; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; angle=15; unilateral=true; gofrombody=true; "
       "profileindex=1; \n",
       "    contact=plane; rolling=true; e1x= 1.; e1y=0; e1z=0; e2x=0; e2y=0; e2z= 1.; \n"
       "    rroller=0.05; ffr=0.2; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; angle= 1.5E1; unilateral=true; "
       "gofrombody=true; profileindex=1; \n"},
      // A roller: the rolling flag is not written; an own profile curve.
      {"    contact=Roller; rolling=true; e1y=-1; \n"
       "    rroller=r/2; angle=-30; unilateral=false; gofrombody=false; \n  profile={0 0 1 0 1 1};\n",
       "    contact=roller; e1x=0; e1y=-1.; e1z=0; e2x=0; e2y=0; e2z=0; \n"
       "    rroller=r/2; ffr=0.25; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; angle=-3.E1; unilateral=false; "
       "gofrombody=false; \n  profile={\n    0\t0\tL\n    1\t0\tL\n    1\t1\tL\n  };\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.data);
    TSpecialFrc f(&Model);
    const std::string head = "with sfrc1; name=\"c\"; type=cam; bd1=\"A\"; bd2=\"B\"; \n";
    f.IgnoreUnknownParameters = false;
    EXPECT_EQ(Read(f, head + "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n" + c.data), 0);
    const std::string text = Saved(f);
    const std::string data = text.substr(text.find("ro2z=; \n") + 8);
    EXPECT_EQ(data, c.expected);
    TSpecialFrc g(&Model);
    EXPECT_EQ(Read(g, text), 0);
    EXPECT_EQ(Saved(g), text);
  }
}

TEST_F(CamDataTest, ReadingKeepsDefaultsAndReportsBadValues) {
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"c\"; type=cam; bd1=\"A\"; bd2=\"B\";\n  contact=wheel; rolling=True; e1z=1;\n"), 0);
  auto* cam = dynamic_cast<TCamForce*>(f.SFrcData());
  ASSERT_NE(cam, nullptr);
  // An unknown follower word is taken and changes nothing; "True" is not
  // "true"; the radius text stays "0.05" with no value until it is set.
  EXPECT_EQ(cam->PistonType(), pistonPlane);
  EXPECT_FALSE(cam->RollingType);
  EXPECT_EQ(cam->Radius(), "0.05");
  EXPECT_EQ(cam->nRadius, 0);
  // Only the normals written in the record count.
  ExpectNear(cam->Normal[1], TVector3(0, 0, 1), 0);
  ExpectNear(cam->Normal[2], TVector3(0, 0, 0), 0);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("rroller", "0.04", err));
  EXPECT_EQ(cam->nRadius, 0.04);

  // A bad number: code 1, the component 0, what was read before kept.
  TSpecialFrc g(&Model);
  EXPECT_EQ(Read(g, "name=\"c\"; type=cam;\n  ffr=0.1; e1x=1; e1y=x1.5; \n"), base::rcBadValue);
  auto* bad = dynamic_cast<TCamForce*>(g.SFrcData());
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(bad->f, "0.1");
  ExpectNear(bad->Normal[1], TVector3(1, 0, 0), 0);

  // An unreadable profile: code 13.
  TSpecialFrc h(&Model);
  EXPECT_EQ(Read(h, "name=\"c\"; type=cam;\n  profile={polyline 0 0 1 0};\n"), 13);

  // The key of another kind is refused with code 3; the kind stays.
  TSpecialFrc k(&Model);
  EXPECT_EQ(Read(k, "name=\"c\"; type=cam;\n  gearratio=2;\n"), base::rcBadStatement);
  EXPECT_EQ(k.SFrcType(), sfrcCam);
}

// A cam pasted into another model refers to the element of the same
// number in its own body's picture, never to the source's element; an
// element that is not (or no longer) among body 1's profile elements is
// not used.
TEST_F(CamDataTest, CopiesFindTheirProfileElementInTheirOwnPicture) {
  TBasicElement e0(nullptr), e1(nullptr), e2(nullptr), other0(nullptr), other1(nullptr);
  TFakePictures::Pictures[{&Model, 0}] = {{&e0, &e1, &e2}, TVector3(1, 2, 3), TMatrix3(1.0)};
  A->SetGOIndex(0);
  auto f = NewForce(sfrcCam, "C");
  auto* cam = dynamic_cast<TCamForce*>(f->SFrcData());
  cam->SetProfileIndex(1);
  EXPECT_EQ(cam->CamProfileRef, &e1);
  EXPECT_EQ(cam->ProfileIndex(), 1);

  TCadModel second;
  TBody* A2 = second.AddBody("A");
  TBody* B2 = second.AddBody("B");
  TFakePictures::Pictures[{&second, 2}] = {{&other0, &other1}, TVector3(0.0), TMatrix3(1.0)};
  A2->SetGOIndex(2);
  TSpecialFrc pasted(&second);
  pasted.ElAssign(f.get(), false);
  auto* copy = dynamic_cast<TCamForce*>(pasted.SFrcData());
  ASSERT_NE(copy, nullptr);
  // The paste ties the copy to the bodies of its own model afterwards.
  EXPECT_EQ(copy->CamProfileRef, nullptr);
  pasted.SetBody1(A2);
  pasted.SetBody2(B2);
  EXPECT_EQ(copy->ProfileIndex(), 1);
  EXPECT_EQ(copy->CamProfileRef, &other1);
  EXPECT_EQ(copy->ProfileIndex(), 1);

  // The element leaves the picture: the reference is dropped, the plane is
  // the cam's own (attachment point 1, A01Cam), and the check reports it.
  TFakePictures::Pictures[{&second, 2}].Profiles = {&other0};
  TVector3 p;
  TMatrix3 R;
  pasted.SetAttachmentPoint(1, 1, "0.5");
  pasted.Refresh();
  copy->Normal[1] = TVector3(0, 0, 1);
  copy->SetCamAngle(0);
  copy->ProfilePosition(p, R, false);
  ExpectNear(p, TVector3(0.5, 0, 0), 1e-15);
  ExpectNear(R * TVector3(1, 0, 0), TVector3(0, 0, 1), 1e-15);
  EXPECT_EQ(copy->CamProfileRef, nullptr);
  TStringList errors;
  copy->Verify(errors, "C", &pasted);
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], Error("C", 211));

  // A number beyond the picture's profile elements leaves no reference.
  cam->SetProfileIndex(3);
  EXPECT_EQ(cam->CamProfileRef, nullptr);
  EXPECT_EQ(cam->ProfileIndex(), -1);
}

// The profile plane from the picture: the object's placement, then the
// element's plane within it; with RelativeSC0 carried by body 1.
TEST_F(CamDataTest, ProfilePlaneFromThePictureInBodyAndGlobalAxes) {
  TBasicElement e0(nullptr);
  std::mt19937 rng(11);
  const Eigen::Matrix3d G = RandomRotation(rng), A1 = RandomRotation(rng);
  const Eigen::Vector3d g = RandomVector(rng), c1 = RandomVector(rng);
  TFakePictures::Pictures[{&Model, 0}] = {{&e0}, Vec(g), FromEigen(G)};
  A->SetGOIndex(0);
  A->Orientation = FromEigen(A1);
  A->Position = Vec(c1);
  auto f = NewForce(sfrcCam, "C");
  auto* cam = dynamic_cast<TCamForce*>(f->SFrcData());
  cam->SetProfileIndex(0);
  // The element's plane: at (0, 0, 0.1), turned by 90 degrees about z.
  const Eigen::Matrix3d B = Eigen::AngleAxisd(Pi / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix();
  const Eigen::Vector3d q(0, 0, 0.1);
  TVector3 p;
  TMatrix3 R;
  cam->ProfilePosition(p, R, false);
  ExpectNear(p, Vec(g + G * q), 1e-12);
  ExpectNear(R * TVector3(0, 1, 0), Vec(G * B * Eigen::Vector3d::UnitY()), 1e-12);
  cam->ProfilePosition(p, R, true);
  ExpectNear(p, Vec(c1 + A1 * (g + G * q)), 1e-12);
  ExpectNear(R * TVector3(1, 0, 0), Vec(A1 * G * B * Eigen::Vector3d::UnitX()), 1e-12);
  // Without a parent: the origin and no turn.
  TCamForce lone(&Model);
  lone.ProfilePosition(p, R, true);
  ExpectNear(p, TVector3(0.0), 0);
  ExpectNear(R * TVector3(1, 0, 0), TVector3(1, 0, 0), 0);
}

TEST_F(CamDataTest, VerifyNormalsAndOwnProfiles) {
  auto f = NewForce(sfrcCam, "C");
  auto* cam = dynamic_cast<TCamForce*>(f->SFrcData());
  cam->CamProfileFromBodyGo = false;
  struct Case {
    TPistonType piston;
    TVector3 n1, n2;
    const char* profile;
    std::vector<int> texts;
  };
  const Case cases[] = {
      {pistonPlane, TVector3(1, 0, 0), TVector3(0, 0, 1), "{0 0 1 0 1 1}", {}},
      {pistonPlane, TVector3(1, 0, 0), TVector3(0, 1e-13, 0), "{0 0 1 0 1 1}", {240}},
      {pistonRoller, TVector3(1, 0, 0), TVector3(0, 0, 0), "{0 0 1 0 1 1}", {}},
      {pistonRoller, TVector3(0, 0, 0), TVector3(0, 0, 0), "{0 0 1 0 1 1}", {240}},
      // One segment is no profile.
      {pistonPoint, TVector3(1, 0, 0), TVector3(0, 0, 0), "{0 0 1 0}", {211}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    cam->SetPistonType(c.piston);
    cam->Normal = {c.n1, c.n2};
    cam->CamProfile->Clear();
    ASSERT_TRUE(cam->CamProfile->ReadFromString(c.profile));
    TStringList errors;
    f->Verify(errors, "C", f.get());
    ASSERT_EQ(errors.Count(), int(c.texts.size()));
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(errors[int(i)], Error("C", c.texts[i]));
  }
}

// The normals as arrows: at the attachment point of their body, along the
// turned unit normal, red for the cam, blue for the follower.
TEST_F(CamDataTest, NormalArrowsAtRandomPlacements) {
  std::mt19937 rng(5);
  auto f = NewForce(sfrcCam, "C");
  auto* cam = dynamic_cast<TCamForce*>(f->SFrcData());
  for (int i = 0; i < 10; ++i) {
    const Eigen::Matrix3d R1 = RandomRotation(rng), R2 = RandomRotation(rng);
    const Eigen::Vector3d c1 = RandomVector(rng), c2 = RandomVector(rng), p1 = RandomVector(rng),
                          p2 = RandomVector(rng), n1 = 3 * RandomVector(rng), n2 = RandomVector(rng);
    A->Orientation = FromEigen(R1);
    A->Position = Vec(c1);
    B->Orientation = FromEigen(R2);
    B->Position = Vec(c2);
    f->SetPoints(1, Vec(p1));
    f->SetPoints(2, Vec(p2));
    cam->Normal = {Vec(n1), Vec(n2)};
    graphics::TAVector* a1 = cam->GetAnimatedNormal(1);
    ASSERT_NE(a1, nullptr);
    ExpectNear(a1->Position, Vec(c1 + R1 * p1), 1e-12);
    ExpectNear(a1->Vector, Vec(R1 * n1.normalized()), 1e-12);
    EXPECT_EQ(a1->Color(), 255u);
    graphics::TAVector* a2 = cam->GetAnimatedNormal(2);
    ASSERT_NE(a2, nullptr);
    ExpectNear(a2->Position, Vec(c2 + R2 * p2), 1e-12);
    ExpectNear(a2->Vector, Vec(R2 * n2.normalized()), 1e-12);
    EXPECT_EQ(a2->Color(), 0xFF0000u);
  }
  f->SetBody2(ExternalBody);
  EXPECT_EQ(cam->GetAnimatedNormal(2), nullptr);
  f->SetBody1(nullptr);
  EXPECT_EQ(cam->GetAnimatedNormal(1), nullptr);
  TCamForce lone(&Model);
  EXPECT_EQ(lone.GetAnimatedNormal(1), nullptr);
}

TEST_F(CamDataTest, CopyAndRenameTheTexts) {
  auto f = NewForce(sfrcCam, "C");
  auto* cam = dynamic_cast<TCamForce*>(f->SFrcData());
  int32_t err = 0;
  for (auto [k, v] : {std::pair{"rroller", "w/2"}, {"ffr", "w"}, {"ffr0", "2*w"}, {"cstiff", "w*1e6"},
                      {"cdiss", "w+1"}, {"e1x", "0"}, {"e1y", "1"}, {"e2x", "1"}, {"angle", "30"}, {"contact", "point"},
                      {"unilateral", "false"}, {"gofrombody", "false"}, {"profile", "{0 0 1 0 1 1}"}})
    ASSERT_TRUE(cam->ReadParameter(k, v, err)) << k;
  EXPECT_EQ(cam->ReplaceIdentifier("w", "width"), 5);
  EXPECT_EQ(cam->Radius(), "width/2");
  EXPECT_EQ(cam->cDamping, "width+1");
  TCamForce copy(&Model);
  copy.ElAssign(cam, false);
  EXPECT_EQ(Saved(copy), Saved(*cam));
  ExpectNear(copy.A01Cam * TVector3(1, 0, 0), TVector3(0, 1, 0), 1e-12);
  EXPECT_EQ(copy.CamProfile->Count(), 3);
}

// ---------------------------------------------------------------- combined friction

// The element's own lines end with "    ro1x=...; ro2z=; "; the friction
// appends its flags to that line and writes its own lines after it.
TEST_F(SpecialForceTest, FrictionRecordsWriteTheirLinesByFlags) {
  const std::string head = "with sfrc1; name=\"f\"; type=combofriction; bd1=\"A\"; bd2=\"B\"; \n"
                           "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; ";
  struct Case {
    std::string keys;      // the data keys of the record
    std::string expected;  // what follows the element's attachment line
  };
  const Case cases[] = {
      {"ez=1; ",
       "unilateral=false; fictbody=false; \n    flat=false; sc1=true; clearance=false; \n"
       "    ex=0; ey=0; ez= 1.; \n    ffr=0.25; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; \n"},
      // A clearance without the fictitious body is not in effect.
      {"ex=1; clearance=true; flat=true; eyf=1; dxmin=-2; ",
       "unilateral=false; fictbody=false; \n    flat=true; sc1=true; clearance=false; \n"
       "    ex= 1.; ey=0; ez=0; exf=0; eyf= 1.; ezf=0; \n    ffr=0.25; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; \n"},
      {"unilateral=TRUE; fictbody=true; point2body=false; sc1=false; flat=true; clearance=true; "
       "clearanceforfict=true; ez=1; exf=1; dxmin=-d; dxmax=d; dymin=-0.5; dymax=0.5; clearancestiff=1e5; "
       "clearancediss=1e2; ffr=0.1; lmax=0.8; ",
       "unilateral=true; fictbody=true; point2body=false; \n"
       "    flat=true; sc1=false; clearance=true; clearanceforfict=true; \n"
       "    ex=0; ey=0; ez= 1.; exf= 1.; eyf=0; ezf=0; \n    dxmin=-d; dxmax=d; dymin=-0.5; dymax=0.5; \n"
       "    clearancestiff=1e5; clearancediss=1e2; \n    ffr=0.1; ffr0=0.3; cstiff=1.0e6; cdiss=1.0e4; lmax=0.8; \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    TSpecialFrc f(&Model);
    ASSERT_EQ(Read(f, head + "\n  " + c.keys + "\n" + "with scalarforce; name=\"l\"; type=linear;\n  k=5; \n"), 0);
    const std::string text = Saved(f);
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text;
    const std::string data = text.substr(head.size());
    const std::string law = "with scalarforce; name=\"l\"; type=linear;\n";
    ASSERT_NE(data.find(law), std::string::npos) << data;
    EXPECT_EQ(data.substr(0, data.find(law)), c.expected);
    TSpecialFrc g(&Model);
    EXPECT_EQ(Read(g, text), 0);
    EXPECT_EQ(Saved(g), text);
  }
}

TEST_F(SpecialForceTest, FrictionKeysGoToTheLawFirstAndBadInputIsReported) {
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"f\"; type=combofriction;\n  frctype=linear; lmax=2*0.5; ez=1;\n"), 0);
  auto* friction = dynamic_cast<TComboFriction*>(f.SFrcData());
  ASSERT_NE(friction, nullptr);
  ASSERT_EQ(friction->ScalarForce->ForceType(), sftLinear);
  // "lmax" is read for a two-sided element too, and evaluated.
  EXPECT_EQ(friction->LMax(), "2*0.5");
  EXPECT_EQ(friction->nLMax, 1);
  EXPECT_EQ(Saved(*friction).find("lmax"), std::string::npos);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("k", "7", err));
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(friction->ScalarForce->Force())->cStiff, "7");
  // A bad number: code 1, the component 0.
  TSpecialFrc g(&Model);
  EXPECT_EQ(Read(g, "name=\"f\"; type=combofriction;\n  ex=1; ey=1,5;\n"), base::rcBadValue);
  auto* bad = dynamic_cast<TComboFriction*>(g.SFrcData());
  ExpectNear(bad->Normal[1], TVector3(1, 0, 0), 0);
  // A key of no kind: code 3, the kind kept.
  TSpecialFrc h(&Model);
  EXPECT_EQ(Read(h, "name=\"f\"; type=combofriction;\n  ffr=0.2; camtype=2;\n"), base::rcBadStatement);
  EXPECT_EQ(h.SFrcType(), sfrcComboFriction);
  EXPECT_EQ(dynamic_cast<TComboFriction*>(h.SFrcData())->f, "0.2");
}

TEST_F(SpecialForceTest, FrictionVerifyNormalisesAndChecksTheDirections) {
  struct Case {
    TVector3 n1, n2;
    bool flat;
    bool law;
    std::vector<int> texts;
  };
  const Case cases[] = {
      {TVector3(0, 0, 1), TVector3(0, 1, 0), false, true, {}},
      {TVector3(0, 0, 1), TVector3(0, 1, 0), true, true, {}},
      {TVector3(0, 0, 2), TVector3(0, 1, 1), true, true, {209}},
      {TVector3(0, 0, 2), TVector3(0, 1, 1), false, true, {}},
      {TVector3(0, 0, 0), TVector3(0, 0, 0), true, true, {240, 240}},
      {TVector3(0, 0, 1), TVector3(0, 1, 0), false, false, {253}},
  };
  for (const Case& c : cases) {
    auto f = NewForce(sfrcComboFriction, "F");
    auto* friction = dynamic_cast<TComboFriction*>(f->SFrcData());
    friction->Normal = {c.n1, c.n2};
    friction->Flat = c.flat;
    if (c.law) friction->ScalarForce->SetForceType(sftLinear);
    TStringList errors;
    friction->Verify(errors, "F", f.get());
    ASSERT_EQ(errors.Count(), int(c.texts.size())) << Joined(errors);
    for (size_t i = 0; i < c.texts.size(); ++i) EXPECT_EQ(errors[int(i)], Error("F", c.texts[i]));
    if (c.flat && c.n1.abs() > 0) {
      EXPECT_NEAR(friction->Normal[1].abs(), 1, 1e-15);
      EXPECT_NEAR(friction->Normal[2].abs(), 1, 1e-15);
    }
  }
}

// The length along the element axis between the attachment points, in
// body 1's axes: with body 1 turned the axis turns with it.
TEST_F(SpecialForceTest, FrictionCurrentLengthInBodyOneAxes) {
  auto f = NewForce(sfrcComboFriction, "F");
  auto* friction = dynamic_cast<TComboFriction*>(f->SFrcData());
  f->SetPoints(2, TVector3(0, 0, 0.5));
  EXPECT_DOUBLE_EQ(friction->CurrentLength(), 0.5);

  std::mt19937 rng(3);
  for (int i = 0; i < 10; ++i) {
    const Eigen::Matrix3d R1 = RandomRotation(rng), R2 = RandomRotation(rng);
    const Eigen::Vector3d c1 = RandomVector(rng), c2 = RandomVector(rng), p1 = RandomVector(rng),
                          p2 = RandomVector(rng), n = RandomVector(rng).normalized();
    A->Orientation = FromEigen(R1);
    A->Position = Vec(c1);
    B->Orientation = FromEigen(R2);
    B->Position = Vec(c2);
    f->SetPoints(1, Vec(p1));
    f->SetPoints(2, Vec(p2));
    friction->Normal[1] = Vec(n);
    const double expected = ((c2 + R2 * p2) - (c1 + R1 * p1)).dot(R1 * n);
    EXPECT_NEAR(friction->CurrentLength(), expected, 1e-12);
  }
  // With automatic detection point 2 is given in body 1's axes too: body 1
  // turned by 90 degrees about z, point 2 at (0.5, 0, 0), the axis x.
  A->Orientation = FromEigen(Eigen::AngleAxisd(Pi / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix());
  A->Position = TVector3(3, 4, 5);
  f->SetPoints(1, TVector3(0.0));
  friction->Normal[1] = TVector3(1, 0, 0);
  f->SetAutoDetection(true);
  f->SetAttachmentPoint(2, 1, "0.5");
  f->SetAttachmentPoint(2, 2, "0");
  f->SetAttachmentPoint(2, 3, "0");
  EXPECT_NEAR(friction->CurrentLength(), 0.5, 1e-15);
  f->SetBody2(nullptr);
  EXPECT_EQ(friction->CurrentLength(), -1);
  f->SetAutoDetection(false);
  f->SetBody2(ExternalBody);
  EXPECT_EQ(friction->CurrentLength(), -1);
}

TEST_F(SpecialForceTest, FrictionArrowsAtRandomPlacements) {
  std::mt19937 rng(9);
  auto f = NewForce(sfrcComboFriction, "F");
  auto* friction = dynamic_cast<TComboFriction*>(f->SFrcData());
  for (int i = 0; i < 10; ++i) {
    const Eigen::Matrix3d R1 = RandomRotation(rng), R2 = RandomRotation(rng);
    const Eigen::Vector3d c1 = RandomVector(rng), c2 = RandomVector(rng), p1 = RandomVector(rng),
                          p2 = RandomVector(rng), n1 = RandomVector(rng).normalized(), n2 = 2 * RandomVector(rng);
    A->Orientation = FromEigen(R1);
    A->Position = Vec(c1);
    B->Orientation = FromEigen(R2);
    B->Position = Vec(c2);
    f->SetPoints(1, Vec(p1));
    f->SetPoints(2, Vec(p2));
    friction->Normal = {Vec(n1), Vec(n2)};
    friction->FirstBodySC = i % 2 == 0;
    const Eigen::Matrix3d& R = friction->FirstBodySC ? R1 : R2;
    graphics::TAVector* a1 = friction->GetAnimatedNormal(1);
    ASSERT_NE(a1, nullptr);
    ExpectNear(a1->Position, Vec(c1 + R1 * p1), 1e-12);
    ExpectNear(a1->Vector, Vec(R * n1), 1e-12);
    EXPECT_EQ(a1->Color(), 255u);
    // The friction axis starts on the element axis, at the point nearest to
    // point 2.
    graphics::TAVector* a2 = friction->GetAnimatedNormal(2);
    ASSERT_NE(a2, nullptr);
    const Eigen::Vector3d g1 = c1 + R1 * p1, g2 = c2 + R2 * p2, axis = R1 * n1;
    ExpectNear(a2->Position, Vec(g1 + axis * axis.dot(g2 - g1)), 1e-12);
    ExpectNear(a2->Vector, Vec(R * n2.normalized()), 1e-12);
    EXPECT_EQ(a2->Color(), 0xFF0000u);
  }
  friction->Normal[2] = TVector3(0.0);
  EXPECT_EQ(friction->GetAnimatedNormal(2), nullptr);
  // Without body 2 the arrows are drawn in body 1's axes at point 1.
  friction->Normal[2] = TVector3(0, 1, 0);
  friction->FirstBodySC = false;
  f->SetBody2(nullptr);
  graphics::TAVector* a2 = friction->GetAnimatedNormal(2);
  ASSERT_NE(a2, nullptr);
  ExpectNear(a2->Position, A->Position + A->Orientation * f->GetPoints(1), 1e-12);
  ExpectNear(a2->Vector, A->Orientation * TVector3(0, 1, 0), 1e-12);
  f->SetBody1(nullptr);
  EXPECT_EQ(friction->GetAnimatedNormal(1), nullptr);
}

TEST_F(SpecialForceTest, FrictionCopyRenameAndLawNames) {
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"f\"; type=combofriction; bd1=\"A\"; bd2=\"B\";\n  unilateral=true; fictbody=true; "
                    "flat=true; clearance=true; ez=1; exf=1; dxmin=-w; clearancediss=w; ffr=w/2; lmax=w;\n"
                    "with scalarforce; name=\"l\"; type=linear;\n  k=w; \n"),
            0);
  auto* friction = dynamic_cast<TComboFriction*>(f.SFrcData());
  EXPECT_EQ(friction->ReplaceIdentifier("w", "width"), 5);
  EXPECT_EQ(friction->ClearanceXMin, "-width");
  EXPECT_EQ(friction->LMax(), "width");
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(friction->ScalarForce->Force())->cStiff, "width");
  std::unique_ptr<TBasicElement> copy(f.ElCopy());
  EXPECT_EQ(Saved(*copy), Saved(f));
  TStringList laws;
  f.AddScalarFrc(laws);
  ASSERT_EQ(laws.Count(), 1);
  EXPECT_EQ(laws[0], "f.force");
  EXPECT_EQ(laws.Objects(0), friction->ScalarForce->Force());
}

// ---------------------------------------------------------------- bushing

TEST_F(SpecialForceTest, BushingRecordsOfTheThreeForms) {
  auto f = NewForce(sfrcBushing, "H");
  auto* bushing = dynamic_cast<TBushingForce*>(f->SFrcData());
  const std::string linear = Saved(*bushing);
  EXPECT_NE(linear.find("\n  bushing_type=linear;\n  parameters=1.0e7#1.0e7#1.0e7#1.0e5#1.0e5#1.0e5#1.0e4#1.0e4#1.0e4#"
                        "1.0e3#1.0e3#1.0e3############;\n"),
            std::string::npos)
      << linear;
  EXPECT_EQ(linear.find("  position=1;\n"), 0u) << linear;
  EXPECT_NE(linear.find("\n  position=2;\n"), std::string::npos) << linear;

  bushing->SetBushingType(btPoints);
  std::string name;
  bushing->GetDataName(0, name);
  EXPECT_EQ(name, "DX");
  EXPECT_EQ(bushing->DataCount(), 18);
  bushing->SetData(17, "0.01");
  const std::string points = Saved(*bushing);
  EXPECT_NE(points.find("\n  bushing_type=nonlinear;\n  parameters=1.0e4#1.0e4#1.0e4#1.0e3#1.0e3#1.0e3############0.01;\n"
                        "  cx={\n    -0.002\t-20000\tL\n    -0.001\t-10000\tL\n    0\t0\tL\n    0.001\t10000\tL\n"
                        "    0.002\t20000\tL\n  };\n  cy={\n"),
            std::string::npos)
      << points;
  EXPECT_NE(points.find("  caz={\n    -0.002\t-200\tL\n    -0.001\t-100\tL\n    0\t0\tL\n    0.001\t100\tL\n"
                        "    0.002\t200\tL\n  };\n"),
            std::string::npos)
      << points;
  EXPECT_EQ(bushing->OffsetA[3], "0.01");

  bushing->SetBushingType(btGeneral);
  bushing->GeneralForces[2]->SetForceType(sftLinear);
  EXPECT_EQ(bushing->DataCount(), 1);
  name = "kept";
  bushing->GetDataName(0, name);
  EXPECT_EQ(name, "kept");
  const std::string general = Saved(*bushing);
  EXPECT_NE(general.find("  bushing_type=general;\nwith scalarforce;"), std::string::npos) << general;
  EXPECT_EQ(general.find("parameters"), std::string::npos);

  for (TBushingType type : {btLinear, btPoints, btGeneral}) {
    SCOPED_TRACE(int(type));
    bushing->SetBushingType(type);
    f->SetAttachmentPoint(1, 2, "0.3");
    const std::string text = Saved(*f);
    TSpecialFrc g(&Model);
    EXPECT_EQ(Read(g, text), 0) << text;
    EXPECT_EQ(Saved(g), text);
  }
}

TEST_F(SpecialForceTest, BushingParameterListsOldAndNew) {
  // The older form: stiffness and damping in pairs per direction; a blocked
  // direction has neither.
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, "name=\"h\"; type=bushing;\n  blocked=1 1 1 0 0 0;\n"
                    "  parameters={1,2,3,4,5,6,7,8,9,10,11,12};\n"),
            0);
  auto* old = dynamic_cast<TBushingForce*>(f.SFrcData());
  ASSERT_NE(old, nullptr);
  EXPECT_TRUE(old->OldStyle);
  EXPECT_EQ(old->BushingType(), btLinear);
  const std::array<std::string, 12> expected = {"1", "3", "5", "0", "0", "0", "2", "4", "6", "0", "0", "0"};
  EXPECT_EQ(old->BushingParameters, expected);

  // Two items in braces: the rest becomes empty.
  TSpecialFrc g(&Model);
  ASSERT_EQ(Read(g, "name=\"h\"; type=bushing;\n  parameters={5, 6};\n"), 0);
  auto* two = dynamic_cast<TBushingForce*>(g.SFrcData());
  std::string item;
  for (int n = 0; n < 24; ++n) {
    item = "x";
    two->GetData(n, item);
    EXPECT_EQ(item, n == 0 ? "5" : n == 1 ? "6" : "") << n;
  }

  // "position=3" sends frame keys to frame 1; "toolface" is taken and does
  // nothing; an unknown type word changes nothing; an unreadable curve is
  // code 13.
  TSpecialFrc h(&Model);
  EXPECT_EQ(Read(h, "name=\"h\"; type=bushing;\n  position=2; position=3; p1x=0.7; toolface=1; "
                    "bushing_type=Linear;\n"),
            0);
  auto* b = dynamic_cast<TBushingForce*>(h.SFrcData());
  EXPECT_EQ(b->sPosition[1]->ro1[1], "0.7");
  EXPECT_EQ(b->sPosition[2]->ro1[1], "");
  EXPECT_EQ(b->BushingType(), btLinear);
  TSpecialFrc k(&Model);
  EXPECT_EQ(Read(k, "name=\"h\"; type=bushing;\n  cy={polyline 0 0 1 1};\n"), 13);
  TSpecialFrc u(&Model);
  EXPECT_EQ(Read(u, "name=\"h\"; type=bushing;\n  bushing_fype=linear;\n"), base::rcBadStatement);
  EXPECT_EQ(u.SFrcType(), sfrcBushing);
}

// Reading the same record again into the element fills the same laws and
// frames: the counters start again at the kind key.
TEST_F(SpecialForceTest, BushingReadTwiceGivesTheSameLaws) {
  std::string text = "name=\"h\"; type=bushing;\n  bushing_type=general;\n  position=2;\n  p1x=0.25;\n";
  for (int i = 0; i < 7; ++i)
    text += "with scalarforce; name=\"l" + std::to_string(i) + "\"; type=linear;\n  k=" + std::to_string(i + 1) + "; \n";
  TSpecialFrc f(&Model);
  ASSERT_EQ(Read(f, text), 0);
  auto* bushing = dynamic_cast<TBushingForce*>(f.SFrcData());
  const std::string first = Saved(f);
  ASSERT_EQ(Read(f, "with sfrc1; " + text), 0);
  EXPECT_EQ(f.SFrcData(), bushing);
  EXPECT_EQ(Saved(f), first);
  for (int i = 0; i < 6; ++i) {
    auto* law = dynamic_cast<TBFrcLinear*>(bushing->GeneralForces[size_t(i)]->Force());
    ASSERT_NE(law, nullptr);
    EXPECT_EQ(law->cStiff, std::to_string(i + 1));
  }
  // The seventh law is read and discarded.
  EXPECT_EQ(first.find("k=7"), std::string::npos);
  EXPECT_EQ(bushing->sPosition[2]->ro1[1], "0.25");
  EXPECT_EQ(bushing->sPosition[1]->ro1[1], "");
}

// With automatic detection frame 2 is where frame 1 is when the bodies
// stand in their initial placement.
TEST_F(SpecialForceTest, BushingFrameTwoCoincidesWithFrameOne) {
  std::mt19937 rng(21);
  auto f = NewForce(sfrcBushing, "H");
  auto* bushing = dynamic_cast<TBushingForce*>(f->SFrcData());
  f->SetAutoDetection(true);
  for (int i = 0; i < 10; ++i) {
    const Eigen::Matrix3d R1 = RandomRotation(rng), R2 = RandomRotation(rng), O1 = RandomRotation(rng);
    const Eigen::Vector3d c1 = RandomVector(rng), c2 = RandomVector(rng), p1 = RandomVector(rng);
    A->Orientation0 = FromEigen(R1);
    A->Position0 = Vec(c1);
    B->Orientation0 = FromEigen(R2);
    B->Position0 = Vec(c2);
    auto& frame1 = *bushing->sPosition[1];
    for (int c = 1; c <= 3; ++c) frame1.ro1[c] = FloatToStr(p1(c - 1));
    frame1.Axes = {1, 2, 3};
    Eigen::Vector3d angles = 180 * RandomVector(rng);
    for (int c = 1; c <= 3; ++c) frame1.Angles[c] = FloatToStr(angles(c - 1));
    bushing->RefreshNumeric();
    const Eigen::Matrix3d F1 = Eigen::AngleAxisd(angles(0) * Pi / 180, Eigen::Vector3d::UnitX()) *
                               Eigen::AngleAxisd(angles(1) * Pi / 180, Eigen::Vector3d::UnitY()) *
                               Eigen::AngleAxisd(angles(2) * Pi / 180, Eigen::Vector3d::UnitZ()).toRotationMatrix();
    (void)O1;
    const auto& frame2 = *bushing->sPosition[2];
    ExpectNear(B->Point0ToSC0(frame2.Position()), Vec(c1 + R1 * p1), 1e-9);
    const TMatrix3 global2 = B->Orientation0 * frame2.Orientation();
    const TMatrix3 global1 = A->Orientation0 * frame1.Orientation();
    for (int c = 1; c <= 3; ++c) ExpectNear(numerics::MatrixColumn(global2, c), numerics::MatrixColumn(global1, c), 1e-9);
    Eigen::Matrix3d G1;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) G1(r, c) = global1._[r + 1][c + 1];
    EXPECT_NEAR((G1 - R1 * F1).norm(), 0, 1e-9);
  }
}

TEST_F(SpecialForceTest, BushingCopyRenameAndPoints) {
  auto f = NewForce(sfrcBushing, "H");
  auto* bushing = dynamic_cast<TBushingForce*>(f->SFrcData());
  bushing->SetData(0, "2*w");
  bushing->SetData(20, "w");
  bushing->sPosition[1]->ro1[2] = "w/2";
  bushing->StiffnessCurves[3]->Clear();
  ASSERT_TRUE(bushing->StiffnessCurves[3]->ReadFromString("{0 0 \"w\" 10}"));
  bushing->GeneralForces[0]->SetForceType(sftLinear);
  dynamic_cast<TBFrcLinear*>(bushing->GeneralForces[0]->Force())->cStiff = "w";
  EXPECT_EQ(bushing->ReplaceIdentifier("w", "width"), 5);
  std::string item;
  bushing->GetData(0, item);
  EXPECT_EQ(item, "2*width");
  EXPECT_EQ(bushing->StiffnessCurves[3]->GetItem(1)->SymbolicX(), "width");

  auto g = NewForce(sfrcBushing, "G");
  auto* copy = dynamic_cast<TBushingForce*>(g->SFrcData());
  copy->ElAssign(bushing, false);
  EXPECT_EQ(Saved(*copy), Saved(*bushing));
  // A general bushing's copy takes the laws and leaves the numbered items.
  bushing->SetBushingType(btGeneral);
  copy->SetData(0, "9");
  copy->ElAssign(bushing, false);
  EXPECT_EQ(copy->BushingType(), btGeneral);
  EXPECT_EQ(copy->BushingParameters[0], "9");
  EXPECT_EQ(dynamic_cast<TBFrcLinear*>(copy->GeneralForces[0]->Force())->cStiff, "width");

  // Setting a point of the element sets the frame of that index.
  f->SetPoints(2, TVector3(0.5, 0, -1));
  ExpectNear(bushing->sPosition[2]->Position(), TVector3(0.5, 0, -1), 0);
}

// ---------------------------------------------------------------- magnetic levitation

// A model with one variable "ctrl.acc".
class TVariableModel : public TCadModel {
 public:
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool Local) override {
    if (ElType == numerics::etVariable) return Name == "ctrl.acc" ? &Variable : nullptr;
    return TCadModel::GetElementByFullName(ElType, Name, Local);
  }
  TBasicElement Variable{nullptr};
};

TEST_F(SpecialForceTest, MagLevRecordsKeysAndChecks) {
  TVariableModel model;
  model.IdentifierList->AddIdentifier("Fz1", 0, true, posLast, "");
  TMagLevForce fresh(&model);
  // A new magnet: the axis, the kind, neither variable nor forces.
  EXPECT_EQ(Saved(fresh), "  ex=0; ey=0; ez= 1.; \n  mlforce_fype=suspension;\n");
  EXPECT_FALSE(fresh.ForceIdentPresented());
  TStringList none;
  fresh.Verify(none, "M", &fresh);
  EXPECT_EQ(none.Count(), 0) << Joined(none);

  TMagLevForce magnet(&model);
  int32_t err = 0;
  for (auto [k, v] : {std::pair{"ex", "1"}, {"ez", "0"}, {"mlforce_fype", "guiding"}, {"accvar", "\"ctrl.acc\""},
                      {"fz", "Fz1"}})
    ASSERT_TRUE(magnet.ReadParameter(k, v, err)) << k;
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(magnet.ReadParameter("contact", "x", err));
  EXPECT_EQ(magnet.AccVarPtr(), &model.Variable);
  const std::string text = Saved(magnet);
  EXPECT_EQ(text, "  ex= 1.; ey=0; ez=0; \n  mlforce_fype=guiding;\n  accvar=\"ctrl.acc\";\n"
                  "  fx=; fy=; fz=Fz1; tx=; ty=; tz=; \n");
  // The record reads back to the same text.
  TMagLevForce back(&model);
  auto reader = base::TReadUtil::CreateFromString(text);
  std::string s;
  back.ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_EQ(Saved(back), text);
  TMagLevForce copy(&model);
  copy.ElAssign(&magnet, false);
  EXPECT_EQ(Saved(copy), text);
  EXPECT_EQ(copy.MagLevForceType(), mlftGuidingMagnet);
  // "Guiding" is not a kind word: the kind stays.
  ASSERT_TRUE(copy.ReadParameter("mlforce_fype", "Guiding", err));
  EXPECT_EQ(copy.MagLevForceType(), mlftGuidingMagnet);
  EXPECT_EQ(copy.ReplaceIdentifier("Fz1", "Fz2"), 1);
  EXPECT_EQ(copy.Force[1][3], "Fz2");

  // A variable that does not exist is read, not written, and forgotten by
  // the check; a zero axis; a name that is no identifier; blanks count as
  // absent.
  TMagLevForce bad(&model);
  for (auto [k, v] : {std::pair{"accvar", "\"ctrl.v\""}, {"ez", "1e-13"}, {"fx", "Fz1"}, {"ty", "Nope"}, {"tz", " "}})
    ASSERT_TRUE(bad.ReadParameter(k, v, err)) << k;
  EXPECT_EQ(bad.AccVar, "ctrl.v");
  EXPECT_EQ(Saved(bad).find("accvar"), std::string::npos);
  TStringList errors;
  bad.Verify(errors, "M", &bad);
  ASSERT_EQ(errors.Count(), 3) << Joined(errors);
  EXPECT_EQ(errors[0], base::LocalisedLabel(272) + ": M - " + Format(base::LocalisedStrings(2045), {"ctrl.v"}));
  EXPECT_EQ(errors[1], Error("M", 2040));
  EXPECT_EQ(errors[2], Error("M", 2041));
  EXPECT_EQ(bad.AccVar, "");
  // A bad number: code 1, the component 0.
  err = 0;
  ASSERT_TRUE(bad.ReadParameter("ex", "1..2", err));
  EXPECT_EQ(err, base::rcBadValue);
  EXPECT_EQ(bad.Axis._[1], 0);
}

TEST_F(SpecialForceTest, MagLevForceArrow) {
  std::mt19937 rng(13);
  TSpecialFrc f(&Model);
  f.SetBody1(A);
  TMagLevForce magnet(&Model);
  EXPECT_EQ(magnet.ForceVector(), nullptr);
  magnet.SetParent(&f);
  const Eigen::Matrix3d R1 = RandomRotation(rng);
  const Eigen::Vector3d c1 = RandomVector(rng), p1 = RandomVector(rng), axis = RandomVector(rng);
  A->Orientation = FromEigen(R1);
  A->Position = Vec(c1);
  f.SetPoints(1, Vec(p1));
  magnet.Axis = Vec(axis);
  graphics::TAVector* arrow = magnet.ForceVector();
  ASSERT_NE(arrow, nullptr);
  ExpectNear(arrow->Position, Vec(c1 + R1 * p1), 1e-12);
  ExpectNear(arrow->Vector, Vec(0.5 * (R1 * axis)), 1e-12);
  EXPECT_EQ(arrow->Color(), 255u);
  f.SetBody1(nullptr);
  EXPECT_EQ(magnet.ForceVector(), nullptr);
}

}  // namespace
