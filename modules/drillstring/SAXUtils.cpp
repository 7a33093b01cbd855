/*
 * Runs libxml2's SAX2 parser over a text in memory and turns its C callbacks into calls of a
 * reader's virtual handlers. ParseFile loads the bytes and hands them to ParseText, which sets up
 * the parser, runs it and cleans up before it reports a result. Text is gathered in fPending and
 * handed over at the next tag. Inside a handler, the ReadSAX functions compare the context's
 * element name with the wanted one and convert the text on a match.
 */
#include "modules/drillstring/SAXUtils.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <climits>
#include <cstring>
#include <exception>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::modules::drillstring {

namespace {

// The user data of one parse, which leads each callback back to its reader and parser. Error holds
// the first exception a handler raised until ParseText can raise it again.
struct TParseState {
  TSAXReader* Reader = nullptr;
  xmlParserCtxtPtr Ctxt = nullptr;
  std::exception_ptr Error;
};

std::string Str(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool Blank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Null tells libxml2 that there is nothing to load, so external DTDs and entities are not fetched.
xmlParserInputPtr RefuseExternal(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void SilentError(void*, const char*, ...) {}
void SilentStructuredError(void*, xmlErrorPtr) {}

}  // namespace

// Static functions fit libxml2's C function pointers; as a friend the struct reaches the reader's
// private members and protected handlers.
struct TSAXCallbacks {
  // A C++ exception must not unwind through libxml2's C frames, so it is kept here and the parser
  // is stopped. Callbacks that still arrive do nothing, which keeps the first error.
  template <class F>
  static void Guard(void* ctx, F&& f) {
    auto* st = static_cast<TParseState*>(ctx);
    if (st->Error) return;
    try {
      f(*st->Reader);
    } catch (...) {
      st->Error = std::current_exception();
      xmlStopParser(st->Ctxt);
    }
  }

  static void Start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**,
                    int nbAttributes, int, const xmlChar** attributes) {
    Guard(ctx, [&](TSAXReader& r) {
      // Flushed before the element name changes: in "<A>12<B>" the "12" reaches Characters under
      // "a", and then the name becomes "b".
      r.FlushCharacters();
      std::string name = prefix ? Str(prefix) + ":" + Str(localname) : Str(localname);
      std::vector<TSAXAttribute> attrs;
      for (int i = 0; i < nbAttributes; ++i) {
        // libxml2 gives five pointers for an attribute: local name, prefix, namespace, and the
        // start and end of the value. The value has no closing zero, so its length is a[4] - a[3].
        const xmlChar** a = attributes + 5 * i;
        std::string aname = a[1] ? Str(a[1]) + ":" + Str(a[0]) : Str(a[0]);
        attrs.push_back({aname, std::string(reinterpret_cast<const char*>(a[3]), size_t(a[4] - a[3]))});
      }
      r.fContext.ElementName = LowerCase(name);
      r.StartElement(name, attrs);
    });
  }

  static void End(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*) {
    // The element name is not set back to the parent's: in "<A><B>5</B>x</A>" the "x" still
    // arrives under "b".
    Guard(ctx, [&](TSAXReader& r) {
      r.FlushCharacters();
      r.EndElement(prefix ? Str(prefix) + ":" + Str(localname) : Str(localname));
    });
  }

  // The parser may deliver one text in several calls, for example around a reference such as
  // "&amp;", so the pieces are only collected here. CDATA sections take the same way.
  static void Chars(void* ctx, const xmlChar* ch, int len) {
    Guard(ctx, [&](TSAXReader& r) { r.fPending.append(reinterpret_cast<const char*>(ch), size_t(len)); });
  }

  // Entity declarations stand before the root element, so stopping here keeps the elements from
  // the handlers. The flag makes ParseText return false.
  static void EntityDecl(void* ctx, const xmlChar*, int, const xmlChar*, const xmlChar*, xmlChar*) {
    auto* st = static_cast<TParseState*>(ctx);
    st->Reader->fEntityDeclared = true;
    xmlStopParser(st->Ctxt);
  }
};

void TSAXReader::FlushCharacters() {
  if (fPending.empty()) return;
  std::string text;
  // Emptied before the handler runs, so that a handler that raises leaves no text behind to be
  // passed again.
  text.swap(fPending);
  if (!Blank(text)) Characters(text);
}

bool TSAXReader::ParseFile(const std::string& FileName) {
  std::string bytes;
  try {
    bytes = ReadFileBytes(FileName);
  } catch (const Exception& e) {
    fLastError = e.Message();
    return false;
  }
  return ParseText(bytes);
}

bool TSAXReader::ParseText(std::string_view Bytes) {
  fLastError.clear();
  fPending.clear();
  fEntityDeclared = false;
  fContext = TSAXContext{};
  // libxml2 takes the size as an int, so a longer text could not be passed on.
  if (Bytes.size() >= size_t(INT_MAX)) {
    fLastError = "the file is too large";
    return false;
  }
  xmlSAXHandler sax;
  std::memset(&sax, 0, sizeof sax);
  // Without this mark libxml2 does not call the SAX2 element callbacks. Callbacks not set below
  // stay null.
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = TSAXCallbacks::Start;
  sax.endElementNs = TSAXCallbacks::End;
  sax.characters = TSAXCallbacks::Chars;
  sax.cdataBlock = TSAXCallbacks::Chars;
  sax.entityDecl = TSAXCallbacks::EntityDecl;
  sax.error = SilentError;
  sax.warning = SilentError;
  sax.serror = SilentStructuredError;
  TParseState state;
  state.Reader = this;
  xmlParserCtxtPtr ctxt = xmlCreateMemoryParserCtxt(Bytes.data(), int(Bytes.size()));
  if (!ctxt) {
    fLastError = "Cannot create an XML parser";
    return false;
  }
  // The parser context frees its handler table itself, so it needs one from xmlMalloc and not the
  // local sax. The table it came with is freed first, unless it is libxml2's shared default.
  if (ctxt->sax != reinterpret_cast<xmlSAXHandlerPtr>(&xmlDefaultSAXHandler)) xmlFree(ctxt->sax);
  ctxt->sax = static_cast<xmlSAXHandlerPtr>(xmlMalloc(sizeof(xmlSAXHandler)));
  std::memcpy(ctxt->sax, &sax, sizeof sax);
  ctxt->userData = &state;
  state.Ctxt = ctxt;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  // The loader is a setting outside this parser context, so the former one is kept and put back.
  // Guard holds back handler exceptions, so the lines that restore it are reached.
  xmlExternalEntityLoader oldLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(RefuseExternal);
  // Encoding errors go to libxml2's generic channel: silenced for the parse.
  xmlGenericErrorFunc oldGeneric = xmlGenericError;
  void* oldGenericContext = xmlGenericErrorContext;
  xmlSetGenericErrorFunc(nullptr, SilentError);
  xmlParseDocument(ctxt);
  xmlSetGenericErrorFunc(oldGenericContext, oldGeneric);
  xmlSetExternalEntityLoader(oldLoader);
  bool ok = ctxt->wellFormed != 0;
  if (!ok && ctxt->lastError.message) fLastError = Trim(ctxt->lastError.message);
  // Freeing the parser context does not free its document, so that goes first.
  if (ctxt->myDoc) xmlFreeDoc(ctxt->myDoc);
  ctxt->myDoc = nullptr;
  xmlFreeParserCtxt(ctxt);
  // Raised only now that the parser is freed. A handler's error comes before the entity refusal,
  // which in turn replaces libxml2's own message.
  if (state.Error) std::rethrow_exception(state.Error);
  if (fEntityDeclared) {
    fLastError = "the document declares entities";
    return false;
  }
  if (!ok && fLastError.empty()) fLastError = "no well-formed XML document";
  return ok;
}

namespace {

bool Matches(const TSAXContext& Context, std::string_view Name) { return LowerCase(Name) == Context.ElementName; }

}  // namespace

bool ReadSAXFloat(const TSAXContext& Context, std::string_view Text, std::string_view Name, double& Value) {
  if (!Matches(Context, Name)) return false;
  double v = 0;
  // Converted into v first, so a text that raises leaves Value as it was. Blanks around the number
  // are dropped, though the message quotes the text as it came.
  if (!TryTextToFloat(Trim(Text), v))
    throw EConvertError(Format("'%s' is not a valid floating point value", {std::string(Text)}));
  Value = v;
  return true;
}

bool ReadSAXString(const TSAXContext& Context, std::string_view Text, std::string_view Name, std::string& Value) {
  if (!Matches(Context, Name)) return false;
  // Unlike the numbers, a string keeps its leading and trailing blanks.
  Value = std::string(Text);
  return true;
}

bool ReadSAXInteger(const TSAXContext& Context, std::string_view Text, std::string_view Name, int32_t& Value) {
  if (!Matches(Context, Name)) return false;
  int32_t v = 0;
  if (!TryStrToInt(Trim(Text), v)) throw EConvertError(Format("'%s' is not a valid integer value", {std::string(Text)}));
  Value = v;
  return true;
}

}  // namespace zq::modules::drillstring
