#pragma once
// The parameters dialog of an animation window of a run: the window's own
// parameters, and the body the camera follows ("Следить за"), chosen from
// the run's input model. The chosen body is ElemIndex (its number among the
// bodies of its subsystem's model, 0 the global base) in subsystem
// SubsIndex; ElemIndex −2 means that nothing was chosen.

#include <functional>
#include <string>

#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "views/AWndParmForm.h"

namespace zq::model {
class TBasicElement;
}

namespace zq::simshell {

class TIntAminWindParForm : public views::TAminWindParForm {
  ZQ_CLASS(TIntAminWindParForm, views::TAminWindParForm)
 public:
  explicit TIntAminWindParForm(ui::TComponent* Owner);
  ~TIntAminWindParForm() override;

  ui::TLabel* lblObservedBody;
  // No direct input: its button opens the element list.
  ui::TComboEdit* seObservedBody;
  // Hidden.
  ui::TCheckBox* cbRotateWithBody;

  // False while the element list is open: the dialog does not close.
  bool CanDestroy = true;
  int ElemIndex = -2;
  int SubsIndex = 0;

  // Shows the followed body (its name in the edit and its hint) and stores
  // both indices.
  void SetBody(int BodyIndex, int SubsystemIndex);
  // Opens the element list of the run's input model; the element chosen
  // there becomes the followed body.
  void seObservedBodyButtonClick(TObject* Sender);
  // An element chosen in the list: the global base body gives subsystem 1,
  // body 0, "Base0"; another body its subsystem's simulation number and its
  // number among that model's bodies, named by its owner's full name and its
  // own. Always accepted.
  bool ObservedBodySelected(model::TBasicElement* Element, bool GlobalBase);

  // How the element list is shown: it calls Select with each element the
  // person chooses (GlobalBase for the model's base body) and returns once
  // the list is closed. Until the element tree list is set here, a list of
  // the run's bodies stands in.
  using TSelect = std::function<void(model::TBasicElement* Element, bool GlobalBase)>;
  static std::function<void(TIntAminWindParForm& Dialog, const TSelect& Select)> ShowElementList;

 protected:
  void DoClose(ui::TCloseAction& Action) override;
};

// The name of body Body of simulation subsystem Subs: "Base0" for 0, the
// body's name in its subsystem's model, empty when there is no such body.
std::string ObservedBodyName(int Body, int Subs);

}  // namespace zq::simshell
