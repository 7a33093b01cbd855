// Texture images decode with the system's image libraries, a textured
// element's quad draws with its texture and reads back, and releasing a
// mesh deletes its display lists. The drawing tests need a display with
// OpenGL (run under xvfb-run); without one they skip and say why.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>

#include "base/LocalisedStrings.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicsLibrary.h"
#include "graphics/gl/Textures.h"
#include "platform/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"

namespace zq::graphics::gl {
namespace {

namespace fs = std::filesystem;

// A 2 x 2 image: red, green on the top row; blue, white below.
const uint8_t Quadrants[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};

// Gives each test its own files: the directory is made before the test and removed with its
// contents afterwards. The process id in its name keeps runs at the same time apart.
class Images : public ::testing::Test {
 protected:
  void SetUp() override {
    Dir = fs::temp_directory_path() / ("zq_gl_textures_" + std::to_string(::getpid()));
    fs::create_directories(Dir);
  }
  void TearDown() override { fs::remove_all(Dir); }
  std::string WritePng(const std::string& Name) {
    const std::string f = (Dir / Name).string();
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    img.width = 2, img.height = 2, img.format = PNG_FORMAT_RGBA;
    // A row stride of 0 tells libpng that the rows are packed, so Quadrants is read as two rows of
    // 8 bytes from the top.
    EXPECT_TRUE(png_image_write_to_file(&img, f.c_str(), 0, Quadrants, 0, nullptr));
    return f;
  }
  // An 8 x 8 JPEG of one colour.
  std::string WriteJpeg(const std::string& Name, uint8_t R, uint8_t G, uint8_t B) {
    const std::string f = (Dir / Name).string();
    FILE* out = std::fopen(f.c_str(), "wb");
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = 8, c.image_height = 8, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    // The highest quality keeps the loss small enough for the tolerance of 3 with which the tests
    // compare colours.
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[24];
    // One row of 8 pixels, 24 bytes, is filled once and written for all eight lines.
    for (int i = 0; i < 8; ++i) row[3 * i] = R, row[3 * i + 1] = G, row[3 * i + 2] = B;
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (c.next_scanline < 8) {
      JSAMPROW r = row;
      jpeg_write_scanlines(&c, &r, 1);
    }
    // Writes what is still buffered to the file, so it must come before fclose.
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
    return f;
  }
  // A 24-bit bitmap of RGB pixels given from the top row, rows padded to 4
  // bytes, stored bottom row first in blue-green-red.
  std::string WriteBmp(const std::string& Name, int W, int H, const std::vector<uint8_t>& TopDownRgb) {
    return WriteBytes(Name, BmpBytes(W, H, TopDownRgb));
  }
  // Kept apart from the writing so that tests can damage the bytes first. Fields not set here stay
  // zero, among them the compression and colour count that ReadBMPImage wants to be zero. A 3 x 2
  // image takes 54 + 2 * 12 = 78 bytes.
  static std::vector<uint8_t> BmpBytes(int W, int H, const std::vector<uint8_t>& TopDownRgb) {
    const size_t row = (size_t(W) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> b(54 + row * size_t(H), 0);
    // Stores the low byte first, the order in which U32 of the readers puts numbers together.
    auto put32 = [&](size_t at, uint32_t v) {
      for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
    };
    b[0] = 'B', b[1] = 'M';
    put32(2, uint32_t(b.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(W));
    put32(22, uint32_t(H));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < H; ++y)
      for (int x = 0; x < W; ++x) {
        // File row y comes from row H - 1 - y of the input: with two rows, the first one stored is
        // the lower one.
        const uint8_t* p = &TopDownRgb[(size_t(H - 1 - y) * size_t(W) + size_t(x)) * 3];
        uint8_t* q = &b[54 + size_t(y) * row + size_t(x) * 3];
        q[0] = p[2], q[1] = p[1], q[2] = p[0];
      }
    return b;
  }
  std::string WriteBytes(const std::string& Name, const std::vector<uint8_t>& Bytes) {
    const std::string f = (Dir / Name).string();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // when its name is returned.
    std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(Bytes.data()), std::streamsize(Bytes.size()));
    return f;
  }
  // An uncompressed Targa image: header, then the pixels as given.
  static std::vector<uint8_t> TgaBytes(int Type, int ColourMap, int W, int H, int Bits,
                                       const std::vector<uint8_t>& Pixels) {
    // Pixels are appended without comparing them with W and H, which lets a test build a file with
    // too little data.
    std::vector<uint8_t> b(18, 0);
    b[1] = uint8_t(ColourMap), b[2] = uint8_t(Type);
    b[12] = uint8_t(W), b[13] = uint8_t(W >> 8), b[14] = uint8_t(H), b[15] = uint8_t(H >> 8), b[16] = uint8_t(Bits);
    b.insert(b.end(), Pixels.begin(), Pixels.end());
    return b;
  }
  fs::path Dir;
};

// The readers of texture pictures: rows from the bottom, RGB for bitmaps
// (padded rows decoded right) and 24-bit Targa files, RGBA for JPEG
// (opaque) and 32-bit Targa files; every damaged or unsupported picture is
// refused with its reader's message and title.
TEST_F(Images, TextureReadersAndTheirMessages) {
  // 3 x 2, rows of 9 bytes padded to 12.
  const std::vector<uint8_t> top = {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 40, 50, 60, 70, 80, 90};
  TTextureImage img;
  TTextureMessage msg;
  // Passing the writer's result straight on also checks that the padding it adds is removed by the
  // reader.
  ASSERT_TRUE(ReadBMPImage(WriteBmp("p.bmp", 3, 2, top), false, img, msg)) << msg.Text;
  EXPECT_EQ(img.Width, 3);
  EXPECT_EQ(img.Format, unsigned(GL_RGB));
  // The same six pixels with the two rows exchanged and no padding: 18 bytes instead of the 24 in
  // the file.
  const std::vector<uint8_t> bottomUp = {10, 20, 30, 40, 50, 60, 70, 80, 90, 255, 0, 0, 0, 255, 0, 0, 0, 255};
  EXPECT_EQ(img.Data, bottomUp);

  // Damaged bitmaps: each refused as unreadable data.
  const std::vector<uint8_t> good = BmpBytes(3, 2, top);
  // Each case changes a fresh copy of the good file, so it is refused for its own damage and not
  // for that of an earlier case.
  auto damaged = [&](std::function<void(std::vector<uint8_t>&)> Change) {
    std::vector<uint8_t> b = good;
    Change(b);
    return b;
  };
  auto set32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
  };
  // Together the cases reach each of the reader's three refusals. "header only" has 30 of the 54
  // bytes needed; "offset beyond" points to 1000 in a file of 78; "short data" leaves 23 bytes,
  // which divided by 12 is one whole row where two are wanted.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"magic", damaged([](auto& b) { b[0] = 'X'; })},
      {"core header", damaged([&](auto& b) { set32(b, 14, 12); })},
      {"8 bits with palette", damaged([&](auto& b) { b[28] = 8, set32(b, 46, 256); })},
      {"palette on 24 bits", damaged([&](auto& b) { set32(b, 46, 4); })},
      {"negative height", damaged([&](auto& b) { set32(b, 22, uint32_t(-2)); })},
      {"huge width", damaged([&](auto& b) { set32(b, 18, 0x7FFFFFFF); })},
      {"short data", damaged([](auto& b) { b.resize(b.size() - 1); })},
      {"offset beyond", damaged([&](auto& b) { set32(b, 10, 1000); })},
      {"header only", damaged([](auto& b) { b.resize(30); })},
  };
  for (const auto& [what, bytes] : cases) {
    // Cleared so that the message of the case before cannot satisfy the comparison.
    msg = {};
    EXPECT_FALSE(ReadBMPImage(WriteBytes("d.bmp", bytes), false, img, msg)) << what;
    EXPECT_EQ(msg.Text, "Error reading bitmap data") << what;
    EXPECT_EQ(msg.Title, "BMP Unit") << what;
  }
  // A missing file gets a message of its own, different from that for damaged data.
  EXPECT_FALSE(ReadBMPImage((Dir / "none.bmp").string(), false, img, msg));
  EXPECT_EQ(msg.Text, "Error opening " + (Dir / "none.bmp").string());

  // Targa: 24 bits swapped to RGB, 32 bits keep alpha; the checks in order.
  ASSERT_TRUE(ReadTGAImage(WriteBytes("c.tga", TgaBytes(2, 0, 1, 1, 24, {1, 2, 3})), false, img, msg));
  EXPECT_EQ(img.Data, (std::vector<uint8_t>{3, 2, 1}));
  // The fourth byte, 77, must stay in place while the first and third change sides.
  ASSERT_TRUE(ReadTGAImage(WriteBytes("a.tga", TgaBytes(2, 0, 1, 1, 32, {1, 2, 3, 77})), false, img, msg));
  EXPECT_EQ(img.Format, unsigned(GL_RGBA));
  EXPECT_EQ(img.Data, (std::vector<uint8_t>{3, 2, 1, 77}));
  struct TTga {
    std::vector<uint8_t> Bytes;
    std::string Text;
  };
  // Every case is written to this one path, because the expected messages contain the file name.
  const std::string t = (Dir / "t.tga").string();
  const std::string pre = "Couldn't load \"" + t + "\". ";
  // The cases follow the order of the reader's checks. The second breaks two rules, type 1 and a
  // colour map, and shows that the type is tested first. The fifth declares 2 x 2 pixels, 12
  // bytes, but brings 3; the last is shorter than the 18-byte header.
  for (const TTga& c : {TTga{TgaBytes(10, 0, 1, 1, 24, {1, 2, 3}), pre + "Compressed TGA files not supported."},
                        TTga{TgaBytes(1, 1, 1, 1, 24, {1, 2, 3}), pre + "Compressed TGA files not supported."},
                        TTga{TgaBytes(2, 1, 1, 1, 24, {1, 2, 3}), pre + "Colormapped TGA files not supported."},
                        TTga{TgaBytes(2, 0, 1, 1, 16, {1, 2}), pre + "Only 24 bit TGA files supported."},
                        TTga{TgaBytes(2, 0, 2, 2, 24, {1, 2, 3}), "Couldn't read file \"" + t + "\"."},
                        TTga{{0, 0, 2}, "Couldn't read file \"" + t + "\"."}}) {
    WriteBytes("t.tga", c.Bytes);
    msg = {};
    EXPECT_FALSE(ReadTGAImage(t, false, img, msg));
    EXPECT_EQ(msg.Text, c.Text);
    EXPECT_EQ(msg.Title, "TGA File Error");
  }
  // A missing file is noticed before any bytes are read and carries another title than the errors
  // in the content.
  EXPECT_FALSE(ReadTGAImage((Dir / "none.tga").string(), false, img, msg));
  EXPECT_EQ(msg.Text, "File not found  - " + (Dir / "none.tga").string());
  EXPECT_EQ(msg.Title, "TGA Texture");

  // JPEG: opaque RGBA.
  ASSERT_TRUE(ReadJPGImage(WriteJpeg("c.jpg", 200, 40, 90), false, img, msg));
  EXPECT_EQ(img.Format, unsigned(GL_RGBA));
  // JPEG is lossy, so the colour is compared with a tolerance; alpha is set by the reader and must
  // be exact.
  EXPECT_NEAR(img.Data[0], 200, 3);
  EXPECT_EQ(img.Data[3], 255);
  { std::ofstream(Dir / "bad.jpg") << "x"; }
  // One letter is no JPEG. libjpeg's error has to come back as a plain false with the reader's
  // message, not end the program.
  EXPECT_FALSE(ReadJPGImage((Dir / "bad.jpg").string(), false, img, msg));
  EXPECT_EQ(msg.Text, "Couldn't load JPG - \"" + (Dir / "bad.jpg").string() + "\"");

  // Resources: the name before the first dot, under its type.
  const std::vector<uint8_t> tga = TgaBytes(2, 0, 1, 1, 24, {5, 6, 7});
  // The entry is called "TGA/a" although the file asked for is "a.b.tga", which proves that the
  // name is cut at the first dot.
  const platform::TResourceEntry entries[] = {{platform::rtRCData, 0, 0, "TGA/a", tga.data(), uint32_t(tga.size())}};
  const platform::TResourceTable table{1, entries};
  SetTextureResources(&table);
  EXPECT_TRUE(ReadTGAImage("a.b.tga", true, img, msg));
  EXPECT_EQ(img.Data, (std::vector<uint8_t>{7, 6, 5}));
  EXPECT_FALSE(ReadTGAImage("wood.tga", true, img, msg));
  EXPECT_EQ(msg.Text, "File not found in resource - wood.tga");
  // The table and its bytes are local to this test and the readers keep only a pointer, so it is
  // taken back before they go.
  SetTextureResources(nullptr);

  // The dispatch: by the last four characters in any case; .jpeg loads
  // nothing and shows nothing.
  std::vector<platform::TMessageRequest> shown;
  // Collects the messages and answers OK, so no box waits for a click; the handler before it is
  // kept and put back below.
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    shown.push_back(r);
    return platform::TMessageAnswer{platform::mrOk};
  });
  // Any value but 0 would do: it shows at the end that failed loads leave the name alone.
  uint32_t id = 7;
  LoadTexture((Dir / "gone.Bmp").string(), id, false);
  LoadTexture((Dir / "GONE.BMP").string(), id, false);
  LoadTexture((Dir / "c.jpeg").string(), id, false);
  platform::SetMessageHandler(old);
  // Two of the three calls reach the bitmap reader and fail on a missing file. The third ends in
  // "JPEG" without a dot and reaches no reader.
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].Text, "Error opening " + (Dir / "gone.Bmp").string());
  EXPECT_EQ(shown[0].Caption, "BMP Unit");
  EXPECT_EQ(id, 7u);
  std::string why;
  // The extension is refused before a context is looked for, so this needs no display, and the
  // reason must be filled in.
  EXPECT_FALSE(LoadTextureFile((Dir / "c.jpeg").string(), id, why));
  EXPECT_FALSE(why.empty());
}

TEST_F(Images, DecodeByExtension) {
  TRgbaImage img;
  std::string why;
  ASSERT_TRUE(DecodeImage(WritePng("q.png"), img, why)) << why;
  ASSERT_EQ(img.Width, 2);
  ASSERT_EQ(img.Height, 2);
  // PNG keeps every byte, so all 16 must match exactly and in order from the top.
  EXPECT_EQ(0, std::memcmp(img.Pixels.data(), Quadrants, 16));

  // Written in capitals to show that the case of the extension does not matter.
  ASSERT_TRUE(DecodeImage(WriteJpeg("c.JPG", 200, 40, 90), img, why)) << why;
  EXPECT_EQ(img.Width, 8);
  EXPECT_NEAR(img.Pixels[0], 200, 3);
  EXPECT_NEAR(img.Pixels[1], 40, 3);
  EXPECT_NEAR(img.Pixels[2], 90, 3);
  EXPECT_EQ(img.Pixels[3], 255);

  // The image wraps Quadrants without copying it, which is fine here because the array is constant
  // and lasts as long as the program.
  QImage bmp(Quadrants, 2, 2, QImage::Format_RGBA8888);
  ASSERT_TRUE(bmp.save(QString::fromStdString((Dir / "q.bmp").string()), "BMP"));
  ASSERT_TRUE(DecodeImage((Dir / "q.bmp").string(), img, why)) << why;
  // Pixel 2 is the first of the second row, so its blue byte is 4 * 2 + 2 = 10. Blue here shows
  // that the rows come from the top, although bitmaps usually store them from the bottom.
  EXPECT_EQ(img.Pixels[4 * 2 + 2], 255);  // blue, bottom left
  EXPECT_EQ(img.Pixels[4 * 2 + 0], 0);

  // Not an image, cut short, unknown extension: refused with a reason.
  { std::ofstream(Dir / "bad.png") << "no png here"; }
  EXPECT_FALSE(DecodeImage((Dir / "bad.png").string(), img, why));
  EXPECT_FALSE(why.empty());
  const std::string jpg = WriteJpeg("cut.jpg", 1, 2, 3);
  // Forty bytes still begin like a JPEG but end before the image sizes, so the decoder itself has
  // to report the error.
  fs::resize_file(jpg, 40);
  // Emptied because the text left by the PNG case would pass the check below.
  why.clear();
  EXPECT_FALSE(DecodeImage(jpg, img, why));
  EXPECT_FALSE(why.empty());
  { std::ofstream(Dir / "empty.jpg"); }
  EXPECT_FALSE(DecodeImage((Dir / "empty.jpg").string(), img, why));
  // This file is not created: the extension alone is enough for the refusal.
  EXPECT_FALSE(DecodeImage((Dir / "q.gif").string(), img, why));
}

TEST_F(Images, TexturedQuadDrawsAndListsAreReleased) {
  std::string why;
  // Tested first, as everything below needs a context; the reason for skipping goes into the
  // test's output.
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk};
  });
  // Connects the elements with OpenGL: without these calls neither the texture nor the display
  // list below could be handled by them.
  InstallGraphicsLibrary();

  // A unit square polygon, textured with the quadrant image.
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::POLYGON);
  auto& p = std::get<IPolyRec>(E.inpelem);
  p.PointList = {{{"-1", "-1", "0"}}, {{"1", "-1", "0"}}, {{"1", "1", "0"}}, {{"-1", "1", "0"}}};
  // Points are numbered from 1, so the face uses all four, counter-clockwise from the lower left
  // corner.
  p.FaceList = {TPolyFace{1, {1, 2, 3, 4}}};
  E.GetDataGraphElem(true);
  E.fTextured = true;
  // The pixels are given from the top, as WriteBmp expects: red and green, then blue and white.
  E.TextureFileName = WriteBmp("q.bmp", 2, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255});
  // A second element whose texture cannot be decoded.
  TGraphicElement Bad;
  Bad.fTextured = true;
  Bad.TextureFileName = (Dir / "bad.bmp").string();
  { std::ofstream(Bad.TextureFileName) << "x"; }
  // Declared outside the paint handler because painting may happen more than once, while the list
  // is to be made only the first time.
  GLuint list = 0;
  bool listWasThere = false, listGone = false;

  ui::TForm form(nullptr);
  form.SetClientSize(64, 64);
  auto* gl = new ui::TGLCanvas(&form);
  gl->SetParent(&form);
  gl->SetAlign(ui::alClient);
  // Loads both textures once. The damaged one must produce a single message and leave its element
  // without a texture.
  gl->OnInit = [&](TObject*) {
    E.InitTexture();
    Bad.InitTexture();
  };
  gl->OnPaint = [&](TObject*) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The view spans exactly the quad's -1..1 in both directions, so the quad fills the window and
    // each of the four texels covers a quarter of it.
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, E.TextureID);
    // Overrides the modulation that CreateTexture set up, so the pixels show the bare texture
    // colours whatever the current colour is.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const DpolyRec& f = E.datelem->apoly[0];
    const double s[4][2] = {{f.TexCoordX1, f.TexCoordY1},
                            {f.TexCoordX2, f.TexCoordY2},
                            {f.TexCoordX3, f.TexCoordY3},
                            {f.TexCoordX4, f.TexCoordY4}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
      // The face's point numbers start at 1 and the point list at 0, hence the subtraction; the
      // coordinates stand in elements 1 to 3 of a point.
      const auto& v = E.datelem->apnt[size_t(f.d_apntp[size_t(k)] - 1)];
      glTexCoord2d(s[k][0], s[k][1]);
      glVertex3d(v[1], v[2], v[3]);
    }
    glEnd();
    glDisable(GL_TEXTURE_2D);
    // A display list on a tessellated face goes with the mesh.
    if (list == 0) {
      list = glGenLists(1);
      glNewList(list, GL_COMPILE);
      // The list is compiled and never called, so this lone command has no effect; it only gives
      // the list some content.
      glEnd();
      glEndList();
      // Asked before the release: otherwise a list that never existed would pass as deleted.
      listWasThere = glIsList(list);
      DsplRec& m = *E.datelem;
      m.apoly[0].PolyOptions.Include(poNonConvex);
      m.apoly[0].EdgeCallList = list;
      // FreeGrDataElem gives up the mesh, so a copy is set aside and put back for later paints,
      // which still need the points and faces.
      auto keep = std::make_unique<DsplRec>(m);
      E.FreeGrDataElem();
      listGone = !glIsList(list);
      E.datelem = std::move(keep);
      // The copy still carries the name of the deleted list. Cleared, it cannot make a later
      // release delete that name a second time.
      E.datelem->apoly[0].EdgeCallList = 0;
    }
  };
  form.Show();
  ui::testing::Settle();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(gl->ReadPixels(rgba, w, h));
  // The handler and the library calls are shared by the whole program, so both are put back before
  // the results are checked.
  platform::SetMessageHandler(old);
  GraphicsLibrary() = TGraphicsLibrary{};

  EXPECT_NE(E.TextureID, 0u);
  EXPECT_EQ(Bad.TextureID, 0u);
  // Only the damaged bitmap may report anything, and only once.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Error reading bitmap data");
  EXPECT_TRUE(listWasThere);
  EXPECT_TRUE(listGone);
  // Rows come from the top: the image's top row (red, green) is on top.
  auto px = [&](int x, int y) { return &rgba[size_t(y * w + x) * 4]; };
  struct Expect {
    int x, y;
    uint8_t r, g, b;
  };
  // Each point lies in the middle of a quarter of the 64 x 64 window: 16 / 64 = 0.25 is the centre
  // of the first of two texels, where linear filtering mixes in little of its neighbour. The
  // tolerance of 40 covers that rest.
  for (const Expect& e : {Expect{16, 16, 255, 0, 0}, Expect{48, 16, 0, 255, 0}, Expect{16, 48, 0, 0, 255},
                          Expect{48, 48, 255, 255, 255}}) {
    SCOPED_TRACE(std::to_string(e.x) + "," + std::to_string(e.y));
    EXPECT_NEAR(px(e.x, e.y)[0], e.r, 40);
    EXPECT_NEAR(px(e.x, e.y)[1], e.g, 40);
    EXPECT_NEAR(px(e.x, e.y)[2], e.b, 40);
  }
}

}  // namespace
}  // namespace zq::graphics::gl

int main(int argc, char** argv) {
  // Without a display Qt runs offscreen, which has no OpenGL: the drawing
  // test then skips.
  const char* display = std::getenv("DISPLAY");
  // An empty DISPLAY counts as none. The variable must be set before the windowing layer starts,
  // because Qt chooses its platform then.
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  // Comes before the tests because they create forms and look for OpenGL, both of which need the
  // running layer.
  zq::ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
