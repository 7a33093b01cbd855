#pragma once
// The coordinate editor "Object coordinates": a grid of one model object's
// generalized coordinates and velocities in the simulation model, with the
// tool bar of its commands (files, stepping, zeroing, equilibrium), the
// subsystem picker, the steps dx and da and the popup menu of fixation
// files and the orientation calculator. The work is the Qt-free
// TCoordinateEditor (linan/CoordinateEditor.h); this window shows its
// table and turns clicks and keys into its operations.
//
// Hosts embed it by giving PanelParent a new parent and give it back
// before the window is destroyed (ReturnPanel).

#include <array>
#include <functional>
#include <string>

#include "linan/CoordinateEditor.h"
#include "platform/rtl/StringList.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::forms {
class TElemListFrm;
}

namespace zq::linan {

// The orientation calculator of the shell tools, reached through a hook
// that the start-up fills: Show brings the calculator (made once) to the
// front with the set of four Euler parameters and their rates, shows its
// accept button and answers through Accept when the user takes its values;
// HideAccept hides that button and drops the callback (the editor closes).
// Null entries: the calculator is not there.
struct TOrientationCalculatorHook {
  void (*Show)(const std::array<double, 8>& Quaternion,
               std::function<void(const std::array<double, 8>& Quaternion)> Accept) = nullptr;
  void (*HideAccept)() = nullptr;
};
extern TOrientationCalculatorHook OrientationCalculator;

// The simulation's animation windows switched into the mode of the
// initial conditions (true) and back (false); filled by the simulation
// windows. Empty: nothing.
extern std::function<void(bool On)> AnimationWindowsModeHook;

// Fills the editor's services: redraws through the simulation shell, the
// calculator through OrientationCalculator; the static equilibrium's
// redraws go through the simulation shell too.
void InstallCoordinateEditorServices();

class TAutoCoordForm : public ui::TForm {
  ZQ_CLASS(TAutoCoordForm, ui::TForm)
 public:
  explicit TAutoCoordForm(ui::TComponent* Owner);
  ~TAutoCoordForm() override;

  // The work behind the window.
  TCoordinateEditor Editor;

  // ---- properties
  model::TZQMBSObject* ZQObject() const { return Editor.ZQObject(); }
  void SetZQObject(model::TZQMBSObject* Value);
  model::TZQMBSObject* ZQProblem() const { return Editor.ZQProblem(); }
  void SetZQProblem(model::TZQMBSObject* Value);
  bool ReadOnly() const { return Editor.ReadOnly; }
  void SetReadOnly(bool Value);
  double dxValue() const { return Editor.dxValue; }
  void SetdxValue(double Value);
  double daValue() const { return Editor.daValue; }
  void SetdaValue(double Value);
  bool ConstraintsMode() const { return Editor.ConstraintsMode(); }
  void SetConstraintsMode(bool Value);
  double GetCoordinate(int ISubs, int cType, int iCoor) const { return Editor.GetCoordinate(ISubs, cType, iCoor); }
  void SetCoordinate(int ISubs, int cType, int iCoor, double Value) { Editor.SetCoordinate(ISubs, cType, iCoor, Value); }

  // ---- operations
  void ComputePosition(int mEvent) { Editor.ComputePosition(mEvent); }
  void RefreshCoordinates();
  void RefreshCoordinatesAndRepaint() { RefreshCoordinates(); }
  void RefreshNumberChanged();
  void ReadXVFile(const std::string& FullName) { Editor.ReadXVFile(FullName); }
  void AcceptDataFromCalculator(const std::array<double, 8>& Q) { Editor.AcceptDataFromCalculator(Q); }
  // Takes PanelParent back from a host.
  void ReturnPanel();

  // ---- events (sender: this window)
  // The simulation inspector sets the equilibrium pair.
  ui::TNotifyEvent OnStartEquilibrium;
  ui::TNotifyEvent OnEndEquilibrium;
  // No host of the program sets these two: left empty on purpose.
  ui::TNotifyEvent OnCoordFormDestroy, OnCoordinateChanged;

  // ---- controls
  ui::TPanel* PanelParent;
  ui::TPanel* Panel1;
  ui::TPanel* PanelCESubs;
  ui::TPanel* PanelForCoordBtns;
  ui::TPanel* Panel5;
  ui::TComboEdit* ceSubsystem;
  ui::TToolBar* ToolBar;
  ui::TToolButton* tbtnRead;
  ui::TToolButton* tbtnSave;
  ui::TToolButton* tbtnPoint;
  ui::TToolButton* tbtnPlus;
  ui::TToolButton* tbtnMinus;
  ui::TToolButton* tbtnCoor0;
  ui::TToolButton* tbtnVeloc0;
  ui::TToolButton* tbtnSteady;
  ui::TPanel* Panel2;
  ui::TButton* btnMessage;
  ui::TLabel* Label1;
  ui::TRxCalcEdit* ceDX;
  ui::TLabel* Label2;
  ui::TRxCalcEdit* ceDA;
  ui::TStatusBar* StatusBar;
  ui::TStringGrid* StringGrid1;
  ui::TTimer* Timer1;
  ui::TPopupMenu* puCoordinates;
  ui::TMenuItem* miCloseChains;
  ui::TMenuItem* itSaveFix;
  ui::TMenuItem* itReadFix;
  ui::TMenuItem* miReadFixationFromSubsystem;
  ui::TMenuItem* N1;
  ui::TMenuItem* itCoordinates;
  ui::TMenuItem* itCoordZero;
  ui::TMenuItem* itVelocZero;
  ui::TMenuItem* miBackToInputCoord;
  ui::TMenuItem* INITIALMESSAGE1;
  ui::TMenuItem* miSetLocalCoordinateForBeamSubsystem;
  ui::TImageList* ButtonImages;
  // The subsystem picker while it is open.
  forms::TElemListFrm* ElemListForm = nullptr;
  TStringList* SubsNameList = nullptr;

  int MouseEvent = 0;
  int ActiveCol = 0, ActiveRow = 0;
  int InitialChoice = 0;
  int GridCoordOld = -1, GridRowOld = -1;

  // ---- handlers
  void btnReadXVClick();
  void btnSaveXvClick();
  void btnPointClick();
  void btnPlusMouseDown(ui::TToolButton* Sender);
  void btnPlusMouseUp();
  void btnCoor0Click(int Tag);
  void btnSteadyClick();
  void btnCloseChainsClick();
  void btnMessageClick();
  void itSaveFixClick();
  void itReadFixClick();
  void miReadFixationFromSubsystemClick();
  void itCoordinatesClick();
  void miBackToInputCoordClick();
  void puCoordinatesPopup();
  void ceSubsystemButtonClick();
  void ceDXExit(ui::TRxCalcEdit* Sender);
  void Timer1Timer();
  void StringGrid1MouseDown(ui::TMouseButton Button, int X, int Y);
  void StringGrid1MouseMove(int X, int Y);
  void StringGrid1KeyDown(uint16_t& Key);
  bool StringGrid1SelectCell(int ACol, int ARow);
  // The mark a cell of the columns 1 and 2 shows: fixed, dependent Euler
  // parameter (or not markable), stepping.
  std::string MarkText(int ACol, int ARow) const;
  // The popup menu at a screen point; tests replace it (the menu's own
  // Popup waits for the menu to close).
  static std::function<void(ui::TPopupMenu* Menu, int X, int Y)> PopupAt;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void ShowTable();
  void SetEditing(bool On);
  void StoreCell(int Col, int Row);
  void LayoutBottom();
  bool fShowing = false;
};

}  // namespace zq::linan
