/*
 * Checks bodies and the points, frames and sensors attached to them: placement, text records,
 * copying, tree relations, pictures and result lists. Rotations are compared with Eigen, so the
 * expected values do not come from the code under test. Most record tests send statements through
 * a reader into a new element of the fixture's model, then compare getters, the error code or the
 * text saved again. Tests that need a base body point the global Base0Body at a local one and must
 * put the old pointer back before they end. The parser is shared as well, so the test that uses it
 * clears it afterwards.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <string>

#include "model/bodies/Body.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Eigen counts rows and columns from 0 and TMatrix3 from 1, hence the shift by one. Nothing is
// transposed: columns stay columns, which the placement test depends on.
TMatrix3 FromEigen(const Eigen::Matrix3d& R) {
  TMatrix3 M;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) M[i + 1][j + 1] = R(i, j);
  return M;
}

}  // namespace

TEST(BodyPlacement, BodyAxesAreTheColumnsOfTheOrientation) {
  // A turn about an oblique axis and a shift: x_global = r + R x_body, with R
  // taken from an independent rotation library.
  const Eigen::Matrix3d R = Eigen::AngleAxisd(0.7, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
  const Eigen::Matrix3d R0 = Eigen::AngleAxisd(-1.2, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix();
  // Current and initial placement get different shifts and rotations, so a method that read the
  // wrong pair would give a visibly different point.
  const Eigen::Vector3d r(1, 2, 3), r0(-4, 0.5, 2), p(0.3, -1.1, 2.4);
  TBody body;
  body.Position = TVector3(r.x(), r.y(), r.z());
  body.Orientation = FromEigen(R);
  body.Position0 = TVector3(r0.x(), r0.y(), r0.z());
  body.Orientation0 = FromEigen(R0);
  const TVector3 point(p.x(), p.y(), p.z());
  const Eigen::Vector3d g = r + R * p, g0 = r0 + R0 * p;
  const TVector3 a = body.PointToSC0(point), a0 = body.Point0ToSC0(point);
  // The same shift between indices from 1 and indices from 0 as in FromEigen.
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(a[i + 1], g(i), 1e-14);
    EXPECT_NEAR(a0[i + 1], g0(i), 1e-14);
  }
  // PointToSC1 is the inverse of PointToSC0, so the global point must lead back to the body point
  // within rounding.
  const TVector3 back = body.PointToSC1(a);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(back[i], point[i], 1e-14);

  // A quarter turn about z: body axis x points along global y.
  body.Position = TVector3(0.0);
  body.Orientation = FromEigen(Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix());
  // The first column of the quarter turn is (0, 1, 0). With rows and columns exchanged the result
  // would be (0, -1, 0), so the sign of the second coordinate settles the convention.
  const TVector3 x = body.PointToSC0(TVector3(1, 0, 0));
  EXPECT_NEAR(x[1], 0, 1e-15);
  EXPECT_NEAR(x[2], 1, 1e-15);
}

// ---- the body record

#include "base/ReadUtil.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ListText.h"

namespace {

// Each test gets a fresh model, so the body numbers in saved records start again from body1.
class BodyRecord : public ::testing::Test {
 protected:
  // Reads a record body (the statements after the "with body" header) into
  // a new body of the model; the reader's error code in Err.
  TBody* Read(const std::string& Text, int& Err) {
    // Each call adds one more body, which is why a record read back is saved under the next
    // number.
    TBody* b = Model.AddBody("");
    // The closing statement is added here, so the tests pass only the statements between the
    // header and the end.
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string s;
    b->ReadClassParameters(*reader, s);
    // The code is copied out because the reader is gone after the return; the body stays, owned by
    // the model, even after a read error.
    Err = reader->Err_Code;
    return b;
  }
  static std::string Saved(TBody& B) {
    TStringList lines;
    B.Save(lines);
    return Joined(lines);
  }
  // The record without its "with bodyN; " prefix.
  static std::string Statements(const std::string& Record) { return Record.substr(Record.find("; ") + 2); }
  TZQMBSObject Model;
};

}  // namespace

TEST_F(BodyRecord, NewBodyWritesJointKindInertiaAndOneFrame) {
  // The name is written between double quotes, so the ones inside it are saved as single quotes.
  TBody* b = Model.AddBody("Frame \"A\"");
  const std::string text = Saved(*b);
  EXPECT_EQ(text,
            "with body1; name=\"Frame 'A'\"; ppjoint=0; \n"
            "  m=; ixx=; ixy=; ixz=; iyy=; iyz=; izz=; rcx=; rcy=; rcz=; \n"
            "    opoints={\n"
            "      '' '' '' 'LSC'  '0' '0' '0' '0' '0' '0'\n"
            "    };\n");
  // Starts at -1, so the check for 0 also shows that the reader's code was really handed over.
  int err = -1;
  TBody* back = Read(Statements(text), err);
  EXPECT_EQ(err, 0);
  // A new body already has its LSC frame. Reading the record must replace that frame, not add a
  // second one.
  ASSERT_EQ(back->OrientedPoints.Count(), 1);
  EXPECT_EQ(back->OrientedPoints[0]->Name(), "LSC");
  EXPECT_EQ(back->OrientedPoints[0]->Parent(), back);
  // Only the body number in the header differs between the two records; everything after the first
  // line must be the same.
  EXPECT_EQ(Saved(*back), "with body2; name=\"Frame 'A'\"; ppjoint=0; \n" + text.substr(text.find('\n') + 1));
}

TEST_F(BodyRecord, FullRecordRoundTripsByteForByte) {
  const std::string statements =
      "name=\"Arm\"; visible=false; wired=true; type=wset; ppjoint=3; \n"
      "  m=2*k; ixx=1.5; ixy=; ixz=-0.25; iyy=2; iyz=; izz=3; rcx=0.1; rcy=; rcz=-1; \n"
      "am11=4; \n"
      "am44=0.5; \n"
      "\n"
      "    cpoints={\n"
      "      '1' 'k' '-2.5' 'tip' \n"
      "      '' '0' '3' 'root' \n"
      "    };\n"
      "    opoints={\n"
      "      '0' '0' '1' 'frame'  '3' '90' '1' '45' '0' '0'\n"
      "    };\n"
      "    vectors={\n"
      "      '1' '2' '3' 'dir'  '0' '0.6' '0.8'\n"
      "    };\n";
  int err = -1;
  // The identifier k was not added to the model before, and using it in the mass and in a point is
  // still no error.
  TBody* b = Read(statements, err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(b->BodyType(), bdRWSimple);
  EXPECT_FALSE(b->BodyVisible);
  EXPECT_EQ(b->ParkPJointType(), 3);
  // The statements are already in the order and spacing of Save, with empty values kept empty, so
  // the comparison covers the whole text after the header.
  EXPECT_EQ(Statements(Saved(*b)), statements);
  ASSERT_EQ(b->Points.Count(), 2);
  EXPECT_EQ(b->Points[1]->Parent(), b);
  // The frame turned by 90 degrees about z, then 45 about the new x: its
  // third axis is Rz(90) Rx(45) e3 = (sin 45, 0, cos 45).
  const TVector3 e = b->OrientedPoints[0]->VectorEx();
  // Worked out: Rx(45) turns e3 into (0, -0.707, 0.707), and Rz(90) carries -y to +x, which gives
  // (0.707, 0, 0.707).
  EXPECT_NEAR(e[1], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(e[2], 0, 1e-15);
  EXPECT_NEAR(e[3], std::sqrt(0.5), 1e-15);
}

TEST_F(BodyRecord, KindChangeAfterInertiaKeepsTheInertia) {
  int err = -1;
  // The kind comes last on purpose: when it is read, the inertia is already there and must move
  // over to the new kind. The kind name is also recognised in capitals.
  TBody* b = Read("name=\"W\"; m=12; ixx=3; rcy=0.5; am22=1; type=WSETROTAT; \n", err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(b->BodyType(), bdRWHyrostat);
  ASSERT_NE(b->BodyData(), nullptr);
  EXPECT_EQ(b->MassBody(), "12");
  EXPECT_EQ(b->IXBody(), "3");
  EXPECT_EQ(b->BodyData()->GetRCenter(2), "0.5");
  EXPECT_EQ(b->BodyData()->GetAddedMass(2, 2), "1");

  // Kinds that own inertia keep it among themselves; a kind without inertia
  // drops it and the next kind with inertia starts from defaults.
  b->SetBodyType(bdRWRight);
  EXPECT_EQ(b->MassBody(), "12");
  EXPECT_EQ(b->nMass(), 0);  // the right wheel reports no mass
  // The entered mass is still there; only nMass leaves it out for this kind, and it returns with
  // bdGeneral.
  EXPECT_EQ(b->MassNumeric(), 12);
  b->SetBodyType(bdGeneral);
  EXPECT_EQ(b->nMass(), 12);
  b->SetBodyType(bdNoType);
  EXPECT_EQ(b->BodyData(), nullptr);
  EXPECT_EQ(b->nMass(), 0);
  b->SetBodyType(bdGeneral);
  ASSERT_NE(b->BodyData(), nullptr);
  // The mass 12 was lost with the data of the kind before, so the new data starts with an empty
  // text.
  EXPECT_EQ(b->MassBody(), "");
}

TEST_F(BodyRecord, BadInputGivesItsCodeAndKeepsWhatWasRead) {
  struct Case {
    const char* what;
    const char* statements;
    int code;
  } cases[] = {
      {"unknown key", "name=\"B\"; m=5; colour=red; \n", 3},
      {"placement without own joint", "name=\"B\"; m=5; x=1; \n", 3},
      {"bad placement number", "name=\"B\"; m=5; jointbody=true; x=1..2; \n", 1},
      {"bad park joint number", "name=\"B\"; m=5; ppjoint=two; \n", 1},
  };
  // In each case the faulty statement comes last, so name and mass were read before it and must
  // survive. Code 3 stands for a key that is not accepted, code 1 for a value that is no number; x
  // is a key only once the body has its own joint.
  for (const auto& c : cases) {
    int err = -1;
    TBody* b = Read(c.statements, err);
    EXPECT_EQ(err, c.code) << c.what;
    EXPECT_EQ(b->Name(), "B") << c.what;
    EXPECT_EQ(b->MassBody(), "5") << c.what;
  }
}

// The initial coordinates and the enabled flags of the six degrees of
// freedom of a body's own joint (rotations in degrees).
std::array<double, 6> Coord0(const TJoint* J) {
  std::array<double, 6> q{};
  // Elements 0 to 2 are the shifts along x, y and z, elements 3 to 5 the three rotations.
  for (int i = 0; i < 6; ++i) q[size_t(i)] = J->GeneralizedData()->GetETDOF(i)->Coord();
  return q;
}
std::array<bool, 6> DofEnabled(const TJoint* J) {
  std::array<bool, 6> e{};
  for (int i = 0; i < 6; ++i) e[size_t(i)] = J->GeneralizedData()->GetETDOF(i)->Enabled();
  return e;
}

TEST_F(BodyRecord, OwnJointTakesThePlacementKeys) {
  int err = -1;
  // jointbody must come before the placement keys, since they write into the joint it creates. The
  // angles are given under two spellings, ax and angy.
  TBody* b = Read("name=\"P\"; jointbody=TRUE; x=1; y=-2; z=3; ax=10; angy=20; az=30; \n", err);
  EXPECT_EQ(err, 0);
  ASSERT_NE(b->BodyJoint(), nullptr);
  EXPECT_TRUE(b->BodyJoint()->JointOfBody);
  EXPECT_EQ(Coord0(b->BodyJoint()), (std::array<double, 6>{1, -2, 3, 10, 20, 30}));
  EXPECT_EQ(DofEnabled(b->BodyJoint()), (std::array<bool, 6>{true, true, true, true, true, true}));

  TBody* f = Read("name=\"F\"; jointbody=fixed; \n", err);
  ASSERT_NE(f->BodyJoint(), nullptr);
  // The empty braces mean six times false: a fixed own joint keeps all its elements but enables
  // none.
  EXPECT_EQ(DofEnabled(f->BodyJoint()), (std::array<bool, 6>{}));

  // Placement from a vector and a matrix: angles of the sequence 1-2-3 in
  // degrees. The matrix Rx(a) Ry(b) Rz(c) from an independent library.
  const double a = 0.3, bb = -0.4, c = M_PI / 2;
  // The factors are in the order of the joint's rotations 1-2-3, so the three angles can be read
  // back one by one.
  const Eigen::Matrix3d R = (Eigen::AngleAxisd(a, Eigen::Vector3d::UnitX()) *
                             Eigen::AngleAxisd(bb, Eigen::Vector3d::UnitY()) *
                             Eigen::AngleAxisd(c, Eigen::Vector3d::UnitZ()))
                                .toRotationMatrix();
  b->SetPosition(TVector3(4, 5, 6));
  b->SetOrientation(FromEigen(R));
  const auto q = Coord0(b->BodyJoint());
  EXPECT_EQ(q[0], 4);
  EXPECT_EQ(q[2], 6);
  // The joint holds degrees: 0.3 rad is about 17.19 and -0.4 rad about -22.92.
  EXPECT_NEAR(q[3], a * 180 / M_PI, 1e-12);
  EXPECT_NEAR(q[4], bb * 180 / M_PI, 1e-12);
  EXPECT_NEAR(q[5], 90, 1e-12);
}

TEST_F(BodyRecord, ContactSurfaceAndVisibilityKeys) {
  int err = -1;
  TBody* b = Read("name=\"C\"; visible=TRUE; contgoindex=-1; contgotype=1; \n", err);
  EXPECT_EQ(err, 0);
  EXPECT_FALSE(b->BodyVisible);  // compared exactly
  EXPECT_EQ(b->ContactGOIndex(), -1);
  // With the index at -1 there is no contact surface, so neither key is written, although a
  // contact type was given.
  EXPECT_EQ(Saved(*b).find("contgo"), std::string::npos);
  // Kind 1, the negative value and 8, which lies above the range, all become 0; 0, 2 and 7 are
  // kept.
  for (auto [in, out] : {std::pair{0, 0}, {1, 0}, {2, 2}, {7, 7}, {8, 0}, {-3, 0}}) {
    b->SetParkPJointType(in);
    EXPECT_EQ(b->ParkPJointType(), out) << in;
  }
}

TEST_F(BodyRecord, PointsByNameAndIndex) {
  int err = -1;
  TBody* b = Read("name=\"N\"; cpoints={'1' '0' '0' 'Tip'}; vectors={'0' '0' '0' 'dir' '1' '0' '0'}; \n", err);
  // One point, one vector and the LSC frame that a new body starts with; the index runs through
  // them in that order.
  ASSERT_EQ(b->NPoints(), 3);
  // Blanks and capital letters do not count in a name search; for vectors the quotes around the
  // name are dropped too.
  EXPECT_EQ(b->GetPointByName(" t i p "), b->Points[0]);
  EXPECT_EQ(b->GetZQPoint(1), b->Vectors[0]);
  EXPECT_EQ(b->GetZQPoint(2)->Name(), "LSC");
  EXPECT_EQ(b->GetZQPoint(3), nullptr);
  EXPECT_EQ(b->GetVectorByName(" \"DIR\" "), b->Vectors[0]);
  EXPECT_EQ(b->GetOrientedPointByName("lsc"), b->OrientedPoints[0]);
  EXPECT_EQ(b->GetOrientedPointByName("dir"), nullptr);
  // A point counts as existing when it is close enough: a distance of 1e-10 still matches, 1e-8
  // does not.
  EXPECT_TRUE(b->PointExists(TVector3(1 + 1e-10, 0, 0)));
  EXPECT_FALSE(b->PointExists(TVector3(1 + 1e-8, 0, 0)));
  EXPECT_EQ(b->GetInertiaFunction(4), "bodyinertia( ixy, \"N\" )");
  // Index 12 has no inertia name, so its place stays empty while the rest of the call is still
  // written.
  EXPECT_EQ(b->GetInertiaFunction(12), "bodyinertia( , \"N\" )");
}

// ---- sensors and local frames

namespace {

// Reads the statements after a record header into an element; the reader's
// error code.
int ReadInto(base::TReadWriteElement& E, const std::string& Statements) {
  auto reader = base::TReadUtil::CreateFromString(Statements + "with end;\n");
  std::string s;
  E.ReadClassParameters(*reader, s);
  return reader->Err_Code;
}

std::string SavedElement(base::TReadWriteElement& E) {
  TStringList lines;
  E.Save(lines);
  return Joined(lines);
}

}  // namespace

TEST_F(BodyRecord, SensorAndLocalFrameRecordsRoundTrip) {
  // Must exist before the sensor and the frame are read, because their "body" key looks the body
  // up by name.
  TBody* arm = Model.AddBody("Arm");
  const std::string sensor =
      "with sensor;\n"
      "  name =\"tip\";\n"
      "  body=\"Arm\";\n"
      "  point=1,k*2,-0.5,;\n"
      "  comment=\"at the end\";\n";
  TSensor s(&Model);
  // Only the part after the first line is read; the header is not part of the parameters, but Save
  // writes it again.
  EXPECT_EQ(ReadInto(s, sensor.substr(sensor.find('\n') + 1)), 0);
  EXPECT_EQ(s.Parent(), arm);
  EXPECT_EQ(s.GetPoint(2), "k*2");
  EXPECT_EQ(SavedElement(s), sensor);

  const std::string frame =
      "with localsc;\n"
      "  name =\"F\";\n"
      "  body=\"Arm\";\n"
      "  point=0,0,1,;\n"
      "  rotation=3,90,1,45,0,0,;\n";
  TLocalSC f(&Model);
  // The rotation numbers are pairs of axis and angle: 90 degrees about axis 3, 45 about axis 1,
  // and an unused pair of zeros.
  EXPECT_EQ(ReadInto(f, frame.substr(frame.find('\n') + 1)), 0);
  EXPECT_EQ(SavedElement(f), frame);
  // Rz(90) Rx(45): the third axis is (sin 45, 0, cos 45).
  EXPECT_NEAR(f.VectorEx()[1], std::sqrt(0.5), 1e-15);
  EXPECT_NEAR(f.VectorEx()[3], std::sqrt(0.5), 1e-15);
  EXPECT_EQ(f.BasicElementType, numerics::etLSC);
  EXPECT_EQ(s.BasicElementType, numerics::etSensor);
}

TEST_F(BodyRecord, SensorEdgeValues) {
  TLocalSC f(&Model);
  // A body name that is not found is no read error; the frame just has no parent.
  EXPECT_EQ(ReadInto(f, "name=\"F\"; body=\"nobody\"; point=1,2,3; rotation=3,90,1,45,0,0; \n"), 0);
  // Two coordinates and five rotation numbers change nothing.
  EXPECT_EQ(ReadInto(f, "point=7,8; rotation=1,30,2,60,3; \n"), 0);
  EXPECT_EQ(f.Parent(), nullptr);
  EXPECT_EQ(f.StringPoint(), "(1,2,3)");
  // Still the values of the first read: the short list is dropped whole, not taken as far as it
  // goes.
  EXPECT_EQ(f.GetAxis(1), 3);
  EXPECT_EQ(f.GetAngle(2), 45);
  EXPECT_EQ(ReadInto(f, "colour=red; \n"), 3);

  TZQ3DPoint p(&Model);
  p.SetPoint(2, "b");
  p.SetPoint(3, " ");
  // A coordinate that is empty or blank is shown as 0, while an expression is shown as its text.
  EXPECT_EQ(p.StringPoint(), "(0,b,0)");
}

TEST_F(BodyRecord, CopyTakesPointsInertiaAndOwnJointButNotTheKind) {
  int err = -1;
  TBody* src = Read(
      "name=\"S\"; type=wset; wired=true; m=k; izz=2; jointbody=true; x=1; az=30; "
      "cpoints={'1' '2' '3' 'a'}; opoints={'0' '0' '0' 'o' '3' '90' '0' '0' '0' '0'}; "
      "vectors={'0' '0' '0' 'v' '0' '1' '0'}; \n",
      err);
  ASSERT_EQ(err, 0);
  TBody* copy = Model.AddBody("C");
  copy->ElAssign(src, false);
  // The source is a wheelset kind and wired; the copy keeps the kind and the flag of a new body.
  EXPECT_EQ(copy->BodyType(), bdGeneral);
  EXPECT_FALSE(copy->Wired);
  EXPECT_EQ(copy->MassBody(), "k");
  EXPECT_EQ(copy->IZBody(), "2");
  // The copy's own LSC frame gives way to the source's frame "o", so the count is three and not
  // four.
  ASSERT_EQ(copy->NPoints(), 3);
  for (int i = 0; i < 3; ++i) {
    // The copy must have points of its own with itself as parent; shared ones would change
    // together with the source.
    EXPECT_NE(copy->GetZQPoint(i), src->GetZQPoint(i));
    EXPECT_EQ(copy->GetZQPoint(i)->Parent(), copy);
    EXPECT_EQ(copy->GetZQPoint(i)->Name(), src->GetZQPoint(i)->Name());
  }
  EXPECT_EQ(copy->OrientedPoints[0]->GetAxis(1), 3);
  EXPECT_EQ(copy->Vectors[0]->Vector, TVector3(0, 1, 0));
  ASSERT_NE(copy->BodyJoint(), nullptr);
  EXPECT_EQ(Coord0(copy->BodyJoint()), Coord0(src->BodyJoint()));

  // Renaming reaches points, vectors, frames and the inertia data.
  copy->Points[0]->SetPoint(1, "k+1");
  copy->Vectors[0]->SetPoint(2, "2*k");
  // Three texts hold k: the mass "k", "k+1" and "2*k". The result counts the replacements.
  EXPECT_EQ(copy->ReplaceIdentifier("k", "q"), 3);
  EXPECT_EQ(copy->Points[0]->GetPoint(1), "q+1");
}

TEST_F(BodyRecord, PointDirectionsInGlobalAxes) {
  TBody* b = Model.AddBody("B");
  // A body turned a quarter about x: body y points along global z.
  b->Orientation = TMatrix3({1, 0, 0, 0, 0, -1, 0, 1, 0});
  b->Position = TVector3(1, 1, 1);
  auto* v = new TZQ3dVector(&Model);
  v->SetParent(b);
  v->Vector = TVector3(0, 1, 0);
  v->SetFromNumeric(TVector3(0.5, 0, 0.25));
  b->Vectors.Add(v);
  EXPECT_EQ(v->StringPoint(), "(0.5,0,0.25)");
  // A direction is only turned, a point is also shifted: (0.5, 0, 0.25) turns into (0.5, -0.25,
  // 0), and adding (1, 1, 1) gives (1.5, 0.75, 1).
  const TVector3 d = v->Vector0(), p = v->Point0();
  EXPECT_EQ(d, TVector3(0, 0, 1));
  EXPECT_EQ(p, TVector3(1.5, 0.75, 1));
  // The LSC frame: its third axis (body z) points along global -y.
  EXPECT_EQ(b->OrientedPoints[0]->Vector0(), TVector3(0, -1, 0));
  TZQ3DPoint plain(&Model);
  // A plain point has no direction, which shows as the zero vector.
  EXPECT_EQ(plain.Vector0(), TVector3(0.0));

  // An axis 0 or an angle 0 adds no rotation.
  TZQ3dOrientedPoint o(&Model);
  o.SetAxis(1, 0);
  o.SetAngle(1, 30);
  o.SetAxis(2, 2);
  // The first pair has an angle but no axis, the second an axis but no angle, so the frame stays
  // unturned.
  EXPECT_TRUE(o.Orientation.is_equal(TMatrix3(1.0)));
}

TEST_F(BodyRecord, EqualPointsAndRoadWheels) {
  int err = -1;
  TBody* b = Read("name=\"wheel_tyre\"; cpoints={'1' '0' '0' 'a' '1' '0' '0' 'b' '2' '0' '0' 'c'}; "
                  "opoints={'1' '0' '0' 'o'}; \n",
                  err);
  ASSERT_EQ(b->NPoints(), 4);
  // The given point is off by 5e-10, which still counts as equal. Points a and b and the frame o
  // go, so one call clears the point and the frame lists alike; c at x = 2 stays.
  b->RemoveEqualPoints(TVector3(1, 0, 5e-10));
  ASSERT_EQ(b->NPoints(), 1);
  EXPECT_EQ(b->Points[0]->Name(), "c");
  EXPECT_EQ(b->OrientedPoints.Count(), 0);

  struct Case {
    const char* comment;
    bool wheel, withJoint;
  } cases[] = {{"  Wheel_TYRE ", true, false}, {"wheel_tyre_joint", true, true}, {"tyre", false, false}, {"", false, false}};
  for (const auto& c : cases) {
    b->Comments = c.comment;
    // The comment decides, not the name: this body is called "wheel_tyre", yet with an empty
    // comment it is no road wheel.
    EXPECT_EQ(b->IsRoadWheel(), c.wheel) << c.comment;
    EXPECT_EQ(b->IsRoadWheelWithJoint(), c.withJoint) << c.comment;
  }
}

TEST_F(BodyRecord, PartNamesAndInertiaByIndex) {
  int err = -1;
  // Each value is its index plus one, so the loop below shows the index order directly. That order
  // puts the three moments first, unlike the saved record, where ixy follows ixx.
  TBody* b = Read("name=\"P\"; parts=\"bolt\",\"nut\",; m=1; ixx=2; iyy=3; izz=4; ixy=5; ixz=6; iyz=7; "
                  "rcx=8; rcy=9; rcz=10; \n",
                  err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(b->PartNameList.Count(), 2);
  // The names are stored with their quotes, which is also how they are written back.
  EXPECT_EQ(b->PartNameList[0], "\"bolt\"");
  EXPECT_EQ(b->PartNameList[1], "\"nut\"");
  // Written back after the point lists, a comma after every name.
  const std::string saved = Saved(*b);
  EXPECT_NE(saved.find("    };\n  parts=\"bolt\",\"nut\",;\n"), std::string::npos) << saved;
  // Index order: mass, Ixx, Iyy, Izz, Ixy, Ixz, Iyz, centre x, y, z.
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(b->GetNumericInertia(i), i + 1) << i;
  // An index outside 0 to 9 gives 0 instead of an error.
  EXPECT_EQ(b->GetNumericInertia(10), 0);
  EXPECT_EQ(b->GetNumericInertia(-1), 0);
  EXPECT_EQ(b->IYZBody(), "7");
}

// ---- inertia expressions of model identifiers

#include "expr/Parser.h"
#include "model/elements/Identifiers.h"

TEST_F(BodyRecord, InertiaExpressionsOfModelIdentifiersAreReadAndEvaluated) {
  Model.IdentifierList->AddIdentifier("h", 3, true, posLast, "");
  Model.IdentifierList->AddIdentifier("m1", 4, true, posLast, "");
  int err = -1;
  // With h = 3 and m1 = 4 the expressions give ixx = 4 * 3 * 3 / 12 = 3 and rcz = 3 / 2 = 1.5.
  TBody* b = Read("name=\"B\"; m=m1; ixx=m1*h*h/12; rcx=0.5; rcz=h/2; \n", err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(b->BodyData()->GetRCenter(3), "h/2");
  // The number is already evaluated by the read itself; index 3 is the z coordinate.
  EXPECT_EQ(b->BodyData()->rCenter[3], 1.5);
  // By index: mass, Ixx, ..., centre z, with the model's identifiers.
  EXPECT_EQ(b->GetNumericInertia(0), 4);
  EXPECT_EQ(b->GetNumericInertia(1), 3);
  EXPECT_EQ(b->GetNumericInertia(7), 0.5);
  EXPECT_EQ(b->GetNumericInertia(9), 1.5);
  // A text that is no expression is a read error that a later good key does
  // not clear; the text is kept.
  TBody* bad = Read("name=\"C\"; rcz=(h/2; m=1; \n", err);
  // The mass read after the faulty text is fine, yet the error code must still be there at the
  // end.
  EXPECT_NE(err, 0);
  EXPECT_EQ(bad->BodyData()->GetRCenter(3), "(h/2");
  EXPECT_EQ(bad->MassBody(), "1");

  // Asked for while the shared parser is busy with another formula, the
  // value does not disturb it.
  expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
  double t = 2;
  expr::GlobalParser->AddVariable("t", &t);
  expr::TEvaluatorList list;
  // Asked for between adding t and adding the formula. If the evaluation left the shared parser
  // changed, t would be unknown to the next formula.
  const double inner = b->GetNumericInertia(9);
  list.AddFormula("t*10");
  EXPECT_EQ(inner, 1.5);
  // With t = 2 the formula gives 20, which shows that t survived.
  EXPECT_EQ(list.GetEvaluate(0), 20);
  // The parser holds a pointer to the local variable t, so it must be cleared before t goes out of
  // scope.
  expr::GlobalParser->Clear();
}

// ---- the tree around a body, its picture and its results

#include "base/LocalisedStrings.h"
#include "model/joints/SixDofJoint.h"
#include "model/object/ModelGraphicObject.h"

TEST_F(BodyRecord, TreeRelationsThroughTheAdjustedJoints) {
  TBody base;
  base.SetName("Base0");
  // The global pointer is kept, because the base used here is a local that ends with the test.
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  TBody* a = Model.AddBody("A");
  TBody* b = Model.AddBody("B");
  TBody* c = Model.AddBody("C");
  // base -(free) - A -(fixed)- B -(free)- C; the joint of C is written
  // from C to B.
  TModelJoint* ja = Model.AddJoint("ja");
  ja->SetElementType(jtSixDof);
  ja->SetBody1(&base);
  ja->SetBody2(a);
  TModelJoint* jb = Model.AddJoint("jb");
  jb->SetElementType(jtSixDof);
  // With all its elements disabled, a free joint holds its two bodies together as if fixed.
  static_cast<T6DofJoint*>(jb->JointData())->MakeAllETDisabled();
  jb->SetBody1(a);
  jb->SetBody2(b);
  TModelJoint* jc = Model.AddJoint("jc");
  jc->SetElementType(jtSixDof);
  jc->SetBody1(c);
  jc->SetBody2(b);
  a->AdjustedJoint = ja;
  b->AdjustedJoint = jb;
  c->AdjustedJoint = jc;

  EXPECT_EQ(a->PrevBody(), &base);
  EXPECT_EQ(b->PrevBody(), a);
  // C is body 1 of its joint here. The previous body is the one at the other end of the adjusted
  // joint, whichever way round the joint was written.
  EXPECT_EQ(c->PrevBody(), b);
  EXPECT_EQ(base.PrevBody(), nullptr);
  // Only the joint next to the body counts: B is fixed to A, but C hangs on B by a free joint. The
  // base counts as fixed to itself.
  EXPECT_EQ(b->IsFixedTo(), a);
  EXPECT_EQ(a->IsFixedTo(), nullptr);
  EXPECT_EQ(c->IsFixedTo(), nullptr);
  EXPECT_EQ(base.IsFixedTo(), &base);
  EXPECT_TRUE(a->IsKinematicAncestorOf(c));
  // A body counts as its own ancestor.
  EXPECT_TRUE(c->IsKinematicAncestorOf(c));
  EXPECT_FALSE(c->IsKinematicAncestorOf(a));
  EXPECT_FALSE(b->IsMassPoint());
  // A body fixed to another may have zero inertia.
  EXPECT_TRUE(b->BodyData()->CanHaveZeroInertia());
  EXPECT_FALSE(c->BodyData()->CanHaveZeroInertia());

  TList joints;
  b->GetConnectedJoints(&joints);
  // The joint ja does not touch B, so it is not listed.
  ASSERT_EQ(joints.Count(), 2);
  EXPECT_EQ(joints[0], jb);
  EXPECT_EQ(joints[1], jc);
  b->GetConnectedJoints(nullptr);  // nothing to fill

  int32_t index = -5, isubs = -5;
  // Both numbers start at -5, so the check shows that both are set for the base as well.
  base.SimIndex(index, isubs);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(isubs, 1);
  Model.SetSimGlobalIndex(4);
  c->SimIndex(index, isubs);
  // The subsystem number is the global index given to the model just above.
  EXPECT_EQ(isubs, 4);
  EXPECT_EQ(index, Model.GetElementLocalIndex(numerics::etBody, static_cast<const TObject*>(c)));
  // The links and the global base pointer are reset while the local base still exists.
  for (TBody* x : {a, b, c}) x->AdjustedJoint = nullptr;
  Base0Body = oldBase;
}

TEST_F(BodyRecord, PictureByIndexSceneAndWheelset) {
  auto* g0 = new TModelGraphicObject(&Model);
  auto* g1 = new TModelGraphicObject(&Model);
  Model.GOList.Add(g0);
  Model.GOList.Add(g1);
  TBody* frame = Model.AddBody("Frame");
  TBody* wheelset = Model.AddBody("Wheelset");
  TBody* wheel = Model.AddBody("Wheel");
  EXPECT_EQ(frame->BodyImage(), nullptr);
  frame->SetGOIndex(1);
  EXPECT_EQ(frame->BodyImage(), g1);
  TModelGraphicObject direct(&Model);
  frame->BodyGO = &direct;
  // A picture set directly goes before the one found by index, which is still 1.
  EXPECT_EQ(frame->BodyImage(), &direct);

  // The base body shows the scene.
  TBody base(&Model);
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  // Being the base is not enough; a scene number must be set before there is a picture.
  EXPECT_EQ(base.BodyImage(), nullptr);
  Model.SetSceneID(0);
  EXPECT_EQ(base.BodyImage(), g0);
  Base0Body = oldBase;

  // A rail wheel without picture borrows the wheelset's (the second body).
  wheelset->SetBodyType(bdRWHyrostat);
  wheelset->SetGOIndex(0);
  wheel->SetBodyType(bdRWSimple);
  EXPECT_EQ(wheel->BodyGOIndex(), 0);
  wheel->SetBodyType(bdRWRight);
  EXPECT_EQ(wheel->BodyGOIndex(), 0);
  wheel->SetBodyType(bdGeneral);
  // Borrowing is limited to the wheel kinds; as a general body it has no picture index, although
  // the wheelset still has one.
  EXPECT_EQ(wheel->BodyGOIndex(), -1);
  wheel->SetBodyType(bdRWSimple);
  wheel->SetGOIndex(1);
  // An index of its own goes before the borrowed one.
  EXPECT_EQ(wheel->BodyGOIndex(), 1);
  // Without a picture no sphere.
  double r = 0;
  TVector3 c;
  EXPECT_FALSE(Model.BodyList[0]->GetSphereFromImage(r, c));
}

TEST_F(BodyRecord, ResultVariablesInFiveGroups) {
  // The group names and variable names are compared with these texts, so they must be loaded
  // first.
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  TBody* b = Model.AddBody("R");
  std::unique_ptr<TStringList> groups(b->ResultVariableList());
  ASSERT_EQ(groups->Count(), 5);
  const int texts[5] = {970, 971, 972, 973, 974};
  int total = 0;
  for (int g = 0; g < 5; ++g) {
    EXPECT_EQ((*groups)[g], base::LocalisedStrings(texts[g]));
    total += static_cast<TStringList*>(groups->Objects(g))->Count();
  }
  EXPECT_EQ(total, 33);
  EXPECT_EQ(total, b->NResults());
  auto* kinematics = static_cast<TStringList*>(groups->Objects(0));
  EXPECT_EQ((*kinematics)[0], base::LocalisedStrings(406) + " (X)");
  // Entry 8 is the Z component of the third quantity when each quantity takes three entries: 2 * 3
  // + 2.
  EXPECT_EQ((*kinematics)[8], base::LocalisedStrings(967) + " (Z)");
  auto* reactions = static_cast<TStringList*>(groups->Objects(3));
  EXPECT_EQ((*reactions)[4], "Mr (Y)");
  // The outer list does not free the lists attached to it, so they are deleted here, after their
  // last use and before the outer list goes.
  for (int g = 0; g < 5; ++g) delete groups->Objects(g);
}

TEST_F(BodyRecord, PointCommentsSubsystemAndParentByHandle) {
  TBody* arm = Model.AddBody("Arm");
  auto* p = new TZQ3DPoint(&Model);
  p->SetName("tip");
  p->SetPoint(1, "1");
  p->SetPoint(2, "k");
  p->SetParent(arm);
  arm->Points.Add(p);
  // The empty third coordinate is shown as 0 here, while the standard comment below leaves its
  // place empty.
  EXPECT_EQ(p->FullComment(), arm->FullName() + "  \"tip\": (1,k,0)");
  EXPECT_EQ(p->GetStdComment(1), " r= (1 : k : )");
  EXPECT_EQ(p->GetStdComment(2), "");
  Model.SetSimGlobalIndex(3);
  EXPECT_EQ(p->ExtSSys(), 3);
  TZQ3DPoint loose(&Model);
  // The point belongs to the model, but without a parent body it has no subsystem, hence -1.
  EXPECT_EQ(loose.ExtSSys(), -1);
  TBody base;
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  loose.SetParent(&base);
  EXPECT_EQ(loose.ExtSSys(), 0);
  Base0Body = oldBase;

  // The parent found again by its handle.
  p->fParent = nullptr;
  // The parent pointer was cleared directly, without SetParent, so the stored handle is still that
  // of the arm and leads back to it.
  p->CorrectParent();
  EXPECT_EQ(p->Parent(), arm);
}

TEST_F(BodyRecord, SensorOnTheBaseBody) {
  TBody base;
  base.SetName("Base0");
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  TSensor s(&Model);
  // The base is found by name without regard to capital letters, although it is not in the model's
  // body list.
  EXPECT_EQ(ReadInto(s, "name=\"g\"; body=\"base0\"; point=0,0,1; \n"), 0);
  EXPECT_EQ(s.Parent(), &base);
  const std::string text = SavedElement(s);
  // Saved with the name the base really has, not with the spelling that was read.
  EXPECT_NE(text.find("  body=\"Base0\";\n"), std::string::npos);
  Base0Body = oldBase;
}

TEST_F(BodyRecord, PlacementMovesTheOwnJoint) {
  TBody base;
  TBody* oldBase = Base0Body;
  Base0Body = &base;
  TBody* b = Model.AddBody("P");
  // The own joint must exist first, since its coordinates are what the placement calls change.
  b->CreateBodyJoint();
  b->SetPosition(TVector3(1, 2, 3));
  // The joint's relative placement follows at once: body 2 at (1, 2, 3).
  const TVector3 r = b->BodyJoint()->r12;
  EXPECT_NEAR(r[1], 1, 1e-15);
  EXPECT_NEAR(r[2], 2, 1e-15);
  EXPECT_NEAR(r[3], 3, 1e-15);
  // A quarter turn about z, sequence 1-2-3: 0, 0, 90 degrees.
  b->SetOrientation(TMatrix3({0, -1, 0, 1, 0, 0, 0, 0, 1}));
  // The matrix turns x into y, so only the third angle of the sequence differs from 0.
  EXPECT_NEAR(Coord0(b->BodyJoint())[5], 90, 1e-12);
  EXPECT_NEAR(Coord0(b->BodyJoint())[3], 0, 1e-12);
  Base0Body = oldBase;
}
