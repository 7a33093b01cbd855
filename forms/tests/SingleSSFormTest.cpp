// The subsystem form on the shipped pair of pendulums: the identifier made
// unique with message 775, "Subs1" for a sub-model without one, the
// placement by a shift and a rotation applied to every body of the
// sub-model, angles taken only on Enter, and refused input.

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "forms/subsystems/SingleSSForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"
#include "platform/rtl/Format.h"

namespace zq::testing {
namespace {

namespace fs = std::filesystem;
using forms::TSingleSSForm;
using numerics::TVector3;

class SingleSSFormTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    Open(SampleText());
  }
  void Open(const std::string& Text) {
    delete Form;
    Form = nullptr;
    delete Editor;
    Editor = nullptr;
    Model.reset();
    const fs::path folder = fs::path(Home.Dir) / "PendulumPairModel";
    fs::create_directories(folder);
    std::ofstream(folder / "input.dat", std::ios::binary) << Text;
    Model = std::make_unique<model::TZQMBSObject>();
    Model->SetName("PendulumPairModel");
    ASSERT_TRUE(Model->ReadFromFile(folder.string())) << (Messages.Requests.empty() ? "" : Messages.Requests.back().Text);
    Model->CalcSystemPosition(false, nullptr);
    Editor = new TRecordingEditor(Model.get());
    Form = new TSingleSSForm(Editor);
    Form->SetWizardForm(Editor);
    Form->SetBounds(0, 0, 340, 420);
  }
  void TearDown() override {
    delete Form;
    delete Editor;
    Model.reset();
    BaseTest::TearDown();
  }
  std::string SampleText() const {
    std::ifstream in(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPairModel/input.dat", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  model::TZQMBSObject* Sub(int i) { return dynamic_cast<model::TZQMBSObject*>(Model->GetSubObject(i)); }
  void Bind(model::TZQMBSObject* M) {
    Form->SetCurrentData(M);
    ui::testing::ShowAndActivate(*Form);
  }
  void Type(ui::TWinControl* Edit, const std::string& Text) {
    ui::testing::FocusControl(*Edit);
    if (auto* e = dynamic_cast<ui::TEdit*>(Edit)) e->SelectAll();
    else ui::testing::PressKey(*Edit, 'A', {ui::ssCtrl});
    ui::testing::TypeText(*Edit, Text);
  }
  // Leaves an edit as a Tab would.
  void Leave(ui::TWinControl* Edit) {
    if (Edit->OnExit) Edit->OnExit(Edit);
  }

  std::unique_ptr<model::TZQMBSObject> Model;
  TRecordingEditor* Editor = nullptr;
  TSingleSSForm* Form = nullptr;
};

TEST_F(SingleSSFormTest, AnIdentifierTakenByAnotherSubModelGetsANumberAndIsReported) {
  Bind(Sub(0));
  EXPECT_EQ(Form->edSSIdent->Text(), "pendulum1");
  Type(Form->edSSIdent, "pendulum2");
  Leave(Form->edSSIdent);
  EXPECT_EQ(Sub(0)->ObjectIdentifier(), "pendulum21");
  EXPECT_EQ(Form->edSSIdent->Text(), "pendulum21");
  ASSERT_FALSE(Messages.Requests.empty());
  EXPECT_NE(Messages.Requests.back().Text.find("pendulum2"), std::string::npos);
  EXPECT_EQ(Messages.Requests.back().Text,
            Format(base::LocalisedStrings(775), {std::string("pendulum2")}));
  EXPECT_EQ(Editor->Notices, std::vector<bool>{true}) << "the model is marked modified once";

  // A free identifier is taken as typed, without a message.
  const size_t shown = Messages.Requests.size();
  Type(Form->edSSIdent, "Left");
  Leave(Form->edSSIdent);
  EXPECT_EQ(Sub(0)->ObjectIdentifier(), "Left");
  EXPECT_EQ(Messages.Requests.size(), shown);

  // A refused identifier (not a name) keeps the stored one.
  Type(Form->edSSIdent, "2bad");
  Leave(Form->edSSIdent);
  EXPECT_EQ(Sub(0)->ObjectIdentifier(), "Left");
}

TEST_F(SingleSSFormTest, ASubModelWithoutIdentifierShowsSubs1WithANumberWhenTaken) {
  Sub(1)->SetObjectIdentifier("Subs1");
  ASSERT_EQ(Sub(1)->ObjectIdentifier(), "Subs1");
  auto* fresh = new model::TMBSSubsystem();
  fresh->SetName("Third");
  model::TSubsystem* s = Model->AddSubsystem("Third", fresh);
  s->OwnsSubSystem = true;
  ASSERT_TRUE(fresh->ObjectIdentifier().empty());
  Bind(fresh);
  EXPECT_EQ(fresh->ObjectIdentifier(), "Subs11");
  EXPECT_EQ(Form->edSSIdent->Text(), "Subs11");
}

// Shift (0.5, 0, 0) before a rotation of 90 degrees about Z: a body point
// p of the sub-model goes to (0.5, 0, 0) + Rz p, with Rz (x, y, z) =
// (-y, x, z). The first pendulum hangs from its own base here (the sample
// hangs it from the global External body, which no placement moves).
TEST_F(SingleSSFormTest, AShiftAndATurnAboutZMoveEveryBodyOfTheSubModel) {
  std::string text = SampleText();
  const size_t at = text.find("bd2=\"External\"");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 14, "bd2=\"Base0\"");
  const size_t conn = text.find("with conn; type=TJoint; element=\"Pendulum1.Pivot\"");
  ASSERT_NE(conn, std::string::npos);
  text.erase(conn, text.find("with conn", conn + 1) - conn);
  Open(text);
  model::TZQMBSObject* sub = Sub(0);
  std::vector<TVector3> before;
  for (int32_t i = 0; i < sub->BodyList.Count(); ++i) before.push_back(sub->BodyList[i]->Position);
  ASSERT_FALSE(before.empty());
  Bind(sub);
  Form->PageControl->SetActivePageIndex(1);
  Type(Form->edTranslX, "0.5");
  Leave(Form->edTranslX);
  EXPECT_EQ(sub->ssPosition[0], "0.5");
  EXPECT_EQ(Editor->Notices, std::vector<bool>{true});
  Form->cbRot1->SetItemIndex(2);
  if (Form->cbRot1->OnChange) Form->cbRot1->OnChange(Form->cbRot1);
  EXPECT_EQ(sub->AxisIndicies[0], 3);
  // Typing alone changes nothing; Enter takes the angle.
  Type(Form->seAngle1, "90");
  EXPECT_EQ(sub->Angles[0], 0.0);
  ui::testing::PressKey(*Form->seAngle1, ui::VK_RETURN);
  EXPECT_EQ(sub->Angles[0], 90.0);
  for (int32_t i = 0; i < sub->BodyList.Count(); ++i) {
    SCOPED_TRACE(i);
    const TVector3& p = before[size_t(i)];
    const TVector3 expected(0.5 - p._[2], p._[1], p._[3]);
    const TVector3 got = sub->BodyList[i]->Position;
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(got._[k], expected._[k], 1e-12) << k;
  }
  // A refused shift expression keeps the old value.
  Type(Form->edTranslY, "1+*");
  Leave(Form->edTranslY);
  EXPECT_EQ(sub->ssPosition[1], "");
}

TEST_F(SingleSSFormTest, AnIncludedSubModelShowsNoExternalState) {
  Bind(Sub(0));
  EXPECT_FALSE(Form->lbDataOK->Visible());
  EXPECT_FALSE(Form->edParentName->Visible());
  EXPECT_FALSE(Form->btnConvert->Visible());
  EXPECT_TRUE(Form->Panel1->Visible());
  EXPECT_FALSE(Form->PanelSubsList->Visible()) << "the pendulum has no sub-models";
  for (int page = 0; page < 3; ++page) {
    Form->PageControl->SetActivePageIndex(page);
    EXPECT_FALSE(ui::testing::RenderToPng(*Form, "SingleSSForm_page" + std::to_string(page + 1)).empty());
  }
}

}  // namespace
}  // namespace zq::testing
