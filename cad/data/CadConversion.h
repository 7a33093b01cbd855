#pragma once
// State of a CAD conversion shared by the exporter and the reader: the
// number of conversion steps, the exporter's switches and the progress
// window that the steps drive.

#include <string>

#include "base/ProcessIndicator.h"

namespace zq::cad {

// The 100 % mark of the progress window; the exporter sets it to the number
// of components, then of mates. 0 shows nothing.
extern int ConversionStepCount;

// The exporter's switches; nothing changes them.
// Off: mate points and directions stay in the assembly frame the host gives.
extern bool CadMatesInPartAxes;
// On: after the tree walk the document's mate collection is exported.
extern bool CadExportMateCollection;
// Off: the surfaces of faces are not read from the host.
extern bool CadReadFaceSurfaces;

// Drives the shared process window: with a positive ConversionStepCount the
// window is made when there is none ("CAD to ZQ conversion"), a step that is
// not negative sets the sub-process text and puts the bar at
// round(Step * 100 / ConversionStepCount) (ties to even), and pending window
// messages are processed. A negative step closes the window, whatever the
// count.
void ShowConversionProgress(int Step, const std::string& Text);

// The process window the conversion shows while it is open, else null.
base::TProcessIndicator* ConversionProgressWindow();

}  // namespace zq::cad
