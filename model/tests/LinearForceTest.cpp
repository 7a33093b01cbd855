/*
 * Exercises TLFrc, a force element between two bodies whose stiffness and damping are 6 by 6
 * matrices of expression texts. An element is filled by setters, by single record keys or by drag
 * events, then judged by its saved text, its frame matrices or its computed points. Round trips
 * save one element, read the text into a fresh one and save again, so reader and writer check each
 * other. Rotations and placements are compared with results worked out separately in Eigen. The
 * fixture rebuilds the global parser and function table around each test, because expression texts
 * are evaluated through that shared state.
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
#include "model/forces/ForceElements.h"
#include "model/tests/IdentifierTestUtils.h"
#include "model/tests/ListText.h"
#include "model/tests/TwoBodyModel.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

class LinearForceTest : public TwoBodyModel {
 protected:
  // The base fixture comes first because it provides Model, A and B. The function table is freed
  // before it is filled, so a test starts from a newly built one, and the parser is created last.
  void SetUp() override {
    TwoBodyModel::SetUp();
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
  }
  void TearDown() override {
    TwoBodyModel::TearDown();
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // The record as the model object reads it: the header is taken by the
  // model, the rest by the element. The reader's error code.
  static int Read(TBasicElement& Element, const std::string& Text) {
    std::string rest = Text;
    const std::string head = "with lfrc; ";
    // Only an exact prefix is cut off. A text without it, or one shorter than it, goes to the
    // element whole.
    if (rest.compare(0, head.size(), head) == 0) rest.erase(0, head.size());
    auto reader = base::TReadUtil::CreateFromString(rest);
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  // Saving is not read-only: it trims expression texts inside the element, so a call to this can
  // change what later checks see.
  static std::string Saved(TBasicElement& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
};

// TMatrix3 counts rows and columns from 1 and Eigen from 0, hence the shift by one: M._[1][3]
// becomes e(0, 2).
Eigen::Matrix3d ToEigen(const TMatrix3& M) {
  Eigen::Matrix3d e;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) e(i - 1, j - 1) = M._[i][j];
  return e;
}

TMatrix3 FromEigen(const Eigen::Matrix3d& E) {
  TMatrix3 m(0.0);
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m._[i][j] = E(i - 1, j - 1);
  return m;
}

Eigen::Vector3d ToEigen(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }

// ---------------------------------------------------------------- records

TEST_F(LinearForceTest, NewElementWritesItsKindEmptyMatrixAndPictureDefaults) {
  TLFrc f(&Model);
  f.SetName("L");
  f.SetBody1(A);
  f.SetBody2(B);
  EXPECT_EQ(f.ElementType(), 0);
  EXPECT_EQ(f.NResults(), 6);
  EXPECT_EQ(f.ComponentFileExt, "lfc");
  EXPECT_TRUE(f.CanCopy);
  // Pins the exact layout, blanks included. An empty expression still gets its key with nothing
  // after the equals sign, while flags, rotations, the second matrix and the damping matrix have
  // no line at all while they are unset.
  EXPECT_EQ(Saved(f),
            "with lfrc; name=\"L\";\n"
            "bd1=\"A\"; bd2=\"B\";   type=elast; \n"
            "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
            "  fx=; fy=; fz=; tx=; ty=; tz=; ro2x1=; ro2y1=; ro2z1=; \n"
            "  c11=; c12=; c13=; c14=; c15=; c16=; c21=; c22=; c23=; \n"
            "  c24=; c25=; c26=; c31=; c32=; c33=; c34=; c35=; c36=; \n"
            "  c41=; c42=; c43=; c44=; c45=; c46=; c51=; c52=; c53=; \n"
            "  c54=; c55=; c56=; c61=; c62=; c63=; c64=; c65=; c66=; \n"
            "  ncoils=7; radius=150; drod=4;\n"
            "\n");
}

TEST_F(LinearForceTest, FullElasticAndDissipativeRecordsReadBackByteForByte) {
  // The hook is global, so it is put back at the end. Only EXPECT checks stand in between, and a
  // failed one does not leave the test early.
  auto oldCount = OwnerGraphicObjectCount;
  OwnerGraphicObjectCount = [](TZQCustomObject*) { return 3; };
  TLFrc f(&Model);
  // The record delimits names with double quotes, so a quote inside the name is saved as an
  // apostrophe and reads back as li'near.
  f.SetName("li\"near");
  f.SetBody1(A);
  f.SetBody2(B);
  // The record counts graphic objects from 1: index 2 is written as igrobj=3, which is still
  // within the count of 3 given by the hook.
  f.SetGOIndex(2);
  f.SetAttachmentPoint(1, 2, "0.25");
  f.Force0[1][3] = "-100";
  f.Force0[2][1] = "2*3";
  f.SetAttachmentPoint21(3, "0.4");
  f.SetAxis(1, 1, 3);
  f.SetAngle(1, 1, 45);
  f.SetAxis(2, 2, 2);
  f.SetAngle(2, 2, -12.5);
  f.Force0InSCA = true;
  f.AutoComputeNondiagonal = true;
  f.SetAutoComputing(true);
  f.SetAutoDetection2(true);
  f.Bilinear = true;
  // The blanks are there to show the trimming; after the save the field itself holds 0.05.
  f.dHeight = " 0.05 ";
  // Fills both stiffness matrices on the diagonal and the damping matrix on the other diagonal, so
  // swapped matrices or rows would show. For i = 2 this sets "1e5*2", "14" and DissMatrix[2][5].
  for (int i = 1; i <= 6; ++i) {
    f.ElementMatrix[i][i] = "1e5*" + std::to_string(i);
    f.ElementMatrix2[i][i] = std::to_string(i * 7);
    f.DissMatrix[i][7 - i] = "0.5";
  }
  f.NCoils = 12;
  f.Radius = 80.5;
  f.RodDiameter = 6.25;
  const std::string text = Saved(f);
  // Matrix texts are trimmed on saving.
  EXPECT_EQ(f.dHeight, "0.05");
  EXPECT_NE(text.find("  f0sca = true;\n  nondiagolal = true;\n"), std::string::npos) << text;
  // Angles are written in degrees with an exponent, and a blank stands where a minus sign would
  // be: 45 gives " 4.5E1" and -12.5 gives "-1.25E1".
  EXPECT_NE(text.find("  axis11=3; angle11= 4.5E1; axis22=2; angle22=-1.25E1; \n"), std::string::npos) << text;
  // Items go row by row, each followed by a sharp, also when empty. Row 1 has five empty items
  // before its 0.5 in column 6; row 2 then has four before its 0.5 in column 5. With the sharp
  // that closes row 1 this makes five in a row again.
  EXPECT_NE(text.find("\n  dissmatrix=#####0.5#####0.5#"), std::string::npos) << text;
  EXPECT_NE(text.find("  dheight=0.05; \n  b11=7; "), std::string::npos) << text;
  EXPECT_NE(text.find("  autodetection2=true;\n  ncoils=12; radius=80.5; drod=6.25;\n\n"), std::string::npos) << text;
  EXPECT_NE(text.find("type=elast; bilinear=true; igrobj=3; \n"), std::string::npos) << text;

  TLFrc g(&Model);
  EXPECT_EQ(Read(g, text), 0);
  // Comparing the second save with the first covers every key in the text at once; the checks
  // after it make sure the values landed in the right fields.
  EXPECT_EQ(Saved(g), text);
  EXPECT_EQ(g.Name(), "li'near");
  EXPECT_EQ(g.ElementMatrix[4][4], "1e5*4");
  EXPECT_EQ(g.DissMatrix[2][5], "0.5");
  EXPECT_EQ(g.ElementMatrix2[6][6], "42");
  EXPECT_EQ(g.GetAngle(2, 2), -12.5);
  EXPECT_TRUE(g.AutoDetection2());

  // The same element turned dissipative leaves its damping matrix and frame rotations out of the
  // record, though they were set before. The shorter record must survive a round trip too.
  f.SetElementType(1);
  const std::string diss = Saved(f);
  EXPECT_NE(diss.find("type=diss;"), std::string::npos);
  EXPECT_EQ(diss.find("dissmatrix"), std::string::npos);
  EXPECT_EQ(diss.find("axis11"), std::string::npos);
  TLFrc h(&Model);
  EXPECT_EQ(Read(h, diss), 0);
  EXPECT_EQ(h.ElementType(), 1);
  EXPECT_EQ(Saved(h), diss);
  OwnerGraphicObjectCount = oldCount;
}

TEST_F(LinearForceTest, ComponentRecordLeavesOutHeadBodiesPointsEndPointAndRotations) {
  TLFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  // Bodies and an active rotation are set on purpose: their absence from the text then comes from
  // ComSaveType and not from default values.
  f.SetAxis(1, 1, 1);
  f.SetAngle(1, 1, 10);
  f.ComSaveType = true;
  const std::string text = Saved(f);
  // The first line starts directly with the kind, so the header, the name and the body names are
  // all gone.
  EXPECT_EQ(text.substr(0, text.find("\n")), "  type=elast; ");
  EXPECT_EQ(text.find("ro1x"), std::string::npos);
  EXPECT_EQ(text.find("ro2x1"), std::string::npos);
  EXPECT_EQ(text.find("axis11"), std::string::npos);
  EXPECT_NE(text.find("  fx=; fy=; fz=; tx=; ty=; tz=; \n"), std::string::npos);
}

TEST_F(LinearForceTest, DampingMatrixItemsBySharpOrCommaAndTooFewChangeNothing) {
  std::string sharp, comma, few;
  for (int n = 1; n <= 36; ++n) {
    sharp += std::to_string(n) + "#";
    comma += (n > 1 ? "," : "") + std::to_string(n);
    // 35 items, one short of a full matrix, with values from 101 to 135. None of them occurs in
    // the full lists, so even a partial write would be noticed.
    if (n < 36) few += std::to_string(100 + n) + "#";
  }
  TLFrc a(&Model), b(&Model);
  int32_t err = 0;
  ASSERT_TRUE(a.ReadParameter("dissmatrix", sharp, err));
  ASSERT_TRUE(b.ReadParameter("dissmatrix", comma, err));
  EXPECT_EQ(err, 0);
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j) {
      // Row-major order: item 9 belongs at [2][3], since (2 - 1) * 6 + 3 = 9.
      EXPECT_EQ(a.DissMatrix[i][j], std::to_string((i - 1) * 6 + j));
      EXPECT_EQ(b.DissMatrix[i][j], a.DissMatrix[i][j]);
    }
  // A short list is no error: the key is accepted, the code stays 0 and the earlier matrix is
  // kept, with "1" and not "101" in the first place.
  ASSERT_TRUE(a.ReadParameter("dissmatrix", few, err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(a.DissMatrix[6][6], "36");
  EXPECT_EQ(a.DissMatrix[1][1], "1");
}

TEST_F(LinearForceTest, MatrixKeysAndTheirFaults) {
  TLFrc f(&Model);
  int32_t err = 0;
  // "c", two characters that are dropped, and the row and column.
  ASSERT_TRUE(f.ReadParameter("cxy12", "5", err));
  EXPECT_EQ(f.ElementMatrix[1][2], "5");
  ASSERT_TRUE(f.ReadParameter("b63", "7", err));
  EXPECT_EQ(f.ElementMatrix2[6][3], "7");
  EXPECT_EQ(err, 0);
  // Bad rows and columns: code 3, statement taken, nothing changed.
  for (const char* key : {"c17", "c70", "cx1", "b0a", "cab17"}) {
    // Cleared for each key, so that a 3 left by the previous one cannot pass for this one's
    // result.
    err = 0;
    EXPECT_TRUE(f.ReadParameter(key, "9", err)) << key;
    EXPECT_EQ(err, 3) << key;
  }
  // None of the bad keys may have written its 9 anywhere. Element [1][2] is skipped because it
  // holds the 5 set above.
  for (int i = 1; i <= 6; ++i)
    for (int j = 1; j <= 6; ++j)
      if (!(i == 1 && j == 2)) EXPECT_EQ(f.ElementMatrix[i][j], "") << i << j;
  // Unknown keys are refused.
  err = 0;
  EXPECT_FALSE(f.ReadParameter("cstiff", "1", err));
  // The last two characters would be a valid row 3 and column 4, but the form with two dropped
  // characters exists for "c" and not for "b".
  EXPECT_FALSE(f.ReadParameter("b1234", "1", err));

  // In a record the bad key is read and skipped; what comes before and
  // after it is kept.
  TLFrc g(&Model);
  // The code 3 outlives the good statements that follow, so the caller still learns of the bad key
  // after the whole record has been read.
  EXPECT_EQ(Read(g, "with lfrc; name=\"g\"; c11=1; c17=2; c22=3; ncoils=9;"), 3);
  EXPECT_EQ(g.Name(), "g");
  EXPECT_EQ(g.ElementMatrix[1][1], "1");
  EXPECT_EQ(g.ElementMatrix[2][2], "3");
  EXPECT_EQ(g.NCoils, 9);
}

TEST_F(LinearForceTest, KindKeysAndFlags) {
  TLFrc f(&Model);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("type", "DISS", err));
  EXPECT_EQ(f.ElementType(), 1);
  // An unknown kind is taken without an error and leaves the element as it was.
  ASSERT_TRUE(f.ReadParameter("type", "spring", err));
  EXPECT_EQ(f.ElementType(), 1);
  // A dissipative element never takes AutoDetection2.
  ASSERT_TRUE(f.ReadParameter("autodetection2", "true", err));
  EXPECT_FALSE(f.AutoDetection2());
  ASSERT_TRUE(f.ReadParameter("type", "elast", err));
  // Letter case matters here: "True" does not switch this flag on, and neither does it for f0sca
  // below, whereas bilinear and autocomputing accept capitals.
  ASSERT_TRUE(f.ReadParameter("autodetection2", "True", err));
  EXPECT_FALSE(f.AutoDetection2());
  ASSERT_TRUE(f.ReadParameter("autodetection2", "true", err));
  EXPECT_TRUE(f.AutoDetection2());
  // Switching the flag on in an element also marks the model as needing automatic detection.
  EXPECT_TRUE(Model.fNeedAutoDetection);
  ASSERT_TRUE(f.ReadParameter("bilinear", "TRUE", err));
  EXPECT_TRUE(f.Bilinear);
  ASSERT_TRUE(f.ReadParameter("autocomputing", "True", err));
  EXPECT_TRUE(f.AutoComputing());
  ASSERT_TRUE(f.ReadParameter("f0sca", "True", err));
  EXPECT_FALSE(f.Force0InSCA);
  ASSERT_TRUE(f.ReadParameter("bdpass", "anything", err));
  // fy goes to Force0[1][2] and tz to Force0[2][3]: row 1 holds forces, row 2 torques. Both are
  // filled so that the change of kind below has something to empty.
  ASSERT_TRUE(f.ReadParameter("fy", "12", err));
  ASSERT_TRUE(f.ReadParameter("tz", "3", err));
  EXPECT_EQ(err, 0);

  // Becoming dissipative empties the preload and clears AutoDetection2.
  f.SetElementType(1);
  EXPECT_FALSE(f.AutoDetection2());
  EXPECT_EQ(f.Force0[1][2], "");
  EXPECT_EQ(f.Force0[2][3], "");
}

// ---------------------------------------------------------------- frames

TEST_F(LinearForceTest, FrameRotationsComposeInOrderAndOnlyActiveOnesAreWritten) {
  TLFrc f(&Model);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("axis11", "3", err));
  ASSERT_TRUE(f.ReadParameter("angle11", "90", err));
  // Axis 0 marks an unused rotation. It must neither turn the frame nor appear in the saved text.
  ASSERT_TRUE(f.ReadParameter("axis12", "0", err));
  ASSERT_TRUE(f.ReadParameter("angle12", "0", err));
  ASSERT_TRUE(f.ReadParameter("axis13", "1", err));
  ASSERT_TRUE(f.ReadParameter("angle13", "30", err));
  // The older keys turn frame B2.
  ASSERT_TRUE(f.ReadParameter("axis2", "2", err));
  ASSERT_TRUE(f.ReadParameter("angle2", "-60", err));
  ASSERT_EQ(err, 0);
  // Later rotations multiply on the right, that is, they turn about axes already turned: first 90
  // degrees about z, then 30 about the new x. The opposite order would give another matrix.
  const Eigen::Matrix3d a = (Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()) *
                             Eigen::AngleAxisd(M_PI / 6, Eigen::Vector3d::UnitX()))
                                .toRotationMatrix();
  EXPECT_TRUE(ToEigen(f.Orientation[1]).isApprox(a, 1e-12)) << ToEigen(f.Orientation[1]);
  const Eigen::Matrix3d b = Eigen::AngleAxisd(-M_PI / 3, Eigen::Vector3d::UnitY()).toRotationMatrix();
  EXPECT_TRUE(ToEigen(f.Orientation[2]).isApprox(b, 1e-12));
  const std::string text = Saved(f);
  // The older axis2 and angle2 keys fill the second of frame 2's three rotations, so they are
  // saved as axis22 and angle22. The unused axis12 is missing.
  EXPECT_NE(text.find("\n  axis11=3; angle11= 9.E1; axis13=1; angle13= 3.E1; axis22=2; angle22=-6.E1; \n"),
            std::string::npos)
      << text;
}

TEST_F(LinearForceTest, OrientationFromMatrixGivesBackTheMatrix) {
  TLFrc f(&Model);
  // A rotation is set first, so that the zeros expected below prove that the unit matrix cleared
  // it.
  f.SetAxis(1, 2, 3);
  f.SetAngle(1, 2, 20);
  f.SetOrientationEx(1, TMatrix3(1.0));
  for (int j = 1; j <= 3; ++j) {
    EXPECT_EQ(f.GetAxis(1, j), 0);
    EXPECT_EQ(f.GetAngle(1, j), 0);
  }
  struct Case {
    Eigen::Matrix3d M;
    int Axis3;
  };
  // The first matrix has M13 of about 0.17, the second sin(1.3) * cos(0.2), about 0.94. In the
  // 1-2-3 sequence M13 is the sine of the middle angle; near 1 the outer two axes almost coincide
  // and their angles become ill-defined, so a sequence ending in axis 1 is used instead.
  const Case cases[] = {
      // Cardan angles 1-2-3.
      {(Eigen::AngleAxisd(0.3, Eigen::Vector3d(1, 2, 3).normalized())).toRotationMatrix(), 3},
      // |M13| beyond 0.866: Euler angles 1-2-1.
      {(Eigen::AngleAxisd(1.3, Eigen::Vector3d::UnitY()) * Eigen::AngleAxisd(0.2, Eigen::Vector3d::UnitX()))
           .toRotationMatrix(),
       1},
  };
  for (const auto& c : cases) {
    f.SetOrientationEx(2, FromEigen(c.M));
    EXPECT_EQ(f.GetAxis(2, 1), 1);
    EXPECT_EQ(f.GetAxis(2, 2), 2);
    EXPECT_EQ(f.GetAxis(2, 3), c.Axis3);
    // The matrices are compared and not the angles, since different angles can describe the same
    // rotation.
    EXPECT_TRUE(ToEigen(f.Orientation[2]).isApprox(c.M, 1e-9)) << ToEigen(f.Orientation[2]) << "\n" << c.M;
  }
}

// ---------------------------------------------------------------- placement

TEST_F(LinearForceTest, PointOnBodyTwoFromTheEndPoint) {
  TLFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  B->Position = TVector3(1, 0, 0);
  f.SetAutoDetection2(true);
  // The end point is given in body 1's axes. At x = 2, with body 2 standing at x = 1, it lies at x
  // = 1 as seen from body 2.
  f.SetAttachmentPoint21(1, "2");
  EXPECT_NEAR((f.GetPoints(2) - TVector3(1, 0, 0)).abs(), 0, 1e-15);

  // Both bodies shifted and turned: the point on body 2 is the end point's
  // place in body 2's axes.
  const Eigen::Matrix3d a1 = Eigen::AngleAxisd(0.7, Eigen::Vector3d(0, 1, 1).normalized()).toRotationMatrix();
  const Eigen::Matrix3d a2 = Eigen::AngleAxisd(-1.1, Eigen::Vector3d(1, -2, 0.5).normalized()).toRotationMatrix();
  A->Position = TVector3(0.5, -1, 2);
  A->Orientation = FromEigen(a1);
  B->Position = TVector3(-3, 0.25, 1);
  B->Orientation = FromEigen(a2);
  f.SetAttachmentPoint21(2, "0.3");
  f.SetAttachmentPoint21(3, "-0.2");
  // The end point in global axes; its x is still the 2 set above. The next line carries it into
  // body 2, where the transpose serves as the inverse of the rotation.
  const Eigen::Vector3d g = Eigen::Vector3d(0.5, -1, 2) + a1 * Eigen::Vector3d(2, 0.3, -0.2);
  const Eigen::Vector3d expected = a2.transpose() * (g - Eigen::Vector3d(-3, 0.25, 1));
  EXPECT_TRUE(ToEigen(f.GetPoints(2)).isApprox(expected, 1e-12));
  // Without AutoDetection2 point 2 is the attachment expression's value.
  f.SetAutoDetection2(false);
  // The end point texts are still set, so a result of 7 shows that they no longer have a say.
  f.SetAttachmentPoint(2, 1, "7");
  EXPECT_EQ(f.GetPoints(2)._[1], 7);
}

// Drops are taken in a fixed order: the point on body 1, the end point on body 1, then body 2.
// EventsCount tells how many were accepted and so which one is due; a refused drop leaves it and
// the bodies unchanged.
TEST_F(LinearForceTest, AutomaticDropPlacesTheSecondPointFromTheEndPoint) {
  TLFrc f(&Model);
  f.AutoPos = true;
  B->Position = TVector3(0, 0, 1);
  const Eigen::Matrix3d a2 = Eigen::AngleAxisd(M_PI / 2, Eigen::Vector3d::UnitZ()).toRotationMatrix();
  B->Orientation = FromEigen(a2);
  std::string info;
  f.onSendInfo = [&](const std::string& s) { info += s + "|"; };
  EXPECT_EQ(f.DragEvent(TVector3(0, 0, 0), A, nullptr, ""), hdeContinue);
  EXPECT_EQ(f.Body1(), A);
  EXPECT_EQ(info.substr(0, 6), "  OK: ");
  // The end point on body 1, then body 2.
  EXPECT_EQ(f.DragEvent(TVector3(0.5, 0, 1.5), A, nullptr, ""), hdeContinue);
  EXPECT_EQ(f.GetAttachmentPoints21(1), "0.5");
  // The position of this drop is deliberately far off: with automatic positioning it only chooses
  // the body, and the point is computed from the end point.
  EXPECT_EQ(f.DragEvent(TVector3(9, 9, 9), B, nullptr, ""), hdeDrop);
  EXPECT_EQ(f.Body2(), B);
  // B1 (0.5, 0, 1.5) global, in body 2's axes: A2^T (B1 - (0, 0, 1)).
  const Eigen::Vector3d p2 = a2.transpose() * Eigen::Vector3d(0.5, 0, 0.5);
  // The expected point is (0, -0.5, 0.5). Coordinates are stored as texts, hence the wider
  // tolerance.
  for (int c = 1; c <= 3; ++c) EXPECT_NEAR(std::stod(f.GetAttachmentPoint(2, c)), p2(c - 1), 1e-5) << c;
  // Frame B2 is frame A seen from body 2.
  EXPECT_TRUE(ToEigen(f.Orientation[2]).isApprox(a2.transpose(), 1e-9));
  EXPECT_EQ(f.EventsCount, 3);

  // Without automatic positioning the second drop must give the end point
  // on body 1; a dissipative element takes no second drop.
  TLFrc manual(&Model);
  std::string said;
  manual.onSendInfo = [&](const std::string& s) { said += s + "|"; };
  manual.DragEvent(TVector3(0, 0, 0), A, nullptr, "");
  // Forgets the message of the first, accepted drop, so that the check on the beginning of the
  // text sees the refusal.
  said.clear();
  EXPECT_EQ(manual.DragEvent(TVector3(0, 0, 0), B, nullptr, ""), hdeSkip);
  EXPECT_EQ(said.substr(0, 7), "Error: ");
  EXPECT_EQ(manual.Body2(), nullptr);
  EXPECT_EQ(manual.EventsCount, 1);
  TLFrc diss(&Model);
  diss.SetElementType(1);
  diss.DragEvent(TVector3(0, 0, 0), A, nullptr, "");
  EXPECT_EQ(diss.DragEvent(TVector3(0, 0, 0), A, nullptr, ""), hdeSkip);
  EXPECT_EQ(diss.EventsCount, 1);

  // Dropping body 1 as body 2 is refused.
  TLFrc g(&Model);
  g.DragEvent(TVector3(0, 0, 0), A, nullptr, "");
  // The second drop on A is accepted as the end point; only the third asks for body 2, and there A
  // is refused.
  g.DragEvent(TVector3(0, 0, 0), A, nullptr, "");
  EXPECT_EQ(g.DragEvent(TVector3(0, 0, 0), A, nullptr, ""), hdeSkip);
  EXPECT_EQ(g.Body2(), nullptr);
  EXPECT_EQ(g.EventsCount, 2);
}

// ---------------------------------------------------------------- copies and checks

TEST_F(LinearForceTest, CopyRenameVerifyAndResults) {
  // The identifier must be in the model's list before the expressions below refer to it.
  zq::model::testing::Add(*Model.IdentifierList, "k", "3");
  TLFrc f(&Model);
  f.SetBody1(A);
  f.SetBody2(B);
  f.ElementMatrix[1][1] = "k*2";
  f.ElementMatrix2[2][2] = "k";
  f.DissMatrix[3][3] = "k+k";
  f.Force0[1][1] = "k";
  f.SetAttachmentPoint21(1, "k");
  f.dHeight = "k/2";
  f.SetAttachmentPoint(1, 1, "k");
  f.SetAxis(1, 3, 2);
  f.SetAngle(1, 3, 15);
  f.Bilinear = true;
  f.SetAutoComputing(true);

  // ElCopy hands over a new element that the caller must free. It is taken before the renaming, so
  // both still use k.
  std::unique_ptr<TBasicElement> copy(f.ElCopy());
  auto* g = dynamic_cast<TLFrc*>(copy.get());
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Saved(*g), Saved(f));
  // The record holds only axes and angles, so the matrix computed from them is checked separately.
  EXPECT_TRUE(ToEigen(g->Orientation[1]).isApprox(ToEigen(f.Orientation[1])));

  // k*2, k (matrix 2), k+k (twice), fx, B1 x, dheight, point 1 x.
  EXPECT_EQ(f.ReplaceIdentifier("k", "stiff"), 8);
  EXPECT_EQ(f.ElementMatrix[1][1], "stiff*2");
  EXPECT_EQ(f.DissMatrix[3][3], "stiff+stiff");

  TStringList errors;
  TLFrc empty(&Model);
  empty.SetBody1(A);
  empty.SetBody2(B);
  // With both bodies set but no matrix entry, exactly one message is expected, made of a localised
  // text, the given name and a second localised text.
  empty.Verify(errors, "L1", &empty);
  ASSERT_EQ(errors.Count(), 1);
  EXPECT_EQ(errors[0], base::LocalisedStrings(271) + ": L1 - " + base::LocalisedStrings(251));
  errors.Clear();
  f.Verify(errors, "L2", &f);
  EXPECT_EQ(errors.Count(), 0);

  std::unique_ptr<TStringList> results(f.ResultVariableList());
  ASSERT_EQ(results->Count(), 1);
  EXPECT_EQ((*results)[0], "");
  // The single line is empty and carries the list of names as its object. The outer list does not
  // free that object, so it gets an owner of its own here.
  std::unique_ptr<TStringList> names(dynamic_cast<TStringList*>(results->Objects(0)));
  ASSERT_NE(names, nullptr);
  ASSERT_EQ(names->Count(), 6);
  const char* const symbols[6] = {"Fx (", "Fy (", "Fz (", "Mx (", "My (", "Mz ("};
  for (int i = 0; i < 6; ++i) {
    // Only the symbol and the brackets are fixed; the text between them is left open.
    EXPECT_EQ((*names)[i].substr(0, 4), symbols[i]);
    EXPECT_EQ((*names)[i].back(), ')');
  }
}

}  // namespace
