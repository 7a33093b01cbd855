// Pictures of the input-time view read back from its canvas, for a model of
// two boxes, a joint, a force with a rod picture and a triangle mesh, seen
// from the front in orthographic projection (model y to the right, z up):
// object mode, and element mode for a body (in its own axes), a joint with
// its two bodies, the force with its bodies, and the mesh with its vertex
// marks. A frame that throws leaves the model as it was and is logged once.
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/joints/GeneralizedJoint.h"
#include "views/tests/gl/InpViewPictureFixture.h"

using namespace zq;
using namespace zq::views;
using namespace zq::views::testing;

// Object mode: each box where its body places it, the rod between them.
TEST_F(InpViewPictures, ObjectModeDrawsTheModelInPlace) {
  const TFrame f = Paint("object");
  ASSERT_GT(f.W, 0);
  const double ppu = Ppu();
  for (const TVector3& at : {B1->Position, B2->Position}) {
    int X, Y;
    Pixel(f, at[2], at[3], X, Y);
    double cx, cy;
    const int n = Centroid(f, Reddish, X, Y, int(ppu), cx, cy);
    EXPECT_NEAR(n, ppu * ppu, 4 * ppu) << at[2];
    EXPECT_NEAR(cx, X, 1.5) << at[2];
    EXPECT_NEAR(cy, Y, 1.5) << at[2];
  }
  int X, Y;
  Pixel(f, 0.5, 0.5, X, Y);  // the middle of the rod
  double cx, cy;
  EXPECT_GT(Centroid(f, Greenish, X, Y, 4, cx, cy), 0);
}

// The icons of joints and centres of mass are drawn over the model when
// switched on, and the frame draws without failing.
TEST_F(InpViewPictures, IconsAreDrawnWhenSwitchedOn) {
  const TFrame plain = Paint();
  w->miHideAllIconsClick(w->miShowAll);
  const TFrame icons = Paint("icons");
  EXPECT_EQ(w->FailedFrames, 0);
  EXPECT_NE(plain.Rgba, icons.Rgba);
  w->miHideAllIconsClick(w->miHideAllIcons);
  EXPECT_EQ(Paint().Rgba, plain.Rgba);
}

// Element mode with a body: its picture alone, centred on the origin's pixel.
TEST_F(InpViewPictures, ABodyIsDrawnInItsOwnAxes) {
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(B1);
  const TFrame f = Paint("body");
  const double ppu = Ppu();
  double cx, cy;
  const int n = Centroid(f, Reddish, f.W / 2, f.H / 2, f.W, cx, cy);
  EXPECT_NEAR(n, ppu * ppu, 4 * ppu);
  EXPECT_NEAR(cx, f.W / 2.0, 1);
  EXPECT_NEAR(cy, f.H / 2.0, 1);
  // Its placement is the model's again after the frame.
  EXPECT_EQ(B1->Position, TVector3(0, -2, 1));
}

// A body's point: in element mode in the body's own axes, in object mode
// (shown while points are being selected) at its global place.
TEST_F(InpViewPictures, PointsFollowTheBodysAxesInElementMode) {
  P->SetFromNumeric(TVector3(0, 0.5, -0.8));  // below the box
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(B1);
  TFrame f = Paint("body_point");
  int X, Y;
  double cx, cy;
  Pixel(f, 0.5, -0.8, X, Y);
  EXPECT_GT(Centroid(f, Yellow, X, Y, 3, cx, cy), 0);
  w->btnFull_SingleClick(nullptr);
  w->SetOnSelectPoint([](TObject*) {});
  f = Paint("object_point");
  Pixel(f, -2 + 0.5, 1 - 0.8, X, Y);
  EXPECT_GT(Centroid(f, Yellow, X, Y, 3, cx, cy), 0);
  w->SetOnSelectPoint(nullptr);
  f = Paint();
  EXPECT_EQ(Centroid(f, Yellow, X, Y, 3, cx, cy), 0);
}

// Element mode with the joint: body 1 at the origin, body 2 placed by the
// joint's relative position.
TEST_F(InpViewPictures, AJointIsDrawnWithItsTwoBodies) {
  w->btnFull_SingleClick(nullptr);
  // A slider moved out by 3 along its axis (model y); body 2's own
  // placement is elsewhere.
  B2->Position = TVector3(0, 0, 2);
  J->SetJointTypeSimple(2);
  J->SetCoordinate(0, 3);
  w->SetDrawObject(J);
  const TFrame f = Paint("joint");
  const TVector3 r12 = J->R12();
  EXPECT_NEAR(r12.sub(TVector3(0, 3, 0)).abs(), 0, 1e-12);
  const double ppu = Ppu();
  double cx, cy;
  EXPECT_NEAR(Centroid(f, Reddish, f.W / 2, f.H / 2, int(ppu / 2), cx, cy), ppu * ppu, 4 * ppu);
  int X, Y;
  Pixel(f, r12[2], r12[3], X, Y);
  EXPECT_NEAR(Centroid(f, Reddish, X, Y, int(ppu / 2), cx, cy), ppu * ppu, 4 * ppu);
  Pixel(f, 0, 2, X, Y);
  EXPECT_EQ(Centroid(f, Reddish, X, Y, int(ppu / 3), cx, cy), 0);
  // As a general joint with a transformation chosen in its list: the frame
  // after it is drawn at the slider's end (short axes, not the boxes'
  // colours), and the frame draws without failing.
  J->JointToGeneralized();
  ASSERT_EQ(J->ElementType(), model::jtGeneral);
  auto* g = J->GeneralizedData();
  ASSERT_GT(g->ETList.Count(), 0);
  g->ETList.Tag = g->ETList.Count() - 1;
  const TFrame general = Paint("general_joint");
  EXPECT_EQ(w->FailedFrames, 0);
  EXPECT_NE(general.Rgba, f.Rgba);
}

// Element mode with the force: both bodies in place and the rod.
TEST_F(InpViewPictures, AForceIsDrawnWithItsBodiesAndPicture) {
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(F);
  const TFrame f = Paint("force");
  const double ppu = Ppu();
  for (const TVector3& at : {B1->Position, B2->Position}) {
    int X, Y;
    Pixel(f, at[2], at[3], X, Y);
    double cx, cy;
    EXPECT_GT(Centroid(f, Reddish, X, Y, int(ppu / 2), cx, cy), 0) << at[2];
  }
  int X, Y;
  Pixel(f, 0.5, 0.5, X, Y);
  double cx, cy;
  EXPECT_GT(Centroid(f, Greenish, X, Y, 4, cx, cy), 0);
}

// Element mode with the mesh picture: its vertices are marked while
// vertices are visible.
TEST_F(InpViewPictures, AMeshShowsItsVertices) {
  w->btnFull_SingleClick(nullptr);
  w->SetDrawObject(Mesh);
  Mesh->GEList.Tag = 0;
  w->SetVerticesVisible(true);
  const TFrame f = Paint("mesh");
  for (const TVector3& v : std::get<graphics::IASCRec>(MeshElement->inpelem).VertexArray) {
    int X, Y;
    Pixel(f, v[2], v[3], X, Y);
    double cx, cy;
    EXPECT_GT(Centroid(f, Yellow, X, Y, 4, cx, cy), 0) << v[2] << " " << v[3];
  }
}

// A frame that throws anywhere in its drawing leaves the body's placement,
// the pictures' wire flags and materials and the stretched vertex heights
// bit for bit as they were, and the failure is logged once.
TEST_F(InpViewPictures, AFrameThatThrowsLeavesTheModelAsItWas) {
  auto log = std::make_unique<TStringList>();
  std::swap(base::MessageLog, log);
  graphics::TGraphicElement* rodBar = Rod->GEList[0];
  rodBar->CannotStretch = true;
  rodBar->OnTop = true;
  B1->Wired = true;
  B1->Orientation = numerics::AxisAngleMatrix(TVector3(1, 2, 3), 0.7);
  struct TSnapshot {
    TVector3 position;
    TMatrix3 orientation;
    bool goWired, barWired, rodWired;
    graphics::TMaterial boxMaterial, rodMaterial;
    std::vector<TVector3> rodHeights;
    bool operator==(const TSnapshot&) const = default;
  };
  auto snapshot = [&] {
    return TSnapshot{B1->Position,   B1->Orientation,      Box->FWired,           BoxBar->fWired,
                     rodBar->fWired, BoxBar->Material,     rodBar->Material,      rodBar->datelem->apnt};
  };
  w->btnFull_SingleClick(nullptr);
  int thrown = 0;
  for (model::TBasicElement* drawn : {static_cast<model::TBasicElement*>(B1), static_cast<model::TBasicElement*>(F)}) {
    w->SetDrawObject(drawn);
    Paint();
    const TSnapshot before = snapshot();
    for (int at = 1; at <= 6; ++at) {
      w->ThrowAt = at;
      const int failed = w->FailedFrames;
      EXPECT_NO_THROW(Paint());
      w->ThrowAt = 0;
      thrown += w->FailedFrames - failed;
      EXPECT_TRUE(snapshot() == before) << drawn->Name() << " " << at;
    }
  }
  EXPECT_GT(thrown, 4);
  int logged = 0;
  for (int i = 0; i < base::MessageLog->Count(); ++i)
    logged += (*base::MessageLog)[i].find("drawing failed") != std::string::npos;
  EXPECT_EQ(logged, 1);
  std::swap(base::MessageLog, log);
}
