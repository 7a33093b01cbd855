#pragma once
// What the contact data of the model layer asks of the graphics layer: the
// kinds of the elements of a graphic object used as a polygonal Z-surface
// and whether its surface data must be recalculated, and the parametric
// surfaces of parametric contacts (made, numbered and refreshed here, the
// parametric elements of a body's picture found here). The cam data asks
// for the profile elements of a body's picture and their planes.

namespace zq::graphics {

// Fills model::ZSurfacePictureServices, model::ParametricSurfaceServices and
// model::CamPictureServices.
void InstallContactDataServices();
// Lets the rail wheelset read the primitives and parameters of its picture.
void InstallRailWheelPictureServices();

}  // namespace zq::graphics
