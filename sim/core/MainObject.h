#pragma once
// The simulation model: the single object that turns the input model into
// simulation subsystems and trees and drives every step. So far it holds
// the trees and answers the model time.

#include <memory>

#include "numerics/OOList.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

// A subsystem tree: subsystems integrated together as one system.
class TTreeInfo : public TObject {
  ZQ_CLASS(TTreeInfo, TObject)
 public:
  double Time() const { return fTime; }
  void SetTime(double t) { fTime = t; }

 private:
  double fTime = 0;
};

// The trees of the open model, in the order they were formed (owning).
class TTreeList : public numerics::TOOListOf<TTreeInfo> {};

class TMainObject : public TObject {
  ZQ_CLASS(TMainObject, TObject)
 public:
  // The model time: the time of the first tree, 0 when there is none.
  double GetMOTime() const;
};

// The single simulation model and the trees of the open model, from load to
// unload.
extern std::unique_ptr<TMainObject> MainObject;
extern std::unique_ptr<TTreeList> TreeList;

// Unit start-up: creates the model object and the tree list, and lets the
// program messages read the model time. Shutdown frees them.
void InitMainObjectUnit();
void FreeMainObjectUnit();

}  // namespace zq::sim
