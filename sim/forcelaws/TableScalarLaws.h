#pragma once
// Scalar force laws read from tables. The laws copy the points of their
// input records into arrays sorted by argument, so the input model is never
// changed:
//
// TPointsScalarFrc            base of the point laws: one table over the
//                             coordinate, its rate, the time or an
//                             expression, with its origin, periodic
//                             repetition and compression sign;
// TPointsNumericScalarFrc     the table of a record's curve, times a
//                             multiplier;
// TPointsExpressionScalarFrc  points whose coordinates are expressions,
//                             evaluated at every refresh;
// TLineListScalarFrc          a family of tables, one selected (or two
//                             blended) by the value of an identifier;
// THysterScalarFrc            hysteresis: six branch tables walked by the
//                             direction of motion, with a reversal branch
//                             generated where the motion turns.
//
// A table is read by binary search (the segment the linear scan from the
// first point would find), so an evaluation costs log n.

#include <array>
#include <memory>
#include <vector>

#include "curves/ArrayFunction.h"
#include "expr/Parser.h"
#include "model/forces/PointLaws.h"
#include "sim/forcelaws/ScalarLaws.h"

namespace zq::model {
class TIdentifier;
}

namespace zq::sim {

// Sorts the pairs by X (ascending), keeping the order of equal arguments.
void SortPointsByX(std::vector<double>& X, std::vector<double>& Y);
// The value and slope of the table at a: the segment ends at the first point
// whose argument is >= a (the last point when none is; the first segment
// when it is the first point), values beyond the ends are extrapolated
// along the end segments; a segment shorter than 1e-12 gives its end value
// and slope 0. At least two points.
void TableValue(const std::vector<double>& X, const std::vector<double>& Y, double a, double& Value, double& Slope);

class TPointsScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(TPointsScalarFrc, TBasicScalarForce)
 public:
  explicit TPointsScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  // The table argument of the origin from its force (AdjustingX off): true
  // when some segment encloses AdjustingFValue, the last such one giving
  // AdjustingXValue.
  bool ComputeAxByAf();

  std::vector<double> PointsX, PointsY;
  double nMultiplier = 1, nMultiplierX = 1;
  model::TBForceDescriptionType ArgumentType = model::bfdtX;
  bool CompressionPositive = false;
  bool AdjustingX = true;
  double AdjustingLength = 0, AdjustingXValue = 0, AdjustingFValue = 0;
  bool CanCompute = true;
  bool Periodic = false;
  double nDelay = 0;
  std::unique_ptr<expr::TEvaluatorList> VariableEvaluatorList;

 protected:
  // The table's argument of (x, v, t); false when the law gives nothing.
  bool Argument(double x, double v, double t, double& a);
  // Steps 2 to 7 of an evaluation on one table.
  void EvaluateTable(const std::vector<double>& X, const std::vector<double>& Y, double a, double& Value,
                     double& dValueX, double& dValueV) const;
  // The table check of the numeric and expression variants (message 986).
  void CheckTable();

 private:
  // Compiles the argument expression with "t" bound to the owning
  // element's time; false when it does not compile.
  bool CompileVariable();
  bool fVariableTried = false;
  double fTime = 0;
};

class TPointsNumericScalarFrc : public TPointsScalarFrc {
  ZQ_CLASS(TPointsNumericScalarFrc, TPointsScalarFrc)
 public:
  explicit TPointsNumericScalarFrc(model::TBasicElement* AParent);
  void RefreshExpressions(bool ForcesOnly) override;
};

class TPointsExpressionScalarFrc : public TPointsScalarFrc {
  ZQ_CLASS(TPointsExpressionScalarFrc, TPointsScalarFrc)
 public:
  explicit TPointsExpressionScalarFrc(model::TBasicElement* AParent);
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;

  std::vector<double> nPointsX, nPointsY;
};

class TLineListScalarFrc : public TPointsScalarFrc {
  ZQ_CLASS(TLineListScalarFrc, TPointsScalarFrc)
 public:
  explicit TLineListScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  void LocalAddToRefreshStringList(TStringList& List) override;

  std::vector<std::vector<double>> APointsX, APointsY;
  model::TIdentifier* Ident = nullptr;
  bool Continuous = false;

 private:
  // Table k (from 1) at (x, v, t); false when it has fewer than 2 points.
  bool Table(int k, double x, double v, double t, double& Value, double& dValueX, double& dValueV);
};

class THysterScalarFrc : public TBasicScalarForce {
  ZQ_CLASS(THysterScalarFrc, TBasicScalarForce)
 public:
  explicit THysterScalarFrc(model::TBasicElement* AParent);
  void compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) override;
  // The branches from the record's points.
  void RefreshExpressions(bool ForcesOnly) override;
  void LocalAddToRefreshStringList(TStringList& List) override;
  // Branch 7, between the unloading branches 4 and 5 at the relative
  // position Alpha.
  void ComputeCurrentYFunction(double Alpha);
  curves::TArrayFunction& Branch(int n) { return DataPoints[size_t(n - 1)]; }

  int hNPoints = 10;
  std::array<curves::TArrayFunction, 7> DataPoints;
  int mode = -1, cmode = -1;
  model::TLoadingType lLoadingType = model::ltSymmetric;
  double AdjustingLength = 0, OriginForce = 0;

 private:
  std::array<numerics::TDoubleArray, 3> harrx, harry;
};

}  // namespace zq::sim
