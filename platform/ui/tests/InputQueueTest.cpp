// Held input: key events posted to the application are kept while a scope
// is open, looked at and purged by the queue routines, and delivered in
// order when the scope closes, also by an exception.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

#include <stdexcept>
#include <string>

#include "platform/ui/Controls.h"
#include "platform/ui/InputQueue.h"
#include "platform/Application.h"
#include "platform/HeldInput.h"

using namespace zq::ui;

namespace {

class TRecorder : public QWidget {
 public:
  std::string Got;
  TRecorder() { setMouseTracking(true); }
  void keyPressEvent(QKeyEvent* e) override { Got += "+" + std::to_string(e->key()); }
  void keyReleaseEvent(QKeyEvent* e) override { Got += "-" + std::to_string(e->key()); }
  void mouseMoveEvent(QMouseEvent*) override { Got += "m"; }
};

// 'p' press, 'r' release; the key as a Qt key code.
void Post(QWidget* w, char kind, int key) {
  const auto type = kind == 'p' ? QEvent::KeyPress : QEvent::KeyRelease;
  const auto mods = key == Qt::Key_Shift ? Qt::ShiftModifier : Qt::NoModifier;
  QCoreApplication::postEvent(w, new QKeyEvent(type, key, mods));
}

}  // namespace

TEST(InputQueue, PeekingAndPurgingKeys) {
  struct Step {
    const char* posts;  // pairs of kind and key letter ('S' Shift, 'C' Ctrl)
    const char* op;     // "pressed", "code", "take", "flush"
    int result;         // the routine's result
    int left;           // held events afterwards
    bool shift, ctrl;   // flags afterwards
  };
  auto qtKey = [](char c) { return c == 'S' ? int(Qt::Key_Shift) : c == 'C' ? int(Qt::Key_Control) : int(c); };
  const struct {
    const char* name;
    std::vector<Step> steps;
  } cases[] = {
      {"A without Shift is lower case and stays until taken",
       {{"pA", "code", 97, 1, false, false}, {"", "code", 97, 1, false, false}, {"", "take", 97, 0, false, false},
        {"", "code", 0, 0, false, false}}},
      {"held Shift sets one flag and is no key press; its release clears it",
       {{"pSpSpS", "pressed", 0, 0, true, false}, {"pA", "pressed", 1, 1, true, false},
        {"", "take", 'A', 0, true, false}, {"rS", "pressed", 0, 0, false, false}}},
      {"Ctrl sets its flag; an empty queue clears both",
       {{"pC", "pressed", 0, 0, false, true}, {"", "pressed", 0, 0, false, false}}},
      {"flush takes A's press and release and stops before B",
       {{"pArApB", "flush", 0, 1, false, false}, {"", "code", 98, 1, false, false}}},
      {"a release of another key is dropped", {{"rQ", "pressed", 0, 0, false, false}}},
  };
  for (const auto& c : cases) {
    TRecorder w;
    {
      THeldInput hold;
      for (const auto& s : c.steps) {
        for (const char* p = s.posts; *p; p += 2) Post(&w, p[0], qtKey(p[1]));
        const std::string op = s.op;
        int r = 0;
        if (op == "pressed") r = PeekKeyPressed();
        if (op == "code") r = PeekKeyCode(false);
        if (op == "take") r = PeekKeyCode(true);
        if (op == "flush") FlushKeyboardMessages();
        EXPECT_EQ(r, s.result) << c.name << " " << op;
        EXPECT_EQ(HeldInputCount(), s.left) << c.name << " " << op;
        EXPECT_EQ(QueueShiftFlag(), s.shift) << c.name << " " << op;
        EXPECT_EQ(QueueCtrlFlag(), s.ctrl) << c.name << " " << op;
      }
      EXPECT_EQ(w.Got, "") << c.name << ": nothing is delivered while held";
    }
  }
}

TEST(InputQueue, WhatIsLeftIsDeliveredInOrderAlsoAfterAnException) {
  TRecorder w;
  try {
    THeldInput hold;
    Post(&w, 'p', 'A');
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                                                     Qt::NoButton, Qt::NoModifier));
    Post(&w, 'r', 'A');
    {
      THeldInput inner;  // nested scopes hold until the outer one closes
    }
    EXPECT_EQ(HeldInputCount(), 0);  // not gathered yet
    FlushMouseWheelMessages();       // gathers, removes nothing
    EXPECT_EQ(HeldInputCount(), 3);
    throw std::runtime_error("stop");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(w.Got, "+65m-65");
  EXPECT_EQ(HeldInputCount(), 0);
  // Without a scope nothing waits and input goes straight through.
  Post(&w, 'p', 'B');
  EXPECT_FALSE(PeekKeyPressed());
  QCoreApplication::processEvents();
  EXPECT_EQ(w.Got, "+65m-65+66");
}

TEST(InputQueue, MouseMovesAreFlushed) {
  TRecorder w;
  {
    THeldInput hold;
    for (int k = 0; k < 3; ++k)
      QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseMove, QPointF(k, k), QPointF(k, k), Qt::NoButton,
                                                       Qt::NoButton, Qt::NoModifier));
    Post(&w, 'p', 'A');
    FlushMouseMoveMessages();
    EXPECT_EQ(HeldInputCount(), 1);
  }
  EXPECT_EQ(w.Got, "+65");
}

// A click that comes while the work looks for keys (its press and its
// release caught by the same look) still clicks the button: the work's
// stop button during a run or an animation.
TEST(InputQueue, AClickCaughtByALookStillClicksTheButton) {
  QPushButton button("Stop");
  button.resize(80, 30);
  int clicks = 0;
  QObject::connect(&button, &QPushButton::clicked, [&] { ++clicks; });
  auto post = [&](QEvent::Type Type) {
    const QPointF at(10, 10);
    QCoreApplication::postEvent(&button, new QMouseEvent(Type, at, button.mapToGlobal(at), Qt::LeftButton,
                                                          Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                                                          Qt::NoModifier));
  };
  {
    THeldInput hold;
    post(QEvent::MouseButtonPress);
    post(QEvent::MouseButtonRelease);
    EXPECT_FALSE(PeekKeyPressed());  // the look
    Application().ProcessMessages();
    EXPECT_EQ(clicks, 1);
  }
  EXPECT_EQ(clicks, 1);
}

TEST(InputQueue, LogicLayersReachTheQueueThroughTheApplicationHooks) {
  TRecorder w;
  {
    THeldInput hold;
    Post(&w, 'p', Qt::Key_Escape);
    EXPECT_TRUE(zq::platform::PeekKeyPressed());
    EXPECT_EQ(zq::platform::PeekKeyCode(false), VK_ESCAPE);
    zq::platform::FlushKeyboardMessages();
    EXPECT_EQ(zq::platform::PeekKeyCode(true), 0);
  }
  EXPECT_EQ(w.Got, "");
}

// The processing of messages during the held work delivers what was held
// but the keys and keeps the keys that arrive meanwhile; a pause inside the
// work (a released scope) takes everything as it comes.
TEST(InputQueue, ProcessingMessagesKeepsTheKeysForTheWorkUntilAPauseReleasesThem) {
  TRecorder w;
  auto move = [&] {
    QCoreApplication::postEvent(&w, new QMouseEvent(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton,
                                                     Qt::NoButton, Qt::NoModifier));
  };
  {
    THeldInput hold;
    Post(&w, 'p', 'A');
    move();
    FlushMouseWheelMessages();  // a look: both are held
    EXPECT_EQ(HeldInputCount(), 2);
    Post(&w, 'p', 'B');
    move();
    Application().ProcessMessages();
    EXPECT_EQ(w.Got, "mm") << "the moves are delivered, the keys kept";
    EXPECT_EQ(HeldInputCount(), 2);
    EXPECT_TRUE(PeekKeyPressed());
    EXPECT_EQ(PeekKeyCode(false), 'a');
    {
      TReleasedInput pause;
      EXPECT_FALSE(HoldingInput());
      Post(&w, 'p', 'C');
      Application().ProcessMessages();
      EXPECT_EQ(w.Got, "mm+65+66+67") << "a pause takes the keys as they come";
      EXPECT_EQ(HeldInputCount(), 0);
    }
    EXPECT_TRUE(HoldingInput());
  }
  EXPECT_FALSE(HoldingInput());
}

// The logic layers' scopes reach the queue through the application
// services: a scope holds keys across ProcessMessages, a released one does
// not.
TEST(InputQueue, TheApplicationsScopesHoldAndReleaseTheQueue) {
  TRecorder w;
  {
    zq::platform::THeldInputScope work;
    EXPECT_TRUE(HoldingInput());
    Post(&w, 'p', Qt::Key_Escape);
    zq::platform::ProcessMessages();
    EXPECT_EQ(w.Got, "");
    EXPECT_TRUE(zq::platform::PeekKeyPressed());
    {
      zq::platform::TReleasedInputScope pause;
      EXPECT_FALSE(HoldingInput());
      zq::platform::FlushKeyboardMessages();
      EXPECT_FALSE(zq::platform::PeekKeyPressed());
    }
  }
  EXPECT_EQ(w.Got, "");
}
