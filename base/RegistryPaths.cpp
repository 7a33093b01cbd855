/*
 * Reads and writes single registry values that are named by one path string. Each entry point has
 * Parse split the path into machine, root, key and value name, opens the key from its root through
 * a TRegistry object and then handles that one value. RegWriteString uses a registry object of its
 * own; the other calls share gShared, whose root and open key outlive a call, so the root is
 * selected anew every time. Integers and Booleans go through WriteText as text, which is the form
 * RegReadInteger converts back.
 */
#include "base/RegistryPaths.h"

#include <cstring>

#include "platform/rtl/Encoding.h"
#include "platform/rtl/FormatSettings.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::base {

using platform::HKEY;
using platform::TRegistry;

namespace {

std::unique_ptr<TRegistry> gShared;

TRegistry& Shared() {
  if (!gShared) gShared = std::make_unique<TRegistry>();
  return *gShared;
}

// The key (folder part, with its trailing separator) and the value name of
// the rest of a path, split at the last '\' or ':'.
void SplitKeyAndValue(const std::string& Rest, std::string& Key, std::string& Value) {
  // "Software\App\Width" gives Key "Software\App\" and Value "Width". Without a separator the
  // whole text is the value name and Key is empty, which addresses the root itself; a trailing
  // separator gives an empty value name.
  size_t p = Rest.find_last_of("\\:");
  if (p == std::string::npos) {
    Key.clear();
    Value = Rest;
  } else {
    Key = Rest.substr(0, p + 1);
    Value = Rest.substr(p + 1);
  }
}

struct TParsed {
  std::string Machine, Key, Value;
  HKEY Root = 0;
};

TParsed Parse(const std::string& Path) {
  TParsed p;
  std::string rest;
  // Passing true fills in a default root when the path names none, so callers can hand p.Root
  // straight to SetRootKey.
  ParseRegistryPath(Path, p.Machine, p.Root, rest, true);
  SplitKeyAndValue(rest, p.Key, p.Value);
  return p;
}

// Opens the key of P from its root in Reg (never relative to a key left
// open before).
bool OpenFromRoot(TRegistry& Reg, const TParsed& P, bool CanCreate) {
  Reg.SetRootKey(P.Root);
  return CanCreate ? Reg.OpenKey("\\" + P.Key, true) : Reg.OpenKeyReadOnly("\\" + P.Key);
}

// Raw UTF-16 data as text, every zero character becoming CR LF.
std::string RawAsText(std::string_view Raw) {
  std::u16string u;
  // Pairs of bytes are read, so an odd last byte is dropped. The bytes 41 00 00 00 42 00 give "A",
  // CR LF, "B".
  for (size_t i = 0; i + 1 < Raw.size(); i += 2) {
    // Low byte first. The uint8_t casts keep a byte such as E9 from being sign-extended and
    // setting the upper bits of the character.
    char16_t c = char16_t(uint8_t(Raw[i]) | (uint8_t(Raw[i + 1]) << 8));
    if (c == 0)
      u += u"\r\n";
    else
      u += c;
  }
  return Utf16ToUtf8(u);
}

}  // namespace

void ParseRegistryPath(const std::string& Path, std::string& Machine, HKEY& Root, std::string& Rest,
                       bool UseDefaultRoot) {
  static const struct {
    const char* Name;
    HKEY Key;
  } roots[] = {{"HKEY_CLASSES_ROOT", platform::HKEY_CLASSES_ROOT},
               {"HKEY_CURRENT_USER", platform::HKEY_CURRENT_USER},
               {"HKEY_LOCAL_MACHINE", platform::HKEY_LOCAL_MACHINE},
               {"HKEY_USERS", platform::HKEY_USERS},
               {"HKEY_PERFORMANCE_DATA", platform::HKEY_PERFORMANCE_DATA},
               {"HKEY_CURRENT_CONFIG", platform::HKEY_CURRENT_CONFIG},
               {"HKEY_DYN_DATA", platform::HKEY_DYN_DATA}};
  Rest = Path;
  Machine.clear();
  Root = 0;
  // "\\PC\HKEY_USERS\A\B" gives Machine "\\PC" and leaves "HKEY_USERS\A\B" for the root search
  // below. The search for the next backslash starts at 2 to pass over the leading pair.
  if (Path.size() > 2 && Path[0] == '\\' && Path[1] == '\\') {
    size_t next = Path.find('\\', 2);
    if (next == std::string::npos) {
      Machine = Path;
      Rest.clear();
    } else {
      Machine = Path.substr(0, next);
      Rest = Path.substr(next + 1);
    }
  }
  size_t slash = Rest.find('\\');
  if (slash != std::string::npos) {
    // The table holds upper-case names, so raising the head makes the match case-insensitive:
    // "hkey_users\A\B" gives HKEY_USERS and Rest "A\B". An unknown head stays in Rest as part of
    // the key.
    std::string head = UpperCase(Rest.substr(0, slash));
    for (const auto& r : roots)
      if (head == r.Name) {
        Root = r.Key;
        Rest = Rest.substr(slash + 1);
        break;
      }
  }
  if (Root == 0 && UseDefaultRoot) Root = Machine.empty() ? platform::HKEY_CURRENT_USER : platform::HKEY_LOCAL_MACHINE;
}

std::string RegReadString(const std::string& Path, const std::string& Default) {
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  // RegistryConnect is given only the machine, so the root has to be selected before it.
  reg.SetRootKey(p.Root);
  if (!p.Machine.empty() && !reg.RegistryConnect(p.Machine)) return Default;
  if (!OpenFromRoot(reg, p, false)) return Default;
  std::string result = Default;
  platform::TRegDataInfo info;
  if (reg.GetDataInfo(p.Value, info)) {
    // The stored type decides the conversion: a DWORD of 42 becomes "42", and types without a case
    // of their own are read as raw UTF-16.
    switch (info.ValueType) {
      case platform::REG_SZ:
      case platform::REG_EXPAND_SZ: result = reg.ReadString(p.Value); break;
      case platform::REG_DWORD: result = IntToStr(reg.ReadInteger(p.Value)); break;
      default: result = RawAsText(reg.ReadRawData(p.Value)); break;
    }
  }
  reg.CloseKey();
  return result;
}

int32_t RegReadInteger(const std::string& Path, int32_t Default) {
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  if (!OpenFromRoot(reg, p, false)) return Default;
  int32_t result = Default;
  // ReadString is used because WriteText stores integers as text; "42" gives 42 and "abc" gives
  // Default.
  if (reg.ValueExists(p.Value)) result = StrToIntDef(reg.ReadString(p.Value), Default);  // raises for a non-text value
  reg.CloseKey();
  return result;
}

double RegReadFloat(const std::string& Path, double Default) {
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  if (!OpenFromRoot(reg, p, true)) return Default;
  platform::TRegDataInfo info;
  if (!reg.GetDataInfo(p.Value, info)) return Default;
  switch (info.RegData) {
    case platform::rdBinary:
    case platform::rdUnknown: {
      std::string raw = reg.ReadRawData(p.Value);
      // The size must match before the bytes are copied into the double; data of another length
      // gives Default.
      if (raw.size() != sizeof(double)) return Default;
      double d;
      std::memcpy(&d, raw.data(), sizeof d);
      return d;
    }
    case platform::rdString:
    case platform::rdExpandString: {
      std::string text = reg.ReadString(p.Value);
      const std::string& sep = FormatSettings.DecimalSeparator;
      // The user's decimal separator is turned into a point before conversion, so "3,5" is read as
      // 3.5 when the separator is a comma.
      if (!sep.empty() && sep != ".") text = StringReplaceAll(text, sep, ".");
      double d;
      return TryTextToFloat(TrimLeft(text), d) ? d : Default;
    }
    case platform::rdInteger: return reg.ReadInteger(p.Value);
  }
  return Default;
}

std::unique_ptr<TStringList> RegReadValueNames(const std::string& Path) {
  // Created before anything can fail, so the caller gets a list, possibly empty, and not null.
  auto names = std::make_unique<TStringList>();
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  reg.SetRootKey(p.Root);
  if (!p.Machine.empty() && !reg.RegistryConnect(p.Machine)) return names;
  if (OpenFromRoot(reg, p, false)) reg.GetValueNames(*names);
  reg.CloseKey();
  return names;
}

void RegWriteString(const std::string& Path, const std::string& Value) {
  TParsed p = Parse(Path);
  // A local object leaves the key and root held by the shared one untouched.
  TRegistry reg;
  reg.SetRootKey(p.Root);
  if (!p.Machine.empty() && !reg.RegistryConnect(p.Machine)) return;
  // If opening with creation fails, the key is created explicitly and opened once more; a second
  // failure returns without writing or reporting.
  if (!OpenFromRoot(reg, p, true)) {
    reg.CreateKey("\\" + p.Key);
    if (!OpenFromRoot(reg, p, true)) return;
  }
  reg.WriteString(p.Value, Value);
}

// Creates the key first and then opens it without the create flag; nothing is written if that open
// fails.
static void WriteText(const std::string& Path, const std::string& Text) {
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  reg.SetRootKey(p.Root);
  reg.CreateKey("\\" + p.Key);
  if (reg.OpenKey("\\" + p.Key, false)) {
    reg.WriteString(p.Value, Text);
    reg.CloseKey();
  }
}

void RegWriteInteger(const std::string& Path, int32_t Value) { WriteText(Path, IntToStr(Value)); }

// Stored as "1" or "0", so RegReadInteger reads the value back as 1 or 0.
void RegWriteBool(const std::string& Path, bool Value) { WriteText(Path, Value ? "1" : "0"); }

void RegWriteFloat(const std::string& Path, double Value) {
  TParsed p = Parse(Path);
  TRegistry& reg = Shared();
  if (OpenFromRoot(reg, p, true)) reg.WriteFloat(p.Value, Value);
}

void InitRegistryPaths() { Shared(); }

// A later registry call creates a fresh object through Shared.
void FreeRegistryPaths() { gShared.reset(); }

}  // namespace zq::base
