/*
 * Models a curve in space as a function of a parameter running from PMin to PMax. CurveData, whose
 * class depends on the curve kind, gives points and derivatives in the curve's own frame, and
 * sPosition moves them into place. Arc length, curvature, nearest point, pictures and text export
 * all sample these placed values. Lengths come from a table that is built on first demand under a
 * lock and reused until it is rebuilt or freed. Refresh renews the position and the data before it
 * redraws existing pictures, since drawing samples both.
 */
#include "model/elements/SpaceCurve.h"

#include <algorithm>
#include <cmath>

#include "base/FileDialogs.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "curves/Curve.h"
#include "curves/Continuum.h"
#include "model/object/ModelGraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TMatrix3;
using numerics::TVector3;

// The hooks through which pictures are made and filled. Each is tested before its call; without
// Create no new picture object comes into being and the CreateGO methods return null.
TCurvePictureBuilder CurvePictures;

namespace {

// The data class of each kind, in the order of the kinds.
const base::TReadWriteElementClass* DataClassOf(TCurveType Kind) {
  switch (Kind) {
    case ctExpression: return TZQCurveExpression::StaticClass();
    case ct2DPoints: return TZQCurve2DPoints::StaticClass();
    case ct3DPoints: return TZQCurve3DPoints::StaticClass();
    case ct3DSpline: return TZQCurve3DSpline::StaticClass();
    case ct3DArcInt: return TZQCurveArcIntegration::StaticClass();
    case ct3DMinCrv: return TZQCurveMinimalCurvatureMethod::StaticClass();
  }
  // Reached only for a value outside the enumeration; SetCurveType then leaves the curve
  // unchanged.
  return nullptr;
}

// The constructor registers the data classes from this list, so a new kind has to be entered here
// as well as in DataClassOf.
constexpr TCurveType AllKinds[] = {ctExpression, ct2DPoints, ct3DPoints, ct3DSpline, ct3DArcInt, ct3DMinCrv};

double Length(const TVector3& v) { return std::sqrt(v.mul(v)); }

}  // namespace

// ---------------------------------------------------------------- life cycle

TZQCurve::TZQCurve(TObject* Owner) : TBasicElement(Owner) {
  CanCopy = true;
  BasicElementType = numerics::etCurve;
  DefaultName = "Curve";
  fName = "Curve";
  ClassList = std::make_unique<base::TClassList>();
  for (TCurveType kind : AllKinds) ClassList->Add(CurveDataTag(kind), DataClassOf(kind));
  sPosition = std::make_unique<TSymbolicPosition>(ElOwner());
  // CurveData is still null at this point, so the early return for an unchanged kind does not
  // apply and the first data record is created.
  SetCurveType(ctExpression);
}

TZQCurve::~TZQCurve() {
  // Contacts and pictures of the model forget the curve first. (While the
  // model object itself is being destroyed its lists are already gone.)
  if (auto* m = dynamic_cast<TZQMBSObject*>(ElOwner())) m->OnDeleteCurve(this);
  CurveData.reset();
  sPosition.reset();
  fCurveGO.reset();
  fCylinderGO.reset();
  LengthFunction.reset();
}

// The parts were each created with an owner of their own, so a change of model must be passed on
// to them too.
void TZQCurve::SetElOwner(TZQCustomObject* Value) {
  TBasicElement::SetElOwner(Value);
  if (CurveData) CurveData->SetElOwner(Value);
  if (sPosition) sPosition->SetElOwner(Value);
  if (fCurveGO) fCurveGO->SetElOwner(Value);
  if (fCylinderGO) fCylinderGO->SetElOwner(Value);
}

// ---------------------------------------------------------------- properties

void TZQCurve::SetCurveType(TCurveType Value) {
  if (Value == fCurveType && CurveData) return;
  const base::TReadWriteElementClass* cls = DataClassOf(Value);
  if (!cls) return;
  // The object stays in this pointer until the cast has succeeded, so an object of an unsuitable
  // class is freed on the early return.
  std::unique_ptr<base::TReadWriteElement> made(cls->Create(ElOwner()));
  auto* data = dynamic_cast<TZQCurveData*>(made.get());
  if (!data) return;
  made.release();
  std::unique_ptr<TZQCurveData> fresh(data);
  fCurveType = Value;
  fresh->Parent = this;
  fresh->SetBasicOwner(this);
  // The old record is still alive here and hands over what the new kind can take from it; the move
  // below then destroys it.
  if (CurveData) fresh->ElAssign(CurveData.get(), false);
  CurveData = std::move(fresh);
}

void TZQCurve::SetNPointsGO(int32_t Value) {
  fNPointsGO = Value;
  Refresh();
}

void TZQCurve::SetCylinderRadius(double x) {
  // Changes of up to 1e-5 count as no change and spare the redraw.
  if (std::fabs(fCylinderRadius - x) <= 1e-5) return;
  fCylinderRadius = x;
  Refresh();
}

void TZQCurve::SetCylinderRadiiCurve(TZQCurve* Value) {
  if (Value == fCylinderRadiiCurve) return;
  fCylinderRadiiCurve = Value;
  Refresh();
}

void TZQCurve::SetVariableRadii(bool Value) {
  if (Value == fVariableRadii) return;
  fVariableRadii = Value;
  Refresh();
}

double TZQCurve::PMin() const { return CurveData ? CurveData->PMinValue() : 0; }

double TZQCurve::PMax() const { return CurveData ? CurveData->PMaxValue() : 0; }

bool TZQCurve::Closed() const {
  if (!CurveData) return false;
  const TVector3 a = CurveData->GetCurvePoint(CurveData->PMinValue());
  const TVector3 b = CurveData->GetCurvePoint(CurveData->PMaxValue());
  // Measured between the unplaced end points, as a common placement does not change their
  // distance.
  return Length(a - b) < 1e-8;
}

bool TZQCurve::Periodic() const {
  if (!CurveData) return false;
  // Curves through 3D points carry an explicit flag. For the other kinds the ends must agree in
  // position and first derivative, both differences together staying below 1e-5.
  if (auto* points = dynamic_cast<TZQCurve3DPoints*>(CurveData.get())) return points->Periodic;
  TVector3 r0(0.0), d0(0.0), dd0(0.0), r1(0.0), d1(0.0), dd1(0.0);
  CurveData->GetCurvePointsAndDerivs(CurveData->PMinValue(), true, false, r0, d0, dd0);
  CurveData->GetCurvePointsAndDerivs(CurveData->PMaxValue(), true, false, r1, d1, dd1);
  return Length(r0 - r1) + Length(d0 - d1) < 1e-5;
}

TVector3 TZQCurve::StartPoint() const { return GetCurvePoint(PMin()); }

TVector3 TZQCurve::EndPoint() const { return GetCurvePoint(PMax()); }

// ---------------------------------------------------------------- evaluation

void TZQCurve::Place(TVector3& r) const {
  // Rotation comes first and the shift second; the position is therefore given in the outer frame
  // and is not rotated itself.
  if (sPosition && sPosition->Presented) r = sPosition->Orientation() * r + sPosition->Position();
}

void TZQCurve::Turn(TVector3& v) const {
  // Derivatives are directions, so they are rotated but not shifted.
  if (sPosition && sPosition->Presented) v = sPosition->Orientation() * v;
}

void TZQCurve::GetCurvePoint(double P, TVector3& r) const {
  // Without data r keeps the caller's value; the overload that returns a point starts from zero
  // and so gives the origin.
  if (!CurveData) return;
  r = CurveData->GetCurvePoint(P);
  Place(r);
}

TVector3 TZQCurve::GetCurvePoint(double P) const {
  TVector3 r(0.0);
  GetCurvePoint(P, r);
  return r;
}

void TZQCurve::GetCurvePointsAndDerivs(double P, bool First, bool Second, TVector3& r, TVector3& dr,
                                       TVector3& ddr) const {
  if (!CurveData) return;
  CurveData->GetCurvePointsAndDerivs(P, First, Second, r, dr, ddr);
  Place(r);
  if (First) Turn(dr);
  if (Second) Turn(ddr);
}

// Adds up the chords between ACount + 1 points evenly spaced in the parameter. Chords cut corners:
// a half circle of radius 1 in two equal chords gives 2.828 instead of 3.142.
double TZQCurve::ApproximateLength(int32_t ACount) const {
  if (ACount < 0) return 0;
  if (ACount == 0) return 0;
  const double p0 = PMin(), p1 = PMax();
  const double h = (p1 - p0) / ACount;
  TVector3 prev = GetCurvePoint(p0);
  double sum = 0;
  for (int32_t i = 1; i <= ACount; ++i) {
    // The last point takes PMax itself, so rounding in i * h cannot miss the end or step past it.
    const TVector3 next = GetCurvePoint(i == ACount ? p1 : p0 + i * h);
    sum += Length(next - prev);
    prev = next;
  }
  return sum;
}

// ---------------------------------------------------------------- arc length

void TZQCurve::SpecifyHoleLength(double Accuracy) {
  std::lock_guard lock(fLengthLock);
  // The flag is lowered before the table is touched and raised only when it is complete, so a
  // reader that sees it raised also sees the finished table.
  fLengthReady.store(false, std::memory_order_relaxed);
  BuildLengthTable(Accuracy);
  fLengthReady.store(true, std::memory_order_release);
}

void TZQCurve::EnsureLengthTable() {
  if (fLengthReady.load(std::memory_order_acquire)) return;
  std::lock_guard lock(fLengthLock);
  // Asked again under the lock, because another thread may have finished the table while this one
  // waited.
  if (fLengthReady.load(std::memory_order_relaxed)) return;
  // A table that already exists is kept at its accuracy and merely marked ready.
  if (!LengthFunction) BuildLengthTable(1e-5);
  fLengthReady.store(true, std::memory_order_release);
}

void TZQCurve::FreeLengthFunction() {
  std::lock_guard lock(fLengthLock);
  fLengthReady.store(false, std::memory_order_relaxed);
  LengthFunction.reset();
}

// Building the tables ahead means that later length queries find the flag raised and return
// without taking the lock.
void BuildCurveLengthTables(TZQCustomObject& Model) {
  for (TZQCurve* c : Model.CurveList)
    if (c) c->EnsureLengthTable();
}

// Both callers hold fLengthLock, so nothing in here may call GetLength or EnsureLengthTable, which
// would try to take it again.
void TZQCurve::BuildLengthTable(double Accuracy) {
  // Each estimate is compared with one on twice as many chords; the coarser
  // count is kept once they agree within Accuracy percent.
  int32_t N = 500;
  double L = ApproximateLength(N);
  for (;;) {
    const double Lprev = L;
    L = ApproximateLength(2 * N);
    // An Accuracy of 1e-5 percent asks for a relative difference below 1e-7.
    if (Accuracy / 100 > (L - Lprev) / L) break;
    N *= 2;
    // N goes 500, 1000, 2000, 4000 at most, so the table never has more than 4001 rows.
    if (N > 2999) break;
  }
  if (!LengthFunction)
    LengthFunction = std::make_unique<curves::TInterpolationFunction>();
  else
    LengthFunction->Clear();
  const double p0 = PMin(), p1 = PMax();
  // A degenerate range leaves the table empty.
  if (!(p1 > p0)) {
    LengthFunction->SetDataFromArrays({}, {});
    LengthFunction->Init();
    LengthFunction->SetOrder(2);
    return;
  }
  curves::TDoubleArray X(size_t(N) + 1), Y(size_t(N) + 1);
  const double h = (p1 - p0) / N;
  double P = p0, s = 0;
  TVector3 prev = GetCurvePoint(P);
  X[0] = P;
  Y[0] = 0;
  for (int32_t i = 1; i <= N; ++i) {
    P += h;
    const TVector3 next = GetCurvePoint(P);
    s += Length(next - prev);
    prev = next;
    X[size_t(i)] = P;
    // X holds the parameter and Y the length from PMin up to it. Y starts at 0 and never falls,
    // which the binary search in PByLength depends on.
    Y[size_t(i)] = s;
  }
  LengthFunction->SetDataFromArrays(X, Y);
  LengthFunction->Init();
  LengthFunction->SetOrder(2);
}

double TZQCurve::GetLength(double P) {
  EnsureLengthTable();
  double v = 0, dv = 0, ddv = 0;
  LengthFunction->Compute(P, v, dv, ddv, 0, true);
  return v;
}

// An existing table gives the value. Otherwise 1000 chords serve as an estimate, so asking for the
// total does not cause a table to be built.
double TZQCurve::TotalLength() {
  return fLengthReady.load(std::memory_order_acquire) || LengthFunction ? GetLength(PMax()) : ApproximateLength(1000);
}

// Inverts the length table; lengths at or beyond either end give PMin or PMax.
double TZQCurve::PByLength(double ALength) {
  if (ALength <= 0) return PMin();
  EnsureLengthTable();
  // The table exists by now, so TotalLength reads it and the comparison matches the rows searched
  // below.
  if (ALength >= TotalLength()) return PMax();
  const curves::TDoubleArray& P = LengthFunction->XArray;
  const curves::TDoubleArray& S = LengthFunction->YArray;
  const size_t n = std::min(P.size(), S.size());
  if (n < 2) return PMax();
  // The first row from the second on whose length exceeds ALength.
  const auto it = std::upper_bound(S.begin() + 1, S.begin() + std::ptrdiff_t(n), ALength);
  if (it == S.begin() + std::ptrdiff_t(n)) return PMax();
  const size_t i = size_t(it - S.begin());
  // Linear between two rows: with P from 1 to 2, S from 4 to 6 and a length of 5, the result is 1
  // + 1/2 * 1 = 1.5. S[i] exceeds ALength and S[i - 1] does not, so the divisor is positive.
  return P[i - 1] + (ALength - S[i - 1]) / (S[i] - S[i - 1]) * (P[i] - P[i - 1]);
}

// ---------------------------------------------------------------- curvature

double TZQCurve::CurvatureByP(double P) const {
  TVector3 r(0.0), d1(0.0), d2(0.0);
  GetCurvePointsAndDerivs(P, true, true, r, d1, d2);
  const double l = Length(d1);
  if (l == 0) return 0;
  // The cross product of the derivatives over the cubed speed does not depend on how the curve is
  // parametrised. A circle of radius 2 run through by angle gives 4 / 8 = 0.5. A zero first
  // derivative is caught above and counts as no curvature.
  return Length(d1.x(d2)) / (l * l * l);
}

// Samples the curvature at N + 1 points evenly spaced in length, not in the parameter; N is raised
// to at least 2.
void TZQCurve::Curvature(TSingleArray& X, TSingleArray& Y, int32_t N) {
  N = std::max(N, 2);
  const double L = GetLength(PMax());
  X.assign(size_t(N) + 1, 0.0f);
  Y.assign(size_t(N) + 1, 0.0f);
  const double h = L / N;
  double s = 0;
  for (int32_t i = 0; i <= N; ++i) {
    X[size_t(i)] = float(s);
    // If the summed s ends slightly above L, PByLength answers with PMax.
    Y[size_t(i)] = float(CurvatureByP(PByLength(s)));
    s += h;
  }
}

// ---------------------------------------------------------------- nearest point

double TZQCurve::DistanceSlope(double P, const TVector3& aPoint, TVector3& c, TVector3& t) const {
  TVector3 dd(0.0);
  c = TVector3(0.0);
  t = TVector3(0.0);
  GetCurvePointsAndDerivs(P, true, false, c, t, dd);
  // This is half the derivative of the squared distance to aPoint. It is negative while the
  // distance shrinks with growing P and zero where the connecting line is perpendicular to the
  // curve.
  return (c - aPoint).mul(t);
}

// Newton steps on DistanceSlope. P comes in as the start value and df as the slope's derivative,
// or near zero if it is unknown. Success requires the curve point to be closer than 1 to aPoint;
// for farther points the method returns false and the caller falls back on its search.
bool TZQCurve::CalcNearestPointSmooth(double& P, double& df, const TVector3& aPoint, TVector3& cPoint,
                                      TVector3& cTangent) const {
  if (!CurveData) return false;
  const double lo = CurveData->PMinValue(), hi = CurveData->PMaxValue();
  bool recompute = std::fabs(df) < 1e-9;
  double step = 0;
  const double first = std::min(lo, hi), last = std::max(lo, hi);
  int32_t pinned = 0;  // iterations in a row held at an end by a step out of the range
  for (int32_t i = 0; i < 30;) {
    // Only the evaluation is held in the range. The step below may take P outside again, and the
    // caller reads that as an end or a wrap.
    P = std::clamp(P, first, last);
    const double g = DistanceSlope(P, aPoint, cPoint, cTangent);
    // A vanishing tangent gives no direction to step in.
    if (Length(cTangent) < 1e-10) return false;
    // The squared tangent stands in for the true derivative and leaves out the second derivative
    // term, which is small near the curve.
    if (recompute) df = cTangent.mul(cTangent);
    if (std::fabs(df) < 1e-9) return false;
    step = g / df;
    // Counts only steps that push outwards at an end; a step back inside resets it.
    pinned = (P <= first && step > 0) || (P >= last && step < 0) ? pinned + 1 : 0;
    P -= step;
    // The test on i demands at least three evaluations, so a good first guess is still confirmed.
    // cPoint and cTangent belong to P before the last step.
    if ((std::fabs(step) < 1e-12 || std::fabs(g) < 1e-10) && Length(cPoint - aPoint) < 1 && i > 1) return true;
    // The foot lies beyond an end of an open curve: P is left outside the
    // range, where the caller takes the end point.
    if (pinned >= 2 && !Periodic() && Length(cPoint - aPoint) < 1) return true;
    ++i;
    // After a tiny step the old df is good enough and is kept.
    recompute = std::fabs(step) > 1e-8;
  }
  if (std::fabs(step) > 0.01 && MessageOnIterations) {
    auto n = [](double v) { return FloatToStr(v); };
    base::ShowProgramMessage("Number of iterations is greater then 30: P =" + n(P) + "; BasicPoint=(" + n(aPoint[1]) +
                                 "; " + n(aPoint[2]) + "; " + n(aPoint[3]) + "); NearestPoint=(" + n(cPoint[1]) +
                                 "; " + n(cPoint[2]) + "; " + n(cPoint[3]) + ")!",
                             base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
  }
  return false;
}

// Bisection between a and c, where the slope must have opposite signs; fa is the slope at a.
bool TZQCurve::CalcNearestPointNonSmooth(double a, double fa, double c, double, double& P, const TVector3& aPoint,
                                         TVector3& cPoint) const {
  TVector3 t(0.0);
  // The halving also ends when the interval cannot shrink any more in
  // floating point (large parameters).
  for (int guard = 0; guard < 2000; ++guard) {
    P = (a + c) / 2;
    const bool stuck = P == a || P == c;
    const double g = DistanceSlope(P, aPoint, cPoint, t);
    if (std::fabs(g) < 1e-10 || stuck) break;
    // The root lies in the half whose ends differ in sign. With fa = -1 at a = 0 and slope 0.3 at
    // P = 0.5, c moves to 0.5; otherwise a moves and fa follows it.
    if (g * fa < 0)
      c = P;
    else {
      a = P;
      fa = g;
    }
    if (std::fabs(a - c) < 1e-10) break;
  }
  return true;
}

bool TZQCurve::GetNearestPoint(const TVector3& aPoint, TVector3& nearestPoint, TVector3& nTangent, bool& Smooth,
                               double& CurrentP) const {
  const double p0 = PMin(), p1 = PMax();
  // CurrentP is also the start value, usually the result of an earlier call. A value above 1e100
  // means there is none and leads straight to the full search.
  if (CurrentP <= 1e100) {
    double P = CurrentP, df = 0;
    TVector3 c(0.0), t(0.0);
    if (CalcNearestPointSmooth(P, df, aPoint, c, t)) {
      Smooth = true;
      if (Periodic()) {
        if (P > p1)
          P -= p1 - p0;
        else if (P < p0)
          P += p1 - p0;
      } else if (P > p1 || P < p0) {
        // The nearest point is the end itself, where the connecting line need not be
        // perpendicular; Smooth = false reports that.
        P = P > p1 ? p1 : p0;
        Smooth = false;
        c = GetCurvePoint(P);
      }
      nearestPoint = c;
      nTangent = t;
      CurrentP = P;
      return true;
    }
  }
  // The search over 1000 steps: wherever the slope of the squared distance
  // changes its sign, Newton from the secant's root, else bisection.
  const double h = (p1 - p0) / 1000;
  double P = p0;
  TVector3 c(0.0), t(0.0);
  double f = DistanceSlope(P, aPoint, c, t);
  // The start point is the first candidate and the end point joins at the last step, since the
  // minimum may sit at an end without a sign change.
  double bestP = p0, bestD = Length(c - aPoint);
  TVector3 bestC = c, bestT = t;
  Smooth = false;
  for (int i = 1; i <= 1000; ++i) {
    P = i == 1000 ? p1 : P + h;
    const double f1 = DistanceSlope(P, aPoint, c, t);
    if (i == 1000) {
      const double d = Length(c - aPoint);
      if (d < bestD) {
        bestD = d, bestP = P, bestC = c, bestT = t;
        Smooth = false;
      }
    }
    if (f * f1 <= 0) {
      double Ps = P, df = 0;
      if (f1 != f) {
        // The zero of the line through the last two slopes. With f = -1, f1 = 3, h = 0.4 and P = 2
        // it is 2 - 3 * 0.4 / 4 = 1.7, and df is 4 / 0.4 = 10. Equal slopes pass the test above
        // only if both are zero; then P itself is the start and df is worked out later.
        Ps = P - f1 * h / (f1 - f);
        df = (f1 - f) / h;
      }
      TVector3 c2(0.0), t2(0.0);
      bool smooth = CalcNearestPointSmooth(Ps, df, aPoint, c2, t2);
      if (!smooth) {
        CalcNearestPointNonSmooth(P - h, f, P, f1, Ps, aPoint, c2);
        TVector3 dd(0.0);
        // Bisection does not return the tangent, so point and tangent are taken again at the final
        // parameter.
        GetCurvePointsAndDerivs(Ps, true, false, c2, t2, dd);
      }
      const double d = Length(c2 - aPoint);
      // A sign change can also mark a farthest point, so each candidate must beat the best
      // distance so far. Of equal ones the first stays.
      if (d < bestD) {
        bestD = d, bestP = Ps, bestC = c2, bestT = t2;
        Smooth = smooth;
      }
    }
    f = f1;
  }
  CurrentP = bestP;
  nearestPoint = bestC;
  nTangent = bestT;
  return true;
}

// ---------------------------------------------------------------- pictures

TModelGraphicObject* TZQCurve::CreateGO(bool DoInit) {
  // Fewer than two points make no line, and the spacing below divides by fNPointsGO - 1.
  if (fNPointsGO <= 1) return fCurveGO.get();
  if (DoInit) Init();
  if (!fCurveGO) {
    if (!CurvePictures.Create) return nullptr;
    fCurveGO.reset(CurvePictures.Create(ElOwner()));
    if (!fCurveGO) return nullptr;
  }
  std::vector<TVector3> points(static_cast<size_t>(fNPointsGO));
  const double p0 = PMin(), p1 = PMax();
  for (int32_t i = 0; i < fNPointsGO; ++i) points[size_t(i)] = GetCurvePoint(p0 + i * (p1 - p0) / (fNPointsGO - 1));
  if (CurvePictures.SetLine) CurvePictures.SetLine(*fCurveGO, points);
  return fCurveGO.get();
}

void TZQCurve::AddRings(std::vector<TCurveRing>& Rings, double Pa, double Pb, int32_t n, double Radius) const {
  // An empty section adds nothing. This also drops radius sections lying wholly beyond the curve's
  // end, where PByLength gives PMax for both limits.
  if (Pa >= Pb || n <= 0) return;
  for (int32_t k = 0; k < n; ++k) {
    const double P = n == 1 ? Pa : Pa + k * (Pb - Pa) / (n - 1);
    TVector3 r(0.0), d1(0.0), d2(0.0);
    GetCurvePointsAndDerivs(P, true, false, r, d1, d2);
    TCurveRing ring;
    ring.Position = r;
    // The ring's z axis follows the tangent, so the ring stands across the curve.
    ring.Orientation = numerics::FrameFromZAxis(d1);
    ring.Radius = Radius;
    Rings.push_back(ring);
  }
}

TModelGraphicObject* TZQCurve::CreateCylinderGO(double Radius, bool DoInit, TZQCurve* RadiiCurve) {
  if (fNPointsGO <= 1) return fCylinderGO.get();
  if (DoInit) Init();
  if (!fCylinderGO) {
    if (!CurvePictures.Create) return nullptr;
    fCylinderGO.reset(CurvePictures.Create(ElOwner()));
    if (!fCylinderGO) return nullptr;
  }
  std::vector<TCurveRing> rings;
  bool byNodes = false;
  // The nodes of a 2D point curve give the radius over arc length. Each section between two nodes
  // gets a constant radius, the Y of its right node; in other cases the whole curve gets Radius.
  if (RadiiCurve && RadiiCurve->CurveType() == ct2DPoints) {
    auto* plane = dynamic_cast<TZQCurve2DPoints*>(RadiiCurve->CurveData.get());
    curves::TCustomContinuum* nodes = plane ? plane->Curve.get() : nullptr;
    if (nodes && nodes->Count() > 1) {
      const double T = nodes->GetItem(nodes->Count() - 1)->X() - nodes->GetItem(0)->X();
      if (T > 0) {
        byNodes = true;
        EnsureLengthTable();
        for (int i = 1; i < nodes->Count(); ++i) {
          const double x0 = nodes->GetItem(i - 1)->X(), x1 = nodes->GetItem(i)->X();
          const double d = x1 - x0;
          // Nodes at the same abscissa have no length between them and would divide by zero below.
          if (!(d > 0)) continue;
          // Rings are shared out by length: 100 points over nodes at 0, 2 and 10 give 20 and 80,
          // which the density limit below cuts to 10 and 40.
          int32_t n = int32_t(std::lround(fNPointsGO * d / T));
          // At most five rings per unit of length.
          if (n / d > 5) n = int32_t(std::lround(5 * d));
          n = std::max(n, 2);
          AddRings(rings, PByLength(x0), PByLength(x1), n, nodes->GetItem(i)->Y());
        }
      }
    }
  }
  if (!byNodes) AddRings(rings, PMin(), PMax(), fNPointsGO, Radius);
  if (CurvePictures.SetRings) CurvePictures.SetRings(*fCylinderGO, rings);
  // The radius is remembered without the refresh that SetCylinderRadius
  // makes: that would rebuild the tube from the properties at once and
  // drop the radii curve of this call.
  fCylinderRadius = Radius;
  return fCylinderGO.get();
}

TModelGraphicObject* TZQCurve::CreateCylinderGO() {
  return CreateCylinderGO(fCylinderRadius, false, fVariableRadii ? fCylinderRadiiCurve : nullptr);
}

// ---------------------------------------------------------------- export

void TZQCurve::GetTextLines(TStringList& Lines) const {
  const double p0 = PMin(), p1 = PMax();
  for (int32_t i = 0; i < fNPointsGO; ++i) {
    // A single point stands at PMin.
    const double P = fNPointsGO == 1 ? p0 : p0 + i * (p1 - p0) / (fNPointsGO - 1);
    const TVector3 r = GetCurvePoint(P);
    Lines.Add(FloatToStr(r[1]) + "  " + FloatToStr(r[2]) + "  " + FloatToStr(r[3]));
  }
}

void TZQCurve::SaveAsText() {
  std::string dir = ElOwner() ? ElOwner()->GetFullPath() : std::string();
  std::string file = Name() + ".txt";
  if (!base::SelectFileToSave(dir, file, "*.txt", 0)) return;
  TStringList lines;
  GetTextLines(lines);
  // Without a folder the bare file name is used, as a leading slash would point to the root.
  lines.SaveToFile(dir.empty() ? file : dir + "/" + file);
}

// ---------------------------------------------------------------- element

void TZQCurve::Init() {
  if (CurveData) CurveData->InitCurve();
}

void TZQCurve::Refresh() {
  if (sPosition) sPosition->Refresh();
  if (CurveData) CurveData->RefreshNumeric();
  // Only pictures that were asked for before are redrawn; a refresh does not create new ones.
  if (fCurveGO) CreateGO(true);
  if (fCylinderGO) CreateCylinderGO();
}

void TZQCurve::RefreshNumeric() {
  TBasicElement::RefreshNumeric();
  Refresh();
}

void TZQCurve::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* data = dynamic_cast<TZQCurveData*>(Element);
  if (!data) {
    TBasicElement::AddClassVariable(Element);
    return;
  }
  // The data record read now becomes the curve's data itself: the same as
  // taking the kind and copying the fresh record in.
  fCurveType = data->CurveType();
  data->Parent = this;
  data->SetBasicOwner(this);
  // Ownership passes to the curve, and the record it had until now is destroyed.
  CurveData.reset(data);
}

int TZQCurve::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const int result = TBasicElement::ReadClassParameters(Reader, S);
  // The data is prepared only after the whole record has been read, when its parameters are
  // complete.
  Init();
  return result;
}

bool TZQCurve::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBasicElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "lockedleft") {
    LockedLeft = Value == "true";
    return true;
  }
  if (Key == "lockedright") {
    LockedRight = Value == "true";
    return true;
  }
  if (Key == "npointsgo") {
    SetNPointsGO(base::ReadIntegerValue(Value, Err));
    return true;
  }
  // Keys that are neither common nor the curve's own are offered to the position, whose answer
  // decides whether the key counts as known.
  return sPosition && sPosition->ReadParameter(Key, Value, Err);
}

void TZQCurve::Save(TStringList& Lines) {
  Lines.Add("with curve; name=" + base::QuoteIfSemicolon(Name()) + ";");
  TBasicElement::Save(Lines);
  Lines.Add("  npointsgo=" + IntToStr(fNPointsGO) + ";");
  // The flags concern the ends, which a closed curve does not have; an open one writes them only
  // when they are false.
  if (!Closed()) {
    if (!LockedLeft) Lines.Add("  lockedleft = false;");
    if (!LockedRight) Lines.Add("  lockedright = false;");
  }
  if (sPosition) sPosition->Save(Lines);
  if (CurveData) CurveData->Save(Lines);
}

void TZQCurve::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* s = dynamic_cast<TZQCurve*>(Source);
  if (!s || s == this) return;
  // The kind is matched first, so that the data records copied next are of the same kind.
  SetCurveType(s->fCurveType);
  if (CurveData && s->CurveData) CurveData->ElAssign(s->CurveData.get(), KeepHandle);
  if (sPosition && s->sPosition) sPosition->ElAssign(s->sPosition.get(), KeepHandle);
  LockedLeft = s->LockedLeft;
  LockedRight = s->LockedRight;
  // The point count is part of the record: a copy kept for an undo gives it
  // back. (The tube settings and the pictures themselves are not copied.)
  fNPointsGO = s->fNPointsGO;
  Init();
}

void TZQCurve::Scan(TOnScanZQElem ScanProc, void* Info) {
  TBasicElement::Scan(ScanProc, Info);
  if (CurveData) CurveData->Scan(ScanProc, Info);
}

int32_t TZQCurve::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return sPosition ? sPosition->ReplaceIdentifier(OldSymbol, NewSymbol) : 0;
}

void TZQCurve::GetSimulationRefreshList(TStringList&) {}

}  // namespace zq::model
