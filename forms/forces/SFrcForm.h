#pragma once
// The list form of the special forces of a model: a two-point form whose
// type list offers the eight kinds of special force (gear pair, chain gear,
// combined friction, cam, spring, rack and pinion, bushing, air spring) and
// which embeds the form of the shown element's kind below its header.
//
// List positions count from the gear pair: position = kind ordinal - 1, and
// an element without a kind has position -1 (the list then shows text 723).
// The embedded form is made from the table sFrcForms by position; it is
// re-bound, not re-made, while the kind stays the same.

#include <array>

#include "forms/TwoPointForm.h"
#include "numerics/VecMat3D.h"

namespace zq::model {
class TSpecialFrc;
}

namespace zq::forms {

// Gives the type list of a two-body form a row of its own above the body
// labels.
void MakeTypeRow(TTwoBodyForm* Form);

class TsFrcForm : public TbiBdbiPtForm {
  ZQ_CLASS(TsFrcForm, TbiBdbiPtForm)
 public:
  static constexpr int FormSlots = 17;
  explicit TsFrcForm(ui::TComponent* Owner);
  ~TsFrcForm() override;

  void SetDataModification(bool Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetLocalListFocus() override;
  void cbElementTypeChange(TObject* Sender) override;
  // Value: a list position (-1 none).
  void SetElementType(int Value) override;
  void SethAutodetection(bool Value) override { TbiBdbiPtForm::SethAutodetection(Value); }
  void SetBodyNames() override;
  // The body-2 list offers "External#" for every kind but the gear pair.
  void BuildBodyLists() override;
  // Writes P (attachment point 2 in body 2's axes) into the point-2 edits
  // and the element, 12 significant digits, and marks the data modified.
  void SetBody2Position(const numerics::TVector3& P);

  // The kind of the shown element (sfrcNone without one).
  int LSfrcType() const;
  model::TSpecialFrc* SFrc() const;

  std::array<TDataFormFactory, FormSlots> sFrcForms;

 private:
  // While the two-point binding runs, the kind it hands SetElementType is the
  // element's ordinal, not a list position.
  bool fOrdinalType = false;
  bool fBinding = false;
  void CloseTypeForm();
  // The gear forms' body labels name the bodies; false for another form.
  bool ShowKindBodyNames();
};

}  // namespace zq::forms
