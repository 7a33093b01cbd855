#pragma once
// A user library of a run bound to its shared object: which file is loaded,
// which export set it follows ("SIM_", "EXT_", a block-editor model through
// the block-editor runtime, or a SimInTech model), what it tells of itself at
// load, and how a failed call into it is reported.
//
// Entry points are plain C functions (x86-64 System V): "var" parameters are
// pointers, a status is an int32 the library sets to 0 on success, texts are
// NUL-terminated buffers the program provides (bytes of the ANSI code page
// for the "SIM_" set, UTF-16 for the "EXT_" set). Only C++ exceptions raised
// inside a call are caught; a library that crashes ends the process.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/data/DataItems.h"
#include "modules/extlibs/SimInTech.h"
#include "platform/DynLib.h"
#include "platform/rtl/StringList.h"
#include "sim/core/model/ExternalLibraries.h"

namespace zq::model {
class TIdentifier;
}
namespace zq::results {
class TVariableInfo;
}

namespace zq::modules::extlibs {

extern "C" {
typedef void (*TProc_Initialize)(int32_t* status);
typedef void (*TProc_Terminate)(int32_t* status);
typedef void (*TProc_LoadModelU)(const char16_t* name, int32_t* status);
typedef void (*TProc_GetModelName)(char* name, int32_t* status);
typedef void (*TProc_GetModelNameU)(char16_t* name, int32_t* status);
typedef void (*TProc_GetNumU)(int32_t* num, int32_t* status);
typedef void (*TProc_GetUNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_GetNumY)(int32_t* num, int32_t* status);
typedef void (*TProc_GetYNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_GetNumX)(int32_t* num, int32_t* status);
typedef void (*TProc_GetY)(double time, double* U, double* X, double* Value, int32_t* status);
typedef void (*TProc_GetX)(double* Value, int32_t* status);
typedef void (*TProc_GetDX)(double time, double* U, double* X, double* Value, int32_t* status);
typedef void (*TProc_GetNumParameters)(int32_t* num, int32_t* status);
typedef void (*TProc_GetParameters)(double* Value, int32_t* status);
typedef void (*TProc_GetParameterName)(int32_t i, char* name, int32_t* status);
typedef void (*TProc_GetParameterNameU)(int32_t i, char16_t* name, int32_t* status);
typedef void (*TProc_SetParameters)(int32_t numpara, double* para, int32_t* status);
typedef void (*TProc_)();
}

// The length of the name buffers: 256 bytes for the ANSI names, 256
// characters and a NUL for the UTF-16 ones.
constexpr int AnsiNameBufferSize = 256;
constexpr int WideNameBufferLength = 256;

// The block-editor runtime that runs ".be" models: CtrlPanelDll.so in the
// folder of the running program, or in BlockEditorRuntimeFolder when that is
// set.
extern std::string BlockEditorRuntimeFolder;
std::string BlockEditorRuntimePath();

class TSimulExternalLibrary : public sim::TSimulExternalLibrary {
  ZQ_CLASS(TSimulExternalLibrary, sim::TSimulExternalLibrary)
 public:
  TSimulExternalLibrary();
  // Unloads the shared object without calling Terminate.
  ~TSimulExternalLibrary() override;

  bool DllLoaded() const override { return fLib.Loaded(); }

  // Binds the library to AFileName (a shared object, or a ".be" model run
  // through the block-editor runtime) and reads what it tells of itself.
  // The same name again does nothing; another loaded library is terminated
  // and unloaded first. False, with the failure reported and the library
  // unloaded (caption, switch and style kept), when the file does not load,
  // no export set is complete, or a call at load fails.
  bool LoadZQLibrary(const std::string& AFileName);
  // Loads the shared object that serves AFileName (for a ".be" model the
  // block-editor runtime), by the absolute path only.
  bool LoadDllFile(const std::string& AFileName);
  // The export aName, or null; a missing required one clears aResult and
  // joins ErrorHandlingExportedFunctionNotFoundNames, a missing optional
  // one counts in ErrorHandlingExportedFunctionFoundCount.
  void* FindExport(const char* aName, bool aRequired, bool& aResult);
  bool ResolveSimExports();
  bool ResolveExtExports();
  bool ResolveSimInTechExports();
  // The information step after a load; false when nothing is loaded.
  bool ReadLibraryInfo();

  // Reports a failed call (texts 1481 and 1490 with the file, the caption
  // and the full export name) and sets the run's error code 1000.
  void OnNonZeroStatus(const std::string& aProcedure, int aStatus);
  void OnException(const std::string& aProcedure);

  const std::string& ModelName() const { return fModelName; }
  int StateVarCount() const { return fStateVarCount; }
  int ExtLibParameterCount() const { return fExtLibParameterCount; }
  const std::vector<std::string>& ExtLibParameters() const { return fExtLibParameters; }
  const std::vector<std::string>& InputNameList() const { return fInputNames; }
  const std::vector<std::string>& OutputNameList() const { return fOutputNames; }
  const TSimInTechInfo& SimInTechInfo() const { return fSimInTechInfo; }
  int32_t Status() const { return fStatus; }

  // The input values handed to the library and the outputs it writes; the
  // SimInTech blocks.
  std::vector<double> fInputArray;
  std::vector<double> fOutputArray;
  std::vector<double> InputMultipliers;
  std::vector<double> OutputMultipliers;
  std::vector<bool> fOutputActive;
  std::vector<double> OutputArrayWhenTurnedOff;
  std::vector<std::vector<std::string>> OutputParameters;
  std::vector<double> fDX;
  std::vector<int> fCoordIndices;
  std::vector<std::string> ParametersAssignedWith;
  std::vector<double> ParameterValues;
  std::vector<bool> ParameterUseValues;
  std::vector<void*> ext_vars_ptr_array;
  std::vector<unsigned char> state_block, consts_block, local_block;
  void* state_ptr() { return state_block.empty() ? nullptr : state_block.data(); }
  void* consts_ptr() { return consts_block.empty() ? nullptr : consts_block.data(); }
  void* local_ptr() { return local_block.empty() ? nullptr : local_block.data(); }

  bool LoadLibraryFailed = false;
  std::string ErrorHandlingExportedFunctionNotFoundNames;
  int ErrorHandlingExportedFunctionFoundCount = 0;

  // The entry points; null while not bound.
  TProc_Initialize lProc_Initialize = nullptr;
  TProc_Terminate lProc_Terminate = nullptr;
  TProc_LoadModelU lProc_LoadModelU = nullptr;
  TProc_GetModelName lProc_GetModelName = nullptr;
  TProc_GetModelNameU lProc_GetModelNameU = nullptr;
  TProc_GetNumU lProc_GetNumU = nullptr;
  TProc_GetUNameU lProc_GetUNameU = nullptr;
  TProc_GetNumY lProc_GetNumY = nullptr;
  TProc_GetYNameU lProc_GetYNameU = nullptr;
  TProc_GetNumX lProc_GetNumX = nullptr;
  TProc_GetNumX lProc_GetNumDiscX = nullptr;
  TProc_GetY lProc_GetY = nullptr;
  TProc_GetY lProc_GetDiscY = nullptr;
  TProc_GetX lProc_GetX = nullptr;
  TProc_GetX lProc_GetDiscX = nullptr;
  TProc_GetDX lProc_GetDX = nullptr;
  TProc_GetNumParameters lProc_GetNumParameters = nullptr;
  TProc_GetParameters lProc_GetParameters = nullptr;
  TProc_GetParameterName lProc_GetParameterName = nullptr;
  TProc_GetParameterNameU lProc_GetParameterNameU = nullptr;
  TProc_SetParameters lProc_SetParameters = nullptr;
  TProc_ lProc_StepConfirmed = nullptr;
  TProc_GetNumParameters lProc_GetNumStoredVars = nullptr;
  TProc_GetParameters lProc_GetStoredVars = nullptr;
  TProc_SetParameters lProc_SetStoredVars = nullptr;

  // Allocates the SimInTech blocks (zero-filled) and points the external
  // variables at the input and output arrays; nothing for other styles.
  void BindSimInTechBuffers();

  // ---- the run
  // The variable that feeds input Index (owned), or null.
  results::TVariableInfo* GetVariable(int Index) const;
  void SetVariable(int Index, results::TVariableInfo* Value);
  bool GetOutputActive(int Index) const;
  void SetOutputActive(int Index, bool Value);
  // An input after its multiplier, an output before it; 0 outside.
  double GetVariableValue(sim::TInputOutput aInputOutput, int aInputOutputIndex) const override;
  // The inputs from their variables (times the multipliers; the stored
  // value for inputs fed by accelerations; 0 when a variable fails).
  void GatherInputs();
  // Parameters assigned with identifiers take the identifiers' values.
  void LoadParameterValues();
  void SetParameters() override;
  void StartIntegration() override;
  void Calculate() override;
  void PutOutputsToIdentifiers() override;
  // The identifiers of every output's names, fixed for the run.
  void BuildOutputIdentifiers();
  void StepConfirmed() override;
  void UpdateDelayedInputs();
  void StopIntegration() override;
  int NumStoredVars() const { return fNumStoredVars; }
  const std::vector<double>& StoredVars() const { return fStoredVars; }
  const std::vector<double>& DX() const { return fDX; }

  // ---- the ".sim" records
  std::string GetOutputParametersText(int Index) const;
  // The names of AString become output Index's; names of no identifier are
  // reported (text 1488) and dropped.
  void SetOutputParameters(int Index, const std::string& AString);
  void Save(TStringList& Lines);
  // The records of a library whose file did not load, kept as read.
  void KeepRecord(std::vector<std::string> Lines) { fKeptRecord = std::move(Lines); }
  const std::vector<std::string>& KeptRecord() const { return fKeptRecord; }
  void StoreCaptionFromFile(const std::string& Value) { StoreCaption(Value); }
  void StoreActiveFromFile(bool Value) { StoreActive(Value); }

 protected:
  // The result of a guarded call: done, a nonzero status, an exception.
  enum TCallResult { crDone, crStatus, crException };
  // Runs Call with fStatus set to 0 before; exceptions do not pass.
  template <class F>
  TCallResult Guarded(F&& Call) {
    fStatus = 0;
    try {
      Call();
    } catch (...) {
      return crException;
    }
    return fStatus != 0 ? crStatus : crDone;
  }
  // Reports a result that is not crDone for aProcedure.
  void Report(const std::string& aProcedure, TCallResult Result, int aStatus);
  // Guarded and reported; true when done.
  template <class F>
  bool Call(const char* aProcedure, F&& Fn) {
    const TCallResult r = Guarded(std::forward<F>(Fn));
    Report(aProcedure, r, fStatus);
    return r == crDone;
  }
  // Unloads the shared object; the file name is forgotten.
  void UnloadAfterFailure();

  int32_t fStatus = 0;
  std::string fModelName;
  std::vector<std::string> fExtLibParameters;
  int fExtLibParameterCount = 0;
  TSimInTechInfo fSimInTechInfo;
  platform::TDynLib fLib;
  std::vector<std::unique_ptr<results::TVariableInfo>> fVariables;
  int fNumStoredVars = 0;
  std::vector<double> fStoredVars;
  model::TIdentifierListData fOutputIdentifiers;
  std::vector<std::vector<model::TIdentifier*>> fOutputTargets;
  std::vector<std::string> fKeptRecord;

 private:
  void ReadModelName();
  void ReadInputCount();
  void ReadInputNames();
  void ReadOutputCount();
  void ReadOutputNames();
  void ReadStateCount();
  void ReadParameterCount();
  void ReadParameterNames();
  void ReadDefaultParameters();
  void CopyDerivatives();
  int32_t RunSimInTech(int32_t Action, bool WithStates);
  // A name from the shared ANSI buffer, which is cleared after.
  std::string TakeAnsiName();
  // A name read up to the first NUL of a UTF-16 buffer.
  static std::string WideName(const std::u16string& Buffer);
};

// Makes NewLibrary of the program's list create libraries of this kind.
void InstallExternalLibraryClass();

}  // namespace zq::modules::extlibs
