/*
 * Keeps the item's caption, version and real-time flag in step with those of the wellpath it
 * holds. Reading copies them from the wellpath to the item after the XML is read, writing copies
 * them the other way before the element is made.
 */
#include "modules/drillstring/wellpath/WellpathItem.h"

#include "modules/drillstring/wellpath/WellpathFiles.h"

namespace zq::modules::drillstring {

namespace {
// AddWellpathToXML returns no node, so the element it appended is found again as the last child of
// node type 1, an element; text after it does not count.
TXMLNode LastChildElement(TXMLNode aParent) {
  TXMLNode Last;
  for (TXMLNode c = aParent.FirstChild(); c; c = c.NextSibling())
    if (c.NodeType() == 1) Last = c;
  return Last;
}
}  // namespace

void TDSAWellpathItem::Assign(const TDSAInfoItem& aSource) {
  TDSAInfoItem::Assign(aSource);
  Wellpath.Caption = Caption;
}

void TDSAWellpathItem::LoadFromXMLNode(TXMLNode aRoot) {
  LoadWellpathFromXMLNode(Wellpath, aRoot);
  Caption = Wellpath.Caption;
  Version = Wellpath.Version;
  RealTimeData = Wellpath.RealTimeData;
}

TXMLNode TDSAWellpathItem::AddToXML(TXMLDocument& aDoc, TXMLNode aRoot, bool) {
  // An item that need not be saved adds nothing and gives an empty node.
  if (!NeedToSaveItem()) return TXMLNode();
  Wellpath.Caption = Caption;
  Wellpath.Version = Version;
  Wellpath.RealTimeData = RealTimeData;
  AddWellpathToXML(Wellpath, aDoc, aRoot);
  return aRoot ? LastChildElement(aRoot) : aDoc.DocumentElement();
}

}  // namespace zq::modules::drillstring
