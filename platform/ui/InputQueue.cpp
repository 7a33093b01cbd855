#include "platform/ui/InputQueue.h"

#include <QApplication>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <deque>
#include <functional>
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

// What the filter holds while it is installed.
enum class THoldMode { Nothing, AllInput, Keys };

class THoldFilter : public QObject {
 public:
  std::deque<THeld> Queue;
  bool ShiftFlag = false, CtrlFlag = false;
  int Depth = 0;
  // Scopes in which nothing is held (a pause that takes the user's input).
  int Suspended = 0;
  THoldMode Mode = THoldMode::Nothing;

  bool Holding() const { return Depth > 0 && Suspended == 0; }

  bool eventFilter(QObject* Receiver, QEvent* E) override {
    if (Mode == THoldMode::Nothing) return false;
    switch (E->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        break;
      case QEvent::MouseMove:
      case QEvent::Wheel:
        if (Mode != THoldMode::AllInput) return false;
        break;
      // A click is held whole: a release let through while its press waits
      // would reach the button before the press, and the click be lost.
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
        if (Mode != THoldMode::AllInput || static_cast<QMouseEvent*>(E)->button() != Qt::LeftButton) return false;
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

// Runs Process with the filter installed in Mode (nested runs keep the
// outer mode).
template <class F>
void WithFilter(THoldMode Mode, F&& Process) {
  THoldFilter& f = Filter();
  if (f.Mode != THoldMode::Nothing || !QCoreApplication::instance()) {
    Process();
    return;
  }
  f.Mode = Mode;
  qApp->installEventFilter(&f);
  struct TRemove {
    THoldFilter& f;
    ~TRemove() {
      if (QCoreApplication::instance()) qApp->removeEventFilter(&f);
      f.Mode = THoldMode::Nothing;
    }
  } remove{f};
  Process();
}

// Lets the input that waits for the application be caught by the filter,
// which holds all of it for the time of this look.
void Gather() {
  if (!Filter().Holding() || !QCoreApplication::instance()) return;
  WithFilter(THoldMode::AllInput, [] {
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers | QEventLoop::X11ExcludeTimers);
  });
}

// Delivers the held events that Keep does not keep, in order (a handler may
// look into the queue again: what it keeps waits for the next delivery).
template <class Keep>
void DeliverHeldExcept(Keep&& Kept) {
  auto& f = Filter();
  if (f.Queue.empty() || !QCoreApplication::instance()) return;
  std::deque<THeld> all, kept;
  all.swap(f.Queue);
  for (auto& h : all) {
    if (Kept(h)) {
      kept.push_back(std::move(h));
      continue;
    }
    if (h.Receiver) QCoreApplication::sendEvent(h.Receiver, h.Event.get());
  }
  // What arrived during the delivery comes after what was kept.
  for (auto& h : f.Queue) kept.push_back(std::move(h));
  f.Queue.swap(kept);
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

THeldInput::THeldInput() { BeginHeldInput(); }

THeldInput::~THeldInput() { EndHeldInput(); }

TReleasedInput::TReleasedInput() { SuspendHeldInput(); }

TReleasedInput::~TReleasedInput() { ResumeHeldInput(); }

void BeginHeldInput() { ++Filter().Depth; }

void EndHeldInput() {
  auto& f = Filter();
  if (f.Depth <= 0 || --f.Depth > 0) return;
  f.ShiftFlag = f.CtrlFlag = false;
  DeliverHeldInput();
}

void SuspendHeldInput() { ++Filter().Suspended; }

void ResumeHeldInput() {
  auto& f = Filter();
  if (f.Suspended > 0) --f.Suspended;
}

bool HoldingInput() { return Filter().Holding(); }

void DeliverHeldInput() {
  DeliverHeldExcept([](const THeld&) { return false; });
}

void ProcessHoldingKeys(const std::function<void()>& Process) {
  if (!Filter().Holding()) {
    DeliverHeldInput();
    if (Process) Process();
    return;
  }
  // The keys stay for the long work to find; the rest goes first.
  DeliverHeldExcept([](const THeld& h) { return IsKey(h); });
  WithFilter(THoldMode::Keys, [&] {
    if (Process) Process();
  });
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
