#pragma once
// The two standard arrow pictures: the straight arrow (a cone on a shaft,
// along z from 0 to 1.1) that animation vectors and force directions are
// drawn with, and the ring arrow that adds a torus around the shaft. The
// graphics unit makes both graphic objects at start-up, offers them as the
// pictures of drawn vectors (model/elements/VectorPictures.h) and frees them
// at unload.

#include <memory>
#include <vector>

#include "graphics/GraphicElement.h"

namespace zq::graphics {

// The cone and the shaft, and with Ring the torus; without owner model.
std::vector<std::unique_ptr<TGraphicElement>> CreateArrowElements(bool Ring);

class TGraphicObject;
// The two pictures, without owner; null outside start-up and unload.
extern TGraphicObject* ArrowObject;
extern TGraphicObject* RingArrowObject;
// A new graphic object of the arrow's elements, refreshed.
std::unique_ptr<TGraphicObject> CreateArrowObject();
std::unique_ptr<TGraphicObject> CreateRingArrowObject();
// Makes both pictures (once) and installs them as the vectors' pictures.
void InitArrowObjects();
// Removes the vectors' pictures and frees both objects.
void FreeArrowObjects();

}  // namespace zq::graphics
