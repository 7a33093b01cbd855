#pragma once
// Relative motion of bodies as plotted variables: the rotation, angular
// velocity or angular acceleration of body v_nr of subsystem v_isubs
// (TRelAngVarInfo), and the position, velocity or acceleration of its
// point v_ro, or the distance between that point and point v_ro2 of the
// second body with its first and second rates (TRelLinVarInfo), measured
// against body v_body2 of subsystem v_isubs2 (0: the base, absolute
// motion) and given in the axes of body v_bdref of subsystem v_isubsref
// (0: global axes). Components 0..2 are x, y, z, 3 the magnitude, 4 the
// vector.

#include "numerics/VecMat3D.h"
#include "results/VariableInfo.h"

namespace zq::results {

// What both classes share: validity, the value steps, targets and names.
class TRelMotionVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TRelMotionVarInfo, TVariableInfoOO)
 public:
  explicit TRelMotionVarInfo(TObject* Owner) : TVariableInfoOO(Owner) {}
  int GetElementType() const override { return 1; }  // bodies
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  void InitTargets() override;
  // The name setting, then the second body's full name.
  void SetNames() override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;

 protected:
  TRelMotionVarInfo(TObject* Owner, const base::TReadWriteElementClass* OwnClass) : TVariableInfoOO(Owner, OwnClass) {}
  // The moving body, the second body and their subsystems are valid.
  bool ValidBodies() const;
  // The quantity's vector (with the reference body) and scalar.
  virtual void Compute(numerics::TVector3& V, double& S) { V = numerics::TVector3(0.0), S = 0; }
  // The value of components 3 and up.
  virtual double OtherComponent(const numerics::TVector3& V, double S) const { return 0; }
  // "(", the moving body or ElementNames, "/" and the second body when
  // WithSecond and v_body2 >= 1, ")".
  std::string BodiesText(const std::string& ElementNames, bool WithSecond) const;
};

class TRelAngVarInfo : public TRelMotionVarInfo {
  ZQ_RW_CLASS(TRelAngVarInfo, TRelMotionVarInfo)
 public:
  // Measures from the initial orientations (v_loctype_adv 1).
  explicit TRelAngVarInfo(TObject* Owner);
  std::string GetTypeName() const override { return "relang"; }
  void SaveKeys(TStringList& Lines) override;
  TVectorType GetVectorType() const override;
  bool GetIsAcceleration() const override { return v_loctype == 2; }
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;

 protected:
  void Compute(numerics::TVector3& V, double& S) override;
  double OtherComponent(const numerics::TVector3& V, double S) const override;
};

class TRelLinVarInfo : public TRelMotionVarInfo {
  ZQ_RW_CLASS(TRelLinVarInfo, TRelMotionVarInfo)
 public:
  explicit TRelLinVarInfo(TObject* Owner) : TRelMotionVarInfo(Owner, StaticClass()) {}
  std::string GetTypeName() const override { return "rellin"; }
  void SaveKeys(TStringList& Lines) override;
  TVectorType GetVectorType() const override;
  bool GetIsAcceleration() const override { return v_loctype == 2 || v_loctype == 5; }
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;

 protected:
  void Compute(numerics::TVector3& V, double& S) override;
  double OtherComponent(const numerics::TVector3& V, double S) const override;
};

// The full name of body Body of subsystem ISubs: "Base0" for 0, empty for a
// body named "nobody" (any case).
std::string BodyFullNameByIndex(int Body, int ISubs);
// Its plain name, the same way.
std::string BodyNameAsString(int Body, int ISubs);

}  // namespace zq::results
