#pragma once
// The configuration text of a run (".icf"): everything about a run of one
// model that is not part of the model itself, in the model text.
//
//   icf
//   $ <text 111> <model name>
//   with integr;        run settings: end time, steps, tolerance, method,
//   with solvers;       linear-analysis iterations, element-parallel solver
//   with identcontrol;  one per identifier control of the run
//   with cjointdata;    one per cut joint: compliance frequency and damping
//   with go_assignment; bodies that show another graphic object
//   with forces;        forces switched off or made non-stiff
//   with point_curve;   one line per point-curve contact
//   with contact3d;     options and pair settings of the 3D contact
//   (an empty line where the pneumatic systems stand)
//   with end;
//
// The finish conditions of the run go into the file of the same name with
// the extension "fin" beside it. The window records:
//   with histogramwindow;  (before go_assignment)
//   with graphwindow; / with gradientwindow;  (after it)
//   with animwindow;       (after the graph windows)
//   with ballastwindow;    (after point_curve)
// The animation, ballast, graph, gradient and histogram windows are the
// shell's (IcfWindows). Graph and histogram records whose window cannot be
// made are kept as their lines, nested records included, and written back
// at their places, so that a configuration loses none of them; so is a
// ballast window record while the ballast layer has no window. "ctrlpanel"
// is read and ignored. The sections of parts not built yet ("ast", and
// "pneumatics" and "pneumatic_system" while no IcfPneumatics reads them)
// are kept as their lines too and written back at their places: the
// air-spring tables after the cut joints, the pneumatic records where the
// empty line stands when there are none. With IcfPneumatics the pneumatic
// systems read their records (the first one of a reading empties the
// model's systems) and the manager's record stands in that place.
//
// The flexible bodies' parameter records follow the air-spring tables: one
// "with ancf_p;" record per flexible subsystem (IcfFlexibleBodies), always.
// Reading an "ancf_p" record looks for its "name" statement (the other
// statements before it are ignored): the body whose name, trimmed and in
// lower case, equals the unquoted lower-case value reads the rest of the
// record, and the header where it stops goes back to the reading loop. A
// record whose name matches no body is kept as its lines and written back
// after the bodies' records. A statement the body's record refuses is
// reported (message 347); the rest of that record is skipped and the
// reading goes on with the next section.
//
// The settings live where they are used (the integration driver, the run
// settings, the simulation model, the element-parallel solver, the linear
// analysis, the simulator options); the text reads and writes them in
// place. The model-state sections act on the open simulation model
// (MainObject, InputObject); the point-curve contacts are reached through
// IcfContacts, the 3D contact is the engine of the run
// (Global3DContactForces): "contact3d" is written only when it has two
// primitive sets or more, and reading it makes pair settings only for the
// pairs it names.
//
// Writing replaces the file as a whole (through a temporary file): a write
// that fails leaves the file as it was.

#include <functional>
#include <string>
#include <vector>

#include <initializer_list>

#include "sim/integration/driver/BatchRun.h"

namespace zq {
class TStringList;
}
namespace zq::base {
class TReadUtil;
class TReadWriteElement;
}  // namespace zq::base

namespace zq::simshell {

// Which sections a reading or writing takes: bits of IcfPartSelection.
enum : int { icfAll = 1, icfRunSettings = 2, icfWindowLayout = 4 };
using TIcfPartSelection = int;

// ---- contacts of the simulation model

// Constraint kinds of a point-curve contact.
enum TCurveConstraintType : int { cctNo = 0, cctPoint = 1, cctCurve = 2 };

// The contacts of the open simulation model as the configuration text sees
// them. Null IcfContacts: the model has none.
class IIcfContacts {
 public:
  virtual ~IIcfContacts() = default;
  // The point-curve contacts over all subsystems.
  virtual int PointCurveCount() const = 0;
  // The full name of contact i's input element.
  virtual std::string PointCurveName(int i) const = 0;
  virtual double PointCurvePInitial(int i) const = 0;
  virtual int PointCurveConstraintType(int i) const = 0;
  // The contact element of that full name: its index, or -1 when there is
  // none. A contact element without a simulation element answers -2.
  virtual int FindPointCurve(const std::string& FullName) const = 0;
  // Keeps p within the curve's parameter range.
  virtual void SetPointCurvePInitial(int i, double p) = 0;
  virtual void SetPointCurveConstraintType(int i, int Type) = 0;
};
extern IIcfContacts* IcfContacts;

// ---- the windows of the shell

// The animation, ballast, graph, gradient and histogram windows of the
// simulation shell as the configuration text sees them. Null IcfWindows: no windows (the records
// are read and dropped, none is written).
class IIcfWindows {
 public:
  virtual ~IIcfWindows() = default;
  // Before a reading (not in batch mode): every animation window closes.
  virtual void CloseWindows() = 0;
  // A "with animwindow;" record per trajectory window.
  virtual void WriteAnimationWindows(TStringList& Lines) = 0;
  // "with ballastwindow;" when the ballast window exists.
  virtual void WriteBallastWindow(TStringList& Lines) = 0;
  // Readers of "animwindow" / "sprocketawindow" and "ballastwindow", in the
  // section readers' calling form. The ballast reader answers -1, with
  // nothing read, when no window can be made (the record is then kept as
  // text).
  virtual int ReadAnimationWindow(base::TReadUtil& Reader, std::string& S) = 0;
  virtual int ReadBallastWindow(base::TReadUtil& Reader, std::string& S) = 0;
  // After a reading: the windows read stay hidden until then.
  virtual void EndWindowRestore() = 0;
  // A "with graphwindow;" or "with gradientwindow;" record per graph window.
  virtual void WriteGraphWindows(TStringList&) {}
  // Reader of "graphwindow" (Gradient false) and "gradientwindow": -1,
  // with nothing read, when no window can be made (the record is then
  // kept as text).
  virtual int ReadGraphWindow(base::TReadUtil&, std::string&, bool /*Gradient*/) { return -1; }
  // A "with histogramwindow;" record per histogram window, and its reader
  // (-1, with nothing read, when no window can be made).
  virtual void WriteHistogramWindows(TStringList&) {}
  virtual int ReadHistogramWindow(base::TReadUtil&, std::string&) { return -1; }
};
extern IIcfWindows* IcfWindows;

// ---- the pneumatic systems

// The pneumatic systems of the open simulation model as the configuration
// text sees them. Null IcfPneumatics: their records are kept as text.
class IIcfPneumatics {
 public:
  virtual ~IIcfPneumatics() = default;
  // Before the first pneumatic record of a reading: the systems read before
  // go, so that a text read again does not add its systems twice.
  virtual void BeginReading() = 0;
  // Readers of "with pneumatics;" (the options and their nested systems)
  // and of a top-level "with pneumatic_system;" (one more system), in the
  // section readers' calling form.
  virtual int ReadPneumatics(base::TReadUtil& Reader, std::string& S) = 0;
  virtual int ReadPneumaticSystem(base::TReadUtil& Reader, std::string& S) = 0;
  // The "with pneumatics;" record; nothing while there are no systems.
  virtual void WritePneumatics(TStringList& Lines) = 0;
  // The air-spring tables' section "with ast;" in the calling form of the
  // section readers; -1 when it is not taken here (it is kept as text).
  virtual int ReadAst(base::TReadUtil& Reader, std::string& S) {
    (void)Reader;
    (void)S;
    return -1;
  }
  // The section's lines; nothing while the run has no air springs.
  virtual void WriteAst(TStringList& Lines) { (void)Lines; }
};
extern IIcfPneumatics* IcfPneumatics;

// ---- the flexible bodies

// A flexible subsystem as the configuration text sees it.
struct TIcfFlexibleBody {
  // The full name of the subsystem's model object (compared trimmed and in
  // lower case).
  std::string Name;
  // Appends its record: "with ancf_p;", the name statement and the lines of
  // its parameter record.
  std::function<void(TStringList&)> Save;
  // The parameter record, which reads the rest of a record that names the
  // body (not owned).
  base::TReadWriteElement* Parameters = nullptr;
};
// The flexible subsystems of the open simulation model in the model's
// order; empty (or unset) while there are none. The run's list of flexible
// bodies fills it.
extern std::function<std::vector<TIcfFlexibleBody>()> IcfFlexibleBodies;

// Graph, gradient and histogram records read while their windows cannot be
// made: each record's lines, nested records included, in file order.
struct TKeptWindowRecords {
  std::vector<std::vector<std::string>> Histogram, Graph, Ballast;
};
// Replaced by every reading of a configuration (outside batch mode).
TKeptWindowRecords& KeptWindowRecords();

// The records of parts not built yet, as their lines in file order:
// "ast"; "pneumatics" and "pneumatic_system" together; and the "ancf_p"
// records whose name matched no flexible body. Replaced by every reading
// of a configuration text that exists.
struct TKeptSectionRecords {
  std::vector<std::vector<std::string>> Ast, Ancf, Pneumatics;
};
TKeptSectionRecords& KeptSectionRecords();

// Value forms of the text: the scientific real of width 23 (15 significant
// digits), the short real (general, 6 significant digits), the fixed real
// (width 8, four decimals, right-aligned).
std::string IcfReal23(double Value);
std::string IcfShortReal(double Value);
std::string IcfFixed(double Value);

// The next statement of a section: true with Key and Value for a
// key=value statement; false at a header (its keyword number in Header, 0
// for one the text does not know) or when the reading ended (a statement
// without "=").
bool IcfNextStatement(base::TReadUtil& Reader, std::string& S, int& Header, std::string& Key, std::string& Value);

// A record whose statements and nested records are read and dropped; the
// nested records are the ones whose keywords are listed. Returns the header
// that ends it.
int DropWindowRecord(base::TReadUtil& Reader, std::string& S, std::initializer_list<const char*> Nested);

// ---- the file

// Writes "last.icf" (or, with AskFileName, a file the user chooses, by
// default "<model name>.icf") in the model folder; FileName gets the full
// path (empty when the dialog was cancelled).
void SaveIcfConfiguration(bool AskFileName, std::string& FileName, TIcfPartSelection Parts);

// Writes the configuration text into FileName and the finish conditions
// beside it. A file that cannot be written: message 398 with the path, the
// old file stays; the finish conditions are saved all the same.
void WriteIcfFile(const std::string& FileName, TIcfPartSelection Parts);

// The text WriteIcfFile writes (lines ended by CR LF, UTF-8; the file holds
// it in the model text's encoding).
std::string IcfText(const std::string& FileName, TIcfPartSelection Parts);

// Reads a configuration text into the open simulation model and loads the
// finish conditions beside it (also when the text does not exist). With
// AskFileName the user chooses the file in the model folder (other folders
// only when allowed). A value that does not convert or is no finite number:
// a message naming the file, the line and the key, and reading goes on
// (LastIcfReading counts them); another bad statement: message 347 with
// it; a statement without "=" ends the reading, keeping what was read.
void ReadIcfFile(const std::string& FileName, bool AskFileName, bool AllowOtherFolders, TIcfPartSelection Parts);

// What a reading of a configuration text met.
struct TIcfReadOutcome {
  bool Read = false;         // the text existed and was read
  bool RunSettings = false;  // it had an "integr" section (the run settings)
  int BadValues = 0;         // values that did not convert or were no finite number
  bool Unreadable = false;   // the text could not be read (text 19)
  // Values taken otherwise than written (a default or the magnitude in
  // their place) and a first line that holds a section header, which the
  // reading drops as the text's title line.
  std::vector<sim::TRunConfigurationNote> Notes;
};
// Of the last ReadIcfFile.
const TIcfReadOutcome& LastIcfReading();
// An unattended run's configuration from the last ReadIcfFile, which read
// File: refused when a value of it could not be read.
sim::TRunConfiguration RunConfigurationOf(const std::string& File);

// The identifier controls of an identifier-control file (".fic") appended
// to the simulation model's list.
void ReadIdentControlFile(const std::string& FileName);

// The folder a configuration was last chosen in (by ReadIcfFile's dialog).
extern std::string IcfConfigurationFolder;

// ---- section readers (the reading loop calls them)
// Entered with the section's header read; they read its statements from
// Reader and return the keyword number of the header that ends the
// section, its statement in S.
int ReadIntegrSection(base::TReadUtil& Reader, std::string& S);
int ReadSolversSection(base::TReadUtil& Reader, std::string& S);

// Makes FullCfgWriters.Configuration write the configuration text.
void InstallConfigText();

// Unattended runs take their run settings from a configuration text
// (BatchRunHooks.UseConfiguration): File when given (a missing one is
// reported with text 19), else the model folder's "last.icf", else
// "<model name>.icf" there; only the run-settings sections are read. A
// text with a value that cannot be read refuses the run; one without an
// "integr" section gives no run settings.
void InstallConfigTextInRuns(const std::string& File);

}  // namespace zq::simshell
