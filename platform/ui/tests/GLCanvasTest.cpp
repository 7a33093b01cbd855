// The OpenGL canvas draws a triangle with the fixed-function pipeline and
// reads its pixels back. It needs a display with OpenGL (tools/test.sh runs
// the tests under xvfb-run); without one the test skips and says why.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <string>

#include "platform/ui/Forms.h"
#include "platform/ui/GLCanvas.h"
#include "platform/ui/testing/UiTesting.h"

using namespace zq::ui;

TEST(GLCanvas, DrawsATriangleAndReadsThePixelsBack) {
  std::string why;
  if (!TGLCanvas::OpenGLAvailable(why)) GTEST_SKIP() << "OpenGL is not available: " << why;

  TForm form(nullptr);
  form.SetCaption("OpenGL");
  form.SetClientSize(64, 64);
  auto* gl = new TGLCanvas(&form);
  gl->SetParent(&form);
  gl->SetAlign(alClient);
  int inits = 0;
  gl->OnInit = [&](zq::TObject*) { ++inits; };
  gl->OnPaint = [](zq::TObject*) {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-1, 1, -1, 1, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glBegin(GL_TRIANGLES);
    glColor3f(1, 0, 0);
    glVertex2f(-1, -1);
    glVertex2f(1, -1);
    glVertex2f(0, 1);
    glEnd();
  };
  form.Show();
  zq::ui::testing::Settle();

  std::vector<uint8_t> rgba;
  int w = 0, h = 0;
  ASSERT_TRUE(gl->ReadPixels(rgba, w, h));
  EXPECT_EQ(inits, 1);
  ASSERT_EQ(w, 64);
  ASSERT_EQ(h, 64);
  auto px = [&](int x, int y) { return &rgba[size_t(y * w + x) * 4]; };
  // Inside the triangle (lower middle): red; top corners: the black clear.
  EXPECT_GT(px(32, 48)[0], 200);
  EXPECT_LT(px(32, 48)[1], 50);
  EXPECT_LT(px(2, 2)[0], 50);
  EXPECT_LT(px(61, 2)[0], 50);
  EXPECT_NE(gl->GLVersion().find("Compatibility"), std::string::npos) << gl->GLVersion();
  TBitmap frame;
  ASSERT_TRUE(gl->GrabFrame(frame));
  EXPECT_EQ(frame.Canvas().Pixel(32, 48), clRed);
  zq::ui::testing::RenderToPng(form, "platform_gl_triangle");
}

int main(int argc, char** argv) {
  // Without a display Qt runs offscreen, which has no OpenGL: the test
  // then skips.
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  ::testing::InitGoogleTest(&argc, argv);
  InitWindowingLayer();
  return RUN_ALL_TESTS();
}
