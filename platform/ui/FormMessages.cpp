/*
 * Keeps posted messages in one queue and, for each, queues one call of DeliverOne to the
 * application object's thread. That call takes the oldest message and looks up the handler by the
 * form's widget. The handler is looked up at delivery, not at posting, so a message whose form has
 * none by then is dropped.
 */
#include "platform/ui/FormMessages.h"

#include <deque>
#include <map>
#include <mutex>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QWidget>

namespace zq::ui {

namespace {

struct TPosted {
  QPointer<QWidget> Target;
  TCustomForm* Form;
  int Code;
  intptr_t Param;
};

// Guards gQueue alone; the handler map is used without it, so handlers are to be set on the window
// thread. DeliverOne releases it before calling the handler, which may therefore post again.
std::mutex gLock;
std::deque<TPosted> gQueue;
std::map<QWidget*, TFormMessageEvent>& Handlers() {
  static std::map<QWidget*, TFormMessageEvent> handlers;
  return handlers;
}

// Delivers the oldest message: one call per posted message, so the queue
// empties in posting order.
void DeliverOne() {
  TPosted m;
  {
    std::lock_guard<std::mutex> lock(gLock);
    if (gQueue.empty()) return;
    m = gQueue.front();
    gQueue.pop_front();
  }
  // Must precede any use of m.Form, a plain pointer that does not show whether the form still
  // exists.
  if (!m.Target) return;  // the form is gone
  if (m.Form->ComponentState().Contains(csDestroying)) return;
  auto it = Handlers().find(m.Target.data());
  if (it == Handlers().end() || !it->second) return;
  const TFormMessageEvent handler = it->second;  // the handler may replace itself
  handler(m.Code, m.Param);
}

}  // namespace

void SetFormMessageHandler(TCustomForm& Form, TFormMessageEvent Handler) {
  QWidget* w = Form.Widget();
  if (!Handler) {
    Handlers().erase(w);
    return;
  }
  const bool known = Handlers().count(w) != 0;
  Handlers()[w] = std::move(Handler);
  if (!known) QObject::connect(w, &QObject::destroyed, [w] { Handlers().erase(w); });
}

void PostFormMessage(TCustomForm* Form, int Code, intptr_t Param) {
  if (!Form) return;
  {
    std::lock_guard<std::mutex> lock(gLock);
    gQueue.push_back({QPointer<QWidget>(Form->Widget()), Form, Code, Param});
  }
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { DeliverOne(); }, Qt::QueuedConnection);
}

}  // namespace zq::ui
