#pragma once
// Access to the higher user modes of the drill-string module. The access
// code of mode 2 or 3 is kept in the user's settings store as a salted hash
// (libcrypt), never in the program: switching asks for it in the password
// dialog until it is typed right (message 180063 after each wrong try) or
// the dialog is cancelled. A mode without a code set asks the plain
// confirmation of message 181523 instead.

#include <functional>
#include <string>

namespace zq::modules::drillstring {

// The registry key (under the user's edition key) and the value names.
inline constexpr const char* ModeCodeKey = "\\Software\\Kinemorph Lumen\\14\\Drillstring";
std::string ModeCodeValueName(int Mode);  // "ModeCode2", "ModeCode3"

// Stores the hash of Code for mode 2 or 3 (an empty code removes it); false
// when the mode is no such mode or the store cannot be written.
bool SetUserModeCode(int Mode, const std::string& Code);
// A code is set when the store holds a hash for the mode; an entry that
// cannot be read counts as none.
bool UserModeCodeSet(int Mode);
// The typed text against the stored hash (letter case counts).
bool CheckUserModeCode(int Mode, const std::string& Typed);

// The password dialog: shows Caption, gives the typed text; false for
// Cancel. The windowing layer installs the real dialog, tests a script;
// without one every request is cancelled. Returns the previous hook.
using TPasswordPrompt = std::function<bool(const std::string& Caption, std::string& Typed)>;
TPasswordPrompt SetPasswordPrompt(TPasswordPrompt Prompt);

// The mode's name (message 181502 or 181503) and the text of 181523 with it.
std::string UserModeName(int Mode);
std::string UserModePromptText(int Mode);

// The switch's question: true when the user may enter Mode.
bool ConfirmUserModeAccess(int Mode);

}  // namespace zq::modules::drillstring
