#pragma once
// An identifier control drives a model identifier during a run: at every
// step it computes a value, from a curve of points against an abscissa (the
// model time or a plotted variable) or directly from a plotted variable, and
// writes it into the identifier through its own identifier parameter, so
// that the identifier's group, the identifiers that depend on it and the
// simulation elements that read them follow. The run keeps its controls in
// TMainObject::IdentControlList, saves the identifiers' values at its start
// and gives them back at its end.
//
// Record (in the configuration text and the identifier-control files):
//
//   with identcontrol;
//     name=<identifier full name>;
//     comments="<text>";               (a double quote is written as ')
//     enabled=true|false;
//     refresh_elements=true|false;
//     after_kinematics=true;           (only when on)
//     assignment=none|all|inowner;
//     ordinate_type=points; curve={ ... };   or   ordinate_type=variable;
//     abscissa_type=time|variable;
//   [the ordinate variable's "with grvar;" record]
//   [the abscissa variable's "with grvar;" record]
//
// A variable kind without its variable is written, and computed, as points
// (ordinate) or time (abscissa). The variables are plotted-variable
// descriptors made through VariableInfoClass.

#include <memory>
#include <string>

#include "base/ReadWriteElement.h"
#include "curves/Continuum.h"
#include "model/data/DataItems.h"
#include "sim/core/model/InitialConstraints.h"

namespace zq::model {
class TIdentifier;
class TZQCustomObject;
}  // namespace zq::model

namespace zq::sim {

enum TIdentAssignment : int { iaNone = 0, iaAll = 1, iaInOwner = 2 };

class TIdentifierControl : public base::TReadWriteElement {
  ZQ_RW_CLASS(TIdentifierControl, base::TReadWriteElement)
 public:
  // Enabled, its own identifier parameter, an empty curve, no variables,
  // ordinate from points, abscissa time. Nested "with grvar;" records are
  // read into VariableInfoClass.
  explicit TIdentifierControl(TObject* Owner = nullptr);
  ~TIdentifierControl() override;

  // Copies the curve, the comments, the variables Source has, the
  // identifier and both kinds; not the switches or the group setting.
  void Assign(const TIdentifierControl& Source);
  // The abscissa, the ordinate, then (unless read only) the fast write into
  // the identifier; CurrentValue is the ordinate. Nothing while disabled.
  virtual void Compute();
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  void Save(TStringList& Lines) override;
  // The first variable read becomes the ordinate variable when the ordinate
  // is a variable, otherwise (and every later one) the abscissa variable.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  void EventBeforeRead() override { fVariablesRead = 0; }

  // While enabled: keeps the identifier's value, and gives it back.
  void StoreValue();
  void ReStoreValue();
  // The refresh setting goes to the identifier parameter, then StoreValue.
  void SimulationStart();
  void SimulationEnd() { ReStoreValue(); }
  // Whether Expr, an expression of the model object aOwner, uses the
  // controlled identifier (or, in its own model, one that depends on it).
  // False while disabled or without an identifier.
  bool ExpressionDependsOnIdentifier(const std::string& Expr, model::TZQCustomObject* aOwner);
  // Ident is the controlled identifier or one of its group.
  bool IdentInList(const model::TIdentifier* Ident) const;

  model::TIdentifierData* IdentifierData() const { return fIdentifierData; }
  // Borrows Value (not owned); the own parameter is freed.
  void SetIdentifierData(model::TIdentifierData* Value);
  // The controlled identifier's full name in the simulated model.
  std::string IdentName() const;
  std::string GetIdentName() const { return IdentName(); }
  model::TIdentifier* Identifier() const;
  model::TIdentifier* GetIdentifier() const { return Identifier(); }
  // A borrowed parameter is replaced by an own one first.
  void SetIdentifier(model::TIdentifier* Value);
  TIdentAssignment IdentAssignment() const;
  void SetIdentAssignment(TIdentAssignment Value);
  int OrdinateType() const { return fOrdinateType; }
  // A variable ordinate takes the time as abscissa.
  void SetOrdinateType(int Value);
  double StoredValue() const { return fStoredValue; }

  bool RefreshElements = true;
  bool ReadOnly = false;
  bool ComputeAfterKinematics = false;
  bool LocalIdentData = false;
  std::string Comments;
  bool Enabled = true;
  std::unique_ptr<curves::TCustomContinuum> Curve;
  std::unique_ptr<TVariableDescriptor> OrdinateVariable;
  std::unique_ptr<TVariableDescriptor> AbscissaVariable;
  int AbscissaType = 0;
  double CurrentValue = 0;

 private:
  std::unique_ptr<model::TIdentifierData> fOwnData;
  model::TIdentifierData* fIdentifierData = nullptr;
  double fStoredValue = 0;
  int fOrdinateType = 0;
  int fVariablesRead = 0;
};

}  // namespace zq::sim
