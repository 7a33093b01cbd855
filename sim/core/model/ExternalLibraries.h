#pragma once
// The user libraries of a run: shared objects with named inputs and outputs
// that take part in a simulation. Their continuous state variables are
// integrated with the model's own first-order coordinates: the root
// simulation subsystem carries them, library after library in list order,
// as the last NSimulinkVariables entries of its auxiliary variables (before
// those of the equations library's first- and second-order equations), and
// their derivatives are the list's array (GetFirstDerivPointer).
//
// The program has one list (SimulExternalLibraries), made at start-up with
// its OnChangeEquationSet bound to the simulation data module, which keeps
// the root subsystem's NSimulinkVariables equal to TotalStateVarCount.
// The simulation reaches the libraries only through it: the tree equations
// and the element-wise solver take the derivatives from it, and a change of
// identifier values hands the libraries their parameters (SetParameters).
//
// This is the list with the library's common part. A library is active only
// while its shared object is loaded; binding a library to its shared object
// and calling it during a run belong to the library kinds that derive from
// TSimulExternalLibrary (DllLoaded, SetParameters), so a library of this
// class alone is never active and the list then takes no part in a run.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "numerics/DyxSt.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"

namespace zq::sim {

class TSimSubsystem;
class TSimulExternalLibraryList;

// Sender: the list (or the library) whose state changed.
using TLibraryListEvent = std::function<void(TObject* Sender)>;

// The interface a library's shared object follows: none recognised yet, the
// "SIM_" export set, the "EXT_" set, a block-editor model run through the
// block-editor runtime (the "EXT_" set with EXT_LoadModel), a SimInTech model
// ("INFO_FUNC", "RUN_FUNC", "INIT_FUNC").
enum TZQExtLibraryStyle { lsNone, lsSimulink, lsExtLibrary, lsBlockEditor, lsSimInTech };

// Selects a library's inputs or its outputs.
enum TInputOutput { ioInput, ioOutput };

class TSimulExternalLibrary : public TObject {
  ZQ_CLASS(TSimulExternalLibrary, TObject)
 public:
  TSimulExternalLibrary() = default;
  ~TSimulExternalLibrary() override = default;

  // The user's switch is on and the shared object is loaded: a library that
  // is not loaded is never active, whatever its switch says.
  bool Active() const { return DllLoaded() && fActive; }
  // A different value is stored and marks the library changed.
  void SetActive(bool Value);
  const std::string& Caption() const { return fCaption; }
  // A different caption (compared exactly) is stored and marks the library
  // changed.
  void SetCaption(const std::string& Value);
  bool Changed() const { return fChanged; }
  // Stores Value; a changed library marks its list changed.
  virtual void SetChanged(bool Value);

  // The library's shared object is loaded.
  virtual bool DllLoaded() const { return false; }

  // The file the library was loaded from (a shared object or a block-editor
  // model); empty while none is bound.
  const std::string& Filename() const { return fFileName; }
  int InputCount() const { return fInputCount; }
  int OutputCount() const { return fOutputCount; }
  TZQExtLibraryStyle LibraryStyle() const { return fLibraryStyle; }

  // The name the library gave input (output) Index, from 0; a name it did
  // not give, or gave empty, is text 907 (908) followed by Index + 1.
  std::string GetInputNames(int Index) const;
  std::string GetOutputNames(int Index) const;
  // An input or output as a model variable: "In:" or "Out:", its name and
  // the caption in parentheses.
  std::string GetStandardVariableName(TInputOutput aInputOutput, int aIndex) const;
  // Text 1487 with the caption, text 1485 (input) or 1486 (output) and the
  // name.
  std::string GetStandardVariableComment(TInputOutput aInputOutput, int aIndex) const;
  // The current value of an input or output; 0 at this level.
  virtual double GetVariableValue(TInputOutput aInputOutput, int aInputOutputIndex) const;
  // Hands the current parameter values to the library.
  virtual void SetParameters() {}

  // The run protocol: the start of a run (also for an inactive library),
  // one evaluation of an active library at the model's current iterate
  // (its states through GetStateVariables, its derivatives through
  // SetDerivative), the outputs of an inactive library at an evaluation,
  // each accepted step of an active library, and the end of a run.
  virtual void StartIntegration() {}
  virtual void Calculate() {}
  virtual void PutOutputsToIdentifiers() {}
  virtual void StepConfirmed() {}
  virtual void StopIntegration() {}

  // Continuous plus discrete state variables.
  int StateVarCountTotal() const { return fStateVarCount + fStateVarCountDisc; }
  TSimulExternalLibraryList* Owner() const { return fOwner; }
  // The state values read last (StateVarCountTotal of them).
  const std::vector<double>& X() const { return fX; }

 protected:
  // The library's states from the model's coordinates, when the list knows
  // where they are (FirstCoordPointer); states beyond those the model
  // carries read 0.
  void GetStateVariables();
  // The derivative of state i (from 0) into the list's array; nothing
  // outside the array.
  void SetDerivative(int i, double Value);

  int fStateVarCount = 0;
  int fStateVarCountDisc = 0;
  std::vector<double> fX;

  std::string fFileName;
  int fInputCount = 0;
  std::vector<std::string> fInputNames;
  TZQExtLibraryStyle fLibraryStyle = lsNone;
  int fOutputCount = 0;
  std::vector<std::string> fOutputNames;
  // The switch and the caption as a file gives them: stored without
  // marking the library changed.
  void StoreActive(bool Value) { fActive = Value; }
  void StoreCaption(const std::string& Value) { fCaption = Value; }

 private:
  friend class TSimulExternalLibraryList;
  bool fActive = true;
  bool fChanged = false;
  std::string fCaption;
  TSimulExternalLibraryList* fOwner = nullptr;
};

class TSimulExternalLibraryList : public TObject {
  ZQ_CLASS(TSimulExternalLibraryList, TObject)
 public:
  TSimulExternalLibraryList() = default;
  // Destroys every library.
  ~TSimulExternalLibraryList() override;

  int Count() const { return int(fLibraries.size()); }
  // The library at Index (from 0); null outside.
  TSimulExternalLibrary* GetLibrary(int Index) const;
  // The libraries as the model's element list of external interfaces (kind
  // 24): the list's own order, owned by the list.
  TListOf<TObject>* GetInterfaceList() { return &fInterfaceList; }
  // The first library whose caption equals aCaption exactly (letter case
  // counts), or null; its index, or -1.
  TSimulExternalLibrary* GetLibraryByCaption(const std::string& aCaption) const;
  int GetLibraryIndexByCaption(const std::string& aCaption) const;
  // GetVariableValue of the library of that caption; 0 when there is none.
  double GetVariableValue(const std::string& aLibraryName, TInputOutput aInputOutput, int aInputOutputIndex) const;
  // A new library of the kind NewLibraryClass makes, captioned aCaption, or
  // when that is empty text 905, a blank and Count + 1; appended.
  TSimulExternalLibrary* NewLibrary(const std::string& aCaption);
  // More than one block-editor library: text 2134 as a warning, once.
  void OnAddingNewLibraryCheck();
  // The list read from, or saved to, a model's library file; nothing here.
  virtual void ReadFromFile(const std::string& aFileName) { (void)aFileName; }
  virtual void SaveToFile(const std::string& aFileName) { (void)aFileName; }
  // At least one library is active.
  bool GetActive() const;

  // Appends the library (the list owns it from now on) and marks the list
  // changed.
  void Add(TSimulExternalLibrary* Library);
  // Destroys the library; the list is marked changed when it held it.
  void Remove(TSimulExternalLibrary* Library);
  // Destroys every library and marks the list changed.
  void Clear();

  // The sum of the state counts of the libraries before Library; 0 for the
  // first one and for a library not in the list.
  int GetCoordShift(const TSimulExternalLibrary* Library) const;
  // The sum of the libraries' state counts.
  int TotalStateVarCount() const;
  // The derivatives of every library's state variables, library after
  // library; null while the libraries have none. Its length is the total of
  // the last UpdateEquationSet (DerivativeCount).
  double* GetFirstDerivPointer();
  int DerivativeCount() const { return int(fGlobalDX.size()); }
  // The derivative array becomes TotalStateVarCount zeros, then
  // OnChangeEquationSet is told, with the list as sender.
  void UpdateEquationSet();
  // Every library in list order takes the current parameter values.
  void SetParameters();

  // The first state of the first library in the model's coordinates and
  // the number of states there; set before each evaluation, null and 0
  // while the model carries no library states.
  double* FirstCoordPointer = nullptr;
  int FirstCoordCount = 0;
  // The libraries' protocol in list order: the start of a run (then the
  // parameters; a failure of theirs is ignored), an evaluation (the active
  // libraries compute, the others give their outputs), an accepted step
  // (the active libraries) and the end of a run.
  void StartIntegration();
  void Calculate();
  void StepConfirmed();
  void StopIntegration();

  bool Changed() const { return fChanged; }
  // Stores Value; true tells OnChange every time, with the list as sender.
  void SetChanged(bool Value);

  // The list or one of its libraries changed. Nothing in the program
  // listens to every change (the libraries' state count reaches the run
  // through OnChangeEquationSet): it stays empty.
  TLibraryListEvent OnChange;
  // The number of the libraries' state variables may have changed.
  TLibraryListEvent OnChangeEquationSet;
  // Kept for the library wizard (the simulation shell opens its variable
  // wizard); nothing here fires it.
  TLibraryListEvent OnShowWizardVariables;

 private:
  std::vector<std::unique_ptr<TSimulExternalLibrary>> fLibraries;
  TListOf<TObject> fInterfaceList;
  std::vector<double> fGlobalDX;
  bool fChanged = false;
};

// The kind of library NewLibrary makes: the module that loads the shared
// objects installs its own; without one, the common part alone.
extern std::function<TSimulExternalLibrary*()> NewLibraryClass;

// The program's list; null before CreateSimulExternalLibraries and after
// FreeSimulExternalLibraries.
extern TSimulExternalLibraryList* SimulExternalLibraries;
// Makes the list (once) with OnChangeEquationSet bound to the handler
// given, and lets the element-wise solver read its derivatives.
void CreateSimulExternalLibraries(TLibraryListEvent OnChangeEquationSet);
// Destroys the list and its libraries.
void FreeSimulExternalLibraries();
// Called after the model's libraries went with the model (its freeing
// empties the list): the library wizard's window goes with them.
extern std::function<void()> FreeExternalLibraryWizard;

// The tree equations' part of the libraries: when the list is active and
// the subsystem carries library states, the derivatives go to B2 at the
// states' entries, n - NSimulinkVariables - NAuxVariables1 -
// NAuxVariables2 + 1 on (at most as many as the list's array holds).
void ExternalLibraryRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2);

// An evaluation of the libraries in a force pass of the first tree (and of
// the element-wise solver): when the list is active, its FirstCoordPointer
// becomes the first library state of subsystem 1 at the iterate (the
// velocity level, where first-order variables keep their values), or null
// without library states, and the libraries compute.
void DoExternalLibraries();

}  // namespace zq::sim
