#pragma once
// The controls the two-dimensional graph window, the point-curve editor and
// their dialogs make again and again.

#include <string>

#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::graphs {

// A flat tool button of 24 pixels' height at Left on Parent, with its hint.
ui::TSpeedButton* ToolSpeedButton(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                                  const std::string& Hint, int Left, int Width = 24);
// A dialog button on Parent: the default button for mrOk, the cancel button
// for mrCancel.
ui::TButton* DialogButton(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                          const std::string& Caption, ui::TRect Bounds, int ModalResult);
// A number edit with six decimals on Parent.
ui::TRxSpinEdit* RealSpinEdit(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name,
                              ui::TRect Bounds);

}  // namespace zq::graphs
