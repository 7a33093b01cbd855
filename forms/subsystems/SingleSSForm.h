#pragma once
// The subsystem form: the sub-model of one subsystem element, its
// identifier (unique among the owner's sub-models), its placement in the
// owner model (a shift, three rotations about axes X, Y or Z in degrees, a
// shift after them), whether its scene is drawn, and for an external
// sub-model the folder it comes from and its conversion into an included
// one.
//
// The form's data is the sub-model (a TZQMBSObject); the owning element is
// the sub-model's fOwnerSubsystem. The subsystem list form is its
// OwnerForm.

#include <functional>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"

namespace zq::model {
class TSubsystem;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::forms {

class TSingleSSForm : public TDataForm {
  ZQ_CLASS(TSingleSSForm, TDataForm)
 public:
  explicit TSingleSSForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  // The state of an external sub-model: its data check, its parent folder
  // and the convert button.
  void VerifyData();
  model::TZQMBSObject* SubModel() const;
  model::TSubsystem* SubsElement() const;

  bool SSExternal() const { return fSSExternal; }
  void SetSSExternal(bool Value) { fSSExternal = Value; }

  void edConstExprExit(TObject* Sender) override;
  void edFunctionNameExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbRot1Change(TObject* Sender);
  void chkSceneImageClick(TObject* Sender);
  void btnConvertClick(TObject* Sender);
  void btnSeparateOpenClick(TObject* Sender);

  // Opens a sub-model in an editor window of its own (unset: the editor's
  // service).
  std::function<void(model::TZQMBSObject* Model)> OnShowSubsystem;
  // The input 3D view repaints after a conversion (unset: the editor's
  // view).
  std::function<void()> OnRepaintView;

  ui::TPageControl* PageControl = nullptr;
  ui::TTabSheet* tsGeneral = nullptr;
  ui::TTabSheet* tsPosition = nullptr;
  ui::TTabSheet* tsIdentifiers = nullptr;
  ui::TPanel* PanelIdent = nullptr;
  ui::TLabel* lbSSIdent = nullptr;
  ui::TEdit* edSSIdent = nullptr;
  ui::TCheckBox* chkSceneImage = nullptr;
  ui::TPanel* PanelQorn = nullptr;
  ui::TLabel* lbDataOK = nullptr;
  ui::TLabel* lbParentName = nullptr;
  ui::TEdit* edParentName = nullptr;
  ui::TPanel* PanelConvertToIncluded = nullptr;
  ui::TLabel* lbSubsystem = nullptr;
  ui::TButton* btnConvert = nullptr;
  ui::TGroupBox* gbShift = nullptr;
  ui::TGroupBox* gbRotation = nullptr;
  ui::TGroupBox* gbTranslation2 = nullptr;
  base::TZqEdit* edTranslX = nullptr;
  base::TZqEdit* edTranslY = nullptr;
  base::TZqEdit* edTranslZ = nullptr;
  base::TZqEdit* edTranslX2 = nullptr;
  base::TZqEdit* edTranslY2 = nullptr;
  base::TZqEdit* edTranslZ2 = nullptr;
  ui::TComboBox* cbRot1 = nullptr;
  ui::TComboBox* cbRot2 = nullptr;
  ui::TComboBox* cbRot3 = nullptr;
  base::TZqRXSpinEdit* seAngle1 = nullptr;
  base::TZqRXSpinEdit* seAngle2 = nullptr;
  base::TZqRXSpinEdit* seAngle3 = nullptr;
  ui::TPanel* PanelSubsList = nullptr;
  ui::TEdit* ceSubsystem = nullptr;
  ui::TPanel* Panel1 = nullptr;
  ui::TButton* btnOpenInWizard = nullptr;

 protected:
  // The owner model refreshes, the sub-model's placement and positions are
  // recomputed.
  void Replace();
  base::TZqEdit* ShiftEdit(int Tag) const;

 private:
  bool fSSExternal = false;
};

}  // namespace zq::forms
