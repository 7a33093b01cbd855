#pragma once
// The variable wizard: a window whose tab pages each know one kind of
// variable; a page turns the user's selection into descriptors, the window
// wraps them in graph variables (TSimVariable) and collects them in its
// container, from which they are dragged to graph windows, variable lists
// or 3D windows (a drag with Alt moves them out of the container), or puts
// them at once into a new graph window. The window also opens the page that
// handles a given descriptor.
//
// Page kinds register a page class (TVarWizFrmClass) at start-up; the
// window shows one tab per registered class that applies to the current
// model. One page is registered here: the coordinates of a subsystem.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/DragUtil.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "results/CustomVariable.h"

namespace zq::results {

// A graph variable whose data object is a descriptor (owned).
class TSimVariable : public TCustomVariable {
 public:
  explicit TSimVariable(std::unique_ptr<TVariableInfo> P);
  TSimVariable(std::unique_ptr<TVariableInfo> P, const std::string& aName, const std::string& aComment);
  // The shell's standard events (SetStandardVarEvents).
  void SetStandardEvents();
};

class TNewVarWizFrm;
class TVarWizFrm;

// A page kind: what the wizard asks of the class without a page.
class TVarWizFrmClass {
 public:
  virtual ~TVarWizFrmClass() = default;
  // The tab caption.
  virtual std::string Name() const = 0;
  virtual int TabImageIndex() const { return -1; }
  virtual bool FrameShouldBeCreated() const { return PresentInObject(); }
  // False without a model; with a specific element kind, whether the model
  // has such an element; else true.
  virtual bool PresentInObject() const;
  virtual numerics::TElementType GetSpecificElementType() const { return numerics::etNoType; }
  virtual bool UseAsDefaultTabSheet() const { return false; }
  virtual TVarWizFrm* Create(TNewVarWizFrm* Owner) const = 0;

  // The registry of page classes, in registration order (not owned: the
  // classes are static objects of their units).
  static void RegisterChild(const TVarWizFrmClass* ClassOfChild);
  static void UnregisterChild(const TVarWizFrmClass* ClassOfChild);
  static const TVarWizFrmClass* GetChild(int i);
  static int ChildCount();
};

// The model the wizard's pages read (the open input model by default).
extern std::function<model::TZQMBSObject*()> VarWizCurrentModel;

// A page: an empty frame filling its tab page, with its working descriptor.
class TVarWizFrm : public ui::TPanel {
  ZQ_CLASS(TVarWizFrm, ui::TPanel)
 public:
  TVarWizFrm(TNewVarWizFrm* Owner, const TVarWizFrmClass& Class, std::unique_ptr<TVariableInfo> aVarInfo = nullptr);
  TNewVarWizFrm* VarWiz() const { return fVarWiz; }
  const TVarWizFrmClass& PageClass() const { return fClass; }
  TVariableInfo* VarInfo() const { return fVarInfo.get(); }

  virtual std::vector<std::unique_ptr<TVariableInfo>> CreateVarInfos();
  virtual void DoOnVisible() {}
  virtual void SetVariable(TVariableInfo* aVar);
  virtual std::string GetSelectedElementNames() { return {}; }
  virtual int CountOfSelectedObjects() { return 1; }
  virtual int CountOfSelectedCharacteristics() { return 1; }
  virtual void SetSingleObjectVarInfo() {}
  virtual void InitCurrentUnits() {}
  virtual bool IsMyVariable(TVariableInfo* aVar);

 protected:
  std::unique_ptr<TVariableInfo> fVarInfo;

 private:
  TNewVarWizFrm* fVarWiz;
  const TVarWizFrmClass& fClass;
};

// The coordinates page: generalized coordinates of subsystem 1 (objects)
// and coordinate, velocity, acceleration (characteristics).
class TCoordVarWizFrm : public TVarWizFrm {
  ZQ_CLASS(TCoordVarWizFrm, TVarWizFrm)
 public:
  TCoordVarWizFrm(TNewVarWizFrm* Owner, const TVarWizFrmClass& Class);
  std::vector<std::unique_ptr<TVariableInfo>> CreateVarInfos() override;
  void DoOnVisible() override;
  void SetVariable(TVariableInfo* aVar) override;
  std::string GetSelectedElementNames() override;
  int CountOfSelectedObjects() override;
  int CountOfSelectedCharacteristics() override;
  void SetSingleObjectVarInfo() override;
  ui::TCheckListBox* clbCoordinates;
  ui::TCheckListBox* clbKinds;

 private:
  std::vector<int> Checked(ui::TCheckListBox* Box) const;
};
const TVarWizFrmClass& CoordVarWizFrmClass();

// What a new graph window of the wizard receives: the variables, and the
// axis labels (SetLabels false: none, the units differ).
struct TWizardGraphWindowRequest {
  std::vector<std::unique_ptr<TSimVariable>> Variables;
  bool CaptionFromVariables = false;
  bool SetLabels = false;
  std::string OrdinateLabel, AbscissaLabel;
};
// Filled by the graph windows; without it no window is made.
extern std::function<void(TWizardGraphWindowRequest& Request)> CreateWizardGraphWindow;
// The shell's flag: a new window takes its caption from its variables.
extern bool CaptionFromVariables;

class TNewVarWizFrm : public ui::TForm {
  ZQ_CLASS(TNewVarWizFrm, ui::TForm)
 public:
  explicit TNewVarWizFrm(ui::TComponent* Owner);
  ~TNewVarWizFrm() override;

  void SetVariable(TVariableInfo* aVar);
  void GenerateVariables();
  void GenerateIncludedVariables();
  void RefreshNameAndComment();
  void InitCurrentUnits();
  // The page of the active tab.
  TVarWizFrm* ActiveFrame() const;
  void RefreshTabs();

  void FormActivate();
  void FormDeactivate();
  void FormKeyDown(uint16_t Key, ui::TShiftState Shift);
  void FormKeyUp(uint16_t Key, ui::TShiftState Shift);
  void AddBtnClick() { GenerateVariables(); }
  void AddToWindowBtnClick();
  void ContainerDblClick();
  void ContainerStartDrag();
  void ContainerEndDrag();
  void ContainerDelete();
  void ContainerClear();
  void pmContainerPopup();
  TSimVariable* ContainerVariable(int Index) const;

  std::vector<TVarWizFrm*> VarWizFrmList;
  int OldHintDelay = 0;
  bool CanDestroy = true;
  bool DeleteDraggedItems = false;
  bool AltIsDown = false;
  bool Deactivated = false;
  ui::TNotifyEvent OnRefreshNameAndComment;  // no owner follows it: left empty on purpose

  ui::TPanel* pMain;
  ui::TPageControl* pcData;
  ui::TPanel* Panel3;
  ui::TButton* AddBtn;
  ui::TPanel* pNameAndComment;
  ui::TEdit* edName;
  ui::TEdit* edComment;
  ui::TButton* AddToWindowBtn;
  ui::TPanel* Panel1;
  base::TZQListView* Container;
  ui::TPopupMenu* pmContainer;
  ui::TMenuItem *miDelete, *miClear, *miSelectAll, *miEdit, *N1;

 private:
  void AddToContainer(std::unique_ptr<TSimVariable> V);
  void DeleteItem(int Index);
};

// The wizard window while one exists (cleared when it closes).
extern TNewVarWizFrm* NewVarWizFrm;
// Creates the wizard (owner: Owner) when none exists and shows it.
TNewVarWizFrm* ShowVariableWizard(ui::TComponent* Owner);

}  // namespace zq::results
