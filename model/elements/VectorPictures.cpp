/*
 * Defines the shared arrow picture callback, which starts out empty.
 */
#include "model/elements/VectorPictures.h"

namespace zq::model {

std::function<graphics::TGraphicObject*(bool Ring)> VectorArrowPicture;

}  // namespace zq::model
