#pragma once
// The main window's Tools and Help commands: the tool windows it opens and
// remembers, the element-name file, the external programs, the help topics
// through the host and the manual chapters through the desktop.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"

namespace zq::model {
class TZQMBSObject;
class TIdentifierForm;
}  // namespace zq::model
namespace zq::ui {
class TComponent;
class TCustomForm;
}  // namespace zq::ui

namespace zq::shell {

class TMainForm;
class TEdit_Main;
class TCoordTransfForm;

// The text editor of the main window (null while none is open).
extern TEdit_Main* MainTextEditor;
// Tools, Text editor (Ctrl+E): opens the editor (caption text 1594),
// registered in the window list, or brings the open one forward.
TEdit_Main* OpenTextEditor(TMainForm& Main);
// Tools, Options (F10): the options dialog, modally.
void OpenOptions(TMainForm& Main);
// Tools, Calculator: a new calculator (an identifier window on a list of
// its own, caption text 1595) at every command, registered while open.
model::TIdentifierForm* OpenSymbolicCalculator(TMainForm& Main);
// Tools, Coordinate transformation (Alt+T): the one tool of the main
// window, bound to the active model.
TCoordTransfForm* OpenCoordTransform(TMainForm& Main);
// The tool while it is open (null otherwise).
extern TCoordTransfForm* MainCoordTransfForm;

// The element-name file of a multibody model: "n<name>.txt" in the model
// directory when it exists, else "<name>.txt" in the temporary folder.
std::string ElementNameFilePath(const model::TZQMBSObject& Model, const std::string& ModelFolder);
// Its lines: the title (text 260), then per element kind a header, the
// names and an empty line.
std::vector<std::string> ElementNameLines(model::TZQMBSObject& Model);
// Tools, Element names: writes the file of the active multibody model and
// opens it in the text editor; nothing for any other model. The path, or
// empty.
std::string WriteElementNameFile(TMainForm& Main);

// The windows other parts of the program bring: the graphic converter and
// the model-import converter. A factory makes the window, which calls
// Destroyed when it goes. Until they are set the commands do nothing.
using TToolWindowFactory =
    std::function<ui::TCustomForm*(ui::TComponent* Owner, std::function<void(TObject* Window)> Destroyed)>;
struct TToolWindowFactories {
  TToolWindowFactory GraphicConverter;
  TToolWindowFactory ModelImportConverter;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("GraphicConverter", GraphicConverter);
    Visit("ModelImportConverter", ModelImportConverter);
  }
};
TToolWindowFactories& ToolWindowFactories();
void OpenGraphicConverter(TMainForm& Main);
void OpenModelImportConverter(TMainForm& Main);

// The STEP/IGES converter "<program folder>/CADToZQConverter/cadtozqconverter",
// started when it exists (silently nothing otherwise). True when started.
bool StartCadConverter();
// The flexible-subsystem wizard "ZQFEMWizard" in the program folder;
// message 40021 with its path when it is missing.
bool StartFemWizard();

// Opens a document with the desktop's opener (xdg-open) without waiting;
// false when it cannot be started. Tests replace it.
extern std::function<bool(const std::string& Document)> OpenDocument;

// A help topic of the library's help file through the host (topic 100 for
// Tag 0).
void OpenHelpTopic(const std::string& HelpFile, int Tag);
// Manual chapter Tag (the manual names list) in Folder: opened when it
// exists, else message 1128 with the file and the folder; a failed opening
// gives 1129. Returns the file name.
std::string OpenManualChapter(int Tag, const std::string& Folder);
// The manual folders: "<working directory>/manual" and its "getting
// started" sub-folder.
std::string ManualFolder();

// The lessons of the Help menu: caption and help topic.
struct TLessonItem {
  const char* Caption;
  int Tag;
};
inline constexpr TLessonItem LessonItems[4] = {
    {"Маятник", 1001}, {"Кулачок", 1002}, {"Одноцилиндровый двигатель", 1003}, {"Подвес мотора", 1004}};

// Help, About: the About box, modally.
void ShowAboutBox();

}  // namespace zq::shell
