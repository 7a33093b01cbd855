#pragma once
// The small always-on-top window that names the subsystem being edited in
// a window of its own and ends that editing: accept the changes or discard
// them. It only records the choice and calls its owner back.

#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQCustomObject;
}

namespace zq::shell {

class TCloseSubsystemForm : public ui::TForm {
  ZQ_CLASS(TCloseSubsystemForm, ui::TForm)
 public:
  explicit TCloseSubsystemForm(ui::TComponent* Owner);
  ~TCloseSubsystemForm() override;
  model::TZQCustomObject* ZQObject() const { return fZQObject; }
  // Stores the subsystem's model and shows its name.
  void SetZQObject(model::TZQCustomObject* Value);
  // "Принять": accept and call back (hourglass meanwhile).
  void Button1Click(TObject* Sender);
  // "Отменить": discard and call back.
  void Button2Click(TObject* Sender);

  ui::TNotifyEvent OnCloseSubsystem;
  bool AcceptModification = false;
  ui::TLabel* Label1;
  ui::TLabel* Label2;
  ui::TButton* Button1;
  ui::TButton* Button2;

 private:
  model::TZQCustomObject* fZQObject = nullptr;
};

// The open close-subsystem window (null when none is open).
extern TCloseSubsystemForm* CloseSubsystemForm;

}  // namespace zq::shell
