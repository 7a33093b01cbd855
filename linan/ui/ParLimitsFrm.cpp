#include "linan/ui/ParLimitsFrm.h"

#include "forms/joints/FormControls.h"
#include "model/elements/Identifiers.h"
#include "model/object/ZQMBSObject.h"
#include "simshell/IdentChanges.h"

namespace zq::linan {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

TParLimitsFrm::TParLimitsFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ParLimitsFrm");
  SetCaption("Параметры");
  SetClientSize(360, 240);
  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);

  MakeLabel(this, PanelForData, "lbIdentifier", "Идентификатор", 4, 6, 120);
  cbIdentifier = Make<ui::TComboBox>(this, PanelForData, "cbIdentifier");
  cbIdentifier->SetStyle(ui::csDropDownList);
  cbIdentifier->SetBounds(128, 2, 180, 22);
  MakeLabel(this, PanelForData, "lbLeftLimit", "Левая граница", 4, 32, 120);
  edLeftLimit = Make<ui::TRxCalcEdit>(this, PanelForData, "edLeftLimit");
  edLeftLimit->DecimalPlaces = 12;
  edLeftLimit->SetBounds(128, 28, 120, 22);
  edLeftLimit->SetValue(0);
  MakeLabel(this, PanelForData, "lbRightLimit", "Правая граница", 4, 58, 120);
  edRightLimit = Make<ui::TRxCalcEdit>(this, PanelForData, "edRightLimit");
  edRightLimit->DecimalPlaces = 12;
  edRightLimit->SetBounds(128, 54, 120, 22);
  edRightLimit->SetValue(1);
  MakeLabel(this, PanelForData, "lbNPoints", "Число точек", 4, 84, 120);
  seNPoints = Make<ui::TRxSpinEdit>(this, PanelForData, "seNPoints");
  seNPoints->SetBounds(128, 80, 80, 22);
  seNPoints->SetMinValue(0);
  seNPoints->SetMaxValue(100000);
  seNPoints->SetValue(1);
  chkStore = MakeCaptioned<ui::TCheckBox>(this, PanelForData, "chkStore", "Запоминать координаты и идентификаторы", "",
                                          4, 108, 320, 20);
  lvVars = Make<ui::TListView>(this, PanelForData, "lvVars");
  lvVars->SetBounds(4, 132, 340, 100);
  lvVars->SetViewStyle(ui::vsReport);
  lvVars->AddColumn("Переменные", 320);
  FillIdentifiers();
}

void TParLimitsFrm::FillIdentifiers() {
  fIdentifiers.clear();
  cbIdentifier->Items().Clear();
  cbIdentifier->Items().Add("");
  fIdentifiers.push_back(nullptr);
  if (model::TZQMBSObject* m = simshell::CurrentSimulationModel(); m && m->IdentifierList)
    for (int i = 0; i < m->IdentifierList->Count(); ++i)
      if (model::TIdentifier* id = m->IdentifierList->GetIdentifier(i); id && id->Numerical()) {
        cbIdentifier->Items().Add(id->Name());
        fIdentifiers.push_back(id);
      }
  cbIdentifier->SetItemIndex(0);
}

model::TIdentifier* TParLimitsFrm::cIdentifier() const {
  const int i = cbIdentifier->ItemIndex();
  return i > 0 && size_t(i) < fIdentifiers.size() ? fIdentifiers[size_t(i)] : nullptr;
}

void TParLimitsFrm::SetcIdentifierName(const std::string& Name) {
  for (size_t i = 1; i < fIdentifiers.size(); ++i)
    if (fIdentifiers[i]->Name() == Name) {
      cbIdentifier->SetItemIndex(int(i));
      return;
    }
  cbIdentifier->SetItemIndex(0);
}

void TParLimitsFrm::EquateSelectedIdent() {
  if (cIdentifier()) simshell::IdentifiersChangedShort();
}

}  // namespace zq::linan
