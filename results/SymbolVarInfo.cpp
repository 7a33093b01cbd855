/*
 * Implements a plot variable whose value is computed from an expression, held as an operator list
 * that refers to further variables. The value provider evaluates the list on demand, while
 * compatibility, two-dimensionality and subsystem changes are answered by going through the list's
 * variables. ReadVariableAfterHeader builds either such a variable or an ordinary one from the
 * input.
 */
#include "results/SymbolVarInfo.h"

#include "base/ReadUtil.h"
#include "sim/core/MainObject.h"

namespace zq::results {

// Replaceable factory for the list that reading fills. Most methods here need a TOprList; with
// another kind OprList() yields null and they take their fallback.
std::function<std::unique_ptr<TBasicOprList>()> NewOprList = [] { return std::make_unique<TOprList>(); };

// ------------------------------------------------------------ TSymbolVarInfo

TSymbolVarInfo::TSymbolVarInfo(TObject* Owner) : TVariableInfoOO(Owner, StaticClass()) { BindValueProvider(); }

TSymbolVarInfo::~TSymbolVarInfo() = default;

TOprList* TSymbolVarInfo::OprList() const { return dynamic_cast<TOprList*>(v_oprlist.get()); }

void TSymbolVarInfo::BindValueProvider() {
  // The function captures this object, so it must be bound anew whenever a copy could have
  // replaced it. Without a main object the time is 0.
  fOnGetRealValue = [this] {
    TOprList* list = OprList();
    if (!list) return 0.0;
    double s = 0;
    Coordin v;
    list->GetResult(s, v, sim::MainObject ? sim::MainObject->GetMOTime() : 0.0, 0.0, -1);
    return s;
  };
}

void TSymbolVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  if (v_oprlist) v_oprlist->OprListSave(Lines, SpaceCount);
}

void TSymbolVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVariableInfoOO::Assign(Source, Index);
  // The copied provider would read the source's list.
  BindValueProvider();
  const auto* s = dynamic_cast<const TSymbolVarInfo*>(Source);
  // Assigning to itself must stop here, because the reset below would destroy the very list to be
  // copied.
  if (!s || s == this) return;
  v_oprlist.reset();
  if (const TOprList* list = s->OprList())
    v_oprlist = list->FullCopy();
  else if (s->v_oprlist)
    v_oprlist = s->v_oprlist->Copy(s->v_oprlist->Count());
}

bool TSymbolVarInfo::GetIs2DPlot() const {
  const TOprList* list = OprList();
  if (!list) return false;
  for (int i = 0; i < list->VarInfoList.Count(); ++i)
    if (list->VarInfoList.GetItem(i)->GetIs2DPlot()) return true;
  return false;
}

bool TSymbolVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  NeedSetName = false;
  TOprList* list = OprList();
  return list && list->VerifyListVariables(IgnoreNonCompatible);
}

void TSymbolVarInfo::InitTargets() {
  fTargets = v_restype != 0 ? DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR})
                            : DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR});
}

void TSymbolVarInfo::CorrectSubs(int ISubsNew) {
  TVariableInfoOO::CorrectSubs(ISubsNew);
  if (TOprList* list = OprList())
    for (int i = 0; i < list->VarInfoList.Count(); ++i) list->VarInfoList.GetItem(i)->CorrectSubs(ISubsNew);
}

bool TSymbolVarInfo::EqualTo(TVariableInfo& Other) {
  const bool equal = TVariableInfoOO::EqualTo(Other);
  // Binding again ensures that the provider reads this object's list whatever the base comparison
  // did.
  BindValueProvider();
  return equal;
}

std::unique_ptr<TVariableInfo> ReadVariableAfterHeader(bool OprList, base::TReadUtil& Reader, int ISubs) {
  if (OprList) {
    auto symbol = std::make_unique<TSymbolVarInfo>(nullptr);
    symbol->v_oprlist = NewOprList();
    symbol->v_oprlist->OprListRead(Reader, ISubs);
    // The name and comment come from the list, so they can be taken over only after it has been
    // read.
    symbol->v_ident = symbol->v_oprlist->lName;
    symbol->v_comment = symbol->v_oprlist->lComment;
    return symbol;
  }
  auto* raw = new TVariableInfo(nullptr);
  TVariableInfo* v = raw;
  std::string next;
  TVariableInfo::Read(v, raw, next, Reader, ISubs);
  // Read may put another object in v; the first one is then deleted here, and the caller owns just
  // the one returned.
  if (v != raw) delete raw;
  return std::unique_ptr<TVariableInfo>(v);
}

}  // namespace zq::results
