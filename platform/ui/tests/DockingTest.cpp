// Docking by the mouse: a dockable tool form dragged by its title strip out
// of its dock site floats where it is released, and dragged back over the
// site docks again; the site's events see the drag. Also the size rule that
// every resize of a control passes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

class MouseDocking : public ::testing::Test {
 protected:
  void SetUp() override {
    Host = std::make_unique<TForm>(nullptr);
    Host->SetCaption("Host");
    Host->SetBounds(100, 80, 640, 420);
    Site = new TPanel(Host.get());
    Site->SetParent(Host.get());
    Site->SetAlign(alLeft);
    Site->SetWidth(160);
    Site->SetDockSite(true);
    Site->OnGetSiteInfo = [this](TObject*, TControl* Client, TRect& R, TPoint, bool& CanDock) {
      CanDock = Client == Tool.get();
      // The left 60 pixels of the site react.
      const TPoint o = Site->ClientToScreen({0, 0});
      R = {o.X, o.Y, o.X + 60, o.Y + Site->Height()};
    };
    Site->OnDockOver = [this](TObject*, TDragDockObject& Source, int, int, bool& Accept) {
      Accept = AcceptDrop;
      const TPoint o = Site->ClientToScreen({0, 0});
      Source.DockRect = {o.X, o.Y, o.X + 150, o.Y + 300};
      Events.push_back("over");
    };
    Site->OnDockDrop = [this](TObject*, TDragDockObject& Source, int, int) {
      Events.push_back(Source.Control == Tool.get() ? "drop" : "drop?");
    };
    Site->OnUnDock = [this](TObject*, TControl*, TWinControl* NewTarget, bool& Allow) {
      Events.push_back(NewTarget ? "undock to site" : "undock");
      Allow = true;
    };
    Tool = std::make_unique<TForm>(nullptr);
    Tool->SetCaption("Tool");
    Tool->SetBorderStyle(bsSizeToolWin);
    Tool->SetClientSize(150, 260);
    Tool->DragKind = dkDock;
    Tool->OnStartDock = [this](TObject*) { Events.push_back("start"); };
    Tool->OnEndDock = [this](TObject*, TObject* Target, int, int) {
      Events.push_back(Target == Site ? "end docked" : "end floating");
    };
    Tool->ManualDock(Site, alClient);
    Tool->SetVisible(true);
    t::ShowAndActivate(*Host);
  }
  void TearDown() override {
    Tool.reset();
    Host.reset();
  }
  TPoint Outside() const { return Host->ClientToScreen({400, 150}); }
  TPoint OverSite() const { return Site->ClientToScreen({20, 120}); }

  std::unique_ptr<TForm> Host, Tool;
  TPanel* Site = nullptr;
  bool AcceptDrop = true;
  std::vector<std::string> Events;
};

TEST_F(MouseDocking, DraggedOutByItsTitleTheFormFloatsWhereItIsReleasedAndDocksWhenDraggedBack) {
  ASSERT_EQ(Tool->HostDockSite(), Site);
  QWidget* title = Tool->DockCaptionWidget();
  ASSERT_NE(title, nullptr) << "a docked dockable form shows its title strip";
  EXPECT_TRUE(title->isVisible());
  EXPECT_EQ(Tool->ClientHeight(), Site->Height() - TCustomForm::DockCaptionHeight) << "the strip sits above the client";

  // Out: the outline follows the form's place while the button is held;
  // nothing changes before the release.
  // TTitleDrag presses 12 pixels from the strip's left end, in its middle.
  const TPoint grab{12, TCustomForm::DockCaptionHeight / 2};
  {
    t::TTitleDrag drag(*Tool);
    drag.MoveTo({OverSite().X + 5, OverSite().Y});
    drag.MoveTo({Outside().X - 100, Outside().Y});
    drag.MoveTo(Outside());
    const TDockDragState state = CurrentDockDrag();
    EXPECT_EQ(state.Form, Tool.get());
    EXPECT_EQ(state.Target, nullptr);
    EXPECT_EQ(state.Outline.Left, Outside().X - grab.X);
    EXPECT_EQ(state.Outline.Top, Outside().Y - grab.Y);
    EXPECT_EQ(Tool->HostDockSite(), Site) << "still docked while the button is held";
    Events.clear();
    drag.ReleaseAt(Outside());
  }
  EXPECT_EQ(CurrentDockDrag().Form, nullptr);
  EXPECT_TRUE(Tool->Floating());
  EXPECT_TRUE(Tool->Visible());
  EXPECT_EQ(Tool->Left(), Outside().X - grab.X) << "the form's top-left keeps its distance to the mouse";
  EXPECT_EQ(Tool->Top(), Outside().Y - grab.Y);
  EXPECT_EQ(Tool->ClientWidth(), 150) << "it floats with its size from before it docked";
  EXPECT_EQ(Tool->ClientHeight(), 260);
  EXPECT_EQ(Site->DockClientCount(), 0);
  EXPECT_EQ(Events, (std::vector<std::string>{"start", "undock", "end floating"}));
  // Floating, the tool window has no frame of the system's: its own title
  // strip is what a person drags.
  EXPECT_EQ(Tool->DockCaptionWidget(), title);
  EXPECT_EQ(Tool->NonClientHeight(), 0);
  t::RenderToPng(*Tool, "tool_window_floating_with_its_title_strip");

  // Back: over the site's reacting strip the outline is the site's dock
  // rectangle; the release docks the form.
  Events.clear();
  {
    t::TTitleDrag drag(*Tool);
    drag.MoveTo({Outside().X - 50, Outside().Y});
    drag.MoveTo(OverSite());
    const TDockDragState state = CurrentDockDrag();
    EXPECT_EQ(state.Target, Site);
    const TPoint o = Site->ClientToScreen({0, 0});
    EXPECT_EQ(state.Outline, (TRect{o.X, o.Y, o.X + 150, o.Y + 300}));
    drag.ReleaseAt(OverSite());
  }
  EXPECT_EQ(Tool->HostDockSite(), Site);
  EXPECT_EQ(Site->DockClientCount(), 1);
  ASSERT_FALSE(Events.empty());
  EXPECT_EQ(Events.front(), "over") << "the site was asked while the form moved";
  EXPECT_EQ(std::vector<std::string>(Events.end() - 4, Events.end()),
            (std::vector<std::string>{"start", "over", "drop", "end docked"}));
}

TEST_F(MouseDocking, ARefusingSiteAShortPressAndTheCloseButton) {
  // Released over a site that refuses: the form floats there.
  AcceptDrop = false;
  t::TTitleDrag::Drag(*Tool, OverSite());
  EXPECT_TRUE(Tool->Floating());
  t::TTitleDrag::Drag(*Tool, OverSite());
  EXPECT_TRUE(Tool->Floating());
  AcceptDrop = true;
  {
    t::TTitleDrag drag(*Tool);
    drag.MoveTo(Outside());
    drag.MoveTo(OverSite());
    drag.ReleaseAt(OverSite());
  }
  ASSERT_EQ(Tool->HostDockSite(), Site);

  // A press that hardly moves is no drag.
  Events.clear();
  {
    t::TTitleDrag drag(*Tool);
    const QPoint g = Tool->DockCaptionWidget()->mapToGlobal(QPoint(14, 5));
    drag.MoveTo({g.x(), g.y()});
    drag.ReleaseAt({g.x(), g.y()});
  }
  EXPECT_TRUE(Events.empty());
  EXPECT_EQ(Tool->HostDockSite(), Site);

  // The cross at the strip's right end closes the form (it hides).
  int closes = 0;
  Tool->OnClose = [&](TObject*, TCloseAction& Action) {
    ++closes;
    Action = caHide;
  };
  QWidget* title = Tool->DockCaptionWidget();
  QTest::mouseClick(title, Qt::LeftButton, Qt::NoModifier, QPoint(title->width() - title->height() / 2, title->height() / 2));
  t::Settle();
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(Tool->Visible());
}

TEST_F(MouseDocking, EscapeDuringTheDragLeavesTheFormWhereItWasAndTheReleaseDoesNothing) {
  auto escape = [] {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : QApplication::activeWindow(), Qt::Key_Escape);
  };
  // Docked: dragged out over free space, Escape, released there.
  Events.clear();
  {
    t::TTitleDrag drag(*Tool);
    drag.MoveTo({Outside().X - 100, Outside().Y});
    drag.MoveTo(Outside());
    ASSERT_EQ(CurrentDockDrag().Form, Tool.get());
    escape();
    EXPECT_EQ(CurrentDockDrag().Form, nullptr) << "the drag ends at the key";
    drag.MoveTo({Outside().X + 30, Outside().Y + 10});
    drag.ReleaseAt({Outside().X + 30, Outside().Y + 10});
  }
  EXPECT_EQ(Tool->HostDockSite(), Site);
  EXPECT_FALSE(Tool->Floating());
  EXPECT_TRUE(Events.empty()) << "neither undocked nor dropped";

  // Floating: the form followed the mouse and goes back to its place.
  t::TTitleDrag::Drag(*Tool, Outside());
  ASSERT_TRUE(Tool->Floating());
  const int left = Tool->Left(), top = Tool->Top();
  Events.clear();
  {
    t::TTitleDrag drag(*Tool);
    drag.MoveTo({Outside().X + 40, Outside().Y + 20});
    drag.MoveTo(OverSite());
    ASSERT_EQ(CurrentDockDrag().Target, Site);
    escape();
    drag.ReleaseAt(OverSite());
  }
  EXPECT_TRUE(Tool->Floating()) << "not docked by the release after Escape";
  EXPECT_EQ(Tool->Left(), left);
  EXPECT_EQ(Tool->Top(), top);
  // The site was asked while the form was over it, and nothing more.
  EXPECT_EQ(std::count(Events.begin(), Events.end(), "over"), long(Events.size())) << Events.back();

  // The next drag works as ever.
  t::TTitleDrag::Drag(*Tool, OverSite());
  EXPECT_EQ(Tool->HostDockSite(), Site);
}

TEST(ResizeRule, EveryNewSizePassesTheControlsRuleWhoeverGivesIt) {
  TForm host(nullptr);
  host.SetClientSize(500, 300);
  auto* panel = new TPanel(&host);
  panel->SetParent(&host);
  panel->SetAlign(alLeft);
  panel->SetWidth(200);
  auto* splitter = new TSplitter(&host);
  splitter->SetParent(&host);
  splitter->SetAlign(alLeft);
  splitter->SetLeft(200);
  splitter->MinSize = 0;
  std::vector<int> asked;
  // Widths 6 to 99 snap to 100; 50 is refused.
  panel->OnCanResize = [&](TObject*, int& W, int&, bool& Resize) {
    asked.push_back(W);
    if (W == 50) Resize = false;
    else if (W >= 6 && W < 100) W = 100;
  };
  struct Case {
    int Wanted, Got;
  };
  for (Case c : {Case{80, 100}, Case{6, 100}, Case{5, 5}, Case{150, 150}, Case{50, 150}}) {
    panel->SetWidth(c.Wanted);
    EXPECT_EQ(panel->Width(), c.Got) << "code sets " << c.Wanted;
  }
  for (Case c : {Case{30, 100}, Case{250, 250}}) {
    splitter->MoveBy(c.Wanted - panel->Width());
    EXPECT_EQ(panel->Width(), c.Got) << "the splitter pulls to " << c.Wanted;
  }
  // The parent's layout gives the panel a new height only: asked too, with
  // the width kept.
  asked.clear();
  host.SetClientSize(500, 360);
  EXPECT_EQ(panel->Height(), 360);
  EXPECT_EQ(asked, (std::vector<int>{250}));
  // An unchanged size asks nothing.
  asked.clear();
  panel->SetWidth(250);
  EXPECT_TRUE(asked.empty());
}

}  // namespace
