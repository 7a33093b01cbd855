#pragma once
// The sub-forms of the last graphic element kinds: a reference to another
// graphic object of the model (TGeGoForm, kind GO), which can also dissolve
// references into placed copies of the referenced elements; the link, a
// rounded bar between two points (TGeLinkForm); and the plate spanned by
// three points (TGEPlateForm).

#include <string>

#include "forms/graphics/GrEForm.h"
#include "platform/ui/Menus.h"

namespace zq::forms {

class TGeGoForm : public TGESubForm {
  ZQ_CLASS(TGeGoForm, TGESubForm)
 public:
  explicit TGeGoForm(ui::TComponent* Owner);
  ~TGeGoForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void cbgoChange(TObject* Sender);
  void btnToGoClick(TObject* Sender);
  // Tag 0 (miCurrent): the current reference becomes placed copies of the
  // referenced elements at its place. Tag 1 (miAll): every reference of the
  // object goes, and the placed copies of all follow the other elements.
  void miAllClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  // The referenced index of the element, -1 for none.
  int ReferenceIndex() const;

  ui::TLabel* lbGO;
  ui::TComboBox* cbgo;
  ui::TBitBtn* btnToGo;
  ui::TBitBtn* btnInclude;
  ui::TPopupMenu* puInclude;
  ui::TMenuItem* miCurrent;
  ui::TMenuItem* miAll;
};

class TGeLinkForm : public TGESubForm {
  ZQ_CLASS(TGeLinkForm, TGESubForm)
 public:
  explicit TGeLinkForm(ui::TComponent* Owner);
  // The text of field Index: 1 to 6 (plate: 9) the point coordinates, 10
  // the rounding radius, 11 the thickness; empty for other indices.
  virtual std::string GetDataString(int Index);
  // Stores Text into field Index and marks the form modified (other
  // indices are ignored).
  virtual void SetDataString(int Index, const std::string& Text);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void chkAdditionalLinkRotationClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;

  int GeType = 10;
  ui::TGroupBox* gbPoints;
  base::TZqEdit* edX1;
  base::TZqEdit* edY1;
  base::TZqEdit* edZ1;
  base::TZqEdit* edX2;
  base::TZqEdit* edY2;
  base::TZqEdit* edZ2;
  ui::TPanel* Panel1;
  base::TZqEdit* edRadius;
  base::TZqEdit* edWidth;
  ui::TCheckBox* chkAdditionalLinkRotation;

 protected:
  base::TZqEdit* MakeCoordinate(const std::string& Name, const std::string& Hint, int Tag, int Left, int Top);
  // Shows the edit's field with its value hint.
  void ShowField(base::TZqEdit* Edit);
};

class TGEPlateForm : public TGeLinkForm {
  ZQ_CLASS(TGEPlateForm, TGeLinkForm)
 public:
  explicit TGEPlateForm(ui::TComponent* Owner);
  std::string GetDataString(int Index) override;
  void SetDataString(int Index, const std::string& Text) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void PanelDataResize(TObject* Sender) override;
  base::TZqEdit* edX3;
  base::TZqEdit* edY3;
  base::TZqEdit* edZ3;
};

}  // namespace zq::forms
