/*
 * Computes a value from a curve or a plotted variable and writes it into a model identifier
 * through the parameter that fIdentifierData points at. That pointer refers either to the
 * control's own fOwnData or to a borrowed parameter, and SetIdentifierData and SetIdentifier keep
 * the pointer, the owner and the LocalIdentData flag in step. A run stores the identifier's value
 * first, calls Compute as it goes and restores the value at the end. Configuration text comes in
 * through ReadParameter and AddClassVariable, and Save writes it back in the order those two rely
 * on.
 */
#include "sim/core/model/IdentifierControl.h"

#include <algorithm>

#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "expr/ExpressionText.h"
#include "model/elements/Identifiers.h"
#include "model/elements/ModelVariables.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Strings.h"
#include "sim/core/MainObject.h"

namespace zq::sim {

namespace {

model::TZQCustomObject* SimulatedModel() { return dynamic_cast<model::TZQCustomObject*>(SimulationModelObject); }

const char* Bool(bool Value) { return Value ? "true" : "false"; }

}  // namespace

// The last initializer reads fOwnData, so the header has to keep fOwnData declared before
// fIdentifierData: members are initialized in declaration order.
TIdentifierControl::TIdentifierControl(TObject* Owner)
    : base::TReadWriteElement(Owner),
      Curve(std::make_unique<curves::TCustomContinuum>()),
      fOwnData(std::make_unique<model::TIdentifierData>(nullptr)),
      fIdentifierData(fOwnData.get()) {
  ClassList = std::make_unique<base::TClassList>();
  // VariableInfoClass is looked at once, here. A control built while it is still null gets no
  // "grvar" entry, and setting the class later does not add one.
  if (VariableInfoClass) ClassList->Add("grvar", VariableInfoClass);
}

TIdentifierControl::~TIdentifierControl() = default;

// ------------------------------------------------------------ identifier

model::TIdentifier* TIdentifierControl::Identifier() const { return fIdentifierData->Identifier(); }

void TIdentifierControl::SetIdentifierData(model::TIdentifierData* Value) {
  // The same-pointer test also covers the control's own parameter: without it, the reset below
  // would free the very object fIdentifierData had just been given.
  if (!Value || Value == fIdentifierData) return;
  fIdentifierData = Value;
  fOwnData.reset();
  LocalIdentData = true;
}

void TIdentifierControl::SetIdentifier(model::TIdentifier* Value) {
  if (Value == Identifier()) return;
  // LocalIdentData is true while the parameter is borrowed. Detaching first keeps the new
  // identifier out of the lender's parameter; nothing of the borrowed assignment or group is
  // carried over.
  if (LocalIdentData) {
    fOwnData = std::make_unique<model::TIdentifierData>(nullptr);
    fIdentifierData = fOwnData.get();
    LocalIdentData = false;
  }
  fIdentifierData->SetIdentifier(Value);
}

std::string TIdentifierControl::IdentName() const {
  model::TIdentifier* ident = Identifier();
  if (!ident) return std::string();
  if (model::TZQCustomObject* model = SimulatedModel()) return model->GetElementFullName(ident, false);
  return ident->Name();
}

TIdentAssignment TIdentifierControl::IdentAssignment() const {
  if (fIdentifierData->AssignToAll()) return iaAll;
  if (fIdentifierData->AssignToAllInOwner()) return iaInOwner;
  return iaNone;
}

void TIdentifierControl::SetIdentAssignment(TIdentAssignment Value) {
  if (Value == IdentAssignment()) return;
  // Both flags are dropped before one is set, so the two kinds are not left on together, and the
  // group gathered under the old kind is emptied.
  fIdentifierData->SetAssignToAll(false);
  fIdentifierData->SetAssignToAllInOwner(false);
  if (fIdentifierData->IdentList) fIdentifierData->IdentList->clear();
  if (Value == iaAll) fIdentifierData->SetAssignToAll(true);
  if (Value == iaInOwner) fIdentifierData->SetAssignToAllInOwner(true);
}

void TIdentifierControl::SetOrdinateType(int Value) {
  fOrdinateType = Value;
  if (Value == 1) AbscissaType = 0;
}

bool TIdentifierControl::IdentInList(const model::TIdentifier* Ident) const {
  model::TIdentifier* ident = Identifier();
  if (!ident) return false;
  if (Ident == ident) return true;
  const auto& group = fIdentifierData->IdentList;
  return group && std::find(group->begin(), group->end(), Ident) != group->end();
}

bool TIdentifierControl::ExpressionDependsOnIdentifier(const std::string& Expr, model::TZQCustomObject* aOwner) {
  if (!Enabled) return false;
  model::TIdentifier* ident = Identifier();
  // A control whose name was not found has nothing to depend on.
  if (!ident) return false;
  // The model object that holds the identifier, two owners up. Uses of the identifier's own name
  // count in that object, or in every object when it is assigned to all; names of dependent
  // identifiers count in that object only.
  model::TZQCustomObject* own = ident->Owner ? ident->Owner->Owner : nullptr;
  if ((aOwner == own || fIdentifierData->AssignToAll()) && expr::ExpressionUsesIdentifier(Expr, ident->Name()))
    return true;
  if (aOwner != own) return false;
  for (model::TIdentifier* d : fIdentifierData->DependentIdentList)
    if (expr::ExpressionUsesIdentifier(Expr, d->Name())) return true;
  return false;
}

// ------------------------------------------------------------------ run

void TIdentifierControl::Compute() {
  if (!Enabled) return;
  double x = 0;
  // A variable abscissa without its variable falls back to time, read from ModelTimeCell when that
  // is set and from ModelTime otherwise. Any other kind leaves the identifier and CurrentValue
  // untouched.
  if (AbscissaType == 0 || (AbscissaType == 1 && !AbscissaVariable))
    x = model::ModelTimeCell ? *model::ModelTimeCell : ModelTime;
  else if (AbscissaType == 1)
    x = AbscissaVariable->CurrentValue();
  else
    return;
  double y = 0;
  // An empty curve gives 0 without being evaluated. The curve also stands in when the ordinate is
  // a variable that is absent.
  if (fOrdinateType == 0 || (fOrdinateType == 1 && !OrdinateVariable))
    y = Curve->Count() > 0 ? Curve->Derivation_dYdXSort(0, x) : 0;
  else if (fOrdinateType == 1)
    y = OrdinateVariable->CurrentValue();
  else
    return;
  if (!ReadOnly) fIdentifierData->SetIdentifierValue(y);
  CurrentValue = y;
}

void TIdentifierControl::StoreValue() {
  // Store and restore belong together, with Enabled unchanged in between: a restore with no
  // earlier store would write fStoredValue's initial 0 into the identifier.
  if (Enabled) fStoredValue = fIdentifierData->IdentifierValue();
}

void TIdentifierControl::ReStoreValue() {
  if (Enabled) fIdentifierData->SetIdentifierValue(fStoredValue);
}

void TIdentifierControl::SimulationStart() {
  fIdentifierData->SetShouldRefreshElements(RefreshElements);
  StoreValue();
}

void TIdentifierControl::Assign(const TIdentifierControl& Source) {
  Curve->Assign(*Source.Curve);
  Comments = Source.Comments;
  if (Source.OrdinateVariable) OrdinateVariable = Source.OrdinateVariable->MakeCopy(-1);
  if (Source.AbscissaVariable) AbscissaVariable = Source.AbscissaVariable->MakeCopy(-1);
  SetIdentifier(Source.Identifier());
  // The abscissa kind goes first because SetOrdinateType has the last word: with ordinate 1 and
  // abscissa 1 in Source, the abscissa ends here as 0.
  AbscissaType = Source.AbscissaType;
  SetOrdinateType(Source.fOrdinateType);
}

// ---------------------------------------------------------------- record

bool TIdentifierControl::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  const std::string value = Trim(Value);
  if (Key == "name") {
    model::TZQCustomObject* model = SimulatedModel();
    // A name that is not found, or no simulated model, leaves the control without an identifier;
    // the key still counts as read.
    SetIdentifier(model ? dynamic_cast<model::TIdentifier*>(model->GetElementByFullName(numerics::etIdentifier, value))
                        : nullptr);
  } else if (Key == "enabled") {
    Enabled = value == "true";
  } else if (Key == "comments") {
    Comments = base::UnquoteValue(value);
  } else if (Key == "assignment") {
    // A word that matches none of these leaves the current setting as it is; the two kind keys
    // below work the same way.
    if (value == "none") SetIdentAssignment(iaNone);
    if (value == "all") SetIdentAssignment(iaAll);
    if (value == "inowner") SetIdentAssignment(iaInOwner);
  } else if (Key == "ordinate_type") {
    if (value == "points") SetOrdinateType(0);
    if (value == "variable") SetOrdinateType(1);
  } else if (Key == "curve") {
    Curve->ReadFromString(value);
  } else if (Key == "refresh_elements") {
    RefreshElements = value == "true";
  } else if (Key == "after_kinematics") {
    ComputeAfterKinematics = value == "true";
  } else if (Key == "abscissa_type") {
    if (value == "time") AbscissaType = 0;
    if (value == "variable") AbscissaType = 1;
  } else {
    return false;
  }
  return true;
}

void TIdentifierControl::AddClassVariable(base::TReadWriteElement*& Element) {
  auto* variable = dynamic_cast<TVariableDescriptor*>(Element);
  if (!variable) {
    Element = nullptr;
    return;
  }
  std::unique_ptr<TVariableDescriptor> owned(variable);
  // Position decides the role, so ordinate_type must have been read before the first nested
  // record. With a variable ordinate, record one is the ordinate and record two the abscissa; with
  // points, record one is already the abscissa.
  if (fVariablesRead++ == 0 && fOrdinateType == 1)
    OrdinateVariable = std::move(owned);
  else
    AbscissaVariable = std::move(owned);
}

void TIdentifierControl::Save(TStringList& Lines) {
  Lines.Add("with identcontrol;");
  Lines.Add("  name=" + IdentName() + ";");
  // A double quote inside would end the text early: it is written as '.
  Lines.Add("  comments=\"" + base::ReplaceChar(Comments, U'"', U'\'') + "\";");
  Lines.Add(std::string("  enabled=") + Bool(Enabled) + ";");
  Lines.Add(std::string("  refresh_elements=") + Bool(RefreshElements) + ";");
  if (ComputeAfterKinematics) Lines.Add("  after_kinematics=true;");
  // Indexed by the TIdentAssignment value, so the words must stay in the enum's order: iaInOwner
  // is 2 and gives "inowner".
  static const char* assignments[] = {"none", "all", "inowner"};
  Lines.Add(std::string("  assignment=") + assignments[IdentAssignment()] + ";");
  if (fOrdinateType == 0) {
    Lines.Add("  ordinate_type=points;");
    Lines.Add("  curve={");
    TStringList curve;
    curve.SetText(Curve->AsString());
    for (int i = 0; i < curve.Count(); ++i) Lines.Add(curve[i]);
    Lines.Add("  };");
  } else if (fOrdinateType == 1) {
    Lines.Add(OrdinateVariable ? "  ordinate_type=variable;" : "  ordinate_type=points;");
  }
  if (AbscissaType == 0)
    Lines.Add("  abscissa_type=time;");
  else if (AbscissaType == 1)
    Lines.Add(AbscissaVariable ? "  abscissa_type=variable;" : "  abscissa_type=time;");
  // The ordinate goes out before the abscissa because AddClassVariable tells them apart by order
  // alone.
  if (fOrdinateType == 1 && OrdinateVariable) OrdinateVariable->Save(Lines);
  if (AbscissaType == 1 && AbscissaVariable) AbscissaVariable->Save(Lines);
}

}  // namespace zq::sim
