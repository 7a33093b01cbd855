/*
 * Builds version resources, reads them back from PE and ELF files, and names a file's type for
 * display. Reading goes in two stages: the file's first bytes choose the PE or the ELF path, which
 * copies the raw block out, and the block's root is then checked before the data is handed over.
 * Queries work on that copy alone and walk its tree by name, one path part at a time. File reads
 * go through one bounds-checked reader, and malformed data ends in false instead of an exception.
 */
#include "platform/Version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace zq::platform {

std::string BuildVersionInfo(const TVersionSpec& Spec) {
  // The first pass has no output and just counts; the second runs the same code over a buffer of
  // exactly that size. Both must see the same Spec, or the second would write past the end.
  std::string bytes(BuildVersionInfo(Spec, nullptr), '\0');
  BuildVersionInfo(Spec, reinterpret_cast<unsigned char*>(bytes.data()));
  return bytes;
}

namespace {

// Reads parts of a file by offset; every read is checked against the file's
// size, so damaged headers never read past it.
class TFileReader {
 public:
  explicit TFileReader(const std::string& FileName) {
    fFd = ::open(FileName.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st;
    // Opening a directory for reading can succeed, so the size is set for regular files alone;
    // anything else keeps size 0 and Ok() is false.
    if (fFd >= 0 && ::fstat(fd(), &st) == 0 && S_ISREG(st.st_mode)) fSize = uint64_t(st.st_size);
  }
  ~TFileReader() {
    if (fFd >= 0) ::close(fFd);
  }
  TFileReader(const TFileReader&) = delete;
  TFileReader& operator=(const TFileReader&) = delete;

  bool Ok() const { return fFd >= 0 && fSize > 0; }
  uint64_t Size() const { return fSize; }
  int fd() const { return fFd; }

  bool Read(uint64_t Offset, size_t Count, std::string& Out) const {
    // Comparing Count with what is left avoids the sum Offset + Count, which could wrap. With a
    // size of 100, offset 98 and count 4 fail because 4 > 2.
    if (Offset > fSize || Count > fSize - Offset) return false;
    Out.assign(Count, '\0');
    size_t done = 0;
    while (done < Count) {
      ssize_t n = ::pread(fFd, Out.data() + done, Count - done, off_t(Offset + done));
      if (n < 0 && errno == EINTR) continue;
      // A result of 0 means the file has become shorter since its size was taken; without this
      // test the loop would not end.
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  bool U16(uint64_t Offset, uint16_t& v) const {
    std::string b;
    if (!Read(Offset, 2, b)) return false;
    v = uint16_t(uint8_t(b[0]) | (uint8_t(b[1]) << 8));
    return true;
  }
  bool U32(uint64_t Offset, uint32_t& v) const {
    std::string b;
    if (!Read(Offset, 4, b)) return false;
    v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(b[size_t(i)]);
    return true;
  }

 private:
  int fFd = -1;
  uint64_t fSize = 0;
};

// Collects the bytes from the most significant down, whatever the host's byte order: 34 12 read as
// little-endian gives 0x1234. There is no range check here, so the caller must have made sure that
// b holds Offset + Bytes bytes.
uint64_t Get(std::string_view b, size_t Offset, int Bytes, bool BigEndian) {
  uint64_t v = 0;
  for (int i = 0; i < Bytes; ++i) {
    uint8_t byte = uint8_t(b[Offset + size_t(BigEndian ? i : Bytes - 1 - i)]);
    v = (v << 8) | byte;
  }
  return v;
}

// --- PE files -------------------------------------------------------------

struct TPeSection {
  uint32_t VirtualAddress, VirtualSize, RawSize, RawOffset;
};

// Turns an address in the loaded image into a file offset. With VirtualAddress 0x3000, VirtualSize
// 0x1000, RawSize 0x200 and RawOffset 0x1400, address 0x3010 gives 0x1410, while 0x3400 lies in
// the section but has no bytes in the file and fails.
bool RvaToOffset(const std::vector<TPeSection>& Sections, uint32_t Rva, uint64_t& Offset) {
  for (const TPeSection& s : Sections) {
    uint32_t extent = s.VirtualSize > s.RawSize ? s.VirtualSize : s.RawSize;
    // The sum is made in 64 bits, since a damaged header could make it wrap in 32.
    if (Rva >= s.VirtualAddress && uint64_t(Rva) < uint64_t(s.VirtualAddress) + extent) {
      uint64_t within = Rva - s.VirtualAddress;
      if (within >= s.RawSize) return false;
      Offset = uint64_t(s.RawOffset) + within;
      return true;
    }
  }
  return false;
}

// The entry of a resource directory at DirOffset (relative to the resource
// base): the one with Id when WantId >= 0, else the first. Gives its offset
// field.
bool ResourceEntry(const TFileReader& f, uint64_t Base, uint32_t DirOffset, int WantId, uint32_t& Target) {
  uint16_t named, ids;
  // A directory has a 16-byte header with the two entry counts at its end; entries of 8 bytes
  // follow, the named ones before those with ids.
  if (!f.U16(Base + DirOffset + 12, named) || !f.U16(Base + DirOffset + 14, ids)) return false;
  uint32_t count = uint32_t(named) + ids;
  for (uint32_t i = 0; i < count; ++i) {
    uint64_t e = Base + DirOffset + 16 + uint64_t(i) * 8;
    uint32_t name, target;
    if (!f.U32(e, name) || !f.U32(e + 4, target)) return false;
    // A set high bit marks an entry identified by a name, which cannot match a wanted id.
    if (WantId >= 0 && ((name & 0x80000000u) || name != uint32_t(WantId))) continue;
    Target = target;
    return true;
  }
  return false;
}

bool PeVersionResource(const TFileReader& f, std::string& Data) {
  uint32_t peOffset, signature;
  // The field at 0x3C holds the offset of the PE header, which starts with "PE" and two zero
  // bytes.
  if (!f.U32(0x3C, peOffset) || !f.U32(peOffset, signature) || signature != 0x00004550) return false;
  uint64_t coff = uint64_t(peOffset) + 4;
  uint16_t sectionCount, optionalSize, magic;
  if (!f.U16(coff + 2, sectionCount) || !f.U16(coff + 16, optionalSize)) return false;
  uint64_t optional = coff + 20;
  if (!f.U16(optional, magic)) return false;
  uint64_t dirCountAt, dirsAt;
  // 0x10B is the 32-bit and 0x20B the 64-bit optional header; the wider fields of the latter move
  // the directories 16 bytes further on.
  if (magic == 0x10B) {
    dirCountAt = optional + 92;
    dirsAt = optional + 96;
  } else if (magic == 0x20B) {
    dirCountAt = optional + 108;
    dirsAt = optional + 112;
  } else {
    return false;
  }
  uint32_t dirCount, resourceRva, resourceSize;
  if (!f.U32(dirCountAt, dirCount) || dirCount < 3) return false;
  // Directory slots are 8 bytes, an address and a size; resources are the third slot, hence offset
  // 16 and the count of at least 3 above.
  if (!f.U32(dirsAt + 16, resourceRva) || !f.U32(dirsAt + 20, resourceSize) || resourceRva == 0) return false;

  std::vector<TPeSection> sections;
  // The section table starts after the optional header's recorded size, which need not match the
  // fields read here.
  uint64_t table = optional + optionalSize;
  for (uint16_t i = 0; i < sectionCount; ++i) {
    uint64_t s = table + uint64_t(i) * 40;
    TPeSection sec;
    if (!f.U32(s + 8, sec.VirtualSize) || !f.U32(s + 12, sec.VirtualAddress) || !f.U32(s + 16, sec.RawSize) ||
        !f.U32(s + 20, sec.RawOffset))
      return false;
    sections.push_back(sec);
  }
  uint64_t base;
  if (!RvaToOffset(sections, resourceRva, base)) return false;

  // Type 16, then the first name, then the first language.
  uint32_t level;
  // In a target the high bit means another directory and the rest is an offset from the resource
  // base. It must be set on the first two levels and clear on the third, which leads to the data
  // entry.
  if (!ResourceEntry(f, base, 0, 16, level) || !(level & 0x80000000u)) return false;
  if (!ResourceEntry(f, base, level & 0x7FFFFFFFu, -1, level) || !(level & 0x80000000u)) return false;
  if (!ResourceEntry(f, base, level & 0x7FFFFFFFu, -1, level) || (level & 0x80000000u)) return false;
  uint32_t dataRva, dataSize;
  if (!f.U32(base + level, dataRva) || !f.U32(base + level + 4, dataSize) || dataSize == 0) return false;
  uint64_t dataOffset;
  // The data entry stores an image address, not an offset from the resource base, so it needs its
  // own translation.
  if (!RvaToOffset(sections, dataRva, dataOffset)) return false;
  return f.Read(dataOffset, dataSize, Data);
}

// --- ELF files ------------------------------------------------------------

bool ElfVersionSection(const TFileReader& f, std::string& Data) {
  std::string ident;
  // A 32-bit header has just 52 bytes, so a very small file may fail the 64-byte read and still be
  // valid; a 64-bit one of that length is refused below.
  if (!f.Read(0, 64, ident) && !f.Read(0, 52, ident)) return false;
  // The literal is split because "E" is a hex digit and would otherwise become part of the \x
  // escape.
  if (ident.compare(0, 4, "\x7F" "ELF") != 0) return false;
  const bool is64 = ident[4] == 2;
  const bool be = ident[5] == 2;
  if ((ident[4] != 1 && !is64) || (ident[5] != 1 && !be)) return false;
  if (is64 && ident.size() < 64) return false;
  uint64_t shoff = is64 ? Get(ident, 0x28, 8, be) : Get(ident, 0x20, 4, be);
  uint64_t shentsize = Get(ident, is64 ? 0x3A : 0x2E, 2, be);
  uint64_t shnum = Get(ident, is64 ? 0x3C : 0x30, 2, be);
  uint64_t shstrndx = Get(ident, is64 ? 0x3E : 0x32, 2, be);
  if (shoff == 0 || shnum == 0 || shstrndx >= shnum || shentsize < (is64 ? 64u : 40u)) return false;

  struct TSection {
    uint32_t Name, Type;
    uint64_t Offset, Size;
  };
  auto section = [&](uint64_t Index, TSection& s) {
    std::string h;
    if (!f.Read(shoff + Index * shentsize, is64 ? 64 : 40, h)) return false;
    s.Name = uint32_t(Get(h, 0, 4, be));
    s.Type = uint32_t(Get(h, 4, 4, be));
    s.Offset = is64 ? Get(h, 0x18, 8, be) : Get(h, 0x10, 4, be);
    s.Size = is64 ? Get(h, 0x20, 8, be) : Get(h, 0x14, 4, be);
    return true;
  };
  TSection strtab;
  // Section names are offsets into this table, so it is loaded before the search; one above 16 MiB
  // is refused.
  if (!section(shstrndx, strtab) || strtab.Size > (1u << 24)) return false;
  std::string names;
  if (!f.Read(strtab.Offset, size_t(strtab.Size), names)) return false;
  for (uint64_t i = 0; i < shnum; ++i) {
    TSection s;
    if (!section(i, s)) return false;
    if (s.Name >= names.size() || s.Type == 8 /* no bits */) continue;
    // A name that runs to the end of the table without a zero still ends at the string's own
    // terminator.
    if (std::string_view(names.c_str() + s.Name) != VersionSectionName) continue;
    // A block stores its length in 16 bits, so a larger section cannot be one block.
    if (s.Size == 0 || s.Size > 0xFFFF) return false;
    return f.Read(s.Offset, size_t(s.Size), Data);
  }
  return false;
}

// --- the block tree -------------------------------------------------------

struct TBlock {
  // All positions are offsets from the start of the whole resource, not from the parent block.
  size_t Start = 0, End = 0;  // the block's bytes
  std::u16string Key;
  uint16_t Type = 0;
  size_t ValueStart = 0, ValueSize = 0;
  size_t ChildrenStart = 0;
};

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Block padding counts from the start of
// the resource, so blocks must be parsed within the full data and not in a cut-out piece.
size_t Align4(size_t n) { return (n + 3) & ~size_t(3); }

uint16_t U16At(std::string_view b, size_t At) { return uint16_t(uint8_t(b[At]) | (uint8_t(b[At + 1]) << 8)); }

// Reads one block header between Start and Limit: length, value length and type in 2 bytes each,
// then a zero-terminated UTF-16 key. On false B may be partly filled and must not be used.
bool ParseBlock(std::string_view Data, size_t Start, size_t Limit, TBlock& B) {
  if (Start + 6 > Limit) return false;
  size_t length = U16At(Data, Start);
  uint16_t valueLength = U16At(Data, Start + 2);
  B.Type = U16At(Data, Start + 4);
  if (length < 6 || Start + length > Limit) return false;
  B.Start = Start;
  B.End = Start + length;
  B.Key.clear();
  size_t p = Start + 6;
  for (;; p += 2) {
    if (p + 2 > B.End) return false;
    char16_t c = U16At(Data, p);
    if (c == 0) break;
    B.Key += c;
  }
  p = Align4(p + 2);
  // Text values give their length in characters, binary ones in bytes: "1.0" with its zero is
  // stored as 4 and takes 8 bytes.
  size_t valueBytes = B.Type == 1 ? size_t(valueLength) * 2 : valueLength;
  B.ValueStart = p < B.End ? p : B.End;
  B.ValueSize = valueBytes;
  if (B.ValueStart + valueBytes > B.End) B.ValueSize = B.End - B.ValueStart;  // clipped to the block
  // This uses the unclipped size, so with an overlong value the start can lie past End; the search
  // for children then finds none.
  B.ChildrenStart = Align4(B.ValueStart + valueBytes);
  return true;
}

bool SameKey(std::u16string_view Key, std::string_view Name) {
  return AnsiSameText(Utf16ToUtf8(Key), Name);
}

}  // namespace

bool GetFileVersionInfo(const std::string& FileName, std::string& Data) {
  Data.clear();
  TFileReader f(FileName);
  if (!f.Ok()) return false;
  std::string magic;
  if (!f.Read(0, 4, magic)) return false;
  bool found = false;
  if (magic.compare(0, 2, "MZ") == 0)
    found = PeVersionResource(f, Data);
  else if (magic == std::string_view("\x7F" "ELF", 4))
    found = ElfVersionSection(f, Data);
  if (found) {
    TBlock root;
    found = ParseBlock(Data, 0, Data.size(), root) && SameKey(root.Key, "VS_VERSION_INFO");
    // Drops whatever follows the root block, such as section padding.
    if (found) Data.resize(root.End);
  }
  if (!found) Data.clear();
  return found;
}

// Value is a view into Data and is valid only as long as Data's buffer. Each path part is searched
// among the children of the block found before it; a path of just "\" has no parts and yields the
// root's value.
bool VerQueryValue(std::string_view Data, std::string_view SubBlock, std::string_view& Value) {
  Value = {};
  TBlock block;
  if (!ParseBlock(Data, 0, Data.size(), block)) return false;
  for (const std::string& name : SplitString(SubBlock, '\\')) {
    if (name.empty()) continue;
    bool found = false;
    size_t p = block.ChildrenStart;
    TBlock child;
    while (p < block.End) {
      // Without a valid length the next sibling cannot be located, so the search stops here. A
      // parsed block is at least 8 bytes long, so the loop moves forward each time.
      if (!ParseBlock(Data, p, block.End, child)) break;
      if (SameKey(child.Key, name)) {
        found = true;
        break;
      }
      // A block's length leaves out the padding after it, so the next sibling starts at the
      // rounded-up end.
      p = Align4(child.End);
    }
    if (!found) return false;
    block = child;
  }
  Value = Data.substr(block.ValueStart, block.ValueSize);
  return true;
}

bool VerQueryString(std::string_view Data, std::string_view SubBlock, std::string& Value) {
  Value.clear();
  std::string_view raw;
  if (!VerQueryValue(Data, SubBlock, raw)) return false;
  std::u16string u;
  for (size_t i = 0; i + 1 < raw.size(); i += 2) {
    char16_t c = U16At(raw, i);
    if (c == 0) break;
    u += c;
  }
  Value = Utf16ToUtf8(u);
  return true;
}

// Judges by content first, so a PE or ELF program is recognised under any extension; the extension
// decides when the content gives no name.
std::string ShellFileTypeName(const std::string& FileName) {
  struct stat st;
  if (::stat(FileName.c_str(), &st) != 0) return {};
  if (S_ISDIR(st.st_mode)) return "File folder";
  std::string name;
  TFileReader f(FileName);
  std::string head;
  if (f.Ok() && f.Read(0, std::min<uint64_t>(f.Size(), 64), head)) {
    if (head.size() >= 20 && head.compare(0, 4, "\x7F" "ELF") == 0) {
      // Executables and position-independent executables have an
      // interpreter; shared libraries do not.
      bool be = head[5] == 2;
      uint64_t type = Get(head, 16, 2, be);
      bool application = type == 2;
      // Type 2 is a fixed-address executable, but type 3 is shared by libraries and
      // position-independent executables, so the program headers must settle it.
      if (type == 3 && head.size() >= 64) {
        const bool is64 = head[4] == 2;
        uint64_t phoff = is64 ? Get(head, 0x20, 8, be) : Get(head, 0x1C, 4, be);
        uint64_t phentsize = Get(head, is64 ? 0x36 : 0x2A, 2, be);
        uint64_t phnum = Get(head, is64 ? 0x38 : 0x2C, 2, be);
        std::string ph;
        for (uint64_t i = 0; i < phnum && phentsize >= 4; ++i)
          if (f.Read(phoff + i * phentsize, 4, ph) && Get(ph, 0, 4, be) == 3 /* interpreter */) application = true;
      }
      name = application ? "Application" : "Application extension";
    } else if (head.size() >= 0x40 && head.compare(0, 2, "MZ") == 0) {
      uint32_t pe;
      uint16_t characteristics;
      // The flags lie 22 bytes in: 4 of signature and 18 into the file header. Bit 0x2000 marks a
      // DLL.
      if (f.U32(0x3C, pe) && f.U16(uint64_t(pe) + 22, characteristics))
        name = (characteristics & 0x2000) ? "Application extension" : "Application";
    }
  }
  if (name.empty()) {
    static const struct {
      const char* Ext;
      const char* Name;
    } known[] = {
        {".txt", "Text Document"},      {".log", "Text Document"},    {".pdf", "PDF Document"},
        {".xml", "XML Document"},       {".htm", "HTML Document"},    {".html", "HTML Document"},
        {".png", "PNG image"},          {".jpg", "JPEG image"},       {".jpeg", "JPEG image"},
        {".bmp", "Bitmap image"},       {".gif", "GIF image"},        {".ini", "Configuration settings"},
        {".zip", "Compressed (zipped) Folder"}, {".exe", "Application"}, {".dll", "Application extension"},
        {".so", "Application extension"}, {".csv", "CSV File"},
    };
    std::string ext = LowerCase(ExtractFileExt(FileName));
    for (const auto& k : known)
      if (ext == k.Ext) name = k.Name;
    // An unlisted ".xyz" gives "XYZ File"; no extension, or a lone dot, gives "File".
    if (name.empty()) name = ext.size() > 1 ? UpperCase(ext.substr(1)) + " File" : "File";
  }
  // The cut is made on code points, because cutting UTF-8 bytes could split a character.
  if (Utf8Length(name) > 80) name = Utf32ToUtf8(Utf8ToUtf32(name).substr(0, 80));
  return name;
}

}  // namespace zq::platform
