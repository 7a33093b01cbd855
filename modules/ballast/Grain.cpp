/*
 * Computes the size figures, moments and global outlines of circles and polygons lying in one
 * coordinate plane. InitDataStructure takes the body-frame shape and derives the rest; the moment
 * uses Density, so that must be set first. Update places the shape by GetPose and then does
 * nothing until Outdate clears Updated. The polygon's features are a second form of the outline,
 * built on demand and refreshed by UpdateFeatures, which does not look at Updated. GetSquare clips
 * the global outline to a window.
 */
#include "modules/ballast/Grain.h"

#include <cmath>
#include <numbers>

#include "sim/core/tree/SimBody.h"

namespace zq::modules::ballast {

TPlaneAxes PlaneAxes(TBallastPlane Plane) {
  switch (Plane) {
    case bpXY: return {1, 2, 3};
    case bpXZ: return {1, 3, 2};
    case bpYZ:
    default: return {2, 3, 1};
  }
}

// ---- TGrain

TGrain::TGrain(int32_t iB, TPlaneAxes A) : iBody(iB), Axes(A) {}

void TGrain::GetPose(TVector3& R, TMatrix3& A) const {
  if (bOwner) {
    R = bOwner->GetRi0Body();
    A = bOwner->GetAi0Body();
  } else {
    R = Position;
    A = Orientation;
  }
}

void TGrain::CalcDiameters() { fMinD = fMaxD = float(2 * Rad); }

// ---- TCircle

TCircle::TCircle(int32_t iB, TPlaneAxes A) : TGrain(iB, A) { fType = gtCircle; }

void TCircle::InitDataStructure(double Radius, double AdhesionDelta) {
  Rad = Radius;
  max_rad = Rad + AdhesionDelta;
  CalcSquare();
  CalcPolarMoment();
  CalcDiameters();
}

void TCircle::Update() {
  if (Updated) return;
  TMatrix3 a;
  GetPose(C, a);
  Updated = true;
}

void TCircle::CalcSquare() { Square = std::numbers::pi * Rad * Rad; }

void TCircle::CalcPolarMoment() { PolarMoment = std::numbers::pi * Rad * Rad * Rad * Rad * Density / 2; }

// ---- TPolygon

TPolygon::TPolygon(int32_t iB, TPlaneAxes A) : TGrain(iB, A) { fType = gtPolygon; }

void TPolygon::InitDataStructure(const std::vector<TVector3>& Points) {
  std::vector<int32_t> idx(Points.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = int32_t(i + 1);
  InitDataStructure(Points, idx);
}

void TPolygon::InitDataStructure(const std::vector<TVector3>& Points, const std::vector<int32_t>& Indices) {
  const int x = Axes.x, y = Axes.y;
  std::vector<TVector3> p;
  // Indices outside 1..Points.size() are skipped, so n can be smaller than the index count.
  for (int32_t k : Indices)
    if (k >= 1 && size_t(k) <= Points.size()) p.push_back(Points[size_t(k - 1)]);
  const int n = int(p.size());
  // Prev and Next will point into this vector, so it must not be resized or reallocated once they
  // are set.
  OriVertices.assign(size_t(n), TBallastOriVertex{});
  Empty = n == 0;
  Convex = true;
  Rad = 1000000;
  max_rad = -1;
  if (n == 0) {
    Rad = 0;
    max_rad = 0;
    Square = PolarMoment = 0;
    fMinD = fMaxD = 0;
    return;
  }
  // The reference point of Rad, as the outline has always defined it.
  TVector3 q(0.0);
  for (const TVector3& v : p) q = q.add(v);
  q = q.mul_r(0.1 / n);
  double lmin = 1000000;
  for (int i = 1; i <= n; ++i) {
    Rad = std::min(Rad, p[size_t(i - 1)].sub(q).abs());
    const double e = i == 1 ? p[size_t(n - 1)].sub(p[0]).abs() : p[size_t(i - 2)].sub(p[size_t(i - 1)]).abs();
    lmin = std::min(lmin, e);
    max_rad = std::max(max_rad, p[size_t(i - 1)].abs());
  }
  for (int k = 0; k < n; ++k) {
    TBallastOriVertex& r = OriVertices[size_t(k)];
    r.rl = p[size_t(k)];
    r.Depth = std::min(Rad, lmin);
    r.iBody = iBody;
    r.Prev = &OriVertices[size_t((k + n - 1) % n)];
    r.Next = &OriVertices[size_t((k + 1) % n)];
  }
  // The features hold copies of the old body points, and Features() rebuilds only when the count
  // differs. Clearing them lets a new outline with the same number of points take effect;
  // CurrentFeature would otherwise point at a destroyed object.
  fItems.clear();
  CurrentFeature = nullptr;
  for (TBallastOriVertex& r : OriVertices) {
    const TVector3 d = r.Next->rl.sub(r.rl);
    r.Len = d.abs();
    r.t = d.Normalized();
  }
  for (TBallastOriVertex& r : OriVertices) {
    r.Bis = r.Prev->t.sub(r.t).Normalized();
    // With Prev->t = (1, 0), a left turn to t = (0, 1) gives -1, convex; a right turn to (0, -1)
    // gives 1, not convex. A straight vertex gives 0 and counts as convex.
    const double cross = r.t[x] * r.Prev->t[y] - r.t[y] * r.Prev->t[x];
    r.Convex = !(cross > 0);
    if (!r.Convex) Convex = false;
  }
  CalcSquare();
  CalcPolarMoment();
  CalcDiameters();
}

void TPolygon::Update() {
  if (Updated) return;
  const int x = Axes.x, y = Axes.y, z = Axes.z;
  TVector3 R;
  TMatrix3 A;
  GetPose(R, A);
  // Body axes to global: A transposed, as every body point of the
  // simulation is placed.
  C = TVector3(0.0);
  // C becomes the mean of the vertices, not the area centroid. Directions wait for the next loop
  // because they need Next->rg.
  for (TBallastOriVertex& r : OriVertices) {
    r.rg[x] = R[x] + A[x][x] * r.rl[x] + A[y][x] * r.rl[y];
    r.rg[y] = R[y] + A[x][y] * r.rl[x] + A[y][y] * r.rl[y];
    r.rg[z] = 0;
    C = C.add(r.rg);
  }
  if (!OriVertices.empty()) C = C.mul_r(1.0 / double(OriVertices.size()));
  for (TBallastOriVertex& r : OriVertices) {
    // The body-frame Len still holds, since a rotation keeps lengths. A zero-length edge keeps its
    // former t.
    if (r.Len > 0) {
      r.t[x] = (r.Next->rg[x] - r.rg[x]) / r.Len;
      r.t[y] = (r.Next->rg[y] - r.rg[y]) / r.Len;
    }
  }
  for (TBallastOriVertex& r : OriVertices) {
    // A unit bisector: the contact test measures the vertex's way to an edge
    // along it against the edge's depth. Left at the length of the turn
    // (2·sin of half the outer angle), a vertex of a polygon of many vertices
    // would be found only at a fraction of that depth.
    const TVector3 d = r.Convex ? r.Prev->t.sub(r.t) : r.t.sub(r.Prev->t);
    // The order of subtraction above depends on Convex so that d points out of the polygon at both
    // kinds of vertex. Equal directions give a zero Bis.
    const double len = std::hypot(d[x], d[y]);
    r.Bis[x] = len > 0 ? d[x] / len : 0.0;
    r.Bis[y] = len > 0 ? d[y] / len : 0.0;
  }
  Updated = true;
}

std::vector<std::unique_ptr<TFeature>>& TPolygon::Features() {
  const int n = N();
  if (int(fItems.size()) != 2 * n) {
    fItems.clear();
    for (int i = 0; i < n; ++i)
      fItems.push_back(std::make_unique<TEdge>(this, OriVertices[size_t(i)].rl, OriVertices[size_t(i)].Next->rl,
                                               Axes.x, Axes.y));
    // The edges must exist first, because a vertex links itself into them. Vertex i stands where
    // edge i ends, which is outline point i + 1, wrapping at n.
    for (int i = 0; i < n; ++i)
      fItems.push_back(std::make_unique<TVertex>(this, static_cast<TEdge*>(fItems[size_t(i)].get()),
                                                 static_cast<TEdge*>(fItems[size_t((i + 1) % n)].get())));
    CurrentFeature = n > 0 ? fItems[0].get() : nullptr;
  }
  return fItems;
}

void TPolygon::UpdateFeatures() {
  TVector3 R;
  TMatrix3 A;
  GetPose(R, A);
  // Placing the edges is enough: the vertices read their position from the edges' regions.
  for (int i = 0; i < N(); ++i) {
    TEdge& e = Edges(i);
    e.VBottom->Update(R, A);
    e.VLeft->Update(R, A);
    e.VRight->Update(R, A);
  }
}

bool TPolygon::CheckCollision(TPolygon& p) {
  UpdateFeatures();
  p.UpdateFeatures();
  // The first pair that qualifies ends the search; without one, 4 * N() * p.N() pairs are tried.
  // Passing false rejects a vertex lying behind the edge.
  for (int j = 0; j < p.FeatureCount(); ++j)
    for (int i = 0; i < FeatureCount(); ++i)
      if (Items(i).CheckCollision(p.Items(j), false)) return true;
  return false;
}

void TPolygon::CalcSquare() {
  const int x = Axes.x, y = Axes.y;
  double s = 0;
  for (const TBallastOriVertex& r : OriVertices) {
    const TVector3& a = r.Prev->rl;
    const TVector3& b = r.rl;
    // Half the cross product per edge: the unit square sums to 1. A clockwise outline gives a
    // negative area.
    s += (a[x] * b[y] - a[y] * b[x]) / 2;
  }
  Square = s;
}

void TPolygon::CalcPolarMoment() {
  const int x = Axes.x, y = Axes.y;
  double s = 0;
  for (const TBallastOriVertex& r : OriVertices) {
    const double x1 = r.Prev->rl[x], y1 = r.Prev->rl[y], x2 = r.rl[x], y2 = r.rl[y];
    // The moment is taken about the body origin, not C. For a unit square with a corner at the
    // origin s = 4 + 4 = 8, and 8 / 12 gives 2/3 times Density.
    s += (x1 + x2) * (x1 * x1 + x2 * x2) * (y2 - y1) - (y1 + y2) * (y1 * y1 + y2 * y2) * (x2 - x1);
  }
  PolarMoment = Density * 0.08333333333333333 * s;
}

void TPolygon::CalcDiameters() {
  const int n = N();
  const int x = Axes.x, y = Axes.y;
  auto dot = [x, y](const TVector3& a, const TVector3& b) { return a[x] * b[x] + a[y] * b[y]; };
  auto len = [x, y](const TVector3& a) { return std::hypot(a[x], a[y]); };
  double minD = -1;
  auto offer = [&minD](double c) {
    if (minD == -1 || minD > c) minD = c;
  };
  const auto& V = OriVertices;
  // Width candidates between two convex vertices that are not neighbours. The four signs require
  // that the edges at each end do not lead away from the other vertex, so a line square to v
  // touches the corner from outside.
  for (int i = 0; i < n; ++i)
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;
      if (!V[size_t(i)].Convex || !V[size_t(j)].Convex) continue;
      const TVector3 v = V[size_t(j)].rl.sub(V[size_t(i)].rl);
      if (dot(v, V[size_t(i)].t) >= 0 && dot(v, V[size_t(i)].Prev->t) <= 0 && dot(v, V[size_t(j)].t) <= 0 &&
          dot(v, V[size_t(j)].Prev->t) >= 0)
        offer(len(v));
    }
  // Widths from a vertex to an edge it does not touch; m stops at n - 2 because the edge after
  // that ends at vertex i. The foot must fall on the edge, its start included and its end not. In
  // a 2 by 1 rectangle the diagonals offer 2.236 and the edges 2 and 1, so minD becomes 1.
  for (int i = 0; i < n; ++i)
    for (int m = 1; m <= n - 2; ++m) {
      const int k = (i + m) % n;
      const TBallastOriVertex& vi = V[size_t(i)];
      const TBallastOriVertex& vk = V[size_t(k)];
      if (!vi.Convex || !vk.Convex || !vk.Next->Convex) continue;
      const TVector3 v = vk.rl.sub(vi.rl);
      const double a = dot(vk.t, v);
      if (dot(v, vi.t) >= 0 && dot(v, vi.Prev->t) <= 0 && a <= 0 && -a < vk.Len)
        offer(len(v.sub(vk.t.mul_r(a))));
    }
  double maxD2 = -1;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      const TVector3 v = V[size_t(j)].rl.sub(V[size_t(i)].rl);
      maxD2 = std::max(maxD2, dot(v, v));
    }
  const double maxD = maxD2 < 0 ? 0.0 : std::sqrt(maxD2);
  // When no pair passed, as with fewer than three vertices, a fixed share of the largest diameter
  // is used.
  if (minD == -1) minD = 0.667 * maxD;
  fMinD = float(minD);
  fMaxD = float(maxD);
}

namespace {

struct TP2 {
  double x, y;
};

// One Sutherland-Hodgman pass against the line where coordinate Axis (0 x,
// 1 y) equals c; Inside(p) tells the strict inside. An edge lying on the
// line contributes its start point, so that no point of the line is lost.
template <class F>
void ClipBy(std::vector<TP2>& pts, int Axis, double c, F Inside) {
  std::vector<TP2> out;
  const size_t n = pts.size();
  out.reserve(n + 2);
  auto coord = [Axis](const TP2& p) { return Axis == 0 ? p.x : p.y; };
  auto cross = [&](const TP2& p, const TP2& q) {
    const double dp = coord(p) - c, dq = coord(q) - c;
    if (dp == dq) return p;  // the edge lies on the line: its start
    // dp and dq differ here, so the division is defined. From x = 3 to x = 0 with c = 1, dp = 2,
    // dq = -1 and s = 2/3. The cut coordinate is then set to c itself, free of rounding.
    const double s = dp / (dp - dq);
    TP2 r;
    if (Axis == 0) {
      r.x = c;
      r.y = p.y + s * (q.y - p.y);
    } else {
      r.y = c;
      r.x = p.x + s * (q.x - p.x);
    }
    return r;
  };
  for (size_t i = 0; i < n; ++i) {
    const TP2& p = pts[i];
    const TP2& q = pts[(i + 1) % n];
    const bool pin = Inside(p);
    const bool qin = Inside(q);
    const bool qon = coord(q) == c;
    if (pin) {
      out.push_back(p);
      if (!qin && !qon) out.push_back(cross(p, q));
    } else if (qin || qon) {
      out.push_back(cross(p, q));
    }
  }
  pts.swap(out);
}

}  // namespace

double TPolygon::GetSquare(TCutType CutType, double v, double h) {
  if (CutType & ctNone) return Square;
  Update();
  const int x = Axes.x, y = Axes.y;
  std::vector<TP2> pts;
  pts.reserve(OriVertices.size() + 4);
  for (const TBallastOriVertex& r : OriVertices) pts.push_back({r.rg[x], r.rg[y]});
  struct TCut {
    TCutSide side;
    int axis;
    double c;
    bool above;
  };
  // Each requested cut works on the result of the one before. ctLeft keeps x > v, ctRight x < v,
  // ctUp y < h and ctBottom y > h. A unit square with its lower left corner at the origin, cut by
  // ctLeft at v = 0.25, leaves 0.75.
  const TCut cuts[] = {{ctLeft, 0, v, true}, {ctRight, 0, v, false}, {ctUp, 1, h, false}, {ctBottom, 1, h, true}};
  for (const TCut& cut : cuts) {
    if (!(CutType & cut.side)) continue;
    const int axis = cut.axis;
    const double c = cut.c;
    const bool above = cut.above;
    ClipBy(pts, axis, c, [axis, c, above](const TP2& p) {
      const double q = axis == 0 ? p.x : p.y;
      return above ? q > c : q < c;
    });
    if (pts.size() < 3) return 0;
  }
  if (pts.size() < 3) return 0;
  double s = 0;
  for (size_t i = 0; i < pts.size(); ++i) {
    const TP2& a = pts[i];
    const TP2& b = pts[(i + 1) % pts.size()];
    s += a.x * b.y - a.y * b.x;
  }
  return s / 2;
}

}  // namespace zq::modules::ballast
