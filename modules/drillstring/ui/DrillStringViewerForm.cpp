/*
 * Shows one drill string in a window and keeps the parts grid, the totals line and the schematic
 * in step with it. Opening a file builds the new string apart and stores it in fString only once
 * the load has succeeded, so a failed open leaves the old string, file name and renames in place.
 * A change of string, file name or density ends in RefreshView, which redraws from fString,
 * fFileName and fFluidDensity. Values stay in SI inside; Shown converts them on the way out and
 * the density edit's handler on the way in.
 */
#include "modules/drillstring/ui/DrillStringViewerForm.h"

#include <cctype>
#include <filesystem>

#include "base/Messages.h"
#include "modules/drillstring/DSAOptions.h"
#include "modules/drillstring/project/Project.h"
#include "modules/drillstring/string/Part.h"
#include "modules/drillstring/ui/DrillStringSchematic.h"
#include "modules/drillstring/ui/FluidEditorHelpers.h"
#include "modules/drillstring/units/Units.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Numbers.h"
#include "platform/ui/CommonDialogs.h"
#include "platform/ui/NewControl.h"

namespace zq::modules::drillstring {

namespace {

using ui::NewControl;

std::string Num(double v, int Digits = 6) { return FloatToStrGeneral(v, Digits); }

void Tell(const std::string& Text) { base::ShowProgramMessage(Text, base::mtWarning, {base::mbOK}, 0, false); }

const char* const kFilter =
    "Drill strings and BHAs (*.drs;*.bha)|*.drs;*.bha|Drill-string projects (*.dsaproj)|*.dsaproj|All files (*)|*";

// Judges by the extension alone, without regard to case: "Well.DSAPROJ" gives ".dsaproj" and true.
// An empty name has no extension and gives false.
bool IsProjectFile(const std::string& aFileName) {
  std::string ext = std::filesystem::path(aFileName).extension().string();
  // tolower is undefined for negative arguments other than EOF, and a byte above 127 is negative
  // where char is signed; hence the cast.
  for (char& c : ext) c = char(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".dsaproj";
}

// The gravity of the sections' buoyed weights, N per kg: the weight in air
// beside them uses the same.
constexpr double kGravity = 9.81;

// The quantities shown, in the units of the module's unit system: length
// m or ft, diameters mm or in, mass kg or lbm, weights kN or klbf, the
// fluid density kg/m3 or ppg.
constexpr TViewerQuantity kLength{11, 51, 1011}, kDiameter{27, 53, 1012}, kMass{12, 101, 1061},
    kForce{13, 122, 1082}, kDensity{15, 71, 1032};

}  // namespace

// fString starts as an empty string, so RefreshView and Drillstring() can dereference it before
// any file is open. RefreshView comes last because it writes to the controls made here.
TDrillStringViewerForm::TDrillStringViewerForm(ui::TComponent* Owner)
    : ui::TForm(Owner), fString(std::make_unique<TDrillstring>()) {
  SetName("DrillStringViewerForm");
  SetCaption("Drill string");
  Position = ui::poMainFormCenter;
  SetClientSize(1040, 420);
  sgParts = NewControl<ui::TStringGrid>(this, this, "sgParts", 8, 8, 744, 300);
  sgParts->SetColCount(8);
  // One heading row and one blank row; RefreshView keeps the same minimum of 2 when there are no
  // parts.
  sgParts->SetRowCount(2);
  sgParts->SetFixedRows(1);
  sgParts->SetFixedCols(0);
  sgParts->SetOptions({ui::goFixedVertLine, ui::goFixedHorzLine, ui::goVertLine, ui::goHorzLine, ui::goRowSelect});
  // The widths add up to 740 of the grid's 744 pixels, so widening one column means narrowing
  // another or widening the grid.
  const int widths[] = {40, 180, 64, 80, 80, 80, 96, 120};
  for (int c = 0; c < 8; ++c) sgParts->SetColWidths(c, widths[c]);
  imgSchematic = NewControl<ui::TImage>(this, this, "imgSchematic", 760, 8, 272, 300);
  lTotals = NewControl<ui::TLabel>(this, this, "lTotals", 8, 316, 1024, 40);
  lTotals->SetAutoSize(false);
  lTotals->SetWordWrap(true);
  lTotals->SetBounds(8, 316, 1024, 40);
  lFluid = NewControl<ui::TLabel>(this, this, "lFluid", 8, 384, 150, 24);
  edFluidDensity = NewControl<ui::TEdit>(this, this, "edFluidDensity", 160, 382, 90, 24);
  // The text is set before OnChange is attached, so filling in the starting density does not run
  // the handler.
  edFluidDensity->SetCaption(Num(Shown(kDensity, fFluidDensity)));
  edFluidDensity->OnChange = [this](TObject* s) { edFluidDensityChange(s); };
  btnOpen = NewControl<ui::TButton>(this, this, "btnOpen", 712, 382, 100, 28);
  btnOpen->SetCaption("Open...");
  btnOpen->OnClick = [this](TObject* s) { btnOpenClick(s); };
  btnSave = NewControl<ui::TButton>(this, this, "btnSave", 822, 382, 100, 28);
  btnSave->SetCaption("Save...");
  btnSave->OnClick = [this](TObject* s) { btnSaveClick(s); };
  btnClose = NewControl<ui::TButton>(this, this, "btnClose", 932, 382, 100, 28);
  btnClose->SetCaption("Close");
  // Close needs no click handler: the modal result ends the form's ShowModal.
  btnClose->ModalResult = ui::mrOk;
  RefreshView();
}

TDrillStringViewerForm::~TDrillStringViewerForm() = default;

// Value is in kg/m3 whatever unit the edit shows. It takes effect through RefreshView, in the
// buoyed weight column and in the totals.
void TDrillStringViewerForm::SetFluidDensity(double Value) {
  fFluidDensity = Value;
  const std::string text = Num(Shown(kDensity, Value));
  if (edFluidDensity->Caption() != text) edFluidDensity->SetCaption(text);
  RefreshView();
}

// Reads into a local project and assigns the window's fields only after the last check, so each
// false return leaves them alone and sets Error.
bool TDrillStringViewerForm::OpenProjectFile(const std::string& aFileName, std::string& Error) {
  // The project's first drill string, else its first BHA; the project
  // stands for the merge of the materials its items carry.
  TDSAProject project;
  try {
    if (!project.LoadFromFile(aFileName)) {
      Error = aFileName + " is no drill-string project.";
      return false;
    }
  } catch (const Exception& e) {
    Error = aFileName + ": " + e.Message();
    return false;
  }
  // The BHA list is chosen only when there are no drill strings, so an empty list below means that
  // the project has neither. With one drill string and two BHAs, the drill string is shown.
  TDSAInfoList& list = project.List(ditDS).Count() > 0 ? project.List(ditDS) : project.List(ditBHA);
  if (list.Count() == 0) {
    Error = aFileName + " holds no drill string and no BHA.";
    return false;
  }
  // The renames are copied out first, so the copy does not depend on what ApplyRenames leaves
  // behind. They are applied while the string is still among the project's items, before TakeItem
  // removes it.
  std::vector<TDBItemToRename> renames = project.ItemsToRename();
  project.ApplyRenames();
  // release passes ownership from the list to fString, so the string outlives the local project.
  // The cast is unchecked: it relies on both the ditDS and the ditBHA list holding TDrillstring
  // objects.
  fString.reset(static_cast<TDrillstring*>(list.TakeItem(0).release()));
  fRenames = std::move(renames);
  fFileName = aFileName;
  RefreshView();
  return true;
}

// Any name without the project extension is read as a string file. Error is set on each false
// return, and the window's fields are assigned only after the load and the renames are done.
bool TDrillStringViewerForm::OpenFile(const std::string& aFileName, std::string& Error) {
  if (IsProjectFile(aFileName)) return OpenProjectFile(aFileName, Error);
  // A string of its own first: the window keeps its string until the new
  // one has loaded completely.
  auto s = std::make_unique<TDrillstring>();
  // The file stands for the project of the merge of its materials.
  struct TFileProject : TDBMergeProject {
    std::string File;
    std::vector<TDBItemToRename> Renames;
    std::string ProjectFileName() const override { return File; }
    // Only collects the record, since the string is still being loaded; the renames are applied
    // after LoadFromFile has returned.
    void AddItemToRename(const TDBItemToRename& aRecord) override { Renames.push_back(aRecord); }
  } project;
  project.File = aFileName;
  // Set before the load, because the merge takes the file name from this object and reports its
  // renames to it.
  s->SetProject(&project);
  try {
    if (!s->LoadFromFile(aFileName)) {
      Error = aFileName + " holds no drill string of a \".drs\" or \".bha\" file.";
      return false;
    }
  } catch (const Exception& e) {
    Error = aFileName + ": " + e.Message();
    return false;
  }
  // The project is a local of this function, so the string must let go of it before it moves into
  // fString and outlives the call.
  s->SetProject(nullptr);
  // Only material records change the string, in the order in which they were reported; a record of
  // another kind is just kept in fRenames.
  for (const TDBItemToRename& r : project.Renames)
    if (r.Kind == dbtMaterials) s->RenameMaterial(r.OldCaption, r.NewCaption);
  fRenames = std::move(project.Renames);
  fString = std::move(s);
  fFileName = aFileName;
  RefreshView();
  return true;
}

// The flag follows the kind of the string, true for a BHA, and not the extension of the name. On
// failure the window keeps its old file name; on success the new one shows in the title.
bool TDrillStringViewerForm::SaveFile(const std::string& aFileName) {
  if (!fString->SaveToFile(aFileName, fString->DSAInfoType() == ditBHA)) return false;
  fFileName = aFileName;
  RefreshView();
  return true;
}

// Rebuilds the whole view, so callers set the fields first and then call it. The headings are
// written again too, because the unit system may have changed since the last call. The density
// edit's text is left alone, as its own change handler calls this while the user types.
void TDrillStringViewerForm::RefreshView() {
  const TDrillstring& s = *fString;
  const int n = s.Count();
  const std::string heads[] = {"No.",
                               "Part",
                               "Quantity",
                               "Length, " + Unit(kLength),
                               "OD, " + Unit(kDiameter),
                               "ID, " + Unit(kDiameter),
                               "Mass, " + Unit(kMass),
                               "Buoyed weight, " + Unit(kForce)};
  for (int c = 0; c < 8; ++c) sgParts->SetCells(c, 0, heads[c]);
  lFluid->SetCaption("Fluid density, " + Unit(kDensity) + ":");
  // Row 0 holds the headings, so 5 parts need 6 rows. Without parts the one body row stays and is
  // blanked below, as it may still show a part of the previous string.
  sgParts->SetRowCount(n > 0 ? n + 1 : 2);
  if (n == 0)
    for (int c = 0; c < sgParts->ColCount(); ++c) sgParts->SetCells(c, 1, "");
  for (int i = 0; i < n; ++i) {
    const TDSPart& p = *s.Parts(i);
    const int r = i + 1;
    sgParts->SetCells(0, r, p.IndexString());
    sgParts->SetCells(1, r, p.Caption());
    sgParts->SetCells(2, r, std::to_string(p.Quantity()));
    sgParts->SetCells(3, r, Num(Shown(kLength, p.TotalLength())));
    sgParts->SetCells(4, r, Num(Shown(kDiameter, p.MaxOD())));
    sgParts->SetCells(5, r, Num(Shown(kDiameter, p.MinID())));
    sgParts->SetCells(6, r, Num(Shown(kMass, p.TotalMass())));
    sgParts->SetCells(7, r, Num(Shown(kForce, p.GetBoyancedWeight(fFluidDensity))));
  }
  std::string t;
  // The file name decides, not the number of parts: an opened string without parts still gets its
  // totals line.
  if (fFileName.empty()) {
    t = "No drill string open.";
  } else {
    // The weight in air is worked out here from the mass: 2000 kg gives 2000 · 9.81 = 19620 N
    // before conversion to the shown unit.
    t = (s.DSAInfoType() == ditBHA ? "BHA \"" : "Drill string \"") + s.Caption + "\": " + std::to_string(n) +
        " part(s), total length " + Num(Shown(kLength, s.TotalLength())) + " " + Unit(kLength) + ", mass " +
        Num(Shown(kMass, s.TotalMass())) + " " + Unit(kMass) + ", weight in air " +
        Num(Shown(kForce, s.TotalMass() * kGravity)) + " " + Unit(kForce) + ", buoyed weight " +
        Num(Shown(kForce, s.GetBoyancedWeight(fFluidDensity))) + " " + Unit(kForce) + ", max OD " +
        Num(Shown(kDiameter, s.MaxOD())) + " " + Unit(kDiameter) + ".";
    SetCaption("Drill string - " + fFileName);
  }
  lTotals->SetCaption(t);
  btnSave->SetEnabled(!fFileName.empty());
  // The parts' pictures resolved first, so that the picture shows them all.
  for (int i = 0; i < n; ++i) s.Parts(i)->LoadSchemeImages();
  // The bitmap takes the control's size before the drawing, because height goes in as the height
  // available and comes back as the height used.
  ui::TBitmap& picture = imgSchematic->Picture();
  int height = imgSchematic->Height();
  picture.SetSize(imgSchematic->Width(), height);
  DrawSchematic(s, picture.Canvas(), picture.Width(), height);
  // The drawing went straight to the bitmap's canvas, so the image control is told of the change
  // here.
  imgSchematic->PictureChanged();
}

void TDrillStringViewerForm::btnOpenClick(TObject*) {
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  d.FileName = fFileName;
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return;
  std::string error;
  if (!OpenFile(d.FileName, error)) Tell(error);
}

void TDrillStringViewerForm::btnSaveClick(TObject*) {
  ui::TSaveDialog d(nullptr);
  d.Filter = kFilter;
  // The extension follows the string's kind and also serves the proposed name: a BHA opened from
  // "well.dsaproj" is proposed as "well.bha".
  d.DefaultExt = fString->DSAInfoType() == ditBHA ? "bha" : "drs";
  // A string of a project is saved as a string file of its own beside it,
  // never over the project.
  d.FileName = IsProjectFile(fFileName) ? std::filesystem::path(fFileName).replace_extension(d.DefaultExt).string()
                                        : fFileName;
  d.Options.Include(ui::ofOverwritePrompt);
  if (!d.Execute()) return;
  SaveFile(d.FileName);
}

// Runs while the user types, so unfinished input is normal: text that is no number, or a negative
// one, leaves the last density in force without a message. Zero is accepted.
void TDrillStringViewerForm::edFluidDensityChange(TObject*) {
  double v = 0;
  if (!TryTextToFloat(edFluidDensity->Caption(), v) || v < 0) return;
  // The reverse of Shown, so it must use the same dimension and units of kDensity. Typed in ppg,
  // 8.345 becomes about 1000 kg/m3.
  fFluidDensity = ConvertToSI(v, UnitSystem(), kDensity.Dimension, kDensity.SIUnit, kDensity.ImperialUnit, nullptr);
  RefreshView();
}

// Read from the options at each call and not stored, so a changed unit system takes effect at the
// next RefreshView.
int TDrillStringViewerForm::UnitSystem() const { return fluidui::Options().UnitSystem; }

double TDrillStringViewerForm::Shown(const TViewerQuantity& q, double SIValue) const {
  return ConvertFromSI(SIValue, UnitSystem(), q.Dimension, q.SIUnit, q.ImperialUnit, nullptr);
}

// Takes the same TViewerQuantity as Shown; passing one constant to both keeps a number and its
// unit caption in agreement.
std::string TDrillStringViewerForm::Unit(const TViewerQuantity& q) const {
  return GetUnitCaption(UnitSystem(), q.Dimension, q.SIUnit, q.ImperialUnit, nullptr);
}

// The form is filled while still hidden, so a cancelled dialog or a failed load returns false
// without the viewer appearing. It has no owner and is freed by the unique_ptr; true is returned
// only after the user has closed it.
bool ShowDrillStringViewer() {
  auto form = std::make_unique<TDrillStringViewerForm>(nullptr);
  ui::TOpenDialog d(nullptr);
  d.Filter = kFilter;
  // The module's sample string is proposed.
  d.FileName = IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(ModuleFolder) + "samples") + "rotary.drs";
  d.Options.Include(ui::ofFileMustExist);
  if (!d.Execute()) return false;
  std::string error;
  if (!form->OpenFile(d.FileName, error)) {
    Tell(error);
    return false;
  }
  form->ShowModal();
  return true;
}

}  // namespace zq::modules::drillstring
