#pragma once
// Texture pictures of graphic elements: BMP, JPG and TGA images read from a
// file or from the program's own resources and turned into a texture object
// of the OpenGL context that is current. The readers show their message
// (modal, OK only; logged in an unattended run) and answer false when a
// picture cannot be used; the element then stays untextured.
//
// Besides, the generic image decoder of the module (PNG, JPEG, BMP, TGA as
// RGBA rows from the top) for the other pictures of the program.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Resources.h"

namespace zq::graphics::gl {

// An image as RGBA bytes, rows from the top.
struct TRgbaImage {
  int Width = 0, Height = 0;
  std::vector<uint8_t> Pixels;
};

// Decodes the file by its upper-cased extension; false, with the reason in
// Why, for an unknown extension or a file that cannot be decoded.
bool DecodeImage(const std::string& FileName, TRgbaImage& Image, std::string& Why);

// ---- texture readers
// A pixel block for CreateTexture: Width x Height pixels, bottom row first,
// 3 bytes (GL_RGB) or 4 bytes (GL_RGBA) a pixel.
struct TTextureImage {
  int Width = 0, Height = 0;
  unsigned Format = 0;
  std::vector<uint8_t> Data;
};
// The message of a reader that failed, and its title.
struct TTextureMessage {
  std::string Text, Title;
};

// The resources looked up in resource mode: rtRCData entries named
// "<TYPE>/<name>" (types BMP, JPEG, TGA; the name is the file name before
// its first "."). None at start-up.
void SetTextureResources(const platform::TResourceTable* Table);

// The readers without OpenGL: the pixel block, or false with the message.
bool ReadBMPImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg);
bool ReadJPGImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg);
bool ReadTGAImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg);

// Exchanges the first and third byte of each of Count 3-byte pixels.
void SwapRGB(uint8_t* Data, int Count);
// A new texture object of the current context (modulated by the lit
// material, linear filters, mipmaps), left bound; its name.
uint32_t CreateTexture(int Width, int Height, unsigned Format, const uint8_t* Data);
// Read, texture and name in TextureID (unchanged on failure, after the
// reader's message).
bool LoadBMPTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource);
bool LoadJPGTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource);
bool LoadTGATexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource);
// Calls the reader of the name's extension (".BMP", ".JPG", ".TGA", in
// any case); other names load nothing.
void LoadTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource);

// What graphic elements call: the reader of the extension, false without
// one (Why says so) or when the reader failed (it showed its message; Why
// is empty). Where no OpenGL context is current, the texture is made in a
// context of the views' share group (so it shows in every view); false with
// an empty Why when there is no OpenGL at all.
bool LoadTextureFile(const std::string& FileName, uint32_t& TextureID, std::string& Why);

// Lets graphic elements delete their display lists and load textures
// through the OpenGL contexts of the views (the 3D windows' unit start-up
// runs it); RemoveGraphicsLibrary takes the calls back.
void InstallGraphicsLibrary();
void RemoveGraphicsLibrary();

}  // namespace zq::graphics::gl
