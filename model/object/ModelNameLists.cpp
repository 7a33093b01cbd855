// Name lists and trees of a multibody model object, the look-ups by comment
// and text attribute, the total list of an object's own elements and the
// joint forces given by curve lists. Every answer is built anew from the
// lists; nothing is cached.

#include <memory>
#include <string>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/DyxInp.h"
#include "model/elements/ElementCatalogues.h"
#include "model/forces/PointLaws.h"
#include "model/forces/ScalarForce.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

using numerics::TElementType;

// ---------------------------------------------------------------- tree branch

TTreeBranch::~TTreeBranch() {
  // Only nested branches are deleted. A plain element in Items still belongs to the model, so
  // deleting every item here would destroy live bodies and joints.
  for (TObject* o : Items)
    if (auto* b = dynamic_cast<TTreeBranch*>(o)) delete b;
}

// Compares pointers, not names, and looks only at this branch's own items. An element held inside
// a nested branch gives -1.
int32_t TTreeBranch::IndexOf(const TObject* Item) const {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i] == Item) return int32_t(i);
  return -1;
}

// The last character of a line decides ownership: with "$" the line owns its object and frees it
// here, with any other ending the object is left alone. A line that points at a model element must
// therefore never end in "$". A "$" line without an object is harmless, since deleting null does
// nothing.
TNameList::~TNameList() {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = (*this)[i];
    if (!line.empty() && line.back() == '$') delete Objects(i);
  }
}

namespace {

// Lists that may hold branches must be made here: TNameList has the destructor that frees nested
// lists. The nested lists are built the same way, so destroying the outermost one releases every
// level.
std::unique_ptr<TStringList> NewList() { return std::make_unique<TNameList>(); }

// A branch line: the nested list becomes the line's object (the caller of
// the outermost list owns it).
void AddBranch(TStringList& L, const std::string& Text, std::unique_ptr<TStringList> Nested) {
  // release() hands the nested list over to the line, and the "$" appended here is what later
  // makes the TNameList destructor delete it. The two must stay together.
  L.AddObject(Text + "$", Nested.release());
}

// Gives null when the subsystem holds something other than a TZQMBSObject. Callers test for that
// and also compare the result with themselves, so that a subsystem referring back to its own model
// cannot cause endless recursion.
TZQMBSObject* SubModel(TSubsystem* S) { return dynamic_cast<TZQMBSObject*>(S->SubSystem()); }

// Both sides of a comparison have to pass through this, so case and surrounding blanks do not
// count: " Wheel " and "wheel" are equal.
std::string LowTrim(const std::string& s) { return AnsiLowerCase(Trim(s)); }

// Adds the elements by pointer without taking ownership, so the tree must not be used after the
// model's elements are deleted.
template <class TList>
void AddAll(TTreeBranch& B, const TList& List) {
  for (int i = 0; i < List.Count(); ++i) B.Add(List[i]);
}

// An empty or null sub-branch is destroyed here when Sub goes out of scope, so sub-models with
// nothing to show leave no node in the tree.
void AddIfNotEmpty(TTreeBranch& B, std::unique_ptr<TTreeBranch> Sub) {
  if (Sub && Sub->Count() > 0) B.AddBranch(std::move(Sub));
}

}  // namespace

// ---------------------------------------------------------------- name lists

std::unique_ptr<TStringList> TZQMBSObject::GetBodyNameList() {
  // Own bodies come first as "#" lines without an object, so a reader of this list has only the
  // name to go by. Each sub-model then follows as a "$" branch built by the same method, even if
  // it has no bodies.
  auto L = NewList();
  for (TBody* b : BodyList) L->AddObject(b->Name() + "#", nullptr);
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TMBSSubsystem*>(s->SubSystem()); m && m != this)
      AddBranch(*L, m->Name(), m->GetBodyNameList());
  return L;
}

// Example: an unowned model A holds B, which has no subsystems, and an owned C, which contains D.
// The lines are "A", "A#", "B#" and "C$", and the list under "C$" holds "C#" and "D#". The bare
// heading appears only for an unowned model or with Root set, and only if there are subsystems.
std::unique_ptr<TStringList> TZQMBSObject::GetSubsNameList(bool Root) {
  auto L = NewList();
  if ((!ElOwner() || Root) && SubsList.Count() > 0) L->AddObject(Name(), nullptr);
  L->AddObject(Name() + "#", this);
  for (TSubsystem* s : SubsList) {
    TZQMBSObject* m = SubModel(s);
    // Subsystems that cannot have elements are left out together with everything below them.
    if (!m || m == this || !s->CanHaveElements) continue;
    if (m->SubsList.Count() == 0)
      L->AddObject(m->Name() + "#", m);
    else
      AddBranch(*L, m->Name(), m->GetSubsNameList(false));
  }
  return L;
}

// Page 0 stands for all identifiers and page p for PageList(p - 1), so index 3 reads PageList(2).
// If that page does not exist, the result is an empty list, not null.
std::unique_ptr<TStringList> TZQMBSObject::GetIdentNameListForPage(int32_t aPageIndex, bool aNumericalOnly) {
  auto L = NewList();
  // Null entries are skipped here, so a page may contain gaps. With aNumericalOnly set, only
  // identifiers whose Numerical() is true get a line.
  auto add = [&](TIdentifier* id) {
    if (id && (!aNumericalOnly || id->Numerical())) L->AddObject(id->Legend() + "#", id);
  };
  if (aPageIndex == 0) {
    for (TIdentifier* id : IdentifierList->Identifiers) add(id);
  } else if (TListOf<TIdentifier>* page = IdentifierList->PageList(aPageIndex - 1)) {
    for (int i = 0; i < page->Count(); ++i) add((*page)[i]);
  }
  return L;
}

// With the tab structure an identifier can appear twice: in the first branch, which holds all of
// them, and again under its page. Without it, the identifiers are listed flat. Sub-models follow
// as branches in the same layout, and only an object without an owner writes its name as a
// heading.
std::unique_ptr<TStringList> TZQMBSObject::GetIdentNameList(bool aNumericalOnly, bool aUseTabStructure) {
  auto L = NewList();
  if (!ElOwner()) L->AddObject(Name(), nullptr);
  if (aUseTabStructure) {
    AddBranch(*L, base::LocalisedStrings(976), GetIdentNameListForPage(0, aNumericalOnly));
    // The page index is shifted by one because index 0 of GetIdentNameListForPage is already taken
    // by the full list.
    for (int p = 0; p < IdentifierList->Pages.Count(); ++p)
      AddBranch(*L, IdentifierList->Pages[p], GetIdentNameListForPage(p + 1, aNumericalOnly));
  } else {
    for (TIdentifier* id : IdentifierList->Identifiers)
      if (!aNumericalOnly || id->Numerical()) L->AddObject(id->Legend() + "#", id);
  }
  for (TSubsystem* s : SubsList)
    if (TZQMBSObject* m = SubModel(s); m && m != this)
      AddBranch(*L, m->Name(), m->GetIdentNameList(aNumericalOnly, aUseTabStructure));
  return L;
}

namespace {

// The line's object is the point itself, and the closing "#" keeps the list from deleting it.
template <class TPoint>
void AddPointLines(TStringList& L, const numerics::TOOListOf<TPoint>& Points) {
  for (TPoint* p : Points)
    L.AddObject(p->Comments + " \"" + p->Name() + "\": " + p->StringPoint() + "#", p);
}

// The kinds for which the ConnectedOnly filter of GetElementNameList has an effect. For other
// kinds the flag is ignored and their elements are listed unfiltered.
bool ConnectedKind(TElementType T) {
  return T == numerics::etJoint || T == numerics::etBFrc || T == numerics::etLFrc || T == numerics::etAFrc ||
         T == numerics::etSTrq;
}

}  // namespace

// The result is null only for etNoType; in other cases an empty outcome is still a list.
// Identifiers are passed on to GetIdentNameList, and interfaces are not searched for in
// sub-models.
std::unique_ptr<TStringList> TZQMBSObject::GetElementNameList(TElementType ElType, bool ConnectedOnly, bool,
                                                              bool BaseInclude) {
  if (ElType == numerics::etNoType) return nullptr;
  if (ElType == numerics::etIdentifier) return GetIdentNameList(false, false);
  auto L = NewList();
  if (ElType == numerics::etInterface) {
    // ExternalInterfaceList is a replaceable callback, so both the callback and the list it
    // returns may be null. Either case gives an empty list.
    if (TObjectList* libs = ExternalInterfaceList ? ExternalInterfaceList() : nullptr) {
      L->AddObject(base::LocalisedStrings(1482) + "$", nullptr);
      for (TObject* lib : *libs) L->AddObject(ObjectName(lib) + "#", nullptr);
    }
    return L;
  }
  if (!ElOwner()) L->AddObject(Name(), nullptr);
  if (ElType == numerics::etBody && BaseInclude) L->AddObject("Base0#", Base0Body);
  switch (ElType) {
    case numerics::etBodyPoints:
    case numerics::etOrientedPoint:
    case numerics::etVector:
      // Points and vectors are grouped by body. A body with no matching entry gets no branch,
      // unlike a sub-model, whose branch is added below even when empty.
      for (TBody* b : BodyList) {
        auto nested = NewList();
        if (ElType == numerics::etBodyPoints) {
          AddPointLines(*nested, b->Points);
          AddPointLines(*nested, b->Vectors);
          AddPointLines(*nested, b->OrientedPoints);
        } else if (ElType == numerics::etOrientedPoint) {
          AddPointLines(*nested, b->OrientedPoints);
        } else {
          AddPointLines(*nested, b->Vectors);
        }
        if (nested->Count() > 0) AddBranch(*L, b->Name(), std::move(nested));
      }
      break;
    case numerics::etBeamSection:
    case numerics::etDSPart:
    // For these kinds the object adds no lines of its own; only the heading and the sub-model
    // branches appear.
    case numerics::etSubsystem: break;
    default:
      if (TObjectList* list = GetElementList(ElType, false, false))
        for (TObject* o : *list) {
          // Only elements that are two-body links can be rejected as unconnected. Anything that
          // fails the cast is kept.
          if (ConnectedOnly && ConnectedKind(ElType))
            if (auto* link = dynamic_cast<TBiLinkElement*>(o); link && !link->Connected()) continue;
          L->AddObject(ObjectName(o) + "#", o);
        }
      break;
  }
  // The sub-model is asked with BaseInclude true whatever the caller passed, so for etBody each
  // nested list has its own "Base0#" line.
  for (TSubsystem* s : SubsList)
    if (auto* m = dynamic_cast<TMBSSubsystem*>(s->SubSystem()); m && m != this && s->CanHaveElements)
      AddBranch(*L, m->Name(), m->GetElementNameList(ElType, ConnectedOnly, true, true));
  return L;
}

// Makes a flat list of full names without the "#" mark, with the element as object. ElementCount
// and GetElement get the same FullObject value, because an index has meaning only within the
// numbering it was counted for.
std::unique_ptr<TStringList> TZQMBSObject::GetNameListSimple(TElementType ElType, bool FullObject) {
  auto L = NewList();
  const int32_t n = ElementCount(ElType, FullObject, true);
  for (int32_t i = 0; i < n; ++i)
    if (TObject* e = GetElement(i, ElType, FullObject)) L->AddObject(GetElementFullName(e, false), e);
  return L;
}

// Appends to Lines without clearing it, so several kinds can be collected by calling this
// repeatedly. The full object is used, and each name is indented by two blanks.
void TZQMBSObject::AddElementNames(TElementType ElType, TStringList& Lines) {
  const int32_t n = ElementCount(ElType, true, true);
  for (int32_t i = 0; i < n; ++i)
    if (TObject* e = GetElement(i, ElType, true)) Lines.Add("  " + GetElementFullName(e, false));
}

// Each force or joint writes its own entries through AddScalarFrc, so one element may add none or
// several. The order is fixed by the four loops: two-body forces, torques, special forces, joints.
std::unique_ptr<TStringList> TZQMBSObject::GlobalScalarFrcList() {
  auto L = NewList();
  for (TBFrc* f : BFrcList) f->AddScalarFrc(*L);
  for (TSTrq* f : STrqList) f->AddScalarFrc(*L);
  for (TSpecialFrc* f : SFrcList) f->AddScalarFrc(*L);
  for (TModelJoint* j : JointList) j->AddScalarFrc(*L);
  return L;
}

// ---------------------------------------------------------------- trees

std::unique_ptr<TTreeBranch> TZQMBSObject::GetTree(bool aIncludeBody0, bool aIncludeAllBodies) {
  auto B = std::make_unique<TTreeBranch>(Name());
  AddAll(*B, SFrcList);
  AddAll(*B, LFrcList);
  AddAll(*B, BFrcList);
  AddAll(*B, JointList);
  // Both flags are passed on as false to sub-models, so these two special bodies appear at most
  // once, under the outermost branch.
  if (aIncludeAllBodies && AllBodiesBody) B->Add(AllBodiesBody);
  if (aIncludeBody0 && Base0Body) B->Add(Base0Body);
  AddAll(*B, BodyList);
  for (TSubsystem* s : SubsList) {
    TZQMBSObject* m = SubModel(s);
    if (!m || m == this || !m->RepresentedInTree()) continue;
    // Such a sub-model is a leaf here: the object itself is added and its contents stay hidden.
    // GetBodyTree1 adds the sub-model's single body instead, because its tree has to yield bodies.
    if (m->RepresentedInTreeAsSingleBody()) {
      B->Add(m);
    } else if (auto sub = m->GetTree(false, false)) {
      if (sub->Count() > 0) B->AddBranch(std::move(sub));
    } else {
      B->Add(m);
    }
  }
  return B;
}

std::unique_ptr<TTreeBranch> TZQMBSObject::GetBodyTree1(bool aIncludeBody0, bool aIncludeAllBodies) {
  auto B = std::make_unique<TTreeBranch>(Name());
  if (aIncludeAllBodies && AllBodiesBody) B->Add(AllBodiesBody);
  if (aIncludeBody0 && Base0Body) B->Add(Base0Body);
  AddAll(*B, BodyList);
  for (TSubsystem* s : SubsList) {
    TZQMBSObject* m = SubModel(s);
    if (!m || m == this || !m->RepresentedInTree()) continue;
    if (m->RepresentedInTreeAsSingleBody()) {
      if (TBody* b = m->GetSingleBodyToTree()) B->Add(b);
    } else {
      AddIfNotEmpty(*B, m->GetBodyTree1(false, false));
    }
  }
  return B;
}

std::unique_ptr<TTreeBranch> TZQMBSObject::GetBodyTree2(bool aIncludeBody0, bool aIncludeAllBodies,
                                                       bool aIncludeBodiesWithGOOnly) {
  auto B = std::make_unique<TTreeBranch>(Name());
  if (aIncludeAllBodies && AllBodiesBody) B->Add(AllBodiesBody);
  if (aIncludeBody0 && Base0Body) B->Add(Base0Body);
  AddAll(*B, BodyList);
  // Unlike GetBodyTree1, this goes into every sub-model without asking RepresentedInTree, so
  // sub-models hidden there still show their bodies here.
  for (TSubsystem* s : SubsList)
    if (TZQMBSObject* m = SubModel(s); m && m != this)
      AddIfNotEmpty(*B, m->GetBodyTree2(false, false, aIncludeBodiesWithGOOnly));
  return B;
}

// Joints that bodies refuse to give up come first, then the rest of JointList. The set of joints
// already added prevents repeats: if a body holds j2 as a joint that cannot be removed and the
// list is j1, j2, j3, the branch reads j2, j1, j3.
std::unique_ptr<TTreeBranch> TZQMBSObject::GetJointTree() {
  auto B = std::make_unique<TTreeBranch>(Name());
  std::unordered_set<const TObject*> in;
  for (TBody* b : BodyList)
    if (TJoint* j = b->BodyJoint(); j && !j->CanRemoveJoint()) {
      B->Add(j);
      in.insert(j);
    }
  for (TModelJoint* j : JointList)
    if (in.insert(j).second) B->Add(j);
  for (TSubsystem* s : SubsList)
    if (TZQMBSObject* m = SubModel(s); m && m != this) AddIfNotEmpty(*B, m->GetJointTree());
  return B;
}

namespace {

// The object's elements that Take accepts, then each sub-model's tree of
// the same kind when not empty.
template <class TAdd, class TSub>
std::unique_ptr<TTreeBranch> OneListTree(TZQMBSObject& M, TAdd Add, TSub Sub) {
  // Add must take only M's own elements, because the sub-models are visited by the loop below; a
  // full-object walk in Add would show nested elements twice. Sub has to call the same tree method
  // on the sub-model for the recursion to continue.
  auto B = std::make_unique<TTreeBranch>(M.Name());
  Add(M, *B);
  for (TSubsystem* s : M.SubsList)
    if (auto* m = dynamic_cast<TZQMBSObject*>(s->SubSystem()); m && m != &M) AddIfNotEmpty(*B, Sub(*m));
  return B;
}

// Kinds of special forces that belong to a driveline; none in this program.
bool IsDrivelineKind(TSpecialForceType) { return false; }

}  // namespace

// Op appears twice, as the method being defined and as the call made on each sub-model, so a new
// tree of this shape needs only one more line with the method and its list. The macro is undefined
// after its last use.
#define ZQ_ONE_LIST_TREE(Op, ListName)                                                                      \
  std::unique_ptr<TTreeBranch> TZQMBSObject::Op() {                                                         \
    return OneListTree(                                                                                     \
        *this, [](TZQMBSObject& M, TTreeBranch& B) { AddAll(B, M.ListName); },                              \
        [](TZQMBSObject& m) { return m.Op(); });                                                            \
  }
ZQ_ONE_LIST_TREE(GetSensorTree, Sensors)
ZQ_ONE_LIST_TREE(GetSTrqTree, STrqList)
ZQ_ONE_LIST_TREE(GetCFrcTree, CFrcList)
ZQ_ONE_LIST_TREE(GetAFrcTree, AFrcList)
ZQ_ONE_LIST_TREE(GetBFrcTree, BFrcList)
ZQ_ONE_LIST_TREE(GetLFrcTree, LFrcList)
#undef ZQ_ONE_LIST_TREE

std::unique_ptr<TTreeBranch> TZQMBSObject::GetIdentTree() {
  return OneListTree(
      *this, [](TZQMBSObject& M, TTreeBranch& B) { AddAll(B, M.IdentifierList->Identifiers); },
      [](TZQMBSObject& m) { return m.GetIdentTree(); });
}

std::unique_ptr<TTreeBranch> TZQMBSObject::GetVariablesTree() {
  return OneListTree(
      *this, [](TZQMBSObject& M, TTreeBranch& B) { AddAll(B, M.VarList); },
      [](TZQMBSObject& m) { return m.GetVariablesTree(); });
}

// The type is captured by value in both lambdas, so the same filter applies at every depth. A
// sub-model without a force of this type drops out as an empty branch.
std::unique_ptr<TTreeBranch> TZQMBSObject::GetSpecialFrcTree(TSpecialForceType aType) {
  return OneListTree(
      *this,
      [aType](TZQMBSObject& M, TTreeBranch& B) {
        for (TSpecialFrc* f : M.SFrcList)
          if (f->SFrcType() == aType) B.Add(f);
      },
      [aType](TZQMBSObject& m) { return m.GetSpecialFrcTree(aType); });
}

// While IsDrivelineKind accepts nothing, the result is a bare root branch with no items, not null.
std::unique_ptr<TTreeBranch> TZQMBSObject::GetDrivelineFrcTree() {
  return OneListTree(
      *this,
      [](TZQMBSObject& M, TTreeBranch& B) {
        for (TSpecialFrc* f : M.SFrcList)
          if (IsDrivelineKind(f->SFrcType())) B.Add(f);
      },
      [](TZQMBSObject& m) { return m.GetDrivelineFrcTree(); });
}

// Goes one level deep only: the subsystems themselves are added as plain items, not their
// contents. The name test is exact and case-sensitive.
std::unique_ptr<TTreeBranch> TZQMBSObject::GetSubSysTree(int32_t) {
  auto B = std::make_unique<TTreeBranch>(Name());
  for (TSubsystem* s : SubsList)
    if (s->Name() != "CarParameters") B->Add(s);
  return B;
}

// ---------------------------------------------------------------- comments and text attributes

TBasicElement* TZQMBSObject::GetElementByComment(TElementType eType, const std::string& AComment, bool FullObject,
                                                 bool FullMatching) {
  TList found;
  const std::string want = LowTrim(AComment);
  const int32_t n = ElementCount(eType, FullObject, true);
  // Returns the first match in GetElement's numbering. Items that are not basic elements are
  // passed over, and without FullMatching the decision is left to TextMatchesAtFirstChar, with
  // both texts already lowered and trimmed.
  for (int32_t i = 0; i < n; ++i) {
    auto* e = dynamic_cast<TBasicElement*>(GetElement(i, eType, FullObject));
    if (!e) continue;
    const std::string have = LowTrim(e->Comments);
    if (FullMatching ? have == want : TextMatchesAtFirstChar(have, want)) return e;
  }
  return nullptr;
}

// Uses the same test as GetElementByComment but gathers every match. List is appended to and not
// cleared, so the caller must empty it first if only these matches are wanted.
void TZQMBSObject::GetElementListByComment(TElementType eType, const std::string& AComment, TList& List,
                                           bool FullObject, bool FullMatching) {
  const std::string want = LowTrim(AComment);
  const int32_t n = ElementCount(eType, FullObject, true);
  for (int32_t i = 0; i < n; ++i) {
    auto* e = dynamic_cast<TBasicElement*>(GetElement(i, eType, FullObject));
    if (!e) continue;
    const std::string have = LowTrim(e->Comments);
    if (FullMatching ? have == want : TextMatchesAtFirstChar(have, want)) List.Add(e);
  }
}

namespace {

// Want must already be lowered and trimmed, because only the element's text is normalised here.
// Hidden selects TAttribute in place of the visible comment.
bool AttributeMatches(const TBasicElement* e, const std::string& Want, bool Hidden) {
  return LowTrim(Hidden ? e->TAttribute : e->Comments) == Want;
}

}  // namespace

// The valid indices of ElementByTextAttribute are 0 up to this count minus one, provided both get
// the same kind, text and Hidden flag. The two loops must keep the same numbering and filter.
int32_t TZQMBSObject::CountByTextAttribute(TElementType eType, const std::string& Attr, bool Hidden) {
  const std::string want = LowTrim(Attr);
  int32_t count = 0;
  const int32_t n = ElementCount(eType, false, true);
  for (int32_t i = 0; i < n; ++i)
    if (auto* e = dynamic_cast<TBasicElement*>(GetElement(i, eType, false)); e && AttributeMatches(e, want, Hidden))
      ++count;
  return count;
}

// Index counts matches, not elements: each match lowers it by one, and the match that finds it at
// 0 is returned. With Index 2 the first two matches are skipped and the third is the result. Too
// large an index gives null.
TBasicElement* TZQMBSObject::ElementByTextAttribute(int32_t Index, TElementType eType, const std::string& Attr,
                                                    bool Hidden) {
  const std::string want = LowTrim(Attr);
  const int32_t n = ElementCount(eType, false, true);
  for (int32_t i = 0; i < n; ++i)
    if (auto* e = dynamic_cast<TBasicElement*>(GetElement(i, eType, false)); e && AttributeMatches(e, want, Hidden))
      if (Index-- == 0) return e;
  return nullptr;
}

// List1 receives the elements whose first body is aBody and List2 those whose second body is; a
// link from a body to itself lands in both. The lists are appended to, and sub-models are left out
// of the count.
void TZQMBSObject::GetElementListForBody(TBody* aBody, TList& List1, TList& List2) {
  if (!aBody) return;
  for (TElementType t : {numerics::etJoint, numerics::etBFrc, numerics::etLFrc, numerics::etCFrc,
                         numerics::etAFrc, numerics::etSFrc, numerics::etSTrq}) {
    const int32_t n = ElementCount(t, false, false);
    for (int32_t i = 0; i < n; ++i) {
      auto* e = dynamic_cast<TBiLinkElement*>(GetElement(i, t, false));
      if (!e) continue;
      if (e->Body1() == aBody) List1.Add(e);
      if (e->Body2() == aBody) List2.Add(e);
    }
  }
}

// ---------------------------------------------------------------- total list

namespace {

// The kinds of the total list, in the order of their type numbers.
const std::vector<TElementType>& TotalKinds() {
  // Built once and sorted on first use. The order defines the running index of the total list, so
  // adding a kind here shifts the indices of the kinds that sort after it.
  static const std::vector<TElementType> kinds = [] {
    std::vector<TElementType> k{numerics::etBody, numerics::etJoint, numerics::etSubsystem, numerics::etBFrc,
                                numerics::etLFrc, numerics::etCFrc,  numerics::etAFrc,      numerics::etSFrc,
                                numerics::etGO,   numerics::etSTrq,  numerics::etCurve};
    std::sort(k.begin(), k.end());
    return k;
  }();
  return kinds;
}

}  // namespace

// Joints are counted from JointList and other kinds through LocalElementCount.
// ElementFromTotalList makes the same choice, and the two must agree or an index would land on the
// wrong element.
int32_t TZQMBSObject::TotalElementCount() {
  int32_t n = 0;
  for (TElementType t : TotalKinds()) n += t == numerics::etJoint ? JointList.Count() : LocalElementCount(t);
  return n;
}

// Index counts from 0 through all kinds, and lIndex returns the position within the kind found. If
// the first kind has 3 elements and the second has 2, Index 4 becomes 4 - 3 = 1, the second
// element of the second kind. Past the end the result is null and eType keeps its old value.
TObject* TZQMBSObject::ElementFromTotalList(int32_t Index, TElementType& eType, int32_t& lIndex) {
  lIndex = Index;
  for (TElementType t : TotalKinds()) {
    const int32_t n = t == numerics::etJoint ? JointList.Count() : LocalElementCount(t);
    if (lIndex < n) {
      eType = t;
      return t == numerics::etJoint ? static_cast<TObject*>(JointList[lIndex]) : GetLocalElement(lIndex, t);
    }
    lIndex -= n;
  }
  return nullptr;
}

// Overwrites the hidden attribute of the object's own elements, the text that the look-ups read
// when Hidden is true. Sub-models as such are not entered.
void TZQMBSObject::SetTotalAttribute(const std::string& Attr) {
  const int32_t n = TotalElementCount();
  TElementType t = numerics::etNoType;
  int32_t li = 0;
  for (int32_t i = 0; i < n; ++i)
    if (auto* e = dynamic_cast<TBasicElement*>(ElementFromTotalList(i, t, li))) e->TAttribute = Attr;
}

bool TZQMBSObject::ElementPresented(const TBasicElement* Element) {
  if (!Element || Element->BasicElementType == numerics::etNoType) return false;
  const TElementType t = Element->BasicElementType;
  if (t == numerics::etJoint) return JointList.IndexOf(Element) >= 0;
  // IndexOf takes a non-const pointer, hence the cast; the pointer is only compared. The element's
  // own type selects the list, so an element whose type does not match its list is not found.
  if (TObjectList* list = GetElementList(t, false, true)) return list->IndexOf(const_cast<TBasicElement*>(Element)) >= 0;
  return false;
}

// ---------------------------------------------------------------- joint forces by curves

namespace {

// The curve-list law of a transformation's force: the law itself, or the
// first curve-list member of a force list (then InList is set); null when
// none.
TBFrcLineList* CurveLaw(TScalarForce* Force, bool& InList) {
  InList = false;
  if (!Force) return nullptr;
  // The cast may still give null if the stored force is of another class; WalkCurveLaws then moves
  // on as if there were no law.
  if (Force->ForceType() == sftLineList) return dynamic_cast<TBFrcLineList*>(Force->Force());
  if (Force->ForceType() == sftForceList)
    if (auto* list = dynamic_cast<TBFrcList*>(Force->Force()))
      for (TBFrcSingle* m : list->DataList)
        if (m->SingleForce && m->SingleForce->ForceType() == sftLineList) {
          InList = true;
          return dynamic_cast<TBFrcLineList*>(m->SingleForce->Force());
        }
  return nullptr;
}

// The name is looked up in the object that owns the law, not in the model being walked, so a law
// inside a sub-model resolves against that sub-model's identifiers. Null means no suitable owner
// or no identifier of that name.
TIdentifier* LawIdentifier(TBFrcLineList* Law) {
  auto* owner = dynamic_cast<TZQCustomObject*>(Law->ElOwner());
  return owner ? owner->IdentifierList->FindByName(Law->LineIdentifier) : nullptr;
}

// Calls Visit(law, data, in list) for each curve-list law of the joints'
// variable transformations until it returns true.
template <class TVisit>
void WalkCurveLaws(TZQMBSObject& M, TVisit Visit) {
  const int32_t n = M.ElementCount(numerics::etJoint, false, true);
  for (int32_t i = 0; i < n; ++i) {
    auto* j = dynamic_cast<TJoint*>(M.GetElement(i, numerics::etJoint, false));
    if (!j) continue;
    const int32_t m = j->ETEnabledVariableCount();
    for (int32_t k = 0; k < m; ++k) {
      TET* et = j->GetETEnabledVariable(k);
      // Only the etTV and etRV transformations can carry a joint force that is of interest here;
      // other types are passed over before their data is read.
      if (!et || (et->ETType() != etTV && et->ETType() != etRV)) continue;
      auto* data = dynamic_cast<TETtvrv*>(et->Data());
      if (!data) continue;
      bool inList = false;
      if (TBFrcLineList* law = CurveLaw(data->jointForce, inList))
        if (Visit(law, data, inList)) return;
    }
  }
}

}  // namespace

// Visit returns true at once, so only the first law found counts. Ident is null if there is no law
// or its identifier cannot be resolved. LineCount is written only when a law is found, so the
// caller should set it beforehand.
void TZQMBSObject::GetJFrcCurveListData(TIdentifier*& Ident, int32_t& LineCount) {
  Ident = nullptr;
  WalkCurveLaws(*this, [&](TBFrcLineList* law, TETtvrv*, bool) {
    Ident = LawIdentifier(law);
    LineCount = law->LineList ? law->LineList->Count() : 0;
    return true;
  });
}

// The result is the data of the transformation that carries the force, not the law or the
// identifier. Names are compared without regard to case but are not trimmed, so surrounding blanks
// in IdentName prevent a match.
TBasicElement* TZQMBSObject::GetJFrcByCurveIdent(const std::string& IdentName) {
  TBasicElement* result = nullptr;
  const std::string want = AnsiLowerCase(IdentName);
  WalkCurveLaws(*this, [&](TBFrcLineList* law, TETtvrv* data, bool InList) {
    TIdentifier* id = LawIdentifier(law);
    if (id && AnsiLowerCase(id->Name()) == want) {
      result = data;
      return true;
    }
    // A force list whose first curve-list member selects another identifier
    // ends the search without a result.
    return InList;
  });
  return result;
}

}  // namespace zq::model
