// The "with pneumatics;" record: the manager's options, the systems with
// their chambers, line nodes, lines and orifices, written and read back.

#include <cmath>

#include <gtest/gtest.h>

#include "modules/pneumatics/network/PneumaticsText.h"
#include "modules/pneumatics/network/tests/PneumaticsTestSupport.h"

namespace zq::modules::pneumatics::testing {
namespace {

using Record = PneumaticsTest;

// Two systems: the first with two rigid chambers, two line nodes, a line and
// two orifices; the second without chambers (its record keeps the empty
// line) with one line node and an orifice to it.
const char* const TwoSystems =
    "with pneumatics;\r\n"
    "  pneumatic_line_model=fm;\r\n"
    "  npk_equation=true;\r\n"
    "  pneumatic_orifice_model=iso6358;\r\n"
    "pressure = gauge;\r\n"
    "  smooth_ast=true;\r\n"
    "with pneumatic_system;\r\n"
    "  name=\"Front axle\";\r\n"
    "  enabled=true;\r\n"
    "  nnodes=2;\r\n"
    "  node_pressure=1000.5,-250;\r\n"
    "  rigid_chamber_data=0.01,500000,1;\r\n"
    "  rigid_chamber_data=0.03,0,1.4;\r\n"
    "  line_data=2.5,8,0.02,1,12;\r\n"
    "  node1=\"Node 1\";\r\n"
    "  node2=\"Node 2\";\r\n"
    "  orifice_data=5,2.5E-8,0.3;\r\n"
    "  node1=\"Rigid chamber1\";\r\n"
    "  node2=\"Node 1\";\r\n"
    "  orifice_data=4,1.33E-7,0.528;\r\n"
    "  node1=\"Node 2\";\r\n"
    "  node2=\"Rigid chamber2\";\r\n"
    "with localend;\r\n"
    "with pneumatic_system;\r\n"
    "  name=\"PS 2\";\r\n"
    "  enabled=false;\r\n"
    "  nnodes=1;\r\n"
    "  node_pressure=0;\r\n"
    "\r\n"
    "  orifice_data=10,1,0.528;\r\n"
    "  node1=\"Node 1\";\r\n"
    "with localend;\r\n";

TEST_F(Record, TwoSystemsAreWrittenReadIntoAFreshManagerAndWrittenAgainByteForByte) {
  ReadManagerText(std::string(TwoSystems) + "with end;\r\n");
  ASSERT_EQ(PSList().size(), 2u);
  const std::string first = ManagerText();
  EXPECT_EQ(first, TwoSystems);
  // A fresh manager and no systems: read what was written, write again.
  PSList().clear();
  delete PSManager;
  PSManager = new TPSManager(nullptr);
  ReadManagerText(first + "with end;\r\n");
  EXPECT_EQ(ManagerText(), first);
  // What was read stands in the objects.
  const TPneumaticSystem& a = *PSList()[0];
  EXPECT_EQ(Manager().PneumaticLineModel, plmFM);
  EXPECT_TRUE(Manager().NPKEquation);
  EXPECT_TRUE(Manager().SmoothASTableData);
  EXPECT_EQ(Manager().PSOrificeModel(), pomISO6358);
  EXPECT_EQ(a.Name, "Front axle");
  ASSERT_EQ(a.NNodes(), 2);
  EXPECT_EQ(a.NodeList[0]->Pressure0, 1000.5);
  EXPECT_EQ(a.NodeList[1]->Pressure0, -250);
  ASSERT_EQ(a.RigidChamberList.size(), 2u);
  EXPECT_EQ(a.RigidChamberList[0]->GetVolume(), 0.01);
  EXPECT_EQ(a.RigidChamberList[0]->Pressure0, 500000);
  EXPECT_EQ(a.RigidChamberList[0]->n, 1);
  ASSERT_EQ(a.OrificeList.size(), 2u);
  // The coefficient of the ISO model is the sonic conductance.
  EXPECT_EQ(a.OrificeList[0]->C, 2.5e-8);
  EXPECT_EQ(a.OrificeList[0]->GetNode(1), a.RigidChamberList[0].get());
  EXPECT_EQ(a.OrificeList[0]->GetNode(2), a.NodeList[0].get());
  EXPECT_EQ(a.LineList[0]->GetNode(2), a.NodeList[1].get());
  EXPECT_FALSE(PSList()[1]->Enabled);
  EXPECT_EQ(PSList()[1]->OrificeList[0]->GetNode(2), nullptr);
}

TEST_F(Record, EveryNameTheRecordWritesResolvesBackToItsNode) {
  ReadManagerText(std::string(TwoSystems) + "with end;\r\n");
  for (const auto& s : PSList()) {
    for (int k = 0; k < s->LocalNodeCount(); ++k) {
      TPSCustomNode* node = s->GetLocalNodeElement(k);
      EXPECT_EQ(s->NameToNode(node->GetName()), node) << node->GetName();
    }
    for (int c = 0; c < s->ConnectionCount(); ++c)
      for (int i = 1; i <= 2; ++i)
        if (TPSCustomNode* n = s->GetConnection(c)->GetNode(i)) EXPECT_EQ(s->NameToNode(n->GetName()), n);
  }
  const TPneumaticSystem& a = *PSList()[0];
  // Case and blanks do not matter; numbers out of range and other names
  // stand for no node.
  EXPECT_EQ(a.NameToNode("  RIGID CHAMBER 2 "), a.RigidChamberList[1].get());
  EXPECT_EQ(a.NameToNode("node2"), a.NodeList[1].get());
  for (const char* none : {"Node 0", "Node 3", "Rigid chamber3", "Node x", "Exhaust", ""})
    EXPECT_EQ(a.NameToNode(none), nullptr) << none;
}

TEST_F(Record, TheManagersOptionsAndTheirEdgeCases) {
  // Without systems nothing is written, not even the header.
  EXPECT_EQ(ManagerText(), "");
  struct TCase {
    const char* Statement;
    std::function<bool()> Holds;
  };
  const TCase cases[] = {
      {"pneumatic_orifice_model=smooth;", [] { return Manager().PSOrificeModel() == pomRounded; }},
      {"pneumatic_orifice_model=iso6358c_d2;", [] { return Manager().PSOrificeModel() == pomISO6358C_d2; }},
      // An unknown word leaves the option.
      {"pneumatic_orifice_model=laminar;", [] { return Manager().PSOrificeModel() == pomISO6358C_d2; }},
      {"pneumatic_line_model=dynamic;", [] { return Manager().PneumaticLineModel == plmDynamic; }},
      {"pneumatic_line_model=Atlas;", [] { return Manager().PneumaticLineModel == plmDynamic; }},
      {"pneumatic_line_model=darcy_weisbach;", [] { return Manager().PneumaticLineModel == plmDarcyWeisbach; }},
      {"npk_equation=yes;", [] { return !Manager().NPKEquation; }},
      {"pressure = absolute;", [] { return Manager().StoredPressureType() == ptAbsolute; }},
      {"pressure = vacuum;", [] { return Manager().StoredPressureType() == ptGauge; }},
  };
  for (const TCase& c : cases) {
    ReadManagerText(std::string("with pneumatics;\r\n  ") + c.Statement + "\r\nwith end;\r\n");
    EXPECT_TRUE(c.Holds()) << c.Statement;
  }
  EXPECT_TRUE(Messages.empty());
  // "smooth" is written back as "rounded"; the pressure line has no
  // indentation and tells the type of the model's air springs (gauge without
  // any), not the one read.
  ReadManagerText(
      "with pneumatics;\r\n  pneumatic_orifice_model=smooth;\r\npressure = absolute;\r\n"
      "with pneumatic_system;\r\n  nnodes=0;\r\nwith end;\r\n");
  const std::vector<std::string> lines = LinesOf(ManagerText());
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[3], "  pneumatic_orifice_model=rounded;");
  EXPECT_EQ(lines[4], "pressure = gauge;");
}

TEST_F(Record, TheDataSetsValuesAreClamped) {
  struct TCase {
    int Item;
    double Value;
    double Expected;
  };
  const TCase cases[] = {{1, 0, 1}, {1, 12.6, 10}, {1, 4.4, 4}, {0, 1, 0.01}, {0, 0, 1e-9}, {0, 1e-4, 1e-4},
                         {2, -50, 0.05}, {2, 20, 0.02}};
  for (const TCase& c : cases) {
    Manager().SetRealValues(c.Item, c.Value);
    const double got = c.Item == 0 ? Manager().ODEErrorTolerance()
                                   : c.Item == 1 ? double(Manager().NMaxIterDynLines()) : Manager().ValveTimeConstant();
    EXPECT_DOUBLE_EQ(got, c.Expected) << c.Item << " " << c.Value;
  }
  // The environment is 20 degC by default: 293.15 K.
  EXPECT_DOUBLE_EQ(Manager().T_EnvirK(), 293.15);
}

TEST_F(Record, SystemStatementsAndTheirEdgeCases) {
  TPneumaticSystem s(0);
  EXPECT_EQ(s.Name, "PS 1");
  int err = 0;
  ASSERT_TRUE(s.ReadParameter("nnodes", "3", err));
  ASSERT_TRUE(s.ReadParameter("node_pressure", "1,2,3", err));
  // A list of the wrong length changes nothing.
  ASSERT_TRUE(s.ReadParameter("node_pressure", "7,8", err));
  EXPECT_EQ(s.NodeList[1]->Pressure0, 2);
  ASSERT_TRUE(s.ReadParameter("node_pressure", "7,8,9,10", err));
  EXPECT_EQ(s.NodeList[2]->Pressure0, 3);
  // A bad count sets the error and keeps the nodes.
  ASSERT_TRUE(s.ReadParameter("nnodes", "two", err));
  EXPECT_EQ(err, 1);
  EXPECT_EQ(s.NNodes(), 3);
  // One value: the volume; the rest keep the defaults.
  ASSERT_TRUE(s.ReadParameter("rigid_chamber_data", "0.05", err));
  EXPECT_EQ(s.RigidChamberList[0]->GetVolume(), 0.05);
  EXPECT_EQ(s.RigidChamberList[0]->Pressure0, 101325);
  EXPECT_EQ(s.RigidChamberList[0]->n, 1.4);
  // A new rigid chamber saves the defaults.
  TPSRigidChamber fresh(&s);
  EXPECT_EQ(fresh.AsStringForSave(), "rigid_chamber_data=0.03,101325,1.4;");
  EXPECT_FALSE(s.ReadParameter("volume", "1", err));
  // The connection index space: lines, orifices, valves, compressors.
  ASSERT_TRUE(s.ReadParameter("orifice_data", "5", err));
  ASSERT_TRUE(s.ReadParameter("line_data", "1,2", err));
  EXPECT_EQ(s.ConnectionCount(), 2);
  EXPECT_EQ(s.GetConnection(0), s.LineList[0].get());
  EXPECT_EQ(s.GetConnection(1), s.OrificeList[0].get());
  EXPECT_EQ(s.GetConnection(2), nullptr);
  EXPECT_EQ(s.GetConnection(-1), nullptr);
  // Missing items keep the defaults of the kind.
  EXPECT_EQ(s.OrificeList[0]->fData, (std::vector<double>{5, 1, 0.528}));
  EXPECT_EQ(s.LineList[0]->fData, (std::vector<double>{1, 2, 0.01, 1, 10}));
  // Names and full names.
  EXPECT_EQ(s.NodeList[1]->FullName(false), "PS 1.Node 2");
  EXPECT_EQ(s.NodeList[1]->FullName(true), "\"PS 1.Node 2\"");
  EXPECT_EQ(s.RigidChamberList[0]->FullName(false), "PS 1.Rigid chamber1");
  EXPECT_EQ(s.OrificeList[0]->FullName(false), "PS 1.Orifice1");
  // Start values: the rigid chambers, then the line nodes, in MPa.
  ASSERT_EQ(s.InitialCount(), 4);
  EXPECT_EQ(s.GetInitialName(1), "PS 1.Node 1");
  EXPECT_DOUBLE_EQ(s.GetInitialValue(0), 0.101325);
  s.SetInitialValue(3, 0.25);
  EXPECT_EQ(s.NodeList[2]->Pressure0, 250000);
  EXPECT_EQ(s.GetInitialName(4), "???");
  EXPECT_EQ(s.GetInitialValue(-1), 0);
}

TEST_F(Record, ASystemWithoutRigidChambersWritesAnEmptyLineBetweenNodesAndConnections) {
  TPneumaticSystem s(1);
  s.SetNNodes(1);
  int err = 0;
  s.ReadParameter("orifice_data", "3,1,0.5", err);
  s.ReadParameter("node1", "\"Node 1\"", err);
  std::vector<std::string> lines;
  s.Save(lines);
  const std::vector<std::string> expected = {"with pneumatic_system;", "  name=\"PS 2\";", "  enabled=true;",
                                             "  nnodes=1;", "  node_pressure=101325;", "",
                                             "  orifice_data=3,1,0.5;", "  node1=\"Node 1\";", "with localend;"};
  EXPECT_EQ(lines, expected);
}

TEST_F(Record, RemovedNodesAndChambersAreDetachedFromEveryConnectionKind) {
  TSteppedSystem t;
  TPneumaticSystem& s = t.S;
  s.SetNNodes(3);
  TPSRigidChamber& c = t.AddChamber(0.01, 0, 1);
  TPSOrifice& o = t.AddOrifice(s.NodeList[2].get(), &c, 5);
  int err = 0;
  s.ReadParameter("line_data", "1", err);
  s.LineList[0]->SetNode(1, s.NodeList[1].get());
  s.LineList[0]->SetNode(2, s.NodeList[2].get());
  s.ReadParameter("hcv_data", "", err);
  s.HCVList[0]->SetNode(1, s.NodeList[2].get());
  s.SetNNodes(2);
  EXPECT_EQ(o.GetNode(1), nullptr);
  EXPECT_EQ(o.GetNode(2), &c);
  EXPECT_EQ(s.LineList[0]->GetNode(1), s.NodeList[1].get());
  EXPECT_EQ(s.LineList[0]->GetNode(2), nullptr);
  EXPECT_EQ(s.HCVList[0]->GetNode(1), nullptr);
  // Deleting the chamber detaches it too; the next start takes no freed node.
  s.DeleteRigidChamber(0);
  EXPECT_EQ(o.GetNode(2), nullptr);
  std::vector<std::string> problems;
  EXPECT_FALSE(s.Verify(problems));
  t.Start();
  EXPECT_TRUE(s.ChamberList.empty());
}

TEST_F(Record, RigidChamberDataStringsUpdateTheChambersInPlace) {
  TSteppedSystem t;
  TPSRigidChamber& a = t.AddChamber(0.01, 0, 1);
  TPSRigidChamber& b = t.AddChamber(0.02, 0, 1);
  TPSOrifice& o = t.AddOrifice(&a, &b, 5);
  Manager().ReadRigidChamberDataFromString(t.S, "  rigid_chamber_data=0.05,200000,1.2;\r\nrigid_chamber_data=0.07;");
  ASSERT_EQ(t.S.RigidChamberList.size(), 2u);
  EXPECT_EQ(t.S.RigidChamberList[0].get(), &a);
  EXPECT_EQ(o.GetNode(1), &a);
  EXPECT_EQ(o.GetNode(2), &b);
  EXPECT_EQ(a.GetVolume(), 0.05);
  EXPECT_EQ(a.Pressure0, 200000);
  EXPECT_EQ(a.n, 1.2);
  EXPECT_EQ(b.GetVolume(), 0.07);
  EXPECT_EQ(b.Pressure0, 101325);
  EXPECT_EQ(b.n, 1.4);
  // Another number of lines changes nothing.
  Manager().ReadRigidChamberDataFromString(t.S, "rigid_chamber_data=1,1,1;");
  EXPECT_EQ(a.GetVolume(), 0.05);
  EXPECT_EQ(t.S.RigidChamberData(), "  rigid_chamber_data=0.05,200000,1.2;\r\n  rigid_chamber_data=0.07,101325,1.4;");
}

TEST_F(Record, ASecondReadHandsNoStatementToAConnectionOfTheFirst) {
  auto read = [](TPneumaticSystem& s, const std::string& text) {
    auto reader = base::TReadUtil::CreateFromString(text);
    std::string st;
    return s.ReadClassParameters(*reader, st);
  };
  TPneumaticSystem s(0);
  read(s, "nnodes=2;\r\norifice_data=5;\r\nnode1=\"Node 1\";\r\nwith end;\r\n");
  ASSERT_EQ(s.OrificeList.size(), 1u);
  // The first statements of the second record name a node before any
  // connection: they belong to none.
  read(s, "node2=\"Node 2\";\r\nline_data=1;\r\nnode1=\"Node 2\";\r\nwith end;\r\n");
  EXPECT_TRUE(s.OrificeList.empty());
  ASSERT_EQ(s.LineList.size(), 1u);
  EXPECT_EQ(s.LineList[0]->GetNode(1), s.NodeList[1].get());
  EXPECT_EQ(s.LineList[0]->GetNode(2), nullptr);
}

TEST_F(Record, BadStatementsAreReportedAndSkippedKeepingWhatWasRead) {
  const int end = ReadManagerText(
      "with pneumatics;\r\n  pneumatic_line_model=fm;\r\n  colour=red;\r\n"
      "with pneumatic_system;\r\n  nnodes=2;\r\n  wheels=4;\r\n  node_pressure=1,2,3;\r\n"
      "  rigid_chamber_data=0.01,100000,1;\r\n  orifice_data=5;\r\n  node1=\"Rigid chamber1\";\r\n"
      "  node2=\"Node 9\";\r\nwith localend;\r\nwith end;\r\n");
  EXPECT_EQ(end, base::SectionKeywordIndex("end"));
  ASSERT_EQ(Messages.size(), 2u);
  EXPECT_NE(Messages[0].find("colour=red"), std::string::npos);
  EXPECT_NE(Messages[1].find("wheels=4"), std::string::npos);
  EXPECT_EQ(Manager().PneumaticLineModel, plmFM);
  ASSERT_EQ(PSList().size(), 1u);
  TPneumaticSystem& s = *PSList()[0];
  EXPECT_EQ(s.NNodes(), 2);
  EXPECT_EQ(s.NodeList[0]->Pressure0, 101325);
  ASSERT_EQ(s.OrificeList.size(), 1u);
  // The node that does not resolve is left unset, which the check reports.
  EXPECT_EQ(s.OrificeList[0]->GetNode(2), nullptr);
  std::vector<std::string> problems;
  EXPECT_FALSE(Manager().Verify(problems, true));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("\"PS 1.Orifice1\""), std::string::npos);
}

// A valve and a compressor with statements they do not take, an end that
// names no node and a handle variable of a type no one knows: each is
// reported and skipped, the rest is read (the compressor after the bad
// variable too), and the run's check names what is missing.
TEST_F(Record, ValvesAndCompressorsReportWhatTheyDoNotTakeAndReadOn) {
  const std::string text =
      "with pneumatics;\r\n  pneumatic_line_model=atlas;\r\n  npk_equation=false;\r\n"
      "  pneumatic_orifice_model=rounded;\r\npressure = gauge;\r\n  smooth_ast=false;\r\n"
      "with pneumatic_system;\r\n  name=\"PS 1\";\r\n  enabled=true;\r\n  nnodes=1;\r\n  node_pressure=0;\r\n"
      "  rigid_chamber_data=0.01,0,1.4;\r\n"
      "  hcv_data=;\r\n  node1=\"Node 1\";\r\n  node2=\"Exhaust\";\r\n  hcv_mode=1;\r\n"
      "  with grvar;\r\n  type=position;\r\n"
      "  compressor_data=;\r\n  node2=\"Rigid chamber1\";\r\n  cmpr_file=\"c.cmpr\";\r\n"
      "with localend;\r\n";
  ReadManagerText(text + "with end;\r\n");
  ASSERT_EQ(Messages.size(), 3u);
  EXPECT_NE(Messages[0].find("hcv_mode=1"), std::string::npos);
  EXPECT_NE(Messages[1].find("\"position\""), std::string::npos);
  EXPECT_NE(Messages[2].find("cmpr_file"), std::string::npos);
  ASSERT_EQ(PSList().size(), 1u);
  TPneumaticSystem& s = *PSList()[0];
  ASSERT_EQ(s.HCVList.size(), 1u);
  ASSERT_EQ(s.CompressorList.size(), 1u);
  EXPECT_EQ(s.HCVList[0]->GetNode(1), s.NodeList[0].get());
  EXPECT_EQ(s.HCVList[0]->GetNode(2), nullptr);
  EXPECT_EQ(s.HCVList[0]->HandleVariable(), nullptr);
  EXPECT_EQ(s.CompressorList[0]->GetNode(2), s.RigidChamberList[0].get());
  std::vector<std::string> problems;
  EXPECT_FALSE(Manager().Verify(problems, true));
  EXPECT_EQ(problems, (std::vector<std::string>{TextWithArgument(2282, "\"PS 1.HCV1\""),
                                                TextWithArgument(2458, "\"PS 1.HCV1\""),
                                                TextWithArgument(2459, "\"PS 1.HCV1\""),
                                                TextWithArgument(2282, "\"PS 1.Compressor1\""),
                                                TextWithArgument(2457, "\"PS 1.Compressor1\"")}));
}

}  // namespace
}  // namespace zq::modules::pneumatics::testing
