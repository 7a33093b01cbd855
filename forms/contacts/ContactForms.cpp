// The contact element form, the common contact parameters, the plane form
// with the picking shared by the contact forms, and the points-plane form.

#include "forms/contacts/ContactForms.h"

#include <QApplication>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/TextUtils.h"
#include "expr/IdentifierNames.h"
#include "expr/Interpreter.h"
#include "forms/TwoBodyControls.h"
#include "forms/forces/KindFormControls.h"
#include "forms/joints/FormControls.h"
#include "model/bodies/Body.h"
#include "model/forces/ContactForce.h"
#include "model/forces/ContactPlane.h"
#include "model/forces/ContactPoints.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Grids.h"
#include "platform/ui/RxCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::forms {

using controls::Make;

// A function-local static, so the hook exists from the first call on and the reference lets other
// code install or replace it. While it is empty, ComboEdit1ButtonClick opens no editor and merely
// refreshes the caption of the contour field.
TClosedCurveEditor& ClosedCurveEditor() {
  static TClosedCurveEditor editor;
  return editor;
}

// Works like the curve editor hook, but an empty one is not a dead end: btnReadFromFileClick then
// falls back to the ordinary file dialog. An installed chooser fills in the path and returns false
// to cancel.
TPointFileChooser& PointFileChooser() {
  static TPointFileChooser chooser;
  return chooser;
}

namespace {

// The top of 10000 puts a new top-aligned panel below the siblings made before it, so the order of
// the calls is the order on the page. The name is cleared from the caption because the panel would
// otherwise show text of its own.
ui::TPanel* MakePanel(ui::TComponent* Owner, ui::TWinControl* Parent, const std::string& Name, ui::TAlign Align,
                      int Height) {
  auto* p = Make<ui::TPanel>(Owner, Parent, Name);
  p->SetCaption("");
  p->SetBevelOuter(ui::bvNone);
  p->SetAlign(Align);
  p->SetTop(10000);
  p->SetHeight(Height);
  return p;
}

std::string Trimmed(const std::string& S) { return Trim(S); }

// The grey plus and minus keys.
constexpr uint16_t VK_ADD = 107;
constexpr uint16_t VK_SUBTRACT = 109;

}  // namespace

// ---------------------------------------------------------------- the common parameters

TContBasicForm::TContBasicForm(ui::TComponent* Owner) : TDataForm(Owner) {
  // Builds the parameters page in code, one panel for sliding and normal contact and one for
  // rolling, and leaves the geometry page empty for descendants. A descendant may hide a panel as
  // a whole, as the points-plane form does with the rolling one, so the edits exist in every kind
  // of form and SetCurrentData can fill them without asking.
  SetName("ContBasicForm");
  SetCaption("ContBasicForm");
  SetBounds(0, 0, 360, 460);
  PageControl1 = Make<ui::TPageControl>(this, PanelData, "PageControl1");
  PageControl1->SetAlign(ui::alClient);
  TabSheet1 = new ui::TTabSheet(this);
  TabSheet1->SetName("TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption("Параметры");
  TabSheet2 = new ui::TTabSheet(this);
  TabSheet2->SetName("TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetCaption("Геометрия");

  PanelBasicContact = MakePanel(this, TabSheet1, "PanelBasicContact", ui::alTop, 212);
  PanelRollingContact = MakePanel(this, TabSheet1, "PanelRollingContact", ui::alTop, 100);
  auto bold = [this](ui::TWinControl* Parent, const std::string& Name, const std::string& Caption, int Top) {
    ui::TLabel* l = MakeLabel(Parent, Name, Caption, 4, Top, 300);
    l->Font().SetStyle({ui::fsBold});
    return l;
  };
  // One line of the parameter table. Edit is the address of the form's member pointer, through
  // which the new edit is handed back. Tag must match a case in edConstExprExit, otherwise the
  // text typed there is never stored in the contact data.
  struct TRow {
    base::TZqEdit** Edit;
    const char* Name;
    int Tag;
    const char* Caption;
    const char* Hint;
  };
  // Lays out label and edit pairs 26 pixels apart and returns the first free position below them,
  // so that the next heading and the panel height follow from the number of rows. The label's name
  // comes from the edit's without its first two letters: "edF" gives "LabelF".
  auto rows = [this](ui::TWinControl* Parent, int Top, std::initializer_list<TRow> List) {
    for (const TRow& r : List) {
      const std::string name = r.Name;
      ui::TLabel* l = MakeLabel(Parent, "Label" + name.substr(2), r.Caption, 8, Top + 3, 130);
      (void)l;
      // The fields end inside the page of the form's default width.
      base::TZqEdit* e = MakeEdit(Parent, name, r.Tag, 144, Top, 190);
      e->SetHint(r.Hint);
      e->ShowHint = true;
      *r.Edit = e;
      Top += 26;
    }
    return Top;
  };
  lb1 = bold(PanelBasicContact, "lb1", " Параметры скольжения", 4);
  int top = rows(PanelBasicContact, 22,
                 {{&edF, "edF", 1, "Коэф. трения (f):", "Коэффициент трения f в режиме скольжения:\nсила трения F=fN"},
                  {&edF0, "edF0", 2, "Коэф. трения (f0):",
                   "Коэффициент трения f0 в режиме сцепления:\nсила трения F<=f0*N"},
                  {&edVStribeck, "edVStribeck", 102, "Скорость (vs):", "Скорость Стрибека"},
                  {&edDelta, "edDelta", 103, "Коэф. кривой (delta):", "Коэффициент формы кривой Стрибека"},
                  {&edDissFactor, "edDissFactor", 104, "Коэф. трения (nu):",
                   "Коэффициент параллельного вязкого трения"}});
  lb2 = bold(PanelBasicContact, "lb2", " Параметры нормального контакта", top + 2);
  top = rows(PanelBasicContact, top + 20,
             {{&edC, "edC", 3, "Коэф. жесткости (C):",
               "Условный коэффициент жесткости в контакте\nИспользуется для расчета нормальной реакции N"},
              {&edD, "edD", 4, "Коэф. демпфир. (D):",
               "Условный коэффициент демпфирования в контакте.\nИспользуется для расчета нормальной реакции N"}});
  // Replaces the provisional height of 212. Five rows from 22 end at 22 + 5 * 26 = 152, the second
  // heading stands at 154, its two rows start at 172 and end at 224, which makes the panel 228
  // high. Adding a row needs no other change.
  PanelBasicContact->SetHeight(top + 4);
  lb3 = bold(PanelRollingContact, "lb3", " Параметры качения", 4);
  top = rows(PanelRollingContact, 22,
             {{&edRoll, "edRoll", 100, "Коэф. трения (Kroll):", "Коэффициент трения качения"},
              {&edSpin, "edSpin", 101, "Коэф. трения (Kspin):", "Коэффициент трения верчения"},
              {&edVStar, "edVStar", 105, "Скорость  (w*):", "Критическая скорость для границы скольжения"}});
  PanelRollingContact->SetHeight(top + 4);
  // The fields run to the panel's right edge less a margin: a narrower page
  // (the inspector dock) shrinks them instead of cutting them.
  for (ui::TWinControl* panel : {PanelBasicContact, PanelRollingContact})
    panel->OnResize = [panel](TObject*) {
      // 144 is the left edge of the edits and 8 the right margin. A panel 360 wide gives edits of
      // 208; one of 150 would give -2, so the lower limit of 40 applies.
      const int width = std::max(panel->ClientWidth() - 144 - 8, 40);
      for (int i = 0; i < panel->ControlCount(); ++i)
        if (auto* e = dynamic_cast<base::TZqEdit*>(panel->Controls(i))) e->SetWidth(width);
    };
  // Tab order of the sliding and normal parameters.
  int order = 0;
  for (base::TZqEdit* e : {edF, edF0, edVStribeck, edDelta, edDissFactor, edC, edD}) e->SetTabOrder(order++);
  PageControl1->SetActivePage(TabSheet1);
  // The channel through which the owning element form reports that a body was chosen or replaced.
  // TCFrcForm calls it with nullptr, so a BodyChanged must not rely on its argument.
  OnDataEvent1 = [this](model::TBasicElement* Sender) { BodyChanged(Sender); };
}

// The tag matters beyond this function: the exit handlers use it to pick the field or to compute a
// component index. Tags are not unique across the levels of the form, since edF and the plane's
// edEx both carry 1, so a handler must also check which edit it was given.
base::TZqEdit* TContBasicForm::MakeEdit(ui::TWinControl* Parent, const std::string& Name, int Tag, int Left, int Top,
                                        int Width, base::TExpressionType Kind) {
  auto* e = Make<base::TZqEdit>(this, Parent, Name);
  e->Tag = Tag;
  e->SetBounds(Left, Top, Width, 22);
  WireExprEdit(e, Kind);
  return e;
}

ui::TLabel* TContBasicForm::MakeLabel(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                                      int Left, int Top, int Width) {
  auto* l = Make<ui::TLabel>(this, Parent, Name);
  l->SetCaption(Caption);
  l->SetBounds(Left, Top, Width, 16);
  WireLabel(l);
  return l;
}

// The large top has the same purpose as in MakePanel: the group is stacked below the top-aligned
// controls already on the page.
ui::TGroupBox* TContBasicForm::MakeGroup(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                                         int Height) {
  auto* g = Make<ui::TGroupBox>(this, Parent, Name);
  g->SetCaption(Caption);
  g->SetAlign(ui::alTop);
  g->SetTop(10000);
  g->SetHeight(Height);
  return g;
}

// The callback takes no sender, so the handlers behind these boxes read the state from the box
// member itself. It runs inside Guarded, like the other handlers wired here.
ui::TCheckBox* TContBasicForm::MakeCheck(ui::TWinControl* Parent, const std::string& Name, const std::string& Caption,
                                         const std::function<void()>& OnClick) {
  auto* c = Make<ui::TCheckBox>(this, Parent, Name);
  c->SetCaption(Caption);
  c->SetAlign(ui::alTop);
  c->SetTop(10000);
  c->SetHeight(22);
  c->OnClick = [this, OnClick](TObject*) { Guarded(OnClick); };
  return c;
}

model::TBasicContact* TContBasicForm::Contact() const { return dynamic_cast<model::TBasicContact*>(fData); }

// The contact data's own parent comes first. Data without a parent, or no data at all, falls back
// to the element shown by the owning form; the result is null when there is neither, and callers
// have to check it.
model::TContFrc* TContBasicForm::Element() const {
  model::TBasicContact* c = Contact();
  if (c && c->Parent()) return c->Parent();
  return OwnerForm ? dynamic_cast<model::TContFrc*>(OwnerForm->cData()) : nullptr;
}

TTwoBodyForm* TContBasicForm::OwnerTwoBody() const { return dynamic_cast<TTwoBodyForm*>(OwnerForm); }

// Text for captions such as that of the plane group. Index 1 means the first body and any other
// value the second. Without an element or a body it is a localised placeholder; inside a two-body
// form it is the text of the body field, and the body's own name is used when there is no such
// owner.
std::string TContBasicForm::BodyName(int Index) const {
  model::TContFrc* e = Element();
  const model::TBody* body = e ? (Index == 1 ? e->Body1() : e->Body2()) : nullptr;
  if (!body) return base::LocalisedStrings(Index == 1 ? 671 : 672);
  if (TTwoBodyForm* owner = OwnerTwoBody()) return (Index == 1 ? owner->ceBody1 : owner->ceBody2)->Text();
  return body->Name();
}

// Returns the first edit with the tag in the order GetControls lists them, or null. Because levels
// reuse small tags, a lookup of 1, 2 or 3 in a plane form has more than one candidate.
base::TZqEdit* TContBasicForm::EditOfTag(int Tag) const {
  for (ui::TComponent* c : const_cast<TContBasicForm*>(this)->GetControls(base::TZqEdit::StaticClass()))
    if (c->Tag == Tag) return static_cast<base::TZqEdit*>(c);
  return nullptr;
}

void TContBasicForm::ShowExpression(base::TZqEdit* Edit, const std::string& Text) {
  Edit->SetText(Text);
  SetCExprHint(Edit);
}

// Common end of every edit that reached the model. A null control is allowed and marks the data as
// changed without naming a control.
void TContBasicForm::Modified(ui::TControl* Control) {
  if (Control) SetModifiedControl(Control);
  SetDataModification(true);
}

// Runs for each level from the base down: the descendants call this first and then add their own
// fields. Data that is not a contact, null included, leaves the edits with their former text.
void TContBasicForm::SetCurrentData(model::TBasicElement* Value) {
  TDataForm::SetCurrentData(Value);
  model::TBasicContact* c = Contact();
  if (!c) return;
  ShowExpression(edF, c->f);
  ShowExpression(edF0, c->F0);
  ShowExpression(edC, c->cStiff);
  ShowExpression(edD, c->cDiss);
  ShowExpression(edRoll, c->kRoll);
  ShowExpression(edSpin, c->kSpin);
  ShowExpression(edVStribeck, c->V_Stribeck);
  ShowExpression(edDelta, c->FormFactor);
  ShowExpression(edDissFactor, c->DissFactor);
  ShowExpression(edVStar, c->vStar);
}

void TContBasicForm::SetDataModification(bool Value) { TDataForm::SetDataModification(Value); }

// Decides whether an exit may be stored: the sender is an expression edit, there is contact data,
// the identifier check ended with code 0 and the text differs from the one remembered in
// OldTextData. It reads the shared result of the last check, so it has to be called after the
// inherited exit handler, which each level does.
base::TZqEdit* TContBasicForm::AcceptedExit(TObject* Sender) const {
  auto* e = dynamic_cast<base::TZqEdit*>(Sender);
  if (!e || !Contact() || expr::IdentifierCheckResult.Code != 0 || e->Text() == OldTextData) return nullptr;
  return e;
}

void TContBasicForm::edConstExprExit(TObject* Sender) {
  TDataForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  if (!e) return;
  model::TBasicContact* c = Contact();
  std::string* field = nullptr;
  // The tags assigned in the constructor select the string field. Tags of the descendants, such as
  // 11 to 13 for the plane point, end in the default branch here and are handled one level down.
  switch (e->Tag) {
    case 1: field = &c->f; break;
    case 2: field = &c->F0; break;
    case 3: field = &c->cStiff; break;
    case 4: field = &c->cDiss; break;
    case 100: field = &c->kRoll; break;
    case 101: field = &c->kSpin; break;
    case 102: field = &c->V_Stribeck; break;
    case 103: field = &c->FormFactor; break;
    case 104: field = &c->DissFactor; break;
    case 105: field = &c->vStar; break;
    default: return;
  }
  // Only the edits of this level are the law's: a descendant's edit with one
  // of these tags stores through its own level.
  if (e->Parent() != PanelBasicContact && e->Parent() != PanelRollingContact) return;
  *field = e->Text();
  Modified(e);
}

// Empty because this level shows no body names. The plane forms put theirs into the captions.
void TContBasicForm::BodyChanged(model::TBasicElement*) {}

TContBasicForm::~TContBasicForm() { ReleaseViewHandlers(); }

// Takes this form's callbacks out of the editor, since they capture the form and would outlive it.
// Handlers installed by another object are left alone, which the installer pointer tells. With
// ByOwner the search for a dying owner starts one level higher, because the direct owner may
// itself be in its destructor while the editor is still alive.
void TContBasicForm::ReleaseViewHandlers(bool ByOwner) {
  IEditorHost* host = fWizardForm;
  if (!host) return;
  // The editor behind a form whose owners are going away answers no more.
  const ui::TComponent* first = Owner();
  if (ByOwner && first) first = first->Owner();
  for (const ui::TComponent* o = first; o; o = o->Owner())
    if (o->ComponentState().Contains(ui::csDestroying)) return;
  if (host->OnSelectPointInstaller() == static_cast<const void*>(this)) host->SetOnSelectPoint({}, nullptr);
  if (host->OnGetPointInstaller() == static_cast<const void*>(this)) host->SetOnGetPoint({}, nullptr);
}

namespace {

// The pick buttons are of two unrelated classes, hence the casts. A null button matches neither
// and is ignored, so forms with a single pick button can pass nullptr for the second.
void SetButtonDown(ui::TControl* Button, bool Value) {
  if (auto* tool = dynamic_cast<ui::TToolButton*>(Button))
    tool->SetDown(Value);
  else if (auto* speed = dynamic_cast<ui::TSpeedButton*>(Button))
    speed->SetDown(Value);
}

}  // namespace

// Moves between no picking (-1) and picking for one of two buttons (0 or 1). The mode and the
// buttons are updated even without a view; the rest needs one. The handler is given as a function
// so that each form can route the picked object to its own code.
void TContBasicForm::SwitchPicking(int Mode, ui::TControl* Button0, ui::TControl* Button1,
                                   const std::function<void(TObject*)>& Handler) {
  // Computed before the mode is overwritten. A repaint is needed when picking starts or stops, not
  // when it passes from one button to the other: -1 to 0 repaints, 0 to 1 does not.
  const bool repaint = (fFromImageMode == -1) != (Mode == -1);
  fFromImageMode = Mode;
  SetButtonDown(Button0, Mode == 0);
  SetButtonDown(Button1, Mode == 1);
  IEditorHost* view = aWindow();
  if (!view) return;
  if (Mode == -1) {
    if (view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
    // DoDrawFullClick flips the drawing mode, so the current state is asked first. An
    // unconditional call would turn full drawing on again after DrawElementOnly had already
    // switched it off.
    if (view->GetDrawFull()) view->DoDrawFullClick();
  } else {
    view->SetOnSelectPoint([this, Handler](TObject* Picked) { Guarded([&] { Handler(Picked); }); }, this);
    // While picking, the full picture has to be drawn so that points outside the edited element
    // can be hit. The state is checked first because the call is a toggle.
    if (!view->GetDrawFull()) view->DoDrawFullClick();
  }
  if (repaint) view->RepaintView();
}

// Ends picking when other data is shown. Unlike SwitchPicking it neither changes the full drawing
// nor asks for a repaint, and it removes both kinds of handler, select point and get point,
// provided that this form installed them.
void TContBasicForm::StopPickingQuietly(ui::TControl* Button0, ui::TControl* Button1) {
  SetButtonDown(Button0, false);
  SetButtonDown(Button1, false);
  if (IEditorHost* view = aWindow()) {
    if (view->OnSelectPointInstaller() == static_cast<const void*>(this)) view->SetOnSelectPoint({}, nullptr);
    if (view->OnGetPointInstaller() == static_cast<const void*>(this)) view->SetOnGetPoint({}, nullptr);
  }
  fFromImageMode = -1;
}

void TContBasicForm::DrawElementOnly() {
  if (IEditorHost* view = aWindow(); view && view->GetDrawFull()) view->DoDrawFullClick();
}

// A picked point's coordinates are expressions and may use identifiers that the edited object
// lacks. For a point of another object the work goes to TakePointIdentifiers; within the same
// object the identifiers of the three expressions are appended from its own list. Without a target
// or a source owner nothing happens.
void TContBasicForm::TakeIdentifiers(model::TZQ3DPoint* Point) {
  model::TZQCustomObject* target = fDataOwner;
  model::TZQCustomObject* source = Point->ElOwner();
  if (!target || !source) return;
  if (source != target) {
    TakePointIdentifiers(Point, target);
    return;
  }
  for (int k = 1; k <= 3; ++k) target->AppendIdentsFromExpression(Point->GetPoint(k), source->IdentifierList.get());
}

// Makes the body that holds the picked point the contact's first or second body. A point whose
// parent is not a body, or a form outside a two-body form, changes nothing.
void TContBasicForm::TakeBody(model::TZQ3DPoint* Point, int Index) {
  TTwoBodyForm* owner = OwnerTwoBody();
  auto* body = dynamic_cast<model::TBody*>(Point->Parent());
  if (owner && body) owner->SetBody(body, Index);
}

// The vector's components are indexed from 1. Digits only limits what is shown: stored normals are
// displayed with 4, a freshly picked one with 8.
void TContBasicForm::ShowVector(base::TZqEdit* X, base::TZqEdit* Y, base::TZqEdit* Z, const numerics::TVector3& V,
                                int Digits) {
  X->SetText(FloatToStrGeneral(V._[1], Digits));
  Y->SetText(FloatToStrGeneral(V._[2], Digits));
  Z->SetText(FloatToStrGeneral(V._[3], Digits));
}

// Vectors and oriented points are the two kinds of picked object that carry a direction. For
// anything else the result is false and Direction stays as it was, so callers must test the result
// before using it.
bool TContBasicForm::PickedDirection(TObject* Picked, numerics::TVector3& Direction) {
  if (auto* vector = dynamic_cast<model::TZQ3dVector*>(Picked)) {
    Direction = vector->Vector;
    return true;
  }
  if (auto* oriented = dynamic_cast<model::TZQ3dOrientedPoint*>(Picked)) {
    Direction = oriented->VectorEx();
    return true;
  }
  return false;
}

// ---------------------------------------------------------------- the element form

TCFrcForm::TCFrcForm(ui::TComponent* Owner) : TTwoBodyForm(Owner, numerics::etCFrc) {
  SetName("CFrcForm");
  SetCaption("CFrcForm");
  StdName = "CFrc";
  DataClass = model::TContFrc::StaticClass();
  cbElementTypeEx->DropDownCount = 11;
  // The type selector gets a panel of its own in the header and both of its controls are moved
  // into it, so that ArrangeHeader can place the type row above the bodies.
  PanelForType = MakeTopPanel(this, PanelHeader, "PanelForType", PanelForBodies->Top(), 28);
  lbElementType->SetParent(PanelForType);
  lbElementType->SetBounds(6, 7, 40, 13);
  cbElementTypeEx->SetParent(PanelForType);
  cbElementTypeEx->SetTop(3);
  lbElementType->SetVisible(true);
  cbElementTypeEx->SetVisible(true);
  ArrangeHeader();
  cbElementGO->SetVisible(false);
  lbElementGO->SetVisible(false);
  PanelForGO->SetVisible(false);
  OnBody1Changed = [this](TObject*) { ForwardBodyChange(1); };
  OnBody2Changed = [this](TObject*) { ForwardBodyChange(2); };
  RegisterContactKindForms(*this);
}

TCFrcForm::~TCFrcForm() {
  // The kind form goes first, while this form is not yet marked as going:
  // it takes its pick handlers from the view unless the editor itself is
  // going away.
  CloseKindForm();
  MarkDestroying();
  fDestroying = true;
}

model::TContFrc* TCFrcForm::Contact() const { return dynamic_cast<model::TContFrc*>(fData); }

// Deletes the form of the present contact kind. CurrentForm is cleared before the deletion so that
// callbacks arriving meanwhile find no form. The view handlers are released explicitly first,
// because the form's own destructor gives up as soon as its owner is marked as going.
void TCFrcForm::CloseKindForm() {
  if (!CurrentForm) return;
  TDataForm* form = CurrentForm;
  CurrentForm = nullptr;
  // This form may already be marked as going (it is being deleted): only the
  // owners above it tell whether the editor is going too.
  if (auto* kind = dynamic_cast<TContBasicForm*>(form)) kind->ReleaseViewHandlers(true);
  form->SetDestroying(true);
  delete form;
}

// Reports the body change to the parametric hook if one is set. The other kind forms learn of it
// through OnDataEvent1 in SelectBody and SetBody.
void TCFrcForm::ForwardBodyChange(int Index) {
  if (CurrentForm && ParametricBodyChange) ParametricBodyChange(CurrentForm, Index);
}

void TCFrcForm::ArrangeHeader() {
  PanelForType->SetTop(PanelForBodies->Top());
  PanelForBodies->SetTop(PanelForType->Top() + PanelForType->Height());
  FitToTopControls(PanelHeader);
}

// The graphic object controls are hidden again after the inherited call, since a contact element
// does not use them. The type row appears only when the shown data is a contact element, and the
// header is then fitted to what is visible.
void TCFrcForm::SetCurrentData(model::TBasicElement* Value) {
  TTwoBodyForm::SetCurrentData(Value);
  cbElementGO->SetVisible(false);
  lbElementGO->SetVisible(false);
  PanelForGO->SetVisible(false);
  const bool has = Contact() != nullptr;
  PanelForType->SetVisible(has);
  lbElementType->SetVisible(has);
  cbElementTypeEx->SetVisible(has);
  ArrangeHeader();
}

void TCFrcForm::SetDataModification(bool Value) { TTwoBodyForm::SetDataModification(Value); }

// Keeps three things in step: the number in the form, the kind in the element and the embedded
// form. The old form is closed while its data still exists, that is before the element changes its
// kind; the new one is made afterwards and receives the data of the new kind.
void TCFrcForm::SetElementType(int Value) {
  const int old = fElementType;
  TTwoBodyForm::SetElementType(Value);
  const bool changed = Value != old;
  // Finds the maker of a kind's form. Kinds inside the CFrcForms table come from there, even if
  // the entry is empty; the parametric kind outside the table uses its own hook. An empty result
  // means that the kind has no form.
  auto formOf = [this](int Kind) -> TDataFormFactory {
    if (Kind >= 0 && Kind < int(CFrcForms.size())) return CFrcForms[size_t(Kind)];
    if (Kind == model::ckParametric && ParametricForm) return ParametricForm;
    return {};
  };
  if (changed && formOf(old)) CloseKindForm();
  model::TContFrc* e = Contact();
  if (!e) return;
  e->SetElementType(Value);
  // The kind is read back from the element instead of trusting Value, so the form always fits the
  // element's actual state. A negative kind means none, and then no form is made.
  const int kind = e->ElementType();
  if (kind < 0) return;
  if (changed || !CurrentForm) {
    if (TDataFormFactory make = formOf(kind)) {
      CloseKindForm();
      CurrentForm = make(this);
      CurrentForm->OwnerForm = this;
      // Only the data panel of the kind form is embedded; the form object stays behind it as owner
      // of the handlers. OwnerForm is set before the data arrives because Element and BodyName
      // reach the element through it.
      CurrentForm->PanelData->SetParent(PanelForData);
      CurrentForm->PanelData->SetAlign(ui::alClient);
    }
  }
  if (CurrentForm) CurrentForm->ReplaceCurrentData(e->CFrcData());
}

// Without an element the choice merely changes the display. Choosing the kind that both the form
// and the element already have does nothing, so the kind's data and form are not rebuilt.
void TCFrcForm::cbElementTypeChange(TObject* Sender) {
  model::TContFrc* e = Contact();
  const int chosen = cbElementTypeEx->ItemIndex();
  if (!e) {
    SetElementType(chosen);
    return;
  }
  if (chosen == fElementType && chosen == e->ElementType()) return;
  const int old = e->ElementType();
  TTwoBodyForm::cbElementTypeChange(Sender);
  // An element that had no kind and still has no data after the inherited handler gets its first
  // kind here. For example, old = -1 and chosen = 2 creates the data of kind 2. The data panel is
  // hidden while the form is put together, so the user does not see it half built.
  if (old < 0 && chosen >= 0 && !e->CFrcData()) {
    e->SetElementType(chosen);
    PanelForData->SetVisible(false);
    SetElementType(chosen);
    PanelForData->SetVisible(true);
    SetModifiedControl(cbElementTypeEx);
    SetDataModification(true);
  }
  // The element's icon follows its kind.
  IEditorHost* editor = OwnerEditor();
  if (editor && DataList()) editor->TreeModifyIcon(DataList()->IndexOf(e), -1);
}

// Changes the kind from code and not from the selector. An equal kind is ignored, which keeps the
// modification mark from being set for nothing.
void TCFrcForm::SetElementTypeByIndex(int Value) {
  model::TContFrc* e = Contact();
  if (e && Value != e->ElementType()) {
    SetElementType(Value);
    SetDataIconModified(true);
  }
}

// The body captions of the kind form are refreshed after the inherited call, when the new body is
// already in place. SetBody does the same for a body set by code, for instance by picking.
void TCFrcForm::SelectBody(ui::TTreeView* Sender, bool& ShouldClose) {
  TTwoBodyForm::SelectBody(Sender, ShouldClose);
  if (CurrentForm && CurrentForm->OnDataEvent1) CurrentForm->OnDataEvent1(nullptr);
}

void TCFrcForm::SetBody(model::TBody* Body, int Index) {
  TTwoBodyForm::SetBody(Body, Index);
  if (CurrentForm && CurrentForm->OnDataEvent1) CurrentForm->OnDataEvent1(nullptr);
}

// ---------------------------------------------------------------- the plane

TContPlaneForm::TContPlaneForm(ui::TComponent* Owner) : TContBasicForm(Owner) {
  // Adds the plane of the second body to the geometry page: a point given by three expressions and
  // an outer normal given by three plain numbers. The different edit kinds lead to different exit
  // handlers, edConstExprExit for the point and edNumericExprExit for the normal.
  SetName("ContPlaneForm");
  gbPlane = MakeGroup(TabSheet2, "gbPlane", "Плоскость (второе тело)", 104);
  lbPoint = MakeLabel(gbPlane, "lbPoint", "Точка:", 8, 18);
  btnFromImage1 = Make<ui::TSpeedButton>(this, gbPlane, "btnFromImage1");
  // The tag is the picking mode of this button: ToggledMode reads it, and mode 0 means picking the
  // plane. AllowAllUp lets the button be released by a second click.
  btnFromImage1->Tag = 0;
  btnFromImage1->GroupIndex = 1;
  btnFromImage1->AllowAllUp = true;
  btnFromImage1->SetHint("Определить по графическому образу");
  btnFromImage1->ShowHint = true;
  btnFromImage1->SetBounds(100, 14, 22, 22);
  btnFromImage1->SetIconName("edit-select");
  btnFromImage1->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
  edX = MakeEdit(gbPlane, "edX", 11, 8, 36, 100);
  edY = MakeEdit(gbPlane, "edY", 12, 112, 36, 100);
  edZ = MakeEdit(gbPlane, "edZ", 13, 216, 36, 100);
  lbPlaneNormal = MakeLabel(gbPlane, "lbPlaneNormal", "Внешняя нормаль:", 8, 60, 200);
  edEx = MakeEdit(gbPlane, "edEx", 1, 8, 78, 100, base::etNumeric);
  edEy = MakeEdit(gbPlane, "edEy", 2, 112, 78, 100, base::etNumeric);
  edEz = MakeEdit(gbPlane, "edEz", 3, 216, 78, 100, base::etNumeric);
  TabSheet2->OnResize = [this](TObject* s) { TabSheet2Resize(s); };
  PageControl1->SetActivePage(TabSheet2);
  fFromImageMode = -1;
}

TContPlaneForm::~TContPlaneForm() = default;

model::TPlaneContact* TContPlaneForm::Plane() const { return dynamic_cast<model::TPlaneContact*>(fData); }

// Shows the plane and refreshes the caption with the body's name. Picking is ended last, because a
// handler left from the previous data would write the next picked point into the new plane.
void TContPlaneForm::SetCurrentData(model::TBasicElement* Value) {
  TContBasicForm::SetCurrentData(Value);
  model::TPlaneContact* p = Plane();
  if (!p) return;
  ShowExpression(edX, p->GetPlanePoint(1));
  ShowExpression(edY, p->GetPlanePoint(2));
  ShowExpression(edZ, p->GetPlanePoint(3));
  ShowVector(edEx, edEy, edEz, p->PlaneNormal(), 4);
  BodyChanged(nullptr);
  StopPickingQuietly(btnFromImage1, nullptr);
}

void TContPlaneForm::edConstExprExit(TObject* Sender) {
  TContBasicForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  model::TPlaneContact* p = Plane();
  if (!e || !p || (e != edX && e != edY && e != edZ)) return;
  // The tags 11, 12 and 13 give the coordinate indices 1, 2 and 3. Changing the tags in the
  // constructor means changing this subtraction too.
  p->SetPlanePoint(e->Tag - 10, e->Text());
  Modified(e);
}

// Leaving any one of the three edits stores the whole normal again, so the model matches what the
// three fields show. The text must have passed the check and differ from the old one, as for
// expressions.
void TContPlaneForm::edNumericExprExit(TObject* Sender) {
  TContBasicForm::edNumericExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  model::TPlaneContact* p = Plane();
  if (!e || !p || (e != edEx && e != edEy && e != edEz)) return;
  base::TZqEdit* edits[3] = {edEx, edEy, edEz};
  for (int i = 0; i < 3; ++i) {
    double v = 0;
    // A component the check refused keeps its stored value.
    if (TryTextToFloat(Trimmed(edits[i]->Text()), v)) p->SetPlaneNormalComponent(i + 1, v);
  }
  Modified(e);
}

void TContPlaneForm::BodyChanged(model::TBasicElement*) {
  gbPlane->SetCaption(expr::LocalisedText(675, BodyName(2)));
}

// Turns a click into the next mode: the button's tag, or -1 if that mode is already on. With mode
// 1 active, a click on the button with tag 1 ends picking, while one on tag 0 switches over
// directly. A sender that is no component counts as tag 0.
int TContBasicForm::ToggledMode(TObject* Button) const {
  auto* c = dynamic_cast<ui::TComponent*>(Button);
  const int mode = c ? int(c->Tag) : 0;
  return mode == fFromImageMode ? -1 : mode;
}

void TContPlaneForm::btnFromImage1Click(TObject* Sender) { SetFromImageMode(ToggledMode(Sender)); }

void TContPlaneForm::SetFromImageMode(int Mode) {
  SwitchPicking(Mode, btnFromImage1, nullptr, [this](TObject* Picked) { SelectPointFromImage(Picked); });
}

// Defines the plane from one picked object. Its identifiers and body are taken first, then the
// three expressions go to the edits and the model. If the object also has a direction it becomes
// the normal; a plain point keeps the old one. Picking ends after one try, even if the object was
// unsuitable.
void TContPlaneForm::SelectPointFromImage(TObject* Picked) {
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  model::TPlaneContact* p = Plane();
  if (fFromImageMode == 0 && point && p) {
    TakeIdentifiers(point);
    TakeBody(point, 2);
    base::TZqEdit* edits[3] = {edX, edY, edZ};
    for (int k = 1; k <= 3; ++k) {
      ShowExpression(edits[k - 1], point->GetPoint(k));
      p->SetPlanePoint(k, point->GetPoint(k));
    }
    numerics::TVector3 normal;
    if (PickedDirection(point, normal)) {
      p->SetPlaneNormal(normal);
      ShowVector(edEx, edEy, edEz, normal, 8);
    }
    DrawElementOnly();
    Modified(edX);
  }
  SetFromImageMode(-1);
}

// Both rows share the width of the group box, so point and normal components stay aligned in three
// columns.
void TContPlaneForm::TabSheet2Resize(TObject*) {
  const int w = gbPlane->ClientWidth();
  AlignHorz3(w, edX, edY, edZ);
  AlignHorz3(w, edEx, edEy, edEz);
}

// ---------------------------------------------------------------- points against the plane

TcPlanePointForm::TcPlanePointForm(ui::TComponent* Owner) : TContPlaneForm(Owner) {
  // Extends the plane form by three things: contact options on the parameters page, the table of
  // the first body's points on the geometry page, and a page for the limits of the plane. Most
  // option controls start hidden, and RefreshContactOptions decides from the data which of them
  // appear.
  SetName("cPlanePointForm");
  PanelRollingContact->SetVisible(false);
  chkUnilateral = MakeCheck(TabSheet1, "chkUnilateral", "Односторонний контакт", [this] { chkUnilateralClick(nullptr); });
  chkLimited = MakeCheck(TabSheet1, "chkLimited", "Плоскость не ограничена", [this] { chkLimitedClick(nullptr); });
  chkLimited->SetHint("Плоскость может быть ограничена прямоугольной областью");
  chkCloseContact = MakeCheck(TabSheet1, "chkCloseContact", "Близкий контакт", [this] { chkCloseContactClick(nullptr); });
  chkCloseContact->SetHint("Автоопределение контактной плоскости \nпо начальным положениям тел");
  chkLockingContact =
      MakeCheck(TabSheet1, "chkLockingContact", "Запирающий контакт", [this] { chkLockingContactClick(nullptr); });
  chkLockingContact->SetHint(
      "После достижения контактной плоскости односторонний контакт становится удерживающим");
  chkLockingContact->SetVisible(false);
  Panel4 = MakePanel(this, TabSheet1, "Panel4", ui::alTop, 120);
  lbClearence = MakeLabel(Panel4, "lbClearence", "Зазор", 8, 6);
  edClearance = MakeEdit(Panel4, "edClearance", 5, 144, 2, 200);
  edClearance->SetHint("Зазор между контактными плоскостями при номинальных\nположениях тел");
  edClearance->ShowHint = true;
  lbNormalDeviation = MakeLabel(Panel4, "lbNormalDeviation", "Вектор отклонения нормали:", 8, 30, 250);
  edNormalDeviationX = MakeEdit(Panel4, "edNormalDeviationX", 6, 8, 48, 100);
  edNormalDeviationY = MakeEdit(Panel4, "edNormalDeviationY", 7, 112, 48, 100);
  edNormalDeviationZ = MakeEdit(Panel4, "edNormalDeviationZ", 8, 216, 48, 100);
  chkAutoNormal = Make<ui::TCheckBox>(this, Panel4, "chkAutoNormal");
  chkAutoNormal->SetCaption("Автоопределение нормали");
  chkAutoNormal->SetBounds(8, 76, 250, 20);
  chkAutoNormal->OnClick = [this](TObject* s) { Guarded([&] { chkAutoNormalClick(s); }); };
  for (ui::TControl* c : {static_cast<ui::TControl*>(lbClearence), static_cast<ui::TControl*>(edClearance),
                          static_cast<ui::TControl*>(lbNormalDeviation), static_cast<ui::TControl*>(edNormalDeviationX),
                          static_cast<ui::TControl*>(edNormalDeviationY), static_cast<ui::TControl*>(edNormalDeviationZ),
                          static_cast<ui::TControl*>(chkAutoNormal)})
    c->SetVisible(false);

  Panel1 = MakePanel(this, TabSheet2, "Panel1", ui::alTop, 28);
  lbPointBody = MakeLabel(Panel1, "lbPointBody", "Точки (первое тело):", 8, 6, 180);
  ToolBar = Make<ui::TToolBar>(this, Panel1, "ToolBar");
  ToolBar->SetBounds(190, 1, 140, ui::TToolBar::ButtonHeight + 2);
  // The point tools show pictures (the pick picture of the other pick
  // buttons among them); their hints say what they do.
  tbtnAdd = ToolBar->AddButton("tbtnAdd", "", "Добавить точку [Ctrl + GrayPlus]");
  tbtnAdd->SetIconName("list-add");
  tbtnAdd->OnClick = [this](TObject* s) { Guarded([&] { btnAddClick(s); }); };
  tbtnDelete = ToolBar->AddButton("tbtnDelete", "", "Удалить выделенную точку  [Ctrl + GrayMinus]");
  tbtnDelete->SetIconName("list-remove");
  tbtnDelete->OnClick = [this](TObject* s) { Guarded([&] { btnDeleteClick(s); }); };
  tbtnFromImage2 = ToolBar->AddButton("tbtnFromImage2", "", "Определить по графическому образу");
  tbtnFromImage2->SetIconName("edit-select");
  // Mode 1 of the picking, adding points of the first body. The button shares btnFromImage1Click
  // with the plane's button, and the tag alone tells the two apart.
  tbtnFromImage2->Tag = 1;
  tbtnFromImage2->GroupIndex = 2;
  tbtnFromImage2->AllowAllUp = true;
  tbtnFromImage2->OnClick = [this](TObject* s) { Guarded([&] { btnFromImage1Click(s); }); };
  tbtnReadFromFile = ToolBar->AddButton("tbtnReadFromFile", "", "Прочитать точки из файла");
  tbtnReadFromFile->SetIconName("document-open");
  tbtnReadFromFile->OnClick = [this](TObject* s) { Guarded([&] { btnReadFromFileClick(s); }); };
  // The point tools keep to the row's right edge.
  kind::KeepRightGap(ToolBar, 2, true);
  NoDataPanel = MakePanel(this, TabSheet2, "NoDataPanel", ui::alClient, 100);
  NoDataPanel->SetCaption("Нет точек");
  // The grid lies inside the panel that carries the "no points" caption and fills it. ShowTable
  // therefore only has to hide the grid to let the message appear.
  StringGrid = Make<ui::TStringGrid>(this, NoDataPanel, "StringGrid");
  StringGrid->SetAlign(ui::alClient);
  StringGrid->SetColCount(3);
  StringGrid->SetFixedCols(0);
  StringGrid->SetFixedRows(0);
  StringGrid->SetRowCount(1);
  StringGrid->SetOptions(StringGrid->Options()
                             .Include(ui::goEditing)
                             .Include(ui::goTabs)
                             .Include(ui::goAlwaysShowEditor)
                             .Include(ui::goColSizing));
  WireConstStringGrid(StringGrid);
  StringGrid->SetVisible(false);

  tsLimits = new ui::TTabSheet(this);
  tsLimits->SetName("tsLimits");
  tsLimits->SetPageControl(PageControl1);
  tsLimits->SetCaption("Границы");
  // The limits page exists from the start but its tab is shown only for a limited plane, see
  // chkLimitedClick and SetCurrentData.
  tsLimits->SetTabVisible(false);
  auto* panel3 = MakePanel(this, tsLimits, "Panel3", ui::alTop, 56);
  MakeLabel(panel3, "Label10", "Тип ограничения", 8, 6, 130);
  cbCurveType = Make<ui::TComboBox>(this, panel3, "cbCurveType");
  cbCurveType->SetStyle(ui::csDropDownList);
  for (const char* item : {"Прямоугольник", "Замкнутая кривая", "Окружность"}) cbCurveType->Items().Add(item);
  cbCurveType->SetBounds(144, 2, 180, 22);
  cbCurveType->OnChange = [this](TObject* s) { Guarded([&] { cbCurveTypeChange(s); }); };
  MakeLabel(panel3, "Label9", "Поворот вокруг нормали", 8, 32, 130);
  seRotAngle = Make<base::TZqRXSpinEdit>(this, panel3, "seRotAngle");
  seRotAngle->Tag = 1;
  seRotAngle->SetValueType(ui::vtFloat);
  seRotAngle->SetDecimal(8);
  seRotAngle->SetIncrement(10);
  seRotAngle->SetBounds(144, 28, 180, 22);
  WireSpinEdit(seRotAngle, true);
  gbRectangle = MakeGroup(tsLimits, "gbRectangle", "Прямоугольная область", 76);
  edXMin = MakeEdit(gbRectangle, "edXMin", 14, 8, 20, 120);
  MakeLabel(gbRectangle, "lbX", "< X <", 134, 24, 40);
  edXMax = MakeEdit(gbRectangle, "edXMax", 15, 178, 20, 120);
  edYMin = MakeEdit(gbRectangle, "edYMin", 16, 8, 46, 120);
  MakeLabel(gbRectangle, "lbY", "< Y <", 134, 50, 40);
  edYMax = MakeEdit(gbRectangle, "edYMax", 17, 178, 46, 120);
  PanelForClosedCurve = MakePanel(this, tsLimits, "PanelForClosedCurve", ui::alTop, 30);
  MakeLabel(PanelForClosedCurve, "lbContour", "Контур", 8, 6, 60);
  ComboEdit1 = Make<ui::TComboEdit>(this, PanelForClosedCurve, "ComboEdit1");
  ComboEdit1->SetReadOnly(true);
  ComboEdit1->SetHint("Щелкните на кнопке для ввода/модификации  замкнутого профиля");
  ComboEdit1->ShowHint = true;
  ComboEdit1->SetBounds(70, 4, 230, 22);
  ComboEdit1->OnButtonClick = [this](TObject* s) { Guarded([&] { ComboEdit1ButtonClick(s); }); };
  PanelForClosedCurve->SetVisible(false);
  gbCircle = MakeGroup(tsLimits, "gbCircle", "Окружность", 76);
  MakeLabel(gbCircle, "lbCircleCenter", "Центр", 8, 22, 60);
  edCX = MakeEdit(gbCircle, "edCX", 50, 70, 20, 110);
  edCY = MakeEdit(gbCircle, "edCY", 51, 184, 20, 110);
  MakeLabel(gbCircle, "lbCircleRadius", "Радиус", 8, 48, 60);
  edR = MakeEdit(gbCircle, "edR", 52, 70, 46, 110);
  gbCircle->SetVisible(false);

  // The options and limits follow the page's width: single fields reach its
  // right edge, the deviation's components take thirds, the rectangle's
  // bounds and the circle's centre share their row in halves.
  for (ui::TControl* c : std::initializer_list<ui::TControl*>{edClearance, cbCurveType, seRotAngle, ComboEdit1})
    kind::KeepRightGap(c, 8);
  // Calls the handler that the panel already has before aligning the three deviation fields. A
  // plain assignment would drop it, so this block has to stay after the KeepRightGap calls above.
  Panel4->OnResize = [this, before = Panel4->OnResize](TObject* Sender) {
    if (before) before(Sender);
    if (Panel4->ClientWidth() > 0)
      AlignHorz3(Panel4->ClientWidth(), edNormalDeviationX, edNormalDeviationY, edNormalDeviationZ);
  };
  gbRectangle->OnResize = [this](TObject*) {
    // Margins of 8 and 4 and a gap of 48 for the label are taken off, and the rest is shared. A
    // width of 308 gives (308 - 60) / 2 = 124: the left edits end at 132, the labels start at 136,
    // the right edits run from 180 to 304.
    const int half = (gbRectangle->ClientWidth() - 8 - 48 - 4) / 2;
    if (half <= 0) return;
    for (base::TZqEdit* e : {edXMin, edYMin}) e->SetWidth(half);
    for (const char* name : {"lbX", "lbY"})
      if (auto* l = dynamic_cast<ui::TControl*>(FindComponent(name))) l->SetLeft(8 + half + 4);
    for (base::TZqEdit* e : {edXMax, edYMax}) e->SetBounds(8 + half + 48, e->Top(), half, e->Height());
  };
  gbCircle->OnResize = [this](TObject*) {
    // The same sharing with the edits starting at 70 and a gap of 4. A width of 298 gives (298 -
    // 78) / 2 = 110, which puts the second centre field at 184. The radius takes the width of the
    // first field.
    const int half = (gbCircle->ClientWidth() - 70 - 4 - 4) / 2;
    if (half <= 0) return;
    for (base::TZqEdit* e : {edCX, edR}) e->SetWidth(half);
    edCY->SetBounds(70 + half + 4, edCY->Top(), half, edCY->Height());
  };

  puSelectNodes = new ui::TPopupMenu(this);
  puSelectNodes->SetName("puSelectNodes");
  puSelectNodes->Items()->AddItem("Выбрать узел в окне", [this](TObject* s) { Guarded([&] { miSelectFromWindowClick(s); }); });
  puSelectNodes->Items()->AddItem("Выбрать интерфейсный узел...");
  puSelectNodes->Items()->AddItem("Выбрать из ближайших...");

  // The three columns hold coordinates, and each accepts an expression of the advanced constant
  // kind. The lists must match the column count of the grid.
  ModifiedCell.NumericCols = {0, 1, 2};
  ModifiedCell.ExprTypes.assign(3, base::etAdvancedConst);
  PageControl1->SetActivePage(TabSheet1);
}

TcPlanePointForm::~TcPlanePointForm() = default;

model::TContPlanePoint* TcPlanePointForm::Points() const { return dynamic_cast<model::TContPlanePoint*>(fData); }

void TcPlanePointForm::ShowTable(bool HasPoints) {
  StringGrid->SetVisible(HasPoints);
  NoDataPanel->SetCaption(HasPoints ? "" : "Нет точек");
}

// Shows the number of elements of the closed contour, or a fixed text when there is no data or the
// contour is empty.
void TcPlanePointForm::ShowContour() {
  model::TContPlanePoint* c = Points();
  const int n = c ? c->PlaneFigure.Count() : 0;
  ComboEdit1->SetText(n > 0 ? expr::LocalisedText(667, IntToStr(n)) : base::LocalisedStrings(722));
}

// Fills the form in two steps. NewDataInit is set while the boxes are written, so that their click
// handlers do not take the program's changes for the user's. The earlier value is restored instead
// of false, which keeps nested calls correct.
void TcPlanePointForm::SetCurrentData(model::TBasicElement* Value) {
  TContPlaneForm::SetCurrentData(Value);
  model::TContPlanePoint* c = Points();
  if (!c) return;
  const bool was = NewDataInit;
  NewDataInit = true;
  RefreshPoints();
  BodyChanged(nullptr);
  RefreshContactOptions();
  SetCExprHint(edClearance);
  for (base::TZqEdit* e : {edNormalDeviationX, edNormalDeviationY, edNormalDeviationZ}) SetCExprHint(e);
  chkAutoNormal->SetChecked(c->AutoNormal());
  ShowExpression(edXMin, c->PLimitXMin());
  ShowExpression(edXMax, c->PLimitXMax());
  ShowExpression(edYMin, c->PLimitYMin());
  ShowExpression(edYMax, c->PLimitYMax());
  ShowExpression(edCX, c->PCircleX());
  ShowExpression(edCY, c->PCircleY());
  ShowExpression(edR, c->PCircleR());
  // The model keeps the angle in radians and the field shows degrees; SpinEditChanged converts
  // back.
  seRotAngle->SetValue(c->LimitAngle * 180 / M_PI);
  chkLimited->SetChecked(c->UnlimitedPlane());
  chkUnilateral->SetChecked(c->Unilateral);
  tsLimits->SetTabVisible(!c->UnlimitedPlane());
  chkLockingContact->SetChecked(c->LockingContact());
  NewDataInit = was;
  // Called with the flag restored, but box and model agree by now, so nothing is marked as
  // modified. What remains is the dependent state: the close contact box and the visible options.
  if (c->LockingContact()) chkLockingContactClick(nullptr);
  cbCurveType->SetItemIndex(c->CurveType);
  const bool wasInit = NewDataInit;
  NewDataInit = true;
  // The index was just taken from the data, so the handler finds no change and serves to show the
  // matching limit group and the contour text.
  cbCurveTypeChange(nullptr);
  NewDataInit = wasInit;
}

// Rebuilds the table from the model's points, which are the master copy: cell text not yet applied
// to a point is overwritten. It also recomputes a close contact, because that plane depends on the
// points, and then refreshes the options that show the result.
void TcPlanePointForm::RefreshPoints() {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  const int n = c->Points.Count();
  // The grid keeps one row even without points; that row is cleared below and hidden by ShowTable.
  // The selection is moved back inside the list: with three points left, row 3 becomes row 2.
  StringGrid->SetRowCount(std::max(1, n));
  if (StringGrid->Row() >= n && n > 0) StringGrid->SetRow(n - 1);
  if (c->CloseContact()) c->CalcCloseContact();
  ShowTable(n > 0);
  for (int r = 0; r < n; ++r)
    for (int col = 0; col < 3; ++col) StringGrid->SetCells(col, r, c->Points[r]->GetPoint(col + 1));
  if (n == 0)
    for (int col = 0; col < 3; ++col) StringGrid->SetCells(col, 0, "");
  RefreshContactOptions();
}

// Brings the visible and writable state of the options in line with the data. It is called after
// every change of an option or of the points, so the rules between the options stand here in one
// place.
void TcPlanePointForm::RefreshContactOptions() {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  {
    const bool was = NewDataInit;
    NewDataInit = true;
    chkCloseContact->SetChecked(c->CloseContact());
    NewDataInit = was;
  }
  // An exact class test, not a cast: descendants of the class stop here and get only the close
  // contact box refreshed.
  if (c->ClassType() != model::TContPlanePoint::StaticClass()) return;
  const bool close = c->CloseContact();
  // The clearance has a meaning for a close contact or a two-sided one, so a plain unilateral
  // contact hides it. The locking option likewise belongs to the two-sided contact.
  lbClearence->SetVisible(close || !c->Unilateral);
  edClearance->SetVisible(close || !c->Unilateral);
  chkLockingContact->SetVisible(!c->Unilateral);
  // This refresh can change the model: with fewer than two points the automatic normal is switched
  // off. Deleting the second of two points is enough to trigger it through RefreshPoints.
  if (c->Points.Count() < 2) c->SetAutoNormal(false);
  chkCloseContact->SetEnabled(!c->LockingContact());
  for (ui::TControl* ctl : {static_cast<ui::TControl*>(chkAutoNormal), static_cast<ui::TControl*>(lbNormalDeviation),
                            static_cast<ui::TControl*>(edNormalDeviationX),
                            static_cast<ui::TControl*>(edNormalDeviationY),
                            static_cast<ui::TControl*>(edNormalDeviationZ)})
    ctl->SetVisible(close);
  {
    const bool was = NewDataInit;
    NewDataInit = true;
    chkAutoNormal->SetChecked(c->AutoNormal());
    NewDataInit = was;
  }
  // A close contact computes the plane point itself, so its fields become read-only; the normal is
  // locked only while it is determined automatically. The values shown are read again below, since
  // they may just have been computed.
  for (base::TZqEdit* e : {edX, edY, edZ}) e->SetReadOnly(close);
  for (base::TZqEdit* e : {edEx, edEy, edEz}) e->SetReadOnly(c->AutoNormal());
  edClearance->SetText(c->Clearance);
  edNormalDeviationX->SetText(c->NormalDeviation[1]);
  edNormalDeviationY->SetText(c->NormalDeviation[2]);
  edNormalDeviationZ->SetText(c->NormalDeviation[3]);
  if (close) {
    edX->SetText(c->GetPlanePoint(1));
    edY->SetText(c->GetPlanePoint(2));
    edZ->SetText(c->GetPlanePoint(3));
    ShowVector(edEx, edEy, edEz, c->PlaneNormal(), 4);
  }
}

// Here the edits are told apart by pointer and not by tag. An edit of an inherited level falls
// into the last branch and returns, because its own level has already stored it and marked the
// change.
void TcPlanePointForm::edConstExprExit(TObject* Sender) {
  TContPlaneForm::edConstExprExit(Sender);
  base::TZqEdit* e = AcceptedExit(Sender);
  model::TContPlanePoint* c = Points();
  if (!e || !c) return;
  const std::string& t = e->Text();
  if (e == edClearance)
    c->Clearance = t;
  else if (e == edNormalDeviationX || e == edNormalDeviationY || e == edNormalDeviationZ)
    c->NormalDeviation[int(e->Tag) - 5] = t;
  else if (e == edXMin)
    c->SetPLimitXMin(t);
  else if (e == edXMax)
    c->SetPLimitXMax(t);
  else if (e == edYMin)
    c->SetPLimitYMin(t);
  else if (e == edYMax)
    c->SetPLimitYMax(t);
  else if (e == edCX)
    c->SetPCircleX(t);
  else if (e == edCY)
    c->SetPCircleY(t);
  else if (e == edR)
    c->SetPCircleR(t);
  else
    return;
  Modified(e);
}

// Writes the cells into the points, limited to rows that exist in both the grid and the list, so
// the empty placeholder row is never stored. Texts are compared without outer spaces, and a
// difference in spaces alone does not count as a modification.
void TcPlanePointForm::ApplyConstStringGridData() {
  TContPlaneForm::ApplyConstStringGridData();
  model::TContPlanePoint* c = Points();
  if (!c) return;
  bool changed = false;
  for (int r = 0; r < c->Points.Count() && r < StringGrid->RowCount(); ++r)
    for (int col = 0; col < 3; ++col) {
      const std::string text = Trimmed(StringGrid->Cells(col, r));
      model::TZQ3DPoint* p = c->Points[r];
      if (text != Trimmed(p->GetPoint(col + 1))) changed = true;
      p->SetPoint(col + 1, StringGrid->Cells(col, r));
    }
  if (changed) Modified(StringGrid);
}

void TcPlanePointForm::ConstStringGridExit(TObject* Sender) {
  // A cell the check refused keeps the focus and is not written into its
  // point; the other cells are.
  if (ConstStringGridVerifyCell(Sender)) ApplyConstStringGridData();
  if (IEditorHost* view = aWindow()) view->RepaintView();
}

// Ctrl with the grey plus or minus adds or deletes a point. The key is set to 0 afterwards so that
// it is not processed further as input to the cell.
void TcPlanePointForm::ConstStringGridKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift) {
  TContPlaneForm::ConstStringGridKeyDown(Sender, Key, Shift);
  if (!Shift.Contains(ui::ssCtrl)) return;
  if (Key == VK_ADD) {
    btnAddClick(nullptr);
    Key = 0;
  } else if (Key == VK_SUBTRACT) {
    btnDeleteClick(nullptr);
    Key = 0;
  }
}

void TcPlanePointForm::BodyChanged(model::TBasicElement* Sender) {
  TContPlaneForm::BodyChanged(Sender);
  if (Points()) lbPointBody->SetCaption(expr::LocalisedText(677, BodyName(1)));
}

// Appends an empty point owned by the data's object and parented to the contact data. There is no
// check for missing data here: callers must have tested Points() first. The parent matters later,
// when SelectPointFromImage recognises a picked point as one of the contact's own.
model::TZQ3DPoint* TcPlanePointForm::NewPoint() {
  model::TContPlanePoint* c = Points();
  auto* p = new model::TZQ3DPoint(fDataOwner ? static_cast<TObject*>(fDataOwner) : nullptr);
  c->Points.Add(p);
  p->SetParent(c);
  return p;
}

// The model's list grows first and the grid follows. The new row is selected before RefreshPoints,
// so the cursor ends on the added point; GetPointFromImage relies on the new point being the last.
void TcPlanePointForm::btnAddClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  NewPoint();
  ShowTable(true);
  const int n = c->Points.Count();
  StringGrid->SetRowCount(n);
  for (int col = 0; col < 3; ++col) StringGrid->SetCells(col, n - 1, "");
  StringGrid->SetRow(n - 1);
  RefreshPoints();
  Modified(StringGrid);
}

void TcPlanePointForm::btnDeleteClick(TObject*) {
  model::TContPlanePoint* c = Points();
  const int row = StringGrid->Row();
  // With no points the grid still has its placeholder row 0, so the count is tested as well as the
  // row. The user hears a beep instead of getting an error.
  if (!c || c->Points.Count() == 0 || row < 0 || row >= c->Points.Count()) {
    QApplication::beep();
    return;
  }
  c->Points.Delete(row);
  RefreshPoints();
  Modified(StringGrid);
}

void TcPlanePointForm::btnReadFromFileClick(TObject*) {
  if (!Points()) return;
  std::string path;
  if (PointFileChooser()) {
    if (!PointFileChooser()(path)) return;
  } else {
    // The dialog starts in the folder of the edited object if there is one. Cancelling leaves the
    // points as they are.
    std::string dir = fDataOwner ? fDataOwner->GetFullPath() : std::string();
    std::string name;
    if (!base::SelectFileToOpen(dir, name, "*.txt", "", true, 0)) return;
    path = (std::filesystem::path(dir) / name).string();
  }
  ReadPointsFromFile(path);
}

void TcPlanePointForm::ReadPointsFromFile(const std::string& Path) {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  TStringList lines;
  std::ifstream f(Path, std::ios::binary);
  for (std::string line; std::getline(f, line);) {
    // The file is opened in binary mode, so the carriage return of a Windows line end stays in the
    // line and is removed by hand. A line "1 2 3" then reads the same with either kind of line
    // end.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.Add(line);
  }
  numerics::TDoubleArray x, y, z;
  base::ReadXYZTriples(lines, x, y, z, ' ');
  // The file replaces the points, it does not add to them. Each triple becomes a new point with
  // numeric coordinates, and the table is rebuilt once at the end.
  c->Points.Clear();
  for (size_t i = 0; i < x.size(); ++i) {
    model::TZQ3DPoint* p = NewPoint();
    p->SetFromNumeric(numerics::TVector3(x[i], y[i], z[i]));
  }
  RefreshPoints();
  Modified(StringGrid);
}

void TcPlanePointForm::chkCloseContactClick(TObject*) {
  model::TContPlanePoint* c = Points();
  // A click that finds box and model equal is ignored, as is one during filling. The handlers of
  // the other option boxes use the same test.
  if (!c || NewDataInit || chkCloseContact->Checked() == c->CloseContact()) return;
  c->SetCloseContact(chkCloseContact->Checked());
  if (c->CloseContact()) {
    c->CalcCloseContact();
    // The computed contact changes the plane as well as the options, so the whole form is loaded
    // again from the same data. Switching off computes nothing and needs only the options.
    ReplaceCurrentData(c);
  } else {
    RefreshContactOptions();
  }
  Modified(chkCloseContact);
}

void TcPlanePointForm::chkAutoNormalClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c || NewDataInit || chkAutoNormal->Checked() == c->AutoNormal()) return;
  c->SetAutoNormal(chkAutoNormal->Checked());
  RefreshPoints();
  RefreshContactOptions();
  Modified(chkAutoNormal);
}

void TcPlanePointForm::chkLimitedClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c || NewDataInit || chkLimited->Checked() == c->UnlimitedPlane()) return;
  c->SetUnlimitedPlane(chkLimited->Checked());
  Modified(chkLimited);
  tsLimits->SetTabVisible(!c->UnlimitedPlane());
}

void TcPlanePointForm::chkUnilateralClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c || NewDataInit || chkUnilateral->Checked() == c->Unilateral) return;
  c->Unilateral = chkUnilateral->Checked();
  Modified(chkUnilateral);
  // A unilateral contact and a locking one exclude each other here: choosing the first releases
  // the second. The box is cleared under NewDataInit so that its own handler does not record
  // another change.
  if (c->Unilateral) {
    c->SetLockingContact(false);
    const bool was = NewDataInit;
    NewDataInit = true;
    chkLockingContact->SetChecked(false);
    NewDataInit = was;
  }
  RefreshContactOptions();
}

// Unlike the other box handlers it does not return during filling, because SetCurrentData also
// uses it to bring the dependent boxes up to date. Only storing the value is skipped then.
void TcPlanePointForm::chkLockingContactClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  if (!NewDataInit && chkLockingContact->Checked() != c->LockingContact()) {
    c->SetLockingContact(chkLockingContact->Checked());
    Modified(chkLockingContact);
  }
  if (c->LockingContact()) {
    const bool was = NewDataInit;
    NewDataInit = true;
    chkCloseContact->SetChecked(false);
    NewDataInit = was;
  }
  RefreshContactOptions();
}

void TcPlanePointForm::cbCurveTypeChange(TObject*) {
  model::TContPlanePoint* c = Points();
  if (!c) return;
  // No selection (-1) counts as 0, the rectangle. The index is stored directly as the curve type
  // and also picks the group to show: 0 rectangle, 1 closed curve, 2 circle. The order of the
  // items in the constructor therefore belongs to the stored data.
  const int index = std::max(0, cbCurveType->ItemIndex());
  const bool changed = index != c->CurveType;
  c->CurveType = index;
  gbRectangle->SetVisible(index == 0);
  PanelForClosedCurve->SetVisible(index == 1);
  gbCircle->SetVisible(index == 2);
  ShowContour();
  if (changed) Modified(cbCurveType);
}

void TcPlanePointForm::ComboEdit1ButtonClick(TObject*) {
  model::TContPlanePoint* c = Points();
  if (c && ClosedCurveEditor()) {
    // The editor works on a copy. The contact's contour changes only when the editor returns true,
    // so a cancelled edit leaves both the figure and the modification mark untouched.
    curves::TCustomContinuum figure;
    figure.Assign(c->PlaneFigure);
    if (ClosedCurveEditor()(this, figure)) {
      c->PlaneFigure.Assign(figure);
      c->RefreshNumeric();
      Modified(ComboEdit1);
    }
  }
  ShowContour();
}

void TcPlanePointForm::SpinEditChanged(TObject* Sender) {
  auto* spin = dynamic_cast<base::TZqRXSpinEdit*>(Sender);
  model::TContPlanePoint* c = Points();
  // Accepts changes made with the spin buttons alone, and not those made while the form is being
  // filled. A sender of another class gives a null pointer, which fails the first comparison
  // before it is used.
  if (spin != seRotAngle || !spin->ButtonUsed || !c || NewDataInit) return;
  // Degrees to radians: 90 becomes about 1.5708. RefreshNumeric follows the store so that numeric
  // values derived from the angle are brought up to date.
  const double angle = spin->Value() * M_PI / 180;
  if (angle == c->LimitAngle) return;
  c->LimitAngle = angle;
  c->RefreshNumeric();
  Modified(seRotAngle);
}

// Adds a second handler to the common switching. In mode 1 the view may also deliver a bare visual
// point, which goes to GetPointFromImage; in any other mode that handler is withdrawn, provided
// this form installed it.
void TcPlanePointForm::SetFromImageMode(int Mode) {
  SwitchPicking(Mode, btnFromImage1, tbtnFromImage2, [this](TObject* Picked) { SelectPointFromImage(Picked); });
  IEditorHost* view = aWindow();
  if (!view) return;
  if (Mode == 1)
    view->SetOnGetPoint([this](model::TVisualPoint* Point) { Guarded([&] { GetPointFromImage(Point); }); }, this);
  else if (view->OnGetPointInstaller() == static_cast<const void*>(this))
    view->SetOnGetPoint({}, nullptr);
}

// Mode 0 goes to the plane's handling. In mode 1 a model point is turned into a visual point at
// its numeric position and takes the same path as a point from the view. Picking is not ended
// here, so several points can be added in a row.
void TcPlanePointForm::SelectPointFromImage(TObject* Picked) {
  if (fFromImageMode != 1) {
    TContPlaneForm::SelectPointFromImage(Picked);
    return;
  }
  model::TContPlanePoint* c = Points();
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  if (!c || !point) return;
  point->RefreshNumeric();
  auto* owner = dynamic_cast<model::TBasicElement*>(point->Parent());
  GetPointFromImage(new model::TVisualPoint(point->NumericValue, owner));
  // A point that already belongs to this contact has the contact data as parent, not a body, so
  // the call above adds nothing. Its row in the table is selected instead.
  if (const int i = c->Points.IndexOf(point); i >= 0) {
    PageControl1->SetActivePage(TabSheet2);
    if (StringGrid->CanFocus()) StringGrid->SetFocus();
    StringGrid->SetRow(i);
    StringGrid->SetCol(0);
  }
}

// Takes ownership of Point, which is freed on every way out. The point must lie on the first body:
// if none is set yet, the point's body becomes the first, and a point of another body is dropped
// without a message.
void TcPlanePointForm::GetPointFromImage(model::TVisualPoint* Point) {
  std::unique_ptr<model::TVisualPoint> owned(Point);
  model::TContPlanePoint* c = Points();
  auto* body = Point ? dynamic_cast<model::TBody*>(Point->Owner) : nullptr;
  model::TContFrc* e = Element();
  if (!c || !body || !e) return;
  if (!e->Body1())
    if (TTwoBodyForm* owner = OwnerTwoBody()) owner->SetBody(body, 1);
  if (body != e->Body1()) return;
  PageControl1->SetActivePage(TabSheet2);
  btnAddClick(nullptr);
  const int row = c->Points.Count() - 1;
  for (int col = 0; col < 3; ++col)
    StringGrid->SetCells(col, row, FloatToStrGeneral(Point->pPosition._[col + 1], 6));
  ApplyConstStringGridData();
  RefreshPoints();
  Modified(StringGrid);
}

void TcPlanePointForm::miSelectFromWindowClick(TObject*) {
  const int mode = int(puSelectNodes->Tag) - 1;
  SetFromImageMode(mode == fFromImageMode ? -1 : mode);
  if (puSelectNodes->Tag == 1) tbtnFromImage2->SetDown(true);
}

}  // namespace zq::forms
