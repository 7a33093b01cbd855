#pragma once
// Reading "with grvar;" records at the top level of a text, for the tests of
// the variable records.

#include <memory>
#include <string>
#include <vector>

#include "base/ReadUtil.h"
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

// The descriptors of the records at the top level of Text; the read's error
// code goes to Err.
inline std::vector<std::unique_ptr<TVariableInfo>> ReadRecords(const std::string& Text, int32_t* Err = nullptr) {
  auto reader = base::TReadUtil::CreateFromString(Text);
  THolder h(nullptr);
  std::string s;
  h.ReadClassParameters(*reader, s);
  if (Err) *Err = reader->Err_Code;
  return std::move(h.Items);
}

// The lines, each ended by a line feed.
inline std::string Joined(TStringList& Lines) {
  std::string s;
  for (int i = 0; i < Lines.Count(); ++i) s += Lines[i] + "\n";
  return s;
}

// The records of the descriptors as they write them.
inline std::string SaveRecords(const std::vector<std::unique_ptr<TVariableInfo>>& Items) {
  TStringList lines;
  for (const auto& v : Items) v->Save(lines);
  return Joined(lines);
}

}  // namespace zq::results::testing
