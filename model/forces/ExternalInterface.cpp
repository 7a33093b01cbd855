/*
 * Connects the model to an external library through its EXT_ entry points. LoadZQLibrary runs the
 * fixed order: load the file, bind the entry points, initialize, then read the model name, the
 * input count and the parameter names. A failed step releases the library, which sets the bound
 * pointers back to null. GetParameter and SetParameter then work on the live library through those
 * pointers. A global list holds the loaded interfaces and is searched by index or by file name.
 */
#include "model/forces/ExternalInterface.h"

#include <vector>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

numerics::TOOListOf<TZQExternalInterface> ExternalLibraryList;

namespace {

// The text of a name buffer up to its first 0; the last unit is made 0
// first, so a library that fills the whole buffer is cut off there.
std::string BufferText(char16_t (&Buffer)[ExternalNameBufferLength]) {
  Buffer[ExternalNameBufferLength - 1] = 0;
  std::u16string_view text(Buffer);
  return Utf16ToUtf8(text);
}

void SetBufferText(char16_t (&Buffer)[ExternalNameBufferLength], const std::u16string& Text) {
  size_t n = 0;
  // Stops one unit before the end, so a 0 always remains: a text as long as the buffer loses its
  // last unit. The second loop clears the rest, so no earlier content stays behind.
  for (; n < Text.size() && n + 1 < size_t(ExternalNameBufferLength); ++n) Buffer[n] = Text[n];
  for (; n < size_t(ExternalNameBufferLength); ++n) Buffer[n] = 0;
}

}  // namespace

bool TZQExternalInterface::PureLoadLibrary(const std::string& FileName) {
  // A missing file is refused before anything is released, so a library loaded earlier stays
  // usable in that case.
  if (FileName.empty() || !FileExists(FileName)) return false;
  // The entry points of a library loaded before would point into freed code.
  if (DllLoaded()) Release();
  // The file that was found, never one from the loader's search path.
  std::string path = FileName.find('/') == std::string::npos ? "./" + FileName : FileName;
  if (fLibHandle.Load(path)) {
    // Keeps the name as the caller gave it, without the added "./", because LoadZQLibrary compares
    // later requests with it.
    fFileName = FileName;
    return true;
  }
  fFileName.clear();
  return false;
}

// Clears the entry points together with the handle, because they point into the unloaded code.
// EXT_Terminate is not called here; a caller that needs it has to do so first. The counts and
// parameter names stay, so after a release it is the null pointers that stop GetParameter and
// SetParameter from calling the library.
void TZQExternalInterface::Release() {
  fLibHandle.Unload();
  fFileName.clear();
  lProc_Initialize = nullptr;
  lProc_Terminate = nullptr;
  lProc_GetModelName = nullptr;
  lProc_GetNumU = nullptr;
  lProc_GetUName = nullptr;
  lProc_GetNumY = nullptr;
  lProc_GetYName = nullptr;
  lProc_GetY = nullptr;
  lProc_GetNumParameters = nullptr;
  lProc_GetParameters = nullptr;
  lProc_GetParameterName = nullptr;
  lProc_SetParameters = nullptr;
  lProc_StepConfirmed = nullptr;
  lProc_GetNumStoredVars = nullptr;
  lProc_GetStoredVars = nullptr;
  lProc_SetStoredVars = nullptr;
  lProc_SimulationStarts = nullptr;
  lProc_SimulationStops = nullptr;
}

bool TZQExternalInterface::BindEntryPoints() {
  bool complete = true;
  auto required = [&](auto& Slot, const char* Name) {
    // The function type is taken from the slot itself, so each pointer is cast to its declared
    // signature. A missing name does not stop the binding; the remaining slots are still filled.
    Slot = fLibHandle.Proc<std::remove_reference_t<decltype(Slot)>>(Name);
    if (!Slot) complete = false;
  };
  // A missing optional entry point leaves null without failing the load, so code that uses one has
  // to test it first.
  auto optional = [&](auto& Slot, const char* Name) {
    Slot = fLibHandle.Proc<std::remove_reference_t<decltype(Slot)>>(Name);
  };
  required(lProc_Initialize, "EXT_Initialize");
  required(lProc_Terminate, "EXT_Terminate");
  required(lProc_GetModelName, "EXT_GetModelName");
  required(lProc_GetNumU, "EXT_GetNumU");
  required(lProc_GetUName, "EXT_GetUName");
  required(lProc_GetNumY, "EXT_GetNumY");
  required(lProc_GetYName, "EXT_GetYName");
  required(lProc_GetY, "EXT_GetY");
  required(lProc_GetNumParameters, "EXT_GetNumParameters");
  required(lProc_GetParameters, "EXT_GetParameters");
  required(lProc_GetParameterName, "EXT_GetParameterName");
  required(lProc_SetParameters, "EXT_SetParameters");
  required(lProc_StepConfirmed, "EXT_StepConfirmed");
  optional(lProc_GetNumStoredVars, "EXT_GetNumStoredVars");
  optional(lProc_GetStoredVars, "EXT_GetStoredVars");
  optional(lProc_SetStoredVars, "EXT_SetStoredVars");
  optional(lProc_SimulationStarts, "EXT_SimulationStarts");
  optional(lProc_SimulationStops, "EXT_SimulationStops");
  return complete;
}

bool TZQExternalInterface::ReadLibraryInfo() {
  if (!DllLoaded()) return false;
  // A status other than 0 is shown; Yes stops the description.
  auto stopped = [&](const char* EntryPoint) {
    // No continues with whatever the library delivered, Yes makes ReadLibraryInfo return false and
    // so the load fail.
    if (fStatus == 0) return false;
    std::string text = Format(base::LocalisedStrings(1481), {fFileName, fCaption, EntryPoint, IntToStr(fStatus)});
    return base::ShowProgramMessage(text, base::mtError, {base::mbYes, base::mbNo}, 0, true) == platform::mrYes;
  };
  char16_t buffer[ExternalNameBufferLength];
  // A library that leaves the buffer alone gets the model name "test".
  SetBufferText(buffer, u"test");

  // Cleared before each call, so a library that leaves the status untouched on success does not
  // show the status of an earlier call.
  fStatus = 0;
  lProc_GetModelName(buffer, &fStatus);
  fModelName = BufferText(buffer);
  if (stopped("EXT_GetModelName")) return false;

  fStatus = 0;
  int32_t n = 0;
  lProc_GetNumU(&n, &fStatus);
  fInputCount = n;
  if (stopped("EXT_GetNumU")) return false;

  fParameters.Clear();
  fStatus = 0;
  n = 0;
  lProc_GetNumParameters(&n, &fStatus);
  NParameters = n;
  if (stopped("EXT_GetNumParameters")) return false;

  // Parameter indices passed to the library start at 0. A count of zero or less skips the loop and
  // leaves the name list empty.
  for (int32_t i = 0; i < NParameters; ++i) {
    fStatus = 0;
    lProc_GetParameterName(i, buffer, &fStatus);
    fParameters.Add(BufferText(buffer));
    if (stopped("EXT_GetParameterName")) return false;
  }
  return true;
}

bool TZQExternalInterface::LoadZQLibrary(const std::string& FileName) {
  // The same name in the same spelling keeps the running library without initializing it again.
  if (DllLoaded() && FileName == fFileName) return true;
  if (DllLoaded()) {
    // Has to come before Release, while the library's code is still loaded and the pointer valid.
    if (lProc_Terminate) lProc_Terminate(&fStatus);
    Release();
  }
  if (!PureLoadLibrary(FileName)) {
    fFileName.clear();
    return false;
  }
  fCaption = ExtractFileName(FileName);
  if (!BindEntryPoints()) {
    Release();
    return false;
  }
  fFileName = FileName;
  lProc_Initialize(&fStatus);
  bool described = false;
  try {
    described = ReadLibraryInfo();
  } catch (...) {
    described = false;  // a status message in an unattended run
  }
  if (!described) {
    Release();
    return false;
  }
  return true;
}

// The copy loads the library by file name again, and the caller owns the new object. The load
// result is not passed on, so the object is returned even without a library; parameter values set
// here are not transferred.
TZQExternalInterface* TZQExternalInterface::Copy() const {
  auto* copy = new TZQExternalInterface;
  copy->LoadZQLibrary(fFileName);
  return copy;
}

double TZQExternalInterface::GetParameter(int Index) {
  if (Index < 0 || Index >= NParameters || !lProc_GetParameters) return 0;
  // The entry point delivers the whole set at once, so the array needs room for NParameters values
  // even though one is returned.
  std::vector<double> values(size_t(NParameters), 0.0);
  int32_t status = 0;
  lProc_GetParameters(values.data(), &status);
  return values[size_t(Index)];
}

void TZQExternalInterface::SetParameter(int Index, double Value) {
  if (Index < 0 || Index >= NParameters) return;
  std::vector<double> values(size_t(NParameters), 0.0);
  int32_t status = 0;
  // The library takes parameters as a full set, so the current values are read first and one is
  // replaced: with three parameters a, b, c, index 1 and value 5, it receives a, 5, c.
  if (lProc_GetParameters) lProc_GetParameters(values.data(), &status);
  if (!lProc_SetParameters) return;
  values[size_t(Index)] = Value;
  lProc_SetParameters(NParameters, values.data(), &status);
}

// ---------------------------------------------------------------- the global list

TZQExternalInterface* ExternalLibraryListItem(int Index) {
  // An index outside the list gives null, so callers can probe without checking the count.
  return Index >= 0 && Index < ExternalLibraryList.Count() ? ExternalLibraryList[Index] : nullptr;
}

// Compares bare file names without regard to case, and the first match wins. Name must come
// without a folder: a library loaded from "libs/Pump.so" is found by "pump.so" but not by
// "libs/Pump.so".
TZQExternalInterface* FindExternalLibraryByFileName(const std::string& Name) {
  const std::string wanted = LowerCase(Name);
  for (TZQExternalInterface* item : ExternalLibraryList)
    if (LowerCase(Trim(ExtractFileName(item->Filename()))) == wanted) return item;
  return nullptr;
}

void FreeExternalLibraryList() { ExternalLibraryList.Clear(); }

}  // namespace zq::model
