#pragma once
// The program's icons: SVG pictures built into the windowing layer from
// data/icons (the standard actions from the Breeze theme, the domain's own
// drawn for this program in the same style), looked up by name and drawn
// at the size a button or an image list asks for.
//
// A name is either a standard action ("edit-copy", "document-open" ...),
// taken from the theme's 16 or 22 pixel design whichever suits the size, or
// one of the program's own ("kinemorph/body", "kinemorph/joint-revolute" ...).

#include <initializer_list>
#include <string>
#include <vector>

#include <QImage>

namespace zq::ui {

class TImageList;

// True when an icon of that name is built in.
bool IconExists(const std::string& Name);
// The icon drawn on a transparent W × H picture; a null image for a name
// that is not built in.
QImage IconImage(const std::string& Name, int W, int H);
// Every built-in name (the standard actions once each, without size).
std::vector<std::string> IconNames();

// Appends one picture per name to List, each drawn at the list's size; a
// name that is not built in is an error (EListError naming it).
void AddIconPictures(TImageList& List, std::initializer_list<const char*> Names);
// The table of an image list: picture i becomes the icon Names[i] (an empty
// name keeps the picture). Unknown names are an error, as above.
void SetListIcons(TImageList& List, const std::vector<std::string>& Names);

}  // namespace zq::ui
