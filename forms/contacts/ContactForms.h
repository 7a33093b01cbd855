#pragma once
// The editor forms of contact force elements.
//
// TCFrcForm edits the element itself: the two-body header (name, comment,
// bodies) with the type combo listing the contact kinds, and below it the
// embedded form of the element's kind, bound to the element's contact data.
// A kind change (after one confirmation for an element that has a kind)
// replaces the contact data and the embedded form; body changes reach the
// embedded form, whose captions name the bodies.
//
// TContBasicForm is the base of every kind form: the ten law parameters of
// every contact on the page "Параметры", an empty geometry page for the
// kinds, and the exit pattern every level follows: the data form's check
// runs once, then each class stores only the edits of its own tags, so
// exactly one level stores one exit and records one change.
//
// TContPlaneForm adds the plane of the second body (a point by expressions,
// the outer normal as typed numbers) and the picking from the 3D view that
// every contact form shares: a picking button puts the view's pick handler
// on the form and has the whole model drawn; a taken point, a second press
// or a new binding ends it.
//
// TcPlanePointForm edits the points of the first body against that plane:
// the point table, the contact options, the limits of a bounded plane, the
// import of a text file of points and points picked on a surface.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "forms/TwoBodyForm.h"
#include "numerics/VecMat3D.h"

namespace zq::curves {
class TCustomContinuum;
}

namespace zq::model {
class TBasicContact;
class TContFrc;
class TPlaneContact;
class TContPlanePoint;
class TVisualPoint;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::forms {

// The editor of the closed contour of a bounded plane: runs modally on the
// curve and answers true when the user accepted it (the curve then holds the
// edited contour). Unset, the contour button does nothing.
using TClosedCurveEditor = std::function<bool(TDataForm* Form, curves::TCustomContinuum& Curve)>;
TClosedCurveEditor& ClosedCurveEditor();

// Asks for the text file of points to read (true with its full path).
// Unset, the guarded file dialog of the base asks.
using TPointFileChooser = std::function<bool(std::string& Path)>;
TPointFileChooser& PointFileChooser();

class TCFrcForm;

class TContBasicForm : public TDataForm {
  ZQ_CLASS(TContBasicForm, TDataForm)
  // The force form closes its kind form and releases its pick handlers.
  friend class TCFrcForm;

 public:
  explicit TContBasicForm(ui::TComponent* Owner);
  ~TContBasicForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;
  void SetDataModification(bool Value) override;
  void edConstExprExit(TObject* Sender) override;
  // The owner tells of a body change (Sender null); empty here.
  virtual void BodyChanged(model::TBasicElement* Sender);

  model::TBasicContact* Contact() const;
  // The element of the contact data (null without data).
  model::TContFrc* Element() const;
  // The element form that embeds this form (null when none).
  TTwoBodyForm* OwnerTwoBody() const;
  // The name of body 1 or 2 as the owner's body edit shows it; text 671 or
  // 672 when the element has no such body.
  std::string BodyName(int Index) const;
  // The edit of a tag under the form (null when none).
  base::TZqEdit* EditOfTag(int Tag) const;

  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  ui::TTabSheet* TabSheet2;
  ui::TPanel* PanelBasicContact;
  ui::TPanel* PanelRollingContact;
  ui::TLabel* lb1;
  ui::TLabel* lb2;
  ui::TLabel* lb3;
  base::TZqEdit* edF;
  base::TZqEdit* edF0;
  base::TZqEdit* edC;
  base::TZqEdit* edD;
  base::TZqEdit* edRoll;
  base::TZqEdit* edSpin;
  base::TZqEdit* edVStribeck;
  base::TZqEdit* edDelta;
  base::TZqEdit* edDissFactor;
  base::TZqEdit* edVStar;

 protected:
  // The edit left when it passes the exit pattern: a contact bound, the
  // check passed, the text changed since the edit got the focus.
  base::TZqEdit* AcceptedExit(TObject* Sender) const;
  // An expression edit of the geometry (advanced constant, or numeric).
  base::TZqEdit* MakeEdit(ui::TWinControl* Parent, const std::string& Name, int Tag, int Left, int Top, int Width,
                          base::TExpressionType Kind = base::etAdvancedConst);
  ui::TLabel* MakeLabel(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption, int Left,
                        int Top, int Width = 100);
  ui::TGroupBox* MakeGroup(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption, int Height);
  ui::TCheckBox* MakeCheck(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                           const std::function<void()>& OnClick);

 public:
  // Writes the text into the edit with its value hint.
  void ShowExpression(base::TZqEdit* Edit, const std::string& Text);
  // Marks the change made through Control.
  void Modified(ui::TControl* Control);
  // The text the edit had when it got the focus.
  const std::string& EntryText() const { return OldTextData; }

 protected:

  // ---- picking from the 3D view, the same in every contact form
  // Mode -1 ends picking, 0 and 1 pick for the first or second target: the
  // buttons that are down in mode 0 and 1 (either may be null) follow it,
  // the view's pick handler is Handler while picking, whole-model drawing
  // is on while picking and switched off when picking ends, and the view is
  // repainted on entering or leaving picking.
  void SwitchPicking(int Mode, ui::TControl* Button0, ui::TControl* Button1,
                     const std::function<void(TObject*)>& Handler);
  // Ends picking as a new binding does: the handler removed, the drawing
  // mode left alone.
  void StopPickingQuietly(ui::TControl* Button0, ui::TControl* Button1);
  // Whole-model drawing off when it is on.
  void DrawElementOnly();
  // The identifiers of the point's expressions made in the contact's model.
  void TakeIdentifiers(model::TZQ3DPoint* Point);
  // Makes the point's body body Index (1 or 2) of the element.
  void TakeBody(model::TZQ3DPoint* Point, int Index);
  // Shows a vector in general format with Digits digits.
  void ShowVector(base::TZqEdit* X, base::TZqEdit* Y, base::TZqEdit* Z, const numerics::TVector3& V, int Digits);
  // The direction of a picked vector or oriented point (false for another).
  static bool PickedDirection(TObject* Picked, numerics::TVector3& Direction);
  // Releases the view's handlers this form installed, unless the editor is
  // going away: one of the form's owners is being destroyed (with
  // ByOwner, when the owner that closes the form is itself being deleted,
  // one of the owners above it).
  void ReleaseViewHandlers(bool ByOwner = false);
  // The picking mode a press on a picking button gives: the button's tag,
  // or -1 when that mode is the active one.
  int ToggledMode(TObject* Button) const;

 public:
  int FromImageMode() const { return fFromImageMode; }

 protected:
  int fFromImageMode = -1;
};

// The element form of contact force elements.
class TCFrcForm;
// Puts the form of each contact kind into the element form.
void RegisterContactKindForms(TCFrcForm& Form);

class TCFrcForm : public TTwoBodyForm {
  ZQ_CLASS(TCFrcForm, TTwoBodyForm)
 public:
  explicit TCFrcForm(ui::TComponent* Owner);
  ~TCFrcForm() override;

  void SetDataModification(bool Value) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void SetElementType(int Value) override;
  void SelectBody(ui::TTreeView* Sender, bool& ShouldClose) override;
  void cbElementTypeChange(TObject* Sender) override;
  void SetElementTypeByIndex(int Value) override;
  // Sets body 1 or 2 and tells the embedded form.
  void SetBody(model::TBody* Body, int Index) override;

  model::TContFrc* Contact() const;
  TContBasicForm* KindForm() const { return dynamic_cast<TContBasicForm*>(CurrentForm); }

  // The row of the type combo, above the bodies.
  ui::TPanel* PanelForType;

  // The form of each kind (place 10 stays empty).
  std::array<TDataFormFactory, 11> CFrcForms;
  // The form of parametric contacts (kind 11) and how it hears of a body
  // change (1 or 2).
  TDataFormFactory ParametricForm;
  std::function<void(TDataForm* Form, int Body)> ParametricBodyChange;

 private:
  void CloseKindForm();
  // The type row above the body row, the header fitted to them.
  void ArrangeHeader();
  // Body notifications reach the parametric contact form.
  void ForwardBodyChange(int Index);
};

// The plane of the second body and the picking of every contact form.
class TContPlaneForm : public TContBasicForm {
  ZQ_CLASS(TContPlaneForm, TContBasicForm)
 public:
  explicit TContPlaneForm(ui::TComponent* Owner);
  ~TContPlaneForm() override;

  void edConstExprExit(TObject* Sender) override;
  void edNumericExprExit(TObject* Sender) override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  // The handler given to the 3D view while picking.
  virtual void SelectPointFromImage(TObject* Picked);
  // -1 none, 0 the first target, 1 the second.
  virtual void SetFromImageMode(int Mode);
  // A picking button: its tag is the mode; the active mode ends picking.
  void btnFromImage1Click(TObject* Sender);
  void TabSheet2Resize(TObject* Sender);

  model::TPlaneContact* Plane() const;

  ui::TGroupBox* gbPlane;
  ui::TLabel* lbPoint;
  base::TZqEdit* edX;
  base::TZqEdit* edY;
  base::TZqEdit* edZ;
  ui::TLabel* lbPlaneNormal;
  base::TZqEdit* edEx;
  base::TZqEdit* edEy;
  base::TZqEdit* edEz;
  ui::TSpeedButton* btnFromImage1;
};

// The points of the first body against the plane.
class TcPlanePointForm : public TContPlaneForm {
  ZQ_CLASS(TcPlanePointForm, TContPlaneForm)
 public:
  explicit TcPlanePointForm(ui::TComponent* Owner);
  ~TcPlanePointForm() override;

  void edConstExprExit(TObject* Sender) override;
  void ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void ConstStringGridExit(TObject* Sender) override;
  void ApplyConstStringGridData() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  void BodyChanged(model::TBasicElement* Sender) override;
  void SelectPointFromImage(TObject* Picked) override;
  void SetFromImageMode(int Mode) override;
  void SpinEditChanged(TObject* Sender) override;

  // A point picked on a surface (freed here).
  void GetPointFromImage(model::TVisualPoint* Point);
  void RefreshPoints();
  void RefreshContactOptions();

  void btnAddClick(TObject* Sender);
  void btnDeleteClick(TObject* Sender);
  void btnReadFromFileClick(TObject* Sender);
  // Reads the points of a text file (every line of exactly three numbers),
  // replacing the old ones.
  void ReadPointsFromFile(const std::string& Path);
  void chkCloseContactClick(TObject* Sender);
  void chkAutoNormalClick(TObject* Sender);
  void chkLimitedClick(TObject* Sender);
  void chkUnilateralClick(TObject* Sender);
  void chkLockingContactClick(TObject* Sender);
  void cbCurveTypeChange(TObject* Sender);
  void ComboEdit1ButtonClick(TObject* Sender);
  void miSelectFromWindowClick(TObject* Sender);

  model::TContPlanePoint* Points() const;

  ui::TCheckBox* chkUnilateral;
  ui::TCheckBox* chkLimited;
  ui::TCheckBox* chkCloseContact;
  ui::TCheckBox* chkLockingContact;
  ui::TPanel* Panel4;
  ui::TLabel* lbClearence;
  base::TZqEdit* edClearance;
  ui::TLabel* lbNormalDeviation;
  base::TZqEdit* edNormalDeviationX;
  base::TZqEdit* edNormalDeviationY;
  base::TZqEdit* edNormalDeviationZ;
  ui::TCheckBox* chkAutoNormal;
  ui::TPanel* Panel1;
  ui::TLabel* lbPointBody;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton* tbtnAdd;
  ui::TSpeedButton* tbtnDelete;
  ui::TSpeedButton* tbtnFromImage2;
  ui::TSpeedButton* tbtnReadFromFile;
  ui::TPanel* NoDataPanel;
  ui::TStringGrid* StringGrid;
  ui::TTabSheet* tsLimits;
  ui::TComboBox* cbCurveType;
  base::TZqRXSpinEdit* seRotAngle;
  ui::TGroupBox* gbRectangle;
  base::TZqEdit* edXMin;
  base::TZqEdit* edXMax;
  base::TZqEdit* edYMin;
  base::TZqEdit* edYMax;
  ui::TPanel* PanelForClosedCurve;
  ui::TComboEdit* ComboEdit1;
  ui::TGroupBox* gbCircle;
  base::TZqEdit* edCX;
  base::TZqEdit* edCY;
  base::TZqEdit* edR;
  ui::TPopupMenu* puSelectNodes;

 protected:
  // The table in front when there are points, else "Нет точек".
  void ShowTable(bool HasPoints);
  // The text of the closed-contour edit.
  void ShowContour();
  // A new empty point appended to the contact's points.
  model::TZQ3DPoint* NewPoint();
};

}  // namespace zq::forms
