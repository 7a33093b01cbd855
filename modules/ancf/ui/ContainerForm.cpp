/*
 * Builds a fixed-size dialog with an empty client panel above a strip that holds the two closing
 * buttons. The constructor gives it a starting size through FitGuest, which a caller runs again
 * once it knows its guest's size; both buttons close the form through their ModalResult.
 */
#include "modules/ancf/ui/ContainerForm.h"

#include "platform/ui/NewControl.h"

namespace zq::modules::ancf {

TContainerForm::TContainerForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("ContainerForm");
  SetBorderStyle(ui::bsSingle);
  SetBorderIcons({ui::biSystemMenu});
  Position = ui::poOwnerFormCenter;
  ContainerPanel = ui::NewControl<ui::TPanel>(this, this, "ContainerPanel");
  ContainerPanel->SetBevelOuter(ui::bvNone);
  ContainerPanel->SetCaption("");
  PanelBottom = ui::NewControl<ui::TPanel>(this, this, "PanelBottom");
  PanelBottom->SetBevelOuter(ui::bvNone);
  PanelBottom->SetAlign(ui::alBottom);
  PanelBottom->SetHeight(ButtonPanelHeight);
  ContainerPanel->SetAlign(ui::alClient);
  btnOK = ui::NewControl<ui::TButton>(this, PanelBottom, "btnOK");
  btnOK->SetCaption("OK");
  btnOK->ModalResult = ui::mrOk;
  btnCancel = ui::NewControl<ui::TButton>(this, PanelBottom, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;
  FitGuest(420, 260);
}

void TContainerForm::FitGuest(int Width, int Height) {
  // The strip's height is added to the guest's: FitGuest(420, 260) gives a client area of 420 by
  // 301, with btnCancel at x = 312 and btnOK at x = 204.
  SetClientSize(Width, Height + ButtonPanelHeight);
  // The buttons keep to the right edge.
  btnCancel->SetBounds(Width - 8 - 100, 8, 100, 25);
  btnOK->SetBounds(Width - 8 - 100 - 8 - 100, 8, 100, 25);
}

}  // namespace zq::modules::ancf
