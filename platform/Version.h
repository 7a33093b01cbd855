#pragma once
// Version resources of executable files.
//
// A version resource is the binary block that Windows executables carry as
// their resource of type 16: a tree of blocks (the fixed file information,
// the string tables under "\StringFileInfo\<language><code page>" and the
// translation table "\VarFileInfo\Translation"), texts in UTF-16LE.
//
// Windows executables (PE files) are read from their resource directory.
// Our own executables and libraries (ELF files) carry the same block in the
// section ".zq_version", which ZQ_VERSION_RECORD puts there; a library also
// lists it in its resource table (type rtVersion). The same calls read both.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zq::platform {

// VS_FIXEDFILEINFO.
struct TFixedFileInfo {
  uint32_t dwSignature = 0xFEEF04BD;
  uint32_t dwStrucVersion = 0x00010000;
  uint32_t dwFileVersionMS = 0;
  uint32_t dwFileVersionLS = 0;
  uint32_t dwProductVersionMS = 0;
  uint32_t dwProductVersionLS = 0;
  uint32_t dwFileFlagsMask = 0x3F;
  uint32_t dwFileFlags = 0;
  uint32_t dwFileOS = 0;
  uint32_t dwFileType = 0;
  uint32_t dwFileSubtype = 0;
  uint32_t dwFileDateMS = 0;
  uint32_t dwFileDateLS = 0;
};
static_assert(sizeof(TFixedFileInfo) == 52);

// File flags and types of the fixed information.
constexpr uint32_t VS_FF_DEBUG = 0x01, VS_FF_PRERELEASE = 0x02, VS_FF_PATCHED = 0x04, VS_FF_PRIVATEBUILD = 0x08,
                   VS_FF_INFOINFERRED = 0x10, VS_FF_SPECIALBUILD = 0x20;
constexpr uint32_t VFT_UNKNOWN = 0, VFT_APP = 1, VFT_DLL = 2, VFT_DRV = 3, VFT_FONT = 4, VFT_VXD = 5,
                   VFT_STATIC_LIB = 7;

struct TVersionString {
  std::u16string_view Name;
  std::u16string_view Value;
};

// What a version resource holds: the fixed information, one translation
// (language and code page) and the texts of its string table.
struct TVersionSpec {
  TFixedFileInfo Fixed;
  uint16_t Language = 0x0409;
  uint16_t CodePage = 1200;
  const TVersionString* Strings = nullptr;
  size_t StringCount = 0;
};

namespace detail {

struct TVersionWriter {
  unsigned char* Out = nullptr;
  size_t Pos = 0;
  constexpr void Byte(unsigned char b) {
    if (Out) Out[Pos] = b;
    ++Pos;
  }
  constexpr void U16(uint16_t v) {
    Byte(uint8_t(v & 0xFF));
    Byte(uint8_t(v >> 8));
  }
  constexpr void U32(uint32_t v) {
    U16(uint16_t(v & 0xFFFF));
    U16(uint16_t(v >> 16));
  }
  constexpr void Text(std::u16string_view s) {
    for (char16_t c : s) U16(uint16_t(c));
    U16(0);
  }
  constexpr void Pad() {
    while (Pos % 4) Byte(0);
  }
  // A block header; returns its start, where EndBlock writes the length.
  constexpr size_t BeginBlock(uint16_t ValueLength, uint16_t Type, std::u16string_view Key) {
    Pad();
    size_t start = Pos;
    U16(0);
    U16(ValueLength);
    U16(Type);
    Text(Key);
    Pad();
    return start;
  }
  constexpr void EndBlock(size_t Start) {
    size_t length = Pos - Start;
    if (Out) {
      Out[Start] = uint8_t(length & 0xFF);
      Out[Start + 1] = uint8_t((length >> 8) & 0xFF);
    }
  }
};

}  // namespace detail

// Writes the version resource of Spec to Out (null: only measures) and
// returns its size in bytes.
constexpr size_t BuildVersionInfo(const TVersionSpec& Spec, unsigned char* Out) {
  detail::TVersionWriter w{Out, 0};
  size_t root = w.BeginBlock(52, 0, u"VS_VERSION_INFO");
  const TFixedFileInfo& f = Spec.Fixed;
  for (uint32_t v : {f.dwSignature, f.dwStrucVersion, f.dwFileVersionMS, f.dwFileVersionLS, f.dwProductVersionMS,
                     f.dwProductVersionLS, f.dwFileFlagsMask, f.dwFileFlags, f.dwFileOS, f.dwFileType,
                     f.dwFileSubtype, f.dwFileDateMS, f.dwFileDateLS})
    w.U32(v);

  char16_t table[8] = {};
  const uint32_t code = (uint32_t(Spec.Language) << 16) | Spec.CodePage;
  for (int i = 0; i < 8; ++i) {
    uint32_t d = (code >> (28 - 4 * i)) & 0xF;
    table[i] = char16_t(d < 10 ? u'0' + d : u'a' + d - 10);
  }
  size_t sfi = w.BeginBlock(0, 1, u"StringFileInfo");
  size_t st = w.BeginBlock(0, 1, std::u16string_view(table, 8));
  for (size_t i = 0; i < Spec.StringCount; ++i) {
    const TVersionString& s = Spec.Strings[i];
    size_t block = w.BeginBlock(uint16_t(s.Value.size() + 1), 1, s.Name);
    w.Text(s.Value);
    w.EndBlock(block);
  }
  w.EndBlock(st);
  w.EndBlock(sfi);

  size_t vfi = w.BeginBlock(0, 1, u"VarFileInfo");
  size_t var = w.BeginBlock(4, 0, u"Translation");
  w.U32(uint32_t(Spec.Language) | (uint32_t(Spec.CodePage) << 16));
  w.EndBlock(var);
  w.EndBlock(vfi);
  w.EndBlock(root);
  return w.Pos;
}

std::string BuildVersionInfo(const TVersionSpec& Spec);

// The version resource of a spec given by a constant-returning lambda, built
// at compile time.
template <class SpecFn>
consteval auto VersionInfoBytes(SpecFn) {
  constexpr TVersionSpec spec = SpecFn{}();
  constexpr size_t n = BuildVersionInfo(spec, nullptr);
  std::array<unsigned char, n> bytes{};
  BuildVersionInfo(spec, bytes.data());
  return bytes;
}

// The section of an ELF file that holds its version resource.
constexpr const char* VersionSectionName = ".zq_version";

// Defines the array Name holding the version resource of the spec that the
// lambda SpecLambda returns, in the version section of the module.
#define ZQ_VERSION_RECORD(Name, SpecLambda)                                             \
  alignas(4) __attribute__((used, section(".zq_version"))) constexpr auto Name = \
      ::zq::platform::VersionInfoBytes(SpecLambda)

// The version resource of a file: a PE file's resource of type 16, or an ELF
// file's version section. False when the file has none or cannot be read;
// nothing is raised.
bool GetFileVersionInfo(const std::string& FileName, std::string& Data);

// Looks a block up in a version resource by its path ("\" for the fixed
// information, "\VarFileInfo\Translation",
// "\StringFileInfo\041904e3\CompanyName"); names compare without regard to
// case. Value gets the block's value bytes (a text block's value is UTF-16LE
// with its terminating zero). False when the block is missing.
bool VerQueryValue(std::string_view Data, std::string_view SubBlock, std::string_view& Value);
// A text block's value as UTF-8, up to its first zero character.
bool VerQueryString(std::string_view Data, std::string_view SubBlock, std::string& Value);

// The type name a file manager shows for a file ("Application", "Text
// Document", "<EXT> File"), at most 80 characters; empty when the file does
// not exist.
std::string ShellFileTypeName(const std::string& FileName);

}  // namespace zq::platform
