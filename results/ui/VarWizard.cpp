/*
 * Builds the variable wizard: a window with one tab per registered page class, whose check boxes
 * describe model variables, and a container list that holds the variables made. The window asks
 * the page on the active tab for its selection counts, texts and new descriptors; the pages report
 * changes through RefreshNameAndComment. Each descriptor is wrapped in a TSimVariable, which goes
 * either into a container row or into a request for a new graph window. Container rows keep their
 * variables as raw pointers that this window owns and must delete. Page classes are read from the
 * registry once, in the window's constructor, so they have to be registered before it runs.
 */
#include "results/ui/VarWizard.h"

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListViewDrag.h"
#include "results/CoordVarInfo.h"
#include "results/VariableList.h"
#include "results/ui/UiText.h"
#include "sim/core/MainObject.h"

namespace zq::results {

using namespace ui;

namespace {

// Created on the first call, so page classes may register during static initialisation in whatever
// order. The coordinate page is put in first. The pointers are not owned: a registered class must
// outlive its entry.
std::vector<const TVarWizFrmClass*>& Registry() {
  static std::vector<const TVarWizFrmClass*> r = {&CoordVarWizFrmClass()};
  return r;
}

}  // namespace

// Reads sim::InputObject at each call, so a model replaced later is picked up. Callers here treat
// an emptied function as no model.
std::function<model::TZQMBSObject*()> VarWizCurrentModel = [] { return sim::InputObject; };
// Receives the finished request by reference and may move the variables out; those left in it are
// freed when AddToWindowBtnClick returns.
std::function<void(TWizardGraphWindowRequest&)> CreateWizardGraphWindow;
bool CaptionFromVariables = false;
// The single wizard window, set by ShowVariableWizard. Closing and destroying the window both
// reset it, so the next call makes a new one.
TNewVarWizFrm* NewVarWizFrm = nullptr;

namespace {
// The application's hint pause (ms), doubled while the wizard is active.
int HintHidePause = 2500;
}  // namespace

// ---------------------------------------------------------------- TSimVariable

TSimVariable::TSimVariable(std::unique_ptr<TVariableInfo> P) : TCustomVariable(nullptr) {
  // The events are set before the null check, so a variable without a descriptor has them too.
  SetStandardEvents();
  if (!P) return;
  // P is empty after the move below, so the descriptor is reached through this pointer from then
  // on.
  TVariableInfo* info = P.get();
  SetData(std::move(P));
  SetName(info->v_ident);
  SetComment(info->v_comment);
}

TSimVariable::TSimVariable(std::unique_ptr<TVariableInfo> P, const std::string& aName, const std::string& aComment)
    : TCustomVariable(nullptr) {
  SetStandardEvents();
  if (!P) return;
  TVariableInfo* info = P.get();
  SetData(std::move(P));
  // The texts are written into the descriptor as well as the variable, so both agree;
  // AddToContainer takes the row caption from the descriptor.
  info->v_ident = aName;
  info->v_comment = aComment;
  SetName(info->v_ident);
  SetComment(info->v_comment);
}

void TSimVariable::SetStandardEvents() {
  if (SetStandardVarEvents) SetStandardVarEvents(*this);
}

// ---------------------------------------------------------------- page classes

bool TVarWizFrmClass::PresentInObject() const {
  // Without an active model no page is present. With one, a page tied to no element type is
  // present at once, and another page only if the current model has an element of its type.
  if (base::ActiveModelName.empty()) return false;
  const numerics::TElementType t = GetSpecificElementType();
  if (t == numerics::etNoType) return true;
  model::TZQMBSObject* m = VarWizCurrentModel ? VarWizCurrentModel() : nullptr;
  return m && m->GetElement(0, t, true) != nullptr;
}

// Null is ignored, but duplicates are not checked: a class registered twice gives two tabs in
// windows made afterwards.
void TVarWizFrmClass::RegisterChild(const TVarWizFrmClass* ClassOfChild) {
  if (ClassOfChild) Registry().push_back(ClassOfChild);
}

void TVarWizFrmClass::UnregisterChild(const TVarWizFrmClass* ClassOfChild) {
  auto& r = Registry();
  // Removes every entry of the class, so one call also undoes a repeated registration.
  r.erase(std::remove(r.begin(), r.end(), ClassOfChild), r.end());
}

// An index outside 0 to ChildCount() - 1, negative ones included, throws std::out_of_range.
const TVarWizFrmClass* TVarWizFrmClass::GetChild(int i) { return Registry().at(size_t(i)); }

int TVarWizFrmClass::ChildCount() { return int(Registry().size()); }

// ---------------------------------------------------------------- pages

TVarWizFrm::TVarWizFrm(TNewVarWizFrm* Owner, const TVarWizFrmClass& Class, std::unique_ptr<TVariableInfo> aVarInfo)
    : TPanel(Owner), fVarInfo(std::move(aVarInfo)), fVarWiz(Owner), fClass(Class) {
  // Keeps fVarInfo non-null from here on; IsMyVariable, CreateVarInfos and the window dereference
  // it without a check.
  if (!fVarInfo) fVarInfo = std::make_unique<TVariableInfo>(nullptr);
  SetBevelOuter(bvNone);
  HelpContext = 5063;
}

// The default for pages that describe one variable: the result is a copy of the page's descriptor,
// so the page can go on changing its own.
std::vector<std::unique_ptr<TVariableInfo>> TVarWizFrm::CreateVarInfos() {
  std::vector<std::unique_ptr<TVariableInfo>> v;
  auto copy = fVarInfo->MakeCopy(-1);
  if (auto* i = dynamic_cast<TVariableInfo*>(copy.get())) {
    // Ownership passes from copy to the vector through the cast pointer. If the cast fails, copy
    // still owns the object and frees it, and the result is empty.
    copy.release();
    v.emplace_back(i);
  }
  return v;
}

void TVarWizFrm::SetVariable(TVariableInfo* aVar) {
  if (aVar) fVarInfo->PublicAssign(aVar);
}

bool TVarWizFrm::IsMyVariable(TVariableInfo* aVar) {
  // Compares exact dynamic types: a descriptor of a class derived from the page's own does not
  // match.
  return aVar && typeid(*aVar) == typeid(*fVarInfo);
}

namespace {

class TCoordPageClass : public TVarWizFrmClass {
 public:
  std::string Name() const override { return LocalText(1847, "Координаты"); }
  TVarWizFrm* Create(TNewVarWizFrm* Owner) const override { return new TCoordVarWizFrm(Owner, *this); }
};

}  // namespace

const TVarWizFrmClass& CoordVarWizFrmClass() {
  // A function-local static, so it is ready when Registry() takes its address during its own first
  // call.
  static TCoordPageClass c;
  return c;
}

TCoordVarWizFrm::TCoordVarWizFrm(TNewVarWizFrm* Owner, const TVarWizFrmClass& Class)
    : TVarWizFrm(Owner, Class, std::make_unique<TCoordVarInfo>(nullptr)) {
  fVarInfo->v_isubs = 1;
  fVarInfo->v_nr = 1;
  // The window owns both boxes while the page is only their parent, as with the controls the
  // window makes itself.
  clbCoordinates = new TCheckListBox(Owner);
  clbCoordinates->SetName("clbCoordinates");
  clbCoordinates->SetParent(this);
  clbCoordinates->SetAlign(alLeft);
  clbCoordinates->SetWidth(160);
  clbKinds = new TCheckListBox(Owner);
  clbKinds->SetName("clbKinds");
  clbKinds->SetParent(this);
  clbKinds->SetAlign(alClient);
  // The row order is the meaning: row index 0, 1 or 2 is stored unchanged as v_loctype.
  for (int k = 0; k < 3; ++k) clbKinds->Items().Add(LocalText(1844 + k, k == 0 ? "coordinate" : k == 1 ? "velocity" : "acceleration"));
  const auto refresh = [this](TObject*) {
    if (VarWiz()) VarWiz()->RefreshNameAndComment();
  };
  clbCoordinates->OnClickCheck = refresh;
  clbKinds->OnClickCheck = refresh;
  DoOnVisible();
}

// Refills the coordinate list when the model's number of degrees of freedom has changed. An equal
// count returns early and leaves list and checks untouched.
void TCoordVarWizFrm::DoOnVisible() {
  model::TZQMBSObject* m = VarWizCurrentModel ? VarWizCurrentModel() : nullptr;
  const int n = m ? m->TotalDOFCount(false, false) : 0;
  if (n == clbCoordinates->Items().Count()) return;
  std::vector<int> checked = Checked(clbCoordinates);
  clbCoordinates->Items().Clear();
  for (int i = 1; i <= n; ++i) clbCoordinates->Items().Add(std::to_string(i));
  // Checks are restored by index where the row still exists. With rows 0 and 4 checked and the
  // count falling to 3, row 0 stays checked and row 4 is dropped.
  for (int i : checked)
    if (i < n) clbCoordinates->SetChecked(i, true);
}

// Returns row indices from 0 in ascending order; coordinate numbers are one higher.
std::vector<int> TCoordVarWizFrm::Checked(TCheckListBox* Box) const {
  std::vector<int> v;
  for (int i = 0; i < Box->Items().Count(); ++i)
    if (Box->Checked(i)) v.push_back(i);
  return v;
}

int TCoordVarWizFrm::CountOfSelectedObjects() { return int(Checked(clbCoordinates).size()); }
int TCoordVarWizFrm::CountOfSelectedCharacteristics() { return int(Checked(clbKinds).size()); }

std::string TCoordVarWizFrm::GetSelectedElementNames() {
  std::string s;
  for (int i : Checked(clbCoordinates)) s += (s.empty() ? "" : ", ") + clbCoordinates->Items()[i];
  return s;
}

// Copies the first checked row of each box into the page's descriptor: coordinate row 2 gives v_nr
// 3. A box with nothing checked leaves its field as it was.
void TCoordVarWizFrm::SetSingleObjectVarInfo() {
  const auto o = Checked(clbCoordinates), c = Checked(clbKinds);
  if (!o.empty()) fVarInfo->v_nr = o.front() + 1;
  if (!c.empty()) fVarInfo->v_loctype = c.front();
}

// Makes one descriptor for each pair of checked coordinate and kind, coordinates outermost.
// Coordinates 1 and 3 with kinds 0 and 1 give four: 1/0, 1/1, 3/0, 3/1. If either box has no check
// the result is empty.
std::vector<std::unique_ptr<TVariableInfo>> TCoordVarWizFrm::CreateVarInfos() {
  std::vector<std::unique_ptr<TVariableInfo>> v;
  for (int o : Checked(clbCoordinates))
    for (int c : Checked(clbKinds)) {
      auto d = std::make_unique<TCoordVarInfo>(nullptr);
      d->v_isubs = 1;
      d->v_nr = o + 1;
      d->v_loctype = c;
      // Both calls are made for their effect on the descriptor; the returned texts are not needed
      // here.
      d->SetAndGetName("");
      d->SetAndGetComment("");
      v.push_back(std::move(d));
    }
  return v;
}

void TCoordVarWizFrm::SetVariable(TVariableInfo* aVar) {
  TVarWizFrm::SetVariable(aVar);
  if (!aVar) return;
  // The inverse of CreateVarInfos: v_nr 3 checks row 2 and clears the others. A number beyond the
  // list leaves no coordinate checked.
  for (int i = 0; i < clbCoordinates->Items().Count(); ++i) clbCoordinates->SetChecked(i, i == aVar->v_nr - 1);
  for (int i = 0; i < 3; ++i) clbKinds->SetChecked(i, i == aVar->v_loctype);
}

// ---------------------------------------------------------------- the window

TNewVarWizFrm::TNewVarWizFrm(TComponent* Owner) : TForm(Owner) {
  SetName("NewVarWizFrm");
  SetClientSize(560, 420);
  // Lets the form see keys before the focused control does, which FormKeyDown and FormKeyUp need
  // to follow the Alt key.
  KeyPreview = true;
  pMain = new TPanel(this);
  pMain->SetName("pMain");
  pMain->SetParent(this);
  pMain->SetAlign(alLeft);
  pMain->SetWidth(360);
  pMain->SetBevelOuter(bvNone);
  pcData = new TPageControl(this);
  pcData->SetName("pcData");
  pcData->SetParent(pMain);
  pcData->SetAlign(alClient);
  pcData->OnChange = [this](TObject*) { RefreshNameAndComment(); };
  Panel3 = new TPanel(this);
  Panel3->SetName("Panel3");
  Panel3->SetParent(pMain);
  Panel3->SetAlign(alBottom);
  Panel3->SetHeight(34);
  Panel3->SetBevelOuter(bvNone);
  AddBtn = new TButton(this);
  AddBtn->SetName("AddBtn");
  AddBtn->SetParent(Panel3);
  AddBtn->SetCaption("+");
  AddBtn->SetHint("Добавить переменную в контейнер");
  AddBtn->SetBounds(4, 5, 26, 25);
  AddBtn->OnClick = [this](TObject*) { AddBtnClick(); };
  AddToWindowBtn = new TButton(this);
  AddToWindowBtn->SetName("AddToWindowBtn");
  AddToWindowBtn->SetParent(Panel3);
  AddToWindowBtn->SetCaption("↗");
  AddToWindowBtn->SetHint("Отобразить переменную в новом окне");
  AddToWindowBtn->SetBounds(330, 5, 26, 25);
  AddToWindowBtn->OnClick = [this](TObject*) { AddToWindowBtnClick(); };
  pNameAndComment = new TPanel(this);
  pNameAndComment->SetName("pNameAndComment");
  pNameAndComment->SetParent(Panel3);
  pNameAndComment->SetBevelOuter(bvNone);
  pNameAndComment->SetBounds(34, 5, 292, 25);
  edName = new TEdit(this);
  edName->SetName("edName");
  edName->SetParent(pNameAndComment);
  edName->SetBounds(0, 2, 100, 21);
  edComment = new TEdit(this);
  edComment->SetName("edComment");
  edComment->SetParent(pNameAndComment);
  edComment->SetBounds(104, 2, 188, 21);
  for (TEdit* e : {edName, edComment}) {
    // The hint repeats the text, so an entry longer than the narrow field can still be read.
    e->OnChange = [e](TObject*) { e->SetHint(e->Caption()); };
    e->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
      if (Key == VK_RETURN) GenerateVariables();
    };
  }

  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvNone);
  Container = new base::TZQListView(this);
  Container->SetName("Container");
  Container->SetParent(Panel1);
  Container->SetAlign(alClient);
  Container->AddColumn("", 190);
  Container->SetShowColumnHeaders(false);
  Container->SetMultiSelect(true);
  Container->OnDblClick = [this](TObject*) { ContainerDblClick(); };
  Container->OnStartDrag = [this](TObject*, TDragObject*&) { ContainerStartDrag(); };
  SetListViewEndDrag(Container, [this] { ContainerEndDrag(); });
  Container->OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState) {
    if (Key == VK_DELETE) ContainerDelete();
  };
  pmContainer = new TPopupMenu(this);
  pmContainer->SetName("pmContainer");
  pmContainer->OnPopup = [this](TObject*) { pmContainerPopup(); };
  TMenuItem* r = pmContainer->Items();
  miDelete = r->AddItem("Удалить", [this](TObject*) { ContainerDelete(); });
  miDelete->SetName("miDelete");
  miClear = r->AddItem("Очистить", [this](TObject*) { ContainerClear(); });
  miClear->SetName("miClear");
  miSelectAll = r->AddItem("Выделить все", [this](TObject*) {
    for (int i = 0; i < Container->ItemCount(); ++i) Container->Items(i)->SetSelected(true);
  });
  miSelectAll->SetName("miSelectAll");
  miEdit = r->AddItem("Открыть вкладку с переменной", [this](TObject*) { ContainerDblClick(); });
  miEdit->SetName("miEdit");
  N1 = r->AddItem("Ототбразить переменные в новом окне");
  N1->SetName("N1");
  Container->SetPopupMenu(pmContainer);

  OnActivate = [this](TObject*) { FormActivate(); };
  OnDeactivate = [this](TObject*) { FormDeactivate(); };
  OnKeyDown = [this](TObject*, uint16_t& Key, TShiftState Shift) { FormKeyDown(Key, Shift); };
  OnKeyUp = [this](TObject*, uint16_t& Key, TShiftState Shift) { FormKeyUp(Key, Shift); };
  OnClose = [this](TObject*, TCloseAction& Action) {
    // While CanDestroy is false a close request is refused and the window stays. Otherwise the
    // form is freed, and the global pointer is reset first so that nobody gets the closing window.
    if (!CanDestroy) {
      Action = caNone;
      return;
    }
    Action = caFree;
    if (NewVarWizFrm == this) NewVarWizFrm = nullptr;
  };

  // Creation.
  CanDestroy = true;
  SetCaption(LocalText(457, "Мастер переменных"));
  HelpContext = 5063;
  for (int i = 0; i < TVarWizFrmClass::ChildCount(); ++i) {
    const TVarWizFrmClass* c = TVarWizFrmClass::GetChild(i);
    // Such a class gets neither tab nor page, so VarWizFrmList can be shorter than the registry
    // and their indices need not match.
    if (!c->FrameShouldBeCreated()) continue;
    TTabSheet* sheet = pcData->AddPage(c->Name());
    sheet->ImageIndex = c->TabImageIndex();
    TVarWizFrm* f = c->Create(this);
    f->SetParent(sheet);
    f->SetAlign(alClient);
    // If several classes ask to be the default, the last one registered wins.
    if (c->UseAsDefaultTabSheet()) pcData->SetActivePage(sheet);
    VarWizFrmList.push_back(f);
  }
  // Has to follow the loop: ActiveFrame searches VarWizFrmList and finds no page before it is
  // filled.
  RefreshNameAndComment();
  AddBtn->SetVisible(true);
  Deactivated = false;
}

TNewVarWizFrm::~TNewVarWizFrm() {
  MarkDestroying();
  if (NewVarWizFrm == this) NewVarWizFrm = nullptr;
  // The rows hold raw pointers, so their variables are deleted here, while the list view still
  // exists.
  for (int i = Container->ItemCount() - 1; i >= 0; --i) delete ContainerVariable(i);
}

// Finds the page by its parent sheet, not by tab index. Null when no tab is active or no page
// stands in it; callers then do nothing.
TVarWizFrm* TNewVarWizFrm::ActiveFrame() const {
  TTabSheet* s = pcData->ActivePage();
  if (!s) return nullptr;
  for (TVarWizFrm* f : VarWizFrmList)
    if (f->Parent() == s) return f;
  return nullptr;
}

TSimVariable* TNewVarWizFrm::ContainerVariable(int Index) const {
  return static_cast<TSimVariable*>(Container->Items(Index)->Data);
}

// Pages that do not suit the current model are only hidden and stay in VarWizFrmList, so they can
// return with another model. Visible ones bring their lists up to date.
void TNewVarWizFrm::RefreshTabs() {
  for (TVarWizFrm* f : VarWizFrmList) {
    auto* sheet = dynamic_cast<TTabSheet*>(f->Parent());
    if (!sheet) continue;
    const bool present = f->PageClass().PresentInObject();
    sheet->SetTabVisible(present);
    if (present) f->DoOnVisible();
  }
}

void TNewVarWizFrm::FormActivate() {
  // The old value is saved before doubling: 2500 becomes 5000, and FormDeactivate puts 2500 back.
  // The two handlers must therefore alternate.
  OldHintDelay = HintHidePause;
  HintHidePause = 2 * OldHintDelay;
  Deactivated = false;
  // The model may have changed while another window was active.
  RefreshTabs();
}

void TNewVarWizFrm::FormDeactivate() {
  HintHidePause = OldHintDelay;
  Deactivated = true;
}

void TNewVarWizFrm::FormKeyDown(uint16_t, TShiftState Shift) { AltIsDown = Shift.Contains(ssAlt); }
void TNewVarWizFrm::FormKeyUp(uint16_t, TShiftState Shift) { AltIsDown = Shift.Contains(ssAlt); }

// Derives the two texts and the enabled state of the controls from the counts of selected objects
// (O) and characteristics (C). It may also update the page's descriptor, so it is more than a
// display routine.
void TNewVarWizFrm::RefreshNameAndComment() {
  TVarWizFrm* F = ActiveFrame();
  if (!F) return;
  const std::string N = F->GetSelectedElementNames();
  const int O = F->CountOfSelectedObjects(), C = F->CountOfSelectedCharacteristics();
  const std::string none = LocalText(20301, "(не выбрано)");
  const auto named = [&](int n) { return LocalText(n, n == 1851 ? "Элемент" : "Элементы") + ": " + N; };
  std::string name, comment;
  TVariableInfo& d = *F->VarInfo();
  // Coordinates 1 and 3 give "Элементы: 1, 3". With exactly one characteristic, the branches below
  // may replace this by the descriptor's own name.
  name = O == 0 ? none : O == 1 ? named(1851) : named(1852);
  if (C == 0) {
    comment = none;
  } else if (C == 1) {
    if (O == 0) {
      comment = d.SetAndGetComment(LocalText(1851, "Элемент"));
    } else if (O == 1) {
      // The descriptor must take over the checked rows before it is asked for its name and
      // comment.
      F->SetSingleObjectVarInfo();
      name = d.SetAndGetName("");
      comment = d.SetAndGetComment("");
    } else if (d.v_nr >= 1000) {
      name = d.v_ident;
      comment = d.v_comment;
    } else {
      name = d.SetAndGetName(N);
      comment = d.SetAndGetComment(N);
    }
  } else {
    comment = LocalText(1853, "несколько характеристик");
  }
  edName->SetCaption(name);
  edComment->SetCaption(comment);
  // Only a single variable can carry a typed name and comment. Several variables name themselves,
  // so the fields are locked.
  const bool one = O == 1 && C == 1;
  edName->SetEnabled(one);
  edComment->SetEnabled(one);
  AddBtn->SetEnabled(O > 0 && C > 0);
  AddToWindowBtn->SetEnabled(O > 0 && C > 0);
  // Called last, so the handler finds the controls in their final state.
  if (OnRefreshNameAndComment) OnRefreshNameAndComment(this);
}

void TNewVarWizFrm::InitCurrentUnits() {
  for (TVarWizFrm* f : VarWizFrmList) f->InitCurrentUnits();
}

// The row takes ownership: from here the variable is freed through DeleteItem or the window's
// destructor. V is released only after the row exists.
void TNewVarWizFrm::AddToContainer(std::unique_ptr<TSimVariable> V) {
  const std::string caption = V->Info() ? V->Info()->v_ident : V->GetName();
  TListItem* it = Container->AddItem(caption);
  it->Data = V.release();
}

void TNewVarWizFrm::GenerateVariables() {
  TVarWizFrm* F = ActiveFrame();
  if (!F) return;
  auto infos = F->CreateVarInfos();
  // A single variable takes the texts from the edit fields, including the user's changes; with
  // several, each keeps the texts of its own descriptor.
  if (infos.size() == 1) {
    AddToContainer(std::make_unique<TSimVariable>(std::move(infos[0]), edName->Caption(), edComment->Caption()));
    return;
  }
  for (auto& i : infos) AddToContainer(std::make_unique<TSimVariable>(std::move(i)));
}

// Like GenerateVariables, but the edit fields are ignored even for a single variable.
void TNewVarWizFrm::GenerateIncludedVariables() {
  TVarWizFrm* F = ActiveFrame();
  if (!F) return;
  for (auto& i : F->CreateVarInfos()) AddToContainer(std::make_unique<TSimVariable>(std::move(i)));
}

void TNewVarWizFrm::AddToWindowBtnClick() {
  TVarWizFrm* F = ActiveFrame();
  if (!F) return;
  // The edit fields count only for one object with one characteristic, the same condition under
  // which RefreshNameAndComment enables them.
  const bool typed = F->CountOfSelectedObjects() == 1 && F->CountOfSelectedCharacteristics() == 1;
  auto infos = F->CreateVarInfos();
  TWizardGraphWindowRequest req;
  for (auto& i : infos) {
    std::unique_ptr<TSimVariable> v = typed && infos.size() == 1
                                          ? std::make_unique<TSimVariable>(std::move(i), edName->Caption(), edComment->Caption())
                                          : std::make_unique<TSimVariable>(std::move(i));
    TVariableInfo* d = v->Info();
    // Variables of these kinds are left out of the request; v frees them at the end of the pass.
    if (d && (d->ClassName() == "TVectorListVarInfo" || d->v_restype == 1)) continue;
    req.Variables.push_back(std::move(v));
  }
  // Everything may have been left out above, and first below needs at least one variable.
  if (req.Variables.empty()) return;
  req.CaptionFromVariables = CaptionFromVariables;
  TSimVariable& first = *req.Variables.front();
  if (req.Variables.size() == 1) {
    req.SetLabels = true;
    req.OrdinateLabel = first.GetNameWithUnits();
  } else {
    req.SetLabels = true;
    // Several variables share an ordinate label only if all have the same units: "m" and "m" keep
    // it, "m" and "m/s" switch SetLabels off.
    req.OrdinateLabel = first.GetUnitsString();
    for (const auto& v : req.Variables)
      if (v->GetUnitsString() != req.OrdinateLabel) req.SetLabels = false;
  }
  // The abscissa: time for a variable without plot points of its own; a
  // plot variable's own abscissa is named by its window.
  if (req.SetLabels && first.GetPlotVarCount() <= 0)
    req.AbscissaLabel = LocalText(662, "время") + ", " + LocalText(182446, "с");
  if (CreateWizardGraphWindow) CreateWizardGraphWindow(req);
}

// Opens a variable for editing on the first page that recognises its type. The page takes over the
// values, and aVar stays with its owner. Without a matching page nothing changes.
void TNewVarWizFrm::SetVariable(TVariableInfo* aVar) {
  if (!aVar) return;
  for (TVarWizFrm* f : VarWizFrmList) {
    if (!f->IsMyVariable(aVar)) continue;
    if (auto* sheet = dynamic_cast<TTabSheet*>(f->Parent())) pcData->SetActivePage(sheet);
    f->SetVariable(aVar);
    // Filled last, so the variable's own texts replace whatever a refresh wrote while the page was
    // being set.
    edName->SetCaption(aVar->v_ident);
    edComment->SetCaption(aVar->v_comment);
    return;
  }
}

void TNewVarWizFrm::ContainerDblClick() {
  // Also runs from the menu; the page can show one variable only, so no selection or a multiple
  // one is ignored.
  if (Container->SelCount() != 1) return;
  TSimVariable* v = static_cast<TSimVariable*>(Container->Selected()->Data);
  if (v && v->Info()) SetVariable(v->Info());
}

void TNewVarWizFrm::DeleteItem(int Index) {
  // The variable goes first: once the row is deleted, Index refers to the next row or to none.
  delete ContainerVariable(Index);
  Container->DeleteItem(Index);
}

void TNewVarWizFrm::ContainerDelete() {
  // Runs from the end because deleting moves later rows up. Going forward with rows 1 and 2
  // selected, deleting row 1 would turn row 2 into row 1 and skip it.
  for (int i = Container->ItemCount() - 1; i >= 0; --i)
    if (Container->Items(i)->Selected()) DeleteItem(i);
}

void TNewVarWizFrm::ContainerClear() {
  for (int i = Container->ItemCount() - 1; i >= 0; --i) DeleteItem(i);
}

// Alt is sampled once at the start, so releasing it during the drag changes nothing. Deletion
// waits for the end of the drag because it frees the variables behind the rows.
void TNewVarWizFrm::ContainerStartDrag() { DeleteDraggedItems = AltIsDown; }

void TNewVarWizFrm::ContainerEndDrag() {
  if (DeleteDraggedItems) ContainerDelete();
}

void TNewVarWizFrm::pmContainerPopup() {
  miDelete->SetEnabled(Container->SelCount() > 0);
  miClear->SetEnabled(Container->ItemCount() > 0);
  // The same condition that ContainerDblClick checks.
  miEdit->SetVisible(Container->SelCount() == 1);
}

TNewVarWizFrm* ShowVariableWizard(TComponent* Owner) {
  // Owner matters only when the window is made; if it exists already, it is just shown again.
  if (!NewVarWizFrm) NewVarWizFrm = new TNewVarWizFrm(Owner);
  NewVarWizFrm->Show();
  return NewVarWizFrm;
}

}  // namespace zq::results
