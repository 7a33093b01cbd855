#pragma once
// The editors of an elementary transformation's kind data, one per form
// group: TETTcForm (TC: three shift expressions), TTvRvForm (TV, RV: the
// axis, the initial coordinate and the joint force law), TETTtRtForm (TT,
// RT: the axis and the time function) and TETRcForm (RC: the axis and the
// angle in degrees). All derive from TETForm.
//
// The general joint form hosts one of them at a time:
//
//   auto* f = new TTvRvForm(this);        // OwnerForm becomes this
//   f->PanelData->SetParent(PanelForData);
//   f->ReplaceCurrentData(et->Data());     // the ET's data object
//   f->SetETType(et->ETType());
//
// ETFormIndex gives the form group of a kind and CreateETForm the editor of
// a group, so another host builds the same pairing.

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "numerics/VecMat3D.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"

namespace zq::model {
class TETGeneral;
}

namespace zq::forms {

class TTimeForm;

// The axis preset an axis shows: 1, 2, 3 for a vector with exactly one
// nonzero component (x, y, z; compared exactly, any length or sign), 0 for
// every other vector, the zero vector included.
int ClassifyETAxis(const numerics::TVector3& Axis);

// The form group of an ET kind: -1 none, 0 TC, 1 RC, 2 TT and RT, 3 TV
// and RV.
int ETFormIndex(int Kind);
// A new editor of a form group (null for -1) with Owner as owner.
class TETForm;
TETForm* CreateETForm(int FormIndex, ui::TComponent* Owner);

class TETForm : public TDataForm {
  ZQ_CLASS(TETForm, TDataForm)
 public:
  explicit TETForm(ui::TComponent* Owner);

  int ETType() const { return fETType; }
  virtual void SetETType(int Value) { fETType = Value; }
  // Binds the kind data object and classifies its axis.
  void SetCurrentData(model::TBasicElement* Value) override;
  // The shared marking; a change repaints every open 3D window.
  void SetDataModification(bool Value) override;
  // Items 1 to 3 set the axis to the unit vector of x, y, z.
  void cbVectorChange(TObject* Sender);
  void TabSheet1Resize(TObject* Sender);
  // The axis data object (null for a TC or without data).
  model::TETGeneral* General() const;

  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TGroupBox* GroupBox2;
  ui::TLabel* LabelEdEX;
  ui::TLabel* LabelEdEY;
  ui::TLabel* LabelEdEZ;
  base::TZqEdit* edEX;
  base::TZqEdit* edEY;
  base::TZqEdit* edEZ;
  ui::TComboBox* cbVector;

 protected:
  // The edits take plain numbers with the help context given.
  void UseNumericAxisEdits(int HelpContext);
  // The axis components as numbers in the edits.
  void ShowAxisNumbers();
  // After the shared numeric check: a text the check accepted and that
  // differs from the entry text goes into the component of the edit's tag
  // when it changes it. True when the component changed.
  bool StoreAxisComponent(TObject* Sender);
  int fETType = -1;
};

class TETTcForm : public TETForm {
  ZQ_CLASS(TETTcForm, TETForm)
 public:
  explicit TETTcForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  bool GetCurrentData(model::TBasicElement*) override { return true; }
};

class TTvRvForm : public TETForm {
  ZQ_CLASS(TTvRvForm, TETForm)
 public:
  explicit TTvRvForm(ui::TComponent* Owner);
  // Also the step of seX0: 1 (degree) for RV, a tenth of the model's size
  // for TV.
  void SetETType(int Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void edNumericExprExit(TObject* Sender) override;
  // Applies seX0 only while its ButtonUsed is set (arrows, Enter, leaving).
  void SpinEditChanged(TObject* Sender) override;
  void chkFixationClick(TObject* Sender);
  void TabSheet2Resize(TObject* Sender);
  void Panel1Resize(TObject* Sender);

  TDataForm* ScalarForceForm = nullptr;
  ui::TPageControl* PageControl2;
  ui::TTabSheet* TabSheet2;
  ui::TTabSheet* TabSheet3;
  ui::TGroupBox* GroupBox1;
  ui::TLabel* LabelSeX0;
  base::TZqRXSpinEdit* seX0;
  ui::TCheckBox* chkFixation;
  ui::TPanel* PanelForForce;
  ui::TPanel* Panel1;
  ui::TLabel* LabelCbJFrcType;
  base::TZQComboBoxEx* cbJFrcType;
};

class TETTtRtForm : public TETForm {
  ZQ_CLASS(TETTtRtForm, TETForm)
 public:
  explicit TETTtRtForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edNumericExprExit(TObject* Sender) override;

  TTimeForm* TimeForm = nullptr;
};

class TETRcForm : public TETForm {
  ZQ_CLASS(TETRcForm, TETForm)
 public:
  explicit TETRcForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  // A change that leaves the zero axis is stored without a mark.
  void edNumericExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;

  ui::TLabel* Label1;
  base::TZqRXSpinEdit* seAngle;
};

}  // namespace zq::forms
