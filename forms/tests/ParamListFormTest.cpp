// The parameter list form: the title row alone for an empty list, the name
// column as wide as its widest text, changed cells applied once, blanks at
// the ends ignored, and the development warning of a form without owner.

#include <memory>

#include "forms/forces/SFrcTypeForms.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/elements/ParameterLists.h"
#include "platform/ui/Grids.h"

namespace zq::testing {
namespace {

// Checks how a grid form shows the parameters of a list and writes edited cells back. SetUp builds
// a list of two parameters and a form that sits in an owner form; a test hands a list to
// SetParamData, then reads the grid, or types into cells and calls ApplyConstStringGridData.
// Results are read from the list itself, the editor's recorded steps and the messages shown.
// TearDown deletes the owner before it resets the list, so the list outlives the form that points
// to it.
class ParamListFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    List = std::make_unique<model::TParameterList>(&Model);
    List->SetNParameter(2);
    List->SetParameterEx(0, "0.5");
    List->SetParameterEx(1, "kk");
    // The name is looked up when the form asks for it, with a zero-based index, so Names needs an
    // entry for each parameter of the list.
    List->OnGetParameterName = [this](int32_t i) { return Names[size_t(i)]; };
    // The form sits in an owner form, as the air spring form embeds it.
    Owner = new TJointPointForm(Editor);
    Owner->SetCurrentData(Joint);
    Owner->SetUnDoCopy(Joint);
    Form = new forms::TParamListForm(Owner);
    Form->OwnerForm = Owner;
    Form->SetBounds(0, 0, 320, 200);
  }
  void TearDown() override {
    delete Owner;
    List.reset();
    FormsTest::TearDown();
  }
  std::vector<std::string> Names{"p", "volume of the reservoir at rest"};
  std::unique_ptr<model::TParameterList> List;
  TJointPointForm* Owner = nullptr;
  forms::TParamListForm* Form = nullptr;
};

TEST_F(ParamListFormTest, AnEmptyListShowsTheTitleRowAlone) {
  model::TParameterList empty(&Model);
  Form->SetParamData(&empty);
  ui::TStringGrid* grid = Form->sgParameters;
  EXPECT_EQ(grid->RowCount(), 1);
  EXPECT_EQ(grid->FixedRows(), 1);
  EXPECT_EQ(grid->Cells(0, 0), base::LocalisedStrings(664));
  EXPECT_EQ(grid->Cells(1, 0), base::LocalisedStrings(335));
  EXPECT_EQ(grid->ColWidths(0), grid->Canvas().TextWidth(grid->Cells(0, 0)) + 15);
}

TEST_F(ParamListFormTest, TheNameColumnTakesTheWidestNamePlusFifteen) {
  Form->SetParamData(List.get());
  ui::TStringGrid* grid = Form->sgParameters;
  // Three rows are the title and two parameters: parameter i sits in row i + 1, so Names[1] is
  // found in row 2.
  ASSERT_EQ(grid->RowCount(), 3);
  EXPECT_EQ(grid->Cells(0, 2), Names[1]);
  EXPECT_EQ(grid->Cells(1, 1), "0.5");
  const int wide = grid->Canvas().TextWidth(Names[1]);
  // Were the title wider than this name, the width check below would prove nothing about names.
  ASSERT_GT(wide, grid->Canvas().TextWidth(grid->Cells(0, 0)));
  EXPECT_EQ(grid->ColWidths(0), wide + 15);
  // Another list rebuilds every row.
  model::TParameterList one(&Model);
  one.SetNParameter(1);
  one.OnGetParameterName = [](int32_t) { return std::string("a"); };
  Form->SetParamData(&one);
  EXPECT_EQ(grid->RowCount(), 2);
  EXPECT_EQ(grid->ColWidths(0), grid->Canvas().TextWidth(grid->Cells(0, 0)) + 15);
}

TEST_F(ParamListFormTest, ChangedCellsAreAppliedOnceAndBlanksAtTheEndsChangeNothing) {
  Form->SetParamData(List.get());
  int told = 0;
  Form->onModified = [&](TObject* s) {
    EXPECT_EQ(s, Form);
    ++told;
  };
  Form->sgParameters->SetCells(1, 1, "0.5 ");
  Form->ApplyConstStringGridData();
  EXPECT_EQ(told, 0);
  EXPECT_EQ(List->GetParameter(0), "0.5");
  EXPECT_TRUE(Editor->Steps.empty());
  // Two cells change before one call, and both belong to a single notification and a single step.
  Form->sgParameters->SetCells(1, 1, "0.75");
  Form->sgParameters->SetCells(1, 2, " kk*2");
  Form->ApplyConstStringGridData();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(List->GetParameter(0), "0.75");
  EXPECT_EQ(List->GetParameter(1), " kk*2") << "stored as typed";
  EXPECT_EQ(Editor->Steps.size(), 1u);
  EXPECT_EQ(MessagesShown(), 0);
}

TEST_F(ParamListFormTest, AFormWithoutOwnerFormWarnsItsDeveloper) {
  // OwnerForm stays unset here. The value must still reach the list; the message comes in addition
  // to it.
  auto* alone = new forms::TParamListForm(Editor);
  alone->SetParamData(List.get());
  alone->sgParameters->SetCells(1, 1, "3");
  alone->ApplyConstStringGridData();
  EXPECT_EQ(List->GetParameter(0), "3");
  ASSERT_EQ(MessagesShown(), 1);
  EXPECT_EQ(Messages.Requests[0].Text, "Hello!  Owner form for ParameterListForm!");
  delete alone;
}

}  // namespace
}  // namespace zq::testing
