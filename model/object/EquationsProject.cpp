// The equations choices of a model object, the names of its generated
// equations project, control file and library, and whether they are there.

#include "base/Startup.h"
#include "model/elements/InputOptions.h"
#include "model/object/ZQMBSObject.h"
#include "platform/DynLib.h"
#include "platform/rtl/Files.h"

namespace zq::model {

namespace {

bool SeparateSubsystemFails(TZQMBSObject& M, bool (TZQMBSObject::*Check)()) {
  for (TSubsystem* s : M.SubsList) {
    if (!IsSeparateSubsystemType(s->SubsType())) continue;
    auto* sub = dynamic_cast<TMBSSubsystem*>(s->SubSystem());
    if (sub && sub != &M && !(sub->*Check)()) return true;
  }
  return false;
}

}  // namespace

std::string EquationsLibraryName() { return base::EquationsProjectName + platform::SharedLibrarySuffix; }

bool TZQMBSObject::GetEquationSymbolic() {
  if (AddedMassPresented() && !IsRailVehicle()) EquationSymbolic = true;
  return EquationSymbolic;
}

int32_t TZQMBSObject::GetEquationGenerationMethod() {
  if (AddedMassPresented()) fEquationGenerationMethod = 0;
  return fEquationGenerationMethod;
}

bool TZQMBSObject::GetEquationsOK() { return GetEquationSymbolic() ? fEquationsOK : true; }

bool TZQMBSObject::GetEquationsComplete() {
  if (!GetEquationsOK()) return false;
  return !SeparateSubsystemFails(*this, &TZQMBSObject::GetEquationsComplete);
}

std::string TZQMBSObject::EquationsLibraryFileName() {
  if (auto* sub = dynamic_cast<TMBSSubsystem*>(this))
    return sub->GetParentPath() + PathDelim + sub->ParentName + PathDelim + EquationsLibraryName();
  return Path() + PathDelim + Name() + PathDelim + EquationsLibraryName();
}

bool TZQMBSObject::GetDllComplete() {
  if (GetEquationSymbolic() && !FileExists(EquationsLibraryFileName())) return false;
  return !SeparateSubsystemFails(*this, &TZQMBSObject::GetDllComplete);
}

std::string TZQMBSObject::EquationProjectFileName() {
  const std::string dir = Path() + PathDelim + Name();
  const std::string name = base::EquationsProjectName;
  if (EquationLanguage == 0) return dir + PathDelim + "Pascal" + PathDelim + name + ".dpr";
  if (EquationLanguage == 1) {
    const bool microsoft = InputOptions && InputOptions->OpenCinCKind == ccMicrosoftC;
    return dir + PathDelim + "C" + PathDelim + name + (microsoft ? ".dsw" : ".bcp");
  }
  return dir;
}

std::string TZQMBSObject::ControlFileName() {
  const std::string dir = Path() + PathDelim + Name();
  if (EquationLanguage == 0) return dir + PathDelim + "Pascal" + PathDelim + "cl" + GetMainObjectIdentifier() + ".pas";
  if (EquationLanguage == 1) return dir + PathDelim + "C" + PathDelim + "cl" + GetMainObjectIdentifier() + ".hpp";
  return dir;
}

bool TZQMBSObject::ControlFilePresented() {
  return GetEquationSymbolic() && FileExists(EquationProjectFileName()) && FileExists(ControlFileName());
}

}  // namespace zq::model
