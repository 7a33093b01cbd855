/*
 * Computes scalar forces and their derivatives from point tables, families of tables and
 * hysteresis branches. Constructors copy settings and points out of the parent record,
 * LocalAddToRefreshStringList hands out the addresses of fields that expressions fill,
 * RefreshExpressions derives offsets and tables from those fields, and compute reads the result.
 * The point laws share one path: Argument maps coordinate, rate and time to a table argument,
 * EvaluateTable scales and wraps it, and TableValue interpolates. The hysteresis law instead keeps
 * state between steps, the branch it is on, so its result depends on the motion so far.
 */
#include "sim/forcelaws/TableScalarLaws.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/bodies/Body.h"
#include "model/elements/BasicElement.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "sim/forcelaws/ScalarForceElement.h"

namespace zq::sim {

void SortPointsByX(std::vector<double>& X, std::vector<double>& Y) {
  const size_t n = std::min(X.size(), Y.size());
  // The sort runs on indices because the pairs live in two separate arrays. A stable order matters
  // for jumps: (1, 0) followed by (1, 5) must keep stepping from 0 up to 5.
  std::vector<size_t> order(n);
  std::iota(order.begin(), order.end(), size_t(0));
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return X[a] < X[b]; });
  std::vector<double> x(n), y(n);
  for (size_t i = 0; i < n; ++i) {
    x[i] = X[order[i]];
    y[i] = Y[order[i]];
  }
  // When the arrays differ in length, entries past the shorter one stay where they were; readers
  // of the table also stop at the shorter length.
  std::copy(x.begin(), x.end(), X.begin());
  std::copy(y.begin(), y.end(), Y.begin());
}

void TableValue(const std::vector<double>& X, const std::vector<double>& Y, double a, double& Value, double& Slope) {
  const size_t n = std::min(X.size(), Y.size());
  size_t i = size_t(std::lower_bound(X.begin(), X.begin() + std::ptrdiff_t(n), a) - X.begin());
  // Needs n >= 2: with n = 0 the subtraction would wrap around, and with n = 1 the next line would
  // index past the end. EvaluateTable checks this before calling.
  if (i >= n) i = n - 1;
  if (i == 0) i = 1;
  const double dx = X[i] - X[i - 1];
  // Equal arguments inside the table are normally passed over, since the search stops at the first
  // of them. This case is met at the ends: X = {0, 0, 1} with a = -1 gives i = 1 and returns Y[1]
  // instead of dividing by zero.
  if (std::fabs(dx) < 1e-12) {
    Value = Y[i];
    Slope = 0;
    return;
  }
  Slope = (Y[i] - Y[i - 1]) / dx;
  Value = Y[i - 1] + Slope * (a - X[i - 1]);
}

namespace {

void ShowInformation(int Text, const std::string& Name) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), {Name}), base::mtInformation, {base::mbOK}, 0, false);
}

}  // namespace

// ------------------------------------------------------------ point laws

TPointsScalarFrc::TPointsScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  // For a parent of another record type the cast gives null and the member defaults stay in force.
  if (auto* p = dynamic_cast<model::TBFrcCustomPoints*>(AParent)) {
    CompressionPositive = p->CompressionPositive;
    AdjustingX = p->XAdjustment;
    Periodic = p->Periodic;
    ArgumentType = p->ForceDescriptionType;
  }
}

bool TPointsScalarFrc::CompileVariable() {
  // Set before anything can fail, so Argument does not parse a bad expression again at every
  // evaluation.
  fVariableTried = true;
  auto* p = dynamic_cast<model::TBFrcCustomPoints*>(Parent);
  if (!p) return false;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::TParser& parser = *expr::GlobalParser;
  parser.Clear();
  // The parser receives the address of fTime, not a value, which is why Argument stores t there
  // before it evaluates the expression.
  parser.AddVariable("t", &fTime);
  if (model::TZQCustomObject* owner = p->GetElOwner()) {
    if (owner->IdentifierList) parser.OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
    parser.OnGetVariableReference = owner->VariableReferenceHandler();
  }
  auto list = std::make_unique<expr::TEvaluatorList>();
  try {
    list->AddFormula(p->Variable);
  } catch (...) {
    // The parser is global and was given pointers into this law and its owner, so it is cleared on
    // the failing path as well as after success.
    parser.Clear();
    return false;
  }
  parser.Clear();
  VariableEvaluatorList = std::move(list);
  return true;
}

bool TPointsScalarFrc::Argument(double x, double v, double t, double& a) {
  switch (ArgumentType) {
    case model::bfdtX: a = x - AdjustingLength + AdjustingXValue; break;
    case model::bfdtV: a = v; break;
    case model::bfdtT:
      a = t;
      // The delay counts for periodic tables alone: with nDelay = 2, t = 1.5 gives no force and t
      // = 5 reads the table at 3. Time returns early so that the compression sign below cannot
      // mirror it.
      if (Periodic) {
        if (t < nDelay) return false;
        a = t - nDelay;
      }
      return true;
    case model::bfdtVar: {
      if (!VariableEvaluatorList && !fVariableTried) CompileVariable();
      if (!VariableEvaluatorList || VariableEvaluatorList->Count() < 1) return false;
      fTime = t;
      a = VariableEvaluatorList->GetEvaluate(0) - AdjustingLength + AdjustingXValue;
      break;
    }
  }
  // The sign turns after the origin shift, so an AdjustingXValue must be stored already negated
  // for a compression-positive law; RefreshExpressions and ComputeAxByAf both do so.
  if (CompressionPositive) a = -a;
  return true;
}

void TPointsScalarFrc::EvaluateTable(const std::vector<double>& X, const std::vector<double>& Y, double a,
                                     double& Value, double& dValueX, double& dValueV) const {
  a *= nMultiplierX;
  const size_t n = std::min(X.size(), Y.size());
  if (Periodic && n >= 2) {
    const double w = X[n - 1] - X[0];
    // Shifts the argument by whole periods into the table's range. For X from 0 to 2, a = 5 gives
    // nearbyint(2.0) = 2 periods and lands on 1; a = -0.5 gives -1 period and lands on 1.5.
    if (w > 0) a -= std::nearbyint((a - X[0]) / w - 0.5) * w;
  }
  Value = dValueX = dValueV = 0;
  if (n < 2 || !CanCompute) return;
  double value = 0, slope = 0;
  TableValue(X, Y, a, value, slope);
  Value = value * nMultiplier;
  if (ArgumentType == model::bfdtX) dValueX = slope * nMultiplier;
  if (ArgumentType == model::bfdtV) dValueV = slope * nMultiplier;
  // The argument was negated in Argument, so by the chain rule the derivatives change sign while
  // the value does not.
  if (CompressionPositive) {
    dValueX = -dValueX;
    dValueV = -dValueV;
  }
}

void TPointsScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  Value = dValueX = dValueV = 0;
  double a = 0;
  if (!Argument(x, v, t, a)) return;
  EvaluateTable(PointsX, PointsY, a, Value, dValueX, dValueV);
}

void TPointsScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  auto* p = dynamic_cast<model::TBFrcCustomPoints*>(Parent);
  if (!p) return;
  nMultiplierX = 1;
  // Makes the table argument equal AdjustingFValue at x = AdjustingLength. With a value of 3 and
  // compression positive, -3 is stored and Argument's negation brings back 3.
  if (AdjustingX) AdjustingXValue = p->CompressionPositive ? -AdjustingFValue : AdjustingFValue;
  if (ArgumentType == model::bfdtV || ArgumentType == model::bfdtT) AdjustingXValue = AdjustingLength = 0;
}

void TPointsScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  if (auto* p = dynamic_cast<model::TBFrcPoints*>(Parent)) AddExpressionParameter(List, p->Multiplier, &nMultiplier);
  if (auto* p = dynamic_cast<model::TBFrcCustomPoints*>(Parent)) {
    AddExpressionParameter(List, p->OriginXValue, &AdjustingLength);
    // This value has two roles: with AdjustingX on it is the table argument at the origin,
    // otherwise it is the force whose argument ComputeAxByAf looks up.
    AddExpressionParameter(List, p->OriginYValue, &AdjustingFValue);
    AddExpressionParameter(List, p->DelayStr, &nDelay);
  }
}

bool TPointsScalarFrc::ComputeAxByAf() {
  if (AdjustingX) return true;
  const size_t n = std::min(PointsX.size(), PointsY.size());
  bool found = false;
  // Written as i + 1 < n because n - 1 would wrap around for an empty table.
  for (size_t i = 0; i + 1 < n; ++i) {
    const double y0 = PointsY[i], y1 = PointsY[i + 1];
    if (AdjustingFValue < std::min(y0, y1) || AdjustingFValue > std::max(y0, y1)) continue;
    const double x0 = PointsX[i], x1 = PointsX[i + 1];
    // Inverse interpolation: for points (0, 0) and (2, 10) a force of 4 gives 0 + 2 * 4 / 10 =
    // 0.8. A level segment has no unique answer and gives its start. The loop goes on, so a later
    // enclosing segment replaces this result.
    AdjustingXValue = std::fabs(y1 - y0) < 1e-12 ? x0 : x0 + (x1 - x0) * (AdjustingFValue - y0) / (y1 - y0);
    if (CompressionPositive) AdjustingXValue = -AdjustingXValue;
    found = true;
  }
  return found;
}

void TPointsScalarFrc::CheckTable() {
  if (ComputeAxByAf()) {
    CanCompute = true;
    return;
  }
  // Shown only when the state changes from usable to unusable, so repeated refreshes of the same
  // bad table do not repeat the message. While CanCompute is false, EvaluateTable returns zeros; a
  // later good refresh turns the law on again.
  if (CanCompute) ShowInformation(986, ParentName());
  CanCompute = false;
}

TPointsNumericScalarFrc::TPointsNumericScalarFrc(model::TBasicElement* AParent) : TPointsScalarFrc(AParent) {
  auto* p = dynamic_cast<model::TBFrcPoints*>(AParent);
  // Without a curve the table stays empty and EvaluateTable yields zero force.
  if (!p || !p->Curve) return;
  for (int i = 0; i < p->Curve->Count(); ++i) {
    PointsX.push_back(p->Curve->GetItem(i)->X());
    PointsY.push_back(p->Curve->GetItem(i)->Y());
  }
  SortPointsByX(PointsX, PointsY);
}

void TPointsNumericScalarFrc::RefreshExpressions(bool ForcesOnly) {
  TPointsScalarFrc::RefreshExpressions(ForcesOnly);
  CheckTable();
}

TPointsExpressionScalarFrc::TPointsExpressionScalarFrc(model::TBasicElement* AParent) : TPointsScalarFrc(AParent) {
  auto* p = dynamic_cast<model::TBFrcPointsSymb*>(AParent);
  const size_t n = p ? size_t(p->PointCount()) : 0;
  // Sized here, before LocalAddToRefreshStringList passes out the addresses of single elements.
  // Resizing these vectors afterwards would leave those addresses dangling.
  nPointsX.assign(n, 0.0);
  nPointsY.assign(n, 0.0);
  PointsX.assign(n, 0.0);
  PointsY.assign(n, 0.0);
}

void TPointsExpressionScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  TPointsScalarFrc::LocalAddToRefreshStringList(List);
  auto* p = dynamic_cast<model::TBFrcPointsSymb*>(Parent);
  if (!p) return;
  for (int i = 0; i < p->PointCount() && size_t(i) < nPointsX.size(); ++i) {
    AddExpressionParameter(List, p->Points[i]->GetPoint(1), &nPointsX[size_t(i)]);
    AddExpressionParameter(List, p->Points[i]->GetPoint(2), &nPointsY[size_t(i)]);
  }
}

void TPointsExpressionScalarFrc::RefreshExpressions(bool ForcesOnly) {
  TPointsScalarFrc::RefreshExpressions(ForcesOnly);
  nMultiplier = 1;
  // Sorting works on a copy because element i of nPointsX and nPointsY stays tied to the
  // expressions of point i; sorting them in place would mix up the points at the next refresh.
  PointsX = nPointsX;
  PointsY = nPointsY;
  SortPointsByX(PointsX, PointsY);
  CheckTable();
}

// -------------------------------------------------------------- line list

TLineListScalarFrc::TLineListScalarFrc(model::TBasicElement* AParent) : TPointsScalarFrc(AParent) {
  CompressionPositive = false;
  auto* p = dynamic_cast<model::TBFrcLineList*>(AParent);
  if (!p) return;
  ArgumentType = p->ForceDescriptionType;
  Continuous = p->ContinuousIdentifier;
  model::TZQCustomObject* owner = p->GetElOwner();
  if (owner && owner->IdentifierList) Ident = owner->IdentifierList->FindByName(p->LineIdentifier);
  if (!p->LineList) return;
  for (int k = 0; k < p->LineList->Count(); ++k) {
    std::vector<double> x, y;
    if (curves::TCustomContinuum* c = p->LineList->GetItem(k))
      for (int i = 0; i < c->Count(); ++i) {
        x.push_back(c->GetItem(i)->X());
        y.push_back(c->GetItem(i)->Y());
      }
    SortPointsByX(x, y);
    // A missing curve still adds an empty table, so table numbers keep matching positions in the
    // record's list.
    APointsX.push_back(std::move(x));
    APointsY.push_back(std::move(y));
  }
}

void TLineListScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcLineList*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->MultiplierY, &nMultiplier);
  AddExpressionParameter(List, p->MultiplierX, &nMultiplierX);
}

bool TLineListScalarFrc::Table(int k, double x, double v, double t, double& Value, double& dValueX,
                               double& dValueV) {
  const auto& X = APointsX[size_t(k - 1)];
  const auto& Y = APointsY[size_t(k - 1)];
  // False means the table is too short and leaves the outputs untouched, whereas a missing
  // argument returns true with zeros. The blending in compute relies on this difference.
  if (X.size() < 2) return false;
  double a = 0;
  // A family has no argument expression of its own: the variable kind
  // gives no force.
  if (ArgumentType == model::bfdtVar || !Argument(x, v, t, a)) {
    Value = dValueX = dValueV = 0;
    return true;
  }
  EvaluateTable(X, Y, a, Value, dValueX, dValueV);
  return true;
}

void TLineListScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  Value = dValueX = dValueV = 0;
  const int N = int(APointsX.size());
  if (!Enabled || N == 0 || !Ident) return;
  const double s = Ident->Value();
  if (!Continuous) {
    // Rounds to the nearest table number, so 2.6 selects table 3. The negated test below also
    // turns away NaN, which would fail a plain comparison with either limit.
    const double k = std::nearbyint(s);
    if (!(k >= 1 && k <= N)) return;
    if (!Table(int(k), x, v, t, Value, dValueX, dValueV)) Value = dValueX = dValueV = 0;
    return;
  }
  if (!(s > 0)) return;
  const double a = std::fabs(s);
  if (a < 1) {
    // Below 1 the force of the first table fades in proportionally: an identifier value of 0.25
    // gives a quarter of it.
    if (Table(1, x, v, t, Value, dValueX, dValueV)) Value *= a;
    return;
  }
  if (a < N) {
    const int j = int(std::floor(a));
    double Fj = 0, dx = 0, dv = 0;
    if (!Table(j, x, v, t, Fj, dx, dv)) return;
    // Stored before table j + 1 is read: if that one is too short, the result of table j stands.
    Value = Fj;
    dValueX = dx;
    dValueV = dv;
    double Fj1 = 0;
    if (!Table(j + 1, x, v, t, Fj1, dValueX, dValueV)) return;
    // With an identifier value of 2.25, j is 2 and the force is F2 + 0.25 * (F3 - F2).
    Value = Fj + (a - j) * (Fj1 - Fj);
    return;
  }
  // From the last table on, the force grows in proportion: with N = 3 a value of 4.5 gives 1.5
  // times table 3, and exactly 3 gives the table itself.
  if (Table(N, x, v, t, Value, dValueX, dValueV)) Value *= a / N;
}

// -------------------------------------------------------------- hysteresis

namespace {

// Indexed by branch number, entry 0 being a filler. Rising past a branch's end leads 1, 4, 3, 6;
// falling below its start leads 6, 5, 2, 1. The generated branch 7 leaves upwards to 3 and
// downwards to 2.
constexpr int NextBranch[8] = {0, 4, 5, 6, 3, 6, 6, 3};
constexpr int PrevBranch[8] = {0, 1, 1, 4, 1, 2, 5, 2};

}  // namespace

THysterScalarFrc::THysterScalarFrc(model::TBasicElement* AParent) : TBasicScalarForce(AParent) {
  for (auto& a : harrx) a.assign(size_t(hNPoints), 0.0);
  for (auto& a : harry) a.assign(size_t(hNPoints), 0.0);
  if (auto* p = dynamic_cast<model::TBFrcHysteresis*>(AParent)) {
    lLoadingType = p->LoadingType;
    for (int n = 1; n <= 6; ++n)
      Branch(n).SetOrder(size_t(n - 1) < p->InterpolationOrder.size() ? p->InterpolationOrder[size_t(n - 1)] : 1);
    Branch(7).SetOrder(Branch(5).Order());
  }
  OnSimulationStarts = [this] { mode = -1; };
  // compute starts from mode and writes its choice to cmode, so trial evaluations within a step do
  // not move the law along; the branch is adopted when the step ends.
  OnSingleStepEnd = [this] { mode = cmode; };
}

void THysterScalarFrc::LocalAddToRefreshStringList(TStringList& List) {
  auto* p = dynamic_cast<model::TBFrcHysteresis*>(Parent);
  if (!p) return;
  AddExpressionParameter(List, p->OriginXValue, &AdjustingLength);
  AddExpressionParameter(List, p->OriginYValue, &OriginForce);
}

void THysterScalarFrc::RefreshExpressions(bool ForcesOnly) {
  (void)ForcesOnly;
  auto* p = dynamic_cast<model::TBFrcHysteresis*>(Parent);
  if (!p) return;
  for (int n = 1; n <= 6; ++n) {
    numerics::TDoubleArray X, Y;
    p->GetNPointArray(n, X, Y);
    Branch(n).SetDataFromArrays(X, Y);
  }
}

void THysterScalarFrc::ComputeCurrentYFunction(double Alpha) {
  double X2 = 0, Y2 = 0, X3 = 0, Y3 = 0;
  Branch(2).GetXYByS(Alpha, X2, Y2);
  Branch(3).GetXYByS(Alpha, X3, Y3);
  Branch(4).ComputeArray(harrx[0], harry[0], hNPoints);
  Branch(5).ComputeArray(harrx[1], harry[1], hNPoints);
  // How far branch 2's point at Alpha lies from the straight blend of its MinX and MaxX. With
  // Alpha = 0.25, limits 0 and 8 and Y2 = 3, the shift is 3 - 2 = 1.
  const double shift2 = Y2 - Branch(2).MaxX() * Alpha - Branch(2).MinX() * (1 - Alpha);
  const double shift3 = Y3 - Branch(3).MaxX() * Alpha - Branch(3).MinX() * (1 - Alpha);
  harrx[2].assign(size_t(hNPoints), 0.0);
  harry[2].assign(size_t(hNPoints), 0.0);
  for (int i = 0; i < hNPoints; ++i) {
    const size_t u = size_t(i);
    // Runs from 0 at the first point to 1 at the last, so hNPoints must be at least 2.
    const double s = double(i) / double(hNPoints - 1);
    harrx[2][u] = harrx[1][u] * Alpha + harrx[0][u] * (1 - Alpha);
    // Blends branches 4 and 5 by Alpha, 0 giving 4 and 1 giving 5. The correction fades from
    // shift2 at the start to shift3 at the end, to fit the new branch to branches 2 and 3.
    harry[2][u] = shift2 * (1 - s) + shift3 * s + harry[1][u] * Alpha + harry[0][u] * (1 - Alpha);
  }
  Branch(7).SetDataFromArrays(harrx[2], harry[2]);
}

void THysterScalarFrc::compute(double x, double v, double t, double& Value, double& dValueX, double& dValueV) {
  (void)t;
  if (LinearizationMode >= 1 && LinearizationMode <= 3) {
    Value = dValueX = dValueV = 0;
    return;
  }
  dValueV = 0;
  double u = x - AdjustingLength;
  bool mirrored = false;
  // The branches describe one loading direction, so the other is reflected onto them. The rate
  // must flip too, or the walk would take loading for unloading.
  if (lLoadingType == model::ltCompression || (lLoadingType == model::ltSymmetric && u < 0)) {
    mirrored = true;
    u = -u;
    v = -v;
  }
  if (mode == -1) mode = 1;
  cmode = mode;
  bool up = false, down = false;
  // Every pass either ends the walk or sets a flag that the next pass
  // cannot set again, so the walk ends within a few passes.
  for (int pass = 0; pass < 16; ++pass) {
    // A branch 7 just made from branch 3 starts at its upper end, where rounding can put u
    // slightly past MaxT; the flag keeps the walk from bouncing back to 3. The lower end is
    // guarded likewise by up.
    if (u > Branch(cmode).MaxT() && !(cmode == 7 && down)) {
      cmode = NextBranch[cmode];
      while (u > Branch(cmode).MaxT() && cmode != 6 && cmode >= 1) cmode = NextBranch[cmode];
    } else if (u < Branch(cmode).MinT() && !(cmode == 7 && up)) {
      cmode = PrevBranch[cmode];
      while (u < Branch(cmode).MinT() && cmode != 1 && cmode >= 1) cmode = PrevBranch[cmode];
    }
    // Motion turning upwards on branch 2 leaves it along a new branch 7 placed at the current
    // position; the next case does the same for branch 3 when motion turns downwards. A zero rate
    // keeps the branch.
    if (cmode == 2 && v > 0 && !up) {
      up = true;
      cmode = 7;
      ComputeCurrentYFunction(Branch(2).GetS(u));
    } else if (cmode == 3 && v < 0 && !down) {
      down = true;
      cmode = 7;
      ComputeCurrentYFunction(Branch(3).GetS(u));
    } else {
      break;
    }
  }
  double f = 0, df = 0, ddf = 0;
  Branch(cmode).Compute(u, f, df, ddf, 3);
  Value = mirrored ? f : -f;
  // The same sign serves both directions: in the mirrored case Value is +f, but u falls as x
  // rises, which gives -df again.
  dValueX = -df;
}

}  // namespace zq::sim
