// The ANCF body sub-model: its structure, the parameter sets of the six
// kinds (keys, defaults, display names), the "ancfbody" record read and
// written back byte for byte, alone and inside a model, the refused kinds
// and profiles, and the pictures each set draws.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/BadValuePlace.h"
#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/object/EquationsProject.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/ANCFBody.h"
#include "platform/rtl/Numbers.h"

using namespace zq;
using namespace zq::modules::ancf;
using numerics::TVector3;

namespace {

// Every line gets its own newline, the last one included, so the lines "a" and "b" give "a\nb\n".
// The byte-for-byte tests rely on this when they cut the text at a newline or compare its tail.
std::string Joined(const TStringList& List) {
  std::string s;
  for (int i = 0; i < List.Count(); ++i) s += List[i] + "\n";
  return s;
}

// The hooks, the classes and the program mode that the module works through are process-wide, so
// the fixture saves them in SetUp and puts them back in TearDown. A new global changed by SetUp or
// by a test needs the same pair, or it leaks into the tests that run later in the process.
class ANCFBodyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    // The old values have to be taken before the two install calls below; read after them, they
    // could already be the module's own settings, and TearDown would restore nothing.
    fOldClass = model::ANCFBodyClass;
    fOldGOClass = model::GraphicObjectRecordClass;
    fOldAt = graphics::OwnerGraphicObjectAt;
    fOldMode = base::ProgramMode;
    fOldHook = base::ReadErrorHook;
    // The lambda captures this fixture, so it must not outlive it; TearDown puts the former hook
    // back before the object is destroyed. The codes gather in Errors, and a test that wants only
    // its own codes clears the list first.
    base::ReadErrorHook = [this](int32_t Code, const std::string&, bool) { Errors.push_back(Code); };
    graphics::InstallModelGraphicObjects();
    InitANCFBodyUnit();
    Base0.SetName("Base0");
    fOldBase0 = model::Base0Body;
    // The global points into the fixture, which is why TearDown resets it first. The joint of a
    // new ANCF body takes this very object as its first body, and one test compares the address.
    model::Base0Body = &Base0;
    Model.SetName("m");
  }
  void TearDown() override {
    model::Base0Body = fOldBase0;
    base::ReadErrorHook = fOldHook;
    base::ProgramMode = fOldMode;
    graphics::OwnerGraphicObjectAt = fOldAt;
    model::GraphicObjectRecordClass = fOldGOClass;
    model::ANCFBodyClass = fOldClass;
  }

  // The element gets Model as its parent and also enters SubsList; being in that list is what lets
  // calls on the whole model, such as saving or renaming identifiers, reach it. The name is not
  // checked for duplicates here.
  model::TSubsystem* NewElement(const std::string& Name) {
    auto* s = new model::TSubsystem(&Model);
    s->SetName(Name);
    Model.SubsList.Add(s);
    return s;
  }
  // Reads a record body into the element; the reader's error code.
  int Read(model::TSubsystem* S, const std::string& Text) {
    // The closing "with end;" is added here, so callers pass the record without it. A complete
    // ANCF record still has to bring its own "with localend;", which closes the inner part.
    auto reader = base::TReadUtil::CreateFromString(Text + "with end;\n");
    std::string cmd;
    S->ReadClassParameters(*reader, cmd);
    return reader->Err_Code;
  }
  static std::string Saved(model::TBasicElement* E) {
    TStringList lines;
    E->Save(lines);
    return Joined(lines);
  }
  // The result is null both when the element has no sub-model and when the sub-model is of another
  // class, so a test that reads a record asserts on it or relies on a successful read before using
  // it.
  static TANCFBody* Body(model::TSubsystem* S) { return dynamic_cast<TANCFBody*>(S->SubSystem()); }

  // Members are destroyed in reverse order, so Base0, declared before Model, is still there while
  // Model and the joints that refer to Base0 go away. Keep this order.
  model::TBody Base0;
  model::TZQMBSObject Model;
  std::vector<int32_t> Errors;

 private:
  const base::TReadWriteElementClass* fOldClass = nullptr;
  const base::TReadWriteElementClass* fOldGOClass = nullptr;
  decltype(graphics::OwnerGraphicObjectAt) fOldAt;
  int fOldMode = 0;
  base::TReadErrorProc fOldHook;
  model::TBody* fOldBase0 = nullptr;
};

TEST_F(ANCFBodyTest, ANewBodyIsAPlateOnAKindTwoJointToBase0WithAShapeAndAReferenceElement) {
  model::TSubsystem* s = NewElement("flex");
  s->SetSubsType(model::ssANCFBody);
  TANCFBody* b = Body(s);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->fOwnerSubsystem, s);
  EXPECT_EQ(b->ANCFBodyType(), ancfPlate);
  ASSERT_EQ(b->BodyList.Count(), 1);
  EXPECT_EQ(b->BodyList[0]->Name(), "ANCFBody");
  EXPECT_EQ(b->BodyList[0]->GOIndex(), 0);
  ASSERT_EQ(b->JointList.Count(), 1);
  EXPECT_EQ(b->JointList[0]->ElementType(), 2);
  // The joint runs from the ground body to the flexible one. Both ends are compared by address,
  // since a body with an equal name would not prove that the joint is tied to the right object.
  EXPECT_EQ(b->JointList[0]->Body1(), &Base0);
  EXPECT_EQ(b->JointList[0]->Body2(), b->BodyList[0]);
  auto* go = dynamic_cast<graphics::TGraphicObject*>(b->GOList.GetItem(0));
  ASSERT_NE(go, nullptr);
  ASSERT_EQ(go->GECount(), 2);
  EXPECT_EQ(go->GetGE(1)->GrElementType(), graphics::TGrElementKind::GO);
  ASSERT_NE(b->ANCFBodyParam(), nullptr);
  EXPECT_EQ(b->ANCFBodyParam()->ANCFParent, b);
  EXPECT_EQ(b->ANCFBodyParam()->GetGE(), go->GetGE(0));
  EXPECT_EQ(b->ANCFBodyParam()->GetGEGO(), go->GetGE(1));
  // The parameter set has b as its ANCFParent, yet its element owner, and that of its list, is the
  // outer model rather than b.
  EXPECT_EQ(b->ANCFBodyParam()->ElOwner(), &Model);
  EXPECT_EQ(b->ANCFBodyParam()->ParameterList->ElOwner(), &Model);
}

// Each kind's keys (lower-case member names), defaults and display names,
// as the parameter tables give them.
struct TKindTable {
  TANCFBodyType Kind;
  const char* Word;
  std::vector<std::string> Keys, Defaults, Names;
};

TEST_F(ANCFBodyTest, EachKindStartsWithTheDefaultsOfItsTable) {
  const std::string th = base::LocalisedStrings(4002);
  // An empty string here would let the expected and the shown names agree without any name being
  // there, so the lookup is checked before the table is built from it.
  ASSERT_FALSE(th.empty());
  const std::string len = base::LocalisedStrings(2252);
  const std::vector<TKindTable> table = {
      {ancfPlate, "plate", {"appa", "appb", "apph", "appnx", "appny"}, {"1", "1", "0.01", "2", "2"}, {"A", "B", th, "Nx", "Ny"}},
      {ancfTriPlate, "tri_plate",
       {"atppx1", "atppy1", "atppz1", "atppx2", "atppy2", "atppz2", "atppx3", "atppy3", "atppz3", "atppth1", "atppth2",
        "atppth3", "atppn"},
       {"0", "0", "0", "0.5", "0", "0", "0", "0.5", "0", "0.005", "0.005", "0.005", "1"},
       {"x1", "y1", "z1", "x2", "y2", "z2", "x3", "y3", "z3", th + " 1", th + " 2", th + " 3", "N"}},
      {ancfCone, "cone", {"aapri", "aapro", "aapl", "aaph", "aapphi0", "aapphi1", "aapnr", "aapnphi"},
       {"0.5", "0.5", "1", "0.01", "0", "360", "3", "18"}, {"R1", "R2", len, th, "Phi0", "Phi1", "Nr", "Nphi"}},
      {ancfTorus, "torus",
       {"atprphi", "atpralpha", "atph", "atpphi0", "atpphi1", "atpalpha0", "atpalpha1", "atpnphi", "atpnalpha"},
       {"0.1", "0.4", "0.01", "0", "360", "0", "360", "20", "40"},
       {"RPhi", "RAlpha", th, "Phi0", "Phi1", "Alpha0", "Alpha1", "NPhi", "NAlpha"}},
      {ancfSR, "sr", {"asrph", "asrpalpha0", "asrpalpha1", "asrpnp", "asrpnalpha"}, {"0.01", "0", "360", "10", "40"},
       {th, "Alpha0", "Alpha1", "Np", "NAlpha"}},
      {ancfTire, "tire", {"atireph", "atirepnp", "atirepnalpha", "atirepm", "atirepix", "atirepiy"},
       {"0.01", "10", "40", "20", "1", "1"}, {th, "Np", "NAlpha", "m", "Ix", "Iy"}},
  };
  for (const TKindTable& row : table) {
    model::TSubsystem* s = NewElement(row.Word);
    s->SetSubsType(model::ssANCFBody);
    TANCFBody* b = Body(s);
    // A change of kind starts the new set from its defaults, even after
    // the previous set was edited.
    b->ANCFBodyParam()->ParameterList->SetParameterEx(0, "77");
    // A new body is already a plate, so the plate row goes to the torus and back to make a real
    // change of kind that drops the edited "77". For the other rows this line makes the change,
    // and the next one sets the same kind again, after which the defaults must still stand.
    b->SetANCFBodyType(row.Kind == ancfPlate ? ancfTorus : row.Kind);
    b->SetANCFBodyType(row.Kind);
    model::TParameterList& list = *b->ANCFBodyParam()->ParameterList;
    // This has to be fatal: the loop below indexes the list by the size of the row, and a shorter
    // list would be read past its end.
    ASSERT_EQ(list.NParameter(), int32_t(row.Keys.size())) << row.Word;
    for (size_t i = 0; i < row.Keys.size(); ++i) {
      EXPECT_EQ(list.GetParameterIdent(int32_t(i)), row.Keys[i]) << row.Word;
      EXPECT_EQ(list.GetParameter(int32_t(i)), row.Defaults[i]) << row.Word << " " << row.Keys[i];
      EXPECT_EQ(list.GetParameterName(int32_t(i)), row.Names[i]) << row.Word << " " << row.Keys[i];
    }
  }
}

TEST_F(ANCFBodyTest, TheColoursAndTheTireDefaults) {
  model::TSubsystem* s = NewElement("t");
  s->SetSubsType(model::ssANCFBody);
  TANCFBody* b = Body(s);
  EXPECT_EQ(b->ANCFBodyParam()->dColor, 12632256u);
  EXPECT_EQ(b->ANCFBodyParam()->sColor, 8421504u);
  b->SetANCFBodyType(ancfTire);
  auto* tire = dynamic_cast<TANCFTireParam*>(b->ANCFBodyParam());
  ASSERT_NE(tire, nullptr);
  // The value -1 stands for no graphic object, which is why the saved text at the end of this test
  // has no "go=" line. Index 0 is a real index and is used as one in the model round trip.
  EXPECT_EQ(tire->GOIndex, -1);
  EXPECT_EQ(tire->dColor, 0u);
  EXPECT_EQ(tire->sColor, 8421504u);
  EXPECT_EQ(tire->GetAlpha0(), 0.0);
  // The tire has no angle keys in its table, so its range is the full turn, given in radians
  // although the angle keys of the other kinds hold degrees.
  EXPECT_EQ(tire->GetAlpha1(), 6.283185307179586);
  // Node counts are element counts plus one: the defaults of 10 and 40 elements give 11 and 41
  // nodes.
  EXPECT_EQ(tire->GetProfileNodeCount(), 11);
  EXPECT_EQ(tire->GetAngleNodeCount(), 41);
  // The default profile: a line node, then two spline nodes.
  ASSERT_EQ(tire->Profile().Count(), 3);
  EXPECT_EQ(std::string(tire->Profile()[0]->ClassType()->Name), "TLine");
  EXPECT_EQ(std::string(tire->Profile()[1]->ClassType()->Name), "TSpline2");
  EXPECT_EQ(std::string(tire->Profile()[2]->ClassType()->Name), "TSpline2");
  // Without "go" no line is written.
  EXPECT_EQ(Saved(tire).find("go="), std::string::npos);
}

// The element counts of every kind, read from a file: at its bound a count
// reads; past it (or not finite) it is refused with the file, the line, the
// key and the bound before a mesh of that size is made, and the count keeps
// its former value. A count written as an expression is checked when the
// model is verified.
TEST_F(ANCFBodyTest, ElementCountsPastTheirBoundAreRefusedWithTheirPlace) {
  struct TCount {
    const char* Kind;
    const char* Key;
    int32_t Index;
    int32_t Bound;
  };
  // Key is the word written in the file and Index the place of the same count in the parameter
  // list; the two must name the same parameter, or the check of the kept value looks at the wrong
  // one. The triangular plate has the lower bound of 100.
  const TCount counts[] = {
      {"plate", "appnx", TANCFPlateParam::appNX, 1000},       {"plate", "appny", TANCFPlateParam::appNY, 1000},
      {"tri_plate", "atppn", TANCFTriPlateParam::atppN, 100}, {"cone", "aapnr", TANCFAnnulusParam::aapNr, 1000},
      {"cone", "aapnphi", TANCFAnnulusParam::aapNphi, 1000},  {"torus", "atpnphi", TANCFTorusParam::atpNPhi, 1000},
      {"torus", "atpnalpha", TANCFTorusParam::atpNAlpha, 1000}, {"sr", "asrpnp", TANCFSRParam::asrpNp, 1000},
      {"sr", "asrpnalpha", TANCFSRParam::asrpNAlpha, 1000},   {"tire", "atirepnp", TANCFTireParam::atirepNp, 1000},
      {"tire", "atirepnalpha", TANCFTireParam::atirepNAlpha, 1000},
  };
  const std::string file = (std::filesystem::temp_directory_path() / "zq-ancf-counts.dat").string();
  int n = 0;
  for (const TCount& c : counts) {
    const std::string bound = std::to_string(c.Bound);
    struct TValue {
      std::string Text;
      bool Reads;
    };
    // The cases sit on both sides of the bound: the bound itself and zero read, while bound plus
    // one is refused, as are the largest 32-bit integer and two values far beyond any integer
    // count.
    for (const TValue& v : {TValue{bound, true}, TValue{"0", true}, TValue{std::to_string(c.Bound + 1), false},
                            TValue{"1000000", false}, TValue{"2147483647", false}, TValue{"1e30", false},
                            TValue{"1E+308", false}}) {
      SCOPED_TRACE(std::string(c.Kind) + " " + c.Key + "=" + v.Text);
      model::TSubsystem* s = NewElement("body" + std::to_string(++n));
      {
        // Binary mode keeps the newlines as written on every platform. The inner block closes the
        // stream, and so flushes the file, before the reader opens it.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << " type=ancfbody;\n  ancftype=" << c.Kind << ";\n  " << c.Key << "=7;\n  " << c.Key << "=" << v.Text
            << ";\n  with localend;\nwith end;\n";
      }
      // The place of the bad value is a global, so it is emptied before the read to drop what an
      // earlier case left, then copied and emptied again to leave nothing for later tests.
      base::FirstBadValue = {};
      base::TReadUtil reader(file);
      std::string cmd;
      s->ReadClassParameters(reader, cmd);
      const base::TBadValuePlace bad = base::FirstBadValue;
      base::FirstBadValue = {};
      TANCFBody* b = Body(s);
      ASSERT_NE(b, nullptr);
      const std::string kept = b->ANCFBodyParam()->ParameterList->GetParameter(c.Index);
      if (v.Reads) {
        EXPECT_EQ(reader.Err_Code, 0);
        EXPECT_EQ(bad.Line, 0);
        EXPECT_EQ(kept, v.Text);
        continue;
      }
      EXPECT_EQ(reader.Err_Code, base::rcBadValue);
      EXPECT_EQ(bad.File, file);
      EXPECT_EQ(bad.Line, 4);
      EXPECT_EQ(bad.Key, c.Key);
      EXPECT_NE(bad.Why.find(v.Text + " "), std::string::npos) << bad.Why;
      // The blanks around the number make it match as a whole word: with a bound of 1000, the text
      // " 1000000 " of a refused value does not count as the bound.
      EXPECT_NE(bad.Why.find(" " + bound + " "), std::string::npos) << bad.Why;
      EXPECT_EQ(kept, "7");
    }
  }
  std::filesystem::remove(file);

  // Expressions: within the bound the model verifies clean; past it, or
  // when they give no number, the body is an error of the model naming the
  // key.
  struct TExpression {
    const char* Text;
    const char* Error;  // null: none
  };
  // 500*2 is exactly the bound of 1000 and gives no finding, while 2*500+1 gives 1001 and must be
  // reported with that value. The last two read as text but yield no finite number, so their
  // message names the failure instead of a value.
  for (const TExpression& e : {TExpression{"500*2", nullptr}, TExpression{"2*500+1", "1001"},
                               TExpression{"2*1000000", "2000000"}, TExpression{"inf", "cannot be evaluated"},
                               TExpression{"nosuchname*2", "cannot be evaluated"}}) {
    SCOPED_TRACE(e.Text);
    model::TSubsystem* s = NewElement("expr" + std::to_string(++n));
    // The read must succeed even for the bad expressions: only a plain number is checked against
    // the bound at this point, and an expression waits for Verify.
    ASSERT_EQ(Read(s, std::string(" type=ancfbody;\n  ancftype=plate;\n  appny=") + e.Text + ";\n  with localend;\n"), 0);
    TStringList findings;
    // The second argument comes back as the start of each finding, so "Strip" here gives "Strip -
    // key appny: " below.
    Body(s)->Verify(findings, "Strip", nullptr);
    if (!e.Error) {
      EXPECT_EQ(findings.Count(), 0);
      continue;
    }
    ASSERT_EQ(findings.Count(), 1);
    EXPECT_NE(findings[0].find("Strip - key appny: "), std::string::npos) << findings[0];
    EXPECT_NE(findings[0].find(e.Error), std::string::npos) << findings[0];
  }
}

TEST_F(ANCFBodyTest, CountsRoundHalvesToEven) {
  // Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -1.5 gives -2. NaN and 1e30 have
  // no 32-bit value, and converting them directly would be undefined in C++, so the function must
  // return 0 for them.
  const std::pair<double, int32_t> cases[] = {{2.5, 2}, {3.5, 4}, {2.4999, 2}, {-1.5, -2}, {7, 7}, {NAN, 0}, {1e30, 0}};
  for (auto [v, n] : cases) EXPECT_EQ(RoundCount(v), n) << v;
}

// ---------------------------------------------------------------- records

// One record of each kind with non-default values (and a profile and a
// picture for the shell of revolution and the tire).
const std::vector<std::pair<const char*, std::string>> kRecords = {
    {"plate", "  appa=2*w;\n  appnx=5;\n"},
    {"tri_plate", "  atppx2=1.5;\n  atppth3=0.02;\n  atppn=4;\n"},
    {"cone", "  aapri=0.25;\n  aapro=0.75;\n  aapphi1=180;\n"},
    {"torus",
     "  atprphi=0.11;\n  atpralpha=0.41;\n  atph=0.012;\n  atpphi0=1;\n  atpphi1=359;\n  atpalpha0=2;\n"
     "  atpalpha1=358;\n  atpnphi=21;\n  atpnalpha=41;\n"},
    {"sr", "  asrpnp=12;\n  profile={\n    0 0\n    L 1 1\n    S2 2 0\n  };\n"},
    {"tire", "  go=3;\n  atirepm=35;\n"},
};

TEST_F(ANCFBodyTest, EveryKindReadsAndWritesBackByteForByte) {
  for (const auto& [word, keys] : kRecords) {
    model::TSubsystem* s = NewElement(std::string("first_") + word);
    // The hook has been collecting since SetUp, so the list is emptied to make the check below
    // speak for this record alone.
    Errors.clear();
    ASSERT_EQ(Read(s, std::string(" type=ancfbody; ident=body;\n  ancftype=") + word + ";\n" + keys + "  with localend;\n"), 0)
        << word;
    EXPECT_TRUE(Errors.empty()) << word;
    TANCFBody* b = Body(s);
    ASSERT_NE(b, nullptr) << word;
    EXPECT_EQ(ANCFBodyTypeWords[b->ANCFBodyType()], std::string(word));
    const std::string text = Saved(s);
    EXPECT_NE(text.find(std::string("  ancftype=") + word + ";\n"), std::string::npos) << text;
    // The last 17 characters are the closing line with its two leading blanks and its newline. The
    // saved element therefore ends without "with end;", and Read can add that line when the text
    // is read again.
    EXPECT_EQ(text.substr(text.size() - 17), "  with localend;\n");

    // The record after its header line, read into a fresh element.
    // Into another model: identifiers are unique within one model.
    model::TZQMBSObject other;
    other.SetName("m");
    auto* copy = new model::TSubsystem(&other);
    copy->SetName(s->Name());
    other.SubsList.Add(copy);
    const std::string header = " type=ancfbody;\n";
    // The first saved line is cut off up to and including its newline and replaced by the bare
    // header, since Read expects the text that follows the opening of the record.
    ASSERT_EQ(Read(copy, header + text.substr(text.find('\n') + 1)), 0) << text;
    // The element's own number differs by position: compare from the
    // second line on.
    const std::string copied = Saved(copy);
    EXPECT_EQ(copied.substr(copied.find('\n')), text.substr(text.find('\n'))) << word;
  }
}

TEST_F(ANCFBodyTest, TheTorusKeepsAllNineExpressions) {
  model::TSubsystem* s = NewElement("torus");
  // The record is picked by position: entry 3 of kRecords is the torus, so inserting a record
  // before it breaks this test. Its nine values differ from each other and from the defaults, so a
  // swapped or dropped key shows up.
  ASSERT_EQ(Read(s, std::string(" type=ancfbody; ancftype=torus;\n") + kRecords[3].second + "  with localend;\n"), 0);
  model::TParameterList& list = *Body(s)->ANCFBodyParam()->ParameterList;
  const char* expected[] = {"0.11", "0.41", "0.012", "1", "359", "2", "358", "21", "41"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(list.GetParameter(i), expected[i]) << i;
}

TEST_F(ANCFBodyTest, AModelHoldingAnANCFBodyReadsAndWritesBackByteForByte) {
  model::TSubsystem* s = NewElement("flex");
  s->SetSubsType(model::ssANCFBody);
  Body(s)->SetANCFBodyType(ancfCone);
  Body(s)->ANCFBodyParam()->ParameterList->SetParameterEx(TANCFAnnulusParam::aapNphi, "24");
  s->SetSubsPosition(1, 1, "0.5");
  s->SetSubsIdentifier("flex");
  model::TSubsystem* t = NewElement("tire");
  t->SetSubsType(model::ssANCFBody);
  Body(t)->SetANCFBodyType(ancfTire);
  static_cast<TANCFTireParam*>(Body(t)->ANCFBodyParam())->GOIndex = 0;
  t->SetSubsIdentifier("tire");
  // A body of the model's own is added beside the two ANCF bodies, each of which holds a body in
  // its own list; the count compared further down would differ if those were read into the outer
  // list.
  Model.AddBody("Wheel");
  const std::string text = Model.SaveToString();
  ASSERT_NE(text.find("type=ancfbody"), std::string::npos);
  model::TZQMBSObject back;
  ASSERT_TRUE(back.ReadFromString(text)) << text;
  ASSERT_EQ(back.SubsList.Count(), 2);
  auto* cone = dynamic_cast<TANCFBody*>(back.SubsList[0]->SubSystem());
  ASSERT_NE(cone, nullptr);
  EXPECT_EQ(cone->ANCFBodyType(), ancfCone);
  EXPECT_EQ(cone->ANCFBodyParam()->ParameterList->GetParameter(TANCFAnnulusParam::aapNphi), "24");
  EXPECT_EQ(back.SubsList[0]->GetSubsPosition(1, 1), "0.5");
  // The model's own bodies are not mixed with those of the ANCF bodies.
  ASSERT_EQ(back.BodyList.Count(), Model.BodyList.Count());
  // Saving what was read has to repeat the text exactly, which also covers everything that the
  // single checks above do not name.
  EXPECT_EQ(back.SaveToString(), text);
}

TEST_F(ANCFBodyTest, BadKindsAndProfilesAreRefused) {
  // An unknown word, or a known one in another case: code 3.
  for (const char* word : {"sphere", "Plate", "TORUS", ""}) {
    model::TSubsystem* s = NewElement("bad");
    // The texts stop right after the bad word because the kind decides which keys may follow, so
    // the refusal has to come at the word itself.
    EXPECT_EQ(Read(s, std::string(" type=ancfbody; ancftype=") + word + ";\n"), 3) << word;
  }
  // A profile that cannot be read: code 13, the key counts as read and the
  // profile stays the default.
  model::TSubsystem* s = NewElement("sr");
  EXPECT_EQ(Read(s, " type=ancfbody; ancftype=sr;\n  profile={ this is no curve };\n  asrpnp=7;\n  with localend;\n"),
            13);
  auto* sr = dynamic_cast<TANCFSRParam*>(Body(s)->ANCFBodyParam());
  ASSERT_NE(sr, nullptr);
  EXPECT_EQ(sr->Profile().Count(), 3);
  // An unknown key of the set is refused.
  model::TSubsystem* u = NewElement("u");
  // The key aapri exists, but in the cone's set; with a plate chosen it is as unknown as a
  // misspelt one.
  EXPECT_EQ(Read(u, " type=ancfbody; ancftype=plate;\n  aapri=1;\n"), 3);
}

TEST_F(ANCFBodyTest, WithoutTheModuleTheRecordIsRefused) {
  // SetUp has installed the class, so it is taken away again here; TearDown restores the value
  // from before the test. The element must be left without a sub-model.
  model::ANCFBodyClass = nullptr;
  model::TSubsystem* s = NewElement("f");
  EXPECT_NE(Read(s, " type=ancfbody; ancftype=plate;\n"), 0);
  EXPECT_EQ(s->SubSystem(), nullptr);
}

TEST_F(ANCFBodyTest, AssigningAnElementCopiesKindAndParameters) {
  model::TSubsystem* s = NewElement("a");
  s->SetSubsType(model::ssANCFBody);
  Body(s)->SetANCFBodyType(ancfTorus);
  Body(s)->ANCFBodyParam()->ParameterList->SetParameterEx(0, "0.3");
  model::TSubsystem* t = NewElement("b");
  t->ElAssignBase(s, false);
  ASSERT_NE(Body(t), nullptr);
  EXPECT_EQ(Body(t)->ANCFBodyType(), ancfTorus);
  EXPECT_EQ(Body(t)->ANCFBodyParam()->ParameterList->GetParameter(0), "0.3");
  // A new ANCF body already comes with one body and one graphic object, so a copy that appended to
  // the lists instead of replacing their contents would show 2 here.
  EXPECT_EQ(Body(t)->BodyList.Count(), 1);
  EXPECT_EQ(Body(t)->GOList.Count(), 1);
}

TEST_F(ANCFBodyTest, RenamesOfIdentifiersReachTheParameters) {
  model::TSubsystem* s = NewElement("a");
  ASSERT_EQ(Read(s, " type=ancfbody; ancftype=plate;\n  appa=2*w;\n  appb=w+ww;\n  with localend;\n"), 0);
  // The element's scan visits the parameters: a rename of the element, or
  // of the whole model, reaches them.
  std::string protocol;
  // The two replacements are the w in "2*w" and the first w in "w+ww". Only whole identifiers
  // count, so ww stays as it is until the model-wide rename below changes it.
  EXPECT_EQ(s->ReplaceIdentifiers("w", "width", protocol), 2);
  model::TParameterList& list = *Body(s)->ANCFBodyParam()->ParameterList;
  EXPECT_EQ(list.GetParameter(TANCFPlateParam::appA), "2*width");
  EXPECT_EQ(list.GetParameter(TANCFPlateParam::appB), "width+ww");
  EXPECT_EQ(Model.ReplaceIdentifiers("ww", "v", protocol), 1);
  EXPECT_EQ(list.GetParameter(TANCFPlateParam::appB), "width+v");
}

// ---------------------------------------------------------------- pictures

class ANCFPictureTest : public ANCFBodyTest {
 protected:
  void SetUp() override {
    // The base must run first because it saves the program mode that the inherited TearDown
    // restores. Setting the mode before it would save 1 as the old value and leave it on for later
    // tests.
    ANCFBodyTest::SetUp();
    base::ProgramMode = 1;
  }
  TANCFBody* Make(TANCFBodyType Kind, const std::vector<std::pair<int32_t, std::string>>& Values) {
    model::TSubsystem* s = NewElement("p");
    s->SetSubsType(model::ssANCFBody);
    TANCFBody* b = Body(s);
    // The kind comes before the values, since a change of kind starts the set from its defaults
    // and would discard them. The Refresh after the loop brings the picture up to date with the
    // edited values.
    b->SetANCFBodyType(Kind);
    for (auto& [i, v] : Values) b->ANCFBodyParam()->ParameterList->SetParameterEx(i, v);
    b->ANCFBodyParam()->Refresh();
    return b;
  }
  static std::vector<TVector3> Vertices(TANCFBody* B) {
    std::vector<TVector3> v;
    graphics::TGraphicElement* e = B->ANCFBodyParam()->GetGE();
    // An element that has no computed data gives an empty list, so the size checks in the tests
    // fail plainly instead of a null pointer being followed. Vertices are numbered from 1.
    if (!e->datelem) return v;
    for (int i = 1; i <= e->datelem->VertexCount(); ++i) v.push_back(e->GetVertex(i));
    return v;
  }
};

TEST_F(ANCFPictureTest, APlateOfTwoByTwoElementsIsAThreeByThreeGridOverItsSides) {
  TANCFBody* b = Make(ancfPlate, {{TANCFPlateParam::appA, "3"}, {TANCFPlateParam::appB, "2"}});
  graphics::TGraphicElement* e = b->ANCFBodyParam()->GetGE();
  ASSERT_EQ(e->GrElementType(), graphics::TGrElementKind::PARAMETRICAL);
  // The default of 2 elements each way gives 3 grid lines each way, hence the 9 points.
  const auto& r = std::get<graphics::IParRec>(e->inpelem);
  EXPECT_EQ(r.np1, 3);
  EXPECT_EQ(r.np2, 3);
  const std::vector<TVector3> v = Vertices(b);
  ASSERT_EQ(v.size(), 9u);
  double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
  for (const TVector3& p : v) {
    xmin = std::min(xmin, p[1]);
    xmax = std::max(xmax, p[1]);
    ymin = std::min(ymin, p[2]);
    ymax = std::max(ymax, p[2]);
    EXPECT_NEAR(p[3], 0, 1e-12);
    // Every point lies on the grid lines -A/2, 0, A/2 and -B/2, 0, B/2.
    EXPECT_NEAR(std::fmod(std::fabs(p[1]) + 1e-13, 1.5), 0, 1e-12);
    // The remainder is taken after adding 1e-13 because a coordinate a rounding error below 1
    // would otherwise leave a remainder near 1 instead of near 0.
    EXPECT_NEAR(std::fmod(std::fabs(p[2]) + 1e-13, 1.0), 0, 1e-12);
  }
  EXPECT_NEAR(xmin, -1.5, 1e-12);
  EXPECT_NEAR(xmax, 1.5, 1e-12);
  EXPECT_NEAR(ymin, -1, 1e-12);
  EXPECT_NEAR(ymax, 1, 1e-12);
  // The colours of the set.
  EXPECT_EQ(e->Material.Diffuse, graphics::ColorToGLColor(12632256));
  EXPECT_EQ(e->Material.Specular, graphics::ColorToGLColor(8421504));
}

TEST_F(ANCFPictureTest, ConePointsLieOnTheConeAndTorusPointsOnTheTorus) {
  // Cone: r(z) = R1 + (R2 - R1) z / L, for widening and narrowing cones.
  for (auto [r1, r2] : {std::pair{0.25, 0.75}, std::pair{0.8, 0.3}}) {
    TANCFBody* b = Make(ancfCone, {{TANCFAnnulusParam::aapRi, FloatToStr(r1)},
                                   {TANCFAnnulusParam::aapRo, FloatToStr(r2)},
                                   {TANCFAnnulusParam::aapL, "2"},
                                   {TANCFAnnulusParam::aapPhi0, "30"},
                                   {TANCFAnnulusParam::aapPhi1, "270"}});
    const std::vector<TVector3> v = Vertices(b);
    // The defaults of 3 elements along the axis and 18 around give 4 rows of 19 points.
    ASSERT_EQ(v.size(), size_t(4 * 19)) << r1;
    for (const TVector3& p : v) {
      const double z = p[3];
      EXPECT_GE(z, -1e-12);
      EXPECT_LE(z, 2 + 1e-12);
      EXPECT_NEAR(std::hypot(p[1], p[2]), r1 + (r2 - r1) * z / 2, 1e-12);
      double phi = std::atan2(p[2], p[1]);
      // atan2 returns angles from -pi to pi, so a point at 270 degrees comes out as -90; adding a
      // full turn brings it into the range of Phi0 to Phi1.
      if (phi < 0) phi += 2 * M_PI;
      EXPECT_GE(phi, 30 * M_PI / 180 - 1e-9);
      EXPECT_LE(phi, 270 * M_PI / 180 + 1e-9);
    }
  }
  // Torus: the distance from the centre circle of radius RAlpha in the xz
  // plane is RPhi.
  TANCFBody* t = Make(ancfTorus, {{TANCFTorusParam::atpNPhi, "8"}, {TANCFTorusParam::atpNAlpha, "12"}});
  const std::vector<TVector3> v = Vertices(t);
  // With 8 by 12 elements there are 9 by 13 points even though both angles run a full turn: the
  // first and last lines coincide and are not merged.
  ASSERT_EQ(v.size(), size_t(9 * 13));
  for (const TVector3& p : v) {
    const double rho = std::hypot(p[1], p[3]);
    // The torus turns about the y axis, so the distance from that axis uses x and z. The values
    // 0.4 and 0.1 are the default radii, which Make leaves alone here.
    EXPECT_NEAR(std::hypot(rho - 0.4, p[2]), 0.1, 1e-12);
  }
}

TEST_F(ANCFPictureTest, TheTriangularPlateNumbersItsNodesAndFacesRowByRow) {
  TANCFBody* b = Make(ancfTriPlate, {{TANCFTriPlateParam::atppN, "2"}});
  graphics::TGraphicElement* e = b->ANCFBodyParam()->GetGE();
  ASSERT_EQ(e->GrElementType(), graphics::TGrElementKind::POLYGON);
  const auto& poly = std::get<graphics::IPolyRec>(e->inpelem);
  ASSERT_EQ(poly.PointList.size(), 6u);
  // With N = 2 there are (N+1)(N+2)/2 = 6 nodes in rows 1 2 3, 4 5 and 6, and N*N = 4 faces.
  // Indices start at 1, and each face runs counter-clockwise seen from +z, so a changed order
  // would turn a face over.
  const std::vector<std::vector<int32_t>> faces = {{2, 4, 1}, {2, 5, 4}, {3, 5, 2}, {5, 6, 4}};
  ASSERT_EQ(poly.FaceList.size(), faces.size());
  for (size_t f = 0; f < faces.size(); ++f) {
    EXPECT_EQ(poly.FaceList[f].Indices, faces[f]) << f;
    EXPECT_EQ(poly.FaceList[f].Side, 1);
  }
  // Node (p, q) lies at P1 p/N + P2 q/N + P3 (1 - p/N - q/N): node 1 is
  // corner 3, node 3 corner 1, node 6 corner 2.
  const std::vector<TVector3> v = Vertices(b);
  ASSERT_EQ(v.size(), 6u);
  const TVector3 expected[6] = {{0, 0.5, 0}, {0, 0.25, 0}, {0, 0, 0}, {0.25, 0.25, 0}, {0.25, 0, 0}, {0.5, 0, 0}};
  for (int i = 0; i < 6; ++i)
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(v[size_t(i)][k], expected[i][k], 1e-12) << i << " " << k;

  TANCFBody* one = Make(ancfTriPlate, {});
  const auto& single = std::get<graphics::IPolyRec>(one->ANCFBodyParam()->GetGE()->inpelem);
  ASSERT_EQ(single.FaceList.size(), 1u);
  EXPECT_EQ(single.FaceList[0].Indices, (std::vector<int32_t>{2, 3, 1}));
}

TEST_F(ANCFPictureTest, AShellOfRevolutionAndATireAreProfiledBodies) {
  TANCFBody* b = Make(ancfSR, {});
  graphics::TGraphicElement* e = b->ANCFBodyParam()->GetGE();
  ASSERT_EQ(e->GrElementType(), graphics::TGrElementKind::PROFILED);
  const auto& p = std::get<graphics::IprfRec>(e->inpelem);
  // Both divisions are one more than the node count: 10 elements give 11 nodes and 12 here, 40
  // give 41 and 42.
  EXPECT_EQ(p.ProfileDiscret, 12);
  EXPECT_EQ(p.AxisDiscret, 42);
  EXPECT_EQ(p.ProfileType, graphics::ptUser2D);
  EXPECT_EQ(p.AxisType, graphics::atParametric);
  EXPECT_EQ(p.ParamAxis[0], "sin(p)");
  EXPECT_EQ(p.ParamAxis[2], "-cos(p)");
  EXPECT_FALSE(p.Lids);
  EXPECT_DOUBLE_EQ(p.ParAxisPmax, 2 * M_PI);
  ASSERT_EQ(p.Plot->Count(), 1);
  EXPECT_EQ(p.Plot->Get(0)->Count(), 3);

  TANCFBody* t = Make(ancfTire, {});
  // GOIndex is set directly, after Make has already refreshed the picture, so a second Refresh is
  // needed before the reference element shows index 2.
  static_cast<TANCFTireParam*>(t->ANCFBodyParam())->GOIndex = 2;
  t->ANCFBodyParam()->Refresh();
  graphics::TGraphicElement* te = t->ANCFBodyParam()->GetGE();
  EXPECT_EQ(te->GrElementType(), graphics::TGrElementKind::PROFILED);
  EXPECT_EQ(std::get<graphics::IGORec>(t->ANCFBodyParam()->GetGEGO()->inpelem).Index, 2);
  EXPECT_EQ(te->Material.Diffuse, graphics::ColorToGLColor(0));
}

TEST_F(ANCFPictureTest, NoPictureOutsideTheModelEditor) {
  // This overrides the mode 1 from SetUp before Make runs its Refresh, so the whole life of the
  // body falls outside the editor.
  base::ProgramMode = 2;
  TANCFBody* b = Make(ancfTorus, {});
  EXPECT_NE(b->ANCFBodyParam()->GetGE()->GrElementType(), graphics::TGrElementKind::PARAMETRICAL);
}

}  // namespace
