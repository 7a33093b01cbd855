#include "sim/contact/polyhedral/ContactForces3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "base/LocalisedStrings.h"
#include "model/bodies/Body.h"
#include "graphics/GraphicObject.h"
#include "model/elements/ExpressionValues.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactZSurface.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Numbers.h"
#include "sim/contact/pointsets/SimPointSetSurfaces.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/parallel/PZQObject.h"
#include "sim/core/tree/SimBody.h"

namespace zq::sim::polyhedral {

using numerics::TMatrix3;
using numerics::TVector3;

// ---------------------------------------------------------------- registration

void RegisterPointContact(TSimContPlanePoint* Contact) {
  if (!Contact) return;
  if (MainObject && MainObject->DoParallelForce())
    if (TPZQObject* p = MainObject->ParallelModel()) {
      p->Add3DContact(Contact);
      return;
    }
  if (TSimSubsystem* ss = GetSimSubsystem(1)) ss->PointsPlaneList.Add(Contact);
}

bool UnregisterPointContact(TSimContPlanePoint* Contact) {
  if (!Contact) return false;
  bool found = false;
  if (Contact->PElement) {
    // Registered with the solver's model: its element goes back to the pool
    // (the model may have taken it back already at the end of the run).
    if (TPZQObject* p = MainObject ? MainObject->ParallelModel() : nullptr)
      p->Extract3DContact(static_cast<TPForce*>(Contact->PElement));
    Contact->PElement = nullptr;
    found = true;
  }
  if (TSimSubsystem* ss = GetSimSubsystem(1)) found = ss->PointsPlaneList.Extract(Contact) || found;
  return found;
}

// ---------------------------------------------------------------- parameters

bool SameContactParameters(const T3DContactParameters& A, const T3DContactParameters& B) {
  return A.Beta == B.Beta && A.F == B.F && A.F0 == B.F0 && A.k_Hz == B.k_Hz;
}

double EffectiveContactMass(bool General1, double M1, bool General2, double M2) {
  if (General1 && General2) {
    if (M1 != 0 && M2 != 0) return M2 <= M1 ? M2 : M1;
    return M1 != 0 ? M1 : M2;
  }
  return General1 ? M1 : M2;
}

void ContactStiffnessAndDamping(const T3DContactParameters& P, double Mass, double& Stiffness, double& Damping) {
  const double w = 2 * std::numbers::pi * P.k_Hz;
  Stiffness = w * w * Mass;
  Damping = 2 * P.Beta * std::sqrt(Stiffness * Mass);
}

// ---------------------------------------------------------------- T3DContactSettings

T3DContactSettings::T3DContactSettings(TCustom3DContactForces* aEngine, TCustomContactPrimitives* aPrimitives1,
                                       TCustomContactPrimitives* aPrimitives2)
    : Primitives1(aPrimitives1), Primitives2(aPrimitives2), Engine(aEngine) {
  if (aEngine) fLocalParameters = aEngine->Parameters;
}

bool T3DContactSettings::Active() const {
  return !Engine || Engine->IncidenceMatrixMode == imAllToAll ? true : fLocalActive;
}

const T3DContactParameters* T3DContactSettings::Parameters() const {
  if (!Engine) return &fLocalParameters;
  if (Engine->IncidenceMatrixMode == imAllToAll || fUseDefaultValues) return &Engine->Parameters;
  return &fLocalParameters;
}

double T3DContactSettings::GetEffectiveMass() const {
  auto mass = [](const TCustomContactPrimitives* S) { return S && S->Body ? S->Body->FMass : 0.0; };
  auto general = [](const TCustomContactPrimitives* S) { return S && S->ContactType() == cpGeneral; };
  return EffectiveContactMass(general(Primitives1), mass(Primitives1), general(Primitives2), mass(Primitives2));
}

void T3DContactSettings::GetContactStiffnessAndDamping(double& Stiffness, double& Damping) const {
  ContactStiffnessAndDamping(*Parameters(), GetEffectiveMass(), Stiffness, Damping);
}

void T3DContactSettings::Assign(const T3DContactSettings& aSettings) {
  Primitives1 = aSettings.Primitives1;
  Primitives2 = aSettings.Primitives2;
  fLocalParameters = aSettings.fLocalParameters;
  fLocalActive = aSettings.fLocalActive;
  fUseDefaultValues = aSettings.fUseDefaultValues;
}

T3DContactSettings::TListItemTexts T3DContactSettings::InitListItem() const {
  TListItemTexts item;
  if (fUseDefaultValues) {
    item.SubItems = {base::LocalisedStrings(109), "-", "-", "-", "-"};
  } else {
    // Under the list's columns "k, Гц", "beta", "f" (sliding friction) and
    // "f0" (static friction).
    const T3DContactParameters& p = *Parameters();
    item.SubItems = {base::LocalisedStrings(110), FloatToStr(p.k_Hz), FloatToStr(p.Beta), FloatToStr(p.F),
                     FloatToStr(p.F0)};
  }
  item.Checked = fLocalActive;
  return item;
}

// ---------------------------------------------------------------- TPrimitivePairIndex

void TPrimitivePairIndex::Clear() {
  fCount = 0;
  if (++fStamp == 0) {
    // After 2^32 clearings the stamps come round: the slots start afresh.
    for (TSlot& s : fSlots) s.Stamp = 0;
    fStamp = 1;
  }
}

size_t TPrimitivePairIndex::SlotOf(uintptr_t Lo, uintptr_t Hi) const {
  const uint64_t h = (uint64_t(Lo) * 0x9E3779B97F4A7C15ull) ^ (uint64_t(Hi) * 0xC2B2AE3D27D4EB4Full);
  return size_t(h ^ (h >> 29)) & (fSlots.size() - 1);
}

void TPrimitivePairIndex::Add(const void* A, const void* B, int Place) {
  if (2 * (fCount + 1) > fSlots.size()) {
    // Twice the slots (at least 64), the pairs held taken over.
    std::vector<TSlot> old;
    old.swap(fSlots);
    fSlots.assign(std::max<size_t>(64, 2 * old.size()), TSlot{});
    const uint32_t stamp = fStamp;
    fStamp = 1;
    fCount = 0;
    for (const TSlot& s : old)
      if (s.Stamp == stamp) Add(reinterpret_cast<const void*>(s.Lo), reinterpret_cast<const void*>(s.Hi), s.Place);
  }
  const uintptr_t a = uintptr_t(A), b = uintptr_t(B);
  const uintptr_t lo = std::min(a, b), hi = std::max(a, b);
  for (size_t k = SlotOf(lo, hi);; k = (k + 1) & (fSlots.size() - 1)) {
    TSlot& s = fSlots[k];
    if (s.Stamp != fStamp) {
      s = TSlot{lo, hi, Place, fStamp};
      ++fCount;
      return;
    }
    if (s.Lo == lo && s.Hi == hi) return;
  }
}

int TPrimitivePairIndex::Find(const void* A, const void* B) const {
  if (fCount == 0) return -1;
  const uintptr_t a = uintptr_t(A), b = uintptr_t(B);
  const uintptr_t lo = std::min(a, b), hi = std::max(a, b);
  for (size_t k = SlotOf(lo, hi);; k = (k + 1) & (fSlots.size() - 1)) {
    const TSlot& s = fSlots[k];
    if (s.Stamp != fStamp) return -1;
    if (s.Lo == lo && s.Hi == hi) return s.Place;
  }
}

// ---------------------------------------------------------------- TFarContactHeap

void TFarContactHeap::SetLength(int Value) {
  Value = std::max(Value, 0);
  if (Value < fIndexed) {
    fIndex.Clear();
    fIndexed = 0;
  }
  if (size_t(Value) > fArray.size()) fArray.resize(size_t(Value));
  fLength = Value;
}

TFarContactHeapElement* TFarContactHeap::Append() {
  if (size_t(fLength) == fArray.size()) fArray.resize(std::max<size_t>(fArray.size() * 2, 20));
  TFarContactHeapElement* e = &fArray[size_t(fLength++)];
  *e = TFarContactHeapElement{};
  return e;
}

void TFarContactHeap::Append(TCustomContactPrimitive* p, TCustomContactPrimitive* q, const TVector3& Rij,
                             const TMatrix3& Aij) {
  if (size_t(fLength) == fArray.size()) fArray.resize(std::max<size_t>(fArray.size() * 2, 20));
  TFarContactHeapElement& e = fArray[size_t(fLength++)];
  e.Primitive1 = p;
  e.Primitive2 = q;
  e.Rij = Rij;
  e.Aij = Aij;
}

TFarContactHeapElement* TFarContactHeap::FindByPrimitive(const TCustomContactPrimitive* A,
                                                         const TCustomContactPrimitive* B) {
  for (; fIndexed < fLength; ++fIndexed) {
    const TFarContactHeapElement& e = fArray[size_t(fIndexed)];
    fIndex.Add(e.Primitive1, e.Primitive2, fIndexed);
  }
  const int at = fIndex.Find(A, B);
  return at >= 0 ? &fArray[size_t(at)] : nullptr;
}

// ---------------------------------------------------------------- TBroadPhase

namespace {

// The radius the broad phase works with: a little larger, so that rounding
// in the shells' own tests never makes them meet where the boxes do not.
double Widened(double R) { return std::isfinite(R) ? R * (1 + 1e-9) + 1e-12 : R; }

bool BoxesOverlap(const TBroadSphere& A, double Ra, const TBroadSphere& B, double Rb) {
  const double r = Ra + Rb;
  for (int k = 1; k <= 3; ++k)
    if (!(std::fabs(A.Center[k] - B.Center[k]) <= r)) return false;
  return true;
}

uint64_t CellKey(int64_t x, int64_t y, int64_t z) {
  // Different cells may share a key: that only adds candidates.
  return uint64_t(x) * 0x9E3779B97F4A7C15ull ^ uint64_t(y) * 0xC2B2AE3D27D4EB4Full ^ uint64_t(z) * 0x165667B19E3779F9ull;
}

}  // namespace

void TBroadPhase::Pairs(const std::vector<TBroadSphere>& Spheres, int SplitAt, std::vector<std::pair<int, int>>& Result,
                        double Margin) {
  Result.clear();
  const int n = int(Spheres.size());
  auto across = [SplitAt](int i, int j) { return SplitAt <= 0 || (i < SplitAt && j >= SplitAt); };
  fRadii.resize(size_t(n));
  for (int i = 0; i < n; ++i) fRadii[size_t(i)] = Widened(Spheres[size_t(i)].R) + Margin;
  auto test = [&](int i, int j) {
    if (i > j) std::swap(i, j);
    if (across(i, j) && BoxesOverlap(Spheres[size_t(i)], fRadii[size_t(i)], Spheres[size_t(j)], fRadii[size_t(j)]))
      Result.emplace_back(i, j);
  };
  if (n <= 24) {
    for (int i = 0; i < n; ++i)
      for (int j = i + 1; j < n; ++j) test(i, j);
    return;
  }
  // Spheres much larger than the typical one (a floor under many bodies)
  // are tested against every other; the rest go into cells of twice the
  // largest diameter among them, so that a sphere covers at most two cells
  // along each axis and two spheres whose boxes meet share a cell.
  fSmall.clear();
  fLarge.clear();
  {
    std::vector<double>& r = fRadii;
    std::vector<int>& order = fSmall;  // borrowed for the median
    order.resize(size_t(n));
    for (int i = 0; i < n; ++i) order[size_t(i)] = i;
    std::nth_element(order.begin(), order.begin() + n / 2, order.end(),
                     [&r](int a, int b) { return r[size_t(a)] < r[size_t(b)]; });
    const double median = r[size_t(order[size_t(n / 2)])];
    order.clear();
    const double limit = std::isfinite(median) ? 4 * std::max(median, 1e-300) : std::numeric_limits<double>::infinity();
    for (int i = 0; i < n; ++i) {
      const double ri = r[size_t(i)];
      const TVector3& c = Spheres[size_t(i)].Center;
      const bool finite = std::isfinite(ri) && std::isfinite(c[1]) && std::isfinite(c[2]) && std::isfinite(c[3]);
      (finite && ri <= limit ? fSmall : fLarge).push_back(i);
    }
  }
  double cell = 0, origin[3] = {0, 0, 0};
  for (int i : fSmall) cell = std::max(cell, 4 * fRadii[size_t(i)]);
  if (!(cell > 0)) cell = 1;
  // Cell numbers must fit into 64 bits with room to spare: a sphere more
  // than 2^40 cells from the middle of the others along an axis (a body
  // flown off in a diverging run) is tested pair by pair, as a large one
  // is. The middle is the median, so that such a sphere moves neither the
  // cells of the others nor their origin.
  if (!fSmall.empty()) {
    double middle[3];
    for (int k = 0; k < 3; ++k) {
      fOrderedCoords.resize(fSmall.size());
      for (size_t u = 0; u < fSmall.size(); ++u) fOrderedCoords[u] = Spheres[size_t(fSmall[u])].Center[k + 1];
      const auto mid = fOrderedCoords.begin() + std::ptrdiff_t(fOrderedCoords.size() / 2);
      std::nth_element(fOrderedCoords.begin(), mid, fOrderedCoords.end());
      middle[k] = *mid;
    }
    const double reach = 0x1p40 * cell;
    const auto inReach = [&](int i) {
      const TVector3& c = Spheres[size_t(i)].Center;
      for (int k = 0; k < 3; ++k)
        if (!(std::fabs(c[k + 1] - middle[k]) <= reach)) return false;
      return true;
    };
    const auto far = std::stable_partition(fSmall.begin(), fSmall.end(), inReach);
    if (far != fSmall.end()) {
      fLarge.insert(fLarge.end(), far, fSmall.end());
      fSmall.erase(far, fSmall.end());
    }
  }
  // The cells start at the lowest corner of the boxes: bodies resting on a
  // floor at height 0 then lie in one layer of cells, not two.
  for (size_t u = 0; u < fSmall.size(); ++u) {
    const double r = fRadii[size_t(fSmall[u])];
    const TVector3& c = Spheres[size_t(fSmall[u])].Center;
    for (int k = 0; k < 3; ++k) origin[k] = u == 0 ? c[k + 1] - r : std::min(origin[k], c[k + 1] - r);
  }
  // The cells a sphere's box covers, from lo to hi along each axis (the
  // bounds shifted and scaled: both steps keep their order, so boxes that
  // meet still share a cell).
  fRanges.resize(fSmall.size());
  int64_t first[3] = {0, 0, 0}, last[3] = {-1, -1, -1};
  size_t m = 0;
  for (size_t u = 0; u < fSmall.size(); ++u) {
    const TVector3& c = Spheres[size_t(fSmall[u])].Center;
    const double r = fRadii[size_t(fSmall[u])];
    TRange& g = fRanges[u];
    size_t covered = 1;
    for (int k = 0; k < 3; ++k) {
      g.Lo[k] = int64_t(std::floor(((c[k + 1] - r) - origin[k]) / cell));
      g.Hi[k] = int64_t(std::floor(((c[k + 1] + r) - origin[k]) / cell));
      if (u == 0 || g.Lo[k] < first[k]) first[k] = g.Lo[k];
      if (u == 0 || g.Hi[k] > last[k]) last[k] = g.Hi[k];
      covered *= size_t(g.Hi[k] - g.Lo[k] + 1);
    }
    m += covered;
  }
  double block = 1;
  for (int k = 0; k < 3; ++k) block *= double(last[k]) - double(first[k]) + 1;
  const bool compact = block <= 4.0 * double(m) + 64;
  const int64_t extent1 = compact ? last[1] - first[1] + 1 : 0, extent2 = compact ? last[2] - first[2] + 1 : 0;
  size_t tableSize = 2;
  int bits = 1;
  if (compact) tableSize = size_t(block);
  else
    while (tableSize < 2 * m) {
      tableSize <<= 1;
      ++bits;
    }
  const int shift = 64 - bits;
  auto key = [&](int64_t x, int64_t y, int64_t z) -> uint64_t {
    return compact ? uint64_t(((x - first[0]) * extent1 + (y - first[1])) * extent2 + (z - first[2])) : CellKey(x, y, z);
  };
  auto group = [&](uint64_t Key) { return compact ? size_t(Key) : size_t(Key >> shift); };
  auto forCells = [&](size_t u, auto&& Do) {
    const TRange& g = fRanges[u];
    for (int64_t x = g.Lo[0]; x <= g.Hi[0]; ++x)
      for (int64_t y = g.Lo[1]; y <= g.Hi[1]; ++y)
        for (int64_t z = g.Lo[2]; z <= g.Hi[2]; ++z) Do(key(x, y, z));
  };
  fGroupStart.assign(tableSize + 1, 0);
  for (size_t u = 0; u < fSmall.size(); ++u) forCells(u, [&](uint64_t k) { ++fGroupStart[group(k) + 1]; });
  for (size_t b = 0; b < tableSize; ++b) fGroupStart[b + 1] += fGroupStart[b];
  fGrouped.resize(m);
  fGroupFill.assign(fGroupStart.begin(), fGroupStart.end() - 1);
  for (size_t u = 0; u < fSmall.size(); ++u)
    forCells(u, [&](uint64_t k) { fGrouped[size_t(fGroupFill[group(k)]++)] = TCell{k, int(u)}; });
  // Two spheres that share cells are tested once, in the first cell they
  // share (the largest of their first cells along each axis).
  for (size_t b = 0; b < tableSize; ++b) {
    const int from = fGroupStart[b], to = fGroupStart[b + 1];
    for (int u = from; u < to; ++u)
      for (int v = u + 1; v < to; ++v) {
        const TCell& cu = fGrouped[size_t(u)];
        const TCell& cv = fGrouped[size_t(v)];
        if (cu.Key != cv.Key || cu.Item == cv.Item) continue;
        const TRange& gu = fRanges[size_t(cu.Item)];
        const TRange& gv = fRanges[size_t(cv.Item)];
        if (key(std::max(gu.Lo[0], gv.Lo[0]), std::max(gu.Lo[1], gv.Lo[1]), std::max(gu.Lo[2], gv.Lo[2])) == cu.Key)
          test(fSmall[size_t(cu.Item)], fSmall[size_t(cv.Item)]);
      }
  }
  for (size_t a = 0; a < fLarge.size(); ++a) {
    for (int j : fSmall) test(fLarge[a], j);
    for (size_t b = a + 1; b < fLarge.size(); ++b) test(fLarge[a], fLarge[b]);
  }
  // Lexicographic order without duplicates: the pairs by their first index
  // (a counting sort), each first index's few partners sorted in place.
  fGroupStart.assign(size_t(n) + 1, 0);
  for (const auto& pr : Result) ++fGroupStart[size_t(pr.first) + 1];
  for (int i = 0; i < n; ++i) fGroupStart[size_t(i) + 1] += fGroupStart[size_t(i)];
  fGroupFill.assign(fGroupStart.begin(), fGroupStart.end() - 1);
  fOrdered.resize(Result.size());
  for (const auto& pr : Result) fOrdered[size_t(fGroupFill[size_t(pr.first)]++)] = pr;
  for (int i = 0; i < n; ++i) {
    auto from = fOrdered.begin() + fGroupStart[size_t(i)], to = fOrdered.begin() + fGroupStart[size_t(i) + 1];
    if (to - from > 1 && !std::is_sorted(from, to)) std::sort(from, to);
  }
  fOrdered.erase(std::unique(fOrdered.begin(), fOrdered.end()), fOrdered.end());
  Result.swap(fOrdered);
}

// ---------------------------------------------------------------- TCoherentBroadPhase

void TCoherentBroadPhase::Pairs(const std::vector<TBroadSphere>& Spheres, std::vector<std::pair<int, int>>& Result) {
  const size_t n = Spheres.size();
  // Still the candidates of the last build: same count, every sphere
  // within reach of where it was.
  bool valid = fValid && n == fBuiltAt.size();
  for (size_t i = 0; valid && i < n; ++i) valid = Holds(int(i), Spheres[i]);
  if (!valid) {
    fValid = false;
    // Few spheres are tested pair by pair anyway; spheres that are not
    // finite (no shell) go against every other each time.
    if (n <= 24) return fGrid.Pairs(Spheres, 0, Result);
    fRadii.resize(n);
    double largest = 0;
    for (size_t i = 0; i < n; ++i) {
      const TBroadSphere& s = Spheres[i];
      fRadii[i] = Widened(s.R);
      if (!std::isfinite(fRadii[i]) || !std::isfinite(s.Center[1]) || !std::isfinite(s.Center[2]) ||
          !std::isfinite(s.Center[3]))
        return fGrid.Pairs(Spheres, 0, Result);
      largest = std::max(largest, std::fabs(fRadii[i]));
    }
    // The margin: a quarter of the median radius. Moving by a quarter of
    // it, two centres come closer by half of it at most, while the boxes
    // were grown by the whole margin on each side: the other half and
    // more is left for rounding, which is relative to the radii (the
    // differences of centres are rounded relative to themselves). A margin
    // too small for that against the largest radius is not used.
    fOrder.assign(fRadii.begin(), fRadii.end());
    std::nth_element(fOrder.begin(), fOrder.begin() + std::ptrdiff_t(n / 2), fOrder.end());
    const double margin = 0.25 * fOrder[n / 2];
    if (!(margin > 1e-12 * largest)) return fGrid.Pairs(Spheres, 0, Result);
    fGrid.Pairs(Spheres, 0, fCandidates, margin);
    fBuiltAt = Spheres;
    fReach = margin / 4;
    fValid = true;
    ++fBuilds;
  }
  Result.clear();
  for (const auto& [i, j] : fCandidates)
    if (Overlap(i, j, Spheres)) Result.emplace_back(i, j);
}

bool TCoherentBroadPhase::Holds(int k, const TBroadSphere& Sphere) const {
  // The same radius and the centre within reach along every axis (false
  // for any NaN).
  const TBroadSphere& b = fBuiltAt[size_t(k)];
  return Sphere.R == b.R && std::fabs(Sphere.Center[1] - b.Center[1]) <= fReach &&
         std::fabs(Sphere.Center[2] - b.Center[2]) <= fReach && std::fabs(Sphere.Center[3] - b.Center[3]) <= fReach;
}

bool TCoherentBroadPhase::Overlap(int a, int b, const std::vector<TBroadSphere>& Spheres) const {
  return BoxesOverlap(Spheres[size_t(a)], fRadii[size_t(a)], Spheres[size_t(b)], fRadii[size_t(b)]);
}

// ---------------------------------------------------------------- TCustom3DContactForces

TCustom3DContactForces::TCustom3DContactForces() { SetDefaultParameters(); }

TCustom3DContactForces::~TCustom3DContactForces() {
  FreeZSurfaceContacts();
  // The settings refer to the sets: they go first.
  CreateManualSettings();
  fPrimitives.Clear();
}

void TCustom3DContactForces::SetDefaultParameters() {
  Active = true;
  Parameters = T3DContactParameters{};
  IncidenceMatrixMode = imAllToAll;
}

void TCustom3DContactForces::Init(model::TZQCustomObject* aModel) {
  SetDefaultParameters();
  CreatePrimitiveSets(aModel);
  CreateManualSettings();
  CreateZSurfaceContacts();
}

void TCustom3DContactForces::CreatePrimitiveSets(model::TZQCustomObject* aModel) {
  CreateManualSettings();
  fPrimitives.Clear();
  fSetBroad.Forget();
  fModel = aModel;
  if (!aModel) return;
  const int n = aModel->ElementCount(numerics::etBody, true, true);
  for (int i = 0; i < n; ++i) {
    auto* body = dynamic_cast<model::TBody*>(aModel->GetElement(i, numerics::etBody, true));
    if (!body || body->ContactGOIndex() < 0) continue;
    auto* sim = dynamic_cast<TSimRigidBody*>(body->SimulationElement);
    // Bodies are not linked to their simulation bodies: the run's body
    // made for this input body.
    for (int s = 1; !sim && s <= SimSubsystemCount(); ++s)
      if (TSimSubsystem* ss = GetSimSubsystem(s))
        for (int b = 1; !sim && b < ss->ArrayOfBody.Count(); ++b)
          if (auto* r = dynamic_cast<TSimRigidBody*>(ss->ArrayOfBody.GetItem(b)); r && r->ParentBody == body) sim = r;
    if (!sim) continue;
    auto* set = new TCustomContactPrimitives(sim);
    set->GlobalIndex = fPrimitives.Add(set);
    set->Engine = this;
  }
}

void TCustom3DContactForces::CreateManualSettings() {
  fSettingsOfSet.clear();
  fManualSettings.Clear();
}

void TCustom3DContactForces::AddPrimitiveSet(TCustomContactPrimitives* aSet) {
  aSet->GlobalIndex = fPrimitives.Add(aSet);
  aSet->Engine = this;
}

void TCustom3DContactForces::ReInit() {
  for (TCustomContactPrimitives* s : fPrimitives) s->ReInit();
  RefreshZSurfaceContacts();
}

void TCustom3DContactForces::CreateZSurfaceContacts() {
  FreeZSurfaceContacts();
  for (TCustomContactPrimitives* z : fPrimitives) {
    if (z->ContactType() != cpZSurface) continue;
    for (TCustomContactPrimitives* g : fPrimitives)
      if (g->ContactType() == cpGeneral) CreateZSurfaceContact(z, g);
  }
}

void TCustom3DContactForces::CreateZSurfaceContact(TCustomContactPrimitives* aZSurface,
                                                   TCustomContactPrimitives* aGeneral) {
  model::TBody* ground = aZSurface->Body ? aZSurface->Body->ParentBody : nullptr;
  model::TBody* body = aGeneral->Body ? aGeneral->Body->ParentBody : nullptr;
  if (!fModel || !ground || !body) return;
  auto* e = new model::TContFrc(fModel);
  e->SetElementType(4);
  e->SetBody1(body);
  e->SetBody2(ground);
  auto* data = dynamic_cast<model::TContZPoints*>(e->CFrcData());
  if (!data) {
    delete e;
    return;
  }
  for (int i = 0; i < aGeneral->Count(); ++i) aGeneral->Primitives(i)->AddVerticesToBodyZSurfaceForce(e);
  data->SetFunctionDescription(model::fdPolyGO);
  data->SetPolyGOIndex(ground->ContactGOIndex());
  fContFrcZSurfaceList.Add(e);
  auto* sim = new TSimContZPoint(e, 0);
  model::TIdentifierList* idents = fModel->IdentifierList.get();
  for (int k = 0; k < sim->PointCount() && k < data->Points.Count(); ++k)
    for (int c = 1; c <= 3; ++c)
      sim->GetContactPoint(k)->ContactPoint[c] = model::GetExpressionValue(idents, data->Points[k]->GetPoint(c));
  fSimContZPointList.push_back(sim);
  if (T3DContactSettings* s = GetSettingsByPrimitives(aZSurface, aGeneral)) {
    const graphics::TGraphicObject* go = aGeneral->GO();
    data->SetContactMaterialForPoints(go && go->fUseContactMaterial ? go->fContactMaterial : std::string());
    SetZSurfaceParameters(int(fSimContZPointList.size()) - 1, *s);
  }
  sim->SetInitialState();
  RegisterPointContact(sim);
}

void TCustom3DContactForces::SetZSurfaceParameters(int k, const T3DContactSettings& aSettings) {
  auto* sim = dynamic_cast<TSimContZPoint*>(fSimContZPointList[size_t(k)]);
  auto* e = dynamic_cast<model::TContFrc*>(fContFrcZSurfaceList.Get(k));
  auto* data = e ? dynamic_cast<model::TContZPoints*>(e->CFrcData()) : nullptr;
  if (!sim || !data) return;
  if (aSettings.Active()) {
    double stiffness = 0, damping = 0;
    aSettings.GetContactStiffnessAndDamping(stiffness, damping);
    const T3DContactParameters* p = aSettings.Parameters();
    data->f = FloatToStr(p->F);
    data->F0 = FloatToStr(p->F0);
    data->cStiff = FloatToStr(stiffness);
    data->cDiss = FloatToStr(damping);
    sim->SetContactStiffness(stiffness);
    sim->SetContactDiss(damping);
    sim->SetlKFriction(p->F);
    sim->SetlKFriction0(p->F0);
    sim->RefreshExpressions(false);
  }
  sim->SetEnabled(aSettings.Active());
}

void TCustom3DContactForces::RefreshZSurfaceContacts() {
  for (int k = 0; k < ZSurfaceContactCount(); ++k) {
    auto* sim = dynamic_cast<TSimContZPoint*>(fSimContZPointList[size_t(k)]);
    if (!sim) continue;
    if (!Active) {
      sim->SetEnabled(false);
      continue;
    }
    auto* e = dynamic_cast<model::TContFrc*>(fContFrcZSurfaceList.Get(k));
    if (T3DContactSettings* s = e ? GetSettingsByBodies(e->Body1(), e->Body2()) : nullptr) SetZSurfaceParameters(k, *s);
  }
}

void TCustom3DContactForces::FreeZSurfaceContacts() {
  // The simulation elements refer to their input elements: they go first.
  for (TObject* o : fSimContZPointList)
    if (UnregisterPointContact(dynamic_cast<TSimContPlanePoint*>(o))) delete o;
  fSimContZPointList.clear();
  fContFrcZSurfaceList.Clear();
}

void TCustom3DContactForces::DoCloseModel() {
  // The sets refer to the simulation bodies of the model being closed.
  DoSimulationStops();
  FreeZSurfaceContacts();
  fFarContactHeap.SetLength(0);
  CreateManualSettings();
  fPrimitives.Clear();
  fSetBroad.Forget();
  fModel = nullptr;
}

T3DContactSettings* TCustom3DContactForces::GetSettingsByPrimitiveIndices(int A, int B) const {
  if (A == B || A < 0 || B < 0 || A >= Count() || B >= Count()) return nullptr;
  if (A > B) std::swap(A, B);
  size_t hint = 0;
  return SettingsOfPair(A, B, hint);
}

T3DContactSettings* TCustom3DContactForces::SettingsOfPair(int A, int B, size_t& Hint) const {
  if (fSettingsOfSet.size() < size_t(Count())) fSettingsOfSet.resize(size_t(Count()));
  auto& row = fSettingsOfSet[size_t(A)];
  size_t at = Hint;
  if (at >= row.size() || row[at].first != B) {
    auto found = std::lower_bound(row.begin(), row.end(), B, [](const auto& e, int b) { return e.first < b; });
    at = size_t(found - row.begin());
    if (found == row.end() || found->first != B) {
      auto* s = new T3DContactSettings(const_cast<TCustom3DContactForces*>(this), fPrimitives[A], fPrimitives[B]);
      fManualSettings.Add(s);
      row.insert(found, {B, s});
    }
  }
  Hint = at + 1;
  return row[at].second;
}

T3DContactSettings* TCustom3DContactForces::GetSettings(int Index) const {
  const int n = Count();
  if (Index < 0) return nullptr;
  for (int i = 0; i + 1 < n; ++i) {
    if (Index < n - 1 - i) return GetSettingsByPrimitiveIndices(i, i + 1 + Index);
    Index -= n - 1 - i;
  }
  return nullptr;
}

T3DContactSettings* TCustom3DContactForces::GetSettingsByPrimitives(const TCustomContactPrimitives* A,
                                                                    const TCustomContactPrimitives* B) const {
  if (!A || !B || A == B) return nullptr;
  // Sets of this engine only.
  if (A->GlobalIndex < 0 || A->GlobalIndex >= Count() || fPrimitives[A->GlobalIndex] != A) return nullptr;
  if (B->GlobalIndex < 0 || B->GlobalIndex >= Count() || fPrimitives[B->GlobalIndex] != B) return nullptr;
  return GetSettingsByPrimitiveIndices(A->GlobalIndex, B->GlobalIndex);
}

T3DContactSettings* TCustom3DContactForces::GetSettingsByBodies(const model::TBody* A, const model::TBody* B) const {
  auto input = [](const TCustomContactPrimitives* S) -> const model::TBody* {
    return S && S->Body ? S->Body->ParentBody : nullptr;
  };
  // The first pair (i, j), i < j, of the sets of the two bodies.
  for (int i = 0; i < Count(); ++i) {
    const model::TBody* a = input(fPrimitives[i]);
    if (a != A && a != B) continue;
    const model::TBody* other = a == A ? B : A;
    for (int j = i + 1; j < Count(); ++j)
      if (input(fPrimitives[j]) == other) return GetSettingsByPrimitiveIndices(i, j);
  }
  return nullptr;
}

void TCustom3DContactForces::UpdatePrimitivesForFarContact() {
  for (TCustomContactPrimitives* s : fPrimitives) s->UpdateNowForFarContact();
}

void TCustom3DContactForces::Compute() {
  if (Empty() || !Active) return;
  DoFarContact();
  DoNearContact();
  ApplyContactForces();
}

void TCustom3DContactForces::RelativePose(const TCustomContactPrimitive* p, const TCustomContactPrimitive* q,
                                          TVector3& Rij, TMatrix3& Aij) {
  RelativePose(p->Owner ? p->Owner->BodyPosition.get() : nullptr, q->Owner ? q->Owner->BodyPosition.get() : nullptr,
               Rij, Aij);
}

void TCustom3DContactForces::RelativePose(const TBodyPosition* a, const TBodyPosition* b, TVector3& Rij,
                                          TMatrix3& Aij) {
  const TVector3 sa = a ? a->Shift : TVector3(0.0), sb = b ? b->Shift : TVector3(0.0);
  const TMatrix3 Aa = a ? a->Rotation : TMatrix3(1.0), Ab = b ? b->Rotation : TMatrix3(1.0);
  Rij = sb - sa;
  Aij = Ab.mul_T(Aa);
}

TCustom3DContactForces::TFarSet TCustom3DContactForces::FarSetOf(int i) const {
  TCustomContactPrimitives* s = fPrimitives[i];
  const int n = Count(), g = s->GlobalIndex, shells = s->Shells.Count();
  return {i, g >= 0 && g < n && fPrimitives[g] == s ? g : -1, shells == 1 && AsSphere(s->Shells[0])};
}

TBroadSphere TCustom3DContactForces::SphereOf(int i) const {
  const TCustomContactPrimitives* s = fPrimitives[i];
  const auto* sphere = s->Shells.Count() > 0 ? AsSphere(s->Shells[0]) : nullptr;
  return sphere ? TBroadSphere{sphere->Center0, sphere->R}
                : TBroadSphere{TVector3(0.0), std::numeric_limits<double>::infinity()};
}

void TCustom3DContactForces::ReadyPrimitives(int i) {
  if (!fPrimitivesDue[size_t(i)]) return;
  fPrimitivesDue[size_t(i)] = 0;
  fPrimitives[i]->UpdatePrimitiveShellsForFarContact();
}

void TCustom3DContactForces::DoFarContact() {
  const int n = Count();
  if (n < 2) return;
  fFarContactHeap.SetLength(0);
  if (IncidenceMatrixMode == imAllToAll && DoCoherentFarContact()) return;
  fFarContactHeap.SetLength(0);
  // The pose and the set's own shells of every set, taking the spheres of
  // the general sets that hold primitives (a set without primitives gives
  // no far record; other sets are brought to the pose whole).
  fSpheres.clear();
  fFarSets.clear();
  fPrimitivesDue.assign(size_t(n), 0);
  for (int i = 0; i < n; ++i) {
    TCustomContactPrimitives* s = fPrimitives[i];
    if (s->ContactType() != cpGeneral || s->Count() == 0) {
      s->UpdateNowForFarContact();
      continue;
    }
    s->UpdatePoseForFarContact();
    fPrimitivesDue[size_t(i)] = 1;
    fSpheres.push_back(SphereOf(i));
    fFarSets.push_back(FarSetOf(i));
  }
  fWork.clear();
  fSetBroad.Pairs(fSpheres, fSetPairs);
  const bool allActive = IncidenceMatrixMode == imAllToAll;
  int row = -1;
  size_t hint = 0;
  for (const auto& [a, b] : fSetPairs) {
    const TFarSet& f1 = fFarSets[size_t(a)];
    const TFarSet& f2 = fFarSets[size_t(b)];
    // The shells first: a pair's settings are made only when asked for.
    if (!SetsMeet(a, b)) continue;
    // The settings of sets of this engine only, and of two different sets.
    if (f1.Key < 0 || f2.Key < 0 || f1.Key == f2.Key) continue;
    const int lo = std::min(f1.Key, f2.Key), hi = std::max(f1.Key, f2.Key);
    if (lo != row) {
      row = lo;
      hint = 0;
    }
    T3DContactSettings* s = SettingsOfPair(lo, hi, hint);
    // Made here, its activity is the engine's with all pairs in contact.
    if (!allActive && !s->Active()) continue;
    fWork.emplace_back(f1.Set, f2.Set);
  }
  // The primitives of both sets of a pair to the pose, then their test.
  for (const auto& [i, j] : fWork) {
    ReadyPrimitives(i);
    ReadyPrimitives(j);
    DoFarContactPair(fPrimitives[i], fPrimitives[j]);
  }
  // The primitives of the sets that met no other.
  for (int i = 0; i < n; ++i) ReadyPrimitives(i);
}

bool TCustom3DContactForces::SetsMeet(int a, int b) {
  const TFarSet& f1 = fFarSets[size_t(a)];
  const TFarSet& f2 = fFarSets[size_t(b)];
  // Sets of one sphere each meet as their spheres do (the sphere's own
  // test on the values it holds).
  if (f1.Plain && f2.Plain) {
    const TBroadSphere& s1 = fSpheres[size_t(a)];
    const TBroadSphere& s2 = fSpheres[size_t(b)];
    return (s1.Center - s2.Center).abs() < s1.R + s2.R;
  }
  return fPrimitives[f1.Set]->Shells.IsIntersectedBy(fPrimitives[f2.Set]->Shells);
}

bool TCustom3DContactForces::DoCoherentFarContact() {
  // The sets that the last pass took into the broad phase are taken again,
  // each brought to its pose when a pair first needs it, so that all that
  // the pass does with a set (its pose, its spheres, its primitives and
  // their boxes, its records) follows at once and its objects are fetched
  // from memory once per pass, not twice. The pairs are the kept
  // candidates whose boxes overlap now. Whether the candidates still hold
  // (no set moved out of its margin) and the sets are still those of the
  // last pass is known only once every set has its pose: when not, the
  // caller does the pass again from the start, which gives every object
  // the state it has after a pass, whatever this one did (the poses are
  // the same, the primitives are flagged and updated again, and the
  // settings were not touched: those of the pairs that meet are made
  // after the pairs, in their order).
  const int n = Count();
  const int m = int(fFarSets.size());
  if (!fSetBroad.Valid() || m != fSetBroad.Size()) return false;
  fSetSlot.assign(size_t(n), -1);
  for (int k = 0; k < m; ++k) {
    const int i = fFarSets[size_t(k)].Set;
    if (i < 0 || i >= n || fSetSlot[size_t(i)] >= 0) return false;
    fSetSlot[size_t(i)] = k;
  }
  fPosed.assign(size_t(m), 0);
  fPrimitivesDue.assign(size_t(n), 0);
  bool holds = true;
  // Slot k to its pose; false when its set or sphere no longer holds.
  auto pose = [&](int k) {
    if (fPosed[size_t(k)]) return;
    fPosed[size_t(k)] = 1;
    const int i = fFarSets[size_t(k)].Set;
    TCustomContactPrimitives* s = fPrimitives[i];
    if (s->ContactType() != cpGeneral || s->Count() == 0) {
      holds = false;
      return;
    }
    s->UpdatePoseForFarContact();
    fPrimitivesDue[size_t(i)] = 1;
    fSpheres[size_t(k)] = SphereOf(i);
    const TFarSet f = FarSetOf(i);
    const TFarSet& was = fFarSets[size_t(k)];
    if (f.Key != was.Key || f.Plain != was.Plain || !fSetBroad.Holds(k, fSpheres[size_t(k)])) holds = false;
  };
  fMet.clear();
  for (const auto& [a, b] : fSetBroad.Candidates()) {
    pose(a);
    pose(b);
    if (!holds) return false;
    if (!fSetBroad.Overlap(a, b, fSpheres) || !SetsMeet(a, b)) continue;
    const TFarSet& f1 = fFarSets[size_t(a)];
    const TFarSet& f2 = fFarSets[size_t(b)];
    if (f1.Key < 0 || f2.Key < 0 || f1.Key == f2.Key) continue;
    fMet.emplace_back(std::min(f1.Key, f2.Key), std::max(f1.Key, f2.Key));
    ReadyPrimitives(f1.Set);
    ReadyPrimitives(f2.Set);
    DoFarContactPair(fPrimitives[f1.Set], fPrimitives[f2.Set]);
  }
  // The sets without a pair, and those outside the broad phase.
  for (int i = 0; i < n && holds; ++i) {
    const int k = fSetSlot[size_t(i)];
    if (k >= 0) {
      pose(k);
      continue;
    }
    TCustomContactPrimitives* s = fPrimitives[i];
    if (s->ContactType() == cpGeneral && s->Count() > 0) holds = false;
    else s->UpdateNowForFarContact();
  }
  if (!holds) return false;
  // Every pair that met has its settings, made in the order of the pairs.
  int row = -1;
  size_t hint = 0;
  for (const auto& [lo, hi] : fMet) {
    if (lo != row) {
      row = lo;
      hint = 0;
    }
    SettingsOfPair(lo, hi, hint);
  }
  for (int i = 0; i < n; ++i) ReadyPrimitives(i);
  return true;
}

void TCustom3DContactForces::DoFarContactPair(TCustomContactPrimitives* S1, TCustomContactPrimitives* S2) {
  // Every record of the pair has the pose of S2's body relative to S1's
  // (the owners of the primitives): made once, at the first record.
  bool posed = false;
  TVector3 Rij;
  TMatrix3 Aij;
  auto record = [&](TCustomContactPrimitive* p, TCustomContactPrimitive* q) {
    if (!posed) {
      RelativePose(S1->BodyPosition.get(), S2->BodyPosition.get(), Rij, Aij);
      posed = true;
    }
    fFarContactHeap.Append(p, q, Rij, Aij);
  };
  const int n1 = S1->Count(), n2 = S2->Count();
  if (n1 * n2 <= 64) {
    for (int a = 0; a < n1; ++a)
      for (int b = 0; b < n2; ++b) {
        TCustomContactPrimitive* p = S1->Primitives(a);
        TCustomContactPrimitive* q = S2->Primitives(b);
        if (p->Shells.IsIntersectedBy(q->Shells)) record(p, q);
      }
    return;
  }
  // The primitives of both sets by their spheres; pairs across the two.
  std::vector<TBroadSphere>& spheres = fPairSpheres;
  spheres.clear();
  auto add = [&spheres](TCustomContactPrimitive* p) {
    const auto* s = p->Shells.Count() > 0 ? AsSphere(p->Shells[0]) : nullptr;
    spheres.push_back(s ? TBroadSphere{s->Center0, s->R}
                        : TBroadSphere{TVector3(0.0), std::numeric_limits<double>::infinity()});
  };
  for (int a = 0; a < n1; ++a) add(S1->Primitives(a));
  for (int b = 0; b < n2; ++b) add(S2->Primitives(b));
  fBroad.Pairs(spheres, n1, fPrimitivePairs);
  for (const auto& [a, b] : fPrimitivePairs) {
    TCustomContactPrimitive* p = S1->Primitives(a);
    TCustomContactPrimitive* q = S2->Primitives(b - n1);
    if (p->Shells.IsIntersectedBy(q->Shells)) record(p, q);
  }
}

void TCustom3DContactForces::DoFarContactAllPairs() {
  if (Count() < 2) return;
  UpdatePrimitivesForFarContact();
  fFarContactHeap.SetLength(0);
  for (int i = 0; i < Count(); ++i)
    for (int j = i + 1; j < Count(); ++j) {
      TCustomContactPrimitives* S1 = fPrimitives[i];
      TCustomContactPrimitives* S2 = fPrimitives[j];
      if (S1->ContactType() != cpGeneral || S2->ContactType() != cpGeneral) continue;
      // The shells first: a pair's settings are made only when asked for.
      if (!S1->Shells.IsIntersectedBy(S2->Shells)) continue;
      T3DContactSettings* s = GetSettingsByPrimitives(S1, S2);
      if (!s || !s->Active()) continue;
      for (int a = 0; a < S1->Count(); ++a)
        for (int b = 0; b < S2->Count(); ++b) {
          TCustomContactPrimitive* p = S1->Primitives(a);
          TCustomContactPrimitive* q = S2->Primitives(b);
          if (p->Shells.IsIntersectedBy(q->Shells)) {
            TVector3 Rij;
            TMatrix3 Aij;
            RelativePose(p, q, Rij, Aij);
            fFarContactHeap.Append(p, q, Rij, Aij);
          }
        }
    }
}

void TCustom3DContactForces::DoFirstTimeDisabling() {
  UpdatePrimitivesForFarContact();
  for (int i = 0; i < Count(); ++i)
    for (int j = i + 1; j < Count(); ++j)
      if (ArePrimitivesInContact(fPrimitives[i], fPrimitives[j]))
        if (T3DContactSettings* s = GetSettingsByPrimitives(fPrimitives[i], fPrimitives[j])) {
          s->fLocalActive = false;
          IncidenceMatrixMode = imManualSettings;
        }
}

}  // namespace zq::sim::polyhedral
