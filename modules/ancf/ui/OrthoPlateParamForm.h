#pragma once
// "Назначить всем": the wall properties to set at every point of a shell
// profile. A row is ticked to take part; its edit then takes a number ('.'
// as decimal separator). "Применить" checks every ticked row: an edit that
// is empty or holds no number is reported (message 411), takes the focus
// and the dialog stays open; otherwise the rows' numbers go into their
// result fields and the dialog closes with OK. Unticked rows leave their
// fields as they are (zero after creation).

#include <array>

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::ancf {

class TOrthoPlateParamForm : public ui::TForm {
  ZQ_CLASS(TOrthoPlateParamForm, ui::TForm)
 public:
  explicit TOrthoPlateParamForm(ui::TComponent* Owner);

  ui::TCheckBox *chkThickness, *chkYoungsModulus1, *chkYoungsModulus2, *chkPoissonsRatio, *chkShearModulus12,
      *chkShearModulus1z, *chkDensity;
  ui::TEdit *edThickness, *edYoungsModulus1, *edYoungsModulus2, *edPoissonsRatio, *edShearModulus12,
      *edShearModulus1z, *edDensity;
  ui::TPanel* PanelButton;
  ui::TButton* btnCancel;
  ui::TButton* btnAccept;

  double fH = 0, fE1 = 0, fE2 = 0, fMu1 = 0, fG12 = 0, fG1z = 0, fDensity = 0;

  // The rows in their order (tags 1 to 7).
  static constexpr int RowCount = 7;
  ui::TCheckBox* Check(int Row) const { return fChecks[size_t(Row)]; }
  ui::TEdit* Edit(int Row) const { return fEdits[size_t(Row)]; }
  double& Field(int Row);

  // A row's box was clicked: its edit is enabled exactly while it is
  // ticked, and emptied when it becomes disabled.
  void CheckClick(int Row);
  // An edit was left (or Enter pressed in it): a text that is no number is
  // reported and the edit takes the focus back. True for a number.
  bool EditExit(int Row);
  // "Применить": true (and ModalResult OK) when every ticked row holds a
  // number.
  bool btnAcceptClick();

 private:
  std::array<ui::TCheckBox*, RowCount> fChecks{};
  std::array<ui::TEdit*, RowCount> fEdits{};
  bool fReporting = false;
};

}  // namespace zq::modules::ancf
