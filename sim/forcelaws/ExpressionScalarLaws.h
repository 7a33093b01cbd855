#pragma once
// Scalar force laws whose force comes from elsewhere:
//
// TExpressionScalarFrc  an expression of x, v, t and the model's names
//                       (numeric), or a force routine of the subsystem's
//                       equations library (an external-function record);
// TListScalarFrc        the sum of a list of laws, to which it forwards
//                       every operation;
// TLibraryScalarFrc     the routine of a loaded user force library with the
//                       "EXT_" entry points.
//
// The expression and library laws give their derivatives as forward
// differences with step 1e-5, only while the analytic Jacobians are used.
// Both write into shared objects (the record's x and v, the library): two
// laws on one record or one library are never computed at once.

#include <memory>
#include <vector>

#include "model/forces/ExternalInterface.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::sim {

class TExpressionScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TExpressionScalarFrc, TBasicScalarForce)
 public:
  explicit TExpressionScalarFrc(model::TBasicElement* AParent);
  // An expression record is compiled (a text that does not compile
  // evaluates to 0); an external-function record asks its model's handler
  // for the function and computes through the equations library.
  void SetNumeric() override;
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  bool ElementDependsOnIdentifier(const std::string& aName) override;
  // Start of a run: compiles an expression not compiled yet.
  void SimulationStart();

  bool numeric = true;

 private:
  double Evaluate(double x, double v);
};

class TListScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TListScalarFrc, TBasicScalarForce)
 public:
  // One member per item of the record's list (kinds 1 to 16), in order; only
  // the first external-function item makes one.
  explicit TListScalarFrc(model::TBasicElement* AParent);

  void SetindexForce(int Value) override;
  void SetSimParent(TSimCustomScalarFrc* Value) override;
  void SetMainParent(model::TBasicElement* Value) override;
  void RefreshExpressions(bool ForcesOnly) override;
  void SetNumeric() override;
  // The sum of the members' values and derivatives, each member computed
  // into zeroed outputs.
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  double compute_sin(double x, double v, double t, double f, double a) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  bool ElementDependsOnIdentifier(const std::string& aName) override;
  int MemberCount() const override { return int(FrcList.size()); }
  TBasicScalarForce* Member(int Index) const override;
  // Some item of the record's list is a friction kind (2, 3 or 4).
  bool IsFrictionForce() const override;

  std::vector<std::unique_ptr<TBasicScalarForce>> FrcList;
  bool ShouldAddToForceList = true;
};

class TLibraryScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TLibraryScalarFrc, TBasicScalarForce)
 public:
  explicit TLibraryScalarFrc(model::TBasicElement* AParent);
  // The parameters into the library, each through its own replacement.
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  // Parameters and stored variables pushed, then the library's force. A
  // law whose record names no loaded library gives 0 and says so once.
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // Accepted step: the library's stored variables become the law's.
  void SingleStepEnd();
  void SimulationStarts();
  void SimulationEnd();

  double VarData[3] = {0, 0, 0};
  model::TZQExternalInterface* BfrcInterface = nullptr;  // not owned
  std::vector<double> nParameters;
  std::vector<double> StoredVariables;
  int NStoredVars = 0;

 private:
  double GetY(double t);
  bool fWarned = false;
};

}  // namespace zq::sim
