#pragma once
// Expression variables: a descriptor whose value is the result of an
// operation list (TOprList, results/OprList.h), written after its record as
// a "with oprlist;" section. Its value provider is its list's result at the
// model time, bound when the variable is made, copied or read.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/OprList.h"
#include "results/VariableInfo.h"

namespace zq::results {

class TSymbolVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TSymbolVarInfo, TVariableInfoOO)
 public:
  explicit TSymbolVarInfo(TObject* Owner);
  ~TSymbolVarInfo() override;
  std::string GetTypeName() const override { return "expression"; }
  // The record, then the operation list one level deeper.
  void SaveKeys(TStringList& Lines) override;
  // A copy of the source's whole list (none when it has none).
  void Assign(const TVariableInfo* Source, int Index) override;
  bool GetIs2DPlot() const override;
  // Never asks for names; compatible when its list's variables all are.
  bool CheckCompatibilityWithCurrentObject(bool& NeedSetName, bool IgnoreNonCompatible) override;
  void InitTargets() override;
  std::string GetStandardIdentifier(int Kind, const std::string& ElementNames) const override { return "Expression"; }
  // The list's variables follow the subsystem too.
  void CorrectSubs(int ISubsNew) override;
  // Compares as every descriptor does, but keeps its own list as its value
  // provider (the other's would read the other's list, which may go first).
  bool EqualTo(TVariableInfo& Other) override;
  // The list as the computed variables' list (nil for none or another kind).
  TOprList* OprList() const;
  // Makes the value provider the list's result at the model time (last
  // row); 0 without a list.
  void BindValueProvider();

  std::unique_ptr<TBasicOprList> v_oprlist;
};

// Makes the operation list of an expression variable (a TOprList).
extern std::function<std::unique_ptr<TBasicOprList>()> NewOprList;

// The variable whose header ("with grvar;", or "with oprlist;" for an
// expression given by its list alone) has just been read: its record is
// read, the header after it left for the caller.
std::unique_ptr<TVariableInfo> ReadVariableAfterHeader(bool OprList, base::TReadUtil& Reader, int ISubs);

}  // namespace zq::results
