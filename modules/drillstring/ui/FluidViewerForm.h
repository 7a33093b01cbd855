#pragma once
// The fluid viewer: a fluid database file opened in a window that lists its
// fluids (name, density in the module's unit system, rheology model).
// "PVT..." and "Rheology..." open the density and rheology editors on the
// selected fluid; a change taken with OK is written back to the file at
// once (a change of the installation's fluids.db to the user's own copy,
// which the window shows from then on). Open reads another file: one
// that does not load leaves the window as it was and tells why.

#include <memory>
#include <string>

#include "modules/drillstring/fluid/Fluid.h"
#include "platform/ui/Forms.h"
#include "platform/ui/Grids.h"
#include "platform/ui/StdCtrls.h"

namespace zq::modules::drillstring {

class TFluidViewerForm : public ui::TForm {
  ZQ_CLASS(TFluidViewerForm, ui::TForm)
 public:
  explicit TFluidViewerForm(ui::TComponent* Owner);
  ~TFluidViewerForm() override;

  ui::TStringGrid* sgFluids;
  ui::TLabel* lFile;
  ui::TButton* btnOpen;
  ui::TButton* btnPVT;
  ui::TButton* btnRheology;
  ui::TButton* btnClose;

  const TFluidDatabase& Database() const { return *fDatabase; }
  const std::string& FileName() const { return fFileName; }
  // The fluid of the selected row; none when the file holds no fluid.
  TFluid* SelectedFluid() const;
  void SelectFluid(int aIndex);

  // Reads the fluid database into the window. False with the reason in
  // Error and the window as it was.
  bool OpenFile(const std::string& aFileName, std::string& Error);
  // The editors on the selected fluid: true when a change was taken, which
  // is then written to the file (a file that cannot be written is told).
  bool EditPVT();
  bool EditRheology();
  void RefreshView();

  void btnOpenClick(TObject* Sender);

 private:
  std::unique_ptr<TFluidDatabase> fDatabase;
  std::string fFileName;
  bool WriteBack();
};

// The "Fluid..." item: asks for a fluid database file (the module's own
// proposed) and shows it in the fluid viewer; false when none was chosen or
// the chosen one did not load (told).
bool ShowFluidViewer();

}  // namespace zq::modules::drillstring
