#pragma once
// Texture images of graphic elements and the graphics-library calls that
// elements need: images are decoded with libpng (.PNG), libjpeg (.JPG,
// .JPEG) or the windowing layer's image readers (.BMP, .TGA), and loaded
// into texture names of the current OpenGL context.

#include <cstdint>
#include <string>
#include <vector>

namespace zq::graphics::gl {

// An image as RGBA bytes, rows from the top.
struct TRgbaImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

// Decodes the file by its upper-cased extension; false, with the reason in
// Why, for an unknown extension or a file that cannot be decoded.
bool DecodeImage(const std::string& FileName, TRgbaImage& Image, std::string& Why);

// Decodes the file and loads it into TextureID (a new texture name when it
// is 0) of the current context; TextureID is left as it was on failure.
bool LoadTextureFile(const std::string& FileName, uint32_t& TextureID, std::string& Why);

// Lets graphic elements delete their display lists and load textures
// through the current OpenGL context.
void InstallGraphicsLibrary();

}  // namespace zq::graphics::gl
