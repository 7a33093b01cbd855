// The identifier dialog through Modify, answered by the scripted responder
// with clicks and typing as a person gives them.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/LocalisedStrings.h"
#include "expr/Interpreter.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdenEditForm.h"
#include "model/ui/IdentifierForm.h"
#include "model/ui/WindowTexts.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::model;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// The list is a reference into the model, so model must stay declared before it: members are
// initialised in that order. The expression of b depends on a, which the loop case and the
// new-name test rely on.
struct TModelFixture {
  TZQMBSObject model;
  TIdentifierList& list;
  TIdentifier* a;
  TIdentifier* b;
  TModelFixture() : list(*model.IdentifierList) {
    list.AddIdentifierExpression("a", "10", "first", true);
    list.AddIdentifierExpression("b", "a*2", "", true);
    a = list.FindByName("a");
    b = list.FindByName("b");
    list.RefreshNumeric();
  }
};

// The old text is removed directly and the new one typed key by key, so the result does not depend
// on what focusing the box selects.
void Retype(TEdit& Edit, const std::string& Text) {
  Edit.SetText({});
  t::FocusControl(Edit);
  t::TypeText(Edit, Text);
}

}  // namespace

TEST(IdenEditForm, RefusalsKeepTheDialogOpenWithFocusAndCaret) {
  struct TCase {
    const char* name;
    const char* expr;
    std::string message;
    bool onExpression;
    int caret;
  };
  // Every row holds one mistake. The name b is taken by the other identifier, a+1 makes a refer to
  // itself, and the expression b closes a loop because b is a*2. Only that last row expects the
  // focus on the expression.
  const TCase cases[] = {
      {"2x", "10", base::LocalisedStrings(330), false, 0},
      {"end", "10", Format(base::LocalisedStrings(332), {"end"}), false, 0},
      {"e", "10", Format(base::LocalisedStrings(1193), {"e"}), false, 0},
      {"Pi", "10", Format(base::LocalisedStrings(1194), {"Pi"}), false, 0},
      {"b", "10", Format(base::LocalisedStrings(331), {"b"}), false, 0},
      {"a", "a+1", base::LocalisedStrings(328), false, 0},
      {"a", "b", expr::ExpressionErrorText(13, {}), true, 1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name + std::string(" = ") + c.expr);
    // A new model and responder for each row keep one refusal from affecting the next.
    TModelFixture f;
    TScriptedResponder r;
    bool stayed = false;
    TWinControl* focused = nullptr;
    int caret = -1;
    r.OnModalForm([&](TCustomForm& form) {
      auto& d = dynamic_cast<TIdenEditForm&>(form);
      Retype(*d.EditName, c.name);
      Retype(*d.EditExpr, c.expr);
      t::MouseClick(*d.Button1);
      // The dialog's state is copied out inside the handler, while the form surely exists; mrNone
      // after the click means that Accept did not end it.
      stayed = d.ModalResult() == mrNone;
      focused = d.ActiveControl();
      // The cast gives both branches of the conditional the same pointer type.
      TEdit* box = c.onExpression ? static_cast<TEdit*>(d.EditExpr) : d.EditName;
      caret = box->SelStart();
      EXPECT_EQ(focused, box);
    });
    EXPECT_EQ(f.a->Modify(maName, immEdit), imNoModify);
    EXPECT_TRUE(stayed);
    // This has to stop the test on failure, since the next lines read Messages[0]. Exactly one
    // message also shows that a single mistake is not reported twice.
    ASSERT_EQ(r.Messages.size(), 1u);
    EXPECT_EQ(r.Messages[0].Text, c.message);
    EXPECT_EQ(r.Messages[0].Type, platform::mtError);
    EXPECT_EQ(caret, c.caret);
    // A refused edit must leave the identifier as the fixture made it, although both boxes were
    // retyped.
    EXPECT_EQ(f.a->Name(), "a");
    EXPECT_EQ(f.a->Expression(), "10");
    EXPECT_TRUE(f.a->Enabled);
  }
}

TEST(IdenEditForm, ApplyTakesNameExpressionAndCommentAndNewNames) {
  TModelFixture f;
  TScriptedResponder r;
  std::string caption;
  r.OnModalForm([&](TCustomForm& form) {
    auto& d = dynamic_cast<TIdenEditForm&>(form);
    caption = d.Caption();
    EXPECT_EQ(d.EditName->Text(), "b");
    EXPECT_EQ(d.EditExpr->Text(), "a*2");
    EXPECT_EQ(d.ActiveControl(), d.EditExpr) << "focus on the expression";
    Retype(*d.EditName, "mass");
    // The name q is unknown to the model, so applying this expression has to create it as well as
    // change b.
    Retype(*d.EditExpr, "q*2");
    Retype(*d.EditComment, "total");
    t::PressKey(*d.EditComment, VK_RETURN);  // Enter is Apply
    t::RenderToPng(d, "IdenEditForm_edit");
  });
  EXPECT_EQ(f.b->Modify(maExpression, immEdit), imMultyModified);
  EXPECT_EQ(caption, UiText("Редактирование идентификатора", "Edit identifier"));
  EXPECT_EQ(f.b->Name(), "mass");
  EXPECT_EQ(f.b->Expression(), "q*2");
  EXPECT_EQ(f.b->comment, "total");
  // The list goes from a, b to a, q, mass: the new identifier sits at index 1, ahead of the one
  // whose expression uses it.
  ASSERT_EQ(f.list.Count(), 3);
  EXPECT_EQ(f.list.GetIdentifier(1)->Name(), "q");
  EXPECT_TRUE(r.Messages.empty());
}

TEST(IdenEditForm, CaptionsOfAddAndInsertAndEscapeCancels) {
  TModelFixture f;
  TScriptedResponder r;
  std::vector<std::string> captions;
  // One handler is queued for each of the two Modify calls below, and the captions are collected
  // in the order of those calls.
  for (int i = 0; i < 2; ++i)
    r.OnModalForm([&](TCustomForm& form) {
      captions.push_back(form.Caption());
      t::PressKey(*dynamic_cast<TIdenEditForm&>(form).EditName, VK_ESCAPE);
    });
  EXPECT_EQ(f.a->Modify(maName, immAdd), imNoModify);
  EXPECT_EQ(f.a->Modify(maComment, immInsert), imNoModify);
  EXPECT_EQ(captions, (std::vector<std::string>{base::LocalisedStrings(288), base::LocalisedStrings(257)}));
}

TEST(IdenEditForm, InternalComputationDisablesTheExpression) {
  TModelFixture f;
  f.a->InternalComputation = true;
  // The dialog is filled directly through SetIdentifier and never shown, so no responder is
  // needed.
  TIdenEditForm d(nullptr);
  d.SetIdentifier(f.a);
  EXPECT_FALSE(d.EditExpr->Enabled());
  EXPECT_EQ(d.Label2->Caption(), base::LocalisedStrings(1648));
}

TEST(IdenEditForm, KeptOnScreen) {
  struct TCase {
    int left, top, w, h, wantLeft, wantTop;
  };
  // In the corrected cases the bottom edge ends at 568 + 176 = 744, 24 above the screen's 768, and
  // the right edge at 624 + 335 = 959, 65 short of 1024. The other coordinate stays as given.
  const TCase cases[] = {
      {100, 100, 335, 176, 100, 100},   // fits
      {100, 900, 335, 176, 100, 568},   // below the screen
      {100, 700, 335, 176, 100, 568},   // bottom past the screen
      {900, 100, 335, 176, 624, 100},   // right edge past the screen
  };
  for (const TCase& c : cases) {
    int l = c.left, tp = c.top;
    KeepIdentifierDialogOnScreen(l, tp, c.w, c.h, 1024, 768);
    EXPECT_EQ(l, c.wantLeft);
    EXPECT_EQ(tp, c.wantTop);
  }
}

TEST(IdenEditForm, CentredOnTheListWindow) {
  TModelFixture f;
  TIdentifierForm window(nullptr);
  window.SetBounds(200, 150, 400, 300);
  // Setting the list makes the window its OwnerForm, which is what the dialog is expected to take
  // as owner and centre on.
  window.SetIdentifierList(&f.list);
  TScriptedResponder r;
  int left = 0, top = 0, w = 0, h = 0;
  TComponent* owner = nullptr;
  r.OnModalForm([&](TCustomForm& form) {
    left = form.Left();
    top = form.Top();
    w = form.Width();
    h = form.Height();
    owner = form.Owner();
  });
  f.a->Modify(maName, immEdit);
  EXPECT_EQ(owner, &window);
  // Half of 400 by 300 is the point (200, 150) in the window's client area, converted to screen
  // coordinates because the dialog's Left and Top are on the screen.
  TPoint centre = window.ClientToScreen({window.Width() / 2, window.Height() / 2});
  // Within the window frame the platform adds around the client area.
  EXPECT_NEAR(left + w / 2, centre.X, 25);
  EXPECT_NEAR(top + h / 2, centre.Y, 25);
}

TEST(IdenEditForm, AFreedWindowIsNoLongerTheListsOwner) {
  TModelFixture f;
  {
    // The window is held by a unique_ptr in its own block, so it is destroyed at the closing brace
    // while the model and its list live on.
    auto window = std::make_unique<TIdentifierForm>(nullptr);
    window->SetIdentifierList(&f.list);
    EXPECT_EQ(f.list.OwnerForm, window.get());
  }
  EXPECT_EQ(f.list.OwnerForm, nullptr);
  // Modify after the window went: the dialog has no owner and nothing reads
  // the freed window.
  TScriptedResponder r;
  // The flag proves that the handler ran; owner starts as null, so the null check below would
  // otherwise pass without any dialog.
  bool shown = false;
  TComponent* owner = nullptr;
  r.OnModalForm([&](TCustomForm& form) {
    shown = true;
    owner = form.Owner();
  });
  EXPECT_EQ(f.a->Modify(maName, immEdit), imNoModify);
  EXPECT_TRUE(shown);
  EXPECT_EQ(owner, nullptr);

  // Showing another list gives the first one up too.
  TIdentifierList other;
  // Declared after both lists, so the window is destroyed before either of them.
  TIdentifierForm window(nullptr);
  window.SetIdentifierList(&f.list);
  window.SetIdentifierList(&other);
  EXPECT_EQ(f.list.OwnerForm, nullptr);
  EXPECT_EQ(other.OwnerForm, &window);
  // Null is accepted as a list and releases the one shown before it.
  window.SetIdentifierList(nullptr);
  EXPECT_EQ(other.OwnerForm, nullptr);
}
