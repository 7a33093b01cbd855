#pragma once
// The forms of the kind-specific data of a joint, embedded in the joint
// form's data panel: the joint points of both bodies (TJointSimpleForm),
// two joint vectors (TJoint2VectorsForm), the mate of a CAD mate joint
// (TMateForm), the length and time function of a rod (TRodForm) and the
// initial orientation and translations of a fictitious joint
// (TFictJointForm). The element bound is the joint data object; the owner
// form is the joint form, whose element is the joint.

#include <functional>

#include "base/ui/ZQComps.h"
#include "numerics/VecMat3D.h"
#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TJoint;
class TJointData;
class TMateJoint;
class TTimeFunction;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::forms {

class TJointSimpleForm : public TDataForm {
  ZQ_CLASS(TJointSimpleForm, TDataForm)
 public:
  explicit TJointSimpleForm(ui::TComponent* Owner);
  ~TJointSimpleForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  void edConstExprExit(TObject* Sender) override;

  virtual void SelectPoint(TObject* Picked);
  virtual void SetBodyNames();
  // A point chosen in the joint form's pick menu: its coordinates become
  // the attachment point on the point's side (after a question when they
  // are not constants of this model, or come from another model).
  void puPointClick(model::TZQ3DPoint* Point, TObject* Sender);
  void btnFromImageClick(TObject* Sender);
  void SetFromImageMode(int Value);
  int FromImageMode() const { return fFromImageMode; }
  void tsGeometryResize(TObject* Sender);

  model::TJointData* Data() const;
  // The joint of the owner form.
  model::TJoint* Joint() const;

  TSelectionPointEx onSelectPointEx;
  model::TZQ3DPoint* SelectedPoint = nullptr;

  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsGeometry;
  ui::TTabSheet* tsCoordinates;
  ui::TGroupBox* GroupBox1;
  ui::TLabel* lbBody1;
  ui::TLabel* lbBody2;
  base::TZqEdit* edX1;
  base::TZqEdit* edY1;
  base::TZqEdit* edZ1;
  base::TZqEdit* edX2;
  base::TZqEdit* edY2;
  base::TZqEdit* edZ2;
  ui::TSpeedButton* btnFromImage1;
  ui::TSpeedButton* btnFromImage2;
  ui::TPopupMenu* puSelectNodes;

 protected:
  // The picked point as the attachment point of the button's side.
  void TakePickedPoint(ui::TSpeedButton* Button);
  void ShowPoints();
  base::TZqEdit* PointEdit(int Index) const;
  int fFromImageMode = -1;
};

class TJoint2VectorsForm : public TJointSimpleForm {
  ZQ_CLASS(TJoint2VectorsForm, TJointSimpleForm)
 public:
  explicit TJoint2VectorsForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void edNumericExprExit(TObject* Sender) override;
  void SelectPoint(TObject* Picked) override;
  void SetBodyNames() override;
  // Vector 1 or 2 of the data.
  virtual numerics::TVector3 GetJVector(int Index) const;
  virtual void SetJVector(int Index, const numerics::TVector3& Value);
  void cbVectorChange(TObject* Sender);

  ui::TGroupBox* GroupBox2;
  ui::TLabel* lbBodyVect1;
  ui::TLabel* lbBodyVect2;
  ui::TComboBox* cbVector1;
  ui::TComboBox* cbVector2;
  base::TZqEdit* edEX1;
  base::TZqEdit* edEY1;
  base::TZqEdit* edEZ1;
  base::TZqEdit* edEX2;
  base::TZqEdit* edEY2;
  base::TZqEdit* edEZ2;

 protected:
  void ShowVectors();
};

// The vector combos' row of a vector: 1, 2, 3 for a vector on the x, y or z
// axis (only that component nonzero), else 0 ("Пользователь").
int AxisRowOfVector(const numerics::TVector3& Vector);

// The mate types of the combo's rows 0 to 4 (coincident, concentric,
// parallel, distance, angle), and the row of a type (-1 for any other).
int MateTypeOfRow(int Row);
int MateRowOfType(int Type);

class TMateForm : public TJoint2VectorsForm {
  ZQ_CLASS(TMateForm, TJoint2VectorsForm)
 public:
  explicit TMateForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  // Shows the stored type: its row (text 722 for a type without one) and
  // the parameter panel of the distance and angle mates.
  void GetlMateType();
  // Stores the type of a row (warning 1282 when it does not fit the sides).
  void SetlMateType(int Row);
  void cbMateTypeChange(TObject* Sender);
  void cbManifoldChange(TObject* Sender);
  model::TMateJoint* Mate() const { return MateJoint; }

  ui::TPanel* Panel1;
  ui::TLabel* Label1;
  ui::TComboBoxEx* cbMateType;
  ui::TGroupBox* GroupBox3;
  ui::TLabel* lbFirst;
  ui::TLabel* lbSecond;
  ui::TComboBox* cbManifold1;
  ui::TComboBox* cbManifold2;
  ui::TPanel* PanelMateParam;
  ui::TLabel* lbMateParam;
  base::TZqEdit* edMateParam;
  ui::TPanel* PanelForAlign;
  ui::TSpeedButton* btnAlignSame;
  ui::TSpeedButton* btnAlignAgainst;

 private:
  void ShowParameterPanel(int Type);
  model::TMateJoint* MateJoint = nullptr;
};

// The time-function form the rod form embeds: made by the factory, shown
// by the show hook. While they are not installed a page that shows the
// time function's record stands in.
struct TTimeFormHooks {
  std::function<TDataForm*(ui::TComponent* Owner)> Create;
  std::function<void(TDataForm* Form, model::TTimeFunction* Function)> Show;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("Create", Create);
    Visit("Show", Show);
  }
};
TTimeFormHooks& TimeFormHooks();

class TRodForm : public TJointSimpleForm {
  ZQ_CLASS(TRodForm, TJointSimpleForm)
 public:
  explicit TRodForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  // The rod's current length (text 728 when a body is missing).
  void SetLength();

  TDataForm* TimeForm = nullptr;
  ui::TPanel* Panel1;
  ui::TLabel* lbL;
  ui::TLabel* lbLength;
};

class TFictJointForm : public TJointSimpleForm {
  ZQ_CLASS(TFictJointForm, TJointSimpleForm)
 public:
  explicit TFictJointForm(ui::TComponent* Owner);

  void SetCurrentData(model::TBasicElement* Value) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbVector1Change(TObject* Sender);
  void chkXClick(TObject* Sender);

  ui::TGroupBox* gbox1;
  ui::TComboBox* cbVector1;
  base::TZqRXSpinEdit* seEx;
  base::TZqRXSpinEdit* seEy;
  base::TZqRXSpinEdit* seEz;
  base::TZqRXSpinEdit* seAngle;
  ui::TGroupBox* GroupBox3;
  base::TZqRXSpinEdit* seX;
  base::TZqRXSpinEdit* seY;
  base::TZqRXSpinEdit* seZ;
  ui::TCheckBox* chkX;
};

// A page that shows an element's record as text, read-only: it stands in
// for the editor forms that are not built yet.
class TRecordPageForm : public TDataForm {
  ZQ_CLASS(TRecordPageForm, TDataForm)
 public:
  explicit TRecordPageForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  // Shows the record of any readable and writable object (null: nothing).
  void ShowRecord(base::TReadWriteElement* Element);
  ui::TMemo* Memo;
};

}  // namespace zq::forms
