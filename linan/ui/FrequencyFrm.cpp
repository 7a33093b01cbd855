#include "linan/ui/FrequencyFrm.h"

#include "forms/joints/FormControls.h"

namespace zq::linan {

using forms::controls::Make;
using forms::controls::MakeCaptioned;
using forms::controls::MakeLabel;

TFrequencyFrm::TFrequencyFrm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("FrequencyFrm");
  SetCaption("Частоты, корни и формы");
  PanelForData = Make<ui::TPanel>(this, this, "PanelForData");
  PanelForData->SetAlign(ui::alClient);
  PanelForData->SetBevelOuter(ui::bvNone);
  StartButton = MakeCaptioned<ui::TButton>(this, PanelForData, "StartButton", "Старт", "", 4, 4, 90, 24);
  btnRelativeHole = MakeCaptioned<ui::TButton>(this, PanelForData, "btnRelativeHole", "Формы", "", 98, 4, 90, 24);
  rgOption = Make<ui::TRadioGroup>(this, PanelForData, "rgOption");
  rgOption->SetBounds(4, 32, 200, 60);
  rgOption->Items().Add("Частоты");
  rgOption->Items().Add("Корни");
  rgOption->SetItemIndex(0);
  FreqGrid = Make<ui::TListView>(this, PanelForData, "FreqGrid");
  FreqGrid->SetBounds(4, 96, 300, 120);
  FreqGrid->SetViewStyle(ui::vsReport);
}

}  // namespace zq::linan
