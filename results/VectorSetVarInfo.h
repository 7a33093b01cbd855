#pragma once
// The base of the variables whose value is a whole set of vectors (drawn
// as labelled arrows in the 3D windows). Not registered: only its kinds
// are.

#include <memory>

#include "results/FrcTrqVarInfo.h"
#include "sim/core/model/RunPasses.h"

namespace zq::results {

class TVectorSetVarInfo : public TFrcTrqVarInfo {
  ZQ_RW_CLASS(TVectorSetVarInfo, TFrcTrqVarInfo)
 public:
  explicit TVectorSetVarInfo(TObject* Owner) : TFrcTrqVarInfo(Owner, StaticClass()) {}
  // A new list of the set's vectors, owned by the caller; none here.
  virtual std::unique_ptr<sim::TFixedVectorList> GetSetOfVectorValue() { return nullptr; }

 protected:
  TVectorSetVarInfo(TObject* Owner, const base::TReadWriteElementClass* OwnClass) : TFrcTrqVarInfo(Owner, OwnClass) {}
};

}  // namespace zq::results
