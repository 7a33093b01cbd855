#pragma once
// What graphic elements need of the graphics library and the host: deleting
// display lists, loading texture images, and the directory of the current
// model. The drawing layer installs the calls; without them elements keep
// no graphics-library objects (display lists are simply forgotten and
// textures are not loaded).

#include <cstdint>
#include <functional>
#include <string>

namespace zq::graphics {

struct TGraphicsLibrary {
  // Deletes one display list.
  std::function<void(uint32_t List)> DeleteList;
  // Loads the image file into a texture name; false, with the reason in
  // Why, when the file cannot be decoded.
  std::function<bool(const std::string& FileName, uint32_t& TextureID, std::string& Why)> LoadTexture;
  // The folder of the model being edited (empty when none).
  std::string ModelDirectory;
};

TGraphicsLibrary& GraphicsLibrary();

}  // namespace zq::graphics
