// Variables, differential equations and motions of a dataset: VARIABLE and
// DIFF statements become model variables (a DIFF the integral of its
// function), MOTION statements drive the coordinates of their joint by the
// translated function of time.

#include <string>

#include "expr/ZQFunctions.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/elements/ModelVariables.h"
#include "model/joints/Joint.h"
#include "model/joints/OneDofJoint.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsText.h"

namespace zq::modules::adams {

namespace {

// The expression of a FUNCTION argument: the value, and when the statement
// has arguments left, "," and all of them (the commas cut the expression).
std::string FunctionText(const std::string& Value, std::string_view& Rest) {
  std::string e = Value;
  if (!Rest.empty()) {
    if (Rest[0] != ',') e += ',';
    e += Rest;
    Rest = {};
  }
  return e;
}

bool StartsWith(const std::string& S, const char* Head) { return S.rfind(Head, 0) == 0; }

}  // namespace

void TAdamsModelConversion::ReadVariableStatement(const std::string& Statement, bool Differential) {
  int id = 0;
  const std::string rest = ReadId(Statement, Differential ? "diff/" : "variable/", id);
  bool done = false;
  // Initial conditions and the like of the statement are not converted; a
  // variable moves nothing, so they are named without refusing the model.
  for (const std::string& a : UnknownArguments(rest, {"function"}))
    Message(Where() + "the argument '" + a + "' is not converted");
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (done || Key != "function") return;
    done = true;
    if (StartsWith(Value, "user(")) {
      Message("User functions are not supported: Diff(" + ElementName + ") \"" + Value + "\"");
      Message(Where() + "the variable is left out: a user function is not converted");
      Rest = {};
      return;
    }
    // A name that is the keyword of a built-in function would read as a call.
    std::string keyword = ElementName;
    if (!keyword.empty() && keyword.back() == '_') keyword.pop_back();
    if (!keyword.empty() && expr::FindBuiltinFunction(keyword)) ElementName += "_var";
    auto* v = new model::TZQVariable(ZQObject.get());
    v->SetName(ElementName.empty() ? (Differential ? "diff_" : "variable_") + std::to_string(id) : ElementName);
    ZQObject->VarList.Add(v);
    RememberStatement(v);
    std::string e = FunctionText(Value, Rest);
    TranslateExpression(e, Lookups);
    if (Differential) {
      v->SetExpression("integral(" + e + ")");
      v->ZQTag = -id;
    } else {
      v->SetExpression(e);
      v->ZQTag = id;
    }
  });
  if (!done) Message(Where() + "the statement has no FUNCTION; no variable is made");
}

void TAdamsModelConversion::TranslateVariables() {
  for (int i = 0; i < ZQObject->VarList.Count(); ++i) {
    model::TZQVariable* v = ZQObject->VarList[i];
    std::string e = v->GetExpression();
    TranslateExpression(e, Lookups);
    v->SetExpression(e);
  }
}

void TAdamsModelConversion::ReadMotionStatement(const std::string& Statement) {
  int id = 0;
  const std::string rest = ReadId(Statement, "motion/", id);
  RefuseUnknownArguments(rest, {"joint", "velocity", "acceleration", "displacement", "rotation", "rotational",
                                "translation", "translational", "function"});
  model::TJoint* joint = nullptr;
  bool displacement = true, translational = true, jointGiven = false, functionGiven = false;
  ReadArguments(rest, [&](const std::string& Key, const std::string& Value, std::string_view& Rest) {
    if (Key == "joint") {
      joint = nullptr;
      jointGiven = true;
      const int tag = AdamsInteger(Value);
      for (int i = 0; i < ZQObject->JointList.Count() && !joint; ++i)
        if (ZQObject->JointList[i]->ZQTag == tag) joint = ZQObject->JointList[i];
      if (!joint) Refuse("the joint " + Value + " does not exist (or was not made)");
    } else if (Key.empty() && (Value == "velocity" || Value == "acceleration")) {
      // Motions given as velocity or acceleration are not converted.
      displacement = false;
      Refuse("a motion given as " + Value + " is not converted");
    } else if (Key.empty() && (Value == "rotation" || Value == "rotational")) {
      translational = false;
    } else if (Key.empty() && (Value == "translation" || Value == "translational")) {
      translational = true;
    } else if (Key == "function") {
      functionGiven = true;
      std::string e = FunctionText(Value, Rest);
      if (!joint || !displacement) return;
      if (StartsWith(Value, "user(")) {
        Refuse("a user function is not converted");
        return;
      }
      TranslateExpression(e, Lookups);
      const int wanted = translational ? model::etTV : model::etRV;
      const double factor = translational ? GUnit.LengthFactor : GUnit.AngleFactor;
      bool driven = false;
      // Converting changes the enabled variables: collect them first.
      std::vector<model::TET*> targets;
      for (int i = 0; i < joint->ETEnabledVariableCount(); ++i)
        if (model::TET* et = joint->GetETEnabledVariable(i); et && et->ETType() == wanted) targets.push_back(et);
      // The motion moves the I marker against the J marker; the joint's
      // coordinate moves its second body against its first. With the I
      // marker's part as the first body the coordinate is the motion negated.
      const auto ipart = fJointIPart.find(joint);
      const bool iFirst = ipart == fJointIPart.end() || ipart->second == joint->Body1();
      const std::string sign = iFirst ? "-" : "";
      const std::string function = sign + "(" + e + ")*" + AdamsNumberText(factor);
      for (model::TET* et : targets) {
        et->ConvertToTimeFunction(function);
        driven = true;
      }
      if (driven) fMotions.push_back({id, joint, function, StatementLine, StatementText});
      else Refuse(std::string("the joint has no ") + (translational ? "translation" : "rotation") + " to drive");
      if (driven)
        if (auto* one = dynamic_cast<model::T1dofJoint*>(joint->JointData())) one->SetTimeDependent(true);
    }
  });
  if (!jointGiven) Refuse("a motion without JOINT (given by markers) is not converted");
  else if (!functionGiven) Refuse("the motion has no FUNCTION");
}

}  // namespace zq::modules::adams
