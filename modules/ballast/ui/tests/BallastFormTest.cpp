// The ballast parameters window: number edits that refuse a text by putting
// the value back and keeping the focus, the friction edits checked at every
// change, compaction edits that rewrite the walls' drives, box edits that
// rebuild the box only for a new value, the plane items, the move buttons,
// adding after a change of plane, the windows it opens and its record in
// the configuration text.

#include <gtest/gtest.h>

#include <QTabBar>
#include <QTabWidget>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ballast/ui/BallastForm.h"
#include "modules/ballast/ui/BallastInfoForm.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/testing/OffscreenTestEnvironment.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "simshell/ConfigText.h"
#include "simshell/ui/IcfWindowRecords.h"

namespace zq::modules::ballast {
namespace {

namespace fs = std::filesystem;

class BallastFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OldBase = model::Base0Body;
    Base0.SetName("Base0");
    model::Base0Body = &Base0;
    RandSeed = 7;
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Messages.push_back(R.Text);
      return platform::TMessageAnswer{platform::mrOk};
    });
    Regenerated = 0;
    RegenerateBallastLayer = [this](TSimBallast&, bool Adding) {
      ++Regenerated;
      LastAdding = Adding;
    };
  }
  void TearDown() override {
    delete BallastForm;
    delete BallastInfoForm;
    ui::testing::Settle();
    RegenerateBallastLayer = nullptr;
    platform::SetMessageHandler(OldMessages);
    model::Base0Body = OldBase;
  }
  // A layer of Particles grains with its walls driven by
  // 0.01 sin(2 pi 2 t) vertically and 0.002 sin(2 pi 3 t) horizontally.
  TBallastForm* Open(int Particles) {
    B.NewBallastBodyCount = Particles;
    B.BoxVAmplitude = 0.01;
    B.BoxVFrequency = 2;
    B.BoxHAmplitude = 0.002;
    B.BoxHFrequency = 3;
    B.GenerateLayer();
    TBallastForm* f = ShowBallastForm(nullptr);
    EXPECT_NE(f, nullptr);
    return f;
  }
  // The drive of each wall (the last three joints): ET 1 vertical, 2
  // horizontal.
  std::vector<std::string> Drives(int Index) {
    std::vector<std::string> list;
    const int n = Model.ElementCount(numerics::etJoint, false, true);
    for (int k = n - 3; k < n; ++k) {
      auto* j = dynamic_cast<model::TJoint*>(Model.GetElement(k, numerics::etJoint, false));
      auto* t = dynamic_cast<model::TETttrt*>(j->GeneralizedData()->ETList.Get(Index)->Data());
      list.push_back(t ? t->TimeFunction->sExpression : "?");
    }
    return list;
  }
  // Types Text into Edit and leaves it with Key.
  void Enter(ui::TEdit* Edit, const std::string& Text, uint16_t Key = ui::VK_TAB) {
    ui::testing::FocusControl(*Edit);
    Edit->SelectAll();
    ui::testing::TypeText(*Edit, Text);
    ui::testing::PressKey(*Edit, Key);
    ui::testing::Settle();
  }
  model::TBody Base0;
  model::TBody* OldBase = nullptr;
  model::TZQMBSObject Model;
  TSimBallast B{&Model};
  platform::TMessageHandler OldMessages;
  std::vector<std::string> Messages;
  int Regenerated = 0;
  bool LastAdding = false;
};

TEST_F(BallastFormTest, OpensOnlyWithABallastAndShowsItsValues) {
  {
    TSimBallast* kept = CurrentBallast;
    CurrentBallast = nullptr;
    EXPECT_EQ(ShowBallastForm(nullptr), nullptr);
    EXPECT_EQ(BallastForm, nullptr);
    CurrentBallast = kept;
  }
  B.Parameters.cStiffWB = 2500000;
  B.Grid.FillMethod = flmFan;
  B.Parameters.ContactMethod = cmManual;
  TBallastForm* f = Open(4);
  EXPECT_EQ(f->Caption(), "Параметры балласта");
  EXPECT_EQ(f->ClientWidth(), 404);
  // At least the designed client area (the pages' contents may ask for more).
  EXPECT_GE(f->ClientHeight(), 629);
  // On its first page, the first tab of each tab row in view.
  EXPECT_EQ(f->PageControl->ActivePage(), f->tsFilling);
  EXPECT_EQ(f->pcContact->ActivePageIndex(), 0);
  ui::testing::Settle();
  for (ui::TPageControl* pc : {f->PageControl, f->pcContact}) {
    SCOPED_TRACE(pc->Name());
    auto* tabs = qobject_cast<QTabWidget*>(pc->Widget());
    ASSERT_NE(tabs, nullptr);
    EXPECT_GE(tabs->tabBar()->tabRect(0).left(), 0);
  }
  EXPECT_EQ(f->ebNumOfParticles->Text(), "4");
  EXPECT_EQ(f->ebVWPStiffness->Text(), "2500000");
  EXPECT_EQ(f->ebVerticalFrequency->Text(), "2");
  EXPECT_EQ(f->rgMethod->ItemIndex(), 1);
  EXPECT_EQ(f->nbMethod->ActivePageIndex(), 1);
  EXPECT_EQ(f->rgPP->ItemIndex(), 1);
  EXPECT_EQ(f->nbPP->ActivePageIndex(), 1);
  EXPECT_FALSE(f->rgBallastPlane->Enabled());
  EXPECT_FALSE(f->btnStatNew->Enabled());
  EXPECT_FALSE(f->tbGenerateBeforeSimulationStart->Visible());
  EXPECT_EQ(&sim::BallastWindow(), static_cast<sim::IBallastWindow*>(f));
  EXPECT_TRUE(sim::BallastWindow().IsOpen());
  f->DisableModelTools();
  for (ui::TToolButton* b : {f->tbtRefreshBallast, f->tbtOpenBallast, f->tbtAddParticles, f->tbtModeling})
    EXPECT_FALSE(b->Enabled()) << b->Name();
  EXPECT_TRUE(f->tbtSaveBallast->Enabled());
}

// The plane items run XY, XZ, YZ while the planes are numbered XY, YZ, XZ.
TEST_F(BallastFormTest, ThePlaneItemsStandForTheirPlanes) {
  struct TCase {
    TBallastPlane Plane;
    int Item;
  } cases[] = {{bpXY, 0}, {bpXZ, 1}, {bpYZ, 2}};
  TBallastForm* f = Open(2);
  for (const TCase& c : cases) {
    B.SetBallastPlane(c.Plane);
    f->Refresh();
    EXPECT_EQ(f->rgBallastPlane->ItemIndex(), c.Item) << c.Plane;
  }
  for (const TCase& c : cases) {
    B.SetBallastPlane(bpXY == c.Plane ? bpYZ : bpXY);
    f->rgBallastPlane->SetItemIndex(c.Item);
    f->rgBallastPlaneClick();
    EXPECT_EQ(B.BallastPlane(), c.Plane) << c.Item;
  }
}

TEST_F(BallastFormTest, ARefusedNumberIsPutBackAndKeepsTheFocus) {
  TBallastForm* f = Open(3);
  f->PageControl->SetActivePage(f->tsFilling);
  ui::testing::ShowAndActivate(*f);
  const double width = B.Grid.BallastWidth;
  for (uint16_t key : {ui::VK_TAB, ui::VK_RETURN}) {
    Enter(f->ebBallastWidth, "abc", key);
    EXPECT_EQ(f->ebBallastWidth->Text(), "1.9");
    EXPECT_TRUE(f->ebBallastWidth->Focused());
    EXPECT_EQ(B.Grid.BallastWidth, width);
  }
  // Leading blanks, a sign and an exponent are numbers.
  Enter(f->ebBallastWidth, "  -1.5e-1");
  EXPECT_EQ(B.Grid.BallastWidth, -0.15);
  EXPECT_FALSE(f->ebBallastWidth->Focused());
  // The particle count is a whole number and sets the next generation's.
  Enter(f->ebNumOfParticles, "2.5");
  EXPECT_TRUE(f->ebNumOfParticles->Focused());
  EXPECT_EQ(f->ebNumOfParticles->Text(), "3");
  Enter(f->ebNumOfParticles, "20");
  EXPECT_EQ(B.NewBallastBodyCount, 20);
  EXPECT_EQ(B.BallastBodyCount(), 3);
}

TEST_F(BallastFormTest, AnEmptiedFrictionEditGetsItsValueBackAtOnce) {
  TBallastForm* f = Open(3);
  B.Parameters.cSlFricBB = 0.35;
  f->Refresh();
  f->ebPPFriction->SetText("");
  EXPECT_EQ(f->ebPPFriction->Text(), "0.35");
  f->ebPPFriction->SetText("0.5");
  EXPECT_EQ(B.Parameters.cSlFricBB, 0.5);
  f->ebPPFriction0->SetText("x");
  EXPECT_EQ(f->ebPPFriction0->Text(), "0.3");
  EXPECT_EQ(B.Parameters.cStFricBB, 0.3);
}

TEST_F(BallastFormTest, CompactionEditsRewriteEveryWallsDrive) {
  TBallastForm* f = Open(3);
  f->PageControl->SetActivePage(f->tsCompaction);
  ui::testing::ShowAndActivate(*f);
  const std::vector<std::string> horizontal = Drives(2);
  Enter(f->ebVerticalFrequency, "5");
  EXPECT_EQ(B.BoxVFrequency, 5);
  // 5 * 6.283185307179586 in 15 significant digits.
  for (const std::string& d : Drives(1)) EXPECT_EQ(d, "0.01*sin(31.4159265358979*t)");
  EXPECT_EQ(Drives(2), horizontal);
  // Letters: the old frequency back, the focus kept, the drives as they were.
  Enter(f->ebHorizontalFrequency, "abc");
  EXPECT_EQ(f->ebHorizontalFrequency->Text(), "3");
  EXPECT_TRUE(f->ebHorizontalFrequency->Focused());
  EXPECT_EQ(Drives(2), horizontal);
  Enter(f->ebHorizontalAmplitude, "0.5");
  for (const std::string& d : Drives(2)) EXPECT_EQ(d, "0.5*sin(18.8495559215388*t)");
  auto* bottom = dynamic_cast<model::TJoint*>(Model.GetElement(4, numerics::etJoint, false));
  auto* v = dynamic_cast<model::TETttrt*>(bottom->GeneralizedData()->ETList.Get(1)->Data());
  ASSERT_TRUE(v);
  EXPECT_NEAR(v->Value(0.05), 0.01 * std::sin(2 * M_PI * 5 * 0.05), 1e-12);
}

TEST_F(BallastFormTest, CompactionEditsDoNothingWithoutParticles) {
  TBallastForm* f = Open(0);
  const std::vector<std::string> vertical = Drives(1);
  f->ebVerticalFrequency->SetText("abc");
  EXPECT_FALSE(f->NumberEditExit(f->ebVerticalFrequency));
  EXPECT_EQ(f->ebVerticalFrequency->Text(), "abc");
  f->ebVerticalFrequency->SetText("7");
  f->NumberEditExit(f->ebVerticalFrequency);
  EXPECT_EQ(B.BoxVFrequency, 2);
  EXPECT_EQ(Drives(1), vertical);
}

TEST_F(BallastFormTest, TheBoxIsRebuiltOnlyForANewValue) {
  TBallastForm* f = Open(3);
  f->ebBoxWidth->SetText("2");
  EXPECT_TRUE(f->NumberEditExit(f->ebBoxWidth));
  EXPECT_EQ(Regenerated, 0);
  f->ebBoxWidth->SetText("2.5");
  EXPECT_TRUE(f->NumberEditExit(f->ebBoxWidth));
  EXPECT_EQ(B.BoxWidth, 2.5);
  EXPECT_EQ(Regenerated, 1);
  EXPECT_FALSE(LastAdding);
}

TEST_F(BallastFormTest, MovingWithNothingSelectedChangesNothing) {
  TBallastForm* f = Open(2);
  f->MoveSelectedParticles(0);
  f->btnMoveUp->Click();
  EXPECT_EQ(Model.ElementCount(numerics::etBody, false, true), 5);
  EXPECT_EQ(f->btnMoveDown->TabOrder(), 5);
  EXPECT_EQ(f->ClockWiseCounterClockwise->TabOrder(), 3);
}

TEST_F(BallastFormTest, AddingAfterAChangeOfPlaneIsRefused) {
  TBallastForm* f = Open(3);
  B.SetBallastPlane(bpXY);
  f->tbtAddParticlesClick();
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("plane"), std::string::npos) << Messages[0];
  EXPECT_EQ(Regenerated, 0);
  // In the plane of the generation the particles are added.
  B.SetBallastPlane(bpYZ);
  f->tbtAddParticlesClick();
  EXPECT_EQ(Regenerated, 1);
  EXPECT_TRUE(LastAdding);
  f->sbRefreshBallastClick();
  EXPECT_EQ(Regenerated, 2);
  EXPECT_FALSE(LastAdding);
}

TEST_F(BallastFormTest, ToolButton7OpensTheInformationWindowOnce) {
  TBallastForm* f = Open(2);
  f->ToolButton7->Click();
  ASSERT_NE(BallastInfoForm, nullptr);
  TBallastInfoForm* info = BallastInfoForm;
  f->ToolButton7->Click();
  EXPECT_EQ(BallastInfoForm, info);
}

// The window's place and size in the configuration text; read back by a
// run with a ballast it opens the window there, and a run without one
// drops the record.
TEST_F(BallastFormTest, TheWindowRecordRoundTrips) {
  InstallBallastWindows();
  sim::InitMainObjectUnit();
  base::ScreenScaleX = base::ScreenScaleY = 1;
  TBallastForm* f = Open(2);
  f->SetBounds(40, 50, f->Width() + f->NonClientWidth(), f->Height() + f->NonClientHeight());
  const int width = f->Width(), height = f->Height();
  simshell::TIcfShellWindows icf;
  TStringList lines;
  icf.WriteBallastWindow(lines);
  ASSERT_EQ(lines.Count(), 3);
  EXPECT_EQ(lines[0], "with ballastwindow;");
  EXPECT_EQ(lines[1], "  left=40; top=50; ");
  EXPECT_EQ(lines[2], "  width=" + std::to_string(width + f->NonClientWidth()) +
                          "; height=" + std::to_string(height + f->NonClientHeight()) + "; ");
  delete f;
  EXPECT_EQ(BallastForm, nullptr);
  icf.WriteBallastWindow(lines);
  EXPECT_EQ(lines.Count(), 3);

  const fs::path file = fs::temp_directory_path() / ("zq-ballast-icf-" + std::to_string(::getpid()) + ".icf");
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < lines.Count(); ++i) out << lines[i] << "\r\n";
    out << "with end;\r\n";
  }
  auto read = [&] {
    base::TReadUtil reader(file.string());
    std::string s;
    base::ReadSectionHeader(reader, s);
    return icf.ReadBallastWindow(reader, s);
  };
  sim::MainObject->BallastPresent = false;
  EXPECT_GE(read(), 0);
  EXPECT_EQ(BallastForm, nullptr);
  sim::MainObject->BallastPresent = true;
  EXPECT_GE(read(), 0);
  ASSERT_NE(BallastForm, nullptr);
  EXPECT_EQ(BallastForm->Left(), 40);
  EXPECT_EQ(BallastForm->Top(), 50);
  EXPECT_EQ(BallastForm->Width(), width);
  EXPECT_EQ(BallastForm->Height(), height);
  fs::remove(file);
  simshell::IcfBallastWindow = {};
  sim::FreeMainObjectUnit();
}

}  // namespace
}  // namespace zq::modules::ballast
