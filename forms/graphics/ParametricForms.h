#pragma once
// The sub-forms of the surfaces given over two parameters p1 and p2: the
// parametric surface (TParGEForm: x, y, z as expressions, the ranges and
// point counts of p1 and p2, end caps and bottom, twelve ready surfaces)
// and the Z-surface of an external function (TZGoParForm: the function's
// name and the same ranges).

#include <functional>
#include <string>

#include "forms/graphics/PrimitiveForms.h"

namespace zq::forms {

// Renames identifier OldName to NewName wherever a caller keeps it; 0.
using TIdentifierRenameHook = std::function<int(const std::string& OldName, const std::string& NewName)>;
// The window in which the user sets the values of the model's new
// identifiers and may rename them (renaming goes through Rename; the list
// of new identifiers is cleared afterwards). Unset: nothing is shown.
extern std::function<void(model::TZQCustomObject* Model, const TIdentifierRenameHook& Rename)> AddNewIdentifiersWindow;

// A ready-made parametric surface: its combo caption and its record.
struct TParPreset {
  const char* Caption;
  graphics::IParRec Rec;
};
// The twelve presets of the combo, in its order.
const std::vector<TParPreset>& ParametricPresets();
// The default value and comment text number of a preset identifier
// (compared in lower case); false for other names.
bool PresetIdentifierDefault(const std::string& Name, double& Value, int& CommentText);

class TParGEForm : public TPrimitiveForm<graphics::IParRec> {
  ZQ_CLASS(TParGEForm, TGESubForm)
 public:
  explicit TParGEForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edParGOExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbStandardGOChange(TObject* Sender);
  void rgLidsClick(TObject* Sender);
  void cbShowLidClick(TObject* Sender);
  void cbClosedClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  // Renames OldName to NewName in the three expressions; 0.
  int RenameIdentifier(const std::string& OldName, const std::string& NewName);

  ui::TGroupBox* gbEquation;
  base::TZqEdit* edX;
  base::TZqEdit* edY;
  base::TZqEdit* edZ;
  ui::TGroupBox* gbRange;
  base::TZqRXSpinEdit* seP1Min;
  base::TZqRXSpinEdit* seP1Max;
  base::TZqRXSpinEdit* seNP1;
  base::TZqRXSpinEdit* seP2Min;
  base::TZqRXSpinEdit* seP2Max;
  base::TZqRXSpinEdit* seNP2;
  ui::TComboBox* cbStandardGO;
  ui::TGroupBox* gbClosing;
  ui::TRadioGroup* rgLids;
  ui::TCheckBox* cbClosed;
  ui::TGroupBox* gbAdd;
  ui::TCheckBox* cbShowLid1;
  ui::TCheckBox* cbShowLid2;
  ui::TCheckBox* cbShowBottom;

 private:
  void ShowClosing();
};

class TZGoParForm : public TPrimitiveForm<graphics::IZParRec> {
  ZQ_CLASS(TZGoParForm, TGESubForm)
 public:
  explicit TZGoParForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edFunctionNameExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void PanelDataResize(TObject* Sender) override;

  ui::TGroupBox* gbName;
  ui::TEdit* edIdentifier;
  ui::TLabel* lbArguments;
  ui::TGroupBox* gbRange;
  base::TZqRXSpinEdit* seP1Min;
  base::TZqRXSpinEdit* seP1Max;
  base::TZqRXSpinEdit* seNP1;
  base::TZqRXSpinEdit* seP2Min;
  base::TZqRXSpinEdit* seP2Max;
  base::TZqRXSpinEdit* seNP2;
};

}  // namespace zq::forms
