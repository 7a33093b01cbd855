// The typed force lists of a simulation subsystem: look-ups by number, by
// input element and by body, and the registration of the forces under the
// coordinates they depend on.

#include <algorithm>

#include "model/bodies/Body.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::sim {

namespace {

// The simulation body stands for the input body Body.
bool BelongsTo(const TSimCustomBody* b, const model::TBody* Body) {
  if (!b || !Body) return false;
  if (auto* rigid = dynamic_cast<const TSimRigidBody*>(b); rigid && rigid->ParentBody) return rigid->ParentBody == Body;
  return b->Parent == static_cast<const model::TBasicElement*>(Body);
}

}  // namespace

TSimAppliedForce* TSimSubsystem::GetSimForce(int Index) const {
  if (Index < 0) return nullptr;
  for (const numerics::TOOList* list : SimForceList) {
    if (Index < list->Count()) return dynamic_cast<TSimAppliedForce*>(list->Get(Index));
    Index -= list->Count();
  }
  return nullptr;
}

TSimBasicElement* TSimSubsystem::GetSimForceByParent(const model::TBasicElement* aParent) const {
  if (!aParent) return nullptr;
  TSimBasicElement* found = nullptr;
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<TSimBasicElement*>(list->Get(i));
      if (e && e->Parent == aParent) {
        found = e;
        break;
      }
    }
  return found;
}

void TSimSubsystem::AddForceList(std::vector<TSimBasicElement*>& List, const model::TBody* Body) const {
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* e = dynamic_cast<TSimBiLinkElement*>(list->Get(i));
      if (!e) continue;
      const bool byBody1 = dynamic_cast<TSimAppliedForce*>(e) && BelongsTo(e->SimBody1, Body);
      const bool byBody2 = BelongsTo(e->SimBody2, Body);
      if ((byBody1 || byBody2) && std::find(List.begin(), List.end(), e) == List.end()) List.push_back(e);
    }
}

void TSimSubsystem::GetForcesForIndex(std::vector<std::vector<TSimAppliedForce*>>& ForceforIndex) const {
  // The table is sized once for the largest coordinate of the pass.
  auto shiftOf = [](int isubs) {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    return ss ? ss->SizeShift : 0;
  };
  int top = 0;
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i));
      if (!f || !f->Enabled()) continue;
      if (f->SimBody1)
        for (int c : f->SimBody1->CoordArray) top = std::max(top, c + shiftOf(f->isubs1));
      if (f->SimBody2)
        for (int c : f->SimBody2->CoordArray) top = std::max(top, c + shiftOf(f->isubs2));
    }
  if (top > 0 && int(ForceforIndex.size()) <= top) ForceforIndex.resize(size_t(top) + 1);
  auto put = [&](TSimAppliedForce* f, int c, int isubs) {
    TSimSubsystem* ss = GetSimSubsystem(isubs);
    const int g = c + (ss ? ss->SizeShift : 0);
    if (g < 1) return;
    if (int(ForceforIndex.size()) <= g) ForceforIndex.resize(size_t(g) + 1);
    ForceforIndex[size_t(g)].push_back(f);
  };
  for (const numerics::TOOList* list : SimForceList)
    for (int i = 0; i < list->Count(); ++i) {
      auto* f = dynamic_cast<TSimAppliedForce*>(list->Get(i));
      if (!f || !f->Enabled()) continue;
      const std::vector<int>* first = f->SimBody1 ? &f->SimBody1->CoordArray : nullptr;
      if (first)
        for (int c : *first) put(f, c, f->isubs1);
      if (!f->SimBody2) continue;
      const bool sameSubsystem = f->isubs1 == f->isubs2;
      for (int c : f->SimBody2->CoordArray) {
        if (sameSubsystem && first && std::find(first->begin(), first->end(), c) != first->end()) continue;
        put(f, c, f->isubs2);
      }
    }
}

}  // namespace zq::sim
