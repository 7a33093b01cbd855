// Fictitious, constant-velocity and mate joints: their records, counts,
// coordinates, checks and the mate's effective constraint.
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <random>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/joints/FictJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/OneDofJoint.h"
#include "model/joints/RodJoint.h"
#include "model/elements/ModelVariables.h"
#include "curves/Interpolation.h"
#include "model/forces/ScalarForce.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d E;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) E(i - 1, j - 1) = M[i][j];
  return E;
}

// Builds joints in two ways on a two-body model: Read parses a record as it stands in a model
// file, and NewJoint sets the kind directly. The identifiers a = 2 and b = 3 let parameters be
// expressions.
class JointKinds : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table and the parser are global, so what an earlier test may have left is
    // released before both are set up again.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    model::testing::Add(*Model.IdentifierList, "a", "2");
    model::testing::Add(*Model.IdentifierList, "b", "3");
  }
  void TearDown() override {
    // The global state is released first and the model of the base class last, the reverse of
    // SetUp.
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
    TwoBodyModel::TearDown();
  }
  // Parses one joint record. The closing "with end;" is added here, so callers write only the
  // joint's own part. The joint is returned even after an error, which lets tests look at what was
  // read up to that point.
  TJoint* Read(const std::string& Text, int& Err) {
    TJoint* j = Model.AddJoint("");
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string s;
    j->ReadClassParameters(*reader, s);
    Err = reader->Err_Code;
    return j;
  }
  // Gives the saved record as one text, so that single key and value pairs can be searched for in
  // it.
  static std::string Saved(TBasicElement& E) {
    TStringList lines;
    E.Save(lines);
    return Joined(lines);
  }
  TJoint* NewJoint(int Kind) {
    TJoint* j = Model.AddJoint("J");
    j->SetBody1(A);
    j->SetBody2(B);
    j->SetElementType(Kind);
    return j;
  }
  // Collects the complaints of Verify as one text. An empty result means that nothing was
  // reported.
  static std::string Checks(TJoint& J) {
    TStringList lists;
    J.Verify(lists, "J", &J);
    return Joined(lists);
  }
  // Looks for the wording of one message in the whole report, so other messages beside it do not
  // matter.
  static bool Reports(TJoint& J, int Text) {
    return Checks(J).find(base::LocalisedStrings(Text)) != std::string::npos;
  }
};

// ---------------------------------------------------------------- fictitious

TEST_F(JointKinds, FictitiousCountsWithFixedTranslationsAndTheCutFlag) {
  // Starts at -1, a value no check here expects, so a 0 afterwards shows that the reader has set
  // the code.
  int err = -1;
  TJoint* j = Read(" name=\"F\"; type=fict; bd1=\"A\"; bd2=\"B\"; \n  with fict; fixed=xZ; \n", err);
  EXPECT_EQ(err, 0);
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(f->TranslationsEnabled[0]);
  EXPECT_TRUE(f->TranslationsEnabled[1]);
  EXPECT_FALSE(f->TranslationsEnabled[2]) << "fixed letters are taken in either case";
  // Three translations and four Euler parameters make seven coordinates, less the two fixed ones.
  // The four parameters describe only three rotations, so the degrees of freedom are 6 - 2 = 4.
  EXPECT_EQ(f->CoordNumber(), 5);
  EXPECT_EQ(f->NDOF(), 4);
  EXPECT_EQ(f->ConstrNumber(), 0);
  EXPECT_EQ(j->GetCoordNumber(false), 5);
  EXPECT_FALSE(j->CanRemoveJoint());
  j->SetCutJoint(true);
  EXPECT_TRUE(f->CutJoint()) << "the joint's cut flag reaches its data";
  // A cut joint has no coordinates of its own. The two fixed translations, which were merely left
  // out before, now have to be held by two constraint equations.
  EXPECT_EQ(f->CoordNumber(), 0);
  EXPECT_EQ(f->NDOF(), 0);
  EXPECT_EQ(f->ConstrNumber(), 2);
  EXPECT_FALSE(j->CanRemoveJoint()) << "fixed translations still need their constraints";
  EXPECT_TRUE(j->NeedConstraint());

  // A fixed translation is never freed by reading.
  TJoint* k = Read(" name=\"G\"; type=fict; bd1=\"A\"; bd2=\"B\"; \n  with fict; fixed=y; fixed=q; \n", err);
  auto* g = dynamic_cast<TFictJoint*>(k->JointData());
  EXPECT_FALSE(g->TranslationsEnabled[1]);
  EXPECT_TRUE(g->TranslationsEnabled[0]);
  EXPECT_EQ(g->CoordNumber(), 6);

  TJoint* free = NewJoint(jtFictitious);
  auto* h = dynamic_cast<TFictJoint*>(free->JointData());
  EXPECT_EQ(h->CoordNumber(), 7);
  EXPECT_EQ(h->NDOF(), 6);
  EXPECT_FALSE(free->CanRemoveJoint()) << "uncut";
  // With all six motions free there is nothing left to constrain after the cut, so the joint can
  // be dropped from the equations altogether.
  free->SetCutJoint(true);
  EXPECT_TRUE(h->CanDataRemove());
  EXPECT_TRUE(free->CanRemoveJoint()) << "cut without fixed translations";
  EXPECT_FALSE(free->NeedConstraint());
}

TEST_F(JointKinds, FictitiousCoordinatesUseTheCompactLayout) {
  TJoint* j = NewJoint(jtFictitious);
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  f->SimEVector = TVector3(0, 0, 1);
  // The angle is kept in degrees while the coordinates show Euler parameters: a turn of 90 about z
  // gives cos 45 first and sin 45 last, and both have the same value.
  f->angle = 90;
  f->Coordinates = TVector3(1, 2, 3);
  const double c45 = std::cos(M_PI / 4);
  const double expected[7] = {1, 2, 3, c45, 0, 0, c45};
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(j->GetCoordinate(i), expected[i], 1e-14) << i;
  // x and z fixed: the free y first, then the Euler parameters.
  f->TranslationsEnabled = {false, true, false};
  // Fixed translations leave no gap. Index 0 is now y and the Euler parameters move up to indices
  // 1 to 4.
  const double compact[5] = {2, c45, 0, 0, c45};
  for (int i = 0; i < 5; ++i) EXPECT_NEAR(j->GetCoordinate(i), compact[i], 1e-14) << i;
  j->SetCoordinate(0, -4);
  // Coordinates counts its components from 1, so [2] is y, which joint coordinate 0 now stands
  // for.
  EXPECT_EQ(f->Coordinates[2], -4);
  EXPECT_EQ(f->Coordinates[1], 1) << "a fixed translation is not a coordinate";
}

TEST_F(JointKinds, FictitiousEulerParametersWrittenBackKeepTheOrientation) {
  // Writing q0..q3 must give the rotation of those Euler parameters (Eigen's
  // quaternion as the reference); writing back what was read keeps it.
  TJoint* j = NewJoint(jtFictitious);
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  // A fixed seed gives the same quaternions on each run, so a failure can be repeated.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1, 1);
  for (int n = 0; n < 20; ++n) {
    Eigen::Quaterniond q(u(rng), u(rng), u(rng), u(rng));
    q.normalize();
    // Eigen stores a quaternion as x, y, z, w, while the joint expects the scalar part first. For
    // i = 0 the index is 3, which is w, and for i = 1 it is 0, which is x. The offset of 3 skips
    // the translations.
    for (int i = 0; i < 4; ++i) j->SetCoordinate(3 + i, q.coeffs()[(i + 3) % 4]);
    const Eigen::Matrix3d R = Eigen::AngleAxisd(f->angle * M_PI / 180,
                                                Eigen::Vector3d(f->SimEVector[1], f->SimEVector[2], f->SimEVector[3]))
                                  .toRotationMatrix();
    // The rotation matrices are compared and not the parameters, because q and -q are the same
    // rotation and the joint may hold either.
    EXPECT_LT((R - q.toRotationMatrix()).norm(), 1e-9) << n;
    double back[4];
    // All four values are read before the first one is written back, since a write may change the
    // axis and angle that the others are derived from.
    for (int i = 0; i < 4; ++i) back[i] = j->GetCoordinate(3 + i);
    for (int i = 0; i < 4; ++i) j->SetCoordinate(3 + i, back[i]);
    const Eigen::Matrix3d R2 = Eigen::AngleAxisd(f->angle * M_PI / 180,
                                                 Eigen::Vector3d(f->SimEVector[1], f->SimEVector[2], f->SimEVector[3]))
                                   .toRotationMatrix();
    EXPECT_LT((R2 - R).norm(), 1e-9) << "Set(Get(q)) " << n;
  }
}

TEST_F(JointKinds, FictitiousRecords) {
  int err = -1;
  // Mixes keys of the attachment points (z), keys of the fictitious joint itself (angle, x0, y0)
  // and one that neither knows (speed).
  TJoint* j = Read(" name=\"F\"; type=fict; bd1=\"A\"; bd2=\"B\"; \n  with fict; angle=10; x0=1; y0=2; z=a; speed=1; \n", err);
  EXPECT_EQ(err, 0) << "unknown keys are accepted";
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(1, 3), "a") << "the two-body keys come first";
  auto* f = dynamic_cast<TFictJoint*>(j->JointData());
  // A new joint starts with the axis (1, 0, 0). Reading clears it first, so a record without ex,
  // ey and ez leaves a zero axis.
  EXPECT_EQ(f->SimEVector[1], 0) << "the creation axis does not survive reading";
  EXPECT_EQ(f->SimEVector[2], 0);
  EXPECT_EQ(f->SimEVector[3], 0);
  EXPECT_EQ(f->angle, 10);
  EXPECT_EQ(f->Coordinates[1], 1);
  EXPECT_EQ(f->Coordinates[2], 2);
  Read(" name=\"G\"; type=fict; bd1=\"A\"; bd2=\"B\"; \n  with fict; x0=1..2; \n", err);
  EXPECT_EQ(err, 1) << "malformed number";

  TJoint* k = NewJoint(jtFictitious);
  auto* g = dynamic_cast<TFictJoint*>(k->JointData());
  g->TranslationsEnabled[2] = false;
  TStringList lines;
  g->Save(lines);
  // The last line holds everything, with empty texts for unset attachment points. With z fixed
  // there is no z0 entry, and the letter follows in the fixed key instead.
  EXPECT_EQ(lines[lines.Count() - 1],
            "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; ex= 1.; ey=0; ez=0; angle=0; x0=0; y0=0;  fixed=z;");

  // Copies and renaming reach the joint element's own texts too.
  k->SetAttachmentPoint(1, 1, "a*2");
  TJoint* c = NewJoint(jtFictitious);
  c->ElAssign(k, false);
  auto* h = dynamic_cast<TFictJoint*>(c->JointData());
  EXPECT_FALSE(h->TranslationsEnabled[2]);
  EXPECT_EQ(h->GetAttachmentPoint(1, 1), "a*2");
  // The text is shared with the joint element, and both show the new name afterwards, yet the
  // replacement counts once.
  EXPECT_EQ(g->ReplaceIdentifier("a", "b"), 1);
  EXPECT_EQ(g->GetAttachmentPoint(1, 1), "b*2");
  EXPECT_EQ(k->GetAttachmentPoint(1, 1), "b*2");
}

TEST_F(JointKinds, FictitiousJointsOfLinearModelsAreReported) {
  TJoint* j = NewJoint(jtFictitious);
  EXPECT_FALSE(Reports(*j, 282));
  // Nothing but the equation type of the model changes between the two checks, so the message
  // depends on it alone.
  Model.EquationType = etLinear;
  EXPECT_TRUE(Reports(*j, 282));
}

// ---------------------------------------------------------------- constant velocity

TEST_F(JointKinds, ConstantVelocityDirectionsAndTheirCheck) {
  int err = -1;
  TJoint* j = Read(" name=\"C\"; type=convel; bd1=\"A\"; bd2=\"B\"; \n  with convel; ro1x=1; \n", err);
  EXPECT_EQ(err, 0);
  auto* c = dynamic_cast<TConVelJoint*>(j->JointData());
  ASSERT_NE(c, nullptr);
  // JointVectors takes the side from 0 and the component from 1, so [0][2] is the y component of
  // side 1. The defaults are -y and +y, and reading does not clear them.
  EXPECT_EQ(c->JointVectors[0][2], -1) << "the default directions are kept without keys";
  EXPECT_EQ(c->JointVectors[1][2], 1);
  EXPECT_EQ(c->JointVectors[0][1], 0);
  EXPECT_FALSE(Reports(*j, 1456));
  // The default of side 2 has only a y component, so setting e2y to 0 leaves no direction at all.
  j = Read(" name=\"D\"; type=convel; bd1=\"A\"; bd2=\"B\"; \n  with convel; e2y=0; \n", err);
  EXPECT_EQ(err, 0);
  EXPECT_TRUE(Reports(*j, 1456)) << "a zero direction e2";
  j = Read(" name=\"E\"; type=convel; bd1=\"A\"; bd2=\"B\"; \n  with convel; e1y=1e-13; \n", err);
  EXPECT_TRUE(Reports(*j, 1456)) << "components within 1e-12 count as zero";
  Read(" name=\"F\"; type=convel; bd1=\"A\"; bd2=\"B\"; \n  with convel; speed=1; \n", err);
  EXPECT_NE(err, 0) << "other keys are not accepted";
}

// ---------------------------------------------------------------- mate

// Every mate type against every pair of entity kinds: the effective type and
// the count of equations, as the mate table gives them.
TEST_F(JointKinds, MateEffectiveTypesAndEquationTable) {
  // One row of the mate table. Types are 0 coincident, 1 concentric, 2 perpendicular, 3 parallel,
  // 4 tangent, 5 distance, 6 angle and -1 undefined.
  struct TCase {
    int Type;
    const char* Param;
    // The codes are reduced to point, axis or plane, which is why a cylinder with a line (4 and 2)
    // counts like two axes.
    int Kind1, Kind2;  // CAD entity codes
    // The type that is really applied. Two points at distance 0 become coincident (0), while a
    // point at distance 0 from a plane stays a distance (5) with its one equation.
    int Final;
    // The number of relative motions the mate takes away. Two coincident points lose three
    // translations, and two coincident axes lose two translations and two rotations, so they give
    // 4.
    int Equations;
  };
  // Entity codes: 1 point, 2 line, 3 plane, 4 cylinder.
  const TCase cases[] = {
      // coincident: the coincident row
      {0, "", 1, 1, 0, 3},
      {0, "", 1, 2, 0, 2},
      {0, "", 1, 3, 0, 1},
      {0, "", 2, 2, 0, 4},
      {0, "", 2, 3, 0, 2},
      {0, "", 3, 3, 0, 3},
      {0, "", 3, 0, 0, 0},
      // concentric: a coincidence of two axes or two points, else no equations
      {1, "", 4, 2, 0, 4},
      {1, "", 1, 1, 0, 3},
      {1, "", 1, 2, 1, 0},
      {1, "", 2, 3, 1, 0},
      // parallel: the parallel row
      {3, "", 1, 1, 3, 0},
      {3, "", 2, 2, 3, 2},
      {3, "", 2, 3, 3, 1},
      {3, "", 3, 3, 3, 2},
      // tangent: no equations of its own
      {4, "", 3, 3, 4, 0},
      // distance: a zero distance of two points or two axes is a coincidence
      {5, "0", 1, 1, 0, 3},
      {5, "5", 1, 1, 5, 1},
      {5, "0", 2, 2, 0, 4},
      {5, "5", 2, 2, 5, 3},
      {5, "5", 1, 2, 5, 1},
      {5, "0", 1, 3, 5, 1},
      {5, "5", 2, 3, 5, 2},
      {5, "5", 3, 3, 5, 3},
      {5, "5", 0, 3, 5, 0},
      // angle
      {6, "0", 3, 3, 0, 3},
      {6, "90", 3, 3, 6, 1},
      {6, "89.5", 2, 3, 2, 0},
      {6, "45", 2, 3, 6, 1},
      {6, "30", 2, 2, 6, 1},
      {6, "30", 1, 0, 6, 1},
      // perpendicular becomes a 90-degree angle
      {2, "", 3, 3, 6, 1},
      {2, "", 2, 3, 2, 0},
      // undefined: a zero parameter of two points or two axes is a coincidence
      {-1, "", 1, 1, 0, 3},
      {-1, "", 1, 3, -1, 0},
  };
  for (const TCase& c : cases) {
    // Each row gets its own joint, so a type that was rewritten for one row cannot carry over into
    // the next.
    TJoint* j = NewJoint(jtMate);
    auto* m = dynamic_cast<TMateJoint*>(j->JointData());
    ASSERT_NE(m, nullptr);
    m->SetMateType(c.Type);
    m->SetMateParam(c.Param);
    m->SetManifoldType(1, c.Kind1);
    m->SetManifoldType(2, c.Kind2);
    // Evaluates the parameter text into a number, which the choice of the effective type depends
    // on: "0" and "5" give different rows.
    j->Refresh();
    const std::string what = std::to_string(c.Type) + " " + c.Param + " " + std::to_string(c.Kind1) + "/" +
                             std::to_string(c.Kind2);
    EXPECT_EQ(m->GetFinalMateType(), c.Final) << what;
    EXPECT_EQ(m->GetNMateEquations(), c.Equations) << what;
    // The joint has to pass on the mate's own count, because the joint is what the rest of the
    // model asks.
    EXPECT_EQ(j->NConstraints(), c.Equations) << what;
  }
}

TEST_F(JointKinds, MateNumericDataOfAnglesAndThePermanentPerpendicular) {
  TJoint* j = NewJoint(jtMate);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  m->SetManifoldType(1, 3);
  m->SetManifoldType(2, 2);
  m->SetMateType(mtAngle);
  // An angle this close to 90 between an axis and a plane counts as perpendicular, whereas the
  // table keeps 45 for the same pair as an angle.
  m->SetMateParam("89.5");
  j->Refresh();
  EXPECT_EQ(m->GetManifoldPair(), mpAxisPlane);
  EXPECT_EQ(m->GetFinalMateType(), mtPerpendicular);
  // For an axis and a plane the angle is measured from the plane, so the cosine between the axis
  // and the normal is the sine of the angle.
  EXPECT_NEAR(m->NumericMateData, std::sin(89.5 * M_PI / 180), 1e-15);
  EXPECT_EQ(m->MateType(), mtAngle) << "the stored type stays";
  m->SetManifoldType(2, 3);
  m->SetMateParam("a*30");
  j->Refresh();
  // The identifier a is 2, so a*30 gives 60 degrees once the joint has been refreshed.
  EXPECT_EQ(m->nMateParam, 60) << "the parameter is an expression of the model";
  // The result is not needed. The call only makes sure that the effective type has been worked out
  // for the new parameter before NumericMateData is read.
  m->GetFinalMateType();
  EXPECT_NEAR(m->NumericMateData, 0.5, 1e-15) << "cos of the angle for other pairs";
  m->SetMateParam("90");
  j->Refresh();
  // Two planes at 90 degrees stay an angle mate. Turning into perpendicular belongs to the pair of
  // axis and plane.
  EXPECT_EQ(m->GetFinalMateType(), mtAngle);
  EXPECT_NEAR(m->NumericMateData, std::cos(M_PI / 2), 1e-15);

  int err = -1;
  TJoint* k = Read(" name=\"M\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
                   "  with matejoint; matetype=perpendicular; manifold1=plane; manifold2=plane; \n",
                   err);
  EXPECT_EQ(err, 0);
  auto* p = dynamic_cast<TMateJoint*>(k->JointData());
  // Reading alone keeps the type as written. This check has to stand before the next call, which
  // changes it.
  EXPECT_EQ(p->MateType(), mtPerpendicular);
  // Counting the equations rewrites the stored mate: perpendicular planes become an angle of 90.
  // This goes beyond the effective type above, which left the stored one alone.
  EXPECT_EQ(p->GetNMateEquations(), 1);
  EXPECT_EQ(p->MateType(), mtAngle);
  EXPECT_EQ(p->MateParam(), "90");
  // The record is saved after the rewriting, so the file gets the angle and its parameter and no
  // longer the word perpendicular.
  const std::string saved = Saved(*k);
  EXPECT_NE(saved.find("matetype=angle;"), std::string::npos) << saved;
  EXPECT_NE(saved.find("mateparam=90; "), std::string::npos) << saved;
}

TEST_F(JointKinds, MateWordsAreCaseSensitiveAndBadMatesAreReported) {
  int err = -1;
  // "Angle" with a capital letter is not a known word. The reader raises no error and the mate is
  // left undefined, which only the check reports.
  TJoint* j = Read(" name=\"M\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
                   "  with matejoint; matetype=Angle; manifold1=plane; manifold2=plane; e1z=1; e2z=1; \n",
                   err);
  EXPECT_EQ(err, 0);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  EXPECT_EQ(m->MateType(), mtUnknown);
  EXPECT_TRUE(Reports(*j, 1285));
  EXPECT_FALSE(Reports(*j, 1282)) << "one message at most";

  // Pairs each word with its type code. Words that differ only in case, and words outside the
  // list, both give -1.
  const struct {
    const char* Type;
    int Expected;
  } words[] = {{"coincident", 0}, {"concentric", 1}, {"perpendicular", 2}, {"parallel", 3},
               {"tangent", 4},    {"distance", 5},   {"angle", 6},         {"ANGLE", -1},
               {"Distance", -1},  {"unknown", -1}};
  for (const auto& w : words) EXPECT_EQ(MateTypeOfWord(w.Type), w.Expected) << w.Type;

  j = Read(" name=\"N\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
           "  with matejoint; matetype=coincident; manifold1=unknown; manifold2=plane; e1z=1; e2z=1; \n",
           err);
  // The entity without a kind was given for side 1. After reading, the sides are exchanged so that
  // the plane comes first.
  EXPECT_EQ(dynamic_cast<TMateJoint*>(j->JointData())->GetManifoldType(1), mkPlane) << "put first after reading";
  EXPECT_EQ(dynamic_cast<TMateJoint*>(j->JointData())->GetManifoldType(2), mkNone);
  EXPECT_TRUE(Reports(*j, 1282)) << "a side without kind";
  j = Read(" name=\"O\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
           "  with matejoint; matetype=concentric; manifold1=plane; manifold2=point; e1z=1; \n",
           err);
  EXPECT_TRUE(Reports(*j, 1282)) << "concentric without an axis";
  // The record has no e1 keys, so the plane's normal stays zero and its position could not be
  // judged.
  j = Read(" name=\"P\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
           "  with matejoint; matetype=distance; manifold1=plane; manifold2=point; mateparam=1; \n",
           err);
  EXPECT_TRUE(Reports(*j, 1287)) << "a plane without its normal";
  j = Read(" name=\"Q\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
           "  with matejoint; matetype=distance; manifold1=plane; manifold2=point; e1x=1; \n",
           err);
  EXPECT_FALSE(Reports(*j, 1287)) << "a point needs no direction";
  // Stronger than the check before it: this record draws no complaint of any kind.
  EXPECT_EQ(Checks(*j), "");
  Read(" name=\"R\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n  with matejoint; colour=1; \n", err);
  EXPECT_NE(err, 0) << "other keys are not accepted";
}

TEST_F(JointKinds, MateChoicesThatFitTheEntities) {
  TJoint* j = NewJoint(jtMate);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  m->SetManifoldType(1, 1);
  // As long as one side is open the pair cannot rule a type out, so the choice stays possible.
  EXPECT_TRUE(m->CanSetMateType(mtConcentric)) << "side 2 has no kind yet";
  m->SetManifoldType(2, 3);
  EXPECT_FALSE(m->CanSetMateType(mtConcentric)) << "point and plane";
  // Perpendicular, parallel, tangent and angle compare two directions, and a point has none.
  for (int t : {2, 3, 4, 6}) EXPECT_FALSE(m->CanSetMateType(t)) << t;
  // Coincident, distance and undefined work without a second direction and are allowed for a point
  // and a plane.
  for (int t : {0, 5, -1}) EXPECT_TRUE(m->CanSetMateType(t)) << t;
  m->SetManifoldType(2, 4);
  EXPECT_EQ(m->GetManifoldType(2), mkAxis) << "a cylinder is axis-like";
  EXPECT_TRUE(m->CanSetMateType(mtConcentric)) << "point and cylinder";
  // The cylinder set before stays in force as an axis. A code without a meaning does not clear the
  // side.
  m->SetManifoldType(2, 9);
  EXPECT_EQ(m->GetManifoldType(2), mkAxis) << "unknown entity codes change nothing";
  m->SetManifoldType(1, 6);
  EXPECT_EQ(m->GetManifoldType(1), mkPoint) << "a sphere is point-like";

  // From here on the question is reversed: the type is given and the kind of an entity is to be
  // chosen. A tangent mate turns down a point.
  m->SetMateType(mtTangent);
  EXPECT_FALSE(m->CanSetManifoldType(mkPoint));
  EXPECT_TRUE(m->CanSetManifoldType(mkPlane));
  m->SetMateType(mtConcentric);
  EXPECT_FALSE(m->CanSetManifoldType(mkPlane));
  // Here the type alone decides, and concentric accepts just an axis. For a given pair
  // CanSetMateType was wider and let a point go with a cylinder.
  EXPECT_FALSE(m->CanSetManifoldType(mkPoint));
  m->SetMateType(mtUnknown);
  EXPECT_TRUE(m->CanSetManifoldType(mkPoint));
  // Runs through every type code from undefined to angle. An axis suits each of them, and "no
  // kind" suits none.
  for (int t = -1; t <= 6; ++t) {
    m->SetMateType(t);
    EXPECT_TRUE(m->CanSetManifoldType(mkAxis)) << t;
    EXPECT_FALSE(m->CanSetManifoldType(mkNone)) << t;
  }
}

TEST_F(JointKinds, MateCorrectInversePutsTheHigherKindFirst) {
  int err = -1;
  // The record names the point first and the plane second. Every value differs between the sides,
  // so a part left behind in the exchange would show.
  TJoint* j = Read(" name=\"M\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
                   "  with matejoint; matetype=distance; manifold1=point; manifold2=plane; mateparam=2; \n"
                   "  ro1x=1; ro1y=a; ro1z=3; ro2x=4; ro2y=5; ro2z=6; e1x=1; e2z=1; \n",
                   err);
  EXPECT_EQ(err, 0);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  // Read through the joint: CorrectInverse ran after the record.
  EXPECT_EQ(j->Body1(), B);
  EXPECT_EQ(j->Body2(), A);
  EXPECT_EQ(m->Body1(), B);
  EXPECT_EQ(m->GetManifoldType(1), mkPlane);
  EXPECT_EQ(m->GetManifoldType(2), mkPoint);
  // The normal of the plane was read as e2z = 1 and now belongs to side 1. The first index is the
  // side from 0, the second the component from 1.
  EXPECT_EQ(m->JointVectors[0][3], 1);
  EXPECT_EQ(m->JointVectors[1][1], 1);
  EXPECT_EQ(m->GetAttachmentPoint(1, 1), "4");
  EXPECT_EQ(m->GetAttachmentPoint(2, 2), "a");
  EXPECT_EQ(j->GetAttachmentPoint(1, 3), "6");
  EXPECT_EQ(j->GetAttachmentPoint(2, 2), "a");
  // The text "a" for y moved to side 2 and has the value 2. A mere exchange of texts would not
  // have brought the number along.
  EXPECT_EQ(m->nAttachmentPoints[1][2], 2) << "the joint was refreshed";

  // Plane and point are already in order, so the call below must leave both the bodies and the
  // radii alone.
  m->Radii = {{{1, 2}, {3, 4}}};
  m->CorrectInverse();
  EXPECT_EQ(j->Body1(), B) << "a plane - point mate stays";
  EXPECT_EQ(m->Radii[0][0], 1);
  // The kinds are set to point and axis, so the next call has to exchange the sides once more and
  // A comes back as the first body.
  m->SetManifoldType(2, 2);
  m->SetManifoldType(1, 1);
  m->CorrectInverse();
  EXPECT_EQ(j->Body1(), A);
  // Whole rows change places: {1, 2}, {3, 4} become {3, 4}, {1, 2}.
  EXPECT_EQ(m->Radii[0][0], 3) << "the radii go with their sides";
  EXPECT_EQ(m->Radii[1][1], 2);
  EXPECT_GE(m->GetManifoldType(1), m->GetManifoldType(2));
}

TEST_F(JointKinds, MateRenamingReachesTheParameter) {
  TJoint* j = NewJoint(jtMate);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  m->SetMateParam("a*2+a");
  m->SetAttachmentPoint(1, 1, "a");
  // Each occurrence counts, two in the parameter "a*2+a" and one in the attachment point.
  EXPECT_EQ(m->ReplaceIdentifier("a", "b"), 3);
  EXPECT_EQ(m->MateParam(), "b*2+b");
  TJoint* c = NewJoint(jtMate);
  m->SetMateType(mtAngle);
  m->SetManifoldType(1, 3);
  // The copy was made before the type and the kind were set on the original, so it can only have
  // them from this assignment.
  c->ElAssign(j, false);
  auto* n = dynamic_cast<TMateJoint*>(c->JointData());
  EXPECT_EQ(n->MateType(), mtAngle);
  EXPECT_EQ(n->GetManifoldType(1), mkPlane);
}

// ---------------------------------------------------------------- one degree of freedom

TEST_F(JointKinds, OneDofChainAndAlignments) {
  TJoint* j = NewJoint(jtRotational);
  auto* d = dynamic_cast<T1dofJoint*>(j->JointData());
  ASSERT_NE(d, nullptr);
  // The fixed order of the chain: attachment point 1, the joint's motion, the constant twist, the
  // constant shift, the turn that aligns the directions, attachment point 2. The tests reach the
  // elements by these positions.
  const int kinds[] = {etTC, etRV, etRC, etTC, etRC, etTC};
  ASSERT_EQ(d->ETList.Count(), 6);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(d->ETList[i]->ETType(), kinds[i]) << i;
  EXPECT_EQ(d->JointVectors[0], TVector3(1, 0, 0));
  EXPECT_EQ(d->JointVectors[1], TVector3(1, 0, 0));
  EXPECT_EQ(d->ETList[4]->Coord(), 0);
  // Equal directions need no alignment. The angle is 0 and z serves as the axis.
  EXPECT_EQ(d->ETList[4]->Axis(), TVector3(0, 0, 1));
  TJoint* t = NewJoint(jtTranslational);
  EXPECT_EQ(dynamic_cast<T1dofJoint*>(t->JointData())->ETList[1]->ETType(), etTV);
  EXPECT_EQ(dynamic_cast<T1dofJoint*>(t->JointData())->JointVectors[0], TVector3(0, 1, 0));

  // The axis is the cross product of e1 and e2. For z and y it is -x, and -90 about -x turns y
  // onto z. Opposite directions have a zero cross product, so another perpendicular axis is used
  // with -180.
  const struct {
    TVector3 e1, e2;
    double Angle;
    TVector3 Axis;
  } cases[] = {
      {{0, 0, 1}, {0, 1, 0}, -90, {-1, 0, 0}},
      {{1, 0, 0}, {-1, 0, 0}, -180, {0, 0, 1}},
      {{0, 1, 0}, {0, -1, 0}, -180, {-1, 0, 0}},
  };
  for (const auto& c : cases) {
    d->JointVectors = {c.e1, c.e2};
    // Assigning the directions or constants does not touch the chain. This call carries them into
    // the elements.
    d->JointModification();
    EXPECT_NEAR(d->ETList[4]->Coord(), c.Angle, 1e-12);
    EXPECT_LT((d->ETList[4]->Axis() - c.Axis).abs(), 1e-12);
  }
  d->JointVectors = {TVector3(0, 0, 1), TVector3(0, 0, 1)};
  // The shift of 0.25 runs along the first direction, which is z here, so the translation becomes
  // (0, 0, 0.25). The 15 degrees go to the twist element.
  d->ConstX = 0.25;
  d->ConstA = 15;
  d->JointModification();
  EXPECT_EQ(d->ETList[3]->Tc()->GetEVector(1), "0");
  EXPECT_EQ(d->ETList[3]->Tc()->GetEVector(2), "0");
  EXPECT_EQ(d->ETList[3]->Tc()->GetEVector(3), "0.25");
  EXPECT_EQ(d->ETList[2]->Coord(), 15);
  d->JointVectors[0] = TVector3(0.0);
  d->JointModification();
  EXPECT_EQ(d->ETList[2]->Axis(), TVector3(1, 0, 0)) << "the twist of a zero direction turns about x";
}

// Body 2's direction e2 is brought onto e1 and the joint places body 2 at
// p1 + e1 * ConstX - A * p2, for any directions, antiparallel ones included.
TEST_F(JointKinds, OneDofJointsBringTheSecondDirectionOntoTheFirst) {
  // The seed is fixed, so the ten random pairs of directions are the same on every run.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1, 1);
  TJoint* j = NewJoint(jtRotational);
  auto* d = dynamic_cast<T1dofJoint*>(j->JointData());
  j->SetAttachmentPoint(1, 1, "0.5");
  j->SetAttachmentPoint(2, 2, "-0.3");
  j->SetAttachmentPoint(2, 3, "0.2");
  // The same points as set above, with the components that were left empty taken as zero.
  const Eigen::Vector3d p1(0.5, 0, 0), p2(0, -0.3, 0.2);
  // The special pairs come first: opposite directions, vectors longer than 1, equal directions and
  // the plain z axis against itself.
  std::vector<std::pair<Eigen::Vector3d, Eigen::Vector3d>> dirs = {
      {{0.6, 0.8, 0}, {-0.6, -0.8, 0}}, {{0, 0.6, 0.8}, {0, -0.6, -0.8}}, {{1, 1, 1}, {-2, -2, -2}},
      {{0.2, 0.3, 0.9}, {0.2, 0.3, 0.9}}, {{0, 0, 1}, {0, 0, -1}}};
  for (int n = 0; n < 10; ++n) dirs.push_back({{u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}});
  for (const auto& [a, b] : dirs) {
    // The coordinate turns body 2 about the common direction, so neither the aligned axis nor the
    // expected place may depend on it. The angle 37 shows this against 0.
    for (double theta : {0.0, 37.0}) {
      d->JointVectors = {TVector3(a.x(), a.y(), a.z()), TVector3(b.x(), b.y(), b.z())};
      d->ConstX = 0.4;
      d->ConstA = 20;
      d->JointModification();
      d->SetCoordinate1(theta);
      // The first argument is false here, so the placement follows the coordinate just set and is
      // not taken at zero.
      j->CalcRelativePosition(false, false);
      Eigen::Matrix3d A;
      for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c) A(r - 1, c - 1) = j->A12()[r][c];
      const Eigen::Vector3d e1 = a.normalized(), e2 = b.normalized();
      EXPECT_LT((A * e2 - e1).norm(), 1e-9) << a.transpose() << " / " << b.transpose();
      const Eigen::Vector3d r(j->R12()[1], j->R12()[2], j->R12()[3]);
      // The shift uses a as it was given and not its unit vector. For (1, 1, 1) and 0.4 it is
      // (0.4, 0.4, 0.4).
      EXPECT_LT((r - (p1 + a * 0.4 - A * p2)).norm(), 1e-9) << a.transpose() << " / " << b.transpose();
    }
  }
}

TEST_F(JointKinds, OneDofTimeDependenceAndKindSwitches) {
  TJoint* j = NewJoint(jtTranslational);
  auto* d = dynamic_cast<T1dofJoint*>(j->JointData());
  d->JointVectors = {TVector3(0, 0, 1), TVector3(0, 1, 0)};
  // Set before the joint becomes driven, to see whether the coordinate is still there after
  // switching back.
  d->SetCoordinate1(0.7);
  ASSERT_NE(d->JointForce(), nullptr);
  d->JointForce()->SetForceType(sftLinear);
  // Replaces the motion element by a driven one with a time function. The force goes with the old
  // element, because a prescribed motion leaves no room for a force law.
  d->SetTimeDependent(true);
  EXPECT_EQ(d->ETList[1]->ETType(), etTT);
  ASSERT_NE(d->TimeFunction(), nullptr);
  EXPECT_EQ(d->TimeFunction()->TimeFunctionType(), tfExpression);
  EXPECT_EQ(d->JointForce(), nullptr);
  EXPECT_FALSE(d->Fixation());
  d->SetTimeDependent(false);
  EXPECT_EQ(d->ETList[1]->ETType(), etTV);
  // Switching back creates a new force, and the linear law set above is not restored. The
  // coordinate, in contrast, survives both switches.
  ASSERT_NE(d->JointForce(), nullptr);
  EXPECT_EQ(d->JointForce()->ForceType(), sftNone) << "the old law is gone";
  EXPECT_EQ(d->Coordinate(), 0.7);

  // Rotational and translational joints share one data class, so only the motion element is
  // exchanged and pointers to the data stay valid.
  j->SetElementType(jtRotational);
  EXPECT_EQ(j->JointData(), d) << "the data stays between kinds 0 and 1";
  EXPECT_EQ(d->ETList[1]->ETType(), etRV);
  EXPECT_EQ(d->JointVectors[0], TVector3(0, 0, 1)) << "the directions are not reset";
  EXPECT_EQ(d->LocalGenJType(), 0);
  d->SetTimeDependent(true);
  // Switching the kind of a driven joint keeps it driven, so the new motion element is again a
  // driven one.
  j->SetElementType(jtTranslational);
  EXPECT_EQ(d->ETList[1]->ETType(), etTT);
  EXPECT_EQ(j->NDOF(), 0) << "a driven coordinate is no degree of freedom";
}

TEST_F(JointKinds, OneDofRecords) {
  int err = -1;
  // The record holds keys of the joint only and no attachment points, and it sets the angle
  // through constang.
  TJoint* j = Read(" name=\"R\"; type=rotat; bd1=\"A\"; bd2=\"B\"; \n"
                   "  with jnt1dof; tfunc=FALSE; e1z=1; e2y=1; constx=0.5; constang=10; x0=30; canlinear=False; \n"
                   "  fixation=true; \n",
                   err);
  EXPECT_EQ(err, 0);
  auto* d = dynamic_cast<T1dofJoint*>(j->JointData());
  ASSERT_NE(d, nullptr);
  EXPECT_FALSE(d->TimeDependent()) << "FALSE leaves the joint as it is";
  EXPECT_EQ(d->JointVectors[0], TVector3(0, 0, 1));
  // The default directions of a rotational joint lie along x. A trace of them would show in the
  // first component here.
  EXPECT_EQ(d->JointVectors[1], TVector3(0, 1, 0)) << "the directions start from zero";
  EXPECT_EQ(d->ConstX, 0.5);
  EXPECT_EQ(d->ConstA, 10);
  EXPECT_EQ(d->Coordinate(), 30);
  EXPECT_FALSE(d->CanLinear());
  EXPECT_TRUE(d->Fixation());
  EXPECT_EQ(d->ETList[3]->Tc()->GetEVector(3), "0.5") << "the chain follows the record";
  // The directions are z and y, the first pair of the alignment cases, so the angle is again -90.
  EXPECT_NEAR(d->ETList[4]->Coord(), -90, 1e-12);
  TStringList lines;
  d->Save(lines);
  EXPECT_EQ(lines[0], "  with jnt1dof; canlinear = false; ");
  EXPECT_EQ(lines[1], "  fixation = true;");
  // The constant angle was read as constang and is written as consta.
  EXPECT_EQ(lines[4], "  constx= 5.E-1; consta= 1.E1; x0= 3.E1; ");

  // A joint force law in a driven joint has nowhere to go.
  j = Read(" name=\"S\"; type=transl; bd1=\"A\"; bd2=\"B\"; \n"
           "  with jnt1dof; tfunc=true; constx=2; \n"
           "with scalarforce; type=linear; \n",
           err);
  // The driven joint has no force element that could take the record, so reading ends with an
  // error after the joint's own part.
  EXPECT_EQ(err, 1000);
  d = dynamic_cast<T1dofJoint*>(j->JointData());
  EXPECT_TRUE(d->TimeDependent());
  EXPECT_EQ(d->ConstX, 2) << "what was read before is kept";
  EXPECT_EQ(d->ETList[1]->ETType(), etTT);
}
// ---------------------------------------------------------------- rod

// A model object that offers its variables to the calculator.
class TVariableModel : public TZQCustomObject, public TModelVariableHolder {
 public:
  // Offers one and the same list of variables through three lookups: the list itself, a search for
  // expressions and a search by element type.
  TModelVariables& ModelVariables() override { return fVariables; }
  expr::TExpressionVariable* FindExpressionVariable(const std::string& Name) override { return fVariables.Find(Name); }
  TObject* GetElementByFullName(numerics::TElementType ElType, const std::string& Name, bool) override {
    // An element type other than a variable gets null, since this model holds nothing else.
    return ElType == numerics::etVariable ? fVariables.Find(Name) : nullptr;
  }
  // The variable is complete with name and expression before it enters the list.
  void Add(const std::string& Name, const std::string& Text) {
    auto* v = new TZQVariable(this);
    v->SetName(Name);
    v->SetExpression(Text);
    fVariables.Add(v);
  }

 private:
  TModelVariables fVariables;
};

// Adds a model time that the test controls. Length expressions read t through the global
// ModelTimeCell, which points to the fixture's Time while a test runs.
class RodJoints : public JointKinds {
 protected:
  void SetUp() override {
    JointKinds::SetUp();
    fSavedTime = ModelTimeCell;
    ModelTimeCell = &Time;
  }
  void TearDown() override {
    // The old pointer must come back before the fixture is destroyed, otherwise the global would
    // point to a member that no longer exists.
    ModelTimeCell = fSavedTime;
    JointKinds::TearDown();
  }
  double Time = 0;

 private:
  double* fSavedTime = nullptr;
};

TEST_F(RodJoints, LengthRecordsAndTheirValues) {
  int err = -1;
  // The length is read into the expression of the time function. The cbd key raises no error and
  // does not come back on saving.
  TJoint* j = Read(" name=\"R\"; type=rod; bd1=\"A\"; bd2=\"B\"; \n  with rod; length=0.5; cbd=1; \n", err);
  EXPECT_EQ(err, 0);
  auto* r = dynamic_cast<TRodJoint*>(j->JointData());
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->TimeFunctionType(), tfExpression);
  EXPECT_EQ(r->TimeFunction->sExpression, "0.5");
  TStringList lines;
  r->Save(lines);
  // Saving writes the length under function with its kind, so the text differs from the record
  // that was read.
  EXPECT_EQ(Joined(lines), "  with rod; \n  functiontype=expression;\n  function=0.5;\n"
                           "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n");
  EXPECT_EQ(j->NConstraints(), 1);

  // The constraint's values: zeros before the first evaluation, then the
  // cached length with its symbolic derivatives.
  r->TimeFunction->sExpression = "0.5+a*t*t";
  // Filled with -1 beforehand, so the zeros below show that the call has written to all three.
  double l = -1, dl = -1, ddl = -1;
  r->RodLengthData(1, l, dl, ddl);
  EXPECT_EQ(l, 0);
  EXPECT_EQ(dl, 0);
  EXPECT_EQ(ddl, 0);
  Time = 1.5;
  double x, v, a;
  // This call evaluates the expression and its derivatives. RodLengthData only hands out what is
  // cached, which is why it gave zeros before.
  r->ValueForSolver(Time, x, v, a);
  r->RodLengthData(Time, l, dl, ddl);
  // At t = 1.5 with a = 2 the length is 0.5 + 4.5 = 5, its rate 2 * 2 * 1.5 = 6 and its second
  // derivative 4.
  EXPECT_NEAR(l, 0.5 + 2 * 2.25, 1e-12);
  EXPECT_NEAR(dl, 2 * 2 * 1.5, 1e-12);
  EXPECT_NEAR(ddl, 4, 1e-12);
  // The expression uses only t and an identifier, so it can be differentiated symbolically and
  // needs no finite differences.
  EXPECT_FALSE(r->Compiled->FiniteDiff);

  TJoint* bad = Read(" name=\"S\"; type=rod; bd1=\"A\"; bd2=\"B\"; \n  with rod; length=1+; \n", err);
  EXPECT_EQ(err, 12);
  EXPECT_EQ(dynamic_cast<TRodJoint*>(bad->JointData())->TimeFunction->sExpression, "1+") << "the text is kept";

  // Beyond a file table's last abscissa: its last ordinate, no rates.
  curves::TInterpolationFunction table;
  table.XArray = {0, 1, 2};
  table.YArray = {1, 3, 4};
  table.Presented = true;
  r->SetTimeFunctionType(tfFile);
  r->TimeFunction->FileFunction = &table;
  // The time 2.5 lies behind the last abscissa 2, so the length stays at the last ordinate 4 and
  // does not move.
  r->RodLengthData(2.5, l, dl, ddl);
  EXPECT_EQ(l, 4);
  EXPECT_EQ(dl, 0);
  EXPECT_EQ(ddl, 0);
  // The table is a local of this test while the joint belongs to the model, so the pointer is
  // cleared before the table goes out of scope.
  r->TimeFunction->FileFunction = nullptr;

  // The rod's attachment points are the joint's.
  r->SetAttachmentPoint(2, 1, "a+1");
  // Checked in both directions, from the data to the joint and from the joint to the data, so
  // neither keeps a separate copy.
  EXPECT_EQ(j->GetAttachmentPoint(2, 1), "a+1");
  j->SetAttachmentPoint(1, 3, "0.1");
  EXPECT_EQ(r->GetAttachmentPoint(1, 3), "0.1");
}

TEST_F(RodJoints, LengthsOfModelVariablesUseCentralDifferences) {
  TVariableModel model;
  model.Add("w", "t*t*t");
  // This rod belongs to no joint. The model is passed in so that its expression can find the
  // variable w.
  TRodJoint rod(&model);
  int32_t err = 0;
  rod.ReadParameter("d", "2*w", err);
  EXPECT_EQ(rod.TimeFunction->sExpression, "2*w");
  Time = 0.5;
  double x, v, a;
  rod.ValueForSolver(Time, x, v, a);
  // The dependence of w on t is hidden behind the variable, so the rates come from evaluating the
  // length at shifted times.
  EXPECT_TRUE(rod.Compiled->FiniteDiff);
  // The differences move the global model time, so it has to be put back, or later evaluations
  // would use a shifted time.
  EXPECT_EQ(Time, 0.5) << "the model time is restored";
  EXPECT_NEAR(x, 2 * 0.125, 1e-12);
  // At t = 0.5 the length 2 * t^3 is 0.25, its rate 6 * t^2 = 1.5 and its second derivative 12 * t
  // = 6. The tolerances widen because differences magnify rounding errors, most of all the second
  // one.
  EXPECT_NEAR(v, 6 * 0.25, 1e-8);
  EXPECT_NEAR(a, 12 * 0.5, 1e-3);
}
// ---------------------------------------------------------------- the model's counts

TEST_F(JointKinds, ModelCountsDegreesOfFreedomAndFixationsOfRealJoints) {
  // The counts before any joint is added are subtracted later, so the test does not rely on what
  // the base model holds.
  const int32_t base = Model.TotalDOFCount(false, false);
  const int32_t baseCut = Model.TotalDOFCount(true, false);
  EXPECT_FALSE(Model.FixationPresented());
  TJoint* rot = NewJoint(jtRotational);
  TJoint* driven = NewJoint(jtTranslational);
  dynamic_cast<T1dofJoint*>(driven->JointData())->SetTimeDependent(true);
  TJoint* free = NewJoint(jtSixDof);
  TJoint* cutFree = NewJoint(jtSixDof);
  cutFree->SetCutJoint(true);  // removable: no law on its coordinates
  TJoint* cutHeld = NewJoint(jtSixDof);
  // An expression and a linear law on coordinate 0 give the cut joint a force to keep, so it
  // cannot be removed.
  ASSERT_TRUE(cutHeld->GeneralizedData()->SetJointForceExpression(0, "1"));
  cutHeld->GeneralizedData()->GetETDOF(0)->TvRv()->jointForce->SetForceType(sftLinear);
  cutHeld->SetCutJoint(true);
  ASSERT_FALSE(cutHeld->CanRemoveJoint());
  TJoint* fict = NewJoint(jtFictitious);
  // Fixing x leaves six coordinates but only five degrees of freedom. The total takes the
  // coordinates.
  dynamic_cast<TFictJoint*>(fict->JointData())->TranslationsEnabled[0] = false;
  (void)rot;
  (void)free;
  // 1 + 0 + 6 uncut; the fictitious joint counts its coordinates (6 with x
  // fixed); cut joints only with AndCut when they cannot be removed.
  EXPECT_EQ(Model.TotalDOFCount(false, false) - base, 1 + 0 + 6 + 6);
  // The extra 6 comes from the cut joint with a force law. The removable cut joint adds nothing in
  // either count.
  EXPECT_EQ(Model.TotalDOFCount(true, false) - baseCut, 1 + 0 + 6 + 6 + 6);
  EXPECT_FALSE(Model.FixationPresented());
  dynamic_cast<T1dofJoint*>(rot->JointData())->SetFixation(true);
  EXPECT_TRUE(dynamic_cast<T1dofJoint*>(rot->JointData())->Fixation());
  EXPECT_TRUE(Model.FixationPresented());
}
}  // namespace

namespace {

// The drawn normals of a mate: each side's direction, turned with its body,
// at the side's point; side 2 of a mate with the External body is drawn on
// the mate's own first body. Point-like sides and zero directions have none.
TEST_F(JointKinds, MateNormalArrowsAtRandomPlacements) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<double> u(-1, 1);
  // Builds a rotation about a random normalised axis by up to 3 radians either way.
  auto rotation = [&] {
    return Eigen::AngleAxisd(3 * u(rng), Eigen::Vector3d(u(rng), u(rng), u(rng)).normalized()).toRotationMatrix();
  };
  auto vec = [](const Eigen::Vector3d& v) { return TVector3(v(0), v(1), v(2)); };
  // Goes from Eigen's indices from 0 to the storage counted from 1.
  auto fromEigen = [](const Eigen::Matrix3d& E) {
    TMatrix3 m(0.0);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) m._[i][j] = E(i - 1, j - 1);
    return m;
  };
  auto expectNear = [](const TVector3& a, const Eigen::Vector3d& b) {
    for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a._[c], b(c - 1), 1e-12) << "component " << c;
  };
  TJoint* j = NewJoint(jtMate);
  auto* m = dynamic_cast<TMateJoint*>(j->JointData());
  ASSERT_NE(m, nullptr);
  m->SetManifoldType(1, 3);  // a plane
  m->SetManifoldType(2, 2);  // an axis
  for (int i = 0; i < 10; ++i) {
    const Eigen::Matrix3d R1 = rotation(), R2 = rotation();
    const Eigen::Vector3d c1(u(rng), u(rng), u(rng)), c2(u(rng), u(rng), u(rng)), p1(u(rng), u(rng), u(rng)),
        p2(u(rng), u(rng), u(rng)), n1(u(rng), u(rng), u(rng)), n2(u(rng), u(rng), u(rng));
    A->Orientation = fromEigen(R1);
    A->Position = vec(c1);
    B->Orientation = fromEigen(R2);
    B->Position = vec(c2);
    m->SetPoints(1, vec(p1));
    m->SetPoints(2, vec(p2));
    // The qualified name runs the base class version alone. It is called after SetPoints so that
    // the new points take effect.
    m->TBiLinkElement::Refresh();
    // The directions are given with arbitrary lengths, and the arrows are expected to have length
    // 1.
    m->JointVectors = {vec(n1), vec(n2)};
    graphics::TAVector* a1 = m->GetAnimatedNormal(1);
    ASSERT_NE(a1, nullptr);
    // The attachment point is carried into space by turning it with its body and adding the body's
    // position.
    expectNear(a1->Position, R1 * p1 + c1);
    expectNear(a1->Vector, R1 * n1.normalized());
    EXPECT_EQ(a1->Color(), 255u);
    graphics::TAVector* a2 = m->GetAnimatedNormal(2);
    ASSERT_NE(a2, nullptr);
    expectNear(a2->Position, R2 * p2 + c2);
    expectNear(a2->Vector, R2 * n2.normalized());
    EXPECT_EQ(a2->Color(), 16711680u);
  }
  // Side 2 on the External body: drawn on the mate's own first body.
  j->SetBody2(ExternalBody);
  // The mate's own first body is set as well, since it is the one the arrow of side 2 falls back
  // on.
  m->SetBody1(A);
  graphics::TAVector* a2 = m->GetAnimatedNormal(2);
  ASSERT_NE(a2, nullptr);
  // Point 2 is placed with the position and orientation of A, which still has the placement of the
  // last random round.
  const TVector3 expected = A->Orientation * m->GetPoints(2) + A->Position;
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(a2->Position._[c], expected._[c], 1e-12);
  // None for a zero direction, a point-like side, a missing body or without
  // a joint element.
  m->JointVectors[1] = TVector3(0, 1e-13, 0);
  // The component 1e-13 is too small to count as a direction.
  EXPECT_EQ(m->GetAnimatedNormal(2), nullptr);
  m->SetManifoldType(1, 1);  // a point
  EXPECT_EQ(m->GetAnimatedNormal(1), nullptr);
  // The kind is put back to a plane, so in the next check the missing body is the only reason left
  // for having no arrow.
  m->SetManifoldType(1, 3);
  j->SetBody1(nullptr);
  EXPECT_EQ(m->GetAnimatedNormal(1), nullptr);
  TMateJoint lone(&Model);
  lone.SetManifoldType(1, 3);
  // Kind and direction are both valid here, so the null result comes from the mate having no joint
  // element.
  lone.JointVectors[0] = TVector3(1, 0, 0);
  EXPECT_EQ(lone.GetAnimatedNormal(1), nullptr);
}

}  // namespace
