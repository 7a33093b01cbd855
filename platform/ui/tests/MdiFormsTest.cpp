// Multiple-document frames: a frame's area below and above its aligned
// controls, the children inside it (owned or not), the active child and its
// events, a child without a frame, children that leave, a frame that goes;
// and the application's activation events.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq;
using namespace zq::ui;
namespace t = zq::ui::testing;

namespace {

// A frame as the simulation window is built: a panel on top, a status bar
// at the bottom, the children's area between them.
class TFrameForm : public TForm {
 public:
  explicit TFrameForm(TComponent* Owner) : TForm(Owner) {
    SetCaption("Frame");
    SetClientSize(800, 600);
    Top = new TPanel(this);
    Top->SetParent(this);
    Top->SetAlign(alTop);
    Top->SetHeight(34);
    Status = new TStatusBar(this);
    Status->SetParent(this);
    Status->SetAlign(alBottom);
    SetFormStyle(fsMDIForm);
  }
  QMdiArea* Area() const { return Widget()->findChild<QMdiArea*>("MDIClient"); }
  TPanel* Top;
  TStatusBar* Status;
};

// A child that writes down its activations.
class TChildForm : public TForm {
 public:
  TChildForm(TComponent* Owner, const std::string& Caption, std::vector<std::string>* Log) : TForm(Owner) {
    SetCaption(Caption);
    SetClientSize(300, 200);
    if (Log) {
      OnActivate = [Log, Caption](TObject*) { Log->push_back("+" + Caption); };
      OnDeactivate = [Log, Caption](TObject*) { Log->push_back("-" + Caption); };
    }
  }
};

// A child that needs its client area whole: a panel at its bottom edge.
class TTallChildForm : public TForm {
 public:
  TTallChildForm(TComponent* Owner, int W, int H) : TForm(Owner) {
    SetCaption("Tall");
    SetBorderStyle(bsDialog);
    SetClientSize(W, H);
    auto* bottom = new TPanel(this);
    bottom->SetParent(this);
    bottom->SetBounds(0, H - 30, W, 30);
    SetFormStyle(fsMDIChild);
  }
};


}  // namespace

// The frame's area fills what its aligned controls leave; owned and
// unowned children enter it, the one shown last is active and first in
// the list; showing another makes it active and tells both.
TEST(MdiForms, ChildrenLiveInTheFramesArea) {
  TFrameForm frame(nullptr);
  t::ShowAndActivate(frame);
  ASSERT_NE(frame.Area(), nullptr);
  const QRect area = frame.Area()->geometry();
  EXPECT_EQ(area.top(), 34);
  EXPECT_EQ(area.width(), 800);
  EXPECT_EQ(area.height(), 600 - 34 - frame.Status->Height());

  std::vector<std::string> log;
  auto* a = new TChildForm(&frame, "A", &log);
  TChildForm b(nullptr, "B", &log);
  a->SetFormStyle(fsMDIChild);
  b.SetFormStyle(fsMDIChild);
  // Made children, they are not shown yet.
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(a->Showing());
  a->Show();
  b.Show();
  t::Settle();
  EXPECT_EQ(a->MDIParent(), &frame);
  EXPECT_EQ(b.MDIParent(), &frame);
  EXPECT_FALSE(a->Widget()->isWindow());
  EXPECT_TRUE(frame.Widget()->isAncestorOf(a->Widget()));
  EXPECT_TRUE(frame.Area()->isAncestorOf(b.Widget()));
  EXPECT_TRUE(a->Showing());
  EXPECT_EQ(frame.MDIChildCount(), 2);
  EXPECT_EQ(frame.ActiveMDIChild(), &b);
  EXPECT_EQ(frame.MDIChildren(0), &b);
  EXPECT_EQ(frame.MDIChildren(1), a);
  EXPECT_EQ(frame.MDIChildren(2), nullptr);
  EXPECT_TRUE(b.Active());
  EXPECT_FALSE(a->Active());
  EXPECT_FALSE(frame.Active() && a->Active());

  log.clear();
  a->Show();
  t::Settle();
  EXPECT_EQ(frame.ActiveMDIChild(), a);
  EXPECT_EQ(frame.MDIChildren(0), a);
  EXPECT_TRUE(a->Active());
  EXPECT_FALSE(b.Active());
  EXPECT_EQ(log, (std::vector<std::string>{"-B", "+A"}));

  // The children's own places are in the area; their sizes include the
  // window frame there.
  a->SetBounds(10, 20, 320, 240);
  EXPECT_EQ(a->Left(), 10);
  EXPECT_EQ(a->Top(), 20);
  EXPECT_GT(a->NonClientHeight(), 0);
  EXPECT_EQ(a->Width() + a->NonClientWidth(), 320);
  EXPECT_EQ(a->Height() + a->NonClientHeight(), 240);
  EXPECT_EQ(a->ClientWidth(), 320 - a->NonClientWidth());
  EXPECT_EQ(a->FrameWidget()->geometry(), QRect(10, 20, 320, 240));

  // A dialog's fixed client size stays what it was; a sizeable child kept
  // its outer size.
  TChildForm dialog(&frame, "Dialog", nullptr);
  dialog.SetBorderStyle(bsDialog);
  dialog.SetClientSize(250, 150);
  dialog.SetFormStyle(fsMDIChild);
  dialog.Show();
  t::Settle();
  EXPECT_EQ(dialog.ClientWidth(), 250);
  EXPECT_EQ(dialog.ClientHeight(), 150);
  EXPECT_EQ(dialog.FrameWidget()->width(), 250 + dialog.NonClientWidth());
  EXPECT_EQ(b.Width() + b.NonClientWidth(), 300 + 16);
  EXPECT_EQ(b.Height() + b.NonClientHeight(), 200 + 39);
  dialog.SetFormStyle(fsNormal);

  // Hiding (a close that hides) keeps the child in the frame.
  a->Close();
  t::Settle();
  EXPECT_FALSE(a->Visible());
  EXPECT_FALSE(a->Showing());
  EXPECT_EQ(frame.MDIChildCount(), 2);
  a->Show();
  EXPECT_TRUE(a->Showing());

  // Arranged side by side, both stay inside the area.
  frame.Tile();
  t::Settle();
  for (TCustomForm* c : {static_cast<TCustomForm*>(a), static_cast<TCustomForm*>(&b)}) {
    EXPECT_GE(c->Left(), 0);
    EXPECT_LE(c->Left() + c->Width(), area.width());
  }
}

// A new child opens inside the visible part of the frame's area: children
// shown one after another step right and down from its corner by equal
// steps, and start again at the corner where the next step would leave the
// visible part; a child larger than the part shrinks to it, but not below
// what its content needs; a place given inside stays, one given outside
// comes in to the nearest place inside, and a centred child is centred.
TEST(MdiForms, NewChildrenOpenInsideTheVisiblePartOfTheArea) {
  TFrameForm frame(nullptr);
  t::ShowAndActivate(frame);
  const QRect room = frame.Area()->viewport()->rect();
  ASSERT_GT(room.height(), 400);
  const auto outer = [](TCustomForm& C) { return C.FrameWidget()->geometry(); };

  // A cascade of sizeable children, each inside.
  std::vector<std::unique_ptr<TChildForm>> cascade;
  std::vector<QPoint> places;
  for (int i = 0; i < 12; ++i) {
    cascade.push_back(std::make_unique<TChildForm>(&frame, "C" + std::to_string(i), nullptr));
    TChildForm& c = *cascade.back();
    c.SetClientSize(380, 260);
    c.SetFormStyle(fsMDIChild);
    c.Show();
    t::Settle();
    EXPECT_TRUE(room.contains(outer(c))) << i << ": " << outer(c).x() << "," << outer(c).y() << " "
                                         << outer(c).width() << "x" << outer(c).height();
    places.push_back(outer(c).topLeft());
  }
  EXPECT_EQ(places[0], QPoint(0, 0));
  const int step = places[1].x();
  EXPECT_GT(step, 0);
  EXPECT_EQ(places[1], QPoint(step, step));
  // The steps go on until the next would leave the visible part, then the
  // corner again.
  const int fit = std::min(room.width() - outer(*cascade[0]).width(), room.height() - outer(*cascade[0]).height()) / step;
  ASSERT_LT(fit + 1, int(places.size()));
  for (int i = 1; i <= fit; ++i) EXPECT_EQ(places[size_t(i)], QPoint(i * step, i * step)) << i;
  EXPECT_EQ(places[size_t(fit + 1)], QPoint(0, 0));
  cascade.clear();
  t::Settle();

  // Larger than the visible part: a sizeable child shrinks to it.
  TChildForm big(&frame, "Big", nullptr);
  big.SetClientSize(1400, 1200);
  big.SetFormStyle(fsMDIChild);
  big.Show();
  t::Settle();
  EXPECT_EQ(outer(big), room);
  big.Close();

  // A dialog whose content needs more than the part keeps its content
  // whole: it shrinks to what the content needs, no further.
  struct TallCase {
    int ClientHeight;
    bool Fits;
  } tall[] = {{room.height() - 100, true}, {room.height() + 200, false}};
  for (const TallCase& c : tall) {
    TTallChildForm f(&frame, 300, c.ClientHeight);
    f.Show();
    t::Settle();
    EXPECT_EQ(f.ClientHeight(), c.ClientHeight) << c.ClientHeight;
    EXPECT_EQ(outer(f).topLeft(), QPoint(0, 0)) << c.ClientHeight;
    EXPECT_EQ(room.contains(outer(f)), c.Fits) << c.ClientHeight;
  }

  // A dialog taller than the part whose content needs less shrinks to it.
  {
    TChildForm d(&frame, "Short content", nullptr);
    d.SetBorderStyle(bsDialog);
    d.SetClientSize(404, room.height() + 60);
    d.SetFormStyle(fsMDIChild);
    d.Show();
    t::Settle();
    EXPECT_EQ(outer(d).topLeft(), QPoint(0, 0));
    EXPECT_EQ(outer(d).height(), room.height());
    EXPECT_EQ(d.ClientWidth(), 404);
  }

  // Given places: inside they stay, outside they come in.
  struct PlaceCase {
    QPoint Given, Expected;
  } given[] = {{{40, 30}, {40, 30}},
               {{room.width() + 50, 20}, {room.width() - 396, 20}},
               {{-30, room.height()}, {0, room.height() - 299}}};
  for (const PlaceCase& c : given) {
    TChildForm f(&frame, "Given", nullptr);
    f.SetFormStyle(fsMDIChild);
    f.SetBounds(c.Given.x(), c.Given.y(), 396, 299);
    f.Show();
    t::Settle();
    EXPECT_EQ(outer(f), QRect(c.Expected, QSize(396, 299))) << c.Given.x() << "," << c.Given.y();
  }

  // Centred in the visible part.
  TChildForm centred(&frame, "Centred", nullptr);
  centred.Position = poMainFormCenter;
  centred.SetFormStyle(fsMDIChild);
  centred.SetBounds(0, 0, 300, 200);
  centred.Show();
  t::Settle();
  // Centred: the free room is shared equally on both sides (within a pixel).
  EXPECT_NEAR(outer(centred).left(), room.width() - outer(centred).right() - 1, 1);
  EXPECT_NEAR(outer(centred).top(), room.height() - outer(centred).bottom() - 1, 1);
}

// Without a frame a child is a window of its own; it enters a frame made
// later when the style is set again, and leaves it for another style; a
// frame that goes leaves its unowned children as windows of their own.
TEST(MdiForms, AChildWithoutFrameIsAWindowOfItsOwn) {
  TChildForm alone(nullptr, "Alone", nullptr);
  alone.SetFormStyle(fsMDIChild);
  alone.Show();
  t::Settle();
  EXPECT_EQ(alone.FormStyle(), fsMDIChild);
  EXPECT_EQ(alone.MDIParent(), nullptr);
  EXPECT_TRUE(alone.Widget()->isWindow());
  EXPECT_TRUE(alone.Showing());
  EXPECT_EQ(alone.NonClientWidth(), 16);

  auto frame = std::make_unique<TFrameForm>(nullptr);
  t::ShowAndActivate(*frame);
  EXPECT_EQ(alone.MDIParent(), nullptr);
  EXPECT_EQ(frame->MDIChildCount(), 0);
  alone.SetFormStyle(fsMDIChild);
  EXPECT_EQ(alone.MDIParent(), frame.get());
  EXPECT_TRUE(alone.Showing());
  EXPECT_EQ(frame->MDIChildCount(), 1);

  // Another style takes it out of the frame, shown as it was.
  alone.SetFormStyle(fsNormal);
  t::Settle();
  EXPECT_EQ(alone.MDIParent(), nullptr);
  EXPECT_TRUE(alone.Widget()->isWindow());
  EXPECT_TRUE(alone.Showing());
  EXPECT_EQ(frame->MDIChildCount(), 0);

  // The frame goes: its unowned children live on by themselves; the owned
  // ones go with it.
  alone.SetFormStyle(fsMDIChild);
  auto* owned = new TChildForm(frame.get(), "Owned", nullptr);
  owned->SetFormStyle(fsMDIChild);
  EXPECT_EQ(frame->MDIChildCount(), 2);
  frame.reset();
  t::Settle();
  EXPECT_EQ(alone.MDIParent(), nullptr);
  EXPECT_TRUE(alone.Widget()->isWindow());
  EXPECT_TRUE(alone.Showing());
  alone.Close();
}

// A frame that stops being one lets its children go; a child destroyed
// inside the area leaves it.
TEST(MdiForms, FramesAndChildrenComeAndGo) {
  TFrameForm frame(nullptr);
  t::ShowAndActivate(frame);
  auto* gone = new TChildForm(nullptr, "Gone", nullptr);
  gone->SetFormStyle(fsMDIChild);
  gone->Show();
  TChildForm stays(nullptr, "Stays", nullptr);
  stays.SetFormStyle(fsMDIChild);
  stays.Show();
  t::Settle();
  EXPECT_EQ(frame.MDIChildCount(), 2);
  delete gone;
  t::Settle();
  EXPECT_EQ(frame.MDIChildCount(), 1);
  EXPECT_EQ(frame.ActiveMDIChild(), &stays);
  frame.SetFormStyle(fsNormal);
  EXPECT_EQ(frame.Area(), nullptr);
  EXPECT_EQ(frame.MDIChildCount(), 0);
  EXPECT_EQ(stays.MDIParent(), nullptr);
  EXPECT_TRUE(stays.Widget()->isWindow());
  EXPECT_TRUE(stays.Showing());
}

// Every application-events object hears the activation and deactivation,
// in the order they were made, with itself as sender; one that is gone
// hears nothing.
TEST(ApplicationEvents, EveryObjectHearsTheApplicationsActivation) {
  std::vector<std::string> log;
  TApplicationEvents first(nullptr);
  auto second = std::make_unique<TApplicationEvents>(nullptr);
  TApplicationEvents deafToDeactivation(nullptr);
  const auto note = [&log](const char* What, TApplicationEvents* E, TObject* Sender) {
    log.push_back(std::string(What) + (Sender == E ? "" : " (other sender)"));
  };
  first.OnActivate = [&](TObject* s) { note("first on", &first, s); };
  first.OnDeactivate = [&](TObject* s) { note("first off", &first, s); };
  second->OnActivate = [&, e = second.get()](TObject* s) { note("second on", e, s); };
  deafToDeactivation.OnActivate = [&](TObject* s) { note("third on", &deafToDeactivation, s); };
  const bool before = Application().Active();
  Application().ActivationChanged(false);
  EXPECT_FALSE(Application().Active());
  Application().ActivationChanged(true);
  EXPECT_TRUE(Application().Active());
  EXPECT_EQ(log, (std::vector<std::string>{"first off", "first on", "second on", "third on"}));
  log.clear();
  second.reset();
  Application().ActivationChanged(true);
  EXPECT_EQ(log, (std::vector<std::string>{"first on", "third on"}));
  Application().ActivationChanged(before);
}

// The desktop's application-state changes drive them: a change is heard
// once, a repeated state not at all.
TEST(ApplicationEvents, QtsApplicationStateDrivesThem) {
  std::vector<std::string> log;
  TApplicationEvents e(nullptr);
  e.OnActivate = [&](TObject*) { log.push_back("on"); };
  e.OnDeactivate = [&](TObject*) { log.push_back("off"); };
  const bool before = Application().Active();
  const auto state = [](Qt::ApplicationState S) {
    // What the platform reports when the user switches programs.
    QMetaObject::invokeMethod(qApp, "applicationStateChanged", Qt::DirectConnection, Q_ARG(Qt::ApplicationState, S));
  };
  state(Qt::ApplicationActive);
  log.clear();
  state(Qt::ApplicationInactive);
  EXPECT_FALSE(Application().Active());
  state(Qt::ApplicationInactive);
  state(Qt::ApplicationActive);
  EXPECT_TRUE(Application().Active());
  EXPECT_EQ(log, (std::vector<std::string>{"off", "on"}));
  Application().ActivationChanged(before);
}
