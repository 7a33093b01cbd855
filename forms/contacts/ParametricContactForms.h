#pragma once
// The forms of parametric contacts: one page per body, each with the
// surfaces of that body; a surface shows its position and either its own
// parametric element (x, y, z over p1 and p2, their ranges and grid counts)
// or a reference to a parametric element of the body's graphic object.
// Everything shown belongs to the element the surface uses now: a change
// that makes it use another element binds the form to that one.

#include <memory>
#include <string>
#include <vector>

#include "forms/DataForm.h"

namespace zq::graphics {
class TGraphicElement;
class TSingleParSf;
}  // namespace zq::graphics

namespace zq::model {
class TContParametric;
}

namespace zq::forms {

class TPositionForm;

// The surface's element: equations, parameter ranges, normals, sliding.
class TParContMapForm : public TDataForm {
  ZQ_CLASS(TParContMapForm, TDataForm)
 public:
  explicit TParContMapForm(ui::TComponent* Owner);
  void edParGOExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SpinEditChanged(TObject* Sender) override;
  void PanelDataResize(TObject* Sender) override;
  void chkReverseNormalClick(TObject* Sender);
  void chkDrawNormalsClick(TObject* Sender);
  void rgSlidingPClick(TObject* Sender);

  graphics::TGraphicElement* GE = nullptr;
  graphics::TSingleParSf* SingleParSf = nullptr;
  model::TContParametric* ContParametric = nullptr;
  int SFIndex = 1;

  ui::TGroupBox* gbSFDescription;
  base::TZqEdit* edX;
  base::TZqEdit* edY;
  base::TZqEdit* edZ;
  ui::TGroupBox* gbParValue;
  base::TZqRXSpinEdit* seP1Min;
  base::TZqRXSpinEdit* seP1Max;
  base::TZqRXSpinEdit* seNP1;
  base::TZqRXSpinEdit* seP2Min;
  base::TZqRXSpinEdit* seP2Max;
  base::TZqRXSpinEdit* seNP2;
  ui::TCheckBox* chkReverseNormal;
  ui::TCheckBox* chkDrawNormals;
  ui::TRadioGroup* rgSlidingP;

 protected:
  // The counts shown again from the element.
  void ShowCounts();
  void Changed(ui::TControl* Control);
};

// The surface form with the choice between an own element and a reference.
class TParContMapMainForm : public TParContMapForm {
  ZQ_CLASS(TParContMapMainForm, TParContMapForm)
 public:
  explicit TParContMapMainForm(ui::TComponent* Owner);
  ~TParContMapMainForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;

  bool ReferenceGE() const;
  void SetReferenceGE(bool Value);
  void rgSFDescriptionTypeClick(TObject* Sender);
  void cbSFRefChange(TObject* Sender);
  // The list of the body's parametric elements built anew.
  void RefreshContactBody();

  ui::TRadioGroup* rgSFDescriptionType;
  ui::TComboBox* cbSFRef;
  std::unique_ptr<TStringList> GEList;

 private:
  // Binds the form again when the surface now uses another element.
  void RebindWhenElementChanged();
};

// The same surface form without additions (never bound).
class TParContMapPlusForm : public TParContMapForm {
  ZQ_CLASS(TParContMapPlusForm, TParContMapForm)
 public:
  explicit TParContMapPlusForm(ui::TComponent* Owner) : TParContMapForm(Owner) { SetName("ParContMapPlusForm"); }
};

// The surfaces of one body: a tab per surface, with adding, copying,
// deleting and naming of the list form, and the chosen one on the pages
// "Положение" and "Поверхность".
class TParContSFForm : public TDataListForm {
  ZQ_CLASS(TParContSFForm, TDataListForm)
 public:
  explicit TParContSFForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  // A new or copied surface belongs to this body's list and to the contact
  // element of the list.
  void InitData(model::TBasicElement* lData) override;
  // Shows a list of surfaces (null: none); unnamed surfaces are named by
  // their place ("SF1", "SF2" ...).
  void ReplaceData(numerics::TOOList* NewDataList) override;
  int SfIndex() const { return fSfIndex; }
  void SetSfIndex(int Value);
  void BodyChanged();

  // The list's tab control (the list form's own).
  ui::TTabControl* tcMapList;
  ui::TPageControl* pcMap;
  ui::TTabSheet* tsPosition;
  ui::TTabSheet* tsData;
  ui::TTabSheet* tsDataPlus;
  graphics::TSingleParSf* SingleParSf = nullptr;
  TPositionForm* PositionForm;
  TParContMapMainForm* ParContMapMainForm;
  TParContMapPlusForm* ParContMapPlusForm;
  // The contact data whose list is shown (set by the contact's form).
  model::TContParametric* ContParametric = nullptr;

 private:
  int fSfIndex = 1;
};

// The editor of a parametric contact's data: a page per body.
class TParContForm : public TDataForm {
  ZQ_CLASS(TParContForm, TDataForm)
 public:
  explicit TParContForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  // Body Index (1 or 2) of the element changed.
  void BodyChanched(int Index);

  model::TContParametric* ContParametric = nullptr;
  ui::TPageControl* pcParContPare;
  ui::TTabSheet* tsSF1;
  ui::TTabSheet* tsSF2;
  TParContSFForm* ParContSF1Form;
  TParContSFForm* ParContSF2Form;
};

}  // namespace zq::forms
