/*
 * Shows the fluids of one database in a grid and hands the selected one to the density and
 * rheology editors. The grid only displays: RefreshView rebuilds it from fDatabase, and grid row r
 * stands for fluid r - 1 because row 0 holds the headings. OpenFile replaces fDatabase and
 * fFileName together once a load has succeeded. EditPVT and EditRheology let an editor change the
 * fluid in memory and then call WriteBack, which saves it, may move fFileName to another target
 * and reloads the module's own database when that was the file written.
 */
#include "modules/drillstring/ui/FluidViewerForm.h"

#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/XMLUtils.h"
#include "modules/drillstring/ui/DrillStringWindows.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/ui/PVTDataEditorForm.h"
#include "modules/drillstring/ui/RheologyDataEditorForm.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::drillstring {

namespace {

using ui::NewControl;

void Tell(const std::string& Text) { base::ShowProgramMessage(Text, base::mtWarning, {base::mbOK}, 0, false); }

const char* const kFilter = "Fluid databases (*.db)|*.db|All files (*)|*";

// The models as the rheology editor's combo names them.
std::string ModelName(TRheologyModelType t) { return RheologyModelCaption(t); }

}  // namespace

TFluidViewerForm::TFluidViewerForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fDatabase(std::make_unique<TFluidDatabase>()) {
  SetName("FluidViewerForm");
  SetCaption("Fluid");
  Position = ui::poMainFormCenter;
  SetClientSize(560, 340);
  sgFluids = NewControl<ui::TStringGrid>(this, this, "sgFluids", 8, 8, 544, 260);
  sgFluids->SetColCount(4);
  sgFluids->SetRowCount(2);
  sgFluids->SetFixedRows(1);
  sgFluids->SetFixedCols(0);
  sgFluids->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine, ui::goRowSelect});
  const int widths[] = {40, 200, 120, 160};
  for (int c = 0; c < 4; ++c) sgFluids->SetColWidths(c, widths[c]);
  lFile = NewControl<ui::TLabel>(this, this, "lFile", 8, 274, 544, 20);
  btnOpen = NewControl<ui::TButton>(this, this, "btnOpen", 8, 302, 100, 28);
  btnOpen->SetCaption("Open...");
  btnOpen->OnClick = [this](TObject* s) { btnOpenClick(s); };
  btnPVT = NewControl<ui::TButton>(this, this, "btnPVT", 234, 302, 100, 28);
  btnPVT->SetCaption("PVT...");
  btnPVT->OnClick = [this](TObject*) { EditPVT(); };
  btnRheology = NewControl<ui::TButton>(this, this, "btnRheology", 342, 302, 100, 28);
  btnRheology->SetCaption("Rheology...");
  btnRheology->OnClick = [this](TObject*) { EditRheology(); };
  btnClose = NewControl<ui::TButton>(this, this, "btnClose", 452, 302, 100, 28);
  btnClose->SetCaption("Close");
  btnClose->ModalResult = ui::mrOk;
  // Sets the headings, the file label and the state of the two editor buttons before a file is
  // opened.
  RefreshView();
}

TFluidViewerForm::~TFluidViewerForm() = default;

// The range check also covers the blank row of an empty database: row 1 gives index 0, and 0 < 0
// fails, so the result is null. Do not keep the pointer across OpenFile, which replaces the
// database it came from.
TFluid* TFluidViewerForm::SelectedFluid() const {
  const int i = sgFluids->Row() - 1;
  return i >= 0 && i < fDatabase->Count() ? fDatabase->Fluid(i) : nullptr;
}

void TFluidViewerForm::SelectFluid(int aIndex) {
  if (aIndex >= 0 && aIndex < fDatabase->Count()) sgFluids->SetRow(aIndex + 1);
}

bool TFluidViewerForm::OpenFile(const std::string& aFileName, std::string& Error) {
  if (!FileExists(aFileName)) {
    Error = "The fluid database " + aFileName + " cannot be read: the file does not exist.";
    return false;
  }
  TXMLDocument doc;
  // The file is parsed once here just to look at its root element, so that a file of another kind
  // gets its own message; LoadFromFile below starts again from the file name.
  if (!doc.LoadFromFile(aFileName) || doc.DocumentElement().NodeName() != "FluidDatabase") {
    Error = aFileName + " is no fluid database.";
    return false;
  }
  // A database of its own first: the window keeps its fluids until the new
  // ones have loaded completely.
  auto db = std::make_unique<TFluidDatabase>();
  try {
    db->LoadFromFile(aFileName, false);
  } catch (const Exception& e) {
    Error = "The fluid database " + aFileName + " cannot be read: " + e.Message();
    return false;
  }
  fDatabase = std::move(db);
  // The name must change along with the database, because WriteBack derives its target from
  // fFileName.
  fFileName = aFileName;
  RefreshView();
  // RefreshView keeps the old row number when the new list is long enough, so the selection is put
  // on the first fluid explicitly.
  SelectFluid(0);
  return true;
}

void TFluidViewerForm::RefreshView() {
  const int n = fDatabase->Count();
  // Read before the row count changes, so that the selection can be put back further down if that
  // row still exists.
  const int row = sgFluids->Row();
  // The density in the unit of the module's unit system: kg/m3 or ppg.
  const int system = fluidui::Options().UnitSystem;
  const std::string heads[] = {"No.", "Fluid", "Density, " + GetUnitCaption(system, 15, 71, 1032, nullptr),
                               "Rheology model"};
  for (int c = 0; c < 4; ++c) sgFluids->SetCells(c, 0, heads[c]);
  // One heading row plus one per fluid, but at least 2 rows: 3 fluids give 4 rows, none gives the
  // heading and a row that is blanked below.
  sgFluids->SetRowCount(n > 0 ? n + 1 : 2);
  if (n == 0)
    for (int c = 0; c < sgFluids->ColCount(); ++c) sgFluids->SetCells(c, 1, "");
  for (int i = 0; i < n; ++i) {
    const TFluid& f = *fDatabase->Fluid(i);
    sgFluids->SetCells(0, i + 1, std::to_string(i + 1));
    sgFluids->SetCells(1, i + 1, f.Caption());
    // The unit numbers must be the same as in the heading above, or the values would not match the
    // unit shown there.
    sgFluids->SetCells(2, i + 1, FloatToStrGeneral(ConvertFromSI(f.Density, system, 15, 71, 1032, nullptr), 6));
    sgFluids->SetCells(3, i + 1, ModelName(f.RheologyModelData->RheologyModelType()));
  }
  if (row >= 1 && row <= n) sgFluids->SetRow(row);
  if (fFileName.empty()) {
    lFile->SetCaption("No fluid database open.");
  } else {
    lFile->SetCaption(fFileName + ": " + std::to_string(n) + " fluid(s).");
    SetCaption("Fluid - " + fFileName);
  }
  btnPVT->SetEnabled(n > 0);
  btnRheology->SetEnabled(n > 0);
}

// False leaves the change in memory but not on disk. The two editor methods ignore the result:
// their true means that a change was taken, not that it was written.
bool TFluidViewerForm::WriteBack() {
  // Comes first so that the grid shows the change even when saving fails.
  RefreshView();
  // A change of the installation's database goes to the user's own copy.
  const std::string target = FluidDatabaseWriteFile(fFileName);
  if (target.empty()) {
    Tell("The fluid database " + fFileName +
         " belongs to the installation and the user's configuration folder is unknown (neither HOME nor "
         "XDG_CONFIG_HOME is set): the change cannot be written.");
    return false;
  }
  if (!fDatabase->SaveToXMLFile(target)) {
    Tell("The fluid database " + target + " cannot be written.");
    return false;
  }
  if (target != fFileName) {
    fFileName = target;
    RefreshView();
  }
  // The module's own database in memory follows its file.
  const std::string user = UserFluidDatabaseFile();
  // Both names are expanded so that a relative and an absolute spelling of one file compare equal.
  // A failed reload is told but does not turn the result to false, since the file itself has been
  // written.
  if (FluidDB() && !user.empty() && ExpandFileName(fFileName) == ExpandFileName(user)) {
    try {
      LoadGlobalFluidDatabase(ModuleFolder, UserDrillingFolder());
    } catch (const Exception& e) {
      Tell("The fluid database " + fFileName + " was written but cannot be read again: " + e.Message());
    }
  }
  return true;
}

bool TFluidViewerForm::EditPVT() {
  TFluid* f = SelectedFluid();
  if (!f) return false;
  // The hook must be in place before the editor is asked for; installing it again on each call
  // just sets it anew.
  InstallPVTDataEditor();
  if (!f->ShowPVTDataEditor(nullptr, false)) return false;
  WriteBack();
  return true;
}

bool TFluidViewerForm::EditRheology() {
  TFluid* f = SelectedFluid();
  if (!f) return false;
  InstallRheologyDataEditor();
  if (!f->ShowRheologyDataEditor(nullptr, false)) return false;
  WriteBack();
  return true;
}

void TFluidViewerForm::btnOpenClick(TObject*) {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = fFileName;
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return;
  std::string error;
  if (!OpenFile(d.FileName, error)) Tell(error);
}

bool ShowFluidViewer() {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = DrillingFluidDatabaseFile();
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return false;
  // Created only after a file was chosen, and destroyed on return. The result is true however the
  // window is closed, because changes are saved as they are made.
  auto form = std::make_unique<TFluidViewerForm>(nullptr);
  std::string error;
  if (!form->OpenFile(d.FileName, error)) {
    Tell(error);
    return false;
  }
  form->ShowModal();
  return true;
}

}  // namespace zq::modules::drillstring
