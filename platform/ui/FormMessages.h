#pragma once
// Messages posted to a form: a code and a parameter, delivered later on the
// window thread by the event loop, in the order they were posted. A window
// that drives another (a player and its calling window, a list window and
// its owner) talks to it this way instead of calling into it while its own
// event is being handled. Messages to a form that is gone are dropped.

#include <cstdint>
#include <functional>

#include "platform/ui/Forms.h"

namespace zq::ui {

using TFormMessageEvent = std::function<void(int Code, intptr_t Param)>;

// Sets the form's handler of posted messages; an empty handler removes it.
void SetFormMessageHandler(TCustomForm& Form, TFormMessageEvent Handler);
// Posts Code and Param to Form (any thread).
void PostFormMessage(TCustomForm* Form, int Code, intptr_t Param);

}  // namespace zq::ui
