#include "sim/integration/eom/TreeEquationServices.h"

#include "sim/integration/eom/CutJointReactions.h"

namespace zq::sim {

TTreeEquationServices BuiltTreeEquationServices() {
  TTreeEquationServices s;
  s.ComputeCutForcesNSM = [](const TCutForcesContext& Context) { ComputeCutForcesNSM(Context); };
  return s;
}

}  // namespace zq::sim
