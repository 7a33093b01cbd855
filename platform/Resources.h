#pragma once
// Resources a module carries (command menus, bitmaps, raw data), found by
// type and id. A module publishes its table as the exported symbol
// ZQ_RESOURCES (a TResourceTable); the host finds a library's menu there.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zq::platform {

enum TResourceType : uint16_t { rtBitmap = 2, rtMenu = 4, rtString = 6, rtRCData = 10, rtVersion = 16 };

struct TResourceEntry {
  uint16_t Type;
  uint16_t Language;  // 0 neutral, 1049 Russian, 1033 English
  int32_t Id;         // numeric id, or 0 when Name is given
  const char* Name;   // name of a named resource, or null
  const unsigned char* Data;
  uint32_t Size;
};

struct TResourceTable {
  uint32_t Count;
  const TResourceEntry* Entries;
};

constexpr const char* ResourceTableSymbol = "ZQ_RESOURCES";

const TResourceEntry* FindResource(const TResourceTable& Table, uint16_t Type, int32_t Id);
const TResourceEntry* FindResource(const TResourceTable& Table, uint16_t Type, std::string_view Name);

// Menu resources: one item a line, the command id, a tab and the item's text
// (UTF-8), in menu order.
struct TMenuItem {
  int Id;
  std::string Text;
};
std::string EncodeMenu(const std::vector<TMenuItem>& Items);
std::vector<TMenuItem> DecodeMenu(std::string_view Data);

}  // namespace zq::platform
