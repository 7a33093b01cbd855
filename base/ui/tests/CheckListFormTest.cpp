// The check-list window behind ShowCheckListRequest.

#include <gtest/gtest.h>

#include "base/ui/CheckListForm.h"
#include "platform/Dialogs.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::base;
using namespace zq::ui;
namespace t = zq::ui::testing;

// Each case scripts one whole life of the modal window. ShowCheckListRequest opens it, the handler
// set on the responder checks what it shows and runs the script, and the answer comes back once
// the script has closed the form. A script therefore has to end with OK, Enter or Escape.
TEST(CheckListForm, AnswersWithTheBoxesAsTheUserLeftThem) {
  platform::TCheckListRequest request{"Same names", {"m (1)", "s1.m (2)", "s2.m (3)"}, {true, false, true}};
  struct TCase {
    const char* what;
    std::function<void(TCheckListForm&)> script;
    bool confirmed;
    // Ticks are expected on cancel as well: the last case starts from true, false, true, ticks the
    // rest and presses Escape, so Checked holds three trues while Confirmed is false.
    std::vector<bool> ticks;
  };
  const TCase cases[] = {
      {"OK as asked", [](TCheckListForm& f) { t::MouseClick(*f.btnOK); }, true, {true, false, true}},
      {"one more ticked",
       [](TCheckListForm& f) {
         f.CheckList->SetChecked(1, true);
         t::PressKey(*f.CheckList, VK_RETURN);
       },
       true, {true, true, true}},
      {"cleared by the menu",
       [](TCheckListForm& f) {
         f.miClearAll->Click();
         t::MouseClick(*f.btnOK);
       },
       true, {false, false, false}},
      {"all ticked by the menu, then cancelled",
       [](TCheckListForm& f) {
         f.miSelectAll->Click();
         t::PressKey(*f.CheckList, VK_ESCAPE);
       },
       false, {true, true, true}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.what);
    TScriptedResponder r;
    std::vector<std::string> items;
    r.OnModalForm([&](TCustomForm& form) {
      auto& f = dynamic_cast<TCheckListForm&>(form);
      EXPECT_EQ(f.Caption(), "Same names");
      // Copied while the form is open, for comparison with the request after it has closed.
      for (int i = 0; i < f.CheckList->Items().Count(); ++i) items.push_back(f.CheckList->Items()[i]);
      t::RenderToPng(f, "CheckListForm");
      c.script(f);
    });
    platform::TCheckListAnswer a = platform::ShowCheckListRequest(request);
    EXPECT_EQ(items, request.Items);
    EXPECT_EQ(a.Confirmed, c.confirmed);
    EXPECT_EQ(a.Checked, c.ticks);
  }
}
