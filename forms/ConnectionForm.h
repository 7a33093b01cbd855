#pragma once
// The connection page of a model: the joints and forces of included
// sub-models that hang from the External body, each with the point of the
// including model it is connected to (a "conn" element of the model's
// ConnList). A point picked in the 3D view or chosen from the model's point
// tree is assigned to the selected element or to every unconnected one;
// clearing an entry's check box removes its connection (the removal is an
// undo step that keeps the connection).
//
// While the page is open the view is in connection mode exactly when it
// draws only the model, and picked points go to the selected entry.

#include <memory>
#include <string>
#include <vector>

#include "forms/DataForm.h"
#include "platform/ui/StdCtrls.h"

namespace zq::model {
class TBiLinkElement;
class TConnection;
class TZQ3DPoint;
}  // namespace zq::model

namespace zq::forms {

class TElemListFrm;

// Copies the identifiers that Point uses and Target lacks (by name) into
// Target, with their expression, value and comment; the point's own model
// keeps its identifiers. True when any was copied.
bool CopyPointIdentifiers(model::TZQ3DPoint* Point, model::TZQCustomObject* Target);

class TConnectionForm : public TDataForm {
  ZQ_CLASS(TConnectionForm, TDataForm)
 public:
  explicit TConnectionForm(ui::TComponent* Owner);
  ~TConnectionForm() override;

  // Binds the model object (the form's data) and lists its external
  // elements.
  void SetCurrentData(model::TBasicElement* Value) override;
  // Re-reads the checks and texts of all entries.
  void RefreshConnections();
  // The element was selected in the scene: its entry is selected.
  void SelectByMouse(model::TBasicElement* Element);
  // Assigns Point to Element (message 870 for coordinates that are not
  // constants of the point's own model; No changes nothing). True when it
  // was assigned.
  bool AssignPoint(model::TBiLinkElement* Element, model::TZQ3DPoint* Point, bool Repaint);
  // The point picked in the 3D view goes to the selected entry.
  void PointPicked(TObject* Picked);
  // "Назначить точку" (Sender other than miAssignToAll), "Назначить всем"
  // (miAssignToAll): the point choice drops down.
  void itAssignPointClick(TObject* Sender);
  // The point choice's selection.
  void PointChosen(TObject* Sender, bool& ShouldClose);
  void ExtElementListClickCheck(TObject* Sender);
  void ExtElementListClick(TObject* Sender);
  void ExtElementListKeyDown(TObject* Sender, uint16_t& Key, ui::TShiftState Shift);
  void ExtElementListMouseDown(TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void ExtElementListMouseMove(TObject* Sender, ui::TShiftState Shift, int X, int Y);
  void FormClose();

  // The connection of an element in the model's ConnList, or null.
  model::TConnection* ConnectionOf(model::TBiLinkElement* Element) const;
  model::TZQMBSObject* Model() const;

  ui::TCheckListBox* ExtElementList;
  ui::TPopupMenu* puConnection;
  ui::TMenuItem* itAssignPoint;
  ui::TMenuItem* miAssignToAll;
  std::vector<model::TBiLinkElement*> ExtList;
  int SelectedItem = -1;
  int OldItemIndex = -1;
  // The model's point tree (the list owns its nested lists).
  std::unique_ptr<TStringList> ConnectionPointList;
  TElemListFrm* ElemListForm = nullptr;
  bool PointChoiceMode = false;
  bool AssignToAllMode = false;
  // Shows the popup menu; the default pops it up at the cursor. The
  // program leaves it empty: a seam for tests, which take the menu instead
  // of a modal popup.
  std::function<void(ui::TPopupMenu* Menu)> OnPopupMenu;

 private:
  // The elements listed: the model's external elements that are not
  // connected through their own sub-model or have a connection here.
  std::vector<model::TBiLinkElement*> ListedElements() const;
  std::string EntryText(model::TBiLinkElement* Element, const std::string& Comment) const;
  void ShowEntry(int Index, const std::string& Comment);
  void ReleaseView();
  // The comment of the point last assigned to an entry.
  std::vector<std::string> fComments;
  bool fChecking = false;
};

}  // namespace zq::forms
