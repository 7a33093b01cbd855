#pragma once
// The host's commands: build a model from the active 3D document (2), open
// a saved CAD model (3), help (4), save the active assembly with copies of
// its part files (5). The environment (the input program's main window) and
// the unattended runner live in higher layers; they reach these commands
// through HostCommandHooks.
//
// Command 2 in a batch run ("/b" among the host's parameters) opens no
// window: with --out=FOLDER it writes the model directory FOLDER/<name>
// (input.dat, its side files and the CAD model file input.zqd, replaced as
// one file group) and the CAD text FOLDER/<name>.zcf, and runs the directory
// with the runner's options among the host's parameters (--method=, --tol=,
// --end=, --step=, --double). The host learns the outcome through SetExitCode.

#include <functional>
#include <string>
#include <vector>

#include "platform/hostapi/HostApi.h"
#include "platform/rtl/Rtl.h"
#include "platform/rtl/StringList.h"

namespace zq::model {
class TZQCustomObject;
class TZQMBSObject;
}  // namespace zq::model

namespace zq::cad {

class TZQCADObject;

// ---- module state
// The folder command 3 opens its dialog in (<library folder>/Модели at
// first) and the file chosen last; kept while the library is loaded.
extern std::string LastModelFolder;
extern std::string LastModelFile;

// The close event of the environment's main window: does nothing. One is
// made for every opening of the environment.
class TCloseControl : public TObject {
 public:
  void InFormClose(TObject* Sender);
};

struct THostCommandHooks {
  // Opens the environment on the model (which it then owns) and returns
  // when the user has closed it. PathName is the main window's folder (empty
  // for a model built from the host). Empty: there is no environment (the
  // input program is not loaded).
  std::function<void(model::TZQCustomObject* Model, const std::string& PathName, TCloseControl& Close)> OpenFromCad;
  // Runs a model directory unattended with the runner's options (the
  // arguments of zqrun, without the directory); prints the runner's summary
  // and writes the result file. Returns the runner's exit code. Empty: the
  // model is saved but not run.
  std::function<int(const std::string& ModelDir, const std::vector<std::string>& Options)> RunModelDirectory;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("OpenFromCad", OpenFromCad);
    Visit("RunModelDirectory", RunModelDirectory);
  }
};
extern THostCommandHooks HostCommandHooks;

// ---- commands
void CreateModelCommand();   // 2
void ReadModelCommand();     // 3
void HelpCommand();          // 4
void SaveAssemblyCommand();  // 5

// The grid step of an object size: the size rounded to one significant
// digit (0.347 gives 0.3, 1234 gives 1000).
double GridStepOfObjectSize(double ObjectSize);

// Reads the model file Path into Model; on failure the reader's message is
// shown (text 19 when the reader reported nothing) and the result is false.
bool ReadModelFileReported(model::TZQMBSObject& Model, const std::string& Path);

// ---- command 5
struct TPartFileContext {
  std::string Folder;
  // Entry K of Copied is the file that stands for entry K of Seen (the
  // part file as the assembly named it, as an absolute path).
  std::vector<std::string> Copied;
  std::vector<std::string> Seen;
};
// Saves the active document as Folder/FileName with a copy of every part
// file it uses in Folder; false when the document could not be saved.
bool SaveAssemblyWithParts(const std::string& Folder, const std::string& FileName);
// Copies the part files of the components below Feature and points the
// components at the copies.
void CollectPartFiles(TPartFileContext& Context, platform::IHostFeature* Feature);
// True when Path names a file not seen before (then recorded). Otherwise
// Path is replaced by what stands for that file and the answer is false.
// Two paths are one file only when they name the same file.
bool RegisterPartFile(TPartFileContext& Context, std::string& Path);

}  // namespace zq::cad
