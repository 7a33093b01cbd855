/*
 * Finds where two parametric surfaces touch and applies the resulting normal forces. Compute
 * refreshes the candidate pairs from two sphere trees when the bodies have moved enough, updates
 * the surface placements, and then solves for contacts, starting from those of the previous call
 * and going on to the candidates. Newton iterations work on finite-difference derivatives whose
 * stencils are kept per surface in pArr, so evaluation order matters. Accepted contacts fill
 * ContactArray from the front, with fNContacts marking both their number and the scratch entry for
 * the next attempt. Init must precede Compute, since it sets the parameter limits, local
 * placements and trees.
 */
#include "sim/contact/parametric/PCForce.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>

#include "graphics/ContactSurface.h"
#include "graphics/GraphicElement.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactOther.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/Gauss.h"
#include "sim/contact/basic/SimBasicContact.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

using numerics::TMatrix3;
using numerics::TVector3;

// The constructor copies this value into the force, so set it before creating one.
TParContactModelType DefaultParContactModelType = pcmtHertz;

namespace {

// H is the stencil step; D1 and D2 scale central first and second differences over it, so they
// must change together with H.
constexpr double H = SurfaceDiffStep;
constexpr double D1 = SurfaceDiff1;
constexpr double D2 = SurfaceDiff2;

}  // namespace

// Solves in place: b receives the solution and A is scratch. Success is judged by the result being
// finite. n may be 3, in which case only the leading block of A counts.
bool SolveParContactNewton(double A[4][4], double b[4], int n) {
  numerics::VectRPtr rows[4] = {numerics::VectRPtr(A[0]), numerics::VectRPtr(A[1]), numerics::VectRPtr(A[2]),
                                numerics::VectRPtr(A[3])};
  int ok = 1;
  numerics::GaussJordanSolve(numerics::MatrRPtr(rows), numerics::VectRPtr(b), n, ok, 0);
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(b[i])) return false;
  return true;
}

// ---------------------------------------------------------------- TPCForce

TPCForce::TPCForce(model::TBasicElement* AParent) : TSimAppliedForce(AParent) {
  auto* element = dynamic_cast<model::TContFrc*>(AParent);
  ContParametric = element ? dynamic_cast<model::TContParametric*>(element->CFrcData()) : nullptr;
  OnSimulationStarts = [this] { SimulationStart(); };
  SetContactCount(0);
  ContactArray.clear();
  for (int i = 0; i < 10; ++i) {
    ContactArray.push_back(std::make_unique<TSingleParContactPoint>(this));
    ContactArray.back()->InitialState();
  }
  MinContactDist = 0.1;
  if (ContParametric)
    for (int list = 0; list < 2; ++list)
      for (int i = 0; i < ContParametric->GetSFCount(list); ++i)
        if (auto* s = dynamic_cast<graphics::TSingleParSf*>(ContParametric->GetSF(list, i))) {
          s->SimGE = s->GE();
          (list == 0 ? SimSf1 : SimSf2).push_back(s);
        }
  SCurvePoints.resize(1000);
  SContactPoints.resize(1000);
  hPoints.resize(1000);
  ElastMod1 = ElastMod2 = 2.1e11;
  PoissonR1 = PoissonR2 = 0.25;
  fParContactModelType = DefaultParContactModelType;
}

TPCForce::~TPCForce() = default;

// Index1 counts from 0 whereas surface numbers elsewhere are 1 and 2, so callers pass a - 1.
graphics::TSingleParSf* TPCForce::GetSimSF(int Index1, int Index2) const {
  const std::vector<graphics::TSingleParSf*>* l = Index1 == 0 ? &SimSf1 : Index1 == 1 ? &SimSf2 : nullptr;
  if (!l || Index2 < 0 || Index2 >= int(l->size())) return nullptr;
  return (*l)[size_t(Index2)];
}

bool TPCForce::NormalReversed(int a) const {
  if (a != 1 && a != 2) return false;
  graphics::TSingleParSf* s = GetSimSF(a - 1, 0);
  return s && s->ReverseNormal;
}

void TPCForce::Init() {
  TSimAppliedForce::Init();
  for (int a = 1; a <= 2; ++a) {
    graphics::TSingleParSf* s = GetSimSF(a - 1, 0);
    graphics::TGraphicElement* ge = s ? s->SimGE : nullptr;
    CoorByPar[size_t(a)] = ge;
    pMin[size_t(a)] = pMax[size_t(a)] = {0, 0, 0};
    // Components of the vectors count from 1: [1] holds the limit of p1 and [2] that of p2.
    if (ge) ge->ParLimits(pMin[size_t(a)][1], pMax[size_t(a)][1], pMin[size_t(a)][2], pMax[size_t(a)][2]);
    // Ei and ei place the surface in its body's axes; UpdateSurfacePlacements later adds the
    // body's own motion.
    Ei[size_t(a)] = ge ? ge->GetFullOrientation() : TMatrix3(1.0);
    ei[size_t(a)] = ge ? ge->GetFullPosition() : TVector3(0.0);
  }
  if (ContParametric) ContParametric->RefreshNumeric();
  // The candidates refer to the nodes of the trees rebuilt here.
  List1.Clear();
  List2.Clear();
  static const std::vector<graphics::TPSphere> none;
  graphics::TSingleParSf* s1 = GetSimSF(0, 0);
  graphics::TSingleParSf* s2 = GetSimSF(1, 0);
  Tree1.Build(s1 ? s1->PSphereArray : none);
  Tree2.Build(s2 ? s2->PSphereArray : none);
}

void TPCForce::SimulationStart() {
  Init();
  SetContactCount(0);
  NContactOld = 0;
  // A previous offset this far away makes the first motion estimate exceed the threshold in
  // ComputeIntersection, which forces a search.
  r12Prev = TVector3(1e10, 0, 0);
  A21Prev = TMatrix3(0.0);
  SlidingCurveIndex = 2;
  SlidingP1 = false;
  pSlidingIndex = SlidingCurveIndex == 1 ? (SlidingP1 ? 1 : 2) : (SlidingP1 ? 3 : 4);
  for (int a = 1; a <= 2; ++a) {
    A0i[size_t(a)] = TMatrix3(1.0);
    r0i[size_t(a)] = TVector3(0.0);
  }
  List1.Clear();
  List2.Clear();
  SearchCount = SkippedSearchCount = 0;
}

// Turns global vectors into the body's axes; its transpose goes the other way. A missing body or a
// non-positive index counts as fixed and gives the identity.
TMatrix3 TPCForce::BodyA(int i) const {
  const TSimCustomBody* b = i == 1 ? SimBody1 : SimBody2;
  const int index = i == 1 ? ibody1 : ibody2;
  return b && index > 0 ? b->GetAi0Body() : TMatrix3(1.0);
}

TVector3 TPCForce::BodyR(int i) const {
  const TSimCustomBody* b = i == 1 ? SimBody1 : SimBody2;
  const int index = i == 1 ? ibody1 : ibody2;
  return b && index > 0 ? b->GetRi0Body() : TVector3(0.0);
}

TVector3 TPCForce::BodyPointOf(int a, const TVector3& LocalPoint) const {
  return Ei[size_t(a)] * LocalPoint + ei[size_t(a)];
}

// True when a new search has filled the lists; false when the bodies moved too little and the
// previous candidates still stand.
bool TPCForce::ComputeIntersection() {
  const TMatrix3 A10b = BodyA(1), A20b = BodyA(2);
  const TVector3 R1 = BodyR(1), R2 = BodyR(2);
  A21 = A20b * A10b.T();
  const bool first = Tree1.Root->Radius > Tree2.Root->Radius;
  const TMatrix3& Ab = first ? A10b : A20b;
  const TVector3 Rb = first ? R1 : R2, Ro = first ? R2 : R1;
  const TVector3 cb = first ? Tree1.Root->Center : Tree2.Root->Center;
  const TVector3 d = Ab * ((Rb - Ro) - Ab.T() * cb);
  TVector3 theta(0.0);
  (A21 * A21Prev.T()).SmallAngles(theta);
  // Change of the relative offset plus the turning angle times a root radius, an estimate of how
  // far surface points have moved. With MinContactDist = 0.1 the search is skipped below 0.02.
  const double estimate = (d - r12Prev).abs() + theta.abs() * Tree2.Root->Radius;
  if (MinContactDist / 5 > estimate) {
    ++SkippedSearchCount;
    return false;
  }
  ++SearchCount;
  // Stored only when a search runs. Motion is thus measured from the last search, and many small
  // steps add up until they trigger one.
  A21Prev = A21;
  r12Prev = d;
  const TVector3 r12 = A20b * (R2 - R1);
  List1.Clear(ibody1 != 0 ? SimBody1 : nullptr);
  List2.Clear(ibody2 != 0 ? SimBody2 : nullptr);
  // The descent starts from the larger root. The lists change places with the roots, so List1
  // keeps the nodes of surface 1, which ComputePointContacts relies on.
  if (first)
    Tree1.Root->GetIntersectedSpheres(Tree2.Root.get(), List1, List2, r12, A21, true);
  else
    Tree2.Root->GetIntersectedSpheres(Tree1.Root.get(), List2, List1, r12, A21, false);
  return true;
}

// Composes global placements as body motion times local placement. It must run after the bodies
// have moved and before any surface evaluation.
void TPCForce::UpdateSurfacePlacements() {
  for (int a = 1; a <= 2; ++a) {
    const int index = a == 1 ? ibody1 : ibody2;
    if (index != 0) {
      A0i[size_t(a)] = BodyA(a).T();
      r0i[size_t(a)] = BodyR(a);
    } else {
      model::TZQCustomObject* owner = ContParametric ? ContParametric->ElOwner() : nullptr;
      A0i[size_t(a)] = owner ? owner->baseOrientation : TMatrix3(1.0);
      r0i[size_t(a)] = owner ? owner->basePosition : TVector3(0.0);
    }
    // The origin comes first: ei is given in body axes, and the next line turns A0i into the
    // surface's own rotation.
    r0i[size_t(a)] = r0i[size_t(a)] + A0i[size_t(a)] * ei[size_t(a)];
    A0i[size_t(a)] = A0i[size_t(a)] * Ei[size_t(a)];
  }
}

// Leaves out the origin r0i, which would cancel in the stencil differences; SurfacePoint and
// EvaluateSurface add it where a position is wanted.
TVector3 TPCForce::Rotated(int a, double p1, double p2) {
  graphics::TGraphicElement* ge = CoorByPar[size_t(a)];
  return ge ? A0i[size_t(a)] * ge->CoordinatesByParameters(p1, p2) : TVector3(0.0);
}

// Works in two stages. A call with Full false fills the centre and the four side points and gives
// the position, tangents and normal; a call with Full true adds only the corners and second
// derivatives. The second therefore needs a preceding first at the same a, p1 and p2, with no
// other evaluation of that surface in between.
void TPCForce::EvaluateSurface(int a, TSurfacePointData& Data, double p1, double p2, bool Full) {
  auto& s = pArr[size_t(a)];
  // Entry (i, j) of the stencil, i along p1 and j along p2, each -1..1.
  auto at = [&s](int i, int j) -> TVector3& { return s[size_t((i + 1) * 3 + (j + 1))]; };
  graphics::TGraphicElement* ge = CoorByPar[size_t(a)];
  if (!Full) {
    const TVector3 local = ge ? ge->CoordinatesByParameters(p1, p2) : TVector3(0.0);
    at(0, 0) = A0i[size_t(a)] * local;
    at(1, 0) = Rotated(a, p1 + H, p2);
    at(-1, 0) = Rotated(a, p1 - H, p2);
    at(0, 1) = Rotated(a, p1, p2 + H);
    at(0, -1) = Rotated(a, p1, p2 - H);
    Data.LocalPoint = local;
    Data.Point = at(0, 0) + r0i[size_t(a)];
    Data.Du = (at(1, 0) - at(-1, 0)) * D1;
    Data.Dv = (at(0, 1) - at(0, -1)) * D1;
    // Not of unit length; users divide by its magnitude, after testing it for zero.
    Data.Normal = Data.Du ^ Data.Dv;
    return;
  }
  for (int i : {-1, 1})
    for (int j : {-1, 1}) at(i, j) = Rotated(a, p1 + i * H, p2 + j * H);
  Data.Duu = (at(-1, 0) + at(1, 0) - 2.0 * at(0, 0)) * D2;
  // Both mixed derivatives combine the same four corners and differ only by rounding.
  Data.Duv = ((at(1, 1) - at(-1, 1)) * D1 - (at(1, -1) - at(-1, -1)) * D1) * D1;
  Data.Dvu = ((at(1, 1) - at(1, -1)) * D1 - (at(-1, 1) - at(-1, -1)) * D1) * D1;
  Data.Dvv = (at(0, -1) + at(0, 1) - 2.0 * at(0, 0)) * D2;
}

TVector3 TPCForce::SurfacePoint(int a, double p1, double p2) { return Rotated(a, p1, p2) + r0i[size_t(a)]; }

// Keeps at least one entry beyond N, because solvers write into Contact(fNContacts) before it is
// counted: N = 10 with 10 entries grows the array to 20. Entries are held by pointer, so
// references to them survive the growth.
void TPCForce::SetContactCount(int N) {
  fNContacts = N;
  if (int(ContactArray.size()) < N + 1) {
    const size_t grown = ContactArray.size() + 10;
    while (ContactArray.size() < grown) {
      ContactArray.push_back(std::make_unique<TSingleParContactPoint>(this));
      ContactArray.back()->InitialState();
    }
  }
}

bool TPCForce::IsNewSearchPoint(const TVector3& P) const {
  for (int k = 0; k < lSearchCount && k < int(hPoints.size()); ++k) {
    const TVector3 d = hPoints[size_t(k)] - P;
    // Near means within MinContactDist along all three axes, a cube and not a ball.
    if (std::fabs(d[1]) < MinContactDist && std::fabs(d[2]) < MinContactDist && std::fabs(d[3]) < MinContactDist)
      return false;
  }
  return true;
}

void TPCForce::AppendSearchPoint(const TVector3& P) {
  if (lSearchCount >= int(hPoints.size())) hPoints.resize(std::max<size_t>(1000, hPoints.size() * 2));
  hPoints[size_t(lSearchCount++)] = P;
}

// One evaluation of the force. When the search is skipped, the sorted lists of the last one are
// used again.
void TPCForce::Compute() {
  if (ComputeIntersection()) {
    // Pairs by ascending distance; entry 0 stays.
    const int n = List1.Count();
    std::vector<int> order(size_t(std::max(n - 1, 0)));
    std::iota(order.begin(), order.end(), 1);
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) { return List1[a]->Dist < List1[b]->Dist; });
    std::vector<TPCNode*> n1(order.size()), n2(order.size());
    // Copied out first, as writing straight into the lists would overwrite nodes still to be read.
    for (size_t i = 0; i < order.size(); ++i) n1[i] = List1[order[i]], n2[i] = List2[order[i]];
    for (size_t i = 0; i < order.size(); ++i) List1.Set(int(i) + 1, n1[i]), List2.Set(int(i) + 1, n2[i]);
  }
  // AddNormalJacobian accumulates into these blocks, so they start from zero on each call.
  for (int i = 1; i <= 2; ++i)
    for (int j = 1; j <= 2; ++j) J11[i][j] = TMatrix3(0.0);
  JacobianAdded = false;
  // Saved before the reset: the old entries remain in ContactArray and supply the starting points
  // of the next solve.
  NContactOld = fNContacts;
  SetContactCount(0);
  NCurvePoints = 0;
  NCurveContactPoints = 0;
  // Entry 0 is not a pair, so fewer than two entries mean there is nothing to solve.
  if (List1.Count() < 2) {
    if (MainObject) MainObject->RunTimings[1] = 0;
    return;
  }
  UpdateSurfacePlacements();
  const auto start = std::chrono::steady_clock::now();
  const TParContactType type = MainObject ? MainObject->fParContactType : pct0D;
  if (type == pct0D)
    ComputePointContacts();
  else if (type == pct1D)
    ComputeContactCurves();
  if (JacobianAdded && !ContactRunFlags().DoParallelForce) StdAddJM2Bodies();
  if (MainObject)
    MainObject->RunTimings[1] =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void TPCForce::ComputePointContacts() {
  for (int i = 0; i < NContactOld; ++i) {
    // One solve adds at most one contact, so fNContacts never passes i and no unread start is
    // overwritten. If old contact 1 is lost, contact 2 moves its parameters down to entry 1.
    if (i != fNContacts) Contact(fNContacts).SimpleContactPoint.uv = Contact(i).SimpleContactPoint.uv;
    // Under the Hertz law SolvePointContact has already computed the patch for its curvatures.
    if (SolvePointContact(Contact(fNContacts)) && ApproxPointPatch && fParContactModelType == pcmtLinear)
      Contact(fNContacts - 1).ComputeApproxPatchData();
  }
  lSearchCount = 0;
  for (int k = 0; k < fNContacts; ++k) AppendSearchPoint(BodyPointOf(1, Contact(k).SimpleContactPoint.pro1));
  // Points already reached by walking from a pair whose own start failed.
  std::vector<TVector3> walked;
  for (int i = 1; i < List1.Count(); ++i) {
    const graphics::TPSphere* s1 = List1[i]->PSphere;
    const graphics::TPSphere* s2 = List2[i]->PSphere;
    // Candidates close to a contact already found, or to an earlier start, are passed over.
    if (!s1 || !s2 || !IsNewSearchPoint(s1->Center)) continue;
    AppendSearchPoint(s1->Center);
    const std::array<double, 4> seed = {s1->p1, s1->p2, s2->p1, s2->p2};
    const int before = fNContacts;
    Contact(fNContacts).SimpleContactPoint.uv = seed;
    if (SolvePointContact(Contact(fNContacts)) && ApproxPointPatch) Contact(fNContacts - 1).ComputeApproxPatchData();
    // The count is compared, not the return value: a near contact without penetration is recorded
    // although the solve returns false.
    if (fNContacts > before) continue;
    // The rough search pairs cells only where the surfaces' cells overlap,
    // near the rim of a deep overlap; the deepest point may lie farther
    // than Newton goes from there. Walk the grids to it and start again,
    // once per point: a walk ending within a cell of a contact found or of
    // an earlier walk's end would find that point again.
    std::array<double, 4> deep = seed;
    double cell = 0;
    if (!WalkToDeepestPoint(deep, cell)) continue;
    const TVector3 P = SurfacePoint(1, deep[0], deep[1]);
    // With a cell diagonal of 0.05 and MinContactDist = 0.1, ends closer than 0.06 count as the
    // same point.
    const double near = cell + MinContactDist / 10;
    bool known = false;
    for (int j = 0; j < fNContacts && !known; ++j) known = (Contact(j).r1 - P).abs() < near;
    for (const TVector3& q : walked) known = known || (q - P).abs() < near;
    if (known) continue;
    walked.push_back(P);
    Contact(fNContacts).SimpleContactPoint.uv = deep;
    if (SolvePointContact(Contact(fNContacts)) && ApproxPointPatch) Contact(fNContacts - 1).ComputeApproxPatchData();
  }
}

// Alternates two moves: surface 2 goes to the node closest to the present point of surface 1, then
// surface 1 takes one step that increases its depth below surface 2. Uv is start and result; Cell
// receives the diagonal of a full grid cell of surface 1. False for a missing surface, fewer than
// two nodes along a parameter, or an empty or non-finite range.
bool TPCForce::WalkToDeepestPoint(std::array<double, 4>& Uv, double& Cell) {
  // Grid steps of both surfaces' parameters: [surface 1 p1, p2, surface 2 p1, p2].
  double step[4] = {};
  int nodes = 0;
  for (int a = 1; a <= 2; ++a) {
    const graphics::TSingleParSf* s = GetSimSF(a - 1, 0);
    if (!s || !CoorByPar[size_t(a)]) return false;
    const int n[2] = {s->n1(), s->n2()};
    for (int k = 0; k < 2; ++k) {
      if (n[k] < 2) return false;
      const double d = (pMax[size_t(a)][size_t(k + 1)] - pMin[size_t(a)][size_t(k + 1)]) / (n[k] - 1);
      if (!(d > 0) || !std::isfinite(d)) return false;
      step[(a - 1) * 2 + k] = d;
      nodes += n[k];
    }
  }
  auto inside = [this, &step](int a, double p, int k) {
    const double lo = pMin[size_t(a)][size_t(k)], hi = pMax[size_t(a)][size_t(k)];
    // Repeated steps gather rounding error, which would otherwise shut out the nodes on the
    // border.
    const double slack = 1e-9 * step[(a - 1) * 2 + k - 1];
    return p >= lo - slack && p <= hi + slack;
  };
  // The space diagonal of surface a's cell at the present point, steps
  // scaled by f.
  auto diagonal = [&](int a, double f) {
    const size_t i = size_t(2 * a - 2);
    return (SurfacePoint(a, Uv[i] + f * step[i], Uv[i + 1] + f * step[i + 1]) - SurfacePoint(a, Uv[i], Uv[i + 1])).abs();
  };
  // Moves surface a's parameters (Uv[2a-2], Uv[2a-1]) one node of steps
  // scaled by f to the neighbour of the greatest Score, if it beats the
  // present one.
  auto move = [&](int a, double f, const auto& Score) {
    const size_t i = size_t(2 * a - 2);
    double best = Score(Uv[i], Uv[i + 1]);
    double b1 = Uv[i], b2 = Uv[i + 1];
    for (int di = -1; di <= 1; ++di)
      for (int dj = -1; dj <= 1; ++dj) {
        if (di == 0 && dj == 0) continue;
        const double q1 = Uv[i] + di * f * step[i], q2 = Uv[i + 1] + dj * f * step[i + 1];
        if (!inside(a, q1, 1) || !inside(a, q2, 2)) continue;
        const double v = Score(q1, q2);
        // Only a strict gain moves the point, so equal neighbours cannot make the walk go to and
        // fro.
        if (std::isfinite(v) && v > best) best = v, b1 = q1, b2 = q2;
      }
    if (b1 == Uv[i] && b2 == Uv[i + 1]) return false;
    Uv[i] = b1, Uv[i + 1] = b2;
    return true;
  };
  // The walk over the grid, then over halved steps until both cells are
  // well inside Newton's reach. A walk leaves each node once, so the node
  // counts bound it.
  const int limit = 4 * nodes;
  TSurfacePointData S2;
  double f = 1;
  for (int level = 0; level < 12; ++level, f /= 2) {
    for (int k = 0; k < limit; ++k) {
      const TVector3 P1 = SurfacePoint(1, Uv[0], Uv[1]);
      for (int j = 0; j < limit; ++j)
        if (!move(2, f, [&](double p1, double p2) { return -(SurfacePoint(2, p1, p2) - P1).abs(); })) break;
      EvaluateSurface(2, S2, Uv[2], Uv[3], false);
      const double l = S2.Normal.abs();
      if (!(l > 0) || !std::isfinite(l)) return false;
      const TVector3 nn = NormalReversed(2) ? -S2.Normal / l : S2.Normal / l;
      // The score is the depth along the outward normal of surface 2, with the same sign as the
      // penetration in SolvePointContact.
      if (!move(1, f, [&](double p1, double p2) { return (S2.Point - SurfacePoint(1, p1, p2)) * nn; })) break;
    }
    if (diagonal(1, f) < MinContactDist / 10 && diagonal(2, f) < MinContactDist / 10) break;
  }
  // Taken at f = 1 however fine the walk became, since the caller compares ends on the scale of
  // the original grid.
  Cell = diagonal(1, 1);
  return std::isfinite(Cell);
}

// Newton iteration for the four parameters at which w is perpendicular to the tangents of surface
// 2 and the tangents of surface 1 are perpendicular to the normal of surface 2. Success stores the
// point and raises the count. The return value is true only for a penetrating contact, even if its
// force turns out zero; a false one may still have been counted.
bool TPCForce::SolvePointContact(TSingleParContactPoint& Point) {
  std::array<double, 4>& uv = Point.SimpleContactPoint.uv;
  double u[4] = {uv[0], uv[1], uv[2], uv[3]};
  TSurfacePointData& S1 = Point.SFData[1];
  TSurfacePointData& S2 = Point.SFData[2];
  TVector3 start1(0.0), start2(0.0);
  double c = 0;
  int k = 0;
  auto fail = [this] {
    Force = TVector3(0.0);
    return false;
  };
  for (;;) {
    EvaluateSurface(1, S1, u[0], u[1], false);
    if (k > 0 && (S1.Point - start1).abs() > MinContactDist) return fail();
    EvaluateSurface(2, S2, u[2], u[3], false);
    if (k > 0 && (S2.Point - start2).abs() > MinContactDist) return fail();
    if (k == 0) {
      const double n1 = S1.Normal.abs();
      if (!(n1 > 0) || !std::isfinite(n1)) return fail();
      // The offset c·Normal is MinContactDist / 5 long at the start (0.02 for 0.1), so w does not
      // vanish where the two points coincide. c stays fixed afterwards, which is why the
      // derivatives below treat it as constant.
      c = -MinContactDist / (5 * n1);
      if (NormalReversed(1)) c = -c;
      start1 = S1.Point;
      start2 = S2.Point;
    }
    const TVector3 w = S2.Point - S1.Point - c * S1.Normal;
    double V[4] = {S2.Du * w, S2.Dv * w, S1.Du * S2.Normal, S1.Dv * S2.Normal};
    const double s = std::fabs(V[0]) + std::fabs(V[1]) + std::fabs(V[2]) + std::fabs(V[3]);
    if (!std::isfinite(s)) return fail();
    // From the second correction on, an iterate within MinContactDist / 10 of a counted contact is
    // dropped, so that the same contact does not push twice.
    if (k > 1)
      for (int j = 0; j < fNContacts; ++j)
        if ((Contact(j).r1 - S1.Point).abs() < MinContactDist / 10) return false;
    if (s < 1e-7) break;
    EvaluateSurface(1, S1, u[0], u[1], true);
    EvaluateSurface(2, S2, u[2], u[3], true);
    // Product rule for Normal = Du × Dv.
    const TVector3 dn1du = (S1.Duu ^ S1.Dv) + (S1.Du ^ S1.Dvu), dn1dv = (S1.Duv ^ S1.Dv) + (S1.Du ^ S1.Dvv);
    const TVector3 dwdu = -S1.Du - c * dn1du, dwdv = -S1.Dv - c * dn1dv;
    const TVector3 dn2du = (S2.Duu ^ S2.Dv) + (S2.Du ^ S2.Dvu), dn2dv = (S2.Duv ^ S2.Dv) + (S2.Du ^ S2.Dvv);
    // Rows are the four residuals in V; columns are p1, p2 of surface 1 and then p1, p2 of surface
    // 2.
    double J[4][4] = {
        {S2.Du * dwdu, S2.Du * dwdv, S2.Du * S2.Du + w * S2.Duu, S2.Du * S2.Dv + w * S2.Duv},
        {S2.Dv * dwdu, S2.Dv * dwdv, S2.Dv * S2.Du + w * S2.Dvu, S2.Dv * S2.Dv + w * S2.Dvv},
        {S2.Normal * S1.Duu, S2.Normal * S1.Duv, S1.Du * dn2du, S1.Du * dn2dv},
        {S2.Normal * S1.Dvu, S2.Normal * S1.Dvv, S1.Dv * dn2du, S1.Dv * dn2dv},
    };
    if (!SolveParContactNewton(J, V, 4)) return fail();
    for (int i = 0; i < 4; ++i) u[i] -= V[i];
    // Five corrections may be tested for convergence; a sixth ends the attempt.
    if (++k > 5) return fail();
  }
  // A start that already meets the tolerance has had no full evaluation, so the second derivatives
  // are made up here.
  if (ApproxPointPatch && k == 0) {
    EvaluateSurface(1, S1, u[0], u[1], true);
    EvaluateSurface(2, S2, u[2], u[3], true);
  }
  const double n2 = S2.Normal.abs();
  if (!(n2 >= 1e-7) || !std::isfinite(n2)) return fail();
  TVector3 nn = S2.Normal / n2;
  if (NormalReversed(2)) nn = -nn;
  const double pen = (S2.Point - S1.Point) * nn;
  // Gaps up to half of MinContactDist are kept as contacts without force. They give the next call
  // a starting point while the bodies approach.
  if (pen < -MinContactDist / 2) return fail();
  Point.r1 = S1.Point;
  Point.ParR2 = S2.Point;
  Point.ParNormal = nn;
  TSimpleContactPoint& cp = Point.SimpleContactPoint;
  cp.cPoint0 = S1.Point;
  cp.Normal = nn;
  cp.uv = {u[0], u[1], u[2], u[3]};
  cp.pro1 = S1.LocalPoint;
  cp.pro2 = S2.LocalPoint;
  cp.Penetration = pen;
  cp.InContact = pen > 0;
  SetContactCount(fNContacts + 1);
  if (pen <= 0) {
    Force = TVector3(0.0);
    Point.NormalForce = TVector3(0.0);
    return false;
  }
  const TVector3 b1 = BodyPointOf(1, S1.LocalPoint), b2 = BodyPointOf(2, S2.LocalPoint);
  const TVector3 V1 = ContactBodyVeloc(SimBody1, ibody1, b1), V2 = ContactBodyVeloc(SimBody2, ibody2, b2);
  cp.v12 = V2 - V1;
  // Positive while the bodies approach, since nn points out of surface 2 towards body 1.
  const double Vn = (V2 - V1) * nn;
  double Fn = 0;
  if (fParContactModelType == pcmtLinear) {
    // Negative values push the bodies apart: pen = 0.001 at rest gives -1000.
    Fn = -1e6 * pen - 1e4 * Vn;
  } else {
    // The Hertz law needs the principal curvatures of both surfaces.
    if (!Point.ComputeApproxPatchData()) {
      Force = TVector3(0.0);
      return true;
    }
    const TApproxCPatchData& p = Point.ApproxCPatchData;
    THerzInpQuantities& in = Point.HerzInpQuantities;
    in.CCDescription = ccdPenetration;
    in.E1 = ElastMod1, in.mu1 = PoissonR1, in.E2 = ElastMod2, in.mu2 = PoissonR2;
    // The Hertz input counts convex as positive. The bodies lie on opposite sides of the common
    // normal, so surface 1's curvatures change sign and surface 2's do not.
    in.K11 = -p.Curvaturei[1][1], in.K12 = -p.Curvaturei[1][2];
    in.K21 = p.Curvaturei[2][1], in.K22 = p.Curvaturei[2][2];
    in.Alpha = p.Alphai[2] - p.Alphai[1];
    in.Penetration = pen;
    ComputeHerzQuantities(in, Point.HerzOutQuantities);
    Fn = -Point.HerzOutQuantities.NormalForce - 1e5 * Vn;
  }
  // A pulling force, or one that is not finite (flat or concave pairs give
  // no Hertz ellipse), is none.
  if (!(Fn <= 0) || !std::isfinite(Fn)) {
    Force = TVector3(0.0);
    return true;
  }
  Force = nn * Fn;
  AddForce(Force, Moments[1], Moments[2], b1, b2, false);
  // The Hertz force grows as pen^1.5, so its slope is 1.5·F/pen: 1000 at 0.001 gives 1.5e6.
  AddNormalJacobian(S1.Point, nn, fParContactModelType == pcmtLinear ? 1e6 : 1.5 * Point.HerzOutQuantities.NormalForce / pen,
                    fParContactModelType == pcmtLinear ? 1e4 : 1e5);
  Point.NormalForce = Force;
  cp.NForce = Force;
  return true;
}

// Adds w·g·gᵀ, where g stacks the normal n and its moment q about the origin; the blocks are
// therefore symmetric, and [1][2] is the transpose of [2][1]. w blends damping and stiffness with
// the weights that ContactTreeWeights supplies. JacobianAdded tells Compute that there is
// something to pass on to the bodies.
void TPCForce::AddNormalJacobian(const TVector3& Point0, const TVector3& n, double Stiffness, double Damping) {
  double GAlpha = 0, GAlpha2 = 0;
  bool keep = false;
  ContactTreeWeights(*this, GAlpha, GAlpha2, keep);
  const double w = GAlpha * Damping + GAlpha2 * Stiffness;
  if (!std::isfinite(w) || w == 0) return;
  const TVector3 q = Point0 ^ n;
  J11[1][1] = J11[1][1] + numerics::OuterProduct(n, n) * w;
  J11[2][1] = J11[2][1] + numerics::OuterProduct(q, n) * w;
  J11[1][2] = J11[2][1].T();
  J11[2][2] = J11[2][2] + numerics::OuterProduct(q, q) * w;
  JacobianAdded = true;
}

// Least-squares split of D into dp1·Du + dp2·Dv; any part along the normal drops out. For Du = (2,
// 0, 0), Dv = (0, 1, 0) and D = (4, 3, 0), det = 4 and the result is 2 and 3. Parallel or zero
// tangents give zero steps.
void TPCForce::DisplacementToParameters(const TSurfacePointData& Data, const TVector3& D, double& dp1, double& dp2) {
  const double a = Data.Du * Data.Du, b = Data.Du * Data.Dv, c = Data.Dv * Data.Dv;
  const double f = Data.Du * D, g = Data.Dv * D;
  const double det = a * c - b * b;
  if (det == 0 || !std::isfinite(det)) {
    dp1 = dp2 = 0;
    return;
  }
  dp1 = (f * c - b * g) / det;
  dp2 = (a * g - b * f) / det;
}

// Finds where a line in the parameters of the other surface, running along (d1, d2) from its
// present point, pierces surface a. The unknowns are the distance along that line and the two
// parameters of a. Rec.uv supplies the start and is replaced only on success.
bool TPCForce::SolveIntersectionPoint(int a, TSimpleContactPoint& Rec, double d1, double d2) {
  if (a != 1 && a != 2) return false;
  const int o = 3 - a;
  const size_t ia = a == 1 ? 0 : 2, io = a == 1 ? 2 : 0;
  double pa1 = Rec.uv[ia], pa2 = Rec.uv[ia + 1], po1 = Rec.uv[io], po2 = Rec.uv[io + 1];
  TSurfacePointData Sa, So;
  TVector3 startP(0.0);
  int updates = 0;
  for (int pass = 0;; ++pass) {
    EvaluateSurface(a, Sa, pa1, pa2, false);
    EvaluateSurface(o, So, po1, po2, false);
    if (pass == 0)
      startP = Sa.Point;
    else if ((Sa.Point - startP).abs() > MinContactDist)
      return false;
    const TVector3 r = So.Point - Sa.Point;
    const double sum = std::fabs(r[1]) + std::fabs(r[2]) + std::fabs(r[3]);
    if (!std::isfinite(sum)) return false;
    // The first pass is never accepted as it stands, so at least one correction is made; after six
    // without convergence the search gives up.
    if (pass > 0 && sum < 1e-5) break;
    if (updates > 5) return false;
    const TVector3 col1 = So.Du * d1 + So.Dv * d2, col2 = -Sa.Du, col3 = -Sa.Dv;
    // Only the leading 3×3 block is solved; the fourth row and column are padding for the shared
    // solver.
    double J[4][4] = {{col1[1], col2[1], col3[1], 0}, {col1[2], col2[2], col3[2], 0}, {col1[3], col2[3], col3[3], 0}, {}};
    double V[4] = {r[1], r[2], r[3], 0};
    if (!SolveParContactNewton(J, V, 3)) return false;
    pa1 -= V[1];
    pa2 -= V[2];
    po1 -= V[0] * d1;
    po2 -= V[0] * d2;
    ++updates;
  }
  Rec.cPoint0 = Sa.Point;
  const double l = Sa.Normal.abs();
  if (!(l > 0)) return false;
  // Points against the oriented normal of surface a, that is, into its body.
  Rec.Normal = NormalReversed(a) ? Sa.Normal / l : -Sa.Normal / l;
  Rec.uv[ia] = pa1, Rec.uv[ia + 1] = pa2, Rec.uv[io] = po1, Rec.uv[io + 1] = po2;
  Rec.pro1 = a == 1 ? Sa.LocalPoint : So.LocalPoint;
  Rec.pro2 = a == 1 ? So.LocalPoint : Sa.LocalPoint;
  return true;
}

}  // namespace zq::sim
