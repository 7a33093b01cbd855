#include "results/ForceLookups.h"

#include <cstdint>
#include <vector>

#include "model/elements/BasicElement.h"
#include "model/object/ZQMBSObject.h"
#include "numerics/OOList.h"
#include "sim/core/model/SimBasicElement.h"
#include "sim/core/subsystem/SimSubsystem.h"

namespace zq::results {

namespace {

// The own elements of one kind of one model, valid while the model's
// element lists of that kind have not changed.
struct TKindTable {
  const sim::TSimSubsystem* Ss = nullptr;
  const model::TZQMBSObject* Owner = nullptr;
  numerics::TElementType Kind = numerics::etNoType;
  uint64_t Stamp = 0;
  std::vector<model::TBasicElement*> Elements;
};

// Input element -> its first simulation element and that one's position in
// the list: open addressing in one block, so that a look-up mostly touches
// one cache line.
class TElementMap {
 public:
  struct TEntry {
    const model::TBasicElement* Key = nullptr;
    sim::TSimBasicElement* Sim = nullptr;
    int Pos = -1;
  };
  // Room for N entries at most half full.
  void Reset(size_t N) {
    size_t size = 16;
    while (size < 2 * N) size *= 2;
    fEntries.assign(size, TEntry{});
  }
  // False when Key is there already (the first one stays).
  bool Insert(const model::TBasicElement* Key, sim::TSimBasicElement* Sim, int Pos) {
    TEntry& e = Slot(Key);
    if (e.Key) return false;
    e = {Key, Sim, Pos};
    return true;
  }
  const TEntry* Find(const model::TBasicElement* Key) const {
    if (fEntries.empty()) return nullptr;
    const TEntry& e = const_cast<TElementMap*>(this)->Slot(Key);
    return e.Key ? &e : nullptr;
  }

 private:
  TEntry& Slot(const model::TBasicElement* Key) {
    const size_t mask = fEntries.size() - 1;
    size_t i = size_t((uintptr_t(Key) >> 4) * 0x9E3779B97F4A7C15ull >> 20) & mask;
    while (fEntries[i].Key && fEntries[i].Key != Key) i = (i + 1) & mask;
    return fEntries[i];
  }
  std::vector<TEntry> fEntries;
};

// The first simulation element of each input element in a list and its
// position. Valid while the list holds the same number of items, the same
// first and last item for the same input elements, and the model's lists of
// that kind of element are unchanged (a list of a new run may well take the
// memory of the last run's).
struct TListTable {
  const numerics::TOOList* List = nullptr;
  int Count = -1;
  const TObject* First = nullptr;
  const TObject* Last = nullptr;
  const sim::TSimBasicElement* FirstSim = nullptr;
  const sim::TSimBasicElement* LastSim = nullptr;
  const model::TBasicElement* FirstParent = nullptr;
  const model::TBasicElement* LastParent = nullptr;
  numerics::TElementType Kind = numerics::etNoType;
  uint64_t Stamp = 0;
  TElementMap Pos;
};

std::vector<TKindTable>& KindTables() {
  static std::vector<TKindTable> t;
  return t;
}
std::vector<TListTable>& ListTables() {
  static std::vector<TListTable> t;
  return t;
}

TKindTable* KindTableOf(sim::TSimSubsystem& Ss, numerics::TElementType Kind) {
  model::TZQMBSObject* owner = Ss.Owner;
  if (!owner) return nullptr;
  const uint64_t stamp = model::ElementListsStamp(Kind);
  TKindTable* table = nullptr;
  for (TKindTable& t : KindTables())
    if (t.Ss == &Ss && t.Kind == Kind) table = &t;
  if (table && table->Owner == owner && table->Stamp == stamp) return table;
  if (!table) {
    if (KindTables().size() >= 512) KindTables().clear();
    KindTables().emplace_back();
    table = &KindTables().back();
    table->Ss = &Ss;
    table->Kind = Kind;
  }
  table->Owner = owner;
  table->Stamp = stamp;
  table->Elements.clear();
  const int32_t n = owner->ElementCount(Kind, false, false);
  for (int32_t i = 0; i < n; ++i) table->Elements.push_back(dynamic_cast<model::TBasicElement*>(owner->GetElement(i, Kind, false)));
  return table;
}

const model::TBasicElement* ParentOf(const sim::TSimBasicElement* S) { return S ? S->Parent : nullptr; }

bool Current(const TListTable& T, const numerics::TOOList& List) {
  const int n = List.Count();
  if (T.Count != n || T.First != (n > 0 ? List.Get(0) : nullptr) || T.Last != (n > 0 ? List.Get(n - 1) : nullptr))
    return false;
  // The first and last item are the ones the table saw: still in the list.
  return ParentOf(T.FirstSim) == T.FirstParent && ParentOf(T.LastSim) == T.LastParent &&
         model::ElementListsStamp(T.Kind) == T.Stamp;
}

void Build(TListTable& T, const numerics::TOOList& List) {
  const int n = List.Count();
  T.Pos.Reset(size_t(n));
  T.Kind = numerics::etNoType;
  for (int i = 0; i < n; ++i)
    if (auto* s = dynamic_cast<sim::TSimBasicElement*>(List.Get(i)); s && s->Parent) {
      T.Pos.Insert(s->Parent, s, i);
      if (T.Kind == numerics::etNoType) T.Kind = s->Parent->BasicElementType;
    }
  T.Count = n;
  T.First = n > 0 ? List.Get(0) : nullptr;
  T.Last = n > 0 ? List.Get(n - 1) : nullptr;
  T.FirstSim = dynamic_cast<const sim::TSimBasicElement*>(T.First);
  T.LastSim = dynamic_cast<const sim::TSimBasicElement*>(T.Last);
  T.FirstParent = ParentOf(T.FirstSim);
  T.LastParent = ParentOf(T.LastSim);
  T.Stamp = model::ElementListsStamp(T.Kind);
}

}  // namespace

model::TBasicElement* LookupInputElement(sim::TSimSubsystem& Ss, numerics::TElementType Kind, int Index) {
  TKindTable* t = KindTableOf(Ss, Kind);
  if (!t || Index < 1 || size_t(Index) > t->Elements.size()) return nullptr;
  return t->Elements[size_t(Index - 1)];
}

int LookupElementCount(sim::TSimSubsystem& Ss, numerics::TElementType Kind) {
  TKindTable* t = KindTableOf(Ss, Kind);
  return t ? int(t->Elements.size()) : 0;
}

sim::TSimBasicElement* LookupSimElement(const numerics::TOOList& List, const model::TBasicElement* Element) {
  if (!Element) return nullptr;
  TListTable* table = nullptr;
  for (TListTable& t : ListTables())
    if (t.List == &List) table = &t;
  if (!table) {
    // Lists of runs long gone are forgotten now and then.
    if (ListTables().size() >= 512) ListTables().clear();
    ListTables().emplace_back();
    table = &ListTables().back();
    table->List = &List;
  }
  if (!Current(*table, List)) Build(*table, List);
  const TElementMap::TEntry* e = table->Pos.Find(Element);
  if (!e) return nullptr;
  sim::TSimBasicElement* s = e->Sim;
  if (static_cast<const TObject*>(s) == List.Get(e->Pos) && s->Parent == Element) return s;
  // An item replaced inside the list since the table was built: build anew.
  table->Count = -1;
  return LookupSimElement(List, Element);
}

void ResetForceLookups() {
  KindTables().clear();
  ListTables().clear();
}

}  // namespace zq::results
