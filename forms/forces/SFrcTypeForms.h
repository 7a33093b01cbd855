#pragma once
// The forms of the kinds of special force, embedded by the special force
// form (its OwnerForm) and bound to the element's kind data: gear pair,
// chain gear and rack and pinion (two axes and the mesh texts), spring and
// air spring (placement, stiffnesses, air-spring model), combined friction,
// cam and bushing. A kind form that takes picks from the 3D view installs
// its handler as the owner's onSelectPointEx at each binding.

#include <functional>
#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/RxCtrls.h"

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::model {
class TBody;
class TBiLinkElement;
class TGearingFRC;
class TChainGearFrc;
class TRackPinionForce;
class TSpringFrc;
class TAirSpringFrc;
class TComboFriction;
class TCamForce;
class TBushingForce;
class TParameterList;
class TSpecialFrc;
}  // namespace zq::model

namespace zq::forms {

class TsFrcForm;
class TScalarForceForm;
class TPositionForm;

// ---------------------------------------------------------------- services

// A curve editor request of the kind forms: the caption after the editor's
// own, whether the curve must stay a function, and whether only lines and
// the first spline kind are offered.
struct TKindCurveRequest {
  std::string Caption;
  bool FunctionOnly = true;
  bool LinesAndSplinesOnly = false;
  bool EqualScaling = false;
};
// Edits Curve with Owner as owner; true with Curve changed on OK. Empty:
// no editor, nothing changes.
using TKindCurveEditor =
    std::function<bool(TDataForm* Owner, const TKindCurveRequest& Request, curves::TCustomContinuum& Curve)>;
TKindCurveEditor& KindCurveEditor();

// The 3D view's normal picking of the cam form: the view calls the handler
// with a picked surface normal, the picked point and the picked body. The
// input program's start-up installs it on its editors' 3D views; unset, no
// normal is ever reported.
using TNormalPickHandler =
    std::function<void(const numerics::TVector3& Normal, const numerics::TVector3& Point, model::TBody* Body)>;
struct TNormalPicking {
  std::function<void(TNormalPickHandler Handler)> Set;
  std::function<bool()> IsSet;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Set", Set);
    Visit("IsSet", IsSet);
  }
};
TNormalPicking& NormalPicking();

// The point B1 of body 1's axes (numeric) in body 2's axes: unchanged when
// body 2 is the External body, else A2^T (r1 + A1 q - r2).
numerics::TVector3 PointInSecondBody(const model::TBody* Body1, const model::TBody* Body2, const numerics::TVector3& q);

// The axis entry of a direction: 1, 2 or 3 for a vector along x, y or z
// only (any length and sense), else 0 ("Пользователь").
int AxisEntry(const numerics::TVector3& v);

// ---------------------------------------------------------------- parameter list

// A two-column grid of a named parameter list: names left, expressions
// right; row 0 is the title row.
class TParamListForm : public TDataForm {
  ZQ_CLASS(TParamListForm, TDataForm)
 public:
  explicit TParamListForm(ui::TComponent* Owner);
  model::TParameterList* ParamData() const { return fParamData; }
  void SetParamData(model::TParameterList* Value);
  void ApplyConstStringGridData() override;

  ui::TStringGrid* sgParameters;
  ui::TNotifyEvent onModified;

 private:
  model::TParameterList* fParamData = nullptr;
};

// ---------------------------------------------------------------- gears

// Shared by the gear, chain gear and rack forms: the two axis rows (a list of
// axes and three numeric edits each, tags 1..6) and the value edits.
class TGearForm : public TDataForm {
  ZQ_CLASS(TGearForm, TDataForm)
 public:
  explicit TGearForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void edNumericExprExit(TObject* Sender) override;
  void cbVector1Change(TObject* Sender);
  void chkExtGearingClick(TObject* Sender);
  void Panel1Resize(TObject* Sender);
  // The pick of the owner form (Mode 1 body 1, 2 body 2).
  void SelectPointEx(TObject* Picked, int Mode);

  ui::TGroupBox* GroupBox2;
  ui::TLabel* lbBody1;
  ui::TLabel* lbBody2;
  ui::TComboBox* cbVector1;
  ui::TComboBox* cbVector2;
  base::TZqEdit* edEX1;
  base::TZqEdit* edEY1;
  base::TZqEdit* edEZ1;
  base::TZqEdit* edEX2;
  base::TZqEdit* edEY2;
  base::TZqEdit* edEZ2;
  ui::TPanel* Panel1;
  ui::TCheckBox* chkExtGearing;
  // The value edits with their labels, by name ("edI", "edClearence" ...).
  base::TZqEdit* Edit(const std::string& Name) const;
  ui::TLabel* Label(const std::string& Name) const;
  std::vector<base::TZqEdit*> ValueEdits;
  std::vector<ui::TLabel*> ValueLabels;

 protected:
  struct TValueField {
    const char* Name;
    const char* Caption;
    const char* Hint;
    std::string* Field;
  };
  TGearForm(ui::TComponent* Owner, const char* FormName, bool Rack);
  // The axis vectors of the bound data (null without data).
  virtual numerics::TVector3* Vectors(int Index);
  // The value fields of the bound data in edit order.
  virtual std::vector<std::string*> Fields();
  virtual void AfterValues() {}
  base::TZqEdit* AddValueEdit(const char* Name, const char* Caption, const char* Hint, int Top);
  void ShowVectors();
  bool fRack = false;
};

class TChainGearForm : public TGearForm {
  ZQ_CLASS(TChainGearForm, TGearForm)
 public:
  explicit TChainGearForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void ParentDataModifiedNotification() override {}
  void chkVisibleClick(TObject* Sender);
  model::TChainGearFrc* ChainGear = nullptr;
  ui::TCheckBox* chkVisible;
};

class TsfrcRackForm : public TGearForm {
  ZQ_CLASS(TsfrcRackForm, TGearForm)
 public:
  explicit TsfrcRackForm(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TLabel* Label2;

 protected:
  numerics::TVector3* Vectors(int Index) override;
  std::vector<std::string*> Fields() override;
};

// ---------------------------------------------------------------- springs

class TSpringForm : public TDataForm {
  ZQ_CLASS(TSpringForm, TDataForm)
 public:
  explicit TSpringForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void RefreshStiffnesses();
  void ShowSpringType();
  void edCXButtonClick(TObject* Sender);
  void btnVisualizeClick(TObject* Sender);
  void btnCompute2BodyClick(TObject* Sender);
  void chkAutoDetection2Click(TObject* Sender);
  void RadioGroup1Click(TObject* Sender);
  void rgSpringTypeClick(TObject* Sender);
  void cbRot1Change(TObject* Sender);
  void SelectPointEx(TObject* Picked, int Mode);
  model::TSpecialFrc* ParentElement() const;

  model::TSpringFrc* Spring = nullptr;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* TabSheet2;
  base::TZqEdit* edHeight;
  ui::TButton* btnCompute2Body;
  ui::TCheckBox* chkAutoDetection2;
  ui::TGroupBox* gbSecondPoint;
  base::TZqEdit* edX21;
  base::TZqEdit* edY21;
  base::TZqEdit* edZ21;
  ui::TGroupBox* gbOrientation;
  ui::TComboBox* cbRot[3];
  base::TZqRXSpinEdit* seAngle[3];
  ui::TRadioGroup* RadioGroup1;
  ui::TRadioGroup* rgSpringType;
  ui::TCheckBox* CheckBox1;
  base::TZqEdit* edCX;
  base::TZqEdit* edCZ;
  base::TZqEdit* edCPhi;
  base::TZqEdit* edCa;
  ui::TPanel* PanelForBar;
  base::TZqEdit* edE;
  base::TZqEdit* edD;
  base::TZqEdit* edN;
  base::TZqEdit* edMu;
  base::TZqEdit* edR;
  ui::TSpeedButton* btnVisualize;
  ui::TGroupBox* gbStatFrc;
  base::TZqEdit* edFX;
  base::TZqEdit* edFY;
  base::TZqEdit* edFZ;

 protected:
  // The stiffness edit of tag 16..19 and its text and curve.
  std::string* StiffnessText(int Tag);
  curves::TCustomContinuum* StiffnessCurve(int Tag);
};

class TAirSpringForm : public TSpringForm {
  ZQ_CLASS(TAirSpringForm, TSpringForm)
 public:
  explicit TAirSpringForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void rgAirSpringModelClick(TObject* Sender);
  void rgPipeModelClick(TObject* Sender);
  model::TAirSpringFrc* AirSpring = nullptr;
  ui::TTabSheet* tsAirParSpring;
  ui::TRadioGroup* rgAirSpringModel;
  ui::TRadioGroup* rgPipeModel;
  TParamListForm* ParamListForm;

 private:
  void ShowPipeModel();
};

// ---------------------------------------------------------------- combined friction

class TComboFrictionForm : public TDataForm {
  ZQ_CLASS(TComboFrictionForm, TDataForm)
 public:
  explicit TComboFrictionForm(ui::TComponent* Owner);
  ~TComboFrictionForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  void SetLocalListFocus() override;
  void edConstExprExit(TObject* Sender) override;
  void edNumericExprExit(TObject* Sender) override;
  void ShowOptions();
  void cbVector1Change(TObject* Sender);
  void chkUnilateralClick(TObject* Sender);
  void chkFictBodyClick(TObject* Sender);
  void chkClearanceClick(TObject* Sender);
  void chk3DClick(TObject* Sender);
  void chkContactPointSecondBodyClick(TObject* Sender);
  void rgClearanceTypeClick(TObject* Sender);
  void SelectPointEx(TObject* Picked, int Mode);
  model::TComboFriction* Friction() const;

  bool DataInitialization = false;
  TScalarForceForm* ScalarForceForm;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsOptions;
  ui::TTabSheet* tsAxialForce;
  ui::TTabSheet* tsClearance;
  ui::TTabSheet* TabSheet4;
  ui::TGroupBox* gbElementAxis;
  ui::TComboBox* cbVector1;
  base::TZqEdit* edV[6];
  ui::TGroupBox* gbFrictionAxis;
  ui::TComboBox* cbVector3;
  ui::TCheckBox* chkClearance;
  ui::TCheckBox* chk3D;
  ui::TCheckBox* chkFictBody;
  ui::TCheckBox* chkUnilateral;
  ui::TCheckBox* chkContactPointSecondBody;
  ui::TGroupBox* gbLateralSpring;
  base::TZqEdit* edLateralStiff;
  base::TZqEdit* edLateralDiss;
  ui::TPanel* PanelForLMax;
  base::TZqEdit* edLMax;
  ui::TLabel* lbLength;
  ui::TPanel* PanelForBFrc;
  ui::TGroupBox* GroupBox3;
  base::TZqEdit* edClearMinX;
  base::TZqEdit* edClearMaxX;
  ui::TGroupBox* gbClearanceY;
  base::TZqEdit* edClearMinY;
  base::TZqEdit* edClearMaxY;
  ui::TRadioGroup* rgClearanceType;
  base::TZqEdit* edF;
  base::TZqEdit* edF0;
  base::TZqEdit* edC;
  base::TZqEdit* edD;
  ui::TLabel* LabeledC;
  ui::TLabel* LabeledD;

 private:
  void ShowLength();
};

// ---------------------------------------------------------------- cam

class TCamForm : public TDataForm {
  ZQ_CLASS(TCamForm, TDataForm)
 public:
  explicit TCamForm(ui::TComponent* Owner);
  ~TCamForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void edNumericExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  // The profile list from body 1's picture (message 733 without a profile).
  void SetCam();
  int lPistonType() const { return fPistonType; }
  void SetlPistonType(int Value);
  void cbVector1Change(TObject* Sender);
  void cbElementTypeChange(TObject* Sender);
  void chkUnilateralClick(TObject* Sender);
  void cbCamProfileChange(TObject* Sender);
  void rgCamProfileTypeClick(TObject* Sender);
  void rgContactTypeClick(TObject* Sender);
  void ComboEdit1ButtonClick(TObject* Sender);
  void btnCancelDragClick(TObject* Sender);
  void PageControl1Change(TObject* Sender);
  // The handler of a picked normal.
  void NormalPicked(const numerics::TVector3& Normal, const numerics::TVector3& Point, model::TBody* Body);
  void SelectPointEx(TObject* Picked, int Mode);
  model::TCamForce* Cam() const;
  model::TSpecialFrc* ParentElement() const;

  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* tsPiston;
  ui::TRadioGroup* rgCamProfileType;
  ui::TPanel* PanelForBodyGo;
  ui::TPanel* PanelForUserProfile;
  ui::TComboBox* cbCamProfile;
  ui::TRadioGroup* rgContactType;
  ui::TComboBox* cbVector1;
  ui::TComboBox* cbVector2;
  base::TZqEdit* edV[6];
  base::TZqRXSpinEdit* seAngle;
  ui::TComboEdit* ComboEdit1;
  ui::TCheckBox* chkUnilateral;
  ui::TComboBox* cbElementType;
  ui::TPanel* PanelForNormal;
  ui::TSpeedButton* btnCancelDrag;
  base::TZqEdit* edF;
  base::TZqEdit* edF0;
  base::TZqEdit* edC;
  base::TZqEdit* edD;
  ui::TPanel* PanelForRoller;
  base::TZqEdit* edRRoller;

 private:
  void ShowProfileCount();
  void ClearNormalPicking();
  int fPistonType = 2;
};

// ---------------------------------------------------------------- bushing

class TBushingForm : public TDataForm {
  ZQ_CLASS(TBushingForm, TDataForm)
 public:
  explicit TBushingForm(ui::TComponent* Owner);
  ~TBushingForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void ApplyConstStringGridData() override;
  void ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect) override;
  void SetData();
  int CurrentForce() const { return fCurrentForce; }
  void SetCurrentForce(int Value);
  void cbBushingTypeChange(TObject* Sender);
  void ComboEdit1ButtonClick(TObject* Sender);
  void tsForcesChange(TObject* Sender);
  void PositionPicked(TObject* Picked);
  model::TBushingForce* Bushing() const;

  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsPosition;
  ui::TPageControl* pcPositions;
  ui::TTabSheet* tsBody1;
  ui::TTabSheet* tsBody2;
  ui::TTabSheet* tsData;
  ui::TComboBox* cbBushingType;
  ui::TPanel* PanelForOldBushing;
  ui::TStringGrid* StringGrid;
  ui::TPanel* PanelForCurves;
  ui::TComboEdit* ComboEdit[6];
  ui::TPanel* PanelForGeneralBushing;
  base::TZQTabControl* tsForces;
  TPositionForm* PositionForm0;
  TPositionForm* PositionForm1;
  TScalarForceForm* ScalarForceForm;

 private:
  void ShowCurveCount(int k);
  int fCurrentForce = -1;
};

}  // namespace zq::forms
