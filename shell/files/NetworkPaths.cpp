/*
 * Turns a local folder into the network path of the share that holds it, and supplies computer
 * names and list box widths for user interface code. ShareToUNC compares the requested computer
 * with LocalComputerName, then searches the share definitions in the registry for a directory
 * above the folder. An empty string reports that no path was found. Nothing is kept between calls.
 */
#include "shell/files/NetworkPaths.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/Registry.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/StdCtrls.h"

namespace zq::shell {

const char* const SharesKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\lanmanserver\\Shares";

void EnumNetworkResources(uint32_t, uint32_t, uint32_t, const std::string*, TStringList&) {
  // No network enumeration on this platform: nothing is appended.
}

// The caller owns the list, which is never null but stays empty here because the enumeration
// appends nothing.
std::unique_ptr<TStringList> NetworkComputers(const std::string* Start, uint32_t Usage, uint32_t Type,
                                              uint32_t Scope) {
  auto list = std::make_unique<TStringList>();
  EnumNetworkResources(Scope, Type, Usage, Start, *list);
  return list;
}

std::string LocalComputerName() {
  char name[256] = {};
  // The last byte is held back so that a truncated name still ends in a zero.
  if (::gethostname(name, sizeof name - 1) != 0) return {};
  std::string s(name);
  // Only the host part counts: "pc1.example.org" gives "pc1".
  const size_t dot = s.find('.');
  return dot == std::string::npos ? s : s.substr(0, dot);
}

namespace {

// The "name=value" lines of a share value.
std::vector<std::string> ShareLines(platform::TRegistry& Reg, const std::string& Name) {
  platform::TRegDataInfo info;
  if (!Reg.GetDataInfo(Name, info)) return {};
  if (info.ValueType == platform::REG_MULTI_SZ) return Reg.ReadMultiString(Name);
  // Values of other types yield no lines, so their share is passed over.
  if (info.RegData != platform::rdString && info.RegData != platform::rdExpandString) return {};
  TStringList l;
  l.SetText(Reg.ReadString(Name));
  std::vector<std::string> v;
  for (int i = 0; i < l.Count(); ++i) v.push_back(l[i]);
  return v;
}

}  // namespace

std::string ShareToUNC(const std::string& Computer, const std::string& Folder) {
  const std::string local = LocalComputerName();
  std::string prefix = Computer.empty() ? "\\\\" + local + "\\" : Computer;
  if (prefix.back() != '\\') prefix += '\\';
  // Only this computer's registry can be read.
  std::string machine = prefix.substr(0, prefix.size() - 1);
  while (!machine.empty() && machine.front() == '\\') machine.erase(0, 1);
  if (LowerCase(machine) != LowerCase(local)) return {};
  platform::TRegistry reg(platform::KEY_READ);
  reg.SetRootKey(platform::HKEY_LOCAL_MACHINE);
  // The root is set separately, so its name must be cut from the key.
  const std::string key = std::string(SharesKey).substr(std::string("HKEY_LOCAL_MACHINE\\").size());
  if (!reg.OpenKeyReadOnly(key)) return {};
  TStringList names;
  reg.GetValueNames(names);
  const std::filesystem::path folder(Folder);
  for (int i = 0; i < names.Count(); ++i) {
    std::string path;
    for (const std::string& line : ShareLines(reg, names[i])) {
      const size_t eq = line.find('=');
      if (eq != std::string::npos && LowerCase(line.substr(0, eq)) == "path") path = line.substr(eq + 1);
    }
    if (path.empty()) continue;
    if (path.back() != '/') path += '/';
    const std::string rel = folder.lexically_relative(path).generic_string();
    // A result starting with a dot means the folder is the share's root (".") or lies outside it
    // ("../x").
    if (rel.empty() || rel == Folder || rel[0] == '.') continue;
    std::string unc = rel;
    std::replace(unc.begin(), unc.end(), '/', '\\');
    // The first matching share wins: with Docs at /srv/docs, /srv/docs/a/b on PC1 becomes
    // \\PC1\Docs\a\b.
    return prefix + names[i] + "\\" + unc;
  }
  return {};
}

void SetListBoxScrollWidth(ui::TListBox& ListBox) {
  int width = 0;
  for (int i = 0; i < ListBox.Items().Count(); ++i)
    if (!ListBox.Items()[i].empty()) width = std::max(width, ListBox.TextWidth(ListBox.Items()[i]));
  // The widest item sets the width; an empty list gets just the margin of 20.
  ListBox.SetScrollWidth(width + 20);
}

}  // namespace zq::shell
