// Dragging bodies in the input-time view and dropping onto bodies: which
// bodies can be dragged, the joint coordinates a drag changes, putting them
// back, the body a drag moves, and the road wheel that turns a dropped axis
// into its joint.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"

using namespace zq;
using namespace zq::model;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

// TGlobalBodies is a base class and Model a member, so the global bodies are set up before the
// model and outlive it.
class BodyDrag : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    // The hint checks compare with texts from this file. A failed ASSERT in SetUp also keeps the
    // test body from running, so a test never compares against texts that were not loaded.
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  }
  // A joint of the model between two bodies: a rotation about Axis at the
  // point (1, 0, 0) of body 1 (kind 0), or a chain of Rotations rotations
  // (kind 3).
  TJoint* Hinge(TBody* B1, TBody* B2, const TVector3& Axis = TVector3(0, 0, 1)) {
    // The number is the joint count before the call, so the first joint becomes "h0" and the next
    // "h1"; Chain uses the prefix "c", so the two helpers do not collide.
    TJoint* j = Model.AddJoint("h" + std::to_string(Model.JointList.Count()));
    j->SetElementType(jtRotational);
    j->SetBody1(B1);
    j->SetBody2(B2);
    j->SetAttachmentPoint(1, 1, "1");
    // The cast depends on the kind set above: only with jtRotational is the joint data expected to
    // be a T2VectorJoint. The pointer is used unchecked, so the kind must be set before this line.
    auto* two = dynamic_cast<T2VectorJoint*>(j->JointData());
    two->JointVectors = {Axis, Axis};
    // Comes after the bodies, the point and the vectors, so that the joint is updated from its
    // finished input.
    j->GeneralizedData()->JointModification();
    j->Refresh();
    return j;
  }
  // Gives a joint with exactly as many coordinates as Rotations. It is not refreshed or placed,
  // because its users only walk the joints and count coordinates.
  TJoint* Chain(TBody* B1, TBody* B2, int Rotations) {
    TJoint* j = Model.AddJoint("c" + std::to_string(Model.JointList.Count()));
    j->SetElementType(jtGeneral);
    j->SetBody1(B1);
    j->SetBody2(B2);
    auto* g = j->GeneralizedData();
    // With Rotations = 0 the list gets no elements and the joint has no coordinates; the test of
    // the closed circle depends on that.
    for (int i = 0; i < Rotations; ++i) {
      TET* et = g->NewET(etRV);
      et->SetAxis(TVector3(1, 0, 0));
      g->ETList.Add(et);
    }
    return j;
  }
  // Copies the numbers behind the pointers, so a saved set stays as it was when the coordinates
  // are changed later through the same pointers.
  std::vector<double> Values(const std::vector<double*>& Refs) {
    std::vector<double> v;
    for (double* r : Refs) v.push_back(*r);
    return v;
  }

  TZQMBSObject Model;
};

TEST_F(BodyDrag, OnlyABodyWithAnOwnJointThatIsNotCutCanBeDragged) {
  TBody* a = Model.AddBody("A");
  EXPECT_FALSE(a->CanDrag());
  a->CreateBodyJoint();
  EXPECT_TRUE(a->CanDrag());
  // Having an own joint is not enough: the cut flag alone takes the body out of dragging again.
  a->BodyJoint()->SetCutJoint(true);
  EXPECT_FALSE(a->CanDrag());
}

TEST_F(BodyDrag, CoordinatesAreCollectedTowardsTheBase) {
  TBody* a = Model.AddBody("A");
  TBody* b = Model.AddBody("B");
  TBody* c = Model.AddBody("C");
  TJoint* j1 = Hinge(&Base0, a);
  TJoint* j2 = Hinge(a, b);
  TJoint* j3 = Hinge(b, c);
  // Fills the AdjustedJoint links that GetCoorList follows from a body to the next one towards the
  // base.
  Model.CalcTree(true);
  ASSERT_EQ(c->AdjustedJoint, j3);
  // Returns the address of the coordinate, not its value. All three coordinates could hold equal
  // numbers, so only addresses show which joint was collected and in which order.
  auto coordOf = [](TJoint* j) { return &j->GeneralizedData()->GetETDOF(0)->General()->lCoord0; };
  struct Case {
    bool LastJoint;
    std::vector<double*> Coords;
    std::vector<TJoint*> Joints;
  };
  // With LastJoint true the walk stops after the body's own link, j3; with false it goes on over
  // j2 to j1, nearest joint first.
  for (const Case& k : {Case{true, {coordOf(j3)}, {j3}}, Case{false, {coordOf(j3), coordOf(j2), coordOf(j1)}, {j3, j2, j1}}}) {
    // Both lists are members of the body and survive the call, so each case starts with them
    // emptied.
    c->CoorList.clear();
    c->JntList.reset();
    c->GetCoorList(c, k.LastJoint);
    EXPECT_EQ(c->CoorList, k.Coords) << k.LastJoint;
    ASSERT_EQ(c->JntList->Count(), int(k.Joints.size()));
    for (size_t i = 0; i < k.Joints.size(); ++i) EXPECT_EQ(c->JntList->Get(int(i)), k.Joints[i]);
  }
}

TEST_F(BodyDrag, TheWalkEndsAtTheJointThatReachesSixCoordinatesAndAtAStaleLoop) {
  TBody* a = Model.AddBody("A");
  TBody* b = Model.AddBody("B");
  TBody* c = Model.AddBody("C");
  TJoint* j1 = Chain(&Base0, a, 4);
  TJoint* j2 = Chain(a, b, 4);
  TJoint* j3 = Chain(b, c, 4);
  // The links are set by hand instead of by CalcTree, so the walk depends on nothing but these
  // three joints.
  c->AdjustedJoint = j3;
  b->AdjustedJoint = j2;
  a->AdjustedJoint = j1;
  c->GetCoorList(c, false);
  // After j3 there are 4 coordinates, fewer than six, so j2 is taken too, and taken whole: 4 + 4 =
  // 8. The walk then ends and j1 is not reached.
  EXPECT_EQ(c->CoorList.size(), 8u);
  EXPECT_EQ(c->JntList->Count(), 2);
  // Links left from an old tree that lead round in a circle.
  TJoint* ab = Chain(a, b, 0);
  // Neither joint has coordinates, so the limit of six can never end this walk. From a it goes
  // over ba to b and over ab back to a, where it has to stop by itself with two joints listed.
  TJoint* ba = Chain(b, a, 0);
  a->AdjustedJoint = ba;
  b->AdjustedJoint = ab;
  a->CoorList.clear();
  a->JntList.reset();
  a->GetCoorList(a, false);
  EXPECT_TRUE(a->CoorList.empty());
  EXPECT_EQ(a->JntList->Count(), 2);
}

TEST_F(BodyDrag, CancelAndUndoPutTheCoordinatesAndPlacementsBackBitForBit) {
  TBody* a = Model.AddBody("A");
  TBody* b = Model.AddBody("B");
  Hinge(&Base0, a);
  Hinge(a, b, TVector3(0, 1, 0));
  Model.JointList[0]->GeneralizedData()->GetETDOF(0)->SetCoord(17.3);
  Model.JointList[1]->GeneralizedData()->GetETDOF(0)->SetCoord(-41.9);
  Model.CalcSystemPosition(false, nullptr);
  // Copies of the placements before the drag, compared exactly further down: putting back must
  // restore the old numbers, not come close to them.
  const TVector3 ra = a->Position, rb = b->Position;
  const TMatrix3 Ab = b->Orientation;
  // Must come before DragStartValues is filled, because setting a start point empties the saved
  // values.
  b->SetDragStartPoint(TVector3(0.5, 0, 0));
  b->GetCoorList(b, false);
  const std::vector<double> start = Values(b->CoorList);
  ASSERT_EQ(start.size(), 2u);
  b->DragStartValues = start;
  // Writes through the pointers in CoorList, so the list must be filled when it is called. Entry 0
  // belongs to the joint next to b, entry 1 to the joint of a.
  auto move = [&] {
    *b->CoorList[0] += 12.345;
    *b->CoorList[1] -= 0.1;
    Model.CalcSystemPosition(false, nullptr);
    // Makes sure the body really left its place; otherwise the checks after cancel and undo would
    // pass without anything being restored.
    ASSERT_NE(b->Position, rb);
  };
  move();
  // Writes the saved values back through CoorList, places the bodies anew and then forgets the
  // values.
  b->CancelNearestPosition();
  EXPECT_EQ(Values(b->CoorList), start);
  EXPECT_EQ(a->Position, ra);
  EXPECT_EQ(b->Position, rb);
  EXPECT_EQ(b->Orientation, Ab);
  EXPECT_TRUE(b->DragStartValues.empty());
  // A new drag start forgets saved values.
  b->DragStartValues = start;
  b->SetDragStartPoint(TVector3(0.0));
  EXPECT_TRUE(b->DragStartValues.empty());
  // Undo with the old coordinates, the lists made by the undo itself.
  move();
  // Cleared only after move(), which still needs the pointers. The undo now has to collect the
  // coordinates on its own.
  b->CoorList.clear();
  b->JntList.reset();
  // Since coordinates are given, the point (9, 9, 9) has no influence; the body returns to rb.
  b->UNDrag(start, TVector3(9, 9, 9));
  // The undo leaves no joint list behind, so the coordinates are collected again before they are
  // compared.
  EXPECT_FALSE(b->JntList);
  b->GetCoorList(b, false);
  EXPECT_EQ(Values(b->CoorList), start);
  EXPECT_EQ(b->Position, rb);
  EXPECT_EQ(b->Orientation, Ab);
}

TEST_F(BodyDrag, MoreSavedValuesThanCoordinatesChangeNothing) {
  TBody* a = Model.AddBody("A");
  Hinge(&Base0, a);
  Model.CalcSystemPosition(false, nullptr);
  double& q = Model.JointList[0]->GeneralizedData()->GetETDOF(0)->General()->lCoord0;
  q = 5;
  // Two values for one coordinate: the set does not fit, so none of it is written and q stays 5,
  // yet the set is still thrown away.
  a->DragStartValues = {1, 2};
  a->CancelNearestPosition();
  EXPECT_EQ(q, 5);
  EXPECT_TRUE(a->DragStartValues.empty());
}

TEST_F(BodyDrag, UndoWithoutCoordinatesPlacesTheOwnJoint) {
  TBody* a = Model.AddBody("A");
  a->CreateBodyJoint();
  Model.OnBodyListChanged();
  // With no coordinates to restore, the point is what places the body, through its own joint.
  a->UNDrag({}, TVector3(1.5, -2, 0.25));
  EXPECT_EQ(a->Position, TVector3(1.5, -2, 0.25));
}

TEST_F(BodyDrag, TheGroupBodyIsFoundOverJointsThatMayNotBeCut) {
  // A chain of 100 000 bodies held together by joints that may not be cut;
  // only the first has an own joint.
  constexpr int n = 100000;
  // Declared before the joints, so the joints are destroyed first, while the bodies they point to
  // still exist.
  std::vector<std::unique_ptr<TBody>> bodies;
  std::vector<std::unique_ptr<TJoint>> joints;
  bodies.reserve(n);
  for (int i = 0; i < n; ++i) bodies.push_back(std::make_unique<TBody>(nullptr));
  bodies[0]->CreateBodyJoint();
  for (int i = 1; i < n; ++i) {
    auto j = std::make_unique<TJoint>(nullptr);
    j->SetBody1(bodies[size_t(i - 1)].get());
    j->SetBody2(bodies[size_t(i)].get());
    j->CanCut = false;
    // There is no model here to fill ConnectedJoints, so each joint is entered at both of its
    // bodies by hand. The long chain also means that a search calling itself once per body would
    // nest about 100 000 calls deep.
    bodies[size_t(i - 1)]->ConnectedJoints.push_back(j.get());
    bodies[size_t(i)]->ConnectedJoints.push_back(j.get());
    joints.push_back(std::move(j));
  }
  EXPECT_EQ(bodies.back()->GroupBody(), bodies[0].get());
  EXPECT_EQ(bodies[0]->GroupBody(), bodies[0].get());
  // A cut own joint does not count; a joint that may be cut is not passed.
  bodies[0]->BodyJoint()->SetCutJoint(true);
  EXPECT_EQ(bodies.back()->GroupBody(), nullptr);
  bodies[0]->BodyJoint()->SetCutJoint(false);
  // This joint links bodies 50000 and 50001. The last body is now separated from the first, while
  // body 10 still reaches it.
  joints[n / 2]->CanCut = true;
  EXPECT_EQ(bodies.back()->GroupBody(), nullptr);
  EXPECT_EQ(bodies[10]->GroupBody(), bodies[0].get());
  EXPECT_EQ(Base0.GroupBody(), nullptr);
}

TEST_F(BodyDrag, TheModelTellsABodyItsConnectedJoints) {
  TBody* a = Model.AddBody("A");
  TBody* b = Model.AddBody("B");
  TJoint* j2 = Hinge(a, b);
  // Set before the tree is built; without it the search from b could not pass this joint to reach
  // a.
  j2->CanCut = false;
  a->CreateBodyJoint();
  Model.CalcTree(true);
  EXPECT_EQ(b->ConnectedJoints, (std::vector<TJoint*>{j2}));
  EXPECT_EQ(b->GroupBody(), a);
}

TEST_F(BodyDrag, APlainBodyIsPlacedByOneDropOnTheGrid) {
  TBody* a = Model.AddBody("A");
  TGrid grid;
  // Starts with a text so that the check below shows acceptance empties it.
  std::string message = "old";
  EXPECT_TRUE(a->AcceptElement(&grid, message));
  EXPECT_EQ(message, "");
  EXPECT_FALSE(a->AcceptElement(a, message));
  TStringList hints;
  a->AddDragHints(hints);
  ASSERT_EQ(hints.Count(), 1);
  EXPECT_EQ(hints[0], base::LocalisedStrings(30008));
  EXPECT_EQ(a->DragEvent(TVector3(1, 2, 3), &grid, nullptr, ""), hdeDrop);
  EXPECT_EQ(a->EventsCount, 1);
  a->CreateBodyJoint();
  // A weight other than the expected one, so that the 10000 found below must come from
  // RefreshFromDrop.
  a->BodyJoint()->UserWeight = 1;
  // The drop point was remembered by DragEvent; only this call turns it into the placement of the
  // own joint.
  a->RefreshFromDrop();
  TJoint* own = a->BodyJoint();
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->ElementType(), jtSixDof);
  EXPECT_EQ(own->UserWeight, 10000);
  EXPECT_TRUE(own->JointOfBody);
  EXPECT_EQ(own->Body1(), &Base0);
  EXPECT_EQ(own->Body2(), a);
  own->CalcRelativePosition(false, true);
  EXPECT_EQ(own->R12(), TVector3(1, 2, 3));
}

TEST_F(BodyDrag, ARoadWheelTurnsADroppedAxisIntoItsJoint) {
  TBody* frame = Model.AddBody("frame");
  TBody* wheel = Model.AddBody("wheel");
  // Blanks around the text and capital letters do not matter when a road wheel is recognised by
  // its comment.
  wheel->Comments = " Wheel_Tyre_Joint ";
  auto* plain = new TZQ3DPoint(&Model);
  plain->SetParent(frame);
  frame->Points.Add(plain);
  auto* axis = new TZQ3dVector(&Model);
  axis->SetParent(frame);
  axis->SetPoint(1, "0.5");
  axis->SetPoint(2, "-1");
  axis->SetPoint(3, "len");
  axis->Vector = TVector3(0, 0, 2);
  frame->Vectors.Add(axis);
  // The road wheel leaves the message alone whether it accepts or refuses, unlike the plain body,
  // which empties it.
  std::string message = "kept";
  EXPECT_TRUE(wheel->AcceptElement(plain, message));
  EXPECT_TRUE(wheel->AcceptElement(axis, message));
  EXPECT_FALSE(wheel->AcceptElement(frame, message));
  EXPECT_EQ(message, "kept");
  TStringList hints;
  wheel->AddDragHints(hints);
  ASSERT_EQ(hints.Count(), 1);
  EXPECT_EQ(hints[0], base::LocalisedStrings(30025));
  // A plain point is accepted as a target but has no direction, so the drop is skipped and no
  // joint is made.
  EXPECT_EQ(wheel->DragEvent(TVector3(0.0), plain, nullptr, ""), hdeSkip);
  EXPECT_EQ(Model.JointList.Count(), 0);
  EXPECT_EQ(wheel->DragEvent(TVector3(0.0), axis, nullptr, ""), hdeDrop);
  ASSERT_EQ(Model.JointList.Count(), 1);
  TJoint* j = Model.JointList[0];
  EXPECT_EQ(j->Name(), "jwheel");
  EXPECT_EQ(j->ElementType(), jtRotational);
  EXPECT_EQ(j->Body1(), frame);
  EXPECT_EQ(j->Body2(), wheel);
  auto* two = dynamic_cast<T2VectorJoint*>(j->JointData());
  ASSERT_NE(two, nullptr);
  // The first vector is taken from the dropped axis unscaled, with length 2; the second is the
  // wheel's own y axis.
  EXPECT_EQ(two->JointVectors[0], TVector3(0, 0, 2));
  EXPECT_EQ(two->JointVectors[1], TVector3(0, 1, 0));
  for (int k = 1; k <= 3; ++k) {
    // The coordinates are handed over as texts, so "len" stays an expression, and both the joint
    // and its data must hold it.
    EXPECT_EQ(j->GetAttachmentPoint(1, k), axis->GetPoint(k));
    EXPECT_EQ(two->GetAttachmentPoint(1, k), axis->GetPoint(k));
  }
  // The wheel keeps its own joint after a drop of itself.
  wheel->RefreshFromDrop();
  // The joint to the frame is an ordinary joint of the model, and the refresh creates no own joint
  // for the wheel beside it.
  EXPECT_EQ(wheel->BodyJoint(), nullptr);
}

TEST_F(BodyDrag, TheCentreOfMassTextsAreStoredAndEvaluated) {
  TBody* a = Model.AddBody("A");
  Model.IdentifierList->AddIdentifierExpression("h", "0.25", "", false);
  a->SetCXBody("2*h");
  a->SetCYBody("-1");
  a->SetCZBody("");
  EXPECT_EQ(a->CXBody(), "2*h");
  EXPECT_EQ(a->CYBody(), "-1");
  // Indices 7 to 9 are the centre of mass: 2 * 0.25 = 0.5, then -1, and 0 for the empty text.
  EXPECT_DOUBLE_EQ(a->GetNumericInertia(7), 0.5);
  EXPECT_DOUBLE_EQ(a->GetNumericInertia(8), -1);
  EXPECT_DOUBLE_EQ(a->GetNumericInertia(9), 0);
}

TEST_F(BodyDrag, ABodyWithoutHandlerReachesNothing) {
  TBody* a = Model.AddBody("A");
  EXPECT_FALSE(a->CalcNearestPosition(TVector3(1, 0, 0), true));
  std::vector<std::pair<TVector3, bool>> asked;
  // The handler decides the result; the point and the flag are passed on to it, and its return
  // value comes back to the caller.
  a->onCalcNearestPosition = [&](const TVector3& P, bool Last) {
    asked.emplace_back(P, Last);
    return true;
  };
  EXPECT_TRUE(a->CalcNearestPosition(TVector3(1, 0, 0), false));
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_FALSE(asked[0].second);
  TVector3 n;
  // GetNearestPoint does not go through the handler set above, so it still finds nothing.
  EXPECT_FALSE(a->GetNearestPoint(TVector3(0.0), n));
}

}  // namespace
