#include "modules/ballast/Collision.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace zq::modules::ballast {

// ---- bounds

TBodyBounds::TBodyBounds(int32_t Body) {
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

// Whether the second-axis intervals of the two ends' bodies overlap, judged
// by positions in the sorted second list. (Checking only whether an end of
// one lies inside the other would miss a body whose interval holds the
// other's whole interval on that axis while the other holds it on the first
// axis.)
bool IsNeighbor(const TBoundData& b, const TBoundData& e) {
  const int32_t a0 = b.alterb->index, a1 = b.altere->index;
  const int32_t b0 = e.alterb->index, b1 = e.altere->index;
  return a0 <= b1 && b0 <= a1;
}

double Cross(const TVector3& a, const TVector3& b, const TPlaneAxes& ax) { return a[ax.x] * b[ax.y] - a[ax.y] * b[ax.x]; }
double Dot(const TVector3& a, const TVector3& b, const TPlaneAxes& ax) { return a[ax.x] * b[ax.x] + a[ax.y] * b[ax.y]; }

}  // namespace

// ---- TCollisionHeap

TCollisionHeap::TCollisionHeap(const TBallastParameters& Ballast, int32_t M) : fBallast(Ballast), fM(M) {
  const uint64_t cells = M > 1 ? uint64_t(M) * uint64_t(M - 1) / 2 : 0;
  fTested.assign(size_t((cells + 63) / 64), 0);
}

TCollisionHeap::~TCollisionHeap() { Clear(); }

uint64_t TCollisionHeap::Key(int32_t A, int32_t B) const {
  const int32_t p = std::min(A, B), q = std::max(A, B);
  return uint64_t(q - 1) * uint64_t(q - 2) / 2 + uint64_t(p - 1);
}

bool TCollisionHeap::Allowed(int32_t A, int32_t B) const {
  if (A == B || A < 1 || B < 1 || A > fM || B > fM) return false;
  return fBallast.IsParticle(A) || fBallast.IsParticle(B);
}

TCollisionPairList* TCollisionHeap::PairList(int32_t A, int32_t B) const {
  auto it = fLists.find(Key(A, B));
  return it == fLists.end() ? nullptr : it->second;
}

bool TCollisionHeap::Tested(int32_t A, int32_t B) const {
  const uint64_t k = Key(A, B);
  return (fTested[size_t(k >> 6)] >> (k & 63)) & 1u;
}

void TCollisionHeap::SetTested(int32_t A, int32_t B, bool Value) {
  const uint64_t k = Key(A, B);
  if (Value)
    fTested[size_t(k >> 6)] |= uint64_t(1) << (k & 63);
  else
    fTested[size_t(k >> 6)] &= ~(uint64_t(1) << (k & 63));
}

void TCollisionHeap::Clear() {
  fLists.clear();
  fItems.clear();
}

void TCollisionHeap::Reset() {
  for (auto& l : fItems) l->Reset();
}

TCollisionPairList* TCollisionHeap::ListFor(int32_t A, int32_t B) {
  if (!Allowed(A, B)) return nullptr;
  auto [it, added] = fLists.try_emplace(Key(A, B), nullptr);
  if (added) {
    fItems.push_back(std::make_unique<TCollisionPairList>(fBallast, A, B));
    it->second = fItems.back().get();
  }
  return it->second;
}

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
  for (int i = Count() - 1; i >= 0; --i) {
    TCollisionPairList& l = *fItems[size_t(i)];
    for (int k = l.Count() - 1; k >= 0; --k)
      if (!l.Items(k).cpUpdated) l.Delete(k);
    if (l.Count() == 0) {
      fLists.erase(Key(l.iBody1, l.iBody2));
      fItems.erase(fItems.begin() + i);
    }
  }
}

// ---- TCollisionHandler

TCollisionHandler::TCollisionHandler(const TBallastParameters& Ballast, int32_t CollisionBodyCount)
    : CollisionHeap(Ballast, CollisionBodyCount), fBallast(Ballast) {}

TCollisionHandler::~TCollisionHandler() {
  // The pairs refer to the grains' records: they go first.
  CollisionHeap.Clear();
}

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
  auto setCoord = [&](TBoundData& b) {
    const TGrain& g = *fGrains[size_t(b.BodyIndex - 1)];
    const int axis = b.OnX ? ax.x : ax.y;
    if (g.gType() == gtPolygon) {
      double c = b.IsBegin ? 1e10 : -1e10;
      for (const TBallastOriVertex& r : static_cast<const TPolygon&>(g).OriVertices)
        c = b.IsBegin ? std::min(c, r.rg[axis]) : std::max(c, r.rg[axis]);
      b.coord = c;
    } else if (g.gType() == gtCircle) {
      b.coord = b.IsBegin ? g.C[axis] - g.max_rad : g.C[axis] + g.max_rad;
    }
  };
  for (TBoundData* b : fxbe) setCoord(*b);
  for (TBoundData* b : fybe) setCoord(*b);
  auto less = [](const TBoundData* a, const TBoundData* b) { return a->coord < b->coord; };
  std::sort(fxbe.begin(), fxbe.end(), less);
  std::sort(fybe.begin(), fybe.end(), less);
  for (size_t i = 0; i < fxbe.size(); ++i) fxbe[i]->index = int32_t(i);
  for (size_t i = 0; i < fybe.size(); ++i) fybe[i]->index = int32_t(i);
  RefreshCollisionHeap();
}

void TCollisionHandler::RefreshCollisionHeap() {
  CollisionHeap.Reset();
  // The global geometry of this pass stands; only the contact marks start
  // afresh.
  for (auto& g : fGrains) g->InFarContact = false;
  Sweep(true);
  Sweep(false);
  CollisionHeap.RemoveNonUpdatedPair();
}

void TCollisionHandler::Sweep(bool Test) {
  const int32_t n = int32_t(fxbe.size());
  for (int32_t i = 0; i < n; ++i) {
    const TBoundData& b = *fxbe[size_t(i)];
    if (!b.IsBegin) continue;
    const int32_t last = b.antialter->index;
    for (int32_t k = i + 1; k < last; ++k) {
      const TBoundData& e = *fxbe[size_t(k)];
      const int32_t A = b.BodyIndex, B = e.BodyIndex;
      if (A == B) continue;
      if (!Test) {
        CollisionHeap.SetTested(A, B, false);
        continue;
      }
      if (CollisionHeap.Tested(A, B) || !IsNeighbor(b, e)) continue;
      CheckGrainsIntersection(std::min(A, B) - 1, std::max(A, B) - 1);
      CollisionHeap.SetTested(A, B, true);
    }
  }
}

void TCollisionHandler::CheckGrainsIntersection(int ip, int jp) {
  TGrain& a = *fGrains[size_t(ip)];
  TGrain& b = *fGrains[size_t(jp)];
  if (!CollisionHeap.Allowed(a.iBody, b.iBody)) return;
  if (a.Empty || b.Empty) return;
  const TGrainType ta = a.gType(), tb = b.gType();
  if ((ta != gtPolygon && ta != gtCircle) || (tb != gtPolygon && tb != gtCircle)) return;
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
    const TVector3 d = c.C.sub(V.rg);
    const double penV = c.Rad - std::hypot(d[ax.x], d[ax.y]);
    if (0 < penV && penV < V.Depth) CollisionHeap.AddVertexCirclePair(&V, &c);
    const double s = d[ax.x] * V.t[ax.y] - d[ax.y] * V.t[ax.x];
    const double penE = c.Rad - s;
    const double proj = Dot(d, V.t, ax);
    if (0 < penE && penE < V.Depth && 0 < proj && proj < V.Len) CollisionHeap.AddEdgeCirclePair(&V, &c);
  }
}

namespace {

bool InEdgeWedge(const TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& ax) {
  const TBallastOriVertex& N = *E.Next;
  const TVector3 d = V.rg.sub(E.rg);
  const TVector3 d2 = V.rg.sub(N.rg);
  return Cross(E.Bis, d, ax) >= 0 && Cross(N.Bis, d2, ax) <= 0;
}

bool BisectorCrossesEdge(const TBallastOriVertex& E, const TBallastOriVertex& V, const TPlaneAxes& ax) {
  const TVector3 d = V.rg.sub(E.rg);
  const double den = Cross(E.t, V.Bis, ax);
  if (den == 0) return false;  // the bisector runs along the edge
  const double u = -Cross(E.t, d, ax) / den;
  const double w = -Cross(V.Bis, d, ax) / den;
  return u < 0 && -u < E.Depth && 0 < w && w < E.Len;
}

}  // namespace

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
  const int n = std::min<int>(fBallast.BallastBodyCount, GrainCount());
  for (int i = 1; i <= n; ++i) {
    const TGrain& g = *fGrains[size_t(i - 1)];
    lines.Add(IntToStr(i) + ", " + WriteReal(g.MinD()) + ", " + WriteReal(g.MaxD()) + ", " + WriteReal(g.Square) +
              ", " + WriteReal(g.Density) + ", " + WriteReal(g.Mass));
  }
  lines.SaveToFile(FileName, TTextEncoding::Ansi);
}

}  // namespace zq::modules::ballast
