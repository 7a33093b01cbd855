// The identifiers tab "Идентификаторы" of the static and linear analysis
// window: the identifier frame of the simulated model, whose subsystem box
// chooses the model object whose identifiers are shown and edited.

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "linan/ui/FreqRootForm.h"
#include "linan/ui/IdentifierFrame.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/TreeInfo.h"

namespace zq::linan {

namespace {
constexpr int txtModelSizeChanged = 2465;
constexpr int IdentifiersHelp = 5050;
}  // namespace

void TFreqRootForm::CreateIdentifiersTab() {
  PanelForIdents = new ui::TPanel(this);
  PanelForIdents->SetName("PanelForIdents");
  PanelForIdents->SetParent(tsIdentifiers);
  PanelForIdents->SetAlign(ui::alClient);
  PanelForIdents->SetBevelOuter(ui::bvNone);
  PanelForIdents->SetCaption("");
  IdentifierFrame = new TIdentifierFrame(this);
  IdentifierFrame->SetParent(PanelForIdents);
  IdentifierFrame->SetAlign(ui::alClient);
  // The window takes nothing from a change itself: the frame's window hands
  // it to the simulation.
  IdentifierFrame->SetonChangeEx([](TObject*) {});
  tsIdentifiers->HelpContext = IdentifiersHelp;
}

void TFreqRootForm::EnterIdentifiersTab() {
  if (IdentifierFrame) IdentifierFrame->RefreshValues();
}

void TFreqRootForm::LeaveIdentifiersTab() {
  const sim::TTreeInfo* tree = sim::GetTreeInfo(1);
  if (!LASolver || !tree) return;
  const int n = LASolver->GeneralizedSize();
  if (n <= 0 || n == tree->GSize) return;
  base::ShowProgramMessage(base::LocalisedStrings(txtModelSizeChanged), base::mtInformation, {base::mbYes});
  ClearAllResults();
  LASolver->SetGeneralizedSize(tree->GSize);
}

}  // namespace zq::linan
