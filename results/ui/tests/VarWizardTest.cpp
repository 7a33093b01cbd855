// The variable wizard: the name and comment shown for a page's selection,
// variables made into the container, drags that copy or (with Alt) move
// them out, deletion, pages claiming descriptors, and the coordinates page.

#include <gtest/gtest.h>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/ui/testing/UiTesting.h"
#include "results/CoordVarInfo.h"
#include "results/ui/VarListForm.h"
#include "results/ui/VarWizard.h"

using namespace zq;
using namespace zq::results;
using namespace zq::ui;

namespace {

// Looks expected wording up by number; valid once the resource file has been loaded.
std::string Text(int N) { return base::LocalisedStrings(N); }

// A page whose selection the test sets: O objects named N, C
// characteristics, Made descriptors.
class TTestPage : public TVarWizFrm {
 public:
  // Hands its base a coordinate descriptor, which the wizard then names and comments through
  // VarInfo().
  TTestPage(TNewVarWizFrm* Owner, const TVarWizFrmClass& Class)
      : TVarWizFrm(Owner, Class, std::make_unique<TCoordVarInfo>(nullptr)) {
    fVarInfo->v_isubs = 1;
  }
  // This and the two counts below return plain fields, so a test sets a selection by assignment
  // and then calls RefreshNameAndComment.
  std::string GetSelectedElementNames() override { return N; }
  int CountOfSelectedObjects() override { return O; }
  int CountOfSelectedCharacteristics() override { return C; }
  // The 5 is the mark of this call: the test of names compares with a descriptor of the same
  // number to see that the wizard made it.
  void SetSingleObjectVarInfo() override { fVarInfo->v_nr = 5; }
  // Makes Made descriptors numbered from 1, so three of them are named X1.1, X1.2 and X1.3. Kinds
  // and ResTypes may be shorter than Made; what they don't cover gets 0.
  std::vector<std::unique_ptr<TVariableInfo>> CreateVarInfos() override {
    std::vector<std::unique_ptr<TVariableInfo>> v;
    for (int i = 0; i < Made; ++i) {
      auto d = std::make_unique<TCoordVarInfo>(nullptr);
      d->v_isubs = 1;
      d->v_nr = i + 1;
      d->v_loctype = i < int(Kinds.size()) ? Kinds[size_t(i)] : 0;
      d->v_restype = i < int(ResTypes.size()) ? ResTypes[size_t(i)] : 0;
      // Name and comment come last, since the standard ones are built from the numbers set above.
      d->SetAndGetName("");
      d->SetAndGetComment("");
      v.push_back(std::move(d));
    }
    return v;
  }
  std::string N = "J1, J2";
  int O = 0, C = 0, Made = 1;
  std::vector<int> Kinds, ResTypes;
};

// A page kind whose presence in the model the test decides.
class TPresencePageClass : public TVarWizFrmClass {
 public:
  std::string Name() const override { return "Presence"; }
  // The tab is created even while the model has nothing for it; PresentInObject then decides only
  // whether it is visible.
  bool FrameShouldBeCreated() const override { return true; }
  bool PresentInObject() const override { return Present; }
  TVarWizFrm* Create(TNewVarWizFrm* Owner) const override { return new TTestPage(Owner, *this); }
  bool Present = false;
};

// Claims to be the default tab, so a new wizard opens on the test page although the coordinates
// page comes before it.
class TTestPageClass : public TVarWizFrmClass {
 public:
  std::string Name() const override { return "Test"; }
  bool UseAsDefaultTabSheet() const override { return true; }
  TVarWizFrm* Create(TNewVarWizFrm* Owner) const override { return new TTestPage(Owner, *this); }
};

// Holds the page class as a member, because the registry keeps its address while the wizard is
// alive.
class VarWizardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    InitVariableInfoUnit();
    // Must be set before the wizard is made: without an active model it gets no pages, and Page
    // would be null.
    base::ActiveModelName = "pendulum";
    // Registered before the wizard is constructed, since that is when the tabs are built from the
    // registered classes.
    TVarWizFrmClass::RegisterChild(&Class);
    Wizard = new TNewVarWizFrm(nullptr);
    Page = dynamic_cast<TTestPage*>(Wizard->ActiveFrame());
    ASSERT_NE(Page, nullptr);
  }
  void TearDown() override {
    // The wizard goes first, as its page was made from Class; only then is Class taken out of the
    // registry. The model name is global and is cleared so that the next test doesn't inherit it.
    delete Wizard;
    TVarWizFrmClass::UnregisterChild(&Class);
    base::ActiveModelName.clear();
  }
  std::vector<std::string> Items() const {
    std::vector<std::string> v;
    for (int i = 0; i < Wizard->Container->ItemCount(); ++i) v.push_back(Wizard->Container->Items(i)->Caption());
    return v;
  }
  TTestPageClass Class;
  TNewVarWizFrm* Wizard = nullptr;
  TTestPage* Page = nullptr;
};

TEST_F(VarWizardTest, NameAndCommentOfTheSelection) {
  const std::string none = Text(20301), n = "J1, J2";
  const std::string one = Text(1851) + ": " + n, many = Text(1852) + ": " + n;
  // A reference descriptor with the numbers the page has after SetSingleObjectVarInfo, so expected
  // names come from the same generator as the shown ones.
  TCoordVarInfo d(nullptr);
  d.v_isubs = 1;
  d.v_nr = 5;
  const std::string stdName = d.GetStandardIdentifier(0, ""), stdComment = d.GetStandardComment(0, "");
  const std::string namedComment = d.GetStandardComment(0, n), textComment = d.GetStandardComment(0, Text(1851));
  struct Case {
    int C, O, Nr;
    std::string Name, Comment;
    bool Edits, Buttons;
  };
  // The edits open only for exactly one characteristic of one object. The buttons need at least
  // one of each, so 2 and 1 enables them while 2 and 0 does not. With one characteristic of two
  // objects, v_nr 1 gives the name "X" + n, but v_nr 1000 leaves the descriptor's own name and
  // comment.
  const Case cases[] = {
      {0, 0, 1, none, none, false, false},
      {0, 1, 1, one, none, false, false},
      {0, 2, 1, many, none, false, false},
      {1, 0, 1, none, textComment, false, false},
      {1, 1, 1, stdName, stdComment, true, true},
      {1, 2, 1, "X" + n, namedComment, false, true},
      {1, 2, 1000, "kept name", "kept comment", false, true},
      {2, 0, 1, none, Text(1853), false, false},
      {2, 1, 1, one, Text(1853), false, true},
      {3, 2, 1, many, Text(1853), false, true},
  };
  int fired = 0;
  // Adds 1 only if the sender is the wizard itself.
  Wizard->OnRefreshNameAndComment = [&](TObject* s) { fired += s == Wizard; };
  for (const Case& c : cases) {
    Page->C = c.C;
    Page->O = c.O;
    Page->VarInfo()->v_nr = c.Nr;
    // Put back for every case, because a refresh may overwrite it; "kept name" can then show up
    // only where the refresh left it alone.
    Page->VarInfo()->v_ident = "kept name";
    Page->VarInfo()->v_comment = "kept comment";
    Wizard->RefreshNameAndComment();
    SCOPED_TRACE(std::to_string(c.C) + " characteristics, " + std::to_string(c.O) + " objects");
    EXPECT_EQ(Wizard->edName->Caption(), c.Name);
    EXPECT_EQ(Wizard->edComment->Caption(), c.Comment);
    EXPECT_EQ(Wizard->edName->Enabled(), c.Edits);
    EXPECT_EQ(Wizard->edComment->Enabled(), c.Edits);
    EXPECT_EQ(Wizard->AddBtn->Enabled(), c.Buttons);
    EXPECT_EQ(Wizard->AddToWindowBtn->Enabled(), c.Buttons);
  }
  // Equality catches a missed event as well as one fired twice.
  EXPECT_EQ(fired, int(std::size(cases)));
}

TEST_F(VarWizardTest, VariablesMadeIntoTheContainer) {
  // One object and one characteristic open the edits, and with a single descriptor the typed name
  // and comment are used.
  Page->O = Page->C = 1;
  Wizard->RefreshNameAndComment();
  Wizard->edName->SetCaption("swing");
  Wizard->edComment->SetCaption("the swing angle");
  Wizard->AddBtn->Click();
  ASSERT_EQ(Items(), (std::vector<std::string>{"swing"}));
  EXPECT_EQ(Wizard->ContainerVariable(0)->GetComment(), "the swing angle");
  // Three descriptors keep their standard names, whatever the edits hold.
  Page->Made = 3;
  Wizard->GenerateVariables();
  EXPECT_EQ(Items(), (std::vector<std::string>{"swing", "X1.1", "X1.2", "X1.3"}));
  Page->Made = 1;
  Wizard->GenerateIncludedVariables();
  // A second X1.1 is accepted: the container doesn't refuse names it already holds.
  EXPECT_EQ(Items().back(), "X1.1");

  // Deleting items 2 and 4 of five leaves 1, 3 and 5.
  for (int i = 0; i < 5; ++i) Wizard->Container->Items(i)->SetSelected(i == 1 || i == 3);
  // The popup handler sets the items' states, so it has to run before miDelete is clicked.
  Wizard->pmContainerPopup();
  EXPECT_TRUE(Wizard->miDelete->Enabled());
  EXPECT_FALSE(Wizard->miEdit->Visible());
  Wizard->miDelete->Click();
  // Deleting indexes 1 and 3 from the front, without allowing for the shift, would take the last
  // X1.1 instead of X1.3 and leave X1.2, X1.3.
  EXPECT_EQ(Items(), (std::vector<std::string>{"swing", "X1.2", "X1.1"}));
  Wizard->ContainerClear();
  Wizard->pmContainerPopup();
  EXPECT_FALSE(Wizard->miClear->Enabled());
  EXPECT_FALSE(Wizard->miDelete->Enabled());
}

TEST_F(VarWizardTest, AltDragMovesAPlainDragCopiesOntoAListWindow) {
  Page->Made = 2;
  Wizard->GenerateVariables();
  TVarListForm list(nullptr);
  list.SetVariableList(std::make_unique<TVariableList>());

  // One complete drag in the order of a real one: key down, start, over, drop, end, key up. The
  // Alt key is released only after the drag has ended, so it counts as held throughout.
  const auto drag = [&](TShiftState Shift) {
    Wizard->Container->Items(0)->SetSelected(true);
    // The key is the same in both drags; Shift tells the wizard whether Alt is really down.
    Wizard->FormKeyDown(VK_MENU, Shift);
    TDragObject* d = nullptr;
    Wizard->Container->DoStartDrag(d);
    ASSERT_NE(d, nullptr);
    bool accept = false;
    list.ListViewDragOver(d, accept);
    ASSERT_TRUE(accept);
    list.ListViewDragDrop(d, -1);
    Wizard->ContainerEndDrag();
    Wizard->FormKeyUp(VK_MENU, {});
  };
  drag({});
  // The plain drag left row 0 in place, so the second drag takes X1.1 again. The list window ends
  // up with it twice.
  EXPECT_EQ(Items(), (std::vector<std::string>{"X1.1", "X1.2"}));
  EXPECT_EQ(list.VariableList()->TotalVarCount(), 1);
  drag(TShiftState{ssAlt});
  EXPECT_EQ(Items(), (std::vector<std::string>{"X1.2"}));
  EXPECT_EQ(list.VariableList()->TotalVarCount(), 2);
  EXPECT_EQ(list.VariableList()->GetVariable(1)->GetName(), "X1.1");
}

TEST_F(VarWizardTest, PagesClaimTheirDescriptors) {
  // The coordinates page comes first; the test page is the default tab.
  ASSERT_EQ(Wizard->pcData->PageCount(), 2);
  EXPECT_EQ(Wizard->pcData->ActivePageIndex(), 1);
  // No page claims the base descriptor, so both the active tab and the edit have to stay as they
  // were.
  TVariableInfo plain(nullptr);
  plain.v_ident = "p";
  Wizard->edName->SetCaption("unchanged");
  Wizard->SetVariable(&plain);
  EXPECT_EQ(Wizard->pcData->ActivePageIndex(), 1);
  EXPECT_EQ(Wizard->edName->Caption(), "unchanged");

  TCoordVarInfo coord(nullptr);
  coord.v_isubs = 1;
  coord.v_nr = 2;
  coord.v_loctype = 1;
  coord.v_ident = "rate";
  coord.v_comment = "of the arm";
  // The coordinates page claims this one: the wizard turns to its tab, fills the edits and hands
  // the values to the page's own descriptor.
  Wizard->SetVariable(&coord);
  EXPECT_EQ(Wizard->pcData->ActivePageIndex(), 0);
  EXPECT_EQ(Wizard->edName->Caption(), "rate");
  EXPECT_EQ(Wizard->edComment->Caption(), "of the arm");
  EXPECT_EQ(Wizard->ActiveFrame()->VarInfo()->v_loctype, 1);
  auto* coords = dynamic_cast<TCoordVarWizFrm*>(Wizard->ActiveFrame());
  ASSERT_NE(coords, nullptr);
  // Item 1 of the list stands for v_loctype 1, so the tick shows that the page's controls follow
  // too.
  EXPECT_TRUE(coords->clbKinds->Checked(1));
  ui::testing::RenderToPng(*Wizard, "VariableWizard");
}

// The new graph window: its variables (no vector results) and labels.
TEST_F(VarWizardTest, NewGraphWindowLabels) {
  // A global hook shared with other tests; it is kept here and put back at the end.
  const auto oldEvents = SetStandardVarEvents;
  // Gives the unit "m/s" to v_loctype 1 and "m" to everything else, so Kinds decides whether the
  // variables of a case agree in their unit.
  SetStandardVarEvents = [](TCustomVariable& V) {
    SetBasicVarEvents(nullptr, V);
    V.fOnGetUnitsString = [](TObject* Data) -> std::string {
      auto* info = dynamic_cast<TVariableInfo*>(Data);
      return info && info->v_loctype == 1 ? "m/s" : "m";
    };
  };
  std::vector<TWizardGraphWindowRequest> made;
  // Moves the request out, because the test examines its variables after the click has returned.
  CreateWizardGraphWindow = [&](TWizardGraphWindowRequest& R) { made.push_back(std::move(R)); };
  struct Case {
    int Made;
    std::vector<int> Kinds, ResTypes;
    size_t Variables;
    bool Labels;
    std::string Ordinate;
  };
  const std::string time = Text(662) + ", " + Text(182446);
  // One variable is labelled with name and unit, several with the unit they share, and differing
  // units give no labels. In the fourth case the middle descriptor is a vector result and is
  // dropped; the two left are both in "m", so labels return.
  for (const Case& c : {Case{1, {0}, {0}, 1, true, "typed, m"}, Case{2, {0, 0}, {0, 0}, 2, true, "m"},
                        Case{2, {0, 1}, {0, 0}, 2, false, ""}, Case{3, {0, 1, 0}, {0, 1, 0}, 2, true, "m"},
                        Case{1, {0}, {1}, 0, false, ""}}) {
    made.clear();
    Page->Made = c.Made;
    Page->Kinds = c.Kinds;
    Page->ResTypes = c.ResTypes;
    Page->O = Page->C = 1;
    Wizard->RefreshNameAndComment();
    // Typed after the refresh, which would overwrite it with the standard name.
    Wizard->edName->SetCaption("typed");
    Wizard->AddToWindowBtnClick();
    SCOPED_TRACE(std::to_string(c.Made) + " descriptors");
    if (c.Variables == 0) {
      EXPECT_TRUE(made.empty());  // a vector result never goes to a window
      continue;
    }
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].Variables.size(), c.Variables);
    EXPECT_EQ(made[0].SetLabels, c.Labels);
    if (c.Labels) {
      EXPECT_EQ(made[0].OrdinateLabel, c.Ordinate);
      EXPECT_EQ(made[0].AbscissaLabel, time);
    }
  }
  // The lambda refers to the local made and must not outlive this test.
  CreateWizardGraphWindow = nullptr;
  SetStandardVarEvents = oldEvents;
}

TEST_F(VarWizardTest, TabsFollowThePresenceInTheModel) {
  TPresencePageClass presence;
  TVarWizFrmClass::RegisterChild(&presence);
  TNewVarWizFrm w(nullptr);
  // The coordinates page, the fixture's test page and this one. The fixture's own wizard was made
  // before the registration and keeps its two tabs.
  ASSERT_EQ(w.pcData->PageCount(), 3);
  w.FormActivate();
  EXPECT_FALSE(w.pcData->Pages(2)->TabVisible());
  presence.Present = true;
  // Visibility is worked out on activation, so the changed model shows only after leaving the
  // window and returning.
  w.FormDeactivate();
  EXPECT_TRUE(w.Deactivated);
  w.FormActivate();
  EXPECT_TRUE(w.pcData->Pages(2)->TabVisible());
  EXPECT_FALSE(w.Deactivated);
  // The registry holds the address of a local. The window w was declared later and so is destroyed
  // before the class.
  TVarWizFrmClass::UnregisterChild(&presence);
}

// A plain TEST, because the fixture would set a model name; it is cleared here as well, so the
// order of tests doesn't matter.
TEST(VarWizardNoModelTest, PagesNeedAModel) {
  base::ActiveModelName.clear();
  EXPECT_FALSE(CoordVarWizFrmClass().PresentInObject());
  TNewVarWizFrm w(nullptr);
  EXPECT_EQ(w.pcData->PageCount(), 0);
  EXPECT_EQ(w.ActiveFrame(), nullptr);
  w.GenerateVariables();  // no page: nothing
  EXPECT_EQ(w.Container->ItemCount(), 0);
}

}  // namespace
