/*
 * Emulates a registry on top of text files, one hive file for each root key, parsed into a tree of
 * keys and values. Reads go through LoadHive, which returns a shared read-only tree from a cache
 * as long as the file's identity is unchanged. Writes go through ChangeHive, which takes a lock
 * file, reads the hive again, changes that private tree and replaces the file. A TRegistry object
 * holds no node, just a root, a path and flags, so its methods look the key up again on each call
 * and see what other processes wrote. The flock orders the writers, while gMutex guards the state
 * shared by the threads of this process.
 */
#include "platform/Registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/SpecialFolders.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::platform {

namespace {

// ---------------------------------------------------------------------------
// The hive in memory.

struct TValue {
  std::string Name;
  uint32_t Type = REG_NONE;
  // Texts and expandable texts: the UTF-8 text. Multi-strings: each UTF-8
  // text followed by a zero byte. Other types: the raw bytes.
  std::string Data;
};

struct TKeyNode {
  std::string Name;
  // Kept in the order of first writing, which GetValueNames reports; names are compared without
  // regard to case.
  std::vector<TValue> Values;
  // The map key is the folded name, so listing follows folded order, while the node's own Name
  // keeps the spelling it was created with.
  std::map<std::string, std::unique_ptr<TKeyNode>> Keys;  // by folded name

  // The pointer leads into Values and is valid only until that vector grows or shrinks.
  TValue* FindValue(const std::string& ValueName) {
    std::string folded = AnsiLowerCase(ValueName);
    for (TValue& v : Values)
      if (AnsiLowerCase(v.Name) == folded) return &v;
    return nullptr;
  }
  const TValue* FindValue(const std::string& ValueName) const {
    return const_cast<TKeyNode*>(this)->FindValue(ValueName);
  }
};

std::string Fold(std::string_view s) { return AnsiLowerCase(s); }

// Empty parts are dropped, so "\Software\\App\" gives "Software" and "App", and an empty path
// gives no parts, which stands for the root of the hive.
std::vector<std::string> SplitKey(std::string_view Path) {
  std::vector<std::string> parts;
  for (std::string& p : SplitString(Path, '\\'))
    if (!p.empty()) parts.push_back(std::move(p));
  return parts;
}

std::string JoinKey(const std::vector<std::string>& Parts) {
  std::string r;
  for (const std::string& p : Parts) {
    if (!r.empty()) r += '\\';
    r += p;
  }
  return r;
}

// An empty path yields Root itself; null means that some part of the path does not exist.
const TKeyNode* FindKey(const TKeyNode& Root, std::string_view Path) {
  const TKeyNode* n = &Root;
  for (const std::string& part : SplitKey(Path)) {
    auto it = n->Keys.find(Fold(part));
    if (it == n->Keys.end()) return nullptr;
    n = it->second.get();
  }
  return n;
}

TKeyNode* FindKey(TKeyNode& Root, std::string_view Path) {
  return const_cast<TKeyNode*>(FindKey(static_cast<const TKeyNode&>(Root), Path));
}

// Creates whatever is missing along the path. Parts that exist keep their stored spelling: forcing
// "SOFTWARE\App" where "Software" exists adds just "App" beneath it.
TKeyNode& ForceKey(TKeyNode& Root, std::string_view Path) {
  TKeyNode* n = &Root;
  for (const std::string& part : SplitKey(Path)) {
    auto& slot = n->Keys[Fold(part)];
    if (!slot) {
      slot = std::make_unique<TKeyNode>();
      slot->Name = part;
    }
    n = slot.get();
  }
  return *n;
}

// ---------------------------------------------------------------------------
// The hive file.
//
//   ZQREG<TAB>1
//   K<TAB><key path>                      every key, depth first, root first
//   V<TAB><name><TAB><type><TAB><data>    the values of the key above
//   END
//
// Fields escape '%', tab, CR, LF and NUL as %25, %09, %0D, %0A and %00. The
// data of texts and multi-strings is their escaped UTF-8 form; integers
// (types 4 and 11) are decimal; every other type is hexadecimal bytes.

constexpr std::string_view HiveHeader = "ZQREG\t1";

// Since tabs and line ends never appear raw in a field, a record can be split at them. The percent
// sign has to be escaped as well, otherwise a stored text "%09" would come back as a tab.
std::string Escape(std::string_view s) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '%': r += "%25"; break;
      case '\t': r += "%09"; break;
      case '\r': r += "%0D"; break;
      case '\n': r += "%0A"; break;
      case '\0': r += "%00"; break;
      default: r += c;
    }
  }
  return r;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Accepts any two hex digits after '%', not just the five codes that Escape writes. On false, Out
// may hold the part decoded so far.
bool Unescape(std::string_view s, std::string& Out) {
  Out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      Out += s[i];
      continue;
    }
    // Both digits must lie inside the field: for "%0" the size is 2 and i + 2 is 2, so it is
    // refused, while "%09" passes.
    if (i + 2 >= s.size()) return false;
    int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    Out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string ToHex(std::string_view Bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string r;
  r.reserve(Bytes.size() * 2);
  for (unsigned char b : Bytes) {
    r += digits[b >> 4];
    r += digits[b & 15];
  }
  return r;
}

// Odd lengths are refused; an empty field is valid and gives empty data.
bool FromHex(std::string_view s, std::string& Out) {
  Out.clear();
  if (s.size() % 2) return false;
  for (size_t i = 0; i < s.size(); i += 2) {
    int hi = HexDigit(s[i]), lo = HexDigit(s[i + 1]);
    if (hi < 0 || lo < 0) return false;
    Out += char(hi * 16 + lo);
  }
  return true;
}

bool IsTextType(uint32_t Type) { return Type == REG_SZ || Type == REG_EXPAND_SZ || Type == REG_MULTI_SZ; }

// Builds the stored form of integers independently of the machine's byte order: 258 in 4 bytes
// becomes 02 01 00 00.
std::string LittleEndian(uint64_t v, int Bytes) {
  std::string r;
  for (int i = 0; i < Bytes; ++i) r += char((v >> (8 * i)) & 0xFF);
  return r;
}

// Starts at the last byte, the most significant one, and shifts it up as the lower ones follow.
// More than 8 bytes would push the top ones out, so callers check the size first.
uint64_t FromLittleEndian(std::string_view Data) {
  uint64_t v = 0;
  for (size_t i = Data.size(); i-- > 0;) v = (v << 8) | uint8_t(Data[i]);
  return v;
}

// A value line carries no path and belongs to the key line before it, so a node's values must be
// written before the recursion reaches its children. Keys without values still get their line and
// survive a reload.
void SerializeKey(const TKeyNode& Node, const std::string& Path, std::string& Out) {
  Out += "K\t";
  Out += Escape(Path);
  Out += '\n';
  for (const TValue& v : Node.Values) {
    Out += "V\t";
    Out += Escape(v.Name);
    Out += '\t';
    Out += std::to_string(v.Type);
    Out += '\t';
    if (IsTextType(v.Type))
      Out += Escape(v.Data);
    else if (v.Type == REG_DWORD && v.Data.size() == 4)
      Out += std::to_string(uint32_t(FromLittleEndian(v.Data)));
    else if (v.Type == REG_QWORD && v.Data.size() == 8)
      Out += std::to_string(FromLittleEndian(v.Data));
    else if (v.Type == REG_DWORD || v.Type == REG_QWORD)
    {
      // The mark keeps hex apart from decimal: the single byte 0x12 is written "x12", as a bare
      // "12" would be read back as the number twelve.
      Out += 'x';  // an integer value of another size
      Out += ToHex(v.Data);
    }
    else
      Out += ToHex(v.Data);
    Out += '\n';
  }
  // Children of the root take their bare name, so that no path starts with a backslash.
  for (const auto& [folded, child] : Node.Keys)
    SerializeKey(*child, Path.empty() ? child->Name : Path + "\\" + child->Name, Out);
}

std::string Serialize(const TKeyNode& Root) {
  std::string out(HiveHeader);
  out += '\n';
  SerializeKey(Root, "", out);
  out += "END\n";
  return out;
}

bool ParseValueData(uint32_t Type, std::string_view Field, std::string& Data) {
  if (IsTextType(Type)) return Unescape(Field, Data);
  if ((Type == REG_DWORD || Type == REG_QWORD) && !Field.empty() && Field[0] == 'x')
    return FromHex(Field.substr(1), Data);
  if (Type == REG_DWORD || Type == REG_QWORD) {
    // The largest 64-bit number, 18446744073709551615, has 20 digits.
    if (Field.empty() || Field.size() > 20) return false;
    uint64_t v = 0;
    for (char c : Field) {
      if (c < '0' || c > '9') return false;
      // Unsigned arithmetic wraps on overflow, and dividing back reveals it. For
      // 18446744073709551616 the last step has v = 1844674407370955161 and wraps to 0, and 0 / 10
      // differs from v.
      uint64_t next = v * 10 + uint64_t(c - '0');
      if (next / 10 != v) return false;
      v = next;
    }
    if (Type == REG_DWORD && v > 0xFFFFFFFFu) return false;
    Data = LittleEndian(v, Type == REG_DWORD ? 4 : 8);
    return true;
  }
  return FromHex(Field, Data);
}

// Parses a hive file. Lines that do not parse are skipped and make the file
// count as damaged, as does a missing end line.
std::unique_ptr<TKeyNode> Parse(std::string_view Bytes, bool& Damaged) {
  auto root = std::make_unique<TKeyNode>();
  Damaged = false;
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start < Bytes.size()) {
    size_t nl = Bytes.find('\n', start);
    if (nl == std::string_view::npos) {
      lines.push_back(Bytes.substr(start));
      break;
    }
    lines.push_back(Bytes.substr(start, nl - start));
    start = nl + 1;
  }
  // Without the header nothing is taken from the file. A file of zero length counts as an empty
  // hive, not as a damaged one.
  if (lines.empty() || lines[0] != HiveHeader) {
    Damaged = !Bytes.empty();
    return root;
  }
  // Value lines that come before the first key line land in the root.
  TKeyNode* current = root.get();
  bool ended = false;
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string_view line = lines[i];
    // Content after the end line marks the file as damaged, but what was read before it is kept.
    if (ended) {
      Damaged = true;
      break;
    }
    if (line == "END") {
      ended = true;
      continue;
    }
    std::vector<std::string> f = SplitString(line, '\t');
    std::string text;
    // ForceKey also creates parents that have no line of their own, and a repeated key line
    // continues the existing key.
    if (f.size() == 2 && f[0] == "K" && Unescape(f[1], text)) {
      current = &ForceKey(*root, text);
      continue;
    }
    if (f.size() == 4 && f[0] == "V") {
      TValue v;
      int32_t type;
      if (Unescape(f[1], v.Name) && TryStrToInt(f[2], type) && type >= 0 && ParseValueData(uint32_t(type), f[3], v.Data)) {
        v.Type = uint32_t(type);
        // When a name occurs twice under a key, the later line wins and takes the place of the
        // earlier one, so names stay unique within a key.
        if (TValue* old = current->FindValue(v.Name))
          *old = std::move(v);
        else
          current->Values.push_back(std::move(v));
        continue;
      }
    }
    Damaged = true;
  }
  // A file cut off at a line boundary has no other sign of its loss than the absent end line.
  if (!ended) Damaged = true;
  return root;
}

// ---------------------------------------------------------------------------
// Loading with a cache, changing under the lock, reporting damage.

struct TFileId {
  // Together these fields identify one state of a file: the inode changes when another file is
  // moved into its place, the times and the size when it is rewritten in place. Equality compares
  // all of them.
  dev_t Dev = 0;
  ino_t Ino = 0;
  int64_t MTime = 0, CTime = 0;
  off_t Size = 0;
  bool operator==(const TFileId&) const = default;
};

bool GetFileId(const std::string& Path, TFileId& Id) {
  struct stat st;
  if (::stat(Path.c_str(), &st) != 0) return false;
  Id.Dev = st.st_dev;
  Id.Ino = st.st_ino;
  // Seconds and nanoseconds are joined into one number, so that two changes within the same second
  // can still be told apart.
  Id.MTime = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  Id.CTime = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  Id.Size = st.st_size;
  return true;
}

// The tree is const and shared: a reader goes on using its snapshot safely after a newer one has
// replaced it in the cache.
struct TCached {
  TFileId Id;
  std::shared_ptr<const TKeyNode> Root;
};

std::mutex gMutex;  // guards the cache, the reported set and the handler

// A local static is built at first use, so registry calls made during the initialization of other
// globals work too. Callers must hold gMutex.
std::map<std::string, TCached>& Cache() {
  static std::map<std::string, TCached> c;
  return c;
}

std::set<std::string>& Reported() {
  static std::set<std::string> r;
  return r;
}

TRegistryWarningHandler& WarningHandler() {
  static TRegistryWarningHandler h;
  return h;
}

// The handler is copied under the mutex but called after its release. A handler may itself read
// the registry or install another handler, and both lock gMutex, which is not recursive.
void Warn(const std::string& Message) {
  TRegistryWarningHandler h;
  {
    std::lock_guard<std::mutex> lock(gMutex);
    h = WarningHandler();
  }
  if (h)
    h(Message);
  else
    std::fprintf(stderr, "%s\n", Message.c_str());
}

// Keeps a copy of a damaged hive file and tells the handler, once for each
// state of the file.
void ReportDamage(const std::string& Path, const TFileId& Id, std::string_view Bytes, const std::string& Why) {
  // The key names the file together with its inode, time and size, so the same damage is reported
  // once by this process, while a file damaged anew is reported again.
  std::string key = Path + "|" + std::to_string(Id.Ino) + "|" + std::to_string(Id.MTime) + "|" + std::to_string(Id.Size);
  {
    std::lock_guard<std::mutex> lock(gMutex);
    if (!Reported().insert(key).second) return;
  }
  std::string copy = Path + ".damaged";
  std::string kept;
  // Bytes is empty when the file could not be read at all; then there is nothing to copy.
  if (!Bytes.empty()) {
    try {
      // A failure to write the copy is swallowed, as the warning matters more; it then goes out
      // without the sentence about the copy.
      WriteFileAtomic(copy, Bytes);
      kept = " A copy of the damaged file is kept as " + copy + ".";
    } catch (const Exception&) {
    }
  }
  Warn("The settings file " + Path + " " + Why +
       "; the settings that could not be read are back at their defaults." + kept);
}

// Never returns null: a missing or unreadable file gives an empty tree. The identity is taken
// before the content is read, so if the file changes in between, the cached identity is the older
// one and the next load reads the file again.
std::unique_ptr<TKeyNode> ReadHive(const std::string& Path, TFileId& Id, bool& Exists) {
  Exists = GetFileId(Path, Id);
  if (!Exists) return std::make_unique<TKeyNode>();
  std::string bytes;
  try {
    bytes = ReadFileBytes(Path);
  } catch (const Exception& e) {
    ReportDamage(Path, Id, {}, "cannot be read (" + e.Message() + ")");
    return std::make_unique<TKeyNode>();
  }
  bool damaged = false;
  auto root = Parse(bytes, damaged);
  if (damaged) ReportDamage(Path, Id, bytes, "is damaged");
  return root;
}

// Never returns null, so callers dereference the result directly. The mutex is not held while the
// file is read and parsed; two threads may then parse the same file, which costs time but gives
// each a complete tree.
std::shared_ptr<const TKeyNode> LoadHive(const std::string& Path) {
  TFileId id;
  bool exists = GetFileId(Path, id);
  {
    std::lock_guard<std::mutex> lock(gMutex);
    auto it = Cache().find(Path);
    // Drops the tree of a file that has since gone, so its old settings do not linger, and hands
    // out one shared empty tree.
    if (!exists) {
      if (it != Cache().end()) Cache().erase(it);
      static const std::shared_ptr<const TKeyNode> empty = std::make_shared<TKeyNode>();
      return empty;
    }
    if (it != Cache().end() && it->second.Id == id) return it->second.Root;
  }
  TFileId readId;
  std::shared_ptr<const TKeyNode> root = ReadHive(Path, readId, exists);
  // The file may have vanished since the first check; an empty tree for a missing file is not
  // cached.
  if (exists) {
    std::lock_guard<std::mutex> lock(gMutex);
    Cache()[Path] = TCached{readId, root};
  }
  return root;
}

// Removes temporary files that a writer killed mid-write left behind. Runs
// under the hive's lock, so no live writer owns one of them.
void RemoveStaleTemporaries(const std::string& Path) {
  namespace fs = std::filesystem;
  // For "HKEY_USERS.reg" the prefix is ".HKEY_USERS.reg.", and just names with exactly six more
  // characters are removed. The hive itself and its lock file do not start with a dot and so never
  // match.
  std::string prefix(1, '.');
  prefix += ExtractFileName(Path);
  prefix += '.';
  std::error_code ec;
  // The error_code overloads do not throw; an error simply ends the loop, as this cleanup must not
  // stop the write that follows.
  for (fs::directory_iterator it(ExtractFileDir(Path), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    if (StartsStr(prefix, name) && name.size() == prefix.size() + 6) fs::remove(it->path(), ec);
  }
}

// Holds an exclusive flock on a file beside the hive. The hive itself would not do, because
// replacing it leaves the lock on the old inode. Each object opens its own descriptor, so threads
// of one process exclude each other too, and taking the same lock twice in one thread would wait
// forever. The lock file is left in place: deleting it could leave two writers holding locks on
// different files of the same name.
class THiveLock {
 public:
  explicit THiveLock(const std::string& Path) {
    std::string lockName = Path + ".lock";
    fFd = ::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fFd < 0) throw ERegistryException("Cannot open the lock file " + lockName + ": " + std::strerror(errno));
    while (::flock(fFd, LOCK_EX) != 0) {
      // A signal can interrupt the wait, which is no failure.
      if (errno == EINTR) continue;
      // The close may overwrite errno, so it is saved first. The descriptor is closed by hand
      // because the destructor does not run when a constructor throws.
      int e = errno;
      ::close(fFd);
      throw ERegistryException("Cannot lock " + lockName + ": " + std::strerror(e));
    }
  }
  ~THiveLock() {
    ::flock(fFd, LOCK_UN);
    ::close(fFd);
  }
  THiveLock(const THiveLock&) = delete;
  THiveLock& operator=(const THiveLock&) = delete;

 private:
  int fFd = -1;
};

// Runs Change on the current content of the hive under its lock; when it
// reports a change, the hive is written back atomically. Raises
// ERegistryException when the hive cannot be written.
template <class F>
bool ChangeHive(const std::string& Path, F&& Change) {
  std::string dir = ExtractFileDir(Path);
  if (!ForceDirectories(dir)) throw ERegistryException("Cannot create the registry folder " + dir);
  THiveLock lock(Path);
  TFileId id;
  bool exists;
  // Reads the file instead of taking the cached tree: the lock is now held, so this is the latest
  // state and no other writer's change gets lost. The cached trees are shared and must not be
  // modified.
  std::unique_ptr<TKeyNode> root = ReadHive(Path, id, exists);
  // Returning false leaves the file untouched, so its identity and the cached trees stay valid.
  if (!Change(*root)) return false;
  RemoveStaleTemporaries(Path);
  try {
    WriteFileAtomic(Path, Serialize(*root));
  } catch (const Exception& e) {
    throw ERegistryException(e.Message());
  }
  // Still under the hive's lock, so the new identity belongs to the content just written and the
  // next read needs no parsing. Should this fail, the old cache entry no longer matches and is
  // replaced at the next load.
  TFileId newId;
  if (GetFileId(Path, newId)) {
    std::lock_guard<std::mutex> g(gMutex);
    Cache()[Path] = TCached{newId, std::shared_ptr<const TKeyNode>(std::move(root))};
  }
  return true;
}

// Multi-strings and 64-bit integers fall under rdUnknown, and ReadBinaryData relies on this to let
// them through.
TRegDataType DataTypeOf(uint32_t Type) {
  switch (Type) {
    case REG_SZ: return rdString;
    case REG_EXPAND_SZ: return rdExpandString;
    case REG_DWORD: return rdInteger;
    case REG_BINARY: return rdBinary;
    default: return rdUnknown;
  }
}

std::string Utf16Bytes(std::string_view Utf8) {
  std::u16string u = Utf8ToUtf16(Utf8);
  std::string r;
  r.reserve(u.size() * 2 + 2);
  for (char16_t c : u) {
    r += char(c & 0xFF);
    r += char(c >> 8);
  }
  return r;
}

// Converts the stored form to the raw registry form, in which texts are UTF-16LE with a
// terminating zero character. "AB" becomes 41 00 42 00 00 00, 6 bytes. A multi-string of "a" and
// "b" takes 10 bytes: two for each letter, two for each terminator and two for the final one.
std::string RawData(const TValue& v) {
  if (v.Type == REG_SZ || v.Type == REG_EXPAND_SZ) return Utf16Bytes(v.Data) + std::string(2, '\0');
  if (v.Type == REG_MULTI_SZ) {
    std::string r;
    size_t start = 0;
    while (start < v.Data.size()) {
      size_t z = v.Data.find('\0', start);
      if (z == std::string::npos) z = v.Data.size();
      r += Utf16Bytes(std::string_view(v.Data).substr(start, z - start)) + std::string(2, '\0');
      start = z + 1;
    }
    return r + std::string(2, '\0');
  }
  return v.Data;
}

// The UTF-8 text of raw UTF-16LE data up to its first zero character.
std::string TextOfRaw(std::string_view Raw) {
  std::u16string u;
  // The bound i + 1 ignores a trailing odd byte, which cannot form a character.
  for (size_t i = 0; i + 1 < Raw.size(); i += 2) {
    char16_t c = char16_t(uint8_t(Raw[i]) | (uint8_t(Raw[i + 1]) << 8));
    if (c == 0) break;
    u += c;
  }
  return Utf16ToUtf8(u);
}

std::string MultiOfRaw(std::string_view Raw) {
  // Texts separated by zero characters, up to the empty text that ends them.
  std::string data;
  std::u16string item;
  for (size_t i = 0; i + 1 < Raw.size(); i += 2) {
    char16_t c = char16_t(uint8_t(Raw[i]) | (uint8_t(Raw[i + 1]) << 8));
    if (c != 0) {
      item += c;
      continue;
    }
    // An empty text is the end mark, so whatever follows it is dropped.
    if (item.empty()) break;
    data += Utf16ToUtf8(item);
    data += '\0';
    item.clear();
  }
  // Data that ends without a terminator still yields its last text: 61 00 00 00 62 00 gives "a"
  // and "b", each stored with its zero byte.
  if (!item.empty()) {
    data += Utf16ToUtf8(item);
    data += '\0';
  }
  return data;
}

}  // namespace

// ---------------------------------------------------------------------------

std::string RootKeyName(HKEY Root) {
  switch (Root) {
    case HKEY_CLASSES_ROOT: return "HKEY_CLASSES_ROOT";
    case HKEY_CURRENT_USER: return "HKEY_CURRENT_USER";
    case HKEY_LOCAL_MACHINE: return "HKEY_LOCAL_MACHINE";
    case HKEY_USERS: return "HKEY_USERS";
    case HKEY_PERFORMANCE_DATA: return "HKEY_PERFORMANCE_DATA";
    case HKEY_CURRENT_CONFIG: return "HKEY_CURRENT_CONFIG";
    case HKEY_DYN_DATA: return "HKEY_DYN_DATA";
  }
  // The empty name reaches callers through HiveFileName and tells them that this root has no hive.
  return {};
}

// The environment is consulted on each call, so a changed ZQ_REGISTRY_DIR takes effect at the next
// access. Without a configuration folder the temporary one serves, with the user id in the name to
// keep users apart.
std::string RegistryDirectory() {
  const char* dir = std::getenv("ZQ_REGISTRY_DIR");
  if (dir && *dir) return ExcludeTrailingPathDelimiter(ExpandFileName(dir));
  std::string config = UserConfigDirectory();
  if (config.empty()) config = TempDirectory() + "kinemorph-" + std::to_string(::getuid());
  return config + "/kinemorph/registry";
}

std::string HiveFileName(HKEY Root) {
  std::string name = RootKeyName(Root);
  if (name.empty()) return {};
  return RegistryDirectory() + "/" + name + ".reg";
}

TRegistryWarningHandler SetRegistryWarningHandler(TRegistryWarningHandler Handler) {
  std::lock_guard<std::mutex> lock(gMutex);
  TRegistryWarningHandler old = std::move(WarningHandler());
  WarningHandler() = std::move(Handler);
  return old;
}

// ---------------------------------------------------------------------------

TRegistry::TRegistry(uint32_t AccessRights) : Access(AccessRights) {}

// The open path has meaning only within its own root, so it is closed before the root changes.
void TRegistry::SetRootKey(HKEY Root) {
  CloseKey();
  fRootKey = Root;
}

bool TRegistry::RegistryConnect(const std::string& MachineName) { return false; }

// A leading backslash makes a key absolute; otherwise it is taken below the open key. With
// "Software\App" open, "View" gives "Software\App\View" and "\View" gives "View". An empty key
// means the open key itself, or the root when none is open.
std::string TRegistry::ResolveKey(const std::string& Key) const {
  bool absolute = !Key.empty() && Key[0] == '\\';
  std::vector<std::string> parts;
  if (!absolute && fOpen) parts = SplitKey(fCurrentPath);
  for (std::string& p : SplitKey(Key)) parts.push_back(std::move(p));
  return JoinKey(parts);
}

// With KEY_WOW64_32KEY, keys below Software of the local machine live in a separate branch:
// "Software\App" is stored as "Software\Wow6432Node\App". A path already in that branch is left
// alone, so mapping twice does no harm. fCurrentPath keeps the unmapped form, and this runs at
// each access.
std::string TRegistry::StoredPath(const std::string& AbsoluteKey) const {
  if (fRootKey != HKEY_LOCAL_MACHINE || !(Access & KEY_WOW64_32KEY)) return AbsoluteKey;
  std::vector<std::string> parts = SplitKey(AbsoluteKey);
  if (parts.empty() || Fold(parts[0]) != "software") return AbsoluteKey;
  if (parts.size() >= 2 && Fold(parts[1]) == "wow6432node") return AbsoluteKey;
  parts.insert(parts.begin() + 1, "Wow6432Node");
  return JoinKey(parts);
}

// The state is set only at the end, so after a failed call the previously open key stays open.
bool TRegistry::OpenKey(const std::string& Key, bool CanCreate) {
  std::string path = ResolveKey(Key);
  std::string hive = HiveFileName(fRootKey);
  if (hive.empty()) return false;
  std::string stored = StoredPath(path);
  bool exists = FindKey(*LoadHive(hive), stored) != nullptr;
  if (!exists) {
    if (!CanCreate || !(Access & KEY_CREATE_SUB_KEY)) return false;
    try {
      ChangeHive(hive, [&](TKeyNode& root) {
        // Checked again under the lock, since another process may have created the key in the
        // meantime; then nothing is written and the key is opened all the same.
        if (FindKey(root, stored)) return false;
        ForceKey(root, stored);
        return true;
      });
    } catch (const Exception&) {
      return false;
    }
  }
  fOpen = true;
  fReadOnly = false;
  fCurrentPath = path;
  return true;
}

bool TRegistry::OpenKeyReadOnly(const std::string& Key) {
  std::string path = ResolveKey(Key);
  std::string hive = HiveFileName(fRootKey);
  if (hive.empty() || !FindKey(*LoadHive(hive), StoredPath(path))) return false;
  fOpen = true;
  fReadOnly = true;
  fCurrentPath = path;
  return true;
}

// Does not open the key, and an existing key counts as success. Failures raise an exception here,
// whereas OpenKey returns false.
bool TRegistry::CreateKey(const std::string& Key) {
  std::string hive = HiveFileName(fRootKey);
  std::string stored = StoredPath(ResolveKey(Key));
  try {
    // Thrown inside the try block so that it gets the same message prefix as the other failures.
    if (hive.empty()) throw ERegistryException("unknown root key");
    ChangeHive(hive, [&](TKeyNode& root) {
      if (FindKey(root, stored)) return false;
      ForceKey(root, stored);
      return true;
    });
  } catch (const Exception& e) {
    throw ERegistryException("Failed to create key " + Key + ": " + e.Message());
  }
  return true;
}

bool TRegistry::DeleteKey(const std::string& Key) {
  std::string hive = HiveFileName(fRootKey);
  std::vector<std::string> parts = SplitKey(StoredPath(ResolveKey(Key)));
  // No parts means the root of the hive, which cannot be deleted.
  if (hive.empty() || parts.empty()) return false;
  std::string parentPath = JoinKey(std::vector<std::string>(parts.begin(), parts.end() - 1));
  // Looking first without the lock spares a missing key the creation of the folder and the lock
  // file.
  if (!FindKey(*LoadHive(hive), JoinKey(parts))) return false;
  try {
    return ChangeHive(hive, [&](TKeyNode& root) {
      TKeyNode* parent = FindKey(root, parentPath);
      // The parent owns its children, so erasing the entry frees the whole subtree. The parent is
      // tested because it may have been deleted since the look above.
      return parent && parent->Keys.erase(Fold(parts.back())) > 0;
    });
  } catch (const Exception&) {
    return false;
  }
}

bool TRegistry::KeyExists(const std::string& Key) const {
  std::string hive = HiveFileName(fRootKey);
  return !hive.empty() && FindKey(*LoadHive(hive), StoredPath(ResolveKey(Key))) != nullptr;
}

void TRegistry::CloseKey() {
  fOpen = false;
  fReadOnly = false;
  fCurrentPath.clear();
}

namespace {
// The open key's node in the hive's current content, or null.
struct TOpenNode {
  // Keeps the tree alive that Node points into; the cache may drop its own reference at any time.
  std::shared_ptr<const TKeyNode> Hive;
  const TKeyNode* Node = nullptr;
};
}  // namespace

// Node stays null when no key is open, when the root has no hive, or when the key has been deleted
// since it was opened.
static TOpenNode OpenNodeOf(bool Open, HKEY Root, const std::string& StoredKey) {
  TOpenNode r;
  if (!Open) return r;
  std::string hivePath = HiveFileName(Root);
  if (hivePath.empty()) return r;
  r.Hive = LoadHive(hivePath);
  r.Node = FindKey(*r.Hive, StoredKey);
  return r;
}

// Declares the variable in the calling method, so the snapshot lives until that method returns and
// the pointers found in it stay valid.
#define ZQ_OPEN_NODE(var) TOpenNode var = OpenNodeOf(fOpen, fRootKey, fOpen ? StoredPath(fCurrentPath) : std::string())

bool TRegistry::HasSubKeys() const {
  ZQ_OPEN_NODE(open);
  return open.Node && !open.Node->Keys.empty();
}

void TRegistry::GetKeyNames(TStringList& Names) const {
  Names.Clear();
  ZQ_OPEN_NODE(open);
  if (!open.Node) return;
  for (const auto& [folded, child] : open.Node->Keys) Names.Add(child->Name);
}

void TRegistry::GetValueNames(TStringList& Names) const {
  Names.Clear();
  ZQ_OPEN_NODE(open);
  if (!open.Node) return;
  for (const TValue& v : open.Node->Values) Names.Add(v.Name);
}

bool TRegistry::ValueExists(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  return open.Node && open.Node->FindValue(Name);
}

bool TRegistry::GetDataInfo(const std::string& Name, TRegDataInfo& Info) const {
  Info = TRegDataInfo{};
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  if (!v) return false;
  Info.ValueType = v->Type;
  Info.RegData = DataTypeOf(v->Type);
  // The size is that of the raw form and not of the stored UTF-8: "AB" counts 6 bytes.
  Info.DataSize = int(RawData(*v).size());
  return true;
}

TRegDataType TRegistry::GetDataType(const std::string& Name) const {
  TRegDataInfo info;
  // The result can be ignored, because GetDataInfo resets info before it looks for the value.
  GetDataInfo(Name, info);
  return info.RegData;
}

// Minus one tells a missing value from one with empty data, whose size is 0.
int TRegistry::GetDataSize(const std::string& Name) const {
  TRegDataInfo info;
  return GetDataInfo(Name, info) ? info.DataSize : -1;
}

std::string TRegistry::ReadRawData(const std::string& Name, uint32_t* ValueType) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  if (ValueType) *ValueType = v ? v->Type : REG_NONE;
  return v ? RawData(*v) : std::string();
}

static ERegistryException InvalidType(const std::string& Name) {
  return ERegistryException("Invalid data type for '" + Name + "'");
}

static ERegistryException GetDataFailed(const std::string& Name) {
  return ERegistryException("Failed to get data for '" + Name + "'");
}

std::string TRegistry::ReadString(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  // A missing value reads as an empty text, whereas the numeric readers raise an exception for it.
  if (!v) return {};
  if (v->Type != REG_SZ && v->Type != REG_EXPAND_SZ) throw InvalidType(Name);
  size_t z = v->Data.find('\0');
  return z == std::string::npos ? v->Data : v->Data.substr(0, z);
}

int32_t TRegistry::ReadInteger(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  if (!v) throw GetDataFailed(Name);
  if (v->Type != REG_DWORD || v->Data.size() != 4) throw InvalidType(Name);
  // Goes through the unsigned type so that the bits are kept: FF FF FF FF reads as -1.
  return int32_t(uint32_t(FromLittleEndian(v->Data)));
}

bool TRegistry::ReadBool(const std::string& Name) const { return ReadInteger(Name) != 0; }

double TRegistry::ReadFloat(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  if (!v) throw GetDataFailed(Name);
  // A float has no type of its own; it is a binary value of exactly the size of a double, so the
  // length is the only check possible.
  if (v->Type != REG_BINARY || v->Data.size() != sizeof(double)) throw InvalidType(Name);
  double d;
  std::memcpy(&d, v->Data.data(), sizeof d);
  return d;
}

std::string TRegistry::ReadBinaryData(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  if (!v) return {};
  TRegDataType t = DataTypeOf(v->Type);
  if (t != rdBinary && t != rdUnknown) throw InvalidType(Name);
  return RawData(*v);
}

std::vector<std::string> TRegistry::ReadMultiString(const std::string& Name) const {
  ZQ_OPEN_NODE(open);
  const TValue* v = open.Node ? open.Node->FindValue(Name) : nullptr;
  std::vector<std::string> items;
  if (!v) return items;
  if (v->Type != REG_MULTI_SZ) throw InvalidType(Name);
  size_t start = 0;
  // Each text ends with a zero byte, so "a\0b\0" gives two items and no empty third one. Empty
  // items in the middle are returned.
  while (start < v->Data.size()) {
    size_t z = v->Data.find('\0', start);
    if (z == std::string::npos) z = v->Data.size();
    items.push_back(v->Data.substr(start, z - start));
    start = z + 1;
  }
  return items;
}

#undef ZQ_OPEN_NODE

// Does not test whether the key still exists; StoreValue learns that under the lock.
void TRegistry::CheckWritable(const std::string& Name) const {
  if (!fOpen || fReadOnly || !(Access & KEY_SET_VALUE) || HiveFileName(fRootKey).empty())
    throw ERegistryException("Failed to set data for '" + Name + "'");
}

void TRegistry::StoreValue(const std::string& Name, uint32_t Type, std::string Data) {
  CheckWritable(Name);
  std::string stored = StoredPath(fCurrentPath);
  // Set by the callback and tested after the try block, so that this failure is not caught and
  // wrapped in a second message.
  bool keyFound = true;
  try {
    ChangeHive(HiveFileName(fRootKey), [&](TKeyNode& root) {
      TKeyNode* key = FindKey(root, stored);
      if (!key) {
        keyFound = false;  // deleted since it was opened
        return false;
      }
      // An existing value keeps its position and the spelling of its name; its type may change.
      if (TValue* v = key->FindValue(Name)) {
        v->Type = Type;
        v->Data = std::move(Data);
      } else {
        key->Values.push_back(TValue{Name, Type, std::move(Data)});
      }
      return true;
    });
  } catch (const Exception& e) {
    throw ERegistryException("Failed to set data for '" + Name + "': " + e.Message());
  }
  if (!keyFound) throw ERegistryException("Failed to set data for '" + Name + "'");
}

bool TRegistry::DeleteValue(const std::string& Name) {
  // A value that is plainly absent is answered without taking the lock. The search is repeated
  // under the lock, as another writer may have removed it by then.
  if (!fOpen || fReadOnly || !(Access & KEY_SET_VALUE) || !ValueExists(Name)) return false;
  std::string stored = StoredPath(fCurrentPath);
  try {
    return ChangeHive(HiveFileName(fRootKey), [&](TKeyNode& root) {
      TKeyNode* key = FindKey(root, stored);
      if (!key) return false;
      std::string folded = Fold(Name);
      for (auto it = key->Values.begin(); it != key->Values.end(); ++it)
        if (Fold(it->Name) == folded) {
          key->Values.erase(it);
          return true;
        }
      return false;
    });
  } catch (const Exception&) {
    return false;
  }
}

void TRegistry::WriteString(const std::string& Name, const std::string& Value) { StoreValue(Name, REG_SZ, Value); }

void TRegistry::WriteExpandString(const std::string& Name, const std::string& Value) {
  StoreValue(Name, REG_EXPAND_SZ, Value);
}

void TRegistry::WriteInteger(const std::string& Name, int32_t Value) {
  StoreValue(Name, REG_DWORD, LittleEndian(uint32_t(Value), 4));
}

void TRegistry::WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }

void TRegistry::WriteFloat(const std::string& Name, double Value) {
  // The bytes are stored in the machine's own order, as ReadFloat copies them back.
  std::string bytes(sizeof Value, '\0');
  std::memcpy(bytes.data(), &Value, sizeof Value);
  StoreValue(Name, REG_BINARY, std::move(bytes));
}

void TRegistry::WriteBinaryData(const std::string& Name, std::string_view Data) {
  StoreValue(Name, REG_BINARY, std::string(Data));
}

void TRegistry::WriteMultiString(const std::string& Name, const std::vector<std::string>& Items) {
  std::string data;
  for (const std::string& s : Items) {
    // Cuts an item at its first zero byte, which would otherwise split it into two on reading.
    // Without a zero, find gives npos and the whole item is taken.
    data += s.substr(0, s.find('\0'));
    data += '\0';
  }
  StoreValue(Name, REG_MULTI_SZ, std::move(data));
}

// The reverse of RawData: texts are turned from UTF-16LE into the stored UTF-8. Other types are
// stored byte for byte, so an integer type may get data of an unusual size, which SerializeKey
// then writes in its marked hex form.
void TRegistry::WriteRawData(const std::string& Name, uint32_t ValueType, std::string_view Data) {
  switch (ValueType) {
    case REG_SZ:
    case REG_EXPAND_SZ: StoreValue(Name, ValueType, TextOfRaw(Data)); break;
    case REG_MULTI_SZ: StoreValue(Name, ValueType, MultiOfRaw(Data)); break;
    default: StoreValue(Name, ValueType, std::string(Data));
  }
}

}  // namespace zq::platform
