/*
 * Builds the inspector page that picks one ANCF body of the model and edits it, together with the
 * thread settings shared by the solver. The body list, the chosen index and the body pointer are
 * kept in step, and the embedded data form is handed the chosen body. RefreshPage reloads the page
 * from the model, while the handlers carry user edits the other way. The fFilling flag separates
 * the two directions. The simulation shell reaches the page through the hooks set at the end, so
 * InstallANCFInspectorPage must run before the shell uses them.
 */
#include "modules/ancf/ui/ANCFPage.h"

#include <cmath>

#include "modules/ancf/ANCFSimSubsystem.h"
#include "modules/ancf/ui/ANCFDataForm.h"
#include "platform/ui/NewControl.h"
#include "sim/core/ANCFThreads.h"
#include "sim/core/MainObject.h"
#include "simshell/ui/IntegrationForm.h"

namespace zq::modules::ancf {

TANCFPageForm::TANCFPageForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ANCFPageForm");
  SetClientSize(660, 600);
  PanelPage = ui::NewControl<ui::TPanel>(this, this, "PanelPage");
  PanelPage->SetAlign(ui::alClient);
  PanelPage->SetBevelOuter(ui::bvNone);
  PanelList = ui::NewControl<ui::TPanel>(this, PanelPage, "PanelList");
  PanelList->SetAlign(ui::alTop);
  PanelList->SetHeight(62);
  PanelList->SetBevelOuter(ui::bvNone);
  cbANCFList = ui::NewControl<ui::TComboBox>(this, PanelList, "cbANCFList");
  cbANCFList->SetStyle(ui::csDropDownList);
  cbANCFList->SetBounds(8, 6, 300, 23);
  chkANCFUseThreads = ui::NewControl<ui::TCheckBox>(this, PanelList, "chkANCFUseThreads");
  chkANCFUseThreads->SetCaption("Использовать потоки");
  chkANCFUseThreads->SetBounds(8, 36, 180, 20);
  lbThreadCount = ui::NewControl<ui::TLabel>(this, PanelList, "lbThreadCount");
  lbThreadCount->SetCaption("Число потоков (max " + std::to_string(std::max(sim::ProcessorCount, 1)) + ")");
  lbThreadCount->SetBounds(196, 38, 170, 16);
  seANCFThreadCount = ui::NewControl<ui::TRxSpinEdit>(this, PanelList, "seANCFThreadCount");
  seANCFThreadCount->SetValueType(ui::vtInteger);
  seANCFThreadCount->SetMinValue(1);
  // The lower bound of 1 keeps the range valid: a processor count of 0 gives 1..1, not 1..0.
  seANCFThreadCount->SetMaxValue(std::max(sim::ProcessorCount, 1));
  seANCFThreadCount->SetBounds(370, 34, 70, 23);
  ANCFPForm = new TANCFDataForm(this);
  // Only the form's panel is moved into this page; the form itself stays as owner and holder of
  // the handlers.
  ANCFPForm->PanelData->SetParent(PanelPage);
  ANCFPForm->PanelData->SetAlign(ui::alClient);
  cbANCFList->OnChange = [this](TObject*) { cbANCFListChange(); };
  chkANCFUseThreads->OnClick = [this](TObject*) { chkANCFUseThreadsClick(); };
  seANCFThreadCount->OnChange = [this](TObject*) { seANCFThreadCountChange(); };
  // Comes last because it may bind the first body, which needs the list and the data form to
  // exist.
  RefreshPage();
}

// An index outside the list leaves the current choice untouched.
void TANCFPageForm::SetANCFIndex(int Index) {
  std::vector<TSimANCFBody*>& list = ANCFList();
  if (Index < 0 || Index >= int(list.size())) return;
  fANCFIndex = Index;
  SimANCFBody = list[size_t(Index)];
  fFilling = true;
  cbANCFList->SetItemIndex(Index);
  fFilling = false;
  ANCFPForm->SetANCFBody(SimANCFBody->SimANCFBody);
}

// fFilling is a plain flag, not a counter, so it is cleared before SetANCFIndex, which sets and
// clears it itself.
void TANCFPageForm::RefreshPage() {
  fFilling = true;
  cbANCFList->Items().Clear();
  for (TSimANCFBody* s : ANCFList())
    cbANCFList->Items().Add(s->InpANCFBody ? s->InpANCFBody->Name() : std::string());
  const bool manager = sim::ANCFThreadManager != nullptr;
  chkANCFUseThreads->SetEnabled(manager);
  if (manager) {
    chkANCFUseThreads->SetChecked(sim::ANCFThreadManager->UseThreads);
    seANCFThreadCount->SetValue(sim::ANCFThreadManager->NThreads);
  }
  const bool on = manager && chkANCFUseThreads->Checked();
  lbThreadCount->SetEnabled(on);
  seANCFThreadCount->SetEnabled(on);
  fFilling = false;
  const int n = int(ANCFList().size());
  if (n == 0) return;
  // The pointer is compared as well as the index, since a changed list can hold another body at
  // the same place. With index 2 and two bodies left, the choice falls back to 0; with index 1 and
  // a different body there, 1 is bound again.
  if (fANCFIndex < 0 || fANCFIndex >= n || ANCFList()[size_t(fANCFIndex)] != SimANCFBody)
    SetANCFIndex(fANCFIndex >= 0 && fANCFIndex < n ? fANCFIndex : 0);
  else {
    fFilling = true;
    cbANCFList->SetItemIndex(fANCFIndex);
    fFilling = false;
    ANCFPForm->SetData();
    ANCFPForm->Refresh();
  }
}

void TANCFPageForm::cbANCFListChange() {
  if (fFilling) return;
  const int i = cbANCFList->ItemIndex();
  if (i >= 0 && i != fANCFIndex) SetANCFIndex(i);
}

void TANCFPageForm::chkANCFUseThreadsClick() {
  if (fFilling || !sim::ANCFThreadManager) return;
  sim::ANCFThreadManager->UseThreads = chkANCFUseThreads->Checked();
  lbThreadCount->SetEnabled(chkANCFUseThreads->Checked());
  seANCFThreadCount->SetEnabled(chkANCFUseThreads->Checked());
}

void TANCFPageForm::seANCFThreadCountChange() {
  if (fFilling || !sim::ANCFThreadManager) return;
  // Rounds to the nearest whole number, so 3.9999 gives 4 where a plain cast would give 3.
  sim::ANCFThreadManager->NThreads = int(std::lround(seANCFThreadCount->Value()));
}

void InstallANCFInspectorPage() {
  auto& h = simshell::ANCFPageHooks;
  h.Presented = [] { return !ANCFList().empty(); };
  h.Create = [](ui::TComponent* Owner, ui::TWinControl* Page, std::function<void()> CoordChanged) -> ui::TForm* {
    auto* f = new TANCFPageForm(Owner);
    f->PanelPage->SetParent(Page);
    f->PanelPage->SetAlign(ui::alClient);
    // The callback is captured by copy because it is called after Create has returned; an empty
    // one is skipped, as calling it would throw.
    f->ANCFPForm->OnCoordChanged = [CoordChanged](TObject*) {
      if (CoordChanged) CoordChanged();
    };
    return f;
  };
  h.Refresh = [](ui::TForm* Page) {
    if (auto* f = dynamic_cast<TANCFPageForm*>(Page)) f->RefreshPage();
  };
}

}  // namespace zq::modules::ancf
