#pragma once
// A variable whose every value is a whole curve: points against an abscissa
// with a dimension and units of its own (the copies graph windows make of
// curve-valued variables). Its record adds eight lines, each indented by
// six blanks whatever the nesting and ending in "; ", Booleans written as
// -1 and 0: loctype, constant, autoupdatearrays, absdimension,
// absunitsinsi, absunitsinimp, defaulthistogrammode, dsindex.

#include <cstdint>
#include <string>

#include "results/VariableInfo.h"

namespace zq::results {

class T2DPlotVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(T2DPlotVarInfo, TVariableInfoOO)
 public:
  explicit T2DPlotVarInfo(TObject* Owner) : TVariableInfoOO(Owner, StaticClass()) {}
  std::string GetTypeName() const override { return "Curve2DPlot"; }
  void SaveKeys(TStringList& Lines) override;
  // From another 2D plot also Constant, AutoUpdateArrays, NPoints, DSIndex
  // and the abscissa's dimension and units.
  void Assign(const TVariableInfo* Source, int Index) override;
  bool GetIs2DPlot() const override { return true; }
  void InitTargets() override;
  // "npoints", "absdimension", "absunitsinsi", "absunitsinimp", "dsindex"
  // (integers), "constant", "autoupdatearrays", "defaulthistogrammode"
  // (Booleans); a value that does not convert is error 1.
  bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // Both arrays emptied.
  void GetXArrayYArray(TSingleArray& XArray, TSingleArray& YArray) override;
  int GetPlotVarCount() const override { return 1; }
  bool GetAutoUpdateArray() const override { return AutoUpdateArrays; }
  void SetAutoUpdateArray(bool Value) override { AutoUpdateArrays = Value; }
  // The abscissae's count, else NPoints, else 1.
  int GetPointCount() const override;
  virtual void InitSensorList() {}

  // Values and abscissae multiplied by their units' factors (single
  // precision) unless the unit system or the dimension is -1.
  void ScaleArrays(TSingleArray& Abscissae, TSingleArray& Values) const;
  void VerifyAbsDimensionAndUnits();
  double AbsNominalToUserFactor() const;
  std::string ShortAbsUnitCaption() const;

  int32_t NPoints = 0;
  double StepLength = 10.0;
  std::string Caption;
  bool Constant = true;
  bool DrawFirst = false;
  bool AutoUpdateArrays = true;
  int32_t AbsDimension = 11;
  int32_t AbsUnitsInSI = 51;
  int32_t AbsUnitsInImp = 1011;
  int32_t DSIndex = -2;
};

}  // namespace zq::results
