// The pictures of the model's space curves, built as real graphic objects:
// the red line through the curve's points and the tube of rings (uniform, or
// with radii over the arc length from a plane curve), and profiled elements
// that forget a curve when it is freed.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "curves/Continuum.h"
#include "curves/Curve.h"
#include "model/elements/CurveData.h"
#include "graphics/CurvePictures.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::graphics;
using numerics::TVector3;

namespace {

constexpr double Pi = 3.14159265358979323846;

// The tests take the length of a difference of two vectors, so one tolerance covers all three
// coordinates at once.
double Len(const TVector3& v) { return std::sqrt(v.mul(v)); }

// Gives each test a freshly read model with three curves while hooks shared by the whole program
// are replaced. SetUp saves every hook before installing its own, and TearDown puts the saved ones
// back, so tests that run later in the same process see no trace of this one.
class CurvePictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOldClass = model::GraphicObjectRecordClass;
    fOldAt = OwnerGraphicObjectAt;
    fOldInertia = model::OwnerPictureInertia;
    fOldPictures = model::CurvePictures;
    // Every message request is answered with Yes at once, so no test stops at a dialog waiting for
    // a user.
    fOldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
      return platform::TMessageAnswer{platform::mrYes, false};
    });
    // Has to follow the saves above: saved after the install, the installed hooks would be what
    // TearDown puts back.
    InstallModelGraphicObjects();
    // A circle of radius 2 (length 4 pi) and a plane curve of tube radii
    // over the arc length: 0.2 on [0, 2], 0.3 on [2, 4].
    ASSERT_TRUE(Model.ReadFromString("with curve; name=Circle;\n"
                                     "  npointsgo=40;\n"
                                     "  with curveexpression;\n"
                                     "    x=2*cos(p); y=2*sin(p); z=0; pmin=0; pmax=2*pi;\n"
                                     "with curve; name=Radii;\n"
                                     "  with curve2dpoints;\n"
                                     "  curve={\n"
                                     "    0\t0.1\tL\n"
                                     "    2\t0.2\tL\n"
                                     "    4\t0.3\tL\n"
                                     "  };\n"
                                     "with curve; name=Flat;\n"
                                     "  with curve2dpoints;\n"
                                     "  curve={\n"
                                     "    1\t0.1\tL\n"
                                     "    1\t0.7\tL\n"
                                     "  };\n"));
    // The tests reach the curves by position: Circle is 0, Radii is 1 and Flat is 2. The check is
    // fatal because the next line already indexes the list.
    ASSERT_EQ(Model.CurveList.Count(), 3);
    Circle = Model.CurveList[0];
  }
  void TearDown() override {
    model::GraphicObjectRecordClass = fOldClass;
    OwnerGraphicObjectAt = fOldAt;
    model::OwnerPictureInertia = fOldInertia;
    model::CurvePictures = fOldPictures;
    platform::SetMessageHandler(fOldHandler);
  }
  // A polygon's points hold their coordinates as text, so they are converted to numbers before
  // being compared.
  static TVector3 PointOf(const TPolyPoint& P) {
    return TVector3(StrToFloat(P.X[0]), StrToFloat(P.X[1]), StrToFloat(P.X[2]));
  }
  // The look shared by the line and by every ring of the tube; only the width differs, 2 for the
  // line and 1 for a ring. Colour numbers carry red in the lowest byte, so 255 is full red and 0
  // is black.
  static void ExpectRedLine(const TGraphicElement& E, int32_t Width) {
    EXPECT_TRUE(E.fWired);
    EXPECT_TRUE(E.Wired());
    EXPECT_EQ(E.LineWidth, Width);
    EXPECT_EQ(E.Material.Diffuse, ColorToGLColor(255));
    EXPECT_EQ(E.Material.Specular, ColorToGLColor(0));
    EXPECT_EQ(E.Material.Emission, ColorToGLColor(0));
    EXPECT_EQ(E.Material.Ambient, ColorToGLColor(0));
    EXPECT_EQ(E.Material.Shininess, 255);
    EXPECT_EQ(E.Material.Transparency, 1.0);
  }

  model::TZQMBSObject Model;
  // Borrowed from Model.CurveList. Once the curve is removed from that list, as in the last test,
  // this pointer may only be compared, not followed.
  model::TZQCurve* Circle = nullptr;

 private:
  const base::TReadWriteElementClass* fOldClass = nullptr;
  decltype(OwnerGraphicObjectAt) fOldAt;
  decltype(model::OwnerPictureInertia) fOldInertia;
  model::TCurvePictureBuilder fOldPictures;
  platform::TMessageHandler fOldHandler;
};

TEST_F(CurvePictures, TheLineIsOneRedWiredPolygonThroughTheCurvesPoints) {
  auto* go = dynamic_cast<TGraphicObject*>(Circle->CreateGO(true));
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->IncludedInFullView);
  EXPECT_EQ(go->GetElOwner(), &Model);
  EXPECT_EQ(Model.GOList.Count(), 0) << "the picture is the curve's own";
  ASSERT_EQ(go->GECount(), 1);
  TGraphicElement* e = go->GetGE(0);
  EXPECT_EQ(e->GrElementType(), TGrElementKind::POLYGON);
  ExpectRedLine(*e, 2);
  const auto& points = std::get<IPolyRec>(e->inpelem).PointList;
  ASSERT_EQ(points.size(), 40u);
  // Forty points include both ends of the parameter range, so the step is 2 pi / 39 and the last
  // point closes the circle. Point 13, for example, lies at a third of the turn, about (-1, 1.732,
  // 0).
  for (size_t i = 0; i < points.size(); ++i) {
    const double P = 2 * Pi * double(i) / 39;
    EXPECT_NEAR(Len(PointOf(points[i]) - TVector3(2 * std::cos(P), 2 * std::sin(P), 0)), 0, 1e-12) << i;
  }
  // Built again, it is the same object with one element again.
  EXPECT_EQ(Circle->CreateGO(false), go);
  // A count of one shows that rebuilding replaces the old polygon instead of adding a second one.
  EXPECT_EQ(go->GECount(), 1);
}

TEST_F(CurvePictures, TheTubeIsARingOfTheRadiusAtEachPointAcrossTheTangent) {
  auto* go = dynamic_cast<TGraphicObject*>(Circle->CreateCylinderGO(0.15, true, nullptr));
  ASSERT_NE(go, nullptr);
  EXPECT_FALSE(go->IncludedInFullView);
  EXPECT_EQ(Circle->CylinderRadius(), 0.15);
  ASSERT_EQ(go->GECount(), 40);
  // A step of 13 picks rings 0, 13, 26 and 39, that is 0, 120, 240 and 360 degrees, so both ends
  // of the curve are covered.
  for (int i = 0; i < 40; i += 13) {
    TGraphicElement* e = go->GetGE(i);
    EXPECT_EQ(e->GrElementType(), TGrElementKind::ELLIPSE);
    ExpectRedLine(*e, 1);
    const auto& ring = std::get<IEllRec>(e->inpelem);
    EXPECT_EQ(ring.a, "0.15");
    EXPECT_EQ(ring.b, "0.15");
    EXPECT_EQ(ring.fill, 0);
    EXPECT_EQ(ring.n, 20);
    const double P = 2 * Pi * i / 39;
    EXPECT_NEAR(Len(e->Position() - TVector3(2 * std::cos(P), 2 * std::sin(P), 0)), 0, 1e-12) << i;
    const numerics::TMatrix3 A = e->Orientation();
    // The third column of the orientation, with indices from 1, is the ring's own z axis. It must
    // equal the circle's unit tangent, which at ring 0 is (0, 1, 0).
    EXPECT_NEAR(Len(TVector3(A[1][3], A[2][3], A[3][3]) - TVector3(-std::sin(P), std::cos(P), 0)), 0, 1e-9);
  }
  // The property rebuilds the tube with the new radius.
  Circle->SetCylinderRadius(0.25);
  // The ring is fetched again from the same picture object, because the rebuild may replace the
  // elements while the object stays.
  EXPECT_EQ(std::get<IEllRec>(go->GetGE(0)->inpelem).a, "0.25");
}

TEST_F(CurvePictures, RadiiOverTheArcLengthComeFromAPlaneCurve) {
  model::TZQCurve* radii = Model.CurveList[1];
  ASSERT_EQ(radii->CurveType(), model::ct2DPoints);
  auto* plane = dynamic_cast<model::TZQCurve2DPoints*>(radii->CurveData.get());
  ASSERT_NE(plane, nullptr);
  ASSERT_EQ(plane->Curve->Count(), 3);
  // In the plane curve X is the arc length and Y the tube radius there: node 2 sits at length 4,
  // node 1 has radius 0.2.
  EXPECT_EQ(plane->Curve->GetItem(2)->X(), 4);
  EXPECT_EQ(plane->Curve->GetItem(1)->Y(), 0.2);
  auto* go = dynamic_cast<TGraphicObject*>(Circle->CreateCylinderGO(0.15, true, radii));
  ASSERT_NE(go, nullptr);
  // Each node span of length 2 would take 40 * 2 / 4 = 20 rings, more than
  // five per unit of length: 10 rings each, from s = 0 to 2 and 2 to 4.
  ASSERT_EQ(go->GECount(), 20);
  // Arc length per unit of the parameter: 4 pi / 2 pi = 2 for this circle, so s = 2 corresponds to
  // p = 1.
  const double sPerP = Circle->GetLength(2 * Pi) / (2 * Pi);
  for (int i = 0; i < 20; ++i) {
    // Ten rings on a span include both its ends, hence the division by 9. Rings 9 and 10 therefore
    // both stand at s = 2, one with radius 0.2 and the other with 0.3, which makes the radius jump
    // there.
    const double s = i < 10 ? 2.0 * i / 9 : 2 + 2.0 * (i - 10) / 9;
    const double P = s / sPerP;
    TGraphicElement* e = go->GetGE(i);
    // A span takes the radius of its end node, without interpolation, so the 0.1 of the first node
    // appears on no ring.
    EXPECT_EQ(std::get<IEllRec>(e->inpelem).a, i < 10 ? "0.2" : "0.3") << i;
    EXPECT_NEAR(Len(e->Position() - TVector3(2 * std::cos(P), 2 * std::sin(P), 0)), 0, 1e-6) << i;
  }
  // Nodes that all share one abscissa give the uniform tube.
  go = dynamic_cast<TGraphicObject*>(Circle->CreateCylinderGO(0.15, false, Model.CurveList[2]));
  // Both nodes of Flat lie at abscissa 1, so there is no span to place rings on; the 40 rings take
  // the radius passed in, 0.15.
  ASSERT_EQ(go->GECount(), 40);
  EXPECT_EQ(std::get<IEllRec>(go->GetGE(0)->inpelem).a, "0.15");
  // So does a radii curve of another kind.
  go = dynamic_cast<TGraphicObject*>(Circle->CreateCylinderGO(0.15, false, Circle));
  EXPECT_EQ(go->GECount(), 40);
  // The variable radii are taken when asked for.
  Circle->SetCylinderRadiiCurve(radii);
  // Setting the radii curve alone leaves the uniform tube standing; the switch on the next line is
  // what rebuilds it with 20 rings.
  EXPECT_EQ(go->GECount(), 40);
  Circle->SetVariableRadii(true);
  EXPECT_EQ(go->GECount(), 20);
}

// A curve whose name holds a double quote before a semicolon: the record of
// a profiled element along it reads back whole, and finds the curve again.
TEST_F(CurvePictures, CurveNameWithAQuoteKeepsTheRecordWhole) {
  model::TZQCurve* path = Model.CurveList[2];
  // The name would break a quoted value if written as it is: its double quote would end the string
  // early and the semicolon would then end the statement. The saved text has a single quote in its
  // place.
  path->SetName("Pa\";th");
  auto* picture = new TGraphicObject(&Model);
  Model.GOList.Add(picture);
  picture->IndexInList = 0;
  auto* e = new TGraphicElement(&Model);
  e->SetGrElementType(TGrElementKind::PROFILED);
  auto& r = std::get<IprfRec>(e->inpelem);
  r.AxisType = atCurve3D;
  r.Curve = path;
  r.Reverse = true;
  r.DoNotRotateAboutTangent = true;
  e->ElementPosition->Angles = {"0", "0", "0"};  // as a read record has them
  picture->GEList.Add(e);
  TStringList lines;
  e->Save(lines);
  std::string text;
  for (const auto& l : lines) text += l.S + "\n";
  EXPECT_NE(text.find("  curve=\"Pa';th\";\n"), std::string::npos) << text;
  // ReadClassParameters expects the text after the record's header, so the eight characters of
  // "with ge;" are cut out first.
  text.erase(text.find("with ge;"), 8);
  auto* back = new TGraphicElement(&Model);
  picture->GEList.Add(back);
  auto reader = base::TReadUtil::CreateFromString(text);
  std::string s;
  back->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  const auto& b = std::get<IprfRec>(back->inpelem);
  // Compares pointers: the name in the record must lead back to the very same curve object,
  // although its quote was replaced in the text.
  EXPECT_EQ(b.Curve, path);
  EXPECT_TRUE(b.Reverse);
  EXPECT_TRUE(b.DoNotRotateAboutTangent);
  TStringList again;
  back->Save(again);
  std::string written;
  for (const auto& l : again) written += l.S + "\n";
  // The expected text is joined anew from the saved lines, since the header has been cut out of
  // the first copy.
  EXPECT_EQ(written, [&] {
    std::string t;
    for (const auto& l : lines) t += l.S + "\n";
    return t;
  }());
}

TEST_F(CurvePictures, AProfiledElementForgetsAFreedCurve) {
  auto* picture = new TGraphicObject(&Model);
  Model.GOList.Add(picture);
  picture->IndexInList = 0;
  auto* e = new TGraphicElement(&Model);
  e->SetGrElementType(TGrElementKind::PROFILED);
  std::get<IprfRec>(e->inpelem).AxisType = atCurve3D;
  std::get<IprfRec>(e->inpelem).Curve = Circle;
  picture->GEList.Add(e);
  auto* other = new TGraphicElement(&Model);
  other->SetGrElementType(TGrElementKind::PROFILED);
  std::get<IprfRec>(other->inpelem).Curve = Model.CurveList[1];
  picture->GEList.Add(other);
  // Both elements belong to a picture in the model's list, and only the one that follows Circle
  // may lose its curve.
  Model.CurveList.Remove(Circle);
  EXPECT_EQ(std::get<IprfRec>(e->inpelem).Curve, nullptr);
  // With Circle gone, Radii moves from position 1 to 0; the second element's pointer still leads
  // to it.
  EXPECT_EQ(std::get<IprfRec>(other->inpelem).Curve, Model.CurveList[0]);
}

}  // namespace
