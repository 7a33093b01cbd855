#pragma once
// The pictures of the model's space curves: a line through the curve's
// points and a tube of rings along it, as graphic objects. The curve element
// lives below the graphics library and asks for them through
// model::CurvePictures, which InstallCurvePictures fills (program start-up,
// with the model's graphic objects).

namespace zq::graphics {

void InstallCurvePictures();

}  // namespace zq::graphics
