/*
 * Stores, reads and scales the settings of a curve-valued variable. SaveKeys writes them as key
 * lines and ReadParameter_ takes them back one key at a time, converting through ReadInt and
 * ReadBool. The curve itself comes from GetXArrayYArray, which yields no points here, so
 * GetPointCount falls back on NPoints; ScaleArrays converts points to user units, each axis with
 * its own dimension.
 */
#include "results/Curve2DPlotVarInfo.h"

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/UnitService.h"

namespace zq::results {

namespace {

// A Boolean as the text-to-Boolean conversion reads it: a number (true when
// not 0) or "true"/"false" in any case; false with Err 1 for anything else.
bool ReadBool(const std::string& Value, int32_t& Err) {
  const std::string t = Trim(Value);
  double x = 0;
  // Numbers are tried first, so the "-1" that Bool writes reads back as true.
  if (TryTextToFloat(t, x)) return x != 0;
  if (SameText(t, "true")) return true;
  if (SameText(t, "false")) return false;
  Err = 1;
  return false;
}

int32_t ReadInt(const std::string& Value, int32_t& Err) {
  int32_t n = 0;
  if (!TryStrToInt(Trim(Value), n)) Err = 1;
  return n;
}

// Kept in step with ReadBool, which takes any nonzero number as true.
std::string Bool(bool b) { return b ? "-1" : "0"; }

}  // namespace

void T2DPlotVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  const std::string in = "      ";
  Lines.Add(in + "loctype=" + std::to_string(v_loctype) + "; ");
  Lines.Add(in + "constant=" + Bool(Constant) + "; ");
  Lines.Add(in + "autoupdatearrays=" + Bool(AutoUpdateArrays) + "; ");
  // The abscissa's dimension and SI units must come before absunitsinimp, because reading that
  // last key triggers the check of all three.
  Lines.Add(in + "absdimension=" + std::to_string(AbsDimension) + "; ");
  Lines.Add(in + "absunitsinsi=" + std::to_string(AbsUnitsInSI) + "; ");
  Lines.Add(in + "absunitsinimp=" + std::to_string(AbsUnitsInImp) + "; ");
  Lines.Add(in + "defaulthistogrammode=" + Bool(DefaultHistogramMode) + "; ");
  Lines.Add(in + "dsindex=" + std::to_string(DSIndex) + "; ");
}

void T2DPlotVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVariableInfoOO::Assign(Source, Index);
  if (const auto* s = dynamic_cast<const T2DPlotVarInfo*>(Source)) {
    Constant = s->Constant;
    AutoUpdateArrays = s->AutoUpdateArrays;
    NPoints = s->NPoints;
    DSIndex = s->DSIndex;
    AbsDimension = s->AbsDimension;
    AbsUnitsInSI = s->AbsUnitsInSI;
    AbsUnitsInImp = s->AbsUnitsInImp;
  }
}

void T2DPlotVarInfo::InitTargets() {
  fTargets = DropSet({dtANIMATION_WINDOW, dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR});
}

bool T2DPlotVarInfo::ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The field takes the converted value; a value that does not convert
  // leaves it and sets the error.
  const auto take = [&](auto& Field, auto Convert) {
    // Converting into a local error code leaves Err alone on success, so an earlier error is not
    // wiped out.
    int32_t e = 0;
    const auto v = Convert(Value, e);
    if (e == 0)
      Field = v;
    else
      Err = e;
    // True means the key was recognised, even if its value failed to convert; the failure is told
    // through Err only.
    return true;
  };
  const auto integer = [&](int32_t& Field) { return take(Field, ReadInt); };
  const auto boolean = [&](bool& Field) { return take(Field, ReadBool); };
  if (Key == "npoints") return integer(NPoints);
  if (Key == "absdimension") return integer(AbsDimension);
  if (Key == "absunitsinsi") return integer(AbsUnitsInSI);
  if (Key == "dsindex") return integer(DSIndex);
  if (Key == "absunitsinimp") {
    integer(AbsUnitsInImp);
    // Runs when the last of the three abscissa keys arrives, so the check sees the new dimension
    // and SI units and not the defaults.
    VerifyAbsDimensionAndUnits();
    return true;
  }
  if (Key == "constant") return boolean(Constant);
  if (Key == "autoupdatearrays") return boolean(AutoUpdateArrays);
  if (Key == "defaulthistogrammode") return boolean(DefaultHistogramMode);
  return TVariableInfoOO::ReadParameter_(Key, Value, Err);
}

void T2DPlotVarInfo::GetXArrayYArray(TSingleArray& XArray, TSingleArray& YArray) {
  XArray.clear();
  YArray.clear();
}

int T2DPlotVarInfo::GetPointCount() const {
  TSingleArray x, y;
  // The cast is needed because GetXArrayYArray is not const. It fills only the local arrays, but a
  // class that computes its curve there does the full work just to be counted.
  const_cast<T2DPlotVarInfo*>(this)->GetXArrayYArray(x, y);
  if (!x.empty()) return int(x.size());
  return NPoints >= 1 ? NPoints : 1;
}

// Scales in place, so calling it twice on the same arrays applies the factors twice. With factor
// 1000, a value of 0.5 becomes 500.
void T2DPlotVarInfo::ScaleArrays(TSingleArray& Abscissae, TSingleArray& Values) const {
  const int system = UnitSystem();
  if (system == -1) return;
  // Each axis is tested on its own: a dimension of -1 leaves that array as it is while the other
  // is still scaled.
  if (Dimension != -1) {
    const float f = float(UnitFactor(system, Dimension, UnitsInSi, UnitsInImp));
    for (float& v : Values) v *= f;
  }
  if (AbsDimension != -1) {
    const float f = float(UnitFactor(system, AbsDimension, AbsUnitsInSI, AbsUnitsInImp));
    for (float& x : Abscissae) x *= f;
  }
}

void T2DPlotVarInfo::VerifyAbsDimensionAndUnits() { VerifyDimensionAndUnits(AbsDimension, AbsUnitsInSI, AbsUnitsInImp); }

double T2DPlotVarInfo::AbsNominalToUserFactor() const {
  // Factor 1 for an abscissa without a dimension matches ScaleArrays, which leaves such abscissae
  // unchanged.
  if (AbsDimension == -1) return 1;
  return UnitFactor(UnitSystem(), AbsDimension, AbsUnitsInSI, AbsUnitsInImp);
}

std::string T2DPlotVarInfo::ShortAbsUnitCaption() const {
  return UnitCaption(UnitSystem(), AbsDimension, AbsUnitsInSI, AbsUnitsInImp);
}

}  // namespace zq::results
