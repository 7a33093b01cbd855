// The filter window's parameter text: the record it writes, its reading in
// the model text and from a parameter file, the screen factors, and the
// file commands of the window and of its dialog.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "graphs/filter/FilterGrParamFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/tests/FilterGraphsTestSupport.h"
#include "platform/ui/Responder.h"

using namespace zq;
using namespace zq::graphs;
using namespace zq::graphs::testing;
using namespace zq::sim;

namespace {

std::string ReadBytes(const std::string& File) {
  std::ifstream in(File, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteText(const std::string& File, const std::string& Text) {
  std::ofstream out(File, std::ios::binary);
  out << Text;
}

class FilterGraphsTextTest : public TFilterWindowTest {
 protected:
  void SetUp() override {
    TFilterWindowTest::SetUp();
    Dir = Home.Dir;
  }
  std::unique_ptr<TZQFilterGraphs> NewWindow() {
    auto w = std::make_unique<TZQFilterGraphs>(nullptr);
    w->AutoSizeOffsets = false;
    return w;
  }
  // A window whose every optional row is written, with one variable.
  std::unique_ptr<TZQFilterGraphs> FullWindow() {
    auto w = NewWindow();
    w->SetBounds(30, 40, 600, 420);
    w->XAxis->SetRanges(-1, 9, true);
    w->YAxis->SetRanges(-2.5, 2.5, true);
    w->FilterType = Band_Pass;
    w->PassType = FractionValue;
    w->FilterOrder = 8;
    w->LowFreq = 0.125;
    w->HighFreq = 0.75;
    w->SetGraphCaption("Ride \"comfort\"");
    w->SetAlign(ui::alTop);
    w->SetContainerSize(90);
    w->NetVisible = false;
    w->SetDimMarkOrdinate("a; m/s2");
    w->SetDimMarkAbscissa("s");
    w->AdditionalGrid = false;
    w->ScaleFactors = true;
    w->AutoStepX = false;
    w->ManualStepX = 0.5;
    w->AutoStepY = true;
    w->ManualStepY = 0.25;
    w->AutoScaleX = true;
    w->ManualScaleX = 3;
    w->AutoScaleY = false;
    w->ManualScaleY = -2;
    w->SetBackColor(14745599);
    w->SetFontColor(255);
    w->SetFontSize(9);
    w->SetGridStyleSolid(true);
    w->SetOfsLeft(40);
    w->SetOfsTop(12);
    w->SetOfsRight(18);
    w->SetOfsBottom(22);
    w->SetGraphsWidth(2);
    w->SetSelectedWidth(4);
    w->SetLegendFontSize(10);
    w->SetFixedVisibleRegion(true);
    TCustomGraphVar* v = AddDescribedSignal(*w, "acc", "t", 1, 0, 0.5, 5);
    v->Info()->v_comment = "body \"1\"";
    v->SetColor(ui::clRed);
    return w;
  }
  std::string Fixture() const { return ReadBytes(std::string(ZQ_SOURCE_DIR) + "/graphs/tests/data/filter_window_record.txt"); }
  // Reads Text (a "with graphwindow;" record) through the window's reader
  // object; the reader's error code.
  int ReadRecord(TZQFilterGraphs& W, const std::string& Text) {
    auto reader = base::TReadUtil::CreateFromString(Text);
    std::string s = reader->ReadNextStatement();
    EXPECT_EQ(base::RemoveBlanks(s), "withgraphwindow");
    W.ReadDriver->ReadClassParameters(*reader, s);
    return reader->Err_Code;
  }
  TStandardEventsForTests Events;
  std::string Dir;
};

TEST_F(FilterGraphsTextTest, TheRecordOfAWindowWithEveryRow) {
  auto w = FullWindow();
  const std::string file = Dir + "/window.txt";
  w->SaveWindowParameters(file);
  EXPECT_EQ(ReadBytes(file), Fixture());

  // Read into a fresh window and written again: the same bytes.
  auto again = NewWindow();
  EXPECT_EQ(ReadRecord(*again, Fixture()), 0);
  ASSERT_EQ(again->Count(), 1);
  EXPECT_EQ(again->Vars(0)->GetName(), "acc");
  EXPECT_EQ(again->Vars(0)->Color(), ui::clRed);
  EXPECT_EQ(again->DimMarkOrdinate(), "a; m/s2");
  EXPECT_EQ(again->GraphCaption(), "Ride 'comfort'");
  const std::string second = Dir + "/again.txt";
  again->SaveWindowParameters(second);
  EXPECT_EQ(ReadBytes(second), Fixture());

  // A static window writes nothing.
  TStringList lines;
  w->Static = true;
  w->Save(lines);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(FilterGraphsTextTest, TheShortFormForTheParameters) {
  auto w = FullWindow();
  w->Static = true;
  TStringList lines;
  w->SaveParameters(lines);
  // The legend-on-plot row follows the legends, rows 40 to 43 are left out,
  // the variable comes at level 4.
  EXPECT_EQ(lines[18], "  legendx=s;");
  EXPECT_EQ(lines[19], "  axislegendonplot=true;");
  EXPECT_EQ(lines[39], "  selectedwidth=4;");
  ASSERT_EQ(lines.Count(), 41);
  EXPECT_EQ(lines[40].rfind("        with grwindowvar;\r\n", 0), 0u);
}

// Positions and sizes are kept in units of a 1024 x 768 screen.
TEST_F(FilterGraphsTextTest, ScreenFactors) {
  const std::string file = Dir + "/moved.txt";
  WriteText(file, "with graphwindow; \r\n  left=100; top=50; \r\n  width=300; height=200; \r\n");
  struct TRow {
    double Fx, Fy;
    int Left, Top, Width, Height;
  };
  for (const TRow& r : {TRow{1, 1, 100, 50, 300, 200}, TRow{2, 2, 200, 100, 600, 400}}) {
    SCOPED_TRACE(r.Fx);
    base::ScreenScaleX = r.Fx;
    base::ScreenScaleY = r.Fy;
    auto w = NewWindow();
    w->ReadWindowParameters(file);
    EXPECT_EQ(w->Left(), r.Left);
    EXPECT_EQ(w->Top(), r.Top);
    EXPECT_EQ(w->Width() + w->NonClientWidth(), r.Width);
    EXPECT_EQ(w->Height() + w->NonClientHeight(), r.Height);
    // Written again on that screen: the units of the small one.
    TStringList lines;
    w->Save(lines);
    EXPECT_EQ(lines[1], "  left=100; top=50; ");
    EXPECT_EQ(lines[2], "  width=300; height=200; ");
  }
}

// A window docked at the top keeps its list's height on another screen
// (both sides take the vertical factor).
TEST_F(FilterGraphsTextTest, DockedAtTheTopKeepsItsContainerHeight) {
  base::ScreenScaleX = 2;
  base::ScreenScaleY = 1.5;
  auto w = NewWindow();
  w->SetAlign(ui::alTop);
  w->SetContainerSize(120);
  TStringList lines;
  w->Save(lines);
  EXPECT_EQ(lines[13], "dpsize=80; ");
  const std::string file = Dir + "/docked.txt";
  w->SaveWindowParameters(file);
  auto r = NewWindow();
  r->ReadWindowParameters(file);
  EXPECT_EQ(r->Align(), ui::alTop);
  EXPECT_EQ(r->ContainerSize(), 120);
}

// What the file reader makes of a parameter file (its statements up to the
// first faulty one).
TEST_F(FilterGraphsTextTest, ParameterFiles) {
  struct TRow {
    const char* Case;
    std::string Text;
    std::function<void(TZQFilterGraphs&)> Check;
  };
  const std::vector<TRow> rows = {
      {"a caption with ';' is cut there, and the rest is no statement",
       "with graphwindow; graphcaption=\"a;b\"; fontsize=14;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.GraphCaption(), "\"a");
         EXPECT_EQ(w.FontSize(), 8);
       }},
      {"a bad number stops after its statement, what came before stays",
       "with graphwindow; \r\n  fontsize=12; \r\n  ofsleft=4x; \r\n  ofstop=33;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.FontSize(), 12);
         EXPECT_EQ(w.OfsLeft(), 30);
         EXPECT_EQ(w.OfsTop(), 15);
       }},
      {"lines before the record and without ';' are skipped",
       "$ a parameter file\r\nno statement here\r\nwith graphwindow; fontsize=11;",
       [](TZQFilterGraphs& w) { EXPECT_EQ(w.FontSize(), 11); }},
      {"a last statement without ';' is one statement",
       "with graphwindow;\r\n  fontsize=13; legendsize=12\r\n  ofstop=20;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.FontSize(), 13);
         EXPECT_EQ(w.LegendFontSize(), 12);
         EXPECT_EQ(w.OfsTop(), 20);
       }},
      {"the first variable ends the settings",
       "with graphwindow;\r\n  fontsize=10;\r\n  with grwindowvar;\r\n  color=FF; \r\n  fixedvisibleregion=true;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.FontSize(), 10);
         EXPECT_FALSE(w.FixedVisibleRegion());
         EXPECT_EQ(w.Count(), 0);
       }},
      {"a filter type, pass type or order out of range is refused",
       "with graphwindow; filterorder=21; filtertype=2;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.FilterOrder, 12);
         EXPECT_EQ(w.FilterType, Low_Pass);
       }},
      {"keys in any case and with blanks; marks join the legends",
       "with graphwindow; Legend X = \"m\"; MARKX=/s; legendy=v; marky= 2; Net=FALSE; state=3;",
       [](TZQFilterGraphs& w) {
         EXPECT_EQ(w.LegendX(), "m/s");
         EXPECT_EQ(w.DimMarkOrdinate(), "v2");
         EXPECT_FALSE(w.NetVisible);
       }},
      {"Booleans of the look are true only when written so",
       "with graphwindow; autostepx=TRUE; gridstylesolid=true; fixedvisibleregion=true;",
       [](TZQFilterGraphs& w) {
         EXPECT_FALSE(w.AutoStepX);
         EXPECT_TRUE(w.GridStyleSolid());
         EXPECT_TRUE(w.FixedVisibleRegion());
       }},
  };
  for (const TRow& r : rows) {
    SCOPED_TRACE(r.Case);
    const std::string file = Dir + "/params.txt";
    WriteText(file, r.Text);
    auto w = NewWindow();
    w->ReadWindowParameters(file);
    r.Check(*w);
    EXPECT_EQ(w->UpdateCount(), 0);
  }
  // A missing file changes nothing; a blank name writes nothing.
  auto w = NewWindow();
  w->ReadWindowParameters(Dir + "/none.txt");
  EXPECT_EQ(w->FontSize(), 8);
  w->SaveWindowParameters("  ");
  EXPECT_FALSE(std::filesystem::exists(Dir + "/  "));
}

// Inside the model text an unknown key is error 3 and ends the read; a
// known key does not fail ("fixedvisibleregion=true" included).
TEST_F(FilterGraphsTextTest, TheModelTextReader) {
  auto w = NewWindow();
  EXPECT_EQ(ReadRecord(*w, "with graphwindow; fixedvisibleregion=true; fontsize=12;"), 0);
  EXPECT_TRUE(w->FixedVisibleRegion());
  auto u = NewWindow();
  EXPECT_EQ(ReadRecord(*u, "with graphwindow; fontsize=12; colour=3; ofstop=30;"), base::rcBadStatement);
  EXPECT_EQ(u->FontSize(), 12);
  EXPECT_EQ(u->OfsTop(), 15);
  // An order out of range is error 1 and keeps the order.
  auto o = NewWindow();
  EXPECT_EQ(ReadRecord(*o, "with graphwindow; filterorder=0; passtype=1;"), base::rcBadValue);
  EXPECT_EQ(o->FilterOrder, 12);
  // A variable without a descriptor is left out; the abscissa read is set
  // once the variables are there.
  auto v = NewWindow();
  const std::string text = ReadBytes(std::string(ZQ_SOURCE_DIR) + "/graphs/tests/data/filter_window_record.txt");
  EXPECT_EQ(ReadRecord(*v, text + "with grwindowvar;\r\n  color=FF;\r\n"), 0);
  EXPECT_EQ(v->Count(), 1);
}

// The window's menu items and the dialog's file buttons write and read
// parameter files through their dialogs.
TEST_F(FilterGraphsTextTest, FileCommandsOfTheWindowAndTheDialog) {
  ui::TScriptedResponder responder;
  const std::string file = Dir + "/menu.txt";
  auto w = NewWindow();
  w->SetFontSize(13);
  w->FilterOrder = 4;
  responder.AnswerFile(file);
  w->miSaveParametersClick(nullptr);
  ASSERT_TRUE(std::filesystem::exists(file));
  ASSERT_EQ(responder.FileRequests.size(), 1u);

  auto r = NewWindow();
  responder.AnswerFile(file);
  r->miReadParametersClick(nullptr);
  EXPECT_EQ(r->FontSize(), 13);
  EXPECT_EQ(r->FilterOrder, 4);

  // The dialog's load button reads a file into the window and shows it.
  auto d = NewWindow();
  TFilterGrParamFrm form(d.get());
  d->InitParamForm(&form);
  EXPECT_TRUE(form.btnLoadFromFile->Visible());
  EXPECT_EQ(form.seOrder->Value(), 12);
  responder.AnswerFile(file);
  form.btnLoadFromFile->Click();
  EXPECT_EQ(d->FilterOrder, 4);
  EXPECT_EQ(form.seOrder->Value(), 4);
  EXPECT_EQ(form.seFontSize->Value(), 13);
  // Its save button writes the window's file, which the load button of
  // another window's dialog reads back.
  const std::string saved = Dir + "/dialog.txt";
  d->LowFreq = 1.5;
  responder.AnswerFile(saved);
  form.btnSaveToFile->Click();
  EXPECT_TRUE(std::filesystem::exists(saved));
  auto e = NewWindow();
  TFilterGrParamFrm other(e.get());
  e->InitParamForm(&other);
  responder.AnswerFile(saved);
  other.btnLoadFromFile->Click();
  EXPECT_EQ(e->LowFreq, 1.5);
  EXPECT_EQ(e->FilterOrder, 4);
  EXPECT_EQ(e->FontSize(), 13);
  EXPECT_EQ(other.seLowFreq->Value(), 1.5);
  // Cancelled dialogs change nothing.
  responder.CancelFile();
  form.btnLoadFromFile->Click();
  EXPECT_EQ(d->FilterOrder, 4);
}

}  // namespace
