// The shipped sample assemblies exported and read back into the CAD data
// model: their parts, mates, sketches and meshes, and mass data that agree
// with the mass properties of the meshes.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cad/data/CadTextModel.h"
#include "cad/data/CadTextWriter.h"
#include "cad/host/CadExport.h"
#include "cad/tests/CadTestSupport.h"
#include "cmake/TestPaths.h"
#include "graphics/GraphicObject.h"
#include "graphics/MassProperties.h"
#include "platform/hostapi/HostDocumentFile.h"
#include "platform/rtl/Files.h"

using namespace zq;
using namespace zq::cad;
using namespace zq::platform;
using zq::cad::cadtest::TExported;
using numerics::TMatrix3;
using numerics::TVector3;

namespace {

struct TSample {
  const char* Path;
  int Parts, Mates, Cams, Gears, Meshes, SubAssemblies;
};

int AllSubAssemblies(const TAssembly& A) {
  int n = int(A.SubAssemblyList.size());
  for (const auto& s : A.SubAssemblyList) n += AllSubAssemblies(*s);
  return n;
}

class CadSamples : public ::testing::TestWithParam<TSample> {};

TEST_P(CadSamples, ExportReadsBackWithMassDataOfItsMeshes) {
  const TSample& s = GetParam();
  TExported e(s.Path);
  ASSERT_EQ(e.Err, 0) << s.Path;
  TCadTextModel& m = e.Model;
  EXPECT_EQ(m.Parts.Count(), s.Parts);
  EXPECT_EQ(m.Mates.Count(), s.Mates);
  EXPECT_EQ(m.Cams.Count(), s.Cams);
  EXPECT_EQ(m.Gears.Count(), s.Gears);
  EXPECT_EQ(m.GOList.Count(), s.Meshes);
  EXPECT_EQ(AllSubAssemblies(*m.Assembly), s.SubAssemblies);
  EXPECT_EQ(m.Assembly->Count(), s.Parts);
  for (int i = 0; i < m.Mates.Count(); ++i) {
    const TMate& mate = *m.Mates[i];
    EXPECT_NE(m.PartByName(mate.MateEntity[0].Name), nullptr) << mate.FullName();
    EXPECT_NE(m.PartByName(mate.MateEntity[1].Name), nullptr) << mate.FullName();
  }

  // Each mesh, in part axes, against the part's mass data in assembly axes:
  // the centre, and the inertia per mass turned by the part's rotation.
  for (int g = 0; g < m.GOList.Count(); ++g) {
    auto* go = dynamic_cast<graphics::TGraphicObject*>(m.GOList[g]);
    ASSERT_NE(go, nullptr);
    const TPart* part = m.PartByName(go->Name());
    ASSERT_NE(part, nullptr) << go->Name();
    const auto& asc = std::get<graphics::IASCRec>(go->GetGE(0)->inpelem);
    ASSERT_FALSE(asc.TriangleArray.empty()) << go->Name();
    double volume = 0;
    TVector3 first(0.0);
    TMatrix3 second(0.0);
    for (const auto& t : asc.TriangleArray) {
      const TVector3 p[3] = {asc.VertexArray[size_t(t.i1 - 1)], asc.VertexArray[size_t(t.i2 - 1)],
                             asc.VertexArray[size_t(t.i3 - 1)]};
      const TVector3 n = ((p[1] - p[0]) ^ (p[2] - p[0])).Normalized();
      double measure = 0;
      TVector3 f(0.0);
      TMatrix3 sec(0.0);
      graphics::AddFaceIntegrals(3, p, 3, nullptr, n, graphics::imVolume, measure, &f, &sec);
      volume += measure;
      first = first + f;
      second = second + sec;
    }
    ASSERT_GT(volume, 0) << go->Name();
    const TVector3 c = first * (1 / volume);
    // Tensor about the centre per volume: second moments less the shift.
    TMatrix3 J = second * (1 / volume);
    for (int i = 1; i <= 3; ++i)
      for (int j = 1; j <= 3; ++j) J._[i][j] -= (i == j ? c * c : 0) - c[i] * c[j];
    const TMatrix3& A = part->A1l;
    TMatrix3 At = A;
    At.Transpose();
    const TMatrix3 Jg = A * J * At;
    const TVector3 cg = part->r1l + A * c;
    const double size = std::sqrt(std::fabs(J._[1][1]) + std::fabs(J._[2][2]) + std::fabs(J._[3][3]));
    EXPECT_NEAR((cg - part->CenterOFMass).abs(), 0, 0.01 * size + 1e-9) << go->Name();
    const double partJ[3][3] = {{part->Ix, part->Ixy, part->Ixz}, {part->Ixy, part->Iy, part->Iyz},
                                {part->Ixz, part->Iyz, part->Iz}};
    const double scale = std::fabs(Jg._[1][1]) + std::fabs(Jg._[2][2]) + std::fabs(Jg._[3][3]);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        EXPECT_NEAR(partJ[i][j] / part->mass, Jg._[i + 1][j + 1], 0.03 * scale) << go->Name() << " " << i << j;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, CadSamples,
    ::testing::Values(TSample{"КОМПАС/Маятник/Маятник.a3d", 2, 2, 0, 0, 2, 0},
                      TSample{"КОМПАС/Маятник_Ex/Маятник.a3d", 2, 2, 0, 0, 2, 1},
                      TSample{"КОМПАС/ДВС/Klapan.a3d", 3, 3, 1, 0, 3, 0},
                      TSample{"КОМПАС/Одноцилиндровый ДВС/коленвал СБ.a3d", 4, 4, 0, 0, 4, 0},
                      // The cover and its mate are left out, and so is the mate switched off.
                      TSample{"КОМПАС/Мотор/Мотор.a3d", 6, 4, 0, 0, 6, 0},
                      // Two bearings of one file, three bolts and nuts of the sources' files.
                      TSample{"КОМПАС/Редуктор/Reducer.a3d", 15, 6, 0, 2, 8, 2}));

TEST(CadSampleDetails, GearsOfACircleAndOfAHalfCircleArc) {
  TExported e("КОМПАС/Редуктор/Reducer.a3d");
  ASSERT_EQ(e.Err, 0);
  ASSERT_EQ(e.Model.Gears.Count(), 2);
  // Shaft 1 at (-60, 0, 60) mm, shaft 2 at (60, 0, 60) mm; their axes (part
  // z) point along -y.
  const TCadGear& g1 = *e.Model.Gears[0];
  const TCadGear& g2 = *e.Model.Gears[1];
  EXPECT_EQ(g1.GearTeeth(), 20);
  EXPECT_EQ(g2.GearTeeth(), 40);
  EXPECT_NEAR((g1.GearCentre() - TVector3(-0.06, 0, 0.06)).abs(), 0, 1e-12);
  EXPECT_NEAR((g2.GearCentre() - TVector3(0.06, 0, 0.06)).abs(), 0, 1e-12);
  EXPECT_NEAR(g1.GearRadius(), 0.04, 1e-12);
  EXPECT_NEAR(g2.GearRadius(), 0.08, 1e-12);
  EXPECT_NEAR((g1.GearNormal() - TVector3(0, -1, 0)).abs(), 0, 1e-12);
  // The arc's normal comes from its points: it may point either way.
  EXPECT_NEAR(std::fabs(g2.GearNormal()[2]), 1, 1e-12);
  // The bolt-and-nut mate and its three copies, each at its instance.
  const double instanceX[] = {-0.04, 0.04, 0.1};
  int copies = 0;
  for (int i = 0; i < e.Model.Mates.Count(); ++i)
    if (e.Model.Mates[i]->Name.rfind("Болт в гайке Copy", 0) == 0) {
      const double x = instanceX[copies++];
      EXPECT_NEAR((e.Model.Mates[i]->MateEntity[0].Point - TVector3(x, -0.05, 0)).abs(), 0, 1e-12);
    }
  EXPECT_EQ(copies, 3);
}

TEST(CadSampleDetails, TheEngineMountKeepsItsPointsAndLeavesOutTheCover) {
  TExported e("КОМПАС/Мотор/Мотор.a3d");
  ASSERT_EQ(e.Err, 0);
  const TPart* motor = e.Model.PartByName("Мотор");
  ASSERT_NE(motor, nullptr);
  ASSERT_EQ(motor->Points.size(), 2u);
  // Points in centimetres of the motor's frame, at (0, 0, 22) cm.
  EXPECT_NEAR((motor->Points[0] - TVector3(0, 0, 0.5)).abs(), 0, 1e-12);
  EXPECT_NEAR((motor->Points[1] - TVector3(0.2, 0, 0.37)).abs(), 0, 1e-12);
  EXPECT_EQ(e.Model.PartByName("Кожух"), nullptr);
  EXPECT_NE(e.Model.PartByName("Body6"), nullptr);  // the ballast block
  for (int i = 0; i < e.Model.Mates.Count(); ++i) {
    EXPECT_NE(e.Model.Mates[i]->Name, "Кожух на раме");
    EXPECT_NE(e.Model.Mates[i]->Name, "Отключено");
  }
}

}  // namespace
