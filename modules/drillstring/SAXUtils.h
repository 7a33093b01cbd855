#pragma once
// Streaming reads of the module's XML files over libxml2's SAX2 interface.
// A reader keeps, in the context of its own parse, the lower-case name of
// the element that started most recently and the lower-case tag of the block
// it is filling, so two reads never share them. The characters of an
// element reach the handler in one piece.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::modules::drillstring {

struct TSAXContext {
  std::string ElementName;  // lower case; set by the reader at each start tag
  std::string BlockName;    // lower case; cleared before a parse, set by the handlers
};

struct TSAXAttribute {
  std::string Name;
  std::string Value;
};

class TSAXReader {
 public:
  virtual ~TSAXReader() = default;

  // Parses the file or the text; false when it cannot be read, is no
  // well-formed document or declares entities (LastError tells why). A
  // handler's exception ends the parse and reaches the caller.
  bool ParseFile(const std::string& FileName);
  bool ParseText(std::string_view Bytes);
  const std::string& LastError() const { return fLastError; }

  TSAXContext& Context() { return fContext; }

 protected:
  virtual void StartElement(const std::string& Name, const std::vector<TSAXAttribute>& Attributes) {
    (void)Name;
    (void)Attributes;
  }
  virtual void EndElement(const std::string& Name) { (void)Name; }
  // The text of the current element (references decoded), before its next
  // start or end tag; blank-only texts between elements are not passed.
  virtual void Characters(const std::string& Text) { (void)Text; }

 private:
  TSAXContext fContext;
  std::string fLastError;
  std::string fPending;
  bool fEntityDeclared = false;
  void FlushCharacters();
  friend struct TSAXCallbacks;
};

// When the lower-case Name equals the context's element name: convert Text,
// store it in Value and return true. Otherwise false and Value stays. A real
// or integer text that does not convert raises EConvertError naming it.
bool ReadSAXFloat(const TSAXContext& Context, std::string_view Text, std::string_view Name, double& Value);
bool ReadSAXString(const TSAXContext& Context, std::string_view Text, std::string_view Name, std::string& Value);
bool ReadSAXInteger(const TSAXContext& Context, std::string_view Text, std::string_view Name, int32_t& Value);

}  // namespace zq::modules::drillstring
