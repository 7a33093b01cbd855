/*
 * Wraps libxml2 trees for the module and converts between element texts and typed values. A
 * document owns its tree plus a list of loose nodes: created nodes wait there until AppendChild or
 * SetDocumentElement links them, and the document's _private field leads from a node back to that
 * list. Loading goes through Parse, which refuses entities and silences libxml2. Saving runs from
 * SaveXMLToFile through a check for control characters to XMLFileBytes, where the line writer lays
 * out escaped UTF-8 that is finally converted to code page 1251.
 */
#include "modules/drillstring/XMLUtils.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The pointer lives only as long as the string, so callers first copy a string_view into a named
// string, which also supplies the closing zero.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }

std::string FromXml(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

// Takes ownership of a string that libxml2 allocated: it is copied and then released with xmlFree.
// Null gives an empty text.
std::string TakeXml(xmlChar* s) {
  std::string r = FromXml(s);
  xmlFree(s);
  return r;
}

std::string TrimBlanks(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r' || s[b] == '\n')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n')) --e;
  return std::string(s.substr(b, e - b));
}

// Walks the linked attribute list; an index past its end runs into null, which callers treat as no
// attribute.
xmlAttrPtr AttributeAt(xmlNodePtr n, int Index) {
  if (!n || n->type != XML_ELEMENT_NODE || Index < 0) return nullptr;
  xmlAttrPtr a = n->properties;
  for (int i = 0; a && i < Index; ++i) a = a->next;
  return a;
}

void CheckName(std::string_view Name) {
  std::string s(Name);
  // An embedded zero has to be refused separately, since libxml2 would see only the part before
  // it. xmlValidateName returns 0 for a valid name, and its second argument 0 forbids surrounding
  // blanks.
  if (s.empty() || s.find('\0') != std::string::npos || xmlValidateName(X(s), 0) != 0)
    throw EXMLError(Format("\"%s\" is no XML name", {s}));
}

// Entity declarations stop the parse: the module's files never declare
// entities, and expanding them (or loading external ones) is refused.
struct TLoadGuard {
  // Set by the two callbacks below, which reach it through the parser context's _private field,
  // and read by Parse once the reader has returned.
  bool EntityDeclared = false;
};

void RefuseEntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
  auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
  if (ctxt && ctxt->_private) static_cast<TLoadGuard*>(ctxt->_private)->EntityDeclared = true;
  xmlStopParser(ctxt);
}

xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr ctxt) {
  // Returning null alone would just leave the entity unloaded; the flag makes Parse reject the
  // whole document.
  if (ctxt && ctxt->_private) static_cast<TLoadGuard*>(ctxt->_private)->EntityDeclared = true;
  return nullptr;
}

void SilentError(void*, const char*, ...) {}
void SilentStructuredError(void*, xmlErrorPtr) {}

TColorIdentResolver gColorResolver = nullptr;

// UTF-8 code point at s[i]; advances i. Invalid bytes give U+FFFD.
uint32_t NextCodePoint(std::string_view s, size_t& i) {
  // The lead byte gives the length, and each following byte adds six bits. For D0 AF the length is
  // 2, the lead leaves 0x10, and 0x10 << 6 | 0x2F is U+042F.
  unsigned char c = static_cast<unsigned char>(s[i]);
  int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) {
    ++i;
    return 0xFFFD;
  }
  uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (int k = 1; k < len; ++k) {
    unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      // Skips one byte, not the whole sequence, so that a valid character starting right after the
      // bad lead byte is still found.
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (d & 0x3F);
  }
  i += len;
  return cp;
}

}  // namespace

// --- Nodes -------------------------------------------------------------------

int TXMLNode::Line() const {
  if (!fNode) return 0;
  const long n = xmlGetLineNo(fNode);
  return n > 0 ? int(n) : 0;
}

std::string TXMLNode::FileName() const {
  // The URL is the file name that LoadFromFile passed to the parser; a document built in memory or
  // loaded from text has none.
  return fNode && fNode->doc && fNode->doc->URL ? FromXml(fNode->doc->URL) : std::string();
}

std::string TXMLNode::Place() const {
  const std::string f = FileName();
  const std::string line = "line " + std::to_string(Line());
  return f.empty() ? line : f + ", " + line;
}

std::string TXMLNode::NodeName() const { return fNode ? FromXml(fNode->name) : std::string(); }

std::string TXMLNode::QualifiedName() const {
  if (!fNode) return {};
  if (fNode->type == XML_ELEMENT_NODE && fNode->ns && fNode->ns->prefix)
    return FromXml(fNode->ns->prefix) + ":" + FromXml(fNode->name);
  return FromXml(fNode->name);
}

std::vector<std::pair<std::string, std::string>> TXMLNode::NamespaceDeclarations() const {
  std::vector<std::pair<std::string, std::string>> r;
  if (!fNode || fNode->type != XML_ELEMENT_NODE) return r;
  for (xmlNsPtr ns = fNode->nsDef; ns; ns = ns->next) {
    // The parser keeps a declaration's text as it stood ("&" as "&#38;"):
    // its references are decoded as an attribute's are.
    std::string uri;
    if (ns->href) {
      // The raw text is parsed into a temporary node list, which is joined back into a string with
      // its references resolved. The list belongs to no tree and must be freed here.
      xmlNodePtr list = xmlStringGetNodeList(fNode->doc, ns->href);
      uri = TakeXml(xmlNodeListGetString(fNode->doc, list, 1));
      xmlFreeNodeList(list);
    }
    r.emplace_back(ns->prefix ? "xmlns:" + FromXml(ns->prefix) : std::string("xmlns"), uri);
  }
  return r;
}

int TXMLNode::NodeType() const {
  if (!fNode) return ntOther;
  switch (fNode->type) {
    case XML_ELEMENT_NODE: return ntElement;
    case XML_TEXT_NODE: return ntText;
    case XML_CDATA_SECTION_NODE: return ntCData;
    case XML_COMMENT_NODE: return ntComment;
    default: return ntOther;
  }
}

// Counts text, comment and other nodes as well as elements, so the result is the bound for the
// index of Child.
int TXMLNode::ChildCount() const {
  int n = 0;
  if (fNode && fNode->type == XML_ELEMENT_NODE)
    for (xmlNodePtr c = fNode->children; c; c = c->next) ++n;
  return n;
}

TXMLNode TXMLNode::Child(int Index) const {
  if (!fNode || fNode->type != XML_ELEMENT_NODE || Index < 0) return {};
  xmlNodePtr c = fNode->children;
  // Each call walks from the first child, so a loop over all children is cheaper with FirstChild
  // and NextSibling.
  for (int i = 0; c && i < Index; ++i) c = c->next;
  return TXMLNode(c);
}

TXMLNode TXMLNode::FirstChild() const {
  return TXMLNode(fNode && fNode->type == XML_ELEMENT_NODE ? fNode->children : nullptr);
}

TXMLNode TXMLNode::NextSibling() const { return TXMLNode(fNode ? fNode->next : nullptr); }

int TXMLNode::AttributeCount() const {
  int n = 0;
  if (fNode && fNode->type == XML_ELEMENT_NODE)
    for (xmlAttrPtr a = fNode->properties; a; a = a->next) ++n;
  return n;
}

std::string TXMLNode::AttributeName(int Index) const {
  xmlAttrPtr a = AttributeAt(fNode, Index);
  if (!a) return {};
  return a->ns && a->ns->prefix ? FromXml(a->ns->prefix) + ":" + FromXml(a->name) : FromXml(a->name);
}

std::string TXMLNode::AttributeText(int Index) const {
  xmlAttrPtr a = AttributeAt(fNode, Index);
  // The cast works because libxml2's attribute and node structures begin with the same common
  // fields.
  return a ? TakeXml(xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a))) : std::string();
}

// A missing attribute and an empty one both give an empty text; HasAttribute tells them apart.
std::string TXMLNode::Attribute(std::string_view Name) const {
  if (!fNode || fNode->type != XML_ELEMENT_NODE) return {};
  std::string n(Name);
  return TakeXml(xmlGetProp(fNode, X(n)));
}

bool TXMLNode::HasAttribute(std::string_view Name) const {
  if (!fNode || fNode->type != XML_ELEMENT_NODE) return false;
  std::string n(Name);
  return xmlHasProp(fNode, X(n)) != nullptr;
}

void TXMLNode::SetAttribute(std::string_view Name, std::string_view Text) {
  if (!fNode || fNode->type != XML_ELEMENT_NODE) throw EXMLError("An attribute needs an element");
  CheckName(Name);
  std::string n(Name), t(Text);
  // xmlSetProp takes the text as it is (no references are parsed).
  if (!xmlSetProp(fNode, X(n), X(t))) throw EXMLError(Format("Cannot set the attribute \"%s\"", {n}));
}

std::string TXMLNode::TextContent() const { return fNode ? TakeXml(xmlNodeGetContent(fNode)) : std::string(); }

std::string TXMLNode::Markup() const {
  if (!fNode) return {};
  xmlBufferPtr buf = xmlBufferCreate();
  // Level 0 and format 0 keep libxml2 from adding indentation or line breaks of its own.
  xmlNodeDump(buf, fNode->doc, fNode, 0, 0);
  std::string r(reinterpret_cast<const char*>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
  xmlBufferFree(buf);
  return r;
}

// Looks at direct children only and compares the name without its namespace prefix; the first
// match wins.
TXMLNode TXMLNode::SelectNode(std::string_view Name) const {
  if (!fNode) return {};
  for (xmlNodePtr c = fNode->children; c; c = c->next)
    if (c->type == XML_ELEMENT_NODE && c->name && Name == reinterpret_cast<const char*>(c->name)) return TXMLNode(c);
  return {};
}

// Links a loose node as the last child. The checks keep the tree sound: both nodes must share a
// document, since that document frees them, and a node that already has a parent would end up in
// two child lists.
TXMLNode TXMLNode::AppendChild(TXMLNode Child) {
  if (!fNode || !Child.fNode) throw EXMLError("Cannot append a node: no node");
  if (fNode->type != XML_ELEMENT_NODE) throw EXMLError("Only an element takes child nodes");
  if (Child.fNode->doc != fNode->doc) throw EXMLError("The node belongs to another document");
  if (Child.fNode->parent) throw EXMLError("The node is already in the tree");
  // xmlAddChild merges adjacent text nodes and frees the appended one; the
  // tree keeps each text node as it was made.
  xmlNodePtr c = Child.fNode;
  c->parent = fNode;
  c->prev = fNode->last;
  c->next = nullptr;
  if (fNode->last)
    fNode->last->next = c;
  else
    fNode->children = c;
  fNode->last = c;
  // Once linked, the node is freed with the tree. If it stayed in the loose list, the document
  // would free it a second time.
  if (fNode->doc && fNode->doc->_private) {
    auto* loose = static_cast<std::vector<xmlNodePtr>*>(fNode->doc->_private);
    loose->erase(std::remove(loose->begin(), loose->end(), c), loose->end());
  }
  return Child;
}

// --- Documents -----------------------------------------------------------------

TXMLDocument::TXMLDocument() { Reset(); }

TXMLDocument::~TXMLDocument() {
  // Loose nodes go before the document, because freeing a node consults its document's name
  // dictionary.
  for (xmlNodePtr n : fLoose) xmlFreeNode(n);
  if (fDoc) xmlFreeDoc(fDoc);
}

// Leaves an empty document behind, so that elements can be created at once. Node handles taken
// from the old tree are invalid afterwards.
void TXMLDocument::Reset() {
  for (xmlNodePtr n : fLoose) xmlFreeNode(n);
  fLoose.clear();
  if (fDoc) xmlFreeDoc(fDoc);
  fDoc = xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"));
  if (!fDoc) throw EXMLError("Cannot create an XML document");
  // Gives AppendChild, which knows just the node, a way to the loose list of the owning document.
  fDoc->_private = &fLoose;
}

namespace {

// A file handed to the parser piece by piece.
struct TFileSource {
  // Error keeps the errno of a failed read, which LoadFromFile needs because the parser does not
  // hand it on.
  int Fd = -1;
  int Error = 0;
};

int ReadFileSource(void* Context, char* Buffer, int Length) {
  auto* f = static_cast<TFileSource*>(Context);
  for (;;) {
    const ssize_t n = ::read(f->Fd, Buffer, size_t(Length));
    // Zero tells the parser that the file has ended; a short read is fine, as it simply asks
    // again.
    if (n >= 0) return int(n);
    if (errno == EINTR) continue;
    f->Error = errno;
    return -1;
  }
}

int CloseFileSource(void* Context) {
  auto* f = static_cast<TFileSource*>(Context);
  if (f->Fd >= 0) ::close(f->Fd);
  // Closing can happen twice, once by libxml2 when it drops the input and once by LoadFromFile.
  // The -1 turns the second call into a no-op.
  f->Fd = -1;
  return 0;
}

// XML_PARSE_NOCDATA delivers CDATA sections as plain text nodes, so loaded trees hold their
// content as ntText. XML_PARSE_NONET forbids network access.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOCDATA;

}  // namespace

// The file is parsed as it is read, in the parser's own small pieces: a
// whole file's bytes and their converted copy would be large blocks made
// and freed for every file, which leave holes in a heap that a folder of
// databases fills with parts, and make loading many files slow down.
bool TXMLDocument::LoadFromFile(const std::string& FileName) {
  TFileSource source;
  source.Fd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (source.Fd < 0) {
    // A failed open also discards the previous content, in line with the other ways loading can
    // fail.
    Reset();
    fLastError = "Cannot open file \"" + FileName + "\": " + std::strerror(errno);
    return false;
  }
  const bool ok = Parse([&source, &FileName](_xmlParserCtxt* ctxt) {
    // The file's name is the document's URL: messages about its values name
    // the file (external entities stay refused).
    return xmlCtxtReadIO(ctxt, ReadFileSource, CloseFileSource, &source, FileName.c_str(), nullptr, kParseOptions);
  });
  // Needed when Parse gives up before calling the reader, since then libxml2 never took over the
  // descriptor.
  CloseFileSource(&source);
  // A read error outranks the parser's verdict: whatever was parsed up to then is dropped, and the
  // message names the system's reason instead of a syntax error.
  if (source.Error != 0) {
    Reset();
    fLastError = "Cannot read file \"" + FileName + "\": " + std::strerror(source.Error);
    return false;
  }
  return ok;
}

bool TXMLDocument::LoadFromText(std::string_view Bytes) {
  // libxml2 takes the length as an int, so larger texts are refused before the cast.
  if (Bytes.size() >= size_t(INT32_MAX)) {
    Reset();
    fLastError = "no well-formed XML document";
    return false;
  }
  return Parse([Bytes](_xmlParserCtxt* ctxt) {
    return xmlCtxtReadMemory(ctxt, Bytes.data(), int(Bytes.size()), nullptr, nullptr, kParseOptions);
  });
}

// Runs one load with Read supplying the input. The old content is dropped first, so a failure
// leaves an empty document with fLastError set; a new tree is taken over after it has passed all
// the checks.
bool TXMLDocument::Parse(const std::function<_xmlDoc*(_xmlParserCtxt*)>& Read) {
  Reset();
  fLastError.clear();
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) {
    fLastError = "Cannot create an XML parser";
    return false;
  }
  TLoadGuard guard;
  ctxt->_private = &guard;
  ctxt->sax->entityDecl = RefuseEntityDecl;
  ctxt->sax->error = SilentError;
  ctxt->sax->warning = SilentError;
  ctxt->sax->serror = SilentStructuredError;
  // The entity loader and the generic error channel belong to libxml2 and not to this context.
  // Both are saved, replaced just for the call of Read, and put back right after it.
  xmlExternalEntityLoader oldLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(RefuseExternal);
  // Encoding errors go to libxml2's generic channel: silenced for the parse.
  xmlGenericErrorFunc oldGeneric = xmlGenericError;
  void* oldGenericContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, SilentError);
  xmlDocPtr doc = Read(ctxt);
  xmlSetGenericErrorFunc(oldGenericContext, oldGeneric);
  xmlSetExternalEntityLoader(oldLoader);
  bool wellFormed = ctxt->wellFormed != 0;
  // The message is owned by the context and must be copied before the context is freed.
  if (!wellFormed && ctxt->lastError.message) fLastError = TrimBlanks(ctxt->lastError.message);
  xmlFreeParserCtxt(ctxt);
  // Tested before well-formedness, because the stopped parse also counts as not well-formed and
  // would otherwise be reported with a less useful text.
  if (guard.EntityDeclared) {
    if (doc) xmlFreeDoc(doc);
    fLastError = "the document declares entities";
    return false;
  }
  if (!doc || !wellFormed || !xmlDocGetRootElement(doc)) {
    if (doc) xmlFreeDoc(doc);
    if (fLastError.empty()) fLastError = "no well-formed XML document";
    return false;
  }
  // This frees the empty document that Reset made. The loose list is empty at this point, so no
  // node refers to it, and the new tree needs its own link to that list.
  xmlFreeDoc(fDoc);
  fDoc = doc;
  fDoc->_private = &fLoose;
  return true;
}

TXMLNode TXMLDocument::DocumentElement() const { return TXMLNode(fDoc ? xmlDocGetRootElement(fDoc) : nullptr); }

void TXMLDocument::SetDocumentElement(TXMLNode Root) {
  if (!Root || Root.Handle()->doc != fDoc || Root.NodeType() != ntElement) throw EXMLError("No element of this document");
  // From here on the tree owns the element, so it must leave the list of nodes that are freed one
  // by one.
  fLoose.erase(std::remove(fLoose.begin(), fLoose.end(), Root.Handle()), fLoose.end());
  xmlNodePtr old = xmlDocSetRootElement(fDoc, Root.Handle());
  if (old) {
    xmlUnlinkNode(old);
    // The replaced root is freed with its whole subtree; handles into it must not be used any
    // more.
    xmlFreeNode(old);
  }
}

// The element stays in the loose list until it is linked, so the document still frees it if the
// caller drops it or an exception comes in between.
TXMLNode TXMLDocument::CreateElement(std::string_view Name) {
  CheckName(Name);
  std::string n(Name);
  xmlNodePtr e = xmlNewDocNode(fDoc, nullptr, X(n), nullptr);
  if (!e) throw EXMLError(Format("Cannot create the element \"%s\"", {n}));
  fLoose.push_back(e);
  return TXMLNode(e);
}

TXMLNode TXMLDocument::CreateTextNode(std::string_view Text) {
  // Takes the text literally: an ampersand stays an ampersand, and escaping is left to the writer.
  xmlNodePtr t = xmlNewDocTextLen(fDoc, reinterpret_cast<const xmlChar*>(Text.data()), int(Text.size()));
  if (!t) throw EXMLError("Cannot create a text node");
  fLoose.push_back(t);
  return TXMLNode(t);
}

// --- Texts and numbers ---------------------------------------------------------

std::string XMLFloatText(double Value) { return FloatToStrGeneral(Value, 15); }

// Adds digits until the text reads back to the same value. For the sum 0.1 + 0.2, 15 and 16 digits
// both give 0.3, which is a different double; 17 digits give 0.30000000000000004.
std::string XMLExactFloatText(double Value) {
  std::string text = FloatToStrGeneral(Value, 15);
  // NaN is unequal even to itself, so the read-back test below cannot be used for such values.
  if (!std::isfinite(Value)) return text;
  for (int digits = 16; digits <= 17 && XMLTextToFloat(text) != Value; ++digits)
    text = FloatToStrGeneral(Value, digits);
  return text;
}

// The shortest digits that read back to the same single value, laid out as
// the general format lays out doubles (fixed unless the decimal exponent is
// above 15 or the value below 1e-4; "E" exponents without leading zeros).
std::string XMLSingleText(float Value) {
  // Infinity and NaN have no exponent part to split at, and zero needs no digit search.
  if (!std::isfinite(Value) || Value == 0) return FloatToStrGeneral(static_cast<double>(Value), 15);
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::scientific);
  if (ec != std::errc()) return FloatToStrGeneral(static_cast<double>(Value), 15);
  const std::string_view t(buf, size_t(end - buf));
  const size_t e = t.find('e');
  const bool negative = t[0] == '-';
  // The digits are collected without the point: 1234.5 arrives as 1.2345e+03 and gives "12345"
  // with exponent 3. With point = 4 the text becomes "1234.5" again.
  std::string digits;
  for (size_t i = negative ? 1 : 0; i < e; ++i)
    if (t[i] != '.') digits += t[i];
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  int exp10 = 0;
  // from_chars accepts a minus sign but no plus, so a plus is skipped while a minus is left in
  // place.
  std::from_chars(t.data() + e + (t[e + 1] == '+' ? 2 : 1), t.data() + t.size(), exp10);
  const int point = exp10 + 1;  // digits before the decimal point
  std::string r = negative ? "-" : "";
  // The limits apply to point, which is one more than the exponent. 0.0001 has exponent -4 and
  // point -3 and is still written in fixed form; 1e15 has point 16 and becomes "1E15".
  if (point > 15 || point < -3) {
    r += digits[0];
    if (digits.size() > 1) {
      r += '.';
      r.append(digits, 1, std::string::npos);
    }
    r += 'E';
    r += IntToStr(exp10);
  } else if (point <= 0) {
    r += "0.";
    // Zeros between the decimal point and the first digit: 0.0025 has digits "25" and point -2,
    // giving "0." + "00" + "25".
    r.append(size_t(-point), '0');
    r += digits;
  } else if (int(digits.size()) <= point) {
    r += digits;
    // Fills up whole numbers that have fewer digits than places: 1500000 has digits "15" and point
    // 7, so five zeros follow.
    r.append(size_t(point) - digits.size(), '0');
  } else {
    r.append(digits, 0, size_t(point));
    r += '.';
    r.append(digits, size_t(point), std::string::npos);
  }
  return r;
}

const char* XMLBoolText(bool Value) { return Value ? "true" : "false"; }

// Unreadable text gives 0 without an error, whereas XMLTextToInteger and XMLTextToBoolean throw.
// The two null markers are compared before trimming, so they must match exactly.
double XMLTextToFloat(std::string_view Text) {
  if (Text == XMLNullNumber || Text == XMLNullText) return 0;
  double v = 0;
  if (!TryTextToFloat(TrimBlanks(Text), v)) return 0;
  return v;
}

// Works in a single pass, so a decoded ampersand is not decoded again: "&#38;#38;" becomes
// "&#38;". Other references are copied unchanged.
std::string XMLUnescape(std::string_view Text) {
  std::string r;
  r.reserve(Text.size());
  for (size_t i = 0; i < Text.size();) {
    if (Text.compare(i, 5, "&#38;") == 0) {
      r += '&';
      i += 5;
    } else {
      r += Text[i++];
    }
  }
  return r;
}

int32_t XMLTextToInteger(std::string_view Text) {
  int32_t v = 0;
  if (!TryStrToInt(TrimBlanks(Text), v))
    throw EConvertError(Format("'%s' is not a valid integer value", {std::string(Text)}));
  return v;
}

bool XMLTextToBoolean(std::string_view Text) {
  std::string t = TrimBlanks(Text);
  std::string lower = LowerCase(t);
  if (lower == "true") return true;
  if (lower == "false") return false;
  double v = 0;
  // Any number other than zero counts as true, so "2" is accepted as well as "1".
  if (TryTextToFloat(t, v)) return v != 0;
  int32_t i = 0;
  if (TryStrToInt(t, i)) return i != 0;
  throw EConvertError(Format("'%s' is not a valid boolean value", {std::string(Text)}));
}

// Returns the previous resolver so that the caller can restore it.
TColorIdentResolver SetColorIdentResolver(TColorIdentResolver Resolver) {
  TColorIdentResolver old = gColorResolver;
  gColorResolver = Resolver;
  return old;
}

uint32_t XMLTextToColor(std::string_view Text) {
  std::string t = TrimBlanks(Text);
  int64_t v = 0;
  // The range covers signed and unsigned spellings of the same 32 bits: "-1" and "4294967295" both
  // give 0xFFFFFFFF. Text that fails here is offered to the resolver as a colour name.
  if (TryStrToInt64(t, v) && v >= INT32_MIN && v <= int64_t(UINT32_MAX)) return uint32_t(v);
  uint32_t c = 0;
  if (gColorResolver && gColorResolver(t, c)) return c;
  throw EConvertError(Format("'%s' is not a valid colour", {std::string(Text)}));
}

// Produces text that survives both the parser and code page 1251. In attributes, tabs and line
// feeds become references because a parser would turn them into blanks; a carriage return is
// always a reference, since line end handling would change it.
std::string XMLEscapeForFile(std::string_view Utf8, bool InAttribute) {
  std::string r;
  r.reserve(Utf8.size() + 8);
  for (size_t i = 0; i < Utf8.size();) {
    char c = Utf8[i];
    if (static_cast<unsigned char>(c) < 0x80) {
      ++i;
      switch (c) {
        case '&': r += "&#38;"; break;
        case '<': r += "&lt;"; break;
        case '>': r += "&gt;"; break;
        case '"':
          if (InAttribute) r += "&quot;";
          else r += c;
          break;
        case '\r': r += "&#13;"; break;
        case '\n':
          if (InAttribute) r += "&#10;";
          else r += c;
          break;
        case '\t':
          if (InAttribute) r += "&#9;";
          else r += c;
          break;
        default: r += c;
      }
      continue;
    }
    size_t start = i;
    uint32_t cp = NextCodePoint(Utf8, i);
    std::string_view ch = Utf8.substr(start, i - start);
    std::string bytes;
    // Characters missing from the code page become decimal references, so U+03B1 is written as
    // "&#945;". Malformed bytes arrive as U+FFFD and are written as "&#65533;".
    if (cp != 0xFFFD && TryUtf8ToAnsi(ch, bytes, 1251))
      r.append(ch);
    else
      r += "&#" + std::to_string(cp) + ";";
  }
  return r;
}

// --- Readers ---------------------------------------------------------------------

bool ReadXMLFloat(double& Value, TXMLNode Node, std::string_view Name) {
  TXMLNode n = Node.SelectNode(Name);
  // The readers share this rule: a missing element returns false and leaves Value untouched, so a
  // default set by the caller stays in force.
  if (!n) return false;
  Value = XMLTextToFloat(n.TextContent());
  return true;
}

bool ReadXMLSingle(float& Value, TXMLNode Node, std::string_view Name) {
  double v = 0;
  if (!ReadXMLFloat(v, Node, Name)) return false;
  Value = static_cast<float>(v);
  return true;
}

bool ReadXMLInteger(int32_t& Value, TXMLNode Node, std::string_view Name) {
  TXMLNode n = Node.SelectNode(Name);
  if (!n) return false;
  std::string t = n.TextContent();
  // A null marker counts as a missing value here, while ReadXMLFloat reports it as a value of 0.
  if (t == XMLNullText) return false;
  Value = XMLTextToInteger(t);
  return true;
}

bool ReadXMLString(std::string& Value, TXMLNode Node, std::string_view Name) {
  TXMLNode n = Node.SelectNode(Name);
  if (!n) return false;
  // The parser has already resolved the references once; this second step concerns text that still
  // contains "&#38;" afterwards, as a doubly escaped ampersand does.
  Value = XMLUnescape(n.TextContent());
  return true;
}

bool ReadXMLBoolean(bool& Value, TXMLNode Node, std::string_view Name) {
  TXMLNode n = Node.SelectNode(Name);
  if (!n) return false;
  Value = XMLTextToBoolean(n.TextContent());
  return true;
}

bool ReadXMLColor(uint32_t& Value, TXMLNode Node, std::string_view Name) {
  TXMLNode n = Node.SelectNode(Name);
  if (!n) return false;
  Value = XMLTextToColor(n.TextContent());
  return true;
}

// --- Writers ---------------------------------------------------------------------

TXMLNode AddXMLElement(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, std::string_view Text) {
  // The text node is added even for an empty Text. The element therefore has a child, and the line
  // writer gives it a start and an end tag instead of the short form.
  TXMLNode e = Doc.CreateElement(Name);
  e.AppendChild(Doc.CreateTextNode(Text));
  return Parent.AppendChild(e);
}

TXMLNode AddXMLInteger(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, int32_t Value) {
  return AddXMLElement(Doc, Parent, Name, IntToStr(Value));
}

TXMLNode AddXMLSingle(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, float Value) {
  return AddXMLElement(Doc, Parent, Name, XMLSingleText(Value));
}

TXMLNode AddXMLFloat(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, double Value) {
  // Limited to 15 digits, so the last bits of a double can be lost; AddXMLExactFloat keeps them.
  return AddXMLElement(Doc, Parent, Name, XMLFloatText(Value));
}

TXMLNode AddXMLExactFloat(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, double Value) {
  return AddXMLElement(Doc, Parent, Name, XMLExactFloatText(Value));
}

TXMLNode AddXMLBoolean(TXMLDocument& Doc, TXMLNode Parent, std::string_view Name, bool Value) {
  return AddXMLElement(Doc, Parent, Name, XMLBoolText(Value));
}

// --- The line writer ---------------------------------------------------------------

std::string RepeatString(std::string_view S, int N) {
  // Zero or a negative count gives an empty text.
  std::string r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

std::string XMLStartTag(TXMLNode Element) {
  std::string r = "<" + Element.QualifiedName();
  for (const auto& [name, uri] : Element.NamespaceDeclarations())
    r += " " + name + "=\"" + XMLEscapeForFile(uri, true) + "\"";
  for (int i = 0, n = Element.AttributeCount(); i < n; ++i)
    r += " " + Element.AttributeName(i) + "=\"" + XMLEscapeForFile(Element.AttributeText(i), true) + "\"";
  return r + ">";
}

// Writes Node and its following siblings, calling itself for child nodes with one more blank of
// indentation. The first child alone picks the layout, so an element is expected to hold either
// text or child nodes, not a mixture.
void TXMLLineWriter::WriteXMLNodeLines(std::vector<std::string>& Lines, TXMLNode Node) {
  ++fDepth;
  for (TXMLNode n = Node; n; n = n.NextSibling()) {
    if (n.NodeType() != ntElement) {
      if (n.NodeType() == ntText || n.NodeType() == ntCData)
        Lines.push_back(XMLEscapeForFile(n.TextContent(), false));
      else
        Lines.push_back(n.Markup());
      continue;
    }
    std::string indent = RepeatString(" ", fDepth);
    std::string line = indent + XMLStartTag(n);
    TXMLNode first = n.FirstChild();
    std::string name = n.QualifiedName();
    if (first && first.NodeType() != ntText && first.NodeType() != ntCData) {
      Lines.push_back(line);
      WriteXMLNodeLines(Lines, first);
      Lines.push_back(indent + "</" + name + ">");
    } else if (first) {
      // Text stays on the line of its tags, because added line breaks or blanks would become part
      // of the value when it is read back.
      Lines.push_back(line + XMLEscapeForFile(n.TextContent(), false) + "</" + name + ">");
    } else {
      // Puts the slash before the closing bracket, turning "<a>" into "<a/>".
      line.insert(line.size() - 1, "/");
      Lines.push_back(line);
    }
  }
  --fDepth;
}

// A null Root gives the header line alone. Each line, the last included, ends with CR LF.
std::string XMLFileBytes(TXMLNode Root) {
  std::vector<std::string> lines{std::string(XMLFileHeader)};
  if (Root) {
    TXMLLineWriter w;
    w.WriteXMLNodeLines(lines, Root);
  }
  std::string utf8;
  for (const std::string& l : lines) {
    utf8 += l;
    utf8 += "\r\n";
  }
  // The conversion comes last; texts and attribute values have by then had characters outside the
  // code page replaced by references.
  return Utf8ToAnsi(utf8, 1251);
}

namespace {

// The first control character (below 0x20, other than tab, line feed and
// carriage return) in the texts and attribute values of the tree, with the
// name of the element that holds it; XML 1.0 cannot carry such a character
// even as a reference, so a file holding one could not be read back.
bool FindControlCharacter(TXMLNode Node, const std::string& Owner, std::string& Element, int& Code) {
  // Owner names the parent for text nodes, which have no useful name of their own. Element and
  // Code are set only when something is found.
  auto scan = [&](const std::string& Text, const std::string& Name) {
    for (unsigned char c : Text)
      if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
        Element = Name;
        Code = c;
        return true;
      }
    return false;
  };
  // Includes the following siblings of Node, as the line writer does, so the check covers the same
  // nodes that would be written.
  for (TXMLNode n = Node; n; n = n.NextSibling()) {
    if (n.NodeType() == ntElement) {
      for (int i = 0, k = n.AttributeCount(); i < k; ++i)
        if (scan(n.AttributeText(i), n.NodeName())) return true;
      if (FindControlCharacter(n.FirstChild(), n.NodeName(), Element, Code)) return true;
    } else if ((n.NodeType() == ntText || n.NodeType() == ntCData) && scan(n.TextContent(), Owner)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The steps run from harmless to lasting: check the tree, build all bytes in memory, create the
// folder, then replace the file. A failed check, folder or write shows its own message and returns
// false.
bool SaveXMLToFile(const std::string& FileName, TXMLNode Root) {
  std::string element;
  int code = 0;
  if (Root && FindControlCharacter(Root, std::string(), element, code)) {
    // Refused before anything is written: the old file stays whole.
    base::ShowProgramMessage(Format(base::LocalisedStrings(181090), {FileName, element, IntToStr(code)}),
                             base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  std::string bytes = XMLFileBytes(Root);
  std::string dir = ExtractFileDir(FileName);
  if (!dir.empty() && !ForceDirectories(dir)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(274), {FileName}), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  try {
    WriteFileAtomic(FileName, bytes);
  } catch (const EInOutError&) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(398), {FileName}), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  return true;
}

std::string CannotLoadText(const std::string& FileName) {
  return "Cannot load " + FileName +
         "! Likely reasons are as follows:\r\n - file corrupted;\r\n - file not found;\r\n - no necessary rights granted.";
}

void ShowCannotLoadMessage(const std::string& FileName) {
  base::ShowProgramMessage(CannotLoadText(FileName), base::mtError, {base::mbOK}, 0, false);
}

// The message shown lists general reasons; the specific one remains in the document's last error.
bool LoadXMLDocument(TXMLDocument& Doc, const std::string& FileName) {
  if (Doc.LoadFromFile(FileName)) return true;
  ShowCannotLoadMessage(FileName);
  return false;
}

}  // namespace zq::modules::drillstring
