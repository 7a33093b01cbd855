/*
 * Computes named numbers and expressions that may use one another, and keeps them in an ordered
 * list that is read from and written to text. Computing an expression first checks it through the
 * interpreter, which asks the list for each name and so computes the identifiers used on the way;
 * a flag, a depth counter and a pass number keep this from running in circles or repeating work.
 * Lookups share two indexes, by name and by use, built when first needed and dropped when names,
 * expressions or the order change. Error codes are left on the identifiers for later questions.
 */
#include "model/elements/Identifiers.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "base/WriteUtil.h"
#include "expr/ExpressionText.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "model/elements/ExpressionValues.h"
#include "model/object/ZQCustomObject.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

// The form in which names are indexed and looked up, so " Mass " and "mass" meet.
std::string Key(const std::string& Name) { return LowerCase(Trim(Name)); }

// The text after the first occurrence of c (the whole text cut when c is
// missing: as a deletion up to a position 0, nothing is removed).
std::string AfterFirst(const std::string& s, char c) {
  size_t p = s.find(c);
  return p == std::string::npos ? s : s.substr(p + 1);
}

// How deep identifier values are being computed inside each other.
int gEvaluationDepth = 0;

// Does nothing without an installed hook; the callers also record the failure in the reader or in
// their result.
void ReportReadError(int32_t Code, const std::string& Statement) {
  if (base::ReadErrorHook) base::ReadErrorHook(Code, Statement, true);
}

}  // namespace

// Leading blanks and tabs are skipped, and text with nothing after them is refused before any
// conversion, so an empty cell never counts as a number.
bool StrictNumber(const std::string& Text, double& v) {
  size_t p = 0;
  while (p < Text.size() && (Text[p] == ' ' || Text[p] == '\t')) ++p;
  if (p == Text.size()) return false;
  return TryTextToFloat(std::string_view(Text).substr(p), v);
}

// ====================================================================== TIdentifier

TIdentifier::TIdentifier(TIdentifierList* COwner) : Owner(COwner) {}

TIdentifier::~TIdentifier() = default;

// Name and expression go through their setters, so the indexes of the receiving list are dropped.
// The copy starts enabled and without error whatever the source's state, and the value of a copied
// expression is not taken over but computed at the next Value().
void TIdentifier::Assign(const TIdentifier* Identifier) {
  if (!Identifier) return;
  SetName(Identifier->fName);
  comment = Identifier->comment;
  SetExpression(Identifier->fExpression);
  Enabled = true;
  ErrorCode = 0;
  ErrorPlace = 0;
}

// Sets the number and its mirror only. Unlike SetValue it leaves the expression text, OldValue and
// the change event alone.
void TIdentifier::SetValueRapid(double V) {
  fValue = V;
  if (SimulArrayValue) *SimulArrayValue = V;
}

int32_t TIdentifier::SimSubsIndex() const {
  if (!Owner || !Owner->Owner) return -1;
  return Owner->Owner->SimGlobalIndex();
}

bool TIdentifier::InternalVerify() {
  if (!Owner) return true;
  // The interpreter reads every name through the list, which recomputes the
  // identifiers named and creates those missing.
  expr::TErrorRecord record = Owner->CheckRecord();
  // The interpreter gets a copy, so fExpression stays as it was typed.
  std::string text = fExpression;
  try {
    expr::InterpretExpression(Owner, text, nullptr, record, true);
  } catch (const expr::ETranslationError&) {
    // Unbalanced brackets: the record holds the code.
  }
  ErrorCode = record.error;
  ErrorPlace = record.place;
  return ErrorCode == 0;
}

// In rapid mode the compiled formula is evaluated without a check, so ErrorCode keeps what the
// last check left. Otherwise each call checks the text and then computes it anew. Without a list
// the result is 0.
double TIdentifier::Calculate() {
  if (fRapidRefresh) return EvaluatorList ? EvaluatorList->GetEvaluate(0) : 0;
  if (!Owner) return 0;
  InternalVerify();
  // An expression that failed its check is not compiled: its value is 0.
  if (ErrorCode > 0) return 0;
  return GetExpressionValue(Owner, fExpression);
}

// Compiles the expression once, so that Calculate can evaluate it without reading the text again.
// Numbers have nothing to compile and are passed over, and so is a setting that is already in
// force.
void TIdentifier::SetRapidRefresh(bool Value) {
  if (fNumerical || Value == fRapidRefresh) return;
  fRapidRefresh = Value;
  if (!Value) return;
  if (!expr::GlobalParser) expr::CreateGlobalParser();
  // The parser is shared, so it is cleared before use and again on every way out, the fatal error
  // included.
  expr::GlobalParser->Clear();
  if (Owner) expr::GlobalParser->OnGetIdentifierReference = Owner->ValueReferenceHandler();
  // The model's own list takes the place of Owner for name lookups, and variables can be resolved
  // only when there is a model.
  if (TZQCustomObject* model = ElOwner()) {
    if (model->IdentifierList)
      expr::GlobalParser->OnGetIdentifierReference = model->IdentifierList->ValueReferenceHandler();
    expr::GlobalParser->OnGetVariableReference = model->VariableReferenceHandler();
  }
  if (!EvaluatorList) EvaluatorList = std::make_unique<expr::TEvaluatorList>();
  try {
    EvaluatorList->AddFormula(fExpression);
  } catch (const EFatalError&) {
    expr::GlobalParser->Clear();
    throw;
  } catch (...) {
    // The slot stays empty: the formula evaluates to 0.
  }
  expr::GlobalParser->Clear();
}

void TIdentifier::SetExpression(const std::string& Value) {
  // Storing the same text in an identifier that is already a number changes no dependence, so the
  // index survives. Any other assignment may change which names are used.
  if (Owner && (Value != fExpression || !fNumerical)) Owner->InvalidateDependence();
  fExpression = Value;
  double v = 0;
  // "2.5" makes a number with its value set at once. "a+1" makes an expression, and fValue keeps
  // the old number until Value() computes the new one.
  if (StrictNumber(Value, v)) {
    fNumerical = true;
    fValue = v;
  } else {
    fNumerical = false;
  }
}

void TIdentifier::SetName(const std::string& Value) {
  if (Owner) {
    // One index is keyed by this name and the other is searched with it, so both are dropped.
    Owner->InvalidateDependence();
    Owner->InvalidateNames();
  }
  fName = Value;
  fLowerCaseName = Key(Value);
}

// A number is returned as stored, while an expression is computed again at each call; skipping
// repeated work is left to RefreshNumeric and FindIdentifier. A result with an error code is
// handed out as 0.
double TIdentifier::Value() {
  double result;
  if (fNumerical) {
    ErrorCode = 0;
    ErrorPlace = 0;
    result = fValue;
  } else if (fEvaluating) {
    // Reached again while it is computed: a cycle.
    ErrorCode = idErrBelow;
    result = 0;
  } else {
    // Flag and depth have to be undone on an exception too. A flag left set would make the
    // identifier look like a cycle at each later request, and a depth left too high would cut
    // evaluation short.
    fEvaluating = true;
    ++gEvaluationDepth;
    double v;
    try {
      v = Calculate();
    } catch (...) {
      fEvaluating = false;
      --gEvaluationDepth;
      throw;
    }
    fEvaluating = false;
    --gEvaluationDepth;
    // Marks the value as belonging to the running pass, so that it can be taken from store by the
    // identifiers further down.
    if (Owner) RefreshedInPass = Owner->CurrentPass();
    // OldValue moves only on a real change; computing the same value again does not hide an
    // earlier change from IsModified.
    if (v != fValue) OldValue = fValue;
    fValue = v;
    result = ErrorCode != 0 ? 0 : v;
  }
  if (SimulArrayValue) *SimulArrayValue = result;
  return result;
}

void TIdentifier::SetValue(double V) {
  // An expression goes on even when its value is already V, because it has to become a number:
  // SetValue(6) on 2*3 turns the text into 6.
  if (fNumerical && V == fValue) return;
  if (V != fValue || std::isnan(V) || std::isnan(fValue)) OldValue = fValue;
  // An expression identifier that becomes a number no longer uses anything.
  if (!fNumerical && Owner) Owner->InvalidateDependence();
  fValue = V;
  // The text gets 15 digits while fValue keeps the full double: 0.1+0.2 is written as 0.3 but
  // stays slightly above it in fValue.
  fExpression = FloatToStrGeneral(V, 15);
  fNumerical = true;
  // Fired last, when value, text and kind agree, so a handler may read any of them.
  if (OnIdentifierChanged) OnIdentifierChanged(this);
}

std::string TIdentifier::Legend() {
  std::string s = fName + "=" + FloatToStrGeneral(Value(), 6);
  if (!comment.empty()) s += " (" + comment + ")";
  return s;
}

TZQCustomObject* TIdentifier::ElOwner() const { return Owner ? Owner->Owner : nullptr; }

// Asking also takes the current value as the new base, so a change is reported to the first asker
// only. NaN differs from itself and answers yes each time.
bool TIdentifier::IsModified() {
  bool changed = OldValue != fValue;
  OldValue = fValue;
  return changed;
}

// Looks only at the names in this expression. With b = a and c = b, c does not depend directly on
// a; GetDependentList finds such chains.
bool TIdentifier::DirectDependFrom(const TIdentifier* Identifier) const {
  if (!Identifier || fNumerical) return false;
  return expr::ExpressionUsesIdentifier(fExpression, Identifier->fName);
}

std::unique_ptr<TList> TIdentifier::GetDependentList() {
  if (!Owner) return std::make_unique<TList>();
  return Owner->GetDependentList(this);
}

// The order is this identifier, the expressions of the list, the elements of the model, and the
// notice last, so a handler of OnChangeName finds the new name in place everywhere. The old name
// is copied first because SetName overwrites it.
void TIdentifier::ChangeName(const std::string& NewName) {
  std::string old = fName;
  SetName(NewName);
  if (!Owner) return;
  for (TIdentifier* id : Owner->Identifiers) {
    std::string e = id->fExpression;
    // Set only when the text really changed, which spares the number test and a needless loss of
    // the dependence index.
    if (expr::ReplaceIdentifier(old, NewName, e) > 0 && e != id->fExpression) id->SetExpression(e);
  }
  if (Owner->Owner) {
    std::string protocol;
    Owner->Owner->ReplaceIdentifiers(old, NewName, protocol, nullptr);
  }
  if (Owner->OnChangeName) Owner->OnChangeName(old, NewName);
}

// ====================================================================== TIdentifierList

TIdentifierList::TIdentifierList(TObject* COwner)
    : base::TReadWriteElement(COwner), Owner(dynamic_cast<TZQCustomObject*>(COwner)) {
  DataExt = "clc";
  // Membership and order both count for the indexes, so a change of the list drops them. The
  // adding methods then repair the name index through NoteAdded.
  Identifiers.OnChange = [this](TObject*) {
    InvalidateDependence();
    InvalidateNames();
  };
}

// The new identifiers and the pages only point to objects that the main list frees, so they are
// emptied before it.
TIdentifierList::~TIdentifierList() {
  NewIdentifiers.Clear();
  ClearPages();
  Identifiers.Clear();
}

void TIdentifierList::ClearPages() {
  // The page lists hang on the page names as plain object pointers and are deleted by hand; the
  // identifiers in them belong to the main list and stay.
  for (int i = 0; i < Pages.Count(); ++i) delete static_cast<TListOf<TIdentifier>*>(Pages.Objects(i));
  Pages.Clear();
}

void TIdentifierList::Clear() {
  NewIdentifiers.Clear();
  ClearPages();
  Identifiers.Clear();
}

TIdentifier* TIdentifierList::GetIdentifier(int Index) const {
  return Index >= 0 && Index < Count() ? Identifiers.Get(Index) : nullptr;
}

TListOf<TIdentifier>* TIdentifierList::PageList(int Index) const {
  if (Index < 0 || Index >= Pages.Count()) return nullptr;
  return static_cast<TListOf<TIdentifier>*>(Pages.Objects(Index));
}

// Built in list order, so among equal names the upper identifier comes first in its vector. The
// returned pointer is good only until the index is rebuilt or added to; a caller that computes
// values meanwhile has to copy the vector.
const std::vector<TIdentifier*>* TIdentifierList::IdentifiersNamed(const std::string& Key) const {
  if (!fNamesValid) {
    fByName.clear();
    for (TIdentifier* id : Identifiers) fByName[id->LowerCaseName()].push_back(id);
    fNamesValid = true;
  }
  auto it = fByName.find(Key);
  return it == fByName.end() ? nullptr : &it->second;
}

// The first enabled identifier answers. A disabled one is passed over, so a lower one of the same
// name can take its place.
TIdentifier* TIdentifierList::FindByName(const std::string& aName) const {
  if (const std::vector<TIdentifier*>* named = IdentifiersNamed(Key(aName)))
    for (TIdentifier* id : *named)
      if (id->Enabled) return id;
  return nullptr;
}

TIdentifier* TIdentifierList::FindByOldName(const std::string& aName) const {
  std::string key = Key(aName);
  for (TIdentifier* id : Identifiers)
    if (id->Enabled && Key(id->OldName) == key) return id;
  return nullptr;
}

// The name with the longest common beginning wins, even if it does not match in full: among alpha,
// beta and beam, "bea" finds beam with 3 letters over beta with 2. When not even the first letter
// agrees anywhere the answer is -1.
int TIdentifierList::FindNearestPosByName(const std::string& aName, int PageIndex, int CurPos) const {
  if (aName.empty() || PageIndex < -1 || PageIndex >= Pages.Count() || CurPos < 0) return -1;
  const TListOf<TIdentifier>* page = PageIndex == -1 ? nullptr : PageList(PageIndex);
  auto at = [&](int i) { return page ? page->Get(i) : Identifiers.Get(i); };
  int n = page ? page->Count() : Count();
  if (n == 0) return -1;
  // A start beyond the end begins at the top; from there the walk goes once round the list.
  int i = CurPos > n - 1 ? 0 : CurPos;
  int best = -1, bestLen = 0;
  for (int k = 0; k < n; ++k, i = (i + 1) % n) {
    const std::string& name = at(i)->Name();
    size_t m = std::min(name.size(), aName.size());
    int len = 0;
    while (size_t(len) < m && LowerCase(std::string_view(&name[size_t(len)], 1)) ==
                                  LowerCase(std::string_view(&aName[size_t(len)], 1)))
      ++len;
    // Strictly longer, so among equal matches the one met first from the start position stays.
    if (len > bestLen) {
      bestLen = len;
      best = i;
    }
  }
  return best;
}

int TIdentifierList::GetValueByName(const std::string& Name, double& Value) const {
  TIdentifier* id = FindByName(Name);
  if (!id) return -1;
  Value = id->Value();
  return 0;
}

// Returns -1 for an unknown name and -2 for an expression, whose value follows from others and is
// not overwritten here.
int TIdentifierList::SetValueByName(const std::string& Name, double NewValue) {
  TIdentifier* id = FindByName(Name);
  if (!id) return -1;
  if (!id->Numerical()) return -2;
  id->SetValue(NewValue);
  return 0;
}

// Hands out an address instead of a number, so a compiled formula sees later changes without a
// lookup. Nothing is computed here, and the address must not outlive the identifier.
int TIdentifierList::GetValueReference(const std::string& Name, double*& Value) const {
  TIdentifier* id = FindByName(Name);
  if (!id) {
    Value = nullptr;
    return -1;
  }
  Value = id->GetValueAddress();
  return 0;
}

expr::TGetIdentifierReference TIdentifierList::ValueReferenceHandler() const {
  // The handler holds this list by pointer, so the list has to outlive any parser that keeps it.
  return [this](const std::string& Name, double*& Value) { return GetValueReference(Name, Value); };
}

TIdentifier* TIdentifierList::AddIdentifier(const std::string& idName, double Value, bool idCanDelete,
                                            TIdPosition idPosition, const std::string& Comments) {
  // An enabled identifier of that name keeps its value, comment and place; only the right to
  // delete it is taken over.
  if (TIdentifier* id = FindByName(idName)) {
    id->CanDelete = idCanDelete;
    return id;
  }
  // Asked before anything else, because naming the new identifier and inserting it both drop the
  // index.
  const bool indexed = fNamesValid;
  auto* id = new TIdentifier(this);
  id->SetName(idName);
  id->SetValue(Value);
  id->CanDelete = idCanDelete;
  id->comment = Comments;
  if (idPosition == posFirst)
    Identifiers.Insert(0, id);
  else
    Identifiers.Add(id);
  NoteAdded(id, indexed);
  return id;
}

// The insertion has just declared the name index invalid, although its content lacks only this one
// identifier. Entering it here makes the index valid again, so a long run of additions does not
// rebuild it each time.
void TIdentifierList::NoteAdded(TIdentifier* Ident, bool WasValid) {
  if (!WasValid) return;
  std::vector<TIdentifier*>& named = fByName[Ident->LowerCaseName()];
  // The place among equal names is known only at either end of the list: the top goes first, the
  // bottom last. Anywhere else the index stays invalid and is rebuilt at the next lookup.
  if (Identifiers.Count() > 0 && Identifiers.Get(0) == Ident)
    named.insert(named.begin(), Ident);
  else if (Identifiers.Count() > 0 && Identifiers.Get(Identifiers.Count() - 1) == Ident)
    named.push_back(Ident);
  else
    return;
  fNamesValid = true;
}

void TIdentifierList::AddIdentifierExpression(const std::string& idName, const std::string& Expr,
                                              const std::string& Comments, bool ReplaceIfFind) {
  // An existing identifier keeps its expression and comment unless ReplaceIfFind is set; its
  // position stays in both cases.
  TIdentifier* id = FindByName(idName);
  if (!id) {
    const bool indexed = fNamesValid;
    id = new TIdentifier(this);
    id->SetName(idName);
    Identifiers.Add(id);
    NoteAdded(id, indexed);
  } else if (!ReplaceIfFind) {
    return;
  }
  id->SetExpression(Expr);
  id->comment = Comments;
}

void TIdentifierList::RefreshNumeric() {
  // One pass: each identifier is computed once, those above it (computed
  // already) are taken as they stand.
  if (fPassActive) {
    // Called from within a running pass, it computes plainly and opens no new pass, so the number
    // the outer pass compares with stays the same.
    for (int i = 0; i < Count(); ++i) Identifiers.Get(i)->Value();
    return;
  }
  fPassActive = true;
  // 0 means "not computed in a pass", so a counter that wraps round skips it.
  if (++fPass == 0) ++fPass;
  try {
    // Count is asked at each step because a check can append identifiers for unknown names, and
    // these are then computed as well.
    for (int i = 0; i < Count(); ++i) {
      TIdentifier* id = Identifiers.Get(i);
      // An expression that one further up has already pulled in is skipped. Numbers are asked
      // regardless, which clears their error codes and refreshes their mirrors.
      if (id->Numerical() || id->RefreshedInPass != fPass) id->Value();
    }
  } catch (...) {
    fPassActive = false;
    throw;
  }
  fPassActive = false;
}

void TIdentifierList::SetRapidRefresh(bool Value) {
  fRapidRefresh = Value;
  for (TIdentifier* id : Identifiers) id->SetRapidRefresh(Value);
}

// Reads the error codes left by the last computation, so RefreshNumeric has to run before it.
std::string TIdentifierList::FirstCycleStatement() const {
  for (TIdentifier* id : Identifiers)
    if (!id->Numerical() && id->ErrorCode == idErrBelow) return id->Name() + " = " + id->Expression();
  return {};
}

// ---------------------------------------------------------------- model text

bool TIdentifierList::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  // The result says only whether the key is known. A known key with a bad value returns true and
  // sets Err, so the caller has to look at both.
  if (Key == "cnst" || Key == "cexpr") {
    if (!ParseIden(Value)) Err = idErrExpression;
    return true;
  }
  if (Key == "page") {
    if (!ParsePage(Value)) Err = idErrExpression;
    return true;
  }
  return false;
}

int TIdentifierList::ReadClassParameters(base::TReadUtil& Reader, std::string& S) {
  EventBeforeRead();
  int cmd = 0;
  for (;;) {
    std::string statement;
    cmd = GetCurrentCommand(Reader, statement);
    // A command ends the parameters. Its number is returned and its statement left in S for the
    // caller to go on with; the end of this block is used up here, and S is emptied.
    if (cmd != 0) {
      if (Reader.LocalEnd) {
        S.clear();
        Reader.LocalEnd = false;
      } else {
        S = statement;
      }
      break;
    }
    std::string key, value;
    base::SplitParameter(statement, key, value, Reader);
    if (Reader.FlagEnd) break;
    bool accepted = ReadParameter(key, value, Reader.Err_Code);
    if (accepted && Reader.Err_Code == 0) continue;
    // The first statement that fails ends the read; what was read before
    // stays.
    if (Reader.Err_Code == 0) Reader.Err_Code = base::rcBadStatement;
    ReportReadError(Reader.Err_Code, statement);
    Reader.FlagEnd = true;
    break;
  }
  return cmd;
}

void TIdentifierList::Save(TStringList& Lines) {
  if (Count() > 0) {
    Lines.Add("with const;");
    for (TIdentifier* id : Identifiers) {
      std::string line = "  cnst=(" + id->Name() + "# " + id->Expression();
      // The comment is written between double quotes and read up to the next one, so quotes inside
      // it become apostrophes. A line looks like cnst=(m# 2.5# "mass");
      if (!id->comment.empty()) line += "# \"" + StringReplaceAll(id->comment, "\"", "'") + "\"";
      Lines.Add(line + ");");
    }
    Lines.Add("");
  }
  // Pages come after the identifiers, because ParsePage looks their names up and skips those it
  // does not find.
  if (Pages.Count() > 0) {
    Lines.Add("with cnstpages;");
    for (int i = 0; i < Pages.Count(); ++i) {
      std::string line = "  page=(\"" + StringReplaceAll(Pages[i], "\"", "'") + "\"";
      if (TListOf<TIdentifier>* page = PageList(i))
        for (TIdentifier* id : *page) line += ", " + id->Name();
      Lines.Add(line + ");");
    }
    Lines.Add("");
  }
}

expr::TErrorRecord TIdentifierList::CheckRecord() const {
  expr::TErrorRecord record(Owner);
  record.ExprType = base::etAllTypeExpression;
  return record;
}

bool TIdentifierList::ParseIden(const std::string& s0) {
  std::string s = Trim(s0);
  // With '#' as separator the commas of an expression such as max(a,b) do not split it. Only text
  // without any '#' is split at commas.
  char sep = s.find('#') != std::string::npos ? '#' : ',';
  s = AfterFirst(s, '(');
  size_t p = s.find(sep);
  std::string name = Trim(p == std::string::npos ? s : s.substr(0, p));
  int errPos = 0;
  if (name.empty() || !expr::CheckIdentifierChars(name, errPos)) return false;
  // A name already in the list is filled again, so of two statements with the same name the later
  // one gives the expression and the earlier one the position.
  TIdentifier* id = FindByName(name);
  if (!id) {
    id = new TIdentifier(this);
    id->SetName(name);
    Identifiers.Add(id);
  }
  s = AfterFirst(s, sep);
  std::string expression, comment;
  size_t q = s.find(sep);
  // Without a comment the expression runs to the closing bracket of the statement. Only that last
  // bracket is cut off: from (a# sin(b)) the rest "sin(b))" gives "sin(b)".
  if (q == std::string::npos) {
    std::string rest = Trim(s);
    if (rest.empty() || rest.back() != ')') return false;
    expression = Trim(rest.substr(0, rest.size() - 1));
    // Checked, but taken whatever the check says: the identifier's own check
    // reports the error when it is computed.
    expr::TErrorRecord record = CheckRecord();
    expr::CheckExpressionSyntax(expression, record);
  } else {
    expression = Trim(s.substr(0, q));
    expr::TErrorRecord record = CheckRecord();
    if (expression.empty() || !expr::CheckExpressionSyntax(expression, record)) {
      // The text is kept, so that nothing typed is lost.
      id->SetName(name);
      id->SetExpression(expression);
      id->comment.clear();
      return false;
    }
    // s still starts with the expression; cutting at q, then past the separator and the opening
    // quote, leaves the comment up to its closing quote.
    s = AfterFirst(AfterFirst(s.substr(q), sep), '"');
    size_t e = s.find('"');
    comment = Trim(e == std::string::npos ? s : s.substr(0, e));
  }
  id->SetName(name);
  id->SetExpression(expression);
  id->comment = comment;
  return true;
}

bool TIdentifierList::ParsePage(const std::string& s0) {
  std::string s = AfterFirst(Trim(s0), '"');
  size_t e = s.find('"');
  std::string name = Trim(e == std::string::npos ? s : s.substr(0, e));
  auto* page = new TListOf<TIdentifier>();
  // Entered at once, so Pages has the new list to delete even if the rest of the statement fails.
  Pages.AddObject(name, page);
  // AfterFirst leaves text without the character alone, so a page without identifiers is left with
  // just its closing bracket and still reads well. ("A", k1, k2) leaves "k1, k2)".
  s = Trim(AfterFirst(AfterFirst(s, '"'), ','));
  for (size_t c = s.find(','); c != std::string::npos; c = s.find(',')) {
    if (TIdentifier* id = FindByName(Trim(s.substr(0, c)))) page->Add(id);
    s = Trim(s.substr(c + 1));
  }
  // The last name ends at the bracket instead of a comma, so it is looked up after the loop.
  size_t close = s.find(')');
  if (close == std::string::npos) return false;
  if (TIdentifier* id = FindByName(Trim(s.substr(0, close)))) page->Add(id);
  return true;
}

// Reads statements until a section header follows and returns its number, with which Read chooses
// the next reader. 0 comes only with a failure or the end, and FlagEnd is then set.
int TIdentifierList::ReadRecord(std::string& s, base::TReadUtil& Reader, bool PageRecord) {
  for (;;) {
    int k = base::ReadSectionHeader(Reader, s);
    if (k > 0) return k;
    if (Reader.Err_Code != 0) {
      // A header of no known record.
      ReportReadError(Reader.Err_Code, s);
      Reader.FlagEnd = true;
      return 0;
    }
    std::string key, value;
    base::SplitParameter(s, key, value, Reader);
    if (Reader.FlagEnd) return 0;
    int32_t code = 0;
    if (PageRecord ? key != "page" : key != "cnst" && key != "cexpr")
      code = base::rcBadStatement;
    else if (!(PageRecord ? ParsePage(value) : ParseIden(value)))
      code = idErrExpression;
    else
      code = Reader.Err_Code;
    if (code != 0) {
      Reader.Err_Code = code;
      ReportReadError(code, s);
      Reader.FlagEnd = true;
      return 0;
    }
  }
}

int TIdentifierList::ReadConst(std::string& s, base::TReadUtil& Reader) { return ReadRecord(s, Reader, false); }

int TIdentifierList::ReadConstPage(std::string& s, base::TReadUtil& Reader) { return ReadRecord(s, Reader, true); }

// Nothing is cleared first: identifiers read are added to those present or replace their contents.
// The result is false for a cycle too, though the identifiers stay in the list.
bool TIdentifierList::Read(const std::string& Filename) {
  std::unique_ptr<base::TReadUtil> reader;
  try {
    reader = std::make_unique<base::TReadUtil>(Filename);
  } catch (const EFatalError&) {
    throw;
  } catch (const Exception& e) {
    base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, true);
    return false;
  }
  // Remembered for SaveToFile, which then writes UTF-8 again.
  fReadUtf8 = reader->Lines && reader->Lines->Encoding() != TTextEncoding::Ansi;
  if (reader->Lines && reader->Lines->Count() > 0) {
    std::string s;
    int k = base::ReadSectionHeader(*reader, s);
    while (!reader->FlagEnd && reader->Err_Code == 0) {
      if (k == 14 || k == 15) {
        k = ReadConst(s, *reader);
      } else if (k == 21) {
        k = ReadConstPage(s, *reader);
      } else if (k == 17) {
        break;
      } else {
        reader->Err_Code = base::rcBadStatement;
        ReportReadError(base::rcBadStatement, s);
        reader->FlagEnd = true;
      }
    }
  }
  // Done after a failed read as well, so what was read has values. The search for a cycle relies
  // on the error codes set here.
  RefreshNumeric();
  std::string cycle = FirstCycleStatement();
  if (!cycle.empty()) ReportReadError(idErrBelow, cycle);
  return reader->Err_Code == 0 && cycle.empty();
}

bool TIdentifierList::SaveToFile(const std::string& Filename) {
  TStringList lines;
  Save(lines);
  lines.Add("with end;");
  std::string text;
  for (const auto& item : lines) {
    text += item.S;
    text += "\r\n";
  }
  std::string bytes;
  // The Ansi form is used only when the last file read was not in another encoding and all
  // characters fit; otherwise the text goes out as UTF-8.
  if (fReadUtf8 || !TryUtf8ToAnsi(text, bytes)) bytes = EncodeText(text, TTextEncoding::Utf8);
  try {
    WriteFileAtomic(Filename, bytes);
  } catch (const EFatalError&) {
    throw;
  } catch (const Exception& e) {
    base::ShowProgramMessage(e.Message(), base::mtError, {base::mbOK}, 0, true);
    return false;
  }
  // Taken over only after the write succeeded, so a failed save keeps the former path.
  fDataPath = Filename;
  return true;
}

void TIdentifierList::SaveVariant(TStream& F) {
  for (TIdentifier* id : Identifiers) {
    // Expressions are left out, since their values follow from the numbers.
    if (!id->Numerical()) continue;
    double v = id->Value();
    std::string number = FloatToStrExponent(v, 15, 4);
    // A blank stands where a minus would, which keeps the numbers in line; ReadVariant trims it
    // away.
    if (number.empty() || number[0] != '-') number = " " + number;
    base::WriteStreamLine(id->Name() + "=" + number + " \"" + StringReplaceAll(id->comment, "\"", "'") + "\"", F);
  }
}

// Expects the line "par" first, which SaveVariant does not write itself. Any other first line
// refuses the stream before an identifier is touched.
bool TIdentifierList::ReadVariant(TStream& F) {
  if (!SameText(Trim(base::ReadStreamLine(F)), "par")) return false;
  while (F.Position() < F.Size()) {
    std::string line = base::ReadStreamLine(F);
    if (line.empty() || line[0] == '$') continue;
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    TIdentifier* id = FindByName(line.substr(0, eq));
    std::string rest = Trim(line.substr(eq + 1));
    std::string number = rest, comment;
    // The number was trimmed before, so the first blank ends it and the quoted comment follows.
    size_t blank = rest.find(' ');
    if (blank != std::string::npos) {
      number = rest.substr(0, blank);
      std::string after = AfterFirst(rest.substr(blank), '"');
      size_t e = after.find('"');
      comment = e == std::string::npos ? after : after.substr(0, e);
    }
    double v = 0;
    // A number that cannot be read is taken as 0.
    if (!TryTextToFloat(Trim(number), v)) v = 0;
    // Unknown names are ignored, and an expression is left as it is rather than turned into a
    // number.
    if (id && id->Numerical()) {
      id->SetValue(v);
      id->comment = comment;
    }
  }
  return true;
}

// ---------------------------------------------------------------- dependence

bool TIdentifierList::FindIdentifier(const std::string& Ident, double& r, bool insert, bool& AlreadyMarked,
                                     bool& WereInserted, bool ACanDelete) {
  // True means the name is settled and r holds its value. False with AlreadyMarked means it exists
  // but may not be used at this point; false without it means it is unknown and was not created.
  r = 0;
  AlreadyMarked = false;
  WereInserted = false;
  std::string key = LowerCase(Ident);
  if (expr::IsReservedName(key, false)) {
    base::ShowProgramMessage(Format(base::LocalisedStrings(318), {Ident}), base::mtError, {base::mbOK}, 0, true);
    return true;
  }
  const std::vector<TIdentifier*>* named = IdentifiersNamed(Key(Ident));
  // Walks a copy, because computing a value can add identifiers and change the index underneath.
  // The names are compared once more without trimming.
  for (TIdentifier* id : named ? *named : std::vector<TIdentifier*>()) {
    if (LowerCase(id->Name()) != key) continue;
    // Marked identifiers lie below the one being tested, and one under evaluation would close a
    // cycle: with a = b and b = a, computing a reaches b, which asks for a again.
    if (id->Marked || id->Evaluating()) {
      AlreadyMarked = true;
      return false;
    }
    bool fresh = id->RefreshedInPass != 0 && id->RefreshedInPass == CurrentPass();
    // A value from the running pass is taken from store. So is one met at the depth limit, which
    // keeps a long chain of expressions from nesting further.
    r = fresh || gEvaluationDepth >= MaxEvaluationDepth ? id->StoredResult() : id->Value();
    return true;
  }
  for (TIdentifier* id : NewIdentifiers) {
    if (LowerCase(id->Name()) != key) continue;
    r = id->Value();
    return true;
  }
  // The argument names of time functions, forces, curves and surfaces.
  if (!insert || Ident == "t" || Ident == "x" || Ident == "v" || Ident == "p" || Ident == "p1" || Ident == "p2")
    return false;
  // A new identifier goes to the end of the main list, where the next lookup finds it, and is
  // noted in NewIdentifiers until CorrectDepending or InsertNewBefore gives it its place. Its
  // value in r stays 0.
  const bool indexed = fNamesValid;
  auto* id = new TIdentifier(this);
  id->SetName(Ident);
  id->CanDelete = ACanDelete;
  NewIdentifiers.Add(id);
  Identifiers.Add(id);
  NoteAdded(id, indexed);
  WereInserted = true;
  return true;
}

// Collects direct users only, with the identifier itself as the object of each name. A list passed
// in is emptied and used again.
bool TIdentifierList::DependenceTest(const TIdentifier* Iden, std::unique_ptr<TStringList>& Dependent) {
  if (!Dependent)
    Dependent = std::make_unique<TStringList>();
  else
    Dependent->Clear();
  for (TIdentifier* id : Identifiers)
    if (id != Iden && id->DirectDependFrom(Iden)) Dependent->AddObject(id->Name(), id);
  return Dependent->Count() > 0;
}

// Moves each new identifier from the end to just above the first one that uses it, since an
// expression should find what it uses above itself: a = b*2, c, b becomes b, a, c.
void TIdentifierList::CorrectDepending() {
  // Runs backwards because each turn deletes its entry from NewIdentifiers; the identifier itself
  // stays in the main list.
  for (int k = NewIdentifiers.Count() - 1; k >= 0; --k) {
    TIdentifier* n = NewIdentifiers.Get(k);
    int q = Identifiers.IndexOf(n);
    for (int i = 0; i < q; ++i) {
      if (Identifiers.Get(i)->DirectDependFrom(n)) {
        Identifiers.Move(q, i);
        InvalidateDependence();
        InvalidateNames();
        break;
      }
    }
    NewIdentifiers.Delete(k);
  }
}

// Puts copies of the new identifiers directly above Iden, in their order, and removes the
// originals. With Iden at 3 and two new ones, the copies stand at 3 and 4 and Iden at 5. Pointers
// to the originals are void afterwards.
void TIdentifierList::InsertNewBefore(TIdentifier* Iden) {
  int p = Identifiers.IndexOf(Iden);
  if (p < 0) return;
  for (int k = 0; k < NewIdentifiers.Count(); ++k) {
    auto* copy = new TIdentifier(this);
    copy->Assign(NewIdentifiers.Get(k));
    Identifiers.Insert(p + k, copy);
  }
  while (NewIdentifiers.Count() > 0) {
    TIdentifier* n = NewIdentifiers.Get(0);
    // Dropped here before the main list frees it, so NewIdentifiers never holds a dead pointer.
    NewIdentifiers.Delete(0);
    Identifiers.Remove(n);
  }
}

// FindIdentifier refuses marked identifiers, so while the marks stand an expression cannot use
// anything below Iden. EraseAllMarks has to follow, or these stay refused in later computations.
void TIdentifierList::MarkAllBelow(const TIdentifier* Iden) {
  int p = Identifiers.IndexOf(Iden);
  if (p < 0) return;
  for (int i = p + 1; i < Count(); ++i) Identifiers.Get(i)->Marked = true;
}

void TIdentifierList::EraseAllMarks() {
  for (TIdentifier* id : Identifiers) id->Marked = false;
}

bool TIdentifierList::SolveAllBelow(const TIdentifier* Iden, int32_t& ErrCode, std::string& Expr) {
  int p = Identifiers.IndexOf(Iden);
  if (p < 0) return true;
  for (int i = p + 1; i < Count(); ++i) {
    TIdentifier* id = Identifiers.Get(i);
    if (id->Numerical()) continue;
    id->ErrorCode = 0;
    // Calculate instead of Value leaves the identifier's own stored value and OldValue as they
    // were. The first error ends the walk, and only then are ErrCode and Expr set.
    id->Calculate();
    if (id->ErrorCode != 0) {
      ErrCode = id->ErrorCode;
      Expr = id->Expression();
      return false;
    }
  }
  return true;
}

void TIdentifierList::BuildDependence() {
  fUsersOfName.clear();
  fPosition.clear();
  for (int i = 0; i < Count(); ++i) {
    TIdentifier* id = Identifiers.Get(i);
    fPosition[id] = i;
    if (id->Numerical()) continue;
    // The names as the dependence test sees them.
    TStringList used;
    expr::CollectIdentifiers(id->Expression(), used);
    std::vector<std::string> names;
    for (const auto& item : used) names.push_back(AnsiLowerCase(Trim(item.S)));
    // A name used several times counts once: b = a*a+a enters b a single time among the users of
    // a.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    for (auto& n : names) fUsersOfName[n].push_back(id);
  }
  fDependenceValid = true;
}

std::unique_ptr<TList> TIdentifierList::GetDependentList(const TIdentifier* Ident) {
  auto result = std::make_unique<TList>();
  if (!Ident) return result;
  if (!fDependenceValid) BuildDependence();
  // Breadth over the dependence relation; every identifier is expanded once,
  // so a cycle read from a file ends, and the cost follows the number of
  // dependents, not the length of the list.
  std::unordered_set<const TIdentifier*> visited{Ident};
  std::vector<const TIdentifier*> queue{Ident};
  std::vector<std::pair<int, TIdentifier*>> found;
  for (size_t head = 0; head < queue.size(); ++head) {
    auto users = fUsersOfName.find(AnsiLowerCase(queue[head]->LowerCaseName()));
    if (users == fUsersOfName.end()) continue;
    for (TIdentifier* id : users->second) {
      // An identifier that names itself is not its own dependent, and one reached by two ways is
      // listed once.
      if (id == queue[head] || !visited.insert(id).second) continue;
      queue.push_back(id);
      found.emplace_back(fPosition[id], id);
    }
  }
  // Breadth order need not be list order. Sorted by position, a caller can compute the result in
  // turn: for a, b = a*2 and c = a+b the dependents of a come as b, then c.
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& [index, id] : found) result->Add(id);
  return result;
}

namespace {

void AddChain(TIdentifierList& Self, const TIdentifier* Ident, TIdentifierList* List,
              std::unordered_set<const TIdentifier*>& Visited) {
  // A number uses nothing, and an identifier already visited would lead round a cycle.
  if (!Ident || Ident->Numerical() || !Visited.insert(Ident).second) return;
  int p = Self.IndexOf(Ident);
  // At position 0 there is nothing above to use, and -1 means that Ident is not in this list.
  if (p <= 0) return;
  for (int i = 0; i < p; ++i) {
    TIdentifier* I = Self.Identifiers.Get(i);
    if (!Ident->DirectDependFrom(I) || List->FindByName(I->Name())) continue;
    auto* copy = new TIdentifier(List);
    copy->Assign(I);
    // Numbers go to the top, where any expression copied before or after finds them above itself.
    if (I->Numerical()) {
      List->Identifiers.Insert(0, copy);
      continue;
    }
    // An expression goes behind the last copied one it uses, and what it uses itself is then added
    // by the same rule. For n = 2, b = n*2 and c = b+1, the chain of c first takes b, then puts n
    // above it.
    int last = -1;
    for (int j = 0; j < List->Count(); ++j)
      if (I->DirectDependFrom(List->Identifiers.Get(j))) last = j;
    List->Identifiers.Insert(last + 1, copy);
    AddChain(Self, I, List, Visited);
  }
}

}  // namespace

// Copies into List what Ident needs, directly or through others, but not Ident itself. Names
// already present in List are kept and not followed further.
void TIdentifierList::AddIdentChain(const TIdentifier* Ident, TIdentifierList* List) {
  if (!List) return;
  std::unordered_set<const TIdentifier*> visited;
  AddChain(*this, Ident, List, visited);
}

// Renames only in the expressions below Index; unlike ChangeName it touches neither the identifier
// nor the model.
void TIdentifierList::ChangeNumeric(int Index, const std::string& OldName, const std::string& NewName) {
  for (int i = Index + 1; i < Count(); ++i) {
    TIdentifier* id = Identifiers.Get(i);
    if (id->Numerical()) continue;
    std::string e = id->Expression();
    if (expr::ReplaceIdentifier(OldName, NewName, e) > 0) id->SetExpression(e);
  }
}

void TIdentifierList::RefreshDependents(const TIdentifier* Ident) {
  std::unique_ptr<TList> dependents = GetDependentList(Ident);
  for (TObject* o : *dependents) {
    auto* id = static_cast<TIdentifier*>(o);
    // Compiled at the first call and left so, which makes repeated refreshes cheap. The list order
    // of the dependents lets each one read values already renewed.
    if (!id->RapidRefresh()) id->SetRapidRefresh(true);
    id->Value();
  }
}

bool SetSimilarIdentifiersValue(TZQCustomObject* Object, const std::string& Name, double Value,
                                TIdentifier* Identifier, bool AllModels) {
  if (!Identifier || !Object) return false;
  TZQCustomObject* reference = Identifier->Owner ? Identifier->Owner->Owner : nullptr;
  // An identifier outside a model is treated as belonging to Object.
  if (!reference) reference = Object;
  TZQCustomObject* referenceTop = reference->GetMainOwner();
  auto topOf = [](TIdentifier* Ident) -> TZQCustomObject* {
    TZQCustomObject* model = Ident->Owner ? Ident->Owner->Owner : nullptr;
    return model ? model->GetMainOwner() : nullptr;
  };

  TStringList candidates;
  Object->GetSimilarIdents(Name, true, candidates);
  platform::TCheckListRequest request;
  std::vector<TIdentifier*> idents;
  for (int i = 0; i < candidates.Count(); ++i) {
    auto* ident = static_cast<TIdentifier*>(candidates.Objects(i));
    TZQCustomObject* top = topOf(ident);
    // Without AllModels only identifiers under the same topmost model are offered.
    if (!AllModels && top != referenceTop) continue;
    idents.push_back(ident);
    request.Items.push_back(candidates[i]);
    request.Checked.push_back(top == referenceTop || (AllModels && top && !top->ElOwner()));
  }
  // With a single candidate there is nothing to choose, so no dialog appears and nothing is
  // changed.
  if (idents.size() < 2) return false;

  request.Caption = base::LocalisedStrings(27);
  platform::TCheckListAnswer answer = platform::ShowCheckListRequest(request);
  if (!answer.Confirmed) return false;
  bool changed = false;
  for (size_t i = 0; i < idents.size(); ++i) {
    // idents and the request's items were filled side by side, so the index of an answer is that
    // of its identifier.
    if (!answer.Checked[i]) continue;
    TIdentifier* ident = idents[i];
    // A chosen expression keeps its text and value, though its comment may still change below;
    // only a changed number makes the result true.
    if (ident->Numerical() && ident->Value() != Value) {
      ident->SetValue(Value);
      changed = true;
    }
    if (!AllModels && !Identifier->comment.empty()) ident->comment = Identifier->comment;
    // Brings the expressions of that list up to date with the new number.
    if (ident->Owner) ident->Owner->RefreshNumeric();
  }
  return changed;
}

}  // namespace zq::model
