/*
 * Keeps an owning list of curve nodes consistent, derives the segments' parameter and arc
 * coordinates, and converts the list to and from text. List operations arrive in Notify, which
 * maintains node ownership, numbering and the modified flag and reports through NotifyChange to
 * Changed unless an update block is open. The flag makes the next Refresh recompute the segments
 * in order, each starting where its predecessor ended; orientation is computed on demand and
 * cached in FClockwiseTag. Reading clears the list, adds the nodes inside an update block and ends
 * with numbering and Refresh. Assign and the string and file methods all go through the same text
 * form.
 */
#include "curves/Continuum.h"

#include <cmath>
#include <memory>
#include <vector>

#include "base/LocalisedStrings.h"
#include "curves/PlaneGeometry.h"
#include "curves/ZQParser.h"
#include "numerics/MathFunc.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Strings.h"

namespace zq::curves {

using numerics::RealToStr14;

// Writes FModified directly, not through SetModified, so the cached orientation is not dropped. A
// null C makes the guard do nothing.
TModifiedHold::TModifiedHold(TCustomContinuum* C) : fC(C) {
  if (fC) {
    fSaved = fC->FModified;
    fC->FModified = false;
  }
}

// Puts back the saved value, whatever the flag was set to in the meantime.
TModifiedHold::~TModifiedHold() {
  if (fC) fC->FModified = fSaved;
}

// Life and items ------------------------------------------------------------------

TCustomContinuum::TCustomContinuum() { Clear(); }

TCustomContinuum::~TCustomContinuum() {
  Indexing = false;
  // The nodes go without notifications: nothing of this continuum is
  // left to tell.
  std::vector<TCurve*> nodes(begin(), end());
  // Notify returns at once while this is set, so emptying the list does not destroy the nodes.
  // That is why they were copied out first and are destroyed one by one below.
  FClearingInProgress = true;
  TListOf<TCurve>::Clear();
  for (TCurve* n : nodes)
    if (n) n->DestroySimple();
}

// Leaves FParameter as it is. FClosed is written directly, so opening the contour sends no notice
// with flag 1, unlike the SetClosed call in Clear2.
void TCustomContinuum::Clear() {
  TListOf<TCurve>::Clear();
  FModified = true;
  FClosed = false;
  FClockwisePredefined = false;
}

void TCustomContinuum::Clear2() {
  std::vector<TCurve*> nodes(begin(), end());
  FClearingInProgress = true;
  TListOf<TCurve>::Clear();
  for (TCurve* n : nodes)
    if (n) n->DestroySimple();
  // Must be off again before the next use of the list, or Notify would ignore added nodes and
  // leave them without an owner.
  FClearingInProgress = false;
  FModified = true;
  SetClosed(false);
  FClockwisePredefined = false;
}

void TCustomContinuum::Exchange(int Index1, int Index2) {
  TListOf<TCurve>::Exchange(Index1, Index2);
  TCurve* a = Get(Index1);
  TCurve* b = Get(Index2);
  // After the list swap each node still carries its old position as Index; swapping the two
  // numbers makes them match again.
  if (a && b) std::swap(a->Index, b->Index);
}

void TCustomContinuum::SetIndexing() {
  for (int i = 0; i < Count(); ++i)
    if (TCurve* n = Get(i)) n->Index = i;
}

void TCustomContinuum::AddNodes(const std::vector<TCurve*>& Nodes) {
  const bool indexing = Indexing;
  // With Indexing on, Notify would renumber the whole list at each Add: 1000 nodes would cost
  // about 500,000 index writes instead of 1000.
  Indexing = false;
  BeginUpdate();
  try {
    for (TCurve* n : Nodes) Add(n);
  } catch (...) {
    // Nodes added before the failure stay in the list, so numbering and the update level are
    // restored before the exception goes on.
    Indexing = indexing;
    SetIndexing();
    EndUpdate();
    throw;
  }
  Indexing = indexing;
  SetIndexing();
  EndUpdate();
}

void TCustomContinuum::Notify(TCurve* Item, TListNotification Action) {
  if (FClearingInProgress) return;
  TListOf<TCurve>::Notify(Item, Action);
  FModified = true;
  // For an added node this tells the continuum it belonged to before, if any; for a removed one it
  // tells this continuum. It has to come before the switch, which changes the owner or destroys
  // the node.
  if (Item->FContinuum) Item->FContinuum->NotifyChange(60, Item);
  switch (Action) {
    case lnAdded:
      Item->FContinuum = this;
      NotifyChange(60, Item);
      break;
    case lnExtracted:
      if (Count() < 3) SetClosed(false);
      Item->FContinuum = nullptr;
      break;
    case lnDeleted:
      if (Count() < 3) SetClosed(false);
      Item->DestroySimple();
      break;
  }
  if (Indexing) SetIndexing();
}

// Notification ---------------------------------------------------------------------

void TCustomContinuum::EndUpdate() {
  // Only the outermost block reports: two BeginUpdate calls need two EndUpdate calls, and the
  // first just lowers the level from 2 to 1. A surplus call leaves the level at 0 instead of
  // making it negative. The level is reset before Changed, so notices sent from inside the hook
  // are passed on directly.
  if (UpdateLevel <= 1) {
    UpdateLevel = 0;
    if (FModified) Changed(0, Count() > 0 ? Get(0) : nullptr);
  } else {
    --UpdateLevel;
  }
}

void TCustomContinuum::NotifyChange(uint8_t Flags, TCurve* Curve) {
  SetModified(true);
  if (UpdateLevel == 0) Changed(Flags, Curve);
}

void TCustomContinuum::SetClosed(bool Value) {
  if (Value == FClosed) return;
  FClosed = Value;
  NotifyChange(1, nullptr);
}

void TCustomContinuum::SetParameter(double Value) {
  // NaN is unequal to everything, itself included, so setting NaN counts as a change each time.
  if (Value == FParameter && !std::isnan(Value) && !std::isnan(FParameter)) return;
  FParameter = Value;
  NotifyChange(2, nullptr);
}

void TCustomContinuum::SetModified(bool Value) {
  if (Value == FModified) return;
  FModified = Value;
  // The orientation is dropped when the flag flips in either direction, unless SetClockwise has
  // fixed it.
  if (!FClockwisePredefined) FClockwiseTag = 0;
}

bool TCustomContinuum::Clockwise() {
  // 0 means unknown, so an orientation that cannot be told is computed again at each call, and the
  // test below then answers true.
  if (FClockwiseTag == 0) FClockwiseTag = ComputeOrientation();
  return FClockwiseTag < 1;
}

void TCustomContinuum::SetClockwise(bool Value) {
  FClockwisePredefined = true;
  FClockwiseTag = Value ? -1 : 1;
}

bool TCustomContinuum::Symbolic() const {
  for (TCurve* n : *this)
    if (n && n->SymbolicValue()) return true;
  return false;
}

bool TCustomContinuum::IsFullCircle() const { return Count() == 2 && Get(1)->Is<TCircle>(); }

int TCustomContinuum::ComputeOrientation() {
  if (FModified) Refresh();
  // The closing node repeats the first and is left out: a closed square stored with 5 nodes gives
  // 4 corners. An open continuum uses all its nodes, as if its ends were joined.
  int n = Count() - (FClosed ? 1 : 0);
  if (n < 3) {
    // Two nodes span no polygon, so a full circle takes its orientation from the arc's own
    // direction.
    if (Count() == 2 && Get(1)->Is<TCircle>()) return static_cast<TCircle*>(Get(1))->ClockArrow ? -1 : 1;
    return 0;
  }
  std::vector<double> x(static_cast<size_t>(n)), y(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    x[size_t(i)] = Get(i)->FX;
    y[size_t(i)] = Get(i)->FY;
  }
  return PolygonOrientation(n, x.data(), y.data());
}

// Refresh ---------------------------------------------------------------------------

void TCustomContinuum::Refresh() {
  // The second test stops recursion when the segment calculations below call a query that
  // refreshes.
  if (!FModified || fRefreshing) return;
  // The guard also resets fRefreshing when an exception leaves the method. If PrepareSegment
  // throws in the second pass, FModified is still true and the next query tries again.
  struct TGuard {
    bool& f;
    explicit TGuard(bool& F) : f(F) { f = true; }
    ~TGuard() { f = false; }
  } guard(fRefreshing);
  int n = Count();
  // The last node of a closed contour takes the first node's place, expression texts included, so
  // moving the first node moves both. A full circle has only two nodes and is left alone.
  if (FClosed && n > 2) {
    TCurve* f = First();
    TCurve* l = Last();
    l->SetXEx(f->FSymbolicX, f->FX);
    l->SetYEx(f->FSymbolicY, f->FY);
  }
  if (n >= 1) {
    TCurve* c0 = Get(0);
    c0->Index = 0;
    // Node 0 ends no segment; its zeros are the start from which the running coordinates of
    // segment 1 follow.
    c0->s1 = c0->s2 = c0->SStart = c0->SEnd = 0;
    c0->ls1 = c0->ls2 = 0;
  }
  for (int k = 1; k < n; ++k) {
    Get(k)->NeedRefresh = true;
    Get(k)->Index = k;
  }
  // Arcs get a pass of their own before the other kinds. An exception ends only this pass:
  // segments still marked NeedRefresh are prepared in the next loop, where exceptions are not
  // caught.
  try {
    for (int k = 1; k < n; ++k) {
      TCurve* c = Get(k);
      if (c->Is<TCircle>() && c->NeedRefresh) c->PrepareSegment();
    }
  } catch (const std::exception&) {
  }
  for (int k = 1; k < n; ++k) {
    TCurve* c = Get(k);
    if (c->Is<TCircle>()) {
      // An arc prepared in the first pass did not yet know where its predecessor ends. Moving both
      // ends keeps its length: with the predecessor's s2 at 5, an arc at 0..2 gets a shift of 5
      // and lands at 5..7.
      double shift = Get(k - 1)->s2 - c->s1;
      c->s1 += shift;
      c->s2 += shift;
    }
    if (c->NeedRefresh) c->PrepareSegment();
  }
  // FPath is the running sum of parameter lengths: segments of 3 and 2 give 0, 3 and 5 at nodes 0
  // to 2.
  double sum = 0;
  for (int k = 0; k < n; ++k) {
    TCurve* c = Get(k);
    sum += c->s2 - c->s1;
    c->FPath = sum;
  }
  if (!FClockwisePredefined) FClockwiseTag = 0;
  // Cleared before the lengths are measured, because evaluation methods refresh a continuum whose
  // flag is set.
  FModified = false;
  for (int k = 1; k < n; ++k) {
    TCurve* c = Get(k);
    if (!c->Is<TCircle>() && !c->Is<TLine>()) c->MeasureLength();
    // Segments are chained in arc length: local lengths 3 and 4 give 0..3 and 3..7. This needs
    // rising k, since each start is read from the segment before.
    c->SStart = Get(k - 1)->SEnd;
    c->SEnd = c->SStart + c->LocalLength;
    c->UpdateParamLengths();
  }
}

// Text form -------------------------------------------------------------------------

bool TCustomContinuum::WriteToStream(TStringStream& Stream, int Spaces) const {
  if (Count() == 0) return true;
  std::string indent(size_t(std::max(Spaces, 0)), ' ');
  std::string header = "continuum";
  if (FClosed) header += " closed";
  if (FParameter != 0) header += " param=" + RealToStr14(FParameter);
  std::string text;
  // At a later stream position the header is written even for a plain open continuum, because the
  // reader recognises the start of the next continuum by that word.
  if (header != "continuum" || Stream.Position() != 0) text += indent + header + "\r\n";
  for (TCurve* n : *this) text += indent + n->AsText() + "\r\n";
  Stream.WriteString(text);
  return true;
}

bool TCustomContinuum::WriteToString(std::string& S, int Spaces) const {
  try {
    TStringStream s;
    WriteToStream(s, Spaces);
    S = s.DataString();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TCustomContinuum::AsString() const {
  std::string s;
  if (Count() > 0) WriteToString(s, 4);
  return s;
}

bool TCustomContinuum::WriteToFile(const std::string& FileName, bool AppendMode) const {
  try {
    TStringList lines;
    // A new or replaced file starts as ANSI, and an appended one keeps the encoding it was read
    // with. The switch to UTF-8 below applies to the whole file, including its earlier lines.
    TTextEncoding enc = TTextEncoding::Ansi;
    if (AppendMode && FileExists(FileName)) {
      lines.LoadFromFile(FileName);
      enc = lines.Encoding();
    }
    TStringList mine;
    mine.SetText(AsString());
    lines.AddStrings(mine);
    if (enc == TTextEncoding::Ansi) {
      // Text that the code page cannot hold is written as UTF-8.
      std::string ansi;
      if (!TryUtf8ToAnsi(lines.Text(), ansi)) enc = TTextEncoding::Utf8;
    }
    lines.SaveToFile(FileName, enc);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

namespace {

// A coordinate of a node line: a number's text, or the texts of the tokens
// between two double quotes joined without blanks. Leaves the scanner on
// the token after it.
std::string ReadCoordinate(TZQParser& P) {
  std::string s;
  if (P.Token() == '"') {
    while (P.NextToken() != toEOF && P.Token() != '"') s += P.TokenString();
  } else {
    s = P.TokenString();
  }
  if (P.Token() != toEOF) P.NextToken();
  return s;
}

}  // namespace

bool TCustomContinuum::ReadFromStream(TStream& Stream) {
  return ReadFromStreamAs(Stream, dynamic_cast<TStringStream*>(&Stream) != nullptr);
}

namespace {

// Two nodes at one place: each coordinate the same expression text when
// either is an expression, else the same number.
bool SameNodePlace(const TCurve& A, const TCurve& B) {
  // Numbers are compared exactly, without a tolerance, so a last point that differs slightly from
  // the first counts as a point of its own.
  const bool x = A.SymbolicXValue || B.SymbolicXValue ? A.SymbolicX() == B.SymbolicX() : A.X() == B.X();
  const bool y = A.SymbolicYValue || B.SymbolicYValue ? A.SymbolicY() == B.SymbolicY() : A.Y() == B.Y();
  return x && y;
}

}  // namespace

bool TCustomContinuum::ReadFromStreamAs(TStream& Stream, bool Utf8) {
  // Numbering is off while nodes are added, as in AddNodes, and is done once at the end.
  Indexing = false;
  BeginUpdate();
  bool seen = false;
  bool failed = false;
  try {
    TZQParser P(Stream, nullptr, Utf8 ? TTextEncoding::Utf8 : TTextEncoding::Ansi);
    Clear();
    // The text carries the parameter only when it is not 0: a continuum
    // read again starts from 0, so that it holds what the text says.
    SetParameter(0);
    int M = -1;
    for (;;) {
      char token = P.Token();
      if (token == toEOF) break;
      // Remembered so that the handler below can tell whether the scanner moved; going on without
      // movement would loop forever on the same token.
      int64_t groupStart = P.SourcePos();
      try {
        if (token == toSymbol) {
          // A leading word other than the header means this is no continuum text; seen stays false
          // and the result is false.
          if (!seen && !P.TokenSymbolIs("continuum")) {
            seen = false;
            break;
          }
          seen = true;
          if (Count() > 0) break;  // the next continuum begins here
          P.NextToken();
          if (P.TokenSymbolIs("closed")) {
            SetClosed(true);
            P.NextToken();
          }
          if (P.TokenSymbolIs("param")) {
            P.NextToken();
            if (P.Token() != '=') {
              seen = false;
              break;
            }
            P.NextToken();
            SetParameter(P.TokenFloat());
            P.NextToken();
          }
          continue;
        }
        if (token == toInteger || token == toFloat || token == '"') {
          seen = true;
          std::string xs = ReadCoordinate(P);
          std::string ys = ReadCoordinate(P);
          bool smooth = true;
          // The optional parts are tested one after another, so they are recognised only in this
          // order: edge, M, N, kind letter.
          if (P.TokenSymbolIs("edge")) {
            smooth = false;
            P.NextToken();
          }
          if (P.TokenSymbolIs("M")) {
            P.NextToken();
            if (P.Token() == '=') {
              P.NextToken();
              M = int(P.TokenInt());
            } else {
              M = -1;
            }
            P.NextToken();
          }
          int N = 1;
          if (P.TokenSymbolIs("N")) {
            P.NextToken();
            if (P.Token() == '=') {
              P.NextToken();
              N = int(P.TokenInt());
              P.NextToken();
            }
          }
          int kind = 0;
          static const char* const letters[5] = {"L", "S2", "B", "C", "S"};
          // The position in the table is the TCurveType value, so the two orders must agree. S
          // gives 4; no letter leaves 0, the same as L. The loop stops at a match because
          // NextToken has moved on, and the following token must not be tested as another letter.
          for (int k = 0; k < 5; ++k)
            if (P.TokenSymbolIs(letters[k])) {
              kind = k;
              P.NextToken();
              break;
            }
          TCurve* node = CurveClassOf(TCurveType(kind))->CreateText(xs, ys);
          node->FSmooth = smooth;
          node->Marked = M;
          node->Tag = N;
          node->FSelected = false;
          Add(node);
          M = -1;
          continue;
        }
        break;  // any other token ends the continuum
      } catch (const EParserError&) {
        // The text itself is broken (an unterminated string): stop.
        failed = true;
        break;
      } catch (const std::exception&) {
        // A bad number or node: skip the group and go on at the current
        // token, unless the scanner did not move.
        if (P.SourcePos() == groupStart) {
          failed = true;
          break;
        }
      }
    }
  } catch (const std::exception&) {
    failed = true;
    EndUpdate();
  }
  // A closed contour keeps its closing node in the last place, a repeat of
  // the first. A text marked closed whose last node is a point of its own
  // gets the closing node added, so that the side back to the first node is
  // part of the contour (it would otherwise take that point's place).
  if (FClosed && Count() >= 3 && !IsFullCircle() && !SameNodePlace(*First(), *Last())) {
    TCurve* closing = Last()->CurveClass()->CreateText(First()->FSymbolicX, First()->FSymbolicY);
    closing->FSmooth = First()->FSmooth;
    Add(closing);
  }
  // Numbering comes before EndUpdate so that Changed sees correct indices. At that point the
  // segment data is not yet recomputed; Refresh does that afterwards.
  Indexing = true;
  SetIndexing();
  EndUpdate();
  Refresh();
  // A skipped bad group does not count as failure, so true can mean that some lines were left out.
  return !failed && seen && Count() > 0;
}

// The braces become blanks, which the scanner passes over. The old nodes are cleared by the
// reading even when the text is empty and the result is false.
bool TCustomContinuum::ReadFromString(const std::string& S) {
  std::string t = Trim(S);
  if (!t.empty() && t.front() == '{') t.front() = ' ';
  if (!t.empty() && t.back() == '}') t.back() = ' ';
  TStringStream s(std::move(t));
  return ReadFromStreamAs(s, true);
}

bool TCustomContinuum::ReadFromFile(const std::string& aFileName) {
  try {
    TStringList lines;
    // Loading comes first, so a file that cannot be read leaves the continuum unchanged.
    lines.LoadFromFile(aFileName);
    std::string text;
    for (int i = 0; i < lines.Count(); ++i) {
      if (i > 0) text += "\r\n";
      text += lines[i];
    }
    return ReadFromString(text);
  } catch (const std::exception&) {
    return false;
  }
}

// Copies only what the text carries: nodes, closed flag and parameter, but not Color, Visible or
// ExtrapolationMode, and a predefined orientation here is forgotten. An empty Obj writes nothing,
// so this continuum ends up empty, open and with parameter 0.
void TCustomContinuum::Assign(const TCustomContinuum& Obj) {
  TStringStream s;
  Obj.WriteToStream(s, 0);
  // Writing left the position at the end of the text; reading has to start at its beginning.
  s.SetPosition(0);
  ReadFromStreamAs(s, true);
}

}  // namespace zq::curves
