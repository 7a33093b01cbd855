/*
 * Exercises forms, controls, menus, grids, dialogs, canvas and clipboard through their public
 * calls and through synthetic mouse, key, drag and timer events. Modal windows would block a test,
 * so those tests first create a TScriptedResponder and give it a script; the script runs while the
 * window is open and ends it, and the blocked call then returns the result. Visible forms need
 * their pending events handled before sizes or focus are read, which is what the Settle calls are
 * for. The interface language hook, the help handler and the screen cursor are shared by the whole
 * process, so a test that sets one puts it back at its end.
 */
#include <gtest/gtest.h>

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QDropEvent>
#include <QFontMetrics>
#include <QMimeData>
#include <QUrl>
#include <QImage>
#include <QItemSelectionModel>
#include <QPointer>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/Application.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Responder.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// A small form as the program writes them.
class TSampleForm : public TForm {
 public:
  // The form owns the controls it creates here, so nothing deletes them by hand. The buttons span
  // columns 215 to 290 of a client area 300 wide, which leaves 10 pixels at the right. OK is the
  // default button and Cancel the one for Escape; their ModalResult values are what ShowModal
  // returns.
  explicit TSampleForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Sample");
    SetClientSize(300, 120);
    edName = new TEdit(this);
    edName->SetName("edName");
    edName->SetParent(this);
    edName->SetBounds(10, 10, 150, 21);
    edOther = new TEdit(this);
    edOther->SetParent(this);
    edOther->SetBounds(10, 40, 150, 21);
    btnOK = new TButton(this);
    btnOK->SetName("btnOK");
    btnOK->SetParent(this);
    btnOK->SetCaption("OK");
    btnOK->SetDefault(true);
    btnOK->ModalResult = mrOk;
    btnOK->SetBounds(215, 10, 75, 25);
    btnOK->SetAnchors({akTop, akRight});
    btnCancel = new TButton(this);
    btnCancel->SetParent(this);
    btnCancel->SetCaption("Cancel");
    btnCancel->Cancel = true;
    btnCancel->ModalResult = mrCancel;
    btnCancel->SetBounds(215, 40, 75, 25);
    btnOK->OnClick = [this](TObject*) { btnOKClick(); };
  }
  void btnOKClick() { ++Clicks; }
  TEdit* edName;
  TEdit* edOther;
  TButton* btnOK;
  TButton* btnCancel;
  // Counts runs of the OK handler, so a test can tell that the click ran the program's code as
  // well as closing the form.
  int Clicks = 0;
};

}  // namespace

TEST(Components, OwnerDestroysOwnedAndParentDestroysChildren) {
  int destroyed = 0;
  struct TProbe : TComponent {
    // The counter is held by reference and declared outside the form's block, because it is read
    // after the probe is gone.
    TProbe(TComponent* o, int& c) : TComponent(o), Count(c) {}
    ~TProbe() override { ++Count; }
    int& Count;
  };
  {
    TForm f(nullptr);
    auto* p = new TProbe(&f, destroyed);
    p->SetName("Probe");
    // The name was set as "Probe", so this also fixes that the lookup ignores case.
    EXPECT_EQ(f.FindComponent("probe"), p);
    auto* panel = new TPanel(nullptr);  // no owner: the parent frees it
    panel->SetParent(&f);
    // This label can be destroyed from two sides, by its owner (the form) and by its parent (the
    // panel). Whichever goes first, the other must forget it, or leaving the block would free it
    // twice.
    auto* inner = new TLabel(&f);       // owned by the form, placed on the panel
    inner->SetParent(panel);
    EXPECT_EQ(panel->ControlCount(), 1);
    EXPECT_EQ(inner->GetParentForm(), &f);
  }
  EXPECT_EQ(destroyed, 1);
}

TEST(Controls, AlignAndAnchorsFollowTheParent) {
  TForm f(nullptr);
  f.SetClientSize(400, 300);
  auto* top = new TPanel(&f);
  top->SetParent(&f);
  // The height is given before the alignment: alTop takes the width from the parent but keeps the
  // control's own height.
  top->SetHeight(40);
  top->SetAlign(alTop);
  auto* bottom = new TPanel(&f);
  bottom->SetParent(&f);
  bottom->SetHeight(30);
  bottom->SetAlign(alBottom);
  auto* client = new TPanel(&f);
  client->SetParent(&f);
  client->SetAlign(alClient);
  auto* b = new TButton(&f);
  b->SetParent(client);
  // The right edge is at 375, which is 25 from the edge of a panel 400 wide. Anchored to the right
  // only, the button keeps its width and that distance, so at 500 its left is 500 - 25 - 75 = 400.
  b->SetBounds(300, 10, 75, 25);
  b->SetAnchors({akTop, akRight});
  auto* stretch = new TEdit(&f);
  stretch->SetParent(client);
  stretch->SetBounds(10, 10, 280, 21);
  // Anchored on both sides, the edit keeps its margins of 10 and 110, so at a width of 500 it
  // becomes 500 - 10 - 110 = 380 wide.
  stretch->SetAnchors({akLeft, akTop, akRight});

  EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 40));
  EXPECT_EQ(bottom->BoundsRect(), Rect(0, 270, 400, 300));
  EXPECT_EQ(client->BoundsRect(), Rect(0, 40, 400, 270));
  f.SetClientSize(500, 300);
  t::Settle();
  EXPECT_EQ(client->Width(), 500);
  EXPECT_EQ(b->Left(), 400);
  EXPECT_EQ(stretch->Width(), 380);
}

// A hidden aligned control takes no room, but keeps the size of the place it
// shows in: a handler of its parent's parent that sizes the control's
// children by it while it is hidden sizes them for where they will show.
TEST(Controls, AHiddenAlignedControlFollowsItsParentsSize) {
  TForm f(nullptr);
  f.SetClientSize(400, 300);
  auto* outer = new TPanel(&f);
  outer->SetParent(&f);
  outer->SetAlign(alClient);
  auto* strip = new TPanel(&f);
  strip->SetParent(outer);
  strip->SetHeight(48);
  strip->SetAlign(alTop);
  auto* rest = new TPanel(&f);
  rest->SetParent(outer);
  rest->SetAlign(alClient);
  auto* side = new TPanel(&f);
  side->SetParent(outer);
  side->SetWidth(50);
  side->SetAlign(alLeft);
  auto* group = new TGroupBox(&f);
  group->SetParent(strip);
  group->SetAlign(alClient);
  auto* edit = new TEdit(&f);
  edit->SetParent(group);
  edit->SetBounds(4, 18, 100, 21);
  // The handler sits on the grandparent and reads the group's width at the moment outer is
  // resized, even if the group is hidden then. With the edit's left at 4, the edit ends 8 pixels
  // short of the group: at 400 it is 388 wide and ends at 392.
  outer->OnResize = [&](TObject*) { edit->SetWidth(group->Width() - 12); };
  f.Show();
  t::Settle();
  ASSERT_EQ(group->Width(), 400);
  ASSERT_EQ(edit->Width(), 388);

  struct TCase {
    int Width;
    // True hides the group before the form is resized; false resizes with the group showing, as
    // the ordinary case to compare with.
    bool HiddenBefore;
  };
  for (const TCase c : {TCase{300, true}, TCase{520, true}, TCase{260, false}}) {
    SCOPED_TRACE(c.Width);
    if (c.HiddenBefore) group->SetVisible(false);
    // The left panel is hidden in all three cases, so that its height must follow the form while
    // it takes no room from the client panel.
    side->SetVisible(false);
    f.SetClientSize(c.Width, 300);
    t::Settle();
    EXPECT_EQ(group->Width(), c.Width) << "a hidden control keeps a stale width";
    // The strip keeps its 48 pixels at the top, so the left panel's place is 252 high.
    EXPECT_EQ(side->Height(), 300 - 48) << "the hidden left panel keeps a stale height";
    EXPECT_EQ(rest->BoundsRect(), Rect(0, 48, c.Width, 300)) << "a hidden control took room";
    // Showing the controls again does not change the size of outer, so its handler has no reason
    // to run once more. An edit sized from a stale group width would therefore stay wrong, which
    // the check of its right edge below would catch.
    group->SetVisible(true);
    side->SetVisible(true);
    t::Settle();
    EXPECT_EQ(group->Width(), c.Width);
    EXPECT_EQ(edit->Left() + edit->Width(), c.Width - 8) << "the edit runs past its group box";
    // Back in view, the left panel takes its 50 columns and the client panel starts after them.
    EXPECT_EQ(rest->BoundsRect(), Rect(50, 48, c.Width, 300));
  }
}

TEST(Forms, ModalResultFromTheScriptedClick) {
  TScriptedResponder r;
  TSampleForm f(nullptr);
  // The script runs inside ShowModal, once the form is up. The cast holds because the one form
  // this test shows modally is a TSampleForm.
  r.OnModalForm([](TCustomForm& form) {
    auto& s = static_cast<TSampleForm&>(form);
    t::TypeText(*s.edName, "Name 1");
    t::MouseClick(*s.btnOK);
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(f.Clicks, 1);
  EXPECT_EQ(f.edName->Text(), "Name 1");
  // Typed text marks the edit as modified, since it arrives as key events.
  EXPECT_TRUE(f.edName->Modified);
  // ShowModal hides the form but does not destroy it, so its fields can still be read here.
  EXPECT_FALSE(f.Visible());
  ASSERT_EQ(r.ModalCaptions.size(), 1u);
  EXPECT_EQ(r.ModalCaptions[0], "Sample");
}

TEST(Forms, EnterClicksTheDefaultButtonAndEscapeTheCancelButton) {
  TScriptedResponder r;
  TSampleForm f(nullptr);
  // The key goes to the edit, not to a button, so the form itself has to pass Enter on to the
  // default button and Escape to the cancel button. Using the same form for both rounds also shows
  // that the first result does not linger.
  r.OnModalForm([](TCustomForm& form) { t::PressKey(*static_cast<TSampleForm&>(form).edName, VK_RETURN); });
  EXPECT_EQ(f.ShowModal(), mrOk);
  r.OnModalForm([](TCustomForm& form) { t::PressKey(*static_cast<TSampleForm&>(form).edName, VK_ESCAPE); });
  EXPECT_EQ(f.ShowModal(), mrCancel);
}

TEST(Forms, CloseQueryCanRefuseAndCloseActionDecides) {
  TScriptedResponder r;
  TSampleForm f(nullptr);
  int asked = 0;
  // The first query makes asked 1 and refuses; the second makes it 2 and allows the close.
  f.OnCloseQuery = [&](TObject*, bool& CanClose) { CanClose = ++asked > 1; };
  bool stillShown = false;
  r.OnModalForm([&](TCustomForm& form) {
    form.SetModalResult(mrOk);  // refused by the first query
    // The second attempt waits on a timer, so the modal loop can deal with the refusal first and
    // the form's visibility can be read in between. The form is still there when the timer fires,
    // because ShowModal does not return before a result is accepted.
    QTimer::singleShot(10, [&] {
      stillShown = form.Visible();
      form.SetModalResult(mrOk);
    });
  });
  EXPECT_EQ(f.ShowModal(), mrOk);
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(stillShown);

  // Starts at a value other than the expected one, so the check below also proves that the handler
  // ran. It leaves the action as proposed, and the form hides. The close query passes because
  // asked is already 2.
  TCloseAction seen = caNone;
  f.OnClose = [&](TObject*, TCloseAction& a) { seen = a; };
  f.Show();
  f.Close();
  EXPECT_EQ(seen, caHide);
  EXPECT_FALSE(f.Visible());
}

TEST(Forms, UnansweredModalFormIsCancelled) {
  TScriptedResponder r;
  TSampleForm f(nullptr);
  // No script is given, so the responder cancels the form and counts it; otherwise this call would
  // wait forever.
  EXPECT_EQ(f.ShowModal(), mrCancel);
  EXPECT_EQ(r.UnansweredForms, 1);
}

TEST(Controls, EnterAndExitFollowTheFocusThroughContainers) {
  TForm f(nullptr);
  f.SetClientSize(300, 200);
  auto* box = new TGroupBox(&f);
  box->SetParent(&f);
  box->SetBounds(10, 10, 200, 80);
  auto* inner = new TEdit(&f);
  inner->SetParent(box);
  inner->SetBounds(10, 20, 100, 21);
  auto* outer = new TEdit(&f);
  outer->SetParent(&f);
  outer->SetBounds(10, 120, 100, 21);
  std::vector<std::string> log;
  box->OnEnter = [&](TObject*) { log.push_back("box enter"); };
  box->OnExit = [&](TObject*) { log.push_back("box exit"); };
  inner->OnEnter = [&](TObject*) { log.push_back("inner enter"); };
  inner->OnExit = [&](TObject*) { log.push_back("inner exit"); };
  outer->OnEnter = [&](TObject*) { log.push_back("outer enter"); };
  f.Show();
  t::FocusControl(*outer);
  // Drops what showing the form and the first focus logged, so the list holds just the two moves
  // that follow.
  log.clear();
  t::FocusControl(*inner);
  t::FocusControl(*outer);
  // Entering goes from the container to the control inside, leaving goes the other way round. The
  // outer edit has no exit handler, so leaving it logs nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"box enter", "inner enter", "inner exit", "box exit", "outer enter"}));
}

TEST(Controls, KeyPreviewAndKeyHandlersCanSwallowKeys) {
  TSampleForm f(nullptr);
  f.KeyPreview = true;
  std::string seen;
  f.OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
    seen += "form ";
    // The key is passed by reference, and zero means it is used up: with KeyPreview the form sees
    // it before the edit, which then gets neither the event nor the character.
    if (Key == 'X') Key = 0;
  };
  f.edName->OnKeyDown = [&](TObject*, uint16_t&, TShiftState) { seen += "edit "; };
  f.edName->OnKeyPress = [&](TObject*, char32_t& Ch) {
    // Zeroing the character drops it after the key-down handlers have run, so typing "abc" leaves
    // "ac".
    if (Ch == U'b') Ch = 0;
  };
  f.Show();
  t::TypeText(*f.edName, "abc");
  EXPECT_EQ(f.edName->Text(), "ac");
  seen.clear();
  t::PressKey(*f.edName, 'X');
  EXPECT_EQ(seen, "form ");
  EXPECT_EQ(f.edName->Text(), "ac");
}

// The numeric pad's plus and minus reach the handlers as the virtual keys
// 107 and 109 (the views zoom with them); the main row's minus stays 189.
TEST(Controls, NumericPadPlusAndMinusAreKeysOfTheirOwn) {
  TSampleForm f(nullptr);
  std::vector<int> keys;
  f.edName->OnKeyDown = [&](TObject*, uint16_t& Key, TShiftState) {
    keys.push_back(Key);
    // Uses the key up, so the edit does not act on it as well.
    Key = 0;
  };
  f.Show();
  t::FocusControl(*f.edName);
  ASSERT_NE(QApplication::focusWidget(), nullptr);
  // The events are sent through QTest directly because the keypad modifier is what tells the keys
  // apart: Qt::Key_Minus arrives as 109 with it and as 189 without.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Plus, Qt::KeypadModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus, Qt::KeypadModifier);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Minus);
  EXPECT_EQ(keys, (std::vector<int>{107, 109, 189}));
}

TEST(Controls, ListsFollowTheirItems) {
  TForm f(nullptr);
  auto* combo = new TComboBox(&f);
  combo->SetParent(&f);
  combo->SetStyle(csDropDownList);
  combo->Items().Add("one");
  combo->Items().Add("two");
  combo->SetItemIndex(1);
  EXPECT_EQ(combo->Text(), "two");
  int changes = 0;
  combo->OnChange = [&](TObject*) { ++changes; };
  combo->SetItemIndex(0);
  EXPECT_EQ(changes, 0);  // changes by code are no user changes
  // Stands for a choice made by the user, which does fire OnChange, unlike setting the index from
  // code.
  combo->SelectByUser(1);
  EXPECT_EQ(changes, 1);

  auto* list = new TCheckListBox(&f);
  list->SetParent(&f);
  TStringList l{"a", "b", "c"};
  list->Items().Assign(l);
  list->SetChecked(2, true);
  EXPECT_EQ(list->Items().Count(), 3);
  EXPECT_TRUE(list->Checked(2));
  EXPECT_FALSE(list->Checked(0));
  // Deleting "a" moves "c" from index 2 to index 1, and its check mark has to move with it.
  list->Items().Delete(0);
  EXPECT_TRUE(list->Checked(1));

  auto* memo = new TMemo(&f);
  memo->SetParent(&f);
  memo->Lines().Add("first");
  memo->Lines().Add("second");
  // The text ends each line with a carriage return and line feed, the last line included.
  EXPECT_EQ(memo->Text(), "first\r\nsecond\r\n");

  auto* group = new TRadioGroup(&f);
  group->SetParent(&f);
  group->Items().Add("x");
  group->Items().Add("y");
  int clicks = 0;
  group->OnClick = [&](TObject*) { ++clicks; };
  f.Show();
  // The click lands on one radio button, but it is the group that changes its index and reports a
  // single OnClick.
  t::MouseClick(*group->Buttons(1));
  EXPECT_EQ(group->ItemIndex(), 1);
  EXPECT_EQ(clicks, 1);
}

TEST(Controls, CheckBoxClickTogglesAndSettingFiresOnClick) {
  TForm f(nullptr);
  auto* cb = new TCheckBox(&f);
  cb->SetParent(&f);
  int clicks = 0;
  cb->OnClick = [&](TObject*) { ++clicks; };
  // Setting the state from code fires OnClick when the state really changes, unlike the combo
  // box's OnChange; setting the same value again is silent.
  cb->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  cb->SetChecked(true);
  EXPECT_EQ(clicks, 1);
  f.Show();
  t::MouseClick(*cb);
  EXPECT_FALSE(cb->Checked());
  EXPECT_EQ(clicks, 2);
}

TEST(Menus, ActionsDriveTheirMenuItems) {
  TForm f(nullptr);
  auto* actions = new TActionList(&f);
  int runs = 0;
  TAction* save = actions->AddAction("Save", [&](TObject*) { ++runs; });
  save->ShortCut = TextToShortCut("Ctrl+S");
  auto* menu = new TMainMenu(&f);
  TMenuItem* file = menu->Items()->AddItem("File");
  TMenuItem* item = file->AddItem("");
  item->SetAction(save);
  f.SetMenu(menu);
  // The action's caption is not copied into the item: its own caption stays empty although the
  // action is "Save".
  EXPECT_EQ(item->Caption(), "");
  item->Click();
  EXPECT_EQ(runs, 1);
  // Disabling the action is enough to make a click on the item do nothing; the item itself is not
  // touched.
  save->SetEnabled(false);
  item->Click();
  EXPECT_EQ(runs, 1);
  save->SetEnabled(true);
  // IsShortCut does more than test the key: on a match it runs the action, which takes runs from 1
  // to 2. The same key without Ctrl must neither match nor run anything.
  EXPECT_TRUE(menu->IsShortCut('S', {ssCtrl}));
  EXPECT_EQ(runs, 2);
  EXPECT_FALSE(menu->IsShortCut('S', {}));
  delete save;  // the item forgets the action
  EXPECT_EQ(item->Action(), nullptr);
}

TEST(Application, ServicesReachTheLogicLayers) {
  int ticks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(5);
  timer.OnTimer = [&](TObject*) { ++ticks; };
  uint64_t before = Application().ProcessMessagesCount();
  // Pumps messages until the first tick. Fifty rounds with sleeps of 2 ms give the 5 ms timer at
  // least 100 ms, and a timer that does not work ends in a failed check instead of an endless
  // loop.
  for (int i = 0; i < 50 && ticks == 0; ++i) {
    platform::ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_GT(ticks, 0);
  EXPECT_GT(Application().ProcessMessagesCount(), before);
  // Set through the platform layer and read back both there and from the screen object, so the two
  // must share one cursor.
  platform::SetScreenCursor(crHourGlass);
  EXPECT_EQ(Screen().Cursor(), crHourGlass);
  EXPECT_EQ(platform::ScreenCursor(), crHourGlass);
  platform::SetScreenCursor(crDefault);
  EXPECT_EQ(Screen().Cursor(), crDefault);
}

TEST(Graphics, CanvasBitmapAndFiles) {
  TBitmap b(40, 30);
  b.Canvas().Brush.Color = clRed;
  b.Canvas().FillRect(Rect(0, 0, 40, 30));
  b.Canvas().Pen.Color = clBlue;
  b.Canvas().Brush.Color = clLime;
  // The right and bottom edges are exclusive: the outline runs over 10 and 19, the brush fills 11
  // to 18, and pixel 20 keeps the red background.
  b.Canvas().Rectangle(10, 10, 20, 20);
  EXPECT_EQ(b.Canvas().Pixel(0, 0), clRed);
  EXPECT_EQ(b.Canvas().Pixel(10, 10), clBlue);
  EXPECT_EQ(b.Canvas().Pixel(19, 19), clBlue);
  EXPECT_EQ(b.Canvas().Pixel(15, 15), clLime);
  EXPECT_EQ(b.Canvas().Pixel(20, 20), clRed);
  std::string path = t::ShotsDirectory() + "/canvas.bmp";
  ASSERT_TRUE(b.SaveToFile(path));
  TBitmap c;
  ASSERT_TRUE(c.LoadFromFile(path));
  EXPECT_EQ(c.Width(), 40);
  EXPECT_EQ(c.Height(), 30);
  EXPECT_EQ(c.Canvas().Pixel(15, 15), clLime);
  // A folder that does not exist makes the save return false rather than throw.
  EXPECT_FALSE(b.SaveToFile("/nonexistent-folder/x.bmp"));
}

TEST(Clipboard, TextAndPictures) {
  // Cyrillic letters make sure that text outside ASCII survives the way to the clipboard and back.
  Clipboard().SetAsText("Привет 1.5");
  EXPECT_EQ(Clipboard().AsText(), "Привет 1.5");
  TBitmap b(5, 4);
  b.Canvas().Brush.Color = clYellow;
  b.Canvas().FillRect(Rect(0, 0, 5, 4));
  Clipboard().Assign(b);
  TBitmap out;
  ASSERT_TRUE(Clipboard().GetBitmap(out));
  EXPECT_EQ(out.Width(), 5);
  EXPECT_EQ(out.Canvas().Pixel(2, 2), clYellow);
}

TEST(Dialogs, MessageWindowsAnswerWithTheClickedButton) {
  TScriptedResponder r;
  // Makes the responder open the real message window, so the script has a TMessageForm to look at
  // and click.
  r.ShowMessageWindows = true;
  r.OnModalForm([](TCustomForm& f) {
    auto& m = static_cast<TMessageForm&>(f);
    EXPECT_EQ(m.DefaultBtn, m.ButtonOf(platform::mbYes));
    EXPECT_EQ(m.CancelBtn, m.ButtonOf(platform::mbNo));
    t::MouseClick(*m.ButtonOf(platform::mbNo));
  });
  platform::TMessageRequest q;
  q.Text = "Save the model?";
  q.Type = platform::mtConfirmation;
  q.Buttons = {platform::mbYes, platform::mbNo};
  // The call returns after the script's click on No, and its result comes from that button.
  EXPECT_EQ(platform::ShowMessageRequest(q).ModalResult, mrNo);

  // Yes and Abort: Yes is the default, no button cancels.
  auto m = CreateMessageDialog("x", platform::mtWarning, {platform::mbYes, platform::mbAbort});
  EXPECT_EQ(m->DefaultBtn, m->ButtonOf(platform::mbYes));
  EXPECT_EQ(m->CancelBtn, nullptr);
  EXPECT_EQ(m->Caption(), "Предупреждение");
  ASSERT_EQ(m->Buttons.size(), 2u);
  // The buttons stand from left to right in the order in which they were asked for.
  EXPECT_LT(m->Buttons[0]->Left(), m->Buttons[1]->Left());
  EXPECT_EQ(m->ButtonOf(platform::mbAbort)->ModalResult, mrAbort);
}

TEST(Dialogs, CaptionsAndButtonsInTheInterfaceLanguage) {
  struct Case {
    platform::TMsgDlgBtn Button;
    const char* Russian;
    const char* English;
  } cases[] = {
      {platform::mbYes, "&Да", "&Yes"},           {platform::mbNo, "&Нет", "&No"},
      {platform::mbOK, "OK", "OK"},               {platform::mbCancel, "Отмена", "Cancel"},
      {platform::mbAbort, "&Прервать", "&Abort"}, {platform::mbRetry, "&Повторить", "&Retry"},
      {platform::mbIgnore, "&Пропустить", "&Ignore"}, {platform::mbAll, "&Все", "&All"},
      {platform::mbNoToAll, "Н&ет для всех", "N&o to All"}, {platform::mbYesToAll, "Д&а для всех", "Yes to &All"},
      {platform::mbHelp, "&Справка", "&Help"},   {platform::mbClose, "&Закрыть", "&Close"},
  };
  bool russian = true;
  // The hook reads the local variable by reference, so changing it switches the language without
  // setting the hook again. For the same reason the hook has to be removed before the variable
  // goes out of scope.
  platform::SetRussianInterfaceHook([&] { return russian; });
  for (bool r : {false, true}) {
    russian = r;
    for (const Case& c : cases) EXPECT_EQ(ButtonCaption(c.Button), r ? c.Russian : c.English);
    // One dialog speaks one language: its caption and every button.
    auto m = CreateMessageDialog("Save the model?", platform::mtConfirmation,
                                 {platform::mbYes, platform::mbNo, platform::mbCancel});
    EXPECT_EQ(m->Caption(), r ? "Подтверждение" : "Confirm");
    EXPECT_EQ(m->ButtonOf(platform::mbYes)->Caption(), r ? "&Да" : "&Yes");
    EXPECT_EQ(m->ButtonOf(platform::mbNo)->Caption(), r ? "&Нет" : "&No");
    EXPECT_EQ(m->ButtonOf(platform::mbCancel)->Caption(), r ? "Отмена" : "Cancel");
    if (!r) t::RenderToPng(*m, "message_dialog_english");
  }
  platform::SetRussianInterfaceHook(nullptr);
}

TEST(Dialogs, MessageBoxStaysAboveTopmostWindows) {
  TScriptedResponder r;
  r.ShowMessageWindows = true;
  TForm top(nullptr);
  top.SetFormStyle(fsStayOnTop);
  top.Show();
  bool stepsBack = false, boxOnTop = false;
  r.OnModalForm([&](TCustomForm& f) {
    // Both styles are recorded inside the script because they hold just while the box is open: the
    // topmost form steps back to normal so that it cannot cover the box, and it gets its style
    // back afterwards.
    stepsBack = top.FormStyle() == fsNormal;
    boxOnTop = f.FormStyle() == fsStayOnTop;
    f.SetModalResult(mrOk);
  });
  platform::TMessageRequest q;
  q.Kind = platform::TDialogKind::MessageBox;
  q.Text = "Done";
  EXPECT_EQ(platform::ShowMessageRequest(q).ModalResult, mrOk);
  EXPECT_TRUE(stepsBack);
  EXPECT_TRUE(boxOnTop);
  EXPECT_EQ(top.FormStyle(), fsStayOnTop);
}

// A short message in a box with one button: the title bar shows the whole
// title (a window manager elides a title wider than its bar), the button
// stays in the middle.
TEST(Dialogs, AShortMessageLeavesRoomForItsWholeTitle) {
  struct TCase {
    const char* Caption;  // empty: the type's own caption
    platform::TMsgDlgType Type;
  } cases[] = {{"", platform::mtInformation}, {"", platform::mtConfirmation},
               {"Curve of 3 points in the table", platform::mtWarning}};
  // Fixes the language to English, so the types' own captions, and with them the measured widths,
  // do not depend on the interface language.
  platform::SetRussianInterfaceHook([] { return false; });
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    TScriptedResponder r;
    r.ShowMessageWindows = true;
    int title = 0, width = 0, buttonMiddle = 0;
    r.OnModalForm([&](TCustomForm& f) {
      auto& m = static_cast<TMessageForm&>(f);
      QFont bold = f.Widget()->font();
      bold.setBold(true);
      title = QFontMetrics(bold).horizontalAdvance(QString::fromStdString(f.Caption()));
      width = f.Width();
      buttonMiddle = m.Buttons.at(0)->Left() + m.Buttons.at(0)->Width() / 2;
      // Halving whole pixels rounds, and the tolerance of 2 allows for that.
      EXPECT_NEAR(buttonMiddle, f.ClientWidth() / 2, 2);
      f.SetModalResult(mrOk);
    });
    platform::TMessageRequest q;
    q.Text = "OK.";
    q.Caption = c.Caption;
    q.Type = c.Type;
    q.Buttons = {platform::mbOK};
    platform::ShowMessageRequest(q);
    // The title beside the bar's icon and three buttons of about its height.
    EXPECT_GE(width, title + 3 * 20 + 20);
  }
  platform::SetRussianInterfaceHook(nullptr);
}

TEST(Dialogs, HelpButtonOpensTheHelpContext) {
  int opened = 0;
  Application().OnHelp = [&](int Ctx, const std::string&) { opened = Ctx; };
  auto m = CreateMessageDialog("x", platform::mtInformation, {platform::mbOK, platform::mbHelp});
  m->HelpContext = 55;
  m->ButtonOf(platform::mbHelp)->Click();
  EXPECT_EQ(opened, 55);
  // Help opens its topic without setting a modal result, so the dialog would stay open for a real
  // answer.
  EXPECT_EQ(m->ModalResult(), mrNone);
  // The handler belongs to the application and refers to a local variable, so it must not outlive
  // the test.
  Application().OnHelp = nullptr;
}

TEST(Dialogs, FileDialogsGoThroughTheResponder) {
  TScriptedResponder r;
  TSaveDialog d(nullptr);
  d.Filter = "Models (*.zqd)|*.zqd";
  d.InitialDir = "/tmp";
  // An answer is queued before the dialog runs and is used up by one Execute; the second Execute
  // below finds the queue empty.
  r.AnswerFile("/tmp/a.zqd");
  ASSERT_TRUE(d.Execute());
  EXPECT_EQ(d.FileName, "/tmp/a.zqd");
  ASSERT_EQ(r.FileRequests.size(), 1u);
  EXPECT_EQ(r.FileRequests[0].Mode, platform::TFileDialogMode::Save);
  EXPECT_EQ(r.FileRequests[0].Filter, "Models (*.zqd)|*.zqd");
  EXPECT_FALSE(d.Execute());  // nothing queued: cancelled
  EXPECT_EQ(r.UnansweredFiles, 1);
  std::string dir = "/start";
  r.AnswerFile("/chosen");
  // The last argument works both ways: it brings the starting folder in and takes the chosen one
  // out.
  EXPECT_TRUE(SelectDirectory("Folder", "", dir));
  EXPECT_EQ(dir, "/chosen");
}

TEST(Testing, RendersAFormToPng) {
  TSampleForm f(nullptr);
  f.edName->SetText("Маятник");
  std::string path = t::RenderToPng(f, "platform_sample_form");
  ASSERT_FALSE(path.empty());
  QImage img(QString::fromStdString(path));
  // The picture includes a drawn frame: 2 columns more than the client width of 300 and 25 rows
  // more than its height of 120. An image that failed to load would have width 0 and fail here
  // too.
  EXPECT_EQ(img.width(), 302);
  EXPECT_EQ(img.height(), 120 + 25);
  auto m = CreateMessageDialog("Сохранить изменения в модели?", platform::mtConfirmation,
                               {platform::mbYes, platform::mbNo, platform::mbCancel});
  EXPECT_FALSE(t::RenderToPng(*m, "platform_message_dialog").empty());
}

namespace {
// A grid that keeps state of its own, as the program's grids do, and counts
// the calls that reach it once its destructor has started.
int gCallsAfterDestruction = 0;
class TStatefulGrid : public TStringGrid {
 public:
  explicit TStatefulGrid(TComponent* Owner) : TStringGrid(Owner), fState(new int(0)) {}
  ~TStatefulGrid() override {
    // The flag is set before the state is freed, so a call that comes in from then on is counted.
    fDestroying = true;
    delete fState;
  }
  bool SelectCell(int ACol, int ARow) override {
    if (fDestroying) ++gCallsAfterDestruction;
    return TStringGrid::SelectCell(ACol, ARow);
  }
  void SetEditText(int ACol, int ARow, const std::string& Value) override {
    if (fDestroying) ++gCallsAfterDestruction;
    TStringGrid::SetEditText(ACol, ARow, Value);
  }

 private:
  // Owned by the grid and freed in its destructor; it stands for data that a late call to the grid
  // would find gone.
  int* fState;
  bool fDestroying = false;
};
}  // namespace

TEST(Grids, SelectionModelAndDelegateEndWithTheGrid) {
  TForm form(nullptr);
  form.SetClientSize(300, 160);
  auto* grid = new TStatefulGrid(&form);
  grid->SetParent(&form);
  grid->SetBounds(5, 5, 290, 150);
  TGridOptions options = grid->Options();
  options.Include(goEditing);
  // Keeps the in-place editor open, so the grid is destroyed in the middle of an edit, with its
  // delegate and its selection model in use.
  options.Include(goAlwaysShowEditor);
  grid->SetOptions(options);
  form.Show();
  t::FocusControl(*grid);
  ASSERT_TRUE(grid->FocusCell(1, 1));
  grid->TypeIntoEditor("typed");
  ASSERT_TRUE(grid->EditorMode());
  // A QPointer turns null when its object is destroyed. Both are fetched before the delete, since
  // the grid cannot be asked for its table afterwards.
  QPointer<QAbstractItemDelegate> delegate = grid->Table()->itemDelegate();
  QPointer<QItemSelectionModel> selection = grid->Table()->selectionModel();
  gCallsAfterDestruction = 0;
  delete grid;
  // Lets events that were still queued at the delete run now, so that a late call into the grid
  // would be counted by the next check.
  t::Settle();
  EXPECT_EQ(gCallsAfterDestruction, 0);
  // Both belong to the grid's table and go with it: nothing is left that
  // could reach the destroyed grid later.
  EXPECT_TRUE(delegate.isNull());
  EXPECT_TRUE(selection.isNull());
}

namespace {
// Sends the desktop's drag of Urls over the form and drops it; returns
// whether the form took the drag.
bool DropUrls(TForm& Form, const QList<QUrl>& Urls) {
  // Lives to the end of the function, because both events refer to it by pointer.
  QMimeData data;
  data.setUrls(Urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.Widget(), &enter);
  // A target that refuses the drag is not sent a drop, as on a real desktop.
  if (!enter.isAccepted()) return false;
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(Form.Widget(), &drop);
  return true;
}
}  // namespace

TEST(Forms, DroppedFilesReachTheHandlerAsLocalPathsInDropOrder) {
  TForm form(nullptr);
  form.Show();
  // The web address in the middle has no local path and must be left out without disturbing the
  // order of the others; the space in the folder name must come back as a plain space.
  const QList<QUrl> urls = {QUrl::fromLocalFile("/tmp/b model/input.zqd"), QUrl("https://example.org/x"),
                            QUrl::fromLocalFile("/tmp/a.zuv")};
  EXPECT_FALSE(DropUrls(form, urls)) << "no handler: no drops";
  std::vector<std::string> seen;
  int calls = 0;
  form.SetOnDropFiles([&](TObject* Sender, const std::vector<std::string>& Paths) {
    EXPECT_EQ(Sender, &form);
    ++calls;
    seen = Paths;
  });
  EXPECT_TRUE(DropUrls(form, urls));
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(seen, (std::vector<std::string>{"/tmp/b model/input.zqd", "/tmp/a.zuv"}));
  // Taking the handler away turns dropping off again: the drag itself is refused and the count
  // stays at 1.
  form.SetOnDropFiles(nullptr);
  EXPECT_FALSE(DropUrls(form, urls));
  EXPECT_EQ(calls, 1);
}

TEST(Forms, MovingOrResizingOneSideKeepsTheOthers) {
  TForm form(nullptr);
  form.SetClientSize(300, 200);
  form.SetLeft(50);
  form.SetTop(40);
  EXPECT_EQ(form.Left(), 50);
  EXPECT_EQ(form.Top(), 40);
  EXPECT_EQ(form.ClientWidth(), 300);
  EXPECT_EQ(form.ClientHeight(), 200);
  // Width and Height set the outer size, frame included.
  form.SetWidth(400 + form.NonClientWidth());
  EXPECT_EQ(form.ClientWidth(), 400);
  EXPECT_EQ(form.ClientHeight(), 200);
  form.SetHeight(150 + form.NonClientHeight());
  EXPECT_EQ(form.ClientHeight(), 150);
  EXPECT_EQ(form.ClientWidth(), 400);
}

TEST(Splitter, ShownBesideItsTargetWithoutRecursion) {
  // The splitter sets its cursor from its events; showing it once crashed
  // through cursor events that set the cursor again.
  TForm f(nullptr);
  f.SetClientSize(300, 200);
  auto* left = new TPanel(&f);
  left->SetParent(&f);
  left->SetWidth(100);
  left->SetAlign(alLeft);
  auto* splitter = new TSplitter(&f);
  splitter->SetParent(&f);
  splitter->SetWidth(4);
  // Both controls are aligned to the left and the panel was placed first, so the splitter stands
  // against the panel's right edge and takes it as the target to resize.
  splitter->SetAlign(alLeft);
  f.Show();
  t::Settle();
  EXPECT_EQ(splitter->FindTarget(), left);
  EXPECT_EQ(splitter->Widget()->cursor().shape(), Qt::SplitHCursor);
}

// A control that takes the focus in a window that is not active gets it
// straight away: the window's first control (here a tree, first in the
// tab order) is not focused on the way, so the tree keeps no current item
// and tells no change.
TEST(Forms, FocusIntoAnInactiveWindowGoesStraightToTheControl) {
  TForm other(nullptr);
  other.SetClientSize(200, 100);
  TForm form(nullptr);
  form.SetClientSize(300, 200);
  auto* tree = new TTreeView(&form);
  tree->SetParent(&form);
  tree->SetBounds(0, 0, 150, 200);
  auto* edit = new TEdit(&form);
  edit->SetParent(&form);
  edit->SetBounds(160, 10, 120, 24);
  form.Show();
  other.Show();
  other.ActivateForFocus();
  t::Settle();
  // The test means nothing if the form is already active, so this is checked before going on.
  ASSERT_NE(QApplication::activeWindow(), form.Widget());
  tree->AddRoot("first");
  tree->AddRoot("second");
  int changes = 0;
  // The nodes and the handler are added after both windows have been shown, so whatever focus the
  // tree had before is not counted, just the changes caused by the SetFocus below.
  tree->OnChange = [&](TObject*, TTreeNode*) { ++changes; };
  // This single call has to activate the window as well as focus the edit. Had the tree taken the
  // focus on the way, it could have made "first" its current item and fired OnChange.
  edit->SetFocus();
  t::Settle();
  EXPECT_EQ(QApplication::activeWindow(), form.Widget());
  EXPECT_TRUE(edit->Focused());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(tree->Selected(), nullptr);
}
