// What the model object does with the references of its contact data:
// graphic objects used as polygonal Z-surfaces (the list of them, their
// renumbering when one goes, and the undo that gives them back), and the
// curves of point-curve contacts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/elements/CurveData.h"
#include "model/elements/SpaceCurve.h"
#include "expr/Parser.h"
#include "expr/ZQFunctions.h"
#include "model/elements/UndoRecords.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ModelContacts.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "model/tests/ListText.h"
#include "platform/rtl/StringList.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::model;

namespace {

namespace fs = std::filesystem;

// A picture whose cell tree is its name, written as a length byte and the
// name; it reads back only that very record.
class TTreeGO : public TModelGraphicObject {
 public:
  explicit TTreeGO(TObject* Owner) : TModelGraphicObject(Owner) {}
  void SaveRegularZSurfaceToFile(TStream& S) override {
    const char n = char(Name().size());
    S.WriteBuffer(&n, 1);
    S.WriteString(Name());
  }
  bool ReadRegularZSurfaceFromFile(TStream& S) override {
    const int n = S.ReadByte();
    if (n != int(Name().size())) return false;
    std::string got(size_t(n), '\0');
    if (n > 0) S.ReadBuffer(got.data(), n);
    if (got != Name()) return false;
    ++Loaded;
    return true;
  }
  int Loaded = 0;
};

class ModelContacts : public ::testing::Test, protected TGlobalBodies {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    expr::FreeZQFunctions();
    expr::InitZQFunctions();
    expr::CreateGlobalParser();
    Model.SetName("terrain");
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    for (int i = 0; i < 5; ++i) {
      auto* g = new TTreeGO(&Model);
      g->SetName("g" + std::to_string(i));
      Model.GOList.Add(g);
      g->IndexInList = i;
    }
  }
  void TearDown() override {
    expr::GlobalParser->Clear();
    expr::FreeZQFunctions();
  }
  TContFrc* Contact(int32_t Kind, const std::string& Name, int32_t Function = fdExpression, int32_t GO = -1) {
    auto* c = new TContFrc(&Model);
    c->SetName(Name);
    c->SetBody1(A);
    c->SetBody2(B);
    c->SetElementType(Kind);
    Model.CFrcList.Add(c);
    if (TZSurfaceFunction* s = ZSurfaceOf(c->CFrcData())) {
      s->SetFunctionDescription(Function);
      s->SetPolyGOIndex(c->CFrcData(), GO);
    }
    return c;
  }
  // The straight curve (p, 0, 0), p from -10 to 10.
  TZQCurve* Rail(const std::string& Name) {
    auto* curve = new TZQCurve(&Model);
    curve->SetName(Name);
    Model.CurveList.Add(curve);
    auto* data = dynamic_cast<TZQCurveExpression*>(curve->CurveData.get());
    data->X = "p";
    data->Y = "0";
    data->Z = "0";
    data->SetPMin("-10");
    data->SetPMax("10");
    data->InitCurve();
    return curve;
  }
  static int32_t Index(TContFrc* C) { return ZSurfaceOf(C->CFrcData())->PolyGOIndex(); }
  std::string Names(const TListOf<TModelGraphicObject>& L) {
    std::string s;
    for (int i = 0; i < L.Count(); ++i) s += L[i]->Name() + ";";
    return s;
  }
  // The contact records as the model writes them.
  std::string Records() {
    TStringList lines;
    for (TContFrc* c : Model.CFrcList) c->Save(lines);
    return Joined(lines);
  }

  TZQMBSObject Model;
  TBody* A = nullptr;
  TBody* B = nullptr;
};

TEST_F(ModelContacts, ThePolygonalSurfacesInContactOrderEachOnce) {
  EXPECT_FALSE(Model.ThereArePolyAsZSurfaces());
  Contact(ckZSphere, "expression", fdExpression);
  Contact(ckPlanePoint, "plane");
  EXPECT_FALSE(Model.ThereArePolyAsZSurfaces());
  // A polygonal surface without an object still counts as one.
  Contact(ckZCircle, "lost", fdPolyGO, -1);
  EXPECT_TRUE(Model.ThereArePolyAsZSurfaces());
  EXPECT_EQ(Names(*Model.GetPolyAsZSurfaceList()), "");
  Contact(ckZPoints, "p3", fdPolyGO, 3);
  Contact(ckZSphere, "s1", fdPolyGO, 1);
  Contact(ckZCircle, "c3", fdPolyGO, 3);
  Contact(ckZSphere, "external", fdExternal);
  EXPECT_EQ(Names(*Model.GetPolyAsZSurfaceList()), "g3;g1;");
}

TEST_F(ModelContacts, DestroyingAnObjectRenumbersTheSurfaces) {
  TContFrc* on2 = Contact(ckZSphere, "on2", fdPolyGO, 2);
  TContFrc* on4 = Contact(ckZPoints, "on4", fdPolyGO, 4);
  TContFrc* on1 = Contact(ckZCircle, "on1", fdPolyGO, 1);
  Model.RemoveElement(2, numerics::etGO);
  ASSERT_EQ(Model.GOList.Count(), 4);
  EXPECT_EQ(Index(on2), -1);
  EXPECT_EQ(Index(on4), 3);
  EXPECT_EQ(Index(on1), 1);
  Model.OnDestroyGO(-1);  // nothing
  EXPECT_EQ(Index(on4), 3);
}

// Deleting the object at every position and undoing it gives the same
// records as before.
TEST_F(ModelContacts, DeleteAndUndoOfASurfaceObjectIsLossless) {
  Contact(ckZSphere, "on2", fdPolyGO, 2);
  Contact(ckZPoints, "on4", fdPolyGO, 4);
  Contact(ckZCircle, "on0", fdPolyGO, 0);
  Contact(ckZCircle, "also2", fdPolyGO, 2);
  Contact(ckZSphere, "formula", fdExpression);
  const std::string before = Records();
  ASSERT_NE(before.find("polygoindex=4;"), std::string::npos);
  for (int pos = 0; pos < 5; ++pos) {
    TModelGraphicObject* gone = Model.GOList[pos];
    auto* item = new TModifyItem(meDelete, gone, nullptr);
    Model.UndoList->Add(item);
    Model.ExtractUndoElement(gone);
    ASSERT_EQ(Model.GOList.Count(), 4);
    EXPECT_NE(Records(), before) << pos;
    UndoModifyItem(*item, Model);
    EXPECT_EQ(Records(), before) << pos;
    RedoModifyItem(*item, Model);
    UndoModifyItem(*item, Model);
    EXPECT_EQ(Records(), before) << pos;
  }
}

TEST_F(ModelContacts, TheCodesOfSurfaceContactsAreNotTakenForPictureReferences) {
  TContFrc* c = Contact(ckZSphere, "on1", fdPolyGO, 1);
  std::vector<int64_t> codes;
  Model.GOConnectionHandles(Model.GOList[1], codes);
  ASSERT_EQ(codes.size(), 1u);
  EXPECT_TRUE(IsContactGOCode(codes[0]));
  EXPECT_FALSE(IsContactGOCode(GOConnectionCode(c->Handle())));
  EXPECT_FALSE(IsContactGOCode(GOConnectionCode(c->Handle(), GOContactSurface)));
  EXPECT_FALSE(IsContactGOCode(GOConnectionCode(c->Handle(), 5)));
}

// The nearest point of a straight curve in body 2's axes: the foot of the
// perpendicular from the contact point carried over from body 1.
TEST_F(ModelContacts, ThePointFindsItsFootOnTheCurve) {
  TZQCurve* rail = Rail("Rail");
  TContFrc* c = Contact(ckPointCurve, "follower");
  auto* p = dynamic_cast<TContPointCurve*>(c->CFrcData());
  p->Curve = rail;
  p->SetPoint(1, "2");
  p->SetPoint(2, "0.5");
  p->SetPoint(3, "0.1");
  A->Position = numerics::TVector3(1, 0, 0);  // body 1 shifted along x
  numerics::TVector3 foot(0.0);
  double distance = 0;
  ASSERT_TRUE(p->GetCurvePointAndDistance(foot, distance));
  EXPECT_NEAR((foot - numerics::TVector3(3, 0, 0)).abs(), 0, 1e-6);
  EXPECT_NEAR(distance, std::sqrt(0.5 * 0.5 + 0.1 * 0.1), 1e-6);
  EXPECT_NEAR(p->CurrentP, 3, 1e-6);
  // Without body 2 nothing is searched.
  c->SetBody2(nullptr);
  distance = -1;
  EXPECT_FALSE(p->GetCurvePointAndDistance(foot, distance));
  EXPECT_EQ(distance, -1);
}

TEST_F(ModelContacts, ARecordNamesItsCurveByFullName) {
  Rail("Rail");
  TContFrc* c = Contact(-1, "follower");
  std::string s;
  auto reader = base::TReadUtil::CreateFromString(
      "type=point_curve; reverse=true;\n  pointx=1; pointy=; pointz=;\n  curve=\"Rail\";\n");
  c->ReadClassParameters(*reader, s);
  EXPECT_EQ(reader->Err_Code, 0);
  auto* p = dynamic_cast<TContPointCurve*>(c->CFrcData());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->Curve, Model.CurveList[0]);
  EXPECT_NE(Records().find("\n  pointx=1; pointy=; pointz=;\n  curve=\"Rail\";\n"), std::string::npos) << Records();
  EXPECT_EQ(Joined([&] {
              TStringList l;
              p->Verify(l, "C", p);
              return l;
            }()),
            "");
  // A copy names the same curve.
  TContFrc* d = Contact(-1, "copy");
  d->ElAssign(c, false);
  EXPECT_EQ(dynamic_cast<TContPointCurve*>(d->CFrcData())->Curve, Model.CurveList[0]);
}

// Deleting the curve clears the contacts' references; the undo gives them
// back, and the records are as before.
TEST_F(ModelContacts, DeletingACurveClearsTheContactsAndUndoRestoresThem) {
  TZQCurve* rail = Rail("Rail");
  TZQCurve* other = Rail("Other");
  TContFrc* c = Contact(ckPointCurve, "follower");
  dynamic_cast<TContPointCurve*>(c->CFrcData())->Curve = rail;
  TContFrc* d = Contact(ckPointCurve, "elsewhere");
  dynamic_cast<TContPointCurve*>(d->CFrcData())->Curve = other;
  const std::string before = Records();
  ASSERT_NE(before.find("curve=\"Rail\""), std::string::npos);
  auto* item = new TModifyItem(meDelete, rail, nullptr);
  Model.UndoList->Add(item);
  Model.ExtractUndoElement(rail);
  EXPECT_EQ(Model.CurveList.Count(), 1);
  EXPECT_EQ(dynamic_cast<TContPointCurve*>(c->CFrcData())->Curve, nullptr);
  EXPECT_EQ(dynamic_cast<TContPointCurve*>(d->CFrcData())->Curve, other);
  EXPECT_EQ(Records().find("curve=\"Rail\""), std::string::npos);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(Records(), before);
  RedoModifyItem(*item, Model);
  EXPECT_EQ(dynamic_cast<TContPointCurve*>(c->CFrcData())->Curve, nullptr);
  UndoModifyItem(*item, Model);
  EXPECT_EQ(Records(), before);
  // Deleting for good: the contact forgets the freed curve.
  Model.CurveList.Remove(other);
  EXPECT_EQ(dynamic_cast<TContPointCurve*>(d->CFrcData())->Curve, nullptr);
}

// A model directory "terrain" in a folder of its own, the active model
// while it lives.
class TActiveTerrainFolder {
 public:
  explicit TActiveTerrainFolder(const std::string& Tag)
      : fDir(fs::temp_directory_path() / (Tag + std::to_string(::getpid()))),
        fOldFolder(base::ActiveModelFolder),
        fOldName(base::ActiveModelName) {
    fs::remove_all(fDir);
    fs::create_directories(fDir / "terrain");
    base::ActiveModelFolder = fDir.string();
    base::ActiveModelName = "terrain";
  }
  ~TActiveTerrainFolder() {
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
    std::error_code ec;
    fs::remove_all(fDir, ec);
  }
  fs::path File() const { return fDir / "terrain" / "zsurface.dat"; }

 private:
  fs::path fDir;
  std::string fOldFolder, fOldName;
};

// zsurface.dat holds the trees of the objects used as polygonal surfaces,
// in contact order, each once; reading hands them back in the same order.
TEST_F(ModelContacts, TheSideFileHoldsEachSurfaceTreeOnceInContactOrder) {
  const TActiveTerrainFolder folder("zq_zsurface_");
  const fs::path file = folder.File();
  auto bytes = [&] {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  // Without polygonal surfaces nothing is written, and an old file stays.
  Contact(ckZSphere, "formula", fdExpression);
  { std::ofstream(file, std::ios::binary) << "old"; }
  Model.SaveRegularZSurfaceToFile();
  EXPECT_EQ(bytes(), "old");
  Model.ReadRegularZSurfaceFromFile();
  for (TModelGraphicObject* g : Model.GOList) EXPECT_EQ(static_cast<TTreeGO*>(g)->Loaded, 0);

  Contact(ckZPoints, "on3", fdPolyGO, 3);
  Contact(ckZSphere, "on1", fdPolyGO, 1);
  Contact(ckZCircle, "again3", fdPolyGO, 3);
  Model.SaveRegularZSurfaceToFile();
  EXPECT_EQ(bytes(), std::string("\x02" "g3" "\x02" "g1"));
  Model.ReadRegularZSurfaceFromFile();
  auto loaded = [&](int i) { return static_cast<TTreeGO*>(Model.GOList[i])->Loaded; };
  EXPECT_EQ(loaded(3), 1);
  EXPECT_EQ(loaded(1), 1);
  EXPECT_EQ(loaded(0) + loaded(2) + loaded(4), 0);

  // A damaged first tree stops the reading: the second keeps what it had.
  { std::ofstream(file, std::ios::binary) << std::string("\x02" "gX" "\x02" "g1"); }
  Model.ReadRegularZSurfaceFromFile();
  EXPECT_EQ(loaded(3), 1);
  EXPECT_EQ(loaded(1), 1);
  // A cut file reads what is whole.
  { std::ofstream(file, std::ios::binary) << std::string("\x02" "g3" "\x02" "g"); }
  Model.ReadRegularZSurfaceFromFile();
  EXPECT_EQ(loaded(3), 2);
  EXPECT_EQ(loaded(1), 1);
  // No file: nothing read, nothing reported.
  fs::remove(file);
  Model.ReadRegularZSurfaceFromFile();
  EXPECT_EQ(loaded(3), 2);
}

// A damaged or cut zsurface.dat: reading stops at the first tree that cannot
// be read, and one warning names the file and that picture, in interactive
// and in unattended runs.
TEST_F(ModelContacts, DamagedSurfaceFileIsWarnedOnceNamingThePicture) {
  const TActiveTerrainFolder folder("zq_zsurface_warn_");
  const fs::path file = folder.File();
  std::vector<std::string> shown;
  const auto oldHandler = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk, false};
  });
  Contact(ckZPoints, "on3", fdPolyGO, 3);
  Contact(ckZSphere, "on1", fdPolyGO, 1);
  const struct {
    const char* Name;
    std::string Bytes;
    bool Batch;
    const char* Named;  // the picture the warning names; empty: none
  } cases[] = {
      {"whole file", std::string("\x02" "g3" "\x02" "g1"), false, ""},
      {"damaged first tree", std::string("\x02" "gX" "\x02" "g1"), false, "g3"},
      {"cut second tree", std::string("\x02" "g3" "\x02" "g"), false, "g1"},
      {"cut second tree, unattended", std::string("\x02" "g3" "\x02" "g"), true, "g1"},
      {"empty file", "", true, "g3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    shown.clear();
    base::BatchMode = c.Batch;
    base::MessageLog = std::make_unique<TStringList>();
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.Bytes;
    Model.ReadRegularZSurfaceFromFile();
    std::vector<std::string> messages = shown;
    for (int i = 0; i < base::MessageLog->Count(); ++i) messages.push_back((*base::MessageLog)[i]);
    if (std::string(c.Named).empty()) {
      EXPECT_TRUE(messages.empty());
      continue;
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(shown.empty(), c.Batch);
    EXPECT_NE(messages[0].find(file.string()), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find("picture \"" + std::string(c.Named) + "\""), std::string::npos) << messages[0];
  }
  platform::SetMessageHandler(oldHandler);
  base::BatchMode = false;
  base::MessageLog.reset();
}

}  // namespace
