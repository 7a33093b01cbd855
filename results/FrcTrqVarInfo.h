#pragma once
// Force and torque variables: the reaction of a joint and the force or torque
// of a bipolar force, applied force, linear force, special force, scalar
// torque or contact element on the side of one of its bodies, as a plotted
// variable. Each kind is a class registered under its type word and code;
// every value is read from the running simulation when it is asked for, and
// outside a run (or for anything out of range) the base value stands.

#include <functional>
#include <string>

#include "numerics/VecMat3D.h"
#include "results/VariableInfo.h"

namespace zq::model {
class TBasicElement;
class TSpecialFrc;
}

namespace zq::results {

// Vector kinds of the drawn vectors.

// ---- what the simulation layers answer for the force variables

// The run's joint-reaction flag: joint-reaction variables give values only
// while it is set. Set while runs compute their joint reactions.
extern bool JointReactionsOn;

// A quantity of a contact element and its point (quantity 0 contact force,
// 1 normal, 2 friction, 3 penetration in x, 4 power or contact point, 5 work
// or relative velocity); Point 0 the whole element, else that contact point.
// Both outputs zero when the element has no simulation element. The
// simulation's own queries unless replaced (tests put stand-ins here).
using TContactQuantityAndPoint = std::function<void(model::TBasicElement* Element, int Quantity, int PointIndex,
                                                    numerics::TVector3& Vector, numerics::TVector3& Point)>;
extern TContactQuantityAndPoint GetContactQuantityAndPoint;
// The number of points of a point-set contact (0 unknown).
extern std::function<int(model::TBasicElement* Element)> ContactPointCount;

// The state of an air spring of a run, in SI units (pressure absolute, Pa;
// temperature in K; the spring's axial force, N).
struct TAirSpringState {
  double CurrentHeight = 0, Pressure = 0, Volume = 0, Mass = 0, Temperature = 0;
  double Force = 0;
};
// The state of the air spring of a special force; false when it has none.
// Empty until the pneumatic simulation is built.
extern std::function<bool(model::TBasicElement* Element, TAirSpringState& State)> GetAirSpringState;
// The pneumatic manager works with gauge pressures.
extern std::function<bool()> PressureIsGauge;

// The shown air-spring quantity (codes 6 height, 7 pressure, 8 volume, 9
// mass, 10 temperature) with the unit selectors: Imperial non-zero, else
// Metric (pressure 1 MPa, 2 atmospheres, other Pa; volume 1 litres).
double AirSpringQuantity(const TAirSpringState& State, int Code, bool Gauge, int Imperial, int Metric);

// (F - F0) / F0 on the last of the axes x, y, z whose |F0| exceeds 1e-20;
// false when none does.
bool DynamicRatio(const numerics::TVector3& F, const numerics::TVector3& F0, double& Ratio);

class TFrcTrqVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TFrcTrqVarInfo, TVariableInfoOO)
 public:
  explicit TFrcTrqVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  // The base record, then "actson=..; loctype=..; bdref=..; subref=..;
  // component=..;" on one line.
  void SaveKeys(TStringList& Lines) override;
  bool ReadParameter_(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Assign(const TVariableInfo* Source, int Index) override;
  bool EqualTo(TVariableInfo& Other) override;
  TVectorType GetVectorType() const override;
  // Component 4 (vector) to the animation windows, others to the graphs and
  // lists; both to expressions.
  void InitTargets() override;
  // "L" for code 5, "VL" for 6, the base's for 0 to 4, nothing above.
  std::string GetComponentSuffix(int Component) const override;

  // Which of the element's bodies the force is taken on: 1 or 2.
  int32_t v_ActsOnBody = 1;

 protected:
  TFrcTrqVarInfo(TObject* Owner, const base::TReadWriteElementClass* OwnClass);
  // v_isubs names a subsystem of the run (and, unless Ignored is skipped,
  // the descriptor is not ignored).
  bool SubsystemValid(bool CheckIgnored = true) const;
  // The input element (v_nr) of a kind in subsystem v_isubs's model; null
  // outside its elements.
  model::TBasicElement* InputElement(int Kind) const;
  int ElementCountOf(int Kind) const;
  // Steps 6 to 9 of the value: the reference body's axes (Frame and v_bdref
  // >= 1), the extra rotation (always with RotateAlways, else only with a
  // reference body), the component and the ZDown sign. False (the base value
  // stands) for a component above 2 or a reference body the run lacks.
  bool ComponentOf(numerics::TVector3 V, bool Frame, bool RotateAlways, double& Value) const;
  // Compatibility common to the family: the element name rebinding, else
  // the count and the reference-body check.
  bool CheckCommon(int Kind, int Count, bool& NeedSetName, bool IgnoreNonCompatible);
  // Element full name: aElementNames when given, else the simulated model's
  // name of the element; the comment's name from the subsystem's model.
  std::string NameOrElement(int Kind, const std::string& ElementNames) const;
  std::string CommentName(int Kind, const std::string& ElementNames) const;
  // The value and the vectors of a bipolar force or scalar torque from its
  // routine: coordinate (5), rate (6), the law's signed value (3, 4 and
  // above 6) or a component of the vector.
  using TScalarLawVectors = void (*)(int Index, int ISubs, int Side, numerics::TVector3& Vector,
                                     numerics::TVector3& Point, double& Value, double& Coord, double& Rate);
  double ScalarLawValue(TScalarLawVectors Routine, int Kind, bool CheckIgnored, Coordin& Vector, Coordin& Point);
  void ScalarLawVectors(TScalarLawVectors Routine, bool CheckIgnored, Coordin& Vector, Coordin& Point);
};

class TReactionVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TReactionVarInfo, TFrcTrqVarInfo)
 public:
  explicit TReactionVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "react"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
};

class TAFrcVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TAFrcVarInfo, TFrcTrqVarInfo)
 public:
  explicit TAFrcVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "afrc"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
};

class TBFrcVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TBFrcVarInfo, TFrcTrqVarInfo)
 public:
  explicit TBFrcVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "bfrc"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetComponentComment(int Component) const override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;

 protected:
  TBFrcVarInfo(TObject* Owner, const base::TReadWriteElementClass* OwnClass) : TFrcTrqVarInfo(Owner, OwnClass) {}
};

class TSTrqVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TSTrqVarInfo, TFrcTrqVarInfo)
 public:
  explicit TSTrqVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "strq"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  // Computed also while the descriptor is ignored.
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  TVectorType GetVectorType() const override { return vtMoment; }
  std::string GetComponentComment(int Component) const override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
};

class TLFrcVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TLFrcVarInfo, TFrcTrqVarInfo)
 public:
  explicit TLFrcVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "lfrc"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
};

class TSFrcVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TSFrcVarInfo, TFrcTrqVarInfo)
 public:
  explicit TSFrcVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "sfrc"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;

 private:
  // Force, torque, point and reference force of a spring or air spring.
  void SpringVectors(model::TSpecialFrc& E, numerics::TVector3& F, numerics::TVector3& T, numerics::TVector3& P,
                     numerics::TVector3& F0) const;
};

class TCsingleFrcVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TCsingleFrcVarInfo, TFrcTrqVarInfo)
 public:
  explicit TCsingleFrcVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  static std::string TypeName() { return "csinglefrc"; }
  std::string GetTypeName() const override { return TypeName(); }
  int GetElementType() const override;
  // The force-variable line, then the point index, the quantity line and,
  // when the point is not zero, its non-zero coordinates.
  void SaveKeys(TStringList& Lines) override;
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  TVectorType GetVectorType() const override;
  double GetVarValue(Coordin& Vector, Coordin& Point) override;
  void GetVectValue(Coordin& Vector, Coordin& Point) override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override;
  std::string GetStandardComment(int Kind, const std::string& ElementNames) const override;
  virtual std::string GetQuantityComment(int Quantity) const;
  virtual std::string GetContactComponentComment(int Component) const;

 private:
  model::TBasicElement* Contact() const;
  bool IsPointSet() const;
  // The quantity vector and point after the body's sign; false when the
  // element is missing.
  bool Quantity(numerics::TVector3& V, numerics::TVector3& P) const;
};

// Registers the classes under their type words and codes.
void RegisterForceVarInfoClasses();

}  // namespace zq::results
