#pragma once
// What graphic elements need of the graphics library: deleting display
// lists and loading texture images. The drawing layer installs the calls
// (the 3D windows' unit start-up); without them elements keep no
// graphics-library objects (display lists are simply forgotten and
// textures are not loaded).

#include <cstdint>
#include <functional>
#include <string>

namespace zq::graphics {

struct TGraphicsLibrary {
  // Deletes one display list.
  std::function<void(uint32_t List)> DeleteList;
  // Loads the image file into a texture name; false, with the reason in
  // Why, when the file cannot be decoded (an empty Why: the reader has
  // told the user itself, or there is no OpenGL to load into).
  std::function<bool(const std::string& FileName, uint32_t& TextureID, std::string& Why)> LoadTexture;

  template <class F>
  void VisitHooks(F&& Visit) {
    Visit("DeleteList", DeleteList);
    Visit("LoadTexture", LoadTexture);
  }
};

TGraphicsLibrary& GraphicsLibrary();

}  // namespace zq::graphics
