/*
 * Builds a graph window whose bottom panel composes a variable of the run's input model from six
 * lists: group, element, vector, component, sensor and reference frame. The chosen group decides
 * what the other lists hold, and each group keeps its own choices in fiSelected, so changing the
 * group brings the earlier ones back. A double click turns the current choices into a variable
 * description and adds it to the graph as a dropped variable would be. New sensors and frames can
 * also be picked in the wizard's animation view, which calls back into this window and therefore
 * must be released before the window goes. The rest fits the list boxes to the window's width and
 * makes such windows for the CAD wizard, either new or read from a record.
 */
#include "cad/windows/CadGraphWindows.h"

#include <QGroupBox>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QListWidget>

#include <algorithm>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/ReadUtil.h"
#include "cad/windows/CadAnimationWindow.h"
#include "cad/windows/CadWizardForm.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/GraphWindowLists.h"
#include "model/bodies/Body.h"
#include "model/bodies/ElementaryTransformations.h"
#include "model/bodies/RigidBodyData.h"
#include "model/forces/SpecialForce.h"
#include "model/joints/GeneralizedJoint.h"
#include "model/joints/Joint.h"
#include "model/object/ZQMBSObject.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/Constraints.h"
#include "platform/ui/EventConnections.h"
#include "platform/ui/Menus.h"
#include "results/CoordVarInfo.h"
#include "results/CustomVariable.h"
#include "results/FrcTrqVarInfo.h"
#include "results/RelMotionVarInfo.h"
#include "results/VariableList.h"
#include "shell/main/MainForm.h"
#include "sim/core/tree/SimJoint.h"
#include "views/AnimationWindow.h"

namespace zq::cad {

using base::LocalisedStrings;

namespace {

// The element type behind each group's element list.
constexpr numerics::TElementType GroupElementType[TZQCadGraphs::GroupCount] = {
    numerics::etBody, numerics::etJoint, numerics::etJoint, numerics::etBFrc, numerics::etSFrc, numerics::etAFrc};

// The captions of the element, vector, component and frame lists by group
// (0: empty; group 4's vector caption follows its special force).
constexpr int GroupCaptions[TZQCadGraphs::GroupCount][4] = {
    {262, 160, 40139, 1437}, {99, 160, 40139, 1437}, {263, 1438, 406, 0},
    {266, 0, 406, 1437},     {707, 0, 40139, 1437},  {267, 1438, 406, 1437}};

std::string Message(int N) { return N > 0 ? LocalisedStrings(N) : std::string(); }

void Fill(TStringList& L, std::initializer_list<const char*> Items) {
  for (const char* s : Items) L.Add(s);
}

// The list with the mark of its lines removed (a simple name list has none)
// and the elements as objects.
void TakeNames(TStringList& Target, const std::unique_ptr<TStringList>& Source) {
  // A null source leaves the target empty instead of keeping names from an earlier fill.
  Target.Clear();
  if (!Source) return;
  for (int i = 0; i < Source->Count(); ++i) Target.AddObject((*Source)[i], Source->Objects(i));
}

// The simulation index of the element's model and its index there (from 1).
void SimIndices(model::TBasicElement* E, numerics::TElementType Type, int32_t& ISubs, int32_t& Index) {
  // Both numbers become 0 when the element is null or has no main owner.
  model::TZQCustomObject* owner = E ? E->GetMainOwner() : nullptr;
  ISubs = owner ? owner->SimGlobalIndex() : 0;
  Index = owner ? owner->GetElementLocalIndex(Type, static_cast<const TObject*>(E)) : 0;
}

// The model's vectors count their components from 1, so the three are taken as 1 to 3.
results::Coordin ToCoordin(const numerics::TVector3& V) { return {V[1], V[2], V[3]}; }

}  // namespace

// Tries the numbers from 1 upwards and takes the first one no entry uses: with "P1" and "P3" in
// the list the stem "P" gives "P2". Gaps are therefore filled again. Entries are trimmed and
// compared without regard to case, and the search ends after at most one try more than there are
// names.
std::string FirstFreeName(const std::string& Stem, const TStringList& Names) {
  for (int n = 1;; ++n) {
    const std::string name = Stem + std::to_string(n);
    bool used = false;
    for (int i = 0; i < Names.Count() && !used; ++i) used = SameText(Trim(Names[i]), name);
    if (!used) return name;
  }
}

// ---------------------------------------------------------------- creation

TZQCadGraphs::TZQCadGraphs(ui::TComponent* Owner) : graphs::TZQFilterGraphs(Owner) {
  SetName("ZQCadGraphs");
  // The panel comes before any selection is made, because SetiSelected writes straight into its
  // list boxes.
  BuildWizardPanel();
  fModel = SimInputModel();
  if (fModel) FillLists();
  // The stored choices are zeroed before the first SetiSelected call, which reads them back to
  // restore each list's row.
  for (auto& row : fiSelected) row.fill(0);
  SetiSelected(vlType, vgKinematics);
  SetMouseMode(-1);
  // The sensors follow the centre-of-mass row that BuildWizardPanel has already added, so the
  // model's sensor k, counted from 0, stands in row k + 1. The code that reads this list subtracts
  // that 1 again.
  if (fModel)
    for (model::TSensor* s : fModel->Sensors) lbSensor->Items().Add(s->Name());
  SetCaption(LocalisedStrings(534));
  SetStayOnTop(true);
}

TZQCadGraphs::~TZQCadGraphs() {
  // The view's pick callback holds a pointer to this window, so it is taken back here; otherwise a
  // later pick would call into a destroyed object.
  if (TCadAnimationWindow* w = AWindow()) w->SetonGetNormal(nullptr);
}

void TZQCadGraphs::BuildWizardPanel() {
  PanelVarWizard = new ui::TPanel(this);
  PanelVarWizard->SetName("PanelVarWizard");
  PanelVarWizard->SetCaption("");
  PanelVarWizard->SetBevelOuter(ui::bvNone);
  PanelVarWizard->SetParent(this);
  PanelVarWizard->SetAlign(ui::alBottom);
  PanelVarWizard->SetHeight(150);

  puVarWizard = new ui::TPopupMenu(this);
  puVarWizard->SetName("puVarWizard");
  puVarWizard->OnPopup = [this](TObject* s) { puVarWizardPopup(s); };
  HideVarWizard = puVarWizard->Items()->AddItem("Спрятать мастер переменных", [this](TObject* s) { HideVarWizardClick(s); });
  HideVarWizard->SetName("HideVarWizard");
  miGetPointVisually =
      puVarWizard->Items()->AddItem("Получить датчик визуально", [this](TObject* s) { miGetLSCVisuallyClick(s); });
  miGetPointVisually->SetName("miGetPointVisually");
  // The two pick items share one handler, which passes the item's tag to SetMouseMode: 1 asks for
  // a sensor point, 2 for a coordinate system.
  miGetPointVisually->Tag = 1;
  miGetLSCVisually = puVarWizard->Items()->AddItem("Получить ЛСК визуально", [this](TObject* s) { miGetLSCVisuallyClick(s); });
  miGetLSCVisually->SetName("miGetLSCVisually");
  miGetLSCVisually->Tag = 2;

  static const char* const captions[ListCount] = {"Переменная", "Элемент", "Вектор", "Компонента", "Датчик",
                                                  "Система координат"};
  static const char* const names[ListCount] = {"lbVarType", "lbVarElement", "lbVarVector", "lbVarComponent",
                                               "lbSensor", "lbVarSc"};
  std::array<ui::TListBox*, ListCount> boxes{};
  // Left to right: each group box on the left of the rest, a splitter after
  // it; the frame list takes what is left.
  for (int n = 0; n < ListCount; ++n) {
    auto* g = new ui::TGroupBox(this);
    // Skipping the first two letters of the list's name turns "lbVarType" into "gbVarType".
    g->SetName(std::string("gb") + (names[n] + 2));
    g->SetParent(PanelVarWizard);
    g->SetCaption(captions[n]);
    // This is the width the box would like to have. FitWizardGroups may show it narrower but
    // starts from this value again each time, and only moving a splitter changes it.
    fGroupWidths[size_t(n)] = n == vlType || n == vlElement ? 150 : 110;
    g->SetWidth(fGroupWidths[size_t(n)]);
    // Placed left to right in list order before the alignment takes them.
    g->SetLeft(n * 1000);
    g->SetAlign(n == ListCount - 1 ? ui::alClient : ui::alLeft);
    auto* l = new ui::TListBox(this);
    l->SetName(names[n]);
    l->SetParent(g);
    // The list fills the box below its caption (the box's contents).
    g->OnResize = [g, l](TObject*) {
      const QRect r = g->Widget()->contentsRect();
      l->SetBounds(r.x(), r.y(), r.width(), r.height());
    };
    // The tag is the list's number; the click handler shared by the six lists tells them apart by
    // it.
    l->Tag = n;
    l->SetPopupMenu(puVarWizard);
    l->OnClick = [this](TObject* s) { lbVarTypeClick(s); };
    l->OnDblClick = [this](TObject* s) { lbVarTypeDblClick(s); };
    GroupBoxes[size_t(n)] = g;
    boxes[size_t(n)] = l;
    if (n < ListCount - 1) {
      auto* sp = new ui::TSplitter(this);
      sp->SetName("Splitter" + std::to_string(n + 1));
      sp->SetParent(PanelVarWizard);
      // The splitter is placed between its box and the next one before alignment: box 1 starts at
      // 1000, its splitter at 1500 and box 2 at 2000, which gives the left-to-right order.
      sp->SetLeft(n * 1000 + 500);
      sp->SetAlign(ui::alLeft);
      // A box dragged narrower than its caption, or so wide that the last
      // box could not show its own, is held there; the width a person
      // gives a box is the one it keeps.
      sp->OnCanResize = [this, n](TObject*, int& NewSize, bool&) {
        // Sums what the other visible boxes before the last one and the visible splitters take,
        // this splitter included. The last box is left out, as it counts with its least width
        // below.
        int others = 0;
        for (int k = 0; k < ListCount - 1; ++k)
          if (k != n && GroupBoxes[size_t(k)]->Visible()) others += GroupBoxes[size_t(k)]->Width();
        for (ui::TSplitter* s : Splitters)
          if (s && s->Visible()) others += s->Width();
        const int most = PanelVarWizard->ClientWidth() - others - LeastGroupWidth(ListCount - 1);
        // With a panel 800 wide, 400 taken by the others and 60 as the last box's least width, the
        // box may grow to 340. The lower bound is applied last, so it wins when there is too
        // little room for both.
        NewSize = std::max(LeastGroupWidth(n), std::min(NewSize, most));
      };
      sp->OnMoved = [this, n](TObject*) { fGroupWidths[size_t(n)] = GroupBoxes[size_t(n)]->Width(); };
      Splitters[size_t(n)] = sp;
    }
  }
  // Along the window's bottom edge above the status bar, which stays the
  // window's last row (bottom-aligned controls stack by their places).
  if (StatusBar) PanelVarWizard->SetTop(StatusBar->Top() - PanelVarWizard->Height());
  PanelVarWizard->OnResize = [this](TObject*) { FitWizardGroups(); };
  lbVarType = boxes[0];
  lbVarElement = boxes[1];
  lbVarVector = boxes[2];
  lbVarComponent = boxes[3];
  lbSensor = boxes[4];
  lbVarSc = boxes[5];
  // The rows stand in the order of the group numbers, because the row chosen here is used directly
  // as the index into every table kept by group.
  for (const char* g : {"Кинематика", "Реакции", "Координаты", "Биполярные силы", "Спец.силы", "T-силы"})
    lbVarType->Items().Add(g);
  // Row 0 is no sensor of the model; it stands for the body's mass centre, and real sensors begin
  // at row 1.
  lbSensor->Items().Add("Центр масс");

  // The window's own menu: show the wizard again, stay on top.
  if (PopupMenuVar) {
    miShowVarWizard = PopupMenuVar->Items()->AddItem("Показать мастер переменных", [this](TObject* s) { miShowVarWizardClick(s); });
    miShowVarWizard->SetName("miShowVarWizard");
    // Hidden at first because the panel starts visible; hiding and showing the panel switches this
    // item the opposite way.
    miShowVarWizard->SetVisible(false);
    miStayOnTop = PopupMenuVar->Items()->AddItem("Поместить поверх всех окон", [this](TObject* s) { miStayOnTopClick(s); });
    miStayOnTop->SetName("miStayOnTop");
  }
}

void TZQCadGraphs::FillLists() {
  TakeNames(vBodyList, fModel->GetNameListSimple(numerics::etBody, true));
  TakeNames(vJointList, fModel->GetNameListSimple(numerics::etJoint, true));
  // The coordinates group offers only joints with at least one degree of freedom, so it needs a
  // list of its own. Its row numbers differ from those of vJointList, and the two must not be
  // mixed.
  vJointDOFList.Clear();
  for (int i = 0; i < vJointList.Count(); ++i)
    if (auto* j = dynamic_cast<model::TJoint*>(vJointList.Objects(i)); j && j->NDOF() > 0)
      vJointDOFList.AddObject(vJointList[i], j);
  TakeNames(vBFRCList, fModel->GetNameListSimple(numerics::etBFrc, true));
  TakeNames(vSFRCList, fModel->GetNameListSimple(numerics::etSFrc, true));
  TakeNames(vAFRCList, fModel->GetNameListSimple(numerics::etAFrc, true));
  // The order of this list is a rule that SelectedVariableInfo relies on: Base0 in row 0, then the
  // bodies, then the model's local frames. With 3 bodies the rows 1 to 3 are bodies and row 4 is
  // the first frame.
  vBodyRefList.Clear();
  vBodyRefList.AddObject("Base0", model::Base0Body);
  for (int i = 0; i < vBodyList.Count(); ++i) vBodyRefList.AddObject(vBodyList[i], vBodyList.Objects(i));
  for (model::TLocalSC* f : fModel->LocalSC) vBodyRefList.AddObject(f->Name(), f);
  // From here the fixed rows are appended without clearing the lists first, so filling them a
  // second time would double the rows. The row order matters too: rows 3 and 4 of the body vectors
  // are treated as the angular ones.
  for (int n : {406, 407, 554, 811, 555}) vBodyVarTypeList.Add(LocalisedStrings(n));
  for (int n : {475, 476}) vReactionVarTypeList.Add(LocalisedStrings(n));
  Fill(vCoordinateVarTypeList, {"x", "v", "a"});
  Fill(vComponentList, {"X", "Y", "Z", "M"});
  Fill(vBFRCComponentList, {"X", "Y", "Z", "F", "L", "VL"});
  // The four tables are indexed by group and point at this window's own lists, so an entry added
  // later to one of those lists shows up the next time a group loads it. A null entry means that
  // the group has nothing to offer there.
  ElementLists = {&vBodyList, &vJointList, &vJointDOFList, &vBFRCList, &vSFRCList, &vAFRCList};
  VectorLists = {&vBodyVarTypeList, &vReactionVarTypeList, &vCoordinateVarTypeList, nullptr, nullptr,
                 &vReactionVarTypeList};
  ComponentLists = {&vComponentList, &vComponentList, nullptr, &vBFRCComponentList, &vComponentList, &vComponentList};
  SCLists = {&vBodyRefList, &vBodyRefList, nullptr, &vBodyRefList, &vBodyRefList, &vBodyRefList};
}

// ---------------------------------------------------------------- selection

ui::TListBox* TZQCadGraphs::GetListBox(int Number) const {
  switch (Number) {
    case vlType: return lbVarType;
    case vlElement: return lbVarElement;
    case vlVector: return lbVarVector;
    case vlComponent: return lbVarComponent;
    case vlSensor: return lbSensor;
    case vlFrame: return lbVarSc;
    default: return nullptr;
  }
}

// Returns the first selected row, or -1 when nothing is selected or the list number is unknown.
int TZQCadGraphs::GetSelectedIndex(int Number) const {
  ui::TListBox* l = GetListBox(Number);
  if (!l) return -1;
  for (int i = 0; i < l->Items().Count(); ++i)
    if (l->Selected(i)) return i;
  return -1;
}

// The group itself has a single slot, [0][0], while the choices in the other lists are kept
// separately for each group. An unknown list number reads as 0.
int TZQCadGraphs::GetiSelected(int List) const {
  if (List < 0 || List >= ListCount) return 0;
  return List == vlType ? fiSelected[0][0] : fiSelected[size_t(CurrentGroup())][size_t(List)];
}

void TZQCadGraphs::LoadList(int Number, const TStringList* Source) {
  ui::TListBox* l = GetListBox(Number);
  l->Items().Clear();
  // A null source is a normal case: the group has no such list and the box stays empty.
  if (!Source) return;
  for (int i = 0; i < Source->Count(); ++i) l->Items().Add((*Source)[i]);
}

void TZQCadGraphs::SetCaptions(int Group) {
  // Other captions need other widths.
  struct TFit {
    // Doing the fit in a destructor covers every way out of the method, the early returns
    // included, and runs it only after the last caption is set.
    TZQCadGraphs& W;
    ~TFit() { W.FitWizardGroups(); }
  } fit{*this};
  const int* c = GroupCaptions[Group];
  GroupBoxes[vlElement]->SetCaption(Message(c[0]));
  GroupBoxes[vlVector]->SetCaption(Message(c[1]));
  GroupBoxes[vlComponent]->SetCaption(Message(c[2]));
  GroupBoxes[vlFrame]->SetCaption(Message(c[3]));
  if (Group != vgSpecial || vSFRCList.Count() == 0) return;
  // The stored choice may lie outside the list, so it is brought into range before the force is
  // looked up.
  const int e = std::clamp(fiSelected[vgSpecial][vlElement], 0, vSFRCList.Count() - 1);
  auto* f = dynamic_cast<model::TSpecialFrc*>(vSFRCList.Objects(e));
  if (!f) return;
  // A gearing offers no vector to choose, whereas a cam offers two; the group's table holds no
  // vector list, so these rows are made here from the type of the chosen force.
  if (f->SFrcType() == model::sfrcGearing) {
    GroupBoxes[vlVector]->SetCaption("");
    lbVarVector->Items().Clear();
  } else if (f->SFrcType() == model::sfrcCam) {
    GroupBoxes[vlVector]->SetCaption(Message(160));
    lbVarVector->Items().Clear();
    lbVarVector->Items().Add(Message(171));
    lbVarVector->Items().Add(Message(796));
  }
}

void TZQCadGraphs::FillJointDofs(int Index) {
  lbVarComponent->Items().Clear();
  if (Index < 0 || Index >= vJointDOFList.Count()) return;
  auto* j = dynamic_cast<model::TJoint*>(vJointDOFList.Objects(Index));
  model::TGeneralizedJoint* g = j ? j->GeneralizedData() : nullptr;
  if (!g) return;
  const auto* sj = static_cast<const sim::TSimJoint*>(j->SimulJoint);
  // A joint without a simulation counterpart is numbered from 1.
  const int offset = sj ? sj->sCoorIndex : 0;
  // The rows show the coordinate's number in the simulation, not in the joint: with a start index
  // of 6, a joint with two degrees of freedom shows 7 and 8. The elementary transformations are
  // counted from 0, hence k - 1.
  for (int k = 1; k <= j->NDOF(); ++k) {
    model::TET* et = g->GetETCoordinate(k - 1);
    const bool translation = et && et->ETType() == model::etTV;
    lbVarComponent->Items().Add(std::to_string(k + offset) + (translation ? " Transl." : " Rotat."));
  }
}

// Choosing a group reloads the four dependent lists and then calls this method again for each of
// the others to restore that group's stored rows. Choosing in another list stores the row under
// the current group and refreshes what depends on it.
void TZQCadGraphs::SetiSelected(int List, int Value) {
  if (List < 0 || List >= ListCount) return;
  ui::TListBox* box = GetListBox(List);
  if (List == vlType) {
    const int g = std::clamp(Value, 0, GroupCount - 1);
    LoadList(vlElement, ElementLists[size_t(g)]);
    LoadList(vlVector, VectorLists[size_t(g)]);
    LoadList(vlComponent, ComponentLists[size_t(g)]);
    LoadList(vlFrame, SCLists[size_t(g)]);
    // The new group must be stored before the loop below, since the nested calls file their rows
    // under the current group.
    fiSelected[0][0] = g;
    if (g < box->Items().Count()) box->SetItemIndex(g);
    for (int n = vlElement; n <= vlFrame; ++n) SetiSelected(n, fiSelected[size_t(g)][size_t(n)]);
    GroupBoxes[vlSensor]->SetVisible(g == vgKinematics);
    SetCaptions(g);
    // The stored choices came back after the lists were reloaded.
    const int v = fiSelected[size_t(g)][vlVector];
    // For a cam SetCaptions rebuilds the vector list, which loses the highlighted row, so it is
    // set once more after that call.
    if (v < lbVarVector->Items().Count()) lbVarVector->SetItemIndex(v);
    return;
  }
  const int g = CurrentGroup();
  if (List == vlElement && g == vgCoordinates) FillJointDofs(Value);
  // A value outside the rows is not highlighted but is still stored.
  if (Value >= 0 && Value < box->Items().Count()) box->SetItemIndex(Value);
  fiSelected[size_t(g)][size_t(List)] = Value;
  // FillJointDofs has just emptied and refilled the component list, so its stored row is
  // highlighted again where the new joint has such a row.
  if (List == vlElement && g == vgCoordinates) {
    const int c = fiSelected[size_t(g)][vlComponent];
    if (c >= 0 && c < lbVarComponent->Items().Count()) lbVarComponent->SetItemIndex(c);
  }
  // Another special force brings its own vectors.
  if (List == vlElement && g == vgSpecial) SetCaptions(g);
}

// Serves all six lists. A click on the row already stored changes nothing, which avoids reloading
// the lists when the same group is clicked again.
void TZQCadGraphs::lbVarTypeClick(TObject* Sender) {
  auto* l = dynamic_cast<ui::TListBox*>(Sender);
  if (!l) return;
  const int n = l->Tag;
  const int s = l->ItemIndex();
  if (s >= 0 && s != GetiSelected(n)) SetiSelected(n, s);
  if (GroupBoxes[vlSensor]->Visible() != (CurrentGroup() == vgKinematics)) {
    GroupBoxes[vlSensor]->SetVisible(CurrentGroup() == vgKinematics);
    FitWizardGroups();
  }
  // Choosing a sensor also selects the body it sits on, so that point and body agree. The
  // centre-of-mass row leaves the body alone, as does a sensor whose parent is not in the body
  // list.
  if (n == vlSensor && s >= 1 && fModel && s - 1 < fModel->Sensors.Count()) {
    const int b = vBodyList.IndexOfObject(fModel->Sensors[s - 1]->Parent());
    if (b >= 0) SetiSelected(vlElement, b);
  }
}

// ---------------------------------------------------------------- variables

std::unique_ptr<results::TVariableInfo> TZQCadGraphs::SelectedVariableInfo() {
  // Translates the rows chosen in the lists into a variable description. It gives null when there
  // is no model, the group has no elements or the row holds no model element; callers must check
  // for that.
  const int g = CurrentGroup();
  TStringList* elements = ElementLists[size_t(g)];
  if (!fModel || !elements || elements->Count() == 0) return nullptr;
  const int ei = std::clamp(GetiSelected(vlElement), 0, elements->Count() - 1);
  auto* e = dynamic_cast<model::TBasicElement*>(elements->Objects(ei));
  if (!e) return nullptr;
  const int vector = std::max(0, GetiSelected(vlVector));
  const int component = std::max(0, GetiSelected(vlComponent));

  std::unique_ptr<results::TVariableInfo> info;
  switch (g) {
    case vgKinematics:
      // Vector rows 3 and 4 are the angular quantities and need another description class than
      // rows 0 to 2. Further down they are renumbered to 1 and 2 for that class.
      if (vector == 3 || vector == 4)
        info = std::make_unique<results::TRelAngVarInfo>(nullptr);
      else
        info = std::make_unique<results::TRelLinVarInfo>(nullptr);
      break;
    case vgReactions: info = std::make_unique<results::TReactionVarInfo>(nullptr); break;
    case vgCoordinates: info = std::make_unique<results::TCoordVarInfo>(nullptr); break;
    case vgBipolar: info = std::make_unique<results::TBFrcVarInfo>(nullptr); break;
    case vgSpecial: info = std::make_unique<results::TSFrcVarInfo>(nullptr); break;
    default: info = std::make_unique<results::TAFrcVarInfo>(nullptr); break;
  }
  SimIndices(e, GroupElementType[g], info->v_isubs, info->v_nr);
  info->v_loctype = vector;
  info->v_component = component;

  // The reference frame.
  const int f = std::max(0, GetiSelected(vlFrame));
  // Undoes the row order set up in FillLists. With 3 bodies, row 2 is the second body, index 1,
  // and row 5 is the second local frame, index 5 - 3 - 1 = 1. Row 0 matches neither branch and
  // leaves the base as reference.
  const int b = vBodyList.Count();
  model::TBody* ref = nullptr;
  if (g != vgCoordinates && f >= 1 && f <= b) {
    ref = dynamic_cast<model::TBody*>(vBodyList.Objects(f - 1));
  } else if (g != vgCoordinates && f > b && f - b - 1 < fModel->LocalSC.Count()) {
    model::TLocalSC* frame = fModel->LocalSC[f - b - 1];
    ref = dynamic_cast<model::TBody*>(frame->Parent());
    // A local frame is expressed as its parent body plus a rotation; the model's matrix counts
    // from 1 and the description's from 0.
    results::TMatrix3 a{};
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) a[size_t(r)][size_t(c)] = frame->Orientation[r + 1][c + 1];
    info->SetA01(a);
  }
  // These defaults stand for the base and remain in force for Base0, for a frame without a parent
  // body and for coordinates, which have no reference frame.
  info->v_isubsref = 1;
  info->v_bdref = 0;
  if (ref && ref != model::Base0Body) {
    SimIndices(ref, numerics::etBody, info->v_isubsref, info->v_bdref);
    // The reference body of a sub-model is named by its own full name (a
    // saved variable looks its frame up again by that name).
    info->BodyRefName = fModel->GetElementFullName(ref, false);
  }

  switch (g) {
    case vgKinematics:
      if (vector == 3 || vector == 4) {
        info->v_loctype = vector - 2;
      } else {
        // A chosen sensor supplies the point; with row 0, or a row past the model's sensors, the
        // body's mass centre is used.
        const int s = GetiSelected(vlSensor);
        model::TSensor* sensor = s >= 1 && s - 1 < fModel->Sensors.Count() ? fModel->Sensors[s - 1] : nullptr;
        if (sensor)
          info->v_ro = ToCoordin(sensor->Value());
        else if (auto* body = dynamic_cast<model::TBody*>(e); body && body->BodyData())
          info->v_ro = ToCoordin(body->BodyData()->rCenter);
      }
      break;
    case vgCoordinates: {
      auto* j = dynamic_cast<model::TJoint*>(e);
      const auto* sj = j ? static_cast<const sim::TSimJoint*>(j->SimulJoint) : nullptr;
      // Gives the same number that FillJointDofs shows: row 0 with a start index of 6 is
      // coordinate 7. Without a simulation joint the number is 0.
      info->v_nr = sj ? component + sj->sCoorIndex + 1 : 0;
      break;
    }
    case vgBipolar:
      // The component numbers of bipolar forces leave out 4, so the rows "L" and "VL", 4 and 5,
      // become 5 and 6, while "X" to "F" keep their row numbers.
      if (component > 3) info->v_component = component + 1;
      break;
    default: break;
  }
  if (auto* force = dynamic_cast<results::TFrcTrqVarInfo*>(info.get())) force->v_ActsOnBody = 2;
  if (g != vgCoordinates) info->SetElementName(fModel->GetElementFullName(e, false));
  info->SetStandardIdentifier();
  return info;
}

graphs::TCustomGraphVar* TZQCadGraphs::lbVarTypeDblClick(TObject*) {
  std::unique_ptr<results::TVariableInfo> info = SelectedVariableInfo();
  if (!info) return nullptr;
  results::TCustomVariable variable(std::move(info));
  if (results::SetStandardVarEvents) results::SetStandardVarEvents(variable);
  // Adding may yield no new variable, so the count before and after decides whether there is one
  // to return.
  const int before = Count();
  AddVariableFromDrop(&variable, false);
  return Count() > before ? Vars(Count() - 1) : nullptr;
}

// ---------------------------------------------------------------- window

bool TZQCadGraphs::StayOnTop() const { return FormStyle() == ui::fsStayOnTop; }

void TZQCadGraphs::SetStayOnTop(bool Value) {
  SetFormStyle(Value ? ui::fsStayOnTop : ui::fsNormal);
  // The item exists only if the window had a PopupMenuVar when the panel was built.
  if (miStayOnTop) miStayOnTop->SetChecked(Value);
}

void TZQCadGraphs::HideVarWizardClick(TObject*) {
  PanelVarWizard->SetVisible(false);
  if (miShowVarWizard) miShowVarWizard->SetVisible(true);
  // With the panel hidden, the fit resets the window's minimum width to 0, so the window is no
  // longer held at the wizard's width.
  FitWizardGroups();
}

void TZQCadGraphs::miShowVarWizardClick(TObject*) {
  PanelVarWizard->SetVisible(true);
  if (miShowVarWizard) miShowVarWizard->SetVisible(false);
  FitWizardGroups();
}

// ---------------------------------------------------------------- the wizard's width

int TZQCadGraphs::LeastGroupWidth(int Number) const {
  ui::TGroupBox* g = GroupBoxes[size_t(Number)];
  auto* box = qobject_cast<QGroupBox*>(g->Widget());
  if (!box) return 60;
  // The caption's place as the style draws it, with the frame's margin
  // after it; a list is never narrower than 60 pixels.
  QStyleOptionGroupBox opt;
  opt.initFrom(box);
  opt.text = box->title();
  opt.lineWidth = 1;
  opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
  opt.textAlignment = box->alignment();
  const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
  // In Qt right() is the last pixel inside a rectangle, so 1 is added to reach its edge. A caption
  // from 8 to 97 needs 97 + 1 + 8 = 106 pixels, the margin on its left being repeated on its
  // right.
  return std::max(60, label.isEmpty() ? 0 : label.right() + 1 + label.left());
}

void TZQCadGraphs::FitWizardGroups() {
  // Setting widths and constraints below can resize the panel, whose resize handler calls this
  // method again; the flag stops that recursion. The other checks cover calls made before the
  // panel and its last box exist.
  if (fFittingGroups || !PanelVarWizard || !GroupBoxes[ListCount - 1]) return;
  fFittingGroups = true;
  std::vector<int> left;
  int splitters = 0, least = LeastGroupWidth(ListCount - 1);
  for (int n = 0; n < ListCount - 1; ++n)
    if (GroupBoxes[size_t(n)]->Visible()) {
      left.push_back(n);
      least += LeastGroupWidth(n);
    }
  for (ui::TSplitter* s : Splitters)
    if (s && s->Visible()) splitters += s->Width();
  // Each box before the last at its own width, never below its least;
  // what they take beyond the room left beside the last box's least width
  // comes off each in proportion to what it has above its least.
  std::vector<int> widths, surplus;
  int want = 0, spare = 0;
  for (int n : left) {
    const int lw = LeastGroupWidth(n);
    widths.push_back(std::max(fGroupWidths[size_t(n)], lw));
    surplus.push_back(widths.back() - lw);
    want += widths.back();
    spare += surplus.back();
  }
  const int room = PanelVarWizard->ClientWidth() - splitters - LeastGroupWidth(ListCount - 1);
  // The reduction never exceeds the total surplus, so boxes stop at their least widths even if the
  // room is smaller still. A value of 0 or less means that everything fits.
  int over = std::min(want - room, spare);
  if (over > 0) {
    int taken = 0;
    for (size_t k = 0; k < left.size(); ++k) {
      // Take boxes of 150 and 110 with least widths of 60 and a room of 218: 42 must go, the
      // surpluses are 90 and 50, the first box gives 42 * 90 / 140 = 27 and the last the remaining
      // 15, leaving 123 and 95. The last box takes the rest so that rounding down loses no pixels,
      // and the product is formed in 64 bits against overflow.
      const int cut = k + 1 == left.size() ? over - taken : int(int64_t(over) * surplus[k] / spare);
      widths[k] -= std::min(cut, surplus[k]);
      taken += std::min(cut, surplus[k]);
    }
  }
  // The preferred widths in fGroupWidths stay untouched, so the boxes grow back when the window is
  // widened. Widths that already fit are not set again.
  for (size_t k = 0; k < left.size(); ++k)
    if (GroupBoxes[size_t(left[k])]->Width() != widths[k]) GroupBoxes[size_t(left[k])]->SetWidth(widths[k]);
  // The window holds the wizard at its least width.
  const int frame = Width() - ClientWidth();
  const int minimum = PanelVarWizard->Visible() ? least + splitters + frame : 0;
  // Only the minimum width belongs to the wizard; the minimum height is passed on as it was.
  if (ui::Constraints(*this).MinWidth != minimum) ui::SetConstraints(*this, {minimum, ui::Constraints(*this).MinHeight});
  fFittingGroups = false;
}

// ---------------------------------------------------------------- picking

TCadAnimationWindow* TZQCadGraphs::AWindow() const {
  // Null when the window belongs to something other than the CAD wizard, so each use has to check
  // it.
  auto* wizard = dynamic_cast<TCadWizardForm*>(Owner());
  return wizard ? wizard->CadView() : nullptr;
}

void TZQCadGraphs::puVarWizardPopup(TObject*) {
  const bool window = AWindow() != nullptr;
  // A point is of use only to the kinematics group, the one that shows the sensor list; a frame is
  // of use to every group but the coordinates, which have no frame list.
  miGetPointVisually->SetEnabled(window && CurrentGroup() == vgKinematics);
  miGetLSCVisually->SetEnabled(window && CurrentGroup() != vgCoordinates);
}

void TZQCadGraphs::miGetLSCVisuallyClick(TObject* Sender) {
  if (auto* item = dynamic_cast<ui::TMenuItem*>(Sender)) SetMouseMode(item->Tag);
}

void TZQCadGraphs::SetMouseMode(int Value) {
  // The mode is stored even without a view. Values 1 and 2 start a pick and other values end it.
  fMouseMode = Value;
  TCadAnimationWindow* w = AWindow();
  if (!w) return;
  if (Value == 1 || Value == 2) {
    w->SetMouseOperation(Value == 1 ? views::moSinglePoint : views::moGetSC);
    if (Value == 2) w->Repaint();
    // The callback keeps a bare pointer to this window, which is why ending the mode and the
    // destructor both clear it.
    w->SetonGetNormal([this](const numerics::TVector3& N, const numerics::TVector3& P, TObject* S) { OnPicked(N, P, S); });
  } else {
    // The request goes first, so that ending the operation tells nobody.
    w->SetonGetNormal(nullptr);
    w->SetMouseOperation(views::moNone);
  }
}

void TZQCadGraphs::OnPicked(const numerics::TVector3& Normal, const numerics::TVector3& Point, TObject* Picked) {
  SensorOrFramePicked(Normal, Point, Picked);
}

void TZQCadGraphs::SensorOrFramePicked(const numerics::TVector3&, const numerics::TVector3& Point, TObject* Picked) {
  // The request is withdrawn first, so that one pick makes at most one sensor or frame.
  if (TCadAnimationWindow* w = AWindow()) w->SetonGetNormal(nullptr);
  auto* point = dynamic_cast<model::TZQ3DPoint*>(Picked);
  auto* body = dynamic_cast<model::TBody*>(Picked);
  if (fModel && (fMouseMode == 1 || fMouseMode == 2) && (point || body)) {
    const bool sensorMode = fMouseMode == 1;
    // Both kinds are handled through the sensor type; the mode remembered in sensorMode is what
    // allows the cast back to a local frame further down.
    model::TSensor* made = sensorMode ? new model::TSensor(fModel) : new model::TLocalSC(fModel);
    if (point) {
      made->ElAssign(point, false);
    } else {
      // The view gives a body's point in the body's own axes.
      made->SetParent(body);
      made->SetFromNumeric(Point);
    }
    // The names are gathered before the new object joins its list, so it is compared only with the
    // others of its kind.
    TStringList names;
    if (sensorMode)
      for (model::TSensor* s : fModel->Sensors) names.Add(s->Name());
    else
      for (model::TLocalSC* f : fModel->LocalSC) names.Add(f->Name());
    made->SetName(FirstFreeName(LocalisedStrings(sensorMode ? 40173 : 1434), names));
    if (sensorMode) {
      // Added at the end of both the model's list and the box, which keeps row k + 1 pointing at
      // sensor k.
      fModel->Sensors.Add(made);
      lbSensor->Items().Add(made->Name());
    } else {
      fModel->LocalSC.Add(static_cast<model::TLocalSC*>(made));
      // Appending at the end keeps the order of bodies and then frames that SelectedVariableInfo
      // counts on. The visible box gets the row only if the current group shows this list; other
      // groups load it when they are chosen.
      vBodyRefList.AddObject(made->Name(), made);
      if (SCLists[size_t(CurrentGroup())] == &vBodyRefList) lbVarSc->Items().Add(made->Name());
    }
    fModel->SetModified(true);
  }
  // The mode ends after any pick, also one that hit neither a point nor a body and so created
  // nothing. It must come last because the code above still reads fMouseMode.
  SetMouseMode(-1);
}

// ---------------------------------------------------------------- the wizard's windows

TZQCadGraphs* NewCadGraphWindow(TCadWizardForm& Wizard) {
  auto* w = new TZQCadGraphs(&Wizard);
  graphs::EnterGraphWindow(w);
  w->SetCaption(LocalisedStrings(1591));
  if (shell::MainForm && shell::MainForm->dmInputForm) {
    shell::TdmInputForm* dm = shell::MainForm->dmInputForm;
    dm->OnAddWindow(w);
    // The handler already installed is kept and called first, so the main form's bookkeeping is
    // added to it and does not replace it.
    auto previous = w->OnDestroyWindow;
    w->OnDestroyWindow = [previous](TObject* Sender) {
      if (previous) previous(Sender);
      // The main form is looked up again at this moment, as it may already be gone when the window
      // is destroyed.
      if (shell::MainForm && shell::MainForm->dmInputForm)
        shell::MainForm->dmInputForm->OnDestroyWindow(static_cast<ui::TCustomForm*>(Sender));
    };
  }
  return w;
}

void InstallCadGraphWindowReader() {
  CadGraphWindowReader() = [](TCadWizardForm& Wizard, base::TReadUtil& Reader) {
    TZQCadGraphs* w = NewCadGraphWindow(Wizard);
    std::string s;
    w->ReadDriver->ReadClassParameters(Reader, s);
    // A variable the simulation model lacks (an element of that name or
    // index is gone) is told and left out; the window stays.
    for (int i = w->Count() - 1; i >= 0; --i) {
      graphs::TCustomGraphVar* v = w->Vars(i);
      results::TVariableInfo* info = v->Info();
      bool needSetName = false;
      if (!info || info->CheckCompatibilityWithCurrentObject(needSetName, true)) continue;
      base::ShowProgramMessage(Format(LocalisedStrings(1887), {info->v_ident, info->v_comment}), base::mtWarning,
                               {base::mbOK}, 0, false);
      delete v;
    }
    // While the wizard itself is not yet visible, the window is read but not shown here.
    if (Wizard.Visible()) w->Show();
  };
}

}  // namespace zq::cad
