#pragma once
// The library's side of the host protocol: its name, the id of its command
// menu, the menu's items and the command dispatch.

#include <string>
#include <vector>

#include "platform/Resources.h"

namespace zq::cad {

constexpr int LibraryMenuId = 11101;
constexpr int LibraryMenuLanguage = 1049;

// Static zero-terminated Windows-1251 bytes of the library's display name.
const char* LibraryNameAnsi();

// The items of menu 11101 in order (command number = item id), UTF-8 texts.
const std::vector<platform::TMenuItem>& LibraryMenu();

// Asks the host to open the sample assembly <library folder>/Модели +
// RelativePath, or tells that it is missing; then opens the help at the
// topic unless it is negative.
void OpenSampleAssembly(const std::string& RelativePath, int HelpTopic);

// Runs a host command; only the low 16 bits of Command count. Commands
// without an action do nothing.
void LibraryEntry(unsigned Command);

}  // namespace zq::cad
