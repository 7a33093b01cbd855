#include "modules/ancf/tire/ANCFTireTemplate.h"

#include <algorithm>
#include <cmath>

namespace zq::modules::ancf {

TANCFTireTemplate::TANCFTireTemplate(IANCFTemplateOwner* aOwner)
    : TANCFRectangleTemplate(aOwner), TireOwner(dynamic_cast<IANCFTireTemplateOwner*>(aOwner)) {}

bool TANCFTireTemplate::Init() {
  if (!TANCFRectangleTemplate::Init()) return false;
  ComputeContactTables();
  return true;
}

void TANCFTireTemplate::ComputeContactTables() {
  fNCX = TireOwner ? std::max(TireOwner->NContactX(), 0) : 1;
  fNCY = TireOwner ? std::max(TireOwner->NContactY(), 0) : 1;
  const size_t nPoints = size_t(NContactPoints());
  const size_t n = nPoints * size_t(NNodes());
  ContFrcToNodeF.assign(n, TMatrix3(0.0));
  ContFrcToNodeT.assign(n, TMatrix3(0.0));
  ContTrqToNodeF.assign(n, TMatrix3(0.0));
  ContTrqToNodeT.assign(n, TMatrix3(0.0));
  RoContact.assign(n, TVector3(0.0));
  RoContactFull.assign(n, TVector3(0.0));

  // The element's circle and chord: e = c*cos(asin(A/(2c))), with asin's
  // argument held at 1, so that an element wider than the circle's
  // diameter lies on the half-circle (e = 0).
  fC = TireOwner ? std::fabs(TireOwner->ProfileRadius((S1 + S2) / 2)) : 0.0;
  fE = std::sqrt(std::max(fC * fC - A * A / 4, 0.0));

  TVector3OpenArray S(24), Fxi(24), Feta(24), FX(24), FY(24);
  const double dx = fNCX > 0 ? A / fNCX : 0.0, dy = fNCY > 0 ? B / fNCY : 0.0;
  for (int i = 0; i <= fNCX; ++i) {
    const double x = -A / 2 + i * dx;
    // cos(atan(|x|/e)) = e/hypot(x, e); on the flat element (c = 0) no
    // point lies below the surface.
    const double r = std::hypot(x, fE);
    const double h = fC > 0 ? (r > 0 ? fC * fE / r - fE : fC - fE) : 0.0;
    for (int k = 0; k <= fNCY; ++k) {
      const double y = -B / 2 + k * dy;
      const size_t p = size_t((fNCY + 1) * i + k);
      const double J = Taper(y);
      RoContact[p] = TVector3(x * J, y, -h);
      GetFormsEx(x, y, S, fctF);
      GetFormsEx(x, y, Fxi, fctFX);
      GetFormsEx(x, y, Feta, fctFY);
      // Derivatives along the frame axes at the trapezoid point (x*J, y):
      // xi = X/(A*J(Y)) + 1/2, eta = Y/B + 1/2.
      const double xiX = 1 / (A * J), xiY = -x * Epsilon / (A * B * J);
      for (size_t c = 0; c < 24; ++c) {
        FX[c] = Fxi[c] * xiX;
        FY[c] = Feta[c] * (1 / B) + Fxi[c] * xiY;
      }
      for (int node = 0; node < 4; ++node) {
        CorrectAForm(S, S, node + 1);
        CorrectAForm(FX, FX, node + 1);
        CorrectAForm(FY, FY, node + 1);
      }
      for (int node = 0; node < 4 && node < NNodes(); ++node) {
        const size_t e = 4 * p + size_t(node);
        const size_t c0 = size_t(6 * node);
        auto rows = [&](size_t a) {
          const TVector3 &r1 = S[a], &r2 = S[a + 1], &r3 = S[a + 2];
          return TMatrix3{r1._[1], r1._[2], r1._[3], r2._[1], r2._[2], r2._[3], r3._[1], r3._[2], r3._[3]};
        };
        ContFrcToNodeF[e] = rows(c0);
        ContFrcToNodeT[e] = rows(c0 + 3);
        // A torque at the point works through the turn of the surface
        // normal a coordinate's bending form makes: (dw/dY, -dw/dX, 0).
        auto turn = [&](size_t a) { return TVector3(FY[a]._[3], -FX[a]._[3], 0); };
        const TVector3 tw = turn(c0 + 2), tx = turn(c0 + 3), ty = turn(c0 + 4);
        ContTrqToNodeF[e] = TMatrix3{0, 0, 0, 0, 0, 0, tw._[1], tw._[2], tw._[3]};
        ContTrqToNodeT[e] = TMatrix3{tx._[1], tx._[2], tx._[3], ty._[1], ty._[2], ty._[3], 0, 0, 0};
      }
    }
  }
}

}  // namespace zq::modules::ancf
