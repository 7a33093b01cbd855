#pragma once
// The list form of the joints of a model: a two-body form with the joint's
// weight (which steers which joints are cut when loops are closed), its
// degrees of freedom and cut state, names made from the two bodies, and a
// data panel that embeds the form of the joint's kind-specific data.

#include <array>

#include "forms/TwoBodyForm.h"

namespace zq::model {
class TJoint;
}

namespace zq::forms {

class TJointSimpleForm;

// The form of kind 3 joints (a plain list of elementary transformations),
// which also edits constant transformations. While it is not installed the
// CAD generalized-joint form stands in for it. A list form made by it is
// given the joint's list of transformations (ReplaceData), any other form
// the joint data.
TDataFormFactory& GeneralJointFormFactory();

class TJointForm : public TTwoBodyForm {
  ZQ_CLASS(TJointForm, TTwoBodyForm)
 public:
  explicit TJointForm(ui::TComponent* Owner);
  ~TJointForm() override;

  // ---- TDataForm, TDataListForm, TTwoBodyForm
  void cDataModified(TObject* Sender) override;
  void SetDataModification(bool Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetLocalListFocus() override;
  void edNameExit(TObject* Sender) override;
  void btnDeleteClick(TObject* Sender) override;
  void btnAddClick(TObject* Sender) override;
  void SetElementTypeByIndex(int Value) override;
  void cbElementTypeChange(TObject* Sender) override;
  void SetElementType(int Value) override;
  void RefreshBodyMenu() override;
  void puPointClick(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;

  // ---- the joint form's own operations
  void SetNDOF();
  void SetMore(bool Value);
  bool More() const { return fMore; }
  void btnMoreClick(TObject* Sender);
  // The list form's OnStartDeleting while the model has a joint sequence:
  // the sequence follows the numbers of the joints that remain.
  void JointStartDeleting(model::TBasicElement* Element, bool RecalcTree);
  // The pick of an embedded joint data form: the point's body becomes body
  // 1 (Index 1) or body 2 of the joint.
  void SelectPoint(TObject* Picked, int Index);
  void btnConvertToGeneralizedClick(TObject* Sender);
  void PanelConvertToGeneralizedResize(TObject* Sender);

  model::TJoint* Joint() const;
  // The embedded joint data form when it is one of the joint-point forms.
  TJointSimpleForm* JointDataForm() const;

  // The form of each joint kind (empty: the data panel stays empty).
  std::array<TDataFormFactory, 13> JointForms;

  ui::TSpeedButton* tbtnMoreLess;
  ui::TPanel* PanelForWeight;
  ui::TLabel* Label1;
  base::TZqRXSpinEdit* seJointWeight;
  ui::TLabel* lbNDOF;
  ui::TLabel* lbCut;
  ui::TPanel* PanelConvertToGeneralized;
  ui::TSpeedButton* btnConvertToGeneralized;
  ui::TLabel* lbConvertToGeneralized;

 private:
  // Shows the joint again (the controls filled without recording a change).
  void ShowAgain();
  void ArrangeHeader();
  bool fMore = false;
};

}  // namespace zq::forms
