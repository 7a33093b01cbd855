/*
 * Prepares and opens the project for a model's symbolic equations in the development environment
 * of its language. OpenEquationsProject looks up the environment's program, creates the side files
 * that are missing in the model folder and hands the project file to StartProgram, which starts a
 * process that outlives this one. CompilerFound is separate: it tests the compiler set in the
 * input options and sends the user to the options dialog as long as it does not fit. Paths of the
 * environments come from the registry, those of the compilers from the options.
 */
#include "shell/main/EquationsProject.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/RegistryPaths.h"
#include "base/Startup.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "shell/files/InpOptionsForm.h"

namespace zq::shell {

namespace {

// One INI section; the keys are held as a list of pairs so that they are written in the order
// given.
struct TIniSection {
  std::string Name;
  std::vector<std::pair<std::string, std::string>> Keys;
};

// Two sections A (k=v) and B (empty) give "[A]", "k=v", a blank line, "[B]". Names and values go
// in unescaped, so they must not contain line breaks.
std::string IniText(const std::vector<TIniSection>& Sections) {
  std::string s;
  for (size_t i = 0; i < Sections.size(); ++i) {
    if (i > 0) s += "\r\n";
    s += "[" + Sections[i].Name + "]\r\n";
    for (const auto& [k, v] : Sections[i].Keys) s += k + "=" + v + "\r\n";
  }
  return s;
}

// Starts the program in its own session without waiting; the intermediate
// child is reaped at once. The exec's failure comes back through a pipe.
bool SpawnDetached(const std::string& Program, const std::vector<std::string>& Args, const std::string& Folder) {
  int fds[2];
  // Close-on-exec is what makes the result readable: a successful execv closes the writing end
  // without a byte, a failed one leaves the process running to write one.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return false;
  }
  if (child == 0) {
    ::close(fds[0]);
    // The program runs in a grandchild. Its parent exits at once, so the system adopts the program
    // and this process has no child left to wait for later.
    if (::fork() == 0) {
      ::setsid();
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(Program.c_str()));
      for (const std::string& a : Args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      // A folder that cannot be entered counts as a failed start too: execv is then skipped and
      // the byte below is sent.
      if (::chdir(Folder.c_str()) == 0) ::execv(Program.c_str(), argv.data());
      const char failed = 1;
      (void)!::write(fds[1], &failed, 1);
      ::_exit(127);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  ::waitpid(child, nullptr, 0);
  char failed = 0;
  // Blocks until the program has started or failed: 0 is the end of the pipe, 1 the failure byte.
  // The parent's own writing end had to be closed before, or the end would not come.
  const bool ok = ::read(fds[0], &failed, 1) == 0;
  ::close(fds[0]);
  return ok;
}

}  // namespace

std::function<bool(const std::string&, const std::vector<std::string>&, const std::string&)> StartProgram =
    SpawnDetached;

// Overwrites both files without asking; OpenEquationsProject calls it only when neither exists.
void WriteDelphiProjectFiles(const std::string& F, const std::string& Identifier, const std::string& WorkDir,
                             const std::string& LibDir) {
  const std::string dir = F + "/Pascal/";
  const std::string T = EquationsTaskName;
  ForceDirectories(dir);
  WriteFileAtomic(dir + T + ".dof",
                  IniText({{"Directories", {{"OutputDir", F}, {"SearchPath", WorkDir + "/com"}}},
                           {"Parameters", {{"RunParams", "\"" + F + "\""}, {"HostApplication", LibDir + "/bin/zqsimul.exe"}}}}));
  // U and R serve both as values and as section names below, so the same strings must be used in
  // both places. For F "/m" and identifier "Arm", U is "/m/Pascal/clArm.pas".
  const std::string U = dir + "cl" + Identifier + ".pas";
  const std::string R = dir + T + ".dpr";
  const std::vector<std::pair<std::string, std::string>> module = {
      {"ModuleType", "SourceModule"}, {"FormState", "0"}, {"FormOnTop", "0"}};
  WriteFileAtomic(dir + T + ".dsk",
                  IniText({{"Modules", {{"Module0", U}, {"Module1", R}, {"Count", "2"}, {"EditWindowCount", "1"}}},
                           {U, module},
                           {R, module},
                           {"EditWindow0",
                            {{"ViewCount", "2"},
                             {"CurrentView", "1"},
                             {"View0", "0"},
                             {"View1", "1"},
                             {"Create", "1"},
                             {"Visible", "1"},
                             {"State", "2"}}},
                           {"View0", {{"Module", R}}},
                           {"View1", {{"Module", U}}}}));
}

void CopyCProjectFiles(const std::string& F, const std::string& LibDir) {
  const std::string T = EquationsTaskName;
  ForceDirectories(F + "/C");
  for (const std::string& name : {T + ".dsw", T + ".dsp", std::string("DyxSt.hpp"), std::string("DyxDll.hpp"),
                                  std::string("DgetVars.hpp")}) {
    const std::string target = F + "/C/" + name;
    // A file already there is kept with the user's changes; only the missing ones are copied.
    if (FileExists(target)) continue;
    WriteFileBytes(target, ReadFileBytes(LibDir + "/com/" + name));
  }
}

std::string EquationProjectFileName(const std::string& F, int Language) {
  // Every language other than 1 gives the Pascal project, so the caller has to rule out unknown
  // languages first.
  return Language == 1 ? F + "/C/" + EquationsTaskName + ".dsw" : F + "/Pascal/" + EquationsTaskName + ".dpr";
}

std::string DelphiCExePath(int Language, const model::TInputOptions& Options) {
  // A registry entry may outlive the program it names, so a path counts only while its file
  // exists.
  auto existing = [](const std::string& P) { return !P.empty() && FileExists(P) ? P : std::string(); };
  if (Language == 0) {
    // With the option off the result is empty, the same as for an environment that was not found.
    if (!Options.OpenPASinDelphi) return {};
    // The newest development environment whose program exists.
    for (int n = 30; n >= 1; --n) {
      const std::string app = existing(base::RegReadString(
          "HKEY_LOCAL_MACHINE\\SOFTWARE\\Embarcadero\\BDS\\" + std::to_string(n) + ".0\\App", ""));
      if (!app.empty()) return app;
    }
    return {};
  }
  if (Language != 1) return {};
  if (Options.OpenCinCKind == model::ccBorlandCBuilder) {
    // Tries 6.0 first and goes down to 3.0; if 6.0 is registered but its program is gone, 5.0 is
    // tried next.
    for (int n = 6; n >= 3; --n) {
      const std::string app = existing(base::RegReadString(
          "HKEY_LOCAL_MACHINE\\Software\\Borland\\C++Builder\\" + std::to_string(n) + ".0\\App", ""));
      if (!app.empty()) return app;
    }
    return {};
  }
  return existing(base::RegReadString(
      "HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\msdev.exe\\", ""));
}

void OpenEquationsProject(model::TZQMBSObject& Model, const model::TInputOptions& Options) {
  const std::string D = Model.GetFullPath();
  const std::string T = EquationsTaskName;
  const int language = Model.EquationLanguage;
  const std::string E = DelphiCExePath(language, Options);
  std::string folder;
  if (language == 0) {
    // One of the two files is enough to leave the project alone, so settings saved by the
    // environment are not overwritten.
    if (!FileExists(D + "/Pascal/" + T + ".dof") && !FileExists(D + "/Pascal/" + T + ".dsk"))
      WriteDelphiProjectFiles(D, Model.ObjectIdentifier(), base::DataDirectory, base::LibraryDirectory);
    folder = D + "/Pascal";
  } else if (language == 1) {
    if (Options.OpenCinCKind == model::ccMicrosoftC && !FileExists(D + "/C/" + T + ".dsw") &&
        !FileExists(D + "/C/" + T + ".dsp"))
      CopyCProjectFiles(D, base::LibraryDirectory);
    folder = D + "/C";
  } else {
    // A model in another language has no project to open, and this is not reported as an error.
    return;
  }
  // The tests run in this order: an empty program path or an unset StartProgram ends in the
  // message without a start being tried.
  if (E.empty() || !StartProgram || !StartProgram(E, {EquationProjectFileName(D, language)}, folder))
    base::ShowProgramMessage(base::LocalisedStrings(20405), base::mtError, {base::mbOK}, 0, false);
}

bool CompilerFound(const model::TZQMBSObject& Model) {
  for (;;) {
    const int language = Model.EquationLanguage;
    // Read afresh in each pass, because the dialog at the end of the loop may have changed the
    // options.
    const model::TInputOptions options = model::InputOptions ? *model::InputOptions : model::TInputOptions();
    bool found = true;
    if (language == -1 || language == 0) {
      // The file name must match apart from case and the file must exist: "DCC64.EXE" passes,
      // "dcc32.exe" does not. Language -1 is treated like Pascal.
      found = LowerCase(ExtractFileName(options.DCCPath)) == "dcc64.exe" && FileExists(options.DCCPath);
    } else if (language == 1) {
      const std::string n = LowerCase(ExtractFileName(options.VisualCLPath));
      found = (n == "bcc32.exe" || n == "cl.exe") && FileExists(options.VisualCLPath);
    }
    if (found) return true;
    if (base::ShowProgramMessage(Format(base::LocalisedStrings(634), {std::string(language == 1 ? "C++" : "Delphi")}),
                                 base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != platform::mrYes)
      return false;
    ShowInputOptions(nullptr);
  }
}

}  // namespace zq::shell
