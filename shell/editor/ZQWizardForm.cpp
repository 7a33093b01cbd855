/*
 * Binds a multibody model to an editor window whose pages are ordered by element kind. Setting a
 * model first hands it to the base window, then fills one page factory and one element list per
 * tab, and only then refreshes the data and the page on show. The tree icons are computed from
 * those same element lists, so the lists must belong to the current model before an icon is asked
 * for. A further part copies a main window's menu and takes its tool bars onto a panel of this
 * window.
 */
#include "shell/editor/ZQWizardForm.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "base/LocalisedStrings.h"
#include "base/ui/IconsUnit.h"
#include "forms/bodies/BodyForm.h"
#include "forms/ConnectionForm.h"
#include "forms/CoordForm.h"
#include "forms/contacts/ContactForms.h"
#include "forms/forces/AFrcForm.h"
#include "forms/forces/BFrcForm.h"
#include "forms/forces/LFrcForm.h"
#include "forms/forces/SFrcForm.h"
#include "forms/graphics/GOForm.h"
#include "forms/joints/JointForm.h"
#include "forms/subsystems/SubsystemsForm.h"
#include "model/elements/BiLinkElement.h"
#include "model/elements/ElementCatalogues.h"
#include "model/joints/MateJoint.h"
#include "model/elements/SpaceCurve.h"
#include "model/object/ZQMBSObject.h"
#include "platform/ui/ToolBars.h"
#include "shell/editor/CurveForm.h"
#include "shell/editor/ObjParamForm.h"
#include "shell/editor/ProtocolForm.h"

namespace zq::shell {

// The position of a text number is the tab index, and tabs 0 to 13 equal their kinds, so the order
// here must follow TZQElementKind. For example, 1518 stands at position 6 and titles the
// zkScalarTorques page.
std::vector<std::string> TZQWizardForm::KindTitles() {
  static const int texts[] = {260, 699, 700, 701, 702, 703, 1518, 704, 705, 706, 707, 708, 709, 579};
  std::vector<std::string> titles;
  for (int t : texts) titles.push_back(base::LocalisedStrings(t));
  return titles;
}

TZQWizardForm::TZQWizardForm(ui::TComponent* Owner) : TZQWizardForm(Owner, KindTitles()) {}

// Shared by the public constructor, which passes the 14 kind titles, and by derived editors with
// tab sets of their own. The icon list is attached only when the icons module exists; without it
// the window is still built.
TZQWizardForm::TZQWizardForm(ui::TComponent* Owner, const std::vector<std::string>& TabCaptions)
    : TWizardForm(Owner, TabCaptions) {
  SetName("ZQWizardForm");
  if (base::IconsDataModule) ObjectView->Images = base::IconsDataModule->InputMainMenuList;
  InitExplorerMenus();
  InitIdentifierFiles();
  InitSubsystemClosing();
  RefreshElementTree();
  // Pages are chosen through the element tree.
  PanelForTabs->SetVisible(false);
}

namespace {

// The pages of the kinds whose editor forms exist; an entry of the table of
// editor form classes takes their place.
forms::TDataFormFactory BuiltInEditorForm(int Kind) {
  // The lambdas without captures and the two named functions all convert to the same factory type,
  // and nothing is created until a factory is called. A kind without a case, such as 17 from tab
  // 14, yields an empty factory.
  switch (Kind) {
    case zkObject: return CreateMBSObjParamForm;
    case zkGraphicObjects: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TGOForm(Owner); };
    case zkBodies: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TBodyForm(Owner); };
    case zkJoints: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TJointForm(Owner); };
    case zkBipolarForces:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TBFrcForm(Owner); };
    case zkScalarTorques:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TsTrqForm(Owner); };
    case zkContactForces:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TCFrcForm(Owner); };
    case zkProtocol: return CreateProtocolForm;
    case zkLinearForces: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TLFrcForm(Owner); };
    case zkAppliedForces:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TAFrcForm(Owner); };
    case zkSpecialForces: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TsFrcForm(Owner); };
    case zkConnections:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TConnectionForm(Owner); };
    case zkSubsystems:
      return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TSubsystemsForm(Owner); };
    case zkCoordinates: return [](ui::TComponent* Owner) -> forms::TDataForm* { return new forms::TCoordForm(Owner); };
    default: return {};
  }
}

}  // namespace

// Fills FormReferenceList and ElementLists, two arrays indexed by tab, while every choice is made
// by kind through getTabToIndex. A new kind therefore needs a case in BuiltInEditorForm or a table
// entry, and a case below if it has a list.
void TZQWizardForm::InitTabForms() {
  auto* m = dynamic_cast<model::TZQMBSObject*>(fWizardProject);
  for (int tab = 0; tab < TabCount(); ++tab) {
    const auto& table = forms::EditorFormClasses();
    auto it = table.find(getTabToIndex(tab));
    FormReferenceList[size_t(tab)] = it != table.end() ? it->second : BuiltInEditorForm(getTabToIndex(tab));
    // The list stays null for kinds without a case, such as connections or the protocol, and for
    // every tab when the project is not a multibody model. Readers of ElementLists have to test
    // for null.
    numerics::TOOList* list = nullptr;
    if (m) switch (getTabToIndex(tab)) {
        case zkSubsystems: list = &m->SubsList; break;
        case zkGraphicObjects: list = &m->GOList; break;
        case zkBodies: list = &m->BodyList; break;
        case zkJoints: list = &m->JointList; break;
        case zkBipolarForces: list = &m->BFrcList; break;
        case zkScalarTorques: list = &m->STrqList; break;
        case zkLinearForces: list = &m->LFrcList; break;
        case zkContactForces: list = &m->CFrcList; break;
        case zkAppliedForces: list = &m->AFrcList; break;
        case zkSpecialForces: list = &m->SFrcList; break;
        default: break;
      }
    // Stored even when null, so that no tab keeps pointing into the lists of the previous model.
    ElementLists[size_t(tab)] = list;
  }
}

void TZQWizardForm::SetWizardProject(model::TZQCustomObject* Value) {
  // Compared before the base call, because fWizardProject holds the new model afterwards and the
  // difference would be lost.
  const bool another = Value != fWizardProject;
  TWizardForm::SetWizardProject(Value);
  ConnectIdentifierWindow();
  InitTabForms();
  if (Value) {
    // A new size of the model is the 3D view's characteristic size.
    if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(Value)) {
      mbs->OnSizeChanged = [this](double Size) { ObjectSizeChanged(Size); };
      // The callback reports only later changes, so the present size is passed on once by hand.
      ObjectSizeChanged(mbs->ObjectSize());
    }
    SetObjectName(Value->Name());
    ReplaceAllData();
  }
  // The page shown lets go of the model that went (it may be freed next)
  // and shows the one that came: its path, its lists.
  if (another) RebindActivePage();
}

namespace {

// Picks the icon from a table: the row is the display state, the column the state of the body's
// joint. Column 1 means a joint with no degrees of freedom, column 2 an uncut joint with all six,
// column 0 anything else, including no joint. A visible wired body with an uncut six-degree joint
// gets row 1, column 2, icon 174.
int BodyIcon(model::TBody& Body) {
  model::TJoint* j = Body.BodyJoint();
  const int column = !j ? 0 : j->NDOF() == 0 ? 1 : j->NDOF() == 6 && !j->CutJoint() ? 2 : 0;
  static const int icons[3][3] = {{114, 170, 173}, {143, 171, 174}, {142, 172, 175}};
  // Hidden is tested first, so a body that is both hidden and wired shows the hidden icon.
  const int row = !Body.BodyVisible ? 2 : Body.Wired ? 1 : 0;
  return icons[row][column];
}

// The tests run from the specific to the general, and the first match wins. Rods, fictitious
// joints and mates are settled by type alone; the others are asked for their cardan, rotational or
// prismatic nature before their type is looked at again. Where two icons are given, the first is
// for a cut joint.
int JointIcon(model::TJoint& J) {
  const bool cut = J.CutJoint();
  switch (J.GetElementType()) {
    case model::jtRod: return 61;
    case model::jtFictitious: return cut ? 138 : 60;
    case model::jtMate: {
      auto* mate = dynamic_cast<model::TMateJoint*>(J.JointData());
      // Joint data that is not a TMateJoint becomes type -1 and so falls to icon 0, like the mate
      // types without a case.
      switch (mate ? mate->MateType() : -1) {
        case 0: return 128;
        case 1: return 132;
        case 3: return 129;
        case 5: return 130;
        case 6: return 131;
        default: return 0;
      }
    }
    default: break;
  }
  if (J.IsCardanJoint()) return cut ? 124 : 135;
  if (J.IsRotationalJoint()) return cut ? 123 : 56;
  if (J.IsPrismaticJoint()) return cut ? 137 : 57;
  if (J.GetElementType() == model::jtConVel) return 153;
  // Only types 0 to 3 go on to the general icons below. Among these, fewer than two enabled
  // variables gives 116 and a removable joint 127, whether cut or not.
  if (J.GetElementType() < 0 || J.GetElementType() > 3) return 0;
  if (J.ETEnabledVariableCount() < 2) return 116;
  if (J.CanRemoveJoint()) return 127;
  return cut ? 125 : 113;
}

// The icon of a kind's catalogue entry, -1 when Index lies outside it.
int CatalogueIcon(numerics::TElementType Category, int Index) {
  const std::vector<model::TCatalogueEntry> entries = model::ElementTypeCatalogue(int(Category));
  if (Index < 0 || Index >= int(entries.size())) return -1;
  // A negative icon in the catalogue is raised to 0, which keeps -1 as the sign of a bad index
  // alone.
  return std::max(0, entries[size_t(Index)].Icon);
}

}  // namespace

// Only the object page has fixed nodes of its own; other groups, and a group without a node, go to
// the base method. Existing nodes are reused instead of recreated, since deleting one would also
// lose its children.
void TZQWizardForm::ReplaceOwnNodes(int Group) {
  ui::TTreeNode* group = GroupNode(Group);
  if (!group || getTabToIndex(Group) != zkObject) {
    TWizardForm::ReplaceOwnNodes(Group);
    return;
  }
  static const char* const captions[] = {"Кривые", "Переменные", "Атрибуты"};
  constexpr int count = int(std::size(captions));
  ObjectView->BeginUpdate();
  while (group->Count() > count) group->Item(group->Count() - 1)->Delete();
  for (int i = 0; i < count; ++i) {
    ui::TTreeNode* n = i < group->Count() ? group->Item(i) : group->AddChild(captions[i]);
    if (n->Text() != captions[i]) n->SetText(captions[i]);
    // The object kind has no element list and no case in GetIconIndex, so all three nodes receive
    // the group's icon, 119.
    n->SetImageIndex(GetIconIndex(Group, i));
  }
  std::vector<std::pair<std::string, int>> curves;
  if (auto* mbs = dynamic_cast<model::TZQMBSObject*>(fWizardProject))
    for (model::TZQCurve* c : mbs->CurveList) curves.emplace_back(c->Name(), TCurveForm::TypeImageIndex(c->CurveType()));
  // Child 0 is the curves node, the first caption. Without a multibody model an empty list is
  // passed.
  TreeSetChildren(Group, 0, &curves);
  group->SetExpanded(true);
  ObjectView->EndUpdate();
}

// A negative Group gives icon 120, and a negative Index the icon of the group itself. Otherwise
// the element is looked up in the tab's list and its icon chosen by kind. Group 14 is translated
// to kind 17 first, which gives 122.
int TZQWizardForm::GetIconIndex(int Group, int Index) {
  const int kind = Group < 0 ? -1 : getTabToIndex(Group);
  static const std::map<int, int> groupIcons = {{-1, 120}, {0, 119}, {1, 47}, {2, 48},  {3, 133},  {4, 50},
                                                {5, 51},   {6, 158}, {7, 52}, {8, 53},  {9, 54},   {10, 55},
                                                {11, 134}, {12, 117}, {13, 10}, {17, 122}};
  const auto it = groupIcons.find(kind);
  const int groupIcon = it == groupIcons.end() ? 0 : it->second;
  if (Index < 0 || Group < 0) return groupIcon;
  numerics::TOOList* list = Group < TabCount() ? ElementLists[size_t(Group)] : nullptr;
  // A missing list or an index past its end leaves a null element; the casts below then fail and
  // lead to the fallback icon of the kind.
  TObject* e = list && Index < list->Count() ? list->Get(Index) : nullptr;
  switch (kind) {
    case zkSubsystems: {
      auto* s = dynamic_cast<model::TSubsystem*>(e);
      const int icon = s ? CatalogueIcon(numerics::etSubsystem, s->GetSubsTypeIndex()) : -1;
      return icon < 0 ? 0 : icon;
    }
    case zkBodies:
      if (auto* b = dynamic_cast<model::TBody*>(e)) return BodyIcon(*b);
      return 0;
    case zkJoints:
      if (auto* j = dynamic_cast<model::TJoint*>(e)) return JointIcon(*j);
      return 0;
    case zkBipolarForces:
    case zkScalarTorques:
    case zkContactForces:
    case zkSpecialForces: {
      static const std::map<int, numerics::TElementType> categories = {
          {zkBipolarForces, numerics::etBFrc}, {zkScalarTorques, numerics::etSTrq},
          {zkContactForces, numerics::etCFrc}, {zkSpecialForces, numerics::etSFrc}};
      auto* two = dynamic_cast<model::TBiLinkElement*>(e);
      // The lookup with at cannot throw, because the four case labels above are exactly the keys
      // of the map.
      const int icon = two ? CatalogueIcon(categories.at(kind), two->GetElementType()) : -1;
      return icon < 0 ? 0 : icon;
    }
    case zkLinearForces: {
      auto* two = dynamic_cast<model::TBiLinkElement*>(e);
      return two && two->GetElementType() != 0 ? 201 : 52;
    }
    default:
      // Kinds without a case, among them graphic objects and applied forces, show every element
      // with the icon of their group.
      return groupIcon;
  }
}

// The base method receives the composed window title, not the bare model name that
// SetWizardProject passes in.
void TZQWizardForm::SetObjectName(const std::string& Value) {
  TWizardForm::SetObjectName(base::LocalisedStrings(441) + " Lumen - " + Value);
}

// May be called again: the menu and the panel are created once and then reused. Without Bars only
// the menu is renewed.
void TZQWizardForm::HostMainWindow(const ui::TMainMenu& Source, ui::TControlBar* Bars) {
  if (!MainMenu) {
    MainMenu = new ui::TMainMenu(this);
    MainMenu->SetName("MainMenu");
    SetMenu(MainMenu);
  }
  // Emptied before cloning, otherwise a second call would append the same items again.
  MainMenu->Items()->Clear();
  ui::CloneMenuItems(Source.Items(), MainMenu->Items());
  MainMenu->Rebuild();
  if (!Bars) return;
  if (!PanelForToolBars) {
    PanelForToolBars = new ui::TPanel(this);
    PanelForToolBars->SetName("PanelForToolBars");
    PanelForToolBars->SetParent(this);
    PanelForToolBars->SetCaption("");
    PanelForToolBars->SetBevelOuter(ui::bvNone);
    PanelForToolBars->SetAlign(ui::alTop);
  }
  // The bars themselves move here and are not copied, so they leave the parent they had before.
  Bars->SetParent(PanelForToolBars);
  Bars->SetAlign(ui::alClient);
  PanelForToolBars->SetHeight(Bars->Height());
  // The bars keep to the window's width: a row that does not fit flows on
  // into the next.
  PanelForToolBars->OnResize = [this, Bars](TObject*) {
    // Once the bars have been moved to another parent, this panel must no longer lay them out.
    if (Bars->Parent() != PanelForToolBars) return;
    const int height = Bars->FlowBars(PanelForToolBars->ClientWidth());
    // The height is set only when it differs, so that the handler does not keep triggering resizes
    // of its own panel.
    if (height > 0 && height != PanelForToolBars->Height()) PanelForToolBars->SetHeight(height);
  };
  // Flowed once directly, so the first layout does not depend on a later resize of the panel.
  const int height = Bars->FlowBars(PanelForToolBars->ClientWidth());
  if (height > 0) PanelForToolBars->SetHeight(height);
}

}  // namespace zq::shell
