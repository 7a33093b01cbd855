/*
 * Shows a shell profile as a table whose cells read from and write to a private working copy.
 * SetProfile fills that copy and clears the two change flags, so it comes before the editing.
 * Typed cells, the toolbar and the assign-to-all dialog then change the copy only, and record in
 * the flags whether geometry or material changed. Applying assigns the copy back to the caller's
 * profile.
 */
#include "modules/ancf/ui/ShellPrfEditorForm.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/FileDialogs.h"
#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "graphs/variables/GraphVar.h"
#include "graphs/variables/VarGraphs.h"
#include "model/object/ZQMBSObject.h"
#include "modules/ancf/params/ShellProfile.h"
#include "modules/ancf/params/ShellProfileOutline.h"
#include "modules/ancf/ui/LaminaEditorForm.h"
#include "modules/ancf/ui/OrthoPlateParamForm.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Numbers.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"
#include "platform/ui/NewControl.h"
#include "sim/core/MainObject.h"
#include "sim/integration/driver/IntegrationDriver.h"

namespace zq::modules::ancf {

namespace {

// The order carries meaning: it matches the headings given to SetColumns, NewText takes everything
// up to colH as geometry, and it finds a material field by its distance from colE1. A new column
// has to be added in all these places.
enum : int { colNo, colX, colY, colH, colE1, colE2, colMu1, colG12, colG1z, colDensity, ColumnCount };

// The same value within the relative tolerance 1e-12 (at least 1e-12).
bool SameValue(double a, double b) { return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

// Used for the moduli, whose size (2.1e11 for steel) would make plain digits hard to read in a
// narrow column.
std::string ExpText(double v) { return FloatToStrF(v, ffExponent, 4, 2); }

}  // namespace

// The working profile is created before the body runs, because the table's callbacks reach it
// without a null check. It stays empty until SetProfile.
TShellPrfEditorForm::TShellPrfEditorForm(ui::TComponent* Owner)
    : ui::TForm(Owner), lShellProfile(std::make_unique<TShellProfile>(nullptr, "shell_point")) {
  SetName("ShellPrfEditorForm");
  SetCaption("Редактор профиля оболочки вращения");
  Position = ui::poScreenCenter;
  SetClientSize(820, 360);

  ToolBar = ui::NewControl<ui::TToolBar>(this, this, "ToolBar");
  ToolBar->SetAlign(ui::alTop);
  ToolBar->ShowHint = true;
  // Pictures as in the point lists of the curve editor: insert is above
  // the focused row.
  auto button = [this](const char* Name, const char* Hint, const char* Icon) {
    ui::TToolButton* b = ToolBar->AddToolButton(Name, Hint);
    b->SetIconName(Icon);
    return b;
  };
  tbOpen = button("tbOpen", "Прочитать из файла", "document-open");
  tbSave = button("tbSave", "Записать в файл", "document-save");
  ToolBar->AddToolButton("ToolSeparator1", "", ui::tbsSeparator);
  tbAddPoint = button("tbAddPoint", "Добавить новую точку", "list-add");
  tbInsertPoint = button("tbInsertPoint", "Вставить новую точку", "arrow-up");
  tbDeletePoint = button("tbDeletePoint", "Удалить выделенную точку", "edit-delete");
  ToolBar->AddToolButton("ToolSeparator2", "", ui::tbsSeparator);
  tbShowProfile = button("tbShowProfile", "Показать профиль", "kinemorph/graph");
  btnLaminaEditor = button("btnLaminaEditor", "Калькулятор свойств слоистого материала", "kinemorph/shape-plate");
  btnLaminaEditor->OnClick = [this](TObject*) { btnLaminaEditorClick(); };
  tbOpen->OnClick = [this](TObject*) { tbOpenClick(); };
  tbSave->OnClick = [this](TObject*) { tbSaveClick(); };
  tbAddPoint->OnClick = [this](TObject*) { tbAddPointClick(); };
  tbInsertPoint->OnClick = [this](TObject*) { tbInsertPointClick(); };
  tbDeletePoint->OnClick = [this](TObject*) { tbDeletePointClick(); };
  tbShowProfile->OnClick = [this](TObject*) { tbShowProfileClick(); };

  PanelButton = ui::NewControl<ui::TPanel>(this, this, "PanelButton");
  PanelButton->SetAlign(ui::alBottom);
  PanelButton->SetHeight(41);
  btnCancel = ui::NewControl<ui::TButton>(this, PanelButton, "btnCancel");
  btnCancel->SetCaption("Отменить");
  btnCancel->SetBounds(8, 8, 116, 25);
  btnCancel->ModalResult = ui::mrCancel;
  btnCancel->Cancel = true;
  btnAccept = ui::NewControl<ui::TButton>(this, PanelButton, "btnAccept");
  btnAccept->SetCaption("Применить");
  btnAccept->SetBounds(132, 8, 116, 25);
  // The copy is written back before the modal result is set, so the caller finds its profile up to
  // date when ShowModal returns OK. Cancel needs no handler: its ModalResult closes the form and
  // the caller's profile is never touched.
  btnAccept->OnClick = [this](TObject*) {
    btnAcceptClick();
    SetModalResult(ui::mrOk);
  };

  PopupMenu = new ui::TPopupMenu(this);
  PopupMenu->SetName("PopupMenu");
  miAssignToAll = new ui::TMenuItem(this);
  miAssignToAll->SetName("miAssignToAll");
  miAssignToAll->SetCaption("Назначить всем");
  miAssignToAll->OnClick = [this](TObject*) { miAssignToAllClick(); };
  PopupMenu->Items()->Add(miAssignToAll);

  vsTree = ui::NewControl<ui::TDataTable>(this, this, "vsTree");
  vsTree->SetAlign(ui::alClient);
  vsTree->SetColumns({"№", "X", "Y", "Толщина", "E1", "E2", "mu1", "G12", "G1z=G2z", "Плотность"});
  vsTree->SetShowHeader(true);
  vsTree->SetGridLines(true);
  vsTree->SetMultiSelect(true);
  vsTree->SetPopupMenu(PopupMenu);
  vsTree->SetColWidths(0, 40);
  for (int c = 1; c < ColumnCount - 1; ++c) vsTree->SetColWidths(c, 82);
  // The table is given no texts of its own: it asks for them here, so after a change in the
  // working copy a refresh is enough to show it.
  vsTree->CellText = [this](int Col, int Row) { return CellText(Col, Row); };
  vsTree->CellEditable = [](int Col) { return Col != colNo; };
  vsTree->OnNewText = [this](int Col, int Row, const std::string& Text) { NewText(Col, Row, Text); };
  // Key is set to zero once handled, so that the same key press is not processed a second time.
  vsTree->OnKeyDown = [this](TObject*, uint16_t& Key, ui::TShiftState) {
    if (Key == ui::VK_RETURN && vsTree->Row() >= 0 && vsTree->Col() > colNo) {
      vsTree->EditCell(vsTree->Col(), vsTree->Row());
      Key = 0;
    } else if (Key == ui::VK_DELETE) {
      tbDeletePointClick();
      Key = 0;
    }
  };
  SetActiveControl(vsTree);
}

TShellPrfEditorForm::~TShellPrfEditorForm() = default;

// Value is kept as a plain pointer for btnAcceptClick, so it must outlive the editing. Null gives
// an empty table, and applying then writes nothing.
void TShellPrfEditorForm::SetProfile(TShellProfile* Value) {
  lShellProfile->Clear();
  oShellProfile = Value;
  if (Value) lShellProfile->Assign(*Value);
  fProfileIsModified = false;
  fMaterialIsModified = false;
  RefreshTree();
}

// To be called whenever points are added or removed: the row count must follow the profile before
// the cells are drawn again.
void TShellPrfEditorForm::RefreshTree() {
  vsTree->SetRowCount(lShellProfile->Count());
  vsTree->Refresh();
}

TShellPoint* TShellPrfEditorForm::PointOfRow(int Row) const { return lShellProfile->Items(Row); }

std::string TShellPrfEditorForm::CellText(int Col, int Row) const {
  const TShellPoint* p = PointOfRow(Row);
  if (!p) return {};
  switch (Col) {
    case colNo: return std::to_string(Row + 1);
    case colX: return FloatToStr(p->X());
    case colY: return FloatToStr(p->Y());
    case colH: return FloatToStr(p->h);
    case colE1: return ExpText(p->E1);
    case colE2: return ExpText(p->E2);
    case colMu1: return FloatToStr(p->mu1);
    case colG12: return ExpText(p->G12);
    case colG1z: return ExpText(p->G1z);
    case colDensity: return FloatToStr(p->Density);
    default: return {};
  }
}

bool TShellPrfEditorForm::NewText(int Col, int Row, const std::string& Text) {
  TShellPoint* p = PointOfRow(Row);
  // A row without a point or a column outside X to density is refused silently; only text that is
  // not a number brings the message. Nothing has been written by then.
  if (!p || Col <= colNo || Col >= ColumnCount) return false;
  double v = 0;
  if (!TryTextToFloat(Trim(Text), v)) {
    base::ShowProgramMessage(base::LocalisedStrings(411), base::mtError, {base::mbOK}, 0, false);
    return false;
  }
  if (Col <= colH) {
    const double old = Col == colX ? p->X() : Col == colY ? p->Y() : p->h;
    // The tolerance never falls below 1e-12, which is what small values such as a thickness of
    // 0.003 get. Retyping the same number therefore raises no flag and spares the caller a
    // rebuild.
    if (SameValue(old, v)) return true;
    if (Col == colX)
      p->SetX(v);
    else if (Col == colY)
      p->SetY(v);
    else
      p->h = v;
    fProfileIsModified = true;
  } else {
    double* fields[] = {&p->E1, &p->E2, &p->mu1, &p->G12, &p->G1z, &p->Density};
    // The array follows the column order from colE1 on: colG12 is 7 and colE1 is 4, so index 3
    // picks G12. The bounds check at the top keeps the index within 0 to 5.
    double& f = *fields[Col - colE1];
    // Here the tolerance grows with the value: for a modulus of 2.1e11 it is 0.21, so a difference
    // of 0.1 counts as no change.
    if (SameValue(f, v)) return true;
    f = v;
    fMaterialIsModified = true;
  }
  vsTree->Refresh();
  return true;
}

void TShellPrfEditorForm::tbAddPointClick() {
  lShellProfile->AddNewPoint();
  fProfileIsModified = true;
  RefreshTree();
  const int last = lShellProfile->Count() - 1;
  // Works only after RefreshTree, since the new last row does not exist in the table before that.
  vsTree->SetCurrent(colX, last);
  // The cell editor is opened for typing X at once, but only when the form is on screen; a hidden
  // form just gets the point and the focus.
  if (Visible()) vsTree->EditCell(colX, last);
}

void TShellPrfEditorForm::tbInsertPointClick() {
  const int row = vsTree->Row();
  if (row < 0 || row >= lShellProfile->Count()) return;
  // Before the first point the new point copies it (there is no point to
  // take the mean with).
  if (!lShellProfile->InsertPoint(row)) return;
  fProfileIsModified = true;
  RefreshTree();
  // The new point takes the index of the focused row and pushes the old one down, so the same row
  // number now means the new point. A column of -1, when none is current, becomes 0.
  vsTree->SetCurrent(std::max(vsTree->Col(), 0), row);
}

void TShellPrfEditorForm::tbDeletePointClick() {
  // The selection wins; the focused row is used only when nothing is selected.
  std::vector<int> rows = vsTree->SelectedRows();
  if (rows.empty() && vsTree->Row() >= 0) rows.push_back(vsTree->Row());
  // From the last: the indices of the rows before stay valid.
  std::sort(rows.rbegin(), rows.rend());
  bool any = false;
  for (int r : rows)
    if (r >= 0 && r < lShellProfile->Count()) {
      // With rows 1 and 3 selected, 3 goes first; deleting 1 first would move the other point to
      // index 2 and the wrong one would go.
      lShellProfile->DeletePoint(r);
      any = true;
    }
  if (any) fProfileIsModified = true;
  RefreshTree();
}

// The run's model folder comes first, without its trailing delimiter; failing that, the path and
// name of the loaded model object. With neither the result is empty.
std::string TShellPrfEditorForm::StartFolder() {
  if (!sim::ModelFolder.empty()) return ExcludeTrailingPathDelimiter(sim::ModelFolder);
  auto* m = dynamic_cast<model::TZQCustomObject*>(sim::SimulationModelObject);
  return m ? (std::filesystem::path(m->Path()) / m->Name()).string() : std::string();
}

void TShellPrfEditorForm::tbOpenClick() {
  std::string dir = StartFolder(), name;
  if (!base::SelectFileToOpen(dir, name, "*.srp", std::string(), true, 0)) return;
  // The reader keeps the profile as it was when the file does not read
  // (and reports why).
  if (!lShellProfile->ReadFromFile((std::filesystem::path(dir) / name).string())) return;
  // A file replaces whole points, wall properties included, so both flags are raised without
  // comparing old and new values.
  fProfileIsModified = true;
  fMaterialIsModified = true;
  RefreshTree();
}

void TShellPrfEditorForm::tbSaveClick() {
  std::string dir = StartFolder(), name;
  if (!base::SelectFileToSave(dir, name, "*.srp", 0)) return;
  // Writes the working copy, with edits that have not been applied yet. Saving neither clears the
  // flags nor changes the caller's profile.
  lShellProfile->SaveToFile((std::filesystem::path(dir) / name).string());
}

graphs::TZQVarGraphs* TShellPrfEditorForm::MakeProfileWindow() {
  TProfileOutline outline;
  // The outline is computed before the window is created, so the failing path has nothing to free.
  if (!ComputeProfileOutline(*lShellProfile, outline)) {
    base::ShowProgramMessage(base::LocalisedStrings(92470), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  auto* w = new graphs::TZQVarGraphs(this);
  w->SetCaption(tbShowProfile->Hint());
  w->SetDrawListVars(false);
  // Automatic scaling is off on both axes and the square mode is on, so that the wall is drawn in
  // its true proportions.
  w->AutoScaleX = false;
  w->AutoScaleY = false;
  w->ManualScaleX = 0;
  w->ManualScaleY = 0;
  w->SetDimMarkAbscissa(base::LocalisedStrings(10145));
  w->SetDimMarkOrdinate(base::LocalisedStrings(10145));
  w->Static = true;
  w->SetSquare(true);
  w->SetOfsLeft(20);
  w->SetOfsRight(20);
  w->SetOfsTop(20);
  w->SetOfsBottom(20);
  w->BeginUpdate();
  auto add = [w](const char* Name, const std::vector<float>& X, const std::vector<float>& Y) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetStatic(true);
    v->SetName(Name);
    v->SetCaption(Name);
    v->AddValuesFromArray(X, Y);
    w->AddGraphVar(v, true);
  };
  add("Centre", outline.CentreX, outline.CentreY);
  add("Outline", outline.X, outline.Y);
  w->Refresh();
  w->SetFullView(false);
  w->EndUpDate();
  return w;
}

void TShellPrfEditorForm::tbShowProfileClick() {
  graphs::TZQVarGraphs* w = MakeProfileWindow();
  if (!w) return;
  w->ShowModal();
  // The form owns the window and would free it in the end; deleting it now keeps windows from
  // piling up with each click.
  delete w;
}

void TShellPrfEditorForm::miAssignToAllClick() {
  TOrthoPlateParamForm dialog(this);
  if (dialog.ShowModal() != ui::mrOk) return;
  bool geometry = false, material = false;
  for (int k = 0; k < lShellProfile->Count(); ++k) {
    TShellPoint* p = lShellProfile->Items(k);
    // The order must match the dialog's rows, as index i serves the box, the number and the field
    // alike. Row 0 is the thickness, the only one that counts as geometry.
    double* fields[TOrthoPlateParamForm::RowCount] = {&p->h, &p->E1, &p->E2, &p->mu1, &p->G12, &p->G1z, &p->Density};
    // Ticked values are written without comparison, so the flag rises even if every point already
    // had that number. An empty profile raises none.
    for (int i = 0; i < TOrthoPlateParamForm::RowCount; ++i) {
      if (!dialog.Check(i)->Checked()) continue;
      *fields[i] = dialog.Field(i);
      (i == 0 ? geometry : material) = true;
    }
  }
  // The thickness shapes the body's geometry, the other rows its material:
  // the caller rebuilds what changed.
  if (geometry) fProfileIsModified = true;
  if (material) fMaterialIsModified = true;
  RefreshTree();
}

TLaminaEditorForm* TShellPrfEditorForm::MakeLaminaEditor() {
  auto* editor = new TLaminaEditorForm(this);
  editor->SetData(nullptr);
  return editor;
}

void TShellPrfEditorForm::btnLaminaEditorClick() {
  // The calculator works on a stack of its own and hands nothing back: the
  // person carries its results into the table.
  std::unique_ptr<TLaminaEditorForm> editor(MakeLaminaEditor());
  editor->ShowModal();
}

// The flags are left as they are for the caller to read. Cancelling does not clear them either, so
// they count only together with an OK result.
void TShellPrfEditorForm::btnAcceptClick() {
  if (oShellProfile) oShellProfile->Assign(*lShellProfile);
}

}  // namespace zq::modules::ancf
