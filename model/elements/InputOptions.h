#pragma once
// The options of the model editor: checks applied to models, the undo
// length, defaults for new models, the last model folder, and the external
// compilers that build a model's equations library from generated source.
//
// They live in the current user's key "\Software\Kinemorph Lumen\14" as
// INI-style values: texts, "true"/"false" texts, and Booleans and integers
// as their decimal text. Three sub-keys hold lists of paths, one value per
// entry named by the entry with its position as data.
//
// Everything that is saved is loaded again, except the three checks that
// loading always sets: ZeroMassIsError false, AutoCreateGround true,
// ZeroInertiaMomentIsError false. A value that is missing, of another type
// or not convertible keeps the value the object had; a damaged store gives
// the store's warning and leaves the values it could not read as they were.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Startup.h"
#include "platform/rtl/Object.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

enum TCCompilerKind : int { ccBorlandCBuilder = 0, ccMicrosoftC = 1 };

// The registry key of the options, under the current user's root: the
// program's edition key.
inline constexpr const char* InputOptionsKey = base::EditionKey;

class TInputOptions : public TObject {
  ZQ_CLASS(TInputOptions, TObject)
 public:
  TInputOptions();

  std::string DCCPath;
  std::string DCUPath;
  std::string VisualCLPath;
  std::string VisualCLibPath;
  std::string VisualCHPath;
  std::string VisualMFCLibPath;
  std::string VisualMFCHPath;
  std::string BCCPath;
  std::string LastInpObjectPathes;
  bool ZeroMassIsError = false;
  bool ZeroInertiaMomentIsError = false;
  bool MultiLineConstructor = true;
  bool OpenLastObject = false;
  int32_t DefaultLanguage = 0;  // 0 Pascal, 1 C++
  bool OpenPASinDelphi = false;
  std::string OpenPASinDelphiVersion;
  bool OpenCinC = false;
  TCCompilerKind OpenCinCKind = ccBorlandCBuilder;
  std::string OpenCinCVersion;
  // Kept with the options; the undo history is not bounded by it.
  int32_t UNDOLength = 100;
  bool UNDOAfterSave = false;
  bool DefaultSymbolicEquations = false;
  bool AutoCreateGround = true;
  bool SaveHistory = true;
  std::string CadViewerPath;
  bool brPermitToAttachModelFiles = false;
  bool brPermitToAttachCompInfo = true;
  bool brPermitToAttachUserInfo = true;

  void Assign(const TInputOptions& AInputOptions);
  void LoadFromRegistry();
  void SaveToRegistry() const;
};

// The options object of the model editor and the lists it keeps in the
// registry; null while no model editor runs.
extern std::unique_ptr<TInputOptions> InputOptions;
// The recently opened models ("ZQInputModelPaths").
extern std::unique_ptr<TStringList> ZQInputModelPaths;
// The folders searched for the models of subsystems ("SearchPath").
extern std::unique_ptr<TStringList> SubsystemSearchPaths;
// The 3D views' standard OpenGL mode, stored with the options.
extern bool GLStandardMode;

// The standard component libraries below "<working folder>/components".
inline constexpr const char* CarComponentsLibrary = "carcomponents.zqc";
inline constexpr const char* TrackComponentsLibrary = "trackcomponents.zqc";
inline constexpr const char* MatesLibrary = "mates.zqc";
inline constexpr const char* JointsLibrary = "zqjr.zqc";

// Puts the standard libraries of the working folder W at the head of List:
// removes the car and track component libraries, then moves the mates and
// joint libraries (from W/components, else W/bin/components, when present)
// to the top, the joint library first.
void AdjustComponentLibraries(TStringList& List, const std::string& W);

}  // namespace zq::model
