#include "base/ErrorMessages.h"

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Format.h"

namespace zq::base {

int ErrorCodeTextNumber(int32_t Code) {
  if (Code >= 1 && Code <= 4) return 317 + (Code - 1);
  if (Code >= 5 && Code <= 13) return 289 + (Code - 5);
  if (Code >= 201 && Code <= 207) return 298 + (Code - 201);
  if (Code == 208) return 2;
  if (Code >= 209 && Code <= 220) return 274 + (Code - 209);
  switch (Code) {
    case 221: return 287;
    case 222: return 912;
    case 300: return 40458;
    case 700: return 110317;
    case 800: return 10445;
    default: return 272;
  }
}

bool ShowErrorByCode(int32_t Code, const std::string& Text, uint8_t Kind) {
  std::string message = base::LocalisedStrings(ErrorCodeTextNumber(Code));
  // A code whose text is missing from the string file still tells something.
  if (message.empty()) message = base::LocalisedStrings(272);
  if (!Text.empty()) {
    try {
      message = Format(message, {Text});
    } catch (const EConvertError&) {
      // A text whose placeholders do not take one text argument: show it as it
      // stands, followed by the argument, rather than losing the report.
      message += message.empty() ? Text : " " + Text;
    }
  }
  switch (Kind) {
    case 1:
      base::ShowProgramMessage(message, base::mtError, {base::mbOK}, 0, true);
      return false;
    case 2:
      base::ShowProgramMessage(message, base::mtInformation, {base::mbOK}, 0, true);
      return false;
    case 3:
      return base::ShowProgramMessage(message, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, true) ==
             platform::mrYes;
    default:
      return false;
  }
}

}  // namespace zq::base
