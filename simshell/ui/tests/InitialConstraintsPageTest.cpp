// The inspector's initial constraints page over the crank-slider: the rows
// of new and deleted constraints, the drops the descriptors allow, the
// ".ict" files written and read, and the files of an included subsystem.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/LocalisedStrings.h"
#include "base/ui/DragUtil.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CustomVariable.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/InitialConstraints.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "linan/ui/tests/DraggedVariable.h"
#include "simshell/ui/InitialConstraintsPage.h"
#include "simshell/ui/IntegrationForm.h"
#include "simshell/ui/tests/ShellWindowsFixture.h"

using namespace zq;
using namespace zq::simshell;
namespace fs = std::filesystem;

namespace {

using linan::testing::TDraggedVariable;

class ConstraintsPage : public simshell::testing::ShellModel {
 protected:
  void SetUp() override {
    results::InitVariableInfoUnit();
    ShellModel::SetUp();
    sim::MainObject->InitialConstraints.Clear();
    Page = new TInitialConstraintsPage(nullptr);
    Page->SetBounds(0, 0, 400, 300);
  }
  void TearDown() override {
    delete Page;
    if (sim::MainObject) sim::MainObject->InitialConstraints.Clear();
    ShellModel::TearDown();
    fs::remove_all(Dir.parent_path());
  }
  std::vector<std::string> Row(int r) { return {Page->sgConstraints->Cells(0, r), Page->sgConstraints->Cells(1, r)}; }
  TInitialConstraintsPage* Page = nullptr;
  ui::TScriptedResponder Responder;
};

}  // namespace

TEST_F(ConstraintsPage, NewAndDeletedRows) {
  TInitialConstraintsPage& p = *Page;
  EXPECT_FALSE(p.sgConstraints->Visible());
  EXPECT_EQ(p.sgConstraints->RowCount(), 2);
  EXPECT_EQ(Row(0), (std::vector<std::string>{base::LocalisedStrings(406) + "/" + base::LocalisedStrings(407),
                                                base::LocalisedStrings(335)}));
  // One subsystem: no button for included subsystems.
  EXPECT_FALSE(p.btnAppendFromExternalSubs->Visible());
  EXPECT_FALSE(p.SeparatorExternal->Visible());
  p.btnAddConstraint->Click();
  p.btnAddConstraint->Click();
  EXPECT_TRUE(p.sgConstraints->Visible());
  EXPECT_EQ(p.ConstraintCount(), 2);
  EXPECT_EQ(p.sgConstraints->RowCount(), 3);
  EXPECT_EQ(Row(1), (std::vector<std::string>{base::LocalisedStrings(722), "0"}));
  EXPECT_EQ(Row(2), (std::vector<std::string>{base::LocalisedStrings(722), "0"}));
  // A current row beyond the list (the list shrank elsewhere): only the
  // grid is filled again.
  p.sgConstraints->SetRow(2);
  ASSERT_EQ(p.sgConstraints->Row(), 2);
  sim::MainObject->InitialConstraints.Delete(1);
  p.btnDeleteConstraint->Click();
  EXPECT_EQ(p.ConstraintCount(), 1);
  EXPECT_EQ(p.sgConstraints->RowCount(), 2);
  EXPECT_TRUE(p.sgConstraints->Visible());
  p.sgConstraints->SetRow(1);
  p.btnDeleteConstraint->Click();
  EXPECT_EQ(p.ConstraintCount(), 0);
  EXPECT_FALSE(p.sgConstraints->Visible());
  EXPECT_EQ(p.sgConstraints->RowCount(), 2);
  // The columns share the width.
  p.tsIntialConstraintsResize();
  EXPECT_EQ(p.sgConstraints->ColWidths(0), p.sgConstraints->ClientWidth() / 2 - 1);
  EXPECT_EQ(p.sgConstraints->ColWidths(1), p.sgConstraints->ClientWidth() / 2 - 1);
}

// Destination column: a coordinate variable (type 0) of a coordinate or a
// velocity (loctype 0 or 1); source column: any variable of result type 0.
TEST_F(ConstraintsPage, DropsByTheDescriptor) {
  TInitialConstraintsPage& p = *Page;
  p.btnAddConstraint->Click();
  struct TCase {
    int Type, LocType, ResType, Col, Row;
    bool Accepted;
  } cases[] = {
      {0, 0, 0, 0, 1, true},  {0, 1, 0, 0, 1, true},  {0, 2, 0, 0, 1, false}, {0, 2, 0, 1, 1, true},
      {3, 0, 0, 0, 1, false}, {3, 0, 0, 1, 1, true},  {0, 0, 1, 1, 1, false}, {0, 0, 1, 0, 1, true},
      {0, 0, 0, 0, 0, false}, {0, 0, 0, 1, 0, false}, {0, 0, 0, -1, 1, false}, {0, 0, 0, 2, 1, false},
  };
  for (const TCase& c : cases) {
    TDraggedVariable v("x", c.Type, c.LocType, c.ResType);
    EXPECT_EQ(p.AcceptsDrop(&v.Drag, c.Col, c.Row), c.Accepted)
        << c.Type << " " << c.LocType << " " << c.ResType << " at " << c.Col << "," << c.Row;
  }
  // Anything but a plotted variable with a descriptor is refused.
  base::TZQCustomDragObject empty;
  EXPECT_FALSE(p.AcceptsDrop(&empty, 1, 1));
  results::TCustomVariable bare;
  base::TZQCustomDragObject withoutDescriptor;
  withoutDescriptor.Items.push_back(&bare);
  EXPECT_FALSE(p.AcceptsDrop(&withoutDescriptor, 1, 1));
  TStringList notAVariable;
  base::TZQCustomDragObject other;
  other.Items.push_back(static_cast<TObject*>(&notAVariable));
  EXPECT_FALSE(p.AcceptsDrop(&other, 1, 1));
  ui::TDragObject plain;
  EXPECT_FALSE(p.AcceptsDrop(&plain, 1, 1));

  // The drops take copies of the descriptors.
  TDraggedVariable dest("q1", 0, 0, 0), source("v(Slider)", 5, 1, 0);
  p.DropOnCell(&dest.Drag, 0, 1);
  p.DropOnCell(&source.Drag, 1, 1);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"q1", "v(Slider)"}));
  sim::TInitialConstraint* c = p.InitialConstraint(0);
  ASSERT_NE(c->DestVariable(), nullptr);
  EXPECT_NE(c->DestVariable(), dest.Variable->Data());
  dest.Variable->Info()->v_ident = "changed";
  EXPECT_EQ(c->DestVariable()->v_ident, "q1");
}

// Saved to a chosen file, then read back replacing the list; a cancelled
// dialog changes nothing. The files of an included subsystem are appended
// after the constraints there and moved to that subsystem.
TEST_F(ConstraintsPage, FilesAndIncludedSubsystems) {
  TInitialConstraintsPage& p = *Page;
  p.btnAddConstraint->Click();
  TDraggedVariable dest("q1", 0, 0, 0), source("q2", 0, 0, 0);
  p.DropOnCell(&dest.Drag, 0, 1);
  p.DropOnCell(&source.Drag, 1, 1);
  const std::string file = (Dir / "mine.ict").string();
  Responder.AnswerFile(file);
  p.btnSaveConstraintsToFile->Click();
  ASSERT_TRUE(fs::exists(file));
  p.btnAddConstraint->Click();
  EXPECT_EQ(p.ConstraintCount(), 2);
  Responder.CancelFile();
  p.btnLoadConstraintsFromFile->Click();
  EXPECT_EQ(p.ConstraintCount(), 2);
  Responder.AnswerFile(file);
  p.btnLoadConstraintsFromFile->Click();
  ASSERT_EQ(p.ConstraintCount(), 1);
  EXPECT_EQ(Row(1), (std::vector<std::string>{"q1", "q2"}));

  // An included subsystem of one coordinate with its own file beside it.
  model::TMBSSubsystem trailer;
  trailer.SetName("trailer");
  trailer.SetPath(Dir.string());
  trailer.ParentName = "trailer";
  sim::TSimSubsystem ss;
  ss.ssIndex = 2;
  ss.SetTreeCounts(0, 0, 1, 1);
  ss.SubsInitialAllocMem();
  ss.Owner = &trailer;
  const fs::path trailerFile = fs::path(trailer.GetFullPath()) / "trailer.ict";
  fs::create_directories(trailerFile.parent_path());
  std::ifstream in(file, std::ios::binary);
  std::string text{std::istreambuf_iterator<char>(in), {}};
  text.replace(0, text.find('\r'), "coordcount=1;");
  std::ofstream(trailerFile, std::ios::binary) << text;
  sim::SimSubsystems.push_back(&ss);
  TInitialConstraintsPage second(nullptr);
  EXPECT_TRUE(second.btnAppendFromExternalSubs->Visible());
  second.btnAppendFromExternalSubs->Click();
  sim::SimSubsystems.pop_back();
  ASSERT_EQ(second.ConstraintCount(), 2);
  EXPECT_EQ(second.InitialConstraint(0)->DestVariable()->v_isubs, 1);
  EXPECT_EQ(second.InitialConstraint(1)->DestVariable()->v_isubs, 2);
  EXPECT_EQ(second.sgConstraints->Cells(0, 2), "q1");
  EXPECT_TRUE(Responder.Messages.empty());
  fs::remove(trailerFile);
}

TEST_F(ConstraintsPage, PictureOfTheConstraintsGrid) {
  auto* f = new TIntegrationForm(nullptr);
  ASSERT_NE(f->InitialConstraintsPage, nullptr);
  EXPECT_EQ(f->tsIntialConstraints->Caption(), "Связи на начальные условия");
  f->InitialConstraintsPage->btnAddConstraint->Click();
  TDraggedVariable dest("Crankshaft", 0, 0, 0);
  f->InitialConstraintsPage->DropOnCell(&dest.Drag, 0, 1);
  f->InitialConstraintsPage->btnAddConstraint->Click();
  ui::testing::ShowAndActivate(*f);
  f->pcIntegrator->SelectByUser(f->tsInitials->PageIndex());
  f->pcCoordinates->SetActivePageIndex(f->tsIntialConstraints->PageIndex());
  EXPECT_FALSE(ui::testing::RenderToPng(*f, "inspector_initial_constraints").empty());
  delete f;
}
