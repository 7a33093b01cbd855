#pragma once
// The rod joint data (kind 5, "with rod;"): the distance between the two
// attachment points equals the rod length, a constant or a function of
// time. During a run the length and its first two time derivatives are
// compiled and cached per time (ValueForSolver), and the constraint reads
// them through RodLengthData.

#include <memory>
#include <string>

#include "model/elements/CompiledTimeFunction.h"
#include "model/elements/TimeFunctions.h"
#include "model/joints/Joint.h"

namespace zq::model {

class TRodJoint : public TJointData {
  ZQ_RW_CLASS(TRodJoint, TJointData)
 public:
  explicit TRodJoint(TObject* Owner);
  ~TRodJoint() override;

  int32_t TimeFunctionType() const { return TimeFunction->TimeFunctionType(); }
  void SetTimeFunctionType(int32_t Value) { TimeFunction->SetTimeFunctionType(Value); }

  // Compiles the length's formulas.
  void InitRapidParser() { Compiled->Compile(); }
  // Length, rate and acceleration at time t, cached per time; the model
  // time (*ModelTimeCell) is the formulas' t.
  void ValueForSolver(double t, double& x, double& v, double& a);
  void GetTimeDerivByFiniteDiff(int Index, double& x, double& v, double& a) {
    Compiled->GetTimeDerivByFiniteDiff(Index, x, v, a);
  }
  // The values the rod's constraint uses at time t (see the .cpp).
  void RodLengthData(double t, double& l, double& dl, double& ddl);

  int32_t ConstraintCount(bool) override { return 1; }
  void RefreshFromSimulation() override { Compiled->Clear(); }
  void JointRefresh(TJoint&) override { Refresh(); }
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void ElAssign(TBasicElement* Source, bool KeepHandle) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  void Verify(TStringList& Lists, const std::string& elName, TObject* Element) override;
  // Also sets the same point of the joint element.
  void SetAttachmentPoint(int index1, int index2, const std::string& Value) override;

  std::unique_ptr<TTimeFunction> TimeFunction;
  std::unique_ptr<TCompiledTimeFunction> Compiled;
};

}  // namespace zq::model
