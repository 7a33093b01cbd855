// The identifier and variable services of the model objects: the object's
// own identifier, values by name, the rapid evaluation list, modified
// identifiers, renaming, what depends on an identifier or a variable, and
// the removal of unused identifiers.

#include <algorithm>
#include <unordered_set>

#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/ParameterReaders.h"
#include "model/object/ZQCustomObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

// ---------------------------------------------------------------- object identifiers

void TZQCustomObject::SetObjectIdentifier(const std::string& Value) {
  // An object that has an owner never ends up with a blank identifier: it falls back to Name().
  // Without an owner a blank value is stored as given.
  fObjectIdentifier = Value;
  if (ElOwner() && Trim(Value).empty()) fObjectIdentifier = Name();
  // Uniqueness is enforced only for a TMBSSubsystem that has an owner; for other objects the value
  // stands, even if it repeats.
  if (!dynamic_cast<TMBSSubsystem*>(this) || !ElOwner()) return;
  auto taken = [this](const std::string& id) {
    // Only the direct subsystems of the owner are compared, ignoring case. This object is left
    // out, so assigning its present identifier again does not number it.
    for (TSubsystem* s : ElOwner()->SubsList)
      if (s->fSubSystem && s->fSubSystem != this && AnsiSameText(s->fSubSystem->fObjectIdentifier, id)) return true;
    return false;
  };
  // The number is added to the unchanged base, not to the last attempt: with "Leg" and "Leg1"
  // taken, "Leg" becomes "Leg2" and not "Leg12".
  const std::string base = fObjectIdentifier;
  for (int64_t k = 1; taken(fObjectIdentifier); ++k) fObjectIdentifier = base + IntToStr(k);
}

std::string TZQCustomObject::GetMainObjectIdentifier() const {
  std::string id = fMainObjectIdentifier;
  // The validity test applies to the fallback name only; a stored main identifier is used as it
  // is. Spaces are then removed from either.
  if (id.empty()) id = expr::IsValidIdentifierName(Name()) ? Name() : "ZQObject";
  std::string out;
  for (char c : id)
    if (c != ' ') out += c;
  return out;
}

// ---------------------------------------------------------------- own identifiers

TIdentifier* TZQCustomObject::GetMBSIdentifier(int32_t Index) const {
  return Index >= 0 && Index < IdentifierList->Count() ? IdentifierList->GetIdentifier(Index) : nullptr;
}

void TZQCustomObject::SetSingleIdentValue(const std::string& iName, double Value) {
  // Unlike SetIdentValue, this neither asks for a numerical identifier nor reaches the subsystems.
  // An unknown name is ignored.
  if (TIdentifier* id = IdentifierList->FindByName(iName)) id->SetValue(Value);
}

void TZQCustomObject::SetIdentValue(const std::string& identName, double Value, bool FullObject) {
  // A match that is not numerical keeps its value, and a name missing here does not stop the
  // descent into the subsystems.
  if (TIdentifier* id = IdentifierList->FindByName(identName); id && id->Numerical()) id->SetValue(Value);
  if (!FullObject) return;
  // An external subsystem is left out together with all that lies below it. The comparison with
  // this keeps the recursion from entering the same object again.
  for (TSubsystem* s : SubsList)
    if (s->fSubsType != ssMBSExternal && s->fSubSystem && s->fSubSystem != this)
      s->fSubSystem->SetIdentValue(identName, Value, true);
}

void TZQCustomObject::GetSimilarIdents(const std::string& Name, bool WithValue, TStringList& List) {
  List.Clear();
  AddSimilarIdents(this, Name, WithValue, List);
}

void TZQCustomObject::AddSimilarIdents(const TZQCustomObject* Root, const std::string& Name, bool WithValue,
                                       TStringList& List) {
  TIdentifier* ident = IdentifierList ? IdentifierList->FindByName(Name) : nullptr;
  if (!ident || !ident->Numerical()) return;
  std::string line = ident->Name();
  // Only an identifier of an object other than Root gets a path: k is then listed as the object's
  // full name seen from Root, a dot and k. With its value 2.5 the line ends in " (2.5)".
  if (this != Root) line = Root->GetElementFullName(this, false) + "." + line;
  if (WithValue) line += " (" + FloatToStrGeneral(ident->Value(), 8) + ")";
  List.AddObject(line, ident);
}

// ---------------------------------------------------------------- rapid evaluation

void TZQCustomObject::AddToIdentRapidEvaluationList(const TListOf<TIdentifier>& lIdentList) {
  // The list is made on first use, so the methods below must allow for a null pointer.
  if (!IdentRapidEvaluationList) IdentRapidEvaluationList = std::make_unique<TListOf<TIdentifier>>();
  auto& rapid = *IdentRapidEvaluationList;
  for (TIdentifier* id : lIdentList) {
    if (!id || rapid.IndexOf(id) >= 0) continue;
    // The rapid list follows the order of IdentifierList, whatever order the caller passes. If it
    // holds identifiers with indexes 2 and 7, one with index 5 goes in at position 1, ahead of 7.
    const int own = IdentifierList->IndexOf(id);
    int at = rapid.Count();
    for (int i = 0; i < rapid.Count(); ++i)
      if (IdentifierList->IndexOf(rapid.Get(i)) >= own) {
        at = i;
        break;
      }
    rapid.Insert(at, id);
  }
}

void TZQCustomObject::RapidRefreshIdentValues() {
  // The result of Value() is dropped: the call is made for the evaluation itself, in list order,
  // and this object's identifiers come before those of its subsystems.
  if (IdentRapidEvaluationList)
    for (TIdentifier* id : *IdentRapidEvaluationList) id->Value();
  for (TSubsystem* s : SubsList)
    if (s->fSubSystem && s->fSubSystem != this) s->fSubSystem->RapidRefreshIdentValues();
}

void TZQCustomObject::ClearIdentRapidEvaluationList() {
  if (IdentRapidEvaluationList) IdentRapidEvaluationList->Clear();
  for (TSubsystem* s : SubsList)
    if (s->fSubSystem && s->fSubSystem != this) s->fSubSystem->ClearIdentRapidEvaluationList();
}

void TZQCustomObject::SetNilRapidIdent() {
  // This covers all identifiers of the object, not just those in the rapid evaluation list.
  for (TIdentifier* id : IdentifierList->Identifiers) id->SimulArrayValue = nullptr;
  for (TSubsystem* s : SubsList)
    if (s->fSubSystem && s->fSubSystem != this) s->fSubSystem->SetNilRapidIdent();
}

bool TZQCustomObject::InitModifiedIdentList(bool aClearList, bool aExcludeV0) {
  // Without clearing, new finds are added to what earlier calls left. The flag is passed down, so
  // the subsystems treat their own lists the same way.
  if (aClearList) ModifiedIdents.Clear();
  for (TIdentifier* id : IdentifierList->Identifiers) {
    const bool modified = id->IsModified();
    if (modified && !(aExcludeV0 && id->Name() == "v0")) ModifiedIdents.Add(id);
  }
  // Entries kept from an earlier call count too, so with aClearList false the result can be true
  // although nothing new was found.
  bool any = ModifiedIdents.Count() > 0;
  // There is no early end once any is true: the recursive call also fills the list of each
  // subsystem, so it has to reach them all.
  for (TSubsystem* s : SubsList)
    if (s->fSubSystem && s->fSubSystem != this && s->fSubSystem->InitModifiedIdentList(aClearList, aExcludeV0))
      any = true;
  return any;
}

void TZQCustomObject::InitZQObjectGOIdentList() {
  for (TModelGraphicObject* go : GOList) go->InitGOIdentList();
  for (TSubsystem* s : SubsList)
    if (s->fSubSystem && s->fSubSystem != this) s->fSubSystem->InitZQObjectGOIdentList();
}

// ---------------------------------------------------------------- renaming and dependence

int32_t TZQCustomObject::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = 0;
  for (std::string& text : Gravitation) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  for (std::string& text : ssPosition) n += expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
  return n;
}

int32_t TZQCustomObject::GetElementsDependingOnIdent(numerics::TElementType eType, const std::string& identName,
                                                     TElementList& EList, bool FullObject) {
  int32_t total = 0;
  // Without the full object only the object's own elements, which the walk
  // reaches first.
  std::vector<TObject*> elements = ElementsOf(eType, FullObject);
  // The resize can only shorten the vector, and a negative count is taken as 0: of 10 elements
  // with an own count of 4 the first 4 stay, while a count of 12 leaves all 10.
  if (!FullObject) elements.resize(std::min(elements.size(), size_t(std::max(0, ElementCount(eType, false, false)))));
  for (TObject* o : elements) {
    auto* e = dynamic_cast<TBasicElement*>(o);
    if (!e) continue;
    // The scan renames the identifier into itself: only the uses are
    // counted, and the whole name is compared however long it is.
    std::string protocol;
    TElementList found;
    // The total sums the counts of uses, while EList takes each element once and may already hold
    // entries from the caller, so the two numbers need not agree.
    total += e->ReplaceIdentifiers(identName, identName, protocol, &found);
    for (TBasicElement* f : found)
      if (EList.IndexOf(f) < 0) EList.Add(f);
  }
  return total;
}

void TZQCustomObject::GetIdentifiersFromElement(TIdentifierList& IdentList, TBasicElement* Element) {
  if (!Element) return;
  for (TIdentifier* id : IdentifierList->Identifiers) {
    // An identifier the target list already has under this name is kept and not overwritten.
    if (IdentList.FindByName(id->Name())) continue;
    std::string protocol;
    if (Element->ReplaceIdentifiers(id->Name(), id->Name(), protocol) == 0) continue;
    // The target list gets a copy of its own; the original stays in this object. Dependence data
    // is invalidated after each addition because the list has changed.
    auto* copy = new TIdentifier(&IdentList);
    copy->Assign(id);
    IdentList.Identifiers.Add(copy);
    IdentifierList->AddIdentChain(id, &IdentList);
    IdentList.InvalidateDependence();
  }
}

void TZQCustomObject::AppendIdentsFromExpression(const std::string& s, TIdentifierList* COwner) {
  int err = 0;
  // The value read and err are both dropped. What matters is the identifiers left in
  // NewIdentifiers, which then take value and comment from those of the same name in COwner.
  expr::ReadExpressionParameter(s, this, err, false);
  if (COwner)
    for (TIdentifier* id : IdentifierList->NewIdentifiers)
      if (TIdentifier* source = COwner->FindByName(id->Name())) {
        id->SetValue(source->Value());
        id->comment = source->comment;
      }
  // Cleared even without COwner, so that the next call does not treat these identifiers as new
  // again.
  IdentifierList->NewIdentifiers.Clear();
}

void TZQCustomObject::RemoveUnusedIdentifiers() {
  std::vector<TIdentifier*> unused;
  for (TIdentifier* id : IdentifierList->Identifiers) {
    if (id->Name() == "v0") continue;
    std::unique_ptr<TStringList> dependent;
    // The tests run in turn: other identifiers that depend on this one, then the object's
    // ReplaceIdentifiers, then the element lists until the first use is found.
    if (IdentifierList->DependenceTest(id, dependent)) continue;
    std::string protocol;
    TElementList users;
    ReplaceIdentifiers(id->Name(), id->Name(), protocol, &users);
    bool used = users.Count() > 0;
    for (int32_t t = 1; !used && t < numerics::ElementTypeCount; ++t) {
      if (t == numerics::etIdentifier || t == numerics::etExternal || t == numerics::etPoint) continue;
      TObjectList* list = GetElementList(numerics::TElementType(t), false, true);
      if (!list) continue;
      for (TObject* o : *list)
        if (auto* e = dynamic_cast<TBasicElement*>(o);
            e && e->ReplaceIdentifiers(id->Name(), id->Name(), protocol) > 0) {
          used = true;
          break;
        }
    }
    if (!used) unused.push_back(id);
  }
  // Deletion waits until the scan is over, because it changes the list being walked. An identifier
  // on which another one depends survives this call, even if that other one is deleted here.
  for (TIdentifier* id : unused) DeleteIdentifier(id);
}

void TZQCustomObject::DeleteIdentifier(TIdentifier* Ident) {
  if (!Ident) return;
  // No list keeps a pointer to the freed identifier.
  for (int p = 0; p < IdentifierList->Pages.Count(); ++p)
    if (TListOf<TIdentifier>* page = IdentifierList->PageList(p)) page->Remove(Ident);
  if (IdentRapidEvaluationList) IdentRapidEvaluationList->Remove(Ident);
  ModifiedIdents.Remove(Ident);
  IdentifierList->NewIdentifiers.Remove(Ident);
  // This comes after the other lists have dropped the pointer, so they still look up a living
  // object.
  IdentifierList->Identifiers.Remove(Ident);
  IdentifierList->InvalidateDependence();
}

// ---------------------------------------------------------------- variables

bool TZQCustomObject::FindVariable(const std::string& aName, TZQVariable*& Variable) {
  // Variable is written only on success; after false it still holds what the caller put there.
  auto* v = dynamic_cast<TZQVariable*>(GetElementByFullName(numerics::etVariable, aName, false));
  if (!v) return false;
  Variable = v;
  return true;
}

std::unique_ptr<TStringList> TZQCustomObject::GetVariableList(base::TExpressionType ExprType) {
  auto list = std::make_unique<TStringList>();
  for (TObject* o : ElementsOf(numerics::etVariable, true))
    if (auto* v = dynamic_cast<TZQVariable*>(o); v && v->GetIsAllowedVariableType(ExprType))
      list->AddObject(GetElementFullName(v, false), v);
  return list;
}

bool TZQCustomObject::ExpressionDependsOnVariable(const std::string& Expression) {
  // The full name is what counts, so a variable inside a subsystem is matched by its path as seen
  // from this object.
  for (TObject* v : ElementsOf(numerics::etVariable, true))
    if (v && expr::ExpressionUsesIdentifier(Expression, GetElementFullName(v, false)))
      return true;
  return false;
}

bool TZQCustomObject::DependenceVarTest(TZQVariable* Variable, std::unique_ptr<TStringList>& Dependent) {
  // The caller may pass an empty pointer or a list from an earlier call; either way it gets back a
  // list with the new hits only.
  if (!Dependent)
    Dependent = std::make_unique<TStringList>();
  else
    Dependent->Clear();
  for (TObject* o : ElementsOf(numerics::etVariable, true)) {
    auto* v = dynamic_cast<TZQVariable*>(o);
    // Only direct dependence is reported here; DependentVarList follows the chain further.
    if (v && v != Variable && v->DirectDependFrom(Variable)) Dependent->AddObject(v->Name(), v);
  }
  return Dependent->Count() > 0;
}

std::unique_ptr<TListOf<TZQVariable>> TZQCustomObject::DependentVarList(TZQVariable* Variable) {
  auto result = std::make_unique<TListOf<TZQVariable>>();
  if (!Variable) return result;
  // Each variable is expanded once, so a circle of definitions ends.
  std::unordered_set<const TZQVariable*> visited{Variable};
  std::function<void(TZQVariable*)> expand = [&](TZQVariable* v) {
    // Dependents are looked for from the owner of the variable, with this object as the fallback
    // when it has none.
    TZQCustomObject* owner = v->ElOwner() ? v->ElOwner() : this;
    std::unique_ptr<TStringList> direct;
    owner->DependenceVarTest(v, direct);
    for (int i = 0; i < direct->Count(); ++i) {
      auto* d = static_cast<TZQVariable*>(direct->Objects(i));
      // Variable itself is in visited from the start, so it is never in the result. A dependent is
      // added after its own dependents: if b uses a and c uses b, the list for a is c, b.
      if (!visited.insert(d).second) continue;
      expand(d);
      result->Add(d);
    }
  };
  expand(Variable);
  return result;
}

void TZQCustomObject::SetVarNoType() {
  // Only this object's own variables are reset; the subsystems are not reached.
  for (TZQVariable* v : VarList.List()) v->ResetExpressionType();
}

}  // namespace zq::model
