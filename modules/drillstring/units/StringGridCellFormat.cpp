/*
 * Keeps a grid column's number format in step across the database XML and the model text. The
 * float format travels as an index from 0 to 2, and one pair of helpers maps it both ways, so the
 * writers and readers share the same codes. Fields can be filled from an XML node or from streamed
 * character data; either way, fields that are not supplied keep their values.
 */
#include "modules/drillstring/units/StringGridCellFormat.h"

#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// An index outside 0 to 2 leaves Format untouched, so a reader that ignores the result keeps the
// earlier format.
bool FormatFromIndex(int Index, TFloatFormat& Format) {
  switch (Index) {
    case 0: Format = ffGeneral; return true;
    case 1: Format = ffExponent; return true;
    case 2: Format = ffFixed; return true;
    default: return false;
  }
}

// Formats other than general and exponent are written as 2 and so come back as ffFixed.
int IndexOfFormat(TFloatFormat Format) {
  switch (Format) {
    case ffGeneral: return 0;
    case ffExponent: return 1;
    default: return 2;
  }
}

}  // namespace

std::string EscapeElementText(const std::string& Text) {
  std::string s = StringReplaceAll(Text, "\r\n", "\\n");
  // Blanks go in pairs, so a single blank between words survives while an even run of indentation
  // disappears.
  s = StringReplaceAll(s, "  ", "");
  return StringReplaceAll(s, "\"", "\\\"");
}

void TStringGridCellFormat::Assign(const TStringGridCellFormat& Source) {
  FloatFormat = Source.FloatFormat;
  Precision = Source.Precision;
  Digits = Source.Digits;
  ColumnWidth = Source.ColumnWidth;
}

void TStringGridCellFormat::AddToXML(TXMLDocument& Doc, TXMLNode Parent) const {
  TXMLNode e = Parent.AppendChild(Doc.CreateElement("SGCellFormat"));
  AddXMLInteger(Doc, e, "FloatFormatIndex", IndexOfFormat(FloatFormat));
  AddXMLInteger(Doc, e, "Precision", Precision);
  AddXMLInteger(Doc, e, "Digits", Digits);
  AddXMLInteger(Doc, e, "SGColWidth", ColumnWidth);
}

void TStringGridCellFormat::LoadFromXMLNode(TXMLNode Element) {
  if (LowerCase(Element.NodeName()) != "sgcellformat") return;
  int32_t v = 0;
  if (ReadXMLInteger(v, Element, "FloatFormatIndex")) FormatFromIndex(v, FloatFormat);
  // The locals start from the current fields and are copied back only after a successful read.
  int32_t p = Precision, d = Digits, w = ColumnWidth;
  if (ReadXMLInteger(p, Element, "Precision")) Precision = p;
  if (ReadXMLInteger(d, Element, "Digits")) Digits = d;
  if (ReadXMLInteger(w, Element, "SGColWidth")) ColumnWidth = w;
}

void TStringGridCellFormat::OnCharacters(const TSAXContext& Context, const std::string& Text) {
  std::string t = EscapeElementText(Text);
  if (t.find("\\n") != std::string::npos) return;  // a line break between elements
  const std::string& e = Context.ElementName;
  // Names are compared in lower case, so the context must supply them that way. Other elements
  // leave before their text reaches StrToInt.
  if (e != "floatformatindex" && e != "precision" && e != "digits" && e != "sgcolwidth") return;
  int32_t v = StrToInt(t);
  if (e == "floatformatindex")
    FormatFromIndex(v, FloatFormat);
  else if (e == "precision")
    Precision = v;
  else if (e == "digits")
    Digits = v;
  else
    ColumnWidth = v;
}

void TStringGridCellFormat::Save(std::vector<std::string>& Lines) const {
  const std::string indent(14, ' ');
  Lines.push_back("  with format;");
  Lines.push_back(indent + "floatformat=" + IntToStr(IndexOfFormat(FloatFormat)) + ";");
  Lines.push_back(indent + "precision=" + IntToStr(Precision) + ";");
  Lines.push_back(indent + "digits=" + IntToStr(Digits) + ";");
  Lines.push_back(indent + "colwidth=" + IntToStr(ColumnWidth) + ";");
}

}  // namespace zq::modules::drillstring
