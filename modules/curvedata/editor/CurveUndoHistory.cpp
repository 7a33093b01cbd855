/*
 * Keeps undo steps as whole copies of the curve list and moves an index over them. Push and Reset
 * copy the caller's list in; Undo and Redo copy a neighbouring entry back out. Each path leaves at
 * least one entry and fIndex on a valid one.
 */
#include "modules/curvedata/editor/CurveUndoHistory.h"

namespace zq::curvedata {

namespace {
std::unique_ptr<curves::TContinuumList> CopyOf(const curves::TContinuumList& Curves) {
  auto copy = std::make_unique<curves::TContinuumList>();
  copy->Assign(Curves);
  return copy;
}
}  // namespace

TCurveUndoHistory::TCurveUndoHistory() { fEntries.push_back(std::make_unique<curves::TContinuumList>()); }

void TCurveUndoHistory::Push(const curves::TContinuumList& Curves) {
  if (Count() > fIndex + 1) fEntries.resize(size_t(fIndex + 1));
  // One erase is enough because a push adds one entry: a full 21 drops to 20, and the new snapshot
  // becomes index 20.
  if (Count() > MaxEntries - 1) fEntries.erase(fEntries.begin());
  fEntries.push_back(CopyOf(Curves));
  fIndex = Count() - 1;
}

void TCurveUndoHistory::Reset(const curves::TContinuumList& Curves) {
  fEntries.clear();
  fEntries.push_back(CopyOf(Curves));
  fIndex = 0;
}

bool TCurveUndoHistory::Undo(curves::TContinuumList& Curves) {
  if (!CanUndo()) return false;
  Curves.Assign(*fEntries[size_t(fIndex - 1)]);
  --fIndex;
  return true;
}

bool TCurveUndoHistory::Redo(curves::TContinuumList& Curves) {
  if (!CanRedo()) return false;
  Curves.Assign(*fEntries[size_t(fIndex + 1)]);
  ++fIndex;
  return true;
}

}  // namespace zq::curvedata
