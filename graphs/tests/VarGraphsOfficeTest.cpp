// The office and file commands of a variable graph window's list: the
// series the variables give, the menu items of the list's popup on the
// selected rows, and the saver the save dialog's filter picks.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/tests/BaseTestSupport.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/tests/OfficeTestSupport.h"
#include "graphs/variables/VarGraphs.h"
#include "platform/FileDialogs.h"
#include "platform/ui/Menus.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::officetest;
namespace fs = std::filesystem;

namespace {

class VarGraphsOfficeTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    // The spreadsheet items of the list show where the office export is
    // installed (as the program's start-up does).
    InstallVarsListOfficeExport();
    W = std::make_unique<TZQVarGraphs>(nullptr);
    A = W->CreateGraphVar({0, 1, 2}, {1, 2, 3}, "A", ui::clRed, false, false, 0);
    B = W->CreateGraphVar({0, 1, 2}, {4, 5, 6}, "B", ui::clBlue, false, false, 0);
    A->SetName("a");
    A->SetComment("first");
    B->SetName("b");
    fOldDialog = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest& R) {
      Asked.push_back(R);
      platform::TFileDialogAnswer a;
      a.Accepted = !Chosen.empty();
      a.FileName = Chosen;
      a.FilterIndex = ChosenFilter;
      return a;
    });
    fOldOpen = OpenOfficeDocument;
    OpenOfficeDocument = [](const std::string&) {};
  }
  void TearDown() override {
    platform::SetFileDialogHandler(fOldDialog);
    OpenOfficeDocument = fOldOpen;
    W.reset();
    RemoveVarsListOfficeExport();
    BaseTest::TearDown();
  }
  ui::TMenuItem* Item(const std::string& Name) {
    ui::TPopupMenu* m = W->ListViewVars->PopupMenu();
    if (!m) return nullptr;
    for (int i = 0; i < m->Items()->Count(); ++i)
      if (m->Items()->Items(i)->Name() == Name) return m->Items()->Items(i);
    return nullptr;
  }
  void Click(const std::string& Name, const std::string& File, bool Hidden = false) {
    Chosen = File;
    ui::TMenuItem* i = Item(Name);
    ASSERT_TRUE(i) << Name;
    ASSERT_EQ(i->Visible(), !Hidden) << Name;
    i->OnClick(i);
  }
  // Exactly these rows selected, as a person's clicks select them (the
  // selection's repaint done).
  void Select(std::initializer_list<int> Rows) {
    for (int i = 0; i < W->ListViewVars->ItemCount(); ++i) W->ListViewVars->Items(i)->SetSelected(false);
    for (int r : Rows) W->ListViewVars->Items(r)->SetSelected(true);
    W->VarsList->Timer1Timer();
  }

  std::unique_ptr<TZQVarGraphs> W;
  TCustomGraphVar *A = nullptr, *B = nullptr;
  std::vector<platform::TFileDialogRequest> Asked;
  std::string Chosen;
  int ChosenFilter = 1;

 private:
  platform::TFileDialogHandler fOldDialog;
  std::function<void(const std::string&)> fOldOpen;
};

TEST_F(VarGraphsOfficeTest, SeriesNamesFollowTheOptions) {
  sim::TXLSOptions o;
  struct TCase {
    bool Name, Comment;
    const char *First, *Second;
  } cases[] = {{true, false, "a", "b"}, {false, true, "first", ""}, {true, true, "a - first", "b"}};
  for (const TCase& c : cases) {
    o.xlsName = c.Name;
    o.xlsComment = c.Comment;
    const TZQChartArray s = ChartArrayOfVars({A, B}, o);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].SeriesName, c.First);
    EXPECT_EQ(s[1].SeriesName, c.Second);
    EXPECT_EQ(s[0].TitleY, "a");
    EXPECT_EQ(s[1].y, (TSingleArray{4, 5, 6}));
  }
}

TEST_F(VarGraphsOfficeTest, ListCommandsWriteTheSelectedVariables) {
  ZQ_REQUIRE_READER("xlsx");
  GetXLSOptions().xlsTemplateFile.clear();
  Select({0, 1});
  Click("miTableToExcel", Home.Dir + "/all.xlsx");
  QJsonArray cells = Inspect("xlsx", Home.Dir + "/all.xlsx")["sheets"].toArray()[0].toObject()["cells"].toArray();
  ASSERT_EQ(cells[0].toArray().size(), 4);  // both variables, two columns each
  EXPECT_EQ(cells[1].toArray()[3].toDouble(), 4);

  Select({1});
  Click("miCopyAsExcelDiagram", Home.Dir + "/b.xlsx");
  const QJsonObject sheet = Inspect("xlsx", Home.Dir + "/b.xlsx")["sheets"].toArray()[0].toObject();
  EXPECT_EQ(sheet["cells"].toArray()[0].toArray().size(), 2);
  EXPECT_EQ(S(sheet["charts"].toArray()[0].toObject()["series"].toArray()[0].toObject()["name"]), "b");

  // The Word item is hidden; its short cut (Ctrl+W) runs it.
  Click("miCopyAsChartDiagram", Home.Dir + "/b.docx", true);
  EXPECT_TRUE(fs::exists(Home.Dir + "/b.docx"));
  EXPECT_EQ(W->UpdateCount(), 0);
}

TEST_F(VarGraphsOfficeTest, SaveCommandPicksTheSaverByTheFilter) {
  Select({0, 1});
  const std::pair<int, const char*> filters[] = {{1, ".txt"}, {2, ".way"}, {3, ".tgr"}, {6, ".dxf"}};
  for (const auto& [filter, ext] : filters) {
    const std::string f = Home.Dir + "/vars" + ext;
    ChosenFilter = filter;
    Click("miSaveToFile", f);
    EXPECT_TRUE(fs::exists(f)) << f;
  }
  EXPECT_TRUE(fs::exists(Home.Dir + "/vars.sgr"));
  EXPECT_EQ(fs::file_size(Home.Dir + "/vars.way"), 12u);  // the first variable's three values
  std::ifstream t(Home.Dir + "/vars.txt");
  std::string first;
  std::getline(t, first);
  EXPECT_EQ(first.rfind("%", 0), 0u);
}

// The window's CSV command goes through the list's save command with the
// dialog showing CSV first: the visible variables (every row when the list
// is a window of its own), "," between the fields, the window's number
// format; the selections come back.
TEST_F(VarGraphsOfficeTest, CSVCommandWritesTheVisibleOrEveryVariable) {
  TCustomGraphVar* C = W->CreateGraphVar({0, 1, 2}, {7, 8, 9.5f}, "C", ui::clGreen, false, false, 0);
  C->SetVisible(false);
  B->SetSelected(true);
  W->ExportFormat = ffFixed;
  W->ffPrecision = 7;
  W->ffDigits = 2;
  const auto bytes = [](const std::string& File) {
    std::ifstream f(File, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  };
  struct TRow {
    bool Separately;
    std::string Want;
  } rows[] = {
      // "X", the abscissa's title (the window has no legend) and a title per
      // column.
      {false, "X,, A, B,\r\n0.00,1.00,4.00\r\n1.00,2.00,5.00\r\n2.00,3.00,6.00\r\n"},
      {true, "X,, A, B, C,\r\n0.00,1.00,4.00,7.00\r\n1.00,2.00,5.00,8.00\r\n2.00,3.00,6.00,9.50\r\n"},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Separately);
    W->ListShownSeparately = r.Separately;
    Chosen = Home.Dir + (r.Separately ? "/all.csv" : "/visible.csv");
    W->miSaveToCSVFileClick(nullptr);
    ASSERT_FALSE(Asked.empty());
    EXPECT_EQ(Asked.back().FilterIndex, 4);
    EXPECT_EQ(Asked.back().DefaultExt, "csv");
    EXPECT_EQ(bytes(Chosen), r.Want);
    EXPECT_FALSE(A->Selected());
    EXPECT_TRUE(B->Selected());
    EXPECT_FALSE(C->Selected());
    EXPECT_EQ(W->UpdateCount(), 0);
  }
  // The list's own command offers the text file first.
  Click("miSaveToFile", Home.Dir + "/plain.txt");
  EXPECT_EQ(Asked.back().FilterIndex, 1);
}

}  // namespace
