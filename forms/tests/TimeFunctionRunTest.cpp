// A driven translation edited in the general joint form and saved: a run of
// the saved model by zqrun follows the edited function.
//
// The model: a cart driven along x by a time function, a block on a
// frictionless slide along x on the cart, no gravity. The block stays where
// it is in space, so its slide coordinate is minus the cart's position:
// -f(t) for a function with f(0) = f'(0) = 0.

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "forms/joints/ETForms.h"
#include "forms/joints/TimeForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "model/elements/TimeFunctions.h"

namespace zq::testing {
namespace {

const char* const DrivenCartText = R"(with main; version=90 ;
  type=mbs;  autogravity=false;  symbolic = false; size=1; scene=0; 
  objectidentifier=ZQObject;
with body1; name="Cart"; ppjoint=0; 
  m=3; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with body1; name="Block"; ppjoint=0; 
  m=2; ixx=0.1; ixy=; ixz=; iyy=0.1; iyz=; izz=0.1; rcx=; rcy=; rcz=; 
with joint1; name="Drive"; type=comm; bd1="Base0"; bd2="Cart"; 
  with et; type=tt; ex=1; ey=0; ez=0; coord0=0; 
  functiontype=expression;
  function=0;
with joint1; name="Slide"; type=transl; bd1="Cart"; bd2="Block"; 
  with jnt1dof; 
  e1x=1; e2x=1; 
  x0=0; 
with end;
)";

class TimeFunctionRunTest : public JointFormsTest {
 protected:
  // The slide coordinate at the end of a zqrun run of the model folder.
  double SlideAt(const std::string& Folder, const std::string& End) {
    const std::string command = "'" + Zqrun() + "' /b --end=" + End + " '" + Folder + "' 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
      char buffer[512];
      while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
      ::pclose(pipe);
    }
    const std::string key = "final coordinates: ";
    const size_t at = output.find(key);
    EXPECT_NE(at, std::string::npos) << output;
    if (at == std::string::npos) return NAN;
    std::istringstream in(output.substr(at + key.size()));
    double v = NAN;
    in >> v;
    return v;
  }
  static std::string Zqrun() { return std::string(ZQ_LIBRARY_DIR) + "/../../bin/zqrun"; }
};

TEST_F(TimeFunctionRunTest, ARunOfTheSavedModelFollowsTheEditedFunction) {
  if (!std::filesystem::exists(Zqrun())) GTEST_SKIP() << "zqrun is not built: " << Zqrun();
  const std::string root = Home.Dir + "/models";
  const std::string folder = root + "/DrivenCart";
  std::filesystem::create_directories(folder);
  WriteFile(folder + "/input.dat", DrivenCartText);
  EXPECT_DOUBLE_EQ(SlideAt(folder, "1"), 0) << "the cart stands still before the edit";

  model::TZQMBSObject cart;
  cart.SetPath(root);
  cart.SetName("DrivenCart");
  ASSERT_TRUE(cart.ReadFromFile(folder));
  ASSERT_EQ(cart.JointList.Count(), 2);
  TRecordingEditor editor(&cart);
  auto* form = new forms::TGeneralJointForm(&editor);
  form->ReplaceData(&cart.JointList[0]->GeneralizedData()->ETList);
  auto* driven = dynamic_cast<forms::TETTtRtForm*>(form->ETForm());
  ASSERT_NE(driven, nullptr);
  Type(driven->TimeForm, driven->TimeForm->edTimeFunction, "0.2*t*t*t");
  ASSERT_EQ(editor.Steps.size(), 1u);
  ASSERT_TRUE(cart.SaveToFile(""));
  EXPECT_NE(ReadFile(folder + "/input.dat").find("function=0.2*t*t*t;"), std::string::npos);

  for (double t : {0.5, 1.0, 1.5}) {
    std::ostringstream end;
    end << t;
    // Within the integrator's default tolerance.
    EXPECT_NEAR(SlideAt(folder, end.str()), -0.2 * t * t * t, 1e-4) << "t = " << t;
  }
}

}  // namespace
}  // namespace zq::testing
