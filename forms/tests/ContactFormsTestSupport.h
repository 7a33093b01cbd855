#pragma once
// The fixture of the contact form tests: an editor window whose 3D view
// records the pick handlers (points and surface points) and the icons it
// refreshes, a contact element between bodies A and B of the test model,
// and the element form on the model's contact list.

#include <cmath>
#include <functional>
#include <string>

#include "forms/contacts/ContactForms.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"

namespace zq::testing {

class TContactEditor : public TRecordingEditor {
 public:
  using TRecordingEditor::TRecordingEditor;
  void SetOnSelectPoint(std::function<void(TObject*)> Handler, const void* Installer) override {
    Pick = std::move(Handler);
    PickInstaller = Pick ? Installer : nullptr;
  }
  const void* OnSelectPointInstaller() const override { return PickInstaller; }
  void SetOnGetPoint(std::function<void(model::TVisualPoint*)> Handler, const void* Installer) override {
    GetPoint = std::move(Handler);
    GetPointInstaller = GetPoint ? Installer : nullptr;
  }
  const void* OnGetPointInstaller() const override { return GetPointInstaller; }
  bool GetDrawFull() const override { return DrawFull; }
  void DoDrawFullClick() override {
    DrawFull = !DrawFull;
    ++DrawSwitches;
  }
  bool TreeModifyIcon(int Index, int Child) override {
    Icons.push_back({Index, Child});
    return true;
  }
  // A pick in the view, as the view hands it to the installed handler.
  bool PickObject(TObject* Picked) {
    if (!Pick) return false;
    auto handler = Pick;
    handler(Picked);
    return true;
  }
  bool PickSurface(const numerics::TVector3& At, model::TBasicElement* Owner) {
    if (!GetPoint) return false;
    auto handler = GetPoint;
    handler(new model::TVisualPoint(At, Owner));
    return true;
  }

  std::function<void(TObject*)> Pick;
  const void* PickInstaller = nullptr;
  std::function<void(model::TVisualPoint*)> GetPoint;
  const void* GetPointInstaller = nullptr;
  bool DrawFull = false;
  int DrawSwitches = 0;
  std::vector<std::pair<int, int>> Icons;
};

class ContactFormsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    delete Editor;
    Editor = View = new TContactEditor(&Model);
    Element = new model::TContFrc(&Model);
    Element->SetName("CFrc1");
    Element->SetBody1(A);
    Element->SetBody2(B);
    Model.CFrcList.Add(Element);
  }
  // The element form on the contact list, showing element Index.
  forms::TCFrcForm* MakeForm(int Index = 0) {
    auto* form = new forms::TCFrcForm(Editor);
    form->SetBounds(0, 0, 420, 640);
    form->OnPopupMenu = [](ui::TPopupMenu*) {};
    form->ReplaceData(&Model.CFrcList);
    if (Index > 0) form->SetActiveData(Index);
    return form;
  }
  // The element of kind Kind with its form, and the embedded kind form.
  template <class F>
  F* KindForm(int Kind, forms::TCFrcForm*& Form) {
    Element->SetElementType(Kind);
    Form = MakeForm();
    return dynamic_cast<F*>(Form->CurrentForm);
  }
  // Types Text into an edit as a person does: entering, typing, leaving.
  static void Type(forms::TDataForm* Form, ui::TEdit* Edit, const std::string& Text) {
    Form->edExprEnter(Edit);
    Edit->SetText(Text);
    if (Edit->OnExit) Edit->OnExit(Edit);
  }
  void Answer(int Result) { Messages.Answers.push_back({Result, false}); }
  size_t Steps() const { return Editor->Steps.size(); }
  // A named point of a body, in the model.
  model::TZQ3DPoint* AddPoint(model::TBody* Body, const std::string& X, const std::string& Y, const std::string& Z) {
    auto* p = new model::TZQ3DPoint(&Model);
    p->SetParent(Body);
    p->SetPoint(1, X);
    p->SetPoint(2, Y);
    p->SetPoint(3, Z);
    Body->Points.Add(p);
    return p;
  }
  std::string ElementRecord() const {
    std::unique_ptr<model::TBasicElement> copy(Element->ElCopy());
    return copy->SaveAsString();
  }

  TContactEditor* View = nullptr;
  model::TContFrc* Element = nullptr;
};

}  // namespace zq::testing
