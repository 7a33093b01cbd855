// Primitive sets of the polyhedral contact, built for a body of a model
// directory opened as the batch runner opens it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <unistd.h>

#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQCustomObject.h"
#include "sim/contact/polyhedral/PrimitiveSets.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/tests/ModelRunFixtures.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// A block on a pivot whose contact graphic object ("Contact", placed at
// (0, 1, 0), turned by 30 degrees about z, second shift (0.5, 0, 0)) holds
// a 0.4 x 0.6 x 0.8 bar placed 5 m along x and a reference to
// the graphic object "Ball" (placed 2 up) that holds a sphere mesh.
const char* const SetModelText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with go;
  name="Ball";
  p1x=; p1y=; p1z=2; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  with ge; type=ELLIPSOID;
  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  abc=0.3,0.3,0.3; nm=16; nl=12;
with go;
  name="Contact";
  p1x=; p1y=1; p1z=; p2x=0.5; p2y=; p2z=; axis1=3; angle1=30; angle2=0; angle3=0; 
  with ge; type=BAR;
  p1x=5; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  discret=0;  box=0.4,0.6,0.8;
  with ge; type=GO; gestyle=new;
  p1x=7; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; 
  igo=0;
with body1; name="Block"; ppjoint=0; 
  contgotype=0; contgoindex=1;
  m=2; ixx=0.2; ixy=; ixz=; iyy=0.2; iyz=; izz=0.2; rcx=; rcy=; rcz=; 
with joint1; name="Pivot"; type=rotat; bd1="Base0"; bd2="Block"; 
  with jnt1dof; 
  e1y=1; e2x=1; 
  x0=20; 
with end;
)";

// The volume of a closed polyhedron whose face normals point outward:
// the sum of (P0 . n) A / 3.
double SetVolume(const TContactPolyhedron& P) {
  double volume = 0;
  for (const TCustomFace* f : P.Faces) {
    TVector3 area(0.0);
    const size_t n = f->Vertices.size();
    for (size_t k = 0; k < n; ++k) area += f->Vertices[k]->Point.x(f->Vertices[(k + 1) % n]->Point);
    volume += (f->Vertices[0]->Point * f->Normal) * (area * f->Normal) / 6;
  }
  return volume;
}

TVector3 SetMeanBodyPoint(const TContactPolyhedron& P) {
  TVector3 c(0.0);
  for (const TCustomVertex* v : P.Vertices) c += v->PointBodyCS;
  return c / double(P.Vertices.size());
}

class PolyhedralSets : public fixtures::ModelRunFixture {
 protected:
  void SetUp() override {
    ModelRunFixture::SetUp();
    graphics::InstallModelGraphicObjects();
    InstallModelRunPasses();
    Root = std::filesystem::temp_directory_path() / ("zq-polyhedral-sets-" + std::to_string(::getpid()));
    const std::filesystem::path dir = Root / "ContactSetModel";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.dat") << SetModelText;
    std::string error;
    ASSERT_TRUE(OpenModelForRun(dir.string(), nullptr, error)) << error << Shown();
    TSimSubsystem* ss = GetSimSubsystem(1);
    ASSERT_TRUE(ss);
    for (int b = 0; b < ss->ArrayOfBody.Count(); ++b)
      if (auto* body = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.GetItem(b));
          body && body->ParentBody && body->ParentBody->Name() == "Block")
        Body = body;
    ASSERT_TRUE(Body);
  }
  void TearDown() override {
    if (MainObject) MainObject->FreeObject();
    ModelRunFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
  graphics::TGraphicObject* GO(int Index) const {
    return dynamic_cast<graphics::TGraphicObject*>(Body->ParentBody->GetElOwner()->GOList.GetItem(Index));
  }

  std::filesystem::path Root;
  TSimRigidBody* Body = nullptr;
};

}  // namespace

TEST_F(PolyhedralSets, ContactObjectWithABarAndANestedMesh) {
  TCustomContactPrimitives set(Body);
  EXPECT_EQ(set.ContactType(), cpGeneral);
  EXPECT_EQ(set.GO(), GO(1));
  ASSERT_EQ(set.Count(), 2) << Shown();
  auto* box = dynamic_cast<TContactBox*>(set.Primitives(0));
  auto* ball = dynamic_cast<TContactPolyhedron*>(set.Primitives(1));
  ASSERT_TRUE(box);
  ASSERT_TRUE(ball);
  EXPECT_FALSE(dynamic_cast<TContactBox*>(ball));
  EXPECT_EQ(box->Owner, &set);

  // Volumes: a b c for the bar, the mesh's own for the sphere.
  EXPECT_NEAR(SetVolume(*box), 0.4 * 0.6 * 0.8, 1e-14);
  graphics::TGraphicElement* sphere = GO(0)->GEList[0];
  double mass = 0;
  TVector3 first(0.0);
  TMatrix3 second(0.0);
  ASSERT_TRUE(sphere->AddInertia(mass, first, second));
  // The mesh's volume by fans of tetrahedra from the origin, and as the
  // mass properties give it (they take the mesh's stored face normals,
  // which hold it to a few parts in a million).
  double meshVolume = 0;
  const graphics::DsplRec& m = *sphere->datelem;
  for (int f = 1; f <= m.FaceCount(); ++f) {
    const graphics::DpolyRec& F = m.apoly[size_t(f - 1)];
    for (int k = 1; k + 1 < F.d_npntp; ++k)
      meshVolume += *m.EntryVertex(F.d_apntp[0]) * (m.EntryVertex(F.d_apntp[size_t(k)])->x(*m.EntryVertex(F.d_apntp[size_t(k + 1)]))) / 6;
  }
  EXPECT_NEAR(SetVolume(*ball), std::fabs(meshVolume), 1e-13);
  EXPECT_NEAR(SetVolume(*ball), mass / sphere->Density, 3e-6 * SetVolume(*ball));
  EXPECT_GT(SetVolume(*ball), 0.9 * 4 / 3.0 * M_PI * 0.027);

  // Placed through the element, the contact object and the nested object.
  const double c = std::cos(M_PI / 6), s = std::sin(M_PI / 6);
  auto place = [&](const TVector3& q) {
    const TVector3 p = q + TVector3(0.5, 0, 0);
    return TVector3(c * p[1] - s * p[2], 1 + s * p[1] + c * p[2], p[3]);
  };
  const TVector3 boxCentre = SetMeanBodyPoint(*box), ballCentre = SetMeanBodyPoint(*ball);
  const TVector3 boxExpected = place(TVector3(5, 0, 0.4)), ballExpected = place(TVector3(0, 0, 2));
  for (int k = 1; k <= 3; ++k) {
    EXPECT_NEAR(boxCentre[k], boxExpected[k], 1e-12);
    EXPECT_NEAR(ballCentre[k], ballExpected[k], 1e-12);
  }

  // The set's sphere holds every vertex of both, the bar's far corners too.
  auto check = [&](TCustomContactPrimitives& S) {
    auto* shell = dynamic_cast<TShellSphere*>(S.Shells[0]);
    ASSERT_TRUE(shell);
    for (int p = 0; p < S.Count(); ++p)
      for (const TCustomVertex* v : static_cast<TContactPolyhedron*>(S.Primitives(p))->Vertices)
        EXPECT_LE((v->PointBodyCS - shell->CenterBodyCS).abs(), shell->R + 1e-12);
  };
  check(set);

  // A run's start and a far pass: the body's pose carries the sphere.
  set.ReInit();
  check(set);
  EXPECT_EQ(box->BodyPosition, set.BodyPosition.get());
  set.UpdateNowForFarContact();
  auto* shell = static_cast<TShellSphere*>(set.Shells[0]);
  const TVector3 expected = Body->GetAi0Body().T_mul(shell->CenterBodyCS) + Body->GetRi0Body();
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(shell->Center0[k], expected[k], 1e-12);
  EXPECT_TRUE(box->fNeedUpdateNearContact);
  set.UpdateNowForNearContact();
  EXPECT_FALSE(box->fNeedUpdateNearContact);
  const TVector3 corner = Body->GetAi0Body().T_mul(box->Vertices[6]->PointBodyCS) + Body->GetRi0Body();
  for (int k = 1; k <= 3; ++k) EXPECT_NEAR(box->Vertices[6]->Point0[k], corner[k], 1e-12);
  EXPECT_TRUE(Messages.empty()) << Shown();
}

TEST_F(PolyhedralSets, BadReferencesAndOtherKindsAddNothing) {
  // A reference to no graphic object, then a reference to the object
  // itself: neither adds anything, and each says so or is passed over.
  auto* ref = GO(1)->GEList[1];
  std::get<graphics::IGORec>(ref->inpelem).Index = 9;
  {
    TCustomContactPrimitives set(Body);
    EXPECT_EQ(set.Count(), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("refers to no graphic object"), std::string::npos) << Messages[0];
    // One primitive: the set's sphere is that primitive's.
    auto* own = static_cast<TShellSphere*>(set.Primitives(0)->Shells[0]);
    auto* whole = static_cast<TShellSphere*>(set.Shells[0]);
    EXPECT_EQ(whole->R, own->R);
    EXPECT_EQ(whole->CenterBodyCS, own->CenterBodyCS);
  }
  std::get<graphics::IGORec>(ref->inpelem).Index = 1;
  Messages.clear();
  {
    TCustomContactPrimitives set(Body);
    EXPECT_EQ(set.Count(), 1);
  }
  // An ellipse makes nothing and says nothing; a parametric surface would
  // be a polyhedron without vertices.
  auto* ellipse = new graphics::TGraphicElement(GO(1)->GetElOwner());
  ellipse->SetGrElementType(graphics::TGrElementKind::ELLIPSE);
  GO(1)->GEList.Add(ellipse);
  auto* surface = new graphics::TGraphicElement(GO(1)->GetElOwner());
  surface->SetGrElementType(graphics::TGrElementKind::PARAMETRICAL);
  GO(1)->GEList.Add(surface);
  Messages.clear();
  {
    TCustomContactPrimitives set(Body);
    EXPECT_EQ(set.Count(), 1);
    ASSERT_EQ(Messages.size(), 1u);
    EXPECT_NE(Messages[0].find("has no vertices"), std::string::npos) << Messages[0];
  }
  // A body whose contact surface is a Z-surface: no primitives.
  Body->ParentBody->ContactGOType = model::cmZSurface;
  TCustomContactPrimitives z(Body);
  EXPECT_EQ(z.ContactType(), cpZSurface);
  EXPECT_EQ(z.Count(), 0);
  EXPECT_EQ(static_cast<TShellSphere*>(z.Shells[0])->R, 0);
}

}  // namespace zq::sim::polyhedral
