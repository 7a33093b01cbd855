/*
 * Checks joints against a small model with two bodies: reading and writing their text records,
 * switching between joint kinds, and composing the chain of elementary transformations (ETs) that
 * places body 2 relative to body 1. Most tests build a joint or a bare data object through the
 * fixture's helpers, change it, and compare counts, saved text or the frame computed by walking
 * the chain. Records go out through Save and come back through ReadClassParameters, so writer and
 * reader are checked against each other. Geometry is compared with products composed independently
 * in Eigen. The fixture rebuilds the global parser and function table for each test and defines
 * the identifier a as 2, on which many expected numbers rest.
 */
#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/forces/ScalarForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/RodJoint.h"
#include "model/joints/SixDofJoint.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"
#include "platform/rtl/Strings.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// The model's matrices and vectors are indexed from 1 and Eigen's from 0, so element M[1][1]
// becomes E(0, 0). Both directions of the conversion must keep this shift.
Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d E;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) E(i - 1, j - 1) = M[i][j];
  return E;
}
TMatrix3 FromEigen(const Eigen::Matrix3d& E) {
  TMatrix3 M;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) M[i][j] = E(i - 1, j - 1);
  return M;
}
// Same shift for vectors: v[1] becomes Eigen's element 0.
Eigen::Vector3d ToEigen(const TVector3& v) { return {v[1], v[2], v[3]}; }
// Axis counts from 1 (x) to 3 (z), as in the model, and the angle is in degrees. Rot(3, 30) turns
// by 30 degrees about z. Products of these matrices are the independent reference for the chains'
// rotations.
Eigen::Matrix3d Rot(int Axis, double Degrees) {
  return Eigen::AngleAxisd(Degrees * M_PI / 180, Eigen::Vector3d::Unit(Axis - 1)).toRotationMatrix();
}

// The frame the whole chain of a generalized joint gives. A chain of a
// one-degree-of-freedom joint holds the point on body 2 in its last
// constant translation, which is subtracted.
void ChainFrame(const TGeneralizedJoint& G, TVector3& r, TMatrix3& M, bool OneDof = false) {
  // Both outputs start from the identity placement, so whatever the caller passes in is
  // overwritten.
  r = TVector3(0.0);
  M = TMatrix3(1.0);
  for (int i = 0; i < G.ETList.Count(); ++i) {
    TET* et = G.ETList[i];
    // Disabled ETs leave the frame untouched, as if they were not in the chain.
    if (!et->Enabled()) continue;
    // The test is on the last place in the list, not the last enabled ET. The subtraction uses the
    // rotation gathered so far. With point 1 at (2, 1, 0), point 2 at (2, 0, 0) and a coordinate
    // of 0 along a translation, r goes from (2, 1, 0) to (0, 1, 0).
    if (OneDof && i == G.ETList.Count() - 1 && et->Tc())
      r = r - M * et->Tc()->NumVector;
    else
      et->ApplyToFrame(r, M);
  }
}

// Adds to the two-body model what joint data needs at run time: localised message texts, the
// function table, the global parser and one identifier. Bodies A and B and the model come from the
// base class.
class Joints : public TwoBodyModel {
 protected:
  void SetUp() override {
    TwoBodyModel::SetUp();
    // A fatal failure here makes the test framework skip the test body. The checks of Verify
    // messages compare against texts taken from this file by number.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table and the parser are global and outlive a single test, so the table is
    // freed and initialised again before the parser is created.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // With this identifier the expression "a" evaluates to 2 and "a*3" to 6. Tests can thus tell
    // an expression kept as text from its number.
    model::testing::Add(*Model.IdentifierList, "a", "2");
  }
  void TearDown() override {
    // The fixture's own globals are released before the base class takes the model down, the
    // reverse of the order in SetUp.
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
    TwoBodyModel::TearDown();
  }

  // A new joint of the model that reads the statements after "with jointN;".
  TJoint* Read(const std::string& Text, int& Err) {
    TJoint* j = Model.AddJoint("");
    // The appended "with end;" gives the reader a following record head at which to stop, so
    // callers pass only the joint's own statements.
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string s;
    j->ReadClassParameters(*reader, s);
    // The error code is taken from the reader after the whole read. The joint is returned even
    // when reading failed, which lets tests inspect what was set before the error.
    Err = reader->Err_Code;
    return j;
  }
  static std::string Saved(TBasicElement& E) {
    TStringList lines;
    E.Save(lines);
    return Joined(lines);
  }
  // The statements of a joint record after its "with jointN;" head.
  static std::string Statements(const std::string& Record) {
    const size_t p = Record.find(';');
    // Text without a semicolon comes back whole, because npos + 1 wraps to 0. For "with joint1;
    // name=..." the result starts at the blank before name.
    return Record.substr(p + 1);
  }
  // The bodies are set before the kind, so the data object is created on a joint that already
  // knows A and B.
  TJoint* NewJoint(int Kind) {
    TJoint* j = Model.AddJoint("J");
    j->SetBody1(A);
    j->SetBody2(B);
    j->SetElementType(Kind);
    return j;
  }
  // For a constant translation the Axis argument is the translation itself and Coord is ignored.
  // For the other kinds Axis is the direction and Coord the value, in degrees for rotations.
  static TET* AddET(TGeneralizedJoint* G, int Kind, const TVector3& Axis = TVector3(0.0), double Coord = 0) {
    auto* et = new TET(G->ElOwner());
    // The kind goes first, because the part reached through Tc() belongs to that kind.
    et->SetETType(Kind);
    if (Kind != etTC) {
      et->SetAxis(Axis);
      et->SetCoord(Coord);
    } else {
      // Constant translations hold expressions, so the numbers are written as text. std::to_string
      // gives six decimals: 0.25 becomes "0.250000", and anything finer would be lost.
      for (int i = 1; i <= 3; ++i) et->Tc()->SetEVector(i, std::to_string(Axis[i]));
    }
    G->ETList.Add(et);
    return et;
  }
};

// ---------------------------------------------------------------- records

TEST_F(Joints, RecordsOfEveryKindRoundTripByteForByte) {
  // The texts must match the writer exactly, blanks included: a positive number has a blank where
  // the minus would stand, 30 is written " 3.E1", and zero is plain "0". The order of the records
  // must agree with the array of kinds below.
  const std::string records[] = {
      "with joint1; name=\"J\"; type=notype; bd1=\"A\"; bd2=\"B\"; \n",
      "with joint1; name=\"J\"; type=comm; candelete=false; bd1=\"A\"; bd2=\"B\"; weight=3; cut=true; \n"
      "  candelete=false; \n"
      "  autodetection=true; \n"
      "  bodyref1=\"A\"; \n"
      "  bodyref2=\"A\"; \n"
      "  autodetection=true;\n"
      "  with et; type=tc; ex=a; ey=0; ez=; \n"
      "  with et; type=rv; ex=0; ey=0; ez= 1.; coord0= 3.E1; \n"
      "with scalarforce; name=\"J\"; type=none;\n"
      "  with et; type=tc; ex=-1; ey=0; ez=0; \n",
      "with joint1; name=\"J\"; type=fict; bd1=\"A\"; bd2=\"Base0\"; \n"
      "  with fict; \n"
      "    ro1x=a; ro1y=; ro1z=; ro2x=; ro2y=1; ro2z=; ex=0; ey=0; ez= 1.; angle= 3.E1; x0= 2.5; y0=-1.; "
      " fixed=z;\n",
      "with joint1; name=\"J\"; type=rod; bd1=\"A\"; bd2=\"B\"; \n"
      "  with rod; \n"
      "  functiontype=expression;\n"
      "  function=0.5+a*t;\n"
      "    ro1x=; ro1y=1; ro1z=; ro2x=; ro2y=; ro2z=a; \n",
      "with joint1; name=\"J\"; type=matejoint; bd1=\"A\"; bd2=\"B\"; \n"
      "  with matejoint; matetype=distance;\n"
      "  align=against;\n"
      "  manifold1=plane; manifold2=point;mateparam=a+1; \n"
      "    ro1x=; ro1y=; ro1z=; ro2x=1; ro2y=; ro2z=; \n"
      "  e1x=0; e1y=0; e1z= 1.; e2x=0; e2y=0; e2z=0; \n",
      "with joint1; name=\"J\"; type=convel; bd1=\"A\"; bd2=\"B\"; \n"
      "  with convel;\n"
      "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
      "  e1x= 1.; e1y=0; e1z=0; e2x=0; e2y= 1.; e2z=0; \n",
      "with joint1; name=\"J\"; type=cont; bd1=\"A\"; bd2=\"B\"; \n",
  };
  // One kind for each record, by position: notype is -1, comm 3, fict 4, rod 5, matejoint 6,
  // convel 7 and cont 9.
  const int kinds[] = {-1, 3, 4, 5, 6, 7, 9};
  for (size_t k = 0; k < std::size(records); ++k) {
    // Each expected record begins with "with joint1;", so the list is emptied to make every joint
    // the first one again. The head itself is stripped before reading and must be produced by
    // Save.
    Model.JointList.Clear();
    int err = -1;
    TJoint* j = Read(Statements(records[k]), err);
    EXPECT_EQ(err, 0) << records[k];
    EXPECT_EQ(j->ElementType(), kinds[k]);
    EXPECT_EQ(Saved(*j), records[k]);
  }
  // The flags and values behind the general record.
  Model.JointList.Clear();
  int err = -1;
  TJoint* j = Read(Statements(records[1]), err);
  // The single key candelete=false clears both flags.
  EXPECT_FALSE(j->CanDelete);
  EXPECT_FALSE(j->CanCopy);
  EXPECT_TRUE(j->CutJoint());
  EXPECT_EQ(j->UserWeight, 3);
  EXPECT_TRUE(j->AutoDetection());
  ASSERT_NE(j->GeneralizedData(), nullptr);
  // Two ETs stand before the nested scalarforce record and one after it. A count of three shows
  // that reading returns to the chain once the force law is done.
  EXPECT_EQ(j->GeneralizedData()->ETList.Count(), 3);
  EXPECT_EQ(j->GetCoordNumber(false), 0) << "a cut joint has no coordinates in the tree";
  // Of the three ETs only the rv is a degree of freedom. Cutting the joint changes the number of
  // tree coordinates but not NDOF.
  EXPECT_EQ(j->NDOF(), 1);
  j->ComSaveType = true;
  EXPECT_EQ(Saved(*j).rfind("name=\"J\"; type=comm; ", 0), 0u) << "saved for its COM counterpart: no head";
}

TEST_F(Joints, KindsZeroToTwoReadBackAsGeneralJointsWithTheSameChain) {
  for (int kind : {0, 1, 2}) {
    Model.JointList.Clear();
    TJoint* j = NewJoint(kind);
    j->SetAttachmentPoint(1, 1, "a");
    j->SetAttachmentPoint(2, 2, "0.5");
    j->GeneralizedData()->JointModification();
    // Gives the six-degree-of-freedom chain a nonzero translation and a disabled rotation, so that
    // both a coordinate and an enabled flag have to survive the record.
    if (kind == 2) {
      j->GeneralizedData()->SetCoordinate(0, 1.5);
      j->GeneralizedData()->SetEnabledDOF(4, false);
    }
    const std::string text = Saved(*j);
    EXPECT_NE(text.find("type=comm; "), std::string::npos) << kind;
    TVector3 r0;
    TMatrix3 M0;
    j->RefreshNumeric();
    // ChainFrame reads the numbers in NumVector, so the expression "a" has to be evaluated before
    // the chain is walked.
    for (TET* et : j->GeneralizedData()->ETList) et->RefreshNumeric();
    // Kinds 0 and 1 keep point 2 unnegated in the live chain, hence the flag. Their saved text is
    // an ordinary chain, so the joint read back is evaluated without the flag and must still give
    // the same frame.
    ChainFrame(*j->GeneralizedData(), r0, M0, kind < 2);

    int err = -1;
    TJoint* back = Read(Statements(text), err);
    EXPECT_EQ(err, 0) << kind;
    EXPECT_EQ(back->ElementType(), 3) << kind;
    ASSERT_NE(back->GeneralizedData(), nullptr);
    const TETList& a = j->GeneralizedData()->ETList;
    const TETList& b = back->GeneralizedData()->ETList;
    ASSERT_EQ(a.Count(), b.Count()) << kind;
    for (int i = 0; i < a.Count(); ++i) {
      EXPECT_EQ(a[i]->ETType(), b[i]->ETType()) << kind << " " << i;
      // Enabled flags are compared one by one, since a disabled ET with a zero coordinate would
      // not show in the composed frame.
      EXPECT_EQ(a[i]->Enabled(), b[i]->Enabled()) << kind << " " << i;
      EXPECT_EQ(a[i]->Axis(), b[i]->Axis()) << kind << " " << i;
      EXPECT_EQ(a[i]->Coord(), b[i]->Coord()) << kind << " " << i;
    }
    TVector3 r1;
    TMatrix3 M1;
    ChainFrame(*back->GeneralizedData(), r1, M1);
    EXPECT_LT((r1 - r0).abs(), 1e-12) << kind;
    EXPECT_LT((ToEigen(M1) - ToEigen(M0)).norm(), 1e-12) << kind;
    // From then on the general joint's record is stable byte for byte.
    const std::string again = Saved(*back);
    TJoint* third = Read(Statements(again), err);
    // The heads are cut off because they carry the joint's number, and the joints compared here
    // stand at different places in the list.
    EXPECT_EQ(Statements(Saved(*third)), Statements(again)) << kind;
    if (kind == 2) EXPECT_EQ(Statements(again), Statements(text)) << "a chain without negated translations";
  }
}

TEST_F(Joints, NestedKindRecordsAndTheNextJoint) {
  // Two joint records share one reader. In the first, position=1 and position=2 select the
  // placement that the following p keys fill, and position=0 goes over to the coordinates.
  const std::string text =
      " name=\"S\"; type=6dof; bd1=\"A\"; bd2=\"B\"; \n"
      "  with jnt6dof; \n"
      "  position=1;\n"
      "  p1x=1; p1y=a; \n"
      "  position=2;\n"
      "  p2z=-1; \n"
      "  position=0;\n"
      "  x0=0.5; \n"
      "  angle30=15; \n"
      "with joint2; name=\"K\"; type=comm; \n"
      "  with et; type=tc; ex=1; ey=0; ez=0; \n"
      "with end;\n";
  TJoint* s6 = Model.AddJoint("");
  auto reader = base::TReadUtil::CreateFromString(text);
  std::string s;
  s6->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_EQ(s6->ElementType(), 2);
  auto* six = dynamic_cast<T6DofJoint*>(s6->JointData());
  ASSERT_NE(six, nullptr);
  // Only the coordinates named in the record become degrees of freedom: x0 is index 0 and angle30
  // index 5, so the other four are disabled.
  EXPECT_EQ(six->NDOF(), 2);
  EXPECT_EQ(six->GetETDOF(0)->Coord(), 0.5);
  EXPECT_EQ(six->GetETDOF(5)->Coord(), 15);
  // p1x=1 and p1y=a give (1, 2, 0), as a is 2. The component that is not named counts as 0.
  EXPECT_EQ(six->GetPoints(1), TVector3(1, 2, 0));
  EXPECT_EQ(six->GetPoints(2), TVector3(0, 0, -1));
  EXPECT_EQ(s6->GetPoints(1), TVector3(1, 2, 0)) << "the joint's points are its data's";
  // The next record is left to the model object's reader.
  EXPECT_EQ(Trim(reader->ReadNextStatement()), "with joint2");
  TJoint* k = Model.AddJoint("");
  k->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  EXPECT_EQ(k->Name(), "K");
  EXPECT_EQ(k->GeneralizedData()->ETList.Count(), 1);
  // Reading the second record must not touch the first joint, whose chain still has its full
  // sixteen ETs.
  EXPECT_EQ(s6->GeneralizedData()->ETList.Count(), 16);
}

TEST_F(Joints, TwoPointJointsBecomeGeneralJointsWithTheirPoints) {
  TJoint* j = NewJoint(1);
  j->SetAttachmentPoint(1, 1, "a");
  j->SetAttachmentPoint(1, 2, "1");
  j->SetAttachmentPoint(2, 1, "2");
  TVector3 r0;
  TMatrix3 M0;
  j->GeneralizedData()->JointModification();
  // Point 1 is (2, 1, 0) and point 2 is (2, 0, 0), so with the coordinate at 0 the frame lies at
  // (0, 1, 0).
  ChainFrame(*j->GeneralizedData(), r0, M0, true);
  j->JointToGeneralized();
  EXPECT_EQ(j->ElementType(), 3);
  const TETList& chain = j->GeneralizedData()->ETList;
  // The translational joint's chain without its empty constant ETs: the
  // two points around the coordinate.
  ASSERT_EQ(chain.Count(), 3);
  EXPECT_EQ(chain[0]->Tc()->GetEVector(1), "a");
  EXPECT_EQ(chain[1]->ETType(), etTV);
  // A general chain applies point 2 as a negated translation. The sign is put into the text, so
  // "2" becomes "-2", while an empty component stays empty.
  EXPECT_EQ(chain[2]->Tc()->GetEVector(1), "-2");
  EXPECT_EQ(chain[2]->Tc()->GetEVector(2), "");
  // Asking for the point turns the sign back: the last translation (-2, 0, 0) is reported as (2,
  // 0, 0).
  EXPECT_EQ(j->GetPoints(2), TVector3(2, 0, 0));
  TVector3 r1;
  TMatrix3 M1;
  // No flag this time, since the negation is now part of the chain itself.
  ChainFrame(*j->GeneralizedData(), r1, M1);
  EXPECT_LT((r1 - r0).abs(), 1e-15);
  EXPECT_EQ(r1, TVector3(0, 1, 0));
  // Kind 4 has no chain to convert, so the call leaves the kind as it is.
  TJoint* other = NewJoint(4);
  other->JointToGeneralized();
  EXPECT_EQ(other->ElementType(), 4);
}

TEST_F(Joints, ReaderKeysAndTheirErrors) {
  // Each case gives the text, the reader's error code and the kind left afterwards. Here 5 answers
  // a type name that is not known, with case mattering; 3 a key or key value that is not accepted;
  // and 1 a number that cannot be read. A type read before the error stays set.
  struct TCase {
    const char* Text;
    int Err;
    int Kind;
  } cases[] = {
      {" name=\"X\"; type=notype; ", 0, -1},
      {" name=\"X\"; type=Comm; ", 5, -1},
      {" name=\"X\"; type=hinge; ", 5, -1},
      {" name=\"X\"; type=comm; cut=false; ", 3, 3},
      {" name=\"X\"; type=comm; ext=yes; ", 3, 3},
      {" name=\"X\"; type=6dof; weight=1x; ", 1, 2},
      {" name=\"X\"; type=comm; colour=1; ", 3, 3},
  };
  for (const TCase& c : cases) {
    Model.JointList.Clear();
    int err = -1;
    TJoint* j = Read(c.Text, err);
    EXPECT_EQ(err, c.Err) << c.Text;
    EXPECT_EQ(j->ElementType(), c.Kind) << c.Text;
    if (c.Kind == -1) EXPECT_EQ(j->JointData(), nullptr) << c.Text;
  }

  Model.JointList.Clear();
  int err = -1;
  TJoint* w = Read(" name=\"W\"; type=comm; weight=-3; candelete=true; ext=TRUE; ", err);
  EXPECT_EQ(err, 0);
  // The sign of the weight is dropped, so -3 is stored as 3.
  EXPECT_EQ(w->UserWeight, 3);
  EXPECT_TRUE(w->CanDelete);
  EXPECT_TRUE(w->CanCopy);
  // ext=TRUE attaches body 2 to the external body, although no bd2 key is given.
  EXPECT_EQ(w->Body2(), ExternalBody);
  // A weight this close to zero counts as none, and the key is left out of the record.
  w->UserWeight = 1e-11;
  EXPECT_EQ(Saved(*w).find("weight"), std::string::npos);

  Model.JointList.Clear();
  // A joint already in the list makes the unnamed one the second, which is where the 2 in its
  // default name comes from. The data object gets the same name.
  Model.AddJoint("other");
  TJoint* unnamed = Read(" type=comm; ", err);
  EXPECT_EQ(unnamed->Name(), "Joint2");
  EXPECT_EQ(unnamed->GeneralizedData()->Name(), "Joint2");
}

// ---------------------------------------------------------------- kinds

TEST_F(Joints, KindChangesRebuildOrKeepTheData) {
  TJoint* j = NewJoint(0);
  TJointData* data = j->JointData();
  ASSERT_NE(data, nullptr);
  j->SetAttachmentPoint(1, 1, "a");
  j->SetAttachmentPoint(2, 3, "-1");
  j->SetElementType(1);
  // Comparing pointers shows that the object itself is kept, not merely an equal copy, so the
  // points and their expressions survive.
  EXPECT_EQ(j->JointData(), data) << "between kinds 0 and 1 the data stays";
  EXPECT_EQ(j->GeneralizedData()->LocalGenJType(), 1);
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(1, 1), "a");
  j->SetElementType(1);
  EXPECT_EQ(j->JointData(), data);

  // Leaving the two-point kinds builds new data. The points are lost, but name, parent and both
  // bodies are handed over from the joint, as checked below.
  j->SetElementType(3);
  EXPECT_NE(j->GeneralizedData(), nullptr);
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(1, 1), "") << "kind 3 is no two-point kind";
  EXPECT_EQ(j->GeneralizedData()->ETList.Count(), 0);
  EXPECT_EQ(j->JointData()->Name(), "J");
  EXPECT_EQ(j->JointData()->jParent, j);
  EXPECT_EQ(j->JointData()->Body1(), A);
  EXPECT_EQ(j->JointData()->Body2(), B);

  j->SetElementType(2);
  EXPECT_NE(dynamic_cast<T6DofJoint*>(j->JointData()), nullptr);
  EXPECT_EQ(j->GeneralizedData()->ETList.Count(), 16);
  j->SetElementType(5);
  EXPECT_NE(dynamic_cast<TRodJoint*>(j->JointData()), nullptr) << "the rod data class";
  EXPECT_EQ(j->NConstraints(), 1);
}

TEST_F(Joints, DataClassesOfKindsComeFromTheFactoryTable) {
  // A class of the test's own, which dynamic_cast can tell from the registered rod data. It
  // supplies only the constraint count and inherits the two-point handling.
  struct TRodStandIn : TJointData {
    explicit TRodStandIn(TObject* Owner) : TJointData(Owner) {}
    int32_t ConstraintCount(bool) override { return 1; }
  };
  // The factory table is global, so the entries are remembered here and put back at the end.
  // Otherwise later tests would get this test's class.
  const TJointDataFactory old5 = GetJointDataFactory(5), old7 = GetJointDataFactory(7);
  SetJointDataFactory(5, [](TZQCustomObject* Owner, int32_t) -> TJointData* { return new TRodStandIn(Owner); });
  SetJointDataFactory(7, nullptr);
  TJoint* j = NewJoint(7);
  // A kind whose factory is null still becomes the joint's kind but has no data object.
  EXPECT_EQ(j->JointData(), nullptr);
  j->SetElementType(5);
  ASSERT_NE(dynamic_cast<TRodStandIn*>(j->JointData()), nullptr);
  j->SetAttachmentPoint(1, 2, "a+1");
  j->SetAttachmentPoint(2, 3, "0.5");
  // The factory has to be in place before the kind changes, because the data is created during
  // that change.
  SetJointDataFactory(7, [](TZQCustomObject* Owner, int32_t) -> TJointData* { return new TRodStandIn(Owner); });
  j->SetElementType(7);
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(1, 2), "a+1") << "kept between two-point kinds";
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(2, 3), "0.5");
  // The detour through kind 3 discards the points, as the general data does not carry them.
  j->SetElementType(3);
  j->SetElementType(5);
  EXPECT_EQ(j->JointData()->GetAttachmentPoint(1, 2), "") << "not kept through kind 3";
  SetJointDataFactory(5, old5);
  SetJointDataFactory(7, old7);
}

TEST_F(Joints, StandardJointsCountsAndConstraints) {
  TJoint* j = NewJoint(-1);
  j->SetJointTypeSimple(3);
  ASSERT_EQ(j->ElementType(), 3);
  const TETList& chain = j->GeneralizedData()->ETList;
  ASSERT_EQ(chain.Count(), 2);
  EXPECT_EQ(chain[0]->ETType(), etRV);
  EXPECT_EQ(chain[0]->Axis(), TVector3(1, 0, 0));
  EXPECT_EQ(chain[1]->ETType(), etRV);
  EXPECT_EQ(chain[1]->Axis(), TVector3(0, 1, 0));
  // A rotation about x followed by one about y, perpendicular to it, is recognised as a Cardan
  // joint.
  EXPECT_TRUE(j->IsCardanJoint());
  EXPECT_EQ(j->NDOF(), 2);

  // The simple types 0, 4 and 6 all use the six-degree-of-freedom data and differ in how many
  // coordinates are enabled: none, three or six.
  j->SetJointTypeSimple(0);
  EXPECT_EQ(j->ElementType(), 2);
  EXPECT_EQ(j->NDOF(), 0);
  EXPECT_TRUE(j->IsFixedJoint());
  j->SetJointTypeSimple(4);
  EXPECT_EQ(j->NDOF(), 3);
  EXPECT_TRUE(j->IsBallJoint());
  j->SetJointTypeSimple(6);
  EXPECT_EQ(j->NDOF(), 6);
  // The constraint count is 6 even though all six coordinates are free, so it cannot be worked out
  // as 6 minus NDOF.
  EXPECT_EQ(j->NConstraints(), 6);
  EXPECT_FALSE(j->IsFixedJoint());
  j->SetCutJoint(true);
  EXPECT_EQ(j->GetCoordNumber(false), 0);
  EXPECT_EQ(j->NDOF(), 6);
  EXPECT_TRUE(j->CanRemoveJoint()) << "free, cut and without joint force laws";
  // One force law is enough to keep an otherwise removable joint, because removing it would lose
  // the force.
  j->GeneralizedData()->GetETDOF(2)->TvRv()->jointForce->SetForceType(sftLinear);
  EXPECT_FALSE(j->CanRemoveJoint());
  EXPECT_EQ(j->JointForceCount(), 1);
  // Simple type 5 gives no chain at all: the joint ends without a type and without constraints.
  j->SetJointTypeSimple(5);
  EXPECT_EQ(j->ElementType(), -1);
  EXPECT_EQ(j->NConstraints(), 0);

  // The same joint runs through all rows, with the kind set before the cut flag. Kind 4 shows the
  // flag's effect: 1 constraint uncut and 3 cut.
  struct TKind {
    int Kind;
    bool Cut;
    int N;
  } kinds[] = {{4, false, 1}, {4, true, 3}, {5, false, 1}, {7, true, 3}, {9, false, 0}, {-1, false, 0}, {3, false, 6}};
  for (const TKind& k : kinds) {
    j->SetElementType(k.Kind);
    j->SetCutJoint(k.Cut);
    EXPECT_EQ(j->NConstraints(), k.N) << k.Kind << " " << k.Cut;
  }
}

TEST_F(Joints, JointForcesSumTheirSingleForces) {
  TJoint* j = NewJoint(3);
  // Without a list of single forces both sums must come out as zero.
  j->ComputeJointForces();
  EXPECT_EQ(j->jointForce, TVector3(0.0));
  EXPECT_EQ(j->jointMoment, TVector3(0.0));
  // The single forces keep pointers to these variables, which therefore have to live until the
  // sums are computed.
  double f1 = 2, f2 = 3;
  j->SingleJointForceList = std::make_unique<numerics::TOOListOf<TSingleJointForce>>();
  auto* t = new TSingleJointForce;
  t->eType = 1;
  t->E = TVector3(1, 0, 0);
  t->r12 = TVector3(0, 1, 0);
  t->ForceValue = &f1;
  auto* r = new TSingleJointForce;
  r->eType = 3;
  r->E = TVector3(0, 0, 1);
  r->ForceValue = &f2;
  j->SingleJointForceList->Add(t);
  j->SingleJointForceList->Add(r);
  j->ComputeJointForces();
  // f = -F1 E; moment r12 x f - F2 E.
  EXPECT_EQ(j->jointForce, TVector3(-2, 0, 0));
  EXPECT_EQ(j->jointMoment, TVector3(0, 0, 2 - 3));
  j->Scan([](TBasicElement*, void*) {}, nullptr);
  EXPECT_EQ(j->SingleJointForceList, nullptr) << "released by a scan";
}

TEST_F(Joints, ChecksAndAutomaticDetection) {
  TJoint* none = NewJoint(-1);
  EXPECT_FALSE(none->CanAutoDetection());
  TStringList list;
  none->Verify(list, "J", none);
  ASSERT_EQ(list.Count(), 1);
  EXPECT_NE(list[0].find(base::LocalisedStrings(246)), std::string::npos);

  TJoint* g = NewJoint(2);
  EXPECT_TRUE(g->CanAutoDetection()) << "the data answers";
  // Body 2 must be the external body before detection is switched on. In that state the message
  // 897 may not appear, whatever else the check reports.
  g->SetBody2(ExternalBody);
  g->SetAutoDetection(true);
  TStringList ok;
  g->Verify(ok, "J", g);
  for (int i = 0; i < ok.Count(); ++i) EXPECT_EQ(ok[i].find(base::LocalisedStrings(897)), std::string::npos) << ok[i];
  g->SetBody2(B);
  EXPECT_FALSE(g->AutoDetection()) << "a body other than External switches it off";

  // A joint from the base to a body fixed to the base by its own joint.
  B->CreateBodyJoint();
  // With all its ETs disabled the body joint holds B rigidly on the base, so a second joint from
  // the base to B has nothing left to connect. The message is expected to name B.
  static_cast<T6DofJoint*>(B->BodyJoint()->JointData())->MakeAllETDisabled();
  TJoint* fixed = NewJoint(3);
  fixed->SetBody1(Base0Body);
  TStringList twice;
  fixed->Verify(twice, "J", fixed);
  ASSERT_EQ(twice.Count(), 1);
  EXPECT_NE(twice[0].find("B"), std::string::npos);
}

TEST_F(Joints, ResultListsAndCounts) {
  TJoint* j = NewJoint(-1);
  j->SetJointTypeSimple(3);
  j->Refresh();
  // Three results for each of the two degrees of freedom, plus eight reaction results, which form
  // the second sub-list below.
  EXPECT_EQ(j->NResults(), 3 * 2 + 8);
  std::unique_ptr<TStringList> list(j->ResultVariableList());
  ASSERT_EQ(list->Count(), 2);
  EXPECT_EQ(static_cast<TStringList*>(list->Objects(0))->Count(), 6);
  EXPECT_EQ(static_cast<TStringList*>(list->Objects(1))->Count(), 8);
  // The unique_ptr frees only the outer list, so the sub-lists stored as its objects are deleted
  // one by one first.
  for (int i = 0; i < list->Count(); ++i) delete list->Objects(i);

  j->SetJointTypeSimple(6);
  j->GeneralizedData()->GetETDOF(0)->TvRv()->jointForce->SetForceType(sftLinear);
  j->Refresh();
  // Three results for each of the six coordinates, plus one for the single force law.
  EXPECT_EQ(j->NResults(), 3 * 6 + 1);
  std::unique_ptr<TStringList> free(j->ResultVariableList());
  ASSERT_EQ(free->Count(), 2) << "coordinates and joint forces, no reactions";
  EXPECT_EQ(static_cast<TStringList*>(free->Objects(0))->Count(), 18);
  EXPECT_EQ(static_cast<TStringList*>(free->Objects(1))->Count(), 1);
  for (int i = 0; i < free->Count(); ++i) delete free->Objects(i);
}

// ---------------------------------------------------------------- generalized joint

TEST_F(Joints, GeneralizedChainsPointsAndShapes) {
  TGeneralizedJoint g(&Model);
  // Local type 3 begins with an empty chain for the caller to fill, while type 0 creates its own
  // ETs. Going back to 3 empties the chain again.
  g.SetLocalGenJType(3);
  EXPECT_EQ(g.ETList.Count(), 0);
  g.SetLocalGenJType(0);
  ASSERT_EQ(g.ETList.Count(), 2);
  EXPECT_EQ(g.ETList[0]->ETType(), etTC);

  // TC(p1), RV z 30, TC(d), TC(-p2).
  g.SetLocalGenJType(3);
  const TVector3 p1(1, 2, 3), d(0.5, 0, 0), p2(0, -1, 0.25);
  AddET(&g, etTC, p1);
  TET* rv = AddET(&g, etRV, TVector3(0, 0, 1), 30);
  AddET(&g, etTC, d);
  AddET(&g, etTC, -p2);
  TVector3 r;
  TMatrix3 M;
  // The frame is taken just after the last variable ET: r is p1 and M the 30-degree turn. The
  // constants d and -p2 behind the rotation do not count yet.
  g.GetJointPoint2(r, M);
  EXPECT_LT((r - p1).abs(), 1e-15);
  EXPECT_LT((ToEigen(M) - Rot(3, 30)).norm(), 1e-15);
  EXPECT_EQ(g.NDOF(), 1);
  EXPECT_TRUE(g.IsRotationalJoint());
  // Point 2 is the last translation with its sign reversed. The offset d in front of it is not
  // included.
  EXPECT_LT((g.GetNPoints(2) - p2).abs(), 1e-15);
  EXPECT_LT((g.GetNPoints(1) - p1).abs(), 1e-15);

  // An ET holds its angle in degrees, while the joint's coordinate accessors work in radians: 90
  // is read as pi/2, and setting pi stores 180.
  rv->SetCoord(90);
  EXPECT_DOUBLE_EQ(g.GetCoordinate(0), M_PI / 2);
  g.SetCoordinate(0, M_PI);
  EXPECT_DOUBLE_EQ(rv->Coord(), 180);
  rv->SetEnabled(false);
  EXPECT_EQ(g.NDOF(), 0);
  // The disabled ET still stores 180, but it is no longer a coordinate of the joint, so the
  // accessor answers 0.
  EXPECT_EQ(g.GetCoordinate(0), 0);
  // Only constants enabled: all enabled ETs apply.
  g.GetJointPoint2(r, M);
  // With the rotation off the three translations simply add up: (1, 2, 3) + (0.5, 0, 0) - (0, -1,
  // 0.25) = (1.5, 3, 2.75).
  EXPECT_LT((r - (p1 + d - p2)).abs(), 1e-15);

  // Empty ETs.
  TGeneralizedJoint e(&Model);
  TET* zeros = AddET(&e, etTC);
  zeros->Tc()->SetEVector(1, "0");
  zeros->Tc()->SetEVector(2, " ");
  zeros->Tc()->SetEVector(3, "");
  TET* keep = AddET(&e, etTC);
  // Emptiness is judged by the text, not the value: "0", a blank and an empty string count as
  // empty, but "0.0" does not, so this ET survives.
  keep->Tc()->SetEVector(1, "0.0");
  keep->Tc()->SetEVector(2, "0");
  keep->Tc()->SetEVector(3, "0");
  AddET(&e, etRC, TVector3(1, 0, 0), 0);
  // The angle is compared with exactly zero, so even 1e-9 keeps the rotation.
  AddET(&e, etRC, TVector3(1, 0, 0), 1e-9);
  e.RemoveEmptyET();
  ASSERT_EQ(e.ETList.Count(), 2);
  EXPECT_EQ(e.ETList[0], keep);
  EXPECT_EQ(e.ETList[1]->Coord(), 1e-9);
}

TEST_F(Joints, GeneralizedSelectionsAndCoordinateAccessors) {
  // The chain mixes all the cases, because each accessor counts differently. The Variable ones
  // count every ET that is not constant, the DOF ones only tv and rv kinds, and the Enabled ones
  // also skip disabled ETs. Here rv is variable 2 and degree of freedom 1.
  TGeneralizedJoint g(&Model);
  AddET(&g, etTC, TVector3(1, 0, 0));
  TET* tv = AddET(&g, etTV, TVector3(1, 0, 0), 0.5);
  TET* rt = AddET(&g, etRT, TVector3(0, 0, 1), 90);
  rt->TtRt()->TimeFunction->sExpression = "t";
  TET* rv = AddET(&g, etRV, TVector3(0, 1, 0), 45);
  rv->SetEnabled(false);
  TET* tt = AddET(&g, etTT, TVector3(0, 0, 1), 2);
  tt->TtRt()->TimeFunction->sExpression = "t";

  EXPECT_EQ(g.GetETVariable(0), tv);
  EXPECT_EQ(g.GetETVariable(1), rt);
  EXPECT_EQ(g.GetETVariable(2), rv);
  EXPECT_EQ(g.GetETVariable(3), tt);
  EXPECT_EQ(g.GetETVariable(4), nullptr);
  EXPECT_EQ(g.GetETVariable(-1), nullptr);
  EXPECT_EQ(g.GetETDOF(1), rv);
  EXPECT_EQ(g.GetETEnabledDOF(0), tv);
  EXPECT_EQ(g.GetETEnabledDOF(1), nullptr);
  EXPECT_EQ(g.GetETEnabledVariable(2), tt);
  EXPECT_EQ(g.ETVariableCount(), 4);
  EXPECT_EQ(g.NDOF(), 1);
  EXPECT_EQ(g.ETEnabledVariableCount(), 3);
  EXPECT_TRUE(g.IsTimeDependent());

  // These accessors go by variable index. Rotations are in radians and translations unchanged, and
  // a disabled ET can be written as well, as the next call does with rv.
  EXPECT_DOUBLE_EQ(g.GetInpCoordinate(1), M_PI / 2);
  EXPECT_DOUBLE_EQ(g.GetInpCoordinate(3), 2);
  g.SetInpCoordinate(2, M_PI);
  EXPECT_DOUBLE_EQ(rv->Coord(), 180);
  EXPECT_FALSE(g.GetEnabled(2));
  g.SetEnabled(2, true);
  EXPECT_EQ(g.NDOF(), 2);
  EXPECT_TRUE(g.GetEnabledDOF(1));
  g.SetEnabledDOF(1, false);
  EXPECT_FALSE(rv->Enabled());
  EXPECT_FALSE(g.GetIsFixation(0));
  tv->TvRv()->SetFixation(true);
  EXPECT_TRUE(g.GetIsFixation(0));
  // The angle is in degrees here and lands on rv, although rv is disabled and the driven rotation
  // stands before it in the chain.
  g.SetFirstAngle(33);
  EXPECT_EQ(rv->Coord(), 33);

  EXPECT_FALSE(g.SetDOF(4));
  // Variable 1 is the driven rotation at place 2 of the list. It becomes a free rotation at the
  // same place.
  EXPECT_TRUE(g.SetDOF(1));
  EXPECT_EQ(g.ETList[2]->ETType(), etRV);
  EXPECT_FALSE(g.SetTExpression(7, "function=t;"));
  // Variable 0 turns from a free into a driven translation and keeps its axis; only the time
  // function is new.
  EXPECT_TRUE(g.SetTExpression(0, "functiontype=expression; function=2*t;"));
  ASSERT_EQ(g.ETList[1]->ETType(), etTT);
  EXPECT_EQ(g.ETList[1]->Axis(), TVector3(1, 0, 0));
  EXPECT_EQ(g.ETList[1]->TtRt()->TimeFunction->sExpression, "2*t");
  EXPECT_EQ(g.ETList[1]->TtRt()->TimeFunction->SheduleFunction.Count(), 0);

  // The joint force of degree of freedom 0 (now the former RT, an RV).
  EXPECT_FALSE(g.SetJointForceExpression(g.NDOF(), "type=linear;"));
  EXPECT_TRUE(g.SetJointForceExpression(0, "type=expression; expression=-x;"));
  EXPECT_EQ(g.GetETDOF(0)->TvRv()->jointForce->ForceType(), sftExpression);
  EXPECT_EQ(g.JointForceCount(), 1);
  TStringList laws;
  g.AddScalarFrc("M.J", laws);
  ASSERT_EQ(laws.Count(), 1);
  // The number in the name is the ET's place in the chain counted from 1, so list index 2 gives
  // force3.
  EXPECT_EQ(laws[0], "M.J.force3");

  TGeneralizedJoint rev(&Model);
  AddET(&rev, etTC, TVector3(0, 1, 0));
  AddET(&rev, etRV, TVector3(0, 0, 1));
  AddET(&rev, etTC, TVector3(0, -1, 0));
  rev.RevoluteToCylindrical();
  ASSERT_EQ(rev.ETList.Count(), 4);
  // The new translation is inserted right after the rotation and takes over its axis, while the
  // closing constant moves back by one.
  EXPECT_EQ(rev.ETList[2]->ETType(), etTV);
  EXPECT_EQ(rev.ETList[2]->Axis(), TVector3(0, 0, 1));
  EXPECT_TRUE(rev.IsCylindricJointJoint());

  // Copies rebuild the chain from the source's.
  TGeneralizedJoint copy(&Model);
  AddET(&copy, etRC);
  // The ET that the copy had before is dropped. The pointers must differ, so that changing one
  // chain cannot alter the other.
  copy.ElAssign(&rev, false);
  ASSERT_EQ(copy.ETList.Count(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_NE(copy.ETList[i], rev.ETList[i]);
    EXPECT_EQ(copy.ETList[i]->ETType(), rev.ETList[i]->ETType());
  }
}

TEST_F(Joints, TwoVectorRecords) {
  T2VectorJoint t(&Model);
  int32_t err = 0;
  for (auto [k, v] : {std::pair{"e1x", "1"}, std::pair{"e2y", "-0.5"}, std::pair{"e2z", "2e-3"}})
    EXPECT_TRUE(t.ReadParameter(k, v, err)) << k;
  EXPECT_TRUE(t.ReadParameter("ro1x", "a", err)) << "the two-body keys first";
  // The return value says whether the key is known and err whether its value could be read. e3x is
  // not a key; e1y with "q" is one, but sets err to 1 and leaves the component at 0.
  EXPECT_FALSE(t.ReadParameter("e3x", "1", err));
  EXPECT_TRUE(t.ReadParameter("e1y", "q", err));
  EXPECT_EQ(err, 1);
  EXPECT_EQ(t.JointVectors[0], TVector3(1, 0, 0));
  EXPECT_EQ(t.JointVectors[1], TVector3(0, -0.5, 2e-3));
  TStringList lines;
  t.SaveVectors(lines);
  // Numbers take exponent form, -0.5 as -5.E-1 and 0.002 as 2.E-3, with a blank in place of the
  // sign when positive.
  EXPECT_EQ(lines[lines.Count() - 1], "  e1x= 1.; e1y=0; e1z=0; e2x=0; e2y=-5.E-1; e2z= 2.E-3; ");
  T2VectorJoint c(&Model);
  c.ElAssign(&t, false);
  EXPECT_EQ(c.JointVectors[1], t.JointVectors[1]);
}

TEST_F(Joints, GeneralizedChecksAndShapePredicates) {
  TGeneralizedJoint g(&Model);
  AddET(&g, etTV, TVector3(0, 0, 1));
  AddET(&g, etTV, TVector3(0, 0, 1));
  TStringList list;
  g.Verify(list, "J", &g);
  // Two parallel translations are reported once for the joint, not once for each ET.
  ASSERT_EQ(list.Count(), 1);
  EXPECT_NE(list[0].find(base::LocalisedStrings(228)), std::string::npos);

  TGeneralizedJoint zero(&Model);
  AddET(&zero, etRV);
  AddET(&zero, etRV);
  TStringList z;
  zero.Verify(z, "J", &zero);
  // A zero axis, in contrast, is reported for each ET that has one.
  ASSERT_EQ(z.Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_NE(z[i].find(base::LocalisedStrings(247)), std::string::npos);

  TGeneralizedJoint cyl(&Model);
  AddET(&cyl, etTV, TVector3(0, 0, 1));
  TET* between = AddET(&cyl, etRC, TVector3(1, 0, 0), 10);
  between->SetEnabled(false);
  // The axis is parallel to the translation but twice as long, so the check may depend only on
  // direction. The disabled constant rotation between the two does not count until it is enabled.
  AddET(&cyl, etRV, TVector3(0, 0, 2));
  EXPECT_TRUE(cyl.IsCylindricJointJoint());
  between->SetEnabled(true);
  EXPECT_FALSE(cyl.IsCylindricJointJoint());

  // A driven rotation with a constant angle is no variable of a free joint.
  T6DofJoint six(&Model);
  six.SetLocalGenJType(2);
  EXPECT_EQ(six.ETEnabledVariableCount(), 6);
  std::vector<double*> coords;
  six.AppendCoorList(coords);
  ASSERT_EQ(coords.size(), 3u) << "a free joint lists its translations only";
  // The list holds the addresses of the coordinates themselves, so whoever uses it writes straight
  // into the ETs.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(coords[size_t(i)], &six.GetETDOF(i)->General()->lCoord0);
  six.ETList[1]->SetETType(etRT);
  six.ETList[1]->TtRt()->TimeFunction->sExpression = "a*3";
  EXPECT_EQ(six.ETEnabledVariableCount(), 6) << "constant in a six-degree-of-freedom joint";
  // Changing the kind creates a new part, which must already know its joint. Whether the
  // expression depends on time decides if the ET is counted: "a*3" is constant, "a*t" makes it the
  // seventh variable.
  EXPECT_EQ(six.ETList[1]->TtRt()->jParent, &six);
  six.ETList[1]->TtRt()->TimeFunction->sExpression = "a*t";
  EXPECT_EQ(six.ETEnabledVariableCount(), 7);
}

TEST_F(Joints, ChainsPlacedAtOrientedPoints) {
  TZQ3dOrientedPoint point(&Model);
  point.SetPoint(1, "a");
  point.SetPoint(2, "1");
  point.SetPoint(3, "");
  // Three different turns, so that a transposed matrix or a wrong order of axes cannot go
  // unnoticed.
  const Eigen::Matrix3d O = Rot(1, 20) * Rot(2, -30) * Rot(3, 40);
  point.Orientation = FromEigen(O);

  TGeneralizedJoint first(&Model);
  // With true the chain leads from the origin to the point: the translation first, then three
  // rotations that reproduce its orientation.
  first.GetPositionFromPoint(&point, true);
  ASSERT_EQ(first.ETList.Count(), 4);
  EXPECT_EQ(first.ETList[0]->ETType(), etTC);
  EXPECT_EQ(first.ETList[0]->Tc()->GetEVector(1), "a");
  for (TET* et : first.ETList) et->RefreshNumeric();
  TVector3 r;
  TMatrix3 M;
  ChainFrame(first, r, M);
  EXPECT_LT((ToEigen(M) - O).norm(), 1e-12);
  EXPECT_LT((r - TVector3(2, 1, 0)).abs(), 1e-15);

  TGeneralizedJoint second(&Model);
  // With false the chain is the inverse: the rotations come first and the negated translation
  // last. An empty component stays empty here too.
  second.GetPositionFromPoint(&point, false);
  ASSERT_EQ(second.ETList.Count(), 4);
  EXPECT_EQ(second.ETList[3]->ETType(), etTC);
  EXPECT_EQ(second.ETList[3]->Tc()->GetEVector(1), "-a");
  EXPECT_EQ(second.ETList[3]->Tc()->GetEVector(3), "");
  for (TET* et : second.ETList) et->RefreshNumeric();
  ChainFrame(second, r, M);
  // The inverse placement: O^T, then the negated point in the turned frame.
  EXPECT_LT((ToEigen(M) - O.transpose()).norm(), 1e-12);
  EXPECT_LT((ToEigen(r) - O.transpose() * Eigen::Vector3d(-2, -1, 0)).norm(), 1e-12);

  TGeneralizedJoint ex(&Model);
  ex.GetPositionFromPointEx(&point, true);
  // This form needs two ETs where the other used four, yet must reach the same orientation.
  ASSERT_EQ(ex.ETList.Count(), 2);
  ChainFrame(ex, r, M);
  EXPECT_LT((ToEigen(M) - O).norm(), 1e-12);
}

// ---------------------------------------------------------------- six degrees of freedom

TEST_F(Joints, SixDofChainLayoutAndSequences) {
  T6DofJoint six(&Model);
  six.SetLocalGenJType(2);
  // Five constant ETs for the placement on body 1, then three translations and three rotations as
  // coordinates, then five constants for the inverse placement on body 2.
  const int kinds[16] = {etTC, etRC, etRC, etRC, etTC, etTV, etTV, etTV, etRV, etRV, etRV, etTC, etRC, etRC, etRC, etTC};
  ASSERT_EQ(six.ETList.Count(), 16);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(six.ETList[i]->ETType(), kinds[i]) << i;
  // Sequence 4 is the default and turns about z, x and y; sequence 1 turns about x, y and z.
  EXPECT_EQ(six.AnglesTypeIndex(), 4);
  EXPECT_EQ(six.GetETDOF(3)->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(six.GetETDOF(4)->Axis(), TVector3(1, 0, 0));
  EXPECT_EQ(six.GetETDOF(5)->Axis(), TVector3(0, 1, 0));
  six.SetAnglesTypeIndex(1);
  EXPECT_EQ(six.GetETDOF(3)->Axis(), TVector3(1, 0, 0));
  EXPECT_EQ(six.GetETDOF(4)->Axis(), TVector3(0, 1, 0));
  EXPECT_EQ(six.GetETDOF(5)->Axis(), TVector3(0, 0, 1));
  // An index outside the table of sequences is ignored, and the one in force stays.
  six.SetAnglesTypeIndex(12);
  EXPECT_EQ(six.AnglesTypeIndex(), 1);

  struct TName {
    const char* Text;
    int Index;
  } names[] = {{" cardan ( 123 ) ", 1}, {"Euler", 0}, {"none of them", 0}, {"232", 10}, {"EULER(313)", 0}, {"313", 0}};
  // Blanks and letter case do not matter, and the digits alone are enough. Text that matches
  // nothing gives 0, the same answer as Euler.
  for (const TName& n : names) EXPECT_EQ(T6DofJoint::GetAnglesTypeIndexByString(n.Text), n.Index) << n.Text;
}

TEST_F(Joints, SixDofChainPlacesBodyTwoThroughBothPositions) {
  T6DofJoint six(&Model);
  six.SetLocalGenJType(2);
  // A symbolic position is a translation ro1, up to three turns and a second translation ro2 in
  // the turned frame. Position 2 uses turns 1 and 3 only, which checks that an unused turn in the
  // middle is passed over.
  TSymbolicPosition& p1 = *six.Position(1);
  p1.ro1[1] = "1";
  p1.ro1[2] = "a";
  p1.Axes[1] = 3;
  p1.Axes[2] = 1;
  p1.Angles[1] = "30";
  p1.Angles[2] = "-20";
  p1.ro2[3] = "0.5";
  TSymbolicPosition& p2 = *six.Position(2);
  p2.ro1[3] = "-1";
  p2.Axes[1] = 2;
  p2.Axes[3] = 3;
  p2.Angles[1] = "45";
  p2.Angles[3] = "10";
  p2.ro2[1] = "0.25";
  // The expressions are evaluated before JointModification carries the placements into the
  // constant ETs of the chain.
  p1.Refresh();
  p2.Refresh();
  six.SetAnglesTypeIndex(1);
  const double q[6] = {0.3, -0.2, 0.1, 15, -25, 35};
  for (int k = 0; k < 6; ++k) six.GetETDOF(k)->SetCoord(q[k]);
  six.JointModification();

  // Placement of frame 1 on body 1, the coordinates, and the inverse of the
  // placement of frame 2 on body 2, composed with Eigen.
  Eigen::Isometry3d T1 = Eigen::Isometry3d::Identity();
  T1.translate(Eigen::Vector3d(1, 2, 0)).rotate(Rot(3, 30) * Rot(1, -20)).translate(Eigen::Vector3d(0, 0, 0.5));
  Eigen::Isometry3d T2 = Eigen::Isometry3d::Identity();
  T2.translate(Eigen::Vector3d(0, 0, -1)).rotate(Rot(2, 45) * Rot(3, 10)).translate(Eigen::Vector3d(0.25, 0, 0));
  Eigen::Isometry3d Q = Eigen::Isometry3d::Identity();
  Q.translate(Eigen::Vector3d(q[0], q[1], q[2])).rotate(Rot(1, q[3]) * Rot(2, q[4]) * Rot(3, q[5]));
  const Eigen::Isometry3d T = T1 * Q * T2.inverse();
  TVector3 r;
  TMatrix3 M;
  ChainFrame(six, r, M);
  EXPECT_LT((ToEigen(r) - T.translation()).norm(), 1e-12);
  EXPECT_LT((ToEigen(M) - T.linear()).norm(), 1e-12);
  // The joint's point 1 is the origin of the whole placement, so it includes ro2 turned by the
  // angles and not just ro1.
  EXPECT_LT((six.GetPoints(1) - TVector3(T1.translation()[0], T1.translation()[1], T1.translation()[2])).abs(), 1e-12);

  // A copy composes the same; as a general joint without its empty ETs too.
  T6DofJoint copy(&Model);
  copy.ElAssign(&six, false);
  TVector3 rc;
  TMatrix3 Mc;
  ChainFrame(copy, rc, Mc);
  EXPECT_LT((rc - r).abs(), 1e-12);
  EXPECT_EQ(copy.AnglesTypeIndex(), 1);

  TJoint* j = NewJoint(2);
  // The conversion to a general joint drops the empty ETs, which may shorten the chain but must
  // not move the frame.
  static_cast<T6DofJoint*>(j->JointData())->ElAssign(&six, false);
  j->JointToGeneralized();
  EXPECT_EQ(j->ElementType(), 3);
  ASSERT_EQ(dynamic_cast<T6DofJoint*>(j->JointData()), nullptr);
  EXPECT_LT(j->GeneralizedData()->ETList.Count(), 16) << "the empty ETs are gone";
  ChainFrame(*j->GeneralizedData(), rc, Mc);
  EXPECT_LT((rc - r).abs(), 1e-12);
  EXPECT_LT((ToEigen(Mc) - ToEigen(M)).norm(), 1e-12);
}

TEST_F(Joints, SixDofRecords) {
  TBody body(&Model);
  body.SetName("P");
  int err = -1;
  auto read = [&](T6DofJoint& Six, const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string s;
    Six.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  };
  T6DofJoint one(&Model);
  one.SetLocalGenJType(2);
  err = read(one, " angle20=12.5; ");
  EXPECT_EQ(err, 0);
  // A record that names one angle leaves that one enabled and switches the others off. angle20 is
  // the second rotation, hence index 4.
  for (int k = 0; k < 6; ++k) EXPECT_EQ(one.GetEnabledDOF(k), k == 4) << k;
  EXPECT_EQ(one.GetETDOF(4)->Coord(), 12.5);

  T6DofJoint moved(&Model);
  moved.SetLocalGenJType(2);
  err = read(moved, " ro1x=a; ro1y= ; ro1z=1; ");
  EXPECT_EQ(err, 0);
  // The ro1 keys go into the first translation of position 1 instead of the attachment points,
  // which stay empty.
  EXPECT_EQ(moved.Position(1)->ro1[1], "a");
  EXPECT_EQ(moved.Position(1)->ro1[2], "");
  EXPECT_EQ(moved.Position(1)->ro1[3], "1");
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(moved.GetAttachmentPoint(1, c), "");

  T6DofJoint bad(&Model);
  bad.SetLocalGenJType(2);
  EXPECT_EQ(read(bad, " position=0; p1x=1; "), 3) << "no position selected";

  // Written with the translations only: no rotation sequence.
  T6DofJoint t(&Model);
  t.SetLocalGenJType(2);
  for (int k = 3; k < 6; ++k) t.SetEnabledDOF(k, false);
  t.GetETDOF(0)->SetCoord(1.5);
  t.Position(1)->ro1[1] = "a";
  // The zeros for y0 and z0 have to be written: a coordinate missing from the record would be
  // disabled on reading.
  const std::string text = Saved(t);
  EXPECT_EQ(text,
            "  with jnt6dof; \n"
            "  position=1;\n"
            "  p1x=a; p1y=; p1z=; p2x=; p2y=; p2z=; \n"
            "  position=2;\n"
            "  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; \n"
            "  position=0;\n"
            "  x0= 1.5; \n"
            "  y0=0; \n"
            "  z0=0; \n");
  T6DofJoint back(&Model);
  back.SetLocalGenJType(2);
  EXPECT_EQ(read(back, text.substr(text.find(';') + 1)), 0);
  EXPECT_EQ(Saved(back), text);

  // A body's own joint writes this record and reads it back.
  body.CreateBodyJoint();
  body.SetPosition(TVector3(1, -2, 3));
  body.SetOrientation(FromEigen(Rot(1, 10) * Rot(2, 20) * Rot(3, 30)));
  const std::string bodyText = Saved(body);
  EXPECT_NE(bodyText.find("  with jnt6dof; \n"), std::string::npos);
  TBody* again = Model.AddBody("");
  auto reader = base::TReadUtil::CreateFromString(bodyText.substr(bodyText.find(';') + 1) + "with end;\n");
  std::string s;
  again->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  ASSERT_NE(again->BodyJoint(), nullptr);
  // The coordinates pass through decimal text, so they are compared within a tolerance.
  for (int k = 0; k < 6; ++k)
    EXPECT_NEAR(again->BodyJoint()->GeneralizedData()->GetETDOF(k)->Coord(),
                body.BodyJoint()->GeneralizedData()->GetETDOF(k)->Coord(), 1e-9)
        << k;
}

// Automatic detection puts frame 2 where frame 1 lies, both bodies in the
// same (initial) placement.
TEST_F(Joints, SixDofAutomaticDetectionPlacesFrameTwoOnFrameOne) {
  TJoint* j = NewJoint(2);
  auto* six = static_cast<T6DofJoint*>(j->JointData());
  six->Position(1)->ro1[1] = "0.5";
  six->Position(1)->ro1[2] = "0";
  six->Position(1)->ro1[3] = "1";
  six->Position(1)->Axes[1] = 3;
  six->Position(1)->Angles[1] = "30";
  A->Position0 = TVector3(1, 2, 0);
  B->Position0 = TVector3(-1, 0, 4);

  // Identity orientations: position 2 is r1 + p1 - r2 with position 1's
  // orientation.
  j->SetBody2(ExternalBody);
  j->SetAutoDetection(true);
  j->SetBody2(B);
  j->SetAutoDetection(true);
  ASSERT_TRUE(j->AutoDetection());
  six->RefreshNumeric();
  // The bodies are not turned yet, so the components are 1 + 0.5 + 1 = 2.5, 2 + 0 - 0 = 2 and 0 +
  // 1 - 4 = -3.
  EXPECT_LT((six->Position(2)->Position() - TVector3(1 + 0.5 + 1, 2 - 0, 0 + 1 - 4)).abs(), 1e-12);
  EXPECT_LT((ToEigen(six->Position(2)->Orientation()) - Rot(3, 30)).norm(), 1e-12);

  // Turned bodies whose present orientation differs from the initial one
  // (as after a drag): the frames must coincide in one placement.
  A->Orientation0 = FromEigen(Rot(2, 40));
  B->Orientation0 = FromEigen(Rot(1, -70) * Rot(3, 15));
  A->Orientation = FromEigen(Rot(3, 90));
  B->Orientation = FromEigen(Rot(2, -35));
  six->RefreshNumeric();
  // Both origins are carried into the common frame with the initial placements. Equal results mean
  // that the two frames coincide there.
  const Eigen::Vector3d g1 = ToEigen(A->Position0) + ToEigen(A->Orientation0) * ToEigen(six->Position(1)->Position());
  const Eigen::Vector3d g2 = ToEigen(B->Position0) + ToEigen(B->Orientation0) * ToEigen(six->Position(2)->Position());
  EXPECT_LT((g1 - g2).norm(), 1e-9);
  // Taken literally with the present orientations, the frame would land
  // elsewhere.
  const Eigen::Vector3d literal =
      ToEigen(B->Orientation).transpose() *
      (ToEigen(A->Position0) + ToEigen(A->Orientation) * ToEigen(six->Position(1)->Position()) - ToEigen(B->Position0));
  // Makes sure the chosen angles tell the two readings apart; with nearly equal results the check
  // above would prove nothing.
  EXPECT_GT((ToEigen(B->Position0) + ToEigen(B->Orientation0) * literal - g1).norm(), 0.1);
  const Eigen::Matrix3d F1 = ToEigen(A->Orientation0) * ToEigen(six->Position(1)->Orientation());
  const Eigen::Matrix3d F2 = ToEigen(B->Orientation0) * ToEigen(six->Position(2)->Orientation());
  EXPECT_LT((F1 - F2).norm(), 1e-9);
  // The chain follows: body 2's frame seen from body 1 is the identity
  // relative placement of the two initial placements.
  j->Refresh();
  TVector3 r;
  TMatrix3 M;
  ChainFrame(*six, r, M);
  // Once the two joint frames coincide, only the initial orientations of the bodies remain in the
  // chain's rotation.
  const Eigen::Matrix3d rel = ToEigen(A->Orientation0).transpose() * ToEigen(B->Orientation0);
  EXPECT_LT((ToEigen(M) - rel).norm(), 1e-9);
}

// ---------------------------------------------------------------- after a run

TEST_F(Joints, RunsDropTheCompiledFormulasOfEveryDrivenTransformation) {
  TJoint* j = NewJoint(3);
  auto* g = j->GeneralizedData();
  TET* tt = AddET(g, etTT, TVector3(1, 0, 0));
  tt->TtRt()->TimeFunction->sExpression = "t";
  TET* off = AddET(g, etRT, TVector3(0, 0, 1));
  // This ET is both disabled and driven by a schedule, so a clean-up that visited only enabled ETs
  // or only expressions would miss it.
  off->SetEnabled(false);
  off->TtRt()->SetTimeFunctionType(tfSchedule);
  double x, v, a;
  // Asking for a value is what creates the evaluators; the numbers returned are not used.
  tt->TtRt()->ValueForSolver(0.5, x, v, a);
  off->TtRt()->ValueForSolver(0.5, x, v, a);
  EXPECT_NE(tt->TtRt()->Evaluators(), nullptr);
  EXPECT_NE(off->TtRt()->Evaluators(), nullptr);
  j->RefreshFromSimulation();
  EXPECT_EQ(tt->TtRt()->Evaluators(), nullptr);
  EXPECT_EQ(off->TtRt()->Evaluators(), nullptr) << "disabled and schedule ETs too";
}

}  // namespace
