#include "modules/curvedata/editor/CurvePointTable.h"

#include <algorithm>
#include <set>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "modules/curvedata/editor/CurveView.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"

namespace zq::curvedata {

using curves::TCurve;
using curves::TCurveType;
using curves::TCustomContinuum;

namespace {
int KindOf(const TCurve* Node) { return curves::CurveTypeOf(Node->CurveClass()); }
curves::RTCurve ClassOf(int Kind) { return curves::CurveClassOf(TCurveType(Kind)); }
}  // namespace

TCurvePointTable::TCurvePointTable(curves::TContinuumList& Curves)
    : fCurves(Curves), fCurveSet{curves::ctLine, curves::ctSpline, curves::ctBSpline, curves::ctCircle} {}

std::vector<int> TCurvePointTable::AllowedKinds() const {
  std::vector<int> k;
  for (int i = 0; i < 5; ++i)
    if (fCurveSet.Contains(TCurveType(i))) k.push_back(i);
  return k;
}

std::vector<std::string> TCurvePointTable::AllowedKindNames() const {
  std::vector<std::string> n;
  for (int k : AllowedKinds()) n.push_back(curves::CurveTypeName(TCurveType(k)));
  return n;
}

int TCurvePointTable::KindOfName(const std::string& Name) {
  for (int i = 0; i < 5; ++i)
    if (curves::CurveTypeName(TCurveType(i)) == Name) return i;
  return -1;
}

bool TCurvePointTable::Ask(int Text) const {
  if (Confirm) return Confirm(Text);
  return base::ProgramMessageDlg(base::LocalisedStrings(Text), platform::mtConfirmation,
                                 {platform::mbOK, platform::mbCancel}, 0) == platform::mrOk;
}

// ---- rows ----------------------------------------------------------------------------

std::vector<TPointRow> TCurvePointTable::Rows() {
  std::vector<TPointRow> rows;
  for (TCustomContinuum* c : fCurves) {
    rows.push_back({c, nullptr});
    if (Current) Current = c;
    for (int i = 0; i < c->Count(); ++i) rows.push_back({c, c->GetItem(i)});
  }
  return rows;
}

std::string TCurvePointTable::CellText(const TPointRow& Row, int Column) const {
  if (Row.IsCurveRow()) {
    if (Column != pcNumber) return {};
    return base::LocalisedStrings(texts::CurveName) + " " + IntToStr(fCurves.IndexOf(Row.Curve) + 1);
  }
  TCurve* p = Row.Node;
  switch (Column) {
    case pcNumber:
      return IntToStr(Row.Curve->IndexOf(p) + 1);
    case pcX:
      return p->SymbolicXValue ? p->SymbolicX() : FloatToStr(p->X());
    case pcY:
      return p->SymbolicYValue ? p->SymbolicY() : FloatToStr(p->Y());
    case pcKind:
      return curves::CurveTypeName(TCurveType(KindOf(p)));
    case pcSmooth:
      return base::LocalisedStrings(p->Smooth() ? texts::Smooth : texts::Corner);
    case pcLength:
      Row.Curve->Refresh();
      return FloatToStr(p->SEnd);
    default:
      return {};
  }
}

bool TCurvePointTable::CanEdit(const TPointRow& Row, int Column) const {
  if (Column == pcKind || Column == pcSmooth) return true;
  return !Row.IsCurveRow() && (Column == pcX || Column == pcY);
}

std::vector<std::string> TCurvePointTable::CellChoices(int Column) const {
  if (Column == pcKind) return AllowedKindNames();
  if (Column == pcSmooth) return {base::LocalisedStrings(texts::Smooth), base::LocalisedStrings(texts::Corner)};
  return {};
}

bool TCurvePointTable::ConvertCurve(TCustomContinuum* Curve, int Kind) {
  bool converted = false;
  Curve->BeginUpdate();
  for (int i = 0; i < Curve->Count(); ++i) {
    TCurve* p = Curve->GetItem(i);
    const int want = i == 0 ? int(curves::ctLine) : Kind;
    if (KindOf(p) == want) continue;
    if (p->ChangeType2(ClassOf(want))) converted = true;
  }
  Curve->EndUpdate();
  return converted;
}

TCellEdit TCurvePointTable::SetCellText(const TPointRow& Row, int Column, const std::string& Text) {
  if (!CanEdit(Row, Column)) return TCellEdit::Unchanged;
  TCurve* p = Row.Node;
  if (Column == pcX || Column == pcY) {
    const bool isX = Column == pcX;
    if (fCurves.Symbolic()) {
      if (isX)
        p->SetSymbolicX(Text);
      else
        p->SetSymbolicY(Text);
      return TCellEdit::Changed;
    }
    double v = 0;
    if (!TryTextToFloat(Trim(Text), v)) {
      base::ProgramMessageDlg(base::LocalisedStrings(texts::NotANumber), platform::mtError, {platform::mbOK}, 0);
      return TCellEdit::Refused;
    }
    if (NearlyEqual(v, isX ? p->X() : p->Y())) return TCellEdit::Unchanged;
    if (isX)
      p->SetX(v);
    else
      p->SetY(v);
    if (OnChanged) OnChanged();
    return TCellEdit::Changed;
  }
  if (Column == pcSmooth) {
    bool smooth;
    if (Text == base::LocalisedStrings(texts::Smooth))
      smooth = true;
    else if (Text == base::LocalisedStrings(texts::Corner))
      smooth = false;
    else
      return TCellEdit::Unchanged;
    bool changed = false;
    if (Row.IsCurveRow()) {
      for (int i = 0; i < Row.Curve->Count(); ++i) {
        changed |= Row.Curve->GetItem(i)->Smooth() != smooth;
        Row.Curve->GetItem(i)->SetSmooth(smooth);
      }
    } else {
      changed = p->Smooth() != smooth;
      p->SetSmooth(smooth);
    }
    return changed ? TCellEdit::Changed : TCellEdit::Unchanged;
  }
  // The kind: only the allowed kinds are taken.
  int kind = KindOfName(Text);
  if (kind < 0 || !fCurveSet.Contains(TCurveType(kind))) return TCellEdit::Unchanged;
  TCustomContinuum* c = Row.Curve;
  if (Row.IsCurveRow()) {
    if (!ConvertCurve(c, kind)) return TCellEdit::Unchanged;
    if (OnChanged) OnChanged();
    return TCellEdit::Changed;
  }
  if (KindOf(p) == kind) return TCellEdit::Unchanged;
  if (kind == curves::ctBSpline) {
    if (!Ask(texts::BSplineQuestion)) return TCellEdit::Unchanged;
    if (!ConvertCurve(c, kind)) return TCellEdit::Unchanged;
    if (OnChanged) OnChanged();
    return TCellEdit::Changed;
  }
  if (c->Count() > 0 && KindOf(c->Last()) == curves::ctBSpline) kind = curves::ctBSpline;
  if (c->IndexOf(p) == 0) {
    if (KindOf(p) == curves::ctLine) return TCellEdit::Unchanged;
    p->ChangeType2(ClassOf(curves::ctLine));
    return TCellEdit::Changed;
  }
  if (KindOf(p) == kind) return TCellEdit::Unchanged;
  if (!p->ChangeType2(ClassOf(kind))) return TCellEdit::Unchanged;
  if (OnChanged) OnChanged();
  return TCellEdit::Changed;
}

// ---- selection and kinds -------------------------------------------------------------

void TCurvePointTable::SelectAll() {
  for (TCustomContinuum* c : fCurves)
    for (int i = 0; i < c->Count(); ++i) c->GetItem(i)->SetSelected(true);
}

int TCurvePointTable::ComboIndexForSelection(int Present) const {
  int common = -2;
  for (TCustomContinuum* c : fCurves)
    for (int i = 0; i < c->Count(); ++i) {
      TCurve* p = c->GetItem(i);
      if (!p->Selected()) continue;
      const int k = KindOf(p);
      if (common == -2)
        common = k;
      else if (common != k)
        return -1;
    }
  if (common == -2) return Present;
  const std::vector<int> allowed = AllowedKinds();
  const auto at = std::find(allowed.begin(), allowed.end(), common);
  return at == allowed.end() ? -1 : int(at - allowed.begin());
}

bool TCurvePointTable::ApplyKind(int Kind, TCurve** Hovered) {
  if (Kind < 0 || Kind > 4) Kind = curves::ctLine;
  bool asked = false, everySegment = false, changed = false;
  const bool several = fCurves.Count() >= 2;
  for (TCustomContinuum* c : fCurves) {
    if (several && !c->IsSelected()) continue;
    if (Kind == curves::ctBSpline && !c->IsFullSelected() && !asked) {
      asked = true;
      if (!Ask(texts::BSplineQuestion)) return false;
      everySegment = true;
    }
    c->BeginUpdate();
    if (c->Count() > 0 && KindOf(c->Last()) == curves::ctBSpline && !c->Last()->Selected()) Kind = curves::ctBSpline;
    for (int i = 1; i < c->Count(); ++i) {
      TCurve* p = c->GetItem(i);
      if (!(p->Selected() || everySegment) || KindOf(p) == Kind) continue;
      const bool wasHovered = Hovered && *Hovered == p;
      TCurve* n = p->ChangeType2(ClassOf(Kind));
      if (!n) continue;
      if (wasHovered) *Hovered = n;
      n->SetSelected(true);
      changed = true;
    }
    c->EndUpdate();
  }
  if (changed && OnChanged) OnChanged();
  return changed;
}

// ---- commands ------------------------------------------------------------------------

TCurve* TCurvePointTable::AddNode() {
  if (!Current) Current = fCurves.AddNew();
  TCurve* node;
  if (Current->Count() == 0) {
    node = new curves::TLine(0.0, 0.0);
  } else {
    TCurve* last = Current->Last();
    const double y = last->Y() >= 0 ? last->Y() + 0.1 : last->Y() - 0.1;
    node = last->CurveClass()->CreateXY(last->X() + 0.1, y);
  }
  Current->Add(node);
  if (OnChanged) OnChanged();
  return node;
}

TCurve* TCurvePointTable::InsertNode(const TPointRow& Focused) {
  if (Focused.IsCurveRow() || !Focused.Curve) return nullptr;
  if (!Current) Current = Focused.Curve;
  TCustomContinuum* c = Focused.Curve;
  TCurve* at = Focused.Node;
  TCurve* node = at->CurveClass()->CreateXY(at->X() - 0.05, at->Y() - 0.05);
  c->Insert(c->IndexOf(at), node);
  if (OnChanged) OnChanged();
  return node;
}

bool TCurvePointTable::DeleteRows(const std::vector<TPointRow>& Selected, bool* CurveRemoved) {
  std::set<TCustomContinuum*> removed;
  bool deleted = false;
  // Curve rows first, so that the nodes of a deleted curve are not touched.
  for (const TPointRow& r : Selected) {
    if (!r.IsCurveRow() || fCurves.IndexOf(r.Curve) < 0) continue;
    if (Current == r.Curve) Current = nullptr;
    removed.insert(r.Curve);
    fCurves.Remove(r.Curve);
    deleted = true;
  }
  for (const TPointRow& r : Selected) {
    if (r.IsCurveRow() || removed.count(r.Curve) || fCurves.IndexOf(r.Curve) < 0) continue;
    if (r.Curve->IndexOf(r.Node) < 0) continue;
    r.Curve->Remove(r.Node);
    deleted = true;
  }
  if (!Current && fCurves.Count() > 0) Current = fCurves.GetItem(0);
  if (CurveRemoved) *CurveRemoved = !removed.empty();
  if (deleted && OnChanged) OnChanged();
  return deleted;
}

TCustomContinuum* TCurvePointTable::NewCurve() {
  Current = fCurves.AddNew();
  return Current;
}

TCustomContinuum* TCurvePointTable::CopyCurve() {
  if (!Current) return nullptr;
  TCustomContinuum* c = fCurves.AddNew();
  c->Assign(*Current);
  return c;
}

// ---- the clipboard's text ------------------------------------------------------------

std::string TCurvePointTable::CopyText(const std::vector<TPointRow>& Selected) {
  if (Selected.empty()) return {};
  std::string text;
  if (Selected.front().IsCurveRow()) {
    curves::TContinuumList copies;
    for (const TPointRow& r : Selected)
      if (r.IsCurveRow()) copies.AddNew()->Assign(*r.Curve);
    return copies.WriteToString(0);
  }
  TCustomContinuum copy;
  for (const TPointRow& r : Selected)
    if (!r.IsCurveRow()) copy.Add(r.Node->CurveClass()->CreateCopy(*r.Node));
  copy.WriteToString(text, 0);
  return text;
}

TCurvePointTable::TPaste TCurvePointTable::PasteText(const std::string& Text, const TPointRow& Focused,
                                                     bool MultiCurves) {
  const std::string t = LowerCase(Trim(Text));
  bool added = false;
  if (t.find("continuum") == std::string::npos) {
    TCustomContinuum read;
    if (!read.ReadFromString(t) || read.Count() == 0) return TPaste::NotCurves;
    if (Focused.Curve && Current && Current->Count() > 0 && Focused.Curve == Current) {
      int at = Focused.IsCurveRow() ? 0 : Current->IndexOf(Focused.Node) + 1;
      const bool bspline = KindOf(Current->Last()) == curves::ctBSpline;
      for (int i = 0; i < read.Count(); ++i) {
        TCurve* n = read.GetItem(i);
        Current->Insert(at++, (bspline ? ClassOf(curves::ctBSpline) : n->CurveClass())->CreateCopy(*n));
      }
    } else {
      if (!Current) Current = fCurves.AddNew();
      for (int i = 0; i < read.Count(); ++i) Current->Add(read.GetItem(i)->CurveClass()->CreateCopy(*read.GetItem(i)));
    }
    added = true;
  } else {
    curves::TContinuumList read;
    if (!read.ReadFromString(t)) return TPaste::NotCurves;
    if (MultiCurves) {
      for (TCustomContinuum* c : read) fCurves.AddNew()->Assign(*c);
      added = read.Count() > 0;
    } else if (read.Count() > 0) {
      if (fCurves.Count() == 0) {
        fCurves.AddNew()->Assign(*read.GetItem(0));
        added = true;
      } else if (Ask(texts::ReplaceCurveQuestion)) {
        fCurves.GetItem(0)->Assign(*read.GetItem(0));
        added = true;
      }
      Current = fCurves.GetItem(0);
    }
  }
  if (added && OnChanged) OnChanged();
  return added ? TPaste::Added : TPaste::Nothing;
}

}  // namespace zq::curvedata
