// The spreadsheet export of curves: the values table, the scatter chart with
// its references, names, titles and anchor, the OpenDocument table, and the
// template exports with their limits. The files are read back by openpyxl
// and odfpy.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/tests/BaseTestSupport.h"
#include "graphs/office/ExelLimitForm.h"
#include "graphs/office/OfficeExport.h"
#include "graphs/office/OfficeZip.h"
#include "graphs/office/WordExport.h"
#include "graphs/tests/OfficeTestSupport.h"
#include "platform/FileDialogs.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::officetest;
namespace fs = std::filesystem;

namespace {

// Pixels at 96 per inch of a length in points, and EMU (9525 a pixel).
int Px(double Points) { return int(std::lround(Points * 4.0 / 3.0)); }
// At 96 pixels per inch one pixel is 914400 / 96 = 9525 EMU. The anchor checks multiply by it to
// get cell offsets and divide by it to get back to pixels.
constexpr int Emu = 9525;
// Default column width and row height of a new sheet in pixels.
constexpr int ColPx = 64, RowPx = 20;

// The arrays are taken by value and moved in, so a caller that passes named arrays keeps its own
// copies.
TZQChartData Series(const std::string& TX, const std::string& TY, const std::string& Name, TSingleArray X,
                    TSingleArray Y) {
  TZQChartData d;
  d.TitleX = TX;
  d.TitleY = TY;
  d.SeriesName = Name;
  d.x = std::move(X);
  d.y = std::move(Y);
  return d;
}

// Both series have three points, so under the heading row their data fills rows 2 to 4, the rows
// the range checks expect. All values are exact in single precision, which lets the tests compare
// them with doubles without a tolerance.
TZQChartArray TwoSeries() {
  return {Series("t", "a", "first", {0, 0.5f, 1}, {1.25f, 2.5f, -3}),
          Series("s", "b", "second", {10, 20, 30}, {7, 8, 9})};
}

// Googletest builds a new fixture object for each test, so changes to Options in one test don't
// reach the next. Within one test they stay until set again, which matters in the tests that loop
// over cases.
class OfficeExportTest : public zq::testing::BaseTest {
 protected:
  std::string File(const std::string& Name) { return Home.Dir + "/" + Name; }
  sim::TXLSOptions Options;
};

TEST_F(OfficeExportTest, TableOnlyWritesHeadingsAndTwoColumnsPerSeries) {
  ZQ_REQUIRE_READER("xlsx");
  const std::string f = File("table.xlsx");
  // The last argument asks for the table alone. With false, as in the next test, the same call
  // also adds a chart.
  ASSERT_TRUE(WriteChartArrayToFile(f, TwoSeries(), "T", "X", "Y", Options, 0, 0, true));
  const QJsonObject sheet = Inspect("xlsx", f)["sheets"].toArray()[0].toObject();
  const QJsonArray cells = sheet["cells"].toArray();
  // One heading row plus three points. The check is fatal because the loops below index these
  // rows.
  ASSERT_EQ(cells.size(), 4);
  const char* heads[] = {"t", "a", "s", "b"};
  // Series i takes columns 2i and 2i + 1, X before Y, so the headings run t, a, s, b.
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(S(cells[0].toArray()[c]), heads[c]);
    EXPECT_TRUE(sheet["bold"].toArray()[0].toArray()[c].toBool());
    EXPECT_EQ(S(sheet["align"].toArray()[0].toArray()[c]), "right");
    const std::string v = S(sheet["valign"].toArray()[0].toArray()[c]);
    EXPECT_TRUE(v.empty() || v == "bottom") << v;  // bottom is the sheet's default
    EXPECT_FALSE(sheet["bold"].toArray()[1].toArray()[c].toBool());
  }
  // The data of TwoSeries turned into rows: row r holds point r of both series, as x, y, x, y.
  const double values[3][4] = {{0, 1.25, 10, 7}, {0.5, 2.5, 20, 8}, {1, -3, 30, 9}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cells[r + 1].toArray()[c].toDouble(), values[r][c]) << r << "," << c;
  EXPECT_TRUE(sheet["charts"].toArray().isEmpty());
}

TEST_F(OfficeExportTest, ChartIsASmoothScatterWithoutMarkersOverTheColumns) {
  ZQ_REQUIRE_READER("xlsx");
  const std::string f = File("chart.xlsx");
  // The chart title is written only with this option on. The legend option is left alone, so the
  // legend and axis title checks below rest on its default.
  Options.xlsTitle = true;
  // Left and top both 0 mean no position was chosen, and the chart goes to the default place at
  // (250, 50) points.
  ASSERT_TRUE(WriteChartArrayToFile(f, TwoSeries(), "Run 1", "time", "value", Options, 0, 0, false));
  const QJsonObject sheet = Inspect("xlsx", f)["sheets"].toArray()[0].toObject();
  const QJsonArray charts = sheet["charts"].toArray();
  ASSERT_EQ(charts.size(), 1);
  const QJsonObject c = charts[0].toObject();
  EXPECT_EQ(S(c["tagname"]), "scatterChart");
  EXPECT_EQ(S(c["scatterStyle"]), "smoothMarker");
  const QJsonArray s = c["series"].toArray();
  ASSERT_EQ(s.size(), 2);
  // The name is read back from the file, so the expected references don't depend on what the sheet
  // is called.
  const std::string sheetName = S(sheet["name"]);
  EXPECT_EQ(S(s[0].toObject()["name"]), "first");
  // Row 1 is the heading, so three points give rows 2 to 4. The second series starts two columns
  // further on, at C.
  EXPECT_EQ(S(s[0].toObject()["x"]), sheetName + "!$A$2:$A$4");
  EXPECT_EQ(S(s[0].toObject()["y"]), sheetName + "!$B$2:$B$4");
  EXPECT_EQ(S(s[1].toObject()["name"]), "second");
  EXPECT_EQ(S(s[1].toObject()["x"]), sheetName + "!$C$2:$C$4");
  EXPECT_EQ(S(s[1].toObject()["y"]), sheetName + "!$D$2:$D$4");
  for (const auto& v : s) {
    EXPECT_EQ(S(v.toObject()["marker"]), "none");
    EXPECT_TRUE(v.toObject()["smooth"].toBool());
  }
  EXPECT_TRUE(c["legend"].toBool());
  EXPECT_EQ(S(c["title"]), "Run 1");
  EXPECT_EQ(S(c["xtitle"]), "time");
  EXPECT_EQ(S(c["ytitle"]), "value");
  // At (250, 50) points, 600 by 300 points, on a sheet of default cells.
  const int left = Px(250), top = Px(50), right = left + Px(600), bottom = top + Px(300);
  // Each corner is read as column, offset in the column, row, offset in the row, with indices from
  // 0 and offsets in EMU. Here left is 333 pixels: column 5 (5 * 64 = 320) with 13 over, 123825
  // EMU. Top is 67 pixels: row 3 with 7 over, 66675 EMU.
  const QJsonArray from = c["from"].toArray(), to = c["to"].toArray();
  EXPECT_EQ(from[0].toInt(), left / ColPx);
  EXPECT_EQ(from[1].toInt(), left % ColPx * Emu);
  EXPECT_EQ(from[2].toInt(), top / RowPx);
  EXPECT_EQ(from[3].toInt(), top % RowPx * Emu);
  // The far corner: right is 333 + 800 = 1133 pixels, column 17 with 45 over, and bottom is 67 +
  // 400 = 467 pixels, row 23 with 7 over. The size is rounded to pixels apart from the position
  // and then added.
  EXPECT_EQ(to[0].toInt(), right / ColPx);
  EXPECT_EQ(to[1].toInt(), right % ColPx * Emu);
  EXPECT_EQ(to[2].toInt(), bottom / RowPx);
  EXPECT_EQ(to[3].toInt(), bottom % RowPx * Emu);
}

TEST_F(OfficeExportTest, LegendTitlesAndPlacementFollowTheOptions) {
  ZQ_REQUIRE_READER("xlsx");
  // Legend, Title, TitleX, Left and Top are the inputs of a case; XTitle and YTitle say whether
  // each axis title is expected in the file.
  struct TCase {
    bool Legend, Title;
    std::string TitleX;
    int Left, Top;
    bool XTitle, YTitle;
  };
  const TCase cases[] = {
      {false, false, "t", 0, 0, false, false},  // no legend: no axis titles either
      {true, false, "", 10, 0, false, true},    // an empty first TitleX: no category title; placed at (10, 0)
      {true, true, "t", 0, 20, true, true},
  };
  // Numbers the output files, so each case is read from its own file and a failure message names
  // it.
  int n = 0;
  for (const TCase& k : cases) {
    const std::string f = File("opt" + std::to_string(n++) + ".xlsx");
    // Both options are set on every pass, because Options keeps the values of the case before.
    Options.xlsLegend = k.Legend;
    Options.xlsTitle = k.Title;
    TZQChartArray charts = TwoSeries();
    // Only the first series loses its heading. The call below still passes "X" as the axis title,
    // so a missing category title in the second case comes from this empty TitleX.
    charts[0].TitleX = k.TitleX;
    ASSERT_TRUE(WriteChartArrayToFile(f, charts, "Title", "X", "Y", Options, k.Left, k.Top, false));
    const QJsonObject c = Inspect("xlsx", f)["sheets"].toArray()[0].toObject()["charts"].toArray()[0].toObject();
    EXPECT_EQ(c["legend"].toBool(), k.Legend) << f;
    EXPECT_EQ(c["title"].isString(), k.Title) << f;
    EXPECT_EQ(c["xtitle"].isString(), k.XTitle) << f;
    EXPECT_EQ(c["ytitle"].isString(), k.YTitle) << f;
    // One coordinate other than 0 is enough for both to be taken as given. So (10, 0) gives 13 and
    // 0 pixels, with top not falling back to 50 points, and (0, 20) gives 0 and 27.
    const int left = Px(k.Left || k.Top ? k.Left : 250), top = Px(k.Left || k.Top ? k.Top : 50);
    const QJsonArray from = c["from"].toArray();
    // Puts the pixel position together again from cell and offset; the default place gives 5 * 64
    // + 13 = 333.
    EXPECT_EQ(from[0].toInt() * ColPx + from[1].toInt() / Emu, left) << f;
    EXPECT_EQ(from[2].toInt() * RowPx + from[3].toInt() / Emu, top) << f;
  }
}

TEST_F(OfficeExportTest, NoSeriesGivesAnEmptyChart) {
  ZQ_REQUIRE_READER("xlsx");
  const std::string f = File("empty.xlsx");
  // An empty list is not an error: the export succeeds and the chart is there, without series.
  ASSERT_TRUE(WriteChartArrayToFile(f, {}, "T", "X", "Y", Options, 0, 0, false));
  const QJsonObject c = Inspect("xlsx", f)["sheets"].toArray()[0].toObject()["charts"].toArray()[0].toObject();
  EXPECT_TRUE(c["series"].toArray().isEmpty());
  // The axis title "X" is passed, yet none is written, as there is no first series with a TitleX.
  EXPECT_FALSE(c["xtitle"].isString());
}

TEST_F(OfficeExportTest, OdsTableHoldsTheSameCells) {
  ZQ_REQUIRE_READER("ods");
  const std::string f = File("table.ods");
  TZQChartArray charts = TwoSeries();
  charts[1].x.push_back(40);  // a longer second series: the first one's cells stay empty
  charts[1].y.push_back(10);
  ASSERT_TRUE(WriteChartArrayToFile(f, charts, "T", "X", "Y", Options, 0, 0, true));
  const QJsonObject t = Inspect("ods", f)["tables"].toArray()[0].toObject();
  const QJsonArray cells = t["cells"].toArray();
  // The longer series sets the number of rows: one heading and four points.
  ASSERT_EQ(cells.size(), 5);
  const char* heads[] = {"t", "a", "s", "b"};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(S(cells[0].toArray()[c]), heads[c]);
    EXPECT_TRUE(t["bold"].toArray()[0].toArray()[c].toBool());
  }
  const double values[3][4] = {{0, 1.25, 10, 7}, {0.5, 2.5, 20, 8}, {1, -3, 30, 9}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cells[r + 1].toArray()[c].toDouble(), values[r][c]);
  const QJsonArray last = cells[4].toArray();
  EXPECT_TRUE(last[0].isNull());
  EXPECT_TRUE(last[1].isNull());
  EXPECT_EQ(last[2].toDouble(), 40);
  EXPECT_EQ(last[3].toDouble(), 10);
}

TEST_F(OfficeExportTest, UnwritableFileGivesTheFileError) {
  // The parent folders don't exist, so the file can't be created.
  const std::string f = File("no/such/folder/x.xlsx");
  EXPECT_FALSE(WriteChartArrayToFile(f, TwoSeries(), "T", "X", "Y", Options, 0, 0, false));
  // Exactly one message may be shown. The check is fatal because the lines below read element 0.
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, base::mtError);
  EXPECT_NE(Messages.Requests[0].Text.find(f), std::string::npos);
}

TEST_F(OfficeExportTest, TemplateRowsCutOrThinOut) {
  // 100000 points thinned: step 100000 div 31990 + 1 = 4, 25000 rows; cut:
  // the points 0 to 31990. 31991 points are written whole.
  EXPECT_EQ(TemplateRows(100000, true).Step, 4);
  // The kept points are 0, 4, ..., 99996, which makes 99996 / 4 + 1 = 25000 rows.
  EXPECT_EQ(TemplateRows(100000, true).Count, 25000);
  EXPECT_EQ(TemplateRows(100000, false).Step, 1);
  EXPECT_EQ(TemplateRows(100000, false).Count, 31991);
  // The step formula alone would give 31991 div 31990 + 1 = 2 and drop half of the points. A
  // series that fits must therefore be recognised before the formula is used, even when thinning
  // out is asked for.
  EXPECT_EQ(TemplateRows(31991, true).Count, 31991);
  EXPECT_EQ(TemplateRows(31991, true).Step, 1);
  EXPECT_EQ(TemplateRows(1, true).Count, 1);
  EXPECT_EQ(TemplateRows(0, false).Count, 0);
}

TEST_F(OfficeExportTest, BothOfficeClassesCountAsRegistered) {
  EXPECT_TRUE(IsClassRegistered(ExcelApplicationClassID));
  EXPECT_TRUE(IsClassRegistered(WordApplicationClassID));
  EXPECT_FALSE(IsClassRegistered("{00000000-0000-0000-0000-000000000000}"));
}

}  // namespace

// ---------------------------------------------------------------- templates

class ExcelTemplateTest : public OfficeExportTest {
 protected:
  void SetUp() override {
    OfficeExportTest::SetUp();
    fOldQuestion = ExcelLimitQuestion;
    // The question is a global hook, replaced here so that no window opens. The lambda holds this
    // fixture's address, so it must not stay installed after the test.
    ExcelLimitQuestion = [this](const std::string& Q, bool CanThinOut) {
      Questions.push_back({Q, CanThinOut});
      // With no answer prepared the question counts as cancelled, so an export that asks
      // unexpectedly fails instead of going on.
      if (Answers.empty()) return 0;
      const int a = Answers.front();
      // Answers are used up from the front, one for each question, so a test must set them again
      // before its next export.
      Answers.erase(Answers.begin());
      return a;
    };
    const std::string shipped = std::string(ZQ_SOURCE_DIR) + "/data";
    // The exports work with templates in the test's home folder, which lets a test overwrite one
    // without touching the shipped file. If this fails, the test body is not run, but TearDown
    // still is.
    ASSERT_TRUE(EnsureExcelTemplates(shipped, Home.Dir));
    Options.xlsTemplateFile = Home.Dir + "/templates/template1.xlsx";
    Options.xlsHistTemplateFile = Home.Dir + "/templates/histogram1.xlsx";
  }
  void TearDown() override {
    // The old hook goes back before the base class clears up, while this fixture is still alive.
    ExcelLimitQuestion = fOldQuestion;
    OfficeExportTest::TearDown();
  }
  // Reads the file anew on each call and gives its first sheet only. Tests that need several parts
  // of a large sheet keep the result.
  QJsonObject Sheet(const std::string& F) { return Inspect("xlsx", F)["sheets"].toArray()[0].toObject(); }
  QJsonObject Chart(const std::string& F) { return Sheet(F)["charts"].toArray()[0].toObject(); }

  // The text of each question asked, and whether thinning out was offered with it, in the order
  // asked.
  std::vector<std::pair<std::string, bool>> Questions;
  std::vector<int> Answers;  // 0 cancel, 1 cut, 2 thin out

 private:
  std::function<int(const std::string&, bool)> fOldQuestion;
};

TEST_F(ExcelTemplateTest, TemplateChartTakesTheNewSeriesAtC5) {
  ZQ_REQUIRE_READER("xlsx");
  for (bool del : {true, false}) {
    Options.xlsDeleteSeries = del;
    const std::string f = File(del ? "deleted.xlsx" : "kept.xlsx");
    ASSERT_TRUE(WriteChartArrayToTemplateFile(f, TwoSeries(), "T", Options));
    const QJsonObject sheet = Sheet(f);
    // Cell C1, the X heading of the second series: the template export lays out its columns as the
    // plain one does.
    EXPECT_EQ(S(sheet["cells"].toArray()[0].toArray()[2]), "s");
    const QJsonObject c = sheet["charts"].toArray()[0].toObject();
    EXPECT_EQ(S(c["tagname"]), "scatterChart");
    // The anchor counts from 0, so cell C5 reads as column 2 and row 4.
    const QJsonArray from = c["from"].toArray();
    EXPECT_EQ(from[0].toInt(), 2);  // column C
    EXPECT_EQ(from[2].toInt(), 4);  // row 5
    const QJsonArray s = c["series"].toArray();
    ASSERT_EQ(s.size(), del ? 2 : 3) << f;
    // When the template's own series is kept it sits at index 0 and pushes the new ones back by
    // one.
    const int first = del ? 0 : 1;
    if (!del) EXPECT_EQ(S(s[0].toObject()["name"]), "sample");  // the template's own stays first
    const std::string sheetName = S(sheet["name"]);
    EXPECT_EQ(S(s[first].toObject()["name"]), "first");
    EXPECT_EQ(S(s[first].toObject()["x"]), sheetName + "!$A$2:$A$4");
    EXPECT_EQ(S(s[first].toObject()["y"]), sheetName + "!$B$2:$B$4");
    EXPECT_EQ(S(s[first + 1].toObject()["x"]), sheetName + "!$C$2:$C$4");
    EXPECT_EQ(S(s[first + 1].toObject()["y"]), sheetName + "!$D$2:$D$4");
    // A title is passed, but xlsTitle was not switched on, so the chart shows none.
    EXPECT_FALSE(c["title"].isString());
  }
  EXPECT_TRUE(Questions.empty());
}

TEST_F(ExcelTemplateTest, OnePointSeriesKeepsItsColumnsWithoutAChartSeries) {
  ZQ_REQUIRE_READER("xlsx");
  TZQChartArray charts = TwoSeries();
  // One point is too short for a curve. Its values still go to the sheet, but the chart gets only
  // the first series.
  charts[1].x = {5};
  charts[1].y = {6};
  Options.xlsTitle = true;
  ASSERT_TRUE(WriteChartArrayToTemplateFile(File("one.xlsx"), charts, "Title", Options));
  const QJsonObject sheet = Sheet(File("one.xlsx"));
  EXPECT_EQ(sheet["cells"].toArray()[1].toArray()[2].toDouble(), 5);
  const QJsonObject c = sheet["charts"].toArray()[0].toObject();
  EXPECT_EQ(c["series"].toArray().size(), 1);
  EXPECT_EQ(S(c["title"]), "Title");
}

TEST_F(ExcelTemplateTest, MoreThan128SeriesAreCutAfterTheQuestion) {
  ZQ_REQUIRE_READER("xlsx");
  TZQChartArray charts;
  // One series more than the limit. Each has two points, since a single point would give no chart
  // series and spoil the count.
  for (int i = 0; i < 129; ++i) charts.push_back(Series("x", "y", "s" + std::to_string(i), {0, 1}, {1, float(i)}));
  Answers = {0};
  EXPECT_FALSE(WriteChartArrayToTemplateFile(File("cancel.xlsx"), charts, "T", Options));
  EXPECT_FALSE(fs::exists(File("cancel.xlsx")));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_FALSE(Questions[0].second);  // thinning out is not offered
  EXPECT_NE(Questions[0].first.find("128"), std::string::npos);
  // The first answer was used up by the cancelled export, so the repeated question needs a new
  // one.
  Answers = {1};
  ASSERT_TRUE(WriteChartArrayToTemplateFile(File("cut.xlsx"), charts, "T", Options));
  const QJsonArray s = Chart(File("cut.xlsx"))["series"].toArray();
  ASSERT_EQ(s.size(), 128);
  // Cutting keeps the front of the list: 128 series named from s0 to s127.
  EXPECT_EQ(S(s[127].toObject()["name"]), "s127");
}

TEST_F(ExcelTemplateTest, LongSeriesAreThinnedOutOrCut) {
  ZQ_REQUIRE_READER("xlsx");
  TSingleArray x(100000), y(100000);
  // X equals the point's index, so a cell shows directly which point was kept. Indices of this
  // size are exact in single precision.
  for (int k = 0; k < 100000; ++k) {
    x[size_t(k)] = float(k);
    y[size_t(k)] = float(k % 7);
  }
  const TZQChartArray charts = {Series("t", "v", "long", x, y)};
  Answers = {2};
  ASSERT_TRUE(WriteChartArrayToTemplateFile(File("thin.xlsx"), charts, "T", Options));
  ASSERT_EQ(Questions.size(), 1u);
  EXPECT_TRUE(Questions[0].second);
  EXPECT_NE(Questions[0].first.find("32000"), std::string::npos);
  QJsonObject sheet = Sheet(File("thin.xlsx"));
  QJsonArray cells = sheet["cells"].toArray();
  ASSERT_EQ(cells.size(), 25001);  // heading + points 0, 4, ..., 99996
  EXPECT_EQ(cells[2].toArray()[0].toDouble(), 4);
  EXPECT_EQ(cells[25000].toArray()[0].toDouble(), 99996);
  // This is 1, since 7 * 14285 = 99995. It shows that Y is taken from the same point as X after
  // thinning out.
  EXPECT_EQ(cells[25000].toArray()[1].toDouble(), 99996 % 7);
  const std::string sheetName = S(sheet["name"]);
  // The reference must follow the rows written, not the points given: 25000 rows below the heading
  // end at row 25001.
  EXPECT_EQ(S(sheet["charts"].toArray()[0].toObject()["series"].toArray()[0].toObject()["x"]),
            sheetName + "!$A$2:$A$25001");

  Answers = {1};
  ASSERT_TRUE(WriteChartArrayToTemplateFile(File("cut.xlsx"), charts, "T", Options));
  cells = Sheet(File("cut.xlsx"))["cells"].toArray();
  ASSERT_EQ(cells.size(), 31992);  // heading + points 0 to 31990
  EXPECT_EQ(cells[31991].toArray()[0].toDouble(), 31990);
}

TEST_F(ExcelTemplateTest, UnusableTemplatesAreReported) {
  // A template that cannot be read: the file error with its path.
  Options.xlsTemplateFile = File("missing.xlsx");
  EXPECT_FALSE(WriteChartArrayToTemplateFile(File("a.xlsx"), TwoSeries(), "T", Options));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_NE(Messages.Requests[0].Text.find(File("missing.xlsx")), std::string::npos);
  // A failed export must leave no output file behind.
  EXPECT_FALSE(fs::exists(File("a.xlsx")));
  // One without a chart: 183.
  Messages.Requests.clear();
  // A table-only export serves as a readable workbook without a chart, so the failure below comes
  // from the missing chart and not from reading the file.
  ASSERT_TRUE(WriteChartArrayToFile(File("plain.xlsx"), TwoSeries(), "T", "X", "Y", Options, 0, 0, true));
  Options.xlsTemplateFile = File("plain.xlsx");
  EXPECT_FALSE(WriteChartArrayToTemplateFile(File("b.xlsx"), TwoSeries(), "T", Options));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, "The template workbook has no chart.");
  EXPECT_FALSE(fs::exists(File("b.xlsx")));
}

TEST_F(ExcelTemplateTest, WritingIntoTheTemplateAsksFirst) {
  const std::string t = Options.xlsTemplateFile;
  // The size before the first attempt, to show that answering no leaves the template as it was.
  const auto before = fs::file_size(t);
  Messages.Answers.push_back({platform::mrNo, false});
  EXPECT_FALSE(WriteChartArrayToTemplateFile(t, TwoSeries(), "T", Options));
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Type, base::mtWarning);
  EXPECT_EQ(fs::file_size(t), before);
  // After a yes the same path is both the template read and the file written, and the export must
  // still succeed.
  Messages.Answers.push_back({platform::mrYes, false});
  EXPECT_TRUE(WriteChartArrayToTemplateFile(t, TwoSeries(), "T", Options));
}

TEST_F(ExcelTemplateTest, HistogramGivesAColumnPerSeries) {
  ZQ_REQUIRE_READER("xlsx");
  // A bar series has one value here, and its TitleY becomes the heading. X gets no column, so the
  // second series stands in column B, not in C as for curves.
  TZQChartArray bars = {Series("", "left", "L", {0}, {3}), Series("", "right", "R", {0}, {5})};
  for (bool del : {true, false}) {
    Options.xlsDeleteSeries = del;
    const std::string f = File(del ? "h1.xlsx" : "h2.xlsx");
    ASSERT_TRUE(WriteHistogramToTemplateFile(f, bars, "T", Options));
    const QJsonObject sheet = Sheet(f);
    const QJsonArray cells = sheet["cells"].toArray();
    ASSERT_EQ(cells.size(), 2);
    EXPECT_EQ(S(cells[0].toArray()[0]), "left");
    EXPECT_EQ(S(cells[0].toArray()[1]), "right");
    EXPECT_TRUE(sheet["bold"].toArray()[0].toArray()[1].toBool());
    EXPECT_EQ(cells[1].toArray()[0].toDouble(), 3);
    EXPECT_EQ(cells[1].toArray()[1].toDouble(), 5);
    const QJsonObject c = sheet["charts"].toArray()[0].toObject();
    EXPECT_EQ(S(c["tagname"]), "barChart");
    const QJsonArray s = c["series"].toArray();
    ASSERT_EQ(s.size(), del ? 2 : 5);  // the template's three bars stay first when kept
    const std::string sheetName = S(sheet["name"]);
    // Counting from the end finds the new series in both passes, whether or not the template's
    // three bars stand before them.
    EXPECT_EQ(S(s[s.size() - 2].toObject()["y"]), sheetName + "!$A$2:$A$2");
    EXPECT_EQ(S(s[s.size() - 1].toObject()["y"]), sheetName + "!$B$2:$B$2");
    EXPECT_EQ(S(s[s.size() - 1].toObject()["name"]), "R");
  }
}

TEST_F(OfficeExportTest, EntryPointAsksForTheFileAndOpensItUnlessUnattended) {
  std::vector<platform::TFileDialogRequest> asked;
  // This handler and the one for opening files hold references to local variables, so both must be
  // put back before the test returns.
  const auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest& R) {
    asked.push_back(R);
    platform::TFileDialogAnswer a;
    a.Accepted = true;
    // The request is already stored when the name is chosen, so the size is 1 on the first call:
    // the table goes to an .ods file, the chart to an .xlsx file.
    a.FileName = File(asked.size() == 1 ? "entry.ods" : "entry2.xlsx");
    return a;
  });
  std::vector<std::string> opened;
  const auto oldOpen = OpenOfficeDocument;
  OpenOfficeDocument = [&](const std::string& F) { opened.push_back(F); };
  ExportChartArrayToExcel(TwoSeries(), "T", "X", "Y", Options, 0, 0, true);
  // Marks the run as unattended: the second export still asks for a name and writes its file, but
  // must not open it.
  base::RunMode = 1;
  Options.xlsTemplateFile.clear();
  ExportChartArrayToExcel(TwoSeries(), "T", "X", "Y", Options, 0, 0, false);
  // All global state is restored before the first ASSERT, because a failed one leaves the test at
  // once and would skip the clean-up.
  base::RunMode = 0;
  platform::SetFileDialogHandler(old);
  OpenOfficeDocument = oldOpen;
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[0].Mode, platform::TFileDialogMode::Save);
  EXPECT_NE(asked[0].Filter.find("*.ods"), std::string::npos);  // tables may be OpenDocument
  EXPECT_EQ(asked[1].Filter.find("*.ods"), std::string::npos);
  EXPECT_TRUE(fs::exists(File("entry.ods")));
  EXPECT_TRUE(fs::exists(File("entry2.xlsx")));
  // Only the first export was attended, so just its file was handed over for opening.
  EXPECT_EQ(opened, std::vector<std::string>{File("entry.ods")});
}

// Where an office suite is installed, its headless mode converts every kind
// of written file to PDF.
TEST_F(ExcelTemplateTest, OfficeSuiteConvertsEveryWrittenFile) {
  std::string suite;
  for (const char* p : {"soffice", "libreoffice"})
    if (std::system((std::string("command -v ") + p + " >/dev/null 2>&1").c_str()) == 0) suite = p;
  // Both names are tried and the last one found is used. Without either the test is skipped, not
  // failed.
  if (suite.empty()) GTEST_SKIP() << "no office suite installed";
  ASSERT_TRUE(WriteChartArrayToFile(File("s.xlsx"), TwoSeries(), "T", "X", "Y", Options, 0, 0, false));
  ASSERT_TRUE(WriteChartArrayToFile(File("o.ods"), TwoSeries(), "T", "X", "Y", Options, 0, 0, true));
  ASSERT_TRUE(WriteChartArrayToTemplateFile(File("t.xlsx"), TwoSeries(), "T", Options));
  ASSERT_TRUE(WriteHistogramToTemplateFile(File("h.xlsx"), TwoSeries(), "T", Options));
  ASSERT_TRUE(WriteTableToDocx(File("w.docx"), {{"a", "b"}, {"1", "2"}}, "T"));
  ASSERT_TRUE(WriteChartArrayToDocx(File("c.docx"), TwoSeries()));
  const char* files[] = {"s.xlsx", "o.ods", "t.xlsx", "h.xlsx", "w.docx", "c.docx"};
  // A profile of its own inside the test's home folder keeps the run apart from the user's office
  // settings.
  std::string cmd = suite + " -env:UserInstallation=file://" + Home.Dir + "/lo --headless --convert-to pdf --outdir '" +
                    Home.Dir + "/pdf'";
  for (const char* f : files) cmd += " '" + File(f) + "'";
  EXPECT_EQ(std::system((cmd + " >/dev/null 2>&1").c_str()), 0);
  // All results land in one folder under the name without its extension, so the six source files
  // need different stems.
  for (const char* f : files) EXPECT_TRUE(fs::exists(Home.Dir + "/pdf/" + fs::path(f).stem().string() + ".pdf")) << f;
  // The suite reads the template charts with their rebuilt series.
  const std::string toOds = suite + " -env:UserInstallation=file://" + Home.Dir + "/lo --headless --convert-to ods --outdir '" +
                            Home.Dir + "/ods' '" + File("t.xlsx") + "' '" + File("h.xlsx") + "' >/dev/null 2>&1";
  ASSERT_EQ(std::system(toOds.c_str()), 0);
  const QJsonObject t = Inspect("odschart", Home.Dir + "/ods/t.ods")["charts"].toArray()[0].toObject();
  EXPECT_EQ(S(t["class"]), "chart:scatter");
  const QJsonArray ts = t["series"].toArray();
  ASSERT_EQ(ts.size(), 2);
  // Only the Y ranges are compared: columns B and D, three points each.
  EXPECT_EQ(S(ts[0]), "Sheet1.B2:Sheet1.B4");
  EXPECT_EQ(S(ts[1]), "Sheet1.D2:Sheet1.D4");
  const QJsonObject h = Inspect("odschart", Home.Dir + "/ods/h.ods")["charts"].toArray()[0].toObject();
  EXPECT_EQ(S(h["class"]), "chart:bar");
  const QJsonArray hs = h["series"].toArray();
  ASSERT_EQ(hs.size(), 2);
  // A histogram has no X columns, so the first series is in column A. All three points of
  // TwoSeries are in the range.
  EXPECT_EQ(S(hs[0]), "Sheet1.A2:Sheet1.A4");
}

TEST_F(OfficeExportTest, TablesBeyondAWorksheetAreRefused) {
  // 1048576 points need 1048577 rows with the headings; 8193 series need
  // 16386 columns.
  TZQChartArray tall = {Series("t", "v", "s", TSingleArray(1048576), TSingleArray(1048576))};
  // Each series takes two columns, so 8193 of them pass the worksheet's limit of 16384 by two.
  TZQChartArray wide(8193, Series("t", "v", "s", {0}, {0}));
  for (const TZQChartArray* c : {&tall, &wide}) {
    Messages.Requests.clear();
    EXPECT_FALSE(WriteChartArrayToFile(File("big.xlsx"), *c, "T", "X", "Y", Options, 0, 0, true));
    EXPECT_FALSE(fs::exists(File("big.xlsx")));
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Type, base::mtError);
  }
  // The largest table that fits is written.
  tall[0].x.pop_back();
  tall[0].y.pop_back();
  // 8192 series need exactly 16384 columns, the full width of a worksheet.
  wide.pop_back();
  EXPECT_TRUE(WriteChartArrayToFile(File("wide.xlsx"), wide, "T", "X", "Y", Options, 0, 0, true));
}

TEST_F(OfficeExportTest, LimitFormOffersCutThinOutAndCancel) {
  TExelLimitForm f(nullptr);
  EXPECT_EQ(f.Caption(), "Запрос");
  EXPECT_EQ(f.ClientWidth(), 297);
  EXPECT_EQ(f.ClientHeight(), 89);
  EXPECT_EQ(f.btnCut->Caption(), "Отсечь");
  // Each button closes the form with a different result, which is how the caller can tell cutting,
  // thinning out and cancelling apart.
  EXPECT_EQ(f.btnCut->ModalResult, platform::mrYes);
  EXPECT_EQ(f.btnThinOut->Caption(), "Проредить");
  EXPECT_EQ(f.btnThinOut->ModalResult, platform::mrOk);
  EXPECT_TRUE(f.btnThinOut->Default);
  EXPECT_EQ(f.Button3->Caption(), "Отмена");
  EXPECT_EQ(f.Button3->ModalResult, platform::mrCancel);
}

namespace {

TEST_F(OfficeExportTest, NamesStartingWithAnEqualSignAreShownAsWritten) {
  // A name that reads like a formula is still the user's text: the series,
  // the chart and both axes show it as it stands, not a reference.
  ZQ_REQUIRE_READER("xlsx");
  const std::string f = File("equals.xlsx");
  Options.xlsTitle = true;
  // The legend option has to be on as well, since without it the axis titles are left out.
  Options.xlsLegend = true;
  TZQChartArray charts = TwoSeries();
  charts[0].SeriesName = "=1+1";
  // Besides the equal sign, this name holds a cell reference and the characters & and <, which
  // have to be escaped in the workbook's XML and come back unchanged.
  charts[1].SeriesName = "=Sheet1!$A$1 & <b>";
  ASSERT_TRUE(WriteChartArrayToFile(f, charts, "=SUM(A2:A4)", "=t", "=a*2", Options, 0, 0, false));
  const QJsonObject c = Inspect("xlsx", f)["sheets"].toArray()[0].toObject()["charts"].toArray()[0].toObject();
  const QJsonArray s = c["series"].toArray();
  ASSERT_EQ(s.size(), 2);
  EXPECT_EQ(S(s[0].toObject()["name"]), "=1+1");
  EXPECT_EQ(S(s[1].toObject()["name"]), "=Sheet1!$A$1 & <b>");
  EXPECT_EQ(S(c["title"]), "=SUM(A2:A4)");
  EXPECT_EQ(S(c["xtitle"]), "=t");
  EXPECT_EQ(S(c["ytitle"]), "=a*2");
}

}  // namespace
