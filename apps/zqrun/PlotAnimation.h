#pragma once
// zqrun --plot-animation: the plot animation window on the first profiled
// body of a model.

#include <string>

namespace zq::apps {

// Reads the model of ModelDir from a copy of its folder and opens the plot
// animation window on a copy of its first profiled-body element: the
// window's curves are the element's sections (a user profile), or, with
// Axis or when the element has no user profile, its first curve is the
// element's axis (a user axis curve). The model and its folder never change.
// The element's volume and mass are printed. With a picture file the
// window's picture (PNG) is written, on a display also its 3D view's ("_3d"
// added to the name), and it closes. 0; 1 when the model
// cannot be read, has no such element (or the element no user profile or
// axis to edit), no display is there to show the window or the picture
// cannot be written.
int PlotAnimationCommand(const std::string& ModelDir, bool Axis, const std::string& PictureFile, int Width,
                         int Height);

}  // namespace zq::apps
