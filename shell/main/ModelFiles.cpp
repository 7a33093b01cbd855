/*
 * Carries the life of a model from file to editor and back: reading, replacing, saving and
 * closing, with the recent list kept along the way. File, folder, recent and drop requests run
 * through SimpleOpen, which reads a complete model before it touches the one in use; a CAD text is
 * first converted to model text and takes the same path. Saving ends in WriteModelFile, and the
 * model's name, path and modified flag change only after it succeeds. A model and its editor are
 * tied by nothing but an equal index in the two open lists, so the lists must change together, and
 * fActiveProject must be cleared before the model it points to is freed.
 */
#include "shell/main/ModelFiles.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "base/ErrorMessages.h"
#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "cad/object/CadObject.h"
#include "cad/host/HostCommands.h"
#include "model/elements/InputOptions.h"
#include "model/elements/UndoRecords.h"
#include "model/object/ZQMBSObject.h"
#include "shell/main/EquationsProject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "base/ReadUtil.h"
#include "platform/rtl/Strings.h"
#include "platform/Application.h"
#include "base/Startup.h"

namespace zq::shell {

using model::OpenObjectList;
using model::TZQCustomObject;
using model::TZQMBSObject;
using model::WizardFormList;

namespace {

// The hourglass for its lifetime.
struct THourglass {
  THourglass() { platform::SetScreenCursor(platform::crHourGlass); }
  // Sets the default cursor, not the one shown before, so where two of these nest the inner one
  // already ends the hourglass.
  ~THourglass() { platform::SetScreenCursor(platform::crDefault); }
};

// Both constants must stay in lower case: SplitModelFile and DropFiles compare them with names
// that went through Lower, so a capital here would never match.
const char* const ModelFileExt = ".zqd";
const char* const ModelFolderFile = "input.zqd";

std::string Lower(const std::string& S) { return AnsiLowerCase(S); }

}  // namespace

// The header's extern declaration gives this constant external linkage; a const at namespace scope
// would otherwise be visible in this source file alone.
const char* const ModelFolderFileName = ModelFolderFile;


// Built anew at each call, so it follows the current value of base::LibraryDirectory.
std::string BlockEditorPath() { return base::LibraryDirectory + "/bin/blockeditor"; }
TStringList ModelFolderPaths;

// With "/m/arm/input.zqd" the folder is "/m" and the name "arm"; with "/m/arm.zqd" they are again
// "/m" and "arm". An input file whose directory has no name of its own, such as one directly in
// the root, takes the second branch and is named "input".
void SplitModelFile(const std::string& File, std::string& Folder, std::string& Name) {
  const std::string dir = ExtractFileDir(File);
  if (Lower(ExtractFileName(File)) == ModelFolderFile && !ExtractFileName(dir).empty()) {
    Folder = ExtractFileDir(dir);
    Name = ExtractFileName(dir);
  } else {
    Folder = dir;
    Name = ChangeFileExt(ExtractFileName(File), "");
  }
}

namespace {

// Text N with Name in place of its "%s".
std::string WithName(int N, const std::string& Name) {
  const std::string text = base::LocalisedStrings(N);
  try {
    return Format(text, {Name});
  } catch (const EConvertError&) {
    // A translated text whose placeholder does not fit the argument makes Format throw; the name
    // is then appended, so the message still tells which model or file is meant.
    return text + " " + Name;
  }
}

}  // namespace

// Leaves the model's name, path and modified flag alone; the callers set them once this returns
// true. A folder that cannot be created skips both ways of writing and ends in the one error
// message at the bottom.
bool WriteModelFile(TZQMBSObject& Model, const std::string& FileName) {
  const std::string folder = ExtractFileDir(FileName);
  // A bare file name has no folder part, so there is nothing to create.
  bool ok = folder.empty() || ForceDirectories(folder);
  // A model of the CAD host keeps its CAD form: parts, assembly, the
  // integration record with the initial state, and the window records.
  if (auto* cadModel = dynamic_cast<cad::TZQCADObject*>(&Model); ok && cadModel) {
    ok = cadModel->SaveAsCad(FileName);
    if (!ok) base::ShowErrorByCode(209, FileName, 1);
    return ok;
  }
  if (ok) {
    TStringList lines;
    Model.Save(lines);
    try {
      base::WriteModelTextFile(FileName, lines);
    } catch (const EFatalError&) {
      // Must stand before the catch-all, which would otherwise turn a fatal error into an ordinary
      // failed save.
      throw;
    } catch (...) {
      ok = false;
    }
  }
  if (!ok) base::ShowErrorByCode(209, FileName, 1);
  return ok;
}

// The stored data path wins over folder and name. Without one, path "/m" and name "arm" give
// "/m/arm.zqd". The result is not checked for existence.
std::string ModelFileOf(const TZQCustomObject& Model) {
  if (!Model.DataPath().empty()) return Model.DataPath();
  return Model.Path() + PathDelim + Model.Name() + ModelFileExt;
}

// The caller owns the returned model. On a failed read the unique_ptr frees the partly filled one.
TZQMBSObject* ReadModelForEditor(const std::string& Path) {
  auto model = std::make_unique<TZQMBSObject>();
  if (!cad::ReadModelFileReported(*model, Path)) return nullptr;
  std::string folder, name;
  SplitModelFile(Path, folder, name);
  model->SetPath(folder);
  model->SetName(name);
  model->SetDataPath(Path);
  model->Refresh(true);
  // Comes last, so that neither the naming nor the refresh can leave a freshly read model marked
  // as modified.
  model->SetModified(false);
  return model.release();
}

TMainModels::TMainModels() = default;

// Does not free the open models or their editors: they hang in the global lists, and
// CloseAllModels is what empties those.
TMainModels::~TMainModels() = default;

// Null without an active model, and also when the active one is not a TZQMBSObject.
TZQMBSObject* TMainModels::ActiveMBSProject() const { return dynamic_cast<TZQMBSObject*>(fActiveProject); }

// Finds the editor by the model's index. Null for a model that is not open, for one beyond the end
// of the editor list, and for a window that does not implement IModelEditor. Once a model has left
// the open list its editor can no longer be found this way, so callers look it up first.
IModelEditor* TMainModels::EditorOf(TZQCustomObject* Model) {
  if (!Model) return nullptr;
  const int i = OpenObjectList.IndexOf(Model);
  if (i < 0 || i >= WizardFormList.Count()) return nullptr;
  return dynamic_cast<IModelEditor*>(WizardFormList.Get(i));
}

void TMainModels::SetActiveProject(TZQCustomObject* Value) {
  // Null passes even when nothing is active: the closing code relies on that to clear the folder
  // and name in base and to send ActiveProjectChanged.
  if (Value && Value == fActiveProject) return;
  if (fActiveProject && fActiveProject != Value)
    if (IModelEditor* old = EditorOf(fActiveProject)) old->ActivateWizard(false);
  fActiveProject = Value;
  if (IModelEditor* editor = EditorOf(Value)) {
    editor->ActivateWizard(true);
    editor->BringEditorToFront();
  }
  base::ActiveModelFolder.clear();
  base::ActiveModelName.clear();
  if (Value) {
    base::ActiveModelFolder = Value->Path();
    // A model with an OwnerName is published under that name instead of its own.
    base::ActiveModelName = Value->OwnerName.empty() ? Value->Name() : Value->OwnerName;
  }
  ActiveProjectChanged();
}

void TMainModels::CloseProject(TZQCustomObject* Project, bool DestroyWizard, bool DestroyObject) {
  if (!Project) return;
  // Index, editor and recent entry are taken before anything is removed, since EditorOf and
  // ModelFileOf need the model alive and still listed.
  const int index = OpenObjectList.IndexOf(Project);
  IModelEditor* editor = EditorOf(Project);
  // A subsystem editor has an ancestor object and its model is no file of its own, so it stays out
  // of the recent list, as does a model that was never saved.
  if ((!editor || !editor->EditorAncestorObject()) && !Project->NewCreated && !Project->DataPath().empty())
    AddRecentFirst(ModelFileOf(*Project));
  // Kept as a TObject because the window is freed through that base and is wanted even if it does
  // not implement IModelEditor.
  TObject* editorObject = index >= 0 && index < WizardFormList.Count() ? WizardFormList.Get(index) : nullptr;
  if (index >= 0) OpenObjectList.Delete(index);
  if (index >= 0 && index < WizardFormList.Count()) WizardFormList.Delete(index);
  const bool wasActive = Project == fActiveProject;
  // Cleared before the frees, so that a later SetActiveProject does not try to deactivate the
  // editor of a deleted model.
  if (wasActive) fActiveProject = nullptr;
  // The editor lets go of a model that is freed; its pages (element copies
  // kept for undo, the identifier windows of subsystems) still refer to the
  // model's lists, so an editor that goes too is freed first.
  if (DestroyObject && editor) editor->SetWizardProject(nullptr);
  if (DestroyWizard && editorObject) {
    EditorFreed(editorObject);
    delete editorObject;
  }
  if (DestroyObject) delete Project;
  // While all models are being closed no neighbour is activated in between, as it would be closed
  // next anyway.
  if (OpenObjectList.Count() == 0 || QuitProcess) {
    SetActiveProject(nullptr);
    return;
  }
  // Closing a model that was not the active one normally ends here, with the active model
  // unchanged and its editor brought forward.
  if (fActiveProject) {
    IModelEditor* e = EditorOf(fActiveProject);
    if (e && e->EditorEnabled()) {
      e->BringEditorToFront();
      return;
    }
  }
  // The first model whose editor is enabled, else none: a model just closed
  // never stays active.
  for (int i = 0; i < OpenObjectList.Count(); ++i) {
    auto* m = static_cast<TZQCustomObject*>(OpenObjectList.Get(i));
    IModelEditor* e = EditorOf(m);
    if (e && e->EditorEnabled()) {
      SetActiveProject(m);
      return;
    }
  }
  fActiveProject = nullptr;
  SetActiveProject(nullptr);
}

bool TMainModels::SimpleOpen(std::string Dir, const std::string& DataFile, bool FromString) {
  // Applies to a plain folder path, not to a model file. A folder whose model is already open is
  // refused with message 2142. Otherwise its parent enters the folder history: opening "/m/arm"
  // records "/m".
  if (!FromString && DirectoryExists(Dir) && ExtractFileExt(Dir) != ".zuv" && ExtractFileExt(Dir) != ModelFileExt) {
    if (FindOpenModel(Dir)) {
      base::ShowProgramMessage(base::LocalisedStrings(2142), base::mtInformation, {base::mbOK}, 0, false);
      return false;
    }
    const std::string folder = ExtractFileDir(ExcludeTrailingPathDelimiter(Dir));
    if (!folder.empty() && DirectoryExists(folder)) base::AddRecentItem(ModelFolderPaths, folder);
  }
  // An empty Dir stands for a new blank model. This case asks the save question here, unlike a
  // file, whose callers have asked already.
  if (Dir.empty() && !FromString) {
    if (fActiveProject && !SaveWithRequest()) return false;
  } else if (!FromString) {
    // Folder "/m/arm" with DataFile "input.zqd" becomes "/m/arm/input.zqd"; a path "/m/arm"
    // without DataFile becomes "/m/arm.zqd" in the next step.
    if (!DataFile.empty()) Dir += PathDelim + DataFile;
    if (ExtractFileExt(Dir).empty()) Dir += ModelFileExt;
    if (!FileExists(Dir)) {
      RemoveRecent(ChangeFileExt(Dir, ""));
      return false;
    }
  }
  // Noted while the active model still exists, since it is freed further down.
  if (fActiveProject && !fActiveProject->NewCreated && !fActiveProject->DataPath().empty())
    AddRecentLast(ModelFileOf(*fActiveProject));

  std::unique_ptr<TZQMBSObject> model;
  if (FromString) {
    model = std::make_unique<TZQMBSObject>();
    // A text that does not read opens nothing.
    if (!model->ReadFromString(Dir)) return false;
    // The text takes the place of the active model: a modified one is
    // saved first after the question, and Cancel keeps it.
    if (fActiveProject && !SaveWithRequest()) return false;
    // Marks the model as having no file yet, so that SaveModel asks for a name instead of writing
    // in place.
    model->NewCreated = true;
    model->Refresh(true);
  } else if (!Dir.empty()) {
    // The reader reports what it could not read; a partial model is never
    // opened, so it cannot be saved over the file.
    model.reset(ReadModelForEditor(Dir));
    if (!model) return false;
  } else {
    model = std::make_unique<TZQMBSObject>();
    model->NewCreated = true;
  }
  model->SetModified(false);
  // The opened model takes the place of the active one, the model the
  // save question was about, in that model's editor. Any other open model
  // stays as it is, so nothing is given up unasked; without an active model
  // the opened one joins the open models.
  IModelEditor* editor = EditorOf(fActiveProject);
  // From here on the open list holds the model. All steps that can refuse the opening lie above,
  // so the old model is given up only when its successor is ready.
  TZQCustomObject* opened = model.release();
  TZQCustomObject* replaced = nullptr;
  if (const int index = fActiveProject ? OpenObjectList.IndexOf(fActiveProject) : -1; index >= 0) {
    replaced = fActiveProject;
    // The new model takes the same index, which hands it the old model's editor without touching
    // WizardFormList.
    OpenObjectList.Put(index, opened);
    fActiveProject = nullptr;
  } else {
    OpenObjectList.Add(opened);
  }
  // The order matters: the editor drops the old model before it is deleted, and receives the new
  // one only after that has become active.
  if (editor) editor->SetWizardProject(nullptr);
  delete replaced;
  SetActiveProject(opened);
  if (editor) editor->SetWizardProject(opened);
  return true;
}

bool TMainModels::OpenZQDClick() {
  if (fActiveProject && !SaveWithRequest()) return false;
  std::string dir = PathName, file;
  if (!base::SelectFileToOpen(dir, file, "*.zqd", {}, true, 0)) return false;
  // Stored only after a confirmed choice; a cancelled dialog leaves the start folder as it was.
  PathName = dir;
  const std::string chosen = Lower(Trim(dir + PathDelim + file));
  // Choosing the file of the active model again opens nothing, so the model in the editor is not
  // reloaded.
  if (fActiveProject && !fActiveProject->NewCreated && chosen == Lower(Trim(ModelFileOf(*fActiveProject))))
    return false;
  return SimpleOpen(dir + PathDelim + file, "", false);
}

TZQCustomObject* TMainModels::FindOpenModel(const std::string& Path) const {
  for (int i = 0; i < OpenObjectList.Count(); ++i) {
    auto* m = static_cast<TZQCustomObject*>(OpenObjectList.Get(i));
    const std::string full = ModelFileOf(*m);
    // A model read from "/m/arm/input.zqd" is found by that path as well as by "/m/arm" and
    // "/m/arm/". The first match in list order is returned.
    if (Lower(full) == Lower(Path) || Lower(ExtractFileDir(full)) == Lower(ExcludeTrailingPathDelimiter(Path)))
      return m;
  }
  return nullptr;
}

bool TMainModels::OpenZQDModelFile(const std::string& FileName) {
  const std::string dir = ExtractFileExt(FileName).empty() ? FileName : ExtractFileDir(FileName);
  return SimpleOpen(dir, ModelFolderFile, false);
}

TZQMBSObject* TMainModels::NewSimple() {
  auto* m = new TZQMBSObject();
  m->NewCreated = true;
  if (!model::InputOptions || model::InputOptions->AutoCreateGround) m->AddGround("Ground");
  const std::string stem = base::LocalisedStrings(730);
  // Counts up from 0 until a name is free. If the stem with 0 and with 2 are taken, the new model
  // gets 1. The model joins the list only afterwards, so it is never compared with itself.
  for (int n = 0;; ++n) {
    const std::string name = stem + std::to_string(n);
    bool taken = false;
    for (int i = 0; i < OpenObjectList.Count() && !taken; ++i)
      taken = Lower(static_cast<TZQCustomObject*>(OpenObjectList.Get(i))->Name()) == Lower(name);
    if (taken) continue;
    m->SetName(name);
    break;
  }
  // The ground body and the name belong to the starting state, so an untouched new model raises no
  // save question.
  m->SetModified(false);
  OpenObjectList.Add(m);
  TObject* editor = CreateEditor(m);
  // The two lists stay parallel: an editor for every model or none at all.
  if (editor && WizardFormList.Count() == OpenObjectList.Count() - 1) WizardFormList.Add(editor);
  if (IModelEditor* e = EditorOf(m)) e->SetWizardProject(m);
  SetActiveProject(m);
  if (editor) EditorOpened(editor);
  return m;
}

// The name is taken by value, because SimpleOpen and RemoveRecent both change RecentModels and a
// reference to one of its entries would not survive that.
bool TMainModels::MRUManagerClick(std::string RecentName) {
  if (fActiveProject && !SaveWithRequest()) return false;
  // An extension alone does not make a file: a folder "/m/arm.v2" that holds input.zqd opens as a
  // model folder, while "/m/arm.zqd" is split into "/m" and "arm.zqd".
  const bool opened =
      !ExtractFileExt(RecentName).empty() && !FileExists(RecentName + PathDelim + ModelFolderFile)
          ? SimpleOpen(ExcludeTrailingPathDelimiter(ExtractFileDir(RecentName)), ExtractFileName(RecentName), false)
          : SimpleOpen(RecentName, ModelFolderFile, false);
  RemoveRecent(RecentName);
  return opened;
}

bool TMainModels::OpenCadFile(const std::string& FileName) {
  // The save question comes from the opening of the model text.
  std::string text;
  {
    // The block ends the hourglass and frees the CAD object before SimpleOpen may show the save
    // question. Only the text leaves it, and SimpleOpen builds an ordinary TZQMBSObject from that.
    THourglass hourglass;
    cad::TZQCADObject cadModel;
    if (!cadModel.ReadZQCadFile(FileName, false, false)) return false;
    cadModel.SetName("ZQObject");
    text = cadModel.SaveToString();
  }
  if (!SimpleOpen(text, "", true)) return false;
  if (fActiveProject) {
    // SimpleOpen leaves the model unmodified, but its content exists in no model file yet; the
    // flag makes closing ask about it.
    fActiveProject->SetModified(true);
    fActiveProject->SetName("ZQObject");
  }
  return true;
}

bool TMainModels::miOpenZUVClick() {
  std::string dir = PathName, file;
  if (!base::SelectFileToOpen(dir, file, "*.zuv", {}, true, 0)) return false;
  PathName = dir;
  return OpenCadFile(dir + PathDelim + file);
}

void TMainModels::FormActivate() {
  // Taking the path and emptying the field in one step makes every later activation return at
  // once, unless a new path is set.
  const std::string path = std::exchange(Load_Object_Name, std::string());
  if (path.empty()) return;
  if (Lower(ExtractFileExt(path)) == ".zuv") {
    if (FileExists(path)) OpenCadFile(path);
    return;
  }
  if (!ExtractFileExt(path).empty())
    SimpleOpen(ExcludeTrailingPathDelimiter(ExtractFileDir(path)), ExtractFileName(path), false);
  else
    SimpleOpen(path, ModelFolderFile, false);
}

void TMainModels::DropFiles(const std::vector<std::string>& Paths) {
  for (const std::string& path : Paths) {
    if (!FileExists(path) && !DirectoryExists(path)) continue;
    const std::string name = Lower(ExtractFileName(path));
    const std::string ext = Lower(ExtractFileExt(path));
    // A model that is opened takes the place of the active one: a modified
    // one is saved first after the question, and Cancel stops the drop.
    auto mayReplace = [this] { return !fActiveProject || SaveWithRequest(); };
    // A directory whose own name ends in ".zqd" is kept out here and is tried as a model folder by
    // the next test.
    if (name == ModelFolderFile || (ext == ModelFileExt && !DirectoryExists(path))) {
      if (!OpenEnabled()) continue;
      if (!mayReplace()) return;
      SimpleOpen(path, "", false);
    } else if (FileExists(path + PathDelim + ModelFolderFile)) {
      if (!OpenEnabled()) continue;
      if (!mayReplace()) return;
      SimpleOpen(path, ModelFolderFile, false);
    } else if (ext == ".be") {
      // StartProgram may be unset, and the block editor may not be installed; the file is then
      // passed over without a message.
      if (FileExists(BlockEditorPath()) && StartProgram) StartProgram(BlockEditorPath(), {path}, ExtractFileDir(path));
    } else if (ext == ".zuv" && OpenEnabled()) {
      // OpenCadFile asks the save question itself.
      if (!OpenCadFile(path) && fActiveProject && fActiveProject->Modified()) return;
    } else if (ext == ".dsaproj") {
      // A project of the drilling wizard: nothing further here.
    } else {
      base::ShowProgramMessage(WithName(1762, path), base::mtError, {base::mbOK}, 0, false);
    }
  }
}

bool TMainModels::SaveModel(TZQMBSObject& Model) {
  if (!Model.Modified()) return true;
  const std::string file = ModelFileOf(Model);
  // Without a file of its own, or with that file gone from disk, the model goes through the dialog
  // of SaveModelAs. The hourglass starts only after this, so it does not cover the dialog.
  if (Model.NewCreated || !FileExists(file)) return SaveModelAs(Model);
  THourglass hourglass;
  if (!WriteModelFile(Model, file)) return false;
  Model.SetModified(false);
  if (IModelEditor* e = EditorOf(&Model)) e->ObjectDataModified(false);
  SaveStateChanged(&Model);
  return true;
}

bool TMainModels::SaveModelAs(TZQMBSObject& Model) {
  // Taken before the model is renamed, because ModelFileOf gives the new file afterwards. Saving
  // "/m/arm.zqd" as "/n/leg.zqd" puts the first into the recent list; saving over the same file
  // adds nothing.
  const std::string oldFull = Model.NewCreated || Model.DataPath().empty() ? std::string() : ModelFileOf(Model);
  std::string dir = PathName, file = Model.Name() + ModelFileExt;
  if (!base::SelectFileToSave(dir, file, "*.zqd", 0)) return false;
  PathName = dir;
  const std::string target = dir + PathDelim + file;
  THourglass hourglass;
  // A failed write changes nothing: the model keeps its name, its file and
  // its modified state.
  if (!WriteModelFile(Model, target)) return false;
  std::string folder, name;
  SplitModelFile(target, folder, name);
  Model.SetPath(folder);
  Model.SetName(name);
  Model.SetDataPath(target);
  Model.SetModified(false);
  Model.NewCreated = false;
  if (IModelEditor* e = EditorOf(&Model)) e->ObjectDataModified(false);
  SaveStateChanged(&Model);
  if (!oldFull.empty() && Lower(oldFull) != Lower(target)) AddRecentLast(oldFull);
  return true;
}

bool TMainModels::Save() {
  TZQMBSObject* m = ActiveMBSProject();
  // Having no multibody model to save counts as success here, while SaveAs and SimpleSave report
  // false for it.
  return !m || SaveModel(*m);
}

bool TMainModels::SaveAs() {
  TZQMBSObject* m = ActiveMBSProject();
  return m && SaveModelAs(*m);
}

bool TMainModels::SimpleSave() {
  TZQMBSObject* m = ActiveMBSProject();
  if (!m) return false;
  {
    THourglass hourglass;
    // Writes even an unmodified or newly created model, without a dialog; a model with no data
    // path goes to its folder and name.
    if (!WriteModelFile(*m, ModelFileOf(*m))) return false;
  }
  // The undo steps go only with a save that succeeded.
  if (!model::InputOptions || !model::InputOptions->UNDOAfterSave) {
    if (m->UndoList) m->UndoList->Clear();
    m->SetUnDoPtr(nullptr);
  }
  m->NewCreated = false;
  m->SetModified(false);
  if (IModelEditor* e = EditorOf(m)) e->ObjectDataModified(false);
  SaveStateChanged(m);
  return true;
}

int TMainModels::AskToSave(TZQCustomObject& Model) {
  return base::ShowProgramMessage(WithName(195, Model.Name()), base::mtWarning, {base::mbYes, base::mbNo, base::mbCancel},
                                  0, false);
}

bool TMainModels::SaveWithRequest() {
  TZQMBSObject* m = ActiveMBSProject();
  if (!m || !m->Modified()) return true;
  const int answer = AskToSave(*m);
  // Yes counts only if the model is really unmodified afterwards. No returns true and leaves the
  // modified flag set.
  if (answer == platform::mrYes) return SaveModel(*m) && !m->Modified();
  return answer == platform::mrNo;
}

bool TMainModels::CanCloseAllModels() {
  bool canClose = true;
  for (int i = 0; i < OpenObjectList.Count(); ++i) {
    auto* m = static_cast<TZQCustomObject*>(OpenObjectList.Get(i));
    if (!m->Modified()) continue;
    // Brings the model forward before the question, so the user sees which one is meant.
    SetActiveProject(m);
    const int answer = AskToSave(*m);
    if (answer == platform::mrYes) {
      auto* mbs = dynamic_cast<TZQMBSObject*>(m);
      // A model whose save failed keeps the window open.
      if (!mbs || !SaveModel(*mbs) || m->Modified()) canClose = false;
    } else if (answer != platform::mrNo) {
      // A Cancel settles the result but does not end the loop; the remaining modified models are
      // still asked about.
      canClose = false;
    }
  }
  return canClose;
}

void TMainModels::CloseAllModels() {
  // Makes CloseProject leave before it picks a successor. Each pass removes the first entry, which
  // is what ends the loop.
  QuitProcess = true;
  while (OpenObjectList.Count() > 0)
    CloseProject(static_cast<TZQCustomObject*>(OpenObjectList.Get(0)), true, true);
  QuitProcess = false;
  SetActiveProject(nullptr);
}

bool TMainModels::EditorCloseQuery(TZQCustomObject* Model, int CloseKey) {
  // Any CloseKey other than -1 closes without a question, even for a modified model.
  if (!Model || CloseKey != -1 || !Model->Modified()) return true;
  const int answer = AskToSave(*Model);
  if (answer == platform::mrYes) {
    auto* mbs = dynamic_cast<TZQMBSObject*>(Model);
    return mbs && SaveModel(*mbs) && !Model->Modified();
  }
  return answer == platform::mrNo;
}

// Compares without regard to case and announces a change even when no entry matched. Path must not
// refer to an entry of RecentModels, since the erasing moves the entries.
void TMainModels::RemoveRecent(const std::string& Path) {
  RecentModels.erase(std::remove_if(RecentModels.begin(), RecentModels.end(),
                                    [&](const std::string& r) { return Lower(r) == Lower(Path); }),
                     RecentModels.end());
  RecentModelsChanged();
}

void TMainModels::AddRecentLast(const std::string& Path) {
  if (std::find(RecentModels.begin(), RecentModels.end(), Path) != RecentModels.end()) return;
  RecentModels.push_back(Path);
  // An appended path counts as the oldest, so when the list is already full it is the one cut off
  // again.
  if (RecentModels.size() > size_t(base::MaxRecentItems)) RecentModels.resize(size_t(base::MaxRecentItems));
  RecentModelsChanged();
}

void TMainModels::AddRecentFirst(const std::string& Path) {
  // Removing first moves a known path to the front instead of listing it twice, also when it
  // differs only in case.
  RemoveRecent(Path);
  RecentModels.insert(RecentModels.begin(), Path);
  // The oldest entries go beyond the list's length.
  if (RecentModels.size() > size_t(base::MaxRecentItems)) RecentModels.resize(size_t(base::MaxRecentItems));
  RecentModelsChanged();
}

}  // namespace zq::shell
