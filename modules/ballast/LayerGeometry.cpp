/*
 * Works out the figures a layer is generated from: grid places, particle outlines, box walls,
 * inertia and joint coordinates. BuildGrainOutline chains the outline steps, from a circle or a
 * random polygon through dents and corner cuts to the mean of the points. The random steps draw
 * from a common generator, so changing the number or order of draws changes the later shapes. The
 * other functions work from their arguments alone.
 */
#include "modules/ballast/LayerGeometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Random.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::ballast {

int GridColumns(const TGridSettings& G, double R) {
  const double w = G.FillMethod == flmFan ? G.BallastWidth2 : G.BallastWidth;
  // More columns than any layer holds particles cannot be filled; the
  // cut keeps a tiny cell in a wide layer inside the int range.
  const double n = R > 0 ? std::floor(w / R / 2) : 1;
  // With w = 1.9 and R = 0.1, n = floor(9.5) = 9. A cell wider than the layer gives one column,
  // and so does NaN, which fails the comparison.
  return n >= 1 ? int(std::min(n, 1e9)) : 1;
}

void GridPosition(const TGridSettings& G, double R, int m, double& Horizontal, double& Vertical) {
  const int nx = GridColumns(G, R);
  if (G.FillMethod == flmFan) {
    const double x0 = (G.BallastWidth2 - 2 * R * nx) / 2 + G.Clearance2;
    Vertical = G.InitialHeight2 + (m / nx) * 2 * R + R + G.Clearance2;
    // The fan's wave keeps its constant 6.28.
    Horizontal = -G.BallastWidth2 / 2 + x0 + R + (m % nx) * 2 * R +
                 (G.BallastWidthe - G.BallastWidth2) / 2 * std::cos(Vertical / G.BallastPeriod * 6.28) + G.YBallast2;
  } else {
    // Half the unused width goes to each side. With the default settings and R = 0.1, nx = 9 and
    // x0 = 0.05, so m = 10 is row 1, column 1: Vertical 0.4, Horizontal -0.6.
    const double x0 = (G.BallastWidth - 2 * R * nx) / 2 + G.Clearance;
    Vertical = G.InitialHeight + (m / nx) * 2 * R + R + G.Clearance;
    Horizontal = -G.BallastWidth / 2 + x0 + R + (m % nx) * 2 * R + G.YBallast;
  }
}

TOutline RandomPolygon(const TStatState& State) {
  const int n = std::max(State.n, 0);
  TOutline p;
  if (n == 0) return p;
  std::vector<double> a(size_t(n) + 1, 0.0);
  for (int i = 1; i <= n; ++i) a[size_t(i)] = a[size_t(i - 1)] + State.Irregularity * Random() + 1;
  // The divisor is the last element, so it still holds the full sum while the earlier entries are
  // scaled.
  for (double& v : a) v /= a[size_t(n)];
  const double u = Random();
  for (int i = 0; i < n; ++i) {
    const double t = (a[size_t(i)] + u) * 2 * std::numbers::pi;
    p.X.push_back(State.Rx * std::cos(t));
    p.Y.push_back(State.Ry * std::sin(t));
  }
  return p;
}

void DentPolygon(TOutline& Poly) {
  const int a = Poly.Count();
  if (a < 2) return;
  const int b = Random(a - 1);
  const int bound = int(std::nearbyint(a / 2.0 - 1));
  const int c = bound > 0 ? Random(bound) : 0;
  // The run's two end points stay put (e = 0 and 1) and the c points between them move in. For c =
  // 3 the factors are 1, 0.625, 0.5, 0.625, 1; for c = 0 nothing moves. k % a wraps past the last
  // point.
  for (int k = b + 1; k <= b + c + 2; ++k) {
    const double e = double(k - b - 1) / (c + 1);
    const double f = 4 * e * (1 - e);
    Poly.X[size_t(k % a)] *= 1 - f / 2;
    Poly.Y[size_t(k % a)] *= 1 - f / 2;
  }
}

bool CutAcuteCorners(TOutline& Poly) {
  const int n = Poly.Count();
  if (n < 3) return false;
  TOutline out;
  bool cut = false;
  for (int p = 0; p < n; ++p) {
    const int q = (p + 1) % n, o = (p + n - 1) % n;
    const double px = Poly.X[size_t(p)], py = Poly.Y[size_t(p)];
    const double qx = Poly.X[size_t(q)] - px, qy = Poly.Y[size_t(q)] - py;
    const double ox = Poly.X[size_t(o)] - px, oy = Poly.Y[size_t(o)] - py;
    // (P_p - P_q).(P_p - P_o) > 0: the corner is acute.
    if (qx * ox + qy * oy > 0) {
      const double d = std::hypot(qx, qy), e = std::hypot(ox, oy);
      const double f = 0.05 * std::min(d, e);
      out.X.push_back(px + ox / e * f);
      out.Y.push_back(py + oy / e * f);
      out.X.push_back(px + qx / d * f);
      out.Y.push_back(py + qy / d * f);
      cut = true;
    } else {
      out.X.push_back(px);
      out.Y.push_back(py);
    }
  }
  if (cut) Poly = std::move(out);
  return cut;
}

TOutline CircleOutline(double Rx) {
  TOutline p;
  for (int k = 0; k <= 24; ++k) {
    p.X.push_back(Rx * std::cos(k * 6.28 / 24));
    p.Y.push_back(Rx * std::sin(k * 6.28 / 24));
  }
  return p;
}

TOutline BuildGrainOutline(TStatState State, bool IsWall, double& Cx, double& Cy) {
  if (IsWall) State.IsCircle = false;
  TOutline p;
  if (State.IsCircle) {
    p = CircleOutline(State.Rx);
  } else {
    p = RandomPolygon(State);
    // Dents come before the corner cutting because they can create new acute corners.
    if (!State.Convexity)
      for (int k = 0; k < 3; ++k) DentPolygon(p);
    CutAcuteCorners(p);
  }
  Cx = Cy = 0;
  for (int i = 0; i < p.Count(); ++i) {
    Cx += p.X[size_t(i)];
    Cy += p.Y[size_t(i)];
  }
  if (p.Count() > 0) {
    Cx /= p.Count();
    Cy /= p.Count();
  }
  return p;
}

void BuildBoxWalls(double H, double W, double D, double BoxHOffset, TBoxWall Walls[3]) {
  // i = 1 the right wall, 2 the bottom, 3 the left wall.
  for (int i = 1; i <= 3; ++i) {
    // s is 1 for the side walls and 0 for the bottom, switching each formula. For H = 1, W = 2, D
    // = 0.1 the bottom is 2.2 by 0.1 with Cy = 0.95; Py = -1 then puts its centre at -0.05 and its
    // top face at 0.
    const int s = i % 2;
    TBoxWall& w = Walls[3 - i];
    w.Ex = W + 2 * D - (W + D) * s;
    w.Ey = D + (H - D) * s;
    w.Cx = (H - D) / 2 * (2 - i);
    w.Cy = (1 - s) * (W - D) / 2;
    w.PictureR = 0.52 * (W + (H - W) * s);
  }
  // The joints from the end of the list: j = 1 the right wall, 2 the
  // bottom, 3 the left wall.
  for (int j = 1; j <= 3; ++j) {
    TBoxWall& w = Walls[3 - j];
    w.Px = (H + W) / 2 * (j - 2) + BoxHOffset;
    w.Py = H / 2 - (1 - j % 2) * (H + W) / 2;
  }
}

void PolygonParticleInertia(double Square, double PolarMoment, double Density, double& Mass, double& Moment) {
  // fabs keeps the root defined for the negative area of a clockwise outline. An area of 4 gives a
  // thickness of 1.
  const double h = std::sqrt(std::fabs(Square)) / 2;
  Mass = h * Square * Density;
  Moment = h * PolarMoment;
}

TParticleCoordinates ParticleCoordinates(TBallastPlane Plane) {
  // The rotation left out of both roles is the one about the plane's normal, for example 5 for
  // bpXY.
  switch (Plane) {
    case bpXY: return {0, 1, {2, 3, 4}};
    case bpXZ: return {0, 2, {1, 3, 5}};
    case bpYZ:
    default: return {1, 2, {0, 4, 5}};
  }
}

std::string VibrationExpression(double Amplitude, double Frequency) {
  return FloatToStr(Amplitude) + "*sin(" + FloatToStr(Frequency * 6.283185307179586) + "*t)";
}

void BlockProfile(int Size, std::vector<int32_t>& FirstColumn) {
  FirstColumn.assign(size_t(std::max(Size, 0)), 0);
  // Rows 1 to 3 give column 1 and rows 4 to 6 column 4; i = 5 gives 5 - 4 % 3 = 4.
  for (int i = 1; i <= Size; ++i) FirstColumn[size_t(i - 1)] = i - (i - 1) % 3;
}

void ClearBlockLowerTriangle(std::vector<std::vector<double>>& Matrix) {
  const int n = int(Matrix.size());
  // Row 5 loses columns 4 and 5. Columns beyond the end of a short row are skipped.
  for (int i = 1; i <= n; ++i)
    for (int j = i - (i - 1) % 3; j <= i; ++j)
      if (size_t(j - 1) < Matrix[size_t(i - 1)].size()) Matrix[size_t(i - 1)][size_t(j - 1)] = 0;
}

int PhysicsIdentifierIndex(const std::string& Name) {
  std::string s = LowerCase(Name);
  const size_t dot = s.rfind('.');
  // "Unit._Particle_K" is reduced to "_particle_k" and gives 2.
  if (dot != std::string::npos) s = s.substr(dot + 1);
  if (s == "_particle_f0") return 0;
  if (s == "_particle_f") return 1;
  if (s == "_particle_k") return 2;
  if (s == "_particle_beta") return 3;
  return -1;
}

}  // namespace zq::modules::ballast
