#pragma once
// The set of force vectors that act on chosen bodies of the model, as one
// variable: their active forces (weight, joint forces, force elements), the
// joint reactions and the inertia forces, by conditions. As a scalar it is a
// component or the magnitude of the sum of the forces.

#include "numerics/DyxOArr.h"
#include "results/VectorSetVarInfo.h"

namespace zq::results {

class TBdLstFrcSetVarInfo : public TVectorSetVarInfo {
  ZQ_RW_CLASS(TBdLstFrcSetVarInfo, TVectorSetVarInfo)
 public:
  explicit TBdLstFrcSetVarInfo(TObject* Owner);
  static std::string TypeName() { return "bdvectors"; }
  std::string GetTypeName() const override { return TypeName(); }
  // The force-variable line, then "bdset=" and "conditions=" as lists of
  // integers separated by blanks.
  void SaveKeys(TStringList& Lines) override;
  bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Assign(const TVariableInfo* Source, int Index) override;
  bool EqualTo(TVariableInfo& Other) override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  TVectorType GetVectorType() const override { return vtVectorSet; }
  void InitTargets() override;
  // Codes 0 to 2 a component of the sum of the set's forces (in the
  // reference body's axes with one), 3 its magnitude, others 0.
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  // "FSet:x" (y, z, m) or "VSet", then the conditions "{ARI}".
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  // The names of the set's bodies, each followed by ";".
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
  std::unique_ptr<sim::TFixedVectorList> GetSetOfVectorValue() override;

  // Entry 0: active forces, 1: joint reactions, 2: inertia (1 includes);
  // entries 3 and 4 are kept only.
  numerics::TIntArray v_SetOfConditions;
  // 1-based numbers of bodies of the whole model.
  numerics::TIntArray v_SetOfIndices;
};

}  // namespace zq::results
