#pragma once
// What the identifier list window does with a list, apart from showing it:
// the texts of its grid, hints and clipboard, deleting an identifier with
// the model's checks and questions, taking a typed value, the checks of a
// reordering drag and the incremental search. The window calls these; tests
// call them without a window.

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "model/elements/Identifiers.h"

namespace zq::model {

// A value as the grid shows it: exponent notation with 8 significant
// digits (1.2345000E+4) when v is not 0 and |v| >= 10000 or |v| <= 0.0001,
// else the general format with 8 significant digits.
std::string IdentifierTableValue(double v);
// The general format with Precision significant digits whose exponent, when
// there is one, has at least 4 digits (1.5E-0007).
std::string GeneralWithLongExponent(double v, int Precision);

// The cells of one grid row: name, value or expression, value or the
// special text, comment.
using TIdentifierRowCells = std::array<std::string, 4>;
// The rows of tab PageIndex (0 the whole list, k page k-1), one per
// identifier, and the identifiers they show. A numeric identifier's
// ValueInTable takes the value as displayed. SpecialNumeric (may be empty)
// gives column 2 of numeric identifiers.
struct TIdentifierPageRows {
  std::vector<TIdentifierRowCells> Cells;
  std::vector<TIdentifier*> Identifiers;
};
TIdentifierPageRows IdentifierPageRows(TIdentifierList& List, int PageIndex,
                                       const std::function<std::string(TIdentifier*)>& SpecialNumeric = {});
// The identifiers of tab PageIndex (the whole list for 0; empty outside).
std::vector<TIdentifier*> IdentifiersOfTab(const TIdentifierList& List, int PageIndex);

// The hint of a grid row: "name = expression" for a numeric identifier,
// "name = expression = value" (15 digits) for an expression, then " 'comment'"
// when there is a comment. Empty without an identifier.
std::string IdentifierHint(TIdentifier* Ident);
// The clipboard text of "copy value": the value in the general format with
// 6 significant digits.
std::string IdentifierCopyValue(TIdentifier* Ident);
// The clipboard text of "copy table": one line per row (header included),
// "c0 ; " then " ; c1 ; " when c1 is a number, else "c1 ; c2 ; ", then c3.
std::string IdentifierTableText(const std::vector<TIdentifierRowCells>& Rows);

// Deletes Ident after the checks and questions of the window: refused with
// 341 when it may not be deleted, with 339 when other identifiers use it;
// asked 340; when elements of the model use it, asked 344 and their uses
// The text that takes the place of a deleted identifier's uses: its value
// with 14 digits, in brackets when negative.
std::string DeletedIdentifierValueText(double Value);
// Deletes Ident after the checks and questions of the window: refused with
// 341 when it may not be deleted, with 339 when other identifiers use it;
// asked 340; when elements of the model use it, asked 344 and their uses
// replaced by its number (345). The replacement is the model's undo step
// of the deletion, also when nothing uses it. BeforeRemove runs just before
// it is removed from the list and its pages. True when it was deleted.
bool DeleteIdentifierAsked(TIdentifierList& List, TIdentifier* Ident,
                           const std::function<void(TIdentifier*)>& BeforeRemove = {});
// Removes Ident from every page and from the list (freeing it).
void RemoveIdentifierEverywhere(TIdentifierList& List, TIdentifier* Ident);

// A value typed into the value cell of a numeric identifier.
enum class TTypedValue { Refused, Unchanged, Changed };
// Refused (message 411 shown) when Text is no number; otherwise Ident takes
// the value, and Changed when it differs from ValueInTable (which then
// takes it).
TTypedValue TakeTypedValue(TIdentifier* Ident, const std::string& Text);
// Whether a character may be typed into a value cell: anything but letters
// other than 'E' and 'e'.
bool TypedValueCharAllowed(char32_t Key);

// Whether the identifier at position From of the whole list may be moved
// to position To: it passes no identifier it uses (moving up) or that uses
// it (moving down), and a trial of the new order computes every identifier
// without error.
bool CanMoveIdentifier(TIdentifierList& List, int From, int To);
// Moves it (no checks).
void MoveIdentifier(TIdentifierList& List, int From, int To);

// The incremental search of the grid: the typed characters, restarted when
// the timer fired; Type returns the row to select (row = position + 1) or
// -1.
class TIdentifierSearch {
 public:
  int Type(const TIdentifierList& List, char32_t Key, int PageIndex, int SelectedRow);
  // The timer fired: the next character starts a new search.
  void Expire() { fText.clear(); }
  const std::string& Text() const { return fText; }

 private:
  std::string fText;
};

}  // namespace zq::model
