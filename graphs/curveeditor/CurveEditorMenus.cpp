// The curve editor's node and segment menus: a right click on a hovered
// node or segment opens them. The node menu edits the node (dialog, delete,
// smoothness, profile-boundary mark); the segment menu converts kinds,
// inserts a node, selects the whole curve, closes it, reverses it, turns it
// by 90 degrees, and (hidden) deletes the selected segments or edits the
// curve's parameter.
#include <algorithm>
#include <cmath>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "curves/Continuum.h"
#include "curves/CurveKinds.h"
#include "graphs/curveeditor/CurveEditorFrm.h"
#include "graphs/curveeditor/CurveEditorGraphs.h"
#include "graphs/plot2d/PltPntInspector.h"
#include "platform/rtl/Format.h"

namespace zq::graphs {

using namespace ui;
using curves::TCurve;
using curves::TCustomContinuum;

namespace {

// Creates an item, hands it to Owner for its lifetime and appends it to Parent, so the order of
// the calls is the order in the menu. Without Click the item has no handler, as for separators and
// for the parent of a submenu.
TMenuItem* Item(TComponent* Owner, TMenuItem* Parent, const std::string& Name, const std::string& Caption,
                TNotifyEvent Click = {}) {
  auto* m = new TMenuItem(Owner);
  m->SetName(Name);
  m->SetCaption(Caption);
  m->OnClick = std::move(Click);
  Parent->Add(m);
  return m;
}

// Two coordinates differ beyond the dialog's rounding.
bool Differs(double A, double B) {
  // The tolerance grows with the smaller magnitude but never falls below 1e-12. Near 1000 it is
  // 1e-9, so a difference of 1e-10 counts as equal; against 0 only the floor of 1e-12 applies.
  return std::abs(A - B) > std::max(1e-12 * std::min(std::abs(A), std::abs(B)), 1e-12);
}

}  // namespace

void TCurveEditorGraphs::CreateMenus() {
  puCurve = new TPopupMenu(this);
  puCurve->SetName("puCurve");
  TMenuItem* c = puCurve->Items();
  // It has no handler of its own: PrepareCurveMenu fills it with one item for each kind on offer.
  Convertinto1 = Item(this, c, "Convertinto1", "&Преобразовать в");
  Insertpoint1 = Item(this, c, "Insertpoint1", "&Вставить точку", [this](TObject* s) { Insertpoint1Click(s); });
  Delete1 = Item(this, c, "Delete1", "&Удалить", [this](TObject* s) { Delete1Click(s); });
  Delete1->SetShortCut(TextToShortCut("Del"));
  Delete1->SetVisible(false);
  Properties1 = Item(this, c, "Properties1", "&Свойства...", [this](TObject* s) { Properties1Click(s); });
  Properties1->SetVisible(false);
  Item(this, c, "N2", "-");
  SelectContinuum = Item(this, c, "SelectContinuum", "В&ыделить всю кривую", [this](TObject* s) { SelectContinuumClick(s); });
  miClosed = Item(this, c, "miClosed", "&Замкнутый", [this](TObject* s) { miClosedClick(s); });
  N6 = Item(this, c, "N6", "&Обратить порядок точек", [this](TObject* s) { N6Click(s); });
  miRotate90 = Item(this, c, "miRotate90", "Повернуть на &90 гр.", [this](TObject* s) { miRotate90Click(s); });

  puPoint = new TPopupMenu(this);
  puPoint->SetName("puPoint");
  puPoint->OnPopup = [this](TObject* s) { puPointPopup(s); };
  TMenuItem* p = puPoint->Items();
  Pointroperties = Item(this, p, "Pointroperties", "&Свойства...", [this](TObject* s) { PointropertiesClick(s); });
  Item(this, p, "miSeparator1", "-");
  Delete2 = Item(this, p, "Delete2", "&Удалить", [this](TObject* s) { Delete2Click(s); });
  miSmooth = Item(this, p, "miSmooth", "Гладкость", [this](TObject* s) { miSmoothClick(s); });
  miKeyPointProfile =
      Item(this, p, "miKeyPointProfile", "Граница профиля", [this](TObject* s) { miKeyPointProfileClick(s); });
  // Hidden until puPointPopup shows it, which depends on fUseKeyPoints at that moment.
  miKeyPointProfile->SetVisible(false);
  ShowPopupMenu = [](TPopupMenu* Menu, int X, int Y) { Menu->Popup(X, Y); };
}

void TCurveEditorGraphs::PopupAt(TPopupMenu* Menu) {
  const TPoint at = Screen().CursorPos();
  // Called here so that the item states are brought up to date even when ShowPopupMenu is replaced
  // and shows nothing. puPointPopup only sets states, so running it a second time changes nothing.
  if (Menu->OnPopup) Menu->OnPopup(Menu);
  if (ShowPopupMenu) ShowPopupMenu(Menu, at.X, at.Y);
}

void TCurveEditorGraphs::PrepareCurveMenu() {
  // LastCurve must be set by now, as it is read without a test. A negative kind means the class is
  // not one of the listed kinds: the caption then gets an empty name and no kind below is
  // disabled.
  const int kind = curves::CurveTypeOf(LastCurve->CurveClass());
  const std::string name = kind >= 0 ? curves::CurveTypeName(curves::TCurveType(kind)) : std::string();
  std::string caption = base::LocalisedStrings(757);
  try {
    // The localised text is used as a format with the kind's name as its argument; if it cannot be
    // formatted, the name is appended instead so the menu still opens.
    caption = Format(caption, {name});
  } catch (const std::exception&) {
    caption += " " + name;
  }
  Convertinto1->SetCaption(caption);
  // The kinds the form offers (every kind without a form).
  Convertinto1->Clear();
  // The empty set for a window without a form is not consulted, because the loop tests HostForm
  // first.
  const curves::TCurveSet set = HostForm ? HostForm->CurveSet() : curves::TCurveSet{};
  for (int k = 0; k < 5; ++k) {
    if (HostForm && !set.Contains(curves::TCurveType(k))) continue;
    // Owned by the submenu, which frees them at the next popup.
    TMenuItem* m = Item(Convertinto1, Convertinto1, "", curves::CurveTypeName(curves::TCurveType(k)), [this, k](TObject*) {
      if (HostForm) HostForm->ApplyKind(k);
    });
    m->Tag = k;
    // The segment already has this kind, so choosing it again is ruled out.
    m->SetEnabled(k != kind);
  }
  miClosed->SetChecked(LastCurve->Continuum() && LastCurve->Continuum()->Closed());
}

void TCurveEditorGraphs::RemoveCurve(TCustomContinuum* C) {
  // These tests follow the pointers to their curve, so they must run before Remove frees it.
  if (LastPoint && LastPoint->Continuum() == C) LastPoint = nullptr;
  if (LastCurve && LastCurve->Continuum() == C) LastCurve = nullptr;
  if (DraggedPoint && DraggedPoint->Continuum() == C) DraggedPoint = nullptr;
  const bool current = FContinuum == C;
  Continuums->Remove(C);
  // The window's current curve must not name the freed curve: the next
  // paint or tree rebuild would read it.
  if (current) FContinuum = Continuums->Count() > 0 ? Continuums->GetItem(0) : nullptr;
}

// ---- the node menu -------------------------------------------------------------------------

void TCurveEditorGraphs::puPointPopup(TObject*) {
  miKeyPointProfile->SetVisible(fUseKeyPoints);
  if (LastPoint) {
    miSmooth->SetChecked(LastPoint->Smooth());
    // Only mark 0 shows as checked; a node marked 1 appears unchecked, like one marked -1.
    miKeyPointProfile->SetChecked(LastPoint->Marked == 0);
  }
}

void TCurveEditorGraphs::PointropertiesClick(TObject*) {
  if (!LastPoint) return;
  // Remembered so that the answer is applied only if the same node is still hovered when the
  // dialog closes; otherwise the entries are dropped.
  TCurve* node = LastPoint;
  TPointProp f(nullptr);
  f.seCoordX->SetValue(node->X());
  f.seCoordY->SetValue(node->Y());
  f.cbSmooth->SetChecked(node->Smooth());
  if (f.ShowModal() != mrOk || LastPoint != node) return;
  const double x = f.seCoordX->Value(), y = f.seCoordY->Value();
  const bool smooth = f.cbSmooth->Checked();
  const bool smoothChanged = smooth != node->Smooth();
  if (smoothChanged) node->SetSmooth(smooth);
  // OK on an untouched dialog ends here and makes no undo step. A change of smoothness alone goes
  // on, since the curve has changed even though the node stays in place.
  if (!smoothChanged && !Differs(x, node->X()) && !Differs(y, node->Y())) return;
  node->MoveTo(x, y);
  Refresh();
  if (HostForm) HostForm->RefreshTree();
  ContinuumsChanged(this);
}

void TCurveEditorGraphs::Delete2Click(TObject*) {
  if (!LastPoint) return;
  TCurve* node = LastPoint;
  // Read before the node is removed, because the node cannot be asked for its curve afterwards.
  TCustomContinuum* c = node->Continuum();
  // A node and the segment ending in it are the same object, so the hovered segment may be the one
  // about to go.
  if (LastCurve == node) LastCurve = nullptr;
  if (DraggedPoint == node) DraggedPoint = nullptr;
  LastPoint = nullptr;
  if (c) {
    c->Remove(node);
    // A curve with one node left is kept here, unlike in Delete1Click, which drops it.
    if (c->Count() == 0) RemoveCurve(c);
  }
  // The rows must be rebuilt before Refresh repaints the tree, or they would name the removed
  // node.
  if (HostForm) HostForm->RefreshTree();
  ContinuumsChanged(this);
  Refresh();
}

void TCurveEditorGraphs::miSmoothClick(TObject*) {
  // The item's mark is flipped first and the node then takes it over. This relies on puPointPopup
  // having matched the mark to the node when the menu opened.
  miSmooth->SetChecked(!miSmooth->Checked());
  if (LastPoint) LastPoint->SetSmooth(miSmooth->Checked());
  Refresh();
  if (HostForm) HostForm->RefreshTree();
}

void TCurveEditorGraphs::miKeyPointProfileClick(TObject*) {
  if (!LastPoint || !fUseKeyPoints) return;
  // Only -1 and 0 change places; a node marked 1 keeps its mark.
  if (LastPoint->Marked == -1)
    LastPoint->Marked = 0;
  else if (LastPoint->Marked == 0)
    LastPoint->Marked = -1;
  FModified = true;
  ContinuumsChanged(this);
  Refresh();
}

// ---- the segment menu ----------------------------------------------------------------------

void TCurveEditorGraphs::Insertpoint1Click(TObject*) {
  if (!LastCurve) return;
  // The new node goes to the projection of the mouse on the segment that the last hover stored,
  // not to the place of the menu click.
  LastCurve->Split(LastXprj, LastYprj);
  LastCurve->SetSelected(false);
  LastCurve = nullptr;
  if (HostForm) HostForm->RefreshTree();
  Refresh();
}

void TCurveEditorGraphs::SelectContinuumClick(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  // Item 0 gets the flag too, but it ends no segment: drawing, deleting and dragging look at the
  // flag from item 1 on.
  for (int i = 0; i < c->Count(); ++i) c->GetItem(i)->SetSelected(true);
  Refresh();
  if (HostForm) HostForm->UpdateSelection();
}

void TCurveEditorGraphs::miClosedClick(TObject*) {
  // Works like miSmoothClick: PrepareCurveMenu has set the mark from the curve, so flipping it
  // gives the opposite of the curve's state.
  miClosed->SetChecked(!miClosed->Checked());
  if (LastCurve && LastCurve->Continuum()) LastCurve->Continuum()->SetClosed(miClosed->Checked());
  Refresh();
}

void TCurveEditorGraphs::N6Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  // Taken first, because LastCurve is cleared before the curve is reversed.
  TCustomContinuum* c = LastCurve->Continuum();
  // Reversing may replace the nodes whose kinds move.
  LastCurve = nullptr;
  if (LastPoint && LastPoint->Continuum() == c) LastPoint = nullptr;
  c->InvertPoints();
  // The next paint finds this flag in DrawCurves and marks the window modified.
  c->SetModified(true);
  // The tree's rows name the old nodes: rebuilt before anything repaints.
  if (HostForm) HostForm->RefreshTree();
  Refresh();
}

void TCurveEditorGraphs::miRotate90Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  c->BeginUpdate();
  for (int i = 0; i < c->Count(); ++i) {
    TCurve* p = c->GetItem(i);
    const double x = p->X(), y = p->Y();
    // A quarter turn about the origin, counter-clockwise with Y upwards: (3, 1) becomes (-1, 3).
    p->MoveTo(-y, x);
  }
  c->EndUpdate();
  Refresh();
  // Turning about the origin can carry the curve out of the visible ranges, so the view is fitted
  // again.
  SetFullView();
  if (HostForm) HostForm->RefreshTree();
}

void TCurveEditorGraphs::Delete1Click(TObject*) {
  if (LastCurve) {
    // The hovered segment is deleted along with the selection. It joins the selection first, so
    // the loop below needs only one test.
    LastCurve->SetSelected(true);
    LastCurve = nullptr;
  }
  bool asked = false;
  // Both loops run backwards, because removing an item shifts those after it; the indices still to
  // be visited stay valid.
  for (int i = Continuums->Count() - 1; i >= 0; --i) {
    TCustomContinuum* c = Continuums->GetItem(i);
    c->BeginUpdate();
    for (int j = c->Count() - 1; j >= 1; --j) {
      TCurve* p = c->GetItem(j);
      if (!p->Selected()) continue;
      // Asked once, at the first selected segment found, so with nothing selected there is no
      // question.
      if (!asked) {
        asked = true;
        if (base::ProgramMessageDlg(base::LocalisedStrings(740), platform::mtWarning,
                                    {platform::mbYes, platform::mbNo}, 0) != mrYes) {
          // The early return must still close the update opened on this curve.
          c->EndUpdate();
          return;
        }
      }
      // Deleting segment j also deletes node j, so the hovered or dragged node may be the one that
      // goes. LastCurve was cleared at the start.
      if (p == LastPoint) LastPoint = nullptr;
      if (p == DraggedPoint) DraggedPoint = nullptr;
      c->Delete(j);
      if (HostForm) HostForm->RefreshTree();
    }
    c->EndUpdate();
    // With three nodes and both segments selected, items 2 and 1 go and node 0 is left. A single
    // node bounds no segment, so the curve is dropped.
    if (c->Count() == 1) {
      RemoveCurve(c);
      if (HostForm) HostForm->RefreshTree();
    }
  }
  FModified = true;
  Refresh();
}

void TCurveEditorGraphs::Properties1Click(TObject*) {
  if (!LastCurve || !LastCurve->Continuum()) return;
  TCustomContinuum* c = LastCurve->Continuum();
  TCurveProperties f(nullptr);
  f.ParamSpinEdit->SetValue(c->Parameter());
  // The parameter is set only if the hovered segment still belongs to the same curve after the
  // dialog.
  if (f.ShowModal() != mrOk || !LastCurve || LastCurve->Continuum() != c) return;
  c->SetParameter(f.ParamSpinEdit->Value());
  FModified = true;
}

// ---- moving the selection ------------------------------------------------------------------

void TCurveEditorGraphs::DragSelectionMouseMove(TObject*, TShiftState, int X, int Y) {
  double x0, y0, x1, y1;
  // Both mouse positions are converted with the same scales, so their difference is the mouse's
  // step in axis units.
  CoordFromClientToReal(XPrevDrag, YPrevDrag, x0, y0);
  CoordFromClientToReal(X, Y, x1, y1);
  const double dx = x1 - x0, dy = y1 - y0;
  // Stored before the checks below, so a step that is refused is dropped and not added to the next
  // one.
  XPrevDrag = X, YPrevDrag = Y;
  for (TCustomContinuum* c : *Continuums) {
    const int n = c->Count();
    bool symbolic = false;
    // One node with a symbolic value keeps the whole curve where it is.
    for (int i = 0; i < n && !symbolic; ++i) symbolic = c->GetItem(i)->SymbolicValue();
    if (symbolic) continue;
    // The nodes that bound a selected segment 1 .. n-1.
    std::vector<bool> moves(size_t(std::max(n, 0)), false);
    int first = -1, last = -1;
    // With five nodes and segments 2 and 3 selected, nodes 1, 2 and 3 are marked, first is 1 and
    // last is 3. Node 2 bounds both segments but is marked once, so it moves by a single step.
    for (int i = 1; i < n; ++i)
      if (c->GetItem(i)->Selected()) {
        moves[size_t(i - 1)] = moves[size_t(i)] = true;
        if (first < 0) first = i - 1;
        last = i;
      }
    if (first < 0) continue;
    if (FFunctionOnly) {
      // Nodes may run towards smaller X, so the direction is taken from the two ends of the
      // selection.
      const bool increasing = c->GetItem(last)->X() >= c->GetItem(first)->X();
      // The end of the selection towards greater X must stay before its
      // neighbour there, the other end after its neighbour on its side.
      const int hi = increasing ? last : first, lo = increasing ? first : last;
      const int hiNext = increasing ? hi + 1 : hi - 1, loNext = increasing ? lo - 1 : lo + 1;
      // With X at 0, 1, 2, 3 and nodes 1 and 2 selected, a step of 1.5 would take node 2 to 3.5,
      // past node 3, and is refused. A step of 1 only reaches it and is allowed. A missing
      // neighbour sets no limit.
      if (hiNext >= 0 && hiNext < n && c->GetItem(hi)->X() + dx > c->GetItem(hiNext)->X()) return;
      if (loNext >= 0 && loNext < n && c->GetItem(loNext)->X() > c->GetItem(lo)->X() + dx) return;
    }
    c->BeginUpdate();
    for (int i = 0; i < n; ++i)
      if (moves[size_t(i)]) {
        TCurve* p = c->GetItem(i);
        // Both coordinates are read before either is set, so the step is added to the old
        // position.
        const double px = p->X(), py = p->Y();
        p->SetX(px + dx);
        p->SetY(py + dy);
      }
    c->EndUpdate();
  }
  Refresh();
}

void TCurveEditorGraphs::DragSelectionMouseUp(TObject*, TMouseButton, TShiftState, int, int) {
  // The moves themselves store nothing, so the whole drag becomes one undo step on release.
  ContinuumsChanged(nullptr);
  SetMode(gaMouseMove);
  if (HostForm) HostForm->RepaintTree();
}

}  // namespace zq::graphs
