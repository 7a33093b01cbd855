#pragma once
// TContinuumList: an owning list of continua. It holds a family of curves
// (one per value of a parameter, interpolated by a fractional member index),
// the contours of one cross-section (outer contours and holes), or the
// profiles between which a skin surface is built.
//
// Its text form is the members' texts one after another; every member after
// the first starts with its "continuum" header line, where the reader splits
// the text. A member without nodes writes nothing and does not come back.

#include <string>

#include "curves/Continuum.h"
#include "numerics/DyxOArr.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Stream.h"

namespace zq::curves {

class TContinuumList : public TListOf<TCustomContinuum> {
  ZQ_CLASS(TContinuumList, TObject)
 public:
  TContinuumList() = default;
  ~TContinuumList() override;

  // False after creation; none of the operations here change it.
  bool Modified() const { return FModified; }
  // The class of the continua that AddNew and the reader create
  // (TCustomContinuum by default); a class that is not a continuum class is
  // refused.
  RCustomContinuum ItemType() const { return FItemType; }
  void SetItemType(RCustomContinuum Value);
  // Some member has a node given by an expression.
  bool Symbolic() const;

  TCustomContinuum* GetItem(int Index) const { return Get(Index); }
  // Replaces member Index (the old one is destroyed).
  void SetItem(int Index, TCustomContinuum* Item) { Put(Index, Item); }
  // Appends a new empty member of ItemType and returns it.
  TCustomContinuum* AddNew();

  // Copies through the text form.
  void Assign(const TContinuumList& Obj);
  void WriteToStream(TStringStream& Stream, int Spaces) const;
  std::string WriteToString(int Spaces) const;
  bool WriteToFile(const std::string& FileName) const;
  // Reads members until the end of the stream; the first member that fails
  // ends the reading with false (the members read before stay). An empty
  // stream gives false.
  bool ReadFromStream(TStream& Stream, bool ClearBefore);
  // Reads a text, also one stored in braces, into an emptied list.
  bool ReadFromString(const std::string& S);
  bool ReadFromFile(const std::string& FileName);

  // y(aX) of the family at a fractional member index: linear between
  // neighbouring members, fading to 0 at index -1 below the first member and
  // growing in proportion to the index beyond the last. The list must not
  // be empty.
  double GetInterpolatedValue(double aFloatIndex, double aX);
  // Sample parameter coordinates for all members: the fixed points of every
  // member (corners always twice) and about Required in all, the rest spread
  // over the curved runs of all members in proportion to their turning.
  // Points gets one row of max(Required, fixed points) places per member
  // (zeros for a member with fewer than 2 items), Index the number of values
  // in each row.
  void OptimizePoints(int Required, numerics::TIntArray& Index, numerics::TDoubleMatrix& Points);
  // One common set of sample positions per member at the same fractions of
  // each member's parameter length, for a skin between the members; returns
  // the number per member. Smoothing tells whether the members differ in
  // node count or hold curved segments.
  int GetPointsToSkin(int Required, numerics::TDoubleMatrix& MPoints, bool& Smoothing);
  // Area and second moments about the axes of the section bounded by all
  // members (about Points samples), holes taken away whichever way the
  // contours run. Always true.
  bool SectionParameters(int Points, double& F, double& Jx0, double& Jy0, double& Jxy0);

 protected:
  void Notify(TCustomContinuum* Item, TListNotification Action) override;

  bool FModified = false;
  RCustomContinuum FItemType = TCustomContinuum::StaticClass();
};

}  // namespace zq::curves
