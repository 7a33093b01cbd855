#pragma once
// Parameter data items: the typed parameters a parameter data set holds.
//
//   TRealData        a real number;
//   TIdentifierData  a model identifier whose value the item reads and
//                    writes (with the identifiers of the same name, those
//                    that depend on it and the simulation elements that read
//                    them);
//   TCurveData       a plane curve;
//   TTableData       a table of two arguments (TableData.h).
//
// Each item has its key in the model text (SaveName), its label in editor
// forms (DisplayName), a physical dimension and two unit codes used to show
// it in SI or imperial units, and reads and writes its own key=value
// statement.
//
// Items meet the running simulation only through SimulationDataServices:
// the model object opened for the run (identifier names are full names
// relative to it), the input model of a simulation subsystem, and the
// simulation elements that read identifiers. The simulation unit fills the
// table at its start-up; while it is empty no name binds and a bound
// identifier gets idIndex -1. Unit factors and captions come from
// UnitServices; while it is empty every factor is 1 and every caption empty.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "curves/Continuum.h"
#include "numerics/DyxOArr.h"
#include "numerics/OOList.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Object.h"

namespace zq::model {

class TIdentifier;
class TZQCustomObject;

// What the items ask of the running simulation; an empty entry answers
// "none".
struct TSimulationDataServices {
  // The input model object opened for the current simulation.
  std::function<TZQCustomObject*()> ModelObject;
  // The input model object of the simulation subsystem with that global
  // index (1 the root model).
  std::function<TZQCustomObject*(int GlobalIndex)> SubsystemModel;
  // A new list of the simulation elements that read any of the
  // identifiers; with AddToGlobalList they also enter the run's element
  // refresh list.
  std::function<std::vector<TObject*>(const std::vector<TIdentifier*>& Idents, bool AddToGlobalList)>
      GetRefreshElements;
  // The element evaluates its parameter expressions again.
  std::function<void(TObject* Element, bool ForcesOnly)> RefreshExpressions;
};
extern TSimulationDataServices SimulationDataServices;

// The unit-of-measure service: Mode 1 the unit Unit1, 2 the unit Unit2, 3
// the active unit of the user's settings (the drill-string module's units).
struct TUnitServices {
  std::function<double(int Mode, int Dimension, int Unit1, int Unit2)> UnitToSIFactor;
  std::function<double(int Mode, int Dimension, int Unit1, int Unit2)> SIToUnitFactor;
  std::function<std::string(int Mode, int Dimension, int Unit1, int Unit2)> UnitCaption;
};
extern TUnitServices UnitServices;

using TRealProcedure = std::function<void(double)>;
using TZQRealFunction = std::function<double()>;

// A number text as the items read it: the whole trimmed text must be a
// decimal number (sign, digits with an optional '.' part, optional
// exponent). Value is the number, or for an invalid text its leading
// numeric part (0 when there is none); the answer tells whether it was
// valid.
bool ReadDataNumber(const std::string& Text, double& Value);
// General format with up to 15 significant digits, '.' as separator.
std::string DataNumberText(double Value);

class TCustomData : public TObject {
  ZQ_CLASS(TCustomData, TObject)
 public:
  // Both names "NoName", no dimension (-1), both unit codes -1, value 0.
  explicit TCustomData(TObject* AParent);

  // Stores the value, then tells OnSetValue.
  virtual void SetValue(double x);
  // OnGetValue when assigned, else the stored value.
  virtual double GetValue();
  double Value() { return GetValue(); }
  // Reads the value part of the item's statement.
  virtual bool SetValueFromString(const std::string& Text) = 0;
  virtual std::string GetValueAsString() = 0;
  // The item's statement without the indent: "key=...;".
  virtual std::string GetSaveData() = 0;

  // From the user's unit (selector 1, 2 or 3) to the nominal SI value, and
  // back; unchanged without a dimension or for another selector.
  double GetNominalValue(int aUnitSystem, double aValue) const;
  double GetUserValue(int aUnitSystem, double aValue) const;
  // DisplayName; with a dimension followed by " (<unit caption>)".
  std::string GetDisplayNameLabel(int aUnitSystem) const;
  // The factor from SI to the selected unit (1 without a dimension).
  double SIToUnitFactor(int aUnitSystem) const;

  double fValue = 0;
  TRealProcedure OnSetValue;  // the data sets keep their values: left empty on purpose
  TZQRealFunction OnGetValue;  // (as OnSetValue: left empty on purpose)
  TObject* Parent;  // the data set; not owned
  std::string DisplayName = "NoName";
  std::string SaveName = "NoName";
  int32_t Dimension = -1;
  int32_t UnitsInSI = -1;
  int32_t UnitsInImp = -1;
};

class TRealData : public TCustomData {
  ZQ_CLASS(TRealData, TCustomData)
 public:
  explicit TRealData(TObject* AParent) : TCustomData(AParent) {}
  // A valid number becomes the value (OnSetValue fires); otherwise nothing
  // changes and the answer is false.
  bool SetValueFromString(const std::string& Text) override;
  // General format, 6 significant digits.
  std::string GetValueAsString() override;
  // Without a dimension GetValueAsString; else the value in the selected
  // unit formatted with Format, Precision and Digits.
  std::string GetRealValueAsString(int aUnitSystem, int aFormat, int aPrecision, int aDigits);
  std::string GetSaveData() override;
};

class TCurveData : public TCustomData {
  ZQ_CLASS(TCurveData, TCustomData)
 public:
  explicit TCurveData(TObject* AParent);
  ~TCurveData() override;

  // Reads the curve's text (enclosing braces allowed).
  bool SetValueFromString(const std::string& Text) override;
  std::string GetValueAsString() override;
  // "key={<curve text>};".
  std::string GetSaveData() override;
  using TCustomData::Value;
  // The curve's y at x; the end segments extrapolate.
  double Value(double x);
  // First and last node; 0 for an empty curve.
  double StartX() const;
  double StartY() const;
  double LastX() const;
  double LastY() const;
  // The curve becomes the line nodes (0, y) and (1, y).
  void SetSingleValue(double y);
  // One line node per entry when both arrays have the same length of at
  // least 1; otherwise the curve stays empty.
  void SetValueFromArrays(const numerics::TDoubleArray& X, const numerics::TDoubleArray& Y);

  std::string fLegendX;
  std::string fLegendY;
  std::unique_ptr<curves::TCustomContinuum> Curve;
  bool FunctionsOnly = true;
};

class TIdentifierData : public TCustomData {
  ZQ_CLASS(TIdentifierData, TCustomData)
 public:
  explicit TIdentifierData(TObject* AParent);
  // Lets go of the identifier's change event when it still points here.
  ~TIdentifierData() override;

  // Writes through SetIdentifierValue.
  void SetValue(double x) override { SetIdentifierValue(x); }
  // "<full name>,<number>": binds the identifier of that full name in the
  // simulated model; see the .cpp for the number.
  bool SetValueFromString(const std::string& Text) override;
  // The bound identifier's full name, empty when none.
  std::string GetValueAsString() override;
  // "key=<full name>,<value>;".
  std::string GetSaveData() override;
  // IdentifierValue formatted with Format, Precision and Digits (in the
  // selected unit when the item has a dimension).
  std::string GetIdentValueAsString(int aUnitSystem, int aFormat, int aPrecision, int aDigits);

  TIdentifier* Identifier() const { return fIdentifier; }
  // Binds the identifier (or none): indices in its simulation subsystem,
  // its dependents switched to rapid refresh, the refresh list, the change
  // event with EqualInternalValue, then the group again.
  void SetIdentifier(TIdentifier* Value);
  bool AssignToAll() const { return fAssignToAll; }
  bool AssignToAllInOwner() const { return fAssignToAllInOwner; }
  // The group: the numeric identifiers of the bound one's name in the whole
  // simulated model, or in the top model of the bound identifier's model.
  void SetAssignToAll(bool Value);
  void SetAssignToAllInOwner(bool Value);
  // Binds DefaultName in AOwner's identifiers when nothing is bound.
  void SetDefaultIdentifier(TZQCustomObject* AOwner);
  // Binds DefaultName in the simulated model or, failing that, in one of
  // its sub-models, when nothing is bound.
  void SetDefaultIdentifierAnySubs();
  // The bound identifier's value, else Value.
  double GetIdentifierValue();
  double IdentifierValue() { return GetIdentifierValue(); }
  // The fast write of a run: see the .cpp.
  void SetIdentifierValue(double x);
  bool ShouldRefreshElements() const { return fShouldRefreshElements; }
  void SetShouldRefreshElements(bool Value);
  void DoRefreshElements();
  // 0 the bound identifier, i >= 1 group member i - 1; null outside.
  TIdentifier* GetIdentifiers(int Index) const;
  int GetIdentCount() const { return 1 + int(IdentList ? IdentList->size() : 0); }
  int IdentCount() const { return GetIdentCount(); }
  // The bound identifier changed: its value becomes the stored value.
  void IdentifierChanged(TObject* Sender);

  bool CanExpression = true;
  int32_t idIndex = -1;
  int32_t SubsIndex = 0;
  // The group (not owned identifiers); null until the first group build.
  std::unique_ptr<std::vector<TIdentifier*>> IdentList;
  // Per group member: [0] its simulation subsystem, [1] its 0-based index
  // there.
  numerics::TIntArray IndexArray[2];
  std::vector<TIdentifier*> DependentIdentList;
  std::string DefaultName;
  // Elements to refresh after a value change; null when off.
  std::unique_ptr<std::vector<TObject*>> RefreshElements;
  TObject* IdentifierControl = nullptr;  // not owned
  double OldValue = 0;
  bool EqualInternalValue = false;

 private:
  void Hook();
  void Unhook();
  void BuildGroup(TZQCustomObject* Root);
  void AddDependents(TIdentifier* Ident);

  bool fAssignToAll = false;
  bool fAssignToAllInOwner = false;
  TIdentifier* fIdentifier = nullptr;
  bool fShouldRefreshElements = false;
};

// Owning list of items.
class TSimDataList : public numerics::TOOListOf<TCustomData> {
 public:
  TCustomData* GetItem(int Index) const { return Get(Index); }
  void SetItem(int Index, TCustomData* Item) { Put(Index, Item); }
};

// Identifiers a user library sets during a run, with what depends on them.
// Clear, AddIdentifier / AddIdentifierByName, UpdateRefreshElementList
// once; then, after each change of the identifiers, RefreshElements.
class TIdentifierListData : public TObject {
  ZQ_CLASS(TIdentifierListData, TObject)
 public:
  TIdentifierListData() = default;

  // Only numeric identifiers are taken.
  void AddIdentifier(TIdentifier* AIdentifier);
  // A full name in the simulated model.
  void AddIdentifierByName(const std::string& AIdentifierName);
  // Empties the identifiers and the element list (not the graphic objects).
  void Clear();
  TIdentifier* GetIdentifier(int Index) const;
  int Count() const { return int(fNativeIdentifiers.size()); }
  void UpdateDependentIdentifiers();
  void UpdateRefreshElementList();
  // Recomputes the dependents, refreshes the elements and, when on, the
  // graphic objects.
  void RefreshElements();

  bool RefreshGraphicalObjects() const { return fRefreshGraphicalObjects; }
  void SetRefreshGraphicalObjects(bool Value) { fRefreshGraphicalObjects = Value; }
  const std::vector<TIdentifier*>& DependentIdentifiers() const { return fDependentIdentifiers; }
  const std::vector<TObject*>& GOElements() const { return fGOElements; }
  const std::vector<TObject*>* RefreshElementList() const { return fRefreshElements.get(); }

 private:
  bool fRefreshGraphicalObjects = true;
  std::vector<TIdentifier*> fNativeIdentifiers;
  std::vector<TIdentifier*> fDependentIdentifiers;
  std::unique_ptr<std::vector<TObject*>> fRefreshElements;
  std::vector<TObject*> fGOElements;
};

}  // namespace zq::model
