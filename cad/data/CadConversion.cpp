/*
 * Keeps the conversion's shared settings and a single progress window, made on demand while the
 * step count is positive and freed by a negative step.
 */
#include "cad/data/CadConversion.h"

#include <cmath>
#include <memory>

#include "platform/Application.h"

namespace zq::cad {

int ConversionStepCount = 0;
bool CadMatesInPartAxes = false;
bool CadExportMateCollection = true;
bool CadReadFaceSurfaces = false;

namespace {
std::unique_ptr<base::TProcessIndicator> gWindow;
}

base::TProcessIndicator* ConversionProgressWindow() { return gWindow.get(); }

void ShowConversionProgress(int Step, const std::string& Text) {
  if (ConversionStepCount > 0) {
    if (!gWindow) {
      gWindow = base::CreateProcessIndicator();
      gWindow->SetProcessText("CAD to ZQ conversion");
      gWindow->Show();
    }
    if (Step >= 0) {
      if (gWindow->SubProcess() != Text) gWindow->SetSubProcess(Text);
      // Step 1 of 8 is 12.5 and gives 12 under the default rounding mode.
      const int position = int(std::nearbyint(double(Step) * 100.0 / double(ConversionStepCount)));
      if (position != gWindow->Position()) gWindow->SetPBPosition(position);
    }
    platform::ProcessMessages();
  }
  // Stands outside the count test so that an open window still closes after the count went back to
  // 0.
  if (Step < 0 && gWindow) {
    gWindow->Close();
    gWindow.reset();
  }
}

}  // namespace zq::cad
