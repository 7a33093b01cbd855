#pragma once
// The identifier frame of the simulation windows: the name of the shown
// model with a drop-down of the simulated model's subsystems, two buttons
// that load and save the identifier values of a parameter file (".par"),
// and an identifier list window in its integrator mode shown inside the
// frame.
//
// The frame reaches the running simulation through IdentifierFrameServices:
// the simulated model, the shell's handlers of changed and equated
// identifiers, the parameter-file reader and writer and the subsystem
// drop-down. Empty entries fall back to the simulated model's own
// identifier list (its parameter lines) and to the element drop-down over
// the model's subsystem tree.

#include <functional>
#include <memory>
#include <string>

#include "model/ui/IdentifierForm.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::model {
class TZQCustomObject;
}

namespace zq::linan {

class TIdentifierFrame;

struct TIdentifierFrameServices {
  // The model being simulated (null: none). Empty: the simulation's model
  // (sim::SimulationModelObject), which is what the program wants: it
  // leaves it empty; a seam for tests.
  std::function<model::TZQCustomObject*()> SimulationModelObject;
  // The identifier list shown first: that of simulation subsystem 1's model
  // (empty: that list, or the simulated model's own list when
  // SimulationModelObject is set). The program leaves it empty; a seam for
  // tests.
  std::function<model::TIdentifierList*()> FirstSubsystemIdentifiers;
  // The shell takes in changed identifiers (the list as Sender).
  ui::TNotifyEvent IdentifiersChanged;
  model::TIdentModificationEvent EquateIdentifiers;
  model::TIdentModificationEvent EquateSelectedIdent;
  // The parameter file: read into the simulated model and its subsystems,
  // or written from them; false after an error (reported by them). Empty:
  // the simulated model's own identifiers only.
  std::function<bool(const std::string& FileName)> ReadParFile;
  std::function<bool(const std::string& FileName)> SaveParFile;
  // The folder and the name of the simulated model's directory (empty: the
  // model's path and name).
  std::function<std::string()> ModelFolder;
  std::function<std::string()> ModelName;
  // Opens the subsystem drop-down for the frame (owned by the frame): it
  // calls Frame.SubsystemChosen for a picked entry and
  // Frame.SubsystemListClosed when it goes. Empty: the element drop-down
  // over SubsNameList, which the program uses: it leaves it empty; a seam
  // for tests.
  std::function<ui::TControl*(TIdentifierFrame& Frame)> OpenSubsystemList;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("SimulationModelObject", SimulationModelObject);
    Visit("FirstSubsystemIdentifiers", FirstSubsystemIdentifiers);
    Visit("IdentifiersChanged", IdentifiersChanged);
    Visit("EquateIdentifiers", EquateIdentifiers);
    Visit("EquateSelectedIdent", EquateSelectedIdent);
    Visit("ReadParFile", ReadParFile);
    Visit("SaveParFile", SaveParFile);
    Visit("ModelFolder", ModelFolder);
    Visit("ModelName", ModelName);
    Visit("OpenSubsystemList", OpenSubsystemList);
  }
};
extern TIdentifierFrameServices IdentifierFrameServices;
// The library's start-up: the parameter files of the frame are those of the
// simulated model and its subsystems, in the model's directory.
void InstallIdentifierFrameServices();

class TIdentifierFrame : public ui::TPanel {
  ZQ_CLASS(TIdentifierFrame, ui::TPanel)
 public:
  explicit TIdentifierFrame(ui::TComponent* AOwner);
  ~TIdentifierFrame() override;

  void RefreshValues();
  void SetonChangeEx(ui::TNotifyEvent Value);

  // Opens the drop-down and waits until it is gone (or the frame is).
  // Enter in ceSubsystem opens it too; the box swallows every other key.
  void ceSubsystemButtonClick();
  // A picked entry: a multibody model shows its identifiers and closes the
  // drop-down (Done), the one already shown is kept as it is; anything else
  // changes nothing.
  void SubsystemChosen(TObject* Data, bool& Done);
  void SubsystemListClosed() { IdentList = nullptr; }
  void btnParReadClick();
  void btnParSaveClick();

  ui::TPanel* PanelIdenTolls;
  ui::TComboEdit* ceSubsystem;
  ui::TToolBar* ToolBarIdentifiers;
  ui::TSpeedButton* btnParRead;
  ui::TSpeedButton* btnParSave;
  model::TIdentifierForm* IdentifierForm;
  ui::TControl* IdentList = nullptr;
  // The model object whose identifiers are shown.
  model::TZQCustomObject* ShownObject() const { return fShownObject; }
  std::unique_ptr<TStringList> SubsNameList;

 private:
  void ShowModelName(model::TZQCustomObject* Model);
  ui::TControl* OpenElementList();
  std::string ParFolder() const;
  std::string ParName() const;
  // False once the frame is being destroyed: a loop that waits for the
  // drop-down holds a copy and stops without touching the frame.
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  model::TZQCustomObject* fShownObject = nullptr;
};

}  // namespace zq::linan
