#pragma once
// TCustomContinuum: a piecewise plane curve, an ordered owning list of
// TCurve nodes. Item 0 is the start node and item k >= 1 the segment from
// node k-1 to node k, of the kind of the item's class. A continuum is open
// or closed (a closed contour of n distinct points is stored with n + 1
// nodes, the last equal to the first; a full circle is the closed shape of
// exactly two items whose second is a TCircle).
//
// Two running coordinates are kept, both 0 at node 0: the parameter
// coordinate (each node's Path; its unit depends on the segment kinds) and
// the arc coordinate (SStart, SEnd of each segment; chords of
// NPointforLength for curved kinds other than arcs).
//
// Changes set Modified and, outside update blocks, call Changed with a flag
// value: 0 end of an update block, 1 closed flag, 2 parameter, 4 a node's X,
// 8 a node's Y, 32 a node's smoothness, 60 a node added or removed. Queries
// call Refresh first when Modified is set.
//
// The text form is one line per node after an optional header line:
//   continuum [closed] [param=<real>]
//   X <TAB> Y [<TAB> edge] [<TAB> M=<int>] [<TAB> N=<int>] [<TAB> L|S|S2|B|C]
// with coordinates as numbers or expression texts in double quotes. Numbers
// are read and written with '.' and nothing global changes, so any thread may
// read or write its own continua.

#include <cstdint>
#include <string>

#include "curves/Curve.h"
#include "curves/CurveKinds.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Stream.h"

namespace zq::curves {

enum TContinuumExtrapolationMode : int { exmContinue = 0, exmSameValue = 1, exmSameIncline = 2, exmZero = 3 };

using TColor = uint32_t;
constexpr TColor clBlack = 0;

class TCustomContinuum : public TListOf<TCurve> {
  ZQ_CLASS(TCustomContinuum, TObject)
 public:
  TCustomContinuum();
  ~TCustomContinuum() override;

  // Removes and destroys every node; the continuum becomes open and
  // forgets a predefined orientation.
  virtual void Clear();
  // The same without the nodes' own removal notifications.
  void Clear2();

  TCurve* GetItem(int Index) const { return Get(Index); }
  // Replaces node Index (the old one is destroyed).
  void SetItem(int Index, TCurve* ACurve) { Put(Index, ACurve); }
  // Swaps two nodes and their indices without notifications.
  void Exchange(int Index1, int Index2);
  // Every node's index := its position.
  void SetIndexing();

  void BeginUpdate() { ++UpdateLevel; }
  void EndUpdate();
  int GetUpdateLevel() const { return UpdateLevel; }
  // Sets Modified and, outside update blocks, calls Changed.
  void NotifyChange(uint8_t Flags, TCurve* Curve);
  // The hook for descendants.
  virtual void Changed(uint8_t Flags, TCurve* Curve) {}

  bool Closed() const { return FClosed; }
  void SetClosed(bool Value);
  double Parameter() const { return FParameter; }
  void SetParameter(double Value);
  bool Modified() const { return FModified; }
  // Writing false skips the next refresh.
  void SetModified(bool Value);
  // True for clockwise, and when the orientation cannot be told.
  bool Clockwise();
  // Fixes the orientation; it is then not recomputed.
  void SetClockwise(bool Value);
  // Some node's coordinate is an expression.
  bool Symbolic() const;
  // Exactly two items, the second a TCircle.
  bool IsFullCircle() const;

  // Recomputes every segment's data when Modified.
  void Refresh();

  // Text form. Writing a plain open continuum at stream position 0 leaves
  // out the header line; lines end with CR LF.
  bool WriteToStream(TStringStream& Stream, int Spaces) const;
  bool WriteToString(std::string& S, int Spaces) const;
  // The text with 4 blanks of indent; empty without nodes.
  std::string AsString() const;
  // Writes AsString to the file, after its existing lines with AppendMode.
  bool WriteToFile(const std::string& FileName, bool AppendMode) const;
  // Reads one continuum and leaves the stream at the token where reading
  // stopped (the next continuum's header, say). Text without a byte-order
  // mark is UTF-8 in a memory stream and in the ANSI code page otherwise.
  // True when a continuum with at least one node was read.
  bool ReadFromStream(TStream& Stream);
  // Reads a text, also one stored in braces.
  bool ReadFromString(const std::string& S);
  bool ReadFromFile(const std::string& aFileName);
  // Copies through the text form.
  void Assign(const TCustomContinuum& Obj);

  TContinuumExtrapolationMode ExtrapolationMode = exmContinue;
  bool Visible = true;
  TColor Color = clBlack;
  bool FClearingInProgress = false;
  bool FastSearch = false;
  int CurrentIndex = 0;
  void* HiddenParent = nullptr;
  int NPointforLength = 20;

 protected:
  void Notify(TCurve* Item, TListNotification Action) override;
  // +1 counter-clockwise, -1 clockwise, 0 unknown.
  int ComputeOrientation();

  bool FClosed = false;
  bool FModified = true;
  double FParameter = 0;
  int UpdateLevel = 0;

 private:
  bool ReadFromStreamAs(TStream& Stream, bool Utf8);

  int FClockwiseTag = 0;
  bool FClockwisePredefined = false;
  bool Indexing = true;
  int IndexFound = 0;
  bool fRefreshing = false;

  friend class TCurve;
  friend class TModifiedHold;
};

using RCustomContinuum = const TClass*;

// Holds a continuum's modified flag off while the segments it prepares are
// evaluated, so that the evaluations do not refresh it again.
class TModifiedHold {
 public:
  explicit TModifiedHold(TCustomContinuum* C);
  ~TModifiedHold();
  TModifiedHold(const TModifiedHold&) = delete;
  TModifiedHold& operator=(const TModifiedHold&) = delete;

 private:
  TCustomContinuum* fC;
  bool fSaved = false;
};

}  // namespace zq::curves
