// Queries of a survey by measured depth.

#include <cmath>
#include <numbers>

#include "modules/drillstring/trajectory/SurveyPoints.h"
#include "modules/drillstring/trajectory/TrajectoryHelpers.h"
#include "numerics/MathFunc.h"

namespace zq::modules::drillstring {

using namespace trajectory;

int TSurveyPointList::GetNextPointIndexByMD(double aMD) const {
  const int n = Count();
  // Also turns away a NaN depth, for which both comparisons are false.
  if (n < 2 || !(aMD >= GetMD(0) && aMD <= GetMD(n - 1))) return -1;
  // An interval excludes its upper station and includes its lower one. With stations at 0, 100 and
  // 200, depth 100 gives 1, while depth 0 passes the range test but matches nothing and gives -1.
  for (int i = 1; i < n; ++i)
    if (GetMD(i - 1) < aMD && aMD <= GetMD(i)) return i;
  return -1;
}

int TSurveyPointList::GetNextPointIndexByMDAndStartIndex(double aMD, int aStartIndex) const {
  const int n = Count();
  if (n == 0 || !(aMD >= GetMD(0) && aMD <= GetMD(n - 1))) return -1;
  // The start index is only a hint that shortens the search; one that names no interval falls back
  // to the full scan.
  if (aStartIndex <= 0 || aStartIndex >= n) return GetNextPointIndexByMD(aMD);
  if (aMD < GetMD(aStartIndex - 1)) {
    // Walks up from the hint. With stations at 0, 100, 200 and 300, hint 3 and depth 50, i goes
    // from 2 to 1 and stops, since station 0 is not deeper than 50.
    int i = aStartIndex - 1;
    while (i > 0 && GetMD(i - 1) > aMD) --i;
    return i;
  }
  // The interval that ends at the start index holds the depth: the rule of
  // the plain search decides (a depth on the lower station belongs to the
  // interval below it).
  if (aMD <= GetMD(aStartIndex)) return aMD > GetMD(aStartIndex - 1) ? aStartIndex : GetNextPointIndexByMD(aMD);
  // Queries in increasing depth that pass back the last index find their interval in a few steps.
  for (int i = aStartIndex + 1; i < n; ++i)
    if (GetMD(i - 1) < aMD && aMD <= GetMD(i)) return i;
  return -1;
}

void TSurveyPointList::GetIncAziByMD(double aMD, double& aInc, double& aAzi) const {
  aInc = 0;
  aAzi = 0;
  const int i = GetNextPointIndexByMD(aMD);
  // Both angles stay 0 outside the survey and on its first station.
  if (i < 0) return;
  // The divisor is above 0, because the search only matches an interval whose upper station is
  // strictly shallower than the depth.
  const double f = (aMD - GetMD(i - 1)) / (GetMD(i) - GetMD(i - 1));
  aInc = GetInc(i - 1) + f * (GetInc(i) - GetInc(i - 1));
  aAzi = GetAzi(i - 1) + f * (GetAzi(i) - GetAzi(i - 1));
}

namespace {

// Ratio factor that turns the averaged end directions into an arc's displacement. It tends to 1 as
// the angle shrinks, and the exact zero is split off to avoid 0 / 0.
double RF(double Beta) { return Beta == 0 ? 1 : 2 / Beta * std::tan(Beta / 2); }

// Angle between two directions, in radians. Two horizontal ones with dA of 90 degrees give cos = 1
// - 1 * (1 - 0) = 0, hence 90 degrees.
double BetaOf(double I1, double I2, double dA) {
  return SafeArcCos(std::cos(I2 - I1) - std::sin(I1) * std::sin(I2) * (1 - std::cos(dA)));
}

}  // namespace

bool TSurveyPointList::GetSurveyPointByMD(double aMD, int& aStartPointIndex, double& aInc, double& aAzi,
                                          double& aTVD, double& aNS, double& aEW, double& aHor, double& aDL,
                                          double& aVSEC, int aApprTypeIndex) const {
  // The result is true only for a point interpolated between two stations. The cases at or beyond
  // the ends fill the outputs and still return false. aStartPointIndex is both the search hint
  // and, on return, the index of the station above the depth.
  const int n = Count();
  bool result = false;
  auto takeStation = [&](int i) {
    const TSurveyPoint* p = GetPoint(i);
    aInc = p->Inc;
    aAzi = p->Azi;
    aTVD = p->TVD;
    aNS = p->NS;
    aEW = p->EW;
    aDL = p->Dogleg;
    aVSEC = p->VSEC;
    aStartPointIndex = i;
  };
  if (n == 0) {
    aInc = aAzi = aTVD = aNS = aEW = aDL = aVSEC = 0;
    aStartPointIndex = -1;
  } else if (n == 1) {
    takeStation(0);
  } else if (aMD <= GetMD(0)) {
    aInc = aAzi = aTVD = aNS = aEW = aDL = aVSEC = 0;
    aStartPointIndex = 0;
  } else if (aMD >= GetMD(n - 1)) {
    takeStation(n - 1);
  } else {
    // -1 selects type 6. A value outside 1 to 7 leaves at once with the outputs untouched, aHor
    // included.
    const int type = aApprTypeIndex == -1 ? 6 : aApprTypeIndex;
    // A type that names no shape answers nothing.
    if (type < 1 || type > 7) return false;
    // The search names the station below the depth, so one less is the station above. A failed
    // search becomes -2 and is caught by the k >= 0 test.
    const int k = GetNextPointIndexByMDAndStartIndex(aMD, aStartPointIndex) - 1;
    aStartPointIndex = k;
    if (k >= 0 && k < n - 1) {
      constexpr double Pi = std::numbers::pi;
      const double s = aMD - GetMD(k), L = GetMD(k + 1) - GetMD(k), f = s / L;
      const double incK = GetInc(k), incK1 = GetInc(k + 1), aziK = GetAzi(k), aziK1 = GetAzi(k + 1);
      // The reported angles are linear in depth whatever the type; the type shapes the position
      // and the dogleg.
      aInc = incK + (incK1 - incK) * f;
      aAzi = aziK + (aziK1 - aziK) * f;

      const double Ik = incK * DegToRad, Ik1 = incK1 * DegToRad;
      // One azimuth is shifted by a full turn so that the path turns the shorter way: 350 to 10
      // becomes -10 to 10, a turn of 20 instead of -340.
      double Ak = aziK * DegToRad, Ak1 = aziK1 * DegToRad;
      if (aziK1 > aziK && aziK1 - aziK > 180)
        Ak1 = (aziK1 - 360) * DegToRad;
      else if (aziK > aziK1 && aziK - aziK1 > 180)
        Ak = (aziK - 360) * DegToRad;
      const double Ip = Ik + (Ik1 - Ik) * f, Ap = Ak + (Ak1 - Ak) * f;
      const double dIp = Ip - Ik, dAp = Ap - Ak;

      double dN = 0, dE = 0, dV = 0, beta = 0;
      // Set by the types that work out aDL themselves, so that the common formula from beta is
      // skipped.
      bool doglegSet = false;
      switch (type) {
        case 1: {
          // Takes the end angles of the whole interval and only shortens the length to s, which
          // places the point on the straight chord between the stations.
          beta = BetaOf(Ik, Ik1, Ak1 - Ak);
          const double rf = RF(beta);
          dN = s / 2 * (std::sin(Ik) * std::cos(Ak) + std::sin(Ik1) * std::cos(Ak1)) * rf;
          dE = s / 2 * (std::sin(Ik) * std::sin(Ak) + std::sin(Ik1) * std::sin(Ak1)) * rf;
          dV = s / 2 * (std::cos(Ik) + std::cos(Ik1)) * rf;
          break;
        }
        case 2:
          // A straight line: no dogleg.
          dN = s * std::sin(Ik) * std::cos(Ak);
          dE = s * std::sin(Ik) * std::sin(Ak);
          dV = s * std::cos(Ik);
          aDL = 0;
          doglegSet = true;
          break;
        case 3:
        case 4:
        case 7: {
          double a0 = Ak, aI, aA;
          // Type 3 turns by the plain azimuth difference, types 4 and 7 by the shorter way.
          // Halfway from 350 to 10, aA is -170 degrees for type 3 and 10 for the others.
          if (type == 3) {
            a0 = aziK * DegToRad;
            aI = (Ik1 - Ik) * f;
            aA = (aziK1 * DegToRad - a0) * f;
          } else {
            aI = dIp;
            aA = dAp;
          }
          beta = SafeArcCos(std::cos(aI) - std::sin(Ik) * std::sin(Ik + aI) * (1 - std::cos(aA)));
          const double rf = RF(beta);
          dN = s / 2 * (std::sin(Ik) * std::cos(a0) + std::sin(Ik + aI) * std::cos(a0 + aA)) * rf;
          dE = s / 2 * (std::sin(Ik) * std::sin(a0) + std::sin(Ik + aI) * std::sin(a0 + aA)) * rf;
          dV = s / 2 * (std::cos(Ik) + std::cos(Ik + aI)) * rf;
          break;
        }
        case 5: {
          double a0 = Ak;
          // The azimuth of a vertical station means nothing: turn from the
          // upper station's azimuth then.
          if (a0 == 0 && Ik == 0) a0 = Ak1;
          const double dI = (Ik1 - Ik) * s / L;
          double dA = (Ak1 - a0) * s / L;
          const double sI = 2 * Ik + dI;
          double sA = 2 * a0 + dA;
          if (std::fabs(dA) > Pi) {
            const double turn = std::copysign(2 * Pi, dA);
            dA -= turn;
            sA -= turn;
          }
          // Inclination and azimuth both vary linearly with depth here. The products of their
          // sines and cosines split into sums, each with a closed integral: Sinc of half the
          // change times a function of the mid-angle.
          const double C = numerics::Sinc((dA + dI) / 2), D = numerics::Sinc((dA - dI) / 2);
          dE = s / 2 * (D * std::cos((sA - sI) / 2) - C * std::cos((sA + sI) / 2));
          dN = s / 2 * (C * std::sin((sA + sI) / 2) - D * std::sin((sA - sI) / 2));
          dV = s * numerics::Sinc(dI / 2) * std::cos(sI / 2);
          // Turning counts by the sine of the inclination at the queried depth, so this is the
          // local curvature there, not an average over the interval.
          const double t = (Ak1 - a0) * std::sin(Ip);
          aDL = std::sqrt((Ik1 - Ik) * (Ik1 - Ik) + t * t) * RadToDeg / L * HundredFeet;
          doglegSet = true;
          break;
        }
        default: {  // 6
          const numerics::TVector3 t1(std::sin(Ik) * std::sin(Ak), std::sin(Ik) * std::cos(Ak), -std::cos(Ik));
          const numerics::TVector3 t2(std::sin(Ik1) * std::sin(Ak1), std::sin(Ik1) * std::cos(Ak1), -std::cos(Ik1));
          // Normal to the plane of the two tangents; its length is the sine of the angle between
          // them. Near zero there is no usable plane, and the point goes straight along t1.
          const numerics::TVector3 b = t1.x(t2);
          numerics::TVector3 d(0.0);
          if (b.abs() < 1e-6) {
            d = t1.mul_r(s);
          } else {
            const double theta = SafeArcCos(t1.mul(t2));
            const double R = L / theta;
            // Lies in the plane of the arc at right angles to t1, on the side towards t2.
            numerics::TVector3 nv = b.x(t1);
            nv = nv.mul_r(1 / nv.abs());
            const double phi = s / R;
            // Forward and sideways parts on a circle of radius R. With theta of 90 degrees and L =
            // 100, R is 63.7, and s = 50 gives 45.0 forward and 18.6 sideways.
            d = t1.mul_r(R * std::sin(phi)).add(nv.mul_r(R * (1 - std::cos(phi))));
          }
          dE = d[1];
          dN = d[2];
          // The tangents' third axis points up, while TVD grows downwards.
          dV = -d[3];
          beta = SafeArcCos(std::cos(dIp) - std::sin(Ik) * std::sin(Ip) * (1 - std::cos(dAp)));
          break;
        }
      }
      aTVD = GetTVD(k) + dV;
      aNS = GetNS(k) + dN;
      aEW = GetEW(k) + dE;
      const double e = aEW - GetEW(0), nn = aNS - GetNS(0);
      // Horizontal offset from the first station, projected onto the last station's stored
      // azimuth; an offset at right angles to it gives 0.
      aVSEC = std::sqrt(e * e + nn * nn) * std::cos(GetPoint(n - 1)->Azi * DegToRad - AzimuthOf(e, nn));
      if (!doglegSet) aDL = s > 0 ? beta * RadToDeg * (HundredFeet / s) : 0;
      result = true;
    }
  }
  // Measured from the coordinate origin, unlike aVSEC, which starts at the first station.
  aHor = std::sqrt(aEW * aEW + aNS * aNS);
  return result;
}

}  // namespace zq::modules::drillstring
