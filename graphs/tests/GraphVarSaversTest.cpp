// The savers of plotted variables: the text table in both layouts, the raw
// values, the .tgr/.sgr pair read back by the result-list reader, and the
// DXF drawing; the DXF writer's document against hand-written fixtures and
// through ezdxf.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/tests/BaseTestSupport.h"
#include "graphs/office/DxfWriter.h"
#include "graphs/office/GraphVarSavers.h"
#include "graphs/tests/OfficeTestSupport.h"
#include "graphs/variables/GraphVar.h"
#include "results/VariableList.h"
#include "sim/core/model/SimulatorOptions.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::officetest;
namespace fs = std::filesystem;

namespace {

// Binary mode leaves the "\r\n" line ends as they are in the file, which the comparisons below
// depend on. A file that cannot be opened reads as an empty string.
std::string ReadBytes(const std::string& File) {
  std::ifstream f(File, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

std::vector<float> Floats(const std::string& File) {
  const std::string b = ReadBytes(File);
  // Whole four-byte values only: up to three bytes left at the end are dropped, so the file size
  // needs its own check where it matters. The bytes are taken in the machine's own order.
  std::vector<float> r(b.size() / 4);
  std::memcpy(r.data(), b.data(), r.size() * 4);
  return r;
}

std::string Fixture(const std::string& Name) { return ReadBytes(std::string(ZQ_TEST_DATA_DIR) + "/office/" + Name); }

// The arrays come by value, so a caller that passes its own named arrays keeps them for comparing
// later. The variable counts as dynamic until SetStatic(true).
std::unique_ptr<TCustomGraphVar> Var(const std::string& Name, const std::string& Comment, TSingleArray X,
                                     TSingleArray Y) {
  auto v = std::make_unique<TCustomGraphVar>();
  v->SetName(Name);
  v->SetComment(Comment);
  v->XValues = std::move(X);
  v->YValues = std::move(Y);
  return v;
}

// Gives each test a home folder, the shipped message texts and the single-table layout. Dialogs do
// not appear on screen: they are recorded in Messages.Requests, and their answers are taken from
// Messages.Answers.
class GraphVarSaversTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    // The option is a global that outlives a test. It is set at both ends so that a test which
    // turns it on, or stops half way with it on, does not change the layout for the next one.
    sim::TwoColumnExport = false;
  }
  void TearDown() override {
    sim::TwoColumnExport = false;
    BaseTest::TearDown();
  }
  std::string File(const std::string& Name) { return Home.Dir + "/" + Name; }
  // Saves with no title and with the "%" heads. The last argument decides on the heads: with true,
  // as in the two-column test, only the numbers are written.
  void SaveText(const std::vector<results::TCustomVariable*>& Vars, const std::string& F) {
    SaveVarsToTextFile(F, Vars, "", ffGeneral, 8, 4, 0, false);
  }
};

TEST_F(GraphVarSaversTest, TextTableOfSharedAbscissae) {
  // Both variables have the abscissae 0 and 1, so they share one table with a single abscissa
  // column.
  auto a = Var("name1", "comment1", {0, 1}, {5, 6});
  auto b = Var("name2", "comment2", {0, 1}, {7, 8});
  SaveText({a.get(), b.get()}, File("common.txt"));
  EXPECT_EQ(ReadBytes(File("common.txt")), Fixture("text_common.txt"));
  // An abscissa named "t" is the time as well; another name stands as it is.
  a->fOnGetAbscissaName = [](TObject*) { return std::string("t"); };
  SaveText({a.get(), b.get()}, File("t.txt"));
  EXPECT_EQ(ReadBytes(File("t.txt")), Fixture("text_common.txt"));
  a->fOnGetAbscissaName = [](TObject*) { return std::string("s"); };
  SaveText({a.get(), b.get()}, File("s.txt"));
  EXPECT_NE(ReadBytes(File("s.txt")).find("%Column 1 - s\r\n"), std::string::npos);
}

TEST_F(GraphVarSaversTest, TextBlocksForTwoColumnsOrDifferentAbscissae) {
  auto a = Var("name1", "comment1", {0, 1}, {5, 6});
  auto b = Var("name2", "comment2", {0, 1}, {7, 8});
  // The abscissae are equal here, so it is the option alone that forces one block per variable.
  sim::TwoColumnExport = true;
  SaveText({a.get(), b.get()}, File("blocks.txt"));
  EXPECT_EQ(ReadBytes(File("blocks.txt")), Fixture("text_blocks.txt"));
  sim::TwoColumnExport = false;
  // With the option off again, one differing abscissa, 2 against 1, is enough to give up the
  // shared table.
  b->XValues = {0, 2};
  SaveText({a.get(), b.get()}, File("diff.txt"));
  EXPECT_EQ(ReadBytes(File("diff.txt")), "%\r\n% name=name1\r\n% comment=comment1\r\n%\r\n0 5\r\n1 6\r\n%\r\n"
                                         "% name=name2\r\n% comment=comment2\r\n%\r\n0 7\r\n2 8\r\n");
  // Without block heads.
  sim::TwoColumnExport = true;
  // Fixed format with two decimals turns 5 into "5.00". The "#" does not appear in the file,
  // because the heads it would belong to are left out.
  SaveVarsToTextFile(File("bare.txt"), {a.get()}, "#", ffFixed, 8, 2, 0, true);
  EXPECT_EQ(ReadBytes(File("bare.txt")), "0.00 5.00\r\n1.00 6.00\r\n");
}

TEST_F(GraphVarSaversTest, FileModeVariablesGiveTheValuesOfTheirFile) {
  // Its stored points are not the values: the file's (0, 1) and (7, 8)
  // join the second variable's table.
  auto f = Var("name2", "comment2", {5, 6, 7}, {0, 0, 0});
  // In file mode the saver has to take the points from fOnGetValues. The three stored points have
  // other abscissae than the second variable and would lead to separate blocks instead of the
  // common table.
  f->fOnFileMode = [](TObject*) { return true; };
  f->fOnGetValues = [](TObject*, TSingleArray& X, TSingleArray& Y) {
    X = {0, 1};
    Y = {7, 8};
  };
  auto a = Var("name1", "comment1", {0, 1}, {5, 6});
  SaveText({a.get(), f.get()}, File("file.txt"));
  EXPECT_EQ(ReadBytes(File("file.txt")), Fixture("text_common.txt"));
}

TEST_F(GraphVarSaversTest, TextFileThatCannotBeWrittenRaises) {
  auto a = Var("a", "", {0}, {1});
  EXPECT_THROW(SaveText({a.get()}, File("missing/folder/x.txt")), EInOutError);
}

TEST_F(GraphVarSaversTest, FirstVariableAsRawFloats) {
  // An empty list is no error, and no empty file is left behind either.
  SaveFirstVarValuesBinary(File("none.way"), {});
  EXPECT_FALSE(fs::exists(File("none.way")));
  TSingleArray x(1000), y(1000);
  for (int i = 0; i < 1000; ++i) {
    x[size_t(i)] = float(i);
    // Multiples of 0.25 of this size are exact in a float, so the values read back can be compared
    // for equality.
    y[size_t(i)] = float(i) * 0.25f - 7;
  }
  auto a = Var("a", "", x, y);
  auto b = Var("b", "", {1}, {2});
  SaveFirstVarValuesBinary(File("a.way"), {a.get(), b.get()});
  // 1000 ordinates of 4 bytes each: neither the abscissae nor the second variable are in the file.
  EXPECT_EQ(fs::file_size(File("a.way")), 4000u);
  EXPECT_EQ(Floats(File("a.way")), std::vector<float>(y.begin(), y.end()));
}

TEST_F(GraphVarSaversTest, TgrListsTheDynamicVariablesAndSgrHoldsTheirColumns) {
  auto s1 = Var("S1", "static one", {0, 1, 2}, {9, 9, 9});
  auto d = Var("D", "dynamic", {0, 0.5f, 1}, {1, 2, 3});
  auto s2 = Var("S2", "static two", {0, 1, 2}, {8, 8, 8});
  s1->SetStatic(true);
  s2->SetStatic(true);
  // The name given is that of the text description; the numbers go to run.sgr beside it. The data
  // lie column after column: the three abscissae 0, 0.5, 1, then the ordinates 1, 2, 3 of D.
  SaveGraphVarsToSgr(File("run.tgr"), {s1.get(), d.get(), s2.get()}, nullptr);
  EXPECT_EQ(Floats(File("run.sgr")), (std::vector<float>{0, 0.5f, 1, 1, 2, 3}));
  TSingleArray x, y;
  ASSERT_TRUE(results::ReadListVariableByName(File("run.tgr"), "D", x, y));
  EXPECT_EQ(x, (TSingleArray{0, 0.5f, 1}));
  EXPECT_EQ(y, (TSingleArray{1, 2, 3}));
  // S1 was passed to the save but is static, so the description does not list it and the reader
  // finds nothing.
  EXPECT_FALSE(results::ReadListVariableByName(File("run.tgr"), "S1", x, y));
  // The report names the saved variable with its comment.
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("\r\nD - dynamic"), std::string::npos) << Messages.Requests[0].Text;

  // A single static variable is saved whole.
  SaveGraphVarsToSgr(File("one.tgr"), {s1.get()}, nullptr);
  ASSERT_TRUE(results::ReadListVariableByName(File("one.tgr"), "S1", x, y));
  EXPECT_EQ(y, (TSingleArray{9, 9, 9}));
  // Only static variables among several: nothing selected, no file.
  Messages.Requests.clear();
  SaveGraphVarsToSgr(File("none.tgr"), {s1.get(), s2.get()}, nullptr);
  EXPECT_FALSE(fs::exists(File("none.tgr")));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, base::mtInformation);
}

TEST_F(GraphVarSaversTest, PlainVariablesAreSavedThroughCopies) {
  // These are of the base class, not TCustomGraphVar, and still have to be accepted.
  results::TCustomVariable a, b;
  a.SetName("A");
  a.XValues = {1, 2};
  a.YValues = {3, 4};
  b.SetName("B");
  b.XValues = {1, 2};
  b.YValues = {5, 6};
  SaveGraphVarsToSgr(File("plain.tgr"), {&a, &b}, nullptr);
  // The shared abscissae 1, 2 are written once, followed by the ordinates of A and then those of
  // B.
  EXPECT_EQ(Floats(File("plain.sgr")), (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(GraphVarSaversTest, SgrNameReplacesTheExtension) {
  // A name typed with the data file's extension keeps the text apart.
  EXPECT_EQ(SgrFileNames("/m/data.tgr"), std::make_pair(std::string("/m/data.tgr"), std::string("/m/data.sgr")));
  EXPECT_EQ(SgrFileNames("/m/data.sgr"), std::make_pair(std::string("/m/data.tgr"), std::string("/m/data.sgr")));
  // Without an extension the text keeps the bare name, and only the data file gets one added.
  EXPECT_EQ(SgrFileNames("/m/data"), std::make_pair(std::string("/m/data"), std::string("/m/data.sgr")));
  auto d = Var("D", "", {0, 1}, {2, 3});
  SaveGraphVarsToSgr(File("typed.sgr"), {d.get()}, nullptr);
  // The typed name was that of the data file, so the description must have gone to typed.tgr. Had
  // both gone to one file, the later write would have destroyed the earlier.
  EXPECT_EQ(ReadBytes(File("typed.tgr")).substr(0, 5), "var\r\n");
  EXPECT_EQ(Floats(File("typed.sgr")), (std::vector<float>{0, 1, 2, 3}));
}

TEST_F(GraphVarSaversTest, SgrRefusesShortVariablesAndNonVariables) {
  auto a = Var("A", "", {0, 1, 2}, {1, 2, 3});
  // Two points against the three of A: the columns must have one length. The whole save is
  // refused, leaving neither file, and the message names the variable that does not fit.
  auto shortVar = Var("Short", "", {0, 1}, {1, 2});
  SaveGraphVarsToSgr(File("short.tgr"), {a.get(), shortVar.get()}, nullptr);
  EXPECT_FALSE(fs::exists(File("short.tgr")));
  EXPECT_FALSE(fs::exists(File("short.sgr")));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("Short"), std::string::npos);

  Messages.Requests.clear();
  // An object that is not a variable also stops the whole save, but without a message.
  TObject other;
  SaveGraphVarsToSgr(File("mixed.tgr"), {a.get(), &other}, nullptr);
  EXPECT_FALSE(fs::exists(File("mixed.tgr")));
  EXPECT_TRUE(Messages.Requests.empty());
}

// ---------------------------------------------------------------- DXF

TDfxWriter DefaultWriter() {
  TDxfParameters p;
  DefaultDxfParameters(p);
  return TDfxWriter("", "", p);
}

// Colours have red in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue. The layer name
// serves as the title too.
TPolyLineRecord Poly(const std::string& Layer, TDxfColor Color, int Thickness, TSingleArray X, TSingleArray Y) {
  TPolyLineRecord r;
  r.Layer = Layer;
  r.Title = Layer;
  r.Color = Color;
  r.Thickness = Thickness;
  r.XArray = std::move(X);
  r.YArray = std::move(Y);
  return r;
}

TEST_F(GraphVarSaversTest, DxfDocumentsMatchTheLayout) {
  {
    TDfxWriter w = DefaultWriter();
    w.SaveAsDxf(File("empty.dxf"));
    EXPECT_EQ(ReadBytes(File("empty.dxf")), Fixture("empty.dxf"));
  }
  TDfxWriter w = DefaultWriter();
  w.AddPolylines({Poly("A", 0x0000FF, 1, {1, 3}, {2, -4})});
  w.SaveAsDxf(File("one.dxf"));
  // The lower extent lies a fifth below -4, away from the data.
  EXPECT_FLOAT_EQ(w.Borders().MinY, -4.8f);
  // The margin is a fifth of the value itself, 3 + 0.6, and not of the span: a fifth of the width
  // 2 would give 3.4.
  EXPECT_FLOAT_EQ(w.Borders().MaxX, 3.6f);
  EXPECT_EQ(ReadBytes(File("one.dxf")), Fixture("one_polyline.dxf"));
  EXPECT_EQ(w.WriteStage(), wsHeader);
  EXPECT_TRUE(w.GetLastErrorMessage().empty());
  ZQ_REQUIRE_READER("dxf");
  for (const char* f : {"empty.dxf", "one.dxf"}) EXPECT_EQ(Inspect("dxf", File(f))["errors"].toInt(), 0) << f;
}

TEST_F(GraphVarSaversTest, DxfLayersThicknessAndDrawMethod) {
  TDfxWriter w = DefaultWriter();
  // Two polylines on one layer in different colours. The layer keeps the colour of the first,
  // while each polyline still carries its own colour in the drawing.
  w.AddPolylines({Poly("L", 0x00FF00, 0, {0, 1}, {0, 1}), Poly("L", 0xFF0000, 2, {1, 2}, {1, 0})});
  TLineRecord line;
  line.X2 = 1;
  line.Y2 = 1;
  line.Layer = "Lines";
  line.Color = 0x808080;
  w.AddLines({line});
  w.SaveAsDxf(File("layers.dxf"));
  ASSERT_EQ(w.LayerList().Count(), 2);  // one entry for the layer both polylines name
  // The layers of lines are entered before those of polylines, although the line was added last.
  // The entities further down come in the opposite order, polylines first.
  EXPECT_EQ(w.LayerList().GetItem(0)->LayerName, "Lines");
  EXPECT_EQ(w.LayerList().GetItem(1)->Color, "90");  // the first polyline's lime
  const std::string doc = ReadBytes(File("layers.dxf"));
  // Thickness 0 writes no 39 pair; thickness 2 does.
  EXPECT_NE(doc.find("POLYLINE\r\n8\r\nL\r\n62\r\n90\r\n70\r\n"), std::string::npos);
  EXPECT_NE(doc.find("POLYLINE\r\n8\r\nL\r\n62\r\n5\r\n39\r\n2\r\n70\r\n"), std::string::npos);
  // Codes 10 and 20 are the start point, which was left at its default of 0, 0, and 11 is the x of
  // the end point.
  EXPECT_NE(doc.find("LINE\r\n8\r\nLines\r\n62\r\n252\r\n10\r\n0.0000\r\n20\r\n0.0000\r\n11\r\n1.0000\r\n"),
            std::string::npos);

  TDxfParameters p;
  DefaultDxfParameters(p);
  p.CDrawMethod = pldmLWPolyline;
  TDfxWriter lw("", "", p);
  lw.AddPolylines({Poly("Only", 0x0000FF, 1, {0, 1}, {0, 1})});
  lw.SaveAsDxf(File("lw.dxf"));
  const std::string ldoc = ReadBytes(File("lw.dxf"));
  // The search would also match inside "LWPOLYLINE", so neither kind of entity may appear with
  // this draw method. The layer is listed all the same.
  EXPECT_EQ(ldoc.find("POLYLINE"), std::string::npos);
  EXPECT_NE(ldoc.find("LAYER\r\n2\r\nOnly\r\n"), std::string::npos);
  ZQ_REQUIRE_READER("dxf");
  const QJsonObject d = Inspect("dxf", File("layers.dxf"));
  EXPECT_EQ(d["errors"].toInt(), 0);
  const QJsonArray e = d["entities"].toArray();
  ASSERT_EQ(e.size(), 3);
  EXPECT_EQ(e[1].toObject()["thickness"].toDouble(), 2);
  EXPECT_EQ(S(e[2].toObject()["type"]), "LINE");
}

TEST_F(GraphVarSaversTest, DxfLayerNamesThatReadersAccept) {
  TDfxWriter w = DefaultWriter();
  // Characters that are not allowed become "_", so "a b" gives "a_b". "a:b" would give the same
  // and gets "_2" to stay a layer of its own. The empty name becomes "0", the layer every DXF
  // drawing has. The second "a b" finds the layer of the first, which makes four layers for five
  // polylines.
  w.AddPolylines({Poly("a b", 1, 1, {0, 1}, {0, 1}), Poly("a:b", 2, 1, {0, 1}, {0, 2}), Poly("", 3, 1, {0, 1}, {0, 3}),
                  Poly("ok$-_9", 4, 1, {0, 1}, {0, 4}), Poly("a b", 5, 1, {0, 1}, {0, 5})});
  w.SaveAsDxf(File("names.dxf"));
  std::vector<std::string> names;
  for (int i = 0; i < w.LayerList().Count(); ++i) names.push_back(w.LayerList().GetItem(i)->LayerName);
  EXPECT_EQ(names, (std::vector<std::string>{"a_b", "a_b_2", "0", "ok$-_9"}));
  ZQ_REQUIRE_READER("dxf");
  const QJsonObject d = Inspect("dxf", File("names.dxf"));
  EXPECT_EQ(d["errors"].toInt(), 0);
  std::vector<std::string> layers;
  for (const auto& e : d["entities"].toArray()) layers.push_back(S(e.toObject()["layer"]));
  EXPECT_EQ(layers, (std::vector<std::string>{"a_b", "a_b_2", "0", "ok$-_9", "a_b"}));
}

TEST_F(GraphVarSaversTest, DxfNumbersAndColours) {
  // The arguments are the least number of integer digits and the number of decimals. 5.25 is an
  // exact half and rounds up to 5.3, and zeros fill the front. The sign does not count as a digit,
  // and a number that is too long, such as 1234.5, is not cut.
  EXPECT_EQ(FormatDxfNumber(5.25, 3, 1), "005.3");
  EXPECT_EQ(FormatDxfNumber(-1.5, 3, 1), "-001.5");
  EXPECT_EQ(FormatDxfNumber(0, 3, 1), "000.0");
  EXPECT_EQ(FormatDxfNumber(1234.5, 3, 1), "1234.5");
  EXPECT_EQ(FormatDxfNumber(-4, 1, 4), "-4.0000");
  EXPECT_EQ(FormatDxfNumber(0.00004, 1, 4), "0.0000");
  // Only the sixteen standard colours have a number of their own, with black and white sharing 7.
  // Another colour, such as 0x123456, is not matched to its nearest neighbour but gets 7 as well.
  const std::pair<TDxfColor, const char*> colours[] = {
      {0x000080, "16"}, {0x0000FF, "1"},   {0x008000, "3"},   {0x008080, "56"},  {0x00FF00, "90"},
      {0x00FFFF, "2"},  {0x800000, "186"}, {0x800080, "216"}, {0x808000, "126"}, {0x808080, "252"},
      {0xC0C0C0, "254"}, {0xFF0000, "5"},  {0xFF00FF, "6"},   {0xFFFF00, "4"},   {0x000000, "7"},
      {0xFFFFFF, "7"},  {0x123456, "7"}};
  for (const auto& [c, n] : colours) EXPECT_EQ(ColorToDxfColor(c), n) << std::hex << c;
}

TEST_F(GraphVarSaversTest, DxfSaveRetriesThroughItsHandler) {
  const std::string dir = File("later"), f = dir + "/r.dxf";
  TDfxWriter w = DefaultWriter();
  int calls = 0;
  // The folder does not exist yet, so the first attempt fails. The handler creates it and returns
  // true, which asks for another attempt; that one succeeds, so the handler runs once.
  w.OnException = [&](const std::exception&) {
    ++calls;
    fs::create_directories(dir);
    return true;
  };
  w.SaveAsDxf(f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ReadBytes(f), Fixture("empty.dxf"));

  // The saver's handler asks Retry/Cancel with text 1794.
  auto v = Var("v", "", {0, 1}, {0, 1});
  // The answer has to be queued before the save, since the question is asked during it. A single
  // request afterwards shows that Cancel ended the attempts after the first failure.
  Messages.Answers.push_back({platform::mrCancel, false});
  SaveVarsToDxf(File("nowhere/v.dxf"), {v.get()});
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Buttons, (platform::TMsgDlgButtons{base::mbRetry, base::mbCancel}));
  EXPECT_EQ(Messages.Requests[0].Type, base::mtError);
}

TEST_F(GraphVarSaversTest, DxfSaverDrawsEachVariableOnItsCaptionsLayer) {
  auto v = Var("v", "", {0, 1, 2}, {0, 1, 4});
  // The caption, not the name "v", decides the layer, and its blank becomes "_". The plain
  // variable further down is drawn under its name and in black.
  v->SetCaption("Blue curve");
  v->SetColor(0xFF0000);
  results::TCustomVariable plain;
  plain.SetName("plain");
  plain.XValues = {0, 1};
  plain.YValues = {1, 1};
  SaveVarsToDxf(File("vars.dxf"), {v.get(), &plain});
  EXPECT_TRUE(Messages.Requests.empty());
  ZQ_REQUIRE_READER("dxf");
  const QJsonObject d = Inspect("dxf", File("vars.dxf"));
  EXPECT_EQ(d["errors"].toInt(), 0);
  bool found = false;
  // Looked up by name, so that other layers in the drawing and their order do not matter.
  for (const auto& l : d["layers"].toArray())
    if (S(l.toObject()["name"]) == "Blue_curve") {
      found = true;
      EXPECT_EQ(l.toObject()["color"].toInt(), 5);
    }
  EXPECT_TRUE(found);
  const QJsonArray e = d["entities"].toArray();
  ASSERT_EQ(e.size(), 2);
  EXPECT_EQ(S(e[0].toObject()["layer"]), "Blue_curve");
  EXPECT_EQ(e[0].toObject()["thickness"].toDouble(), 1);
  EXPECT_EQ(e[0].toObject()["points"].toArray().size(), 3);
  EXPECT_EQ(S(e[1].toObject()["layer"]), "plain");
  EXPECT_EQ(e[1].toObject()["color"].toInt(), 7);  // black
}

TEST_F(GraphVarSaversTest, DxfWriterCollectionsAsComponentText) {
  const fs::path old = fs::current_path();
  // With the current folder set to that of the drawing, the component text lands there whether its
  // name is taken as relative or absolute.
  fs::current_path(Home.Dir);
  TDfxWriter w = DefaultWriter();
  w.AddPolylines({Poly("A", 0x0000FF, 1, {1, 3}, {2, -4})});
  w.SaveAsDxf(File("comp.dxf"));
  const bool ok = w.SaveAsComponent();
  // Restored before the assertion, because a failing ASSERT leaves the test at once and later
  // tests would run in the wrong folder.
  fs::current_path(old);
  ASSERT_TRUE(ok);
  const std::string t = ReadBytes(File("comp.dxf.cmp"));
  // Coordinates stand as quoted text with four decimals, and the colour is already the DXF number:
  // 0x0000FF has become 1.
  for (const char* part : {"PolyLineList = <", "'1.0000'", "'-4.0000'", "Layer = 'A'", "LayerName = 'A'", "Color = '1'"})
    EXPECT_NE(t.find(part), std::string::npos) << part;
}

}  // namespace
