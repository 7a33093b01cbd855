#pragma once
// The symbolic point inspector and the plot animation window.
//
// TSymbolicPointInspector lists nodes whose coordinates may be expressions
// of the model's identifiers: a hidden data form checks the typed cells as
// expressions, the nodes take the values the expressions give, and the
// model's identifier window can be opened from the inspector.
//
// TPlotAnimationWindow is a point-curve editor with that inspector which
// can show, in a 3D view, a profiled-body graphic element built from its
// curves: the window's curves become the element's sections (plot type 1)
// or its first curve the element's axis (plot type 2), and the picture
// follows every change of the curves.

#include <string>

#include "graphs/plot2d/PlotWindow.h"
#include "graphs/plot2d/PltPntInspector.h"

namespace zq::forms {
class TDataForm;
}
namespace zq::model {
class TZQCustomObject;
class TIdentifierForm;
class TIdentifierList;
}  // namespace zq::model
namespace zq::graphics {
class TGraphicObject;
class TGraphicElement;
}  // namespace zq::graphics
namespace zq::views {
class TInpAnimationWindow;
}

namespace zq::shell {

class TPlotAnimationWindow;

class TSymbolicPointInspector : public graphs::TPltPntInspector {
  ZQ_CLASS(TSymbolicPointInspector, graphs::TPltPntInspector)
 public:
  explicit TSymbolicPointInspector(ui::TComponent* Owner);
  ~TSymbolicPointInspector() override;

  ui::TSpeedButton* btnIdentList;
  forms::TDataForm* DataForm() const { return fDataForm; }
  void SetDataForm(forms::TDataForm* Value) { fDataForm = Value; }
  // The open identifier window, or null.
  model::TIdentifierForm* IdentifierForm = nullptr;
  TObject* OldOwnerForm = nullptr;

  base::AModifiedCell* GetModifiedCell() override;
  // The value of the text as an expression of the model's identifiers.
  double CellValue(const std::string& Text) override;
  void SetSelectedPoint(curves::TCurve* Value) override;
  void ApplyConstSTringGridData() override;
  // Recomputes every expression node of every curve of the owning window
  // (when some curve holds expressions) and repaints it.
  void RefreshSymbolic();

  void StringGridSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect) override;
  void StringGridExit(TObject* Sender) override;
  void StringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void StringGridMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void StringGridDblClick(TObject* Sender) override;
  // btnIdentList: opens the identifier window (frees it when it is open).
  void CheckBox1Click(TObject* Sender);

 private:
  model::TIdentifierList* Identifiers() const;
  TPlotAnimationWindow* AnimationOwner() const;
  void IdentifiersChanged(TObject* Sender);
  void IdentifierWindowDestroyed(TObject* Sender);
  forms::TDataForm* fDataForm = nullptr;
  model::TIdentifierList* fHookedList = nullptr;
};

class TPlotAnimationWindow : public graphs::TPlotWindow {
  ZQ_CLASS(TPlotAnimationWindow, graphs::TPlotWindow)
 public:
  explicit TPlotAnimationWindow(ui::TComponent* Owner);
  ~TPlotAnimationWindow() override;

  ui::TSpeedButton* btnAnimate;
  views::TInpAnimationWindow* AnimationWindow = nullptr;
  // Of no model; owns the one element shown.
  graphics::TGraphicObject* GraphicObject = nullptr;
  // 0 no element; 1 the curves are the element's sections; 2 the first
  // curve is the element's axis.
  int PlotType = 0;
  // The axis while the window has no curve.
  curves::TCustomContinuum* EmptyContinuum = nullptr;

  TSymbolicPointInspector* Inspector() const;
  model::TZQCustomObject* DataOwner() const;
  // The model object of the expressions: the inspector's data form takes
  // it, the nodes are computed, nothing counts as modified.
  void SetDataOwner(model::TZQCustomObject* Value);
  // Takes the element (and owns it) with a plot type; a second element is
  // refused with a message and the first one stays.
  void SetGraphicElement(graphics::TGraphicElement* Element, int aPlotType);
  // Renames an identifier in the expressions of every curve.
  void ChangeIdentName(const std::string& OldName, const std::string& NewName);
  void btnInsertClick(TObject* Sender) override;
  void PanelForAWindResize(TObject* Sender);
  // Opens the 3D view of the element (once).
  void btnAnimateClick(TObject* Sender);
  // The axis follows the first curve (type 2), the element's picture is
  // rebuilt, an open 3D view repaints.
  void RefreshPicture();
};

}  // namespace zq::shell
