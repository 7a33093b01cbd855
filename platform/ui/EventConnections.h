#pragma once
// Signals of the Qt objects behind a component, connected so that they obey
// the layer's rule for events: none reaches a handler once the destruction
// of the component, of one of its owners or of one of its parents has begun.
// The layer connects its controls' widgets through here; a window that
// connects to a control's widget itself (Tree(), List(), ...) does the same.

#include <QObject>
#include <type_traits>
#include <utility>

#include "platform/ui/Controls.h"

namespace zq::ui {

// Connects a signal of a Qt object that serves Component (its widget, a
// part of it, its action) to Handler, which takes the signal's
// arguments or none. Every signal that leads to a component's events goes
// through here: once the destruction of the component, of an owner or of a
// parent has begun (Component->EventsStopped()), Handler is no longer called,
// so a widget torn down with its window (items removed, selection and
// current index changing) does not call into the half-destroyed window.
template <typename Sender, typename Object, typename... Args, typename Slot>
QMetaObject::Connection ConnectEvent(const TComponent* Component, Sender* From, void (Object::*Signal)(Args...),
                                     Slot Handler) {
  static_assert(std::is_invocable_v<Slot&, Args...> || std::is_invocable_v<Slot&>,
                "the slot takes the signal's arguments or none");
  return QObject::connect(From, Signal, [Component, Handler = std::move(Handler)](Args... A) mutable {
    if (Component->EventsStopped()) return;
    if constexpr (std::is_invocable_v<Slot&, Args...>)
      Handler(std::forward<Args>(A)...);
    else
      Handler();
  });
}

}  // namespace zq::ui
