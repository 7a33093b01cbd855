// The text-document export: tables under a right-aligned title with a bold
// heading row, list views as tables, the empty table, and the chart part
// with its values and embedded data sheet. Read back by python-docx, by the
// chart part's XML and by openpyxl for the embedded workbook.

#include <gtest/gtest.h>

#include <filesystem>

#include "base/tests/BaseTestSupport.h"
#include "graphs/office/WordExport.h"
#include "graphs/tests/OfficeTestSupport.h"
#include "platform/FileDialogs.h"
#include "platform/ui/ComCtrls.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::officetest;
namespace fs = std::filesystem;

namespace {

// Writes text documents into the test's home directory, reads them back as JSON through Inspect,
// and compares the result with the data that went in. The writers are called directly with a path,
// while the entry points take theirs from the file dialog. Since the dialog handler and the
// document opener are shared by the whole process, a test that replaces one saves the old value
// and restores it itself; the fixture does not do this.
class WordExportTest : public zq::testing::BaseTest {
 protected:
  std::string File(const std::string& Name) { return Home.Dir + "/" + Name; }
};

TEST_F(WordExportTest, TableUnderARightAlignedTitle) {
  ZQ_REQUIRE_READER("docx");
  // The cell "2 & <3>" holds characters that are markup in XML, so it comes back unchanged only if
  // the writer escapes them.
  const TWordTable t = {{"a", "b", "c"}, {"1", "2 & <3>", "3"}};
  ASSERT_TRUE(WriteTableToDocx(File("t.docx"), t, "T"));
  const QJsonObject d = Inspect("docx", File("t.docx"));
  const QJsonArray p = d["paragraphs"].toArray();
  // Only the first paragraph is fixed; others may follow it, so the count is a lower bound.
  ASSERT_GE(p.size(), 1);
  EXPECT_EQ(S(p[0].toObject()["text"]), "T");
  EXPECT_EQ(p[0].toObject()["align"].toInt(), 2);  // right
  const QJsonArray tables = d["tables"].toArray();
  ASSERT_EQ(tables.size(), 1);
  const QJsonObject table = tables[0].toObject();
  const QJsonArray cells = table["cells"].toArray();
  ASSERT_EQ(cells.size(), 2);
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(S(cells[i].toArray()[j]), t[size_t(i)][size_t(j)]);
      // Bold is checked in both directions: set on each cell of row 0 and clear on each cell of
      // row 1.
      EXPECT_EQ(table["bold"].toArray()[i].toArray()[j].toBool(), i == 0);
    }
  EXPECT_EQ(S(table["style"]), "Table Grid");

  // An empty title: only the paragraph break before the table.
  ASSERT_TRUE(WriteTableToDocx(File("u.docx"), t, ""));
  const QJsonArray q = Inspect("docx", File("u.docx"))["paragraphs"].toArray();
  ASSERT_GE(q.size(), 1);
  EXPECT_EQ(S(q[0].toObject()["text"]), "");
}

TEST_F(WordExportTest, EmptyTableGives206AndWritesNothing) {
  // Two shapes count as empty: a table with no rows, and one whose single row has no cells.
  for (const TWordTable& t : {TWordTable{}, TWordTable{{}}}) {
    // Without this the second pass would still hold the first pass's message and count two.
    Messages.Requests.clear();
    EXPECT_FALSE(WriteTableToDocx(File("e.docx"), t, "T"));
    EXPECT_FALSE(fs::exists(File("e.docx")));
    ASSERT_EQ(Messages.Requests.size(), 1u);
    // The expected text follows the writer's two sources: string 206 when it is loaded, otherwise
    // the built-in English sentence. The check therefore holds with or without the string file.
    EXPECT_EQ(Messages.Requests[0].Text, base::LocalisedStrings(206).empty() ? "The table is empty: nothing is exported."
                                                                               : base::LocalisedStrings(206));
  }
  // The entry point asks nothing before the message.
  int dialogs = 0;
  // Counts the questions and answers with a default reply. It refers to a local counter, so the
  // old handler goes back before the test ends.
  const auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    ++dialogs;
    return platform::TFileDialogAnswer{};
  });
  ExportTableToWord({}, "T");
  platform::SetFileDialogHandler(old);
  EXPECT_EQ(dialogs, 0);
}

TEST_F(WordExportTest, ListViewBecomesATableTitledTitle) {
  ui::TListView lv(nullptr);
  for (const char* c : {"Name", "Value", "Unit"}) lv.AddColumn(c, 50);
  ui::TListItem* a = lv.AddItem("x");
  // The item's own text fills column 0, and sub-item k fills column k + 1.
  a->SubItems().Add("1");
  a->SubItems().Add("m");
  ui::TListItem* b = lv.AddItem("y");
  b->SubItems().Add("2");  // fewer sub-items than columns: the rest stays empty
  const TWordTable t = ListViewTable(lv);
  // The column captions become row 0. Item y has one sub-item for two remaining columns, so its
  // row is filled up with "" to the full width of three.
  EXPECT_EQ(t, (TWordTable{{"Name", "Value", "Unit"}, {"x", "1", "m"}, {"y", "2", ""}}));

  // The entry point writes it under the title "Title" into the chosen file.
  ZQ_REQUIRE_READER("docx");
  const auto old = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    platform::TFileDialogAnswer r;
    r.Accepted = true;
    r.FileName = File("lv.docx");
    return r;
  });
  std::string opened;
  const auto oldOpen = OpenOfficeDocument;
  // Records the path instead of opening the document, which shows that the entry point passes on
  // exactly the file chosen in the dialog.
  OpenOfficeDocument = [&](const std::string& F) { opened = F; };
  ExportListViewToWord(lv);
  // Both replacements refer to locals of this test, so they are taken out before any check that
  // could end it early.
  platform::SetFileDialogHandler(old);
  OpenOfficeDocument = oldOpen;
  EXPECT_EQ(opened, File("lv.docx"));
  const QJsonObject d = Inspect("docx", File("lv.docx"));
  EXPECT_EQ(S(d["paragraphs"].toArray()[0].toObject()["text"]), "Title");
  // The heading row and two items.
  EXPECT_EQ(d["tables"].toArray()[0].toObject()["cells"].toArray().size(), 3);
}

TEST_F(WordExportTest, ChartPartHoldsTheSeriesAndTheDataSheet) {
  ZQ_REQUIRE_READER("docxchart");
  // Both series get the same abscissas, because the data sheet has a single category row for the
  // whole chart. The fractions used, such as -0.5 and 0.25, are exact in binary, so equality is a
  // fair test.
  TZQChartArray charts(2);
  charts[0].SeriesName = "first";
  charts[0].x = {0, 1, 2, 3};
  charts[0].y = {1, 2, 4, 8};
  charts[1].SeriesName = "second";
  charts[1].x = {0, 1, 2, 3};
  charts[1].y = {-1, -0.5f, 0.25f, 0};
  ASSERT_TRUE(WriteChartArrayToDocx(File("c.docx"), charts));
  const QJsonObject c = Inspect("docxchart", File("c.docx"));
  EXPECT_EQ(S(c["scatterStyle"]), "lineMarker");
  EXPECT_EQ(S(c["plotFill"]), "FFFFFF");
  const QJsonArray s = c["series"].toArray();
  ASSERT_EQ(s.size(), 2);
  for (int i = 0; i < 2; ++i) {
    const QJsonObject o = s[i].toObject();
    EXPECT_EQ(S(o["name"]), charts[size_t(i)].SeriesName);
    EXPECT_EQ(S(o["marker"]), "none");
    // Four points starting at column B end at column E. Both series point to the same categories
    // in row 1, while the values of series i lie in row i + 2: B2 to E2 for "first", B3 to E3 for
    // "second".
    EXPECT_EQ(S(o["xref"]), "Sheet1!$B$1:$E$1");
    EXPECT_EQ(S(o["yref"]), "Sheet1!$B$" + std::to_string(i + 2) + ":$E$" + std::to_string(i + 2));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(o["x"].toArray()[k].toDouble(), charts[0].x[size_t(k)]);
      EXPECT_EQ(o["y"].toArray()[k].toDouble(), charts[size_t(i)].y[size_t(k)]);
    }
  }
  // Data sheet: row 1 the categories from column 2, then name and values.
  const QJsonArray sheet = c["sheet"].toArray();
  // The category row and one row for each series.
  ASSERT_EQ(sheet.size(), 3);
  // The corner above the series names stays blank; this is why value k sits at index k + 1 in the
  // rows below.
  EXPECT_TRUE(sheet[0].toArray()[0].isNull());
  for (int k = 0; k < 4; ++k) EXPECT_EQ(sheet[0].toArray()[k + 1].toDouble(), charts[0].x[size_t(k)]);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(S(sheet[i + 1].toArray()[0]), charts[size_t(i)].SeriesName);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(sheet[i + 1].toArray()[k + 1].toDouble(), charts[size_t(i)].y[size_t(k)]);
  }
  // No series: the chart is there without any.
  ASSERT_TRUE(WriteChartArrayToDocx(File("none.docx"), {}));
  EXPECT_TRUE(Inspect("docxchart", File("none.docx"))["series"].toArray().isEmpty());
  ZQ_REQUIRE_READER("docx");
  // The chart must be a package part of its own, so the part list of the first document, written
  // above with two series, is searched for it.
  EXPECT_TRUE(Inspect("docx", File("c.docx"))["parts"].toArray().contains("/word/charts/chart1.xml"));
}

}  // namespace
