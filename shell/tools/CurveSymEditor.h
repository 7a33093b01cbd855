#pragma once
// TCurveSymEditorFrm: the curve editor of the element forms whose plane
// curves may give node coordinates as expressions of the model's
// identifiers. Beside the base editor it knows the model object
// (DataOwner), checks typed coordinates as identifier expressions,
// recomputes the expression nodes and opens the model's identifier window
// ("Окно параметров"), whose renames and deletions rewrite the node
// expressions.
//
// The callers' sequence is the base editor's: create, set the graph
// window's options, DataOwner, RefreshSymbolic, EditContinuum or
// EditContinuumList, ShowModal, copy back on OK.

#include <string>

#include "graphs/curveeditor/CurveEditorFrm.h"

namespace zq::model {
class TZQCustomObject;
class TIdentifierForm;
class TIdentifierList;
}  // namespace zq::model

namespace zq::shell {

class TCurveSymEditorFrm : public graphs::TCurveEditorFrm {
  ZQ_CLASS(TCurveSymEditorFrm, graphs::TCurveEditorFrm)
 public:
  explicit TCurveSymEditorFrm(ui::TComponent* Owner);
  ~TCurveSymEditorFrm() override;

  // The model object whose identifiers the expressions use.
  model::TZQCustomObject* DataOwner = nullptr;
  // The open identifier window, or null.
  model::TIdentifierForm* IdentifierForm = nullptr;
  // The identifier list's owner form before the window was opened.
  TObject* OldOwnerForm = nullptr;

  ui::TMenuItem* N3;
  ui::TMenuItem* miParameterWindow;

  // Recomputes every expression coordinate of every curve with DataOwner's
  // identifiers when some curve holds expressions (no repaint).
  void RefreshSymbolic();
  void RefreshTree() override;
  // The inherited operation, the expressions computed, the view fitted
  // with the graph window's modified flag kept as it was.
  void EditContinuum(const curves::TCustomContinuum& aContinuum) override;
  void EditContinuumList(const curves::TContinuumList& aContinuumList) override;

  // An edited tree cell: X and Y as identifier expressions, the kind by its
  // name, the smoothness by its word; another text changes nothing.
  void vsTreeNewText(ui::TTreeGridNode* Node, int Column, const std::string& NewText);

  // The identifier window: opened, or freed when it is open.
  void tbIdentFormClick(TObject* Sender);
  // A change in the identifier window: the expressions computed again.
  void IdentifiersChanged(TObject* Sender);
  // The identifier window is going: the list's events are given back.
  void DestroyIdentifierWindow(TObject* Sender);
  // Renames an identifier in the expressions of every curve.
  void ChangeIdentName(const std::string& OldName, const std::string& NewName);

 private:
  model::TIdentifierList* Identifiers() const;
  // The list whose events point to this editor while the window is open.
  model::TIdentifierList* fHookedList = nullptr;
  // Keeps the graph window's flag across the fitting of the view.
  void FitKeepingModified();
};

}  // namespace zq::shell
