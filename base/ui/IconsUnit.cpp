#include "base/ui/IconsUnit.h"

#include <QImage>
#include <QPainter>
#include <string>
#include <vector>

#include "platform/ui/Icons.h"

namespace zq::base {

using namespace ui;

TIconsDataModule* IconsDataModule = nullptr;

namespace {
// The program's own pictures: each image of a list is a distinct small
// tile (hue by index, the index written on it where the size allows), drawn
// colourless, colourful or greyed as the list asks. Windows refer to the
// images by index only.
enum TLook { lkColourful, lkColourless, lkDisabled };

TImageList* MakeList(TIconsDataModule* Owner, const char* Name, int Size, int Count, bool Depth32, TLook Look,
                     bool Transparent) {
  auto* list = new TImageList(Owner, Size, Size);
  list->SetName(Name);
  list->ColorDepth = Depth32 ? cd32Bit : cdDefault;
  list->DrawingStyle = Transparent ? dsTransparent : dsNormal;
  for (int i = 0; i < Count; ++i) {
    TBitmap b;
    b.SetSize(Size, Size);
    QImage img(Size, Size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    QColor c = QColor::fromHsv((i * 47) % 360, Look == lkColourful ? 190 : 40, Look == lkDisabled ? 190 : 150);
    p.setBrush(c);
    p.setPen(c.darker(140));
    const int m = Size / 8;
    p.drawRoundedRect(QRectF(m, m, Size - 2 * m - 1, Size - 2 * m - 1), Size / 5.0, Size / 5.0);
    if (Size >= 16) {
      QFont f("DejaVu Sans");
      f.setPixelSize(Size >= 24 ? 10 : 7);
      p.setFont(f);
      p.setPen(Look == lkDisabled ? QColor(230, 230, 230) : QColor(Qt::white));
      p.drawText(QRect(0, 0, Size, Size), Qt::AlignCenter, QString::number(i));
    }
    p.end();
    b.Image() = img;
    list->Add(b);
  }
  return list;
}
// What the pictures of the lists stand for, by image index, as their users
// pick them: standard actions from the icon theme, the views' and the
// model's own icons drawn for the program ("kinemorph/..."). An empty entry
// keeps the tile.
const std::vector<std::string>& AnimationWindowIcons() {
  // The 3D views' tool bar, in button order, then the model editor's view.
  static const std::vector<std::string> names = {
      "edit-copy",                 // 0 copy
      "zoom-select",               // 1 zoom to a rectangle
      "zoom-fit-best",             // 2 show all
      "zoom-in",                   // 3 zoom to a mouse click
      "transform-move",            // 4 move with the mouse
      "zoom-draw",                 // 5 zoom in and out with the mouse
      "transform-rotate",          // 6 turn with the mouse
      "kinemorph/view-simplified", // 7 simplified drawing while moving
      "edit-select",               // 8 pick elements
      "chronometer",               // 9 drawing time
      "kinemorph/wireframe",       // 10
      "kinemorph/hidden-lines",    // 11
      "kinemorph/shaded-edges",    // 12
      "kinemorph/shaded",          // 13
      "kinemorph/perspective",     // 14
      "kinemorph/orientation",     // 15 standard orientations
      "zoom-out",                  // 16 zoom in and out
      "kinemorph/rotate-x",        // 17
      "kinemorph/rotate-y",        // 18
      "kinemorph/rotate-z",        // 19
      "edit-undo",                 // 20 undo the view change
      "edit-redo",                 // 21 redo it
      "",
      "kinemorph/object-element",  // 23 object or element (F4), and its
      "kinemorph/object-element",  // 24 other states
      "kinemorph/object-element",  // 25
      "kinemorph/object-element",  // 26
      "kinemorph/element-icons",   // 27 the elements' icons
      "kinemorph/close-loops",     // 28 close the cut joints
      "view-list-text",            // 29 the model's text description
  };
  return names;
}

// The editors' tool bars (24 pixels).
const std::vector<std::string>& GeneralIcons() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n(110);
    n[1] = "document-save";
    n[6] = "color-gradient";   // a gradient fill
    n[7] = "list-add";         // a new element
    n[9] = "edit-copy";        // a copy of the element
    n[10] = "edit-delete";     // delete the element
    n[15] = "edit-clear-all";  // clear the results, delete all
    n[23] = "system-run";      // compute
    n[24] = "window-close";
    n[34] = "view-visible";    // hide or show all
    n[38] = "media-playback-start";
    n[104] = "kinemorph/two-point-element";  // a picture for a two-point element,
    n[109] = "kinemorph/two-point-element";  // and the same pushed in
    n[106] = "arrow-down";     // more data
    n[107] = "arrow-up";       // less data
    return n;
  }();
  return names;
}
// The model editor's tree and element menus (16 pixels): the element
// groups and the bodies' and joints' own pictures.
const std::vector<std::string>& InputMainMenuIcons() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n(214);
    for (int i : {133, 114, 170, 173, 143, 171, 174, 142, 172, 175}) n[size_t(i)] = "kinemorph/body";
    for (int i : {50, 56, 123, 135, 124, 60, 138}) n[size_t(i)] = "kinemorph/joint-revolute";
    for (int i : {57, 137}) n[size_t(i)] = "kinemorph/joint-prismatic";
    for (int i : {113, 125, 127, 116}) n[size_t(i)] = "kinemorph/joint-spherical";
    n[120] = "kinemorph/model";           // the tree's root
    n[119] = "kinemorph/model";           // the model's own data
    n[47] = "kinemorph/subsystem";        // subsystems
    n[48] = "kinemorph/graphic-object";   // graphic objects
    n[134] = "kinemorph/connection";      // connections
    n[117] = "kinemorph/coordinates";     // coordinates
    n[122] = "kinemorph/coordinates";     // the CAD model's coordinates
    n[10] = "view-list-text";             // the model check protocol
    for (int i : {118, 140}) n[size_t(i)] = "kinemorph/assembly";  // the CAD assembly
    n[153] = "kinemorph/joint-spherical"; // constant-velocity joints
    n[201] = "kinemorph/spring";          // linear forces of a kind
    n[45] = "media-playback-start";       // run the simulation
    n[44] = "kinemorph/equilibrium";      // linear analysis
    n[51] = "kinemorph/spring";     // bipolar forces
    n[158] = "kinemorph/torque";    // scalar torques
    n[52] = "kinemorph/spring";     // linear forces
    n[53] = "kinemorph/contact";    // contact forces
    n[54] = "kinemorph/force";      // applied forces
    n[55] = "kinemorph/force";      // special forces
    // The kinds of the editors' kind pickers (model/elements/ElementCatalogues).
    n[58] = "kinemorph/joint-free";     // six degrees of freedom
    n[59] = "kinemorph/joint-general";  // general joint
    n[61] = "kinemorph/rod";
    n[62] = "kinemorph/mate";
    for (int i : {128, 129, 130, 131, 132}) n[size_t(i)] = "kinemorph/mate";  // mate conditions
    for (int i : {104, 105}) n[size_t(i)] = "kinemorph/subsystem";           // included, external models
    for (int i : {213, 147}) n[size_t(i)] = "kinemorph/body";                // ANCF body, ballast
    for (int i = 64; i <= 76; ++i) n[size_t(i)] = "kinemorph/force";         // body force laws
    for (int i : {154, 177, 183, 156, 203}) n[size_t(i)] = "kinemorph/force";
    for (int i = 97; i <= 103; ++i) n[size_t(i)] = "kinemorph/contact";      // contact pairs
    for (int i : {162, 181, 188}) n[size_t(i)] = "kinemorph/contact";
    for (int i : {91, 92, 93, 94, 95, 182}) n[size_t(i)] = "kinemorph/force";  // gears, cams, bushings
    for (int i : {202, 212}) n[size_t(i)] = "kinemorph/spring";              // spring, air spring
    n[107] = "kinemorph/translation-constant";  // elementary transformations
    n[108] = "kinemorph/translation-coordinate";
    n[109] = "kinemorph/translation-time";
    n[110] = "kinemorph/rotation-coordinate";
    n[111] = "kinemorph/rotation-time";
    n[112] = "kinemorph/rotation-constant";
    n[82] = "kinemorph/shape-polygon";  // graphic elements
    n[83] = "kinemorph/shape-ellipse";
    n[84] = "kinemorph/shape-box";
    n[85] = "kinemorph/spring";
    n[86] = "kinemorph/shape-ellipsoid";
    n[87] = "kinemorph/shape-cylinder";
    n[200] = "kinemorph/shape-surface";
    n[89] = "kinemorph/shape-profiled";
    n[88] = "kinemorph/shape-z-surface";
    n[90] = "kinemorph/shape-helix";
    n[151] = "kinemorph/shape-link";
    n[152] = "kinemorph/shape-plate";
    return n;
  }();
  return names;
}
}  // namespace

TIconsDataModule::TIconsDataModule(TComponent* Owner) : TDataModule(Owner) {
  SetName("IconsDataModule");
  IconsList = MakeList(this, "IconsList", 16, 26, false, lkColourful, false);
  MenuIconsList = MakeList(this, "MenuIconsList", 16, 58, false, lkColourful, false);
  AWindowBtnList = MakeList(this, "AWindowBtnList", 19, 47, true, lkColourful, false);
  GeneralList = MakeList(this, "GeneralList", 16, 60, false, lkColourful, false);
  InpWizardList_Old = MakeList(this, "InpWizardList_Old", 16, 44, false, lkColourful, false);
  InputMainMenuList_Old = MakeList(this, "InputMainMenuList_Old", 16, 210, true, lkColourful, false);
  ColorsList = MakeList(this, "ColorsList", 16, 16, false, lkColourful, false);
  SaveAnimationColorlessList = MakeList(this, "SaveAnimationColorlessList", 16, 3, true, lkColourless, false);
  ilIconsAnimationWindowColorless = MakeList(this, "ilIconsAnimationWindowColorless", 24, 35, true, lkColourless, true);
  ilIconsAnimationWindowColorfull = MakeList(this, "ilIconsAnimationWindowColorfull", 24, 35, true, lkColourful, true);
  ilAnimationWindowLabeledIcons = MakeList(this, "ilAnimationWindowLabeledIcons", 16, 14, false, lkColourful, false);
  ilSaveAnimationColorlessList = MakeList(this, "ilSaveAnimationColorlessList", 16, 3, true, lkColourless, false);
  ilIconsCurveEditor16x16 = MakeList(this, "ilIconsCurveEditor16x16", 16, 7, true, lkColourful, false);
  ilIconsGraphWindowColorless = MakeList(this, "ilIconsGraphWindowColorless", 24, 11, true, lkColourless, false);
  ilGeneralColorless = MakeList(this, "ilGeneralColorless", 24, 135, true, lkColourless, true);
  ilGeneralColorfull = MakeList(this, "ilGeneralColorfull", 24, 135, true, lkColourful, true);
  ilGeneralDisabled = MakeList(this, "ilGeneralDisabled", 24, 135, true, lkDisabled, true);
  imDrillingColorfull = MakeList(this, "imDrillingColorfull", 16, 10, false, lkColourful, false);
  InpWizardList = MakeList(this, "InpWizardList", 16, 44, true, lkColourful, true);
  InputMainMenuList = MakeList(this, "InputMainMenuList", 16, 214, true, lkColourful, true);
  imIntgrForm = MakeList(this, "imIntgrForm", 16, 64, true, lkColourful, true);
  ilGeneralColorless16x16 = MakeList(this, "ilGeneralColorless16x16", 16, 15, true, lkColourless, true);
  ilGeneralColorfull16x16 = MakeList(this, "ilGeneralColorfull16x16", 16, 15, true, lkColourful, true);
  NewAnimationWindowColorfullList = MakeList(this, "NewAnimationWindowColorfullList", 24, 41, true, lkColourful, true);
  NewAnimationWindowColorlessList = MakeList(this, "NewAnimationWindowColorlessList", 24, 41, true, lkColourless, true);
  SetListIcons(*ilIconsAnimationWindowColorless, AnimationWindowIcons());
  SetListIcons(*ilIconsAnimationWindowColorfull, AnimationWindowIcons());
  SetListIcons(*ilGeneralColorless, GeneralIcons());
  SetListIcons(*ilGeneralColorfull, GeneralIcons());
  SetListIcons(*InputMainMenuList, InputMainMenuIcons());
  // Image 8: insert an elementary transformation; 22 to 25: the undo and
  // redo lists' steps (an element added, deleted, changed; the last step);
  // 58 and 59: a window kept above the others or not.
  std::vector<std::string> general(60);
  general[8] = "list-add";
  general[22] = "list-add";
  general[23] = "list-remove";
  general[24] = "document-edit";
  general[25] = "go-last";
  general[58] = "window-unpin";
  general[59] = "window-pin";
  SetListIcons(*GeneralList, general);
  // The window icons of the text editor (9), the window list (10) and the
  // histogram window (21).
  std::vector<std::string> icons(22);
  icons[9] = "document-edit";
  icons[10] = "window";
  icons[21] = "kinemorph/graph";
  SetListIcons(*IconsList, icons);
  DataModuleCreate(this);
}

TIconsDataModule::~TIconsDataModule() {
  if (IconsDataModule == this) IconsDataModule = nullptr;
}

}  // namespace zq::base
