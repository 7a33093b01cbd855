// Parts dragged as a person drags them, on an X server of the test's own
// with a window manager: two parts selected in a list with real clicks (the
// second with Ctrl) and pulled onto a target with the real pointer. The drag
// starts with the part under the pointer and the selection, so one part is
// offered twice; the target receives the two parts once each, and while the
// drag runs the pointer shows the module's copy cursor -23 with its hot spot
// at the arrow's tip wherever the target takes the parts. A list with
// nothing selected offers no drag.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDrag>
#include <QGuiApplication>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <functional>
#include <string>
#include <vector>

#include "base/LocalisedStrings.h"
#include "base/ui/BaseWindows.h"
#include "cmake/TestPaths.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/ui/DragDSPart.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Cursors.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Internal.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/RealDisplay.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::modules::drillstring;
namespace uit = zq::ui::testing;

namespace {

uit::TRealDisplay* gDisplay = nullptr;
std::string gWhy;

constexpr int kPatience = 30000;
bool Until(const std::function<bool()>& Test) { return uit::TRealDisplay::WaitFor(Test, kPatience); }

QPoint RowPoint(ui::TListView& View, int Row) {
  QTreeWidget* t = View.Tree();
  const QRect r = t->visualItemRect(View.Items(Row)->QtItem());
  return t->viewport()->mapToGlobal(QPoint(std::min(r.left() + 30, r.right()), r.center().y()));
}

// The window: a list of three parts and a target that takes drops of parts.
struct TDragWindow {
  TDragWindow() {
    Form = std::make_unique<ui::TForm>(nullptr);
    Form->SetCaption("Parts");
    Form->SetBounds(60, 60, 520, 300);
    List = new ui::TListView(Form.get());
    List->SetParent(Form.get());
    List->SetBounds(10, 10, 240, 240);
    List->AddColumn("Part", 200);
    List->SetMultiSelect(true);
    List->SetDragAutomatic(true);
    for (TDSPart* p : {&A, &B, &C}) List->AddItem(p->fCaption)->Data = p;
    // The parts of a drag: the one under the pointer, then the selection.
    List->OnStartDrag = [this](zq::TObject*, ui::TDragObject*& Object) {
      TDragDSPart* drag = DragDSPart();
      drag->Clear();
      drag->Sender = List;
      drag->SenderType = dstDSDatabase;
      if (ui::TListItem* focused = List->ItemFocused(); focused && focused->Selected())
        drag->AddPart(static_cast<TDSPart*>(focused->Data));
      for (int i = 0; i < List->ItemCount(); ++i)
        if (List->Items(i)->Selected()) drag->AddPart(static_cast<TDSPart*>(List->Items(i)->Data));
      ++Offers;
      Object = drag->PartCount() > 0 ? drag : nullptr;
    };
    Target = new ui::TListBox(Form.get());
    Target->SetParent(Form.get());
    Target->SetBounds(270, 10, 240, 240);
    Target->OnDragOver = [](zq::TObject*, zq::TObject* Source, int, int, bool& Accept) {
      Accept = AcceptsDSPartDrop(Source);
    };
    Target->OnDragDrop = [this](zq::TObject*, zq::TObject* Source, int, int) {
      auto* drag = dynamic_cast<TDragDSPart*>(Source);
      for (int i = 0; drag && i < drag->PartCount(); ++i) {
        Dropped.push_back(drag->GetPart(i));
        Target->Items().Add(drag->GetPart(i)->fCaption);
      }
    };
    Target->AcceptDrops(true);
    A.fCaption = "Drill collar 6 1/2\"";
    B.fCaption = "Stabiliser 8 1/2\"";
    C.fCaption = "Bit 8 1/2\"";
    for (int i = 0; i < 3; ++i) List->Items(i)->SetCaption(static_cast<TDSPart*>(List->Items(i)->Data)->fCaption);
  }
  TDSPart A, B, C;
  std::unique_ptr<ui::TForm> Form;
  ui::TListView* List = nullptr;
  ui::TListBox* Target = nullptr;
  std::vector<TDSPart*> Dropped;
  int Offers = 0;
};

// A drag with the real pointer from From to To, the button released there
// once the drag runs; Watch is called on each step while it runs.
void PointerDrag(QPoint From, QPoint To, const std::function<void()>& Watch) {
  int tick = 0;
  const auto dragging = [] {
    for (QWidget* x : QApplication::allWidgets())
      if (!x->findChildren<QDrag*>(Qt::FindDirectChildrenOnly).isEmpty()) return true;
    return false;
  };
  QTimer mover;
  mover.setInterval(50);
  bool done = false;
  QObject::connect(&mover, &QTimer::timeout, [&] {
    ++tick;
    const bool running = dragging();
    if (running) Watch();
    if (tick <= 12 || (!running && tick < 12 + kPatience / 50)) {
      const QPoint p = tick <= 12 ? From + (To - From) * tick / 12 : To + QPoint(tick % 2 ? 3 : -3, 0);
      gDisplay->XDoTool({"mousemove", std::to_string(p.x()), std::to_string(p.y())});
    } else {
      mover.stop();
      gDisplay->XDoTool({"mousemove", std::to_string(To.x()), std::to_string(To.y())});
      gDisplay->XDoTool({"mouseup", "1"});
      done = true;
    }
  });
  gDisplay->XDoTool({"mousemove", std::to_string(From.x()), std::to_string(From.y())});
  gDisplay->XDoTool({"mousedown", "1"});
  mover.start();
  Until([&] { return done && !dragging(); });
}

TEST(PartDragScreen, TwoPartsOneOfferedTwiceReachTheTargetUnderTheCopyCursor) {
  if (!gDisplay) GTEST_SKIP() << "no screen of the test's own: " << gWhy;
  InstallDrillStringWindows();
  ASSERT_NE(DragDSPart(), nullptr);
  EXPECT_EQ(ui::DragCursor(DragDSPart()), crDragDSCopy);
  TDragWindow w;
  w.Form->Show();
  ASSERT_TRUE(Until([&] { return w.Form->Widget()->isActiveWindow() && w.Form->Widget()->windowHandle()->isExposed(); }));
  uit::Settle();

  // The copy cursor's picture as registered: 32 x 32, hot spot (0, 0).
  const QCursor registered = ui::QtCursor(crDragDSCopy);
  const QImage picture = registered.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
  ASSERT_EQ(registered.hotSpot(), QPoint(0, 0));

  // A (Drill collar) clicked, then B (Stabiliser) with Ctrl: two selected.
  ASSERT_TRUE(gDisplay->Click(RowPoint(*w.List, 0)));
  ASSERT_TRUE(Until([&] { return w.List->Items(0)->Selected(); }));
  gDisplay->XDoTool({"keydown", "ctrl"});
  gDisplay->Click(RowPoint(*w.List, 1));
  gDisplay->XDoTool({"keyup", "ctrl"});
  ASSERT_TRUE(Until([&] { return w.List->Items(1)->Selected() && w.List->SelCount() == 2; }));

  // B pulled onto the target: B under the pointer, then A and B selected.
  // Over the list, which takes no parts, the screen's no-drop cursor shows;
  // over the target, the copy cursor.
  int seen = 0, shownCopy = 0;
  bool lastWasCopy = false;
  PointerDrag(RowPoint(*w.List, 1), uit::ScreenRect(*w.Target->Widget()).center(), [&] {
    const QCursor* c = QGuiApplication::overrideCursor();
    if (!c) return;
    ++seen;
    const QImage shown = c->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    // The picture sits with its hot spot in the middle of what is shown.
    lastWasCopy = shown.width() >= 2 * picture.width() &&
                  shown.copy(shown.width() / 2, shown.height() / 2, picture.width(), picture.height()) == picture;
    shownCopy += lastWasCopy ? 1 : 0;
  });
  ASSERT_TRUE(Until([&] { return !w.Dropped.empty(); })) << "nothing was dropped";
  EXPECT_EQ(w.Offers, 1);
  EXPECT_EQ(w.Dropped, (std::vector<TDSPart*>{&w.B, &w.A}));
  EXPECT_EQ(w.Target->Items().Count(), 2);
  EXPECT_GT(seen, 0) << "the drag showed no cursor of its own";
  EXPECT_GT(shownCopy, 0) << "the drag did not show cursor -23";
  EXPECT_TRUE(lastWasCopy) << "over the target the drag did not show cursor -23";
  uit::Settle();
  uit::SaveShot(gDisplay->Grab(), "drillstring_part_drag_screen");

  // Nothing selected: no drag is offered to the target, nothing more lands.
  w.List->Tree()->clearSelection();
  w.List->Tree()->setCurrentItem(nullptr);
  PointerDrag(RowPoint(*w.List, 2) + QPoint(0, 60), uit::ScreenRect(*w.Target->Widget()).center(), [] {});
  uit::Settle();
  EXPECT_EQ(w.Dropped.size(), 2u);
  UninstallDrillStringWindows();
  EXPECT_EQ(ui::DragCursor(nullptr), ui::crDefault);
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  static uit::TRealDisplay display;
  if (display.Start(gWhy)) gDisplay = &display;
  ui::InitWindowingLayer();
  base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc");
  base::InstallBaseWindows();
  return RUN_ALL_TESTS();
}
