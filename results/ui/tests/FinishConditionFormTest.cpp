// The editor of the finish conditions: its panel in a host window, the rows
// editing their conditions, variables dropped on a row, the ".fin" buttons
// and the read-only state.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

#include "base/ui/DragUtil.h"
#include "platform/ui/Responder.h"
#include "results/CoordVarInfo.h"
#include "results/CustomVariable.h"
#include "results/ui/FinishConditionForm.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;
namespace fs = std::filesystem;

namespace {

class FinishConditionFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallFinishConditionForm();
    Host = std::make_unique<TForm>(nullptr);
    Box = new TPanel(Host.get());
    Box->SetParent(Host.get());
    Conditions = std::make_unique<TFinishConditions>();
    Dir = fs::temp_directory_path() / ("zq-finform-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override {
    Conditions.reset();
    Host.reset();
    RemoveFinishConditionForm();
    std::error_code ec;
    fs::remove_all(Dir, ec);
  }
  TFormFinishCondition& Form() {
    // The editor keeps its form as the panel's owner.
    return *static_cast<TFormFinishCondition*>(Box->Controls(0)->Owner());
  }
  // A graph variable of a generalized coordinate.
  static std::unique_ptr<TCustomVariable> Variable(const std::string& Name, bool ToGraphs = true) {
    auto info = std::make_unique<TCoordVarInfo>(nullptr);
    info->v_ident = Name;
    info->v_nr = 1;
    auto v = std::make_unique<TCustomVariable>(std::move(info));
    v->SetAvailDropTargets(DropSet({dtGRAPHIC_WINDOW}));
    if (!ToGraphs) v->fOnGetAvailDropTargets = [](TObject*, TAvailDropTarget& T) { T = DropSet({dtEXPRESSION_VAR}); };
    return v;
  }
  std::unique_ptr<TForm> Host;
  TPanel* Box = nullptr;
  std::unique_ptr<TFinishConditions> Conditions;
  fs::path Dir;
};

TEST_F(FinishConditionFormTest, ThePanelGoesIntoTheHostAndShowsTheConditions) {
  Conditions->Show(nullptr);
  EXPECT_EQ(Conditions->Form(), nullptr);
  Conditions->GetItem(0).NumericalConstant = 2.5;
  Conditions->GetItem(0).LogicalOperation = loLessOrEqual;
  Conditions->GetItem(0).LogicalOperator = logicalAND;
  Conditions->GetItem(0).NextConditionGrouped = true;
  Conditions->Show(Box);
  ASSERT_NE(Conditions->Form(), nullptr);
  ASSERT_EQ(Box->ControlCount(), 1);
  TFormFinishCondition& f = Form();
  EXPECT_EQ(Box->Controls(0), f.PanelMain);
  EXPECT_EQ(f.Caption(), "Условия завершения");
  EXPECT_EQ(f.ComboBoxOpr[0]->ItemIndex(), 3);
  EXPECT_EQ(f.ComboBoxOpr[1]->ItemIndex(), 0);
  EXPECT_DOUBLE_EQ(f.CalcEdit[0]->Value(), 2.5);
  EXPECT_DOUBLE_EQ(f.CalcEdit[2]->Value(), 10.0);
  EXPECT_EQ(f.cbLogicalOperator[0]->ItemIndex(), 1);
  EXPECT_TRUE(f.btnChain[0]->Down());
  EXPECT_FALSE(f.btnChain[1]->Down());
  EXPECT_EQ(f.ComboEditVar[0]->Text(), Conditions->GetItem(0).Name());
  // Only the first condition is in force: the rows of the other two and
  // the third's switch are off.
  EXPECT_FALSE(f.CheckBox1->Checked());
  EXPECT_FALSE(f.CheckBox2->Enabled());
  EXPECT_FALSE(f.ComboEditVar[1]->Enabled());
  EXPECT_FALSE(f.CalcEdit[2]->Enabled());
  EXPECT_FALSE(Conditions->Modified);
  // Shown again, the same editor; given back, the panel is the form's.
  TFinishConditionEditor* editor = Conditions->Form();
  Conditions->Show(Box);
  EXPECT_EQ(Conditions->Form(), editor);
  TPanel* panel = f.PanelMain;
  Conditions->GetPanelBack();
  EXPECT_EQ(Box->ControlCount(), 0);
  EXPECT_EQ(panel->Parent(), &f);
}

TEST_F(FinishConditionFormTest, RowsEditTheirConditions) {
  Conditions->Show(Box);
  TFormFinishCondition& f = Form();
  f.CheckBox1->SetChecked(true);
  EXPECT_TRUE(Conditions->GetItem(1).Enabled);
  EXPECT_TRUE(f.ComboEditVar[1]->Enabled());
  EXPECT_TRUE(f.cbLogicalOperator[0]->Enabled());
  EXPECT_TRUE(f.CheckBox2->Enabled());
  EXPECT_FALSE(f.cbLogicalOperator[1]->Enabled());
  EXPECT_TRUE(Conditions->Modified);

  Conditions->Modified = false;
  f.ComboBoxOpr[1]->SelectByUser(2);
  EXPECT_EQ(Conditions->GetItem(1).LogicalOperation, loLess);
  f.cbLogicalOperator[0]->SelectByUser(1);
  EXPECT_EQ(Conditions->GetItem(0).LogicalOperator, logicalAND);
  EXPECT_TRUE(Conditions->Modified);

  // A constant is taken on Enter.
  f.CalcEdit[1]->SetText("3.25");
  uint16_t key = VK_RETURN;
  f.CalcEdit[1]->OnKeyDown(f.CalcEdit[1], key, {});
  EXPECT_DOUBLE_EQ(Conditions->GetItem(1).NumericalConstant, 3.25);

  // The bracket follows the button, and its picture with it.
  f.btnChain[0]->Click();
  EXPECT_TRUE(Conditions->GetItem(0).NextConditionGrouped);
  f.btnChain[0]->Click();
  EXPECT_FALSE(Conditions->GetItem(0).NextConditionGrouped);

  // A choice that changes nothing does not mark the set.
  Conditions->Modified = false;
  f.ComboBoxOpr[1]->SelectByUser(2);
  EXPECT_FALSE(Conditions->Modified);

  // Switching the second off takes the third with it.
  f.CheckBox2->SetChecked(true);
  EXPECT_TRUE(Conditions->GetItem(2).Enabled);
  f.CheckBox1->SetChecked(false);
  EXPECT_FALSE(Conditions->GetItem(1).Enabled);
  EXPECT_FALSE(f.CheckBox2->Enabled());
}

TEST_F(FinishConditionFormTest, DroppedVariablesBecomeTheRowsVariable) {
  Conditions->Show(Box);
  TFormFinishCondition& f = Form();
  auto angle = Variable("angle");
  auto rate = Variable("rate");
  auto formula = Variable("formula", false);
  base::TZQCustomDragObject drag;
  drag.Items = {formula.get()};
  bool accept = true;
  f.ComboEditVar[0]->OnDragOver(f.ComboEditVar[0], &drag, 0, 0, accept);
  EXPECT_FALSE(accept);
  drag.Items = {angle.get(), formula.get(), rate.get()};
  f.ComboEditVar[0]->OnDragOver(f.ComboEditVar[0], &drag, 0, 0, accept);
  EXPECT_TRUE(accept);
  // Not back onto the box it came from.
  drag.Sender = f.ComboEditVar[0];
  f.ComboEditVar[0]->OnDragOver(f.ComboEditVar[0], &drag, 0, 0, accept);
  EXPECT_FALSE(accept);
  drag.Sender = nullptr;

  // The last suitable variable stays, as a copy of its own.
  f.ComboEditVar[0]->OnDragDrop(f.ComboEditVar[0], &drag, 0, 0);
  TFinishCondition& c = Conditions->GetItem(0);
  ASSERT_NE(c.VariableInfo, nullptr);
  EXPECT_EQ(c.VariableInfo->v_ident, "rate");
  EXPECT_NE(c.VariableInfo.get(), rate->Info());
  EXPECT_EQ(f.ComboEditVar[0]->Text(), c.Name());
  EXPECT_TRUE(Conditions->Modified);
  rate.reset();
  EXPECT_EQ(c.VariableInfo->v_ident, "rate");

  // The box's button brings the time back.
  Conditions->Modified = false;
  f.ComboEditVar[0]->ButtonClick();
  EXPECT_EQ(c.VariableInfo, nullptr);
  EXPECT_TRUE(Conditions->Modified);
  EXPECT_EQ(f.ComboEditVar[0]->Text(), c.Name());
  Conditions->Modified = false;
  f.ComboEditVar[0]->ButtonClick();
  EXPECT_FALSE(Conditions->Modified);
}

TEST_F(FinishConditionFormTest, FilesAreSavedAndOpenedThroughTheButtons) {
  Conditions->Show(Box);
  TFormFinishCondition& f = Form();
  const std::string file = (Dir / "stop.fin").string();
  TScriptedResponder responder;
  Conditions->GetItem(0).NumericalConstant = 0.75;
  responder.AnswerFile(file);
  f.tbtnSave->Click();
  ASSERT_TRUE(fs::exists(file));
  ASSERT_EQ(responder.FileRequests.size(), 1u);
  EXPECT_EQ(responder.FileRequests[0].Title, "Сохранение условий завершения");

  // Opening shows what the file holds; a cancelled dialog changes nothing.
  Conditions->GetItem(0).NumericalConstant = 99;
  responder.CancelFile();
  f.tbtnOpen->Click();
  EXPECT_DOUBLE_EQ(Conditions->GetItem(0).NumericalConstant, 99);
  responder.AnswerFile(file);
  f.tbtnOpen->Click();
  EXPECT_DOUBLE_EQ(Conditions->GetItem(0).NumericalConstant, 0.75);
  EXPECT_DOUBLE_EQ(f.CalcEdit[0]->Value(), 0.75);
  EXPECT_EQ(responder.FileRequests.back().Title, "Открытие условий завершения");
}

TEST_F(FinishConditionFormTest, ReadOnlyDisablesThePanelAndTheButtons) {
  Conditions->SetReadOnly(true);
  Conditions->Show(Box);
  TFormFinishCondition& f = Form();
  EXPECT_FALSE(f.PanelMain->Enabled());
  EXPECT_FALSE(f.tbtnOpen->Enabled());
  EXPECT_FALSE(f.tbtnSave->Enabled());
  Conditions->SetReadOnly(false);
  EXPECT_TRUE(f.PanelMain->Enabled());
  EXPECT_TRUE(f.tbtnSave->Enabled());
}

// A host destroyed with the panel in it leaves a working editor behind.
TEST_F(FinishConditionFormTest, AHostThatGoesWithThePanel) {
  Conditions->Show(Box);
  delete Box;
  Box = new TPanel(Host.get());
  Box->SetParent(Host.get());
  Conditions->GetItem(0).NumericalConstant = 4;
  Conditions->Show(Box);
  ASSERT_EQ(Box->ControlCount(), 1);
  EXPECT_DOUBLE_EQ(Form().CalcEdit[0]->Value(), 4);
  Conditions->GetPanelBack();
  Conditions.reset();
}

}  // namespace
