#pragma once
// The shared start of the editor's undo tests: the main window with one
// model opened from a text in its editor, list pages for bodies, joints,
// bipolar forces and graphic objects, every question answered Yes, and the
// new-symbols window accepted as shown.

#include <gtest/gtest.h>

#include <QMenu>

#include <memory>
#include <string>

#include "forms/DataForm.h"
#include "graphics/GraphicObject.h"
#include "model/bodies/Body.h"
#include "model/forces/ForceElements.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/NewSymbols.h"
#include "platform/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/testing/UiTesting.h"
#include "shell/editor/ZQWizardForm.h"
#include "shell/main/MainForm.h"
#include "shell/tests/ShellTestSupport.h"

namespace zq::testing {

// A list page of one element class.
class TListPage : public forms::TDataListForm {
 public:
  TListPage(ui::TComponent* Owner, const base::TReadWriteElementClass* Class, const std::string& Std) : forms::TDataListForm(Owner) {
    DataClass = Class;
    StdName = Std;
  }
  void SetElementTypeByIndex(int Index) override { ChosenType = Index; }
  int ChosenType = -2;
};

class UndoEditorTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    // "with go;" records are read into pictures, as at program start.
    graphics::InstallModelGraphicObjects();
    auto page = [](const base::TReadWriteElementClass* Class, const char* Std) {
      return [Class, Std](ui::TComponent* Owner) { return new TListPage(Owner, Class, Std); };
    };
    forms::EditorFormClasses()[shell::zkBodies] = page(model::TBody::StaticClass(), "Body");
    forms::EditorFormClasses()[shell::zkJoints] = page(model::TJoint::StaticClass(), "Joint");
    forms::EditorFormClasses()[shell::zkBipolarForces] = page(model::TBFrc::StaticClass(), "Force");
    forms::EditorFormClasses()[shell::zkGraphicObjects] = page(graphics::TGraphicObject::StaticClass(), "GO");
    OldMessages = platform::SetMessageHandler([this](const platform::TMessageRequest& R) {
      Questions.push_back(R.Text);
      return platform::TMessageAnswer{platform::mrYes, false};
    });
    // The new-symbols window: the test's own handling, else accepted as shown.
    OldModal = ui::SetModalFormHandler([this](ui::TCustomForm& Form) {
      if (auto* symbols = dynamic_cast<model::TNewSymbolsFrm*>(&Form)) {
        ++SymbolWindows;
        if (OnNewSymbols) OnNewSymbols(*symbols);
        symbols->Button1Click();
        Form.Close();
        return;
      }
      if (OnOtherModal) OnOtherModal(Form);
    });
    Main = std::make_unique<shell::TMainForm>(nullptr);
  }
  void TearDown() override {
    if (Model()) Model()->SetModified(false);
    if (Main) Main->CloseAllModels();
    Main.reset();
    ui::SetModalFormHandler(OldModal);
    platform::SetMessageHandler(OldMessages);
    for (int kind : {shell::zkBodies, shell::zkJoints, shell::zkBipolarForces, shell::zkGraphicObjects})
      forms::EditorFormClasses().erase(kind);
    ShellTest::TearDown();
  }

  // Opens the model text in the editor of a new model, in its place.
  void Open(const std::string& Text) {
    ASSERT_NE(Main->NewSimple(), nullptr);
    W = dynamic_cast<shell::TZQWizardForm*>(model::WizardFormList.Get(0));
    ASSERT_NE(W, nullptr);
    W->WizardProject()->SetModified(false);
    ASSERT_TRUE(Main->SimpleOpen(Text, "", true)) << (Questions.empty() ? std::string() : Questions.back());
    ASSERT_NE(W, nullptr);
    ASSERT_NE(Model(), nullptr);
    Model()->SetModified(false);
  }
  model::TZQMBSObject* Model() const { return W ? dynamic_cast<model::TZQMBSObject*>(W->WizardProject()) : nullptr; }
  std::string Text() const { return Model()->SaveToString(); }
  // The kinds and menu texts of the last N steps.
  std::string LastSteps(int N) const {
    std::string s;
    for (int i = std::max(0, Steps() - N); i < Steps(); ++i)
      s += std::to_string(int(Model()->UndoList->GetItem(i)->ModifyEvent)) + " " +
           Model()->UndoList->GetItem(i)->GetComments() + "; ";
    return s;
  }
  int Steps() const { return Model()->UndoList ? Model()->UndoList->Count() : 0; }

  // A picture of a popup menu's items as it would open, under the window
  // tests' pictures.
  static void SaveMenuPicture(ui::TPopupMenu& P, const std::string& Name) {
    QMenu* menu = P.QtMenu();
    menu->clear();
    for (int i = 0; i < P.Items()->Count(); ++i) {
      P.Items()->Items(i)->UpdateQt();
      menu->addAction(P.Items()->Items(i)->QtAction());
    }
    menu->adjustSize();
    const std::string path = ui::testing::ShotsDirectory() + "/" + Name + ".png";
    EXPECT_TRUE(menu->grab().save(QString::fromStdString(path))) << path;
  }

  // Every group of the tree shows its list's elements by name.
  void ExpectTreeFollowsLists() const {
    for (int g = 0; g < W->TabCount(); ++g) {
      const numerics::TOOList* list = W->ElementList(g);
      if (!list) continue;
      ui::TTreeNode* group = W->GroupNode(g);
      ASSERT_EQ(group->Count(), list->Count()) << "group " << g;
      for (int i = 0; i < list->Count(); ++i)
        EXPECT_EQ(group->Item(i)->Text(), dynamic_cast<model::TBasicElement*>(list->Get(i))->Name()) << g << " " << i;
    }
  }
  void ExpectGraphicObjectsNumbered() const {
    for (int i = 0; i < Model()->GOList.Count(); ++i) EXPECT_EQ(Model()->GOList[i]->IndexInList, i) << i;
  }

  // Graphic objects that include the ones before them, bodies showing them,
  // joints and a force, all over three identifiers.
  static std::string IncludingModel() {
    return R"(with main; version=90 ;
  type=mbs; size=1;
with const;
  cnst=(a# 0.5);
  cnst=(b# a*2);
  cnst=(c# 3# "stiffness");
with go;
  name="Plain";
  with ge; type=BAR; box=0.1,0.2,0.3;
with go;
  name="Holder";
  with ge; type=GO; igo=0;
  with ge; type=BAR; box=a,a,b;
with go;
  name="Outer";
  with ge; type=GO; igo=1;
  with ge; type=GO; igo=0;
with go;
  name="Loose";
  with ge; type=ELLIPSOID; abc=a,a,c;
with body1; name="Arm"; igrobj=3; m=b; rcz=-a;
with body2; name="Rod"; igrobj=2; m=c;
with joint1; name="Hinge"; type=rotat; bd1="Base0"; bd2="Arm";
  with jnt1dof; e1y=1; e2x=1;
with joint2; name="Slide"; type=rotat; bd1="Arm"; bd2="Rod";
  with jnt1dof; e1x=1; e2y=1;
with bfrc1; name="Spring"; bd1="Arm"; bd2="Rod"; type=1;
with end;
)";
  }

  // Pasted fragments: one with numbers only; one with an identifier of its
  // own and a picture that includes another.
  static std::string FragmentOfKnownNames() {
    return "with main; version=90 ;\n  type=mbs; size=1;\n"
           "with body1; name=\"Bob\"; m=2; rcz=-1;\n"
           "with joint1; name=\"Swing\"; type=rotat; bd1=\"Base0\"; bd2=\"Bob\";\n  with jnt1dof; e1y=1; e2x=1;\n"
           "with end;\n";
  }
  static std::string FragmentWithNewIdentifier() {
    return "with main; version=90 ;\n  type=mbs; size=1;\n"
           "with const;\n  cnst=(kp# 2.5);\n"
           "with go;\n  name=\"Cap\";\n  with ge; type=BAR; box=kp,0.1,0.1;\n"
           "with go;\n  name=\"CapHolder\";\n  with ge; type=GO; igo=0;\n"
           "with body1; name=\"Cup\"; igrobj=2; m=kp*2;\n"
           "with end;\n";
  }

  std::unique_ptr<shell::TMainForm> Main;
  shell::TZQWizardForm* W = nullptr;
  std::vector<std::string> Questions;
  int SymbolWindows = 0;
  std::function<void(model::TNewSymbolsFrm&)> OnNewSymbols;
  std::function<void(ui::TCustomForm&)> OnOtherModal;

 private:
  platform::TMessageHandler OldMessages;
  ui::TModalFormHandler OldModal;
};

}  // namespace zq::testing

using zq::testing::UndoEditorTest;
