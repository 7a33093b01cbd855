/*
 * Converts text between UTF-8, UTF-16 and 8-bit code pages. Code page conversions go through iconv
 * with descriptors cached per thread, while UTF-16 is assembled by hand from surrogates and byte
 * order. File text enters through ReadTextFile, which hands bytes over untouched when they already
 * are the text and otherwise lets DecodeText choose a decoder by byte-order mark; EncodeText is
 * the way back. The process-wide ANSI code page decides how text without a mark is read, so it has
 * to be set before such text is converted.
 */
#include "platform/rtl/Encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq {

// Zero means not chosen yet: the next AnsiCodePage call then settles it and keeps the result.
static int gAnsiCodePage = 0;

int AnsiCodePage() {
  if (gAnsiCodePage == 0) {
    int cp = 1251;
    // The environment is consulted just while no code page is set. Text that atoi reads as zero or
    // a negative number leaves 1251 in force.
    if (const char* env = std::getenv("ZQ_ANSI_CODEPAGE")) {
      int v = std::atoi(env);
      if (v > 0) cp = v;
    }
    gAnsiCodePage = cp;
  }
  return gAnsiCodePage;
}

void SetAnsiCodePage(int CodePage) { gAnsiCodePage = CodePage; }

bool IsAscii(std::string_view s) {
  // Eight bytes at a time: any high bit is a non-ASCII byte.
  const char* p = s.data();
  size_t n = s.size();
  uint64_t any = 0;
  for (; n >= 64; p += 64, n -= 64) {
    uint64_t w[8];
    std::memcpy(w, p, sizeof w);
    any |= w[0] | w[1] | w[2] | w[3] | w[4] | w[5] | w[6] | w[7];
    // Testing once per 64-byte block lets long non-ASCII text stop early without a branch for each
    // word.
    if (any & 0x8080808080808080ull) return false;
  }
  for (; n >= 8; p += 8, n -= 8) {
    uint64_t w;
    std::memcpy(&w, p, sizeof w);
    any |= w;
  }
  // The last 0 to 7 bytes land in the lowest byte of the accumulator, where the mask's lowest 0x80
  // still catches a high bit.
  for (; n > 0; ++p, --n) any |= static_cast<unsigned char>(*p);
  return (any & 0x8080808080808080ull) == 0;
}

static std::string CodePageName(int CodePage) {
  if (CodePage == 65001) return "UTF-8";
  if (CodePage == 28591) return "ISO-8859-1";
  if (CodePage == 20866) return "KOI8-R";
  return "CP" + std::to_string(CodePage);
}

namespace {
struct IconvHandle {
  iconv_t h;
  explicit IconvHandle(iconv_t x) : h(x) {}
  ~IconvHandle() {
    if (h != iconv_t(-1)) iconv_close(h);
  }
};

// Returns a descriptor that the cache keeps owning, so callers must not close it. An iconv
// descriptor carries conversion state, hence one map per thread. A pair that iconv cannot open
// raises EEncodingError and is not cached.
iconv_t Converter(const std::string& To, const std::string& From) {
  // Never destroyed: conversions that run while the process ends (the
  // library's shut-down runs after the thread's objects are gone) still
  // find their handles.
  thread_local auto* cachePtr = new std::map<std::string, std::unique_ptr<IconvHandle>>;
  auto& cache = *cachePtr;
  std::string key = To + "<" + From;
  auto it = cache.find(key);
  if (it == cache.end()) {
    iconv_t h = iconv_open(To.c_str(), From.c_str());
    if (h == iconv_t(-1)) throw EEncodingError("Code page not available: " + From + " -> " + To);
    it = cache.emplace(key, std::make_unique<IconvHandle>(h)).first;
  }
  // An earlier conversion may have stopped partway through a sequence; its state must not leak
  // into this one.
  iconv(it->second->h, nullptr, nullptr, nullptr, nullptr);  // reset state
  return it->second->h;
}

// Converts with iconv; an unconvertible input unit is replaced by Replacement
// and skipped (InputUnit bytes). Returns false when any replacement happened.
bool Convert(iconv_t h, std::string_view In, std::string& Out, std::string_view Replacement, size_t InputUnit) {
  Out.clear();
  Out.reserve(In.size() * 2 + 8);
  bool ok = true;
  char* inPtr = const_cast<char*>(In.data());
  size_t inLeft = In.size();
  char buf[4096];
  while (inLeft > 0) {
    char* outPtr = buf;
    size_t outLeft = sizeof buf;
    size_t r = iconv(h, &inPtr, &inLeft, &outPtr, &outLeft);
    // iconv moves the pointers past what it converted even when it fails, so this output is kept
    // before the error is looked at.
    Out.append(buf, size_t(outPtr - buf));
    if (r == size_t(-1)) {
      // The buffer was merely full: input already consumed is behind inPtr, and the next round
      // goes on from there.
      if (errno == E2BIG) continue;
      // EILSEQ or EINVAL: skip one input unit (a whole UTF-8 sequence for UTF-8 input).
      ok = false;
      Out.append(Replacement);
      size_t skip = InputUnit;
      if (InputUnit == 0) {  // UTF-8 input: skip the sequence
        unsigned char c = static_cast<unsigned char>(*inPtr);
        // The lead byte gives the length: 0xE2 skips 3 bytes, so one character yields one
        // replacement. A stray continuation byte such as 0x80 skips 1.
        skip = c < 0xC0 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      }
      // A sequence cut off at the end of the input has fewer bytes than its lead byte promises;
      // without the clamp inLeft would wrap around.
      if (skip > inLeft) skip = inLeft;
      inPtr += skip;
      inLeft -= skip;
    }
  }
  return ok;
}
}  // namespace

std::string AnsiToUtf8(std::string_view Bytes, int CodePage) {
  // Pure ASCII returns before a code page is looked up, so it converts even where iconv lacks that
  // page.
  if (IsAscii(Bytes)) return std::string(Bytes);
  if (CodePage == 0) CodePage = AnsiCodePage();
  if (CodePage == 65001) return std::string(Bytes);
  std::string out;
  Convert(Converter("UTF-8", CodePageName(CodePage)), Bytes, out, "\xEF\xBF\xBD", 1);
  return out;
}

bool TryUtf8ToAnsi(std::string_view Utf8, std::string& Out, int CodePage) {
  if (IsAscii(Utf8)) {
    Out.assign(Utf8);
    return true;
  }
  if (CodePage == 0) CodePage = AnsiCodePage();
  if (CodePage == 65001) {
    Out.assign(Utf8);
    return true;
  }
  // Unit 0 makes Convert skip whole UTF-8 sequences, giving one '?' per character rather than one
  // per byte.
  return Convert(Converter(CodePageName(CodePage), "UTF-8"), Utf8, Out, "?", 0);
}

std::string Utf8ToAnsi(std::string_view Utf8, int CodePage) {
  std::string out;
  // The result is ignored on purpose of the signature: characters that do not fit become '?' with
  // no sign to the caller.
  TryUtf8ToAnsi(Utf8, out, CodePage);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string r;
  r.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      // Each surrogate carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;
    }
    AppendUtf8(r, c);
  }
  return r;
}

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string r;
  for (char32_t c : Utf8ToUtf32(s)) {
    if (c >= 0x10000) {
      // The reverse split: 0x1F600 less 0x10000 is 0xF600, whose upper bits 0x3D and lower bits
      // 0x200 give D83D DE00.
      c -= 0x10000;
      r += char16_t(0xD800 + (c >> 10));
      r += char16_t(0xDC00 + (c & 0x3FF));
    } else {
      r += char16_t(c);
    }
  }
  return r;
}

// Whether UTF-16 code units pair every surrogate.
static bool SurrogatesPaired(std::u16string_view u) {
  for (size_t i = 0; i < u.size(); ++i) {
    // Valid pairs are stepped over whole below, so a low surrogate met here has no high one before
    // it.
    if (u[i] >= 0xDC00 && u[i] <= 0xDFFF) return false;
    if (u[i] >= 0xD800 && u[i] <= 0xDBFF) {
      if (i + 1 >= u.size() || u[i + 1] < 0xDC00 || u[i + 1] > 0xDFFF) return false;
      ++i;
    }
  }
  return true;
}

static std::string DecodeUtf16(std::string_view b, bool BigEndian, bool* WellFormed) {
  std::u16string u;
  u.reserve(b.size() / 2);
  for (size_t i = 0; i + 1 < b.size(); i += 2) {
    // The names fit little-endian order; for big-endian input the first byte is the high one,
    // which is why the shifts swap below.
    unsigned char lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
    u += BigEndian ? char16_t((lo << 8) | hi) : char16_t((hi << 8) | lo);
  }
  // A stray byte leaves an odd count (and shifts every unit after it).
  if (WellFormed) *WellFormed = b.size() % 2 == 0 && SurrogatesPaired(u);
  return Utf16ToUtf8(u);
}

std::string DecodeText(std::string_view Bytes, TTextEncoding* Detected, bool* WellFormed) {
  auto set = [&](TTextEncoding e) {
    if (Detected) *Detected = e;
  };
  if (WellFormed) *WellFormed = true;
  if (Bytes.size() >= 3 && Bytes.substr(0, 3) == "\xEF\xBB\xBF") {
    set(TTextEncoding::Utf8);
    return std::string(Bytes.substr(3));
  }
  if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFF\xFE") {
    set(TTextEncoding::Utf16LE);
    return DecodeUtf16(Bytes.substr(2), false, WellFormed);
  }
  if (Bytes.size() >= 2 && Bytes.substr(0, 2) == "\xFE\xFF") {
    set(TTextEncoding::Utf16BE);
    return DecodeUtf16(Bytes.substr(2), true, WellFormed);
  }
  set(TTextEncoding::Ansi);
  return AnsiToUtf8(Bytes);
}

std::string ReadTextFile(const std::string& FileName, size_t& Skip, TTextEncoding* Detected) {
  std::string bytes = ReadFileBytes(FileName);
  std::string_view b(bytes);
  Skip = 0;
  if (b.substr(0, 3) == "\xEF\xBB\xBF") {
    if (Detected) *Detected = TTextEncoding::Utf8;
    Skip = 3;
    return bytes;
  }
  // UTF-16 has to be ruled out first: with code page 65001 the shortcut below would otherwise
  // return its raw bytes as UTF-8.
  bool utf16 = b.substr(0, 2) == "\xFF\xFE" || b.substr(0, 2) == "\xFE\xFF";
  if (!utf16 && (AnsiCodePage() == 65001 || IsAscii(b))) {
    if (Detected) *Detected = TTextEncoding::Ansi;
    return bytes;
  }
  // Stays true for ANSI text, so only damaged UTF-16 raises. Skip remains 0 on this path because
  // DecodeText has already dropped the mark.
  bool whole = true;
  std::string text = DecodeText(b, Detected, &whole);
  if (!whole) throw EInOutError("Cannot read file \"" + FileName + "\": the UTF-16 text is damaged");
  return text;
}

std::string EncodeText(std::string_view Utf8, TTextEncoding Encoding) {
  switch (Encoding) {
    case TTextEncoding::Ansi: {
      std::string out;
      // Raising here discards the text with '?' in it, so a lossy version never reaches the
      // caller.
      if (!TryUtf8ToAnsi(Utf8, out)) throw EEncodingError("The text holds characters the code page cannot hold");
      return out;
    }
    case TTextEncoding::Utf8:
      return "\xEF\xBB\xBF" + std::string(Utf8);
    case TTextEncoding::Utf16LE:
    case TTextEncoding::Utf16BE: {
      bool be = Encoding == TTextEncoding::Utf16BE;
      std::string out = be ? "\xFE\xFF" : "\xFF\xFE";
      for (char16_t c : Utf8ToUtf16(Utf8)) {
        // U+0416 splits into 04 and 16, written as 16 04 in little-endian and 04 16 in big-endian
        // order.
        char hi = char(c >> 8), lo = char(c & 0xFF);
        out += be ? hi : lo;
        out += be ? lo : hi;
      }
      return out;
    }
  }
  return std::string(Utf8);
}

}  // namespace zq
