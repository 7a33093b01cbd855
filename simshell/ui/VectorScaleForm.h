#pragma once
// The vector scales dialog of an animation window: the amount of each
// quantity drawn as one characteristic size and the arrow's proportions.
// It edits the record it is bound to (pVectorScales) only on OK.

#include <array>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "views/ViewMath.h"

namespace zq::simshell {

// A dialog's button of the given name, caption and modal result at
// (Left, Top), 80 x 26; OK is the default button, Cancel the cancel one.
ui::TButton* DialogButton(ui::TForm& Form, const char* Name, const char* Caption, int ModalResult, int Left, int Top);

class TVectorScaleFrm : public ui::TForm {
  ZQ_CLASS(TVectorScaleFrm, ui::TForm)
 public:
  explicit TVectorScaleFrm(ui::TComponent* Owner);
  views::TVectorScales* VectorScales() const { return fVectorScales; }
  // Binds the record and shows its values.
  void SetVectorScales(views::TVectorScales* Value);
  // The edits in the order of the record's fields: velocity, acceleration,
  // angle, angular velocity, angular acceleration, force, moment, arrow
  // length, arrow radius, shaft radius.
  std::array<ui::TEdit*, 10> Edits{};
  ui::TButton *btnOK, *btnCancel;
  // OK: every edit that holds a positive number goes into the record; an
  // edit that does not keeps the record's value.
  void btnOKClick();

 private:
  views::TVectorScales* fVectorScales = nullptr;
};

}  // namespace zq::simshell
