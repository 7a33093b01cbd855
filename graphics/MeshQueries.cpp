// Questions answered from an element's mesh: planarity, shared edges,
// closedness, convexity, orientation of the faces, point and line tests,
// counts, vertices and boxes.

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <vector>

#include "base/SmallArray.h"
#include "curves/CurveKinds.h"
#include "graphics/ContactSurface.h"
#include "graphics/FaceContours.h"
#include "graphics/GraphicElement.h"
#include "graphics/MeshClosure.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQCustomObject.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

double MaxSurfacePenetration = 0.08;

namespace {

// The vertices of a face's valid entries, in order (in place for faces of
// up to 8 corners: point queries call this per face and per point). A
// tessellated face's corners are its contours' vertices, contour after
// contour (WalkFaceContours).
using TCorners = TSmallArray<TVector3, 8>;
TCorners Corners(const DsplRec& M, const DpolyRec& F) {
  TCorners r;
  if (F.PolyOptions.Contains(poTesselator)) {
    WalkFaceContours(M, F, [] {}, [&](const TVector3& v) { r.push_back(v); });
    return r;
  }
  const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
  for (int k = 0; k < n; ++k)
    if (const TVector3* v = M.EntryVertex(F.d_apntp[size_t(k)])) r.push_back(*v);
  return r;
}

// The edges of a face, each from a corner to the next, the last back to
// the first; only faces (and, for a tessellated face, contours) of more than
// 2 corners have edges. A tessellated face's contours are (start, count)
// pairs over consecutive vertices, a negative count walking back.
// The same edges as vertex numbers (0-based) into the mesh's vertices, in r
// (cleared first).
void EdgeVertices(const DsplRec& M, const DpolyRec& F, std::vector<std::pair<size_t, size_t>>& r) {
  r.clear();
  TSmallArray<size_t, 8> V;
  auto loop = [&r, &V] {
    const size_t n = V.size();
    if (n <= 2) return;
    for (size_t k = 0; k < n; ++k) r.emplace_back(V[k], V[(k + 1) % n]);
  };
  if (!F.PolyOptions.Contains(poTesselator)) {
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k)
      if (const TVector3* v = M.EntryVertex(F.d_apntp[size_t(k)])) V.push_back(size_t(v - M.apnt.data()));
    loop();
    return;
  }
  const int pieces = std::min(F.d_npntp, int(F.d_apntp.size() / 2));
  for (int j = 0; j < pieces; ++j) {
    const int64_t start = F.d_apntp[size_t(2 * j)], count = F.d_apntp[size_t(2 * j + 1)];
    const int64_t n = std::llabs(count);
    if (start < 0 || start + n > M.VertexCount()) continue;
    V.clear();
    for (int64_t k = 0; k < n; ++k) V.push_back(size_t(count < 0 ? start + n - 1 - k : start + k));
    loop();
  }
}

std::vector<std::pair<TVector3, TVector3>> Edges(const DsplRec& M, const DpolyRec& F) {
  std::vector<std::pair<size_t, size_t>> v;
  EdgeVertices(M, F, v);
  std::vector<std::pair<TVector3, TVector3>> r;
  r.reserve(v.size());
  for (const auto& [a, b] : v) r.emplace_back(M.apnt[a], M.apnt[b]);
  return r;
}

bool Coincide(const TVector3& a1, const TVector3& a2, const TVector3& b1, const TVector3& b2) {
  return ((a1 - b1).abs() < 1e-6 && (a2 - b2).abs() < 1e-6) || ((a1 - b2).abs() < 1e-6 && (a2 - b1).abs() < 1e-6);
}

TVector3 EffectiveNormal(const DpolyRec& F, bool NegNormal) {
  return F.neg_norm != NegNormal ? F.normvect * -1.0 : F.normvect;
}

bool SegmentInRect(double x0, double y0, double x1, double y1, double xa, double xb, double ya, double yb) {
  // Liang-Barsky clipping of the segment against the rectangle.
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - xa, xb - x0, y0 - ya, yb - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  return t0 <= t1;
}

}  // namespace

double TGraphicElement::ObjectScale() const {
  model::TZQCustomObject* o = GetElOwner();
  return o && o->fObjectSize != 0 ? o->fObjectSize : 1;
}

TVector3 TGraphicElement::GetNormalToFace2(int aPolyIndex) const {
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  return F && F->d_npntp > 2 ? F->normvect : TVector3{};
}

bool TGraphicElement::HasAllPlanarFaces() const {
  if (!datelem) return true;
  for (int f = 1; f <= datelem->FaceCount(); ++f)
    if (datelem->apoly[size_t(f - 1)].d_npntp > 4 && !FaceIsPlanar(f)) return false;
  return true;
}

bool TGraphicElement::HasNonDegenerateFaces() const { return GetNonDegenerateFaceCount() > 0; }

int TGraphicElement::GetNonDegenerateFaceCount() const {
  if (!datelem) return 0;
  int c = 0;
  for (int f = 0; f < datelem->FaceCount(); ++f) c += !datelem->apoly[size_t(f)].degenerate;
  return c;
}

bool TGraphicElement::EdgesBrother(int aPolyIndex, int aEdgeIndex, int& aBrotherPolyIndex,
                                   int& aBrotherEdgeIndex) const {
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  if (!F) return false;
  const auto E = Edges(*datelem, *F);
  if (aEdgeIndex < 1 || aEdgeIndex > int(E.size())) return false;
  const auto& [a1, a2] = E[size_t(aEdgeIndex - 1)];
  for (int g = 1; g <= datelem->FaceCount(); ++g) {
    if (g == aPolyIndex) continue;
    const auto W = Edges(*datelem, datelem->apoly[size_t(g - 1)]);
    for (size_t j = 0; j < W.size(); ++j)
      if (Coincide(a1, a2, W[j].first, W[j].second)) {
        aBrotherPolyIndex = g;
        aBrotherEdgeIndex = int(j) + 1;
        return true;
      }
  }
  return false;
}

bool TGraphicElement::EdgeHasBrother(int aPolyIndex, int aEdgeIndex) const {
  int p = 0, e = 0;
  return EdgesBrother(aPolyIndex, aEdgeIndex, p, e);
}

bool TGraphicElement::FacesAreNeighbour(int aFace1, int aFace2, TVector3& aV1, TVector3& aV2) const {
  const DpolyRec* F1 = datelem ? datelem->Face(aFace1) : nullptr;
  const DpolyRec* F2 = datelem ? datelem->Face(aFace2) : nullptr;
  if (!F1 || !F2) return false;
  const TCorners A = Corners(*datelem, *F1), B = Corners(*datelem, *F2);
  const size_t n = A.size(), m = B.size();
  for (size_t j = 0; j < n; ++j)
    for (size_t k = 0; k < m; ++k)
      if (Coincide(A[j], A[(j + 1) % n], B[k], B[(k + 1) % m])) {
        aV1 = A[j];
        aV2 = A[(j + 1) % n];
        return true;
      }
  return false;
}

namespace {

using TRoundedPoint = std::array<int64_t, 3>;

// How many faces or vertices ahead of a walk their memory is asked for.
constexpr int kAhead = 16;

// The point rounded to 1e-7; false for a point too far out for that.
bool Rounded(const TVector3& V, TRoundedPoint& R) {
  for (int k = 0; k < 3; ++k) {
    const double x = V[k + 1] * 1e7;
    if (!(std::fabs(x) < 9e18)) return false;
    R[size_t(k)] = std::llround(x);
  }
  return true;
}

// Spreads an integer's bits over all 64 (the splitmix64 finaliser), for
// hashing.
uint64_t Mix(uint64_t h) {
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 29;
  return h * 0x94D049BB133111EBull;
}

// Edges between two vertex numbers, packed into one integer (the smaller
// number high), each with the first face it came in and whether another face
// has it too: an open-addressing table that doubles when half full.
class TEdgeFaces {
 public:
  explicit TEdgeFaces(size_t MostEdges) {
    size_t size = 16;
    while (size < 2 * MostEdges) size <<= 1;
    fSlots.assign(size, TSlot{});
  }
  static uint64_t Key(int Lo, int Hi) { return uint64_t(uint32_t(Lo)) << 32 | uint32_t(Hi); }
  // Records that Face has the edge.
  void Add(uint64_t Key, int Face) {
    TSlot& s = Find(Key);
    if (s.Key == kEmpty) {
      s = {Key, Face, 0};
      if (2 * ++fCount > fSlots.size()) Grow();
    } else if (s.Face != Face) {
      s.Paired = 1;
    }
  }
  bool Paired(uint64_t Key) {
    const TSlot& s = Find(Key);
    return s.Key == Key && s.Paired;
  }
  // Whether every edge recorded was met in two faces at least.
  bool AllPaired() const {
    for (const TSlot& s : fSlots)
      if (s.Key != kEmpty && !s.Paired) return false;
    return true;
  }

 private:
  static constexpr uint64_t kEmpty = ~uint64_t(0);
  struct TSlot {
    uint64_t Key = kEmpty;
    int Face = 0, Paired = 0;
  };
  TSlot& Find(uint64_t Key) {
    const size_t mask = fSlots.size() - 1;
    for (size_t i = size_t(Mix(Key) >> 20) & mask;; i = (i + 1) & mask)
      if (fSlots[i].Key == Key || fSlots[i].Key == kEmpty) return fSlots[i];
  }
  void Grow() {
    std::vector<TSlot> old(2 * fSlots.size());
    old.swap(fSlots);
    for (const TSlot& s : old)
      if (s.Key != kEmpty) Find(s.Key) = s;
  }
  std::vector<TSlot> fSlots;
  size_t fCount = 0;
};

// The rounded point's hash.
uint64_t Hash(const TRoundedPoint& P) { return Mix(uint64_t(P[0]) ^ Mix(uint64_t(P[1]) ^ Mix(uint64_t(P[2])))); }

// The first vertex at each rounded position: an open-addressing table of a
// fixed size (a power of two at least twice the vertex count) whose slots
// keep a fingerprint of the position and the vertex, so that a look-up reads
// one small place and rounds vertices again only when the fingerprints agree.
class TFirstVertices {
 public:
  explicit TFirstVertices(const DsplRec& M) : fM(M) {
    size_t size = 16;
    while (size < 2 * M.apnt.size()) size <<= 1;
    fSlots.assign(size, TSlot{});
    fMask = size - 1;
  }
  // Asks for the place a look-up of a point of this hash starts at.
  void Prefetch(uint64_t H) const { __builtin_prefetch(&fSlots[size_t(H >> 32) & fMask]); }
  // The first vertex at the rounded position of Vertex (of hash H), or Vertex
  // itself when it is the first.
  int First(int Vertex, uint64_t H) {
    const uint32_t print = uint32_t(H);
    for (size_t i = size_t(H >> 32) & fMask;; i = (i + 1) & fMask) {
      TSlot& s = fSlots[i];
      if (s.Vertex < 0) {
        s = {print, Vertex};
        return Vertex;
      }
      TRoundedPoint p, q;
      if (s.Print == print && Rounded(fM.apnt[size_t(s.Vertex)], q) && Rounded(fM.apnt[size_t(Vertex)], p) && p == q)
        return s.Vertex;
    }
  }

 private:
  struct TSlot {
    uint32_t Print = 0;
    int Vertex = -1;
  };
  const DsplRec& fM;
  std::vector<TSlot> fSlots;
  size_t fMask = 0;
};

// The edges between the mesh's vertices (numbered by TFirstVertices), each
// with the first face it came in and whether another face has it too. An
// edge is kept beside its lower vertex, in a few places per vertex: faces use
// nearby vertices, so the walk over the faces reads this table more or less
// in order. Edges of a vertex with more of them go to a hash table.
class TEdgeTable {
 public:
  explicit TEdgeTable(size_t Vertices) : fNear(Vertices), fFar(Vertices / 16 + 1) {}
  void Add(int Lo, int Hi, int Face) {
    TNear& n = fNear[size_t(Lo)];
    for (int k = 0; k < kNear; ++k) {
      if (n.Hi[k] == Hi) {
        if (n.Face[k] != Face) n.Paired |= uint8_t(1 << k);
        return;
      }
      if (n.Hi[k] < 0) {
        n.Hi[k] = Hi;
        n.Face[k] = Face;
        return;
      }
    }
    fFar.Add(TEdgeFaces::Key(Lo, Hi), Face);
  }
  bool Paired(int Lo, int Hi) {
    const TNear& n = fNear[size_t(Lo)];
    for (int k = 0; k < kNear; ++k)
      if (n.Hi[k] == Hi) return n.Paired & (1 << k);
    return fFar.Paired(TEdgeFaces::Key(Lo, Hi));
  }
  bool AllPaired() const {
    for (const TNear& n : fNear)
      for (int k = 0; k < kNear; ++k)
        if (n.Hi[k] >= 0 && !(n.Paired & (1 << k))) return false;
    return fFar.AllPaired();
  }

 private:
  static constexpr int kNear = 3;
  struct TNear {
    int Hi[kNear] = {-1, -1, -1};
    int Face[kNear] = {};
    uint8_t Paired = 0;
  };
  std::vector<TNear> fNear;
  TEdgeFaces fFar;
};

// Calls Edge(face, edge, a, b) for the mesh's edges, face after face, with the
// face numbered from 1, the edge as EdgesBrother numbers it and a, b the
// edge's vertices (0-based); a false from Edge stops the walk and is
// returned.
template <class F>
bool ForEdges(const DsplRec& M, F Edge) {
  std::vector<std::pair<size_t, size_t>> E;
  const int nf = M.FaceCount();
  for (int f = 1; f <= nf; ++f) {
    // The faces lie in one block with their entries (up to four of them),
    // and what the walk reads of a face shares one line of its record: that
    // line is asked for some faces ahead, by its address alone.
    if (f + kAhead <= nf) __builtin_prefetch(&M.apoly[size_t(f + kAhead - 1)].PolyOptions);
    const DpolyRec& P = M.apoly[size_t(f - 1)];
    if (P.PolyOptions.Contains(poTesselator)) {
      EdgeVertices(M, P, E);
      for (size_t e = 0; e < E.size(); ++e)
        if (!Edge(f, int(e) + 1, E[e].first, E[e].second)) return false;
      continue;
    }
    // A face's corners are its entries that name a vertex (as EdgeVertices).
    const int n = std::clamp(P.d_npntp, 0, int(P.d_apntp.size()));
    size_t V[8];
    int c = 0;
    bool small = true;
    for (int k = 0; k < n; ++k) {
      const int64_t a = std::llabs(int64_t(P.d_apntp[size_t(k)]));
      if (a < 1 || a > M.VertexCount()) continue;
      if (c == 8) {
        small = false;
        break;
      }
      V[c++] = size_t(a - 1);
    }
    if (!small) {
      EdgeVertices(M, P, E);
      for (size_t e = 0; e < E.size(); ++e)
        if (!Edge(f, int(e) + 1, E[e].first, E[e].second)) return false;
      continue;
    }
    if (c <= 2) continue;
    for (int k = 0; k < c; ++k)
      if (!Edge(f, k + 1, V[k], V[(k + 1) % c])) return false;
  }
  return true;
}

// Goes through the mesh's edges longer than 1e-6 that share their rounded
// end points with no edge of another face, as (face, edge) numbered from 1
// as EdgesBrother numbers them, while Unpaired returns true; false when it
// returned false. The edges are met in one walk over the faces, through a
// table of them beside their lower vertex, so the cost grows with the mesh's
// size; the faces are walked again only when an edge is left unpaired.
template <class F>
bool ForUnpairedEdges(const DsplRec& M, F Unpaired) {
  // Each vertex is numbered by the first vertex at its position rounded to
  // 1e-7: vertices that share a number lie within 2e-7 of each other, so
  // edges between the same numbers coincide. -1 for a vertex too far out to
  // be rounded: its edges are never paired here.
  const size_t nv = M.apnt.size();
  std::vector<int> number(nv, -1);
  {
    // The hashes first, so that each look-up's place is asked for ahead.
    constexpr uint64_t kNone = ~uint64_t(0);  // no hash comes out all ones
    std::vector<uint64_t> hash(nv, kNone);
    TRoundedPoint p;
    for (size_t i = 0; i < nv; ++i)
      if (Rounded(M.apnt[i], p)) hash[i] = Hash(p) & ~uint64_t(1);
    TFirstVertices first(M);
    for (size_t i = 0; i < nv; ++i) {
      if (i + kAhead < nv) first.Prefetch(hash[i + kAhead]);
      if (hash[i] != kNone) number[i] = first.First(int(i), hash[i]);
    }
  }
  TEdgeTable edges(nv);
  bool unroundable = false;
  // The edge's numbers, lower first; false for an edge of 1e-6 or less (not
  // asked about).
  const auto ends = [&M, &number, &unroundable](size_t a, size_t b, int& Lo, int& Hi) {
    if ((M.apnt[a] - M.apnt[b]).abs() <= 1e-6) return false;
    Lo = std::min(number[a], number[b]);
    Hi = std::max(number[a], number[b]);
    if (Lo < 0) unroundable = true;
    return true;
  };
  ForEdges(M, [&](int f, int, size_t a, size_t b) {
    int lo, hi;
    if (ends(a, b, lo, hi) && lo >= 0) edges.Add(lo, hi, f);
    return true;
  });
  if (!unroundable && edges.AllPaired()) return true;
  return ForEdges(M, [&](int f, int e, size_t a, size_t b) {
    int lo, hi;
    if (!ends(a, b, lo, hi) || (lo >= 0 && edges.Paired(lo, hi))) return true;
    return Unpaired(f, e);
  });
}

}  // namespace

bool TGraphicElement::IsClosed() const {
  if (!datelem) return false;
  // An edge that the map leaves unpaired may still have a brother within
  // 1e-6 whose ends round otherwise: only such edges are searched for one.
  return ForUnpairedEdges(*datelem, [this](int Face, int Edge) { return EdgeHasBrother(Face, Edge); });
}

bool EdgesPairUp(const TGraphicElement& Element) {
  return Element.datelem && ForUnpairedEdges(*Element.datelem, [](int, int) { return false; });
}

bool TGraphicElement::IsConvex() const {
  if (!datelem || GetNonDegenerateFaceCount() < 4) return false;
  const DsplRec& m = *datelem;
  for (int f = 1; f <= m.FaceCount(); ++f) {
    const TVector3 N = GetNormalToFace(f);
    if (!(N.abs() > 1e-10)) continue;
    const TCorners V = Corners(m, m.apoly[size_t(f - 1)]);
    if (V.empty()) continue;
    const TVector3 O = V[0];
    double ref = 0;
    for (int i = 0; i < m.VertexCount() && ref == 0; ++i) {
      const double d = N * (m.apnt[size_t(i)] - O);
      if (std::fabs(d) > 1e-4) ref = d;
    }
    if (ref == 0) continue;
    for (int i = 0; i < m.VertexCount(); ++i) {
      const double d = N * (m.apnt[size_t(i)] - O);
      if (std::fabs(d) > 1e-5 && (d > 0) != (ref > 0)) return false;
    }
  }
  return true;
}

void TGraphicElement::SetNormalAsFace(int aFaceIndex, bool& AllFilled) {
  AllFilled = false;
  if (!datelem || !datelem->Face(aFaceIndex)) return;
  DsplRec& m = *datelem;
  const int nf = m.FaceCount();
  m.apoly[size_t(aFaceIndex - 1)].tag = 1;
  int reached = 1, before = 0;
  while (!AllFilled && reached > before && reached <= nf) {
    before = reached;
    for (int k = 1; k <= nf; ++k) {
      DpolyRec& K = m.apoly[size_t(k - 1)];
      if (K.degenerate || K.tag != 1) continue;
      bool grew = false;
      for (int g = 1; g <= nf; ++g) {
        DpolyRec& G = m.apoly[size_t(g - 1)];
        if (g == k || G.degenerate || G.tag != 0) continue;
        TVector3 V1, V2;
        if (!FacesAreNeighbour(k, g, V1, V2)) continue;
        G.tag = 1;
        ++reached;
        grew = true;
        TVector3 u = V2 - V1;
        const double l = u.abs();
        if (l > 0) u = u / l;
        TVector3 wK = K.geocentr - V1, wG = G.geocentr - V1;
        wK = wK - u * (wK * u);
        wG = wG - u * (wG * u);
        const TVector3 cK = wK ^ K.normvect, cG = wG ^ G.normvect;
        G.neg_norm = ((cK * cG) > 0) != K.neg_norm;
      }
      if (!grew) K.tag = 2;
    }
    AllFilled = true;
    for (int f = 0; f < nf; ++f)
      if (!m.apoly[size_t(f)].degenerate && m.apoly[size_t(f)].tag == 0) AllFilled = false;
  }
}

bool TGraphicElement::IsPolyInRectangle(double aXMin, double aXMax, double aYMin, double aYMax,
                                        int aPolyIndex) const {
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  if (!F || F->degenerate) return false;
  if (!(EffectiveNormal(*F, NegNormal)[3] > -0.1)) return false;
  const TCorners V = Corners(*datelem, *F);
  const size_t n = V.size();
  if (std::fabs(F->normvect[3]) > 0.001) {
    const double cx[4] = {aXMin, aXMax, aXMax, aXMin}, cy[4] = {aYMin, aYMin, aYMax, aYMax};
    for (int c = 0; c < 4; ++c) {
      bool inside = n > 0;
      for (size_t j = 0; j < n && inside; ++j) {
        const TVector3 &A = V[j], &B = V[(j + 1) % n];
        double ex = B[1] - A[1], ey = B[2] - A[2];
        const double el = std::hypot(ex, ey);
        if (el < 1e-10) {
          inside = false;
          break;
        }
        ex /= el, ey /= el;
        double gx = F->geocentr[1] - A[1], gy = F->geocentr[2] - A[2];
        const double along = gx * ex + gy * ey;
        gx -= along * ex, gy -= along * ey;
        if ((cx[c] - A[1]) * gx + (cy[c] - A[2]) * gy < 0) inside = false;
      }
      if (inside) return true;
    }
  }
  const double wx = (aXMax - aXMin) * 0.05, wy = (aYMax - aYMin) * 0.05;
  for (size_t j = 0; j < n; ++j) {
    const TVector3 &A = V[j], &B = V[(j + 1) % n];
    if (SegmentInRect(A[1], A[2], B[1], B[2], aXMin - wx, aXMax + wx, aYMin - wy, aYMax + wy)) return true;
  }
  return false;
}

void TGraphicElement::AddElementIndicesInRectangle(double aXMin, double aXMax, double aYMin, double aYMax,
                                                   std::vector<int32_t>& aGEArray,
                                                   std::vector<int32_t>& aIndicesArray) const {
  if (!datelem) return;
  // The element's place in its graphic object's list (-1 without one),
  // looked up once for all its faces.
  const int32_t self = GetIndexOfSelfInGO();
  for (int p = 1; p <= datelem->FaceCount(); ++p)
    if (IsPolyInRectangle(aXMin, aXMax, aYMin, aYMax, p)) {
      aGEArray.push_back(self);
      aIndicesArray.push_back(p);
    }
}

bool TGraphicElement::PointProjectionInFace(const TVector3& aPoint, int aPolyIndex, double& aPenetration,
                                            TVector3& aNormal) const {
  aPenetration = 1e10;
  aNormal = TVector3(0, 0, 1);
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  if (!F) return false;
  aNormal = EffectiveNormal(*F, NegNormal);
  const TCorners V = Corners(*datelem, *F);
  const int n = int(V.size());
  if (n < 3) return false;
  int i = 0;
  TVector3 A(0.0), B(0.0), C(0.0);
  for (i = 0; i < n - 1; ++i) {
    B = V[size_t((i + 1) % n)];
    A = V[size_t(i)] - B;
    C = V[size_t((i + 2) % n)] - B;
    if ((C ^ A).abs() > 1e-8) break;
  }
  if (i >= n - 1) i = n - 2;
  // aPoint - B = alpha C + beta A + gamma N, solved by Cramer's rule.
  const TVector3 d = aPoint - B;
  const double det = (C ^ A) * aNormal;
  if (det == 0) return false;
  const double alpha = (d ^ A) * aNormal / det;
  const double beta = (C ^ d) * aNormal / det;
  bool inside = alpha >= 0 && beta >= 0;
  if (inside && n == 3) inside = alpha + beta <= 1;
  if (inside && n > 3) {
    // The remaining vertices in (alpha, beta) coordinates, from C's point (1, 0).
    auto coords = [&](const TVector3& P) {
      const TVector3 q = P - B;
      return std::pair<double, double>((q ^ A) * aNormal / det, (C ^ q) * aNormal / det);
    };
    std::pair<double, double> s{1, 0};
    for (int k = 3; k <= n && inside; ++k) {
      const auto e = coords(V[size_t((i + k) % n)]);
      const double cross = (e.first - s.first) * (beta - s.second) - (e.second - s.second) * (alpha - s.first);
      if (cross < 0) inside = false;
      s = e;
    }
  }
  if (!inside) return false;
  const double dist = (aPoint - V[0]) * aNormal;
  aPenetration = dist;
  if (dist < -MaxSurfacePenetration) {
    aPenetration = 1e10;
    return false;
  }
  return dist < 0;
}

bool TGraphicElement::GetZByFace(const TVector3& aPoint, int aPolyIndex, double& aZ) const {
  aZ = -1e10;
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  if (!F || F->d_npntp <= 2 || F->degenerate) return false;
  const double s = ObjectScale();
  if (!PointInFaceProjection(aPoint[1], aPoint[2], *datelem, aPolyIndex, s)) return false;
  const TCorners V = Corners(*datelem, *F);
  if (V.size() < 3) return false;
  // The plane through the first corner and the first two after it that are
  // not in line with it (a contour may pass straight through corners).
  const TVector3 P1 = V[0] * s;
  TVector3 N(0.0);
  for (size_t k = 1; k + 1 < V.size() && N.abs() == 0; ++k) N = (V[k] * s - P1) ^ (V[k + 1] * s - P1);
  if (N[3] == 0) return false;
  aZ = P1[3] - (N[1] * (aPoint[1] - P1[1]) + N[2] * (aPoint[2] - P1[2])) / N[3];
  return true;
}

double TGraphicElement::GetMaximumZByFace(int aPolyIndex) const {
  const DpolyRec* F = datelem ? datelem->Face(aPolyIndex) : nullptr;
  if (!F || F->d_npntp < 3 || F->degenerate) return -1e10;
  double z = -1e10;
  for (const TVector3& v : Corners(*datelem, *F)) z = std::max(z, v[3] * ObjectScale());
  return z;
}

bool TGraphicElement::FaceIntersectedWithLine(const TVector3& aA, const TVector3& aB, int aFaceIndex,
                                              TVector3& aXPoint) const {
  const DpolyRec* F = datelem ? datelem->Face(aFaceIndex) : nullptr;
  if (!F || F->d_npntp != 3) return false;
  const TCorners V = Corners(*datelem, *F);
  if (V.size() != 3) return false;
  const TVector3 d = aB - aA;
  const double dn = d * F->normvect;
  if (std::fabs(dn) <= 1e-8) return false;
  const double x = ((V[0] - aA) * F->normvect) / dn;
  if (x < 0 || x > 1) return false;
  aXPoint = aA + d * x;
  const TVector3 c1 = (aXPoint - V[0]) ^ (V[1] - V[0]);
  const TVector3 c2 = (aXPoint - V[1]) ^ (V[2] - V[1]);
  const TVector3 c3 = (aXPoint - V[2]) ^ (V[0] - V[2]);
  const double a = c1 * c2, b = c2 * c3, c = c3 * c1;
  return (a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0);
}

namespace {

bool CountKind(int k) {
  using K = TGrElementKind;
  return k == -1 || k == K::POLYGON || k == K::PARAMETRICAL || k == K::PROFILED || k == K::ZPARAMETRICAL ||
         k == K::SPRING3D || k == K::LINK || k == K::PLATE;
}

}  // namespace

int TGraphicElement::GetTriangleFaceCount() const {
  if (!datelem || !CountKind(fGrElementType)) return 0;
  int c = 0;
  for (int f = 0; f < datelem->FaceCount(); ++f) {
    const DpolyRec& F = datelem->apoly[size_t(f)];
    if (!F.PolyOptions.Empty()) continue;
    if (F.d_npntp > 2) c += F.d_npntp - 2;
    else if (F.d_npntp == 2 && fGrElementType == TGrElementKind::POLYGON) c += 1;
  }
  return c;
}

int TGraphicElement::Get2And3VertexFaceCount() const {
  if (!datelem || !CountKind(fGrElementType)) return 0;
  int c = 0;
  for (int f = 0; f < datelem->FaceCount(); ++f) {
    const DpolyRec& F = datelem->apoly[size_t(f)];
    if (F.d_npntp > 2) c += F.d_npntp - 2;
    else if (F.d_npntp == 2 && fGrElementType == TGrElementKind::POLYGON) c += 1;
  }
  return c;
}

int TGraphicElement::GetAdditionalTriangleFaceCount() const {
  if (!datelem || fGrElementType != TGrElementKind::POLYGON) return 0;
  int c = 0;
  for (int f = 0; f < datelem->FaceCount(); ++f) {
    const DpolyRec& F = datelem->apoly[size_t(f)];
    if (F.d_npntp > 3 && F.seite != 0) c += F.d_npntp - 3;
  }
  return c;
}

int TGraphicElement::VertexCount() const {
  if (fGrElementType == TGrElementKind::GO) return 0;  // no graphic object to refer to here
  return datelem ? datelem->VertexCount() : 0;
}

TVector3 TGraphicElement::GetVertex(int Index) const {
  if (fGrElementType == TGrElementKind::GO || !datelem) return TVector3{};
  const TVector3* v = datelem->EntryVertex(Index);
  return v && Index > 0 ? *v * ObjectScale() : TVector3{};
}

void TGraphicElement::AddGabarites(TVector3& MinGab, TVector3& MaxGab) const {
  if (!datelem) return;
  for (int i = 0; i < datelem->VertexCount(); ++i)
    for (int k = 1; k <= 3; ++k) {
      MinGab[k] = std::min(MinGab[k], datelem->apnt[size_t(i)][k]);
      MaxGab[k] = std::max(MaxGab[k], datelem->apnt[size_t(i)][k]);
    }
}

bool TGraphicElement::GetGabarites(double& aMinX, double& aMinY, double& aMinZ, double& aMaxX, double& aMaxY,
                                   double& aMaxZ) const {
  if (fGrElementType == TGrElementKind::GO || !datelem || datelem->VertexCount() == 0) return false;
  const double big = std::numeric_limits<double>::infinity();
  TVector3 lo(big, big, big), hi(-big, -big, -big);
  AddGabarites(lo, hi);
  aMinX = lo[1], aMinY = lo[2], aMinZ = lo[3];
  aMaxX = hi[1], aMaxY = hi[2], aMaxZ = hi[3];
  return true;
}

bool TGraphicElement::GetGabaritesWithoutPositionAndOrientation(double& aMinX, double& aMinY, double& aMinZ,
                                                                double& aMaxX, double& aMaxY, double& aMaxZ) const {
  if (!GetGabarites(aMinX, aMinY, aMinZ, aMaxX, aMaxY, aMaxZ)) return false;
  if (fGrElementType == TGrElementKind::POLYGON) {
    const TMatrix3 M = Orientation();
    const TVector3 P = Position();
    const TVector3 a = M.T_mul(TVector3(aMinX, aMinY, aMinZ) - P);
    const TVector3 b = M.T_mul(TVector3(aMaxX, aMaxY, aMaxZ) - P);
    aMinX = a[1], aMinY = a[2], aMinZ = a[3];
    aMaxX = b[1], aMaxY = b[2], aMaxZ = b[3];
  }
  return true;
}

double TGraphicElement::GabaritSize() const {
  return datelem ? datelem->Gabarites.abs() : 1;
}

TVector3 TGraphicElement::GetGECenter() const {
  double a, b, c, d, e, f;
  if (!GetGabarites(a, b, c, d, e, f)) return TVector3{};
  return TVector3((a + d) / 2, (b + e) / 2, (c + f) / 2);
}

bool TGraphicElement::CanBeProfile() const {
  auto trim = [](std::string s) {
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
  };
  if (auto* e = std::get_if<IEllRec>(&inpelem)) return trim(e->a) == trim(e->b);
  if (std::holds_alternative<IBarRec>(inpelem)) return true;
  if (auto* c = std::get_if<ICylRec>(&inpelem)) return trim(c->r1) == trim(c->r2);
  // Profiled bodies are built by their own module.
  return false;
}

std::unique_ptr<curves::TCustomContinuum> TGraphicElement::GetProfile() const {
  if (!CanBeProfile()) return nullptr;
  model::TIdentifierList* ids = GetElOwner() ? GetElOwner()->IdentifierList.get() : nullptr;
  auto c = std::make_unique<curves::TCustomContinuum>();
  double r = 0;
  if (auto* e = std::get_if<IEllRec>(&inpelem)) r = model::GetExpressionValue(ids, e->a);
  if (auto* y = std::get_if<ICylRec>(&inpelem)) r = model::GetExpressionValue(ids, y->r1);
  if (auto* b = std::get_if<IBarRec>(&inpelem)) {
    const double w = model::GetExpressionValue(ids, b->box[0]), h = model::GetExpressionValue(ids, b->box[1]);
    c->Add(new curves::TLine(w / 2, h / 2));
    c->Add(new curves::TLine(-w / 2, h / 2));
    c->Add(new curves::TLine(-w / 2, -h / 2));
    c->Add(new curves::TLine(w / 2, -h / 2));
  } else {
    c->Add(new curves::TLine(0.0, 0.0));
    c->Add(new curves::TCircle(r, 0.0));
  }
  return c;
}

void TGraphicElement::GetProfileLocalPosition(TVector3& _Position, TMatrix3& _Orientation) const {
  _Position = TVector3{};
  _Orientation = TMatrix3(1.0);
  if (!CanBeProfile()) return;
  // The elementary rotation about y by -pi/2.
  numerics::ElementaryRotation(_Orientation, 2, -std::numbers::pi / 2);
  double H = 0;
  model::TIdentifierList* ids = GetElOwner() ? GetElOwner()->IdentifierList.get() : nullptr;
  if (auto* b = std::get_if<IBarRec>(&inpelem)) H = model::GetExpressionValue(ids, b->box[2]);
  if (auto* c = std::get_if<ICylRec>(&inpelem)) H = model::GetExpressionValue(ids, c->h);
  _Position = TVector3(0, 0, H / 2);
  const TMatrix3 M = Orientation();
  _Position = Position() + M * _Position;
  _Orientation = M.mul(_Orientation);
}

}  // namespace zq::graphics
