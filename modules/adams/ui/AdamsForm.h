#pragma once
// "Конвертер из Adams": the window that converts an Adams/Solver dataset
// with its Adams/View command file into a model and opens that model in the
// main window's editor. The main window's Tools command makes one window
// (owned by the main window, not modal) and shows it again on every later
// use; it keeps its search folders, options, log and last converted model
// until it goes with its owner.
//
// The search folders are kept in the current user's key
// "\Software\Kinemorph Lumen\14\ADAMS", subkey "SharedFilePaths": one value
// per folder, named after the folder, holding its position ("0", "1", ...).
// They are read when the window is made (all checked) and written back, the
// subkey rewritten, when it is destroyed.

#include <functional>
#include <string>
#include <vector>

#include "modules/adams/AdamsModel.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::adams {

// The settings key of the window and its subkey of search folders.
extern const char* const AdamsSettingsKey;
extern const char* const SharedFilePathsSection;

class TAdamsForm : public ui::TForm {
  ZQ_CLASS(TAdamsForm, ui::TForm)
 public:
  explicit TAdamsForm(ui::TComponent* Owner);
  ~TAdamsForm() override;

  ui::TLabel *lbADM, *lbCMD, *lbDirCaption;
  ui::TComboEdit *feADM, *feCMD;
  ui::TCheckBox *chkAdditionalLinkRotation, *chkConvertVariables;
  ui::TSpeedButton *btnAdd, *btnDeletePoint;
  ui::TCheckListBox* lbDir;
  ui::TButton* Button1;
  ui::TProgressBar* ProgressBar;
  ui::TMemo* Memo;

  // The conversion the button runs; its model stays here until the next
  // conversion (the editor works on its own copy).
  TAdamsModelConversion Conversion;
  // The folder the folder dialog of btnAdd starts in.
  std::string SharedDir;
  bool ConvertVariables = true;
  // Told when the window is destroyed.
  std::function<void(TObject* Window)> fOnDestroyWindow;

  // ---- handlers
  void chkConvertVariablesClick();
  // The browse buttons: the file dialog with the edit's filter, then the
  // pairing below.
  void feADMButtonClick();
  void feCMDButtonClick();
  // The chosen name is unquoted (written back into Name); when that file
  // exists and the file of the same name with ".cmd" (".adm") in place of
  // its last four characters exists too, the other edit takes that name.
  void feADMAfterDialog(std::string& Name);
  void feCMDAfterDialog(std::string& Name);
  // Appends the folder chosen in the folder dialog (unchecked); it becomes
  // SharedDir.
  void btnAddClick();
  // Removes the selected search folders.
  void btnDeletePointClick();
  // Converts the two files and opens the model in the main window's editor.
  // True when a model was opened.
  bool Button1Click();

  // The checked search folders, in list order.
  std::vector<std::string> SearchFolders() const;
  // Writes the search folders into the settings key (the subkey rewritten).
  void SaveSearchFolders() const;

 private:
  void LoadSearchFolders();
  void Log(const std::string& Line);
  bool OpenConvertedModel();
};

// Puts the window behind the main window's Adams import command (and shows
// that command); RemoveAdamsImportWindow takes it away again.
void InstallAdamsImportWindow();
void RemoveAdamsImportWindow();

}  // namespace zq::modules::adams
