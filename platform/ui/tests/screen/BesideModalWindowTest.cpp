// Windows opened while a modal window runs, used by a person on a screen:
// real clicks and keys (XTest) reach them, and the modal window still gives
// its result to its caller. Each test starts an X server of its own with a
// window manager.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "platform/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"
#include "platform/ui/tests/screen/ScreenOfTests.h"

using namespace zq::ui;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;

QPoint Centre(TControl& C) { return uit::ScreenRect(*C.Widget()).center(); }

// A window is ready for a person once the window manager shows it and has
// stopped moving it (it frames and places a new window in steps).
bool Mapped(TControl& C) {
  const bool shown =
      uit::TRealDisplay::WaitFor([&] { return C.Widget()->isVisible() && C.Widget()->window()->isActiveWindow(); }, 3000) ||
      C.Widget()->isVisible();
  QRect last = uit::ScreenRect(*C.Widget());
  int still = 0;
  uit::TRealDisplay::WaitFor(
      [&] {
        const QRect now = uit::ScreenRect(*C.Widget());
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 3;
      },
      3000);
  return shown;
}

struct TBeside {
  TForm Form{nullptr};
  TEdit* Edit;
  TButton* Button;
  int Clicks = 0;
  // Placed by the program, or else (Placed false) by the window manager.
  explicit TBeside(bool Placed = true) {
    Form.SetCaption("Beside the modal window");
    Form.SetClientSize(300, 120);
    if (Placed) {
      Form.SetLeft(700);
      Form.SetTop(400);
    }
    Edit = new TEdit(&Form);
    Edit->SetParent(&Form);
    Edit->SetBounds(10, 10, 200, 28);
    Button = new TButton(&Form);
    Button->SetParent(&Form);
    Button->SetBounds(10, 60, 120, 32);
    Button->SetCaption("Count");
    Button->OnClick = [this](zq::TObject*) { ++Clicks; };
  }
};

class BesideModalWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    gDisplay = uit::ScreenOfTests();
    if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << uit::WhyNoScreen();
    modal.SetCaption("Modal editor");
    modal.SetClientSize(500, 400);
    modal.SetLeft(100);
    modal.SetTop(100);
    ok = new TButton(&modal);
    ok->SetParent(&modal);
    ok->SetBounds(380, 350, 100, 32);
    ok->SetCaption("OK");
    ok->ModalResult = mrOk;
  }
  TForm modal{nullptr};
  TButton* ok = nullptr;
};

TEST_F(BesideModalWindow, TakesRealClicksAndKeysAndTheModalWindowStillAnswersItsCaller) {
  std::unique_ptr<TBeside> beside;
  bool clicked = false, typed = false, closedByClick = false;
  QTimer::singleShot(200, [&] {
    // What the editor does from its own loop: open a window beside it.
    beside = std::make_unique<TBeside>();
    beside->Form.Show();
    Mapped(beside->Form);
    gDisplay->Click(Centre(*beside->Button));
    clicked = uit::TRealDisplay::WaitFor([&] { return beside->Clicks == 1; }, 3000);
    gDisplay->Click(Centre(*beside->Edit));
    gDisplay->XDoTool({"type", "--delay", "30", "abc"});
    typed = uit::TRealDisplay::WaitFor([&] { return beside->Edit->Text() == "abc"; }, 3000);
    uit::SaveShot(gDisplay->Grab(), "beside_modal_window");
    // The modal window itself still takes its own clicks.
    gDisplay->Click(Centre(*ok));
    closedByClick = true;
  });
  const int result = modal.ShowModal();
  EXPECT_TRUE(clicked) << "the click did not reach the window beside the modal one";
  EXPECT_TRUE(typed) << "the keys did not reach the window beside the modal one: \"" << beside->Edit->Text() << "\"";
  EXPECT_TRUE(closedByClick);
  EXPECT_EQ(result, mrOk);
  EXPECT_FALSE(modal.Widget()->isVisible());
  // The window beside lives on after the modal one closed and still works.
  ASSERT_TRUE(beside->Form.Widget()->isVisible());
  gDisplay->Click(Centre(*beside->Button));
  EXPECT_TRUE(uit::TRealDisplay::WaitFor([&] { return beside->Clicks == 2; }, 3000));
}

TEST_F(BesideModalWindow, OutlivesTheModalWindowThatOwnedIt) {
  auto owner = std::make_unique<TForm>(nullptr);
  owner->SetCaption("Owner");
  std::unique_ptr<TBeside> beside;
  QTimer::singleShot(100, [&] {
    beside = std::make_unique<TBeside>();
    beside->Form.Show();
    owner->SetModalResult(mrCancel);
  });
  EXPECT_EQ(owner->ShowModal(), mrCancel);
  owner.reset();
  ASSERT_TRUE(beside);
  EXPECT_TRUE(beside->Form.Widget()->isWindow());
  EXPECT_TRUE(beside->Form.Widget()->isVisible());
  Mapped(beside->Form);
  // On a loaded machine the window manager may still be raising the window
  // when the first click comes; a person clicks again.
  bool counted = false;
  for (int attempt = 0; attempt < 3 && !counted; ++attempt) {
    gDisplay->Click(Centre(*beside->Button));
    counted = uit::TRealDisplay::WaitFor([&] { return beside->Clicks >= 1; }, 2000);
  }
  EXPECT_TRUE(counted) << "the window beside takes no click after its owner closed";
}

// A window that stays on top, opened beside the modal editor, steps back
// while a message box is up and comes back after it where the person put
// it, not where the window manager places a new window (it placed this one
// at its first showing).
TEST_F(BesideModalWindow, ATopmostWindowStaysWhereThePersonPutItWhileAMessageBoxComesAndGoes) {
  std::unique_ptr<TBeside> top;
  QRect moved, after;
  bool answered = false, stillOnTop = false;
  QTimer::singleShot(200, [&] {
    top = std::make_unique<TBeside>(false);
    top->Form.SetFormStyle(fsStayOnTop);
    top->Form.Show();
    Mapped(top->Form);
    const QRect shown = uit::ScreenRect(*top->Form.Widget());
    const std::string id = std::to_string(top->Form.Widget()->winId());
    gDisplay->XDoTool({"windowmove", "--sync", id, "230", "170"});
    uit::TRealDisplay::WaitFor([&] { return uit::ScreenRect(*top->Form.Widget()) != shown; });
    uit::Settle();
    moved = uit::ScreenRect(*top->Form.Widget());
    QTimer::singleShot(300, [&] {
      QWidget* box = nullptr;
      uit::TRealDisplay::WaitFor([&] { return (box = QApplication::activeModalWidget()) && box != modal.Widget(); }, 3000);
      if (!box) return;
      uit::Settle();
      uit::SaveShot(gDisplay->Grab(), "topmost_window_message_box");
      if (auto* button = box->findChild<QPushButton*>()) answered = gDisplay->Click(uit::ScreenRect(*button).center());
    });
    zq::platform::TMessageRequest q;
    q.Kind = zq::platform::TDialogKind::MessageBox;
    q.Text = "Done";
    zq::platform::ShowMessageRequest(q);
    uit::TRealDisplay::WaitFor([] { return false; }, 500);
    after = uit::ScreenRect(*top->Form.Widget());
    stillOnTop = top->Form.FormStyle() == fsStayOnTop && top->Form.Widget()->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
    gDisplay->Click(Centre(*top->Button));
    uit::TRealDisplay::WaitFor([&] { return top->Clicks == 1; }, 3000);
    modal.SetModalResult(mrOk);
  });
  EXPECT_EQ(modal.ShowModal(), mrOk);
  EXPECT_TRUE(answered) << "the message box was not answered";
  EXPECT_TRUE(stillOnTop);
  EXPECT_FALSE(moved.isEmpty());
  EXPECT_EQ(after, moved) << "the window did not stay where the person put it";
  ASSERT_TRUE(top);
  EXPECT_EQ(top->Clicks, 1);
}

}  // namespace
