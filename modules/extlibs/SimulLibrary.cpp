/*
 * Loads a user library from a shared object, finds out which of the supported call interfaces it
 * offers, starts it and reads its names, counts and default parameter values. LoadZQLibrary drives
 * this: LoadDllFile opens the object, a Resolve method fills the entry points, the model is
 * initialised or asked for its records, and ReadLibraryInfo sizes the arrays that hold its values.
 * Guarded wraps the starting calls and gives a result that Report turns into a message. The
 * install functions at the end hand the class and the ".sim" reader and writer to the simulation.
 */
#include "modules/extlibs/SimulLibrary.h"

#include <cstring>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "platform/rtl/Encoding.h"
#include "modules/extlibs/SimFile.h"
#include "platform/rtl/Format.h"
#include "results/VariableInfo.h"
#include "sim/core/MainObject.h"
#include "sim/core/model/RunPasses.h"

namespace zq::modules::extlibs {

namespace fs = std::filesystem;

// Folder of the block editor's runtime; while it is empty, the folder of the running program is
// used.
std::string BlockEditorRuntimeFolder;

// Trailing slashes are dropped before the name is added, so "/opt/rt//" gives
// "/opt/rt/CtrlPanelDll.so". The size test keeps a lone "/" from becoming empty.
std::string BlockEditorRuntimePath() {
  std::string folder = BlockEditorRuntimeFolder;
  if (folder.empty()) folder = fs::path(platform::ExecutablePath()).parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder + "/CtrlPanelDll.so";
}

// The ANSI name buffer all libraries share. The library may write 255 bytes
// and a NUL; the slack behind it only keeps a longer name from running into
// other memory, and is never read.
static char AnsiNameBuffer[AnsiNameBufferSize + 256];

TSimulExternalLibrary::TSimulExternalLibrary() { fSimInTechInfo.Init(); }

TSimulExternalLibrary::~TSimulExternalLibrary() { fLib.Unload(); }

// Sends a failed call to the message for its kind; crDone reports nothing. Both messages quote
// fFileName, so the name must still be set when this is called.
void TSimulExternalLibrary::Report(const std::string& aProcedure, TCallResult Result, int aStatus) {
  if (Result == crStatus)
    OnNonZeroStatus(aProcedure, aStatus);
  else if (Result == crException)
    OnException(aProcedure);
}

// Callers pass the bare procedure name, and the prefix is put back here for the message:
// "Initialize" is shown as "SIM_Initialize" or "EXT_Initialize". SimInTech names carry no prefix
// and stay as they are.
static std::string FullExportName(sim::TZQExtLibraryStyle Style, const std::string& aProcedure) {
  switch (Style) {
    case sim::lsSimulink: return "SIM_" + aProcedure;
    case sim::lsExtLibrary:
    case sim::lsBlockEditor: return "EXT_" + aProcedure;
    default: return aProcedure;
  }
}

void TSimulExternalLibrary::OnNonZeroStatus(const std::string& aProcedure, int aStatus) {
  // The code is set first: in an unattended run the message raises.
  sim::SimulationErrorCode = 1000;
  base::ShowProgramMessage(Format(base::LocalisedStrings(1481), {fFileName, Caption(),
                                                                 FullExportName(fLibraryStyle, aProcedure),
                                                                 std::to_string(aStatus)}),
                           base::mtError, {base::mbOK}, 0, true);
}

void TSimulExternalLibrary::OnException(const std::string& aProcedure) {
  sim::SimulationErrorCode = 1000;
  base::ShowProgramMessage(
      Format(base::LocalisedStrings(1490), {fFileName, Caption(), FullExportName(fLibraryStyle, aProcedure)}),
      base::mtError, {base::mbOK}, 0, true);
}

// ---------------------------------------------------------------- loading

static std::string LowerExtension(const std::string& FileName) {
  std::string e = fs::path(FileName).extension().string();
  for (char& c : e) c = char(std::tolower(static_cast<unsigned char>(c)));
  return e;
}

// Opens the shared object and leaves the exports to the caller. For a ".be" file the object opened
// is the block editor runtime, while fFileName keeps the ".be" name; the style set here tells
// LoadZQLibrary to hand that file to EXT_LoadModel afterwards.
bool TSimulExternalLibrary::LoadDllFile(const std::string& AFileName) {
  std::string path = AFileName;
  if (LowerExtension(AFileName) == ".be") {
    fLibraryStyle = sim::lsBlockEditor;
    path = BlockEditorRuntimePath();
  }
  // With an error code the file system calls report trouble through ec instead of throwing, so an
  // unreadable path ends in the message below.
  std::error_code ec;
  if (path.empty() || !fs::is_regular_file(path, ec)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(1756), {path}), base::mtError, {base::mbOK}, 0, false);
    LoadLibraryFailed = true;
    return false;
  }
  // An absolute path: the loader then searches no folder of its own.
  const std::string absolute = fs::absolute(path, ec).lexically_normal().string();
  bool loaded = false;
  try {
    // If no absolute path could be formed, the path is tried as given.
    loaded = fLib.Load(absolute.empty() ? path : absolute);
  } catch (...) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(2168), {path}), base::mtError, {base::mbOK}, 0, false);
    fFileName.clear();
    LoadLibraryFailed = true;
    return false;
  }
  if (!loaded) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(2048), {path, fLib.Error()}), base::mtError, {base::mbOK},
                             0, false);
    fFileName.clear();
    LoadLibraryFailed = true;
    return false;
  }
  // The caller's name is stored, not the path opened, because LoadZQLibrary compares it with the
  // next name asked for.
  fFileName = AFileName;
  LoadLibraryFailed = false;
  return true;
}

// Looks up one export and gives null when it is absent. A missing required name sets aResult to
// false and joins the comma-separated list; aResult is never set to true here, so one flag can
// gather the outcome of a whole series of lookups.
void* TSimulExternalLibrary::FindExport(const char* aName, bool aRequired, bool& aResult) {
  void* p = fLib.Symbol(aName);
  if (p) return p;
  if (aRequired) {
    aResult = false;
    if (!ErrorHandlingExportedFunctionNotFoundNames.empty()) ErrorHandlingExportedFunctionNotFoundNames += ", ";
    ErrorHandlingExportedFunctionNotFoundNames += aName;
  } else {
    ++ErrorHandlingExportedFunctionFoundCount;
  }
  return nullptr;
}

// Turns the looked-up address into the slot's function pointer type. A null address stays null,
// which is why the readers test a slot before calling through it.
template <class T>
static void Store(T& Slot, void* Address) {
  Slot = reinterpret_cast<T>(Address);
}

// Looks up the whole SIM_ set without stopping at the first gap. One missing name makes the result
// false, and LoadZQLibrary then tries the EXT_ set.
bool TSimulExternalLibrary::ResolveSimExports() {
  bool r = true;
  Store(lProc_Initialize, FindExport("SIM_Initialize", true, r));
  Store(lProc_Terminate, FindExport("SIM_Terminate", true, r));
  Store(lProc_GetModelName, FindExport("SIM_GetModelName", true, r));
  Store(lProc_GetNumU, FindExport("SIM_GetNumU", true, r));
  Store(lProc_GetNumY, FindExport("SIM_GetNumY", true, r));
  Store(lProc_GetNumX, FindExport("SIM_GetNumX", true, r));
  Store(lProc_GetNumDiscX, FindExport("SIM_GetNumDiscX", true, r));
  Store(lProc_GetY, FindExport("SIM_GetY", true, r));
  Store(lProc_GetDiscY, FindExport("SIM_GetDiscY", true, r));
  Store(lProc_GetX, FindExport("SIM_GetX", true, r));
  Store(lProc_GetDiscX, FindExport("SIM_GetDiscX", true, r));
  Store(lProc_GetDX, FindExport("SIM_GetDX", true, r));
  Store(lProc_GetNumParameters, FindExport("SIM_GetNumParameters", true, r));
  Store(lProc_GetParameters, FindExport("SIM_GetParameters", true, r));
  Store(lProc_GetParameterName, FindExport("SIM_GetParameterName", true, r));
  Store(lProc_SetParameters, FindExport("SIM_SetParameters", true, r));
  return r;
}

bool TSimulExternalLibrary::ResolveExtExports() {
  ErrorHandlingExportedFunctionFoundCount = 0;
  // Names missed by an earlier SIM_ attempt are dropped here, so for a library that fits no
  // interface the list holds the missing EXT_ names followed by the missing SimInTech ones.
  ErrorHandlingExportedFunctionNotFoundNames.clear();
  bool r = true;
  // Required for the block editor alone, since its runtime must be told which model to open. An
  // ordinary EXT_ library is accepted without this export.
  if (fLibraryStyle == sim::lsBlockEditor) Store(lProc_LoadModelU, FindExport("EXT_LoadModel", true, r));
  Store(lProc_Initialize, FindExport("EXT_Initialize", true, r));
  Store(lProc_Terminate, FindExport("EXT_Terminate", true, r));
  Store(lProc_GetModelNameU, FindExport("EXT_GetModelName", true, r));
  Store(lProc_GetNumU, FindExport("EXT_GetNumU", true, r));
  Store(lProc_GetUNameU, FindExport("EXT_GetUName", true, r));
  Store(lProc_GetNumY, FindExport("EXT_GetNumY", true, r));
  Store(lProc_GetYNameU, FindExport("EXT_GetYName", true, r));
  Store(lProc_GetY, FindExport("EXT_GetY", true, r));
  // An optional export: its absence leaves the slot null and does not reject the library.
  Store(lProc_StepConfirmed, FindExport("EXT_StepConfirmed", false, r));
  Store(lProc_GetNumParameters, FindExport("EXT_GetNumParameters", true, r));
  Store(lProc_GetParameters, FindExport("EXT_GetParameters", true, r));
  Store(lProc_GetParameterNameU, FindExport("EXT_GetParameterName", true, r));
  Store(lProc_SetParameters, FindExport("EXT_SetParameters", false, r));
  Store(lProc_GetNumStoredVars, FindExport("EXT_GetNumStoredVars", false, r));
  Store(lProc_GetStoredVars, FindExport("EXT_GetStoredVars", false, r));
  Store(lProc_SetStoredVars, FindExport("EXT_SetStoredVars", false, r));
  return r;
}

// The three entry points go into fSimInTechInfo rather than the lProc_ slots, so code for this
// style calls the model through that record.
bool TSimulExternalLibrary::ResolveSimInTechExports() {
  bool r = true;
  Store(fSimInTechInfo.EXTINFO_FUNC, FindExport("INFO_FUNC", true, r));
  Store(fSimInTechInfo.EXTRUN_FUNC, FindExport("RUN_FUNC", true, r));
  Store(fSimInTechInfo.EXTINIT_FUNC, FindExport("INIT_FUNC", true, r));
  return r;
}

// Clearing the name matters as much as unloading: LoadZQLibrary takes a name equal to fFileName as
// already loaded, so a name left behind would turn the next attempt into a false success.
void TSimulExternalLibrary::UnloadAfterFailure() {
  fLib.Unload();
  fFileName.clear();
}

namespace {
// Empties the file name when it goes out of scope.
struct TForgetFileName {
  // A reference to the library's own name field, so the string must outlive this object.
  std::string& Name;
  ~TForgetFileName() { Name.clear(); }
};
}  // namespace

// Replaces the current library by AFileName and gives true once its information has been read.
// Asking for the name already held returns at once without reloading. The old library is ended and
// unloaded before the new file is opened, so after a failure the old one is not available either.
bool TSimulExternalLibrary::LoadZQLibrary(const std::string& AFileName) {
  if (AFileName == fFileName) return true;
  if (fLib.Loaded()) {
    if (lProc_Terminate) {
      // Terminate must run before the unload, because its code lies in the shared object.
      TProc_Terminate terminate = lProc_Terminate;
      Call("Terminate", [&] { terminate(&fStatus); });
    }
    fLib.Unload();
  }
  if (!LoadDllFile(AFileName)) {
    fFileName.clear();
    return false;
  }
  // A ".be" file has its style fixed by the extension, so only the EXT_ set will do. Other files
  // are probed in the order SIM_, EXT_, SimInTech, and the first complete set decides: an object
  // exporting both full SIM_ and EXT_ sets is treated as lsSimulink.
  if (fLibraryStyle == sim::lsBlockEditor) {
    if (!ResolveExtExports()) {
      UnloadAfterFailure();
      return false;
    }
  } else if (ResolveSimExports()) {
    fLibraryStyle = sim::lsSimulink;
  } else if (ResolveExtExports()) {
    fLibraryStyle = sim::lsExtLibrary;
  } else if (ResolveSimInTechExports()) {
    fLibraryStyle = sim::lsSimInTech;
  } else {
    UnloadAfterFailure();
    return false;
  }
  fFileName = AFileName;

  if (fLibraryStyle == sim::lsBlockEditor) {
    // Held in a local so that the pointer passed to the runtime stays valid for the whole call.
    // The model is opened before Initialize is called below.
    const std::u16string name = Utf8ToUtf16(AFileName);
    TProc_LoadModelU load = lProc_LoadModelU;
    const TCallResult r = Guarded([&] { load(name.c_str(), &fStatus); });
    if (r != crDone) {
      // The status is copied first, then the object is unloaded, and the report comes last. The
      // scope object clears the name on leaving, even when the message raises an exception.
      const int status = fStatus;
      fLib.Unload();
      TForgetFileName forget{fFileName};
      Report("LoadModel", r, status);
      return false;
    }
  }
  if (fLibraryStyle == sim::lsSimulink || fLibraryStyle == sim::lsExtLibrary ||
      fLibraryStyle == sim::lsBlockEditor) {
    TProc_Initialize initialize = lProc_Initialize;
    const TCallResult r = Guarded([&] { initialize(&fStatus); });
    if (r != crDone) {
      const int status = fStatus;
      // The report names the file: it is forgotten once the report is made
      // (also when an unattended run raises it).
      fLib.Unload();
      TForgetFileName forget{fFileName};
      Report("Initialize", r, status);
      return false;
    }
  }
  if (fLibraryStyle == sim::lsSimInTech) {
    TSimInTechInfo& i = fSimInTechInfo;
    // This interface hands back its status as the return value, not through fStatus. It is
    // therefore tested beside the guard's result, and a nonzero value is passed to Report as
    // crStatus.
    int32_t status = 0;
    const TCallResult r = Guarded([&] {
      status = i.EXTINFO_FUNC(&i.n_ext_vars, &i.n_din_vars, &i.n_alg_vars, &i.n_state_vars, &i.n_consts,
                              &i.sizeof_state_vars, &i.sizeof_consts, &i.sizeof_local_vars, &i.din_vars_dimension,
                              &i.alg_vars_dimension, &i.ext_vars_info, &i.din_vars_info, &i.alg_vars_info,
                              &i.state_vars_info, &i.const_info, nullptr, &i.ShemeHash, nullptr, &i.ObjIdent);
    });
    if (r == crException || status != 0) {
      fLib.Unload();
      TForgetFileName forget{fFileName};
      Report("EXTINFO_FUNC", r == crException ? crException : crStatus, status);
      return false;
    }
    // Checked before ReadLibraryInfo, so that names and buffers are not set up for a model that
    // will be refused.
    if (!i.IsSupportedByZQ()) {
      base::ShowProgramMessage(i.ErrorMessage, base::mtError, {base::mbOK}, 0, false);
      UnloadAfterFailure();
      return false;
    }
  }
  if (!ReadLibraryInfo()) {
    UnloadAfterFailure();
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- information

std::string TSimulExternalLibrary::TakeAnsiName() {
  // The length is bounded, so a name that fills the buffer without a NUL is cut at
  // AnsiNameBufferSize - 1 bytes. The buffer is wiped after the copy because the next call,
  // perhaps for another library, writes into the same memory.
  const size_t n = strnlen(AnsiNameBuffer, AnsiNameBufferSize - 1);
  std::string name = AnsiToUtf8(std::string_view(AnsiNameBuffer, n));
  std::memset(AnsiNameBuffer, 0, sizeof AnsiNameBuffer);
  return name;
}

// Takes the text up to the first NUL, or WideNameBufferLength units when there is none. Blanks are
// not trimmed, so a buffer the library never wrote to comes back as a name made of blanks.
std::string TSimulExternalLibrary::WideName(const std::u16string& Buffer) {
  size_t n = 0;
  while (n < size_t(WideNameBufferLength) && Buffer[n] != 0) ++n;
  return Utf16ToUtf8(std::u16string_view(Buffer.data(), n));
}

// A UTF-16 name buffer: 256 blanks and a NUL, with slack behind that is never
// read.
static std::u16string NewWideBuffer() {
  std::u16string b(size_t(WideNameBufferLength) + 256, u'\0');
  for (int i = 0; i < WideNameBufferLength; ++i) b[size_t(i)] = u' ';
  return b;
}

// The styles whose counts and parameter values are asked for through the lProc_ calls; SimInTech
// gives them in its records instead.
static bool ClassicStyle(sim::TZQExtLibraryStyle s) {
  return s == sim::lsSimulink || s == sim::lsExtLibrary || s == sim::lsBlockEditor;
}

// The name comes through the ANSI buffer for SIM_ libraries and through a UTF-16 buffer for EXT_
// ones. A SimInTech model is not asked: "/models/pump.so" is shown as "pump.so".
void TSimulExternalLibrary::ReadModelName() {
  if (fLibraryStyle == sim::lsSimulink) {
    if (lProc_GetModelName) {
      std::memset(AnsiNameBuffer, 0, sizeof AnsiNameBuffer);
      Call("GetModelName", [&] { lProc_GetModelName(AnsiNameBuffer, &fStatus); });
      fModelName = TakeAnsiName();
    }
  } else if (fLibraryStyle == sim::lsExtLibrary || fLibraryStyle == sim::lsBlockEditor) {
    if (lProc_GetModelNameU) {
      std::u16string b = NewWideBuffer();
      Call("GetModelName", [&] { lProc_GetModelNameU(b.data(), &fStatus); });
      fModelName = WideName(b);
    }
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fModelName = fs::path(fFileName).filename().string();
  }
}

void TSimulExternalLibrary::ReadInputCount() {
  if (ClassicStyle(fLibraryStyle)) {
    // Starts at 0 so that a call which writes nothing counts as no inputs.
    int32_t num = 0;
    if (lProc_GetNumU) Call("GetNumU", [&] { lProc_GetNumU(&num, &fStatus); });
    fInputCount = num;
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fInputCount = fSimInTechInfo.GetInputCount();
  }
  // A negative count must be stopped before the casts below: -1 as a size_t would ask for an
  // enormous array.
  if (fInputCount < 0) fInputCount = 0;
  // Clearing before resizing makes every element new, so no variable assigned to an input of the
  // previous library carries over.
  fVariables.clear();
  fVariables.resize(size_t(fInputCount));
  fInputArray.assign(size_t(fInputCount), 0.0);
  InputMultipliers.assign(size_t(fInputCount), 1.0);
}

// Needs fInputCount from ReadInputCount. The SIM_ set has no call for input names, so nothing is
// read for that style.
void TSimulExternalLibrary::ReadInputNames() {
  if ((fLibraryStyle == sim::lsExtLibrary || fLibraryStyle == sim::lsBlockEditor) && lProc_GetUNameU) {
    fInputNames.assign(size_t(fInputCount), std::string());
    std::u16string b = NewWideBuffer();
    for (int i = 0; i < fInputCount; ++i) {
      Call("GetUName", [&] { lProc_GetUNameU(i, b.data(), &fStatus); });
      fInputNames[size_t(i)] = WideName(b);
    }
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fSimInTechInfo.GetInputNames(fInputNames);
  }
}

void TSimulExternalLibrary::ReadOutputCount() {
  if (ClassicStyle(fLibraryStyle)) {
    int32_t num = 0;
    if (lProc_GetNumY) Call("GetNumY", [&] { lProc_GetNumY(&num, &fStatus); });
    fOutputCount = num;
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fOutputCount = fSimInTechInfo.GetOutputCount();
  }
  if (fOutputCount < 0) fOutputCount = 0;
  const size_t n = size_t(fOutputCount);
  // All per-output arrays are reset together to one length, so an output index valid in one is
  // valid in the others. Each output starts active, with multiplier 1.
  OutputParameters.assign(n, {});
  fOutputActive.assign(n, true);
  fOutputArray.assign(n, 0.0);
  OutputArrayWhenTurnedOff.assign(n, 0.0);
  OutputMultipliers.assign(n, 1.0);
}

void TSimulExternalLibrary::ReadOutputNames() {
  if ((fLibraryStyle == sim::lsExtLibrary || fLibraryStyle == sim::lsBlockEditor) && lProc_GetYNameU) {
    fOutputNames.assign(size_t(fOutputCount), std::string());
    std::u16string b = NewWideBuffer();
    for (int i = 0; i < fOutputCount; ++i) {
      Call("GetYName", [&] { lProc_GetYNameU(i, b.data(), &fStatus); });
      fOutputNames[size_t(i)] = WideName(b);
    }
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fSimInTechInfo.GetOutputNames(fOutputNames);
  }
}

void TSimulExternalLibrary::ReadStateCount() {
  if (ClassicStyle(fLibraryStyle)) {
    int32_t num = 0;
    if (lProc_GetNumX) Call("GetNumX", [&] { lProc_GetNumX(&num, &fStatus); });
    fStateVarCount = num;
  } else if (fLibraryStyle == sim::lsSimInTech) {
    // For a SimInTech model the states are its din variables; n_state_vars is not used for this
    // count.
    fStateVarCount = fSimInTechInfo.n_din_vars;
  }
  if (fStateVarCount < 0) fStateVarCount = 0;
  // The arrays follow StateVarCountTotal, not the count just read, and a negative total is taken
  // as 0.
  const size_t n = size_t(std::max(StateVarCountTotal(), 0));
  fX.assign(n, 0.0);
  fDX.assign(n, 0.0);
  fCoordIndices.assign(n, 0);
}

void TSimulExternalLibrary::ReadParameterCount() {
  // Both lists are emptied here because ReadParameterNames appends to them for SIM_ and EXT_
  // libraries; reading names twice without this step would double the entries.
  fExtLibParameters.clear();
  ParametersAssignedWith.clear();
  if (ClassicStyle(fLibraryStyle)) {
    int32_t num = 0;
    if (lProc_GetNumParameters) Call("GetNumParameters", [&] { lProc_GetNumParameters(&num, &fStatus); });
    fExtLibParameterCount = num;
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fExtLibParameterCount = fSimInTechInfo.n_consts;
  }
  if (fExtLibParameterCount < 0) fExtLibParameterCount = 0;
}

void TSimulExternalLibrary::ReadParameterNames() {
  if (fLibraryStyle == sim::lsSimulink && lProc_GetParameterName) {
    for (int i = 0; i < fExtLibParameterCount; ++i) {
      std::memset(AnsiNameBuffer, 0, sizeof AnsiNameBuffer);
      Call("GetParameterName", [&] { lProc_GetParameterName(i, AnsiNameBuffer, &fStatus); });
      fExtLibParameters.push_back(TakeAnsiName());
      // One empty assignment is added per name, which keeps the two lists at the same length and
      // index.
      ParametersAssignedWith.emplace_back();
    }
  } else if ((fLibraryStyle == sim::lsExtLibrary || fLibraryStyle == sim::lsBlockEditor) &&
             lProc_GetParameterNameU) {
    std::u16string b = NewWideBuffer();
    for (int i = 0; i < fExtLibParameterCount; ++i) {
      Call("GetParameterName", [&] { lProc_GetParameterNameU(i, b.data(), &fStatus); });
      fExtLibParameters.push_back(WideName(b));
      ParametersAssignedWith.emplace_back();
    }
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fSimInTechInfo.GetParameterNames(fExtLibParameters);
    ParametersAssignedWith.assign(size_t(fExtLibParameterCount), std::string());
  }
}

void TSimulExternalLibrary::ReadDefaultParameters() {
  if (fExtLibParameterCount < 1) return;
  // The array must have its full length before the call, since the library receives a bare pointer
  // and writes its values there. For a SimInTech model the zeros remain for constants that have no
  // default.
  ParameterValues.assign(size_t(fExtLibParameterCount), 0.0);
  if (ClassicStyle(fLibraryStyle)) {
    if (lProc_GetParameters) Call("GetParameters", [&] { lProc_GetParameters(ParameterValues.data(), &fStatus); });
  } else if (fLibraryStyle == sim::lsSimInTech) {
    fSimInTechInfo.GetDefaultParamValues(ParameterValues);
  }
  ParameterUseValues.assign(size_t(fExtLibParameterCount), true);
}

// Reads everything the library tells of itself, in a fixed order: each count comes before the
// names and values whose loops and arrays depend on it, and the buffers are bound last, once the
// input and output arrays have their final size.
bool TSimulExternalLibrary::ReadLibraryInfo() {
  if (!fLib.Loaded()) return false;
  ReadModelName();
  ReadInputCount();
  ReadInputNames();
  ReadOutputCount();
  ReadOutputNames();
  ReadStateCount();
  ReadParameterCount();
  ReadParameterNames();
  ReadDefaultParameters();
  BindSimInTechBuffers();
  SetChanged(true);
  return true;
}

// Builds the address table and the memory blocks of a SimInTech model. The table points straight
// into fInputArray and fOutputArray, so resizing either one afterwards would leave dangling
// addresses until this runs again.
void TSimulExternalLibrary::BindSimInTechBuffers() {
  if (fLibraryStyle != sim::lsSimInTech) return;
  const TSimInTechInfo& i = fSimInTechInfo;
  ext_vars_ptr_array.assign(size_t(std::max(i.n_ext_vars, 0)), nullptr);
  // The blocks start zero-filled: the model reads them before it writes.
  state_block.assign(size_t(std::max(i.sizeof_state_vars, 0)), 0);
  consts_block.assign(size_t(std::max(i.sizeof_consts, 0)), 0);
  local_block.assign(size_t(std::max(i.sizeof_local_vars, 0)), 0);
  // k and m number inputs and outputs separately, in record order. Directions 0, 1, 0 give the
  // addresses of fInputArray[0], fOutputArray[0] and fInputArray[1], the same numbering as the
  // name lists. An entry that matches neither case stays null.
  size_t k = 0, m = 0;
  for (int j = 0; j < i.n_ext_vars; ++j) {
    const TInfoRecord* r = i.ExtVar(j);
    if (!r) break;
    if (r->direction == 0 && k < fInputArray.size())
      ext_vars_ptr_array[size_t(j)] = &fInputArray[k++];
    else if (r->direction == 1 && m < fOutputArray.size())
      ext_vars_ptr_array[size_t(j)] = &fOutputArray[m++];
  }
}

// Lets the simulation create libraries of this class without knowing it; each call gives a new
// object that the caller owns.
void InstallExternalLibraryClass() {
  sim::NewLibraryClass = []() -> sim::TSimulExternalLibrary* { return new TSimulExternalLibrary; };
}

void InstallExternalLibraries() {
  InstallExternalLibraryClass();
  // The list pointer is looked at when a file is read, not at installation, so the list may be
  // created later; while there is none, nothing is read.
  sim::FullCfgReaders.ExternalLibraries = [](const std::string& FileName) {
    if (sim::SimulExternalLibraries) ReadSimFile(*sim::SimulExternalLibraries, FileName);
  };
  sim::FullCfgWriters.ExternalLibraries = [](const std::string& FileName) {
    if (sim::SimulExternalLibraries) SaveSimFile(*sim::SimulExternalLibraries, FileName);
  };
}

}  // namespace zq::modules::extlibs
