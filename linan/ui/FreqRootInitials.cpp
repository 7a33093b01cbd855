// The initial conditions tab "Начальные условия" of the static and linear
// analysis window: the coordinate editor on "Координаты" and the initial
// constraints of the simulation model on "Связи на начальные условия".

#include "linan/ui/AutoCoordForm.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/InitialConstraintsPage.h"
#include "linan/ui/LinFormPanels.h"

namespace zq::linan {

void TFreqRootForm::CreateInitialsTab() {
  pcInitials = new ui::TPageControl(this);
  pcInitials->SetName("pcInitials");
  pcInitials->SetParent(tsInitials);
  pcInitials->SetAlign(ui::alClient);
  tsCoordinates = AddNamedPage(pcInitials, "tsCoordinates", "Координаты");
  tsIntialConstraints = AddNamedPage(pcInitials, "tsIntialConstraints", "Связи на начальные условия");
  if (AutoCoordForm) AutoCoordForm->PanelParent->SetParent(tsCoordinates);
  InitialConstraintsPage = new TInitialConstraintsPage(this);
  InitialConstraintsPage->SetParent(tsIntialConstraints);
  InitialConstraintsPage->SetAlign(ui::alClient);
  pcInitials->SetActivePage(tsCoordinates);
  SizeConstraintColumns();
  RefreshConstraintsGrid();
}

ui::TStringGrid* TFreqRootForm::sgConstraints() const {
  return InitialConstraintsPage ? InitialConstraintsPage->sgConstraints : nullptr;
}

void TFreqRootForm::RefreshConstraintsGrid() {
  if (InitialConstraintsPage) InitialConstraintsPage->FillGrid();
}

void TFreqRootForm::SizeConstraintColumns() {
  if (InitialConstraintsPage) InitialConstraintsPage->tsIntialConstraintsResize();
}

}  // namespace zq::linan
