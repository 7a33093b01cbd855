#pragma once
// Single registry values addressed by one path that names the machine, the
// root key, the key and the value:
//
//   [\\machine\][root\]key\value
//
// The root is one of HKEY_CLASSES_ROOT, HKEY_CURRENT_USER,
// HKEY_LOCAL_MACHINE, HKEY_USERS, HKEY_PERFORMANCE_DATA,
// HKEY_CURRENT_CONFIG and HKEY_DYN_DATA (any case), recognised only when a
// '\' follows it. Without a root a local path means the current user's key
// and a path with a machine part the local machine's key. Another machine's
// registry is never reachable: reads that name a machine give their
// defaults and writes that name one write nothing.
//
// Integers and Booleans are stored as texts ("42", "0"/"1"), reals as 8
// bytes of binary data. Missing keys, missing values and texts that do not
// convert give the caller's default; other registry errors propagate.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Registry.h"
#include "platform/rtl/StringList.h"

namespace zq::base {

// Splits Path into Machine (with its two leading backslashes), Root (0 when
// no root was named and UseDefaultRoot is false) and Rest (what follows the
// machine and the root name).
void ParseRegistryPath(const std::string& Path, std::string& Machine, platform::HKEY& Root, std::string& Rest,
                       bool UseDefaultRoot);

std::string RegReadString(const std::string& Path, const std::string& Default);
int32_t RegReadInteger(const std::string& Path, int32_t Default);
double RegReadFloat(const std::string& Path, double Default);
// The names of all values of the key that holds the path's last component
// (the component itself is ignored); empty when the key cannot be opened.
std::unique_ptr<TStringList> RegReadValueNames(const std::string& Path);

void RegWriteString(const std::string& Path, const std::string& Value);
void RegWriteInteger(const std::string& Path, int32_t Value);
void RegWriteBool(const std::string& Path, bool Value);
void RegWriteFloat(const std::string& Path, double Value);

// The unit's shared registry access object: created at start-up, released
// at unload (created on first use when the start-up has not run).
void InitRegistryPaths();
void FreeRegistryPaths();

}  // namespace zq::base
