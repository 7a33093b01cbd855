#pragma once
// Expression variables: a descriptor whose value is the result of an
// operation list, written after its record as a "with oprlist;" section:
//
//   <record of the variable>
//     with oprlist;
//       <the list's variables, "with grvar;" records>
//       with operation;
//         oprtype=<code>;
//         name=<result name>;
//         iftype=<condition>;            (codes 13 and 14)
//         with operand;
//           otype=<kind>; name=<name>;
//           value=<text, variable or row index>;   (kinds 0, 2, 3)
//     with listend;
//
// Until the computed variables evaluate their rows, the rows are kept as
// read (TKeptOprList) and written back in this form.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "results/VariableInfo.h"

namespace zq::results {

class TSymbolVarInfo : public TVariableInfoOO {
  ZQ_RW_CLASS(TSymbolVarInfo, TVariableInfoOO)
 public:
  explicit TSymbolVarInfo(TObject* Owner) : TVariableInfoOO(Owner, StaticClass()) {}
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

  std::unique_ptr<TBasicOprList> v_oprlist;
};

// An operation list whose rows are kept as read.
class TKeptOprList : public TBasicOprList {
 public:
  struct TOperand {
    std::string Kind, Name, Value;
  };
  struct TRow : public TObject {
    std::string Code, Name, IfType;
    std::vector<TOperand> Operands;
    bool IsIf() const { return Code == "13" || Code == "14"; }
  };

  void OprListSave(TStringList& Lines, int Level) override;
  int OprListRead(base::TReadUtil& Reader, int ISubs) override;
  std::unique_ptr<TBasicOprList> Copy(int RowCount) override;
  TRow* Row(int i) const { return static_cast<TRow*>(Get(i)); }
  // Every variable of the list fits the open model.
  bool VerifyListVariables(bool IgnoreNonCompatible);

  TVariableInfoList VarInfoList;
};

// Makes the operation list of an expression variable; a kept list unless
// the computed variables install their own.
extern std::function<std::unique_ptr<TBasicOprList>()> NewOprList;

// The variable whose header ("with grvar;", or "with oprlist;" for an
// expression given by its list alone) has just been read: its record is
// read, the header after it left for the caller.
std::unique_ptr<TVariableInfo> ReadVariableAfterHeader(bool OprList, base::TReadUtil& Reader, int ISubs);

}  // namespace zq::results
