#pragma once
// The verification of numbers no model can run with: a value that is no
// finite number (NaN or infinity, whether written so or computed from the
// model's identifiers), and a negative value of a key that must not be
// (a mass, a moment of inertia). Each refused value adds one error line to
// the verification list, naming the element and the key, so that such a
// model does not run.

#include <string>

#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

// Adds "Error: <elName> - <text naming Key>" for a Value that is no finite
// number, or for a negative one when NonNegative; false when the value is
// good.
bool VerifyModelNumber(TStringList& Lists, const std::string& elName, TObject* Element, const std::string& Key,
                       double Value, bool NonNegative = false);

}  // namespace zq::model
