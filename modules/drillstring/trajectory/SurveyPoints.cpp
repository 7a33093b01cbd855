/*
 * Keeps an ordered list of survey stations and derives their coordinates by stepping from each
 * station to the next. Depth along the hole, inclination and azimuth are the inputs; the position,
 * dogleg and vertical section follow from them and go stale on an edit until Calculate runs from
 * the changed station or an earlier one. Inserting a station and applying tortuosity start that
 * run themselves, while plain appends, moves and deletions do not. Calculations read the angles
 * through getters that add the tortuosity offsets when the wellpath has them enabled, so the
 * stored angles stay unperturbed.
 */
#include "modules/drillstring/trajectory/SurveyPoints.h"

#include <cmath>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "modules/drillstring/trajectory/TrajectoryHelpers.h"
#include "modules/drillstring/trajectory/Wellpath.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::modules::drillstring {

using namespace trajectory;

// ---------------------------------------------------------------- TSurveyPoint

void TSurveyPoint::Assign(const TSurveyPoint& aSource, bool aCopyMD) {
  if (aCopyMD) MD = aSource.MD;
  Inc = aSource.Inc;
  Azi = aSource.Azi;
  dIncT = aSource.dIncT;
  dAziT = aSource.dAziT;
  TVD = aSource.TVD;
  VSEC = aSource.VSEC;
  NS = aSource.NS;
  EW = aSource.EW;
  Dogleg = aSource.Dogleg;
}

void TSurveyPoint::Init() {
  const int i = Index();
  MD = 0;
  // The depth comes from the predecessor, so the point must already sit in its list. The first
  // point, or one without a wellpath, gets 0.
  if (fOwner && i > 0 && fOwner->fWellpath) MD = fOwner->GetMD(i - 1) + fOwner->fWellpath->MDIncrement;
  Inc = Azi = dIncT = dAziT = 0;
  TVD = VSEC = NS = EW = Dogleg = 0;
}

int TSurveyPoint::Index() const {
  if (!fOwner) return -1;
  for (int i = 0; i < fOwner->Count(); ++i)
    if (fOwner->GetPoint(i) == this) return i;
  return -1;
}

TWellpath* TSurveyPoint::Wellpath() const { return fOwner ? fOwner->fWellpath : nullptr; }

// Leaves MD and the angles alone; only the derived values are zeroed, which makes this station the
// origin for those after it.
void TSurveyPoint::MakeSurfacePoint() { TVD = VSEC = NS = EW = Dogleg = 0; }

bool TSurveyPoint::RepareData() {
  if (!(Inc < 0)) return false;
  Inc = -Inc;
  // Tilting by -5 towards azimuth 30 is the same direction as 5 towards 210, so both angles have
  // to change together.
  Azi = Azi < 180 ? Azi + 180 : Azi - 180;
  return true;
}

// ---------------------------------------------------------------- TSurveyPointList

bool TSurveyPointList::TortuosityEnabled() const { return fWellpath && fWellpath->TortuosityEnabled(); }

// The last station is the deepest only while the depths increase.
double TSurveyPointList::MaximalMD() const { return fItems.empty() ? 0 : fItems.back()->MD; }

void TSurveyPointList::Assign(const TSurveyPointList& aSource) {
  if (&aSource == this) return;
  Clear();
  // The copies belong to this list and its wellpath, so that wellpath decides whether their
  // tortuosity offsets count.
  for (int i = 0; i < aSource.Count(); ++i) NewPoint()->Assign(*aSource.GetPoint(i), true);
}

void TSurveyPointList::Delete(int i) { fItems.erase(fItems.begin() + i); }

TSurveyPoint* TSurveyPointList::NewPoint() {
  fItems.push_back(std::make_unique<TSurveyPoint>(this));
  return fItems.back().get();
}

TSurveyPoint* TSurveyPointList::NewPoint(double aMD, double aInc, double aAzi) {
  TSurveyPoint* p = NewPoint();
  p->MD = aMD;
  NormalizeIncAzi(aInc, aAzi, p->Inc, p->Azi);
  return p;
}

TSurveyPoint* TSurveyPointList::New_WITSML_Point(double aMD, double aInc, double aAzi) {
  TSurveyPoint* p = NewPoint(aMD, aInc, aAzi);
  // Works out the new station alone, which relies on the one before it being up to date.
  Calculate(Count() - 1, wctMinCurvature);
  return p;
}

TSurveyPoint* TSurveyPointList::InsertPoint(int aIndex) {
  const int n = Count();
  if (aIndex < 0 || aIndex > n) return nullptr;
  double md = 0;
  if (aIndex < n) {
    // Half of each neighbour's depth: 100 and 200 give 50 + 100 = 150. Ahead of a first station at
    // 100 the new one gets 50.
    if (aIndex > 0) md = 0.5 * GetMD(aIndex - 1);
    md += 0.5 * GetMD(aIndex);
  } else if (n > 0) {
    md = GetMD(n - 1) + (fWellpath ? fWellpath->MDIncrement : 0);
  }
  // An empty list gets its first station at MD 0.
  TSurveyPoint* p = NewPoint();
  p->MD = md;
  // NewPoint can only append, so the station is at n, the count taken before it was added.
  Move(n, aIndex);
  // Later positions build on the inserted one, so the run goes on to the end of the list.
  Calculate(aIndex, wctMinCurvature);
  return p;
}

void TSurveyPointList::Move(int From, int To) {
  if (From == To) return;
  auto item = std::move(fItems[size_t(From)]);
  // To is the index after removal, hence the item's final position in either direction: Move(1, 3)
  // leaves it at 3. The station objects keep their addresses.
  fItems.erase(fItems.begin() + From);
  fItems.insert(fItems.begin() + To, std::move(item));
}

void TSurveyPointList::SetPoint(int i, std::unique_ptr<TSurveyPoint> aPoint) {
  aPoint->fOwner = this;
  fItems[size_t(i)] = std::move(aPoint);
}

double TSurveyPointList::GetInc(int i) const {
  const TSurveyPoint* p = GetPoint(i);
  return TortuosityEnabled() ? p->Inc + p->dIncT : p->Inc;
}

double TSurveyPointList::GetAzi(int i) const {
  const TSurveyPoint* p = GetPoint(i);
  return TortuosityEnabled() ? p->Azi + p->dAziT : p->Azi;
}

double TSurveyPointList::GetHor(int i) const { return std::sqrt(GetEW(i) * GetEW(i) + GetNS(i) * GetNS(i)); }

numerics::TVector3 TSurveyPointList::CalcTangentVector(int i) const {
  const double I = GetInc(i) * DegToRad, A = GetAzi(i) * DegToRad;
  // Components are east, north and down; a vertical hole gives (0, 0, 1).
  return numerics::TVector3(std::sin(I) * std::sin(A), std::sin(I) * std::cos(A), std::cos(I));
}

bool TSurveyPointList::RepareData() {
  bool changed = false;
  // The call stands to the left of || so that it runs for each point; the other way round, the
  // first change would stop the rest from being repaired.
  for (auto& p : fItems) changed = p->RepareData() || changed;
  return changed;
}

void TSurveyPointList::CorrectAziValues() {
  // The first station's azimuth is left as entered.
  for (int i = 1; i < Count(); ++i) GetPoint(i)->Azi = CheckAzimuth(GetPoint(i)->Azi);
}

void TSurveyPointList::ApplyTortuosity(const TWellpath_Tortuosity* aTortuosity) {
  if (!aTortuosity && fWellpath) aTortuosity = &fWellpath->Tortuosity;
  for (auto& p : fItems) p->ApplyTortuosity(aTortuosity);
  // The offsets change the angles that the getters return, so positions have to be rebuilt from
  // the first station.
  Calculate(0, wctMinCurvature);
}

namespace {

// Displacement (north, east, down) of one segment by minimum curvature and
// its dogleg angle (radians).
void MinCurvatureSegment(double I1, double I2, double A1, double A2, double L, double& dN, double& dE, double& dV,
                         double& Beta) {
  Beta = SafeArcCos(std::cos(I2 - I1) - std::sin(I1) * std::sin(I2) * (1 - std::cos(A2 - A1)));
  // Going from vertical to horizontal over L = 100 at azimuth 0 gives Beta = pi / 2 and RF =
  // 1.273, so dN and dV are both 50 * 1.273 = 63.7, the radius of that quarter circle.
  const double RF = Beta == 0 ? 1 : 2 / Beta * std::tan(Beta / 2);
  dN = L / 2 * (std::sin(I1) * std::cos(A1) + std::sin(I2) * std::cos(A2)) * RF;
  dE = L / 2 * (std::sin(I1) * std::sin(A1) + std::sin(I2) * std::sin(A2)) * RF;
  dV = L / 2 * (std::cos(I1) + std::cos(I2)) * RF;
}

}  // namespace

void TSurveyPointList::Calculate(int aStartIndex, TWellpath_CurveType aCurveType) {
  const int n = Count();
  if (n == 0 || aStartIndex < 0 || aStartIndex > n - 1) return;
  GetPoint(0)->MakeSurfacePoint();
  // A segment needs a station above it, so station 0 is only an origin and the work starts at 1.
  const int s = aStartIndex == 0 ? 1 : aStartIndex;
  for (int c = s; c < n; ++c) GetPoint(c)->RepareData();

  constexpr double Pi = std::numbers::pi;
  for (int c = s; c < n; ++c) {
    const int p = c - 1;
    const double I1 = GetInc(p) * DegToRad, I2 = GetInc(c) * DegToRad;
    double A1 = GetAzi(p) * DegToRad;
    const double A2 = GetAzi(c) * DegToRad;
    const double L = GetMD(c) - GetMD(p);
    const double dI = I2 - I1;
    double dN = 0, dE = 0, dV = 0, dogleg = 0;
    // Any type other than the cubic spline is calculated by minimum curvature.
    if (aCurveType != wctCubicSpline) {
      double beta = 0;
      MinCurvatureSegment(I1, I2, A1, A2, L, dN, dE, dV, beta);
      // Degrees per 100 ft. Stations at the same depth would divide by zero, and those out of
      // order also get 0.
      dogleg = L > 0 ? beta * RadToDeg * (HundredFeet / L) : 0;
    } else {
      // The azimuth of a vertical start means nothing: the segment turns
      // from the end azimuth then.
      if (A1 == 0 && I1 == 0) A1 = A2;
      double dA = A2 - A1, sA = A1 + A2;
      const double sI = I1 + I2;
      // Takes the shorter way round. From 350 to 10, dA goes from -340 to 20 and sA from 360 to
      // 720, so the mid-azimuth becomes 360, which is north, instead of 180.
      if (std::fabs(dA) > Pi) {
        const double turn = std::copysign(2 * Pi, dA);
        dA -= turn;
        sA -= turn;
      }
      const double C = numerics::Sinc((dA + dI) / 2), D = numerics::Sinc((dA - dI) / 2);
      dN = L / 2 * (C * std::sin((sA + sI) / 2) - D * std::sin((sA - sI) / 2));
      dE = L / 2 * (D * std::cos((sA - sI) / 2) - C * std::cos((sA + sI) / 2));
      dV = L * numerics::Sinc(dI / 2) * std::cos(sI / 2);
      if (L > 0) {
        double M = 0;
        // Averages the turning rate by the midpoint rule over 100 slices. Azimuth change counts by
        // the sine of the inclination, which varies along the segment, so the end values alone
        // would not do.
        for (int k = 1; k <= 100; ++k) {
          const double t = dA * std::sin(I1 + (k - 0.5) * dI / 100);
          M += std::sqrt(dI * dI + t * t);
        }
        M /= 100;
        dogleg = M * RadToDeg / L * HundredFeet;
      }
    }
    TSurveyPoint* pc = GetPoint(c);
    const TSurveyPoint* pp = GetPoint(p);
    // Positions accumulate, so the station above must be finished first; when starting in
    // mid-list, the stations before s are taken as they are.
    pc->TVD = pp->TVD + dV;
    pc->NS = pp->NS + dN;
    pc->EW = pp->EW + dE;
    pc->Dogleg = dogleg;
  }

  // Vertical section along the last station's azimuth.
  const double aLast = GetAzi(n - 1) * DegToRad;
  const double ew0 = GetEW(0), ns0 = GetNS(0);
  // Stations before s keep the section they had. Start from 0 when all of them must refer to the
  // current last azimuth.
  for (int c = s; c < n; ++c) {
    const double e = GetEW(c) - ew0, nn = GetNS(c) - ns0;
    const double H = std::sqrt(e * e + nn * nn);
    // Distance from the first station times the cosine of the angle to that azimuth: negative when
    // the station lies behind, 0 when square to it.
    GetPoint(c)->VSEC = H * std::cos(aLast - AzimuthOf(e, nn));
  }
}

// Equal depths fail, since a segment needs a length above 0. The first station has nothing to be
// compared with and passes.
bool TSurveyPointList::CheckData(int i) const { return i <= 0 || GetMD(i) > GetMD(i - 1); }

int TSurveyPointList::CheckMDMonotonous() const {
  for (int i = 1; i < Count(); ++i)
    if (!(GetMD(i) > GetMD(i - 1))) return i;
  return -1;
}

std::string TSurveyPointList::GetErrorMDIndices() const {
  std::string s;
  for (int i = 1; i < Count(); ++i)
    if (!CheckData(i)) s += IntToStr(i + 1);
  return s;
}

// Too few stations or depths out of order make the result false; inclinations out of range only
// add warnings.
bool TSurveyPointList::DescriptionIsCorrect(TStringList* aWarnings, TStringList* aErrors) {
  bool result = true;
  if (Count() < 2) {
    if (aErrors) aErrors->Add(base::LocalisedStrings(181015));
    result = false;
  }
  const int i = CheckMDMonotonous();
  if (i != -1) {
    // Numbers shown to the user count from 1, so i + 1 is the offending station and i the one
    // above it.
    if (aErrors) aErrors->Add(Format(base::LocalisedStrings(181025), {i + 1, i}));
    result = false;
  }
  for (int k = 0; k < Count(); ++k) {
    const double inc = GetInc(k);
    const double clamped = inc < 0 ? 0 : (inc > 180 ? 180 : inc);
    // The difference is 0 inside [0, 180]. An inclination of -5 gives 5 - 0 and 190 gives 190 -
    // 180, so both are reported.
    if (!(std::fabs(std::fabs(inc) - clamped) <= 1e-10) && aWarnings)
      aWarnings->Add(Format(base::LocalisedStrings(181017), {IntToStr(k + 1) + " [" + InclinationText(inc)}));
  }
  // A check with a side effect: stored azimuths may change here, which is why the method is not
  // const.
  CorrectAziValues();
  return result;
}

}  // namespace zq::modules::drillstring
