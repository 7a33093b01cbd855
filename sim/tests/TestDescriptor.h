#pragma once
// A plotted-variable descriptor for the simulation model's own tests: the
// results layer, which owns the real one, sits above the model. It reads
// the keys that select a coordinate (name, comment, subsystems, number,
// kind) and writes them back in one short record; its value is a function
// the test gives.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "base/ReadUtil.h"
#include "sim/core/model/InitialConstraints.h"

namespace zq::sim::testing {

class TTestDescriptor : public TVariableDescriptor {
  ZQ_RW_CLASS(TTestDescriptor, TVariableDescriptor)
 public:
  explicit TTestDescriptor(TObject* Owner = nullptr) : TVariableDescriptor(Owner) {}

  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override {
    const auto integer = [&](int32_t& Field) {
      const int32_t n = base::ReadIntegerValue(Value, Err);
      if (Err == 0) Field = std::abs(n);
    };
    if (Key == "name") v_ident = Value;
    if (Key == "comment") v_comment = base::UnquoteValue(Value);
    if (Key == "subs") integer(v_isubs);
    if (Key == "isubs2") integer(v_isubs2);
    if (Key == "subref") integer(v_isubsref);
    if (Key == "ielem") integer(v_nr);
    if (Key == "loctype") {
      const int code = LocTypeCode(Value);
      if (code >= 0) v_loctype = code;
    }
    return true;
  }
  void Save(TStringList& Lines) override {
    const std::string in(size_t(2 * SpaceCount), ' ');
    Lines.Add(in + "with grvar;");
    Lines.Add(in + "  name=" + v_ident + "; comment=\"" + v_comment + "\";");
    Lines.Add(in + "  subs=" + std::to_string(v_isubs) + "; isubs2=" + std::to_string(v_isubs2) +
              "; subref=" + std::to_string(v_isubsref) + "; ielem=" + std::to_string(v_nr) +
              "; loctype=" + std::to_string(v_loctype) + ";");
  }
  std::unique_ptr<TVariableDescriptor> MakeCopy(int) const override {
    auto c = std::make_unique<TTestDescriptor>(OwnerPointer);
    c->v_type = v_type;
    c->v_isubs = v_isubs;
    c->v_nr = v_nr;
    c->v_isubs2 = v_isubs2;
    c->v_isubsref = v_isubsref;
    c->v_loctype = v_loctype;
    c->v_ident = v_ident;
    c->v_comment = v_comment;
    c->SpaceCount = SpaceCount;
    c->Value = Value;
    return c;
  }
  double CurrentValue() const override { return Value ? Value() : 0.0; }

  std::function<double()> Value;
};

// Sets VariableInfoClass to the test descriptor while it lives.
struct TTestDescriptorScope {
  TTestDescriptorScope() : fOld(VariableInfoClass) { VariableInfoClass = TTestDescriptor::StaticClass(); }
  ~TTestDescriptorScope() { VariableInfoClass = fOld; }
  const base::TReadWriteElementClass* fOld;
};

}  // namespace zq::sim::testing
