/*
 * Works out which kind of coordinate stands at each place of a joint's coordinate list, and builds
 * the text a table shows for one of them; the two functions share nothing but the ct codes.
 */
#include "model/joints/JointCoordinateTypes.h"

#include "model/bodies/ElementaryTransformations.h"
#include "model/joints/FictJoint.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"

namespace zq::model {

std::vector<int> JointCoordinateTypes(TJoint* Joint) {
  std::vector<int> types;
  if (!Joint) return types;
  if (TGeneralizedJoint* g = Joint->IsGeneralizedFamily() ? Joint->GeneralizedData() : nullptr) {
    const int n = g->ETList.Count();
    const bool reverse = Joint->direction < 0;
    for (int k = 0; k < n; ++k) {
      // The list itself stays in its order: with n = 3 and a negative direction, k = 0 reads entry
      // 2 and k = 2 reads entry 0.
      TET* et = g->ETList[reverse ? n - 1 - k : k];
      if (!et || !et->Enabled()) continue;
      if (et->ETType() == etTV) types.push_back(ctTranslation);
      if (et->ETType() == etRV) types.push_back(ctRotation);
    }
    return types;
  }
  if (auto* f = dynamic_cast<TFictJoint*>(Joint->JointData()); f && !f->CutJoint()) {
    auto translations = [&] {
      for (bool on : f->TranslationsEnabled)
        if (on) types.push_back(ctTranslation);
    };
    if (Joint->direction >= 0) {
      translations();
      // Counting through the enum needs ctQ0 to ctQ3 to stay consecutive.
      for (int q = ctQ0; q <= ctQ3; ++q) types.push_back(q);
    } else {
      for (int q = ctQ3; q >= ctQ0; --q) types.push_back(q);
      translations();
    }
  }
  return types;
}

// j is left out for an Euler parameter: Type 4 gives q2, as 4 - ctQ0 = 2.
std::string JointCoordinateLabel(const std::string& JointName, int j, int Type, bool Cut) {
  std::string c = JointName + " ";
  if (Type == ctTranslation)
    c += std::to_string(j) + "c";
  else if (Type == ctRotation)
    c += std::to_string(j) + "a";
  else
    c += "q" + std::to_string(Type - ctQ0);
  if (Cut) c += "(cut)";
  return c;
}

}  // namespace zq::model
