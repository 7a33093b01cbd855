/*
 * Adds the page first, since the name can be set only on an existing sheet.
 */
#include "linan/ui/LinFormPanels.h"

#include "forms/joints/FormControls.h"

namespace zq::linan {

ui::TTabSheet* AddNamedPage(ui::TPageControl* Pages, const std::string& Name, const std::string& Caption) {
  ui::TTabSheet* t = Pages->AddPage(Caption);
  t->SetName(Name);
  return t;
}

}  // namespace zq::linan
