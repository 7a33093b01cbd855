// Contact surface data of graphic elements: the binary height grid, the
// preparation of a mesh for height queries, the bounding spheres of a
// parametric surface and the parametric contact surface element.

#include "graphics/ContactSurface.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <unordered_map>
#include <vector>

#include "graphics/MeshClosure.h"
#include "graphics/RegularZGrid.h"
#include "model/elements/Identifiers.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics {

using numerics::TMatrix3;
using numerics::TVector3;

// ---------------------------------------------------------------- the height grid

void TContRegularZSurfaceData::Assign(const TContRegularZSurfaceData& S) {
  fXStep = S.fXStep, fYStep = S.fYStep, fXMin = S.fXMin, fXMax = S.fXMax;
  fYMin = S.fYMin, fYMax = S.fYMax, fDeltaX = S.fDeltaX, fDeltaY = S.fDeltaY;
  if (S.RowCount() > 0) {
    const size_t cols = S.fRegularZ[0].size();
    fRegularZ.assign(S.fRegularZ.size(), numerics::TSingleArray(cols, 0.0f));
    for (size_t i = 0; i < S.fRegularZ.size(); ++i)
      for (size_t j = 0; j < cols && j < S.fRegularZ[i].size(); ++j) fRegularZ[i][j] = S.fRegularZ[i][j];
  }
  fCalculated = S.fCalculated;
}

namespace {

// Little-endian values whatever the host's order.
template <typename T>
void PutLE(std::string& Out, T v) {
  unsigned char b[sizeof(T)];
  std::memcpy(b, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
  Out.append(reinterpret_cast<const char*>(b), sizeof(T));
}

template <typename T>
T GetLE(TStream& S) {
  unsigned char b[sizeof(T)];
  if (S.Read(b, sizeof(T)) != int64_t(sizeof(T))) throw EReadError("The height grid record is cut short.");
  if constexpr (std::endian::native == std::endian::big) std::reverse(b, b + sizeof(T));
  T v;
  std::memcpy(&v, b, sizeof(T));
  return v;
}

}  // namespace

void TContRegularZSurfaceData::SaveRegularZToFile(TStream& Stream) const {
  std::string out;
  for (double d : {fXStep, fYStep, fXMin, fXMax, fYMin, fYMax, fDeltaX, fDeltaY}) PutLE(out, d);
  const int32_t R = RowCount();
  PutLE(out, R);
  if (R > 0) {
    const int32_t C = int32_t(fRegularZ[0].size());
    PutLE(out, C);
    for (const auto& row : fRegularZ)
      for (int32_t j = 0; j < C; ++j) PutLE(out, j < int32_t(row.size()) ? row[size_t(j)] : 0.0f);
  }
  Stream.WriteBuffer(out.data(), int64_t(out.size()));
}

void TContRegularZSurfaceData::LoadRegularZFromFile(TStream& Stream) {
  double d[8];
  for (double& v : d) v = GetLE<double>(Stream);
  const int32_t R = GetLE<int32_t>(Stream);
  numerics::TArrayOfSingleArray grid;
  if (R > 0) {
    const int32_t C = GetLE<int32_t>(Stream);
    // A count that the rest of the stream cannot hold is a damaged record.
    const int64_t left = Stream.Size() - Stream.Position();
    if (C < 0 || int64_t(R) * int64_t(C) * 4 > left) throw EReadError("The height grid record is damaged.");
    grid.assign(size_t(R), numerics::TSingleArray(size_t(C), 0.0f));
    for (auto& row : grid)
      for (float& z : row) z = GetLE<float>(Stream);
  } else if (R < 0) {
    throw EReadError("The height grid record is damaged.");
  }
  fXStep = d[0], fYStep = d[1], fXMin = d[2], fXMax = d[3];
  fYMin = d[4], fYMax = d[5], fDeltaX = d[6], fDeltaY = d[7];
  fRegularZ = std::move(grid);
  fCalculated = true;
}

// ---------------------------------------------------------------- height queries

namespace {

// Whether every vertex of the mesh lies in the plane of every face (within
// the 1e-4 the convexity test uses to find a vertex off a face's plane): a
// flat mesh, which that test accepts only because no face has a side.
bool AllVerticesInFacePlanes(const TGraphicElement& E) {
  const DsplRec& m = *E.datelem;
  for (int f = 1; f <= m.FaceCount(); ++f) {
    const TVector3 N = E.GetNormalToFace(f);
    if (!(N.abs() > 1e-10)) continue;
    const DpolyRec& F = m.apoly[size_t(f - 1)];
    const TVector3* O = F.d_apntp.empty() || F.d_npntp < 1 ? nullptr : m.EntryVertex(F.d_apntp[0]);
    if (!O) continue;
    for (int i = 0; i < m.VertexCount(); ++i)
      if (std::fabs(N * (m.apnt[size_t(i)] - *O)) > 1e-4) return false;
  }
  return true;
}

// The faces that share an edge with a face, as the neighbour test finds
// them: two edges coincide when their end points lie within 1e-6 of each
// other (in either order). For every non-degenerate face, the other
// non-degenerate faces it meets, in face order, each with the first of the
// face's own edges (in its vertex order) that meets the other face.
struct TFaceNeighbour {
  int Face;  // 1-based
  TVector3 V1, V2;
};

std::vector<std::vector<TFaceNeighbour>> FaceNeighbours(const DsplRec& m) {
  const int nf = m.FaceCount();
  std::vector<std::vector<TFaceNeighbour>> result(static_cast<size_t>(nf));
  struct TEdge {
    int Face;  // 1-based
    TVector3 A, B;
  };
  std::vector<TEdge> edges;
  std::vector<size_t> first(size_t(nf) + 1, 0);  // the edges of face f are first[f - 1] .. first[f] - 1
  double extent = 0;
  for (int f = 1; f <= nf; ++f) {
    first[size_t(f - 1)] = edges.size();
    const DpolyRec& F = m.apoly[size_t(f - 1)];
    if (F.degenerate) continue;
    std::vector<TVector3> V;
    const int n = std::clamp(F.d_npntp, 0, int(F.d_apntp.size()));
    for (int k = 0; k < n; ++k)
      if (const TVector3* v = m.EntryVertex(F.d_apntp[size_t(k)])) V.push_back(*v);
    for (size_t j = 0; j < V.size(); ++j) {
      edges.push_back({f, V[j], V[(j + 1) % V.size()]});
      for (int c = 1; c <= 3; ++c)
        if (std::isfinite(V[j][c])) extent = std::max(extent, std::fabs(V[j][c]));
    }
  }
  first[size_t(nf)] = edges.size();
  auto finite = [](const TVector3& v) { return std::isfinite(v[1]) && std::isfinite(v[2]) && std::isfinite(v[3]); };
  // End points within 1e-6 of each other fall in the same or adjacent cells
  // (cells twice as wide, so that rounding in the division cannot put them
  // two cells apart).
  const double h = std::max(2e-6, extent * 1e-12);
  using TKey = std::array<int64_t, 3>;
  auto cell = [h](const TVector3& v) {
    return TKey{int64_t(std::floor(v[1] / h)), int64_t(std::floor(v[2] / h)), int64_t(std::floor(v[3] / h))};
  };
  struct THash {
    size_t operator()(const TKey& k) const {
      uint64_t x = uint64_t(k[0]) * 0x9E3779B97F4A7C15ull;
      x ^= uint64_t(k[1]) + 0x7F4A7C159E3779B9ull + (x << 6) + (x >> 2);
      x ^= uint64_t(k[2]) + 0x94D049BB133111EBull + (x << 6) + (x >> 2);
      return size_t(x);
    }
  };
  // Every edge under the cells of both its end points.
  std::unordered_map<TKey, std::vector<int>, THash> at;
  at.reserve(edges.size() * 2);
  for (size_t e = 0; e < edges.size(); ++e) {
    const TEdge& E = edges[e];
    if (!finite(E.A) || !finite(E.B)) continue;  // such an edge meets nothing
    const TKey a = cell(E.A), b = cell(E.B);
    at[a].push_back(int(e));
    if (b != a) at[b].push_back(int(e));
  }
  auto coincide = [](const TEdge& a, const TEdge& b) {
    return ((a.A - b.A).abs() < 1e-6 && (a.B - b.B).abs() < 1e-6) ||
           ((a.A - b.B).abs() < 1e-6 && (a.B - b.A).abs() < 1e-6);
  };
  std::vector<int> seenBy(size_t(nf) + 1, 0);
  for (int f = 1; f <= nf; ++f) {
    std::vector<TFaceNeighbour>& out = result[size_t(f - 1)];
    for (size_t e = first[size_t(f - 1)]; e < first[size_t(f)]; ++e) {
      const TEdge& E = edges[e];
      if (!finite(E.A) || !finite(E.B)) continue;
      const TKey a = cell(E.A);
      for (int64_t dx = -1; dx <= 1; ++dx)
        for (int64_t dy = -1; dy <= 1; ++dy)
          for (int64_t dz = -1; dz <= 1; ++dz) {
            const auto it = at.find(TKey{a[0] + dx, a[1] + dy, a[2] + dz});
            if (it == at.end()) continue;
            for (int o : it->second) {
              const TEdge& G = edges[size_t(o)];
              if (G.Face == f || seenBy[size_t(G.Face)] == f || !coincide(E, G)) continue;
              seenBy[size_t(G.Face)] = f;
              out.push_back({G.Face, E.A, E.B});
            }
          }
    }
    std::sort(out.begin(), out.end(), [](const TFaceNeighbour& x, const TFaceNeighbour& y) { return x.Face < y.Face; });
  }
  return result;
}

// The orientation spread of SetNormalAsFace over the faces' neighbour
// lists: the same passes in the same order (faces reached during a pass
// with a higher number are taken in that pass), so the same faces are
// turned the same way and tagged alike, without testing every pair of faces
// in every pass. Pending counts the non-degenerate faces still tagged 0.
void SpreadOrientation(DsplRec& m, const std::vector<std::vector<TFaceNeighbour>>& Near, int aFaceIndex,
                       int& Pending, bool& AllFilled) {
  AllFilled = false;
  const int nf = m.FaceCount();
  if (aFaceIndex < 1 || aFaceIndex > nf) return;
  DpolyRec& S = m.apoly[size_t(aFaceIndex - 1)];
  if (S.tag == 0 && !S.degenerate) --Pending;
  S.tag = 1;
  // The non-degenerate faces tagged 1, in face order. A spread ends with
  // none left (its last pass reached nothing) or with every face tagged, so
  // the seed is the only one at the start.
  std::set<int> active;
  if (!S.degenerate) active.insert(aFaceIndex);
  int reached = 1, before = 0;
  while (!AllFilled && reached > before && reached <= nf) {
    before = reached;
    for (auto it = active.begin(); it != active.end();) {
      const int k = *it;
      DpolyRec& K = m.apoly[size_t(k - 1)];
      bool grew = false;
      for (const TFaceNeighbour& n : Near[size_t(k - 1)]) {
        DpolyRec& G = m.apoly[size_t(n.Face - 1)];
        if (G.tag != 0) continue;
        G.tag = 1;
        --Pending;
        active.insert(n.Face);
        ++reached;
        grew = true;
        TVector3 u = n.V2 - n.V1;
        const double l = u.abs();
        if (l > 0) u = u / l;
        TVector3 wK = K.geocentr - n.V1, wG = G.geocentr - n.V1;
        wK = wK - u * (wK * u);
        wG = wG - u * (wG * u);
        const TVector3 cK = wK ^ K.normvect, cG = wG ^ G.normvect;
        G.neg_norm = ((cK * cG) > 0) != K.neg_norm;
      }
      if (!grew) {
        K.tag = 2;
        it = active.erase(it);
      } else {
        ++it;
      }
    }
    AllFilled = Pending == 0;
  }
}

}  // namespace

void TGraphicElement::InitNRZSData() {
  if (!datelem || datelem->FaceCount() == 0) return;
  InitDegenerateFaces();
  if (!HasNonDegenerateFaces()) return;
  InitXYMinMax();
  DsplRec& m = *datelem;
  const int nf = m.FaceCount();
  const TVector3 c = GetGECenter();
  auto firstVertex = [&](const DpolyRec& F) -> const TVector3* {
    return F.d_apntp.empty() ? nullptr : m.EntryVertex(F.d_apntp[0]);
  };
  // A flat mesh has no inside: its faces lie level with the box centre, so
  // the side of the centre cannot orient them. It is oriented like an open
  // surface, from its top face, as a mesh of fewer faces is. So is an open
  // convex mesh (a groove, a cup): its box centre lies above its inner
  // faces, whose outward side faces up.
  if (IsConvex() && !AllVerticesInFacePlanes(*this) && EdgesPairUp(*this)) {
    for (DpolyRec& F : m.apoly)
      if (!F.degenerate)
        if (const TVector3* v = firstVertex(F)) F.neg_norm = (*v - c) * F.normvect <= 0;
  } else {
    for (DpolyRec& F : m.apoly) F.tag = 0;
    const std::vector<std::vector<TFaceNeighbour>> near = FaceNeighbours(m);
    int pending = GetNonDegenerateFaceCount();
    bool all = false;
    // Faces by falling |normal z|, the earlier first on equal values (a face
    // whose normal is not a number is never picked).
    std::vector<int> order;
    for (int f = 1; f <= nf; ++f)
      if (!m.apoly[size_t(f - 1)].degenerate && !std::isnan(m.apoly[size_t(f - 1)].normvect[3])) order.push_back(f);
    std::stable_sort(order.begin(), order.end(), [&m](int a, int b) {
      return std::fabs(m.apoly[size_t(a - 1)].normvect[3]) > std::fabs(m.apoly[size_t(b - 1)].normvect[3]);
    });
    size_t next = 0;
    while (!all) {
      // Tags only grow, so the picks walk the order once.
      while (next < order.size() && m.apoly[size_t(order[next] - 1)].tag != 0) ++next;
      if (next == order.size()) break;
      const int pick = order[next];
      const DpolyRec& P = m.apoly[size_t(pick - 1)];
      const double px = P.geocentr[1], py = P.geocentr[2];
      const TVector3 a = P.geocentr - TVector3(0, 0, 1e9), b = P.geocentr + TVector3(0, 0, 1e9);
      int top = pick;
      double hz = P.geocentr[3];
      for (int f = 1; f <= nf; ++f) {
        const DpolyRec& F = m.apoly[size_t(f - 1)];
        if (f == pick || F.degenerate || F.tag != 0) continue;
        // A vertical line crosses a face only over the face's XY box. The
        // crossing is computed along a line 2e9 long, so its point may stray
        // by a few 1e-7 beside the face; the margin keeps every crossing the
        // exact test could find.
        const double tol = 1e-5 + 1e-8 * (std::fabs(px) + std::fabs(py) + (F.x_max - F.x_min) + (F.y_max - F.y_min));
        if (px < F.x_min - tol || px > F.x_max + tol || py < F.y_min - tol || py > F.y_max + tol) continue;
        TVector3 x;
        if (FaceIntersectedWithLine(a, b, f, x) && x[3] > hz) {
          hz = x[3];
          top = f;
        }
      }
      DpolyRec& T = m.apoly[size_t(top - 1)];
      T.neg_norm = T.normvect[3] < 0;
      SpreadOrientation(m, near, top, pending, all);
      // A face that reached nothing new is done; so are faces left alone.
      if (!all && T.tag == 0) T.tag = 2;
    }
  }
  for (DpolyRec& F : m.apoly) {
    if (F.degenerate) continue;
    const int n = std::min(F.d_npntp, int(F.d_apntp.size()));
    if (n < 3) continue;
    const TVector3* P1 = m.EntryVertex(F.d_apntp[0]);
    const TVector3* P2 = m.EntryVertex(F.d_apntp[1]);
    if (!P1 || !P2) continue;
    const TVector3 v = *P2 - *P1;
    TVector3 cr{};
    for (int i = 2; i < n; ++i) {
      const TVector3* Pi = m.EntryVertex(F.d_apntp[size_t(i)]);
      if (!Pi) continue;
      cr = v ^ (*Pi - *P1);
      if (cr.abs() > 1e-6) break;
    }
    F.cntrclockwise = (1 - 2 * int(F.neg_norm)) * (cr * F.normvect) > 0;
  }
}

void TGraphicElement::CalculateRegularZSurfaceData() {
  TContRegularZSurfaceData& D = ContRegularZSurfaceData;
  BuildRegularZGrid(*this, ObjectScale(), D.fXStep, D.fYStep, D.fXMin, D.fXMax, D.fYMin, D.fYMax, D.fDeltaX,
                    D.fDeltaY, D.fRegularZ);
  D.fCalculated = true;
}

// ---------------------------------------------------------------- parametric surfaces

namespace {

void CompileCoordinates(TGraphicElement& E) {
  E.CoorEvaluatorList = std::make_unique<expr::TEvaluatorList>();
  auto* r = std::get_if<IParRec>(&E.inpelem);
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  expr::GlobalParser->Clear();
  try {
    model::TZQCustomObject* owner = E.GetElOwner();
    if (owner && owner->IdentifierList) {
      expr::GlobalParser->OnGetIdentifierReference = owner->IdentifierList->ValueReferenceHandler();
      expr::GlobalParser->OnGetVariableReference = owner->VariableReferenceHandler();
    }
    expr::GlobalParser->AddVariable("p1", &E.LocalP1);
    expr::GlobalParser->AddVariable("p2", &E.LocalP2);
    for (int i = 0; i < 3; ++i) {
      try {
        E.CoorEvaluatorList->AddFormula(r ? zq::LowerCase(r->r[size_t(i)]) : "0");
      } catch (...) {
        // A formula that does not compile evaluates to 0.
      }
    }
  } catch (...) {
  }
  expr::GlobalParser->Clear();
}

}  // namespace

TVector3 TGraphicElement::CoordinatesByParameters(double p1, double p2) {
  if (!CoorEvaluatorList) CompileCoordinates(*this);
  LocalP1 = p1;
  LocalP2 = p2;
  model::ArgumentP1 = p1, model::ArgumentP2 = p2;
  return TVector3(CoorEvaluatorList->GetEvaluate(0), CoorEvaluatorList->GetEvaluate(1),
                  CoorEvaluatorList->GetEvaluate(2));
}

void TGraphicElement::ParLimits(double& p1min, double& p1max, double& p2min, double& p2max) const {
  p1min = p1max = p2min = p2max = 0;
  if (fGrElementType != TGrElementKind::PARAMETRICAL) return;
  if (auto* r = std::get_if<IParRec>(&inpelem)) p1min = r->p1min, p1max = r->p1max, p2min = r->p2min, p2max = r->p2max;
}

void TGraphicElement::GetSphereArray(std::vector<TPSphere>& Spheres, int n1, int n2, bool ReverseNormal) {
  if (fGrElementType != TGrElementKind::PARAMETRICAL) return;
  auto* r = std::get_if<IParRec>(&inpelem);
  if (!r) return;
  // A grid needs two nodes each way: fewer give no cells at all.
  if (n1 < 2 || n2 < 2) {
    Spheres.clear();
    return;
  }
  const TVector3 P0 = GetFullPosition();
  const TMatrix3 A = GetFullOrientation();
  const size_t N1 = size_t(n1), N2 = size_t(n2);
  std::vector<TVector3> pts(N1 * N2);
  std::vector<double> q1(N1 * N2), q2(N1 * N2);
  const double dp1 = (r->p1max - r->p1min) / (n1 - 1), dp2 = (r->p2max - r->p2min) / (n2 - 1);
  for (size_t i = 0; i < N1; ++i)
    for (size_t k = 0; k < N2; ++k) {
      const double p1 = r->p1min + double(i) * dp1, p2 = r->p2min + double(k) * dp2;
      pts[i * N2 + k] = P0 + A * CoordinatesByParameters(p1, p2);
      q1[i * N2 + k] = p1;
      q2[i * N2 + k] = p2;
    }
  Spheres.assign((N1 - 1) * (N2 - 1), TPSphere{});
  for (size_t j = 0; j + 1 < N1; ++j)
    for (size_t k = 0; k + 1 < N2; ++k) {
      const size_t a = j * N2 + k, b = a + 1, c = (j + 1) * N2 + k + 1, d = (j + 1) * N2 + k;
      TPSphere& s = Spheres[j * (N2 - 1) + k];
      s.Center = (pts[a] + pts[b] + pts[c] + pts[d]) * 0.25;
      s.Radius = 0;
      for (size_t x : {a, b, c, d}) s.Radius = std::max(s.Radius, (pts[x] - s.Center).abs());
      TVector3 n = (pts[a] - s.Center) ^ (pts[b] - s.Center);
      if (ReverseNormal) n = n * -1.0;
      const double l = n.abs();
      s.Normal = l > 0 ? n / l : n;
      s.p1 = (q1[a] + q1[b] + q1[c] + q1[d]) / 4;
      s.p2 = (q2[a] + q2[b] + q2[c] + q2[d]) / 4;
    }
}

// ---------------------------------------------------------------- the parametric contact surface

TSingleParSf::TSingleParSf(TObject* Owner) : model::TBasicElement(Owner) {
  lGE = std::make_unique<TGraphicElement>(nullptr);
  lGE->SetElOwner(GetElOwner());
  lGE->SetGrElementType(TGrElementKind::PARAMETRICAL);
  ClassList = std::make_unique<base::TClassList>();
  ClassList->Add("ge", TGraphicElement::StaticClass());
  // The surface list of a contact copies surfaces (ElAssign copies all).
  CanCopy = true;
}

TSingleParSf::~TSingleParSf() = default;

void TSingleParSf::ElAssign(model::TBasicElement* Source, bool KeepHandle) {
  model::TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TSingleParSf*>(Source);
  if (!src) return;
  lGE->ElAssign(src->lGE.get(), KeepHandle);
  ReverseNormal = src->ReverseNormal;
  SlidingP1 = src->SlidingP1;
  SetReferenceGE(src->ReferenceGE());
  fGEIndex = src->GEIndex();
}

TGraphicElement* TSingleParSf::rGE() const { return Owner ? Owner->GetGEByIndex(SFIndex, fGEIndex) : nullptr; }

TGraphicElement* TSingleParSf::GE() const {
  if (fReferenceGE && fGEIndex >= 0)
    if (TGraphicElement* r = rGE()) return r;
  return lGE.get();
}

int TSingleParSf::GEIndex() {
  if (!Owner || !Owner->GetCanRef(SFIndex)) fGEIndex = -1;
  else if (!Owner->GetGEByIndex(SFIndex, fGEIndex)) fGEIndex = 0;
  return fGEIndex;
}

bool TSingleParSf::ReferenceGE() {
  if (GEIndex() < 0) fReferenceGE = false;
  return fReferenceGE;
}

void TSingleParSf::SetReferenceGE(bool Value) {
  fReferenceGE = Value;
  if (!Value) fGEIndex = -1;
  else if (GEIndex() == -1) fGEIndex = 0;
}

int TSingleParSf::n1() const { return std::get<IParRec>(lGE->inpelem).np1; }
int TSingleParSf::n2() const { return std::get<IParRec>(lGE->inpelem).np2; }
void TSingleParSf::Setn1(int Value) { std::get<IParRec>(lGE->inpelem).np1 = Value; }
void TSingleParSf::Setn2(int Value) { std::get<IParRec>(lGE->inpelem).np2 = Value; }

namespace {

// The parametric contact data of a surface's element as the surface's owner:
// the model's data answers with model elements, which are the graphic
// elements of the body's picture. The data is looked up on every call, so a
// data object replaced by a kind change is never used.
class TParametricDataOwner final : public TParSurfaceOwner {
 public:
  explicit TParametricDataOwner(const TSingleParSf& Surface) : fSurface(Surface) {}
  bool GetCanRef(int SFIndex) const override {
    const model::TContParametric* data = Data();
    return data && data->GetCanRef(SFIndex);
  }
  TGraphicElement* GetGEByIndex(int SFIndex, int GEIndex) const override {
    const model::TContParametric* data = Data();
    return data ? dynamic_cast<TGraphicElement*>(data->GetGEByIndex(SFIndex, GEIndex)) : nullptr;
  }

 private:
  const model::TContParametric* Data() const {
    model::TContFrc* element = fSurface.Parent();
    return element ? dynamic_cast<const model::TContParametric*>(element->CFrcData()) : nullptr;
  }
  const TSingleParSf& fSurface;
};

}  // namespace

void TSingleParSf::SetParent(model::TContFrc* Value) {
  fParent = Value;
  Owner = nullptr;
  if (!Value || !dynamic_cast<model::TContParametric*>(Value->CFrcData())) return;
  if (!fDataOwner) fDataOwner = std::make_unique<TParametricDataOwner>(*this);
  Owner = fDataOwner.get();
}

void InstallContactSurfaceRecords() {
  model::ContactSurfaceRecordClass = TSingleParSf::StaticClass();
  model::SetContactSurfaceParent = [](model::TBasicElement* Surface, model::TContFrc* Element) {
    if (auto* s = dynamic_cast<TSingleParSf*>(Surface)) s->SetParent(Element);
  };
}

void TSingleParSf::GetSphereArray() {
  if (TGraphicElement* g = GE()) g->GetSphereArray(PSphereArray, n1(), n2(), ReverseNormal);
}

base::TReadWriteElement* TSingleParSf::UpperClassCase(const base::TReadWriteElementClass* ClassRef) {
  // A nested element record is read into the surface's own element.
  if (ClassRef == TGraphicElement::StaticClass()) return lGE.get();
  return nullptr;
}

void TSingleParSf::AddClassVariable(base::TReadWriteElement*& Element) {
  if (Element != lGE.get()) Element = nullptr;
}

bool TSingleParSf::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  const std::string v = zq::LowerCase(zq::Trim(Value));
  if (Key == "reverse_normal") ReverseNormal = v == "true";
  else if (Key == "ref_ge") SetReferenceGE(v == "true");
  else if (Key == "sliding") SlidingP1 = v == "p1";
  else if (Key == "ref_index") fGEIndex = zq::StrToIntDef(zq::Trim(Value), -1);
  else return false;
  return true;
}

void TSingleParSf::Save(TStringList& Lines) {
  Lines.Add(std::string("  reverse_normal = ") + (ReverseNormal ? "true;" : "false;"));
  Lines.Add(std::string("  sliding = ") + (SlidingP1 ? "p1;" : "p2;"));
  if (ReferenceGE()) {
    Lines.Add("  ref_ge = true;");
    Lines.Add("  ref_index = " + zq::IntToStr(GEIndex()) + ";");
  } else {
    Lines.Add("  ref_ge = false;");
    lGE->Save(Lines);
    Lines.Add("  with localend;");
  }
}

}  // namespace zq::graphics
