// The page "Пневморессоры" of the pneumatics editor: the model's air-spring
// table files, which file each spring uses and the start values of its
// table, and the smoothing and accept-state options of the manager.

#include <cmath>
#include <filesystem>

#include "base/LocalisedStrings.h"
#include "base/Messages.h"
#include "base/Startup.h"
#include "base/ui/ZQComps.h"
#include "modules/pneumatics/airspring/AirSpringTable.h"
#include "modules/pneumatics/airspring/SimAirSpring.h"
#include "modules/pneumatics/forms/PSDataForm.h"
#include "modules/pneumatics/network/PSAirSprings.h"
#include "modules/pneumatics/network/PSManager.h"
#include "modules/pneumatics/ui/AirSpringTableForm.h"
#include "platform/Dialogs.h"
#include "platform/FileDialogs.h"
#include "platform/rtl/FloatFormat.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Format.h"
#include "graphs/filter/FilterGraphs.h"
#include "graphs/variables/GraphVar.h"
#include "simshell/ui/SimulationForm.h"

namespace zq::modules::pneumatics {

namespace {

std::string Str(int N) { return base::LocalisedStrings(N); }

// Index counts springs from 0, so callers holding a grid row pass row - 1. Null comes back for an
// index outside the list, for an entry that is no TSimAirSpring and for a spring without a table;
// each caller has to test for it.
TAirSpringSimTable* TableOf(int Index) {
  if (Index < 0 || Index >= int(ASTList().size())) return nullptr;
  auto* s = dynamic_cast<TSimAirSpring*>(ASTList()[size_t(Index)]);
  return s ? s->Table() : nullptr;
}

// Drops the folder, so files of the same name from different folders look alike in the grid and
// the menus; the list box shows the full path.
std::string FileNameOnly(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }

}  // namespace

// Creates the controls and ties them to the handlers below, then lets RefreshAirSprings fill them.
// The list box and the grid must exist before that last call, which writes into both.
void TPSDataForm::BuildAirSpringPage() {
  // Start folder of the open dialog; AddTableFiles replaces it with the folder of the files last
  // picked.
  ASTPath = IncludeTrailingPathDelimiter(base::DataDirectory) + "AirSpring";
  gbASTFiles = new ui::TGroupBox(this);
  gbASTFiles->SetParent(tsAirSprings);
  gbASTFiles->SetName("gbASTFiles");
  gbASTFiles->SetCaption("Множество моделей");
  gbASTFiles->SetAlign(ui::alTop);
  gbASTFiles->SetHeight(130);
  tbASTFiles = new ui::TToolBar(this);
  tbASTFiles->SetParent(gbASTFiles);
  tbASTFiles->SetName("tbASTFiles");
  tbASTFiles->SetAlign(ui::alTop);
  tbAddAST = tbASTFiles->AddToolButton("tbAddAST", "Добавить модель к списку");
  tbAddAST->SetCaption("+");
  tbAddAST->OnClick = [this](TObject*) { AddTableFiles(); };
  tbDeleteAST = tbASTFiles->AddToolButton("tbDeleteAST", "Удалить выделенные модели из списка");
  tbDeleteAST->SetCaption("−");
  tbDeleteAST->OnClick = [this](TObject*) { DeleteTableFiles(); };
  lbASTFiles = new ui::TListBox(this);
  lbASTFiles->SetParent(gbASTFiles);
  lbASTFiles->SetName("lbASTFiles");
  lbASTFiles->SetAlign(ui::alClient);
  // Deleting works on the whole selection, while a double click opens the one item at ItemIndex.
  lbASTFiles->SetMultiSelect(true);
  lbASTFiles->OnDblClick = [this](TObject*) { OpenTableFile(lbASTFiles->ItemIndex()); };

  chkAcceptASState = new ui::TCheckBox(this);
  chkAcceptASState->SetParent(tsAirSprings);
  chkAcceptASState->SetName("chkAcceptASState");
  chkAcceptASState->SetCaption("Режим расчета начальных координат и давления в рессорах");
  chkAcceptASState->SetAlign(ui::alBottom);
  chkAcceptASState->OnClick = [this](TObject*) { Manager().AcceptASState = chkAcceptASState->Checked(); };
  chkSmoothAST = new ui::TCheckBox(this);
  chkSmoothAST->SetParent(tsAirSprings);
  chkSmoothAST->SetName("chkSmoothAST");
  chkSmoothAST->SetCaption("Сглаживать табличные данные");
  chkSmoothAST->SetAlign(ui::alBottom);
  // Set before OnClick is attached, so showing the manager's value cannot run the handler that
  // writes it back.
  chkSmoothAST->SetChecked(Manager().SmoothASTableData);
  chkSmoothAST->OnClick = [this](TObject*) { Manager().SmoothASTableData = chkSmoothAST->Checked(); };

  sgAST = new base::TZQStringGrid(this);
  sgAST->SetParent(tsAirSprings);
  sgAST->SetName("sgAST");
  sgAST->SetAlign(ui::alClient);
  sgAST->SetColCount(7);
  // One row per spring under the header, and at least two rows in total: 3 springs give 4 rows,
  // none gives 2, the second one blank.
  sgAST->SetRowCount(int(ASTList().size()) + 1 < 2 ? 2 : int(ASTList().size()) + 1);
  sgAST->SetFixedRows(1);
  // Name, file and p0 are fixed because they are derived; columns 3 to 6 take numbers, the same
  // range ASTNumber accepts.
  sgAST->SetFixedCols(3);
  sgAST->SetNumericCols("3,4,5,6");
  sgAST->SetCells(0, 0, Str(261));
  sgAST->SetCells(1, 0, Str(2321));
  sgAST->SetCells(2, 0, "p0, " + Str(2342));
  sgAST->SetCells(3, 0, "F0, " + Str(983));
  sgAST->SetCells(4, 0, "h0, " + Str(10145));
  sgAST->SetCells(5, 0, "hmin, " + Str(10145));
  sgAST->SetCells(6, 0, "Kbump, " + Str(183119));
  sgAST->OnSetNumericData = [this](int Row, int Col, double Value) { ASTNumber(Row, Col, Value); };
  // A double click on a spring's row plots its tables.
  sgAST->OnMouseDown = [this](TObject*, ui::TMouseButton, ui::TShiftState, int X, int Y) {
    // The double-click handler gets no position, so the row under the mouse is kept here for it.
    int col = -1, row = -1;
    sgAST->MouseToCell(X, Y, col, row);
    fASTClickRow = row;
  };
  sgAST->OnDblClick = [this](TObject*) {
    // Row 0 is the header and -1 means no cell; neither has a spring to plot.
    if (fASTClickRow >= 1) PlotAirSpringTable(fASTClickRow);
  };
  pmAST = new ui::TPopupMenu(this);
  // This item stays for the life of the menu. ASTPopup refills its submenu and rebuilds whatever
  // follows it each time the menu opens, since the file list and the current row may have changed.
  miAssignAll = pmAST->Items()->AddItem("Назначить всем");
  pmAST->OnPopup = [this](TObject*) { ASTPopup(); };
  sgAST->SetPopupMenu(pmAST);

  tsAirSprings->SetTabVisible(!ASTList().empty());
  RefreshAirSprings();
}

// Rebuilds the list box and the grid from the global lists, so it has to run after a spring is
// given another table. List item i stands for ASTFileList()[i], and grid row r for ASTList()[r -
// 1]; opening, deleting and assigning rely on this.
void TPSDataForm::RefreshAirSprings() {
  lbASTFiles->Items().Clear();
  for (const std::string& f : ASTFileList())
    lbASTFiles->Items().Add(std::to_string(lbASTFiles->Items().Count() + 1) + ". " + f);
  const int n = int(ASTList().size());
  sgAST->SetRowCount(n + 1 < 2 ? 2 : n + 1);
  for (int i = 0; i < n; ++i) {
    const int r = i + 1;
    TPSSimAirSpring& s = *ASTList()[size_t(i)];
    sgAST->SetCells(0, r, s.FullName());
    sgAST->SetCells(1, r, FileNameOnly(s.TableFileName()));
    TAirSpringSimTable* t = TableOf(i);
    // Cleared first, so a spring without a table or data shows no old pressure. A blank p0 also
    // tells ASTNumber that it still has to be computed.
    sgAST->SetCells(2, r, "");
    if (!t) continue;
    // SetStartData has to run before P0 is read, and its failure leaves the cell blank. A P0 of
    // 400000 Pa shows as 0.4000.
    if (t->DataPresented()) sgAST->SetCells(2, r, t->SetStartData() ? FloatToStrF(t->P0 / 1e6, ffFixed, 15, 4) : "");
    sgAST->SetCells(3, r, FloatToStrF(t->Force0, ffFixed, 15, 3));
    sgAST->SetCells(4, r, FloatToStrF(t->Height0, ffFixed, 15, 3));
    sgAST->SetCells(5, r, FloatToStrF(t->HBumpStop, ffFixed, 15, 3));
    sgAST->SetCells(6, r, FloatToStrF(t->KBumpStop, ffGeneral, 5, 0));
  }
  for (int c = 0; c < sgAST->ColCount(); ++c) sgAST->SetWidth(c);
}

// Takes an edited number into the table of the spring on that row and renews p0 in the same row
// only; the rest of the grid is left alone.
void TPSDataForm::ASTNumber(int Row, int Col, double Value) {
  TAirSpringSimTable* t = TableOf(Row - 1);
  if (!t || Col < 3 || Col > 6) return;
  double* field = Col == 3 ? &t->Force0 : Col == 4 ? &t->Height0 : Col == 5 ? &t->HBumpStop : &t->KBumpStop;
  // Differences within the tolerance count as no edit: with F0 at 20, an entry of 20.000004 leaves
  // the field as it is. Kbump is of the order of 1e7, hence its wider margin of 1.
  const double tolerance = Col == 6 ? 1 : 1e-5;
  const bool changed = std::fabs(*field - Value) > tolerance;
  if (changed) *field = Value;
  // The new value is kept even without table data; there is just no pressure to derive from it
  // yet.
  if (!t->DataPresented()) return;
  // An unchanged value needs no new p0 unless the cell is blank, in which case the computation is
  // tried again.
  if (!changed && !sgAST->Cells(2, Row).empty()) return;
  sgAST->SetCells(2, Row, t->SetStartData() ? FloatToStrF(t->P0 / 1e6, ffFixed, 5, 4) : "");
}

// Adds the picked files that pass the check to the list of tables. A refused file is reported and
// the remaining ones are still tried; no spring changes its table here.
void TPSDataForm::AddTableFiles() {
  platform::TFileDialogRequest request;
  request.Mode = platform::TFileDialogMode::Open;
  request.InitialDir = ASTPath;
  request.Filter = "Модель пневморессоры (*.ast)|*.ast";
  request.FileMustExist = true;
  request.PathMustExist = true;
  request.AllowMultiSelect = true;
  platform::TFileDialogAnswer answer = platform::ShowFileDialogRequest(request);
  if (!answer.Accepted) return;
  std::vector<std::string> files = answer.Files;
  // An answer may carry its single file in FileName alone, with Files empty.
  if (files.empty() && !answer.FileName.empty()) files.push_back(answer.FileName);
  if (files.empty()) return;
  ASTPath = std::filesystem::path(files.front()).parent_path().string();
  // One table serves to check the files in turn, which keeps the springs' own tables out of it.
  TAirSpringSimTable scratch;
  for (const std::string& file : files) {
    // Each file's check reports its own messages only.
    std::vector<std::string> messages;
    scratch.SetTableFileName(file);
    // VerifyTable runs only when the file gave data, so a file without data is reported by the
    // heading line alone.
    if (scratch.DataPresented() && scratch.VerifyTable(&messages)) {
      // The list and the list box grow together, which keeps their indices equal.
      ASTFileList().push_back(file);
      lbASTFiles->Items().Add(std::to_string(lbASTFiles->Items().Count() + 1) + ". " + file);
      continue;
    }
    std::string text = Format(Str(2299), {FileNameOnly(file)}) + "\n";
    for (size_t i = 0; i < messages.size(); ++i) text += (i ? "\n" : "") + messages[i];
    base::ProgramMessageDlg(text, base::mtError, {base::mbOK}, 0);
  }
}

TAirSpringTableForm* TPSDataForm::OpenTableFile(int Index) {
  if (Index < 0 || Index >= int(ASTFileList().size())) return nullptr;
  return ShowAirSpringTable(ASTFileList()[size_t(Index)]);
}

// Takes the selected files off the list after a confirmation. Springs are not touched: one that
// uses a removed file keeps its table.
void TPSDataForm::DeleteTableFiles() {
  const int index = lbASTFiles->ItemIndex();
  if (lbASTFiles->Items().Count() == 0 || index < 0) return;
  const std::string text = Format(Str(651), {lbASTFiles->Items()[index]});
  if (base::ShowProgramMessage(text, base::mtConfirmation, {base::mbYes, base::mbNo}, 0, false) != ui::mrYes) return;
  // Runs from the end because each removal shifts the later items: with 1 and 3 selected, 3 goes
  // first and 1 is still in its place.
  for (int i = lbASTFiles->Items().Count() - 1; i >= 0; --i) {
    if (!lbASTFiles->Selected(i)) continue;
    if (i < int(ASTFileList().size())) ASTFileList().erase(ASTFileList().begin() + i);
    lbASTFiles->Items().Delete(i);
  }
}

void TPSDataForm::ASTPopup() {
  // Removes the items of the previous opening from the end, down to the fixed first one. Each is
  // detached before it is deleted, so the menu does not keep a pointer to a freed item.
  while (pmAST->Items()->Count() > 1) {
    ui::TMenuItem* m = pmAST->Items()->Items(pmAST->Items()->Count() - 1);
    pmAST->Items()->Remove(m);
    delete m;
  }
  miAssignAll->Clear();
  miAssignAll->SetEnabled(!ASTFileList().empty());
  for (int k = 0; k < int(ASTFileList().size()); ++k) {
    // k is captured by value as an index into the file list; the assigning methods check its range
    // again.
    ui::TMenuItem* m = miAssignAll->AddItem(FileNameOnly(ASTFileList()[size_t(k)]),
                                            [this, k](TObject*) { AssignTableToAllSprings(k); });
    m->Tag = k;
  }
  // Without springs the grid still has a blank row 1, and the comparison with the list size keeps
  // it from getting items.
  const int row = sgAST->Row();
  if (row >= 1 && row <= int(ASTList().size()))
    for (int k = 0; k < int(ASTFileList().size()); ++k) {
      ui::TMenuItem* m =
          pmAST->Items()->AddItem(FileNameOnly(ASTFileList()[size_t(k)]) + " (" + sgAST->Cells(0, row) + ")",
                                  [this, k](TObject*) { AssignTableToSelectedSpring(k); });
      m->Tag = k;
    }
}

void TPSDataForm::AssignTableToAllSprings(int File) {
  if (File < 0 || File >= int(ASTFileList().size())) return;
  for (TPSSimAirSpring* s : ASTList()) s->SetTableFileName(ASTFileList()[size_t(File)]);
  RefreshAirSprings();
}

void TPSDataForm::AssignTableToSelectedSpring(int File) {
  // The row is read when the item is clicked; row 1 is the first spring.
  const int row = sgAST->Row();
  if (File < 0 || File >= int(ASTFileList().size()) || row < 1 || row > int(ASTList().size())) return;
  ASTList()[size_t(row - 1)]->SetTableFileName(ASTFileList()[size_t(File)]);
  RefreshAirSprings();
}

// Opens a window with force, volume and pressure over height for the spring on that grid row. A
// row without a spring returns null silently; missing data or a failed start state returns null
// after a message. These checks come before the window is created, so a refusal leaves no empty
// one behind.
graphs::TZQFilterGraphs* TPSDataForm::PlotAirSpringTable(int Row) {
  if (Row < 1 || Row > int(ASTList().size())) return nullptr;
  TAirSpringSimTable* t = TableOf(Row - 1);
  if (!t || !t->DataPresented()) {
    base::ShowProgramMessage(Str(2335), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  if (!t->SetStartData()) {
    base::ShowProgramMessage(Str(2336), base::mtError, {base::mbOK}, 0, false);
    return nullptr;
  }
  graphs::TZQFilterGraphs* w = simshell::CreateFilterGraphWindow(nullptr, true);
  w->AutoScaleX = false;
  w->AutoScaleY = false;
  w->NotToSaveCfg = true;
  w->BeginUpdate();
  w->SetCaption(Str(2204) + " \"" + ASTList()[size_t(Row - 1)]->FullName() + "\"");
  w->SetDimMarkAbscissa("H, " + Str(183101));
  struct TCurve {
    std::string Caption;
    // Points into the spring's table without copying, so it is good only while that table is left
    // unchanged, as it is within this method.
    const numerics::TDoubleArray* Values;
    double Scale;
  };
  // Scales turn stored values into the plotted units: a force of 20000 becomes 20, a volume of
  // 0.0125 becomes 12.5 and a pressure of 202650 becomes 2 atmospheres.
  const TCurve curves[] = {{Str(2338) + " (" + Str(183117) + ")", &t->FArr, 1.0 / 1000},
                           {Str(2253) + " (" + Str(2337) + ")", &t->VArr, 1000},
                           {Str(2311) + " (" + Str(2324) + ")", &t->PArr, 1.0 / 101325}};
  for (const TCurve& c : curves) {
    auto* v = new graphs::TCustomGraphVar;
    v->SetName(c.Caption);
    v->SetCaption(c.Caption);
    v->SetStatic(true);
    results::TSingleArray x, y;
    // Stops at the shorter of ArrayLength and the curve's own array. HArr is read with the same
    // index, so ArrayLength must not exceed its size.
    for (int j = 0; j < t->ArrayLength && size_t(j) < c.Values->size(); ++j) {
      x.push_back(float(t->HArr[size_t(j)]));
      // Scaled in double and narrowed to float last.
      y.push_back(float((*c.Values)[size_t(j)] * c.Scale));
    }
    v->AddValuesFromArray(x, y);
    w->AddGraphVar(v, true);
  }
  w->Refresh();
  w->SetFullView(false);
  w->EndUpDate();
  // The plot asked for opens in front (in the simulation window when there
  // is one, else as a window of its own).
  w->Show();
  return w;
}

}  // namespace zq::modules::pneumatics
