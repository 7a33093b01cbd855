// The excitation file of the vibration solver: the frequency list and the
// excitations' records as a model text, written, read and written again
// byte for byte; the statements its format names; a record without a type;
// appending; a key the file does not take.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "linan/ExcitationForce.h"
#include "linan/VibrationSolver.h"
#include "linan/tests/CoordinateEditorSupport.h"
#include "results/VariableList.h"
#include "sim/core/MainObject.h"
#include "sim/core/tree/SimBody.h"

namespace zq::linan::testing {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The simulation body whose input body has the name.
sim::TSimCustomBody* SimBodyNamed(const std::string& Name) {
  for (int i = 0; sim::MainObject; ++i) {
    sim::TSimCustomBody* b = sim::MainObject->GetSimBody(i);
    if (!b) break;
    if (auto* r = dynamic_cast<sim::TSimRigidBody*>(b); r && r->ParentBody && r->ParentBody->Name() == Name) return b;
  }
  return nullptr;
}

void ExpectSameExcitation(const TExcitationForce& a, const TExcitationForce& b) {
  EXPECT_EQ(a.GetName(), b.GetName());
  EXPECT_EQ(a.ExcitationType(), b.ExcitationType());
  EXPECT_EQ(a.ForceComponent(), b.ForceComponent());
  EXPECT_EQ(a.IsForce(), b.IsForce());
  EXPECT_EQ(a.SimBody(), b.SimBody());
  EXPECT_EQ(a.Enabled(), b.Enabled());
  EXPECT_EQ(a.FunctionType(), b.FunctionType());
  EXPECT_EQ(a.Filename(), b.Filename());
  for (int i = 1; i <= 3; ++i) {
    EXPECT_EQ(a.Point[i], b.Point[i]) << i;
    EXPECT_EQ(a.EVector[i], b.EVector[i]) << i;
  }
  EXPECT_EQ(a.Amplitude, b.Amplitude);
  EXPECT_EQ(a.FrequencyFactor, b.FrequencyFactor);
  EXPECT_EQ(a.Phase, b.Phase);
  EXPECT_EQ(a.File_ScaleFactor, b.File_ScaleFactor);
  EXPECT_EQ(a.File_XValues, b.File_XValues);
  EXPECT_EQ(a.File_YValues, b.File_YValues);
}

class ExcitationFile : public CoordinateModel {
 protected:
  void SetUp() override {
    CoordinateModel::SetUp();
    ASSERT_TRUE(OpenSample("OscillatorModel"));
    Block = SimBodyNamed("Block");
    ASSERT_NE(Block, nullptr);
  }
  sim::TSimCustomBody* Block = nullptr;
};

// A harmonic force on the block and a prescribed motion from a table:
// written, read and written again, the same bytes and the same
// excitations; the table's function, file and factor among the statements.
TEST_F(ExcitationFile, WrittenReadAndWrittenAgain) {
  const fs::path table = Dir / "table; one.txt";
  std::ofstream(table) << "0 0\n0.5 2\n1 -1\n";
  TVibrationSolver a;
  a.FrequencyList = "0,1(0.25)#3";
  TExcitationForce& harmonic = *a.ForceList[0];
  harmonic.SetSimBody(Block);
  harmonic.SetForceComponent(fcFZ);
  harmonic.Amplitude = 0.5;
  harmonic.Phase = 30;
  harmonic.Point = numerics::TVector3(0, 0, 0.1);
  auto file = std::make_unique<TExcitationForce>(nullptr);
  file->SetName("Road");
  file->SetSimBody(Block);
  file->SetExcitationType(exctKinematic);
  file->SetForceComponent(fcF);
  file->EVector = numerics::TVector3(0.6, 0, 0.8);
  file->SetFunctionType(exftFile);
  file->SetFilename(table.string());
  file->File_ScaleFactor = 2.5;
  file->SetEnabled(false);
  ASSERT_EQ(file->File_XValues.size(), 3u);
  a.ForceList.push_back(std::move(file));

  const fs::path first = Dir / "a.exc", second = Dir / "b.exc";
  ASSERT_TRUE(a.SaveToFile(first.string()));
  const std::string text = Bytes(first);
  for (const char* line :
       {"  flist=0,1(0.25)#3;\r\n", "  with excitation;\r\n    name=\"Block, Point = (0.000; 0.000; 0.100); Amplitude = 0.5\";",
        "    fcomponent=fcfz;\r\n    body=Block;\r\n", "    z=0.1;\r\n", "    amplitude=0.5;\r\n    freqfactor=1;\r\n",
        "    phase=30;\r\n    exctype=force;\r\n  with excitation;\r\n    name=Road;\r\n    fcomponent=fcf;",
        "    ex=0.6;\r\n    ey=0;\r\n    ez=0.8;\r\n", "    exctype=kinematic;\r\n    excfunction=file;\r\n",
        "    file_scalefactor=2.5;\r\n    enabled=false;\r\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // The file's name holds ';': quoted, so the statement does not end there.
  EXPECT_NE(text.find("    filename=\"" + table.string() + "\";\r\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("excfunction"), text.rfind("excfunction")) << "the harmonic one has no function keys";

  TVibrationSolver b;
  ASSERT_TRUE(b.ReadFromFile(first.string()));
  ASSERT_EQ(b.ForceList.size(), 2u) << "the default excitation replaced";
  EXPECT_EQ(b.FrequencyList, "0,1(0.25)#3");
  for (size_t i = 0; i < 2; ++i) ExpectSameExcitation(*a.ForceList[i], *b.ForceList[i]);
  EXPECT_EQ(b.ForceList[1]->FunctionType(), exftFile);
  ASSERT_TRUE(b.SaveToFile(second.string()));
  EXPECT_EQ(Bytes(second), text);
}

// A record without a type is a force; a second file read with AppendByRead
// adds to the list; a key the file does not take fails the read.
TEST_F(ExcitationFile, TypesAppendingAndBadKeys) {
  const fs::path p = Dir / "plain.exc";
  std::ofstream(p) << "  flist=1,2,5;\r\n  with excitation;\r\n    fcomponent=FCTY;\r\n    amplitude=3;\r\n"
                      "    body=Block;\r\n  with excitation;\r\n    kinematic=1;\r\n    body=Nowhere;\r\n";
  TVibrationSolver v;
  v.ForceList[0]->SetExcitationType(exctInertia);
  ASSERT_TRUE(v.ReadFromFile(p.string()));
  ASSERT_EQ(v.ForceList.size(), 2u);
  EXPECT_EQ(v.FrequencyList, "1,2,5");
  const TExcitationForce& e = *v.ForceList[0];
  EXPECT_EQ(e.ExcitationType(), exctForce);
  EXPECT_EQ(e.ForceComponent(), fcTY);
  EXPECT_EQ(e.EVector[2], 1);
  EXPECT_EQ(e.Amplitude, 3);
  EXPECT_EQ(e.SimBody(), Block);
  EXPECT_EQ(e.FunctionType(), exftHarmonic);
  EXPECT_EQ(v.ForceList[1]->ExcitationType(), exctKinematic);
  EXPECT_EQ(v.ForceList[1]->SimBody(), sim::MainObject->GetSimBody(0)) << "an unknown body changes nothing";

  v.AppendByRead = true;
  ASSERT_TRUE(v.ReadFromFile(p.string()));
  EXPECT_EQ(v.ForceList.size(), 4u);

  const fs::path bad = Dir / "bad.exc";
  std::ofstream(bad) << "  flist=1;\r\n  speed=3;\r\n";
  v.AppendByRead = false;
  EXPECT_FALSE(v.ReadFromFile(bad.string()));
  // Nothing is lost by a read that fails, replacing or appending.
  EXPECT_EQ(v.ForceList.size(), 4u);
  EXPECT_EQ(v.ForceList[0]->ForceComponent(), fcTY);
  EXPECT_EQ(v.FrequencyList, "1,2,5");
  v.AppendByRead = true;
  EXPECT_FALSE(v.ReadFromFile(bad.string()));
  EXPECT_EQ(v.ForceList.size(), 4u);
  EXPECT_EQ(v.FrequencyList, "1,2,5");
}

}  // namespace
}  // namespace zq::linan::testing

namespace zq::linan::testing {
namespace {

// The plotted force of a prescribed motion reads the list as it is: the
// excitation it was made for replaced, it gives the force of the new one.
TEST(KinematicForceVariable, FollowsTheExcitationList) {
  TVibrationSolver v;
  results::TVariableList list;
  v.VariableList = &list;
  v.ForceList[0]->SetExcitationType(exctKinematic);
  v.ForceList[0]->Fc = 5;
  v.AddForceForKinematics();
  ASSERT_EQ(list.GetVariableValueCount(), 1);
  float value = 0;
  list.Compute(&value);
  EXPECT_FLOAT_EQ(value, 0.005f);
  // The one excitation deleted and another one read in its place.
  v.ForceList.clear();
  v.ForceList.push_back(std::make_unique<TExcitationForce>(nullptr));
  v.ForceList.push_back(std::make_unique<TExcitationForce>(nullptr));
  list.Compute(&value);
  EXPECT_EQ(value, 0) << "no prescribed motion";
  v.ForceList[1]->SetExcitationType(exctKinematic);
  v.ForceList[1]->Fc = 7;
  list.Compute(&value);
  EXPECT_FLOAT_EQ(value, 0.007f);
}

}  // namespace
}  // namespace zq::linan::testing
