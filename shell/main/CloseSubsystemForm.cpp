/*
 * Builds a small fixed dialog with an accept and a cancel button and passes the user's choice on
 * through OnCloseSubsystem. Each button stores the choice in AcceptModification before it calls
 * back, so the handler can read it from the form; the buttons do not close the window themselves.
 * The global CloseSubsystemForm is cleared both on closing and in the destructor, so it is not
 * left pointing at a freed window.
 */
#include "shell/main/CloseSubsystemForm.h"

#include "model/object/ZQCustomObject.h"
#include "platform/Application.h"

namespace zq::shell {

TCloseSubsystemForm* CloseSubsystemForm = nullptr;

TCloseSubsystemForm::TCloseSubsystemForm(ui::TComponent* Owner) : ui::TForm(Owner) {
  SetName("CloseSubsystemForm");
  SetCaption("Закрыть подсистему");
  SetBorderStyle(ui::bsDialog);
  // With no border icons the title bar has no close box, which leaves the two buttons as the
  // visible ways out.
  SetBorderIcons({});
  SetClientSize(232, 92);
  Label1 = new ui::TLabel(this);
  Label1->SetName("Label1");
  Label1->SetParent(this);
  Label1->SetCaption("Закрыть подсистему");
  Label1->SetBounds(8, 6, 216, 16);
  Label2 = new ui::TLabel(this);
  Label2->SetName("Label2");
  Label2->SetParent(this);
  Label2->SetCaption("");
  Label2->SetBounds(8, 26, 216, 20);
  Label2->Font().SetColor(ui::clNavy);
  Label2->Font().SetHeight(14);
  Button1 = new ui::TButton(this);
  Button1->SetName("Button1");
  Button1->SetParent(this);
  Button1->SetCaption("Принять");
  Button1->SetHint("Закрыть подсистему и принять изменения");
  Button1->ShowHint = true;
  Button1->SetBounds(8, 56, 104, 28);
  Button1->OnClick = [this](TObject* s) { Button1Click(s); };
  Button2 = new ui::TButton(this);
  Button2->SetName("Button2");
  Button2->SetParent(this);
  Button2->SetCaption("Отменить");
  Button2->SetHint("Закрыть подсистему и игнорировать изменения");
  Button2->ShowHint = true;
  Button2->SetBounds(120, 56, 104, 28);
  Button2->OnClick = [this](TObject* s) { Button2Click(s); };
  // The owner makes a new window the next time.
  OnClose = [this](TObject*, ui::TCloseAction& Action) {
    Action = ui::caFree;
    // The global is cleared only while it still points here, so a newer window keeps its entry.
    if (CloseSubsystemForm == this) CloseSubsystemForm = nullptr;
  };
}

TCloseSubsystemForm::~TCloseSubsystemForm() {
  MarkDestroying();
  if (CloseSubsystemForm == this) CloseSubsystemForm = nullptr;
}

void TCloseSubsystemForm::SetZQObject(model::TZQCustomObject* Value) {
  // The model is only referred to, not owned; null empties the label.
  fZQObject = Value;
  Label2->SetCaption(Value ? Value->Name() : std::string());
}

void TCloseSubsystemForm::Button1Click(TObject*) {
  AcceptModification = true;
  platform::SetScreenCursor(platform::crHourGlass);
  platform::ProcessMessages();
  if (OnCloseSubsystem) OnCloseSubsystem(this);
  platform::SetScreenCursor(platform::crDefault);
  platform::ProcessMessages();
}

void TCloseSubsystemForm::Button2Click(TObject*) {
  AcceptModification = false;
  if (OnCloseSubsystem) OnCloseSubsystem(this);
}

}  // namespace zq::shell
