#pragma once
// One point-curve contact of the simulation model in the inspector's page
// "Точка-Кривая": the constraint on the initial conditions (none, the point,
// the curve), the initial curve parameter P and the curve point at P in a
// chosen frame, with two tools that find P from a point: the point nearest
// to the contact point of body 1, and the point nearest to typed
// coordinates.

#include <functional>
#include <vector>

#include "numerics/VecMat3D.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TBody;
}
namespace zq::sim {
class TSimPointCurveContact;
}

namespace zq::simshell {

class TCurveConstrForm : public ui::TForm {
  ZQ_CLASS(TCurveConstrForm, ui::TForm)
 public:
  explicit TCurveConstrForm(ui::TComponent* Owner);

  ui::TPanel* PanelForCurveData;
  ui::TGroupBox* gbCurve;
  ui::TLabel *Label1, *Label2, *Label3, *lbP;
  ui::TComboBox* cbConstraintType;
  ui::TEdit* edP;
  ui::TComboBox* cbSC;
  ui::TEdit *edX, *edY, *edZ;
  ui::TSpeedButton* btnTool;
  ui::TPopupMenu* puTool;
  ui::TMenuItem* miNeares;
  ui::TMenuItem* miByPoint;

  // The edited contact (not owned); setting it loads the form.
  sim::TSimPointCurveContact* cForce() const { return FCForce; }
  void SetcForce(sim::TSimPointCurveContact* Value);
  // Reads the contact into the form again.
  void refresh();
  // The body of each entry of cbSC.
  std::vector<model::TBody*> RefBodies;
  model::TBody* CurveBody = nullptr;

  void cbConstraintTypeChange();
  // Leaving edP or Enter in it.
  void edPExit();
  void cbSCChange() { ShowPoint(); }
  // The point nearest to body 1's contact point; Sender nil when the
  // inspector calls it for every contact (no repaint then).
  void miNearesClick(TObject* Sender);
  // The point nearest to the typed coordinates.
  void miByPointClick();
  void btnToolClick();
  void PanelForCurveDataResize();

  // Opens a popup menu at the mouse; tests replace it.
  static std::function<void(ui::TPopupMenu*)> PopupAtMouse;

 private:
  void ShowParameter();
  void ShowPoint();
  // Searches from PInitial for the curve point nearest to P (global axes);
  // shows the result or reports the failure.
  bool FindNearest(const numerics::TVector3& P);
  model::TBody* SelectedBody() const;
  sim::TSimPointCurveContact* FCForce = nullptr;
};

}  // namespace zq::simshell
