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
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"

namespace zq::model {
class TIdentifier;
class TIdentifierForm;
class TSubsystem;
class TZQCustomObject;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::forms {

class TElemListFrm;

class TSingleSSForm : public TDataForm {
  ZQ_CLASS(TSingleSSForm, TDataForm)
 public:
  explicit TSingleSSForm(ui::TComponent* Owner);
  ~TSingleSSForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  // The state of an external sub-model: its data check, its parent folder
  // and the convert button.
  void VerifyData();
  model::TZQMBSObject* SubModel() const;
  model::TSubsystem* SubsElement() const;

  bool SSExternal() const { return fSSExternal; }
  // An external sub-model's identifiers are shown read-only.
  void SetSSExternal(bool Value);

  // ---- identifier page
  // The sub-model (or one of its sub-models) whose identifiers are shown.
  model::TZQCustomObject* IdentSelectedSub() const { return FIdentSelectedSub; }
  void SetIdentSelectedSub(model::TZQCustomObject* Value);
  // The picker of the sub-model's sub-models under ceSubsystem.
  void ceSubsystemButtonClick(TObject* Sender);
  // The identifier window changed something: the models refresh.
  virtual void IdentifiersChanged(TObject* Sender);
  // The identifier window sets an identifier's value (false: nothing more
  // for the window to do).
  bool IdentEquate(const std::string& Name, double Value, model::TIdentifier* Ident);
  // ... and the values of same-named identifiers in chosen sub-models.
  bool IdentEquateSelected(const std::string& Name, double Value, model::TIdentifier* Ident);

  void edConstExprExit(TObject* Sender) override;
  void edFunctionNameExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbRot1Change(TObject* Sender);
  void chkSceneImageClick(TObject* Sender);
  void btnConvertClick(TObject* Sender);
  void btnSeparateOpenClick(TObject* Sender);

  // Opens a sub-model in an editor window of its own (unset: the editor's
  // service, which the program uses: it leaves it empty; a seam for tests).
  std::function<void(model::TZQMBSObject* Model)> OnShowSubsystem;
  // The input 3D view repaints after a conversion (unset: the editor's
  // view, which the program uses: it leaves it empty; a seam for tests).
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
  ui::TComboEdit* ceSubsystem = nullptr;
  model::TIdentifierForm* IdentifierForm = nullptr;
  TElemListFrm* ElemListForm = nullptr;
  // The element tree list of the sub-model's sub-models (owned with its
  // nested lists).
  TStringList* SubsNameList = nullptr;
  ui::TPanel* Panel1 = nullptr;
  ui::TButton* btnOpenInWizard = nullptr;

 protected:
  // The owner model refreshes, the sub-model's placement and positions are
  // recomputed.
  void Replace();
  base::TZqEdit* ShiftEdit(int Tag) const;

 private:
  // The picker chose a tree node.
  void SubsystemChosen(TObject* Sender, bool& ShouldClose);
  bool fSSExternal = false;
  model::TZQCustomObject* FIdentSelectedSub = nullptr;
};

}  // namespace zq::forms
