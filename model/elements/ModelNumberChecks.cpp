/*
 * Turns unusable numbers into error lines of the verification list. A text first passes
 * FiniteModelNumber; if it fails, VerifyModelNumberText hands on a NaN, so VerifyModelNumber
 * reports texts and plain values by the same path. UnreadableModelNumber serves the reading of a
 * file instead and works by comparing identifier counts.
 */
#include "model/elements/ModelNumberChecks.h"

#include <cmath>
#include <limits>

#include "base/CheckLabels.h"
#include "base/LocalisedStrings.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Format.h"

namespace zq::model {

namespace {
constexpr int TextNotFinite = 90511;
constexpr int TextNegative = 90512;
}  // namespace

bool VerifyModelNumber(TStringList& Lists, const std::string& elName, TObject* Element, const std::string& Key,
                       double Value, bool NonNegative) {
  int text = 0;
  // Tested before the sign, because minus infinity is also below 0 and would otherwise be reported
  // as merely negative.
  if (!std::isfinite(Value))
    text = TextNotFinite;
  else if (NonNegative && Value < 0)
    text = TextNegative;
  if (text == 0) return false;
  Lists.AddObject(base::LocalisedLabel(272) + ": " + elName + " - " + Format(base::LocalisedStrings(text), {Key}),
                  Element);
  return true;
}

bool VerifyModelNumberText(TStringList& Lists, const std::string& elName, TObject* Element, const std::string& Key,
                           TIdentifierList* Idents, const std::string& Text, bool NonNegative) {
  const double value = FiniteModelNumber(Idents, Text) ? GetExpressionValue(Idents, Text)
                                                       : std::numeric_limits<double>::quiet_NaN();
  return VerifyModelNumber(Lists, elName, Element, Key, value, NonNegative);
}

bool UnreadableModelNumber(TIdentifierList* Idents, int IdentifiersBefore) {
  return Idents && Idents->Count() > IdentifiersBefore;
}

bool FiniteModelNumber(TIdentifierList* Idents, const std::string& Text) {
  const std::string text = Trim(Text);
  if (text.empty()) return true;
  double v = 0;
  // A plain number is settled here without the evaluator, which is why "5" can be judged even when
  // Idents is null.
  if (TryTextToFloat(text, v)) return std::isfinite(v);
  if (!Idents) return true;
  return TryExpressionValue(Idents, text, v) && std::isfinite(v);
}

}  // namespace zq::model
