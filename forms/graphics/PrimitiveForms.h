#pragma once
// The sub-forms of the primitive graphic element kinds: bar (TBoxForm),
// ellipse (TEllForm), spring coil (TSprForm), ellipsoid (TEldForm),
// cylinder or cone (TCylForm) and 3D spring (TSpringGEForm). Each edits the
// input record of its kind in the graphic element form's current element:
// sizes are expressions stored when the shared check accepts them and they
// changed, counts and angles are spin edits. Every change goes up to the
// graphic element form, which rebuilds the mesh.

#include <variant>

#include "forms/graphics/GrEForm.h"
#include "graphics/GraphicElement.h"

namespace zq::forms {

// A primitive sub-form: the record of kind T of the element.
template <class T>
class TPrimitiveForm : public TGESubForm {
 public:
  explicit TPrimitiveForm(ui::TComponent* Owner) : TGESubForm(Owner) {}
  T* Rec() const {
    graphics::TGraphicElement* ge = GE();
    return ge ? std::get_if<T>(&ge->inpelem) : nullptr;
  }
  static T* RecOf(model::TBasicElement* Element) {
    auto* ge = dynamic_cast<graphics::TGraphicElement*>(Element);
    return ge ? std::get_if<T>(&ge->inpelem) : nullptr;
  }

 protected:
  // A labelled expression edit of advanced-constant kind.
  base::TZqEdit* AddEdit(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                         const std::string& Hint, int Tag, int Top);
  // A labelled spin edit.
  base::TZqRXSpinEdit* AddSpin(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption, int Tag,
                               int Top, double Min, double Max, double Step, bool Float = false);
};

class TBoxForm : public TPrimitiveForm<graphics::IBarRec> {
  ZQ_CLASS(TBoxForm, TGESubForm)
 public:
  explicit TBoxForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  bool GetCurrentData(model::TBasicElement* Element) override;
  void edConstExprExit(TObject* Sender) override;
  void seDiscretizationChange(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  base::TZqEdit* edA;
  base::TZqEdit* edB;
  base::TZqEdit* edC;
  ui::TLabel* lbDiscretization;
  base::TZqRXSpinEdit* seDiscretization;
};

class TEldForm : public TPrimitiveForm<graphics::IEldRec> {
  ZQ_CLASS(TEldForm, TGESubForm)
 public:
  explicit TEldForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  bool GetCurrentData(model::TBasicElement* Element) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void PanelDataResize(TObject* Sender) override;
  ui::TGroupBox* gbAxes;
  ui::TGroupBox* gbDiscretization;
  base::TZqEdit* edA;
  base::TZqEdit* edB;
  base::TZqEdit* edC;
  base::TZqRXSpinEdit* seLongitude;
  base::TZqRXSpinEdit* seMeridian;
};

class TEllForm : public TPrimitiveForm<graphics::IEllRec> {
  ZQ_CLASS(TEllForm, TGESubForm)
 public:
  explicit TEllForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void cbFillClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  ui::TGroupBox* gbAxes;
  base::TZqEdit* edA;
  base::TZqEdit* edB;
  base::TZqRXSpinEdit* seF1;
  base::TZqRXSpinEdit* seF2;
  base::TZqRXSpinEdit* seN;
  ui::TCheckBox* cbFill;
};

class TSprForm : public TPrimitiveForm<graphics::ISprRec> {
  ZQ_CLASS(TSprForm, TGESubForm)
 public:
  explicit TSprForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  bool GetCurrentData(model::TBasicElement* Element) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void PanelDataResize(TObject* Sender) override;
  base::TZqEdit* edR;
  base::TZqEdit* edH;
  base::TZqRXSpinEdit* seN;
  base::TZqRXSpinEdit* seNP;
};

class TCylForm : public TPrimitiveForm<graphics::ICylRec> {
  ZQ_CLASS(TCylForm, TGESubForm)
 public:
  explicit TCylForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  bool GetCurrentData(model::TBasicElement* Element) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void seNCChange(TObject* Sender);
  void cbClosingStyleChange(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  // Two equal angles other than 0 and 0 never stay equal: the end angle
  // becomes the start angle + 1e-10.
  static void SeparateAngles(double f1, double& f2);
  base::TZqEdit* edA;
  base::TZqEdit* edB;
  base::TZqEdit* edH;
  base::TZqRXSpinEdit* seAngle1;
  base::TZqRXSpinEdit* seAngle2;
  ui::TGroupBox* gbPoints;
  base::TZqRXSpinEdit* seNC;
  base::TZqRXSpinEdit* seNl;
  ui::TComboBox* cbClosingStyle;
};

class TSpringGEForm : public TPrimitiveForm<graphics::ISpr3DRec> {
  ZQ_CLASS(TSpringGEForm, TGESubForm)
 public:
  explicit TSpringGEForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void grSpringTypeClick(TObject* Sender);
  void PanelDataResize(TObject* Sender) override;
  base::TZqEdit* edR;
  base::TZqEdit* edH;
  base::TZqEdit* edDRod;
  base::TZqRXSpinEdit* seN;
  base::TZqRXSpinEdit* seNP1;
  base::TZqRXSpinEdit* seNP2;
  ui::TRadioGroup* grSpringType;
};

}  // namespace zq::forms
