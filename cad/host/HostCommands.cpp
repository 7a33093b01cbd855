/*
 * Carries out the host's commands on CAD models and assemblies, turning what goes wrong into a
 * message and, where the host needs it, an exit code. Building a model takes the active document,
 * exports it to CAD text, reads that text into a new model and then either hands the model to the
 * environment or saves and runs it unattended. Saving an assembly walks the component tree, copies
 * part files, points components at the copies and saves the document last. Both work on the shared
 * ActiveHostDocument, so it must be set before the helpers that read it. The environment and the
 * runner are reached through HostCommandHooks, and an empty hook changes the path taken.
 */
#include "cad/host/HostCommands.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "cad/host/CadExport.h"
#include "cad/object/CadObject.h"
#include "platform/Application.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::cad {

std::string LastModelFolder;
std::string LastModelFile;
THostCommandHooks HostCommandHooks;

void TCloseControl::InFormClose(TObject*) {}

namespace {

namespace fs = std::filesystem;

const char* const NoActiveDocument = "Нет активного 3D документа";

// A message to the host, in its code page; at most 499 characters.
void HostMessage(const std::string& Text) {
  // The text is converted before it is cut, so the limit counts characters of the host's code page
  // and not UTF-8 bytes.
  platform::HostApi().Message(Utf8ToAnsi(Text).substr(0, 499).c_str());
}

// The first step of commands 2 and 5: the host's active 3D document becomes
// the one they work on; without one the host says so.
bool TakeActiveDocument() {
  // ActiveHostDocument is shared state: the export, DocumentFolder and the assembly save read it
  // afterwards, so a command calls this before any of them.
  ActiveHostDocument = platform::HostApi().ksGetActive3dDocument();
  if (!ActiveHostDocument) HostMessage(NoActiveDocument);
  return ActiveHostDocument != nullptr;
}

// The host's parameters: the value of --Name=, or empty.
std::string HostParameter(const std::vector<std::string>& Params, const std::string& Name) {
  const std::string prefix = "--" + Name + "=";
  // The first match wins. With "--out=D:/Models" the name "out" gives "D:/Models"; a bare "--out="
  // gives the same empty answer as no parameter at all.
  for (const std::string& p : Params)
    if (p.rfind(prefix, 0) == 0) return p.substr(prefix.size());
  return {};
}

// The runner's options among the host's parameters.
std::vector<std::string> RunnerOptions(const std::vector<std::string>& Params) {
  std::vector<std::string> options;
  // The options keep the order the host gave them in. No name in the list begins with another, so
  // a parameter is taken at most once; "--double" has no value and is matched by its beginning
  // alone.
  for (const std::string& p : Params)
    for (const char* name : {"--method=", "--tol=", "--end=", "--step=", "--rkstep=", "--double"})
      if (p.rfind(name, 0) == 0) options.push_back(p);
  return options;
}

// Steps 6, 8-10 of command 2: path and name from the document's file, the
// object size and the grid step.
void NameModelAfterDocument(TZQCADObject& Model, const std::string& DocumentFile) {
  std::string folder, name, ext;
  base::SplitFileName(DocumentFile, folder, name, ext);
  Model.SetPath(folder);
  Model.SetName(name);
  Model.FromCad = true;
  // Half the overall size becomes the object size, and the grid step is derived from the value
  // just stored, so the size must be set first. An overall size of 0.694 gives an object size of
  // 0.347 and a grid step of 0.3.
  Model.SetObjectSize(Model.GetGabaritSize() * 0.5);
  Model.SetGridStep(GridStepOfObjectSize(Model.ObjectSize()));
}

// Command 2 without the environment: the model directory, the CAD model
// file and the CAD text in the folder of --out, then the run. The exit code.
int WriteAndRunModel(TZQCADObject& Model, bool PartsRead, const TStringList& CadText) {
  // The checks run from cheapest to costliest and each ends with a message and code 1, so nothing
  // is written until the parts, the --out parameter and the folder have been found in order.
  const std::vector<std::string> params = base::CommandLineParams();
  if (!PartsRead) {
    HostMessage("The document has no parts: no model is built.");
    return 1;
  }
  const std::string out = HostParameter(params, "out");
  if (out.empty()) {
    HostMessage("No folder for the model: give --out=FOLDER among the host's parameters.");
    return 1;
  }
  if (!DirectoryExists(out)) {
    HostMessage("The folder for the model does not exist: " + out);
    return 1;
  }
  const std::string folder = ExcludeTrailingPathDelimiter(ExpandFileName(out));
  const std::string name = Model.Name();
  const std::string dir = folder + PathDelim + name;
  Model.SetPath(folder);
  // input.dat, its side files and the CAD model file are replaced as one
  // group: a save that is killed or fails leaves the directory of one save.
  if (!ForceDirectories(dir) || !Model.SaveToFile(dir)) {
    HostMessage("The model cannot be saved in " + dir);
    return 1;
  }
  // The folder is remembered only once the save has succeeded; a failed save returns above and
  // leaves the remembered one alone.
  TZQCADObject::RememberModelFolder(dir + PathDelim + TZQCADObject::CadModelFileName);
  const std::string cadTextFile = folder + PathDelim + name + ".zcf";
  try {
    // The line break is changed on a copy, since CadText belongs to the caller and is const here.
    TStringList text;
    text.Assign(CadText);
    text.LineBreak = "\r\n";
    WriteFileAtomic(cadTextFile, text.Text());
  } catch (const std::exception&) {
    HostMessage("The CAD text cannot be written: " + cadTextFile);
    return 1;
  }
  std::printf("Model saved: %s\n", dir.c_str());
  // Flushed before the run, so that this line comes out ahead of whatever the runner prints.
  std::fflush(stdout);
  // Without a runner the saved model already counts as success.
  if (!HostCommandHooks.RunModelDirectory) return 0;
  const int code = HostCommandHooks.RunModelDirectory(dir, RunnerOptions(params));
  std::fflush(stdout);
  if (code != 0) HostMessage("The run of the model ended with an error: " + dir);
  return code;
}

// A relative path is taken from BaseFolder when there is one. weakly_canonical also accepts a path
// whose last parts do not exist, so a missing part file still gets a comparable name; if it fails,
// the path is only tidied as text.
fs::path AbsoluteOf(const std::string& Path, const std::string& BaseFolder) {
  fs::path p = fs::path(Path);
  if (p.is_relative() && !BaseFolder.empty()) p = fs::path(BaseFolder) / p;
  std::error_code ec;
  fs::path canonical = fs::weakly_canonical(p, ec);
  return ec ? p.lexically_normal() : canonical;
}

// The folder of the active document: relative part file names lie there.
std::string DocumentFolder() {
  if (!ActiveHostDocument) return {};
  return ExtractFileDir(ActiveHostDocument->GetFileName());
}

// Equal text is enough, even for files that do not exist. Otherwise both must exist and the file
// system decides, so two spellings of or links to one file match, while two differently spelt
// missing files count as different.
bool SameFile(const std::string& A, const std::string& B) {
  if (A == B) return true;
  std::error_code ec;
  return fs::exists(fs::path(A), ec) && fs::exists(fs::path(B), ec) &&
         fs::equivalent(fs::path(A), fs::path(B), ec) && !ec;
}

// The copy's path in the folder: the file's name, numbered when an earlier
// part file of this save took it.
std::string CopyTarget(const TPartFileContext& Context, const std::string& Source) {
  const fs::path source = fs::path(Source);
  const std::string stem = source.stem().string(), ext = source.extension().string();
  std::string target = Context.Folder + PathDelim + source.filename().string();
  // Only the names in Context.Copied are avoided, not the files on disk: a second source called
  // "bolt.m3d" becomes "bolt_2.m3d" and a third "bolt_3.m3d", while a copy left in the folder by
  // an earlier save is overwritten.
  for (int n = 2; std::find(Context.Copied.begin(), Context.Copied.end(), target) != Context.Copied.end(); ++n)
    target = Context.Folder + PathDelim + stem + "_" + std::to_string(n) + ext;
  return target;
}

}  // namespace

double GridStepOfObjectSize(double ObjectSize) {
  // The rounding is done by writing the number with one significant digit and reading it back, so
  // 0.068 gives 0.07. If the text does not read as a number, the size itself is the step.
  return StrToFloatDef(FloatToStrGeneral(ObjectSize, 1), ObjectSize);
}

bool ReadModelFileReported(model::TZQMBSObject& Model, const std::string& Path) {
  bool reported = false;
  base::TReadErrorProc hook = base::ReadErrorHook;
  // The temporary hook notes that something was reported and passes the report on to the earlier
  // hook. It refers to local variables, so the earlier hook has to be back in place on every way
  // out, the exception included.
  base::ReadErrorHook = [&](int32_t Code, const std::string& Text, bool Flag) {
    reported = true;
    if (hook) hook(Code, Text, Flag);
  };
  bool read = false;
  try {
    read = Model.ReadFromFile(Path);
  } catch (...) {
    base::ReadErrorHook = hook;
    throw;
  }
  base::ReadErrorHook = hook;
  if (read) return true;
  if (!reported) {
    std::string text = base::LocalisedStrings(19);
    try {
      // A text that does not fit its argument must not hide the read error, so the path is then
      // simply appended.
      text = Format(text, {Path});
    } catch (const EConvertError&) {
      text += " " + Path;
    }
    base::ShowProgramMessage(text, base::mtError, {base::mbOK}, 0, false);
  }
  return false;
}

// ---------------------------------------------------------------- command 2

void CreateModelCommand() {
  platform::IHostApi& host = platform::HostApi();
  try {
    if (!TakeActiveDocument()) {
      host.SetExitCode(1);
      return;
    }
    TStringList* text = nullptr;
    try {
      text = ExportDocumentToCadText();
    } catch (const std::exception& e) {
      HostMessage(std::string("The document cannot be exported: ") + e.what());
      host.SetExitCode(1);
      return;
    }
    if (!text) {
      HostMessage("The document cannot be exported.");
      host.SetExitCode(1);
      return;
    }
    auto model = std::make_unique<TZQCADObject>();
    bool partsRead = false;
    platform::SetScreenCursor(platform::crHourGlass);
    try {
      TStringList lines;
      lines.Assign(*text);
      lines.LineBreak = "\n";
      partsRead = model->ReadZQCadFile(lines.Text(), true, false);
    } catch (...) {
      platform::SetScreenCursor(platform::crDefault);
      throw;
    }
    platform::SetScreenCursor(platform::crDefault);
    NameModelAfterDocument(*model, ActiveHostDocument->GetFileName());
    const bool batch = base::HasBatchSwitch(base::CommandLineParams());
    // A missing environment leads to the same unattended path as the batch switch. partsRead
    // matters only there.
    if (!batch && HostCommandHooks.OpenFromCad) {
      TCloseControl close;
      // Ownership passes to the environment with release(), so the model must not be touched after
      // this call.
      HostCommandHooks.OpenFromCad(model.release(), {}, close);
      return;
    }
    host.SetExitCode(WriteAndRunModel(*model, partsRead, *text));
  } catch (const std::exception& e) {
    HostMessage(std::string("The model cannot be built: ") + e.what());
    host.SetExitCode(1);
  }
}

// ---------------------------------------------------------------- command 3

void ReadModelCommand() {
  if (LastModelFolder.empty()) LastModelFolder = base::LibraryDirectory + PathDelim + "Модели";
  platform::SetScreenCursor(platform::crHourGlass);
  try {
    if (base::SelectFileToOpen(LastModelFolder, LastModelFile, "*.zqd", {}, true, 0)) {
      const std::string path = LastModelFolder + PathDelim + LastModelFile;
      auto model = std::make_unique<TZQCADObject>();
      // A model that does not read opens nothing, so a partial model can
      // never be saved over its file.
      if (ReadModelFileReported(*model, path)) {
        std::string folder, name, ext;
        base::SplitFileName(path, folder, name, ext);
        model->SetPath(folder);
        model->SetName(name);
        model->SetDataPath(path);
        model->NewCreated = false;
        model->Refresh(true);
        // Cleared after the setters and Refresh, so that nothing they flag makes a freshly opened
        // model look edited.
        model->SetModified(false);
        // The environment returns only when the user closes it, so the hourglass has to go before
        // it opens.
        platform::SetScreenCursor(platform::crDefault);
        if (HostCommandHooks.OpenFromCad) {
          TCloseControl close;
          // Read into a variable first: the order in which arguments are evaluated is not fixed,
          // and after release() the pointer is null.
          const std::string pathName = model->Path();
          HostCommandHooks.OpenFromCad(model.release(), pathName, close);
        }
      }
    }
  } catch (const std::exception& e) {
    base::ShowProgramMessage(base::LocalisedStrings(2386) + "\n\n" + e.what(), base::mtError, {base::mbOK}, 0, false);
  }
  platform::ProcessMessages();
  platform::SetScreenCursor(platform::crDefault);
}

// ---------------------------------------------------------------- command 4

void HelpCommand() {
  platform::HostApi().ksOpenHelpFile(Utf8ToAnsi(base::LibraryDirectory + "/Help/ZQ_help.chm").c_str(), 1, 100);
}

// ---------------------------------------------------------------- command 5

bool RegisterPartFile(TPartFileContext& Context, std::string& Path) {
  // Seen holds absolute names, so "bolt.m3d" in an assembly in D:/Asm and "D:/Asm/bolt.m3d" are
  // found to be one file.
  const std::string key = AbsoluteOf(Path, DocumentFolder()).string();
  for (size_t k = 0; k < Context.Seen.size(); ++k) {
    if (!SameFile(Context.Seen[k], key)) continue;
    // This relies on Seen and Copied growing together: after an answer of true the caller must
    // append one entry to Copied before the next call.
    Path = Context.Copied[k];
    return false;
  }
  Context.Seen.push_back(key);
  return true;
}

void CollectPartFiles(TPartFileContext& Context, platform::IHostFeature* Feature) {
  if (!Feature) return;
  const std::optional<std::vector<platform::IHostFeature*>> subs = Feature->GetSubFeatures(1, 1);
  if (!subs) return;
  for (platform::IHostFeature* item : *subs) {
    if (!item) continue;
    // Features that are not components are only walked through, to reach components nested below
    // them.
    if (item->GetKind() != platform::hfComponent) {
      CollectPartFiles(Context, item);
      continue;
    }
    auto* part = dynamic_cast<platform::IHostPart*>(item->GetObject());
    if (!part) continue;
    std::string path = GetPartFileName(part);
    if (RegisterPartFile(Context, path)) {
      const std::string source = AbsoluteOf(path, DocumentFolder()).string();
      if (FileExists(source)) {
        const std::string target = CopyTarget(Context, source);
        std::error_code ec;
        // A source that already is the target is not copied onto itself; ec then stays clear and
        // the part is handled as copied.
        if (!SameFile(source, target))
          fs::copy_file(fs::path(source), fs::path(target), fs::copy_options::overwrite_existing, ec);
        if (!ec) {
          part->SetFileName(target.substr(0, 299));
          Context.Copied.push_back(target);
        } else {
          // A copy that fails leaves the part on its own file.
          Context.Copied.push_back(path);
        }
      } else {
        // A missing file is not copied; the part keeps its name.
        Context.Copied.push_back(path);
      }
    } else {
      part->SetFileName(path.substr(0, 299));
    }
    // The descent comes after Copied has its entry for this part, since the nested calls register
    // files in the same context. Details have no components to visit.
    if (!part->IsDetail()) CollectPartFiles(Context, part->GetFeature());
  }
}

bool SaveAssemblyWithParts(const std::string& Folder, const std::string& FileName) {
  TPartFileContext context;
  context.Folder = ExcludeTrailingPathDelimiter(Folder);
  // The components are pointed at their copies before SaveAs, so the saved assembly refers to
  // them.
  if (ActiveHostDocument)
    if (platform::IHostPart* top = ActiveHostDocument->GetPart(-1)) CollectPartFiles(context, top->GetFeature());
  if (!ActiveHostDocument) return false;
  return ActiveHostDocument->SaveAs((context.Folder + PathDelim + FileName).substr(0, 299));
}

void SaveAssemblyCommand() {
  platform::IHostApi& host = platform::HostApi();
  try {
    // The order matters: the document is asked for its kind only when there is one. A part
    // document, like a cancelled dialog below, ends the command without a message or an exit code.
    if (!TakeActiveDocument() || ActiveHostDocument->IsPartDocument()) return;
    std::string folder = base::LibraryDirectory, file;
    if (!base::SelectFileToSave(folder, file, "*.a3d", 0)) return;
    if (!SaveAssemblyWithParts(folder, file)) {
      HostMessage("The assembly cannot be saved: " + folder + PathDelim + file);
      host.SetExitCode(1);
    }
  } catch (const std::exception& e) {
    HostMessage(std::string("The assembly cannot be saved: ") + e.what());
    host.SetExitCode(1);
  }
}

}  // namespace zq::cad
