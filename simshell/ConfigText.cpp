/*
 * Turns the settings of a simulation run into a configuration text of sections and statements, and
 * reads such a text back into them. Writing goes through IcfText, which gathers the lines section
 * by section and puts back the records an earlier reading kept as text. Reading goes through
 * ReadIcfFile, which prepares the shared pointers Reading and RawLines and lets ReadSections hand
 * each header to a section reader. A section reader takes statements up to the next header and
 * returns that header's number, which drives the loop. What the reading met stays in LastOutcome,
 * from which a batch run builds its configuration.
 */
#include "simshell/ConfigText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <exception>
#include <filesystem>
#include <memory>

#include "base/BadValuePlace.h"
#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadWriteElement.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "base/TextUtils.h"
#include "linan/LASolverState.h"
#include "model/bodies/Body.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "results/FinishConditions.h"
#include "results/VariableInfo.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/core/joints/SimConstraint.h"
#include "sim/core/model/IdentifierControl.h"
#include "sim/core/model/RunPasses.h"
#include "sim/core/model/SimElements.h"
#include "sim/core/model/SimulatorOptions.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"
#include "sim/parallel/PZQObject.h"
#include "simshell/ShellRedraw.h"

namespace zq::simshell {

using base::TReadUtil;

// Null means that the part is absent. Without contacts, point curves are neither written nor read;
// without windows, their records are kept as text or dropped; without pneumatics, those records
// are kept as their lines.
IIcfContacts* IcfContacts = nullptr;
IIcfWindows* IcfWindows = nullptr;
IIcfPneumatics* IcfPneumatics = nullptr;
// An empty function stands for a model without flexible bodies; FlexibleBodies tests it before the
// call.
std::function<std::vector<TIcfFlexibleBody>()> IcfFlexibleBodies;
// Set when the user picks a text in the open dialog. A reading by file name leaves it as it was.
std::string IcfConfigurationFolder;

// Reading and writing share this one object: a window record that ReadSections cannot hand over
// lands here, and IcfText writes it back. ReadIcfFile empties it only when it reads window layouts
// outside batch mode, so a batch run leaves the records alone.
TKeptWindowRecords& KeptWindowRecords() {
  static TKeptWindowRecords records;
  return records;
}

// ReadIcfFile empties these once the reader has opened the file, whatever parts are asked for, so
// that records of one text do not turn up in the text written after the next.
TKeptSectionRecords& KeptSectionRecords() {
  static TKeptSectionRecords records;
  return records;
}

namespace {

// ---------------------------------------------------------------- keywords

int Keyword(const char* Name) { return base::SectionKeywordIndex(Name); }

// Numbers of the section keywords that the readers compare headers with, looked up by name once
// instead of at each comparison. A section that gets a branch in ReadSections needs its number
// here.
struct TKeywords {
  int End = Keyword("end"), Integr = Keyword("integr"), Solvers = Keyword("solvers"),
      CJointData = Keyword("cjointdata"), Forces = Keyword("forces"), PointCurve = Keyword("point_curve"),
      Contact3D = Keyword("contact3d"), ContactPair = Keyword("contactpair"), GoAssignment = Keyword("go_assignment"),
      IdentControl = Keyword("identcontrol"), Bushing = Keyword("bushing"), Environment = Keyword("environment"),
      CtrlPanel = Keyword("ctrlpanel"), HistogramWindow = Keyword("histogramwindow"),
      GraphWindow = Keyword("graphwindow"), GradientWindow = Keyword("gradientwindow"),
      AnimWindow = Keyword("animwindow"), SprocketAWindow = Keyword("sprocketawindow"),
      BallastWindow = Keyword("ballastwindow"), Ast = Keyword("ast"), AncfP = Keyword("ancf_p"),
      Pneumatics = Keyword("pneumatics"), PneumaticSystem = Keyword("pneumatic_system");
};
// The table is built on the first call, so the keyword lookup does not have to work while static
// objects are still being initialised.
const TKeywords& Kw() {
  static const TKeywords k;
  return k;
}

// Looks the names up anew on each call and stops at the first match, so the cost is one keyword
// lookup per name tried. It is meant for headers, not for the far more frequent plain statements.
bool InGroup(int k, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (k == Keyword(n)) return true;
  return false;
}

// These sections are skipped when a reading asks for the window layout alone. A batch run reads
// with icfRunSettings, so this list also decides which settings it takes from a text.
bool RunSettingsSection(int k) {
  return InGroup(k, {"integr", "solvers", "forces", "cjointdata", "contact3d", "go_assignment", "point_curve"});
}

// Some of these names, cntarea for one, have no branch in ReadSections. Being listed still
// matters: their headers end a kept record that stands before them, and the loop skips them as
// sections of their own.
bool WindowLayoutSection(int k) {
  return InGroup(k, {"graphwindow", "animwindow", "ctrlpanel", "rwanimwindow", "cntarea", "ballastwindow",
                     "histogramwindow", "sprocketawindow", "ogreanimwindow", "animsettings", "dspositionwindow",
                     "ogrecontactanimwindow", "dscontactforcewindow", "dscontactanglewindow", "gradientwindow"});
}

// The sections the reading loop knows; every other header met inside a
// window record belongs to that record.
bool TopLevelSection(int k) {
  // A section added to the reading loop must be added here or to one of the two groups, else a
  // kept record standing before it swallows it. The header contactpair is not listed, because
  // ReadContact3D takes those records itself.
  return RunSettingsSection(k) || WindowLayoutSection(k) ||
         InGroup(k, {"end", "identcontrol", "bushing", "environment", "ast", "pneumatics", "pneumatic_system",
                     "ancf_p"});
}

// ---------------------------------------------------------------- values

std::string TrimLower(const std::string& s) { return LowerCase(Trim(s)); }

// The scientific form: a blank or '-', d.ddd...dE+dddd with Decimals digits
// after the point.
std::string Scientific(double v, int Decimals) {
  // One digit stands before the point, hence Decimals + 1 significant digits. The blank takes the
  // place of a minus sign so that columns line up. With 14 decimals the width is 1 sign + 1 digit
  // + 1 point + 14 digits + 6 for the exponent = 23.
  std::string s = FloatToStrF(v, ffExponent, Decimals + 1, 4);
  return s.empty() || s[0] == '-' ? s : " " + s;
}
// Width 23: fifteen significant digits.
std::string Sci23(double v) { return Scientific(v, 14); }
std::string Real(double v) { return FloatToStr(v); }
std::string ShortReal(double v) { return FloatToStrF(v, ffGeneral, 6, 2); }
std::string Fixed8(double v) {
  // Short texts are padded on the left and long ones are never cut: six characters get two blanks
  // in front, nine stay nine.
  std::string s = FloatToStrFixed(v, 4);
  return s.size() < 8 ? std::string(8 - s.size(), ' ') + s : s;
}
std::string Bool(bool v) { return v ? "true" : "false"; }

// A real of a statement; a value that is no finite number counts as a bad
// one (error 1, value 0).
double ReadReal(const std::string& Text, int32_t& Err) {
  // A text such as an infinity may convert without an error, so the result is tested besides Err.
  // Callers start Err at 0 for each statement and look at it afterwards.
  const double v = base::ReadRealValue(Text, Err);
  if (std::isfinite(v)) return v;
  Err = base::rcBadValue;
  return 0;
}
// The sign is dropped without an error. Where the user should hear of it, ReadIntegrSection reads
// the text a second time and passes the signed value to NoteMagnitude.
double AbsReal(const std::string& Text, int32_t& Err) { return std::fabs(ReadReal(Text, Err)); }
int AbsInt(const std::string& Text, int32_t& Err) {
  const int32_t v = base::ReadIntegerValue(Text, Err);
  // The magnitude of INT_MIN, 2147483648, does not fit an int and std::abs is undefined for it, so
  // the largest int, 2147483647, stands in.
  return v == INT_MIN ? INT_MAX : std::abs(v);
}

// The configuration text being read (ReadIcfFile): its name, the lines
// dropped before the reader's first, and what the reading met.
struct TIcfReading {
  std::string File;
  int LinesDropped = 0;
  TIcfReadOutcome Outcome;
};
// Points to a local object of ReadIcfFile while that runs and is null otherwise. Section readers
// also run without it, as under ReadIdentControlFile, so each use has to test it first.
TIcfReading* Reading = nullptr;
// Replaced whole at the end of ReadIcfFile, also when there was no file to read; it then says that
// nothing was read.
TIcfReadOutcome LastOutcome;

// A statement in error: text 347 with the statement; the reading goes on.
// A value that does not convert or is no finite number is named besides by
// the file, the line and the key, and counts as an unreadable value of the
// reading.
void ReportReadError(TReadUtil& R, const std::string& Key = {}, const std::string& Value = {}) {
  // With FlagEnd set the reading is over and nothing is shown from here. Otherwise the code is
  // cleared before the message, so that the error does not stick to the statements that follow.
  if (R.Err_Code == 0 || R.FlagEnd) return;
  // The place can be named only with a key and a running ReadIcfFile. An error of another kind,
  // such as an unknown key of a contact section, shows the statement alone and does not raise the
  // count of bad values.
  const bool badValue = R.Err_Code == base::rcBadValue && !Key.empty() && Reading;
  R.Err_Code = 0;
  std::string message = base::LocalisedStrings(347) + R.line0;
  if (badValue) {
    ++Reading->Outcome.BadValues;
    std::string text = base::LocalisedStrings(90542);
    // The built-in wording is used when the string lookup gives nothing. Both wordings have to
    // take the same four arguments in the same order: file, line, key, value.
    if (text.empty()) text = "%s, line %s, key %s: the value %s is not a finite number.";
    message += "\n" + Format(text, {Reading->File, IntToStr(R.index + 1 + Reading->LinesDropped), Key, Value});
  }
  base::ShowProgramMessage(message, base::mtError, {base::mbOK}, 0, false);
}

// Looks at the very start of the text and for lower case only, so leading blanks must be gone.
// ReadIcfFile trims the title line before it asks.
bool IsHeader(const std::string& S) { return S.rfind("with ", 0) == 0; }

// A value of the reading's text taken otherwise than written: named with
// its place for the run's summary.
void NoteTakenOtherwise(TReadUtil& R, const char* Option, const std::string& Key, const std::string& Value,
                        const std::string& What) {
  // Outside ReadIcfFile there is no outcome that could hold the note, so it is dropped.
  if (!Reading) return;
  Reading->Outcome.Notes.push_back(
      {Option, Reading->File + ", line " + IntToStr(R.index + 1 + Reading->LinesDropped) + ", key " + Key + ": " +
                   Value + " " + What});
}

// A setting read as its magnitude (a negative value) or replaced by its
// default (0, in EndOfIntegr): named.
void NoteMagnitude(TReadUtil& R, const char* Option, const std::string& Key, const std::string& Value,
                   double Raw, const std::string& What, const std::string& Default) {
  // Only writes the note; the caller has stored the magnitude already. A text of -5 for the end
  // time gives a note that 5 is used. A 0 is noted when a default is named, while the replacement
  // itself happens later in EndOfIntegr.
  if (Raw < 0)
    NoteTakenOtherwise(R, Option, Key, Value, "is negative: the " + What + " is its magnitude, " + FloatToStr(-Raw));
  else if (Raw == 0 && !Default.empty())
    NoteTakenOtherwise(R, Option, Key, Value, "is no " + What + ": the default " + Default + " is used");
}

// The next statement of a section: true with Key and Value for a key=value
// statement. False at a header (its keyword number in Header, 0 for one
// this text does not know) or when the reading ended (a statement without
// "=").
bool NextStatement(TReadUtil& R, std::string& S, int& Header, std::string& Key, std::string& Value) {
  // The header test comes first, because a header has no "=" and would otherwise be split as a
  // damaged statement. An unknown "with" comes back with number 0, so IsHeader is asked as well
  // and the error is cleared. Callers then see the end of their section with Header 0, and
  // ReadSections skips on to the next section.
  Header = base::ReadSectionHeader(R, S);
  if (Header != 0) return false;
  if (IsHeader(S)) {
    R.Err_Code = 0;
    return false;
  }
  base::SplitParameter(S, Key, Value, R);
  return !R.FlagEnd;
}

// ---------------------------------------------------------------- model access

sim::TTreeInfo* FirstTree() { return sim::TreeList && sim::TreeList->Count() > 0 ? sim::TreeList->Get(0) : nullptr; }

// The test holds for switching off too: on a model that cannot have compliant joints the setting
// keeps its value.
void SetGlobalCompliant(bool Value) {
  // Compliant joints cannot be switched on for the whole model yet.
  if (sim::MainObject && sim::MainObject->CanCompliant()) sim::MainObject->GlobalCompliant = Value;
}

// An exception from the model's check counts as "no", so that neither writing the solver settings
// nor reading the integration method breaks off because of it.
bool CanParallel() {
  if (!sim::MainObject) return false;
  try {
    return sim::MainObject->CanParallel(false);
  } catch (const std::exception&) {
    return false;
  }
}

// The cut joints of every subsystem in order.
std::vector<sim::TSimCutJoint*> CutJoints() {
  // Subsystem numbers run from 1, the list inside each from 0. Numbers without a subsystem and
  // objects of another type are passed over, so the result holds no null pointers and its users
  // need not test for them.
  std::vector<sim::TSimCutJoint*> list;
  for (int s = 1; s <= sim::SimSubsystemCount(); ++s)
    if (sim::TSimSubsystem* ss = sim::GetSimSubsystem(s))
      for (int k = 0; k < ss->CutJointList.Count(); ++k)
        if (auto* cj = dynamic_cast<sim::TSimCutJoint*>(ss->CutJointList.Get(k))) list.push_back(cj);
  return list;
}

// WriteCutJoints and ReadCJointData both take the name from here, which is what makes a written
// record find its joint again. A joint without a parent has an empty name.
std::string CutJointName(const sim::TSimCutJoint& j) { return j.Parent ? j.Parent->GetFullName() : std::string(); }

// An entry may carry a null force, which both WriteForces and ReadForces test before they use it.
// Without a simulation model the list is empty.
std::vector<std::pair<std::string, sim::TSimForce*>> ForceList() {
  std::vector<std::pair<std::string, sim::TSimForce*>> list;
  if (sim::MainObject) sim::MainObject->GetForceList(list, false);
  return list;
}

model::TZQMBSObject* InputModel() { return sim::InputObject; }

std::string ModelDirectory() {
  // The folder set for the simulation goes before the general model directory.
  if (!sim::ModelFolder.empty()) return sim::ModelFolder;
  return base::GetModelDirectory();
}

std::string ModelTitle() {
  if (!sim::ModelName.empty()) return sim::ModelName;
  // Without a model name the last part of the folder path serves as the title, so a model in
  // models/crane is called crane.
  return std::filesystem::path(ModelDirectory()).filename().string();
}

// ---------------------------------------------------------------- writing

void Add(TStringList& L, const std::string& s) { L.Add(s); }

// Switches such as inverse, usethreads and compliant_joints are written only when they are on.
// ReadIntegrSection turns them off before it reads, so a missing key means off; a switch added in
// this way needs the same reset there.
void WriteIntegr(TStringList& L, const std::string& FileName) {
  Add(L, "with integr;");
  Add(L, "  tout    = " + Sci23(sim::Tout) + ";");
  // Only a text whose path contains last.icf names the last parameter file. The test looks at the
  // whole path, not just at the file name.
  if (FileName.find("last.icf") != std::string::npos) Add(L, "  lastparfile    = \"" + sim::LastParFile + "\";");
  Add(L, "  step    = " + Sci23(sim::OutputStep) + ";");
  Add(L, "  h       = " + Sci23(sim::ConstantStep) + ";");
  Add(L, "  error   = " + Sci23(sim::ErrorTolerance) + ";");
  std::string line = "  error_cgm   = " + Sci23(sim::ErrorCGM) + ";";
  // Pairs the integration method's code with its word. A code that is not in the table writes no
  // method key, and a reading of that text then stays with its preset 0, bdf.
  static const std::pair<int, const char*> methods[] = {{0, "bdf"}, {1, "abm"},     {2, "runge_kutta"}, {5, "park"},
                                                        {7, "newmark"}, {8, "gearnl"}, {9, "parallel_park"}};
  for (const auto& [code, word] : methods)
    if (code == sim::IntegrationMethod) line += "  method  = " + std::string(word) + ";";
  Add(L, line);
  if (sim::InverseProblem) Add(L, "  inverse = true;");
  Add(L, "  crelaxation_linear=" + ShortReal(linan::WorkRelaxationFactor) + ";");
  Add(L, "  dx_linear=" + ShortReal(linan::WorkCoordinateStep) + ";");
  Add(L, "  eps_linear=" + ShortReal(linan::WorkAccuracy) + ";");
  Add(L, "  nitermax_linear=" + ShortReal(linan::WorkNIter) + ";");
  Add(L, "  la_must_zero_v=" + Bool(linan::ZeroVelocities) + ";");
  Add(L, "  la_auto_equilibrium=" + Bool(linan::AutoEquilibrium) + ";");
  Add(L, "  qr_alg4=" + Bool(linan::UseAlg4Equation) + ";");
  Add(L, "  la_break_singular_jm=" + Bool(linan::BreakBySingularJacobian) + ";");
  static const char* const solutions[] = {"bdj", "cgm", "cholesky"};
  // The range test protects the array of three words. Outside the range the key is left out, and a
  // later reading keeps whichever solution method is in force, since ReadIntegrSection does not
  // reset it.
  if (sim::ParallelSolutionMethod >= 0 && sim::ParallelSolutionMethod <= 2)
    Add(L, "  psolutionmethod=" + std::string(solutions[sim::ParallelSolutionMethod]) + ";");
  if (sim::PUseThreads) Add(L, "  usethreads=true;");
  if (sim::UseWaitHandler) Add(L, "  usewaithandler=true;");
  if (sim::ParallelForces) Add(L, "  parallelforces=true;");
  Add(L, "  nthreads=" + IntToStr(sim::NThreads) + ";");
  if (sim::MainObject && sim::MainObject->RealTimeDelay) Add(L, "  real_time_delay=true;");
  // These two settings belong to the first tree of the list. Without a tree the keys are still
  // written, as false and 100.
  sim::TTreeInfo* tree = FirstTree();
  Add(L, "  keep_decomposition=" + Bool(tree && tree->CanKeepDecomposition()) + ";");
  Add(L, "  keep_decomposition_count=" + IntToStr(tree ? tree->KeepDecompositionCount : 100) + ";");
  if (sim::MainObject && sim::MainObject->GlobalCompliant) Add(L, "  compliant_joints = true;");
  // The block form is written only together with the Jacobian. With the Jacobian off the key is
  // missing, which reads back as off.
  if (sim::UseJacobians) {
    Add(L, "  jacobian = true;");
    if (sim::SimBodyLoads.BlockDiagonalJacobian) Add(L, "  block_jacobian = true;");
  } else {
    Add(L, "  jacobian = false;");
  }
  Add(L, "  asmmatrix = " + Bool(sim::AsmMatrix) + ";");
  Add(L, "  info_disabled_frc = " + Bool(sim::InformDisabledForces) + ";");
  Add(L, "  v_kmph=" + Bool(sim::SimulatorOptions && sim::SimulatorOptions->V_km_per_hour) + ";");
}

void WriteSolvers(TStringList& L) {
  const sim::TSolverSettings& s = sim::SolverSettings;
  Add(L, "with solvers;");
  Add(L, "  bdfminstep=" + Real(s.bdfminstep) + ";");
  Add(L, "  bdfmaxorder=" + IntToStr(s.bdfmaxorder) + ";");
  Add(L, "  abmminstep=" + Real(s.abmminstep) + ";");
  Add(L, "  abmmaxorder=" + IntToStr(s.abmmaxorder) + ";");
  // The same setting as h in the integr section. Both keys set it on reading, so when a text holds
  // both sections the one that stands later decides.
  Add(L, "  const_step=" + Real(sim::ConstantStep) + ";");
  Add(L, "  n_step_min_const=" + IntToStr(s.n_step_min_const) + ";");
  if (!s.parkvarstep) Add(L, "  parkvarstep=false;");
  static const char* const predict[] = {"high", "medium", "low"};
  // The place of a word in the array is the number that ReadSolversSection gives back for it, so
  // the two have to change together.
  if (s.parkpredict <= 2) Add(L, "  parkpredict=" + std::string(predict[s.parkpredict]) + ";");
  Add(L, "  error_limit=" + FloatToStrFixed(s.error_limit, 1) + ";");
  Add(L, "  parkminstep=" + Real(s.parkminstep) + ";");
  Add(L, "  parkmaxstep=" + Real(s.parkmaxstep) + ";");
  Add(L, "  parkminstepconst=" + Real(s.parkminstepconst) + ";");
  Add(L, "  parkmaxiter=" + IntToStr(s.parkmaxiter) + ";");
  Add(L, "  parkminiter=" + IntToStr(s.parkminiter) + ";");
  Add(L, "  parkstartdiscr=" + IntToStr(s.parkstartdiscr) + ";");
  Add(L, "  itermult=" + Real(s.itermult) + ";");
  Add(L, std::string("  pp_stiffness_type=") +
             (sim::PPStiffnessType == 0 ? "max" : sim::PPStiffnessType == 1 ? "min" : "user") + ";");
  // Each flag is written with a blank before it: sections on, off, on give "ppopt_sections= 1 0
  // 1". The reader splits the list at blanks and takes a number above 0 as on.
  if (CanParallel()) {
    std::string line = "  ppopt_sections=";
    for (bool b : sim::MainObject->PPOpimizationSections) line += b ? " 1" : " 0";
    Add(L, line + ";");
  }
  Add(L, "  ppfrequency=" + Real(sim::PPFrequency) + ";");
  Add(L, "  ppdampingratio=" + Real(sim::PPDampingRatio) + ";");
  // Values of single joints matter only for type 2, written as "user". The name has to come before
  // the numbers, because ReadSolversSection gives the four numbers to the joint named last and
  // assigns them by position. A joint without jdata has no name to be found by and is left out.
  if (sim::PPStiffnessType == 2 && sim::MainObject)
    for (sim::TSimJoint* j : sim::MainObject->PPJointList) {
      if (!j || !j->jdata) continue;
      Add(L, "  ppjoint=\"" + j->jdata->GetFullName() + "\";");
      Add(L, "  ppjoint_param={" + Real(j->ppStiffness) + "," + Real(j->ppDamping) + "," + Real(j->ppAStiffness) +
                 "," + Real(j->ppADamping) + "};");
    }
}

void WriteIdentControls(TStringList& L) {
  if (!sim::MainObject) return;
  for (sim::TIdentifierControl* c : sim::MainObject->IdentControlList) {
    TStringList lines;
    c->Save(lines);
    for (int i = 0; i < lines.Count(); ++i) Add(L, lines[i]);
  }
}

void WriteCutJoints(TStringList& L) {
  // One section per joint with the name first: ReadCJointData holds on to the joint it names and
  // applies the two values to it.
  for (sim::TSimCutJoint* j : CutJoints()) {
    Add(L, "with cjointdata;");
    Add(L, "  name=\"" + CutJointName(*j) + "\";");
    Add(L, "  frequency=" + Real(j->cFrequency()) + ";");
    Add(L, "  beta=" + Real(j->cBeta()) + ";");
  }
}

void WriteGoAssignment(TStringList& L) {
  // The header is written even when no body follows, because the section alone makes
  // ReadGoAssignment restore the stored assignment.
  Add(L, "with go_assignment;");
  model::TZQMBSObject* m = InputModel();
  if (!m) return;
  for (TObject* o : m->FullBodyList()) {
    auto* b = dynamic_cast<model::TBody*>(o);
    // Only bodies whose index differs from the stored one need a line; the others come back
    // through that restore.
    if (!b || b->GOIndex() == b->StoredGOIndex) continue;
    Add(L, "  body=\"" + m->GetElementFullName(b, false) + "\"; index=" + IntToStr(b->GOIndex()) + ";");
  }
}

void WriteForces(TStringList& L) {
  bool header = false;
  for (const auto& [name, f] : ForceList()) {
    // A force that is enabled and stiff needs no line, and the header waits for the first force
    // that does, so a model without such forces gets no section at all. A force that is both
    // disabled and not stiff gets two lines.
    if (!f || (f->Enabled() && f->Stiff())) continue;
    if (!header) Add(L, "with forces;");
    header = true;
    if (!f->Enabled()) Add(L, "  unenable=" + name + ";");
    if (!f->Stiff()) Add(L, "  unstiff=" + name + ";");
  }
}

void WritePointCurves(TStringList& L) {
  if (!IcfContacts) return;
  static const char* const kinds[] = {"no", "point", "curve"};
  for (int i = 0; i < IcfContacts->PointCurveCount(); ++i) {
    const int t = IcfContacts->PointCurveConstraintType(i);
    // The whole section stands on one line, since statements end at the semicolon and not at the
    // line's end. A constraint type outside 0 to 2 is written as "no".
    Add(L, "with point_curve; name=\"" + IcfContacts->PointCurveName(i) + "\"; p=" +
               Real(IcfContacts->PointCurvePInitial(i)) + "; constraint=" + kinds[t >= 0 && t <= 2 ? t : 0] + ";");
  }
}

// The pair settings that differ from the defaults (switched off or with
// their own parameters), by their two set indices, the lower first, in the
// order of the pairs (0, 1), (0, 2), ..., (1, 2), ...
std::vector<std::pair<std::pair<int, int>, const sim::polyhedral::T3DContactSettings*>> ChangedContactPairs(
    const sim::polyhedral::TCustom3DContactForces& c) {
  std::vector<std::pair<std::pair<int, int>, const sim::polyhedral::T3DContactSettings*>> pairs;
  // Goes through the settings objects that exist already instead of asking for each pair, because
  // asking for a pair makes its object.
  for (int k = 0; k < c.MadeSettingCount(); ++k) {
    const sim::polyhedral::T3DContactSettings* s = c.MadeSetting(k);
    if (s->fLocalActive && s->fUseDefaultValues) continue;
    int i = c.IndexOf(s->Primitives1), j = c.IndexOf(s->Primitives2);
    // Settings whose sets are not found in the contact's list have no index that could be written,
    // so they are left out.
    if (i < 0 || j < 0) continue;
    // A pair made as (3, 1) becomes (1, 3). Pairs compare by their first index and then by their
    // second, so after the sort it stands behind (0, 5) and before (2, 3).
    if (i > j) std::swap(i, j);
    pairs.push_back({{i, j}, s});
  }
  std::sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return pairs;
}

void WriteContact3D(TStringList& L) {
  const sim::polyhedral::T3DClippingForces* c = sim::polyhedral::Global3DContactForces;
  // Without contact sets there is no section, and a reading of that text leaves the contact
  // parameters as they are.
  if (!c || c->Empty()) return;
  Add(L, "with contact3d;");
  if (!c->Active) Add(L, "  active=false;");
  Add(L, "  beta=" + Sci23(c->Parameters.Beta) + "; " + "  f=" + Sci23(c->Parameters.F) + "; ");
  Add(L, "  f0=" + Sci23(c->Parameters.F0) + "; " + "  k=" + Sci23(c->Parameters.k_Hz) + "; ");
  Add(L, "  dl=" + Sci23(c->DeltaLength()) + "; ");
  Add(L, c->IncidenceMatrixMode == sim::polyhedral::imAllToAll ? "  mode=alltoall;" : "  mode=manual;");
  if (c->UseNearContactOptimization) {
    Add(L, "  useoptimization=true;");
    Add(L, "  optlinearconstant=" + Sci23(c->NearContactOptLinearConstant) + "; " + "  optangularconstant=" +
               Sci23(c->NearContactOptAngularConstant) + "; ");
  } else {
    Add(L, "  useoptimization=false;");
  }
  Add(L, c->UseGPU ? "  usegpu=true;" : "  usegpu=false;");
  if (c->UseFirstFimeDisabling) {
    Add(L, "  usedisabling=true;");
    Add(L, "  tparameter=" + Sci23(c->TParameter) + "; ");
  } else {
    Add(L, "  usedisabling=false;");
  }
  // Settings of single pairs go into the text only in manual mode; with all sets against all, the
  // section ends here.
  if (c->IncidenceMatrixMode != sim::polyhedral::imManualSettings) return;
  // The pair records have to come last. ReadContact3D turns to them once its own statements have
  // ended, and a contact3d key placed after one would be taken for a key of that pair.
  for (const auto& [indices, s] : ChangedContactPairs(*c)) {
    Add(L, "  with contactpair;");
    // Both indices come before the other keys, because ReadContactPair can store a value only
    // after cp2index has found the settings object.
    Add(L, "    cp1index=" + IntToStr(indices.first) + "; " + "    cp2index=" + IntToStr(indices.second) + "; ");
    if (!s->fLocalActive) Add(L, "    incontact=false;");
    if (!s->fUseDefaultValues) {
      const sim::polyhedral::T3DContactParameters& p = s->fLocalParameters;
      Add(L, "    beta=" + Sci23(p.Beta) + "; " + "    f=" + Sci23(p.F) + "; ");
      Add(L, "    f0=" + Sci23(p.F0) + "; " + "    k=" + Sci23(p.k_Hz) + "; ");
    }
  }
}

void WriteKeptRecords(TStringList& L, const std::vector<std::vector<std::string>>& Records) {
  for (const std::vector<std::string>& record : Records)
    for (const std::string& line : record) Add(L, line);
}

// ---------------------------------------------------------------- run-settings readers

void EndOfIntegr() {
  // Runs after the last statement of the section, since tout and step may come in either order.
  // The end time is settled first because the output step is measured against it: tout 5 and step
  // 8 give a step of 5 / 100 = 0.05.
  if (sim::Tout == 0) sim::Tout = 10;
  results::TFinishConditions& f = results::CurrentFinishConditions();
  // The first finish condition carries the end time as well, so it has to follow when a 0 was
  // replaced by 10.
  if (f.Count() > 0) f.GetItem(0).NumericalConstant = sim::Tout;
  if (sim::OutputStep == 0) sim::OutputStep = 0.02;
  if (sim::OutputStep > sim::Tout) sim::OutputStep = sim::Tout / 100;
  if (sim::ErrorTolerance == 0) sim::ErrorTolerance = 0.001;
}

// The current stiffness joint of the "solvers" sections of one reading.
sim::TSimJoint* CurrentStiffnessJoint = nullptr;

sim::TSimJoint* FindPPJoint(const std::string& Name) {
  // Two steps: the name finds the joint in the input model, and the list then gives the simulation
  // joint whose jdata points to it. When either step fails the result is null, and the parameters
  // that follow in the text are passed over.
  model::TZQMBSObject* m = InputModel();
  if (!m || !sim::MainObject) return nullptr;
  TObject* joint = m->GetElementByFullName(numerics::etJoint, Name);
  if (!joint) return nullptr;
  for (sim::TSimJoint* j : sim::MainObject->PPJointList)
    if (j && j->jdata == joint) return j;
  return nullptr;
}

// ---------------------------------------------------------------- model-state readers

int ReadCJointData(TReadUtil& R, std::string& S) {
  const std::vector<sim::TSimCutJoint*> joints = CutJoints();
  // Starts empty in each section, so in a section whose name fits no joint the values are read,
  // and reported if they are bad, but change nothing.
  sim::TSimCutJoint* current = nullptr;
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    int32_t err = 0;
    if (key == "name") {
      // Both names are compared in lower case and without quotes, and the first joint that fits is
      // taken.
      const std::string name = LowerCase(base::UnquoteValue(value));
      for (sim::TSimCutJoint* j : joints)
        if (TrimLower(CutJointName(*j)) == name) {
          current = j;
          break;
        }
    } else if (key == "frequency") {
      const double v = ReadReal(value, err);
      if (current) current->SetcFrequency(v);
    } else if (key == "beta") {
      const double v = ReadReal(value, err);
      if (current) current->SetcBeta(v);
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, value);
  }
  return header;
}

int ReadForces(TReadUtil& R, std::string& S) {
  // The list is fetched once for the whole section.
  const auto list = ForceList();
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    // Other keys are passed over without a message. The two known ones take a force name as their
    // value and can only switch off; nothing in this section switches a force on.
    if (key != "unenable" && key != "unstiff") continue;
    const std::string name = TrimLower(value);
    for (const auto& [n, f] : list)
      if (f && TrimLower(n) == name) {
        if (key == "unenable")
          f->SetEnabled(false);
        else
          f->SetStiff(false);
        break;
      }
  }
  return header;
}

int ReadPointCurve(TReadUtil& R, std::string& S) {
  // -1 means that no curve is chosen, and values read in that state are dropped. The function uses
  // IcfContacts without a test, so it may be called only when that is set, as ReadSections makes
  // sure.
  int current = -1;
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    int32_t err = 0;
    if (key == "name") {
      current = IcfContacts->FindPointCurve(base::UnquoteValue(value));
    } else if (key == "p") {
      const double p = ReadReal(value, err);
      if (current >= 0) IcfContacts->SetPointCurvePInitial(current, p);
    } else if (key == "constraint" && current >= 0) {
      // A word other than these three leaves the constraint as it was and is not reported.
      if (value == "no") IcfContacts->SetPointCurveConstraintType(current, cctNo);
      if (value == "point") IcfContacts->SetPointCurveConstraintType(current, cctPoint);
      if (value == "curve") IcfContacts->SetPointCurveConstraintType(current, cctCurve);
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, value);
  }
  return header;
}

// A real of a statement into Target; a bad one is reported (through
// Err) and leaves Target as it was.
void ReadRealInto(const std::string& Text, double& Target, int32_t& Err) {
  const double v = ReadReal(Text, Err);
  if (!Err) Target = v;
}

// One "contactpair" record. A record whose indices name no pair of sets is
// passed over (message 347 with its statement) and the reading goes on.
// Looking a pair up makes its settings object.
int ReadContactPair(TReadUtil& R, std::string& S, sim::polyhedral::T3DClippingForces& c) {
  // The record works in steps: cp1index is remembered, cp2index completes the pair and fetches the
  // settings, and the keys after it write into them. Keys that come before cp2index find no
  // settings object and are passed over.
  sim::polyhedral::T3DContactSettings* current = nullptr;
  int cp1 = 0;
  bool skipping = false;
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    // The statements of a refused record are still read, so that the next header is reached, but
    // they cause no further messages.
    if (skipping) continue;
    int32_t err = 0;
    if (key == "cp1index") {
      cp1 = base::ReadIntegerValue(value, err);
      // A bad first index names no pair: the record is passed over.
      if (err) skipping = true;
    } else if (key == "cp2index") {
      const int cp2 = base::ReadIntegerValue(value, err);
      current = !err ? c.GetSettingsByPrimitiveIndices(cp1, cp2) : nullptr;
      if (!current) {
        // Indices that read but name no pair of sets.
        skipping = true;
        if (!err) err = base::rcBadStatement;
      }
    } else if (current) {
      sim::polyhedral::T3DContactParameters& p = current->fLocalParameters;
      if (key == "incontact") {
        // Any word but "false" counts as being in contact.
        current->fLocalActive = value != "false";
      } else if (key == "beta") {
        ReadRealInto(value, p.Beta, err);
        // Of the four parameters only beta takes the pair off the default values. WriteContact3D
        // writes beta together with the other three, so a written record switches over.
        current->fUseDefaultValues = false;
      } else if (key == "f") {
        ReadRealInto(value, p.F, err);
      } else if (key == "f0") {
        ReadRealInto(value, p.F0, err);
      } else if (key == "k") {
        ReadRealInto(value, p.k_Hz, err);
      } else {
        // A key that no pair has is reported with its statement, and the record goes on.
        err = base::rcBadStatement;
      }
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, value);
  }
  return header;
}

int ReadContact3D(TReadUtil& R, std::string& S) {
  // Dereferenced without a test: ReadSections comes here only when the contact object exists.
  sim::polyhedral::T3DClippingForces& c = *sim::polyhedral::Global3DContactForces;
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    int32_t err = 0;
    if (key == "active") {
      // An odd word has different effects by key: active is off only for "false", while
      // useoptimization, usegpu and usedisabling are on only for "true".
      c.Active = value != "false";
    } else if (key == "beta") {
      ReadRealInto(value, c.Parameters.Beta, err);
    } else if (key == "f") {
      ReadRealInto(value, c.Parameters.F, err);
    } else if (key == "f0") {
      ReadRealInto(value, c.Parameters.F0, err);
    } else if (key == "k") {
      ReadRealInto(value, c.Parameters.k_Hz, err);
    } else if (key == "dl") {
      // A length of 0 or less is refused by the engine (with its warning).
      const double v = ReadReal(value, err);
      if (!err) c.SetDeltaLength(v);
    } else if (key == "mode") {
      // Any word but "alltoall" selects the manual mode.
      c.IncidenceMatrixMode = value == "alltoall" ? sim::polyhedral::imAllToAll : sim::polyhedral::imManualSettings;
    } else if (key == "useoptimization") {
      c.UseNearContactOptimization = value == "true";
    } else if (key == "usegpu") {
      c.UseGPU = value == "true";
    } else if (key == "usedisabling") {
      c.UseFirstFimeDisabling = value == "true";
    } else if (key == "optlinearconstant") {
      ReadRealInto(value, c.NearContactOptLinearConstant, err);
    } else if (key == "optangularconstant") {
      ReadRealInto(value, c.NearContactOptAngularConstant, err);
    } else if (key == "tparameter") {
      ReadRealInto(value, c.TParameter, err);
    } else {
      err = base::rcBadStatement;
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, value);
  }
  while (header == Kw().ContactPair && !R.FlagEnd) header = ReadContactPair(R, S, c);
  // What is returned is the first header that is not a pair record, so the reading loop does not
  // meet contactpair after a contact section.
  return header;
}

int ReadGoAssignment(TReadUtil& R, std::string& S) {
  model::TZQMBSObject* m = InputModel();
  // The stored assignment comes back before the listed bodies are changed, so bodies that the text
  // does not name end up with their stored index.
  if (m) m->RestoreGOAssignment();
  model::TBody* current = nullptr;
  int header = 0;
  std::string key, value;
  while (NextStatement(R, S, header, key, value)) {
    int32_t err = 0;
    if (key == "body") {
      current = m ? m->GetBodyByName(base::UnquoteValue(value)) : nullptr;
    } else if (key == "index") {
      const int32_t index = base::ReadIntegerValue(value, err);
      // An index outside the model's list is passed over without a message, and the body keeps the
      // index it had.
      if (current && !err && index >= 0 && index < m->GOList.Count()) current->SetGOIndex(index);
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, value);
  }
  return header;
}

// One identifier control record, appended to the simulation model's list.
int ReadIdentControl(TReadUtil& R, std::string& S) {
  // Without a simulation model there is no list to take the control, so the record is skipped.
  if (!sim::MainObject) return base::SkipToSectionHeader(R, S);
  auto* control = new sim::TIdentifierControl(nullptr);
  // The control joins the list before it is read, so a record that breaks off still leaves its
  // control there with what was read so far.
  sim::MainObject->IdentControlList.Add(control);
  control->ReadClassParameters(R, S);
  // Variables the open model cannot give are dropped, those it keeps
  // without values are ignored.
  for (std::unique_ptr<sim::TVariableDescriptor>* v : {&control->OrdinateVariable, &control->AbscissaVariable})
    if (auto* info = dynamic_cast<results::TVariableInfo*>(v->get())) {
      // Asked without a message box for each axis. A variable to be removed is deleted with its
      // descriptor; one to be ignored stays and carries a flag. The cast passes over an axis
      // without a variable.
      const results::TVarWhatDo what = info->CompatibleWithCurrentObject(false);
      if (what == results::vwdRemove) v->reset();
      else if (what == results::vwdIgnore) info->Ignored = true;
    }
  // The text ended inside the record. The loops of both callers stop at FlagEnd, so the 0 is not
  // used as a header.
  if (R.FlagEnd) return 0;
  // A bad value of the record is reported here, not by the next section.
  ReportReadError(R);
  // The header that ended the record is read again.
  return base::ReadSectionHeader(R, S);
}

// "bushing" and "environment": read, nothing changes.
int ReadWithoutEffect(TReadUtil& R, std::string& S) {
  int header = 0;
  std::string key, value;
  // The statements are still split into key and value, so one without "=" ends the reading here as
  // it does in the other sections.
  while (NextStatement(R, S, header, key, value)) {
  }
  return header;
}

// ---------------------------------------------------------------- kept window records

// The lines of the text being read, untrimmed, aligned with the reader's
// line numbers; null outside ReadIcfFile.
const std::vector<std::string>* RawLines = nullptr;

bool BeginsWithHeader(const std::string& Line) { return StartsStr("with ", TrimLeft(Line)); }

// Declared ahead because it and ReadsAsItself call each other. The trial reading passes Check as
// false, which ends the recursion after one round.
int ReadKeptRecordAs(TReadUtil& R, std::string& S, std::vector<std::vector<std::string>>& Into, bool Check);

// A kept record's lines read as themselves where the writer puts them
// (after a line that ends its statement, before a section header on a line
// of its own): one record of the same lines, ended by that header.
bool ReadsAsItself(const std::vector<std::string>& Lines) {
  // The title line, then a line the reader passes as it passes the end of
  // the line before a record in a written text.
  std::string text = "icf\r\n$\r\n";
  // Builds a small text around the record, with a title before it and "with end" behind it, and
  // reads it in the way ReadIcfFile would.
  for (const std::string& l : Lines) text += l + "\r\n";
  text += "with end;\r\n";
  const std::unique_ptr<TReadUtil> reader = TReadUtil::CreateFromString(text);
  reader->RemoveFirstLine();
  std::vector<std::string> raw;
  for (int i = 0; i < reader->Lines->Count(); ++i) raw.emplace_back(reader->Lines->View(i));
  // ReadKeptRecordAs cuts records out of RawLines, so the trial needs its own lines there. The
  // outer pointer has to be back in place before the real reading goes on.
  const std::vector<std::string>* outer = RawLines;
  RawLines = &raw;
  std::string s;
  std::vector<std::vector<std::string>> records;
  int header = base::ReadSectionHeader(*reader, s);
  if (header != 0 && TopLevelSection(header) && !reader->FlagEnd)
    header = ReadKeptRecordAs(*reader, s, records, false);
  RawLines = outer;
  // Three things have to hold: the reading stopped at the closing header, it found a single
  // record, and that record has the same lines. A quote left open, for example, may swallow the
  // closing header and fail the first.
  return header == Kw().End && records.size() == 1 && records[0] == Lines;
}

// A statement of a kept record as a line of its own that ends it: a quote
// the text's end left open is closed.
std::string TerminatedStatement(const std::string& Indent, const std::string& Statement) {
  // Counts the quotes: an odd number means that one is still open. The statement name="abc becomes
  // name="abc"; and can no longer reach into the line after it.
  std::string s = Indent + Statement;
  if (std::count(s.begin(), s.end(), '"') % 2 != 0) s += '"';
  return s + ";";
}

// A record kept as its lines (a window record whose window cannot be made,
// a record of a part not built yet): from its header
// to the first header of a section the reading loop knows. Its lines are
// the text's own when the record starts and ends on lines of their own,
// else its statements one a line. Lines that would not read again as the
// same record where the writer puts them (a damaged text: a statement the
// text's end left open, lines ended by CR alone) are kept as statements
// that end on their lines, so that a text written and read again keeps
// the same record.
int ReadKeptRecord(TReadUtil& R, std::string& S, std::vector<std::vector<std::string>>& Into) {
  return ReadKeptRecordAs(R, S, Into, true);
}

int ReadKeptRecordAs(TReadUtil& R, std::string& S, std::vector<std::vector<std::string>>& Into, bool Check) {
  // On entry the record's header has been read: S holds it and the reader's index is the line it
  // stands on. From here two forms of the record are gathered, the cleaned statements and a range
  // of the text's own lines, and one of them is kept.
  const int first = R.index;
  std::vector<std::string> statements{TerminatedStatement("", S)};
  int last = first;
  int header = 0;
  for (;;) {
    header = base::ReadSectionHeader(R, S);
    // When the text breaks off, what has been gathered up to here is still kept.
    if (R.FlagEnd) break;
    if (header != 0 && TopLevelSection(header)) break;
    // A statement, a nested record's header, or a header no section has.
    R.Err_Code = 0;
    // Indentation tells a nested header, two blanks, from a statement, four. It is for the
    // reader's eye, and also lets a text written in this layout give equal lines in both forms.
    statements.push_back(TerminatedStatement(IsHeader(S) ? "  " : "    ", S));
    last = R.index;
  }
  std::vector<std::string> lines;
  const int count = RawLines ? int(RawLines->size()) : 0;
  // The end can be reported without a line that begins with a header, when the text simply stops.
  // The record then reaches to the last line: with 12 lines, stop is 12.
  const bool atEnd = header == Kw().End && !(R.index < count && BeginsWithHeader((*RawLines)[size_t(R.index)]));
  const int stop = atEnd ? count : R.index;
  if (RawLines && first < count && BeginsWithHeader((*RawLines)[size_t(first)]) && stop > last && stop <= count)
    lines.assign(RawLines->begin() + first, RawLines->begin() + stop);
  else
    lines = std::move(statements);
  // Blank lines after the record belong to the text around it (the place
  // of the pneumatic systems before "with end").
  while (lines.size() > 1 && Trim(lines.back()).empty()) lines.pop_back();
  // The trial reading is needed only when the two forms differ, since the statements are already
  // written so that each ends on its line.
  if (Check && lines != statements && !ReadsAsItself(lines)) lines = std::move(statements);
  Into.push_back(std::move(lines));
  return header;
}

// ---------------------------------------------------------------- flexible bodies

std::vector<TIcfFlexibleBody> FlexibleBodies() {
  return IcfFlexibleBodies ? IcfFlexibleBodies() : std::vector<TIcfFlexibleBody>{};
}

void WriteFlexibleBodies(TStringList& L) {
  for (const TIcfFlexibleBody& b : FlexibleBodies())
    if (b.Save) b.Save(L);
}

// Where the reader stands, to read a record again from its start.
struct TReaderPlace {
  // Copies the fields that move on while statements are read, not the text itself. ReadAncfRecord
  // needs this to look ahead for the body's name and then go back.
  std::string Line, Line0, ErrStr;
  int32_t Index = 0, ErrCode = 0;
  bool FlagEnd = false, LocalEnd = false;
  explicit TReaderPlace(const TReadUtil& R)
      : Line(R.line), Line0(R.line0), ErrStr(R.ErrStr), Index(R.index), ErrCode(R.Err_Code), FlagEnd(R.FlagEnd),
        LocalEnd(R.LocalEnd) {}
  void Restore(TReadUtil& R) const {
    R.line = Line;
    R.line0 = Line0;
    R.ErrStr = ErrStr;
    R.index = Index;
    R.Err_Code = ErrCode;
    R.FlagEnd = FlagEnd;
    R.LocalEnd = LocalEnd;
  }
};

// Reads headers until one of a section the reading loop knows.
int SkipToTopLevelSection(TReadUtil& R, std::string& S) {
  // Passes over statements, nested headers and unknown headers alike. The error is cleared on each
  // turn, because the passed statements belong to a record that has been reported already.
  for (;;) {
    const int header = base::ReadSectionHeader(R, S);
    if (R.FlagEnd || (header != 0 && TopLevelSection(header))) return header;
    R.Err_Code = 0;
  }
}

// Reports what the body's record could not take: a statement it refused
// (the read's error routine, when there is one, has shown a refused key
// already) or the first value that did not convert, with its place.
void ReportRecordError(TReadUtil& R, bool Refused) {
  // Takes the shared bad value and clears it at once, so that a later test of its line does not
  // report it a second time.
  const base::TBadValuePlace bad = base::FirstBadValue;
  base::FirstBadValue = {};
  std::string message = base::LocalisedStrings(347);
  if (Refused || bad.Line == 0) {
    // With a hook installed, a refused key has been shown by it, and a second message would only
    // repeat it. A refused element is the exception and is still told here.
    if (Refused && R.Err_Code != base::rcElementRefused && base::ReadErrorHook) return;
    message += R.ErrStr;
  } else {
    message += bad.Key + "=" + bad.Value;
    if (Reading) {
      ++Reading->Outcome.BadValues;
      const std::string line = IntToStr(bad.Line + Reading->LinesDropped);
      if (!bad.Why.empty()) {
        message += "\n" + Reading->File + ", line " + line + ", key " + bad.Key + ": " + bad.Why;
      } else {
        // A record's keys take words and lists besides numbers.
        std::string text = base::LocalisedStrings(90543);
        if (text.empty()) text = "%s, line %s, key %s: the value %s cannot be read, names no identifier or is not a finite number.";
        message += "\n" + Format(text, {Reading->File, line, bad.Key, bad.Value});
      }
    }
  }
  base::ShowProgramMessage(message, base::mtError, {base::mbOK}, 0, false);
}

// "ancf_p": the body the record names reads the rest of it; a record that
// names no body is kept as its lines.
int ReadAncfRecord(TReadUtil& R, std::string& S) {
  // The name decides who reads the record, yet it stands inside it. Place and header are therefore
  // saved before looking ahead, as NextStatement changes both.
  const TReaderPlace start(R);
  const std::string header = S;
  std::string name;
  bool named = false;
  {
    int h = 0;
    std::string key, value;
    while (NextStatement(R, S, h, key, value))
      if (key == "name") {
        name = LowerCase(base::UnquoteValue(value));
        named = true;
        break;
      }
  }
  base::TReadWriteElement* record = nullptr;
  // Only a body that offers parameters can take the record, and the first one whose name fits is
  // used.
  if (named)
    for (const TIcfFlexibleBody& b : FlexibleBodies())
      if (b.Parameters && TrimLower(b.Name) == name) {
        record = b.Parameters;
        break;
      }
  if (!record) {
    // Back to the header, so that the kept record holds the statements from the first on, the name
    // included.
    start.Restore(R);
    S = header;
    return ReadKeptRecord(R, S, KeptSectionRecords().Ancf);
  }
  // Cleared before the body reads, so that a bad value left by an earlier record is not blamed on
  // this one.
  base::FirstBadValue = {};
  record->ReadClassParameters(R, S);
  if (R.Err_Code != 0) {
    // A statement without "=" ends the whole reading, as elsewhere.
    const bool noValue = R.FlagEnd && R.Err_Code == base::rcBadStatement && !IsHeader(R.ErrStr) &&
                         R.ErrStr.find('=') == std::string::npos;
    // FlagEnd stays set, so the loop in ReadSections stops after this return.
    if (noValue) return 0;
    // The text's end closes the record as well (the last section of a
    // text): that refuses nothing.
    const bool atEnd = R.FlagEnd && LowerCase(base::RemoveBlanks(R.ErrStr)) == "withend";
    // A set end flag that comes neither from a missing "=" nor from the text's end means that the
    // body stopped at a statement it would not take. Without the flag, only single values were bad
    // and the record was read to its end.
    const bool refused = R.FlagEnd && !atEnd;
    ReportRecordError(R, refused);
    R.Err_Code = 0;
    if (refused) {
      // The rest of the record is not read; the reading goes on.
      R.FlagEnd = false;
      return SkipToTopLevelSection(R, S);
    }
  }
  base::FirstBadValue = {};
  // The header that ended the record is read again to give its number. At the end of the text
  // there is none, and the closing keyword stands for it.
  return R.FlagEnd ? Kw().End : base::ReadSectionHeader(R, S);
}

// ---------------------------------------------------------------- the reading loop

void ReadSections(TReadUtil& R, TIcfPartSelection Parts) {
  const TKeywords& k = Kw();
  std::string S;
  // BeginReading is called once, before the first pneumatic section of the text, however many
  // follow. A text without such sections does not call it.
  bool pneumaticsBegun = false;
  int header = base::ReadSectionHeader(R, S);
  // Each branch leaves the next header in S and its number in header. A branch that read one
  // header too many would lose a section, and one that read none would repeat its own.
  while (!R.FlagEnd) {
    if (header == 0) {
      // A statement outside a section, or a section this text does not know.
      R.Err_Code = 0;
      header = base::SkipToSectionHeader(R, S);
      continue;
    }
    const bool run = RunSettingsSection(header), window = WindowLayoutSection(header);
    // Sections in neither group, such as identcontrol, ast or pneumatics, are taken whatever parts
    // are asked for; a batch run that asks for the run settings reads them too.
    const bool accepted = (Parts & icfAll) || (run && (Parts & icfRunSettings)) ||
                          (window && (Parts & icfWindowLayout)) || (!run && !window);
    // In batch mode window sections are skipped even when all parts are asked for, and their
    // records are not kept.
    if (!accepted || (window && base::BatchMode)) {
      header = base::SkipToSectionHeader(R, S);
      continue;
    }
    if (header == k.End) {
      // Whatever follows the closing header is not read.
      R.FlagEnd = true;
    } else if (header == k.Integr) {
      header = ReadIntegrSection(R, S);
    } else if (header == k.Solvers) {
      header = ReadSolversSection(R, S);
    } else if (header == k.CJointData) {
      header = ReadCJointData(R, S);
    } else if (header == k.Forces) {
      header = ReadForces(R, S);
    } else if (header == k.PointCurve && IcfContacts) {
      header = ReadPointCurve(R, S);
    } else if (header == k.Contact3D && sim::polyhedral::Global3DContactForces) {
      header = ReadContact3D(R, S);
    } else if (header == k.GoAssignment) {
      header = ReadGoAssignment(R, S);
    } else if (header == k.IdentControl) {
      header = ReadIdentControl(R, S);
    } else if (header == k.Bushing || header == k.Environment || header == k.CtrlPanel) {
      header = ReadWithoutEffect(R, S);
    } else if (header == k.HistogramWindow) {
      // A negative answer means that no window was made. The reader and S must then still stand at
      // the header, because ReadKeptRecord takes S for the first line of the record.
      const int next = IcfWindows ? IcfWindows->ReadHistogramWindow(R, S) : -1;
      // A window that cannot be made: its record is kept as text.
      header = next >= 0 ? next : ReadKeptRecord(R, S, KeptWindowRecords().Histogram);
    } else if (header == k.GraphWindow || header == k.GradientWindow) {
      const int next = IcfWindows ? IcfWindows->ReadGraphWindow(R, S, header == k.GradientWindow) : -1;
      // A window that cannot be made: its record is kept as text.
      header = next >= 0 ? next : ReadKeptRecord(R, S, KeptWindowRecords().Graph);
    } else if (header == k.AnimWindow || header == k.SprocketAWindow) {
      // An animation window that cannot be made is dropped, nested variable records included,
      // instead of being kept as text.
      header = IcfWindows ? IcfWindows->ReadAnimationWindow(R, S) : DropWindowRecord(R, S, {"grwindowvar", "grvar"});
    } else if (header == k.BallastWindow) {
      const int next = IcfWindows ? IcfWindows->ReadBallastWindow(R, S) : -1;
      // No window to take it: the record is kept as text.
      header = next >= 0 ? next : ReadKeptRecord(R, S, KeptWindowRecords().Ballast);
    } else if (header == k.Ast) {
      // A nominal list the springs refuse (an item that is not a finite
      // number) is told with its place and counts as a bad value.
      base::FirstBadValue = {};
      const int next = IcfPneumatics ? IcfPneumatics->ReadAst(R, S) : -1;
      if (base::FirstBadValue.Line != 0) ReportRecordError(R, false);
      header = next >= 0 ? next : ReadKeptRecord(R, S, KeptSectionRecords().Ast);
    } else if (header == k.AncfP) {
      header = ReadAncfRecord(R, S);
    } else if ((header == k.Pneumatics || header == k.PneumaticSystem) && IcfPneumatics) {
      // Must come before the first record is read, and not again before the later ones of the same
      // text.
      if (!pneumaticsBegun) IcfPneumatics->BeginReading();
      pneumaticsBegun = true;
      // A value the systems refuse (a count past its bound) is told with
      // its place and counts as a bad value of the reading.
      base::FirstBadValue = {};
      header = header == k.Pneumatics ? IcfPneumatics->ReadPneumatics(R, S) : IcfPneumatics->ReadPneumaticSystem(R, S);
      if (base::FirstBadValue.Line != 0) ReportRecordError(R, false);
    } else if (header == k.Pneumatics || header == k.PneumaticSystem) {
      header = ReadKeptRecord(R, S, KeptSectionRecords().Pneumatics);
    } else {
      // Windows and the parts not built yet.
      header = base::SkipToSectionHeader(R, S);
    }
  }
}

}  // namespace

std::string IcfReal23(double Value) { return Sci23(Value); }
std::string IcfShortReal(double Value) { return ShortReal(Value); }
std::string IcfFixed(double Value) { return Fixed8(Value); }

bool IcfNextStatement(TReadUtil& R, std::string& S, int& Header, std::string& Key, std::string& Value) {
  return NextStatement(R, S, Header, Key, Value);
}

int DropWindowRecord(TReadUtil& R, std::string& S, std::initializer_list<const char*> Nested) {
  // The inner loop runs to the end of one record. A header named in Nested starts the inner loop
  // again, so an animation window with two grvar records is passed over whole.
  int header = 0;
  std::string key, value;
  for (;;) {
    while (NextStatement(R, S, header, key, value)) {
    }
    if (R.FlagEnd || header == 0 || !InGroup(header, Nested)) return header;
  }
}

// ---------------------------------------------------------------- run-settings sections

int ReadIntegrSection(TReadUtil& R, std::string& S) {
  if (Reading) Reading->Outcome.RunSettings = true;
  // The settings go back to their defaults first, so that a missing key means the default and not
  // the value of the text read before. The constant step, the cgm error, the linear analysis
  // values and the thread count are not among them and keep what they had.
  sim::Tout = 10;
  sim::OutputStep = 0.02;
  sim::ErrorTolerance = 0.001;
  sim::IntegrationMethod = 0;
  sim::InverseProblem = false;
  sim::UseJacobians = false;
  SetGlobalCompliant(false);
  sim::SimBodyLoads.BlockDiagonalJacobian = false;
  sim::PUseThreads = false;
  sim::UseWaitHandler = false;
  sim::ParallelForces = false;
  if (sim::MainObject) sim::MainObject->RealTimeDelay = false;
  if (sim::TTreeInfo* t = FirstTree()) t->SetCanKeepDecomposition(false);
  sim::ComputeAccAndReactions = true;
  sim::AsmMatrix = true;
  int header = 0;
  std::string key, v;
  // Line and text of the step key are remembered for the note after the loop, because only then is
  // it known whether the step fits the end time.
  int stepLine = 0;
  std::string stepText;
  while (NextStatement(R, S, header, key, v)) {
    int32_t err = 0;
    if (key == "v_kmph") {
      if (sim::SimulatorOptions) sim::SimulatorOptions->SetV_kmph_Property(v == "true");
    } else if (key == "tout") {
      sim::Tout = AbsReal(v, err);
      // Tout holds the magnitude by now, so the text is read again to find out its sign.
      if (!err) NoteMagnitude(R, "--end", key, v, ReadReal(v, err), "end time", "10 s");
      results::TFinishConditions& f = results::CurrentFinishConditions();
      if (f.Count() > 0) {
        // The call makes the first condition a time condition. The number is assigned after it, so
        // that the end time of the text stands.
        f.GetItem(0).SetToTime10seconds();
        f.GetItem(0).NumericalConstant = sim::Tout;
      }
    } else if (key == "step") {
      sim::OutputStep = AbsReal(v, err);
      if (!err) {
        NoteMagnitude(R, "--step", key, v, ReadReal(v, err), "output step", "0.02 s");
        stepLine = R.index + 1;
        stepText = v;
      }
    } else if (key == "h") {
      sim::ConstantStep = AbsReal(v, err);
    } else if (key == "error") {
      sim::ErrorTolerance = AbsReal(v, err);
      if (!err) NoteMagnitude(R, "--tol", key, v, ReadReal(v, err), "tolerance", "0.001");
    } else if (key == "error_cgm") {
      sim::ErrorCGM = AbsReal(v, err);
    } else if (key == "info_disabled_frc") {
      sim::InformDisabledForces = v == "true";
    } else if (key == "crelaxation_linear") {
      linan::WorkRelaxationFactor = AbsReal(v, err);
      // Values outside 0.01 to 1 are replaced by 1, not moved to the nearer bound: 0.005 and 1.5
      // both give 1, while 0.5 stays.
      if (linan::WorkRelaxationFactor > 1 || linan::WorkRelaxationFactor < 0.01) linan::WorkRelaxationFactor = 1;
    } else if (key == "dx_linear") {
      linan::WorkCoordinateStep = AbsReal(v, err);
      if (linan::WorkCoordinateStep == 0) linan::WorkCoordinateStep = 1e-7;
    } else if (key == "nitermax_linear") {
      const double n = AbsReal(v, err);
      // Converting a double beyond the int range is undefined, so 3e9 becomes 2147483647.
      // Fractions are cut, and a 0.4 that turns into 0 is raised to 1 by the next line.
      linan::WorkNIter = n >= double(INT_MAX) ? INT_MAX : int(n);
      if (linan::WorkNIter <= 0) linan::WorkNIter = 1;
    } else if (key == "eps_linear") {
      linan::WorkAccuracy = AbsReal(v, err);
      if (linan::WorkAccuracy == 0 || linan::WorkRelaxationFactor < 0.01) linan::WorkAccuracy = 1e-9;
    } else if (key == "la_must_zero_v") {
      linan::ZeroVelocities = v == "true";
    } else if (key == "la_auto_equilibrium") {
      linan::AutoEquilibrium = v == "true";
    } else if (key == "qr_alg4") {
      linan::UseAlg4Equation = v == "true";
    } else if (key == "la_break_singular_jm") {
      linan::BreakBySingularJacobian = v == "true";
    } else if (key == "method") {
      // runge_kutta selects the same method 5 as park. The parallel method falls back to 5 when
      // the model cannot run in parallel, and an unknown word leaves the preset 0 and is noted.
      if (v == "abm") sim::IntegrationMethod = 1;
      else if (v == "bdf") sim::IntegrationMethod = 0;
      else if (v == "park" || v == "runge_kutta") sim::IntegrationMethod = 5;
      else if (v == "gearnl") sim::IntegrationMethod = 8;
      else if (v == "newmark") sim::IntegrationMethod = 7;
      else if (v == "parallel_park") sim::IntegrationMethod = CanParallel() ? 9 : 5;
      else NoteTakenOtherwise(R, "--method", key, v, "names no integration method: BDF is used");
    } else if (key == "lastparfile") {
      sim::LastParFile = base::UnquoteValue(v);
    } else if (key == "compliant_joints") {
      SetGlobalCompliant(v == "true");
    } else if (key == "asmmatrix") {
      sim::AsmMatrix = v == "true";
    } else if (key == "jacobian") {
      sim::UseJacobians = v == "true";
    } else if (key == "usethreads") {
      // On a machine with one processor the request is dropped.
      sim::PUseThreads = v == "true" && sim::ProcessorCount > 1;
    } else if (key == "usewaithandler") {
      sim::UseWaitHandler = v == "true";
    } else if (key == "parallelforces") {
      sim::ParallelForces = false;
    } else if (key == "cgm") {
      // The key alone decides, whatever its value; psolutionmethod=cgm has the same effect.
      sim::ParallelSolutionMethod = 1;
    } else if (key == "psolutionmethod") {
      if (v == "bdj") sim::ParallelSolutionMethod = 0;
      if (v == "cgm") sim::ParallelSolutionMethod = 1;
      if (v == "cholesky") sim::ParallelSolutionMethod = 2;
    } else if (key == "nthreads") {
      // At least one thread: the elements are dealt out among them.
      sim::NThreads = std::clamp(int(base::ReadIntegerValue(v, err)), 1, std::max(1, sim::ProcessorCount));
    } else if (key == "block_jacobian") {
      sim::SimBodyLoads.BlockDiagonalJacobian = v == "true";
    } else if (key == "keep_decomposition") {
      if (sim::TTreeInfo* t = FirstTree()) t->SetCanKeepDecomposition(v == "true");
    } else if (key == "keep_decomposition_count") {
      // At least 1: a kept factorisation is renewed after that many steps.
      const int n = base::ReadIntegerValue(v, err);
      if (sim::TTreeInfo* t = FirstTree()) t->KeepDecompositionCount = std::max(1, n);
    } else if (key == "real_time_delay") {
      if (sim::MainObject) sim::MainObject->RealTimeDelay = v == "true";
    } else if (key == "inverse") {
      sim::InverseProblem = v == "true";
    }
    // A key without a branch above leaves err at 0 and is passed over silently, unlike in the
    // contact sections.
    if (err) R.Err_Code = err;
    ReportReadError(R, key, v);
  }
  // EndOfIntegr may change the step in two ways, and only the cut is noted below. A step of 0 has
  // its note from NoteMagnitude already, and without a step key there is no line to point to. With
  // tout 10 and step 30 the note tells of 0.1 s.
  const double step = sim::OutputStep;
  EndOfIntegr();
  // An output step beyond the end time is cut to a hundredth of it.
  if (step > 0 && sim::OutputStep != step && stepLine > 0 && Reading)
    Reading->Outcome.Notes.push_back({"--step", Reading->File + ", line " +
                                                    IntToStr(stepLine + Reading->LinesDropped) + ", key step: " +
                                                    stepText + " is longer than the end time: the output step is " +
                                                    FloatToStr(sim::OutputStep) + " s"});
  return header;
}

int ReadSolversSection(TReadUtil& R, std::string& S) {
  sim::TSolverSettings& s = sim::SolverSettings;
  // The only setting of this section with a preset. The others keep their present values when the
  // text lacks their key.
  s.parkminstepconst = 0;
  int header = 0;
  std::string key, v;
  while (NextStatement(R, S, header, key, v)) {
    int32_t err = 0;
    if (key == "bdfminstep") s.bdfminstep = AbsReal(v, err);
    else if (key == "abmminstep") s.abmminstep = AbsReal(v, err);
    else if (key == "parkminstep") s.parkminstep = AbsReal(v, err);
    else if (key == "parkminstepconst") s.parkminstepconst = AbsReal(v, err);
    else if (key == "parkmaxstep") s.parkmaxstep = AbsReal(v, err);
    else if (key == "bdfmaxorder") s.bdfmaxorder = AbsInt(v, err);
    else if (key == "abmmaxorder") s.abmmaxorder = AbsInt(v, err);
    else if (key == "parkmaxiterconst") s.parkmaxiterconst = AbsInt(v, err);
    else if (key == "parkmaxiter") s.parkmaxiter = AbsInt(v, err);
    else if (key == "parkminiter") s.parkminiter = AbsInt(v, err);
    else if (key == "parkstartdiscr") {
      // A start phase needs sub-steps: 0 gives the default 2.
      s.parkstartdiscr = AbsInt(v, err);
      if (s.parkstartdiscr == 0) s.parkstartdiscr = 2;
    } else if (key == "const_step") sim::ConstantStep = AbsReal(v, err);
    else if (key == "parkvarstep") s.parkvarstep = v == "true";
    else if (key == "n_step_min_const") s.n_step_min_const = base::ReadIntegerValue(v, err);
    else if (key == "error_limit") s.error_limit = ReadReal(v, err);
    else if (key == "parkhigh") s.parkpredict = 0;
    else if (key == "parkpredict") {
      if (v == "high") s.parkpredict = 0;
      if (v == "medium") s.parkpredict = 1;
      if (v == "low") s.parkpredict = 2;
    } else if (key == "itermult") {
      s.itermult = AbsReal(v, err);
      // Outside 1e-5 to 1 the factor becomes 1, so 0 and 2 both give 1.
      if (s.itermult > 1 || s.itermult < 1e-5) s.itermult = 1;
    } else if (key == "ppopt_sections") {
      numerics::TIntArray list;
      if (base::ParseIntegerList(v, list, ' ') && sim::MainObject) {
        std::vector<bool>& sections = sim::MainObject->PPOpimizationSections;
        // Extra numbers are ignored, and sections beyond the list keep their flags: two numbers
        // for three sections leave the third as it was.
        for (size_t i = 0; i < list.size() && i < sections.size(); ++i) sections[i] = list[i] > 0;
      }
    } else if (key == "ppfrequency") sim::PPFrequency = AbsReal(v, err);
    else if (key == "ppdampingratio") sim::PPDampingRatio = AbsReal(v, err);
    else if (key == "pp_stiffness_type") sim::PPStiffnessType = v == "max" ? 0 : v == "min" ? 1 : 2;
    else if (key == "ppjoint") CurrentStiffnessJoint = FindPPJoint(base::UnquoteValue(v));
    else if (key == "ppjoint_param" && CurrentStiffnessJoint) {
      numerics::TDoubleArray values;
      // The four values are taken together or not at all. A list of another length or with a
      // number that is not finite changes nothing and raises no error here.
      if (base::ParseRealList(v, values, ',') && values.size() == 4 &&
          std::all_of(values.begin(), values.end(), [](double x) { return std::isfinite(x); })) {
        CurrentStiffnessJoint->ppStiffness = values[0];
        CurrentStiffnessJoint->ppDamping = values[1];
        CurrentStiffnessJoint->ppAStiffness = values[2];
        CurrentStiffnessJoint->ppADamping = values[3];
      }
    }
    if (err) R.Err_Code = err;
    ReportReadError(R, key, v);
  }
  // Checked after the loop because the two keys may come in either order: a least count of 8 with
  // a greatest of 5 becomes 5.
  if (s.parkminiter > s.parkmaxiter) s.parkminiter = s.parkmaxiter;
  return header;
}

// ---------------------------------------------------------------- the file

std::string IcfText(const std::string& FileName, TIcfPartSelection Parts) {
  // icfAll stands for both parts. The two flags choose the optional sections below, while the
  // sections outside them are written for any selection.
  const bool run = (Parts & (icfAll | icfRunSettings)) != 0;
  const bool window = (Parts & (icfAll | icfWindowLayout)) != 0;
  TStringList L;
  Add(L, "icf");
  Add(L, "$ " + base::LocalisedStrings(111) + " " + ModelTitle());
  if (run) {
    WriteIntegr(L, FileName);
    WriteSolvers(L);
    WriteIdentControls(L);
    WriteCutJoints(L);
  }
  WriteKeptRecords(L, KeptSectionRecords().Ast);
  // Kept records go before the springs' own text and replace it, so that a reading does not meet
  // both.
  if (IcfPneumatics && KeptSectionRecords().Ast.empty()) IcfPneumatics->WriteAst(L);
  WriteFlexibleBodies(L);
  WriteKeptRecords(L, KeptSectionRecords().Ancf);
  if (window) {
    // Records of windows that could not be made stand before those of the open windows, and so
    // keep their place ahead of them when the text is read and written again.
    WriteKeptRecords(L, KeptWindowRecords().Histogram);
    if (IcfWindows) IcfWindows->WriteHistogramWindows(L);
    WriteGoAssignment(L);
    WriteKeptRecords(L, KeptWindowRecords().Graph);
    if (IcfWindows) IcfWindows->WriteGraphWindows(L);
    if (IcfWindows) IcfWindows->WriteAnimationWindows(L);
  }
  if (run) {
    WriteForces(L);
    WritePointCurves(L);
  }
  if (window) WriteKeptRecords(L, KeptWindowRecords().Ballast);
  if (window && IcfWindows) IcfWindows->WriteBallastWindow(L);
  if (run) WriteContact3D(L);
  // The pneumatic systems' text: an empty line while there are none.
  TStringList pneumatics;
  if (IcfPneumatics) IcfPneumatics->WritePneumatics(pneumatics);
  // The empty line stands for the missing systems only when there are neither live nor kept ones.
  if (KeptSectionRecords().Pneumatics.empty() && pneumatics.Count() == 0) Add(L, "");
  for (int i = 0; i < pneumatics.Count(); ++i) Add(L, pneumatics[i]);
  WriteKeptRecords(L, KeptSectionRecords().Pneumatics);
  Add(L, "with end;");
  std::string text;
  // Lines end in CR and LF on any platform, the last line included.
  for (int i = 0; i < L.Count(); ++i) text += L[i] + "\r\n";
  return text;
}

void WriteIcfFile(const std::string& FileName, TIcfPartSelection Parts) {
  // The text replaces the file whole: a write that fails leaves the old one.
  bool failed = false;
  // Only an input or output error is caught here. The failure is remembered and shown after the
  // handler, where the message may itself throw.
  try {
    // In the model text's encoding: the code page when every character fits
    // it, else UTF-8 with its mark.
    WriteFileAtomic(FileName, base::EncodeModelText(IcfText(FileName, Parts)));
  } catch (const EInOutError&) {
    failed = true;
  }
  try {
    // In an unattended run this call throws after logging. The exception stops here, so the finish
    // conditions below are still saved.
    if (failed) base::ShowSimulationError(48, FileName, 1);
  } catch (const base::EZQExceptionWithMessage&) {
    // Unattended: logged already.
  }
  try {
    // The finish conditions live in a file beside the text: last.icf goes with last.fin. They are
    // written even if the text could not be, and a failure here is not reported.
    results::CurrentFinishConditions().SaveToFile(base::ChangeFileExtInPath(FileName, "fin"));
  } catch (const std::exception&) {
  }
}

void SaveIcfConfiguration(bool AskFileName, std::string& FileName, TIcfPartSelection Parts) {
  // The name is a pure output. It stays empty when the user closes the dialog, and it is set after
  // the writing even if that failed, since WriteIcfFile shows its own message.
  FileName.clear();
  std::string dir = ModelDirectory();
  std::string name = "last.icf";
  if (AskFileName) {
    name = ModelTitle() + ".icf";
    if (!base::SelectFileToSave(dir, name, "*.icf", 0)) return;
  }
  const std::string path = IncludeTrailingPathDelimiter(dir) + name;
  WriteIcfFile(path, Parts);
  FileName = path;
}

void ReadIcfFile(const std::string& FileName, bool AskFileName, bool AllowOtherFolders, TIcfPartSelection Parts) {
  std::string file = FileName;
  if (AskFileName) {
    std::string dir = base::GetModelDirectory();
    std::string name = ModelTitle() + ".icf";
    // A cancelled dialog changes nothing; LastIcfReading still tells of the reading before.
    if (!base::SelectFileToOpen(dir, name, "*.icf", {}, AllowOtherFolders, 0)) return;
    IcfConfigurationFolder = dir;
    file = IncludeTrailingPathDelimiter(dir) + name;
  }
  std::error_code ec;
  TIcfReading reading;
  reading.File = file;
  // The form with an error code does not throw, so a path that is missing or cannot be examined
  // simply counts as no file.
  if (std::filesystem::is_regular_file(file, ec)) {
    reading.Outcome.Read = true;
    Reading = &reading;
    try {
      TReadUtil reader(file);
      // The default goes in before the sections are read, so a v_kmph key in the text has the last
      // word.
      if (sim::SimulatorOptions) sim::SimulatorOptions->SetV_kmph_Property(sim::SimulatorOptions->V_kmph_Default);
      CurrentStiffnessJoint = nullptr;
      KeptSectionRecords() = {};
      std::vector<std::string> raw;
      if (reader.Lines->Count() > 0) {
        // The first line ("icf") is dropped whatever it holds; a section
        // header there is told: its section is not read.
        const std::string first = Trim(std::string(reader.Lines->View(0)));
        if (IsHeader(first)) {
          const std::string text = file + ", line 1: \"" + first +
                                   "\" is taken for the text's title line and not read; a configuration text "
                                   "begins with a title line (\"icf\") before its first section";
          reading.Outcome.Notes.push_back({"", text});
          base::ShowProgramMessage(text, base::mtWarning, {base::mbOK}, 0, false);
        }
        reader.RemoveFirstLine();
        reading.LinesDropped = 1;
        if (sim::MainObject) {
          sim::MainObject->SetAllEnabled(0, nullptr);
          sim::MainObject->SetAllEnabled(1, nullptr);
          // ReadIdentControl appends to this list, so reading a text twice would double the
          // controls if it were not emptied.
          sim::MainObject->IdentControlList.Clear();
        }
        // Copied after the title line is gone, so that raw[i] is the line the reader counts as i.
        // ReadKeptRecordAs cuts records by these numbers.
        raw.reserve(size_t(reader.Lines->Count()));
        for (int i = 0; i < reader.Lines->Count(); ++i) raw.emplace_back(reader.Lines->View(i));
      }
      // The windows of the file take the place of the open ones; a reading
      // of the run settings alone leaves the windows.
      if (!base::BatchMode && (Parts & (icfAll | icfWindowLayout))) {
        // The kept records go together with the open windows; otherwise the next text written
        // would hold the layouts of both configurations.
        KeptWindowRecords() = {};
        if (IcfWindows) IcfWindows->CloseWindows();
      }
      if (!raw.empty()) {
        RawLines = &raw;
        ReadSections(reader, Parts);
      }
      // The lines live only inside this block, so the pointer is cleared on the normal way out and
      // again in the handler.
      RawLines = nullptr;
    } catch (const std::exception&) {
      RawLines = nullptr;
      // Settings read before the exception stay in force. The flag tells a batch run to refuse the
      // configuration.
      reading.Outcome.Unreadable = true;
      base::ShowProgramMessage(Format(base::LocalisedStrings(19), {file}), base::mtError, {base::mbOK}, 0, false);
    }
    Reading = nullptr;
    CurrentStiffnessJoint = nullptr;
  }
  // Stored for every reading that gets this far, also for a missing file, so that callers do not
  // see the outcome of an older one.
  LastOutcome = reading.Outcome;
  // Comes after the sections, because ReadIntegrSection changes the first finish condition too. It
  // is called even when the text itself was not found.
  results::CurrentFinishConditions().LoadFromFile(base::ChangeFileExtInPath(file, "fin"));
  RepaintAnimationWindows();
  if (IcfWindows) IcfWindows->EndWindowRestore();
  // Last, when the joint list already has the values that the solvers section gave.
  if (sim::MainObject) sim::MainObject->UpdatePPStiffness();
}

void ReadIdentControlFile(const std::string& FileName) {
  // Works without the setup of ReadIcfFile: no title line is dropped, the controls are added to
  // those present, and exceptions pass on to the caller.
  TReadUtil reader(FileName);
  if (reader.Lines->Count() == 0) return;
  const int identcontrol = Kw().IdentControl, end = Kw().End;
  std::string S;
  int header = base::ReadSectionHeader(reader, S);
  while (!reader.FlagEnd) {
    if (header == end) {
      reader.FlagEnd = true;
    } else if (header == identcontrol) {
      header = ReadIdentControl(reader, S);
    } else {
      reader.Err_Code = 0;
      // Sections other than identifier controls are skipped whole, so a full configuration text
      // can be given as well.
      header = base::SkipToSectionHeader(reader, S);
    }
  }
}

// Refers to the shared outcome, which the next reading overwrites; a caller that needs it longer
// has to copy it.
const TIcfReadOutcome& LastIcfReading() { return LastOutcome; }

sim::TRunConfiguration RunConfigurationOf(const std::string& File) {
  // Takes all but the file name from the last reading, so it has to be called right after the
  // reading of that same file.
  sim::TRunConfiguration c;
  c.File = File;
  c.RunSettings = LastOutcome.RunSettings;
  // One bad value is enough to refuse the configuration, although the reading itself went on past
  // it.
  c.Refused = LastOutcome.BadValues > 0 || LastOutcome.Unreadable;
  c.Notes = LastOutcome.Notes;
  return c;
}

void InstallConfigTextInRuns(const std::string& File) {
  // The file name is captured by value, because the hook is called long after this function has
  // returned.
  sim::BatchRunHooks.UseConfiguration = [File](const std::string& ModelDir, const std::string& ModelName) {
    std::error_code ec;
    std::string path = File;
    if (path.empty()) {
      // Without a given file the model's folder is searched, last.icf before the text named after
      // the model, and the first that exists is taken.
      for (const std::string& name : {std::string("last.icf"), ModelName + ".icf"}) {
        const std::string candidate = (std::filesystem::path(ModelDir) / name).string();
        if (std::filesystem::is_regular_file(candidate, ec)) {
          path = candidate;
          break;
        }
      }
      // Having no text at all is no error here, and nothing is shown. A file that was named but
      // does not exist gives a message instead, with the same empty configuration.
      if (path.empty()) return sim::TRunConfiguration{};
    } else if (!std::filesystem::is_regular_file(path, ec)) {
      base::ShowProgramMessage(Format(base::LocalisedStrings(19), {path}), base::mtError, {base::mbOK}, 0, false);
      return sim::TRunConfiguration{};
    }
    // Only the run settings are asked for, and no dialog is opened, as a batch run has nobody to
    // answer it.
    ReadIcfFile(path, false, false, icfRunSettings);
    return RunConfigurationOf(path);
  };
}

void InstallConfigText() {
  // The full configuration includes the window layouts, so all parts are written.
  sim::FullCfgWriters.Configuration = [](const std::string& FileName) { WriteIcfFile(FileName, icfAll); };
}

}  // namespace zq::simshell
