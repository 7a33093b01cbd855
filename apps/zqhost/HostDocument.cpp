/*
 * Loads, saves and swaps the single document a host program has open, and prints to the console
 * what is asked of the host. Raw bytes are turned into UTF-8 text, which is parsed into the
 * document's objects; the text itself is kept too, because saving rewrites file names inside it
 * instead of generating it anew. The components' FileSource values refer to that kept text, so the
 * two have to change together.
 */
#include "apps/zqhost/HostDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Rtl.h"

namespace zq::host {

namespace {
// Whether the bytes are UTF-8 throughout (shortest forms, no surrogates).
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    size_t n;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) n = 1, cp = c & 0x1F;
    else if ((c & 0xF0) == 0xE0) n = 2, cp = c & 0x0F;
    else if ((c & 0xF8) == 0xF0) n = 3, cp = c & 0x07;
    else return false;
    // i + n is the index of the sequence's last byte, so a character cut off by the end of the
    // text is refused before s[i + k] could read past it.
    if (i + n >= s.size()) return false;
    for (size_t k = 1; k <= n; ++k) {
      const auto d = static_cast<unsigned char>(s[i + k]);
      if ((d & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: D0 96 starts as 0x10 and gives (0x10 << 6) | 0x16 =
      // 0x416.
      cp = (cp << 6) | (d & 0x3F);
    }
    // Indexed by the number of continuation bytes; C0 80 decodes to 0, below least[1] = 0x80, and
    // is refused as overlong.
    const uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n + 1;
  }
  return true;
}

// Document files are UTF-8 (a byte-order mark is dropped); a file that is
// not UTF-8 is read in the ANSI code page, like other texts without a mark.
std::string DocumentText(const std::string& Bytes) {
  // With a mark, the rest is taken as UTF-8 unchecked. Texts shorter than three bytes simply
  // compare unequal.
  if (Bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) return Bytes.substr(3);
  if (IsUtf8(Bytes)) return Bytes;
  return DecodeText(Bytes);
}
}  // namespace

THostDocument3D::THostDocument3D(const std::string& FileName) {
  const std::string path = ExpandFileName(FileName);
  fText = DocumentText(ReadFileBytes(path));
  std::unique_ptr<platform::THostModelDocument> parsed = platform::ParseHostDocument(fText, path);
  // The parsed document's objects move into this one.
  static_cast<platform::THostModelDocument&>(*this) = std::move(*parsed);
}

bool THostDocument3D::SaveAs(const std::string& FileName) {
  std::string text;
  if (!platform::HostDocumentTextWithFileNames(fText, *this, text)) return false;
  try {
    // Written before any member changes, so a failed write leaves the document with its former
    // text and name.
    WriteFileAtomic(FileName, text);
  } catch (const Exception&) {
    return false;
  }
  // The saved text is the document's from now on: the components learn
  // where their file statements are in it.
  try {
    std::unique_ptr<platform::THostModelDocument> saved = platform::ParseHostDocument(text, FileName);
    const std::vector<platform::THostModelPart*> now = platform::DocumentComponents(*this);
    const std::vector<platform::THostModelPart*> then = platform::DocumentComponents(*saved);
    // Components are paired by position, which relies on both parses listing them in the same
    // order.
    for (size_t i = 0; i < now.size() && i < then.size(); ++i) now[i]->FileSource = then[i]->FileSource;
  } catch (const std::exception&) {
  }
  fText = text;
  this->FileName = FileName;
  Top->FileName = FileName;
  return true;
}

bool THost::Open(const std::string& FileName) {
  // Cleared before its owner fActive is reset, so Document does not dangle; a failed open leaves
  // no document at all.
  Document = nullptr;
  fActive.reset();
  try {
    fActive = std::make_unique<THostDocument3D>(FileName);
    Document = fActive.get();
    return true;
  } catch (const platform::EHostDocumentError& e) {
    std::fprintf(stderr, "zqhost: %s, %s\n", FileName.c_str(), e.what());
  } catch (const Exception& e) {
    std::fprintf(stderr, "zqhost: %s\n", e.Message().c_str());
  }
  return false;
}

void THost::SetExitCode(int Code) {
  if (Code == 0) return;
  std::printf("Host exit code: %d\n", Code);
  // The first nonzero code wins: 3 and then 5 leaves 3, though both are printed.
  if (fExitCode == 0) fExitCode = Code;
}

void THost::Message(const char* AnsiText) {
  const std::string text = AnsiToUtf8(AnsiText);
  std::printf("Host message: %s\n", text.c_str());
  std::fflush(stdout);
  if (OnMessage) OnMessage(text);
}

std::string THost::ActiveFileName() const { return fActive ? fActive->FileName : std::string(); }

int THost::ksOpenHelpFile(const char* AnsiFile, int Command, int Topic) {
  std::printf("Host help: %s (command %d, topic %d)\n", AnsiToUtf8(AnsiFile).c_str(), Command, Topic);
  return 1;
}

int THost::OpenDocument(const char* AnsiPath, int Mode) {
  std::string path = AnsiToUtf8(AnsiPath);
  std::printf("Host opens document: %s\n", path.c_str());
  const bool opened = Open(path);
  // Called after a failure as well, since Open has by then dropped the former document.
  if (OnDocumentChanged) OnDocumentChanged();
  return opened ? 1 : 0;
}

}  // namespace zq::host
