#include "results/SymbolVarInfo.h"

#include <algorithm>

#include "base/ReadUtil.h"
#include "platform/rtl/Strings.h"

namespace zq::results {

std::function<std::unique_ptr<TBasicOprList>()> NewOprList = [] { return std::make_unique<TKeptOprList>(); };

// ------------------------------------------------------------ TSymbolVarInfo

TSymbolVarInfo::~TSymbolVarInfo() = default;

void TSymbolVarInfo::SaveKeys(TStringList& Lines) {
  TVariableInfoOO::SaveKeys(Lines);
  if (v_oprlist) v_oprlist->OprListSave(Lines, SpaceCount);
}

void TSymbolVarInfo::Assign(const TVariableInfo* Source, int Index) {
  TVariableInfoOO::Assign(Source, Index);
  const auto* s = dynamic_cast<const TSymbolVarInfo*>(Source);
  if (!s || s == this) return;
  v_oprlist.reset();
  if (!s->v_oprlist) return;
  v_oprlist = s->v_oprlist->Copy(s->v_oprlist->Count());
  v_oprlist->lComment = s->v_oprlist->lComment;
}

bool TSymbolVarInfo::GetIs2DPlot() const {
  const auto* list = dynamic_cast<const TKeptOprList*>(v_oprlist.get());
  if (!list) return false;
  for (int i = 0; i < list->VarInfoList.Count(); ++i)
    if (list->VarInfoList.GetItem(i)->GetIs2DPlot()) return true;
  return false;
}

bool TSymbolVarInfo::CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) {
  NeedSetName = false;
  auto* list = dynamic_cast<TKeptOprList*>(v_oprlist.get());
  return list && list->VerifyListVariables(IgnoreNonCompatible);
}

void TSymbolVarInfo::InitTargets() {
  fTargets = v_restype != 0 ? DropSet({dtANIMATION_WINDOW, dtEXPRESSION_VAR})
                            : DropSet({dtGRAPHIC_WINDOW, dtVARLIST_WINDOW, dtEXPRESSION_VAR});
}

std::unique_ptr<TVariableInfo> ReadVariableAfterHeader(bool OprList, base::TReadUtil& Reader, int ISubs) {
  if (OprList) {
    auto symbol = std::make_unique<TSymbolVarInfo>(nullptr);
    symbol->v_oprlist = NewOprList();
    symbol->v_oprlist->OprListRead(Reader, ISubs);
    symbol->v_ident = symbol->v_oprlist->lName;
    symbol->v_comment = symbol->v_oprlist->lComment;
    return symbol;
  }
  auto* raw = new TVariableInfo(nullptr);
  TVariableInfo* v = raw;
  std::string next;
  TVariableInfo::Read(v, raw, next, Reader, ISubs);
  if (v != raw) delete raw;
  return std::unique_ptr<TVariableInfo>(v);
}

// -------------------------------------------------------------- TKeptOprList

namespace {

std::string Units(int n) { return std::string(size_t(2 * std::max(n, 0)), ' '); }

// The blank-free lower-case name of a header statement, empty for a key.
std::string HeaderName(const std::string& S) {
  if (!StartsStr("with ", S)) return {};
  return LowerCase(base::RemoveBlanks(std::string_view(S).substr(5)));
}

}  // namespace

void TKeptOprList::OprListSave(TStringList& Lines, int Level) {
  if (Count() == 0) return;
  const int s = Level;
  Lines.Add(Units(s + 1) + "with oprlist;");
  for (int i = 0; i < VarInfoList.Count(); ++i) {
    TVariableInfo* v = VarInfoList.GetItem(i);
    v->SpaceCount = s + 2;
    v->Save(Lines);
  }
  for (int i = 0; i < Count(); ++i) {
    const TRow& r = *Row(i);
    Lines.Add(Units(s + 2) + "with operation;");
    Lines.Add(Units(s + 2) + "  oprtype=" + r.Code + ";");
    Lines.Add(Units(s + 2) + "  name=" + r.Name + ";");
    if (r.IsIf()) Lines.Add(Units(s + 2) + "  iftype=" + r.IfType + ";");
    for (const TOperand& o : r.Operands) {
      Lines.Add(Units(s + 3) + "with operand;");
      Lines.Add(Units(s + 3) + "  otype=" + o.Kind + "; name=" + o.Name + "; ");
      if (o.Kind == "0" || o.Kind == "2" || o.Kind == "3") Lines.Add(Units(s + 3) + "  value=" + o.Value + ";");
    }
  }
  Lines.Add(Units(s + 1) + "with listend;");
  Lines.Add("");
}

int TKeptOprList::OprListRead(base::TReadUtil& Reader, int ISubs) {
  TRow* row = nullptr;
  TOperand* operand = nullptr;
  std::string S = Trim(Reader.ReadNextStatement());
  for (;;) {
    if (Reader.FlagEnd) return 0;
    const std::string name = HeaderName(S);
    if (name.empty()) {
      // Keys of the row or operand being read; others are passed over.
      const size_t eq = S.find('=');
      const std::string key = eq == std::string::npos ? std::string() : LowerCase(base::RemoveBlanks(S.substr(0, eq)));
      const std::string value = eq == std::string::npos ? std::string() : Trim(S.substr(eq + 1));
      if (operand) {
        if (key == "otype") operand->Kind = value;
        if (key == "name") operand->Name = value;
        if (key == "value") operand->Value = value;
      } else if (row) {
        if (key == "oprtype") row->Code = value;
        if (key == "name") row->Name = value;
        if (key == "iftype" && row->IsIf()) row->IfType = value.substr(0, std::min<size_t>(2, value.size()));
      }
      S = Trim(Reader.ReadNextStatement());
      continue;
    }
    if (name == "grvar" || name == "oprlist") {
      // A variable of the list (a computed variable of its own for a list
      // inside the list); the header after it comes next.
      operand = nullptr;
      VarInfoList.Add(ReadVariableAfterHeader(name == "oprlist", Reader, ISubs));
      if (Reader.FlagEnd || Reader.Err_Code != 0) return 0;
    } else if (name == "operation") {
      row = new TRow;
      Add(row);
      operand = nullptr;
    } else if (name == "operand" && row) {
      row->Operands.emplace_back();
      operand = &row->Operands.back();
    } else if (name == "listend") {
      // The header after the list ends the variable's record; it is read
      // again by the record's owner.
      S = Trim(Reader.ReadNextStatement());
      if (Reader.FlagEnd && S.empty()) return 0;
      Reader.line = S + ";" + Reader.line;
      Reader.FlagEnd = false;
      return StartsStr("with ", S) ? base::SectionKeywordIndex(std::string_view(S).substr(5)) : 0;
    } else {
      Reader.FlagEnd = true;
      return base::SectionKeywordIndex(name);
    }
    S = Trim(Reader.ReadNextStatement());
  }
}

std::unique_ptr<TBasicOprList> TKeptOprList::Copy(int RowCount) {
  auto copy = std::make_unique<TKeptOprList>();
  copy->lName = lName;
  copy->VarInfoList.Assign(VarInfoList);
  for (int i = 0; i < std::min(RowCount, Count()); ++i) {
    auto* r = new TRow;
    r->Code = Row(i)->Code;
    r->Name = Row(i)->Name;
    r->IfType = Row(i)->IfType;
    r->Operands = Row(i)->Operands;
    copy->Add(r);
  }
  return copy;
}

bool TKeptOprList::VerifyListVariables(bool IgnoreNonCompatible) {
  for (int i = 0; i < VarInfoList.Count(); ++i) {
    bool needSetName = false;
    if (!VarInfoList.GetItem(i)->CheckCompatibilityWithCurrentObject(needSetName, IgnoreNonCompatible)) return false;
  }
  return true;
}

}  // namespace zq::results
