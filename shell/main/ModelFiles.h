#pragma once
// The open models of the input program and their files: the active model,
// opening a model file or model folder, saving, saving under a new name, the
// save question and closing. Qt-free: the main window derives from it and
// adds its menus; tests drive it with scripted dialogs.
//
// The open models and their editor windows are the two parallel lists of the
// model object (model::OpenObjectList, model::WizardFormList). An editor
// window is a TObject that also implements IModelEditor.

#include <memory>
#include <string>
#include <vector>

#include "model/elements/ParameterLists.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Object.h"

namespace zq::shell {

// What the shell asks of a model editor window.
class IModelEditor {
 public:
  virtual ~IModelEditor() = default;
  virtual void SetWizardProject(model::TZQCustomObject* Model) = 0;
  virtual void ActivateWizard(bool Active) = 0;
  // The model changed (true) or was saved (false).
  virtual void ObjectDataModified(bool Value) = 0;
  // False while a nested editor is open over this one.
  virtual bool EditorEnabled() const = 0;
  virtual void BringEditorToFront() {}
  // The model's identifier values changed: the identifier window and the
  // view follow.
  virtual void IdentifiersChanged() {}
  // The model a subsystem editor writes back into; null for a main model.
  virtual model::TZQCustomObject* EditorAncestorObject() const { return nullptr; }
};

// Writes a model as one model file. False, after error 209 naming the file,
// when the folder or the file cannot be written; the file is then left as it
// was.
bool WriteModelFile(model::TZQMBSObject& Model, const std::string& FileName);

// Splits a model file into the model's folder and name:
// "<folder>/<name>/input.zqd" is the model folder <name>; any other file is
// named after itself in its folder.
void SplitModelFile(const std::string& File, std::string& Folder, std::string& Name);

// Reads the model file Path for the editor (named by SplitModelFile). Null,
// after the reader's message, when it cannot be read: nothing is opened then.
model::TZQMBSObject* ReadModelForEditor(const std::string& Path);

// The file a model is saved to in place: the file it was read from or last
// saved as, else "<folder>/<name>.zqd".
std::string ModelFileOf(const model::TZQCustomObject& Model);

// The file that marks a model folder.
extern const char* const ModelFolderFileName;
// The folders models were recently opened from, newest first (at most
// base::MaxRecentItems): the history of the open-model dialog.
extern TStringList ModelFolderPaths;

// The block editor that dropped ".be" files go to.
std::string BlockEditorPath();

class TMainModels {
 public:
  TMainModels();
  virtual ~TMainModels();
  TMainModels(const TMainModels&) = delete;
  TMainModels& operator=(const TMainModels&) = delete;

  // Opens the model of a subsystem in an editor window of its own (the
  // window side does it; nothing here).
  virtual void ShowSubsystem(model::TZQMBSObject* /*Subsystem*/) {}

  // ---- active model
  model::TZQCustomObject* ActiveProject() const { return fActiveProject; }
  model::TZQMBSObject* ActiveMBSProject() const;
  void SetActiveProject(model::TZQCustomObject* Value);
  static IModelEditor* EditorOf(model::TZQCustomObject* Model);

  // Removes a model and its editor from the open lists, freeing them as
  // asked; another model with an enabled editor becomes active, or none.
  void CloseProject(model::TZQCustomObject* Project, bool DestroyWizard, bool DestroyObject);

  // ---- files
  // Opens Dir (a model file, or with DataFile the file DataFile in the
  // folder Dir; FromString: Dir is the model text). The new model takes the
  // place of the active model in its editor (without one it joins the open
  // models); every other open model stays. A model text asks the save
  // question about the active model first (Cancel opens nothing); a file's
  // callers ask it themselves. False when nothing was opened.
  bool SimpleOpen(std::string Dir, const std::string& DataFile, bool FromString);
  // Asks for a model file and opens it.
  bool OpenZQDClick();
  // Opens the model folder FileName (a path with an extension: the folder
  // that holds it).
  bool OpenZQDModelFile(const std::string& FileName);
  // The open model whose file, or whose folder, is Path (case ignored).
  model::TZQCustomObject* FindOpenModel(const std::string& Path) const;
  // A new multibody model (with a ground body when the options ask for
  // one), named text 730 with the smallest number no open model's name
  // has, in a new editor window (CreateEditor); it becomes active.
  model::TZQMBSObject* NewSimple();
  // Opens a recent model (a model file, or a model folder holding its
  // input file) after the save question; the entry leaves the list.
  bool MRUManagerClick(std::string RecentName);
  // Opens a CAD text file as a new, modified model named "ZQObject" (after
  // the save question: Cancel opens nothing).
  bool OpenCadFile(const std::string& FileName);
  // Asks for a CAD text file and opens it.
  bool miOpenZUVClick();
  // The first activation: opens Load_Object_Name once.
  void FormActivate();
  // Paths dropped on the window, in drop order: model files, model folders
  // and CAD texts open (when opening is allowed; a modified model is saved
  // first after the question, Cancel stops the drop), block-editor files go
  // to the block editor, paths that do not exist are skipped, a project of
  // the drilling wizard does nothing, and any other file gives message
  // 1762.
  void DropFiles(const std::vector<std::string>& Paths);
  // Saves the active model in place; true when it is saved (or needs no
  // saving).
  bool Save();
  // Saves the active model under a name the user chooses.
  bool SaveAs();
  // Saves the active model in place without any question (after a
  // successful write the undo steps go unless the options keep them); true
  // when the write succeeded. A failed write changes nothing, the undo
  // steps included. The preview picture of the
  // model is not made here.
  bool SimpleSave();
  // Asks whether to save a modified active model: false for Cancel and
  // when the answer was Yes but the save failed.
  bool SaveWithRequest();
  // The question of the main window's closing: asks for every modified
  // model; false keeps the window (and every model) open.
  bool CanCloseAllModels();
  // Closes every model (after CloseQuery granted it).
  void CloseAllModels();
  // The question of an editor window's closing (CloseKey -1: ask): false
  // keeps the window open.
  bool EditorCloseQuery(model::TZQCustomObject* Model, int CloseKey);

  // The editor of a main model tells that its model changed (true) or was
  // saved (false): the window side enables its save command accordingly.
  virtual void MainModelDataModified(bool) {}

  // The folder the file dialogs start in.
  std::string PathName;
  // A model path to open on the first activation (the last model, when the
  // options ask for it).
  std::string Load_Object_Name;
  // Full paths of the recent models, newest first.
  std::vector<std::string> RecentModels;
  bool QuitProcess = false;
  // The component being dragged from a library into a 3D view: its model
  // object (taken by the paste), its drag element and its hint.
  std::unique_ptr<model::TZQCustomObject> ZQDragObject;
  std::unique_ptr<model::TDragElement> DragElement;
  std::string ComponentHint;

 protected:
  // The window side: enabling of items after the active model changed.
  virtual void ActiveProjectChanged() {}
  // Called with the model whose save state changed.
  virtual void SaveStateChanged(model::TZQCustomObject*) {}
  // The window side: a new editor window for a new model (null: none).
  virtual TObject* CreateEditor(model::TZQMBSObject*) { return nullptr; }
  // The new editor has its model: the window side shows it.
  virtual void EditorOpened(TObject*) {}
  // An editor window is about to be freed.
  virtual void EditorFreed(TObject*) {}
  // The recent-model list changed.
  virtual void RecentModelsChanged() {}
  // Whether the open command is enabled.
  virtual bool OpenEnabled() const { return true; }

 private:
  bool SaveModel(model::TZQMBSObject& Model);
  bool SaveModelAs(model::TZQMBSObject& Model);
  // Message 195 for a modified model: mrYes, mrNo or mrCancel.
  int AskToSave(model::TZQCustomObject& Model);
  void RemoveRecent(const std::string& Path);
  void AddRecentFirst(const std::string& Path);
  // Appends a path the list does not hold yet.
  void AddRecentLast(const std::string& Path);

  model::TZQCustomObject* fActiveProject = nullptr;
};

}  // namespace zq::shell
