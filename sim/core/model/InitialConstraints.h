#pragma once
// Initial constraints: before a run the user can tie an initial coordinate
// or velocity of a subsystem (the destination) to the current value of any
// plotted variable (the source). The model object keeps them in
// TMainObject::InitialConstraints and reads and writes them as an ".ict"
// file:
//
//   coordcount=<coordinates of the whole model>;
//   with iconstraint;
//     <the destination's "with grvar;" record>
//     <the source's "with grvar;" record>
//   ...
//
// The plotted-variable descriptors belong to the results layer, which sits
// above the simulation model. The constraints reach them through the base
// TVariableDescriptor and create them through the class reference
// VariableInfoClass, which the results layer sets at start-up to its own
// descriptor class. Until it does, no "with grvar;" record can be read: the
// read of a file stops at its first variable.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/ReadWriteElement.h"

namespace zq::sim {

// What the simulation model needs of a plotted-variable descriptor.
class TVariableDescriptor : public base::TReadWriteElement {
  ZQ_RW_CLASS(TVariableDescriptor, base::TReadWriteElement)
 public:
  explicit TVariableDescriptor(TObject* Owner) : base::TReadWriteElement(Owner) {}

  // A new descriptor of the same class assigned from this one (Index -1:
  // every component).
  virtual std::unique_ptr<TVariableDescriptor> MakeCopy(int Index) const = 0;
  // Every subsystem index of the descriptor := ISubsNew.
  virtual void CorrectSubs(int ISubsNew);
  // Shifts the coordinate number of a coordinate variable (kind 0).
  virtual void SetCoordOffset(int Offset);
  // The variable's current value; 0 when it cannot be computed.
  virtual double CurrentValue() const { return 0; }

  int32_t v_type = 0;     // kind: 0 a coordinate
  int32_t v_isubs = 1;    // subsystem (from 1)
  int32_t v_nr = 1;       // element or coordinate number (from 1)
  int32_t v_isubs2 = 1;   // subsystem of the second body
  int32_t v_isubsref = 1; // subsystem of the reference body
  int32_t v_loctype = 0;  // 0 coordinate, 1 velocity, 2 acceleration, ...
  std::string v_ident;    // the variable's name
  std::string v_comment;  // its comment
  int32_t SpaceCount = 1; // indent level of the written record (two blanks each)
};

// The class the "with grvar;" records are read into; a descendant of
// TVariableDescriptor. The results layer sets it at start-up; nullptr until
// then.
extern const base::TReadWriteElementClass* VariableInfoClass;

// One initial constraint: Destination := the source's current value.
class TInitialConstraint : public base::TReadWriteElement {
  ZQ_RW_CLASS(TInitialConstraint, base::TReadWriteElement)
 public:
  // Nested "with grvar;" records are read into VariableInfoClass (none
  // while it is not set).
  explicit TInitialConstraint(TObject* Owner);
  ~TInitialConstraint() override;

  TVariableDescriptor* DestVariable() const { return fDestVariable.get(); }
  TVariableDescriptor* SourceVariable() const { return fSourceVariable.get(); }
  // Store a copy of Value (MakeCopy(-1)); nil clears.
  void SetDestVariable(const TVariableDescriptor* Value);
  void SetSourceVariable(const TVariableDescriptor* Value);

  // A descriptor read becomes the destination while there is none, else the
  // source (replacing an earlier one); other elements are dropped.
  void AddClassVariable(base::TReadWriteElement*& Element) override;
  // Accepts the key "dest" (its value is not used) and no other.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // "with iconstraint;", the destination's record, the source's record.
  void Save(TStringList& Lines) override;

  // Writes the source's value (0 without a source) into coordinate (loctype
  // 0) or velocity (1) number v_nr of subsystem v_isubs of the destination;
  // nothing without a destination or outside the subsystems, their
  // coordinates or these two kinds.
  void SetValue();
  // The destination's subsystem := ISubsNew; every subsystem index of the
  // source := ISubsNew.
  void CorrectSubs(int ISubsNew);
  // aPrefix and "." before the name of each variable.
  void AddPrefix(const std::string& aPrefix);
  // Shifts the coordinate number of each variable.
  void CorrectCoordIndex(int Offset);

 private:
  std::unique_ptr<TVariableDescriptor> fDestVariable;
  std::unique_ptr<TVariableDescriptor> fSourceVariable;
  std::vector<std::unique_ptr<base::TReadWriteElement>> fDropped;
};

// The kind a "loctype" value names (a number, or a word such as "vel" or
// "r_a12"); -1 when it names none.
int LocTypeCode(const std::string& Value);

// The number of coordinates of the whole model (every subsystem's VarCount).
int ModelCoordinateCount();

// "name" with ".ict" appended unless its extension is exactly ".ict".
std::string InitialConstraintFileName(const std::string& Name);

}  // namespace zq::sim
