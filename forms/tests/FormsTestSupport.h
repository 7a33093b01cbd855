#pragma once
// The shared pieces of the editor-form tests: a recording editor window (a
// form that implements the editor interface and records the undo steps, the
// model notices and the repaints), a model with two bodies and a joint, and
// a small joint form whose expression edits write the joint's first
// attachment point.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/tests/BaseTestSupport.h"
#include "expr/IdentifierNames.h"
#include "forms/DataForm.h"
#include "model/elements/Identifiers.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "model/tests/GlobalBodiesFixture.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::testing {

// The model text of a shipped sample model folder (data/samples/Name).
inline std::string ShippedSampleText(const std::string& Name) {
  std::ifstream in(std::string(ZQ_SOURCE_DIR) + "/data/samples/" + Name + "/input.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One recorded undo step: its kind, the element's record text at the time
// of the call, and the control named.
struct TRecordedStep {
  model::TModifyEvent Kind;
  std::string Record;
  std::string ControlName;
};

class TRecordingEditor : public ui::TForm, public forms::IEditorHost {
 public:
  explicit TRecordingEditor(model::TZQCustomObject* Model) : ui::TForm(nullptr), fModel(Model) {
    SetName("RecordingEditor");
    SetCaption("Editor");
  }
  model::TZQCustomObject* EditedModel() const override { return fModel; }
  model::TZQMBSObject* ActiveModel() const override { return dynamic_cast<model::TZQMBSObject*>(fModel); }
  void FormDataModified(model::TBasicElement*) override {}
  void AddModifyEvent(model::TModifyEvent Kind, model::TBasicElement* Element, ui::TControl* Control) override {
    if (ThrowOnStep) throw std::runtime_error("the undo list is full");
    if (!Element) return;
    Steps.push_back({Kind, Element->SaveAsString(), Control ? Control->Name() : std::string()});
    // A deleted element lives on in its undo step.
    if (Kind == model::meDelete) Deleted.emplace_back(Element);
  }
  void TreeAddNode(int Group, const std::string& Name) override { Tree("add " + Num(Group) + " " + Name); }
  void TreeRemoveNode(int Group, int Index) override { Tree("remove " + Num(Group) + " " + Num(Index)); }
  void TreeSetNodeName(int Group, int Index, const std::string& Name) override {
    Tree("name " + Num(Group) + " " + Num(Index) + " " + Name);
  }
  void TreeSelectNode(int Group, int Index) override { Tree("select " + Num(Group) + " " + Num(Index)); }
  void TreeSetChildren(int Group, int Index, const std::vector<std::pair<std::string, int>>* Children) override {
    std::string s = "children " + Num(Group) + " " + Num(Index);
    if (!Children) s += " none";
    else
      for (const auto& c : *Children) s += " " + c.first;
    Tree(s);
  }
  void TreeRefreshIcons() override { Tree("icons"); }
  void ObjectDataModified(bool Value) override { Notices.push_back(Value); }
  bool IsQuitProcess() const override { return Quitting; }
  bool HasView() const override { return true; }
  void RepaintView() override { ++Repaints; }
  void FindIdentifier(const std::string& Name) override { Found.push_back(Name); }

  void Tree(const std::string& Call) { TreeCalls.push_back(Call); }
  static std::string Num(int N) { return std::to_string(N); }

  std::vector<TRecordedStep> Steps;
  std::vector<std::unique_ptr<model::TBasicElement>> Deleted;
  std::vector<std::string> TreeCalls;
  std::vector<bool> Notices;
  std::vector<std::string> Found;
  int Repaints = 0;
  bool Quitting = false;
  bool ThrowOnStep = false;

 private:
  model::TZQCustomObject* fModel;
};

// A joint form: edX, edY, edZ stand for the coordinates of the joint's
// first attachment point (their tags 1 to 3), of expression kind Kind.
class TJointPointForm : public forms::TDataForm {
 public:
  TJointPointForm(ui::TComponent* Owner, base::TExpressionType Kind = base::etConstant) : forms::TDataForm(Owner) {
    SetName("JointPointForm");
    SetBounds(0, 0, 320, 160);
    for (int i = 0; i < 3; ++i) {
      auto* e = new base::TZqEdit(this);
      e->SetName(std::string("ed") + "XYZ"[i]);
      e->SetParent(PanelData);
      e->SetBounds(80, 8 + 28 * i, 200, 22);
      e->Tag = i + 1;
      WireExprEdit(e, Kind);
      Edits[i] = e;
    }
  }
  model::TJoint* Joint() const { return dynamic_cast<model::TJoint*>(fData); }
  void SetCurrentData(model::TBasicElement* Value) override {
    forms::TDataForm::SetCurrentData(Value);
    if (model::TJoint* j = Joint())
      for (base::TZqEdit* e : Edits) e->SetText(j->GetAttachmentPoint(1, e->Tag));
  }
  void Store(TObject* Sender) {
    auto* e = dynamic_cast<base::TZqEdit*>(Sender);
    if (!e || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData || !Joint()) return;
    Joint()->SetAttachmentPoint(1, e->Tag, e->Text());
    SetDataModification(true);
  }
  void edConstExprExit(TObject* Sender) override {
    forms::TDataForm::edConstExprExit(Sender);
    Store(Sender);
  }
  void edTFuncExit(TObject* Sender) override {
    forms::TDataForm::edTFuncExit(Sender);
    Store(Sender);
  }
  void edNumericExprExit(TObject* Sender) override {
    forms::TDataForm::edNumericExprExit(Sender);
    Store(Sender);
  }
  const std::string& EntryText() const { return OldTextData; }
  void SetHintModelToDataOwner(bool Value) { UseDataOwnerForVerifyExpressions = Value; }
  base::TZqEdit* Edits[3] = {};
};

// A model of two bodies and a joint between them, its editor window, and
// the program state of the application base (shipped strings, scripted
// messages).
class FormsTest : public BaseTest, protected TGlobalBodies {
 protected:
  void SetUp() override {
    BaseTest::SetUp();
    LoadShippedStrings();
    expr::IdentifierCheckResult = {};
    A = Model.AddBody("A");
    B = Model.AddBody("B");
    Joint = Model.AddJoint("J1");
    Joint->SetBody1(&Base0);
    Joint->SetBody2(A);
    Joint->SetJointTypeSimple(1);
    Editor = new TRecordingEditor(&Model);
  }
  void TearDown() override {
    delete Editor;
    expr::IdentifierCheckResult = {};
    BaseTest::TearDown();
  }
  // The record of the joint as it stands, written by a copy (a copy out of
  // the model's list numbers its record as the first joint).
  std::string JointRecord() const {
    std::unique_ptr<model::TBasicElement> copy(Joint->ElCopy());
    return copy->SaveAsString();
  }
  int MessagesShown() const { return int(Messages.Requests.size()); }

  model::TZQMBSObject Model;
  model::TBody* A = nullptr;
  model::TBody* B = nullptr;
  model::TJoint* Joint = nullptr;
  TRecordingEditor* Editor = nullptr;
};

}  // namespace zq::testing
