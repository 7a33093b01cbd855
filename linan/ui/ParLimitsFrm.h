#pragma once
// The linear-analysis window's parameter-limit panel.

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TIdentifier;
}

namespace zq::linan {

// The parameter-limit panel: the identifier to vary (the list of the
// simulation model's numeric identifiers, the first entry none), the left
// and right limits, the point count, "chkStore" and the variable list.
class TParLimitsFrm : public ui::TForm {
  ZQ_CLASS(TParLimitsFrm, ui::TForm)
 public:
  explicit TParLimitsFrm(ui::TComponent* Owner);

  // Fills the identifier list from the simulation model (none chosen).
  void FillIdentifiers();
  // The identifier to vary, or null.
  model::TIdentifier* cIdentifier() const;
  // Chooses the identifier of that name (none for an unknown one).
  void SetcIdentifierName(const std::string& Name);
  double LeftLimit() const { return edLeftLimit->Value(); }
  void SetLeftLimit(double Value) { edLeftLimit->SetValue(Value); }
  double RightLimit() const { return edRightLimit->Value(); }
  void SetRightLimit(double Value) { edRightLimit->SetValue(Value); }
  int nPoints() const { return seNPoints->AsInteger(); }
  void SetnPoints(int Value) { seNPoints->SetValue(Value); }
  // The value of cIdentifier reaches the simulation model: every
  // subsystem's identifiers, the parameter routines, the expressions and
  // the redraw.
  void EquateSelectedIdent();

  ui::TPanel* PanelForData;
  ui::TComboBox* cbIdentifier;
  ui::TRxCalcEdit* edLeftLimit;
  ui::TRxCalcEdit* edRightLimit;
  ui::TRxSpinEdit* seNPoints;
  ui::TCheckBox* chkStore;
  ui::TListView* lvVars;

 private:
  std::vector<model::TIdentifier*> fIdentifiers;
};

}  // namespace zq::linan
