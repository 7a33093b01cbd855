#pragma once
// The elements of the two standard arrow pictures: the straight arrow (a
// cone on a shaft, along z from 0 to 1.1) that animation vectors and force
// directions are drawn with, and the ring arrow that adds a torus around
// the shaft. The graphic objects that hold them are made by the graphic
// object's module from these elements.

#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"

namespace zq::graphics {

// The cone and the shaft, and with Ring the torus; without owner model.
std::vector<std::unique_ptr<TGraphicElement>> CreateArrowElements(bool Ring);

}  // namespace zq::graphics
