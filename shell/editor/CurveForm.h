#pragma once
// The space curves of a model object (the curves page of the object page):
// the list of curves with, for the current one, its type, its placement, its
// locked ends and the number of points of its line picture. The data of an
// expression curve (X(p), Y(p), Z(p) and the bounds of p) is edited in an
// embedded form; a change of type replaces the curve's data by data of the
// new kind and the embedded form by the one that fits.

#include <functional>
#include <string>

#include "base/ui/ZQComps.h"
#include "forms/DataForm.h"
#include "model/elements/CurveData.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::model {
class TZQCurve;
class TZQCurveExpression;
class TZQCurve2DPoints;
class TZQCurve3DPoints;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::forms {
class TPositionForm;
}

namespace zq::views {
class TInpAnimationWindow;
}

namespace zq::shell {

// The data of a curve given by three coordinate expressions of p.
class TCurveExpressionForm : public forms::TDataForm {
  ZQ_CLASS(TCurveExpressionForm, forms::TDataForm)
 public:
  explicit TCurveExpressionForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  // Stores all five edits when the left edit's text checks and changed.
  void edConstExprExit(TObject* Sender) override;
  model::TZQCurveExpression* Data() const;

  base::TZqEdit *edX, *edY, *edZ, *edPMin, *edPMax;
  ui::TGroupBox *gbCoordinates, *gbBounds;

 private:
  std::string fEntryText;
};

// The data of a plane curve given as a point curve: the number of its
// nodes on a button edit whose button edits the curve in the symbolic curve
// editor (equal scales, every segment kind, node coordinates as
// expressions of the model's identifiers).
class TCurve2DPointsForm : public forms::TDataForm {
  ZQ_CLASS(TCurve2DPointsForm, forms::TDataForm)
 public:
  explicit TCurve2DPointsForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  model::TZQCurve2DPoints* Data() const;
  // Edits the curve modally; on OK the curve, its element and the values of
  // its expressions are refreshed and the change is recorded.
  void ComboEdit1ButtonClick(TObject* Sender);

  ui::TLabel* Label11;
  ui::TComboEdit* ComboEdit1;

 private:
  void ShowPointCount();
};

// The data of a curve given by a list of 3D points (the B-spline and the
// kinds built from it): a table of coordinate expressions, point commands,
// the spline order and the periodic flag (B-spline only) and the import of
// points from a text file.
class TCurve3DPointsForm : public forms::TDataForm {
  ZQ_CLASS(TCurve3DPointsForm, forms::TDataForm)
 public:
  explicit TCurve3DPointsForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void ApplyConstStringGridData() override;
  model::TZQCurve3DPoints* Data() const;
  // Fills the table from the points.
  void RefreshTable();
  // Selects the row of a point of the data.
  void SelectPoint(TObject* Element);

  void tbtnAddPointClick(TObject* Sender);
  // Tag 0 appends a copy of the selected point, tag 1 inserts it before.
  void tbtnCopyPointClick(TObject* Sender);
  void tbtnInsertClick(TObject* Sender);
  void tbtnDeletePointClick(TObject* Sender);
  void tbtnReadFromFileClick(TObject* Sender);
  // Ctrl with the numeric pad's plus adds a point, with its minus deletes
  // the selected one; other keys go to the table as usual.
  void ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void seOrderChange(TObject* Sender);
  void chkPeriodicClick(TObject* Sender);
  // The data row selected in the table, -1 without one.
  int SelectedIndex() const;

  ui::TPanel* PanelTop;
  ui::TLabel* Label1;
  base::TZqRXSpinEdit* seOrder;
  ui::TCheckBox* chkPeriodic;
  base::TZQStringGrid* StringGrid;
  ui::TPanel* NoDataPanel;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton *tbtnAddPoint, *tbtnCopyPoint, *tbtnDeletePoint, *tbtnInsert, *tbtnInsertCopy, *tbtnReadFromFile;
  bool RefreshProcess = false;
  // Called instead of the system's beep. The program leaves it empty: a
  // seam for tests.
  std::function<void()> OnBeep;

 private:
  void Changed();
  model::TZQ3DPoint* NewPoint() const;
  void CurveRefresh();
};

class TCurveForm : public forms::TDataListForm {
  ZQ_CLASS(TCurveForm, forms::TDataListForm)
 public:
  explicit TCurveForm(ui::TComponent* Owner);
  ~TCurveForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  void SetLDataIndex(int Value) override;
  int GetChildType(int Index) override;
  void SetNodeChildren() override;
  void edNameExit(TObject* Sender) override;
  // A curve added or copied here is one undo step of its own: undoing it
  // takes the curve out of the model the way a delete does.
  void btnAddClick(TObject* Sender) override;
  void btnCopyClick(TObject* Sender) override;
  // Shows the list again after curves left or came back behind the page's
  // back (an undo step): the current curve when it is still there, else the
  // one at the list's place; the tree's curve nodes follow.
  void ShowListAgain();

  // Embeds the form of the type and, when the curve's type differs, changes
  // the curve's type.
  void SetLCurveType(model::TCurveType Value);
  model::TCurveType LCurveType() const { return fLCurveType; }
  model::TZQCurve* CurrentCurve() const;

  void cbCurveTypeClick(TObject* Sender);
  void chkLockedClick(TObject* Sender);
  // Leaving the point count (or Enter in it).
  void edNPointsExit(TObject* Sender);
  // Opens the 3D view of the curve (once): its line picture, its local frame
  // and, on an open curve, its locked ends as red points.
  void btnAnimateClick(TObject* Sender);
  // What the 3D view draws besides the curve's picture.
  void AdditionalDraw();
  // The 3D view opened by btnAnimate; null when none is open.
  views::TInpAnimationWindow* AnimationWindow = nullptr;
  // The curvature of the curve against its arc length, NPointsGO + 1
  // samples, in a modal plot.
  void btnCurvatureClick(TObject* Sender);
  // The curve is gone: references to it are cleared, pictures refreshed.
  void CurveDeleted(model::TBasicElement* Curve);

  // Whether a type choice is acted on (the host's curves page is active).
  bool CanOperate = true;

  // The image index of a curve of that type in the model tree.
  static int TypeImageIndex(int Type);

  ui::TPageControl* PageControl1;
  ui::TTabSheet* tsPosition;
  ui::TTabSheet* tsData;
  ui::TPanel* PanelForLockedEnds;
  ui::TGroupBox* gbLockedEnds;
  ui::TCheckBox* chkLockedLeft;
  ui::TCheckBox* chkLockedRight;
  ui::TPanel* PanelForType;
  ui::TComboBox* cbCurveType;
  ui::TEdit* edNPoints;
  ui::TSpeedButton* btnAnimate;
  ui::TSpeedButton* btnCurvature;
  ui::TSpeedButton* btnSave;
  forms::TPositionForm* PositionForm;

 private:
  void ShowEndsPanel();
  void AddAsOwnStep(const std::function<void()>& Add);
  model::TCurveType fLCurveType = model::ctNoCurveType;
};

}  // namespace zq::shell
