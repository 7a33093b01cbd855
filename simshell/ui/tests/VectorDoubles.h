#pragma once
// Variables for animation vectors whose values a test sets: a point, a
// vector of a chosen kind, and a set of vectors. Copies share the value
// source, as copies of a real descriptor read the same model.

#include <functional>
#include <memory>

#include "results/VariableInfo.h"
#include "results/VectorSetVarInfo.h"

namespace zq::simshell::testing {

using TValueSource = std::function<void(results::Coordin& Vector, results::Coordin& Point)>;

class TVectorDouble : public results::TVariableInfo {
  ZQ_RW_CLASS(TVectorDouble, results::TVariableInfo)
 public:
  explicit TVectorDouble(TObject* Owner = nullptr) : results::TVariableInfo(Owner) {}
  results::TVectorType Kind = results::vtPoint;
  TValueSource Source;
  results::TAvailDropTarget Targets = results::DropSet({results::dtANIMATION_WINDOW, results::dtGRAPHIC_WINDOW});
  results::TVectorType GetVectorType() const override { return Kind; }
  void InitTargets() override { fTargets = Targets; }
  void GetVectValue(results::Coordin& V, results::Coordin& P) override {
    V = {0, 0, 0};
    P = {0, 0, 0};
    if (Source) Source(V, P);
  }
  void Assign(const results::TVariableInfo* S, int Index) override {
    results::TVariableInfo::Assign(S, Index);
    if (auto* d = dynamic_cast<const TVectorDouble*>(S)) {
      Kind = d->Kind;
      Source = d->Source;
      Targets = d->Targets;
    }
  }
};

// A set of Count forces at the points (k, 0, 0), each (0, 0, k + 1).
class TVectorSetDouble : public results::TVectorSetVarInfo {
  ZQ_RW_CLASS(TVectorSetDouble, results::TVectorSetVarInfo)
 public:
  explicit TVectorSetDouble(TObject* Owner = nullptr) : results::TVectorSetVarInfo(Owner, StaticClass()) {}
  int Count = 3;
  results::TVectorType GetVectorType() const override { return results::vtVectorSet; }
  std::unique_ptr<sim::TFixedVectorList> GetSetOfVectorValue() override {
    auto list = std::make_unique<sim::TFixedVectorList>();
    for (int k = 0; k < Count; ++k) {
      sim::TFixedVector* v = list->NewVector();
      v->Vector = numerics::TVector3(0, 0, k + 1);
      v->Point = numerics::TVector3(k, 0, 0);
      v->VectorType = sim::vtForce;
      list->Add(v);
    }
    return list;
  }
  void Assign(const results::TVariableInfo* S, int Index) override {
    results::TVectorSetVarInfo::Assign(S, Index);
    if (auto* d = dynamic_cast<const TVectorSetDouble*>(S)) Count = d->Count;
  }
};

}  // namespace zq::simshell::testing
