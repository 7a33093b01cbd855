/*
 * Stateless numeric, text and system helpers, plus a running minimum/maximum that keeps its state
 * in the caller's struct. The longest path lists a library's exports: the loader maps the library
 * and reports its real path, the ELF symbol table is read from that file, and each name is then
 * resolved through the open handle. Failures are reported through return values such as an empty
 * string, an empty list, -1 or infinity.
 */
#include "numerics/MathFunc.h"

#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <fcntl.h>
#include <unistd.h>

#include <cfloat>
#include <cmath>
#include <cstring>

#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::numerics {

double PowerReal(double x, double y) { return RealPower(x, y); }

// Must run before the first Add, since the fields have no initial values. Add tests HasValue, not
// the extreme limits stored here.
void TMiniMaxer::Init() {
  Min = DBL_MAX;
  Max = -DBL_MAX;
  HasValue = false;
}

int TMiniMaxer::Add(double x) {
  if (!HasValue) {
    Min = Max = x;
    HasValue = true;
    return 3;
  }
  // A value equal to the minimum also returns 1, while one equal only to the maximum returns 0:
  // adding 5, 5, 7, 7 gives 3, 1, 2, 0.
  if (x <= Min) {
    Min = x;
    return 1;
  }
  if (x > Max) {
    Max = x;
    return 2;
  }
  return 0;
}

double RelativeDifference(double a, double b) {
  // The divisor is the value of larger magnitude, so 8 and 10 give 0.2, and opposite values such
  // as 1 and -1 give 2.
  double m = std::fabs(a) > std::fabs(b) ? a : b;
  if (m == 0) return 0;
  return std::fabs((a - b) / m);
}

double NormalizePair(double& x, double& y) {
  double ax = std::fabs(x), ay = std::fabs(y);
  double big = ax > ay ? ax : ay, small = ax > ay ? ay : ax;
  // Factoring out the larger magnitude keeps the squares from overflowing. For 3 and 4 this is 4 *
  // sqrt(1 + 0.5625) = 5, leaving 0.6 and 0.8. A zero pair stays unchanged and returns 0.
  double L = big == 0 ? 0 : big * std::sqrt(1 + (small / big) * (small / big));
  if (L != 0) {
    x /= L;
    y /= L;
  }
  return L;
}

double NormalizePairExt(double& x, double& y) { return NormalizePair(x, y); }

void SwapReals(double& a, double& b) { std::swap(a, b); }
void SwapIntegers(int& a, int& b) { std::swap(a, b); }

double Sinc(double x) { return x == 0 ? 1 : std::sin(x) / x; }

double ArcCosRatio(double a, double b) {
  if (a == 0 && b == 0) return 0;
  // The ratio must lie in -1..1; outside it acos yields NaN.
  return std::acos(a / b);
}

// The bounds may come in either order: for a=2, b=3, c=1 the two comparisons differ, so the result
// is true. The equality tests make both ends inclusive.
bool IsBetween(double a, double b, double c) { return ((a > b) != (a > c)) || a == b || a == c; }

void ReverseReals(VectRPtr P, int n) {
  // Elements are P[1]..P[n]; with odd n the middle one stays in place.
  for (int i = 1; i <= n / 2; ++i) std::swap(P[i], P[n - i + 1]);
}

// Axis, A1, A2 form a cyclic rotation of 1, 2, 3, which preserves handedness. Every value other
// than 1 and 2 is treated as 3.
void OtherTwoAxes(int Axis, int& A1, int& A2) {
  if (Axis == 1) {
    A1 = 2;
    A2 = 3;
  } else if (Axis == 2) {
    A1 = 3;
    A2 = 1;
  } else {
    A1 = 1;
    A2 = 2;
  }
}

// The 6-byte legacy real: byte 0 the exponent biased by 129 (0 means zero),
// bytes 1..5 the 39-bit fraction below an implicit leading 1, the sign in the
// top bit of byte 5.
static double Real48ToDouble(const unsigned char* b) {
  if (b[0] == 0) return 0;
  uint64_t frac = 0;
  // Byte 5 is the most significant, so the sign lands in bit 39. Bytes 130, 0, 0, 0, 0, 0xC0 give
  // sign 1 and fraction 2^38, hence -(1.5 * 2) = -3.
  for (int i = 5; i >= 1; --i) frac = (frac << 8) | b[i];
  bool negative = (frac >> 39) & 1;
  frac &= (uint64_t(1) << 39) - 1;
  double m = 1.0 + std::ldexp(double(frac), -39);
  double v = std::ldexp(m, int(b[0]) - 129);
  return negative ? -v : v;
}

double ReadTypedValue(int TypeCode, const void* Buffer, int Index, int Stride) {
  // Stride 0 means tightly packed elements, the code's magnitude being the element size in bytes.
  int size = Stride != 0 ? Stride : std::abs(TypeCode);
  const unsigned char* p = static_cast<const unsigned char*>(Buffer) + ptrdiff_t(Index) * size;
  // The argument only selects the type to read. Copying the bytes allows elements at unaligned
  // addresses.
  auto read = [p](auto v) {
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  switch (TypeCode) {
    case 1: return read(int8_t());
    case -1: return read(uint8_t());
    case 2: return read(int16_t());
    case -2: return read(uint16_t());
    case 4: return read(float());
    case -4: return read(int32_t());
    case 6: return Real48ToDouble(p);
    case 8:
    case 10: return read(double());
    case -8: return double(read(int64_t()));
    default: return INFINITY;
  }
}

std::string RealToStr14(double x) { return FloatToStrGeneral(x, 14); }

// Names win over numbers: with "2" stored at index 0, the text "2" gives 0. A parsed number isn't
// checked against the list size, so callers must check it before indexing.
int IndexOfNameOrNumber(std::string_view Text, const std::vector<std::string>& Names) {
  if (Text.empty()) return -1;
  for (size_t i = 0; i < Names.size(); ++i)
    if (!Names[i].empty() && SameText(Names[i], Text)) return int(i);
  int32_t v;
  return TryStrToInt(Text, v) ? v : -1;
}

std::string StringAtIndex(int Index, const std::vector<std::string>& Names) {
  if (Index < 0 || size_t(Index) >= Names.size()) return {};
  return Names[size_t(Index)];
}

std::string MakeTempFileName(std::string_view Prefix) {
  std::string name = TempDirectory() + std::string(Prefix.substr(0, 3)) + "XXXXXX.tmp";
  // mkstemps replaces the X characters in place, so it needs a writable, null-terminated copy. Its
  // argument 4 is the length of the ".tmp" suffix. The file stays on disk for the caller to
  // remove.
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  int fd = ::mkstemps(buf.data(), 4);
  if (fd < 0) return {};
  ::close(fd);
  return std::string(buf.data());
}

// Names of the defined global symbols of an ELF shared library's dynamic
// symbol table, in table order (with FunctionsOnly its functions only).
static std::vector<std::string> ElfExportedNames(const std::string& FileName, bool FunctionsOnly) {
  std::vector<std::string> names;
  std::string data;
  try {
    data = ReadFileBytes(FileName);
  } catch (const Exception&) {
    return names;
  }
  if (data.size() < sizeof(Elf64_Ehdr) || std::memcmp(data.data(), ELFMAG, SELFMAG) != 0 ||
      data[EI_CLASS] != ELFCLASS64)
    return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, data.data(), sizeof eh);
  // This check keeps the section reads below inside the data, provided the index is less than
  // e_shnum. A file without a section table yields no names.
  if (eh.e_shoff == 0 || eh.e_shentsize != sizeof(Elf64_Shdr) ||
      eh.e_shoff + uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr) > data.size())
    return names;
  auto section = [&](int i) {
    Elf64_Shdr sh;
    std::memcpy(&sh, data.data() + eh.e_shoff + uint64_t(i) * sizeof sh, sizeof sh);
    return sh;
  };
  for (int i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr sym = section(i);
    // For a dynamic symbol table, sh_link is the index of the string table holding its names.
    if (sym.sh_type != SHT_DYNSYM || sym.sh_link >= eh.e_shnum || sym.sh_entsize != sizeof(Elf64_Sym)) continue;
    Elf64_Shdr str = section(int(sym.sh_link));
    if (sym.sh_offset + sym.sh_size > data.size() || str.sh_offset + str.sh_size > data.size()) return names;
    for (uint64_t k = 0; k < sym.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym s;
      std::memcpy(&s, data.data() + sym.sh_offset + k * sizeof s, sizeof s);
      int bind = ELF64_ST_BIND(s.st_info), type = ELF64_ST_TYPE(s.st_info);
      // Undefined symbols are imports from other libraries, not exports.
      if (s.st_shndx == SHN_UNDEF || s.st_name >= str.sh_size) continue;
      if (bind != STB_GLOBAL && bind != STB_WEAK) continue;
      if (type != STT_FUNC && type != STT_OBJECT && type != STT_GNU_IFUNC) continue;  // resolver-chosen functions too
      if (FunctionsOnly && type == STT_OBJECT) continue;
      const char* n = data.data() + str.sh_offset + s.st_name;
      // Limits the name's length to the end of the string table, even if no terminator is found.
      size_t maxLen = str.sh_size - s.st_name;
      names.emplace_back(n, strnlen(n, maxLen));
    }
  }
  return names;
}

TStringList ListDllExports(const std::string& FileName, void** Module, bool FunctionsOnly) {
  TStringList list;
  void* h = ::dlopen(FileName.c_str(), RTLD_NOW | RTLD_LOCAL);
  // On failure *Module is left untouched, so callers should set it to null beforehand.
  if (!h) return list;
  // The names come from the file the loader actually mapped: a bare name is
  // found on the loader's search path, a relative one may not be where the
  // current folder points.
  std::string loaded = FileName;
  link_map* map = nullptr;
  // If the loader gives no path, the name passed in is used for reading.
  if (::dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) loaded = map->l_name;
  for (const std::string& name : ElfExportedNames(loaded, FunctionsOnly)) {
    void* addr = ::dlsym(h, name.c_str());
    if (!addr) continue;
    // The TObject pointer merely carries a raw symbol address and must never be used or freed as
    // an object. Without Module it is null, because the addresses would not outlive the dlclose
    // below.
    list.AddObject(name, Module ? static_cast<TObject*>(addr) : nullptr);
  }
  // The caller now owns the handle, and the listed addresses are valid only while it stays open.
  if (Module)
    *Module = h;
  else
    ::dlclose(h);
  return list;
}

}  // namespace zq::numerics
