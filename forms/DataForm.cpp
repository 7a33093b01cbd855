#include "forms/DataForm.h"

#include "model/elements/BasicElement.h"

namespace zq::forms {

TDataForm::TDataForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  // The editor window embedding the form is its host when it implements the
  // host interface.
  for (ui::TComponent* o = Owner; o && !WizardForm; o = o->Owner()) WizardForm = dynamic_cast<IEditorHost*>(o);
  PanelData = new ui::TPanel(this);
  PanelData->SetName("PanelData");
  PanelData->SetParent(this);
  PanelData->SetBevelOuter(ui::bvNone);
  PanelData->SetCaption("");
  PanelData->SetAlign(ui::alClient);
}

void TDataForm::SetCurrentData(model::TBasicElement* Data) {
  fData = Data;
  if (WizardForm) DataOwner = WizardForm->EditedModel();
  PanelData->SetVisible(true);
}

void TDataForm::ReplaceCurrentData(model::TBasicElement* Data) {
  const bool old = NewDataInit;
  NewDataInit = true;
  SetCurrentData(Data);
  NewDataInit = old;
}

void TDataForm::SetDataModification(bool Value) {
  if (NewDataInit || fDestroying || !DataOwner) return;
  fDataModified = Value;
  if (Value && WizardForm) WizardForm->FormDataModified(fData);
}

void TDataListForm::ReplaceData(numerics::TOOList* List) {
  FDataList = List;
  model::TBasicElement* current = nullptr;
  if (List && List->Count() > 0) {
    if (List->Tag < 0 || List->Tag >= List->Count()) List->Tag = 0;
    current = dynamic_cast<model::TBasicElement*>(List->Get(List->Tag));
  }
  ReplaceCurrentData(current);
}

int TDataListForm::ActiveData() const { return FDataList ? FDataList->Tag : -1; }

void TDataListForm::SetActiveData(int Index) {
  if (!FDataList || Index < 0 || Index >= FDataList->Count()) return;
  FDataList->Tag = Index;
  ReplaceCurrentData(dynamic_cast<model::TBasicElement*>(FDataList->Get(Index)));
}

std::map<int, TDataFormFactory>& EditorFormClasses() {
  static std::map<int, TDataFormFactory> classes;
  return classes;
}

}  // namespace zq::forms
