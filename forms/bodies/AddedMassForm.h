#pragma once
// The added-mass dialog: the upper triangle of a body's symmetric 6 x 6
// added-mass matrix, one expression edit per entry (tag k stands for row
// (k - 1) / 6 + 1 and column (k - 1) % 6 + 1). OK stores the entries that
// differ from the stored ones beyond case and surrounding blanks; Cancel
// keeps the stored matrix. An entry holds at most 255 characters: a longer
// text is refused when it is typed, never cut.

#include <array>
#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"

namespace zq::model {
class TRigidBodyData;
}

namespace zq::forms {

class TAddedMassForm : public TDataForm {
  ZQ_CLASS(TAddedMassForm, TDataForm)
 public:
  // The longest text an entry holds.
  static constexpr size_t MaxEntryLength = 255;

  explicit TAddedMassForm(ui::TComponent* Owner);

  model::TRigidBodyData* lBody() const { return flBody; }
  // Loads the data's matrix into the dialog.
  void SetlBody(model::TRigidBodyData* Value);
  void edConstExprExit(TObject* Sender) override;
  // OK: the changed entries are stored and the modal result is OK;
  // Cancel: nothing is stored.
  void btnOKClick(TObject* Sender);
  void btnCancelClick(TObject* Sender);
  // The edit of row and column (1..6, column >= row), null otherwise.
  base::TZqEdit* Entry(int Row, int Col) const;
  const std::string& Text(int Row, int Col) const { return _Matrix[size_t(Row - 1)][size_t(Col - 1)]; }

  ui::TGroupBox* GroupBox1;
  ui::TButton* btnOK;
  ui::TButton* btnCancel;
  bool AcceptData = false;

 private:
  void Accept();
  model::TRigidBodyData* flBody = nullptr;
  std::array<std::array<std::string, 6>, 6> _Matrix;
  std::array<base::TZqEdit*, 36> fEdits{};
};

}  // namespace zq::forms
