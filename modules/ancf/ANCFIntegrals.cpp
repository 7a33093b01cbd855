// The integrals of the trapezoid shell template over its area: the consistent
// mass matrix, the membrane and bending stiffness, the mass moments and the
// inertia integrals of the floating frame, and the drilling membrane.
//
// The trapezoid is mapped onto the rectangle A x B (a rectangle point (x, y)
// stands for (x*J(y), y), J(y) = 1 + Epsilon*y/B, J being the area ratio) and
// integrated there by a composite Simpson rule of 15 x 15 cells; the mass is
// spread evenly over the trapezoid.

#include <cmath>

#include "modules/ancf/ANCFRectangleTemplate.h"

namespace zq::modules::ancf {

namespace {

constexpr int NCells = 15;            // Simpson cells along each direction
constexpr int NPoints = 2 * NCells + 1;  // sample points along each direction

// Composite Simpson weights 1, 4, 2, 4, ..., 4, 1.
double SimpsonWeight(int i) {
  if (i == 0 || i == NPoints - 1) return 1;
  return i % 2 == 1 ? 4 : 2;
}

}  // namespace

void TANCFRectangleTemplate::ComputeIntegrals() {
  const double e = Epsilon;
  // 1. Theta y form weights. The theta y coordinate of node k turns the
  // element about the frame's y axis: on the rectangle its form has the slope
  // -J(y_k) along x and the slope -x_k*Epsilon/B along y (x_k the rectangle x
  // of the node, -+A/2), the latter supplied by the node's theta x form.
  dk = {1 - e / 2, 1 + e / 2, 1 + e / 2, 1 - e / 2};
  const double c = A * e / (2 * B);
  ck = {c, c, -c, -c};
  // 2. Bending rigidities.
  const double h = Thickness;
  const double den = 1 - mu1 * mu2;
  D1Factor = E1 * h * h * h / (12 * den);
  D2Factor = E2 * h * h * h / (12 * den);
  DkFactor = G23 * h * h * h / 12;
  const double Q[3][3] = {{E1 / den, E1 * mu2 / den, 0}, {E2 * mu1 / den, E2 / den, 0}, {0, 0, G12}};
  // 3. Drilling membrane.
  const bool Drilling = HasDrillingDOF();
  if (Drilling) ComputeDrillingMembrane();

  // 4-5. Sample the forms and sum. Frame derivatives from the natural ones:
  // xi = X/(A*J(Y)) + 1/2, eta = Y/B + 1/2.
  double Mqq24[24][24] = {};
  double Kuv8[8][8] = {};
  double Kw12[12][12] = {};
  TVector3OpenArray MassInt(24, TVector3(0.0)), MomentInt(24, TVector3(0.0));
  TMatrix3OpenArray DyadInt(24, TMatrix3(0.0));
  double Iyy = 0, Ixx = 0;
  TVector3OpenArray F(24), Fx(24), Fy(24), Fxy(24), Fxx(24), Fyy(24);
  TVector3OpenArray GX(24), GY(24), GXX(24), GXY(24), GYY(24);
  const double hx = A / (2 * NCells), hy = B / (2 * NCells);
  const double b = 1 / B;
  for (int j = 0; j < NPoints; ++j) {
    const double y = -B / 2 + j * hy;
    const double J = Taper(y);
    const double a = 1 / (A * J);
    const double aY = -e / (A * B * J * J);  // d(a)/dY
    for (int i = 0; i < NPoints; ++i) {
      const double x = -A / 2 + i * hx;
      const double X = x * J;
      const double ex = -x * e / (A * B * J);                    // d(xi)/dY
      const double exY = 2 * x * e * e / (A * B * B * J * J);     // d2(xi)/dY2
      GetFormsEx(x, y, F, fctF);
      GetFormsEx(x, y, Fx, fctFX);
      GetFormsEx(x, y, Fy, fctFY);
      GetFormsEx(x, y, Fxy, fctFXY);
      GetFormsEx(x, y, Fxx, fctFXX);
      GetFormsEx(x, y, Fyy, fctFYY);
      for (int k = 0; k < 24; ++k) {
        GYY[size_t(k)] = Fyy[size_t(k)] * (b * b) + Fxx[size_t(k)] * (ex * ex) + Fxy[size_t(k)] * (2 * ex * b) +
                         Fx[size_t(k)] * exY;
        GXY[size_t(k)] = Fxx[size_t(k)] * (a * ex) + Fxy[size_t(k)] * (a * b) + Fx[size_t(k)] * aY;
        GXX[size_t(k)] = Fxx[size_t(k)] * (a * a);
        GY[size_t(k)] = Fy[size_t(k)] * b + Fx[size_t(k)] * ex;
        GX[size_t(k)] = Fx[size_t(k)] * a;
      }
      for (int k = 1; k <= 4; ++k) {
        CorrectAForm(F, F, k);
        CorrectAForm(GX, GX, k);
        CorrectAForm(GY, GY, k);
        CorrectAForm(GXX, GXX, k);
        CorrectAForm(GXY, GXY, k);
        CorrectAForm(GYY, GYY, k);
      }
      const double w = SimpsonWeight(i) * SimpsonWeight(j) * J;
      Iyy += w * y * y;
      Ixx += w * X * X;
      for (int p = 0; p < 24; ++p) {
        const TVector3& S = F[size_t(p)];
        for (int q = 0; q <= p; ++q) Mqq24[p][q] += w * (S * F[size_t(q)]);
        MassInt[size_t(p)] += S * w;
        MomentInt[size_t(p)] += TVector3(y * S._[3], -X * S._[3], X * S._[2] - y * S._[1]) * w;
        TMatrix3& P = DyadInt[size_t(p)];
        for (int r = 1; r <= 3; ++r) {
          P._[r][1] += w * S._[r] * X;
          P._[r][2] += w * S._[r] * y;
        }
      }
      // Membrane strains (ex, ey, gxy) of u and v of each node.
      double Eps8[8][3];
      for (int k = 0; k < 4; ++k) {
        const TVector3 &ux = GX[size_t(6 * k)], &uy = GY[size_t(6 * k)];
        const TVector3 &vx = GX[size_t(6 * k + 1)], &vy = GY[size_t(6 * k + 1)];
        Eps8[2 * k][0] = ux._[1];
        Eps8[2 * k][1] = 0;
        Eps8[2 * k][2] = uy._[1];
        Eps8[2 * k + 1][0] = 0;
        Eps8[2 * k + 1][1] = vy._[2];
        Eps8[2 * k + 1][2] = vx._[2];
      }
      for (int p = 0; p < 8; ++p) {
        double QE[3];
        for (int r = 0; r < 3; ++r) QE[r] = Q[r][0] * Eps8[p][0] + Q[r][1] * Eps8[p][1] + Q[r][2] * Eps8[p][2];
        for (int q = 0; q < 8; ++q)
          Kuv8[p][q] += w * (Eps8[q][0] * QE[0] + Eps8[q][1] * QE[1] + Eps8[q][2] * QE[2]);
      }
      // Curvatures of w, theta x, theta y of each node.
      double qa[12], ra[12], sa[12];
      for (int p = 0; p < 12; ++p) {
        const size_t cI = size_t(6 * (p / 3) + 2 + p % 3);
        qa[p] = GXX[cI]._[3];
        ra[p] = GYY[cI]._[3];
        sa[p] = GXY[cI]._[3];
      }
      for (int p = 0; p < 12; ++p)
        for (int q = 0; q < 12; ++q)
          Kw12[p][q] += w * (D1Factor * qa[p] * qa[q] + D2Factor * ra[p] * ra[q] +
                             D1Factor * mu2 * (qa[p] * ra[q] + qa[q] * ra[p]) + 4 * DkFactor * sa[p] * sa[q]);
    }
  }
  const double Cells = 36.0 * NCells * NCells;
  const double fm = Mass / Cells, fk = A * B * Thickness / Cells, fw = A * B / Cells;

  // 6. Mass properties.
  ITensor = TMatrix3(0.0);
  ITensor._[1][1] = Iyy * fm;
  ITensor._[2][2] = Ixx * fm;
  ITensor._[3][3] = 1.01 * (Iyy + Ixx) * fm;
  roc = TVector3(0, B * e / 12, 0);
  Mrp.is_tilda(roc * -Mass);

  for (int p = 0; p < 24; ++p) {
    MassInt[size_t(p)] *= fm;
    MomentInt[size_t(p)] *= fm;
    DyadInt[size_t(p)] *= fm;
  }
  // 7. The drilling coordinates' inertia integrals in closed form.
  if (Drilling) {
    const double m = Mass;
    const double pA = 4 * e * e - 35 * e + 30, pB = 4 * e * e + 35 * e + 30;
    const double cm = A * A * (((e - 5) * e + 20) * e - 12), cp = A * A * (((e + 5) * e + 20) * e + 12);
    const double mz6 = m * (cm + 6 * B * B * (e - 2)) / 2880, mz12 = -m * (cp + 6 * B * B * (e + 2)) / 2880;
    const double mx[4] = {m * B * (e - 10) / 240, m * B * (e + 10) / 240, m * B * (e + 10) / 240,
                          m * B * (e - 10) / 240};
    const double my[4] = {m * A * pA / 720, m * A * pB / 720, -m * A * pB / 720, -m * A * pA / 720};
    const double mz[4] = {mz6, mz12, mz12, mz6};
    const double p11[4] = {m * A * B * ((e - 4) * e + 20) / 2880, -m * A * B * ((e + 4) * e + 20) / 2880,
                           m * A * B * ((e + 4) * e + 20) / 2880, -m * A * B * ((e - 4) * e + 20) / 2880};
    const double p12[4] = {m * B * B * (2 - e) / 480, m * B * B * (e + 2) / 480, m * B * B * (e + 2) / 480,
                           m * B * B * (2 - e) / 480};
    const double p21[4] = {m * cm / 2880, -m * cp / 2880, -m * cp / 2880, m * cm / 2880};
    const double p22[4] = {m * A * B * (2 - e) * (4 * e - 5) / 1440, m * A * B * (e + 2) * (4 * e + 5) / 1440,
                           -m * A * B * (e + 2) * (4 * e + 5) / 1440, -m * A * B * (2 - e) * (4 * e - 5) / 1440};
    for (int k = 0; k < 4; ++k) {
      const size_t cI = size_t(6 * k + 5);
      MassInt[cI] = TVector3(mx[k], my[k], 0);
      MomentInt[cI] = TVector3(0, 0, mz[k]);
      TMatrix3 P(0.0);
      P._[1][1] = p11[k];
      P._[1][2] = p12[k];
      P._[2][1] = p21[k];
      P._[2][2] = p22[k];
      DyadInt[cI] = P;
    }
  }
  // 8. Store.
  for (int p = 0; p < 24; ++p)
    for (int q = 0; q <= p; ++q) {
      SetBlockMatrixElement(Mqq, p + 1, q + 1, Mqq24[p][q] * fm);
      SetBlockMatrixElement(Mqq, q + 1, p + 1, Mqq24[p][q] * fm);
    }
  for (int p = 0; p < 12; ++p)
    for (int q = 0; q < 12; ++q) SetMatrix12Element(Kw, p + 1, q + 1, Kw12[p][q] * fw);
  for (int p = 0; p < 8; ++p)
    for (int q = 0; q < 8; ++q) Kuv(p + 1, q + 1) = Kuv8[p][q] * fk;
  SetInertiaIntegrals(MassInt, MomentInt, DyadInt);
}

void TANCFRectangleTemplate::ComputeDrillingMembrane() {
  const double e = Epsilon;
  const double xs[5] = {0, -(A / 2) * (1 - e / 2), -(A / 2) * (1 + e / 2), (A / 2) * (1 + e / 2), (A / 2) * (1 - e / 2)};
  const double ys[5] = {0, -B / 2, B / 2, B / 2, -B / 2};
  auto dxij = [&](int i, int j) { return xs[i] - xs[j]; };
  auto dyij = [&](int i, int j) { return ys[i] - ys[j]; };
  const double den = 1 - mu1 * mu2;
  const double Q[3][3] = {{E1 / den, E1 * mu2 / den, 0}, {E2 * mu1 / den, E2 / den, 0}, {0, 0, G12}};
  const double h = Thickness;
  Kuv12x12.Fill(0);
  Muv12x12.Fill(0);
  for (int ip = 0; ip < 5; ++ip)
    for (int iq = 0; iq < 5; ++iq) {
      const double xi = DrillingGaussPoints[ip], eta = DrillingGaussPoints[iq];
      const double wt = DrillingGaussWeights[ip] * DrillingGaussWeights[iq];
      // Corner (1..4) and edge (5..8) functions with their natural derivatives.
      double N[9], Nxi[9], Neta[9];
      N[1] = (1 - xi) * (1 - eta) / 4, Nxi[1] = -(1 - eta) / 4, Neta[1] = -(1 - xi) / 4;
      N[2] = (1 - xi) * (1 + eta) / 4, Nxi[2] = -(1 + eta) / 4, Neta[2] = (1 - xi) / 4;
      N[3] = (1 + xi) * (1 + eta) / 4, Nxi[3] = (1 + eta) / 4, Neta[3] = (1 + xi) / 4;
      N[4] = (1 + xi) * (1 - eta) / 4, Nxi[4] = (1 - eta) / 4, Neta[4] = -(1 + xi) / 4;
      N[5] = (1 - xi * xi) * (1 - eta) / 2, Nxi[5] = -xi * (1 - eta), Neta[5] = -(1 - xi * xi) / 2;
      N[6] = (1 - xi) * (1 - eta * eta) / 2, Nxi[6] = -(1 - eta * eta) / 2, Neta[6] = -(1 - xi) * eta;
      N[7] = (1 - xi * xi) * (1 + eta) / 2, Nxi[7] = -xi * (1 + eta), Neta[7] = (1 - xi * xi) / 2;
      N[8] = (1 + xi) * (1 - eta * eta) / 2, Nxi[8] = (1 - eta * eta) / 2, Neta[8] = -(1 + xi) * eta;
      double xx = 0, xe = 0, yx = 0, ye = 0;  // dx/dxi, dx/deta, dy/dxi, dy/deta
      for (int i = 1; i <= 4; ++i) {
        xx += Nxi[i] * xs[i];
        xe += Neta[i] * xs[i];
        yx += Nxi[i] * ys[i];
        ye += Neta[i] * ys[i];
      }
      const double det = xx * ye - xe * yx;
      double Nx[9], Ny[9];
      for (int i = 1; i <= 8; ++i) {
        Nx[i] = (ye * Nxi[i] - yx * Neta[i]) / det;
        Ny[i] = (-xe * Nxi[i] + xx * Neta[i]) / det;
      }
      // The edge function of the edge from node i to node i + 1 (cyclic).
      const int EdgeNext[5] = {0, 6, 7, 8, 5}, EdgePrev[5] = {0, 5, 6, 7, 8};
      auto Next = [](int i) { return i % 4 + 1; };
      auto Prev = [](int i) { return (i + 2) % 4 + 1; };
      // Per coordinate: the strain row, the rotation penalty and (u, v) of
      // the mass interpolation.
      double Bm[12][3], bv[12], Nu[12], Nv[12];
      // Weights of the edge functions toward their node in the mass
      // interpolation: (next edge, previous edge) of nodes 1..4.
      const double WNext[5] = {0, 1 - eta, 1 - xi, 1 + eta, 1 + xi};
      const double WPrev[5] = {0, 1 - xi, 1 + eta, 1 + xi, 1 - eta};
      for (int i = 1; i <= 4; ++i) {
        const int c = 3 * (i - 1);
        const int en = EdgeNext[i], ep = EdgePrev[i], in = Next(i), pr = Prev(i);
        const double yn = dyij(i, in), yp = dyij(pr, i), xn = dxij(i, in), xp = dxij(pr, i);
        // u_theta = (y_i,i+1*N_next - y_i-1,i*N_prev)/8,
        // v_theta = (x_i-1,i*N_prev - x_i,i+1*N_next)/8.
        const double utx = (yn * Nx[en] - yp * Nx[ep]) / 8, uty = (yn * Ny[en] - yp * Ny[ep]) / 8;
        const double vtx = (xp * Nx[ep] - xn * Nx[en]) / 8, vty = (xp * Ny[ep] - xn * Ny[en]) / 8;
        Bm[c][0] = Nx[i], Bm[c][1] = 0, Bm[c][2] = Ny[i];
        Bm[c + 1][0] = 0, Bm[c + 1][1] = Ny[i], Bm[c + 1][2] = Nx[i];
        Bm[c + 2][0] = utx, Bm[c + 2][1] = vty, Bm[c + 2][2] = uty + vtx;
        bv[c] = -0.5 * Ny[i];
        bv[c + 1] = 0.5 * Nx[i];
        bv[c + 2] = 0.5 * (vtx - uty) - N[i];
        Nu[c] = N[i], Nv[c] = 0;
        Nu[c + 1] = 0, Nv[c + 1] = N[i];
        Nu[c + 2] = (yn * WNext[i] * N[en] - yp * WPrev[i] * N[ep]) / 8;
        Nv[c + 2] = (xp * WPrev[i] * N[ep] - xn * WNext[i] * N[en]) / 8;
      }
      const double fk = h * wt * det, fm = Density * h * wt * det;
      for (int p = 0; p < 12; ++p) {
        double QB[3];
        for (int r = 0; r < 3; ++r) QB[r] = Q[r][0] * Bm[p][0] + Q[r][1] * Bm[p][1] + Q[r][2] * Bm[p][2];
        for (int q = 0; q < 12; ++q) {
          const double k = Bm[q][0] * QB[0] + Bm[q][1] * QB[1] + Bm[q][2] * QB[2] + G12 * bv[p] * bv[q];
          Kuv12x12(p + 1, q + 1) += fk * k;
          Muv12x12(p + 1, q + 1) += fm * (Nu[p] * Nu[q] + Nv[p] * Nv[q]);
        }
      }
    }
}

}  // namespace zq::modules::ancf
