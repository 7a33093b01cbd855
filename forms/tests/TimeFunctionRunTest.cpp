// A driven translation edited in the general joint form and saved: a run of
// the saved model by zqrun follows the edited function.
//
// The model (the run tests' driven cart): a cart driven along x by a time
// function, a block on a frictionless slide along x on the cart, no
// gravity. The block stays where it is in space, so its slide coordinate is
// minus the cart's position: -f(t) for a function with f(0) = f'(0) = 0.

#include <cstdio>
#include <filesystem>
#include <sstream>

#include "forms/joints/ETForms.h"
#include "forms/joints/TimeForm.h"
#include "forms/tests/JointFormsTestSupport.h"
#include "model/elements/TimeFunctions.h"
#include "sim/tests/RunModelTexts.h"

namespace zq::testing {
namespace {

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
  WriteFile(folder + "/input.dat", sim::fixtures::DrivenCartText);
  // Before the edit the cart follows t^3/6. Within the integrator's default
  // tolerance here and below.
  EXPECT_NEAR(SlideAt(folder, "1"), -1.0 / 6, 1e-4);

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
    EXPECT_NEAR(SlideAt(folder, end.str()), -0.2 * t * t * t, 1e-4) << "t = " << t;
  }
}

}  // namespace
}  // namespace zq::testing
