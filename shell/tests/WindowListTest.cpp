// The window list: one row per registered window with its icon, rows that
// follow the registry, the ghosted look of disabled windows, clicks and
// Enter, and the main window's Alt+0.
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTreeWidget>

#include "platform/ui/testing/UiTesting.h"
#include "shell/main/MainForm.h"
#include "base/ui/WindowListForm.h"
#include "shell/tests/ShellTestSupport.h"

using namespace zq;
using namespace zq::shell;

namespace {

// A window with a one-colour icon of its own (or none).
struct TWindow {
  explicit TWindow(const std::string& Caption, ui::TColor IconColor = ui::clNone) : Form(nullptr) {
    Form.SetCaption(Caption);
    if (IconColor == ui::clNone) return;
    ui::TBitmap b(16, 16);
    b.Canvas().Brush.Color = IconColor;
    b.Canvas().FillRect({0, 0, 16, 16});
    Form.SetIcon(b);
  }
  ui::TForm Form;
};

uint32_t MiddlePixel(const ui::TImageList& List, int Index) { return List.Image(Index).pixel(8, 8) & 0xFFFFFF; }

void ClickRow(TWindowListForm& F, int Row) {
  QTreeWidget* t = F.ListView->Tree();
  QRect r = t->visualItemRect(F.ListView->Items(Row)->QtItem());
  QPoint p = t->viewport()->mapTo(t, r.center());
  ui::testing::MouseClick(*F.ListView, p.x(), p.y());
}

class WindowList : public zq::testing::ShellTest {};

TEST_F(WindowList, RowsFollowTheListWithTheirWindowsIcons) {
  TWindow red("Red", ui::clRed), none("No icon"), blue("Blue", ui::clBlue);
  TWindowListForm f(nullptr);
  std::vector<ui::TCustomForm*> list = {&red.Form, &none.Form, &blue.Form};
  f.SetWindowList(list);
  f.SetWindowList(list);
  ASSERT_EQ(f.ListView->ItemCount(), 3);
  ASSERT_EQ(f.ImageList->Count(), 3);
  EXPECT_EQ(f.ListView->Items(1)->Caption(), "No icon");
  EXPECT_EQ(f.ListView->Items(2)->Data, &blue.Form);
  EXPECT_EQ(MiddlePixel(*f.ImageList, 0), 0xFF0000u);  // ARGB red
  EXPECT_EQ(MiddlePixel(*f.ImageList, 1), f.ImageList1->Image(0).pixel(8, 8) & 0xFFFFFF) << "the default icon";
  EXPECT_EQ(MiddlePixel(*f.ImageList, 2), 0x0000FFu);
  // The first window goes: the others keep their own icons at their rows.
  list.erase(list.begin());
  f.SetWindowList(list);
  ASSERT_EQ(f.ListView->ItemCount(), 2);
  ASSERT_EQ(f.ImageList->Count(), 2);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(f.ListView->Items(i)->ImageIndex(), i);
  EXPECT_EQ(f.ListView->Items(0)->Caption(), "No icon");
  EXPECT_EQ(MiddlePixel(*f.ImageList, 1), 0x0000FFu);
  // Two windows gone at once, then one back.
  f.SetWindowList({&red.Form});
  ASSERT_EQ(f.ListView->ItemCount(), 1);
  EXPECT_EQ(f.ListView->Items(0)->Data, &red.Form);
  EXPECT_EQ(MiddlePixel(*f.ImageList, 0), 0xFF0000u);
  // Captions follow on request.
  red.Form.SetCaption("Red 2");
  f.RefreshCaptions();
  EXPECT_EQ(f.ListView->Items(0)->Caption(), "Red 2");
}

TEST_F(WindowList, TheActiveFormIsSelectedAndDisabledWindowsAreGhosted) {
  TWindow a("A"), b("B"), other("Not listed");
  TWindowListForm f(nullptr);
  f.SetWindowList({&a.Form, &b.Form});
  f.SetActiveForm(&b.Form);
  EXPECT_EQ(f.ListView->Selected(), f.ListView->Items(1));
  EXPECT_FALSE(f.ListView->Items(0)->Cut());
  a.Form.SetEnabled(false);
  f.SetActiveForm(&other.Form);
  EXPECT_EQ(f.ListView->Selected(), f.ListView->Items(1)) << "a window without a row leaves the selection";
  EXPECT_TRUE(f.ListView->Items(0)->Cut());
  EXPECT_FALSE(f.ListView->Items(1)->Cut());
  a.Form.SetEnabled(true);
  f.SetActiveForm(nullptr);
  EXPECT_FALSE(f.ListView->Items(0)->Cut());
}

TEST_F(WindowList, ClicksAndEnterBringOnlyEnabledWindowsForward) {
  TWindow enabled("Enabled"), disabled("Disabled");
  disabled.Form.SetEnabled(false);
  auto* f = new TWindowListForm(nullptr);
  bool forgotten = false;
  f->OnWindowDestroy = [&](TObject* Sender) {
    EXPECT_EQ(Sender, f);
    forgotten = true;
  };
  f->SetWindowList({&enabled.Form, &disabled.Form});
  f->Show();
  // A click on a hidden enabled window shows it and makes it the active one.
  ClickRow(*f, 0);
  EXPECT_TRUE(enabled.Form.Visible());
  EXPECT_EQ(QApplication::activeWindow(), enabled.Form.Widget());
  // A disabled window is shown but not brought forward.
  ClickRow(*f, 1);
  EXPECT_TRUE(disabled.Form.Visible());
  f->ActivateForFocus();
  ui::testing::Settle();
  ClickRow(*f, 1);
  EXPECT_NE(QApplication::activeWindow(), disabled.Form.Widget());
  // Enter on it does nothing either; Enter on the enabled one brings it.
  disabled.Form.Hide();
  f->ActivateForFocus();
  ui::testing::PressKey(*f->ListView, 13);
  EXPECT_FALSE(disabled.Form.Visible());
  EXPECT_NE(QApplication::activeWindow(), disabled.Form.Widget());
  f->ListView->Items(0)->SetSelected(true);
  ui::testing::PressKey(*f->ListView, 13);
  EXPECT_EQ(QApplication::activeWindow(), enabled.Form.Widget());
  // While the list closes a click does nothing.
  enabled.Form.Hide();
  f->Destroying = true;
  f->ListViewClick();
  EXPECT_FALSE(enabled.Form.Visible());
  delete f;
  EXPECT_TRUE(forgotten);
}

TEST_F(WindowList, AltZeroOpensTheListOnceWithTheRegisteredWindows) {
  TMainForm main(nullptr);
  TWindow editor("Model editor Lumen - PendulumModel"), text("Text editor");
  main.dmInputForm->OnAddWindow(&editor.Form);
  ui::testing::ShowAndActivate(main);
  ui::testing::PressKey(main, '0', {ui::ssAlt});
  ASSERT_NE(main.WindowListForm, nullptr);
  TWindowListForm* f = main.WindowListForm;
  EXPECT_TRUE(f->Visible());
  EXPECT_EQ(f->FormStyle(), ui::fsStayOnTop);
  EXPECT_EQ(f->ClientWidth(), 314);
  EXPECT_EQ(f->Top(), 0);
  int w = 0, h = 0;
  platform::GetScreenSize(w, h);
  EXPECT_EQ(f->Left(), w - f->ClientWidth() - f->NonClientWidth());
  ASSERT_EQ(f->ListView->ItemCount(), 1);
  // Windows registered later, renamed and gone reach the open list.
  main.dmInputForm->OnAddWindow(&text.Form);
  ASSERT_EQ(f->ListView->ItemCount(), 2);
  text.Form.SetCaption("Text editor - notes.txt");
  main.dmInputForm->OnRenameWindow(&text.Form);
  EXPECT_EQ(f->ListView->Items(1)->Caption(), "Text editor - notes.txt");
  ui::testing::RenderToPng(*f, "window_list");
  main.dmInputForm->OnDestroyWindow(&editor.Form);
  ASSERT_EQ(f->ListView->ItemCount(), 1);
  // A second Alt+0 opens no second list.
  main.miWindowListClick();
  EXPECT_EQ(main.WindowListForm, f);
  // Closing frees the list and the main window forgets it.
  f->Close();
  ui::testing::Settle();
  EXPECT_EQ(main.WindowListForm, nullptr);
  main.dmInputForm->OnDestroyWindow(&text.Form);
}

TEST_F(WindowList, AnOpenListGoesWithTheMainWindow) {
  auto main = std::make_unique<TMainForm>(nullptr);
  main->miWindowListClick();
  ASSERT_NE(main->WindowListForm, nullptr);
  QPointer<QWidget> list = main->WindowListForm->Widget();
  main.reset();
  EXPECT_TRUE(list.isNull());
}

}  // namespace
