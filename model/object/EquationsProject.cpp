/*
 * Answers whether a model's symbolic equations and their library are ready, and builds the paths
 * those answers test. The completeness checks settle the symbolic flag through
 * GetEquationSymbolic, which may write to the model, then descend into separate sub-models and
 * stop at the first failure. Paths are composed from the model's current values on every call and
 * file presence is looked up each time, since nothing is cached here.
 */
#include "model/object/EquationsProject.h"

#include "base/Startup.h"
#include "model/elements/InputOptions.h"
#include "platform/DynLib.h"
#include "platform/rtl/Files.h"

namespace zq::model {

namespace {

// Returns true at the first separate sub-model that Check rejects, so callers negate it. Other
// subsystem types, objects that are not a TMBSSubsystem and the model itself are passed over; an
// empty list fails nothing.
template <class TCheck>
bool SeparateSubsystemFails(TZQMBSObject& M, TCheck Check) {
  for (TSubsystem* s : M.SubsList) {
    if (!IsSeparateSubsystemType(s->SubsType())) continue;
    auto* sub = dynamic_cast<TMBSSubsystem*>(s->SubSystem());
    if (sub && sub != &M && !Check(*sub)) return true;
  }
  return false;
}

std::string ModelDirectory(TZQMBSObject& M) { return M.Path() + PathDelim + M.Name(); }

}  // namespace

std::string EquationsLibraryName() { return base::EquationsProjectName + platform::SharedLibrarySuffix; }

bool GetEquationSymbolic(TZQMBSObject& M) {
  // Overwrites the stored choice, and nothing here resets it once the added masses are gone.
  if (M.AddedMassPresented() && !M.IsRailVehicle()) M.EquationSymbolic = true;
  return M.EquationSymbolic;
}

int32_t GetEquationGenerationMethod(TZQMBSObject& M) {
  if (M.AddedMassPresented()) M.fEquationGenerationMethod = 0;
  return M.fEquationGenerationMethod;
}

bool GetEquationsOK(TZQMBSObject& M) { return GetEquationSymbolic(M) ? M.fEquationsOK : true; }

bool GetEquationsComplete(TZQMBSObject& M) {
  if (!GetEquationsOK(M)) return false;
  return !SeparateSubsystemFails(M, [](TZQMBSObject& Sub) { return GetEquationsComplete(Sub); });
}

std::string EquationsLibraryFileName(TZQMBSObject& M) {
  if (auto* sub = dynamic_cast<TMBSSubsystem*>(&M))
    return sub->GetParentPath() + PathDelim + sub->ParentName + PathDelim + EquationsLibraryName();
  return ModelDirectory(M) + PathDelim + EquationsLibraryName();
}

bool EquationsDllComplete(TZQMBSObject& M) {
  // Tested first, so a ballast layer is complete without a look at the disk or at its own
  // subsystems.
  if (dynamic_cast<TBallast*>(&M)) return true;
  if (GetEquationSymbolic(M) && !FileExists(EquationsLibraryFileName(M))) return false;
  // Each sub-model answers for itself: a ballast layer needs no library.
  return !SeparateSubsystemFails(M, [](TZQMBSObject& Sub) { return Sub.GetDllComplete(); });
}

bool TZQMBSObject::GetDllComplete() { return EquationsDllComplete(*this); }

std::string EquationProjectFileName(TZQMBSObject& M) {
  const std::string dir = ModelDirectory(M);
  const std::string name = base::EquationsProjectName;
  if (M.EquationLanguage == 0) return dir + PathDelim + "Pascal" + PathDelim + name + ".dpr";
  if (M.EquationLanguage == 1) {
    // Without an InputOptions object the name ends in ".bcp".
    const bool microsoft = InputOptions && InputOptions->OpenCinCKind == ccMicrosoftC;
    return dir + PathDelim + "C" + PathDelim + name + (microsoft ? ".dsw" : ".bcp");
  }
  return dir;
}

std::string ControlFileName(TZQMBSObject& M) {
  const std::string dir = ModelDirectory(M);
  if (M.EquationLanguage == 0)
    return dir + PathDelim + "Pascal" + PathDelim + "cl" + M.GetMainObjectIdentifier() + ".pas";
  if (M.EquationLanguage == 1) return dir + PathDelim + "C" + PathDelim + "cl" + M.GetMainObjectIdentifier() + ".hpp";
  return dir;
}

bool ControlFilePresented(TZQMBSObject& M) {
  return GetEquationSymbolic(M) && FileExists(EquationProjectFileName(M)) && FileExists(ControlFileName(M));
}

}  // namespace zq::model
