#pragma once
// "Редактор профиля оболочки вращения": the points of a shell-of-revolution
// profile, one row each (its X and Y and the wall's thickness, moduli,
// Poisson's ratio, shear moduli and density), edited on a private copy.
// "Применить" writes the copy into the caller's profile; "Отменить" leaves
// it as it was. The caller reads fProfileIsModified (the geometry changed:
// X, Y, thickness, points added, inserted or deleted, a file read or the
// thickness set for all) and fMaterialIsModified (a material value changed)
// to know what to rebuild.
//
// A typed cell must be a number ('.' as decimal separator): otherwise
// message 411 and the cell keeps its value. A value that equals the stored
// one within the relative tolerance 1e-12 changes nothing and sets no flag.
//
// The lamina button opens the lamina calculator on a stack of its own; it
// changes nothing here.
//
// "Показать профиль" draws the wall outline (ComputeProfileOutline) and the
// centre line in a graph window with square scaling, shown modally; with
// fewer than two points or a segment of no length there is no outline and
// a message says so instead.

#include <memory>
#include <string>

#include "platform/ui/DataTable.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Menus.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/ToolBars.h"

namespace zq::graphs {
class TZQVarGraphs;
}

namespace zq::modules::ancf {

class TLaminaEditorForm;
class TShellProfile;
class TShellPoint;

class TShellPrfEditorForm : public ui::TForm {
  ZQ_CLASS(TShellPrfEditorForm, ui::TForm)
 public:
  explicit TShellPrfEditorForm(ui::TComponent* Owner);
  ~TShellPrfEditorForm() override;

  ui::TToolBar* ToolBar;
  ui::TSpeedButton *tbOpen, *tbSave, *tbAddPoint, *tbInsertPoint, *tbDeletePoint, *tbShowProfile, *btnLaminaEditor;
  ui::TDataTable* vsTree;
  ui::TPanel* PanelButton;
  ui::TButton* btnCancel;
  ui::TButton* btnAccept;
  ui::TPopupMenu* PopupMenu;
  ui::TMenuItem* miAssignToAll;

  bool fProfileIsModified = false;
  bool fMaterialIsModified = false;

  // The profile to edit (not owned): the editor takes a copy of it.
  void SetProfile(TShellProfile* Value);
  TShellProfile& WorkingProfile() { return *lShellProfile; }
  // One row per point, in order.
  void RefreshTree();

  // The text of a cell (empty outside the points).
  std::string CellText(int Col, int Row) const;
  // A text typed into a cell; false (after message 411) when it is no
  // number.
  bool NewText(int Col, int Row, const std::string& Text);

  void tbAddPointClick();
  void tbInsertPointClick();
  void tbDeletePointClick();
  void tbOpenClick();
  void tbSaveClick();
  void tbShowProfileClick();
  void miAssignToAllClick();
  void btnAcceptClick();
  // The lamina calculator (an empty stack), shown modally.
  void btnLaminaEditorClick();
  // The calculator, not yet shown (owned by this form).
  TLaminaEditorForm* MakeLaminaEditor();
  // The outline window, not yet shown (owned by this form); null with the
  // message when the profile has no outline.
  graphs::TZQVarGraphs* MakeProfileWindow();

  // The folder the file dialogs start in: the model's own folder.
  static std::string StartFolder();

 private:
  TShellPoint* PointOfRow(int Row) const;
  std::unique_ptr<TShellProfile> lShellProfile;
  TShellProfile* oShellProfile = nullptr;
};

}  // namespace zq::modules::ancf
