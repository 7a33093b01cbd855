#pragma once
// Reading "with grvar;" records at the top level of a text, for the tests of
// the variable records.

#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"
#include "results/VariableInfo.h"

namespace zq::results::testing {

// Holds the descriptors of "with grvar;" records read at the top level.
class THolder : public base::TReadWriteElement {
  ZQ_RW_CLASS(THolder, base::TReadWriteElement)
 public:
  explicit THolder(TObject* Owner) : base::TReadWriteElement(Owner) {
    ClassList = std::make_unique<base::TClassList>();
    ClassList->Add("grvar", TVariableInfo::StaticClass());
  }
  void AddClassVariable(base::TReadWriteElement*& Element) override {
    Items.emplace_back(static_cast<TVariableInfo*>(Element));
  }
  std::vector<std::unique_ptr<TVariableInfo>> Items;
};

// The lines, each ended by a line feed.
inline std::string Joined(TStringList& Lines) {
  std::string s;
  for (int i = 0; i < Lines.Count(); ++i) s += Lines[i] + "\n";
  return s;
}

}  // namespace zq::results::testing
