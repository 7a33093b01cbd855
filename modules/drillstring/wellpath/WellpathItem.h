#pragma once
// A wellpath as a project item: the item's caption, version and real-time
// flag are the wellpath's own when it is written or read.

#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/db/InfoItem.h"
#include "modules/drillstring/trajectory/Wellpath.h"

namespace zq::modules::drillstring {

class TDSAWellpathItem : public TDSAInfoItem {
 public:
  explicit TDSAWellpathItem(TDSAInfoList* aOwner = nullptr) : TDSAInfoItem(ditWellpath, aOwner) {}
  TWellpath Wellpath;

  void Assign(const TDSAInfoItem& aSource) override;
  void LoadFromXMLNode(TXMLNode aRoot) override;
  TXMLNode AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool aSaveUsedDBItems) override;
};

}  // namespace zq::modules::drillstring
