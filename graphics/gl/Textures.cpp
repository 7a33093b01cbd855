// Decoding texture images and loading them into the OpenGL context.

#include "graphics/gl/Textures.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <jpeglib.h>
#include <png.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QPointer>
#include <QString>
#include <QThread>
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/Messages.h"
#include "base/Startup.h"
#include "graphics/GraphicsLibrary.h"
#include "platform/Dialogs.h"
#include "platform/rtl/Strings.h"

namespace zq::graphics::gl {

namespace {

// Uses libpng's simplified interface in two steps: the first call reads the header, the second
// decodes the pixels. Image is written only after both succeed, so a failure leaves it as it was.
bool DecodePng(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  png_image img;
  std::memset(&img, 0, sizeof img);
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, FileName.c_str())) {
    Why = img.message;
    return false;
  }
  // Asked for between the two steps: PNG_IMAGE_SIZE depends on the format, and the second call
  // converts palette, grey or RGB files to it. A 2 x 2 image needs 16 bytes.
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

// Manager has to stay the first member: libjpeg knows only its address, and JpegFail casts that
// address back to the whole record to reach Jump and Message.
struct TJpegError {
  jpeg_error_mgr Manager;
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// Takes the place of libjpeg's default error exit, which ends the program. libjpeg does not expect
// this handler to return, so it keeps the text and jumps back into DecodeJpegData.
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
  // setjmp answers 0 when called directly and 1 when JpegFail jumps here, so this branch runs for
  // an error in any libjpeg call below. The target must be set before the first of them.
  if (setjmp(err.Jump)) {
    std::snprintf(Message, JMSG_LENGTH_MAX, "%s", err.Message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, Data, Size);
  jpeg_read_header(&info, TRUE);
  // Set after the header is read, which fills in the defaults, and before decompression starts,
  // which fixes the output. This libjpeg-turbo colour space gives four bytes a pixel with an
  // opaque alpha.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  *Width = int(info.output_width);
  *Height = int(info.output_height);
  // The output sizes are known only once decompression has started. The cast makes the product
  // size_t, so a large picture does not overflow 32 bits.
  Out->resize(size_t(info.output_width) * info.output_height * 4);
  // jpeg_read_scanlines advances output_scanline, which both selects the next target row and ends
  // the loop. For an image 8 pixels wide, row 3 begins at byte 3 * 8 * 4 = 96.
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = Out->data() + size_t(info.output_scanline) * info.output_width * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

// Reads the whole file first, since DecodeJpegData works from memory; ReadJPGImage shares it for
// files and resources.
bool DecodeJpeg(const std::string& FileName, TRgbaImage& Image, std::string& Why) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) {
    Why = "The file cannot be opened.";
    return false;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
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
  // Whatever layout Qt chose for the file, four bytes a pixel in the order red, green, blue, alpha
  // come out, which the row copy below relies on.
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

// The extension keeps its dot and runs to the end of the name. A name without a dot gives an empty
// one, and "a.b/c" gives ".B/C"; both end in the last branch with the list of known types.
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

// ---------------------------------------------------------------------------
// Texture readers

namespace {

// Only the pointer is kept, so the table must outlive its use here or be replaced with null first.
// While it is null, each resource lookup fails.
const platform::TResourceTable* TextureResources = nullptr;

// The source of a reader: the file's bytes, or the resource's.
// False with the message of a missing resource.
bool ResourceBytes(const std::string& FileName, const char* Type, std::vector<uint8_t>& Bytes) {
  if (!TextureResources) return false;
  // "a.b.tga" with type TGA is looked up as "TGA/a": the name is cut at its first dot, not at its
  // last.
  const std::string name = std::string(Type) + "/" + FileName.substr(0, FileName.find('.'));
  const platform::TResourceEntry* e = platform::FindResource(*TextureResources, platform::rtRCData, name);
  if (!e) return false;
  Bytes.assign(e->Data, e->Data + e->Size);
  return true;
}

// An empty file succeeds with no bytes; the readers refuse it by their own size checks.
bool FileBytes(const std::string& FileName, std::vector<uint8_t>& Bytes) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) return false;
  Bytes.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return !f.bad();
}

// Assembles a little-endian number: 28 00 00 00 in hexadecimal is 40. The caller must have checked
// that four bytes from At exist, as nothing is tested here. The casts keep the shift of the top
// byte out of the sign bit of an int.
uint32_t U32(const std::vector<uint8_t>& B, size_t At) {
  return uint32_t(B[At]) | uint32_t(B[At + 1]) << 8 | uint32_t(B[At + 2]) << 16 | uint32_t(B[At + 3]) << 24;
}
uint16_t U16(const std::vector<uint8_t>& B, size_t At) { return uint16_t(B[At] | B[At + 1] << 8); }

// Answers false in every case, so a reader can set its message and leave in one return statement.
bool Fail(TTextureMessage& Msg, std::string Text, std::string Title) {
  Msg.Text = std::move(Text);
  Msg.Title = std::move(Title);
  return false;
}

void Show(const TTextureMessage& Msg) {
  // Nobody answers a box in an unattended run: the message is logged.
  if (base::IsUnattendedRun()) {
    base::ShowProgramMessage(Msg.Title + ": " + Msg.Text, base::mtWarning, {base::mbOK}, 0, false);
    return;
  }
  platform::TMessageRequest r;
  r.Text = Msg.Text;
  r.Caption = Msg.Title;
  r.Type = platform::mtWarning;
  r.Buttons = {platform::mbOK};
  platform::ShowMessageRequest(r);
}

// The step shared by all loaders after reading. The message is shown only for a failed read; a
// texture that cannot be made fails silently. TextureID is assigned last, so the caller keeps its
// old value on either failure.
bool Build(bool Read, const TTextureImage& Image, const TTextureMessage& Msg, uint32_t& TextureID) {
  if (!Read) {
    Show(Msg);
    return false;
  }
  const uint32_t id = CreateTexture(Image.Width, Image.Height, Image.Format, Image.Data.data());
  if (id == 0) return false;
  TextureID = id;
  return true;
}

}  // namespace

void SetTextureResources(const platform::TResourceTable* Table) { TextureResources = Table; }

// A bitmap: "BM", the 40-byte information header, 24 bits a pixel without
// palette, positive sizes whose rows (padded to 4 bytes) lie within the
// file after the data offset. Anything else is refused as unreadable data.
bool ReadBMPImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg) {
  std::vector<uint8_t> b;
  if (LoadFromResource) {
    if (!ResourceBytes(FileName, "BMP", b))
      return Fail(Msg, "File not found in resource - " + FileName, "BMP Texture");
  } else if (!FileBytes(FileName, b)) {
    return Fail(Msg, "Error opening " + FileName, "BMP Unit");
  }
  const std::string bad = LoadFromResource ? "Unable to read from resource - " + FileName : "Error reading bitmap data";
  // The size test must come first: the 14-byte file header and 40-byte information header make 54
  // bytes, and the fields read below all lie within them.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || U32(b, 14) != 40) return Fail(Msg, bad, "BMP Unit");
  const int32_t width = int32_t(U32(b, 18)), height = int32_t(U32(b, 22));
  const uint16_t bits = U16(b, 28);
  const uint32_t compression = U32(b, 30), colours = U32(b, 46), offset = U32(b, 10);
  // The limit of 32767 keeps width * height, at most 1073676289, within the int that SwapRGB
  // takes. A negative height marks a bitmap stored from the top and is refused, because rows are
  // taken as bottom first.
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767 || bits != 24 || compression != 0 ||
      colours != 0)
    return Fail(Msg, bad, "BMP Unit");
  // Rounds the row up to a multiple of 4: a width of 3 gives 9 bytes of pixels and 12 in the file.
  const size_t row = (size_t(width) * 3 + 3) / 4 * 4;
  // The offset is compared with the size before the subtraction, which would otherwise wrap
  // around. Dividing avoids a large product: 78 bytes with offset 54 leave 24, enough for two rows
  // of 12.
  if (offset < 54 || offset > b.size() || (b.size() - offset) / row < size_t(height)) return Fail(Msg, bad, "BMP Unit");
  Image.Width = width;
  Image.Height = height;
  Image.Format = GL_RGB;
  Image.Data.resize(size_t(width) * size_t(height) * 3);
  // Drops the padding and keeps the order of the rows, since the file and the pixel block both
  // start at the bottom.
  for (int y = 0; y < height; ++y)
    std::memcpy(Image.Data.data() + size_t(y) * size_t(width) * 3, b.data() + offset + size_t(y) * row,
                size_t(width) * 3);
  // Bitmaps store blue first, while the block is declared GL_RGB.
  SwapRGB(Image.Data.data(), width * height);
  return true;
}

// A file that cannot be opened is treated like an empty one, so it ends in the same message as a
// picture that does not decode. The decoder's own text is not passed on.
bool ReadJPGImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg) {
  std::vector<uint8_t> b;
  if (LoadFromResource) {
    if (!ResourceBytes(FileName, "JPEG", b))
      return Fail(Msg, "File not found in resource - " + FileName, "JPG Texture");
  } else if (!FileBytes(FileName, b)) {
    b.clear();
  }
  const std::string bad = LoadFromResource ? "Couldn't load JPG Resource - \"" + FileName + "\""
                                           : "Couldn't load JPG - \"" + FileName + "\"";
  char message[JMSG_LENGTH_MAX] = {0};
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  if (b.empty() || !DecodeJpegData(b.data(), (unsigned long)b.size(), &rgba, &w, &h, message) || w <= 0 || h <= 0)
    return Fail(Msg, bad, "BMP Unit");
  // Rows from the bottom, alpha 255.
  Image.Width = w;
  Image.Height = h;
  Image.Format = GL_RGBA;
  Image.Data.resize(rgba.size());
  const size_t rowBytes = size_t(w) * 4;
  // The decoder delivers rows from the top and the pixel block wants them from the bottom: with 8
  // rows, row 0 is filled from row 7.
  for (int i = 0; i < h; ++i)
    std::memcpy(Image.Data.data() + size_t(i) * rowBytes, rgba.data() + size_t(h - 1 - i) * rowBytes, rowBytes);
  for (size_t k = 3; k < Image.Data.size(); k += 4) Image.Data[k] = 255;
  return true;
}

// The order of the header checks decides which message appears, as the first one that fails
// returns.
bool ReadTGAImage(const std::string& FileName, bool LoadFromResource, TTextureImage& Image, TTextureMessage& Msg) {
  std::vector<uint8_t> b;
  if (LoadFromResource) {
    if (!ResourceBytes(FileName, "TGA", b))
      return Fail(Msg, "File not found in resource - " + FileName, "TGA Texture");
  } else {
    // The overload with an error code reports a failed lookup as false instead of throwing. A
    // directory counts as not found too.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(FileName, ec)) return Fail(Msg, "File not found  - " + FileName, "TGA Texture");
    // A file that cannot be opened or read is reported, not thrown.
    if (!FileBytes(FileName, b)) return Fail(Msg, "Couldn't read file \"" + FileName + "\".", "TGA File Error");
  }
  const std::string shortRead = LoadFromResource ? "Unable to read from resource - " + FileName
                                                 : "Couldn't read file \"" + FileName + "\".";
  const std::string shortTitle = LoadFromResource ? "BMP Unit" : "TGA File Error";
  // The header takes 18 bytes; the reads below and the subtraction of 18 rely on this test.
  if (b.size() < 18) return Fail(Msg, shortRead, shortTitle);
  const std::string pre = "Couldn't load \"" + FileName + "\". ";
  if (b[2] != 2) return Fail(Msg, pre + "Compressed TGA files not supported.", "TGA File Error");
  if (b[1] != 0) return Fail(Msg, pre + "Colormapped TGA files not supported.", "TGA File Error");
  const int bits = b[16];
  if (bits < 24) return Fail(Msg, pre + "Only 24 bit TGA files supported.", "TGA File Error");
  // Depths other than 24 and 32 bits have no pixel layout to convert.
  if (bits != 24 && bits != 32) return Fail(Msg, pre + "Only 24 bit TGA files supported.", "TGA File Error");
  const int w = U16(b, 12), h = U16(b, 14);
  const size_t bytes = size_t(bits / 8);
  const size_t size = size_t(w) * size_t(h) * bytes;
  // Only too few bytes are refused; data following the pixels is ignored. A 2 x 2 image of 24 bits
  // needs 12 bytes after the header.
  if (w == 0 || h == 0 || b.size() - 18 < size) return Fail(Msg, shortRead, shortTitle);
  Image.Width = w;
  Image.Height = h;
  Image.Format = bits == 24 ? GL_RGB : GL_RGBA;
  Image.Data.assign(b.begin() + 18, b.begin() + 18 + std::ptrdiff_t(size));
  // Turns blue-green-red into red-green-blue. The step is 3 or 4 bytes, so the alpha of a 32-bit
  // pixel stays where it is.
  for (size_t k = 0; k + 2 < Image.Data.size(); k += bytes) std::swap(Image.Data[k], Image.Data[k + 2]);
  return true;
}

void SwapRGB(uint8_t* Data, int Count) {
  if (!Data) return;
  for (int i = 0; i < Count; ++i) std::swap(Data[size_t(i) * 3], Data[size_t(i) * 3 + 2]);
}

// Needs a current context, in which the texture stays bound. Data must hold Width * Height pixels
// without gaps between rows.
uint32_t CreateTexture(int Width, int Height, unsigned Format, const uint8_t* Data) {
  GLuint id = 0;
  glGenTextures(1, &id);
  // OpenGL never hands out 0 as a new texture name, so it can stand for failure.
  if (id == 0) return 0;
  glBindTexture(GL_TEXTURE_2D, id);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  // The rows are packed. With the default alignment of 4, OpenGL would look for a row of three RGB
  // pixels every 12 bytes instead of every 9.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The sizes from the readers fit 16 bits: bitmaps stop at 32767, and Targa and JPEG store their
  // sizes in 16-bit fields.
  const int w = uint16_t(Width), h = uint16_t(Height);
  // GLU rescales the picture where its sizes are not powers of two, so the readers need not
  // restrict them.
  if (Format == GL_RGBA)
    gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, w, h, GL_RGBA, GL_UNSIGNED_BYTE, Data);
  else
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, w, h, GL_RGB, GL_UNSIGNED_BYTE, Data);
  return id;
}

namespace {
using TReader = bool (*)(const std::string&, bool, TTextureImage&, TTextureMessage&);
// Joins one reader with Build; the three loaders below differ only in the reader they pass.
bool LoadWith(TReader Reader, const std::string& FileName, uint32_t& TextureID, bool LoadFromResource) {
  TTextureImage img;
  TTextureMessage msg;
  const bool read = Reader(FileName, LoadFromResource, img, msg);
  return Build(read, img, msg, TextureID);
}
}  // namespace

bool LoadBMPTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource) {
  return LoadWith(ReadBMPImage, FileName, TextureID, LoadFromResource);
}

bool LoadJPGTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource) {
  return LoadWith(ReadJPGImage, FileName, TextureID, LoadFromResource);
}

bool LoadTGATexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource) {
  return LoadWith(ReadTGAImage, FileName, TextureID, LoadFromResource);
}

namespace {
// Takes four characters rather than the part after the last dot, so "x.jpeg" yields "JPEG", which
// matches none of the extensions compared with it. Shorter names come back whole.
std::string LastFour(const std::string& FileName) {
  const std::string up = zq::UpperCase(FileName);
  return up.size() >= 4 ? up.substr(up.size() - 4) : up;
}
}  // namespace

// The loaders' answers are dropped: on failure the caller sees only the message and an unchanged
// TextureID.
void LoadTexture(const std::string& FileName, uint32_t& TextureID, bool LoadFromResource) {
  const std::string ext = LastFour(FileName);
  if (ext == ".BMP") LoadBMPTexture(FileName, TextureID, LoadFromResource);
  if (ext == ".JPG") LoadJPGTexture(FileName, TextureID, LoadFromResource);
  if (ext == ".TGA") LoadTGATexture(FileName, TextureID, LoadFromResource);
}

namespace {

// The context textures are made in when no view's context is current (an
// element copied or edited between frames). It shares the views' group
// (every context of the program shares with the global one), so its
// textures show in every view; it lives as long as the application.
struct TLoaderContext {
  // Both objects are children of the application, which deletes them. The guarded pointers then
  // turn null instead of dangling, and EnsureCurrentContext tests them before each use.
  QPointer<QOpenGLContext> Context;
  QPointer<QOffscreenSurface> Surface;
  // Remembers a failed creation, so that later textures give up at once instead of trying again.
  bool Failed = false;
};

TLoaderContext& LoaderContext() {
  static TLoaderContext c;
  return c;
}

// Makes a context of the views' group current when none is; Made tells
// whether this did. False when there is none to be had: no windowing
// layer, another thread than the windows', no shared group, no OpenGL.
bool EnsureCurrentContext(bool& Made) {
  Made = false;
  // A context that is already current is used as it is. Made stays false, which tells the caller
  // not to release it.
  if (QOpenGLContext::currentContext()) return true;
  auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
  // Qt wants the offscreen surface created on the application's thread, and a context can be made
  // current only on the thread it belongs to.
  if (!app || QThread::currentThread() != app->thread()) return false;
  QOpenGLContext* share = QOpenGLContext::globalShareContext();
  if (!share) return false;
  TLoaderContext& l = LoaderContext();
  if (!l.Context || !l.Surface) {
    if (l.Failed) return false;
    auto* ctx = new QOpenGLContext(app);
    // Format and share group take effect only when set before create().
    ctx->setFormat(share->format());
    ctx->setShareContext(share);
    auto* surface = new QOffscreenSurface(nullptr, app);
    if (!ctx->create()) {
      delete ctx;
      delete surface;
      l.Failed = true;
      return false;
    }
    // Uses the format the context really got, which may differ from the one requested, so that
    // surface and context match.
    surface->setFormat(ctx->format());
    surface->create();
    if (!surface->isValid()) {
      delete ctx;
      delete surface;
      l.Failed = true;
      return false;
    }
    l.Context = ctx;
    l.Surface = surface;
  }
  if (!l.Context->makeCurrent(l.Surface)) return false;
  Made = true;
  return true;
}

}  // namespace

// Why is written only for a wrong extension; later failures leave it as it came in, so callers
// should pass it empty to tell the two apart. The extension is tested before a context is sought,
// so that refusal works without OpenGL too.
bool LoadTextureFile(const std::string& FileName, uint32_t& TextureID, std::string& Why) {
  const std::string ext = LastFour(FileName);
  if (ext != ".BMP" && ext != ".JPG" && ext != ".TGA") {
    Why = "Texture pictures are read from .bmp, .jpg and .tga files.";
    return false;
  }
  // Without OpenGL nothing can be drawn, textured or not: nothing to tell.
  bool made = false;
  if (!EnsureCurrentContext(made)) return false;
  bool loaded = false;
  if (ext == ".BMP") loaded = LoadBMPTexture(FileName, TextureID, false);
  if (ext == ".JPG") loaded = LoadJPGTexture(FileName, TextureID, false);
  if (ext == ".TGA") loaded = LoadTGATexture(FileName, TextureID, false);
  // Releases only the context made current here; a view's context stays current for the drawing
  // that goes on after the call.
  if (made) LoaderContext().Context->doneCurrent();
  return loaded;
}

void InstallGraphicsLibrary() {
  GraphicsLibrary().DeleteList = [](uint32_t List) {
    // A list lives in the views' group; without a current context there is
    // nothing to delete it from (it goes with the group).
    if (QOpenGLContext::currentContext()) glDeleteLists(List, 1);
  };
  GraphicsLibrary().LoadTexture = LoadTextureFile;
}

// Assigns a fresh record, which resets every member of the shared one and not just the two set
// above.
void RemoveGraphicsLibrary() { GraphicsLibrary() = TGraphicsLibrary{}; }

}  // namespace zq::graphics::gl
