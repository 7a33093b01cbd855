// Plane and point-set contact data: the plane frame, the sphere, circle and
// cylinder on body 1, the point set with its limits, locking and close
// contact, their record keys, copies, renames and checks.

#include <gtest/gtest.h>

#include <Eigen/Geometry>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/DyxInp.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "model/elements/SpaceCurve.h"
#include "model/forces/ContactPoints.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// Exercises contact data by feeding it record text or calling its setters, then comparing the
// parsed fields, the saved lines and the verification messages. ReadData and NewContact keep a
// TContFrc in the fixture, and the tests work on the data object that this contact holds. The
// tests share a model with bodies A and B, which records name in their header. Identifiers and
// curves that a test needs resolved are added to the model before the record is read, since names
// and values are looked up during reading. SetUp and TearDown swap the global function table,
// parser and read error hook around the tests.
constexpr double pi = std::numbers::pi;

// The TGlobalBodies base is constructed before the Model member and destroyed after it, so the
// model's whole life lies within that of the base.
class ContactDataTest : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The function table is freed before it is built again, so a test does not start from what an
    // earlier one left. The parser is created after the functions exist.
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    // The previous hook is kept for TearDown. The replacement does nothing, so a deliberate read
    // error shows up in these tests through the reader's Err_Code alone.
    OldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [](int32_t, const std::string&, bool) {};
  }
  void TearDown() override {
    base::ReadErrorHook = OldErrorHook;
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  // Reads the data lines of a record of the kind; the reader's error code.
  int Read(TContFrc& Element, const std::string& Kind, const std::string& Lines) {
    // The header supplies the type and both bodies, so Lines holds just the keys under test. "with
    // end;" is appended directly; Lines therefore needs its own final line break if the end mark
    // is to stand on a separate line.
    auto reader = base::TReadUtil::CreateFromString("type=" + Kind + "; bd1=\"A\"; bd2=\"B\"; reverse=true; \n" + Lines +
                                                    "with end;\n");
    std::string s;
    Element.ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  // Each call adds a new contact, so two records read in one test share no state. The contact
  // stays in Elements, which keeps the returned pointer valid until the fixture is destroyed, even
  // when the vector grows. Both expectations are non-fatal: a kind whose data is not a T is
  // reported and null is returned.
  template <class T>
  T* ReadData(const std::string& Kind, const std::string& Lines, int Expected = 0) {
    Elements.push_back(std::make_unique<TContFrc>(&Model));
    TContFrc& c = *Elements.back();
    c.SetName("C");
    EXPECT_EQ(Read(c, Kind, Lines), Expected) << Lines;
    auto* data = dynamic_cast<T*>(c.CFrcData());
    EXPECT_NE(data, nullptr);
    return data;
  }
  // Gives a contact its data without reading a record: once SetElementType has run, callers fetch
  // the data object through CFrcData and find it at its defaults.
  TContFrc* NewContact(int32_t Kind) {
    Elements.push_back(std::make_unique<TContFrc>(&Model));
    TContFrc* c = Elements.back().get();
    c->SetName("C");
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(Kind);
    return c;
  }
  static std::string Saved(TBasicElement& Element) {
    TStringList lines;
    Element.Save(lines);
    return Joined(lines);
  }
  // Returns the messages in the order Verify adds them. Objects, when given, receives the object
  // attached to each message under the same index; it is appended to, not cleared, so a caller
  // passes an empty vector. The name "C" has to match the one built into Error.
  static std::vector<std::string> Checks(TBasicElement& Data, TObject* Element, std::vector<TObject*>* Objects = nullptr) {
    TStringList list;
    Data.Verify(list, "C", Element);
    std::vector<std::string> r;
    for (int i = 0; i < list.Count(); ++i) {
      r.push_back(list[i]);
      if (Objects) Objects->push_back(list.Objects(i));
    }
    return r;
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  base::TReadErrorProc OldErrorHook;
  // Declared after Model, so it is destroyed first: the contacts, built with a pointer to the
  // model, go while the model still exists.
  std::vector<std::unique_ptr<TContFrc>> Elements;
};

// The full text of an expected message: label 272, the name "C" that Checks passes to Verify, then
// string N. Error(229), for example, is label 272, ": C - " and string 229.
std::string Error(int N) { return base::LocalisedLabel(272) + ": C - " + base::LocalisedStrings(N); }

// TVector3 components are indexed from 1 to 3, Eigen's from 0.
Eigen::Vector3d ToEigen(const TVector3& v) { return {v._[1], v._[2], v._[3]}; }

// ---------------------------------------------------------------- the plane

TEST_F(ContactDataTest, TheNormalIsKeptAsGivenAndTheFrameTurnsZOntoItByTheShortestRotation) {
  // The list mixes lengths other than one, skew directions, the exact opposite of z, and a vector
  // so close to that opposite that a division by its tiny x part would show up as rounding error.
  const TVector3 normals[] = {TVector3(0, 0, 5), TVector3(1, 0, 0), TVector3(0, -2, 0), TVector3(1, 1, 1),
                              TVector3(0.3, -0.2, -0.9), TVector3(0, 0, -1), TVector3(1e-12, 0, -3)};
  for (const TVector3& n : normals) {
    TPlaneContact plane(&Model);
    plane.SetPlaneNormal(n);
    EXPECT_EQ(plane.PlaneNormal(), n) << "never normalised";
    const TMatrix3 a = plane.AMatrix();
    const Eigen::Vector3d unit = ToEigen(n).normalized();
    // The third column of the matrix is the image of the z axis, which has to be the unit normal
    // even though the stored normal keeps its length.
    const Eigen::Vector3d z(a._[1][3], a._[2][3], a._[3][3]);
    EXPECT_NEAR((z - unit).norm(), 0, 1e-12) << n._[1] << " " << n._[2] << " " << n._[3];
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) m(i, j) = a._[i + 1][j + 1];
    // The z column alone leaves the turn about the normal open. An orthonormal matrix with
    // determinant +1 is a proper rotation, so a frame that mirrors the plane would fail here.
    EXPECT_NEAR((m.transpose() * m - Eigen::Matrix3d::Identity()).norm(), 0, 1e-12);
    EXPECT_NEAR(m.determinant(), 1, 1e-12);
    // Opposite to z the shortest rotation is not unique: a half turn about any axis in the xy
    // plane does the job. (0, 0, -1) and (1e-12, 0, -3) therefore skip the comparison, while (0.3,
    // -0.2, -0.9), with a unit z of about -0.93, is still compared.
    if (unit.z() > -0.999) {
      // Not opposite to z: the one shortest rotation.
      const Eigen::Matrix3d shortest =
          Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d::UnitZ(), unit).toRotationMatrix();
      EXPECT_NEAR((m - shortest).norm(), 0, 1e-9);
    }
  }
  TPlaneContact up(&Model);
  up.SetPlaneNormal(TVector3(0, 0, 5));
  EXPECT_EQ(up.AMatrix(), TMatrix3(1.0));
  up.SetPlaneNormal(TVector3(1, 0, 0));
  const TVector3 z = up.AMatrix() * TVector3(0, 0, 1);
  EXPECT_NEAR((z - TVector3(1, 0, 0)).abs(), 0, 1e-15);
}

TEST_F(ContactDataTest, ANormalWithinToleranceOfZeroFailsVerificationWith229) {
  TContFrc* c = NewContact(ckPlaneSphere);
  auto* plane = dynamic_cast<TPlaneContact*>(c->CFrcData());
  plane->SetPlaneNormal(TVector3(1e-13, -1e-13, 0));
  // Just an address to recognise: it shows that the object handed to Verify is the one attached to
  // the message.
  TObject marker;
  std::vector<TObject*> objects;
  EXPECT_EQ(Checks(*plane, &marker, &objects), std::vector<std::string>{Error(229)});
  EXPECT_EQ(objects, std::vector<TObject*>{&marker});
  // One component of 2e-12 is enough to pass, while components of 1e-13 fail, so the tolerance
  // lies between these sizes.
  plane->SetPlaneNormal(TVector3(0, 2e-12, 0));
  EXPECT_TRUE(Checks(*plane, &marker).empty());
}

TEST_F(ContactDataTest, PlaneLimitedIsLowerCasedAndAnyOtherWordMeansUnlimited) {
  struct Case {
    const char* Value;
    bool Unlimited;
  };
  for (const Case& k : {Case{"TRUE", false}, Case{"true", false}, Case{"True", false}, Case{"false", true},
                        Case{"yes", true}, Case{"1", true}}) {
    auto* d = ReadData<TPlaneContact>("plane_sphere", std::string("    planelimited=") + k.Value + "; \n");
    EXPECT_EQ(d->UnlimitedPlane(), k.Unlimited) << k.Value;
  }
}

TEST_F(ContactDataTest, PlaneKeysReadPointExpressionsNumbersAndTheXLimits) {
  // The identifier has to exist before the read, because the numeric point is evaluated from the
  // texts: with h = 0.5, the texts h, -h and 2*h give (0.5, -0.5, 1).
  Model.IdentifierList->AddIdentifier("h", 0.5, true, posLast, "");
  auto* d = ReadData<TPlaneContact>("plane_sphere", "    px=h; py=-h; pz=2*h; ex=0.5; ey=-1.5e-1; ez=2; minx=-h; maxx=h; \n");
  EXPECT_EQ(d->GetPlanePoint(1), "h");
  EXPECT_EQ(d->GetPlanePoint(3), "2*h");
  EXPECT_EQ(d->nPlanePoint, TVector3(0.5, -0.5, 1));
  EXPECT_EQ(d->PlaneNormal(), TVector3(0.5, -0.15, 2));
  EXPECT_EQ(d->minX, "-h");
  EXPECT_EQ(d->maxX, "h");
  // The x limits are renamed with the point: no name of a gone identifier
  // stays behind.
  EXPECT_EQ(d->ReplaceIdentifier("h", "height"), 5);
  // The count of 5 is made up of px, py, pz, minx and maxx, which contain h once each; the normal
  // is stored as numbers and adds nothing.
  EXPECT_EQ(d->GetPlanePoint(2), "-height");
  EXPECT_EQ(d->minX, "-height");
  EXPECT_EQ(d->maxX, "height");

  // A bad number is code 1, the key still accepted.
  TContFrc bad(&Model);
  EXPECT_EQ(Read(bad, "plane_sphere", "    ex=1.2.3; \n"), 1);
}

TEST_F(ContactDataTest, TheNormalArrowStandsInGlobalAxesOfTheBodyForTheNormal) {
  TContFrc* c = NewContact(ckPlaneCircle);
  auto* d = dynamic_cast<TContPlaneCircle*>(c->CFrcData());
  d->SetPlanePoint(1, "1");
  d->SetPlaneNormal(TVector3(0, 0, 2));
  d->SetCenterPoint(2, "3");
  d->SetCircleNormal(TVector3(1, 0, 0));
  TMatrix3 rz(0.0);  // 90 degrees about z
  rz._[1][2] = -1;
  rz._[2][1] = 1;
  rz._[3][3] = 1;
  B->Orientation = rz;
  B->Position = TVector3(10, 0, 0);
  A->Position = TVector3(0, 0, 7);
  graphics::TAVector* arrow = d->AnimatedNormal();
  ASSERT_NE(arrow, nullptr);
  // Body 2 carries the plane. Its quarter turn about z takes the point (1, 0, 0) to (0, 1, 0), and
  // its position adds (10, 0, 0). The normal lies on the turning axis, so it comes through
  // unchanged, with its length of 2.
  EXPECT_EQ(arrow->Position, TVector3(10, 1, 0));
  EXPECT_EQ(arrow->Vector, TVector3(0, 0, 2));
  EXPECT_EQ(arrow->Color(), 255u);
  // This call refills the same arrow object, so the plane's values have to be checked before it.
  // The circle belongs to body 1: its centre (0, 3, 0) is shifted by (0, 0, 7).
  graphics::TAVector* circle = d->CircleAnimatedNormal();
  EXPECT_EQ(circle, arrow) << "one arrow for both";
  EXPECT_EQ(circle->Position, TVector3(0, 3, 7));
  EXPECT_EQ(circle->Vector, TVector3(1, 0, 0));
  EXPECT_EQ(circle->Color(), 16711680u);

  // Built without a contact element, the data has no bodies to place an arrow on, and null is
  // returned.
  TPlaneContact loose(&Model);
  EXPECT_EQ(loose.AnimatedNormal(), nullptr);
}

// ---------------------------------------------------------------- sphere, circle and cylinder

TEST_F(ContactDataTest, SphereAndCircleKeysAndTheirLines) {
  // With r = 0.2, the text -r evaluates to -0.2 and r/2 to 0.1; the empty sy has to be accepted
  // without a read error.
  Model.IdentifierList->AddIdentifier("r", 0.2, true, posLast, "");
  auto* d = ReadData<TContPlaneCircle>("plane_circle",
                                       "    ez=1; \n    sx=0.1; sy=; sz=-r; sr=r/2; \n    circle_ex=0; circle_ey=-1; circle_ez=0; \n");
  EXPECT_EQ(d->GetCenterPoint(3), "-r");
  EXPECT_DOUBLE_EQ(d->nCenterPoint._[3], -0.2);
  EXPECT_DOUBLE_EQ(d->nCenterPoint._[1], 0.1);
  EXPECT_EQ(d->Radius(), "r/2");
  EXPECT_DOUBLE_EQ(d->nRadius, 0.1);
  EXPECT_EQ(d->CircleNormal(), TVector3(0, -1, 0));
  const std::string text = Saved(*d);
  // Coordinates are saved as their texts, so an empty one stays empty and -r is not replaced by
  // its value. Normals are saved as numbers: a positive one has a space in the place of the sign,
  // and zero is a bare 0.
  EXPECT_NE(text.find("    px=; py=; pz=; ex=0; ey=0; ez= 1.; minx=; maxx=; \n"
                      "    sx=0.1; sy=; sz=-r; sr=r/2; \n"
                      "    circle_ex=0; circle_ey=-1.; circle_ez=0; \n"),
            std::string::npos)
      << text;
  EXPECT_EQ(d->ReplaceIdentifier("r", "rad"), 2);
  EXPECT_EQ(d->Radius(), "rad/2");

  // The plane normal is still ez=1, so the zero circle normal is the one thing left to report.
  d->SetCircleNormal(TVector3(0.0));
  EXPECT_EQ(Checks(*d, nullptr), std::vector<std::string>{Error(230)});
}

TEST_F(ContactDataTest, CylinderKeysAreCaseSensitiveAndTheOldToolKeysAreIgnored) {
  // ReadData expects error code 0 here, which is what shows that fixation, circleoffset and
  // toolfacecontrol are passed over without an error.
  auto* d = ReadData<TContCylinderCircle>(
      "cylinder_circle", "    cradius=0.3; varradii=True; visible=TRUE; fixation=1; circleoffset=2; toolfacecontrol=x; \n");
  EXPECT_EQ(d->CylinderRadius(), "0.3");
  EXPECT_DOUBLE_EQ(d->nCylinderRadius, 0.3);
  EXPECT_FALSE(d->VariableRadii) << "only exact true counts";
  EXPECT_FALSE(d->Visible);
  auto* e = ReadData<TContCylinderCircle>("cylinder_circle", "    varradii=true; visible=true; \n");
  EXPECT_TRUE(e->VariableRadii);
  EXPECT_TRUE(e->Visible);
  EXPECT_EQ(e->CylinderRadius(), "0.5");
}

TEST_F(ContactDataTest, ACurveNameWithoutACurveLeavesNoAxisAndVerificationBlamesTheElement) {
  // Names that match no curve are no read error: the code stays 0, the pointers stay null, and the
  // gap is reported at verification.
  auto* d = ReadData<TContCylinderCircle>("cylinder_circle", "    curve=\"nowhere\"; rcurve=\"none\"; varradii=true; \n");
  EXPECT_EQ(d->AxisCurve, nullptr);
  EXPECT_EQ(d->RadiiCurve, nullptr);
  TObject marker;
  std::vector<TObject*> objects;
  EXPECT_EQ(Checks(*d, &marker, &objects), (std::vector<std::string>{Error(1726), Error(1933)}));
  // The marker was passed to Verify, yet both messages carry the contact element, unlike the
  // message for a zero plane normal.
  EXPECT_EQ(objects, (std::vector<TObject*>{d->Parent(), d->Parent()}));
  const std::string text = Saved(*d);
  // The line ends right after varradii, so the unresolved names are lost on saving: neither curve
  // nor rcurve is written.
  EXPECT_NE(text.find("\n    cradius=0.5; varradii=true;\n"), std::string::npos) << text;
}

// ---------------------------------------------------------------- point sets

TEST_F(ContactDataTest, ThePointSetStartsWithUnitNormalRectangleLimitsAndOneSidedContact) {
  TContPlanePoint d(&Model);
  EXPECT_EQ(d.PlaneNormal(), TVector3(0, 0, 1));
  EXPECT_EQ(d.BasicElementType, numerics::etPointsPlaneContact);
  EXPECT_EQ(d.PLimitXMin(), "-0.5");
  EXPECT_EQ(d.PLimitYMax(), "0.5");
  EXPECT_EQ(d.PCircleR(), "1");
  EXPECT_TRUE(d.Unilateral);
  EXPECT_FALSE(d.CloseContact());
  EXPECT_EQ(d.CurveType, 0);
  EXPECT_TRUE(d.Rectangle.Closed());
  EXPECT_TRUE(d.UnlimitedPlane());
}

TEST_F(ContactDataTest, CloseContactTakesThePlaneFromTheFirstPointsAndTheAutomaticNormal) {
  auto* d = ReadData<TContPlanePoint>("plane_point",
                                      "    ez=1; \n    closecontact=true; autonormal=true; \n"
                                      "    points={\n      '0' '0' '0' \n      '1' '0' '0' \n      '1' '1' '0' \n    };\n");
  // The points run counterclockwise seen from +z, and the automatic normal points the other way,
  // to -z. It replaces the ez=1 of the record.
  EXPECT_EQ(d->PlaneNormal(), TVector3(0, 0, -1));
  for (int c = 1; c <= 3; ++c) EXPECT_EQ(d->GetPlanePoint(c), "0");
  EXPECT_TRUE(Checks(*d, nullptr).empty());
  EXPECT_EQ(d->BodyForNormalCalc(), d->Parent()->Body1());

  // A deviation is subtracted from the unit normal before it is turned.
  d->NormalDeviation[1] = "1";
  // The new deviation takes effect through this call. The unit normal (0, 0, 1) minus (1, 0, 0) is
  // (-1, 0, 1); normalised and then reversed, it becomes about (0.707, 0, -0.707).
  d->CalcCloseContact();
  const TVector3 expected = -(TVector3(-1, 0, 1).Normalized());
  EXPECT_NEAR((d->PlaneNormal() - expected).abs(), 0, 1e-15);

  // The plane point follows the first point's texts, shifted points too.
  auto* shifted = ReadData<TContPlanePoint>("plane_point",
                                            "    ez=1; \n    closecontact=true; autonormal=false; \n"
                                            "    points={\n      'a' '2' '-1' \n      '1' '0' '0' \n      '1' '1' '0' \n    };\n");
  // The model has no identifier a, so this passes only if the text itself is carried over to the
  // plane point.
  EXPECT_EQ(shifted->GetPlanePoint(1), "a");
  EXPECT_EQ(shifted->GetPlanePoint(3), "-1");
  EXPECT_EQ(shifted->PlaneNormal(), TVector3(0, 0, 1)) << "without automatic normal the normal stays";
}

TEST_F(ContactDataTest, TooFewPointsForTheAutomaticNormalOrNoPointsAtAllFailVerification) {
  auto* two = ReadData<TContPlanePoint>("plane_point",
                                        "    ez=1; \n    closecontact=true; autonormal=true; \n"
                                        "    points={\n      '0' '0' '0' \n      '1' '0' '0' \n    };\n");
  EXPECT_EQ(two->PlaneNormal(), TVector3(0, 0, 1)) << "not computed";
  EXPECT_EQ(Checks(*two, nullptr), std::vector<std::string>{Error(231)});

  // Close contact is off here: an empty point set is an error of its own, with a different message
  // from too few points for a normal.
  auto* none = ReadData<TContPlanePoint>("plane_point", "    ez=1; \n");
  EXPECT_EQ(Checks(*none, nullptr), std::vector<std::string>{Error(232)});

  // Collinear points leave the normal as it was.
  auto* line = ReadData<TContPlanePoint>("plane_point",
                                         "    ey=1; \n    closecontact=true; autonormal=true; \n"
                                         "    points={\n      '0' '0' '0' \n      '1' '0' '0' \n      '2' '0' '0' \n    };\n");
  // Three points on the x axis span no plane, so ey=1 from the record survives and the read still
  // returns 0.
  EXPECT_EQ(line->PlaneNormal(), TVector3(0, 1, 0));
}

TEST_F(ContactDataTest, LockingClearsCloseContactOnlyWhenItComesLast) {
  // Keys act in the order they are read. Locking switches close contact off at that moment, but a
  // later closecontact=true switches it on again, and the two flags then stand together. Both keys
  // accept true in any case.
  auto* first = ReadData<TContPlanePoint>("plane_point", "    locking=true; closecontact=true; \n");
  EXPECT_TRUE(first->LockingContact());
  EXPECT_TRUE(first->CloseContact());
  auto* last = ReadData<TContPlanePoint>("plane_point", "    closecontact=TRUE; locking=True; \n");
  EXPECT_TRUE(last->LockingContact());
  EXPECT_FALSE(last->CloseContact());
}

TEST_F(ContactDataTest, OnlyAFalseUnilateralInAnyCaseMakesTheContactTwoSided) {
  struct Case {
    const char* Value;
    bool Unilateral;
  };
  // The rule runs opposite to planelimited: an unknown word here leaves the flag true, so "no" and
  // "0" do not make the contact two-sided.
  for (const Case& k : {Case{"false", false}, Case{"False", false}, Case{"FALSE", false}, Case{"no", true},
                        Case{"0", true}, Case{"true", true}}) {
    auto* d = ReadData<TContPlanePoint>("plane_point", std::string("    unilateral=") + k.Value + "; \n");
    EXPECT_EQ(d->Unilateral, k.Unilateral) << k.Value;
  }
}

TEST_F(ContactDataTest, TheLastOfCircleAndFigureDecidesTheLimitKind) {
  // The cr key selects kind 2, and the ymin that follows does not change it back: rectangle limits
  // are stored without touching the kind.
  auto* circle = ReadData<TContPlanePoint>("plane_point", "    xmin=-1; xmax=1; cr=0.4; ymin=-2; \n");
  EXPECT_EQ(circle->CurveType, 2);
  EXPECT_EQ(circle->PLimitXMin(), "-1");
  EXPECT_EQ(circle->PLimitYMin(), "-2");
  EXPECT_EQ(circle->PCircleR(), "0.4");
  auto* figure = ReadData<TContPlanePoint>("plane_point", "    cr=0.4; limitcurve={0 0 1 0 1 1}; \n");
  EXPECT_EQ(figure->CurveType, 1);
  EXPECT_GT(figure->PlaneFigure.Count(), 0);
  auto* back = ReadData<TContPlanePoint>("plane_point", "    limitcurve={0 0 1 0 1 1}; cr=0.4; \n");
  EXPECT_EQ(back->CurveType, 2);
}

TEST_F(ContactDataTest, TheLimitAngleIsReadInDegreesAndTurnsThePlaneFrame) {
  auto* d = ReadData<TContPlanePoint>("plane_point", "    ez=1; planelimited=true; limitangle=90; \n");
  EXPECT_DOUBLE_EQ(d->LimitAngle, pi / 2);
  // With the normal on z the frame would not turn at all, so the 90 degrees show up purely as a
  // turn within the plane, taking x onto y.
  const TVector3 x = d->AMatrix() * TVector3(1, 0, 0);
  EXPECT_NEAR((x - TVector3(0, 1, 0)).abs(), 0, 1e-15);
  const std::string text = Saved(*d);
  // The angle goes out in degrees again, and since neither cr nor limitcurve was read, the
  // rectangle limits are the ones written.
  EXPECT_NE(text.find("planelimited=true; limitangle= 9.E1; xmin=-0.5; xmax=0.5; ymin=-0.5; ymax=0.5; clearance=; \n"),
            std::string::npos)
      << text;

  // Unlimited: neither the angle nor any limit is written.
  auto* open = ReadData<TContPlanePoint>("plane_point", "    ez=1; limitangle=90; cr=2; \n");
  const std::string plain = Saved(*open);
  for (const char* key : {"limitangle", "xmin", "cx", "cr=", "limitcurve", "planelimited"})
    EXPECT_EQ(plain.find(key), std::string::npos) << key << "\n" << plain;
}

TEST_F(ContactDataTest, ALimitFigureIsWrittenOnItsOwnLinesAndReadBack) {
  auto* d = ReadData<TContPlanePoint>("plane_point", "    ez=1; planelimited=true; limitcurve={0 0 1 0 1 1}; \n");
  ASSERT_EQ(d->CurveType, 1);
  const std::string text = Saved(*d);
  ASSERT_NE(text.find("\nlimitcurve={\n"), std::string::npos) << text;
  ASSERT_NE(text.find("\n};clearance=; \n"), std::string::npos) << text;
  // The saved lines read back into the same figure and the same lines.
  TContFrc again(&Model);
  // The first saved line is cut off because Read writes its own header with the type and bodies.
  // Comparing the complete text afterwards covers that line too.
  ASSERT_EQ(Read(again, "plane_point", text.substr(text.find('\n') + 1)), 0) << text;
  EXPECT_EQ(Saved(*again.CFrcData()), text);
}

TEST_F(ContactDataTest, TheLimitCircleCentreIsPlacedByBody2AndThePlaneFrame) {
  TContFrc* c = NewContact(ckPlanePoint);
  auto* d = dynamic_cast<TContPlanePoint*>(c->CFrcData());
  d->SetPlanePoint(3, "1");
  d->SetPlaneNormal(TVector3(1, 0, 0));
  // The body is moved before the circle setters. No refresh follows them, so the centre checked
  // below is the one these setters leave behind.
  B->Position = TVector3(0, 5, 0);
  d->SetPCircleX("2");
  d->SetPCircleY("3");
  d->SetPCircleR("0.25");
  // Frame of normal x: z onto x, x onto -z; the centre (2, 3, 0) goes to
  // (0, 3, -2) from the arrow at (0, 5, 1).
  EXPECT_NEAR((d->CenterPoint - TVector3(0, 8, -1)).abs(), 0, 1e-12);
  EXPECT_DOUBLE_EQ(d->Radius, 0.25);
  // Corners are indexed from 0. Number 1 lies on the lower edge, 2 on the right and 3 on the upper
  // one; setting the circle has left the default half-unit rectangle in place.
  EXPECT_EQ(d->Rectangle.Get(2)->SymbolicX(), "0.5");
  EXPECT_DOUBLE_EQ(d->Rectangle.Get(3)->Y(), 0.5);
  EXPECT_DOUBLE_EQ(d->Rectangle.Get(1)->Y(), -0.5);
}

TEST_F(ContactDataTest, APointSetCopyHasItsOwnPointsAndTheLimitsOnlyOfALimitedPlane) {
  TContFrc* c = NewContact(ckPlanePoint);
  auto* s = dynamic_cast<TContPlanePoint*>(c->CFrcData());
  int32_t err = 0;
  // Six expressions make two points of three coordinates each.
  s->ReadPoints("{'a' '0' '1' '2' '3' '4'}", err);
  ASSERT_EQ(s->Points.Count(), 2);
  // The values from here on differ from the defaults, so a field that is not copied shows up as
  // its default in the copy.
  s->SetLockingContact(true);
  s->Clearance = "0.01";
  s->Unilateral = false;
  s->SetPLimitXMin("-3");
  s->SetPCircleR("7");
  s->LimitAngle = 0.5;
  s->CurveType = 2;
  s->NormalDeviation[2] = "0.1";

  TContFrc* d = NewContact(ckPlanePoint);
  d->ElAssign(c, false);
  auto* t = dynamic_cast<TContPlanePoint*>(d->CFrcData());
  ASSERT_EQ(t->Points.Count(), 2);
  // The copy needs point objects of its own with itself as parent; shared ones would let an edit
  // of one contact change the other.
  EXPECT_NE(t->Points[0], s->Points[0]);
  EXPECT_EQ(t->Points[0]->Parent(), t);
  EXPECT_EQ(t->Points[0]->GetPoint(1), "a");
  EXPECT_EQ(t->Points[1]->GetPoint(3), "4");
  EXPECT_TRUE(t->LockingContact());
  EXPECT_EQ(t->Clearance, "0.01");
  EXPECT_FALSE(t->Unilateral);
  // The kind of limit is copied even for an unlimited plane, although the limit values themselves
  // are not.
  EXPECT_EQ(t->CurveType, 2);
  EXPECT_EQ(t->PLimitXMin(), "-0.5") << "an unlimited plane does not copy its limits";
  EXPECT_EQ(t->LimitAngle, 0);
  EXPECT_EQ(t->NormalDeviation[2], "") << "only with an automatic normal";

  // These two switches decide what a copy takes along: the limited plane brings the limits, the
  // circle radius and the angle, and the automatic normal brings the deviations.
  s->SetUnlimitedPlane(false);
  s->SetAutoNormal(true);
  TContFrc* e = NewContact(ckPlanePoint);
  e->ElAssign(c, false);
  auto* u = dynamic_cast<TContPlanePoint*>(e->CFrcData());
  EXPECT_EQ(u->PLimitXMin(), "-3");
  EXPECT_EQ(u->PCircleR(), "7");
  EXPECT_DOUBLE_EQ(u->LimitAngle, 0.5);
  EXPECT_EQ(u->NormalDeviation[2], "0.1");
}

TEST_F(ContactDataTest, RenamingReachesPointsLimitsAndTheFigure) {
  auto* d = ReadData<TContPlanePoint>(
      "plane_point", "    ez=1; xmin=-w; cr=w; dnormalz=w; clearance=w/10; limitcurve={\"w\" 0 1 0 1 1}; \n"
                     "    points={\n      'w' '0' 'w' \n    };\n");
  // The 7 are two coordinates of the point, xmin, cr, dnormalz, clearance and the first x of the
  // figure. The radius counts although the later limitcurve has made the figure the active limit.
  EXPECT_EQ(d->ReplaceIdentifier("w", "width"), 7);
  EXPECT_EQ(d->Points[0]->GetPoint(1), "width");
  EXPECT_EQ(d->Points[0]->GetPoint(3), "width");
  EXPECT_EQ(d->PLimitXMin(), "-width");
  EXPECT_EQ(d->PCircleR(), "width");
  EXPECT_EQ(d->NormalDeviation[3], "width");
  EXPECT_EQ(d->Clearance, "width/10");
  EXPECT_EQ(d->PlaneFigure.Get(0)->SymbolicX(), "width");
}

// ---------------------------------------------------------------- points against a cylinder

TEST_F(ContactDataTest, CylinderPointKeysHaveTheirOwnCaseRules) {
  auto* d = ReadData<TContPointsCylinder>("points_cylinder", "    external=TRUE; visible=TRUE; caxistype=Curve; radius=0.3; \n");
  EXPECT_TRUE(d->ExternalContact);
  EXPECT_FALSE(d->Visible) << "only exact true counts";
  EXPECT_EQ(d->CylinderAxisType, catCurve);
  EXPECT_DOUBLE_EQ(d->nRadius, 0.3);
  // Here the word "no" does turn the flag off, unlike unilateral, where it has no effect.
  auto* e = ReadData<TContPointsCylinder>("points_cylinder", "    external=no; visible=true; caxistype=spiral; \n");
  EXPECT_FALSE(e->ExternalContact);
  EXPECT_TRUE(e->Visible);
  EXPECT_EQ(e->CylinderAxisType, catPointVector) << "another word leaves the type";

  // A curve axis without a curve fails on the element.
  std::vector<TObject*> objects;
  const auto lines = Checks(*d, nullptr, &objects);
  ASSERT_FALSE(lines.empty());
  // The record has no points either, so other messages may come first; the test looks at the last
  // one.
  EXPECT_EQ(lines.back(), Error(1726));
  EXPECT_EQ(objects.back(), d->Parent());
}

TEST_F(ContactDataTest, ANewCylinderRadiusAsksForANewPicture) {
  TContFrc* c = NewContact(ckPointsCylinder);
  auto* d = dynamic_cast<TContPointsCylinder*>(c->CFrcData());
  // Cleared first, so that a set flag can come only from the call that follows. The same is done
  // before Refresh, which marks the picture without any change of radius.
  c->NeedToForcedUpdateGO = false;
  d->SetRadius("0.25");
  EXPECT_TRUE(c->NeedToForcedUpdateGO);
  EXPECT_DOUBLE_EQ(d->nRadius, 0.25);
  c->NeedToForcedUpdateGO = false;
  c->Refresh();
  EXPECT_TRUE(c->NeedToForcedUpdateGO);

  TContPointsCylinder loose(&Model);
  loose.SetRadius("1");  // no parent, nothing to mark
  EXPECT_DOUBLE_EQ(loose.nRadius, 1);
}

TEST_F(ContactDataTest, CylinderPointLinesFollowThePointBlock) {
  auto* d = ReadData<TContPointsCylinder>("points_cylinder",
                                          "    ex=1; clearance=c; \n    points={\n      '0' 'r' '0' \n    };\n"
                                          "    radius=0.04; visible=false; \n    external=false;\n    caxistype=curve;\n");
  const std::string text = Saved(*d);
  const std::string tail =
      "    px=; py=; pz=; ex= 1.; ey=0; ez=0; minx=; maxx=; clearance=c; \n"
      "    points={\n"
      "      '0' 'r' '0' \n"
      "    };\n"
      "    radius=0.04; visible=false; \n"
      "    external=false;\n"
      "    caxistype=curve;\n";
  // The sizes are unsigned: with a text shorter than the tail the difference would wrap round and
  // substr would throw, so this check has to be fatal.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
}

// ---------------------------------------------------------------- curves of the model

TEST_F(ContactDataTest, CylinderContactsReferToModelCurvesAndCopiesHoldCurvesOfTheirOwn) {
  // The curves are named and listed in the model before the record is read, because the record
  // refers to them by name.
  auto* rail = new TZQCurve(&Model);
  rail->SetName("Rail");
  Model.CurveList.Add(rail);
  auto* radii = new TZQCurve(&Model);
  radii->SetName("Radii");
  Model.CurveList.Add(radii);

  auto* d = ReadData<TContCylinderCircle>("cylinder_circle",
                                          "    cradius=0.125; varradii=true; curve=\"Rail\"; rcurve=\"Radii\"; \n");
  EXPECT_EQ(d->AxisCurve, rail);
  EXPECT_EQ(d->RadiiCurve, radii);
  // Refreshing the contact passes cradius on to the model's own curve, so the contact changes an
  // object it merely refers to.
  d->Parent()->Refresh();
  EXPECT_DOUBLE_EQ(rail->CylinderRadius(), 0.125) << "the tube takes the cylinder radius";
  EXPECT_TRUE(Checks(*d, nullptr).empty());
  const std::string text = Saved(*d);
  EXPECT_NE(text.find("\n    cradius=0.125; varradii=true; curve=\"Rail\"; rcurve=\"Radii\";\n"), std::string::npos)
      << text;

  TContFrc* copy = NewContact(ckCylinderCircle);
  copy->ElAssign(d->Parent(), false);
  auto* c = dynamic_cast<TContCylinderCircle*>(copy->CFrcData());
  ASSERT_NE(c->AxisCurve, nullptr);
  EXPECT_NE(c->AxisCurve, rail) << "a curve of its own";
  EXPECT_EQ(c->AxisCurve->Name(), "Rail");
  ASSERT_NE(c->RadiiCurve, nullptr);
  EXPECT_NE(c->RadiiCurve, radii);
  // The copy's curves carry the same names but are not entered in the model's list, which would
  // otherwise hold two curves called "Rail".
  EXPECT_EQ(Model.CurveList.Count(), 2) << "the model's curves stay as they were";

  // A copy onto data that refers to a model curve leaves that curve alone.
  auto* other = new TZQCurve(&Model);
  other->SetName("Other");
  Model.CurveList.Add(other);
  auto* e = ReadData<TContCylinderCircle>("cylinder_circle", "    curve=\"Other\"; \n");
  // Before this call the data points at the model's "Other". The copy has to replace the pointer;
  // assigning into the curve behind it would overwrite a curve of the model.
  e->ElAssign(d, false);
  EXPECT_NE(e->AxisCurve, other);
  EXPECT_EQ(other->Name(), "Other");
  EXPECT_EQ(e->AxisCurve->Name(), "Rail");

  // The notice clears just the reference to the curve that is going away; the radii curve stays
  // linked.
  d->CurveDeleted(rail);
  EXPECT_EQ(d->AxisCurve, nullptr);
  EXPECT_EQ(d->RadiiCurve, radii);
}

TEST_F(ContactDataTest, PointsAgainstACurveCylinderFindTheCurveAndSetItsTube) {
  auto* axis = new TZQCurve(&Model);
  axis->SetName("Axis");
  Model.CurveList.Add(axis);
  auto* d = ReadData<TContPointsCylinder>("points_cylinder",
                                          "    ez=1; \n    points={\n      '0' '0' '0' \n    };\n"
                                          "    radius=0.3; curve=\"Axis\"; \n    caxistype=curve;\n");
  EXPECT_EQ(d->AxisCurve, axis);
  // Called on the data itself, this sets the tube radius of the curve without a refresh of the
  // contact.
  d->RefreshNumeric();
  EXPECT_DOUBLE_EQ(axis->CylinderRadius(), 0.3);
  EXPECT_TRUE(Checks(*d, nullptr).empty());
  const std::string text = Saved(*d);
  EXPECT_NE(text.find("\n    radius=0.3; curve=\"Axis\"; \n    external=true;\n    caxistype=curve;\n"), std::string::npos)
      << text;
  TContFrc* copy = NewContact(ckPointsCylinder);
  copy->ElAssign(d->Parent(), false);
  auto* c = dynamic_cast<TContPointsCylinder*>(copy->CFrcData());
  ASSERT_NE(c->AxisCurve, nullptr);
  EXPECT_NE(c->AxisCurve, axis);
  EXPECT_EQ(c->AxisCurve->Name(), "Axis");
}

}  // namespace
