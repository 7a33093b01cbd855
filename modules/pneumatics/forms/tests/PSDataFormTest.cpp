// The pneumatic system editor over the sample of an air spring joined to a
// tank by an orifice: its grids show the model's systems, edits reach the
// elements (only the edited cell), systems and elements are added and
// deleted, ".psc" files are written as the manager writes them and read
// back, and an edit reaches a run of zqrun.

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "base/ui/ZQComps.h"
#include "forms/ElemListFrm.h"
#include "graphics/GraphicObject.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "modules/pneumatics/ui/PSFileDataForms.h"
#include "modules/pneumatics/ui/PSLinePlayerForm.h"
#include "modules/pneumatics/ui/PSVarListForm.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "base/ui/DragUtil.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "model/elements/Identifiers.h"
#include "results/CustomVariable.h"
#include "results/VariableList.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsUnit.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "results/VariableInfo.h"
#include "results/ui/VarWizard.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IntegrationForm.h"

namespace zq::modules::pneumatics {
namespace {

namespace fs = std::filesystem;
namespace t = zq::ui::testing;

std::string ReadAll(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The record of every system, as the systems write it.
std::vector<std::string> SystemLines() {
  std::vector<std::string> lines;
  for (const auto& s : PSList()) s->Save(lines);
  return lines;
}

class PSEditor : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    graphics::InstallModelGraphicObjects();
    results::InitVariableInfoUnit();
    sim::InstallModelRunPasses();
  }
  void SetUp() override {
    PSList().clear();
    delete PSManager;
    PSManager = nullptr;
    InitPneumaticsUnit();
    InitAirSpringUnit();
    Root = fs::temp_directory_path() / ("zq-ps-editor-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "data" / "AirSpring");
    SavedDataDirectory = base::DataDirectory;
    base::DataDirectory = (Root / "data").string();
    Open("AirSpringTankModel");
  }
  void Open(const std::string& Sample) {
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    ModelDir = Root / Sample;
    fs::remove_all(ModelDir);
    fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / Sample, ModelDir);
    std::string error;
    ASSERT_TRUE(sim::BatchRunHooks.OpenModel(ModelDir.string(), error)) << error;
    sim::ModelFolder = ModelDir.string();
    sim::ModelName = Sample;
    Opened = true;
    // The run configuration: the systems and the air-spring tables.
    simshell::ReadIcfFile((ModelDir / (Sample + ".icf")).string(), false, false, simshell::icfAll);
    // The valve and compressor models lie in the test's own data folder.
    base::DataDirectory = (Root / "data").string();
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
    FreePneumaticsUnit();
    base::DataDirectory = SavedDataDirectory;
    fs::remove_all(Root);
  }
  TPSDataForm& Editor() {
    if (!Form) {
      Form = new TPSDataForm(nullptr);
      Form->SetPSData();
    }
    return *Form;
  }
  // Types Text into a cell of the grid and commits it with Enter.
  static void Type(base::TZQStringGrid& g, int Col, int Row, const std::string& Text) {
    t::FocusControl(g);
    ASSERT_TRUE(g.FocusCell(Col, Row));
    g.TypeIntoEditor(Text);
    t::PressKey(g, ui::VK_RETURN);
  }
  TPneumaticSystem& Tank() { return *PSList().at(0); }

  fs::path Root, ModelDir;
  std::string SavedDataDirectory;
  bool Opened = false;
  TPSDataForm* Form = nullptr;
  ui::TScriptedResponder Responder;
};

// The sample: one system "Tank", a chamber of 0.025 m³ at 0.4 MPa with
// n = 1.4, an orifice of 20 mm (Cd 1, b 0.528) from the air spring to it.
TEST_F(PSEditor, TheGridsShowTheSampleWithTheirHeadersAndFormats) {
  TPSDataForm& f = Editor();
  ASSERT_EQ(f.fIPS, 0);
  EXPECT_EQ(f.cPS, &Tank());
  EXPECT_EQ(f.tcSystems->Tabs().Count(), 1);
  EXPECT_EQ(f.tcSystems->Tabs()[0], "Tank");
  EXPECT_EQ(f.edName->Caption(), "Tank");
  EXPECT_EQ(f.edNNodes->Caption(), "0");
  EXPECT_TRUE(f.chkEnabled->Checked());
  EXPECT_TRUE(f.PanelSystem->Visible());
  EXPECT_TRUE(f.ReadOffersMenu());

  base::TZQStringGrid& c = *f.sgChamberSet;
  ASSERT_EQ(c.RowCount(), 2);
  EXPECT_EQ(c.Cells(1, 0), "V, m³");
  EXPECT_EQ(c.Cells(2, 0), "P, MPa");
  EXPECT_EQ(c.Cells(3, 0), "n");
  // Fixed with 4 decimals (volume, pressure in MPa) and 3 (exponent).
  EXPECT_EQ(c.Cells(0, 1), "1");
  EXPECT_EQ(c.Cells(1, 1), "0.0250");
  EXPECT_EQ(c.Cells(2, 1), "0.4000");
  EXPECT_EQ(c.Cells(3, 1), "1.400");

  base::TZQStringGrid& o = *f.sgOrificeSet;
  ASSERT_TRUE(o.Visible());
  ASSERT_EQ(o.RowCount(), 2);
  EXPECT_EQ(o.Cells(3, 0), "d, mm");
  EXPECT_EQ(o.Cells(4, 0), "Cd");
  EXPECT_EQ(o.Cells(5, 0), "b");
  EXPECT_EQ(o.Cells(1, 1), "AirSpringTankModel.AirSpring");
  EXPECT_EQ(o.Cells(2, 1), "Rigid chamber1");
  EXPECT_EQ(o.Cells(3, 1), "20");
  EXPECT_EQ(o.Cells(4, 1), "1");
  EXPECT_EQ(o.Cells(5, 1), "0.528");
  // No line, valve or compressor: their grids are hidden.
  EXPECT_FALSE(f.sgLineSet->Visible());
  EXPECT_FALSE(f.sgHCVSet->Visible());
  EXPECT_FALSE(f.sgCompressorSet->Visible());
  // The options page shows the manager's.
  EXPECT_EQ(f.rgPressureType->ItemIndex(), int(ptGauge));
  EXPECT_FALSE(f.rgPressureType->Enabled());
  EXPECT_EQ(f.rgLineModel->ItemIndex(), int(plmAtlas));
  EXPECT_EQ(f.rgOrificeModel->ItemIndex(), int(pomRounded));

  // The orifice model names the coefficient column.
  struct Case {
    int Model;
    std::string Header;
  };
  for (const Case& k : {Case{1, "C (m³/s/Pa)"}, Case{2, "C/d² (m³/s/Pa/mm²)"}, Case{0, "Cd"}}) {
    f.rgOrificeModel->Buttons(k.Model)->Click();
    EXPECT_EQ(int(Manager().PSOrificeModel()), k.Model);
    EXPECT_EQ(o.Cells(4, 0), k.Header);
  }
  t::RenderToPng(f, "ps_editor_systems");
  f.pcElements->SetActivePage(f.tsOrifices);
  t::RenderToPng(f, "ps_editor_orifices");
  f.pcPSData->SetActivePage(f.tsSettings);
  t::RenderToPng(f, "ps_editor_settings");
}

// A committed cell stores its own number only: the other cells' rounded
// texts leave their elements' exact values alone.
TEST_F(PSEditor, ACommittedCellStoresOnlyItsOwnNumber) {
  TPSDataForm& f = Editor();
  TPSRigidChamber& ch = *Tank().RigidChamberList.at(0);
  ch.SetVolume(0.00001234);
  ch.Pressure0 = 123456.789;
  f.RefreshSystemPage();
  EXPECT_EQ(f.sgChamberSet->Cells(1, 1), "0.0000");
  EXPECT_EQ(f.sgChamberSet->Cells(2, 1), "0.1235");
  f.Show();
  Type(*f.sgChamberSet, 3, 1, "1.3");
  EXPECT_EQ(ch.n, 1.3);
  EXPECT_EQ(ch.Volume(), 0.00001234);
  EXPECT_EQ(ch.Pressure0, 123456.789);
  // The start pressure typed in MPa is stored in Pa; a negative one as
  // entered.
  Type(*f.sgChamberSet, 2, 1, "0.55");
  EXPECT_DOUBLE_EQ(ch.Pressure0, 550000);
  EXPECT_EQ(ch.Volume(), 0.00001234);
  Type(*f.sgChamberSet, 2, 1, "-0.05");
  EXPECT_DOUBLE_EQ(ch.Pressure0, -50000);
  // An orifice parameter: its diameter; the other two stay exact.
  TPSOrifice& o = *Tank().OrificeList.at(0);
  o.SetData(2, 0.52849);
  f.RefreshSystemPage();
  Type(*f.sgOrificeSet, 3, 1, "12.5");
  EXPECT_EQ(o.GetData(0), 12.5);
  EXPECT_EQ(o.GetData(2), 0.52849);
  EXPECT_TRUE(Responder.Messages.empty());
}

// Systems: added names "PS <count + 1>" and become current; deleting asks
// 651 and No keeps everything; the only system deleted leaves none.
TEST_F(PSEditor, SystemsAreAddedCopiedAndDeleted) {
  TPSDataForm& f = Editor();
  f.AddSystem();
  f.AddSystem();
  ASSERT_EQ(PSList().size(), 3u);
  f.AddSystem();
  ASSERT_EQ(PSList().size(), 4u);
  EXPECT_EQ(PSList()[3]->Name, "PS 4");
  EXPECT_EQ(f.fIPS, 3);
  EXPECT_EQ(f.tcSystems->TabIndex(), 3);
  EXPECT_EQ(f.tcSystems->Tabs()[3], "PS 4");
  EXPECT_TRUE(PSList()[3]->Enabled);

  // A copy of the sample's system has its record.
  f.SelectSystem(0);
  f.CopySystem();
  ASSERT_EQ(PSList().size(), 5u);
  EXPECT_EQ(f.fIPS, 4);
  std::vector<std::string> a, b;
  PSList()[0]->Save(a);
  PSList()[4]->Save(b);
  EXPECT_EQ(a, b);

  // The name edit renames the system and its tab.
  f.edName->SetCaption("Front");
  EXPECT_EQ(PSList()[4]->Name, "Front");
  EXPECT_EQ(f.tcSystems->Tabs()[4], "Front");

  struct Case {
    int Answer;
    size_t Left;
  };
  for (const Case& k : {Case{ui::mrNo, 5}, Case{ui::mrYes, 4}}) {
    Responder.AnswerMessage(k.Answer);
    f.DeleteSystem();
    ASSERT_EQ(Responder.Messages.size(), 1u);
    EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(651), {"Pneumatic system Front"}));
    Responder.Messages.clear();
    EXPECT_EQ(PSList().size(), k.Left);
  }
  // The last one deleted: the one before becomes current.
  EXPECT_EQ(f.fIPS, 3);
  while (!PSList().empty()) {
    Responder.AnswerMessage(ui::mrYes);
    f.DeleteSystem();
  }
  EXPECT_EQ(f.fIPS, -1);
  EXPECT_EQ(f.cPS, nullptr);
  EXPECT_FALSE(f.PanelSystem->Visible());
  EXPECT_FALSE(f.tbCopySystem->Enabled());
  EXPECT_FALSE(f.tbDeleteSystem->Enabled());
  EXPECT_FALSE(f.tbVarList->Enabled());
  EXPECT_FALSE(f.ReadOffersMenu());
  EXPECT_EQ(f.tcSystems->Tabs().Count(), 0);
}

// The node count: "-3" gives 3 line nodes; a text that is no integer gives
// message 682 and keeps the system.
TEST_F(PSEditor, TheNodeCountTakesIntegersOnly) {
  TPSDataForm& f = Editor();
  struct Case {
    std::string Text;
    int Nodes;
    bool Refused;
  };
  for (const Case& k : {Case{"-3", 3, false}, Case{"2.5", 3, true}, Case{"abc", 3, true}, Case{" 1 ", 1, false},
                        Case{"0", 0, false}}) {
    f.edNNodes->SetCaption(k.Text);
    f.NodeCountEntered();
    EXPECT_EQ(Tank().NNodes(), k.Nodes) << k.Text;
    if (k.Refused) {
      ASSERT_EQ(Responder.Messages.size(), 1u) << k.Text;
      EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(682));
      EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
    } else {
      EXPECT_TRUE(Responder.Messages.empty()) << k.Text;
      EXPECT_EQ(f.edNNodes->Caption(), std::to_string(k.Nodes));
    }
    Responder.Messages.clear();
  }
}

// New valves and compressors take a model name by the rule of the files of
// the data folder; valve angles are stored as their sizes.
TEST_F(PSEditor, NewValvesAndCompressorsTakeTheirModelNames) {
  const fs::path leveling = fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "LevelingModel";
  const fs::path folder = Root / "data" / "AirSpring";
  TPSDataForm& f = Editor();
  // No file: no name, shown as "****".
  EXPECT_TRUE(f.HCVFileList.empty());
  f.pcElements->SetActivePage(f.tsHCV);
  f.AddElement();
  ASSERT_EQ(Tank().HCVList.size(), 1u);
  EXPECT_EQ(Tank().HCVList[0]->HCVModelName(), "");
  EXPECT_EQ(f.sgHCVSet->Cells(3, 1), "****");
  EXPECT_EQ(f.sgHCVSet->Cells(1, 1), "---");
  EXPECT_EQ(f.sgHCVSet->Cells(4, 1), base::LocalisedStrings(722));

  fs::copy_file(leveling / "LevelingValve.hcv", folder / "LevelingValve.hcv");
  fs::copy_file(leveling / "LevelingValve.hcv", folder / "Second.hcv");
  fs::copy_file(leveling / "LevelingCompressor.cmpr", folder / "LevelingCompressor.cmpr");
  delete Form;
  Form = nullptr;
  TPSDataForm& g = Editor();
  ASSERT_EQ(g.HCVFileList, (std::vector<std::string>{"LevelingValve", "Second"}));
  ASSERT_EQ(g.CompressorFileList, (std::vector<std::string>{"LevelingCompressor"}));
  g.pcElements->SetActivePage(g.tsHCV);
  // The previous valve has no name: the first file.
  g.AddElement();
  EXPECT_EQ(Tank().HCVList[1]->HCVModelName(), "LevelingValve");
  // The previous valve's name.
  Tank().HCVList[1]->SetHCVModelName("Second");
  g.AddElement();
  EXPECT_EQ(Tank().HCVList[2]->HCVModelName(), "Second");
  EXPECT_EQ(g.sgHCVSet->Cells(3, 3), "Second");
  // The system's only compressor: the first file.
  g.pcElements->SetActivePage(g.tsCompressors);
  g.AddElement();
  ASSERT_EQ(Tank().CompressorList.size(), 1u);
  EXPECT_EQ(Tank().CompressorList[0]->CompressorModelName(), "LevelingCompressor");

  // Valve angles and window: sizes; the compressor's limits as entered.
  g.Show();
  g.pcElements->SetActivePage(g.tsHCV);
  Type(*g.sgHCVSet, 7, 1, "-20");
  Type(*g.sgHCVSet, 8, 1, "-4.5");
  Type(*g.sgHCVSet, 9, 1, "-2");
  TPSHCV& v = *Tank().HCVList[0];
  EXPECT_EQ(v.ThresholdAngleStart, 20);
  EXPECT_EQ(v.ThresholdAngleEnd, 4.5);
  EXPECT_EQ(v.WindowWidth, 2);
  g.pcElements->SetActivePage(g.tsCompressors);
  Type(*g.sgCompressorSet, 3, 1, "-0.1");
  EXPECT_EQ(Tank().CompressorList[0]->PMin, -0.1);
  // The node, model and variable columns are never typed into.
  bool can = true;
  g.sgHCVSet->OnCanEdit(g.sgHCVSet, 3, 1, can);
  EXPECT_FALSE(can);
  can = true;
  g.sgCompressorSet->OnCanEdit(g.sgCompressorSet, 1, 1, can);
  EXPECT_FALSE(can);
  can = true;
  g.sgHCVSet->OnCanEdit(g.sgHCVSet, 5, 1, can);
  EXPECT_TRUE(can);
  g.pcElements->SetActivePage(g.tsHCV);
  t::RenderToPng(g, "ps_editor_valves");
}

// Deleting a chamber detaches every end at it: the orifice shows "---" and
// the check refuses the system (2282) without a crash.
TEST_F(PSEditor, DeletingAChamberDetachesItsEndsAndTheCheckRefusesThem) {
  TPSDataForm& f = Editor();
  f.pcElements->SetActivePage(f.tsChambers);
  f.sgChamberSet->SetRow(1);
  Responder.AnswerMessage(ui::mrYes);
  f.DeleteElement();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, Format(base::LocalisedStrings(651), {"Chamber 1"}));
  EXPECT_TRUE(Tank().RigidChamberList.empty());
  EXPECT_EQ(Tank().OrificeList.at(0)->GetNode(2), nullptr);
  EXPECT_FALSE(f.sgChamberSet->Visible());
  EXPECT_EQ(f.sgOrificeSet->Cells(2, 1), "---");
  Responder.Messages.clear();
  f.VerifySystems();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  const std::string& text = Responder.Messages[0].Text;
  EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
  EXPECT_EQ(text.rfind(base::LocalisedStrings(2284) + "\n", 0), 0u) << text;
  EXPECT_NE(text.find("Tank.Orifice1"), std::string::npos) << text;
  // The inspector's start refuses the run the same way.
  std::vector<std::string> problems;
  EXPECT_FALSE(Manager().Verify(problems, true));
}

// The sample as it stands passes the check: message 553.
TEST_F(PSEditor, ASoundSystemPassesTheCheck) {
  Editor().VerifySystems();
  ASSERT_EQ(Responder.Messages.size(), 1u);
  EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(553));
  EXPECT_EQ(Responder.Messages[0].Type, platform::mtInformation);
}

// The tool bar's player button opens the program's one line test player,
// owned by the editor, and a second click brings the same one back.
TEST_F(PSEditor, ThePlayerButtonOpensTheOneLineTestPlayer) {
  ASSERT_TRUE(Editor().tbPlayer->Enabled());
  Editor().tbPlayer->Click();
  ASSERT_NE(PSLinePlayerForm, nullptr);
  TPSLinePlayerForm* first = PSLinePlayerForm;
  EXPECT_EQ(first->Owner(), &Editor());
  Editor().tbPlayer->Click();
  EXPECT_EQ(PSLinePlayerForm, first);
  // Freed with the editor; the program forgets it.
  delete Form;
  Form = nullptr;
  EXPECT_EQ(PSLinePlayerForm, nullptr);
}

// The line models: FM enables the Nikuradse box; another clears and
// disables it and the manager's option goes off.
TEST_F(PSEditor, TheNikuradseOptionBelongsToTheFluidMechanicsModel) {
  TPSDataForm& f = Editor();
  f.rgLineModel->Buttons(plmFM)->Click();
  EXPECT_EQ(Manager().PneumaticLineModel, plmFM);
  EXPECT_TRUE(f.chkNPK->Enabled());
  f.chkNPK->SetChecked(true);
  EXPECT_TRUE(Manager().NPKEquation);
  for (int m : {int(plmDarcyWeisbach), int(plmDynamic), int(plmAtlas)}) {
    f.rgLineModel->Buttons(m)->Click();
    EXPECT_EQ(int(Manager().PneumaticLineModel), m);
    EXPECT_FALSE(f.chkNPK->Enabled());
    EXPECT_FALSE(f.chkNPK->Checked());
    EXPECT_FALSE(Manager().NPKEquation);
  }
}

// The ".psc" file: exactly the manager's record; read back in replace mode
// into an empty model it gives the same systems, in add mode it appends.
TEST_F(PSEditor, AConfigurationFileIsTheManagersRecordAndReadsBack) {
  TPSDataForm& f = Editor();
  const fs::path file = Root / "tank.psc";
  Responder.AnswerFile(file.string());
  f.SaveConfiguration();
  ASSERT_TRUE(fs::exists(file));
  std::vector<std::string> expected = {"with pneumatics;", "  pneumatic_line_model=atlas;", "  npk_equation=false;",
                                       "  pneumatic_orifice_model=rounded;", "pressure = gauge;",
                                       "  smooth_ast=false;"};
  const std::vector<std::string> systems = SystemLines();
  expected.insert(expected.end(), systems.begin(), systems.end());
  std::string text;
  for (const std::string& l : expected) text += l + "\r\n";
  EXPECT_EQ(ReadAll(file), text);
  EXPECT_EQ(systems.front(), "with pneumatic_system;");

  // Replace into a model without systems.
  PSList().clear();
  f.SetPSData();
  EXPECT_FALSE(f.ReadOffersMenu());
  Responder.AnswerFile(file.string());
  f.tbRead->Click();
  EXPECT_TRUE(Responder.Messages.empty());
  ASSERT_EQ(PSList().size(), 1u);
  EXPECT_EQ(SystemLines(), systems);
  EXPECT_EQ(f.fIPS, 0);
  EXPECT_EQ(f.tcSystems->Tabs()[0], "Tank");
  // Add: the file's systems after the present ones.
  ASSERT_TRUE(f.ReadOffersMenu());
  Responder.AnswerFile(file.string());
  f.miAdd->Click();
  ASSERT_EQ(PSList().size(), 2u);
  EXPECT_EQ(f.tcSystems->Tabs().Count(), 2);
  std::vector<std::string> twice = systems;
  twice.insert(twice.end(), systems.begin(), systems.end());
  EXPECT_EQ(SystemLines(), twice);
  // Replace: the file's system alone.
  Responder.AnswerFile(file.string());
  f.miReplace->Click();
  EXPECT_EQ(SystemLines(), systems);
  // A cancelled dialog changes nothing.
  Responder.CancelFile();
  f.miAdd->Click();
  EXPECT_EQ(SystemLines(), systems);
  EXPECT_TRUE(Responder.Messages.empty());
}

// A file with an error is reported; in replace mode the systems stay as
// they were. An empty file ends in the reader's report and adds nothing.
TEST_F(PSEditor, AFileThatFailsLeavesTheSystemsInReplaceMode) {
  TPSDataForm& f = Editor();
  const std::vector<std::string> before = SystemLines();
  const fs::path bad = Root / "bad.psc", empty = Root / "empty.psc";
  std::ofstream(bad, std::ios::binary) << "with pneumatics;\r\n  pneumatic_line_model=atlas;\r\n"
                                          "with pneumatic_system;\r\n  name=\"Half\";\r\n  nnodes\r\n";
  std::ofstream(empty, std::ios::binary) << "";
  for (const fs::path& p : {bad, empty}) {
    Responder.AnswerFile(p.string());
    f.miReplace->Click();
    EXPECT_FALSE(Responder.Messages.empty()) << p;
    Responder.Messages.clear();
    EXPECT_EQ(SystemLines(), before) << p;
    EXPECT_EQ(f.tcSystems->Tabs().Count(), 1);
    EXPECT_EQ(f.cPS, PSList().front().get());
  }
  // The empty file in add mode adds no system.
  Responder.AnswerFile(empty.string());
  f.miAdd->Click();
  EXPECT_FALSE(Responder.Messages.empty());
  EXPECT_EQ(SystemLines(), before);
}

// A model read with the line model "atlas" and "npk_equation=true" loses
// the option when the editor fills its page; a file saved afterwards says so.
TEST_F(PSEditor, AnAtlasModelLosesTheNikuradseOptionOnFilling) {
  Manager().NPKEquation = true;
  TPSDataForm& f = Editor();
  EXPECT_FALSE(Manager().NPKEquation);
  EXPECT_FALSE(f.chkNPK->Checked());
  const fs::path file = Root / "npk.psc";
  Responder.AnswerFile(file.string());
  f.SaveConfiguration();
  EXPECT_NE(ReadAll(file).find("\r\n  npk_equation=false;\r\n"), std::string::npos);
}

// The inspector shows "Пневматика" for a model with air springs and not
// for one without.
TEST_F(PSEditor, TheInspectorShowsThePageForAModelWithAirSprings) {
  InstallPneumaticsEditor();
  {
    simshell::TIntegrationForm inspector(nullptr);
    ASSERT_NE(inspector.tsPneumatics, nullptr);
    EXPECT_TRUE(inspector.tsPneumatics->TabVisible());
    auto* editor = dynamic_cast<TPSDataForm*>(inspector.PSDataForm);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->PanelForData->Parent(), inspector.tsPneumatics);
    // A system added elsewhere shows after the inspector's refresh.
    PSList().push_back(std::make_unique<TPneumaticSystem>(1));
    inspector.RefreshCFG();
    EXPECT_EQ(editor->tcSystems->Tabs().Count(), 2);
    inspector.pcIntegrator->SetActivePage(inspector.tsPneumatics);
    t::RenderToPng(inspector, "ps_editor_in_inspector");
  }
  Open("TwoChamberModel");
  simshell::TIntegrationForm inspector(nullptr);
  EXPECT_FALSE(inspector.tsPneumatics->TabVisible());
  EXPECT_EQ(inspector.PSDataForm, nullptr);
  simshell::PneumaticsPageHooks = {};
}

// The editor on the inspector's page "Пневматика" of the leveling sample,
// its valve handled by the block's height: the valve grid's "Открыть
// переменную в мастере..." opens the valve's handle variable in the
// simulation's variable wizard, on its page.
TEST_F(PSEditor, TheInspectorsEditorOpensAValvesHandleVariableInTheWizard) {
  InstallPneumaticsEditor();
  Open("LevelingModel");
  {
    auto height = std::make_unique<results::TCoordVarInfo>(nullptr);
    height->v_isubs = 1;
    height->v_nr = 1;
    height->v_loctype = 0;
    height->v_ident = "h";
    height->v_comment = "height of the block";
    ASSERT_FALSE(Tank().HCVList.empty());
    Tank().HCVList[0]->SetHandleVariable(std::move(height));
    simshell::TIntegrationForm inspector(nullptr);
    auto* editor = dynamic_cast<TPSDataForm*>(inspector.PSDataForm);
    ASSERT_NE(editor, nullptr);
    inspector.Show();
    inspector.pcIntegrator->SetActivePage(inspector.tsPneumatics);
    editor->pcElements->SetActivePage(editor->tsHCV);
    ASSERT_NE(Tank().HCVList[0]->HandleVariable(), nullptr);
    const ui::TRect row = editor->sgHCVSet->CellRect(4, 1);
    editor->HCVPopup(row.Left + 2, row.Top + 2);
    ASSERT_TRUE(editor->miShowHandleVariable->Enabled());
    editor->miShowHandleVariable->Click();
    ASSERT_NE(results::NewVarWizFrm, nullptr);
    EXPECT_TRUE(results::NewVarWizFrm->Visible());
    EXPECT_EQ(results::NewVarWizFrm->edName->Caption(), "h");
    EXPECT_EQ(results::NewVarWizFrm->edComment->Caption(), "height of the block");
    delete results::NewVarWizFrm;
  }
  simshell::PneumaticsPageHooks = {};
}

// Chooses, once the picker is open, the entry Leaf of the branch Branch.
class PickerScript {
 public:
  PickerScript(TPSDataForm& Form, std::string Branch, std::string Leaf)
      : fForm(Form), fBranch(std::move(Branch)), fLeaf(std::move(Leaf)), fTimer(nullptr) {
    fTimer.SetInterval(1);
    fTimer.OnTimer = [this](TObject*) { Choose(); };
    fTimer.SetEnabled(true);
  }
  std::vector<std::string> Offered;  // the branch's entries when it ran
  bool Ran = false;

 private:
  void Choose() {
    forms::TElemListFrm* picker = fForm.ElemListForm;
    if (!picker || Ran) return;
    Ran = true;
    fTimer.SetEnabled(false);
    ui::TTreeView& tree = *picker->TreeView1;
    t::RenderToPng(*picker, "ps_editor_node_picker");
    ASSERT_EQ(tree.Count(), 1);
    ui::TTreeNode* root = tree.Roots(0);
    EXPECT_EQ(root->Text(), "Pneumatic elements");
    for (int i = 0; i < root->Count(); ++i) {
      ui::TTreeNode* b = root->Item(i);
      if (b->Text() != fBranch) continue;
      for (int j = 0; j < b->Count(); ++j) Offered.push_back(b->Item(j)->Text());
      for (int j = 0; j < b->Count(); ++j)
        if (b->Item(j)->Text() == fLeaf) {
          tree.SetSelected(b->Item(j));
          picker->StartProcess = false;
          picker->TreeView1Click();
          return;
        }
    }
    picker->Close();
  }
  TPSDataForm& fForm;
  std::string fBranch, fLeaf;
  ui::TTimer fTimer;
};

// The node picker offers the air springs, the line nodes and the rigid
// chambers; the choice becomes the end of the row's connection, and a
// picker closed without a choice changes nothing.
TEST_F(PSEditor, TheNodePickerJoinsALineToTheSpringAndTheTank) {
  TPSDataForm& f = Editor();
  f.Show();
  f.edNNodes->SetCaption("2");
  f.NodeCountEntered();
  f.pcElements->SetActivePage(f.tsLines);
  f.AddElement();
  ASSERT_EQ(Tank().LineList.size(), 1u);
  TPSLine& line = *Tank().LineList[0];
  EXPECT_EQ(f.sgLineSet->Cells(1, 1), "---");
  {
    PickerScript script(f, "Air springs", "AirSpringTankModel.AirSpring");
    f.OpenNodePicker(1, 1, 100, 100);
    EXPECT_TRUE(script.Ran);
    EXPECT_EQ(script.Offered, (std::vector<std::string>{"AirSpringTankModel.AirSpring"}));
  }
  EXPECT_EQ(f.ElemListForm, nullptr);
  ASSERT_NE(line.GetNode(1), nullptr);
  EXPECT_EQ(line.GetNode(1)->Name(), "AirSpringTankModel.AirSpring");
  {
    PickerScript script(f, "Simple nodes", "Node 2");
    f.OpenNodePicker(2, 1, 100, 100);
    EXPECT_EQ(script.Offered, (std::vector<std::string>{"Node 1", "Node 2"}));
  }
  EXPECT_EQ(line.GetNode(2), Tank().NodeList.at(1).get());
  {
    PickerScript script(f, "Rigid chambers", "Rigid chamber1");
    f.OpenNodePicker(2, 1, 100, 100);
    EXPECT_EQ(script.Offered, (std::vector<std::string>{"Rigid chamber1"}));
  }
  EXPECT_EQ(line.GetNode(2), Tank().RigidChamberList.at(0).get());
  EXPECT_EQ(f.sgLineSet->Cells(1, 1), "AirSpringTankModel.AirSpring");
  EXPECT_EQ(f.sgLineSet->Cells(2, 1), "Rigid chamber1");
  // Closed without a choice; then a cell outside the node columns.
  {
    PickerScript script(f, "Rigid chambers", "none");
    f.OpenNodePicker(1, 1, 100, 100);
    EXPECT_TRUE(script.Ran);
  }
  EXPECT_EQ(line.GetNode(1)->Name(), "AirSpringTankModel.AirSpring");
  f.OpenNodePicker(3, 1, 100, 100);
  f.OpenNodePicker(1, 2, 100, 100);
  EXPECT_EQ(f.ElemListForm, nullptr);
  std::vector<std::string> lines;
  Tank().Save(lines);
  const std::string text = [&] {
    std::string t;
    for (const auto& l : lines) t += l + "\n";
    return t;
  }();
  EXPECT_NE(text.find("  node1=\"AirSpringTankModel.AirSpring\";\n  node2=\"Rigid chamber1\";"), std::string::npos)
      << text;
}

// The tank's start pressure typed in the grid reaches a run: the
// configuration saved with it makes zqrun start the tank there, with the
// air of the gas law V p / (R T).
TEST_F(PSEditor, AStartPressureTypedInTheGridIsTheRunsStart) {
  const char* zqrun = std::getenv("ZQ_ZQRUN");
  if (!zqrun) GTEST_SKIP() << "ZQ_ZQRUN is not set";
  TPSDataForm& f = Editor();
  f.Show();
  Type(*f.sgChamberSet, 2, 1, "0.3");
  ASSERT_DOUBLE_EQ(Tank().RigidChamberList[0]->Pressure0, 300000);
  const std::string icf = (ModelDir / "AirSpringTankModel.icf").string();
  simshell::WriteIcfFile(icf, simshell::icfAll);
  ASSERT_NE(ReadAll(icf).find("rigid_chamber_data=0.025,300000,1.4;"), std::string::npos) << ReadAll(icf);
  // A short run with the state at every output point.
  std::string text = ReadAll(icf);
  const fs::path log = Root / "run.log";
  const std::string cmd = std::string(zqrun) + " --pneumatics=each /b '" + ModelDir.string() + "' > '" +
                          log.string() + "' 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << ReadAll(log);
  const std::string out = ReadAll(log);
  const size_t at = out.find("chamber \"Rigid chamber1\": pressure ");
  ASSERT_NE(at, std::string::npos) << out;
  double p = 0, m = 0, T = 0, V = 0;
  ASSERT_EQ(std::sscanf(out.c_str() + at, "chamber \"Rigid chamber1\": pressure %lf Pa, air %lf kg, temperature %lf K, volume %lf",
                        &p, &m, &T, &V),
            4)
      << out;
  // The first report: the tank at its start (gauge 0.3 MPa) and its air
  // by the gas law at the environment's temperature.
  EXPECT_NEAR(p, 300000 + 101325, 1e-6 * 401325) << out;
  EXPECT_NEAR(V, 0.025, 1e-12);
  const double R = 287.058, Tenv = 293.15;
  EXPECT_NEAR(m, 0.025 * 401325 / (R * Tenv), 1e-3 * 0.025 * 401325 / (R * Tenv)) << out;
}

// "Список переменных": a page of the air spring's six quantities (quantity
// outermost), a page per element page with every quantity of every
// element, the line nodes' page only when there are nodes; the window
// shows it in SI units with bar and litres. Without a system the button is
// off.
TEST_F(PSEditor, TheVariableListHasAPagePerElementKind) {
  TPSDataForm& f = Editor();
  ASSERT_TRUE(f.tbVarList->Enabled());
  struct TPage {
    std::string Caption;
    std::vector<std::string> Identifiers;
  };
  const std::string spring = ", AirSpring", chamber = ", " + base::LocalisedStrings(2348) + " 1",
                    orifice = ", " + base::LocalisedStrings(2350) + " 1";
  auto check = [](const results::TVariableList& L, const std::vector<TPage>& Pages) {
    ASSERT_EQ(L.Pages.size(), Pages.size());
    for (size_t p = 0; p < Pages.size(); ++p) {
      SCOPED_TRACE(Pages[p].Caption);
      EXPECT_EQ(L.Pages[p]->PageCaption, Pages[p].Caption);
      std::vector<std::string> names;
      for (const auto& v : L.Pages[p]->VarsList) {
        names.push_back(v->GetName());
        auto* ps = dynamic_cast<TPSVarInfo*>(v->Info());
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->v_type, 65);
        EXPECT_EQ(ps->v_ident, v->GetName());
      }
      EXPECT_EQ(names, Pages[p].Identifiers);
    }
  };
  std::vector<TPage> pages = {
      {base::LocalisedStrings(2204),
       {"V" + spring, "P" + spring, "M" + spring, "T" + spring, "F" + spring, "H" + spring}},
      {"Камеры", {"V" + chamber, "P" + chamber, "M" + chamber, "T" + chamber}},
      {"Каналы", {}},
      {"Отверстия", {"dP" + orifice, "dM" + orifice, "W" + orifice}},
      {"HCV", {}},
      {"Компрессоры", {}}};
  check(*f.BuildVariableList(), pages);
  // The spring's variables address its special force in subsystem 1.
  {
    auto list = f.BuildVariableList();
    for (const auto& v : list->Pages[0]->VarsList) {
      auto* ps = dynamic_cast<TPSVarInfo*>(v->Info());
      EXPECT_EQ(ps->v_loctype, 10);
      EXPECT_EQ(ps->v_index, 1);
      EXPECT_EQ(ps->v_isubs, 1);
      EXPECT_EQ(ps->v_nr, 1);
    }
  }

  // Two line nodes give their page.
  f.edNNodes->SetCaption("2");
  f.NodeCountEntered();
  pages.push_back({base::LocalisedStrings(2346),
                   {"P, " + base::LocalisedStrings(2351) + " 1", "P, " + base::LocalisedStrings(2351) + " 2"}});
  check(*f.BuildVariableList(), pages);

  // The button opens the list in the pneumatic window: bar and litres.
  f.tbVarList->Click();
  TPSVarListForm* w = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* c = dynamic_cast<TPSVarListForm*>(ui::FindControl(top))) w = c;
  ASSERT_NE(w, nullptr);
  ASSERT_NE(w->VariableList(), nullptr);
  const auto& chamberPage = *w->VariableList()->Pages[1];
  auto* pressure = dynamic_cast<TPSVarInfo*>(chamberPage.VarsList[1]->Info());
  auto* volume = dynamic_cast<TPSVarInfo*>(chamberPage.VarsList[0]->Info());
  EXPECT_EQ(pressure->v_unit, 2);
  EXPECT_EQ(volume->v_unit, 1);
  EXPECT_EQ(chamberPage.VarsList[1]->GetComment(),
            base::LocalisedStrings(70095) + " (bar)" + chamber);
  EXPECT_EQ(chamberPage.VarsList[0]->GetComment(),
            base::LocalisedStrings(2253) + " (" + base::LocalisedStrings(2337) + ")" + chamber);
  delete w;

  // With a second system the elements name theirs.
  f.AddSystem();
  auto two = f.BuildVariableList();
  EXPECT_EQ(two->Pages[1]->VarsList[0]->GetName(), "V" + chamber + "(Tank)");
  // No system: the button is off.
  while (!PSList().empty()) {
    Responder.AnswerMessage(ui::mrYes);
    f.DeleteSystem();
  }
  EXPECT_FALSE(f.tbVarList->Enabled());
}

// The help of the pages: each element page's own over the systems page's.
TEST_F(PSEditor, ThePagesCarryTheirHelp) {
  TPSDataForm& f = Editor();
  const std::pair<ui::TControl*, int> cases[] = {
      {f.tsAirSprings, 17002},   {f.sgAST, 17002},          {f.tsSystems, 17003},   {f.tcSystems, 17003},
      {f.tbSystems, 17003},      {f.sgHCVSet, 17003},       {f.tsChambers, 17004},  {f.sgChamberSet, 17004},
      {f.tsLines, 17005},        {f.rgLineModel, 17005},    {f.sgLineSet, 17005},   {f.tsOrifices, 17006},
      {f.rgOrificeModel, 17006}, {f.sgOrificeSet, 17006}};
  for (const auto& [control, context] : cases) EXPECT_EQ(control->HelpContext, context) << control->Name();
}

// A plotted variable dragged from a list onto a valve's row: a copy
// becomes the valve's handle variable and its identifier shows in column
// 4; only a variable of the current results over a data row is taken. The
// grid's popup opens the row's handle variable.
TEST_F(PSEditor, AVariableDroppedOnAValveRowBecomesItsHandle) {
  TPSDataForm& f = Editor();
  f.Show();
  f.pcElements->SetActivePage(f.tsHCV);
  f.AddElement();
  ASSERT_EQ(Tank().HCVList.size(), 1u);
  TPSHCV& valve = *Tank().HCVList[0];
  EXPECT_EQ(f.sgHCVSet->Cells(4, 1), base::LocalisedStrings(722));

  auto info = std::make_unique<results::TVariableInfo>(nullptr);
  info->v_ident = "zBlock";
  info->v_type = 1;
  results::TCustomVariable variable(std::move(info));
  base::TZQCustomDragObject carrier;
  carrier.Items.push_back(&variable);
  base::TZQCustomDragObject empty;
  results::TCustomVariable bare;
  base::TZQCustomDragObject noDescriptor;
  noDescriptor.Items.push_back(&bare);
  struct TCase {
    TObject* Source;
    int Row;
    bool Accepted;
  } cases[] = {{&carrier, 1, true},   {&carrier, 0, false},     {&carrier, 2, false},
               {&empty, 1, false},    {&noDescriptor, 1, false}, {&variable, 1, false}};
  for (const TCase& c : cases) EXPECT_EQ(f.CanDropHandleVariable(c.Source, c.Row), c.Accepted) << c.Row;
  // A variable of stored results is not taken.
  variable.Info()->v_restype = 1;
  EXPECT_FALSE(f.CanDropHandleVariable(&carrier, 1));
  f.DropHandleVariable(&carrier, 1);
  EXPECT_EQ(valve.HandleVariable(), nullptr);
  variable.Info()->v_restype = 0;

  // Over the grid the drop is judged at the cell under the point.
  const ui::TRect header = f.sgHCVSet->CellRect(4, 0), row = f.sgHCVSet->CellRect(4, 1);
  bool accept = true;
  f.sgHCVSet->OnDragOver(f.sgHCVSet, &carrier, header.Left + 2, header.Top + 2, accept);
  EXPECT_FALSE(accept);
  f.sgHCVSet->OnDragOver(f.sgHCVSet, &carrier, row.Left + 2, row.Top + 2, accept);
  EXPECT_TRUE(accept);
  f.sgHCVSet->OnDragDrop(f.sgHCVSet, &carrier, row.Left + 2, row.Top + 2);
  ASSERT_NE(valve.HandleVariable(), nullptr);
  EXPECT_NE(valve.HandleVariable(), variable.Info());
  EXPECT_EQ(valve.HandleVariable()->v_ident, "zBlock");
  EXPECT_EQ(valve.HandleVariable()->v_type, 1);
  EXPECT_EQ(f.sgHCVSet->Cells(4, 1), "zBlock");

  // The popup: enabled over the row with a handle variable, whose click
  // hands that variable on; off over the header.
  results::TVariableInfo* shown = nullptr;
  f.fOnVariableShow = [&](results::TVariableInfo* v) { shown = v; };
  EXPECT_EQ(f.sgHCVSet->PopupMenu(), f.pmHCV);
  EXPECT_EQ(f.miShowHandleVariable->Caption(), "Открыть переменную в мастере...");
  f.HCVPopup(header.Left + 2, header.Top + 2);
  EXPECT_FALSE(f.miShowHandleVariable->Enabled());
  f.HCVPopup(row.Left + 2, row.Top + 2);
  EXPECT_TRUE(f.miShowHandleVariable->Enabled());
  f.miShowHandleVariable->Click();
  EXPECT_EQ(shown, valve.HandleVariable());
  // A second valve without one: the popup is off over its row.
  f.AddElement();
  const ui::TRect second = f.sgHCVSet->CellRect(4, 2);
  f.HCVPopup(second.Left + 2, second.Top + 2);
  EXPECT_FALSE(f.miShowHandleVariable->Enabled());
}

// Chooses, in the open identifier picker, the identifier named Name (none:
// closes it), after noting the identifier selected when it opened.
class IdentifierScript {
 public:
  IdentifierScript(TPSDataForm& Form, std::string Name) : fForm(Form), fName(std::move(Name)), fTimer(nullptr) {
    fTimer.SetInterval(1);
    fTimer.OnTimer = [this](TObject*) { Choose(); };
    fTimer.SetEnabled(true);
  }
  bool Ran = false;
  std::string Preselected;

 private:
  static model::TIdentifier* IdentOf(ui::TTreeNode* n) {
    return n && n->Data ? dynamic_cast<model::TIdentifier*>(static_cast<TObject*>(n->Data)) : nullptr;
  }
  void Choose() {
    forms::TElemListFrm* picker = fForm.ElemListForm;
    if (!picker || Ran) return;
    Ran = true;
    fTimer.SetEnabled(false);
    ui::TTreeView& tree = *picker->TreeView1;
    t::RenderToPng(*picker, "ps_editor_identifier_picker");
    if (model::TIdentifier* s = IdentOf(tree.Selected())) Preselected = s->Name();
    std::vector<ui::TTreeNode*> all;
    std::function<void(ui::TTreeNode*)> walk = [&](ui::TTreeNode* n) {
      all.push_back(n);
      for (int i = 0; i < n->Count(); ++i) walk(n->Item(i));
    };
    for (int i = 0; i < tree.Count(); ++i) walk(tree.Roots(i));
    for (ui::TTreeNode* n : all)
      if (model::TIdentifier* id = IdentOf(n); id && id->Name() == fName) {
        tree.SetSelected(n);
        picker->StartProcess = false;
        picker->TreeView1Click();
        return;
      }
    picker->Close();
  }
  TPSDataForm& fForm;
  std::string fName;
  ui::TTimer fTimer;
};

// The identifier picker on the leveling sample's valve: its own state
// identifier is selected; another chosen becomes it, with its full name in
// column 6 and its value rounded in column 5 (m = 2038.736 gives 2039); a
// picker closed without a choice changes nothing; the header row and a
// row without a valve open none.
TEST_F(PSEditor, TheIdentifierPickerSetsTheValvesStateIdentifier) {
  Open("LevelingModel");
  TPSDataForm& f = Editor();
  f.Show();
  f.pcElements->SetActivePage(f.tsHCV);
  f.RefreshSystemPage();
  ASSERT_FALSE(Tank().HCVList.empty());
  TPSHCV& valve = *Tank().HCVList[0];
  ASSERT_NE(valve.StateIdentifier(), nullptr);
  EXPECT_EQ(valve.StateIdentifier()->Name(), "ValveMode");
  {
    IdentifierScript script(f, "m");
    f.OpenIdentifierPicker(1, 100, 100);
    EXPECT_TRUE(script.Ran);
    EXPECT_EQ(script.Preselected, "ValveMode");
  }
  EXPECT_EQ(f.ElemListForm, nullptr);
  ASSERT_NE(valve.StateIdentifier(), nullptr);
  EXPECT_EQ(valve.StateIdentifier()->Name(), "m");
  EXPECT_EQ(f.sgHCVSet->Cells(6, 1), "m");
  EXPECT_EQ(f.sgHCVSet->Cells(5, 1), "2039");
  {
    IdentifierScript script(f, "no such identifier");
    f.OpenIdentifierPicker(1, 100, 100);
    EXPECT_TRUE(script.Ran);
  }
  EXPECT_EQ(valve.StateIdentifier()->Name(), "m");
  {
    IdentifierScript script(f, "dF");
    f.OpenIdentifierPicker(0, 100, 100);
    f.OpenIdentifierPicker(int(Tank().HCVList.size()) + 1, 100, 100);
    EXPECT_FALSE(script.Ran);
  }
  EXPECT_EQ(f.ElemListForm, nullptr);
  // The record names the new identifier.
  std::vector<std::string> lines;
  Tank().Save(lines);
  bool named = false;
  for (const auto& l : lines) named = named || l == "  hcv_state_ident=m;";
  EXPECT_TRUE(named);
}

// The table plot of the sample's spring (F = A p, V = A h, A = 0.05 m^2,
// the air of 4 bar gauge at 0.25 m): three curves over the height, each
// point the pre-tabulated one (force / 1000, volume * 1000, pressure /
// 101325) and, by the gas law at constant air, p = 501325 (0.25 / h)^1.4
// absolute. No table gives message 2335, start data that fail 2336.
TEST_F(PSEditor, TheTablePlotShowsForceVolumeAndPressureOverTheHeight) {
  Open("AirSpringModel");
  TPSDataForm& f = Editor();
  auto* spring = dynamic_cast<TSimAirSpring*>(ASTList().at(0));
  ASSERT_NE(spring, nullptr);
  graphs::TZQFilterGraphs* w = f.PlotAirSpringTable(1);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Responder.Messages.empty());
  EXPECT_EQ(w->Caption(), base::LocalisedStrings(2204) + " \"AirSpringModel.AirSpring\"");
  EXPECT_TRUE(w->NotToSaveCfg);
  EXPECT_FALSE(w->AutoScaleX);
  EXPECT_FALSE(w->AutoScaleY);
  ASSERT_EQ(w->Count(), 3);
  const TAirSpringSimTable& t = *spring->Table();
  ASSERT_GT(t.ArrayLength, 100);
  struct TCurve {
    std::string Caption;
    const numerics::TDoubleArray* Values;
    double Scale;
    std::function<double(double)> Law;
  };
  const double A = 0.05;
  auto pAbs = [](double h) { return 501325 * std::pow(0.25 / h, 1.4); };
  const TCurve curves[] = {
      {base::LocalisedStrings(2338) + " (" + base::LocalisedStrings(183117) + ")", &t.FArr, 1e-3,
       [&](double h) { return A * (pAbs(h) - 101325) / 1000; }},
      {base::LocalisedStrings(2253) + " (" + base::LocalisedStrings(2337) + ")", &t.VArr, 1e3,
       [&](double h) { return A * h * 1000; }},
      {base::LocalisedStrings(2311) + " (" + base::LocalisedStrings(2324) + ")", &t.PArr, 1 / 101325.0,
       [&](double h) { return (pAbs(h) - 101325) / 101325; }}};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(curves[k].Caption);
    graphs::TCustomGraphVar* v = w->GetVars(k);
    EXPECT_EQ(v->GetName(), curves[k].Caption);
    results::TSingleArray x, y;
    v->GetValues(x, y);
    ASSERT_EQ(int(x.size()), t.ArrayLength);
    ASSERT_EQ(y.size(), x.size());
    for (size_t j = 0; j < x.size(); ++j) {
      EXPECT_EQ(x[j], float(t.HArr[j]));
      EXPECT_EQ(y[j], float((*curves[k].Values)[j] * curves[k].Scale));
      const double want = curves[k].Law(t.HArr[j]);
      EXPECT_NEAR(y[j], want, 1e-5 * std::fabs(want) + 1e-6) << "h = " << t.HArr[j];
    }
  }
  w->SetBounds(0, 0, 640, 420);
  t::RenderToPng(*w, "ps_editor_table_plot");
  delete w;

  struct TCase {
    std::function<void()> Spoil;
    int Message;
  } cases[] = {{[&] { spring->Table()->Force0 = 1000; }, 2336}, {[&] { spring->SetTableFileName(""); }, 2335}};
  for (const TCase& c : cases) {
    c.Spoil();
    Responder.Messages.clear();
    EXPECT_EQ(f.PlotAirSpringTable(1), nullptr);
    ASSERT_EQ(Responder.Messages.size(), 1u);
    EXPECT_EQ(Responder.Messages[0].Text, base::LocalisedStrings(c.Message));
    EXPECT_EQ(Responder.Messages[0].Type, platform::mtError);
  }
  EXPECT_EQ(f.PlotAirSpringTable(0), nullptr);
  EXPECT_EQ(f.PlotAirSpringTable(2), nullptr);
}

// The accept-state mode on the air-spring page: the sample with a damped
// spring whose nominal state carries 22 kN at 0.25 m under the block's
// 20 kN (m g). The run settles where the sealed air carries the weight,
// A (p0 (0.25 / h)^1.4 - 101325) = 20 kN, p0 = 22 kN / A + 101325; Yes to
// question 2398 makes that force and height the spring's nominal ones (the
// grid shows them) and the block stays there with no speed, so the next run
// starts and stays at rest.
TEST_F(PSEditor, TheAcceptedStateBecomesTheNominalOneAndTheNextRunStartsAtRest) {
  ModelDir = Root / "AirSpringModel";
  fs::remove_all(ModelDir);
  fs::copy(fs::path(ZQ_SOURCE_DIR) / "data" / "samples" / "AirSpringModel", ModelDir);
  auto replace = [](const fs::path& File, const std::string& From, const std::string& To) {
    std::string text = ReadAll(File);
    const size_t at = text.find(From);
    ASSERT_NE(at, std::string::npos) << From;
    text.replace(at, From.size(), To);
    std::ofstream(File, std::ios::binary) << text;
  };
  // Beyond critical damping (2 sqrt(k m), k = n p A^2 / V = 140 kN/m).
  replace(ModelDir / "input.dat", "astlongitudinaldamping=0;", "astlongitudinaldamping=4e4;");
  replace(ModelDir / "AirSpringModel.icf", "ast_f0=20.00;", "ast_f0=22.00;");
  if (Opened && sim::BatchRunHooks.FreeModel) sim::BatchRunHooks.FreeModel();
  std::string error;
  ASSERT_TRUE(sim::BatchRunHooks.OpenModel(ModelDir.string(), error)) << error;
  Opened = true;
  sim::ModelFolder = ModelDir.string();
  sim::ModelName = "AirSpringModel";
  simshell::ReadIcfFile((ModelDir / "AirSpringModel.icf").string(), false, false, simshell::icfAll);
  TPSDataForm& f = Editor();
  f.RefreshData();
  auto* spring = dynamic_cast<TSimAirSpring*>(ASTList().at(0));
  ASSERT_NE(spring, nullptr);
  EXPECT_EQ(f.sgAST->Cells(3, 1), "22.000");
  f.chkAcceptASState->Click();
  ASSERT_TRUE(Manager().AcceptASState);

  const double savedEnd = sim::Tout;
  sim::Tout = 4;
  Responder.AnswerMessage(ui::mrYes);
  EXPECT_EQ(sim::IntegrateModel(0), 0);
  ASSERT_FALSE(Responder.Messages.empty());
  EXPECT_EQ(Responder.Messages.back().Text, base::LocalisedStrings(2398));
  const double A = 0.05, p0 = 22000 / A + 101325;
  const double h = 0.25 * std::pow(p0 / (20000 / A + 101325), 1 / 1.4);
  const TAirSpringSimTable& t = *spring->Table();
  EXPECT_NEAR(t.Force0, 20, 1e-5 * 20);
  EXPECT_NEAR(t.Height0, h, 1e-6);
  f.RefreshData();
  EXPECT_EQ(f.sgAST->Cells(3, 1), "20.000");
  EXPECT_EQ(f.sgAST->Cells(4, 1), FloatToStrF(h, ffFixed, 15, 3));
  // The mode is a request of one run: the box shows it gone.
  EXPECT_FALSE(Manager().AcceptASState);
  EXPECT_FALSE(f.chkAcceptASState->Checked());
  // The block stays at the accepted height with no speed.
  EXPECT_NEAR(spring->CurrentHeight(), t.Height0, 1e-12);

  // The next run, without the question: the block does not move.
  Responder.Messages.clear();
  sim::Tout = 1;
  double lo = 1e9, hi = -1e9;
  sim::TIntegrationFunctions& hooks = sim::IntegrationFunctions;
  const auto savedStore = hooks.StoreStepResults;
  hooks.StoreStepResults = [&] {
    const double now = spring->CurrentHeight();
    lo = std::min(lo, now);
    hi = std::max(hi, now);
  };
  sim::IntegrateModel(0);
  hooks.StoreStepResults = savedStore;
  sim::Tout = savedEnd;
  EXPECT_TRUE(Responder.Messages.empty());
  EXPECT_NEAR(lo, t.Height0, 1e-6);
  EXPECT_NEAR(hi, t.Height0, 1e-6);
}


// A double click on a file of the table-file list opens the program's table
// window on that file (the sample's table: F = A p with A = 0.05 m^2).
TEST_F(PSEditor, ADoubleClickOnATableFileOpensTheTableWindow) {
  Open("AirSpringModel");
  TPSDataForm& f = Editor();
  auto* spring = dynamic_cast<TSimAirSpring*>(ASTList().at(0));
  ASSERT_NE(spring, nullptr);
  if (ASTFileList().empty()) ASTFileList().push_back(spring->Table()->TableFileName());
  f.RefreshAirSprings();
  ASSERT_GE(f.lbASTFiles->Items().Count(), 1);
  f.lbASTFiles->SetItemIndex(0);
  ASSERT_TRUE(f.lbASTFiles->OnDblClick);
  f.lbASTFiles->OnDblClick(f.lbASTFiles);
  TAirSpringTableForm* w = AirSpringTableWindow();
  EXPECT_TRUE(w->Visible());
  EXPECT_EQ(w->Caption(), w->aCaption);
  const auto& F = w->Data().ForceTable().Table;
  ASSERT_GE(F.size(), 2u);
  ASSERT_GE(F[0].size(), 2u);
  EXPECT_EQ(F, spring->Table()->ForceTable().Table);
  for (size_t i = 1; i < F.size(); ++i)
    for (size_t j = 1; j < F[0].size(); ++j) EXPECT_NEAR(F[i][j], 0.05 * F[0][j], 1e-9 * std::fabs(F[0][j]) + 1e-9);
  // One window for the program: a second file reuses it.
  EXPECT_EQ(f.OpenTableFile(0), w);
  EXPECT_EQ(f.OpenTableFile(5), nullptr);
  delete w;
}

// A person's double click on a cell of the grid: press, release and double
// click at the cell's centre on the grid's viewport.
void DoubleClickCell(base::TZQStringGrid& G, int Col, int Row) {
  QTableWidget* t = G.Table();
  QWidget* viewport = t->viewport();
  const QPointF at = QRectF(t->visualRect(t->model()->index(Row, Col))).center();
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, viewport->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(viewport, &e);
  }
}

// Whether a message of exactly this text was asked.
bool Asked(const ui::TScriptedResponder& R, const std::string& Text) {
  for (const auto& m : R.Messages)
    if (m.Text == Text) return true;
  return false;
}

// The sample's valve (model "LevelingValve": flow 300 at +-50 degrees) and a
// second model "Other" (40 at -20, 60 at +20) in the data folder. A double
// click on the valve's model cell opens the valve form on its file, centred
// on the main window and owned by the editor; loading "Other" there and
// agreeing to use it (2392) makes it the valve's model. Saving over the
// valve's own file with the form then asks 2393 on closing: Yes reads the
// new curve into the valve, No keeps the valve's data.
TEST_F(PSEditor, ADoubleClickOnAValvesModelOpensItsFileForm) {
  Open("LevelingModel");
  const fs::path folder = Root / "data" / "AirSpring";
  fs::copy_file(ModelDir / "LevelingValve.hcv", folder / "LevelingValve.hcv");
  {
    THCValve other;
    other.FlowCurve()->SetValueFromArrays({-20, 0, 20}, {40, 0, 60});
    ASSERT_TRUE(other.SaveToFile((folder / "Other.hcv").string()));
  }
  TPSDataForm& f = Editor();
  f.Show();
  f.pcElements->SetActivePage(f.tsHCV);
  f.RefreshSystemPage();
  ASSERT_FALSE(Tank().HCVList.empty());
  TPSHCV& valve = *Tank().HCVList[0];
  ASSERT_EQ(valve.HCVModelName(), "LevelingValve");
  ASSERT_EQ(f.sgHCVSet->Cells(3, 1), "LevelingValve");
  // Every question from here on is answered by the script.
  const int unanswered = Responder.UnansweredMessages;
  Responder.Messages.clear();

  bool ran = false;
  Responder.OnModalForm([&](ui::TCustomForm& Form) {
    ran = true;
    auto* hcv = dynamic_cast<THCVForm*>(&Form);
    ASSERT_NE(hcv, nullptr);
    EXPECT_EQ(hcv->Owner(), &f);
    EXPECT_EQ(hcv->Position, ui::poMainFormCenter);
    EXPECT_EQ(hcv->ModelStart, "LevelingValve");
    EXPECT_DOUBLE_EQ(hcv->HCValve->FlowCurve()->Value(50), 300);
    EXPECT_DOUBLE_EQ(hcv->HCValve->FlowCurve()->Value(-25), 150);
    t::RenderToPng(*hcv, "ps_editor_valve_form");
    Responder.AnswerFile((folder / "Other.hcv").string());
    hcv->btnOpenClick();
    EXPECT_DOUBLE_EQ(hcv->HCValve->FlowCurve()->Value(20), 60);
    Responder.AnswerMessage(ui::mrYes);
    hcv->Close();
  });
  DoubleClickCell(*f.sgHCVSet, 3, 1);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(Asked(Responder, Format(base::LocalisedStrings(2392), {"Other"})));
  EXPECT_EQ(valve.HCVModelName(), "Other");
  EXPECT_EQ(f.sgHCVSet->Cells(3, 1), "Other");
  EXPECT_DOUBLE_EQ(valve.HCValveData->FlowCurve()->Value(20), 60);
  EXPECT_DOUBLE_EQ(valve.HCValveData->FlowCurve()->Value(-10), 20);

  // The valve's own file written over from the form: 2393 on closing.
  struct {
    int Answer;
    double InFile;  // the flow at +20 in Other.hcv before
    double Saved;   // the flow at +20 written into Other.hcv
    double Kept;    // the valve's flow at +20 afterwards
  } cases[] = {{ui::mrNo, 60, 90, 60}, {ui::mrYes, 90, 75, 75}};
  for (const auto& k : cases) {
    Responder.Messages.clear();
    ran = false;
    Responder.OnModalForm([&](ui::TCustomForm& Form) {
      ran = true;
      auto* hcv = dynamic_cast<THCVForm*>(&Form);
      ASSERT_NE(hcv, nullptr);
      EXPECT_EQ(hcv->ModelStart, "Other");
      EXPECT_DOUBLE_EQ(hcv->HCValve->FlowCurve()->Value(20), k.InFile);
      hcv->HCValve->FlowCurve()->SetValueFromArrays({-20, 0, 20}, {40, 0, k.Saved});
      Responder.AnswerMessage(ui::mrYes);  // overwrite Other.hcv
      Responder.AnswerFile((folder / "Other.hcv").string());
      EXPECT_TRUE(hcv->btnSaveClick());
      Responder.AnswerMessage(k.Answer);  // read the model again?
      hcv->Close();
    });
    DoubleClickCell(*f.sgHCVSet, 3, 1);
    EXPECT_TRUE(ran);
    EXPECT_TRUE(Asked(Responder, Format(base::LocalisedStrings(2393), {"Other"}))) << k.Answer;
    EXPECT_FALSE(Asked(Responder, Format(base::LocalisedStrings(2392), {"Other"}))) << k.Answer;
    EXPECT_EQ(valve.HCVModelName(), "Other");
    EXPECT_DOUBLE_EQ(valve.HCValveData->FlowCurve()->Value(20), k.Kept) << k.Answer;
  }
  EXPECT_EQ(Responder.UnansweredMessages, unanswered);

  // A double click on another column opens no form.
  const size_t forms = Responder.ModalCaptions.size();
  DoubleClickCell(*f.sgHCVSet, 7, 1);
  EXPECT_EQ(Responder.ModalCaptions.size(), forms);
}

// The sample's compressor (model "LevelingCompressor": 120 at 0 MPa, 80 at
// 0.5 MPa) in its form from a double click on its model cell: saved over
// its own file with 100 at 0.5 MPa, Yes to 2393 makes the compressor read
// it; a second model "Spare" loaded and taken (2392) becomes its model.
TEST_F(PSEditor, ADoubleClickOnACompressorsModelOpensItsFileForm) {
  Open("LevelingModel");
  const fs::path folder = Root / "data" / "AirSpring";
  fs::copy_file(ModelDir / "LevelingCompressor.cmpr", folder / "LevelingCompressor.cmpr");
  {
    TCompressorData spare;
    spare.CompressorCurve()->SetValueFromArrays({0, 1}, {200, 50});
    ASSERT_TRUE(spare.SaveToFile((folder / "Spare.cmpr").string()));
  }
  TPSDataForm& f = Editor();
  f.Show();
  f.pcElements->SetActivePage(f.tsCompressors);
  f.RefreshSystemPage();
  ASSERT_FALSE(Tank().CompressorList.empty());
  TPSCompressor& c = *Tank().CompressorList[0];
  ASSERT_EQ(c.CompressorModelName(), "LevelingCompressor");
  ASSERT_EQ(f.sgCompressorSet->Cells(2, 1), "LevelingCompressor");
  const int unanswered = Responder.UnansweredMessages;
  Responder.Messages.clear();

  bool ran = false;
  Responder.OnModalForm([&](ui::TCustomForm& Form) {
    ran = true;
    auto* cf = dynamic_cast<TCompressorForm*>(&Form);
    ASSERT_NE(cf, nullptr);
    EXPECT_EQ(cf->Owner(), &f);
    EXPECT_EQ(cf->Position, ui::poMainFormCenter);
    EXPECT_EQ(cf->ModelStart, "LevelingCompressor");
    EXPECT_DOUBLE_EQ(cf->Compressor->CompressorCurve()->Value(0), 120);
    EXPECT_DOUBLE_EQ(cf->Compressor->CompressorCurve()->Value(0.25), 100);
    cf->Compressor->CompressorCurve()->SetValueFromArrays({0, 0.5}, {120, 100});
    Responder.AnswerMessage(ui::mrYes);  // overwrite
    Responder.AnswerFile((folder / "LevelingCompressor.cmpr").string());
    EXPECT_TRUE(cf->btnSaveClick());
    Responder.AnswerMessage(ui::mrYes);  // read the model again
    cf->Close();
  });
  DoubleClickCell(*f.sgCompressorSet, 2, 1);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(Asked(Responder, Format(base::LocalisedStrings(2393), {"LevelingCompressor"})));
  EXPECT_EQ(c.CompressorModelName(), "LevelingCompressor");
  EXPECT_DOUBLE_EQ(c.CompressorData->CompressorCurve()->Value(0.5), 100);
  EXPECT_DOUBLE_EQ(c.CompressorData->CompressorCurve()->Value(0.25), 110);

  Responder.Messages.clear();
  ran = false;
  Responder.OnModalForm([&](ui::TCustomForm& Form) {
    ran = true;
    auto* cf = dynamic_cast<TCompressorForm*>(&Form);
    ASSERT_NE(cf, nullptr);
    Responder.AnswerFile((folder / "Spare.cmpr").string());
    cf->btnOpenClick();
    Responder.AnswerMessage(ui::mrYes);  // the compressor uses Spare
    cf->Close();
  });
  DoubleClickCell(*f.sgCompressorSet, 2, 1);
  EXPECT_TRUE(ran);
  EXPECT_TRUE(Asked(Responder, Format(base::LocalisedStrings(2392), {"Spare"})));
  EXPECT_FALSE(Asked(Responder, Format(base::LocalisedStrings(2393), {"LevelingCompressor"})));
  EXPECT_EQ(c.CompressorModelName(), "Spare");
  EXPECT_EQ(f.sgCompressorSet->Cells(2, 1), "Spare");
  EXPECT_DOUBLE_EQ(c.CompressorData->CompressorCurve()->Value(1), 50);
  EXPECT_EQ(Responder.UnansweredMessages, unanswered);

  // The limits' columns open no form.
  const size_t forms = Responder.ModalCaptions.size();
  DoubleClickCell(*f.sgCompressorSet, 3, 1);
  EXPECT_EQ(Responder.ModalCaptions.size(), forms);
}

}  // namespace
}  // namespace zq::modules::pneumatics
