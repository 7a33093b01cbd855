#pragma once
// The coordinate editor of the input model: a grid of the model's joint
// coordinates (number, fix mark, step mark, value, label) with the tool
// bar that steps the marked coordinates while a button is held, computes
// the configuration, toggles the closing of cut loops and zeroes every
// coordinate; the steps dx and da; the status bar with the number of
// independent coordinates. The work is the Qt-free TInpCoordinateEditor
// (cad/object/InpCoordinateEditor.h); this window shows its table and
// turns clicks, keys and the step timer into its operations.
//
// The CAD wizard's coordinates page embeds PanelParent in input mode
// (InstallInputCoordinateWindow fills the page's factory).

#include <functional>
#include <string>

#include "cad/object/InpCoordinateEditor.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/ImgList.h"
#include "platform/ui/Menus.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::cad {

class TInpAutoCoordForm : public ui::TForm {
  ZQ_CLASS(TInpAutoCoordForm, ui::TForm)
 public:
  explicit TInpAutoCoordForm(ui::TComponent* Owner);
  ~TInpAutoCoordForm() override;

  // The work behind the window.
  TInpCoordinateEditor Editor;

  // ---- properties
  model::TZQMBSObject* ZQObject() const { return Editor.ZQObject(); }
  void SetZQObject(model::TZQMBSObject* Value);
  bool ConstraintsMode() const { return Editor.ConstraintsMode(); }
  void SetConstraintsMode(bool Value);
  double dxValue() const { return Editor.dxValue(); }
  void SetdxValue(double Value);
  double daValue() const { return Editor.daValue(); }
  void SetdaValue(double Value);
  // Called after every computation (the views repaint).
  ui::TNotifyEvent RefreshView;

  // ---- operations
  void ComputePosition(int Event) { Editor.ComputePosition(Event); }
  void RefreshCoordinates();
  void RefreshCoordinatesAndRepaint() { RefreshCoordinates(); }
  void RefreshNumberChanged() { Editor.RefreshNumberChanged(); }
  // Takes PanelParent back from a host.
  void ReturnPanel();

  // ---- controls
  ui::TPanel* PanelParent;
  ui::TToolBar* ToolBar;
  ui::TToolButton* ToolButton1;  // step up while held
  ui::TToolButton* ToolButton2;  // compute
  ui::TToolButton* ToolButton3;  // step down while held
  ui::TToolButton* tbtnCloseChains;
  ui::TToolButton* ToolButton5;  // zero all
  ui::TPanel* Panel2;
  ui::TLabel* Label1;
  ui::TRxCalcEdit* ceDX;
  ui::TLabel* Label2;
  ui::TRxCalcEdit* ceDA;
  ui::TStatusBar* StatusBar;
  ui::TStringGrid* StringGrid1;
  ui::TTimer* Timer1;
  ui::TPopupMenu* puCoordinates;
  ui::TMenuItem* itSaveFix;
  ui::TMenuItem* itReadFix;
  ui::TMenuItem* itCoordZero;
  ui::TImageList* ButtonImages;
  // The marks: 0 step, 1 fixed, 2 not stepped; 16 x 16, white transparent.
  ui::TImageList* MarkImages;

  int MouseEvent = 0;
  int ActiveCol = 0, ActiveRow = 0;
  int GridCoordOld = -1, GridRowOld = -1;

  // ---- handlers
  void StepButtonMouseDown(ui::TToolButton* Sender);
  void StepButtonMouseUp();
  void Timer1Timer();
  void ToolButton2Click();
  void tbtnCloseChainsClick();
  void ZeroClick();
  void StringGrid1MouseDown(ui::TMouseButton Button, int X, int Y);
  void StringGrid1MouseMove(int X, int Y);
  void StringGrid1KeyDown(uint16_t& Key);
  bool StringGrid1SelectCell(int ACol, int ARow);
  void StringGrid1DrawCell(int ACol, int ARow, const ui::TRect& Rect);
  void ceDXExit(ui::TRxCalcEdit* Sender);
  // The popup menu at a screen point; tests replace it (the menu's own
  // Popup waits for the menu to close).
  static std::function<void(ui::TPopupMenu* Menu, int X, int Y)> PopupAt;

 protected:
  void DoClose(ui::TCloseAction& Action) override;

 private:
  void ShowTable();
  void SetEditing(bool On);
  void StoreCell(int Row);
  bool fShowing = false;
};

}  // namespace zq::cad
