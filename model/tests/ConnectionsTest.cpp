// Connections of sub-model elements to bodies of the owner: the record, the
// point and handles, and the clean-up operations of the model object.

#include <gtest/gtest.h>

#include <string>

#include "base/ReadUtil.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/Connections.h"
#include "model/tests/ListText.h"

using namespace zq;
using namespace zq::model;

namespace {

// Elements whose handles a test sets, as an undo copy keeps them.
class THandleBody : public TBody {
 public:
  explicit THandleBody(TObject* Owner) : TBody(Owner) {}
  void SetHandle(int32_t H) { fHandle = H; }
};
class THandleJoint : public TJoint {
 public:
  explicit THandleJoint(TObject* Owner) : TJoint(Owner) {}
  void SetHandle(int32_t H) { fHandle = H; }
};

class Connections : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    Top.SetName("top");
    Frame = Top.AddBody("frame");
    Sub = new TZQMBSObject;
    Sub->SetName("wheel");
    Top.AddSubsystem("wheel", Sub)->OwnsSubSystem = true;
    Hub = Sub->AddBody("hub");
    Axle = Sub->AddJoint("axle");
    Axle->SetElementType(jtGeneral);
    Axle->SetBody1(Hub);
    Axle->SetBody2(&External);
  }
  void TearDown() override {
  }
  TConnection* Read(const std::string& Text, int& Err) {
    auto* c = new TConnection(&Top);
    Top.ConnList.Add(c);
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string cmd;
    c->ReadClassParameters(*reader, cmd);
    Err = reader->Err_Code;
    return c;
  }

  TZQMBSObject Top;
  TZQMBSObject* Sub = nullptr;
  TBody *Frame = nullptr, *Hub = nullptr;
  TJoint* Axle = nullptr;

 private:
};

TEST_F(Connections, TheRecordTiesTheElementToAPointOfTheOwnersBodyAndRoundTrips) {
  const std::string element = Top.GetElementFullName(Axle, false);
  const std::string record = " type=TJoint; element=\"" + element + "\"; extbody=\"frame\"; \n"
                             "  rox=1; roy=a; roz=; axis1=3; angle1= 9.E1; \n";
  int err = 0;
  TConnection* c = Read(record, err);
  ASSERT_EQ(err, 0);
  EXPECT_EQ(c->Element(), Axle);
  EXPECT_EQ(c->ElType(), numerics::etJoint);
  ASSERT_NE(c->Point(), nullptr);
  EXPECT_EQ(c->Point()->fParent, Frame);
  EXPECT_EQ(c->ExtBodyHandle, Frame->Handle());
  EXPECT_EQ(c->ElementHandle, Axle->Handle());
  EXPECT_EQ(Axle->ExtConnectionPoint(), c->Point());
  EXPECT_EQ(c->Name(), "Connection (" + Sub->GetElementFullName(Axle, false) + ")");
  TStringList lines;
  c->Save(lines);
  EXPECT_EQ(Joined(lines), "with conn; type=TJoint; element=\"" + element + "\"; extbody=\"frame\"; \n" +
                               "  rox=1; roy=a; roz=; axis1=3; angle1= 9.E1; \n");

  // SetElement(nil) keeps the name.
  const std::string name = c->Name();
  c->SetElement(nullptr);
  EXPECT_EQ(c->Name(), name);
  EXPECT_EQ(c->ElementHandle, -2);
}

TEST_F(Connections, PointKeysBeforeTheBodyAreRefusedAndGlobalBodiesKeepNoHandle) {
  int err = 0;
  TConnection* early = Read(" type=TJoint; rox=1; ", err);
  EXPECT_EQ(err, 3);
  EXPECT_EQ(early->Point(), nullptr);
  for (const char* body : {"Base0", "External"}) {
    TConnection* c = Read(std::string(" type=TJoint; element=\"") + Top.GetElementFullName(Axle, false) +
                              "\"; extbody=\"" + body + "\"; ",
                          err);
    EXPECT_EQ(err, 0) << body;
    EXPECT_EQ(c->ExtBodyHandle, -2) << body;
  }
  TConnection* unknown = Read(" type=tspaceship; ", err);
  EXPECT_EQ(unknown->ElType(), numerics::etNoType);
}

TEST_F(Connections, ConnectionsWhoseElementOrBodyIsGoneAreDroppedAtSave) {
  int err = 0;
  const std::string element = "element=\"" + Top.GetElementFullName(Axle, false) + "\"; ";
  TConnection* good = Read(" type=TJoint; " + element + "extbody=\"frame\"; rox=1; ", err);
  TJoint* spare = Sub->AddJoint("spare");
  spare->SetBody1(Hub);
  spare->SetBody2(&External);
  TBody* doomed = Top.AddBody("doomed");
  Read(" type=TJoint; element=\"" + Top.GetElementFullName(spare, false) + "\"; extbody=\"doomed\"; ", err);
  ASSERT_NE(spare->ExtConnectionPoint(), nullptr);
  Read(" type=TJoint; element=\"nothing\"; extbody=\"frame\"; ", err);
  ASSERT_EQ(Top.ConnList.Count(), 3);
  Top.BodyList.Remove(doomed);
  Top.RecalcConnection();
  ASSERT_EQ(Top.ConnList.Count(), 1);
  EXPECT_EQ(Top.ConnList[0], good);
  // The kept one still links its element; the element whose body went lost
  // its link.
  EXPECT_EQ(Axle->ExtConnectionPoint(), good->Point());
  EXPECT_EQ(spare->ExtConnectionPoint(), nullptr);
}

TEST_F(Connections, ReplacingASubModelRepointsByHandleAndDropsWhatIsGone) {
  // A joint of the owner to the hub and two connections: one for the axle,
  // one for a joint the new model no longer has.
  TJoint* tie = Top.AddJoint("tie");
  tie->SetBody1(Frame);
  tie->SetBody2(Hub);
  TJoint* gone = Sub->AddJoint("gone");
  gone->SetBody1(Hub);
  gone->SetBody2(&External);
  int err = 0;
  TConnection* kept =
      Read(" type=TJoint; element=\"" + Top.GetElementFullName(Axle, false) + "\"; extbody=\"frame\"; rox=2; ", err);
  Read(" type=TJoint; element=\"" + Top.GetElementFullName(gone, false) + "\"; extbody=\"frame\"; ", err);
  ASSERT_EQ(Top.ConnList.Count(), 2);

  // The new model: same handles for the hub and the axle, no "gone".
  auto* fresh = new TZQMBSObject;
  fresh->SetName("wheel");
  auto* hub2 = new THandleBody(fresh);
  hub2->SetName("hub");
  hub2->SetHandle(Hub->Handle());
  fresh->BodyList.Add(hub2);
  auto* axle2 = new THandleJoint(fresh);
  axle2->SetName("axle");
  axle2->SetHandle(Axle->Handle());
  axle2->SetBody1(hub2);
  axle2->SetBody2(&External);
  fresh->JointList.Add(axle2);
  // The element swaps its model; the old one stays with the undo step.
  auto* element = static_cast<TSubsystem*>(Top.SubsList[0]);
  TZQCustomObject* old = element->SubSystem();
  element->OwnsSubSystem = true;
  element->SetSubSystem(fresh);
  Top.CorrectConnection(fresh);

  EXPECT_EQ(tie->Body2(), hub2);
  ASSERT_EQ(Top.ConnList.Count(), 1);
  EXPECT_EQ(Top.ConnList[0], kept);
  EXPECT_EQ(kept->Element(), axle2);
  EXPECT_EQ(axle2->ExtConnectionPoint(), kept->Point());
  EXPECT_EQ(kept->Point()->fParent, Frame);
  EXPECT_EQ(kept->Point()->GetPoint(1), "2");
  delete old;
}

TEST_F(Connections, JointsToTheExternalBodyAreRemovedTwoLevelsDown) {
  auto* deep = new TZQMBSObject;
  Sub->AddSubsystem("deep", deep)->OwnsSubSystem = true;
  TBody* d = deep->AddBody("d");
  TJoint* keep = deep->AddJoint("keep");
  keep->SetBody1(&Base0);
  keep->SetBody2(d);
  TJoint* open = deep->AddJoint("open");
  open->SetBody1(d);
  open->SetBody2(&External);
  Top.RemoveExternal();
  ASSERT_EQ(deep->JointList.Count(), 1);
  EXPECT_EQ(deep->JointList[0], keep);
  EXPECT_EQ(Sub->JointList.Count(), 0);
}

TEST_F(Connections, LinksToBodiesOutsideTheObjectAreCancelled) {
  int err = 0;
  Read(" type=TJoint; element=\"" + Top.GetElementFullName(Axle, false) + "\"; extbody=\"frame\"; ", err);
  ASSERT_NE(Axle->ExtConnectionPoint(), nullptr);
  Top.CancelExternalConnections();
  EXPECT_NE(Axle->ExtConnectionPoint(), nullptr);
  Sub->CancelExternalConnections();
  EXPECT_EQ(Axle->ExtConnectionPoint(), nullptr);
}

}  // namespace

TEST_F(Connections, ADeletedBodyParksItsConnectionsUndoBringsThemBackDeletingForGoodDropsThem) {
  int err = 0;
  const std::string element = "element=\"" + Top.GetElementFullName(Axle, false) + "\"; ";
  TConnection* c = Read(" type=TJoint; " + element + "extbody=\"frame\"; rox=1; roy=a; roz=; axis1=3; angle1=90; ", err);
  ASSERT_EQ(err, 0);
  TBody* keep = Top.AddBody("keep");
  Read(" type=TJoint; " + element + "extbody=\"keep\"; ", err);  // the newer one wins the element
  ASSERT_EQ(Top.ConnList.Count(), 2);
  Top.ConnList.Delete(1);
  Axle->SetExtConnectionPoint(nullptr);
  c->SetElement(Axle);
  ASSERT_EQ(Axle->ExtConnectionPoint(), c->Point());

  // Deleting the frame: the connection leaves the list for the element.
  Top.ParkConnections(Frame);
  EXPECT_EQ(Top.ConnList.Count(), 0);
  EXPECT_EQ(Axle->StoreConnection.get(), c);
  Top.BodyList.Extract(Frame);
  Axle->SetExtConnectionPoint(nullptr);
  // A body that is not the connection's brings nothing back.
  Top.RestoreExternalConnection(keep);
  EXPECT_EQ(Top.ConnList.Count(), 0);

  // Undo: the frame returns with its connection, point and axes.
  Top.BodyList.Add(Frame);
  Top.RestoreExternalConnection(Frame);
  ASSERT_EQ(Top.ConnList.Count(), 1);
  EXPECT_EQ(Top.ConnList[0], c);
  EXPECT_EQ(Axle->StoreConnection, nullptr);
  EXPECT_EQ(Axle->ExtConnectionPoint(), c->Point());
  EXPECT_EQ(c->Point()->fParent, Frame);
  EXPECT_EQ(c->Point()->GetPoint(2), "a");
  EXPECT_EQ(c->Point()->GetAxis(1), 3);
  EXPECT_DOUBLE_EQ(c->Point()->GetAngle(1), 90.0);

  // Sub-model re-attached to an owner that still has the body: back in its list.
  Top.ParkConnections(Frame);
  Sub->CorrectExternalConnection(&Top);
  ASSERT_EQ(Top.ConnList.Count(), 1);
  EXPECT_EQ(Axle->ExtConnectionPoint(), c->Point());

  // Deleted for good: the parked connection is freed and the save has none.
  Top.ParkConnections(Frame);
  Top.BodyList.Remove(Frame);
  Axle->SetExtConnectionPoint(nullptr);
  Frame = nullptr;
  Sub->CorrectExternalConnection(&Top);
  EXPECT_EQ(Axle->StoreConnection, nullptr);
  EXPECT_EQ(Top.ConnList.Count(), 0);
  TStringList lines;
  Top.Save(lines);
  EXPECT_EQ(Joined(lines).find("with conn;"), std::string::npos);
}

TEST_F(Connections, ClearingUnconnectedJointsShiftsTheOffsetsOfTheJointsAfterThem) {
  TJoint* top1 = Top.AddJoint("top1");
  top1->SetBody1(&Base0);
  top1->SetBody2(Frame);
  TJoint* mid = Sub->AddJoint("mid");
  mid->SetBody1(&Base0);
  mid->SetBody2(Hub);
  TJoint* loose = Sub->AddJoint("loose");
  loose->SetBody1(Hub);
  loose->SetBody2(&External);
  TJoint* last = Sub->AddJoint("last");
  last->SetBody1(Hub);
  last->SetBody2(&Base0);
  ASSERT_FALSE(Axle->Connected());
  ASSERT_FALSE(loose->Connected());
  // Expected from the full list before: each kept joint moves by the number
  // of removed joints ahead of it.
  std::vector<std::pair<TJoint*, int32_t>> expected;
  int32_t removedAhead = 0;
  for (TObject* o : Top.FullJointList()) {
    auto* j = static_cast<TJoint*>(o);
    if (j == Axle || j == loose)
      ++removedAhead;
    else
      expected.push_back({j, j->OfsetIndex + removedAhead});
  }
  ASSERT_EQ(expected.size(), 3u);
  Top.ClearExternal();
  EXPECT_EQ(Sub->JointList.Count(), 2);
  EXPECT_EQ(Sub->JointList.IndexOf(mid), 0);
  EXPECT_EQ(Sub->JointList.IndexOf(last), 1);
  for (const auto& [j, offset] : expected) EXPECT_EQ(j->OfsetIndex, offset) << j->Name();
  EXPECT_EQ(Top.FullJointList().Count(), 3);
}
