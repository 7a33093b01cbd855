// Spring-dampers, bushings, fields and single-component forces of a dataset
// as force elements of the model.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "graphics/SpringPictures.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/CurveData.h"
#include "model/elements/ModelVariables.h"
#include "model/elements/SpaceCurve.h"
#include "model/elements/TimeFunctions.h"
#include "model/forces/ContactOther.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/forces/ForceElements.h"
#include "model/forces/ForceLaws.h"
#include "model/forces/SpecialForce.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsTranslate.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::adams {
namespace {

class AdamsForces : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override { base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"); }
  // Two parts (1 the ground) with markers 2, 4, 6, 8, 10 on part 1 and 3, 5,
  // 7, 9, 11 on part 2, then Statements, in the units Units.
  void Read(const std::string& Units, const std::string& Statements) {
    TAdamsFunctionGuard guard;
    C.Start();
    C.NewModel();
    std::string text = "ADAMS/View model name: forces\nUNITS/" + Units + "\nPART/1, GROUND\n";
    for (int m = 2; m <= 10; m += 2) text += "MARKER/" + std::to_string(m) + ", PART = 1, QP = 0, 0, 0.5\n";
    text += "PART/2, MASS = 1, CM = 3, IP = 1, 1, 1\n";
    for (int m = 3; m <= 11; m += 2) text += "MARKER/" + std::to_string(m) + ", PART = 2, QP = 1, 0, 0\n";
    C.SetLines(text + Statements + "\nEND\n");
    C.Log = [this](const std::string& L) { Log.push_back(L); };
    C.ReadDataset();
  }
  static double Num(const std::string& S) { return StrToFloat(S); }
  model::TBFrcLinear* Linear(int Index) {
    return dynamic_cast<model::TBFrcLinear*>(C.ZQObject->BFrcList[Index]->BFrcData());
  }
  model::TBushingForce* Bushing(int Index) {
    return dynamic_cast<model::TBushingForce*>(C.ZQObject->SFrcList[Index]->SFrcData());
  }
  TAdamsModelConversion C;
  std::vector<std::string> Log;
};

constexpr const char* kNmmS = ",FORCE=NEWTON,MASS=KILOGRAM,LENGTH=MILLIMETER,TIME=SECOND";
constexpr const char* kSI = ",FORCE=NEWTON,MASS=KILOGRAM,LENGTH=METER,TIME=SECOND";

TEST_F(AdamsForces, TranslationalSpringDamperScalesItsParameters) {
  struct TCase {
    const char* Arguments;
    const char* K;  // the cStiff text
    double C, X0, F0;
  };
  // newton, millimetre, second: force 1, length 0.001, time 1.
  const TCase cases[] = {
      {"K = 10, C = 0.1, LENGTH = 300, FORCE = 5", "10000", 100, 0.3, 5},
      {"K = K_SPRING, C = 0.1, LENGTH = 300, FORCE = 5", "k_spring*1000", 100, 0.3, 5},
  };
  for (const TCase& c : cases) {
    Read(kNmmS, std::string("SPRINGDAMPER/1, TRANSLATIONAL, I = 2, J = 3, ") + c.Arguments);
    ASSERT_EQ(C.ZQObject->BFrcList.Count(), 1) << c.Arguments;
    EXPECT_EQ(C.ZQObject->SFrcList.Count(), 0);
    model::TBFrc* f = C.ZQObject->BFrcList[0];
    EXPECT_EQ(f->BipolarForce->ForceType(), model::sftLinear);
    model::TBFrcLinear* l = Linear(0);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->cStiff, c.K);
    EXPECT_NEAR(Num(l->cDiss), c.C, 1e-12);
    EXPECT_NEAR(Num(l->x0), c.X0, 1e-15);
    EXPECT_NEAR(Num(l->F0), c.F0, 1e-15);
    // I = 2 on the ground is side 1, J = 3 on part 2 side 2, at the markers.
    ASSERT_NE(f->Body1(), nullptr);
    ASSERT_NE(f->Body2(), nullptr);
    EXPECT_EQ(f->Body1()->Name(), C.Marker(2)->Parent()->Name());
    EXPECT_EQ(f->Body2()->Name(), C.Marker(3)->Parent()->Name());
  }
}

TEST_F(AdamsForces, RotationalSpringDamperIsALinearScalarTorque) {
  // Degrees as the angle unit: the factor pi/180 divides the torsional
  // stiffness; newton and metre make the torque factor 1. The torque turns
  // the I marker about the J marker's z axis by the whole angle: the J
  // marker is its first position, the I marker its second.
  const double deg = M_PI / 180;
  struct TCase {
    const char* Angle;
    double Offset;
  };
  const TCase cases[] = {{"10", 10 * deg}, {"10D", 10 * deg}};
  for (const TCase& c : cases) {
    Read(std::string(kSI) + ",ANGLE=DEGREES",
         std::string("SPRINGDAMPER/2, ROTATIONAL, I = 4, J = 5, KT = 2, CT = 0.5, TORQUE = 3, ANGLE = ") + c.Angle);
    EXPECT_EQ(C.ZQObject->BFrcList.Count(), 0);
    EXPECT_EQ(C.ZQObject->SFrcList.Count(), 0);
    ASSERT_EQ(C.ZQObject->STrqList.Count(), 1);
    model::TSTrq* t = C.ZQObject->STrqList[0];
    EXPECT_EQ(t->BipolarForce->ForceType(), model::sftLinear);
    auto* l = dynamic_cast<model::TBFrcLinear*>(t->BFrcData());
    ASSERT_NE(l, nullptr);
    EXPECT_NEAR(Num(l->cStiff), 2 / deg, 1e-9);
    EXPECT_NEAR(Num(l->cDiss), 0.5 / deg, 1e-9);
    EXPECT_NEAR(Num(l->F0), 3, 1e-15);
    EXPECT_NEAR(Num(l->x0), c.Offset, 1e-14) << c.Angle;
    EXPECT_EQ(l->x0, "0.174532925199433") << c.Angle;
    EXPECT_EQ(t->Body1()->Name(), C.Marker(5)->Parent()->Name());
    EXPECT_EQ(t->Body2()->Name(), C.Marker(4)->Parent()->Name());
    EXPECT_EQ(t->Position[1]->ro1[1], "1");
    EXPECT_EQ(t->Position[2]->ro1[3], "0.5");
    EXPECT_TRUE(C.Refused.empty()) << C.Refused[0];
  }
  // In a dataset in radians "10D" is still ten degrees.
  Read(kSI, "SPRINGDAMPER/2, ROTATIONAL, I = 4, J = 5, KT = 2, ANGLE = 10D");
  auto* l = dynamic_cast<model::TBFrcLinear*>(C.ZQObject->STrqList[0]->BFrcData());
  EXPECT_NEAR(Num(l->x0), 10 * deg, 1e-14);
  EXPECT_NEAR(Num(l->cStiff), 2, 1e-15);
}

TEST_F(AdamsForces, BushingTakesListsOfThreeOnly) {
  Read(kNmmS, "BUSHING/3, I = 6, J = 7, K = 1, 2, 3, KT = 4, 5, 6, C = 7, 8, 9, FORCE = 1, 2");
  ASSERT_EQ(C.ZQObject->SFrcList.Count(), 1);
  model::TSpecialFrc* s = C.ZQObject->SFrcList[0];
  EXPECT_EQ(s->ZQTag, 3);
  model::TBushingForce* b = Bushing(0);
  ASSERT_NE(b, nullptr);
  // N/mm to N/m: 1000; N mm/rad to N m/rad: 0.001; N s/mm: 1000.
  const double expected[9] = {1000, 2000, 3000, 0.004, 0.005, 0.006, 7000, 8000, 9000};
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(Num(b->BushingParameters[size_t(k)]), expected[k], 1e-12) << k;
  // FORCE = 1, 2 holds two numbers: the preloads stay as they were.
  model::TBushingForce fresh(nullptr);
  for (int k = 1; k <= 3; ++k) EXPECT_EQ(b->F0[k], fresh.F0[k]);
  // The J marker's part is the first body, the I marker's the second.
  EXPECT_EQ(s->Body1()->Name(), C.Marker(7)->Parent()->Name());
  EXPECT_EQ(s->Body2()->Name(), C.Marker(6)->Parent()->Name());
  // The frames at the markers: 0.5 mm up on the ground, 1 mm along x on part 2.
  EXPECT_NEAR(b->sPosition[2]->Position()[3], 0.0005, 1e-15);
  EXPECT_NEAR(b->sPosition[1]->Position()[1], 0.001, 1e-15);
}

TEST_F(AdamsForces, FieldsBecomeBushingsOnTheirIMarker) {
  // A field of stiffness and damping on the diagonal, free lengths, angles
  // and preloads, in newton, millimetre, second and degrees.
  std::string k, c;
  for (int r = 0; r < 6; ++r)
    for (int q = 0; q < 6; ++q) {
      k += (r || q ? ", " : "") + std::to_string(r == q ? 10 * (r + 1) : 0);
      c += (r || q ? ", " : "") + std::to_string(r == q ? r + 1 : 0);
    }
  Read(std::string(kNmmS) + ",ANGLE=DEGREES",
       "!  adams_view_name='front_field'\nFIELD/1, I = 2, J = 3, K = " + k + ", C = " + c +
           ", LENGTH = 1, 2, 3, 4, 5, 6, FORCE = 7, 8, 9, 10, 11, 12\n"
           "!  adams_view_name='rear_field_2'\nFIELD/2, I = 4, J = 5, K = " + k + ", CRATIO = 0.5\n");
  ASSERT_EQ(C.ZQObject->SFrcList.Count(), 2);
  EXPECT_TRUE(C.Refused.empty()) << C.Refused[0];
  model::TSpecialFrc* front = C.ZQObject->SFrcList[0];
  EXPECT_EQ(front->Name(), "front");
  EXPECT_EQ(C.ZQObject->SFrcList[1]->Name(), "rear_field_2");
  EXPECT_EQ(front->ZQTag, 1);
  EXPECT_EQ(C.ZQObject->SFrcList[1]->ZQTag, 2);
  // As a bushing: the J marker's part first, the I marker's second.
  EXPECT_EQ(front->Body1()->Name(), C.Marker(3)->Parent()->Name());
  EXPECT_EQ(front->Body2()->Name(), C.Marker(2)->Parent()->Name());
  model::TBushingForce* b = Bushing(0);
  const double deg = M_PI / 180;
  // N/mm 1000, N mm/deg 0.001/deg; N s/mm 1000, N mm s/deg 0.001/deg.
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(Num(b->BushingParameters[size_t(r)]), 10 * (r + 1) * 1000.0, 1e-9) << r;
    EXPECT_NEAR(Num(b->BushingParameters[size_t(r + 3)]), 10 * (r + 4) * 0.001 / deg, 1e-9) << r;
    EXPECT_NEAR(Num(b->BushingParameters[size_t(r + 6)]), (r + 1) * 1000.0, 1e-9) << r;
    EXPECT_NEAR(Num(b->BushingParameters[size_t(r + 9)]), (r + 4) * 0.001 / deg, 1e-9) << r;
    EXPECT_NEAR(Num(b->Offset[r + 1]), (r + 1) * 0.001, 1e-15) << r;
    EXPECT_NEAR(Num(b->OffsetA[r + 1]), (r + 4) * deg, 1e-6) << r;
    EXPECT_NEAR(Num(b->F0[r + 1]), r + 7, 1e-12) << r;
    EXPECT_NEAR(Num(b->M0[r + 1]), (r + 10) * 0.001, 1e-15) << r;
  }
  // CRATIO: the damping is the ratio times the stiffness.
  EXPECT_NEAR(Num(Bushing(1)->BushingParameters[6]), 0.5 * 10 * 1000, 1e-9);
  EXPECT_NEAR(Num(Bushing(1)->BushingParameters[11]), 0.5 * 60 * 0.001 / deg, 1e-9);

  // A stiffness that couples two directions, a matrix by reference and a
  // user function are not converted, and say so.
  std::string coupled = k;
  coupled.replace(coupled.find(", 0"), 3, ", 5");  // row 1, column 2
  Read(kSI, "FIELD/3, I = 2, J = 3, K = " + coupled + "\nFIELD/4, I = 4, J = 5, KMATRIX = 1, CMATRIX = 2\n"
            "FIELD/5, I = 6, J = 7, FUNCTION = USER(1)\n");
  ASSERT_GE(C.Refused.size(), 3u);
  std::string all;
  for (const std::string& r : C.Refused) all += r + "\n";
  EXPECT_NE(all.find("field/3,i=2,j=3,k=10,5,0"), std::string::npos) << all;
  EXPECT_NE(all.find("K couples the directions 1 and 2"), std::string::npos) << all;
  EXPECT_NE(all.find("the argument 'kmatrix=1' is not converted"), std::string::npos) << all;
  EXPECT_NE(all.find("the argument 'function=user(1)' is not converted"), std::string::npos) << all;
}

TEST_F(AdamsForces, SForceFunctionIsTheWholeTranslatedExpression) {
  Read(kSI, "!  adams_view_name='spring_force'\nSFORCE/4, TRANSLATIONAL, I = 8, J = 9, FUNCTION = -100*DM(8,9)\n");
  ASSERT_EQ(C.ZQObject->BFrcList.Count(), 1);
  model::TBFrc* f = C.ZQObject->BFrcList[0];
  EXPECT_EQ(f->Name(), "spring");
  EXPECT_EQ(f->ZQTag, 4);
  EXPECT_EQ(f->BipolarForce->ForceType(), model::sftExpression);
  auto* law = dynamic_cast<model::TBFrcExpression*>(f->BFrcData());
  ASSERT_NE(law, nullptr);
  const std::string m8 = "\"" + C.Marker(8)->Parent()->Name() + ".marker_8\"";
  const std::string m9 = "\"" + C.Marker(9)->Parent()->Name() + ".marker_9\"";
  EXPECT_EQ(law->Expression, "(-100*dm(" + m8 + "," + m9 + "))*1");
  // I on side 2, J on side 1.
  EXPECT_EQ(f->Body2()->Name(), C.Marker(8)->Parent()->Name());
  EXPECT_EQ(f->Body1()->Name(), C.Marker(9)->Parent()->Name());
  EXPECT_NEAR(Num(f->GetAttachmentPoint(2, 3)), 0.5, 1e-15);
  EXPECT_NEAR(Num(f->GetAttachmentPoint(1, 1)), 1, 1e-15);
}

TEST_F(AdamsForces, SForceKindsAndFactors) {
  struct TCase {
    const char* Units;
    const char* Statement;
    int Forces, Torques;
    const char* Expression;  // of the one element, empty for none
  };
  // A torque is scaled by force times length, whatever the angle unit.
  const TCase cases[] = {
      {kNmmS, "SFORCE/1, TRANSLATIONAL, I = 2, J = 3, FUNCTION = 5", 1, 0, "(5)*1"},
      {",FORCE=KNEWTON,LENGTH=MILLIMETER,ANGLE=DEGREES", "SFORCE/1, ROTATIONAL, I = 2, J = 3, FUNCTION = 5", 0, 1,
       "(5)*1"},
      {",FORCE=NEWTON,LENGTH=MILLIMETER", "SFORCE/1, ROTATIONAL, I = 2, J = 3, FUNCTION = 5", 0, 1, "(5)*0.001"},
      {kSI, "SFORCE/1, ROTATIONAL, I = 2, J = 3, FUNCTION = MAX(1,2)", 0, 1, "(max(1,2))*1"},
      {kSI, "SFORCE/5, ROTATIONAL, ACTIONONLY, I = 10, J = 11, FUNCTION = 1", 0, 0, ""},
      {kSI, "SFORCE/5, TRANSLATIONAL, ACTIONONLY, I = 10, J = 11", 0, 0, ""},
      // Without a kind there is nothing to write to.
      {kSI, "SFORCE/6, I = 10, J = 11, FUNCTION = 1", 0, 0, ""},
  };
  for (const TCase& c : cases) {
    Read(c.Units, c.Statement);
    EXPECT_EQ(C.ZQObject->BFrcList.Count(), c.Forces) << c.Statement;
    EXPECT_EQ(C.ZQObject->STrqList.Count(), c.Torques) << c.Statement;
    model::TBFrc* e = c.Forces ? static_cast<model::TBFrc*>(C.ZQObject->BFrcList[0])
                               : c.Torques ? C.ZQObject->STrqList[0] : nullptr;
    if (!e) continue;
    auto* law = dynamic_cast<model::TBFrcExpression*>(e->BFrcData());
    ASSERT_NE(law, nullptr) << c.Statement;
    EXPECT_EQ(law->Expression, c.Expression) << c.Statement;
  }
}

TEST_F(AdamsForces, SForceTorqueTakesTheMarkerFrames) {
  Read(kSI, "SFORCE/1, ROTATIONAL, I = 2, J = 3, FUNCTION = 1");
  ASSERT_EQ(C.ZQObject->STrqList.Count(), 1);
  model::TSTrq* t = C.ZQObject->STrqList[0];
  EXPECT_EQ(t->Body2()->Name(), C.Marker(2)->Parent()->Name());
  EXPECT_EQ(t->Body1()->Name(), C.Marker(3)->Parent()->Name());
  EXPECT_EQ(t->Position[2]->ro1[3], "0.5");
  EXPECT_EQ(t->Position[1]->ro1[1], "1");
}

TEST_F(AdamsForces, RefusedForceLawsAndMotionsAreNamedInTheLog) {
  // FX and FOO are no functions of the program: the laws stay as translated
  // and the log names their statements; the valid ones say nothing.
  Read(kSI,
       "!  adams_view_name='spring_force'\nSFORCE/4, TRANSLATIONAL, I = 8, J = 9, FUNCTION = -100*DM(8,9)\n"
       "!  adams_view_name='pull_force'\nSFORCE/5, TRANSLATIONAL, I = 8, J = 9, FUNCTION = FX(8,9)\n"
       "SFORCE/6, ROTATIONAL, I = 8, J = 9, FUNCTION = FOO(1)\n"
       "JOINT/1, REVOLUTE, I = 2, J = 3\nJOINT/2, TRANSLATIONAL, I = 4, J = 5\n"
       "MOTION/1, JOINT = 1, ROTATION, FUNCTION = 30D*TIME\nMOTION/2, JOINT = 2, FUNCTION = FOO(TIME)\n");
  ASSERT_EQ(C.ZQObject->BFrcList.Count(), 2);
  ASSERT_EQ(C.ZQObject->STrqList.Count(), 1);
  Log.clear();
  C.Refused.clear();
  C.ReportRefusedForcesAndMotions();
  ASSERT_EQ(Log.size(), 3u) << (Log.empty() ? "" : Log[0]);
  EXPECT_EQ(C.Refused, Log);
  // The statement's line and text, then the function the model refuses.
  EXPECT_NE(Log[0].find("dataset:18: statement 'sforce/5,translational,i=8,j=9,function=fx(8,9)': the model cannot "
                        "evaluate the force's function (fx(8,9))*1"),
            std::string::npos)
      << Log[0];
  EXPECT_NE(Log[1].find(":19: statement 'sforce/6,"), std::string::npos) << Log[1];
  EXPECT_NE(Log[2].find(":23: statement 'motion/2,"), std::string::npos) << Log[2];
  EXPECT_NE(Log[2].find("foo(t)"), std::string::npos) << Log[2];
  // Nothing was dropped.
  auto* law = dynamic_cast<model::TBFrcExpression*>(C.ZQObject->BFrcList[1]->BFrcData());
  ASSERT_NE(law, nullptr);
  EXPECT_EQ(law->Expression.rfind("(fx(", 0), 0u) << law->Expression;
}

// The time-dependent transformations of the joint with the tag: their kinds
// and expressions.
std::vector<std::pair<int, std::string>> Driven(TAdamsModelConversion& C, int Tag) {
  std::vector<std::pair<int, std::string>> r;
  for (int i = 0; i < C.ZQObject->JointList.Count(); ++i) {
    model::TJoint* j = C.ZQObject->JointList[i];
    if (j->ZQTag != Tag || !j->GeneralizedData()) continue;
    for (int k = 0; k < j->GeneralizedData()->ETList.Count(); ++k) {
      model::TET* et = j->GeneralizedData()->ETList[k];
      if (et->ETType() == model::etTT || et->ETType() == model::etRT)
        r.emplace_back(et->ETType(), et->TtRt()->TimeFunction->sExpression);
    }
  }
  return r;
}

TEST_F(AdamsForces, MotionDrivesTheJointCoordinatesOfItsKind) {
  struct TCase {
    const char* Units;
    const char* Joint;
    const char* Motion;
    std::vector<std::pair<int, std::string>> Expected;
  };
  // The joint's I marker 2, named first, puts the ground on the joint's
  // first side: the joint's coordinate turns part 2 against the ground, the
  // motion the ground against part 2, so the coordinate is the motion negated.
  const TCase cases[] = {
      // 30 degrees a second: 0.5235988 rad at t = 1 s.
      {kSI, "REVOLUTE", "MOTION/1, JOINT = 1, ROTATION, FUNCTION = 30D*TIME", {{model::etRT, "-(0.523598775598299*t)*1"}}},
      // A dataset in degrees: the angle factor converts the function's value.
      {",ANGLE=DEGREES", "REVOLUTE", "MOTION/1, JOINT = 1, ROTATION, FUNCTION = 60*TIME",
       {{model::etRT, "-(60*t)*0.0174532925199433"}}},
      {kNmmS, "TRANSLATIONAL", "MOTION/1, JOINT = 1, FUNCTION = 5*TIME", {{model::etTT, "-(5*t)*0.001"}}},
      {kSI, "CYLINDRICAL", "MOTION/1, JOINT = 1, FUNCTION = 2*TIME+1", {{model::etTT, "-(2*t+1)*1"}}},
      {kSI, "CYLINDRICAL", "MOTION/1, JOINT = 1, ROTATIONAL, FUNCTION = TIME", {{model::etRT, "-(t)*1"}}},
      // Not converted: velocity, the flag after the function, an unknown joint.
      {kSI, "REVOLUTE", "MOTION/2, JOINT = 1, VELOCITY, ROTATION, FUNCTION = 5", {}},
      {kSI, "REVOLUTE", "MOTION/2, JOINT = 1, FUNCTION = 5, ROTATION", {}},
      {kSI, "REVOLUTE", "MOTION/2, JOINT = 7, ROTATION, FUNCTION = 5", {}},
  };
  for (const TCase& c : cases) {
    Read(c.Units, std::string("JOINT/1, ") + c.Joint + ", I = 2, J = 3\n" + c.Motion);
    EXPECT_EQ(Driven(C, 1), c.Expected) << c.Motion;
  }
  // The I marker's part is the joint's first body whichever marker is named
  // first: the coordinate is the motion negated.
  Read(kSI, "JOINT/1, REVOLUTE, J = 2, I = 3\nMOTION/1, JOINT = 1, ROTATION, FUNCTION = 30D*TIME");
  EXPECT_EQ(Driven(C, 1), (std::vector<std::pair<int, std::string>>{{model::etRT, "-(0.523598775598299*t)*1"}}));
  EXPECT_EQ(C.ZQObject->JointList[C.ZQObject->JointList.Count() - 1]->Body1(), C.Marker(3)->Parent());
  // The driven angle at t = 1 s: 30 degrees in radians.
  model::TET* driven = nullptr;
  for (int i = 0; i < C.ZQObject->JointList.Count(); ++i)
    if (auto* g = C.ZQObject->JointList[i]->GeneralizedData())
      for (int k = 0; k < g->ETList.Count(); ++k)
        if (g->ETList[k]->ETType() == model::etRT) driven = g->ETList[k];
  ASSERT_NE(driven, nullptr);
  EXPECT_NEAR(driven->TtRt()->TimeFunction->Value(1.0, 0), -0.5235988, 5e-8);
  EXPECT_NEAR(driven->TtRt()->TimeFunction->Value(2.0, 0), -M_PI / 3, 1e-14);
}

TEST_F(AdamsForces, VariablesAndDifferentialEquations) {
  Read(kSI,
       "!  adams_view_name='v_dx'\nVARIABLE/3, FUNCTION = DX(2,3)\n"
       "!  adams_view_name='dq'\nDIFF/4, IC = 1, FUNCTION = -VARVAL(3)\n"
       "!  adams_view_name='dx'\nVARIABLE/5, FUNCTION = DIF(4) + 1\n"
       "!  adams_view_name='v_user'\nVARIABLE/6, FUNCTION = USER(1,2)\n");
  ASSERT_EQ(C.ZQObject->VarList.Count(), 3);
  model::TZQVariable* vdx = C.ZQObject->VarList[0];
  model::TZQVariable* dq = C.ZQObject->VarList[1];
  model::TZQVariable* dx = C.ZQObject->VarList[2];
  EXPECT_EQ(vdx->Name(), "v_dx");
  EXPECT_EQ(vdx->ZQTag, 3);
  const std::string m2 = "\"" + C.Marker(2)->Parent()->Name() + ".marker_2\"";
  const std::string m3 = "\"" + C.Marker(3)->Parent()->Name() + ".marker_3\"";
  EXPECT_EQ(vdx->GetExpression(), "dx(" + m2 + "," + m3 + ")");
  EXPECT_EQ(dq->Name(), "dq");
  EXPECT_EQ(dq->ZQTag, -4);
  // References by id became the variables' names once all existed.
  EXPECT_EQ(dq->GetExpression(), "integral(-\"v_dx\")");
  EXPECT_EQ(dx->Name(), "dx_var");
  EXPECT_EQ(dx->ZQTag, 5);
  EXPECT_EQ(dx->GetExpression(), "\"dq\"+1");
  // The initial condition and the user function are named; a variable moves
  // nothing, so neither refuses the model.
  ASSERT_EQ(Log.size(), 3u);
  EXPECT_NE(Log[0].find(": statement 'diff/4,ic=1,function=-varval(3)': the argument 'ic=1' is not converted"),
            std::string::npos)
      << Log[0];
  EXPECT_EQ(Log[1], "User functions are not supported: Diff(v_user) \"user(1\"");
  EXPECT_NE(Log[2].find(": statement 'variable/6,function=user(1,2)': the variable is left out"), std::string::npos)
      << Log[2];
  EXPECT_TRUE(C.Refused.empty());
  // Without "convert variables" nothing is made; the statements are named.
  C.ConvertVariables = false;
  Log.clear();
  Read(kSI, "VARIABLE/3, FUNCTION = 1\nVARIABLE/6, FUNCTION = USER(1,2)\n");
  EXPECT_EQ(C.ZQObject->VarList.Count(), 0);
  EXPECT_TRUE(Log.empty());
  ASSERT_EQ(C.SkippedLines().size(), 1u);
  EXPECT_NE(C.SkippedLines()[0].find("2 VARIABLE statements (variables, switched off) not converted: VARIABLE/3 "
                                     "VARIABLE/6"),
            std::string::npos)
      << C.SkippedLines()[0];
}

TEST_F(AdamsForces, MatricesInRowAndColumnOrder) {
  using TRows = std::vector<std::vector<double>>;
  struct TCase {
    const char* Statement;
    bool Added;
    TRows Rows;
  };
  const TCase cases[] = {
      {"MATRIX/1, FULL = RORDER, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3, 4, 5, 6", true, {{1, 2, 3}, {4, 5, 6}}},
      {"MATRIX/1, FULL = CORDER, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3, 4, 5, 6", true, {{1, 3, 5}, {2, 4, 6}}},
      // Without FULL: column order.
      {"MATRIX/1, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3, 4, 5, 6", true, {{1, 3, 5}, {2, 4, 6}}},
      // A count other than rows x columns, or values before the counts.
      {"MATRIX/2, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3", false, {}},
      {"MATRIX/2, ROWS = 2, COLUMNS = 3, VALUES = 1, 2, 3, 4, 5, 6, 7", false, {}},
      {"MATRIX/2, VALUES = 1, 2, ROWS = 1, COLUMNS = 2", false, {}},
      {"MATRIX/2, ROWS = 1, COLUMNS = 2, VALUES = 1, x", false, {}},
  };
  for (const TCase& c : cases) {
    Read(kSI, c.Statement);
    ASSERT_EQ(C.MatrixArray.size(), c.Added ? 1u : 0u) << c.Statement;
    if (!c.Added) continue;
    EXPECT_EQ(C.MatrixIndexArray[0], 1);
    EXPECT_EQ(C.MatrixArray[0], c.Rows) << c.Statement;
    EXPECT_EQ(C.FindMatrix(1), &C.MatrixArray[0]);
    EXPECT_EQ(C.FindMatrix(2), nullptr);
  }
}

// A square of side 1 whose last row repeats its first, in millimetres.
constexpr const char* kSquare =
    "MATRIX/3, FULL = RORDER, ROWS = 5, COLUMNS = 3, VALUES = 0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0, 0, 0, 0\n";

TEST_F(AdamsForces, CurvesFromMatrices) {
  struct TCase {
    const char* Curve;
    int Points;  // -1: no point data
    bool Periodic;
    int Order;
  };
  const TCase cases[] = {
      {"CURVE/1, CLOSED, ORDER = 3, MATRIX = 3", 4, true, 3},
      {"CURVE/1, ORDER = 3, MATRIX = 3", 5, false, 3},
      {"CURVE/1, MATRIX = 3", 5, false, 4},
      // The flags after the matrix come too late.
      {"CURVE/1, MATRIX = 3, CLOSED, ORDER = 3", 5, false, 4},
      {"CURVE/2, MATRIX = 9", -1, false, 0},
      {"CURVE/2, CURVE_POINTS, FUNCTION = USER(1)", -1, false, 0},
  };
  for (const TCase& c : cases) {
    Read(kNmmS, std::string(kSquare) + c.Curve);
    ASSERT_EQ(C.ZQObject->CurveList.Count(), 1) << c.Curve;
    model::TZQCurve* curve = C.ZQObject->CurveList[0];
    auto* data = dynamic_cast<model::TZQCurve3DPoints*>(curve->CurveData.get());
    if (c.Points < 0) {
      EXPECT_NE(curve->CurveType(), model::ct3DPoints) << c.Curve;
      continue;
    }
    ASSERT_NE(data, nullptr) << c.Curve;
    EXPECT_EQ(data->Points.Count(), c.Points) << c.Curve;
    EXPECT_EQ(data->Periodic, c.Periodic) << c.Curve;
    EXPECT_EQ(data->Order(), c.Order) << c.Curve;
    // Millimetres to metres.
    EXPECT_NEAR(data->Points[2]->NumericValue[1], 0.001, 1e-15);
    EXPECT_NEAR(data->Points[2]->NumericValue[2], 0.001, 1e-15);
  }
}

TEST_F(AdamsForces, PointCurveContactFindsItsCurveByTag) {
  // Curve 7 is the second of the list: by position "7" would name none and
  // "2" would name it.
  Read(kSI, std::string(kSquare) +
                "!  adams_view_name='first'\nCURVE/2, MATRIX = 3\n"
                "!  adams_view_name='seventh'\nCURVE/7, CLOSED, MATRIX = 3\n"
                "!  adams_view_name='ptcv_1'\nPTCV/1, I = 3, JFLOAT = 5, CURVE = 7, RM = 2\n"
                "!  adams_view_name='ptcv_2'\nPTCV/2, I = 3, CURVE = 1, RM = 2\n"
                "!  adams_view_name='ptcv_3'\nPTCV/3, I = 3, CURVE = 12, RM = 2\n");
  ASSERT_EQ(C.ZQObject->CFrcList.Count(), 3);
  ASSERT_EQ(C.ZQObject->CurveList.Count(), 4);
  auto contact = [&](int k) { return dynamic_cast<model::TContPointCurve*>(C.ZQObject->CFrcList[k]->CFrcData()); };
  ASSERT_NE(contact(0), nullptr);
  model::TZQCurve* copy = contact(0)->Curve;
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->Name(), "seventh_ptcv_1");
  auto* data = dynamic_cast<model::TZQCurve3DPoints*>(copy->CurveData.get());
  ASSERT_NE(data, nullptr);
  EXPECT_TRUE(data->Periodic);
  EXPECT_EQ(data->Points.Count(), 4);
  // Placed at the reference marker 2 (0.5 above the ground's origin).
  EXPECT_NEAR(copy->sPosition->Position()[3], 0.5, 1e-15);
  // The source curve stays unplaced.
  EXPECT_NEAR(C.ZQObject->CurveList[1]->sPosition->Position()[3], 0, 1e-15);
  // The point of marker 3 on its part, the reference marker's part as body 2.
  EXPECT_EQ(contact(0)->GetPoint(1), "1");
  EXPECT_EQ(C.ZQObject->CFrcList[0]->Body1()->Name(), C.Marker(3)->Parent()->Name());
  EXPECT_EQ(C.ZQObject->CFrcList[0]->Body2()->Name(), C.Marker(2)->Parent()->Name());
  // No curve has the tag 1: the first of the list; none for 12.
  ASSERT_NE(contact(1)->Curve, nullptr);
  EXPECT_EQ(contact(1)->Curve->Name(), "first_ptcv_2");
  EXPECT_EQ(contact(2)->Curve, nullptr);
}

TEST_F(AdamsForces, TranslationalSpringDamperIsDrawnAsASpring) {
  graphics::InstallSpringPictures();
  struct TCase {
    const char* Arguments;
    bool Sized;  // by LENGTH (else by the model's size)
  };
  const TCase cases[] = {{"K = 10, LENGTH = 300", true}, {"K = 10", false}, {"K = 10, LENGTH = 0", false}};
  for (const TCase& c : cases) {
    Read(kNmmS, std::string("SPRINGDAMPER/1, TRANSLATIONAL, I = 2, J = 3, ") + c.Arguments);
    ASSERT_EQ(C.ZQObject->BFrcList.Count(), 1);
    ASSERT_EQ(C.ZQObject->GOList.Count(), 1) << c.Arguments;
    EXPECT_EQ(C.ZQObject->BFrcList[0]->GOIndex(), 0);
    auto* go = dynamic_cast<graphics::TGraphicObject*>(C.ZQObject->GOList.GetItem(0));
    ASSERT_NE(go, nullptr);
    ASSERT_EQ(go->GEList.Count(), 1);
    auto* spring = std::get_if<graphics::ISpr3DRec>(&go->GEList[0]->inpelem);
    ASSERT_NE(spring, nullptr);
    // LENGTH 300 mm: r 0.1, d 0.02; without: a thirtieth and a 150th of the size.
    const double lf = c.Sized ? 0.3 : C.ZQObject->ObjectSize() / 10;
    EXPECT_NEAR(Num(spring->r), lf / 3, 1e-12 * lf) << c.Arguments;
    EXPECT_NEAR(Num(spring->d), lf / 15, 1e-12 * lf) << c.Arguments;
    EXPECT_EQ(spring->ncoil, 7);
  }
  model::SpringPictureServices = {};
}

}  // namespace
}  // namespace zq::modules::adams
