// The model editor's tool windows in their docks: the explorer and the
// identifier window on the left, the inspector on the right; the panels'
// widths and splitters follow what they show. Also the window's link to the
// 3D view's wheel and mouse operations.

#include <QWidget>

#include <algorithm>

#include "model/ui/IdentifierForm.h"
#include "platform/Application.h"
#include "platform/ui/InputQueue.h"
#include "shell/editor/IdentifierDock.h"
#include "shell/editor/WizardForm.h"

namespace zq::shell {

// Builds the splitters and tool windows and wires the events of both dock panels to the handlers
// below. CreateToolWindows must run first, since it sets ObjectView, the splitters and the forms
// that the rest uses; FillDockL then settles the first layout once. A drag passes through the site
// info, dock-over and drop or undock handlers and finishes in InspectorEndDock, which collapses
// panels without visible clients to EmptyDockWidth. Width changes go through the panels' snapping
// rules, and Realign lays the window out again. The last part passes wheel steps to the 3D view
// and manages the small window shown during a mouse operation.
int StdDockPanelWidth = 210;

namespace {

// Counts the node itself and its descendants, giving each child only what is left of Limit. With a
// limit of 1000 and 400 nodes counted, the next child may add at most 600, so a huge tree is not
// walked to its end.
int CountNodes(const ui::TTreeNode* Node, int Limit) {
  int n = 1;
  for (int i = 0; i < Node->Count() && n < Limit; ++i) n += CountNodes(Node->Item(i), Limit - n);
  return n;
}

// The tree's node count, counted up to Limit.
int TreeNodeCount(const ui::TTreeView* Tree, int Limit) {
  // The result stops at Limit, so a caller can only tell whether the limit was reached: a tree of
  // 5000 nodes gives 1000 for a limit of 1000. Callers therefore compare with >= and not with >.
  int n = 0;
  for (int i = 0; i < Tree->Count() && n < Limit; ++i) n += CountNodes(Tree->Roots(i), Limit - n);
  return n;
}

// From this count on the explorer floats and the left dock refuses it. FillDockL and
// DockPanelLDockOver must use the same bound, or a tree floated by one could be docked by the
// other.
constexpr int LargeTree = 1000;

// The visible children of a dock panel other than Except (splitters do not
// count).
int VisibleClients(const ui::TWinControl* Panel, const ui::TControl* Except) {
  // Except leaves out a control that is still a child of the panel but is on its way out or being
  // dragged; null counts all visible clients.
  int n = 0;
  for (int i = 0; i < Panel->ControlCount(); ++i) {
    const ui::TControl* c = Panel->Controls(i);
    if (c != Except && c->Visible() && !dynamic_cast<const ui::TSplitter*>(c)) ++n;
  }
  return n;
}

}  // namespace

// The constructor calls this after creating both dock panels and before it fills the tree, because
// ObjectView and PanelForData are taken from the forms made here. AllAnimationWindow does not
// exist yet at this point, so nothing here may use it.
void TWizardForm::CreateToolWindows() {
  Widget()->setMinimumSize(280, 460);
  DockPanelL->SetDockSite(true);
  DockPanelR->SetDockSite(true);
  SplitterLeft = new ui::TSplitter(this);
  SplitterLeft->SetName("SplitterLeft");
  SplitterLeft->SetParent(this);
  SplitterLeft->SetAlign(ui::alLeft);
  // The splitter is placed at the panel's inner edge, so that among the left-aligned controls it
  // comes after the panel and not before it.
  SplitterLeft->SetLeft(DockPanelL->Left() + DockPanelL->Width());
  SplitterLeft->SetWidth(2);
  SplitterLeft->MinSize = 0;
  // Splitter1CanResize: the left splitter allows any size; the panel's own
  // rule snaps it.
  SplitterLeft->OnCanResize = [](TObject*, int&, bool& Accept) { Accept = true; };
  SplitterLeft->OnMoved = [this](TObject*) { FormResize(); };
  SplitterRight = new ui::TSplitter(this);
  SplitterRight->SetName("SplitterRight");
  SplitterRight->SetParent(this);
  SplitterRight->SetAlign(ui::alRight);
  SplitterRight->SetLeft(DockPanelR->Left() - 2);
  SplitterRight->SetWidth(2);
  SplitterRight->MinSize = 0;
  // Unlike the left splitter, this one refuses sizes below the standard width, so dragging it
  // cannot close the inspector's dock.
  SplitterRight->OnCanResize = [this](TObject*, int& Size, bool& Accept) { SplitterRightCanResize(Size, Accept); };
  // Every change of a panel's width (a splitter, a docking, the code) goes
  // through its snapping rule.
  DockPanelL->OnCanResize = [this](TObject*, int& NewWidth, int&, bool& Resize) { DockPanelLCanResize(NewWidth, Resize); };
  DockPanelR->OnCanResize = [this](TObject*, int& NewWidth, int&, bool& Resize) { DockPanelRCanResize(NewWidth, Resize); };
  SplitterRight->OnMoved = [this](TObject*) { FormResize(); };

  ExplorerForm = new TExplorerForm(this);
  ExplorerForm->DragKind = ui::dkDock;
  // The explorer gets the address of this window's own selection list, so both work on the same
  // nodes and fSelList must stay in place while the form uses it.
  ExplorerForm->ShareSelList(&fSelList);
  ObjectView = ExplorerForm->ObjectView;
  ExplorerForm->ManualDock(DockPanelL, ui::alClient);
  ExplorerForm->SetVisible(true);
  InspectorForm = new TInspectorForm(this);
  InspectorForm->DragKind = ui::dkDock;
  PanelForData = InspectorForm->PanelForData;
  InspectorForm->ManualDock(DockPanelR, ui::alClient);
  InspectorForm->SetVisible(true);

  // The editor's own menus are the tree's context menus.
  ExplorerForm->CanPopUp = false;
  ExplorerForm->onDeleteNode = [this](ui::TTreeNode*) { ExplorerDeleteNode(); };
  ExplorerForm->onCopyNode = [this](ui::TTreeNode*) { ExplorerCopyNode(); };
  ExplorerForm->OnCanStartDrag = [this](int, int) { return ExplorerCanStartDrag(); };
  ExplorerForm->OnAcceptDrop = [this](int From, int To) { return ExplorerAcceptDrop(From, To); };
  ExplorerForm->onChangeElementPosition = [this](int From, int To) {
    return ExplorerChangeElementPosition(From, To);
  };
  // Without a Models object there is only this window's model, and the answer is true.
  ExplorerForm->BelongsToActiveModel = [this] { return !Models || Models->ActiveProject() == fWizardProject; };
  // Both tool windows share the end handler, which tells them apart by Sender.
  for (ui::TCustomForm* tool : {static_cast<ui::TCustomForm*>(ExplorerForm), static_cast<ui::TCustomForm*>(InspectorForm)}) {
    tool->OnStartDock = [this, tool](TObject*) {
      if (tool == ExplorerForm) ExplorerForm->FormStartDock();
      // The flag is only ever raised here, so starting to drag the inspector does not lose a
      // pending explorer update. InspectorEndDock lowers it and ends the tree's update.
      fExplorerDockUpdate = fExplorerDockUpdate || tool == ExplorerForm;
    };
    tool->OnEndDock = [this](TObject* Sender, TObject* Target, int, int) { InspectorEndDock(Sender, Target); };
  }
  ExplorerForm->onSetUnvisible = [this](TObject* Sender) { ToolWindowSetUnvisible(Sender); };
  InspectorForm->onSetUnvisible = [this](TObject* Sender) { ToolWindowSetUnvisible(Sender); };
  ExplorerForm->onHideEx = [this](TObject* Sender) { RefreshInspectorDock(Sender); };
  InspectorForm->onHideEx = [this](TObject* Sender) { RefreshInspectorDock(Sender); };

  DockPanelL->OnGetSiteInfo = [this](TObject*, ui::TControl* Client, ui::TRect& R, ui::TPoint, bool& CanDock) {
    DockPanelLGetSiteInfo(Client, R, CanDock);
  };
  DockPanelR->OnGetSiteInfo = [this](TObject*, ui::TControl* Client, ui::TRect& R, ui::TPoint, bool& CanDock) {
    DockPanelR_GetSiteInfo(Client, R, CanDock);
  };
  DockPanelL->OnDockOver = [this](TObject*, ui::TDragDockObject& Source, int, int, bool& Accept) {
    DockPanelLDockOver(Source, Accept);
  };
  DockPanelR->OnDockOver = [this](TObject*, ui::TDragDockObject& Source, int, int, bool& Accept) {
    DockPanelR_DockOver(Source, Accept);
  };
  DockPanelL->OnDockDrop = [this](TObject*, ui::TDragDockObject& Source, int, int) {
    DockPanelDockDrop(DockPanelL, Source);
  };
  DockPanelR->OnDockDrop = [this](TObject*, ui::TDragDockObject& Source, int, int) {
    DockPanelDockDrop(DockPanelR, Source);
  };
  DockPanelL->OnUnDock = [this](TObject*, ui::TControl* Client, ui::TWinControl*, bool& Allow) {
    DockPanelUnDock(DockPanelL, Client, Allow);
  };
  DockPanelR->OnUnDock = [this](TObject*, ui::TControl* Client, ui::TWinControl*, bool& Allow) {
    DockPanelUnDock(DockPanelR, Client, Allow);
  };
  OnMouseWheel = [this](TObject*, ui::TShiftState, int Delta, int, int) {
    // The result tells whether the wheel was used by the 3D view; a Delta of 0 counts as down.
    return Delta > 0 ? FormMouseWheelUp() : FormMouseWheelDown();
  };
}

// Does its work once: DockDone blocks later calls, and Docking blocks a call that arrives while
// the forms are being docked or floated. The tree's update is held from before the count until
// both forms are in place, so BeginUpdate and EndUpdate must stay paired.
void TWizardForm::FillDockL() {
  if (Docking || DockDone) return;
  Docking = true;
  ObjectView->BeginUpdate();
  if (TreeNodeCount(ObjectView, LargeTree) >= LargeTree) {
    // A large tree floats at the screen's left edge.
    if (!ExplorerForm->Floating()) ExplorerForm->ManualFloat(0, ExplorerForm->Top());
    ExplorerForm->SetLeft(0);
    ExplorerForm->Show();
  } else {
    if (ExplorerForm->Floating()) ExplorerForm->ManualDock(DockPanelL, ui::alClient);
    ExplorerForm->SetVisible(true);
  }
  ExplorerForm->SetFormStyle(ui::fsStayOnTop);
  InspectorForm->SetClientWidth(ExplorerForm->ClientWidth());
  if (InspectorForm->Floating()) InspectorForm->ManualDock(DockPanelR, ui::alClient);
  InspectorForm->SetVisible(true);
  InspectorForm->SetFormStyle(ui::fsStayOnTop);
  ObjectView->EndUpdate();
  // With the explorer floating the left dock may have nothing to show; it is collapsed before
  // Realign so that the view gets the room.
  if (VisibleClients(DockPanelL, nullptr) == 0) DockPanelL->SetWidth(EmptyDockWidth);
  Realign();
  Docking = false;
  DockDone = true;
}

// Offers a strip 100 pixels wide along the panel's left edge, in screen coordinates, as the
// docking zone. The strip does not depend on the panel's width, so a collapsed dock can still be
// hit. The identifier window may not exist, hence the null check.
void TWizardForm::DockPanelLGetSiteInfo(ui::TControl* DockClient, ui::TRect& R, bool& CanDock) {
  model::TIdentifierForm* ident = EditorIdentifierWindow(*this);
  CanDock = DockClient == ExplorerForm || (ident && DockClient == ident);
  const ui::TPoint o = DockPanelL->ClientToScreen({0, 0});
  R = {o.X, o.Y, o.X + 100, o.Y + DockPanelL->Height()};
}

void TWizardForm::DockPanelR_GetSiteInfo(ui::TControl* DockClient, ui::TRect& R, bool& CanDock) {
  CanDock = DockClient == InspectorForm;
  const ui::TPoint o = DockPanelR->ClientToScreen({0, 0});
  // The strip is measured back from the panel's right edge, so for a collapsed panel it reaches
  // left into the window.
  R = {o.X + DockPanelR->Width() - 100, o.Y, o.X + DockPanelR->Width(), o.Y + DockPanelR->Height()};
}

void TWizardForm::DockPanelLDockOver(ui::TDragDockObject& Source, bool& Accept) {
  model::TIdentifierForm* ident = EditorIdentifierWindow(*this);
  // A tree at the LargeTree bound is refused here, in line with FillDockL, which floats it.
  Accept = (Source.Control == ExplorerForm && TreeNodeCount(ObjectView, LargeTree) < LargeTree) ||
           (ident && Source.Control == ident);
  // Only a dock with no other visible client needs a preview of its own: the panel may be
  // collapsed, so the outline is drawn 170 pixels wide from the window's client origin. The
  // dragged control is left out of the count, as it may still sit in this panel.
  if (Accept && VisibleClients(DockPanelL, Source.Control) == 0) {
    const ui::TPoint o = ClientToScreen({0, 0});
    Source.DockRect = {o.X, o.Y, o.X + 170, o.Y + DockPanelL->Height()};
  }
}

// The preview is 260 pixels wide at the window's right side and starts below the tab panel,
// whatever the dock's present width is.
void TWizardForm::DockPanelR_DockOver(ui::TDragDockObject& Source, bool& Accept) {
  Accept = Source.Control == InspectorForm;
  if (!Accept) return;
  const ui::TPoint o = ClientToScreen({0, 0});
  Source.DockRect = {o.X + ClientWidth() - 260, o.Y + PanelForTabs->Height(), o.X + ClientWidth(), o.Y + Height()};
}

void TWizardForm::DockPanelDockDrop(ui::TPanel* Panel, ui::TDragDockObject& Source) {
  auto* client = dynamic_cast<ui::TCustomForm*>(Source.Control);
  // The panel takes its size from the client only if that is the sole one or the panel was
  // collapsed; a client joining others leaves the width alone.
  if (client && (Panel->DockClientCount() == 1 || Panel->Width() == EmptyDockWidth)) {
    // The size the form had while floating is preferred, and its current size serves when none is
    // recorded. The panel's snapping rule still applies: with a visible client, 120 becomes 160 on
    // the left and 211 on the right.
    if (Panel->Align() == ui::alLeft || Panel->Align() == ui::alRight)
      Panel->SetWidth(client->UndockWidth() > 0 ? client->UndockWidth() : client->Width());
    else
      Panel->SetHeight(client->UndockHeight() > 0 ? client->UndockHeight() : client->Height());
    (Panel == DockPanelL ? SplitterLeft : SplitterRight)->SetEnabled(true);
    Realign();
  }
  if (fOndockForm) fOndockForm(Source.Control);
}

// Undocking is always allowed. Client is still a child of the panel here, so it is excluded from
// the count; if nothing else is visible, the splitter is disabled until DockPanelDockDrop or
// cDockClientSetUnvisible enables it again. The panel's width is not touched here.
void TWizardForm::DockPanelUnDock(ui::TPanel* Panel, ui::TControl* Client, bool& Allow) {
  Allow = true;
  if (VisibleClients(Panel, Client) == 0) (Panel == DockPanelL ? SplitterLeft : SplitterRight)->SetEnabled(false);
  if (fOnUndockForm) fOnUndockForm(Client);
  ObjectView->Invalidate();
}

// With the standard width of 210, widths from 6 to 159 become 160, and wider ones stay. Widths
// below 6 pass unchanged so that the panel can be collapsed, and a panel without visible clients
// takes any width.
void TWizardForm::DockPanelLCanResize(int& NewWidth, bool& Resize) {
  if (NewWidth >= 6 && NewWidth <= StdDockPanelWidth - 51 && VisibleClients(DockPanelL, nullptr) > 0)
    NewWidth = StdDockPanelWidth - 50;
  Resize = true;
}

void TWizardForm::DockPanelRCanResize(int& NewWidth, bool& Resize) {
  // Here the range from 6 to 210 becomes 211. A splitter size of exactly 210 is accepted by
  // SplitterRightCanResize and then ends as 211.
  if (NewWidth >= 6 && NewWidth <= StdDockPanelWidth && VisibleClients(DockPanelR, nullptr) > 0)
    NewWidth = StdDockPanelWidth + 1;
  Resize = true;
}

void TWizardForm::SplitterRightCanResize(int& NewSize, bool& Accept) { Accept = NewSize >= StdDockPanelWidth; }

void TWizardForm::FormCanResize(int& NewWidth, int& NewHeight, bool& Resize) {
  // The same least size as the minimum set on the widget in CreateToolWindows; the two must be
  // changed together.
  NewWidth = std::max(NewWidth, 280);
  NewHeight = std::max(NewHeight, 460);
  Resize = true;
}

void TWizardForm::FormResize() { Realign(); }

// Ends a drag of either tool window. RefreshInspectorDock also calls it with two nulls: then both
// Sender branches are skipped, and only the common part runs, which collapses empty docks and
// realigns the window.
void TWizardForm::InspectorEndDock(TObject* Sender, TObject* Target) {
  if (Sender == InspectorForm) {
    if (!InspectorForm->Floating() && Target == DockPanelR) {
      // The inspector is hidden while the sizes change, so it does not count as a visible client
      // for the snapping rule. The dock gets 210 + 2 = 212, which lies above the snapped range
      // anyway.
      InspectorForm->SetVisible(false);
      InspectorForm->SetWidth(StdDockPanelWidth);
      DockPanelR->SetWidth(InspectorForm->Width() + 2);
      InspectorForm->SetVisible(true);
    } else if (InspectorForm->Floating()) {
      // Keys typed in the floating inspector reach the editor.
      InspectorForm->KeyPreview = true;
      InspectorForm->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState Shift) { FormKeyDown(Key, Shift); };
      DockPanelR->SetWidth(EmptyDockWidth);
    }
    // Pending messages are handled before the visible clients of the panels are counted below.
    platform::ProcessMessages();
  } else if (Sender == ExplorerForm && fExplorerDockUpdate) {
    // Lowering the flag first makes sure that one started drag ends the tree's update only once;
    // an extra EndUpdate would unbalance the tree's update count.
    fExplorerDockUpdate = false;
    ObjectView->EndUpdate();
    ObjectView->Invalidate();
  }
  for (ui::TPanel* p : {DockPanelL, DockPanelR})
    if (VisibleClients(p, nullptr) == 0) p->SetWidth(EmptyDockWidth);
  if (Target == DockPanelL && DockPanelL->DockClientCount() == 1)
    DockPanelL->SetWidth(ExplorerForm->PanelForExplorer->Width() + 3);
  FormResize();
  if (OnRefreshShowItems) OnRefreshShowItems();
}

void TWizardForm::RefreshInspectorDock(TObject* Sender) {
  auto* form = dynamic_cast<ui::TCustomForm*>(Sender);
  // A floating form takes no room in a dock, so only a docked one needs the layout pass.
  if (form && !form->Floating()) InspectorEndDock(nullptr, nullptr);
  if (OnRefreshShowItems) OnRefreshShowItems();
}

void TWizardForm::ToolWindowSetUnvisible(TObject* Sender) {
  if (Sender == InspectorForm) {
    DockPanelR->SetWidth(EmptyDockWidth);
    FormResize();
  }
  if (OnRefreshShowItems) OnRefreshShowItems();
}

// A visible client is treated as leaving its dock, which disables the splitter if it was the last
// one. A hidden client in a collapsed panel gets its room back and the splitter is enabled. A
// sender that does not sit in a dock site only refreshes the show items.
void TWizardForm::cDockClientSetUnvisible(TObject* Sender) {
  auto* client = dynamic_cast<ui::TControl*>(Sender);
  auto* panel = client ? dynamic_cast<ui::TPanel*>(client->Parent()) : nullptr;
  if (panel && panel->DockSite()) {
    if (client->Visible()) {
      bool allow = true;
      DockPanelUnDock(panel, client, allow);
    } else if (panel->Width() == EmptyDockWidth) {
      auto* form = dynamic_cast<ui::TCustomForm*>(client);
      int size = panel->Align() == ui::alLeft || panel->Align() == ui::alRight
                     ? (form && form->UndockWidth() > 0 ? form->UndockWidth() : client->Width())
                     : (form && form->UndockHeight() > 0 ? form->UndockHeight() : client->Height());
      // A client that was squeezed to almost nothing with its dock would reopen as a sliver, so
      // sizes below 5 are replaced by 200.
      if (size < 5) size = 200;
      if (panel->Align() == ui::alLeft || panel->Align() == ui::alRight)
        panel->SetWidth(size);
      else
        panel->SetHeight(size);
      (panel == DockPanelL ? SplitterLeft : SplitterRight)->SetEnabled(true);
      FormResize();
    }
  }
  if (OnRefreshShowItems) OnRefreshShowItems();
}

// Makes room for a tool window by widening its dock; the docked inspector and explorer are not
// shown here themselves. The inspector's dock always returns to the standard width, while the left
// dock is widened only when collapsed, so a width chosen with the splitter is kept.
void TWizardForm::SetVisible(TObject* Sender) {
  if (Sender == InspectorForm) {
    DockPanelR->SetWidth(StdDockPanelWidth);
    FormResize();
  } else if (Sender == ExplorerForm) {
    if (!ExplorerForm->Floating()) {
      if (DockPanelL->Width() <= EmptyDockWidth) {
        DockPanelL->SetWidth(StdDockPanelWidth);
        FormResize();
      }
    } else {
      ExplorerForm->Show();
    }
  } else if (model::TIdentifierForm* ident = EditorIdentifierWindow(*this); ident && Sender == ident) {
    // The identifier window lives in the left dock under the tree.
    ident->ParentPanel->SetVisible(true);
    if (DockPanelL->Width() <= EmptyDockWidth) {
      DockPanelL->SetWidth(StdDockPanelWidth);
      FormResize();
    }
  }
  if (OnRefreshShowItems) OnRefreshShowItems();
}

// ---------------------------------------------------------------- the 3D view's wheel and mouse operations

namespace {
bool WheelStep(TWizardForm& W, int WindEvent) {
  // While the tree has the focus the wheel is left to it, and false tells the caller that the step
  // was not used.
  if (!W.HasView() || W.ObjectView->Focused()) return false;
  // An installed OnViewWheel takes the place of the view's own command; only one of them gets the
  // step.
  if (W.OnViewWheel)
    W.OnViewWheel(WindEvent);
  else
    W.AllAnimationWindow->Call("MoveWindow " + std::to_string(WindEvent));
  // Wheel messages still waiting are flushed after the step, so that a slow redraw is not followed
  // by a backlog of further steps.
  ui::FlushMouseWheelMessages();
  return true;
}
}  // namespace

bool TWizardForm::FormMouseWheelUp() { return WheelStep(*this, 5); }
bool TWizardForm::FormMouseWheelDown() { return WheelStep(*this, 6); }

void TWizardForm::AnimationMouseOperation(const std::string& OperationName) {
  // One window serves all operations: a second call while it is open only changes its caption and
  // shows it again.
  if (!MouseOperationInfoForm) {
    MouseOperationInfoForm = new TComponentDragInfoForm(this);
    MouseOperationInfoForm->onDragCancel = [this](TObject* Sender) { AnimationEndMouseOperation(Sender); };
  }
  MouseOperationInfoForm->SetFormStyle(ui::fsStayOnTop);
  MouseOperationInfoForm->SetCaption(OperationName);
  MouseOperationInfoForm->Show();
}

void TWizardForm::AnimationEndMouseOperation(TObject*) {
  TComponentDragInfoForm* form = MouseOperationInfoForm;
  if (!form) return;
  // The member is cleared before any handler runs, so a nested call returns at the null check
  // above and the end of the operation is reported once.
  MouseOperationInfoForm = nullptr;
  if (OnEndViewMouseOperation) OnEndViewMouseOperation();
  // A window that closes by itself frees itself.
  if (!form->Closing) {
    // The cancel handler is removed before the window is hidden, so that hiding it cannot report a
    // cancel for an operation that has already ended.
    form->onDragCancel = nullptr;
    form->Hide();
    form->Release();
  }
}

}  // namespace zq::shell
