#pragma once
// The spring picture of linear force elements: a graphic object of one 3D
// spring element. The force element lives below the graphics library and
// asks for it through model::SpringPictureServices, which
// InstallSpringPictures fills (program start-up, with the model's graphic
// objects).

namespace zq::graphics {

void InstallSpringPictures();

}  // namespace zq::graphics
