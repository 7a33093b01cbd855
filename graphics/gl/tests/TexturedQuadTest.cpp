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
    jpeg_set_quality(&c, 100, TRUE);
    jpeg_start_compress(&c, TRUE);
    uint8_t row[24];
    for (int i = 0; i < 8; ++i) row[3 * i] = R, row[3 * i + 1] = G, row[3 * i + 2] = B;
    while (c.next_scanline < 8) {
      JSAMPROW r = row;
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
    return f;
  }
  fs::path Dir;
};

TEST_F(Images, DecodeByExtension) {
  TRgbaImage img;
  std::string why;
  ASSERT_TRUE(DecodeImage(WritePng("q.png"), img, why)) << why;
  ASSERT_EQ(img.Width, 2);
  ASSERT_EQ(img.Height, 2);
  EXPECT_EQ(0, std::memcmp(img.Pixels.data(), Quadrants, 16));

  ASSERT_TRUE(DecodeImage(WriteJpeg("c.JPG", 200, 40, 90), img, why)) << why;
  EXPECT_EQ(img.Width, 8);
  EXPECT_NEAR(img.Pixels[0], 200, 3);
  EXPECT_NEAR(img.Pixels[1], 40, 3);
  EXPECT_NEAR(img.Pixels[2], 90, 3);
  EXPECT_EQ(img.Pixels[3], 255);

  QImage bmp(Quadrants, 2, 2, QImage::Format_RGBA8888);
  ASSERT_TRUE(bmp.save(QString::fromStdString((Dir / "q.bmp").string()), "BMP"));
  ASSERT_TRUE(DecodeImage((Dir / "q.bmp").string(), img, why)) << why;
  EXPECT_EQ(img.Pixels[4 * 2 + 2], 255);  // blue, bottom left
  EXPECT_EQ(img.Pixels[4 * 2 + 0], 0);

  // Not an image, cut short, unknown extension: refused with a reason.
  { std::ofstream(Dir / "bad.png") << "no png here"; }
  EXPECT_FALSE(DecodeImage((Dir / "bad.png").string(), img, why));
  EXPECT_FALSE(why.empty());
  const std::string jpg = WriteJpeg("cut.jpg", 1, 2, 3);
  fs::resize_file(jpg, 40);
  why.clear();
  EXPECT_FALSE(DecodeImage(jpg, img, why));
  EXPECT_FALSE(why.empty());
  { std::ofstream(Dir / "empty.jpg"); }
  EXPECT_FALSE(DecodeImage((Dir / "empty.jpg").string(), img, why));
  EXPECT_FALSE(DecodeImage((Dir / "q.gif").string(), img, why));
}

TEST_F(Images, TexturedQuadDrawsAndListsAreReleased) {
  std::string why;
  if (!ui::TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;
  ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
  std::vector<std::string> messages;
  auto old = platform::SetMessageHandler([&](const platform::TMessageRequest& r) {
    messages.push_back(r.Text);
    return platform::TMessageAnswer{platform::mrOk};
  });
  InstallGraphicsLibrary();

  // A unit square polygon, textured with the quadrant image.
  TGraphicElement E;
  E.SetGrElementType(TGrElementKind::POLYGON);
  auto& p = std::get<IPolyRec>(E.inpelem);
  p.PointList = {{{"-1", "-1", "0"}}, {{"1", "-1", "0"}}, {{"1", "1", "0"}}, {{"-1", "1", "0"}}};
  p.FaceList = {TPolyFace{1, {1, 2, 3, 4}}};
  E.GetDataGraphElem(true);
  E.fTextured = true;
  E.TextureFileName = WritePng("q.png");
  // A second element whose texture cannot be decoded.
  TGraphicElement Bad;
  Bad.fTextured = true;
  Bad.TextureFileName = (Dir / "bad.png").string();
  { std::ofstream(Bad.TextureFileName) << "x"; }
  GLuint list = 0;
  bool listWasThere = false, listGone = false;

  ui::TForm form(nullptr);
  form.SetClientSize(64, 64);
  auto* gl = new ui::TGLCanvas(&form);
  gl->SetParent(&form);
  gl->SetAlign(ui::alClient);
  gl->OnInit = [&](TObject*) {
    E.InitTexture();
    Bad.InitTexture();
  };
  gl->OnPaint = [&](TObject*) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, E.TextureID);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const DpolyRec& f = E.datelem->apoly[0];
    const double s[4][2] = {{f.TexCoordX1, f.TexCoordY1},
                            {f.TexCoordX2, f.TexCoordY2},
                            {f.TexCoordX3, f.TexCoordY3},
                            {f.TexCoordX4, f.TexCoordY4}};
    glBegin(GL_QUADS);
    for (int k = 0; k < 4; ++k) {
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
      glEnd();
      glEndList();
      listWasThere = glIsList(list);
      DsplRec& m = *E.datelem;
      m.apoly[0].PolyOptions.Include(poNonConvex);
      m.apoly[0].EdgeCallList = list;
      auto keep = std::make_unique<DsplRec>(m);
      E.FreeGrDataElem();
      listGone = !glIsList(list);
      E.datelem = std::move(keep);
      E.datelem->apoly[0].EdgeCallList = 0;
    }
  };
  form.Show();
  ui::testing::Settle();
  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(gl->ReadPixels(rgba, w, h));
  platform::SetMessageHandler(old);
  GraphicsLibrary() = TGraphicsLibrary{};

  EXPECT_NE(E.TextureID, 0u);
  EXPECT_EQ(Bad.TextureID, 0u);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].find("bad.png"), std::string::npos);
  EXPECT_TRUE(listWasThere);
  EXPECT_TRUE(listGone);
  // Rows come from the top: the image's top row (red, green) is on top.
  auto px = [&](int x, int y) { return &rgba[size_t(y * w + x) * 4]; };
  struct Expect {
    int x, y;
    uint8_t r, g, b;
  };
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
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  zq::ui::InitWindowingLayer();
  return RUN_ALL_TESTS();
}
