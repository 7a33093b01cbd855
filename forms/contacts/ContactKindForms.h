#pragma once
// The kind forms of the contact element form beside points against a
// plane: a sphere, a circle, a circle against a cylinder, two spheres; a
// sphere, a circle or points against a Z-surface; a point and a point
// against a curve; points against a cylinder with the dialog that puts
// points on a circle.

#include <functional>
#include <string>
#include <vector>

#include "forms/contacts/ContactForms.h"

namespace zq::model {
class TContCylinderCircle;
class TContPointsCylinder;
class TContPointCurve;
class TContSphereSphere;
class TZQCurve;
class TZSurfaceFunction;
}  // namespace zq::model

namespace zq::forms {

// ---------------------------------------------------------------- spheres and circles

// A sphere of the first body against the plane.
class TcPlaneSphereForm : public TContPlaneForm {
  ZQ_CLASS(TcPlaneSphereForm, TContPlaneForm)
 public:
  explicit TcPlaneSphereForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  void SelectPointFromImage(TObject* Picked) override;
  void SetFromImageMode(int Mode) override;
  void TabSheet2Resize(TObject* Sender);

  ui::TGroupBox* GBSphere;
  ui::TLabel* lbCenter;
  ui::TLabel* lbRadius;
  ui::TSpeedButton* btnFromImage2;
  base::TZqEdit* EdSX;
  base::TZqEdit* EdSY;
  base::TZqEdit* EdSZ;
  base::TZqEdit* edSR;
};

// A circle of the first body (centre, radius, normal) against the plane.
class TcPlaneCircleForm : public TcPlaneSphereForm {
  ZQ_CLASS(TcPlaneCircleForm, TcPlaneSphereForm)
 public:
  explicit TcPlaneCircleForm(ui::TComponent* Owner);
  void edNumericExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  void SelectPointFromImage(TObject* Picked) override;

  ui::TLabel* lbCircleNormal;
  base::TZqEdit* edCEX;
  base::TZqEdit* edCEY;
  base::TZqEdit* edCEZ;
};

// The circle against a cylinder about a model curve, of constant radius or
// of radii given by a second curve.
class TcCylinderCircleForm : public TcPlaneCircleForm {
  ZQ_CLASS(TcCylinderCircleForm, TcPlaneCircleForm)
 public:
  explicit TcCylinderCircleForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;

  model::TContCylinderCircle* Contact() const;
  bool VariableRadii() const;
  void SetVariableRadii(bool Value);
  void btnRadiiTypeClick(TObject* Sender);
  void cbAxisCurveListChange(TObject* Sender);
  void cbRadiiCurveListChange(TObject* Sender);
  void chkVisibleClick(TObject* Sender);

  ui::TRadioGroup* rgContactType;
  ui::TLabel* Label3;
  ui::TComboBox* cbAxisCurveList;
  ui::TGroupBox* gbCylinderRadii;
  ui::TRadioButton* btnContstantRadii;
  ui::TRadioButton* btnVariableRadii;
  ui::TLabel* Label2;
  base::TZqEdit* edR2;
  ui::TLabel* lbRadiiCurve;
  ui::TComboBox* cbRadiiCurveList;
  ui::TLabel* Label1;
  base::TZqEdit* edH;
  ui::TCheckBox* chkVisible;
};

// A sphere of the first body against a sphere of the second body.
class TContSphereSphereForm : public TContBasicForm {
  ZQ_CLASS(TContSphereSphereForm, TContBasicForm)
 public:
  explicit TContSphereSphereForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;

  model::TContSphereSphere* Spheres() const;
  void btnFromImage1Click(TObject* Sender);
  void SetFromImageMode(int Mode);
  void SelectPointFromImage(TObject* Picked);
  void chkInternalClick(TObject* Sender);

  ui::TCheckBox* chkInternal;
  ui::TGroupBox* GBSphere0;
  ui::TGroupBox* GBSphere1;
  ui::TSpeedButton* btnFromImage1;
  ui::TSpeedButton* btnFromImage2;
  base::TZqEdit* edS1X;
  base::TZqEdit* edS1Y;
  base::TZqEdit* edS1Z;
  base::TZqEdit* EdS1R;
  base::TZqEdit* EdS2X;
  base::TZqEdit* EdS2Y;
  base::TZqEdit* EdS2Z;
  base::TZqEdit* edS2R;
};

// ---------------------------------------------------------------- Z-surfaces

// The description of a Z-surface, shared by the Z-surface forms and the
// points form: an expression of p1 and p2, a function's name, or a
// polygonal graphic object of the model.
class TZSurfaceGroup {
 public:
  // WarnSize: choosing the graphic object warns (text 2095) when the
  // model's size is not 1.
  TZSurfaceGroup(TContBasicForm* Form, ui::TWinControl* Parent, bool WarnSize);

  model::TZSurfaceFunction* Surface() const;
  // Shows the controls of the description kind.
  void Refresh();
  // The preparation button: enabled for a chosen object that needs it.
  void RefreshEnabled();
  void rgFunctionTypeClick();
  // The exits of the expression and the name edit (after the data form's
  // checks).
  void FunctionExit();
  void FunctionNameExit();
  void cbPolyhedronChange();
  void cbPolyhedronKeyDown(uint16_t& Key);
  // The form's exit handlers pass every exit on: the group's own edits are
  // stored (after the form's checks).
  void ExitOf(TObject* Sender);
  // The Delete key in the closed object list: true when handled.
  bool KeyDownOf(TObject* Sender, uint16_t& Key);
  void btnPolyhedronZSurfaceRefreshClick();

  ui::TGroupBox* gbZContact;
  ui::TRadioGroup* rgFunctionType;
  ui::TPanel* PanelDetails;
  base::TZqEdit* edFunction;
  ui::TLabel* lbIdentifier;
  ui::TEdit* edFunctionName;
  ui::TLabel* lbArgument;
  ui::TComboBox* cbPolyhedron;
  ui::TSpeedButton* btnPolyhedronZSurfaceRefresh;
  // How a new description kind is shown: the form's refresh (the circle
  // form adds its normal choice); Refresh when unset.
  std::function<void()> RefreshAll;

 private:
  model::TBasicElement* Data() const;
  TContBasicForm* fForm;
  bool fWarnSize;
};

class TZContactForm : public TContBasicForm {
  ZQ_CLASS(TZContactForm, TContBasicForm)
 public:
  explicit TZContactForm(ui::TComponent* Owner);
  ~TZContactForm() override;
  void edFunctionNameExit(TObject* Sender) override;
  void edParGOExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  void ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  virtual void RefreshFunctionType();

  std::unique_ptr<TZSurfaceGroup> ZGroup;
};

class TZContactSphereForm : public TZContactForm {
  ZQ_CLASS(TZContactSphereForm, TZContactForm)
 public:
  explicit TZContactSphereForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  virtual void SelectPointFromImage(TObject* Picked);
  void btnFromImage1Click(TObject* Sender);
  void TabSheet2Resize(TObject* Sender);

  ui::TGroupBox* GBSphere;
  ui::TSpeedButton* btnFromImage1;
  base::TZqEdit* EdSX;
  base::TZqEdit* EdSY;
  base::TZqEdit* EdSZ;
  base::TZqEdit* edSR;
};

class TZContactCircleForm : public TZContactSphereForm {
  ZQ_CLASS(TZContactCircleForm, TZContactSphereForm)
 public:
  explicit TZContactCircleForm(ui::TComponent* Owner);
  void edNumericExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void RefreshFunctionType() override;
  void SelectPointFromImage(TObject* Picked) override;
  void cbNormalDirectionChange(TObject* Sender);

  base::TZqEdit* edCEX;
  base::TZqEdit* edCEY;
  base::TZqEdit* edCEZ;
  ui::TLabel* lNormalDirection;
  ui::TComboBox* cbNormalDirection;
};

// The point set against a Z-surface (the plane controls hidden).
class TcZPointForm : public TcPlanePointForm {
  ZQ_CLASS(TcZPointForm, TcPlanePointForm)
 public:
  explicit TcZPointForm(ui::TComponent* Owner);
  ~TcZPointForm() override;
  void edFunctionNameExit(TObject* Sender) override;
  void edParGOExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void ComboBoxKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;

  std::unique_ptr<TZSurfaceGroup> ZGroup;
};

// ---------------------------------------------------------------- points and curves

class TContPointForm : public TContBasicForm {
  ZQ_CLASS(TContPointForm, TContBasicForm)
 public:
  explicit TContPointForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void btnFromImage1Click(TObject* Sender);
  void SelectPointFromImage(TObject* Picked);
  void TabSheet2Resize(TObject* Sender);

  ui::TGroupBox* GBSphere;
  ui::TSpeedButton* btnFromImage1;
  base::TZqEdit* EdX;
  base::TZqEdit* EdY;
  base::TZqEdit* EdZ;
};

class TCFrcPointCurveForm : public TContPointForm {
  ZQ_CLASS(TCFrcPointCurveForm, TContPointForm)
 public:
  explicit TCFrcPointCurveForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  model::TContPointCurve* CFrc() const;
  void cbCurveListChange(TObject* Sender);
  void chkVisibleClick(TObject* Sender);
  void chkDisableIfOutClick(TObject* Sender);

  ui::TGroupBox* GroupBox1;
  ui::TComboBox* cbCurveList;
  ui::TCheckBox* chkVisible;
  ui::TCheckBox* chkDisableIfOut;
};

// ---------------------------------------------------------------- points against a cylinder

// Puts Count points at equal angles counter-clockwise about the normal on
// the circle of radius R about Center in the plane normal to Normal,
// starting from the direction the normal chooses. False (no points) for a
// count below 1.
bool PointsOnCircle(const numerics::TVector3& Center, const numerics::TVector3& Normal, double R, int Count,
                    std::vector<numerics::TVector3>& Points);

// The largest number of points the dialog makes.
constexpr int MaxPointsOnCircle = 100000;

class TFEMInputPointsOnCircleForm : public ui::TForm {
  ZQ_CLASS(TFEMInputPointsOnCircleForm, ui::TForm)
 public:
  explicit TFEMInputPointsOnCircleForm(ui::TComponent* Owner);
  void FormShow(TObject* Sender);
  // Reads the fields and computes the points; a field that is not a number,
  // or a count outside 1 to 100000, is named in message 686, takes the focus
  // and keeps the dialog open.
  void btnOKClick(TObject* Sender);

  std::vector<numerics::TVector3> Points;
  ui::TLabel* lbPoint;
  base::TZqEdit* edX;
  base::TZqEdit* edY;
  base::TZqEdit* edZ;
  ui::TLabel* lbPlaneNormal;
  base::TZqEdit* edEx;
  base::TZqEdit* edEy;
  base::TZqEdit* edEz;
  ui::TLabel* Label1;
  base::TZqEdit* edCylinderR;
  ui::TLabel* lbMinimalValue;
  base::TZqEdit* umedPointsCount;
  ui::TPanel* PanelForButtons;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
};

// Runs the points-on-circle dialog modally and answers its modal result.
// Unset, the dialog's own ShowModal runs.
using TPointsOnCircleRunner = std::function<int(TFEMInputPointsOnCircleForm& Dialog)>;
TPointsOnCircleRunner& PointsOnCircleRunner();

class TcFrcPointsCylinderForm : public TcPlanePointForm {
  ZQ_CLASS(TcFrcPointsCylinderForm, TcPlanePointForm)
 public:
  explicit TcFrcPointsCylinderForm(ui::TComponent* Owner);
  void edConstExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;

  void RefreshAxisControls();
  void rgAxisTypeClick(TObject* Sender);
  void cbCurveListChange(TObject* Sender);
  void chkExternalClick(TObject* Sender);
  void chkVisibleClick(TObject* Sender);
  void tbtnGetOnCircleClick(TObject* Sender);

  model::TContPointsCylinder* Contact = nullptr;
  std::string aGbCylinderCaption;
  ui::TCheckBox* chkExternal;
  ui::TRadioGroup* rgAxisType;
  ui::TLabel* Label1;
  base::TZqEdit* edCylinderR;
  ui::TLabel* lbAxisCurve;
  ui::TComboBox* cbCurveList;
  ui::TCheckBox* chkVisible;
  ui::TSpeedButton* tbtnGetOnCircle;
};

// The model's curves by name in a combo box, and the position of a curve
// there (text 722 shown for a curve the model does not hold).
void FillCurveList(ui::TComboBox* Combo, model::TZQCustomObject* Model);
void ShowCurve(ui::TComboBox* Combo, model::TZQCustomObject* Model, const model::TZQCurve* Curve);
model::TZQCurve* CurveAt(model::TZQCustomObject* Model, int Index);

}  // namespace zq::forms
