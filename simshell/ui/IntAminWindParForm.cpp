/*
 * Adds to the parameters dialog of an animation window the row for the body that the camera
 * follows. The caller puts the current body in with SetBody before the dialog is shown and reads
 * ElemIndex and SubsIndex after it. The button of the edit opens the list installed in
 * ShowElementList, or else a plain list of bodies, and a choice made there comes back through a
 * callback into ObservedBodySelected.
 */
#include "simshell/ui/IntAminWindParForm.h"

#include <memory>
#include <vector>

#include "model/bodies/Body.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/Forms.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/core/subsystem/SimulationServices.h"

namespace zq::simshell {

std::function<void(TIntAminWindParForm&, const TIntAminWindParForm::TSelect&)> TIntAminWindParForm::ShowElementList;

namespace {

// The input model of the run (the first simulation subsystem's).
model::TZQMBSObject* RunInputModel() {
  // Subsystems are counted from 1, so the count is tested before the first one is asked for.
  sim::TSimSubsystem* s = sim::SimSubsystemCount() >= 1 ? sim::GetSimSubsystem(1) : nullptr;
  return s ? s->Owner : nullptr;
}

// The stand-in element list: the base body and every body of the run's
// input model (sub-models included) by full name, one chosen with OK or a
// double click.
void ShowBodyList(TIntAminWindParForm& Dialog, const TIntAminWindParForm::TSelect& Select) {
  model::TZQMBSObject* m = RunInputModel();
  // Runs parallel to the lines of the list box: entry 0 is null and stands for "Base0", and each
  // further body is pushed in the same pass that adds its line. The line number therefore finds
  // the body, as long as both skip the same elements.
  std::vector<model::TBasicElement*> bodies{nullptr};
  std::unique_ptr<ui::TForm> list(new ui::TForm(&Dialog));
  list->SetCaption("Тела модели");
  list->SetClientSize(300, 320);
  list->Position = ui::poOwnerFormCenter;
  auto* box = new ui::TListBox(list.get());
  box->SetName("lbBodies");
  box->SetParent(list.get());
  box->SetBounds(6, 6, 288, 270);
  box->Items().Add("Base0");
  const int n = m ? m->ElementCount(numerics::etBody, true, true) : 0;
  for (int i = 0; i < n; ++i)
    if (auto* b = dynamic_cast<model::TBasicElement*>(m->GetElement(i, numerics::etBody, true))) {
      if (b == model::Base0Body) continue;
      bodies.push_back(b);
      auto* owner = dynamic_cast<model::TZQMBSObject*>(b->ElOwner());
      box->Items().Add((owner ? owner->GetObjectFullName(false) : std::string()) + b->Name());
    }
  auto* ok = new ui::TButton(list.get());
  ok->SetParent(list.get());
  ok->SetCaption("OK");
  ok->SetBounds(138, 286, 75, 25);
  ok->ModalResult = ui::mrOk;
  auto* cancel = new ui::TButton(list.get());
  cancel->SetParent(list.get());
  cancel->SetCaption("Отмена");
  cancel->SetBounds(219, 286, 75, 25);
  cancel->ModalResult = ui::mrCancel;
  box->OnDblClick = [&list](TObject*) { list->SetModalResult(ui::mrOk); };
  if (list->ShowModal() != ui::mrOk) return;
  // OK can be pressed with no line chosen; the index is then negative and Select is not called.
  const int k = box->ItemIndex();
  if (k < 0 || size_t(k) >= bodies.size()) return;
  Select(bodies[size_t(k)], k == 0);
}

}  // namespace

// Body 0 is answered before the subsystem is looked at, so it needs no valid Subs.
std::string ObservedBodyName(int Body, int Subs) {
  if (Body == 0) return "Base0";
  sim::TSimSubsystem* s = Subs >= 1 && Subs <= sim::SimSubsystemCount() ? sim::GetSimSubsystem(Subs) : nullptr;
  return s && s->Owner ? s->Owner->GetBodyNameByIndex(Body, false) : std::string();
}

TIntAminWindParForm::TIntAminWindParForm(ui::TComponent* Owner) : views::TAminWindParForm(Owner) {
  Creation = true;
  SetName("IntAminWindParForm");
  // The added row is placed from the new lower edge, so the dialog has to grow first: a height of
  // 300 becomes 364, which puts the label at 308 and the check box at 336.
  SetClientSize(ClientWidth(), ClientHeight() + 64);
  lblObservedBody = new ui::TLabel(this);
  lblObservedBody->SetParent(this);
  lblObservedBody->SetCaption("Следить за");
  lblObservedBody->SetBounds(16, ClientHeight() - 56, 90, 20);
  seObservedBody = new ui::TComboEdit(this);
  seObservedBody->SetParent(this);
  seObservedBody->SetName("seObservedBody");
  seObservedBody->SetReadOnly(true);
  seObservedBody->SetBounds(110, ClientHeight() - 58, 182, 24);
  seObservedBody->OnButtonClick = [this](TObject* s) { seObservedBodyButtonClick(s); };
  cbRotateWithBody = new ui::TCheckBox(this);
  cbRotateWithBody->SetParent(this);
  cbRotateWithBody->SetCaption("Поворот камеры  вместе с телом");
  cbRotateWithBody->SetBounds(16, ClientHeight() - 28, 276, 20);
  cbRotateWithBody->SetVisible(false);
  Creation = false;
}

TIntAminWindParForm::~TIntAminWindParForm() = default;

void TIntAminWindParForm::SetBody(int BodyIndex, int SubsystemIndex) {
  const std::string name = ObservedBodyName(BodyIndex, SubsystemIndex);
  seObservedBody->SetText(name);
  seObservedBody->SetHint(name);
  ElemIndex = BodyIndex;
  SubsIndex = SubsystemIndex;
}

bool TIntAminWindParForm::ObservedBodySelected(model::TBasicElement* Element, bool GlobalBase) {
  std::string text;
  if (GlobalBase) {
    SubsIndex = 1;
    ElemIndex = 0;
    text = "Base0";
  } else if (Element) {
    auto* owner = dynamic_cast<model::TZQMBSObject*>(Element->ElOwner());
    // Without a multibody owner there is no subsystem number to store, so both indices stay as
    // they were.
    if (!owner) return true;
    SubsIndex = owner->SimGlobalIndex();
    ElemIndex = owner->GetElementLocalIndex(numerics::etBody, Element);
    text = owner->GetObjectFullName(false) + Element->Name();
  }
  // A negative index, such as the -2 left by the click when neither the base nor an element came
  // in, leaves the shown name alone.
  if (ElemIndex >= 0) {
    seObservedBody->SetText(text);
    seObservedBody->SetHint(text);
  }
  return true;
}

void TIntAminWindParForm::seObservedBodyButtonClick(TObject*) {
  // Has to be true again on both ways out, after a normal return and after an exception, or the
  // dialog could no longer be closed.
  CanDestroy = false;
  // If the list is closed without a choice, the animation window finds this negative index and
  // keeps the camera body it had.
  ElemIndex = -2;
  const TSelect select = [this](model::TBasicElement* Element, bool GlobalBase) {
    ObservedBodySelected(Element, GlobalBase);
  };
  try {
    if (ShowElementList)
      ShowElementList(*this, select);
    else
      ShowBodyList(*this, select);
  } catch (...) {
    CanDestroy = true;
    throw;
  }
  CanDestroy = true;
}

void TIntAminWindParForm::DoClose(ui::TCloseAction& Action) {
  // The select callback writes into this dialog, so the dialog has to outlive the list; closing is
  // refused until the list has returned.
  if (!CanDestroy) {
    Action = ui::caNone;
    return;
  }
  views::TAminWindParForm::DoClose(Action);
}

}  // namespace zq::simshell
