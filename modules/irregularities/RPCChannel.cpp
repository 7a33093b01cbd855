/*
 * Keeps the fixed table of unit conversions and applies its records to a channel. A conversion
 * reaches the channel through SetConvSIType, which copies the multiplier, unit and comment; the
 * constructor uses it for the neutral state and SetSIType uses it once it has recognised the unit
 * text. The raw samples are not touched.
 */
#include "modules/irregularities/RPCChannel.h"

#include <algorithm>
#include <cctype>

#include "base/LocalisedStrings.h"

namespace zq::modules::irregularities {

namespace {

std::string Text(int N, const char* Fallback) {
  std::string s = base::LocalisedStrings(N);
  return s.empty() ? std::string(Fallback) : s;
}

}  // namespace

const std::vector<TConvSIUnit>& ConvSIUnits() {
  // Built at the first use, after the texts are loaded.
  static const std::vector<TConvSIUnit> table = {
      {NoConv, "", Text(1474, "No conversion"), 1},
      {UserConv, "*", Text(1475, "User conversion"), 1},
      {LBFtoN, "N", Text(1476, "Pound-force to newton"), 4.448222},
      {INCtoM, "m", Text(1477, "Inch to metre"), 0.0254},
      {INLBtoNM, "Nm", Text(1478, "Inch-pound to newton-metre"), 0.11298},
      {DEGtoRAD, "rad", Text(1479, "Degree to radian"), 0.017453292519943295},
  };
  return table;
}

TRPCChannel::TRPCChannel() {
  SetConvSIType(NoConv);
  SIMultiplier = 1;
}

void TRPCChannel::SetConvSIType(TConvSIType Value) {
  fConvSIType = Value;
  // The type serves directly as an index, so the table must keep the enum's order: INCtoM is 3 and
  // has to find the inch record with 0.0254.
  const TConvSIUnit& u = ConvSIUnits()[size_t(Value)];
  SIMultiplier = u.SIMultiplier;
  SIUnit = u.SIUnit;
  SIComment = u.SIComment;
}

void TRPCChannel::SetSIType() {
  std::string u = UnitDescription;
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  struct TUnits {
    TConvSIType Type;
    std::vector<const char*> Texts;
  };
  static const TUnits known[] = {
      {LBFtoN, {"lbf", "lbs", "lbf.", "lbs.", "pound-force"}},
      {INCtoM, {"inch", "inches", "in", "in.", "ins.", "ins"}},
      {INLBtoNM, {"lbs-in", "lbf-in", "in.-lb", "ins.-lb", "inch-pounds", "pounds-inch"}},
      {DEGtoRAD, {"deg.", "degrees"}},
  };
  // Only the whole lower-cased text matches, and nothing is trimmed: "Inches" gives INCtoM, while
  // "inches " with a trailing blank changes nothing.
  for (const TUnits& k : known)
    for (const char* t : k.Texts)
      if (u == t) {
        SetConvSIType(k.Type);
        return;
      }
}

}  // namespace zq::modules::irregularities
