// The inspector's force pages over the crank-slider with a spring: the test
// list and its force test, the grid's switches with their namesakes, the
// popup menu's rules and the run that follows a switched-off spring.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTableWidget>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicObject.h"
#include "graphs/office/OfficeExport.h"
#include "model/object/ZQMBSObject.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/integration/driver/ModelRun.h"
#include "simshell/ConfigText.h"
#include "simshell/IdentChanges.h"
#include "simshell/RunStart.h"
#include "sim/core/forces/SimExternalForces.h"
#include "sim/core/joints/SimCutGearing.h"
#include "simshell/ui/ForceToolsPage.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/SimulationDataModule.h"
#include "simshell/ui/SimulationForm.h"
#include "simshell/ui/tests/SpringModelFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

class ForcePages : public zq::simshell::testing::CrankSliderSpring {
 protected:
  TForceToolsPage& Page() { return *Inspector().ForceToolsPage; }
};

}  // namespace

using zq::simshell::testing::SampleText;
using zq::simshell::testing::WithExternalCopy;
using zq::simshell::testing::WithoutSpring;

TEST_F(ForcePages, TheListsHoldAHeadingAndTheSpring) {
  TForceToolsPage& p = Page();
  ASSERT_EQ(p.ForceList->Count(), 1);
  // Forces are named by their full names in the model.
  const std::string spring = Model->Name() + ".Spring";
  EXPECT_EQ((*p.ForceList)[0], spring);
  ASSERT_EQ(p.lvForceTest->ItemCount(), 2);
  EXPECT_EQ(p.lvForceTest->Items(0)->Caption(), base::LocalisedStrings(260) + ": " + AnsiUpperCase(Model->Name()));
  EXPECT_EQ(p.lvForceTest->Items(1)->Caption(), spring);
  ASSERT_EQ(p.lvForceTest->ColumnCount(), 4);
  EXPECT_EQ(p.lvForceTest->Columns(1).Caption, "Fx");
  EXPECT_EQ(p.lvForceTest->Columns(3).Width, 80);
  EXPECT_EQ(p.sgForceOptions->RowCount(), 2);
  EXPECT_EQ(p.sgForceOptions->Cells(0, 0), base::LocalisedStrings(475));
  EXPECT_EQ(p.sgForceOptions->Cells(0, 1), spring);
  EXPECT_TRUE(Inspector().tsPrepare->TabVisible());
  EXPECT_TRUE(p.tsTest->TabVisible());
  EXPECT_TRUE(p.tsForces->TabVisible());
  EXPECT_EQ(Inspector().tsPrepare->Caption(), "Инструменты");
  // The warning switch sits on the forces page and writes its setting.
  EXPECT_EQ(Inspector().chkInformDisabled->Parent(), p.PanelInform);
  Inspector().chkInformDisabled->SetChecked(true);
  EXPECT_TRUE(InformDisabledForces);
}

TEST_F(ForcePages, AModelWithoutForcesHidesTheTools) {
  Close();
  Open(WithoutSpring(SampleText("CrankSliderSpringModel")), "CrankSliderBare");
  EXPECT_EQ(Page().ForceList->Count(), 0);
  EXPECT_EQ(Page().lvForceTest->ItemCount(), 1);  // the heading stays
  EXPECT_FALSE(Inspector().tsPrepare->TabVisible());
  EXPECT_FALSE(Page().tsTest->TabVisible());
  EXPECT_FALSE(Page().tsForces->TabVisible());
}

// The force test posts 5 to the simulation window, which computes the forces
// and answers 6: the spring's row shows its force on the slider. The slider
// stands at x0 = 0.300740075854 from the guide's origin, the spring (k = 100,
// rest length 0.3) pulls it back along -x with k (x0 - s0) = 0.0740075854.
TEST_F(ForcePages, TheForceTestFillsTheSpringsRow) {
  TIntegrationForm::PostCommand = nullptr;
  auto* sf = new TSimulationForm(nullptr);
  TIntegrationForm* f = ShowIntegrationForm(sf);
  ASSERT_NE(f, nullptr);
  f->ForceToolsPage->btnRunTest->Click();
  ui::testing::Settle();
  ui::TListItem* row = f->ForceToolsPage->lvForceTest->Items(1);
  ASSERT_EQ(row->SubItems().Count(), 3);
  EXPECT_EQ(row->SubItems()[0], "-0.07401");
  EXPECT_EQ(row->SubItems()[1], "0");
  EXPECT_EQ(row->SubItems()[2], "0");
  EXPECT_EQ(f->ForceToolsPage->lvForceTest->Items(0)->SubItems().Count(), 0);
  // A second test replaces the values instead of adding more.
  f->ForceToolsPage->ShowForceTestResults();
  EXPECT_EQ(row->SubItems().Count(), 3);
  // The copy to the clipboard: the captions, then the rows.
  f->ForceToolsPage->miCopyTestToClipboardClick();
  const std::string text = ui::Clipboard().AsText();
  EXPECT_NE(text.find("Сила  Fx  Fy  Fz  "), std::string::npos) << text;
  EXPECT_NE(text.find(".Spring   -0.07401   0   0"), std::string::npos) << text;
  // The copy to Word: the list as a table of a .docx document, opened
  // afterwards.
  ASSERT_TRUE(f->ForceToolsPage->miCopyTestToWord->Visible());
  const std::string docx = (std::filesystem::temp_directory_path() /
                            ("zq_forcetest_" + std::to_string(::getpid()) + ".docx")).string();
  const auto oldDialog = platform::SetFileDialogHandler([&](const platform::TFileDialogRequest&) {
    platform::TFileDialogAnswer r;
    r.Accepted = true;
    r.FileName = docx;
    return r;
  });
  std::string opened;
  const auto oldOpen = graphs::OpenOfficeDocument;
  graphs::OpenOfficeDocument = [&](const std::string& F) { opened = F; };
  f->ForceToolsPage->miCopyTestToWord->Click();
  platform::SetFileDialogHandler(oldDialog);
  graphs::OpenOfficeDocument = oldOpen;
  EXPECT_EQ(opened, docx);
  std::ifstream in(docx, std::ios::binary);
  std::string head(2, '\0');
  in.read(head.data(), 2);
  EXPECT_EQ(head, "PK") << "a .docx is a zip package";
  in.close();
  std::filesystem::remove(docx);
  delete sf;
}

// Switched off in the grid, the spring exerts nothing in the next run: the
// run ends where a run of the model without the spring ends. The
// configuration text keeps the switch.
TEST_F(ForcePages, ASpringSwitchedOffInTheGridLeavesTheRunAsWithoutIt) {
  TForceToolsPage& p = Page();
  sim::TSimForce* spring = p.Force(0);
  ASSERT_NE(spring, nullptr);
  ASSERT_TRUE(spring->Enabled());
  p.ToggleCell(1, 1);
  EXPECT_FALSE(spring->Enabled());
  EXPECT_TRUE(spring->Stiff());
  const std::string icf = IcfText((Dir / "last.icf").string(), icfAll);
  EXPECT_NE(icf.find("with forces;"), std::string::npos);
  EXPECT_NE(icf.find("unenable=" + Model->Name() + ".Spring;"), std::string::npos) << icf;
  const std::vector<double> switchedOff = RunState();
  Close();
  Open(WithoutSpring(SampleText("CrankSliderSpringModel")), "CrankSliderBare");
  const std::vector<double> without = RunState();
  ASSERT_EQ(switchedOff.size(), without.size());
  for (size_t i = 0; i < without.size(); ++i) EXPECT_NEAR(switchedOff[i], without[i], 1e-12) << i;
  // And the spring on makes a difference (the run is not trivially equal).
  Close();
  Open(SampleText("CrankSliderSpringModel"));
  const std::vector<double> with = RunState();
  double most = 0;
  for (size_t i = 0; i < with.size(); ++i) most = std::max(most, std::fabs(with[i] - without[i]));
  EXPECT_GT(most, 1e-6);
}

// Clicks and Enter: only columns 1 and 2 of data rows act; the headings and
// the names do nothing.
TEST_F(ForcePages, OnlyTheSwitchCellsToggle) {
  TForceToolsPage& p = Page();
  sim::TSimForce* spring = p.Force(0);
  struct TCase {
    int Col, Row;
    bool Enabled, Stiff;
  } cases[] = {{0, 1, true, true}, {1, 0, true, true}, {2, 0, true, true}, {2, 1, true, false},
               {2, 1, true, true}, {1, 1, false, true}, {1, 1, true, true}};
  for (const TCase& c : cases) {
    p.ToggleCell(c.Col, c.Row);
    EXPECT_EQ(spring->Enabled(), c.Enabled) << c.Col << "," << c.Row;
    EXPECT_EQ(spring->Stiff(), c.Stiff) << c.Col << "," << c.Row;
  }
  // Enter acts as a click on the current cell.
  ui::testing::ShowAndActivate(Inspector());
  Inspector().pcIntegrator->SelectByUser(Inspector().tsPrepare->PageIndex());
  p.pcTools->SetActivePageIndex(p.tsForces->PageIndex());
  ui::testing::Settle();
  p.sgForceOptions->FocusCell(2, 1);
  ASSERT_EQ(p.sgForceOptions->Col(), 2);
  uint16_t key = ui::VK_RETURN;
  p.sgForceOptionsKeyDown(key);
  EXPECT_FALSE(spring->Stiff());
  // Another key does nothing (the heading row cannot be current: the
  // table above covers it).
  key = ui::VK_SPACE;
  p.sgForceOptionsKeyDown(key);
  EXPECT_FALSE(spring->Stiff());
  // A right click does nothing; a left click on the cell's middle toggles.
  const ui::TRect r = p.sgForceOptions->CellRect(2, 1);
  p.sgForceOptionsMouseDown(ui::mbRight, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_FALSE(spring->Stiff());
  p.sgForceOptionsMouseDown(ui::mbLeft, (r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
  EXPECT_TRUE(spring->Stiff());
  // The mouse itself, pressed over the cell of the enabled column.
  QWidget* viewport = p.sgForceOptions->Table()->viewport();
  const ui::TRect cell = p.sgForceOptions->CellRect(1, 1);
  const QPoint at =
      viewport->mapFrom(p.sgForceOptions->Table(), QPoint((cell.Left + cell.Right) / 2, (cell.Top + cell.Bottom) / 2));
  QMouseEvent press(QEvent::MouseButtonPress, at, viewport->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QApplication::sendEvent(viewport, &press);
  EXPECT_FALSE(spring->Enabled());
}

TEST_F(ForcePages, HintsNameTheCell) {
  TForceToolsPage& p = Page();
  struct TCase {
    int Col, Row;
    std::string Hint;
  } cases[] = {{0, 1, Model->Name() + ".Spring"}, {1, 1, base::LocalisedStrings(842)}, {2, 0, base::LocalisedStrings(843)},
               {0, 0, base::LocalisedStrings(475)}};
  for (const TCase& c : cases) {
    p.ShowCellHint(c.Col, c.Row);
    EXPECT_EQ(p.sgForceOptions->Hint(), c.Hint);
    EXPECT_EQ(p.GridCoordOldCol, c.Col);
    EXPECT_EQ(p.GridCoordOldRow, c.Row);
  }
}

// The popup's items by the counts of enabled and stiff forces, and what
// each does.
TEST_F(ForcePages, ThePopupFollowsTheSwitches) {
  TForceToolsPage& p = Page();
  sim::TSimForce* spring = p.Force(0);
  auto enabledItems = [&] {
    p.puFrcOptionsPopup();
    return std::vector<bool>{p.miAllOn->Enabled(),    p.miAllOff->Enabled(),  p.miAllStiff->Enabled(),
                             p.miAllUnStiff->Enabled(), p.miOffList->Enabled(), p.miUnStiffList->Enabled()};
  };
  EXPECT_EQ(enabledItems(), (std::vector<bool>{false, true, false, true, false, false}));
  p.miAllOff->Click();
  EXPECT_FALSE(spring->Enabled());
  p.miAllUnStiff->Click();
  EXPECT_FALSE(spring->Stiff());
  EXPECT_EQ(enabledItems(), (std::vector<bool>{true, false, true, false, true, true}));
  // The list of disabled forces: unticked at first; what is ticked is
  // switched on. A cancelled list changes nothing.
  std::vector<std::string> shown;
  std::vector<bool> firstTicks;
  bool accept = false;
  IdentChangeServices().ChooseItems = [&](const std::string& Caption, const std::vector<std::string>& Items,
                                          std::vector<bool>& Ticks) {
    EXPECT_EQ(Caption, base::LocalisedStrings(844));
    shown = Items;
    firstTicks = Ticks;
    Ticks.assign(Ticks.size(), true);
    return accept;
  };
  p.miOffList->Click();
  EXPECT_EQ(shown, std::vector<std::string>{Model->Name() + ".Spring"});
  EXPECT_EQ(firstTicks, std::vector<bool>{false});
  EXPECT_FALSE(spring->Enabled());
  accept = true;
  p.miOffList->Click();
  EXPECT_TRUE(spring->Enabled());
  p.miUnStiffList->Click();
  EXPECT_TRUE(spring->Stiff());
  p.miAllStiff->Click();
  p.miAllOn->Click();
  EXPECT_EQ(enabledItems(), (std::vector<bool>{false, true, false, true, false, false}));
}

// A force whose second body is missing shows as disabled (the getter, not
// the stored flag).
TEST_F(ForcePages, AForceWithoutItsSecondBodyShowsDisabled) {
  TForceToolsPage& p = Page();
  sim::TSimForce* spring = p.Force(0);
  sim::TSimCustomBody* body = spring->SimBody2;
  spring->SimBody2 = nullptr;
  p.puFrcOptionsPopup();
  EXPECT_TRUE(p.miAllOn->Enabled());
  EXPECT_FALSE(p.miAllOff->Enabled());
  spring->SimBody2 = body;
}

TEST_F(ForcePages, PicturesOfTheForcePages) {
  TIntegrationForm& f = Inspector();
  ui::testing::ShowAndActivate(f);
  f.pcIntegrator->SelectByUser(f.tsPrepare->PageIndex());
  Page().pcTools->SetActivePageIndex(Page().tsForces->PageIndex());
  Page().ToggleCell(2, 1);
  EXPECT_FALSE(ui::testing::RenderToPng(f, "inspector_force_grid").empty());
  Page().pcTools->SetActivePageIndex(Page().tsTest->PageIndex());
  Page().ShowForceTestResults();
  EXPECT_FALSE(ui::testing::RenderToPng(f, "inspector_force_test").empty());
}

// The spring model holding a copy of itself as an included sub-model: two
// springs of the same name. Toggling one asks which namesakes follow (all
// ticked at first); cancelling changes only the clicked one.
TEST_F(ForcePages, NamesakesFollowWhenChosen) {
  Close();
  std::string outer = SampleText("CrankSliderSpringModel");
  std::string inner = outer.substr(outer.find('\n') + 1);
  inner.replace(inner.find("objectidentifier=ZQObject"), 25, "objectidentifier=copy");
  outer.erase(outer.rfind("with end;"));
  outer += "  with subs1; name=\"Copy\"; type=mbsincluded; \n"
           "    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n"
           "    ident=copy; \n"
           "  with main;\n" +
           inner + "with end;\n";
  Open(outer, "CrankSliderTwice");
  TForceToolsPage& p = Page();
  ASSERT_EQ(p.ForceList->Count(), 2);
  sim::TSimForce* first = p.Force(0);
  sim::TSimForce* second = p.Force(1);
  std::vector<std::vector<std::string>> asked;
  bool accept = false;
  IdentChangeServices().ChooseItems = [&](const std::string& Caption, const std::vector<std::string>& Items,
                                          std::vector<bool>& Ticks) {
    EXPECT_EQ(Caption, base::LocalisedStrings(844));
    EXPECT_EQ(Ticks, std::vector<bool>(Items.size(), true));
    asked.push_back(Items);
    return accept;
  };
  p.ToggleCell(1, 1);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].size(), 1u);
  EXPECT_FALSE(first->Enabled());
  EXPECT_TRUE(second->Enabled());
  accept = true;
  p.ToggleCell(2, 2);
  EXPECT_FALSE(second->Stiff());
  EXPECT_FALSE(first->Stiff());
  p.ToggleCell(1, 1);
  EXPECT_TRUE(first->Enabled());
  EXPECT_TRUE(second->Enabled());
}

// A model without forces holding the spring model as an external
// sub-model: the first subsystem keeps its heading row, the spring's row
// follows the second heading and the force test lands on it.
TEST_F(ForcePages, ASubsystemWithoutForcesKeepsItsHeading) {
  Close();
  const std::string outer = WithExternalCopy(SampleText("CrankSliderModel"));
  const fs::path dir = fs::temp_directory_path() / ("zq-inspector-pages-" + std::to_string(::getpid())) / "Holder";
  fs::create_directories(dir / "Copy");
  std::string inner = SampleText("CrankSliderSpringModel");
  inner.replace(inner.find("objectidentifier=ZQObject"), 25, "objectidentifier=copy");
  std::ofstream(dir / "Copy" / "input.dat") << inner;
  Open(outer, "Holder");
  ASSERT_EQ(sim::SimSubsystemCount(), 2);
  TForceToolsPage& p = Page();
  ASSERT_EQ(p.ForceList->Count(), 1);
  ASSERT_EQ(p.lvForceTest->ItemCount(), 3);
  EXPECT_EQ(p.lvForceTest->Items(0)->Caption().rfind(base::LocalisedStrings(260) + ": ", 0), 0u);
  EXPECT_EQ(p.lvForceTest->Items(1)->Caption().rfind(base::LocalisedStrings(269) + ": ", 0), 0u);
  EXPECT_EQ(p.lvForceTest->Items(2)->Caption(), (*p.ForceList)[0]);
  p.Force(0)->Force = numerics::TVector3(1.5, -2.25, 1e-5);
  p.ShowForceTestResults();
  EXPECT_EQ(p.lvForceTest->Items(1)->SubItems().Count(), 0);
  ASSERT_EQ(p.lvForceTest->Items(2)->SubItems().Count(), 3);
  EXPECT_EQ(p.lvForceTest->Items(2)->SubItems()[0], "1.5");
  EXPECT_EQ(p.lvForceTest->Items(2)->SubItems()[1], "-2.25");
  // General format, 4 significant digits, an exponent of at least 4 digits.
  EXPECT_EQ(p.lvForceTest->Items(2)->SubItems()[2], "1E-0005");
}

// Gear pairs of cut joints and external joint forces never enter the
// lists; the other simulation forces do.
TEST_F(ForcePages, GearPairsAndExternalJointForcesAreLeftOut) {
  sim::TSimCutGearing gear;
  sim::TSimCutRack rack;
  sim::TSimExternalJointFrc jointForce;
  sim::TSimExternalGeneralFrc general;
  TStringList notAForce;
  struct TCase {
    const TObject* Element;
    bool Listed;
  } cases[] = {{&gear, false}, {&jointForce, false}, {&rack, true}, {&general, true}, {&notAForce, false}};
  for (const TCase& c : cases) EXPECT_EQ(IsListedForce(c.Element), c.Listed) << c.Element->ClassName();

  // In the subsystem's force lists they take no row.
  sim::TSimSubsystem* ss = sim::GetSimSubsystem(1);
  numerics::TOOList* list = nullptr;
  for (numerics::TOOList* l : ss->SimForceList)
    if (l && !list) list = l;
  ASSERT_NE(list, nullptr);
  auto* extraGear = new sim::TSimCutGearing;
  auto* extraJoint = new sim::TSimExternalJointFrc;
  list->Add(extraGear);
  list->Add(extraJoint);
  Page().FillForceLists(Inspector().tsPrepare);
  EXPECT_EQ(Page().ForceList->Count(), 1);
  EXPECT_EQ(Page().lvForceTest->ItemCount(), 2);
  EXPECT_EQ(Page().sgForceOptions->RowCount(), 2);
  list->Delete(list->IndexOf(extraJoint));
  list->Delete(list->IndexOf(extraGear));
  Page().FillForceLists(Inspector().tsPrepare);
}
