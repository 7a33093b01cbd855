#pragma once
// The parameter-limits panel "Зависимость от параметра": which numeric
// identifier of the model a process varies, from which start to which
// final value in how many points, whether the final coordinates and
// identifier values are kept ("chkStore"), and which identifiers of the
// same name in other sub-models take the same value. Hosts re-parent its
// PanelForData. It also offers the plotted variable "SteadyParam" (the
// current parameter value) in lvVars, to be dragged into graph windows.

#include <memory>
#include <string>

#include "base/ui/DragUtil.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TIdentifier;
}
namespace zq::forms {
class TElemListFrm;
}
namespace zq::results {
class TCustomVariable;
class TListForm;
class TVariableInfo;
}  // namespace zq::results

namespace zq::linan {

// The kind and identifier text of the parameter variable.
inline constexpr int SteadyParamKind = 1001;
inline constexpr const char* SteadyParamName = "SteadyParam";

class TParLimitsFrm : public ui::TForm {
  ZQ_CLASS(TParLimitsFrm, ui::TForm)
 public:
  // FormCreate: the identifier names of the simulation model, no
  // parameter, the variable.
  explicit TParLimitsFrm(ui::TComponent* Owner);
  // FormDestroy.
  ~TParLimitsFrm() override;

  // ---- properties
  model::TIdentifier* cIdentifier() const { return fCIdentifier; }
  // The same identifier changes nothing; a nil one only clears the check
  // list of the identifier before (which stays). Otherwise the identifiers
  // of the same name in the model and its sub-models fill the check list,
  // all checked; without any the list's panel is hidden.
  void SetcIdentifier(model::TIdentifier* Value);
  // Picks the model's numeric identifier of that name as a choice in the
  // drop-down does; false, and no parameter, when there is none.
  bool SetcIdentifierName(const std::string& Name);
  double LeftLimit() const { return fLeftLimit; }
  double RightLimit() const { return fRightLimit; }
  int nPoints() const { return fnPoints; }
  // Store the value and write it into its edit (general format, 10 digits).
  void SetLeftLimit(double Value);
  void SetRightLimit(double Value);
  void SetnPoints(int Value);
  void SetcEnabled(bool Value);
  void SetHlpCxt(int) {}

  // ---- operations
  // Reads the limits and the point count (rounded) from the edits and
  // applies the chkStore rule.
  void GetProcessDataExit();
  // chkStore is enabled only with more than one point and a parameter;
  // disabled, it is unchecked.
  void UpdateStoreEnabled();
  // The checked identifiers of the same name whose value differs take the
  // parameter's value; then the identifier values reach the simulation.
  // Nothing without a parameter.
  void EquateSelectedIdent();
  // The same-named identifiers offered, in list order, and their marks.
  int SimilarIdentCount() const;
  model::TIdentifier* SimilarIdent(int Index) const;
  bool SimilarIdentChecked(int Index) const;
  void SetSimilarIdentChecked(int Index, bool Value);

  // ---- handlers
  // Opens the identifier drop-down and waits until it is gone.
  void ceIdentifierButtonClick();
  // The drop-down under ceIdentifier, shown without waiting.
  void OpenIdentList();
  // A node of the drop-down was chosen (Sender: its tree).
  void IdentListSelect(TObject* Sender, bool& Accept);
  // What a choice does: the edit shows Path and the name, the identifier
  // becomes the parameter, both limits take its value, the hint tells it
  // and the chkStore rule applies.
  void ChooseIdentifier(model::TIdentifier* Ident, const std::string& Path);
  void ParamsKeyDown(uint16_t& Key);
  void PanelResize();

  // ---- data
  forms::TElemListFrm* IdentList = nullptr;
  // The model's numeric identifiers as an element tree list (the list
  // owns its branches).
  std::unique_ptr<TStringList> IdentNameList;
  // The parameter variable; CustomVariable owns VariableInfo.
  results::TVariableInfo* VariableInfo = nullptr;
  std::unique_ptr<results::TCustomVariable> CustomVariable;
  results::TListForm* ListForm = nullptr;

  // ---- controls
  ui::TPanel* PanelForData;
  ui::TPanel* PanelForEqualIdents;
  ui::TPanel* Panel1;
  ui::TGroupBox* gbParameter;
  ui::TCheckBox* chkStore;
  base::TZQListView* lvVars;
  ui::TPanel* PanelIdentifier;
  ui::TLabel* lbIdentifier;
  ui::TComboEdit* ceIdentifier;
  ui::TGroupBox* gbStartFinalValues;
  ui::TLabel* lbStartValue;
  ui::TRxCalcEdit* ceLeftLimit;
  ui::TLabel* lbFinalValue;
  ui::TRxCalcEdit* ceRightLimit;
  ui::TLabel* lbDiscretization;
  ui::TRxSpinEdit* senPoints;
  ui::TSplitter* RxSplitter1;

 private:
  model::TIdentifier* fCIdentifier = nullptr;
  int fnPoints = 1;
  double fLeftLimit = 0, fRightLimit = 0;
};

}  // namespace zq::linan
