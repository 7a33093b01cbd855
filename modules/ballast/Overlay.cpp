/*
 * Turns the layer's current figures into a list of coloured shapes in the ballast plane; nothing
 * is drawn here. OverlayShapes reads what other steps left in the ballast (surface profile, level,
 * flow zones, the grains' contact marks) and recomputes none of it, so the picture is only as
 * recent as those figures. Small offsets along the plane normal, from -0.002 to 0.002, decide
 * which of the flat shapes lies in front.
 */
#include "modules/ballast/Overlay.h"

#include <cmath>

#include "modules/ballast/Collision.h"
#include "modules/ballast/Porosity.h"
#include "modules/ballast/SimBallast.h"

namespace zq::modules::ballast {

// Empty until assigned. Calling an empty std::function throws, so SimulationStarts tests it first.
std::function<void(TSimBallast& Ballast)> InstallOverlay;

uint32_t HarmonicFlowColor(double Sine) {
  const double h = std::floor((Sine + 1) * 255 / 2);
  // A factor of 65535 is a shift by 16 bits less the number itself, which leaves blue = H, green =
  // 255 and red = 255 - H. For Sine = 0, H is 127 and the result is 128 * 65535 = 0x7FFF80.
  return uint32_t((int64_t(h) + 1) * 65535);
}

std::vector<TOverlayShape> OverlayShapes(const TSimBallast& B, const TBallastInfoSettings* Settings, double Time) {
  std::vector<TOverlayShape> shapes;
  const TPlaneAxes& ax = B.Axes();
  // A point of the plane at a distance Offset along its normal.
  auto at = [&](double X, double Y, double Offset) {
    numerics::TVector3 p(0.0);
    p[ax.x] = X;
    p[ax.y] = Y;
    p[ax.z] = Offset;
    return p;
  };
  auto quad = [&](TOverlayShape::TKind Kind, double X1, double Y1, double X2, double Y2, double X3, double Y3,
                  double X4, double Y4, double Offset, uint32_t Color) {
    TOverlayShape s;
    s.Kind = Kind;
    s.Points = {at(X1, Y1, Offset), at(X2, Y2, Offset), at(X3, Y3, Offset), at(X4, Y4, Offset)};
    s.Color = Color;
    shapes.push_back(std::move(s));
  };
  // The corners go round the perimeter in order; otherwise the outline of an okWired box would
  // cross itself.
  auto box = [&](TOverlayShape::TKind Kind, double X1, double Y1, double X2, double Y2, double Offset,
                 uint32_t Color) { quad(Kind, X1, Y1, X2, Y1, X2, Y2, X1, Y2, Offset, Color); };
  const double W = B.BoxWidth;
  if (Settings) {
    if (Settings->LocalPorosity) {
      box(TOverlayShape::okFilled, Settings->Xb, Settings->Yb, Settings->Xe, Settings->Ye, -0.001, 0x8000);
      box(TOverlayShape::okWired, Settings->Xb, Settings->Yb, Settings->Xe, Settings->Ye, 0.001, 0x8000);
    }
    if (Settings->Porosity) {
      if (Settings->Shrinkage) {
        TOverlayShape line;
        line.Kind = TOverlayShape::okLine;
        line.Points = {at(-W / 2, B.Level, 0.002), at(W / 2, B.Level, 0.002)};
        line.Color = 0xFF0000;
        shapes.push_back(std::move(line));
      }
      // Taken from the stored samples, not from shellN, so a profile that was never computed gives
      // no strips.
      const int n = int(B.shell.size());
      for (int k = 0; k + 1 < n; ++k) {
        const double x0 = ProfileColumn(W, n, k), x1 = ProfileColumn(W, n, k + 1);
        // One strip from height 0 up to the envelope between two neighbouring columns. With W = 2
        // and n = 5, strip 0 spans x from -1 to -0.5.
        quad(TOverlayShape::okFilled, x0, 0, x0, B.shell[size_t(k)], x1, B.shell[size_t(k + 1)], x1, 0, -0.002,
             0xFF);
      }
    }
  }
  quad(TOverlayShape::okFilled, -W / 2, B.ViscousLayerHeight, -W / 2, 0, W / 2, 0, W / 2, B.ViscousLayerHeight,
       -0.0005, 0x808080);
  if (B.stat_flow_exists != 0)
    box(TOverlayShape::okFilled, B.stat_flow_y1, B.stat_flow_z1, B.stat_flow_y2, B.stat_flow_z2, -0.001, 0xB19925);
  if (B.harm_flow_exists != 0)
    box(TOverlayShape::okFilled, B.harm_flow_y1, B.harm_flow_z1, B.harm_flow_y2, B.harm_flow_z2, -0.001,
        HarmonicFlowColor(std::sin(B.harm_flow_omega * Time + B.harm_flow_fi)));
  if (Settings && Settings->DrawShell)
    if (const TCollisionHandler* h = B.CollisionHandler())
      for (int i = 0; i < h->GrainCount(); ++i) {
        const TGrain& g = h->Grains(i);
        if (!g.InFarContact) continue;
        TOverlayShape c;
        c.Kind = TOverlayShape::okCircle;
        c.Points = {g.C};
        // With both in-plane components zero, this point is the unit vector along the plane
        // normal.
        c.Normal = at(0, 0, 1);
        c.Radius = g.Rad;
        c.Color = 0xFF;
        shapes.push_back(std::move(c));
      }
  return shapes;
}

}  // namespace zq::modules::ballast
