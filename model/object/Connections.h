#pragma once
// A connection ties a two-body element of a sub-model whose second body is
// the External body to a body of the owner model: the element takes the
// connection's point (an oriented point on that body) as its external
// connection point. Connections live in the owner's ConnList; each owns its
// point.
//
// Record (in the owner's model text):
//   with conn; type=TJoint; element="<full name>"; extbody="<body full name>";
//     rox=..; roy=..; roz=..; [axis<i>=<n>; angle<i>=<a>; ]

#include <memory>
#include <string>

#include "model/object/ZQMBSObject.h"

namespace zq::model {

class TConnection : public TBasicElement {
  ZQ_RW_CLASS(TConnection, TBasicElement)
 public:
  explicit TConnection(TObject* Owner);
  ~TConnection() override;

  TBiLinkElement* Element() const { return fElement; }
  // Stores the element and its handle; names the connection after it.
  void SetElement(TBiLinkElement* Value);
  TZQ3dOrientedPoint* Point() const { return fPoint.get(); }
  // A copy of Value (same parent, texts, axes and angles) becomes the
  // point; the element takes it as its external connection point.
  void SetPoint(TZQ3DPoint* Value);
  numerics::TElementType ElType() const { return felType; }
  void SetElType(numerics::TElementType Value) { felType = Value; }

  void SetElOwner(TZQCustomObject* Value) override;
  int32_t ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) override;
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  void GetSimulationRefreshList(TStringList&) override {}

  int32_t ExtBodyHandle = -2;
  int32_t ElementHandle = -2;
  // Where the connection stood in ConnList when it was parked, and when
  // (a running count): returning the last parked first to its place
  // restores the list's order. -1 / 0: never parked.
  int32_t ParkedIndex = -1;
  uint64_t ParkedOrder = 0;

 private:
  TBiLinkElement* fElement = nullptr;
  std::unique_ptr<TZQ3dOrientedPoint> fPoint;
  numerics::TElementType felType = numerics::etNoType;
};

}  // namespace zq::model
