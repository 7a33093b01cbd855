// The layer generated into the ballast's own input model: bodies in their
// order and names, particle joints on the grid, wall joints placing the box
// and driving it with A*sin(2 pi f t), and every body's picture of its
// outline.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <variant>
#include <vector>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/bodies/RigidBodyData.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/SimBallast.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Random.h"

using namespace zq;
using namespace zq::modules::ballast;

namespace {

class BallastLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    RandSeed = 7;
  }
  void TearDown() override { model::Base0Body = OldBase; }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  model::TZQMBSObject Model;
};

model::TJoint* JointOf(model::TZQMBSObject& M, int k) {
  return dynamic_cast<model::TJoint*>(M.GetElement(k, numerics::etJoint, false));
}

TEST_F(BallastLayer, BodiesJointsAndTheVibratingBox) {
  TSimBallast b(&Model);
  b.NewBallastBodyCount = 12;
  b.BoxVAmplitude = 0.01;
  b.BoxVFrequency = 5;
  b.BoxHAmplitude = 0.002;
  b.BoxHFrequency = 2;
  b.GenerateLayer();
  ASSERT_EQ(Model.ElementCount(numerics::etBody, false, true), 15);
  ASSERT_EQ(Model.ElementCount(numerics::etJoint, false, true), 15);
  auto body = [&](int k) { return dynamic_cast<model::TBody*>(Model.GetElement(k, numerics::etBody, false)); };
  EXPECT_EQ(body(0)->Name(), "Particle #1");
  EXPECT_EQ(body(11)->Name(), "Particle #12");
  EXPECT_EQ(body(12)->Name(), "Left wall");
  EXPECT_EQ(body(13)->Name(), "Bottom");
  EXPECT_EQ(body(14)->Name(), "Right wall");
  // Default statistics: size 0.1, so cells of half-size R = 0.105 and
  // floor(1.9 / 0.21) = 9 a row; particle 10 (m = 9) starts the second row.
  const double R = 0.105, x0 = (1.9 - 2 * R * 9) / 2;
  model::TGeneralizedJoint* p10 = JointOf(Model, 9)->GeneralizedData();
  ASSERT_EQ(p10->ETList.Count(), 3);
  EXPECT_NEAR(p10->ETList.Get(0)->Coord(), -0.95 + x0 + R, 1e-9);
  EXPECT_NEAR(p10->ETList.Get(1)->Coord(), 0.1 + 2 * R + R, 1e-9);
  // The walls: the bottom placed at (0, -H/2) for H = W = 2, its vertical
  // drive 0.01 sin(10 pi t), its horizontal 0.002 sin(4 pi t).
  model::TGeneralizedJoint* bottom = JointOf(Model, 13)->GeneralizedData();
  ASSERT_EQ(bottom->ETList.Count(), 3);
  const model::TETtc* place = bottom->ETList.Get(0)->Tc();
  ASSERT_TRUE(place);
  EXPECT_EQ(place->NumVector[2], 0);
  EXPECT_EQ(place->NumVector[3], -1);
  auto* vert = dynamic_cast<model::TETttrt*>(bottom->ETList.Get(1)->Data());
  auto* hor = dynamic_cast<model::TETttrt*>(bottom->ETList.Get(2)->Data());
  ASSERT_TRUE(vert && hor);
  for (double t : {0.0, 0.013, 0.05, 0.37}) {
    EXPECT_NEAR(vert->Value(t), 0.01 * std::sin(2 * std::numbers::pi * 5 * t), 1e-12) << t;
    EXPECT_NEAR(hor->Value(t), 0.002 * std::sin(2 * std::numbers::pi * 2 * t), 1e-12) << t;
  }
  // The side walls stand at -+(H + W)/2 = -+2 with their frames at H/2.
  EXPECT_EQ(JointOf(Model, 12)->GeneralizedData()->ETList.Get(0)->Tc()->NumVector[2], 2);
  EXPECT_EQ(JointOf(Model, 14)->GeneralizedData()->ETList.Get(0)->Tc()->NumVector[2], -2);
  EXPECT_EQ(JointOf(Model, 14)->GeneralizedData()->ETList.Get(0)->Tc()->NumVector[3], 1);
}

TEST_F(BallastLayer, AnotherGenerationReplacesTheLayer) {
  TSimBallast b(&Model);
  b.NewBallastBodyCount = 5;
  b.GenerateLayer();
  b.NewBallastBodyCount = 2;
  b.GenerateLayer();
  EXPECT_EQ(Model.ElementCount(numerics::etBody, false, true), 5);
  EXPECT_EQ(Model.ElementCount(numerics::etJoint, false, true), 5);
  EXPECT_EQ(b.BallastBodyCount(), 2);
  EXPECT_EQ(b.Outlines.size(), 5u);
}

TEST_F(BallastLayer, AnEmptyLayerIsTheBoxAlone) {
  TSimBallast b(&Model);
  b.NewBallastBodyCount = 0;
  b.GenerateLayer();
  EXPECT_EQ(Model.ElementCount(numerics::etBody, false, true), 3);
  EXPECT_EQ(b.Mass, 0);
}

// A step reads every particle's body, joint and transformations, never its
// picture. The pictures are made after all of those, so that the records a
// step reads lie together in memory: a picture made between two particles
// would put its point texts (some kilobytes) between their records, and a
// large layer would then read twice as many pages at every step. Element
// handles count up as elements are made.
TEST_F(BallastLayer, ThePicturesAreMadeAfterEveryRecordAStepReads) {
  TSimBallast b(&Model);
  b.NewBallastBodyCount = 30;
  b.GenerateLayer();
  int32_t lastRead = -1, firstPicture = INT32_MAX;
  int pictures = 0, read = 0;
  for (int k = 0; k < 33; ++k) {
    auto* body = dynamic_cast<model::TBody*>(Model.GetElement(k, numerics::etBody, false));
    model::TJoint* joint = JointOf(Model, k);
    ASSERT_TRUE(body && joint) << k;
    std::vector<const model::TBasicElement*> records = {body, joint};
    model::TGeneralizedJoint* g = joint->GeneralizedData();
    ASSERT_TRUE(g) << k;
    for (int e = 0; e < g->ETList.Count(); ++e) {
      records.push_back(g->ETList.Get(e));
      if (g->ETList.Get(e)->Data()) records.push_back(g->ETList.Get(e)->Data());
    }
    for (const model::TBasicElement* r : records) lastRead = std::max(lastRead, r->Handle());
    read += int(records.size());
    auto* go = dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(body->BodyGOIndex()));
    ASSERT_TRUE(go) << k;
    ASSERT_EQ(go->GEList.Count(), 1) << k;
    firstPicture = std::min({firstPicture, go->Handle(), go->GEList[0]->Handle()});
    ++pictures;
  }
  EXPECT_EQ(pictures, 33);
  EXPECT_GE(read, 33 * 5);
  EXPECT_LT(lastRead, firstPicture);
}

// Every body of the layer gets its picture in the ballast's model: a
// graphic object named "Circle" for a circle grain, else "Polygon", with
// one polygon element whose points are the outline's in the plane (normal
// coordinate 0) and one face over them all. A circle has 25 points; the
// bottom's four corners span W + 2 Delta by Delta. A new generation
// replaces the pictures.
TEST_F(BallastLayer, EveryBodyHasThePictureOfItsOutline) {
  TSimBallast b(&Model);
  b.NewBallastBodyCount = 4;
  b.GenerateLayer();
  b.NewBallastBodyCount = 3;
  b.GenerateLayer();
  ASSERT_EQ(Model.GOList.Count(), 6);
  const TPlaneAxes& ax = b.Axes();
  for (int k = 0; k < 6; ++k) {
    auto* body = dynamic_cast<model::TBody*>(Model.GetElement(k, numerics::etBody, false));
    ASSERT_TRUE(body);
    const int index = body->BodyGOIndex();
    ASSERT_GE(index, 0) << k;
    auto* go = dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(index));
    ASSERT_TRUE(go) << k;
    EXPECT_EQ(go->Name(), "Polygon") << k;
    ASSERT_EQ(go->GEList.Count(), 1) << k;
    const auto* poly = std::get_if<graphics::IPolyRec>(&go->GEList[0]->inpelem);
    ASSERT_TRUE(poly) << k;
    const TOutline& o = b.Outlines[size_t(k)];
    ASSERT_EQ(int(poly->PointList.size()), o.Count()) << k;
    ASSERT_EQ(poly->FaceList.size(), 1u) << k;
    EXPECT_EQ(poly->FaceList[0].Side, 1) << k << ": filled";
    ASSERT_EQ(int(poly->FaceList[0].Indices.size()), o.Count()) << k;
    for (int i = 0; i < o.Count(); ++i) {
      EXPECT_EQ(poly->FaceList[0].Indices[size_t(i)], i + 1);
      EXPECT_DOUBLE_EQ(std::stod(poly->PointList[size_t(i)].X[size_t(ax.x - 1)]), o.X[size_t(i)]) << k << " " << i;
      EXPECT_DOUBLE_EQ(std::stod(poly->PointList[size_t(i)].X[size_t(ax.y - 1)]), o.Y[size_t(i)]) << k << " " << i;
      EXPECT_EQ(std::stod(poly->PointList[size_t(i)].X[size_t(ax.z - 1)]), 0) << k << " " << i;
    }
  }
  // The bottom (body 5): W + 2 Delta = 2.4 wide, Delta = 0.2 high.
  const TOutline& bottom = b.Outlines[4];
  ASSERT_EQ(bottom.Count(), 4);
  const auto [xl, xh] = std::minmax_element(bottom.X.begin(), bottom.X.end());
  const auto [yl, yh] = std::minmax_element(bottom.Y.begin(), bottom.Y.end());
  EXPECT_NEAR(*xh - *xl, 2.4, 1e-12);
  EXPECT_NEAR(*yh - *yl, 0.2, 1e-12);

  // Circle grains.
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("zq-ballast-circles-" + std::to_string(::getpid()) + ".blt")).string();
  std::ofstream(file, std::ios::binary)
      << "blt\r\nwith main;\r\n  ballastbodycount=2; \r\nwith bstat;\n  numofvertices={ 3, 1, };\n"
         "  densities={ 2000, 0, };\n    irregularity=0;\n    convexity = true;\n    iscircle = true;\n"
         "    overalldimension={ 1 | };\n    rx={ 0.05, 1, };\n    ry={ 0.05, 1, };\nwith end;\r\n";
  ASSERT_TRUE(b.LoadFromFile(file));
  std::filesystem::remove(file);
  ASSERT_EQ(b.NewBallastBodyCount, 2);
  b.GenerateLayer();
  auto* first = dynamic_cast<model::TBody*>(Model.GetElement(0, numerics::etBody, false));
  auto* go = dynamic_cast<graphics::TGraphicObject*>(Model.GOList.GetItem(first->BodyGOIndex()));
  ASSERT_TRUE(go);
  EXPECT_EQ(go->Name(), "Circle");
  EXPECT_EQ(std::get<graphics::IPolyRec>(go->GEList[0]->inpelem).PointList.size(), 25u);
}

}  // namespace

namespace {

// Collects the messages shown while it lives.
struct TShownMessages {
  std::vector<std::string> Texts;
  platform::TMessageHandler Old;
  TShownMessages() {
    Old = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Texts.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk};
    });
  }
  ~TShownMessages() { platform::SetMessageHandler(Old); }
};

// The layer file's particle count reads up to its bound of 10,000; past it
// the file is refused with its name, the line, the key and the bound before
// a particle is made. A file that cannot be read as written (a value that is
// not a finite number, a statement without "=", an unknown section, a file
// cut before its last line) is refused with its name and place as well, and
// the count stays.
TEST_F(BallastLayer, ALayerFileThatCannotBeReadAsWrittenIsRefusedWithItsPlace) {
  struct TCase {
    std::string Main;  // the "main" section's statement, line 3
    std::string End;   // the file's end
    bool Reads;
    std::string Why;  // what the message holds after the file's name
  };
  const std::string end = "with end;\r\n";
  const std::vector<TCase> cases = {
      {"  ballastbodycount=10000; ", end, true, ""},
      {"  ballastbodycount=10001; ", end, false,
       ", line 3, key ballastbodycount: 10001 particles are more than the 10000 a ballast layer holds"},
      {"  ballastbodycount=1000000; ", end, false, ", line 3, key ballastbodycount: 1000000 particles are more than"},
      {"  ballastbodycount=1e30; ", end, false, ", line 3, key ballastbodycount: 1e30 particles are more than"},
      {"  ballastbodycount=inf; ", end, false, ", line 3, key ballastbodycount: the value inf is not a finite number"},
      {"  boxwidth=nan; ", end, false, ", line 3, key boxwidth: the value nan is not a finite number"},
      {"  boxwidth=0.4x; ", end, false, ", line 3, key boxwidth: the value 0.4x is not a finite number"},
      {"  color=-5; ", end, false, ", line 3, key color: the value -5 is no colour"},
      {"  boxwidht=0.3; ", end, false, ", line 3, key boxwidht: the key is not one of a ballast file"},
      {"  ballastbodycount 7; ", end, false, ", line 3: the statement \"ballastbodycount 7\" has no \"=\""},
      {"  ballastbodycount=7; ", "with geometry;\r\n  colour=5;\r\n" + end, false,
       ", line 5, key colour: the key is not one of a ballast file"},
      {"  ballastbodycount=7; ", "with mian;\r\nwith end;\r\n", false,
       ", line 4: the section \"with mian\" is not one of a ballast file"},
      {"  ballastbodycount=7; ", "with geometry;\r\n  polygon={ 0, 0, 0, 1, nan, 0, };\r\n" + end, false,
       ", line 5, key polygon: the value"},
      {"  ballastbodycount=7; ", "with xv;\r\n  xv={ 0, 1e999, };\r\n" + end, false,
       ", line 5, key xv: a number of the list is not finite"},
      {"  ballastbodycount=7; ", "with xv;\r\n  xv={ 0, 1,\r\n", false,
       ", line 5: the file ends before its last line \"with end;\" (it is cut)"},
      {"  ballastbodycount=7; ", "with bstat;\r\n  numofvertices={ 1e9, 1, };\r\n" + end, false,
       ", line 5, key numofvertices: "},
  };
  const std::string file =
      (std::filesystem::temp_directory_path() / ("zq-ballast-bound-" + std::to_string(::getpid()) + ".blt")).string();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Main + c.End);
    TSimBallast b(&Model);
    b.NewBallastBodyCount = 12;
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "blt\r\nwith main;\r\n" << c.Main << "\r\n" << c.End;
    TShownMessages shown;
    const bool read = b.LoadFromFile(file);
    if (c.Reads) {
      EXPECT_TRUE(read);
      EXPECT_TRUE(shown.Texts.empty()) << shown.Texts[0];
      EXPECT_EQ(b.NewBallastBodyCount, 10000);
      continue;
    }
    EXPECT_FALSE(read);
    ASSERT_EQ(shown.Texts.size(), 1u);
    EXPECT_NE(shown.Texts[0].find(file + c.Why), std::string::npos) << shown.Texts[0];
    EXPECT_NE(b.LoadRefusal.find(file + c.Why), std::string::npos) << b.LoadRefusal;
    if (c.Main.find("ballastbodycount=1") != std::string::npos) EXPECT_EQ(b.NewBallastBodyCount, 12);
  }
  std::filesystem::remove(file);
}

}  // namespace
