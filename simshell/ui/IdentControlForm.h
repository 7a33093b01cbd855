#pragma once
// The editor of one identifier control ("Управление идентификатором"): the
// controlled identifier, the assignment to identifiers of the same name, the
// comment, the ordinate (points of a curve, edited in a two-column point
// table, or a plotted variable) and the abscissa (time or a variable). It
// works on copies: the control changes only when "Принять" is pressed.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::curves {
class TCustomContinuum;
}
namespace zq::model {
class TIdentifier;
}
namespace zq::results {
class TVariableInfo;
}
namespace zq::sim {
class TIdentifierControl;
class TVariableDescriptor;
}  // namespace zq::sim

namespace zq::simshell {

class TIdentControlForm : public ui::TForm {
  ZQ_CLASS(TIdentControlForm, ui::TForm)
 public:
  explicit TIdentControlForm(ui::TComponent* Owner);
  ~TIdentControlForm() override;

  sim::TIdentifierControl* IdentControl() const { return fIdentControl; }
  // Loads the form from the control (made writable).
  void SetIdentControl(sim::TIdentifierControl* Value);
  sim::TVariableDescriptor* OrdinateVariable() const { return fOrdinateVariable.get(); }
  sim::TVariableDescriptor* AbscissaVariable() const { return fAbscissaVariable.get(); }
  void SetOrdinateVariable(std::unique_ptr<sim::TVariableDescriptor> Value);
  void SetAbscissaVariable(std::unique_ptr<sim::TVariableDescriptor> Value);

  ui::TNotifyEvent OnDataAccept;
  std::function<void(sim::TIdentifierControl* Control)> OnAddData;
  ui::TNotifyEvent OnDeleteForm;
  std::function<void(sim::TVariableDescriptor* Variable)> OnVariableShow;

  // "Принять" and "Отменить".
  void Button1Click();
  void Button2Click();
  void rgOrdinateTypeClick();
  void rgAbscissaTypeClick();
  // The identifier chosen from the list: a numeric one is shown; another
  // gives message 984 and is kept but not shown.
  void IdentifierChosen(model::TIdentifier* Ident);
  void edIdentifierRightButtonClick();
  // The point table's rows become the working curve's points.
  void PointsEdited();
  // A dragged variable: accepted when the matching group stands on
  // "Переменная" and the variable's result kind is 0.
  bool CanDropVariable(const sim::TVariableDescriptor* Variable, bool Ordinate) const;
  bool DropVariable(const sim::TVariableDescriptor* Variable, bool Ordinate);
  // ceOrdinateData and ceAbscissaVariable take these drops (DraggedVariable).
  void ShowVariable(bool Ordinate);
  void RefreshDependentCount();
  void btnShowListClick();
  int DependentCount() const { return fDependentCount; }
  const curves::TCustomContinuum& Curve() const { return *fCurve; }
  model::TIdentifier* cIdentifier = nullptr;

  ui::TGroupBox* GroupBox1;
  ui::TComboEdit* edIdentifier;
  ui::TRadioGroup* rgAssign;
  ui::TGroupBox* GroupBox2;
  ui::TComboEdit* edComments;
  ui::TPanel* Panel1;
  ui::TButton* Button1;
  ui::TButton* Button2;
  ui::TCheckBox* chkEnabled;
  ui::TGroupBox* gbOrdinate;
  ui::TRadioGroup* rgOrdinateType;
  ui::TLabel* lbOrdinateData;
  ui::TComboEdit* ceOrdinateData;
  // The points of the curve: x in column 0, y in column 1.
  ui::TStringGrid* sgPoints;
  ui::TGroupBox* GroupBox3;
  ui::TLabel* Label1;
  ui::TComboEdit* ceAbscissaVariable;
  ui::TRadioGroup* rgAbscissaType;
  ui::TCheckBox* chkRefreshElements;
  ui::TCheckBox* chkComputeAfterKin;
  ui::TLabel* lbDependentElCount;
  ui::TButton* btnShowList;
  ui::TPopupMenu* puShowVar;
  ui::TMenuItem* miShowOrdinate;
  ui::TMenuItem* miShowAbscissa;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void ShowPoints();
  void RefreshOrdinateView();
  void RefreshAbscissaView();
  std::vector<std::string> DependentNames() const;
  sim::TIdentifierControl* fIdentControl = nullptr;
  std::unique_ptr<curves::TCustomContinuum> fCurve;
  std::unique_ptr<sim::TVariableDescriptor> fOrdinateVariable, fAbscissaVariable;
  bool OrdinateObtained = false, AbscissaObtained = false;
  std::string lbDependentElCountCaption;
  int fDependentCount = 0;
  bool fFillingPoints = false;
  bool fAccepted = false;
};

// The variable a drag carries: the first item of the program's variable
// carrier when it is a variable with its description; else null.
const results::TVariableInfo* DraggedVariable(TObject* Source);

}  // namespace zq::simshell
