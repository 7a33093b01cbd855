#pragma once
// The number format of one string-grid column of database parameters: how a
// real is written and how wide the column is. Stored in the database XML as
// the element "SGCellFormat" and in the model text as a "with format;" block.

#include <string>
#include <vector>

#include "modules/drillstring/SAXUtils.h"
#include "modules/drillstring/XMLUtils.h"
#include "platform/rtl/FloatFormat.h"

namespace zq::modules::drillstring {

class TStringGridCellFormat {
 public:
  // 0 general, 1 exponent, 2 fixed-point in files.
  TFloatFormat FloatFormat = ffFixed;
  int Precision = 6;
  int Digits = 3;
  int ColumnWidth = 80;

  void Assign(const TStringGridCellFormat& Source);
  void AddToXML(TXMLDocument& Doc, TXMLNode Parent) const;
  // Only an element named "SGCellFormat" (any case) is read; children that
  // are missing or "NULL" leave their fields.
  void LoadFromXMLNode(TXMLNode Element);

  // Handlers for a streaming reader whose context names the current element.
  void OnStartElement(const TSAXContext&) {}
  void OnEndElement(const TSAXContext&) {}
  void OnCharacters(const TSAXContext& Context, const std::string& Text);

  // Appends "  with format;" and the four lines of the fields.
  void Save(std::vector<std::string>& Lines) const;
};

// The module's escaping of an element text for the model text: CR LF as
// "\n", every pair of blanks removed, '"' as "\"".
std::string EscapeElementText(const std::string& Text);

}  // namespace zq::modules::drillstring
