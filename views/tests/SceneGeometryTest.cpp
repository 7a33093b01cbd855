// The numbers of the scene drawing without OpenGL: the placement that
// stretches a graphic object between the two points of a two-point element,
// the extents pass of "full view", and the stretched vertex heights that
// return exactly after a frame.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/BiLinkElement.h"
#include "model/forces/ForceElements.h"
#include "model/forces/LinearForce.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/RodJoint.h"
#include "base/Startup.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/TwoBodyModel.h"
#include "platform/ui/Responder.h"
#include "views/AnimationWindow.h"

using namespace zq;
using namespace zq::views;

namespace {

// A window whose frame is the given scene.
class TSceneWindow : public TAnimationWindow {
 public:
  // The unturned view: view axes are GLBaseMatrix times model axes.
  TSceneWindow() : TAnimationWindow(nullptr) { AViewR = TMatrix3::_1(); }
  std::function<void()> Scene;
  // Asked while an element is prepared for drawing: throws when set.
  std::function<void()> OnDrawElement;
  bool GetSimplifiedDrawMode() const override {
    if (OnDrawElement) OnDrawElement();
    return TAnimationWindow::GetSimplifiedDrawMode();
  }
  void SingleAWindDraw() override {
    if (Scene) Scene();
  }
};

// A graphic object of one box (x, y in -a/2..a/2, z in 0..c).
struct TBoxObject {
  model::TZQMBSObject Model;
  graphics::TGraphicObject GO{&Model};
  graphics::TGraphicElement* Bar = nullptr;
  explicit TBoxObject(const char* a = "1", const char* c = "1") {
    Bar = new graphics::TGraphicElement(&Model);
    Bar->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(Bar->inpelem).box = {a, a, c};
    Bar->GetDataGraphElem(true);
    GO.GEList.Add(Bar);
  }
};

class SceneGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
  }
  ui::TScriptedResponder responder;
};

}  // namespace

// The object's unit z axis is carried onto the segment between the two
// points: P e3 = r12 (object length 1, stretched span 0..1), the other two
// columns orthonormal and square to it, for directions on every branch of
// the rotation (near +z, -z, the equator, below -0.7) and a turned body.
TEST_F(SceneGeometry, TheStretchedObjectSpansTheSegment) {
  TSceneWindow w;
  TBoxObject box;
  const TMatrix3 turned = numerics::AxisAngleMatrix(TVector3(1, 0.5, 0), 0.3);
  const TVector3 cases[] = {{0, 3, 4}, {0, 0, 2}, {0, 0, -2}, {1.5, 0, 0}, {0, -3, -4}, {1, 1, -0.5},
                            {2e-6, 0, 1}, {0.3, -0.2, -5}};
  for (const TMatrix3& A01 : {TMatrix3::_1(), turned})
    for (const TVector3& r12 : cases) {
      TMatrix3 P;
      double k = 0;
      ASSERT_TRUE(w.StretchedPlacement(box.GO, r12, A01, P, k));
      const double f = std::sqrt(r12.mul(r12));
      EXPECT_NEAR(k, f, 1e-12);
      const TVector3 c1(P[1][1], P[2][1], P[3][1]), c2(P[1][2], P[2][2], P[3][2]), c3(P[1][3], P[2][3], P[3][3]);
      // Directions within 1e-5 of the poles are taken as the poles.
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(c3[i], r12[i], 1e-5 * f) << r12[1] << " " << r12[2] << " " << r12[3];
      EXPECT_NEAR(c1.mul(c1), 1, 1e-12);
      EXPECT_NEAR(c2.mul(c2), 1, 1e-12);
      EXPECT_NEAR(c1.mul(c2), 0, 1e-12);
      EXPECT_NEAR(c1.mul(c3), 0, 1e-5 * f);
      EXPECT_NEAR(c2.mul(c3), 0, 1e-5 * f);
    }
  // A stretched span of 0.2..0.7 of an object of length 1: the span takes
  // the length beyond the object's own.
  box.GO.nStretchBottom = 0.2;
  box.GO.nStretchTop = 0.7;
  TMatrix3 P;
  double k = 0;
  ASSERT_TRUE(w.StretchedPlacement(box.GO, TVector3(0, 0, 3), TMatrix3::_1(), P, k));
  EXPECT_NEAR(k, (3 - 1) / 0.5 + 1, 1e-12);
}

TEST_F(SceneGeometry, CoincidentEndsDrawNothingAndFarEndsAreCappedAt2000Sizes) {
  TSceneWindow w;
  w.SetCharactSize(0.5);
  TBoxObject box;
  TMatrix3 P;
  double k = 0;
  EXPECT_FALSE(w.StretchedPlacement(box.GO, TVector3(0.0), TMatrix3::_1(), P, k));
  EXPECT_FALSE(w.StretchedPlacement(box.GO, TVector3(0, 0, 0.4e-4 * 0.5), TMatrix3::_1(), P, k));
  ASSERT_TRUE(w.StretchedPlacement(box.GO, TVector3(0, 2001 * 0.5, 0), TMatrix3::_1(), P, k));
  EXPECT_NEAR(k, 2000 * 0.5, 1e-9);
  // Nothing is drawn for coincident ends: the extents stay empty.
  w.Scene = [&] { w.ShowElement(&box.GO, TVector3(1, 2, 3), TVector3(0.0), nullptr, false, TMatrix3::_1()); };
  TVector3 lo(7.0), hi(7.0);
  w.GetObjectGabarites(lo, hi);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(lo[i], 0);
    EXPECT_EQ(hi[i], 0);
  }
}

// A box turned by 30 degrees about z and moved: its extents are the closed-
// form box in view axes (model (x, y, z) appears as (y, z, x) in the
// unturned view) and scene units.
TEST_F(SceneGeometry, ExtentsOfATurnedBoxAreItsBoundingBoxInViewAxes) {
  TSceneWindow w;
  w.SetCharactSize(2);
  w.CameraTranslation = TVector3(0.5, 0, 0);
  TBoxObject box;
  const double angle = M_PI / 6;
  const TMatrix3 A = numerics::AxisAngleMatrix(TVector3(0, 0, 1), angle);
  const TVector3 r(1, 2, 3);
  w.Scene = [&] { w.DrawGO(&box.GO, A, r, false, false, nullptr); };
  TVector3 lo, hi;
  w.GetObjectGabarites(lo, hi);
  EXPECT_EQ(w.fDrawMode, dmSimpleDraw);
  const double h = 0.5 * std::cos(angle) + 0.5 * std::sin(angle);
  // Model extents: x 1 +- h (less the camera's 0.5), y 2 +- h, z 3 .. 4.
  const TVector3 mlo(1 - h - 0.5, 2 - h, 3), mhi(1 + h - 0.5, 2 + h, 4);
  const TVector3 elo(mlo[2] / 2, mlo[3] / 2, mlo[1] / 2), ehi(mhi[2] / 2, mhi[3] / 2, mhi[1] / 2);
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(lo[i], elo[i], 1e-12) << i;
    EXPECT_NEAR(hi[i], ehi[i], 1e-12) << i;
  }
  // An object left out of the full view gives nothing.
  box.GO.IncludedInFullView = false;
  w.GetObjectGabarites(lo, hi);
  EXPECT_EQ(hi[1], 0);
}

// A stretched element that cannot stretch and stays on top is raised for the
// frame only: its vertex heights are the same doubles afterwards, also when
// the frame throws; the spring of a stretched 3D spring is released.
TEST_F(SceneGeometry, StretchedHeightsComeBackBitForBit) {
  TSceneWindow w;
  w.SetCharactSize(0.7);
  TBoxObject box("0.3", "0.37");
  box.Bar->CannotStretch = true;
  box.Bar->OnTop = true;
  box.GO.nStretchBottom = 0.1;
  box.GO.nStretchTop = 0.9;
  std::vector<double> before;
  for (const TVector3& v : box.Bar->datelem->apnt) before.push_back(v[3]);
  ASSERT_FALSE(before.empty());
  // The object stretched to 1.7 along z, as a two-point element places it.
  TMatrix3 stretched = TMatrix3::_1();
  stretched[3][3] = 1.7;
  // The extents pass sees the raised vertices; the frame ends with them back.
  w.Scene = [&] { w.DrawGO(&box.GO, stretched, TVector3(0.0), false, false, nullptr, 1.7); };
  TVector3 lo, hi;
  w.GetObjectGabarites(lo, hi);
  // Unstretched third column, raised by (1.7 - 1) * 0.8: the top at
  // 0.37 + 0.56, in scene units along view y.
  EXPECT_NEAR(hi[2], (0.37 + 0.7 * 0.8) / 0.7, 1e-12);
  EXPECT_NEAR(lo[2], (0.7 * 0.8) / 0.7, 1e-12);
  std::vector<double> after;
  for (const TVector3& v : box.Bar->datelem->apnt) after.push_back(v[3]);
  EXPECT_EQ(after, before);

  // Drawing that throws while the element is raised.
  double raisedMax = 0;
  w.OnDrawElement = [&] {
    for (const TVector3& v : box.Bar->datelem->apnt) raisedMax = std::max(raisedMax, v[3]);
    throw std::runtime_error("drawing failed");
  };
  EXPECT_THROW(w.DrawGO(&box.GO, stretched, TVector3(0.0), false, false, nullptr, 1.7), std::runtime_error);
  EXPECT_NEAR(raisedMax, 0.37 + 0.7 * 0.8, 1e-12);
  EXPECT_EQ(w.fDrawMode, dmSimpleDraw);
  after.clear();
  for (const TVector3& v : box.Bar->datelem->apnt) after.push_back(v[3]);
  EXPECT_EQ(after, before);
}

namespace {

class TLink : public model::TBiLinkElement {
  ZQ_RW_CLASS(TLink, model::TBiLinkElement)
 public:
  explicit TLink(TObject* Owner) : model::TBiLinkElement(Owner) { BasicElementType = numerics::etBFrc; }
};

class TwoPointPictures : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    auto* go = new graphics::TGraphicObject(&Model);
    auto* bar = new graphics::TGraphicElement(&Model);
    bar->SetGrElementType(graphics::TGrElementKind::BAR);
    std::get<graphics::IBarRec>(bar->inpelem).box = {"0.2", "0.2", "1"};
    bar->GetDataGraphElem(true);
    go->GEList.Add(bar);
    Model.GOList.Add(go);
    link = std::make_unique<TLink>(&Model);
    link->SetBody1(A);
    link->SetBody2(B);
    link->SetGOIndex(0);
    link->SetPoints(1, TVector3(0.0));
    link->SetPoints(2, TVector3(0.0));
    A->Position = TVector3(1, 0, 0);
    B->Position = TVector3(1, 0, 3);
    w.Scene = [this] { w.DrawBiLinkElement(link.get(), false); };
  }
  ui::TScriptedResponder responder;
  std::unique_ptr<TLink> link;
  TSceneWindow w;
};

}  // namespace

// The element's picture (a bar of length 1) stretched from A's point to B's:
// in the unturned view its extents run along view y (model z) from 0 to 3.
TEST_F(TwoPointPictures, APictureSpansItsAttachmentPoints) {
  TVector3 lo, hi;
  w.GetObjectGabarites(lo, hi);
  EXPECT_NEAR(lo[2], 0, 1e-12);
  EXPECT_NEAR(hi[2], 3, 1e-12);
  EXPECT_NEAR(lo[3], 1 - 0.1, 1e-12);  // model x, the bar's half width about A's x
  // Hidden, or without a picture: nothing.
  link->ElementVisible = false;
  w.GetObjectGabarites(lo, hi);
  EXPECT_EQ(hi[2], 0);
  link->ElementVisible = true;
  link->SetGOIndex(-1);
  w.GetObjectGabarites(lo, hi);
  EXPECT_EQ(hi[2], 0);
}

namespace {

// Two-point elements of the special kinds over the bodies A (at (1, 0, 0),
// turned 90 degrees about z: its x along global y) and B.
class SpecialEnds : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    base::LoadLocalisedStringsFile((std::filesystem::path(ZQ_SOURCE_DIR) / "data" / "zq.rsc").string());
    A->Position = TVector3(1, 0, 0);
    A->Orientation = TMatrix3(0.0);
    A->Orientation[2][1] = 1;  // x along global y
    A->Orientation[1][2] = -1;  // y along global -x
    A->Orientation[3][3] = 1;
    B->Position = TVector3(1, -2.5, 7);
    Model.GOList.Add(new graphics::TGraphicObject(&Model));
  }
  void TearDown() override { base::ProgramMode = programMode; }
  static void ExpectNear(const TVector3& a, const TVector3& b, const std::string& what) {
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a[c], b[c], 1e-12) << what << " [" << c << "]";
  }
  template <class E>
  std::unique_ptr<E> Element(model::TBody* Body2) {
    auto e = std::make_unique<E>(&Model);
    e->SetBody1(A);
    e->SetBody2(Body2);
    e->SetGOIndex(0);
    return e;
  }
  const int programMode = base::ProgramMode;
  ui::TScriptedResponder responder;
  TSceneWindow w;
};

}  // namespace

// A combined friction's second end lies along its axis (in body 1's axes)
// at the magnitude of its current length, capped by its limit when one-sided.
TEST_F(SpecialEnds, ACombinedFrictionReachesAlongItsAxisByItsLength) {
  auto f = Element<model::TSpecialFrc>(B);
  f->SetElementType(model::sfrcComboFriction);
  f->SetGOIndex(0);
  auto* friction = dynamic_cast<model::TComboFriction*>(f->SFrcData());
  ASSERT_NE(friction, nullptr);
  friction->Normal[1] = TVector3(1, 0, 0);
  // B's origin seen from A: (0, -2.5, 7) globally, (-2.5, 0, 7) in A's axes.
  ASSERT_NEAR(friction->CurrentLength(), -2.5, 1e-12);
  TVector3 p1, p2;
  int icon = 0;
  ASSERT_TRUE(w.BiLinkElementEnds(*f, p1, p2, icon));
  ExpectNear(p1, TVector3(1, 0, 0), "point 1");
  ExpectNear(p2, TVector3(1, 2.5, 0), "length 2.5 along A's x");
  EXPECT_EQ(icon, -1);
  friction->Unilateral = true;
  friction->SetLMax("1");
  ASSERT_TRUE(w.BiLinkElementEnds(*f, p1, p2, icon));
  ExpectNear(p2, TVector3(1, 1, 0), "capped at 1");
}

// External elements that are not connected are drawn only in the model
// editor, to their second point taken in body 1 (a linear force that finds
// its point 2 from the end point B1: to B1), with the marker of their class
// while disconnected elements are shown.
TEST_F(SpecialEnds, DisconnectedExternalElementsEndInBodyOneWithTheirMarker) {
  auto lin = Element<model::TLFrc>(model::ExternalBody);
  lin->SetAutoDetection2(true);
  for (int c = 1; c <= 3; ++c) lin->SetAttachmentPoint21(c, c == 1 ? "2" : "0");
  lin->SetAttachmentPoint(2, 3, "5");  // not used: B1 is
  auto frc = Element<model::TBFrc>(model::ExternalBody);
  frc->SetAttachmentPoint(2, 3, "5");
  TVector3 p1, p2;
  int icon = 0;
  base::ProgramMode = 2;
  EXPECT_FALSE(w.BiLinkElementEnds(*lin, p1, p2, icon));
  base::ProgramMode = 1;
  ASSERT_TRUE(w.BiLinkElementEnds(*lin, p1, p2, icon));
  ExpectNear(p2, TVector3(1, 2, 0), "B1 = (2, 0, 0) in A");
  EXPECT_EQ(icon, 3);
  ASSERT_TRUE(w.BiLinkElementEnds(*frc, p1, p2, icon));
  ExpectNear(p2, TVector3(1, 0, 5), "point 2 in A");
  EXPECT_EQ(icon, 2);
  w.SetShowDisconnectedExternalElements(false);
  ASSERT_TRUE(w.BiLinkElementEnds(*frc, p1, p2, icon));
  EXPECT_EQ(icon, -1);
}

// A connection point places point 2 in the body that owns it (a rod joint
// takes its joint's); one without an owner draws nothing.
TEST_F(SpecialEnds, AConnectionPointPlacesPointTwoInItsBody) {
  model::TZQ3DPoint cp(&Model);
  cp.fParent = B;
  cp.NumericValue = TVector3(1, 0, 0);  // an element's point 2 is its connection point's
  auto frc = Element<model::TBFrc>(model::ExternalBody);
  frc->SetExtConnectionPoint(&cp);
  TVector3 p1, p2;
  int icon = 0;
  ASSERT_TRUE(w.BiLinkElementEnds(*frc, p1, p2, icon));
  ExpectNear(p2, TVector3(2, -2.5, 7), "point 2 in B");
  EXPECT_EQ(icon, -1);

  auto joint = Element<TLink>(model::ExternalBody);
  joint->SetExtConnectionPoint(&cp);
  model::TRodJoint rod(&Model);
  rod.SetBody1(A);
  rod.SetBody2(model::ExternalBody);
  rod.SetGOIndex(0);
  rod.jParent = joint.get();
  rod.SetAttachmentPoint(2, 2, "1");  // its own point 2, in the connection point's body
  ASSERT_TRUE(w.BiLinkElementEnds(rod, p1, p2, icon));
  ExpectNear(p2, TVector3(1, -1.5, 7), "the rod's point 2 in B");

  cp.fParent = nullptr;
  EXPECT_FALSE(w.BiLinkElementEnds(*frc, p1, p2, icon));
}
