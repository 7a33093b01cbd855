/*
 * Moves the model editor's options between a TInputOptions object, three path lists and the
 * current user's registry key. Loading goes through TOptionsKey, which for most options takes the
 * value the object already holds as default, so what the constructor detected lasts until
 * something else is stored. GLStandardMode and the lists are globals outside the object, yet they
 * are loaded and saved with it. A list whose object does not exist is skipped both ways.
 */
#include "model/elements/InputOptions.h"

#include <cstdint>
#include <cstdlib>
#include <functional>

#include "base/Startup.h"
#include "model/object/CompilerDetection.h"
#include "platform/Registry.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

std::unique_ptr<TInputOptions> InputOptions;
std::unique_ptr<TStringList> ZQInputModelPaths;
std::unique_ptr<TStringList> SubsystemSearchPaths;
bool GLStandardMode = true;

namespace {

std::string Join(const std::string& Folder, const std::string& Sub) {
  if (Folder.empty()) return Sub;
  // "/w" and "/w/" both give "/w/components" for the sub-folder "components". An empty Folder
  // returns Sub alone, since a leading slash would make a relative path absolute.
  return Folder.back() == '/' ? Folder + Sub : Folder + "/" + Sub;
}

// The program root: the parent of the host executable's folder.
std::string ProgramRoot() {
  const std::string& p = base::ProgramDirectory;
  // "/opt/app/bin" gives "/opt/app". A directory without a slash is returned unchanged, and "/bin"
  // gives "/" because cutting at position 0 would leave an empty path.
  size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return p;
  return slash == 0 ? std::string("/") : p.substr(0, slash);
}

// INI-style access to the open options key. A value of another type than
// the reader expects, or one that does not convert, gives the default.
class TOptionsKey {
 public:
  explicit TOptionsKey(platform::TRegistry& Reg) : fReg(Reg) {}

  std::string ReadString(const std::string& Name, const std::string& Default) const {
    try {
      if (!fReg.ValueExists(Name)) return Default;
      const platform::TRegDataType t = fReg.GetDataType(Name);
      if (t != platform::rdString && t != platform::rdExpandString) return Default;
      return fReg.ReadString(Name);
    } catch (const Exception&) {
      return Default;
    }
  }
  int32_t ReadInteger(const std::string& Name, int32_t Default) const {
    try {
      if (!fReg.ValueExists(Name)) return Default;
      switch (fReg.GetDataType(Name)) {
        case platform::rdString:
        case platform::rdExpandString:
          // WriteInteger stores decimal text, so this is the usual case; a real integer value is
          // accepted below as well. "12" gives 12 and "abc" gives Default.
          return StrToIntDef(fReg.ReadString(Name), Default);
        case platform::rdInteger:
          return fReg.ReadInteger(Name);
        default:
          return Default;
      }
    } catch (const Exception&) {
      return Default;
    }
  }
  // Any non-zero number counts as true, while the text "true" does not convert and gives Default.
  // An option written by WriteTrueFalse therefore has to be read by ReadTrueFalse, and one written
  // by WriteBool by this method.
  bool ReadBool(const std::string& Name, bool Default) const { return ReadInteger(Name, Default ? 1 : 0) != 0; }
  // A "true"/"false" text: true for "true", false for "false", else Default.
  bool ReadTrueFalse(const std::string& Name, bool Default) const {
    const std::string s = ReadString(Name, Default ? "true" : "false");
    if (s == "true") return true;
    if (s == "false") return false;
    return Default;
  }

  void WriteString(const std::string& Name, const std::string& Value) { fReg.WriteString(Name, Value); }
  void WriteInteger(const std::string& Name, int32_t Value) { fReg.WriteString(Name, IntToStr(Value)); }
  void WriteBool(const std::string& Name, bool Value) { WriteInteger(Name, Value ? 1 : 0); }
  void WriteTrueFalse(const std::string& Name, bool Value) { WriteString(Name, Value ? "true" : "false"); }

 private:
  // Not owned: the registry object must outlive this reader and already have the options key open.
  platform::TRegistry& fReg;
};

std::string SubKey(const char* Name) { return std::string(InputOptionsKey) + "\\" + Name; }

// The value names of a sub-key in registry order into List; a missing key
// leaves List as it is.
void ReadPathList(const char* Name, TStringList& List) {
  // A registry failure is swallowed here, so one unreadable list does not stop the options and
  // lists that follow from loading.
  try {
    platform::TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    if (!reg.KeyExists(SubKey(Name)) || !reg.OpenKeyReadOnly(SubKey(Name))) return;
    reg.GetValueNames(List);
  } catch (const Exception&) {
  }
}

// Replaces a sub-key by one value per entry of List (data: its position).
void WritePathList(const char* Name, const TStringList& List) {
  platform::TRegistry reg;
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  // Deleting the sub-key first drops the entries that have left List. As the entry itself is the
  // value name, a duplicate is stored once: "a", "b", "a" leaves b with "1" and a with "2".
  reg.DeleteKey(SubKey(Name));
  if (!reg.OpenKey(SubKey(Name), true)) return;
  for (int i = 0; i < List.Count(); ++i) reg.WriteString(List[i], IntToStr(i));
}

void RemoveAll(TStringList& List, const std::string& Entry) {
  // Runs from the end because Delete shifts the later entries down; counting up would skip the
  // entry after a deleted one.
  for (int i = List.Count() - 1; i >= 0; --i)
    if (List[i] == Entry) List.Delete(i);
}

// Looks below W/components first and W/bin/components second. When neither file exists List stays
// as it is. Otherwise the old entries of the path found are removed before the insertion, so it
// stands in List once.
void MoveToTop(TStringList& List, const std::string& W, const char* Library) {
  std::string lib = Join(Join(W, "components"), Library);
  if (!FileExists(lib)) {
    lib = Join(Join(W, "bin/components"), Library);
    if (!FileExists(lib)) return;
  }
  RemoveAll(List, lib);
  List.Insert(0, lib);
}

}  // namespace

// The detected compilers and versions are starting values: LoadFromRegistry passes them on as
// defaults, so a stored choice replaces them. The program root lasts only until loading, which
// sets the folder whether or not the key opens.
TInputOptions::TInputOptions()
    : LastInpObjectPathes(ProgramRoot()),
      OpenPASinDelphi(IsBdsInstalled()),
      OpenPASinDelphiVersion(LatestDelphiVersion()),
      OpenCinC(IsCppBuilderInstalled()),
      OpenCinCVersion(LatestCppBuilderVersion()) {}

void TInputOptions::Assign(const TInputOptions& A) {
  // The member-wise copy leaves GLStandardMode and the path lists alone, since they are globals.
  if (&A != this) *this = A;
}

void AdjustComponentLibraries(TStringList& List, const std::string& W) {
  RemoveAll(List, Join(Join(W, "components"), CarComponentsLibrary));
  RemoveAll(List, Join(Join(W, "components"), TrackComponentsLibrary));
  // Each call inserts at index 0, so the later one wins the top: when both files exist, the joint
  // library ends at 0 and the mates library at 1.
  MoveToTop(List, W, MatesLibrary);
  MoveToTop(List, W, JointsLibrary);
}

// The first component-library list lives with the element framework's
// start-up; declared there.
TStringList* FirstComponentLibraryList();

void TInputOptions::LoadFromRegistry() {
  const std::string W = base::DataDirectory;
  {
    platform::TRegistry reg(platform::KEY_READ);
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    bool open = false;
    try {
      // An exception while opening counts as a missing key, so loading still goes on to the path
      // lists.
      open = reg.KeyExists(InputOptionsKey) && reg.OpenKeyReadOnly(InputOptionsKey);
    } catch (const Exception&) {
      open = false;
    }
    if (open) {
      TOptionsKey k(reg);
      // Anything but the exact text "true", a missing value included, switches this off instead of
      // keeping the current setting.
      OpenLastObject = k.ReadString("OpenLastObject", "false") == "true";
      LastInpObjectPathes = k.ReadString("LastInpObjectPathes", W);
      // The three checks are read and then set as the program requires.
      k.ReadTrueFalse("ZeroMassIsError", false);
      k.ReadTrueFalse("AutoCreateGround", true);
      k.ReadTrueFalse("ZeroInertiaMomentIsError", false);
      // The absolute value; the one integer without one keeps the value.
      const int64_t undo = std::abs(int64_t(k.ReadInteger("UndoLength", UNDOLength)));
      if (undo <= INT32_MAX) UNDOLength = int32_t(undo);
      UNDOAfterSave = k.ReadBool("UnDoAfterSave", UNDOAfterSave);
      DefaultSymbolicEquations = k.ReadBool("DefaultSymbolic", false);
      SaveHistory = k.ReadBool("SaveHistory", true);
      // Everything else that is saved.
      DCCPath = k.ReadString("DCCPath64", DCCPath);
      DCUPath = k.ReadString("DCUPath64", DCUPath);
      VisualCLPath = k.ReadString("VisualCLPath", VisualCLPath);
      VisualCLibPath = k.ReadString("VisualCLibPath", VisualCLibPath);
      VisualCHPath = k.ReadString("VisualCHPath", VisualCHPath);
      VisualMFCLibPath = k.ReadString("VisualMFCLibPath", VisualMFCLibPath);
      CadViewerPath = k.ReadString("cadviewer", CadViewerPath);
      VisualMFCHPath = k.ReadString("VisualMFCHPath", VisualMFCHPath);
      BCCPath = k.ReadString("BCCPath", BCCPath);
      const int32_t language = k.ReadInteger("DefaultLanguage", DefaultLanguage);
      if (language == 0 || language == 1) DefaultLanguage = language;
      GLStandardMode = k.ReadBool("GLStandardMode", GLStandardMode);
      MultiLineConstructor = k.ReadTrueFalse("MultiLineConstructor", MultiLineConstructor);
      OpenPASinDelphi = k.ReadBool("OpenPASinDelphi", OpenPASinDelphi);
      OpenPASinDelphiVersion = k.ReadString("OpenPASinDelphiVersion", OpenPASinDelphiVersion);
      OpenCinC = k.ReadBool("OpenCinC", OpenCinC);
      const int32_t kind = k.ReadInteger("OpenCinCKind", OpenCinCKind);
      // The number is checked before the cast, so a stored 7 keeps the kind the object had.
      if (kind == ccBorlandCBuilder || kind == ccMicrosoftC) OpenCinCKind = TCCompilerKind(kind);
      OpenCinCVersion = k.ReadString("OpenCinCVersion", OpenCinCVersion);
    } else {
      LastInpObjectPathes = W;
    }
    // The stored folder may be gone by now; the data directory then takes its place.
    if (!DirectoryExists(LastInpObjectPathes)) LastInpObjectPathes = W;
    ZeroMassIsError = false;
    AutoCreateGround = true;
    ZeroInertiaMomentIsError = false;
  }

  // The path lists: the stored ones, then the standard libraries on top of
  // the first component-library list.
  if (TStringList* libs = FirstComponentLibraryList()) {
    ReadPathList("SSLibraries", *libs);
    // Adjusting comes after reading, so that the stored order cannot push the standard libraries
    // off the top.
    AdjustComponentLibraries(*libs, W);
  }
  if (ZQInputModelPaths) ReadPathList("ZQInputModelPaths", *ZQInputModelPaths);
  if (SubsystemSearchPaths) ReadPathList("SearchPath", *SubsystemSearchPaths);

  // The first registry object ended with its block, so the three attachment permissions are read
  // through a second one. They keep their values when the key cannot be opened.
  platform::TRegistry reg(platform::KEY_READ);
  reg.SetRootKey(platform::HKEY_CURRENT_USER);
  try {
    if (!reg.KeyExists(InputOptionsKey) || !reg.OpenKeyReadOnly(InputOptionsKey)) return;
  } catch (const Exception&) {
    return;
  }
  TOptionsKey k(reg);
  brPermitToAttachModelFiles = k.ReadBool("brPermitToAttachModelFiles", brPermitToAttachModelFiles);
  brPermitToAttachCompInfo = k.ReadBool("brPermitToAttachCompInfo", brPermitToAttachCompInfo);
  brPermitToAttachUserInfo = k.ReadBool("brPermitToAttachUserInfo", brPermitToAttachUserInfo);
}

void TInputOptions::SaveToRegistry() const {
  {
    platform::TRegistry reg;
    reg.SetRootKey(platform::HKEY_CURRENT_USER);
    // Creates the key when it is missing. A failure to open it ends the save here, before the
    // stored path lists are touched.
    if (!reg.OpenKey(InputOptionsKey, true)) return;
    TOptionsKey k(reg);
    k.WriteString("DCCPath64", DCCPath);
    k.WriteString("DCUPath64", DCUPath);
    k.WriteString("VisualCLPath", VisualCLPath);
    k.WriteString("VisualCLibPath", VisualCLibPath);
    k.WriteString("VisualCHPath", VisualCHPath);
    k.WriteString("VisualMFCLibPath", VisualMFCLibPath);
    if (!CadViewerPath.empty()) k.WriteString("cadviewer", CadViewerPath);
    k.WriteString("VisualMFCHPath", VisualMFCHPath);
    k.WriteString("BCCPath", BCCPath);
    k.WriteInteger("DefaultLanguage", DefaultLanguage);
    k.WriteString("LastInpObjectPathes", LastInpObjectPathes);
    k.WriteTrueFalse("ZeroMassIsError", ZeroMassIsError);
    k.WriteTrueFalse("AutoCreateGround", AutoCreateGround);
    k.WriteTrueFalse("ZeroInertiaMomentIsError", ZeroInertiaMomentIsError);
    k.WriteBool("GLStandardMode", GLStandardMode);
    k.WriteTrueFalse("MultiLineConstructor", MultiLineConstructor);
    k.WriteTrueFalse("OpenLastObject", OpenLastObject);
    k.WriteBool("OpenPASinDelphi", OpenPASinDelphi);
    k.WriteString("OpenPASinDelphiVersion", OpenPASinDelphiVersion);
    k.WriteBool("OpenCinC", OpenCinC);
    k.WriteInteger("OpenCinCKind", OpenCinCKind);
    k.WriteString("OpenCinCVersion", OpenCinCVersion);
    k.WriteInteger("UndoLength", UNDOLength);
    k.WriteBool("UnDoAfterSave", UNDOAfterSave);
    k.WriteBool("DefaultSymbolic", DefaultSymbolicEquations);
    k.WriteBool("SaveHistory", SaveHistory);
    k.WriteBool("brPermitToAttachModelFiles", brPermitToAttachModelFiles);
    k.WriteBool("brPermitToAttachCompInfo", brPermitToAttachCompInfo);
    k.WriteBool("brPermitToAttachUserInfo", brPermitToAttachUserInfo);
  }
  if (TStringList* libs = FirstComponentLibraryList()) WritePathList("SSLibraries", *libs);
  if (ZQInputModelPaths) WritePathList("ZQInputModelPaths", *ZQInputModelPaths);
  if (SubsystemSearchPaths) WritePathList("SearchPath", *SubsystemSearchPaths);
}

}  // namespace zq::model
