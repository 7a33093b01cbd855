/*
 * Decides when a simulation run ends, by comparing the model time or a variable's value with
 * constants and joining up to three such comparisons with AND and OR. One set for the whole
 * program is created on first use, read from or written to a text file, and shown in an editor
 * panel supplied by a factory. Before a batch run the hook installed at the end loads that set,
 * checks it and plugs callbacks into the integration passes; the callbacks look the set up afresh
 * at each call.
 */
#include "results/FinishConditions.h"

#include <charconv>
#include <cmath>
#include <fstream>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/ReadWriteElement.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "results/SymbolVarInfo.h"
#include "results/VarValues.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/BatchRun.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::results {

namespace {

// Stays null until CurrentFinishConditions is first called, so FinishConditionsExist can ask
// without creating the set.
std::unique_ptr<TFinishConditions> gConditions;

std::string Text(int N, const char* Fallback) {
  std::string t = base::LocalisedStrings(N);
  return t.empty() ? Fallback : t;
}

// Without a precision argument to_chars gives the shortest digits that read back as the same
// double, so 0.1 is written as 0.1 and a saved constant loses nothing.
std::string Shortest(double x) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, x);
  return std::string(buf, r.ptr);
}

// The time of the first tree; before there are trees, the model's time.
double ModelTimeNow() {
  const bool trees = sim::MainObject && sim::TreeList && sim::TreeList->Count() > 0;
  return trees ? sim::MainObject->GetMOTime() : sim::ModelTime;
}

// An operator value other than logicalAND counts as OR.
bool Join(bool A, bool B, int32_t Operator) { return Operator == logicalAND ? A && B : A || B; }

}  // namespace

// --------------------------------------------------------- TFinishCondition

void TFinishCondition::SetToTime10seconds() {
  // A condition without a variable is one on the time, so dropping the variable is what turns this
  // one into a time condition.
  VariableInfo.reset();
  NumericalConstant = 10.0;
  LogicalOperation = loGreater;
  LogicalOperator = logicalOR;
  NextConditionGrouped = false;
}

// Class must create a TVariableInfo, since the cast below is unchecked. The object made here
// serves as a pattern: the condition keeps the copy from MakeInfoCopy and the pattern is freed on
// return. A Kind of -1 leaves the type that the class itself set.
void TFinishCondition::CreateDefaultCondition(const base::TReadWriteElementClass* Class, int Kind, int LocType,
                                              double Constant, TLogicalOperations Operation) {
  std::unique_ptr<TVariableInfo> v(static_cast<TVariableInfo*>(Class->Create(nullptr)));
  if (Kind != -1) v->v_type = Kind;
  v->v_nr = 1;
  v->v_ident = Text(1, "Distance");
  v->v_comment = Text(847, "distance");
  v->v_loctype = LocType;
  VariableInfo = v->MakeInfoCopy(-1);
  NumericalConstant = Constant;
  LogicalOperation = Operation;
}

double TFinishCondition::Value() const {
  if (!VariableInfo) return ModelTimeNow();
  Coordin vec, pt;
  return SafeGetVarValue(VariableInfo.get(), vec, pt);
}

bool TFinishCondition::Fulfilled() {
  // The value is kept in the condition as well as compared, so CurrentValue shows what the latest
  // test saw.
  CurrentValue = Value();
  switch (LogicalOperation) {
    case loGreater: return CurrentValue > NumericalConstant;
    case loGreaterOrEqual: return CurrentValue >= NumericalConstant;
    case loLess: return CurrentValue < NumericalConstant;
    case loLessOrEqual: return CurrentValue <= NumericalConstant;
    // LoadFromFile stores the opcode without a range check; a value outside the four comparisons
    // counts as fulfilled.
    default: return true;
  }
}

// Progress towards the constant: time 2.5 against 10 gives 0.25, and 12 against 10 gives 1.2, as
// nothing caps it above. The result is -1 where a ratio means nothing, that is for the two "less"
// comparisons and for a constant that is zero, negative or NaN.
double TFinishCondition::FinishRatio() const {
  if ((LogicalOperation != loGreater && LogicalOperation != loGreaterOrEqual) || !(NumericalConstant > 0)) return -1;
  const double r = Value() / NumericalConstant;
  return r < 0 ? 0 : r;
}

std::string TFinishCondition::Name() const {
  return VariableInfo ? VariableInfo->GetFullName() : Text(20047, "Time");
}

void TFinishCondition::SaveToStringList(TStringList& Lines, int Indent) const {
  const std::string in(size_t(std::max(Indent, 0)), ' ');
  Lines.Add(in + "with finishcondition;");
  Lines.Add(in + "  enabled=" + (Enabled ? "true; " : "false;"));
  Lines.Add(in + "  opcode=" + std::to_string(LogicalOperation) + "; ");
  Lines.Add(in + "  value=" + Shortest(NumericalConstant) + "; ");
  Lines.Add(in + "  operator=" + std::to_string(LogicalOperator) + "; ");
  Lines.Add(in + "  grouped=" + (NextConditionGrouped ? "true; " : "false;"));
  // The variable's record follows the keys because LoadFromFile gives a variable to the condition
  // read last. A time condition writes no such record, and its absence is what marks it when read
  // back.
  if (VariableInfo) VariableInfo->Save(Lines);
}

// -------------------------------------------------------- TFinishConditions

std::function<std::unique_ptr<TFinishConditionEditor>()> FinishConditionEditorFactory;

TFinishConditions::~TFinishConditions() {
  // The panel may sit in a host given to Show, so it is taken back before the form that owns it is
  // destroyed.
  if (fForm) fForm->GetPanelBack();
  fForm.reset();
}

void TFinishConditions::Show(TObject* Host) {
  if (!Host) return;
  if (!fForm) {
    // Without a registered factory, or when it yields nothing, Show does nothing and a later call
    // tries again.
    if (!FinishConditionEditorFactory) return;
    fForm = FinishConditionEditorFactory();
    if (!fForm) return;
    fForm->Bind(this);
    fForm->SetReadOnly(ReadOnly);
  }
  // Binding happens once, when the form is made, but Initialise runs at every Show.
  fForm->Initialise();
  fForm->MovePanelTo(Host);
}

void TFinishConditions::GetPanelBack() {
  if (fForm) fForm->GetPanelBack();
}

void TFinishConditions::SetReadOnly(bool Value) {
  ReadOnly = Value;
  if (fForm) fForm->SetReadOnly(Value);
}

TFinishConditions::TFinishConditions() {
  // Fulfilled indexes the first three items directly, so the list must keep at least these three.
  for (int i = 0; i < 3; ++i) {
    List.push_back(std::make_unique<TFinishCondition>());
    List.back()->Enabled = i == 0;
  }
}

bool TFinishConditions::Fulfilled() {
  TFinishCondition &c1 = *List[0], &c2 = *List[1], &c3 = *List[2];
  const int n = 1 + (c2.Enabled ? 1 : 0) + (c3.Enabled ? 1 : 0);
  const bool f1 = c1.Fulfilled();
  if (n == 1) return f1;
  // Each condition that takes part is evaluated before any joining, so its CurrentValue is
  // refreshed even when an earlier result already settles the answer.
  const bool f2 = c2.Fulfilled();
  if (n == 2) return Join(f1, f2, c1.LogicalOperator);
  const bool f3 = c3.Fulfilled();
  const int32_t op1 = c1.LogicalOperator, op2 = c2.LogicalOperator;
  const bool g1 = c1.NextConditionGrouped, g2 = c2.NextConditionGrouped;
  // Grouping acts when just one of the two flags is set. With results true, false, false and
  // operators OR, AND, grouping the first pair gives (true or false) and false, which is false;
  // without grouping, AND binds first and true or (false and false) is true.
  if (g1 && !g2) return Join(Join(f1, f2, op1), f3, op2);
  if (g2 && !g1) return Join(f1, Join(f2, f3, op2), op1);
  // AND binds before OR.
  if (op1 == logicalAND && op2 == logicalOR) return Join(f1 && f2, f3, logicalOR);
  if (op1 == logicalOR && op2 == logicalAND) return f1 || (f2 && f3);
  // Reached with two equal operators, where the order of joining does not change the result.
  return Join(Join(f1, f2, op1), f3, op2);
}

double TFinishConditions::FinishRatio() const {
  int enabled = 0;
  const TFinishCondition* only = nullptr;
  for (const auto& c : List)
    if (c->Enabled) {
      ++enabled;
      only = c.get();
    }
  if (enabled == 0) return -1;
  // A single enabled condition reports its own progress, whether it is on the time or on a
  // variable.
  if (enabled == 1) return only->FinishRatio();
  // With several enabled, the first time condition speaks for the whole set; without one there is
  // no estimate and the result is -1.
  for (const auto& c : List)
    if (c->Enabled && c->IsTimeCondition()) return c->FinishRatio();
  return -1;
}

bool TFinishConditions::TimeConditionPresented() const {
  for (const auto& c : List)
    if (c->Enabled && c->IsTimeCondition()) return true;
  return false;
}

double TFinishConditions::TimeFinish() const {
  // Stays 1e100 when no enabled condition is on the time. Otherwise the smallest constant wins, so
  // times 30 and 12 give 12.
  double t = 1e100;
  for (const auto& c : List)
    if (c->Enabled && c->IsTimeCondition()) t = std::min(t, c->NumericalConstant);
  return t;
}

bool TFinishConditions::RailwayDistanceConditionPresented() const {
  for (const auto& c : List)
    if (c->Enabled && c->VariableInfo && c->VariableInfo->v_loctype == 68) return true;
  return false;
}

// Uses the same test as RailwayDistanceConditionPresented, and the two must stay alike. A result
// of 0 may also mean that no such condition is enabled, so ask that method first.
double TFinishConditions::RailwayDistanceFinish() const {
  for (const auto& c : List)
    if (c->Enabled && c->VariableInfo && c->VariableInfo->v_loctype == 68) return c->NumericalConstant;
  return 0;
}

// Disabled conditions are classified too; an index outside the list gives ctOther.
TConditionType TFinishConditions::GetConditionType(int i) const {
  if (i < 0 || i >= Count()) return ctOther;
  const TFinishCondition& c = *List[size_t(i)];
  if (!c.VariableInfo) return ctTime;
  return c.VariableInfo->IsDistance() ? ctDistance : ctOther;
}

double TFinishConditions::GetConstantValue(int i) const {
  return i < 0 || i >= Count() ? 0 : List[size_t(i)]->NumericalConstant;
}

// Leaves a single enabled condition, time at or beyond 10, so that a set emptied before loading
// still has an end.
void TFinishConditions::Clear() {
  ReadFromFile = false;
  for (const auto& c : List) {
    c->ValueLine = 0;
    c->Enabled = false;
    c->LogicalOperation = loGreaterOrEqual;
    c->NumericalConstant = 10.0;
    c->VariableInfo.reset();
  }
  if (!List.empty()) List[0]->Enabled = true;
}

void TFinishConditions::SetDefaultCondition() {
  ReadFromFile = false;
  if (List.empty()) return;
  TFinishCondition& c = *List[0];
  c.VariableInfo.reset();
  c.SetToTime10seconds();
}

bool TFinishConditions::SaveToFile(const std::string& FileName) const {
  if (FileName.empty()) return false;
  TStringList lines;
  // Disabled conditions are written as well, because the reader assigns records by position:
  // leaving out the second would move the third into its place.
  for (const auto& c : List) c->SaveToStringList(lines, 0);
  lines.Add("with end;");
  // Written as the model texts are, so that the reader decodes it the same
  // way: the ANSI code page when every character fits it, else UTF-8 with a
  // byte-order mark; the old file stays whole until the new one is complete.
  try {
    base::WriteModelTextFile(FileName, lines);
  } catch (const EInOutError&) {
    base::ShowSimulationError(48, FileName, 1);
    return false;
  }
  return true;
}

bool TFinishConditions::LoadFromFile(const std::string& FileName) {
  {
    // A missing file returns before Clear, so the present conditions survive. The inner block
    // closes the probe before the reader opens the same file.
    std::ifstream probe(FileName, std::ios::binary);
    if (!probe) return false;
  }
  Clear();
  ReadError = ReadErrorLine = 0;
  ReadErrorStatement.clear();
  try {
    base::TReadUtil reader(FileName);
    // Position of the condition being filled; -1 until the first finishcondition record.
    int index = -1;
    std::string s;
    base::ReadSectionHeader(reader, s);
    // At the top of each pass s must already hold the next section header, so each branch that
    // continues has to leave one there.
    while (reader.Err_Code == 0 && !reader.FlagEnd) {
      const std::string name = LowerCase(base::RemoveBlanks(s));
      if (name == "withend") break;
      if (name == "withfinishcondition") {
        if (++index >= Count()) {
          reader.Err_Code = 7;  // a condition beyond the third
          break;
        }
        for (;;) {
          base::ReadSectionHeader(reader, s);
          // A statement beginning with "with" ends the keys of this condition and stays in s for
          // the outer loop to handle.
          if (reader.FlagEnd || reader.Err_Code != 0 || StartsStr("with", LowerCase(base::RemoveBlanks(s)))) break;
          std::string key, value;
          base::SplitParameter(s, key, value, reader);
          if (reader.Err_Code != 0) break;
          TFinishCondition& c = *List[size_t(index)];
          int32_t err = 0;
          if (key == "enabled") {
            c.Enabled = value == "true";
          } else if (key == "opcode") {
            c.LogicalOperation = base::ReadIntegerValue(value, err);
          } else if (key == "value") {
            c.NumericalConstant = base::ReadRealValue(value, err);
            // Kept so that a later message about the constant can name its line.
            c.ValueLine = reader.index + 1;
          } else if (key == "operator") {
            c.LogicalOperator = base::ReadIntegerValue(value, err);
          } else if (key == "grouped") {
            c.NextConditionGrouped = value == "true";
          } else {
            err = 7;
          }
          if (err != 0) {
            reader.Err_Code = err;
            break;
          }
        }
        // The key loop has already read the next header into s; reading another here would skip a
        // record.
        continue;
      }
      if (name == "withgrvar" || name == "withoprlist") {
        // The current condition's variable, when there is one.
        std::unique_ptr<TVariableInfo> owned = ReadVariableAfterHeader(name == "withoprlist", reader, 1);
        if (owned && index >= 0 && index < Count()) List[size_t(index)]->VariableInfo = std::move(owned);
        if (reader.FlagEnd || reader.Err_Code != 0) break;
        // Unlike the key loop, reading a variable does not hand back a header, so the next one is
        // fetched here.
        base::ReadSectionHeader(reader, s);
        continue;
      }
      reader.Err_Code = 8;
      break;
    }
    // A bad statement that starts a section gets the same code as an unknown section header above.
    if (reader.Err_Code == base::rcBadStatement && StartsStr("with ", s)) reader.Err_Code = 8;
    ReadError = reader.Err_Code;
    ReadErrorLine = reader.Err_Code != 0 ? reader.index + 1 : 0;
    ReadErrorStatement = reader.Err_Code != 0 ? s : std::string();
    if (reader.Err_Code != 0)
      base::ShowProgramMessage(Text(347, "Error in the model text: ") + s, base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
    ReadFromFile = reader.Err_Code == 0;
    // True means that the file was gone through, not that it was free of errors: after a bad
    // statement the conditions read so far remain, so callers must look at ReadError or
    // ReadFromFile.
    return true;
  } catch (const EFatalError&) {
    // Passed on to the caller ahead of the general handler below, which would turn it into a
    // message and a false result.
    throw;
  } catch (const std::exception&) {
    base::ShowProgramMessage(Format(Text(1816, "The finish conditions %s cannot be read."), {FileName}),
                             base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
    // An exception may leave the set half filled, so it goes back to its default state.
    Clear();
    return false;
  }
}

// ------------------------------------------------------------- the program's

TFinishConditions& CurrentFinishConditions() {
  if (!gConditions) gConditions = std::make_unique<TFinishConditions>();
  return *gConditions;
}

bool FinishConditionsExist() { return gConditions != nullptr; }

void FreeFinishConditions() { gConditions.reset(); }

int FirstNonFiniteCondition(const TFinishConditions& Conditions) {
  const auto& list = Conditions.List;
  if (list.size() < 3) return -1;
  // The test joins the first n conditions, n counting the first and each
  // further enabled one.
  const size_t n = 1 + (list[1]->Enabled ? 1 : 0) + (list[2]->Enabled ? 1 : 0);
  // The result counts from 0, so 1 means the second condition; the message function adds one for
  // the reader.
  for (size_t i = 0; i < n; ++i)
    if (!std::isfinite(list[i]->NumericalConstant)) return int(i);
  return -1;
}

std::string NonFiniteConditionMessage(const TFinishConditions& Conditions, int Index, const std::string& Path) {
  const TFinishCondition& b = *Conditions.List[size_t(Index)];
  // The constant by its shortest text, as it would be written back.
  const std::string constant = Shortest(b.NumericalConstant);
  if (Path.empty())
    return Format(Text(93300, "The constant of finish condition %s is not a finite number (%s); the run does not start."),
                  {IntToStr(Index + 1), constant});
  return Format(Text(90541, "%s, line %s, key value: the constant of finish condition %s is not a finite number (%s); "
                            "the run does not start."),
                {Path, IntToStr(b.ValueLine), IntToStr(Index + 1), constant});
}

bool TestsMoreThanTheEndTime(const TFinishConditions& Conditions) {
  const auto& list = Conditions.List;
  if (list.empty()) return false;
  // Any enabled condition after the first is enough, even one on the time; otherwise it depends on
  // whether the first one looks at a variable.
  for (size_t i = 1; i < list.size(); ++i)
    if (list[i]->Enabled) return true;
  return !list[0]->IsTimeCondition();
}

void InstallFinishChecks() {
  // The callbacks fetch the set at each call instead of holding a reference, so they remain valid
  // after FreeFinishConditions; a call then creates a default set.
  sim::RunModelPasses.FinishRatio = [] { return CurrentFinishConditions().FinishRatio(); };
  sim::RunModelPasses.FinishConditionsHold = [](bool BeforeStart) {
    TFinishConditions& set = CurrentFinishConditions();
    // Before the start the first condition alone is tested; during the run the joined result
    // counts.
    return BeforeStart ? set.GetItem(0).Fulfilled() : set.Fulfilled();
  };
}

void RemoveFinishChecks() {
  sim::RunModelPasses.FinishRatio = nullptr;
  sim::RunModelPasses.FinishConditionsHold = nullptr;
}

// NaN stands for "no end time". Time > 10 gives 10, while time < 10, a condition on a variable or
// a constant of 0 gives NaN.
double FirstConditionEndTime(const TFinishConditions& Conditions) {
  if (Conditions.List.empty()) return std::nan("");
  const TFinishCondition& c = *Conditions.List[0];
  if (!c.IsTimeCondition() || (c.LogicalOperation != loGreater && c.LogicalOperation != loGreaterOrEqual) ||
      !std::isfinite(c.NumericalConstant) || !(c.NumericalConstant > 0))
    return std::nan("");
  return c.NumericalConstant;
}

// The end time of the simulation is changed just when the set came from a file read without error
// and its first condition names a usable time.
bool EndTimeFromReadConditions(const TFinishConditions& Conditions) {
  if (!Conditions.ReadFromFile) return false;
  const double t = FirstConditionEndTime(Conditions);
  if (!std::isfinite(t)) return false;
  sim::Tout = t;
  return true;
}

void InstallFinishConditionsInRuns() {
  // Returns 1 when the conditions govern the run, 0 when none were loaded and -1 when the run must
  // not start.
  sim::BatchRunHooks.UseFinishConditions = [](const std::string& ModelDir, const std::string& FinFile, double EndTime,
                                              bool EndGiven) -> int {
    TFinishConditions& c = CurrentFinishConditions();
    const std::string path = FinFile.empty() ? ModelDir + "/last.fin" : FinFile;
    // Checks left from an earlier run are taken off first, since several paths below return
    // without installing new ones.
    RemoveFinishChecks();
    bool use = false;
    // A missing last.fin is passed over silently; a missing file that was asked for by name is
    // reported.
    if (std::ifstream(path, std::ios::binary).good()) {
      use = c.LoadFromFile(path);
      // A file there that cannot be read (told by message 1816).
      if (!use) return -1;
    } else if (!FinFile.empty()) {
      base::ShowProgramMessage(Format(Text(19, "Cannot read the file %s."), {path}), base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
    }
    if (!use) return 0;
    // LoadFromFile also returns true after a bad statement, so the error has to be looked for
    // separately.
    if (c.ReadError != 0) {
      base::ShowProgramMessage(Format(Text(90544, "%s, line %s: the statement %s cannot be read; the run does not start."),
                                      {path, IntToStr(c.ReadErrorLine), c.ReadErrorStatement}),
                               base::mtError, base::TMsgDlgButtons{base::mbOK}, 0, false);
      return -1;
    }
    // An end time given for the run replaces the first condition: 30 makes it time > 30, joined to
    // any others by OR. Its line number is cleared because the constant no longer comes from the
    // file.
    if (EndGiven) {
      c.GetItem(0).SetToTime10seconds();
      c.GetItem(0).NumericalConstant = EndTime;
      c.GetItem(0).ValueLine = 0;
    }
    // Done after the replacement above, so an unusable constant in the file does no harm when the
    // given end time takes its place.
    if (const int bad = FirstNonFiniteCondition(c); bad >= 0) {
      base::ShowProgramMessage(NonFiniteConditionMessage(c, bad, path), base::mtError,
                               base::TMsgDlgButtons{base::mbOK}, 0, false);
      return -1;
    }
    InstallFinishChecks();
    // Conditions that never hold would run the model on without end: when
    // they have not held by the end time (or by the latest time a condition
    // on the time names), the run ends there and says so.
    double bound = EndTime;
    // The latest time wins: an end time of 20 and an enabled time condition of 35 give a bound of
    // 35, so the bound does not cut that condition short.
    for (const auto& cond : c.List)
      if (cond->Enabled && cond->IsTimeCondition() && std::isfinite(cond->NumericalConstant))
        bound = std::max(bound, cond->NumericalConstant);
    // Takes the place of the callback InstallFinishChecks has just set, so it must come after it.
    // Without a finite positive bound the plain callback stays. Bound and path are captured by
    // value because the callback outlives this function.
    if (std::isfinite(bound) && bound > 0)
      sim::RunModelPasses.FinishConditionsHold = [bound, path](bool BeforeStart) {
        TFinishConditions& set = CurrentFinishConditions();
        if (BeforeStart) return set.GetItem(0).Fulfilled();
        if (set.Fulfilled()) return true;
        // The small relative margin lets a time that rounding left just short of the bound count
        // as reached: for 100 the threshold lies 1e-10 lower.
        if (!(sim::CurrSimParams.ModelTime >= bound * (1 - 1e-12))) return false;
        base::ShowProgramMessage(
            Format(Text(90545, "The finish conditions of %s have not held by the time %s s; the run ends there."),
                   {path, FloatToStrGeneral(bound, 10)}),
            base::mtWarning, base::TMsgDlgButtons{base::mbOK}, 0, false);
        return true;
      };
    return 1;
  };
}

}  // namespace zq::results
