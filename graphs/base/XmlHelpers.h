#pragma once
// One child element per value in an XML DOM: the readers answer false (and
// leave the value) when the element is absent; the writers append the
// element to its parent.
//
//   doubles   up to 15 significant digits, '.'; "-999.25", "NULL" and any
//             text that is no number read as 0
//   integers  decimal; "NULL" leaves the value; other malformed text raises
//             EConvertError
//   Booleans  "true"/"false" (any case) or an integer (0 false); other text
//             raises EConvertError
//   colours   a colour name ("clBlue") or an integer; other text raises
//   strings   every "&" written as "&#38;" (escaped once more by the DOM)
//             and turned back on reading

#include <cstdint>
#include <string>

#include <QDomDocument>
#include <QDomNode>

#include "platform/ui/Graphics.h"

namespace zq::graphs {

bool ReadXmlDouble(const QDomNode& Node, const std::string& Name, double& Value);
bool ReadXmlInteger(const QDomNode& Node, const std::string& Name, int32_t& Value);
bool ReadXmlString(const QDomNode& Node, const std::string& Name, std::string& Value);
bool ReadXmlBoolean(const QDomNode& Node, const std::string& Name, bool& Value);
bool ReadXmlColor(const QDomNode& Node, const std::string& Name, ui::TColor& Value);

void WriteXmlString(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, const std::string& Value);
void WriteXmlInteger(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, int32_t Value);
void WriteXmlBoolean(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, bool Value);
void WriteXmlDouble(QDomDocument& Doc, QDomNode& Parent, const std::string& Name, double Value);

}  // namespace zq::graphs
