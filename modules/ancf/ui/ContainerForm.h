#pragma once
// An empty dialog frame: its user sets the caption, moves a panel of its
// own into ContainerPanel and shows it modally. "OK" closes with OK,
// "Отменить" (and Esc) with Cancel. The user takes its panel back before
// the frame goes.

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::ancf {

class TContainerForm : public ui::TForm {
  ZQ_CLASS(TContainerForm, ui::TForm)
 public:
  explicit TContainerForm(ui::TComponent* Owner);

  ui::TPanel* ContainerPanel;
  ui::TPanel* PanelBottom;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;

  // The frame's client area made to hold a guest panel of that size above
  // the buttons.
  void FitGuest(int Width, int Height);
  static constexpr int ButtonPanelHeight = 41;
};

}  // namespace zq::modules::ancf
