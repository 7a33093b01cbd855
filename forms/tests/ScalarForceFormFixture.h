#pragma once
// The fixture of the scalar force chooser's tests: a law holder of the
// test model and the chooser embedded as an editor's form embeds it.

#include <memory>
#include <string>

#include "forms/forces/ScalarForceForm.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/forces/ScalarForce.h"

namespace zq::testing {

using forms::TScalarForceForm;
using model::TScalarForce;
using model::TScalarForceType;

class ScalarForceFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Holder = std::make_unique<TScalarForce>(&Model);
  }
  void TearDown() override {
    delete Form;
    Form = nullptr;
    Holder.reset();
    FormsTest::TearDown();
  }
  TScalarForceForm* MakeForm(bool Torque = false) {
    Form = new TScalarForceForm(Editor);
    Form->TorqueType = Torque;
    Form->SetBounds(0, 0, 380, 420);
    return Form;
  }
  // Binds H as an editor's outer form does, with its undo copy.
  void Bind(TScalarForce* H) {
    Form->SetCurrentData(H);
    Form->SetUnDoCopy(H);
  }
  void Answer(int Result) { Messages.Answers.push_back({Result, false}); }
  // Chooses a position as a person does.
  void Choose(int Position) { Form->cbForceType->SelectByUser(Position); }
  static void Type(forms::TDataForm* F, ui::TEdit* Edit, const std::string& Text) {
    F->edExprEnter(Edit);
    Edit->SetText(Text);
    if (Edit->OnExit) Edit->OnExit(Edit);
  }
  forms::TBFrcParamForm* ParamForm() const { return dynamic_cast<forms::TBFrcParamForm*>(Form->CurrentForm); }

  std::unique_ptr<TScalarForce> Holder;
  TScalarForceForm* Form = nullptr;
};

}  // namespace zq::testing
