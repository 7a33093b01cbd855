#pragma once
// The component wizard: edits one component library file (".zqc"), its tabs
// (component lists) and on the selected tab its components: model file,
// hint, button picture and automatic positioning.

#include <functional>
#include <memory>
#include <string>

#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "shell/files/ZQComponents.h"

namespace zq::shell {

class TComponentWizard;

// The component page of the wizard: an element list of components.
class TZQComponentListForm : public forms::TDataListForm {
  ZQ_CLASS(TZQComponentListForm, forms::TDataListForm)
 public:
  explicit TZQComponentListForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void btnAddClick(TObject* Sender) override;
  void PanelForNameResize(TObject*) override {}
  void EdHintChange();
  void chkAutopositioningClick();
  // Loads a picture file chosen in the picture dialog (a file that does not
  // exist is ignored).
  void LoadPicture(const std::string& FileName);
  void Button1Click();
  // A model file chosen in the file edit's dialog: stored (relative to
  // AppendPath when it begins with it) only when it is model text; the
  // component takes the file's name.
  void FilenameEditAfterDialog(const std::string& FileName);
  TZQComponent* Component() const { return dynamic_cast<TZQComponent*>(CurrentData()); }

  ui::TLabel *Label1, *Label3;
  ui::TEdit *EdHint, *FilenameEdit;
  ui::TImage* Image;
  ui::TButton* Button1;
  ui::TOpenDialog* OpenPictureDialog;
  ui::TCheckBox* chkAutopositioning;
  std::string AppendPath;
  TComponentWizard* ParentForm = nullptr;
  std::string ModelFileInitialDir;

 private:
  void MarkModified();
  bool fFilling = false;
};

class TComponentWizard : public ui::TForm {
  ZQ_CLASS(TComponentWizard, ui::TForm)
 public:
  explicit TComponentWizard(ui::TComponent* Owner);
  ~TComponentWizard() override;

  TComponents* Components() const { return fComponents.get(); }
  // Takes the library (owned) and rebuilds the tabs; an empty library gets
  // the list "ZQComponent".
  void SetComponents(std::unique_ptr<TComponents> Value);
  bool Modified() const { return fModified; }
  void SetModified(bool Value);

  void TabControlChange();
  void btnAddClick();
  void btnDeleteClick();
  void edListNameChange();
  void btnIdensReadClick();
  void btnIdensSaveClick();
  void btnSaveAsClick();
  void FormKeyDown(uint16_t& Key, ui::TShiftState Shift);

  ui::TPanel* ToolPanel;
  ui::TSpeedButton *btnAdd, *btnDelete, *btnIdensSave, *btnIdensRead, *btnSaveAs;
  ui::TEdit* edListName;
  ui::TTabControl* TabControl;
  ui::TGroupBox* gbParent;
  ui::TOpenDialog* OpenDialog;
  TZQComponentListForm* ZQComponentListForm;
  std::string dName;
  std::string hFileName;
  // Called when the window goes away (the main window forgets it).
  std::function<void()> OnFreed;

 private:
  // The save question (text 195); false when the user cancelled.
  bool AskToSave();
  void FormClose(ui::TCloseAction& Action);
  std::unique_ptr<TComponents> fComponents;
  bool fModified = false;
};

}  // namespace zq::shell
