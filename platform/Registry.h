#pragma once
// The registry: a store of keys and typed values in hives, kept in files of
// our own because Linux has no system registry.
//
// Each hive is one text file in the registry folder: ZQ_REGISTRY_DIR when
// that variable is set, else <user config folder>/kinemorph/registry. The
// machine hive lives there too: there is no shared machine store, so what a
// program writes "for the machine" is seen by this user's programs.
//
// A change rewrites its hive under an exclusive lock of the hive's lock file
// (flock): the hive is read afresh, changed, written to a temporary file in
// the same folder, flushed and renamed over the hive. Readers never lock; a
// rename is atomic, so a reader sees the old or the new hive, never a part,
// and a writer killed mid-write leaves the old hive in place. Two processes
// writing at once are serialised and lose nothing.
//
// A hive file that cannot be read, or is damaged, gives every value it could
// not read as missing (the callers' defaults); its readable part is kept, a
// copy of the damaged file is kept beside it as "<hive file>.damaged", and
// the warning handler is told once.
//
// Key and value names are compared without regard to case. Keys are
// separated by '\'. A leading '\' makes a key path absolute (from the root
// key); other paths are taken relative to the open key, as the system
// registry does.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Exception.h"
#include "platform/rtl/StringList.h"

namespace zq::platform {

// Root keys (the hives), with the values the system gives them.
using HKEY = uint32_t;
constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000u;
constexpr HKEY HKEY_CURRENT_USER = 0x80000001u;
constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002u;
constexpr HKEY HKEY_USERS = 0x80000003u;
constexpr HKEY HKEY_PERFORMANCE_DATA = 0x80000004u;
constexpr HKEY HKEY_CURRENT_CONFIG = 0x80000005u;
constexpr HKEY HKEY_DYN_DATA = 0x80000006u;

// The root name of a hive ("HKEY_LOCAL_MACHINE"), empty for an unknown key.
std::string RootKeyName(HKEY Root);

// Access rights. Read-only access refuses writes; the view bits choose the
// 32-bit or the 64-bit view of the machine's software key: in the 32-bit
// view, "Software\X" of HKEY_LOCAL_MACHINE is "Software\Wow6432Node\X".
constexpr uint32_t KEY_QUERY_VALUE = 0x0001;
constexpr uint32_t KEY_SET_VALUE = 0x0002;
constexpr uint32_t KEY_CREATE_SUB_KEY = 0x0004;
constexpr uint32_t KEY_ENUMERATE_SUB_KEYS = 0x0008;
constexpr uint32_t KEY_NOTIFY = 0x0010;
constexpr uint32_t KEY_WOW64_64KEY = 0x0100;
constexpr uint32_t KEY_WOW64_32KEY = 0x0200;
constexpr uint32_t KEY_READ = 0x20019;
constexpr uint32_t KEY_WRITE = 0x20006;
constexpr uint32_t KEY_ALL_ACCESS = 0xF003F;

// Value types of the stored data, with the system's numbers.
constexpr uint32_t REG_NONE = 0;
constexpr uint32_t REG_SZ = 1;
constexpr uint32_t REG_EXPAND_SZ = 2;
constexpr uint32_t REG_BINARY = 3;
constexpr uint32_t REG_DWORD = 4;
constexpr uint32_t REG_MULTI_SZ = 7;
constexpr uint32_t REG_QWORD = 11;

// The kinds a reader distinguishes: a multi-string and any type not listed
// here are rdUnknown.
enum TRegDataType : int { rdUnknown, rdString, rdExpandString, rdInteger, rdBinary };

struct TRegDataInfo {
  TRegDataType RegData = rdUnknown;
  uint32_t ValueType = REG_NONE;
  int DataSize = 0;  // bytes of the raw data (see ReadRawData)
};

ZQ_EXCEPTION(ERegistryException, Exception);

// The folder of the hive files (see above), without a trailing '/'.
std::string RegistryDirectory();
// The file of a hive in that folder.
std::string HiveFileName(HKEY Root);

// Receives the warning about a damaged hive file; the default writes it to
// stderr. Returns the handler installed before.
using TRegistryWarningHandler = std::function<void(const std::string& Message)>;
TRegistryWarningHandler SetRegistryWarningHandler(TRegistryWarningHandler Handler);

// Access to the keys and values of one hive at a time.
class TRegistry {
 public:
  explicit TRegistry(uint32_t Access = KEY_ALL_ACCESS);
  TRegistry(const TRegistry&) = delete;
  TRegistry& operator=(const TRegistry&) = delete;

  // Changing the root key closes the open key.
  HKEY RootKey() const { return fRootKey; }
  void SetRootKey(HKEY Root);
  uint32_t Access;
  // Kept for callers that set it; every change is written at once.
  bool LazyWrite = true;

  // True while a key is open.
  bool HasCurrentKey() const { return fOpen; }
  // Path of the open key from the root, without a leading '\'.
  const std::string& CurrentPath() const { return fCurrentPath; }

  // Another machine's registry is never reachable: always false, and the
  // object stays on the local registry.
  bool RegistryConnect(const std::string& MachineName);

  bool OpenKey(const std::string& Key, bool CanCreate);
  bool OpenKeyReadOnly(const std::string& Key);
  bool CreateKey(const std::string& Key);
  bool DeleteKey(const std::string& Key);  // with everything below it
  bool KeyExists(const std::string& Key) const;
  void CloseKey();

  bool HasSubKeys() const;
  void GetKeyNames(TStringList& Names) const;
  void GetValueNames(TStringList& Names) const;
  bool ValueExists(const std::string& Name) const;
  bool DeleteValue(const std::string& Name);
  bool GetDataInfo(const std::string& Name, TRegDataInfo& Info) const;
  TRegDataType GetDataType(const std::string& Name) const;
  // Bytes of the raw data, -1 when the value is missing.
  int GetDataSize(const std::string& Name) const;

  // Readers raise ERegistryException ("Invalid data type for '<name>'") when
  // the value has another type than they read; ReadString and
  // ReadBinaryData give empty results for a missing value, the others raise.
  std::string ReadString(const std::string& Name) const;  // text or expandable text, not expanded
  int32_t ReadInteger(const std::string& Name) const;
  bool ReadBool(const std::string& Name) const;   // an integer, true when not 0
  double ReadFloat(const std::string& Name) const;  // 8 bytes of binary data
  std::string ReadBinaryData(const std::string& Name) const;
  std::vector<std::string> ReadMultiString(const std::string& Name) const;
  // The value's data as the system stores it: texts in UTF-16LE with their
  // terminating zero, a multi-string's texts each with its zero and one more
  // zero at the end, integers little-endian. Empty for a missing value.
  std::string ReadRawData(const std::string& Name, uint32_t* ValueType = nullptr) const;

  // Writers need an open key that is not read-only; they raise
  // ERegistryException ("Failed to set data for '<name>'") when the value
  // cannot be stored.
  void WriteString(const std::string& Name, const std::string& Value);
  void WriteExpandString(const std::string& Name, const std::string& Value);
  void WriteInteger(const std::string& Name, int32_t Value);
  void WriteBool(const std::string& Name, bool Value);  // as an integer
  void WriteFloat(const std::string& Name, double Value);  // as 8 bytes of binary data
  void WriteBinaryData(const std::string& Name, std::string_view Data);
  void WriteMultiString(const std::string& Name, const std::vector<std::string>& Items);
  void WriteRawData(const std::string& Name, uint32_t ValueType, std::string_view Data);

 private:
  // The absolute key path for Key (relative to the open key unless it
  // starts with '\'), in the view of the access rights.
  std::string ResolveKey(const std::string& Key) const;
  std::string StoredPath(const std::string& AbsoluteKey) const;
  void CheckWritable(const std::string& Name) const;
  void StoreValue(const std::string& Name, uint32_t Type, std::string Data);

  HKEY fRootKey = HKEY_CURRENT_USER;
  bool fOpen = false;
  bool fReadOnly = false;
  std::string fCurrentPath;
};

}  // namespace zq::platform
