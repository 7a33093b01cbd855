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
#include "platform/rtl/Object.h"

namespace zq::sim {

class TSimSubsystem;
class TSimulExternalLibraryList;

// Sender: the list (or the library) whose state changed.
using TLibraryListEvent = std::function<void(TObject* Sender)>;

class TSimulExternalLibrary : public TObject {
  ZQ_CLASS(TSimulExternalLibrary, TObject)
 public:
  TSimulExternalLibrary() = default;
  ~TSimulExternalLibrary() override = default;

  // The user's switch is on and the shared object is loaded: a library that
  // is not loaded is never active, whatever its switch says.
  bool Active() const { return DllLoaded() && fActive; }
  bool ActiveSwitch() const { return fActive; }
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
  // Hands the current parameter values to the library.
  virtual void SetParameters() {}

  // Continuous plus discrete state variables.
  int StateVarCountTotal() const { return fStateVarCount + fStateVarCountDisc; }
  TSimulExternalLibraryList* Owner() const { return fOwner; }

 protected:
  int fStateVarCount = 0;
  int fStateVarCountDisc = 0;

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

  bool Changed() const { return fChanged; }
  // Stores Value; true tells OnChange every time, with the list as sender.
  void SetChanged(bool Value);

  // The list or one of its libraries changed.
  TLibraryListEvent OnChange;
  // The number of the libraries' state variables may have changed.
  TLibraryListEvent OnChangeEquationSet;

 private:
  std::vector<std::unique_ptr<TSimulExternalLibrary>> fLibraries;
  std::vector<double> fGlobalDX;
  bool fChanged = false;
};

// The program's list; null before CreateSimulExternalLibraries and after
// FreeSimulExternalLibraries.
extern TSimulExternalLibraryList* SimulExternalLibraries;
// Makes the list (once) with OnChangeEquationSet bound to the handler
// given, and lets the element-wise solver read its derivatives.
void CreateSimulExternalLibraries(TLibraryListEvent OnChangeEquationSet);
// Destroys the list and its libraries.
void FreeSimulExternalLibraries();

// The tree equations' part of the libraries: when the list is active and
// the subsystem carries library states, the derivatives go to B2 at the
// states' entries, n - NSimulinkVariables - NAuxVariables1 -
// NAuxVariables2 + 1 on (at most as many as the list's array holds).
void ExternalLibraryRightHandSides(TSimSubsystem& Subsystem, numerics::VectRPtr B2);

}  // namespace zq::sim
