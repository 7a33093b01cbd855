// The spreadsheet commands of the variables list window over the graph
// windows' office export as the program installs it at start-up: the items
// show by the spreadsheet class's registration, the selected variables go
// to a workbook (read back by openpyxl) as a table or as a chart over it,
// and with nothing selected the commands are disabled and export nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "base/tests/BaseTestSupport.h"
#include "graphs/office/OfficeExport.h"
#include "graphs/office/VarGraphsOffice.h"
#include "graphs/tests/OfficeTestSupport.h"
#include "platform/FileDialogs.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "results/ui/VarsListForm.h"

using namespace zq;
using namespace zq::graphs::officetest;
using results::IGraphVar;
using results::TSingleArray;
namespace fs = std::filesystem;

namespace {

class TPlainVar : public IGraphVar {
 public:
  TPlainVar(std::string aName, std::string aComment, TSingleArray aX, TSingleArray aY)
      : fName(std::move(aName)), fComment(std::move(aComment)), X(std::move(aX)), Y(std::move(aY)) {}
  std::string Caption() const override { return fName; }
  std::string Name() const override { return fName; }
  std::string Comment() const override { return fComment; }
  bool Selected() const override { return fSelected; }
  void SetSelected(bool Value) override { fSelected = Value; }
  bool Visible() const override { return true; }
  void SetVisible(bool) override {}
  bool DoNotExport() const override { return false; }
  bool Dynamic() const override { return true; }
  int PlotVarCount() const override { return 0; }
  int SubVarCount() const override { return 0; }
  bool HistogramMode() const override { return false; }
  void SetHistogramMode(bool) override {}
  bool PlotAllValues() const override { return false; }
  void SetPlotAllValues(bool) override {}
  void ApplyPlotOutputSettings() override {}
  bool GetAutoUpdateArray() const override { return false; }
  void SetAutoUpdateArray(bool) override {}
  void ClearCurve() override {}
  void AddXArrayYArray() override {}
  results::TResultsKeeper* ResultsKeeper() override { return nullptr; }
  TSingleArray& XValues() override { return X; }
  TSingleArray& YValues() override { return Y; }
  void UpdateValues(const TSingleArray& aX, const TSingleArray& aY) override { X = aX, Y = aY; }
  void GetValues(TSingleArray& aX, TSingleArray& aY) override { aX = X, aY = Y; }
  bool Modify() override { return false; }
  void AssignDisplaySettings(IGraphVar&) override {}
  results::TVariableInfo* Data() override { return nullptr; }

  std::string fName, fComment;
  TSingleArray X, Y;
  bool fSelected = false;
};

class TPlainWindow : public results::IVarGraphWindow {
 public:
  int Count() const override { return int(Vars.size()); }
  // An index outside the list, negative ones included, makes at() throw instead of handing back a
  // stray pointer.
  IGraphVar* GetVars(int Index) override { return Vars.at(size_t(Index)).get(); }
  bool Static() const override { return false; }
  bool Destroying() const override { return false; }
  IGraphVar* Abscissa() const override { return nullptr; }
  void SetAbscissa(IGraphVar*) override {}
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void EndUpdateCanvasOnly() override {}
  bool IsUpdated() const override { return false; }
  void SetFullView(bool) override {}
  void Refresh() override {}
  void RefreshGraphs() override {}
  void ModifyGraphFieldActionExecute() override {}
  ui::TAlign Align() const override { return ui::alLeft; }
  void SetAlign(ui::TAlign) override {}
  int PlotVarsCount() const override { return 0; }
  std::function<bool(int)> CanAnimate() const override { return {}; }
  void Clear() override {}
  void DeleteVar(IGraphVar*) override {}
  IGraphVar* AddStaticCopy(IGraphVar&, const TSingleArray&, const TSingleArray&, const std::string&) override {
    return nullptr;
  }
  void SetSomethingChanged() override {}
  bool SaveVars(int, const std::vector<IGraphVar*>&, const std::string&) override { return false; }
  void AddVariable(results::TStaticGraphVar) override {}
  std::string GraphCaption() const override { return "Run 1"; }
  // Text 30019 is the only one given; it ends up as the heading "time" over each abscissa column
  // of the exported sheet. Any other number yields an empty string.
  std::string GraphResString(int N) const override { return N == 30019 ? "time" : ""; }

  // Owns the variables. The list form and its rows hold plain pointers into this, so entries must
  // stay while the form lives.
  std::vector<std::unique_ptr<TPlainVar>> Vars;
};

class VarsListSpreadsheetTest : public zq::testing::BaseTest {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    graphs::InstallVarsListOfficeExport();
    // The handler reads Chosen at the moment it is asked, so a test sets the path before it
    // triggers the command. It captures this, which is why TearDown must put the old handler back
    // before the fixture goes.
    fOldDialog = platform::SetFileDialogHandler([this](const platform::TFileDialogRequest&) {
      ++Asked;
      platform::TFileDialogAnswer a;
      a.Accepted = true;
      a.FileName = Chosen;
      return a;
    });
    fOldOpen = graphs::OpenOfficeDocument;
    // The opener becomes a no-op, so a finished export starts no program on the file.
    graphs::OpenOfficeDocument = [](const std::string&) {};
    Options.xlsTemplateFile.clear();  // the plain chart, not a template's
    // The window keeps a pointer to the fixture's own Options, not a copy.
    W.xlsOptions = &Options;
  }
  void TearDown() override {
    // The form goes first, while the window, its variables and the export hooks it was built on
    // are still there.
    Form.reset();
    platform::SetFileDialogHandler(fOldDialog);
    graphs::OpenOfficeDocument = fOldOpen;
    graphs::RemoveVarsListOfficeExport();
    BaseTest::TearDown();
  }
  // Three variables a, b, c in the window and the list; the list made
  // after the hooks are in place, as at start-up.
  void MakeList() {
    // Every number here is exact in single precision, so the values read back can be compared for
    // equality with no tolerance. Variable b has two points where a and c have three, so its
    // columns would stand out if it were exported by mistake.
    W.Vars.push_back(std::make_unique<TPlainVar>("a", "first", TSingleArray{0, 0.5f, 1}, TSingleArray{1.25f, 2.5f, -3}));
    W.Vars.push_back(std::make_unique<TPlainVar>("b", "", TSingleArray{0, 1}, TSingleArray{4, 5}));
    W.Vars.push_back(std::make_unique<TPlainVar>("c", "third", TSingleArray{10, 20, 30}, TSingleArray{7, 8, 9}));
    Form = std::make_unique<results::TVarsListForm>(nullptr, &W);
    // Rows are added in the order of W.Vars, so row 0 is a, row 1 is b and row 2 is c.
    for (auto& v : W.Vars) Form->AddVariableRow(v.get());
  }
  std::string File(const std::string& Name) { return Home.Dir + "/" + Name; }

  TPlainWindow W;
  std::unique_ptr<results::TVarsListForm> Form;
  sim::TXLSOptions Options;
  std::string Chosen;
  int Asked = 0;

 private:
  platform::TFileDialogHandler fOldDialog;
  std::function<void(const std::string&)> fOldOpen;
};

TEST_F(VarsListSpreadsheetTest, ItemsShowOnlyWhereTheSpreadsheetClassCountsAsRegistered) {
  struct TCase {
    const char* Name;
    // Runs after SetUp has installed the export and before the case's form is made, so it decides
    // what that form finds.
    std::function<void()> Hooks;
    bool Visible;
  };
  // Filled by the third case alone; it is declared before the table because that case's hook holds
  // a reference to it.
  std::vector<std::string> asked;
  const TCase cases[] = {
      {"the office export installed", [] { graphs::InstallVarsListOfficeExport(); }, true},
      {"no hooks", [] { graphs::RemoveVarsListOfficeExport(); }, false},
      {"only the word processor registered",
       [&asked] {
         graphs::InstallVarsListOfficeExport();
         // Replaces one hook of a freshly installed set. It records each class asked about and
         // says yes only to the word processor, so a query for any other class is refused.
         results::VarsListOfficeExport().IsClassRegistered = [&asked](const std::string& ID) {
           asked.push_back(ID);
           return ID == graphs::WordApplicationClassID;
         };
       },
       false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Hooks();
    // A new form for each case, destroyed at the end of the pass, before the next case changes the
    // hooks.
    results::TVarsListForm f(nullptr, &W);
    EXPECT_EQ(f.miCopyAsExcelDiagram->Visible(), c.Visible);
    EXPECT_EQ(f.miTableToExcel->Visible(), c.Visible);
    // This item stays hidden in all three cases, even where the word processor counts as
    // registered.
    EXPECT_FALSE(f.miCopyAsChartDiagram->Visible());
  }
  // The class asked about is the spreadsheet program's.
  ASSERT_EQ(asked.size(), 1u);
  // One form asked exactly once, so a single answer settles both spreadsheet items.
  EXPECT_EQ(asked[0], "{00024500-0000-0000-C000-000000000046}");
}

TEST_F(VarsListSpreadsheetTest, TwoSelectedVariablesGiveTheirPointsAndAChartOfTwoSeries) {
  ZQ_REQUIRE_READER("xlsx");
  MakeList();
  // Selecting a row must reach the variable behind it: the assertion below reads the variables'
  // own flags, not the list's. Leaving out the middle row shows that the export follows the
  // selection and not a run of neighbours.
  Form->ListViewVars->Items(0)->SetSelected(true);
  Form->ListViewVars->Items(2)->SetSelected(true);
  ASSERT_TRUE(W.Vars[0]->Selected() && !W.Vars[1]->Selected() && W.Vars[2]->Selected());
  // The popup handler is called by hand, since no menu is opened here, so that the enabled state
  // is read after it has run for this selection.
  Form->pmVarListPopup();
  ASSERT_TRUE(Form->miCopyAsExcelDiagram->Enabled());
  Chosen = File("chart.xlsx");
  Form->miCopyAsExcelDiagram->Click();
  ASSERT_EQ(Asked, 1);
  ASSERT_TRUE(fs::exists(Chosen));
  const QJsonObject sheet = Inspect("xlsx", Chosen)["sheets"].toArray()[0].toObject();
  // Headings: graph text 30019 over the abscissas, the series name over the
  // values; the points from row 2.
  const QJsonArray cells = sheet["cells"].toArray();
  // One heading row and three rows of points.
  ASSERT_EQ(cells.size(), 4);
  const char* heads[] = {"time", "a", "time", "c"};
  for (int c = 0; c < 4; ++c) EXPECT_EQ(S(cells[0].toArray()[c]), heads[c]) << c;
  // Columns go in pairs, abscissa then values, for each selected variable: a takes A and B, c
  // takes C and D, and b leaves no gap between them.
  const double values[3][4] = {{0, 1.25, 10, 7}, {0.5, 2.5, 20, 8}, {1, -3, 30, 9}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(cells[r + 1].toArray()[c].toDouble(), values[r][c]) << r << "," << c;
  const QJsonArray charts = sheet["charts"].toArray();
  ASSERT_EQ(charts.size(), 1);
  const QJsonArray series = charts[0].toObject()["series"].toArray();
  ASSERT_EQ(series.size(), 2);
  // The sheet's name is read from the file, so the references below are checked without fixing
  // what it is called.
  const std::string name = S(sheet["name"]);
  EXPECT_EQ(S(series[0].toObject()["name"]), "a");
  // Three points under the heading in row 1 fill rows 2 to 4. The heading must stay out of the
  // range, or it would count as a point.
  EXPECT_EQ(S(series[0].toObject()["x"]), name + "!$A$2:$A$4");
  EXPECT_EQ(S(series[0].toObject()["y"]), name + "!$B$2:$B$4");
  EXPECT_EQ(S(series[1].toObject()["name"]), "c");
  EXPECT_EQ(S(series[1].toObject()["x"]), name + "!$C$2:$C$4");
  EXPECT_EQ(S(series[1].toObject()["y"]), name + "!$D$2:$D$4");

  // The table alone: the same cells, no chart.
  Chosen = File("table.xlsx");
  // The selection is still the same two rows, so only the command differs. The dialog count runs
  // on from the chart export, hence 2 in the next check.
  Form->miTableToExcel->Click();
  ASSERT_EQ(Asked, 2);
  const QJsonObject table = Inspect("xlsx", Chosen)["sheets"].toArray()[0].toObject();
  EXPECT_EQ(table["cells"].toArray(), cells);
  EXPECT_TRUE(table["charts"].toArray().isEmpty());
}

TEST_F(VarsListSpreadsheetTest, WithNothingSelectedTheItemsAreDisabledAndTheirShortcutsExportNothing) {
  MakeList();
  Form->pmVarListPopup();
  EXPECT_FALSE(Form->miCopyAsExcelDiagram->Enabled());
  EXPECT_FALSE(Form->miTableToExcel->Enabled());
  Chosen = File("nothing.xlsx");
  // The handlers are called directly, because a click on a disabled item would not show that they
  // check the selection themselves. A dialog count of 0 means they stop before asking for a file
  // name.
  Form->miCopyAsExcelDiagramClick();
  Form->miTableToExcelClick();
  EXPECT_EQ(Asked, 0);
  EXPECT_FALSE(fs::exists(Chosen));
}

}  // namespace
