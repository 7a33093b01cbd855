// The joint residuals window: the crank-slider sample with its crank made
// too long for the loop to close, the residual texts in the general format
// (seven significant digits, two exponent digits), and the shipped pair of
// pendulums whose sub-model joints are listed but cannot be chosen.

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "forms/JointResidulaForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/object/ZQMBSObject.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TJointResidulaForm;

class JointResidulaFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
  }
  void TearDown() override {
    Form.reset();
    Model.reset();
    BaseTest::TearDown();
  }
  void Open(const std::string& Name, const std::string& Text) {
    const fs::path folder = fs::path(Home.Dir) / Name;
    fs::create_directories(folder);
    std::ofstream(folder / "input.dat", std::ios::binary) << Text;
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName(Name);
    ASSERT_TRUE(Model->ReadFromFile(folder.string()));
    Model->CalcSystemPosition(false, nullptr);
  }
  model::TJoint* Joint(model::TZQMBSObject& M, const std::string& Name) {
    for (int32_t i = 0; i < M.JointList.Count(); ++i)
      if (M.JointList[i]->Name() == Name) return M.JointList[i];
    return nullptr;
  }
  void Show() {
    Form = std::make_unique<TJointResidulaForm>(nullptr);
    Form->SetZQObject(Model.get());
    ui::testing::ShowAndActivate(*Form);
    ui::testing::Settle();
  }
  // The middle of a grid cell, in the grid's coordinates.
  ui::TPoint CellMiddle(int Col, int Row) const {
    const ui::TRect r = Form->StringGrid->CellRect(Col, Row);
    return ui::TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }
  ui::TCursor CursorOver(int Col, int Row) {
    const ui::TPoint p = CellMiddle(Col, Row);
    Form->StringGridMouseMove(Form->StringGrid, {}, p.X, p.Y);
    return Form->StringGrid->Cursor();
  }
  void ClickOn(int Col, int Row) {
    const ui::TPoint p = CellMiddle(Col, Row);
    Form->StringGridMouseDown(Form->StringGrid, ui::mbLeft, {}, p.X, p.Y);
  }

  std::unique_ptr<model::TZQMBSObject> Model;
  std::unique_ptr<TJointResidulaForm> Form;
};

// Crank 0.8 long, rod 0.3, slider on the line through the crank's pivot:
// with the crank held at 30 degrees the pin is 0.4 off that line, beyond
// the rod's reach, so the cut joint at the wrist pin cannot close.
TEST_F(JointResidulaFormTest, ALoopThatCannotCloseListsItsCutJointWithTheResidual) {
  std::string text = ShippedSampleText("CrankSliderModel");
  const size_t at = text.find("ro1x=0.1;");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 9, "ro1x=0.8;");
  Open("LongCrank", text);
  model::TJoint* crank = Joint(*Model, "Crankshaft");
  model::TJoint* wrist = Joint(*Model, "Wristpin");
  ASSERT_TRUE(crank && wrist);
  Model->SetNCoordinates(Model->GetNCoordinates());
  Model->iFixArray[size_t(crank->inpCoorIndex)] = 1;
  ASSERT_FALSE(Model->ComputeConstraints(true));

  Show();
  EXPECT_EQ(Form->Caption(), "Результаты расчета связей");
  ui::TStringGrid* g = Form->StringGrid;
  EXPECT_EQ(g->ColCount(), 2);
  EXPECT_EQ(g->RowCount(), 2) << "one header row and the one cut joint";
  EXPECT_EQ(g->Cells(0, 0), base::LocalisedStrings(702));
  EXPECT_EQ(g->Cells(1, 0), base::LocalisedStrings(1390));
  EXPECT_EQ(g->Cells(0, 1), "Wristpin");
  EXPECT_GT(wrist->Residual, 0.0) << "an open loop leaves a residual";
  // Seven significant digits at most; an exponent has a sign and two digits.
  EXPECT_TRUE(std::regex_match(g->Cells(1, 1), std::regex(R"(\d(\.\d{1,6})?E[-+]?\d{2}|\d+(\.\d+)?)")))
      << g->Cells(1, 1);
  EXPECT_NEAR(std::stod(g->Cells(1, 1)), wrist->Residual, 1e-6 * wrist->Residual);

  // The texts of given residuals, from the general format's rules.
  struct TCase {
    double Value;
    const char* Text;
  };
  for (const TCase& c : {TCase{1.2345678e-5, "1.234568E-05"}, TCase{2.5e-7, "2.5E-07"}, TCase{0.5, "0.5"},
                         TCase{0.0, "0"}, TCase{123.4567891, "123.4568"}}) {
    SCOPED_TRACE(c.Text);
    wrist->Residual = c.Value;
    Form->SetZQObject(Model.get());
    EXPECT_EQ(g->Cells(1, 1), c.Text);
  }
}

TEST_F(JointResidulaFormTest, OnlyTheModelsOwnJointsCanBeChosenAndTheHeaderDoesNothing) {
  Open("PendulumPairModel", ShippedSampleText("PendulumPairModel"));
  // One joint of the model itself and one of the first sub-model are made
  // fictitious, which needs a constraint.
  model::TJoint* mount = Joint(*Model, "Mount");
  auto* sub = dynamic_cast<model::TZQMBSObject*>(Model->GetSubObject(0));
  ASSERT_TRUE(mount && sub);
  model::TJoint* pivot = Joint(*sub, "Pivot");
  ASSERT_NE(pivot, nullptr);
  mount->SetElementType(model::jtFictitious);
  pivot->SetElementType(model::jtFictitious);
  ASSERT_TRUE(mount->NeedConstraint());
  ASSERT_TRUE(pivot->NeedConstraint());
  mount->Residual = 0.25;
  pivot->Residual = 3e-9;
  std::vector<TObject*> shown;
  Model->OnShowActiveElement = [&](TObject* e) { shown.push_back(e); };

  Show();
  ui::TStringGrid* g = Form->StringGrid;
  ASSERT_EQ(Form->Joints().size(), 2u);
  int subRow = 0, ownRow = 0;
  for (int r = 1; r <= 2; ++r) (Form->RowJoint(r) == pivot ? subRow : ownRow) = r;
  ASSERT_TRUE(subRow && ownRow);
  EXPECT_EQ(g->Cells(0, subRow), Model->GetElementFullName(pivot, false));
  EXPECT_NE(g->Cells(0, subRow).find("Pendulum1"), std::string::npos) << g->Cells(0, subRow);
  EXPECT_EQ(g->Cells(1, subRow), "3E-09");
  EXPECT_EQ(g->Cells(0, ownRow), "Mount");
  EXPECT_EQ(g->Cells(1, ownRow), "0.25");

  // The sub-model's joint: no hand, no jump.
  EXPECT_EQ(CursorOver(0, subRow), ui::crDefault);
  ClickOn(1, subRow);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(Form->Visible());
  // The header: nothing either.
  EXPECT_EQ(CursorOver(0, 0), ui::crDefault);
  ClickOn(0, 0);
  EXPECT_TRUE(shown.empty());
  EXPECT_TRUE(Form->Visible());
  // The model's own joint: the hand, then the jump closes the window.
  EXPECT_EQ(CursorOver(1, ownRow), ui::crHandPoint);
  EXPECT_EQ(CursorOver(0, subRow), ui::crDefault) << "the cursor goes back off the row";
  ClickOn(0, ownRow);
  EXPECT_EQ(Model->ActiveElement(), static_cast<model::TBasicElement*>(mount));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], static_cast<TObject*>(mount));
  EXPECT_FALSE(Form->Visible());
}

TEST_F(JointResidulaFormTest, PictureOfTheWindow) {
  Open("PendulumPairModel", ShippedSampleText("PendulumPairModel"));
  Joint(*Model, "Mount")->SetElementType(model::jtFictitious);
  Joint(*Model, "Mount")->Residual = 1.2345678e-5;
  Show();
  EXPECT_FALSE(ui::testing::RenderToPng(*Form, "JointResidulaForm").empty());
}

}  // namespace
}  // namespace zq::testing
