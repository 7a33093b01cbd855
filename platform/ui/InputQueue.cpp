#include "platform/ui/InputQueue.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <memory>

#include "platform/Application.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Internal.h"

namespace zq::ui {

namespace {

struct THeld {
  QPointer<QObject> Receiver;
  std::unique_ptr<QEvent> Event;
  QEvent::Type Type() const { return Event->type(); }
  int Key() const {
    auto* k = static_cast<QKeyEvent*>(Event.get());
    return VirtualKeyFromQt(k->key(), k->modifiers().testFlag(Qt::KeypadModifier));
  }
};

class THoldFilter : public QObject {
 public:
  std::deque<THeld> Queue;
  bool ShiftFlag = false, CtrlFlag = false;
  int Depth = 0;

  bool eventFilter(QObject* Receiver, QEvent* E) override {
    switch (E->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseMove:
      case QEvent::Wheel:
        break;
      case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent*>(E)->button() != Qt::LeftButton) return false;
        break;
      default:
        return false;
    }
    // Widgets only: the same input also passes through their windows.
    if (!Receiver->isWidgetType()) return false;
    Queue.push_back({Receiver, std::unique_ptr<QEvent>(E->clone())});
    return true;
  }
};

THoldFilter& Filter() {
  static THoldFilter* f = new THoldFilter;
  return *f;
}

// Lets input that reached the application be caught by the filter.
void Gather() {
  if (Filter().Depth > 0 && QCoreApplication::instance())
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
}

bool IsKey(const THeld& h) { return h.Type() == QEvent::KeyPress || h.Type() == QEvent::KeyRelease; }

std::deque<THeld>::iterator FirstKey() {
  auto& q = Filter().Queue;
  for (auto it = q.begin(); it != q.end(); ++it)
    if (IsKey(*it)) return it;
  return q.end();
}

void Flush(QEvent::Type Type) {
  Gather();
  auto& q = Filter().Queue;
  std::erase_if(q, [Type](const THeld& h) { return h.Type() == Type; });
}

}  // namespace

THeldInput::THeldInput() {
  if (Filter().Depth++ == 0 && QCoreApplication::instance()) qApp->installEventFilter(&Filter());
}

THeldInput::~THeldInput() {
  auto& f = Filter();
  if (--f.Depth > 0) return;
  if (QCoreApplication::instance()) qApp->removeEventFilter(&f);
  f.ShiftFlag = f.CtrlFlag = false;
  // Deliver what is left, in order (handlers may open scopes of their own).
  std::deque<THeld> left;
  left.swap(f.Queue);
  for (auto& h : left)
    if (h.Receiver) QCoreApplication::sendEvent(h.Receiver, h.Event.get());
}

bool PeekKeyPressed() {
  Gather();
  auto& f = Filter();
  auto& q = f.Queue;
  for (;;) {
    auto it = FirstKey();
    if (it == q.end()) {
      f.ShiftFlag = f.CtrlFlag = false;
      return false;
    }
    const int key = it->Key();
    if (it->Type() == QEvent::KeyPress) {
      if (key == VK_SHIFT || key == VK_CONTROL) {
        (key == VK_SHIFT ? f.ShiftFlag : f.CtrlFlag) = true;
        // Drop the press with its auto-repeats.
        for (;;) {
          q.erase(it);
          it = FirstKey();
          if (it == q.end() || it->Type() != QEvent::KeyPress || it->Key() != key) break;
        }
        return false;
      }
      return true;
    }
    if (key == VK_SHIFT) f.ShiftFlag = false;
    if (key == VK_CONTROL) f.CtrlFlag = false;
    q.erase(it);
    return false;
  }
}

int PeekKeyCode(bool Remove) {
  Gather();
  auto& f = Filter();
  auto it = FirstKey();
  if (it == f.Queue.end()) {
    f.ShiftFlag = f.CtrlFlag = false;
    return 0;
  }
  int key = it->Key();
  if (key >= 'A' && key <= 'Z' && !f.ShiftFlag) key += 'a' - 'A';
  if (Remove) f.Queue.erase(it);
  return key;
}

void FlushKeyboardMessages() {
  while (PeekKeyPressed()) PeekKeyCode(true);
}

void FlushMouseMoveMessages() { Flush(QEvent::MouseMove); }
void FlushMouseDownMessages() { Flush(QEvent::MouseButtonPress); }
void FlushMouseWheelMessages() { Flush(QEvent::Wheel); }
bool QueueShiftFlag() { return Filter().ShiftFlag; }
bool QueueCtrlFlag() { return Filter().CtrlFlag; }
int HeldInputCount() { return int(Filter().Queue.size()); }

bool MouseInPaintBox(const TControl* PaintBox) {
  if (!PaintBox) return false;
  const TPoint p = PaintBox->ScreenToClient({QCursor::pos().x(), QCursor::pos().y()});
  return p.X >= 0 && p.Y >= 0 && p.X <= PaintBox->Width() && p.Y <= PaintBox->Height();
}

}  // namespace zq::ui
