/*
 * Holds the options shared by the pneumatic systems, reads and writes their text record, and
 * drives the systems of PSList as one. At a run's start the enabled lines are gathered into
 * DynamicLineList if the dynamic line model is chosen. ODESize numbers their states and the node
 * rows, InitODE sets the start values by that numbering, and ComputeEquations builds each
 * iteration's equations from it. SimulationStart(true) therefore has to come before the ODE
 * methods, and SimulationStart(false) gives the solver its own iteration limit back.
 */
#include "modules/pneumatics/network/PSManager.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/TextUtils.h"
#include "model/data/DataItems.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSRun.h"
#include "modules/pneumatics/network/PneumaticSystem.h"
#include "modules/pneumatics/network/PneumaticsText.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"
#include "numerics/LinMatr.h"
#include "sim/core/MainObject.h"
#include "sim/core/RunSettings.h"
#include "sim/integration/integrators/ODESolver.h"

namespace zq::modules::pneumatics {

TPSManager* PSManager = nullptr;

TPSManager& Manager() {
  if (!PSManager) PSManager = new TPSManager(nullptr);
  return *PSManager;
}

// Growing the list moves only the owning pointers, so a plain pointer to a system stays valid
// until that system is removed.
TPSList& PSList() {
  static TPSList list;
  return list;
}

bool PSPresented() {
  return std::any_of(PSList().begin(), PSList().end(), [](const auto& s) { return s->Enabled; });
}

// A text without a placeholder gets the argument appended: "Spring %s" and "Spring" both give
// "Spring A1" for the argument "A1". The same fallback serves a text that Format rejects, so a
// faulty translation still names the object.
std::string TextWithArgument(int N, const std::string& Argument) {
  const std::string text = base::LocalisedStrings(N);
  if (text.find("%s") == std::string::npos) return text.empty() ? Argument : text + " " + Argument;
  try {
    return Format(text, {Argument});
  } catch (const std::exception&) {
    return text + " " + Argument;
  }
}

namespace {

// The order must match TPneumaticLineModel: SaveLines indexes the table by the enum value and
// ReadParameter casts the position back, so "dynamic" at 3 is plmDynamic.
const char* const LineModelTexts[] = {"atlas", "fm", "darcy_weisbach", "dynamic"};
const char* const OrificeModelTexts[] = {"rounded", "iso6358", "iso6358c_d2"};

// The blank after "with" belongs to the test; a key that merely begins with these letters remains
// an ordinary parameter.
bool IsHeaderStatement(const std::string& S) { return S.size() >= 5 && S.compare(0, 5, "with ") == 0; }

}  // namespace

TPSManager::TPSManager(TObject* Owner) : model::TCustomDataSet(Owner) {
  // The getters below address these values by position: identifier 0 is the temperature, and reals
  // 0 to 2 follow the cases of InitData.
  SetNIdents(1);
  SetNReal(3);
}

TPSManager::~TPSManager() = default;

void TPSManager::InitData(int Index, model::TCustomData* Item) {
  // The identifier is told by its type, because Index 0 also stands for the first real value.
  const bool ident = dynamic_cast<model::TIdentifierData*>(Item) != nullptr;
  if (ident) {
    Item->SaveName = "t_environment";
    Item->DisplayName = base::LocalisedStrings(2273);
    Item->SetValue(20);
    return;
  }
  switch (Index) {
    case 0:
      Item->SaveName = "error_tolerance";
      Item->DisplayName = base::LocalisedStrings(416);
      Item->SetValue(0.001);
      break;
    case 1:
      Item->SaveName = "nmax_iter";
      Item->DisplayName = base::LocalisedStrings(2396);
      Item->SetValue(5);
      break;
    default:
      Item->SaveName = "valve_time_const";
      Item->DisplayName = base::LocalisedStrings(2397);
      // Kept in milliseconds: ValveTimeConstant turns 50 into 0.05 s.
      Item->SetValue(50);
      break;
  }
}

double TPSManager::T_Envir() { return GetIdentifierData(0)->GetIdentifierValue(); }
double TPSManager::T_EnvirK() { return T_Envir() + 273.15; }
// The limits apply on reading only; the stored value is left as entered. An entry of 0 gives 1e-9
// and 0.5 gives 0.01.
double TPSManager::ODEErrorTolerance() { return std::clamp(GetRealValues(0), 1e-9, 0.01); }
// Rounded first, then limited: 0.2 becomes 0 and then 1, while 25 becomes 10.
int TPSManager::NMaxIterDynLines() { return std::clamp(int(std::nearbyint(GetRealValues(1))), 1, 10); }
double TPSManager::ValveTimeConstant() { return std::fabs(GetRealValues(2)) / 1000; }

TPressureType TPSManager::GetPressureType() const {
  // The first air spring's table decides; a model without air springs is
  // gauge.
  return ASTList().empty() ? ptGauge : ASTList().front()->PressureType();
}

// Only orifices already in the lists are reached; the manager's own copy is the one SaveLines
// writes.
void TPSManager::SetPSOrificeModel(TPSOrificeModel Value) {
  fPSOrificeModel = Value;
  for (const auto& s : PSList())
    for (const auto& o : s->OrificeList) o->fPSOrificeModel = Value;
}

// ---------------------------------------------------------------- record

void TPSManager::SaveLines(std::vector<std::string>& Lines) const {
  // The options are saved only together with at least one system.
  if (PSList().empty()) return;
  Lines.push_back("with pneumatics;");
  Lines.push_back(std::string("  pneumatic_line_model=") + LineModelTexts[PneumaticLineModel] + ";");
  Lines.push_back(std::string("  npk_equation=") + (NPKEquation ? "true" : "false") + ";");
  Lines.push_back(std::string("  pneumatic_orifice_model=") + OrificeModelTexts[fPSOrificeModel] + ";");
  Lines.push_back(GetPressureType() == ptAbsolute ? "pressure = absolute;" : "pressure = gauge;");
  Lines.push_back(std::string("  smooth_ast=") + (SmoothASTableData ? "true" : "false") + ";");
  // The systems come after the options because ReadClassParameters hands the reader to a system at
  // its header, and the statements that follow go to that system first.
  for (const auto& s : PSList()) s->Save(Lines);
}

void TPSManager::Save(TStringList& Lines) {
  std::vector<std::string> lines;
  SaveLines(lines);
  for (const std::string& l : lines) Lines.Add(l);
}

// S holds the current statement and k its keyword number. Each branch that goes on must replace
// both, or the loop would handle the same statement again.
int TPSManager::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  const int system = base::SectionKeywordIndex("pneumatic_system"), again = base::SectionKeywordIndex("pneumatics"),
            localEnd = base::SectionKeywordIndex("localend");
  int k = base::ReadSectionHeader(Reader, S);
  for (;;) {
    if (IsHeaderStatement(S)) {
      if (k != 0 && k == system) {
        // The number is the size before the append, so the first system gets 0 and the third gets
        // 2.
        PSList().push_back(std::make_unique<TPneumaticSystem>(int(PSList().size())));
        // The system reads until a header it does not handle and hands that back in S and k, so
        // the loop goes on without reading another statement.
        k = PSList().back()->ReadClassParameters(Reader, S);
        continue;
      }
      if (k != 0 && (k == again || k == localEnd)) {
        k = base::ReadSectionHeader(Reader, S);
        continue;
      }
      // A foreign header stays in S for the caller to dispatch.
      return k;
    }
    if (Reader.FlagEnd) return 0;
    std::string key, value;
    base::SplitKeyValue(S, key, value);
    int32_t err = 0;
    if (key.empty() || !ReadParameter(key, value, err)) {
      // Reported and skipped: what was read stays.
      base::ShowProgramMessage(base::LocalisedStrings(347) + S, base::mtError, {base::mbOK}, 0, false);
      Reader.Err_Code = 0;
    }
    k = base::ReadSectionHeader(Reader, S);
  }
}

// The result tells whether the key is known, not whether the value fits: an unknown line model
// word returns true and leaves the model as it was.
bool TPSManager::ReadParameter(const std::string& Key, const std::string& Value, int32_t&) {
  if (Key == "pneumatic_line_model") {
    for (int i = 0; i < 4; ++i)
      if (Value == LineModelTexts[i]) PneumaticLineModel = TPneumaticLineModel(i);
  } else if (Key == "npk_equation") {
    NPKEquation = Value == "true";
  } else if (Key == "smooth_ast") {
    SmoothASTableData = Value == "true";
  } else if (Key == "pneumatic_orifice_model") {
    // "smooth" is a second spelling of "rounded"; saving writes "rounded".
    if (Value == "smooth" || Value == "rounded")
      SetPSOrificeModel(pomRounded);
    else if (Value == "iso6358")
      SetPSOrificeModel(pomISO6358);
    else if (Value == "iso6358c_d2")
      SetPSOrificeModel(pomISO6358C_d2);
  } else if (Key == "pressure") {
    SetPressureType(Value == "absolute" ? ptAbsolute : ptGauge);
  } else {
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- run

void TPSManager::SimulationStart(bool Start) {
  // Cleared at the stop as well, since the list borrows pointers to lines that the systems own.
  DynamicLineList.clear();
  if (Start) {
    // The limit must be copied before the dynamic model replaces it below.
    NormalNMaxIterDynLines = sim::SolverSettings.parkmaxiter;
    IterationLimitKept = true;
    if (PneumaticLineModel == plmDynamic) {
      sim::SolverSettings.parkmaxiter = NMaxIterDynLines();
      DynamicLineList = ExportDynamicLineList(PSList());
    }
    return;
  }
  // EarlyFinish clears AcceptASState when the answer is No, so a declined state is not brought
  // back here.
  if (AcceptASState && RunServices().RestoreAcceptedState) RunServices().RestoreAcceptedState();
  // The flag keeps a stop without a preceding start from writing a limit that was never saved.
  if (IterationLimitKept) sim::SolverSettings.parkmaxiter = NormalNMaxIterDynLines;
  IterationLimitKept = false;
  AcceptASState = false;
}

std::vector<TPSLine*> TPSManager::ExportDynamicLineList(const TPSList& List) const {
  std::vector<TPSLine*> lines;
  if (PneumaticLineModel != plmDynamic) return lines;
  for (const auto& s : List)
    if (s->Enabled)
      for (const auto& l : s->LineList)
        if (l->Enabled()) lines.push_back(l.get());
  return lines;
}

// Returns the states plus the node rows. Example: lines of 4 and 6 states, node B on the first
// only, node A on both. The first line takes 1 to 4, B gets 5, the second line takes 6 to 11 and A
// gets 12; fLineStart is 0 and 5, and the result is 12.
int TPSManager::ODESize() {
  int s = 0;
  for (const TPSLine* l : DynamicLineList) s += l->ODESize();
  if (DynamicLineList.empty()) return s;
  // Which nodes have a row (every system numbers its own), and the last
  // dynamic line each of them meets in the list's order.
  for (const auto& ps : PSList()) {
    ps->ConstrainStartIndex = 0;
    s += ps->ConstraintSize();
  }
  const size_t lines = DynamicLineList.size();
  std::unordered_map<const TPSCustomNode*, size_t> lastLine;
  for (size_t p = 0; p < lines; ++p) {
    const TPSLine* l = DynamicLineList[p];
    // A line without states cannot anchor a row; a node met only by such lines goes to the end.
    if (l->ODESize() == 0) continue;
    for (int i = 1; i <= 2; ++i)
      if (const TPSCustomNode* n = l->GetNode(i); n && n->ConstraintIndex > 0) lastLine[n] = p;
  }
  // A node's row sits right after its last line: its row and column then
  // reach back over its own lines only, and the matrix of a network of
  // many lines stays banded (the rows of all nodes after all lines would
  // join every line to every node in the profile, and the factorisation
  // would grow with the cube of the node count). The nodes no dynamic line
  // reaches come last. Every node still follows all of its lines.
  std::vector<std::vector<TPSCustomNode*>> after(lines);
  std::vector<TPSCustomNode*> apart;
  // Walking the systems rather than the hash map keeps the numbering the same from run to run.
  for (const auto& ps : PSList())
    for (int k = 0; ps->Enabled && k < ps->PSNodeCount(); ++k) {
      TPSCustomNode* n = ps->GetPSNode(k);
      // Up to here only the sign of ConstraintIndex matters; the final numbers are written below.
      if (n->ConstraintIndex <= 0) continue;
      const auto it = lastLine.find(n);
      (it == lastLine.end() ? apart : after[it->second]).push_back(n);
    }
  fLineStart.assign(lines, 0);
  int at = 0;
  for (size_t p = 0; p < lines; ++p) {
    // Places are counted from 1, so this is the number of places already taken and the line's
    // first state is one higher.
    fLineStart[p] = at;
    at += DynamicLineList[p]->ODESize();
    for (TPSCustomNode* n : after[p]) n->ConstraintIndex = ++at;
  }
  for (TPSCustomNode* n : apart) n->ConstraintIndex = ++at;
  return s;
}

int TPSManager::ConstraintSize() {
  int s = 0;
  for (const auto& ps : PSList()) s += ps->ConstraintSize();
  return s;
}

// Index is set anew for each line from fLineStart, so the value passed in does not shift the
// numbering.
void TPSManager::InitODE(sim::TODESolver& Solver, numerics::TMatrixProfiled& Matrix, int& Index) {
  // The numbering of ODESize: each line's states at their place, the
  // nodes' rows between the lines.
  ODESize();
  for (size_t p = 0; p < DynamicLineList.size(); ++p) {
    if (DynamicLineList[p]->ODESize() == 0) continue;
    Index = fLineStart[p];
    DynamicLineList[p]->InitODE(Solver, Matrix, Index);
  }
  for (const auto& ps : PSList()) ps->InitODE(Solver, Matrix);
  // The systems' start pressures may have moved the lines' end pressures.
  for (TPSLine* l : DynamicLineList) l->Dyn.SetArrayFromPQ(Solver.X);
}

void TPSManager::ComputeEquations(sim::TODESolver& Solver, numerics::MatrRPtr M, numerics::VectRPtr B,
                                  bool ComputeMatrix) {
  // The iteration's states: the lines' and the line nodes' from the
  // solver's prediction, the chambers' pressures as the last force
  // evaluation left them.
  // (The lines' air stays that of the force evaluation, which the
  // chambers' air was balanced against.)
  for (TPSLine* l : DynamicLineList)
    if (l->ODESize() > 0) l->Dyn.SetPQFromArray(Solver.pred);
  for (const auto& ps : PSList()) ps->TakeNodePressures(Solver.pred);
  // Must follow the node pressures taken above and precede the line equations, which otherwise
  // would work with the previous end pressures.
  SetODEBoundaryConditions();
  for (TPSLine* l : DynamicLineList) l->ComputeEquations(Solver, M, B, ComputeMatrix);
  for (const auto& ps : PSList()) ps->ComputeODEConstraints(Solver, M, B, ComputeMatrix);
}

void TPSManager::SetODEBoundaryConditions() {
  for (TPSLine* l : DynamicLineList) l->SetODEBoundaryConditions();
}

// Messages already in the list on entry make the result false, so the caller should pass an empty
// one.
bool TPSManager::Verify(std::vector<std::string>& Messages, bool EnabledOnly) {
  for (TPSSimAirSpring* a : ASTList()) a->Verify(&Messages);
  for (TPSSimAirSpring* a : DiffAirSprings()) a->Verify(&Messages);
  bool result = Messages.empty();
  if (!PSList().empty() && EnabledOnly)
    for (TPSSimAirSpring* a : ASTList()) {
      // A spring may serve one enabled system at most; disabled systems do not count.
      const auto users = std::count_if(PSList().begin(), PSList().end(),
                                       [a](const auto& s) { return s->Enabled && s->ASTIncluded(*a); });
      if (users > 1) {
        Messages.push_back(TextWithArgument(TextAirSpringInTwoSystems, a->FullName()));
        result = false;
      }
    }
  bool anyEnabled = false;
  for (const auto& s : PSList()) {
    anyEnabled = anyEnabled || s->Enabled;
    // Checking goes on after a failure, so that all messages are collected in one pass.
    if (s->Enabled || !EnabledOnly)
      if (!s->Verify(Messages)) result = false;
  }
  if (sim::IntegrationMethod == sim::ElementParallelSolverMode && anyEnabled) {
    Messages.push_back(base::LocalisedStrings(2310));
    result = false;
  }
  return result;
}

void TPSManager::EarlyFinish() {
  if (!AcceptASState) return;
  const int answer =
      base::ShowProgramMessage(base::LocalisedStrings(2398), base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false);
  if (answer != platform::mrYes) {
    AcceptASState = false;
    return;
  }
  // On Yes the flag stays set, and SimulationStart(false) later brings the kept state back.
  if (RunServices().KeepReachedState) RunServices().KeepReachedState();
  for (TPSSimAirSpring* a : ASTList()) a->AcceptActualState();
  for (const auto& s : PSList()) s->AcceptActualState();
}

// ---------------------------------------------------------------- rigid-chamber strings

std::string TPSManager::SaveRigidChamberDataAsString() const {
  // Only the first enabled system in list order is written; with none the string is empty.
  for (const auto& s : PSList())
    if (s->Enabled) return s->RigidChamberData();
  return {};
}

void TPSManager::ReadRigidChamberDataFromString(TPneumaticSystem& System, const std::string& Text) {
  std::vector<std::string> lines;
  size_t start = 0;
  // The <= lets a final newline yield one more, empty line: "a\nb" gives two lines, "a\nb\n"
  // three.
  while (start <= Text.size()) {
    size_t end = Text.find('\n', start);
    std::string line = Text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  // Checked before anything is written, so a wrong line count leaves every chamber untouched.
  if (lines.size() != System.RigidChamberList.size()) return;
  // The chambers take the new values in place: connections keep pointing at
  // them.
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string key, value;
    base::SplitKeyValue(lines[i], key, value);
    if (key != "rigid_chamber_data") continue;
    // Supplies the defaults for values missing at the end: "rigid_chamber_data=0.5" sets the
    // volume to 0.5 and resets Pressure0 and n.
    TPSRigidChamber fresh(&System);
    numerics::TDoubleArray list;
    base::ParseRealList(value, list, ',');
    TPSRigidChamber& c = *System.RigidChamberList[i];
    c.SetVolume(list.size() > 0 ? list[0] : fresh.GetVolume());
    c.Pressure0 = list.size() > 1 ? list[1] : fresh.Pressure0;
    c.n = list.size() > 2 ? list[2] : fresh.n;
  }
}

// ---------------------------------------------------------------- start values

// Two entries per air spring (its nominal force in kN and its nominal
// height), then the systems' local nodes.
int TPSManager::InitialCount() const {
  int n = 2 * int(ASTList().size());
  for (const auto& s : PSList()) n += s->InitialCount();
  return n;
}

// Uses the same order as the value getter and setter. With three springs, index 5 is the height of
// the third; index 7 becomes 1, and if the first system has one entry, it becomes entry 0 of the
// second.
std::string TPSManager::GetInitialName(int Index) const {
  if (Index < 0) return {};
  const int springs = 2 * int(ASTList().size());
  if (Index < springs)
    return ASTList()[size_t(Index / 2)]->FullName() + (Index % 2 == 0 ? " Force0" : " Height0");
  Index -= springs;
  for (const auto& s : PSList()) {
    if (Index < s->InitialCount()) return s->GetInitialName(Index);
    Index -= s->InitialCount();
  }
  return {};
}

double TPSManager::GetInitialValue(int Index) const {
  if (Index < 0) return 0;
  const int springs = 2 * int(ASTList().size());
  if (Index < springs) return ASTList()[size_t(Index / 2)]->Nominal(Index % 2);
  Index -= springs;
  for (const auto& s : PSList()) {
    if (Index < s->InitialCount()) return s->GetInitialValue(Index);
    Index -= s->InitialCount();
  }
  return 0;
}

// An index outside the range is ignored, where the getters return an empty name or 0.
void TPSManager::SetInitialValue(int Index, double Value) {
  if (Index < 0) return;
  const int springs = 2 * int(ASTList().size());
  if (Index < springs) {
    // The nominal force is kept in kN, as it is shown.
    ASTList()[size_t(Index / 2)]->SetNominal(Index % 2, Value);
    return;
  }
  Index -= springs;
  for (const auto& s : PSList()) {
    if (Index < s->InitialCount()) {
      s->SetInitialValue(Index, Value);
      return;
    }
    Index -= s->InitialCount();
  }
}

}  // namespace zq::modules::pneumatics
