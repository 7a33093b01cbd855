// The main window's model check (F7), the modelling switch (Ctrl+M, F2 back
// to input), subsystems in editor windows of their own and the
// close-subsystem window.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ProtocolForm.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/CloseSubsystemForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;
namespace fs = std::filesystem;

namespace {

// Runs the main window's commands on editor windows and checks where each leaves the model, the
// editor's mode and the page in front. ModelCheck builds the main window and logs mode changes
// through a static hook; SubsystemWindows adds an owner with one subsystem and follows it from the
// opened copy to accepting, discarding or plainly closing it. Expected messages are formatted from
// the numbered strings of the program, not spelled out. What a close leaves behind is checked only
// after Settle has let it finish.
std::string Text(int N) { return base::LocalisedStrings(N); }

// Modes gets the editor and the new mode at each call of the hook, so an empty list means that no
// switch took place. Main is held by pointer because it has to be built after the base SetUp and
// destroyed before the base TearDown.
class ModelCheck : public zq::testing::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    Main = std::make_unique<TMainForm>(nullptr);
    // The hook is static and shared by all editors, and the lambda holds this fixture. The former
    // hook is kept so that TearDown can restore it before the fixture goes.
    OldHook = std::exchange(TZQWizardForm::ObjectModeHook, [this](TZQWizardForm& E, TObjectMode M) {
      Modes.emplace_back(&E, M);
    });
  }
  void TearDown() override {
    TZQWizardForm::ObjectModeHook = OldHook;
    // Clears the flags first, so that closing meets no model with unsaved edits, whatever the test
    // did to it.
    for (int i = 0; i < model::OpenObjectList.Count(); ++i)
      static_cast<model::TZQCustomObject*>(model::OpenObjectList.Get(i))->SetModified(false);
    if (Main) Main->CloseAllModels();
    Main.reset();
    ShellTest::TearDown();
  }
  // The cast turns an editor of another class into null and passes a null through, so a test
  // should assert on the result before using it.
  static TZQWizardForm* EditorOf(model::TZQCustomObject* M) {
    return dynamic_cast<TZQWizardForm*>(TMainModels::EditorOf(M));
  }
  // A model that passes its check: the pendulum sample.
  model::TZQMBSObject* OpenSample() {
    // A function that returns a value cannot use ASSERT, so a failed opening is recorded here and
    // null goes back to the caller, which has to stop by itself.
    model::TZQMBSObject* m = zq::testing::OpenPendulumSample(*Main, Home.Dir);
    EXPECT_NE(m, nullptr);
    if (m) m->SetModified(false);
    return m;
  }
  std::unique_ptr<TMainForm> Main;
  std::function<void(TZQWizardForm&, TObjectMode)> OldHook;
  std::vector<std::pair<TZQWizardForm*, TObjectMode>> Modes;
};

TEST_F(ModelCheck, F7ShowsTheProtocolAndAFailedCheckStaysInInputWith210) {
  // A new model comes with a ground body. Taking the bodies out and deleting them gives a model
  // that cannot pass its check.
  model::TZQMBSObject* m = Main->NewSimple();
  while (m->BodyList.Count() > 0) delete m->BodyList.Extract(m->BodyList[0]);
  TZQWizardForm* w = EditorOf(m);
  ASSERT_NE(w, nullptr);
  // Puts another page in front, so that finding the protocol there afterwards is the work of the
  // check.
  w->SetWActiveTab(0);
  Main->miCheckData->Click();
  EXPECT_EQ(w->WActiveTab(), zkProtocol);
  auto* page = dynamic_cast<TProtocolForm*>(w->DataFormSet[zkProtocol]);
  ASSERT_NE(page, nullptr);
  EXPECT_GE(page->NErrors, 1);
  // Ctrl+M on a model that fails: error 210 with its name, input mode, the
  // protocol in front.
  w->SetWActiveTab(0);
  Messages.Requests.clear();
  Main->miModeling->Click();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  // The message is looked up as string 275, a different number from the error code 210.
  EXPECT_EQ(Messages.Requests[0].Text, Format(Text(275), {m->Name()}));
  EXPECT_EQ(Messages.Requests[0].Type, platform::mtError);
  EXPECT_FALSE(m->DataOK);
  EXPECT_EQ(w->ObjectMode(), omInput);
  // A refused switch does not reach the hook at all; it is not a switch to simulation followed by
  // one back.
  EXPECT_TRUE(Modes.empty());
  EXPECT_EQ(w->WActiveTab(), zkProtocol);
  ui::testing::RenderToPng(*w, "protocol_page_failed_check");
}

// A mass typed into the editor as a text that divides by 0 (which a formula
// takes as 0) or overflows stops Ctrl+M as error 210; the protocol names
// the body and the key. Typed back to a number, the model passes.
TEST_F(ModelCheck, AMassTypedAsADivisionByZeroFailsTheCheckNamingTheBodyAndTheKey) {
  model::TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  ASSERT_GT(m->BodyList.Count(), 0);
  model::TBody* body = m->BodyList[0];
  // Kept as text, since the mass is an expression; it is put back at the end to show that the
  // refusal does not stick.
  const std::string good = body->MassBody();
  TZQWizardForm* w = EditorOf(m);
  ASSERT_NE(w, nullptr);
  const std::string refusal = " - " + Format(Text(90511), {"m"});
  // The first divides by a plain 0, the second by a bracket that comes to 0, and the third would
  // be 1e600, far above the largest double of about 1.8e308.
  for (const char* typed : {"1/0", "2/(1-1)", "1e300*1e300"}) {
    SCOPED_TRACE(typed);
    body->SetMassBody(typed);
    // Emptied for each text, so that the count of one below belongs to this attempt alone.
    Messages.Requests.clear();
    Main->miModeling->Click();
    ASSERT_EQ(Messages.Requests.size(), 1u);
    EXPECT_EQ(Messages.Requests[0].Text, Format(Text(275), {m->Name()}));
    EXPECT_FALSE(m->DataOK);
    EXPECT_EQ(w->ObjectMode(), omInput);
    EXPECT_EQ(w->WActiveTab(), zkProtocol);
    auto* page = dynamic_cast<TProtocolForm*>(w->DataFormSet[zkProtocol]);
    ASSERT_NE(page, nullptr);
    // One protocol line has to hold both the refusal for key m and the body's name; the two halves
    // on separate lines do not count.
    bool named = false;
    for (int i = 0; i < page->Errors().Count(); ++i)
      named = named || (page->Errors()[i].find(refusal) != std::string::npos &&
                        page->Errors()[i].find(body->Name()) != std::string::npos);
    EXPECT_TRUE(named) << page->Errors().Text();
  }
  EXPECT_TRUE(Modes.empty());
  body->SetMassBody(good);
  Messages.Requests.clear();
  Main->miModeling->Click();
  // Any message here means a refusal, so its text is reported to show why the model failed.
  for (const auto& r : Messages.Requests) ADD_FAILURE() << r.Text;
  EXPECT_TRUE(m->DataOK);
  EXPECT_EQ(w->ObjectMode(), omSimulation);
}

TEST_F(ModelCheck, APassingModelSwitchesToSimulationAndF2BringsItBack) {
  model::TZQMBSObject* m = OpenSample();
  ASSERT_NE(m, nullptr);
  TZQWizardForm* w = EditorOf(m);
  ASSERT_NE(w, nullptr);
  Main->miModeling->Click();
  for (const auto& r : Messages.Requests) ADD_FAILURE() << r.Text;
  ASSERT_TRUE(m->DataOK);
  EXPECT_TRUE(Messages.Requests.empty());
  EXPECT_EQ(w->ObjectMode(), omSimulation);
  // One switch gives exactly one call of the hook, with the editor of the model that was active.
  ASSERT_EQ(Modes.size(), 1u);
  EXPECT_EQ(Modes[0].first, w);
  EXPECT_EQ(Modes[0].second, omSimulation);
  Main->miToInput->Click();
  EXPECT_EQ(w->ObjectMode(), omInput);
  ASSERT_EQ(Modes.size(), 2u);
  EXPECT_EQ(Modes[1].second, omInput);
  // Symbolic equations of a main model enable the compile commands.
  EXPECT_FALSE(Main->tbtnCompile->Enabled());
  // Setting the field does not by itself update the commands; SetEquationsType reads it and
  // enables them.
  m->EquationSymbolic = true;
  Main->SetEquationsType();
  EXPECT_TRUE(Main->tbtnCompile->Enabled());
  EXPECT_TRUE(Main->tbtnEquations->Enabled());
  // Without an active model the switch does nothing.
  Main->SetActiveProject(nullptr);
  Main->miModeling->Click();
  // Still the two switches from above, to simulation and back.
  EXPECT_EQ(Modes.size(), 2u);
}

TEST_F(ModelCheck, APersonReachesTheObjectPageTheProtocolAndTheModesByKeys) {
  const fs::path file = fs::path(Home.Dir) / "PendulumModel" / "input.zqd";
  fs::create_directories(file.parent_path());
  fs::copy_file(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumModel/input.dat", file,
                fs::copy_options::overwrite_existing);
  // Handed over to OpenFromCad below and not deleted here.
  auto* m = new model::TZQMBSObject();
  ASSERT_TRUE(m->ReadFromFile(file.string()));
  m->SetName("PendulumModel");
  m->SetModified(false);
  bool ran = false;
  // OpenFromCad shows the editor as a modal form, so the steps have to run inside this handler. A
  // failed ASSERT leaves only the lambda, and without the check of ran the test would pass even if
  // the handler were never called.
  auto old = ui::SetModalFormHandler([&](ui::TCustomForm& Form) {
    auto* w = dynamic_cast<TZQWizardForm*>(&Form);
    ASSERT_NE(w, nullptr);
    ran = true;
    ui::testing::ShowAndActivate(*w);
    // The root node: the object page with its variables page.
    w->ObjectView->SetSelected(w->RootNode());
    EXPECT_EQ(w->WActiveTab(), 0);
    ASSERT_NE(dynamic_cast<TMBSObjParamForm*>(w->DataFormSet[0]), nullptr);
    EXPECT_TRUE(dynamic_cast<TMBSObjParamForm*>(w->DataFormSet[0])->tsVariables->TabVisible());
    ui::testing::PressKey(*w->ObjectView, uint16_t(118));
    EXPECT_EQ(w->WActiveTab(), zkProtocol);
    ui::testing::PressKey(*w->ObjectView, 'M', {ui::ssCtrl});
    EXPECT_EQ(w->ObjectMode(), omSimulation);
    ui::testing::PressKey(*w->ObjectView, ui::VK_F2);
    EXPECT_EQ(w->ObjectMode(), omInput);
    // Ends the modal form, after which OpenFromCad can return.
    Form.Close();
  });
  Main->OpenFromCad(m);
  ui::SetModalFormHandler(old);
  EXPECT_TRUE(ran);
}

TEST_F(ModelCheck, TheCloseSubsystemButtonsRecordTheChoiceAndANewModelOnlyRenamesTheWindow) {
  TCloseSubsystemForm form(nullptr);
  model::TZQMBSObject a, b;
  a.SetName("Bogie");
  b.SetName("Wheelset");
  form.SetZQObject(&a);
  EXPECT_EQ(form.Label2->Caption(), "Bogie");
  form.Button1Click(nullptr);
  EXPECT_TRUE(form.AcceptModification);
  // Pressed second on purpose: the flag is true by now, so false shows that this button sets it
  // and is not just the starting value.
  form.Button2Click(nullptr);
  EXPECT_FALSE(form.AcceptModification);
  form.SetZQObject(&b);
  EXPECT_EQ(form.Label2->Caption(), "Wheelset");
  EXPECT_EQ(form.ZQObject(), &b);
  ui::testing::RenderToPng(form, "close_subsystem_window");
}

// Wagon holds Bogie through the element Subs1. Element stays the same while the model inside it
// may be exchanged, so the tests ask Element->SubSystem() which one it holds: the copy after
// accepting, Sub after discarding.
class SubsystemWindows : public ModelCheck {
 protected:
  void SetUp() override {
    ModelCheck::SetUp();
    Parent = Main->NewSimple();
    Parent->SetName("Wagon");
    Sub = new model::TZQMBSObject(nullptr);
    Sub->SetName("Bogie");
    Sub->AddBody("Frame");
    Element = Parent->AddSubsystem("Subs1", Sub);
    // From here the element owns Sub, so the fixture does not delete it.
    Element->OwnsSubSystem = true;
    // Placed away from the origin in its owner.
    Sub->ssPosition = {"5", "0", "1", "", "", ""};
    Sub->AxisIndicies = {3, 0, 0};
    Sub->Angles = {90, 0, 0};
    Parent->CalcSSPosition();
    ParentEditor = EditorOf(Parent);
    // The setup has edited the owner. With the flag cleared, Parent->Modified() later tells an
    // accepted subsystem from a discarded one.
    Parent->SetModified(false);
  }
  model::TZQMBSObject* Parent = nullptr;
  model::TZQMBSObject* Sub = nullptr;
  model::TSubsystem* Element = nullptr;
  TZQWizardForm* ParentEditor = nullptr;
};

TEST_F(SubsystemWindows, ASubsystemOpensAsACopyAtTheOriginWithItsOwnerDisabled) {
  // An offset of (5, 0, 1) has a length of about 5.1, so the bound of 1 tells the placed subsystem
  // from one at the origin. Without it the zero position of the copy would prove nothing.
  ASSERT_GT(Sub->basePosition.abs(), 1.0);
  Main->ShowSubsystem(Sub);
  model::TZQMBSObject* copy = Main->ActiveMBSProject();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, Parent);
  EXPECT_FALSE(copy->IsMainObject);
  EXPECT_EQ(copy->BodyList.Count(), 1);
  // The copy is edited in its own frame: zero offset and unit rotation, whatever place Sub has in
  // Wagon.
  EXPECT_EQ(copy->basePosition, numerics::TVector3(0.0));
  EXPECT_EQ(copy->baseOrientation, numerics::TMatrix3(1.0));
  EXPECT_EQ(copy->OwnerName, "Wagon");
  EXPECT_EQ(Sub->ElOwner(), Parent) << "the subsystem is back with its owner";
  TZQWizardForm* w = EditorOf(copy);
  ASSERT_NE(w, nullptr);
  // ParentObject is the owner that waits disabled; AncestorObject is the subsystem the copy was
  // made from.
  EXPECT_EQ(w->ParentObject, Parent);
  EXPECT_EQ(w->AncestorObject, Sub);
  EXPECT_FALSE(ParentEditor->Enabled());
  ASSERT_NE(CloseSubsystemForm, nullptr);
  EXPECT_EQ(CloseSubsystemForm->ZQObject(), copy);
  EXPECT_EQ(CloseSubsystemForm->FormStyle(), ui::fsStayOnTop);
  EXPECT_EQ(CloseSubsystemForm->Top(), 0);
  EXPECT_TRUE(CloseSubsystemForm->Visible());
  EXPECT_FALSE(Main->miModeling->Enabled()) << "a subsystem is not simulated on its own";
  // Its equations are not compiled on their own either.
  copy->EquationSymbolic = true;
  Main->SetEquationsType();
  EXPECT_FALSE(Main->tbtnCompile->Enabled());
  // Accepting writes the edited copy back into the subsystem.
  copy->BodyList[0]->SetName("Frame2");
  // Marks the renamed body as an edit; accepting then passes the change on to the owner's Modified
  // flag, checked below.
  copy->SetModified(true);
  CloseSubsystemForm->Button1->Click();
  ui::testing::Settle();
  EXPECT_EQ(w->CloseKey, 1);
  // Accepting puts the copy itself into the element instead of carrying its data over to Sub.
  // After this, Sub is no longer the model the element holds.
  EXPECT_EQ(Element->SubSystem(), copy);
  EXPECT_EQ(copy->ElOwner(), Parent);
  EXPECT_TRUE(ParentEditor->Enabled());
  EXPECT_EQ(Main->ActiveProject(), Parent);
  EXPECT_EQ(CloseSubsystemForm, nullptr);
  EXPECT_TRUE(Parent->Modified());
  // Only the owner is left in the list; the accepted copy lives on inside it but no longer counts
  // as an open model.
  EXPECT_EQ(model::OpenObjectList.Count(), 1);
}

TEST_F(SubsystemWindows, ADoubleClickOnTheSubsystemInTheTreeOpensItsEditor) {
  // The subsystem was added after the editor had opened, so the tree is rebuilt before its nodes
  // are looked up.
  ParentEditor->RefreshElementTree();
  const int tab = ParentEditor->getIndexToTab(zkSubsystems);
  ASSERT_GE(tab, 0);
  ui::TTreeNode* group = ParentEditor->GroupNode(zkSubsystems);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->Count(), 1);
  // On the model's own node nothing opens.
  model::TZQMBSObject* before = Main->ActiveMBSProject();
  ParentEditor->ObjectView->SetSelected(ParentEditor->RootNode());
  ParentEditor->OVDblClick();
  EXPECT_EQ(Main->ActiveMBSProject(), before);
  EXPECT_TRUE(ParentEditor->Enabled());
  ParentEditor->ObjectView->SetSelected(group->Item(0));
  EXPECT_EQ(ParentEditor->WActiveTab(), tab);
  ASSERT_NE(dynamic_cast<forms::TSubsystemsForm*>(ParentEditor->GroupForm(tab)), nullptr);
  // Called through the tree's own event, which also proves that the editor has connected its
  // handler; the call on the root node above went to the method directly.
  ASSERT_NE(ParentEditor->ObjectView->OnDblClick, nullptr);
  ParentEditor->ObjectView->OnDblClick(ParentEditor->ObjectView);
  model::TZQMBSObject* copy = Main->ActiveMBSProject();
  ASSERT_NE(copy, nullptr);
  ASSERT_NE(copy, Parent);
  ASSERT_NE(copy, before);
  // The body's name and the count show that the sub-model was opened and not the owner, whose own
  // body is the ground.
  ASSERT_EQ(copy->BodyList.Count(), 1) << "the sub-model's copy";
  EXPECT_EQ(copy->BodyList[0]->Name(), "Frame");
  EXPECT_FALSE(ParentEditor->Enabled());
  ASSERT_NE(CloseSubsystemForm, nullptr);
  CloseSubsystemForm->Button2->Click();
  ui::testing::Settle();
  EXPECT_TRUE(ParentEditor->Enabled());
}

TEST_F(SubsystemWindows, DiscardingLeavesTheSubsystemAndAPlainCloseAsks654) {
  Main->ShowSubsystem(Sub);
  model::TZQMBSObject* copy = Main->ActiveMBSProject();
  copy->SetModified(true);
  ASSERT_NE(CloseSubsystemForm, nullptr);
  CloseSubsystemForm->Button2->Click();
  ui::testing::Settle();
  EXPECT_EQ(Element->SubSystem(), Sub);
  // The copy was marked as modified, yet none of that reaches the owner when it is discarded.
  EXPECT_FALSE(Parent->Modified());
  EXPECT_TRUE(ParentEditor->Enabled());
  EXPECT_EQ(model::OpenObjectList.Count(), 1);
  // Closed some other way, the editor asks message 654; No keeps the
  // subsystem as it was.
  Main->ShowSubsystem(Sub);
  // The second opening makes another copy, so the pointer from the first one has to be replaced.
  copy = Main->ActiveMBSProject();
  copy->SetModified(true);
  TZQWizardForm* w = EditorOf(copy);
  Messages.Requests.clear();
  // One answer is enough, as a single question is expected; No stands for discarding the edits.
  Messages.Answers.assign(1, {platform::mrNo, false});
  // Goes past both buttons of the close-subsystem window, so no choice has been recorded and the
  // editor has to ask.
  w->Close();
  ui::testing::Settle();
  ASSERT_EQ(Messages.Requests.size(), 1u);
  EXPECT_EQ(Messages.Requests[0].Text, Format(Text(654), {"Bogie", "Wagon"}));
  EXPECT_EQ(Element->SubSystem(), Sub);
  EXPECT_TRUE(ParentEditor->Enabled());
}

TEST_F(SubsystemWindows, ANestedSubsystemDisablesTheSubsystemWindowAndTheChainUnwinds) {
  Main->ShowSubsystem(Sub);
  model::TZQMBSObject* copy = Main->ActiveMBSProject();
  TZQWizardForm* first = EditorOf(copy);
  auto* inner = new model::TZQMBSObject(nullptr);
  inner->SetName("Wheelset");
  inner->AddBody("Axle");
  // The new element owns inner, as Subs1 owns Sub. The nested model is added to the open copy, so
  // Sub itself does not get it.
  copy->AddSubsystem("Inner", inner)->OwnsSubSystem = true;
  Main->ShowSubsystem(inner);
  model::TZQMBSObject* nested = Main->ActiveMBSProject();
  ASSERT_NE(nested, copy);
  EXPECT_FALSE(first->Enabled());
  // Opening a second level leaves the first level's owner disabled: only the innermost editor can
  // be worked in.
  EXPECT_FALSE(ParentEditor->Enabled());
  ASSERT_NE(CloseSubsystemForm, nullptr);
  EXPECT_EQ(CloseSubsystemForm->Label2->Caption(), "Wheelset");
  CloseSubsystemForm->Button2->Click();
  ui::testing::Settle();
  EXPECT_TRUE(first->Enabled());
  EXPECT_EQ(Main->ActiveProject(), copy);
  // CloseSubsystemForm stands for the innermost open subsystem, so it has to be read again after
  // each Settle. Here it goes from Wheelset back to the copy of Bogie; a pointer kept from before
  // the click may name a window that is gone.
  ASSERT_NE(CloseSubsystemForm, nullptr) << "the first subsystem's window again";
  EXPECT_EQ(CloseSubsystemForm->ZQObject(), copy);
  CloseSubsystemForm->Button2->Click();
  ui::testing::Settle();
  EXPECT_TRUE(ParentEditor->Enabled());
  // Each discard steps up one level only, so two are needed to get back to Wagon.
  EXPECT_EQ(Main->ActiveProject(), Parent);
}

}  // namespace
