#pragma once
// The settings of the polyhedral 3D contact of the running model: the
// global switches and parameters, the near-contact optimisation, the
// incidence mode (all bodies with all, or settings per pair of bodies) with
// the pairs of a chosen body and their on/off state, and the switching off
// of pairs that touch at once or within the first T seconds. Every change is
// written into the contact object at once. The inspector moves the page
// control pc3DContact onto its page "3D Контакт".
//
// TPairParam3DContactForm edits one pair on a working copy and writes it
// back on OK.

#include <functional>
#include <memory>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::sim::polyhedral {
class T3DClippingForces;
class T3DContactSettings;
}  // namespace zq::sim::polyhedral

namespace zq::simshell {

class TParam3DContactForm : public ui::TForm {
  ZQ_CLASS(TParam3DContactForm, ui::TForm)
 public:
  explicit TParam3DContactForm(ui::TComponent* Owner);

  ui::TPageControl* pc3DContact;
  ui::TTabSheet* ts3DOptions;        // "Настройки"
  ui::TTabSheet* tsIncidenceMatrix;  // "Матрица инцидентности"
  ui::TCheckBox *chkActive, *chkUseGPU;
  ui::TGroupBox* gbCommonSettings;
  ui::TLabel *Label1, *Label2, *Label3, *Label4, *Label8;
  ui::TEdit *edFrequency, *edBeta, *edf0, *edf, *edDL;
  ui::TGroupBox* gb3DContactOptimization;
  ui::TCheckBox* chk3DOptimization;
  ui::TLabel *Label6, *Label7;
  ui::TEdit *ed3DOptLinearConst, *ed3DOptAngularConst;
  ui::TPanel* PanelIncidence;
  ui::TSpeedButton *btnShowConnected, *btnDisconnect, *btnMakeAllTurnedOn, *btnMakeAllTurnedOff;
  ui::TGroupBox* gbIncidence;
  ui::TLabel* Label9;
  ui::TPanel* PanelTimeDisconnect;
  ui::TCheckBox* chkDisconnect;
  ui::TLabel* LabelT;
  ui::TEdit* edT;
  ui::TGroupBox* gbIncidenceMatrix;
  ui::TPanel* PanelMode;
  ui::TLabel* lbMode;
  ui::TComboBox* cbMode;
  ui::TGroupBox* gbContactParameters;
  ui::TPanel* PanelContactBody;
  ui::TLabel* Label5;
  ui::TComboBox* cbContactBodies;
  ui::TPanel* PanelTopDetails;
  ui::TLabel* lSettingsForBody;
  ui::TListView* lvDetails;
  ui::TPopupMenu* pmContactList;
  ui::TMenuItem *miEdit, *miTurnOn, *miTurnOff, *miSetDefaultParameters, *miTurnOnAll, *miTurnOffAll;

  // The contact object edited (the model's, Global3DContactForces, unless
  // set otherwise).
  sim::polyhedral::T3DClippingForces* Contact = nullptr;

  // Loads every control from the contact object.
  void Init();
  void LoadSettings();
  void UpdateEnabledStates();
  void FillBodyList();
  // The pairs of the selected body's primitive set.
  void RefreshPairList();
  // Reads the parameter edits in order; stops at the first bad one.
  void ParametersChanged();
  void cbModeChange();
  void cbContactBodiesChange();
  void lvDetailsDblClick();
  void pmContactListPopup();
  void TurnListed(bool On);
  void TurnAll(bool On);
  void miSetDefaultParametersClick();
  void btnShowConnectedClick();
  void btnDisconnectClick();
  void DataPanelResize();

 private:
  void ReadParameters();
  bool fInitialization = false;
  bool fFillingList = false;
  bool fChecking = false;
};

class TPairParam3DContactForm : public ui::TForm {
  ZQ_CLASS(TPairParam3DContactForm, ui::TForm)
 public:
  explicit TPairParam3DContactForm(ui::TComponent* Owner);
  ~TPairParam3DContactForm() override;

  ui::TCheckBox* chkInContact;
  ui::TGroupBox* gbCommonSettings;
  ui::TLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7;
  ui::TEdit *edFrequency, *edBeta, *edf0, *edf, *edStiffness, *edDamping;
  ui::TButton *btnOK, *btnCancel;

  // Edits a copy of aSettings; OK writes it back.
  void Init(sim::polyhedral::T3DContactSettings* aSettings);
  // Reads all four edits into the copy (each on its own).
  void ParametersChanged();
  void ShowStiffnessAndDamping();
  void btnOKClick();

  sim::polyhedral::T3DContactSettings* gSettings = nullptr;
  std::unique_ptr<sim::polyhedral::T3DContactSettings> lSettings;

 private:
  void UpdateEnabledStates();
  void ReadParameters();
  bool fInitializing = false;
  bool fChecking = false;
};

}  // namespace zq::simshell
