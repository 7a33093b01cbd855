// A VARIABLE whose function is a component of a single-component force,
// SFORCE(id, jflag, comp, rm), has its counterpart in the model's force
// variables: the force or torque of the converted element on one of its
// sides. Such variables go to the model folder's variable list
// ("<model>.var", page "Adams") instead of the model's own variables.

#include <cctype>
#include <memory>
#include <string>

#include "model/forces/ForceElements.h"
#include "model/object/ZQMBSObject.h"
#include "modules/adams/AdamsModel.h"
#include "modules/adams/AdamsText.h"
#include "results/FrcTrqVarInfo.h"
#include "results/VariableList.h"

namespace zq::modules::adams {

bool ForceComponentCall(const std::string& Expression, int& Id, int& JFlag, int& Component, int& RM) {
  std::string e;
  for (char c : Expression)
    if (c != ' ' && c != '\t') e += char(std::tolower(static_cast<unsigned char>(c)));
  if (e.rfind("sforce(", 0) != 0 || e.back() != ')') return false;
  const std::string args = e.substr(7, e.size() - 8);
  int* out[4] = {&Id, &JFlag, &Component, &RM};
  size_t at = 0;
  for (int k = 0; k < 4; ++k) {
    const size_t comma = args.find(',', at);
    if ((comma == std::string::npos) != (k == 3)) return false;
    if (!TryAdamsInteger(args.substr(at, comma == std::string::npos ? std::string::npos : comma - at), *out[k]))
      return false;
    at = comma + 1;
  }
  return true;
}

bool TAdamsModelConversion::ConvertToForceVariable(const std::string& Name, const std::string& Expression,
                                                  std::string& Why) {
  int id = 0, jflag = 0, comp = 0, rm = 0;
  if (!ForceComponentCall(Expression, id, jflag, comp, rm)) return false;
  TForceVariable v;
  v.Name = Name;
  // The element the SFORCE statement made, by its place in its list.
  for (int i = 0; i < ZQObject->STrqList.Count() && !v.Index; ++i)
    if (ZQObject->STrqList[i]->ZQTag == id) v.Index = i + 1, v.Torque = true, v.Element = ZQObject->STrqList[i]->Name();
  for (int i = 0; i < ZQObject->BFrcList.Count() && !v.Index; ++i)
    if (ZQObject->BFrcList[i]->ZQTag == id) v.Index = i + 1, v.Element = ZQObject->BFrcList[i]->Name();
  if (!v.Index) {
    Why = "SFORCE/" + std::to_string(id) + " was not made";
    return false;
  }
  if (rm != 0) {
    Why = "components in the axes of a marker (RM " + std::to_string(rm) + ") are not converted";
    return false;
  }
  // The components of the vector of the element's own kind in global axes:
  // 2..4 the force of a translational force, 6..8 the torque of a torque.
  const int first = v.Torque ? 6 : 2;
  if (comp < first || comp > first + 2) {
    Why = "component " + std::to_string(comp) + " of " + (v.Torque ? "a torque" : "a translational force") +
          " has no counterpart";
    return false;
  }
  v.Component = comp - first;
  // The I marker is the element's second side, the J marker its first.
  v.ActsOnBody = jflag == 0 ? 2 : 1;
  fForceVariables.push_back(v);
  return true;
}

bool TAdamsModelConversion::WriteForceVariables(const std::string& File) const {
  if (fForceVariables.empty()) return true;
  results::TVariableList list;
  list.Pages.clear();
  results::TVarPageInfo& page = list.AddPage("Adams");
  for (const TForceVariable& f : fForceVariables) {
    std::unique_ptr<results::TFrcTrqVarInfo> info;
    if (f.Torque) info = std::make_unique<results::TSTrqVarInfo>(nullptr);
    else info = std::make_unique<results::TBFrcVarInfo>(nullptr);
    info->v_ident = f.Name;
    info->v_comment = f.Name;
    info->v_isubs = 1;
    info->v_nr = f.Index;
    info->v_component = f.Component;
    info->v_ActsOnBody = f.ActsOnBody;
    info->v_bdref = 0;
    info->SetElementName(f.Element);
    page.AddVariable(std::move(info));
  }
  return list.SaveToFile(File);
}

}  // namespace zq::modules::adams
