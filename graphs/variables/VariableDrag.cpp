/*
 * Recognises dragged variables by their run-time type and checks by the drop target bits whether
 * graph windows accept them. A null or foreign object gives null or false, so callers can test the
 * result directly.
 */
#include "graphs/variables/VariableDrag.h"

namespace zq::graphs {

base::TZQCustomDragObject* VariableCarrier(TObject* Sender, TObject* Source) {
  auto* carrier = dynamic_cast<base::TZQCustomDragObject*>(Source);
  if (!carrier || static_cast<TObject*>(carrier->Sender) == Sender) return nullptr;
  return carrier;
}

results::TCustomVariable* CarriedVariable(void* Item) {
  // The cast from void cannot be checked, so an item must have been stored as a TObject pointer;
  // only the step from there to the variable is tested.
  return dynamic_cast<results::TCustomVariable*>(static_cast<TObject*>(Item));
}

bool AllowedInGraphWindows(const results::TCustomVariable* V) {
  return V && (V->GetAvailDropTargets() & results::DropSet({results::dtGRAPHIC_WINDOW})) != 0;
}

}  // namespace zq::graphs
