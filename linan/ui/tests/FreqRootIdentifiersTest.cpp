// The identifiers tab of the static and linear analysis window on the
// hanging oscillator (identifiers m = 1, k = 100, c = 2) with a sub-model of
// its own identifier: the frame of the simulated model on the tab, the
// subsystem drop-down driven as a person drives it, the keys of the
// subsystem box, the size check when the tab is left, and a picture.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/LocalisedStrings.h"
#include "forms/ElemListFrm.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/IdentifierFrame.h"
#include "linan/ui/tests/FreqRootSupport.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/testing/UiTesting.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

using namespace zq;
using namespace zq::linan;
using zq::linan::testing::FreqRootModel;

namespace {

class IdentifiersTab : public FreqRootModel {
 protected:
  IdentifiersTab() : FreqRootModel("OscillatorModel") {}
  void SetUp() override {
    FreqRootModel::SetUp();
    if (HasFatalFailure()) return;
    // A sub-model with an identifier of its own, made before the window so
    // that the frame's subsystem tree holds it.
    Sub = new model::TZQMBSObject;
    Sub->SetName("Damper");
    Model->AddSubsystem("Damper", Sub)->OwnsSubSystem = true;
    Sub->IdentifierList->AddIdentifier("d", 50, true, model::posLast, "");
    Make(&TFreqRootForm::tsIdentifiers);
    Form->SetBounds(0, 0, 700, 520);
  }
  TIdentifierFrame& Frame() { return *Form->IdentifierFrame; }
  // Name → value text of every row of the frame's identifier grid.
  std::map<std::string, std::string> Shown() {
    std::map<std::string, std::string> m;
    ui::TStringGrid& g = *Frame().IdentifierForm->StringGrid;
    for (int r = 1; r < g.RowCount(); ++r)
      if (!g.Cells(0, r).empty()) m[g.Cells(0, r)] = g.Cells(1, r);
    return m;
  }
  // Opens the drop-down with Enter in the subsystem box; while the frame
  // waits, the person finds the model object Pick selected at first as
  // *AtOpen and clicks Pick, which closes the drop-down.
  void PickWithEnter(model::TZQMBSObject* Pick, const void** AtOpen) {
    ui::TTimer person(nullptr);
    person.SetInterval(5);
    person.SetEnabled(false);
    bool acted = false;
    int ticks = 0;
    person.OnTimer = [&](TObject*) {
      auto* list = dynamic_cast<forms::TElemListFrm*>(Frame().IdentList);
      if (!list) {
        // The drop-down never came: the frame is not waiting either.
        if (++ticks > 100) person.SetEnabled(false);
        return;
      }
      person.SetEnabled(false);
      acted = true;
      ui::TTreeNode* at = list->TreeView1->Selected();
      *AtOpen = at ? at->Data : nullptr;
      list->SetSelected(Pick);
      // The click on the node, the tree's expansion being over.
      list->ExpansionProcess = false;
      list->TreeView1Click();
      // A pick that did not close it leaves the test's wait.
      if (Frame().IdentList == list) {
        ADD_FAILURE() << "the pick kept the drop-down open";
        list->Close();
      }
    };
    person.SetEnabled(true);
    ui::testing::ShowAndActivate(*Form);
    ui::testing::PressKey(*Frame().ceSubsystem, ui::VK_RETURN);
    EXPECT_TRUE(acted) << "Enter opens the drop-down";
    EXPECT_EQ(Frame().IdentList, nullptr) << "the pick closes it";
    ui::testing::Settle();
  }
  model::TZQMBSObject* Sub = nullptr;
};

}  // namespace

// The tab holds the frame of the simulated model: its name in the box (hint
// text 428), the identifier window in its integrator mode with the model's
// identifiers, help 5050, and nothing to compute there.
TEST_F(IdentifiersTab, TheTabHostsTheFrameOfTheSimulatedModel) {
  TFreqRootForm& f = *Form;
  ASSERT_NE(f.IdentifierFrame, nullptr);
  EXPECT_TRUE(f.tsIdentifiers->TabVisible());
  EXPECT_EQ(f.tsIdentifiers->HelpContext, 5050);
  EXPECT_EQ(f.PanelForIdents->Parent(), f.tsIdentifiers);
  EXPECT_EQ(f.IdentifierFrame->Parent(), f.PanelForIdents);
  const std::string name = Model->GetObjectFullName(true);
  EXPECT_EQ(Frame().ceSubsystem->Text(), name);
  EXPECT_EQ(Frame().ceSubsystem->Hint(), base::LocalisedStrings(428) + ": " + name);
  EXPECT_TRUE(Frame().ceSubsystem->ReadOnly());
  EXPECT_EQ(Frame().IdentifierForm->Mode(), model::imIntegrator);
  EXPECT_EQ(Frame().IdentifierForm->IdentifierList(), Model->IdentifierList.get());
  EXPECT_EQ(Shown(), (std::map<std::string, std::string>{{"c", "2"}, {"k", "100"}, {"m", "1"}}));
  EXPECT_FALSE(f.tbtnCompute->Enabled());
  EXPECT_FALSE(f.tbtnRemoveResults->Enabled());
  f.Show();
  ui::testing::Settle();
  EXPECT_FALSE(ui::testing::RenderToPng(f, "freqroot_identifiers").empty());
}

// The drop-down opens on the object shown. Picking it again keeps the
// window as it was (its selected row too); picking the sub-model shows its
// identifiers under its name; picking the model brings its own back.
TEST_F(IdentifiersTab, TheSubsystemPickerBindsTheChosenModelObject) {
  model::TIdentifierList* own = Model->IdentifierList.get();
  ui::TStringGrid& grid = *Frame().IdentifierForm->StringGrid;
  ASSERT_GE(grid.RowCount(), 4);
  grid.SetRow(3);
  const std::string row3 = grid.Cells(0, 3);

  const void* atOpen = nullptr;
  PickWithEnter(Model, &atOpen);
  EXPECT_EQ(atOpen, Model);
  EXPECT_EQ(Frame().IdentifierForm->IdentifierList(), own);
  EXPECT_EQ(grid.Row(), 3);
  EXPECT_EQ(grid.Cells(0, grid.Row()), row3);
  EXPECT_EQ(Frame().ceSubsystem->Text(), Model->GetObjectFullName(true));

  PickWithEnter(Sub, &atOpen);
  EXPECT_EQ(atOpen, Model);
  EXPECT_EQ(Frame().IdentifierForm->IdentifierList(), Sub->IdentifierList.get());
  EXPECT_EQ(Shown(), (std::map<std::string, std::string>{{"d", "50"}}));
  const std::string subName = Sub->GetObjectFullName(true);
  EXPECT_EQ(Frame().ceSubsystem->Text(), subName);
  EXPECT_EQ(Frame().ceSubsystem->Hint(), base::LocalisedStrings(428) + ": " + subName);

  PickWithEnter(Model, &atOpen);
  EXPECT_EQ(atOpen, Sub);
  EXPECT_EQ(Frame().IdentifierForm->IdentifierList(), own);
  EXPECT_EQ(Shown().at("k"), "100");
}

// Keys other than Enter neither type into the box nor open the drop-down.
TEST_F(IdentifiersTab, TheSubsystemBoxSwallowsOtherKeys) {
  ui::testing::ShowAndActivate(*Form);
  const std::string name = Frame().ceSubsystem->Text();
  for (uint16_t key : {uint16_t('A'), uint16_t(ui::VK_BACK), uint16_t(ui::VK_DELETE), uint16_t(ui::VK_SPACE),
                       uint16_t(ui::VK_DOWN)}) {
    ui::testing::PressKey(*Frame().ceSubsystem, key);
    EXPECT_EQ(Frame().IdentList, nullptr) << key;
    EXPECT_EQ(Frame().ceSubsystem->Text(), name) << key;
  }
  ui::testing::TypeText(*Frame().ceSubsystem, "xyz");
  EXPECT_EQ(Frame().ceSubsystem->Text(), name);
}

// Leaving the tab after the identifiers changed the model's size: message
// 2465 and every result dropped; with the size unchanged the results stay.
TEST_F(IdentifiersTab, LeavingAfterASizeChangeDropsTheResults) {
  TFreqRootForm& f = *Form;
  const sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  ASSERT_NE(tree, nullptr);
  const int n = tree->GSize;
  ASSERT_GT(n, 0);
  const std::string text = base::LocalisedStrings(2465);
  EXPECT_FALSE(text.empty());

  // Frequencies computed; the solver's size equals the tree's.
  f.pcMain->SetActivePage(f.tsFrequencies);
  f.pcMainChange();
  f.btnComputeClick();
  ASSERT_TRUE(f.Has(latFrequenciesAndModes));
  struct Case {
    int SolverSize;
    bool Dropped;
  };
  // The person clicks the tabs.
  for (const Case c : {Case{n, false}, Case{0, false}, Case{n + 1, true}}) {
    f.pcMain->SelectByUser(f.tsIdentifiers->PageIndex());
    ASSERT_EQ(f.pcMain->ActivePage(), f.tsIdentifiers);
    f.LASolver->SetGeneralizedSize(c.SolverSize);
    const int before = Count(text);
    f.pcMain->SelectByUser(f.tsFrequencies->PageIndex());
    ASSERT_EQ(f.pcMain->ActivePage(), f.tsFrequencies);
    EXPECT_EQ(Count(text) - before, c.Dropped ? 1 : 0) << c.SolverSize;
    EXPECT_EQ(f.Has(latFrequenciesAndModes), !c.Dropped) << c.SolverSize;
    EXPECT_EQ(f.sgFrequencies->Visible(), !c.Dropped) << c.SolverSize;
  }
  EXPECT_EQ(f.LASolver->GeneralizedSize(), n);
}

// A stiffness typed in the tab reaches the simulated model: the natural
// frequency computed afterwards is √(k/m) of the new k (m = 1), and the
// model is marked modified.
TEST_F(IdentifiersTab, ATypedValueReachesTheSimulation) {
  TFreqRootForm& f = *Form;
  ui::testing::ShowAndActivate(f);
  ui::TStringGrid& grid = *Frame().IdentifierForm->StringGrid;
  int row = -1, other = -1;
  for (int r = 1; r < grid.RowCount(); ++r) (grid.Cells(0, r) == "k" ? row : other) = r;
  ASSERT_GT(row, 0);
  ASSERT_GT(other, 0);
  Model->SetModified(false);
  ASSERT_TRUE(grid.FocusCell(1, row));
  grid.SetEditText(1, row, "400");
  ASSERT_TRUE(grid.FocusCell(1, other));
  EXPECT_EQ(Model->IdentifierList->FindByName("k")->Value(), 400);
  EXPECT_TRUE(Model->Modified());

  f.pcMain->SelectByUser(f.tsFrequencies->PageIndex());
  f.btnComputeClick();
  ASSERT_FALSE(f.NaturalFrequencies.empty());
  EXPECT_NEAR(f.NaturalFrequencies[0], 20.0, 20.0 * 1e-6);
}

// A value changed while another tab is shown (as a parameter sweep that
// keeps its last point changes it) is shown when the tab comes back.
TEST_F(IdentifiersTab, EnteringTheTabShowsTheCurrentValues) {
  TFreqRootForm& f = *Form;
  f.pcMain->SelectByUser(f.tsEquilibrium->PageIndex());
  ASSERT_EQ(f.pcMain->ActivePage(), f.tsEquilibrium);
  Model->SetIdentValue("k", 300, true);
  EXPECT_EQ(Shown().at("k"), "100") << "nothing refills a hidden tab";
  f.pcMain->SelectByUser(f.tsIdentifiers->PageIndex());
  ASSERT_EQ(f.pcMain->ActivePage(), f.tsIdentifiers);
  EXPECT_EQ(Shown().at("k"), "300");
}
