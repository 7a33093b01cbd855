/*
 * Puts a panel of unit choices on a variable list window and writes the choices into the list's
 * pneumatic variables. A click in a radio group, or the binding of a new list, leads to
 * ApplyUnits, which reads the groups afresh, so the groups themselves hold the current choice.
 * PSUnitGroupOf decides which group a variable follows. ShowPSVariableList registers the window
 * before it fills and shows it, and the destructor undoes the registration.
 */
#include "modules/pneumatics/ui/PSVarListForm.h"

#include "modules/pneumatics/network/PSElements.h"
#include "modules/pneumatics/network/PSVarInfo.h"
#include "platform/ui/NewControl.h"
#include "platform/ui/StdCtrls.h"
#include "results/CustomVariable.h"
#include "results/VariableList.h"
#include "simshell/ui/SimulationDataModule.h"

namespace zq::modules::pneumatics {

// The same component number differs by kind: component 0 gives 2 for an air spring, 1 for a line
// and 0 for a valve. Unlisted kinds and components give 0, so ApplyUnits keeps their v_unit.
int PSUnitGroupOf(const TPSVarInfo& V) {
  const int c = V.v_loctype_adv;
  switch (V.v_loctype) {
    case pekRigidChamber:
    case pekAirSpring: return c == 0 ? 2 : c == 1 ? 1 : 0;
    case pekLine:
    case pekOrifice:
    case pekCompressor:
    case pekLineNode: return c == 0 ? 1 : 0;
    case pekValve: return c == 1 ? 1 : 0;
    default: return 0;
  }
}

TPSVarListForm::TPSVarListForm(ui::TComponent* Owner) : results::TVarListForm(Owner) {
  SetName("PSVarListForm");
  // The processing settings of a page are not offered here.
  tbShowAdditionalPanel->SetVisible(false);
  PanelForGroupParams->SetAlign(ui::alNone);
  ToolBar->Arrange();

  PanelUnits = ui::NewControl<ui::TPanel>(this, this, "PanelUnits");
  PanelUnits->SetBevelOuter(ui::bvNone);
  PanelUnits->SetAlign(ui::alTop);
  PanelUnits->SetHeight(92);
  auto group = [this](const char* Name, const char* Caption, std::initializer_list<const char*> Items, int Left,
                      int Top, int Width, int ItemIndex) {
    auto* g = ui::NewControl<ui::TRadioGroup>(this, PanelUnits, Name, Left, Top, Width, 44);
    g->SetCaption(Caption);
    for (const char* i : Items) g->Items().Add(i);
    g->SetColumns(int(Items.size()));
    g->SetItemIndex(ItemIndex);
    return g;
  };
  rgUnitSystem = group("rgUnitSystem", "Система единиц", {"СИ", "Имперская"}, 4, 2, 352, 0);
  // The item index goes into v_unit unchanged, so the order of the items here and in rgVolume is
  // part of the data: the initial index 2 stores 2 for a pressure.
  rgPressure = group("rgPressure", "Давление", {"Па", "МПа", "бар"}, 4, 46, 200, 2);
  rgVolume = group("rgVolume", "Объем", {"m^3", "литр"}, 208, 46, 148, 1);
  rgPressure->SetEnabled(false);
  rgVolume->SetEnabled(false);
  rgUnitSystem->OnClick = [this](TObject*) { rgUnitSystemClick(); };
  rgPressure->OnClick = [this](TObject*) { ApplyUnits(); };
  rgVolume->OnClick = [this](TObject*) { ApplyUnits(); };
  // Brings the groups in line with the initial choice: index 0 is SI, so both are enabled again.
  rgUnitSystemClick();
}

TPSVarListForm::~TPSVarListForm() {
  // A window built without ShowPSVariableList was not registered and skips this.
  if (Registered) simshell::UnregisterSimulationWindow(this);
}

void TPSVarListForm::rgUnitSystemClick() {
  const bool si = rgUnitSystem->ItemIndex() == 0;
  rgPressure->SetEnabled(si);
  rgVolume->SetEnabled(si);
  ApplyUnits();
}

void TPSVarListForm::SetVariableList(std::unique_ptr<results::TVariableList> Value) {
  results::TVarListForm::SetVariableList(std::move(Value));
  ApplyUnits();
}

void TPSVarListForm::ApplyUnits() {
  results::TVariableList* list = VariableList();
  if (!list) return;
  for (const auto& page : list->Pages)
    for (const auto& v : page->VarsList) {
      auto* ps = dynamic_cast<TPSVarInfo*>(v->Info());
      if (!ps) continue;
      // The items are taken even when the groups are disabled.
      ps->v_unitsystem = rgUnitSystem->ItemIndex();
      switch (PSUnitGroupOf(*ps)) {
        case 1: ps->v_unit = rgPressure->ItemIndex(); break;
        case 2: ps->v_unit = rgVolume->ItemIndex(); break;
        default: break;
      }
      // Must follow the unit assignments above, because the text is built from them.
      ps->v_comment = ps->GetStandardComment(PSVariableKind, std::string());
      v->SetComment(ps->v_comment);
    }
  // Activates the current tab again so that the page shows the new comments.
  ActivatePage(TabControl->TabIndex());
}

TPSVarListForm* ShowPSVariableList(std::unique_ptr<results::TVariableList> List) {
  auto* w = new TPSVarListForm(nullptr);
  simshell::RegisterSimulationWindow(w);
  w->Registered = true;
  w->SetVariableList(std::move(List));
  results::ShowVarListWindow(*w, nullptr);
  return w;
}

}  // namespace zq::modules::pneumatics
