// The picture of a model converted with its command file: zqrun converts a
// dataset whose part carries a red block and a blue ellipsoid on two
// markers either side of the part's origin, and writes the input view of
// the model folder (--view=PNG). Each shape shows as a patch of its colour;
// putting the shapes on each other's marker moves the patches across.

#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string ZqRun() { return (fs::path(ZQ_LIBRARY_DIR).parent_path().parent_path() / "bin" / "zqrun").string(); }

const char* kDataset =
    "ADAMS/View model name: fixture\n"
    "UNITS/, FORCE = NEWTON, MASS = KILOGRAM, LENGTH = MILLIMETER, TIME = SECOND\n"
    "!adams_view_name='ground'\nPART/1, GROUND\n"
    "!adams_view_name='origin'\nMARKER/101, PART = 1, QP = 0, 0, 0\n"
    "!adams_view_name='part_2'\nPART/2, MASS = 1, CM = 201, IP = 1, 1, 1\n"
    "!adams_view_name='cm'\nMARKER/201, PART = 2, QP = 0, 0, 0\n"
    "!adams_view_name='right'\nMARKER/202, PART = 2, QP = 1000, 0, 0\n"
    "!adams_view_name='left'\nMARKER/203, PART = 2, QP = -1000, 0, 0\n"
    "END\n";

std::string Commands(const std::string& BlockMarker, const std::string& EllipsoidMarker) {
  return "! the shapes of the part\n"
         "geometry create shape block  &\n   block_name = .fixture.part_2.box  &\n"
         "   corner_marker = .fixture.part_2." + BlockMarker + "  &\n   diag_corner_coords = 400.0, 400.0, 400.0\n"
         "geometry attributes  &\n   geometry_name = .fixture.part_2.box  &\n   color = RED\n"
         "geometry create shape ellipsoid  &\n   ellipsoid_name = .fixture.part_2.egg  &\n"
         "   center_marker = .fixture.part_2." + EllipsoidMarker + "  &\n"
         "   x_scale_factor = 400.0  &\n   y_scale_factor = 400.0  &\n   z_scale_factor = 400.0\n"
         "geometry attributes  &\n   geometry_name = .fixture.part_2.egg  &\n   color = BLUE\n";
}

// The pixels of a colour class that lie inside a patch of it (their
// neighbours two pixels away belong to it too, so thin lines such as the
// axes do not count): their number and mean column.
struct TPatch {
  long Count = 0;
  double Column = 0;
};
template <class Pred>
TPatch PatchOf(const QImage& Image, Pred In) {
  TPatch p;
  double sum = 0;
  for (int y = 2; y < Image.height() - 2; ++y)
    for (int x = 2; x < Image.width() - 2; ++x) {
      bool all = true;
      for (int dy = -2; dy <= 2 && all; dy += 2)
        for (int dx = -2; dx <= 2 && all; dx += 2) all = In(Image.pixelColor(x + dx, y + dy));
      if (all) {
        ++p.Count;
        sum += x;
      }
    }
  if (p.Count > 0) p.Column = sum / double(p.Count);
  return p;
}

class AdamsPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    std::random_device rd;
    Root = fs::temp_directory_path() / ("zq_adams_picture_" + std::to_string(rd()));
    fs::create_directories(Root);
    std::ofstream(Root / "model.adm") << kDataset;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(Root, ec);
  }
  int Run(const std::string& Arguments, const std::string& Prefix = "") {
    const std::string cmd = Prefix + "'" + ZqRun() + "' " + Arguments + " >> '" + (Root / "log.txt").string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Log() {
    std::ifstream in(Root / "log.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Converts with the shapes on the markers and returns the view's picture.
  QImage Picture(const std::string& Name, const std::string& BlockMarker, const std::string& EllipsoidMarker) {
    std::ofstream(Root / (Name + ".cmd")) << Commands(BlockMarker, EllipsoidMarker);
    const std::string folder = (Root / Name).string(), png = (Root / (Name + ".png")).string();
    if (Run("--adams='" + (Root / "model.adm").string() + "' --adams-cmd='" + (Root / (Name + ".cmd")).string() +
            "' --out='" + folder + "'") != 0)
      return QImage();
    // The view draws through OpenGL, which the offscreen platform lacks: it
    // takes an X server (the test's own when there is no display).
    const char* display = std::getenv("DISPLAY");
    const std::string prefix = display && *display ? "env -u QT_QPA_PLATFORM " : "env -u QT_QPA_PLATFORM xvfb-run -a ";
    if (Run("--view='" + png + "' '" + folder + "'", prefix) != 0) return QImage();
    return QImage(QString::fromStdString(png));
  }
  fs::path Root;
};

bool Red(const QColor& C) { return C.red() > 150 && C.green() < 100 && C.blue() < 100; }
bool Blue(const QColor& C) { return C.blue() > 120 && C.red() < 110 && C.green() < 110; }

TEST_F(AdamsPicture, EveryShapeShowsWhereItsMarkerIs) {
  const char* display = std::getenv("DISPLAY");
  if (!(display && *display) && std::system("command -v xvfb-run > /dev/null 2>&1") != 0)
    GTEST_SKIP() << "no display and no xvfb-run for the view's OpenGL";
  const QImage a = Picture("A", "right", "left");
  ASSERT_FALSE(a.isNull()) << Log();
  const QImage b = Picture("B", "left", "right");
  ASSERT_FALSE(b.isNull()) << Log();
  const TPatch redA = PatchOf(a, Red), blueA = PatchOf(a, Blue);
  const TPatch redB = PatchOf(b, Red), blueB = PatchOf(b, Blue);
  // Both shapes are seen: patches of hundreds of pixels.
  for (const TPatch* p : {&redA, &blueA, &redB, &blueB}) EXPECT_GT(p->Count, 500) << Log();
  // Two metres apart on the part: far apart in the picture, and on the
  // other side once the markers are swapped.
  EXPECT_GT(std::abs(redA.Column - blueA.Column), 100.0);
  EXPECT_GT(std::abs(redB.Column - blueB.Column), 100.0);
  EXPECT_NE(redA.Column < blueA.Column, redB.Column < blueB.Column);
  // The block's marker is the ellipsoid's of the other picture, and the
  // other way round: the patches change places (the block reaches 0.2 m
  // further from its marker than the ellipsoid's centre).
  EXPECT_NEAR(redA.Column, blueB.Column, 0.15 * std::abs(redA.Column - blueA.Column));
  EXPECT_NEAR(blueA.Column, redB.Column, 0.15 * std::abs(redA.Column - blueA.Column));
}

}  // namespace
