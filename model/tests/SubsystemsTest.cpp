// Subsystem elements: their kinds and sub-models, the "with subs" record,
// the placement accessors, identifier replacement, the external sub-model's
// folder name and the queries over external sub-models.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "model/bodies/Body.h"
#include "model/elements/DyxInp.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/ListText.h"
#include "model/tests/ScannedModelFixture.h"

using namespace zq;
using namespace zq::model;

namespace {

class Subsystems : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOldReader = ReadExternalModel;
    ReadExternalModel = [this](TMBSSubsystem& M, const std::string& Folder, const std::string& Name) {
      Reads.push_back(Name);
      M.SetPath(Folder);
      return ReadSucceeds;
    };
    Model.SetName("m");
  }
  void TearDown() override { ReadExternalModel = fOldReader; }

  TSubsystem* NewElement(const std::string& Name) {
    auto* s = new TSubsystem(&Model);
    s->SetName(Name);
    Model.SubsList.Add(s);
    return s;
  }
  // Reads the statements of a record body into a new element; the reader's
  // error code.
  int Read(TSubsystem* S, const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string cmd;
    S->ReadClassParameters(*reader, cmd);
    return reader->Err_Code;
  }
  static std::string Saved(TSubsystem* S) {
    TStringList lines;
    S->Save(lines);
    return Joined(lines);
  }

  TZQMBSObject Model;
  std::vector<std::string> Reads;
  bool ReadSucceeds = true;

 private:
  std::function<bool(TMBSSubsystem&, const std::string&, const std::string&)> fOldReader;
};

TEST_F(Subsystems, EachKindGetsANewSubModelOfItsClassAndTheSameKindKeepsIt) {
  TSubsystem* s = NewElement("s");
  EXPECT_EQ(s->SubsType(), ssNoType);
  EXPECT_EQ(s->SubSystem(), nullptr);
  s->SetSubsType(ssMBSIncluded);
  auto* first = dynamic_cast<TMBSSubsystem*>(s->SubSystem());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->fOwnerSubsystem, s);
  EXPECT_EQ(first->ElOwner(), &Model);
  s->SetSubsType(ssMBSIncluded);
  EXPECT_EQ(s->SubSystem(), first);
  s->SetSubsType(ssBallast);
  auto* ballast = dynamic_cast<TBallast*>(s->SubSystem());
  ASSERT_NE(ballast, nullptr);
  EXPECT_EQ(ballast->Dimension, 2);
  EXPECT_TRUE(ballast->GetDllComplete());
  s->SetSubsType(ssNoType);
  EXPECT_EQ(s->SubSystem(), nullptr);
  EXPECT_EQ(s->GetSubsTypeIndex(), 0);
  // Without a sub-model the placement accessors give nothing.
  EXPECT_EQ(s->GetSubsPosition(1, 1), "");
  EXPECT_EQ(s->GetSubsAngles(2), 0.0);
  s->SetSubsPosition(1, 1, "3");
  EXPECT_EQ(s->GetSubsPosition(1, 1), "");
}

TEST_F(Subsystems, TheRecordOfAnExternalSubModelNamesItsFolderAndRoundTrips) {
  TSubsystem* s = NewElement("wheel \"left\"");
  s->SetSubsType(ssMBSExternal);
  auto* sub = static_cast<TMBSSubsystem*>(s->SubSystem());
  sub->SceneVisible = true;
  s->SetSubsAngleIndices(1, 3);
  s->SetSubsAngles(1, 90);
  s->SetSubsAngleIndices(2, 1);  // no angle: not written
  s->SetSubsAngles(3, 45);       // no axis: not written
  s->SetSubsPosition(1, 1, "a+1");
  s->SetSubsPosition(2, 3, "2");
  s->SetSubsIdentifier("w");
  sub->ParentName = "wheel";
  const std::string expected =
      "with subs1; name=\"wheel 'left'\"; type=mbsexternal; \n"
      "  scenevisible=true; axis1=3; angle1= 9.E1; ro1x=a+1; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=2; \n"
      "  ident=w; \n"
      "  parent=wheel; \n";
  EXPECT_EQ(Saved(s), expected);

  // Read back into a fresh model: the "parent" key reads the directory.
  TZQMBSObject other;
  auto* r = new TSubsystem(&other);
  other.SubsList.Add(r);
  const std::string body = expected.substr(expected.find(';') + 1);
  EXPECT_EQ(Read(r, body), 0);
  EXPECT_EQ(Reads, std::vector<std::string>({"wheel"}));
  EXPECT_EQ(r->SubsType(), ssMBSExternal);
  auto* back = static_cast<TMBSSubsystem*>(r->SubSystem());
  EXPECT_EQ(back->ParentName, "wheel");
  EXPECT_EQ(back->Name(), "wheel 'left'");
  // The written record is the same but for the number.
  std::string again = Saved(r);
  EXPECT_EQ(again.substr(again.find(';')), expected.substr(expected.find(';')));
}

TEST_F(Subsystems, AnIncludedSubModelWritesItsOwnRecordsAfterTheIdentifier) {
  TSubsystem* s = NewElement("inc");
  s->SetSubsType(ssMBSIncluded);
  auto* sub = static_cast<TMBSSubsystem*>(s->SubSystem());
  sub->ParentName = "ignored";
  TStringList own;
  sub->Save(own);
  TStringList lines;
  s->Save(lines);
  ASSERT_EQ(lines.Count(), 3 + own.Count());
  EXPECT_EQ(lines[2], "  ident=; ");
  for (int i = 0; i < own.Count(); ++i) EXPECT_EQ(lines[3 + i], own[i]);
  EXPECT_EQ(Joined(lines).find("parent="), std::string::npos);

  // A ballast writes its dimension first.
  TSubsystem* b = NewElement("ballast");
  b->SetSubsType(ssBallast);
  static_cast<TBallast*>(b->SubSystem())->Dimension = 3;
  TStringList bl;
  b->Save(bl);
  EXPECT_EQ(bl[0], "with subs2; name=\"ballast\"; type=ballast; ");
  EXPECT_EQ(bl[3], "    dimension=3;");
  TSubsystem* rb = NewElement("rb");
  EXPECT_EQ(Read(rb, " type=ballast; dimension=4; "), 0);
  EXPECT_EQ(static_cast<TBallast*>(rb->SubSystem())->Dimension, 4);
}

TEST_F(Subsystems, AnUnknownKindKeepsNoTypeAndRefusesTheLaterKeys) {
  TSubsystem* s = NewElement("s");
  EXPECT_EQ(Read(s, " type=spaceship; ro1x=1; "), 3);
  EXPECT_EQ(s->SubsType(), ssNoType);
  EXPECT_EQ(s->SubSystem(), nullptr);
  // Until the ANCF module has started, flexible bodies have no class: their
  // record is refused.
  TSubsystem* f = NewElement("f");
  EXPECT_NE(Read(f, " type=ancfbody; "), 0);
  EXPECT_EQ(f->SubSystem(), nullptr);
}

TEST_F(Subsystems, TheParentFolderMustBeAPlainFolderName) {
  const char* bad[] = {"..", ".", "a/b", "a\\b", "/etc", "c:x", "\"\"", "../up"};
  for (const char* name : bad) {
    TSubsystem* s = NewElement("s");
    EXPECT_EQ(Read(s, std::string(" type=mbsexternal; parent=") + name + "; "), 300) << name;
    EXPECT_EQ(static_cast<TMBSSubsystem*>(s->SubSystem())->ParentName, "") << name;
  }
  EXPECT_TRUE(Reads.empty());
  // A quoted plain name is fine; a failed read fails the key with 300.
  TSubsystem* ok = NewElement("ok");
  EXPECT_EQ(Read(ok, " type=mbsexternal; parent=\"car body\"; "), 0);
  EXPECT_EQ(Reads.back(), "car body");
  ReadSucceeds = false;
  TSubsystem* missing = NewElement("missing");
  EXPECT_EQ(Read(missing, " type=mbsexternal; parent=gone; "), 300);
}

TEST_F(Subsystems, PlacementIdentifiersAreReplacedAndTheSubModelMoves) {
  TSubsystem* s = NewElement("s");
  s->SetSubsType(ssMBSIncluded);
  auto* sub = static_cast<TMBSSubsystem*>(s->SubSystem());
  s->SetSubsPosition(1, 1, "1");
  s->SetSubsPosition(2, 2, "2");
  s->SetSubsPosition(1, 3, "len");
  EXPECT_EQ(s->ReplaceIdentifier("LEN", "7"), 1);
  EXPECT_EQ(s->GetSubsPosition(1, 3), "7");
  EXPECT_EQ(s->ReplaceIdentifier("len", "8"), 0);
  // The placement was recomputed from the texts.
  EXPECT_EQ(sub->basePosition, numerics::TVector3(1, 2, 7));
}

// A flexible body's sub-model: its shape parameters are one expression
// element, which its scan visits (as the ANCF module's body does).
class TFlexibleSubModel : public TMBSSubsystem {
  ZQ_RW_CLASS(TFlexibleSubModel, TMBSSubsystem)
 public:
  explicit TFlexibleSubModel(TObject* Owner = nullptr) : TMBSSubsystem(Owner), Param(nullptr) {}
  void Scan(TOnScanZQElem ScanProc, void* Info) override { Param.Scan(ScanProc, Info); }
  zq::model::testing::TExprElement Param;
};

// Renaming an identifier reaches a flexible body's parameters through the
// scan of its subsystem element, once; other sub-models keep their own
// identifiers, and the element's own replacement counts only its
// placement.
TEST_F(Subsystems, AScanReachesTheParametersOfAFlexibleBodyOnly) {
  const base::TReadWriteElementClass* oldClass = ANCFBodyClass;
  ANCFBodyClass = TFlexibleSubModel::StaticClass();
  TSubsystem* flexible = NewElement("plate");
  flexible->SetSubsType(ssANCFBody);
  auto* body = dynamic_cast<TFlexibleSubModel*>(flexible->SubSystem());
  ASSERT_NE(body, nullptr);
  body->Param.Expression = "2*len+len";
  flexible->SetSubsPosition(1, 1, "len");
  TSubsystem* included = NewElement("inc");
  included->SetSubsType(ssMBSIncluded);
  auto* other = new TFlexibleSubModel(&Model);
  other->Param.Expression = "len";
  TSubsystem* external = NewElement("ext");
  external->SetSubSystem(other);
  external->fSubsType = ssMBSExternal;
  external->OwnsSubSystem = true;

  struct TCase {
    TBasicElement* Scanned;
    std::string Old, New;
    int32_t Count;
    std::string Parameters, Placement;
  };
  const TCase cases[] = {
      // The element: its placement and the body's two uses.
      {flexible, "len", "width", 3, "2*width+width", "width"},
      // The same through the model's scan: once each, nothing counted twice.
      {&Model, "WIDTH", "w", 3, "2*w+w", "w"},
      // An identifier that is not used.
      {&Model, "depth", "d", 0, "2*w+w", "w"},
  };
  for (const TCase& c : cases) {
    std::string protocol;
    EXPECT_EQ(c.Scanned->ReplaceIdentifiers(c.Old, c.New, protocol), c.Count) << c.Old;
    EXPECT_EQ(body->Param.Expression, c.Parameters) << c.Old;
    EXPECT_EQ(flexible->GetSubsPosition(1, 1), c.Placement) << c.Old;
  }
  // The separate sub-model's own expression is not the owner's.
  EXPECT_EQ(other->Param.Expression, "len");
  std::string protocol;
  EXPECT_EQ(external->ReplaceIdentifiers("len", "x", protocol), 0);
  // The element alone renames its placement only.
  EXPECT_EQ(flexible->ReplaceIdentifier("w", "v"), 1);
  EXPECT_EQ(body->Param.Expression, "2*w+w");
  ANCFBodyClass = oldClass;
}

TEST_F(Subsystems, ExternalSubModelsFromTheSameFolderAreListedOnce) {
  EXPECT_FALSE(Model.HasExtSubsystems());
  TSubsystem* inc = NewElement("inc");
  inc->SetSubsType(ssMBSIncluded);
  EXPECT_FALSE(Model.HasExtSubsystems());
  const char* folders[] = {"car", "wheel", "car"};
  int i = 0;
  for (const char* f : folders) {
    TSubsystem* s = NewElement("e" + std::to_string(i++));
    s->SetSubsType(ssMBSExternal);
    auto* sub = static_cast<TMBSSubsystem*>(s->SubSystem());
    sub->ParentName = f;
    sub->SetPath("/models");
  }
  EXPECT_TRUE(Model.HasExtSubsystems());
  auto paths = Model.GetExtSubsPaths();
  ASSERT_EQ(paths->Count(), 2);
  EXPECT_EQ((*paths)[0], "/models/car");
  EXPECT_EQ((*paths)[1], "/models/wheel");
}

TEST_F(Subsystems, AnElementWithoutSubModelIsReported) {
  TSubsystem* s = NewElement("s");
  TStringList lines;
  s->Verify(lines, "s", s);
  ASSERT_EQ(lines.Count(), 1);
  EXPECT_EQ(lines[0], base::LocalisedLabel(272) + ": s - " + base::LocalisedStrings(233));
  EXPECT_EQ(lines.Objects(0), s);
}

TEST_F(Subsystems, CopyingTheBaseTakesKindNamePlacementAndHandle) {
  TSubsystem* src = NewElement("src");
  src->SetSubsType(ssMBSIncluded);
  src->SetSubsAngleIndices(2, 1);
  src->SetSubsAngles(2, 30);
  src->SetSubsPosition(2, 1, "4");
  src->SetSubsIdentifier("q");
  TSubsystem* dst = NewElement("dst");
  dst->ElAssignBase(src, true);
  EXPECT_EQ(dst->SubsType(), ssMBSIncluded);
  EXPECT_EQ(dst->Name(), "src");
  EXPECT_EQ(dst->Handle(), src->Handle());
  EXPECT_EQ(dst->GetSubsAngleIndices(2), 1);
  EXPECT_EQ(dst->GetSubsAngles(2), 30);
  EXPECT_EQ(dst->GetSubsPosition(2, 1), "4");
  EXPECT_NE(dst->SubSystem(), src->SubSystem());
}

}  // namespace
