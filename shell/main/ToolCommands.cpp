/*
 * Carries out the Tools and Help commands and builds the menu items and buttons that call them.
 * Single-instance windows are kept in global pointers, which their close callbacks set back to
 * null so that the next command creates a new window. The text editor, the calculators and the
 * graphic converter are also entered in the main form's window registry and taken out when they
 * close. Outside programs start through the StartProgram hook, and documents open through
 * OpenDocument.
 */
#include "shell/main/ToolCommands.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "model/ui/IdentifierForm.h"
#include "platform/hostapi/HostApi.h"
#include "platform/ui/Controls.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "shell/files/InpOptionsForm.h"
#include "shell/main/EquationsProject.h"
#include "shell/main/MainForm.h"
#include "shell/tools/AboutForm.h"
#include "shell/tools/CoordTransfForm.h"
#include "shell/tools/TextEditor.h"

namespace zq::shell {

TEdit_Main* MainTextEditor = nullptr;
TCoordTransfForm* MainCoordTransfForm = nullptr;

namespace {

// A window opened while a modal window runs (the model editor in the CAD
// host) takes input beside that window.
void BesideModalWindow(ui::TCustomForm* Window) {
  // Forms is walked to its end, so with several modal windows the last one found is the last set
  // as popup parent. The window itself is skipped, as it cannot be its own parent.
  for (ui::TCustomForm* f : ui::Screen().Forms)
    if (f->Modal() && f != Window) Window->SetPopupParent(f);
}

// Returns the first executable match in PATH order, or an empty string when PATH is unset or
// nothing matches. Empty entries are skipped: "/a::/b" tries only /a and /b.
std::string FindOnPath(const std::string& Program) {
  const char* path = std::getenv("PATH");
  if (!path) return {};
  for (const std::string& d : SplitString(path, ':')) {
    if (d.empty()) continue;
    const std::string candidate = IncludeTrailingPathDelimiter(d) + Program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

// Both the opener and the StartProgram hook must be there; an empty hook gives false instead of a
// call that throws.
bool OpenWithDesktop(const std::string& Document) {
  const std::string opener = FindOnPath("xdg-open");
  return !opener.empty() && StartProgram && StartProgram(opener, {Document}, std::filesystem::current_path().string());
}

}  // namespace

std::function<bool(const std::string& Document)> OpenDocument = OpenWithDesktop;

TEdit_Main* OpenTextEditor(TMainForm& Main) {
  if (MainTextEditor) {
    MainTextEditor->Show();
    MainTextEditor->BringToFront();
    return MainTextEditor;
  }
  auto* editor = new TEdit_Main(&Main);
  editor->SetCaption(base::LocalisedStrings(1594));
  BesideModalWindow(editor);
  MainTextEditor = editor;
  TdmInputForm* registry = Main.dmInputForm;
  registry->OnAddWindow(editor);
  // The callback holds the registry and not the main form, so the registry must live until the
  // editor closes. The global is cleared only if it still points at the window that is closing.
  editor->OnEditorClose = [registry](TObject* Sender) {
    registry->OnDestroyWindow(static_cast<TEdit_Main*>(Sender));
    if (MainTextEditor == Sender) MainTextEditor = nullptr;
  };
  editor->Show();
  return editor;
}

void OpenOptions(TMainForm& Main) { ShowInputOptions(&Main); }

// No global pointer is kept here, so several calculators can be open at once; each one leaves the
// registry through its own callback.
model::TIdentifierForm* OpenSymbolicCalculator(TMainForm& Main) {
  auto* form = new model::TIdentifierForm(&Main);
  form->SetMode(model::imInstrument);
  // The window owns the list of the instrument mode.
  form->SetIdentifierList(new model::TIdentifierList());
  form->SetCaption(base::LocalisedStrings(1595));
  BesideModalWindow(form);
  TdmInputForm* registry = Main.dmInputForm;
  registry->OnAddWindow(form);
  form->OnDestroyWindow = [registry](TObject* Sender) {
    registry->OnDestroyWindow(static_cast<ui::TCustomForm*>(Sender));
  };
  form->Show();
  form->SetCaption(base::LocalisedStrings(1595));
  return form;
}

TCoordTransfForm* OpenCoordTransform(TMainForm& Main) {
  if (!MainCoordTransfForm) {
    MainCoordTransfForm = new TCoordTransfForm(&Main);
    BesideModalWindow(MainCoordTransfForm);
    MainCoordTransfForm->ONCloseTransformForm = [](TObject* Sender) {
      if (MainCoordTransfForm == Sender) MainCoordTransfForm = nullptr;
    };
  }
  // Done at every command, not just at creation, so a tool that is already open is bound again to
  // the project active now.
  MainCoordTransfForm->SetZQObject(Main.ActiveProject());
  MainCoordTransfForm->Show();
  return MainCoordTransfForm;
}

// ---------------------------------------------------------------- element-name file

std::string ElementNameFilePath(const model::TZQMBSObject& Model, const std::string& ModelFolder) {
  const std::string name = Model.Name();
  const std::string dir = IncludeTrailingPathDelimiter(ModelFolder) + name;
  // For model "crank" in "/m", an existing "/m/crank" gives "/m/crank/ncrank.txt"; otherwise the
  // result is "crank.txt" in the temporary folder. An empty ModelFolder goes straight to the
  // temporary folder, whatever directories exist.
  if (!ModelFolder.empty() && DirectoryExists(dir)) return IncludeTrailingPathDelimiter(dir) + "n" + name + ".txt";
  return IncludeTrailingPathDelimiter(TempDirectory()) + name + ".txt";
}

// Every kind gets its header and empty line even when it has no elements. If no names are added at
// all, the result is 1 title line plus 2 lines for each of the 9 kinds, 19 in all.
std::vector<std::string> ElementNameLines(model::TZQMBSObject& Model) {
  struct TKind {
    numerics::TElementType Type;
    int Title;
    bool Always;  // the names are listed even without elements
  };
  const TKind kinds[] = {{numerics::etBody, 566, true},         {numerics::etJoint, 567, true},
                         {numerics::etIdentifier, 568, false},  {numerics::etBFrc, 545, false},
                         {numerics::etLFrc, 569, false},        {numerics::etCFrc, 546, false},
                         {numerics::etSFrc, 547, false},        {numerics::etSubsystem, 548, false},
                         {numerics::etGO, 549, false}};
  TStringList lines;
  lines.Add(base::LocalisedStrings(260) + " : " + Model.Name());
  bool first = true;
  for (const TKind& k : kinds) {
    // The first header ends in 23 asterisks and the later ones in 22; all begin with 20.
    lines.Add(std::string(20, '*') + base::LocalisedStrings(k.Title) + std::string(first ? 23 : 22, '*'));
    first = false;
    if (k.Always || Model.ElementCount(k.Type, true, true) > 0) Model.AddElementNames(k.Type, lines);
    lines.Add("");
  }
  std::vector<std::string> result;
  for (int i = 0; i < lines.Count(); ++i) result.push_back(lines[i]);
  return result;
}

// The file must be saved before the editor is asked to add it. When saving throws, the user gets
// message 40022, no editor is opened and the result is empty.
std::string WriteElementNameFile(TMainForm& Main) {
  auto* model = Main.ActiveMBSProject();
  if (!model) return {};
  const std::string file = ElementNameFilePath(*model, model->Path());
  TStringList lines;
  for (const std::string& l : ElementNameLines(*model)) lines.Add(l);
  try {
    lines.SaveToFile(file, TTextEncoding::Utf8);
  } catch (const std::exception&) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(40022), {file}), base::mtError, {base::mbOK}, 0, false);
    return {};
  }
  OpenTextEditor(Main)->AddFile(file);
  return file;
}

// ---------------------------------------------------------------- converters and programs

TToolWindowFactories& ToolWindowFactories() {
  // Built at the first call, so other code may set a factory during static initialisation without
  // depending on the order of source files.
  static TToolWindowFactories f;
  return f;
}

namespace {
ui::TCustomForm* GraphicConverterForm = nullptr;
ui::TCustomForm* ModelImportForm = nullptr;
}  // namespace

void OpenGraphicConverter(TMainForm& Main) {
  if (GraphicConverterForm) {
    GraphicConverterForm->Show();
    GraphicConverterForm->SetFocus();
    return;
  }
  if (!ToolWindowFactories().GraphicConverter) return;
  TdmInputForm* registry = Main.dmInputForm;
  // The converter is made without an owner and can therefore outlive the main form. The callback
  // compares the registry with that of the current main form before using it, and clears the
  // pointer in either case.
  GraphicConverterForm =
      ToolWindowFactories().GraphicConverter(nullptr, [registry](TObject* Sender) {
        if (MainForm && MainForm->dmInputForm == registry)
          registry->OnDestroyWindow(static_cast<ui::TCustomForm*>(Sender));
        if (GraphicConverterForm == Sender) GraphicConverterForm = nullptr;
      });
  // A factory may return null; nothing is registered then, and the next command tries again.
  if (!GraphicConverterForm) return;
  registry->OnAddWindow(GraphicConverterForm);
  GraphicConverterForm->Show();
}

// Unlike the graphic converter, this window is owned by the main form and is not entered in the
// window registry.
void OpenModelImportConverter(TMainForm& Main) {
  if (!ModelImportForm && ToolWindowFactories().ModelImportConverter) {
    ModelImportForm = ToolWindowFactories().ModelImportConverter(&Main, [](TObject* Sender) {
      if (ModelImportForm == Sender) ModelImportForm = nullptr;
    });
  }
  if (ModelImportForm) ModelImportForm->Show();
}

bool StartCadConverter() {
  const std::string folder = base::ProgramDirectory + "/CADToZQConverter";
  const std::string program = folder + "/cadtozqconverter";
  if (!FileExists(program)) return false;
  // The converter starts with its own folder as the working directory, not the program folder.
  return StartProgram && StartProgram(program, {}, folder);
}

bool StartFemWizard() {
  const std::string program = base::ProgramDirectory + "/ZQFEMWizard";
  if (!FileExists(program)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(40021), {program}), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  return StartProgram && StartProgram(program, {}, base::ProgramDirectory);
}

// ---------------------------------------------------------------- help

void OpenHelpTopic(const std::string& HelpFile, int Tag) {
  // The converted string is a temporary that lives until this call returns, so the host must not
  // be expected to find the pointer valid later. Tag 1001 is passed on unchanged.
  platform::HostApi().ksOpenHelpFile(Utf8ToAnsi(HelpFile).c_str(), 1, Tag == 0 ? 100 : Tag);
}

std::string ManualFolder() { return IncludeTrailingPathDelimiter(base::DataDirectory) + "manual"; }

std::string OpenManualChapter(int Tag, const std::string& Folder) {
  // A Tag outside the list gives an empty name, so -1 looks for ".pdf" in Folder and normally ends
  // in message 1128. The path is returned even when nothing was opened.
  const std::string name =
      Tag >= 0 && Tag < base::ManualNameList.Count() ? base::ManualNameList[Tag] : std::string();
  const std::string file = IncludeTrailingPathDelimiter(Folder) + name + ".pdf";
  if (!FileExists(file)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(1128), {"'" + file + "'", "'" + Folder + "'"}),
                             base::mtError, {base::mbOK}, 0, false);
  } else if (!OpenDocument || !OpenDocument(file)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(1129), {"'" + file + "'"}), base::mtError, {base::mbOK},
                             0, false);
  }
  return file;
}

// The box lives on the stack without an owner, which works because ShowModal returns only after it
// has closed.
void ShowAboutBox() {
  TFormAbout about(nullptr);
  about.SetMode(amInput);
  BesideModalWindow(&about);
  about.ShowModal();
}

}  // namespace zq::shell

namespace zq::shell {

// Needs miTools, miHelp and ToolBarTools to exist already. The import factory must also be set
// before this runs, because that item's visibility is decided here once.
void TMainForm::BuildToolAndHelpCommands() {
  auto item = [](ui::TMenuItem* Parent, const char* Name, const std::string& Caption, const char* Keys,
                 ui::TNotifyEvent Click = {}) { return ui::AddMenuItem(Parent, Name, Caption, Keys, std::move(Click)); };
  miCalculator = item(miTools, "miCalculator", "&Calculator", "", [this](TObject*) { OpenSymbolicCalculator(*this); });
  miElementFile = item(miTools, "miElementFile", "&Element names", "", [this](TObject*) { WriteElementNameFile(*this); });
  mi3dsAsc = item(miTools, "mi3dsAsc", "&Graphic converter (3DS, ASC)", "",
                  [this](TObject*) { OpenGraphicConverter(*this); });
  miImpotMSCAdams = item(miTools, "miImpotMSCAdams", "Import of an &Adams model", "",
                         [this](TObject*) { OpenModelImportConverter(*this); });
  // Shown when the import window is installed: nothing else opens it.
  miImpotMSCAdams->SetVisible(bool(ToolWindowFactories().ModelImportConverter));
  miRunCADToZQConverter = item(miTools, "miRunCADToZQConverter", "STEP/IGES converter", "",
                               [](TObject*) { StartCadConverter(); });
  // Checked only while the menu is built; a converter installed later leaves the item disabled
  // until the menu is built again.
  miRunCADToZQConverter->SetEnabled(FileExists(base::ProgramDirectory + "/CADToZQConverter/cadtozqconverter"));
  miFEMSSWizard = item(miTools, "miFEMSSWizard", "Flexible subsystem wizard", "", [](TObject*) { StartFemWizard(); });
  miFEMSSWizard->SetVisible(false);

  // Help: "Справка" first, the lessons, the manuals (hidden) and About.
  auto help = [this](TObject* Sender) {
    // One handler serves the main topic and all lessons; the Tag of the clicked item selects the
    // topic, with 0 becoming topic 100.
    if (auto* i = dynamic_cast<ui::TMenuItem*>(Sender)) OpenHelpTopic(HelpFile, int(i->Tag));
  };
  miHelpTopics = item(miHelp, "miHelpTopics", "Справка", "", help);
  miHelpTopics->Tag = 0;
  miHelpTopics->SetImageIndex(46);
  miLessons = item(miHelp, "miLessons", "&Lessons", "");
  for (const TLessonItem& l : LessonItems) {
    ui::TMenuItem* i = miLessons->AddItem(l.Caption, help);
    i->Tag = l.Tag;
    i->SetImageIndex(13);
  }
  miContextHelp = item(miHelp, "miContextHelp", "Context help", "", [](TObject*) {
    // A failed opening is silent here, while OpenManualChapter reports it.
    if (OpenDocument) OpenDocument(IncludeTrailingPathDelimiter(ManualFolder()) + "ZQ_Context_Help.pdf");
  });
  miContextHelp->SetVisible(false);
  miManual = item(miHelp, "miManual", "&Manual", "");
  // Entry 0 of the list gets no item. A list of 5 names gives items with tags 1 to 4, and each tag
  // is the index OpenManualChapter looks up.
  for (int tag = 1; tag < base::ManualNameList.Count(); ++tag) {
    ui::TMenuItem* i = miManual->AddItem(base::ManualNameList[tag], [](TObject* Sender) {
      if (auto* m = dynamic_cast<ui::TMenuItem*>(Sender)) OpenManualChapter(int(m->Tag), ManualFolder());
    });
    i->Tag = tag;
  }
  miManual->SetVisible(false);
  miAbout = item(miHelp, "miAbout", "&About...", "", [](TObject*) { ShowAboutBox(); });

  tbtnTextEditor = ToolBarTools->AddButton("tbtnTextEditor", "Editor", "Текстовый редактор");
  tbtnTextEditor->OnClick = [this](TObject*) { OpenTextEditor(*this); };
  tbtnCalculator = ToolBarTools->AddButton("tbtnCalculator", "Calc", "Калькулятор");
  tbtnCalculator->OnClick = [this](TObject*) { OpenSymbolicCalculator(*this); };
}

}  // namespace zq::shell
