#pragma once
// The body form: the bodies of a multibody model as tabs, each with its
// kind and inertia (the embedded rigid body sub-form), the elements linked
// to it, the freedom of its own joint, its position and orientation, its
// points, oriented points and vectors, and its contact manifold. The
// multibody editor shows it for its bodies group.
//
// A body added or copied here always gets its own joint (six degrees of
// freedom from the base body, named after the body).

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "numerics/VecMat3D.h"

namespace zq::model {
class TBody;
class TJoint;
class TVisualPoint;
}  // namespace zq::model
namespace zq::cad {
class TAssembly;
class TPart;
class TZQCADObject;
}  // namespace zq::cad

namespace zq::forms {

class TRigidBodyForm;
class TOrientedPointsForm;
class TVectorsForm;

// The rotation sequence the position page shows the orientation in (index
// of TMatrix3::GetAngles), shared by every body form.
int& BodyAngleSequence();

// The tree group of an element type (joints 4, bipolar forces 5, linear
// forces 7, contact forces 8, applied forces 9, special forces 10, graphic
// objects 2; -1 otherwise).
int BodyFormGroupOfType(int ElementType);

class TBodyForm : public TDataListForm {
  ZQ_CLASS(TBodyForm, TDataListForm)
 public:
  explicit TBodyForm(ui::TComponent* Owner);
  ~TBodyForm() override;

  model::TBody* Body() const;
  TRigidBodyForm* BodyDataForm() const;

  void SetCurrentData(model::TBasicElement* Value) override;
  void edNumericExprExit(TObject* Sender) override;
  void edConstExprExit(TObject* Sender) override;
  void SpinEditChanged(TObject* Sender) override;
  void ApplyConstStringGridData() override;
  void ConstStringGridSelectCell(TObject* Sender, int Col, int Row, bool& CanSelect) override;
  void btnAddClick(TObject* Sender) override;
  void btnCopyClick(TObject* Sender) override;
  void AddElementStart() override;
  void SetElementTypeByIndex(int Index) override;
  void edNameExit(TObject* Sender) override;

  // Index 0 is the rigid body (the only kind with a sub-form); -1 none.
  void SetBodyType(int Index);
  void cbPPJointTypeClick(TObject* Sender);
  void cbAngleTypesClick(TObject* Sender);
  void rgInternalDOFClick(TObject* Sender);
  void RefreshPointGrid();
  // The view's answer to a point pick (null: cancelled): a new point of
  // the body there, message 30021 first when the body has one at the place.
  void OnGetPickedPoint(const numerics::TVector3* Position);
  // Appends a point at the visual point of this body, which it frees.
  void GetPointFromImage(model::TVisualPoint* Point);
  // The view's pick: a point, oriented point or vector of the body is shown.
  void OnSelectPoint(TObject* Picked);
  // Re-reads the oriented points and vectors forms when their lists changed
  // under them, then the point table.
  void RefreshPointSets();
  void tbtnAddPointClick(TObject* Sender);
  void tbtnCopyPointClick(TObject* Sender);
  void tbtnDeletePointClick(TObject* Sender);
  // Captions of the joints that touch the body, each with its joint.
  void FillJointList();
  void FillElementMenu(int ElementType, ui::TMenuItem* Menu);
  void btnAdjustedJointClick(TObject* Sender);
  // An item of the element submenus: its element is selected in the tree
  // group of its kind, at the place it has in its list now.
  void miGOTOClick(TObject* Sender);
  void miGOClick(TObject* Sender);
  // An item of "Создать ГО": a new picture of the body with one element of
  // the item's kind (its Tag).
  void AddGO(TObject* Sender);
  // The body kind chosen in cbBodyType: nothing for the rigid body of a
  // body of kinds 1-4, else asked with 618 and made on Yes.
  void cbBodyTypeChange(TObject* Sender);
  // A new six-degree-of-freedom joint from the base body to this body.
  void AddJoint(TObject* Sender);
  void comboGOContactChange(TObject* Sender);
  void rgTypeClick(TObject* Sender);

  // Shows a pop-up menu; the default pops it up at the cursor. The program
  // leaves it empty: a seam for tests, which take the menu instead of a
  // modal popup.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupMenu;

  // ---- the parts page of a model built from a CAD assembly (BodyParts.cpp)
  // The check list holds one row per part of the model; a ticked row is a
  // part of the edited body. Changes wait in the list until Accept regroups
  // the parts among the bodies as one undo step, or Cancel.
  cad::TZQCADObject* CadObject() const;
  // The part of a list row (null outside the list).
  cad::TPart* GetPart(int Row) const;
  // The number of the model's parts that belong to no body.
  int LostPartsCount() const;
  // No row's tick differs from the body's parts.
  bool PartListUnchanged() const;
  bool GroupChecking() const { return fGroupChecking; }
  void SetGroupChecking(bool Value);
  // The ticked parts become SelectedPartList (what the view draws); each
  // listed part's Tag tells whether its row is selected in the list.
  void RefreshSelectedParts();
  // Brings the Tags of the ticked parts in line with the list's selection;
  // true when one changed.
  bool SyncPartSelection();
  // A body picked in the 3D view while the parts page is shown (Alt: the
  // key was held at the pick).
  void OnSelectBodyParts(TObject* Picked, bool Alt);
  // The view's part set on the parts page.
  std::vector<TObject*> GetSelectedPartList() const { return SelectedPartList; }
  // The page shown changed: the view draws the part set on the parts page
  // and the body elsewhere.
  void PageControl1Change(TObject* Sender);
  void clbPartListClickCheck(TObject* Sender);
  void clbPartListKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void btnAcceptPartsClick(TObject* Sender);
  void btnSkipPartsClick(TObject* Sender);
  // The list's menu opens over row Row (-1: no row): the sub-assemblies of
  // its part and the enabled states of the items.
  void puAddPartsPopup(int Row);
  void miSubAssemblyClick(TObject* Sender);
  void miSortByNameClick(TObject* Sender);
  void miCopyColorClick(TObject* Sender);
  void miLostPartsClick(TObject* Sender);
  void miGotoPartBodyClick(TObject* Sender);
  void miGotoPartGOClick(TObject* Sender);
  void miShowFirstCheckedClick(TObject* Sender);
  // Tag 0 ticks every row, tag 1 clears every tick.
  void miCheckAllClick(TObject* Sender);
  // A group check is pending: asks 1408 and accepts (Yes) or cancels (No).
  void ConfirmPendingGroupCheck();

  bool ListOperation = false;
  int iMousePart = -1;
  std::vector<cad::TAssembly*> AssemblyList;
  std::vector<TObject*> SelectedPartList;
  std::vector<model::TBody*> GroupCheckList;
  std::vector<int> PartIndices;

  ui::TPanel* PanelPartButtons;
  ui::TButton* btnAcceptParts;
  ui::TButton* btnSkipParts;
  ui::TSpeedButton* btnGroupChecking;
  base::TZQCheckListBox* clbPartList;
  ui::TPopupMenu* puAddParts;
  ui::TMenuItem *miShowFirstChecked, *miCheckAll, *miUncheckAll, *miAcceptParts, *miSkipParts, *miSubAssembly,
      *miGotoPartGO, *miSortByName, *miCopyColor, *miLostParts, *miGotoPartBody;

  TOrientedPointsForm* OrientedPointsForm = nullptr;
  TVectorsForm* VectorsForm = nullptr;
  std::vector<std::pair<std::string, model::TJoint*>> bJointList;
  int OldType = -1;
  bool RefreshProcess = false;
  bool ShouldAddJoint = false;

  ui::TSpeedButton* tbtnAddBodyAndJoint;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* tsPosition;
  ui::TTabSheet* tsPoints;
  ui::TTabSheet* TabSheet3;
  ui::TTabSheet* tsParts;
  ui::TTabSheet* tsVectors;
  ui::TTabSheet* ts3DContact;
  ui::TPanel* Panel1;
  ui::TLabel* lbAdjustedJoint;
  ui::TSpeedButton* btnAdjustedJoint;
  ui::TComboBox* cbBodyType;
  ui::TComboBox* cbPPJointType;
  ui::TRadioGroup* rgInternalDOF;
  ui::TPanel* PanelForBodyData;
  base::TZqEdit* edTranslX;
  base::TZqEdit* edTranslY;
  base::TZqEdit* edTranslZ;
  ui::TComboBox* cbAngleTypes;
  base::TZqRXSpinEdit* seAngle1;
  base::TZqRXSpinEdit* seAngle2;
  base::TZqRXSpinEdit* seAngle3;
  ui::TPanel* PanelNoPoints;
  base::TZQStringGrid* StringGrid;
  // Points taken from the view: a single point, the middle of a segment,
  // the centre of a circle through three points (one group).
  ui::TSpeedButton* tbtn1Point;
  ui::TSpeedButton* tbtn2Point;
  ui::TSpeedButton* tbtnCircleCenter;
  std::array<ui::TSpeedButton*, 3> moButtons{};
  std::array<int, 3> moOperations{14, 13, 15};
  void PickPointButtonClick(TObject* Sender);
  ui::TSpeedButton* tbtnAddPoint;
  ui::TSpeedButton* tbtnCopyPoint;
  ui::TSpeedButton* tbtnDeletePoint;
  ui::TPanel* PanelForOPoints;
  ui::TComboBox* comboGOContact;
  ui::TRadioGroup* rgType;
  ui::TButton* btnGotoContactManifold;
  ui::TPopupMenu* AdjestedJointPopUp;
  ui::TMenuItem* miCreateJoint;
  ui::TMenuItem* miGO;
  ui::TMenuItem* miCreateGO;
  ui::TMenuItem* miJoints;
  ui::TMenuItem* miBFrc;
  ui::TMenuItem* miSFrc;
  ui::TMenuItem* miAFrc;
  ui::TMenuItem* miCFrc;
  ui::TMenuItem* miLFrc;
  ui::TMenuItem* miContactManifold;

 private:
  void ShowPosition();
  void ShowContact();
  void Popup(ui::TPopupMenu* Menu);
  std::array<base::TZqRXSpinEdit*, 3> Angles() const { return {seAngle1, seAngle2, seAngle3}; }
  void CreatePartsPage();
  // Fills the parts page for the body of a CAD model.
  void ShowParts();
  // After a change of ticks: the buttons follow PartListUnchanged.
  void PartChecksChanged();
  void SetPartButtons(bool Enabled);
  // Ticks the rows of the parts (ListOperation set meanwhile).
  void CheckParts(const std::vector<TObject*>& Parts, bool Value);
  bool fGroupChecking = true;
  std::shared_ptr<bool> fAlive = std::make_shared<bool>(true);
  // The elements of the items of the element submenus.
  std::vector<std::pair<const ui::TMenuItem*, model::TBasicElement*>> fMenuElements;
};

}  // namespace zq::forms
