#pragma once
// A generalized coordinate of a simulation subsystem, its velocity or its
// acceleration (v_loctype 0, 1, 2) as a plotted variable: coordinate v_nr of
// subsystem v_isubs.

#include "results/VariableInfo.h"

namespace zq::results {

class TCoordVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TCoordVarInfo, TVariableInfoOO)
 public:
  explicit TCoordVarInfo(TObject* Owner) : TVariableInfoOO(Owner, StaticClass()) {}
  std::string GetTypeName() const override { return "coor"; }
  // The base record and one line "loctype=coor; " (vel, acc).
  void SaveKeys(TStringList& Lines) override;
  // With a valid subsystem and not ignored: compatible only when v_nr is
  // one of its coordinates.
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  void InitTargets() override;
  // The coordinate, velocity (predicted ones while the tree predicts) or
  // acceleration, unchanged; the base value when it cannot be had.
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  // "X", "V" or "A" followed by the element names, else by subsystem "."
  // coordinate.
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
};

}  // namespace zq::results
