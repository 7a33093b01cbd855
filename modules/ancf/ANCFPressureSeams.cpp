/*
 * Closes the gaps between neighbouring elements' edge curves with strips, puts the pressure on
 * them and measures their volume. The body makes its seam set on demand, pairing edges and
 * tabulating edge points per template. In a force pass both edge curves are evaluated, the strip
 * forces are gathered in one buffer per element, and each buffer goes once to AddSurfaceForces,
 * which turns it into nodal forces added onto those already held. The volume is integrated over
 * the same strips at the same Gauss points, so that it matches the forces.
 */
#include "modules/ancf/ANCFPressureSeams.h"

#include <algorithm>

#include "modules/ancf/ANCFElement.h"
#include "modules/ancf/ANCFNode.h"
#include "modules/ancf/ANCFSimBody.h"
#include "sim/core/MainObject.h"

namespace zq::modules::ancf {

using numerics::TVector3;

namespace {

constexpr int EdgeGaussPoints = 5;
// Gauss-Legendre points moved from -1..1 to 0..1: 0.5 plus or minus half the usual abscissa.
const double EdgeGaussS[EdgeGaussPoints] = {0.5 - 0.4530899229693320, 0.5 - 0.2692346550528416, 0.5,
                                            0.5 + 0.2692346550528416, 0.5 + 0.4530899229693320};
// Halved for the unit interval, so they sum to 1; the edge's length enters through the tangents,
// which are derivatives by s.
const double EdgeGaussW[EdgeGaussPoints] = {0.1184634425280945, 0.2393143352496832, 0.2844444444444444,
                                            0.2393143352496832, 0.1184634425280945};

// An element whose pressure acts on its own surface (SurfacePressure).
TRectangleANCFElement* PressurisedRectangle(TCustomANCFElement* e) {
  auto* r = dynamic_cast<TRectangleANCFElement*>(e);
  // The loops over an element's coordinates here run to a fixed 24, four nodes of six, so an
  // element with another count must not pass.
  if (!r || !r->RectangleTemplate || r->RectangleTemplate->SurfacePoints.empty() || r->QSize != 24 ||
      !r->ETemplate()->cbStyle)
    return nullptr;
  return r;
}

// Serves both as a lookup and as a membership test: -1 means the node is not one of the element's.
int CornerOf(const TCustomANCFElement& e, const TANCFNode* n) {
  for (int i = 0; i < e.NNodes(); ++i)
    if (e.ENodes[size_t(i)] == n) return i;
  return -1;
}

// The element's surface point (global) and its tangent along the edge at
// the relative coordinates of this pass.
void EdgePoint(const TRectangleANCFElement& e, const TANCFRectangleTemplate::TSurfacePoint& S, TVector3& r,
               TVector3& t) {
  TVector3 x = S.X, xs = S.Xa;
  for (int c = 0; c < 24; ++c) {
    // Q is by node and 1-based within it: c = 13 is coordinate 2 of the node at index 2.
    const double q = e.Q[size_t(c / 6)][c % 6 + 1];
    if (q == 0) continue;
    x += S.D[size_t(c)] * q;
    xs += S.Da[size_t(c)] * q;
  }
  // The point takes the frame's origin and rotation, the tangent as a difference of points only
  // the rotation.
  r = e.Rf + e.A0f * x;
  t = e.A0f * xs;
}

}  // namespace

TPressureSeams::TPressureSeams(const TCustomANCFBody& Body) {
  fElementCount = Body.Elements.size();
  fFirstElement = Body.Elements.empty() ? nullptr : Body.Elements.front().get();
  fNodes = Body.Nodes.data();
  // The index must be complete before the pairing below, which looks up neighbours that come later
  // in the list.
  for (size_t i = 0; i < Body.Elements.size(); ++i) fIndex[Body.Elements[i].get()] = i;
  for (size_t i = 0; i < Body.Elements.size(); ++i) {
    TRectangleANCFElement* a = PressurisedRectangle(Body.Elements[i].get());
    if (!a) continue;
    for (int k = 0; k < 4; ++k) {
      const TANCFNode* n0 = a->ENodes[size_t(k)];
      const TANCFNode* n1 = a->ENodes[size_t((k + 1) % 4)];
      if (!n0 || !n1) continue;
      // The other element on the edge, counted from the one first in the
      // body's list.
      TCustomANCFElement* other = nullptr;
      if (n0->Elements)
        for (TCustomANCFElement* e : *n0->Elements)
          if (e != a && CornerOf(*e, n1) >= 0) other = e;
      TSeam s;
      s.A.E = a;
      s.A.Index = i;
      s.A.Points = EdgePoints(*a->RectangleTemplate, k, (k + 1) % 4);
      if (other) {
        TRectangleANCFElement* b = PressurisedRectangle(other);
        const auto at = fIndex.find(other);
        // A neighbour earlier in the list has already made this seam when its own turn came;
        // making it again would count the pressure twice. An edge shared with an element that
        // fails PressurisedRectangle gets no seam.
        if (!b || at == fIndex.end() || at->second < i) continue;
        s.B.E = b;
        s.B.Index = at->second;
        s.B.Points = EdgePoints(*b->RectangleTemplate, CornerOf(*b, n0), CornerOf(*b, n1));
      } else if (n0->RigidBody && n0->RigidBody == n1->RigidBody) {
        s.N0 = n0;
        s.N1 = n1;
      } else {
        continue;
      }
      fSeams.push_back(s);
    }
  }
  fShares.resize(fElementCount);
  fSeamsOf.resize(fElementCount);
  // Since k ascends, each list in fSeamsOf comes out sorted. A chord side has no element and is
  // left out.
  for (size_t k = 0; k < fSeams.size(); ++k)
    for (const TSide* d : {&fSeams[k].A, &fSeams[k].B})
      if (d->E) {
        fShares[d->Index].E = d->E;
        fSeamsOf[d->Index].push_back(k);
      }
}

// Compares the element count and two addresses taken at construction; the stored pointers are only
// compared here, not followed.
bool TPressureSeams::MadeFor(const TCustomANCFBody& Body) const {
  return fElementCount == Body.Elements.size() &&
         fFirstElement == (Body.Elements.empty() ? nullptr : Body.Elements.front().get()) &&
         fNodes == Body.Nodes.data();
}

const TPressureSeams::TEdgePoints* TPressureSeams::EdgePoints(const TANCFRectangleTemplate& T, int From, int To) {
  // Keyed by direction too, since s runs from From to To. Seams keep pointers to these entries,
  // which a std::map leaves in place as it grows.
  TEdgePoints& P = fEdgePoints[{&T, From, To}];
  if (!P.empty()) return &P;
  // The corners in the rectangle's coordinates, in node order.
  const double cx[4] = {-T.A / 2, -T.A / 2, T.A / 2, T.A / 2}, cy[4] = {-T.B / 2, T.B / 2, T.B / 2, -T.B / 2};
  const double dx = cx[To] - cx[From], dy = cy[To] - cy[From];
  for (int g = 0; g < EdgeGaussPoints; ++g) {
    const double s = EdgeGaussS[g];
    TANCFRectangleTemplate::TSurfacePoint S = T.SurfacePointAt(cx[From] + s * dx, cy[From] + s * dy);
    S.W = EdgeGaussW[g];
    // Chain rule along the edge, d/ds = dx d/da + dy d/db. From corner 0 to 1, dx = 0 and dy = B,
    // so the tangent is B times Xb.
    S.Xa = S.Xa * dx + S.Xb * dy;
    for (int c = 0; c < 24; ++c) S.Da[size_t(c)] = S.Da[size_t(c)] * dx + S.Db[size_t(c)] * dy;
    P.push_back(S);
  }
  return &P;
}

void TPressureSeams::Curves(const TSeam& S, TVector3* ra, TVector3* ta, TVector3* rb, TVector3* tb) const {
  for (int g = 0; g < EdgeGaussPoints; ++g) {
    EdgePoint(*S.A.E, (*S.A.Points)[size_t(g)], ra[g], ta[g]);
    if (S.B.E) {
      EdgePoint(*S.B.E, (*S.B.Points)[size_t(g)], rb[g], tb[g]);
    } else {
      // The chord runs from N0 to N1 as side A's curve does, so equal s faces equal s; its tangent
      // is constant.
      tb[g] = S.N1->Position - S.N0->Position;
      rb[g] = S.N0->Position + tb[g] * EdgeGaussS[g];
    }
  }
}

bool TPressureSeams::Enabled(const TSeam& S) { return S.A.E->Enabled() && (!S.B.E || S.B.E->Enabled()); }

void TPressureSeams::AddSeamShares(const TSeam& S, double P, bool ToA, bool ToB) {
  TVector3 ra[EdgeGaussPoints], ta[EdgeGaussPoints], rb[EdgeGaussPoints], tb[EdgeGaussPoints];
  Curves(S, ra, ta, rb, tb);
  for (int g = 0; g < EdgeGaussPoints; ++g) {
    // The strip's normal ((1 - l) ta + l tb) x (rb - ra) per unit s and
    // l; each side works through its curve's share, (1 - l) and l.
    const TVector3 gap = rb[g] - ra[g];
    // The weight covers s only; the integral over l is done exactly by the factors below.
    const double w = -P * EdgeGaussW[g];
    for (const bool a : {true, false}) {
      if (!(a ? ToA : ToB)) continue;
      // A chord side must not get here: it has no element, and its Index of 0 would charge the
      // body's first element. AddForces passes ToB false for it.
      const TSide& d = a ? S.A : S.B;
      TShare& s = fShares[d.Index];
      // Empty points mark an element not yet met in this pass, which is why AddForces empties the
      // buffers at its end.
      if (s.Points.empty()) fFilled.push_back(d.Index);
      s.Points.push_back(&(*d.Points)[size_t(g)]);
      // Integrals over l in 0..1: (1 - l)^2 and l^2 give 1/3, l(1 - l) gives 1/6. Both sides
      // together take (ta + tb)/2, the whole strip.
      const double ca = a ? 1.0 / 3 : 1.0 / 6, cb = a ? 1.0 / 6 : 1.0 / 3;
      s.Forces.push_back((ta[g] * ca + tb[g] * cb).x(gap) * w);
    }
  }
}

void TPressureSeams::AddForces(double P, const std::vector<TCustomANCFElement*>* Only) {
  fFilled.clear();
  if (!Only) {
    for (const TSeam& S : fSeams)
      if (Enabled(S)) AddSeamShares(S, P, true, S.B.E != nullptr);
  } else {
    // The seams of the elements in Only, each once, in the seams' order.
    auto wanted = [Only](const TRectangleANCFElement* e) {
      return e && e->Enabled() && std::find(Only->begin(), Only->end(), e) != Only->end();
    };
    fOnlySeams.clear();
    for (const TCustomANCFElement* e : *Only) {
      const auto at = fIndex.find(e);
      if (at == fIndex.end()) continue;
      const std::vector<size_t>& seams = fSeamsOf[at->second];
      fOnlySeams.insert(fOnlySeams.end(), seams.begin(), seams.end());
    }
    // A seam with both its elements in Only was gathered twice and would be applied twice without
    // this.
    std::sort(fOnlySeams.begin(), fOnlySeams.end());
    fOnlySeams.erase(std::unique(fOnlySeams.begin(), fOnlySeams.end()), fOnlySeams.end());
    for (size_t k : fOnlySeams) {
      const TSeam& S = fSeams[k];
      const bool a = wanted(S.A.E), b = wanted(S.B.E);
      // Both elements must be enabled even when only one side's share is wanted, as in the whole
      // pass.
      if (Enabled(S) && (a || b)) AddSeamShares(S, P, a, b);
    }
  }
  // Each element's share of its seams, added at once.
  for (size_t i : fFilled) {
    TShare& s = fShares[i];
    s.E->AddSurfaceForces(s.Points.data(), s.Forces.data(), int(s.Points.size()));
    s.Points.clear();
    s.Forces.clear();
  }
}

// The result is signed and, the strips being no closed surface by themselves, depends on C; it has
// to be summed with surface volumes taken from the same C.
double TPressureSeams::Volume(const TVector3& C) const {
  double v = 0;
  TVector3 ra[EdgeGaussPoints], ta[EdgeGaussPoints], rb[EdgeGaussPoints], tb[EdgeGaussPoints];
  for (const TSeam& S : fSeams) {
    if (!Enabled(S)) continue;
    Curves(S, ra, ta, rb, tb);
    // (r - C) . n over the strip: r - C = ra - C + l gap, whose gap part
    // is normal to n; n linear in l.
    for (int g = 0; g < EdgeGaussPoints; ++g)
      v += EdgeGaussW[g] * (ra[g] - C).mul(((ta[g] + tb[g]) * 0.5).x(rb[g] - ra[g])) / 3;
  }
  return v;
}

// ---------------------------------------------------------------------------
// The element's and the body's side
// ---------------------------------------------------------------------------

void TRectangleANCFElement::AddSurfaceForces(const TANCFRectangleTemplate::TSurfacePoint* const* Points,
                                             const TVector3* L, int Count) {
  if (!fEnabled || Count <= 0 || QSize != 24 || !fETemplate) return;
  const TANCFElementTemplate& T = *fETemplate;
  const int n = QSize;
  double q[24], G[24] = {};
  for (int c = 0; c < 24; ++c) q[c] = Q[size_t(c / 6)][c % 6 + 1];
  TVector3 F(0.0), M(0.0);
  for (int k = 0; k < Count; ++k) {
    const TANCFRectangleTemplate::TSurfacePoint& S = *Points[k];
    TVector3 r = S.X;
    for (int c = 0; c < 24; ++c)
      if (q[c] != 0) r += S.D[size_t(c)] * q[c];
    // The global force is turned into the element's frame, where r and the forms D are expressed.
    const TVector3 l = A0f.T_mul(L[k]);
    F += l;
    M += r.x(l);
    // Virtual work: the generalised force of coordinate c is the force times the point's
    // displacement per unit of that coordinate.
    for (int c = 0; c < 24; ++c) G[c] += l.mul(S.D[size_t(c)]);
  }
  std::fill(hRight.begin(), hRight.end(), 0.0);
  for (int a = 1; a <= 3; ++a) {
    hRight[size_t(a)] = F._[a];
    hRight[size_t(3 + a)] = M._[a];
  }
  // Entries 1 to 6 hold the resultant force and moment, so only 7 to 24 are projected from G
  // through cbDOT.
  for (int j = 7; j <= n; ++j) {
    double s = 0;
    for (int c = 1; c <= n; ++c) s += T.cbDOT(j, c) * G[c - 1];
    hRight[size_t(j)] = s;
  }
  TVector6Array Nodal(size_t(fNNodes), TVector6(0.0));
  ConsistentForcesToNodes(Nodal, true);
  // In the nodes' axes as ComputeInternalForces leaves its forces.
  const bool moments = sim::IntegrationMethod == 9;
  for (int i = 0; i < fNNodes; ++i) {
    const TANCFNode& nd = *ENodes[size_t(i)];
    TVector6 f = Nodal[size_t(i)];
    // The force of a node on a rigid body is moved along the node's arm, adding arm x force to the
    // moment; both are still in the element's frame here.
    if (nd.RigidBody) f.r += A0f.T_mul(nd.RotatedLocalPosition).x(f.t);
    QNodes[size_t(i)].t += A0f * f.t;
    QNodes[size_t(i)].r += moments ? A0f * f.r : B_f[size_t(i)] * f.r;
  }
  // The moment is about the origin of the element's frame, because r was taken without Rf.
  PressureForce.t += A0f * F;
  PressureForce.r += A0f * M;
}

TPressureSeams& TCustomANCFBody::PressureSeams() const {
  // Made at first use and again once MadeFor finds the mesh changed, so references from earlier
  // calls do not outlive a rebuild.
  if (!fPressureSeams || !fPressureSeams->MadeFor(*this)) fPressureSeams = std::make_unique<TPressureSeams>(*this);
  return *fPressureSeams;
}

void TCustomANCFBody::AddPressureSeamForces(const std::vector<TCustomANCFElement*>* Only) {
  const TCustomANCFParam* prm = SimANCFParameters();
  // Seams carry load only under the floating frame pressure model and at nonzero pressure;
  // PressureSeamVolume has no such condition.
  if (!prm || prm->Pressure() == 0 || PressureModelType() != pmtFloatingFrame || Elements.empty()) return;
  PressureSeams().AddForces(PressureSide * prm->Pressure(), Only);
}

double TCustomANCFBody::PressureSeamVolume(const TVector3& C) const {
  return Elements.empty() ? 0 : PressureSeams().Volume(C);
}

}  // namespace zq::modules::ancf
