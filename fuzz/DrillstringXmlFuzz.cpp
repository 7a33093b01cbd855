// The drill-string module's XML documents: loading into the element tree,
// the child readers over every element, the line writer, and the streaming
// read with its value helpers.
#include <cstddef>
#include <cstdint>
#include <string>

#include "modules/drillstring/SAXUtils.h"
#include "modules/drillstring/XMLUtils.h"
#include "platform/rtl/Exception.h"

using namespace zq::modules::drillstring;

namespace {

// Walks the tree depth first. Depth starts at 0 for the document element, and a node at depth 65
// returns at once, which bounds the recursion on deeply nested input.
void ReadChildren(TXMLNode Node, int Depth) {
  if (Depth > 64) return;
  for (TXMLNode c = Node.FirstChild(); c; c = c.NextSibling()) {
    if (c.NodeType() != ntElement) continue;
    std::string name = c.NodeName();
    double d = 0;
    float f = 0;
    int32_t i = 0;
    bool b = false;
    uint32_t col = 0;
    std::string s;
    // The readers get the parent and the child's name, not the child itself, so names that occur
    // twice under one parent are looked up again by the same name.
    ReadXMLFloat(d, Node, name);
    ReadXMLSingle(f, Node, name);
    ReadXMLString(s, Node, name);
    // Each conversion has its own try, so text that is no integer still reaches the boolean and
    // colour readers.
    try {
      ReadXMLInteger(i, Node, name);
    } catch (const zq::EConvertError&) {
    }
    try {
      ReadXMLBoolean(b, Node, name);
    } catch (const zq::EConvertError&) {
    }
    try {
      ReadXMLColor(col, Node, name);
    } catch (const zq::EConvertError&) {
    }
    for (int k = 0; k < c.AttributeCount(); ++k) s = c.AttributeName(k) + c.AttributeText(k);
    ReadChildren(c, Depth + 1);
  }
}

class TFuzzReader : public TSAXReader {
 protected:
  void StartElement(const std::string&, const std::vector<TSAXAttribute>&) override {
    // Makes block and element name equal before the text arrives, since Characters passes
    // ElementName as the name wanted.
    Context().BlockName = Context().ElementName;
  }
  void Characters(const std::string& Text) override {
    double d = 0;
    int32_t i = 0;
    std::string s;
    try {
      // A true result ends the method; false or a conversion error passes the same text on to the
      // integer and string helpers.
      if (ReadSAXFloat(Context(), Text, Context().ElementName, d)) return;
    } catch (const zq::EConvertError&) {
    }
    try {
      ReadSAXInteger(Context(), Text, Context().ElementName, i);
    } catch (const zq::EConvertError&) {
    }
    ReadSAXString(Context(), Text, Context().ElementName, s);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string text(reinterpret_cast<const char*>(Data), Size);
  TXMLDocument doc;
  if (doc.LoadFromText(text)) {
    ReadChildren(doc.DocumentElement(), 0);
    std::string bytes = XMLFileBytes(doc.DocumentElement());
    TXMLDocument again;
    again.LoadFromText(bytes);
  }
  // The streaming read also runs on text the tree loader refused.
  TFuzzReader r;
  r.ParseText(text);
  return 0;
}
