// Giving same-named identifiers of sub-models a value through the
// check-list window.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/ui/CheckListForm.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Responder.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::model;
using namespace zq::ui;
namespace t = zq::ui::testing;

TEST(SimilarIdentifiers, TheCheckListShowsBothSubModelsAndOnlyTheTickedOneChanges) {
  TZQMBSObject top;
  top.SetName("top");
  // Both sub-models are tied to the top model, so they are declared after it and destroyed before
  // it.
  TMBSSubsystem sub1{&top}, sub2{&top};
  top.AddSubsystem("s1", &sub1);
  top.AddSubsystem("s2", &sub2);
  TIdentifier* m1 = sub1.IdentifierList->AddIdentifier("m", 2, true, posLast, "first");
  // Two separate identifiers share the name m, and their different values 2 and 3 tell them apart
  // in the window's texts.
  TIdentifier* m2 = sub2.IdentifierList->AddIdentifier("m", 3, true, posLast, "second");

  TScriptedResponder r;
  std::vector<std::string> items;
  std::vector<bool> ticked;
  std::string caption;
  r.OnModalForm([&](TCustomForm& form) {
    auto& f = dynamic_cast<base::TCheckListForm&>(form);
    caption = f.Caption();
    // The rows and ticks are copied before one is cleared, so they show the window as it opened.
    for (int i = 0; i < f.CheckList->Items().Count(); ++i) {
      items.push_back(f.CheckList->Items()[i]);
      ticked.push_back(f.CheckList->Checked(i));
    }
    f.CheckList->SetChecked(1, false);  // s2.m keeps its value
    t::MouseClick(*f.btnOK);
  });
  // The window opens before anything is written: its rows still show the old values, "s1.m (2)"
  // and "s2.m (3)", and the 7 goes to the ticked rows after OK.
  EXPECT_TRUE(SetSimilarIdentifiersValue(&top, "m", 7, m1, false));
  EXPECT_EQ(caption, base::LocalisedStrings(27));
  EXPECT_EQ(items, (std::vector<std::string>{"s1.m (2)", "s2.m (3)"}));
  // Both belong to the top model of the identifier's own model: ticked.
  EXPECT_EQ(ticked, (std::vector<bool>{true, true}));
  EXPECT_EQ(m1->Value(), 7);
  EXPECT_EQ(m2->Value(), 3);
}
