#pragma once
// Network paths for the options dialog's compiler search on another
// computer, and the horizontal scroll width of list boxes.
//
// There is no network browsing here: the enumeration finds no computer. The
// shares of a computer are the values of its registry key
// "HKEY_LOCAL_MACHINE\SYSTEM\CurrentControlSet\Services\lanmanserver\Shares",
// each a list of "name=value" lines with the share's folder in "Path"; only
// the local computer's registry can be read.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/rtl/StringList.h"

namespace zq::ui {
class TListBox;
}

namespace zq::shell {

// Appends the remote names of the network resources found below Start
// (null: the network's root) to List: none can be found here.
void EnumNetworkResources(uint32_t Scope, uint32_t Type, uint32_t Usage, const std::string* Start, TStringList& List);
// A new list of the network's computers (empty here).
std::unique_ptr<TStringList> NetworkComputers(const std::string* Start, uint32_t Usage, uint32_t Type,
                                              uint32_t Scope);
// The computer's name: the host name without its domain.
std::string LocalComputerName();
// The network path of Folder through the shares of Computer (empty: this
// computer): "\\computer\share\relative\path", or empty when no share holds
// the folder below its own root.
std::string ShareToUNC(const std::string& Computer, const std::string& Folder);
// The list box scrolls sideways over its longest entry plus 20 pixels.
void SetListBoxScrollWidth(ui::TListBox& ListBox);

// The key of the shares below a computer's registry prefix.
extern const char* const SharesKey;

}  // namespace zq::shell
