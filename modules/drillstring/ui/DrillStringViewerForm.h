#pragma once
// The drill-string viewer: a ".drs" or ".bha" file (or the string of a
// drill-string project) opened in a window that
// lists the string's parts from the bit (name, quantity, length, outer and
// inner diameter, mass and buoyed weight in the fluid density of the window,
// in the units of the module's unit system)
// with the string's totals below, beside its schematic picture. Open reads another file: one that does
// not load leaves the window as it was and tells the reader's message.
// Save writes the string through its own writer. A file that carries its
// own materials merges them into the material database as it opens (a
// differing one through the merge request); a material added under a new
// name is renamed in the string, and the renames are kept.

#include <memory>
#include <string>
#include <vector>

#include "modules/drillstring/db/DBLists.h"
#include "modules/drillstring/string/Drillstring.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

// A quantity of the unit tables: its dimension and its SI and imperial units.
struct TViewerQuantity {
  int Dimension, SIUnit, ImperialUnit;
};

class TDrillStringViewerForm : public ui::TForm {
  ZQ_CLASS(TDrillStringViewerForm, ui::TForm)
 public:
  explicit TDrillStringViewerForm(ui::TComponent* Owner);
  ~TDrillStringViewerForm() override;

  ui::TStringGrid* sgParts;
  ui::TImage* imgSchematic;
  ui::TLabel* lTotals;
  ui::TLabel* lFluid;
  ui::TEdit* edFluidDensity;
  ui::TButton* btnOpen;
  ui::TButton* btnSave;
  ui::TButton* btnClose;

  const TDrillstring& Drillstring() const { return *fString; }
  const std::string& FileName() const { return fFileName; }
  // The module options' unit system, in which the window shows its values.
  int UnitSystem() const;
  // The fluid density (kg/m3) of the buoyed weights; the edit shows it in
  // the unit system's unit.
  double FluidDensity() const { return fFluidDensity; }
  void SetFluidDensity(double Value);

  // Reads the file into the window. False with the reason in Error (the
  // reader's message) and the window as it was.
  // A drill-string project (".dsaproj") shows its first drill string, else
  // its first BHA; one without either is refused.
  bool OpenFile(const std::string& aFileName, std::string& Error);
  // Writes the string; false when it cannot be written.
  bool SaveFile(const std::string& aFileName);
  // The renames of the merge when the file opened (materials added to the
  // database under the file's name), applied to the string.
  const std::vector<TDBItemToRename>& Renames() const { return fRenames; }
  // Fills the list, the totals and the schematic picture from the string.
  void RefreshView();

  void btnOpenClick(TObject* Sender);
  void btnSaveClick(TObject* Sender);
  void edFluidDensityChange(TObject* Sender);

 private:
  bool OpenProjectFile(const std::string& aFileName, std::string& Error);
  double Shown(const TViewerQuantity& q, double SIValue) const;
  std::string Unit(const TViewerQuantity& q) const;
  std::unique_ptr<TDrillstring> fString;
  std::string fFileName;
  std::vector<TDBItemToRename> fRenames;
  double fFluidDensity = 1000;
};

// The "Drill string..." item: asks for a string file and shows it in the
// viewer; false when none was chosen or the chosen one did not load (told).
bool ShowDrillStringViewer();

}  // namespace zq::modules::drillstring
