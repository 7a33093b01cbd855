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

class TIdentifierList;

// Adds "Error: <elName> - <text naming Key>" for a Value that is no finite
// number, or for a negative one when NonNegative; false when the value is
// good.
bool VerifyModelNumber(TStringList& Lists, const std::string& elName, TObject* Element, const std::string& Key,
                       double Value, bool NonNegative = false);

// The same for a number given as a text over the model's identifiers
// (Idents, may be null), as a run computes it: a text that cannot be
// evaluated or divides by 0 (which a formula takes as 0, so that the run
// would go on with a number nobody gave) is no finite number either.
bool VerifyModelNumberText(TStringList& Lists, const std::string& elName, TObject* Element, const std::string& Key,
                           TIdentifierList* Idents, const std::string& Text, bool NonNegative = false);

// While a model file is read: true when the text read for a number cannot
// stand for one because it named an identifier the model does not have
// ("xyz", and "nan" or "inf", which are names to the expressions): Idents
// had IdentifiersBefore entries before the text was checked, and the check
// made the new ones, worth nothing.
bool UnreadableModelNumber(TIdentifierList* Idents, int IdentifiersBefore);

// False when Text, an expression over the model's identifiers (while a
// model file is read, those read so far), fails to evaluate (a division by
// 0, which formulas take as 0) or evaluates to no finite number
// ("1e300*1e300"); a blank text stands for 0. Without a list of identifiers
// only a plain number can be judged.
bool FiniteModelNumber(TIdentifierList* Idents, const std::string& Text);

}  // namespace zq::model
