/*
 * Compares frequency filter settings and moves them to and from the key=value lines of a page
 * record. Reading handles one key per call, so a caller feeds in each pair in turn and can try
 * other readers when a key is refused. Reading and writing share one table of type names, which
 * keeps the two directions in step.
 */
#include "results/FilterParam.h"

#include "base/ReadUtil.h"
#include "platform/rtl/Numbers.h"

namespace zq::results {

namespace {
// Indexed by the numeric value of TFilterType, so the order must follow that enumeration, with one
// name for each of its FilterTypeCount values.
const char* const TypeNames[] = {"low_pass",       "high_pass",       "band_stop",       "band_pass",
                                 "lowrectangular", "low_butterworth", "high_butterworth"};

// A frequency; a malformed number keeps the field.
void ReadFrequency(const std::string& Value, double& Field, int32_t& Err) {
  int32_t err = 0;
  const double v = base::ReadRealValue(Value, err);
  if (err == 0)
    Field = v;
  else
    Err = err;
}
}  // namespace

bool SameFilterParams(const TFilterParam& A, const TFilterParam& B) {
  return A.FilterType == B.FilterType && A.LowFreq == B.LowFreq && A.HighFreq == B.HighFreq &&
         A.PassType == B.PassType && A.Filter20Hz == B.Filter20Hz && A.FilterOrder == B.FilterOrder;
}

bool ReadFilterParam(TFilterParam& P, const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "filtertype") {
    // An unknown name raises no error and leaves Low_Pass.
    P.FilterType = Low_Pass;
    for (int i = 0; i < sim::FilterTypeCount; ++i)
      if (Value == TypeNames[i]) P.FilterType = TFilterType(i);
  } else if (Key == "filter20hz") {
    P.Filter20Hz = Value == "true";
  } else if (Key == "lowfreq") {
    ReadFrequency(Value, P.LowFreq, Err);
  } else if (Key == "highfreq") {
    ReadFrequency(Value, P.HighFreq, Err);
  } else if (Key == "passtype") {
    P.PassType = Value == "fractionvalue" ? FractionValue : AbsoluteValue;
  } else if (Key == "filterorder") {
    int32_t err = 0;
    const int32_t order = base::ReadIntegerValue(Value, err);
    // Order 20 is accepted; 21 sets Err and keeps the former order.
    if (err == 0 && order >= 0 && order <= MaxFilterOrder)
      P.FilterOrder = order;
    else
      Err = base::rcBadValue;
  } else {
    return false;
  }
  return true;
}

void SaveFilterParam(const TFilterParam& P, TStringList& Lines) {
  // A type past the table is written under its first name, so the index stays in range.
  const int type = P.FilterType < sim::FilterTypeCount ? P.FilterType : 0;
  Lines.Add(std::string("  filtertype=") + TypeNames[type] + ";");
  Lines.Add("  lowfreq=" + FloatToStrGeneral(P.LowFreq, 6) + ";");
  Lines.Add("  highfreq=" + FloatToStrGeneral(P.HighFreq, 6) + ";");
  if (P.PassType == AbsoluteValue && RailVehicleMode && P.FilterType == LowRectangular && P.Filter20Hz)
    Lines.Add("  filter20hz=true;");
  Lines.Add(std::string("  passtype=") + (P.PassType == AbsoluteValue ? "absolutevalue" : "fractionvalue") + ";");
  Lines.Add("  filterorder=" + std::to_string(P.FilterOrder) + ";");
}

}  // namespace zq::results
