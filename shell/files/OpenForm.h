#pragma once
// The open-model dialog: scans a root folder and every folder below it for
// a model's main file, shows the folders that hold a model or lead to one as
// a tree, previews the selected model (its picture "object.bmp" or a text
// file the owner names) and keeps a history of scanned roots. It stores
// nothing itself: the owner reads the chosen folder (ceProjectPath), the
// modal result and PathToRegistry after it closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/FileDialogs.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::shell {

// Images of the folder tree.
enum : int { oiOpenFolder = 0, oiModel = 1, oiClosedFolder = 2, oiProtectedModel = 3 };

// Removes from a tree-mode search result every folder that neither holds a
// found file nor leads to one. True when List found something. Files found
// and the root's own entry mark their list and are removed.
bool PruneFoundFiles(base::TFoundFiles& List);
// Orders one list of a pruned result: the entries after Skip (1 for the top
// list and its root entry, else 0), folders leading further first, then the
// leaf folders (whose empty lists are freed), each group by path ignoring
// case.
void OrderFoundFiles(base::TFoundFiles& List, int Skip);

class TOpenForm : public ui::TForm {
  ZQ_CLASS(TOpenForm, ui::TForm)
 public:
  explicit TOpenForm(ui::TComponent* Owner);
  ~TOpenForm() override;

  // ---- written by the owner
  void SetDirPaths(const std::vector<std::string>& Paths);
  const std::string& PreviewFile() const { return fPreviewFile; }
  void SetPreviewFile(const std::string& Value);
  bool ShowProtectedModels() const { return fShowProtectedModels; }
  void SetShowProtectedModels(bool Value);
  const std::string& CurrentDir() const { return FCurrentDir; }
  // Sets the root and scans it; while the dialog is hidden it only marks a
  // pending scan.
  void SetCurrentDir(const std::string& Value);
  bool NeedRefresh() const { return fNeedRefresh; }
  // A scan is running (a second one is not started meanwhile).
  bool Scanning() const { return fScanning; }

  // Rebuilds the tree from FileList (which it then frees).
  void SetObjectsTree();
  // Scans the root again.
  void Refresh();

  // The folder of a node, ending in the path delimiter.
  std::string NodePath(ui::TTreeNode* Node) const;
  bool IsModelNode(ui::TTreeNode* Node) const;

  // ---- events
  void FormShow();
  void FormActivate();
  void FormClose(ui::TCloseAction& Action);
  void tvObjectsChange();
  void tvObjectsDblClick();
  void tvObjectsExpanded(ui::TTreeNode* Node);
  // A folder chosen in the browse dialog of DirectoryEdit.
  void DirectoryEditAfterDialog(const std::string& Folder);
  // Enter in DirectoryEdit.
  void DirectoryEditEnter();
  void cbDirPathsChange();
  void btnMoveToWorkDirClick();
  void btnSaveToRegistryClick();
  void ceProjectPathButtonClick();
  void DirectoryEditButtonClick();
  void TimerRefreshTimer();
  void FormKeyDown(uint16_t& Key);

  // Fields the owner sets.
  std::string SearchFile;
  ui::TOpenDialog* OpenDialog = nullptr;
  // The root the user offered as the new default path.
  std::string PathToRegistry;
  bool BreakProcess = false;
  int32_t FilesCount = 0, DirsCount = 0;

  ui::TTreeView* tvObjects;
  ui::TImageList* ImageList1;
  ui::TPopupMenu* PopupMenu1;
  ui::TMenuItem* miRefresh;
  ui::TComboEdit* ceProjectPath;
  ui::TComboEdit* DirectoryEdit;
  ui::TComboBox* cbDirPaths;
  ui::TBitBtn* btnMoveToWorkDir;
  ui::TPanel* PanelInfo;
  ui::TLabel *lbDirsCaption, *lbDirs, *lbFilesCaption, *lbFiles;
  ui::TPanel* Panel4;
  ui::TImage* Image;
  ui::TMemo* PreviewMemo;
  ui::TPanel* PanelSaveToRegistry;
  ui::TButton* btnSaveToRegistry;
  ui::TButton* btnOk;
  ui::TButton* btnCancel;
  ui::TTimer* TimerRefresh;

 private:
  // The search's progress routine.
  bool ScanProgress(const base::TSearchEntry& Entry);
  // The image of the folder Path by its model file.
  int FolderImage(const std::string& Path) const;
  void AddNodes(ui::TTreeNode* Parent, base::TFoundFiles& List, int From);
  void SetImage(ui::TTreeNode* Node, int Index);

  std::string FCurrentDir;
  std::string fPreviewFile;
  bool fNeedRefresh = false;
  bool fScanning = false;
  bool fShowProtectedModels = false;
  std::unique_ptr<base::TFoundFiles> FileList;
};

// The dialog as the simulation data module's model-open window, owned by
// Owner.
std::unique_ptr<simshell::IModelOpenWindow> MakeSimulationOpenWindow(ui::TComponent* Owner);
// The simulation data module opens models in this dialog, with the
// program's history of model folders (ModelFolderPaths).
void InstallSimulationOpenWindow();
void RemoveSimulationOpenWindow();

}  // namespace zq::shell
