#include "modules/ancf/ANCFRectangleTemplate.h"

#include <cmath>
#include <exception>

#include "base/LocalisedStrings.h"

namespace zq::modules::ancf {

namespace {

constexpr double TwoPi = 6.283185307179586;
constexpr int TextBadGeometry = 92412;

// Derivative orders (along xi, along eta) of a form type.
void Orders(TFormComputeType t, int& dx, int& dy) {
  switch (t) {
    case fctF: dx = 0; dy = 0; break;
    case fctFX: dx = 1; dy = 0; break;
    case fctFY: dx = 0; dy = 1; break;
    case fctFXX: dx = 2; dy = 0; break;
    case fctFXY: dx = 1; dy = 1; break;
    case fctFYY: dx = 0; dy = 2; break;
    default: dx = -1; dy = -1; break;
  }
}

// The linear functions 1 - s (Right false) and s on 0..1 and their
// derivatives.
double Linear(double s, bool Right, int Order) {
  if (Order == 0) return Right ? s : 1 - s;
  if (Order == 1) return Right ? 1 : -1;
  return 0;
}

using THermite = double (*)(double, int);
constexpr THermite H1 = HermiteH1, H2 = HermiteH2, H3 = HermiteH3, H4 = HermiteH4;

// A function of two arguments (a, b) with its derivatives up to order two.
struct TDer {
  double f, fa, fb, faa, fab, fbb;
};

// F(a, b) = (1 - a)(1 - b)(1 + a + b - 2a^2 - 2b^2).
TDer CornerF(double a, double b) {
  const double p = (1 - a) * (1 - b), pa = -(1 - b), pb = -(1 - a), pab = 1;
  const double q = 1 + a + b - 2 * a * a - 2 * b * b, qa = 1 - 4 * a, qb = 1 - 4 * b, qaa = -4, qbb = -4;
  return {p * q, pa * q + p * qa, pb * q + p * qb, 2 * pa * qa + p * qaa, pab * q + pa * qb + pb * qa,
          2 * pb * qb + p * qbb};
}

// G(a, b) = b(1 - a)(1 - b)^2.
TDer CornerG(double a, double b) {
  const double g = b * (1 - b) * (1 - b), g1 = 1 - 4 * b + 3 * b * b, g2 = -4 + 6 * b;
  return {(1 - a) * g, -g, (1 - a) * g1, 0, -g1, (1 - a) * g2};
}

// The derivative (dx along xi, dy along eta) of f(a, b) where a = a0 + aX*xi
// + aY*eta and b = b0 + bX*xi + bY*eta (the caller evaluated f at a, b).
double Chain(const TDer& d, double aX, double aY, double bX, double bY, int dx, int dy) {
  if (dx == 0 && dy == 0) return d.f;
  if (dx == 1 && dy == 0) return d.fa * aX + d.fb * bX;
  if (dx == 0 && dy == 1) return d.fa * aY + d.fb * bY;
  if (dx == 2 && dy == 0) return d.faa * aX * aX + 2 * d.fab * aX * bX + d.fbb * bX * bX;
  if (dx == 1 && dy == 1) return d.faa * aX * aY + d.fab * (aX * bY + aY * bX) + d.fbb * bX * bY;
  if (dx == 0 && dy == 2) return d.faa * aY * aY + 2 * d.fab * aY * bY + d.fbb * bY * bY;
  return 0;
}

// The bending forms of the four nodes (w, theta x, theta y each), derivative
// (dx, dy) with respect to xi and eta.
std::array<double, 12> BendingForms(double xi, double eta, int dx, int dy, bool Beam, double A, double B) {
  std::array<double, 12> f{};
  if (Beam) {
    // Node k: Hermite functions along xi (value, slope) and eta.
    const THermite hx[4][2] = {{H1, H3}, {H1, H3}, {H2, H4}, {H2, H4}};
    const THermite hy[4][2] = {{H1, H3}, {H2, H4}, {H2, H4}, {H1, H3}};
    for (int k = 0; k < 4; ++k) {
      f[size_t(3 * k)] = hx[k][0](xi, dx) * hy[k][0](eta, dy);
      f[size_t(3 * k + 1)] = B * hx[k][0](xi, dx) * hy[k][1](eta, dy);
      f[size_t(3 * k + 2)] = -A * hx[k][1](xi, dx) * hy[k][0](eta, dy);
    }
    return f;
  }
  const double u = 1 - xi, v = 1 - eta;
  // Node 1: F(xi, eta), B*G(xi, eta), -A*G(eta, xi).
  f[0] = Chain(CornerF(xi, eta), 1, 0, 0, 1, dx, dy);
  f[1] = B * Chain(CornerG(xi, eta), 1, 0, 0, 1, dx, dy);
  f[2] = -A * Chain(CornerG(eta, xi), 0, 1, 1, 0, dx, dy);
  // Node 2: F(xi, 1 - eta), -B*G(xi, 1 - eta), -A*G(1 - eta, xi).
  f[3] = Chain(CornerF(xi, v), 1, 0, 0, -1, dx, dy);
  f[4] = -B * Chain(CornerG(xi, v), 1, 0, 0, -1, dx, dy);
  f[5] = -A * Chain(CornerG(v, xi), 0, -1, 1, 0, dx, dy);
  // Node 3: F(1 - xi, 1 - eta), -B*G(1 - xi, 1 - eta), A*G(1 - eta, 1 - xi).
  f[6] = Chain(CornerF(u, v), -1, 0, 0, -1, dx, dy);
  f[7] = -B * Chain(CornerG(u, v), -1, 0, 0, -1, dx, dy);
  f[8] = A * Chain(CornerG(v, u), 0, -1, -1, 0, dx, dy);
  // Node 4: F(1 - xi, eta), B*G(1 - xi, eta), A*G(eta, 1 - xi).
  f[9] = Chain(CornerF(u, eta), -1, 0, 0, 1, dx, dy);
  f[10] = B * Chain(CornerG(u, eta), -1, 0, 0, 1, dx, dy);
  f[11] = A * Chain(CornerG(eta, u), 0, 1, -1, 0, dx, dy);
  return f;
}

// The bilinear membrane function of node k (0-based): L1 = (1 - xi)(1 - eta),
// L2 = (1 - xi)eta, L3 = xi*eta, L4 = xi(1 - eta), derivative (dx, dy).
double Bilinear(int k, double xi, double eta, int dx, int dy) {
  const bool RightX = k >= 2, RightY = k == 1 || k == 2;
  return Linear(xi, RightX, dx) * Linear(eta, RightY, dy);
}

}  // namespace

const double DrillingGaussPoints[5] = {-0.90617985, -0.53846931, 0.0, 0.53846931, 0.90617985};
const double DrillingGaussWeights[5] = {0.23692689, 0.47862867, 0.56888889, 0.47862867, 0.23692689};

TANCFRectangleTemplate::TANCFRectangleTemplate(IANCFTemplateOwner* aOwner) : TANCFShellTemplate(aOwner) {
  Epsilon = 0;
  SetNNodes(4);
}

bool TANCFRectangleTemplate::BeamForms() const { return Owner && Owner->PlateBeamForms(); }

bool TANCFRectangleTemplate::HasDrillingDOF() const { return Owner && Owner->UseDrillingDOF(); }

bool TANCFRectangleTemplate::UseProfileData() const {
  return Owner && Owner->IsProfiledShell() && Owner->IsVarPropertiesAlongPrf();
}

void TANCFRectangleTemplate::GetForms(double x, double y, TVector3OpenArray& hD,
                                      TFormComputeType FormComputeType) const {
  if (hD.size() < 24) hD.resize(24, TVector3(0.0));
  int dx = 0, dy = 0;
  Orders(FormComputeType, dx, dy);
  if (dx < 0) return;
  const double xi = x / A + 0.5, eta = y / B + 0.5;
  const double scale = std::pow(1 / A, dx) * std::pow(1 / B, dy);
  const bool Membrane = FormComputeType == fctF || FormComputeType == fctFX || FormComputeType == fctFY;
  const bool Bending = FormComputeType == fctF || FormComputeType >= fctFXX;
  if (Membrane)
    for (int k = 0; k < 4; ++k) {
      const double L = scale * Bilinear(k, xi, eta, dx, dy);
      hD[size_t(6 * k)] = TVector3(L, 0, 0);
      hD[size_t(6 * k + 1)] = TVector3(0, L, 0);
    }
  if (Bending) {
    const auto f = BendingForms(xi, eta, dx, dy, true, A, B);
    for (int k = 0; k < 4; ++k)
      for (int c = 0; c < 3; ++c) hD[size_t(6 * k + 2 + c)] = TVector3(0, 0, scale * f[size_t(3 * k + c)]);
  }
}

void TANCFRectangleTemplate::GetFormsEx(double ax, double ay, TVector3OpenArray& hD,
                                        TFormComputeType FormComputeType) const {
  if (hD.size() < 24) hD.resize(24);
  int dx = 0, dy = 0;
  Orders(FormComputeType, dx, dy);
  const double xi = ax / A + 0.5, eta = ay / B + 0.5;
  std::array<double, 12> f{};
  if (dx >= 0) f = BendingForms(xi, eta, dx, dy, BeamForms(), A, B);
  const bool Drilling = HasDrillingDOF();
  for (int k = 0; k < 4; ++k) {
    const double L = dx >= 0 ? Bilinear(k, xi, eta, dx, dy) : 0.0;
    hD[size_t(6 * k)] = TVector3(L, 0, 0);
    hD[size_t(6 * k + 1)] = TVector3(0, L, 0);
    for (int c = 0; c < 3; ++c) hD[size_t(6 * k + 2 + c)] = TVector3(0, 0, f[size_t(3 * k + c)]);
    // The drilling forms are defined on the trapezoid: the rectangle point
    // stands for the frame point (ax*J(ay), ay).
    hD[size_t(6 * k + 5)] = Drilling ? DrillingForm(k + 1, ax * Taper(ay), ay) : TVector3(0.0);
  }
}

void TANCFRectangleTemplate::CorrectAForm(TVector3OpenArray& _D, const TVector3OpenArray& _hD, int k) const {
  if (k < 1 || k > 4) return;
  const TVector3 v = _hD[size_t(6 * k - 2)] * dk[size_t(k - 1)] + _hD[size_t(6 * k - 3)] * ck[size_t(k - 1)];
  _D[size_t(6 * k - 2)] = v;
}

TVector3 TANCFRectangleTemplate::DrillingForm(int k, double X, double Y) const {
  const double e = Epsilon;
  const double h = 2 * Y / B;                 // eta'
  const double s = 4 * X / (A * (h * e + 2));  // xi': -1 and 1 on the slanted edges
  const double m = h * h - 2;
  switch (k) {
    case 1:
      return TVector3(B / 16 * (s - 1) * (h - 1) * (h - 1) * (h + 1),
                      A / 32 * (s - 1) * (h - 1) * ((e - 2) * s * s + m * e + 2), 0);
    case 2:
      return TVector3(B / 16 * (s - 1) * (h - 1) * (h + 1) * (h + 1),
                      A / 32 * (s - 1) * (h + 1) * ((e + 2) * s * s + m * e - 2), 0);
    case 3:
      return TVector3(B / 16 * (s + 1) * (1 - h) * (h + 1) * (h + 1),
                      A / 32 * (s + 1) * (h + 1) * ((e + 2) * s * s + m * e - 2), 0);
    case 4:
      return TVector3(-B / 16 * (s + 1) * (h - 1) * (h - 1) * (h + 1),
                      A / 32 * (s + 1) * (h - 1) * ((e - 2) * s * s + m * e + 2), 0);
    default:
      return TVector3(0.0);
  }
}

bool TANCFRectangleTemplate::Init() {
  // Init reports every failure by its result: nothing escapes it.
  try {
    return InitMatrices();
  } catch (const std::exception& e) {
    ClearDerivedMatrices();
    return Fail(e.what());
  }
}

bool TANCFRectangleTemplate::InitMatrices() {
  LastError.clear();
  bool Valid = A > 0 && B > 0 && E1 > 0 && std::isfinite(A) && std::isfinite(B) && std::isfinite(E1) &&
               std::isfinite(Epsilon);
  for (int k = 1; k <= 4; ++k) Valid = Valid && GetTh(k) > 0 && std::isfinite(GetTh(k));
  if (!Valid) {
    ClearDerivedMatrices();
    return Fail(base::LocalisedStrings(TextBadGeometry));
  }
  Thickness = (GetTh(1) + GetTh(2) + GetTh(3) + GetTh(4)) * 0.25;
  Area = A * B;
  Mass = A * B * Density * Thickness;
  DeltaX = A * Epsilon / 4;
  mu2 = mu1 * E2 / E1;
  RoiNodes[0] = TVector3(-A / 2 + DeltaX, -B / 2, 0);
  RoiNodes[1] = TVector3(-A / 2 - DeltaX, B / 2, 0);
  RoiNodes[2] = TVector3(A / 2 + DeltaX, B / 2, 0);
  RoiNodes[3] = TVector3(A / 2 - DeltaX, -B / 2, 0);

  ComputeIntegrals();

  const bool Drilling = HasDrillingDOF();
  // Local (u, v, theta z) and (w, theta x, theta y) in the block coordinates.
  const int Plane[3] = {1, 2, 6}, Bend[3] = {3, 4, 5};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      TMatrix6x6& K = Kqq[size_t(i)][size_t(j)];
      K._0();
      for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
          numerics::SetMatrix6x6Element(K, Bend[a], Bend[b], GetMatrix12Element(Kw, 3 * i + a + 1, 3 * j + b + 1));
      if (Drilling) {
        TMatrix6x6& M = Mqq[size_t(i)][size_t(j)];
        for (int a = 0; a < 3; ++a)
          for (int b = 0; b < 3; ++b) {
            numerics::SetMatrix6x6Element(K, Plane[a], Plane[b], Kuv12x12(3 * i + a + 1, 3 * j + b + 1));
            numerics::SetMatrix6x6Element(M, Plane[a], Plane[b], Muv12x12(3 * i + a + 1, 3 * j + b + 1));
          }
      } else {
        for (int a = 0; a < 2; ++a)
          for (int b = 0; b < 2; ++b)
            numerics::SetMatrix6x6Element(K, Plane[a], Plane[b], Kuv(2 * i + a + 1, 2 * j + b + 1));
      }
    }

  // The in-plane rotation form r_k = (-y_k, x_k, 0) and its mass (without
  // drilling rotations).
  TVector3 r[4];
  double S = 0, m_rot = 0;
  if (!Drilling) {
    const double Izz = ITensor._[3][3];
    const double Ed = 0.1 * (Kqq[0][0].m22._[1][1] + Kqq[0][0].m22._[2][2]) / 2;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        Mqq[size_t(i)][size_t(j)].m22._[3][3] = i == j ? Izz / 20 : Izz / 100;
        Kqq[size_t(i)][size_t(j)].m22._[3][3] = i == j ? Ed : -Ed / 3;
      }
    for (int k = 0; k < 4; ++k) {
      r[k] = TVector3(-RoiNodes[size_t(k)]._[2], RoiNodes[size_t(k)]._[1], 0);
      S += r[k].abs2();
    }
    for (int k = 0; k < 4; ++k) {
      TVector3 s(0.0);
      for (int j = 0; j < 4; ++j) s += Mqq[size_t(k)][size_t(j)].m11 * r[j];
      m_rot += r[k] * s;
    }
    m_rot /= S;
    const double wf = TwoPi * (Owner ? Owner->FictFreq() : 0.0);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        TMatrix3 rr;
        rr.is_v_vT(r[i], r[j]);
        Kqq[size_t(i)][size_t(j)].m11 += rr * (m_rot * wf * wf / S);
      }
  }

  if (!ComputeNaturalForms()) return false;

  if (!Drilling)
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        TMatrix3 rr;
        rr.is_v_vT(r[i], r[j]);
        Mqq[size_t(i)][size_t(j)].m11 += rr * (m_rot / S);
      }
  ComputeMM();
  MakeSurfacePoints();
  return true;
}

void TANCFRectangleTemplate::MakeSurfacePoints() {
  static const double gp[4] = {-0.8611363115940526, -0.3399810435848563, 0.3399810435848563, 0.8611363115940526};
  static const double gw[4] = {0.3478548451374538, 0.6521451548625461, 0.6521451548625461, 0.3478548451374538};
  SurfacePoints.assign(16, TSurfacePoint{});
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      TSurfacePoint& P = SurfacePoints[size_t(4 * i + j)];
      P = SurfacePointAt(gp[i] * A / 2, gp[j] * B / 2);
      P.W = gw[i] * gw[j] * A * B / 4;
    }
}

TANCFRectangleTemplate::TSurfacePoint TANCFRectangleTemplate::SurfacePointAt(double ax, double ay) const {
  TSurfacePoint P;
  TVector3OpenArray hD(24), hX(24), hY(24);
  const bool Drilling = HasDrillingDOF();
  const double h = 1e-6;
  P.X = TVector3(ax * Taper(ay), ay, 0);
  P.Xa = TVector3(Taper(ay), 0, 0);
  P.Xb = TVector3(ax * Epsilon / B, 1, 0);
  GetFormsEx(ax, ay, hD, fctF);
  GetFormsEx(ax, ay, hX, fctFX);
  GetFormsEx(ax, ay, hY, fctFY);
  for (int c = 0; c < 24; ++c) {
    hX[size_t(c)] = hX[size_t(c)] * (1 / A);
    hY[size_t(c)] = hY[size_t(c)] * (1 / B);
  }
  // The drilling forms hold values for every type: their derivatives by
  // central differences of the frame point they stand for.
  for (int k = 0; k < 4; ++k) {
    TVector3 da(0.0), db(0.0);
    if (Drilling) {
      const double sa = h * A, sb = h * B;
      da = (DrillingForm(k + 1, (ax + sa) * Taper(ay), ay) - DrillingForm(k + 1, (ax - sa) * Taper(ay), ay)) *
           (1 / (2 * sa));
      db = (DrillingForm(k + 1, ax * Taper(ay + sb), ay + sb) - DrillingForm(k + 1, ax * Taper(ay - sb), ay - sb)) *
           (1 / (2 * sb));
    }
    hX[size_t(6 * k + 5)] = da;
    hY[size_t(6 * k + 5)] = db;
  }
  TVector3OpenArray D = hD, DX = hX, DY = hY;
  for (int k = 1; k <= 4; ++k) {
    CorrectAForm(D, hD, k);
    CorrectAForm(DX, hX, k);
    CorrectAForm(DY, hY, k);
  }
  for (int c = 0; c < 24; ++c) {
    P.D[size_t(c)] = D[size_t(c)];
    P.Da[size_t(c)] = DX[size_t(c)];
    P.Db[size_t(c)] = DY[size_t(c)];
  }
  return P;
}

}  // namespace zq::modules::ancf
