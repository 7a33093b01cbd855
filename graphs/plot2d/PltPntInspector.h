#pragma once
// The point inspector of the point-curve editor and its two small dialogs.
// The inspector lists the nodes of one continuum (number, X, Y, segment
// type, and the tag or the smoothness), shows whether it is closed and its
// parameter, and takes edits of the coordinates, the closed state and the
// parameter back into the continuum.

#include <functional>

#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"

namespace zq::curves {
class TCurve;
}

namespace zq::graphs {

class TContinuum;

class TPltPntInspector : public ui::TForm {
  ZQ_CLASS(TPltPntInspector, ui::TForm)
 public:
  explicit TPltPntInspector(ui::TComponent* Owner);
  ~TPltPntInspector() override;

  ui::TPanel* PanelInspector;
  ui::TPanel* PanelTop;
  ui::TCheckBox* cbClosed;
  ui::TLabel* lParameter;
  ui::TRxSpinEdit* seParameter;
  ui::TStringGrid* sgPoints;

  TContinuum* Continuum() const { return FContinuum; }
  // Detaches the previous continuum, attaches this one, fills the grid and
  // shows the closed state and the parameter; null empties it.
  void SetContinuum(TContinuum* Value);
  curves::TCurve* SelectedPoint() const;
  // Selects the node's row when the node belongs to the shown continuum.
  void SetSelectedPoint(curves::TCurve* Value);
  // Refills the grid from the continuum.
  void sgRefresh();

  // The grid may select points.
  bool PntCanSelect = true;
  // The fourth column shows the smoothness instead of the tag.
  bool UseEdge = false;
  // A row chosen in the grid (while PntCanSelect).
  std::function<void(curves::TCurve* Node)> OnSelectPoint;
  // A value of the continuum was changed in the inspector.
  std::function<void()> OnChanged;

 private:
  void CellEdited(int ACol, int ARow, const std::string& Value);
  TContinuum* FContinuum = nullptr;
  bool fFilling = false;
};

// The point dialog: coordinates and smoothness of a node.
class TPointProp : public ui::TForm {
  ZQ_CLASS(TPointProp, ui::TForm)
 public:
  explicit TPointProp(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TLabel* Label2;
  ui::TRxSpinEdit* seCoordX;
  ui::TRxSpinEdit* seCoordY;
  ui::TCheckBox* cbSmooth;
  ui::TButton* Button1;
  ui::TButton* Button2;
};

// The curve dialog: the parameter of a continuum.
class TCurveProperties : public ui::TForm {
  ZQ_CLASS(TCurveProperties, ui::TForm)
 public:
  explicit TCurveProperties(ui::TComponent* Owner);
  ui::TLabel* Label1;
  ui::TRxSpinEdit* ParamSpinEdit;
  ui::TButton* Button1;
  ui::TButton* Button2;
};

}  // namespace zq::graphs
