#pragma once
// Switches the process's numeric locale to one whose decimal separator is ','
// (German), generating it into a temporary folder when the system lacks it.
// Restores the previous locale on destruction.

#include <clocale>
#include <cstdlib>
#include <string>

class TCommaLocale {
 public:
  TCommaLocale() {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    fOld = old ? old : "C";
    if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) {
      std::string dir = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/zq-test-locales";
      std::string cmd = "mkdir -p '" + dir + "' && localedef -i de_DE -f UTF-8 '" + dir +
                        "/de_DE.UTF-8' >/dev/null 2>&1";
      if (std::system(cmd.c_str()) == 0 || true) {
        setenv("LOCPATH", dir.c_str(), 1);
        std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
      }
    }
    const std::lconv* lc = std::localeconv();
    fActive = lc && lc->decimal_point && lc->decimal_point[0] == ',';
  }
  ~TCommaLocale() { std::setlocale(LC_NUMERIC, fOld.c_str()); }
  // True when the decimal separator is ',' now.
  bool Active() const { return fActive; }

 private:
  std::string fOld;
  bool fActive = false;
};
