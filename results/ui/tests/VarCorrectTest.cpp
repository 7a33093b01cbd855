// The variable correction dialog, answered through the scripted responder.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/ui/VarCorrect.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// Puts a model of two springs behind the global hooks that list and find elements, then answers
// the correction dialog by script and checks what comes back. The first test calls
// AskVarCorrection directly, the second reaches the dialog through
// TVariableInfo::CheckElementByName. The hooks capture the fixture, so TearDown clears them before
// it is destroyed.
class VarCorrectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ModelElementNames = [this](int Kind) { return Kind == 9 ? Springs : std::vector<std::string>(); };
    // Index counts from 1: "rear.Spring" at i = 1 gives Index 2 and ISubs 1, the values the last
    // test finds in v_nr and v_isubs. When nothing matches, both outputs stay untouched.
    FindElementIndexByName = [this](int Kind, const std::string& Name, int32_t& Index, int32_t& ISubs) {
      for (size_t i = 0; Kind == 9 && i < Springs.size(); ++i)
        if (Springs[i] == Name) {
          Index = int32_t(i) + 1;
          ISubs = 1;
          return true;
        }
      return false;
    };
    InstallVarCorrectForm();
  }
  void TearDown() override {
    RemoveVarCorrectForm();
    ModelElementNames = nullptr;
    FindElementIndexByName = nullptr;
  }
  std::vector<std::string> Springs = {"front.Spring", "rear.Spring"};
};

TEST_F(VarCorrectTest, AnswersOfTheDialog) {
  using TScript = std::function<void(TVarCorrectForm&)>;
  const struct {
    const char* Name;
    int Kind;
    TScript Script;
    TVarWhatDo WhatDo;
    const char* Element;  // chosen, for vwdNothing
  } cases[] = {
      {"apply removes", 9, [](TVarCorrectForm& f) { t::MouseClick(*f.btnApply); }, vwdRemove, ""},
      {"renamed keeps the first element", 9,
       [](TVarCorrectForm& f) {
         // The element box stays disabled until the second radio button is chosen. Applying
         // without touching the list then takes the first name, "front.Spring".
         EXPECT_FALSE(f.ceElement->Enabled());
         t::MouseClick(*f.RadioGroup1->Buttons(1));
         EXPECT_TRUE(f.ceElement->Enabled());
         t::MouseClick(*f.btnApply);
       },
       vwdNothing, "front.Spring"},
      {"ignore", 9, [](TVarCorrectForm& f) { t::MouseClick(*f.btnIgnore); }, vwdIgnore, ""},
      {"escape cancels", 9, [](TVarCorrectForm& f) { t::PressKey(*f.btnApply, VK_ESCAPE); }, vwdCancel, ""},
      {"no element of the kind", 4,
       [](TVarCorrectForm& f) {
         // Kind 4 gets an empty name list from the hook, so the choice is locked and applying can
         // only remove.
         EXPECT_FALSE(f.RadioGroup1->Enabled());
         EXPECT_EQ(f.ceElement->Text(), "There are no elements of this kind in the model.");
         t::MouseClick(*f.btnApply);
       },
       vwdRemove, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TScriptedResponder r;
    std::string memo;
    bool icons = true;
    // Capturing by reference works here because the handler runs inside AskVarCorrection, while
    // these locals still exist. The memo and icons are copied out to be compared after the dialog
    // has closed.
    r.OnModalForm([&](TCustomForm& f) {
      auto& form = dynamic_cast<TVarCorrectForm&>(f);
      memo = form.Memo->Lines().Count() == 1 ? form.Memo->Lines()[0] : form.Memo->Caption();
      icons = !form.BorderIcons().Empty();
      c.Script(form);
    });
    const TVarCorrectAnswer a = AskVarCorrection(c.Kind, "The variable F refers to Gone.");
    EXPECT_EQ(a.WhatDo, c.WhatDo);
    EXPECT_EQ(a.ElementName, c.Element);
    EXPECT_EQ(memo, "The variable F refers to Gone.");
    EXPECT_FALSE(icons);
    EXPECT_EQ(r.ModalCaptions, std::vector<std::string>{"Коррекция переменных"});
  }
}

// The element chosen from the list binds the variable to it.
TEST_F(VarCorrectTest, ElementChosenFromTheListBindsTheVariable) {
  TScriptedResponder r;
  r.OnModalForm([](TCustomForm& f) {
    auto& form = dynamic_cast<TVarCorrectForm&>(f);
    t::MouseClick(*form.RadioGroup1->Buttons(1));
    form.ceElementButtonClick();
    EXPECT_EQ(form.ceElement->Text(), "rear.Spring");
    EXPECT_EQ(form.ceElement->Hint(), "rear.Spring");
    t::MouseClick(*form.btnApply);
  });
  // The second handler answers the list dialog that ceElementButtonClick opens from within the
  // first handler. The first one resumes only after this one has closed the list, so both must be
  // queued before CheckElementByName is called.
  r.OnModalForm([](TCustomForm& f) {
    auto& list = dynamic_cast<TElemListForm&>(f);
    EXPECT_EQ(list.List->Items().Count(), 2);
    list.List->SetItemIndex(1);
    list.SetModalResult(mrOk);
  });
  TVariableInfo v(nullptr);
  v.v_ident = "F";
  // "middle.Spring" is not among the model's springs, so the lookup fails and the dialog is asked.
  v.SetElementName("middle.Spring");
  EXPECT_EQ(v.CheckElementByName(9, false), vwdNothing);
  EXPECT_EQ(v.ElementName(), "rear.Spring");
  EXPECT_EQ(v.v_nr, 2);
  EXPECT_EQ(v.v_isubs, 1);
}

}  // namespace
