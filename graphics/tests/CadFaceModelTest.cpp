// A model directory whose imported meshes carry edges of every curve kind and
// faces of every surface kind reads and writes input.dat and ascdata.ge back
// byte for byte, and its edges and faces give their points.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "base/LocalisedStrings.h"
#include "base/ReadUtil.h"
#include "base/Startup.h"
#include "graphics/GraphicElement.h"
#include "graphics/GraphicObject.h"
#include "model/object/ZQMBSObject.h"
#include "platform/Dialogs.h"

using namespace zq;
using namespace zq::graphics;
namespace fs = std::filesystem;
using numerics::TVector3;

namespace {

constexpr double pi = std::numbers::pi;

std::string Bytes(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

IASCRec& Asc(TGraphicElement& E) { return std::get<IASCRec>(E.inpelem); }

std::vector<double> Frame(double x, double y, double z) { return {x, y, z, 1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Edges of the eight kinds.
std::vector<TEdgeCurve> AllEdges() {
  std::vector<TEdgeCurve> out;
  auto edge = [&](int32_t kind, double tmin, double tmax) -> TEdgeCurve& {
    T3DCurve r(nullptr);
    r.SetCurveType(kind);
    r.Curve.TMin = tmin;
    r.Curve.TMax = tmax;
    out.push_back(r.Curve);
    return out.back();
  };
  edge(0, 0, 2.5).Data = {0, 0, 0, 0, 1.5, 0};
  auto& arc = edge(1, 0, pi / 2);
  arc.Data = Frame(1, 0, 0);
  arc.Data.insert(arc.Data.end(), {0.75, 90});
  auto& circle = edge(2, 0, 1);
  circle.Data = Frame(0, 0, 0.25);
  circle.Data.push_back(0.5);
  circle.Mirror = 3;
  auto& ellipse = edge(3, 0.25, 1.5);
  ellipse.Data = Frame(0, 1, 0);
  ellipse.Data.insert(ellipse.Data.end(), {0.5, 0.25});
  auto& nurbs = edge(4, 0, 1);
  nurbs.Data = {0, 0, 0, 1, 1, 1, 0, 0.5, 2, 0, 1, 1};
  nurbs.Order = 3;
  nurbs.Knots = {0, 0, 0, 1, 1, 1};
  nurbs.SldWorksType = true;
  auto& spline = edge(5, 0, 1);
  spline.Points = {TVector3(0, 0, 0), TVector3(1, 1, 0), TVector3(2, 0, 0.125)};
  auto& set = edge(6, 0, 1.5);
  set.Points = {TVector3(0, 0, 0), TVector3(1, 0.5, 0)};
  set.Visible = false;
  auto& proe = edge(7, 0, 2);
  proe.Data = {0, 2};
  proe.Points = {TVector3(0, 0, 0), TVector3(2, 0, 0)};
  proe.Tangents = {TVector3(1, 1, 0), TVector3(1, -1, 0)};
  return out;
}

// Faces of the six surface kinds, read from their records.
const char* const kFaceRecords[] = {
    "with face; type=plane;\n  param=0,0,0,1,0,0,0,1,0,0,0,1,;\n  startindex=0;\n  endindex=0;\n  edges=0,1,;\n",
    "with face; type=sphere;\n  param=0,0,3,1,0,0,0,1,0,0,0,1,1,;\n  edges=2,;\n",
    "with face; type=cone;\n  param=0,0,0,1,0,0,0,1,0,0,0,1,1,2,0.25,;\n",
    "with face; type=cylinder;\n  param=0,0,0,0,-1,0,1,0,0,0,0,1,0.5,2,;\n",
    "with face; type=torus;\n  param=1,2,3,1,0,0,0,1,0,0,0,1,0.25,1,;\n  edges=3,4,5,;\n",
    "with face; type=nurbssurface;\n  closedu=true; periodicv=true;degreeu=2; degreev=2;\n"
    "  knotsu=0,0,1,1,;\n  knotsv=0,0,0.5,1,1,;\n  umin=0;\n  umax=1;\n  vmin=0;\n  vmax=1;\n"
    "  param=0,0,0,1,1,0,0,1,;\n  \n  param=0,1,2,1,1,1,5,1,;\n  \n  param=0,2,0,1,1,2,0,0.5,;\n  \n"
    "  edges=6,7,;\n",
    // A list of the wrong length is kept as it came.
    "with face; type=sphere;\n  param=1,2,3,;\n",
};

class CadFaceModel : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(base::LoadLocalisedStringsFile(std::string(ZQ_SOURCE_DIR) + "/data/zq.rsc"));
    fOldClass = model::GraphicObjectRecordClass;
    fOldAt = OwnerGraphicObjectAt;
    fOldFolder = base::ActiveModelFolder;
    fOldName = base::ActiveModelName;
    InstallModelGraphicObjects();
    Root = fs::temp_directory_path() / ("zq_cadfaces-" + std::to_string(::getpid()));
    fs::remove_all(Root);
    fs::create_directories(Root / "Solids");
    fOldHandler = platform::SetMessageHandler([](const platform::TMessageRequest&) {
      platform::TMessageAnswer a;
      a.ModalResult = platform::mrYes;
      return a;
    });
    fOldErrorHook = base::ReadErrorHook;
    base::ReadErrorHook = [this](int32_t Code, const std::string& Text, bool) {
      Errors.push_back(std::to_string(Code) + " " + Text);
    };
    Base0.SetName("Base0");
    fOldBase0 = model::Base0Body;
    model::Base0Body = &Base0;
  }
  void TearDown() override {
    SaveASCAsText = false;
    model::Base0Body = fOldBase0;
    fs::remove_all(Root);
    base::ReadErrorHook = fOldErrorHook;
    platform::SetMessageHandler(fOldHandler);
    base::ActiveModelFolder = fOldFolder;
    base::ActiveModelName = fOldName;
    model::GraphicObjectRecordClass = fOldClass;
    OwnerGraphicObjectAt = fOldAt;
  }

  // The model directory Solids: one picture of one imported mesh with the
  // edges and faces above, written by a model built in code.
  void WriteDirectory() {
    model::TZQMBSObject m;
    m.SetName("Solids");
    auto* picture = new TGraphicObject(&m);
    picture->SetName("Block");
    m.GOList.Add(picture);
    picture->IndexInList = 0;
    auto* e = new TGraphicElement(&m);
    e->SetGrElementType(TGrElementKind::ASC);
    e->SetName("Shell");
    Asc(*e).VertexArray = {TVector3(0, 0, 0), TVector3(1, 0, 0), TVector3(0, 1, 0)};
    Asc(*e).AscVertexCount = 3;
    Asc(*e).TriangleArray = {{1, 2, 3}};
    Asc(*e).AscFaceCount = 1;
    Asc(*e).CanComputeEdges = false;
    e->gEdges = std::make_unique<std::vector<TEdgeCurve>>(AllEdges());
    e->gFaces = std::make_unique<numerics::TOOListOf<TFace>>();
    for (const char* record : kFaceRecords) {
      auto* f = new TFace(e);
      const std::string r = record;
      const size_t word = r.find("type=") + 5;
      f->SetSurfaceType(TFace::TypeByName(r.substr(word, r.find(';', word) - word)));
      auto reader = base::TReadUtil::CreateFromString(r.substr(r.find('\n') + 1));
      std::string s;
      f->ReadClassParameters(*reader, s);
      e->gFaces->Add(f);
    }
    picture->GEList.Add(e);
    base::ActiveModelFolder = Root.string();
    base::ActiveModelName = "Solids";
    std::ofstream(Root / "Solids" / "input.dat", std::ios::binary) << m.SaveToString();
    m.SaveGEofASCTypeToBinaryFile();
  }

  fs::path Root;
  std::vector<std::string> Errors;
  model::TBody Base0;

 private:
  const base::TReadWriteElementClass* fOldClass = nullptr;
  decltype(OwnerGraphicObjectAt) fOldAt;
  std::string fOldFolder, fOldName;
  platform::TMessageHandler fOldHandler;
  decltype(base::ReadErrorHook) fOldErrorHook;
  model::TBody* fOldBase0 = nullptr;
};

// A face's edge list keeps the indices it can hold; one beyond the range
// of 32-bit numbers is passed over like an item that is no number.
TEST(CadFaceRecord, EdgeIndicesBeyondTheRangeArePassedOver) {
  TFace f(nullptr);
  int32_t err = 0;
  ASSERT_TRUE(f.ReadParameter("edges", "1, 1.23457e+14, -3e10, x, 2147483647, -2147483648, 2.5, 2147483648, 2", err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(f.Edges, (std::vector<int32_t>{1, 2147483647, -2147483647 - 1, 2, 2}));
}

TEST_F(CadFaceModel, EdgesAndFacesOfEveryKindSaveBackByteForByte) {
  for (bool text : {false, true}) {
    SCOPED_TRACE(text ? "edges in the model text" : "edges in ascdata.ge");
    SaveASCAsText = text;
    WriteDirectory();
    const fs::path dir = Root / "Solids";
    // A model built in code writes its pictures without the angles of
    // their placement; one read and save gives the directory as the program
    // writes it.
    {
      model::TZQMBSObject first;
      ASSERT_TRUE(first.ReadFromFile(dir.string())) << ::testing::PrintToString(Errors);
      ASSERT_TRUE(first.SaveToFile(""));
    }
    const std::string input = Bytes(dir / "input.dat"), side = Bytes(dir / "ascdata.ge");
    ASSERT_NE(input.find("with face; type=nurbssurface;"), std::string::npos) << input;
    ASSERT_NE(input.find("  knotsv=0,0,0.5,1,1,;"), std::string::npos) << input;
    EXPECT_EQ(input.find("with edge") != std::string::npos, text);

    model::TZQMBSObject m;
    ASSERT_TRUE(m.ReadFromFile(dir.string())) << ::testing::PrintToString(Errors);
    EXPECT_TRUE(Errors.empty()) << ::testing::PrintToString(Errors);
    auto* picture = dynamic_cast<TGraphicObject*>(m.GOList[0]);
    ASSERT_NE(picture, nullptr);
    TGraphicElement* e = picture->GetGE(0);
    ASSERT_NE(e->gEdges, nullptr);
    ASSERT_EQ(e->gEdges->size(), 8u);
    ASSERT_NE(e->gFaces, nullptr);
    ASSERT_EQ(e->gFaces->Count(), 7);

    // The edges give drawing points: a circle 51 on its circle (radius 0.5
    // about (0, 0, 0.25), mirrored in z), an arc of 90 degrees 15.
    const double size = e->ObjectScale();
    std::vector<TEdgeCurve>& edges = *e->gEdges;
    for (TEdgeCurve& c : edges) c.ComputePoints(1);
    ASSERT_EQ(edges[2].MeshPoints.size(), 51u);
    for (const TVector3& p : edges[2].MeshPoints) {
      EXPECT_NEAR(std::hypot(p[1], p[2]), 0.5, 1e-14);
      EXPECT_NEAR(p[3], -0.25, 1e-15);
    }
    ASSERT_EQ(edges[1].MeshPoints.size(), 15u);
    for (const TVector3& p : edges[1].MeshPoints) EXPECT_NEAR(std::hypot(p[1] - 1, p[2]), 0.75, 1e-14);
    EXPECT_EQ(edges[0].MeshPoints.size(), 2u);
    EXPECT_EQ(edges[3].MeshPoints.size(), 51u);
    EXPECT_EQ(edges[4].MeshPoints.size(), 51u);
    EXPECT_EQ(edges[5].MeshPoints.size(), 30u);
    EXPECT_EQ(edges[6].MeshPoints, edges[6].Points);
    EXPECT_EQ(edges[7].MeshPoints.size(), 20u);
    (void)size;

    // The faces hold their surfaces, initialised.
    const struct {
      const char* name;
      TVector3 at;  // the placed point at parameters (0, 0)
    } surfaces[] = {{"Plane", {0, 0, 0}}, {"Sphere", {1, 0, 3}}, {"Cone", {1, 0, 0}}, {"Cylinder", {0, 0.5, 0}},
                    {"Torus", {2.25, 2, 3}}};
    for (int k = 0; k < 5; ++k) {
      curves::TCustomSurface* s = (*e->gFaces)[k]->Surface.get();
      ASSERT_NE(s, nullptr) << k;
      EXPECT_EQ(s->ShortName, surfaces[k].name);
      const TVector3 p = s->GetPointDerivative(0, 0, 0, 0);
      for (int i = 1; i <= 3; ++i) EXPECT_NEAR(p[i], surfaces[k].at[i], 1e-15) << surfaces[k].name;
    }
    auto* n = dynamic_cast<curves::TNurbsSurface*>((*e->gFaces)[5]->Surface.get());
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(n->Initialised());
    EXPECT_TRUE(n->ClosedU);
    EXPECT_TRUE(n->PeriodicV);
    EXPECT_EQ(n->Nu, 2);
    EXPECT_EQ(n->Nv, 3);
    curves::TSurfaceGrid grid;
    n->GetSfArray(grid);
    ASSERT_EQ(grid.size(), 2u);
    ASSERT_EQ(grid[0].size(), 3u);
    // The first row's first point and the corner of the last row (weight 1
    // and 0.5 at the end of the v range: the end point itself).
    EXPECT_NEAR((grid[0][0] - TVector3(0, 0, 0)).abs(), 0, 1e-10);
    EXPECT_NEAR((grid[1][2] - TVector3(1, 2, 0)).abs(), 0, 1e-10);

    // Written back: both files byte for byte.
    fs::remove(dir / "input.dat");
    fs::remove(dir / "ascdata.ge");
    ASSERT_TRUE(m.SaveToFile(""));
    EXPECT_EQ(Bytes(dir / "input.dat"), input);
    EXPECT_EQ(Bytes(dir / "ascdata.ge"), side);
  }
}

}  // namespace
