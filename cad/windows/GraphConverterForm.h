#pragma once
// "Графический конвертер 3ds->ZQ": the tool window of the 3DS/ASC converter
// (cad/converter). It shows the extents of the chosen file in the chosen
// length unit, takes a unit or factor, up to three rotations (each about
// the axes already turned) and a shift, and writes the ".zcf" text. The
// main window's converter command opens it; at most one is open.
//
// The last source folder and the last target folder are kept in the user
// key's values "ZQGrConvASC_LastASCDir" and "ZQGrConvASC_LastZQIDir".

#include <array>
#include <functional>
#include <string>

#include "cad/converter/GraphConverter.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::cad {

class TZQGraphConverterForm_v2 : public ui::TForm {
  ZQ_CLASS(TZQGraphConverterForm_v2, ui::TForm)
 public:
  explicit TZQGraphConverterForm_v2(ui::TComponent* Owner);
  ~TZQGraphConverterForm_v2() override;

  ui::TGroupBox *gbFiles, *GroupBox2, *GroupBox3, *GroupBox1, *gbRotation;
  ui::TComboEdit* edFromfile;
  ui::TRadioGroup* rgWriteTo;
  ui::TEdit *MinX, *MaxX, *MinY, *MaxY, *MinZ, *MaxZ;
  ui::TLabel *lbX, *lbY, *lbZ, *lbFactor;
  ui::TComboBox* cbUnit;
  ui::TEdit* edFactor;
  ui::TEdit *edX, *edY, *edZ;
  std::array<ui::TComboBox*, 3> cbRot{};
  std::array<ui::TRxSpinEdit*, 3> seAngle{};
  ui::TButton* bbtnConvert;
  ui::TCheckBox* chkCorrectShifts;

  // The converter with the window's settings; its procedures by the kind of
  // the chosen file.
  TGraphConverter Converter;
  bool Is3ds = false;
  // The filter of the source's file dialog (text 878).
  std::string SourceFilter;
  // The folder the source's file dialog starts in.
  std::string SourceFolder;
  // Called with the window when it closes.
  std::function<void(TObject* Window)> fOnDestroyWindow;

  // ---- handlers
  void edFromfileButtonClick();
  void edFromfileAfterDialog(const std::string& FileName);
  void edFromfileKeyDown(uint16_t& Key);
  void cbUnitChange();
  void edFactorKeyDown(uint16_t& Key);
  void cbRotChange(int Tag);
  void seAngleExit(int Tag);
  // False (text 682 shown, the focus back on the edit) for a text that is
  // not a number.
  bool edXExit(int Tag);
  void bbtnConvertClick();

  double GetMultiplier() const;
  void ShowExtents();
  static void RememberSourceFolder(const std::string& FileName);
  // The target's save dialog (a test replaces it): false when nothing was
  // chosen; Dir and FileName are the proposal and the choice.
  std::function<bool(std::string& Dir, std::string& FileName)> ChooseTarget;

 private:
  void TakeUnit();
};

// The window while it is open (null otherwise).
extern TZQGraphConverterForm_v2* ZQGraphConverterForm_v2;
// The registry values of the last folders.
extern const char* const LastAscDirValue;
extern const char* const LastZqiDirValue;
// Puts the window behind the main window's converter command.
void InstallGraphConverterWindow();

}  // namespace zq::cad
