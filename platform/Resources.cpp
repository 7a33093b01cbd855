/*
 * Looks resources up in a module's table and converts command menus to and from their text form;
 * both lookups scan the table in order and return a pointer into it, or null.
 */
#include "platform/Resources.h"

#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"

namespace zq::platform {

const TResourceEntry* FindResource(const TResourceTable& Table, uint16_t Type, int32_t Id) {
  for (uint32_t i = 0; i < Table.Count; ++i) {
    const TResourceEntry& e = Table.Entries[i];
    // Named entries carry Id 0, so the test for a null name keeps a search for id 0 from matching
    // them.
    if (e.Type == Type && !e.Name && e.Id == Id) return &e;
  }
  return nullptr;
}

const TResourceEntry* FindResource(const TResourceTable& Table, uint16_t Type, std::string_view Name) {
  for (uint32_t i = 0; i < Table.Count; ++i) {
    const TResourceEntry& e = Table.Entries[i];
    if (e.Type == Type && e.Name && Name == e.Name) return &e;
  }
  return nullptr;
}

std::string EncodeMenu(const std::vector<TMenuItem>& Items) {
  std::string r;
  for (const auto& it : Items) r += std::to_string(it.Id) + "\t" + it.Text + "\n";
  return r;
}

std::vector<TMenuItem> DecodeMenu(std::string_view Data) {
  std::vector<TMenuItem> items;
  TStringList lines;
  lines.SetText(Data);
  for (const auto& line : lines) {
    // The first tab ends the id, so "12\tOpen\tF3" gives id 12 and text "Open\tF3".
    size_t tab = line.S.find('\t');
    if (tab == std::string::npos) continue;
    int32_t id;
    if (!TryStrToInt(std::string_view(line.S).substr(0, tab), id)) continue;
    items.push_back({id, line.S.substr(tab + 1)});
  }
  return items;
}

}  // namespace zq::platform
