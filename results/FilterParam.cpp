#include "results/FilterParam.h"

#include "base/ReadUtil.h"
#include "platform/rtl/Numbers.h"

namespace zq::results {

TFilterParam DefaultFilterParam;
bool RailVehicleMode = false;

namespace {
const char* const TypeNames[] = {"low_pass",       "high_pass",       "band_stop",       "band_pass",
                                 "lowrectangular", "low_butterworth", "high_butterworth"};
}

bool SameFilterParams(const TFilterParam& A, const TFilterParam& B) {
  return A.FilterType == B.FilterType && A.LowFreq == B.LowFreq && A.HighFreq == B.HighFreq &&
         A.PassType == B.PassType && A.Filter20Hz == B.Filter20Hz && A.FilterOrder == B.FilterOrder;
}

bool ReadFilterParam(TFilterParam& P, const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "filtertype") {
    P.FilterType = Low_Pass;
    for (int i = 0; i < 7; ++i)
      if (Value == TypeNames[i]) P.FilterType = TFilterType(i);
  } else if (Key == "filter20hz") {
    P.Filter20Hz = Value == "true";
  } else if (Key == "lowfreq") {
    P.LowFreq = base::ReadRealValue(Value, Err);
  } else if (Key == "highfreq") {
    P.HighFreq = base::ReadRealValue(Value, Err);
  } else if (Key == "passtype") {
    P.PassType = Value == "fractionvalue" ? FractionValue : AbsoluteValue;
  } else if (Key == "filterorder") {
    P.FilterOrder = base::ReadIntegerValue(Value, Err);
  } else {
    return false;
  }
  return true;
}

void SaveFilterParam(const TFilterParam& P, TStringList& Lines) {
  const int type = P.FilterType < 7 ? P.FilterType : 0;
  Lines.Add(std::string("  filtertype=") + TypeNames[type] + ";");
  Lines.Add("  lowfreq=" + FloatToStrGeneral(P.LowFreq, 6) + ";");
  Lines.Add("  highfreq=" + FloatToStrGeneral(P.HighFreq, 6) + ";");
  if (P.PassType == AbsoluteValue && RailVehicleMode && P.FilterType == LowRectangular && P.Filter20Hz)
    Lines.Add("  filter20hz=true;");
  Lines.Add(std::string("  passtype=") + (P.PassType == AbsoluteValue ? "absolutevalue" : "fractionvalue") + ";");
  Lines.Add("  filterorder=" + std::to_string(P.FilterOrder) + ";");
}

}  // namespace zq::results
