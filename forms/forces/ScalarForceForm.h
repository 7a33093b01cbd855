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

#include "forms/DataForm.h"
#include "model/forces/ScalarForce.h"
#include "platform/ui/ComCtrls.h"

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

// The laws given by point tables, curves and lists until their own forms
// exist: the law's record, edited as text and read back on leaving.
class TBFrcRecordForm : public TDataForm {
  ZQ_CLASS(TBFrcRecordForm, TDataForm)
 public:
  explicit TBFrcRecordForm(ui::TComponent* Owner);
  void SetCurrentData(model::TBasicElement* Value) override;
  void mmRecordExit(TObject* Sender);
  ui::TMemo* mmRecord;
};

}  // namespace zq::forms
