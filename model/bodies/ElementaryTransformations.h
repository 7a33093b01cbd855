#pragma once
// Elementary transformations (ETs): the links of a generalized joint's chain
// from the frame of body 1 to the frame of body 2. Each ET is one translation
// along, or one rotation about, an axis; constant, a degree of freedom, or a
// function of time. The ET owns one data object of its kind's class:
//
//   kind  short  word  data class  meaning
//    -1                (none)      undefined; every new ET starts here
//     0   TC     tc    TETtc       constant translation by three expressions
//     1   TV     tv    TETtvrv     translation, a degree of freedom
//     2   TT     tt    TETttrt     translation driven by a time function
//     3   RV     rv    TETtvrv     rotation, a degree of freedom
//     4   RT     rt    TETttrt     rotation driven by a time function
//     5   RC     rc    TETrc       rotation by a constant angle
//
// Angles of RV and RC are kept in degrees (lCoord0); a time function of an
// RT gives radians. A degree of freedom carries its joint force law
// (TScalarForce); a driven coordinate compiles its time function with its
// first and second time derivatives once and evaluates them per time.
//
// Twins: a variable ET may own a hidden time-dependent twin and a driven ET
// a hidden variable twin ("with hidden_ett;" / "with hidden_etv;" records),
// which keeps the parameters of the other kind while the ET is of this kind.
//
// Record (nested in the joint's record):
//   "  with et; type=rv; enabled = false; ex=0; ey=0; ez=1; coord0=30; "
// followed by the kind's lines (fixation, the joint force's "with
// scalarforce;" record, the time function's keys, a twin's record).

#include <array>
#include <atomic>
#include <functional>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/elements/BasicElement.h"
#include "model/elements/CompiledTimeFunction.h"
#include "model/elements/TimeFunctions.h"
#include "numerics/OOList.h"
#include "numerics/VecMat3D.h"

namespace zq::expr {
class TEvaluatorList;
}

namespace zq::model {

class TScalarForce;
class TJointData;
class TETttrt;
class TETtvrv;

enum TETKind : int32_t {
  etNone = -1,
  etTC = 0,
  etTV = 1,
  etTT = 2,
  etRV = 3,
  etRT = 4,
  etRC = 5,
  // The names the symbolic positions use.
  etTranslationConst = etTC,
  etRotationTimeFunction = etRT,
  etRotationConst = etRC,
};

inline bool IsVariableETKind(int32_t K) { return K == etTV || K == etRV; }
inline bool IsTimeETKind(int32_t K) { return K == etTT || K == etRT; }
inline bool IsConstETKind(int32_t K) { return K == etTC || K == etRC; }

// Data of a constant translation: three component expressions.
class TETtc : public TBasicElement {
  ZQ_RW_CLASS(TETtc, TBasicElement)
 public:
  explicit TETtc(TObject* Owner);

  // Component i (1..3).
  std::string GetEVector(int i) const { return i >= 1 && i <= 3 ? StrVector[size_t(i - 1)] : std::string(); }
  // Stores the text and evaluates it with the owner's identifiers (0 when it
  // cannot be evaluated).
  void SetEVector(int i, const std::string& Text);

  void RefreshNumeric() override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  std::string GetLongName() const override { return TBasicElement::GetLongName() + ".TC"; }
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList&, const std::string&, TObject*) override {}
  void GetSimulationRefreshList(TStringList&) override {}

  std::array<std::string, 3> StrVector;
  numerics::TVector3 NumVector{0.0};
};

// Common data of the axis kinds (TV, TT, RV, RT, RC).
class TETGeneral : public TBasicElement {
  ZQ_RW_CLASS(TETGeneral, TBasicElement)
 public:
  explicit TETGeneral(TObject* Owner);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  // Message 247 when the axis is zero.
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void GetSimulationRefreshList(TStringList&) override {}

  TJointData* jParent = nullptr;
  numerics::TVector3 SimEVector{0.0};
  double lCoord0 = 0;
};

class TETrc : public TETGeneral {
  ZQ_RW_CLASS(TETrc, TETGeneral)
 public:
  explicit TETrc(TObject* Owner) : TETGeneral(Owner) {}
  std::string GetLongName() const override { return TBasicElement::GetLongName() + ".RC"; }
  // The angle (degrees) and unit axis of the rotation A^T.
  void SetFromOrientation(const numerics::TMatrix3& A);
};

// Data of a degree of freedom (TV, RV).
class TETtvrv : public TETGeneral {
  ZQ_RW_CLASS(TETtvrv, TETGeneral)
 public:
  explicit TETtvrv(TObject* Owner);
  ~TETtvrv() override;

  std::string GetLongName() const override { return TBasicElement::GetLongName() + ".ETVar"; }
  bool Fixation() const { return fFixation; }
  void SetFixation(bool Value) { fFixation = Value; }

  // Lists the law as "ParentName.force<Index>" (a force list its members).
  void AddScalarFrc(const std::string& ParentName, TStringList& List, int Index);
  // A law that holds the force element becomes none.
  void RemoveScalarFrc(TObject* Force);

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The fixation line and the joint force's record; with WithTwin also the
  // twin's "with hidden_ett;" record.
  void SaveLines(TStringList& Lines, bool WithTwin);
  void Save(TStringList& Lines) override { SaveLines(Lines, true); }
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // A nested "scalarforce" record reads into the joint force.
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  void AddClassVariable(base::TReadWriteElement*& Element) override;

  // Links the twin both ways (the partner is owned by this object).
  void SetTwin(TETttrt* Twin);
  TETttrt* Twin() const { return ETttrt; }

  bool CircularBreak = false;
  TScalarForce* jointForce = nullptr;  // owned
  double ForceValue = 0;
  double JacobianFactor = 0;
  bool Stiff = false;
  bool frcEnabled = false;
  bool RotationDOF = false;

 private:
  friend class TETttrt;
  bool fFixation = false;
  TETttrt* ETttrt = nullptr;  // owned
  bool fOwnsTwin = true;
};

using TExternalTimeFunction = void (*)(int32_t SubsIndex, double t, double& x, double& v, double& a);
// The routine of a user library for an "external" time function: the top
// model object's external-function event, installed by the simulation's unit
// (from the subsystems' equations libraries); unset, the routine stays unbound.
using TExternalTimeFunctionSource = std::function<TExternalTimeFunction(TZQCustomObject* Top, const std::string& Name)>;
extern TExternalTimeFunctionSource ExternalTimeFunctionSource;

// Data of a driven coordinate (TT, RT).
class TETttrt : public TETGeneral {
  ZQ_RW_CLASS(TETttrt, TETGeneral)
 public:
  explicit TETttrt(TObject* Owner);
  ~TETttrt() override;

  std::string GetLongName() const override { return TBasicElement::GetLongName() + ".ETTime"; }
  int32_t TimeFunctionType() const { return TimeFunction->TimeFunctionType(); }
  void SetTimeFunctionType(int32_t Value) { TimeFunction->SetTimeFunctionType(Value); }
  // For the "expression" kind: a text that differs other than in letter
  // case replaces the expression and drops the compiled formulas.
  void SetNewSOfT(const std::string& Value);
  // A plain number; or, in a six-degree-of-freedom joint, an expression of
  // identifiers only. Only the "expression" kind can be constant.
  bool IsConstant() const;

  // The time function's value at t.
  double Value(double t) { return TimeFunction->Value(t, 0); }
  // Coordinate, velocity and acceleration at time t (TCompiledTimeFunction):
  // the formulas read the model time (*ModelTimeCell), which the caller has
  // set to t; they are compiled on first use and again whenever the time
  // function changed since.
  void ValueForSolver(double t, double& x, double& v, double& a) {
    if (!Compiled->Current()) InitRapidParserTFunc();
    Compiled->ValueForSolver(t, x, v, a);
  }
  // Compiles the formulas of the time function's kind.
  void InitRapidParserTFunc();
  void GetTimeDerivByFiniteDiff(int Index, double& x, double& v, double& a) {
    Compiled->GetTimeDerivByFiniteDiff(Index, x, v, a);
  }
  // Drops the compiled formulas and the cached time (after a run).
  void ClearCompiled();
  const expr::TEvaluatorList* Evaluators() const { return Compiled->Evaluators(); }
  int CompileCount() const { return Compiled->CompileCount(); }

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // The time function's keys; with WithTwin also the twin's "with
  // hidden_etv;" record.
  void SaveLines(TStringList& Lines, bool WithTwin);
  void Save(TStringList& Lines) override { SaveLines(Lines, true); }
  void RefreshNumeric() override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;

  void SetTwin(TETtvrv* Twin);
  TETtvrv* Twin() const { return EtTvRv; }

  TExternalTimeFunction fExternalTimeFunction = nullptr;
  bool CircularBreak = false;
  std::unique_ptr<TTimeFunction> TimeFunction;
  // The compiled formulas with their cache, finite-difference flag and the
  // identifier-control event of the finite differences.
  std::unique_ptr<TCompiledTimeFunction> Compiled;

 private:
  friend class TETtvrv;
  TETtvrv* EtTvRv = nullptr;  // owned
  bool fOwnsTwin = true;
};

class TET : public TBasicElement {
  ZQ_RW_CLASS(TET, TBasicElement)
 public:
  // A count that moves on whenever any ET is made or destroyed or changes
  // its kind, its data object or its enabled flag: what was resolved from a
  // list of ETs (kinds, typed data, enabled ones) still holds while the
  // count and the list's entries are the same.
  static uint64_t LayoutGeneration() { return fLayoutGeneration.load(std::memory_order_relaxed); }

  explicit TET(TObject* Owner);
  ~TET() override;

  int32_t ETType() const { return fETType; }
  // Replaces the data object when the new kind's data class differs (see the
  // unit comment); a change between TV and RV or TT and RT keeps it.
  void SetETType(int32_t Kind);
  static const base::TReadWriteElementClass* GetETRef(int32_t Kind);
  // Switches a degree of freedom to the driven coordinate of its axis kind
  // (TV to TT, RV to RT) or back, keeping both data objects linked: the
  // twin of the old data becomes the ET's data, or, without a twin, a new
  // data object of the new kind, linked to the old one, with its axis (a
  // new driven coordinate is given the CAD function). The ET's data always
  // takes the old data's axis. True when a new data object was made; any
  // other pair of kinds changes nothing.
  bool SwitchTwin(int32_t Kind);
  bool Enabled() const { return fEnabled; }
  void SetEnabled(bool Value) {
    if (Value != fEnabled) LayoutChanged();
    fEnabled = Value;
  }

  TBasicElement* Data() const { return ETData.get(); }
  TETtc* Tc() const;
  TETGeneral* General() const;
  TETtvrv* TvRv() const;
  TETttrt* TtRt() const;
  TETrc* Rc() const;
  // The axis of an axis kind (zero for a TC or without data).
  numerics::TVector3 Axis() const;
  void SetAxis(const numerics::TVector3& Value);
  // lCoord0 of an axis kind (0 otherwise).
  double Coord() const;
  void SetCoord(double Value);

  // The short name of the kind and its axis letter, "(-)" when disabled;
  // also renames the ET.
  std::string GetETName();
  // A TV becomes a TT, an RV an RT, driven by the expression.
  void ConvertToTimeFunction(const std::string& Expression);
  // Applies the ET to the running frame (r, M).
  void ApplyToFrame(numerics::TVector3& r, numerics::TMatrix3& M) const;

  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void AfterReadElement(base::TReadWriteElement*& Element) override;
  base::TReadWriteElement* UpperClassCase(const base::TReadWriteElementClass* ClassRef) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void RefreshNumeric() override;
  void SetBasicOwner(TBasicElement* Value) override;
  void SetName(const std::string& Value) override;
  void SetElOwner(TZQCustomObject* Value) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Scan(TOnScanZQElem ScanProc, void* Info) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  void GetSimulationRefreshList(TStringList&) override {}

  bool CanLinear = true;
  bool NegativizeTc = false;

 private:
  static void LayoutChanged() { fLayoutGeneration.fetch_add(1, std::memory_order_relaxed); }
  static inline std::atomic<uint64_t> fLayoutGeneration{0};
  std::unique_ptr<TBasicElement> ETData;
  int32_t fETType = etNone;
  bool fEnabled = true;
};

using TETList = numerics::TOOListOf<TET>;

// A new constant rotation (RC) equal to the rotation matrix: the axis and the
// angle (degrees) of the matrix.
TET* CreateETFromVectors(const numerics::TMatrix3& Rotation, TObject* Owner);
// The angle (radians, 0..pi) and unit axis of a rotation matrix; axis
// (1, 0, 0) and angle 0 for the identity.
void MatrixToAxisAngle(const numerics::TMatrix3& M, double& Angle, numerics::TVector3& Axis);

}  // namespace zq::model
