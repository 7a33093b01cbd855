/*
 * Reads a new access code twice from standard input, compares the two entries and passes the code
 * to the drill-string module's settings. Unreadable or unequal input returns before
 * SetUserModeCode is reached, so the stored code stays as it was.
 */
#include "apps/zqrun/ModeCode.h"

#include <termios.h>
#include <unistd.h>

#include <iostream>

#include "modules/drillstring/UserModeAccess.h"

namespace zq::apps {

namespace {

// One line from standard input; without echo when it is a terminal.
bool ReadSecretLine(const std::string& Prompt, std::string& Line) {
  std::cerr << Prompt << std::flush;
  termios old{};
  bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
  if (tty) {
    termios quiet = old;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    // TCSAFLUSH also discards input typed before this point, so keys pressed too early do not
    // become part of the code.
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  bool ok = static_cast<bool>(std::getline(std::cin, Line));
  if (tty) {
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The Enter key was not echoed either, so the line break is written here.
    std::cerr << "\n";
  }
  if (!Line.empty() && Line.back() == '\r') Line.pop_back();
  return ok;
}

}  // namespace

int SetModeCodeCommand(const std::string& Mode) {
  if (Mode != "2" && Mode != "3") {
    std::cerr << "zqrun: --set-mode-code needs the user mode 2 or 3, not \"" << Mode << "\"\n";
    return 2;
  }
  const int mode = Mode[0] - '0';
  std::string code, again;
  // A failed first read skips the second prompt through the short circuit.
  if (!ReadSecretLine("Access code of user mode " + Mode + " (empty: none): ", code) ||
      !ReadSecretLine("The same code again: ", again)) {
    std::cerr << "zqrun: no access code was typed; nothing changed\n";
    return 1;
  }
  if (code != again) {
    std::cerr << "zqrun: the two codes differ; nothing changed\n";
    return 1;
  }
  if (!modules::drillstring::SetUserModeCode(mode, code)) {
    std::cerr << "zqrun: the access code cannot be stored in the settings\n";
    return 1;
  }
  std::cerr << (code.empty() ? "The access code of user mode " + Mode + " is removed.\n"
                             : "The access code of user mode " + Mode + " is set.\n");
  return 0;
}

}  // namespace zq::apps
