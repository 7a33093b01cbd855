#pragma once
// The options of one flexible body of the running model, on the simulation
// inspector's page "Подсистемы ANCF": element shape and shape functions,
// picture discretisation, pressure model, membrane drilling freedom,
// material (or the properties along a shell profile), edge conditions, and
// for a tire its model, rim coupling, tread and test rig. Every change goes
// into the body or its parameter record at once and acts from the next
// step.
//
// The controls that change the number of coordinates (element shape, rim
// coupling, tire model, a new profile) would rebuild the mesh under the
// integrator's history: from a run's start to its end (a paused run
// included) they are disabled, their hint says why, and their handlers do
// nothing.

#include <cstdint>
#include <string>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::simshell {
class TCustomDataForm;
}

namespace zq::modules::ancf {

class TCustomANCFBody;
class TANCFTire;
class TTireTestRigParameterForm;
enum TANCFBodyType : uint8_t;

class TANCFDataForm : public ui::TForm {
  ZQ_CLASS(TANCFDataForm, ui::TForm)
 public:
  explicit TANCFDataForm(ui::TComponent* Owner);

  ui::TPanel* PanelData;
  ui::TPageControl* pcTestDescription;
  ui::TTabSheet *tsOptions, *tsMaterial, *tsConstraints, *tsTireRoadContact, *tsTestRig;
  // "Настройки"
  ui::TRadioGroup* rgShapeFunctionType;
  ui::TPanel* PanelGODiscretization;
  ui::TLabel* lbGODiscretization;
  ui::TRxSpinEdit* seGODiscretization;
  ui::TRadioGroup* rgPressureModel;
  ui::TRadioGroup* rgTireRimCoupling;
  ui::TCheckBox* chkUseDrillingDOF;
  ui::TRadioGroup* rgTireModel;
  ui::TRadioGroup* rgElementShape;
  ui::TPanel* PanelOptions;
  // "Материал"
  ui::TRadioGroup* rgMaterialType;
  ui::TPanel* PanelMaterial;
  ui::TCheckBox* chkVariableProperties;
  ui::TPanel* PanelProfile;
  ui::TLabel* lbProfile;
  ui::TComboEdit* fnProfile;
  ui::TToolBar* tbProfile;
  ui::TSpeedButton* btnShellProfileEditor;
  // "Закрепления"
  ui::TRadioGroup *rgEdgeXMin, *rgEdgeXMax, *rgEdgeYMin, *rgEdgeYMax;
  ui::TPanel* PanelConstraintsParam;
  // "Контакт шина-дорога"
  ui::TGroupBox* gbTread;
  ui::TLabel *lbTreadProfile, *lbTreadGeometry, *lbNTreadRepeat, *lbRatedRadius;
  ui::TComboEdit *ceTreadProfile, *ceTreadGeometry;
  ui::TRxSpinEdit* seNTreadRepeat;
  ui::TPanel* PanelTireRoadContact;

  simshell::TCustomDataForm *MaterialDataFrm, *ConstraintsDataFrm, *GeneralOptionsFrm, *TireRoadContactFrm;
  TTireTestRigParameterForm* TireTestRigParameterForm = nullptr;

  TCustomANCFBody* ANCFBody() const { return fANCFBody; }
  void SetANCFBody(TCustomANCFBody* Value);
  // The same body when it is a tire, else null (set by Refresh).
  TANCFTire* Tire = nullptr;
  // A change altered the model's number of coordinates.
  ui::TNotifyEvent OnCoordChanged;

  void SetData();
  void Refresh();
  void RefreshProfileText();
  // The count-changing controls follow the run: disabled (with the hint)
  // while a run is in progress.
  void ApplyRunState();
  // True while a run is in progress (paused included).
  static bool RunInProgress();

  // ---- handlers
  void rgEdgeClick(ui::TRadioGroup* Group);
  void rgPressureModelClick();
  void rgShapeFunctionTypeClick();
  void rgElementShapeClick();
  void rgMaterialTypeClick();
  // A value of an embedded set changed: the body's expressions anew.
  void DataSetValueModified();
  void chkUseDrillingDOFClick();
  void chkVariablePropertiesClick();
  void seGODiscretizationChange();
  void seNTreadRepeatChange();
  void rgTireModelClick();
  void rgTireRimCouplingClick();
  // A profile file was chosen (the name may be quoted).
  void fnProfileChange(const std::string& FileName);
  void fnProfileButtonClick();
  void btnShellProfileEditorClick();
  void ceTreadProfileButtonClick();
  void ceTreadGeometryButtonClick();

  TANCFBodyType BodyType() const;

 private:
  void SetShapeFunctionGroup();
  void ProfileChanged(bool Recompute);
  void BindMaterial();
  TCustomANCFBody* fANCFBody = nullptr;
  std::string lbRadCaption;
  bool fRefreshing = false;
};

}  // namespace zq::modules::ancf
