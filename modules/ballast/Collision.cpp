/*
 * Finds which grains may touch and keeps the contact pairs between them from one pass to the next.
 * Refresh updates the grains' geometry, sorts the ends of their bounding intervals on both axes
 * and numbers them. The sweep compares these numbers to pick candidates, and the checks by shape
 * hand vertex, edge and circle pairs to the heap, which holds one list per pair of bodies. Pairs
 * that a pass does not meet again are removed at its end. Body numbers start at 1, while the grain
 * and bounds arrays start at 0.
 */
#include "modules/ballast/Collision.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace zq::modules::ballast {

// ---- bounds

TBodyBounds::TBodyBounds(int32_t Body) {
  // antialter links the two ends of one axis, alterb and altere lead to the lower and upper end on
  // the other axis. The links point into the object itself, so it must stay at its address;
  // AddBody therefore keeps it behind a unique_ptr.
  for (TBoundData* b : {&xb, &xe, &yb, &ye}) b->BodyIndex = Body;
  xb.IsBegin = yb.IsBegin = true;
  xe.IsBegin = ye.IsBegin = false;
  xb.OnX = xe.OnX = true;
  yb.OnX = ye.OnX = false;
  xb.antialter = &xe;
  xe.antialter = &xb;
  yb.antialter = &ye;
  ye.antialter = &yb;
  xb.alterb = xe.alterb = &yb;
  xb.altere = xe.altere = &ye;
  yb.alterb = ye.alterb = &xb;
  yb.altere = ye.altere = &xe;
}

namespace {

double Cross(const TVector3& a, const TVector3& b, const TPlaneAxes& ax) { return a[ax.x] * b[ax.y] - a[ax.y] * b[ax.x]; }
double Dot(const TVector3& a, const TVector3& b, const TPlaneAxes& ax) { return a[ax.x] * b[ax.x] + a[ax.y] * b[ax.y]; }

}  // namespace

// ---- TCollisionHeap

TCollisionHeap::TCollisionHeap(const TBallastParameters& Ballast, int32_t M) : fBallast(Ballast), fM(M) {}

TCollisionHeap::~TCollisionHeap() { Clear(); }

// Numbers the unordered pairs without gaps: (1, 2) gives 0, (1, 3) gives 1, (2, 3) gives 2, (1, 4)
// gives 3. The order of A and B does not matter, but they must differ and be at least 1, which
// Allowed checks before a list is made.
uint64_t TCollisionHeap::Key(int32_t A, int32_t B) const {
  const int32_t p = std::min(A, B), q = std::max(A, B);
  return uint64_t(q - 1) * uint64_t(q - 2) / 2 + uint64_t(p - 1);
}

bool TCollisionHeap::Allowed(int32_t A, int32_t B) const {
  if (A == B || A < 1 || B < 1 || A > fM || B > fM) return false;
  // At least one of the two must be a particle, so two bodies that are both no particles get no
  // list.
  return fBallast.IsParticle(A) || fBallast.IsParticle(B);
}

// Looks up without creating; the list stays owned by the heap and goes when its last pair is
// removed.
TCollisionPairList* TCollisionHeap::PairList(int32_t A, int32_t B) const {
  auto it = fLists.find(Key(A, B));
  return it == fLists.end() ? nullptr : it->second;
}

void TCollisionHeap::Clear() {
  fLists.clear();
  fItems.clear();
}

void TCollisionHeap::Reset() {
  for (auto& l : fItems) l->Reset();
}

// The map holds a plain pointer and fItems owns the list. As each list is allocated by itself, the
// pointer stays good when fItems grows or is closed up.
TCollisionPairList* TCollisionHeap::ListFor(int32_t A, int32_t B) {
  if (!Allowed(A, B)) return nullptr;
  auto [it, added] = fLists.try_emplace(Key(A, B), nullptr);
  if (added) {
    fItems.push_back(std::make_unique<TCollisionPairList>(fBallast, A, B));
    it->second = fItems.back().get();
  }
  return it->second;
}

// An edge is named by the vertex it starts from and runs to that vertex's Next.
void TCollisionHeap::AddVertexEdgePair(PBallastOriVertex Edge, PBallastOriVertex Vertex) {
  if (auto* l = ListFor(Edge->iBody, Vertex->iBody)) l->AddVertexEdgePair(Edge, Vertex);
}

void TCollisionHeap::AddCircleCirclePair(TCircle* A, TCircle* B) {
  if (auto* l = ListFor(A->iBody, B->iBody)) l->AddCircleCirclePair(A, B);
}

void TCollisionHeap::AddEdgeCirclePair(PBallastOriVertex Edge, TCircle* C) {
  if (auto* l = ListFor(Edge->iBody, C->iBody)) l->AddEdgeCirclePair(Edge, C);
}

void TCollisionHeap::AddVertexCirclePair(PBallastOriVertex Vertex, TCircle* C) {
  if (auto* l = ListFor(Vertex->iBody, C->iBody)) l->AddVertexCirclePair(Vertex, C);
}

void TCollisionHeap::RemoveNonUpdatedPair() {
  // The lists that empty go at once (their pairs in the same order as
  // ever), the gaps they leave are closed up in one pass at the end.
  bool emptied = false;
  // Both loops run backwards, so that deleting a pair does not shift those still to be visited.
  for (int i = Count() - 1; i >= 0; --i) {
    TCollisionPairList& l = *fItems[size_t(i)];
    for (int k = l.Count() - 1; k >= 0; --k)
      if (!l.Items(k).cpUpdated) l.Delete(k);
    if (l.Count() == 0) {
      // The key is taken from the list itself, so the map entry has to go before the list is
      // destroyed.
      fLists.erase(Key(l.iBody1, l.iBody2));
      fItems[size_t(i)].reset();
      emptied = true;
    }
  }
  if (emptied) fItems.erase(std::remove(fItems.begin(), fItems.end(), nullptr), fItems.end());
}

// ---- TCollisionHandler

namespace {

// Sorts the ends by coordinate. The bodies move little between passes, so
// the list is mostly in order: insertion sort while the moves stay few,
// a full sort otherwise.
void SortBounds(std::vector<TBoundData*>& List) {
  const size_t n = List.size();
  size_t moves = 0;
  // For 100 ends the budget is 8 * 100 + 64 = 864 moves.
  const size_t budget = 8 * n + 64;
  for (size_t i = 1; i < n; ++i) {
    TBoundData* v = List[i];
    size_t j = i;
    while (j > 0 && List[j - 1]->coord > v->coord) {
      List[j] = List[j - 1];
      --j;
      if (++moves > budget) break;
    }
    // Done even when the budget ran out in the middle of an insertion: without it the list would
    // hold one end twice and lose v before the full sort.
    List[j] = v;
    if (moves > budget) {
      std::sort(List.begin(), List.end(), [](const TBoundData* a, const TBoundData* b) { return a->coord < b->coord; });
      return;
    }
  }
}

}  // namespace

TCollisionHandler::TCollisionHandler(const TBallastParameters& Ballast, int32_t CollisionBodyCount)
    : CollisionHeap(Ballast, CollisionBodyCount), fBallast(Ballast) {}

TCollisionHandler::~TCollisionHandler() {
  // The pairs refer to the grains' records: they go first.
  CollisionHeap.Clear();
}

// Takes over the grain and gives it the next number, so that body b stands at b - 1 in both
// fGrains and fBounds. The number is copied to a polygon's vertices because the heap reads it from
// them. The new ends are appended unsorted, so Refresh has to run before the next sweep.
void TCollisionHandler::AddBody(std::unique_ptr<TGrain> Grain) {
  const int32_t body = int32_t(fGrains.size()) + 1;
  Grain->iBody = body;
  if (auto* p = dynamic_cast<TPolygon*>(Grain.get()))
    for (TBallastOriVertex& r : p->OriVertices) r.iBody = body;
  fGrains.push_back(std::move(Grain));
  fBounds.push_back(std::make_unique<TBodyBounds>(body));
  TBodyBounds& b = *fBounds.back();
  fxbe.push_back(&b.xb);
  fxbe.push_back(&b.xe);
  fybe.push_back(&b.yb);
  fybe.push_back(&b.ye);
}

void TCollisionHandler::Refresh() {
  for (auto& g : fGrains) {
    g->Outdate();
    g->Update();
  }
  const TPlaneAxes& ax = fBallast.Axes;
  for (size_t i = 0; i < fGrains.size(); ++i) {
    const TGrain& g = *fGrains[i];
    TBodyBounds& b = *fBounds[i];
    if (g.gType() == gtPolygon) {
      // Starting from reversed limits leaves a polygon without vertices with its upper end at
      // -1e10 and its lower end at 1e10, and the sweep skips bodies whose ends are in that order.
      double x0 = 1e10, x1 = -1e10, y0 = 1e10, y1 = -1e10;
      for (const TBallastOriVertex& r : static_cast<const TPolygon&>(g).OriVertices) {
        x0 = std::min(x0, r.rg[ax.x]);
        x1 = std::max(x1, r.rg[ax.x]);
        y0 = std::min(y0, r.rg[ax.y]);
        y1 = std::max(y1, r.rg[ax.y]);
      }
      b.xb.coord = x0, b.xe.coord = x1, b.yb.coord = y0, b.ye.coord = y1;
    } else if (g.gType() == gtCircle) {
      b.xb.coord = g.C[ax.x] - g.max_rad, b.xe.coord = g.C[ax.x] + g.max_rad;
      b.yb.coord = g.C[ax.y] - g.max_rad, b.ye.coord = g.C[ax.y] + g.max_rad;
    }
  }
  SortBounds(fxbe);
  SortBounds(fybe);
  // The sweep compares these positions instead of coordinates, so they are renewed after each
  // sort.
  for (size_t i = 0; i < fxbe.size(); ++i) fxbe[i]->index = int32_t(i);
  for (size_t i = 0; i < fybe.size(); ++i) fybe[i]->index = int32_t(i);
  RefreshCollisionHeap();
}

void TCollisionHandler::RefreshCollisionHeap() {
  // The order matters: the heap is reset first, the sweep then adds the pairs it meets, and only
  // after it can the pairs left without an update be told apart and dropped.
  CollisionHeap.Reset();
  // The global geometry of this pass stands; only the contact marks start
  // afresh.
  for (auto& g : fGrains) g->InFarContact = false;
  Sweep();
  CollisionHeap.RemoveNonUpdatedPair();
}

// The sweep along the first list. Two bodies are candidates when their
// intervals overlap on both axes, judged by positions in the sorted lists:
// on the first axis, one body's lower end comes while the other's interval
// is open; on the second, a0 <= b1 and b0 <= a1. The open intervals are kept
// ordered by their lower end's position on the second axis, so that a body
// meets only those near it there; the few bodies of long second-axis
// intervals (walls) are kept apart and met by every body. A body whose upper
// end sorts before its lower end (no geometry) is never a candidate. Every
// pair is met once, at the later of the two lower ends.
void TCollisionHandler::Sweep() {
  const int32_t m = int32_t(fBounds.size());
  fSpans.clear();
  for (const auto& b : fBounds) fSpans.push_back(b->ye.index - b->yb.index);
  fSpansSorted = fSpans;
  int32_t limit = 0;
  if (m > 0) {
    // Takes the span nine tenths of the way up as typical. If it is 5, limit is 2 * 5 + 2 = 12 and
    // longer bodies go to the separate list. The search works on a copy because fSpans must stay
    // in body order.
    const size_t k = size_t(m) * 9 / 10;
    std::nth_element(fSpansSorted.begin(), fSpansSorted.begin() + long(k), fSpansSorted.end());
    limit = 2 * std::max(fSpansSorted[k], 0) + 2;
  }
  fActive.clear();
  fActiveLong.clear();
  fCandidates.clear();
  for (const TBoundData* end : fxbe) {
    const int32_t A = end->BodyIndex;
    const TBodyBounds& a = *fBounds[size_t(A - 1)];
    // Tested at both ends of a body, so a body that was not entered is not looked for when its
    // upper end comes.
    if (a.xe.index < a.xb.index || a.ye.index < a.yb.index) continue;
    const bool isLong = fSpans[size_t(A - 1)] > limit;
    const int32_t y0 = a.yb.index, y1 = a.ye.index;
    if (!end->IsBegin) {
      if (isLong) {
        fActiveLong.erase(std::find(fActiveLong.begin(), fActiveLong.end(), A));
      } else {
        auto it = std::lower_bound(fActive.begin(), fActive.end(), std::pair{y0, A});
        fActive.erase(it);
      }
      continue;
    }
    // A body in fActive spans at most limit positions, so one that starts before y0 - limit ends
    // before y0. With y0 = 40 and limit = 12, a start at 27 ends at 39 or earlier. INT32_MIN lets
    // the search include every body that starts exactly at y0 - limit.
    for (auto it = std::lower_bound(fActive.begin(), fActive.end(), std::pair{y0 - limit, INT32_MIN});
         it != fActive.end() && it->first <= y1; ++it) {
      const int32_t B = it->second;
      if (fBounds[size_t(B - 1)]->ye.index >= y0) fCandidates.push_back({std::min(A, B), std::max(A, B)});
    }
    for (int32_t B : fActiveLong) {
      const TBodyBounds& b = *fBounds[size_t(B - 1)];
      if (b.yb.index <= y1 && b.ye.index >= y0) fCandidates.push_back({std::min(A, B), std::max(A, B)});
    }
    // Entered only after the search, so a body does not meet itself.
    if (isLong)
      fActiveLong.push_back(A);
    else
      fActive.insert(std::upper_bound(fActive.begin(), fActive.end(), std::pair{y0, A}), std::pair{y0, A});
  }
  // Sorting by body numbers makes the order of the checks, and so of new pairs, independent of the
  // order in which the sweep met them.
  std::sort(fCandidates.begin(), fCandidates.end());
  for (auto [a, b] : fCandidates) CheckGrainsIntersection(a - 1, b - 1);
}

void TCollisionHandler::CheckGrainsIntersection(int ip, int jp) {
  TGrain& a = *fGrains[size_t(ip)];
  TGrain& b = *fGrains[size_t(jp)];
  if (!CollisionHeap.Allowed(a.iBody, b.iBody)) return;
  if (a.Empty || b.Empty) return;
  const TGrainType ta = a.gType(), tb = b.gType();
  if ((ta != gtPolygon && ta != gtCircle) || (tb != gtPolygon && tb != gtCircle)) return;
  // Called for each allowed candidate with zero-based indices, before any exact test of the
  // shapes.
  if (OnCandidate) OnCandidate(ip, jp);
  if (ta == gtPolygon && tb == gtPolygon)
    CheckPolygons(ip, jp);
  else if (ta == gtCircle && tb == gtPolygon)
    CheckPolygonAndCircle(jp, ip);
  else if (ta == gtPolygon && tb == gtCircle)
    CheckPolygonAndCircle(ip, jp);
  else
    CheckCircles(ip, jp);
}

// No distance is measured here: overlapping bounds are enough for the pair to be added.
void TCollisionHandler::CheckCircles(int ip, int jp) {
  auto& a = static_cast<TCircle&>(*fGrains[size_t(ip)]);
  auto& b = static_cast<TCircle&>(*fGrains[size_t(jp)]);
  if (!CollisionHeap.Allowed(a.iBody, b.iBody)) return;
  a.Update();
  b.Update();
  a.InFarContact = b.InFarContact = true;
  CollisionHeap.AddCircleCirclePair(&a, &b);
}

void TCollisionHandler::CheckPolygonAndCircle(int iPolygon, int iCircle) {
  auto& p = static_cast<TPolygon&>(*fGrains[size_t(iPolygon)]);
  auto& c = static_cast<TCircle&>(*fGrains[size_t(iCircle)]);
  if (!CollisionHeap.Allowed(p.iBody, c.iBody)) return;
  const TPlaneAxes& ax = fBallast.Axes;
  if (OutsideSubsystem(p)) p.Updated = false;
  p.Update();
  c.Update();
  p.InFarContact = c.InFarContact = true;
  for (TBallastOriVertex& V : p.OriVertices) {
    // The vertex test measures from the vertex to the centre. With Rad 0.5 and a distance of 0.45
    // the penetration is 0.05, accepted if below the vertex's Depth.
    const TVector3 d = c.C.sub(V.rg);
    const double penV = c.Rad - std::sqrt(d[ax.x] * d[ax.x] + d[ax.y] * d[ax.y]);
    if (0 < penV && penV < V.Depth) CollisionHeap.AddVertexCirclePair(&V, &c);
    // s is the centre's distance from the edge's line, positive on the outer side. The centre must
    // also project strictly between the edge's ends. One record can give both a vertex pair and an
    // edge pair.
    const double s = d[ax.x] * V.t[ax.y] - d[ax.y] * V.t[ax.x];
    const double penE = c.Rad - s;
    const double proj = Dot(d, V.t, ax);
    if (0 < penE && penE < V.Depth && 0 < proj && proj < V.Len) CollisionHeap.AddEdgeCirclePair(&V, &c);
  }
}

namespace {

// True when V lies between the lines of the bisectors at the two ends of the edge.
bool InEdgeWedge(const TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& ax) {
  const TBallastOriVertex& N = *E.Next;
  const TVector3 d = V.rg.sub(E.rg);
  const TVector3 d2 = V.rg.sub(N.rg);
  return Cross(E.Bis, d, ax) >= 0 && Cross(N.Bis, d2, ax) <= 0;
}

// Solves V + u * Bis = E + w * t. With E at (0, 0), t = (1, 0), V at (0.5, 0.1) and Bis = (0, 1),
// den is 1, u = -0.1 and w = 0.5: the crossing lies 0.1 behind V and halfway along an edge of
// length 1.
bool BisectorCrossesEdge(const TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& ax) {
  const TVector3 d = V.rg.sub(E.rg);
  const double den = Cross(E.t, V.Bis, ax);
  if (den == 0) return false;  // the bisector runs along the edge
  const double u = -Cross(E.t, d, ax) / den;
  const double w = -Cross(V.Bis, d, ax) / den;
  return u < 0 && -u < E.Depth && 0 < w && w < E.Len;
}

}  // namespace

// Runs the cheap tests first: the vertex must be convex and less than Depth behind the edge, then
// lie over the edge or between its end bisectors, and at last its own bisector must cross the
// edge. E.Dist is written even if a later test fails and is overwritten by the next vertex, so a
// caller has to read it at once.
bool VertexPenetratesEdge(TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& ax) {
  if (!V.Convex) return false;
  const TVector3 d = V.rg.sub(E.rg);
  const double s = d[ax.x] * E.t[ax.y] - d[ax.y] * E.t[ax.x];
  E.Dist = s;
  if (!(-E.Depth < s && s < 0)) return false;
  const double p = Dot(d, E.t, ax);
  if (!(0 <= p && p <= E.Len) && !InEdgeWedge(E, V, ax)) return false;
  return BisectorCrossesEdge(E, V, ax);
}

void TCollisionHandler::CheckPolygons(int ip, int jp) {
  auto& P1 = static_cast<TPolygon&>(*fGrains[size_t(ip)]);
  auto& P2 = static_cast<TPolygon&>(*fGrains[size_t(jp)]);
  if (!CollisionHeap.Allowed(P1.iBody, P2.iBody)) return;
  const TPlaneAxes& ax = fBallast.Axes;
  P1.Update();
  P1.InFarContact = P2.InFarContact = true;
  if (OutsideSubsystem(P2)) P2.Updated = false;
  P2.Update();
  const TVector3 dC = P2.C.sub(P1.C);
  VList.clear();
  EList.clear();
  fDistances.clear();
  // Tries the vertices of one polygon on those edges of the other that face it, judged by the line
  // between the centres. That line runs from P1 to P2, so the comparison is turned round for the
  // edges of P2.
  auto collect = [&](TPolygon& Edges, TPolygon& Vertices, bool Facing1) {
    for (TBallastOriVertex& E : Edges.OriVertices) {
      const bool faces = Facing1 ? dC[ax.y] * E.t[ax.x] <= dC[ax.x] * E.t[ax.y]
                                 : dC[ax.x] * E.t[ax.y] <= dC[ax.y] * E.t[ax.x];
      if (!faces) continue;
      for (TBallastOriVertex& V : Vertices.OriVertices) {
        if (!VertexPenetratesEdge(E, V, ax)) continue;
        const auto it = std::find(VList.begin(), VList.end(), &V);
        if (it != VList.end()) {
          const size_t k = size_t(it - VList.begin());
          // Each vertex keeps a single edge, the one it has passed least. Dist is negative inside,
          // so -0.03 replaces -0.08; on a tie the first edge stays.
          if (E.Dist > fDistances[k]) {
            EList[k] = &E;
            fDistances[k] = E.Dist;
          }
        } else {
          VList.push_back(&V);
          EList.push_back(&E);
          fDistances.push_back(E.Dist);
        }
      }
    }
  };
  collect(P1, P2, true);
  collect(P2, P1, false);
  for (size_t k = 0; k < VList.size(); ++k) CollisionHeap.AddVertexEdgePair(EList[k], VList[k]);
}

namespace {

// A real as the runtime's text writer gives it by default: width 23, a sign
// place, one digit, '.', 14 decimals, 'E', the exponent's sign and four
// digits.
std::string WriteReal(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14E", v);
  std::string s = buf;
  const size_t e = s.find('E');
  if (e == std::string::npos) return s;  // not finite
  std::string mant = s.substr(0, e);
  const int exp = std::atoi(s.c_str() + e + 1);
  if (mant[0] != '-') mant = " " + mant;
  char eb[16];
  std::snprintf(eb, sizeof eb, "E%c%04d", exp < 0 ? '-' : '+', std::abs(exp));
  return mant + eb;
}

}  // namespace

void TCollisionHandler::SaveParticleParameters(const std::string& FileName) const {
  TStringList lines;
  lines.Add("#, Min D, Max D, Square, Density, Mass");
  // Lists the leading grains up to BallastBodyCount, or fewer if fewer have been added.
  const int n = std::min<int>(fBallast.BallastBodyCount, GrainCount());
  for (int i = 1; i <= n; ++i) {
    const TGrain& g = *fGrains[size_t(i - 1)];
    lines.Add(IntToStr(i) + ", " + WriteReal(g.MinD()) + ", " + WriteReal(g.MaxD()) + ", " + WriteReal(g.Square) +
              ", " + WriteReal(g.Density) + ", " + WriteReal(g.Mass));
  }
  lines.SaveToFile(FileName, TTextEncoding::Ansi);
}

}  // namespace zq::modules::ballast
