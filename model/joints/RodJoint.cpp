/*
 * Keeps the rod length as a time function together with a compiled form of it. For expressions and
 * schedules the values travel through the compiled form: ValueForSolver compiles it when it is out
 * of date and evaluates it, and RodLengthData then hands on what it holds. Tables and curves are
 * evaluated directly in RodLengthData. Reading, saving, renaming and checking go partly to the
 * joint's base and partly to the time function.
 */
#include "model/joints/RodJoint.h"

#include "base/ExpressionType.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "curves/Interpolation.h"
#include "expr/ExpressionText.h"
#include "expr/ExpressionVerify.h"
#include "expr/ParameterReaders.h"
#include "model/object/ZQCustomObject.h"

namespace zq::model {

TRodJoint::TRodJoint(TObject* Owner) : TJointData(Owner) {
  TimeFunction = std::make_unique<TTimeFunction>(this);
  TimeFunction->SetTimeFunctionType(tfExpression);
  Compiled = std::make_unique<TCompiledTimeFunction>(*TimeFunction, *this);
}

TRodJoint::~TRodJoint() { Compiled.reset(); }

void TRodJoint::ValueForSolver(double t, double& x, double& v, double& a) {
  if (!Compiled->Current()) Compiled->Compile();
  Compiled->ValueForSolver(t, x, v, a);
}

void TRodJoint::RodLengthData(double t, double& l, double& dl, double& ddl) {
  l = dl = ddl = 0;
  switch (TimeFunction->TimeFunctionType()) {
    case tfExpression:
    case tfSchedule:
      // The argument t is not used for these two types: a ValueForSolver call for the same time
      // has to come first.
      l = Compiled->_xt;
      dl = Compiled->_vt;
      ddl = Compiled->_at;
      break;
    case tfFile:
      if (curves::TInterpolationFunction* table = TimeFunction->FileFunction; table && table->Count() > 0) {
        // Past its end the table holds its last value with zero derivatives: if it ends at (2,
        // 0.5), t = 3 gives l = 0.5, dl = ddl = 0.
        if (t > table->LastAbscissa()) {
          l = table->LastOrdinate();
        } else {
          table->Compute(t, l, dl, ddl, 2);
        }
      }
      break;
    case tfCurve:
      if (TimeFunction->Curve.Count() > 0) {
        l = TimeFunction->Value(t, 0);
        dl = TimeFunction->Value(t, 1);
        ddl = TimeFunction->Value(t, 2);
      }
      break;
    default: break;
  }
}

bool TRodJoint::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBiLinkElement::ReadParameter(Key, Value, Err)) return true;
  if (Key == "functiontype" || Key == "function" || Key == "factor") {
    TimeFunction->ReadParameter(Key, Value, Err);
    return true;
  }
  if (Key == "functionname") {
    int err = 0;
    TimeFunction->sExternal = expr::ReadNameParameter(Value, err);
    if (err) Err = err;
    return true;
  }
  if (Key == "length" || Key == "d") {
    // The text is stored before it is checked, so a bad expression is kept and reported through
    // Err.
    TimeFunction->sExpression = Value;
    int pos = 0;
    if (ElOwner() && !expr::VerifyExpression(Value, base::etTimeFunction, ElOwner(), pos, false))
      Err = expr::ReadErrorBadExpression;
    return true;
  }
  if (Key == "cbd") return true;
  return TimeFunction->ReadParameter(Key, Value, Err);
}

void TRodJoint::Save(TStringList& Lines) {
  Lines.Add("  with rod; ");
  TimeFunction->Save(Lines);
  TBiLinkElement::Save(Lines);
}

void TRodJoint::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TJointData::ElAssign(Source, KeepHandle);
  // The time function is assigned in place, not replaced, because Compiled was built on this very
  // object.
  if (auto* s = dynamic_cast<TRodJoint*>(Source)) TimeFunction->ElAssign(s->TimeFunction.get());
}

int32_t TRodJoint::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TJointData::ReplaceIdentifier(OldSymbol, NewSymbol) + TimeFunction->ReplaceIdentifier(OldSymbol, NewSymbol);
}

void TRodJoint::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TJointData::Verify(Lists, elName, Element);
  TimeFunction->Verify(Lists, elName, Element);
}

void TRodJoint::SetAttachmentPoint(int index1, int index2, const std::string& Value) {
  TJointData::SetAttachmentPoint(index1, index2, Value);
  // The qualified call bypasses an override in TJoint, which could pass the text back here.
  if (auto* joint = dynamic_cast<TJoint*>(jParent); joint && joint->GetAttachmentPoint(index1, index2) != Value)
    joint->TBiLinkElement::SetAttachmentPoint(index1, index2, Value);
}

}  // namespace zq::model
