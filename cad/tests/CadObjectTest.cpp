// The CAD model object: bodies from parts with their inertia and pictures,
// joints from mates, and the CAD model file.

#include <gtest/gtest.h>

#include "base/ReadWriteElement.h"
#include "platform/rtl/Encoding.h"

#include <cmath>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <vector>

#include "cad/object/CadObject.h"
#include "cad/tests/CadObjectSupport.h"
#include "cad/tests/CadTestSupport.h"
#include "curves/Continuum.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/MateJoint.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::cad;
using model::TBody;
using model::TJoint;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class CadObject : public cadtest::TCadObjectFixture {};
using cadtest::Mate;
using cadtest::Part;
using cadtest::JointNamed;

// A frame fixed to the ground, an arm hinged on it, a slider on the arm, a
// loose pair joined to each other only, and a mate to a part that is not
// there.
std::string Mechanism() {
  return "$ Kinemorph CAD format file\nwith main;\n  scinertia=global;\n  documenttype=assembly;\n" +
         Part("Frame", "0,0,0, 1, 0,0,0,0,0,0", true) + Part("Arm", "2,0,0, 3, 0.1,0.2,0.3,0,0,0") +
         Part("Slider", "4,0,0, 0.5, 0,0,0,0,0,0") + Part("Loose1", "0,5,0, 1, 0,0,0,0,0,0") +
         Part("Loose2", "0,6,0, 1, 0,0,0,0,0,0") +
         cadtest::MechanismMates() +
         Mate("Ghost", "Frame", "Nowhere", "coincident", "plane", "plane", "0,0,0, 0,0,1, 0,0,0, 0,0,1") +
         "with end;\n";
}

struct TETRow {
  int Kind;
  TVector3 V;
};

// The kinds and axes (variable ETs) or vectors (constant ones) of a
// generalized joint's chain.
std::vector<TETRow> Chain(TJoint* J) {
  std::vector<TETRow> rows;
  auto* g = J->GeneralizedData();
  if (!g) return rows;
  for (int i = 0; i < g->ETList.Count(); ++i) {
    model::TET* et = g->ETList[i];
    TVector3 v = et->Axis();
    if (et->ETType() == model::etTC)
      for (int c = 1; c <= 3; ++c) v[c] = StrToFloatDef(et->Tc()->GetEVector(c), 0);
    rows.push_back({et->ETType(), v});
  }
  return rows;
}

void ExpectChain(TJoint* J, const std::vector<TETRow>& Expected) {
  const std::vector<TETRow> got = Chain(J);
  ASSERT_EQ(got.size(), Expected.size()) << J->Name();
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].Kind, Expected[i].Kind) << J->Name() << " ET " << i;
    EXPECT_NEAR((got[i].V - Expected[i].V).abs(), 0, 1e-12) << J->Name() << " ET " << i;
  }
}

TEST_F(CadObject, MechanismBecomesBodiesAndJoints) {
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(Mechanism(), true, false));
  ASSERT_EQ(m.BodyList.Count(), 5);
  const char* names[] = {"Frame", "Arm", "Slider", "Loose1", "Loose2"};
  const double masses[] = {1, 3, 0.5, 1, 1};
  for (int i = 0; i < 5; ++i) {
    TBody* b = m.BodyList[i];
    EXPECT_EQ(b->Name(), names[i]);
    ASSERT_EQ(b->Parts.size(), 1u);
    EXPECT_EQ(b->Parts[0], m.PartByName(names[i]));
    EXPECT_EQ(m.GetBodyForPartName(names[i]), b);
    EXPECT_NEAR(StrToFloatDef(b->MassBody(), -1), masses[i], 1e-12) << names[i];
  }
  EXPECT_EQ(m.BodyList[1]->IXBody(), "0.1");
  EXPECT_EQ(m.BodyList[1]->BodyData()->GetRCenter(1), "2");

  struct TRow {
    const char* Name;
    int Kind;     // element kind
    int CadType;  // CadJointType
    const char* Body1;
    const char* Body2;
  };
  const TRow rows[] = {
      {"jBase0->Frame", model::jtGeneral, 0, "Base0", "Frame"},
      {"jFrame->Arm", model::jtGeneral, 2, "Frame", "Arm"},
      {"jArm->Slider", model::jtGeneral, 1, "Arm", "Slider"},
      {"jLoose1->Loose2", model::jtGeneral, 3, "Loose1", "Loose2"},
      {"jLoose1", model::jtSixDof, 3, "Base0", "Loose1"},  // six free coordinates
  };
  ASSERT_EQ(m.JointList.Count(), 5);
  for (const TRow& r : rows) {
    TJoint* j = JointNamed(m, r.Name);
    ASSERT_NE(j, nullptr) << r.Name;
    EXPECT_EQ(j->GetElementType(), r.Kind) << r.Name;
    EXPECT_EQ(TZQCADObject::CadJointType(j), r.CadType) << r.Name;
    EXPECT_EQ(j->Body1()->Name(), r.Body1) << r.Name;
    EXPECT_EQ(j->Body2()->Name(), r.Body2) << r.Name;
  }
  // The hinge turns about the pin at its point.
  ExpectChain(JointNamed(m, "jFrame->Arm"),
              {{model::etTC, TVector3(0, 0, 1)}, {model::etRV, TVector3(0, 0, 1)}, {model::etTC, TVector3(0, 0, -1)}});
  // A face that holds the rod leaves the slide along the rod.
  ExpectChain(JointNamed(m, "jArm->Slider"),
              {{model::etTC, TVector3(3, 0, 0)}, {model::etTV, TVector3(1, 0, 0)}, {model::etTC, TVector3(-3, 0, 0)}});
  // A shaft along z alone: slide along and turn about z.
  ExpectChain(JointNamed(m, "jLoose1->Loose2"), {{model::etTC, TVector3(0, 5, 0)},
                                                 {model::etTV, TVector3(0, 0, 1)},
                                                 {model::etRV, TVector3(0, 0, 1)},
                                                 {model::etTC, TVector3(0, -5, 0)}});
  EXPECT_EQ(m.GetJointForMate(m.Mates[0]), JointNamed(m, "jFrame->Arm"));
  EXPECT_EQ(m.GetJointForMate(m.Mates[5]), nullptr);  // the ghost's part is missing
}

TEST_F(CadObject, TextWithoutPartsGivesAnEmptyModel) {
  TZQCADObject m;
  EXPECT_FALSE(m.ReadZQCadFile("$ Kinemorph CAD format file\nwith main;\n  scinertia=global;\nwith end;\n", true, false));
  EXPECT_EQ(m.BodyList.Count(), 0);
  EXPECT_EQ(m.JointList.Count(), 0);
  EXPECT_FALSE(m.ReadZQCadFile("/nonexistent/folder/none.zcf", false, false));
}

TEST_F(CadObject, KeepSizeBuildsNoBodies) {
  TZQCADObject m;
  EXPECT_TRUE(m.ReadZQCadFile(Mechanism(), true, true));
  EXPECT_EQ(m.BodyList.Count(), 0);
  EXPECT_EQ(m.Parts.Count(), 5);
}

// Inertia of a body of several parts about its centre: each part's own
// tensor moved by the parallel-axis theorem, J += m (|d|² I − d dᵀ).
TEST_F(CadObject, BodyOfSeveralPartsTakesTheParallelAxisTheorem) {
  struct TCase {
    double m1, m2;
    TVector3 c1, c2;
    double own1[6], own2[6];  // Ix, Iy, Iz, Ixy, Ixz, Iyz
  };
  const TCase cases[] = {
      {1, 1, TVector3(0, 0, 0), TVector3(2, 0, 0), {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
      {2, 0.5, TVector3(1, -1, 0.5), TVector3(-0.3, 2, 1), {0.4, 0.5, 0.6, 0.01, -0.02, 0.03}, {0.1, 0.2, 0.15, 0, 0.01, 0}},
  };
  for (const TCase& c : cases) {
    TZQCADObject m;
    TBody* body = m.AddBody("B");
    TPart* parts[2] = {new TPart(&m), new TPart(&m)};
    m.Parts.Add(parts[0]);
    m.Parts.Add(parts[1]);
    const double* own[2] = {c.own1, c.own2};
    const double mass[2] = {c.m1, c.m2};
    const TVector3 centre[2] = {c.c1, c.c2};
    for (int k = 0; k < 2; ++k) {
      TPart* p = parts[k];
      p->mass = mass[k];
      p->CenterOFMass = centre[k];
      p->Ix = own[k][0];
      p->Iy = own[k][1];
      p->Iz = own[k][2];
      p->Ixy = own[k][3];
      p->Ixz = own[k][4];
      p->Iyz = own[k][5];
      body->Parts.push_back(p);
    }
    m.ComputeBodyInertia(body);
    const double M = c.m1 + c.m2;
    const TVector3 cm = (c.c1 * c.m1 + c.c2 * c.m2) * (1 / M);
    double J[3][3] = {};
    for (int k = 0; k < 2; ++k) {
      const double o[3][3] = {{own[k][0], own[k][3], own[k][4]}, {own[k][3], own[k][1], own[k][5]},
                              {own[k][4], own[k][5], own[k][2]}};
      const TVector3 d = centre[k] - cm;
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) J[i][j] += o[i][j] + mass[k] * ((i == j ? d * d : 0) - d[i + 1] * d[j + 1]);
    }
    auto num = [](const std::string& s) { return StrToFloatDef(s, 1e300); };
    EXPECT_NEAR(num(body->MassBody()), M, 1e-12);
    for (int i = 1; i <= 3; ++i) EXPECT_NEAR(num(body->BodyData()->GetRCenter(i)), cm[i], 1e-7);
    EXPECT_NEAR(num(body->IXBody()), J[0][0], 1e-7 * (1 + std::fabs(J[0][0])));
    EXPECT_NEAR(num(body->IYBody()), J[1][1], 1e-7 * (1 + std::fabs(J[1][1])));
    EXPECT_NEAR(num(body->IZBody()), J[2][2], 1e-7 * (1 + std::fabs(J[2][2])));
    EXPECT_NEAR(num(body->IXYBody()), J[0][1], 1e-7 * (1 + std::fabs(J[0][1])));
    EXPECT_NEAR(num(body->IXZBody()), J[0][2], 1e-7 * (1 + std::fabs(J[0][2])));
    EXPECT_NEAR(num(body->IYZBody()), J[1][2], 1e-7 * (1 + std::fabs(J[1][2])));
  }
}

}  // namespace

namespace {

// The shipped samples converted from their exported text: each body with
// the mass of its solids (density × volume; a cylinder's mesh of 32 sides
// has 0.64 % less volume, so those masses are checked to 1 %), and each
// joint with its bodies and its freedom.
struct TSampleBody {
  const char* Name;
  double Mass;  // < 0: not checked (overlapping solids)
  double Tol;
};
struct TSampleJoint {
  const char* Name;
  int Kind;
  int CadType;
};
struct TSampleCase {
  const char* Path;
  std::vector<TSampleBody> Bodies;
  std::vector<TSampleJoint> Joints;
  int CutJoints;
};

const double Pi = 3.14159265358979323846;

std::vector<TSampleCase> SampleCases() {
  return {
      // A support fixed to the ground; the rod turns on its axle (an axle
      // along z and the faces across it).
      {"КОМПАС/Маятник/Маятник.a3d",
       {{"Опора", 7800 * (0.2 * 0.2 * 0.05 + Pi * 0.01 * 0.01 * 0.05), 0.01}, {"Стержень", 7800 * 0.04 * 0.52 * 0.02, 1e-9}},
       {{"jBase0->Опора", model::jtGeneral, 0}, {"jОпора->Стержень", model::jtGeneral, 2}},
       0},
      // Crank, rod and piston in a fixed block: four axles along y and z,
      // each of which leaves a slide and a turn; the loop is closed by one
      // cut joint.
      {"КОМПАС/Одноцилиндровый ДВС/коленвал СБ.a3d",
       {{"Блок", 2700 * 0.12 * 0.1 * 0.15, 1e-9},
        {"Коленвал", -1, 0},
        {"Шатун", 7800 * 0.02 * 0.01 * 0.15, 1e-9},
        {"Поршень", 2700 * Pi * 0.04 * 0.04 * 0.06, 0.01}},
       {{"jBase0->Блок", model::jtGeneral, 0},
        {"jБлок->Коленвал", model::jtGeneral, 3},
        {"jКоленвал->Шатун", model::jtGeneral, 3},
        {"jШатун->Поршень", model::jtGeneral, 3},
        {"jБлок->Поршень", model::jtGeneral, 3}},
       1},
      // The pendulum inside a sub-assembly, in millimetres, the face mate
      // before the axle: a face across the axle, then the axle, turn about
      // the axle.
      {"КОМПАС/Маятник_Ex/Маятник.a3d",
       {{"Маятник СБ.Опора", 7800 * (0.2 * 0.2 * 0.05 + Pi * 0.01 * 0.01 * 0.05), 0.01},
        {"Маятник СБ.Стержень", 7800 * 0.04 * 0.52 * 0.02, 1e-9}},
       {{"jBase0->Маятник СБ.Опора", model::jtGeneral, 0},
        {"jМаятник СБ.Опора->Маятник СБ.Стержень", model::jtGeneral, 2}},
       0},
      // The camshaft turns and slides along its axle (x); the valve slides
      // in its guide (an axle along z and parallel faces).
      {"КОМПАС/ДВС/Klapan.a3d",
       {{"Корпус", 2700 * 0.2 * 0.1 * 0.05, 1e-9},
        {"Распредвал", 7800 * Pi * 0.01 * 0.01 * 0.1, 0.01},
        {"Клапан", 7800 * Pi * (0.004 * 0.004 * 0.12 + 0.015 * 0.015 * 0.005), 0.01}},
       {{"jBase0->Корпус", model::jtGeneral, 0},
        {"jКорпус->Распредвал", model::jtGeneral, 3},
        {"jКорпус->Клапан", model::jtGeneral, 1}},
       0},
      // In centimetres: frame and support fixed; the motor on the support's
      // ball (two concentric spheres: a ball joint at their centre); the pad on
      // the frame and at a distance from its edge (faces z and x: slide
      // along y); the roller's tangency has no rule (a mate joint, cut), so
      // the roller and the ballast block hang on the base freely.
      {"КОМПАС/Мотор/Мотор.a3d",
       {{"Рама", 7800 * 1.0 * 0.6 * 0.05, 1e-9},
        {"Опора", 7800 * (Pi * 0.02 * 0.02 * 0.19 + 4.0 / 3 * Pi * 0.03 * 0.03 * 0.03), 0.01},
        {"Мотор", 5000 * 0.4 * 0.3 * 0.25, 1e-9},
        {"Подушка", 1200 * 0.1 * 0.1 * 0.05, 1e-9},
        {"Ролик", 7800 * Pi * 0.03 * 0.03 * 0.1, 0.01},
        {"Body6", 7800 * 0.1 * 0.6 * 0.1, 1e-9}},
       {{"jBase0->Рама", model::jtGeneral, 0},
        {"jBase0->Опора", model::jtGeneral, 0},
        {"jОпора->Мотор", model::jtGeneral, 3},
        {"jРама->Подушка", model::jtGeneral, 1},
        {"Mate1", model::jtMate, 0},
        {"jРолик", model::jtSixDof, 3},
        {"jBody6", model::jtSixDof, 3}},
       1},
      // In millimetres: the housing fixed, both shafts on axles along y,
      // each bolt on its nut's axle along z (the pattern's copies too); the
      // cover, the plug, the bearings and each bolt with its nut hang on the
      // base freely.
      {"КОМПАС/Редуктор/Reducer.a3d",
       {{"Корпус СБ.Корпус", 7200 * 0.24 * 0.12 * 0.01, 1e-9},
        {"Корпус СБ.Крышка СБ.Крышка", 7200 * 0.24 * 0.12 * 0.008, 1e-9},
        {"Корпус СБ.Крышка СБ.Пробка", 7800 * Pi * 0.008 * 0.008 * 0.01, 0.01},
        {"Вал1", -1, 0},
        {"Вал2", -1, 0},
        {"Подшипник1", 7800 * Pi * 0.02 * 0.02 * 0.01, 0.01},
        {"Подшипник2", 7800 * Pi * 0.02 * 0.02 * 0.01, 0.01},
        {"Болт", 7800 * Pi * 0.004 * 0.004 * 0.03, 0.01},
        {"Гайка", 7800 * 0.012 * 0.012 * 0.006, 1e-9},
        {"Массив болтов.Болт:1", 7800 * Pi * 0.004 * 0.004 * 0.03, 0.01},
        {"Массив болтов.Гайка:1", 7800 * 0.012 * 0.012 * 0.006, 1e-9},
        {"Массив болтов.Болт:2", 7800 * Pi * 0.004 * 0.004 * 0.03, 0.01},
        {"Массив болтов.Гайка:2", 7800 * 0.012 * 0.012 * 0.006, 1e-9},
        {"Массив болтов.Болт:3", 7800 * Pi * 0.004 * 0.004 * 0.03, 0.01},
        {"Массив болтов.Гайка:3", 7800 * 0.012 * 0.012 * 0.006, 1e-9}},
       {{"jBase0->Корпус СБ.Корпус", model::jtGeneral, 0},
        {"jКорпус СБ.Корпус->Вал1", model::jtGeneral, 3},
        {"jКорпус СБ.Корпус->Вал2", model::jtGeneral, 3},
        {"jБолт->Гайка", model::jtGeneral, 3},
        {"jМассив болтов.Болт:1->Массив болтов.Гайка:1", model::jtGeneral, 3},
        {"jМассив болтов.Болт:2->Массив болтов.Гайка:2", model::jtGeneral, 3},
        {"jМассив болтов.Болт:3->Массив болтов.Гайка:3", model::jtGeneral, 3},
        {"jКорпус СБ.Крышка СБ.Крышка", model::jtSixDof, 3},
        {"jКорпус СБ.Крышка СБ.Пробка", model::jtSixDof, 3},
        {"jПодшипник1", model::jtSixDof, 3},
        {"jПодшипник2", model::jtSixDof, 3},
        {"jБолт", model::jtSixDof, 3},
        {"jМассив болтов.Болт:1", model::jtSixDof, 3},
        {"jМассив болтов.Болт:2", model::jtSixDof, 3},
        {"jМассив болтов.Болт:3", model::jtSixDof, 3}},
       0},
  };
}

TEST_F(CadObject, SamplesConvertFromTheirExportedText) {
  for (const TSampleCase& c : SampleCases()) {
    cadtest::TExported e(c.Path);
    ASSERT_EQ(e.Err, 0) << c.Path;
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(e.Text, true, false)) << c.Path;
    ASSERT_EQ(m.BodyList.Count(), int(c.Bodies.size())) << c.Path;
    for (size_t i = 0; i < c.Bodies.size(); ++i) {
      TBody* b = m.BodyList[int(i)];
      EXPECT_EQ(b->Name(), c.Bodies[i].Name) << c.Path;
      ASSERT_EQ(b->Parts.size(), 1u);
      if (c.Bodies[i].Mass >= 0) {
        EXPECT_NEAR(StrToFloatDef(b->MassBody(), -1), c.Bodies[i].Mass, c.Bodies[i].Tol * c.Bodies[i].Mass + 1e-6)
            << c.Bodies[i].Name;
      }
      // Each body shows its part's picture through a reference element:
      // the mesh of its part's file, named after the file's first part.
      auto* go = dynamic_cast<graphics::TGraphicObject*>(b->BodyImage());
      ASSERT_NE(go, nullptr) << b->Name();
      EXPECT_EQ(go->Name(), "go" + b->Name());
      ASSERT_EQ(go->GECount(), 1);
      const int ref = std::get<graphics::IGORec>(go->GetGE(0)->inpelem).Index;
      ASSERT_GE(ref, 0);
      const std::string file = LowerCase(static_cast<TPart*>(b->Parts[0])->FileName);
      std::string firstOfFile;
      for (int k = 0; k < m.Parts.Count() && firstOfFile.empty(); ++k)
        if (LowerCase(m.Parts[k]->FileName) == file) firstOfFile = m.Parts[k]->Name();
      EXPECT_EQ(m.GOList[ref]->Name(), firstOfFile) << b->Name();
    }
    ASSERT_EQ(m.JointList.Count(), int(c.Joints.size())) << c.Path;
    int cut = 0;
    for (const TSampleJoint& r : c.Joints) {
      TJoint* j = JointNamed(m, r.Name);
      ASSERT_NE(j, nullptr) << r.Name;
      // A free joint to the base hangs a group the tree did not reach.
      if (r.Kind == model::jtSixDof) {
        EXPECT_EQ(j->Body1(), model::Base0Body) << r.Name;
      }
      EXPECT_EQ(j->GetElementType(), r.Kind) << r.Name;
      EXPECT_EQ(TZQCADObject::CadJointType(j), r.CadType) << r.Name;
      if (j->CutJoint()) ++cut;
    }
    EXPECT_EQ(cut, c.CutJoints) << c.Path;
  }
}

// The motor sample's ball support (two concentric spheres of 3 cm about
// (0, 0, 22) cm) is a ball joint at the spheres' centre.
TEST_F(CadObject, TheMotorSamplesBallSupportIsABallJoint) {
  cadtest::TExported e("КОМПАС/Мотор/Мотор.a3d");
  ASSERT_EQ(e.Err, 0);
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(e.Text, true, false));
  TJoint* j = JointNamed(m, "jОпора->Мотор");
  ASSERT_NE(j, nullptr);
  using V = TVector3;
  ExpectChain(j, {{model::etTC, V(0, 0, 0.22)},
                  {model::etRV, V(1, 0, 0)},
                  {model::etRV, V(0, 1, 0)},
                  {model::etRV, V(0, 0, 1)},
                  {model::etTC, V(0, 0, -0.22)}});
}

// The valve sample's cam sketch, an ellipse of semi-axes 30 and 20 mm in
// the camshaft's own x-y plane (its x along global y, its y along global
// z), becomes a cam on the camshaft: the plane's normal x, so no turn into
// the cam plane, and the profile on the ellipse. The gearbox's gear sketches
// stay CAD gears of their shafts and make no force elements.
TEST_F(CadObject, TheValveSamplesCamAndTheGearboxsGears) {
  cadtest::TExported valve("КОМПАС/ДВС/Klapan.a3d");
  ASSERT_EQ(valve.Err, 0);
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(valve.Text, true, false));
  ASSERT_EQ(m.SFrcList.Count(), 1);
  model::TSpecialFrc* f = m.SFrcList[0];
  EXPECT_EQ(f->Name(), "Cam");
  EXPECT_EQ(f->SFrcType(), model::sfrcCam);
  EXPECT_EQ(f->Body1(), m.GetBodyForPartName("Распредвал"));
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(StrToFloatDef(f->GetAttachmentPoint(1, c), 1), 0, 1e-12);
  auto* cam = dynamic_cast<model::TCamForce*>(f->SFrcData());
  ASSERT_NE(cam, nullptr);
  EXPECT_FALSE(cam->CamProfileFromBodyGo);
  EXPECT_NEAR((cam->Normal[1] - TVector3(1, 0, 0)).abs(), 0, 1e-12);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) EXPECT_NEAR(cam->A01Cam._[i][j], i == j ? 1 : 0, 1e-12);
  const curves::TCustomContinuum& profile = *cam->CamProfile;
  EXPECT_TRUE(profile.Closed());
  ASSERT_GE(profile.Count(), 8);
  for (int i = 0; i < profile.Count(); ++i) {
    const double u = profile.GetItem(i)->X() / 0.03, v = profile.GetItem(i)->Y() / 0.02;
    EXPECT_NEAR(u * u + v * v, 1, 1e-6) << i;
  }
  EXPECT_EQ(profile.GetItem(0)->X(), profile.GetItem(profile.Count() - 1)->X());
  EXPECT_EQ(profile.GetItem(0)->Y(), profile.GetItem(profile.Count() - 1)->Y());

  cadtest::TExported gearbox("КОМПАС/Редуктор/Reducer.a3d");
  ASSERT_EQ(gearbox.Err, 0);
  TZQCADObject g;
  ASSERT_TRUE(g.ReadZQCadFile(gearbox.Text, true, false));
  EXPECT_EQ(g.SFrcList.Count(), 0);
  ASSERT_EQ(g.Gears.Count(), 2);
  const char* shafts[] = {"Вал1", "Вал2"};
  const int teeth[] = {20, 40};
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(g.Gears[i]->GearTeeth(), teeth[i]);
    TBody* shaft = g.GetBodyForPartName(g.Gears[i]->SketchPartName());
    ASSERT_NE(shaft, nullptr);
    EXPECT_EQ(shaft->Name(), shafts[i]);
  }
}

}  // namespace

namespace {

std::string LastLine(const std::string& Text) {
  const std::vector<std::string> l = cadtest::Lines(Text);
  for (auto it = l.rbegin(); it != l.rend(); ++it)
    if (!Trim(*it).empty()) return *it;
  return "";
}

// A converted sample saved as a CAD model file and opened again through the
// model's string reader: the bodies with their parts, the assembly tree, the
// run settings, the initial state and the pictures come back, and the file
// written again is the same.
TEST_F(CadObject, CadModelFileReadsBackThroughTheStringReader) {
  for (const char* path : {"КОМПАС/Маятник/Маятник.a3d", "КОМПАС/Маятник_Ex/Маятник.a3d", "КОМПАС/ДВС/Klapan.a3d",
                           "КОМПАС/Одноцилиндровый ДВС/коленвал СБ.a3d", "КОМПАС/Мотор/Мотор.a3d",
                           "КОМПАС/Редуктор/Reducer.a3d"}) {
    cadtest::TExported e(path);
    ASSERT_EQ(e.Err, 0);
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(e.Text, true, false));
    m.cTSimulation = 2.5;
    m.cTInterval = 0.005;
    m.cIntError = 1e-8;
    m.XInitial = {0.25, -1.5};
    m.VInitial = {3, 0.125};
    const std::string dir = ::testing::TempDir() + "zq_cad_model_" + std::to_string(::getpid()) + "/Model";
    ASSERT_TRUE(ForceDirectories(dir));
    const std::string file = dir + "/input.zqd";
    ASSERT_TRUE(m.SaveAsCad(file));
    const std::string text = ReadFileBytes(file);
    EXPECT_NE(LastLine(text), "with end;");
    EXPECT_NE(text.find("with integr;"), std::string::npos);
    EXPECT_EQ(text.find("wleft"), std::string::npos);
    EXPECT_EQ(text.find("with mate;"), std::string::npos);
    EXPECT_EQ(text.find("fixed="), std::string::npos);
    // The initial state's own lines follow the velocities.
    TStringList withOwn;
    m.fonSaveInitial = [](TStringList& Lines) { Lines.Add("$ own"); };
    m.SaveAsCadLines(withOwn);
    m.fonSaveInitial = nullptr;
    ASSERT_GE(withOwn.Count(), 2);
    EXPECT_EQ(withOwn[withOwn.Count() - 1], "$ own");
    EXPECT_EQ(withOwn[withOwn.Count() - 2], "  };");

    // The file is in the model text's encoding: its names come back decoded.
    TZQCADObject back;
    ASSERT_TRUE(back.ReadFromString(DecodeText(text))) << path;
    ASSERT_EQ(back.BodyList.Count(), m.BodyList.Count());
    for (int i = 0; i < m.BodyList.Count(); ++i) {
      TBody* b = back.BodyList[i];
      EXPECT_EQ(b->Name(), m.BodyList[i]->Name());
      ASSERT_EQ(b->Parts.size(), m.BodyList[i]->Parts.size());
      for (size_t k = 0; k < b->Parts.size(); ++k) EXPECT_EQ(b->Parts[k]->Name(), m.BodyList[i]->Parts[k]->Name());
      EXPECT_EQ(b->MassBody(), m.BodyList[i]->MassBody());
      // The picture with its mesh: the reference element and the mesh it
      // points at.
      auto* go = dynamic_cast<graphics::TGraphicObject*>(b->BodyImage());
      ASSERT_NE(go, nullptr) << b->Name();
      ASSERT_EQ(go->GECount(), 1);
      const int ref = std::get<graphics::IGORec>(go->GetGE(0)->inpelem).Index;
      ASSERT_GE(ref, 0);
      auto* mesh = dynamic_cast<graphics::TGraphicObject*>(back.GOList[ref]);
      ASSERT_NE(mesh, nullptr);
      ASSERT_GT(mesh->GECount(), 0);
      const auto* asc = std::get_if<graphics::IASCRec>(&mesh->GetGE(0)->inpelem);
      ASSERT_NE(asc, nullptr) << b->Name();
      EXPECT_FALSE(asc->VertexArray.empty()) << b->Name();
    }
    EXPECT_EQ(back.Parts.Count(), m.Parts.Count());
    EXPECT_EQ(back.Assembly->Count(), m.Assembly->Count());
    EXPECT_EQ(back.Gears.Count(), m.Gears.Count());
    EXPECT_EQ(back.cTSimulation, 2.5);
    EXPECT_EQ(back.cTInterval, 0.005);
    EXPECT_EQ(back.cIntError, 1e-8);
    EXPECT_EQ(back.XInitial, m.XInitial);
    EXPECT_EQ(back.VInitial, m.VInitial);
    // Written again, the file is the same.
    TStringList again;
    back.SaveAsCadLines(again);
    EXPECT_EQ(base::ModelTextBytes(again), text) << path;
  }
}

// The CAD model file is replaced whole or not at all, as the editor's Save
// and the host's command 2 write it: a save that fails on a full disk (a
// file-size limit on a child process standing in for it) keeps the old file
// and says so; one that succeeds leaves the new file with the old file's
// permissions, and neither leaves anything of itself in the folder, also
// for a file name without a folder.
TEST_F(CadObject, ACadModelFileSaveReplacesTheFileWholeOrNotAtAll) {
  cadtest::TExported e("КОМПАС/Маятник/Маятник.a3d");
  ASSERT_EQ(e.Err, 0);
  TZQCADObject m;
  ASSERT_TRUE(m.ReadZQCadFile(e.Text, true, false));
  const std::string dir = ::testing::TempDir() + "zq_cad_save_" + std::to_string(::getpid());
  ASSERT_TRUE(ForceDirectories(dir));
  const std::string file = dir + "/Маятник.zqd";
  m.cTSimulation = 1;
  ASSERT_TRUE(m.SaveAsCad(file));
  const std::string old = ReadFileBytes(file);
  ASSERT_EQ(::chmod(file.c_str(), 0600), 0);
  WriteFileBytes(dir + "/notes.txt", "kept");
  auto names = [&] {
    std::vector<std::string> list;
    for (const auto& f : std::filesystem::directory_iterator(dir)) list.push_back(f.path().filename().string());
    std::sort(list.begin(), list.end());
    return list;
  };
  const std::vector<std::string> before = {"notes.txt", "Маятник.zqd"};
  ASSERT_EQ(names(), before);

  // The disk fills halfway through the new file.
  m.cTSimulation = 2;
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{old.size() / 2, old.size() / 2};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(5);
    ::_exit(m.SaveAsCad(file) ? 10 : 0);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "10: the save answered true";
  const std::string kept = ReadFileBytes(file);
  EXPECT_TRUE(kept == old) << "the old file of " << old.size() << " bytes is now " << kept.size() << " bytes";
  EXPECT_EQ(names(), before);

  // With room, the new file replaces the old one.
  ASSERT_TRUE(m.SaveAsCad(file));
  const std::string now = ReadFileBytes(file);
  EXPECT_NE(now, old);
  EXPECT_NE(now.find("  tout    = 2;"), std::string::npos);
  EXPECT_TRUE(now == m.CadFileBytes());
  struct stat st;
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(names(), before);

  // A file name without a folder is a file of the current folder.
  const std::string cwd = std::filesystem::current_path().string();
  std::filesystem::current_path(dir);
  const bool saved = m.SaveAsCad("Копия.zqd");
  std::filesystem::current_path(cwd);
  EXPECT_TRUE(saved);
  EXPECT_TRUE(ReadFileBytes(dir + "/Копия.zqd") == now);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Two parts, A and B, and the mates between them.
std::string TwoParts(const std::string& Mates) {
  return "with main;\n  scinertia=global;\n" + Part("A", "0,0,0, 1, 0,0,0,0,0,0") + Part("B", "1,0,0, 1, 0,0,0,0,0,0") +
         Mates + "with end;\n";
}

TEST_F(CadObject, MateRulesFromTheirEdgeCases) {
  using V = TVector3;
  struct TCase {
    const char* What;
    std::string Mates;
    std::vector<TETRow> Chain;
  };
  const TCase cases[] = {
      {"two concentric spheres: a ball joint at their centre",
       Mate("s", "A", "B", "concentric", "sphere", "sphere", "1,2,3, 0,0,1, 1,2,3, 0,0,1"),
       {{model::etTC, V(1, 2, 3)},
        {model::etRV, V(1, 0, 0)},
        {model::etRV, V(0, 1, 0)},
        {model::etRV, V(0, 0, 1)},
        {model::etTC, V(-1, -2, -3)}}},
      {"concentric off the axes: cylindrical",
       Mate("c", "A", "B", "concentric", "cylinder", "cylinder", "1,2,3, 1,1,0, 1,2,3, 1,1,0"),
       {{model::etTC, V(1, 2, 3)},
        {model::etRV, V(1, 1, 0) * (1 / std::sqrt(2.0))},
        {model::etTV, V(1, 1, 0) * (1 / std::sqrt(2.0))},
        {model::etTC, V(-1, -2, -3)}}},
      {"faces z and x: slide along y",
       Mate("p", "A", "B", "coincident", "plane", "plane", "0,0,0, 0,0,1, 0,0,0, 0,0,1") +
           Mate("q", "A", "B", "coincident", "plane", "plane", "2,0,0, 1,0,0, 2,0,0, 1,0,0"),
       {{model::etTC, V(2, 0, 0)}, {model::etTV, V(0, 1, 0)}, {model::etTC, V(-2, 0, 0)}}},
      {"face then an axis in it: slide along the axis",
       Mate("p", "A", "B", "coincident", "plane", "plane", "0,0,0, 0,0,1, 0,0,0, 0,0,1") +
           Mate("c", "A", "B", "concentric", "cylinder", "cylinder", "0,1,0, 1,0,0, 0,1,0, 1,0,0"),
       {{model::etTC, V(0, 1, 0)}, {model::etTV, V(1, 0, 0)}, {model::etTC, V(0, -1, 0)}}},
      {"axis then a face across it: turn about the axis",
       Mate("c", "A", "B", "concentric", "cylinder", "cylinder", "0,1,0, 0,0,1, 0,1,0, 0,0,1") +
           Mate("p", "A", "B", "coincident", "plane", "plane", "0,0,0, 0,0,1, 0,0,0, 0,0,1"),
       {{model::etTC, V(0, 1, 0)}, {model::etRV, V(0, 0, 1)}, {model::etTC, V(0, -1, 0)}}},
      {"flush, normal x: u = -z, w = -y",
       "with mate;\n  name=\"f\";\n  part1=\"A\";\n  part2=\"B\";\n  matetype=flush;\n  entitytype1=plane;\n"
       "  entitytype2=plane;\n  entitydata=0,0,0, 1,0,0, 0,0,0, 1,0,0;\n",
       {{model::etTC, V(0, 0, 0)}, {model::etTV, V(0, 0, -1)}, {model::etTV, V(0, -1, 0)}, {model::etTC, V(0, 0, 0)}}},
      {"flush, normal z: u = -y, w = -x",
       "with mate;\n  name=\"f\";\n  part1=\"A\";\n  part2=\"B\";\n  matetype=flush;\n  entitytype1=plane;\n"
       "  entitytype2=plane;\n  entitydata=0,0,0, 0,0,1, 0,0,0, 0,0,1;\n",
       {{model::etTC, V(0, 0, 0)}, {model::etTV, V(0, -1, 0)}, {model::etTV, V(-1, 0, 0)}, {model::etTC, V(0, 0, 0)}}},
  };
  for (const TCase& c : cases) {
    TZQCADObject m;
    ASSERT_TRUE(m.ReadZQCadFile(TwoParts(c.Mates), true, false)) << c.What;
    TJoint* j = JointNamed(m, "jA->B");
    ASSERT_NE(j, nullptr) << c.What;
    SCOPED_TRACE(c.What);
    ExpectChain(j, c.Chain);
  }
}

TEST_F(CadObject, UnknownGroupsBecomeMateJointsNumberedAcrossThePass) {
  TZQCADObject m;
  const std::string three = Mate("a", "A", "B", "concentric", "cylinder", "cylinder", "0,0,0, 0,0,1, 0,0,0, 0,0,1") +
                            Mate("b", "B", "A", "parallel", "plane", "plane", "0,0,0, 1,0,0, 0,0,0, 1,0,0") +
                            Mate("c", "A", "B", "tangent", "plane", "sphere", "0,0,0, 0,0,1, 0,0,5, 0,0,1, 0,0,5,0") +
                            "  align=against;\n";
  ASSERT_TRUE(m.ReadZQCadFile(TwoParts(three), true, false));
  EXPECT_EQ(JointNamed(m, "jA->B"), nullptr);
  const char* mates[] = {"a", "b", "c"};
  for (int i = 0; i < 3; ++i) {
    TJoint* j = JointNamed(m, "Mate" + std::to_string(i + 1));
    ASSERT_NE(j, nullptr) << i;
    EXPECT_EQ(j->GetElementType(), model::jtMate);
    EXPECT_EQ(static_cast<TMate*>(j->Mates[0])->Name, mates[i]);
    // The mate written from B to A joins its joint the other way round.
    EXPECT_EQ(j->Body1()->Name(), i == 1 ? "B" : "A");
  }
  // A tangent plane on a sphere of radius 5, against: a distance of -5.
  auto* data = dynamic_cast<model::TMateJoint*>(JointNamed(m, "Mate3")->JointData());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->MateType(), model::mtDistance);
  EXPECT_EQ(data->MateParam(), "-5");
}

}  // namespace
