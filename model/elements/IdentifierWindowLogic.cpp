/*
 * Supplies the grid texts and list changes behind an identifier table. Building the rows also
 * stores in each numeric identifier the value as displayed, which is what a typed number is later
 * compared with, so rows have to be built before typed values are taken. Deleting goes through
 * refusals and questions, then replaces the uses in the model, and removes the identifier last. A
 * drag is tried and undone by one function and carried out by another. Tabs and rows count one
 * higher than pages and list positions.
 */
#include "model/elements/IdentifierWindowLogic.h"

#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "model/object/ZQCustomObject.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::model {

namespace {

int Ask(int Text, std::initializer_list<TVarRec> Args) {
  return base::ShowProgramMessage(Format(base::LocalisedStrings(Text), Args), base::mtConfirmation,
                                  {base::mbYes, base::mbNo}, 0, false);
}

void Inform(int Text, std::initializer_list<TVarRec> Args, base::TMsgDlgType Kind = base::mtInformation) {
  base::ShowProgramMessage(Format(base::LocalisedStrings(Text), Args), Kind, {base::mbOK}, 0, false);
}

}  // namespace

std::string IdentifierTableValue(double v) {
  double a = std::fabs(v);
  // Zero satisfies the lower limit as well, hence its own test. NaN fails both comparisons and
  // takes the general format.
  if (v != 0 && (a >= 10000 || a <= 0.0001)) return FloatToStrExponent(v, 8, 1);
  return FloatToStrGeneral(v, 8);
}

std::string GeneralWithLongExponent(double v, int Precision) {
  std::string s = FloatToStrGeneral(v, Precision);
  size_t e = s.find('E');
  if (e == std::string::npos) return s;
  // Zeros go in behind the sign, so 1.5E-7 becomes 1.5E-0007 and 1E20 becomes 1E0020.
  size_t digits = e + 1;
  if (digits < s.size() && (s[digits] == '-' || s[digits] == '+')) ++digits;
  while (s.size() - digits < 4) s.insert(digits, "0");
  return s;
}

std::vector<TIdentifier*> IdentifiersOfTab(const TIdentifierList& List, int PageIndex) {
  std::vector<TIdentifier*> out;
  // PageList answers null for an index outside the pages, so a negative or too large tab gives an
  // empty result.
  if (PageIndex == 0) {
    for (TIdentifier* id : List.Identifiers) out.push_back(id);
  } else if (TListOf<TIdentifier>* page = List.PageList(PageIndex - 1)) {
    for (int i = 0; i < page->Count(); ++i) out.push_back(page->Get(i));
  }
  return out;
}

TIdentifierPageRows IdentifierPageRows(TIdentifierList& List, int PageIndex,
                                       const std::function<std::string(TIdentifier*)>& SpecialNumeric) {
  TIdentifierPageRows rows;
  rows.Identifiers = IdentifiersOfTab(List, PageIndex);
  rows.Cells.reserve(rows.Identifiers.size());
  for (TIdentifier* id : rows.Identifiers) {
    TIdentifierRowCells c;
    c[0] = id->Name();
    c[3] = id->comment;
    if (id->Numerical()) {
      c[1] = IdentifierTableValue(id->Value());
      double shown = 0;
      // Read back from the cell text, so 1/3 is remembered as 0.33333333 and retyping what the
      // cell shows counts as no change.
      id->ValueInTable = TryTextToFloat(c[1], shown) ? shown : id->Value();
      if (SpecialNumeric) c[2] = SpecialNumeric(id);
    } else {
      c[1] = id->Expression();
      c[2] = IdentifierTableValue(id->Value());
    }
    rows.Cells.push_back(std::move(c));
  }
  return rows;
}

std::string IdentifierHint(TIdentifier* Ident) {
  if (!Ident) return {};
  std::string s = Ident->Name() + " = " + Ident->Expression();
  if (!Ident->Numerical()) s += " = " + GeneralWithLongExponent(Ident->Value(), 15);
  if (!Ident->comment.empty()) s += " '" + Ident->comment + "'";
  return s;
}

std::string IdentifierCopyValue(TIdentifier* Ident) {
  return Ident ? GeneralWithLongExponent(Ident->Value(), 6) : std::string();
}

std::string IdentifierTableText(const std::vector<TIdentifierRowCells>& Rows) {
  std::string out;
  for (const TIdentifierRowCells& c : Rows) {
    double v = 0;
    out += c[0] + " ; ";
    // A numeric row leaves the expression column blank and moves its number one column on; the
    // special text in c[2] is not copied for it.
    if (StrictNumber(c[1], v))
      out += " ; " + c[1] + " ; ";
    else
      out += c[1] + " ; " + c[2] + " ; ";
    out += c[3] + "\n";
  }
  return out;
}

void RemoveIdentifierEverywhere(TIdentifierList& List, TIdentifier* Ident) {
  // The pages and NewIdentifiers let go of the pointer first, because removal from Identifiers
  // frees the object they point to.
  for (int p = 0; p < List.Pages.Count(); ++p)
    if (TListOf<TIdentifier>* page = List.PageList(p)) page->Remove(Ident);
  List.NewIdentifiers.Remove(Ident);
  List.Identifiers.Remove(Ident);
}

std::string DeletedIdentifierValueText(double Value) {
  std::string number = numerics::RealToStr14(Value);
  return Value < 0 ? "(" + number + ")" : number;
}

bool DeleteIdentifierAsked(TIdentifierList& List, TIdentifier* Ident,
                           const std::function<void(TIdentifier*)>& BeforeRemove) {
  if (!Ident || List.IndexOf(Ident) < 0) return false;
  const std::string name = Ident->Name();
  if (!Ident->CanDelete) {
    Inform(341, {name});
    return false;
  }
  std::unique_ptr<TStringList> dependent;
  if (List.DependenceTest(Ident, dependent)) {
    std::string names;
    for (int i = 0; i < dependent->Count(); ++i) names += (i ? "\n" : "") + (*dependent)[i];
    Inform(339, {name, names});
    return false;
  }
  if (Ask(340, {name}) != platform::mrYes) return false;

  if (TZQCustomObject* model = List.Owner) {
    std::string protocol;
    // Replacing the name by itself serves as a count: its result and protocol fill question 344
    // before any number is put in place.
    int32_t uses = model->ReplaceIdentifiers(name, name, protocol);
    if (uses > 0 && Ask(344, {name, IntToStr(uses), protocol}) != platform::mrYes) return false;
    const std::string number = DeletedIdentifierValueText(Ident->Value());
    // The replacement records the deletion as an undo step, also for an
    // identifier nothing uses.
    std::string replaced;
    int32_t count = model->ReplaceIdentifiers(name, number, replaced);
    if (uses > 0) {
      if (List.OnDeleteIdentifier) List.OnDeleteIdentifier(name, number);
      Inform(345, {name, number, IntToStr(count), replaced});
    }
  }
  // The last moment at which a holder of the pointer can drop it; after the next line Ident is
  // gone.
  if (BeforeRemove) BeforeRemove(Ident);
  RemoveIdentifierEverywhere(List, Ident);
  return true;
}

TTypedValue TakeTypedValue(TIdentifier* Ident, const std::string& Text) {
  double v = 0;
  if (!Ident || !StrictNumber(Text, v)) {
    Inform(411, {}, base::mtError);
    return TTypedValue::Refused;
  }
  // The number is taken in either case. Unchanged says that it equals the displayed value, not
  // that the stored one was equal.
  Ident->SetValue(v);
  if (v == Ident->ValueInTable) return TTypedValue::Unchanged;
  Ident->ValueInTable = v;
  return TTypedValue::Changed;
}

bool TypedValueCharAllowed(char32_t Key) {
  // Codes above 127 count as letters whatever they are; digits, signs and control characters such
  // as backspace pass.
  bool letter = (Key >= 'a' && Key <= 'z') || (Key >= 'A' && Key <= 'Z') || Key > 127;
  return !letter || Key == 'e' || Key == 'E';
}

bool CanMoveIdentifier(TIdentifierList& List, int From, int To) {
  if (From < 0 || To < 0 || From >= List.Count() || To >= List.Count() || From == To) return false;
  TIdentifier* dragged = List.GetIdentifier(From);
  // Only the identifiers passed over matter: from 4 to 1 these are 1, 2 and 3, from 1 to 4 they
  // are 2, 3 and 4.
  if (To < From) {
    for (int i = To; i < From; ++i)
      if (dragged->DirectDependFrom(List.GetIdentifier(i))) return false;
  } else {
    for (int i = From + 1; i <= To; ++i)
      if (List.GetIdentifier(i)->DirectDependFrom(dragged)) return false;
  }
  // Trial of the new order.
  List.Identifiers.Move(From, To);
  // The name index keeps list order and the dependence index keeps positions, so both are stale
  // after a move.
  List.InvalidateDependence();
  List.InvalidateNames();
  bool ok = true;
  for (TIdentifier* id : List.Identifiers) {
    // Called for the error code it leaves, not for the number.
    id->Value();
    if (id->ErrorCode > 0) ok = false;
  }
  List.Identifiers.Move(To, From);
  List.InvalidateDependence();
  List.InvalidateNames();
  // The refused order left its error codes and values behind; computing in the restored order
  // replaces them.
  if (!ok) List.RefreshNumeric();
  return ok;
}

void MoveIdentifier(TIdentifierList& List, int From, int To) {
  if (From < 0 || To < 0 || From >= List.Count() || To >= List.Count() || From == To) return;
  List.Identifiers.Move(From, To);
  List.InvalidateDependence();
  List.InvalidateNames();
}

int TIdentifierSearch::Type(const TIdentifierList& List, char32_t Key, int PageIndex, int SelectedRow) {
  // The search text is UTF-8, so a typed character is encoded here: 0xE9 becomes the bytes C3 A9.
  if (Key < 0x80) {
    fText += char(Key);
  } else if (Key < 0x800) {
    fText += char(0xC0 | (Key >> 6));
    fText += char(0x80 | (Key & 0x3F));
  } else {
    fText += char(0xE0 | ((Key >> 12) & 0x0F));
    fText += char(0x80 | ((Key >> 6) & 0x3F));
    fText += char(0x80 | (Key & 0x3F));
  }
  // Tab 0 becomes -1, the whole list, and the header row is taken off. The search starts at the
  // selected row itself, so typing on can keep the selection.
  int p = List.FindNearestPosByName(fText, PageIndex - 1, SelectedRow - 1);
  return p == -1 ? -1 : p + 1;
}

}  // namespace zq::model
