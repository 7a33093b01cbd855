#pragma once
// The differential variables of a run and the list of a model's saved
// configurations.

#include <memory>
#include <string>

#include "numerics/DyxSt.h"
#include "platform/rtl/StringList.h"
#include "sim/core/model/SimBasicElement.h"

namespace zq::model {
class TZQVariable;
}

namespace zq::sim {

// A model variable defined by an integral: its value is one entry of a
// subsystem's velocities, its derivative the value of its expression.
// Creating it makes reading the variable read the state for the run.
class TSimDiff : public TSimBasicElement {
  ZQ_CLASS(TSimDiff, TSimBasicElement)
 public:
  // CoorSubs is the simulation index of the variable's model object.
  TSimDiff(model::TZQVariable* AOwner, int aCoorIndex);
  ~TSimDiff() override;
  // Velocity CoorIndex of subsystem CoorSubs: the predicted one while the
  // subsystem's tree predicts, else the accepted one; 0 without them.
  double VarValue() const;
  // The variable's expression (compiled on first use).
  double RightHandSide();

  model::TZQVariable* Owner = nullptr;  // not owned
  int CoorSubs = 0;
  int CoorIndex = 0;
};

class TSimSubsystem;

// The derivatives of Subsystem's differential variables: B2[CoorIndex] of
// each of them is the value of its expression (the acceleration of its
// auxiliary state, whose velocity is the variable's value).
void DiffVariableRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2);

// The saved configurations matching Mask (a folder and "*.icf"): the names,
// without folder and extension, of the files that have a ".par" file of the
// same name beside them, in the order found. The caller owns the list.
std::unique_ptr<TStringList> ConfigurationNameList(const std::string& Mask);

}  // namespace zq::sim
