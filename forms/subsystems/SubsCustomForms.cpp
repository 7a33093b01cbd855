// The forms of the special subsystem kinds.

#include "forms/subsystems/SubsCustomForms.h"

#include "forms/joints/FormControls.h"
#include "model/object/ZQMBSObject.h"

namespace zq::forms {

using controls::Make;

// The base constructor runs first and must already have made PageControl, tsGeneral, chkSceneImage
// and PanelQorn, because the body parents controls to them or hides them.
TSubsCustomForm::TSubsCustomForm(ui::TComponent* Owner) : TSingleSSForm(Owner) {
  SetName("SubsCustomForm");
  PanelGeneralData = Make<ui::TPanel>(this, tsGeneral, "PanelGeneralData");
  PanelGeneralData->SetCaption("");
  PanelGeneralData->SetBevelOuter(ui::bvNone);
  PanelGeneralData->SetAlign(ui::alClient);
  tsGeometry = PageControl->AddPage("Геометрия");
  tsGeometry->SetName("tsGeometry");
  sgSGeometry = Make<ui::TStringGrid>(this, tsGeometry, "sgSGeometry");
  sgSGeometry->SetColCount(4);
  sgSGeometry->SetRowCount(11);
  sgSGeometry->SetAlign(ui::alTop);
  // The grid and the picture panel both start hidden, so the geometry page is blank until other
  // code shows one of them.
  sgSGeometry->SetVisible(false);
  PanelForPicture = Make<ui::TPanel>(this, tsGeometry, "PanelForPicture");
  PanelForPicture->SetCaption("");
  PanelForPicture->SetAlign(ui::alClient);
  PanelForPicture->SetVisible(false);
  chkSceneImage->SetVisible(false);
  PanelQorn->SetVisible(false);
}

void TSubsCustomForm::SetCurrentData(model::TBasicElement* Value) { TSingleSSForm::SetCurrentData(Value); }

TBallastSSForm::TBallastSSForm(ui::TComponent* Owner) : TSubsCustomForm(Owner) {
  SetName("BallastSSForm");
  rgDimension = Make<ui::TRadioGroup>(this, PanelGeneralData, "rgDimension");
  rgDimension->SetCaption("Размерность");
  // The order of the two items is a rule: item index plus 2 is the dimension, so item 0 stands for
  // 2 and item 1 for 3. SetCurrentData and rgDimensionClick both count on it.
  rgDimension->Items().Add("Двумерная модель");
  rgDimension->Items().Add("3D - балласт");
  rgDimension->SetAlign(ui::alTop);
  rgDimension->SetHeight(64);
  rgDimension->OnClick = [this](TObject* s) { Guarded([&] { rgDimensionClick(s); }); };
  rgDimension->SetVisible(false);
  rgDimension->SetEnabled(false);
  btnOpenInWizard->SetEnabled(false);
}

void TBallastSSForm::SetCurrentData(model::TBasicElement* Value) {
  TSubsCustomForm::SetCurrentData(Value);
  // A dimension of 3 selects item 1. An element that is not a ballast, or null, leaves the
  // selection as it was.
  if (auto* b = dynamic_cast<model::TBallast*>(Value)) rgDimension->SetItemIndex(b->Dimension - 2);
}

void TBallastSSForm::rgDimensionClick(TObject*) {
  auto* b = dynamic_cast<model::TBallast*>(fData);
  // While NewDataInit is set a click is not taken as an edit, so the ballast keeps its dimension
  // and is not marked as modified.
  if (NewDataInit || !b) return;
  const int dimension = rgDimension->ItemIndex() + 2;
  // Choosing the dimension the ballast already has stops here, so it does not count as a
  // modification.
  if (dimension == b->Dimension) return;
  b->Dimension = dimension;
  SetModifiedControl(rgDimension);
  SetDataModification(true);
}

}  // namespace zq::forms
