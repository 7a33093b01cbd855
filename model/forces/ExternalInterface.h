#pragma once
// One user force library loaded into the process: a shared object that
// exports the "EXT_" entry points with the C calling convention, describes
// itself (a model name, a number of inputs, named parameters with values)
// and is called during a run. This is the program's one loader of such
// libraries; the force-law record TBFrcLibrary finds loaded ones in the
// global ExternalLibraryList by file name.
//
// Names cross the interface as zero-terminated UTF-16 buffers of 256 units
// that the caller provides; the library is not told their length, so the
// last unit is set to 0 after each call and a name that fills the buffer is
// cut off there. "status" is an int32 by reference, 0 for success.

#include <cstdint>
#include <string>

#include "numerics/OOList.h"
#include "platform/DynLib.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

extern "C" {
typedef void (*TProc_Initialize)(int32_t* status);
typedef void (*TProc_Terminate)(int32_t* status);
typedef void (*TProc_GetModelNameU)(char16_t* name, int32_t* status);
typedef void (*TProc_GetNumU)(int32_t* number, int32_t* status);
typedef void (*TProc_GetNumY)(int32_t* number, int32_t* status);
typedef void (*TProc_GetNumX)(int32_t* number, int32_t* status);
typedef void (*TProc_GetNumParameters)(int32_t* number, int32_t* status);
typedef void (*TProc_GetUNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_GetYNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_GetParameterNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_GetY)(double time, double* U, double* X, double* Value, int32_t* status);
typedef void (*TProc_GetDX)(double time, double* U, double* X, double* Value, int32_t* status);
typedef void (*TProc_GetX)(double* Value, int32_t* status);
typedef void (*TProc_GetParameters)(double* Value, int32_t* status);
typedef void (*TProc_SetParameters)(int32_t n, double* Values, int32_t* status);
typedef void (*TProc_)();
}

// The length of the name buffers, in UTF-16 units.
constexpr int ExternalNameBufferLength = 256;

class TZQExternalInterface : public TObject {
  ZQ_CLASS(TZQExternalInterface, TObject)
 public:
  TZQExternalInterface() = default;
  // Releases a loaded library without calling its EXT_Terminate.
  ~TZQExternalInterface() override = default;

  // Loads, binds and describes a library. The name of the library already
  // loaded gives true at once; another loaded library is terminated and
  // released first. A missing file, a module that does not load, a missing
  // required entry point, a description refused after a status message, or
  // an exception while describing leaves the interface empty and gives
  // false.
  bool LoadZQLibrary(const std::string& FileName);
  // Only loads the file (the exact file named: a bare name is taken in the
  // current folder); a library loaded before is released with its entry
  // points. False when the file does not exist or does not load.
  bool PureLoadLibrary(const std::string& FileName);
  // A new interface that has loaded the same file; the caller owns it.
  TZQExternalInterface* Copy() const;

  // The value of parameter Index (0-based) through EXT_GetParameters; 0 for
  // an index outside the parameters or without that entry point.
  double GetParameter(int Index);
  // Replaces parameter Index through EXT_GetParameters and EXT_SetParameters;
  // nothing for an index outside the parameters.
  void SetParameter(int Index, double Value);

  int InputCount() const { return fInputCount; }
  const std::string& Filename() const { return fFileName; }
  const TStringList& Parameters() const { return fParameters; }
  bool DllLoaded() const { return fLibHandle.Loaded(); }
  const std::string& Caption() const { return fCaption; }
  void SetCaption(const std::string& Value) { fCaption = Value; }
  const std::string& ModelName() const { return fModelName; }
  int NParameters = 0;

  // The entry points; null until bound. GetNumX, GetNumDiscX, GetDiscY,
  // GetX, GetDiscX and GetDX are not bound by the loader.
  TProc_Initialize lProc_Initialize = nullptr;
  TProc_Terminate lProc_Terminate = nullptr;
  TProc_GetModelNameU lProc_GetModelName = nullptr;
  TProc_GetNumU lProc_GetNumU = nullptr;
  TProc_GetUNameU lProc_GetUName = nullptr;
  TProc_GetNumY lProc_GetNumY = nullptr;
  TProc_GetYNameU lProc_GetYName = nullptr;
  TProc_GetNumX lProc_GetNumX = nullptr;
  TProc_GetNumX lProc_GetNumDiscX = nullptr;
  TProc_GetY lProc_GetY = nullptr;
  TProc_GetY lProc_GetDiscY = nullptr;
  TProc_GetX lProc_GetX = nullptr;
  TProc_GetX lProc_GetDiscX = nullptr;
  TProc_GetDX lProc_GetDX = nullptr;
  TProc_GetNumParameters lProc_GetNumParameters = nullptr;
  TProc_GetParameters lProc_GetParameters = nullptr;
  TProc_GetParameterNameU lProc_GetParameterName = nullptr;
  TProc_SetParameters lProc_SetParameters = nullptr;
  TProc_ lProc_StepConfirmed = nullptr;
  TProc_GetNumParameters lProc_GetNumStoredVars = nullptr;
  TProc_GetX lProc_GetStoredVars = nullptr;
  TProc_SetParameters lProc_SetStoredVars = nullptr;
  TProc_ lProc_SimulationStarts = nullptr;
  TProc_ lProc_SimulationStops = nullptr;

 private:
  // Looks every name up; false when a required one is missing.
  bool BindEntryPoints();
  // Reads the model name, the input count and the parameter names; false
  // when the user stops it at a status message.
  bool ReadLibraryInfo();
  // Unloads and forgets the library and its entry points.
  void Release();

  int fInputCount = 0;
  std::string fFileName;
  TStringList fParameters;
  platform::TDynLib fLibHandle;
  int32_t fStatus = 0;
  std::string fCaption;
  std::string fModelName;
};

// The program's loaded user force libraries; empty at start, cleared
// (libraries released) by FreeExternalLibraryList.
extern numerics::TOOListOf<TZQExternalInterface> ExternalLibraryList;
TZQExternalInterface* ExternalLibraryListItem(int Index);
// The first library whose file name without folder, trimmed and lower-cased,
// equals Name lower-cased; null when none does.
TZQExternalInterface* FindExternalLibraryByFileName(const std::string& Name);
void FreeExternalLibraryList();

}  // namespace zq::model
