/*
 * Reads, saves, copies and checks force laws given by points or curves, with ReplaceIdentifier
 * renaming symbols inside their expression texts. One base holds the argument, origin and
 * periodicity; on it stand a law with a numeric curve and a law with a list of expression points,
 * and the hysteresis extends the latter with branches that refer to those points by number. The
 * list of lines is a separate law with its own argument. In the laws built on the shared base,
 * ReadParameter, Save, ElAssign and Verify run the base's part first and then add their own, so a
 * key reaches the derived code only after the base has declined it.
 */
#include "model/forces/PointLaws.h"

#include <algorithm>
#include <utility>

#include "base/CheckLabels.h"
#include "base/TextUtils.h"
#include "base/WriteUtil.h"
#include "model/elements/ExpressionValues.h"
#include "model/elements/Identifiers.h"
#include "model/elements/PointListReader.h"
#include "model/forces/LawRecordHelpers.h"
#include "model/object/ZQCustomObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"

namespace zq::model {

using namespace lawrec;

namespace {

// The items of a branch list as (first, last) pairs, a single number n as
// (n, n). Reading stops at the first item that does not read (an empty
// item, a text that is no integer, a leading minus); the pairs before it
// stay. Nothing is expanded here.
std::vector<std::pair<int32_t, int32_t>> BranchItems(const std::string& Text) {
  // For "1-3, 5" the loop yields (1,3) and (5,5). For "3,,5" it yields only (3,3), because the
  // empty item ends the reading. A trailing comma is harmless: the remainder is then empty and the
  // loop ends with the pairs it has.
  std::vector<std::pair<int32_t, int32_t>> items;
  std::string rest = Trim(Text);
  while (true) {
    size_t sep = rest.find(',');
    std::string item = Trim(sep == std::string::npos ? rest : rest.substr(0, sep));
    if (item.empty()) break;
    int32_t a = 0, b = 0;
    // The first dash splits the item and the order of the ends is kept, so "5-2" gives (5,2) and
    // BranchNumbers later runs it downwards. The second number may carry its own minus: "2--4"
    // gives (2,-4), which the range check in TBFrcHysteresis::Verify reports.
    size_t dash = item.find('-');
    if (dash == std::string::npos) {
      if (!TryStrToInt(item, a)) break;
      b = a;
    } else {
      if (dash == 0) break;
      if (!TryStrToInt(Trim(item.substr(0, dash)), a) || !TryStrToInt(Trim(item.substr(dash + 1)), b)) break;
    }
    items.emplace_back(a, b);
    if (sep == std::string::npos) break;
    rest = Trim(rest.substr(sep + 1));
  }
  return items;
}

std::string Quoted(const std::string& S) { return "\"" + S + "\""; }

}  // namespace

// Inverse of ReadForceDescription: each keyword returned here reads back as the same type,
// "variable" by way of that function's fallback. A new type needs a case in both.
std::string ForceDescriptionKeyword(TBForceDescriptionType Type) {
  switch (Type) {
    case bfdtX: return "x";
    case bfdtV: return "v";
    case bfdtT: return "t";
    default: return "variable";
  }
}

// Case does not matter here, and a text other than x, v or t counts as a variable, so a misspelt
// argument raises no error on reading. It shows up only in Verify, when the variable's name is not
// found.
TBForceDescriptionType ReadForceDescription(const std::string& Value) {
  std::string v = LowerCase(Value);
  if (v == "x") return bfdtX;
  if (v == "v") return bfdtV;
  if (v == "t") return bfdtT;
  return bfdtVar;
}

// ---------------------------------------------------------------- TBFrcCustomPoints

TBFrcCustomPoints::TBFrcCustomPoints(TObject* Owner) : TBasicElement(Owner) {}

// Returns true when the key belongs to this law, whether or not its value was good; problems with
// a value travel through Err. Derived laws rely on false to go on with their own keys.
bool TBFrcCustomPoints::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "var" || Key == "argument") {
    ForceDescriptionType = ReadForceDescription(Value);
    return true;
  }
  if (Key == "adjustment") {
    XAdjustment = Value == "x";
    return true;
  }
  if (Key == "variable") {
    Variable = Value;
    return true;
  }
  if (Key == "compressionpositive") {
    // Flags are compared exactly, so any text other than lower-case "true" switches them off.
    CompressionPositive = Value == "true";
    return true;
  }
  if (Key == "periodic") {
    Periodic = Value == "true";
    return true;
  }
  // The calls are tried in turn and the chain stops at the first that returns true; if none does,
  // the false result passes the key on to the derived law.
  return ReadExpression(this, Key, "delay", Value, DelayStr, Err) ||
         ReadExpression(this, Key, "origin_x", Value, OriginXValue, Err) ||
         ReadExpression(this, Key, "origin_y", Value, OriginYValue, Err);
}

void TBFrcCustomPoints::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  // The argument continues the holder's line; written on its own, the law
  // starts a line for it.
  if (Lines.Count() == 0) Lines.Add("  ");
  base::WriteStringParameter(Lines, ForceDescriptionKeyword(ForceDescriptionType), "argument");
  // The variable's name is saved only for the variable argument, and the delay below only for a
  // periodic law. A text held while its option is off is therefore lost after saving and reading
  // again.
  if (ForceDescriptionType == bfdtVar) Lines.Add("  variable = " + Variable + ";");
  if (CompressionPositive) Lines.Add("  compressionpositive = true;");
  if (Periodic) {
    Lines.Add("  periodic = true;");
    Lines.Add("  delay =" + DelayStr + ";");
  }
  Lines.Add(XAdjustment ? "  adjustment=x;" : "  adjustment=f;");
  Lines.Add("  origin_x=" + OriginXValue + ";");
  if (!Blank(OriginXValue)) Lines.Add("  origin_y=" + OriginYValue + ";");
}

void TBFrcCustomPoints::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcCustomPoints*>(Source);
  // A source of another kind passes on only what the base class copied; the fields of this class
  // then stay as they were.
  if (!src) return;
  CompressionPositive = src->CompressionPositive;
  ForceDescriptionType = src->ForceDescriptionType;
  Variable = src->Variable;
  OriginXValue = src->OriginXValue;
  OriginYValue = src->OriginYValue;
  XAdjustment = src->XAdjustment;
  Periodic = src->Periodic;
  DelayStr = src->DelayStr;
}

int32_t TBFrcCustomPoints::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  // Returns the sum of replacements that derived laws add their own to. A new field holding an
  // expression or a name must join this list, or it keeps the old symbol after a rename.
  return Rename(OldSymbol, NewSymbol, {&OriginXValue, &OriginYValue, &Variable, &DelayStr});
}

void TBFrcCustomPoints::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  if (ForceDescriptionType != bfdtVar) return;
  // Without an owner there is nothing to look the name up in, so the variable is reported as
  // missing in that case too.
  if (!fElOwner || !fElOwner->GetElementByFullName(numerics::etVariable, Variable))
    AddCheck(Lists, true, elName, 1389, Element);
}

// ---------------------------------------------------------------- TBFrcPoints

TBFrcPoints::TBFrcPoints(TObject* Owner)
    : TBFrcCustomPoints(Owner), Curve(std::make_unique<curves::TCustomContinuum>()) {}

bool TBFrcPoints::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBFrcCustomPoints::ReadParameter(Key, Value, Err)) return true;
  if (Key == "curve") {
    // A curve that fails to read sets Err but still returns true: the key was recognised, only its
    // value was bad.
    if (!Curve->ReadFromString(Value)) Err = 13;
    return true;
  }
  return ReadExpression(this, Key, "multiplier", Value, Multiplier, Err);
}

void TBFrcPoints::Save(TStringList& Lines) {
  TBFrcCustomPoints::Save(Lines);
  base::WriteStringParameter(Lines, Multiplier, "multiplier");
  // A law without curve points writes no curve block at all, so the multiplier is the last thing
  // saved.
  if (Curve->Count() < 1) return;
  Lines.Add("  curve = {");
  std::string text;
  Curve->WriteToString(text, 4);
  AddTextLines(Lines, text);
  Lines.Add("  };");
}

void TBFrcPoints::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrcCustomPoints::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcPoints*>(Source);
  if (!src) return;
  // The contents are copied into this law's own curve, which the constructor creates. The two laws
  // never share a curve object, and later edits to one leave the other alone.
  Curve->Assign(*src->Curve);
  Multiplier = src->Multiplier;
}

int32_t TBFrcPoints::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return TBFrcCustomPoints::ReplaceIdentifier(OldSymbol, NewSymbol) + Rename(OldSymbol, NewSymbol, {&Multiplier});
}

void TBFrcPoints::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBFrcCustomPoints::Verify(Lists, elName, Element);
  if (Curve->Count() < 2) AddCheck(Lists, true, elName, 225, Element);
}

// ---------------------------------------------------------------- TBFrcPointsSymb

TBFrcPointsSymb::TBFrcPointsSymb(TObject* Owner) : TBFrcCustomPoints(Owner) {}

bool TBFrcPointsSymb::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBFrcCustomPoints::ReadParameter(Key, Value, Err)) return true;
  if (Key != "points") return false;
  ReadPoints(Value, Err, TZQ3DPoint::StaticClass(), false);
  return true;
}

// Replaces the points by those read from Text. The new points are first gathered in a local list,
// so the old ones survive both an exception and an empty text. Err does not stop the exchange:
// with a non-empty text, whatever was read before a reported error becomes the new list.
void TBFrcPointsSymb::ReadPoints(const std::string& Text, int32_t& Err, const TClass* PointClass, bool WithComment) {
  TList read;
  try {
    ReadPointsFromText(Text, read, this, Err, PointClass, WithComment);
  } catch (...) {
    // The local list holds bare pointers that nobody else owns yet, so they must be deleted here
    // before the exception goes on.
    for (int i = 0; i < read.Count(); ++i) delete static_cast<TObject*>(read[i]);
    throw;
  }
  if (Text.empty()) return;
  Points.Clear();
  for (int i = 0; i < read.Count(); ++i) {
    auto* point = static_cast<TZQ3DPoint*>(read[i]);
    // From here on the points belong to this law: each gets it as parent and moves into Points.
    point->SetParent(this);
    Points.Add(point);
  }
}

void TBFrcPointsSymb::Save(TStringList& Lines) {
  TBFrcCustomPoints::Save(Lines);
  if (Points.Count() == 0) return;
  WriteQuotedPointBlock(Lines, Points);
}

void TBFrcPointsSymb::SetElOwner(TZQCustomObject* Value) {
  TBFrcCustomPoints::SetElOwner(Value);
  // The points carry an owner of their own, so a change of the law's owner has to be handed to
  // every point already in the list.
  for (TZQ3DPoint* p : Points) p->SetElOwner(Value);
}

void TBFrcPointsSymb::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrcCustomPoints::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcPointsSymb*>(Source);
  if (!src) return;
  // The copies are made with this law's owner and this law as parent, not those of the source. The
  // base's ElAssign runs before, so fElOwner is read only after it is done.
  CopyPointTexts(Points, src->Points, fElOwner, this);
}

int32_t TBFrcPointsSymb::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  int32_t n = TBFrcCustomPoints::ReplaceIdentifier(OldSymbol, NewSymbol);
  for (TZQ3DPoint* p : Points) {
    for (int i = 1; i <= 3; ++i) {
      std::string text = p->GetPoint(i);
      // Each of the three coordinate texts is handled on a copy and written back only when
      // something was replaced; k counts the replacements within one text and n sums them over all
      // points and the base.
      int32_t k = expr::ReplaceIdentifier(OldSymbol, NewSymbol, text);
      if (k) p->SetPoint(i, text);
      n += k;
    }
    p->Value();
  }
  return n;
}

void TBFrcPointsSymb::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBFrcCustomPoints::Verify(Lists, elName, Element);
  if (Points.Count() < 2) AddCheckText(Lists, true, elName, Format(base::LocalisedStrings(210), {2}), Element);
}

// ---------------------------------------------------------------- TBFrcHysteresis

TBFrcHysteresis::TBFrcHysteresis(TObject* Owner) : TBFrcPointsSymb(Owner) {}

bool TBFrcHysteresis::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (TBFrcPointsSymb::ReadParameter(Key, Value, Err)) return true;
  // The key is accepted so that reading goes on, but its value is not stored.
  if (Key == "simmetric") return true;
  // An unknown loading word leaves LoadingType unchanged and sets no error.
  if (Key == "loading") {
    if (Value == "compression")
      LoadingType = ltCompression;
    else if (Value == "stretching")
      LoadingType = ltStretching;
    else if (Value == "symmetric")
      LoadingType = ltSymmetric;
    return true;
  }
  // The plain key "points" was already taken by the base, so here only eight-character keys are
  // left, with the branch number as the last character: "points_3" fills PointsIndices[2]. The
  // digits 0, 7, 8 and 9 are accepted and ignored. The text is stored unparsed, since the points
  // it refers to may not have been read yet.
  if (Key.size() == 8 && Key.compare(0, 6, "points") == 0) {
    char last = Key[7];
    if (last < '0' || last > '9') {
      // Not a branch number: the element's reading ends with a reported
      // error.
      Err = base::rcBadValue;
      return false;
    }
    if (last >= '1' && last <= '6') PointsIndices[last - '1'] = Value;
    return true;
  }
  if (Key == "interpolation") {
    numerics::TIntArray orders;
    base::ParseIntegerList(Value, orders, ' ');
    // The list ends up with exactly one order per branch: missing ones become 1 and surplus ones
    // are dropped, so "3 2" gives 3, 2 and then 1 for the remaining branches.
    orders.resize(BranchCount, 1);
    InterpolationOrder = orders;
    return true;
  }
  return false;
}

void TBFrcHysteresis::Save(TStringList& Lines) {
  TBFrcPointsSymb::Save(Lines);
  Lines.Add("  interpolation=" + base::JoinIntegers(InterpolationOrder, ' ') + ";");
  const char* loading = LoadingType == ltStretching ? "stretching" : LoadingType == ltCompression ? "compression"
                                                                                                  : "symmetric";
  Lines.Add(std::string("  loading=") + loading + ";");
  for (int n = 1; n <= BranchCount; ++n) Lines.Add("  points_" + IntToStr(n) + "=" + PointsIndices[n - 1] + ";");
}

void TBFrcHysteresis::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBFrcPointsSymb::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcHysteresis*>(Source);
  if (!src) return;
  InterpolationOrder = src->InterpolationOrder;
  for (int n = 0; n < BranchCount; ++n) PointsIndices[n] = src->PointsIndices[n];
  LoadingType = src->LoadingType;
}

// Expands the text of branch n (from 1) into point numbers, in the order written and with repeats
// kept. Every number returned is a valid 1-based index into Points; a branch number out of range
// gives an empty list.
std::vector<int32_t> TBFrcHysteresis::BranchNumbers(int n) const {
  std::vector<int32_t> numbers;
  if (n < 1 || n > BranchCount) return numbers;
  const int64_t count = PointCount();
  for (auto [a, b] : BranchItems(PointsIndices[n - 1])) {
    // Only the part of the range inside 1..PointCount is expanded.
    if (a <= b) {
      // With 5 points, "4-9" gives 4, 5, and "9-4" in the other loop gives 5, 4. Clamping first
      // keeps a range such as "1-2000000000" down to 5 steps, and the 64-bit counter cannot
      // overflow at the end of the 32-bit range.
      for (int64_t v = std::max<int64_t>(a, 1); v <= std::min<int64_t>(b, count); ++v) numbers.push_back(int32_t(v));
    } else {
      for (int64_t v = std::min<int64_t>(a, count); v >= std::max<int64_t>(b, 1); --v) numbers.push_back(int32_t(v));
    }
  }
  return numbers;
}

void TBFrcHysteresis::GetNPointArray(int n, numerics::TDoubleArray& X, numerics::TDoubleArray& Y) {
  X.clear();
  Y.clear();
  for (int32_t k : BranchNumbers(n)) {
    // Branch numbers start at 1 and the list at 0, hence k - 1. No bounds check is needed because
    // BranchNumbers returns only existing points.
    numerics::TVector3 v = Points[k - 1]->Value();
    X.push_back(v[1]);
    Y.push_back(v[2]);
  }
}

bool TBFrcHysteresis::IsFunction(int n) {
  numerics::TDoubleArray x, y;
  GetNPointArray(n, x, y);
  // Abscissas must rise strictly: two equal neighbours fail, and the negated comparison makes a
  // NaN fail as well. A branch with no point or one point passes, which is why Verify tests the
  // length separately and earlier.
  for (size_t i = 1; i < x.size(); ++i)
    if (!(x[i] > x[i - 1])) return false;
  return true;
}

std::string TBFrcHysteresis::SectionName(int n) {
  // The table is indexed by branch and its numbers are not in rising order, so it must not be
  // replaced by arithmetic on n.
  static const int texts[BranchCount] = {1465, 1467, 1466, 1468, 1469, 2202};
  return n >= 1 && n <= BranchCount ? base::LocalisedStrings(texts[n - 1]) : std::string();
}

// The checks build on one another. The first two return on failure, since the joint check calls
// back() and front() on every branch, which is undefined for an empty one. The last two report all
// their findings. Without an Element the messages carry no prefix.
void TBFrcHysteresis::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBFrcPointsSymb::Verify(Lists, elName, Element);
  const std::string prefix = Element ? base::LocalisedLabel(272) + ": " + elName + " " : std::string();
  auto add = [&](const std::string& detail) { Lists.AddObject(prefix + detail, Element); };

  // 1. Point numbers: the ends of each item, before any range is expanded.
  for (int n = 1; n <= BranchCount; ++n)
    for (auto [a, b] : BranchItems(PointsIndices[n - 1]))
      if (a < 1 || a > PointCount() || b < 1 || b > PointCount()) {
        add(base::LocalisedStrings(1446) + " " + Quoted(SectionName(n)));
        return;
      }

  // 2. Branches too short: branch 1 needs a point, the others two.
  std::vector<int32_t> branch[BranchCount + 1];
  std::string shortNames;
  for (int n = 1; n <= BranchCount; ++n) {
    branch[n] = BranchNumbers(n);
    if (branch[n].size() < (n == 1 ? 1u : 2u)) shortNames += Quoted(SectionName(n)) + " ";
  }
  if (!shortNames.empty()) {
    add(base::LocalisedStrings(997) + " " + shortNames);
    return;
  }

  // 3. The joints of the branches, compared by point number.
  static const std::pair<int, int> joints[] = {{1, 4}, {4, 3}, {3, 6}, {1, 2}, {2, 5}, {5, 6}};
  for (auto [from, to] : joints)
    if (branch[from].back() != branch[to].front())
      add(Format(base::LocalisedStrings(2203), {SectionName(from), SectionName(to)}));

  // 4. Rising abscissas.
  for (int n = 1; n <= BranchCount; ++n)
    if (!IsFunction(n)) add(Format(base::LocalisedStrings(999), {SectionName(n)}));
}

// ---------------------------------------------------------------- TBFrcLineList

TBFrcLineList::TBFrcLineList(TObject* Owner)
    : TBasicElement(Owner), LineList(std::make_unique<curves::TContinuumList>()) {}

bool TBFrcLineList::ReadParameter(const std::string& Key, const std::string& Value, int32_t& Err) {
  if (Key == "lines") {
    LineList->ReadFromString(Value);
    return true;
  }
  if (Key == "var" || Key == "argument") {
    ForceDescriptionType = ReadForceDescription(Value);
    return true;
  }
  if (Key == "contident") {
    ContinuousIdentifier = Value == "true";
    return true;
  }
  return ReadExpression(this, Key, "lineidentifier", Value, LineIdentifier, Err) ||
         ReadExpression(this, Key, "factor_x", Value, MultiplierX, Err) ||
         ReadExpression(this, Key, "factor_y", Value, MultiplierY, Err);
}

void TBFrcLineList::Save(TStringList& Lines) {
  TBasicElement::Save(Lines);
  // The parameters below continue the last line of the list, so an empty list first needs a line
  // to continue.
  if (Lines.Count() == 0) Lines.Add("  ");
  base::WriteStringParameter(Lines, LineIdentifier, "lineidentifier");
  base::WriteStringParameter(Lines, MultiplierX, "factor_x");
  base::WriteStringParameter(Lines, MultiplierY, "factor_y");
  if (ContinuousIdentifier) base::WriteStringParameter(Lines, "true", "contident");
  base::WriteStringParameter(Lines, ForceDescriptionKeyword(ForceDescriptionType), "argument");
  Lines.Add("  lines={");
  AddTextLines(Lines, LineList->WriteToString(4));
  Lines.Add("  };");
}

void TBFrcLineList::ElAssign(TBasicElement* Source, bool KeepHandle) {
  TBasicElement::ElAssign(Source, KeepHandle);
  auto* src = dynamic_cast<TBFrcLineList*>(Source);
  if (!src) return;
  // As with the curve law, the lines are copied into this law's own list, which exists from
  // construction on.
  LineList->Assign(*src->LineList);
  ForceDescriptionType = src->ForceDescriptionType;
  LineIdentifier = src->LineIdentifier;
  MultiplierX = src->MultiplierX;
  MultiplierY = src->MultiplierY;
  ContinuousIdentifier = src->ContinuousIdentifier;
}

int32_t TBFrcLineList::ReplaceIdentifier(const std::string& OldSymbol, const std::string& NewSymbol) {
  return Rename(OldSymbol, NewSymbol, {&LineIdentifier, &MultiplierX, &MultiplierY});
}

void TBFrcLineList::Verify(TStringList& Lists, const std::string& elName, TObject* Element) {
  TBasicElement::Verify(Lists, elName, Element);
  if (LineList->Count() == 0) AddCheck(Lists, true, elName, 1650, Element);
  TIdentifierList* idents = fElOwner ? fElOwner->IdentifierList.get() : nullptr;
  // The identifier is looked up by name in the owner's list, so a law without an owner, or whose
  // owner has no list, is reported just like one with an unknown name.
  if (!idents || !idents->FindByName(LineIdentifier)) AddCheck(Lists, true, elName, 988, Element);
}

}  // namespace zq::model
