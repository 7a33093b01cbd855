#pragma once
// Model identifiers: the named parameters of a model. TIdentifier is one
// parameter, a plain number (numeric) or an expression over the identifiers
// before it and the model's variables. TIdentifierList holds the identifiers
// of one model object in evaluation order (an expression uses only
// identifiers above it) together with named pages, reads and writes the
// records "with const;" and "with cnstpages;", the identifier file (.clc)
// and parameter lines, computes values on demand and lends the addresses of
// stored values to the compiled calculator.
//
// Values: reading Value of an expression identifier checks its expression
// (which recomputes the identifiers it names and creates those that are
// missing) and then computes it; compiled formulas read the stored value.
// In rapid refresh the identifier evaluates its own compiled formula over the
// stored values of the others, without checks; callers then recompute in
// dependence order (GetDependentList).
//
// Cycles: an identifier is marked while it is evaluated. A reference back to
// an identifier under evaluation (a cycle, possible in a list read from a
// file) fails with error 13 and gives 0, so evaluation always ends; the
// dependence collectors keep the identifiers they have visited.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/ReadWriteElement.h"
#include "expr/ExpressionModel.h"
#include "expr/Interpreter.h"
#include "expr/Parser.h"
#include "numerics/OOList.h"
#include "platform/rtl/List.h"
#include "platform/rtl/Stream.h"
#include "platform/rtl/StringList.h"

namespace zq::model {

class TZQCustomObject;
class TIdentifierList;

// The whole text as a number (the test that makes an identifier numeric):
// leading blanks, a sign, digits, a fraction and an exponent; nothing may
// follow.
bool StrictNumber(const std::string& Text, double& v);

// Where AddIdentifier puts a new identifier.
enum TIdPosition : int { posFirst = 0, posLast = 1 };

// Error codes of identifier records and expressions.
enum : int32_t {
  idErrExpression = 12,  // an identifier or page statement that does not parse
  idErrBelow = 13,       // a reference to the identifier itself, one below it, or a cycle
};

using TChangeName = std::function<void(const std::string& OldName, const std::string& NewName)>;

// The edit box of the identifier dialog that gets the focus.
enum TIdenModifyActive : int { maName = 0, maExpression = 1, maComment = 2 };
// Why the identifier dialog is shown.
enum TIdentifierModifyMode : int { immEdit = 0, immAdd = 1, immInsert = 2 };
// What the identifier dialog changed.
enum TIdentifierModify : int { imNoModify = 0, imModified = 1, imMultyModified = 2 };

class TIdentifier : public TObject {
  ZQ_CLASS(TIdentifier, TObject)
 public:
  // Value 0, expression "0", numeric, enabled, deletable. Not added to
  // COwner.
  explicit TIdentifier(TIdentifierList* COwner);
  ~TIdentifier() override;

  // Copies name, comment and expression; enables and clears the error.
  void Assign(const TIdentifier* Identifier);
  double* GetValueAddress() { return &fValue; }
  // Stores V (and in the simulation slot): no checks, no event.
  void SetValueRapid(double V);
  // The owner model object's simulation subsystem index, -1 without one.
  int32_t SimSubsIndex() const;
  // Checks the expression over the owner list; true when ErrorCode is 0.
  bool InternalVerify();
  // The expression's value, not stored.
  double Calculate();

  // ---- properties
  bool RapidRefresh() const { return fRapidRefresh; }
  void SetRapidRefresh(bool Value);
  const std::string& Expression() const { return fExpression; }
  // A text that is wholly a number makes the identifier numeric with that
  // value; any other text makes it an expression identifier.
  void SetExpression(const std::string& Value);
  const std::string& Name() const { return fName; }
  void SetName(const std::string& Value);
  const std::string& LowerCaseName() const { return fLowerCaseName; }
  bool Numerical() const { return fNumerical; }
  // Reading recomputes an expression identifier (0 after a failed check).
  double Value();
  // Makes the identifier numeric with value V (text with 15 digits) and
  // fires OnIdentifierChanged; nothing when a numeric identifier has V.
  void SetValue(double V);
  // "name=value (comment)".
  std::string Legend();
  TZQCustomObject* ElOwner() const;
  // True when the stored value moved since the last query.
  bool IsModified();

  // ---- dependence
  bool DirectDependFrom(const TIdentifier* Identifier) const;
  // A new list (the caller owns it) of what depends on this identifier.
  std::unique_ptr<TList> GetDependentList();
  // Renames the identifier in every expression of its list and its model.
  void ChangeName(const std::string& NewName);
  // Lets the user edit name, expression and comment in the identifier
  // dialog (model/elements/IdentifierEdit.h) and applies what was accepted.
  TIdentifierModify Modify(TIdenModifyActive ActiveMode, TIdentifierModifyMode ModifyMode);

  numerics::TNotifyEvent OnIdentifierChanged;
  bool Enabled = true;
  bool Marked = false;
  int32_t ErrorCode = 0;
  int32_t ErrorPlace = 0;
  std::string OldName;
  double ValueInTable = 0;
  double OldValue = 1e300;
  TIdentifierList* Owner;
  bool CanDelete = true;
  std::string comment;
  double* SimulArrayValue = nullptr;
  bool InternalComputation = false;
  std::unique_ptr<expr::TEvaluatorList> EvaluatorList;

  // True while the identifier's value is being computed.
  bool Evaluating() const { return fEvaluating; }
  // What Value gave when last computed, without computing it again.
  double StoredResult() const { return fNumerical || ErrorCode == 0 ? fValue : 0; }
  // The refresh pass of the owner list in which the value was computed last.
  uint32_t RefreshedInPass = 0;

 private:
  bool fRapidRefresh = false;
  std::string fExpression = "0";
  std::string fName;
  std::string fLowerCaseName;
  bool fNumerical = true;
  double fValue = 0;
  bool fEvaluating = false;
};

// The list is the name resolver of the expression checks
// (expr::TExpressionIdentifierList).
class TIdentifierList : public base::TReadWriteElement, public expr::TExpressionIdentifierList {
  ZQ_RW_CLASS(TIdentifierList, base::TReadWriteElement)
 public:
  // COwner: the model object, or null for a free-standing list.
  explicit TIdentifierList(TObject* COwner = nullptr);
  ~TIdentifierList() override;

  void Clear();
  int Count() const { return Identifiers.Count(); }
  // Null outside 0..Count-1.
  TIdentifier* GetIdentifier(int Index) const;
  // The first enabled identifier of that name (trimmed, case ignored).
  TIdentifier* FindByName(const std::string& aName) const;
  TIdentifier* FindByOldName(const std::string& aName) const;
  // The incremental search of the identifier window: the position (in the
  // whole list for PageIndex -1, else in that page) of the name sharing the
  // longest prefix with aName, visiting cyclically from CurPos; -1 when none.
  int FindNearestPosByName(const std::string& aName, int PageIndex, int CurPos) const;
  // 0 and the (computed) value; -1 when there is no such identifier.
  int GetValueByName(const std::string& Name, double& Value) const;
  // 0 after setting a numeric identifier; -2 for an expression identifier;
  // -1 when there is none.
  int SetValueByName(const std::string& Name, double NewValue);
  // The identifier handler of the compiled calculator: 0 and the address of
  // the stored value, or -1 and null.
  int GetValueReference(const std::string& Name, double*& Value) const;
  expr::TGetIdentifierReference ValueReferenceHandler() const;
  TIdentifier* AddIdentifier(const std::string& idName, double Value, bool idCanDelete, TIdPosition idPosition,
                             const std::string& Comments);
  void AddIdentifierExpression(const std::string& idName, const std::string& Expr, const std::string& Comments,
                               bool ReplaceIfFind);
  // Reads Value of every identifier from the first to the last.
  void RefreshNumeric() override;
  bool RapidRefresh() const { return fRapidRefresh; }
  void SetRapidRefresh(bool Value);

  // ---- model text
  // "cnst"/"cexpr" and "page" statements; Err becomes 12 when one does not
  // parse.
  bool ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) override;
  // Reads the statements of one identifier record; stops at the first one
  // that fails, reporting it with its text.
  int ReadClassParameters(base::TReadUtil& Reader, std::string& S) override;
  void Save(TStringList& Lines) override;
  // The identifier file: Save's lines and "with end;", in the ANSI code page
  // (UTF-8 with a byte-order mark when the file read last had one or a text
  // does not fit the code page). True when written.
  bool SaveToFile(const std::string& Filename) override;
  // Reads an identifier file into the list (existing names are
  // overwritten, others appended, pages appended); true when it read
  // without error.
  bool Read(const std::string& Filename);
  // Parameter lines: "name= value \"comment\"" for each numeric identifier;
  // ReadVariant reads a file whose first line is "par".
  void SaveVariant(TStream& F);
  bool ReadVariant(TStream& F);
  // The loops behind Read: the number of the section header that ended
  // them (in S), 0 at the end or after an error.
  int ReadConst(std::string& s, base::TReadUtil& Reader);
  int ReadConstPage(std::string& s, base::TReadUtil& Reader);
  bool ParseIden(const std::string& s);
  // The context in which identifier expressions are checked: the owning
  // model object (its variables, of whatever kind, and the elements that
  // calls name) and the arguments of calls checked as expressions of every
  // kind.
  expr::TErrorRecord CheckRecord() const;
  bool ParsePage(const std::string& s);

  // ---- dependence, new identifiers, renaming
  // The name resolver of expression checks: the value of the identifier
  // Ident (computing it); a name that is missing becomes a new identifier
  // when insert is true, except the argument names t, x, v, p, p1 and p2.
  // False when not found or when the identifier is marked or under
  // evaluation (AlreadyMarked). A reserved word or a name beginning with '_'
  // is reported (text 318) and resolves to 0 (true).
  bool FindIdentifier(const std::string& Ident, double& r, bool insert, bool& AlreadyMarked, bool& WereInserted,
                      bool ACanDelete) override;
  // Dependent gets every other identifier that depends directly on Iden.
  bool DependenceTest(const TIdentifier* Iden, std::unique_ptr<TStringList>& Dependent);
  void CorrectDepending();
  void InsertNewBefore(TIdentifier* Iden);
  void MarkAllBelow(const TIdentifier* Iden);
  void EraseAllMarks();
  bool SolveAllBelow(const TIdentifier* Iden, int32_t& ErrCode, std::string& Expr);
  // Everything that depends on Ident directly or indirectly, in list order.
  std::unique_ptr<TList> GetDependentList(const TIdentifier* Ident);
  // Copies into List what Ident needs, keeping List in evaluation order.
  void AddIdentChain(const TIdentifier* Ident, TIdentifierList* List);
  void ChangeNumeric(int Index, const std::string& OldName, const std::string& NewName);
  int IndexOf(const TIdentifier* Ident) const { return Identifiers.IndexOf(Ident); }

  // Recomputes, in rapid refresh, Ident's dependents in list order; the
  // cost grows with the number of dependents, not with the list.
  void RefreshDependents(const TIdentifier* Ident);

  TChangeName OnChangeName;
  TChangeName OnDeleteIdentifier;
  TZQCustomObject* Owner;
  numerics::TOOListOf<TIdentifier> Identifiers;
  TListOf<TIdentifier> NewIdentifiers;
  // Page names with a TListOf<TIdentifier> (owned) as each line's object.
  TStringList Pages;
  TObject* OwnerForm = nullptr;

  // The identifiers of page Index (null outside the pages).
  TListOf<TIdentifier>* PageList(int Index) const;
  // The name of the first identifier under error 13 after a refresh, empty
  // when none.
  std::string FirstCycleStatement() const;
  // Called when an expression, a name or the membership changes: the index
  // of who uses whom is rebuilt when next needed.
  void InvalidateDependence() { fDependenceValid = false; }
  // Called when a name or the order of the list changes: the index of the
  // names is rebuilt when next needed.
  void InvalidateNames() { fNamesValid = false; }
  // The refresh pass running now (0 outside RefreshNumeric): an identifier
  // computed in it is not computed again when another one names it.
  uint32_t CurrentPass() const { return fPassActive ? fPass : 0; }

  // Expressions name identifiers that name others in turn; beyond this
  // depth the stored values are used, so that a long chain read out of
  // order cannot exhaust the stack.
  static constexpr int MaxEvaluationDepth = 200;

 private:
  void BuildDependence();
  bool fDependenceValid = false;
  // The identifiers of each name (trimmed, lower case) in list order, so
  // that a look-up by name does not walk the list; rebuilt when needed
  // after a change of a name or of the list.
  const std::vector<TIdentifier*>* IdentifiersNamed(const std::string& Key) const;
  mutable std::unordered_map<std::string, std::vector<TIdentifier*>> fByName;
  mutable bool fNamesValid = false;
  // Keeps the index of the names valid across the addition of Ident when it
  // was valid before (WasValid), so that filling a list stays linear.
  void NoteAdded(TIdentifier* Ident, bool WasValid);
  // The identifiers whose expressions use a name (lower case), and the
  // position of each identifier.
  std::unordered_map<std::string, std::vector<TIdentifier*>> fUsersOfName;
  std::unordered_map<const TIdentifier*, int> fPosition;
  void ClearPages();
  int ReadRecord(std::string& s, base::TReadUtil& Reader, bool Pages);
  bool fRapidRefresh = false;
  uint32_t fPass = 0;
  bool fPassActive = false;
  // The last identifier file read had a byte-order mark.
  bool fReadUtf8 = false;
};

// Offers the numeric identifiers named Name in Object and its sub-models in
// a check-list window and gives the ticked ones Value (and, without AllModels,
// Identifier's comment when it has one). Without AllModels only identifiers of
// the same top model as Identifier's model are offered. With one candidate or
// none nothing is shown. True when a numeric identifier took a different value.
bool SetSimilarIdentifiersValue(TZQCustomObject* Object, const std::string& Name, double Value,
                                TIdentifier* Identifier, bool AllModels);

}  // namespace zq::model
