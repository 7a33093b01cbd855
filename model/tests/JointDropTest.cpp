// Building joints by dropping them onto bodies, points, vectors and oriented
// points: the relative placement a joint gets, the messages of each step and
// the drops it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/joints/MateJoint.h"
#include "model/joints/RodJoint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "numerics/Orientation.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// TMatrix3 rows and columns are indexed from 1, so both loops run from 1 to 3. The result is the
// largest absolute difference of two matching elements.
double MaxDiff(const TMatrix3& X, const TMatrix3& Y) {
  double m = 0;
  for (int i = 1; i <= 3; ++i)
    for (int j = 1; j <= 3; ++j) m = std::max(m, std::fabs(X[i][j] - Y[i][j]));
  return m;
}

// Reads the same string table that the joints take their messages from, so expected messages are
// given by index and not by wording. It needs the file that SetUp loads.
std::string Text(int Index) { return base::LocalisedStrings(Index); }

// Gives each test a model with two displaced, turned bodies and one message log shared by every
// joint made through NewJoint. The helpers build the objects to be dropped, and the tests drive
// DragEvent with them step by step.
class JointDrop : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    // A failed load ends SetUp with a fatal failure, and googletest then skips the test body, so
    // no test compares messages against a table that was not loaded.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    // Two bodies placed and turned about skew axes.
    A->Position = TVector3(0.3, -1.2, 0.7);
    A->Orientation = numerics::AxisAngleMatrix(TVector3(1, 2, 3).Normalized(), 0.9);
    B->Position = TVector3(-0.8, 0.4, 2.1);
    B->Orientation = numerics::AxisAngleMatrix(TVector3(-2, 1, 0.5).Normalized(), 2.3);
  }
  // Creates a point-like object of class T on a body and writes its coordinates as text, since
  // SetPoint takes expressions. P is in the body's own axes.
  template <class T>
  T* Put(TBody* Body, const TVector3& P) {
    auto* q = new T(&Model);
    q->SetParent(Body);
    for (int k = 1; k <= 3; ++k) q->SetPoint(k, FloatToStr(P[k]));
    // The object must go into the list of its own class. The branch is picked at compile time by
    // exact type, so a type other than the two named here lands in Points.
    if constexpr (std::is_same_v<T, TZQ3dVector>)
      Body->Vectors.Add(q);
    else if constexpr (std::is_same_v<T, TZQ3dOrientedPoint>)
      Body->OrientedPoints.Add(q);
    else
      Body->Points.Add(q);
    return q;
  }
  // V is stored as given, without normalising, so a test can pass a vector such as (2, 0, 0) and
  // see what the joint makes of its length.
  TZQ3dVector* Axis(TBody* Body, const TVector3& P, const TVector3& V) {
    TZQ3dVector* v = Put<TZQ3dVector>(Body, P);
    v->Vector = V;
    return v;
  }
  TJoint* NewJoint(int Kind) {
    TJoint* j = Model.AddJoint("new");
    j->SetElementType(Kind);
    // The listener is attached after the kind is set, so Sent holds only what is sent from here
    // on. It captures the fixture, so the log is common to all joints of a test.
    j->onSendInfo = [this](const std::string& S) { Sent.push_back(S); };
    return j;
  }
  // Three single rotations about x, y and z in a row, added by hand to a general joint. The joint
  // has to recognise this chain as a ball joint by itself.
  TJoint* Ball() {
    TJoint* j = NewJoint(jtGeneral);
    auto* g = j->GeneralizedData();
    for (const TVector3& e : {TVector3(1, 0, 0), TVector3(0, 1, 0), TVector3(0, 0, 1)}) {
      TET* et = g->NewET(etRV);
      et->SetAxis(e);
      g->ETList.Add(et);
    }
    return j;
  }
  TJoint* Cardan() {
    TJoint* j = NewJoint(jtGeneral);
    j->SetJointTypeSimple(3);
    return j;
  }
  // The orientation of B seen from A: T_mul multiplies by the transpose, which for a rotation is
  // the inverse. The same call turns a space vector into body axes elsewhere in these tests.
  TMatrix3 Relative() const { return A->Orientation.T_mul(B->Orientation); }
  // Where the joint at zero coordinates puts body 2 relative to body 1
  // compared with where the bodies are.
  void ExpectPresentPlacement(TJoint* j) {
    // A12 and R12 are results of this call, so it has to come before they are read. The first
    // argument true asks for the placement at zero coordinates.
    j->CalcRelativePosition(true, false);
    EXPECT_LT(MaxDiff(j->A12(), Relative()), 1e-12);
    // R12 runs from the origin of A to the origin of B in the axes of A, hence the difference in
    // space is turned back by A's orientation.
    EXPECT_LT((j->R12() - A->Orientation.T_mul(B->Position - A->Position)).abs(), 1e-12);
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
  // Grows over the whole test. Tests therefore compare it whole after the first joint, look at its
  // last entry, or clear it before the step of interest.
  std::vector<std::string> Sent;
};

TEST_F(JointDrop, WithAutoPosFixedBallAndCardanJointsKeepTheBodiesWhereTheyAre) {
  // A fixed joint from an oriented point.
  TJoint* fixed = NewJoint(jtGeneral);
  // AutoPos is set before the first drop, so both steps run with it.
  fixed->AutoPos = true;
  auto* frame = Put<TZQ3dOrientedPoint>(A, TVector3(0.1, 0.2, -0.3));
  // The dropped frame is both off the origin of A and turned against it, so the joint has to make
  // up for its offset and its rotation to keep the bodies in place.
  frame->Orientation = numerics::AxisAngleMatrix(TVector3(0, 1, 1).Normalized(), 0.6);
  EXPECT_EQ(fixed->DragEvent(TVector3(0.0), frame, nullptr, ""), hdeContinue);
  EXPECT_EQ(fixed->Body1(), A);
  EXPECT_EQ(fixed->DragEvent(TVector3(0.0), B, nullptr, ""), hdeDrop);
  // Counts the accepted steps. The first drop gave body 1 and the second body 2, so it stands at 2
  // when the joint is complete.
  EXPECT_EQ(fixed->EventsCount, 2);
  EXPECT_EQ(fixed->Body2(), B);
  EXPECT_TRUE(fixed->IsFixedJoint());
  ExpectPresentPlacement(fixed);
  // The name is built from the two body names. The ball joint below joins the same pair and gets a
  // 1 at the end, which keeps the names distinct.
  EXPECT_EQ(fixed->Name(), "jA->B");
  EXPECT_EQ(Sent, (std::vector<std::string>{"  OK: " + Text(671) + " A", Text(30003)}));

  // A ball joint from a plain point; the second drop on a point of B.
  TJoint* ball = Ball();
  ball->AutoPos = true;
  EXPECT_EQ(ball->DragEvent(TVector3(0.0), Put<TZQ3DPoint>(A, TVector3(-0.4, 0, 0.25)), nullptr, ""), hdeContinue);
  // The point (5, 5, 5) of B is nowhere near the first point in space. The placement must still
  // not change, so the second drop only tells which body is meant.
  EXPECT_EQ(ball->DragEvent(TVector3(0.0), Put<TZQ3DPoint>(B, TVector3(5, 5, 5)), nullptr, ""), hdeDrop);
  EXPECT_TRUE(ball->IsBallJoint());
  ExpectPresentPlacement(ball);
  EXPECT_EQ(ball->Name(), "jA->B1");

  // A Cardan joint whose second axis is a vector of B perpendicular to the
  // first axis in space.
  TJoint* cardan = Cardan();
  cardan->AutoPos = true;
  const TVector3 first = TVector3(0, 0.6, 0.8);
  EXPECT_EQ(cardan->DragEvent(TVector3(0.0), Axis(A, TVector3(0.1, -0.2, 0.05), first), nullptr, ""), hdeContinue);
  // The cross product with x gives (0, 0.8, -0.6), whose scalar product with the first axis is
  // 0.48 - 0.48 = 0. It is perpendicular in the axes of A.
  const TVector3 w = first.x(TVector3(1, 0, 0)).Normalized();
  // The axis is turned from A into space and from there into B, because a vector dropped on B
  // holds components in B's axes.
  const TVector3 onB = B->Orientation.T_mul(A->Orientation * w);
  EXPECT_EQ(cardan->DragEvent(TVector3(0.0), Axis(B, TVector3(1, 1, 1), onB), nullptr, ""), hdeDrop);
  EXPECT_TRUE(cardan->IsCardanJoint());
  ExpectPresentPlacement(cardan);
}

TEST_F(JointDrop, WithAutoPosOneDofAndMateJointsJoinTheirPointsAndAxes) {
  // The direction (1, 2, 2) has length 3, so e1 is a unit vector and can be compared directly with
  // a normalised one.
  const TVector3 p1(0.2, -0.1, 0.4), e1 = TVector3(1, 2, 2) / 3.0;
  for (int kind : {int(jtRotational), int(jtTranslational), int(jtMate)}) {
    SCOPED_TRACE(kind);
    TJoint* j = NewJoint(kind);
    j->AutoPos = true;
    EXPECT_EQ(j->DragEvent(TVector3(0.0), Axis(A, p1, e1), nullptr, ""), hdeContinue);
    // The second drop is the bare body, with neither point nor axis. The joint has to work out the
    // matching point and direction of B from the present placement.
    EXPECT_EQ(j->DragEvent(TVector3(0.0), B, nullptr, ""), hdeDrop);
    EXPECT_EQ(j->Body2(), B);
    // All three kinds keep their directions in the same base class, so one set of checks serves
    // them all.
    auto* two = dynamic_cast<T2VectorJoint*>(j->JointData());
    ASSERT_NE(two, nullptr);
    const TVector3 p2 = j->JointData()->GetPoints(2);
    EXPECT_LT((A->PointToSC0(p1) - B->PointToSC0(p2)).abs(), 1e-12);
    const TVector3 g1 = A->Orientation * two->JointVectors[0], g2 = B->Orientation * two->JointVectors[1];
    EXPECT_LT(g1.x(g2).abs(), 1e-12);
    // A zero cross product also holds for opposite directions. The positive scalar product leaves
    // only axes that point the same way.
    EXPECT_GT(g1 * g2, 0);
    if (kind == jtMate) {
      auto* mate = static_cast<TMateJoint*>(two);
      EXPECT_EQ(mate->GetManifoldType(1), mkAxis);
      // Side 2 becomes an axis too, although only a body was dropped there, because its direction
      // was derived from the first axis.
      EXPECT_EQ(mate->GetManifoldType(2), mkAxis);
    } else {
      // At zero coordinates the joint turns body 2's axis onto body 1's.
      j->CalcRelativePosition(true, false);
      // JointVectors[1] is normalised first, since only its direction is compared with the unit
      // vector e1.
      EXPECT_LT((j->A12() * two->JointVectors[1].Normalized() - e1).abs(), 1e-12);
    }
  }
}

TEST_F(JointDrop, AMateTakesTheMeasuredDistanceOrAngle) {
  const TVector3 p1(0.5, 0, -0.2), p2(0.1, 0.3, 0.9);
  TJoint* distance = NewJoint(jtMate);
  auto* mate = static_cast<TMateJoint*>(distance->JointData());
  // The mate type is chosen before the drops, and the second drop then fills the parameter with
  // the value measured between the two dropped objects.
  mate->SetMateType(mtDistance);
  EXPECT_EQ(distance->DragEvent(TVector3(0.0), Put<TZQ3DPoint>(A, p1), nullptr, ""), hdeContinue);
  EXPECT_EQ(distance->DragEvent(TVector3(0.0), Put<TZQ3DPoint>(B, p2), nullptr, ""), hdeDrop);
  const double l = (A->PointToSC0(p1) - B->PointToSC0(p2)).abs();
  // The parameter is kept as text, so it is converted back to a number before the comparison.
  EXPECT_NEAR(std::stod(mate->MateParam()), l, 1e-13);

  const TVector3 e1(0, 0, 1), e2(0.6, 0, 0.8);
  TJoint* angle = NewJoint(jtMate);
  mate = static_cast<TMateJoint*>(angle->JointData());
  mate->SetMateType(mtAngle);
  EXPECT_EQ(angle->DragEvent(TVector3(0.0), Axis(A, p1, e1), nullptr, ""), hdeContinue);
  EXPECT_EQ(angle->DragEvent(TVector3(0.0), Axis(B, p2, e2), nullptr, ""), hdeDrop);
  // Both vectors have length 1 (0.36 + 0.64 for e2), so the scalar product in space is the cosine
  // itself. The mate stores the angle in degrees.
  const double expected = std::acos((A->Orientation * e1) * (B->Orientation * e2)) * 180 / M_PI;
  EXPECT_NEAR(std::stod(mate->MateParam()), expected, 1e-11);
  EXPECT_EQ(mate->GetManifoldType(2), mkAxis);

  // A first drop on the grid takes the drop position as attachment point.
  TJoint* grid = NewJoint(jtMate);
  EXPECT_EQ(grid->DragEvent(TVector3(1, 2, 3), A, nullptr, ""), hdeContinue);
  // Body A is displaced and turned, yet the third component reads back as 3. The drop position is
  // taken over as it is, without conversion into body axes.
  EXPECT_EQ(grid->GetAttachmentPoint(1, 3), "3");
}

TEST_F(JointDrop, ACardanJointTakesItsSecondAxisOnBody1ThenBody2) {
  TJoint* j = Cardan();
  // A first axis along x gets its second axis from y.
  EXPECT_EQ(j->DragEvent(TVector3(0.0), Axis(A, TVector3(0.1, 0.2, 0.3), TVector3(2, 0, 0)), nullptr, ""),
            hdeContinue);
  auto* g = j->GeneralizedData();
  // The dropped vector was (2, 0, 0), so the joint has normalised it.
  EXPECT_EQ(g->GetETVariable(0)->Axis(), TVector3(1, 0, 0));
  // The default second axis is the cross product of x and y, which is z. It stands until the user
  // picks another one.
  EXPECT_EQ(g->GetETVariable(1)->Axis(), TVector3(0, 0, 1));
  EXPECT_EQ(Sent.back(), Text(30022));
  // A perpendicular second axis picked on body 1 is taken.
  EXPECT_EQ(j->DragEvent(TVector3(0.0), Axis(A, TVector3(0.0), TVector3(0, 1, 0)), nullptr, ""), hdeSkip);
  // The answer was hdeSkip although the step was accepted. Only the count and the new prompt tell
  // such a step from a refusal.
  EXPECT_EQ(j->EventsCount, 2);
  EXPECT_EQ(g->GetETVariable(1)->Axis(), TVector3(0, 1, 0));
  EXPECT_EQ(Sent.back(), Text(30017));
  // Then a vector of body 2: at zero coordinates it lies on the joint's
  // second axis and its point on the joint's centre.
  const TVector3 p2(0.4, -0.5, 0.6), d2 = TVector3(1, 1, -1).Normalized();
  EXPECT_EQ(j->DragEvent(TVector3(0.0), Axis(B, p2, d2), nullptr, ""), hdeDrop);
  EXPECT_EQ(j->EventsCount, 3);
  EXPECT_EQ(j->Body2(), B);
  j->CalcRelativePosition(true, false);
  EXPECT_LT((j->A12() * d2 - TVector3(0, 1, 0)).abs(), 1e-12);
  // The centre is still the point of the first drop. The origin dropped with the second axis did
  // not move it.
  EXPECT_LT((j->R12() + j->A12() * p2 - TVector3(0.1, 0.2, 0.3)).abs(), 1e-12);
  EXPECT_EQ(j->Name(), "jA->B");
  // A fourth drop is counted and changes nothing.
  EXPECT_EQ(j->DragEvent(TVector3(0.0), B, nullptr, ""), hdeSkip);
  EXPECT_EQ(j->EventsCount, 4);
}

// Each refused drop: the answer, the count and the bodies stay, and the
// message (if any) reaches the listener.
TEST_F(JointDrop, RefusedDropsKeepTheCountAndTheBodies) {
  // One refused drop. Both functions run inside the loop and not when the table is built, so every
  // case gets a fresh joint and its messages fall in a known order.
  struct Case {
    const char* Name;
    std::function<TJoint*()> Prepare;  // a joint after its accepted steps
    std::function<TObject*()> Drop;
    std::string Message;  // empty: none
  };
  // Performs the accepted first step with an axis through the origin of A and hands the joint
  // back, so a table row can be written as one expression.
  auto firstAxis = [this](TJoint* j, const TVector3& e) {
    j->DragEvent(TVector3(0.0), Axis(A, TVector3(0.0), e), nullptr, "");
    return j;
  };
  const std::string error = "Error: ";
  // The limit for a second Cardan axis is not exact parallelism: (0, 0.005, 1) is only about 0.3
  // degrees off z and is already refused. The opposite direction is refused as well.
  std::vector<Case> cases = {
      {"one dof on a plain point", [&] { return NewJoint(jtRotational); },
       [&] { return Put<TZQ3DPoint>(A, TVector3(0.0)); }, ""},
      {"cardan axis along the first", [&] { return firstAxis(Cardan(), TVector3(0, 0, 1)); },
       [&] { return Axis(A, TVector3(0.0), TVector3(0, 0.005, 1)); }, error + Text(30023)},
      {"cardan axis against the first", [&] { return firstAxis(Cardan(), TVector3(0, 0, 1)); },
       [&] { return Axis(A, TVector3(0.0), TVector3(0, 0, -1)); }, error + Text(30023)},
      {"cardan second body without autopos", [&] { return firstAxis(Cardan(), TVector3(0, 0, 1)); },
       [&] { return Axis(B, TVector3(0.0), TVector3(1, 0, 0)); },
       error + Format(Text(30024), {std::string("A")})},
      {"cardan autopos axis along the first",
       [&] {
         TJoint* j = Cardan();
         // With AutoPos a vector of body 2 may give the second axis, so the check has to work in
         // space. The drop of this case is the opposite of the first axis, rewritten in B's axes.
         j->AutoPos = true;
         return firstAxis(j, TVector3(0, 0, 1));
       },
       [&] { return Axis(B, TVector3(0.0), B->Orientation.T_mul(A->Orientation * TVector3(0, 0, -1))); },
       error + Text(30023)},
      {"fixed on body 1 again",
       [&] {
         TJoint* j = NewJoint(jtGeneral);
         j->DragEvent(TVector3(0.0), Put<TZQ3DPoint>(A, TVector3(0.0)), nullptr, "");
         return j;
       },
       [&] { return Put<TZQ3DPoint>(A, TVector3(1, 0, 0)); }, error + Text(244)},
      {"one dof on body 1 again", [&] { return firstAxis(NewJoint(jtRotational), TVector3(0, 0, 1)); },
       [&] { return Axis(A, TVector3(0.0), TVector3(0, 0, 1)); }, error + Text(244)},
      {"mate on body 1 again",
       [&] {
         TJoint* j = NewJoint(jtMate);
         j->DragEvent(TVector3(0.0), A, nullptr, "");
         return j;
       },
       [&] { return A; }, error + Text(244)},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TJoint* j = c.Prepare();
    const int count = j->EventsCount;
    TBody* b1 = j->Body1();
    // Removes the messages of the preparing steps. What remains after the drop belongs to the
    // refusal alone.
    Sent.clear();
    EXPECT_EQ(j->DragEvent(TVector3(0.0), c.Drop(), nullptr, ""), hdeSkip);
    EXPECT_EQ(j->EventsCount, count);
    EXPECT_EQ(j->Body1(), b1);
    // None of the prepared joints has a second body yet, and a refused drop must not leave one
    // behind.
    EXPECT_EQ(j->Body2(), nullptr);
    if (c.Message.empty())
      EXPECT_TRUE(Sent.empty());
    else
      EXPECT_EQ(Sent, std::vector<std::string>{c.Message});
  }
}

TEST_F(JointDrop, WithoutAListenerARefusalStaysSilentAndTheSame) {
  TJoint* j = Cardan();
  // Takes away the listener that NewJoint attached. The joint must then get through its refusal
  // without anyone to send the message to.
  j->onSendInfo = nullptr;
  j->DragEvent(TVector3(0.0), Axis(A, TVector3(0.0), TVector3(0, 0, 1)), nullptr, "");
  // The same refusal as the table's case of a second body without AutoPos: the answer and the
  // count may not depend on whether somebody listens.
  EXPECT_EQ(j->DragEvent(TVector3(0.0), Axis(B, TVector3(0.0), TVector3(1, 0, 0)), nullptr, ""), hdeSkip);
  EXPECT_EQ(j->EventsCount, 1);
  EXPECT_EQ(j->Body2(), nullptr);
}

TEST_F(JointDrop, HintsAndAcceptedObjectsByKind) {
  struct Case {
    std::function<TJoint*()> Make;
    std::vector<int> Hints;
    // Tells whether AcceptElement says yes to a bare TObject, which is neither a body nor a point
    // nor a vector.
    bool TakesAnything;
  };
  std::vector<Case> cases = {{[&] { return Ball(); }, {30026}, false},
                             {[&] { return NewJoint(jtRotational); }, {30016}, true},
                             {[&] { return NewJoint(jtTranslational); }, {30016}, true},
                             {[&] { return Cardan(); }, {30016}, true},
                             {[&] { return NewJoint(jtRod); }, {30002, 30003}, false}};
  for (Case& c : cases) {
    TJoint* j = c.Make();
    TStringList hints;
    j->AddDragHints(hints);
    // Fatal on a mismatch, so the loop below does not index past the hints that were really given.
    ASSERT_EQ(hints.Count(), int(c.Hints.size()));
    for (size_t i = 0; i < c.Hints.size(); ++i) EXPECT_EQ(hints[int(i)], Text(c.Hints[i]));
    std::string message;
    TObject other;
    EXPECT_EQ(j->AcceptElement(&other, message), c.TakesAnything);
  }
}

TEST_F(JointDrop, AReadyJointBringsItsDataInLineWithItsPoints) {
  TJoint* hinge = NewJoint(jtRotational);
  hinge->SetAttachmentPoint(2, 1, "0.5");
  // The joint element and its data hold attachment texts of their own. They are made to differ
  // here, and the refresh must let the joint's 0.5 win over the 9.
  hinge->JointData()->SetAttachmentPoint(2, 1, "9");
  hinge->RefreshFromDrop();
  EXPECT_EQ(hinge->JointData()->GetAttachmentPoint(2, 1), "0.5");
  // The last element of the chain carries the point of body 2, so the new value has to reach it as
  // well as the data's text.
  EXPECT_EQ(hinge->GeneralizedData()->ETList.Last()->Tc()->GetEVector(1), "0.5");

  TJoint* general = NewJoint(jtGeneral);
  general->SetBody1(A);
  general->SetBody2(B);
  // The general joint has no elements yet, so it gets a single constant translation that holds the
  // bodies where they are.
  general->RefreshFromDrop();
  EXPECT_FALSE(general->CanCut);
  ASSERT_EQ(general->GeneralizedData()->ETList.Count(), 1);
  TETtc* tc = general->GeneralizedData()->ETList[0]->Tc();
  ASSERT_NE(tc, nullptr);
  // The three values are B's position minus A's, taken in space axes: -0.8 - 0.3 = -1.1, 0.4 + 1.2
  // = 1.6 and 2.1 - 0.7 = 1.4.
  EXPECT_EQ(tc->GetEVector(1), "-1.1");
  EXPECT_EQ(tc->GetEVector(2), "1.6");
  EXPECT_EQ(tc->GetEVector(3), "1.4");

  TJoint* rod = NewJoint(jtRod);
  rod->SetBody1(A);
  rod->SetBody2(B);
  rod->SetAttachmentPoint(1, 1, "0.1");
  rod->SetAttachmentPoint(2, 2, "0.2");
  rod->RefreshFromDrop();
  // The rod's length is the present distance of its attachment points in space. Components that
  // were not set count as zero.
  const double l = (A->PointToSC0(TVector3(0.1, 0, 0)) - B->PointToSC0(TVector3(0, 0.2, 0))).abs();
  auto* data = static_cast<TRodJoint*>(rod->JointData());
  // The length becomes the text of the rod's time function, so the expected number goes through
  // the same formatting before the two strings are compared.
  EXPECT_EQ(data->TimeFunction->sExpression, FloatToStrGeneral(l, 6));
  EXPECT_EQ(data->GetAttachmentPoint(2, 2), "0.2");
}

}  // namespace
