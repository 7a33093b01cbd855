#pragma once
// Finish conditions of a run: three conditions, the first always in force,
// the second and third switched on as needed. Each compares the value of a
// variable (the model time without one) with a constant; the results are
// joined by OR or AND, AND before OR, or bracketed. A ".fin" file holds
// them:
//
//   with finishcondition;
//     enabled=true|false;
//     opcode=<0 >, 1 >=, 2 <, 3 <=>;
//     value=<constant>;
//     operator=<0 OR, 1 AND>;
//     grouped=true|false;           (this condition and the next bracketed)
//   [the variable's "with grvar;" record]
//   ... (three conditions)
//   with end;

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/StringList.h"
#include "results/VariableInfo.h"

namespace zq::results {

enum TLogicalOperations { loGreater = 0, loGreaterOrEqual = 1, loLess = 2, loLessOrEqual = 3 };
enum TLogicalOperators { logicalOR = 0, logicalAND = 1 };
enum TConditionType { ctTime = 0, ctDistance = 1, ctOther = 2 };

class TFinishCondition {
 public:
  TFinishCondition() { SetToTime10seconds(); }
  // Time greater than 10, joined by OR, not bracketed (the variable goes).
  void SetToTime10seconds();
  // A variable of Class (kind Kind unless -1, element 1, the localised name
  // and comment, quantity LocType) compared with Constant.
  void CreateDefaultCondition(const base::TReadWriteElementClass* Class, int Kind, int LocType, double Constant,
                              TLogicalOperations Operation);
  void SaveToStringList(TStringList& Lines, int Indent) const;
  // Renews CurrentValue and compares it; a comparison with NaN is false,
  // an unknown comparison code always holds.
  bool Fulfilled();
  // The share of the way to the constant for > and >= with a positive
  // constant (at least 0, above 1 kept); -1 otherwise.
  double FinishRatio() const;
  bool IsTimeCondition() const { return !VariableInfo; }
  std::string Name() const;

  double NumericalConstant = 10.0;
  std::unique_ptr<TVariableInfo> VariableInfo;
  bool Enabled = false;
  int32_t LogicalOperation = loGreater;
  bool NextConditionGrouped = false;
  int32_t LogicalOperator = logicalOR;
  double CurrentValue = 0;
  // The line of the file read last that gave NumericalConstant (0: none).
  int ValueLine = 0;

 private:
  double Value() const;
};

class TFinishConditions;

// The editor of a set of conditions: a panel of three rows that a host
// window takes in. The windows' library installs the factory; without one
// the set has no editor.
class TFinishConditionEditor {
 public:
  virtual ~TFinishConditionEditor() = default;
  // Binds the set and shows it.
  virtual void Bind(TFinishConditions* Conditions) = 0;
  // Shows the set's conditions again.
  virtual void Initialise() = 0;
  virtual void SetReadOnly(bool Value) = 0;
  // Moves the editor's panel into Host (a window control).
  virtual void MovePanelTo(TObject* Host) = 0;
  // Gives the panel back to the editor's own window.
  virtual void GetPanelBack() = 0;
};
extern std::function<std::unique_ptr<TFinishConditionEditor>()> FinishConditionEditorFactory;

class TFinishConditions {
 public:
  // Three conditions of time > 10; the first in force.
  TFinishConditions();
  // Gives the editor's panel back and frees the editor.
  ~TFinishConditions();
  TFinishConditions(const TFinishConditions&) = delete;
  TFinishConditions& operator=(const TFinishConditions&) = delete;
  int Count() const { return int(List.size()); }
  TFinishCondition& GetItem(int i) { return *List[size_t(i)]; }
  // Every condition tested once, joined as the operators and brackets say.
  bool Fulfilled();
  double FinishRatio() const;
  bool TimeConditionPresented() const;
  double TimeFinish() const;
  bool RailwayDistanceConditionPresented() const;
  double RailwayDistanceFinish() const;
  TConditionType GetConditionType(int i) const;
  double GetConstantValue(int i) const;
  // Every condition time >= 10 and disabled (operators and brackets kept),
  // then the first in force.
  void Clear();
  // The first condition back to time > 10 (its switch kept).
  void SetDefaultCondition();
  // False and nothing changed for a missing file; read errors are shown
  // after the reading, which still answers true.
  bool LoadFromFile(const std::string& FileName);
  // True when the file was written; message 48 (not created) or 47 (not
  // written) and false otherwise; nothing for an empty name.
  bool SaveToFile(const std::string& FileName) const;

  // The editor, made on the first Show (bound to this set, given its
  // read-only state), shown again and its panel moved into Host; nothing
  // for no host or without an editor factory.
  void Show(TObject* Host);
  void GetPanelBack();
  TFinishConditionEditor* Form() const { return fForm.get(); }
  void SetReadOnly(bool Value);

  bool ReadOnly = false;
  bool Modified = false;
  std::vector<std::unique_ptr<TFinishCondition>> List;
  // The read error of the last LoadFromFile (0: none), the line it met it
  // on and the statement.
  int32_t ReadError = 0;
  int ReadErrorLine = 0;
  std::string ReadErrorStatement;
  // The set is the one a LoadFromFile read whole, without an error (Clear
  // and SetDefaultCondition take that back).
  bool ReadFromFile = false;

 private:
  std::unique_ptr<TFinishConditionEditor> fForm;
};

// The program's conditions, made at the start-up of the results unit.
TFinishConditions& CurrentFinishConditions();
bool FinishConditionsExist();
void FreeFinishConditions();

// Unattended runs take their finish conditions from a ".fin" file
// (BatchRunHooks.UseFinishConditions); they then end the run. A condition
// the run would test whose constant is no finite number could never end
// it: the run is refused with a message naming the file, the line and the
// condition. So is a run whose file has a statement in error (its
// conditions are not those the file meant).
void InstallFinishConditionsInRuns();
// The index of the first condition that the set's test uses whose constant
// is no finite number; -1 when there is none.
int FirstNonFiniteCondition(const TFinishConditions& Conditions);
// The refusal of a run whose condition Index (0-based) has such a constant.
// With Path, the file and the line the constant was read from are named.
std::string NonFiniteConditionMessage(const TFinishConditions& Conditions, int Index, const std::string& Path = {});

// Whether the set asks more of a run than its end time: a condition in
// force on a variable, or the second or third condition switched on. A set
// of the first condition on the time alone is the run's end time, which
// the configuration and the inspector keep in the end time itself.
bool TestsMoreThanTheEndTime(const TFinishConditions& Conditions);
// The current conditions become the run's checks (its progress and its
// end, in place of the end time), as an unattended run with a ".fin" file
// has them; RemoveFinishChecks takes them out again.
void InstallFinishChecks();
void RemoveFinishChecks();

// The time at which the first condition ends a run when it is a condition
// on the time that does (time > t or time >= t, t a finite number above
// zero); NaN otherwise.
double FirstConditionEndTime(const TFinishConditions& Conditions);
// A ".fin" file read after the configuration text has the last word on the
// first condition: when the set was read from a file and its first
// condition ends the run at a time, that time becomes the end time (true).
// A run in the simulation window then ends where an unattended run of the
// same files does.
bool EndTimeFromReadConditions(const TFinishConditions& Conditions);

}  // namespace zq::results
