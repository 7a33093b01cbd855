#pragma once
// The list form of the applied forces: a force and a moment on the point of
// body 2, given by six expressions in the axes of a reference body or by
// the columns of a force file in the model's folder, with previews of both.

#include <string>

#include "forms/TwoPointForm.h"

namespace zq::ui {
class TCheckListBox;
}

namespace zq::model {
class TAFrc;
}

namespace zq::forms {

class TAFrcForm : public TbiBdbiPtForm {
  ZQ_CLASS(TAFrcForm, TbiBdbiPtForm)
 public:
  explicit TAFrcForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void SelectBody(ui::TTreeView* Sender, bool& ShouldClose) override;
  void SetBodyNames() override;
  model::TAFrc* Force() const;

  void rgFrcTypeClick(TObject* Sender);
  void chklbComponentsClickCheck(TObject* Sender);
  // The file dialog of the file edit; a chosen file goes on to
  // FilenameEditAfterDialog.
  void FilenameEditButtonClick(TObject* Sender);
  // A file chosen for the force. The file already used changes nothing. A
  // file elsewhere is copied into the model's folder; a different file of
  // the same name there is replaced only after a Yes (question 563). The
  // element stores the bare name only when the file is in place; a failed
  // copy is reported with both paths and the old name stays. False when
  // nothing was stored.
  bool FilenameEditAfterDialog(const std::string& FileName);
  void FilenameEditExit(TObject* Sender);
  // The preview range: a number above 0 and at most 1000 becomes TMax,
  // anything else shows the kept value with 2 decimals.
  void edTExit(TObject* Sender);
  // The preview step: a number above 0 becomes dT, anything else shows the
  // kept value with 4 decimals.
  void edDTExit(TObject* Sender);
  // Plots each non-blank component over 0..TMax at the step dT. More than
  // a million points per curve (or none) fall back to dT = TMax / 100.
  void btnVisualizeClick(TObject* Sender);
  // Plots the columns of the force file against its first column; nothing
  // for a file of fewer than two columns or one that cannot be read.
  void btnDrawFileClick(TObject* Sender);

  // The preview's range and step; they belong to the form.
  double TMax = 10;
  double dT = 0.01;

  ui::TPanel* PanelBodyRef;
  ui::TLabel* lbBodyRef;
  ui::TComboEdit* ceBodyRef;
  ui::TRadioGroup* rgFrcType;
  ui::TPanel* PanelFrc;
  ui::TLabel* Label3;
  ui::TLabel* Label4;
  base::TZqEdit* edFX;
  base::TZqEdit* edFY;
  base::TZqEdit* edFZ;
  base::TZqEdit* edMX;
  base::TZqEdit* edMY;
  base::TZqEdit* edMZ;
  ui::TSpeedButton* btnVisualize;
  ui::TEdit* edT;
  ui::TEdit* edDT;
  ui::TPanel* PanelForFileName;
  ui::TComboEdit* FilenameEdit;
  ui::TSpeedButton* btnDrawFile;
  ui::TCheckListBox* chklbComponents;

 private:
  base::TZqEdit* ComponentEdit(int Index) const;
  void ShowBodyRef();
  void ShowDataType();
  // The folder the element looks for its file in ("" without one).
  std::string ModelFolder() const;
};

// The component names of the previews: "FX" ... "MZ".
extern const char* const AppliedForceComponentNames[6];

}  // namespace zq::forms
