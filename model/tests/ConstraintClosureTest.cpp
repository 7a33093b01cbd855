// Closing kinematic loops at input time: a four-bar and the crank-slider
// sample are opened off their closed state and closed by the Newton
// solution with the crank's coordinate fixed; the closed positions are
// checked against closed forms (Freudenstein's equation, the slider's
// position), never against the solver's own output.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/object/BodyDragSearch.h"
#include "model/tests/FourBarModel.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ModelFileHelpers.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;
using numerics::TVector3;
using modeltests::kDeg;
using modeltests::TFourBar;
namespace fs = std::filesystem;

namespace {

class ConstraintClosure : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_closure_" + std::to_string(rd()));
    fs::create_directories(Root);
    OldFolder = base::ActiveModelFolder;
    OldName = base::ActiveModelName;
    OldHandler = platform::SetMessageHandler([](const platform::TMessageRequest& r) {
      platform::TMessageAnswer a;
      a.ModalResult = r.Buttons.Contains(platform::mbYes) ? platform::mrYes : platform::mrOk;
      return a;
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(OldHandler);
    base::ActiveModelFolder = OldFolder;
    base::ActiveModelName = OldName;
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  bool Open(TZQMBSObject& M, const fs::path& Dir) {
    if (!M.ReadFromFile(Dir.string())) return false;
    M.CalcSystemPosition(false, nullptr);
    return true;
  }
  // A model directory Name holding Text, opened.
  bool OpenText(TZQMBSObject& M, const std::string& Name, const std::string& Text) {
    filetests::Put(Root / Name / "input.dat", filetests::Crlf(Text));
    return Open(M, Root / Name);
  }
  TJoint* Joint(TZQMBSObject& M, const std::string& Name) {
    for (int32_t i = 0; i < M.JointList.Count(); ++i)
      if (M.JointList[i]->Name() == Name) return M.JointList[i];
    return nullptr;
  }
  TBody* Body(TZQMBSObject& M, const std::string& Name) { return M.GetBodyByName(Name); }
  // Fixes the coordinate of a joint (its first) for the next solutions.
  void Fix(TZQMBSObject& M, TJoint* J) {
    M.SetNCoordinates(M.GetNCoordinates());
    M.iFixArray[size_t(J->inpCoorIndex)] = 1;
  }
  void Unfix(TZQMBSObject& M, TJoint* J) { M.iFixArray[size_t(J->inpCoorIndex)] = 0; }

  std::string OldFolder, OldName;
  fs::path Root;
  platform::TMessageHandler OldHandler;
};

}  // namespace

TEST_F(ConstraintClosure, TheFourBarClosesWithTheCrankFixedAndKeepsFreudensteinsEquation) {
  const TFourBar fb;
  TZQMBSObject model;
  ASSERT_TRUE(OpenText(model, "FourBar", fb.Text(40 * kDeg, 10)));
  TJoint* crank = Joint(model, "CrankPivot");
  TJoint* rocker = Joint(model, "RockerPivot");
  ASSERT_TRUE(crank && rocker);
  TBody* coupler = Body(model, "Coupler");
  TBody* rockerBody = Body(model, "Rocker");
  ASSERT_TRUE(coupler && rockerBody);
  // The pin's two points: on the coupler at (b, 0, 0), on the rocker at
  // (c, 0, 0), in global axes from the bodies' placements.
  auto pinGap = [&] {
    const TVector3 p1 = coupler->Position + coupler->Orientation * TVector3(fb.b, 0, 0);
    const TVector3 p2 = rockerBody->Position + rockerBody->Orientation * TVector3(fb.c, 0, 0);
    return (p1 - p2).abs();
  };
  EXPECT_GT(pinGap(), 0.1) << "the model opens with the loop open";

  Fix(model, crank);
  ASSERT_TRUE(model.ComputeConstraints(true));
  EXPECT_EQ(model.ObjectNDOF, 1);
  EXPECT_LT(pinGap(), 1e-9);
  EXPECT_NEAR(crank->GetCoordinate(0), 40 * kDeg, 1e-15) << "the fixed crank never moves";
  EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);

  // Around the crank's full turn, each angle solved from the previous one.
  for (double deg : {70.0, 100.0, 130.0, 160.0, 190.0, 220.0, 250.0, 280.0, 310.0, 340.0, 370.0}) {
    SCOPED_TRACE(deg);
    crank->SetCoordinate(0, deg * kDeg);
    ASSERT_TRUE(model.ComputeConstraints(true));
    EXPECT_EQ(model.ObjectNDOF, 1);
    EXPECT_NEAR(crank->GetCoordinate(0), deg * kDeg, 1e-12);
    EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);
    EXPECT_LT(pinGap(), 1e-9);
    // The same branch as the closed form's assembly.
    double t3 = 0, t4 = 0;
    fb.Close(deg * kDeg, t3, t4);
    EXPECT_NEAR(std::remainder(rocker->GetCoordinate(0) - t4, 2 * M_PI), 0, 1e-9);
  }
}

// The crank-slider sample: crank r = 0.1 and rod l = 0.3 turning about y
// (the crank pin at (r cos t, 0, -r sin t)), the slider on the x axis
// through the crank's pivot (offset e = 0).
TEST_F(ConstraintClosure, TheCrankSliderSampleClosesOntoTheSlidersClosedForm) {
  const double r = 0.1, l = 0.3, e = 0.0;
  TZQMBSObject model;
  ASSERT_TRUE(Open(model, fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "CrankSliderModel"));
  TJoint* crank = Joint(model, "Crankshaft");
  TJoint* rod = Joint(model, "Crankpin");
  TJoint* guide = Joint(model, "Guide");
  ASSERT_TRUE(crank && rod && guide);
  auto slider = [&](double t) { return r * std::cos(t) + std::sqrt(l * l - std::pow(r * std::sin(t) - e, 2)); };
  // Opened 0.2 rad off its closed state.
  rod->SetCoordinate(0, rod->GetCoordinate(0) + 0.2);
  Fix(model, crank);
  ASSERT_TRUE(model.ComputeConstraints(true));
  EXPECT_EQ(model.ObjectNDOF, 1);
  EXPECT_NEAR(guide->GetCoordinate(0), slider(30 * kDeg), 1e-9);
  for (double deg : {0.0, 45.0, 90.0, 135.0, 180.0, 225.0, 270.0, 315.0, 359.0}) {
    SCOPED_TRACE(deg);
    crank->SetCoordinate(0, deg * kDeg);
    ASSERT_TRUE(model.ComputeConstraints(true));
    EXPECT_EQ(model.ObjectNDOF, 1);
    EXPECT_NEAR(guide->GetCoordinate(0), slider(deg * kDeg), 1e-9);
  }
}

// Without cut joints there is nothing to solve: true at once, every
// coordinate independent. A joint of fictitious kind to the External body
// needs a constraint but is not counted; it must not be filled either.
TEST_F(ConstraintClosure, EdgeCasesOfTheCountsAndTheFill) {
  const TFourBar fb;
  TZQMBSObject model;
  ASSERT_TRUE(OpenText(model, "FourBar", fb.Text(40 * kDeg, 10)));
  TJoint* crank = Joint(model, "CrankPivot");
  TJoint* rocker = Joint(model, "RockerPivot");
  TJoint* external = model.AddJoint("ToExternal");
  external->SetElementType(jtFictitious);
  external->SetBody1(Body(model, "Crank"));
  external->SetBody2(&External);
  model.CalcSystemPosition(false, nullptr);
  EXPECT_EQ(model.GetNConstraints(), 6) << "the pin's six rows only";
  Fix(model, crank);
  ASSERT_TRUE(model.ComputeConstraints(true));
  EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);

  // The open chain alone: no constraints.
  TZQMBSObject open;
  std::string text = fb.Text(40 * kDeg, 10);
  text.erase(text.find("with joint4"), text.find("with end") - text.find("with joint4"));
  ASSERT_TRUE(OpenText(open, "Open", text));
  const double before = Joint(open, "CouplerPin")->GetCoordinate(0);
  EXPECT_TRUE(open.ComputeConstraints(true));
  EXPECT_EQ(open.ObjectNDOF, 3);
  EXPECT_EQ(Joint(open, "CouplerPin")->GetCoordinate(0), before);
}

// Dragging the coupler's point keeps the loop closed after every step and
// brings the point nearer each target; a successful drag keeps its result
// (with or without a handler, which is called), one without a body or with
// an unreachable target restores every coordinate bit for bit.
TEST_F(ConstraintClosure, DraggingTheCouplerKeepsTheLoopClosed) {
  const TFourBar fb;
  TZQMBSObject model;
  ASSERT_TRUE(OpenText(model, "FourBar", fb.Text(40 * kDeg, 0)));
  TJoint* crank = Joint(model, "CrankPivot");
  TJoint* rocker = Joint(model, "RockerPivot");
  TBody* coupler = Body(model, "Coupler");
  ASSERT_TRUE(model.ComputeConstraints(true));
  auto coords = [&] {
    std::vector<double> v;
    for (int32_t i = 0; i < model.JointList.Count(); ++i) v.push_back(model.JointList[i]->GetCoordinate(0));
    return v;
  };
  // Without a body nothing moves.
  const std::vector<double> start = coords();
  EXPECT_FALSE(model.CalcNearestPosition(TVector3(1, 2, 0)));
  EXPECT_EQ(coords(), start);

  model.DragBody = coupler;
  model.DragStartPoint = TVector3(fb.b / 2, 0.5, 0);
  int calls = 0;
  model.OnDragCoordinatesCompute = [&](TObject*) { ++calls; };
  auto point = [&] { return coupler->Position + coupler->Orientation * model.DragStartPoint; };
  TVector3 p = point();
  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE(k);
    const TVector3 target = p + TVector3(-0.05, 0.04, 0);
    const double gap = (p - target).abs();
    ASSERT_TRUE(model.CalcNearestPosition(target));
    EXPECT_EQ(calls, k);
    model.CalcSystemPosition(false, nullptr);
    p = point();
    EXPECT_LT((p - target).abs(), gap);
    EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);
  }
  // Without a handler the result stays as well.
  model.OnDragCoordinatesCompute = nullptr;
  const std::vector<double> beforeDrag = coords();
  ASSERT_TRUE(model.CalcNearestPosition(p + TVector3(0.03, 0.03, 0)));
  EXPECT_NE(coords(), beforeDrag);
  EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);
  // A fixed crank never moves in a drag.
  Fix(model, crank);
  const double crankAngle = crank->GetCoordinate(0);
  model.CalcNearestPosition(p + TVector3(0.2, -0.1, 0));
  EXPECT_EQ(crank->GetCoordinate(0), crankAngle);
  EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);
  // A body no joint coordinate moves (the base): the drag fails and every
  // coordinate is back bit for bit.
  const std::vector<double> beforeFail = coords();
  model.DragBody = &Base0;
  EXPECT_FALSE(model.CalcNearestPosition(TVector3(5, 5, 0)));
  EXPECT_EQ(coords(), beforeFail);
  // Through the body, as a view drags it: its own start point is taken.
  Unfix(model, crank);
  model.DragBody = nullptr;
  TakeBodyDrag(model, coupler);
  coupler->SetDragStartPoint(TVector3(fb.b / 2, 0.5, 0));
  model.CalcSystemPosition(false, nullptr);
  p = coupler->Position + coupler->Orientation * coupler->DragStartPoint();
  const TVector3 target = p + TVector3(-0.05, 0.04, 0);
  ASSERT_TRUE(coupler->CalcNearestPosition(target, true));
  EXPECT_EQ(model.DragBody, coupler);
  model.CalcSystemPosition(false, nullptr);
  EXPECT_LT((coupler->Position + coupler->Orientation * coupler->DragStartPoint() - target).abs(), (p - target).abs());
  EXPECT_NEAR(fb.Freudenstein(crank->GetCoordinate(0), rocker->GetCoordinate(0)), 0, 1e-9);
}

// Each kind's rows are the derivatives of its residuals: every column of G
// equals the central difference of the residual vector B in that
// coordinate. Translation, rod, point and Euler-parameter rows hold on
// random configurations; the rotation rows of a generalized cut joint are
// the derivative where the joint is closed (E = I), which is where they are
// checked: off closure their sign keeps Newton away from the joint turned
// half a turn, whose skew part is zero too.
TEST_F(ConstraintClosure, EachKindsRowsAreTheDerivativesOfItsResiduals) {
  const TFourBar fb;
  // The four-bar's bodies and ground joints with another closing joint.
  auto withClosure = [&](const std::string& Closure) {
    std::string t = fb.Text(40 * kDeg, 10);
    const size_t from = t.find("with joint4;");
    return t.substr(0, from) + Closure + "with end;\n";
  };
  // The four-bar with the coupler pin about y and the rocker pivot about x:
  // out of the plane.
  auto spatial = [&] {
    std::string t = fb.Text(40 * kDeg, 10);
    for (const auto& [joint, axes] : {std::pair<std::string, std::string>{"CouplerPin", "e1y=1; e2y=1;"},
                                      std::pair<std::string, std::string>{"RockerPivot", "e1x=1; e2x=1;"}}) {
      const size_t at = t.find("e1z=1; e2z=1;", t.find("name=\"" + joint + "\""));
      t.replace(at, std::string("e1z=1; e2z=1;").size(), axes);
    }
    return t;
  };
  // A mate closing the spatial four-bar: side 1 on the coupler, side 2 on
  // the rocker, directions off every axis.
  auto mate = [&](const std::string& Type, const std::string& Kind1, const std::string& Kind2,
                  const std::string& Param) {
    std::string t = spatial();
    const size_t from = t.find("with joint4;");
    return t.substr(0, from) + "with joint4; name=\"Mate\"; type=matejoint; bd1=\"Coupler\"; bd2=\"Rocker\"; cut=true;\n" +
           "  with matejoint; matetype=" + Type + "; manifold1=" + Kind1 + "; manifold2=" + Kind2 + ";" +
           (Param.empty() ? "" : " mateparam=" + Param + ";") +
           "\n  ro1x=3; ro1y=0.2; ro2x=2.5; ro2z=-0.1; e1x=0.3; e1y=0.5; e1z=0.8; e2x=-0.6; e2y=0.2; e2z=0.7;\n" +
           "with end;\n";
  };
  struct TCase {
    std::string Name;
    std::string Text;
    bool Closed;  // checked on closed configurations (crank stepped at random)
    int Rows;     // the rows checked
    bool Mate;    // the rows counted are exactly Rows
  };
  std::vector<TCase> models = {
      {"Generalized", fb.Text(40 * kDeg, 10), false, 3, false},
      {"SpatialGeneralized", spatial(), false, 3, false},
      {"GeneralizedClosed", fb.Text(40 * kDeg, 10), true, 6, false},
      {"Rod", withClosure("with joint4; name=\"Link\"; type=rod; bd1=\"Coupler\"; bd2=\"Rocker\"; cut=true;\n"
                          "  with rod; length=0.5;\n    ro1x=3; ro2x=2.5;\n"),
       false, 1, false},
      {"FictitiousCut",
       withClosure("with joint4; name=\"Pin\"; type=fict; bd1=\"Coupler\"; bd2=\"Rocker\"; cut=true;\n"
                   "  with fict; fixed=xyz;\n    ro1x=3; ro2x=2.5;\n"),
       false, 3, false},
      {"ConstantVelocity",
       withClosure("with joint4; name=\"Shaft\"; type=convel; bd1=\"Coupler\"; bd2=\"Rocker\"; cut=true;\n"
                   "  with convel; ro1x=3; ro2x=2.5; e1z=1; e2z=1;\n"),
       false, 3, false},
  };
  // Every entity pair with the mate types it takes, and its row count.
  const struct {
    const char* Kind1;
    const char* Kind2;
    const char* Type;
    const char* Param;
    int Rows;
  } mates[] = {
      {"line", "line", "coincident", "", 4},   {"line", "line", "distance", "0.3", 3},
      {"line", "line", "parallel", "", 2},     {"line", "line", "angle", "30", 1},
      {"line", "point", "coincident", "", 2},  {"line", "point", "distance", "0.3", 1},
      {"plane", "point", "coincident", "", 1}, {"plane", "point", "distance", "0.3", 1},
      {"line", "plane", "coincident", "", 2},  {"line", "plane", "parallel", "", 1},
      {"line", "plane", "distance", "0.3", 2}, {"line", "plane", "angle", "30", 1},
      {"plane", "plane", "coincident", "", 3}, {"plane", "plane", "parallel", "", 2},
      {"plane", "plane", "distance", "0.3", 3}, {"plane", "plane", "angle", "30", 1},
      {"point", "point", "coincident", "", 3}, {"point", "point", "distance", "0.3", 1},
  };
  for (const auto& c : mates)
    models.push_back({std::string("Mate ") + c.Kind1 + " " + c.Kind2 + " " + c.Type, mate(c.Type, c.Kind1, c.Kind2, c.Param),
                      false, c.Rows, true});
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> angle(-M_PI, M_PI);
  for (const auto& m : models) {
    SCOPED_TRACE(m.Name);
    TZQMBSObject model;
    std::string folder = m.Name;
    for (char& ch : folder)
      if (ch == ' ') ch = '_';
    ASSERT_TRUE(OpenText(model, folder, m.Text));
    TJoint* crank = Joint(model, "CrankPivot");
    ASSERT_TRUE(crank);
    for (int round = 0; round < 5; ++round) {
      if (m.Closed) {
        Fix(model, crank);
        // A step of the crank the closure follows (a jump could land on
        // the other assembly or none).
        crank->SetCoordinate(0, crank->GetCoordinate(0) + 0.15 * angle(rng));
        ASSERT_TRUE(model.ComputeConstraints(true));
        Unfix(model, crank);
      }
      model.PrepareForConstraintComputations();
      const int32_t rows = model.fNConstraints, cols = int32_t(model.iXArray.size());
      if (m.Mate)
        ASSERT_EQ(rows, m.Rows);
      else
        ASSERT_GE(rows, m.Rows);
      auto residuals = [&] {
        model.InpComputeLocalKinematics();
        model.ComputeConstraintMatrices();
        std::vector<double> b(static_cast<size_t>(rows));
        for (int32_t r = 1; r <= rows; ++r) b[size_t(r - 1)] = model.BVector[r];
        return b;
      };
      if (!m.Closed)
        for (double& x : model.iXArray) x = angle(rng);
      const std::vector<double> b0 = residuals();
      if (m.Closed)
        for (double b : b0) ASSERT_LT(std::fabs(b), 1e-9);
      std::vector<std::vector<double>> G(static_cast<size_t>(rows), std::vector<double>(static_cast<size_t>(cols)));
      for (int32_t r = 1; r <= rows; ++r)
        for (int32_t c = 1; c <= cols; ++c) G[size_t(r - 1)][size_t(c - 1)] = model.GMatrix[r][c];
      const double h = 1e-6;
      for (int32_t c = 0; c < cols; ++c) {
        const double keep = model.iXArray[size_t(c)];
        model.iXArray[size_t(c)] = keep + h;
        const std::vector<double> plus = residuals();
        model.iXArray[size_t(c)] = keep - h;
        const std::vector<double> minus = residuals();
        model.iXArray[size_t(c)] = keep;
        for (int32_t r = 0; r < m.Rows; ++r) {
          const double fd = (plus[size_t(r)] - minus[size_t(r)]) / (2 * h);
          EXPECT_NEAR(G[size_t(r)][size_t(c)], fd, 1e-6 * std::max(1.0, std::fabs(fd)))
              << "round " << round << " row " << r + 1 << " column " << c + 1;
        }
      }
      model.ReleaseConstraintComputations(false);
    }
  }
}

// A gear pair closes as pitch circles rolling on each other: a pinion and a
// wheel on pivots d apart, the gear ratio r1 / r2 of the record (r1 + r2 =
// d); the pinion turned by a and held turns the wheel by -a r1 / r2.
TEST_F(ConstraintClosure, AGearPairTurnsTheWheelByTheRatioOfThePitchCircles) {
  const double ratio = 2.0;
  std::ostringstream s;
  s << "with main; version=90 ;\n  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0;\n"
    << "with body1; name=\"Pinion\"; ppjoint=0;\n  m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
    << "with body2; name=\"Wheel\"; ppjoint=0;\n  m=1; ixx=0.01; iyy=0.01; izz=0.01;\n"
    << "with joint1; name=\"PinionPivot\"; type=rotat; bd1=\"Base0\"; bd2=\"Pinion\";\n  with jnt1dof;\n"
    << "    ro1x=0; ro2x=0;\n  e1z=1; e2z=1;\n  x0=0;\n"
    << "with joint2; name=\"WheelPivot\"; type=rotat; bd1=\"Base0\"; bd2=\"Wheel\";\n  with jnt1dof;\n"
    << "    ro1x=0.3; ro2x=0;\n  e1z=1; e2z=1;\n  x0=0;\n"
    << "with sfrc1; name=\"Pair\"; type=gear; bd1=\"Pinion\"; bd2=\"Wheel\"; \n"
    << "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
    << "    e1x=0; e1y=0; e1z=1; e2x=0; e2y=0; e2z=1; \n"
    << "    gearratio=" << ratio << "; clearance=0; cstiff=1.0e6; cdiss=1.0e4; gearangle=20; frictionangle=3; \n"
    << "with end;\n";
  TZQMBSObject model;
  ASSERT_TRUE(OpenText(model, "Gears", s.str()));
  TJoint* pinion = Joint(model, "PinionPivot");
  TJoint* wheel = Joint(model, "WheelPivot");
  ASSERT_TRUE(pinion && wheel);
  EXPECT_EQ(model.GetNConstraints(), 1);
  Fix(model, pinion);
  for (double deg : {10.0, 20.0, -15.0}) {
    SCOPED_TRACE(deg);
    pinion->SetCoordinate(0, deg * kDeg);
    ASSERT_TRUE(model.ComputeConstraints(true));
    EXPECT_EQ(model.ObjectNDOF, 1);
    EXPECT_NEAR(pinion->GetCoordinate(0), deg * kDeg, 1e-12);
    EXPECT_NEAR(wheel->GetCoordinate(0), -deg * kDeg * ratio, 1e-9);
  }
}
