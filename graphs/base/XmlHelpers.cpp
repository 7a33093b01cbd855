/*
 * Reads and writes single values as child elements of a DOM node. The readers fetch the text
 * through ChildText, convert it and assign the result only on success; the writers format a value
 * and pass it to Append. Malformed integers, Booleans and colours end in NotConverted, which
 * throws, while doubles fall back to 0.
 */
#include "graphs/base/XmlHelpers.h"

#include <QDomElement>
#include <QString>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::graphs {

namespace {

// The text of the child element Name; false when there is none.
bool ChildText(const QDomNode& Node, const std::string& Name, std::string& Text) {
  // Only direct children count, and the first wins when a name occurs twice. An element that is
  // present but empty gives true with empty text.
  const QDomElement e = Node.firstChildElement(QString::fromStdString(Name));
  if (e.isNull()) return false;
  Text = e.text().toStdString();
  return true;
}

void Append(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, const std::string& Text) {
  // Adds without looking for an existing element, so writing a name twice leaves two, of which the
  // readers see the first.
  QDomElement e = Doc.createElement(QString::fromStdString(Name));
  e.appendChild(Doc.createTextNode(QString::fromStdString(Text)));
  Parent.appendChild(e);
}

[[noreturn]] void NotConverted(const std::string& Text, const char* What) {
  throw EConvertError("'" + Text + "' is not a valid " + What);
}

}  // namespace

bool ReadXmlDouble(const QDomNode& Node, const std::string& Name, double& Value) {
  std::string t;
  if (!ChildText(Node, Name, t)) return false;
  Value = t == "-999.25" || t == "NULL" ? 0 : StrToFloatDef(Trim(t), 0);
  return true;
}

bool ReadXmlInteger(const QDomNode& Node, const std::string& Name, int32_t& Value) {
  std::string t;
  if (!ChildText(Node, Name, t) || t == "NULL") return false;
  int32_t v = 0;
  if (!TryStrToInt(Trim(t), v)) NotConverted(t, "integer value");
  Value = v;
  return true;
}

bool ReadXmlString(const QDomNode& Node, const std::string& Name, std::string& Value) {
  std::string t;
  if (!ChildText(Node, Name, t)) return false;
  // Undoes WriteXmlString: a&b is held in the DOM as the text a&#38;b and comes back as a&b.
  Value = StringReplaceAll(t, "&#38;", "&");
  return true;
}

bool ReadXmlBoolean(const QDomNode& Node, const std::string& Name, bool& Value) {
  std::string t;
  if (!ChildText(Node, Name, t)) return false;
  const std::string s = LowerCase(Trim(t));
  int32_t v = 0;
  // The words are tried before the number; a non-zero integer such as 2 or -1 is true.
  if (s == "true")
    Value = true;
  else if (s == "false")
    Value = false;
  else if (TryStrToInt(s, v))
    Value = v != 0;
  else
    NotConverted(t, "Boolean value");
  return true;
}

bool ReadXmlColor(const QDomNode& Node, const std::string& Name, ui::TColor& Value) {
  std::string t;
  if (!ChildText(Node, Name, t)) return false;
  ui::TColor c;
  if (!ui::StringToColor(Trim(t), c)) NotConverted(t, "colour");
  Value = c;
  return true;
}

void WriteXmlString(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, const std::string& Value) {
  Append(Doc, Parent, Name, StringReplaceAll(Value, "&", "&#38;"));
}

void WriteXmlInteger(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, int32_t Value) {
  Append(Doc, Parent, Name, IntToStr(Value));
}

void WriteXmlBoolean(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, bool Value) {
  Append(Doc, Parent, Name, Value ? "true" : "false");
}

void WriteXmlDouble(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, double Value) {
  // Fifteen significant digits do not identify every double, so a value may come back slightly
  // changed: 1/3 is written with fifteen 3s.
  Append(Doc, Parent, Name, FloatToStrGeneral(Value, 15));
}

}  // namespace zq::graphs
