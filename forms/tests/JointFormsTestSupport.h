#pragma once
// The fixture of the joint editor forms' tests: the test model's joint made
// a generalized joint (a plain list of ETs), ETs added by kind and axis, and
// the general joint form that hosts the ET editors, bound to the list.

#include <filesystem>
#include <fstream>
#include <string>

#include "forms/joints/GeneralJointForm.h"
#include "forms/joints/JointFormServices.h"
#include "forms/tests/FormsTestSupport.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/GeneralizedJoint.h"

namespace zq::testing {

class JointFormsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    Joint->SetElementType(3);
    Gen = Joint->GeneralizedData();
    ASSERT_NE(Gen, nullptr);
    forms::RecordedStaticPlots().clear();
  }
  void TearDown() override {
    forms::RecordedStaticPlots().clear();
    forms::EditTimeFunctionCurve = nullptr;
    FormsTest::TearDown();
  }
  // A new last ET of the joint (Kind -1: without kind).
  model::TET* AddET(int Kind, numerics::TVector3 Axis = numerics::TVector3(0, 0, 1)) {
    auto* et = new model::TET(&Model);
    et->SetETType(Kind);
    if (Kind != model::etTC) et->SetAxis(Axis);
    et->SetBasicOwner(Joint);
    Gen->ETList.Add(et);
    return et;
  }
  // The general joint form on the joint's list, its ET Index current.
  forms::TGeneralJointForm* MakeJointForm(int Index = 0) {
    auto* form = new forms::TGeneralJointForm(Editor);
    form->SetBounds(0, 0, 380, 520);
    form->ReplaceData(&Gen->ETList);
    if (Index > 0) form->SetActiveData(Index);
    return form;
  }
  std::vector<std::string> Tabs(forms::TDataListForm* Form) {
    std::vector<std::string> r;
    for (int i = 0; i < Form->tcDataList->Tabs().Count(); ++i) r.push_back(Form->tcDataList->Tabs()[i]);
    return r;
  }
  // Types Text into an edit as a person does: entering, typing, leaving.
  static void Type(forms::TDataForm* Form, ui::TEdit* Edit, const std::string& Text) {
    Form->edExprEnter(Edit);
    Edit->SetText(Text);
    if (Edit->OnExit) Edit->OnExit(Edit);
  }
  static void WriteFile(const std::string& Path, const std::string& Bytes) {
    std::ofstream f(Path, std::ios::binary);
    f << Bytes;
  }
  static std::string ReadFile(const std::string& Path) {
    std::ifstream f(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  size_t Steps() const { return Editor->Steps.size(); }

  model::TGeneralizedJoint* Gen = nullptr;
};

}  // namespace zq::testing
