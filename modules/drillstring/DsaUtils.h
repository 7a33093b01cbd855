#pragma once
// Free helpers of the drill-string windows and data classes: names and file
// names made from user texts, lists of numbers typed into one text, numbers
// typed into cells, inclination and azimuth checks, and the clearing of
// folders. Messages go through the platform's dialog requests.

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zq::modules::drillstring {

// The characters the identifier names of drill-string parameters leave out.
inline constexpr std::array<std::string_view, 11> IdentNameSeparators = {",", ":", ";", "-", "+", "/",
                                                                         "\\", "=", "`", "!", "#"};

// "&", blank and '"' become "_", "#" is removed.
std::string ToModelName(std::string_view Text);
// Only ASCII letters, digits and "_" stay.
std::string IdentifierCharsOnly(std::string_view Text);
// '"', '*', '/', ':', '<', '>', '?', '\' and '|' become "_".
std::string ToFileName(std::string_view Text);
// The characters before the last Ch; empty when there is none.
std::string TextBeforeLast(std::string_view Text, char Ch);
double ClampValue(double Value, double Min, double Max);

// Lists of numbers in one text.
bool IsNumberListText(std::string_view Text);
// ";" when the text holds one, else ",".
char ListSeparatorOf(std::string_view Text);
bool NextListItem(std::string& Text, std::string& Item);
// An empty item or one that is no number gives Default.
bool NextListNumber(std::string& Text, double& Value, float Default);
void TextToSingleArray(std::vector<float>& Values, std::string_view Text, float Default);
inline bool AcceptNumberLine(std::string_view) { return true; }

// A number typed by the user, in the fixed syntax (leading blanks, sign,
// digits, '.' digits, exponent), whatever the locale. False, after the error
// dialog "Invalid entry. ...", when the whole text is not such a number.
bool ParseNumberEntry(std::string_view Text, double& Value);
// With Normalise every ',' counts as '.'.
bool ParseNumberEntryEx(std::string_view Text, double& Value, bool Normalise);

// The angle helpers below are those of trajectory/TrajectoryHelpers.h; the
// checks add their error dialogs.
// Radians in [0, 2 pi) of the direction East, North (clockwise from north).
double AzimuthOf(double East, double North);
// Limited to [0, 180]; with Report an error dialog when it was outside.
double CheckInclination(double Value, bool Report);
// Brought into [0, 360]; with Report an error dialog when it was outside.
double CheckAzimuth(double Value, bool Report);
// The inclination into [0, 180] with the azimuth turned by half a turn when
// the inclination is reflected; an azimuth of exactly 180 then becomes 0.
void NormalizeIncAzi(double Inc, double Azi, double& NewInc, double& NewAzi);

// Deletes every file and subfolder inside Folder (the folder stays). A
// symbolic link is removed as a link; its target is never entered. False,
// after a message, when the folder cannot be entered or a file cannot be
// deleted; a subfolder that cannot be removed raises EInOutError.
bool ClearFolder(const std::string& Folder);
// As ClearFolder, but subfolders named KeepName (any letter case) stay.
bool ClearFolderExcept(const std::string& Folder, const std::string& KeepName);

}  // namespace zq::modules::drillstring
