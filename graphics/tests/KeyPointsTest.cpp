#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicsLibrary.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"

namespace zq::graphics {
namespace {

using numerics::TVector3;

class KeyPoints : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOld = platform::SetMessageHandler([this](const platform::TMessageRequest& r) {
      Messages.push_back(r.Text);
      return platform::TMessageAnswer{platform::mrOk};
    });
  }
  void TearDown() override {
    platform::SetMessageHandler(fOld);
    GraphicsLibrary() = TGraphicsLibrary{};
    base::ActiveModelFolder.clear();
    base::ActiveModelName.clear();
    base::LibraryDirectory = fOldLibrary;
  }
  std::vector<TVector3> Points(const std::vector<double>& a) {
    std::vector<TVector3> r;
    for (size_t i = 0; i + 2 < a.size(); i += 3) r.push_back(TVector3(a[i], a[i + 1], a[i + 2]));
    return r;
  }
  model::TZQMBSObject Model;
  std::vector<std::string> Messages;
  platform::TMessageHandler fOld;
  std::string fOldLibrary = base::LibraryDirectory;
};

TEST_F(KeyPoints, KindsGiveTheirPoints) {
  TGraphicElement C(&Model);
  C.SetGrElementType(TGrElementKind::CYLINDER);
  auto& c = std::get<ICylRec>(C.inpelem);
  c.r1 = "0", c.r2 = "1", c.h = "3";
  std::vector<double> a{7, 7, 7};
  EXPECT_EQ(C.GetKeyPoints(0, 0, a), 5);
  const auto p = Points(a);
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p[0], TVector3(0, 0, 0));
  EXPECT_EQ(p[1], TVector3(1, 0, 3));
  EXPECT_EQ(p[4], TVector3(0, -1, 3));

  TGraphicElement E;  // the ellipse needs no model
  E.SetGrElementType(TGrElementKind::ELLIPSE);
  std::get<IEllRec>(E.inpelem).a = "2";
  EXPECT_EQ(E.GetKeyPoints(0, 0, a), 4);
  EXPECT_EQ(Points(a)[2], TVector3(-2, 0, 0));
  TGraphicElement B;  // other kinds do
  B.SetGrElementType(TGrElementKind::BAR);
  EXPECT_EQ(B.GetKeyPoints(0, 0, a), 0);

  // Mesh kinds append the corners of their box.
  TGraphicElement P(&Model);
  P.SetGrElementType(TGrElementKind::POLYGON);
  std::get<IPolyRec>(P.inpelem).PointList = {{{"0", "0", "0"}}, {{"1", "2", "3"}}};
  P.GetDataGraphElem(true);
  a = {9, 9, 9};
  EXPECT_EQ(P.GetKeyPoints(0, 0, a), 8);
  ASSERT_EQ(a.size(), 27u);
  EXPECT_EQ(Points(a)[1], TVector3(1, 2, 0));
  EXPECT_EQ(Points(a)[7], TVector3(0, 0, 3));
  EXPECT_EQ(Points(a)[8], TVector3(0, 2, 3));
}

TEST_F(KeyPoints, NearestPoint) {
  TGraphicElement N;
  TVector3 q;
  EXPECT_EQ(N.GetNearestPoint(TVector3(0, 0, 0), q), 1e20);
  EXPECT_EQ(q, TVector3(1e20, 1e20, 1e20));

  // An ellipse offers its five selection points, never its outline.
  TGraphicElement E(&Model);
  E.SetGrElementType(TGrElementKind::ELLIPSE);
  auto& r = std::get<IEllRec>(E.inpelem);
  r.a = "2", r.b = "1";
  E.GetDataGraphElem(true);
  // The outline passes within 0.44 of (0.5, 1.4); the nearest selection
  // point is (0, 1).
  const double d = E.GetNearestPoint(TVector3(0.5, 1.4, 0), q);
  EXPECT_EQ(q, TVector3(0, 1, 0));
  EXPECT_NEAR(d, std::hypot(0.5, 0.4), 1e-12);

  // A polygon's vertices compete in model units.
  Model.fObjectSize = 2;
  TGraphicElement P(&Model);
  P.SetGrElementType(TGrElementKind::POLYGON);
  std::get<IPolyRec>(P.inpelem).PointList = {{{"0", "0", "0"}}, {{"4", "0", "0"}}, {{"4", "0", "0"}}};
  P.GetDataGraphElem(true);
  EXPECT_NEAR(P.GetNearestPoint(TVector3(3, 0, 0), q), 1, 1e-12);
  EXPECT_EQ(q, TVector3(4, 0, 0));
}

TEST_F(KeyPoints, TextureFileIsFoundOrReported) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("zq_texture_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  { std::ofstream(dir / "wood.png") << "not really"; }
  std::vector<std::string> loaded;
  GraphicsLibrary().LoadTexture = [&](const std::string& f, uint32_t& id, std::string& why) {
    loaded.push_back(f);
    if (f.find("wood") == std::string::npos) {
      why = "no image";
      return false;
    }
    id = 42;
    return true;
  };
  // The model read last is <folder>/<name>: a file moved into its directory
  // is found there by its bare name.
  base::ActiveModelFolder = dir.parent_path().string();
  base::ActiveModelName = dir.filename().string();
  TGraphicElement E;
  E.fTextured = true;
  E.TextureFileName = "C:\\old\\place\\wood.png";
  E.InitTexture();
  EXPECT_EQ(E.TextureFileName, (dir / "wood.png").string());
  EXPECT_EQ(E.TextureID, 42u);
  EXPECT_TRUE(Messages.empty());
  // Missing: no texture, a message naming the file.
  TGraphicElement M;
  M.fTextured = true;
  M.TextureFileName = "/nowhere/stone.jpg";
  M.InitTexture();
  EXPECT_EQ(M.TextureID, 0u);
  ASSERT_EQ(Messages.size(), 1u);
  EXPECT_NE(Messages[0].find("stone.jpg"), std::string::npos);
  // Present but not decodable: no texture, a message.
  { std::ofstream(dir / "stone.jpg") << "x"; }
  M.InitTexture();
  EXPECT_EQ(M.TextureID, 0u);
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[1].find("stone.jpg"), std::string::npos);
  // A name found in neither place is looked for in the program's texture
  // folder; the model's directory comes first.
  const fs::path library = dir / "lib";
  fs::create_directories(library / "Graph" / "Textures");
  { std::ofstream(library / "Graph" / "Textures" / "wood.png") << "library's"; }
  { std::ofstream(library / "Graph" / "Textures" / "woodgrain.png") << "library's"; }
  base::LibraryDirectory = library.string();
  TGraphicElement L;
  L.fTextured = true;
  L.TextureFileName = "woodgrain.png";
  L.InitTexture();
  EXPECT_EQ(L.TextureFileName, (library / "Graph" / "Textures" / "woodgrain.png").string());
  EXPECT_EQ(L.TextureID, 42u);
  TGraphicElement D;
  D.fTextured = true;
  D.TextureFileName = "wood.png";
  D.InitTexture();
  EXPECT_EQ(D.TextureFileName, (dir / "wood.png").string());
  EXPECT_EQ(Messages.size(), 2u);
  // Untextured elements do not look.
  TGraphicElement U;
  U.TextureFileName = "/nowhere/x.bmp";
  U.InitTexture();
  EXPECT_EQ(Messages.size(), 2u);
  fs::remove_all(dir);
}

TEST_F(KeyPoints, ReleaseDeletesTheDisplayLists) {
  std::vector<uint32_t> deleted;
  GraphicsLibrary().DeleteList = [&](uint32_t l) { deleted.push_back(l); };
  TGraphicElement E(&Model);
  E.SetGrElementType(TGrElementKind::CYLINDER);
  std::get<ICylRec>(E.inpelem).Closing = ccsSegment;
  std::get<ICylRec>(E.inpelem).f2 = 90;
  E.GetDataGraphElem(true);
  ASSERT_NE(E.datelem, nullptr);
  // Lists on a tessellated cap and on a plain quadrilateral: only the
  // first is the element's to delete.
  DsplRec& m = *E.datelem;
  ASSERT_TRUE(m.apoly[size_t(m.npoly - 3)].PolyOptions.Contains(poNonConvex));
  m.apoly[size_t(m.npoly - 3)].EdgeCallList = 11;
  m.apoly[0].EdgeCallList = 12;
  E.FreeGrDataElem();
  EXPECT_EQ(E.datelem, nullptr);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{11}));
  // An imported mesh's list goes with its input record.
  TGraphicElement A;
  A.SetGrElementType(TGrElementKind::ASC);
  std::get<IASCRec>(A.inpelem).ListID = 5;
  A.SetGrElementType(TGrElementKind::BAR);
  EXPECT_EQ(deleted, (std::vector<uint32_t>{11, 5}));
}

}  // namespace
}  // namespace zq::graphics
