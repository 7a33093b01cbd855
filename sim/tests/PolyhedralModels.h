#pragma once
// The polyhedral contact's run tests: the model texts (a floor box fixed to
// the base and free cubes above it, with the engine's defaults) and the
// fixture that runs them with the engine installed, calling Sample at the
// end of every accepted step.

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "expr/ZQFunctions.h"
#include "graphics/GraphicObject.h"
#include "sim/contact/polyhedral/ClippingForces.h"
#include "sim/core/tree/TreeInfo.h"
#include "sim/tests/ModelRunFixtures.h"
#include "sim/tests/TestNumbers.h"

namespace zq::sim::polyhedral::testing {

using zq::sim::testing::Num;

inline std::string BarObject(const std::string& Name, double a, double b, double c, double z) {
  return "with go;\n  name=\"" + Name +
         "\";\n  p1x=; p1y=; p1z=; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n"
         "  with ge; type=BAR;\n  p1x=; p1y=; p1z=" +
         Num(z) + "; p2x=; p2y=; p2z=; angle1=0; angle2=0; angle3=0; \n  discret=0;  box=" + Num(a) + "," + Num(b) +
         "," + Num(c) + ";\n";
}

struct TFreeBody {
  std::string Name;
  double m, x0, z0;
};

// A floor body fixed to the base (graphic object 0: a 4 x 4 x 0.2 bar with
// its top at z = 0) and free cubes of edge 0.2 (graphic object 1, centred
// on the body origin); gravity (gx, 0, gz) g; a push fx on the first cube
// until tPush.
inline std::string ModelText(const std::vector<TFreeBody>& Bodies, double gx, double gz, double Push = 0, double tPush = 0) {
  std::string s = R"(with main; version=90 ;
  type=mbs;  autogravity=true;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with egravity; gravityx=)" + Num(gx) + "; gravityz=" + Num(gz) + "; \n" +
                  BarObject("FloorShape", 4, 4, 0.2, -0.2) + BarObject("CubeShape", 0.2, 0.2, 0.2, -0.1) +
                  R"(with body1; name="Floor"; ppjoint=0; 
  contgotype=0; contgoindex=0;
  m=10; ixx=1; ixy=; ixz=; iyy=1; iyz=; izz=1; rcx=; rcy=; rcz=; 
)";
  for (size_t i = 0; i < Bodies.size(); ++i)
    s += "with body" + std::to_string(i + 2) + "; name=\"" + Bodies[i].Name +
         "\"; ppjoint=0; \n  contgotype=0; contgoindex=1;\n  m=" + Num(Bodies[i].m) +
         "; ixx=0.01; ixy=; ixz=; iyy=0.01; iyz=; izz=0.01; rcx=; rcy=; rcz=; \n";
  s += R"(with joint1; name="Fix"; type=comm; bd1="Base0"; bd2="Floor"; 
  with et; type=rt; ex=0; ey=0; ez=1; coord0=0; 
  functiontype=expression;
  function=0;
    with hidden_etv;
with scalarforce; name="NoName"; type=none;
)";
  for (size_t i = 0; i < Bodies.size(); ++i)
    s += "with joint" + std::to_string(i + 2) + "; name=\"Free" + std::to_string(i) +
         "\"; type=6dof; bd1=\"Base0\"; bd2=\"" + Bodies[i].Name + "\"; \n  with jnt6dof; \n  position=0;\n  x0=" +
         Num(Bodies[i].x0) + "; \n  y0=0; \n  z0=" + Num(Bodies[i].z0) +
         "; \n  angle10=0; angle20=0; angle30=0; \n";
  if (Push != 0)
    s += "with afrc1; name=\"Push\"; bd1=\"Base0\"; bd2=\"" + Bodies[0].Name +
         "\"; bdref=\"Base0\"; \n    ro1x=; ro1y=; ro1z=; ro2x=; ro2y=; ro2z=; \n  afrctype=expression;\n  fx=if(t-" +
         Num(tPush) + ", " + Num(Push) + ", " + Num(Push) + ", 0); fy=; fz=; tx=; ty=; tz=; \n";
  return s + "with end;\n";
}

class TPolyhedralRunFixture : public fixtures::ModelRunFixture {
 protected:
  explicit TPolyhedralRunFixture(std::string aPrefix) : Prefix(std::move(aPrefix)) {}
  void SetUp() override {
    ModelRunFixture::SetUp();
    graphics::InstallModelGraphicObjects();
    OwnFunctions = !expr::BuiltinFunctionList;
    if (OwnFunctions) expr::InitZQFunctions();
    Dir = std::filesystem::temp_directory_path() / (Prefix + "-" + std::to_string(::getpid()));
    InstallModelRunPasses();
    Init3DContactUnit();
    Install3DContactInRuns();
    Created0 = CreatedPointForces();
    auto end = TreePassHooks.Contacts3DStepEnd;
    TreePassHooks.Contacts3DStepEnd = [this, end] {
      Sample();
      end();
    };
  }
  void TearDown() override {
    Free3DContactUnit();
    if (OwnFunctions) expr::FreeZQFunctions();
    ModelRunFixture::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(Dir, ec);
  }
  virtual void Sample() = 0;

  std::string Prefix;
  std::filesystem::path Dir;
  bool OwnFunctions = false;
  // The point forces made before the test.
  int Created0 = 0;
};

}  // namespace zq::sim::polyhedral::testing
