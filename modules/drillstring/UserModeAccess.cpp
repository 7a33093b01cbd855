/*
 * Guards the switch to user mode 2 or 3 with an access code whose libcrypt hash lives in the
 * registry. ConfirmUserModeAccess drives it: a mode without a stored hash gets a yes/no question,
 * while a mode with one goes through the prompt hook and CheckUserModeCode until the code matches
 * or the prompt returns false. The hook is shared state, so SetPasswordPrompt has to run before a
 * coded mode can be entered.
 */
#include "modules/drillstring/UserModeAccess.h"

#include <crypt.h>

#include <cstring>
#include <memory>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/Registry.h"
#include "platform/rtl/Format.h"

namespace zq::modules::drillstring {

namespace {

TPasswordPrompt gPrompt;

bool ValidMode(int Mode) { return Mode == 2 || Mode == 3; }

std::string StoredHash(int Mode) {
  try {
    platform::TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!reg.OpenKeyReadOnly(ModeCodeKey)) return {};
    if (!reg.ValueExists(ModeCodeValueName(Mode))) return {};
    std::string h = reg.ReadString(ModeCodeValueName(Mode));
    // Only a hash that libcrypt made counts.
    return (h.size() > 3 && h[0] == '$') ? h : std::string();
  } catch (const std::exception&) {
    return {};
  }
}

// Setting is a fresh salt when a code is stored and the whole stored hash when one is checked;
// libcrypt reads the method and salt from its start. Failure, reported as null or a text starting
// with '*', becomes an empty string.
std::string Hash(const std::string& Code, const std::string& Setting) {
  auto data = std::make_unique<crypt_data>();
  // crypt_r needs its work area zeroed before first use.
  std::memset(data.get(), 0, sizeof(crypt_data));
  const char* r = crypt_r(Code.c_str(), Setting.c_str(), data.get());
  if (!r || r[0] == '*') return {};
  return r;
}

}  // namespace

std::string ModeCodeValueName(int Mode) { return "ModeCode" + std::to_string(Mode); }

bool SetUserModeCode(int Mode, const std::string& Code) {
  if (!ValidMode(Mode)) return false;
  try {
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!reg.OpenKey(ModeCodeKey, true)) return false;
    if (Code.empty()) {
      if (reg.ValueExists(ModeCodeValueName(Mode))) reg.DeleteValue(ModeCodeValueName(Mode));
      return true;
    }
    // The default method of libcrypt with a random salt.
    const char* salt = crypt_gensalt(nullptr, 0, nullptr, 0);
    if (!salt) return false;
    std::string h = Hash(Code, salt);
    if (h.empty()) return false;
    reg.WriteString(ModeCodeValueName(Mode), h);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool UserModeCodeSet(int Mode) { return ValidMode(Mode) && !StoredHash(Mode).empty(); }

// Hashing the typed text with the stored hash as setting reproduces that hash exactly when the
// codes agree.
bool CheckUserModeCode(int Mode, const std::string& Typed) {
  std::string stored = ValidMode(Mode) ? StoredHash(Mode) : std::string();
  if (stored.empty()) return false;
  std::string h = Hash(Typed, stored);
  return !h.empty() && h == stored;
}

// The old hook is moved out so that a caller can put it back later.
TPasswordPrompt SetPasswordPrompt(TPasswordPrompt Prompt) {
  TPasswordPrompt old = std::move(gPrompt);
  gPrompt = std::move(Prompt);
  return old;
}

std::string UserModeName(int Mode) { return base::LocalisedStrings(Mode == 2 ? 181502 : 181503); }

std::string UserModePromptText(int Mode) { return Format(base::LocalisedStrings(181523), {UserModeName(Mode)}); }

bool ConfirmUserModeAccess(int Mode) {
  if (!ValidMode(Mode)) return false;
  if (!UserModeCodeSet(Mode))
    return base::ShowProgramMessage(UserModePromptText(Mode), base::mtConfirmation, {base::mbYes, base::mbNo}, 0,
                                    false) == platform::mrYes;
  for (;;) {
    std::string typed;
    // A missing hook ends the loop like Cancel does.
    if (!gPrompt || !gPrompt(UserModePromptText(Mode), typed)) return false;
    if (CheckUserModeCode(Mode, typed)) return true;
    base::ShowProgramMessage(base::LocalisedStrings(180063), base::mtWarning, {base::mbOK}, 0, false);
  }
}

}  // namespace zq::modules::drillstring
