#pragma once
// The XML documents of the drill-string module (wellbores, wellpaths, drill
// strings, item databases, unit settings ...): a thin element tree over
// libxml2, the child-element readers and writers with the module's value
// conventions, and the line writer that saves a tree as an indented
// windows-1251 file with CR LF line ends.
//
// Values are kept raw in the tree; the writer escapes them on output ("&" as
// "&#38;", "<", ">", and '"' in attributes; a character windows-1251 lacks
// as a numeric reference), so every text reads back as it was written.
// Documents are parsed without network access, without loading a DTD and
// without entity substitution; a document that declares entities is refused.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/Exception.h"

struct _xmlNode;
struct _xmlDoc;
struct _xmlParserCtxt;

namespace zq::modules::drillstring {

// Errors of the element tree (a name that is no XML name, a node of another
// document).
ZQ_EXCEPTION(EXMLError, Exception);

enum TXMLNodeType : int { ntElement = 1, ntAttribute = 2, ntText = 3, ntCData = 4, ntComment = 8, ntOther = 0 };

// A node of a document; a light handle that the document owns. A default
// handle is no node.
class TXMLNode {
 public:
  TXMLNode() = default;
  explicit TXMLNode(_xmlNode* Node) : fNode(Node) {}

  explicit operator bool() const { return fNode != nullptr; }
  _xmlNode* Handle() const { return fNode; }
  bool operator==(const TXMLNode& Other) const { return fNode == Other.fNode; }

  std::string NodeName() const;
  // The name as the file writes it: "prefix:name" for an element of a
  // namespace with a prefix, else the name.
  std::string QualifiedName() const;
  // 1 element, 3 text, 4 CDATA, 8 comment; 0 for the other kinds.
  int NodeType() const;
  int ChildCount() const;
  TXMLNode Child(int Index) const;
  TXMLNode FirstChild() const;
  TXMLNode NextSibling() const;
  bool HasChildNodes() const { return static_cast<bool>(FirstChild()); }

  int AttributeCount() const;
  // With its namespace prefix ("prefix:name") where it has one.
  std::string AttributeName(int Index) const;
  // The namespace declarations the element makes, as written:
  // {"xmlns:prefix" or "xmlns", the namespace's name}.
  std::vector<std::pair<std::string, std::string>> NamespaceDeclarations() const;
  std::string AttributeText(int Index) const;
  // The attribute's text; empty when the element has none of that name.
  std::string Attribute(std::string_view Name) const;
  bool HasAttribute(std::string_view Name) const;
  void SetAttribute(std::string_view Name, std::string_view Text);

  // The concatenated text of the node and its descendants, references
  // decoded.
  std::string TextContent() const;
  // The node as XML text (UTF-8).
  std::string Markup() const;
  // The first child element named Name (a plain child name).
  TXMLNode SelectNode(std::string_view Name) const;
  // The line of the file the node starts on; 0 for a node made in memory
  // or no node.
  int Line() const;
  // The file the node's document was read from; empty for a document read
  // from text or made in memory.
  std::string FileName() const;
  // "FileName, line N" (the text alone when there is no file): where a
  // message about the node's value points the reader.
  std::string Place() const;

  // Appends Child (a node of the same document, not yet in the tree) and
  // returns it.
  TXMLNode AppendChild(TXMLNode Child);

 private:
  _xmlNode* fNode = nullptr;
};

// A document: creates, loads and owns its nodes.
class TXMLDocument {
 public:
  TXMLDocument();
  ~TXMLDocument();
  TXMLDocument(const TXMLDocument&) = delete;
  TXMLDocument& operator=(const TXMLDocument&) = delete;

  // Replaces the content with the file's; false (content cleared) when the
  // file cannot be read or is no well-formed document, or it declares
  // entities. LastError tells why.
  bool LoadFromFile(const std::string& FileName);
  bool LoadFromText(std::string_view Bytes);
  const std::string& LastError() const { return fLastError; }

  TXMLNode DocumentElement() const;
  void SetDocumentElement(TXMLNode Root);

  // New nodes belong to the document; append them to place them in the tree.
  TXMLNode CreateElement(std::string_view Name);
  TXMLNode CreateTextNode(std::string_view Text);

 private:
  _xmlDoc* fDoc = nullptr;
  std::vector<_xmlNode*> fLoose;  // created and not yet placed
  std::string fLastError;
  void Reset();
  // Parses what Read hands the parser context, with the document's guards.
  bool Parse(const std::function<_xmlDoc*(_xmlParserCtxt*)>& Read);
  friend class TXMLNode;
};

// --- Texts and numbers ----------------------------------------------------

// The null texts of stored values: they read as an absent value.
inline constexpr std::string_view XMLNullNumber = "-999.25";
inline constexpr std::string_view XMLNullText = "NULL";

// The general number format of the writers: 15 significant digits, '.'.
std::string XMLFloatText(double Value);
// The same layout with as many digits as the value needs to read back as
// itself (15 when they do, else 16 or 17): for values the program computed
// and reads back as given ones.
std::string XMLExactFloatText(double Value);
// Single values: the shortest text that reads back to the same single
// ("0.4", not the widened double's "0.400000005960464"), same layout.
std::string XMLSingleText(float Value);
const char* XMLBoolText(bool Value);
// 0 for "-999.25", "NULL" and any text that is no number.
double XMLTextToFloat(std::string_view Text);
// Every "&#38;" replaced by "&".
std::string XMLUnescape(std::string_view Text);
// Conversions that raise EConvertError naming the text.
int32_t XMLTextToInteger(std::string_view Text);
bool XMLTextToBoolean(std::string_view Text);
uint32_t XMLTextToColor(std::string_view Text);
// Colour identifiers ("clRed" ...) are the windowing layer's: it installs
// the resolver; without one only numbers read. Returns the previous one.
using TColorIdentResolver = bool (*)(const std::string& Ident, uint32_t& Color);
TColorIdentResolver SetColorIdentResolver(TColorIdentResolver Resolver);

// The text as it stands in a file: markup characters escaped, and a
// character the code page lacks as a numeric reference. InAttribute also
// escapes '"' and the line breaks and tabs an attribute would lose.
std::string XMLEscapeForFile(std::string_view Utf8, bool InAttribute);

// --- Child-element readers --------------------------------------------------
// Each reads the first child of Node named Name; without one it returns false
// and leaves Value.

bool ReadXMLFloat(double& Value, TXMLNode Node, std::string_view Name);
bool ReadXMLSingle(float& Value, TXMLNode Node, std::string_view Name);
// "NULL" counts as absent.
bool ReadXMLInteger(int32_t& Value, TXMLNode Node, std::string_view Name);
bool ReadXMLString(std::string& Value, TXMLNode Node, std::string_view Name);
bool ReadXMLBoolean(bool& Value, TXMLNode Node, std::string_view Name);
bool ReadXMLColor(uint32_t& Value, TXMLNode Node, std::string_view Name);

inline bool ReadNodeFloat(TXMLNode Node, std::string_view Name, double& Value) { return ReadXMLFloat(Value, Node, Name); }
inline bool ReadNodeSingle(TXMLNode Node, std::string_view Name, float& Value) { return ReadXMLSingle(Value, Node, Name); }
inline bool ReadNodeInteger(TXMLNode Node, std::string_view Name, int32_t& Value) {
  return ReadXMLInteger(Value, Node, Name);
}
inline bool ReadNodeString(TXMLNode Node, std::string_view Name, std::string& Value) {
  return ReadXMLString(Value, Node, Name);
}
inline bool ReadNodeBoolean(TXMLNode Node, std::string_view Name, bool& Value) {
  return ReadXMLBoolean(Value, Node, Name);
}
inline bool ReadNodeColor(TXMLNode Node, std::string_view Name, uint32_t& Value) {
  return ReadXMLColor(Value, Node, Name);
}

// --- Child-element writers -------------------------------------------------
// Each appends to Parent an element Name holding one text node with the value.

TXMLNode AddXMLElement(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, std::string_view Text);
inline TXMLNode AddXMLString(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, std::string_view Text) {
  return AddXMLElement(Doc, Parent, Name, Text);
}
TXMLNode AddXMLInteger(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, int32_t Value);
TXMLNode AddXMLSingle(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, float Value);
TXMLNode AddXMLFloat(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, double Value);
TXMLNode AddXMLExactFloat(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, double Value);
TXMLNode AddXMLBoolean(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, bool Value);

// --- The line writer --------------------------------------------------------

inline constexpr std::string_view XMLFileHeader = "<?xml version=\"1.0\" encoding=\"windows-1251\" ?>";

std::string RepeatString(std::string_view S, int N);
// "<Name a=\"t\" ...>" with the attribute texts escaped; the element's
// namespace declarations come first, then its attributes, names with their
// prefixes.
std::string XMLStartTag(TXMLNode Element);

// The indented lines of a node and its following siblings (UTF-8, escaped).
class TXMLLineWriter {
 public:
  void WriteXMLNodeLines(std::vector<std::string>& Lines, TXMLNode Node);

 private:
  int fDepth = -1;
};

// The file's bytes: the header and the lines of Root and its following
// siblings (only the header without Root), in windows-1251, CR LF.
std::string XMLFileBytes(TXMLNode Root);

// Writes the file through a temporary file renamed over it, creating its
// folder first. False, with the file error shown, when the folder cannot be
// made or the file cannot be written; the file is then untouched.
bool SaveXMLToFile(const std::string& FileName, TXMLNode Root);

// "Cannot load %s! Likely reasons ..." with the file name, as an error
// dialog with OK (logged in unattended runs).
std::string CannotLoadText(const std::string& FileName);
void ShowCannotLoadMessage(const std::string& FileName);
// Loads the file into Doc, showing the message above when it cannot.
bool LoadXMLDocument(TXMLDocument& Doc, const std::string& FileName);

}  // namespace zq::modules::drillstring
