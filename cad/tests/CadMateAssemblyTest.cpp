// Mates and the assembly tree as the CAD text gives them.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
#include "cad/data/CadAssembly.h"
#include "model/object/ZQMBSObject.h"

using namespace zq;
using namespace zq::cad;
using numerics::TVector3;

namespace {

// Outcome of one record: the reader's error code, 0 when the record was read to its end, and where
// the reading stopped.
struct TReadResult {
  int32_t Err = 0;
  std::string Rest;  // the statement that ended the record
};

// Reads one record's statements (the "with" line already taken) into E.
TReadResult ReadRecord(base::TReadWriteElement& E, const std::string& Text) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  std::string s;
  E.ReadClassParameters(*reader, s);
  return {reader->Err_Code, s};
}

// The entitydata list is laid out as point and vector of entity 1, point and vector of entity 2,
// then two radii for each entity. Here 1,2,3 and 0,0,1 belong to the cylinder, 4.5,-5,6 and 1,0,0
// to the plane, and 0.25,0.125 and 2,3 are the radii. The comma before the semicolon adds no item.
TEST(CadMate, ReadsTheRecordAsTheExporterWritesIt) {
  model::TZQMBSObject model;
  TMate mate(&model);
  EXPECT_FALSE(mate.Checked);
  EXPECT_EQ(mate.Align, 0);
  EXPECT_FALSE(mate.Reverse);
  const TReadResult r = ReadRecord(mate,
                                   "  name=\"Concentric1\";\n"
                                   "  part1=\"Shaft-1\";\n"
                                   "  part2=\"Housing-2\";\n"
                                   "  matetype=concentric;\n"
                                   "  align=against;\n"
                                   "  distance=-0.5;\n"
                                   "  entitytype1=cylinder;\n"
                                   "  entitytype2=plane;\n"
                                   "  entitydata=1,2,3,0,0,1,4.5,-5,6,1,0,0,0.25,0.125,2,3,;\n"
                                   "with end;\n");
  EXPECT_EQ(r.Err, 0);
  // Reading a record sets this flag; it was false on the new mate above.
  EXPECT_TRUE(mate.Checked);
  EXPECT_EQ(mate.Name, "Concentric1");
  EXPECT_EQ(mate.MateEntity[0].Name, "Shaft-1");
  EXPECT_EQ(mate.MateEntity[1].Name, "Housing-2");
  EXPECT_EQ(mate.MateType, mtConcentric);
  EXPECT_EQ(mate.Align, 2);
  EXPECT_EQ(mate.Value, -0.5);
  EXPECT_EQ(mate.MateEntity[0].EntityType, meCylinder);
  EXPECT_EQ(mate.MateEntity[1].EntityType, mePlane);
  EXPECT_EQ(mate.MateEntity[0].Point, TVector3(1, 2, 3));
  EXPECT_EQ(mate.MateEntity[0].Vector, TVector3(0, 0, 1));
  EXPECT_EQ(mate.MateEntity[1].Point, TVector3(4.5, -5, 6));
  EXPECT_EQ(mate.MateEntity[1].Vector, TVector3(1, 0, 0));
  EXPECT_EQ(mate.MateEntity[0].radius1, 0.25);
  EXPECT_EQ(mate.MateEntity[0].radius2, 0.125);
  EXPECT_EQ(mate.MateEntity[1].radius1, 2);
  EXPECT_EQ(mate.MateEntity[1].radius2, 3);
  EXPECT_EQ(mate.FullName(), "Concentric1 (Shaft-1 -> Housing-2)");
}

// The place of a word in the list is its numeric code: "coincident" gives 0, "concentric" 1,
// "flush" 10. Sorting the list or inserting a word in the middle would break the comparison with
// i.
TEST(CadMate, WordsGiveTheirCodes) {
  const std::vector<std::string> types = {"coincident", "concentric", "perpendicular", "parallel",
                                          "tangent",    "distance",   "angle",         "unknown",
                                          "symmetric",  "camfollower", "flush"};
  model::TZQMBSObject model;
  for (size_t i = 0; i < types.size(); ++i) {
    TMate mate(&model);
    int32_t err = 0;
    EXPECT_TRUE(mate.ReadParameter("matetype", types[i], err));
    EXPECT_EQ(mate.MateType, int32_t(i)) << types[i];
    EXPECT_EQ(err, 0);
  }
  struct TCase {
    std::string Key, Value;
    int32_t Expected;
  };
  // Words compare as written: case counts.
  const std::vector<TCase> cases = {
      {"matetype", "Concentric", mtUnknown}, {"matetype", "gearmate", mtUnknown},
      {"align", "same", 1},                  {"align", "against", 2},
      {"align", "none", 0},                  {"align", "Against", 0},
      {"entitytype1", "point", mePoint},     {"entitytype1", "line", meLine},
      {"entitytype1", "cone", meCone},       {"entitytype1", "sphere", meSphere},
      {"entitytype1", "torus", meUnsupported}};
  for (const TCase& c : cases) {
    // The fields start with values that differ from a new mate's, to show that an unknown word
    // overwrites what was there. With align=Against the 5 becomes 0, and with matetype=Concentric
    // the 3 gives way to mtUnknown.
    TMate mate(&model);
    mate.Align = 5;
    mate.MateType = 3;
    mate.MateEntity[0].EntityType = 4;
    int32_t err = 0;
    // Unknown words still return true and leave err at 0 in the mate's code path tested here only
    // by their result: the key is accepted and the fallback code stored.
    EXPECT_TRUE(mate.ReadParameter(c.Key, c.Value, err));
    const int32_t got =
        c.Key == "align" ? mate.Align : c.Key == "matetype" ? mate.MateType : mate.MateEntity[0].EntityType;
    EXPECT_EQ(got, c.Expected) << c.Key << "=" << c.Value;
  }
  // Any key beginning with "entitytype" other than "entitytype1" sets entity 2.
  for (const std::string key : {"entitytype2", "entitytype", "entitytype7"}) {
    TMate mate(&model);
    int32_t err = 0;
    EXPECT_TRUE(mate.ReadParameter(key, "line", err));
    EXPECT_EQ(mate.MateEntity[1].EntityType, meLine) << key;
    // The first entity keeps the type of a new mate, so the word went to the second one only.
    EXPECT_EQ(mate.MateEntity[0].EntityType, meUnsupported) << key;
  }
}

// How much of the list is used depends on how many numbers are left once other items are dropped.
// From 12 on, the points and vectors are taken; the radii need exactly 16, so with 17 numbers the
// points are set and the radii are not.
TEST(CadMate, EntityDataCounts) {
  model::TZQMBSObject model;
  struct TCase {
    std::string Value;
    bool Points, Radii;
  };
  const std::vector<TCase> cases = {
      {"1,2,3,4,5,6,7,8,9,10,11,", false, false},             // 11 numbers: nothing
      {"1,2,3,4,5,6,7,8,9,10,11,12,", true, false},           // 12: points and vectors
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,", true, false},  // 15: no radii
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,", true, true},
      {"{1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16}", true, true},
      {"1,2,3,x,4,5,6,7,8,9,10,11,12,13,14,15,16,", true, true},  // a non-number item is skipped: 16 left
      {"1,2,3,x,4,5,6,7,8,9,10,11,12,13,14,15,", true, false},     // 15 numbers left
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,", true, false},
  };
  for (const TCase& c : cases) {
    TMate mate(&model);
    // No list in the table contains -1, so a field still holding it was not written.
    for (auto& e : mate.MateEntity) {
      e.radius1 = e.radius2 = -1;
      e.Point = e.Vector = TVector3(-1, -1, -1);
    }
    int32_t err = 0;
    EXPECT_TRUE(mate.ReadParameter("entitydata", c.Value, err));
    // A list of the wrong length is passed over silently, not reported as a bad value.
    EXPECT_EQ(err, 0);
    // The four checks take the first and last triple and the first and last radius: numbers 1 to
    // 3, 10 to 12, 13 and 16. A shift by one item would show in them.
    EXPECT_EQ(mate.MateEntity[0].Point, c.Points ? TVector3(1, 2, 3) : TVector3(-1, -1, -1)) << c.Value;
    EXPECT_EQ(mate.MateEntity[1].Vector, c.Points ? TVector3(10, 11, 12) : TVector3(-1, -1, -1)) << c.Value;
    EXPECT_EQ(mate.MateEntity[0].radius1, c.Radii ? 13 : -1) << c.Value;
    EXPECT_EQ(mate.MateEntity[1].radius2, c.Radii ? 16 : -1) << c.Value;
  }
}

TEST(CadMate, ReadErrorsAndTheRecordEnd) {
  model::TZQMBSObject model;
  {
    // An unknown key ends the read with code 3; the mate counts as read.
    TMate mate(&model);
    // The pair after the unknown key is not read, so part1 stays empty while the name from before
    // it is kept.
    const TReadResult r = ReadRecord(mate, "name=\"M\";\ncolour=red;\npart1=\"A\";\nwith end;\n");
    EXPECT_EQ(r.Err, 3);
    EXPECT_EQ(mate.Name, "M");
    EXPECT_EQ(mate.MateEntity[0].Name, "");
    EXPECT_TRUE(mate.Checked);
  }
  {
    // A distance that is no number: code 1.
    TMate mate(&model);
    // Set beforehand to show that a failed conversion leaves the old value. "0.5mm" is refused as
    // a whole; its leading 0.5 is not used.
    mate.Value = 7;
    const TReadResult r = ReadRecord(mate, "distance=0.5mm;\nwith end;\n");
    EXPECT_EQ(r.Err, 1);
    EXPECT_EQ(mate.Value, 7);
  }
  {
    // The next "with" statement ends the record: its pairs are not the mate's.
    TMate mate(&model);
    // Two pairs on one line are read like pairs on separate lines.
    const TReadResult r = ReadRecord(mate, "name=\"M1\"; part1=\"A\";\nwith mate;\n  name=\"M2\";\n");
    EXPECT_EQ(r.Err, 0);
    EXPECT_EQ(mate.Name, "M1");
    EXPECT_EQ(mate.MateEntity[0].Name, "A");
  }
}

// The parts of the tests: plain objects compared by identity.
struct TParts {
  std::vector<std::unique_ptr<TObject>> Items;
  TObject* Add() {
    Items.push_back(std::make_unique<TObject>());
    return Items.back().get();
  }
};

// GetPart numbers the parts through the whole tree: an assembly's own parts come first, then those
// of its sub-assemblies. An index below 0 or past the last part gives a null pointer.
TEST(CadAssemblyTree, CountEmptyAndRunningIndex) {
  TParts parts;
  TAssembly top(nullptr);
  EXPECT_TRUE(top.Empty());
  EXPECT_EQ(top.Count(), 0);
  EXPECT_EQ(top.GetPart(0), nullptr);
  TObject* a = parts.Add();
  TObject* b = parts.Add();
  top.PartList = {a, b};
  // An assembly created with another assembly as its owner enters itself in that owner's
  // SubAssemblyList. The list then holds it, which is why the test never deletes what it creates
  // with new.
  auto* sub = new TAssembly(&top);  // owned by top
  ASSERT_EQ(top.SubAssemblyList.size(), 1u);
  EXPECT_EQ(top.SubAssemblyList[0].get(), sub);
  EXPECT_TRUE(sub->Empty());
  EXPECT_FALSE(top.Empty());
  TObject* c = parts.Add();
  TObject* d = parts.Add();
  TObject* e = parts.Add();
  sub->PartList = {c, d, e};
  // Two own parts and three in sub. Index 2 is past a and b, so it becomes index 0 of sub, which
  // is c; index 4 becomes 2 there, which is e.
  EXPECT_EQ(top.Count(), 5);
  EXPECT_EQ(top.GetPart(0), a);
  EXPECT_EQ(top.GetPart(1), b);
  EXPECT_EQ(top.GetPart(2), c);
  EXPECT_EQ(top.GetPart(4), e);
  EXPECT_EQ(top.GetPart(5), nullptr);
  EXPECT_EQ(top.GetPart(-1), nullptr);

  // Deeper: own parts first, then each sub-assembly in list order.
  auto* sub2 = new TAssembly(&top);
  auto* subsub = new TAssembly(sub);
  TObject* f = parts.Add();
  TObject* g = parts.Add();
  subsub->PartList = {f};
  // The order is now a, b, c, d, e, f, g: the part of subsub comes right after those of sub and
  // before those of sub2, though sub2 was created first.
  sub2->PartList = {g};
  EXPECT_EQ(top.Count(), 7);
  EXPECT_EQ(sub->Count(), 4);
  EXPECT_EQ(top.GetPart(5), f);
  EXPECT_EQ(top.GetPart(6), g);
  EXPECT_EQ(top.GetPart(7), nullptr);

  // An assembly with sub-assemblies but no own parts is not empty.
  TAssembly holder(nullptr);
  new TAssembly(&holder);
  // Empty and Count answer different questions: a sub-assembly alone makes its owner non-empty,
  // while Count looks only at parts.
  EXPECT_FALSE(holder.Empty());
  EXPECT_EQ(holder.Count(), 0);

  // Clear drops the sub-assemblies along with the parts, so sub, sub2 and subsub are not used
  // after this.
  top.Clear();
  EXPECT_TRUE(top.Empty());
  EXPECT_EQ(top.Count(), 0);
  EXPECT_EQ(top.GetPart(0), nullptr);
}

// A model that knows its parts by name.
class TNamedParts : public ICadPartNames {
 public:
  std::vector<std::pair<std::string, TObject*>> Known;
  // Names arrive as they were written, with quotes, and are unquoted before the comparison. A name
  // not found in Known adds nothing. Resetting Names empties the caller's own pointer, which the
  // test relies on when it expects PartNameList to be null afterwards.
  void PartNameToList(std::unique_ptr<TStringList>& Names, std::vector<TObject*>& Parts) override {
    for (int i = 0; i < Names->Count(); ++i) {
      const std::string name = base::UnquoteValue((*Names)[i]);
      for (auto& [n, p] : Known)
        if (n == name) Parts.push_back(p);
    }
    Names.reset();
  }
};

TEST(CadAssemblyTree, ReadsNamesAndPartNamesIntoParts) {
  model::TZQMBSObject model;
  TParts parts;
  TAssembly top(&model);
  EXPECT_EQ(top.Owner, &model);
  // The owner is a model, not an assembly, and the new assembly starts without sub-assemblies.
  EXPECT_TRUE(top.SubAssemblyList.empty());
  const TReadResult r = ReadRecord(top, "  name=\"Gearbox\";\n  parts=\"Shaft\",\"Case\",\"Lost\",;\nwith assembly;\n");
  EXPECT_EQ(r.Err, 0);
  EXPECT_EQ(top.Name, "Gearbox");
  ASSERT_NE(top.PartNameList, nullptr);
  // Three names: the comma after "Lost" adds no fourth one.
  ASSERT_EQ(top.PartNameList->Count(), 3);
  EXPECT_EQ((*top.PartNameList)[1], "\"Case\"");

  auto* sub = new TAssembly(&top);
  EXPECT_EQ(ReadRecord(*sub, "name=\"Input\"; parts=\"Pinion\",;\nwith assemblyend;\n").Err, 0);

  TNamedParts names;
  TObject* shaft = parts.Add();
  TObject* housing = parts.Add();
  TObject* pinion = parts.Add();
  names.Known = {{"Shaft", shaft}, {"Case", housing}, {"Pinion", pinion}};
  // One call on the top assembly resolves the whole tree; sub is never asked directly. "Lost" is
  // unknown to the model, so top ends up with two parts from its three names.
  top.PartNameToList(names);
  EXPECT_EQ(top.PartNameList, nullptr);
  EXPECT_EQ(sub->PartNameList, nullptr);
  EXPECT_EQ(top.PartList, (std::vector<TObject*>{shaft, housing}));
  EXPECT_EQ(sub->PartList, (std::vector<TObject*>{pinion}));
  // Index 2 is past the two own parts of top and so falls on the first part of sub.
  EXPECT_EQ(top.GetPart(2), pinion);

  TAssembly other(&model);
  // An assembly has no "fixed" key, and an unknown key ends its read with code 3, as it does for a
  // mate.
  EXPECT_EQ(ReadRecord(other, "name=\"X\";\nfixed=true;\nwith end;\n").Err, 3);
}

}  // namespace
