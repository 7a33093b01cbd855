#pragma once
// The standard pictures of drawn vectors (graphics::TAVector): the straight
// arrow of forces, normals and other directions, and the ring arrow of
// moments. Every element that draws a vector takes its picture here. The
// graphics unit installs the pictures at start-up and removes them at
// unload; until then vectors have no picture.

#include <functional>

namespace zq::graphics {
class TGraphicObject;
class TAVector;
}  // namespace zq::graphics

namespace zq::model {

// The picture of a vector: the ring arrow when Ring, else the straight one.
extern std::function<graphics::TGraphicObject*(bool Ring)> VectorArrowPicture;

// The installed picture, or null while none is installed.
inline graphics::TGraphicObject* StandardArrowPicture(bool Ring = false) {
  return VectorArrowPicture ? VectorArrowPicture(Ring) : nullptr;
}

}  // namespace zq::model
