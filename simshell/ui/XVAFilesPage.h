#pragma once
// The inspector's page "XVA": the result file of the next run (recording,
// name, precision), the result files already in the model folder with their
// age against the model's "input.dat", deleting them (with their parameter
// files ".xvp") or refreshing their date, and the replay of a chosen file,
// after which the model is back in the state it had.

#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::simshell {

class TXVAFilesPage : public ui::TPanel {
  ZQ_CLASS(TXVAFilesPage, ui::TPanel)
 public:
  explicit TXVAFilesPage(ui::TComponent* Owner);

  // The model folder the files are looked for in.
  std::string ModelFolder() const;
  // The result files of the model folder (sorted by name), image 0 for a
  // file newer than "input.dat", 1 for an old one.
  void FillList();
  // The file is older than the model (or as old).
  bool IsOld(const std::string& Name) const;

  void ListView1Click();
  void ListView1DblClick();
  // Replays the chosen file (the inspector is minimised and disabled
  // meanwhile); nothing while none is chosen.
  void btnStartXVAClick();
  void seXVAStepChange();
  // Tag 0 old files, 1 all files, 2 the selected file, 3 the selected
  // file's date.
  void miXVAClick(ui::TMenuItem* Item);
  void Panel2Resize();
  // Deletes the file of row Row and its parameter file; false (message 431)
  // when the file cannot be deleted: the row stays.
  bool DeleteRow(int Row);
  // The date of row Row becomes the current one; the content is not
  // touched. False (message 430) when it cannot be set.
  bool RefreshDate(int Row);
  // Reads the recording settings into the controls.
  void ReadSettings();

  ui::TGroupBox* GroupBox1;
  ui::TCheckBox* chkXVA;
  ui::TEdit* edXVA;
  ui::TCheckBox* chkDoubleXVA;
  ui::TGroupBox* gbXVARun;
  ui::TListView* ListView1;
  ui::TImageList* Images;
  ui::TPanel* Panel2;
  ui::TButton* btnStartXVA;
  ui::TLabel* lbInterval;
  ui::TEdit* edXVAForRun;
  ui::TRxSpinEdit* seXVAStep;
  ui::TCheckBox* chkForceComputation;
  ui::TPopupMenu* puXVA;
  ui::TMenuItem* N1;
  ui::TMenuItem* N2;
  ui::TMenuItem* N3;
  ui::TMenuItem* N4;

  // The window minimised and disabled during a replay (the inspector).
  ui::TWinControl* Window = nullptr;
  // The identifiers were read from a parameter file (the identifier window
  // announces its change).
  ui::TNotifyEvent OnIdentifiersRead;

 private:
  bool fFilling = false;
};

}  // namespace zq::simshell
