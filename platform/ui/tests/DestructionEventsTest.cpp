// Events of controls while their window is destroyed: once the window's
// destruction has begun, nothing its controls fire reaches its handlers,
// whether the window's own destructor changes them or the layer tears
// them down after it (the items of a list leave it, a selection goes).

#include <gtest/gtest.h>

#include <QComboBox>
#include <memory>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TrackBar.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::ui {
namespace {

// What the test sees of the window's handlers. The handlers write here
// only, never into the window: after its destructor a call would be a call
// into a destroyed object.
struct TSeen {
  bool Destroying = false;  // set by the window's destructor
  int Calls = 0;            // handler calls while the window lived
  int Late = 0;             // handler calls once its destruction had begun
  std::string LateNames;
  void Call(const char* Name) {
    if (!Destroying) {
      ++Calls;
      return;
    }
    ++Late;
    LateNames += std::string(Name) + " ";
  }
};

// A window with a control of each kind that fires while it is emptied. A
// control handed over as Stranger belongs to another owner but is placed on
// the window, so it goes with it.
class TTornWindow : public TForm {
 public:
  TTornWindow(TSeen& Seen, bool EmptiesItsControls) : TForm(nullptr), fSeen(Seen), fEmpties(EmptiesItsControls) {
    SetClientSize(400, 300);
    List = new TListView(this);
    List->SetParent(this);
    List->AddColumn("Name", 80);
    for (const char* c : {"a", "b", "c"}) List->AddItem(c);
    List->OnSelectItem = [&s = fSeen](TObject*, TListItem*, bool) { s.Call("list"); };
    Tree = new TTreeView(this);
    Tree->SetParent(this);
    TreeFirst = Tree->AddRoot("a");
    TreeSecond = Tree->AddRoot("b");
    Tree->OnChange = [&s = fSeen](TObject*, TTreeNode*) { s.Call("tree"); };
    Combo = new TComboBox(this);
    Combo->SetParent(this);
    for (const char* c : {"a", "b"}) Combo->Items().Add(c);
    Combo->OnChange = [&s = fSeen](TObject*) { s.Call("combo"); };
    Edit = new TEdit(this);
    Edit->SetParent(this);
    Edit->OnChange = [&s = fSeen](TObject*) { s.Call("edit"); };
    Track = new TTrackBar(this);
    Track->SetParent(this);
    Track->OnChange = [&s = fSeen](TObject*) { s.Call("track"); };
  }
  ~TTornWindow() override {
    fSeen.Destroying = true;
    // As editors do in their destructors: empty the controls.
    if (fEmpties) Change(0);
  }

  // Changes every control as a person would (Step 1 and 2), each change
  // firing the control's event, or empties them (Step 0).
  void Change(int Step) {
    if (Step == 0) {
      List->ClearItems();
      Tree->SetSelected(nullptr);
      Tree->Clear();
      Combo->Combo()->setEditText(QString());
      Edit->SetCaption("");
      Track->SetPosition(0);
      return;
    }
    List->Items(Step)->SetSelected(true);
    Tree->SetSelected(Step == 1 ? TreeSecond : TreeFirst);
    Combo->Combo()->setEditText(QString::number(Step));
    Edit->SetCaption(std::to_string(Step));
    Track->SetPosition(Step * 3);
  }

  TListView* List;
  TTreeView* Tree;
  TTreeNode* TreeFirst;
  TTreeNode* TreeSecond;
  TComboBox* Combo;
  TEdit* Edit;
  TTrackBar* Track;

 private:
  TSeen& fSeen;
  bool fEmpties;
};

TEST(DestructionEvents, NoEventOfAControlReachesAWindowWhoseDestructionHasBegun) {
  struct Case {
    const char* Name;
    bool Shown;
    bool EmptiesItsControls;  // the window's own destructor changes its controls
    bool Stranger;            // and a list of another owner sits on it
  };
  const Case cases[] = {
      {"hidden, torn down by the layer", false, false, false},
      {"shown, torn down by the layer", true, false, false},
      {"hidden, emptied by its own destructor", false, true, false},
      {"shown, emptied by its own destructor", true, true, false},
      {"shown, with a list of another owner on it", true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TSeen seen;
    std::unique_ptr<TComponent> strangerOwner;
    TForm* window = new TTornWindow(seen, c.EmptiesItsControls);
    auto& torn = static_cast<TTornWindow&>(*window);
    if (c.Stranger) {
      strangerOwner = std::make_unique<TComponent>(nullptr);
      auto* list = new TListView(strangerOwner.get());
      list->SetParent(&torn);
      for (const char* n : {"x", "y"}) list->AddItem(n);
      list->OnSelectItem = [&seen](TObject*, TListItem*, bool) { seen.Call("stranger"); };
      list->Items(1)->SetSelected(true);
    }
    if (c.Shown) testing::ShowAndActivate(*window);
    // While the window lives its controls reach it.
    torn.Change(1);
    torn.Change(2);
    EXPECT_GE(seen.Calls, 10);
    // Deleted as windows are, through the base.
    delete window;
    EXPECT_TRUE(seen.Destroying);
    EXPECT_EQ(seen.Late, 0) << seen.LateNames;
  }
}

// A window that is not deleted but leaves its scope (a modal dialog on the
// stack) still silences the events of the controls the layer tears down.
TEST(DestructionEvents, AWindowLeavingItsScopeHearsNothingFromItsControls) {
  TSeen seen;
  {
    TTornWindow window(seen, false);
    window.Change(2);
  }
  EXPECT_EQ(seen.Late, 0) << seen.LateNames;
}

// Deleting one control of a living window silences that control alone.
TEST(DestructionEvents, DeletingAControlLeavesItsNeighboursHeard) {
  TSeen seen;
  TTornWindow window(seen, false);
  window.Change(1);
  const int before = seen.Calls;
  delete window.List;
  EXPECT_EQ(seen.Calls, before);
  window.Edit->SetCaption("changed");
  EXPECT_EQ(seen.Calls, before + 1);
  EXPECT_FALSE(window.Edit->EventsStopped());
  window.List = nullptr;
}


// A component being destroyed asks, as the editor's forms do, whether an
// owner above it is going away too (then the windows behind it answer no
// more). Its owners stay reachable while they delete it: an owner that goes
// deletes its components with their owner still set and marked as going.
class TAskingComponent : public TComponent {
 public:
  TAskingComponent(TComponent* Owner, int& Answer) : TComponent(Owner), fAnswer(Answer) {}
  ~TAskingComponent() override {
    fAnswer = 0;
    for (const TComponent* o = Owner(); o; o = o->Owner())
      if (o->ComponentState().Contains(csDestroying)) fAnswer = 1;
  }

 private:
  int& fAnswer;
};

TEST(DestructionEvents, AComponentSeesItsOwnersGoingAway) {
  struct Case {
    const char* Name;
    int Deleted;  // 0: the top owner, 1: the middle owner, 2: the component
    bool OwnersGoing;
  };
  const Case cases[] = {
      {"the top owner is deleted", 0, true},
      {"its owner is deleted", 1, true},
      {"it is deleted alone", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    int answer = -1;
    auto* top = new TComponent(nullptr);
    auto* middle = new TComponent(top);
    auto* asking = new TAskingComponent(middle, answer);
    // A sibling after it, so that it is not simply the last one deleted.
    new TComponent(middle);
    if (c.Deleted == 2) {
      delete asking;
      EXPECT_EQ(middle->ComponentCount(), 1);
    }
    if (c.Deleted == 1) {
      delete middle;
      EXPECT_EQ(top->ComponentCount(), 0);
    }
    delete top;
    ASSERT_NE(answer, -1);
    EXPECT_EQ(answer == 1, c.OwnersGoing);
  }
  // An owner that leaves its scope.
  int answer = -1;
  {
    TComponent owner(nullptr);
    new TAskingComponent(&owner, answer);
  }
  EXPECT_EQ(answer, 1);
}

}  // namespace
}  // namespace zq::ui
