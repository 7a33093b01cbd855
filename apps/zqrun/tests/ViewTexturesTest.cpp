// Textured graphic elements as zqrun's input-time view draws them
// (zqrun --view=FILE.png MODELDIR, needs a display with OpenGL): the
// support block of the pendulum picture sample, made white and textured
// with a checker of two colours that nothing else in the scene has, shows
// both colours where it is drawn; the same model untextured has neither; a
// texture file that is missing or unreadable is reported and the block is
// drawn untextured.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

namespace fs = std::filesystem;

namespace {

struct TRgb {
  uint8_t R, G, B;
};
// The checker's colours: magenta and cyan (the scene draws red, blue,
// green, olive and grey).
constexpr TRgb Magenta{220, 30, 220}, Cyan{30, 220, 220};

// A 24-bit bitmap of W x H pixels (rows bottom up, padded to 4 bytes).
void WriteBmp(const fs::path& File, int W, int H, TRgb (*Pixel)(int X, int Y)) {
  const int row = (W * 3 + 3) / 4 * 4;
  std::vector<uint8_t> b(size_t(54 + row * H), 0);
  auto u32 = [&](size_t At, uint32_t V) {
    for (int k = 0; k < 4; ++k) b[At + size_t(k)] = uint8_t(V >> (8 * k));
  };
  b[0] = 'B', b[1] = 'M';
  u32(2, uint32_t(b.size()));
  u32(10, 54);
  u32(14, 40);
  u32(18, uint32_t(W));
  u32(22, uint32_t(H));
  b[26] = 1, b[28] = 24;
  u32(34, uint32_t(row * H));
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const TRgb c = Pixel(x, y);
      uint8_t* p = &b[size_t(54 + y * row + x * 3)];
      p[0] = c.B, p[1] = c.G, p[2] = c.R;
    }
  std::ofstream(File, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
}

// 16 x 16 pixels in blocks of 8: two of each colour.
TRgb Checker(int X, int Y) { return ((X / 8) + (Y / 8)) % 2 == 0 ? Magenta : Cyan; }

std::string ReadText(const fs::path& File) {
  std::ifstream in(File, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Lit and modulated, a texel keeps its hue: magenta has red and blue well
// above green and alike, cyan green and blue well above red and alike.
bool Magentaish(QRgb P) {
  const int r = qRed(P), g = qGreen(P), b = qBlue(P);
  return r > 60 && b > 60 && r > 2 * g && b > 2 * g && std::abs(r - b) < 40;
}
bool Cyanish(QRgb P) {
  const int r = qRed(P), g = qGreen(P), b = qBlue(P);
  return g > 60 && b > 60 && g > 2 * r && b > 2 * r && std::abs(g - b) < 40;
}

class ViewTextures : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "the view draws through a display (run under Xvfb)";
    Dir = fs::temp_directory_path() / ("zq_view_textures_" + std::to_string(::getpid()) + "_" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(Dir);
    fs::create_directories(Dir);
  }
  void TearDown() override {
    if (!HasFailure() && !Dir.empty()) fs::remove_all(Dir);
  }

  // The pendulum picture sample in Dir/Case/TexModel, its support block
  // white and, with a texture line, textured with that file.
  fs::path Model(const std::string& Case, const std::string& TextureFile) {
    const fs::path dir = Dir / Case / "TexModel";
    fs::create_directories(dir);
    std::string text = ReadText(fs::path(ZQ_SOURCE_DIR) / "data/samples/PendulumPictureModel/input.dat");
    const std::string grey = "VisibleSide=vsFront;  material=8421504,0,0,0,10,1;\n";
    const size_t at = text.find(grey);
    EXPECT_NE(at, std::string::npos);
    std::string white = "VisibleSide=vsFront;  material=16777215,0,0,0,10,1;\n";
    if (!TextureFile.empty()) white += "  textured=true;\n  texturefilename=" + TextureFile + ";\n";
    text.replace(at, grey.size(), white);
    std::ofstream(dir / "input.dat", std::ios::binary) << text;
    return dir;
  }

  // zqrun --view=PNG on the model: the picture, stderr and the exit code.
  QImage View(const fs::path& ModelDir, std::string& Err, int& Code) {
    const fs::path png = ModelDir.parent_path() / "view.png", err = ModelDir.parent_path() / "err.txt";
    const std::string command = "'" + std::string(ZQ_ZQRUN) + "' --view='" + png.string() + "' '" +
                                ModelDir.string() + "' 2> '" + err.string() + "'";
    const int status = std::system(command.c_str());
    Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    Err = ReadText(err);
    return QImage(QString::fromStdString(png.string())).convertToFormat(QImage::Format_RGB32);
  }

  fs::path Dir;
};

struct TColourCount {
  long Magenta = 0, Cyan = 0, Changed = 0;
};

// The colours within the pixels where Picture differs from Plain (the
// textured element's area), in Picture and in Plain.
TColourCount Count(const QImage& Picture, const QImage& Plain, TColourCount& InPlain) {
  TColourCount c;
  InPlain = {};
  for (int y = 0; y < Plain.height() && y < Picture.height(); ++y)
    for (int x = 0; x < Plain.width() && x < Picture.width(); ++x) {
      const QRgb p = Plain.pixel(x, y), q = Picture.pixel(x, y);
      if ((q & 0xFFFFFF) == (p & 0xFFFFFF)) continue;
      ++c.Changed;
      c.Magenta += Magentaish(q);
      c.Cyan += Cyanish(q);
      InPlain.Magenta += Magentaish(p);
      InPlain.Cyan += Cyanish(p);
    }
  return c;
}

TEST_F(ViewTextures, ATexturedBlockShowsBothCheckerColoursWhereItIsDrawn) {
  std::string err;
  int code = -1;
  const QImage plain = View(Model("plain", ""), err, code);
  ASSERT_EQ(code, 0) << err;
  ASSERT_FALSE(plain.isNull());
  // The file beside the model under a bare name (found in the model's
  // directory), and the same picture elsewhere under its absolute name.
  const fs::path beside = Model("beside", "checker.bmp");
  WriteBmp(beside / "checker.bmp", 16, 16, Checker);
  const fs::path elsewhere = Dir / "pictures" / "checker board.bmp";
  fs::create_directories(elsewhere.parent_path());
  WriteBmp(elsewhere, 16, 16, Checker);
  for (const fs::path& model : {beside, Model("absolute", elsewhere.string())}) {
    SCOPED_TRACE(model.string());
    const QImage textured = View(model, err, code);
    ASSERT_EQ(code, 0) << err;
    EXPECT_EQ(err.find("texture"), std::string::npos) << err;
    TColourCount inPlain;
    const TColourCount c = Count(textured, plain, inPlain);
    // The block covers thousands of pixels; a good share of them shows
    // each colour, the plain picture neither.
    EXPECT_GT(c.Changed, 2000);
    EXPECT_GT(c.Magenta, c.Changed / 8) << "magenta " << c.Magenta << " of " << c.Changed;
    EXPECT_GT(c.Cyan, c.Changed / 8) << "cyan " << c.Cyan << " of " << c.Changed;
    EXPECT_EQ(inPlain.Magenta, 0);
    EXPECT_EQ(inPlain.Cyan, 0);
  }
}

TEST_F(ViewTextures, ATextureThatCannotBeUsedIsReportedAndTheBlockDrawnPlain) {
  std::string err;
  int code = -1;
  const QImage plain = View(Model("plain", ""), err, code);
  ASSERT_EQ(code, 0) << err;
  // Missing: the element's message names the file. Not a bitmap: the
  // reader's message.
  const fs::path broken = Model("broken", "broken.bmp");
  std::ofstream(broken / "broken.bmp") << "BM but nothing more";
  struct TCase {
    fs::path Model;
    const char* Message;
  } cases[] = {
      {Model("missing", "nothere.bmp"),
       "The texture file nothere.bmp of a graphic element cannot be found; the element is drawn without texture."},
      {broken, "Error reading bitmap data"},
  };
  for (const TCase& k : cases) {
    SCOPED_TRACE(k.Model.string());
    const QImage picture = View(k.Model, err, code);
    EXPECT_EQ(code, 0) << err;
    EXPECT_NE(err.find(k.Message), std::string::npos) << err;
    TColourCount inPlain;
    const TColourCount c = Count(picture, plain, inPlain);
    EXPECT_EQ(c.Magenta + c.Cyan, 0);
  }
}

}  // namespace
