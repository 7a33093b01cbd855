/*
 * Measures the packing from the grains' global outlines and areas. SurfaceProfile samples the
 * envelope on the columns of ProfileColumn, and its result feeds ProfileArea and ProfileLevel,
 * whose values go on to PorosityPercent and ShrinkagePercent. LocalPorosityPercent works without
 * the profile: it sorts each grain by its bounding box against the rectangle and adds the area
 * inside. Both grain loops go through GrainBox, which updates a grain before its outline is read.
 */
#include "modules/ballast/Porosity.h"

#include <algorithm>
#include <limits>

namespace zq::modules::ballast {

double ProfileColumn(double BoxWidth, int ShellN, int k) {
  // A single column would divide by zero below. With BoxWidth = 2 and ShellN = 5 the columns lie
  // at -1, -0.5, 0, 0.5 and 1.
  if (ShellN < 2) return 0;
  return BoxWidth * k / (ShellN - 1) - BoxWidth / 2;
}

namespace {

struct TBox {
  double xb, xe, yb, ye;
};

// The grain's extent on the two plane axes, from its global outline (a
// circle: its centre and radius).
TBox GrainBox(TGrain& G) {
  G.Update();
  const TPlaneAxes& a = G.Axes;
  if (G.gType() == gtPolygon) {
    auto& p = static_cast<TPolygon&>(G);
    // Inverted limits, so the first vertex replaces all four.
    TBox b{std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest(),
           std::numeric_limits<double>::max(), std::numeric_limits<double>::lowest()};
    for (const TBallastOriVertex& v : p.OriVertices) {
      b.xb = std::min(b.xb, v.rg[a.x]);
      b.xe = std::max(b.xe, v.rg[a.x]);
      b.yb = std::min(b.yb, v.rg[a.y]);
      b.ye = std::max(b.ye, v.rg[a.y]);
    }
    // Without vertices the inverted limits would remain and spoil the comparisons of the callers.
    if (p.OriVertices.empty()) b = {0, 0, 0, 0};
    return b;
  }
  return {G.C[a.x] - G.Rad, G.C[a.x] + G.Rad, G.C[a.y] - G.Rad, G.C[a.y] + G.Rad};
}

}  // namespace

std::vector<double> SurfaceProfile(const std::vector<TGrain*>& Grains, double BoxWidth, int ShellN) {
  // A negative count would turn into a huge size_t. Starting from 0 also means that an envelope
  // below height 0 reads as 0.
  std::vector<double> shell(size_t(std::max(ShellN, 0)), 0.0);
  for (TGrain* g : Grains) {
    if (!g || g->gType() != gtPolygon) continue;
    auto& p = static_cast<TPolygon&>(*g);
    const TBox box = GrainBox(p);
    const TPlaneAxes& a = p.Axes;
    for (int k = 0; k < ShellN; ++k) {
      const double x = ProfileColumn(BoxWidth, ShellN, k);
      if (!(box.xb < x && x < box.xe)) continue;
      const int n = p.N();
      for (int i = 0; i < n; ++i) {
        const TVector3& P = p.OriVertices[size_t(i)].rg;
        const TVector3& Q = p.OriVertices[size_t((i + 1) % n)].rg;
        const double px = P[a.x], qx = Q[a.x];
        // Strict on both sides, so a vertical edge is skipped and qx - px below is never zero.
        if (!((px < x && x < qx) || (qx < x && x < px))) continue;
        // Linear along the edge: from (0, 1) to (2, 3), the column x = 0.5 gives 1 + 0.25 * 2 =
        // 1.5.
        const double h = P[a.y] + (x - px) / (qx - px) * (Q[a.y] - P[a.y]);
        shell[size_t(k)] = std::max(shell[size_t(k)], h);
      }
    }
  }
  return shell;
}

double ProfileArea(const std::vector<double>& Shell, double BoxWidth) {
  if (Shell.size() < 2) return 0;
  // N samples bound N - 1 strips. Heights 1, 3, 1 over a width of 2 give dx = 1 and an area of 2 +
  // 2 = 4.
  const double dx = BoxWidth / double(Shell.size() - 1);
  double a = 0;
  for (size_t k = 0; k + 1 < Shell.size(); ++k) a += dx * (Shell[k] + Shell[k + 1]) / 2;
  return a;
}

double ProfileLevel(const std::vector<double>& Shell) {
  double sum = 0;
  int count = 0;
  for (size_t k = 0; k + 1 < Shell.size(); ++k)
    if (Shell[k] > 0) {
      sum += Shell[k];
      ++count;
    }
  return count ? sum / count : 0;
}

// Negative when the level has risen above the reference: 1.1 against 1 gives -10.
double ShrinkagePercent(double Level, double Level0) { return Level0 == 0 ? 0 : (1 - Level / Level0) * 100; }

double PorosityPercent(double GrainArea, double ProfileArea) {
  return ProfileArea == 0 ? 0 : 100 - GrainArea * 100 / ProfileArea;
}

double LocalPorosityPercent(const std::vector<TGrain*>& Grains, double Xb, double Xe, double Yb, double Ye) {
  const double t = (Xe - Xb) * (Ye - Yb);
  if (t == 0) return 0;
  double sum = 0;
  for (TGrain* g : Grains) {
    if (!g) continue;
    const TBox b = GrainBox(*g);
    // Each bit is set when the grain's box lies strictly within one side: 1 left, 2 right, 4
    // bottom, 8 top. So 15 is a grain wholly inside, and 7 one that only the top side cuts or
    // leaves out.
    const int code = int(Xb < b.xb) + 2 * int(Xe > b.xe) + 4 * int(Yb < b.yb) + 8 * int(Ye > b.ye);
    switch (code) {
      case 15: sum += g->Square; break;
      // From here to case 14, one side or two adjacent ones are not cleared; the tests drop grains
      // lying wholly beyond them.
      case 5: if (Xe > b.xb && Ye > b.yb) sum += g->GetSquare(ctRight | ctUp, Xe, Ye); break;
      case 6: if (Xb < b.xe && Ye > b.yb) sum += g->GetSquare(ctLeft | ctUp, Xb, Ye); break;
      case 7: if (Ye > b.yb) sum += g->GetSquare(ctUp, Xb, Ye); break;
      case 9: if (Xe > b.xb && Yb < b.ye) sum += g->GetSquare(ctRight | ctBottom, Xe, Yb); break;
      case 10: if (Xb < b.xe && Yb < b.ye) sum += g->GetSquare(ctLeft | ctBottom, Xb, Yb); break;
      case 11: if (Yb < b.ye) sum += g->GetSquare(ctBottom, Xb, Yb); break;
      case 13: if (Xe > b.xb) sum += g->GetSquare(ctRight, Xe, Yb); break;
      case 14: if (Xb < b.xe) sum += g->GetSquare(ctLeft, Xb, Yb); break;
      default:
        // Cut by two opposite sides (or three, or all four): the area
        // inside is the difference of the areas below and left of the
        // rectangle's corners, F(x, y) being the grain's area left of x
        // and below y. Without this a band across a grain would count the
        // grain as void.
        if (Xb < b.xe && Xe > b.xb && Yb < b.ye && Ye > b.yb) {
          auto F = [g](double x, double y) { return g->GetSquare(ctRight | ctUp, x, y); };
          // For a unit square grain at the origin and a band from y = 0.25 to 0.75 reaching past
          // it on both sides, this is 0.75 - 0 - 0.25 + 0 = 0.5.
          sum += std::max(0.0, F(Xe, Ye) - F(Xb, Ye) - F(Xe, Yb) + F(Xb, Yb));
        }
        break;
    }
  }
  return 100 - sum / t * 100;
}

double ScaleToUnit(double X, double Lo, double Hi) {
  if (X < Lo) return 0;
  if (X > Hi) return 1;
  // Equal bounds reach this line when X equals them too, and would give 0 / 0.
  return Hi == Lo ? 0 : (X - Lo) / (Hi - Lo);
}

// For positive B the shade rises from 0.1 at N = 0 towards 1; N = 4 with B = 16 gives 0.55. The
// product is formed in double, so a large N cannot overflow int.
double VertexCountShade(int N, double B) { return (1 - B / (double(N) * N + B)) * 0.9 + 0.1; }

}  // namespace zq::modules::ballast
