/*
 * Binds each subsystem to the compiled equations library in its folder, or switches it to numeric
 * equations when that cannot be done. BindSubsystemEquations groups the subsystems that share a
 * parent model and calls InitDLL once per group; InitDLL checks the file, loads it, tests its
 * version and fills the table of entry points, which is then copied to the rest of the group. Even
 * when the equations are numeric, a loaded library can still supply named functions, which
 * ExternalFunctionOfModel looks up across the subsystems of one top model.
 */
#include "sim/core/subsystem/EquationsLibrary.h"

#include <elf.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "model/forces/ForceLaws.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "sim/core/MainObject.h"
#include "sim/core/subsystem/ModelExternalFunctions.h"
#include "sim/core/subsystem/SimSubsystem.h"
#include "sim/forcelaws/SubsLibraryCalls.h"

namespace zq::sim {

const std::string EquationsLibraryBaseName = "ZqTask64";
// Version reported by the library bound last, as ten times the major number plus the minor one; 90
// also stands for a library without a version entry.
int ModelVersion = 90;

namespace {

// The program's own version, shown beside a rejected library's.
constexpr int ProgramMajorVersion = 9;
// Longer file names are not loaded.
constexpr size_t MaxLibraryFileName = 1000;

// A line of the run's log (the message log of unattended runs and the
// host's console).
void LogLine(const std::string& Line) {
  const std::string text = "Equations library: " + Line;
  if (base::MessageLog) base::MessageLog->Add(text);
  if (base::OnMessageLogged) base::OnMessageLogged(text);
}

// The top model object above Model.
model::TZQMBSObject* MainOwner(model::TZQMBSObject* Model) {
  // The climb ends at an owner that is missing, of another class or the model itself; the depth
  // limit ends it should the owners form a longer cycle.
  for (int depth = 0; Model && Model->fOwnerSubsystem && depth < 1000; ++depth) {
    auto* up = dynamic_cast<model::TZQMBSObject*>(Model->fOwnerSubsystem->ElOwner());
    if (!up || up == Model) break;
    Model = up;
  }
  return Model;
}

bool FileExists(const std::string& Name) {
  // The error code overload makes an unreadable path answer false instead of throwing.
  std::error_code ec;
  return !Name.empty() && std::filesystem::is_regular_file(Name, ec);
}

// Whether File can be handed to the loader: a whole shared library for
// this machine. The loader maps the parts of a file that its headers name,
// so a cut-off file would fault when touched rather than fail to load.
bool LoadableFile(const std::string& File, std::string& Why) {
  std::ifstream in(File, std::ios::binary);
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(File, ec);
  Elf64_Ehdr h{};
  // The error code has to be tested besides the size: on failure file_size returns the largest
  // value of its type, which would pass the length test.
  if (!in || ec || size < sizeof h || !in.read(reinterpret_cast<char*>(&h), sizeof h)) {
    Why = "not a shared library (too short)";
    return false;
  }
  if (std::memcmp(h.e_ident, ELFMAG, SELFMAG) != 0) {
    Why = "not a shared library";
    return false;
  }
#if defined(__x86_64__)
  const int machine = EM_X86_64;
#elif defined(__aarch64__)
  const int machine = EM_AARCH64;
#else
  // On other processors the header is compared with itself, so only the class and byte order tests
  // can refuse the file.
  const int machine = h.e_machine;
#endif
  if (h.e_ident[EI_CLASS] != ELFCLASS64 || h.e_ident[EI_DATA] != ELFDATA2LSB || h.e_machine != machine) {
    Why = "built for another machine";
    return false;
  }
  // Each offset is compared with the size before it is subtracted, because the unsigned difference
  // would wrap otherwise. Example: in a file of 1000 bytes with the table at 900, two program
  // headers of 56 bytes need 112 bytes but only 100 are left, so the file is refused. A section
  // table offset of 0 means there is no such table.
  if (h.e_type != ET_DYN || h.e_phentsize != sizeof(Elf64_Phdr) || h.e_phnum == 0 ||
      h.e_phoff > size || uint64_t(h.e_phnum) * sizeof(Elf64_Phdr) > size - h.e_phoff ||
      (h.e_shoff != 0 && (h.e_shoff > size || uint64_t(h.e_shnum) * h.e_shentsize > size - h.e_shoff))) {
    Why = "damaged or cut off";
    return false;
  }
  in.seekg(std::streamoff(h.e_phoff));
  for (int i = 0; i < h.e_phnum; ++i) {
    Elf64_Phdr ph{};
    // Only the bytes a segment takes from the file must lie inside it; its size in memory may be
    // larger, since the remainder is filled with zeros.
    if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph) ||
        (ph.p_type == PT_LOAD && (ph.p_offset > size || ph.p_filesz > size - ph.p_offset))) {
      Why = "damaged or cut off";
      return false;
    }
  }
  return true;
}

std::string Lower(std::string s) {
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// Looks the entries up in a loaded library, in the order of the binding.
class TEntryResolver {
 public:
  TEntryResolver(const platform::TDynLib& Lib, bool RetryUnderscore) : fLib(Lib), fRetry(RetryUnderscore) {}

  void* Find(const char* Name) const {
    void* p = fLib.Symbol(Name);
    // The second attempt covers libraries whose exported names carry a leading underscore.
    if (!p && fRetry) p = fLib.Symbol(("_" + std::string(Name)).c_str());
    return p;
  }
  template <class F>
  void Required(F& Entry, const char* Name) {
    Entry = reinterpret_cast<F>(Find(Name));
    // A missing entry is noted and the binding goes on, so the log can name all the missing ones
    // at once.
    if (!Entry) {
      fFailed = true;
      fMissing.push_back(Name);
    }
  }
  template <class F>
  void Optional(F& Entry, const char* Name) {
    // May stay null without failing the binding.
    Entry = reinterpret_cast<F>(Find(Name));
  }
  bool Failed() const { return fFailed; }
  const std::vector<std::string>& Missing() const { return fMissing; }

 private:
  const platform::TDynLib& fLib;
  bool fRetry;
  bool fFailed = false;
  std::vector<std::string> fMissing;
};

}  // namespace

std::string TSimSubsystem::EquationsLibraryFileName() const {
  if (FullPath.empty()) return {};
  return FullPath + "/" + EquationsLibraryBaseName + platform::SharedLibrarySuffix;
}

// Works in stages: find the file, load it when the model wants symbolic equations, check the
// version, resolve the entries, and only then settle between symbolic and numeric. ANSubsIdentical
// is the number of subsystems sharing this library and is passed on to its memory set-up entry.
// The answer is true on every path, so callers learn the outcome from NumericEquations().
bool TSimSubsystem::InitDLL(int ANSubsIdentical) {
  const std::string file = EquationsLibraryFileName();
  // Says only that a file of that name exists; whether it can be loaded is found out further down.
  DLLPresented = !ExternalTask && FileExists(file);
  NSubsIdentical = ANSubsIdentical;
  // Clears the entries of an earlier binding, so that the early returns leave none of them behind.
  ssAllProc = AllProcRec{};
  model::TZQMBSObject* main = MainOwner(Owner);
  const bool symbolic = main && main->EquationSymbolic && !ExternalTask;

  // A sub-model whose parent name could lead out of its folder has no
  // library folder at all.
  auto* sub = dynamic_cast<model::TMBSSubsystem*>(Owner);
  if (symbolic && sub && !IsPlainModelName(sub->ParentName)) {
    LogLine("the sub-model name \"" + sub->ParentName + "\" is not a plain folder name; numeric equations");
    SetNumericEquations(true);
    base::ShowProgramMessage(Format(base::LocalisedStrings(302), {sub->ParentName}), base::mtWarning, {base::mbOK},
                             0, false);
    return true;
  }

  if (!DLLPresented && symbolic) {
    LogLine("no library " + (file.empty() ? EquationsLibraryBaseName : file) + "; numeric equations");
    SetNumericEquations(true);
    base::ProgramMessageDlg(Format(base::LocalisedStrings(2385), {main->Name(), EquationsLibraryBaseName}),
                            base::mtWarning, {base::mbOK}, 0);
    return true;
  }

  if (DLLPresented && symbolic) {
    std::string why;
    if (file.size() >= MaxLibraryFileName)
      why = "the name is too long";
    else if (LoadableFile(file, why) && !LibHandle.Load(file))
      why = LibHandle.Error();
    if (LibHandle.Loaded())
      LogLine("loaded " + file);
    else
      LogLine("cannot load " + file + ": " + why);
    // Provisional: the outcome of resolving the entries replaces it below.
    SetNumericEquations(!LibHandle.Loaded());
  }

  if (!DLLPresented) {
    SetNumericEquations(true);
    return true;
  }

  // The version, then the entries; a missing required entry fails the
  // binding but every entry that exists is still resolved.
  TEntryResolver r(LibHandle, EquationLanguage == 1);
  auto version = reinterpret_cast<TZQVer>(r.Find("ZQVer"));
  ModelVersion = version ? version() : 90;
  // A library that is too old gets none of its entries looked up, so the table stays empty.
  bool rejected = ModelVersion < LowestEquationsLibraryVersion;
  AllProcRec& e = ssAllProc;
  if (!rejected) {
    r.Required(e.DoInitPz, "InPzMem");
    r.Required(e.DoFreePz, "FreePzMem");
    r.Required(e.DoParam, "ParCalc");
    r.Optional(e.DoIdentifiers, "GetIdentifiers");
    r.Optional(e.DoSubsParameters, "GetParamStructure");
    // The generation method decides which equation entries the library must export; methods 2 and
    // 3 need the same pair, and an unlisted method adds no requirement here.
    switch (lGenerationMethod) {
      case 0:
        r.Required(e.DoDB, "DBCalc");
        r.Required(e.DoEq, "EqCalc");
        r.Required(e.DoSij, "SMatrCalc");
        break;
      case 1:
        r.Required(e.DoInertiaTensorForBody, "MassMCalc");
        r.Required(e.DoRij, "RijCalc");
        r.Required(e.DoSij, "SMatrCalc");
        break;
      case 2:
      case 3:
        r.Required(e.DoSij, "SMatrCalc");
        r.Required(e.DoEq, "EqCalc");
        break;
      default:
        break;
    }
    r.Required(e.DoSimb, "AllCalc");
    r.Required(e.DoAi0, "Ai0Calc");
    r.Required(e.DoCoor, "CoorCalc");
    r.Required(e.DoVelA, "VelaCalc");
    r.Required(e.DoVel, "VelCalc");
    r.Required(e.DoAccA, "AccaCalc");
    r.Required(e.DoAcc, "AccCalc");
    r.Required(e.DoJointPt, "JointPtCalc");
    r.Required(e.DoUser, "UserCalc");
    r.Required(e.DoFrc, "JForceCalc");
    r.Optional(e.DoSingleJFrc, "SingleJointFrc");
    r.Required(e.DoExtFrc, "ExtFrcCalc");
    r.Required(e.DoBiFrc, "CalcBiFrc");
    r.Required(e.DoInitVars, "DllInitData");
    r.Optional(e.DoZFunc, "CalcContFunc");
    r.Optional(e.ControlPanelMessage, "ControlPanelMessage");
    r.Optional(e.DoZSurface, "ZGraphicElementFunctions");
    r.Optional(e.GetTrackStiffness, "TrackStiffness");
    r.Optional(e.GetTrackProfile, "TrackProfile");
    r.Required(e.DoUserCon, "UserConCalc");
    r.Required(e.DoConstr, "ConstrCalc");
    r.Optional(e.DoLinFrc, "LinFrcCalc");
    r.Optional(e.Get1stOrderODE, "Get1stOrderODE");
    r.Optional(e.Get2ndOrderODE, "Get2ndOrderODE");
    r.Optional(e.ForceFuncCalc, "ForceFuncCalc");
    r.Optional(e.TimeFuncCalc, "TimeFuncCalc");
    r.Optional(e.GetParallel, "GetParallel");
    r.Optional(e.GetTimeFunctionsP, "GetTimeFunctionsP");
    r.Optional(e.GetJointForcesP, "GetJointForcesP");
  }
  if (LibHandle.Loaded()) {
    if (rejected)
      LogLine(file + " has version " + std::to_string(ModelVersion) + ", below " +
              std::to_string(LowestEquationsLibraryVersion) + "; numeric equations");
    for (const std::string& name : r.Missing()) LogLine(file + " lacks the entry \"" + name + "\"; numeric equations");
  }
  // The final choice: one missing required entry is enough to make the whole subsystem numeric.
  SetNumericEquations(rejected || r.Failed());
  // Runs whenever the entry was found, even if another missing entry has just made the equations
  // numeric.
  if (e.DoInitPz) e.DoInitPz(NSubsIdentical);
  // With numeric equations the model still takes its named functions from
  // a loaded library: its external-function event asks the subsystems.
  if (NumericEquations() && main)
    main->ONExternalFunction = [main](TObject* Sender) {
      if (auto* f = dynamic_cast<model::TBFrcExternal*>(Sender))
        f->ExternalBipolarFunction =
            reinterpret_cast<model::TExternalBipolarFunction>(ExternalFunctionOfModel(main, f->FunctionName));
    };
  // Shown last, so that an unattended run that stops here leaves the
  // subsystem complete.
  if (rejected) {
    // Version 87 is shown as 8.7.
    const std::string libVersion = std::to_string(ModelVersion / 10) + "." + std::to_string(ModelVersion % 10);
    const std::string ownVersion = Format("%.1f", {double(ProgramMajorVersion)});
    base::ShowProgramMessage(Format(base::LocalisedStrings(786), {SimulationModelName, libVersion, ownVersion}),
                             base::mtError, {base::mbOK});
  }
  return true;
}

void* TSimSubsystem::GetExternalFunction(const std::string& FunctionName) const {
  return LibHandle.Loaded() ? LibHandle.Symbol(FunctionName.c_str()) : nullptr;
}

void* ExternalFunctionOfModel(const model::TZQCustomObject* Top, const std::string& Name) {
  if (!Top) return nullptr;
  for (int s = 1; s <= SimSubsystemCount(); ++s) {
    TSimSubsystem* ss = GetSimSubsystem(s);
    // Only numeric subsystems under the same top model are asked, and the lowest numbered one that
    // has the name wins.
    if (!ss || !ss->NumericEquations() || MainOwner(dynamic_cast<model::TZQMBSObject*>(ss->Owner)) != Top) continue;
    if (void* f = ss->GetExternalFunction(Name)) return f;
  }
  return nullptr;
}

// Returns each subsystem's 1-based position within its group of equal parent names, or 0 for one
// without a parent name. Example: if subsystems 2 to 5 have the parents "Bogie", "Wheel", "bogie"
// and none, the result is 1, 1, 1, 2, 0; subsystem 2 is bound with a count of 2 and subsystem 3
// with a count of 1.
std::vector<int32_t> BindSubsystemEquations(bool InputModelGiven) {
  const int n = SimSubsystemCount();
  std::vector<int32_t> numbers(size_t(std::max(n, 0)), 0);
  if (n < 1) return numbers;
  // Subsystem 1 is bound on its own, whatever InputModelGiven says, and the name search below
  // starts at 2, so it never joins a group.
  if (TSimSubsystem* first = GetSimSubsystem(1)) first->InitDLL(1);
  numbers[0] = 1;
  auto parentName = [](TSimSubsystem* ss) -> const model::TMBSSubsystem* {
    auto* sub = ss ? dynamic_cast<const model::TMBSSubsystem*>(ss->Owner) : nullptr;
    return sub && !sub->ParentName.empty() ? sub : nullptr;
  };
  for (int k = 2; k <= n; ++k) {
    TSimSubsystem* ss = GetSimSubsystem(k);
    const model::TMBSSubsystem* sub = parentName(ss);
    if (!sub) continue;
    const std::string name = Lower(sub->ParentName);
    bool earlier = false;
    for (int i = 2; i < k && !earlier; ++i) {
      const model::TMBSSubsystem* other = parentName(GetSimSubsystem(i));
      if (other && Lower(other->ParentName) == name) {
        // A lower numbered subsystem already led this group and passed on its entries; only the
        // choice of equations is still to be taken over.
        ss->SetNumericEquations(GetSimSubsystem(i)->NumericEquations());
        earlier = true;
      }
    }
    if (earlier) continue;
    std::vector<int> group{k};
    numbers[size_t(k - 1)] = 1;
    for (int j = k + 1; j <= n; ++j) {
      const model::TMBSSubsystem* other = parentName(GetSimSubsystem(j));
      if (other && Lower(other->ParentName) == name) {
        group.push_back(j);
        numbers[size_t(j - 1)] = int32_t(group.size());
      }
    }
    // With an input model given, the groups go numeric without their libraries being looked for.
    if (InputModelGiven)
      ss->SetNumericEquations(true);
    else
      ss->InitDLL(int(group.size()));
    // The copies are plain addresses into the library that the first member holds, so that library
    // must stay loaded while the others use them.
    for (size_t m = 1; m < group.size(); ++m) GetSimSubsystem(group[m])->ssAllProc = ss->ssAllProc;
  }
  return numbers;
}

}  // namespace zq::sim
