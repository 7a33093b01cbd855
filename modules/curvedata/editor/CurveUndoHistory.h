#pragma once
// The curve editor's undo history: whole snapshots of the edited curve list.
// Entry UndoIndex is the snapshot that matches the curves shown. A new
// snapshot drops the entries after UndoIndex (the redo steps) and, once the
// history would exceed 21 entries, the oldest one. A new history holds one
// empty snapshot.

#include <memory>
#include <vector>

#include "curves/ContinuumList.h"

namespace zq::curvedata {

class TCurveUndoHistory {
 public:
  static constexpr int MaxEntries = 21;

  TCurveUndoHistory();

  int Count() const { return int(fEntries.size()); }
  int UndoIndex() const { return fIndex; }
  bool CanUndo() const { return fIndex > 0; }
  bool CanRedo() const { return fIndex < Count() - 1; }
  const curves::TContinuumList& Entry(int Index) const { return *fEntries.at(size_t(Index)); }

  // Appends a copy of Curves as the entry matching the shown state.
  void Push(const curves::TContinuumList& Curves);
  // The history becomes one snapshot of Curves, entry 0.
  void Reset(const curves::TContinuumList& Curves);
  // Curves takes a copy of the previous (next) entry; false, with nothing
  // changed, when there is none.
  bool Undo(curves::TContinuumList& Curves);
  bool Redo(curves::TContinuumList& Curves);

 private:
  std::vector<std::unique_ptr<curves::TContinuumList>> fEntries;
  int fIndex = 0;
};

}  // namespace zq::curvedata
