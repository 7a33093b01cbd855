#pragma once
// The graphic object form: the graphic objects of a model as tabs, each
// with its elements (the embedded graphic element form), its placement
// (the embedded position sub-form) and, for the picture of a two-body
// element, its length and stretch zone. The multibody editor shows it for
// its graphic objects group.
//
// Graphic object files (".zqi") are imported into the current object (the
// file's elements follow the object's own) and exported from it.

#include <string>

#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"

namespace zq::graphics {
class TGraphicObject;
}

namespace zq::forms {

class TGrEForm;
class TPositionForm;

// The folder of graphic object files the import and export start in
// (empty: the library folder's "graph").
std::string& GraphicObjectFolder();

class TGOForm : public TDataListForm {
  ZQ_CLASS(TGOForm, TDataListForm)
 public:
  explicit TGOForm(ui::TComponent* Owner);
  ~TGOForm() override;

  graphics::TGraphicObject* GO() const;
  void CreateGEForm();
  // Shows the current object again (its elements too).
  void ShowAgain();

  void edConstExprExit(TObject* Sender) override;
  void SetDataModification(bool Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void btnDeleteClick(TObject* Sender) override;
  void AddElementStart() override;
  // Adds an element of kind Index to the current object.
  void SetElementTypeByIndex(int Index) override;
  void btnGoForBilinkClick(TObject* Sender);
  // Import of a ".zqi" file into the current object, and export of it.
  void btnOpenClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);
  void PositionRefreshed();
  void tsGOLengthResize(TObject* Sender);

  TPositionForm* PositionForm = nullptr;
  TGrEForm* GrEForm = nullptr;

  ui::TSpeedButton* tbtnGoForBilink;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* TabSheet2;
  ui::TTabSheet* tsGOLength;
  ui::TPanel* PanelForGE;
  base::TZqEdit* edGOLength;
  base::TZqEdit* edBottom;
  base::TZqEdit* edTop;

 private:
  void MoveBilinkButtonFirst();
};

}  // namespace zq::forms
