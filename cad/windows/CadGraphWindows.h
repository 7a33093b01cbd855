#pragma once
// The graph window of the CAD wizard: a filter graph window with a variable
// wizard along its bottom edge. Six lists choose what to plot (the group,
// the element, the vector, the component, a sensor and the reference
// frame); a double click on any of them makes the variable and adds its
// curve. Sensors and local frames may also be picked in the wizard's CAD
// animation window.
//
// The lists are filled from the run's input model when the window is made
// and are not refreshed afterwards (picked sensors and frames join at once).

#include <array>
#include <memory>
#include <string>

#include "graphs/filter/FilterGraphs.h"
#include "numerics/VecMat3D.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TZQMBSObject;
class TJoint;
}  // namespace zq::model

namespace zq::results {
class TVariableInfo;
class TCustomVariable;
}  // namespace zq::results

namespace zq::cad {

class TCadAnimationWindow;
class TCadWizardForm;

// The list numbers (each list box's Tag).
enum TCadVarList : int { vlType = 0, vlElement = 1, vlVector = 2, vlComponent = 3, vlSensor = 4, vlFrame = 5 };
// The variable groups of the first list.
enum TCadVarGroup : int { vgKinematics = 0, vgReactions = 1, vgCoordinates = 2, vgBipolar = 3, vgSpecial = 4, vgApplied = 5 };

class TZQCadGraphs : public graphs::TZQFilterGraphs {
  ZQ_CLASS(TZQCadGraphs, graphs::TZQFilterGraphs)
 public:
  static constexpr int GroupCount = 6;
  static constexpr int ListCount = 6;

  explicit TZQCadGraphs(ui::TComponent* Owner);
  ~TZQCadGraphs() override;

  // ---- controls
  ui::TPanel* PanelVarWizard;
  std::array<ui::TGroupBox*, ListCount> GroupBoxes{};
  ui::TListBox *lbVarType, *lbVarElement, *lbVarVector, *lbVarComponent, *lbSensor, *lbVarSc;
  std::array<ui::TSplitter*, ListCount> Splitters{};
  ui::TPopupMenu* puVarWizard;
  ui::TMenuItem *HideVarWizard, *miGetPointVisually, *miGetLSCVisually;
  ui::TMenuItem *miShowVarWizard = nullptr, *miStayOnTop = nullptr;

  // ---- selection
  // List 0 chooses the group (and loads its lists); list 1 under the
  // coordinates group loads the joint's degrees of freedom. The value is
  // selected when the list holds it and is stored as the group's choice.
  virtual void SetiSelected(int List, int Value);
  // The stored choice of the current group.
  virtual int GetiSelected(int List) const;
  int CurrentGroup() const { return fiSelected[0][0]; }
  ui::TListBox* GetListBox(int Number) const;
  // The first selected item of that list, or -1.
  int GetSelectedIndex(int Number) const;
  // The degrees of freedom of joint Index of the coordinates group into
  // the component list: "<n> Transl." or "<n> Rotat." each.
  void FillJointDofs(int Index);

  // ---- variables
  // The descriptor of the current choice; null when the element list is
  // empty.
  std::unique_ptr<results::TVariableInfo> SelectedVariableInfo();
  // Makes the variable of the current choice and adds it as dropped: the
  // new curve, or null (nothing made) when the element list is empty.
  graphs::TCustomGraphVar* lbVarTypeDblClick(TObject* Sender);
  void lbVarTypeClick(TObject* Sender);

  // ---- window
  bool StayOnTop() const;
  void SetStayOnTop(bool Value);
  void HideVarWizardClick(TObject* Sender);
  void miShowVarWizardClick(TObject* Sender);
  void miStayOnTopClick(TObject* Sender) { SetStayOnTop(!StayOnTop()); }

  // ---- picking
  // The CAD animation window of the owning wizard (null for other owners).
  TCadAnimationWindow* AWindow() const;
  int MouseMode() const { return fMouseMode; }
  // -1 none, 1 a sensor point, 2 a frame point.
  void SetMouseMode(int Value);
  void puVarWizardPopup(TObject* Sender);
  void miGetLSCVisuallyClick(TObject* Sender);
  // The animation window's answer: in mode 1 a picked point becomes a new
  // sensor of the model, in mode 2 a new local frame; the mode ends.
  void SensorOrFramePicked(const numerics::TVector3& Normal, const numerics::TVector3& Point, TObject* Picked);

  // The model the lists were filled from (null without a run).
  model::TZQMBSObject* Model() const { return fModel; }

  // ---- the lists
  TStringList vBodyList, vBodyRefList, vJointList, vJointDOFList, vBodyVarTypeList, vReactionVarTypeList,
      vCoordinateVarTypeList, vComponentList;
  TStringList vBFRCList, vBFRCComponentList, vSFRCList, vAFRCList;
  std::array<TStringList*, GroupCount> VectorLists{}, ElementLists{}, ComponentLists{}, SCLists{};

 private:
  void BuildWizardPanel();
  void FillLists();
  void SetCaptions(int Group);
  void LoadList(int Number, const TStringList* Source);
  // The group boxes share the wizard's width: each keeps the width it was
  // given (or a person dragged it to) while there is room; when there is
  // not, the boxes before the last give up width down to what shows their
  // captions, and the window never gets narrower than that.
  void FitWizardGroups();
  int LeastGroupWidth(int Number) const;
  void OnPicked(const numerics::TVector3& Normal, const numerics::TVector3& Point, TObject* Picked);
  model::TZQMBSObject* fModel = nullptr;
  int fMouseMode = -1;
  std::array<std::array<int, ListCount>, 8> fiSelected{};
  bool fSelecting = false;
  std::array<int, ListCount> fGroupWidths{};
  bool fFittingGroups = false;
};

// The first free number for a picked element's name: Stem followed by 1,
// 2, ... up to the first number no name of Names uses (case ignored).
std::string FirstFreeName(const std::string& Stem, const TStringList& Names);

// The CAD graph windows of the wizard: made by the graph-window button and
// from "graphwindow" records, listed in the graph-window list (and left
// when they go) and in the input data module's window list.
TZQCadGraphs* NewCadGraphWindow(TCadWizardForm& Wizard);
// Makes CadGraphWindowReader read each record into a new CAD graph window.
void InstallCadGraphWindowReader();

}  // namespace zq::cad
