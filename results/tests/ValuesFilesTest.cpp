// Curves read from text, irregularity, CSV and RPC III files into a graph
// window, and the values of a window's variables written as text and CSV.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "results/ValuesExport.h"
#include "results/ValuesImport.h"

using namespace zq;
using namespace zq::results;
namespace fs = std::filesystem;

namespace {

// The graph window: the variables it was given.
class TWindow : public TValuesSink {
 public:
  void AddVariable(TStaticGraphVar V) override { Vars.push_back(std::move(V)); }
  void BeginUpdate() override { ++Updates; }
  void EndUpdate() override { --Updates; }
  void SetFullView() override { ++FullViews; }
  std::vector<TStaticGraphVar> Vars;
  int Updates = 0, FullViews = 0;
};

class ValuesFilesTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Dir = fs::temp_directory_path() / ("zq-values-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Dir, ec);
    RPCReaderFactory = nullptr;
    BaseTest::TearDown();
  }
  std::string Write(const std::string& Name, const std::string& Text) {
    const std::string path = (Dir / Name).string();
    std::ofstream(path, std::ios::binary) << Text;
    return path;
  }
  fs::path Dir;
};

TEST_F(ValuesFilesTest, TextTablesByTheirColumns) {
  const struct {
    const char* Text;
    int Columns;
    std::vector<std::string> Names;
  } cases[] = {
      {"% t - time\n% a - first\n% b - second\n0 1 2\n1 3 4\n", 2, {"first", "second"}},
      {"0 1\n1 3\n", 1, {"t.txt"}},
      {"5\n6\n", 0, {}},
      {"% nothing\n\n", 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::string f = Write("t.txt", c.Text);
    EXPECT_EQ(GetTextFileNumberOfVariables(f, "%"), c.Columns);
    TWindow w;
    EXPECT_FALSE(LoadVarsFromTXTfile(w, f));
    ASSERT_EQ(w.Vars.size(), c.Names.size());
    for (size_t k = 0; k < c.Names.size(); ++k) EXPECT_EQ(w.Vars[k].Name, c.Names[k]);
  }
  EXPECT_EQ(GetTextFileNumberOfVariables((Dir / "none.txt").string(), "%"), 0);
  Write("road.wpf", "anything");
  EXPECT_EQ(GetTextFileNumberOfVariables((Dir / "road.wpf").string(), "%"), 1);

  // The shared abscissa and the values; a row with more fields than the
  // columns keeps its first ones, a short row is padded with zeros.
  const std::string f = Write("t.txt", "% t - time\n% a - first\n% b - second\n0 1 2\n1\t3\t4\n2 5 6 7 8\n3 9\n");
  TWindow w;
  ASSERT_TRUE(DoReadMultiColumnTextFile(w, f, 2));
  ASSERT_EQ(w.Vars.size(), 2u);
  EXPECT_EQ(w.Vars[0].X, (TSingleArray{0, 1, 2, 3}));
  EXPECT_EQ(w.Vars[0].Y, (TSingleArray{1, 3, 5, 9}));
  EXPECT_EQ(w.Vars[1].Y, (TSingleArray{2, 4, 6, 0}));
  EXPECT_TRUE(w.Vars[1].GraphTarget);
  EXPECT_EQ(w.Updates, 0);
  EXPECT_EQ(w.FullViews, 1);
}

TEST_F(ValuesFilesTest, TwoColumnBlocksAndTheirNames) {
  const std::string f =
      Write("blocks.txt", "% name=Lift\n% comment=front wing\n0 1\n1 2\n\n0 5\n0.5\t6\t7\n% notes\n2 8\n");
  TWindow w;
  ASSERT_TRUE(DoReadTwoColumnTextFile(w, f));
  ASSERT_EQ(w.Vars.size(), 3u);
  EXPECT_EQ(w.Vars[0].Name, "Lift");
  EXPECT_EQ(w.Vars[0].Comment, "front wing");
  EXPECT_EQ(w.Vars[0].Y, (TSingleArray{1, 2}));
  EXPECT_EQ(w.Vars[1].Name, "blocks.txt");
  EXPECT_EQ(w.Vars[1].Comment, "2");
  EXPECT_EQ(w.Vars[1].X, (TSingleArray{0, 0.5f}));
  EXPECT_EQ(w.Vars[1].Y, (TSingleArray{5, 6}));
  EXPECT_EQ(w.Vars[2].Comment, "3");

  // A " - " line names the block; read into a given variable it does not.
  const std::string g = Write("dash.txt", "% q - angle\n0 1\n");
  TWindow v;
  ASSERT_TRUE(DoReadTwoColumnTextFile(v, g));
  EXPECT_EQ(v.Vars.at(0).Name, "angle");
  TStaticGraphVar into;
  ASSERT_TRUE(DoReadTwoColumnTextFile(v, into, g));
  EXPECT_EQ(into.Name, "dash.txt");
  EXPECT_EQ(into.Y, (TSingleArray{1}));

  // A number that does not convert: message 462, finished blocks stay.
  const std::string bad = Write("bad.txt", "0 1\n\n0 x\n");
  TWindow b;
  EXPECT_FALSE(DoReadTwoColumnTextFile(b, bad));
  EXPECT_EQ(b.Vars.size(), 1u);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find("bad.txt"), std::string::npos);
  TWindow none;
  EXPECT_FALSE(DoReadTwoColumnTextFile(none, (Dir / "none.txt").string()));
  EXPECT_EQ(Messages.Requests.size(), 1u);
}

TEST_F(ValuesFilesTest, IrregularityFiles) {
  // ".irr": metres to millimetres, and the irregularity comment.
  TWindow w;
  ASSERT_TRUE(DoReadTwoColumnTextFile(w, Write("road.irr", "1 0.002\n")));
  ASSERT_EQ(w.Vars.size(), 1u);
  EXPECT_FLOAT_EQ(w.Vars[0].X[0], 1000);
  EXPECT_FLOAT_EQ(w.Vars[0].Y[0], 2);
  EXPECT_EQ(w.Vars[0].Comment, base::LocalisedStrings(10144));

  // ".way": 12 bytes, three points 0.1 apart (a partial value is left).
  const float values[3] = {1.5f, -2, 0.25f};
  std::string bytes(reinterpret_cast<const char*>(values), 12);
  const std::string way = Write("left.way", bytes + "xy");
  TWindow b;
  ASSERT_TRUE(DoReadTwoColumnBinaryFile(b, way));
  ASSERT_EQ(b.Vars.size(), 1u);
  EXPECT_EQ(b.Vars[0].X, (TSingleArray{0, 0.1f, 0.2f}));
  EXPECT_EQ(b.Vars[0].Y, (TSingleArray{1.5f, -2, 0.25f}));
  EXPECT_NE(b.Vars[0].Name.find("left.way"), std::string::npos);
  TWindow e;
  EXPECT_TRUE(DoReadTwoColumnBinaryFile(e, Write("empty.way", "")));
  EXPECT_TRUE(e.Vars.empty());

  // ".tig": four names; one found as named, one in the model's folder, the
  // others nowhere (message 389 each, with the last place tried).
  fs::create_directories(Dir / "model");
  Write("model/right.way", bytes);
  const std::string tig = Write("set.tig", way + "\nright.way\nmissing.way\n");
  TWindow g;
  Messages.Requests.clear();
  DoReadIrregularityGroupFile(g, tig, (Dir / "model").string());
  EXPECT_EQ(g.Vars.size(), 2u);
  ASSERT_EQ(Messages.Requests.size(), 2u);
  EXPECT_NE(Messages.Requests[0].Text.find("missing.way"), std::string::npos);
}

TEST_F(ValuesFilesTest, CSVWrittenAndReadBack) {
  std::vector<TListedVariable> vars(3);
  vars[0].Caption = "Force - body 1";
  vars[1].Caption = "Torque - body 2";
  vars[2].Caption = "Hidden - not shown";
  for (auto& v : vars) {
    v.X = {0, 0.5f, 1};
    v.Selected = true;
  }
  vars[0].Y = {1, -2.5f, 3};
  vars[1].Y = {0.125f, 4, 1e-6f};
  vars[2].Y = {7, 8, 9};
  vars[2].Selected = false;
  vars[2].Visible = false;
  for (const char* sep : {";", ","}) {
    SCOPED_TRACE(sep);
    const std::string f = (Dir / "out.csv").string();
    SaveVariablesValuesAsCSVText(vars, TValuesFormat{}, f, sep);
    EXPECT_EQ(GetCSVFileNumberOfVariables(f, "%"), 2);
    TWindow w;
    ASSERT_TRUE(LoadVarsFromCSVfile(w, f));
    ASSERT_EQ(w.Vars.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
      EXPECT_EQ(w.Vars[k].X, vars[0].X);
      EXPECT_EQ(w.Vars[k].Y, vars[k].Y);
    }
    EXPECT_EQ(w.Vars[0].Name, "Force");
    EXPECT_EQ(w.Vars[0].Comment, "body 1");
    EXPECT_EQ(w.Vars[1].Name, "Torque");
    EXPECT_EQ(w.Vars[1].Comment, "body 2");
  }
  // Nothing selected: the visible variables are written.
  for (auto& v : vars) v.Selected = false;
  const std::string f = (Dir / "visible.csv").string();
  SaveVariablesValuesAsCSVText(vars, TValuesFormat{}, f, ";");
  EXPECT_EQ(GetCSVFileNumberOfVariables(f, "%"), 2);
  EXPECT_THROW(SaveVariablesValuesAsCSVText(vars, TValuesFormat{}, (Dir / "no/such/dir.csv").string(), ";"),
               EInOutError);
}

// The header holds "X", the abscissa's title and one title per value
// column, each ended by the separator, whether the abscissa is shared (one
// table) or not (a block per variable under its own header); the program's
// reader gives the variables back with their names, comments and values.
TEST_F(ValuesFilesTest, CSVHeaderTitlesStandOverTheirColumns) {
  for (const bool shared : {true, false})
    for (const char* sep : {";", ","}) {
      SCOPED_TRACE(std::string(shared ? "shared " : "blocks ") + sep);
      std::vector<TListedVariable> vars(2);
      vars[0].Caption = "Force - body 1";
      vars[1].Caption = "Xtra - body 2";
      vars[0].X = {0, 0.5f, 1};
      vars[1].X = shared ? vars[0].X : TSingleArray{2, 3};
      vars[0].Y = {1, -2.5f, 3};
      vars[1].Y = shared ? TSingleArray{0.125f, 4, 8} : TSingleArray{5, 6};
      for (auto& v : vars) v.Selected = true;
      TValuesFormat format;
      format.LegendX = "Time; s";
      const std::string f = (Dir / "titles.csv").string();
      SaveVariablesValuesAsCSVText(vars, format, f, sep);
      TStringList lines;
      lines.LoadFromFile(f);
      ASSERT_GE(lines.Count(), 2);
      const std::string S = sep;
      const std::string abscissa = S == ";" ? "Time (s) (Time  s)" : "Time  s (Time  s)";
      if (shared)
        EXPECT_EQ(lines[0], "X" + S + abscissa + S + " Force - body 1" + S + " Xtra - body 2" + S);
      else
        EXPECT_EQ(lines[0], "X" + S + abscissa + S + " Force - body 1" + S);
      EXPECT_EQ(GetCSVFileNumberOfVariables(f, "%"), shared ? 2 : 1);
      TWindow w;
      ASSERT_TRUE(LoadVarsFromCSVfile(w, f));
      ASSERT_EQ(w.Vars.size(), 2u);
      for (size_t k = 0; k < 2; ++k) {
        EXPECT_EQ(w.Vars[k].X, vars[k].X);
        EXPECT_EQ(w.Vars[k].Y, vars[k].Y);
      }
      EXPECT_EQ(w.Vars[0].Name, "Force");
      EXPECT_EQ(w.Vars[0].Comment, "body 1");
      EXPECT_EQ(w.Vars[1].Name, "Xtra");
      EXPECT_EQ(w.Vars[1].Comment, "body 2");
    }
}

TEST_F(ValuesFilesTest, OneVariableCSVBlocks) {
  const std::string f = Write("one.csv",
                              "1;99\n"  // before any header: no variable to go to
                              "X;Lift - wing\n0;1\n1;2\n"
                              "X9 comment only\n0,5,7\n");
  EXPECT_EQ(GetCSVFileNumberOfVariables(f, "%"), 1);
  TWindow w;
  ASSERT_TRUE(DoReadTwoColumnCSVFile(w, f));
  ASSERT_EQ(w.Vars.size(), 2u);
  EXPECT_EQ(w.Vars[0].Name, "Lift");
  EXPECT_EQ(w.Vars[0].Comment, "wing");
  EXPECT_EQ(w.Vars[0].Y, (TSingleArray{1, 2}));
  // A header without " - " keeps the name.
  EXPECT_EQ(w.Vars[1].Name, "Lift");
  EXPECT_EQ(w.Vars[1].Comment, "comment only");
  EXPECT_EQ(w.Vars[1].Y, (TSingleArray{5}));
}

// A table row with more fields than the columns: the extra ones are left.
TEST_F(ValuesFilesTest, CSVRowsWithExtraFields) {
  const std::string f = Write("wide.csv", "X a - 1; b - 2;\n0;1;2\n1;3;4;5;6\n");
  TWindow w;
  ASSERT_TRUE(DoReadMultiColumnCSVFile(w, f, 2));
  ASSERT_EQ(w.Vars.size(), 2u);
  EXPECT_EQ(w.Vars[1].Y, (TSingleArray{2, 4}));
}

class TRPCDouble : public TRPCReader {
 public:
  void SetSIConversion(bool Value) override { fSI = Value; }
  bool SIConversion() const override { return fSI; }
  void ParseHeader() override { ++Counts->Headers; }
  void ParseAll() override { ++Counts->Reads; }
  TRPCDataType DataType() const override { return Data; }
  TRPCFileType FileType() const override { return File; }
  const std::vector<TRPCChannel>& Channels() const override { return List; }
  std::vector<TRPCChannel> List;
  TRPCDataType Data = SHORT_INTEGER;
  TRPCFileType File = Time_History;
  // What was asked of the reader, kept by the test: the reader itself goes
  // with the read that made it.
  struct TCounts {
    int Headers = 0, Reads = 0;
  };
  TCounts* Counts = nullptr;

 private:
  bool fSI = false;
};

TEST_F(ValuesFilesTest, RPCChannelsEachWhole) {
  const std::string f = Write("drive.rsp", "rpc");
  TRPCDouble::TCounts made;  // of the reader made last
  const auto install = [&](TRPCDataType Data, TRPCFileType File) {
    RPCReaderFactory = [&, Data, File](const std::string&) {
      auto r = std::make_unique<TRPCDouble>();
      r->Data = Data;
      r->File = File;
      TRPCChannel a;
      a.FDescription = "Wheel force";
      a.FUnitDescription = "kgf";
      a.FSIUnit = "N";
      a.FConvSIType = 3;
      a.FScale = 2;
      a.FSIMultiplier = 9.81;
      a.FDelta_t = 0.01;
      a.SIYArray = {1, 2, 3, 4, 5};
      TRPCChannel b;
      b.FDescription = "Angle";
      b.FUnitDescription = "rad";
      b.FDelta_t = 0.5;
      b.SIYArray = {7, 8};  // a shorter channel with its own step
      r->List = {a, b};
      made = {};
      r->Counts = &made;
      return r;
    };
  };
  install(SHORT_INTEGER, Time_History);
  TWindow w;
  // Cancel loads nothing.
  EXPECT_FALSE(DoReadRPCFile(w, f, [](TRPCReader&) { return platform::mrCancel; }));
  EXPECT_TRUE(w.Vars.empty());
  ASSERT_TRUE(DoReadRPCFile(w, f, [](TRPCReader&) { return platform::mrOk; }));
  ASSERT_EQ(w.Vars.size(), 2u);
  EXPECT_EQ(w.Vars[0].Name, "Wheel force, N (kgf)");
  ASSERT_EQ(w.Vars[0].Y.size(), 5u);
  EXPECT_FLOAT_EQ(w.Vars[0].Y[4], float(5 * 2 * 9.81));
  EXPECT_FLOAT_EQ(w.Vars[0].X[4], 0.04f);
  EXPECT_EQ(w.Vars[1].Name, "Angle, rad");
  EXPECT_EQ(w.Vars[1].X, (TSingleArray{0, 0.5f}));
  EXPECT_EQ(w.Vars[1].Y, (TSingleArray{7, 8}));
  EXPECT_EQ(made.Headers, 1);
  EXPECT_EQ(made.Reads, 1);
  // Without conversion, the file's units.
  TWindow raw;
  ASSERT_TRUE(DoReadRPCFile(raw, f, [](TRPCReader&) { return platform::mrNo; }));
  EXPECT_EQ(raw.Vars[0].Name, "Wheel force, kgf");
  EXPECT_FLOAT_EQ(raw.Vars[0].Y[0], 2);
  // Floating-point files other than time histories are refused.
  install(FLOATING_POINT, Spectral);
  TWindow refused;
  Messages.Requests.clear();
  EXPECT_FALSE(DoReadRPCFile(refused, f, [](TRPCReader&) { return platform::mrNo; }));
  EXPECT_TRUE(refused.Vars.empty());
  EXPECT_EQ(Messages.Requests.size(), 1u);
  // So are floating-point time histories, whose channels come without
  // samples: before the question and before the samples are read.
  install(FLOATING_POINT, Time_History);
  Messages.Requests.clear();
  int asked = 0;
  EXPECT_FALSE(DoReadRPCFile(refused, f, [&](TRPCReader&) { return ++asked, platform::mrOk; }));
  EXPECT_TRUE(refused.Vars.empty());
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(made.Reads, 0);
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "This kind of RPC III file cannot be read.");
}

// A reader's refusal of a layout gives message 1470 once; any other failure
// of the reader is a read error naming the file; neither loads anything.
TEST_F(ValuesFilesTest, RPCRefusalsAndReadErrors) {
  const std::string f = Write("drive.rsp", "rpc");
  struct TFailing : TRPCDouble {
    bool Refuse = false;
    void ParseAll() override {
      if (Refuse) throw TRPCRefusal("PTS_PER_FRAME 100");
      throw std::runtime_error("the file ends inside a group");
    }
  };
  for (const bool refuse : {true, false}) {
    SCOPED_TRACE(refuse ? "refusal" : "read error");
    RPCReaderFactory = [refuse](const std::string&) {
      auto r = std::make_unique<TFailing>();
      r->Refuse = refuse;
      static TRPCDouble::TCounts counts;
      r->Counts = &counts;
      r->List.resize(1);
      return r;
    };
    TWindow w;
    Messages.Requests.clear();
    EXPECT_FALSE(DoReadRPCFile(w, f, [](TRPCReader&) { return platform::mrOk; }));
    EXPECT_TRUE(w.Vars.empty());
    ASSERT_EQ(Messages.Requests.size(), 1u);
    if (refuse)
      EXPECT_EQ(Messages.Requests[0].Text, "This kind of RPC III file cannot be read.");
    else
      EXPECT_NE(Messages.Requests[0].Text.find("drive.rsp"), std::string::npos) << Messages.Requests[0].Text;
  }
}

TEST_F(ValuesFilesTest, ValuesAsText) {
  std::vector<TListedVariable> vars(2);
  vars[0].Name = "q1";
  vars[0].Comment = "angle";
  vars[1].Name = "q2";
  vars[1].Comment = "rate";
  for (auto& v : vars) {
    v.X = {0, 1, 2, 3, 4};
    v.Selected = true;
  }
  vars[0].Y = {0, 2, 1, 1, 3};
  vars[1].Y = {5, 5, 5, 5, 5};
  TValuesFormat f;
  f.GraphText = [](int n) { return n == 540 ? std::string("Values") : n == 541 ? std::string("Col") : std::string("x"); };

  // A shared abscissa: one table, the abscissa in long exponent form.
  auto table = GetVariablesValuesAsText(vars, f, false, false);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ((*table)[0], "%Values");
  EXPECT_EQ((*table)[1], "%Col 1 - " + base::LocalisedStrings(7));
  EXPECT_EQ((*table)[2], "%Col 2 - q1 [angle]");
  EXPECT_EQ((*table)[3], "%Col 3 - q2 [rate]");
  EXPECT_EQ((*table)[4], "%");
  EXPECT_EQ((*table)[6], FloatToStrF(1, ffExponent, 15, 4) + "\t2\t5");
  EXPECT_EQ(table->Count(), 10);

  // Split columns: blocks, two lines "%" between them; coordinates only
  // without headers.
  auto blocks = GetVariablesValuesAsText(vars, f, true, true);
  ASSERT_NE(blocks, nullptr);
  EXPECT_EQ(blocks->Count(), 5 + 2 + 5);
  EXPECT_EQ((*blocks)[0], "0 0");
  EXPECT_EQ((*blocks)[5], "%");
  EXPECT_EQ((*blocks)[7], "0 5");

  // Extrema: the ends and the strict turns (the flat 1, 1 is none).
  auto ext = GetExtVariablesValuesAsText(vars, f, false);
  ASSERT_NE(ext, nullptr);
  EXPECT_EQ((*ext)[4], "0 0");
  EXPECT_EQ((*ext)[5], "1 2");
  EXPECT_EQ((*ext)[6], "4 3");
  EXPECT_EQ((*ext)[7], "%");

  for (auto& v : vars) v.Selected = false;
  EXPECT_EQ(GetVariablesValuesAsText(vars, f, false, false), nullptr);
}

}  // namespace
