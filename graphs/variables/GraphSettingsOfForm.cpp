/*
 * Installs a function that copies the axes and frame widths, grid choices and font size out of a
 * graph window or its parameter dialog, telling the two apart by dynamic_cast; for another form it
 * returns false and leaves the settings untouched.
 */
#include "graphs/variables/GraphSettingsOfForm.h"

#include <cmath>

#include "graphs/variables/GeneralGrParamFrm.h"
#include "sim/core/model/SimulatorOptions.h"

namespace zq::graphs {

void InstallGraphSettingsOfForm() {
  sim::GraphSettingsOfForm = [](TObject* Form, sim::TGraphWindowSettings& s) {
    if (auto* w = dynamic_cast<TZQCustomGraphs*>(Form)) {
      s.AxesWidth = w->AxesWidth();
      s.FrameWidth = w->FrameWidth();
      s.Grid = w->NetVisible;
      s.AdditionalGrid = w->AdditionalGrid;
      s.GridStyleSolid = w->GridStyleSolid();
      s.FontSize = w->FontSize();
      return true;
    }
    if (auto* f = dynamic_cast<TGeneralGrParamFrm*>(Form)) {
      // Fractions are cut downwards: 2.7 in the edit is stored as 2.
      s.AxesWidth = int(std::floor(f->seAxesWidth->Value()));
      s.FrameWidth = int(std::floor(f->seFrameWidth->Value()));
      s.Grid = f->cbGrid->Checked();
      s.AdditionalGrid = f->cbAdditionalGrid->Checked();
      s.GridStyleSolid = f->sgGridStyle->ItemIndex() == 0;
      s.FontSize = int(std::floor(f->seFontSize->Value()));
      return true;
    }
    return false;
  };
}

}  // namespace zq::graphs
