// Decoding texture images and loading them into the OpenGL context.

#include "graphics/gl/Textures.h"

#include <GL/gl.h>
#include <jpeglib.h>
#include <png.h>

#include <QImage>
#include <QString>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "graphics/GraphicsLibrary.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics::gl {

namespace {

bool DecodePng(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, FileName.c_str())) {
    Why = img.message;
    return false;
  }
  img.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(img));
  if (!png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr)) {
    Why = img.message;
    png_image_free(&img);
    return false;
  }
  Image.Width = int(img.width);
  Image.Height = int(img.height);
  Image.Pixels = std::move(pixels);
  return true;
}

struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

void JpegFail(j_common_ptr Info) {
  auto* e = reinterpret_cast<TJpegError*>(Info->err);
  Info->err->format_message(Info, e->Message);
  std::longjmp(e->Jump, 1);
}

// Only plain data lives in this frame, so the jump back skips no
// destructors; Out belongs to the caller.
bool DecodeJpegData(const unsigned char* Data, unsigned long Size, std::vector<uint8_t>* Out, int* Width,
                    int* Height, char* Message) {
  jpeg_decompress_struct info;
  TJpegError err;
  info.err = jpeg_std_error(&err.Manager);
  err.Manager.error_exit = JpegFail;
  err.Message[0] = 0;
  if (setjmp(err.Jump)) {
    std::snprintf(Message, JMSG_LENGTH_MAX, "%s", err.Message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, Data, Size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  *Width = int(info.output_width);
  *Height = int(info.output_height);
  Out->resize(size_t(info.output_width) * info.output_height * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Out->data() + size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool DecodeJpeg(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) {
    Why = "The file cannot be opened.";
    return false;
  }
  std::vector<unsigned char> data((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  if (data.empty()) {
    Why = "The file is empty.";
    return false;
  }
  char message[JMSG_LENGTH_MAX] = {0};
  std::vector<uint8_t> pixels;
  int w = 0, h = 0;
  if (!DecodeJpegData(data.data(), (unsigned long)data.size(), &pixels, &w, &h, message)) {
    Why = message;
    return false;
  }
  Image.Width = w, Image.Height = h;
  Image.Pixels = std::move(pixels);
  return true;
}

bool DecodeWithWindowingLayer(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  QImage img(QString::fromStdString(FileName));
  if (img.isNull()) {
    Why = "The image cannot be decoded.";
    return false;
  }
  img = img.convertToFormat(QImage::Format_RGBA8888);
  Image.Width = img.width();
  Image.Height = img.height();
  Image.Pixels.resize(size_t(Image.Width) * size_t(Image.Height) * 4);
  for (int y = 0; y < Image.Height; ++y)
    std::memcpy(Image.Pixels.data() + size_t(y) * size_t(Image.Width) * 4, img.constScanLine(y),
                size_t(Image.Width) * 4);
  return true;
}

}  // namespace

bool DecodeImage(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  const size_t dot = FileName.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : zq::UpperCase(FileName.substr(dot));
  bool ok = false;
  if (ext == ".PNG") ok = DecodePng(FileName, Image, Why);
  else if (ext == ".JPG" || ext == ".JPEG") ok = DecodeJpeg(FileName, Image, Why);
  else if (ext == ".BMP" || ext == ".TGA") ok = DecodeWithWindowingLayer(FileName, Image, Why);
  else Why = "Texture images are read from .bmp, .jpg, .tga and .png files.";
  return ok && Image.Width > 0 && Image.Height > 0;
}

bool LoadTextureFile(const std::string& FileName, uint32_t& TextureID, std::string& Why) {
  TRgbaImage img;
  if (!DecodeImage(FileName, img, Why)) return false;
  GLuint id = TextureID;
  if (id == 0) glGenTextures(1, &id);
  if (id == 0) {
    Why = "There is no OpenGL context for the texture.";
    return false;
  }
  // OpenGL reads rows from the bottom: the first row of the image goes to
  // t = 1.
  std::vector<uint8_t> flipped(img.Pixels.size());
  const size_t row = size_t(img.Width) * 4;
  for (int y = 0; y < img.Height; ++y)
    std::memcpy(flipped.data() + size_t(img.Height - 1 - y) * row, img.Pixels.data() + size_t(y) * row, row);
  glBindTexture(GL_TEXTURE_2D, id);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, img.Width, img.Height, 0, GL_RGBA, GL_UNSIGNED_BYTE, flipped.data());
  glBindTexture(GL_TEXTURE_2D, 0);
  TextureID = id;
  return true;
}

void InstallGraphicsLibrary() {
  GraphicsLibrary().DeleteList = [](uint32_t List) { glDeleteLists(List, 1); };
  GraphicsLibrary().LoadTexture = LoadTextureFile;
}

}  // namespace zq::graphics::gl
