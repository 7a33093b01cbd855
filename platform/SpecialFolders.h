#pragma once
// The user's own folders as the desktop names them: home, configuration,
// data and documents. Read from the environment on every call, so a process
// (or a test) that changes HOME or the XDG variables sees the change at once.

#include <string>

namespace zq::platform {

// $HOME, else the password database's home folder; empty when neither is
// known. No trailing '/'.
std::string HomeDirectory();

// $XDG_CONFIG_HOME when it is an absolute path, else <home>/.config.
std::string UserConfigDirectory();

// $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share.
std::string UserDataDirectory();

// The documents folder: $XDG_DOCUMENTS_DIR, else the XDG_DOCUMENTS_DIR line
// of <config>/user-dirs.dirs, else <home>/Documents.
std::string UserDocumentsDirectory();

// The desktop folder, found in the same way (XDG_DESKTOP_DIR, <home>/Desktop).
std::string UserDesktopDirectory();

}  // namespace zq::platform
