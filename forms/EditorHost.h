#pragma once
// What an element editor form reaches of the editor window that embeds it:
// the edited model, the active model, the undo steps, the refresh of the
// main window and of the 3D view, and the identifier window. The model
// editor window implements it; an editor without some of these services
// keeps the defaults, which do nothing.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "model/elements/UndoRecords.h"
#include "numerics/VecMat3D.h"

namespace zq::ui {
class TControl;
}

namespace zq::model {
class TVisualPoint;
class TZQCustomObject;
class TZQMBSObject;
class TBasicElement;
}  // namespace zq::model

namespace zq::forms {

class TDataForm;

class IEditorHost {
 public:
  virtual ~IEditorHost() = default;
  // The model the window edits.
  virtual model::TZQCustomObject* EditedModel() const = 0;
  // The program's active multibody model (null when none).
  virtual model::TZQMBSObject* ActiveModel() const = 0;
  // A form changed the data of its element.
  virtual void FormDataModified(model::TBasicElement* Element) = 0;

  // Records one undo step of that kind holding Element (for meElement the
  // copy of the element before the change) and the control through which
  // the change was made. Nothing for a null element.
  virtual void AddModifyEvent(model::TModifyEvent /*Kind*/, model::TBasicElement* /*Element*/,
                              ui::TControl* /*Control*/) {}
  // The model's modified state changed: the main window refreshes its undo
  // and copy buttons.
  virtual void ObjectDataModified(bool /*Value*/) {}
  // The window is closing.
  virtual bool IsQuitProcess() const { return false; }
  // Whether the window has a 3D view, and its repaint.
  virtual bool HasView() const { return false; }
  virtual void RepaintView() {}
  // The view marks the vertices of the meshes it draws.
  virtual bool VerticesVisible() const { return false; }
  virtual void SetVerticesVisible(bool /*Value*/) {}
  // The identifier window shows current values.
  virtual void DoRefreshIdentForm() {}
  // The inspector scrolls to the selected element's data.
  virtual void SetScroll() {}
  // Shows the identifier of that name in the identifier window.
  virtual void FindIdentifier(const std::string& /*Name*/) {}

  // ---- the element tree (groups are the tree's element kinds)
  // The window shows the explorer alone.
  virtual bool IsExplorerMode() const { return false; }
  // Adds and selects an element node at the end of the group.
  virtual void TreeAddNode(int /*Group*/, const std::string& /*Name*/) {}
  virtual void TreeRemoveNode(int /*Group*/, int /*Index*/) {}
  virtual void TreeSetNodeName(int /*Group*/, int /*Index*/, const std::string& /*Name*/) {}
  // Selects element Index of the group (-1: no element of the group).
  virtual void TreeSelectNode(int /*Group*/, int /*Index*/) {}
  // Makes the child nodes of an element match Children (caption and kind
  // of child); null removes them.
  virtual void TreeSetChildren(int /*Group*/, int /*Index*/,
                               const std::vector<std::pair<std::string, int>>* /*Children*/) {}
  virtual void TreeSelectChild(int /*Index*/) {}
  virtual void TreeRefreshIcons() {}
  // Refreshes the icon of element Index of the active group (Child -1: the
  // element's own); true when a node was refreshed.
  virtual bool TreeModifyIcon(int /*Index*/, int /*Child*/) { return false; }
  // The editor form of a group's page, null while the page has none.
  virtual TDataForm* GroupForm(int /*Group*/) const { return nullptr; }
  // What the 3D view draws.
  virtual void SetDrawnObject(TObject* /*Object*/) {}
  // The main window refreshes its copy, paste and save-as buttons.
  virtual void RefreshCopyButtons() {}

  // ---- picking in the 3D view
  // The handler the view calls with a picked point or object; Installer
  // tells whose handler it is, so that only its owner removes it. An empty
  // handler clears it.
  virtual void SetOnSelectPoint(std::function<void(TObject* Picked)> /*Handler*/, const void* /*Installer*/) {}
  virtual const void* OnSelectPointInstaller() const { return nullptr; }
  // The handler the view calls with a point picked on a surface (the
  // handler owns the point); Installer as for SetOnSelectPoint.
  virtual void SetOnGetPoint(std::function<void(model::TVisualPoint* Point)> /*Handler*/,
                             const void* /*Installer*/) {}
  virtual const void* OnGetPointInstaller() const { return nullptr; }
  // The view draws the whole model (else the element shown), and the
  // command that switches between the two.
  virtual bool GetDrawFull() const { return true; }
  virtual void DoDrawFullClick() {}
  // The view's connection mode (points of connections are drawn and
  // picked), and the handler the view calls when it switches between the
  // whole model and the element shown (empty: none).
  virtual void SetConnectionMode(bool /*Value*/) {}
  virtual void SetOnDrawModeChanged(std::function<void()> /*Handler*/) {}
  // ---- frames, normals and points built in the 3D view by mouse clicks
  // A frame (origin and orientation) built in the view, or null pointers
  // when the building was cancelled.
  using TFrameAnswer = std::function<void(const numerics::TVector3* Origin, const numerics::TMatrix3* Orientation)>;
  // A normal (or direction) at a point, HasData false when cancelled.
  using TNormalAnswer =
      std::function<void(const numerics::TVector3& Normal, const numerics::TVector3& Point, bool HasData)>;
  // The view's mouse operation (the TMouseOperation numbers; 0 none).
  virtual int ViewMouseOperation() const { return 0; }
  // Whether the view builds frames and normals now (not while components
  // are dragged, nor without a view).
  virtual bool CanPickInView() const { return false; }
  // The view starts building by mouse operation Operation and answers once:
  // a frame through OnFrame, a normal or point through OnNormal (either may
  // be empty). ReverseNormal turns a picked normal round.
  virtual void StartViewPick(int /*Operation*/, bool /*ReverseNormal*/, TFrameAnswer /*OnFrame*/,
                             TNormalAnswer /*OnNormal*/) {}
  // Ends the view's mouse operation; an answer still awaited is told that
  // nothing comes.
  virtual void EndViewPick() {}
  // The parts the view draws as the part set (a model built from a CAD
  // assembly); an empty handler gives the view back its own drawing.
  // Installer as for SetOnSelectPoint.
  virtual void SetPartSet(std::function<std::vector<TObject*>()> /*Handler*/, const void* /*Installer*/) {}
  virtual bool HasPartSet() const { return false; }
  // What the view draws (the TInpAWindType numbers: 2 a body, 14 the part
  // set ...).
  virtual void SetDrawObjectType(int /*Type*/) {}
  // Rebuilds the element nodes of a tree group from its list.
  virtual void TreeRebuildGroup(int /*Group*/) {}
  // The identifier list of the edited model changed: the identifier window
  // shows it anew.
  virtual void RefreshIdentifierList() {}
  // The 3D view's update level: repaints wait until it is back at zero.
  virtual void BeginViewUpdate() {}
  virtual void EndViewUpdate() {}
  // The subsystem list changed: the editor reloads the sub-models'
  // identifiers.
  virtual void ChangeSubsList() {}
  // Opens a sub-model in an editor window of its own.
  virtual void ShowSubsystem(model::TZQMBSObject* /*SubModel*/) {}
};

}  // namespace zq::forms
