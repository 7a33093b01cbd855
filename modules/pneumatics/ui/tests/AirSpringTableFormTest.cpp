// The air-spring table window: tables made by the generator from straight
// curves (F = A(h) p), the generator's input checks, the unit question and
// the inch/pound factors, the volume increment, the smoothing count, the
// open and save through the tool bar, and the save question on closing
// after any edit.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "base/LocalisedStrings.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Responder.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/LayoutAudit.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::pneumatics;
namespace fs = std::filesystem;

namespace {

std::string T(int N) { return base::LocalisedStrings(N); }

void Line(curves::TCustomContinuum& C, double x0, double y0, double x1, double y1) {
  C.Clear();
  C.Add(new curves::TLine(x0, y0));
  C.Add(new curves::TLine(x1, y1));
  C.Refresh();
}

class AirSpringTableWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("zq-astform-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
    Form = new TAirSpringTableForm(nullptr);
    Form->Path = Dir.string();
    Form->OnDestroyWindow = [this](TAirSpringTableForm*) { Form = nullptr; };
    Responder.Messages.clear();  // the start-up's notes on the working folder
  }
  void TearDown() override {
    delete Form;
    fs::remove_all(Dir);
  }
  // The generator's run with a constant area of 0.05 m² over 0.1 .. 0.5 m
  // and V = 0.01 + 0.05 (h - 0.1).
  void GenerateConstantArea(const std::string& Pressures = "0.1,0.2,0.3,0.4") {
    TASTGeneratorForm g(Form);
    g.OnGenerate = [this](TASTGeneratorForm& G) { Form->Generate(G); };
    Line(*g.EffArea, 0.1, 0.05, 0.5, 0.05);
    Line(*g.Volume, 0.1, 0.01, 0.5, 0.03);
    g.edPressureList->SetText(Pressures);
    g.Button1Click();
  }
  fs::path Dir;
  TAirSpringTableForm* Form = nullptr;
  ui::TScriptedResponder Responder;
};

}  // namespace

TEST_F(AirSpringTableWindow, GeneratorFillsBothTablesAndTheGrid) {
  GenerateConstantArea();
  EXPECT_TRUE(Responder.Messages.empty());
  const auto& F = Form->Data().ForceTable().Table;
  ASSERT_EQ(F.size(), 22u);
  ASSERT_EQ(F[0].size(), 5u);
  ASSERT_EQ(Form->Data().VolumeTable().Table.size(), 22u);
  ASSERT_EQ(Form->Data().VolumeTable().Table[0].size(), 2u);
  EXPECT_DOUBLE_EQ(Form->Data().VolumeTable().Table[0][1], 400000);
  for (int i = 1; i <= 21; ++i)
    for (int j = 1; j <= 4; ++j) EXPECT_NEAR(F[size_t(i)][size_t(j)], 0.05 * 100000 * j, 1e-6);
  // The grid shows the force table: argument row in Pa, first height 0.1.
  EXPECT_EQ(Form->sgTable->RowCount(), 22);
  EXPECT_EQ(Form->sgTable->ColCount(), 5);
  EXPECT_EQ(Form->sgTable->Cells(1, 0), "100000");
  EXPECT_EQ(Form->sgTable->Cells(4, 0), "400000");
  EXPECT_EQ(Form->sgTable->Cells(0, 1), "0.1");
  EXPECT_EQ(Form->sgTable->Cells(1, 1), "5000");
  // The generator's area is in m² (the force A p in N with p in Pa).
  TASTGeneratorForm g(Form);
  EXPECT_EQ(g.Label1->Caption(), "Эффективная площадь A(h), м²");
  EXPECT_EQ(g.edPressureList->Text(), "0.1,0.2,0.3,0.4");
  EXPECT_EQ(g.ceEffArea->Text(), T(722));
}

// The two "..." buttons edit the curves in the curve editor; the tables
// follow what was drawn there, and a cancelled editor leaves its curve.
TEST_F(AirSpringTableWindow, GeneratorCurveButtonsEditTheCurvesTheTablesFollow) {
  TASTGeneratorForm g(Form);
  g.OnGenerate = [this](TASTGeneratorForm& G) { Form->Generate(G); };
  struct Edit {
    ui::TComboEdit* Button;
    double X0, Y0, X1, Y1;
    bool Accept;
  };
  // A(h) = 0.04 + 0.1 (h - 0.1) over 0.1 .. 0.5; V(h) = 0.01 + 0.1 (h - 0.2)
  // over 0.2 .. 0.6; then the area drawn again but cancelled.
  const Edit edits[] = {{g.ceEffArea, 0.1, 0.04, 0.5, 0.08, true},
                        {g.ceVolume, 0.2, 0.01, 0.6, 0.05, true},
                        {g.ceEffArea, 0.0, 1.0, 1.0, 2.0, false}};
  for (const Edit& e : edits) {
    std::string caption;
    bool functionOnly = false;
    int kinds = 0;
    if (!e.Accept) Responder.AnswerMessage(ui::mrNo);  // the editor's save question
    Responder.OnModalForm([&](ui::TCustomForm& F) {
      auto& E = dynamic_cast<graphs::TCurveEditorFrm&>(F);
      caption = E.Caption();
      functionOnly = E.fGrWin->FunctionOnly();
      kinds = E.CurveTypeComboBox->Items().Count();
      curves::TCustomContinuum* c = E.Continuum();
      if (!c) c = E.ContinuumList()->AddNew(), E.fGrWin->SetContinuum(c);
      Line(*c, e.X0, e.Y0, e.X1, e.Y1);
      E.fGrWin->SetModified(true);
      E.RefreshAll();
      if (e.Button == g.ceVolume) ui::testing::RenderToPng(E, "air_spring_generator_curve_editor");
      (e.Accept ? E.btnAccept : E.btnCancel)->Click();
    });
    e.Button->Button()->Click();
    EXPECT_EQ(caption, "Редактор кривых - Генератор таблицы пневморессоры");
    EXPECT_TRUE(functionOnly);
    EXPECT_EQ(kinds, 3);  // lines, splines and B-splines
  }
  EXPECT_EQ(g.ceEffArea->Text(), Format(T(667), {"2"}));
  EXPECT_EQ(g.ceVolume->Text(), Format(T(667), {"2"}));
  ui::testing::RenderToPng(g, "air_spring_generator");
  ASSERT_EQ(g.EffArea->Count(), 2);
  EXPECT_DOUBLE_EQ(g.EffArea->GetItem(1)->Y(), 0.08);
  g.edPressureList->SetText("0.1,0.2");
  Responder.Messages.clear();
  g.Button1Click();
  EXPECT_TRUE(Responder.Messages.empty());
  const auto& F = Form->Data().ForceTable().Table;
  const auto& V = Form->Data().VolumeTable().Table;
  ASSERT_EQ(F.size(), 22u);
  ASSERT_EQ(V.size(), 22u);
  for (int i = 1; i <= 21; ++i) {
    const double h = 0.1 + 0.02 * (i - 1), hv = 0.2 + 0.02 * (i - 1);
    EXPECT_NEAR(F[size_t(i)][0], h, 1e-12);
    for (int j = 1; j <= 2; ++j) EXPECT_NEAR(F[size_t(i)][size_t(j)], (0.04 + 0.1 * (h - 0.1)) * 1e5 * j, 1e-6);
    EXPECT_NEAR(V[size_t(i)][0], hv, 1e-12);
    EXPECT_NEAR(V[size_t(i)][1], 0.01 + 0.1 * (hv - 0.2), 1e-12);
  }
}

TEST_F(AirSpringTableWindow, GeneratorInputErrorsLeaveTheTables) {
  struct Case {
    const char* Pressures;
    bool AreaValid;
    int Message;
  };
  const Case cases[] = {{"0.3", true, 2276}, {"abc,0.3", true, 2276}, {"0.1,0.2", false, 2277}};
  for (const Case& k : cases) {
    const auto before = Form->Data().ForceTable().Table;
    TASTGeneratorForm g(Form);
    bool generated = false;
    g.OnGenerate = [&](TASTGeneratorForm&) { generated = true; };
    Line(*g.Volume, 0.1, 0.01, 0.5, 0.03);
    if (k.AreaValid) Line(*g.EffArea, 0.1, 0.05, 0.5, 0.05);
    else g.EffArea->Add(new curves::TLine(0.1, 0.05));
    g.edPressureList->SetText(k.Pressures);
    Responder.Messages.clear();
    g.Button1Click();
    EXPECT_FALSE(generated) << k.Pressures;
    ASSERT_EQ(Responder.Messages.size(), 1u) << k.Pressures;
    EXPECT_EQ(Responder.Messages[0].Text, T(k.Message));
    EXPECT_EQ(Form->Data().ForceTable().Table, before);
  }
}

TEST_F(AirSpringTableWindow, UnitSwitchConvertsOnYesAndOnlyFlipsOnNo) {
  GenerateConstantArea();
  const auto F = Form->Data().ForceTable().Table;
  const auto V = Form->Data().VolumeTable().Table;
  // Setting the groups from the data never asks.
  Form->SetData();
  EXPECT_TRUE(Responder.Messages.empty());
  // Yes: every value by the inch, psi, pound-force and cubic-inch factors.
  Responder.AnswerMessage(ui::mrYes);
  Form->rgUnitSystem->Buttons(1)->Click();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, T(2242));
  EXPECT_FALSE(Form->Data().SI);
  const double psi = 4.449816 / 0.00064516;
  const auto& Fi = Form->Data().ForceTable().Table;
  const auto& Vi = Form->Data().VolumeTable().Table;
  EXPECT_NEAR(Fi[0][1], F[0][1] / psi, 1e-9);
  EXPECT_NEAR(Fi[1][0], F[1][0] / 0.0254, 1e-12);
  EXPECT_NEAR(Fi[5][3], F[5][3] / 4.449816, 1e-9);
  EXPECT_NEAR(Vi[7][1], V[7][1] / 1.6387064e-5, 1e-9);
  EXPECT_NEAR(Vi[0][1], V[0][1] / psi, 1e-9);
  // No: back to SI without touching a number.
  const auto FiCopy = Fi;
  Responder.AnswerMessage(ui::mrNo);
  Form->rgUnitSystem->Buttons(0)->Click();
  EXPECT_EQ(Responder.Messages.size(), 2u);
  EXPECT_TRUE(Form->Data().SI);
  EXPECT_EQ(Form->Data().ForceTable().Table, FiCopy);
  // The plot factors follow the unit system.
  Form->SetPlotFactors();
  EXPECT_EQ(Form->Data().ForceTable().PlotFactor, 0.001);
  EXPECT_EQ(Form->Data().VolumeTable().PlotFactor, 1000);
}

// The numbers of the grid change with the units and with a person's edit:
// the columns follow, so that every head and cell stays whole (the layout
// audit reads the grid as a person sees it).
TEST_F(AirSpringTableWindow, TheGridsColumnsFollowTheirTextsAfterAConversionAndAnEdit) {
  GenerateConstantArea();
  Form->SetBounds(30, 30, 660, 560);
  Form->Show();
  auto audit = [this](const char* When) {
    const auto offences = ui::testing::AuditLayout(*Form);
    EXPECT_TRUE(offences.empty()) << When << ":\n" << ui::testing::DescribeOffences(offences);
  };
  audit("in SI");
  // psi of the pressures: eight digits in the heads.
  Responder.AnswerMessage(ui::mrYes);
  Form->rgUnitSystem->Buttons(1)->Click();
  ASSERT_FALSE(Form->Data().SI);
  audit("in imperial units");
  // A head typed longer than any before: the grid holds the typed text
  // when it tells the edit.
  ASSERT_TRUE(Form->sgTable->OnEditDone);
  Form->sgTable->SetCells(2, 0, "123456.78901");
  Form->sgTable->OnEditDone(Form->sgTable, 2, 0, "123456.78901");
  EXPECT_EQ(Form->Data().ForceTable().Table[0][2], 123456.78901);
  audit("after a head was typed");
  // The volume table shown: its own texts, whole as well.
  Form->cbTableName->SetItemIndex(1);
  Form->ShowTableData();
  audit("with the volume table");
}

TEST_F(AirSpringTableWindow, VolumeIncrementAndSmoothingInputs) {
  GenerateConstantArea();
  // The increment group only while the one-column volume table is shown.
  EXPECT_FALSE(Form->gbVolumeExtrapolation->Visible());
  Form->cbTableName->SetItemIndex(1);
  Form->ShowTableData();
  EXPECT_TRUE(Form->gbVolumeExtrapolation->Visible());
  Form->edDV->SetText("-0.002");
  EXPECT_TRUE(Form->edDVExit());
  EXPECT_DOUBLE_EQ(Form->Data().dVolume(), 0.002);
  Form->edDV->SetText("x1");
  EXPECT_FALSE(Form->edDVExit());
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, T(682));
  EXPECT_DOUBLE_EQ(Form->Data().dVolume(), 0.002);
  // A count that is not an integer skips smoothing; the volume table stays selected.
  const auto V = Form->Data().VolumeTable().Table;
  Form->edDeltaN->SetText("1.5");
  Form->bntSmoothClick();
  EXPECT_EQ(Form->Data().VolumeTable().Table, V);
  Form->edDeltaN->SetText("-1");
  Form->bntSmoothClick();
  EXPECT_EQ(Form->cbTableName->ItemIndex(), 1);
  // A straight volume stays straight through the spline.
  for (size_t i = 1; i < V.size(); ++i) EXPECT_NEAR(Form->Data().VolumeTable().Table[i][1], V[i][1], 1e-12);
}

TEST_F(AirSpringTableWindow, SaveOpenAndTheCloseQuestion) {
  GenerateConstantArea();
  EXPECT_TRUE(Form->Modified());
  // Closing after a generation asks; Cancel keeps the window.
  Responder.AnswerMessage(ui::mrCancel);
  EXPECT_FALSE(Form->CloseQuery());
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, T(343));
  // Yes with the save dialog cancelled: still open.
  Responder.AnswerMessage(ui::mrYes);
  Responder.CancelFile();
  EXPECT_FALSE(Form->CloseQuery());
  // Yes and a file: written, then the window may close.
  const std::string file = (Dir / "lobe.ast").string();
  Responder.AnswerMessage(ui::mrYes);
  Responder.AnswerFile(file);
  EXPECT_TRUE(Form->CloseQuery());
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(Form->Caption(), Form->aCaption + " lobe.ast");
  EXPECT_FALSE(Form->Modified());
  Responder.Messages.clear();
  EXPECT_TRUE(Form->CloseQuery());
  EXPECT_TRUE(Responder.Messages.empty());

  // Read back by a second window: the same tables, caption unchanged by SetFromFile.
  Responder.Messages.clear();
  TAirSpringTableForm other(nullptr);
  Responder.Messages.clear();
  other.SetFromFile(file);
  EXPECT_EQ(other.Caption(), other.aCaption);
  ASSERT_EQ(other.Data().ForceTable().Table.size(), 22u);
  for (size_t i = 0; i < 22; ++i)
    for (size_t j = 0; j < 5; ++j)
      EXPECT_NEAR(other.Data().ForceTable().Table[i][j], Form->Data().ForceTable().Table[i][j],
                  1e-9 * std::fabs(Form->Data().ForceTable().Table[i][j]));
  // A typed cell counts as an edit; a text that does not read is refused.
  Form->cbTableName->SetItemIndex(0);
  Form->ShowTableData();
  Form->sgTable->OnEditDone(Form->sgTable, 1, 1, "abc");
  EXPECT_FALSE(Form->Modified());
  EXPECT_EQ(Form->sgTable->Cells(1, 1), "5000");
  Form->sgTable->OnEditDone(Form->sgTable, 1, 1, "6000");
  EXPECT_TRUE(Form->Modified());
  EXPECT_EQ(Form->Data().ForceTable().Table[1][1], 6000);
  // A missing file keeps an empty set, silently.
  Responder.Messages.clear();
  other.SetFromFile((Dir / "none.ast").string());
  EXPECT_TRUE(Responder.Messages.empty());
}

// The effective-area plot of the generated table: a curve per pressure over
// 101 heights from 0.1 to 0.5, each at the constant area 0.05 m².
TEST_F(AirSpringTableWindow, TheEffectiveAreaPlotGivesBackTheArea) {
  GenerateConstantArea("0.1,0.2");
  graphs::TZQFilterGraphs* w = Form->EvaluationPlot(aseEffectiveArea);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Caption(), T(2243));
  ASSERT_EQ(w->Count(), 2);
  // Names in the general format of 5 significant digits: six-digit pressures
  // go to the exponent form with at least two exponent digits.
  const char* pressures[] = {"1E+05", "2E+05"};
  for (int k = 0; k < 2; ++k) {
    graphs::TCustomGraphVar* v = w->GetVars(k);
    EXPECT_EQ(v->GetName(), Form->Data().ForceTable().ColName + " = " + pressures[k]);
    results::TSingleArray x, y;
    v->GetValues(x, y);
    ASSERT_EQ(x.size(), 101u);
    EXPECT_NEAR(x.front(), 0.1, 1e-6);
    EXPECT_NEAR(x.back(), 0.5, 1e-6);
    for (float a : y) EXPECT_NEAR(a, 0.05, 1e-7);
  }
  delete w;
}
