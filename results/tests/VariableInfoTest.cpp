// The plotted-variable descriptor: its "with grvar;" records read and
// written back, the type words of the registry, bad input, copying and
// comparison, captions and abscissae.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/CoordVarInfo.h"
#include "results/Curve2DPlotVarInfo.h"
#include "results/FinishConditions.h"
#include "results/FrcTrqVarInfo.h"
#include "results/SymbolVarInfo.h"
#include "results/VariableInfo.h"
#include "results/tests/VarRecordHolder.h"
#include "sim/core/MainObject.h"

using namespace zq;
using namespace zq::results;

namespace {

using zq::results::testing::Joined;
using zq::results::testing::THolder;

class VariableInfoTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    InitVariableInfoUnit();
  }
  void TearDown() override {
    FreeVariableInfoUnit();
    BaseTest::TearDown();
  }
  static std::vector<std::unique_ptr<TVariableInfo>> ReadAll(const std::string& Text, int32_t* Err = nullptr) {
    return zq::results::testing::ReadRecords(Text, Err);
  }
  static std::string SaveAll(const std::vector<std::unique_ptr<TVariableInfo>>& Items) {
    return zq::results::testing::SaveRecords(Items);
  }
};

// Records of the kinds at hand, written as the descriptor writes them
// (indent of one level: two blanks, the keys two more).
TEST_F(VariableInfoTest, RecordsReadAndWriteBackAsTheyStand) {
  const std::vector<std::string> records = {
      // a plain variable with a bound provider: no type
      "  with grvar;\n    name=Steady;\n    comment=\"steady value\";\n    subs=1; ielem=1;\n",
      // a ballast statistic
      "  with grvar;\n    name=por;\n    comment=\"\";\n    subs=2; ielem=3;\n    type=dem;\n",
      // coordinate, velocity and acceleration
      "  with grvar;\n    name=X1.2;\n    comment=\"\";\n    subs=1; ielem=2;\n    type=coor;\n    loctype=coor; \n",
      "  with grvar;\n    name=A1.1;\n    comment=\"\";\n    subs=1; ielem=1;\n    type=coor;\n    loctype=acc; \n",
      // element names (one quoted for its ';'), a frame and unit keys
      "  with grvar;\n    name=F;\n    comment=\"force; on the arm\";\n    elementname=Arm;\n"
      "    body2name=\"a;b\";\n    bodyrefname=Base;\n    aref=1,0,0,0,0.5,-0.25,0,1e-07,1,;\n"
      "    subs=1; ielem=4;\n    dimension=3;\n    unitsinsi=0;\n    unitsinimp=1;\n    loctypeadv=2;\n",
      // a registered kind whose class is not built keeps its own keys
      "  with grvar;\n    name=Speed;\n    comment=\"\";\n    elementname=Cart;\n    subs=1; ielem=1;\n"
      "    type=ps;\n    bdref=0; subref=1; component=x; actson=2; \n",
      // sub-variables
      "  with grvar;\n    name=Set;\n    comment=\"\";\n    subs=1; ielem=1;\n    type=bdvectors;\n"
      "    actson=1; loctype=0; bdref=0; subref=1; component=vector; \n    bdset=;\n    conditions=0 0 0 0 0;\n"
      "    with subvectors;\n    with grvar;\n      name=q;\n      comment=\"\";\n      subs=1; ielem=1;\n"
      "      type=coor;\n      loctype=vel; \n",
  };
  for (const std::string& r : records) {
    SCOPED_TRACE(r);
    int32_t err = -1;
    auto items = ReadAll(r, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(SaveAll(items), r);
  }
}

// A name holding ';', '"' or '\'' is written in quotes (an inner '"' as '\''), so
// that it does not cut its record; it reads back whole and writes the same
// bytes. A bare name of an older record reads as before.
TEST_F(VariableInfoTest, NamesThatWouldCutTheRecordAreQuoted) {
  const struct {
    const char* Record;
    const char* Name;
  } cases[] = {
      {"  with grvar;\n    name=\"F;x\";\n    comment=\"\";\n    subs=1; ielem=4;\n", "F;x"},
      {"  with grvar;\n    name=\"say 'hi'; x\";\n    comment=\"\";\n    subs=1; ielem=4;\n", "say 'hi'; x"},
      {"  with grvar;\n    name=Fx;\n    comment=\"\";\n    subs=1; ielem=4;\n", "Fx"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Record);
    int32_t err = -1;
    auto items = ReadAll(c.Record, &err);
    EXPECT_EQ(err, 0);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->v_ident, c.Name);
    EXPECT_EQ(items[0]->v_nr, 4) << "the statements after the name are read";
    EXPECT_EQ(SaveAll(items), c.Record);
  }
  // Made in the program: the name with a quote of its own.
  auto items = ReadAll(cases[2].Record);
  ASSERT_EQ(items.size(), 1u);
  items[0]->v_ident = "F;\"x\"";
  EXPECT_EQ(SaveAll(items), "  with grvar;\n    name=\"F;'x'\";\n    comment=\"\";\n    subs=1; ielem=4;\n");
}

// An expression variable carries its operation list after its record: the
// list's variables, its rows with their operands (a value line for typed,
// variable and row operands only), its end and an empty line. The record
// after it reads on.
TEST_F(VariableInfoTest, ExpressionRecordsKeepTheirOperationList) {
  const std::string text =
      "  with grvar;\n    name=Sum;\n    comment=\"twice q\";\n    subs=1; ielem=1;\n    type=expression;\n"
      "    with oprlist;\n"
      "      with grvar;\n        name=q;\n        comment=\"\";\n        subs=1; ielem=2;\n        type=coor;\n"
      "        loctype=coor; \n"
      "      with operation;\n        oprtype=1;\n        name=s;\n"
      "        with operand;\n          otype=2; name=q; \n          value=0;\n"
      "        with operand;\n          otype=0; name=2; \n          value=2;\n"
      "      with operation;\n        oprtype=13;\n        name=c;\n        iftype=>=;\n"
      "        with operand;\n          otype=3; name=s; \n          value=0;\n"
      "        with operand;\n          otype=1; name=pi; \n"
      "    with listend;\n"
      "\n"
      "  with grvar;\n    name=q2;\n    comment=\"\";\n    subs=1; ielem=2;\n    type=coor;\n    loctype=vel; \n";
  int32_t err = -1;
  auto items = ReadAll(text, &err);
  EXPECT_EQ(err, 0);
  ASSERT_EQ(items.size(), 2u);
  auto* sum = dynamic_cast<TSymbolVarInfo*>(items[0].get());
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->v_type, 5);
  const TOprList* list = sum->OprList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->VarInfoList.Count(), 1);
  EXPECT_NE(dynamic_cast<TCoordVarInfo*>(list->VarInfoList.GetItem(0)), nullptr);
  ASSERT_EQ(list->Count(), 2);
  ASSERT_NE(dynamic_cast<TIfOperation*>(list->Item(1)), nullptr);
  EXPECT_EQ(static_cast<TIfOperation*>(list->Item(1))->ifType, ">=");
  ASSERT_EQ(list->Item(1)->Operands.size(), 2u);
  EXPECT_EQ(list->Item(1)->Operands[1]->oName(), "pi");
  EXPECT_EQ(list->Item(1)->Operands[0]->Row(), list->Item(0));
  EXPECT_EQ(items[1]->v_loctype, 1);
  EXPECT_EQ(SaveAll(items), text);
  // Without its list an expression variable does not fit any model.
  TSymbolVarInfo bare(nullptr);
  EXPECT_EQ(bare.CompatibleWithCurrentObject(true), vwdIgnore);
  EXPECT_EQ(sum->CompatibleWithCurrentObject(true), vwdNothing);
  // A copy carries a list of its own that writes the same.
  items[0] = items[0]->MakeInfoCopy(-1);
  EXPECT_NE(static_cast<TSymbolVarInfo*>(items[0].get())->v_oprlist.get(), nullptr);
  EXPECT_EQ(SaveAll(items), text);
}

TEST_F(VariableInfoTest, FieldsOfTheRecordsRead) {
  auto items = ReadAll(
      "with grvar; name=por; subs=-3; ielem=-3; type=DeM;\n"
      "with grvar; name=a; wset=-3; type=coor; loctype=r_a12; component=vector;\n"
      "with grvar; name=b; comment=\"c\"; elementname=Arm; subs=2; type=BFRC; component=tz; cs=-2;\n"
      "with grvar; name=PATH; component=12; x=1.5; y2=-2; vectorlist=7; offset=0.25; index=5;\n"
      "with grvar; name=c; component=sideways; loctype=3;\n");
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]->ElementClass(), TVariableInfo::StaticClass());
  EXPECT_EQ(items[0]->v_type, BallastStatisticKind);
  EXPECT_EQ(items[0]->v_isubs, 3);
  EXPECT_EQ(items[0]->v_nr, 3);

  EXPECT_NE(dynamic_cast<TCoordVarInfo*>(items[1].get()), nullptr);
  EXPECT_EQ(items[1]->v_type, 0);
  EXPECT_EQ(items[1]->v_nr, -3);
  EXPECT_EQ(items[1]->v_loctype, 5);
  EXPECT_EQ(items[1]->v_component, 4);
  EXPECT_EQ(items[1]->v_restype, 1);

  // The type word comes after name, comment, element and subsystem: the
  // object of the registered kind carries them.
  auto* kept = dynamic_cast<TBFrcVarInfo*>(items[2].get());
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->v_type, 8);
  EXPECT_EQ(kept->GetTypeName(), "bfrc");
  EXPECT_EQ(kept->v_ident, "b");
  EXPECT_EQ(kept->v_comment, "c");
  EXPECT_EQ(kept->ElementName(), "Arm");
  EXPECT_EQ(kept->v_isubs, 2);
  EXPECT_EQ(kept->v_loctype, 5);
  EXPECT_EQ(kept->v_component, 0);
  EXPECT_EQ(kept->v_bdref, 2);

  EXPECT_EQ(items[3]->v_ident, "Distance");  // text 1 of the shipped strings' fallback
  EXPECT_EQ(items[3]->v_component, 12);
  EXPECT_EQ(items[3]->v_ro, (Coordin{1.5, 0, 0}));
  EXPECT_EQ(items[3]->v_ro2, (Coordin{0, -2, 7}));
  EXPECT_EQ(items[3]->v_xoffset, 0.25);
  EXPECT_EQ(items[3]->v_index, 5);

  EXPECT_EQ(items[4]->v_component, 0);  // an unknown word changes nothing
  EXPECT_EQ(items[4]->v_loctype, 3);
}

TEST_F(VariableInfoTest, SubsystemKeysOfARecordReadInAnIncludedModel) {
  auto reader = base::TReadUtil::CreateFromString("subs=-3; isubs2=2; subref=1; ielem=-3; wset=-4;\nwith end;");
  TVariableInfo v(nullptr);
  TVariableInfo* p = &v;
  std::string s;
  EXPECT_EQ(TVariableInfo::Read(p, &v, s, *reader, 2), 0);
  EXPECT_EQ(p, &v);
  EXPECT_EQ(v.v_isubs, 4);
  EXPECT_EQ(v.v_isubs2, 3);
  EXPECT_EQ(v.v_isubsref, 2);
  EXPECT_EQ(v.v_nr, -4);
}

// Bad input ends the record with the reader's error code; what was read
// before stays, and nothing is thrown.
TEST_F(VariableInfoTest, BadInputEndsTheRecordWithItsCode) {
  const struct {
    const char* Statement;
    int32_t Code;
    size_t Messages;
  } cases[] = {
      {"type=lin", 4, 1},      {"loctype=bogus", 4, 0}, {"loctype=", 4, 0},       {"colour=red", 7, 0},
      {"loctypeadv=1.5", 1, 0}, {"index=x", 1, 0},       {"ielem=two", 1, 0},      {"aref=1,0,0", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Statement);
    Messages.Requests.clear();
    int32_t err = 0;
    std::vector<std::unique_ptr<TVariableInfo>> items;
    EXPECT_NO_THROW(items = ReadAll(std::string("with grvar; name=kept; ielem=4; ") + c.Statement +
                                        "; comment=\"late\";\nwith grvar; name=next;\n",
                                    &err));
    EXPECT_EQ(err, c.Code);
    ASSERT_EQ(items.size(), 1u);  // the read ends with the record
    EXPECT_EQ(items[0]->v_ident, "kept");
    EXPECT_EQ(items[0]->v_nr, 4);
    EXPECT_EQ(items[0]->v_comment, "");
    EXPECT_EQ(Messages.Requests.size(), c.Messages);
  }
  // An unknown type word is the text's fault, told as such: the word, and
  // the file and line when the record comes from a file (a finish
  // condition's variable in a ".fin" file here).
  Messages.Requests.clear();
  ReadAll("with grvar; type=lin;\n");
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The variable type \"lin\" is not known.");
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  const std::string fin = Home.Dir + "/bad type.fin";
  std::ofstream(fin, std::ios::binary) << "with finishcondition;\n  enabled=true;\n  opcode=2;\n  value=0;\n"
                                          "  with grvar;\n    name=angle;\n    subs=1; ielem=1;\n"
                                          "    type=coorx;\n    loctype=coor;\nwith end;\n";
  Messages.Requests.clear();
  TFinishConditions set;
  set.LoadFromFile(fin);
  ASSERT_GE(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The variable type \"coorx\" is not known: " + fin + ", line 8.");
  for (const auto& r : Messages.Requests) EXPECT_EQ(r.Text.find("Internal"), std::string::npos) << r.Text;
}

TEST_F(VariableInfoTest, RegistryTable) {
  EXPECT_EQ(GetVarInfoRefs(0), TCoordVarInfo::StaticClass());
  EXPECT_EQ(GetVarInfoRefs(8), TBFrcVarInfo::StaticClass());
  EXPECT_EQ(GetVarInfoRefs(56), T2DPlotVarInfo::StaticClass());
  for (int code : {1, 13, 64, 65, -1, 1000}) EXPECT_EQ(GetVarInfoRefs(code), TVariableInfo::StaticClass()) << code;
  std::string name;
  int code = -1;
  EXPECT_EQ(FindVarInfoClass("curve2dplot", &name, &code), T2DPlotVarInfo::StaticClass());
  EXPECT_EQ(name, "Curve2DPlot");
  EXPECT_EQ(code, 56);
  EXPECT_EQ(FindVarInfoClass("dem"), nullptr);
  TCoordVarInfo c(nullptr);
  EXPECT_EQ(c.v_type, 0);
  EXPECT_EQ(c.GetOwnTypeCode(), 0);
}

TEST_F(VariableInfoTest, CopyKeepsTheFieldsItCopiesAndComparesByTheIdentifyingOnes) {
  TVariableInfo a(nullptr);
  a.v_ident = "F";
  a.v_comment = "force";
  a.SetElementName("Arm");
  a.v_Files = {"one.lst", "two.lst"};
  a.v_AddNames = {"first", "second"};
  a.v_index = 3;
  a.SpaceCount = 4;
  a.SetA01({{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});
  a.fOnGetRealValue = [] { return 2.5; };

  auto whole = a.MakeInfoCopy(-1);
  EXPECT_EQ(whole->v_Files, a.v_Files);
  EXPECT_EQ(whole->v_comment, "force");
  EXPECT_EQ(whole->SpaceCount, 1);  // not copied
  ASSERT_NE(whole->A01(), nullptr);
  EXPECT_TRUE(whole->EqualTo(a));

  auto second = a.MakeInfoCopy(1);
  EXPECT_EQ(second->v_Files, std::vector<std::string>{"two.lst"});
  EXPECT_EQ(second->v_comment, "second force");

  TVariableInfo b(nullptr);
  b.PublicAssign(&a);
  b.v_index = 9;
  b.SetElementName(" ARM ");
  EXPECT_TRUE(b.EqualTo(a));
  b.v_ident = "f";
  EXPECT_FALSE(b.EqualTo(a));
  TVariableInfo c(nullptr);
  c.v_ro[1] = std::nan("");
  TVariableInfo d(nullptr);
  d.v_ro[1] = std::nan("");
  EXPECT_FALSE(c.EqualTo(d));

  // Equality takes the other's provider.
  TVariableInfo e(nullptr);
  TVariableInfo f(nullptr);
  f.fOnGetRealValue = [] { return 7.0; };
  e.EqualTo(f);
  EXPECT_EQ(e.CurrentValue(), 7.0);

  // A registered kind keeps its own code.
  TCoordVarInfo coord(nullptr);
  TVariableInfo dem(nullptr);
  dem.v_type = BallastStatisticKind;
  coord.PublicAssign(&dem);
  EXPECT_EQ(coord.v_type, 0);
}

TEST_F(VariableInfoTest, NamesMessagesTargetsAndComponents) {
  TVariableInfo v(nullptr);
  v.Dispatch(0, "q");
  EXPECT_EQ(v.GetFullName(), "q");
  v.Dispatch(1, "angle");
  EXPECT_EQ(v.GetFullName(), "q - angle");
  EXPECT_EQ(v.AvailDropTargets(), DropSet({dtEXPRESSION_VAR, dtGRAPHIC_WINDOW}));
  v.v_type = BallastStatisticKind;
  EXPECT_EQ(v.AvailDropTargets(), DropSet({dtEXPRESSION_VAR, dtGRAPHIC_WINDOW, dtVARLIST_WINDOW}));
  v.v_type = 5;
  EXPECT_EQ(v.AvailDropTargets(), DropSet({dtEXPRESSION_VAR}));
  const char* const texts[] = {"component=x; ", "component=y; ", "component=z; ", "component=module; ",
                               "component=vector; ", "component=dratio; ", "component=6; "};
  const char* const suffixes[] = {"x", "y", "z", "m", "v", "Kd", ""};
  for (int c = 0; c <= 6; ++c) {
    v.v_component = c;
    EXPECT_EQ(v.GetComponentText(), texts[c]);
    EXPECT_EQ(v.GetComponentSuffix(c), suffixes[c]);
  }
  v.v_bdref = 2;
  v.v_isubsref = 3;
  EXPECT_EQ(v.GetBodyRefText(), "bdref=2; subref=3; ");
}

TEST_F(VariableInfoTest, AbscissaTypesAndUnitCaptions) {
  TVariableInfo v(nullptr);
  const struct {
    const char* Name;
    int Type;
  } cases[] = {{" T ", 0}, {"t", 0}, {"Distance", 1}, {"ПУТЬ", 1}, {"путь", 1}, {"x", -1}, {"", -1}};
  for (const auto& c : cases) {
    v.v_AbscissaName = c.Name;
    EXPECT_EQ(v.AbscissaType(), c.Type) << c.Name;
  }
  v.Dimension = 3;
  const std::string unit = v.ShortUnitCaption();
  std::string caption = "Force, N";
  v.UpdateCaptionByUnitSystem(caption, 1);
  EXPECT_EQ(caption, "Force, " + unit);
  caption = "Force";
  v.UpdateCaptionByUnitSystem(caption, 1);
  EXPECT_EQ(caption, "Force, " + unit);
  caption = "a, b, c";
  v.UpdateCaptionByUnitSystem(caption, 1);
  EXPECT_EQ(caption, "a, b, " + unit);
}

TEST_F(VariableInfoTest, ValueOfTheProvider) {
  TVariableInfo v(nullptr);
  Coordin vec{1, 1, 1}, pt{2, 2, 2};
  EXPECT_EQ(v.GetVarValue(vec, pt), 0.0);
  EXPECT_EQ(vec, (Coordin{0, 0, 0}));
  EXPECT_EQ(pt, (Coordin{0, 0, 0}));
  v.fOnGetRealValue = [] { return 4.25; };
  sim::GlobalParameterValue = 0;
  EXPECT_EQ(v.GetVarValue(vec, pt), 4.25);
  EXPECT_EQ(sim::GlobalParameterValue, 4.25);
  v.Ignored = true;
  EXPECT_EQ(v.GetVarValue(vec, pt), 0.0);
}

}  // namespace
