#pragma once
// The chooser of a scalar force law and the forms of the laws.
//
// TScalarForceForm edits one TScalarForce, the holder of a force element's
// law: the law kind is chosen in an image combo box and the form of that
// kind is embedded below it (at most one law form exists). It is never a
// window of its own: the bipolar force form, the scalar torque form, the
// joint ET forms and the force-list form embed it and hand it the holder.
//
// Combo positions count only the offered kinds: while no kind is excluded a
// position equals its kind; RealIndex and RealType convert.

#include <functional>
#include <string>
#include <vector>

#include "curves/Curve.h"
#include "forms/DataForm.h"
#include "model/forces/ScalarForce.h"
#include "platform/ui/ComCtrls.h"
#include "platform/ui/RxCtrls.h"

namespace zq::curves {
class TCustomContinuum;
class TContinuumList;
}  // namespace zq::curves

namespace zq::model {
class TBFrcCustomPoints;
class TBFrcPointsSymb;
class TBFrcHysteresis;
class TBFrcLineList;
class TBElastPlastNonL;
}  // namespace zq::model

namespace zq::ui {
class TToolBar;
class TSpeedButton;
}  // namespace zq::ui

namespace zq::forms {

// The law combo box; Reset empties it with its images.
class TLawTypeCombo : public ui::TComboBoxEx {
  ZQ_CLASS(TLawTypeCombo, ui::TComboBoxEx)
 public:
  explicit TLawTypeCombo(ui::TComponent* Owner) : ui::TComboBoxEx(Owner) {}
  void Reset() {
    Items().Clear();
    fImageIndexes.clear();
  }
};

class TScalarForceForm : public TDataForm {
  ZQ_CLASS(TScalarForceForm, TDataForm)
 public:
  explicit TScalarForceForm(ui::TComponent* Owner);
  ~TScalarForceForm() override;

  void SetCurrentData(model::TBasicElement* Value) override;

  // Removes a kind from the offer (nothing when it is not offered); the
  // other kinds keep their order.
  void ExcludeType(model::TScalarForceType Type);
  // Switches the law to kind Type and selects it.
  void SetElementTypeByIndex(int Type);
  // The position of an offered kind, -1 for another kind.
  int RealIndex(model::TScalarForceType Type) const;
  // The offered kind at a position (0 .. offered count - 1).
  model::TScalarForceType RealType(int Position) const;
  // "type=<keyword>;" followed by the law's record; empty without a law.
  std::string ResultAsString();
  // The holder read from Text (an empty text changes nothing and gives
  // true); the combo box follows the new kind.
  bool GetFromString(const std::string& Text);

  model::TScalarForce* Force() const { return fForce; }
  void SetForce(model::TScalarForce* Value) { fForce = Value; }
  int ForceTypePosition() const { return fForceType; }
  model::TScalarForceTypeSet AvailableTypes;
  model::TScalarForceTypeSet ExcludedTypes;

  void ShowLawForm(int Index);
  void BindLawForm();
  void cbForceTypeChange(TObject* Sender);
  // Sets TorqueType; a change closes the open law form, so that the next
  // binding builds it with the captions of the new kind.
  void SetTorqueType(bool Value);
  // Drops the law list down (Ctrl+Alt+T of the editor window).
  void DropType();

  ui::TPanel* Panel1;
  TLawTypeCombo* cbForceType;
  ui::TPanel* PanelForButtons;
  std::vector<TDataFormFactory> BFrcForms;
  bool Ignore = false;
  // Fired after a law switch, except while the owner form binds new data.
  std::function<void(TObject* Sender)> ONTypeChanged;
  TDataForm* CurrentForm = nullptr;
  bool VisibleChildren = true;
  // The law is a torque: the law forms label it so.
  bool TorqueType = false;

 private:
  void FillCombo();
  void SelectPosition(int Position);
  // Frees the open law form (none afterwards).
  void CloseLawForm();
  int fForceType = 0;
  model::TScalarForce* fForce = nullptr;
};

// The statements of a law object, as its holder writes them after its own
// header (some laws continue the header's line).
std::string LawRecordText(model::TBasicElement* Law);

// The torque flag of the chooser that owns a law form.
bool LawFormIsTorque(const TDataForm* LawForm);

// ---------------------------------------------------------------- law forms

// The common form of the laws given by a fixed set of expression texts: one
// labelled edit per parameter. StoreAll: every accepted exit writes all the
// shown fields; otherwise only the field of the edit left (by its tag).
class TBFrcParamForm : public TDataForm {
  ZQ_CLASS(TBFrcParamForm, TDataForm)
 public:
  struct TParam {
    std::string Name;     // the edit's name; its label is "Label" + Name
    std::string Caption;  // the label's caption
    std::function<std::string&(model::TBasicElement*)> Field;
    bool Visible = true;
    base::TExpressionType Kind = base::etAdvancedConst;
  };
  TBFrcParamForm(ui::TComponent* Owner, const std::string& FormName, std::vector<TParam> Params, bool StoreAll);

  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void edBFrcExprExit(TObject* Sender) override;
  // The edit of a field by name (null for another name).
  base::TZqEdit* Edit(const std::string& Name) const;
  ui::TLabel* Label(const std::string& Name) const;

  std::vector<base::TZqEdit*> Edits;
  std::vector<ui::TLabel*> Labels;

 protected:
  // Stores the shown fields (all, or the one of Sender) into the law.
  virtual void Store(base::TZqEdit* Sender);
  void ExitChecked(TObject* Sender);
  int Bottom() const { return fBottom; }
  std::vector<TParam> fParams;
  bool fStoreAll;
  int fBottom = 0;
};

// F = F0 - c*(x - x0) - d*v + Q*sin(w*t + a).
class TBFrcLinForm : public TBFrcParamForm {
  ZQ_CLASS(TBFrcLinForm, TBFrcParamForm)
 public:
  explicit TBFrcLinForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void rgForceTypeClick(TObject* Sender);
  // The formula's labels, "F= " first; a click on a symbol focuses its edit.
  std::vector<ui::TLabel*> Formula;
  ui::TLabel* lbFrc;
  ui::TRadioGroup* rgForceType;
};

class TBFrcFrictionForm : public TBFrcParamForm {
  ZQ_CLASS(TBFrcFrictionForm, TBFrcParamForm)
 public:
  explicit TBFrcFrictionForm(ui::TComponent* Owner);

 protected:
  TBFrcFrictionForm(ui::TComponent* Owner, const std::string& FormName, std::vector<TParam> Params);
};

class TBFrcElastFrictionForm : public TBFrcFrictionForm {
  ZQ_CLASS(TBFrcElastFrictionForm, TBFrcFrictionForm)
 public:
  explicit TBFrcElastFrictionForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void chkAutoInitialsClick(TObject* Sender);
  ui::TCheckBox* chkAutoInitials = nullptr;

 protected:
  TBFrcElastFrictionForm(ui::TComponent* Owner, const std::string& FormName, std::vector<TParam> Params);
};

class TBFrcElastFriction2Form : public TBFrcElastFrictionForm {
  ZQ_CLASS(TBFrcElastFriction2Form, TBFrcElastFrictionForm)
 public:
  explicit TBFrcElastFriction2Form(ui::TComponent* Owner);
};

class TBFrcElastPlastForm : public TBFrcParamForm {
  ZQ_CLASS(TBFrcElastPlastForm, TBFrcParamForm)
 public:
  explicit TBFrcElastPlastForm(ui::TComponent* Owner);
};

class TBfrcFancherForm : public TBFrcParamForm {
  ZQ_CLASS(TBfrcFancherForm, TBFrcParamForm)
 public:
  explicit TBfrcFancherForm(ui::TComponent* Owner);
};

class TBFrcImpactForm : public TBFrcParamForm {
  ZQ_CLASS(TBFrcImpactForm, TBFrcParamForm)
 public:
  explicit TBFrcImpactForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void rgBumpStopClick(TObject* Sender);
  ui::TRadioGroup* rgBumpStop;
};

class TBFrcRetchetForm : public TBFrcImpactForm {
  ZQ_CLASS(TBFrcRetchetForm, TBFrcImpactForm)
 public:
  explicit TBFrcRetchetForm(ui::TComponent* Owner);
};

class TBFrcExprForm : public TBFrcParamForm {
  ZQ_CLASS(TBFrcExprForm, TBFrcParamForm)
 public:
  explicit TBFrcExprForm(ui::TComponent* Owner);
};

class TbFrcExtForm : public TDataForm {
  ZQ_CLASS(TbFrcExtForm, TDataForm)
 public:
  explicit TbFrcExtForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edFunctionNameExit(TObject* Sender) override;
  ui::TEdit* edIdentifier;
};

// The law of a loaded force library: the library chosen in a combo box and
// its parameters in a table; without libraries only "No libraries found".
class TBFrcLibraryForm : public TDataForm {
  ZQ_CLASS(TBFrcLibraryForm, TDataForm)
 public:
  explicit TBFrcLibraryForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void cbForceTypeChange(TObject* Sender);
  void ApplyConstStringGridData() override;
  ui::TPanel* PanelParameters;
  ui::TPanel* PanelCombo;
  ui::TComboBox* cbForceType;
  ui::TStringGrid* sgParameters;

 private:
  void SetForceType(const std::string& Library);
};

// ---------------------------------------------------------------- curve editors

// A curve editor request of the law forms: the text after the editor's own
// caption, whether the curve must stay a function, the segment kinds
// offered (empty: all), and the x-axis range (unbounded when Min >= Max).
// Symbolic: the curve's nodes may be expressions over DataOwner's
// identifiers.
struct TLawCurveRequest {
  std::string Caption;
  bool FunctionOnly = true;
  curves::TCurveSet Types;
  double XMin = 0;
  double XMax = 0;
  bool Symbolic = false;
  model::TZQCustomObject* DataOwner = nullptr;
};
// Edits Curve with Owner as owner; true with Curve changed on OK. Empty:
// no editor, nothing changes.
using TLawCurveEditor =
    std::function<bool(TDataForm* Owner, const TLawCurveRequest& Request, curves::TCustomContinuum& Curve)>;
TLawCurveEditor& LawCurveEditor();
// Edits a family of curves (several curves, every segment kind); true with
// List changed on OK. Empty: no editor.
using TLawCurveListEditor =
    std::function<bool(TDataForm* Owner, const std::string& Caption, curves::TContinuumList& List)>;
TLawCurveListEditor& LawCurveListEditor();
// Edits Curve through LawCurveEditor on a copy, taken back on OK; false
// without an editor or when the editor was cancelled.
bool EditLawCurve(TDataForm* Owner, const TLawCurveRequest& Request, curves::TCustomContinuum& Curve);

// The text of a curve button edit: text 667 with the number of points, or
// text 722 for an empty curve.
std::string CurveButtonText(const curves::TCustomContinuum* Curve);

// ---------------------------------------------------------------- point laws

// The common part of the point-table laws: the argument of the table, its
// placement relative to the element's length, the compression sign, the
// variable argument, and the periodic repetition with its delay.
class TBFrcCustomPointForm : public TDataForm {
  ZQ_CLASS(TBFrcCustomPointForm, TDataForm)
 public:
  TBFrcCustomPointForm(ui::TComponent* Owner, const std::string& FormName);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void rgAbscissaTypeClick(TObject* Sender);
  void chkPeriodicClick(TObject* Sender);
  void chkCompressionPositiveClick(TObject* Sender);
  void rgAdjustmentTypeClick(TObject* Sender);
  void cbVariableChange(TObject* Sender);
  model::TBFrcCustomPoints* Law() const;

  ui::TPanel* PanelTop;
  ui::TRadioGroup* rgAbscissaType;
  ui::TPanel* PanelPositiveType;
  ui::TCheckBox* chkCompressionPositive;
  ui::TPanel* Panelfor1;
  ui::TLabel* LabelEdOriginXValue;
  base::TZqEdit* edOriginXValue;
  ui::TLabel* LabelEdOriginYValue;
  base::TZqEdit* edOriginYValue;
  ui::TRadioGroup* rgAdjustmentType;
  ui::TPanel* PanelVariable;
  ui::TComboBox* cbVariable;
  ui::TPanel* PanelPeriodic;
  ui::TCheckBox* chkPeriodic;
  ui::TPanel* PanelForDelay;
  ui::TLabel* LabelEdCycleDelay;
  base::TZqEdit* edCycleDelay;

 protected:
  // Shows the panels of the argument: the sign for x and v, the placement
  // for x and var, the variable for var.
  void ShowArgumentPanels(int Argument, bool Binding);
  // The delay is editable only for a periodic table over time.
  void PeriodicRule();
  // Stacks the visible top-aligned panels in their order.
  void Restack();
  bool ExitAccepted(TObject* Sender) const;
  // Stores the fields of an accepted exit: the placement and the delay.
  virtual void StoreFields();
};

// The force as a tabulated curve times a multiplier.
class TBFrcCurveForm : public TBFrcCustomPointForm {
  ZQ_CLASS(TBFrcCurveForm, TBFrcCustomPointForm)
 public:
  explicit TBFrcCurveForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void ComboEdit1ButtonClick(TObject* Sender);
  ui::TPanel* PanelCurve;
  ui::TLabel* LabelComboEdit1;
  ui::TComboEdit* ComboEdit1;
  ui::TLabel* LabelEdMultiplier;
  base::TZqEdit* edMultiplier;

 protected:
  // The multiplier too.
  void StoreFields() override;
};

// The force as a table of points whose coordinates are expressions.
class TBFrcPointsSymbForm : public TBFrcCustomPointForm {
  ZQ_CLASS(TBFrcPointsSymbForm, TBFrcCustomPointForm)
 public:
  explicit TBFrcPointsSymbForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) override;
  void ApplyConstStringGridData() override;
  void tbtnAddPointClick(TObject* Sender);
  virtual void tbtnDeletePointClick(TObject* Sender);
  void tbtnCopyPointClick(TObject* Sender);
  virtual void tbtnVisualizeClick(TObject* Sender);
  void StringGridResize(TObject* Sender);
  model::TBFrcPointsSymb* Points() const;
  // Refills the table from the law's points.
  void FillTable();

  ui::TPanel* PanelTable;
  ui::TToolBar* ToolBar;
  ui::TSpeedButton* tbtnAddPoint;
  ui::TSpeedButton* tbtnCopyPoint;
  ui::TSpeedButton* tbtnDeletePoint;
  ui::TSpeedButton* tbtnVisualize;
  ui::TPanel* NoDataPanel;
  ui::TStringGrid* StringGrid;

 protected:
  TBFrcPointsSymbForm(ui::TComponent* Owner, const std::string& FormName);
  void Renumber();
};

// Hysteresis: six branches, each a list of point numbers of the table with
// its interpolation order, and the loading kind.
class TBFrcHysterForm : public TBFrcPointsSymbForm {
  ZQ_CLASS(TBFrcHysterForm, TBFrcPointsSymbForm)
 public:
  explicit TBFrcHysterForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void tbtnDeletePointClick(TObject* Sender) override;
  void tbtnVisualizeClick(TObject* Sender) override;
  void tbtnVerifyClick(TObject* Sender);
  void rgLoadingClick(TObject* Sender);
  // Checks and stores the branch table row by row; false at the first bad
  // list (message 1446, its cell selected, the rows below not examined).
  bool sgCurvesExit(TObject* Sender);
  model::TBFrcHysteresis* Hysteresis() const;

  ui::TStringGrid* sgCurves;
  ui::TRadioGroup* rgLoading;
  ui::TSpeedButton* tbtnVerify;
};

// A family of curves, one of which an identifier selects.
class TBFrcLinesForm : public TDataForm {
  ZQ_CLASS(TBFrcLinesForm, TDataForm)
 public:
  explicit TBFrcLinesForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void edConstExprExit(TObject* Sender) override;
  void rgForceTypeClick(TObject* Sender);
  void cbContinuousIdentifierClick(TObject* Sender);
  void ComboEdit1ButtonClick(TObject* Sender);
  model::TBFrcLineList* Law() const;

  ui::TRadioGroup* rgForceType;
  ui::TLabel* LabelComboEdit1;
  ui::TComboEdit* ComboEdit1;
  base::TZqEdit* edMultiplier;
  base::TZqEdit* edFactorX;
  base::TZqEdit* edFactorY;
  ui::TCheckBox* cbContinuousIdentifier;
};

// A nonlinear spring with a nonlinear damper: two curves.
class TBFrcEPlastNonLForm : public TDataForm {
  ZQ_CLASS(TBFrcEPlastNonLForm, TDataForm)
 public:
  explicit TBFrcEPlastNonLForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void ceSpringButtonClick(TObject* Sender);
  void ceDamperButtonClick(TObject* Sender);
  model::TBElastPlastNonL* Element = nullptr;
  ui::TLabel* lbPicture;
  ui::TComboEdit* ceSpring;
  ui::TComboEdit* ceDamper;

 private:
  void EditCurve(bool Spring);
};

// The force-list law: one tab per member, each member's law chosen and
// edited in a nested chooser, which never offers the force list itself.
class TBFrcListForm : public TDataListForm {
  ZQ_CLASS(TBFrcListForm, TDataListForm)
 public:
  explicit TBFrcListForm(ui::TComponent* Owner);
  ~TBFrcListForm() override;
  void SetCurrentData(model::TBasicElement* Value) override;
  // The icon of member Index in the editor's tree: the image of its law.
  int GetChildType(int Index) override;
  void tcDataListChange(TObject* Sender) override;
  // Excludes every kind of Types from the nested chooser.
  void SetExcludedTypes(const model::TScalarForceTypeSet& Types);

  ui::TPanel* PanelForFrc;
  ui::TPanel* Panel1;
  ui::TLabel* Label1;
  TLawTypeCombo* cbFrcType;
  TScalarForceForm* ScalarForceForm;
};

}  // namespace zq::forms
